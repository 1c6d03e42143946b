// The teacher's upload road against the sample service: the course picker's pages and
// check mark, the form's refusals and hand-over, the status screen's states, and a small
// QuickTime movie converted and uploaded to "上传成功".
#include "homework/HomeworkFixture.h"
#include "support/FfmpegClips.h"
#include "support/MovieWriter.h"

#include "microlessons/MVTChooseCourse.h"
#include "microlessons/MVTMicroLessonList.h"
#include "microlessons/MVTUploadForm.h"
#include "microlessons/MVTUploadStatus.h"
#include "shell/myTableView.h"

#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/Reachability.h"
#include "platform/VideoExport.h"
#include "platform/VideoStill.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <filesystem>
#include <fstream>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace testing_support;
using platform::Json;
namespace fs = std::filesystem;

namespace {

// Fixture for the upload tests. Each test begins with a signed-in teacher and an empty upload
// slot. The slot lives in the app object, which the screens share: the array holding the picked
// file, the path of the converted file, and the chosen course id. Tests set these values to put a
// screen into a given state, call the screen's handlers directly, pump until the screen on top or
// its labels change, and then read the same values back to see what the screen did to the slot.
class UploadTest : public HomeworkTest {
protected:
    // Clears the three slot values after signing in, so that an expectation of an empty queue or
    // course is about the test's own steps.
    void SetUp() override {
        HomeworkTest::SetUp();
        signIn("teacher");
        app->setUpMicroArr(Json::array());
        app->setMP4Path("");
        app->setSelectedCourseId("");
    }
    // Writes a file of that name into the library folder under the app's home and returns its
    // path. The stream is a temporary, so it is flushed and closed before the path is handed out.
    // The default single byte will do where only the name or the file's existence matters.
    fs::path pickedFile(const std::string& name, const std::string& bytes = "v") {
        fs::path path = platform::Paths::home() / "library" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Relative to the service root: the request helpers take it as it is, while setReply needs
    // "/services/norvo/" in front.
    std::string coursePath() const { return "global/micro/course/1001/list"; }
};

TEST_F(UploadTest, CoursePickerPagesByCountAndChecksTheChosenCourse) {
    // Set before the picker is shown, so the check mark has to come from the app's stored id and
    // not from a tap.
    app->setSelectedCourseId("9102");
    auto picker = showPushed(std::make_shared<MVTTeacherCourseViewController>());
    ASSERT_TRUE(waitForRequests(coursePath(), 1, picker->view()));
    ASSERT_EQ(picker->listArr().size(), 15u);
    EXPECT_EQ(requestsTo(coursePath()).back().queryValue("page"), "1");
    EXPECT_EQ(requestsTo(coursePath()).back().queryValue("limit"), "15");
    EXPECT_EQ(picker->moreBtn()->currentTitle(), "点击加载更多");
    // The numeric id 9102 and the text "9102" are the same course.
    auto table = picker->mytableview();
    // Cells are asked for directly, so nothing depends on scrolling or layout. Row 1 is course
    // 9102; row 0 is a different course and shows that the mark isn't put on every row.
    EXPECT_EQ(picker->cellForRowAtIndexPath(*table, {0, 1})->accessoryType(),
              platform::TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(picker->cellForRowAtIndexPath(*table, {0, 0})->accessoryType(),
              platform::TableViewCellAccessoryType::None);

    picker->getSelectData();
    ASSERT_TRUE(waitForRequests(coursePath(), 2, picker->view()));
    EXPECT_EQ(requestsTo(coursePath()).back().queryValue("page"), "2");
    // The second page is added to the first and doesn't replace it: 15 + 2 = 17. With the last
    // course loaded, the button turns into a disabled end mark.
    EXPECT_EQ(picker->listArr().size(), 17u);
    EXPECT_EQ(picker->moreBtn()->currentTitle(), "已加载全部");
    EXPECT_FALSE(picker->moreBtn()->isEnabled());
}

TEST_F(UploadTest, CoursePickerEmptyFailedAndOffline) {
    // An empty array is a valid answer with nothing to list, so there is nothing to retry. An
    // object where an array belongs counts as a failed load, just like no network, and leaves the
    // button enabled for another try.
    struct Case {
        std::optional<Json> reply;  // none: the network is down
        const char* title;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {Json::array(), "暂无相关数据", false},
        {Json::object(), "加载失败，点击重新加载", true},
        {std::nullopt, "加载失败，点击重新加载", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.reply) {
            // The reachability override outlasts one round of the loop, so each case sets its own
            // state.
            platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
            service().setReply("GET", "/services/norvo/" + coursePath(), sample_service::Reply::json(*c.reply));
        } else {
            platform::Reachability::setOverride(platform::ReachabilityState::offline());
        }
        auto picker = showPushed(std::make_shared<MVTTeacherCourseViewController>());
        // Waits for the button and not for a request count, because an offline load can't be
        // expected to reach the service.
        ASSERT_TRUE(pumpUntil([&] { return picker->moreBtn() != nullptr; }));
        EXPECT_EQ(picker->moreBtn()->currentTitle(), c.title);
        EXPECT_EQ(picker->moreBtn()->isEnabled(), c.enabled);
    }
}

TEST_F(UploadTest, FormRefusesWithoutACourseThenHandsAllToTheQueue) {
    // A leftover id, put there so that the form's reset can be seen below.
    app->setSelectedCourseId("9105");
    // Plain text under a movie's name: the form accepts it, and only the conversion finds out.
    const fs::path video = pickedFile("lesson.mov", "not a movie");
    auto form = std::make_shared<MVTUpMicroInfoViewController>();
    form->setMicroAssetWith(video.string());
    showPushed(form);
    // A fresh form forgets the course of an earlier upload.
    EXPECT_EQ(app->selectedCourseId(), "");
    EXPECT_EQ(form->classLa()->text(), "请选择课程");

    // A course with a name but no id. The label takes the name, yet submitting goes by the id: it
    // raises the alert, leaves the queue empty and keeps the form on top.
    form->whichCourseSelectdWith("", "无编号课程");
    EXPECT_EQ(form->classLa()->text(), "无编号课程");
    form->toSubmitMicroView();
    ASSERT_TRUE(form->lastAlert());
    EXPECT_EQ(form->lastAlert()->title(), "请选择课程");
    EXPECT_TRUE(app->upMicroArr().empty());
    EXPECT_EQ(top(), form);

    form->whichCourseSelectdWith("9103", "英语·1年级");
    EXPECT_EQ(app->selectedCourseId(), "9103");
    form->detailsTextView()->setText("第一课");
    form->toSubmitMicroView();
    EXPECT_EQ(app->microDetailsStr(), "第一课");
    // The queue is filled by the time toSubmitMicroView returns; the status screen only comes on
    // top with later pumping.
    EXPECT_EQ(app->upMicroArr(), Json::array({video.string()}));
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTSubmitMicroViewController>(top()) != nullptr; }));
    // The file is no movie: the conversion fails and the status screen says so.
    auto status = std::dynamic_pointer_cast<MVTSubmitMicroViewController>(top());
    // Conversion finishes on its own time, hence the explicit limit of 30.
    ASSERT_TRUE(pumpUntil([&] { return status->stateLa()->text() == "转码失败"; }, 30));
    // Back leaves at once after any result but an upload failure.
    status->goback();
    ASSERT_TRUE(pumpUntil([&] { return top() != status; }));
}

// No conversion or upload runs here. The slot is filled by hand so the screen believes a job is
// under way, and the queue's messages are then posted as notifications.
TEST_F(UploadTest, StatusScreenFollowsTheQueue) {
    const fs::path mp4 = pickedFile("done.mp4", "converted");
    app->setUpMicroArr(Json::array({pickedFile("a.b.MOV").string()}));
    // Points at a real file, so that its removal on cancelling can be checked at the end.
    app->setMP4Path(mp4.string());
    auto status = showPushed(std::make_shared<MVTSubmitMicroViewController>());
    EXPECT_EQ(status->nameLa()->text(), "a.mp4");
    EXPECT_EQ(status->stateLa()->text(), "转码中...");

    struct Case {
        const char* text;
        const char* state;
        double bar;
    };
    // Progress arrives as decimal text and scales a bar 180 wide: 0.5 gives 90 and 1.0 gives 180.
    // Even at 1.0 the state still reads as uploading, since the final result comes as a message of
    // its own.
    for (const Case& c : {Case{"0.500000", "上传中...", 90}, Case{"1.000000", "上传中...", 180}}) {
        platform::NotificationCenter::defaultCenter().postNotification(MVTAppDelegate::kToGetSubmitMicroState, c.text);
        EXPECT_EQ(status->stateLa()->text(), c.state);
        EXPECT_DOUBLE_EQ(status->bar()->frame().width(), c.bar);
        EXPECT_FALSE(status->possView()->isHidden());
    }
    // The same notification carries results as words. A failure swaps the progress view for the
    // one with the choices.
    platform::NotificationCenter::defaultCenter().postNotification(MVTAppDelegate::kToGetSubmitMicroState, "上传失败");
    EXPECT_FALSE(status->selectView()->isHidden());
    EXPECT_TRUE(status->possView()->isHidden());

    // Back after a failure asks instead of leaving; "取消上传" frees file and slot.
    status->goback();
    auto alert = status->lastAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "上传失败");
    EXPECT_EQ(top(), status);
    // Stands in for a tap on the alert's button at index 1, the one that cancels the upload.
    status->alertViewClickedButtonAtIndex(*alert, 1);
    EXPECT_FALSE(fs::exists(mp4));
    EXPECT_EQ(app->MP4Path(), "");
    EXPECT_TRUE(app->upMicroArr().empty());
    ASSERT_TRUE(pumpUntil([&] { return top() != status; }));
}

TEST_F(UploadTest, AResultNoScreenSawIsShownByTheNextStatusScreen) {
    const fs::path mp4 = pickedFile("big.mp4", "converted");
    // Grows the few bytes to exactly kMaxMicroBytes. The refusal below shows that the limit itself
    // is already too large, so an accepted file must be smaller.
    fs::resize_file(mp4, static_cast<std::uintmax_t>(MVTAppDelegate::kMaxMicroBytes));
    app->setUpMicroArr(Json::array({pickedFile("big.mov").string()}));
    app->setMP4Path(mp4.string());
    // The queue refuses the file while no status screen listens, and keeps what it said.
    app->ToUpMicroWith({"", mp4.string()});
    ASSERT_EQ(app->microResult(), "视频过大，不支持");
    // The slot stays taken until a status screen has shown the result; otherwise the teacher would
    // never learn of it.
    ASSERT_EQ(app->upMicroArr().size(), 1u);
    auto status = showPushed(std::make_shared<MVTSubmitMicroViewController>());
    EXPECT_EQ(status->stateLa()->text(), "视频过大，不支持");
    // The slot is free again, so the list lets the teacher pick another video.
    EXPECT_TRUE(app->upMicroArr().empty());
    EXPECT_FALSE(fs::exists(mp4));
}

TEST_F(UploadTest, ListedNames) {
    // Everything from the first dot on is dropped and ".mp4" added, so "a.b.mov" becomes "a.mp4",
    // not "a.b.mp4". A name without a dot just gains the ending.
    const std::pair<const char*, const char*> cases[] = {{"clip.MOV", "clip.mp4"}, {"a.b.mov", "a.mp4"}, {"clip", "clip.mp4"}};
    for (const auto& [name, listed] : cases) EXPECT_EQ(uploadstatus::listedName(name), listed);
}

TEST_F(UploadTest, PickerOffersTheLibrarysVideosByTheirFirstPicture) {
    const fs::path folder = platform::Paths::home() / "Media" / "PhotoLibrary";
    fs::create_directories(folder);
    MovieSpec red;
    red.color = std::array<std::uint8_t, 3>{220, 30, 30};
    ASSERT_TRUE(writeMovie(folder / "a-red.MOV", red));
    MovieSpec mp4;
    mp4.container = "mp4";
    ASSERT_TRUE(writeMovie(folder / "b-gradient.mp4", mp4));
    std::ofstream(folder / "c-broken.mp4", std::ios::binary) << "no movie in here";
    std::ofstream(folder / "d-photo.png", std::ios::binary) << platform::Image::imageWithColor(platform::Color::red(), {8, 8})->pngData();
    // The folder is read at this call, so all four files have to be written first. The source is
    // static state and is reset at the end of the test.
    platform::ImagePickerController::setSourceFiles(platform::ImagePickerSourceType::PhotoLibrary,
                                                    platform::PhotoLibrary::assetsInFolder(folder));

    auto list = showRoot(std::make_shared<MVTMicroLessonViewController>());
    list->toUpMicro();
    std::shared_ptr<platform::AssetsPickerController> picker;
    // The picker is kept in a variable outside the lambda, so the one found while pumping is the
    // one used afterwards.
    ASSERT_TRUE(pumpUntil([&] {
        picker = std::dynamic_pointer_cast<platform::AssetsPickerController>(list->presentedViewController());
        return picker != nullptr;
    }));
    EXPECT_EQ(picker->maximumNumberOfSelection(), 1u);
    // Videos only, a photo left out; a file that is no movie shows without a picture.
    const std::vector<fs::path> videos = {folder / "a-red.MOV", folder / "b-gradient.mp4", folder / "c-broken.mp4"};
    ASSERT_EQ(picker->offered(), videos);
    platform::PickedAsset first{videos[0]};
    EXPECT_EQ(first.filename(), "a-red.MOV");
    EXPECT_EQ(first.size(), static_cast<long long>(fs::file_size(videos[0])));
    auto thumbnail = first.thumbnail(40);
    ASSERT_TRUE(thumbnail);
    // The 4:3 picture in the middle of a black square, in the movie's colour.
    const int side = thumbnail->pixelWidth();
    EXPECT_EQ(thumbnail->pixelHeight(), side);
    const std::uint32_t middle = thumbnail->pixelAt(side / 2, side / 2);
    // The margin of 12 allows for colour shifts in coding the movie: red may come back as anything
    // from 208 to 232.
    EXPECT_NEAR(int((middle >> 16) & 0xff), 220, 12);
    EXPECT_NEAR(int((middle >> 8) & 0xff), 30, 12);
    // A 4:3 picture fills three quarters of the square's height, leaving an eighth of it black at
    // the top and at the bottom, so row 0 lies in the bar. The mask drops the alpha byte.
    EXPECT_EQ(thumbnail->pixelAt(side / 2, 0) & 0xffffff, 0u);
    EXPECT_FALSE(platform::PickedAsset{videos[2]}.thumbnail(40));

    // One pick goes on to the form, whose thumbnail is the video's first picture.
    ASSERT_TRUE(picker->toggleAssetAtIndex(0));
    // With a maximum of one, a second pick is refused while the first is held.
    EXPECT_FALSE(picker->toggleAssetAtIndex(1));
    picker->finish();
    EXPECT_FALSE(list->presentedViewController());  // gone at once, before the form is pushed
    // Moves past the delay between closing the picker and pushing the form; without it the form
    // wouldn't be due yet.
    advance(MVTMicroLessonViewController::kPickedPushDelay);
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTUpMicroInfoViewController>(top()) != nullptr; }));
    auto form = std::dynamic_pointer_cast<MVTUpMicroInfoViewController>(top());
    EXPECT_EQ(form->nowAsset(), videos[0].string());
    platform::ImagePickerController::resetSources();
}

// The whole road in one test, with a real movie: list, form, course picker, back to the form,
// status screen, and the list again.
TEST_F(UploadTest, ListUploadBarGoesToTheFormThenTheStatusWhileTheSlotIsTaken) {
    auto list = showRoot(std::make_shared<MVTMicroLessonViewController>());
    ASSERT_TRUE(list->upButton());
    const fs::path movie = platform::Paths::home() / "library" / "road.mov";
    fs::create_directories(movie.parent_path());
    ASSERT_TRUE(writeMovie(movie));
    // Hands the path straight to the list's handler, skipping the assets picker.
    list->checkPickedVideo(movie.string());
    advance(MVTMicroLessonViewController::kPickedPushDelay);
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTUpMicroInfoViewController>(top()) != nullptr; }));
    auto form = std::dynamic_pointer_cast<MVTUpMicroInfoViewController>(top());
    EXPECT_EQ(form->nowAsset(), movie.string());

    form->toSelectClass();
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTTeacherCourseViewController>(top()) != nullptr; }));
    auto picker = std::dynamic_pointer_cast<MVTTeacherCourseViewController>(top());
    ASSERT_TRUE(waitForRequests(coursePath(), 1, picker->view()));
    // Row 2 is course 9103. The picker closes only after kCloseDelay, so the clock is advanced
    // before the form is expected on top.
    picker->didSelectRowAtIndexPath(*picker->mytableview(), {0, 2});
    advance(MVTTeacherCourseViewController::kCloseDelay);
    ASSERT_TRUE(pumpUntil([&] { return top() == form; }));
    EXPECT_EQ(form->nowCourseId(), "9103");

    form->toSubmitMicroView();
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTSubmitMicroViewController>(top()) != nullptr; }));
    auto status = std::dynamic_pointer_cast<MVTSubmitMicroViewController>(top());
    // Real conversion and upload, so the limit is 60; on a timeout the label's text tells which
    // state it stuck in.
    ASSERT_TRUE(pumpUntil([&] { return status->stateLa()->text() == "上传成功"; }, 60)) << status->stateLa()->text();
    auto upload = service().lastRequest("/services/norvo/course/1001/uploadSmallClass");
    ASSERT_TRUE(upload);
    // Starts false, so a request without a courseId part fails as well as one with the wrong id.
    bool course = false;
    for (const auto& part : upload->parts)
        if (part.name == "courseId") course = part.bytes == "9103";
    EXPECT_TRUE(course);
    EXPECT_TRUE(app->upMicroArr().empty());

    // Back on the list, a refresh shows the lesson in its course, named after its file.
    status->goback();
    ASSERT_TRUE(pumpUntil([&] { return top() == list; }));
    // The list may have asked before, so the wait is for one request more than the count taken
    // just before the refresh.
    const std::size_t asked = requestsTo("courseMicro/1001/list").size();
    list->reloadTableViewDataSource();
    ASSERT_TRUE(waitForRequests("courseMicro/1001/list", asked + 1, list->view()));
    driver->pump();
    bool joined = false;
    // Rows are courses, each with its lessons in resList. The lesson must sit under 9103, and its
    // name is the file's without the extension: "road.mov" gives "road".
    for (const auto& entry : list->dataArr().rows())
        if (entry["id"] == "9103")
            for (const auto& lesson : entry["resList"]) joined = joined || lesson["resourceName"] == "road";
    EXPECT_TRUE(joined);
}

// A movie file's length in seconds and whether it has pictures and sound, as libavformat
// reads it.
struct MovieFacts {
    // Stays -1 when the file can't be opened or its streams can't be read; 0 means it was read but
    // states no length.
    double seconds = -1;
    bool pictures = false, sound = false;
};
// Opens the file, lets libavformat probe the streams, and fills in the facts. On failure the
// defaults are returned, so callers see a length of -1 and no streams.
MovieFacts movieFacts(const fs::path& path) {
    MovieFacts facts;
    AVFormatContext* format = nullptr;
    // On failure avformat_open_input frees the context itself, so returning here leaks nothing.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        // The duration counts in units of AV_TIME_BASE, a million to the second: 2000000 gives
        // 2.0.
        facts.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
        // A negative result means there is no such stream; a stream index, 0 included, means there
        // is one.
        facts.pictures = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
        facts.sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    }
    avformat_close_input(&format);
    return facts;
}

TEST_F(UploadTest, TheFormsPreviewAndExportTakeClipsAsPhonesAndToolsMakeThem) {
    // The red-over-blue picture as other tools make movies, and sound alone. The preview is
    // the first picture upright in a black square; the export keeps it upright (the display
    // matrix goes along), keeps sound alone, and converts a cut file as far as it goes.
    struct Case {
        const char* name;
        std::string arguments;
        int rotate;
        // Left and right of the middle, above and below it, the left edge and the top edge
        // ('?' where either may show); "" for no preview.
        const char* preview;
    };
    // Ends with the filter, so a case can add another filter after a comma, as "uneven.mp4" does,
    // before any codec options. "cut.mp4" has a second input, which must come before the filter,
    // and so builds its own string.
    const std::string picture = redOverBlueInput(2) + kRedOverBlue;
    const std::string h264 = " -c:v libx264 -pix_fmt yuv420p";
    const Case cases[] = {
        {"phone-portrait.mov", picture + h264, 270, "br??k?"},
        {"hevc.mp4", picture + " -c:v libx265 -x265-params log-level=error -tag:v hvc1", 0, "??rb?k"},
        {"ten-bit.mp4", picture + " -c:v libx264 -pix_fmt yuv420p10le", 0, "??rb?k"},
        {"uneven.mp4", picture + ",\"select='lt(mod(n\\,10)\\,4)'\"" + h264 + " -fps_mode vfr", 0, "??rb?k"},
        {"sound-only.mp4", "-f lavfi -i sine=duration=2 -c:a aac", 0, ""},
        {"cut.mp4",
         redOverBlueInput(2) + " -f lavfi -i sine=duration=2" + kRedOverBlue + h264 + " -c:a aac -movflags +faststart", 0,
         "??rb?k"},
    };
    const fs::path folder = platform::Paths::home() / "library";
    fs::create_directories(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path clip = folder / c.name;
        ASSERT_TRUE(ffmpegClip(clip, c.arguments, c.rotate));
        const bool cut = std::string(c.name) == "cut.mp4";
        // The faststart option put the index at the front, so losing the second half costs sound
        // and picture data but leaves the file readable.
        if (cut) fs::resize_file(clip, fs::file_size(clip) / 2);

        auto preview = platform::PickedAsset{clip}.thumbnail(40);
        if (!*c.preview) {
            EXPECT_FALSE(preview);
        } else {
            ASSERT_TRUE(preview);
            const int side = preview->pixelWidth();
            // Takes a place as fractions of the side and names its colour from red and blue alone.
            // Wide thresholds absorb coding losses, and anything in between gives '?', which fails
            // wherever a definite letter is expected.
            auto colour = [&](double fx, double fy) {
                const std::uint32_t px = preview->pixelAt(int(side * fx), int(side * fy));
                const int r = int((px >> 16) & 0xff), b = int(px & 0xff);
                return r > 180 && b < 80 ? 'r' : b > 180 && r < 80 ? 'b' : r < 30 && b < 30 ? 'k' : '?';
            };
            // The order must match the letters of Case::preview: left, right, above, below, left
            // edge, top edge. The edge samples lie 5% in, where a black bar would be.
            const std::string seen = {colour(0.35, 0.5), colour(0.65, 0.5), colour(0.5, 0.35),
                                      colour(0.5, 0.65), colour(0.05, 0.5), colour(0.5, 0.05)};
            for (std::size_t i = 0; i < seen.size(); ++i)
                if (c.preview[i] != '?') {
                    EXPECT_EQ(seen[i], c.preview[i]) << "place " << i << " of " << seen;
                }
        }

        EXPECT_TRUE(platform::VideoExport::supportsMediumQuality(clip));
        const fs::path exported = folder / (std::string("exported-") + c.name + ".mp4");
        std::string error;
        ASSERT_TRUE(platform::VideoExport::exportMediumQualityMP4(clip, exported, &error)) << error;
        const auto facts = movieFacts(exported);
        EXPECT_EQ(facts.pictures, *c.preview != 0);
        // An implication: only clips made with a sine source must keep sound; the others pass
        // either way.
        EXPECT_TRUE(facts.sound || std::string(c.arguments).find("sine") == std::string::npos);
        // As long as the clip; a cut one about as long as what was left of it.
        EXPECT_NEAR(facts.seconds, cut ? 1.0 : movieFacts(clip).seconds, cut ? 0.6 : 0.15);
        // Sound alone has no still to look at.
        if (!facts.pictures) continue;
        platform::VideoStill still;
        ASSERT_TRUE(platform::firstVideoStill(exported, 100, still));
        // Standing when the phone's movie stood.
        EXPECT_EQ(still.width < still.height, c.rotate != 0);
    }
}

}  // namespace
