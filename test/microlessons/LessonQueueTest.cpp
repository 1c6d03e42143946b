// The lesson upload queue against the sample service: size limit, progress and outcome
// texts, a real QuickTime movie converted to an MP4 that decodes, what becomes of a lesson
// whose reply was lost (and whose lookup was too), and each account's lesson its own.

#include "shell/DelegateFixture.h"
#include "support/MovieWriter.h"

#include "microlessons/LessonUploadStore.h"
#include "core/InternationalControl.h"
#include "shell/NetworkBannerView.h"
#include "store/StoreAction.h"
#include "support/BannerTakedown.h"
#include "support/StoreActionFixture.h"

#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/VideoExport.h"
#include "platform/ui/Label.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using testing_support::DelegateTest;
using testing_support::writeMovie;
namespace fs = std::filesystem;

constexpr const char* kUploadPath = "/services/norvo/course/77/uploadSmallClass";

// Opens the file with libavformat and decodes its first picture; its size when it does.
std::pair<int, int> firstPictureSize(const fs::path& path) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return {0, 0};
    std::pair<int, int> size{0, 0};
    const AVCodec* decoder = nullptr;
    int index = avformat_find_stream_info(in, nullptr) >= 0
                    ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                    : -1;
    if (index >= 0) {
        AVCodecContext* dec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(dec, in->streams[index]->codecpar);
        avcodec_open2(dec, decoder, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (size.first == 0 && av_read_frame(in, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(dec, packet) >= 0 &&
                avcodec_receive_frame(dec, frame) >= 0)
                size = {frame->width, frame->height};
            av_packet_unref(packet);
        }
        if (size.first == 0 && avcodec_send_packet(dec, nullptr) >= 0 && avcodec_receive_frame(dec, frame) >= 0)
            size = {frame->width, frame->height};
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&in);
    return size;
}

class LessonQueueTest : public DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
        // The queue lives as long as the process: nothing of an earlier test is in it.
        LessonUploadStore::shared().emptyQueue();
        store_action::forgetForTests();
        MVTAccount::sharedInstance().setUserId(std::string("77"));
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            MVTAppDelegate::kToGetSubmitMicroState,
            [this](const platform::Notification& note) { states.push_back(note.object.get<std::string>()); });
        app->setUpMicroArr(nlohmann::json::array());
        app->setMP4Path("");
        app->setSelectedCourseId("c9");
        app->setMicroDetailsStr("");
    }
    void TearDown() override {
        token_ = {};
        DelegateTest::TearDown();
    }
    fs::path pickedFile(const std::string& name, const std::string& bytes) {
        fs::path path = platform::Paths::home() / "library" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A new start of the program: nothing it had in flight is heard of again, what it
    // stored stays.
    void restart() {
        platform::HttpRequestOperation::cancelAllOperations();
        store_action::forgetForTests();
        LessonUploadStore::shared().emptyQueue();
        MVTAppDelegate::forgetSharedForTests();
        app = MVTAppDelegate::sharedAppDelegate();
        platform::Application::shared().setDelegate(app);
    }
    // A sign-in of the user in the account record: what he left stored goes on, and the
    // actions whose outcome was not heard are looked up.
    void signInAgain() {
        store_action::signedIn(MVTAccount::sharedInstance().userId().value_or(""));
    }
    // The uploads that reached the service.
    std::size_t uploads() {
        std::size_t n = 0;
        for (const auto& request : service().requests()) n += request.method == "POST" && request.path == kUploadPath;
        return n;
    }
    // The lessons of the course 9101 the service lists with that description.
    int lessonsOnService(const std::string& description) {
        int n = 0;
        for (const auto& course : serviceGet("courseMicro/77/list", {{"limit", "50"}}))
            if (platform::textOf(course, "id") == "9101")
                for (const auto& lesson : course["resList"]) n += platform::textOf(lesson, "description") == description;
        return n;
    }
    // Until a result: neither a fraction sent nor an outcome not yet known.
    bool waitForOutcome() {
        return pumpUntil(
            [this] {
                return !states.empty() && states.back().find('.') == std::string::npos &&
                       states.back() != localized(LessonUploadStore::kUnconfirmed);
            },
            60);
    }
    std::vector<std::string> states;
    platform::ObserverToken token_;
};

TEST_F(LessonQueueTest, Mp4IsUploadedAsItsCopyWithProgressThenDeleted) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 1}}));
    fs::path picked = pickedFile("lesson.one.mp4", std::string(300000, 'v'));
    app->GetUpMicroAssetWith(picked.string());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传成功"));
    ASSERT_GE(states.size(), 2u);
    double last = -1;
    for (size_t i = 0; i + 1 < states.size(); ++i) {
        ASSERT_EQ(states[i].size(), 8u) << states[i];
        double fraction = std::stod(states[i]);
        EXPECT_GE(fraction, last);
        last = fraction;
    }
    EXPECT_EQ(states[states.size() - 2], "1.000000");
    auto request = service().lastRequest(kUploadPath);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->parts.size(), 4u);
    EXPECT_EQ(request->parts[0].name, "vedio");
    EXPECT_EQ(request->parts[0].fileName, "lesson.mp4");
    EXPECT_EQ(request->parts[0].bytes, std::string(300000, 'v'));
    EXPECT_EQ(request->parts[1].bytes, "c9");
    EXPECT_EQ(request->parts[2].bytes, "1");
    EXPECT_EQ(request->parts[3].name, "description");
    EXPECT_EQ(request->parts[3].bytes, "");
    EXPECT_TRUE(request->hasServiceCredentials());
    EXPECT_FALSE(fs::exists(app->MP4Path()));
    EXPECT_TRUE(fs::exists(picked));
    EXPECT_TRUE(app->upMicroArr().empty());
}

TEST_F(LessonQueueTest, RefusedReplyKeepsFileForRetry) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 0}}));
    app->setMicroDetailsStr("第一课");
    app->GetUpMicroAssetWith(pickedFile("a.mp4", "data").string());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传失败"));
    ASSERT_TRUE(fs::exists(app->MP4Path()));
    EXPECT_EQ(app->upMicroArr().size(), 1u);
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", "1"}}));
    states.clear();
    app->startUpMicroWith(app->MP4Path());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传成功"));
    EXPECT_EQ(service().lastRequest(kUploadPath)->parts[3].bytes, "第一课");
}

// One tap uploads a lesson at most once, whatever happens to its reply and however often the
// app starts again: a reply lost after the service acted, a refusal, a quit while the reply
// is late (the service acting meanwhile, or never). An outcome the app did not hear is looked
// for among the author's lessons on the service (at once, or at the next sign-in): found, it
// is done; not found, it waits as failed, with the status screen's retry and cancel, never
// sent again by itself.
TEST_F(LessonQueueTest, OneTapUploadsALessonAtMostOnceOverLostRepliesRefusalsAndStarts) {
    struct Case {
        const char* name;
        sample_service::Fault fault;
        bool refused;
        bool quit;           // the app quits once the upload reached the service
        bool serviceActs;    // the service holds the lesson in the end
    };
    using Outcome = sample_service::Fault::Outcome;
    const Case cases[] = {
        {"reply lost after acting", sample_service::Fault(Outcome::ActThenClose, 0, 1), false, false, true},
        {"refused", sample_service::Fault(Outcome::Answer, 0, 0), true, false, false},
        // Late: the service holds the upload until the app has quit.
        {"quit while late, the service acting", sample_service::Fault(Outcome::Answer, 0, 1), false, true, true},
        {"quit while late, the service never acting", sample_service::Fault(Outcome::CloseBeforeActing, 0, 1), false,
         true, false},
    };
    const std::string pattern = "services/norvo/course/%@/uploadSmallClass";
    auto acted = std::make_shared<std::atomic<int>>(0);
    auto handler = service().handlerFor("POST", pattern);
    ASSERT_TRUE(handler);
    service().route("POST", pattern, [handler, acted](const sample_service::RecordedRequest& request) {
        auto reply = handler(request);
        ++*acted;
        return reply;
    });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        service().clearRequests();
        service().clearReplies();
        *acted = 0;
        states.clear();
        const std::string description = "第" + std::to_string(++n) + "课";
        app->setSelectedCourseId("9101");
        app->setMicroDetailsStr(description);
        if (c.refused) service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 0}}));
        sample_service::Fault fault = c.fault;
        if (c.quit) fault.hold = std::make_shared<sample_service::Hold>();
        if (!c.refused) service().setFault("POST", pattern, fault);
        app->GetUpMicroAssetWith(pickedFile("lesson" + std::to_string(n) + ".mp4", "lesson bytes").string());
        if (c.quit) {
            ASSERT_TRUE(pumpUntil([this] { return uploads() > 0; }, 20));
            restart();
            fault.hold->release();
            if (c.serviceActs) {
                ASSERT_TRUE(pumpUntil([acted] { return *acted > 0; }, 20));
            }
            states.clear();
            signInAgain();
            if (!c.serviceActs) {
                // Until the service can no longer be acting on it, nothing says it was not taken.
                ASSERT_TRUE(pumpUntil([this] { return !states.empty(); }));
                EXPECT_EQ(states.back(), localized(LessonUploadStore::kUnconfirmed));
                advance(10 * 60);
            }
        }
        ASSERT_TRUE(waitForOutcome());
        const std::string outcome = localized(c.serviceActs ? "上传成功" : "上传失败");
        EXPECT_EQ(states.back(), outcome);
        service().clearFaults();
        service().clearReplies();
        // Three more starts: nothing goes again by itself.
        for (int start = 0; start < 3; ++start) {
            restart();
            states.clear();
            signInAgain();
            ASSERT_TRUE(pumpUntil([this] { return platform::HttpEngine::shared().activeCount() == 0; }));
            EXPECT_EQ(uploads(), 1u) << "start " << start;
            if (c.serviceActs) {
                EXPECT_TRUE(states.empty());
                EXPECT_TRUE(app->upMicroArr().empty());
            } else {
                // Waiting for the status screen's retry or cancel, its file kept.
                EXPECT_EQ(states, std::vector<std::string>{outcome});
                EXPECT_EQ(app->microResult(), outcome);
                EXPECT_EQ(app->upMicroArr().size(), 1u);
                EXPECT_TRUE(fs::exists(app->MP4Path()));
            }
        }
        EXPECT_EQ(lessonsOnService(description), c.serviceActs ? 1 : 0);
        if (!c.serviceActs) {
            // The retry sends it once more, and that send is done.
            states.clear();
            app->startUpMicroWith(app->MP4Path());
            app->startUpMicroWith(app->MP4Path());  // a second tap while it is on its way
            ASSERT_TRUE(waitForOutcome());
            EXPECT_EQ(states.back(), localized("上传成功"));
            EXPECT_EQ(uploads(), 2u);
            EXPECT_EQ(lessonsOnService(description), 1);
        }
        EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("lesson", "77").empty());
    }
}

// A lesson stored by a run that quit before its send began goes at its author's next
// sign-in, under that author, once; a sign-in of someone else leaves it waiting.
TEST_F(LessonQueueTest, ALessonWhoseSendNeverBeganGoesOnceAtItsAuthorsNextSignIn) {
    const fs::path file = pickedFile("b.mp4", "lesson bytes");
    MVTtirraDataBase::insertUploadQueueEntry(
        "lesson", "77", {{"path", file.string()}, {"asset", file.string()}, {"courseId", "9101"}, {"description", "第二课"}},
        nlohmann::json::array({file.string()}));
    restart();
    MVTAccount::sharedInstance().setUserId(std::string("88"));
    signInAgain();
    EXPECT_TRUE(app->upMicroArr().empty());
    EXPECT_EQ(service().requests().size(), 0u);

    MVTAccount::sharedInstance().setUserId(std::string("77"));
    for (int start = 0; start < 3; ++start) {
        restart();
        states.clear();
        signInAgain();
        ASSERT_TRUE(pumpUntil([this] { return platform::HttpEngine::shared().activeCount() == 0 && uploads() > 0; }));
        if (start == 0) {
            ASSERT_TRUE(waitForOutcome());
            EXPECT_EQ(states.back(), localized("上传成功"));
        }
        EXPECT_EQ(uploads(), 1u);
    }
    const auto sent = service().lastRequest(kUploadPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->parts[0].bytes, "lesson bytes");
    EXPECT_EQ(sent->parts[1].bytes, "9101");
    EXPECT_EQ(sent->parts[3].bytes, "第二课");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(lessonsOnService("第二课"), 1);
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("lesson", "77").empty());
}

TEST_F(LessonQueueTest, SizeLimitIsExactly500MiB) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 1}}));
    struct Case {
        long long size;
        bool refused;
    };
    for (Case c : {Case{MVTAppDelegate::kMaxMicroBytes, true}, Case{MVTAppDelegate::kMaxMicroBytes + 1, true}}) {
        SCOPED_TRACE(c.size);
        states.clear();
        fs::path file = platform::Paths::documentsDirectory() / "big.mp4";
        std::ofstream(file).close();
        fs::resize_file(file, static_cast<std::uintmax_t>(c.size));
        app->ToUpMicroWith({"", file.string()});
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0], localized("视频过大，不支持"));
        EXPECT_TRUE(fs::exists(file));
        fs::remove(file);
    }
    // One byte less is not refused: it goes on to the upload, which (with the network down
    // here, so that 500 MB are not sent) ends as a failed upload to retry.
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    fs::path file = platform::Paths::documentsDirectory() / "edge.mp4";
    std::ofstream(file).close();
    fs::resize_file(file, static_cast<std::uintmax_t>(MVTAppDelegate::kMaxMicroBytes - 1));
    states.clear();
    app->ToUpMicroWith({"", file.string()});
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states, std::vector<std::string>{localized("上传失败")});
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(LessonQueueTest, CopyThatCannotStartEndsAsConversionFailure) {
    for (std::string name : {"gone.mov", "notes.txt"}) {
        SCOPED_TRACE(name);
        states.clear();
        fs::path path = name == "gone.mov" ? platform::Paths::home() / "missing" / name : pickedFile(name, "text");
        app->GetUpMicroAssetWith(path.string());
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(states.back(), localized("转码失败"));
        EXPECT_TRUE(app->upMicroArr().empty());
    }
}

TEST_F(LessonQueueTest, QuickTimeMovieBecomesDecodableMp4) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 0}}));
    fs::path movie = platform::Paths::home() / "library" / "clip.MOV";
    fs::create_directories(movie.parent_path());
    ASSERT_TRUE(writeMovie(movie));
    app->GetUpMicroAssetWith(movie.string());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传失败"));
    const fs::path mp4 = app->MP4Path();
    ASSERT_TRUE(fs::exists(mp4));
    EXPECT_EQ(mp4.parent_path(), platform::Paths::documentsDirectory());
    EXPECT_EQ(mp4.filename().string().rfind("micro-", 0), 0u);
    EXPECT_EQ(firstPictureSize(mp4), std::make_pair(160, 120));
    // The index comes before the media data.
    std::ifstream in(mp4, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), head.size());
    ASSERT_NE(head.find("moov"), std::string::npos);
    auto mdat = head.find("mdat");
    EXPECT_TRUE(mdat == std::string::npos || head.find("moov") < mdat);
    // The temporary copy is gone; the upload sent the converted bytes.
    for (auto& entry : fs::directory_iterator(platform::Paths::temporaryDirectory()))
        EXPECT_NE(entry.path().extension(), ".MOV");
    EXPECT_EQ(service().lastRequest(kUploadPath)->parts[0].fileName, "clip.mp4");
    EXPECT_EQ(service().lastRequest(kUploadPath)->parts[0].bytes.size(), fs::file_size(mp4));
    std::printf("picture encoder: %s\n", platform::VideoExport::videoEncoderName().c_str());
}

// After a lost reply the upload is looked up among the author's lessons: found once, it is
// done; not there, it failed and waits for the retry; two like it, or a lookup that fails in
// any way, leave it not yet known: told so and kept, never sent again by itself. The next
// sign-in looks it up again, and the retry looks it up before it sends, sending only when
// the service is seen not to hold it.
TEST_F(LessonQueueTest, ALostUploadIsToldOnlyByWhatTheServiceHolds) {
    using testing_support::LookupMoment;
    using sample_service::Fault;
    const std::string done = localized("上传成功"), failed = localized("上传失败"),
                      unconfirmed = localized(LessonUploadStore::kUnconfirmed);
    auto moments = testing_support::everyLookupMoment();
    moments.push_back(LookupMoment::TwoCopies);
    int n = 0;
    for (const LookupMoment moment : moments) {
        const std::string description = "查找第" + std::to_string(++n) + "课";
        SCOPED_TRACE(testing_support::lookupMomentName(moment));
        const bool acts = moment != LookupMoment::NeverTaken && moment != LookupMoment::AgainAfterUnknownNotTaken;
        const bool twice = moment == LookupMoment::TwoCopies;
        const bool again = moment == LookupMoment::AgainAfterUnknownTaken || moment == LookupMoment::AgainAfterUnknownNotTaken;
        std::optional<Fault> lookup;
        if (moment == LookupMoment::LookupServerError || again) lookup = Fault(Fault::Outcome::ServerError);
        if (moment == LookupMoment::LookupErrorPage) lookup = testing_support::bodyFault("<html><body>出错了</body></html>");
        if (moment == LookupMoment::LookupMisshapen) lookup = testing_support::bodyFault(R"([{"courseName": "三年级英语"}])");
        if (moment == LookupMoment::LookupCutShort) lookup = Fault(Fault::Outcome::CutShort);
        restart();
        signInAgain();
        states.clear();
        service().clearRequests();
        app->setSelectedCourseId("9101");
        app->setMicroDetailsStr(description);
        auto asItIs = testing_support::loseTheReply(service(), routes::lessonUpload, acts, twice, routes::lessons, lookup);
        app->GetUpMicroAssetWith(pickedFile("find" + std::to_string(n) + ".mp4", "lesson bytes").string());
        ASSERT_TRUE(pumpUntil([this] { return !states.empty() && states.back().find('.') == std::string::npos; }, 60));
        // Never taken, the service may still have been slow: not yet known either.
        const std::string first = moment == LookupMoment::TakenReplyLost ? done : unconfirmed;
        EXPECT_EQ(states.back(), first);
        EXPECT_EQ(uploads(), 1u);
        asItIs();
        if (moment == LookupMoment::NeverTaken) {
            // Once the service can no longer be acting on it, it is found not taken: failed,
            // waiting for the status screen's retry, never sent again by itself.
            EXPECT_EQ(store_action::unknownEntries(&lesson_actions::upload).size(), 1u);
            advance(10 * 60);
            ASSERT_TRUE(pumpUntil([&] { return states.back() == failed; }));
            EXPECT_EQ(uploads(), 1u);
        }
        EXPECT_EQ(lessonsOnService(description), acts ? (twice ? 2 : 1) : 0);
        EXPECT_EQ(store_action::unknownEntries(&lesson_actions::upload).size(), states.back() == unconfirmed ? 1u : 0u);
        if (first == done) {
            EXPECT_TRUE(app->upMicroArr().empty());
            EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, "77").empty());
            continue;
        }
        // Kept with its file for the status screen, and told again when one opens.
        EXPECT_EQ(app->microResult(), states.back());
        EXPECT_EQ(app->upMicroArr().size(), 1u);
        EXPECT_TRUE(fs::exists(app->MP4Path()));

        if (!again) {
            // The next start: a lesson not yet known is looked up again; none goes by itself.
            restart();
            states.clear();
            signInAgain();
            ASSERT_TRUE(waitForReplies());
            ASSERT_FALSE(states.empty());
            const std::string afterStart = twice ? unconfirmed : acts ? done : failed;
            EXPECT_EQ(states.back(), afterStart);
            EXPECT_EQ(uploads(), 1u);
            if (afterStart == done) {
                EXPECT_TRUE(app->upMicroArr().empty());
                continue;
            }
        }
        // The retry, once the service can no longer be acting on the first send (a second tap
        // while the first is on its way adds nothing).
        advance(10 * 60);
        states.clear();
        app->startUpMicroWith(app->MP4Path());
        app->startUpMicroWith(app->MP4Path());
        ASSERT_TRUE(waitForReplies());
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), twice ? unconfirmed : done);
        EXPECT_EQ(uploads(), acts ? 1u : 2u) << "sent again though the service had it";
        EXPECT_EQ(lessonsOnService(description), twice ? 2 : 1);
        // What is left is cleared as the status screen's cancel clears it.
        app->setUpMicroArr(nlohmann::json::array());
    }
    testing_support::checkNothingOutsideTheSendPath(lesson_actions::upload);
}

// Each account's lesson is its own. Another account signed in finds its own slot empty; its
// retry and its cancel touch nothing of the first account's lesson, and no state of that
// lesson reaches it, even one that comes in while it is signed in; the first account, back,
// finds its lesson as it was.
TEST_F(LessonQueueTest, AnotherAccountNeitherSeesNorSendsNorCancelsTheFirstAccountsLesson) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 0}}));
    app->setSelectedCourseId("9101");
    app->GetUpMicroAssetWith(pickedFile("mine.mp4", "lesson bytes").string());
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(states.back(), localized("上传失败"));
    const std::string file = app->MP4Path();
    service().clearRequests();

    MVTAccount::sharedInstance().setUserId(std::string("88"));
    states.clear();
    signInAgain();
    EXPECT_TRUE(app->upMicroArr().empty());
    EXPECT_EQ(app->MP4Path(), "");
    EXPECT_EQ(app->microResult(), "");
    // The other account's status screen: its retry and its cancel.
    app->startUpMicroWith(file);
    app->setMP4Path("");
    app->setUpMicroArr(nlohmann::json::array());
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(service().requests().size(), 0u);
    EXPECT_EQ(MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, "77").size(), 1u);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(states.empty());

    MVTAccount::sharedInstance().setUserId(std::string("77"));
    signInAgain();
    EXPECT_EQ(app->microResult(), localized("上传失败"));
    EXPECT_EQ(app->MP4Path(), file);
    // Its retry goes, and its outcome comes while the other account is signed in: nothing of
    // it is shown there, and the lesson is done for its author.
    service().clearReplies();
    auto late = sample_service::Reply::json({{"success", 1}});
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("POST", kUploadPath, late);
    app->startUpMicroWith(app->MP4Path());
    ASSERT_TRUE(pumpUntil([this] { return uploads() == 1; }));
    MVTAccount::sharedInstance().setUserId(std::string("88"));
    states.clear();
    late.hold->release();
    ASSERT_TRUE(waitForReplies());
    EXPECT_TRUE(states.empty()) << states.back();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, "77").empty());
    MVTAccount::sharedInstance().setUserId(std::string("77"));
    signInAgain();
    EXPECT_TRUE(app->upMicroArr().empty());
}

// A lesson stored by an earlier version whose send began and whose outcome that version never
// heard ("sendBegan", with the like lessons the service held before) still shows, and is
// looked up among the lessons that were not there before: found, it is done; not found, it
// failed and waits; the lookup failing, it is not yet known, and its retry looks again first.
TEST_F(LessonQueueTest, ALessonAnEarlierVersionLeftSendingIsLookedUpByTheLessonsBeforeIt) {
    struct Case {
        const char* name;
        bool onService;
        bool lookupFails;
        const char* told;
    };
    const Case cases[] = {{"on the service", true, false, "上传成功"},
                          {"not on the service", false, false, "上传失败"},
                          {"the lookup failing", false, true, LessonUploadStore::kUnconfirmed}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = "old" + std::to_string(++n);
        const std::string description = "旧版本第" + std::to_string(n) + "课";
        restart();
        service().clearRequests();
        // The service held no lesson like it before the send began.
        const nlohmann::json before = nlohmann::json::array();
        const fs::path file = pickedFile(title + ".mp4", "lesson bytes");
        MVTtirraDataBase::insertUploadQueueEntry(LessonUploadStore::kQueuedLesson, "77",
                                                 {{"path", file.string()},
                                                  {"asset", file.string()},
                                                  {"courseId", "9101"},
                                                  {"description", description},
                                                  {"sendBegan", 1700000000},
                                                  {"lessonsBefore", before}},
                                                 nlohmann::json::array({file.string()}));
        if (c.onService) {
            // The earlier version's upload reached the service, which made the lesson.
            sample_service::RecordedRequest upload;
            upload.method = "POST";
            upload.arguments = {"77"};
            upload.parts = {{"vedio", title + ".mp4", "application/octet-stream", "lesson bytes"},
                            {"courseId", "", "", "9101"},
                            {"description", "", "", description}};
            service().handlerFor("POST", "services/norvo/course/%@/uploadSmallClass")(upload);
        }
        if (c.lookupFails)
            service().setFault("GET", "services/norvo/courseMicro/%@/list",
                               sample_service::Fault(sample_service::Fault::Outcome::ServerError));
        states.clear();
        signInAgain();
        ASSERT_TRUE(waitForReplies());
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), localized(c.told));
        EXPECT_EQ(uploads(), 0u) << "nothing goes again by itself";
        EXPECT_EQ(app->upMicroArr().size(), std::string(c.told) == "上传成功" ? 0u : 1u);
        service().clearFaults();
        if (std::string(c.told) == "上传成功") {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        // The retry: looked up first (not there), then sent once.
        states.clear();
        app->startUpMicroWith(app->MP4Path());
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(states.back(), localized("上传成功"));
        EXPECT_EQ(uploads(), 1u);
        EXPECT_EQ(lessonsOnService(description), 1);
    }
}

// What would show the lesson on the service (its course's lessons, read just before it goes)
// cannot be read: it does not go, and the network's failure is told; it waits as failed, and
// its retry, once the list answers, uploads it once. Sent anyway, a lost reply would leave it
// "上传结果待确认" for good, with nothing that could ever tell.
TEST_F(LessonQueueTest, ALessonWhoseCourseCannotBeReadFirstIsNotSentAndSaysSo) {
    using sample_service::Fault;
    app->setSelectedCourseId("9101");
    app->setMicroDetailsStr("先读课程");
    for (const Fault& fault : {Fault(Fault::Outcome::ServerError), testing_support::bodyFault(R"({"success":0,"message":"系统繁忙"})"),
                               testing_support::bodyFault(R"([{"courseName": "三年级英语", "resList": []}])")}) {
        service().setFault("GET", "services/norvo/courseMicro/%@/list", fault);
        testing_support::takeDownNetworkBanner();
        states.clear();
        if (app->upMicroArr().empty()) app->GetUpMicroAssetWith(pickedFile("first.mp4", "lesson bytes").string());
        else app->startUpMicroWith(app->MP4Path());
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(states.back(), localized("上传失败"));
        EXPECT_EQ(uploads(), 0u) << "sent without what would show it";
        auto label = shell::NetworkBannerView::shared()->label();
        EXPECT_EQ(label ? label->text() : std::string(), localized("请求失败,请稍后再试"));
        EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries("77").empty());
        EXPECT_EQ(app->upMicroArr().size(), 1u);
        EXPECT_TRUE(fs::exists(app->MP4Path()));
        service().clearFaults();
    }
    states.clear();
    app->startUpMicroWith(app->MP4Path());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传成功"));
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(lessonsOnService("先读课程"), 1);
    EXPECT_TRUE(app->upMicroArr().empty());
}

// A slow service: the upload's reply never comes, and the service takes the lesson only
// after that. Right after, nothing can say it was not taken: it is not yet known, and a
// retry meanwhile sends nothing; once the service can no longer be acting on it, the lesson
// found there is done, and the service holds it once.
TEST_F(LessonQueueTest, ALessonTheServiceTakesAfterItsReplyWasLostIsUploadedOnce) {
    using sample_service::Fault;
    app->setSelectedCourseId("9101");
    app->setMicroDetailsStr("慢一点");
    service().setFault("POST", "services/norvo/course/%@/uploadSmallClass", Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
    app->GetUpMicroAssetWith(pickedFile("slow.mp4", "lesson bytes").string());
    const std::string unconfirmed = localized(LessonUploadStore::kUnconfirmed);
    ASSERT_TRUE(pumpUntil([&] { return !states.empty() && states.back() == unconfirmed; }, 60));
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(states.back(), unconfirmed) << "told failed while the service could still be acting";
    // 重新上传 meanwhile: asked first, and nothing goes.
    states.clear();
    app->startUpMicroWith(app->MP4Path());
    ASSERT_TRUE(pumpUntil([&] { return !states.empty() && states.back() == unconfirmed; }, 60));
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(uploads(), 1u);
    // The service acts late.
    sample_service::RecordedRequest late;
    late.method = "POST";
    late.arguments = {"77"};
    late.parts = {{"vedio", "slow.mp4", "application/octet-stream", "lesson bytes"},
                  {"courseId", "", "", "9101"},
                  {"description", "", "", "慢一点"}};
    service().handlerFor("POST", "services/norvo/course/%@/uploadSmallClass")(late);
    advance(10 * 60);
    ASSERT_TRUE(pumpUntil([&] { return !states.empty() && states.back() == localized("上传成功"); }, 60));
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(lessonsOnService("慢一点"), 1);
    EXPECT_TRUE(app->upMicroArr().empty());
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, "77").empty());
    EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries("77").empty());
}

}  // namespace
