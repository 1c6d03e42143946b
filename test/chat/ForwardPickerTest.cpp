// The forward picker: pages after the handed-over rows while pages come full, the search
// through contacts and groups with its one "not found" alert, the kind of each row and the
// chat it opens, and the header rows.

#include "ChatFixture.h"

#include "chat/MVTChatViewController.h"
#include "chat/MVTForwardMsgViewController.h"
#include "contacts/ContactsCacheStore.h"
#include "contacts/MVTGroupListViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"

#include <functional>

using Json = nlohmann::json;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// The uid is derived from the id but differs from it, so the two can't be mixed up unnoticed: row
// 3 has uid 5003 and the name "用户3".
Json recentRow(long long id) {
    return {{"id", id}, {"type", "person"}, {"uid", 5000 + id}, {"name", "用户" + std::to_string(id)},
            {"role", "student"}};
}

// Ids run from first to first + count - 1: recentRows(11, 10) gives 11 to 20.
Json recentRows(int first, int count) {
    Json rows = Json::array();
    for (int i = first; i < first + count; ++i) rows.push_back(recentRow(i));
    return rows;
}

// One contact in each of two lists; of the two names, "王芳" alone holds the "王" the search tests
// look for.
Json contactsReply() {
    return {{"friend", {{{"userId", 1002}, {"name", "王芳"}, {"role", "teacher"}}}},
            {"teacher", {{{"userId", 1003}, {"name", "赵老师"}, {"role", "teacher"}}}}};
}

// Again one name with "王" and one without, so a search for it finds a single group here.
Json groupsCache() {
    return {{"group", {{{"id", 31}, {"name", "王老师的读书小组"}, {"fieldId", 3}},
                       {{"id", 32}, {"name", "数学组"}, {"fieldId", 3}}}}};
}

// Fixture for a signed-in teacher, 1001. A test routes its replies, calls open() with the
// handed-over rows, then drives the picker through showRow, search or choose. Those helpers act on
// the picker opened last.
class ForwardPickerTest : public testing_support::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        signIn("1001", "teacher", "11,12");
        // The chat a confirmed pick opens loads quietly.
        service().route("GET", "services/norvo/pm/%@/conversation/%@",
                        [](const RecordedRequest&) { return Reply::json(Json::array()); });
    }
    // Makes a new picker the root, so a test may call this repeatedly and start afresh. The
    // message and the rows are set before it is shown, as a screen opening it would hand them
    // over.
    std::shared_ptr<MVTForwardMsgViewController> open(const Json& recent) {
        picker = std::make_shared<MVTForwardMsgViewController>();
        picker->setForwardDictionary(std::make_shared<const ChatMessage>(
            ChatMessage::fromJson({{"id", "81"}, {"msg", "转给你看"}, {"issuccess", "1"}})));
        auto rows = ChatStore::shared().makeConversationList();
        ChatStore::shared().hold(*rows, recent);
        picker->setRecelentArray(*rows);
        return showRoot(picker);
    }
    // Paging hangs on the last row being displayed, so the scroll is not animated and a pump
    // follows to let the row appear.
    void showRow(int row) {
        picker->mytableView()->scrollToRowAtIndexPath({0, row}, platform::TableViewScrollPosition::Bottom, false);
        driver->pump();
    }
    // Requests for further pages, recorded since the start or the last clearRequests().
    std::vector<RecordedRequest> pages() const { return requestsTo("pm/1001/classify/list"); }
    // Calls the search bar's delegate methods in the order typing and submitting would. The
    // results come later, so callers wait for searchArray() or an alert.
    void search(const std::string& text) {
        picker->searchBarTextDidBeginEditing(*picker->searchBar());
        picker->searchBar()->setText(text);
        picker->searchBarSearchButtonClicked(*picker->searchBar());
    }
    // Confirms the row at `index` and returns the chat it pushed.
    std::shared_ptr<MVTChatViewController> choose(int index) {
        picker->didSelectRowAtIndexPath(*picker->mytableView(), {0, index});
        auto alert = platform::AlertView::topAlert();
        EXPECT_TRUE(alert);
        // ASSERT_TRUE can't be used in a function that returns a value, so a missing alert is
        // recorded above and the caller gets null.
        if (!alert) return nullptr;
        EXPECT_EQ(alert->title(), "转发给:");
        // Button 1 confirms; button 0 is the cancel.
        alert->clickButtonAtIndex(1);
        driver->settle();
        // Null when the screen on top is not a chat, which the callers assert on.
        return std::dynamic_pointer_cast<MVTChatViewController>(navigation->viewControllers().back());
    }
    std::shared_ptr<MVTForwardMsgViewController> picker;
};

TEST_F(ForwardPickerTest, PagesFollowTheLastRowShownWhileThePagesAreFull) {
    // The reply follows the cursor: after 10 come the ten rows 11 to 20, a full page, and after 20
    // come the four rows 21 to 24, a short one.
    service().route("GET", "services/norvo/pm/%@/classify/list", [](const RecordedRequest& request) {
        int after = std::stoi(request.queryValue("maxIdNotIncludeSelf").value_or("0"));
        return Reply::json(recentRows(after + 1, after < 20 ? 10 : 4));
    });
    open(recentRows(1, 10));
    // Opening alone asks for nothing, since the tenth row has not been displayed yet.
    EXPECT_TRUE(pages().empty());
    showRow(9);
    ASSERT_TRUE(waitFor([&] { return picker->recelentArray().size() == 20; }));
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_EQ(pages()[0].queryValue("limit"), "10");
    EXPECT_EQ(pages()[0].queryValue("maxIdNotIncludeSelf"), "10");
    // Ten rows came for a limit of ten, so there may be more and the picker keeps asking.
    EXPECT_TRUE(picker->isLoad());
    showRow(19);
    ASSERT_TRUE(waitFor([&] { return picker->recelentArray().size() == 24; }));
    EXPECT_EQ(pages()[1].queryValue("maxIdNotIncludeSelf"), "20");
    // Four rows are fewer than the limit, which marks the end of the list.
    EXPECT_FALSE(picker->isLoad());
    // The last row is displayed once more, and the count of requests has to stay at two.
    showRow(23);
    driver->settle();
    EXPECT_EQ(pages().size(), 2u);
}

// A further page starts after the last id the rows hold: a notice row handed over without an
// id sends no empty or null cursor (the service would start over at its first page), and a
// row the page brings again is listed once, in its place.
TEST_F(ForwardPickerTest, TheCursorIsTheLastIdHeldAndARowBroughtAgainIsListedOnce) {
    service().route("GET", "services/norvo/pm/%@/classify/list", [](const RecordedRequest& request) {
        const auto after = request.queryValue("maxIdNotIncludeSelf");
        // A missing, empty or non-numeric cursor, such as "null", gets the first page, as the
        // service would answer. Rows 11 and 12 would then be absent from the names checked below.
        // The cast is needed because isdigit is undefined for negative char values.
        if (!after || after->empty() || !std::isdigit(static_cast<unsigned char>((*after)[0])))
            return Reply::json(recentRows(1, 10));
        // The cursor's own row again, then newer ones.
        return Reply::json(recentRows(std::stoi(*after), 4));
    });
    // Ids 1 to 9, then a notice without an id in the last place. The row that triggers the page
    // therefore can't supply the cursor, and it has to come from the row before it.
    Json handed = recentRows(1, 9);
    handed.push_back({{"type", "notice"}, {"classId", 11}, {"name", "班级通知"}});
    open(handed);
    showRow(9);
    // The request is recorded before its reply has been handled, so the wait covers loading() too.
    ASSERT_TRUE(waitFor([&] { return pages().size() == 1 && !picker->loading(); }));
    EXPECT_EQ(pages()[0].queryValue("maxIdNotIncludeSelf"), "9");
    std::vector<std::string> names;
    for (const auto& row : picker->recelentArray()) names.push_back(row.person.name);
    // The page brought 9, 10, 11 and 12. Row 9 was already held and keeps its place, so 10 + 3 =
    // 13 names remain, with the notice still between the old rows and the new.
    EXPECT_EQ(names, (std::vector<std::string>{"用户1", "用户2", "用户3", "用户4", "用户5", "用户6", "用户7",
                                               "用户8", "用户9", "班级通知", "用户10", "用户11", "用户12"}));
}

TEST_F(ForwardPickerTest, NoPageIsAskedWithoutRowsNorWhileSearching) {
    // Without rows there is no last row to display and no id to continue from.
    open(Json::array());
    driver->settle();
    EXPECT_TRUE(pages().empty());

    open(recentRows(1, 10));
    picker->searchBarTextDidBeginEditing(*picker->searchBar());
    // The header rows leave the table during a search; cancelSearch() brings them back.
    EXPECT_EQ(picker->mytableView()->tableHeaderView(), nullptr);
    // The delegate is called directly with an empty cell for row 9, the last of the ten. Outside a
    // search, displaying it would ask for a page.
    platform::TableViewCell cell;
    picker->willDisplayCell(*picker->mytableView(), cell, {0, 9});
    // The header rows do nothing while searching.
    picker->creatANewChat();
    picker->selectAGroup();
    driver->settle();
    EXPECT_TRUE(pages().empty());
    // The root picker is still alone, so neither header row pushed its screen.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ForwardPickerTest, BadPageRepliesKeepTheRowsAndLetTheLastRowAskAgain) {
    // Three ways to fail: JSON that is an object where a list is expected, text that is no JSON,
    // and a server error with an empty body.
    const Reply replies[] = {Reply::json({{"id", 1}}), Reply::text("busy"), Reply::text("", "text/plain", 500)};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        service().setReply("GET", "/services/norvo/pm/1001/classify/list", reply);
        // Drops the requests of the previous round, so the wait below counts this picker's single
        // request.
        service().clearRequests();
        open(recentRows(1, 10));
        showRow(9);
        ASSERT_TRUE(waitFor([&] { return pages().size() == 1 && !picker->loading(); }));
        EXPECT_EQ(picker->recelentArray().size(), 10u);
        // A failure is not taken for a short page: isLoad() stays true, so displaying the last row
        // can ask again.
        EXPECT_TRUE(picker->isLoad());
        EXPECT_EQ(bannerText(), "请求失败,请稍后再试");
    }
}

TEST_F(ForwardPickerTest, ARowsKindDecidesTheChatItOpens) {
    // The ids are those the opened chat must report. A person case fills uid and leaves the forum
    // fields empty; a group case does the reverse.
    struct Case {
        const char* what;
        Json row;
        std::string type, uid, forumid, fieldid;
    };
    // Rows from a search or the group list carry no "type", so the kind has to follow from their
    // other fields. The ids vary as well: a person without "uid" falls back to "userId", a group
    // gives its forum id as "forumId" or "forumid", and one with neither uses its own "id", as 31
    // does here. Where both exist the forum id wins: 52, not 33.
    const Case cases[] = {
        {"recent person without uid", {{"id", 7}, {"type", "person"}, {"userId", 2002}, {"name", "张华"}},
         "person", "2002", "", ""},
        {"recent group", {{"id", 8}, {"type", "forum"}, {"forumId", "41"}, {"fieldId", "2"}, {"name", "三年级二班"}},
         "forum", "", "41", "2"},
        {"group found by search", {{"id", 31}, {"name", "读书小组"}, {"fieldId", 3}}, "forum", "", "31", "3"},
        {"group as the group list keeps it", {{"id", 33}, {"forumid", "52"}, {"name", "语文组"}, {"fieldId", 4}},
         "forum", "", "52", "4"},
        {"contact found by search", {{"userId", 1002}, {"name", "王芳"}, {"whereFrom", "我的好友"}},
         "person", "1002", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(Json::array({c.row}));
        auto chat = choose(0);
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->msgType(), c.type);
        EXPECT_EQ(chat->title(), platform::textOf(c.row, "name"));
        if (c.type == "person") {
            EXPECT_EQ(chat->myDict().person.uid, c.uid);
            // A chat with a person has no forum id at all, not an empty one.
            EXPECT_FALSE(chat->forumid());
        } else {
            EXPECT_EQ(chat->forumid(), c.forumid);
            EXPECT_EQ(chat->fieldid(), c.fieldid);
        }
        // The chat sent the forwarded text as it loaded.
        ASSERT_FALSE(chat->dataArray().empty());
        EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "msg"), "转给你看");
        // The picker stays below it.
        EXPECT_EQ(navigation->viewControllers()[0], picker);
    }
}

// The message the picker forwards reaches the group list and the member picker it opens, and
// the chat either of them opens sends it as the picker had it.
TEST_F(ForwardPickerTest, AGroupOrAPersonPickedFurtherOnGetsTheForwardedMessage) {
    // Both caches are filled for the signed-in account, so the two screens opened below have rows
    // to pick from.
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", contactsReply()));
    ASSERT_TRUE(platform::writeFileAtomically(MVTGroupListViewController::cachePath("1001"), groupsCache().dump()));
    struct Case {
        const char* road;
        // Does the steps from the header row up to the confirmation alert, where the two roads
        // meet again. It reads the fixture's picker when called, and therefore gets the one open()
        // has just made.
        std::function<void()> pick;
        std::string type, title;
    };
    const Case cases[] = {
        {"选择群组",
         [&] {
             picker->selectAGroup();
             driver->settle();
             auto groups = std::dynamic_pointer_cast<MVTGroupListViewController>(navigation->topViewController());
             // A failed assertion here leaves the lambda, not the test; the test then stops at the
             // missing alert.
             ASSERT_TRUE(groups);
             // The list fills after the screen is up, so row 0 can't be chosen before ids are
             // there.
             ASSERT_TRUE(waitFor([&] { return !groups->dataArray().ids().empty(); }));
             groups->chooseRow(0);
         },
         "forum", "王老师的读书小组"},
        {"选择联系人",
         [&] {
             picker->creatANewChat();
             driver->settle();
             auto members = std::dynamic_pointer_cast<MVTSelectMemberViewController>(navigation->topViewController());
             ASSERT_TRUE(members);
             // The section holding the contact is not assumed: the first person of each is looked
             // at, and the null check passes over sections without one.
             ASSERT_TRUE(waitFor([&] {
                 for (int i = 0; i < members->sectionCount(); ++i)
                     if (members->personAt(i, 0) && members->personAt(i, 0)->name == "王芳") return true;
                 return false;
             }));
             // The return ends the loop at the first match, so one person is picked and one alert
             // raised.
             for (int i = 0; i < members->sectionCount(); ++i)
                 if (members->personAt(i, 0) && members->personAt(i, 0)->name == "王芳") return members->selectMember(i, 0);
         },
         "person", "王芳"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        // No handed-over rows are needed, since both roads start from the header.
        open(Json::array());
        c.pick();
        auto alert = platform::AlertView::topAlert();
        ASSERT_TRUE(alert);
        // The alert names the chosen group or person, which is also the title the chat must show.
        EXPECT_EQ(alert->message(), c.title);
        alert->clickButtonAtIndex(1);
        driver->settle();
        auto chat = std::dynamic_pointer_cast<MVTChatViewController>(navigation->topViewController());
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->msgType(), c.type);
        EXPECT_EQ(chat->title(), c.title);
        ASSERT_FALSE(chat->dataArray().empty());
        EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "msg"), "转给你看");
    }
}

TEST_F(ForwardPickerTest, CancelInTheConfirmationLeavesThePickerAsItWas) {
    open(recentRows(1, 2));
    // Index 1 is the second row, "用户2".
    picker->didSelectRowAtIndexPath(*picker->mytableView(), {0, 1});
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "用户2");
    alert->clickButtonAtIndex(0);
    driver->settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Cancelling pushes no chat, but the picked row stays in selectDict().
    EXPECT_EQ(picker->selectDict().person.name, "用户2");
}

TEST_F(ForwardPickerTest, NamesTheServiceLeavesOutShowAsNothing) {
    // null, missing, or the texts a null once printed as.
    const Json person = {{"id", 7}, {"type", "person"}, {"uid", 2002}, {"role", "student"}};
    // Four rows in all: this one lacks the key, and the loop adds copies whose name is null,
    // "<null>" and "(null)".
    std::vector<Json> rows = {person};
    for (const Json& name : {Json(nullptr), Json("<null>"), Json("(null)")}) {
        rows.push_back(person);
        rows.back()["name"] = name;
    }
    for (const Json& row : rows) {
        SCOPED_TRACE(row.dump());
        open(Json::array({row}));
        // The only row is the last one: showing it asks for the next page.
        ASSERT_TRUE(waitFor([&] { return !picker->loading(); }));
        driver->settle();
        // Checks whatever is on screen and not just the row's label, so a stray null text
        // elsewhere is caught too.
        for (const auto& text : driver->visibleTexts()) {
            EXPECT_EQ(text.find("<null>"), std::string::npos) << text;
            EXPECT_EQ(text.find("(null)"), std::string::npos) << text;
        }
        // Picking the row: the confirmation and the chat it opens name nobody either.
        // The row is touched on its picture, the one thing a nameless row shows.
        ASSERT_TRUE(driver->tap(driver->find([](const platform::View& v) { return v.accessibilityHint() == "2002"; })));
        auto alert = platform::AlertView::topAlert();
        ASSERT_TRUE(alert);
        // The missing name becomes an empty text here and in the chat's title, with no
        // placeholder.
        EXPECT_EQ(alert->message(), "");
        alert->clickButtonAtIndex(1);
        driver->settle();
        auto chat = std::dynamic_pointer_cast<MVTChatViewController>(navigation->viewControllers().back());
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->title(), "");
    }
}

TEST_F(ForwardPickerTest, ASearchListsContactsThenGroupsWhoseNamesHoldTheText) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", contactsReply()));
    ASSERT_TRUE(platform::writeFileAtomically(MVTGroupListViewController::cachePath("1001"), groupsCache().dump()));
    open(recentRows(1, 3));
    search("王");
    // Two sources answer one search, so the test waits for both hits. "赵老师" and "数学组" don't hold
    // "王" and stay out.
    ASSERT_TRUE(waitFor([&] { return picker->searchArray().size() == 2; }));
    EXPECT_EQ(picker->searchArray()[0].person.name, "王芳");
    EXPECT_EQ(picker->searchArray()[1].person.name, "王老师的读书小组");
    // While searching, the table counts the results and not the three recent rows.
    EXPECT_EQ(picker->mytableView()->numberOfRowsInSection(0), 2);
    // A contact shows where it comes from.
    auto cell = picker->mytableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_TRUE(driver->byTextContaining("来自:"));
    EXPECT_FALSE(platform::AlertView::topAlert());

    // Nothing found: the earlier results stay and one alert shows, however often.
    search("没有这个人");
    ASSERT_TRUE(waitFor([&] { return platform::AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "没有找到该联系人");
    // A second search without a hit, while the first alert is still up, must not stack another.
    search("也没有");
    driver->settle();
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(picker->searchArray().size(), 2u);

    // Leaving the search undoes its state together: the mode, the results, the hidden header and
    // the typed text.
    picker->cancelSearch();
    EXPECT_FALSE(picker->isSearching());
    EXPECT_TRUE(picker->searchArray().empty());
    EXPECT_EQ(picker->mytableView()->tableHeaderView(), picker->headerView());
    EXPECT_EQ(picker->searchBar()->text(), "");
}

TEST_F(ForwardPickerTest, ASearchEndsWhenNeitherSourceCanLoad) {
    // No cache files and no network: both lists report an empty result and the picker says
    // it found nobody instead of waiting for ever.
    open(recentRows(1, 3));
    // The rows are handed over before the network goes, so what fails here is the loading of
    // contacts and groups.
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    search("王");
    ASSERT_TRUE(waitFor([&] { return platform::AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "没有找到该联系人");
    EXPECT_TRUE(picker->searchArray().empty());
    // The table still shows the empty search result; it does not fall back to the three recent
    // rows.
    EXPECT_EQ(picker->mytableView()->numberOfRowsInSection(0), 0);
}

}  // namespace
