// Walks every screen a tap reaches, signed in as each sample user: from the tabs and from
// every screen the automation's "launch" opens. Fails on a crash or an abort (the path is
// printed), a main thread busy for more than 2 s with one event, an opened screen with no
// way back, a raw service reply shown as text, a placeholder ("(null)", "<null>", "null",
// "NaN", the time 0) and a missing picture resource; and the same walks again with a
// service whose replies give no values.

#include "Explorer.h"
#include "RoadFixture.h"

#include "core/Routes.h"

#include "platform/ui/NavigationController.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/resource.h>

using namespace platform;

namespace {

// The screens the Apps tab opens, whether or not its grid shows a launcher for them.
const char* const kLaunches[] = {"作业", "测验", "微课", "课程表", "班级相册", "班级文件", "本地信息", "班级通知", "学校通知"};

class ExplorerTest : public testing_support::RoadTest {
protected:
    bool mayUseServiceApart() const override { return true; }

    // The app's first screen after sign-in: the tab bar, or (for a user without a class)
    // the join screen.
    bool signedIn() const {
        auto root = app->window() ? app->window()->rootViewController() : nullptr;
        return tabBar() != nullptr || (root && root->asNavigationController() && !loginShowing());
    }
    bool loginShowing() const { return driver && driver->byPlaceholder("用户名/邮箱/手机号") != nullptr; }

    // Starts the app (again) and signs in through the login screen when it asks. Walking
    // without values, the service answers the sign-in with its values and every reply
    // after it without.
    bool launchSignedIn() {
        if (withoutValues_) service().setWithoutValues(false);
        start();
        driver->advance(2.0);
        if (loginShowing()) {
            if (run("tap 用户名/邮箱/手机号\ntype " + user_ + "\ntap 密 码\ntype " + password_ + "\ntap 登录\n") != 0)
                return false;
        }
        const bool ok = pumpUntil([this] {
            driver->advance(0.05);
            return signedIn();
        }, 20.0);
        if (withoutValues_) service().setWithoutValues(true);
        driver->settle();
        if (explorer_) explorer_->setDriver(*driver);
        return ok;
    }

    void walk(const std::string& user, const std::string& password) {
        user_ = user;
        password_ = password;
        clearUnknownRequests();
        ASSERT_TRUE(launchSignedIn()) << messages.str();
        walkSignedIn(user);
    }
    // The same walk with every reply after the sign-in giving no values (null, "<null>"
    // or missing by turns, the ids kept): each screen shows its empty forms, never a
    // placeholder or the time 0.
    void walkWithoutValues(const std::string& user, const std::string& password) {
        if (!service_) GTEST_SKIP() << "the service runs apart";
        withoutValues_ = true;
        walk(user, password);
    }

    void walkSignedIn(const std::string& user) {
        explorer::Explorer explorer(*driver, [this] { return launchSignedIn(); });
        explorer_ = &explorer;
        if (!tabBar()) {
            explorer.walkFront("first screen");
            // Join the sample class the way a person does (with the service's values: the
            // join is a step of the road, not a screen under test), then walk the tabs.
            if (withoutValues_) service().setWithoutValues(false);
            ASSERT_EQ(run("tap 输入班级编号\ntype 300101\ntap 完成\n"), 0) << messages.str();
            ASSERT_TRUE(waitFor([] { return AlertView::topAlert() != nullptr; }));
            ASSERT_EQ(run("alert 1\n"), 0) << messages.str();
            ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; }));
            if (withoutValues_) service().setWithoutValues(true);
        }
        explorer.walkTabs([this] {
            // The bar's buttons from left to right, by the tab each selects.
            const std::pair<const char*, long> order[] = {{"动态", 0}, {"消息", 1}, {"联系人", 4}, {"发现", 2}, {"我", 3}};
            std::vector<std::pair<std::string, std::shared_ptr<View>>> buttons;
            if (auto tabs = tabBar())
                for (const auto& [name, tab] : order) buttons.emplace_back(name, tabs->buttonForTab(tab));
            return buttons;
        });
        for (const char* name : kLaunches) explorer.walkLaunch(name);
        explorer_ = nullptr;

        const auto f = explorer.figures();
        std::printf("explorer %s: %zu screens, %zu controls, %zu events, %.1f s\n", user.c_str(), f.screens,
                    f.controls, f.events, f.seconds);
        std::string screens;
        for (const auto& name : explorer.screens()) screens += (screens.empty() ? "" : ", ") + name;
        std::printf("  screens: %s\n", screens.c_str());
        // The peak of this process, which holds the sample service and its data beside the app:
        // a figure to watch. The app's own aim (150 MB on a school's old computer) is measured
        // by bench/feed.cpp, with the app alone in its process.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);  // the peak resident size, in kB
        std::printf("  peak memory %.0f MB (app and sample service together)\n", double(usage.ru_maxrss) / 1024);
        std::fflush(stdout);
        for (const auto& fault : explorer.faults()) ADD_FAILURE() << fault;
        // Every request of every screen went by a route of the table.
        for (const auto& request : unknownRequests()) ADD_FAILURE() << "a request outside the table of routes: " << request;
    }

    std::string user_, password_;
    bool withoutValues_ = false;
    explorer::Explorer* explorer_ = nullptr;
};

TEST_F(ExplorerTest, Teacher) { walk("teacher", "teacher123"); }
TEST_F(ExplorerTest, Student) { walk("student", "student123"); }
TEST_F(ExplorerTest, Parent) { walk("parent", "parent123"); }
TEST_F(ExplorerTest, Newcomer) { walk("newcomer", "newcomer123"); }
TEST_F(ExplorerTest, TeacherWithoutValues) { walkWithoutValues("teacher", "teacher123"); }
TEST_F(ExplorerTest, StudentWithoutValues) { walkWithoutValues("student", "student123"); }
TEST_F(ExplorerTest, ParentWithoutValues) { walkWithoutValues("parent", "parent123"); }
TEST_F(ExplorerTest, NewcomerWithoutValues) { walkWithoutValues("newcomer", "newcomer123"); }

}  // namespace
