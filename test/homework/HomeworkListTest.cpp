// The homework list against the sample service: pages, footers, the students' tabs, read
// reports and the new-homework flag, stars, the teacher filter, publishing, and replies
// of every wrong kind.
#include "HomeworkFixture.h"

#include "core/MVTPublicMethod.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkPublish.h"
#include "homework/HomeworkReads.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWSelectViewController.h"
#include "homework/MVTNewHWListViewController.h"
#include "shell/myTableView.h"

#include "platform/HttpMultipartForm.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <atomic>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using List = MVTNewHWListViewController;

namespace {

// The number at the end of each path is the sample user's id, matching what userIdOf gives for
// teacher and student. This short form suits requestsTo and waitForPage, while setReply takes the
// full path that servicePath builds.
constexpr const char* kListTeacherPath = "homework/list/1001";
constexpr const char* kListStudentPath = "homework/list/2001";

// The path of a service route as the sample service records it.
std::string servicePath(const char* route) {
    // The result starts with a slash, as setReply expects here. Patterns given to route() are
    // written without that slash, which is why the overtaking test strips the first character with
    // substr(1) and servePages spells its prefix without one.
    std::string path = "/services/norvo/";
    path += route;
    return path;
}

// `count` rows numbered from `first`, all read unless `unread` says how many are not.
Json listRows(int count, int first, int unread = 0) {
    // Unread rows come first and datelines fall by one second per row, so the rows are already
    // newest first. listRows(5, 1, 2) gives ids 1 to 5, with 1 and 2 carrying "readed" "0" and the
    // other three "1".
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", std::to_string(first + i)},
                        {"content", "作业" + std::to_string(first + i)},
                        {"dateline", 1767500000 - i},
                        {"stdCount", "30"},
                        {"submitCount", "3"},
                        {"readed", i < unread ? "0" : "1"}});
    return list;
}

// The helpers below act on the screen kept in `list`, which stays null until open() has run. A
// test that works on the store alone must therefore not call waitForPage, footer, tapFooter or tab
// before it opens a screen.
class HomeworkListTest : public testing_support::HomeworkTest {
protected:
    // Teacher and admin map to the same account, 1001, so both roles read the same list path. A
    // role that is neither of these nor student falls through to 3001, the id the parent's list is
    // read under.
    static std::string userIdOf(const std::string& role) {
        if (role == "teacher" || role == "admin") return "1001";
        return role == "student" ? "2001" : "3001";
    }
    // Each call signs in again and puts a new controller at the root, so a test may open the list
    // several times. The service's recorded requests are not reset by this, and neither are its
    // replies.
    std::shared_ptr<List> open(const std::string& role) {
        signIn(role);
        list = showRoot(std::make_shared<List>());
        return list;
    }
    // `count` is the number of requests for the path since the test began or clearRequests() last
    // ran, not since the screen was opened. A second open() of the same list therefore waits for
    // 2, not 1.
    bool waitForPage(const std::string& path, std::size_t count) { return waitForRequests(path, count, list->view()); }
    std::string footer() const { return list->moreBtn()->currentTitle(); }
    bool footerReacts() const { return list->moreBtn()->isUserInteractionEnabled(); }
    // Pages of 20 made up by the test: `total` rows in all.
    void servePages(const std::string& path, int total) {
        // A request without a page number is served as page 1. With total 45, page 3 starts at row
        // 40 and min(20, 5) gives five rows, ids 140 to 144; past the end the max with 0 gives an
        // empty page instead of a negative count.
        service().route("GET", "services/norvo/" + path, [total](const RecordedRequest& request) {
            const int page = std::stoi(request.queryValue("page").value_or("1"));
            const int first = (page - 1) * 20;
            return Reply::json(listRows(std::max(0, std::min(20, total - first)), 100 + first));
        });
    }
    void tapFooter() {
        auto table = list->myTable();
        table->layoutIfNeeded();
        // Scrolls to the end first, as a person would before reaching the footer. The max with 0
        // keeps the offset from going negative when the rows are shorter than the table. The load
        // itself is then asked for by a direct call, not by a tap on the button.
        table->setContentOffset({0, std::max(0.0, table->contentSize().height - table->bounds().height())});
        driver->pump();
        list->getNewHomeworkData();
    }
    // The tabs carry their tab constants as view tags, so a constant such as kStarredTab finds its
    // button directly.
    std::shared_ptr<Button> tab(int tag) { return std::static_pointer_cast<Button>(list->selectView()->viewWithTag(tag)); }
    // The teacher publishes `content` through the homework store; the service answers `id`.
    void publish(const std::string& id, const std::string& content) {
        // The service's whole answer is the new id as plain text. The form builder adds nothing,
        // because the row that appears in the list is made from the arguments and this id, not
        // from the form's parts.
        service().setReply("POST", servicePath("homework/publish/1001"), Reply::text(id));
        bool told = false;
        HomeworkPublish::publish(content, "1767500000", 30, [](HttpMultipartForm&) {},
                                        [&told](const StoreOutcome& outcome) { told = outcome.done(); });
        // `told` is a local that the callback writes through a reference, so the helper waits for
        // the callback before it returns. It turns true just for an outcome that is done; another
        // outcome lets the wait run out and fails the assertion.
        ASSERT_TRUE(pumpUntil([&] { return told; }));
        driver->settle();
    }

    std::shared_ptr<List> list;
};

TEST_F(HomeworkListTest, ATeachersFirstPageAsksTwentyRowsAndCountsTheUnreadOnes) {
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    auto request = requestsTo(kListTeacherPath).back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.queryValue("limit"), "20");
    EXPECT_EQ(request.queryValue("page"), "1");
    // Without a tab or a teacher filter these parameters are left out of the request altogether,
    // not sent empty.
    EXPECT_FALSE(request.queryValue("flag").has_value());
    EXPECT_FALSE(request.queryValue("teacherId").has_value());
    EXPECT_TRUE(request.hasServiceCredentials());
    // The sample teacher's dozen, two of them with hand-ins not yet looked at.
    EXPECT_EQ(list->dataArray().size(), 12u);
    // The unread count comes from the rows just loaded, and a count above zero also raises the
    // account's new-homework flag checked on the next line.
    EXPECT_EQ(list->unReadCount(), 2);
    EXPECT_TRUE(MVTAccount::sharedInstance().newHM());
    // Twelve rows are fewer than the twenty asked for, so the list knows it has reached the end
    // and its footer stops reacting.
    EXPECT_EQ(footer(), "已加载全部");
    EXPECT_FALSE(footerReacts());
    EXPECT_EQ(list->selectFlag(), List::kNoTabs);
    // With no tabs above it the table starts at the top; a student's table starts at 40, below the
    // tab bar.
    EXPECT_EQ(list->myTable()->frame().y(), 0);
    EXPECT_EQ(list->addButton()->currentImage(), Image::imageNamed("add_nor_org"));
    EXPECT_EQ(StatisticsKit::shared().pageEvents().front(), std::make_pair(std::string("begin"), std::string("查看作业")));
}

TEST_F(HomeworkListTest, FootersTellMoreAllNothingAndFailure) {
    struct Case {
        const char* name;
        Reply reply;
        const char* footer;
        bool reacts;
    };
    // The footer is decided by the number of rows against the page size: 20 of 20 may have more
    // behind it, 7 of 20 is the end, and 0 says there is nothing. Whatever cannot be used as a
    // page gives the failure text, and there the footer must keep reacting because tapping it is
    // the way to retry. The "huge" case is well-formed JSON with 70 MiB of text in one row and
    // still has to end as a failure.
    const Case cases[] = {
        {"empty", Reply::json(Json::array()), "没有相关内容", false},
        {"full page", Reply::json(listRows(20, 1)), "点击加载更多", true},
        {"short page", Reply::json(listRows(7, 1)), "已加载全部", false},
        {"error status", Reply::text("busy", "text/plain", 500), "加载失败，点击重新加载", true},
        {"not JSON", Reply::text("<html>busy</html>", "text/html"), "加载失败，点击重新加载", true},
        {"dictionary", Reply::json({{"error", "no"}}), "加载失败，点击重新加载", true},
        {"text", Reply::json("rows"), "加载失败，点击重新加载", true},
        {"huge", Reply::json(Json::array({{{"content", std::string(70u * 1024 * 1024, 'x')}}})),
         "加载失败，点击重新加载", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the count so that the wait for one request below is met by this case's screen and
        // not by an earlier case's.
        service().clearRequests();
        service().setReply("GET", servicePath(kListTeacherPath), c.reply);
        open("teacher");
        ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
        EXPECT_EQ(footer(), c.footer);
        EXPECT_EQ(footerReacts(), c.reacts);
    }
}

TEST_F(HomeworkListTest, FortyRowsShownAskPageThreeAlsoAfterAPublishAtThatPoint) {
    // Three full pages with ids 100 to 159. The next page to ask for follows from the rows shown,
    // so 40 rows must lead to page 3.
    servePages(kListTeacherPath, 60);
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    tapFooter();
    ASSERT_TRUE(waitForPage(kListTeacherPath, 2));
    EXPECT_EQ(requestsTo(kListTeacherPath).back().queryValue("page"), "2");
    ASSERT_EQ(list->dataArray().size(), 40u);

    // Published at a multiple of 20: the new row first, the 40th dropped.
    publish("9999", "新的作业");
    // Before the publish the rows were 100 to 139. The new one goes in front and 139 drops off,
    // leaving 9999, 100 and so on to 138, still 40 rows. Keeping the count at a multiple of 20
    // keeps the next page at 3; on a service that lists the new row first, the dropped row would
    // be the first one of that page.
    ASSERT_EQ(list->dataArray().size(), 40u);
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "id"), "9999");
    EXPECT_EQ(textOf(list->dataArray().at(39).raw, "id"), "138");
    tapFooter();
    ASSERT_TRUE(waitForPage(kListTeacherPath, 3));
    EXPECT_EQ(requestsTo(kListTeacherPath).back().queryValue("page"), "3");
    EXPECT_EQ(list->dataArray().size(), 60u);
    // The last page was full, so the footer still offers more although the 60 rows are all there
    // are. The end shows itself with a short or empty page.
    EXPECT_EQ(footer(), "点击加载更多");

}

TEST_F(HomeworkListTest, APublishBelowAFullPageAddsItsRowAndAloneItIsTheOnlyOne) {
    service().setReply("GET", servicePath(kListTeacherPath), Reply::json(listRows(7, 1)));
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    publish("9998", "新的作业");
    // Seven rows are below a full page, so nothing is dropped: the new row takes index 0 and the
    // old last row, id 7, moves to index 7.
    ASSERT_EQ(list->dataArray().size(), 8u);
    EXPECT_EQ(textOf(list->dataArray().at(7).raw, "id"), "7");

    service().setReply("GET", servicePath(kListTeacherPath), Reply::json(Json::array()));
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 2));
    publish("9997", "又一个作业");
    ASSERT_EQ(list->dataArray().size(), 1u);
    // Compares the whole raw row, so an extra or missing key fails too. The row is built on the
    // client: the count 30 and the dateline come from the publish call as text, nobody has handed
    // in yet, and "readed" is "1" so that a teacher's own new homework does not count as unread.
    EXPECT_EQ(list->dataArray().at(0).raw,
              Json({{"id", "9997"}, {"content", "又一个作业"}, {"dateline", "1767500000"}, {"submitCount", "0"},
                    {"stdCount", "30"}, {"readed", "1"}}));
}

TEST_F(HomeworkListTest, AFooterTappedTwiceAsksThePageOnceAndAFailedPageIsAskedAgain) {
    servePages(kListTeacherPath, 45);
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    // The second call comes while the first page request is still under way and must be dropped.
    // The settle() further down gives a duplicate request time to reach the service before the
    // requests are counted.
    list->getNewHomeworkData();
    list->getNewHomeworkData();
    ASSERT_TRUE(waitForPage(kListTeacherPath, 2));
    driver->settle();
    EXPECT_EQ(requestsTo(kListTeacherPath).size(), 2u);
    EXPECT_EQ(list->dataArray().size(), 40u);

    // The fixed reply takes precedence over the route set by servePages, and clearReplies() later
    // uncovers that route again.
    service().setReply("GET", servicePath(kListTeacherPath), Reply::text("", "text/plain", 502));
    list->getNewHomeworkData();
    ASSERT_TRUE(waitForPage(kListTeacherPath, 3));
    EXPECT_EQ(footer(), "加载失败，点击重新加载");
    EXPECT_EQ(list->dataArray().size(), 40u);
    service().clearReplies();
    list->getNewHomeworkData();
    ASSERT_TRUE(waitForPage(kListTeacherPath, 4));
    // The failed load must not move the page on: 40 rows are still shown, so page 3 is asked for a
    // second time. It brings the remaining five of 45, and that short page closes the list.
    EXPECT_EQ(requestsTo(kListTeacherPath).back().queryValue("page"), "3");
    EXPECT_EQ(list->dataArray().size(), 45u);
    EXPECT_EQ(footer(), "已加载全部");
}

TEST_F(HomeworkListTest, AStudentsTabsKeepTheirOwnRowsAndAskOnlyOnce) {
    open("student");
    ASSERT_TRUE(waitForPage(kListStudentPath, 1));
    EXPECT_EQ(list->selectFlag(), List::kAllTab);
    EXPECT_EQ(list->myTable()->frame().y(), 40);
    EXPECT_EQ(list->addButton()->currentTitle(), "筛选");
    const auto all = list->dataArray().rows();
    ASSERT_FALSE(all.empty());
    // The page number kept for a tab is the next one to ask for, so it is 2 once page 1 has
    // arrived.
    EXPECT_EQ(list->std_all_page(), 2);
    // The tab already shown does not react, so tapping it cannot start another load.
    EXPECT_FALSE(tab(List::kAllTab)->isUserInteractionEnabled());

    ASSERT_TRUE(driver->tap(tab(List::kStarredTab)));
    ASSERT_TRUE(waitForPage(kListStudentPath, 2));
    auto starred = requestsTo(kListStudentPath).back();
    EXPECT_EQ(starred.queryValue("page"), "1");
    // Flag 3 selects the starred rows; the starred tab counts its own pages and therefore begins
    // at page 1 although the other tab has already loaded one.
    EXPECT_EQ(starred.queryValue("flag"), "3");
    EXPECT_EQ(list->selectFlag(), List::kStarredTab);
    // 李明 starred three of his homework.
    EXPECT_EQ(list->dataArray().size(), 3u);
    for (const auto& row : list->dataArray().rows()) EXPECT_EQ(textOf(row, "star"), "1");
    EXPECT_EQ(list->did_mark_page(), 2);

    // The offset is moved on purpose so that the check after the switch proves the table goes back
    // to its top.
    list->myTable()->setContentOffset({0, 20});
    ASSERT_TRUE(driver->tap(tab(List::kAllTab)));
    driver->settle();
    // Still two requests: going back to a tab that has been loaded shows its kept rows without
    // asking the service again.
    EXPECT_EQ(requestsTo(kListStudentPath).size(), 2u);
    EXPECT_EQ(list->dataArray().rows(), all);
    EXPECT_EQ(list->myTable()->contentOffset().y, 0);
    EXPECT_EQ(footer(), "已加载全部");
    ASSERT_TRUE(driver->tap(tab(List::kStarredTab)));
    driver->settle();
    EXPECT_EQ(requestsTo(kListStudentPath).size(), 2u);
    EXPECT_EQ(list->dataArray().size(), 3u);
}

TEST_F(HomeworkListTest, ReadMarkersGoIntoTheDetailsScreenOnlyForUnreadRows) {
    struct Case {
        const char* role;
        const char* readed;  // nullptr: no "readed" key
        const char* marker;
    };
    // The marker depends on both the role and "readed". A student gets one wording and staff
    // another, "false" counts as unread just like "0", a parent gets no marker even for an unread
    // row, and a row without the key is treated as read.
    const Case cases[] = {
        {"student", "0", "one un read"}, {"teacher", "0", "one have submit"}, {"admin", "false", "one have submit"},
        {"parent", "0", ""},             {"student", "1", ""},                {"student", nullptr, ""},
    };
    // Each case opens a homework of its own: the content an earlier case's details asked for
    // may come late, and it reads that homework for the account (teacher and administrator
    // are one account here).
    int id = 76;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + (c.readed ? c.readed : "none"));
        const std::string hwId = std::to_string(++id);
        Json row = {{"id", hwId}, {"content", "背诵"}, {"star", "1"}, {"stdCount", "5"}};
        if (c.readed) row["readed"] = c.readed;
        service().setReply("GET", "/services/norvo/homework/list/" + userIdOf(c.role), Reply::json(Json::array({row})));
        open(c.role);
        ASSERT_TRUE(pumpUntil([&] { return list->dataArray().size() == 1; }));
        list->showHomeworkInfoWith(0);
        driver->settle();
        auto details = std::dynamic_pointer_cast<MVTNHWDetailsViewController>(top());
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->view()->accessibilityValue(), c.marker);
        EXPECT_EQ(details->hwId(), hwId);
        EXPECT_EQ(details->subCount(), std::optional<std::string>("5"));
        EXPECT_TRUE(details->isStar());
        // The cast converts the list to its delegate base before the comparison, since the address
        // of a base part may differ from that of the whole controller.
        EXPECT_EQ(details->delegate().get(), static_cast<MVTNHWDetailsViewDelegate*>(list.get()));
    }
}

TEST_F(HomeworkListTest, ReadingTheLastUnreadHomeworkClearsTheFlagWithOneMarkUpside) {
    service().setReply("GET", servicePath(kListTeacherPath), Reply::json(listRows(5, 1, 2)));
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    EXPECT_EQ(list->unReadCount(), 2);
    EXPECT_TRUE(MVTAccount::sharedInstance().newHM());

    // didReadHomework() names no row: it applies to the one last opened through
    // showHomeworkInfoWith(), so the order of the two calls matters. The count goes from 2 to 1
    // here, and the mark callback must wait until it reaches 0.
    list->showHomeworkInfoWith(0);
    list->didReadHomework();
    EXPECT_EQ(list->unReadCount(), 1);
    EXPECT_EQ(markUpsides, 0);
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "readed"), "1");
    list->showHomeworkInfoWith(1);
    list->didReadHomework();
    EXPECT_EQ(list->unReadCount(), 0);
    EXPECT_FALSE(MVTAccount::sharedInstance().newHM());
    EXPECT_EQ(markUpsides, 1);
    // A read one read again changes nothing more.
    list->didReadHomework();
    EXPECT_EQ(markUpsides, 1);
    // starDic is the opened row. It has to match the list's own copy after the read, so that later
    // reports from the details screen work with the updated "readed".
    ASSERT_NE(list->starDic(), nullptr);
    EXPECT_EQ(list->starDic()->raw, list->dataArray().at(1).raw);
}

TEST_F(HomeworkListTest, OpeningAnUnreadHomeworkReportsTheReadThroughTheRealDetailsScreen) {
    open("student");
    ASSERT_TRUE(waitForPage(kListStudentPath, 1));
    const int unread = list->unReadCount();
    ASSERT_GT(unread, 0);
    int row = -1;
    // Does not stop at the first match, so `row` ends as the last unread homework in the list.
    for (size_t i = 0; i < list->dataArray().size(); ++i)
        if (textOf(list->dataArray().at(i).raw, "readed") == "0") row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    list->showHomeworkInfoWith(row);
    const std::string id = textOf(list->dataArray().at(row).raw, "id");
    // Nothing here calls didReadHomework(); the count can fall because the details screen loads
    // the content and reports back. The content must have been asked for exactly once.
    ASSERT_TRUE(pumpUntil([&] { return list->unReadCount() == unread - 1; }));
    EXPECT_EQ(textOf(list->dataArray().at(row).raw, "readed"), "1");
    EXPECT_EQ(requestsTo("homework/2001/content/" + id).size(), 1u);

    // Leaving with unread rows keeps the flag up.
    MVTAccount::sharedInstance().setNewHM(false);
    list->goback();
    EXPECT_EQ(MVTAccount::sharedInstance().newHM(), list->unReadCount() > 0);
}

TEST_F(HomeworkListTest, AParentsListHasNoDotsAndLeavingClearsTheFlag) {
    open("parent");
    ASSERT_TRUE(waitForPage("homework/list/3001", 1));
    EXPECT_EQ(list->selectFlag(), List::kNoTabs);
    EXPECT_EQ(list->unReadCount(), 0);
    ASSERT_FALSE(list->dataArray().empty());
    // The table makes its cells during layout, so without this the loop over the visible cells
    // could have nothing to look at.
    list->myTable()->layoutIfNeeded();
    for (const auto& cell : list->myTable()->visibleCells())
        EXPECT_TRUE(std::static_pointer_cast<MVTNewHomeworkCell>(cell)->dianView()->isHidden());
    MVTAccount::sharedInstance().setNewHM(true);
    list->goback();
    EXPECT_FALSE(MVTAccount::sharedInstance().newHM());
}

TEST_F(HomeworkListTest, UnstarringFromARowRemovesItOnStarredAndKeepsItOnAll) {
    open("student");
    ASSERT_TRUE(waitForPage(kListStudentPath, 1));
    ASSERT_TRUE(driver->tap(tab(List::kStarredTab)));
    ASSERT_TRUE(waitForPage(kListStudentPath, 2));
    ASSERT_EQ(list->dataArray().size(), 3u);
    list->myTable()->layoutIfNeeded();
    auto cell = std::static_pointer_cast<MVTNewHomeworkCell>(list->myTable()->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    auto star = cell->starBtn();
    EXPECT_TRUE(star->isSelected());
    // The star button carries the id of its homework as its accessibility value, which ties the
    // tap to the right row and to the request path checked below.
    const std::string id = star->accessibilityValue();
    EXPECT_EQ(id, textOf(list->dataArray().at(0).raw, "id"));
    ASSERT_TRUE(driver->tap(star));
    ASSERT_TRUE(waitForRequests("homework/2001/fav/" + id + "/star", 1, list->view()));
    EXPECT_EQ(requestsTo("homework/2001/fav/" + id + "/star").back().queryValue("flag"), "0");
    // Both the shown rows and the starred tab's kept rows must lose the entry; if just one did,
    // switching tabs would bring the homework back.
    EXPECT_EQ(list->dataArray().size(), 2u);
    EXPECT_EQ(list->did_mark_dataArr().size(), 2u);
    // The same homework in "全部" shows its star cleared.
    for (const auto& row : list->std_all_dataArr().rows()) {
        if (textOf(row, "id") != id) continue;
        EXPECT_EQ(textOf(row, "star"), "0");
    }

    // On "全部" a star keeps the row and "星标" loads afresh from page 1.
    ASSERT_TRUE(driver->tap(tab(List::kAllTab)));
    driver->settle();
    list->myTable()->layoutIfNeeded();
    auto first = std::static_pointer_cast<MVTNewHomeworkCell>(list->myTable()->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    ASSERT_NE(first, nullptr);
    const std::string firstId = textOf(list->dataArray().at(0).raw, "id");
    // The first row may or may not be starred already, so the expected value after the tap is the
    // opposite of what was read here.
    const bool wasStarred = first->starBtn()->isSelected();
    const size_t before = list->dataArray().size();
    ASSERT_TRUE(driver->tap(first->starBtn()));
    ASSERT_TRUE(waitForRequests("homework/2001/fav/" + firstId + "/star", 1, list->view()));
    driver->settle();
    EXPECT_EQ(list->dataArray().size(), before);
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "star"), wasStarred ? "0" : "1");
    // Emptying the starred rows and setting their page back to 1 is what makes the next tap on
    // that tab load again instead of showing kept rows.
    EXPECT_TRUE(list->did_mark_dataArr().empty());
    EXPECT_EQ(list->did_mark_page(), 1);
    const size_t sent = requestsTo(kListStudentPath).size();
    ASSERT_TRUE(driver->tap(tab(List::kStarredTab)));
    ASSERT_TRUE(waitForPage(kListStudentPath, sent + 1));
    EXPECT_EQ(requestsTo(kListStudentPath).back().queryValue("page"), "1");
}

TEST_F(HomeworkListTest, StarReportsOfTheDetailsScreenPutARowBackWhereItWas) {
    open("student");
    ASSERT_TRUE(waitForPage(kListStudentPath, 1));
    ASSERT_TRUE(driver->tap(tab(List::kStarredTab)));
    ASSERT_TRUE(waitForPage(kListStudentPath, 2));
    const Json before = list->dataArray().rows();
    ASSERT_EQ(before.size(), 3u);
    // Opening the middle row of three and reporting it read comes before the unstar, so the test
    // can tell whether the row returns with its updated state and at index 1 instead of at an end.
    list->showHomeworkInfoWith(1);
    list->didReadHomework();
    const std::string opened = textOf(before[1], "id");
    list->didStarOrNotHomeworkWith(opened, false);
    EXPECT_EQ(list->dataArray().size(), 2u);
    list->didStarOrNotHomeworkWith(opened, true);
    ASSERT_EQ(list->dataArray().size(), 3u);
    EXPECT_EQ(textOf(list->dataArray().at(1).raw, "id"), textOf(before[1], "id"));
    EXPECT_EQ(textOf(list->dataArray().at(1).raw, "readed"), "1");
    EXPECT_EQ(list->did_mark_dataArr().rows(), list->dataArray().rows());
}

TEST_F(HomeworkListTest, AFilterOfTwoTeachersAsksForBothAndShowsTwoChipsUntilCleared) {
    open("student");
    ASSERT_TRUE(waitForPage(kListStudentPath, 1));
    list->whichTeacherDidSelectWith({Person::fromJson({{"uid", "1003"}, {"name", "陈老师"}}),
                                     Person::fromJson({{"uid", "1001"}, {"name", "王老师"}})});
    // Applied a moment later.
    driver->advance(0.1);
    // The filter is applied after a short delay: nothing may have been sent after 0.1 seconds, and
    // the request must follow once 0.25 seconds have passed.
    EXPECT_EQ(requestsTo(kListStudentPath).size(), 1u);
    driver->advance(0.15);
    ASSERT_TRUE(waitForPage(kListStudentPath, 2));
    auto request = requestsTo(kListStudentPath).back();
    // The ids are joined in the order the teachers were chosen, not sorted; the chips below keep
    // the same order.
    EXPECT_EQ(request.queryValue("teacherId"), "1003,1001");
    EXPECT_EQ(request.queryValue("page"), "1");
    EXPECT_EQ(list->teacherIdStr(), "1003,1001");
    ASSERT_NE(list->myTable()->tableHeaderView(), nullptr);
    std::vector<std::string> chips;
    // The scroll view may hold other subviews, so the cast picks out the buttons.
    for (const auto& sub : list->headScrol()->subviews())
        if (auto chip = std::dynamic_pointer_cast<Button>(sub)) chips.push_back(chip->currentTitle());
    EXPECT_EQ(chips, (std::vector<std::string>{"陈老师", "王老师"}));
    for (const auto& row : list->dataArray().rows()) EXPECT_NE(textOf(row, "teacherId"), "1002");

    // A chip opens the filter with the chosen teachers.
    ASSERT_TRUE(driver->tapText("陈老师"));
    driver->settle();
    auto filter = std::dynamic_pointer_cast<MVTNHWSelectViewController>(top());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->selectTeaArr(), (std::vector<std::string>{"1003", "1001"}));
    navigation->popViewController(false);

    // An empty choice clears the filter: the chip header goes away, teacherId is left out of the
    // request, and loading starts again at page 1.
    list->whichTeacherDidSelectWith({});
    driver->settle();
    ASSERT_TRUE(waitForPage(kListStudentPath, 3));
    EXPECT_EQ(list->myTable()->tableHeaderView(), nullptr);
    EXPECT_FALSE(requestsTo(kListStudentPath).back().queryValue("teacherId").has_value());
    EXPECT_EQ(requestsTo(kListStudentPath).back().queryValue("page"), "1");
}

TEST_F(HomeworkListTest, ATeacherWithoutAClassIsAskedToJoinOneInsteadOfTheComposer) {
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    // An empty class id means the teacher has joined no class, so the alert has to come up in
    // place of the composer. With "11,12" set further down, the same button opens the composer.
    MVTAccount::sharedInstance().setClassId("");
    list->toAddNewHomework();
    auto alert = AlertView::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 10010);
    EXPECT_EQ(alert->message(), "请先加入班级，可以查看和分享更多精彩");
    alert->clickButtonAtIndex(1);
    EXPECT_EQ(top(), list);

    MVTAccount::sharedInstance().setClassId("11,12");
    ASSERT_TRUE(driver->tap(list->addButton()));
    driver->settle();
    auto composer = std::dynamic_pointer_cast<MVTNHWAddViewController>(top());
    ASSERT_NE(composer, nullptr);
}

TEST_F(HomeworkListTest, ARefreshReplacesTheRowsAndKeepsThemWhenItFails) {
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    const auto shown = list->dataArray().rows();
    // A JSON object instead of an array is a failed refresh. The old rows must survive it, so they
    // may be replaced only after a reply has proved usable.
    service().setReply("GET", servicePath(kListTeacherPath), Reply::json({{"rows", 1}}));
    list->reloadNewHomeworkData();
    ASSERT_TRUE(waitForPage(kListTeacherPath, 2));
    EXPECT_EQ(list->dataArray().rows(), shown);
    EXPECT_EQ(requestsTo(kListTeacherPath).back().queryValue("page"), "1");

    service().setReply("GET", servicePath(kListTeacherPath), Reply::json(listRows(3, 500, 1)));
    list->reloadNewHomeworkData();
    ASSERT_TRUE(waitForPage(kListTeacherPath, 3));
    EXPECT_EQ(list->dataArray().size(), 3u);
    EXPECT_EQ(list->unReadCount(), 1);

    // Offline: nothing is sent and the pull ends as after a failure.
    Reachability::setOverride(ReachabilityState::offline());
    // Offline, the pull still shows as reloading for a moment and ends by itself within 0.6
    // seconds, while the request count stays at 3 and the rows stay as they were.
    list->egoRefreshTableHeaderDidTriggerRefresh(*list->refreshHeaderView());
    EXPECT_TRUE(list->reloading());
    driver->advance(0.6);
    EXPECT_FALSE(list->reloading());
    EXPECT_EQ(requestsTo(kListTeacherPath).size(), 3u);
    EXPECT_EQ(list->dataArray().size(), 3u);
}

// A homework row with its id but none of what a row shows (text, time, counts, star) is
// left out: a refresh of only such a row keeps the listed homework, and no "[附件]" row.
TEST_F(HomeworkListTest, ARowOfAnIdAndNullsNeverReplacesTheListedHomework) {
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    const auto before = list->dataArray().rows();
    ASSERT_GT(before.size(), 1u);
    const int unread = list->unReadCount();
    // The id is usable, but the fields a row shows are null or one of the null spellings "<null>"
    // and "(null)". "readed" is "0", so if the row were taken it would also raise the unread
    // count.
    const Json idAndNulls = {{"id", 9101},        {"content", nullptr},    {"dateline", nullptr}, {"stdCount", "<null>"},
                             {"submitCount", nullptr}, {"star", "(null)"}, {"readed", "0"}};
    for (bool refresh : {true, false}) {
        SCOPED_TRACE(refresh ? "refresh" : "next page");
        const std::size_t asked = requestsTo(kListTeacherPath).size();
        service().setReply("GET", servicePath(kListTeacherPath), Reply::json(Json::array({idAndNulls})));
        if (refresh)
            list->reloadNewHomeworkData();
        else
            list->getNewHomeworkData();
        ASSERT_TRUE(waitForPage(kListTeacherPath, asked + 1));
        ASSERT_TRUE(waitForQuiet());
        EXPECT_EQ(list->dataArray().rows(), before);
        EXPECT_EQ(list->unReadCount(), unread);
        EXPECT_FALSE(driver->byTextContaining("[附件]"));
    }
}

// A homework whose content is null or "<null>" has no text: its row shows its time and
// counts beside an empty label. "[附件]" stands only for a content of blanks alone.
TEST_F(HomeworkListTest, ARowWithoutContentShowsNoAttachmentWord) {
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    // Four rows that differ just in their content: null, the text "<null>", blanks, and no key at
    // all. They keep their time and counts, which is enough for each to be listed.
    Json rows = listRows(4, 800);
    rows[0]["content"] = nullptr;
    rows[1]["content"] = "<null>";
    rows[2]["content"] = " \n ";
    rows[3].erase("content");
    const std::size_t asked = requestsTo(kListTeacherPath).size();
    service().setReply("GET", servicePath(kListTeacherPath), Reply::json(rows));
    list->reloadNewHomeworkData();
    ASSERT_TRUE(waitForPage(kListTeacherPath, asked + 1));
    ASSERT_TRUE(waitForQuiet());
    ASSERT_EQ(list->dataArray().size(), 4u);
    const auto texts = driver->visibleTexts();
    // One attachment word for the row of blanks, and the counts text four times because each row
    // has 3 hand-ins of 30.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "[附件]"), 1) << testing::PrintToString(texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "3人提交/发布30人"), 4) << testing::PrintToString(texts);
    for (const auto& text : texts) EXPECT_EQ(text.find("null"), std::string::npos) << text;
}

TEST_F(HomeworkListTest, RowsWithoutAnIdNeitherReplaceNorJoinTheListedHomework) {
    open("teacher");
    ASSERT_TRUE(waitForPage(kListTeacherPath, 1));
    const auto shown = list->dataArray().rows();
    ASSERT_FALSE(shown.empty());
    // A usable row among rows without an id: only it counts.
    Json mixed = Json::array({{{"id", nullptr}, {"content", "<null>"}}});
    for (const auto& row : listRows(2, 700)) mixed.push_back(row);
    struct Case {
        const char* what;
        Json reply;
        bool refresh;         // a pull-down refresh, else the next page
        std::size_t added;    // rows the reply adds (on a refresh: the rows it leaves)
    };
    // The cases share one list and build on each other. The one that adds rows stands last: its
    // three-row reply contributes ids 700 and 701, both read, so the unread count stays the same
    // even there.
    const Case cases[] = {
        {"refresh, id null", Json::array({{{"id", nullptr}, {"content", "作业"}, {"readed", "0"}}}), true, 0},
        {"refresh, id <null>", Json::array({{{"id", "<null>"}, {"content", "<null>"}, {"dateline", nullptr}}}), true, 0},
        {"refresh, id (null) and missing", Json::array({{{"id", "(null)"}}, {{"content", "无编号"}}}), true, 0},
        {"next page, id null", Json::array({{{"id", nullptr}, {"content", "<null>"}}}), false, 0},
        {"next page, one usable row", mixed, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = list->dataArray().rows();
        const int unread = list->unReadCount();
        const std::size_t asked = requestsTo(kListTeacherPath).size();
        service().setReply("GET", servicePath(kListTeacherPath), Reply::json(c.reply));
        if (c.refresh)
            list->reloadNewHomeworkData();
        else
            list->getNewHomeworkData();
        ASSERT_TRUE(waitForPage(kListTeacherPath, asked + 1));
        ASSERT_TRUE(waitForQuiet());
        const auto& now = list->dataArray().rows();
        ASSERT_EQ(now.size(), before.size() + c.added);
        // Rows that were listed keep their places, and usable new ones are appended after them.
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(now[i], before[i]);
        for (const auto& row : now) EXPECT_FALSE(MVTPublicMethod::stringIsClassNull(valueFor(row, "id")));
        // A row without an id is no unread homework either.
        EXPECT_EQ(list->unReadCount(), unread);
        EXPECT_FALSE(driver->byTextContaining("<null>"));
    }
}

// The store reads the list's pages: a page that comes after a later load of the same list,
// or after another user signed in, is told as overtaken and leaves the list and the records
// as they were; the screen shows its overlay while its own page is on its way.
TEST_F(HomeworkListTest, APageThatComesAfterALaterLoadOrAnotherSignInIsNotTaken) {
    signIn("teacher");
    // The first two asks for page 2 are held, each until the test lets it go.
    const std::vector<std::shared_ptr<sample_service::Hold>> held = {std::make_shared<sample_service::Hold>(),
                                                                      std::make_shared<sample_service::Hold>()};
    // The handler is stored by the service and counts across calls, so the counter is shared and
    // atomic. Asks 0 and 1 for page 2 get a hold; ask 2, which the screen makes at the end, is
    // answered at once.
    auto lateAsks = std::make_shared<std::atomic<std::size_t>>(0);
    service().route("GET", servicePath(kListTeacherPath).substr(1), [held, lateAsks](const RecordedRequest& request) {
        const bool late = request.queryValue("page") == std::optional<std::string>("2");
        Reply reply = Reply::json(listRows(20, late ? 200 : 100));
        if (late) {
            const std::size_t ask = (*lateAsks)++;
            if (ask < held.size()) reply.hold = held[ask];
        }
        return reply;
    });
    auto& store = HomeworkStore::shared();
    auto rows = store.makeList(HomeworkList::Kind::Plain);
    std::vector<PageResult> told;
    auto tell = [&told](const PageResult& page) { told.push_back(page); };
    HomeworkLoad second;
    second.page = 2;
    HomeworkLoad first;
    first.firstPage = true;
    // Page 2 is asked for first and held, then page 1 overtakes it. The first result told is
    // therefore page 1, and the held page must be reported as overtaken when it is finally
    // released.
    ASSERT_TRUE(HomeworkReads::loadPage(rows, second, tell));
    ASSERT_TRUE(HomeworkReads::loadPage(rows, first, tell));
    ASSERT_TRUE(pumpUntil([&] { return told.size() == 1; }));
    held[0]->release();
    ASSERT_TRUE(pumpUntil([&] { return told.size() == 2; }));
    EXPECT_TRUE(told[0].taken);
    EXPECT_EQ(told[0].received, 20u);
    EXPECT_TRUE(told[1].overtaken);
    EXPECT_FALSE(told[1].taken);
    ASSERT_EQ(rows->size(), 20u);
    EXPECT_EQ(rows->idAt(0), "100");
    // Row 200 belongs to the overtaken page. Its absence shows that such a page leaves no records
    // in the store, besides not changing the list.
    EXPECT_EQ(store.record("200"), nullptr);
    const auto sent = requestsTo(kListTeacherPath);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) EXPECT_EQ(request.queryValue("limit"), "20");
    // Checks that the two requests were for different pages without relying on which of them
    // reached the service first.
    EXPECT_NE(sent[0].queryValue("page"), sent[1].queryValue("page"));

    // The late page again, and another user signs in while it is on its way.
    told.clear();
    ASSERT_TRUE(HomeworkReads::loadPage(rows, second, tell));
    // The sign-in changes the account before the held reply is let go, so the page arrives for a
    // user who is no longer signed in and must be refused although no later load was made.
    signIn("student");
    held[1]->release();
    ASSERT_TRUE(pumpUntil([&] { return told.size() == 1; }));
    EXPECT_TRUE(told[0].overtaken);
    EXPECT_EQ(rows->size(), 20u);
    EXPECT_EQ(store.record("200"), nullptr);

    // The screen's own page: under its overlay until the page is taken.
    open("teacher");
    // Three requests were made through the store above, so the screen's first page is the fourth
    // and the footer's page the fifth.
    ASSERT_TRUE(waitForPage(kListTeacherPath, 4));
    ASSERT_EQ(list->dataArray().size(), 20u);
    tapFooter();
    EXPECT_TRUE(list->HUD() && list->HUD()->isShowing());
    ASSERT_TRUE(waitForPage(kListTeacherPath, 5));
    EXPECT_FALSE(list->HUD() && list->HUD()->isShowing());
    ASSERT_EQ(list->dataArray().size(), 40u);
    // Page 2 is appended behind the first twenty rows, so its first id, 200, sits at index 20.
    EXPECT_EQ(list->dataArray().at(20).raw["id"], "200");
    EXPECT_EQ(requestsTo(kListTeacherPath).back().queryValue("page"), "2");
}

}  // namespace
