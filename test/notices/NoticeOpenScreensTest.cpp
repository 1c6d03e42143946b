// A reminder sent on a notice's read status is seen at once on the other open read status
// of the same notice, with no list asked again: both draw the one read status the notices'
// store holds, into which the store writes the reminder.
#include "NoticeFixture.h"
#include "notices/ClassNoticeActions.h"

#include "notices/MVTNewsCenterViewController.h"
#include "notices/MVTPriNotViewController.h"
#include "notices/NotiViewController.h"
#include "shell/myTableView.h"
#include "support/ListScrolling.h"

#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

class NoticeOpenScreensTest : public testing_support::NoticeTest {
protected:
    static constexpr const char* kReaders = "class/notice/7102/read/user/list";

    // The pictures the unread rows of a read status show, as it draws them now.
    static std::vector<std::string> unreadPictures(MVTPriNotViewController& screen) {
        std::vector<std::string> pictures;
        auto table = screen.priTableView();
        table->layoutIfNeeded();
        for (int row = 0; row < screen.numberOfRowsInSection(*table, 0); ++row) {
            auto cell = std::dynamic_pointer_cast<MVTPriNotCell>(table->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
            pictures.push_back(cell ? cell->statusName() : "(not shown)");
        }
        return pictures;
    }
};

TEST_F(NoticeOpenScreensTest, AReminderSentOnOneReadStatusIsSeenAtOnceOnTheOtherOpenOne) {
    signIn("teacher");
    const Notice notice = Notice::fromJson({{"id", 7102}, {"uid", 1001}});
    auto below = std::make_shared<MVTPriNotViewController>();
    below->setItemDic(notice);
    showRoot(below);
    ASSERT_TRUE(pumpUntil([&] { return below->priTableView() && below->unreadList().size() == 5; }));
    auto above = std::make_shared<MVTPriNotViewController>();
    above->setItemDic(notice);
    navigation->pushViewController(above, false);
    ASSERT_TRUE(pumpUntil([&] { return above->priTableView() && above->unreadList().size() == 5; }));
    ASSERT_TRUE(waitForQuiet());
    driver->settle();
    const std::vector<std::string> before(5, "no_read");
    ASSERT_EQ(unreadPictures(*below), before);

    // By touch on the screen on top: the reminder mode, two receivers ticked off, 私信通知.
    service().clearRequests();
    ASSERT_TRUE(driver->tap(above->leakButton()));
    driver->settle();
    for (int row : {0, 2}) {
        auto cell = std::dynamic_pointer_cast<MVTPriNotCell>(
            above->priTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver->tap(cell->checkBtn()));
    }
    ASSERT_TRUE(driver->tap(above->headView()->viewWithTag(MVTPriNotViewController::kLetterTag)));
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->message(), "发送成功");
    AlertView::clearVisible();

    const std::vector<std::string> reminded = {"no_read", "lettered", "no_read", "lettered", "lettered"};
    EXPECT_EQ(unreadPictures(*above), reminded);
    EXPECT_EQ(unreadPictures(*below), reminded) << "the other open read status";
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    EXPECT_EQ(top(), below);
    EXPECT_EQ(unreadPictures(*below), reminded);
    EXPECT_TRUE(requestsTo(kReaders).empty()) << "the read status was asked again";
}

// An event of the notification centre removed by a swipe on one open centre is gone at once
// from the other open one: both list the one event the notices' store holds, and the store
// takes it out of every list.
TEST_F(NoticeOpenScreensTest, AnEventRemovedOnOneOpenCentreIsGoneAtOnceFromTheOther) {
    signIn("teacher");
    const std::string list = "1001/course/notification/list";
    auto loaded = [this](MVTNewsCenterViewController& centre) {
        return pumpUntil([&] {
            auto hud = ProgressHUD::HUDForView(centre.view());
            return !centre.isLoading() && !centre.dataArray().empty() && (!hud || !hud->isShowing());
        });
    };
    auto below = showRoot(std::make_shared<MVTNewsCenterViewController>());
    ASSERT_TRUE(loaded(*below));
    auto above = std::make_shared<MVTNewsCenterViewController>();
    navigation->pushViewController(above, false);
    ASSERT_TRUE(loaded(*above));
    driver->settle();
    const std::size_t listed = below->dataArray().size();
    const std::string removed = above->dataArray().idAt(0);
    ASSERT_EQ(below->dataArray().idAt(0), removed);

    // A finger swipes the first row of the centre on top and taps its delete button.
    service().clearRequests();
    auto cell = testing_support::swipeRowLeft(*driver, *above->mytableview(), {0, 0});
    ASSERT_TRUE(cell && cell->showingDeleteConfirmation());
    ASSERT_TRUE(driver->tap(cell->deleteConfirmationButton()));
    ASSERT_TRUE(pumpUntil([&] { return !ClassNoticeActions::removingEvent(removed); }));
    ASSERT_TRUE(waitForQuiet());
    driver->settle();

    // The tables themselves hold one row less: they were drawn again.
    for (auto* centre : {above.get(), below.get()}) {
        EXPECT_EQ(centre->dataArray().rowOf(removed), -1);
        EXPECT_EQ(centre->mytableview()->numberOfRowsInSection(0), int(listed - 1));
    }
    // The centre on top goes; the one below shows what it drew.
    navigation->popViewController(false);
    driver->settle();
    EXPECT_EQ(top(), below);
    EXPECT_EQ(below->mytableview()->numberOfRowsInSection(0), int(listed - 1));
    EXPECT_EQ(requestsTo("1001/remove/notification").size(), 1u);
    for (const auto& asked : requestsTo(list)) ADD_FAILURE() << "a centre asked for its events again: page " << asked.queryValue("page").value_or("");
}

// A notice read afresh by a pull on one open list of a class is seen as it is now on the
// other open list of the same class once the person goes back to it, with no list asked
// again: both draw the one notice the store holds.
TEST_F(NoticeOpenScreensTest, ANoticeReadAfreshOnOneOpenListIsSeenOnTheOtherWithoutAskingAgain) {
    signIn("teacher");
    const std::string firstPage = "user/1001/class/11/notice/1";
    std::string title = "运动会安排";
    service().route("GET", "services/norvo/user/%@/class/%@/notice/%@", [&title](const RecordedRequest&) {
        return Reply::json(Json::array(
            {{{"id", 501}, {"uid", 1001}, {"name", "王老师"}, {"title", title}, {"dateline", 1767500000}},
             {{"id", 502}, {"uid", 1001}, {"name", "王老师"}, {"title", "家长会"}, {"dateline", 1767400000}}}));
    });
    const NoticeClass classDic = NoticeClass::named("11", "一班");
    auto loaded = [this](NotiViewController& list) {
        return pumpUntil([&] { return !list.isloading() && list.myArray().size() == 2; });
    };
    auto below = showRoot(NotiViewController::initWithClassDic(classDic));
    ASSERT_TRUE(loaded(*below));
    auto above = NotiViewController::initWithClassDic(classDic);
    above->setFromWhere(true);
    navigation->pushViewController(above, false);
    ASSERT_TRUE(loaded(*above));
    ASSERT_TRUE(waitForQuiet());
    driver->settle();
    ASSERT_TRUE(driver->byText("运动会安排"));

    // The notice changed on the service; a finger pulls the list on top down.
    title = "运动会改到周五";
    service().clearRequests();
    testing_support::pullDown(*driver, above->mytableview());
    ASSERT_TRUE(pumpUntil([&] { return !requestsTo(firstPage).empty() && !above->isloading(); }));
    ASSERT_TRUE(waitForQuiet());
    driver->settle();
    EXPECT_TRUE(driver->byText("运动会改到周五"));

    ASSERT_TRUE(driver->goBack());
    driver->settle();
    ASSERT_EQ(top(), below);
    EXPECT_TRUE(driver->byText("运动会改到周五")) << "the list below";
    EXPECT_FALSE(driver->byText("运动会安排")) << "the list below";
    EXPECT_TRUE(driver->byText("家长会"));
    EXPECT_EQ(requestsTo(firstPage).size(), 1u) << "a list asked again";
}

}  // namespace
