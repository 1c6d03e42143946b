// Every action of the contacts store, taken once through the store as the screen that
// offers it does, against the sample service: every other open screen that shows the item
// shows the change at once, with nobody asking it to load again, and shows nothing of it
// before. What a screen shows is read from its own views (the texts drawn there), whether
// or not it is the one in front.

#include "ContactsFixture.h"

#include "contacts/ContactsStore.h"
#include "contacts/FriendActions.h"
#include "contacts/GroupActions.h"
#include "contacts/NoticeActions.h"
#include "contacts/MVTDeleteGroupManagerViewController.h"
#include "contacts/MVTContactListViewController.h"
#include "contacts/MVTContactViewController.h"
#include "contacts/MVTGongGaoViewController.h"
#include "contacts/MVTGroupDetailViewController.h"
#include "contacts/MVTGroupListViewController.h"
#include "contacts/MVTGroupMemberViewController.h"
#include "contacts/MVTLinkManListViewController.h"
#include "contacts/MVTNewFriendViewController.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

using testing_support::collectDrawnTexts;

class ContactsEverywhereTest;

// An open screen that shows the item, and what it shows of the action: the row's text unless
// it names its own (and then shows it after the action, never before), or the row's text
// leaving it (`leaves`: shown before the action, never after).
struct ShownScreen {
    std::string what;
    std::shared_ptr<platform::ViewController> screen;
    std::string text = "";
    bool leaves = false;
    // Where the screen shows the item, when not all over it: its texts there.
    std::function<std::vector<std::string>()> region = nullptr;
};

struct EverywhereRow {
    // The test's name, and the action as the person takes it.
    const char* id;
    const char* name;
    // Opens the screens that show the item.
    std::function<std::vector<ShownScreen>(ContactsEverywhereTest&)> open;
    // Takes the action; answers the text the screens show after it (or stop showing).
    std::function<std::string(ContactsEverywhereTest&)> act;
    // The screens show the text after the action (else they stop showing it).
    bool shows;
};

void PrintTo(const EverywhereRow& row, std::ostream* out) { *out << row.name; }

class ContactsEverywhereTest : public testing_support::ContactsTest, public testing::WithParamInterface<EverywhereRow> {
public:
    // The rows reach the screens as the test does.
    using ContactsTest::driver;
    using ContactsTest::navigation;
    using ContactsTest::showRoot;
    using ContactsTest::signIn;
    using ContactsTest::waitFor;

    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
    }


    std::vector<std::string> textsOf(const ShownScreen& shown) {
        if (shown.region) return shown.region();
        auto view = shown.screen->view();
        view->layoutIfNeeded();
        std::vector<std::string> texts;
        collectDrawnTexts(*view, texts);
        return texts;
    }
    static bool holds(const std::vector<std::string>& texts, const std::string& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }

    // The contacts tab at the root (its friends list with 我的好友 open) and 联系人 presented
    // over it with the same section open.
    std::vector<ShownScreen> friendLists() {
        auto tab = showRoot(std::make_shared<MVTContactViewController>());
        auto embedded = tab->contactListViewController();
        EXPECT_TRUE(waitFor([&] { return embedded && embedded->mytableview() && embedded->sections().count() > 1; }));
        openFriends(*embedded);
        auto presented = std::make_shared<MVTLinkManListViewController>();
        presented->setIspresent(true);
        tab->presentViewController(myNavigationController::withRoot(presented), false);
        driver->settle();
        EXPECT_TRUE(waitFor([&] { return presented->mytableview() != nullptr; }));
        openFriends(*presented);
        return {{"the contacts tab", embedded}, {"联系人", presented}};
    }
    static void openFriends(MVTLinkManListViewController& list) {
        for (std::size_t i = 0; i < list.sections().count(); ++i) {
            if (list.sections().titleAt(i) != "我的好友") continue;
            platform::Button header;
            header.setTag(static_cast<long>(i));
            list.btnClick(header);
        }
    }

    // The contacts tab's group list at the root and the group list pushed over it.
    std::vector<ShownScreen> groupLists() {
        auto tab = showRoot(std::make_shared<MVTContactViewController>());
        auto embedded = tab->groupListViewController();
        EXPECT_TRUE(embedded);
        auto pushed = std::make_shared<MVTGroupListViewController>();
        navigation->pushViewController(pushed, false);
        driver->settle();
        EXPECT_TRUE(waitFor([&] { return embedded->dataArray().size() == 2 && pushed->dataArray().size() == 2; }));
        return {{"the contacts tab's groups", embedded}, {"群组", pushed}};
    }

    std::shared_ptr<MVTGroupDetailViewController> profile(const std::string& group, const std::string& field) {
        auto page = std::make_shared<MVTGroupDetailViewController>();
        page->setGroupId(group);
        page->setGroupType(field);
        navigation->pushViewController(page, false);
        driver->settle();
        EXPECT_TRUE(waitFor([&] { return !page->isLoadIng() && page->groupProfile() != nullptr; }));
        return page;
    }

    std::shared_ptr<MVTGongGaoViewController> notices() {
        auto list = std::make_shared<MVTGongGaoViewController>();
        list->setUserType("2");
        list->setForumId("601");
        list->setFieldId("3");
        navigation->pushViewController(list, false);
        driver->settle();
        EXPECT_TRUE(waitFor([&] { return !list->refreshing() && !list->dataArray().empty(); }));
        return list;
    }

    // The profile of 读书兴趣小组 (王老师 made it: 李明 administers it, 陈小雨 is a member)
    // and its member list pushed over it.
    std::pair<std::shared_ptr<MVTGroupDetailViewController>, std::shared_ptr<MVTGroupMemberViewController>> memberList() {
        showRoot(std::make_shared<ViewViewController>());
        auto page = profile("601", "3");
        page->showMembers();
        driver->settle();
        auto members = std::dynamic_pointer_cast<MVTGroupMemberViewController>(navigation->topViewController());
        EXPECT_TRUE(members && waitFor([&] { return members->titleArray().size() == 3; }));
        return {page, members};
    }
    // The administrator removal screen, opened from the member list's menu.
    std::shared_ptr<MVTDeleteGroupManagerViewController> managerRemoval(MVTGroupMemberViewController& members) {
        members.commandMember();
        EXPECT_TRUE(driver->sheet());
        driver->pressSheetButton(2);
        driver->settle();
        auto removal = std::dynamic_pointer_cast<MVTDeleteGroupManagerViewController>(navigation->topViewController());
        EXPECT_TRUE(removal);
        return removal;
    }
    // The texts drawn in the rows of the member list's section `header` ("  群管理员").
    static std::function<std::vector<std::string>()> sectionOf(std::shared_ptr<MVTGroupMemberViewController> list,
                                                               const std::string& header) {
        std::weak_ptr<MVTGroupMemberViewController> weak = list;
        return [weak, header] {
            std::vector<std::string> texts;
            auto screen = weak.lock();
            if (!screen || !screen->mytableview()) return texts;
            const auto keys = screen->titleArray();
            for (std::size_t s = 0; s < keys.size(); ++s) {
                if (screen->headerText(keys[s]) != header) continue;
                const int rows = screen->numberOfRowsInSection(*screen->mytableview(), static_cast<int>(s));
                for (int r = 0; r < rows; ++r)
                    collectDrawnTexts(*screen->cellForRowAtIndexPath(*screen->mytableview(), {static_cast<int>(s), r}), texts);
            }
            return texts;
        };
    }
    // The screens that show the group's administrators: the removal screen over the member
    // list, and the member list's administrator section.
    std::vector<ShownScreen> administratorScreens() {
        auto members = memberList().second;
        auto removal = managerRemoval(*members);
        return {{"取消管理员", removal}, {"群成员's administrators", members, "", false, sectionOf(members, "  群管理员")}};
    }
    // The title the screen's bar shows.
    static std::function<std::vector<std::string>()> titleOf(std::shared_ptr<platform::ViewController> screen) {
        std::weak_ptr<platform::ViewController> weak = screen;
        return [weak] {
            auto shown = weak.lock();
            return shown ? std::vector<std::string>{shown->title()} : std::vector<std::string>{};
        };
    }

    // The store's action; waits for its outcome, which must be done. Its fields (a new
    // group's name) are handed back.
    Json act(const std::function<void(store_action::Done)>& action) {
        std::optional<StoreOutcome> told;
        action([&](const StoreOutcome& outcome) { told = outcome; });
        EXPECT_TRUE(waitFor([&] { return told.has_value(); }));
        if (!told) return nullptr;
        EXPECT_EQ(told->kind, StoreOutcome::Kind::Done) << told->message;
        return told->fields;
    }
};


const EverywhereRow kEverywhereRows[] = {
    {"FriendApplied", "an application sent from a profile opened in the add-friend search",
     [](ContactsEverywhereTest& t) {
         auto search = t.showRoot(std::make_shared<MVTSearchFriendViewController>());
         search->searchFiled()->setText("张");
         search->searchFriend();
         EXPECT_TRUE(t.waitFor([&] { return search->mytableview() && search->searchedFriendArray().size() > 1; }));
         // The row of 张小明 (2301), whom 王老师 has not asked yet.
         std::weak_ptr<MVTSearchFriendViewController> weak = search;
         auto row = [weak]() -> std::vector<std::string> {
             auto screen = weak.lock();
             std::vector<std::string> texts;
             if (!screen) return texts;
             const auto& found = screen->searchedFriendArray();
             for (std::size_t i = 0; i < found.size(); ++i) {
                 if (platform::textOf(found[i]->json, "uid") != "2301") continue;
                 screen->view()->layoutIfNeeded();
                 if (auto cell = screen->mytableview()->cellForRowAtIndexPath({0, static_cast<int>(i)}))
                     collectDrawnTexts(*cell, texts);
             }
             return texts;
         };
         return std::vector<ShownScreen>{{"添加好友", search, "", false, row}};
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) { FriendActions::applyForFriend("2301", "我是王老师", done); });
         return std::string("等待验证");
     },
     true},
    {"FriendAccepted", "a friend accepted in 新的好友",
     [](ContactsEverywhereTest& t) {
         auto shown = t.friendLists();
         // 新的好友 opened over 联系人: the application leaves it.
         auto requests = std::make_shared<MVTNewFriendViewController>();
         shown.back().screen->navigationController()->pushViewController(requests, false);
         t.driver->settle();
         EXPECT_TRUE(t.waitFor([&] { return requests->myApplyArray().size() == 2; }));
         shown.push_back({"新的好友", requests, "", true});
         return shown;
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) {
             FriendActions::answerApplication(
                 *FriendApplication::read({{"friend_id", 71}, {"uid", 2103}, {"name", "孙悦"}, {"role", "student"}}), true, done);
         });
         return std::string("孙悦");
     },
     true},
    {"FriendRemoved", "a friend removed on the profile",
     [](ContactsEverywhereTest& t) {
         t.signIn("2001", "student", "11");
         return t.friendLists();
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) {
             FriendActions::removeFriend({{"id", "1001"}, {"name", "王老师"}, {"role", "teacher"}}, done);
         });
         return std::string("王老师");
     },
     false},
    {"GroupMade", "a group made in the member picker",
     [](ContactsEverywhereTest& t) { return t.groupLists(); },
     [](ContactsEverywhereTest& t) {
         const Json made = t.act([](auto done) { GroupActions::createGroup("2001,3001", done); });
         return platform::textOf(made, "name");
     },
     true},
    {"GroupRenamed", "a group renamed on its profile",
     [](ContactsEverywhereTest& t) {
         auto shown = t.groupLists();
         shown.push_back({"群资料", t.profile("601", "3")});
         // The member list of the group, pushed over the profile, shows the name as its title.
         auto page = std::dynamic_pointer_cast<MVTGroupDetailViewController>(shown.back().screen);
         page->showMembers();
         t.driver->settle();
         auto members = std::dynamic_pointer_cast<MVTGroupMemberViewController>(t.navigation->topViewController());
         EXPECT_TRUE(members && t.waitFor([&] { return members->titleArray().size() == 3; }));
         shown.push_back({"群成员", members, "", false, ContactsEverywhereTest::titleOf(members)});
         return shown;
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) { GroupActions::renameGroup("601", "3", "周五读书会", done); });
         return std::string("周五读书会");
     },
     true},
    {"GroupDismissed", "a group dismissed on its profile",
     [](ContactsEverywhereTest& t) { return t.groupLists(); },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) { GroupActions::leaveGroup("601", "3", done); });
         return std::string("读书兴趣小组");
     },
     false},
    {"MemberRemoved", "a member removed on the member list",
     [](ContactsEverywhereTest& t) {
         auto [page, members] = t.memberList();
         // The profile shows the count; the member list, the names.
             return std::vector<ShownScreen>{{"群资料", page, "群成员 (2)"}, {"群成员", members}};
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) {
             GroupActions::operateMembers("601", "cancel=true&admin=false&uids=2003", done);
         });
         return std::string("陈小雨");
     },
     false},
    {"ManagerCancelled", "an administrator's rank taken away on the administrator removal screen",
     [](ContactsEverywhereTest& t) { return t.administratorScreens(); },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) {
             GroupActions::operateMembers("601", "cancel=true&admin=true&uids=2001", done, false);
         });
         return std::string("李明");
     },
     false},
    {"ManagerMade", "an administrator made on the member list",
     [](ContactsEverywhereTest& t) { return t.administratorScreens(); },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) { GroupActions::operateMembers("601", "cancel=false&admin=true&uids=2003", done); });
         return std::string("陈小雨");
     },
     true},
    {"MembersAdded", "a member added in the member picker",
     [](ContactsEverywhereTest& t) {
         auto [page, members] = t.memberList();
         return std::vector<ShownScreen>{{"群资料", page, "群成员 (4)"}, {"群成员", members}};
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) { GroupActions::operateMembers("601", "cancel=false&admin=false&uids=2004", done); });
         return std::string("刘洋");
     },
     true},
    {"MessageSetting", "a message setting chosen on another profile of the group",
     [](ContactsEverywhereTest& t) {
         t.showRoot(std::make_shared<ViewViewController>());
         return std::vector<ShownScreen>{{"群资料", t.profile("501", "1")}, {"群资料 again", t.profile("501", "1")}};
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) { GroupActions::setMessageSetting("501", "1", 2, done); });
         return std::string("屏蔽群消息");
     },
     true},
    {"NoticeSaved", "an announcement saved in the composer",
     [](ContactsEverywhereTest& t) {
         t.showRoot(std::make_shared<ViewViewController>());
         return std::vector<ShownScreen>{{"群公告", t.notices()}};
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) {
             NoticeActions::saveNotice("601", "3", "周日去科技馆", "上午九点校门口集合", {}, done);
         });
         return std::string("周日去科技馆");
     },
     true},
    {"NoticeRemoved", "an announcement removed on another list of the group",
     [](ContactsEverywhereTest& t) {
         t.showRoot(std::make_shared<ViewViewController>());
         return std::vector<ShownScreen>{{"群公告", t.notices()}, {"群公告 again", t.notices()}};
     },
     [](ContactsEverywhereTest& t) {
         t.act([](auto done) { NoticeActions::removeNotice("601", "3", "9116", done); });
         return std::string("上周读书会照片");
     },
     false},
};

TEST_P(ContactsEverywhereTest, AnActionIsSeenAtOnceOnEveryOpenScreenThatShowsItsItem) {
    const EverywhereRow& row = GetParam();
    SCOPED_TRACE(row.name);
    const auto shown = row.open(*this);
    std::vector<std::vector<std::string>> before;
    for (const auto& screen : shown) before.push_back(textsOf(screen));
    const std::string text = row.act(*this);
    ASSERT_FALSE(text.empty());
    auto expected = [&](const ShownScreen& screen) {
        if (screen.leaves) return false;
        return screen.text.empty() ? row.shows : true;
    };
    auto textFor = [&](const ShownScreen& screen) { return screen.text.empty() ? text : screen.text; };
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(shown.begin(), shown.end(),
                           [&](const ShownScreen& screen) { return holds(textsOf(screen), textFor(screen)) == expected(screen); });
    })) << testing::PrintToString(textsOf(shown.back()));
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(holds(before[i], textFor(shown[i])), !expected(shown[i]))
            << shown[i].what << ": " << testing::PrintToString(before[i]);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, ContactsEverywhereTest, testing::ValuesIn(kEverywhereRows),
                         [](const testing::TestParamInfo<EverywhereRow>& info) { return std::string(info.param.id); });

}  // namespace
