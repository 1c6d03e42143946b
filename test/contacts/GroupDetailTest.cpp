// The group profile: what each viewer sees, the rename limits and replies, the message
// setting and its guard, leaving, and replies that are no group data.

#include "ContactsFixture.h"

#include "chat/MVTChatViewController.h"
#include "contacts/MVTGongGaoViewController.h"
#include "contacts/MVTGroupDetailViewController.h"
#include "contacts/MVTGroupMemberViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "shell/ViewViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// Builds count students with uids running up from 2001 and names from 成员0, so groupMembers(3)
// gives 2001, 2002 and 2003. The teacher 1001 that most tests sign in is not among them, so a
// member list made from this says nothing about that viewer's rank. A count of 0 gives an empty
// array, not null.
Json groupMembers(int count) {
    Json members = Json::array();
    for (int i = 0; i < count; ++i)
        members.push_back({{"uid", 2001 + i}, {"name", "成员" + std::to_string(i)}, {"role", "student"}});
    return members;
}

// Shared state for the tests: a chat and the profile on one navigation stack, presented over a
// base screen. Each open() replaces all four members, so a loop over cases dismisses the old stack
// first and gets a new page every round. Replies have to be set before open(), because opening the
// page already starts its load.
class GroupDetailTest : public testing_support::ContactsTest {
protected:
    // The base fixture has to be up before a user can sign in. User 1001 matters to the helpers
    // below: dataPath() has that id written into it.
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
    }
    // The signed-in user's id is part of the path and is fixed at 1001 here. A test that opens the
    // page as someone else has to spell out the path itself, as the student's leaving test does.
    std::string dataPath(const std::string& group, const std::string& field) const {
        return "/services/norvo/1001/forum/" + group + "/" + field + "/data";
    }
    // A later call for the same group and field replaces the reply, which is how a test changes
    // what a reload of an open page receives.
    void replyData(const std::string& group, const std::string& field, const Json& data) {
        service().setReply("GET", dataPath(group, field), Reply::json(data));
    }
    // The profile pushed over a group chat, the stack presented over a base screen.
    std::shared_ptr<MVTGroupDetailViewController> open(const std::string& group, const std::string& field,
                                                       bool waitForData = true) {
        chat = std::make_shared<MVTChatViewController>();
        // The title differs from the group names used in the replies, so a chat retitled by a
        // rename can be told from one left alone.
        chat->setTitle("群聊");
        stack = myNavigationController::withRoot(chat);
        base = std::make_shared<ViewViewController>();
        showRoot(base);
        // Presenting the stack, rather than making it the root, gives leaving a group something to
        // close: base has a presented controller before and none after.
        base->presentViewController(stack, false);
        profile = std::make_shared<MVTGroupDetailViewController>();
        // Id and type go in before the push, since loading the view starts the read and the
        // request path is built from both.
        profile->setGroupId(group);
        profile->setGroupType(field);
        stack->pushViewController(profile, false);
        driver->pump();
        if (waitForData) {
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and does
            // not compile in a function that returns one. After a load that does not end in time,
            // the test goes on with a page that may be empty.
            EXPECT_TRUE(waitFor([&] { return !profile->isLoadIng(); }));
        }
        return profile;
    }
    // Finds a view by its exact accessibility label, but only inside the profile's own view, so
    // the same label on the chat or another screen does not count. The result is null when there
    // is none, which the tests use to check that a control is absent.
    std::shared_ptr<platform::View> onPage(const std::string& label) {
        return driver->find([&](const platform::View& v) {
            return v.accessibilityLabel() == label && v.isDescendantOf(profile->view().get());
        });
    }
    // Counts the image views in the profile that carry an accessibility hint; pictures without a
    // hint are left out of the number.
    int avatars() {
        return static_cast<int>(driver
                                    ->findAll([&](const platform::View& v) {
                                        return v.className() == "ImageView" && !v.accessibilityHint().empty() &&
                                               v.isDescendantOf(profile->view().get());
                                    })
                                    .size());
    }
    // Goes through the same alert as a user: open it, type, press button 1. It pumps once and does
    // not wait for the service, so callers wait for the outcome themselves. The ASSERT ends this
    // helper alone; the calling test runs on after it fails.
    void rename(const std::string& text) {
        profile->changeGroupName();
        auto alert = driver->alert();
        ASSERT_TRUE(alert);
        alert->textFieldAtIndex(0)->setText(text);
        driver->pressAlertButton(1);
        driver->pump();
    }
    std::shared_ptr<MVTChatViewController> chat;
    std::shared_ptr<myNavigationController> stack;
    std::shared_ptr<ViewViewController> base;
    std::shared_ptr<MVTGroupDetailViewController> profile;
};

TEST_F(GroupDetailTest, EachViewerSeesTheControlsOfTheirRank) {
    struct Case {
        const char* field;
        int memberType;
        int avatars;
        bool add, rename;
        const char* bar;  // nullptr: no bottom bar
    };
    // All rows have eight members. The add tile takes one of six places in the strip, so viewers
    // who may add see five avatars and the others six. Rank 2 may rename and dismiss, rank 1 may
    // add but not rename, and rank 0 can do no more than leave. In field "1" even rank 2 gets no
    // controls and no bottom bar.
    const Case cases[] = {
        {"3", 2, 5, true, true, "解散群组"},
        {"3", 1, 5, true, false, "离开群组"},
        {"3", 0, 6, false, false, "离开群组"},
        {"1", 2, 6, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "/" + std::to_string(c.memberType));
        replyData("601", c.field,
                  {{"name", "读书兴趣小组"}, {"total", 8}, {"members", groupMembers(8)}, {"set", 0},
                   {"memberType", c.memberType}});
        open("601", c.field);
        EXPECT_EQ(avatars(), c.avatars);
        EXPECT_EQ(onPage("添加") != nullptr, c.add);
        EXPECT_EQ(onPage("修改群名称") != nullptr, c.rename);
        // Both bar texts are checked in every row, so a wrong bar fails as well as a missing one.
        // The c.bar test comes first because building a std::string from a null pointer is
        // undefined.
        EXPECT_EQ(driver->byText("解散群组") != nullptr, c.bar && std::string(c.bar) == "解散群组");
        EXPECT_EQ(driver->byText("离开群组") != nullptr, c.bar && std::string(c.bar) == "离开群组");
        // The number comes from total and not from the avatars drawn: 8 here, beside five or six
        // pictures. A reply without a total shows the title with no number, as the last test
        // checks.
        EXPECT_TRUE(driver->byText("群成员 (8)"));
        // The member list gets management only for a manager of a user group.
        profile->showMembers();
        driver->settle();
        auto members = std::dynamic_pointer_cast<MVTGroupMemberViewController>(stack->topViewController());
        ASSERT_TRUE(members);
        EXPECT_EQ(members->isSupportToCommand(), c.add);
        // The rank is handed on as a word: 2 becomes "system", 1 becomes "admin" and 0 the empty
        // string. The field does not alter it: in field "1" the creator is still "system",
        // although management is off.
        EXPECT_EQ(members->userRole(), c.memberType == 2 ? "system" : c.memberType == 1 ? "admin" : "");
        EXPECT_EQ(members->fieldId(), c.field);
        // Dismissing from base takes away the whole stack, member list included, so the text
        // searches of the next round cannot find this round's views.
        base->dismissViewController(false);
        driver->pump();
    }
}

TEST_F(GroupDetailTest, TheSettingRowShowsOnlyAKnownValue) {
    // A value out of range (7, -1), the text "1" and a missing key all leave the row empty instead
    // of falling back to a default. The type is strict here, unlike memberType, which is also
    // taken as text.
    const std::pair<Json, std::string> cases[] = {
        {1, "仅接收消息不提醒  >"}, {2, "屏蔽群消息  >"}, {7, ""}, {-1, ""}, {"1", ""}, {Json(), ""}};
    for (const auto& [set, shown] : cases) {
        SCOPED_TRACE(set.dump());
        Json data{{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 0}};
        // The null entry stands for a reply without the key, so it is left out rather than sent as
        // null.
        if (!set.is_null()) data["set"] = set;
        replyData("601", "3", data);
        open("601", "3");
        ASSERT_TRUE(profile->groupNewsSettingSelect());
        EXPECT_EQ(profile->groupNewsSettingSelect()->text(), shown);
        base->dismissViewController(false);
        driver->pump();
    }
}

TEST_F(GroupDetailTest, AReplyWithoutMemberTypeKeepsTheEarlierRank) {
    // The rank comes as text here and as a number in most other tests; either way userType() holds
    // the string "2".
    replyData("601", "3", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", "2"}});
    open("601", "3");
    EXPECT_EQ(profile->userType(), "2");
    replyData("601", "3", {{"name", "新名字"}, {"total", 3}, {"members", groupMembers(3)}});
    profile->netGetData();
    // The new name shows that the second reply was taken in. Without this wait the rank below
    // could be read before the answer and would pass for the wrong reason.
    ASSERT_TRUE(waitFor([&] { return profile->groupNameString() == "新名字"; }));
    EXPECT_EQ(profile->userType(), "2");
    EXPECT_TRUE(driver->byText("解散群组"));
}

TEST_F(GroupDetailTest, RepliesThatAreNoGroupDataChangeNothing) {
    replyData("601", "3", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 2}});
    open("601", "3");
    const auto before = profile->groupProfile();
    ASSERT_TRUE(before);
    // The first reply carries a usable name beside "mesage", the key a refusal uses, and must
    // still be turned away as a whole. The others are an array, a bare string, text that does not
    // parse, a rank that is no number, and 3 MiB of opening brackets sent as JSON.
    const Reply replies[] = {Reply::json({{"mesage", "群组不存在"}, {"name", "x"}}), Reply::json(Json::array({1, 2})),
                             Reply::json("text"), Reply::text("<html>not json"), Reply::json({{"memberType", "abc"}}),
                             Reply::text(std::string(3u << 20, '['), "application/json")};
    int n = 0;
    for (const auto& reply : replies) {
        SCOPED_TRACE(n++);
        service().setReply("GET", dataPath("601", "3"), reply);
        profile->netGetData();
        ASSERT_TRUE(pumpUntil([&] {
            driver->pump();
            return !profile->isLoadIng();
        }));
        // n has already been raised for this round, so n < 5 covers the first four replies. The
        // fifth has one of the profile's keys, memberType, and is judged by the rank it leaves
        // behind, checked after the loop.
        if (n < 5) {
            EXPECT_EQ(profile->groupProfile(), before);
        }
        EXPECT_FALSE(profile->HUD());
    }
    // A member type that is no number tells no rank: the one known before stays.
    EXPECT_EQ(profile->userType(), "2");
}

// The bottom bar leaves or dismisses by the viewer's rank, and the service takes the
// creator's leave request as a dismissal for every member: while no reply tells a rank the
// app knows (0, 1, 2),
// neither is offered (nor renaming, adding or managing members); the member list, which
// names the group's creator, tells it too. A reply without any of the profile's keys is
// the load's failure.
TEST_F(GroupDetailTest, NeitherLeavingNorDismissingIsOfferedWhileTheRankIsUnknown) {
    const Json data{{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"set", 0}};
    // Returns a copy with the rank set, so data itself keeps no memberType and can serve the rows
    // in which the reply tells no rank.
    auto withRank = [&data](const Json& rank) {
        Json made = data;
        made["memberType"] = rank;
        return made;
    };
    // The creator is 9001 and the members are 2001 and 2002. The viewer 1001 appears nowhere, so
    // this list cannot supply a missing rank.
    const Json othersList{{"creater", {{"uid", 9001}, {"name", "周老师"}}}, {"admin", Json::array()},
                          {"ordinary", groupMembers(2)}};
    Json creatorList = othersList;
    creatorList["creater"] = {{"uid", 1001}, {"name", "王老师"}};
    // The viewer's uid is text here and a number in creatorList; the list has to recognise the
    // viewer in both forms.
    Json memberList = othersList;
    memberList["ordinary"].push_back({{"uid", "1001"}, {"name", "王老师"}, {"role", "teacher"}});
    const Json nullRanks{{"creater", nullptr}, {"admin", nullptr}, {"ordinary", nullptr}};
    struct Case {
        const char* what;
        Json data;
        Json list;
        const char* bar;  // nullptr: no bottom bar
        const char* banner;
    };
    // The first two rows pair a reply without any value with a list that names the viewer as
    // creator. The failed load wins: a banner and no bar. In the other rows a rank of 0, 1 or 2 in
    // the reply decides, and the list is consulted when the reply gives none of these.
    const Case cases[] = {
        {"{}", Json::object(), creatorList, nullptr, "请求失败,请稍后再试"},
        {"every key null", {{"name", nullptr}, {"total", "<null>"}, {"members", nullptr}, {"set", nullptr}, {"memberType", nullptr}},
         creatorList, nullptr, "请求失败,请稍后再试"},
        {"a null rank", withRank(nullptr), othersList, nullptr, ""},
        {"a <null> rank", withRank("<null>"), othersList, nullptr, ""},
        {"a rank of no number", withRank("群主"), othersList, nullptr, ""},
        {"no rank, a list of null ranks", data, nullRanks, nullptr, ""},
        {"no rank, the list names the viewer its creator", data, creatorList, "解散群组", ""},
        {"a null rank, the list names the viewer a member", withRank(nullptr), memberList, "离开群组", ""},
        {"the rank the reply tells", withRank("1"), othersList, "离开群组", ""},
        // A rank the app does not know is no rank: the member list tells it, or nothing is
        // offered.
        {"a rank it does not know, the list names the viewer its creator", withRank(3), creatorList, "解散群组", ""},
        {"a rank text it does not know, the list names the viewer its creator", withRank("9"), creatorList, "解散群组",
         ""},
        {"a rank it does not know, the list names the viewer a member", withRank(-1), memberList, "离开群组", ""},
        {"a rank it does not know, the list names another creator", withRank(3), othersList, nullptr, ""},
        {"a rank it does not know, a list of null ranks", withRank("9"), nullRanks, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn("1001", "teacher", "11,12");
        // A banner left from the row before would be read as this row's, so the loop waits until
        // it has gone.
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
        replyData("601", "3", c.data);
        service().setReply("GET", "/services/norvo/forum/601/3/member", Reply::json(c.list));
        open("601", "3");
        // open() waits for the profile's own load. The member list that may supply the rank can
        // still be on its way, and a bar checked too early would look absent in rows that end up
        // with one.
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        EXPECT_EQ(driver->byText("解散群组") != nullptr, c.bar && std::string(c.bar) == "解散群组");
        EXPECT_EQ(driver->byText("离开群组") != nullptr, c.bar && std::string(c.bar) == "离开群组");
        EXPECT_EQ(bannerText(), c.banner);
        if (!c.bar) {
            EXPECT_FALSE(onPage("修改群名称"));
            EXPECT_FALSE(onPage("添加"));
        }
        // Nothing the page offers sends the leave request.
        EXPECT_TRUE(requestsTo("forum/601/user/1001/cancel").empty());
        base->dismissViewController(false);
        driver->pump();
    }
}

TEST_F(GroupDetailTest, RenameCountsUtf16UnitsAndAsksAgainWithTheTypedText) {
    replyData("601", "3", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 2}});
    open("601", "3");
    // Both texts have sixteen characters, so counting characters would let both through. In UTF-16
    // the first is 16 units and fits, while the second is 15 plus the two units of the emoji, 17,
    // and is one too long.
    const std::string sixteen = "一二三四五六七八九十一二三四五六";
    const std::string seventeen = "一二三四五六七八九十一二三四五" + std::string("\xF0\x9F\x98\x80");  // 15 + a pair
    struct Case {
        std::string text;
        bool sent;
        const char* message;
    };
    const Case cases[] = {{sixteen, true, nullptr},
                          {seventeen, false, "你所修改的群名称超出16字符限定,请删除多余的字符"},
                          {"", false, "你所修改的群名称为空,请填写"}};
    // The one text that is sent gets refused, so the group keeps its name and the later cases
    // start from the same page.
    service().setReply("POST", "/services/norvo/forum/601/user/1001/name/update", Reply::json({{"success", false}, {"msg", "不行"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        platform::AlertView::clearVisible();
        // Cleared for each case, so that index 0 and the empty check below speak of this case's
        // request and not of the one the first case sent.
        service().clearRequests();
        rename(c.text);
        if (c.sent) {
            ASSERT_TRUE(waitFor([&] { return !requestsTo("forum/601/user/1001/name/update").empty(); }));
            EXPECT_EQ(requestsTo("forum/601/user/1001/name/update")[0].formValue("name"), c.text);
            // This case's own answer, the refusal, before the next case looks at the alerts.
            ASSERT_TRUE(waitFor([&] { return driver->alert() && driver->alert()->message() == "不行"; }));
        } else {
            // No wait is needed: an empty or overlong name is turned down on the device, and the
            // second alert is already up when rename() returns.
            auto again = driver->alert();
            ASSERT_TRUE(again);
            EXPECT_EQ(again->title(), "修改群名称");
            EXPECT_EQ(again->message(), c.message);
            // The typed text comes back in the field, so a user who is one unit over can shorten
            // it instead of starting again.
            EXPECT_EQ(again->textFieldAtIndex(0)->text(), c.text);
            EXPECT_EQ(again->tag(), MVTGroupDetailViewController::kRenameAlertTag);
            EXPECT_TRUE(requestsTo("forum/601/user/1001/name/update").empty());
        }
    }
}

TEST_F(GroupDetailTest, ARefusedRenameShowsTheMessageAndKeepsTheName) {
    replyData("601", "3", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 2}});
    open("601", "3");
    service().setReply("POST", "/services/norvo/forum/601/user/1001/name/update",
                       Reply::json({{"success", false}, {"msg", "名称已被使用"}}));
    rename("新名字");
    ASSERT_TRUE(waitFor([&] { return driver->alert() && driver->alert()->message() == "名称已被使用"; }));
    EXPECT_EQ(driver->alert()->buttonTitleAtIndex(0), "确定");
    // Neither the page nor the chat takes the new name ahead of the answer, so a refusal leaves
    // nothing to roll back.
    EXPECT_EQ(profile->groupNameString(), "读书兴趣小组");
    EXPECT_EQ(chat->title(), "群聊");
}

TEST_F(GroupDetailTest, ARenameRetitlesTheChatAndTellsTheListsThenReloads) {
    // No reply is set for this test, so the sample service answers with its own group and keeps
    // the rename. That is what lets the reload at the end return the new name.
    open("601", "3");  // the sample group 王老师 created
    ASSERT_EQ(profile->userType(), "2");
    auto renamed = changesOf({ContactsChange::Kind::GroupRenamed});
    // Drops the read made by open(), so the two data requests counted below both belong to the
    // rename.
    service().clearRequests();
    rename("读书会");
    ASSERT_TRUE(waitFor([&] { return chat->title() == "读书会"; }));
    EXPECT_EQ(profile->groupNameLabel()->text(), "读书会");
    EXPECT_EQ(renamed->count, 1) << "the lists and the profile hear the rename once";
    // The page reloads through its own notification and shows the service's name (the
    // group's data read before the rename went, and again by the page).
    ASSERT_TRUE(waitFor([&] { return requestsTo("1001/forum/601/3/data").size() == 2 && !profile->isLoadIng(); }));
    EXPECT_EQ(profile->groupProfile()->name, "读书会");
}

TEST_F(GroupDetailTest, ASettingChosenDuringALoadIsDropped) {
    open("601", "3");
    // The reply carries set 0, so the row must end on the text for 0. Had the choice of 2 been
    // queued and applied after the load, the text would differ.
    Reply slow = Reply::json({{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"set", 0}, {"memberType", 0}});
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", dataPath("601", "3"), slow);
    service().clearRequests();
    profile->netGetData();
    // The hold keeps the read unanswered, so this call surely falls inside the load. It is
    // discarded and not queued: no update request goes out even after the release.
    profile->tosetNewsGet(2);
    EXPECT_TRUE(profile->HUD());
    slow.hold->release();
    ASSERT_TRUE(waitFor([&] { return !profile->isLoadIng(); }));
    EXPECT_FALSE(profile->HUD());
    EXPECT_TRUE(requestsTo("1001/forum/601/3/set/update").empty());
    EXPECT_EQ(profile->groupNewsSettingSelect()->text(), "接收消息并提醒  >");
}

TEST_F(GroupDetailTest, ASettingShowsTheChosenValueOrTheFailure) {
    open("601", "3");
    profile->tosetNewsGet(1);
    // Sending a setting raises the same flag as loading the page, so the end of either can be
    // awaited this way.
    ASSERT_TRUE(waitFor([&] { return !profile->isLoadIng(); }));
    auto sent = requestsTo("1001/forum/601/3/set/update");
    ASSERT_EQ(sent.size(), 1u);
    // The value travels as a single multipart part named "set", with the number written as text.
    ASSERT_EQ(sent[0].parts.size(), 1u);
    EXPECT_EQ(sent[0].parts[0].name, "set");
    EXPECT_EQ(sent[0].parts[0].bytes, "1");
    EXPECT_EQ(profile->groupNewsSettingSelect()->text(), "仅接收消息不提醒  >");
    // A body that says it failed is a failure, whatever the status.
    for (const Reply& reply : {Reply::json({{"success", false}, {"msg", "不行"}}), Reply::text("", "text/plain", 500)}) {
        // Without this the second round could find the alert of the first and pass without showing
        // one of its own.
        platform::AlertView::clearVisible();
        service().setReply("POST", "/services/norvo/1001/forum/601/3/set/update", reply);
        profile->tosetNewsGet(2);
        ASSERT_TRUE(waitFor([&] { return !profile->isLoadIng(); }));
        ASSERT_TRUE(driver->alert());
        EXPECT_EQ(driver->alert()->message(), "设置失败,请重新设置");
        // Still the text for 1, the last value the service accepted; a choice of 2 that failed
        // does not stay on the row.
        EXPECT_EQ(profile->groupNewsSettingSelect()->text(), "仅接收消息不提醒  >");
    }
}

TEST_F(GroupDetailTest, LeavingClosesTheStackEvenWithoutTheMessageCentre) {
    signIn("2001", "student");
    // Spelled out because dataPath() is fixed to user 1001, while the page now asks as 2001.
    service().setReply("GET", "/services/norvo/2001/forum/601/3/data",
                       Reply::json({{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 0}}));
    open("601", "3");
    auto lists = changesOf({ContactsChange::Kind::GroupsRead, ContactsChange::Kind::GroupRenamed});
    profile->outOfThisGroup();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "确认离开群组?");
    driver->pressAlertButton(1);
    // Both kinds of change are counted together, so a count of 1 means that leaving announces
    // itself once and is not reported as a rename too.
    ASSERT_TRUE(waitFor([&] { return lists->count == 1; }));
    driver->settle();
    EXPECT_FALSE(base->presentedViewController());
    EXPECT_EQ(requestsTo("forum/601/user/2001/cancel").size(), 1u);
}

TEST_F(GroupDetailTest, ARefusedLeaveKeepsThePage) {
    replyData("601", "3", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 2}});
    open("601", "3");
    service().setReply("GET", "/services/norvo/forum/601/user/1001/cancel", Reply::json({{"success", false}}));
    auto lists = changesOf({ContactsChange::Kind::GroupsRead, ContactsChange::Kind::GroupRenamed});
    // This skips the confirmation that outOfThisGroup() shows first and sends the request at once,
    // so the alert awaited next can only be the refusal.
    profile->sureOutOfThisGroup();
    ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; }));
    // The wording follows the rank: a creator is told that dismissing failed, while a plain member
    // would read about leaving.
    EXPECT_EQ(driver->alert()->message(), "解散群组,请重试");
    EXPECT_EQ(lists->count, 0);
    EXPECT_EQ(base->presentedViewController(), stack);
}

TEST_F(GroupDetailTest, OfflineNothingIsSentAndTheOverlayGoes) {
    open("601", "3");
    // The connection goes after the page has loaded, so all three calls below start from an idle
    // page with a known rank.
    setOffline();
    service().clearRequests();
    profile->netGetData();
    profile->tosetNewsGet(1);
    profile->sureOutOfThisGroup();
    // One pump is enough, as no reply is pending: each call has to give up at once and take its
    // overlay with it.
    driver->pump();
    EXPECT_FALSE(profile->isLoadIng());
    EXPECT_FALSE(profile->HUD());
    EXPECT_TRUE(requestsTo("1001/forum/601/3/data").empty());
    EXPECT_TRUE(requestsTo("1001/forum/601/3/set/update").empty());
    EXPECT_TRUE(requestsTo("forum/601/user/1001/cancel").empty());
}

// The profile is the store's: one that comes after the page that asked was left is drawn by
// another open page of the group, without it asking; one that comes after another user
// signed in is not taken; a failed read says so. Each time the load ends with its overlay.
TEST_F(GroupDetailTest, AProfileAnswerReachesTheGroupsPagesOnlyForTheUserThatAsked) {
    const Json renamed{{"name", "读书会"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 2}};
    enum class Moment { Left, SignedOut, Failed };
    struct Case {
        const char* name;
        Moment moment;
        Reply reply;
        const char* shown;  // the name the open page shows then
        const char* banner;
    };
    const Case cases[] = {
        {"the asking page was left", Moment::Left, Reply::json(renamed), "读书会", ""},
        {"another user signed in", Moment::SignedOut, Reply::json(renamed), "读书兴趣小组", ""},
        {"the read failed", Moment::Failed, Reply::text("busy", "text/plain", 503), "读书兴趣小组", "请求失败,请稍后再试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case ends with 2001 signed in, so every round returns to 1001 before it opens
        // the page.
        signIn("1001", "teacher", "11,12");
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
        replyData("601", "3", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 2}});
        open("601", "3");
        ASSERT_EQ(profile->groupNameLabel()->text(), "读书兴趣小组");
        // A copy, since the case is const and every round needs a hold of its own that has not
        // been released.
        Reply late = c.reply;
        late.hold = std::make_shared<sample_service::Hold>();
        service().setReply("GET", dataPath("601", "3"), late);
        // The request log is not cleared in this loop, so later checks compare with this count
        // instead of with a fixed number.
        const std::size_t before = requestsTo("1001/forum/601/3/data").size();
        if (c.moment == Moment::Left) {
            // Another page of the group asks, and is left before the answer.
            auto asking = std::make_shared<MVTGroupDetailViewController>();
            asking->setGroupId("601");
            asking->setGroupType("3");
            // Asking for the view loads it, and that starts the read; the page is not pushed
            // anywhere.
            asking->view();
            std::weak_ptr<MVTGroupDetailViewController> left = asking;
            asking.reset();
            // An expired pointer shows that the pending request does not keep its page alive.
            // Otherwise the answer could still arrive through the page that was left.
            ASSERT_TRUE(left.expired());
        } else {
            profile->netGetData();
            EXPECT_TRUE(profile->HUD());
        }
        if (c.moment == Moment::SignedOut) signIn("2001", "student");
        // The request must have reached the service before the hold is released. Only then does
        // the answer belong to the user who asked, even when another has signed in since.
        ASSERT_TRUE(waitFor([&] { return requestsTo("1001/forum/601/3/data").size() > before; }));
        late.hold->release();
        ASSERT_TRUE(waitForReplies());
        driver->pump();
        // Exactly one more read: the open page was redrawn from the answer another page had asked
        // for, without sending a request itself.
        EXPECT_EQ(requestsTo("1001/forum/601/3/data").size(), before + 1);
        EXPECT_EQ(profile->groupNameLabel()->text(), c.shown);
        EXPECT_FALSE(profile->HUD());
        EXPECT_FALSE(profile->isLoadIng());
        EXPECT_EQ(bannerText(), c.banner);
    }
}

TEST_F(GroupDetailTest, TheEntriesMakeTheirScreenOnceAndTheRowIsNotPlaced) {
    replyData("601", "3", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"memberType", 1}});
    open("601", "3");
    EXPECT_FALSE(driver->byText("公告"));
    auto row = profile->initFileAndPhotoView();
    // The row is built but has no superview, which agrees with 公告 not being found on the page.
    EXPECT_FALSE(row->superview());
    profile->goGonggao();
    driver->settle();
    auto first = profile->gongGaoViewController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->userType(), "1");
    EXPECT_EQ(first->forumId(), "601");
    EXPECT_EQ(first->fieldId(), "3");
    // The screen is popped before the second call, so that call has to push it again. The profile
    // holds on to it meanwhile, and the same object comes back.
    stack->popViewController(false);
    profile->goGonggao();
    driver->settle();
    EXPECT_EQ(profile->gongGaoViewController(), first);
    EXPECT_EQ(stack->topViewController(), first);
}

TEST_F(GroupDetailTest, AddMembersPresentsThePickerThatLoadsTheMembers) {
    open("601", "3");
    profile->addMembers();
    driver->settle();
    // The picker sits in a navigation controller of its own, presented over the stack and not
    // pushed on it, so it is found through presentedViewController().
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(stack->presentedViewController());
    ASSERT_TRUE(presented);
    auto picker = std::dynamic_pointer_cast<MVTSelectMemberViewController>(presented->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->whereFrom(), "groupAdd");
    EXPECT_EQ(picker->groupId(), "601");
}

// The creator's row of three members: the add picture keeps to its 40-point button after
// the last avatar, and a finger on "群成员" opens the member list, not the picker.
TEST_F(GroupDetailTest, TheAddTileKeepsToItsPlaceAndTheRowTitleOpensTheMembers) {
    replyData("601", "3",
              {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"set", 0}, {"memberType", 2}});
    open("601", "3");
    driver->settle();
    auto add = onPage("添加");
    ASSERT_TRUE(add);
    const platform::Rect tile = driver->visibleRectOf(*add);
    // The strip starts at 12 and each place is 48 wide, so three avatars put the tile at 12 + 144
    // = 156. With a width of 40 it ends at 196.
    EXPECT_EQ(tile.x(), 12 + 48 * 3);
    EXPECT_EQ(tile.width(), 40);
    auto shot = platform::Renderer::renderScreen(driver->window());
    // The picture has two pixels per point, hence the doubling: the edge sample at x = 156.5 reads
    // pixel 313.
    auto at = [&](double x, double y) { return shot->colorAt(int(x * 2), int(y * 2)); };
    // The picture's grey frame lies on the button's edge; beside the button the row is white.
    const platform::Color edge = at(tile.x() + 0.5, tile.midY());
    EXPECT_LT(edge.r, 0.9) << "no frame on the tile's edge";
    // With the tile at 156 to 196 these are 204 and 210 to its right and 150 in the gap before it.
    // A picture drawn larger than its button would colour at least one of them.
    for (double x : {tile.maxX() + 8, tile.maxX() + 14, tile.x() - 6})
        EXPECT_EQ(at(x, tile.midY()), platform::Color::whiteColor()) << x;

    ASSERT_EQ(driver->touchLikeAFinger(onPage("群成员")), platform::UiDriver::Landing::Touched);
    driver->settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTGroupMemberViewController>(stack->topViewController()));
    EXPECT_FALSE(stack->presentedViewController());
}

// The caption "添加" under the add picture adds members too: a finger on it opens the
// picker, not the member list under it.
TEST_F(GroupDetailTest, AFingerOnTheAddCaptionOpensThePicker) {
    replyData("601", "3",
              {{"name", "读书兴趣小组"}, {"total", 3}, {"members", groupMembers(3)}, {"set", 0}, {"memberType", 2}});
    open("601", "3");
    driver->settle();
    // Searched by the text on display and not by accessibility label, since onPage("添加") is how
    // the tests find the add button itself.
    auto caption = driver->find([&](const platform::View& v) {
        return v.displayedText() == "添加" && v.isDescendantOf(profile->view().get());
    });
    ASSERT_TRUE(caption);
    ASSERT_EQ(driver->touchLikeAFinger(caption), platform::UiDriver::Landing::Touched);
    driver->settle();
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(stack->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTSelectMemberViewController>(presented->topViewController()));
    // The member list would have been pushed on this stack, so the profile still being on top
    // shows that the touch did not fall through to the row.
    EXPECT_EQ(stack->topViewController(), profile);
}

// Values the service left out or sent as null: the profile, its member strip and the member
// list show nothing in their place, never "(null)" or "<null>".
TEST_F(GroupDetailTest, MissingNamesAndCountsShowNoPlaceholder) {
    struct Case {
        const char* what;
        Json data;
        Json list;
        const char* title;
    };
    // The three ways a name can be missing: null, no key at all, and the text "<null>".
    const Json nameless = Json::array({{{"uid", 2001}, {"name", nullptr}, {"role", "student"}},
                                       {{"uid", 2002}, {"role", "student"}},
                                       {{"uid", 2003}, {"name", "<null>"}, {"role", "student"}}});
    const Case cases[] = {
        {"no total, nameless members", {{"name", "读书兴趣小组"}, {"members", nameless}, {"memberType", 2}},
         {{"creater", {{"uid", 1001}, {"name", nullptr}}}, {"admin", nameless}, {"ordinary", Json::array()}}, "群成员"},
        {"null total and name", {{"name", nullptr}, {"total", nullptr}, {"members", nameless}, {"memberType", 2}},
         {{"creater", {{"uid", 1001}}}, {"admin", Json::array()}, {"ordinary", nameless}}, "群成员"},
        {"a count", {{"name", "读书兴趣小组"}, {"total", 3}, {"members", nameless}, {"memberType", 2}},
         {{"creater", {{"uid", 1001}, {"name", "王老师"}}}, {"admin", nameless}}, "群成员 (3)"},
    };
    // Collects the offending texts rather than a flag, so a failure prints them. 1970-01-01 is
    // what a missing time turns into when it is formatted as zero seconds.
    auto placeholders = [this] {
        std::vector<std::string> found;
        for (const auto& text : driver->visibleTexts())
            if (text.find("(null)") != std::string::npos || text.find("<null>") != std::string::npos ||
                text.find("1970-01-01") != std::string::npos)
                found.push_back(text);
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        replyData("601", "3", c.data);
        service().setReply("GET", "/services/norvo/forum/601/3/member", Reply::json(c.list));
        open("601", "3");
        driver->settle();
        EXPECT_TRUE(driver->byText(c.title)) << testing::PrintToString(driver->visibleTexts());
        EXPECT_EQ(placeholders(), std::vector<std::string>{});
        profile->showMembers();
        // Waits for the owner's heading as well as the request, because a check made before the
        // list is drawn would find no placeholder on an empty screen.
        ASSERT_TRUE(waitFor([&] {
            auto list = std::dynamic_pointer_cast<MVTGroupMemberViewController>(stack->topViewController());
            return list && service().lastRequest("/services/norvo/forum/601/3/member").has_value() &&
                   driver->byText("  群主");
        }));
        EXPECT_EQ(placeholders(), std::vector<std::string>{});
        // lastRequest() would otherwise still find this round's member request in the next one and
        // end that wait too early.
        service().clearRequests();
    }
}

}  // namespace
