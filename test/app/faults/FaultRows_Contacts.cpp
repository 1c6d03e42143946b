// The fault table's rows of contacts, friends and groups, by touch from the contacts tab
// and the group profile: applying for a friend, removing one, answering an application,
// creating a group, removing a member, renaming, the message setting, leaving or
// dismissing a group, and publishing or removing an announcement.

#include "app/faults/FaultTable.h"
#include "app/faults/FaultRoads.h"

#include "chat/MVTChatViewController.h"
#include "contacts/GroupShared.h"
#include "contacts/ContactsCacheStore.h"
#include "core/Contact.h"
#include "contacts/MVTContactListViewController.h"
#include "contacts/MVTContactViewController.h"
#include "contacts/MVTGongGaoEdit.h"
#include "contacts/MVTGongGaoViewController.h"
#include "contacts/MVTGroupDetailViewController.h"
#include "contacts/MVTGroupListViewController.h"
#include "contacts/MVTGroupMemberViewController.h"
#include "contacts/MVTNewFriendViewController.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "me/MVTPersonDetailViewController.h"

#include "platform/ui/NavigationController.h"
#include "shell/myTableView.h"
#include "support/ListScrolling.h"

using namespace platform;

namespace {

std::string contactsUser() { return MVTAccount::sharedInstance().userId().value_or(""); }

template <class Screen>
std::shared_ptr<Screen> shownTop(FaultTable& road) {
    return road.shownTop<Screen>();
}

std::shared_ptr<MVTContactViewController> contactsTab(FaultTable& road) {
    auto tabs = road.tabBar();
    if (!tabs) return nullptr;
    for (const auto& stack : tabs->viewControllers()) {
        auto navigation = stack->asNavigationController();
        if (!navigation || navigation->viewControllers().empty()) continue;
        if (auto tab = std::dynamic_pointer_cast<MVTContactViewController>(navigation->viewControllers().front()))
            return tab;
    }
    return nullptr;
}

std::shared_ptr<MVTContactListViewController> contactList(FaultTable& road) {
    auto tab = contactsTab(road);
    return tab ? tab->contactListViewController() : nullptr;
}

void onTheContacts(FaultTable& road) {
    road.go("tap 联系人\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto list = contactList(road);
        return list && list->mytableview() && !list->loading();
    }));
}

// Back by each screen's own back button until `gone` holds.
void backUntil(FaultTable& road, const std::function<bool()>& gone) {
    for (int press = 0; press < 4 && !gone(); ++press) {
        road.answerAlerts();
        ASSERT_TRUE(road.driver->goBack());
        road.driver->settle();
    }
    ASSERT_TRUE(gone());
}

// Let go while nothing could tell, an action leaves the app not knowing whether it went: the
// contacts pulled down show what the service holds.
void pullTheContacts(FaultTable& road) {
    onTheContacts(road);
    testing_support::pullDown(*road.driver, contactList(road)->mytableview());
    ASSERT_TRUE(road.waitFor([&] { return !contactList(road)->loading(); }));
}

// ---- Friends

bool cachedFriend(const std::string& uid) {
    auto cache = ContactsCacheStore::readObject(contactsUser());
    if (!cache) return false;
    for (const auto& person : valueFor(*cache, "friend"))
        if (std::to_string(integerValue(valueFor(person, "userId"))) == uid) return true;
    return false;
}

bool listedFriend(FaultTable& road, const std::string& uid) {
    auto list = contactList(road);
    if (!list) return false;
    const auto& sections = list->sections();
    for (std::size_t i = 0; i < sections.count(); ++i) {
        if (sections.titleAt(i) != "我的好友") continue;
        for (std::size_t row = 0; row < sections.rows(i); ++row)
            if (std::to_string(integerValue(sections.at(i, row)->userId)) == uid) return true;
    }
    return false;
}

// The profile of a friend, opened from 我的好友 on the contacts tab.
void openFriendsProfile(FaultTable& road, const std::string& name) {
    onTheContacts(road);
    road.go("tap 我的好友\nwait 1\ntap " + name + "\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto page = shownTop<MVTPersonDetailViewController>(road);
        return page && road.driver->byText("更多");
    })) << road.shownTexts();
}

void friendRemoveRow(faults::Row& row, const std::string& name, const std::string& uid) {
    row.open = [name](FaultTable& road) { openFriendsProfile(road, name); };
    row.act = [](FaultTable& road) {
        road.go("tap 更多\nwait 1\ntap 删除好友\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
    };
    row.leave = [](FaultTable& road) {
        backUntil(road, [&] { return !shownTop<MVTPersonDetailViewController>(road); });
    };
    row.check = [uid, name](FaultTable& road) {
        road.answerAlerts();
        const bool friends = road.acted() == 0;
        const Json info = road.serviceGet("user/" + contactsUser() + "/space/" + uid + "/info");
        EXPECT_EQ(isNoValue(valueFor(info, "friendStatus")), !friends) << "the service: friends as it took the removal";
        if (road.letGo()) pullTheContacts(road);
        EXPECT_EQ(cachedFriend(uid), friends) << "the contacts cache";
        onTheContacts(road);
        EXPECT_EQ(listedFriend(road, uid), friends) << "the contacts list";
        // Asked again, the service's list agrees.
        const Json mine = road.serviceGet("pm/" + contactsUser() + "/receivers/group/classify");
        bool listed = false;
        for (const auto& person : valueFor(mine, "friend"))
            listed |= std::to_string(integerValue(valueFor(person, "userId"))) == uid;
        EXPECT_EQ(listed, friends) << "the service's contacts";
    };
}

// The add-friend search: "张" finds 张新 first, who is nobody's friend.
void searchForZhang(FaultTable& road) {
    onTheContacts(road);
    road.go("tap +\nwait 1\ntap 添加好友\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] { return shownTop<MVTSearchFriendViewController>(road) != nullptr; }));
    road.go("tap 请输入联系人姓名\ntype 张\ntap 搜索\nwait 2\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto search = shownTop<MVTSearchFriendViewController>(road);
        return search && !search->searchedFriendArray().empty();
    }));
}

void friendApplyRow(faults::Row& row, const std::string& script) {
    row.open = searchForZhang;
    row.act = [script](FaultTable& road) { road.go("tap 加为好友\nwait 1\ntype " + script + "\ntap 确定\n"); };
    row.leave = [](FaultTable& road) {
        backUntil(road, [&] { return !shownTop<MVTSearchFriendViewController>(road); });
    };
    row.check = [script](FaultTable& road) {
        road.answerAlerts();
        int waiting = 0;
        for (const auto& application : road.serviceGet("friend/2002/apply/list"))
            waiting += textOf(application, "post_script") == script;
        EXPECT_EQ(waiting, road.acted()) << "the applications on the service";
        if (!road.acted()) return;
        const Json info = road.serviceGet("user/" + contactsUser() + "/space/2002/info");
        EXPECT_EQ(textOf(info, "friendStatus"), "0") << "the profile waits for an answer";
        // Searched again, the row waits for the answer.
        searchForZhang(road);
        auto search = shownTop<MVTSearchFriendViewController>(road);
        ASSERT_TRUE(search);
        EXPECT_EQ(valueFor(search->searchedFriendArray()[0]->raw, "friend_status"), Json(false)) << "the search";
    };
}

void openRequests(FaultTable& road) {
    onTheContacts(road);
    road.go("tap 新的好友\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto requests = shownTop<MVTNewFriendViewController>(road);
        return requests && !requests->myApplyArray().empty();
    }));
}

void answerRow(faults::Row& row, const std::string& friendId, const std::string& uid) {
    row.open = openRequests;
    row.act = [](FaultTable& road) { road.go("tap 同意\n"); };
    row.provedByAnotherList = "an acceptance is proved by the applicant among the user's friends";
    row.leave = [](FaultTable& road) {
        backUntil(road, [&] { return !shownTop<MVTNewFriendViewController>(road); });
    };
    row.check = [friendId, uid](FaultTable& road) {
        road.answerAlerts();
        const bool answered = road.acted() > 0;
        bool waiting = false;
        for (const auto& application : road.serviceGet("friend/" + contactsUser() + "/apply/list"))
            waiting |= textOf(application, "friend_id") == friendId;
        EXPECT_EQ(waiting, !answered) << "answered on the service as it took the answer";
        if (road.letGo()) pullTheContacts(road);
        EXPECT_EQ(cachedFriend(uid), answered) << "the contacts cache holds the new friend";
        auto cache = ContactsCacheStore::readObject(contactsUser());
        int copies = 0;
        if (cache)
            for (const auto& person : valueFor(*cache, "friend"))
                copies += std::to_string(integerValue(valueFor(person, "userId"))) == uid;
        EXPECT_EQ(copies, road.acted()) << "once";
        // Opened again, the requests screen no longer lists it.
        onTheContacts(road);
        road.go("tap 新的好友\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return shownTop<MVTNewFriendViewController>(road) != nullptr; }));
        auto requests = shownTop<MVTNewFriendViewController>(road);
        ASSERT_TRUE(road.pumpUntil([&] { return road.settled(); }));
        const bool listed = requests->myApplyArray().find(friendId) != nullptr;
        EXPECT_EQ(listed, waiting) << "the requests screen";
    };
}

// ---- Groups

// The group's profile, from its chat opened in the message centre.
void openGroupProfile(FaultTable& road, const std::string& group) {
    // The conversations come with a reply: the group is tapped once it shows.
    faults::onTheMessagesTab(road, group);
    road.go("waitfor " + group + "\ntap " + group + "\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] { return road.onTabPresentedTop<MVTChatViewController>() != nullptr; }));
    road.go("tap 群资料\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto profile = road.onTabPresentedTop<MVTGroupDetailViewController>();
        return profile && !profile->isLoadIng() && profile->groupProfile() != nullptr;
    }));
}

std::shared_ptr<MVTGroupDetailViewController> profile(FaultTable& road) {
    return road.onTabPresentedTop<MVTGroupDetailViewController>();
}

void leaveProfile(FaultTable& road) {
    backUntil(road, [&] { return !profile(road); });
    // On to the tabs, past the group's chat, as one goes to another account.
    road.backToTheTabs();
}

Json groupData(FaultTable& road, const std::string& forum, const std::string& field) {
    return road.serviceGet(contactsUser() + "/forum/" + forum + "/" + field + "/data");
}

bool groupListed(FaultTable& road, const std::string& forum) {
    for (const auto& group : road.serviceGet("forum/" + contactsUser() + "/list"))
        if (textOf(group, "id") == forum) return true;
    return false;
}

void settingRow(faults::Row& row, const std::string& group, const std::string& forum, const std::string& field,
                int value, const std::string& text) {
    row.open = [group](FaultTable& road) { openGroupProfile(road, group); };
    row.act = [value](FaultTable& road) {
        road.go("tap 群消息设置:\nwait 1\n");
        ASSERT_TRUE(road.driver->sheet());
        ASSERT_TRUE(road.driver->pressSheetButton(value));
    };
    row.leave = leaveProfile;
    row.check = [group, forum, field, value, text](FaultTable& road) {
        road.answerAlerts();
        const bool set = integerValue(valueFor(groupData(road, forum, field), "set")) == value;
        EXPECT_EQ(set, road.acted() > 0) << "the service";
        openGroupProfile(road, group);
        EXPECT_EQ(road.shows(text), set) << "the profile opened again: " << road.shownTexts();
    };
    // Another setting chosen on the profile the outcome left open (the one after it): the
    // service holds that one (the first, where it came after it), and the profile opened
    // again shows it.
    const int other = (value + 1) % 3;
    row.changedAct = [other](FaultTable& road) {
        road.go("tap 群消息设置:\nwait 1\n");
        ASSERT_TRUE(road.driver->sheet());
        ASSERT_TRUE(road.driver->pressSheetButton(other));
    };
    row.changedCheck = [group, forum, field, value, other](FaultTable& road) {
        road.answerAlerts();
        const int last = road.firstCameAfterTheOther() ? value : other;
        EXPECT_EQ(integerValue(valueFor(groupData(road, forum, field), "set")), last) << "the service";
        openGroupProfile(road, group);
        EXPECT_TRUE(road.shows(groups::kSettingTexts[last])) << "the profile opened again: " << road.shownTexts();
    };
}

const char* const kReadingGroup = "读书兴趣小组";
const char* const kClassGroupName = "三年级一班";

}  // namespace

// ---- Friends

FAULT_ROW(RemoveAFriendOnTheProfileAsAStudent, routes::friendRemove, "student") {
    friendRemoveRow(row, "王老师", "1001");
    row.values = {"2001", "1001"};
}

FAULT_ROW(ApplyForAFriendFoundBySearch, routes::friendApply, "teacher") {
    row.values = {"1001", "2002"};
    friendApplyRow(row, "我是王老师");
}

FAULT_ROW(ApplyForAFriendFoundBySearchAsAStudent, routes::friendApply, "student") {
    row.values = {"2001", "2002"};
    friendApplyRow(row, "一起学习吧");
}

FAULT_ROW(ApplyForAFriendFoundBySearchAsAParent, routes::friendApply, "parent") {
    row.values = {"3001", "2002"};
    friendApplyRow(row, "你好，我是李明的家长");
}

FAULT_ROW(AcceptAFriendRequest, routes::friendApplicationAnswer, "teacher") {
    answerRow(row, "71", "2103");
}

FAULT_ROW(AcceptAFriendRequestAsAStudent, routes::friendApplicationAnswer, "student") {
    answerRow(row, "73", "2004");
}

// ---- Groups

namespace {

// The group list opened from the contacts tab. It opens on what it kept: once the person let
// go of an outcome not known, nothing told it what the service did, and the person pulls it
// down to see what the service holds.
void openGroupList(FaultTable& road) {
    onTheContacts(road);
    road.go("tap 群组\nwait 2\n");
    if (!road.letGo()) return;
    auto tab = contactsTab(road);
    ASSERT_TRUE(tab && tab->groupListViewController() && tab->groupListViewController()->mytableview());
    auto list = tab->groupListViewController();
    testing_support::pullDown(*road.driver, list->mytableview());
    ASSERT_TRUE(road.waitFor([&] { return !list->isLoading() && !list->reloading(); }));
    ASSERT_TRUE(road.settled());
}

// The picker of "创建群组" on the contacts tab, two people of `section` chosen, 确定(2).
void createRow(faults::Row& row, const std::string& section, const std::string& first, const std::string& second) {
    row.noLookAlike = "a group of the same people made again is the same action";
    row.open = [section, first, second](FaultTable& road) {
        onTheContacts(road);
        road.go("tap +\nwait 1\ntap 创建群组\nwait 2\n");
        ASSERT_TRUE(road.waitFor([&] {
            auto picker = shownTop<MVTSelectMemberViewController>(road);
            return picker && picker->mytableview();
        }));
        road.go("tap " + section + "\nwait 1\ntap " + first + "\nwait 1\ntap " + second + "\nwait 1\n");
    };
    row.act = [](FaultTable& road) { road.go("tap 确定(2)\n"); };
    row.leave = [](FaultTable& road) {
        backUntil(road, [&] {
            return !shownTop<MVTSelectMemberViewController>(road) && !shownTop<MVTChatViewController>(road);
        });
    };
    row.check = [second](FaultTable& road) {
        road.answerAlerts();
        int made = 0;
        std::string name;
        for (const auto& group : road.serviceGet("forum/" + contactsUser() + "/list"))
            if (textOf(group, "name").find(second) != std::string::npos && textOf(group, "fieldId") == "3") {
                ++made;
                name = textOf(group, "name");
            }
        EXPECT_EQ(made, road.acted() - (road.deletedMeanwhile() ? 1 : 0))
            << "the groups on the service (but the one the person dismissed)";
        if (!made) return;
        // The group list opened again shows it.
        ASSERT_NO_FATAL_FAILURE(openGroupList(road));
        EXPECT_TRUE(road.waitFor([&] { return !name.empty() && road.shows(name); })) << road.shownTexts();
    };
    // The group the service made while the outcome was not known, dismissed on its profile,
    // opened from the group list through its chat.
    row.deleteWhatWasMade = [second](FaultTable& road) {
        std::string name;
        for (const auto& group : road.serviceGet("forum/" + contactsUser() + "/list"))
            if (textOf(group, "name").find(second) != std::string::npos && textOf(group, "fieldId") == "3")
                name = textOf(group, "name");
        ASSERT_FALSE(name.empty()) << "the service made no group";
        onTheContacts(road);
        road.go("tap 群组\nwait 2\n");
        // The list opens on what it kept; pulled down, it shows what the service holds.
        auto tab = contactsTab(road);
        ASSERT_TRUE(tab && tab->groupListViewController() && tab->groupListViewController()->mytableview());
        testing_support::pullDown(*road.driver, tab->groupListViewController()->mytableview());
        ASSERT_TRUE(road.waitFor([&] { return road.shows(name); })) << road.shownTexts();
        road.go("tap " + name + "\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return shownTop<MVTChatViewController>(road) != nullptr; }));
        road.go("tap 群资料\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return profile(road) && !profile(road)->isLoadIng(); }));
        road.go("tap 解散群组\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
        ASSERT_TRUE(road.settled());
        road.answerAlerts();
        bool listed = false;
        for (const auto& group : road.serviceGet("forum/" + contactsUser() + "/list")) listed |= textOf(group, "name") == name;
        ASSERT_FALSE(listed) << "the group dismissed is still on the service";
        leaveProfile(road);
    };
    // The picker the outcome left open: `first` taken out of the choice, and 确定 for the
    // other alone.
    row.changedAct = [first](FaultTable& road) {
        ASSERT_TRUE(shownTop<MVTSelectMemberViewController>(road)) << "the picker left with an outcome not yet known";
        road.go("tap " + first + "\nwait 1\ntap 确定(1)\n");
    };
    // Each group once: the one of both, and the one of the other alone.
    row.changedCheck = [first, second](FaultTable& road) {
        road.answerAlerts();
        std::vector<std::string> names;
        int withFirst = 0;
        for (const auto& group : road.serviceGet("forum/" + contactsUser() + "/list"))
            if (textOf(group, "name").find(second) != std::string::npos && textOf(group, "fieldId") == "3") {
                names.push_back(textOf(group, "name"));
                withFirst += textOf(group, "name").find(first) != std::string::npos;
            }
        ASSERT_EQ(names.size(), 2u) << "the groups on the service";
        EXPECT_EQ(withFirst, 1) << "the group of both";
        backUntil(road, [&] { return !shownTop<MVTSelectMemberViewController>(road) && !shownTop<MVTChatViewController>(road); });
        road.backToTheTabs();
        ASSERT_NO_FATAL_FAILURE(openGroupList(road));
        for (const auto& name : names) EXPECT_TRUE(road.waitFor([&] { return road.shows(name); })) << name << ": " << road.shownTexts();
    };
}

}  // namespace

FAULT_ROW(CreateAGroupOfTwoFriends, routes::groupCreate, "teacher") { createRow(row, "我的好友", "Zoe", "张三"); }

FAULT_ROW(RemoveAMemberFromTheGroup, routes::groupMemberOperate, "teacher") {
    row.open = [](FaultTable& road) {
        openGroupProfile(road, kReadingGroup);
        road.go("tap 陈小雨\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] {
            auto list = road.onTabPresentedTop<MVTGroupMemberViewController>();
            return list && list->titleArray().size() == 3;
        }));
        road.go("tap 管理\nwait 1\ntap 移除群成员\nwait 1\ntap 陈小雨\nwait 1\n");
    };
    row.act = [](FaultTable& road) { road.go("tap 确定\n"); };
    row.leave = [](FaultTable& road) {
        backUntil(road, [&] { return !road.onTabPresentedTop<MVTGroupMemberViewController>(); });
        road.backToTheTabs();
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        bool member = false;
        for (const auto& id : road.serviceGet("forum/601/user/" + contactsUser() + "/member/uid")) member |= integerValue(id) == 2003;
        EXPECT_EQ(member, road.acted() == 0) << "the service";
        const std::string total = road.acted() ? "2" : "3";
        EXPECT_EQ(textOf(groupData(road, "601", "3"), "total"), total);
        openGroupProfile(road, kReadingGroup);
        EXPECT_TRUE(road.shows("群成员 (" + total + ")")) << road.shownTexts();
    };
}

FAULT_ROW(RemoveAMemberFromTheGroupAsItsAdministrator, routes::groupMemberOperate, "student") {
    const faults::Row& teacher = faults::rowNamed("RemoveAMemberFromTheGroup");
    row.open = teacher.open;
    row.act = teacher.act;
    row.leave = teacher.leave;
    row.check = teacher.check;
}

// On the group's profile, its name (as the profile shows it) tapped and `name` written over
// it in the alert that asks for the new one.
void renameGroup(FaultTable& road, const std::string& shown, const std::string& name) {
    road.go("tap " + shown + "\nwait 1\n");
    ASSERT_TRUE(road.driver->alert());
    auto field = road.driver->alert()->textFieldAtIndex(0);
    ASSERT_TRUE(field);
    ASSERT_TRUE(road.driver->tap(field));
    while (!field->text().empty()) road.driver->type("\b");
    road.go("type " + name + "\ntap 确定\n");
}

FAULT_ROW(RenameTheGroup, routes::groupRename, "teacher") {
    row.open = [](FaultTable& road) { openGroupProfile(road, kReadingGroup); };
    row.act = [](FaultTable& road) { renameGroup(road, kReadingGroup, "周五读书会"); };
    row.leave = leaveProfile;
    // Another name, over whichever the profile shows now; it replaces the first (unless the
    // first came after it).
    row.changedAct = [](FaultTable& road) {
        renameGroup(road, road.shows("周五读书会") ? "周五读书会" : kReadingGroup, "周末读书会");
    };
    row.changedCheck = [](FaultTable& road) {
        road.answerAlerts();
        const bool firstLast = road.firstCameAfterTheOther();
        const std::string last = firstLast ? "周五读书会" : "周末读书会", over = firstLast ? "周末读书会" : "周五读书会";
        EXPECT_EQ(textOf(groupData(road, "601", "3"), "name"), last) << "the service";
        openGroupProfile(road, kReadingGroup);
        EXPECT_TRUE(road.shows(last)) << road.shownTexts();
        EXPECT_FALSE(road.shows(over)) << road.shownTexts();
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const std::string name = road.acted() ? "周五读书会" : kReadingGroup;
        EXPECT_EQ(textOf(groupData(road, "601", "3"), "name"), name) << "the service";
        openGroupProfile(road, kReadingGroup);
        EXPECT_TRUE(road.shows(name)) << road.shownTexts();
    };
}

FAULT_ROW(DismissTheGroup, routes::groupLeave, "teacher") {
    row.open = [](FaultTable& road) { openGroupProfile(road, kReadingGroup); };
    row.act = [](FaultTable& road) {
        road.go("tap 解散群组\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
    };
    row.leave = leaveProfile;
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const bool kept = road.acted() == 0;
        EXPECT_EQ(groupListed(road, "601"), kept) << "the service";
        ASSERT_NO_FATAL_FAILURE(openGroupList(road));
        EXPECT_EQ(road.shows(kReadingGroup), kept) << "the group list opened again";
    };
}

FAULT_ROW(LeaveTheGroup, routes::groupLeave, "student") {
    row.open = [](FaultTable& road) { openGroupProfile(road, kReadingGroup); };
    row.act = [](FaultTable& road) {
        road.go("tap 离开群组\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
    };
    row.leave = leaveProfile;
    row.check = faults::rowNamed("DismissTheGroup").check;
}

FAULT_ROW(SetTheGroupsMessages, routes::groupSettings, "teacher") {
    settingRow(row, kClassGroupName, "501", "1", 2, "屏蔽群消息");
}

FAULT_ROW(SetTheGroupsMessagesAsAStudent, routes::groupSettings, "student") {
    settingRow(row, kClassGroupName, "501", "1", 0, "接收消息并提醒");
}

FAULT_ROW(SetTheGroupsMessagesAsAParent, routes::groupSettings, "parent") {
    settingRow(row, kClassGroupName, "501", "1", 2, "屏蔽群消息");
}

namespace {

// The announcements of the reading group, opened by the profile's own opening (no control
// of the composed profile shows them).
void openNotices(FaultTable& road) {
    ASSERT_NO_FATAL_FAILURE(openGroupProfile(road, kReadingGroup));
    ASSERT_TRUE(profile(road));
    profile(road)->goGonggao();
    ASSERT_TRUE(road.waitFor([&] {
        auto list = road.onTabPresentedTop<MVTGongGaoViewController>();
        return list && !list->dataArray().empty() && !list->refreshing();
    }));
}

std::shared_ptr<MVTGongGaoViewController> notices(FaultTable& road) {
    return road.onTabPresentedTop<MVTGongGaoViewController>();
}

Json serviceNotices(FaultTable& road) {
    return valueFor(road.serviceGet("forum/" + contactsUser() + "/601/3/notice/list", {{"limit", "50"}}), "list");
}

// The newest announcement's 删除, and 确定.
void removeTheNewestNotice(FaultTable& road) {
    auto list = notices(road);
    ASSERT_TRUE(list);
    road.go("tap 删除\nwait 1\n");
    ASSERT_TRUE(road.driver->alert());
    ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
}

void noticeRemoveRow(faults::Row& row) {
    row.open = openNotices;
    row.act = removeTheNewestNotice;
    row.leave = [](FaultTable& road) {
        backUntil(road, [&] { return !notices(road); });
        road.backToTheTabs();
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const Json left = serviceNotices(road);
        EXPECT_EQ(left.size(), road.acted() ? 16u : 17u) << "one announcement fewer on the service as it took the removal";
        openNotices(road);
        EXPECT_EQ(notices(road)->dataArray().ids().at(0), textOf(left[0], "id")) << "the announcements opened again";
    };
}

// An announcement written on the editor that 添加公告 opens and published: listed once on
// the service, first on the list still open and on the list opened again.
void noticeSaveRow(faults::Row& row, const std::string& title, const std::string& content) {
    row.noLookAlike = "the same announcement on the same group is the same action";
    row.open = openNotices;
    row.act = [title, content](FaultTable& road) {
        ASSERT_TRUE(road.driver->tap(road.driver->byAccessibilityLabel("添加公告")));
        ASSERT_TRUE(road.waitFor([&] { return shownTop<MVTEditGongGaoViewController>(road) != nullptr; }));
        road.driver->settle();
        ASSERT_TRUE(road.driver->tap(road.driver->byPlaceholder(" 标题(20字)")));
        ASSERT_TRUE(road.driver->type(title));
        // The content's text view, where its hint shows.
        auto hint = road.driver->byText("  内容");
        ASSERT_TRUE(hint);
        ASSERT_TRUE(road.driver->tapPoint(road.driver->centerOf(*hint)));
        ASSERT_TRUE(road.driver->type(content));
        ASSERT_TRUE(road.driver->tapText("发布"));
    };
    // The editor keeps what was written while the outcome is not known: its 发布 again.
    row.resend = [](FaultTable& road) {
        ASSERT_TRUE(shownTop<MVTEditGongGaoViewController>(road)) << "the editor left with an outcome not yet known";
        ASSERT_TRUE(road.driver->tapText("发布"));
    };
    row.leave = [](FaultTable& road) {
        // The editor asks before its text is dropped; the list may be in front already.
        auto open = [&road] { return notices(road) || shownTop<MVTEditGongGaoViewController>(road); };
        for (int press = 0; press < 4 && open(); ++press) {
            if (!road.driver->alert()) {
                ASSERT_TRUE(road.driver->goBack());
            }
            if (road.driver->alert()) road.driver->pressAlertButton(1);  // "确定"
            road.driver->settle();
        }
        road.backToTheTabs();
    };
    auto savedOnce = [title, content](const Json& list) {
        int found = 0;
        for (const auto& notice : list) found += textOf(notice, "title") == title && textOf(notice, "content") == content;
        return found;
    };
    row.checkOpen = [title, savedOnce](FaultTable& road) {
        road.answerAlerts();
        // Other words sent after the first: changedCheck says what the service holds.
        if (road.moment() == faults::Moment::ChangedResend) return;
        auto list = notices(road);
        if (!list) return;
        ASSERT_TRUE(road.waitFor([&] { return !list->refreshing(); }));
        const Json onService = serviceNotices(road);
        ASSERT_EQ(savedOnce(onService), road.acted()) << "saved on the service as often as it took it";
        if (!road.acted()) return;
        // The person deleted it meanwhile: the list left open is gone with the screens.
        if (road.deletedMeanwhile()) return;
        ASSERT_FALSE(list->dataArray().empty());
        EXPECT_EQ(list->dataArray().at(0).title, title) << "the list left open";
    };
    row.check = [title, savedOnce, leave = row.leave](FaultTable& road) {
        // An editor whose announcement did not go is still open with what was written: the
        // person drops it as he leaves.
        if (shownTop<MVTEditGongGaoViewController>(road)) leave(road);
        road.answerAlerts();
        // Deleted by the person meanwhile, it is no longer on the service.
        const int kept = road.deletedMeanwhile() ? 0 : road.acted();
        const Json onService = serviceNotices(road);
        EXPECT_EQ(savedOnce(onService), kept) << "saved on the service as often as it took it";
        ASSERT_FALSE(onService.empty());
        EXPECT_EQ(textOf(onService[0], "title") == title, kept > 0) << "the newest on the service";
        openNotices(road);
        EXPECT_EQ(notices(road)->dataArray().ids().at(0), textOf(onService[0], "id"))
            << "the announcements opened again";
        EXPECT_EQ(savedOnce(notices(road)->dataArray().rows()), kept) << "the announcements opened again";
    };
    // The announcement the service took while the outcome was not known, the newest of the
    // list opened again, deleted there.
    row.deleteWhatWasMade = [title](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(openNotices(road));
        ASSERT_EQ(notices(road)->dataArray().at(0).title, title) << "the newest announcement listed";
        ASSERT_NO_FATAL_FAILURE(removeTheNewestNotice(road));
        ASSERT_TRUE(road.settled());
        road.answerAlerts();
        backUntil(road, [&] { return !notices(road); });
        road.backToTheTabs();
    };
    // The editor the outcome left open: more typed after the title, and 发布 again.
    row.changedAct = [](FaultTable& road) {
        ASSERT_TRUE(shownTop<MVTEditGongGaoViewController>(road)) << "the editor left with an outcome not yet known";
        ASSERT_TRUE(road.driver->tap(road.driver->byPlaceholder(" 标题(20字)")));
        ASSERT_TRUE(road.driver->type("（改）"));
        ASSERT_TRUE(road.driver->tapText("发布"));
    };
    // Each title once on the service, and so in the announcements opened again.
    row.changedCheck = [title, content](FaultTable& road) {
        road.answerAlerts();
        const auto each = [&](const Json& list, const std::string& named) {
            int found = 0;
            for (const auto& notice : list) found += textOf(notice, "title") == named && textOf(notice, "content") == content;
            return found;
        };
        const Json onService = serviceNotices(road);
        EXPECT_EQ(each(onService, title), 1) << "the first announcement on the service";
        EXPECT_EQ(each(onService, title + "（改）"), 1) << "the other announcement on the service";
        openNotices(road);
        EXPECT_EQ(each(notices(road)->dataArray().rows(), title), 1) << "the announcements opened again";
        EXPECT_EQ(each(notices(road)->dataArray().rows(), title + "（改）"), 1) << "the announcements opened again";
    };
}

}  // namespace

FAULT_ROW(PublishAnAnnouncement, routes::groupNoticeSave, "teacher") { noticeSaveRow(row, "读书会改期", "本周六的读书会改到周日上午"); }

FAULT_ROW(PublishAnAnnouncementAsAnAdministrator, routes::groupNoticeSave, "student") {
    noticeSaveRow(row, "借书提醒", "借的书请在月底前还回");
}

FAULT_ROW(RemoveAnAnnouncement, routes::groupNoticeRemove, "teacher") { noticeRemoveRow(row); }

FAULT_ROW(RemoveAnAnnouncementAsAnAdministrator, routes::groupNoticeRemove, "student") { noticeRemoveRow(row); }
