// The one list merge: which replies are a page of a list, what a refresh and a further page
// make of the rows held, and a damaged list cache set aside.

#include "core/ListMerge.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using platform::Json;

namespace {

std::vector<std::string> idsOf(const Json& rows, const std::string& key = "id") {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(platform::visibleTextOf(row, key));
    return ids;
}

const Json kListed = Json::parse(R"j([
    {"id": 1, "title": "一", "count": "3", "dateline": "1765000000"},
    {"id": "2", "title": "二", "count": 5, "dateline": "1765000100"}])j");

struct NoPage {
    const char* name;
    const char* reply;
};

// Replies that are no page of a list of rows: none changes what is held.
TEST(ListMergeTest, AReplyThatIsNoPageChangesNothing) {
    const NoPage cases[] = {
        {"a refusal", R"j({"success": false})j"},
        {"a refusal as text", R"j({"success": "0", "msg": "没有权限"})j"},
        {"an object", R"j({"id": 3, "title": "三"})j"},
        {"null", "null"},
        {"text", R"j("没有找到资源")j"},
        {"a number", "12"},
        {"rows that are no records", R"j([1, "2", null, [3]])j"},
        {"rows all without an id", R"j([{"id": null, "title": "x"}, {"id": "<null>"}, {"id": "(null)"}, {"title": "y"}])j"},
        {"all null rows", R"j([{"courseName": null, "examList": null}])j"},
        {"a row whose id is empty text", R"j([{"id": ""}])j"},
        {"{}", "{}"},
        {"rows of an id and nulls",
         R"j([{"id": 3, "title": null, "count": "<null>", "dateline": "(null)"}, {"id": 4}])j"},
        // What names a row, its author or its class is none of what the row shows.
        {"rows that keep only their ids", R"j([{"id": 3, "uid": 1001, "classId": "11"}, {"id": 4, "fieldId": 3, "pmid": 9}])j"},
        {"rows of ids and nulls", R"j([{"id": 3, "userId": 7, "friend_id": 2, "title": null, "name": "<null>"}])j"},
        // A refresh's accounts are no row's content either.
        {"an id and a total", R"j([{"id": "9001", "totalCount": 16, "updateTime": null, "content": null}])j"},
        {"an id and the refresh's accounts", R"j([{"id": 9, "updateTime": "1767600300", "updateData": [], "success": 1}])j"},
        // Lists and records inside a row that hold only ids and nulls show nothing either.
        {"a post whose attachments and comments are ids and nulls",
         R"j([{"id": 40, "uid": 1001, "content": null, "attachments": [{"id": 71, "name": null, "resPath": null},
              {"id": 72, "type": "<null>"}], "comments": [{"id": 901, "uid": 2001, "content": null}],
              "author": {"uid": 1001, "name": null}, "praisers": []}])j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json reply = Json::parse(c.reply);
        EXPECT_FALSE(listmerge::page(reply, ListShape{}));
        EXPECT_FALSE(listmerge::refresh(kListed, reply, ListShape{}));
        EXPECT_FALSE(listmerge::append(kListed, reply, ListShape{}));
        EXPECT_FALSE(listmerge::prepend(kListed, reply, ListShape{}));
    }
}

TEST(ListMergeTest, AnEmptyListIsAPageWithoutRows) {
    auto refreshed = listmerge::refresh(kListed, Json::array(), ListShape{});
    ASSERT_TRUE(refreshed);
    EXPECT_TRUE(refreshed->rows.empty());
    EXPECT_EQ(refreshed->received, 0u);
    auto appended = listmerge::append(kListed, Json::array(), ListShape{});
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->rows, kListed);
}

TEST(ListMergeTest, ARefreshTakesTheUsableRowsAndKeepsWhatTheyGiveNoValueFor) {
    const Json reply = Json::parse(R"j([
        {"id": "2", "title": null, "count": "<null>", "dateline": "1765000200"},
        {"id": null, "title": "没有id"},
        "not a record",
        {"id": 4, "title": "四", "count": "(null)"}])j");
    auto refreshed = listmerge::refresh(kListed, reply, ListShape{});
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(idsOf(refreshed->rows), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(refreshed->received, 4u);
    const Json& two = refreshed->rows[0];
    EXPECT_EQ(two["title"], "二");
    EXPECT_EQ(two["count"], 5);
    EXPECT_EQ(two["dateline"], "1765000200");
    // A new row keeps its no-values: there is nothing to keep instead.
    EXPECT_EQ(refreshed->rows[1]["count"], "(null)");
}

// A listed row keeps its lists where the reply gives lists of ids and nulls for them; an
// empty list given is the row's new value (its last comment deleted).
TEST(ListMergeTest, ARowKeepsItsListsWhereTheReplyGivesOnlyIdsAndNulls) {
    const Json listed = Json::parse(R"j([{"id": 40, "content": "春游通知", "likeCount": 2,
        "attachments": [{"id": 71, "name": "路线.pdf", "resPath": "/f/71"}],
        "comments": [{"id": 901, "uid": 2001, "content": "收到"}], "praisers": [{"uid": 2001, "name": "李明"}]}])j");
    const Json reply = Json::parse(R"j([{"id": 40, "content": "春游通知（改）", "likeCount": null,
        "attachments": [{"id": 71, "name": null, "resPath": null}, {"id": "<null>"}],
        "comments": [{"id": 901, "uid": 2001, "content": null}], "praisers": []}])j");
    auto refreshed = listmerge::refresh(listed, reply, ListShape{});
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->rows.size(), 1u);
    const Json& post = refreshed->rows[0];
    EXPECT_EQ(post["content"], "春游通知（改）");
    EXPECT_EQ(post["likeCount"], 2);
    EXPECT_EQ(post["attachments"], listed[0]["attachments"]);
    EXPECT_EQ(post["comments"], listed[0]["comments"]);
    EXPECT_EQ(post["praisers"], Json::array());
}

TEST(ListMergeTest, AFurtherPageAddsNewRowsAfterAndUpdatesListedOnesInPlace) {
    const Json reply = Json::parse(R"j([
        {"id": 1, "title": "一改", "count": null},
        {"id": 5, "title": "五"},
        {"id": 5, "title": "五又"},
        {"uid": 6}])j");
    auto appended = listmerge::append(kListed, reply, ListShape{});
    ASSERT_TRUE(appended);
    EXPECT_EQ(idsOf(appended->rows), (std::vector<std::string>{"1", "2", "5"}));
    EXPECT_EQ(appended->rows[0]["title"], "一改");
    EXPECT_EQ(appended->rows[0]["count"], "3");
    EXPECT_EQ(appended->rows[2]["title"], "五又");
    EXPECT_EQ(idsOf(appended->pageRows), (std::vector<std::string>{"1", "5", "5"}));

    auto prepended = listmerge::prepend(
        kListed, Json::parse(R"j([{"id": 8, "title": "八"}, {"id": 7, "title": "七"}, {"id": "2", "title": null, "count": 6}])j"),
        ListShape{});
    ASSERT_TRUE(prepended);
    EXPECT_EQ(idsOf(prepended->rows), (std::vector<std::string>{"8", "7", "1", "2"}));
    EXPECT_EQ(prepended->rows[3]["title"], "二");
}

TEST(ListMergeTest, RowsUnderAKeyAndRowsWithinRows) {
    const ListShape under = ListShape::under({"data", "list"}, "userId");
    auto page = listmerge::page(
        Json::parse(R"j({"data": {"list": [{"userId": 3, "name": "三"}, {"userId": null, "name": "无id"}]}})j"), under);
    ASSERT_TRUE(page);
    EXPECT_EQ(idsOf(page->rows, "userId"), (std::vector<std::string>{"3"}));
    EXPECT_FALSE(listmerge::page(Json::parse(R"j({"data": null})j"), under));
    EXPECT_FALSE(listmerge::page(Json::parse(R"j([{"userId": 3, "name": "三"}])j"), under));
    EXPECT_FALSE(listmerge::page(Json::parse(R"j({"data": {"list": null}})j"), under));

    // A course stands while it keeps a usable test, with only such tests, or, without tests,
    // while it shows a name of its own: its section shows empty.
    const ListShape courses = ListShape::nested("examList");
    for (const char* noCourses : {R"j([{"courseName": null, "examList": null}])j",
                                  R"j([{"courseName": "<null>"}, {"courseName": null, "examList": []}])j",
                                  R"j([{"courseName": "语文", "examList": [{"id": null, "examName": "x"}]}])j",
                                  R"j([{"courseName": "语文", "examList": [{"id": 4, "examName": null}]}])j"}) {
        SCOPED_TRACE(noCourses);
        EXPECT_FALSE(listmerge::page(Json::parse(noCourses), courses));
    }
    page = listmerge::page(Json::parse(R"j([
        {"courseName": "语文", "examList": [{"id": 1, "examName": "一"}, {"id": "<null>"}, {"id": 2}]},
        {"courseName": "数学", "examList": []},
        {"courseName": "物理"},
        {"courseName": "化学", "examList": null},
        {"courseName": null, "examList": null},
        {"courseName": "英语", "examList": [{"examName": "无id"}]}])j"), courses);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rows.size(), 4u);
    EXPECT_EQ(page->rows[0]["examList"], Json::parse(R"j([{"id": 1, "examName": "一"}])j"));
    EXPECT_EQ(page->rows[1]["courseName"], "数学");
    EXPECT_EQ(page->rows[2], Json::parse(R"j({"courseName": "物理", "examList": []})j"));
    EXPECT_EQ(page->rows[3], Json::parse(R"j({"courseName": "化学", "examList": []})j"));
}

// A row is left out when it shows none of the values its screen shows: the homework row
// with an id and nulls never stands for a list of homework.
TEST(ListMergeTest, ARowShowingNoneOfItsShownValuesIsLeftOut) {
    const ListShape homework = ListShape{}.showing({"content", "dateline", "stdCount", "submitCount", "star"});
    const Json listed = Json::parse(R"j([{"id": 1, "content": "读课文"}, {"id": 2, "content": "背单词"}])j");
    for (const char* noPage : {R"j([{"id": 9, "content": null, "dateline": null, "stdCount": "<null>", "readed": "0"}])j",
                               R"j([{"id": 9, "readed": 1, "title": "x"}])j"}) {
        SCOPED_TRACE(noPage);
        EXPECT_FALSE(listmerge::refresh(listed, Json::parse(noPage), homework));
    }
    auto page = listmerge::refresh(listed, Json::parse(R"j([
        {"id": 3, "content": null, "dateline": null},
        {"id": 4, "content": "", "readed": "0"},
        {"id": 5, "dateline": "1767000000"},
        {"id": 6, "submitCount": 0}])j"), homework);
    ASSERT_TRUE(page);
    EXPECT_EQ(idsOf(page->rows), (std::vector<std::string>{"4", "5", "6"}));
    EXPECT_EQ(page->received, 4u);

    // Rows known by an identity: one field with a value is all that names it.
    const ListShape byName = ListShape::identifiedBy([](const Json& row) { return platform::visibleTextOf(row, "uid"); });
    EXPECT_FALSE(listmerge::page(Json::parse(R"j([{"uid": 7, "content": null}])j"), byName));
    EXPECT_TRUE(listmerge::page(Json::parse(R"j([{"uid": 7, "content": "在吗"}])j"), byName));
}

TEST(ListMergeTest, ARecordOfSectionsKeepsItsPeopleAndGroups) {
    const ListShape contacts =
        ListShape::sections({"friend", "teacher", "parent", "student", "groups"}, "userId", {"className", "groupName"});
    // No record of anybody: a refusal, another shape, {}, a record of other keys or of
    // nulls only, people none of whom has an id or shows anything but it.
    for (const char* noPage : {R"j({"success": false})j", R"j([{"userId": 1, "name": "一"}])j", "{}",
                               R"j({"classes": 2, "success": true})j",
                               R"j({"friend": null, "teacher": null, "parent": null, "student": null, "groups": null})j",
                               R"j({"friend": "<null>", "teacher": {"userId": 3, "name": "三"}})j",
                               R"j({"friend": [{"userId": null, "name": null}]})j",
                               R"j({"friend": [{"userId": 7, "name": null, "role": "<null>"}], "teacher": [{"userId": 8}]})j",
                               R"j({"parent": [{"className": null, "parent": null}, {}]})j",
                               // Classes without a name whose people are ids and nulls.
                               R"j({"parent": [{"className": null, "classId": 11, "parent": [{"userId": 3001, "name": null}]}],
                                    "student": [{"className": "<null>", "student": [{"userId": 2001, "classId": 11}]}],
                                    "friend": [{"userId": 1002, "role": null}]})j",
                               // Named classes and groups whose people have all lost their ids.
                               R"j({"friend": [{"name": "一"}], "student": [{"className": "一班", "student": [{"name": "二"}]}],
                                    "groups": [{"groupName": "读书小组", "users": [{"name": "三"}]}]})j"}) {
        SCOPED_TRACE(noPage);
        EXPECT_FALSE(listmerge::page(Json::parse(noPage), contacts));
    }
    // A user without anybody yet is a list, and so is a section without its list beside one
    // with it.
    EXPECT_TRUE(listmerge::page(Json::parse(R"j({"friend": []})j"), contacts));
    EXPECT_TRUE(listmerge::page(Json::parse(R"j({"friend": null, "teacher": [{"userId": 3, "name": "三"}]})j"), contacts));
    auto page = listmerge::page(Json::parse(R"j({
        "friend": [{"userId": 1, "name": "一"}, {"userId": "<null>", "name": "无id"}, {"userId": 5, "name": null}],
        "parent": [{"className": "三年级二班"}, {"className": "三年级三班", "parent": null},
                   {"className": null, "parent": null}],
        "student": [{"className": "一班", "student": [{"userId": 2, "name": "二"}, {"name": null}]}],
        "groups": [{"groupName": "读书小组"}]})j"),
                                contacts);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rows["friend"], Json::parse(R"j([{"userId": 1, "name": "一"}])j"));
    // A class without its list of people stands as it came: its section shows empty.
    EXPECT_EQ(page->rows["parent"],
              Json::parse(R"j([{"className": "三年级二班"}, {"className": "三年级三班", "parent": null}])j"));
    ASSERT_EQ(page->rows["student"].size(), 1u);
    EXPECT_EQ(page->rows["student"][0]["student"].size(), 1u);
    EXPECT_EQ(page->rows["groups"], Json::parse(R"j([{"groupName": "读书小组"}])j"));
}

// A cache read back is judged without building its page: that judgement is page()'s own,
// for every kind of list and every reply above.
TEST(ListMergeTest, TakesAgreesWithPageForEveryShape) {
    const ListShape shapes[] = {
        ListShape{},
        ListShape::under({"data", "list"}, "userId"),
        ListShape::nested("examList"),
        ListShape::sections({"friend", "teacher", "student"}, "userId"),
        ListShape::identifiedBy([](const Json& row) { return platform::visibleTextOf(row, "groupId"); }),
    };
    const char* replies[] = {
        R"j({"success": false})j", R"j({"success": "0", "msg": "没有权限"})j", R"j({"id": 3, "title": "三"})j", "null",
        R"j("没有找到资源")j", "12", "[]", "{}", R"j([1, "2", null, [3]])j",
        R"j([{"id": null, "title": "x"}, {"id": "<null>"}, {"id": "(null)"}, {"title": "y"}])j",
        R"j([{"id": ""}])j", R"j([{"id": 1}, {"id": null}])j", R"j([{"groupId": 7}])j",
        R"j({"data": {"list": [{"userId": 3}, {"userId": null}]}})j", R"j({"data": {"list": [{"userId": null}]}})j",
        R"j({"data": {"list": []}})j", R"j({"data": null})j",
        R"j([{"courseName": null, "examList": null}])j", R"j([{"courseName": "语文", "examList": [{"id": null}]}])j",
        R"j([{"courseName": "数学", "examList": []}])j", R"j([{"courseName": "语文", "examList": [{"id": 1}]}])j",
        R"j({"friend": [{"userId": null, "name": null}]})j", R"j({"friend": []})j",
        R"j({"friend": null, "teacher": [{"userId": 3}]})j", R"j({"friend": [5, "x"], "teacher": []})j",
        R"j({"student": [{"className": "一班", "student": []}]})j",
        R"j({"student": [{"className": "一班", "student": null}]})j",
        R"j({"friend": [{"userId": "<null>"}], "student": [{"className": "一班", "student": [{"name": null}]}]})j",
        R"j([{"id": 3, "uid": 1001, "totalCount": 16}])j", R"j([{"groupId": 7, "uid": 2}, {"groupId": 8, "name": "八"}])j",
        R"j({"student": [{"className": null, "student": [{"userId": 2, "classId": 1}]}]})j",
        R"j({"student": [{"className": null, "student": [{"userId": 2, "name": "二"}]}]})j",
    };
    for (const auto& shape : shapes)
        for (const char* text : replies) {
            SCOPED_TRACE(text);
            const Json reply = Json::parse(text);
            EXPECT_EQ(listmerge::takes(reply, shape), listmerge::page(reply, shape).has_value());
        }
}

TEST(ListMergeTest, ADamagedCacheIsSetAsideAndAGoodOneRead) {
    const auto folder = platform::makeTemporaryFolder("listmerge");
    const auto file = folder / "list.json";
    const auto aside = folder / "list.json.damaged";
    EXPECT_FALSE(listmerge::readCache(file, ListShape{}));
    EXPECT_FALSE(std::filesystem::exists(aside));

    ASSERT_TRUE(platform::writeFileAtomically(file, kListed.dump()));
    EXPECT_EQ(listmerge::readCache(file, ListShape{}), kListed);

    for (const std::string& damaged : {kListed.dump().substr(0, 20), std::string("{\"success\":false}"),
                                      std::string("\x00\x01garbage", 9)}) {
        ASSERT_TRUE(platform::writeFileAtomically(file, damaged));
        EXPECT_FALSE(listmerge::readCache(file, ListShape{}));
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(platform::readFile(aside), damaged);
    }
    // A cached record of sections that lists nobody ({}, nulls: what an earlier version kept
    // of such a reply) is no list either: set aside, so that the list is asked again.
    const ListShape sections = ListShape::sections({"friend", "teacher"}, "userId");
    for (const std::string& record : {std::string("{}"), std::string(R"j({"friend": null, "teacher": null})j")}) {
        ASSERT_TRUE(platform::writeFileAtomically(file, record));
        EXPECT_FALSE(listmerge::readCache(file, sections));
        EXPECT_EQ(platform::readFile(aside), record);
    }
    // What the app writes for no list is no list, not damage.
    ASSERT_TRUE(platform::writeFileAtomically(file, "(null)"));
    EXPECT_FALSE(listmerge::readCache(file, ListShape{}));
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove_all(folder);
}

}  // namespace
