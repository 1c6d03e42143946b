// Every reader of a service reply, given its right shape, then what is no answer of its
// route: {}, every field null, every field "<null>", and the ids and the reply's accounts
// alone ("totalCount", "updateTime"). What a screen draws or decides from the record (its
// texts, a rank, a role, a count, whether it is a record at all) comes out of the right
// shape, and out of each of the others exactly as out of {}: nothing shown, nothing decided.

#include "core/AccountRecords.h"
#include "core/Advert.h"
#include "core/Album.h"
#include "core/Contact.h"
#include "core/ConversationRecord.h"
#include "core/Exam.h"
#include "core/FileRecord.h"
#include "core/FilterChoice.h"
#include "core/GroupMember.h"
#include "core/HandIn.h"
#include "core/Homework.h"
#include "core/Lesson.h"
#include "core/ListMerge.h"
#include "core/MessageRecord.h"
#include "core/Notice.h"
#include "core/Post.h"
#include "core/Pupil.h"
#include "core/Question.h"
#include "core/Records.h"
#include "core/SchoolClass.h"
#include "core/SpaceRecords.h"
#include "core/Subject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using platform::Json;

namespace {

// The texts a screen takes from a record, one field a line.
std::string lines(std::initializer_list<std::string> fields) {
    // Every field ends with its own newline, so an empty one still takes its place: {"", "a"}
    // gives "\na\n" and {"a", ""} gives "a\n\n". The same text turning up in the wrong field is
    // thus seen as a difference.
    std::string joined;
    for (const auto& field : fields) joined += field + "\n";
    return joined;
}

// The brackets keep an empty text apart from no text: "" becomes "[]", no value becomes "none".
std::string optionalText(const std::optional<std::string>& text) { return text ? "[" + *text + "]" : "none"; }
// A count that is not there prints as "none", so it cannot pass for a count of 0.
std::string optionalCount(const std::optional<long long>& count) { return count ? std::to_string(*count) : "none"; }
std::string flag(bool value) { return value ? "yes" : "no"; }

// One row of the table below. Reducing each record to a text lets a single test compare readers of
// unrelated types. `shows` is held only against the good reply; the replies without values are
// held against what `read` makes of {}.
struct Reader {
    const char* name;
    // The reply of the right shape, and what is drawn or decided from it.
    Json good;
    std::string shows;
    // What is drawn or decided from a reply.
    std::function<std::string(const Json&)> read;
};

// The reply's keys with no value: each set to `none`, but those that name something.
Json withoutValues(const Json& good, const Json& none) {
    // Keys that listmerge::namesSomething accepts keep their values, so the result can still say
    // which record it is while it tells nothing about it. Only the outermost keys are looked at: a
    // nested record such as "creater" is kept or replaced as a whole.
    Json made = Json::object();
    for (const auto& [key, value] : good.items()) made[key] = listmerge::namesSomething(key) ? value : none;
    return made;
}

// The reply's ids alone, with the accounts a refresh keeps beside its rows.
Json idsAndAccounts(const Json& good) {
    // The two accounts are there to mislead: neither a real number, 16, nor a null time may make a
    // reader take the reply for a record.
    Json made = {{"totalCount", 16}, {"updateTime", nullptr}};
    // Unlike withoutValues, the remaining keys are absent here and not set to an empty value.
    for (const auto& [key, value] : good.items())
        if (listmerge::namesSomething(key)) made[key] = value;
    return made;
}

// Built on the first call and used by both tests. A new reader is covered by adding a row: its
// good reply has to show something that {} does not, or the first test fails. A field that holds
// an id should stay out of the text, because the replies without values may keep it and would then
// differ from {}.
const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"reply",
         {{"success", 1}, {"message", "已保存"}},
         lines({"yes", "已保存"}),
         [](const Json& j) {
             // Three outcomes are kept apart: yes, no, and a reply that does not say. Folding the
             // last into "no" would hide the difference between a refusal and no answer.
             const auto reply = ServiceReply::fromJson(j);
             return lines({reply.success() ? flag(*reply.success()) : "unclear", reply.message()});
         }},
        {"person",
         {{"uid", 7}, {"name", "王老师"}, {"role", "teacher"}},
         lines({"王老师", "teacher"}),
         [](const Json& j) {
             // The uid is read too but not shown here, as it may survive in the replies without
             // values.
             const auto person = Person::fromJson(j);
             return lines({person.name, person.role});
         }},
        {"attachment",
         {{"id", 3}, {"resModuleId", 88}, {"type", "doc"}, {"name", "期中复习"}, {"suffix", "docx"}, {"duration", 12}},
         lines({"doc", "期中复习", "docx", "12"}),
         [](const Json& j) {
             // The duration is sent as the number 12 and comes out as text in `seconds`.
             const auto file = Attachment::fromJson(j);
             return lines({file.type, file.name, file.suffix, file.seconds});
         }},
        {"group member",
         {{"uid", 2001}, {"name", "李明"}, {"role", "student"}},
         lines({"李明", "student"}),
         [](const Json& j) {
             // The reader may give no member at all, which prints as "none". Whichever it does for
             // {}, it has to do for the other replies without values.
             const auto member = GroupMember::fromJson(j);
             return member ? lines({member->name, member->role}) : "none";
         }},
        {"member list",
         {{"creater", {{"uid", 1001}, {"name", "王老师"}}}, {"admin", Json::array()}, {"ordinary", Json::array()}},
         lines({"list", "2"}),
         [](const Json& j) {
             // The rank follows from the place in the reply: 1001 stands under "creater" and gets
             // "2". "unknown" is this test's own word for an id the list has no rank for.
             const auto list = GroupMemberList::fromJson(j, true);
             return list ? lines({"list", list->memberTypeOf("1001").value_or("unknown")}) : "none";
         }},
        // The rank decides between leaving and dismissing the group.
        {"group profile",
         {{"name", "读书兴趣小组"}, {"total", 3}, {"members", Json::array()}, {"set", 1}, {"memberType", 2}},
         lines({"读书兴趣小组", "3", "2", "1"}),
         [](const Json& j) {
             // The total and the member type arrive as numbers and are held as text. The setting
             // is an optional number, so its absence prints as "none" and stays distinct from 0.
             const auto profile = GroupProfile::fromJson(j);
             return profile ? lines({profile->name, profile->total, profile->memberType,
                                     profile->setting ? std::to_string(*profile->setting) : "none"})
                            : "none";
         }},
        {"contact",
         {{"userId", 1002}, {"name", "赵老师"}, {"role", "teacher"}},
         lines({"赵老师", "teacher"}),
         [](const Json& j) {
             const auto contact = Contact::fromJson(j);
             return contact ? lines({contact->name, contact->role}) : "none";
         }},
        {"found person",
         {{"uid", 2201}, {"name", "张三"}, {"role", "student"}, {"className", "三年级二班"}},
         lines({"张三", "student", "三年级二班"}),
         [](const Json& j) {
             const auto found = FoundPerson::fromJson(j);
             return found ? lines({found->name, found->role, found->className}) : "none";
         }},
        {"conversation",
         {{"id", 5}, {"uid", 1002}, {"name", "赵老师"}, {"role", "teacher"}, {"type", "person"}, {"unreadCount", 2}},
         lines({"赵老师", "teacher", "2"}),
         [](const Json& j) {
             // unreadCount() gives a plain number even when the row has none, so a null or
             // "<null>" count must come out as the very number a row without the field gives.
             const auto row = ConversationRow::fromJson(j);
             return lines({row.person.name, row.person.role, std::to_string(row.unreadCount())});
         }},
        {"chat message",
         {{"id", 9}, {"uid", 1002}, {"msg", "在吗"}, {"sendTime", "1767600000"}},
         lines({"在吗", "1767600000"}),
         [](const Json& j) {
             // The time is sent as text and compared as a number, so "1767600000" has to survive
             // the conversion and "<null>" must convert to the same number as no time at all.
             const auto message = ChatMessage::fromJson(j);
             return lines({message.text, std::to_string(message.sendTimeNumber())});
         }},
        {"class file",
         {{"id", 990}, {"resName", "期中复习资料"}, {"suffix", "docx"}, {"name", "王老师"}, {"dateline", "1767600000"}},
         lines({"期中复习资料", "[docx]", "王老师"}),
         [](const Json& j) {
             // The suffix is optional, hence the brackets. The name goes through visibleTextOf
             // first, so what is compared is the text to be seen and not the field as it is
             // stored.
             const auto file = MVTFIleInfo::fromJson(j);
             return lines({file.fileName, optionalText(file.suffixText()), platform::visibleTextOf(file.name)});
         }},
        // The label of a homework row: its text, "[附件]" for blanks alone, nothing without one.
        {"homework row",
         {{"id", 7}, {"content", "背诵课文"}, {"dateline", "1767600000"}, {"stdCount", 30}, {"submitCount", 3}},
         lines({"[背诵课文]", "30", "3"}),
         [](const Json& j) {
             // The brackets around 背诵课文 come from optionalText and are not part of the homework's
             // text. Both counts are optional too, so one that is absent gives "none" and not 0.
             const auto homework = Homework::fromJson(j);
             return lines({optionalText(homework.content), optionalCount(homework.stdCount),
                           optionalCount(homework.submitCount)});
         }},
        // Whether the student has answered decides what the homework offers.
        {"homework content",
         {{"content", "读课文"}, {"stdCount", "30"}, {"isAnswered", 1}, {"resList", Json::array()}},
         lines({"content", "读课文", "yes"}),
         [](const Json& j) {
             // Asked before reading, so a reply that is no content ends here. The leading word
             // "content" keeps a content with empty fields apart from none at all. The std::string
             // is spelled out because all returns of the lambda must deduce to one type.
             if (!Homework::Content::isContent(j)) return std::string("none");
             const auto content = Homework::Content::fromJson(j);
             return lines({"content", content.description, flag(content.answered)});
         }},
        {"hand-in",
         {{"uid", 2001}, {"name", "李明"}, {"className", "三年级一班"}, {"count", 2}},
         lines({"李明", "三年级一班", "yes"}),
         [](const Json& j) {
             // Only whether a count was sent is compared; its value, 2, is not.
             const auto handIn = HandIn::fromJson(j);
             return lines({handIn.name, handIn.className, flag(handIn.hasCount)});
         }},
        {"lesson",
         {{"id", 31}, {"resourceId", 4001}, {"resourceName", "古诗朗诵"}, {"name", "王老师"}, {"description", "第一课"}},
         lines({"lesson", "古诗朗诵", "王老师", "第一课"}),
         [](const Json& j) {
             // The same guard as for the homework content. The lesson's file name comes from
             // "resourceName" and its author from "name".
             if (!Lesson::isLesson(j)) return std::string("none");
             const auto lesson = Lesson::fromJson(j);
             return lines({"lesson", lesson.fileName, lesson.author, lesson.description});
         }},
        {"class notice",
         {{"id", 11}, {"uid", 1001}, {"name", "王老师"}, {"title", "家长会"}, {"content", "周五下午"}},
         lines({"王老师", "家长会", "周五下午"}),
         [](const Json& j) {
             // The author is read out of the notice's own row, where the name stands beside the
             // title and not in a nested record.
             const auto notice = Notice::fromJson(j);
             return lines({notice.author.name, notice.title, notice.content});
         }},
        {"course event",
         {{"id", 4}, {"type", "course_media"}, {"name", "王老师"}, {"title", "古诗"}},
         lines({"王老师", "古诗"}),
         [](const Json& j) {
             // Here the author is a plain text and not a person; the type is part of the reply but
             // is not compared.
             const auto event = CourseEvent::fromJson(j);
             return lines({event.author, event.title});
         }},
        {"notice class",
         {{"id", 11}, {"level", "三年级"}, {"name", "一班"}},
         lines({"三年级", "一班"}),
         [](const Json& j) {
             const auto group = NoticeClass::fromJson(j);
             return lines({group.level, group.name});
         }},
        {"post",
         {{"id", 20}, {"uid", 1001}, {"name", "王老师"}, {"title", "春游"}, {"content", "明天出发"}},
         lines({"王老师", "春游", "明天出发"}),
         [](const Json& j) {
             const auto post = Post::fromJson(j);
             return lines({post.author.name, post.title, post.content});
         }},
        {"pupil",
         {{"uid", 2001}, {"name", "李明"}, {"classId", 11}, {"className", "三年级一班"}},
         lines({"李明", "三年级一班"}),
         [](const Json& j) {
             const auto pupil = Pupil::fromJson(j);
             return lines({pupil.name, pupil.className});
         }},
        {"school class",
         {{"id", 11}, {"name", "一班"}, {"level", "三年级"}},
         lines({"一班", "三年级"}),
         [](const Json& j) {
             const auto schoolClass = SchoolClass::fromJson(j);
             return lines({schoolClass.name, schoolClass.level});
         }},
        {"subject",
         {{"id", 3}, {"name", "语文"}},
         lines({"语文"}),
         [](const Json& j) { return lines({Subject::fromJson(j).name}); }},
        {"filter choice",
         {{"levelId", 1}, {"grade", 4}, {"levelGradeName", "四年级"}},
         lines({"四年级", "4"}),
         [](const Json& j) {
             // The kind has to be given because the keys depend on it: a level has its name in
             // "levelGradeName". The grade is sent as the number 4 and held as the text "4".
             const auto choice = FilterChoice::fromJson(FilterChoice::Kind::Level, j);
             return choice ? lines({choice->name, choice->grade}) : "none";
         }},
        {"test",
         {{"id", 10}, {"examName", "第十"}, {"dateline", 1700000000}, {"complete", "3"}, {"stdCount", 40}},
         lines({"第十", "yes", "3", "40"}),
         [](const Json& j) {
             // For the date only its presence is compared. The counts arrive in both forms, "3" as
             // text and 40 as a number, and both are read.
             const auto exam = Exam::fromJson(j);
             return lines({exam.name, flag(exam.published.has_value()), optionalCount(exam.completed),
                           optionalCount(exam.publishedTo)});
         }},
        // Whether the question is still open decides what the sheet lets a student do.
        {"question",
         {{"id", 1},
          {"questionType", 1},
          {"questionTitle", "选出"},
          {"options", Json::array({{{"text", "甲"}, {"value", "A"}}})},
          {"answer", "0|1"},
          {"stdAnswer", "1"},
          {"success", "1"},
          {"analysis", "因为"}},
         lines({"1", "选出", "1", "2", "yes", "1", "1", "因为"}),
         [](const Json& j) {
             // The lists are compared by size: "0|1" is an answer of two parts, the student's "1"
             // an answer of one, and there is one option. "open" stands for no student answer,
             // which differs from an answer of size 0.
             const auto question = Question::fromJson(j);
             return lines({std::to_string(question.kind), question.text, std::to_string(question.options.size()),
                           std::to_string(question.answer.size()), flag(question.hasAnswer),
                           question.studentAnswer ? std::to_string(question.studentAnswer->size()) : "open",
                           std::to_string(question.success), question.analysis});
         }},
        {"album",
         {{"id", 501}, {"name", "春游"}, {"description", "公园"}, {"classFullName", "三年级一班"}, {"classId", 11}},
         lines({"春游", "公园", "三年级一班"}),
         [](const Json& j) {
             const auto album = Album::fromJson(j);
             return lines({album.name, album.description, album.classFullName});
         }},
        {"advert",
         {{"url", "http://127.0.0.1/ad"}, {"resourceModuleId", 7}, {"title", "招生"}, {"role", 0}},
         lines({"招生", "shown"}),
         [](const Json& j) {
             // Role 0 admits a teacher. The question is put for that role alone; what other roles
             // see is not covered here.
             const auto advert = Advert::fromJson(j);
             return lines({advert.title, advert.admits("teacher") ? "shown" : "not shown"});
         }},
        // The friendship decides whether the profile offers 加好友.
        {"profile",
         {{"friendStatus", 1}, {"status", "好好学习"}, {"classNames", "三年级一班"}},
         lines({"friends", "好好学习", "三年级一班"}),
         [](const Json& j) {
             // A friendStatus of 1 is read as Friends. The relation is compared by word, so a
             // status without a value has to lead to the same decision as no status.
             const auto info = ProfileInfo::fromJson(j);
             const char* relation = info.relation == ProfileInfo::Relation::Friends   ? "friends"
                                    : info.relation == ProfileInfo::Relation::Waiting ? "waiting"
                                                                                      : "not friends";
             return lines({relation, info.signature, info.classNames});
         }},
        {"friend application",
         {{"friend_id", 71}, {"uid", 2103}, {"name", "孙悦"}, {"role", "student"}, {"post_script", "我是孙悦"}},
         lines({"孙悦", "student", "我是孙悦"}),
         [](const Json& j) {
             const auto application = FriendApplication::fromJson(j);
             // A row naming no application is none, as one of no values shows nothing.
             return application ? lines({application->person.name, application->person.role, application->script})
                                : lines({"", "", ""});
         }},
        {"contact group",
         {{"id", 601}, {"name", "读书兴趣小组"}, {"fieldId", 3}, {"forumId", 601}},
         lines({"读书兴趣小组"}),
         [](const Json& j) {
             // No group and a group without a name both give one empty line, so the reader may
             // answer either way for a row without values.
             const auto group = ContactGroup::fromJson(j);
             return group ? lines({group->name}) : lines({""});
         }},
        {"group announcement",
         {{"id", 801}, {"uid", 1001}, {"title", "读书会"}, {"name", "王老师"}, {"content", "周五读完"}, {"dateline", 1767600000}},
         lines({"读书会", "王老师", "周五读完", "1767600000"}),
         [](const Json& j) {
             // The last field is "0" because that is how a dateline of 0 prints: no announcement
             // and one without values then give the same text.
             const auto notice = GroupNotice::fromJson(j);
             return notice ? lines({notice->title, notice->author, notice->content, std::to_string(notice->dateline)})
                           : lines({"", "", "", "0"});
         }},
        {"school",
         {{"id", 3}, {"name", "实验小学"}},
         lines({"实验小学"}),
         [](const Json& j) { return lines({School::fromJson(j).name}); }},
        {"profile user",
         {{"uid", 2001}, {"name", "李明"}, {"role", "student"}},
         lines({"李明", "student"}),
         [](const Json& j) {
             const auto user = ProfileUser::fromJson(j);
             return lines({user.name, user.role});
         }},
        {"privacy",
         {{"spacePrivacy", "1"}, {"messagePrivacy", "2"}},
         lines({"[1]", "[2]"}),
         [](const Json& j) {
             // Both settings are optional and keep their brackets, so a setting without a value
             // reads as "none" and not as some level of privacy.
             const auto privacy = Privacy::fromJson(j);
             return lines({optionalText(privacy.space), optionalText(privacy.message)});
         }},
    };
    return all;
}

// Each reader goes through three steps: the good reply shows the expected text, {} shows something
// else, and the four replies without values show the same as {}. The middle step keeps the last
// one honest, since a reader that ignored its input would give equal results everywhere.
TEST(RecordReadersTest, ARecordOfNoValuesShowsAndDecidesNothing) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        EXPECT_EQ(reader.read(reader.good), reader.shows);
        // The baseline is measured and not written in the table. A reader's own defaults, such as
        // a count of 0, are therefore not judged here, only that the other replies lead to the
        // same ones.
        const std::string nothing = reader.read(Json::object());
        EXPECT_NE(nothing, reader.shows);
        const std::pair<const char*, Json> others[] = {
            {"every field null", withoutValues(reader.good, nullptr)},
            {"every field <null>", withoutValues(reader.good, "<null>")},
            {"every field (null)", withoutValues(reader.good, "(null)")},
            {"ids and accounts", idsAndAccounts(reader.good)},
        };
        for (const auto& [what, reply] : others) {
            SCOPED_TRACE(what);
            // The dumped reply is printed on failure, since the same four shapes are made for
            // every reader.
            EXPECT_EQ(reader.read(reply), nothing) << reply.dump();
        }
    }
}

// A list's rows read the same way: a page of such rows is no page, and replaces nothing.
TEST(RecordReadersTest, RowsOfNoValuesAreNoPage) {
    for (const Reader& reader : readers()) {
        // Leaves out the plain reply, which is no row of a list. The question's row has a
        // "success" of its own and is passed over by the same check.
        if (reader.good.contains("success")) continue;
        SCOPED_TRACE(reader.name);
        Json named = reader.good;
        // A row whose good reply goes without an id, such as the person with only a uid, is given
        // 1, so that the rows made from it start from a named record.
        if (!named.contains("id")) named["id"] = 1;
        // The control: the full row is accepted as a page, so the refusals below come from the
        // values taken away and not from the shape of the list.
        EXPECT_TRUE(listmerge::page(Json::array({named}), ListShape{}));
        // These rows still hold what names them and are refused all the same: an id, even with
        // accounts beside it, does not make a row.
        for (const Json& row : {withoutValues(named, nullptr), withoutValues(named, "<null>"), idsAndAccounts(named)}) {
            SCOPED_TRACE(row.dump());
            EXPECT_FALSE(listmerge::page(Json::array({row}), ListShape{}));
        }
    }
}

}  // namespace
