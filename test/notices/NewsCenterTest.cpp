// The course notification centre against the sample service: pages of ten, empty and bad
// replies, the sentence of each event by role and language, opening rows, the star
// written back, and removing events.
#include "NoticeFixture.h"

#include "notices/MVTNewsCenterViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWSubmitStudentsListViewController.h"
#include "shell/myTableView.h"
#include "support/BannerTakedown.h"
#include "support/ListScrolling.h"

#include "platform/ui/InterfaceLanguage.h"
#include "platform/ui/Label.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// A test that looks at rows signs in and calls open() first: open() keeps the screen in centre and
// waits for its first page, and the helpers that build cells read it from there. Replies are
// prepared through service() before the call that sends the request, and the recorded requests
// then tell which page was asked for.
class NewsCenterTest : public testing_support::NoticeTest {
protected:
    static constexpr const char* kList = "course/notification/list";

    // A first load that does not finish is reported with EXPECT_TRUE, since ASSERT_TRUE cannot be
    // used in a function that returns a value.
    std::shared_ptr<MVTNewsCenterViewController> open() {
        centre = showRoot(std::make_shared<MVTNewsCenterViewController>());
        EXPECT_TRUE(settled());
        return centre;
    }
    // Both signs have to agree: the centre's loading flag is down and its overlay no longer shows.
    // A view without an overlay passes the second test.
    bool settled() {
        return pumpUntil([&] {
            auto hud = ProgressHUD::HUDForView(centre->view());
            return !centre->isLoading() && (!hud || !hud->isShowing());
        });
    }
    std::vector<RecordedRequest> listRequests() { return requestsTo(userId() + "/" + kList); }
    std::string userId() { return MVTAccount::sharedInstance().userId().value_or(""); }
    // What the table does when the last row comes on screen.
    void showLastRow() {
        // Ten rows give row 9. With no rows this is -1, which names no row, so the list must have
        // been filled first.
        const int last = int(centre->dataArray().size()) - 1;
        auto cell = centre->cellForRowAtIndexPath(*centre->mytableview(), {0, last});
        // Calls the delegate method straight, without scrolling. It returns while the page may
        // still be on its way, so callers wait with settled() or look at the load in progress.
        centre->willDisplayCell(*centre->mytableview(), *cell, {0, last});
    }
    std::shared_ptr<View> rowView(int row, int tag) {
        // The cell is asked for afresh, so it shows the centre's present data and not what was
        // last drawn. The result is null when no view has the tag, which is how a missing dot is
        // seen.
        auto cell = centre->cellForRowAtIndexPath(*centre->mytableview(), {0, row});
        return cell->contentView()->viewWithTag(tag);
    }
    void serveList(std::function<Reply(int page)> reply) {
        // The handler runs at each list request, after this call has returned, so it holds its own
        // copy of reply. Whatever reply captures by reference has to live as long. A request
        // without a page parameter is answered as page 0.
        service().route("GET", "services/norvo/%@/course/notification/list", [reply](const RecordedRequest& r) {
            return reply(int(integerValue(r.queryValue("page").value_or("0"))));
        });
    }

    std::shared_ptr<MVTNewsCenterViewController> centre;
};

TEST_F(NewsCenterTest, AFullPageOfTenAsksPageTwoWhoseTwoRowsEndThePaging) {
    signIn("student");
    open();
    EXPECT_EQ(centre->title(), "消息中心");
    ASSERT_EQ(centre->dataArray().size(), 10u);
    EXPECT_TRUE(centre->isHaveMore());
    ASSERT_EQ(listRequests().size(), 1u);
    EXPECT_EQ(listRequests()[0].queryValue("page"), "1");
    EXPECT_EQ(listRequests()[0].queryValue("limit"), "10");

    showLastRow();
    ASSERT_TRUE(settled());
    EXPECT_EQ(centre->dataArray().size(), 12u);
    EXPECT_FALSE(centre->isHaveMore());
    // currentPage() is the page to ask for next: 2 after the first reply and 3 after the second,
    // though page 3 is not requested.
    EXPECT_EQ(centre->currentPage(), 3);
    EXPECT_EQ(listRequests().back().queryValue("page"), "2");

    showLastRow();
    driver->pump();
    EXPECT_EQ(listRequests().size(), 2u);
}

// Scrolling, pulling and coming back reuse the rows' cells, which are cleared and filled
// again each time.
TEST_F(NewsCenterTest, ReusedRowsScrollPullAndComeBackShowingTheirEvents) {
    signIn("student");
    open();
    auto table = centre->mytableview();
    // Counts the labels in the view tree, not the data. A cell that was cleared for reuse and not
    // filled again has a tagged label with empty text, and so drops out of the count.
    auto sentencesShown = [&] {
        return int(driver->findAll([](const View& v) {
                       auto label = dynamic_cast<const Label*>(&v);
                       return label && v.tag() == MVTNewsCenterViewController::kSentenceTag && !label->text().empty();
                   }).size());
    };
    ASSERT_GT(sentencesShown(), 3);
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, table));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, table));
    EXPECT_TRUE(driver->byText("王老师发布了作业"));

    // A page that the scroll asked for is answered first: a pull while a load is under way
    // starts nothing.
    ASSERT_TRUE(waitForReplies());
    ASSERT_TRUE(settled());
    driver->settle();
    // Counted just before the pull, since the scrolling may already have asked for a page: the
    // pull is known by the count growing, not by a fixed number.
    const std::size_t lists = listRequests().size();
    testing_support::pullDown(*driver, table);
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() > lists; }));
    ASSERT_TRUE(settled());
    advance(MVTNewsCenterViewController::kEndLoadingDelay);
    ASSERT_TRUE(pumpUntil([&] { return !centre->reloading(); }));
    EXPECT_GT(sentencesShown(), 3);

    ASSERT_TRUE(driver->tapText("王老师发布了作业"));
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTNHWDetailsViewController>(top()) != nullptr; }));
    driver->settle();
    ASSERT_TRUE(driver->tap(driver->byAccessibilityLabel("返回")));
    ASSERT_TRUE(pumpUntil([&] { return top() == centre; }));
    driver->settle();
    EXPECT_GT(sentencesShown(), 3);
    EXPECT_TRUE(driver->byText("王老师发布了作业"));
}

TEST_F(NewsCenterTest, AnEmptyLaterPageChangesNothingAndAnEmptyRefreshKeepsTheRows) {
    signIn("student");
    bool empty = false;
    serveList([&](int page) {
        // Page 1 holds ten quizzes with ids 100 to 109 until empty is set; other pages are an
        // empty array. The flag is captured by reference and read at each request, so setting it
        // later changes the replies without a new route.
        Json rows = Json::array();
        if (page == 1 && !empty)
            for (int i = 0; i < 10; ++i) rows.push_back({{"type", "course_quiz"}, {"id", 100 + i}, {"name", "王老师"}});
        return Reply::json(rows);
    });
    open();
    showLastRow();
    ASSERT_TRUE(settled());
    EXPECT_EQ(centre->dataArray().size(), 10u);
    // An empty page is not taken for the end: isHaveMore() stays true and currentPage() stays 2,
    // so showing the last row again asks for page 2 once more.
    EXPECT_TRUE(centre->isHaveMore());
    EXPECT_EQ(centre->currentPage(), 2);
    showLastRow();
    ASSERT_TRUE(settled());
    EXPECT_EQ(listRequests().back().queryValue("page"), "2");

    empty = true;
    centre->reloadTableViewDataSource();
    ASSERT_TRUE(settled());
    EXPECT_EQ(listRequests().back().queryValue("page"), "1");
    EXPECT_EQ(centre->dataArray().size(), 10u);
    advance(MVTNewsCenterViewController::kEndLoadingDelay);
    EXPECT_TRUE(pumpUntil([&] { return !centre->reloading(); }));
}

TEST_F(NewsCenterTest, APullWhilePageTwoIsOnItsWayIsDroppedAndThePageIsAppended) {
    signIn("student");
    open();
    Reply slow = Reply::json(Json::array({{{"type", "course_quiz"}, {"id", 7}, {"name", "王老师"}}}));
    // The reply is held back until release() is called, which stops the load midway. The test
    // keeps its own pointer to the hold in slow and lets go through that.
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/" + userId() + "/course/notification/list", slow);
    showLastRow();
    ASSERT_TRUE(centre->isLoading());
    // The dropped pull may leave no trace: reloading() stays down, so no pull is left waiting for
    // its end, and currentPage() stays 2. The result is 10 + 1 rows from two requests.
    centre->reloadTableViewDataSource();
    EXPECT_FALSE(centre->reloading());
    EXPECT_EQ(centre->currentPage(), 2);
    slow.hold->release();
    ASSERT_TRUE(settled());
    // The late page counts as page 2, not as a new page 1 that would replace the rows.
    EXPECT_EQ(centre->dataArray().size(), 11u);
    EXPECT_EQ(centre->currentPage(), 3);
    ASSERT_EQ(listRequests().size(), 2u);
    EXPECT_EQ(listRequests().back().queryValue("page"), "2");
}

TEST_F(NewsCenterTest, BadRepliesShowTheFailureBannerAndKeepTheRows) {
    signIn("teacher");
    open();
    ASSERT_EQ(centre->dataArray().size(), 10u);
    // Five ways to fail: text that is not JSON, an object in place of a list, a list whose items
    // are not objects, a valid list under status 500, and 3 MiB of opening brackets, a nesting
    // that could exhaust the stack of a parser that recurses at each level.
    const std::vector<Reply> replies = {
        Reply::text("<html>busy</html>", "text/html"),
        Reply::json({{"list", Json::array()}}),
        Reply::json(Json::array({1, 2, 3})),
        Reply::json(Json::array(), 500),
        Reply::text(std::string(3 * 1024 * 1024, '['), "application/json"),
    };
    for (const auto& reply : replies) {
        service().setReply("GET", "/services/norvo/1001/course/notification/list", reply);
        centre->reloadTableViewDataSource();
        ASSERT_TRUE(settled());
        EXPECT_EQ(bannerText(), "请求失败,请稍后再试");
        EXPECT_EQ(centre->dataArray().size(), 10u);
        advance(MVTNewsCenterViewController::kEndLoadingDelay);
        EXPECT_TRUE(pumpUntil([&] { return !centre->reloading(); }));
        // Taken down so that the next round reads its own banner and cannot pass on the text left
        // by this one.
        testing_support::takeDownNetworkBanner();
    }
    Reachability::setOverride(ReachabilityState::offline());
    centre->reloadTableViewDataSource();
    ASSERT_TRUE(settled());
    EXPECT_EQ(bannerText(), "没有网络,请检查网络连接");
    EXPECT_EQ(centre->dataArray().size(), 10u);
}

TEST_F(NewsCenterTest, SentencesByTypeRoleAndLanguage) {
    // The space inside the name tells the languages apart: the Chinese sentences show 王老师 without
    // it, the English ones keep 王 老师 as sent.
    const Json homework = {{"type", "course_homework"}, {"name", "王 老师"}};
    const Json quiz = {{"type", "course_quiz"}, {"name", "王 老师"}};
    const Json lesson = {{"type", "course_media"}, {"name", "王 老师"}};
    const Json other = {{"type", "course_exam"}, {"name", "王 老师"}};
    struct Case {
        Json row;
        std::string role, language, sentence;
    };
    const std::string zh = InternationalControl::kChinese, en = InternationalControl::kEnglish;
    // Type and role choose the sentence together. In the homework and quiz cases teacher and admin
    // read that a student handed something in, student and parent that the named teacher published
    // it. A lesson reads as published for the teacher too, and a type without a sentence of its
    // own leaves just the name.
    const std::vector<Case> cases = {
        {homework, "student", zh, "王老师发布了作业"},
        {homework, "teacher", zh, "有学生提交了作业"},
        {homework, "admin", zh, "有学生提交了作业"},
        {quiz, "parent", zh, "王老师发布了测验"},
        {quiz, "teacher", zh, "有学生提交了测验"},
        {lesson, "teacher", zh, "王老师发布了微课"},
        {other, "student", zh, "王老师"},
        {homework, "student", en, "王 老师 published Homework"},
        {homework, "teacher", en, " A student handed in Homework"},
        {quiz, "student", en, "王 老师 publishedTests"},
        {lesson, "student", en, "王 老师 published a lesson"},
    };
    for (const auto& c : cases) {
        InternationalControl::setUserlanguage(c.language, false);
        EXPECT_EQ(MVTNewsCenterViewController::sentenceFor(CourseEvent::fromJson(c.row), c.role, c.language), c.sentence)
            << c.row.dump() << " " << c.role << " " << c.language;
    }
}

TEST_F(NewsCenterTest, AStudentOpensTheHomeworkWhoseStarComesBackAndTheDotGoes) {
    signIn("student");
    open();
    // Row 0: homework 5001, unread, not starred.
    EXPECT_TRUE(rowView(0, MVTNewsCenterViewController::kDotTag));
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(rowView(0, MVTNewsCenterViewController::kSentenceTag))->text(),
              "王老师发布了作业");
    centre->didSelectRowAtIndexPath(*centre->mytableview(), {0, 0});
    auto details = std::dynamic_pointer_cast<MVTNHWDetailsViewController>(top());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->hwId(), "5001");
    EXPECT_FALSE(details->isStar());
    // The cast matters: the delegate base may lie at another address than the centre object
    // itself, so both pointers are compared as the same type.
    EXPECT_EQ(details->delegate().get(), static_cast<MVTNHWDetailsViewDelegate*>(centre.get()));
    // Starred on the details: the homework store has it, and the centre opens it so again.
    ASSERT_TRUE(pumpUntil([&] { return details->starButton() && details->starButton()->isEnabled(); }));
    ASSERT_TRUE(driver->tap(details->starButton()));
    ASSERT_TRUE(pumpUntil([&] { return details->starButton()->isUserInteractionEnabled(); }));
    EXPECT_TRUE(details->starButton()->isSelected());
    details->delegate()->didReadHomework();
    details->delegate()->reloadNewHomeworkData();
    navigation->popViewController(false);
    driver->pump();
    EXPECT_FALSE(rowView(0, MVTNewsCenterViewController::kDotTag));

    centre->didSelectRowAtIndexPath(*centre->mytableview(), {0, 0});
    details = std::dynamic_pointer_cast<MVTNHWDetailsViewController>(top());
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isStar());
    EXPECT_EQ(centre->didSelectedIndex(), 0);
    EXPECT_TRUE(requestsTo("remove/notification").empty());
}

TEST_F(NewsCenterTest, ATeacherOpensTheHandInsAndAQuizOpensNothing) {
    signIn("teacher");
    open();
    centre->didSelectRowAtIndexPath(*centre->mytableview(), {0, 2});  // quiz 5101
    driver->pump();
    EXPECT_EQ(top(), centre);
    // The quiz is marked read although no screen opened, so the mark does not depend on a screen
    // reporting back.
    EXPECT_TRUE(centre->dataArray().at(2).read);

    centre->didSelectRowAtIndexPath(*centre->mytableview(), {0, 4});  // homework 5003
    // The role picks the screen: the kind of event that opens the details for a student opens the
    // list of hand-ins for a teacher.
    auto handIns = std::dynamic_pointer_cast<MVTNHWSubmitStudentsListViewController>(top());
    ASSERT_TRUE(handIns);
    EXPECT_EQ(handIns->hwId(), "5003");
    EXPECT_TRUE(handIns->isNewsCenter());
    EXPECT_EQ(handIns->subCount(), "作文（第1周）");
}

// A row swiped to the left offers the system's delete button, which reads in the interface
// language as the platform's own texts do.
TEST_F(NewsCenterTest, ASwipedRowsDeleteButtonReadsInTheInterfaceLanguage) {
    // The source is a function that reads the current bundle each time it is called, so one
    // registration serves both languages of the loop.
    setInterfaceLanguageSource([] { return InternationalControl::bundle()->code(); });
    struct Case {
        const char* language;
        const char* title;
    } cases[] = {{InternationalControl::kChinese, "删除"}, {InternationalControl::kEnglish, "Delete"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        InternationalControl::setUserlanguage(c.language, false);
        signIn("student");
        open();
        auto cell = testing_support::swipeRowLeft(*driver, *centre->mytableview(), {0, 0});
        ASSERT_TRUE(cell && cell->showingDeleteConfirmation());
        EXPECT_EQ(cell->deleteConfirmationButton()->currentTitle(), c.title);
        EXPECT_NE(driver->dump().find(std::string("\"") + c.title + "\""), std::string::npos);
    }
    setInterfaceLanguageSource(nullptr);
}

TEST_F(NewsCenterTest, RemovingSendsTheIdAndTheRowGoesOnlyWhenTheServiceAnswered) {
    signIn("teacher");
    open();
    const std::string first = centre->dataArray().idAt(0);

    Reachability::setOverride(ReachabilityState::offline());
    centre->commitEditingStyle(*centre->mytableview(), TableViewCellEditingStyle::Delete, {0, 0});
    EXPECT_TRUE(pumpUntil([&] { return bannerText() == "没有网络,请检查网络连接"; }));
    EXPECT_EQ(centre->dataArray().size(), 10u);
    Reachability::setOverride(ReachabilityState::viaWifi());

    service().setReply("GET", "/services/norvo/1001/remove/notification", Reply::text("no", "text/plain", 500));
    centre->commitEditingStyle(*centre->mytableview(), TableViewCellEditingStyle::Delete, {0, 0});
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->message(), "删除失败,请重新删除");
    EXPECT_EQ(centre->dataArray().size(), 10u);
    AlertView::clearVisible();

    // The rows are refreshed while the removal runs: the removed event is found by its id.
    service().clearReplies();
    Reply slow = Reply::json({{"success", 1}});
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/1001/remove/notification", slow);
    centre->commitEditingStyle(*centre->mytableview(), TableViewCellEditingStyle::Delete, {0, 0});
    // Two requests: the refused one and this one. The offline attempt sent none.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("1001/remove/notification").size() == 2; }));
    // The removal waits under its own overlay.
    ASSERT_TRUE(centre->waitingOverlay());
    EXPECT_EQ(centre->waitingOverlay()->labelText(), "正在删除");
    // The refresh puts event 1 in front, so the event being removed, 5001, moves from row 0 to row
    // 1. Going by the old index would take away event 1; found by id, 5001 goes and 1 stays.
    serveList([](int) { return Reply::json(Json::array({{{"type", "course_quiz"}, {"id", 1}}, {{"type", "course_homework"}, {"id", 5001}}})); });
    centre->reloadTableViewDataSource();
    // The refresh is handled while the removal is still held, so a removal under way does not
    // block loading.
    ASSERT_TRUE(pumpUntil([&] { return centre->dataArray().size() == 2; }));
    slow.hold->release();
    ASSERT_TRUE(pumpUntil([&] { return centre->dataArray().size() == 1; }));
    EXPECT_EQ(centre->dataArray().idAt(0), "1");
    EXPECT_EQ(requestsTo("1001/remove/notification").back().queryValue("ids"), first);
    EXPECT_FALSE(driver->alert());
    EXPECT_FALSE(centre->waitingOverlay());
}

}  // namespace
