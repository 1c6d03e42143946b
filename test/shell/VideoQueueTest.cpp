// The video lesson upload queue against the sample service: size limit, progress and
// outcome texts, and a real QuickTime movie converted to an MP4 that decodes.

#include "DelegateFixture.h"
#include "support/MovieWriter.h"

#include "shell/InternationalControl.h"

#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/VideoExport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using testing_support::DelegateTest;
using testing_support::writeMovie;
namespace fs = std::filesystem;

// The 77 is the user id that SetUp gives the account; the two have to change together.
constexpr const char* kUploadPath = "/services/norvo/course/77/uploadSmallClass";

// Opens the file with libavformat and decodes its first picture; its size when it does.
std::pair<int, int> firstPictureSize(const fs::path& path) {
    AVFormatContext* in = nullptr;
    // A failed open frees the context itself, so there is nothing to close here. A size of {0, 0}
    // stands for no picture.
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return {0, 0};
    std::pair<int, int> size{0, 0};
    const AVCodec* decoder = nullptr;
    // The best-stream search also fills in the decoder. A failed probe or a file without video
    // gives a negative index, which skips decoding but still reaches the close at the end.
    int index = avformat_find_stream_info(in, nullptr) >= 0
                    ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                    : -1;
    if (index >= 0) {
        AVCodecContext* dec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(dec, in->streams[index]->codecpar);
        avcodec_open2(dec, decoder, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // A decoder may need several packets before it yields a picture, so a failed receive just
        // moves on to the next packet.
        while (size.first == 0 && av_read_frame(in, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(dec, packet) >= 0 &&
                avcodec_receive_frame(dec, frame) >= 0)
                size = {frame->width, frame->height};
            // Each packet read holds a reference that has to be dropped before the packet is
            // reused, also for packets of other streams.
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the input is over, which brings out pictures it was
        // holding back. A very short movie may give its first picture only here.
        if (size.first == 0 && avcodec_send_packet(dec, nullptr) >= 0 && avcodec_receive_frame(dec, frame) >= 0)
            size = {frame->width, frame->height};
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&in);
    return size;
}

// Collects the texts the upload queue posts, in order: progress fractions such as "0.500000", then
// one outcome text. Each test starts as user 77 with course c9, an empty queue, no converted file
// and no description.
class VideoQueueTest : public DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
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
        // The observer captures this test object, so it is dropped before the base class tears
        // down.
        token_ = {};
        DelegateTest::TearDown();
    }
    // Writes outside the folder that receives the app's own copy, so a test can tell the picked
    // file from the copy. The stream is a temporary and closes at the end of its statement, so the
    // bytes are on disk when the path is returned.
    fs::path pickedFile(const std::string& name, const std::string& bytes) {
        fs::path path = platform::Paths::home() / "library" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Progress texts contain a decimal point and outcome texts do not, so the wait ends when the
    // newest text has none. Clear states before a second upload in the same test, or the old
    // outcome ends the wait at once.
    bool waitForOutcome() {
        return pumpUntil([this] { return !states.empty() && states.back().find('.') == std::string::npos; }, 60);
    }
    std::vector<std::string> states;
    platform::ObserverToken token_;
};

TEST_F(VideoQueueTest, Mp4IsUploadedAsItsCopyWithProgressThenDeleted) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 1}}));
    // The upload name keeps only what stands before the first dot: "lesson.one.mp4" is sent as
    // "lesson.mp4".
    fs::path picked = pickedFile("lesson.one.mp4", std::string(300000, 'v'));
    app->GetUpMicroAssetWith(picked.string());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传成功"));
    ASSERT_GE(states.size(), 2u);
    double last = -1;
    // The last text is the outcome, so the loop stops one short of it. Eight characters are one
    // digit, the point and six decimals; starting from -1 lets a first report of "0.000000" pass.
    for (size_t i = 0; i + 1 < states.size(); ++i) {
        ASSERT_EQ(states[i].size(), 8u) << states[i];
        double fraction = std::stod(states[i]);
        EXPECT_GE(fraction, last);
        last = fraction;
    }
    EXPECT_EQ(states[states.size() - 2], "1.000000");
    auto request = service().lastRequest(kUploadPath);
    ASSERT_TRUE(request);
    // Parts are checked by position: the file comes first, the course id second and the
    // description last, sent even when it is empty.
    ASSERT_EQ(request->parts.size(), 4u);
    EXPECT_EQ(request->parts[0].name, "vedio");
    EXPECT_EQ(request->parts[0].fileName, "lesson.mp4");
    EXPECT_EQ(request->parts[0].bytes, std::string(300000, 'v'));
    EXPECT_EQ(request->parts[1].bytes, "c9");
    EXPECT_EQ(request->parts[2].bytes, "1");
    EXPECT_EQ(request->parts[3].name, "description");
    EXPECT_EQ(request->parts[3].bytes, "");
    EXPECT_TRUE(request->hasServiceCredentials());
    // Success deletes the app's copy and its queue entry but leaves the user's own file alone.
    EXPECT_FALSE(fs::exists(app->MP4Path()));
    EXPECT_TRUE(fs::exists(picked));
    EXPECT_TRUE(app->upMicroArr().empty());
}

TEST_F(VideoQueueTest, RefusedReplyKeepsFileForRetry) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 0}}));
    app->setMicroDetailsStr("第一课");
    app->GetUpMicroAssetWith(pickedFile("a.mp4", "data").string());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传失败"));
    // A retry needs both the copy and its queue entry, so a refusal must leave them in place.
    ASSERT_TRUE(fs::exists(app->MP4Path()));
    EXPECT_EQ(app->upMicroArr().size(), 1u);
    // Success comes here as the text "1" and elsewhere as the number 1; both must count as
    // accepted.
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", "1"}}));
    states.clear();
    app->startUpMicroWith(app->MP4Path());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传成功"));
    EXPECT_EQ(service().lastRequest(kUploadPath)->parts[3].bytes, "第一课");
}

// A lesson whose upload a quit cut short is stored with the user who picked it: the next
// sign-in of that user sends it again, under that user, and it goes once; a sign-in of
// someone else leaves it waiting.
TEST_F(VideoQueueTest, ALessonCutShortByAQuitGoesOnAtItsAuthorsNextSignIn) {
    // The first upload never gets through (the app quits meanwhile).
    service().setFaults("POST services/norvo/course/%@/uploadSmallClass=close-before-acting,times:1");
    app->setMicroDetailsStr("第二课");
    app->GetUpMicroAssetWith(pickedFile("b.mp4", "lesson bytes").string());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传失败"));
    const std::string file = app->MP4Path();
    ASSERT_TRUE(fs::exists(file));
    // The stored entry is what outlives the quit, filed under the kind "lesson" and the user's id.
    ASSERT_EQ(MVTtirraDataBase::selectUploadQueueEntries("lesson", "77").size(), 1u);

    // A new start: nothing in memory; another user signs in first.
    app->setSelectedCourseId("");
    // With the memory wiped, the course id, description and file checked further down can come
    // only from the stored entry.
    app->setMicroDetailsStr("");
    app->setMP4Path("");
    app->upMicroArr() = nlohmann::json::array();
    MVTAccount::sharedInstance().setUserId(std::string("88"));
    app->resumeUploadQueues();
    EXPECT_TRUE(app->upMicroArr().empty());
    // The single request is the attempt that was cut off; the sign-in of user 88 added none.
    EXPECT_EQ(service().requests().size(), 1u);

    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 1}}));
    states.clear();
    // The user id has to be set before resuming, because the queue takes up only the entries of
    // the user signed in.
    MVTAccount::sharedInstance().setUserId(std::string("77"));
    app->resumeUploadQueues();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传成功"));
    const auto sent = service().lastRequest(kUploadPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->parts[0].bytes, "lesson bytes");
    EXPECT_EQ(sent->parts[1].bytes, "c9");
    EXPECT_EQ(sent->parts[3].bytes, "第二课");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("lesson", "77").empty());
    app->resumeUploadQueues();  // nothing is left to go again
    EXPECT_EQ(service().requests().size(), 2u);
}

TEST_F(VideoQueueTest, SizeLimitIsExactly500MiB) {
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 1}}));
    struct Case {
        long long size;
        bool refused;
    };
    // The limit itself is already refused, so the largest accepted file is kMaxMicroBytes - 1,
    // tried after the loop.
    for (Case c : {Case{MVTAppDelegate::kMaxMicroBytes, true}, Case{MVTAppDelegate::kMaxMicroBytes + 1, true}}) {
        SCOPED_TRACE(c.size);
        states.clear();
        fs::path file = platform::Paths::documentsDirectory() / "big.mp4";
        std::ofstream(file).close();
        // Stretching an empty file gives it the length without the test writing 500 MB.
        fs::resize_file(file, static_cast<std::uintmax_t>(c.size));
        app->ToUpMicroWith({"", file.string()});
        // Checked without pumping: the refusal has to be posted before ToUpMicroWith returns.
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
    // Comparing the whole list also shows that no progress text is posted while offline.
    EXPECT_EQ(states, std::vector<std::string>{localized("上传失败")});
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(VideoQueueTest, CopyThatCannotStartEndsAsConversionFailure) {
    for (std::string name : {"gone.mov", "notes.txt"}) {
        SCOPED_TRACE(name);
        states.clear();
        // Two ways to fail: gone.mov lies in a folder that was never created, while notes.txt
        // exists but holds no movie. Unlike a failed upload, neither leaves a queue entry, as
        // there is no converted file to send again.
        fs::path path = name == "gone.mov" ? platform::Paths::home() / "missing" / name : pickedFile(name, "text");
        app->GetUpMicroAssetWith(path.string());
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(states.back(), localized("转码失败"));
        EXPECT_TRUE(app->upMicroArr().empty());
    }
}

TEST_F(VideoQueueTest, QuickTimeMovieBecomesDecodableMp4) {
    // The upload is refused on purpose: a success would delete the converted file before it could
    // be examined.
    service().setReply("POST", kUploadPath, sample_service::Reply::json({{"success", 0}}));
    // The extension is in capitals, so the conversion must not depend on lower case; the check for
    // leftover copies looks for the same spelling.
    fs::path movie = platform::Paths::home() / "library" / "clip.MOV";
    fs::create_directories(movie.parent_path());
    ASSERT_TRUE(writeMovie(movie));
    app->GetUpMicroAssetWith(movie.string());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(states.back(), localized("上传失败"));
    const fs::path mp4 = app->MP4Path();
    ASSERT_TRUE(fs::exists(mp4));
    EXPECT_EQ(mp4.parent_path(), platform::Paths::documentsDirectory());
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(mp4.filename().string().rfind("micro-", 0), 0u);
    EXPECT_EQ(firstPictureSize(mp4), std::make_pair(160, 120));
    // The index comes before the media data.
    std::ifstream in(mp4, std::ios::binary);
    // Only the first 4096 bytes are read. "moov" must appear among them; "mdat" may lie beyond,
    // which proves the order just as well.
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
    // Nothing is checked here; the encoder's name goes to the test output, to help when a result
    // differs between machines.
    std::printf("picture encoder: %s\n", platform::VideoExport::videoEncoderName().c_str());
}

}  // namespace
