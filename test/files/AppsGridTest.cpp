// The Apps tab's grid: launchers hidden by exact codes, the class files screen per user,
// and the join-a-class prompt in its place for a user in no class.
#include "FilesFixture.h"

#include "account/MVTInterClassViewController.h"
#include "files/MVTFilesManagersViewController.h"
#include "me/MVTAppsViewController.h"

#include "platform/ui/Button.h"

using namespace platform;

namespace {

class AppsGridTest : public testing_support::FilesTest {};

// A new controller is built for each row, so its sections follow from that row's codes. The second
// half keeps one controller and changes the user under it.
TEST_F(AppsGridTest, AppsGridHidesByExactCodesAndOpensClassFilesPerUser) {
    struct Case {
        std::string hidden;
        std::vector<std::string> sections;
        // Launchers expected in the first section; not looked at when the row expects no sections.
        std::size_t classLaunchers;
    } cases[] = {
        {"", {"班级", "教育服务"}, 4},
        {"banjitongzhi,banjiwenjian,banjixiangce", {"班级", "教育服务"}, 1},
        {"banjitongzhi,banjiwenjian,banjixiangce,zuoye,jiaoyufuwu", {}, 0},
        {"Banjiwenjian, zuoye", {"班级", "教育服务"}, 4},
    };
    // The first section starts with four launchers. Hiding three leaves 4 - 3 = 1, and hiding the
    // fourth as well removes the whole section, as jiaoyufuwu does for the other one. In the last
    // row the capital B and the space before zuoye keep both codes from matching, so all four
    // stay.
    for (const auto& c : cases) {
        signIn("teacher");
        MVTAccount::sharedInstance().setHideAppString(c.hidden);
        auto apps = std::make_shared<MVTAppsViewController>();
        // Called for its effect: the view has to be loaded before the sections are read.
        apps->view();
        std::vector<std::string> titles;
        for (const auto& t : apps->titleArray()) titles.push_back(t);
        EXPECT_EQ(titles, c.sections) << c.hidden;
        // With no sections there is no element 0 to read.
        if (!c.sections.empty()) {
            EXPECT_EQ(apps->appsArray()[0].size(), c.classLaunchers) << c.hidden;
        }
    }
    // The codes sit on the shared account and would otherwise outlive the loop.
    MVTAccount::sharedInstance().setHideAppString("");
    signIn("teacher");
    auto apps = showRoot(std::make_shared<MVTAppsViewController>());
    auto first = apps->classFile();
    ASSERT_TRUE(first);
    // Appearing again for the same user keeps the class files screen; after a change of user the
    // next appearance must replace it.
    apps->viewWillAppear(false);
    EXPECT_EQ(apps->classFile(), first);
    signIn("student");
    apps->viewWillAppear(false);
    EXPECT_NE(apps->classFile(), first);
}

TEST_F(AppsGridTest, ClassFilesAskAUserInNoClassToJoinFirstAndOpenTheHeldScreenOtherwise) {
    struct Case {
        std::string role;
        std::string classId;
        std::string message;  // empty: the class files open
        std::size_t buttons;
    } cases[] = {
        {"parent", "", "您的孩子没有加入班级，请让孩子加入班级", 1},
        {"student", "", "请先加入班级，可以查看和分享更多精彩", 2},
        {"teacher", "", "请先加入班级，可以查看和分享更多精彩", 2},
        {"teacher", "11,12", "", 0},
    };
    for (const auto& c : cases) {
        signIn(c.role);
        // Set after signIn, so that the row's class is the one that counts.
        MVTAccount::sharedInstance().setClassId(c.classId);
        auto apps = showRoot(std::make_shared<MVTAppsViewController>());
        auto launcher = std::dynamic_pointer_cast<Button>(driver->byAccessibilityValue("班级文件"));
        ASSERT_TRUE(launcher) << c.role;
        ASSERT_TRUE(driver->tap(launcher));
        advance(1);
        if (c.message.empty()) {
            auto stack = std::dynamic_pointer_cast<NavigationController>(apps->presentedViewController());
            ASSERT_TRUE(stack);
            // The screen shown is the very instance the controller holds, not a second one.
            EXPECT_EQ(stack->topViewController(), apps->classFile());
            apps->dismissViewController(false);
            continue;
        }
        // The prompt comes first: nothing may be presented until it is answered.
        EXPECT_FALSE(apps->presentedViewController()) << c.role;
        auto alert = driver->alert();
        ASSERT_TRUE(alert) << c.role;
        EXPECT_EQ(alert->tag(), 10010);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->numberOfButtons(), static_cast<long>(c.buttons)) << c.role;
        driver->pressAlertButton(0);
        advance(1);
        // "确定" leads to the join-a-class screen, except for a parent, who cannot join for the child.
        auto stack = std::dynamic_pointer_cast<NavigationController>(apps->presentedViewController());
        // False both when nothing was presented and when the top screen is of another type, so a
        // parent's row passes only if the join screen stays away.
        EXPECT_EQ(stack && std::dynamic_pointer_cast<MVTInterClassViewController>(stack->topViewController()),
                  c.role != "parent")
            << c.role;
        // Takes the presented screen down before the next row puts up its own root.
        if (stack) apps->dismissViewController(false);
        driver->pump();
    }
}

}  // namespace
