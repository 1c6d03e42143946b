// The message cache stores a page in one transaction: the rows and answers must be exactly
// those of storing the messages one by one, duplicates included.

#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "support/AppTest.h"

using Json = nlohmann::json;
using DB = MVTtirraDataBase;

namespace {

// Stores chat messages in the cache and reads the conversation back with selectMSGListwith. Pages
// go through insertMSGtable, which passes over messages it already has, while insertMSGtablewith
// gives up at the first one it refuses. Both report the number of a stored row, or -1; that
// number, the nid, is also what deleteMSGRow takes. The last test sends replies of varied form
// through the table and compares them as parsed ChatMessage objects.
class MessageTableTest : public testing_support::AppTest {};

Json chatMessage(long long id, const std::string& time, const std::string& text = "hi") {
    return {{"id", id}, {"uid", "12"}, {"status", "0"}, {"msg", text}, {"sendTime", time}, {"isReaded", "0"},
            {"name", "李明"}, {"role", "student"}};
}

// The conversation without the row numbers and owners, which differ between two users.
Json comparable(Json rows) {
    // The rows come in by value, so the caller's list keeps the nid values that the first test
    // still checks after comparing.
    for (auto& row : rows) {
        row.erase("nid");
        // In a stored row uid is the owner; the sender is under friendid, which stays in the
        // comparison.
        row.erase("uid");
    }
    return rows;
}

TEST_F(MessageTableTest, APageStoresTheSameRowsAsOneByOne) {
    // 3 is cached before; 5 comes twice in the page; a message without id stores as 0 once.
    Json page = Json::array({chatMessage(1, "1700000001"), chatMessage(3, "1700000003"),
                             chatMessage(5, "1700000005"), chatMessage(5, "1700000006", "again"),
                             Json{{"uid", "12"}, {"sendTime", "1700000007"}}, chatMessage(8, "1700000008")});
    for (const char* user : {"1", "2"}) DB::insertMSGtable(Json::array({chatMessage(3, "1700000003", "old")}), user);

    std::int64_t pageLast = DB::insertMSGtable(page, "1");
    std::int64_t oneLast = -1;
    // A refused message gives -1, as for 3 and the second 5, and must not replace the number of
    // the last row stored.
    for (const auto& message : page)
        if (auto id = DB::insertMSGtable(Json::array({message}), "2"); id != -1) oneLast = id;

    Json paged = DB::selectMSGListwith("1", "12", std::nullopt, "");
    Json single = DB::selectMSGListwith("2", "12", std::nullopt, "");
    EXPECT_EQ(comparable(paged), comparable(single));
    // Guards paged.back() and shows that the two lists are not equal merely by being empty.
    ASSERT_EQ(paged.size(), 5u);  // old 3, 1, first 5, the id-less one, 8
    EXPECT_EQ(paged.back()["nid"], std::to_string(pageLast));
    EXPECT_EQ(single.back()["nid"], std::to_string(oneLast));
}

TEST_F(MessageTableTest, AListStopsAtItsFirstRefusalKeepingEarlierRows) {
    DB::insertMSGtable(Json::array({chatMessage(3, "1700000003")}), "1");
    // Message 1 is stored, 3 is refused because its id is cached, and 4 is not tried, so -1 here
    // does not mean that nothing was stored.
    EXPECT_EQ(DB::insertMSGtablewith(Json::array({chatMessage(1, "1700000001"), chatMessage(3, "1700000004"),
                                                  chatMessage(4, "1700000005")}),
                                     "1"),
              -1);
    Json rows = DB::selectMSGListwith("1", "12", std::nullopt, "");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], "1");
    EXPECT_EQ(rows[1]["id"], "3");
}

TEST_F(MessageTableTest, DeletingARowByNumberLeavesRowsOfTheSameTime) {
    std::int64_t served = DB::insertMSGtable(Json::array({chatMessage(90, "1700000050")}), "1");
    // The id repeats the send time, so the two rows share a time but differ in id and row number;
    // a delete by time would take both.
    std::int64_t temporary = DB::insertMSGtablewith(Json::array({chatMessage(1700000050, "1700000050")}), "1");
    ASSERT_NE(served, -1);
    ASSERT_NE(temporary, -1);
    EXPECT_TRUE(DB::deleteMSGRow(temporary));
    Json rows = DB::selectMSGListwith("1", "12", std::nullopt, "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], "90");
}

TEST_F(MessageTableTest, AStoredRowReadsAsTheReplyItWasStoredFrom) {
    const char* replies[] = {
        R"j({"id":201,"uid":31,"status":0,"msg":"你好 <b>","sendTime":1700000201,"isReaded":0,"name":"王老师","role":"teacher"})j",
        R"j({"id":"202","uid":"32","status":"1","msg":null,"sendTime":"1700000202","isReaded":"1",
             "attachments":[{"id":7,"type":"image","resModuleId":"r7","name":"图.png"}]})j",
        R"j({"id":203,"uid":33,"status":"0","msg":"(null)","sendTime":"1700000203","name":null,"role":"<null>",
             "attachments":[{"id":"8","type":"audio","duration":12,"resModuleId":"r8"}]})j",
        R"j({"id":204,"uid":"34","status":true,"msg":15,"sendTime":1700000204,"issuccess":"0","name":"小明","role":"student"})j",
    };
    // Each reply has its own sender, 31 to 34, so the query by sender finds one row although all
    // are stored for user 1.
    for (const char* body : replies) {
        SCOPED_TRACE(body);
        const ChatMessage reply = ChatMessage::fromJson(Json::parse(body));
        ASSERT_NE(DB::insertMSGtable(Json::array({reply.raw}), "1"), -1);
        Json rows = DB::selectMSGListwith("1", reply.sender.uid, std::nullopt, "");
        ASSERT_EQ(rows.size(), 1u);
        // Rows give the id as text even when the reply had a number, so both sides are parsed
        // before they are compared.
        const ChatMessage stored = ChatMessage::fromJson(rows[0]);
        EXPECT_EQ(stored.id, reply.id);
        EXPECT_EQ(rows[0]["friendid"], reply.sender.uid);
        EXPECT_EQ(stored.sender.name, reply.sender.name);
        EXPECT_EQ(stored.sender.role, reply.sender.role);
        EXPECT_EQ(stored.mine, reply.mine);
        EXPECT_EQ(stored.text, reply.text);
        EXPECT_EQ(stored.kind(), reply.kind());
        EXPECT_EQ(stored.sendTime, reply.sendTime);
        // dump() keeps the JSON types visible: an attachment id 7 that came back as text would
        // fail.
        EXPECT_EQ(platform::valueFor(stored.raw, "attachments").dump(), platform::valueFor(reply.raw, "attachments").dump());
    }
}

}  // namespace
