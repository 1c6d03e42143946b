// The Apps grid's homework launcher: hidden by "zuoye", its red dot, and what a tap does.
#include "HomeworkFixture.h"

#include "homework/MVTNewHWListViewController.h"
#include "me/MVTAppsViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"

using namespace platform;

namespace {

// Opens the Apps grid as the root screen for a given role and a given list of hidden codes, then
// finds the homework launcher by its accessibility value and checks its place, its red dot and the
// list a tap presents. Role and hidden codes go into the shared account before the grid is built,
// and the new-homework flag is set there afterwards. The fixture's count of "markUpside"
// notifications shows whether a tap announced that the flag was cleared.
class HomeworkLauncherTest : public testing_support::HomeworkTest {
protected:
    std::shared_ptr<MVTAppsViewController> openApps(const std::string& role, const std::string& hidden = "") {
        signIn(role);
        MVTAccount::sharedInstance().setHideAppString(hidden);
        apps = showRoot(std::make_shared<MVTAppsViewController>());
        // Forces the table to lay out its cells now, since the launcher is searched for among the
        // views.
        apps->mytableview()->layoutIfNeeded();
        return apps;
    }
    std::shared_ptr<Button> launcher() {
        return std::dynamic_pointer_cast<Button>(driver->byAccessibilityValue("作业"));
    }
    // Needs a visible launcher, as it does not check for null. It counts the dots instead of
    // looking one up, because a lookup by tag would not notice a second one.
    int dots() {
        auto button = launcher();
        int count = 0;
        for (const auto& sub : button->subviews()) count += sub->tag() == MVTAppsViewController::kDotTag;
        return count;
    }
    // Gives null when nothing is presented, when what is presented is no navigation stack, or when
    // the stack's root is another screen.
    std::shared_ptr<MVTNewHWListViewController> presentedList() {
        driver->settle();
        auto presented = apps->presentedViewController();
        auto stack = presented ? presented->asNavigationController() : nullptr;
        if (!stack || stack->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<MVTNewHWListViewController>(stack->viewControllers().front());
    }

    std::shared_ptr<MVTAppsViewController> apps;
};

TEST_F(HomeworkLauncherTest, TheLauncherIsHiddenByItsCodeOnly) {
    openApps("student", "banjitongzhi,banjiwenjian,banjixiangce,jiaoyufuwu,homeSquare");
    EXPECT_EQ(apps->titleArray(), std::vector<std::string>{"班级"});
    ASSERT_NE(launcher(), nullptr);
    EXPECT_EQ(launcher()->frame(), Rect(0, 0, 80, 60));
    EXPECT_NE(driver->byText("作业"), nullptr);

    openApps("student", "banjitongzhi,banjiwenjian,zuoye,banjixiangce,jiaoyufuwu");
    // With the launcher gone too, nothing of the section is left, and its title goes as well.
    EXPECT_TRUE(apps->titleArray().empty());
    EXPECT_EQ(launcher(), nullptr);
    // Another letter case, or blanks around it, hides nothing.
    openApps("student", "ZUOYE, zuoye");
    EXPECT_NE(launcher(), nullptr);
}

TEST_F(HomeworkLauncherTest, TheRedDotFollowsTheNewHomeworkFlagAndIsNeverDoubled) {
    openApps("teacher");
    EXPECT_EQ(dots(), 0);
    MVTAccount::sharedInstance().setNewHM(true);
    apps->reloadView();
    // Reloading twice is the point: a dot added without regard to the one already there would
    // count 2.
    apps->reloadView();
    apps->mytableview()->layoutIfNeeded();
    EXPECT_EQ(dots(), 1);
    auto dot = launcher()->viewWithTag(MVTAppsViewController::kDotTag);
    // The launcher is 80 points wide, so the dot starts right at its right edge.
    EXPECT_EQ(dot->frame(), Rect(80, 10, 10, 10));
    MVTAccount::sharedInstance().setNewHM(false);
    apps->reloadView();
    apps->mytableview()->layoutIfNeeded();
    EXPECT_EQ(dots(), 0);
}

TEST_F(HomeworkLauncherTest, AParentsTapClearsTheFlagFirstAndEveryRoleGetsTheList) {
    openApps("parent");
    // The flag is set after the grid was built, so the tap has to read it from the account, not
    // from what the grid shows.
    MVTAccount::sharedInstance().setNewHM(true);
    ASSERT_TRUE(driver->tap(launcher()));
    EXPECT_FALSE(MVTAccount::sharedInstance().newHM());
    EXPECT_EQ(markUpsides, 1);
    auto parentList = presentedList();
    ASSERT_NE(parentList, nullptr);
    parentList->goback();
    driver->settle();

    for (const char* role : {"student", "teacher"}) {
        openApps(role);
        MVTAccount::sharedInstance().setNewHM(true);
        // The count runs on through the whole test and already holds the parent's tap, so each
        // role is compared with the value just before its own.
        const int before = markUpsides;
        ASSERT_TRUE(driver->tap(launcher()));
        EXPECT_TRUE(MVTAccount::sharedInstance().newHM()) << role;
        EXPECT_EQ(markUpsides, before) << role;
        auto list = presentedList();
        ASSERT_NE(list, nullptr) << role;
        // The list's back button closes the presentation again.
        list->goback();
        driver->settle();
        // The presentation must be gone, or the grid would still be covered.
        EXPECT_EQ(apps->presentedViewController(), nullptr) << role;
    }
}

}  // namespace
