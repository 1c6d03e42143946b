// The course-based homework chain against the sample service: the subject grid and its
// red dots, the course list's pages, refresh and rows, the class assignment, the chooser,
// the subject-based composer, and replies of the wrong kind.
#include "HomeworkFixture.h"

#include "core/MVTPublicMethod.h"
#include "homework/HMClassViewController.h"
#include "homework/HomeworkStore.h"
#include "homework/MVTAddHWViewController.h"
#include "homework/MVTClassListViewcontroller.h"
#include "homework/MVTHomeworkCell.h"
#include "homework/MVTHomeworkListViewController.h"
#include "homework/MVTHomeworkViewController.h"
#include "shell/MVTWebViewController.h"
#include "shell/myTableView.h"

#include "platform/AudioRecorder.h"
#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <cmath>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// `count` course homework rows numbered from `first`.
Json courseRows(int count, int first) {
    // Starts as an array, so a count of zero gives an empty list and not a null value.
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"id", std::to_string(first + i)},
                        {"courseId", "3"},
                        {"title", "作业" + std::to_string(first + i)},
                        {"name", "王老师"},
                        {"content", "内容"},
                        {"dateline", 1767500000},
                        {"shareTargets", Json::array()},
                        {"resList", Json::array()}});
    return rows;
}

// Opens the course screens against the sample service and adds the waits they need. Replies arrive
// through the background queue and the driver's loop, so a test waits for a visible change before
// it checks.
class CourseHomeworkTest : public testing_support::HomeworkTest {
protected:
    std::shared_ptr<MVTHomeworkListViewController> openList(const std::string& role, const std::string& course = "3") {
        // Signing in comes first because the list's address contains the user id, and the course
        // is set before the list is pushed and loads.
        signIn(role);
        auto list = std::make_shared<MVTHomeworkListViewController>();
        list->setSubjectId(course);
        showPushed(list);
        return list;
    }
    // The list path of the signed-in user.
    std::string listPath(const std::string& course = "3") {
        // Built from whoever is signed in at the moment of the call, so the same expression names
        // another path after a second signIn(). It has no services prefix; setReply() callers add
        // that.
        return "course/" + course + "/homework/" + MVTAccount::sharedInstance().userId().value_or("") + "/list";
    }
    bool waitForListRequests(std::size_t count, const std::string& course = "3") {
        // Counts all requests recorded for the path so far, not only new ones, so callers pass a
        // running total.
        return pumpUntil([&] { return requestsTo(listPath(course)).size() >= count; });
    }
    // Lets the replies of the requests sent so far arrive.
    void settle() {
        // Queue and loop take turns because handling a reply may put more work on the queue. The
        // time added at the end is longer than the 0.5 s a refresh takes to finish.
        for (int i = 0; i < 20; ++i) {
            BackgroundQueue::shared().waitIdle();
            driver->pump();
        }
        advance(0.6);
    }
    // The first page handled: the waiting animation stops at the redraw.
    bool firstPage(MVTHomeworkListViewController& list) {
        // Holds after a failed first page as well, so it says the page was handled and not that
        // rows arrived.
        return pumpUntil([&] { return !MVTPublicMethod::isShowingAnimation(list.view()); });
    }
    // A pull to refresh, waited for until its end (0.5 s after the redraw its reply makes;
    // the end of an earlier redraw does not count, or the next pull would overtake this one).
    bool refreshed(MVTHomeworkListViewController& list) {
        // Read before the pull, so only a redraw made after it can satisfy the wait.
        const int redraws = list.redraws();
        list.upListData();
        return pumpUntil([&] {
            // Time is moved on at each check; without it the delay at the end of the refresh would
            // not run out.
            advance(0.1);
            return list.redraws() > redraws && !list.reloading();
        });
    }
    // Course 3's pages of ten: the first (rows from 100) at once, the second (rows from 200)
    // once the returned hold is released.
    std::shared_ptr<sample_service::Hold> serveALateSecondPage() {
        // Shared by the route and the caller: the route's lambda holds its own reference, and the
        // caller releases the hold when the late page may go out.
        auto held = std::make_shared<sample_service::Hold>();
        service().route("GET", "services/norvo/course/3/homework/%@/list", [held](const RecordedRequest& request) {
            // Only page 2 is held back. A refresh asks for the first page, which is answered at
            // once and so overtakes it.
            if (request.queryValue("pageNum").value_or("") == "2") {
                Reply late = Reply::json(courseRows(10, 200));
                late.hold = held;
                return late;
            }
            return Reply::json(courseRows(10, 100));
        });
        return held;
    }
    std::shared_ptr<MVTHomeworkCell> cellAt(MVTHomeworkListViewController& list, int row) {
        // The row as the list fills it, whether or not it is on screen.
        return std::dynamic_pointer_cast<MVTHomeworkCell>(
            list.cellForRowAtIndexPath(*list.mytableview(), IndexPath::forRow(row, 0)));
    }
};

TEST_F(CourseHomeworkTest, SevenSubjectsSortedByIdLieInRowsOfThreeWithA325PointContent) {
    service().route("GET", "services/norvo/user/%@/subjects", [](const RecordedRequest& request) {
        EXPECT_EQ(request.queryValue("homework").value_or(""), "1");
        Json subjects = Json::array();
        // The ids come unsorted, and 12 is there on purpose: sorted as text it would stand right
        // after 1, sorted as a number it is last.
        for (int id : {7, 3, 12, 1, 5, 2, 4}) subjects.push_back({{"id", id}, {"name", "科目" + std::to_string(id)}});
        return Reply::json(subjects);
    });
    signIn("teacher");
    auto grid = showRoot(std::make_shared<MVTHomeworkViewController>());
    ASSERT_TRUE(pumpUntil([&] { return grid->subjectButtons().size() == 7; }));
    const auto buttons = grid->subjectButtons();
    const int expectedIds[] = {1, 2, 3, 4, 5, 7, 12};
    const double xs[] = {12, 112, 212};
    // The column is i % 3 and the row i / 3. The seventh button, i = 6, lies in column 0 and row
    // 2, at x 12 and y 2 * 105 + 10 = 220.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->accessibilityHint(), std::to_string(expectedIds[i]));
        EXPECT_EQ(buttons[i]->frame().x(), xs[i % 3]);
        EXPECT_EQ(buttons[i]->frame().y(), static_cast<double>(i / 3) * 105 + 10);
    }
    // Seven buttons need three rows, and 3 * 105 + 10 = 325.
    EXPECT_EQ(grid->scrollView()->contentSize().height, 325);
    // Teachers compose; the right bar button is there for them only.
    EXPECT_NE(grid->navigationItem().rightBarButtonItem(), nullptr);
}

TEST_F(CourseHomeworkTest, TheLastRedDotClearsTheNewHomeworkFlagWithOneMarkUpside) {
    signIn("student");
    // The flag is raised by hand, so the test can see which tap lowers it.
    MVTAccount::sharedInstance().setNewHM(true);
    auto grid = showRoot(std::make_shared<MVTHomeworkViewController>());
    ASSERT_TRUE(pumpUntil([&] { return grid->subjectButtons().size() == 4; }));
    EXPECT_EQ(grid->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_EQ(grid->unreadC(), 2);
    auto buttons = grid->subjectButtons();
    std::vector<std::shared_ptr<Button>> dotted;
    // Only two of the four subjects carry a dot, and those two are the ones that count towards the
    // flag.
    for (const auto& b : buttons)
        if (b->viewWithTag(MVTHomeworkViewController::kDotTag)) dotted.push_back(b);
    ASSERT_EQ(dotted.size(), 2u);
    // Calls are compared with this starting value, so marks made while the grid loaded do not
    // matter.
    const int before = markUpsides;
    grid->toShowSelectedHomework(*dotted[0]);
    // One dot is still left, so the flag stays up and nothing is marked yet.
    EXPECT_TRUE(MVTAccount::sharedInstance().newHM());
    EXPECT_EQ(markUpsides, before);
    // Popped without animation, so the grid is on top again before the next subject is tapped.
    navigation->popViewController(false);
    grid->toShowSelectedHomework(*dotted[1]);
    EXPECT_FALSE(MVTAccount::sharedInstance().newHM());
    EXPECT_EQ(markUpsides, before + 1);
    navigation->popViewController(false);
    // This subject lost its dot at the first tap. Opening it again must not count as clearing the
    // last dot once more.
    grid->toShowSelectedHomework(*dotted[0]);
    EXPECT_EQ(markUpsides, before + 1);
    // The pushed list is for the tapped subject, under its name.
    auto list = std::dynamic_pointer_cast<MVTHomeworkListViewController>(top());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->subjectId(), dotted[0]->accessibilityHint());
    EXPECT_EQ(list->title(), dotted[0]->currentTitle());
}

TEST_F(CourseHomeworkTest, AnEmptyFirstSubjectListSaysSoAndAFailureKeepsTheGrid) {
    // The teacher signed in below is user 1001, whose path is answered here with an empty array.
    service().setReply("GET", "/services/norvo/user/1001/subjects", Reply::json(Json::array()));
    signIn("teacher");
    auto grid = showRoot(std::make_shared<MVTHomeworkViewController>());
    ASSERT_TRUE(pumpUntil([&] { return grid->view()->viewWithTag(MVTHomeworkViewController::kNoDataTag) != nullptr; }));
    EXPECT_FALSE(grid->view()->viewWithTag(MVTHomeworkViewController::kNoDataTag)->isHidden());

    // Without the fixed reply the service answers with its own four subjects, and the label from
    // the empty answer must be hidden again.
    service().clearReplies();
    grid->refreshList();
    ASSERT_TRUE(pumpUntil([&] { return grid->subjectButtons().size() == 4; }));
    EXPECT_TRUE(grid->view()->viewWithTag(MVTHomeworkViewController::kNoDataTag)->isHidden());
    // Three kinds of unusable reply: a body that is not JSON, an object where an array is
    // expected, and a server error.
    for (const Reply& bad : {Reply::text("<html>", "text/html"), Reply::json({{"id", 1}}), Reply::json(nullptr, 500)}) {
        service().setReply("GET", "/services/norvo/user/1001/subjects", bad);
        const auto asked = service().requestCount();
        grid->refreshList();
        // This only shows that the request reached the service. settle() then lets the reply be
        // handled; without it the count of four would be checked before anything could have
        // changed it.
        ASSERT_TRUE(pumpUntil([&] { return service().requestCount() > asked; }));
        settle();
        EXPECT_EQ(grid->subjectButtons().size(), 4u);
    }
}

TEST_F(CourseHomeworkTest, APageOfTenKeepsPagingOpenAndAnEmptyNextPageShowsAllLoadedWithThePageKept) {
    service().route("GET", "services/norvo/course/3/homework/%@/list", [](const RecordedRequest& request) {
        EXPECT_EQ(request.queryValue("limit").value_or(""), "10");
        return Reply::json(request.queryValue("pageNum").value_or("") == "1" ? courseRows(10, 100) : Json::array());
    });
    auto list = openList("student");
    ASSERT_TRUE(firstPage(*list));
    EXPECT_EQ(list->dataArray().size(), 10u);
    // pageNum is the page to ask for next, so it is 2 once the first full page is in.
    EXPECT_EQ(list->pageNum(), 2);
    EXPECT_FALSE(list->isMoring());
    // Ten homework rows and the "more" row below them, which therefore has index 10.
    EXPECT_EQ(list->mytableview()->numberOfRowsInSection(0), 11);
    // The "more" row appearing asks page 2.
    const int redraws = list->redraws();
    // The table's callback is called directly, so the test does not depend on scrolling the last
    // row into view.
    list->willDisplayCell(*list->mytableview(), *cellAt(*list, 10), IndexPath::forRow(10, 0));
    ASSERT_TRUE(pumpUntil([&] { return list->redraws() > redraws; }));
    EXPECT_EQ(requestsTo(listPath()).back().queryValue("pageNum").value_or(""), "2");
    EXPECT_EQ(list->dataArray().size(), 10u);
    // An empty page adds nothing and does not move the page on. isMoring stays set, which keeps
    // the row from asking again.
    EXPECT_EQ(list->pageNum(), 2);
    EXPECT_TRUE(list->isMoring());
    // isMoring is also set after a page that failed. Here isFalse stays clear, and the row says
    // that everything is loaded instead of offering a reload.
    EXPECT_FALSE(list->isFalse());
    EXPECT_EQ(cellAt(*list, 10)->moreLa()->text(), "已加载全部");
}

TEST_F(CourseHomeworkTest, AFailedPageOffersAReloadThatAsksTheSamePage) {
    // Needed before listPath(), which reads the user id of the account; openList() signs in the
    // same role again.
    signIn("student");
    // This fixed answer wins over the route below until clearReplies() removes it.
    service().setReply("GET", "/services/norvo/" + listPath(), Reply::json(nullptr, 500));
    // Each page its own rows: a row listed already would stand in its place, not twice.
    service().route("GET", "services/norvo/course/3/homework/%@/list", [](const RecordedRequest& request) {
        // A page that is missing or not a number counts as 1. Page 1 gives rows 1 to 10 and page 2
        // gives 1 + (2 - 1) * 10 = 11 to 20.
        const long long page = std::max(1LL, platform::integerValue(request.queryValue("pageNum").value_or("1")));
        return Reply::json(courseRows(10, int(1 + (page - 1) * 10)));
    });
    auto list = openList("student");
    ASSERT_TRUE(firstPage(*list));
    EXPECT_TRUE(list->dataArray().empty());
    // With no homework loaded there is no "more" row either, so the table is empty and a pull to
    // refresh is the way on.
    EXPECT_EQ(list->mytableview()->numberOfRowsInSection(0), 0);
    service().clearReplies();
    ASSERT_TRUE(refreshed(*list));
    ASSERT_EQ(list->dataArray().size(), 10u);
    service().setReply("GET", "/services/norvo/" + listPath(), Reply::text("not json"));
    const int redraws = list->redraws();
    // Asks for page 2, and this time the answer cannot be parsed.
    list->getListData();
    ASSERT_TRUE(pumpUntil([&] { return list->redraws() > redraws; }));
    EXPECT_TRUE(list->isMoring());
    // Index 10 is the "more" row, since the ten rows loaded before the failure are kept.
    auto more = cellAt(*list, 10);
    EXPECT_EQ(more->moreLa()->text(), "点击重新加载");
    ASSERT_NE(more->againBtn()->superview(), nullptr);
    service().clearReplies();
    // Counted after the failed request, so the wait below can only be met by the reload itself.
    const auto asked = requestsTo(listPath()).size();
    list->toAgainGetListData();
    ASSERT_TRUE(waitForListRequests(asked + 1));
    ASSERT_TRUE(pumpUntil([&] { return list->dataArray().size() == 20; }));
    // The failed attempt did not move the page on, so the reload asks for 2 again and its rows
    // bring the list to twenty.
    EXPECT_EQ(requestsTo(listPath()).back().queryValue("pageNum").value_or(""), "2");
}

TEST_F(CourseHomeworkTest, ARefreshReplacesTheRowsOnlyWhenItsFirstRowIsNew) {
    // Numbers the requests: the first is the opening page, the second and third are the refreshes
    // that change nothing, and the fourth is the one that replaces the rows.
    int served = 0;
    service().route("GET", "services/norvo/course/3/homework/%@/list", [&served](const RecordedRequest&) {
        ++served;
        if (served == 1) return Reply::json(courseRows(10, 100));
        if (served == 2) return Reply::json(courseRows(3, 100));  // first row already listed
        if (served == 3) return Reply::json(Json::array());
        return Reply::json(courseRows(4, 500));
    });
    auto list = openList("student");
    ASSERT_TRUE(firstPage(*list));
    // One pass gets three rows starting with the listed row 100, the other an empty list. Both
    // leave the ten old rows, although three would have been a shorter list.
    for (int refresh = 0; refresh < 2; ++refresh) {
        ASSERT_TRUE(refreshed(*list));
        EXPECT_EQ(list->dataArray().size(), 10u);
        EXPECT_EQ(textOf(list->dataArray().at(0).raw, "id"), "100");
    }
    ASSERT_TRUE(refreshed(*list));
    // Row 500 is not listed yet, so the four new rows take the place of all ten instead of joining
    // them.
    ASSERT_EQ(list->dataArray().size(), 4u);
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "id"), "500");
    EXPECT_EQ(list->pageNum(), 2);
    // Four rows are fewer than a page of ten, so there is nothing more to ask for, although
    // pageNum is 2 again.
    EXPECT_TRUE(list->isMoring());
    EXPECT_FALSE(list->reloading());
}

TEST_F(CourseHomeworkTest, APageReplyFromBeforeARefreshIsDropped) {
    auto late = serveALateSecondPage();
    auto list = openList("student");
    ASSERT_TRUE(firstPage(*list));
    list->getListData();
    // The opening page and the held page 2. The refresh may start only when the service has the
    // second request, or the two would not cross.
    ASSERT_TRUE(waitForListRequests(2));
    ASSERT_TRUE(refreshed(*list));
    late->release();
    // Page 2 arrives after the refresh began: its rows are not appended.
    ASSERT_TRUE(pumpUntil([&] { return !list->isMoring(); }));
    // Rows of page 2 have ids from 200 to 209 and those of page 1 from 100 to 109, so the first
    // digit tells which reply a row came from.
    for (const auto& row : list->dataArray().rows()) EXPECT_NE(textOf(row, "id").substr(0, 1), "2");
    // A page that was dropped must not count as read; otherwise the next request would skip to
    // page 3.
    EXPECT_EQ(list->pageNum(), 2);
}

// A page read for one user and answered after another signed in belongs to nobody: the
// list keeps its rows and its page, and asks the same page again for the one signed in now.
TEST_F(CourseHomeworkTest, APageReplyAfterAnotherSignInIsNotListed) {
    auto late = serveALateSecondPage();
    auto list = openList("student");
    ASSERT_TRUE(firstPage(*list));
    // Taken before page 2 is asked for. The late reply still makes the list redraw even though its
    // rows are refused, and that redraw is what the test waits for.
    const int redraws = list->redraws();
    list->getListData();
    ASSERT_TRUE(waitForListRequests(2));
    // The user changes while the reply is held, so it was asked for by the student and arrives for
    // the parent.
    signIn("parent");
    late->release();
    ASSERT_TRUE(pumpUntil([&] { return list->redraws() > redraws; }));
    ASSERT_EQ(list->dataArray().size(), 10u);
    for (const auto& row : list->dataArray().rows()) EXPECT_EQ(textOf(row, "id").substr(0, 1), "1");
    // The refused rows must not reach the shared store either, where other screens could find
    // them.
    EXPECT_EQ(HomeworkStore::shared().courseRecord("200"), nullptr);
    EXPECT_EQ(list->pageNum(), 2);
    list->getListData();
    // listPath() now names the parent's path, which had no request before, so a single one is
    // expected.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()).size() == 1; }));
    EXPECT_EQ(requestsTo(listPath()).back().queryValue("pageNum"), "2");
}

TEST_F(CourseHomeworkTest, RowsLayOutByTheirTextsAndFoldOutTheirAttachments) {
    signIn("teacher");
    const double W = Screen::mainScreen().bounds().width();
    // Made after the teacher signed in, because the cell depends on the role: the one made for a
    // student further down has no send button.
    auto cell = MVTHomeworkCell::make();
    // The row read into its record, as the store keeps it.
    CourseHomework record;
    // Rows go to the cell by pointer, so the record lives outside the lambda and outlasts the
    // call. Each use overwrites the one before.
    auto recordOf = [&record](const Json& row) -> const CourseHomework& { return record = CourseHomework::fromJson(row); };
    // A null title and an empty content, the two texts that can be absent: the title gets a
    // default wording and the content takes up no height.
    Json row = {{"title", nullptr}, {"name", "王老师"}, {"content", ""}, {"dateline", 1767500000}};
    cell->reloadDataWith(&recordOf(row), 0, "0", false, false, false);
    EXPECT_EQ(cell->titleLa()->text(), "无题");
    EXPECT_EQ(cell->nameLa()->frame().y(), 35);
    // An empty text takes no room; no classes: the time at K + 25.
    EXPECT_EQ(cell->datelineLa()->frame().y(), 60);
    EXPECT_TRUE(cell->attachBtn()->isHidden());
    EXPECT_EQ(cell->frame().height(), 60 + 15 + 5);

    row["resList"] = Json::array({{{"id", "1"}, {"suffix", "JPG"}, {"resourceName", "a"}, {"size", 10}},
                                  {{"id", "2"}, {"suffix", "Docx"}, {"resourceName", "b"}},
                                  {{"id", "3"}, {"suffix", "mp3"}, {"resourceName", "c"}}});
    cell->reloadDataWith(&recordOf(row), 0, "0", false, false, false);
    // The folded height with the three attachments is the base for the next check, where the state
    // "1" in place of "0" folds them out.
    const double folded = cell->frame().height();
    cell->reloadDataWith(&recordOf(row), 0, "1", false, false, false);
    // Folding out adds 5 points and 45 for each attachment, here 5 + 45 * 3 = 140.
    EXPECT_EQ(cell->frame().height() - folded, 5 + 45 * 3);
    std::vector<ImageRef> icons;
    // Attachment rows are recognised by their tag, and their icons are read in the order in which
    // the rows were added.
    for (const auto& view : cell->contentView()->subviews())
        if (view->tag() == MVTHomeworkCell::kAttachmentTag)
            for (const auto& inside : view->subviews())
                if (auto icon = std::dynamic_pointer_cast<ImageView>(inside)) icons.push_back(icon->image());
    ASSERT_EQ(icons.size(), 3u);
    // Suffixes are compared without regard to case, so JPG and Docx find their icons; mp3 has none
    // of its own and falls back to the link.
    EXPECT_EQ(icons[0], Image::imageNamed("picture.png"));
    EXPECT_EQ(icons[1], Image::imageNamed("word.png"));
    EXPECT_EQ(icons[2], Image::imageNamed("link.png"));
    EXPECT_EQ(MVTHomeworkCell::iconNameForSuffix("AMR"), "icon_52.png");
    EXPECT_EQ(MVTHomeworkCell::iconNameForSuffix("PPTX"), "ppt.png");

    // Teachers see the classes; the same record seen by a student never shows them.
    row["shareTargets"] = Json::array({{{"id", 11}, {"name", "一班"}}, {{"id", 12}, {"name", "二班"}}});
    cell->reloadDataWith(&recordOf(row), 0, "0", false, false, false);
    EXPECT_EQ(cell->shareTargetLB()->text(), "作业班级:一班,二班");
    EXPECT_NE(cell->shareTargetLB()->superview(), nullptr);
    signIn("student");
    // A new cell, because the role has changed since the first one was made.
    auto studentCell = MVTHomeworkCell::make();
    studentCell->reloadDataWith(&recordOf(row), 0, "0", false, false, false);
    EXPECT_EQ(studentCell->shareTargetLB()->superview(), nullptr);
    EXPECT_EQ(studentCell->sendBtn(), nullptr);

    // The "more" row keeps only its frame; a homework row after it has no more text.
    cell->reloadDataWith(nullptr, 1, "", true, false, false);
    // The "more" row has no record, so it is filled with a null pointer and must not read one.
    EXPECT_EQ(cell->frame().height(), 40);
    EXPECT_EQ(cell->moreLa()->text(), "      更多...");
    // The same cell goes back from the "more" row to a homework row, as happens when a table
    // reuses it. The label and the reload button have to leave it.
    cell->reloadDataWith(&recordOf(row), 0, "0", false, false, false);
    EXPECT_EQ(cell->moreLa()->superview(), nullptr);
    EXPECT_EQ(cell->againBtn()->superview(), nullptr);
    EXPECT_EQ(cell->bgView()->frame().width(), W - 10);
}

TEST_F(CourseHomeworkTest, AnAttachmentWithoutSuffixOrNameShowsNoPlaceholderAndIsStillFetched) {
    Json rows = courseRows(1, 100);
    // An attachment with only an id and a size, so both the suffix and the name are absent from
    // the JSON.
    rows[0]["resList"] = Json::array({{{"id", "880021"}, {"size", 10}}});
    service().route("GET", "services/norvo/course/3/homework/%@/list", [rows](const RecordedRequest& request) {
        // Page 2 is empty, so the one row is not listed a second time if the "more" row asks on.
        return Reply::json(request.queryValue("pageNum").value_or("") == "1" ? rows : Json::array());
    });
    // Delayed, so the download is still running when the test looks for the cancel button at the
    // end.
    service().setReply("GET", "/resource/880021/download", testing_support::delayedReply("text/plain", "x"));
    auto list = openList("teacher");
    ASSERT_TRUE(firstPage(*list));
    auto row = std::dynamic_pointer_cast<MVTHomeworkCell>(driver->byClass("MVTHomeworkCell"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(driver->tap(row->attachBtn()));
    driver->pump();
    std::shared_ptr<View> file;
    // Tapping the attachment button folds the row out through a redraw, so the file's view has to
    // be waited for. It is found by its tag and by the resource id in its accessibility hint.
    ASSERT_TRUE(pumpUntil([&] {
        file = driver->find([](const View& v) { return v.tag() == MVTHomeworkCell::kAttachmentTag && v.accessibilityHint() == "880021"; });
        return file != nullptr;
    }));
    EXPECT_EQ(file->accessibilityLabel(), "");
    // An absent value turned into text could appear as the word null, so all visible texts are
    // searched for it.
    for (const auto& text : driver->visibleTexts()) EXPECT_EQ(text.find("null"), std::string::npos) << text;
    ASSERT_TRUE(driver->tap(file));
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& r : service().requests())
            if (r.path == "/resource/880021/download") return true;
        return false;
    }));
    EXPECT_EQ(driver->alert(), nullptr);
    // The tap succeeds only while the overlay is showing, so it proves that the download had
    // begun, and it also ends it.
    EXPECT_TRUE(driver->tapText("取 消"));
}

TEST_F(CourseHomeworkTest, SizeTextsFollowTheByteCount) {
    // The limits are not alike: 1024 is still given in bytes and 1025 is the first KB value, but
    // 1048576 is already MB. One byte less is 1048575 / 1024, which rounds to 1024.0KB. A size
    // sent as text is read as a number, and a missing, zero or negative one is unknown.
    const std::pair<Json, std::string> cases[] = {
        {Json(), "未知"},           {Json(0), "未知"},           {Json(-5), "未知"},
        {Json(1024), "1024B"},      {Json(1025), "1.0KB"},       {Json(1048575), "1024.0KB"},
        {Json(1048576), "1.0MB"},   {Json("2048"), "2.0KB"},     {Json(5242880), "5.0MB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(MVTHomeworkCell::sizeText(MVTFIleInfo::fromJson({{"size", size}})), text) << size.dump();
}

TEST_F(CourseHomeworkTest, StudentsOpenTheTextByTappingTeachersThroughTheMenu) {
    auto list = openList("student");
    ASSERT_TRUE(firstPage(*list));
    ASSERT_FALSE(list->dataArray().empty());
    // For a student the tap itself presents the text, in a navigation stack of its own over the
    // list.
    list->didSelectRowAtIndexPath(*list->mytableview(), IndexPath::forRow(0, 0));
    driver->pump();
    auto presented = std::dynamic_pointer_cast<myNavigationController>(list->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MVTWebViewController>(presented->topViewController()), nullptr);
    // The presented stack is closed before the teacher's list is pushed, so the next checks start
    // with nothing on top.
    list->dismissViewController(false);
    driver->pump();

    auto teacherList = openList("teacher");
    ASSERT_TRUE(pumpUntil([&] { return teacherList->dataArray().size() == 10; }));
    teacherList->didSelectRowAtIndexPath(*teacherList->mytableview(), IndexPath::forRow(0, 0));
    // For a teacher the same tap opens nothing, since viewing is one of the choices in the menu.
    EXPECT_EQ(teacherList->presentedViewController(), nullptr);
    teacherList->showActionSheet(1);
    auto sheet = ActionSheet::topSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "查看");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "布置");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "删除");
    // Index 1 is 布置, the second title checked above.
    sheet->clickButtonAtIndex(1);
    driver->pump();
    auto assign = std::dynamic_pointer_cast<HMClassViewController>(top());
    ASSERT_NE(assign, nullptr);
    // The screen's view carries the row for which the menu was opened.
    EXPECT_EQ(assign->view()->tag(), 1);
}

TEST_F(CourseHomeworkTest, DeletingNeedsATrueSuccessAndKeepsTheOtherRowsFoldState) {
    // The ids are 1, 2 and 3, so the row at index 1 has the id 2 that appears in the delete path.
    service().route("GET", "services/norvo/course/3/homework/%@/list", [](const RecordedRequest&) { return Reply::json(courseRows(3, 1)); });
    auto list = openList("teacher");
    ASSERT_TRUE(firstPage(*list));
    // The last row is folded out, because it is the one that moves up when the middle row goes.
    list->toSaveShowAttachWith(2);
    EXPECT_EQ(list->stateArr(), (std::vector<std::string>{"0", "0", "1"}));

    // A proper reply that says false must be treated as a refusal, although the request itself
    // succeeded.
    service().setReply("GET", "/services/norvo/course/homework/2/delete", Reply::json({{"success", false}}));
    // Button 2 is 删除. The handler is called directly with an empty sheet, since only the index
    // matters here.
    list->actionSheetClickedButtonAtIndex(*ActionSheet::make("", {}, "取消", ""), 2);
    auto confirm = AlertView::topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->message(), "删除作业?");
    EXPECT_EQ(confirm->tag(), MVTHomeworkListViewController::kDeleteAlertTag);
    // The alert's hint holds the index of the row to delete. It is set by hand because the empty
    // sheet above names no row.
    confirm->setAccessibilityHint("1");
    confirm->clickButtonAtIndex(1);
    ASSERT_TRUE(pumpUntil([] {
        auto alert = AlertView::topAlert();
        return alert && alert->message() == "删除失败,请重新删除";
    }));
    // The row leaves the list only after the service has agreed, so after a refusal all three are
    // still there.
    EXPECT_EQ(list->dataArray().size(), 3u);
    auto request = service().lastRequest("/services/norvo/course/homework/2/delete");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->queryValue("courseId").value_or(""), "3");
    AlertView::clearVisible();

    service().setReply("GET", "/services/norvo/course/homework/2/delete", Reply::json({{"success", true}}));
    // Built by hand with the same tag and hint, which is what the handler goes by to know the
    // question and the row.
    auto again = AlertView::make("提示", "删除作业?", list, "取消", {"确定"});
    again->setTag(MVTHomeworkListViewController::kDeleteAlertTag);
    again->setAccessibilityHint("1");
    list->alertViewClickedButtonAtIndex(*again, 1);
    ASSERT_TRUE(pumpUntil([&] { return list->dataArray().size() == 2; }));
    // The state at index 1 is removed together with its row: 0, 0, 1 becomes 0, 1. Had only the
    // row gone, the second homework would have lost its open state.
    EXPECT_EQ(list->stateArr(), (std::vector<std::string>{"0", "1"}));
}

TEST_F(CourseHomeworkTest, AssigningSendsWithdrawnAndNewClassesAndTheRowShowsTheNewOnes) {
    service().route("GET", "services/norvo/course/3/homework/%@/list", [](const RecordedRequest&) {
        // Row 1 gets three classes: 11 as text, 12 as a number, and 99, which the course does not
        // have.
        Json rows = courseRows(2, 1);
        // The row names its first class by text, the course's list by number: the same class.
        rows[1]["shareTargets"] = Json::array({{{"id", "11"}, {"name", "三年级1班"}}, {{"id", 12}, {"name", "三年级2班"}},
                                               {{"id", 99}, {"name", "旧班"}}});
        return Reply::json(rows);
    });
    service().setReply("POST", "/services/norvo/course/3/publish/2", Reply::json({{"success", true}}));
    auto list = openList("teacher");
    ASSERT_TRUE(firstPage(*list));
    list->sendHMAgain(1);
    driver->pump();
    auto assign = std::dynamic_pointer_cast<HMClassViewController>(top());
    ASSERT_NE(assign, nullptr);
    // The course's own classes 11, 12 and 13 are loaded apart from the row's, so the marks can be
    // checked only after they arrive.
    ASSERT_TRUE(pumpUntil([&] { return assign->myArray().size() == 3; }));
    auto table = assign->mytableview();
    // The cells are built again before their marks are read, so that these reflect the loaded
    // classes.
    table->reloadData();
    driver->pump();
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(0, 0))->accessoryType(), TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(2, 0))->accessoryType(), TableViewCellAccessoryType::None);
    // Off and on again leaves both lists as they were.
    assign->didSelectRowAtIndexPath(*table, IndexPath::forRow(0, 0));
    assign->didSelectRowAtIndexPath(*table, IndexPath::forRow(0, 0));
    // The lists hold only differences from the row's original classes, so a class that ends as it
    // began is in neither.
    EXPECT_EQ(assign->abolishIds(), "");
    EXPECT_EQ(assign->publishIds(), "");
    assign->didSelectRowAtIndexPath(*table, IndexPath::forRow(1, 0));  // B off
    assign->didSelectRowAtIndexPath(*table, IndexPath::forRow(2, 0));  // C on
    // 12 was assigned and is now off, so it is to be withdrawn; 13 is new and is to be published.
    // 11 is unchanged and is not sent.
    EXPECT_EQ(assign->abolishIds(), "12");
    EXPECT_EQ(assign->publishIds(), "13");
    assign->sendBtnClicked();
    // A successful answer closes the screen, and the list on top again is the sign that the row
    // has been updated.
    ASSERT_TRUE(pumpUntil([&] { return top() == list; }));
    auto sent = service().lastRequest("/services/norvo/course/3/publish/2");
    ASSERT_TRUE(sent.has_value());
    // The question mark tells a field that was not sent from one sent empty.
    EXPECT_EQ(sent->formValue("abolishIds").value_or("?"), "12");
    EXPECT_EQ(sent->formValue("publishIds").value_or("?"), "13");
    EXPECT_EQ(sent->formValue("type").value_or(""), "course_homework");
    EXPECT_EQ(sent->formValue("uid").value_or(""), "1001");
    // The class missing from the course's list is kept but left out of the new targets.
    const Json targets = list->dataArray().at(1).raw["shareTargets"];
    ASSERT_EQ(targets.size(), 2u);
    // From 11, 12 and 99 the result is 11 and 13. The class that stayed keeps its id as text, as
    // the row had it, while the new one has the number from the course's list and gets a type.
    EXPECT_EQ(targets[0]["id"], "11");
    EXPECT_EQ(textOf(targets[0], "name"), "三年级1班");
    EXPECT_EQ(targets[1]["id"], 13);
    EXPECT_EQ(textOf(targets[1], "name"), "三年级3班");
    EXPECT_EQ(textOf(targets[1], "type"), "CLAZZ");
    EXPECT_EQ(cellAt(*list, 1)->shareTargetLB()->text(), "作业班级:三年级1班,三年级3班");
}

TEST_F(CourseHomeworkTest, ARefusedAssignmentStaysWithItsChoice) {
    service().setReply("POST", "/services/norvo/course/3/publish/1", Reply::json({{"success", false}}));
    signIn("teacher");
    // The record has no classes yet, so the first tap adds 11 to publishIds and leaves nothing to
    // withdraw.
    auto assign = HMClassViewController::initWithDicti(CourseHomework::fromJson(courseRows(1, 1)[0]));
    showPushed(assign);
    ASSERT_TRUE(pumpUntil([&] { return assign->myArray().size() == 3; }));
    assign->didSelectRowAtIndexPath(*assign->mytableview(), IndexPath::forRow(0, 0));
    assign->sendBtnClicked();
    ASSERT_TRUE(pumpUntil([] {
        auto alert = AlertView::topAlert();
        return alert && alert->message() == "保存失败,请重新发送";
    }));
    // Nothing is lost by the refusal: the screen stays, the button works again and the chosen
    // class is still listed, so the teacher can simply press it again.
    EXPECT_EQ(top(), assign);
    EXPECT_TRUE(assign->sendButton()->isEnabled());
    EXPECT_EQ(assign->publishIds(), "11");
}

// A stand-in for the composer, recording what the chooser hands back.
class ChoiceCatcher : public AllListDelegate {
public:
    void returnList(const ListChoice& choice) override {
        lists.push_back(choice.entriesAsTheyCame());
        // A choice without roles is stored as null, so both vectors grow by one with each call and
        // the same index belongs to the same choice.
        rolesGiven.push_back(choice.roles ? Json(*choice.roles) : Json());
    }
    // Has one entry for each hand-back, so its size also shows whether the chooser answered more
    // than once.
    std::vector<Json> lists;
    std::vector<Json> rolesGiven;
};

TEST_F(CourseHomeworkTest, TheChooserReturnsClassesInTickingOrderOnceAfterItsPopAndIsFreed) {
    signIn("teacher");
    auto catcher = std::make_shared<ChoiceCatcher>();
    // Observes the chooser without keeping it alive. The block below ends the test's own strong
    // reference, so only other owners could still hold it.
    std::weak_ptr<MVTClassListViewcontroller> weakChooser;
    {
        // The mode 3 lists classes, here those of course 3; the tests below use 1 for subjects and
        // 2 for courses.
        auto chooser = MVTClassListViewcontroller::initWithArray({}, 3, "3");
        chooser->setDelegate(catcher);
        weakChooser = chooser;
        showPushed(chooser);
        ASSERT_TRUE(pumpUntil([&] { return chooser->myArray().size() == 3; }));
        auto table = chooser->mytableview();
        // Ticks 13, 11 and 12 in that order, and the next line takes 11 off again. The result is
        // 13 and 12, where the order of the table would give 12 first.
        for (int row : {2, 0, 1}) chooser->didSelectRowAtIndexPath(*table, IndexPath::forRow(row, 0));
        chooser->didSelectRowAtIndexPath(*table, IndexPath::forRow(0, 0));
        chooser->goback();
    }
    // Lets the pop end before counting, so that a second hand-back made at its end would be seen.
    driver->settle();
    ASSERT_EQ(catcher->lists.size(), 1u);
    ASSERT_EQ(catcher->lists[0].size(), 2u);
    EXPECT_EQ(textOf(catcher->lists[0][0], "id"), "13");
    EXPECT_EQ(textOf(catcher->lists[0][1], "id"), "12");
    EXPECT_TRUE(catcher->rolesGiven[0].is_null());
    // The navigation stack and the driver may still refer to the screen, so both are released
    // before the chooser is expected to be gone.
    navigation.reset();
    driver.reset();
    EXPECT_TRUE(weakChooser.expired());
}

TEST_F(CourseHomeworkTest, SubjectsAreSingleChoiceAndAnEqualRecordCountsAsChosen) {
    signIn("teacher");
    auto catcher = std::make_shared<ChoiceCatcher>();
    const Json chosen = Json::array({{{"id", 1}, {"name", "数学"}}});
    auto chooser = MVTClassListViewcontroller::initWithArray(SchoolClass::listFromJson(chosen), 1, "");
    chooser->setDelegate(catcher);
    showPushed(chooser);
    ASSERT_TRUE(pumpUntil([&] { return chooser->myArray().size() == 4; }));
    auto table = chooser->mytableview();
    table->reloadData();
    driver->pump();
    // 数学 was handed in and stands in the second row of the loaded subjects, so that row is marked
    // from the start.
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->accessoryType(), TableViewCellAccessoryType::Checkmark);
    chooser->didSelectRowAtIndexPath(*table, IndexPath::forRow(0, 0));
    chooser->goback();
    ASSERT_EQ(catcher->lists.size(), 1u);
    // In subject mode a tap replaces the choice, so one entry is left, and it is not the one
    // handed in.
    ASSERT_EQ(catcher->lists[0].size(), 1u);
    EXPECT_EQ(textOf(catcher->lists[0][0], "name"), "语文");
}

// A class the composer handed in under another name (and as text) is the listed class: its
// row shows the check mark, a tap on it clears it and a second tap chooses it once.
TEST_F(CourseHomeworkTest, AClassHandedInUnderAnotherNameIsToggledByItsIdNotChosenTwice) {
    signIn("teacher");
    auto catcher = std::make_shared<ChoiceCatcher>();
    auto chooser = MVTClassListViewcontroller::initWithArray({SchoolClass::fromJson({{"id", "12"}, {"name", "三年级二班"}})}, 3, "3");
    chooser->setDelegate(catcher);
    showPushed(chooser);
    ASSERT_TRUE(pumpUntil([&] { return chooser->myArray().size() == 3; }));
    auto table = chooser->mytableview();
    table->reloadData();
    driver->pump();
    // Fetches the cell anew each time, since a redraw may have put another one in the row.
    auto mark = [&](int row) { return table->cellForRowAtIndexPath(IndexPath::forRow(row, 0))->accessoryType(); };
    EXPECT_EQ(mark(1), TableViewCellAccessoryType::Checkmark);
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0))));
    driver->pump();
    EXPECT_EQ(mark(1), TableViewCellAccessoryType::None);
    // The entry that was handed in has to leave as well. Compared by name it would remain, and the
    // next tap would add the class a second time.
    EXPECT_TRUE(chooser->sendArray().empty());
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0))));
    driver->pump();
    EXPECT_EQ(mark(1), TableViewCellAccessoryType::Checkmark);
    chooser->goback();
    ASSERT_EQ(catcher->lists.size(), 1u);
    ASSERT_EQ(catcher->lists[0].size(), 1u);
    // What comes back is the record from the course's list, so the class now has its listed name
    // and not the one handed in.
    EXPECT_EQ(textOf(catcher->lists[0][0], "name"), "三年级2班");
}

TEST_F(CourseHomeworkTest, AnEmptyChoiceListShowsItsAlertAndStillHandsBackTheOpenersChoice) {
    service().setReply("GET", "/services/norvo/user/1001/courses", Reply::json(Json::array()));
    signIn("teacher");
    auto catcher = std::make_shared<ChoiceCatcher>();
    // A course that the empty list cannot contain, so it can come back only from the choice handed
    // in.
    const Json chosen = Json::array({{{"id", "31"}, {"name", "旧课程"}}});
    auto chooser = MVTClassListViewcontroller::initWithArray(SchoolClass::listFromJson(chosen), 2, "3");
    chooser->setDelegate(catcher);
    showPushed(chooser);
    ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->message(), "您还没有添加本科目课程");
    ASSERT_NE(chooser->noDataLabel(), nullptr);
    EXPECT_EQ(chooser->noDataLabel()->text(), "暂无数据");
    // In course mode the last argument of initWithArray() is the subject, which goes out as
    // subjectId.
    EXPECT_EQ(service().lastRequest("/services/norvo/user/1001/courses")->queryValue("subjectId").value_or(""), "3");
    chooser->goback();
    ASSERT_EQ(catcher->lists.size(), 1u);
    // Handed back exactly as it came, with the id still text: an empty list must not wipe out what
    // the opener had chosen.
    EXPECT_EQ(catcher->lists[0], chosen);
}

// Adds a composer shown as the root screen and a generated sound input, so a take can be recorded
// without a microphone.
class CourseComposerTest : public CourseHomeworkTest {
protected:
    void SetUp() override {
        CourseHomeworkTest::SetUp();
        AudioRecorder::setInput([] { return makeToneSource(440.0, 0.5); });
    }
    void TearDown() override {
        // The input is set for the whole recorder class and not for one object, so it is taken
        // back before the next test.
        AudioRecorder::setInput(nullptr);
        CourseHomeworkTest::TearDown();
    }
    std::shared_ptr<MVTAddHWViewController> openComposer() {
        signIn("teacher");
        auto composer = std::make_shared<MVTAddHWViewController>();
        showRoot(composer);
        // The rows are built before a test reaches into the composer's fields and chips.
        composer->addTableView->reloadData();
        driver->pump();
        return composer;
    }
    // Chooses through the composer's own chain: subject 语文, course 3, classes 11 and 12.
    void choose(MVTAddHWViewController& composer, bool classes = true) {
        // returnList() takes the choice for the button last passed to showLists(), so the two go
        // in pairs. The order is fixed too, since the course button needs a subject and the class
        // button a course. The choosers pushed on the way are bypassed and popped together at the
        // end.
        composer.showLists(MVTAddHWViewController::kSubjectButtonTag);
        composer.returnList(ListChoice::of(Json::array({{{"id", 3}, {"name", "语文"}}})));
        composer.showLists(MVTAddHWViewController::kCourseButtonTag);
        composer.returnList(ListChoice::of(Json::array({{{"id", "3"}, {"name", "三年级语文"}}})));
        if (classes) {
            composer.showLists(MVTAddHWViewController::kClassButtonTag);
            composer.returnList(
                ListChoice::of(Json::array({{{"id", 11}, {"name", "三年级1班"}}, {{"id", 12}, {"name", "三年级2班"}}})));
        }
        navigation->popToRootViewController(false);
        driver->pump();
    }
    std::string lastAlert() {
        // Reads the message and clears the alerts, so the next check cannot succeed on an old one.
        // Without an alert the text is empty.
        auto alert = AlertView::topAlert();
        std::string message = alert ? alert->message() : "";
        AlertView::clearVisible();
        return message;
    }
    static std::string partText(const RecordedRequest& request, const std::string& name) {
        // The first part with the name counts. The marker returned when there is none tells a part
        // that is absent from one that is empty.
        for (const auto& part : request.parts)
            if (part.name == name) return part.bytes;
        return "(none)";
    }
};

TEST_F(CourseComposerTest, TheChainAsksForEachEarlierChoiceAndANewSubjectEmptiesTheRest) {
    auto composer = openComposer();
    composer->showLists(MVTAddHWViewController::kCourseButtonTag);
    EXPECT_EQ(lastAlert(), "选择科目");
    composer->showLists(MVTAddHWViewController::kClassButtonTag);
    EXPECT_EQ(lastAlert(), "选择课程");
    // Both refusals stop before a chooser is pushed.
    EXPECT_EQ(top(), composer);
    choose(*composer);
    EXPECT_EQ(composer->classArray().size(), 2u);
    // The same subject again changes nothing; another empties course and classes.
    composer->showLists(MVTAddHWViewController::kSubjectButtonTag);
    composer->returnList(ListChoice::of(Json::array({{{"id", 3}, {"name", "语文"}}})));
    EXPECT_EQ(composer->classArray().size(), 2u);
    // The subject button was the last one pressed, so this too is taken as a subject. The course
    // and classes belonged to the old subject and would no longer fit.
    composer->returnList(ListChoice::of(Json::array({{{"id", 1}, {"name", "数学"}}})));
    EXPECT_TRUE(composer->courseArray().empty());
    EXPECT_TRUE(composer->classArray().empty());
}

TEST_F(CourseComposerTest, ThreeClassesCollapseToTwoChipsAndExpandToThree) {
    auto composer = openComposer();
    // Subject and course only, because this test hands in three classes of its own.
    choose(*composer, false);
    composer->showLists(MVTAddHWViewController::kClassButtonTag);
    navigation->popToRootViewController(false);
    composer->returnList(ListChoice::of(
        Json::array({{{"id", 11}, {"name", "一班"}}, {{"id", 12}, {"name", "二班"}}, {{"id", 13}, {"name", "三班"}}})));
    auto table = composer->addTableView;
    // Called for its effect: filling row 3 builds the chips and the expand button that the checks
    // below look at.
    table->cellForRowAtIndexPath(IndexPath::forRow(3, 0));
    EXPECT_EQ(composer->heightForRowAtIndexPath(*table, IndexPath::forRow(3, 0)), 80);
    ASSERT_NE(composer->upDownBt(), nullptr);
    EXPECT_EQ(composer->upDownBt()->imageForState(ControlStateNormal), Image::imageNamed("listdown"));
    // Folding hides the third chip only. classArray still holds all three classes.
    EXPECT_EQ(composer->classesView()->subviews().size(), 2u);
    // Switches between folded and open. The row is filled again afterwards so that its chips
    // follow the new state.
    composer->upAndDown();
    table->cellForRowAtIndexPath(IndexPath::forRow(3, 0));
    // The third chip needs 30 points more than the 80 that two chips take.
    EXPECT_EQ(composer->heightForRowAtIndexPath(*table, IndexPath::forRow(3, 0)), 110);
    EXPECT_EQ(composer->classesView()->subviews().size(), 3u);
    EXPECT_EQ(composer->upDownBt()->imageForState(ControlStateNormal), Image::imageNamed("listup"));
    // Deleting the middle chip leaves two classes, 80 high, no expand button.
    composer->deleteReceiver(1);
    composer->cancelBtnClick();
    table->cellForRowAtIndexPath(IndexPath::forRow(3, 0));
    EXPECT_EQ(composer->classArray().size(), 2u);
    // Of 11, 12 and 13 the middle one is gone, so 13 moves up to index 1.
    EXPECT_EQ(composer->classArray()[1].id, "13");
    EXPECT_EQ(composer->heightForRowAtIndexPath(*table, IndexPath::forRow(3, 0)), 80);
    EXPECT_EQ(composer->upDownBt(), nullptr);
}

TEST_F(CourseComposerTest, ChecksRunInOrderAndAFiftyUnitTitleIsSentWhereFiftyOneIsRefused) {
    auto composer = openComposer();
    // From here one requirement more is met before each press, and the alert names the first one
    // still open: course, classes, content, title and last the title's length.
    composer->sendBtnClicked(composer->publishButton.get());
    EXPECT_EQ(lastAlert(), "请选择课程后提交");
    choose(*composer, false);
    composer->sendBtnClicked(composer->publishButton.get());
    EXPECT_EQ(lastAlert(), "请选择班级后提交");
    choose(*composer);
    composer->sendBtnClicked(composer->publishButton.get());
    EXPECT_EQ(lastAlert(), "请输入内容后提交");
    composer->mytextView->setText("今天的作业");
    composer->sendBtnClicked(composer->publishButton.get());
    EXPECT_EQ(lastAlert(), "请输入标题后提交");
    // In UTF-8 this title has 49 + 3 = 52 bytes, so a limit that counted bytes would refuse it.
    composer->titletField()->setText(std::string(49, 'a') + "题");  // 50 UTF-16 units
    std::string fiftyOne = composer->titletField()->text() + "x";
    composer->titletField()->setText(fiftyOne);
    composer->sendBtnClicked(composer->publishButton.get());
    EXPECT_EQ(lastAlert(), "标题不能超过50个字");

    int published = 0;
    // Registered before the send so that the notice cannot be missed; the token is kept for as
    // long as the test listens.
    auto token = NotificationCenter::defaultCenter().addObserver("publishNewHM", [&](const Notification&) { ++published; });
    composer->titletField()->setText(std::string(49, 'a') + "题");
    composer->sendBtnClicked(composer->publishButton.get());
    ASSERT_TRUE(pumpUntil([&] { return published == 1; }));
    auto sent = service().lastRequest("/services/norvo/course/homework/3/publish");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(partText(*sent, "title"), std::string(49, 'a') + "题");
    EXPECT_EQ(partText(*sent, "content"), "今天的作业");
    // The ids are joined by a comma in the order of the choice.
    EXPECT_EQ(partText(*sent, "classes"), "11,12");
    // Nothing was recorded, so the sound part is left out and not sent empty.
    EXPECT_EQ(partText(*sent, "amr"), "(none)");
}

TEST_F(CourseComposerTest, ARefusedPublishKeepsEverythingAndASendRightAfterATakeWaitsAndSendsOnce) {
    auto composer = openComposer();
    choose(*composer);
    composer->titletField()->setText("朗读");
    // The body 0 is the service's refusal, and it has to be told from a successful publish.
    service().setReply("POST", "/services/norvo/course/homework/3/publish", Reply::text("0"));
    composer->mytextView->setText("读课文");
    composer->sendBtnClicked(composer->publishButton.get());
    ASSERT_TRUE(pumpUntil([] {
        auto alert = AlertView::topAlert();
        return alert && alert->message() == "保存失败,请重新发送";
    }));
    // The button, title and classes are as before the send, so the teacher can try again without
    // entering anything twice.
    EXPECT_TRUE(composer->publishButton->isEnabled());
    EXPECT_EQ(composer->titletField()->text(), "朗读");
    EXPECT_EQ(composer->classArray().size(), 2u);
    AlertView::clearVisible();
    service().clearReplies();

    // A take whose conversion has not ended: the send waits under its overlay.
    const Point button = driver->centerOf(*composer->vedioImageView);
    // The button records while it is held, so the finger stays down for 1.2 s and the take ends
    // when it is lifted.
    const int finger = driver->beginTouch(button);
    driver->advance(1.2);
    driver->endTouch(finger);
    ASSERT_FALSE(composer->vedioPath.empty());
    // The real conversion is allowed to end first and the flag is then set back by hand. That way
    // the unfinished state does not depend on how fast the conversion runs.
    pumpUntil([&] { return composer->audioRecord->isWavToAmrCompleted(); });
    BackgroundQueue::shared().waitIdle();
    composer->audioRecord->setIsWavToAmrCompleted(false);
    // Includes the refused publish from above, so the later checks compare with this number and
    // not with zero.
    const auto before = requestsTo("course/homework/3/publish").size();
    composer->sendBtnClicked(composer->publishButton.get());
    driver->pump();
    EXPECT_FALSE(composer->complete);
    // The press is accepted but waits: the button is off and no request has gone out.
    EXPECT_FALSE(composer->publishButton->isEnabled());
    EXPECT_EQ(requestsTo("course/homework/3/publish").size(), before);
    composer->audioRecord->setIsWavToAmrCompleted(true);
    // Sends the waiting homework. The second call stands for a repeated notice of completion,
    // which must not publish it again.
    composer->wavToAmrComplete();
    composer->wavToAmrComplete();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("course/homework/3/publish").size() == before + 1; }));
    // Gives a second request the time to arrive before the count is checked once more.
    settle();
    EXPECT_EQ(requestsTo("course/homework/3/publish").size(), before + 1);
    const auto sent = requestsTo("course/homework/3/publish").back();
    EXPECT_NE(partText(sent, "amr"), "(none)");
    EXPECT_NE(partText(sent, "duration"), "(none)");
}

TEST_F(CourseComposerTest, ALibraryPictureThatCannotBeReadLeavesTheStripAndIsNotSentBlank) {
    auto composer = openComposer();
    choose(*composer);
    composer->titletField()->setText("看图");
    std::vector<PickedAsset> assets;
    for (int i = 0; i < 3; ++i) {
        const auto file = home_ / ("course-library-" + std::to_string(i) + ".png");
        // The file for the second asset is not written, but its path is still handed over, so that
        // picture cannot be read.
        if (i != 1) {
            ASSERT_TRUE(writeFileAtomically(file, Image::imageWithColor(Color::rgba(0.2, 0.4, 0.6), {60, 40})->pngData()));
        }
        assets.push_back(PickedAsset{file});
    }
    AssetsPickerController picker;
    composer->assetsPickerControllerDidFinishPickingAssets(picker, assets);
    // All three take a slot at first; a picture is found to be unreadable only when it is loaded.
    EXPECT_EQ(composer->picNum(), 3);
    // Pressed right after picking. The publish goes out only once it is settled which pictures can
    // be read.
    composer->sendBtnClicked(composer->publishButton.get());
    ASSERT_TRUE(pumpUntil([&] { return !requestsTo("course/homework/3/publish").empty(); }));
    const auto sent = requestsTo("course/homework/3/publish").back();
    int images = 0;
    for (const auto& part : sent.parts) {
        if (part.name != "image") continue;
        ++images;
        const auto picture = Image::imageWithData(part.bytes);
        ASSERT_NE(picture, nullptr);
        // A blank picture one unit wide would decode too, so the size is checked as well as the
        // pointer.
        EXPECT_GT(picture->size().width, 1);
    }
    EXPECT_EQ(images, 2);
    // The unreadable picture leaves the count, the picture array and the strip alike; were one of
    // them to keep it, they would no longer match by index.
    EXPECT_EQ(composer->picNum(), 2);
    EXPECT_EQ(composer->imageArray().size(), 2u);
    int slots = 0;
    for (const auto& sub : composer->picScrollView->subviews())
        if (auto cell = std::dynamic_pointer_cast<ImageView>(sub)) {
            EXPECT_NE(cell->image(), nullptr);
            // The pictures left close up the gap: the first lies at x 10 and the second one
            // kSlotPitch further, where the removed one had been.
            EXPECT_EQ(cell->frame().x(), slots * MVTAddEssayViewController::kSlotPitch + 10);
            ++slots;
        }
    EXPECT_EQ(slots, 2);
}

TEST_F(CourseComposerTest, APictureThatLoadsSendsNothingUntilPublishIsPressed) {
    auto composer = openComposer();
    choose(*composer);
    composer->titletField()->setText("看图");
    const auto file = home_ / "course-library-only.png";
    ASSERT_TRUE(writeFileAtomically(file, Image::imageWithColor(Color::rgba(0.2, 0.4, 0.6), {60, 40})->pngData()));
    AssetsPickerController picker;
    composer->assetsPickerControllerDidFinishPickingAssets(picker, {PickedAsset{file}});
    // Loading runs on its own after the picking, and readyToSend() turns true when it is finished.
    // Nobody has pressed publish up to here.
    ASSERT_TRUE(pumpUntil([&] { return composer->readyToSend(); }));
    // No "正在发送" and the button still reacts: nothing started on its own.
    EXPECT_EQ(composer->sendingHUD(), nullptr);
    EXPECT_TRUE(composer->publishButton->isEnabled());
    // A send started by the loading would have reached the service by the end of this wait.
    settle();
    EXPECT_TRUE(requestsTo("course/homework/3/publish").empty());
    composer->sendBtnClicked(composer->publishButton.get());
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("course/homework/3/publish").size() == 1; }));
}

TEST_F(CourseComposerTest, BackDismissesAtOnceWithOnlyASubjectAndAsksOtherwise) {
    auto composer = openComposer();
    composer->showLists(MVTAddHWViewController::kSubjectButtonTag);
    navigation->popToRootViewController(false);
    composer->returnList(ListChoice::of(Json::array({{{"id", 3}, {"name", "语文"}}})));
    // A returned subject is accepted without any question.
    EXPECT_EQ(AlertView::topAlert(), nullptr);
    composer->titletField()->setText("t");
    // One letter in the title counts as an edit, so going back has to ask before it is given up.
    composer->goback();
    ASSERT_NE(AlertView::topAlert(), nullptr);
    EXPECT_EQ(AlertView::topAlert()->message(), "放弃此次编辑?");
}

}  // namespace
