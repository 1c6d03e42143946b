// The roads of the contacts tab, driven through the automation scripts against the sample
// service: 王老师 opens a friend's profile and a group's chat, finds a contact by the
// search, creates a group of two, answers a friend request and applies to become someone's
// friend; a student learns that creating groups is switched off for students.

#include "RoadFixture.h"
#include "chat/MVTChatViewController.h"
#include "contacts/MVTContactListViewController.h"
#include "contacts/MVTContactViewController.h"
#include "contacts/MVTNewFriendViewController.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "core/MVTtirraDataBase.h"
#include "me/MVTPersonDetailViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Drives the contacts tab by text scripts and then reads the live view controllers for state that
// a script cannot express. A script run that gives 0 has passed, and the collected messages
// explain a failure. After a sign-in the tests open the contacts tab, and a tap that leads to
// another screen is followed by a wait until shownTop finds that screen's type, or finds it gone,
// before the next step relies on it. Pictures saved under a name along the way are checked for at
// the end of a test.
class ContactsRoadTest : public testing_support::RoadTest {
protected:
    // The login has to be typed at launch, so a user saved by an earlier launch must not be signed
    // in again. The language test launches twice and counts on this.
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
    // Walks from the tab bar through the selected tab's stack to its root. The root is taken
    // rather than the top, so a screen pushed over the contacts does not hide them. The result is
    // null before sign-in, and also while another tab is selected, because the cast then fails.
    std::shared_ptr<MVTContactViewController> contactsTab() const {
        auto tabs = tabBar();
        auto stack = tabs ? tabs->selectedViewController() : nullptr;
        auto nav = stack ? stack->asNavigationController() : nullptr;
        return nav ? std::dynamic_pointer_cast<MVTContactViewController>(nav->viewControllers().front()) : nullptr;
    }
    void openContacts() {
        ASSERT_EQ(run("tap 联系人\nwait 1\n"), 0) << messages.str();
        // The tap alone does not prove that the list is there: the tab, its list controller and
        // the table must exist before a script taps rows.
        ASSERT_TRUE(waitFor([this] {
            auto tab = contactsTab();
            return tab && tab->contactListViewController() && tab->contactListViewController()->mytableview();
        }));
    }
    // The names must be those passed to shot(). EXPECT rather than ASSERT lets one run report each
    // missing picture.
    void expectShots(std::initializer_list<const char*> names) {
        for (const char* name : names)
            EXPECT_TRUE(fs::exists(home_ / "shots" / (std::string(name) + ".png"))) << name;
    }
};

TEST_F(ContactsRoadTest, TheTeacherOpensAFriendAGroupAndASearchHit) {
    signIn("teacher", "teacher123");
    openContacts();
    ASSERT_EQ(run(shot("contacts") + "tap 我的好友\nwait 1\nexpect 赵老师\n" + shot("friends") + "tap 赵老师\nwait 1\n"),
              0)
        << messages.str();
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTPersonDetailViewController>() != nullptr; }));
    ASSERT_EQ(run(shot("profile")), 0) << messages.str();
    // The profile's own back button: its stack leaves and the friends list is there again.
    ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTPersonDetailViewController>() == nullptr; }));
    ASSERT_EQ(run("expect 赵老师\n" + shot("back")), 0) << messages.str();

    ASSERT_EQ(run("tap 请输入联系人姓名\ntype 张\nkey return\nwait 1\n" + shot("search") + "tap 张三\nwait 1\n"), 0)
        << messages.str();
    // The title is compared as well as the type, so a chat with somebody else does not pass for
    // the search hit.
    ASSERT_TRUE(waitFor([this] {
        auto chat = shownTop<MVTChatViewController>();
        return chat && chat->title() == "张三";
    }));
    // A hit selects the messages tab on the way.
    EXPECT_EQ(tabBar()->selectedIndex(), 1);
    ASSERT_EQ(run(shot("hit-chat")), 0) << messages.str();
    expectShots({"contacts", "friends", "profile", "back", "search", "hit-chat"});
}

TEST_F(ContactsRoadTest, TheTeacherOpensAGroupChatAndCreatesAGroupOfTwo) {
    signIn("teacher", "teacher123");
    openContacts();
    ASSERT_EQ(run("tap 群组\nwait 1\n" + shot("groups") + "tap 读书兴趣小组\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto chat = shownTop<MVTChatViewController>();
        return chat && chat->msgType() == "forum";
    }));
    ASSERT_EQ(run(shot("group-chat") + "tap 返回\nwait 1\n"), 0) << messages.str();
    // The group's chat must be gone before the next script, which taps the + of the contacts
    // screen.
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTChatViewController>() == nullptr; }));

    ASSERT_EQ(run("tap +\nwait 1\n" + shot("menu") + "tap 创建群组\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto picker = shownTop<MVTSelectMemberViewController>();
        return picker && picker->mytableview();
    }));
    // The number on the button is the count of picked members: Zoe and 张三 make 确定(2). A tap that
    // picked nobody would leave another number and fail the script there.
    ASSERT_EQ(run("tap 我的好友\nwait 1\ntap Zoe\nwait 1\ntap 张三\nwait 1\n" + shot("picked") +
                  "expect 确定(2)\ntap 确定(2)\nwait 2\n"),
              0)
        << messages.str();
    // The chat opened earlier was a "forum" too, so the type alone would not tell the new group.
    // Looking for 张三 inside the title does, without fixing the whole name.
    ASSERT_TRUE(waitFor([this] {
        auto chat = shownTop<MVTChatViewController>();
        return chat && chat->msgType() == "forum" && chat->title().find("张三") != std::string::npos;
    }));
    ASSERT_EQ(run(shot("new-group")), 0) << messages.str();
    expectShots({"groups", "group-chat", "menu", "picked", "new-group"});
}

TEST_F(ContactsRoadTest, TheTeacherAcceptsARequestAndAppliesToAStranger) {
    signIn("teacher", "teacher123");
    openContacts();
    ASSERT_EQ(run("tap 新的好友\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto requests = shownTop<MVTNewFriendViewController>();
        return requests && requests->myApplyArray().size() == 2;
    }));
    ASSERT_EQ(run(shot("requests") + "tap 同意\nwait 2\n"), 0) << messages.str();
    // Accepting takes the request off the list, so its two entries become one.
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTNewFriendViewController>()->myApplyArray().size() == 1; }));
    ASSERT_EQ(run("wait 0.5\n" + shot("accepted") + "tap 返回\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTNewFriendViewController>() == nullptr; }));

    ASSERT_EQ(run("tap +\nwait 1\ntap 添加好友\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTSearchFriendViewController>() != nullptr; }));
    ASSERT_EQ(run("tap 请输入联系人姓名\ntype 张\ntap 搜索\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTSearchFriendViewController>()->searchedFriendArray().size() >= 3; }));
    // The found people show three states: 发送消息, 等待验证 and 加为好友, hence the wait for at least three
    // rows. The text typed goes into the prompt that the last tap opens.
    ASSERT_EQ(run(shot("found") + "expect 发送消息\nexpect 等待验证\ntap 加为好友\nwait 1\ntype 我是王老师\n" +
                  shot("prompt")),
              0)
        << messages.str();
    ASSERT_EQ(run("tap 确定\nwait 1\n"), 0) << messages.str();
    // Reads the first hit, so the check depends on the order in which the service returns the
    // people.
    ASSERT_TRUE(waitFor([this] {
        const auto& rows = shownTop<MVTSearchFriendViewController>()->searchedFriendArray();
        return rows[0]->raw["friend_status"] == false;
    }));
    ASSERT_EQ(run(shot("applied")), 0) << messages.str();
    expectShots({"requests", "accepted", "found", "prompt", "applied"});
}

// 王老师 accepts 孙悦's request in 新的好友 over the open 联系人: back on it, 孙悦 is among his
// friends there, without a pull.
TEST_F(ContactsRoadTest, AFriendAcceptedShowsInTheOpenContacts) {
    signIn("teacher", "teacher123");
    openContacts();
    ASSERT_EQ(run("tap 我的好友\nwait 1\nexpect 赵老师\n"), 0) << messages.str();
    // The friends section is opened first, since in a folded one the name would be missing anyway.
    // The quotes keep a longer text that merely contains the name from matching.
    ASSERT_EQ(driver->dump().find("\"孙悦\""), std::string::npos) << "孙悦 is a friend already";
    ASSERT_EQ(run("tap 新的好友\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto requests = shownTop<MVTNewFriendViewController>();
        return requests && requests->myApplyArray().size() == 2;
    }));
    // The script taps 同意 by its label without naming a person, so whose request heads the list is
    // settled beforehand.
    ASSERT_EQ(shownTop<MVTNewFriendViewController>()->myApplyArray().at(0).person.name, "孙悦");
    ASSERT_EQ(run("tap 同意\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTNewFriendViewController>()->myApplyArray().size() == 1; }));
    ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTNewFriendViewController>() == nullptr; }));
    // The open friends section shows the new friend at once, as the store holds it.
    ASSERT_EQ(run("expect 孙悦\n" + shot("friend-added")), 0)
        << messages.str() << driver->dump();
    // The same text may exist in a view with nothing of it visible; an empty visible rectangle
    // rules that out, as the tap below needs a row on the screen.
    auto friendRow = driver->find([&](const View& v) {
        return v.displayedText() == "孙悦" && !driver->visibleRectOf(v).isEmpty();
    });
    ASSERT_TRUE(friendRow);
    // A row a finger reaches: it opens 孙悦's profile.
    ASSERT_TRUE(driver->tap(friendRow));
    ASSERT_TRUE(waitFor([this] { return shownTop<MVTPersonDetailViewController>() != nullptr; }));
    expectShots({"friend-added"});
}

// When the receivers' route answers something other than a list of sections, the friends
// list has nothing to show and says so, but only once it is opened: signing in leaves the
// feed in front without the friends list's alert over it.
TEST_F(ContactsRoadTest, AnEmptyFriendsListSaysSoWhenOpenedNotOverTheFeed) {
    // Set before the launch because the list is asked for during sign-in. The 2001 in the path is
    // the student's id, so the sign-in below has to be the student's.
    service().setReply("GET", "/services/norvo/pm/2001/receivers/group/classify", sample_service::Reply::json(Json::array()));
    struct Case {
        const char* language;
        const char* message;
    } cases[] = {{InternationalControl::kChinese, "暂无同学和好友"}, {InternationalControl::kEnglish, "No class-mates or friends yet"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is chosen before the launch so that the login screen already appears in it;
        // localized() then gives the scripts the labels as shown.
        InternationalControl::setUserlanguage(c.language, false);
        start();
        ASSERT_EQ(run("tap " + localized("用户名/邮箱/手机号") + "\ntype student\ntap " + localized("密 码") +
                      "\ntype student123\ntap " + localized("登录") + "\n"),
                  0)
            << messages.str();
        ASSERT_TRUE(pumpUntil([this] { return tabBar() != nullptr; }));
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        // Settling can set off further requests, so replies are awaited once more. The absence of
        // an alert means something only when no answer is still on its way.
        ASSERT_TRUE(waitForReplies());
        // The friends list asked at sign-in, as the tab bar built it.
        ASSERT_TRUE(service().lastRequest("/services/norvo/pm/2001/receivers/group/classify"));
        // The streamed message is evaluated only when the check fails, and then the alert exists.
        EXPECT_FALSE(driver->alert() && driver->alert()->isVisible())
            << "over the feed: " << driver->alert()->message();
        EXPECT_EQ(driver->dump().find(c.message), std::string::npos);

        ASSERT_EQ(run("tap " + localized("联系人") + "\n"), 0) << messages.str();

        ASSERT_TRUE(waitFor([this] { return driver->alert() && driver->alert()->isVisible(); })) << messages.str();
        EXPECT_EQ(driver->alert()->message(), c.message);
        EXPECT_NE(driver->dump().find(c.message), std::string::npos);
        // Closes the alert so that the pass for one language ends without it.
        driver->pressAlertButton(0);
    }
}

TEST_F(ContactsRoadTest, AStudentMayNotCreateAGroup) {
    signIn("student", "student123");
    openContacts();
    ASSERT_EQ(run("tap +\nwait 1\ntap 创建群组\nwait 0.3\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto banner = contactsTab()->bannerLabel();
        return banner && banner->text() == MVTContactViewController::kCreateGroupClosed;
    }));
    ASSERT_EQ(run(shot("banner") + "tap 群组\nwait 1\n" + shot("student-groups")), 0) << messages.str();
    // The banner alone would not prove the refusal; the member picker must not have opened either.
    EXPECT_FALSE(shownTop<MVTSelectMemberViewController>());
    expectShots({"banner", "student-groups"});
}

}  // namespace
