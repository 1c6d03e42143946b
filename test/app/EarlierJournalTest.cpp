// The actions earlier versions of the app left on their way, as those versions wrote them
// (the defaults key "actionsOnTheirWay", or moved as they were into the journal table): at
// the sign-in each becomes the entry of today's action, with the record its lookup reads, and
// is looked up like any other; one that nothing of today can look up is kept, not yet known,
// and told to the person once, in words; a read ends there.

#include "support/RawChangingRequests.h"
#include "support/StoreActionFixture.h"

#include "core/MVTtirraDataBase.h"
#include "store/EarlierJournal.h"
#include "albums/AlbumStore.h"
#include "core/InternationalControl.h"

#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr const char* kOldJournalKey = "actionsOnTheirWay";

// One entry as an earlier version wrote it under its key: "<store> <action> <item> <user>".
struct Written {
    std::string store, action, item;
    Json detail = Json::object();
    std::string key() const { return store + " " + action + " " + item + " 1001"; }
    Json value() const {
        Json entry = {{"store", store}, {"action", action}, {"item", item}, {"user", "1001"}};
        if (!detail.empty()) entry["detail"] = detail;
        return entry;
    }
};

class EarlierJournalTest : public testing_support::StoreActionTest {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        AlertView::clearVisible();
        signedInAs("1001", "teacher", "teacher123");
    }
    void TearDown() override {
        UserDefaults::standard().removeObjectForKey(kOldJournalKey);
        AlertView::clearVisible();
        StoreActionTest::TearDown();
    }
    static void leftInTheDefaults(const std::vector<Written>& entries) {
        Json old = Json::object();
        for (const auto& entry : entries) old[entry.key()] = entry.value();
        UserDefaults::standard().setObject(kOldJournalKey, old);
        UserDefaults::standard().synchronize();
    }
    static Json journal() { return MVTtirraDataBase::selectJournalEntries("1001"); }
    // The journal ends empty: what was seen not taken is told to the person, who lets it go
    // (不再发送); `told` counts those alerts.
    bool endsEmpty(int* told = nullptr) {
        const std::string format = localized("%@没有发出，是否重新发送？");
        const std::string words = format.substr(format.find("%@") + 2);
        return pumpUntil([told, words] {
            for (const auto& alert : AlertView::visibleAlerts())
                if (alert->message().find(words) != std::string::npos) {
                    if (told) ++*told;
                    alert->clickButtonAtIndex(0);
                    return false;
                }
            return journal().empty();
        });
    }
    static Json rowWithKey(const std::string& key) {
        for (const auto& row : journal())
            if (textOf(row, "key") == key) return row;
        return nullptr;
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& alert : AlertView::visibleAlerts()) messages.push_back(alert->message());
        return messages;
    }
};

// Each shape an earlier version wrote, as its entry of today: the action it names exists, and
// the record holds what that action's lookup reads.
TEST_F(EarlierJournalTest, EachShapeAnEarlierVersionWroteBecomesTheEntryOfTodaysAction) {
    // The feed's cache, as the earlier version left it: post 42 not yet praised by the user.
    MVTtirraDataBase::insertDynamicWithArr(
        Json::array({{{"id", "42"}, {"love", "0"}, {"likeCount", "3"}, {"likeUsers", Json::array({{{"uid", "2001"}}})}}}),
        "1001");
    const Json conversation = {{"key", "2001"}, {"group", false}};
    const Json friendEntry = {{"userId", "2001"}, {"name", "李明"}};
    struct Case {
        Written earlier;
        std::string store, action, item;
        // Pointers into the record and the values its lookup reads there.
        std::vector<std::pair<std::string, Json>> reads;
    };
    const std::vector<Case> cases = {
        {{"posts", "delete feed 38", "delete feed 38", {{"action", "delete"}, {"module", "feed"}, {"item", "38"}}},
         "posts", "delete", "38", {{"/post/id", "38"}}},
        {{"posts", "praise feed 42", "praise feed 42", {{"action", "praise"}, {"module", "feed"}, {"item", "42"}}},
         "posts", "praise", "feed/42",
         {{"/module", "feed"}, {"/itemId", "42"}, {"/before/love", "0"}, {"/before/likeCount", "3"},
          {"/before/likeUsers/0/uid", "2001"}}},
        {{"posts", "praise notice 7", "praise notice 7", {{"action", "praise"}, {"module", "notice"}, {"item", "7"}}},
         "posts", "praise item", "notice/7", {{"/module", "notice"}, {"/itemId", "7"}, {"/before/love", "0"}}},
        {{"posts", "vote feed 9", "vote feed 9", {{"action", "vote"}, {"module", "feed"}, {"item", "9"}, {"vote", "501"}}},
         "posts", "vote", "9", {{"/voteId", "501"}}},
        {{"contacts", "remove friend", "remove friend 2001",
          {{"action", "remove friend"}, {"uid", "2001"}, {"entry", friendEntry}}},
         "contacts", "remove friend", "2001", {{"/uid", "2001"}, {"/entry", friendEntry}}},
        {{"contacts", "answer", "answer 3001",
          {{"action", "answer"}, {"record", {{"friend_id", 3001}, {"name", "李明家长"}}}, {"agree", true}}},
         "contacts", "answer", "3001", {{"/record/friend_id", 3001}, {"/agree", true}}},
        {{"chat", "send", "12:20261214080000",
          {{"conversation", conversation}, {"rowId", 12}, {"temporaryTime", "20261214080000"}, {"text", "你好"},
           {"kind", ""}, {"began", 1767000000}, {"after", "5000"}}},
         "chat", "send", "12:20261214080000",
         {{"/conversation", conversation}, {"/rowId", 12}, {"/temporaryTime", "20261214080000"}, {"/wire/msg", "你好"},
          {"/wire/kind", ""}, {"/baseline", 5000}}},
        {{"chat", "remove", "888", {{"conversation", conversation}, {"message", "888"}}},
         "chat", "remove", "888", {{"/conversation", conversation}, {"/message", "888"}}},
        {{"chat", "remove conversation", "uid:2001", {{"row", {{"uid", "2001"}}}}},
         "chat", "remove conversation", "uid:2001", {{"/row/uid", "2001"}}},
        {{"albums", "create", "create class 11",
          {{"action", "create"}, {"group", false}, {"forum", ""}, {"field", ""}, {"album", ""}, {"name", "春游"},
           {"description", "照片"}, {"began", 1767000000}}},
         "albums", "class create", "create class 11",
         {{"/place/group", false}, {"/wire/name", "春游"}, {"/wire/description", "照片"}, {"/wire/classId", "11"}}},
        {{"albums", "edit", "edit group 5 6 77",
          {{"action", "edit"}, {"group", true}, {"forum", "5"}, {"field", "6"}, {"album", "77"}, {"name", "秋游"},
           {"description", ""}}},
         "albums", "group edit", R"(["77","秋游",""])",
         {{"/place/forum", "5"}, {"/place/field", "6"}, {"/album", "77"}, {"/wire/name", "秋游"}}},
        {{"albums", "upload", "upload group 5 6 77",
          {{"action", "upload"}, {"group", true}, {"forum", "5"}, {"field", "6"}, {"album", "77"},
           {"before", {"901", "903", "902"}}, {"count", 2}}},
         "albums", "group upload", "upload group 5 6 77",
         {{"/album", "77"}, {"/baseline", 903}, {"/wire/count", 2}, {"/expect/kind", "photo"}, {"/rows", 2}}},
        {{"albums", "delete", "delete class 77",
          {{"action", "delete"}, {"group", false}, {"forum", ""}, {"field", ""}, {"album", "77"},
           {"photos", Json::array({{{"id", "901"}, {"resourceModuleId", "4001"}}})}}},
         "albums", "class delete", "delete class 77",
         {{"/album", "77"}, {"/photos/0/resourceModuleId", "4001"}, {"/targets/0", "901"}, {"/removed/0/id", "901"}}},
        {{"albums", "remove", "remove group 5 6 77",
          {{"action", "remove"}, {"group", true}, {"forum", "5"}, {"field", "6"}, {"album", "77"}}},
         "albums", "group remove", "77", {{"/place/group", true}, {"/album", "77"}}},
        {{"files", "remove", "5/6/300", {{"forum", "5"}, {"field", "6"}, {"file", "300"}}},
         "files", "group remove", "300", {{"/forum", "5"}, {"/field", "6"}, {"/wire/ids", "300"}}},
    };
    std::vector<Written> written;
    for (const auto& c : cases) written.push_back(c.earlier);
    leftInTheDefaults(written);

    store_action::signedIn("1001");
    EXPECT_TRUE(UserDefaults::standard().objectForKey(kOldJournalKey).is_null());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earlier.key());
        EXPECT_TRUE(store_action::Action::named(c.store, c.action)) << "no action " << c.store << " " << c.action;
        const Json row = rowWithKey(c.store + " " + c.action + " " + c.item + " 1001");
        ASSERT_TRUE(row.is_object()) << journal().dump(1);
        EXPECT_EQ(textOf(row, "state"), "sending");
        for (const auto& [pointer, value] : c.reads)
            EXPECT_EQ(row["record"].value(Json::json_pointer(pointer), Json()), value) << pointer;
    }
    EXPECT_EQ(journal().size(), cases.size()) << journal().dump(1);
}

// The earlier entries that no lookup of today could tell (what would tell them was never
// written down) are kept, not yet known and never looked up, and the person is told of them
// once, each named in words; a vote's refresh, a read, leaves nothing. Rows an earlier version
// moved into the journal as they were are taken the same way.
TEST_F(EarlierJournalTest, WhatNothingCanLookUpIsToldOnceInWordsAndKept) {
    leftInTheDefaults({
        {"settings", "avatar", "1001", {{"action", "avatar"}}},
        {"posts", "delete comment feed 7", "delete comment feed 7"},
        {"contacts", "groups", "create group 2001,2002", {{"action", "groups"}}},
        {"posts", "refresh vote feed 9", "refresh vote feed 9"},
        // Photos deleted, one of them kept without the id its list names it by.
        {"albums", "delete", "delete class 78",
         {{"action", "delete"}, {"group", false}, {"album", "78"},
          {"photos", Json::array({{{"id", "902"}, {"resourceModuleId", "4002"}}, {{"resourceModuleId", "4003"}}})}}},
    });
    // Moved by a version that kept the earlier shape in the table.
    ASSERT_TRUE(MVTtirraDataBase::insertJournalEntry({{"key", "contacts groups leave 5 1001"},
                                                      {"user", "1001"},
                                                      {"store", "contacts"},
                                                      {"action", "groups"},
                                                      {"item", "leave 5"},
                                                      {"state", "sending"},
                                                      {"record", {{"detail", {{"action", "groups"}}}}},
                                                      {"began", 0}}));
    service().clearRequests();
    store_action::signedIn("1001");

    const std::vector<std::string> keys = {"settings avatar 1001 1001", "posts delete comment feed 7 delete comment feed 7 1001",
                                           "contacts groups create group 2001,2002 1001", "contacts groups leave 5 1001",
                                           "albums delete delete class 78 1001"};
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        const Json row = rowWithKey(key);
        ASSERT_TRUE(row.is_object()) << journal().dump(1);
        EXPECT_EQ(textOf(row, "store"), store_action::kEarlierStore);
        EXPECT_EQ(textOf(row, "state"), "unknown");
    }
    EXPECT_EQ(journal().size(), keys.size()) << "the refresh of a vote was kept";
    ASSERT_EQ(alertMessages().size(), 1u);
    const std::string told = alertMessages().front();
    for (const char* words : {"更换头像", "删除评论", "创建群组", "退出群组", "其他操作"})
        EXPECT_NE(told.find(localized(words)), std::string::npos) << words << " not in: " << told;
    const std::string message = localized("早先的版本留下了未能确认是否已送达的操作：%@。请查看相关内容，需要时再操作一次。");
    EXPECT_EQ(told.rfind(message.substr(0, message.find("%@")), 0), 0u) << told;

    // Nothing asks the service about them, and the next sign-in tells nothing more.
    EXPECT_TRUE(waitForReplies());
    EXPECT_TRUE(service().requests().empty()) << service().requests().front().path;
    AlertView::clearVisible();
    store_action::signedIn("1001");
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(journal().size(), keys.size());
    EXPECT_EQ(store_action::unknownEntries().size(), keys.size());
}

// A delete and a praise of a post that an earlier version left on its way are looked up at
// the sign-in as today's: the feed's cache ends as the service holds the post, whether the
// service acted or the request never reached it; the journal ends empty and nothing is sent
// again.
TEST_F(EarlierJournalTest, AnEarlierDeleteOrPraiseIsLookedUpAndSettledAsTheServiceHoldsIt) {
    struct Case {
        const char* name;
        std::string action, postId;
        const char* acted;  // the route the service acted on, when it did
    };
    // In this order: the service's post as each case finds it is what the one before left.
    const Case cases[] = {
        {"a praise that never reached the service", "praise", "42", nullptr},
        {"a praise the service took", "praise", "42", "user/1001/feed/42/praise"},
        {"a delete that never reached the service", "delete", "38", nullptr},
        {"a delete the service did", "delete", "38", "user/1001/feed/38/message/delete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The post as the service showed it before the action, cached.
        Json post = serviceGet("user/1001/feed/" + c.postId + "/stateCount");
        ASSERT_TRUE(post.is_object());
        post["id"] = c.postId;
        post["love"] = std::to_string(integerValue(valueFor(post, "love")));
        MVTtirraDataBase::deleteDynamicWith("1001", c.postId);
        MVTtirraDataBase::insertDynamicWithArr(Json::array({post}), "1001");
        if (c.acted) {
            testing_support::RawChangingRequests raw;
            serviceGet(c.acted);
        }
        const std::string action = c.action + " feed " + c.postId;
        leftInTheDefaults({{"posts", action, action, {{"action", c.action}, {"module", "feed"}, {"item", c.postId}}}});
        service().clearRequests();

        store_action::signedIn("1001");
        int told = 0;
        EXPECT_TRUE(endsEmpty(&told)) << journal().dump(1);
        // A delete the service never took is told; a praise is a wish, settled as it stands.
        EXPECT_EQ(told, c.action == "delete" && !c.acted ? 1 : 0);
        EXPECT_TRUE(waitForReplies());
        const Json cached = MVTtirraDataBase::selectDynamicWithId("1001", c.postId);
        const Json held = serviceGet("user/1001/feed/" + c.postId + "/stateCount");
        if (c.action == "delete") {
            EXPECT_EQ(cached.is_null(), c.acted != nullptr) << cached.dump();
        } else {
            ASSERT_TRUE(cached.is_object());
            EXPECT_EQ(textOf(cached, "love"), std::to_string(integerValue(valueFor(held, "love"))));
            EXPECT_EQ(textOf(cached, "love") != textOf(post, "love"), c.acted != nullptr);
        }
        for (const auto& request : service().requests())
            EXPECT_TRUE(request.path.find("/praise") == std::string::npos &&
                        request.path.find("/message/delete") == std::string::npos)
                << "sent again: " << request.path;
    }
}

}  // namespace

namespace {

// Photos an earlier version was deleting when it ended, which the service never deleted: at
// the sign-in their album is read, they are all still there, and nothing is told done (no
// photo leaves what the screens show); the journal ends empty and nothing goes again.
TEST_F(EarlierJournalTest, AnEarlierPhotoDeletionTheServiceNeverTookIsNotTakenNotDone) {
    const Json photos = serviceGet("class/album/505/photo/list", {{"limit", "50"}});
    ASSERT_TRUE(photos.is_array() && !photos.empty()) << photos.dump();
    std::vector<AlbumChange::Kind> seen;
    auto changes = AlbumStore::shared().observe([&seen](const AlbumChange& change) { seen.push_back(change.kind); });
    leftInTheDefaults({{"albums", "delete", "delete class 505",
                        {{"action", "delete"}, {"group", false}, {"forum", ""}, {"field", ""}, {"album", "505"},
                         {"photos", Json::array({photos[0]})}}}});
    service().clearRequests();

    store_action::signedIn("1001");
    int told = 0;
    EXPECT_TRUE(endsEmpty(&told)) << journal().dump(1);
    EXPECT_EQ(told, 1) << "a deletion never made, told to nobody";
    EXPECT_TRUE(waitForReplies());
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), AlbumChange::Kind::PhotosDeleted) == seen.end())
        << "told deleted though the service still lists the photo";
    EXPECT_EQ(serviceGet("class/album/505/photo/list", {{"limit", "50"}}).size(), photos.size());
    for (const auto& request : service().requests())
        EXPECT_EQ(request.path.find("/photo/delete"), std::string::npos) << "sent again: " << request.path;
}

}  // namespace
