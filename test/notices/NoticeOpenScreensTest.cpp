// A reminder sent on a notice's read status is seen at once on the other open read status
// of the same notice, with no list asked again: both draw the one read status the notices'
// store holds, into which the store writes the reminder.
#include "NoticeFixture.h"

#include "notices/MVTPriNotViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"

using namespace platform;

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
    const Json notice = {{"id", 7102}, {"uid", 1001}};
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

}  // namespace
