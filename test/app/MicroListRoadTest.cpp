// The lesson lists and the upload road, driven through the automation scripts against the
// sample service: 李明 opens 微课 (no launcher shows it: the script's launch runs the
// grid's dispatch) and a lesson's detail, filters the school lessons by subject, searches
// them and looks at the open lessons; the teacher picks a QuickTime video from the photo library, chooses a
// course and follows the conversion and upload to "上传成功".

#include "RoadFixture.h"
#include "core/MVTtirraDataBase.h"
#include "microlessons/MVTChooseCourse.h"
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "microlessons/MVTMicroLessonList.h"
#include "microlessons/MVTUploadForm.h"
#include "microlessons/MVTUploadStatus.h"
#include "support/MovieWriter.h"
#include "tests/MVTTestSelectViewController.h"

#include "platform/PhotoLibrary.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "shell/myTableView.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// Plays two whole roads through the lesson screens. Scripts passed to run() do the tapping and
// typing, while waitFor polls the controllers until the replies have reached them, so each step
// starts from a settled screen. Both tests sign in, then get the list from openLessons() and hold
// on to that same object to the end. A script that does not return 0 stops the test and prints
// messages.
class MicroListRoadTest : public testing_support::RoadTest {
protected:
    // Drops the saved user before the app starts, so that each test enters through its own signIn
    // and not through an account left from before.
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
    // The picker's sources are static and would outlive the test that set them, so they are reset
    // here, before the base fixture goes down.
    void TearDown() override {
        platform::ImagePickerController::resetSources();
        RoadTest::TearDown();
    }
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    // A failure therefore still returns, possibly with null, and callers must assert the result
    // before using it.
    std::shared_ptr<MVTMicroLessonViewController> openLessons() {
        EXPECT_EQ(run("wait 1\nlaunch 微课\nwait 1\n"), 0) << messages.str();
        // Being on screen is not enough: the callers go straight to cells and rows, so this waits
        // for the first rows too.
        EXPECT_TRUE(waitFor([this] {
            auto list = onPresentedTop<MVTMicroLessonViewController>();
            return list && !list->dataArr().empty();
        })) << messages.str();
        return onPresentedTop<MVTMicroLessonViewController>();
    }
    // An empty list is false, so a poll made while the rows are being replaced goes on waiting
    // instead of passing with nothing checked. Subject ids "2", "2", "1" asked for "2" give false
    // at the third course, and a course without the key counts as "".
    static bool allCoursesOf(const platform::Json& courses, const char* subjectId) {
        if (courses.empty()) return false;
        for (const auto& course : courses)
            if (course.value("subjectId", "") != subjectId) return false;
        return true;
    }
};

TEST_F(MicroListRoadTest, AStudentFiltersSearchesAndBrowsesOpenLessons) {
    signIn("student", "student123");
    auto list = openLessons();
    ASSERT_TRUE(list);
    ASSERT_EQ(run("expect 三年级语文\n" + shot("micro-school")), 0) << messages.str();

    // A lesson's thumbnail opens its detail with the course's lessons and the school kind.
    auto cell = std::dynamic_pointer_cast<MVTMicroLessonCell>(list->mytableview()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    auto thumbnail = cell->strip()->viewWithTag(int(MVTMicroLessonCell::kThumbnailTagBase));
    // The emptiness check also protects the tap below, which takes back() of these subviews.
    ASSERT_TRUE(thumbnail && !thumbnail->subviews().empty());
    // The first screen shows the lessons' own thumbnails (a chalkboard), not the placeholder.
    auto picture = std::dynamic_pointer_cast<platform::ImageView>(thumbnail);
    ASSERT_TRUE(picture);
    // The pictures arrive after the rows, hence the poll. It is an EXPECT, so a thumbnail that
    // stays wrong is reported but the rest of the road still runs.
    EXPECT_TRUE(waitFor([&] {
        if (!picture->image() || picture->image() == platform::Image::imageNamed("defalt316.jpg")) return false;
        const platform::Rect seen = driver->visibleRectOf(*picture);
        auto screen = platform::Renderer::renderScreen(driver->window());
        // The rectangle is in points and the rendered screen in pixels, two to a point here. With
        // the visible corner at (10, 100), the sample 20 right and 60 down is read at pixel (60,
        // 320).
        const platform::Color board = screen->colorAt(int((seen.x() + 20) * 2), int((seen.y() + 60) * 2));
        // Green has to lead both other channels: (0.2, 0.4, 0.3) passes, while any grey fails
        // because its channels are equal.
        return board.g > board.r + 0.1 && board.g > board.b + 0.05;
    })) << messages.str();
    ASSERT_EQ(run(shot("micro-thumbnails")), 0) << messages.str();
    ASSERT_TRUE(driver->tap(thumbnail->subviews().back()));
    std::shared_ptr<MVTLessionMovieDetailViewController> detail;
    // The assignment inside the condition keeps the controller that ended the wait, for the checks
    // that follow.
    ASSERT_TRUE(waitFor([&] { return (detail = onPresentedTop<MVTLessionMovieDetailViewController>()) != nullptr; }))
        << messages.str();
    EXPECT_EQ(detail->moduleType(), "micro");
    EXPECT_FALSE(detail->aboutArray().empty());
    ASSERT_EQ(run(shot("micro-detail") + "tap 返回\nwait 1\n"), 0) << messages.str();
    // Compared by identity: going back must uncover the same list, since the test goes on reading
    // through this pointer.
    ASSERT_TRUE(waitFor([&] { return onPresentedTop<MVTMicroLessonViewController>() == list; })) << messages.str();

    // 筛选 → 学科 → 数学 → 完成: the chip shows, only the mathematics courses come back.
    ASSERT_EQ(run("tap 筛选\nwait 1\n"), 0) << messages.str();
    // The options must have loaded before the script taps 学科, so a picker that is up but still
    // empty is not enough.
    ASSERT_TRUE(waitFor([this] {
        auto picker = onPresentedTop<MVTTestSelectViewController>();
        return picker && picker->whereFrom() == "micr" && !picker->dataArr().empty();
    })) << messages.str();
    ASSERT_EQ(run("tap 学科\nwait 1\ntap 数学\ntap 完成\nwait 1\n"), 0) << messages.str();
    // Both halves are needed: the picker has to be gone, and the rows must be the filtered reply
    // and not the mixed ones from before.
    ASSERT_TRUE(waitFor([&] { return onPresentedTop<MVTMicroLessonViewController>() == list && allCoursesOf(list->dataArr().rows(), "2"); }))
        << messages.str();
    ASSERT_EQ(run("expect 三年级数学\n" + shot("micro-filtered")), 0) << messages.str();
    EXPECT_TRUE(list->myheadView());

    // A search within the filter: the lessons of that name only.
    ASSERT_EQ(run("tap 请输入课程名\ntype 乘法口诀\nkey return\nwait 1\n"), 0) << messages.str();
    // An empty list, or one of six or more courses, is taken as the answer not being in yet. After
    // that, one lesson of another name in any course keeps the poll going.
    ASSERT_TRUE(waitFor([&] {
        if (list->dataArr().empty() || list->dataArr().size() >= 6) return false;
        for (const auto& course : list->dataArr().rows())
            for (const auto& lesson : course["resList"])
                if (lesson["resourceName"] != "乘法口诀") return false;
        return true;
    })) << messages.str();
    ASSERT_EQ(run("expect 乘法口诀\n" + shot("micro-searched")), 0) << messages.str();

    ASSERT_EQ(run("tap 开放微课\nwait 1\n"), 0) << messages.str();
    // The open lessons have a controller of their own that the list holds, so it is asked for here
    // and not looked up as the presented screen.
    auto open = list->openMicroViewController();
    ASSERT_TRUE(waitFor([&] { return open->dataArr().size() == 15; })) << messages.str();
    ASSERT_EQ(run("expect 静夜思朗读\n" + shot("micro-open")), 0) << messages.str();
    EXPECT_EQ(open->moreBtn()->currentTitle(), "点击加载更多");
}

TEST_F(MicroListRoadTest, ATeacherUploadsALibraryVideoToACourse) {
    // The photo library: a picture and a short QuickTime movie.
    const fs::path library = home_ / "Media" / "PhotoLibrary";
    fs::create_directories(library);
    testing_support::MovieSpec movie;
    movie.seconds = 1;
    movie.sound = true;
    ASSERT_TRUE(testing_support::writeMovie(library / "春天的课.MOV", movie));
    // The stream is a temporary, closed at the end of this statement, so the picture is complete
    // on disk before the folder is read for its assets.
    std::ofstream(library / "photo.png", std::ios::binary)
        << platform::Image::imageWithColor(platform::Color::blue(), {8, 8})->pngData();
    platform::ImagePickerController::setSourceFiles(platform::ImagePickerSourceType::PhotoLibrary,
                                                    platform::PhotoLibrary::assetsInFolder(library));

    signIn("teacher", "teacher123");
    auto list = openLessons();
    ASSERT_TRUE(list);
    ASSERT_EQ(run("tap 上传微课\nwait 1\n"), 0) << messages.str();
    std::shared_ptr<platform::AssetsPickerController> picker;
    // The list presents the picker directly, so it is read from presentedViewController().
    ASSERT_TRUE(waitFor([&] {
        picker = std::dynamic_pointer_cast<platform::AssetsPickerController>(list->presentedViewController());
        return picker != nullptr;
    })) << messages.str();
    // The folder holds two files, the movie and photo.png, and only one is offered: the still
    // picture is left out.
    ASSERT_EQ(picker->offered().size(), 1u);
    ASSERT_EQ(run(shot("micro-picker") + "tap #1\ntap 完成\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return onPresentedTop<MVTUpMicroInfoViewController>() != nullptr; })) << messages.str();

    ASSERT_EQ(run("tap 请选择课程\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto courses = onPresentedTop<MVTTeacherCourseViewController>();
        return courses && courses->listArr().size() == 15;
    })) << messages.str();
    ASSERT_EQ(run(shot("micro-courses") + "tap 三年级英语\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return onPresentedTop<MVTUpMicroInfoViewController>() != nullptr; }));
    ASSERT_EQ(run("expect 三年级英语\ntap 为这段微课写一个描述吧！\ntype 春天来了\n" + shot("micro-form") + "tap 上传\nwait 1\n"), 0)
        << messages.str();
    std::shared_ptr<MVTSubmitMicroViewController> status;
    ASSERT_TRUE(waitFor([&] {
        // The label changes while the work goes on, so the poll ends only at the final text. The
        // null check comes first because the screen may not be up yet.
        status = onPresentedTop<MVTSubmitMicroViewController>();
        return status && status->stateLa()->text() == "上传成功";
    })) << messages.str();
    ASSERT_EQ(run("expect 春天的课.mp4\n" + shot("micro-status")), 0) << messages.str();

    auto upload = service().lastRequest("/services/norvo/course/1001/uploadSmallClass");
    ASSERT_TRUE(upload.has_value());
    std::map<std::string, std::string> fields;
    // For the file part the name is kept, not the movie's bytes; other parts keep their bytes, so
    // a courseId part holding 9103 becomes fields["courseId"] == "9103". The key "vedio" has to be
    // spelled as the request spells it.
    for (const auto& part : upload->parts) fields[part.name] = part.name == "vedio" ? part.fileName : part.bytes;
    // The course was tapped by its title, so this shows that its id went along with the form.
    EXPECT_EQ(fields["courseId"], "9103");
    EXPECT_EQ(fields["description"], "春天来了");
    // The converted file travels under the video's name as an MP4.
    EXPECT_NE(fields["vedio"].find(".mp4"), std::string::npos);

    // Back on the list, the refreshed course holds the new lesson.
    ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return onPresentedTop<MVTMicroLessonViewController>() == list; })) << messages.str();
    // Asks for the rows again explicitly, so the check below does not depend on the return to the
    // list having refreshed them.
    list->reloadTableViewDataSource();
    // Only a lesson inside course 9103 ends the wait; the same name under another course does not
    // count.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& course : list->dataArr().rows())
            if (course["id"] == "9103")
                for (const auto& lesson : course["resList"])
                    if (lesson["resourceName"] == "春天的课") return true;
        return false;
    })) << messages.str();
}

}  // namespace
