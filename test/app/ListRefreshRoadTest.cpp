// Every list route a screen refreshes, answered with what is no page of its list: rows that
// are malformed (no records, records without their id), a refusal, a reply of another
// shape, {}, a record whose lists are null, rows whose every field is null and rows that
// hold an id and nothing else. A person pulls the list down each time; the rows it shows
// stay as they were, and where the list is cached, the cache too (the screen opened again
// with the service unreachable shows the same rows). A page where a part lacks its list (a
// class without its parents, a course without its tests) shows what its Part shows: the
// part, empty. A good refresh after them still comes through.

#include "RoadFixture.h"

#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "support/ListScrolling.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;
using sample_service::Fault;
using sample_service::kServicePrefix;

namespace {

// How a route's reply holds its rows.
enum class Shape {
    Rows,         // the reply is the list of rows, each named by "id"
    UnderList,    // {"list": [rows]}
    Courses,      // courses holding their rows under "examList" / "resList"
    Sections,     // the contacts' record of sections of people named by "userId"
};

struct ListRoute {
    const char* name;
    const Route* route;
    const char* user;
    const char* password;
    // The script that opens the screen once signed in; "row TEXT" taps a row showing TEXT
    // once one shows (where a tab's title shows the same text, or the rows are on their way).
    const char* open;
    Shape shape;
    // The screen shows its cached rows when opened again without the service.
    bool cached = false;
};

// Every list a person pulls to refresh on a screen a tap reaches.
const ListRoute kRoutes[] = {
    {"homework", &routes::homeworkList, "teacher", "teacher123", "tap 发现\nwait 1\ntap 作业\nwait 1\n", Shape::Rows},
    {"tests", &routes::tests, "student", "student123", "launch 测验\nwait 1\n", Shape::Courses},
    {"lessons", &routes::lessons, "student", "student123", "launch 微课\nwait 1\n", Shape::Courses},
    {"open lessons", &routes::openLessons, "student", "student123", "launch 微课\nwait 1\ntap 开放微课\nwait 1\n",
     Shape::Rows},
    {"albums", &routes::classAlbums, "teacher", "teacher123",
     "tap 发现\nwait 1\ntap 班级相册\nwait 1\ntap 相册\nwait 1\n", Shape::Rows},
    {"class files", &routes::classFiles, "teacher", "teacher123", "tap 发现\nwait 1\ntap 班级文件\nwait 1\n",
     Shape::Rows},
    {"class notices", &routes::classNotices, "student", "student123", "tap 发现\nwait 1\ntap 班级通知\nwait 1\n",
     Shape::Rows},
    {"course centre", &routes::courseNotifications, "student", "student123",
     "tap 消息\nwait 1\ntap 消息中心\nwait 1\n", Shape::Rows},
    {"conversations", &routes::conversations, "teacher", "teacher123", "tap 消息\nwait 1\n", Shape::Rows},
    {"contacts", &routes::contactGroups, "teacher", "teacher123", "tap 联系人\nwait 1\n", Shape::Sections, true},
    {"groups", &routes::groups, "teacher", "teacher123", "tap 联系人\nwait 1\ntap 群组\nwait 1\n", Shape::Rows, true},
    {"own space", &routes::spacePosts, "student", "student123", "tap 我\nwait 1\nrow 动态\nwait 1\n",
     Shape::UnderList},
    {"relevant to me", &routes::relevantList, "teacher", "teacher123", "tap 我\nwait 1\nrow 与我相关\nwait 1\n",
     Shape::Rows},
};

// The other routes that answer with rows, and why no pull of theirs is in the table above.
const std::pair<const Route*, const char*> kElsewhere[] = {
    {&routes::feedList, "the class circle's refreshes: test/feed/MalformedRefreshTest"},
    // Taken in once as their screen or picker opens; nothing pulls or pages them.
    {&routes::postRecipients, "loaded once"}, {&routes::schoolSearch, "loaded once"},
    {&routes::schoolLevels, "loaded once"}, {&routes::schoolGrades, "loaded once"},
    {&routes::gradeClasses, "loaded once"}, {&routes::receiversByKind, "loaded once"},
    {&routes::classReceivers, "loaded once"}, {&routes::userSearch, "loaded once"},
    {&routes::friendApplications, "loaded once"}, {&routes::groupMemberIds, "loaded once"},
    {&routes::groupMembers, "loaded once"}, {&routes::noticeReaders, "loaded once"},
    {&routes::schoolNoticeReceivers, "loaded once"}, {&routes::teacherClasses, "loaded once"},
    {&routes::teacherManagedClasses, "loaded once"}, {&routes::homeworkClasses, "loaded once"},
    {&routes::homeworkClassStudents, "loaded once"}, {&routes::homeworkStudentSearch, "loaded once"},
    {&routes::homeworkTeachers, "loaded once"}, {&routes::userSubjects, "loaded once"},
    {&routes::userCourses, "loaded once"}, {&routes::courseClasses, "loaded once"},
    {&routes::testSubjects, "loaded once"}, {&routes::testCompletion, "loaded once"},
    {&routes::lessonSubjects, "loaded once"}, {&routes::lessonCourses, "loaded once"},
    {&routes::lessonCategories, "loaded once"}, {&routes::lessonRelated, "loaded once"},
    {&routes::albumClasses, "loaded once"}, {&routes::spaceDecoration, "loaded once"},
    // An album's grid shows its photos as pictures alone: no text of a row to compare.
    {&routes::classAlbumPhotos, "rows of pictures only"},
    // Paged by a tap on their footer, not pulled: their pages are appended by the same
    // merge (test/core/ListMergeTest) and their screens' own tests.
    {&routes::itemComments, "paged by its footer"}, {&routes::itemPraisers, "paged by its footer"},
    {&routes::conversation, "paged by its footer"}, {&routes::homeworkAnswers, "paged by its footer"},
    {&routes::lessonComments, "paged by its footer"},
    // No control of the app opens their screens.
    {&routes::courseHomework, "no control opens it"},
    {&routes::mentionsList, "no control opens it"}, {&routes::commentsOnMeList, "no control opens it"},
    {&routes::praisesOfMeList, "no control opens it"}, {&routes::groupNotices, "no control opens it"},
    {&routes::groupAlbums, "no control opens it"}, {&routes::groupAlbumPhotos, "no control opens it"},
    {&routes::groupFiles, "no control opens it"}, {&routes::schoolNotices, "no sample administrator"},
    {&routes::subscriptions, "no control opens it"}, {&routes::subscriptionArticles, "no control opens it"},
    {&routes::channels, "no control opens it"},
};

// A reply a pull brings, by name, and what its Part shows of it: nothing new (`shows`
// empty: the rows stay as they were), or a list that shows each of `shows`.
struct Answer {
    std::string name;
    std::string body;
    std::vector<std::string> shows = {};
};

// What is no page of a list of `shape`, and what is a page although a part of it lacks its
// list, with what each shows.
std::vector<Answer> answers(Shape shape) {
    const std::string malformedRows =
        R"j([{"content": "新的一条", "name": "某人", "dateline": "1767000000"}, 7, "x", [1]])j";
    const std::string nullRows =
        R"j([{"id": null, "name": null, "content": null, "dateline": null}, {"id": "<null>"}, {"id": "(null)"}])j";
    // A row that names itself and holds nothing a screen shows.
    const std::string idAndNulls =
        R"j([{"id": 9101, "name": null, "title": null, "content": null, "dateline": null, "fileName": null,
             "msg": null, "uid": "<null>", "stdCount": null, "readed": "(null)"}])j";
    // Rows as a service answers when it lost their values: what names them (their own id,
    // their author's, their class's, their file's) and nulls, the ids alone, or an id beside
    // the reply's accounts.
    const std::string idsAndNulls =
        R"j([{"id": 9102, "uid": 1001, "classId": 11, "fieldId": 3, "forumId": 601, "rid": 880, "resModuleId": 881,
             "name": null, "title": null, "content": null, "dateline": null, "resName": null, "resourceName": null,
             "suffix": "<null>", "size": null, "viewCount": null, "courseName": null, "friend_id": 71}])j";
    const std::string idsAlone = R"j([{"id": 9103, "uid": 1001, "classId": 11}, {"id": 9104, "rid": 77, "tid": 5}])j";
    const std::string idAndTotal = R"j([{"id": 9105, "totalCount": 16, "updateTime": null, "content": null}])j";
    const std::string refusal = R"j({"success": false, "msg": "没有权限"})j";
    switch (shape) {
        case Shape::Rows:
            return {{"malformed rows", malformedRows},
                    {"a refusal", refusal},
                    {"no list", R"j({"id": 1, "name": "一条"})j"},
                    {"{}", "{}"},
                    {"all-null rows", nullRows},
                    {"rows of an id and nulls", idAndNulls},
                    {"rows of ids and nulls", idsAndNulls},
                    {"rows of their ids alone", idsAlone},
                    {"an id and a total", idAndTotal}};
        case Shape::UnderList:
            return {{"malformed rows", R"j({"success": true, "list": )j" + malformedRows + "}"},
                    {"a refusal", refusal},
                    {"no list", R"j({"success": true, "list": {"id": 1}})j"},
                    {"{}", "{}"},
                    {"a null list", R"j({"success": true, "list": null})j"},
                    {"all-null rows", R"j({"success": true, "list": )j" + nullRows + "}"},
                    {"rows of an id and nulls", R"j({"success": true, "list": )j" + idAndNulls + "}"},
                    {"rows of ids and nulls", R"j({"success": true, "list": )j" + idsAndNulls + "}"},
                    {"rows of their ids alone", R"j({"success": true, "list": )j" + idsAlone + "}"},
                    {"an id and a total", R"j({"success": true, "totalCount": 16, "list": )j" + idAndTotal + "}"}};
        case Shape::Courses:
            return {{"malformed rows", R"j([{"courseName": "语文", "examList": [{"examName": "x"}], "resList": [7]}])j"},
                    {"a refusal", refusal},
                    {"no list", R"j({"courseName": "语文"})j"},
                    {"{}", "{}"},
                    {"all-null rows", R"j([{"courseName": null, "examList": null, "resList": null}])j"},
                    {"rows of an id and nulls",
                     R"j([{"courseName": "语文", "examList": )j" + idAndNulls + R"j(, "resList": )j" + idAndNulls + "}]"},
                    {"rows of ids and nulls",
                     R"j([{"courseId": 3, "courseName": "语文", "examList": )j" + idsAndNulls + R"j(, "resList": )j" + idsAlone +
                         "}]"},
                    // A course without its tests or lessons is a course: its section shows.
                    {"a course without its list", R"j([{"courseName": "书法课"}])j", {"书法课"}}};
        case Shape::Sections:
            return {{"malformed rows", R"j({"friend": [{"name": "某人", "role": "student"}, 3]})j"},
                    {"a refusal", refusal},
                    {"no list", R"j(["friend"])j"},
                    {"{}", "{}"},
                    {"null keys", R"j({"friend": null, "teacher": null, "parent": null, "student": null, "groups": null})j"},
                    {"all-null rows", R"j({"friend": [{"userId": null, "name": null}], "teacher": [{"userId": "<null>"}]})j"},
                    {"people of an id and nulls", R"j({"friend": [{"userId": 9101, "name": null, "role": "<null>"}]})j"},
                    // Classes named by nothing but their id, of people named by nothing but
                    // theirs: no section of anybody.
                    {"people and classes of ids and nulls",
                     R"j({"friend": [{"userId": 9101, "classId": 11, "name": null, "role": null}],
                         "teacher": [{"userId": 9102}],
                         "parent": [{"classId": 11, "className": null, "parent": [{"userId": 3001, "name": null, "role": null}]}],
                         "student": [{"classId": 11, "className": "<null>", "student": [{"userId": 2001, "classId": 11}]}],
                         "groups": [{"groupId": 601, "groupName": null, "groups": [{"userId": 1001}]}]})j"},
                    // A class without its list of parents keeps its section, empty.
                    {"a class without its list",
                     R"j({"friend": [{"userId": 1002, "name": "赵老师", "role": "teacher"}],
                         "parent": [{"className": "三年级二班"}]})j",
                     {"我的好友", "三年级二班家长"}}};
    }
    return {};
}

// The texts one to a line, as a person reads them.
std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& text : texts) all += text + "\n";
    return all;
}

// The route as the service's faults name it.
std::string pattern(const ListRoute& route) { return std::string(kServicePrefix) + std::string(route.route->pattern); }

class ListRefreshRoadTest : public testing_support::RoadTest, public ::testing::WithParamInterface<ListRoute> {
protected:
    // Each start shows the login screen: no account is remembered.
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
    // The screen's own list: the front-most one that shows a good part of the screen.
    std::shared_ptr<TableView> list() const {
        std::shared_ptr<TableView> front;
        for (const auto& view : driver->findAll([](const View& v) { return dynamic_cast<const TableView*>(&v); }))
            if (driver->visibleRectOf(*view).height() >= 150) front = std::static_pointer_cast<TableView>(view);
        return front;
    }
    // The texts of the rows (and section headers) the list shows, top to bottom. The pull
    // header and the footer say how the last load went, and a time given relative to now
    // ("8秒前") moves on with the clock: neither is a row.
    std::vector<std::string> shownRows() const {
        std::vector<std::string> texts;
        auto table = list();
        if (!table) return texts;
        const auto footer = table->tableFooterView();
        const std::regex relativeTime(".*[0-9]+(秒前|分钟前)");
        for (const auto& view : driver->findAll([&](const View& v) {
                 if (!v.isDescendantOf(table.get()) || v.displayedText().empty()) return false;
                 for (auto up = v.superview(); up && up.get() != table.get(); up = up->superview())
                     if (up == footer || up->className() == "EGORefreshTableHeaderView") return false;
                 return true;
             })) {
            const std::string text = view->displayedText();
            if (!driver->visibleRectOf(*view).isEmpty() && !std::regex_match(text, relativeTime)) texts.push_back(text);
        }
        return texts;
    }
    std::size_t routeRequests() const {
        const std::string source = "/" + std::regex_replace(pattern(GetParam()), std::regex("%@"), "[^/]*");
        const std::regex route(source);
        std::size_t count = 0;
        for (const auto& request : const_cast<ListRefreshRoadTest*>(this)->service().requests())
            if (std::regex_match(request.path, route)) ++count;
        return count;
    }
    // A finger pulls the list down and lets go; the route is asked and its reply handled.
    void pull() {
        auto table = list();
        ASSERT_NE(table, nullptr);
        const std::size_t before = routeRequests();
        testing_support::pullDown(*driver, table);
        ASSERT_TRUE(waitFor([&] { return routeRequests() > before; }))
            << GetParam().route->pattern << " was not asked; the screen shows " << joined(driver->visibleTexts());
        ASSERT_TRUE(waitForReplies());
        driver->advance(2);
        driver->settle();
    }
    void openScreen() {
        std::istringstream lines(std::string("wait 1\n") + GetParam().open);
        for (std::string line; std::getline(lines, line);) {
            // Each touch comes to a screen at rest, its loads answered, as a person's does.
            ASSERT_TRUE(waitForReplies());
            driver->settle();
            if (line.rfind("row ", 0) != 0) {
                ASSERT_EQ(run(line + "\n"), 0) << messages.str();
                continue;
            }
            const std::string text = line.substr(4);
            auto rowShowing = [&] {
                return driver->find([&](const View& v) {
                    if (v.displayedText() != text || driver->visibleRectOf(v).isEmpty()) return false;
                    for (auto up = v.superview(); up; up = up->superview())
                        if (dynamic_cast<const TableViewCell*>(up.get())) return true;
                    return false;
                });
            };
            // The row may come with a reply still on its way.
            ASSERT_TRUE(waitFor([&] { return rowShowing() != nullptr; })) << "no row shows " << text;
            auto row = rowShowing();
            ASSERT_TRUE(driver->tap(row));
        }
        ASSERT_TRUE(waitFor([this] { return !shownRows().empty(); }))
            << GetParam().name << ": no rows; the screen shows " << joined(driver->visibleTexts());
        ASSERT_TRUE(waitForReplies());
        driver->settle();
    }
};

TEST_P(ListRefreshRoadTest, NoPageChangesWhatIsShownOrCached) {
    const ListRoute& route = GetParam();
    signIn(route.user, route.password);
    openScreen();
    if (HasFatalFailure()) return;
    const std::vector<std::string> shown = shownRows();
    auto answered = [&](const Answer& answer) {
        Fault fault(Fault::Outcome::Body);
        fault.body = answer.body;
        service().setFault(std::string(route.route->method), pattern(route), fault);
        pull();
        AlertView::clearVisible();
    };

    for (const auto& answer : answers(route.shape)) {
        if (!answer.shows.empty()) continue;
        SCOPED_TRACE(answer.name);
        answered(answer);
        if (HasFatalFailure()) return;
        EXPECT_EQ(joined(shownRows()), joined(shown)) << answer.body;
    }

    if (route.cached) {
        // Opened again after a new start, with the route unreachable, the screen shows what
        // it cached.
        service().setFault(std::string(route.route->method), pattern(route), Fault(Fault::Outcome::CloseBeforeActing));
        signIn(route.user, route.password);
        openScreen();
        if (HasFatalFailure()) return;
        EXPECT_EQ(joined(shownRows()), joined(shown));
    }

    // What its Part shows of a page that lacks a part's list.
    for (const auto& answer : answers(route.shape)) {
        if (answer.shows.empty()) continue;
        SCOPED_TRACE(answer.name);
        answered(answer);
        if (HasFatalFailure()) return;
        const std::vector<std::string> now = shownRows();
        for (const auto& text : answer.shows)
            EXPECT_NE(std::find(now.begin(), now.end(), text), now.end()) << text << " is not shown:\n" << joined(now);
    }

    // The route answering again, a pull shows its list.
    service().clearFaults();
    pull();
    EXPECT_FALSE(shownRows().empty());
}

// Every route the route table says answers with rows is pulled above or named with the
// reason it is not: a list route added to the app comes here to be tried.
TEST(ListRoutesTest, EveryRouteOfRowsIsPulledHereOrSaysWhyNot) {
    for (const Route* route : allRoutes()) {
        if (route->returns != RouteReturns::Rows) continue;
        const bool pulled = std::any_of(std::begin(kRoutes), std::end(kRoutes),
                                        [&](const ListRoute& list) { return list.route == route; });
        const bool elsewhere = std::any_of(std::begin(kElsewhere), std::end(kElsewhere),
                                           [&](const auto& entry) { return entry.first == route; });
        EXPECT_TRUE(pulled != elsewhere) << route->name << " " << route->pattern;
    }
}

void PrintTo(const ListRoute& route, std::ostream* out) { *out << route.name; }

INSTANTIATE_TEST_SUITE_P(EveryListRoute, ListRefreshRoadTest, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<ListRoute>& info) {
                             std::string name;
                             for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

}  // namespace
