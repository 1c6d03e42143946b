// A conversation read from the message cache comes oldest first, in exactly the order
// SQLite's "ORDER BY sendTime,msgid" gives its rows: the cache sorts them itself, so the
// times of digits stored as numbers, texts, empty times, fractional times and ids that are
// no numbers must all land where SQLite puts them. Read a page at a time, as a chat reads
// it, the pages miss and repeat no row.

#include "core/MVTtirraDataBase.h"
#include "platform/Paths.h"
#include "support/AppTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

using Json = nlohmann::json;
using DB = MVTtirraDataBase;

namespace {

class MessageOrderTest : public testing_support::AppTest {};

Json orderMessage(long long id, const std::string& time, bool group) {
    Json message = {{"id", id}, {"uid", "12"}, {"status", "0"}, {"msg", std::to_string(id)},
                    {"sendTime", time}, {"isReaded", "0"}, {"name", "李明"}, {"role", "student"}};
    if (group) {
        message["forumId"] = 7;
        message["fieldId"] = 3;
    }
    return message;
}

// Runs statements on the cache file as another writer would.
void runOnCache(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((platform::Paths::documentsDirectory() / "tirraData.sql").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The row numbers of the conversation as SQLite orders them.
std::vector<std::string> orderedBySQLite(bool group) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((platform::Paths::documentsDirectory() / "tirraData.sql").c_str(), &db), SQLITE_OK);
    std::string sql = std::string("SELECT id FROM MSGtable WHERE userid='1' AND ") +
                      (group ? "forumid='7' AND fieldid='3'" : "friendid='12' AND forumid='' AND fieldid=''") +
                      " ORDER BY sendTime ASC,msgid ASC";
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

TEST_F(MessageOrderTest, ConversationsComeInSQLitesOrder) {
    struct Case {
        const char* name;
        bool group;
        std::vector<std::pair<long long, std::string>> stored;  // message id, send time
        std::string afterwards;                                  // a statement run on the cache after
    };
    const std::vector<std::pair<long long, std::string>> mixed = {
        {9, "1700000005"}, {4, "2024-05-01 10:00:00"}, {2, "999"},        {7, ""},
        {3, "1700000005"}, {8, "abc"},                 {1, "1700000000"}, {6, "2024-05-01 09:59:59"},
        {5, "-20"}};
    const Case cases[] = {
        {"stored in order", false, {{1, "1700000001"}, {2, "1700000002"}, {3, "1700000002"}}, ""},
        {"numbers and texts scrambled", false, mixed, ""},
        {"a group scrambled", true, mixed, ""},
        {"a fractional time", false, mixed, "UPDATE MSGtable SET sendTime=1700000004.5 WHERE msgid=6"},
        {"a missing time", false, mixed, "UPDATE MSGtable SET sendTime=NULL WHERE msgid=2"},
        {"an id of letters", false, mixed, "UPDATE MSGtable SET msgid='x' WHERE msgid=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DB::dropMSList();
        Json page = Json::array();
        for (const auto& [id, time] : c.stored) page.push_back(orderMessage(id, time, c.group));
        ASSERT_NE(DB::insertMSGtable(page, "1"), -1);
        if (!c.afterwards.empty()) runOnCache(c.afterwards);
        const std::optional<std::string> forum = c.group ? std::optional<std::string>("7") : std::nullopt;
        const std::string field = c.group ? "3" : "";

        const std::vector<std::string> expected = orderedBySQLite(c.group);
        ASSERT_EQ(expected.size(), c.stored.size());
        std::vector<std::string> listed, keyed;
        for (const Json& message : DB::selectMSGListwith("1", "12", forum, field)) listed.push_back(message["nid"]);
        for (const MVTMessageRow& row : DB::selectMSGKeyRowswith("1", "12", forum, field))
            keyed.push_back(std::to_string(row.nid));
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(keyed, expected);

        // Read a page at a time from the newest back, the pages put together are the same
        // list; read from the first row of any page on, the rest of it.
        for (std::size_t size : {1u, 2u, 4u, 100u}) {
            SCOPED_TRACE("pages of " + std::to_string(size));
            std::vector<std::string> paged;
            std::optional<MVTMessageKey> before;
            int pages = 0;
            do {
                auto page = DB::selectMSGKeyPageBefore("1", "12", forum, field, before, size);
                ASSERT_LE(page.rows.size(), size);
                ASSERT_TRUE(!page.rows.empty() || pages == 0);
                std::vector<std::string> rows;
                for (const MVTMessageRow& row : page.rows) rows.push_back(std::to_string(row.nid));
                paged.insert(paged.begin(), rows.begin(), rows.end());
                if (page.olderBefore) {
                    std::vector<std::string> rest;
                    for (const MVTMessageRow& row : DB::selectMSGKeyRowsFrom("1", "12", forum, field, *page.olderBefore))
                        rest.push_back(std::to_string(row.nid));
                    EXPECT_EQ(rest, std::vector<std::string>(expected.end() - static_cast<std::ptrdiff_t>(paged.size()),
                                                             expected.end()));
                }
                before = page.olderBefore;
                ASSERT_LT(++pages, 20);
            } while (before);
            EXPECT_EQ(paged, expected);
        }
    }
}

}  // namespace
