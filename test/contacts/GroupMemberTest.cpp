// The member list and the administrator removal screen: the two reply shapes, marks by
// rank and mode, the operate queries, replies and reloads, and bad replies.

#include "ContactsFixture.h"

#include "contacts/MVTDeleteGroupManagerViewController.h"
#include "contacts/MVTGroupDetailViewController.h"
#include "contacts/MVTGroupMemberViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "me/MVTPersonDetailViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <optional>

using Json = nlohmann::json;
using platform::IndexPath;
using sample_service::Reply;

namespace {

// One member list for most tests, keyed by rank: the creator is a single object, the other two
// ranks are arrays. The creator is also the signed-in user, 1001. Rank and role are separate
// things here: the administrator is a student, and the ordinary members are a student and a
// parent, in that order, which the row numbers below rely on.
const Json kUserGroup{{"creater", {{"uid", 1001}, {"name", "王老师"}, {"role", "teacher"}}},
                      {"admin", Json::array({{{"uid", 2001}, {"name", "李明"}, {"role", "student"}}})},
                      {"ordinary", Json::array({{{"uid", 2003}, {"name", "陈小雨"}, {"role", "student"}},
                                                {{"uid", 3001}, {"name", "李明家长"}, {"role", "parent"}}})}};

// The two constants differ in form: this is a full path for setReply(), while the operate path
// leaves out the "/services/norvo/" prefix because it is also what requestsTo() is given. Tests
// that set an operate reply put the prefix in front themselves. The 3 is the field id that open()
// uses by default.
constexpr const char* kMembersPath = "/services/norvo/forum/601/3/member";
constexpr const char* kOperatePath = "forum/601/user/1001/member/operate";

class GroupMemberTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
    }
    // Shows a fresh list for group 601 and waits until its table exists. The role is the asking
    // user's rank: "system" and "admin" get the command menu, an empty role switches it off. The
    // ids are set before the list is shown, since loading the view starts the request built from
    // them. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    std::shared_ptr<MVTGroupMemberViewController> open(const std::string& role, bool userGroup = true,
                                                       const std::string& field = "3") {
        list = std::make_shared<MVTGroupMemberViewController>();
        list->setForumId("601");
        list->setFieldId(field);
        list->setGroupName("读书兴趣小组");
        list->setUserRole(role);
        list->setGroupId("601");
        list->setIsSupportToCommand(!role.empty());
        list->setIsUserGroup(userGroup);
        showRoot(list);
        EXPECT_TRUE(waitFor([&] { return list->mytableview() != nullptr; }));
        return list;
    }
    // 读书兴趣小组's profile as 王老师 sees it, and its member list opened from there (in
    // `list`) once it shows the group's one parent.
    std::shared_ptr<MVTGroupDetailViewController> openFromTheProfile() {
        // The profile must know the user's rank and have finished loading before its member list
        // is opened. If the top screen is then no member list, the cast leaves `list` null and
        // null is returned, so callers assert the result before they go on.
        auto root = std::make_shared<MVTGroupDetailViewController>();
        root->setGroupId("601");
        root->setGroupType("3");
        showRoot(root);
        EXPECT_TRUE(waitFor([&] { return root->userType() == "2" && !root->isLoadIng(); }));
        root->showMembers();
        driver->settle();
        list = std::dynamic_pointer_cast<MVTGroupMemberViewController>(navigation->topViewController());
        EXPECT_TRUE(list && waitFor([&] { return list->sectionArray("parent").size() == 1; }));
        return list ? root : nullptr;
    }
    std::vector<std::string> headers() {
        std::vector<std::string> texts;
        for (const auto& key : list->titleArray()) texts.push_back(list->headerText(key));
        return texts;
    }
    // Calls the table's delegate method directly, so a row without a mark can be chosen just like
    // one with a mark.
    void tapRow(int section, int row) { list->didSelectRowAtIndexPath(*list->mytableview(), IndexPath{section, row}); }
    // The mark picture of a row, "" without a mark.
    std::string markOf(int section, int row) {
        // The cell is built again on each call, so the answer reflects the present mode and
        // choice. The picture's name is read from the mark's accessibility value.
        auto cell = list->cellForRowAtIndexPath(*list->mytableview(), IndexPath{section, row});
        auto mark = cell->contentView()->viewWithTag(MVTGroupMemberViewController::kMarkTag);
        return mark ? mark->accessibilityValue() : "";
    }
    // The index is the button's place in the sheet. For "system", 0 starts removal, 2 opens the
    // administrator screen and 3 starts adding a manager; "admin" has 0 for removal, 1 for adding
    // members and 2 for cancel. A failed ASSERT leaves this helper only.
    void chooseInMenu(long index) {
        list->commandMember();
        ASSERT_TRUE(driver->sheet());
        driver->pressSheetButton(index);
        driver->pump();
    }
    // Raw query strings in the order they were sent, so tests pin the order of the parameters and
    // the plain commas between uids too.
    std::vector<std::string> operateQueries() {
        std::vector<std::string> queries;
        for (const auto& request : requestsTo(kOperatePath)) queries.push_back(request.rawQuery);
        return queries;
    }
    std::shared_ptr<MVTGroupMemberViewController> list;
};

TEST_F(GroupMemberTest, SectionsFollowTheReplyShape) {
    struct Case {
        bool userGroup;
        Json reply;
        std::vector<std::string> headers;
        std::vector<std::size_t> rows;
    };
    // Empty ranks are treated differently by shape. In a user group an empty admin or ordinary
    // array gives no section, so the second case has one header. In the other shape an empty
    // "student" array keeps its header with 0 rows, and only keys absent from the reply give none.
    // In the last case the string and the 7 are skipped, which leaves 1 row of 3 entries.
    const Case cases[] = {
        {true, kUserGroup, {"  群主", "  群管理员", "  群成员"}, {1, 1, 2}},
        {true, {{"creater", kUserGroup["creater"]}, {"admin", Json::array()}, {"ordinary", Json::array()}}, {"  群主"}, {1}},
        {false,
         {{"teacher", Json::array({kUserGroup["creater"]})}, {"student", Json::array()}, {"parent", kUserGroup["ordinary"]}},
         {"  老师", "  学生", "  家长"},
         {1, 0, 2}},
        {false, {{"parent", Json::array({{{"uid", 3001}, {"name", "李明家长"}}, "no entry", 7})}}, {"  家长"}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        // The reply must sit on the path the list will ask: field 3 for a user group, field 1 for
        // the other kind.
        service().setReply("GET", c.userGroup ? kMembersPath : "/services/norvo/forum/601/1/member", Reply::json(c.reply));
        open("", c.userGroup, c.userGroup ? "3" : "1");
        EXPECT_EQ(headers(), c.headers);
        for (std::size_t s = 0; s < c.rows.size(); ++s)
            EXPECT_EQ(list->numberOfRowsInSection(*list->mytableview(), static_cast<int>(s)), static_cast<int>(c.rows[s]));
    }
    // Outside user groups each member's rank is its section's key: the profile a row opens
    // carries it.
    service().setReply("GET", "/services/norvo/forum/601/1/member",
                       Reply::json({{"teacher", Json::array()}, {"parent", Json::array({kUserGroup["ordinary"][0]})}}));
    open("", false, "1");
    // The empty teacher section still takes index 0, so the parent is in section 1. The entry says
    // "student", but the profile is expected to get "parent", the key it was listed under.
    tapRow(1, 0);
    driver->settle();
    auto page = std::dynamic_pointer_cast<MVTPersonDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userDict().raw, (Json{{"name", "陈小雨"}, {"uid", 2003}, {"role", "parent"}}));
}

// An administrator's removal mode marks ordinary members alone; the creator's marks administrators
// as well. The creator's own row has no mark in either. The mark is only a picture: what gets
// chosen is decided by the taps.
TEST_F(GroupMemberTest, MarksShowByModeAndRankButEveryRowSelects) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    open("admin");
    EXPECT_EQ(markOf(2, 0), "");
    chooseInMenu(0);
    EXPECT_TRUE(list->isDeleteMember());
    EXPECT_EQ(list->title(), "移除群成员");
    EXPECT_EQ(markOf(0, 0), "");
    EXPECT_EQ(markOf(1, 0), "");
    EXPECT_EQ(markOf(2, 0), "member_normal");
    tapRow(1, 0);  // an administrator: no mark, still chosen
    tapRow(2, 1);
    // The taps add 2001, 3001 and 2003, and the last one takes 2003 out again. That leaves 2001
    // and 3001 in the order they were tapped, which is also the order in the query.
    tapRow(2, 0);
    tapRow(2, 0);  // twice: chosen no more
    EXPECT_EQ(markOf(2, 0), "member_normal");
    EXPECT_EQ(markOf(2, 1), "member_select");
    EXPECT_EQ(list->deleteArray(), (std::vector<std::string>{"2001", "3001"}));
    service().setReply("GET", "/services/norvo/" + std::string(kOperatePath), Reply::json({{"success", true}}));
    list->deleteMember();
    ASSERT_TRUE(waitFor([&] { return !list->isDeleteMember(); }));
    EXPECT_EQ(operateQueries(), std::vector<std::string>{"cancel=true&admin=false&uids=2001,3001"});
    // The creator's removal marks every row but the creator's.
    open("system");
    chooseInMenu(0);
    EXPECT_EQ(markOf(0, 0), "");
    EXPECT_EQ(markOf(1, 0), "member_normal");
}

// The choice is kept by uid and not by row. 2001 is the administrator in row (1, 0) and, through
// the entry added here, also the third ordinary member in row (2, 2). Were it kept by row, the uid
// could be sent twice or stay chosen after being taken back.
TEST_F(GroupMemberTest, AMemberListedUnderTwoRanksIsChosenOnceAndTakenBackByEitherRow) {
    Json group = kUserGroup;
    group["ordinary"].push_back({{"uid", 2001}, {"name", "李明同学"}, {"role", "parent"}});
    service().setReply("GET", kMembersPath, Reply::json(group));
    service().setReply("GET", "/services/norvo/" + std::string(kOperatePath), Reply::json({{"success", true}}));
    open("system");
    chooseInMenu(0);
    tapRow(2, 2);
    ASSERT_EQ(list->deleteArray().size(), 1u);
    ASSERT_EQ(list->deleteArray()[0], "2001");
    tapRow(2, 2);
    EXPECT_TRUE(list->deleteArray().empty());
    // Chosen as an administrator, taken back through the other row.
    tapRow(1, 0);
    // Only the administrator's row was tapped, yet the other row of the same uid shows the mark as
    // well, so either one can undo the choice.
    EXPECT_EQ(markOf(2, 2), "member_select");
    tapRow(2, 2);
    EXPECT_TRUE(list->deleteArray().empty());
    EXPECT_EQ(markOf(2, 2), "member_normal");
    EXPECT_EQ(markOf(1, 0), "member_normal");
    // With the choice empty again, 2001 and then 2003 are tapped. The query has to list each once,
    // in that order.
    tapRow(2, 2);
    tapRow(2, 0);
    list->deleteMember();
    ASSERT_TRUE(waitFor([&] { return !operateQueries().empty(); }));
    EXPECT_EQ(operateQueries()[0], "cancel=true&admin=false&uids=2001,2003");
}

TEST_F(GroupMemberTest, AMemberTakenAwayLeavesTheListAtOnceAlsoWhenItCannotBeReadAgain) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    service().setReply("GET", "/services/norvo/" + std::string(kOperatePath), Reply::json({{"success", true}}));
    open("system");
    // From now on the member list cannot be read: what the list shows after the removal is
    // the store's own list with the member taken out.
    service().setReply("GET", kMembersPath, Reply::text("", "text/plain", 500));
    chooseInMenu(0);
    tapRow(2, 0);
    service().clearRequests();
    list->deleteMember();
    ASSERT_TRUE(waitFor([&] { return !list->isDeleteMember(); }));
    // The end of the mode is not enough to wait for: the list is read again after it. Requests
    // were cleared just before the removal, so a count of 1 is that read, and the overlay going
    // away means its failure has been handled.
    ASSERT_TRUE(waitFor([&] { return requestsTo("forum/601/3/member").size() == 1 && !list->HUD(); }));
    EXPECT_EQ(headers(), (std::vector<std::string>{"  群主", "  群管理员", "  群成员"}));
    ASSERT_EQ(list->numberOfRowsInSection(*list->mytableview(), 2), 1);
    auto cell = list->cellForRowAtIndexPath(*list->mytableview(), IndexPath{2, 0});
    bool drawn = false;
    // Of the two ordinary members 2003 was removed, so the row left must draw 3001. The labels are
    // searched because the row count alone would not show which of them remained.
    for (const auto& sub : cell->contentView()->subviews())
        if (auto label = std::dynamic_pointer_cast<platform::Label>(sub)) drawn = drawn || label->text() == "李明家长";
    EXPECT_TRUE(drawn);
}

// An empty choice is not held back on the client: the request goes out with nothing after "uids=".
TEST_F(GroupMemberTest, ConfirmingWithNothingChosenSendsAnEmptyList) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    service().setReply("GET", "/services/norvo/" + std::string(kOperatePath), Reply::json({{"success", true}}));
    open("system");
    chooseInMenu(0);
    list->deleteMember();
    ASSERT_TRUE(waitFor([&] { return !operateQueries().empty(); }));
    EXPECT_EQ(operateQueries()[0], "cancel=true&admin=false&uids=");
}

// In this mode there is no choosing and no confirming: one tap sends that uid and success ends the
// mode. Marks appear on ordinary members only, but the tap does not look at them, so the creator's
// row sends 1001. The flags are the reverse of a removal, cancel=false with admin=true.
TEST_F(GroupMemberTest, AddManagerModeSendsOneTapAtOnce) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    service().setReply("GET", "/services/norvo/" + std::string(kOperatePath), Reply::json({{"success", true}}));
    open("system");
    chooseInMenu(3);
    EXPECT_TRUE(list->isAddManager());
    EXPECT_EQ(list->title(), "添加管理员");
    EXPECT_EQ(markOf(1, 0), "");
    EXPECT_EQ(markOf(2, 0), "member_normal");
    tapRow(0, 0);  // even the creator's row sends
    ASSERT_TRUE(waitFor([&] { return !list->isAddManager(); }));
    EXPECT_EQ(operateQueries(), std::vector<std::string>{"cancel=false&admin=true&uids=1001"});
}

TEST_F(GroupMemberTest, ASuccessReloadsTheListAndTheProfileBelowAndEndsTheMode) {
    // Against the sample groups: 王老师 removes 陈小雨 from 读书兴趣小组.
    auto navigationRoot = openFromTheProfile();
    ASSERT_TRUE(navigationRoot);
    service().clearRequests();
    chooseInMenu(0);
    tapRow(2, 0);
    list->deleteMember();
    // 陈小雨 was the only ordinary member here, so her removal empties that section and a user group
    // then drops it: three titles become two. In a user group the ordinary members are found under
    // the key "parent".
    ASSERT_TRUE(waitFor([&] { return list->sectionArray("parent").empty() && list->titleArray().size() == 2; }));
    EXPECT_FALSE(list->isDeleteMember());
    EXPECT_TRUE(list->deleteArray().empty());
    EXPECT_EQ(list->title(), "读书兴趣小组");
    // A recorded request does not mean its reply was handled, so the test also waits for the
    // profile to stop loading before it reads the total.
    ASSERT_TRUE(waitFor([&] { return requestsTo("1001/forum/601/3/data").size() == 1 && !navigationRoot->isLoadIng(); }));
    EXPECT_EQ(navigationRoot->groupProfile()->total, "2");
}

// A removal answered by the service's error page may or may not have been made: the service
// is asked, and only its member list decides. Still a member: the removal failed, said so,
// and the mode stays with its choice; a list that cannot be read: not yet known, said so,
// the mode stays. Neither reads as "removed".
TEST_F(GroupMemberTest, ARemovalAnsweredByAnErrorPageEndsTheModeOnlyWhenTheMemberIsGone) {
    struct Case {
        const char* what;
        // Empty means no fault is set on the lookup, so the sample service answers it truthfully
        // and the removal is known to have failed. With a fault the outcome stays unknown, and the
        // banner says that instead.
        std::optional<sample_service::Fault> lookup;  // on the member ids the lookup reads
        const char* banner;
    };
    sample_service::Fault page(sample_service::Fault::Outcome::Body);
    page.body = "<html><body>502 Bad Gateway</body></html>";
    // A list without even the creator who asks is no list of the group.
    sample_service::Fault nobody(sample_service::Fault::Outcome::Body);
    nobody.body = "[]";
    const Case cases[] = {
        {"the member is still listed", std::nullopt, "请求失败,请稍后再试"},
        {"the member list is an error page too", sample_service::Fault(sample_service::Fault::Outcome::ServerError),
         "暂时无法确认是否已送达,稍后将自动确认"},
        {"the member list is a page", page, "暂时无法确认是否已送达,稍后将自动确认"},
        {"the member list holds nobody", nobody, "暂时无法确认是否已送达,稍后将自动确认"},
    };
    auto root = openFromTheProfile();
    ASSERT_TRUE(root);
    chooseInMenu(0);
    tapRow(2, 0);
    ASSERT_EQ(list->deleteArray().size(), 1u);
    // Asks the handler itself and not through a request, so the fault a case has put on the same
    // path does not get in the way. The two arguments fill the placeholders in order, group 601
    // and user 1001. The ids are compared as JSON numbers, so the text "2003" would not match.
    auto memberOnService = [this] {
        auto handler = service().handlerFor("GET", "services/norvo/forum/%@/user/%@/member/uid");
        sample_service::RecordedRequest asked;
        asked.method = "GET";
        asked.arguments = {"601", "1001"};
        const Json ids = Json::parse(handler(asked).body);
        return std::find(ids.begin(), ids.end(), Json(2003)) != ids.end();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service().clearRequests();
        service().setFault("GET", "services/norvo/forum/%@/user/%@/member/operate",
                           sample_service::Fault(sample_service::Fault::Outcome::ServerError, 0, 1));
        if (c.lookup) service().setFault("GET", "services/norvo/forum/%@/user/%@/member/uid", *c.lookup);
        list->deleteMember();
        ASSERT_TRUE(waitFor([&] { return !list->HUD() && !bannerText().empty(); }));
        EXPECT_EQ(bannerText(), c.banner);
        EXPECT_FALSE(requestsTo("forum/601/user/1001/member/uid").empty()) << "looked up";
        EXPECT_TRUE(list->isDeleteMember()) << "still choosing whom to remove";
        EXPECT_EQ(list->deleteArray().size(), 1u);
        EXPECT_EQ(list->sectionArray("parent").size(), 1u) << "still listed";
        EXPECT_TRUE(memberOnService());
        // Faults are taken away and the old banner must be gone before the next case. Its wait
        // ends when some banner shows, and a leftover one would end it too early with the wrong
        // text.
        service().clearFaults();
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
    }
    // Confirmed again with the service itself again: the first removal whose outcome was not
    // known is looked up first; it was not made, so it is made now, once.
    service().clearRequests();
    list->deleteMember();
    ASSERT_TRUE(waitFor([&] { return !list->isDeleteMember(); }));
    // The requests were cleared just above, so this counts the confirmed removal alone; a blind
    // repeat of the earlier attempts would raise it above 1.
    EXPECT_EQ(operateQueries().size(), 1u);
    EXPECT_FALSE(memberOnService());
}

// A refusal shows the service's own message in an alert. The other replies, a 500, an empty array
// and a bare "true", are no usable answer. After all of them the mode and the chosen member are
// still there, so the user can confirm again.
TEST_F(GroupMemberTest, ARefusalOrAFailureKeepsTheMode) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    open("system");
    chooseInMenu(0);
    tapRow(2, 0);
    const std::string path = "/services/norvo/" + std::string(kOperatePath);
    service().setReply("GET", path, Reply::json({{"success", false}, {"msg", "不能移除"}}));
    list->deleteMember();
    ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "提示");
    EXPECT_EQ(driver->alert()->message(), "不能移除");
    EXPECT_EQ(driver->alert()->buttonTitleAtIndex(0), "确定");
    platform::AlertView::clearVisible();
    for (const Reply& reply : {Reply::text("", "text/plain", 500), Reply::json(Json::array()), Reply::text("true")}) {
        service().clearRequests();
        service().setReply("GET", path, reply);
        list->deleteMember();
        ASSERT_TRUE(waitFor([&] { return !list->HUD(); }));
        // One request per confirmation: a reply that cannot be used must not make the list send
        // the operation again by itself.
        ASSERT_EQ(operateQueries().size(), 1u);
        platform::AlertView::clearVisible();
    }
    EXPECT_TRUE(list->isDeleteMember());
    EXPECT_EQ(list->deleteArray().size(), 1u);
}

TEST_F(GroupMemberTest, BadMemberListsChangeNothing) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    open("system");
    chooseInMenu(0);
    tapRow(2, 0);
    for (const Reply& reply : {Reply::json(Json::array({1})), Reply::json("text"), Reply::json(Json::object()),
                               Reply::text("{{{", "application/json"), Reply::json({{"admin", "x"}, {"creater", 5}})}) {
        service().setReply("GET", kMembersPath, reply);
        list->netGetData();
        ASSERT_TRUE(waitFor([&] { return !list->HUD(); }));
    }
    // The last one had keys: it is taken, with nothing usable in it.
    EXPECT_TRUE(list->titleArray().empty());
    EXPECT_TRUE(list->isDeleteMember());
    EXPECT_EQ(list->deleteArray().size(), 1u);
}

// The member list is the store's: one that comes after the list that asked was left is
// drawn by another open list of the group, without it asking; one that comes after another
// user signed in is not taken; a failed read says so. Each time the overlay goes.
TEST_F(GroupMemberTest, AMemberListAnswerReachesTheGroupsListsOnlyForTheUserThatAsked) {
    // This reply has the creator alone, so one header in place of three shows that it was drawn,
    // and three show that it was not.
    const Json fewer{{"creater", kUserGroup["creater"]}, {"admin", Json::array()}, {"ordinary", Json::array()}};
    enum class Moment { Left, SignedOut, Failed };
    struct Case {
        const char* name;
        Moment moment;
        Reply reply;
        std::vector<std::string> headers;  // what the open list shows then
        const char* banner;
    };
    const std::vector<std::string> all{"  群主", "  群管理员", "  群成员"};
    const Case cases[] = {
        {"the asking list was left", Moment::Left, Reply::json(fewer), {"  群主"}, ""},
        {"another user signed in", Moment::SignedOut, Reply::json(fewer), all, ""},
        {"the read failed", Moment::Failed, Reply::text("busy", "text/plain", 503), all, "请求失败,请稍后再试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Signing in is repeated in each round because the second case leaves 2001 signed in. The
        // banner of an earlier round must be gone too, since two cases expect none.
        signIn("1001", "teacher", "11,12");
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
        service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
        open("system");
        ASSERT_EQ(headers(), all);
        Reply late = c.reply;
        // The hold keeps the answer back until it is released, so that the list can be left or the
        // user changed while the request is still under way.
        late.hold = std::make_shared<sample_service::Hold>();
        service().setReply("GET", kMembersPath, late);
        const std::size_t before = requestsTo("forum/601/3/member").size();
        if (c.moment == Moment::Left) {
            // Another list of the group asks, and is left before the answer.
            auto asking = std::make_shared<MVTGroupMemberViewController>();
            asking->setForumId("601");
            asking->setFieldId("3");
            asking->setGroupId("601");
            asking->setIsUserGroup(true);
            // Loading the view is enough to make this list ask; it is never shown. The weak
            // pointer then proves that the pending request does not keep the list alive, so the
            // answer really arrives without the one who asked.
            asking->view();
            std::weak_ptr<MVTGroupMemberViewController> left = asking;
            asking.reset();
            ASSERT_TRUE(left.expired());
        } else {
            list->netGetData();
            EXPECT_TRUE(list->HUD());
        }
        if (c.moment == Moment::SignedOut) signIn("2001", "student");
        // The request has to reach the service before the hold is released, else the case would
        // not test a late answer.
        ASSERT_TRUE(waitFor([&] { return requestsTo("forum/601/3/member").size() > before; }));
        late.hold->release();
        ASSERT_TRUE(waitForReplies());
        driver->pump();
        // One more request in total, also when the asking list was left: the open list was redrawn
        // from the store and sent none of its own.
        EXPECT_EQ(requestsTo("forum/601/3/member").size(), before + 1);
        EXPECT_EQ(headers(), c.headers);
        EXPECT_FALSE(list->HUD());
        EXPECT_EQ(bannerText(), c.banner);
    }
}

TEST_F(GroupMemberTest, ARowOutsideTheModesOpensTheProfileWithTheSectionRole) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    open("");
    EXPECT_TRUE(navigation->topViewController() == list);
    tapRow(1, 0);
    driver->settle();
    auto page = std::dynamic_pointer_cast<MVTPersonDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    // Section 1 holds the administrators of a user group. The profile gets "student" as the role
    // and not the reply's key "admin".
    EXPECT_EQ(page->userDict().raw, (Json{{"name", "李明"}, {"uid", 2001}, {"role", "student"}}));
    EXPECT_EQ(page->view()->accessibilityValue(), "push");
}

TEST_F(GroupMemberTest, TheMenuOffersByRank) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    open("admin");
    list->commandMember();
    ASSERT_TRUE(driver->sheet());
    EXPECT_EQ(driver->sheet()->tag(), MVTGroupMemberViewController::kManagerSheetTag);
    // Two actions and the cancel button, which is last at index 2.
    EXPECT_EQ(driver->sheet()->numberOfButtons(), 3);
    EXPECT_EQ(driver->sheet()->buttonTitleAtIndex(2), "取 消");
    driver->pressSheetButton(1);
    driver->settle();
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    auto picker = std::dynamic_pointer_cast<MVTSelectMemberViewController>(presented->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->whereFrom(), "groupAdd");
    // The picker is handed everyone already in the group, the creator and administrators included,
    // in section order.
    EXPECT_EQ(picker->memberIds(), (std::vector<std::string>{"1001", "2001", "2003", "3001"}));
}

TEST_F(GroupMemberTest, CancellingAnAdministratorDropsTheRowAndReloadsTheListBelow) {
    service().setReply("GET", kMembersPath, Reply::json(kUserGroup));
    open("system");
    chooseInMenu(2);
    driver->settle();
    auto removal = std::dynamic_pointer_cast<MVTDeleteGroupManagerViewController>(navigation->topViewController());
    ASSERT_TRUE(removal);
    ASSERT_EQ(removal->managers().size(), 1u);
    auto cell = removal->cellForRowAtIndexPath(*removal->mytableview(), IndexPath{0, 0});
    // The button is taken from the cell because deleteGroupManager() expects the one that was
    // tapped.
    std::shared_ptr<platform::Button> button;
    for (const auto& sub : cell->contentView()->subviews())
        if (auto b = std::dynamic_pointer_cast<platform::Button>(sub)) button = b;
    ASSERT_TRUE(button);
    // "取消" sends nothing.
    removal->deleteGroupManager(*button);
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "确认取消管理员?");
    driver->pressAlertButton(0);
    driver->pump();
    EXPECT_TRUE(operateQueries().empty());
    // Counting starts before the operation, so that the single change expected below belongs to
    // this cancellation.
    auto reloads = changesOf({ContactsChange::Kind::MembersChanged});
    service().setReply("GET", "/services/norvo/" + std::string(kOperatePath), Reply::json({{"success", 1}}));
    // The service lists 李明 among the members from now on.
    Json after = kUserGroup;
    after["admin"] = Json::array();
    after["ordinary"].push_back(kUserGroup["admin"][0]);
    service().setReply("GET", kMembersPath, Reply::json(after));
    removal->deleteGroupManager(*button);
    driver->pressAlertButton(1);
    ASSERT_TRUE(waitFor([&] { return removal->managers().empty(); }));
    // Both flags are true here: the administrator's rank is withdrawn. Removing a member from the
    // group has admin=false instead.
    EXPECT_EQ(operateQueries(), std::vector<std::string>{"cancel=true&admin=true&uids=2001"});
    EXPECT_EQ(reloads->count, 1);
    // The first of the two reads came from open(), the second from the reload that the
    // cancellation set off in the list below.
    ASSERT_TRUE(waitFor([&] { return requestsTo("forum/601/3/member").size() == 2; }));
    // In a user group the sections keep the role keys: administrators are under "student" and
    // ordinary members under "parent", whatever the role in their entries. 李明 was appended after
    // 2003 and 3001, so he is at index 2.
    EXPECT_TRUE(list->sectionArray("student").empty());
    ASSERT_EQ(list->sectionArray("parent").size(), 3u);
    EXPECT_EQ(list->sectionArray("parent")[2]->name, "李明");
}

TEST_F(GroupMemberTest, EveryWayTheServiceSaysYesCancelsTheAdministrator) {
    const std::string path = "/services/norvo/" + std::string(kOperatePath);
    for (const Json& yes : {Json(true), Json(1), Json("true"), Json("1")}) {
        SCOPED_TRACE(yes.dump());
        auto removal = std::make_shared<MVTDeleteGroupManagerViewController>();
        removal->setGroupId("601");
        removal->setManagers(GroupMember::listOf(kUserGroup["admin"]));
        showRoot(removal);
        platform::AlertView::clearVisible();
        service().setReply("GET", path, Reply::json({{"success", yes}}));
        // Goes straight to the confirmed step for row 0, past the question. The wait also ends on
        // an alert, so a yes that is not understood shows up in the checks below instead of
        // running into the time limit.
        removal->sureToDelete(0);
        ASSERT_TRUE(waitFor([&] { return removal->managers().empty() || driver->alert() != nullptr; }));
        EXPECT_TRUE(removal->managers().empty());
        EXPECT_FALSE(driver->alert());
    }
}

TEST_F(GroupMemberTest, AFailedCancellationKeepsTheRow) {
    auto removal = std::make_shared<MVTDeleteGroupManagerViewController>();
    removal->setGroupId("601");
    removal->setManagers(GroupMember::listOf(kUserGroup["admin"]));
    showRoot(removal);
    const std::string path = "/services/norvo/" + std::string(kOperatePath);
    // A refusal with a message shows that message; a failure without one shows the fixed text. The
    // row stays in both cases, which is why the second can use row 0 of the same screen.
    const std::pair<Reply, std::string> cases[] = {
        {Reply::json({{"success", false}, {"msg", "不是管理员"}}), "不是管理员"},
        {Reply::text("", "text/plain", 500), "删除失败,请重新删除"}};
    for (const auto& [reply, message] : cases) {
        platform::AlertView::clearVisible();
        service().setReply("GET", path, reply);
        removal->sureToDelete(0);
        ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; }));
        EXPECT_EQ(driver->alert()->message(), message);
        EXPECT_EQ(removal->managers().size(), 1u);
    }
}

TEST_F(GroupMemberTest, AGroupIdThatIsNoPathSegmentCancelsNothingAndSaysTheRemovalFailed) {
    auto removal = std::make_shared<MVTDeleteGroupManagerViewController>();
    // As a path segment ".." would mean the level above, so it must never be put into a request.
    // The user sees the same text as after a failed request, and the administrator stays in the
    // list.
    removal->setGroupId("..");
    removal->setManagers(GroupMember::listOf(kUserGroup["admin"]));
    showRoot(removal);
    platform::AlertView::clearVisible();
    removal->sureToDelete(0);
    ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->message(), "删除失败,请重新删除");
    // The screen's own loads (pictures) may reach the service meanwhile; no operation may.
    for (const auto& request : service().requests())
        EXPECT_EQ(request.path.find("/member/operate"), std::string::npos) << request.path;
    EXPECT_EQ(removal->managers().size(), 1u);
}

}  // namespace
