// Every list route a screen refreshes, answered with what is no page of its list: rows that
// are malformed (no records, records without their id), a refusal, a reply of another
// shape, and rows whose every field is null. A person pulls the list down each time; the
// rows it shows stay as they were, and where the list is cached, the cache too (the screen
// opened again with the service unreachable shows the same rows). A good refresh after
// them still comes through.

#include "RoadFixture.h"

#include "core/MVTtirraDataBase.h"
#include "support/ListScrolling.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;
using sample_service::Fault;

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
    const char* user;
    const char* password;
    // The route, as the service's faults name it.
    const char* pattern;
    // The script that opens the screen once signed in; "row TEXT" taps a row showing TEXT
    // (where a tab's title shows the same text).
    const char* open;
    Shape shape;
    // The screen shows its cached rows when opened again without the service.
    bool cached = false;
};

const ListRoute kRoutes[] = {
    {"homework", "teacher", "teacher123", "services/norvo/homework/list/%@", "tap 发现\nwait 1\ntap 作业\nwait 1\n",
     Shape::Rows},
    {"tests", "student", "student123", "services/norvo/courseExam/%@/list", "launch 测验\nwait 1\n", Shape::Courses},
    {"lessons", "student", "student123", "services/norvo/courseMicro/%@/list", "launch 微课\nwait 1\n", Shape::Courses},
    {"albums", "teacher", "teacher123", "services/norvo/class/%@/album/list",
     "tap 发现\nwait 1\ntap 班级相册\nwait 1\ntap 相册\nwait 1\n", Shape::Rows},
    {"class files", "teacher", "teacher123", "services/norvo/user/%@/class/lib/list",
     "tap 发现\nwait 1\ntap 班级文件\nwait 1\n", Shape::Rows},
    {"class notices", "student", "student123", "services/norvo/user/%@/class/%@/notice/%@",
     "tap 发现\nwait 1\ntap 班级通知\nwait 1\n", Shape::Rows},
    {"conversations", "teacher", "teacher123", "services/norvo/pm/%@/classify/list", "tap 消息\nwait 1\n", Shape::Rows},
    {"contacts", "teacher", "teacher123", "services/norvo/pm/%@/receivers/group/classify", "tap 联系人\nwait 1\n",
     Shape::Sections, true},
    {"groups", "teacher", "teacher123", "services/norvo/forum/%@/list", "tap 联系人\nwait 1\ntap 群组\nwait 1\n",
     Shape::Rows, true},
    {"own space", "student", "student123", "services/norvo/user/%@/space/%@/feed/list", "tap 我\nwait 1\nrow 动态\nwait 1\n",
     Shape::UnderList},
};

// What is no page of a list of `shape`, by name.
std::vector<std::pair<std::string, std::string>> noPages(Shape shape) {
    const std::string malformedRows =
        R"j([{"content": "新的一条", "name": "某人", "dateline": "1767000000"}, 7, "x", [1]])j";
    const std::string nullRows =
        R"j([{"id": null, "name": null, "content": null, "dateline": null}, {"id": "<null>"}, {"id": "(null)"}])j";
    const std::string refusal = R"j({"success": false, "msg": "没有权限"})j";
    switch (shape) {
        case Shape::Rows:
            return {{"malformed rows", malformedRows},
                    {"a refusal", refusal},
                    {"no list", R"j({"id": 1, "name": "一条"})j"},
                    {"all-null rows", nullRows}};
        case Shape::UnderList:
            return {{"malformed rows", R"j({"success": true, "list": )j" + malformedRows + "}"},
                    {"a refusal", refusal},
                    {"no list", R"j({"success": true, "list": {"id": 1}})j"},
                    {"all-null rows", R"j({"success": true, "list": )j" + nullRows + "}"}};
        case Shape::Courses:
            return {{"malformed rows", R"j([{"courseName": "语文", "examList": [{"examName": "x"}], "resList": [7]}])j"},
                    {"a refusal", refusal},
                    {"no list", R"j({"courseName": "语文"})j"},
                    {"all-null rows", R"j([{"courseName": null, "examList": null, "resList": null}])j"}};
        case Shape::Sections:
            return {{"malformed rows", R"j({"friend": [{"name": "某人", "role": "student"}, 3]})j"},
                    {"a refusal", refusal},
                    {"no list", R"j(["friend"])j"},
                    {"all-null rows", R"j({"friend": [{"userId": null, "name": null}], "teacher": [{"userId": "<null>"}]})j"}};
    }
    return {};
}

// The texts one to a line, as a person reads them.
std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& text : texts) all += text + "\n";
    return all;
}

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
        std::string source = GetParam().pattern;
        source = "/" + std::regex_replace(source, std::regex("%@"), "[^/]*");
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
            << GetParam().pattern << " " << table->className() << " " << table->contentOffset().y << " "
            << driver->visibleRectOf(*table).height() << " " << table->numberOfSections();
        ASSERT_TRUE(waitForReplies());
        driver->advance(2);
        driver->settle();
    }
    void openScreen() {
        std::istringstream lines(std::string("wait 1\n") + GetParam().open);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("row ", 0) != 0) {
                ASSERT_EQ(run(line + "\n"), 0) << messages.str();
                continue;
            }
            const std::string text = line.substr(4);
            auto row = driver->find([&](const View& v) {
                if (v.displayedText() != text || driver->visibleRectOf(v).isEmpty()) return false;
                for (auto up = v.superview(); up; up = up->superview())
                    if (dynamic_cast<const TableViewCell*>(up.get())) return true;
                return false;
            });
            ASSERT_TRUE(row) << "no row shows " << text;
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

    for (const auto& [name, body] : noPages(route.shape)) {
        SCOPED_TRACE(name);
        Fault fault(Fault::Outcome::Body);
        fault.body = body;
        service().setFault("GET", route.pattern, fault);
        pull();
        if (HasFatalFailure()) return;
        AlertView::clearVisible();
        EXPECT_EQ(joined(shownRows()), joined(shown)) << body;
    }

    if (route.cached) {
        // Opened again after a new start, with the route unreachable, the screen shows what
        // it cached.
        service().setFault("GET", route.pattern, Fault(Fault::Outcome::CloseBeforeActing));
        signIn(route.user, route.password);
        openScreen();
        if (HasFatalFailure()) return;
        EXPECT_EQ(joined(shownRows()), joined(shown));
    }

    // The route answering again, a pull shows its list.
    service().clearFaults();
    pull();
    EXPECT_FALSE(shownRows().empty());
}

void PrintTo(const ListRoute& route, std::ostream* out) { *out << route.name; }

INSTANTIATE_TEST_SUITE_P(EveryListRoute, ListRefreshRoadTest, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<ListRoute>& info) {
                             std::string name;
                             for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

}  // namespace
