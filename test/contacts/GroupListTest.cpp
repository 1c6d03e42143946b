// The group lists: cache and service, bad replies, quick refreshes, ids handed to the
// chat, the forward confirmation and the contacts-tab variant.

#include "ContactsFixture.h"

#include "contacts/ContactsStore.h"
#include "contacts/GroupActions.h"

#include "chat/MVTChatViewController.h"
#include "contacts/MVTGroupListViewController.h"
#include "contacts/MVTSelectMemberViewController.h"

#include "platform/Files.h"

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// The second group has both an id (13) and a forumid (77), so a test can tell which of them
// reaches the chat. The ids are numbers here, while the chat is expected to hold strings.
const Json kGroups = Json::array({{{"id", 12}, {"name", "读书兴趣小组"}, {"fieldId", 3}},
                                  {{"id", 13}, {"forumid", 77}, {"name", "三年级一班"}, {"fieldId", 1}}});

class GroupListTest : public testing_support::ContactsTest {
protected:
    // User 1001 is signed in because the cache helpers and the request paths below are written for
    // that id.
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
    }
    // Call this before open(), which shows what the cache holds. A failed ASSERT returns from this
    // helper alone, not from the test that called it.
    void writeCache(const Json& groups) {
        ASSERT_TRUE(platform::writeFileAtomically(MVTGroupListViewController::cachePath("1001"),
                                                  Json{{"group", groups}}.dump(2)));
    }
    // Parsing is told not to throw: a file that cannot be read gives null, a broken one a
    // discarded value. Neither equals the expected object, so the comparison in the test fails.
    Json cache() {
        auto text = platform::readFile(MVTGroupListViewController::cachePath("1001"), 1u << 20);
        return text ? Json::parse(*text, nullptr, false) : Json();
    }
    std::shared_ptr<MVTGroupListViewController> open(bool pushed = false) {
        list = std::make_shared<MVTGroupListViewController>();
        list->setIsPresent(pushed);
        showRoot(list);
        return list;
    }
    // The chat the list opened (presented or pushed).
    std::shared_ptr<MVTChatViewController> openedChat() {
        // A presented navigation controller is looked at first, and then the main stack is not
        // searched. The casts give null while the top screen is no chat, which lets waitFor poll
        // this method.
        if (auto shown = std::dynamic_pointer_cast<platform::NavigationController>(navigation->presentedViewController()))
            return std::dynamic_pointer_cast<MVTChatViewController>(shown->topViewController());
        return std::dynamic_pointer_cast<MVTChatViewController>(navigation->topViewController());
    }
    std::shared_ptr<MVTGroupListViewController> list;
};

TEST_F(GroupListTest, ACachedListShowsWithoutARequest) {
    writeCache(kGroups);
    open();
    EXPECT_EQ(list->dataArray().rows(), kGroups);
    ASSERT_TRUE(list->mytableview());
    driver->pump();
    EXPECT_TRUE(requestsTo("forum/1001/list").empty());
}

// The test writes no cache, so opening the list sends the request. The bare array of the reply is
// stored wrapped, as {"group": [...]}.
TEST_F(GroupListTest, AReplyWithGroupsIsWrittenAndShownInReplyOrder) {
    service().setReply("GET", "/services/norvo/forum/1001/list", Reply::json(kGroups));
    open();
    ASSERT_TRUE(waitFor([&] { return list->dataArray().size() == 2; }));
    EXPECT_EQ(cache(), (Json{{"group", kGroups}}));
    EXPECT_EQ(list->dataArray().at(0).name, "读书兴趣小组");
}

TEST_F(GroupListTest, TwoQuickRefreshesSendOneRequest) {
    writeCache(kGroups);
    open();
    service().setReply("GET", "/services/norvo/forum/1001/list", Reply::json(kGroups));
    // The second call comes while the first is still loading and must send nothing. The cache
    // written above keeps open() from asking, so the one request counted comes from these two
    // calls.
    list->netGetData();
    list->netGetData();
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    EXPECT_EQ(requestsTo("forum/1001/list").size(), 1u);
}

TEST_F(GroupListTest, AnEmptyReplyOrOneThatIsNoListChangesNothing) {
    writeCache(kGroups);
    open();
    // An empty array, an object around an empty array, a JSON string and text that is no JSON.
    // Each round waits for the load to end first, since rows and cache would also be unchanged
    // before the reply was handled.
    for (const std::string& body : {std::string("[]"), std::string("{\"group\":[]}"), std::string("\"text\""),
                                    std::string("<html>")}) {
        service().setReply("GET", "/services/norvo/forum/1001/list", Reply::text(body, "application/json"));
        list->netGetData();
        ASSERT_TRUE(waitFor([&] { return !list->isLoading(); })) << body;
        EXPECT_EQ(cache(), (Json{{"group", kGroups}})) << body;
        EXPECT_EQ(list->dataArray().rows(), kGroups) << body;
    }
}

TEST_F(GroupListTest, AGroupMadeElsewhereShowsAsTheServiceListsIt) {
    writeCache(kGroups);
    open();
    Json more = kGroups;
    more.push_back({{"id", 14}, {"name", "新群"}, {"fieldId", 3}});
    service().setReply("GET", "/services/norvo/forum/1001/list", Reply::json(more));
    // A group made in the member picker: the store reads the user's groups, and the open
    // list shows them.
    bool told = false;
    GroupActions::createGroup("2001,3001", [&](const StoreOutcome&) { told = true; });
    // The callback and the third row (two cached groups plus id 14) are awaited together, so the
    // test does not depend on which comes first.
    ASSERT_TRUE(waitFor([&] { return told && list->dataArray().size() == 3; }));
    EXPECT_EQ(cache(), (Json{{"group", more}}));
}

TEST_F(GroupListTest, AGroupRenamedElsewhereShowsItsNameAtOnceAndInTheCache) {
    writeCache(kGroups);
    open();
    service().setReply("POST", "/services/norvo/forum/12/user/1001/name/update", Reply::json({{"success", true}}));
    // The profile read still carries the old name, so the new one has to come from the rename
    // itself and must not be overwritten by this reply.
    service().setReply("GET", "/services/norvo/1001/forum/12/3/data", Reply::json({{"name", "读书兴趣小组"}}));
    bool told = false;
    GroupActions::renameGroup("12", "3", "读书会", [&](const StoreOutcome&) { told = true; });
    ASSERT_TRUE(waitFor([&] { return told; }));
    EXPECT_TRUE(driver->byText("读书会"));
    EXPECT_EQ(list->dataArray().at(0).name, "读书会");
    EXPECT_EQ(cache()["group"][0]["name"], "读书会");
    // What the list had besides the name stays as the service gave it.
    EXPECT_EQ(cache()["group"][1], kGroups[1]);
    EXPECT_TRUE(requestsTo("forum/1001/list").empty());
}

// Row 0 has an id alone, so the number 12 becomes "12"; row 1 has forumid 77 beside id 13 and
// gives "77".
TEST_F(GroupListTest, TheChatGetsDecimalIdsAndForumidBeforeId) {
    writeCache(kGroups);
    open();
    list->chooseRow(0);
    ASSERT_TRUE(waitFor([&] { return openedChat() != nullptr; }));
    EXPECT_EQ(openedChat()->forumid(), std::optional<std::string>("12"));
    EXPECT_EQ(openedChat()->fieldid(), "3");
    EXPECT_EQ(openedChat()->msgType(), "forum");
    // Without this, openedChat() would still find the first chat and the next wait would end at
    // once.
    navigation->dismissViewController(false);
    driver->pump();
    list->chooseRow(1);
    ASSERT_TRUE(waitFor([&] { return openedChat() != nullptr; }));
    EXPECT_EQ(openedChat()->forumid(), std::optional<std::string>("77"));
    EXPECT_EQ(openedChat()->title(), "三年级一班");
}

TEST_F(GroupListTest, ForwardingAsksFirstAndCancelLeavesTheList) {
    writeCache(kGroups);
    open(true);
    list->setForwardDictionary(std::make_shared<const ChatMessage>(ChatMessage::fromJson(Json{{"msg", "转发的话"}})));
    EXPECT_FALSE(list->navigationItem().rightBarButtonItem());
    list->chooseRow(0);
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "转发给:");
    EXPECT_EQ(driver->alert()->message(), "读书兴趣小组");
    driver->pressAlertButton(0);
    EXPECT_EQ(navigation->topViewController(), list);
    list->chooseRow(0);
    driver->pressAlertButton(1);
    ASSERT_TRUE(waitFor([&] { return openedChat() != nullptr; }));
    EXPECT_EQ(openedChat()->msgType(), "forum");
}

TEST_F(GroupListTest, PlusAsksAStudentWithoutAClassToJoinOne) {
    signIn("2002", "student", "");
    writeCache(kGroups);
    open();
    list->newGroup();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->tag(), MVTGroupListViewController::kJoinClassAlertTag);
    EXPECT_EQ(driver->alert()->numberOfButtons(), 2);
    platform::AlertView::clearVisible();
    // The same open list now serves a second user, so newGroup() has to judge whoever is signed in
    // when it is called, not who was signed in when the list opened.
    signIn("1001", "teacher", "11,12");
    list->newGroup();
    ASSERT_TRUE(waitFor([&] { return navigation->presentedViewController() != nullptr; }));
    auto shown = std::dynamic_pointer_cast<platform::NavigationController>(navigation->presentedViewController());
    auto picker = std::dynamic_pointer_cast<MVTSelectMemberViewController>(shown->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->whereFrom(), "groupNew");
}

TEST_F(GroupListTest, TheContactsTabVariantPresentsItsChatsFromTheTab) {
    writeCache(kGroups);
    auto owner = std::make_shared<ViewViewController>();
    showRoot(owner);
    auto variant = std::make_shared<MVTGroupListContactViewController>();
    // The chat is expected on the owner and not on `navigation`, so the variant needs its
    // pDelegate before a row is chosen.
    variant->setPDelegate(owner);
    owner->addChildViewController(variant);
    owner->view()->addSubview(variant->view());
    variant->chooseRow(1);
    ASSERT_TRUE(waitFor([&] { return owner->presentedViewController() != nullptr; }));
}

}  // namespace
