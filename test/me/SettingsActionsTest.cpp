// The settings store's actions on the send path against the sample service: privacy, the
// signature, the avatar and the cover whose replies are lost, each looked up in what the
// service holds now; the space's access level, which nothing reads back. Each ends with one
// outcome that only what the service holds decides; nothing is applied that the service
// was not seen to hold, and a second send of the same value looks the first one up before
// it goes.

#include "me/MVTTimeSpaceViewController.h"
#include "me/MVTUserSettingViewController.h"
#include "me/SettingsStore.h"
#include "support/StoreActionTable.h"

#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Json;
using platform::textOf;
using testing_support::LookupFault;
using testing_support::LostReply;
using Kind = StoreOutcome::Kind;

namespace {

class SettingsActionsTest : public testing_support::StoreActionTest {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        signedInAs("1001", "teacher", "teacher123");
        token_ = SettingsStore::shared().observe([this](const SettingsChange& change) { changes.push_back(change); });
    }
    void TearDown() override {
        token_.reset();
        StoreActionTest::TearDown();
    }
    std::optional<StoreOutcome> act(const std::function<void(store_action::Done)>& action) { return outcomeOf(action); }
    std::size_t changesOf(SettingsChange::Kind kind) const {
        std::size_t n = 0;
        for (const auto& change : changes) n += change.kind == kind;
        return n;
    }
    // A picture all of one colour, as a phone would send it.
    static std::string picture(int shade) {
        return platform::Image::imageWithColor(platform::Color::rgb255(shade, 100, 200 - shade), {40, 40})->pngData();
    }
    std::string served(const char* pattern) {
        sample_service::RecordedRequest request;
        request.method = "GET";
        request.arguments = {"1001"};
        return service().handlerFor("GET", pattern)(request).body;
    }
    std::vector<SettingsChange> changes;
    std::shared_ptr<void> token_;
};

TEST_F(SettingsActionsTest, APrivacyWhoseReplyIsLostIsToldByThePrivacyTheServiceHolds) {
    auto save = [](const std::string& space) {
        return [space](store_action::Done done) {
            SettingsStore::shared().updatePrivacy(Json{{"spacePrivacy", space}, {"messagePrivacy", "1"}}, std::move(done));
        };
    };
    for (const auto& c : testing_support::lostReplyCases()) {
        SCOPED_TRACE(c.name());
        // The service holds another privacy to begin with.
        ASSERT_TRUE(act(save("3"))->done());
        changes.clear();
        service().clearRequests();
        LostReply lost(service(), routes::privacyUpdate, c.acts, false, routes::privacy, c.fault);
        auto first = act(save("1"));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        const Json held = serviceGet("user/1001/privacy");
        EXPECT_EQ(textOf(held, "spacePrivacy"), c.acts ? "1" : "3");
        EXPECT_EQ(changesOf(SettingsChange::Kind::Privacy), first->done() ? 1u : 0u);
        if (first->done()) {
            EXPECT_EQ(textOf(changes.back().values, "spacePrivacy"), "1");
            continue;
        }
        auto second = act(save("1"));
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        EXPECT_EQ(requestsTo(routes::privacyUpdate), c.acts ? 1u : 2u) << "sent again though the service had it";
        EXPECT_EQ(textOf(serviceGet("user/1001/privacy"), "spacePrivacy"), "1");
    }
    testing_support::expectAllThroughTheSendPath();
}

TEST_F(SettingsActionsTest, ASignatureWhoseReplyIsLostIsToldByTheSignatureTheServiceShows) {
    int n = 0;
    for (const auto& c : testing_support::lostReplyCases()) {
        SCOPED_TRACE(c.name());
        const std::string text = "签名第" + std::to_string(++n) + "版";
        auto save = [text](store_action::Done done) { SettingsStore::shared().updateStatus(text, std::move(done)); };
        changes.clear();
        service().clearRequests();
        MVTAccount::sharedInstance().setStatus("");
        LostReply lost(service(), routes::statusUpdate, c.acts, false, routes::spaceInfo, c.fault);
        auto first = act(save);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        EXPECT_EQ(textOf(serviceGet("user/1001/space/1001/info"), "status") == text, c.acts);
        EXPECT_EQ(MVTAccount::sharedInstance().status().value_or("") == text, first->done()) << "the account record";
        EXPECT_EQ(changesOf(SettingsChange::Kind::Status), first->done() ? 1u : 0u);
        if (first->done()) continue;
        auto second = act(save);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        EXPECT_EQ(requestsTo(routes::statusUpdate), c.acts ? 1u : 2u);
        EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), text);
    }
    testing_support::expectAllThroughTheSendPath();
}

// Another signature while the last one is not yet known goes at once: it is another action.
TEST_F(SettingsActionsTest, AnotherSignatureGoesWhileTheLastOneIsNotYetKnown) {
    LostReply lost(service(), routes::statusUpdate, true, false, routes::spaceInfo, LookupFault::ServerError);
    auto first = act([](store_action::Done done) { SettingsStore::shared().updateStatus("第一版", std::move(done)); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::Unknown);
    lost.end();
    auto second = act([](store_action::Done done) { SettingsStore::shared().updateStatus("第二版", std::move(done)); });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::statusUpdate), 2u);
    EXPECT_EQ(textOf(serviceGet("user/1001/space/1001/info"), "status"), "第二版");
    EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), "第二版");
    // The first one looked up later is not what the service shows: it changes nothing.
    store_action::lookUpAgain("1001");
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), "第二版");
    EXPECT_TRUE(store_action::unknownEntries(&settings_actions::status).empty());
}

TEST_F(SettingsActionsTest, AnAvatarWhoseReplyIsLostIsToldByThePictureTheServiceServes) {
    const std::string file = MVTUserSettingViewController::avatarFile("1001");
    int n = 0;
    for (const auto& c : testing_support::lostReplyCases()) {
        SCOPED_TRACE(c.name());
        const std::string bytes = picture(10 * ++n);
        auto upload = [bytes](store_action::Done done) {
            SettingsStore::shared().uploadAvatar(bytes, "avatar.png", bytes, std::move(done));
        };
        changes.clear();
        service().clearRequests();
        platform::writeFileAtomically(file, picture(255));
        LostReply lost(service(), routes::avatarUpload, c.acts, false, routes::avatar, c.fault);
        auto first = act(upload);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        EXPECT_EQ(served("account/%@/avatar") == bytes, c.acts) << "the service";
        EXPECT_EQ(platform::readFile(file, 1u << 20).value_or("") == bytes, first->done()) << "the kept avatar";
        EXPECT_EQ(changesOf(SettingsChange::Kind::Avatar), first->done() ? 1u : 0u);
        if (first->done()) continue;
        auto second = act(upload);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        EXPECT_EQ(requestsTo(routes::avatarUpload), c.acts ? 1u : 2u);
        EXPECT_EQ(platform::readFile(file, 1u << 20).value_or(""), bytes);
    }
    testing_support::expectAllThroughTheSendPath();
}

TEST_F(SettingsActionsTest, ACoverWhoseReplyIsLostIsToldByTheCoverAndItsVersion) {
    const std::string file = MVTTimeSpaceViewController::coverFile("1001");
    const std::string versionKey = MVTTimeSpaceViewController::coverVersionKey("1001");
    auto version = [this] {
        return std::to_string(platform::integerValue(
            textOf(valueFor(serviceGet("user/1001/space/1001/feed/list", {{"page", "1"}, {"limit", "1"}}), "spaceInfo"),
                   "dateline")));
    };
    int n = 0;
    for (const auto& c : testing_support::lostReplyCases()) {
        for (const bool builtIn : {false, true}) {
            SCOPED_TRACE(c.name() + (builtIn ? ", a built-in cover" : ", an own picture"));
            const std::string bytes = picture(10 * ++n);
            // The built-in covers are 151 to 158.
            const std::string front = builtIn ? std::to_string(151 + n % 8) : std::string();
            auto upload = [bytes, front](store_action::Done done) {
                SettingsStore::shared().uploadCover(front, front.empty() ? bytes : "", "cover.png", bytes, std::move(done));
            };
            changes.clear();
            service().clearRequests();
            const std::string before = version();
            platform::UserDefaults::standard().setString(versionKey, before);
            LostReply lost(service(), routes::coverUpload, c.acts, false, routes::spacePosts, c.fault);
            auto first = act(upload);
            ASSERT_TRUE(first);
            EXPECT_EQ(first->kind, c.expected());
            lost.end();
            EXPECT_EQ(version() != before, c.acts) << "the service";
            const std::string kept = textOf(platform::UserDefaults::standard().objectForKey(versionKey));
            EXPECT_EQ(kept == version(), first->done() ? true : !c.acts) << "the kept cover's version";
            EXPECT_EQ(changesOf(SettingsChange::Kind::Cover), first->done() ? 1u : 0u);
            if (first->done()) {
                EXPECT_EQ(platform::readFile(file, 1u << 22).value_or(""), served("space/%@/frontcover"));
                continue;
            }
            auto second = act(upload);
            ASSERT_TRUE(second);
            EXPECT_EQ(second->kind, Kind::Done);
            EXPECT_EQ(requestsTo(routes::coverUpload), c.acts ? 1u : 2u);
            EXPECT_EQ(textOf(platform::UserDefaults::standard().objectForKey(versionKey)), version());
        }
    }
    testing_support::expectAllThroughTheSendPath();
}

// Nothing reads the access level back: a lost reply stays unknown, the same level set again
// only says so (nothing goes), and another level goes.
TEST_F(SettingsActionsTest, AnAccessLevelWhoseReplyIsLostStaysUnknown) {
    service().setFault("POST", "services/norvo/%@/forum/set/update",
                       sample_service::Fault(sample_service::Fault::Outcome::ActThenClose, 0, 1));
    auto set = [](int level) {
        return [level](store_action::Done done) { SettingsStore::shared().updateSpaceAccess(level, std::move(done)); };
    };
    auto first = act(set(2));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::Unknown);
    auto again = act(set(2));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, Kind::Unknown);
    EXPECT_EQ(requestsTo(routes::spaceAccessUpdate), 1u);
    auto other = act(set(1));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::spaceAccessUpdate), 2u);
    testing_support::expectAllThroughTheSendPath();
}

}  // namespace
