// The road of the class files, driven through the automation scripts against the sample
// service: the teacher opens 班级文件 from 发现, downloads 作业答案.zip, views it, and finds
// the unpacked archive's folders and files under their Chinese names in the grid; then
// opens a folder and the transfer screen's finished list. Then "+" → 上传视频: two videos
// of the photo library picked, shown by their first pictures, and uploaded.

#include "RoadFixture.h"
#include "files/MVTDownLoadViewController.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTShowFileViewController.h"
#include "files/MVTUpLoadViewController.h"
#include "shell/myTableView.h"
#include "support/MovieWriter.h"

#include "platform/Files.h"
#include "platform/PhotoLibrary.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <fstream>

using namespace platform;

namespace {

class FilesRoadTest : public testing_support::RoadTest {
protected:
    void TearDown() override {
        MVTDownLoadViewController::resetForTesting();
        ImagePickerController::resetSources();
        RoadTest::TearDown();
    }
};

TEST_F(FilesRoadTest, ATeacherDownloadsTheAnswersZipAndBrowsesItsChineseNames) {
    signIn("teacher", "teacher123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级文件\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto files = onPresentedTop<MVTFilesManagersViewController>();
        return files && files->allDataArray().size() == 15 && !files->refreshing();
    })) << messages.str();
    auto files = onPresentedTop<MVTFilesManagersViewController>();
    ASSERT_EQ(run(shot("class-files")), 0) << messages.str();

    // 作业答案 is the third file of today.
    const auto& today = files->section("today");
    ASSERT_GE(today.size(), 3u);
    ASSERT_EQ(filesShownName(today[2].resName), "作业答案");
    auto row = std::dynamic_pointer_cast<MVTFileInfoCell>(files->mytableview()->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->button()->titleForState(ControlStateNormal), "下载");
    ASSERT_TRUE(driver->tap(row->button()));
    ASSERT_TRUE(waitFor([] { return MVTDownLoadViewController::shareDownLoadViewController()->tasks().empty(); }));
    ASSERT_TRUE(waitFor([&] {
        row = std::dynamic_pointer_cast<MVTFileInfoCell>(files->mytableview()->cellForRowAtIndexPath({0, 2}));
        return row && row->button()->titleForState(ControlStateNormal) == "查看";
    }));
    ASSERT_TRUE(driver->tap(row->button()));
    ASSERT_TRUE(waitFor([this] {
        auto viewer = onPresentedTop<MVTShowFileViewController>();
        return viewer && viewer->isVisible() && !viewer->fileTemp().empty();
    })) << messages.str();
    auto viewer = onPresentedTop<MVTShowFileViewController>();
    auto names = viewer->fileTemp();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"photo.jpg", "第一单元", "第二单元", "说明.txt"}));
    ASSERT_EQ(run("expect 第一单元\nexpect 说明.txt\n" + shot("archive-grid")), 0) << messages.str();

    // The folder's icon (its label is not a control): the grid keeps the file system's order.
    const auto& shown = viewer->fileTemp();
    const auto unit = std::find(shown.begin(), shown.end(), "第一单元");
    ASSERT_NE(unit, shown.end());
    auto icon = driver->findAll([&](const View& v) {
        return v.tag() == static_cast<int>(unit - shown.begin()) + 1 && v.accessibilityValue() == "第一单元";
    });
    ASSERT_FALSE(icon.empty());
    ASSERT_TRUE(driver->tap(icon.front()));
    ASSERT_TRUE(waitFor([&] { return viewer->title() == "第一单元"; }));
    ASSERT_EQ(run("expect 作业答案.txt\nexpect 生字表.doc\n" + shot("archive-folder")), 0) << messages.str();
    // Back to the archive's grid, back to the list, and on to the transfer screen.
    ASSERT_EQ(run("tap 返回\nwait 1\nexpect 说明.txt\ntap 返回\nwait 1\ntap 文件列表\nwait 1\ntap 已完成\nwait 1\n"
                  "expect 作业答案.zip\n" + shot("finished")),
              0)
        << messages.str();
    for (const char* name : {"class-files", "archive-grid", "archive-folder", "finished"})
        EXPECT_TRUE(fileExists(home_ / "shots" / (std::string(name) + ".png"))) << name;
}

TEST_F(FilesRoadTest, ATeacherUploadsTwoLibraryVideosToTheClassFiles) {
    // The photo library: a QuickTime movie, an MP4 and a photo the video choice leaves out.
    const std::filesystem::path library = home_ / PhotoLibrary::kHomeFolder;
    std::filesystem::create_directories(library);
    testing_support::MovieSpec blue;
    blue.color = std::array<std::uint8_t, 3>{40, 90, 220};
    ASSERT_TRUE(testing_support::writeMovie(library / "春游.MOV", blue));
    testing_support::MovieSpec moving;
    moving.container = "mp4";
    ASSERT_TRUE(testing_support::writeMovie(library / "运动会.mp4", moving));
    std::ofstream(library / "合影.png", std::ios::binary) << Image::imageWithColor(Color::red(), {8, 8})->pngData();
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, PhotoLibrary::assetsInFolder(library));

    signIn("teacher", "teacher123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级文件\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto files = onPresentedTop<MVTFilesManagersViewController>();
        return files && !files->allDataArray().empty() && !files->refreshing();
    })) << messages.str();
    auto files = onPresentedTop<MVTFilesManagersViewController>();
    ASSERT_EQ(run("tap +\nwait 1\n" + shot("upload-choice") + "tap 上传视频\nwait 1\n"), 0) << messages.str();
    std::shared_ptr<MVTUpLoadViewController> upload;
    ASSERT_TRUE(waitFor([&] {
        // Presented over the class files, which are presented over the tabs.
        auto stack = std::dynamic_pointer_cast<NavigationController>(files->presentedViewController());
        upload = stack ? std::dynamic_pointer_cast<MVTUpLoadViewController>(stack->topViewController()) : nullptr;
        return upload && upload->classIdArray().size() == 2;
    })) << messages.str();
    EXPECT_EQ(upload->typeOfFile(), 2);

    ASSERT_EQ(run("tap addPic\nwait 1\n"), 0) << messages.str();
    std::shared_ptr<AssetsPickerController> picker;
    ASSERT_TRUE(waitFor([&] {
        picker = std::dynamic_pointer_cast<AssetsPickerController>(upload->presentedViewController());
        return picker != nullptr;
    })) << messages.str();
    ASSERT_EQ(picker->offered().size(), 2u);  // the videos only
    ASSERT_EQ(run(shot("upload-video-picker") + "tap #1\ntap #2\ntap 完成\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return upload->pickCount() == 2 && upload->pickImage(0) && upload->pickImage(1); }))
        << messages.str();
    ASSERT_EQ(run(shot("upload-videos") + "tap 上传\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([] {
        return MVTDownLoadViewController::shareDownLoadViewController()->tasks().empty() &&
               MVTDownLoadViewController::readFinishedList("1001").size() == 2;
    })) << messages.str();
    ASSERT_FALSE(files->presentedViewController());
    ASSERT_EQ(run(shot("upload-done") + "tap 文件列表\nwait 1\ntap 已完成\nwait 1\nexpect 来自iPhone的2视频.mov\n" +
                  shot("upload-finished")),
              0)
        << messages.str();
    auto sent = service().lastRequest("/services/norvo/user/1001/class/lib/save");
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->parts.size(), 1u);
    EXPECT_EQ(sent->parts[0].bytes, *readFile(library / "运动会.mp4"));
    for (const char* name : {"upload-choice", "upload-video-picker", "upload-videos", "upload-finished"})
        EXPECT_TRUE(fileExists(home_ / "shots" / (std::string(name) + ".png"))) << name;
}

}  // namespace
