// The personal space's road, driven through the automation against the sample service:
// 李明 taps 王老师's picture on a post of 动态 and finds her space, scrolls its timeline, votes in it and
// opens her profile from the avatar; both screens are saved as pictures.

#include "RoadFixture.h"

#include "feed/MVTHomeViewController.h"
#include "me/MVTPathView.h"
#include "me/MVTPersonDetailViewController.h"
#include "me/MVTTimeSpaceCell.h"
#include "me/MVTTimeSpaceViewController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {

// The helpers find screens by casting controllers, which gives null for any other type, so the
// test can poll them until the wanted screen is on top. Scripts and taps provide the input, while
// the space's own controller is read to tell when a step has finished. The steps build on each
// other: the vote is looked up in the rows loaded when the space opened, and the list must be back
// at its start before the avatar is tapped.
class SpaceRoadTest : public testing_support::RoadTest {
protected:
    // Needs the tab bar to exist, since neither it nor the first tab's stack is checked for null;
    // call it only once sign-in has brought the tabs up.
    std::shared_ptr<MVTHomeViewController> home() const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(tabBar()->viewControllers().front());
        return std::dynamic_pointer_cast<MVTHomeViewController>(navigation->viewControllers().front());
    }
    std::shared_ptr<NavigationController> spaceStack() const {
        // Null while home presents nothing, because casting a null pointer gives null.
        return std::dynamic_pointer_cast<NavigationController>(home()->presentedViewController());
    }
    template <class Screen>
    std::shared_ptr<Screen> onTop() const {
        auto stack = spaceStack();
        // The space and the profile are both looked for on this one stack; null means either no
        // stack or another screen on top.
        return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
    }
};

TEST_F(SpaceRoadTest, LiMingVisitsWangsSpaceVotesAndOpensHerProfile) {
    start();
    ASSERT_EQ(run("tap 用户名/邮箱/手机号\ntype student\nkey return\ntype student123\nkey return\n"), 0) << messages.str();
    // tabBar() is tested first because home() dereferences it.
    ASSERT_TRUE(pumpUntil([this] { return tabBar() && !home()->dataArray().empty(); }));
    driver->settle();
    ASSERT_EQ(run("tap 动态\nwait 0.5\n"), 0) << messages.str();
    // The author's picture on a post of 王老师 opens her space.
    auto author = driver->find([](const View& view) {
        // The hint holds the author's id, and the exact width and the button type narrow the
        // match; a picture of another size would not be found.
        return view.accessibilityHint() == "1001" && view.frame().width() == 40 && dynamic_cast<const Button*>(&view);
    });
    ASSERT_TRUE(author);
    ASSERT_TRUE(driver->tap(author));
    std::shared_ptr<MVTTimeSpaceViewController> space;
    // The space is kept by reference for the steps below and for the failure message, which tells
    // a missing screen from one still loading.
    ASSERT_TRUE(waitFor([&] {
        space = onTop<MVTTimeSpaceViewController>();
        return space && !space->isLoading() && space->dataArray().size() >= 20;
    })) << messages.str() << " presented: " << (home()->presentedViewController() ? home()->presentedViewController()->className() : "none")
        << " space: " << (space ? std::to_string(space->dataArray().size()) + (space->isLoading() ? " loading" : "") : "none");
    EXPECT_EQ(textOf(space->userDict().raw, "id"), "1001");
    ASSERT_EQ(run("expect 个人动态\nexpect 王老师\nexpect 认真备课中\n"), 0) << messages.str();
    const auto spaceShot = home_ / "space.png";
    ASSERT_EQ(run("screenshot " + spaceShot.string() + "\n"), 0) << messages.str();
    EXPECT_TRUE(fileExists(spaceShot));

    // Scroll down the timeline with a finger.
    ASSERT_EQ(run("drag 160 450 160 120\nwait 1\n"), 0) << messages.str();
    EXPECT_GT(space->tableView()->contentOffset().y, 0);

    // Vote in the single-choice vote.
    int voteRow = -1;
    // Finds the vote by id, so the row may move in the sample data; -1 is stopped by the assertion
    // before it is used as an index.
    for (std::size_t i = 0; i < space->dataArray().size(); ++i)
        if (textOf(valueFor(space->dataArray().at(i).raw, "vote"), "id") == "7101") voteRow = int(i);
    ASSERT_GE(voteRow, 0);
    space->tableView()->scrollToRowAtIndexPath({0, voteRow}, TableViewScrollPosition::Top, false);
    driver->settle();
    auto cell = std::dynamic_pointer_cast<MVTTimeSpaceCell>(space->tableView()->cellForRowAtIndexPath({0, voteRow}));
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->selectVoteArr().size(), 2u);
    // Index 1 is the second choice, which the request below must name as 71012.
    ASSERT_TRUE(driver->tap(cell->selectVoteArr()[1]));
    ASSERT_TRUE(driver->tap(cell->voteBtn()));
    // Reads the row anew on each poll, so the wait ends once the controller's own data carries the
    // result.
    ASSERT_TRUE(waitFor([&] { return textOf(valueFor(space->dataArray().at(std::size_t(voteRow)).raw, "vote"), "showResult") == "1"; }));
    EXPECT_EQ(service().lastRequest("/services/norvo/user/2001/save/vote/7101/answer")->formValue("answerIds"), "71012");

    // The avatar opens the profile.
    space->tableView()->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Top, false);
    // Row 0 at the top can still leave what lies above it out of view; offset zero shows the list
    // from its very start.
    space->tableView()->setContentOffset({0, 0});
    driver->settle();
    ASSERT_TRUE(driver->tap(space->headView()->avatarButton()));
    std::shared_ptr<MVTPersonDetailViewController> profile;
    ASSERT_TRUE(waitFor([&] {
        profile = onTop<MVTPersonDetailViewController>();
        return profile && !profile->myDict().raw.empty();
    }));
    ASSERT_EQ(run("expect 个人资料\nexpect 三年级一班，三年级二班\n"), 0) << messages.str();
    const auto profileShot = home_ / "profile.png";
    ASSERT_EQ(run("screenshot " + profileShot.string() + "\n"), 0) << messages.str();
    EXPECT_TRUE(fileExists(profileShot));
}

}  // namespace
