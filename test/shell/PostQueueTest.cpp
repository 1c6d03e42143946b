#include "shell/DelegateFixture.h"
#include "composer/PostQueue.h"

#include "core/MVTPublicMethod.h"
#include "feed/MVTHomeViewController.h"
#include "core/InternationalControl.h"
#include "top/MyTabBarController.h"
#include "shell/myNavigationController.h"

#include "chat/MVTInteractionViewController.h"
#include "contacts/MVTContactViewController.h"
#include "me/MVTAppsViewController.h"
#include "me/MVTUserSettingViewController.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

constexpr const char* kPublish = "/services/norvo/postMessage/essay/12/publish";

// A mono 16-bit WAV of 8000 samples a second lasting `seconds`.
std::string wavBytes(int seconds) {
    const uint32_t data = uint32_t(seconds) * 8000 * 2;
    std::string out;
    auto put32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff)); };
    auto put16 = [&out](uint16_t v) { out.push_back(char(v & 0xff)); out.push_back(char(v >> 8)); };
    out += "RIFF";
    put32(36 + data);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    out += "data";
    put32(data);
    out.append(data, '\0');
    return out;
}

class PostQueueTest : public testing_support::DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
        auto& account = MVTAccount::sharedInstance();
        account.setUserId("12");
        account.setRole("teacher");
        // The delegate outlives a test: start with an idle queue.
        PostQueue::shared().reset();
        window_ = std::make_shared<platform::Window>();
        app->setWindow(window_);
        home_ = std::make_shared<MVTHomeViewController>();
        tabs_ = std::make_shared<MyTabBarController>();
        tabs_->addMyitems();
        tabs_->setViewControllers({myNavigationController::withRoot(home_),
                                   myNavigationController::withRoot(std::make_shared<MVTInteractionViewController>()),
                                   myNavigationController::withRoot(std::make_shared<MVTAppsViewController>()),
                                   myNavigationController::withRoot(std::make_shared<MVTUserSettingViewController>()),
                                   myNavigationController::withRoot(std::make_shared<MVTContactViewController>())});
        window_->setRootViewController(tabs_);
    }
    void TearDown() override {
        gate_->close();
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
        // A post kept unsaved by a failing test goes into this test's database, not on to
        // the next test (the delegate outlives a test).
        PostQueue::shared().unsavedPosts("12");
        platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
        PostQueue::shared().reset();
        if (tabs_) tabs_->clearNotif();
        DelegateTest::TearDown();
    }

    static Json post(const std::string& dynamicId, const std::string& content = "",
                     const Json& images = Json::array(), const std::string& voice = "", const std::string& bg = "") {
        return {{"content", content}, {"relative", ""},      {"permission", "2"}, {"imagePath", images},
                {"vedioPath", voice}, {"vedioBg", bg},       {"dynamicId", dynamicId}};
    }
    // A picture file in the documents folder.
    static std::string picture(const std::string& name, const std::string& bytes) {
        auto path = platform::Paths::documentsDirectory() / name;
        platform::writeFileAtomically(path, bytes);
        return path.string();
    }
    // The recording "<name>.wav" and its converted "<name>wavToAmr.amr" in the download folder.
    static void voice(const std::string& name, int seconds) {
        platform::writeFileAtomically(MVTPublicMethod::getPathByFileName(name, "wav"), wavBytes(seconds));
        platform::writeFileAtomically(MVTPublicMethod::getPathByFileName(name + "wavToAmr", "amr"), "#!AMR\nvoice");
    }
    std::vector<sample_service::RecordedRequest> publishes() {
        std::vector<sample_service::RecordedRequest> found;
        for (auto& request : service().requests())
            if (request.path == kPublish) found.push_back(request);
        return found;
    }
    // The dynamic ids of the user's unsent posts.
    static std::set<std::string> unsentIds() {
        std::set<std::string> ids;
        for (const auto& row : MVTtirraDataBase::selectSaveDynamicData("12")) ids.insert(row.value("dynamicId", ""));
        return ids;
    }
    bool waitForEnds(size_t count) {
        return pumpUntil([&] { return home_->upDynamicResults().size() >= count; });
    }
    static std::string fileName(const std::string& plain) { return platform::percentEscape(plain); }

    // Lets the parts of a trickled reply go one at a time, when the test opens it. The
    // service waits on its own thread, with a bound, so a failing test cannot hold it.
    class Gate {
    public:
        void open() {
            std::lock_guard lock(mutex_);
            ++opened_;
            changed_.notify_all();
        }
        void close() {
            std::lock_guard lock(mutex_);
            opened_ = 1000;
            changed_.notify_all();
        }
        void pass(int part) {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::seconds(20), [&] { return opened_ >= part; });
        }

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        int opened_ = 0;
    };
    // `body` one byte at a time: the first byte at once, each further byte when the gate
    // lets it go.
    sample_service::Reply trickledReply(const std::string& body) {
        auto reply = sample_service::Reply::trickle(body, static_cast<int>(body.size()), 0);
        reply.pace = [gate = gate_](int part) { gate->pass(part); };
        return reply;
    }
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<MVTHomeViewController> home_;
    std::shared_ptr<MyTabBarController> tabs_;
};

TEST_F(PostQueueTest, BodyPartsComeInOrderWithTheirNamesAndFileNames) {
    const std::string model = MVTPublicMethod::currentDevicemodel();
    struct Part {
        std::string name, fileName, bytes;
    };
    struct Case {
        const char* what;
        Json post;
        std::vector<Part> parts;
    };
    const std::string one = picture("one.png", "PNG-1");
    const std::string two = picture("two.png", "PNG-2");
    voice("rec", 2);
    std::vector<Case> cases = {
        {"empty text, no pictures: only the permission", post("1"), {{"permission", "", "2"}}},
        {"text and mentions",
         [] {
             Json p = post("2", "你好 world");
             p["relative"] = "@王老师 :1001";
             return p;
         }(),
         {{"content", "", "你好 world"}, {"relative", "", "@王老师 :1001"}, {"permission", "", "2"}}},
        {"one picture has no number", post("3", "", Json::array({one})),
         {{"permission", "", "2"}, {"image", fileName("来自" + model + "的图片.png"), "PNG-1"}}},
        {"two pictures are numbered from 1", post("4", "", Json::array({one, two})),
         {{"permission", "", "2"},
          {"image", fileName("来自" + model + "的图片1.png"), "PNG-1"},
          {"image", fileName("来自" + model + "的图片2.png"), "PNG-2"}}},
        {"voice without music sends no bg", post("5", "", Json::array(), "rec"),
         {{"permission", "", "2"}, {"amr", fileName("来自" + model + "的音频.amr"), "#!AMR\nvoice"}, {"duration", "", "2"}}},
        {"voice with music", post("6", "", Json::array(), "rec", "3"),
         {{"permission", "", "2"},
          {"amr", fileName("来自" + model + "的音频.amr"), "#!AMR\nvoice"},
          {"duration", "", "2"},
          {"bg", "", "3"}}},
        {"music without a voice sends no bg", post("7", "t", Json::array(), "", "3"),
         {{"content", "", "t"}, {"permission", "", "2"}}},
    };
    // Every case fails on purpose, so its files stay for the next one.
    service().setReply("POST", kPublish, sample_service::Reply::text("0"));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        service().clearRequests();
        PostQueue::shared().getOneDynamicWith(cases[i].post);
        ASSERT_TRUE(waitForEnds(i + 1));
        auto sent = publishes();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_TRUE(sent[0].hasServiceCredentials());
        EXPECT_TRUE(sent[0].rawQuery.empty());
        ASSERT_EQ(sent[0].parts.size(), cases[i].parts.size());
        for (size_t p = 0; p < cases[i].parts.size(); ++p) {
            EXPECT_EQ(sent[0].parts[p].name, cases[i].parts[p].name) << p;
            EXPECT_EQ(sent[0].parts[p].fileName, cases[i].parts[p].fileName) << p;
            EXPECT_EQ(sent[0].parts[p].bytes, cases[i].parts[p].bytes) << p;
            if (!cases[i].parts[p].fileName.empty()) {
                EXPECT_EQ(sent[0].parts[p].contentType, "application/octet-stream");
            }
        }
    }
}

TEST_F(PostQueueTest, PostsGoOneAtATimeInOrderASecondApart) {
    PostQueue::shared().getOneDynamicWith(post("1", "a"));
    PostQueue::shared().getOneDynamicWith(post("2", "b"));
    PostQueue::shared().getOneDynamicWith(post("3", "c"));
    EXPECT_EQ(PostQueue::shared().upDynamicArr().size(), 3u);
    for (size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(waitForEnds(n));
        EXPECT_EQ(publishes().size(), n);
        EXPECT_EQ(home_->addNewUpDynamicCount(), int(n));
        EXPECT_EQ(PostQueue::shared().upDynamicArr().size(), 3 - n);
        EXPECT_FALSE(PostQueue::shared().isSendingPost());
        if (n == 3) break;
        // The next one starts a second after the previous ended, not before.
        advance(0.9);
        platform::RunLoop::main().pump();
        EXPECT_EQ(home_->addNewUpDynamicCount(), int(n));
        advance(0.1);
        EXPECT_EQ(home_->addNewUpDynamicCount(), int(n + 1));
        // Started: still on its way, or (a fast reply handled in the same turn) already sent.
        EXPECT_TRUE(PostQueue::shared().isSendingPost() || publishes().size() == n + 1);
    }
    auto sent = publishes();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].parts[0].bytes, "a");
    EXPECT_EQ(sent[1].parts[0].bytes, "b");
    EXPECT_EQ(sent[2].parts[0].bytes, "c");
    EXPECT_EQ(home_->upDynamicResults(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(unsentIds().empty());
    advance(5);
    EXPECT_EQ(publishes().size(), 3u);
}

// The queue tells the feed whether more posts wait: the feed refreshes its list a second
// after the last one is sent, not after each.
TEST_F(PostQueueTest, TheFeedRefreshesOnlyAfterTheLastWaitingPostIsSent) {
    const int before = home_->reloadCount();
    PostQueue::shared().getOneDynamicWith(post("1", "a"));
    PostQueue::shared().getOneDynamicWith(post("2", "b"));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(home_->upDynamicResults(), std::vector<bool>{true});
    advance(1.0);  // the second starts; a refresh after the first would be due now
    EXPECT_EQ(home_->reloadCount(), before);
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(home_->upDynamicResults(), (std::vector<bool>{true, true}));
    advance(0.9);
    EXPECT_EQ(home_->reloadCount(), before);
    advance(0.2);
    EXPECT_EQ(home_->reloadCount(), before + 1);
}

TEST_F(PostQueueTest, ReplyDecidesBetweenRemovingTheFilesAndKeepingAnUnsentPost) {
    struct Case {
        const char* what;
        sample_service::Reply reply;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"a post number", sample_service::Reply::text("123"), true},
        {"zero", sample_service::Reply::text("0"), false},
        {"not a number", sample_service::Reply::text("ok"), false},
        {"a service error", sample_service::Reply::text("1", "text/plain", 500), false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string id = std::to_string(100 + i);
        const std::string pic = picture("p" + id + ".png", "PIC");
        voice("v" + id, 1);
        service().setReply("POST", kPublish, cases[i].reply);
        PostQueue::shared().getOneDynamicWith(post(id, "x", Json::array({pic}), "v" + id));
        ASSERT_TRUE(waitForEnds(i + 1));
        EXPECT_EQ(home_->upDynamicResults().back(), cases[i].sent);
        EXPECT_EQ(unsentIds().count(id), cases[i].sent ? 0u : 1u);
        EXPECT_EQ(MVTPublicMethod::fileExistsAtPath(pic), !cases[i].sent);
        EXPECT_EQ(MVTPublicMethod::fileExistsAtPath(MVTPublicMethod::getPathByFileName("v" + id, "wav")), !cases[i].sent);
        EXPECT_EQ(MVTPublicMethod::fileExistsAtPath(MVTPublicMethod::getPathByFileName("v" + id + "wavToAmr", "amr")),
                  !cases[i].sent);
        EXPECT_TRUE(PostQueue::shared().upDynamicArr().empty());
    }
    // The stored row is the whole post.
    auto rows = MVTtirraDataBase::selectSaveDynamicData("12");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].value("content", ""), "x");
    EXPECT_EQ(rows[0]["imagePath"].size(), 1u);
}

TEST_F(PostQueueTest, SentPostRemovesItsEarlierUnsentRow) {
    MVTtirraDataBase::insertSaveDynamicWithDic(post("500", "again"), "500", "12");
    ASSERT_EQ(unsentIds().count("500"), 1u);
    PostQueue::shared().getOneDynamicWith(post("500", "again"));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_TRUE(home_->upDynamicResults()[0]);
    EXPECT_TRUE(unsentIds().empty());
}

TEST_F(PostQueueTest, PostHandedOverOfflineIsKeptAsUnsentWithTheNoticeOfAFailedSend) {
    const std::string pic = picture("off.png", "PIC");
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    PostQueue::shared().getOneDynamicWith(post("700", "offline", Json::array({pic})));
    // The home feed shows its row for the post and marks it failed, as for any failed send.
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(home_->addNewUpDynamicCount(), 1);
    EXPECT_EQ(home_->upDynamicResults(), std::vector<bool>{false});
    EXPECT_TRUE(PostQueue::shared().upDynamicArr().empty());
    EXPECT_EQ(unsentIds(), std::set<std::string>{"700"});
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(pic));
    advance(2);
    EXPECT_TRUE(publishes().empty());
}

TEST_F(PostQueueTest, QueueGoesOnWithoutTheTabBar) {
    window_->setRootViewController(nullptr);
    PostQueue::shared().getOneDynamicWith(post("1", "a"));
    PostQueue::shared().getOneDynamicWith(post("2", "b"));
    ASSERT_TRUE(pumpUntil([&] { return publishes().size() == 1 && !PostQueue::shared().isSendingPost(); }));
    advance(1.0);
    ASSERT_TRUE(pumpUntil([&] { return publishes().size() == 2 && PostQueue::shared().upDynamicArr().empty(); }));
    EXPECT_EQ(home_->addNewUpDynamicCount(), 0);
}

TEST_F(PostQueueTest, NetworkLostMidQueueLosesNoPost) {
    for (int i = 1; i <= 4; ++i) PostQueue::shared().getOneDynamicWith(post(std::to_string(i), "post " + std::to_string(i)));
    ASSERT_TRUE(waitForEnds(1));
    // The network goes away: the waiting posts end at once instead of stalling the queue.
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    advance(1.0);
    EXPECT_EQ(home_->upDynamicResults().size(), 2u);
    advance(1.0);
    advance(1.0);
    EXPECT_EQ(home_->upDynamicResults(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(PostQueue::shared().upDynamicArr().empty());

    std::set<std::string> sent;
    for (auto& request : publishes()) sent.insert(request.parts[0].bytes);
    EXPECT_EQ(sent, std::set<std::string>{"post 1"});
    EXPECT_EQ(unsentIds(), (std::set<std::string>{"2", "3", "4"}));
}

TEST_F(PostQueueTest, SendThatKeepsMovingPastTheTimeoutIsSent) {
    service().setReply("POST", kPublish, trickledReply("1234"));
    const std::string pic = picture("slow.png", std::string(200000, 'p'));
    auto& queue = PostQueue::shared();
    queue.getOneDynamicWith(post("1", "slow", Json::array({pic})));
    ASSERT_TRUE(pumpUntil([&] { return publishes().size() == 1; }));
    // The reply comes in four parts, 20 s apart on the app clock: 60 s in all, never 30 s
    // without data. Each part is seen to move data at the time it comes.
    for (int part = 1; part <= 3; ++part) {
        SCOPED_TRACE(part);
        ASSERT_TRUE(pumpUntil([&] { return queue.lastMoved() >= platform::now(); }));
        advance(20);
        EXPECT_TRUE(queue.isSendingPost());
        EXPECT_TRUE(home_->upDynamicResults().empty());
        gate_->open();
    }
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(home_->upDynamicResults(), std::vector<bool>{true});
    EXPECT_TRUE(unsentIds().empty());
    EXPECT_FALSE(MVTPublicMethod::fileExistsAtPath(pic));
}

TEST_F(PostQueueTest, LinkThatStallsEndsThePostAsUnsentAndTheQueueGoesOn) {
    // The reply's first two parts come, then the link stalls, as when the network drops
    // mid-way.
    service().setReply("POST", kPublish, trickledReply("1234"));
    auto& queue = PostQueue::shared();
    queue.getOneDynamicWith(post("1", "lost"));
    queue.getOneDynamicWith(post("2", "later"));
    // The post reaches the service now, on the app's clock (the send begins with a read of
    // what proves its result, which a busy machine can make slow).
    ASSERT_TRUE(pumpUntil([&] { return publishes().size() == 1 && queue.isSendingPost(); }));
    advance(20);
    gate_->open();
    ASSERT_TRUE(pumpUntil([&] { return queue.lastMoved() >= platform::now(); }));
    // 30 s from when data last moved, not from the start of the send.
    advance(29);
    EXPECT_TRUE(home_->upDynamicResults().empty());
    EXPECT_TRUE(PostQueue::shared().isSendingPost());
    advance(1);
    // The service is asked first whether it took the post: it did not.
    ASSERT_TRUE(pumpUntil([&] { return !home_->upDynamicResults().empty(); }));
    ASSERT_EQ(home_->upDynamicResults(), std::vector<bool>{false});
    EXPECT_EQ(unsentIds(), std::set<std::string>{"1"});

    // The service answers again: the next post goes through.
    service().setReply("POST", kPublish, sample_service::Reply::text("1"));
    advance(1.0);
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(home_->upDynamicResults(), (std::vector<bool>{false, true}));
    EXPECT_EQ(unsentIds(), std::set<std::string>{"1"});
    EXPECT_TRUE(PostQueue::shared().upDynamicArr().empty());
}

// A failed post that the box of unsent posts can't take (the disk took the queue's entry,
// then no more writes) is kept for the run: the user is told it was not saved, its files
// stay, a sign-in again does not send it a second time, and once the disk takes writes
// again it becomes a stored unsent post and its queue entry goes.
TEST_F(PostQueueTest, AFailedPostTheDatabaseCannotTakeIsKeptForTheRunUntilItCanBeStored) {
    const std::string pic = picture("kept.png", "PIC");
    service().setReply("POST", kPublish, sample_service::Reply::text("0"));
    PostQueue::shared().getOneDynamicWith(post("800", "refused", Json::array({pic})));
    ASSERT_EQ(MVTtirraDataBase::selectUploadQueueEntries("post", "12").size(), 1u);
    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile);
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(home_->upDynamicResults(), std::vector<bool>{false});
    EXPECT_TRUE(unsentIds().empty());
    std::vector<std::string> told;
    for (const auto& alert : platform::AlertView::visibleAlerts()) told.push_back(alert->message());
    EXPECT_NE(std::find(told.begin(), told.end(), localized(PostQueue::kPostNotSavedText)), told.end());

    const Json kept = PostQueue::shared().unsavedPosts("12");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], post("800", "refused", Json::array({pic})));
    EXPECT_TRUE(PostQueue::shared().unsavedPosts("13").empty());
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(pic));
    store_action::signedIn(MVTAccount::sharedInstance().userId().value_or(""));
    EXPECT_TRUE(PostQueue::shared().upDynamicArr().empty());
    advance(2);
    // Nothing went: a send whose journal entry cannot be written does not leave.
    EXPECT_EQ(publishes().size(), 0u);

    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
    EXPECT_TRUE(PostQueue::shared().unsavedPosts("12").empty());
    EXPECT_EQ(unsentIds(), std::set<std::string>{"800"});
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("post", "12").empty());
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(pic));
}

// One sent again or deleted from the box leaves the list, with its stored queue entry.
TEST_F(PostQueueTest, AnUnsavedPostForgottenTakesItsQueueEntryWithIt) {
    service().setReply("POST", kPublish, sample_service::Reply::text("0"));
    PostQueue::shared().getOneDynamicWith(post("801", "first"));
    PostQueue::shared().getOneDynamicWith(post("802", "second"));
    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile);
    ASSERT_TRUE(waitForEnds(1));
    advance(1.0);
    ASSERT_TRUE(waitForEnds(2));
    platform::AlertView::clearVisible();
    const Json kept = PostQueue::shared().unsavedPosts("12");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]["dynamicId"], "802");  // newest first
    EXPECT_EQ(kept[1]["dynamicId"], "801");

    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
    PostQueue::shared().forgetUnsavedPost("13", "801");  // not that user's: nothing
    PostQueue::shared().forgetUnsavedPost("12", "801");
    const Json waiting = MVTtirraDataBase::selectUploadQueueEntries("post", "12");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0]["entry"]["dynamicId"], "802");
    const Json left = PostQueue::shared().unsavedPosts("12");  // stored now
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(unsentIds(), std::set<std::string>{"802"});
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("post", "12").empty());
}

// A teacher hands over two posts and another person signs in while they wait: each goes
// out under the one who wrote it, never under whoever is signed in by its turn.
TEST_F(PostQueueTest, EachWaitingPostGoesOutUnderItsAuthorAfterASwitch) {
    // The service holds the sends until both are handed over and the last person signed in.
    sample_service::Fault late;
    late.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", "services/norvo/postMessage/essay/%@/publish", late);
    PostQueue::shared().getOneDynamicWith(post("1", "the teacher's"));
    MVTAccount::sharedInstance().setUserId("13");
    PostQueue::shared().getOneDynamicWith(post("2", "the student's"));
    MVTAccount::sharedInstance().setUserId("14");
    late.hold->release();
    ASSERT_TRUE(waitForEnds(1));
    advance(1.0);
    ASSERT_TRUE(waitForEnds(2));
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& request : service().requests())
        if (request.path.ends_with("/publish")) sent.emplace_back(request.path, request.parts.at(0).bytes);
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                        {"/services/norvo/postMessage/essay/12/publish", "the teacher's"},
                        {"/services/norvo/postMessage/essay/13/publish", "the student's"}}));
}

// What a quit left in the stored queue waits for its own author: a sign-in takes up that
// user's entries only, once each, and a failed one moves to that user's unsent posts.
TEST_F(PostQueueTest, StoredPostsWaitForTheirOwnAuthorAndGoOnce) {
    MVTtirraDataBase::insertUploadQueueEntry("post", "12", post("31", "mine"), Json::array());
    MVTtirraDataBase::insertUploadQueueEntry("post", "77", post("32", "someone else's"), Json::array());
    MVTtirraDataBase::insertUploadQueueEntry("post", "12", post("33", "mine too"), Json::array());
    service().setFaults("POST services/norvo/postMessage/essay/12/publish=500,times:1");
    store_action::signedIn(MVTAccount::sharedInstance().userId().value_or(""));
    store_action::signedIn(MVTAccount::sharedInstance().userId().value_or(""));  // a second sign-in of the same user adds nothing
    EXPECT_EQ(PostQueue::shared().upDynamicArr().size(), 2u);
    ASSERT_TRUE(waitForEnds(1));
    advance(1.0);
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(home_->upDynamicResults(), (std::vector<bool>{false, true}));
    EXPECT_EQ(publishes().size(), 2u);
    EXPECT_EQ(unsentIds(), std::set<std::string>{"31"});
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("post", "12").empty());
    // The other author's post is still stored, and nothing of it went out.
    const Json others = MVTtirraDataBase::selectUploadQueueEntries("post", "77");
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0]["entry"]["content"], "someone else's");
    for (const auto& request : service().requests()) EXPECT_EQ(request.path.find("/77/"), std::string::npos);
}

}  // namespace
