/*
 * Feeds JSON bodies to the fromJson readers of ServiceReply, Person, Attachment and ChatMessage
 * and compares the resulting fields with expected values. A table row goes through parse, read and
 * compare, and SCOPED_TRACE puts the body into a failure report. The rows fix one lenient reading:
 * a number and its digit string give the same text, while JSON null, "<null>" and "(null)" count
 * as no value. Bodies whose top level is not an object must yield an empty record instead of an
 * error. Key names and fallback order appear in the bodies, so a reader change usually needs a row
 * here.
 */
#include "core/MessageRecord.h"
#include "core/Records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::Json;

namespace {

struct ReplyCase {
    const char* body;
    // Three outcomes: true, false, or nullopt when the value cannot be read as either. "yes" and
    // null give nullopt, which must stay distinct from a plain false.
    std::optional<bool> success;
    // Tells whether the key is present in an object, whatever its value: {"success":null} gives
    // true here although success is nullopt. An object wrapped in an array gives false.
    bool hasSuccess;
    // Taken from msg first, then from message when msg is missing or a null marker. The number 12
    // reads as "12".
    const char* message;
};

TEST(RecordsTest, ServiceReplyReadsSuccessAndReasonOneWay) {
    // Strings are compared without regard to case or outer blanks, so " TRUE " is true. Numbers
    // follow the zero test: 2 counts as success and 0 as refusal.
    const ReplyCase cases[] = {
        {R"j({"success":1})j", true, true, ""},
        {R"j({"success":"1"})j", true, true, ""},
        {R"j({"success":true})j", true, true, ""},
        {R"j({"success":"true"})j", true, true, ""},
        {R"j({"success":" TRUE "})j", true, true, ""},
        {R"j({"success":0,"msg":"没有权限"})j", false, true, "没有权限"},
        {R"j({"success":"0","message":"已删除"})j", false, true, "已删除"},
        {R"j({"success":false})j", false, true, ""},
        {R"j({"success":"false"})j", false, true, ""},
        {R"j({"success":2})j", true, true, ""},
        {R"j({"success":"<null>"})j", std::nullopt, true, ""},
        {R"j({"success":"yes"})j", std::nullopt, true, ""},
        {R"j({"success":null,"msg":null,"message":"原因"})j", std::nullopt, true, "原因"},
        {R"j({"msg":"<null>","message":"(null)"})j", std::nullopt, false, ""},
        {R"j({"msg":"先","message":"后"})j", std::nullopt, false, "先"},
        {R"j({"msg":12})j", std::nullopt, false, "12"},
        {R"j([{"success":true}])j", std::nullopt, false, ""},
        {R"j("true")j", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const ServiceReply reply = ServiceReply::fromJson(Json::parse(c.body));
        EXPECT_EQ(reply.success(), c.success);
        // Comparing an empty optional with true or with false gives false both times, so an
        // unreadable success must be neither succeeded nor refused.
        EXPECT_EQ(reply.succeeded(), c.success == true);
        EXPECT_EQ(reply.refused(), c.success == false);
        EXPECT_EQ(reply.hasSuccess(), c.hasSuccess);
        EXPECT_EQ(reply.message(), c.message);
        // The dereference looks at the first character: an empty expected message means messageOr
        // must hand back its fallback.
        EXPECT_EQ(reply.messageOr("失败"), *c.message ? c.message : "失败");
        // The expected side is parsed and dumped as well, so blanks in the literal body cannot
        // cause a mismatch.
        EXPECT_EQ(reply.json().dump(), Json::parse(c.body).dump());
    }
}

struct PersonCase {
    const char* body;
    // Identifiers stay text. With "uid":"12abc" the whole string is kept, even though uidNumber
    // takes just the leading 12.
    const char* uid;
    // Needs 64 bits: one row expects 123456789012, which does not fit in 32. An empty uid gives 0.
    long long uidNumber;
    const char* name;
    const char* role;
};

TEST(RecordsTest, PersonReadsIdNameAndRoleLeniently) {
    // uid wins when it holds a value, as with "7" against "8". A null or "<null>" uid falls
    // through to userId, so {"uid":null,"userId":"56"} gives "56". A name of one blank is kept
    // untrimmed.
    const PersonCase cases[] = {
        {R"j({"uid":12,"name":"王老师","role":"teacher"})j", "12", 12, "王老师", "teacher"},
        {R"j({"uid":"12","name":"王老师","role":"teacher"})j", "12", 12, "王老师", "teacher"},
        {R"j({"userId":34,"name":"小明","role":"student"})j", "34", 34, "小明", "student"},
        {R"j({"userId":"34"})j", "34", 34, "", ""},
        {R"j({"uid":null,"userId":"56"})j", "56", 56, "", ""},
        {R"j({"uid":"<null>","userId":56})j", "56", 56, "", ""},
        {R"j({"uid":"(null)","userId":null})j", "", 0, "", ""},
        {R"j({"uid":"7","userId":"8"})j", "7", 7, "", ""},
        {R"j({"uid":123456789012,"name":null,"role":"<null>"})j", "123456789012", 123456789012, "", ""},
        {R"j({"name":"(null)","role":null})j", "", 0, "", ""},
        {R"j({"name":5,"role":"parent"})j", "", 0, "5", "parent"},
        {R"j({"uid":"12abc","name":" ","role":"teacher"})j", "12abc", 12, " ", "teacher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Person person = Person::fromJson(Json::parse(c.body));
        EXPECT_EQ(person.uid, c.uid);
        EXPECT_EQ(person.uidNumber(), c.uidNumber);
        EXPECT_EQ(person.name, c.name);
        EXPECT_EQ(person.role, c.role);
        EXPECT_EQ(person.raw.dump(), Json::parse(c.body).dump());
    }
    // An array, a null and a bare string hold no person. No trace is set in this loop, so the body
    // is streamed into the message instead.
    for (const char* nobody : {"[1]", "null", R"j("12")j"}) {
        const Person person = Person::fromJson(Json::parse(nobody));
        EXPECT_TRUE(person.uid.empty() && person.name.empty() && person.role.empty()) << nobody;
    }
}

struct AttachmentCase {
    const char* body;
    const char* id;
    // Comes from resModuleId, not from id; the two are independent, and a row may have one without
    // the other.
    const char* resourceId;
    const char* type;
    // Prefers name over resourceName, with the same fall-through for null markers: "(null)" and
    // "后" give "后".
    const char* name;
    // Letter case is kept as received, so "DOC" is not lowered.
    const char* suffix;
    // The duration as text, unit included: "7秒" stays whole, 4.5 becomes "4.5" and true becomes
    // "1".
    const char* seconds;
    // The whole number at the start of seconds: "7秒" gives 7, 4.5 is cut to 4, and empty text
    // gives 0.
    long long secondsNumber;
    // Read from bg. A numeric 0 must become "0", not empty, because empty stands for a missing
    // value.
    const char* track;
};

TEST(RecordsTest, AttachmentReadsItsFieldsLeniently) {
    const AttachmentCase cases[] = {
        {R"j({"id":5,"resModuleId":"r5","type":"audio","duration":12,"bg":3})j", "5", "r5", "audio", "", "", "12", 12, "3"},
        {R"j({"id":"5","resModuleId":77,"type":"audio","duration":"12","bg":"3"})j", "5", "77", "audio", "", "", "12", 12, "3"},
        {R"j({"type":"audio","duration":null,"bg":null})j", "", "", "audio", "", "", "", 0, ""},
        {R"j({"type":"audio","duration":"<null>","bg":"(null)"})j", "", "", "audio", "", "", "", 0, ""},
        {R"j({"type":"audio","duration":"","bg":""})j", "", "", "audio", "", "", "", 0, ""},
        {R"j({"type":"audio","duration":"(null)"})j", "", "", "audio", "", "", "", 0, ""},
        {R"j({"type":"audio","duration":"7秒","bg":0})j", "", "", "audio", "", "", "7秒", 7, "0"},
        {R"j({"type":"audio","duration":4.5})j", "", "", "audio", "", "", "4.5", 4, ""},
        {R"j({"type":"audio","duration":true})j", "", "", "audio", "", "", "1", 1, ""},
        {R"j({"type":"image","resModuleId":"<null>","id":null})j", "", "", "image", "", "", "", 0, ""},
        {R"j({"type":"pdf","name":"讲义","resModuleId":"f1"})j", "", "f1", "pdf", "讲义", "", "", 0, ""},
        {R"j({"id":9,"resourceName":"作业.doc","suffix":"DOC"})j", "9", "", "", "作业.doc", "DOC", "", 0, ""},
        {R"j({"name":"先","resourceName":"后","suffix":null})j", "", "", "", "先", "", "", 0, ""},
        {R"j({"name":"(null)","resourceName":"后","type":null})j", "", "", "", "后", "", "", 0, ""},
        {R"j({"name":null,"resourceName":"<null>","suffix":"(null)"})j", "", "", "", "", "", "", 0, ""},
        {R"j({})j", "", "", "", "", "", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Attachment attachment = Attachment::fromJson(Json::parse(c.body));
        EXPECT_EQ(attachment.id, c.id);
        EXPECT_EQ(attachment.resourceId, c.resourceId);
        EXPECT_EQ(attachment.type, c.type);
        // Both flags follow from type alone. The std::string is needed because comparing two const
        // char pointers would compare addresses, not text.
        EXPECT_EQ(attachment.isPicture(), std::string(c.type) == "image");
        EXPECT_EQ(attachment.isVoice(), std::string(c.type) == "audio");
        EXPECT_EQ(attachment.name, c.name);
        EXPECT_EQ(attachment.suffix, c.suffix);
        EXPECT_EQ(attachment.seconds, c.seconds);
        EXPECT_EQ(attachment.secondsNumber(), c.secondsNumber);
        EXPECT_EQ(attachment.track, c.track);
        EXPECT_EQ(attachment.raw.dump(), Json::parse(c.body).dump());
    }
    for (const char* nothing : {"[{\"type\":\"audio\"}]", "null", R"j("audio")j", "12"}) {
        const Attachment attachment = Attachment::fromJson(Json::parse(nothing));
        EXPECT_TRUE(attachment.id.empty() && attachment.resourceId.empty() && attachment.type.empty() &&
                    attachment.name.empty() && attachment.suffix.empty() && attachment.seconds.empty() &&
                    attachment.track.empty())
            << nothing;
        // The received JSON is kept in raw even when no field could be read from it, so the bare
        // number 12 still dumps as 12.
        EXPECT_EQ(attachment.raw.dump(), Json::parse(nothing).dump());
    }
}

struct MessageCase {
    const char* body;
    const char* id;
    // Filled from uid, or from userId if uid has no value. The row with "uid":"1" and
    // "friendid":"12" expects "1", so friendid does not decide the sender.
    const char* uid;
    const char* name;
    // Follows status read as a truth value: 1, "1", true and "2" give true, while "0", "(null)"
    // and "no" give false.
    bool mine;
    const char* text;
    // The type of the first attachment. For [null,{"type":"audio"}] it is empty, so a later entry
    // does not stand in for a first one without a type.
    const char* kind;
    // Null entries count, giving 2 in the last row. A single object in place of the array gives 0.
    std::size_t attachments;
    const char* sendTime;
    // Text of issuccess, kept apart from mine. A numeric 0 gives "0", whereas a missing key gives
    // empty text.
    const char* sendState;
    const char* forumId;
    const char* fieldId;
};

TEST(RecordsTest, ChatMessageReadsRepliesAndStoredRowsLeniently) {
    const MessageCase cases[] = {
        {R"j({"id":101,"uid":12,"name":"王老师","role":"teacher","status":"0","msg":"你好","sendTime":1700000000})j",
         "101", "12", "王老师", false, "你好", "", 0, "1700000000", "", "", ""},
        {R"j({"id":"101","uid":"1","friendid":"12","status":"1","msg":"<null>","sendTime":"1700000000",
             "attachments":[{"id":5,"type":"image"}],"issuccess":"2","name":"","role":"","nid":"3"})j",
         "101", "1", "", true, "", "image", 1, "1700000000", "2", "", ""},
        {R"j({"msg":null,"attachments":[{"type":"audio","duration":"7"}],"status":1,"issuccess":0})j",
         "", "", "", true, "", "audio", 1, "", "0", "", ""},
        {R"j({"msg":"(null)","attachments":[],"status":"(null)","sendTime":null})j",
         "", "", "", false, "", "", 0, "", "", "", ""},
        {R"j({"msg":12,"status":true,"userId":"34","sendTime":"<null>","issuccess":"1"})j",
         "", "34", "", true, "12", "", 0, "", "1", "", ""},
        {R"j({"forumId":7,"fieldId":"2","msg":"","status":"0","uid":null,"userId":9})j",
         "", "9", "", false, "", "", 0, "", "", "7", "2"},
        {R"j({"attachments":{"type":"image"},"msg":" ","status":"2"})j",
         "", "", "", true, " ", "", 0, "", "", "", ""},
        {R"j({"attachments":[null,{"type":"audio"}],"status":"no","forumId":null,"fieldId":"<null>"})j",
         "", "", "", false, "", "", 2, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const ChatMessage message = ChatMessage::fromJson(Json::parse(c.body));
        EXPECT_EQ(message.id, c.id);
        EXPECT_EQ(message.sender.uid, c.uid);
        EXPECT_EQ(message.sender.name, c.name);
        EXPECT_EQ(message.mine, c.mine);
        EXPECT_EQ(message.text, c.text);
        // A single blank counts as text, since the message is not trimmed. Null markers have
        // already become empty and so give false.
        EXPECT_EQ(message.hasText(), *c.text != '\0');
        EXPECT_EQ(message.kind(), c.kind);
        EXPECT_EQ(message.isPicture(), std::string(c.kind) == "image");
        EXPECT_EQ(message.isVoice(), std::string(c.kind) == "audio");
        EXPECT_EQ(message.attachments.size(), c.attachments);
        EXPECT_EQ(message.sendTime, c.sendTime);
        EXPECT_EQ(message.sendState, c.sendState);
        EXPECT_EQ(message.forumId, c.forumId);
        EXPECT_EQ(message.fieldId, c.fieldId);
        EXPECT_EQ(message.raw.dump(), Json::parse(c.body).dump());
    }
    // The array holds a well-formed message, yet nothing may be read from it: the reader must not
    // unwrap a list.
    for (const char* nothing : {R"j([{"msg":"hi"}])j", "null", R"j("hi")j"}) {
        const ChatMessage message = ChatMessage::fromJson(Json::parse(nothing));
        EXPECT_TRUE(message.id.empty() && message.sender.uid.empty() && !message.mine && message.text.empty() &&
                    message.attachments.empty() && message.sendTime.empty() && message.sendState.empty())
            << nothing;
        EXPECT_EQ(message.raw.dump(), Json::parse(nothing).dump());
    }
}

}  // namespace
