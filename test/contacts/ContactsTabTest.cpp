// The contacts tab: the lists only for users with a class, the segment switch, the add
// menu, the create-group question and its banner, joining a class, and the embedded
// friends list presenting from the tab over the whole window.

#include "ContactsFixture.h"

#include "account/MVTAddToClassViewController.h"
#include "account/MVTInterClassViewController.h"
#include "chat/MVTChatViewController.h"
#include "contacts/MVTContactListViewController.h"
#include "contacts/MVTContactViewController.h"
#include "contacts/MVTGroupListViewController.h"
#include "contacts/MVTNewFriendViewController.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "me/MVTPersonDetailViewController.h"
#include "shell/ViewViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// Every test starts signed in as a teacher with two classes, a user for whom the tab builds its
// lists; tests about other users sign in again before or after opening. `tab` is the controller
// under test, and the helpers read its segments and whatever it presented, so they need open() to
// have run first.
class ContactsTabTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signInAs("teacher", "teacher123", "1001", "teacher", "11,12");
    }
    // The name and password are set beside the id, role and classes because the create-group
    // question puts both in its path, auth/teacher/<name>/<password>. A test that stubs that path
    // has to sign in through here with the same two values.
    void signInAs(const std::string& name, const std::string& password, const std::string& id,
                  const std::string& role, const std::string& classes) {
        signIn(id, role, classes);
        MVTAccount::sharedInstance().setUserName(name);
        MVTAccount::sharedInstance().setPassword(password);
    }
    // Each call replaces `tab` with a new controller and makes it the root, so loops over cases do
    // not carry over a segment, menu or banner. Views fetched from the earlier tab belong to that
    // one.
    std::shared_ptr<MVTContactViewController> open() {
        tab = std::make_shared<MVTContactViewController>();
        showRoot(tab);
        return tab;
    }
    std::shared_ptr<platform::Button> segment(long tag) const {
        return std::dynamic_pointer_cast<platform::Button>(tab->segView()->viewWithTag(tag));
    }
    // The root of what the tab presented, when it is a `Screen`.
    template <class Screen>
    std::shared_ptr<Screen> presented() const {
        // Screens are presented inside a navigation controller, so the one looked for is its top.
        // Null comes back when nothing is presented, when the presented controller is of another
        // kind, and when another screen is on top; a test that means "nothing at all" checks
        // presentedViewController() itself.
        auto shown = std::dynamic_pointer_cast<platform::NavigationController>(tab->presentedViewController());
        return shown ? std::dynamic_pointer_cast<Screen>(shown->topViewController()) : nullptr;
    }
    // A strong reference: a test that wants the tab destroyed has to reset this as well as replace
    // the root.
    std::shared_ptr<MVTContactViewController> tab;
};

TEST_F(ContactsTabTest, OnlyUsersWithAClassOrWithoutClassesGetTheLists) {
    struct Case {
        const char* role;
        const char* classes;
        bool lists;
        int alertButtons;  // 0: no alert
    };
    // Having no class matters only together with the role: an admin without one still gets the
    // lists, while a student and a parent get none and are asked instead, the student with two
    // buttons and the parent with one.
    const std::vector<Case> cases = {
        {"teacher", "11,12", true, 0}, {"student", "", false, 2}, {"parent", "", false, 1}, {"admin", "", true, 0}};
    for (const auto& c : cases) {
        // Alerts are global rather than the tab's, so one left by the case before would be counted
        // for this case.
        platform::AlertView::clearVisible();
        signIn("1001", c.role, c.classes);
        open();
        EXPECT_EQ(tab->contactListViewController() != nullptr, c.lists) << c.role;
        EXPECT_EQ(tab->friendsView() != nullptr, c.lists) << c.role;
        EXPECT_EQ(tab->groupListViewController() != nullptr, c.lists) << c.role;
        auto alert = platform::AlertView::topAlert();
        // No alert counts as 0 buttons, so this one comparison covers both whether an alert came
        // and how many buttons it has.
        EXPECT_EQ(alert ? alert->numberOfButtons() : 0, c.alertButtons) << c.role;
        if (alert) {
            EXPECT_EQ(alert->tag(), 10010) << c.role;
        }
        // The segment bar is there even for users who get no lists, with friends selected.
        ASSERT_TRUE(tab->segView()) << c.role;
        EXPECT_TRUE(segment(MVTContactViewController::kFriendsSegmentTag)->isSelected()) << c.role;
    }
}

TEST_F(ContactsTabTest, SegmentsSwitchTheVisibleListAndWithoutAClassOnlyAsk) {
    open();
    ASSERT_TRUE(tab->groupView()->isHidden());
    auto groups = segment(MVTContactViewController::kGroupsSegmentTag);
    auto friends = segment(MVTContactViewController::kFriendsSegmentTag);
    // The selected segment takes no touches, so a second tap cannot run the switch again; after
    // the switch the two segments trade places in this.
    EXPECT_FALSE(friends->isUserInteractionEnabled());
    tab->toChangeFriendsOrGroup(*groups);
    EXPECT_FALSE(tab->groupView()->isHidden());
    EXPECT_TRUE(tab->friendsView()->isHidden());
    EXPECT_TRUE(groups->isSelected());
    EXPECT_FALSE(groups->isUserInteractionEnabled());
    EXPECT_TRUE(friends->isUserInteractionEnabled());
    // The triangle travels to the chosen segment over the turn time, so its middle is compared
    // only once that has passed.
    advance(MVTContactViewController::kTurnTime);
    EXPECT_DOUBLE_EQ(tab->triImageView()->frame().midX(), groups->frame().midX());

    // The user changes while the tab stays open, which shows that the class is checked at the tap
    // and not just when the tab opens. The switch is refused: friends stays hidden and the join
    // question appears.
    signIn("2002", "student", "");
    tab->toChangeFriendsOrGroup(*friends);
    EXPECT_TRUE(tab->friendsView()->isHidden());
    ASSERT_TRUE(platform::AlertView::topAlert());
    EXPECT_EQ(platform::AlertView::topAlert()->tag(), 10010);
}

TEST_F(ContactsTabTest, ThePlusOpensAndClosesTheMenuAndAnEntryClosesItFirst) {
    open();
    // The same call opens the menu when it is closed and closes it when it is open.
    tab->toSelectContact();
    auto menu = tab->titleSelectView();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items().size(), 3u);
    EXPECT_EQ(menu->items()[0]->accessibilityLabel(), "添加好友");
    advance(MVTContactViewController::kTurnTime);
    EXPECT_NE(tab->selectBtn()->transform(), platform::AffineTransform::identity());
    // The plus again: closed at once, upright after the turn.
    tab->toSelectContact();
    // The menu has to be gone before any time passes, whereas the button's turn back is an
    // animation and is checked after it.
    EXPECT_FALSE(tab->titleSelectView());
    advance(MVTContactViewController::kTurnTime);
    EXPECT_EQ(tab->selectBtn()->transform(), platform::AffineTransform::identity());

    tab->toSelectContact();
    advance(MVTContactTitleDownSelectView::kShowTime);
    // The event goes through the menu button itself, so its wiring to the action is tested too.
    // The menu must already be closed when the search screen is up.
    tab->titleSelectView()->items()[0]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(tab->titleSelectView());
    auto search = presented<MVTSearchFriendViewController>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->whereFrom(), "addressList");
}

TEST_F(ContactsTabTest, CreatingAGroupAsksTheServiceEachTime) {
    // Unescaped, the "/" in this password would split the path segment and the "?" would start the
    // query.
    signInAs("teacher", "a/b?c", "1001", "teacher", "11,12");
    // The stub and lastRequest() name the path in its decoded form, so they would not show how it
    // was sent; the check for "a%2Fb%3Fc" in the raw target does.
    service().setReply("GET", "/services/norvo/auth/teacher/a/b?c",
                       Reply::json({{"name", "王老师"}, {"role", "teacher"}, {"configs", {{"createForum", true}}}}));
    open();
    tab->addNewGroup();
    ASSERT_TRUE(waitFor([&] { return presented<MVTSelectMemberViewController>() != nullptr; }));
    EXPECT_EQ(presented<MVTSelectMemberViewController>()->whereFrom(), "groupNew");
    // The password is one path segment: its "/" and "?" reach the service as typed.
    auto sent = service().lastRequest("/services/norvo/auth/teacher/a/b?c");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->queryValue("noSchoolLogin"), "true");
    EXPECT_NE(sent->target.find("a%2Fb%3Fc"), std::string::npos);
}

TEST_F(ContactsTabTest, ARefusalShowsTheBannerAndFailuresOpenNothing) {
    const std::string path = "/services/norvo/auth/teacher/teacher123";
    struct Case {
        const char* name;
        Reply reply;
        bool banner;
    };
    // A createForum of false and a reply without configs both count as a refusal and show the
    // banner. A 503 and a body that is not JSON are failed requests, which must not claim that the
    // administrator closed the function.
    const std::vector<Case> cases = {
        {"off", Reply::json({{"role", "teacher"}, {"configs", {{"createForum", false}}}}), true},
        {"missing", Reply::json({{"role", "teacher"}}), true},
        {"refused", Reply::text("busy", "text/plain", 503), false},
        {"not json", Reply::text("<html>", "text/html"), false},
    };
    open();
    for (const auto& c : cases) {
        service().setReply("GET", path, c.reply);
        // One tab serves all four cases, so the label from "off" and "missing" is still there for
        // the failures. Emptying its text makes any text found afterwards this case's own.
        if (tab->bannerLabel()) tab->bannerLabel()->setText("");
        // Counted before the tap, so the wait below ends at this case's request and not at one
        // from an earlier case.
        const std::size_t before = requestsTo("auth/teacher/teacher123").size();
        tab->addNewGroup();
        ASSERT_TRUE(waitFor([&] { return requestsTo("auth/teacher/teacher123").size() > before; })) << c.name;
        // This case's own answer handled, not the banner a case before left.
        ASSERT_TRUE(waitForReplies()) << c.name;
        driver->pump();
        if (c.banner) {
            ASSERT_TRUE(tab->bannerLabel()) << c.name;
            EXPECT_EQ(tab->bannerLabel()->text(), "创建群组功能已经被管理员关闭") << c.name;
        } else {
            EXPECT_TRUE(!tab->bannerLabel() || tab->bannerLabel()->text().empty()) << c.name;
        }
        EXPECT_FALSE(tab->presentedViewController()) << c.name;
    }
    // The banner drops in and slides back out of sight.
    EXPECT_EQ(tab->bannerLabel()->presentation().frame().y(), -30);
    advance(MVTContactViewController::kBannerDrop);
    EXPECT_EQ(tab->bannerLabel()->presentation().frame().y(), 5);
    EXPECT_EQ(tab->bannerLabel()->presentation().alpha, 1);
    advance(MVTContactViewController::kBannerRise);
    EXPECT_EQ(tab->bannerLabel()->presentation().frame().y(), -30);

    setOffline();
    // Offline the message is expected straight from the call, and the unchanged count shows that
    // no request was tried.
    const std::size_t before = service().requestCount();
    tab->addNewGroup();
    EXPECT_EQ(bannerText(), "没有网络,请检查网络连接");
    EXPECT_EQ(service().requestCount(), before);
}

// The create-group question is the tab's and its user's: a yes that comes after another user
// signed in, or after the tab was left, opens nothing and says nothing.
TEST_F(ContactsTabTest, AYesForAnEarlierUserOrALeftTabOpensNothing) {
    for (const bool signedOut : {true, false}) {
        SCOPED_TRACE(signedOut ? "another user signed in" : "the tab was left");
        signInAs("teacher", "teacher123", "1001", "teacher", "11,12");
        Reply allowed = Reply::json({{"role", "teacher"}, {"configs", {{"createForum", true}}}});
        // The held reply keeps the question open until release(), so the change of user or the
        // leaving of the tab surely falls between question and answer.
        allowed.hold = std::make_shared<sample_service::Hold>();
        service().setReply("GET", "/services/norvo/auth/teacher/teacher123", allowed);
        open();
        platform::AlertView::clearVisible();
        // Weak, so that the test does not keep the tab alive itself. In the second round its
        // expiry also shows that the pending request does not hold the tab.
        std::weak_ptr<MVTContactViewController> asked = tab;
        const std::size_t before = requestsTo("auth/teacher/teacher123").size();
        tab->addNewGroup();
        if (signedOut) {
            // This student has a class, so a join question cannot be what keeps the group screen
            // from opening.
            signInAs("student", "student123", "2001", "student", "11");
        } else {
            tab.reset();
            showRoot(std::make_shared<ViewViewController>());
            ASSERT_TRUE(waitFor([&] { return asked.expired(); }));
        }
        // The request must have reached the service before the hold is released; otherwise the
        // wait for replies could end with nothing asked yet.
        ASSERT_TRUE(waitFor([&] { return requestsTo("auth/teacher/teacher123").size() > before; }));
        allowed.hold->release();
        ASSERT_TRUE(waitForReplies());
        driver->pump();
        // Checked on the navigation controller because `tab` is null in the second round.
        EXPECT_FALSE(navigation->presentedViewController());
        EXPECT_FALSE(platform::AlertView::topAlert());
        // In the first round the tab still lives and its banner must be silent; in the second
        // lock() gives null and there is no banner to look at.
        if (auto still = asked.lock()) {
            EXPECT_TRUE(!still->bannerLabel() || still->bannerLabel()->text().empty());
        }
    }
}

TEST_F(ContactsTabTest, WithoutAClassTheAllowedGroupAsksToJoinFirst) {
    signInAs("newcomer", "newcomer123", "2002", "student", "");
    // The service allows the group here, so the lack of a class is the one thing left to stop it.
    service().setReply("GET", "/services/norvo/auth/newcomer/newcomer123",
                       Reply::json({{"role", "student"}, {"configs", {{"createForum", true}}}}));
    open();
    // Opening the tab without a class has already raised an alert with the same tag 10010. Left
    // visible, it would satisfy the wait below before the answer came.
    platform::AlertView::clearVisible();
    tab->addNewGroup();
    ASSERT_TRUE(waitFor([&] { return platform::AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertView::topAlert()->tag(), 10010);
    EXPECT_FALSE(tab->presentedViewController());
}

TEST_F(ContactsTabTest, WithoutAClassAddingAFriendAsksToJoinAndOnlyItsFirstButtonOpensTheJoinScreen) {
    struct Case {
        const char* role;
        long button;
        bool opensJoinScreen;
    };
    // Button 0 leads to the join screen for a student and a teacher, and button 1 does not. A
    // parent's single button is also index 0 but opens nothing, so the index alone does not
    // decide.
    for (const Case& c : {Case{"student", 0, true}, Case{"teacher", 0, true}, Case{"teacher", 1, false},
                          Case{"parent", 0, false}}) {
        signIn("1001", c.role, "");
        open();
        platform::AlertView::clearVisible();
        tab->addNewFriend();
        auto alert = platform::AlertView::topAlert();
        ASSERT_TRUE(alert) << c.role;
        EXPECT_EQ(alert->tag(), 10010) << c.role;
        EXPECT_EQ(alert->numberOfButtons(), std::string(c.role) == "parent" ? 1 : 2) << c.role;
        EXPECT_FALSE(presented<MVTSearchFriendViewController>()) << c.role;
        alert->clickButtonAtIndex(c.button);
        driver->pump();
        EXPECT_EQ(presented<MVTInterClassViewController>() != nullptr, c.opensJoinScreen) << c.role << c.button;
    }
}

TEST_F(ContactsTabTest, JoiningAClassByRole) {
    struct Case {
        const char* role;
        const char* classes;
        bool alreadyJoined;
    };
    // A class stops just the student: a teacher with two classes and a parent with one still reach
    // the join screen.
    for (const Case& c : {Case{"student", "11", true}, Case{"student", "", false}, Case{"teacher", "11,12", false},
                          Case{"parent", "11", false}}) {
        platform::AlertView::clearVisible();
        signIn("1001", c.role, c.classes);
        open();
        platform::AlertView::clearVisible();
        tab->addToClass();
        if (c.alreadyJoined) {
            ASSERT_TRUE(platform::AlertView::topAlert()) << c.role;
            EXPECT_EQ(platform::AlertView::topAlert()->title(), "已加入班级");
            EXPECT_FALSE(tab->presentedViewController());
        } else {
            EXPECT_TRUE(presented<MVTAddToClassViewController>()) << c.role << c.classes;
        }
    }
}

// ---- The embedded friends list

Json tabReceivers() {
    // The friends are listed in the reverse of the order the tab shows, so a list that skipped
    // sorting would fail. The third has the role "system", which opens a chat instead of a
    // profile.
    return {{"friend",
             {{{"userId", 2201}, {"name", "张三"}, {"role", "student"}},
              {{"userId", 2202}, {"name", "Zoe"}, {"role", "student"}},
              {{"userId", 11}, {"name", "3班助手"}, {"role", "system"}}}},
            {"teacher", {{{"userId", 1002}, {"name", "赵老师"}, {"role", "teacher"}}}}};
}

TEST_F(ContactsTabTest, TheFriendsListCountsPlainlyAndSortsByCharacterCode) {
    // Written before open(), so the list fills from the cache; the last check confirms that the
    // service was not asked.
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", tabReceivers()));
    open();
    auto list = tab->contactListViewController();
    ASSERT_TRUE(list && list->mytableview());
    const auto sections = receiverSectionsOf(list->sections());
    EXPECT_EQ(sections.titleAt(2), "我的同事");
    EXPECT_EQ(sections.groupUserNum[2], "1");
    std::vector<std::string> order;
    for (const auto& p : sections.myFriendArray[1]) order.push_back(p["name"]);
    // Compared by code, "3" (U+0033) comes before "Z" (U+005A), and both before "张" (U+5F20). An
    // order by pinyin would put 张三 (zhang) ahead of Zoe.
    EXPECT_EQ(order, (std::vector<std::string>{"3班助手", "Zoe", "张三"}));
    EXPECT_TRUE(requestsTo("pm/1001/receivers/group/classify").empty());
}

TEST_F(ContactsTabTest, AnotherWritersFriendShowsAtTheNextLoad) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", tabReceivers()));
    open();
    auto list = tab->contactListViewController();
    ContactsCacheStore::appendFriend("1001", ContactsCacheStore::friendEntry("孙悦", "student", 2103));
    // The sections are what the last load built, so a write to the cache alone leaves three
    // friends; getData() reads the cache again and finds four.
    EXPECT_EQ(receiverSectionsOf(list->sections()).myFriendArray[1].size(), 3u);
    list->getData();
    EXPECT_EQ(receiverSectionsOf(list->sections()).myFriendArray[1].size(), 4u);
    EXPECT_EQ(receiverSectionsOf(list->sections()).groupUserNum[1], "4");
}

TEST_F(ContactsTabTest, APullAsksWithoutAnOverlayAndEndsOnEveryOutcome) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", tabReceivers()));
    open();
    auto list = tab->contactListViewController();
    const std::string path = "/services/norvo/pm/1001/receivers/group/classify";
    service().setReply("GET", path, Reply::json(tabReceivers()));
    list->reloadTableViewDataSource();
    EXPECT_TRUE(list->reloading());
    EXPECT_FALSE(platform::ProgressHUD::HUDForView(list->view()));
    ASSERT_TRUE(waitFor([&] { return !list->loading(); }));
    // The load ends first and the pull's own indicator a set delay later, so loading() and
    // reloading() are waited for separately.
    advance(MVTLinkManListViewController::kDoneLoadingDelay);
    EXPECT_FALSE(list->reloading());
    EXPECT_EQ(requestsTo("pm/1001/receivers/group/classify").size(), 1u);
    // A 503 and an empty body are both failures, and the pull has to end after either, or the list
    // would stay in its reloading state.
    for (const Reply& reply : {Reply::text("busy", "text/plain", 503), Reply::text("", "application/json")}) {
        service().setReply("GET", path, reply);
        list->reloadTableViewDataSource();
        ASSERT_TRUE(waitFor([&] { return !list->reloading(); }));
        platform::AlertView::clearVisible();
    }
    setOffline();
    // Without a network the pull ends within the call, so nothing is waited for here.
    list->reloadTableViewDataSource();
    EXPECT_FALSE(list->reloading());
}

TEST_F(ContactsTabTest, TheListPresentsFromTheTab) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", tabReceivers()));
    open();
    auto list = tab->contactListViewController();
    auto& table = *list->mytableview();
    platform::Button header;
    // The tag names the section the header stands for: 1 is the friends, whose rows are selected
    // below.
    header.setTag(1);
    list->btnClick(header);

    // A system account: its chat, from the tab, without leaving the contacts tab.
    list->didSelectRowAtIndexPath(table, {1, 0});
    auto chat = presented<MVTChatViewController>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->myDict().raw["uid"], 11);
    EXPECT_EQ(chat->msgType(), "person");
    // Each screen is dismissed before the next selection, since presented() looks at what the tab
    // presents now and would otherwise find the earlier one.
    tab->dismissViewController(false);
    driver->pump();

    // A person: the profile page, marked as pushed.
    list->didSelectRowAtIndexPath(table, {1, 2});
    auto profile = presented<MVTPersonDetailViewController>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->fromWhere(), "linkMan");
    EXPECT_EQ(profile->userDict().raw["uid"], 2201);
    EXPECT_EQ(profile->view()->accessibilityValue(), "push");
    tab->dismissViewController(false);
    driver->pump();

    list->newFriend();
    EXPECT_TRUE(presented<MVTNewFriendViewController>());
}

}  // namespace
