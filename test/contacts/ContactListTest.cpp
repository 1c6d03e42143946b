// The contact list: loading from the cache or the service, what bad replies and caches
// do, its use as a search source, the sections on screen, a deleted friend and the search.

#include "ContactsFixture.h"

#include "contacts/ContactsStore.h"
#include "contacts/FriendActions.h"
#include "contacts/MVTLinkManListViewController.h"
#include "contacts/MVTSearchViewController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/ui/Label.h"

#include <filesystem>
#include <optional>

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// Runs the contact list screen against a sample service and checks what it shows, requests and
// stores. A test puts a cache file, a service reply or both in place first, because opening the
// screen already starts the load. A cached list is on screen when open() returns, while one from
// the service has to be waited for. The record built here serves as reply body, cache content and
// expected result, so changing its people or groups moves the section counts and indexes used
// further down. 赵老师 is both a friend and a teacher, which the search and deletion tests depend on.
Json reply() {
    return {{"friend", {{{"userId", 1002}, {"name", "赵老师"}, {"role", "teacher"}},
                        {{"userId", 10}, {"name", "班级通讯小助手"}, {"role", "system"}}}},
            {"teacher", {{{"userId", 1002}, {"name", "赵老师"}, {"role", "teacher"}}}},
            {"groups", {{{"groupName", "读书兴趣小组"}, {"users", {{{"userId", 2001}, {"name", "李明"}, {"role", "student"}}}}}}}};
}

// Signed in as teacher 1001, whose list starts with 新的好友, so with the sample record 我的好友 is
// section 1, 我的同事 section 2 and the group section 3. A test that signs in again as a parent loses
// that first entry, and the indexes move down by one.
class ContactListTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
    }
    // Replaces `list` with a fresh screen, so a test that loops gets a new one each round. It does
    // not wait for a load: when the list comes from the service, the test must wait before it
    // touches the table or the sections.
    std::shared_ptr<MVTLinkManListViewController> open() {
        list = std::make_shared<MVTLinkManListViewController>();
        list->setIspresent(true);
        showRoot(list);
        return list;
    }
    // The user ends the friendship with `person` (as the profile page does); the service
    // says yes.
    void removeFriend(const Json& person) {
        // The id goes into the path as text, so a person may carry it as "12" or as 12: both give
        // /friend/12/remove. The reply has to be in place before the action sends its request.
        service().setReply("POST", "/services/norvo/1001/friend/" + platform::textOf(person, "id") + "/remove",
                           Reply::json({{"success", 1}}));
        std::optional<StoreOutcome::Kind> told;
        FriendActions::removeFriend(person, [&](const StoreOutcome& outcome) { told = outcome.kind; });
        // The outcome comes through the callback, so the deletion is known to be done only after
        // this wait. A failing ASSERT leaves this helper alone; the calling test runs on.
        ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
        ASSERT_EQ(*told, StoreOutcome::Kind::Done);
    }
    std::shared_ptr<MVTLinkManListViewController> list;
};

TEST_F(ContactListTest, AUsableCacheShowsWithoutARequest) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", reply()));
    open();
    // There is no wait before this check: the table has to exist as soon as open() returns, so a
    // cached list must be read while the screen opens.
    ASSERT_TRUE(list->mytableview());
    EXPECT_EQ(list->sections().titleAt(1), "我的好友");
    // Gives a request that opening might have started the chance to go out; without it the empty
    // request log would prove less.
    driver->pump();
    EXPECT_TRUE(requestsTo("pm/1001/receivers/group/classify").empty());
}

TEST_F(ContactListTest, WithoutACacheTheListAsksOnceAndKeepsTheReply) {
    service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify", Reply::json(reply()));
    open();
    ASSERT_TRUE(waitFor([&] { return list->mytableview() != nullptr; }));
    EXPECT_EQ(requestsTo("pm/1001/receivers/group/classify").size(), 1u);
    EXPECT_EQ(ContactsCacheStore::readObject("1001"), reply());
    // 新的好友, 我的好友, 我的同事, 读书兴趣小组; all closed.
    EXPECT_EQ(list->sections().count(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(list->isOpen(i));
}

TEST_F(ContactListTest, RepliesThatAreNoDictionaryAreNeitherWrittenNorUsed) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", reply()));
    open();
    // The cached list is the baseline. Each bad reply below arrives over a list that is already
    // shown, so there is something to lose on screen as well as in the file.
    const std::size_t sections = list->sections().count();
    // Becomes a well-formed but very large array: 3,145,728 characters, the first turned into '['
    // and the rest blanks, then "1]" appended, 3,145,730 bytes in all. It parses as [1], so it is
    // its type that rules it out, not broken syntax.
    std::string big(3u * 1024 * 1024, ' ');
    big.front() = '[';
    big.append("1]");
    for (const std::string& body : {std::string("[1,2]"), std::string("\"text\""), std::string("{not json"), big}) {
        service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify",
                           Reply::text(body, "application/json"));
        list->netGetData();
        ASSERT_TRUE(waitFor([&] { return !list->loading(); })) << body.substr(0, 10);
        EXPECT_EQ(ContactsCacheStore::readObject("1001"), reply());
        EXPECT_EQ(list->sections().count(), sections);
        // Takes away an alert this round may have raised, so that it does not stay up during the
        // next one.
        platform::AlertView::clearVisible();
    }
}

TEST_F(ContactListTest, ACorruptCacheIsSetAsideAndTheListPulledAgain) {
    const auto path = ContactsCacheStore::cachePath("1001");
    // Written straight to the file instead of through writeObject, which takes a Json value and so
    // could not produce this cut-off text.
    ASSERT_TRUE(platform::writeFileAtomically(path, "{\"friend\": [ broken"));
    service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify", Reply::json(reply()));
    open();
    // Waits for both conditions, since a list that is not loading may also be one that has not
    // begun or has failed; only filled sections show that the second pull arrived.
    ASSERT_TRUE(waitFor([&] { return !list->loading() && !list->sections().empty(); }));
    EXPECT_FALSE(requestsTo("pm/1001/receivers/group/classify").empty());
    // The suffix follows the complete cache file name. The broken text moves there, and the
    // original path is free for the new reply, which the next check reads back.
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".damaged"));
    EXPECT_EQ(ContactsCacheStore::readObject("1001"), reply());
}

TEST_F(ContactListTest, AnEmptyOrNullCacheAsksTheService) {
    for (const std::string& text : {std::string(""), std::string("<null>")}) {
        // The log would otherwise still hold the first round's request, and the count of one below
        // would fail in the second round.
        service().clearRequests();
        ASSERT_TRUE(platform::writeFileAtomically(ContactsCacheStore::cachePath("1001"), text));
        service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify", Reply::json(reply()));
        open();
        ASSERT_TRUE(waitFor([&] { return list->mytableview() != nullptr; })) << text;
        EXPECT_EQ(requestsTo("pm/1001/receivers/group/classify").size(), 1u);
    }
}

TEST_F(ContactListTest, AsASearchSourceAServiceLoadPostsTwice) {
    service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify", Reply::json(reply()));
    // This controller is never put on screen. It only loads and filters, and getData() is called
    // by hand where opening a screen would otherwise start the load.
    auto source = std::make_shared<MVTLinkManListViewController>();
    source->setIsFormInreractionClick(true);
    source->setIsInteractionViewSearch(true);
    source->setSearchString("赵");
    auto posts = count(MVTLinkManListViewController::kSearchLinkManList);
    source->getData();
    ASSERT_TRUE(waitFor([&] { return posts->count == 2; }));
    // Lets a possible third post come through before the count is checked again; the wait above
    // ends as soon as the second one is seen.
    driver->pump();
    EXPECT_EQ(posts->count, 2);
    EXPECT_EQ(requestsTo("pm/1001/receivers/group/classify").size(), 1u);
    // 赵老师 is in the friend list and in the teacher list, yet gives one result, credited to the
    // friends section, which comes first.
    ASSERT_EQ(source->linkManListSearchArray().size(), 1u);
    EXPECT_EQ(source->linkManListSearchArray()[0].whereFrom, "我的好友");
    // From the cache now: one post, no request.
    source->getData();
    // Checked without a wait, so the post for a cached list has to be sent before getData()
    // returns: 2 posts from the service load plus 1 make 3.
    EXPECT_EQ(posts->count, 3);
    EXPECT_EQ(requestsTo("pm/1001/receivers/group/classify").size(), 1u);
}

// A chained search (the forward picker) waits for the post: it comes, empty, on every
// outcome that brings no receiver list.
TEST_F(ContactListTest, AsASearchSourceEveryFailedLoadStillPostsAnEmptyResult) {
    struct Case {
        const char* name;
        // Run inside the loop and not while the table is built, so each failure is set up just
        // before its own load.
        std::function<void()> arrange;
    };
    const std::string path = "/services/norvo/pm/1001/receivers/group/classify";
    const std::vector<Case> cases = {
        {"offline", [] { setOffline(); }},
        {"refused", [&] { service().setReply("GET", path, Reply::text("no", "text/plain", 500)); }},
        {"empty", [&] { service().setReply("GET", path, Reply::text("", "application/json")); }},
        {"no dictionary", [&] { service().setReply("GET", path, Reply::text("[1,2]", "application/json")); }},
    };
    for (const auto& c : cases) {
        // Undoes the offline case, which would otherwise keep the later cases from reaching the
        // service at all.
        platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
        // A saved list would answer the search without a request, and the failure under test would
        // never happen.
        std::filesystem::remove(ContactsCacheStore::cachePath("1001"));
        c.arrange();
        auto source = std::make_shared<MVTLinkManListViewController>();
        source->setIsFormInreractionClick(true);
        source->setIsInteractionViewSearch(true);
        source->setSearchString("赵");
        auto posts = count(MVTLinkManListViewController::kSearchLinkManList);
        source->getData();
        // At least one post is required, not an exact number: what a waiting search needs is that
        // one comes. The wait for loading() to end means the result is read after the load has
        // finished.
        ASSERT_TRUE(waitFor([&] { return posts->count >= 1 && !source->loading(); })) << c.name;
        EXPECT_TRUE(source->linkManListSearchArray().empty()) << c.name;
        platform::AlertView::clearVisible();
    }
}

TEST_F(ContactListTest, HeadersOpenAndCloseTheirSection) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", reply()));
    open();
    auto& table = *list->mytableview();
    // Builds the header anew on each call, so it reads the icon for the section's present state.
    // The icon is the first subview that has an identifier; an empty string means there was none.
    auto triangle = [&](int section) {
        auto header = list->viewForHeaderInSection(table, section);
        for (const auto& sub : header->subviews())
            if (!sub->accessibilityIdentifier().empty()) return sub->accessibilityIdentifier();
        return std::string();
    };
    EXPECT_EQ(list->numberOfRowsInSection(table, 1), 0);
    EXPECT_EQ(triangle(1), "tri2_03");
    // Stands in for the tapped header: btnClick takes the section from the button's tag, here 1
    // for 我的好友, and the same button opens and then closes it.
    platform::Button header;
    header.setTag(1);
    list->btnClick(header);
    EXPECT_EQ(list->numberOfRowsInSection(table, 1), 2);
    EXPECT_EQ(triangle(1), "tri_03");
    list->btnClick(header);
    EXPECT_EQ(list->numberOfRowsInSection(table, 1), 0);
    // The new-friends entry never opens.
    EXPECT_EQ(list->numberOfRowsInSection(table, 0), 0);
}

TEST_F(ContactListTest, ADeletedFriendLeavesTheFriendsSectionOnly) {
    Json withTwelve = reply();
    // Id 12 goes into the friend list and the teacher list, and 123 begins with the same digits.
    // The deletion must therefore match whole ids and look at friends only.
    withTwelve["friend"].push_back({{"userId", 12}, {"name", "十二"}, {"role", "student"}});
    withTwelve["friend"].push_back({{"userId", 123}, {"name", "一二三"}, {"role", "student"}});
    withTwelve["teacher"].push_back({{"userId", 12}, {"name", "十二"}, {"role", "teacher"}});
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", withTwelve));
    open();
    // The sample's two friends plus the two added here make 4. The friends count is plain text
    // without the leading space that the teacher count has (" 1" in the tests below).
    ASSERT_EQ(receiverSectionsOf(list->sections()).groupUserNum[1], "4");
    // The id is given as text while the cached record holds the number 12, so the match must work
    // across both forms.
    removeFriend({{"id", "12"}, {"name", "十二"}, {"role", "student"}});
    const Json friends = receiverSectionsOf(list->sections()).myFriendArray[1];
    ASSERT_EQ(friends.size(), 3u);
    // Exactly id 12: 123 stays, and so does the teacher section.
    EXPECT_EQ(receiverSectionsOf(list->sections()).groupUserNum[1], "3");
    EXPECT_EQ(receiverSectionsOf(list->sections()).myFriendArray[2].size(), 2u);
}

TEST_F(ContactListTest, ADeletionNeverTakesTheCountBelowZero) {
    struct Case {
        const char* name;
        Json friends;
    };
    // One friend goes from 1 to 0 and must stay there on the second deletion; the null and empty
    // lists start at 0. The outer braces around the first person make a list holding one person,
    // not the person itself.
    for (const Case& c : {Case{"one friend", Json{{{"userId", 12}, {"name", "十二"}, {"role", "student"}}}},
                          Case{"null list", Json(nullptr)}, Case{"empty list", Json::array()}}) {
        Json cache = reply();
        // The key stays in the record even when its value is null, so the friends section still
        // exists at index 1. Erasing the key, as the next test does, removes the section.
        cache["friend"] = c.friends;
        ASSERT_TRUE(ContactsCacheStore::writeObject("1001", cache));
        open();
        // The same deletion twice: the second finds nobody and leaves the count alone.
        for (int time = 0; time < 2; ++time) {
            removeFriend({{"id", 12}, {"name", "十二"}});
            EXPECT_EQ(receiverSectionsOf(list->sections()).groupUserNum[1], "0") << c.name;
            // A JSON null does not equal an empty array, so this also requires that the null list
            // has become a real, empty one.
            EXPECT_EQ(receiverSectionsOf(list->sections()).myFriendArray[1], Json::array()) << c.name;
        }
        // The teacher section holds the same count as before.
        EXPECT_EQ(receiverSectionsOf(list->sections()).groupUserNum[2], " 1") << c.name;
    }
}

TEST_F(ContactListTest, WithoutAFriendsSectionADeletionRemovesNothing) {
    Json noFriends = reply();
    // Without the friends section everything after 新的好友 moves up, and index 1 is now 我的同事.
    noFriends.erase("friend");
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", noFriends));
    open();
    // 1002 is 赵老师, who now sits in the section at the index where friends usually are. A deletion
    // that went by position instead of by kind of section would take him out.
    removeFriend({{"id", 1002}});
    EXPECT_EQ(receiverSectionsOf(list->sections()).myFriendArray[1].size(), 1u);
    EXPECT_EQ(receiverSectionsOf(list->sections()).groupUserNum[1], " 1");
}

TEST_F(ContactListTest, ASearchShowsTheOverlayOrTheNoResultAlert) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", reply()));
    open();
    // Editing alone must bring up the overlay, before a search has run; its background then has
    // the veil's alpha.
    list->searchBarTextDidBeginEditing(*list->searchBar());
    ASSERT_TRUE(list->SearchListView());
    EXPECT_DOUBLE_EQ(list->SearchListView()->view()->backgroundColor().a, MVTSearchViewController::kVeilAlpha);
    list->searchBar()->setText("不存在");
    list->searchBarSearchButtonClicked(*list->searchBar());
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "没有找到该联系人");
    // The alert has to go before the second search, which is expected to show a result and not a
    // message.
    platform::AlertView::clearVisible();
    // Matches 李明, who is only in the group, so the search has to reach group members and name the
    // group as the source.
    list->searchBar()->setText("李");
    list->searchBarSearchButtonClicked(*list->searchBar());
    ASSERT_EQ(list->SearchListView()->dataArray().size(), 1u);
    EXPECT_TRUE(driver->byText("来自: 读书兴趣小组"));
    list->cancelSearchBar();
    EXPECT_FALSE(list->SearchListView());
}

// A cache that lists nobody ({}, a record of other keys, every section null: what an
// earlier version kept of such a reply) is no list: it is set aside and the list asked for
// at once, instead of an empty list kept for good.
TEST_F(ContactListTest, ACachedRecordWithoutAnySectionIsSetAsideAndTheListAsked) {
    // Replaces the teacher's sign-in from SetUp. A parent has no 新的好友 entry, so the sample record
    // gives three sections, not four.
    signIn("3001", "parent");
    const auto path = ContactsCacheStore::cachePath("3001");
    for (const Json& kept : {Json::object(), Json{{"classes", 2}},
                             Json{{"friend", nullptr}, {"teacher", nullptr}, {"parent", nullptr},
                                  {"student", nullptr}, {"groups", nullptr}}}) {
        SCOPED_TRACE(kept.dump());
        service().clearRequests();
        // Removes the copy set aside in the round before, so the check below can only be met by
        // this round's own cache.
        std::filesystem::remove(path.string() + ".damaged");
        ASSERT_TRUE(ContactsCacheStore::writeObject("3001", kept));
        service().setReply("GET", "/services/norvo/pm/3001/receivers/group/classify", Reply::json(reply()));
        open();
        // 我的好友, 班级老师 and the group.
        ASSERT_TRUE(waitFor([&] { return !list->loading() && list->sections().count() == 3u; }));
        EXPECT_EQ(list->sections().titleAt(0), "我的好友");
        EXPECT_EQ(requestsTo("pm/3001/receivers/group/classify").size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(path.string() + ".damaged"));
        EXPECT_EQ(ContactsCacheStore::readObject("3001"), reply());
    }
}

// A reply that lists nobody ({}, other keys, every section null), or people that are an id
// and nulls, changes neither the list nor its cache: it is told as a failed request, and the
// next start reads the list it had.
TEST_F(ContactListTest, AReplyThatListsNobodyChangesNeitherTheListNorItsCache) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", reply()));
    open();
    // A copy by value, taken before the bad replies, so later changes to the screen's sections
    // cannot alter what they are compared with.
    const ReceiverSections before = receiverSectionsOf(list->sections());
    ASSERT_EQ(before.count(), 4u);
    for (const char* body : {"{}", R"j({"classes": 2})j",
                             R"j({"friend": null, "teacher": null, "parent": null, "student": null, "groups": null})j",
                             R"j({"friend": [{"userId": 9101, "name": null, "role": null}]})j"}) {
        SCOPED_TRACE(body);
        service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify",
                           Reply::text(body, "application/json"));
        // The banner of the case before has left.
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
        list->netGetData();
        ASSERT_TRUE(waitFor([&] { return !list->loading(); }));
        EXPECT_EQ(ContactsCacheStore::readObject("1001"), reply());
        EXPECT_EQ(receiverSectionsOf(list->sections()).groupArray, before.groupArray);
        EXPECT_EQ(receiverSectionsOf(list->sections()).myFriendArray, before.myFriendArray);
        // The failure banner has the same text in each round, which is why the loop waits for the
        // old one to leave before it asks again.
        EXPECT_EQ(bannerText(), "请求失败,请稍后再试");
    }
}

// A teacher's class without its list of parents or pupils keeps its section, empty: the
// class name with "家长" and the count 0.
TEST_F(ContactListTest, AClassWithoutItsListKeepsAnEmptySection) {
    Json classes = reply();
    // The first class has no "parent" key and the second has it as null; both forms of absence
    // must give an empty section.
    classes["parent"] = Json::parse(R"j([{"className": "三年级二班"}, {"className": "三年级一班", "parent": null}])j");
    service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify", Reply::json(classes));
    open();
    // The four usual sections plus one for each of the two classes make 6. The classes come in
    // reply order after 我的同事, at 3 and 4, which leaves the group at 5.
    ASSERT_TRUE(waitFor([&] { return !list->loading() && list->sections().count() == 6u; }));
    EXPECT_EQ(list->sections().titleAt(3), "三年级二班家长");
    EXPECT_EQ(receiverSectionsOf(list->sections()).groupUserNum[3], "0");
    EXPECT_EQ(list->sections().titleAt(4), "三年级一班家长");
    EXPECT_EQ(receiverSectionsOf(list->sections()).groupUserNum[4], "0");
    // The record is kept as it came: the absent key stays absent and the null stays null, though
    // both are shown as a count of 0.
    EXPECT_EQ(ContactsCacheStore::readObject("1001"), classes);
    EXPECT_NE(driver->dump().find("三年级二班家长"), std::string::npos);
}

TEST_F(ContactListTest, AParentHasNoAddFriendButtonAndNoNewFriendsEntry) {
    signIn("3001", "parent");
    ASSERT_TRUE(ContactsCacheStore::writeObject("3001", reply()));
    open();
    EXPECT_FALSE(navigation->topViewController()->navigationItem().rightBarButtonItem());
    EXPECT_EQ(list->sections().titleAt(0), "我的好友");
}

// The receiver list a list asked for is kept when it comes after that list has closed: the
// next list shows it from the store without asking again.
TEST_F(ContactListTest, AListThatComesAfterItsScreenClosedIsStillKept) {
    Reply late = Reply::json(reply());
    // The service holds the answer back until release(). The hold is shared, so releasing it
    // through `late` also frees the reply registered with the service.
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify", late);
    open();
    ASSERT_TRUE(waitFor([&] { return list->loading(); }));
    std::weak_ptr<MVTLinkManListViewController> closed = list;
    // The test's own reference has to go as well, or the screen would outlive its replacement as
    // root and the weak pointer would never expire.
    list.reset();
    showRoot(std::make_shared<ViewViewController>());
    ASSERT_TRUE(waitFor([&] { return closed.expired(); }));
    // Released only once the screen is gone, so whatever writes the cache cannot depend on the
    // controller that asked.
    late.hold->release();
    ASSERT_TRUE(waitFor([&] { return ContactsCacheStore::readObject("1001") == reply(); }));

    open();
    ASSERT_TRUE(waitFor([&] { return list->mytableview() != nullptr; }));
    // The log was not cleared, so the one request is the closed screen's, and the second screen
    // added none.
    EXPECT_EQ(requestsTo("pm/1001/receivers/group/classify").size(), 1u);
    EXPECT_EQ(list->sections().count(), 4u);
    EXPECT_NE(driver->dump().find("读书兴趣小组"), std::string::npos);
}

// A receiver list that cannot be kept (its cache file cannot be written) is still shown.
TEST_F(ContactListTest, AListThatCannotBeKeptIsStillShown) {
    // A directory now stands where the cache file belongs, which makes writing the file fail while
    // the load itself succeeds.
    std::filesystem::create_directories(ContactsCacheStore::cachePath("1001"));
    service().setReply("GET", "/services/norvo/pm/1001/receivers/group/classify", Reply::json(reply()));
    open();
    ASSERT_TRUE(waitFor([&] { return !list->loading() && list->sections().count() == 4u; }));
    EXPECT_EQ(list->sections().titleAt(3), "读书兴趣小组");
    EXPECT_NE(driver->dump().find("读书兴趣小组"), std::string::npos);
    EXPECT_FALSE(ContactsCacheStore::readObject("1001").has_value());
}

}  // namespace
