// Files the viewer plays and files it cannot show, opened by touch as a teacher opens them:
// from 班级文件, 下载 and then 查看. Sounds and movies that other programs made (a WAV from
// Python, an MP3, an MP4 and an AVI from ffmpeg) and the sample's own 古诗朗诵.mp3 and
// 儿歌朗读.mp3 play in the app's own player; a Targa picture and a JPEG too large to decode
// get the question that offers them to other programs, as the old Office files do; the
// feed's zip attachment, which no page shows, gets it too. No screen shows a file's stored
// name ("<id>^<name>.<suffix>", "attachs_<id>.<suffix>") in its place. A phone's photo is
// decoded once, off the main thread, and drawn at the size it shows.

#include "RoadFixture.h"
#include "ServedClassFiles.h"
#include "feed/MVTHomeViewController.h"
#include "files/MVTFileInfoCell.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTShowFileViewController.h"
#include "shell/MVTWebViewController.h"
#include "shell/MediaFilePlayer.h"
#include "shell/myTableView.h"
#include "support/FfmpegClips.h"
#include "support/PeerPrograms.h"
#include "support/PhotoDecodes.h"
#include "support/PhotoWriters.h"

#include "platform/Files.h"
#include "platform/media/MovieControlsView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/DocumentInteraction.h"
#include "platform/ui/Renderer.h"

#include <cmath>
#include <cstdlib>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using ClassFile = testing_support::ServedClassFile;

// The part of a class file's stored name that a screen must never show.
std::string storedPrefix(const ClassFile& file) { return std::to_string(file.id) + "^"; }

class FileViewerRoadTest : public testing_support::RoadTest {
protected:
    void TearDown() override {
        MVTDownLoadViewController::resetForTesting();
        RoadTest::TearDown();
    }

    // Runs a peer program's command (python3, ffmpeg) and answers the file it made.
    std::string made(const fs::path& path, const std::string& command) {
        EXPECT_EQ(std::system(testing_support::peerCommand(command).c_str()), 0) << command;
        return readFile(path, 64u << 20).value_or("");
    }
    std::string ffmpegMade(const std::string& name, const std::string& arguments) {
        const fs::path path = home_ / "made" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(testing_support::ffmpegClip(path, arguments)) << name;
        return readFile(path, 64u << 20).value_or("");
    }

    // Serves `files` as the class files, signs the teacher in, opens 班级文件 and downloads
    // each file from its row.
    void openAndDownload(const std::vector<ClassFile>& files) {
        testing_support::serveClassFiles(service(), files, static_cast<long long>(Clock::current()->now()));
        openClassFiles();
        ASSERT_TRUE(files_);
        ASSERT_TRUE(waitFor([&] { return files_->allDataArray().size() == files.size(); })) << messages.str();
        for (const auto& file : files) {
            SCOPED_TRACE(file.name);
            ASSERT_TRUE(row(file.id));
            ASSERT_TRUE(driver->tap(row(file.id)->button()));
            ASSERT_TRUE(waitFor([&] { return button(file.id) == "查看"; })) << messages.str();
        }
    }
    void openClassFiles() {
        files_ = openClassFilesAsTeacher();
        ASSERT_TRUE(files_);
    }
    std::shared_ptr<MVTFileInfoCell> row(long long id) const {
        for (const auto& cell : files_->mytableview()->visibleCells())
            if (auto file = std::dynamic_pointer_cast<MVTFileInfoCell>(cell); file && file->fileInfo().idNumber() == id)
                return file;
        return nullptr;
    }
    std::string button(long long id) const {
        auto shown = row(id);
        return shown ? shown->button()->titleForState(ControlStateNormal) : "";
    }
    // 查看 on the row: the viewer, once it is on screen.
    std::shared_ptr<MVTShowFileViewController> view(long long id) {
        std::shared_ptr<MVTShowFileViewController> viewer;
        EXPECT_TRUE(row(id) && driver->tap(row(id)->button()));
        EXPECT_TRUE(waitFor([&] { return (viewer = onPresentedTop<MVTShowFileViewController>()) != nullptr; }))
            << messages.str();
        return viewer;
    }
    // Back from the viewer to the list, as the back button takes a finger.
    void back() {
        ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] { return onPresentedTop<MVTFilesManagersViewController>() == files_ && !files_->refreshing(); }));
    }
    // Turns time on a little at a time until the player has played `seconds` of its file
    // (and, for a movie, shown its pictures: they come as fast as the decoder makes them).
    bool playsFor(const std::shared_ptr<MoviePlayerController>& player, double seconds, bool pictures = false) {
        return pumpUntil([&] {
            driver->advance(0.04);
            return player->playbackState() == MoviePlaybackState::Playing && player->currentPlaybackTime() >= seconds &&
                   (!pictures || player->picturesShown() > 0);
        });
    }
    // The colours down the middle of the player's view, as the screen shows them: 'r' red,
    // 'b' blue, 'k' black, one letter each time the colour changes.
    std::string coloursDownThePlayer(const MoviePlayerController& player) {
        driver->pump();
        auto screen = Renderer::render(driver->window(), {320, 568}, 1);
        const Rect shown = driver->visibleRectOf(*player.view());
        std::string seen;
        for (double y = shown.minY() + 2; y < shown.maxY() - MovieControlsView::kEmbeddedBarHeight - 2; y += 2) {
            const Color c = screen->colorAt(int(shown.midX()), int(y));
            const char kind = c.r > 0.7 && c.g < 0.3 && c.b < 0.3   ? 'r'
                              : c.b > 0.7 && c.r < 0.3 && c.g < 0.3 ? 'b'
                              : c.r < 0.1 && c.g < 0.1 && c.b < 0.1 ? 'k'
                                                                    : '?';
            // Where two colours meet the picture blends them: only the colours count.
            if (kind != '?' && (seen.empty() || seen.back() != kind)) seen += kind;
        }
        return seen;
    }

    std::shared_ptr<MVTFilesManagersViewController> files_;
};

// Sounds and movies made by other programs play in the app's own player under the viewer's
// title, their time running on; back leaves the player and nothing plays on.
TEST_F(FileViewerRoadTest, SoundsAndMoviesOtherProgramsMadePlayInTheAppsOwnPlayer) {
    const fs::path wav = home_ / "made" / "reading.wav";
    fs::create_directories(wav.parent_path());
    const std::string tone =
        "python3 -c \"import wave,math,struct,sys; w=wave.open(sys.argv[1],'wb'); w.setnchannels(1); "
        "w.setsampwidth(2); w.setframerate(8000); "
        "w.writeframes(b''.join(struct.pack('<h', int(8000*math.sin(2*math.pi*440*i/8000))) for i in range(16000))); "
        "w.close()\" '" + wav.string() + "'";
    const std::string redOverBlue = testing_support::redOverBlueInput(2) +
                                    " -f lavfi -i sine=frequency=440:duration=2" + testing_support::kRedOverBlue +
                                    " -pix_fmt yuv420p -c:v mpeg4 -q:v 2";
    const std::vector<ClassFile> files = {
        {9801, "朗读", "wav", made(wav, tone)},
        {9802, "古诗", "mp3", ffmpegMade("poem.mp3", "-f lavfi -i sine=frequency=440:duration=2 -c:a libmp3lame")},
        {9803, "实验", "mp4", ffmpegMade("lab.mp4", redOverBlue + " -c:a aac")},
        {9804, "升旗仪式", "avi", ffmpegMade("flag.avi", redOverBlue + " -c:a pcm_s16le")},
    };
    for (const auto& file : files) ASSERT_FALSE(file.bytes.empty()) << file.name;
    openAndDownload(files);

    for (const auto& file : files) {
        SCOPED_TRACE(file.name + "." + file.suffix);
        auto viewer = view(file.id);
        ASSERT_TRUE(viewer);
        ASSERT_TRUE(viewer->mediaPlayer()) << messages.str();
        auto player = viewer->mediaPlayer()->player();
        const bool movie = file.suffix == "mp4" || file.suffix == "avi";
        EXPECT_TRUE(playsFor(player, 0.5, movie)) << player->currentPlaybackTime();
        EXPECT_EQ(viewer->title(), file.name + "." + file.suffix);
        EXPECT_FALSE(driver->alert() && driver->alert()->isVisible());
        const std::string dump = driver->dump();
        EXPECT_NE(dump.find("MoviePlayerView"), std::string::npos);
        EXPECT_EQ(dump.find(storedPrefix(file)), std::string::npos) << dump;
        if (movie) {
            // The clip on the screen: red above blue, black bars around it.
            EXPECT_EQ(coloursDownThePlayer(*player), "krbk");
        }
        std::weak_ptr<MoviePlayerController> played = player;
        player.reset();
        back();
        EXPECT_TRUE(played.expired());
    }
}

// The sample's own recitations are sound files the app plays.
TEST_F(FileViewerRoadTest, TheSamplesRecitationsPlay) {
    openClassFiles();
    for (const auto& [id, name] : {std::pair<long long, std::string>{935, "古诗朗诵"}, {922, "儿歌朗读"}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run("tap 输入文件名/上传者姓名\ntype " + name + "\nkey return\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] { return !files_->refreshing() && row(id); })) << messages.str();
        ASSERT_TRUE(driver->tap(row(id)->button()));
        ASSERT_TRUE(waitFor([&] { return button(id) == "查看"; })) << messages.str();
        auto viewer = view(id);
        ASSERT_TRUE(viewer && viewer->mediaPlayer());
        EXPECT_TRUE(playsFor(viewer->mediaPlayer()->player(), 0.5));
        EXPECT_EQ(viewer->title(), name + ".mp3");
        EXPECT_EQ(driver->dump().find(std::to_string(id) + "^"), std::string::npos);
        back();
    }
}

// A Targa picture (a kind the viewer does not draw) and a progressive JPEG over the bound
// of what is decoded get the question the old Office files get, never a white page naming
// the stored file; 取消 goes back to the list, 确定 offers the file to other programs.
TEST_F(FileViewerRoadTest, WhatTheViewerCannotDrawGetsTheQuestionNotItsStoredName) {
    const fs::path tga = home_ / "made" / "badge.tga";
    fs::create_directories(tga.parent_path());
    const std::string targa =
        "python3 -c \"import sys; open(sys.argv[1],'wb').write(bytes([0,0,2,0,0,0,0,0,0,0,0,0,4,0,4,0,24,0]) + "
        "bytes([0,0,255])*16)\" '" + tga.string() + "'";
    const fs::path jpeg = home_ / "made" / "huge.jpg";
    ASSERT_TRUE(testing_support::writeJpeg(jpeg, {.width = 4200, .height = 4200, .progressive = true, .quality = 40},
                                           testing_support::quarters(4200, 4200)));
    const std::vector<ClassFile> files = {
        {9811, "校徽", "tga", made(tga, targa)},
        {9812, "全校合影", "jpg", readFile(jpeg, 64u << 20).value_or("")},
    };
    openAndDownload(files);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name + "." + file.suffix);
        AlertView::clearVisible();
        auto viewer = view(file.id);
        ASSERT_TRUE(viewer);
        ASSERT_TRUE(waitFor([&] { return driver->alert() && driver->alert()->isVisible(); })) << messages.str();
        EXPECT_NE(driver->alert()->message().find("不能打开此类型文件,使用第三方软件打开此文件"), std::string::npos);
        const std::string dump = driver->dump();
        EXPECT_EQ(dump.find(storedPrefix(file)), std::string::npos) << dump;
        if (file.suffix == "tga") {
            // 确定: offered to other programs, which here take none: said so.
            DocumentInteraction::clearOffers();
            ASSERT_TRUE(driver->pressAlertButton(0));
            ASSERT_EQ(DocumentInteraction::offers().size(), 1u);
            EXPECT_EQ(DocumentInteraction::offers()[0].file, fs::path(viewer->unEncodingURL()));
            ASSERT_TRUE(waitFor([&] { return driver->alert() && driver->alert()->isVisible(); }));
            EXPECT_EQ(driver->alert()->title(), "提示信息");
            ASSERT_TRUE(driver->pressAlertButton(0));
            back();
        } else {
            // 取消: back to the list.
            ASSERT_TRUE(driver->pressAlertButton(1));
            ASSERT_TRUE(waitFor([&] { return onPresentedTop<MVTFilesManagersViewController>() == files_; }));
        }
    }
}

// A phone's photo of 12 million pixels opened from its row: decoded once, off the main
// thread, and brought there to the size the viewer shows it, so that no frame the screen
// draws scales the whole photo; it shows upright in its four colours.
TEST_F(FileViewerRoadTest, ABigPhotoIsDecodedOnceOffTheMainThreadAndDrawnAtTheSizeItShows) {
    const int width = 4000, height = 3000;
    const fs::path jpeg = home_ / "made" / "photo.jpg";
    fs::create_directories(jpeg.parent_path());
    ASSERT_TRUE(testing_support::writeJpeg(jpeg, {.width = width, .height = height, .quality = 85},
                                           testing_support::quarters(width, height)));
    openAndDownload({{9821, "运动会合影", "jpg", readFile(jpeg, 64u << 20).value_or("")}});
    testing_support::PhotoDecodes decodes(width, height);
    auto viewer = view(9821);
    ASSERT_TRUE(viewer);
    std::shared_ptr<ImageView> picture;
    ASSERT_TRUE(waitFor([&] {
        auto web = viewer->fileViewDemo();
        if (!web || web->isLoading()) return false;
        for (const auto& shown : web->scrollView()->subviews())
            if (auto image = std::dynamic_pointer_cast<ImageView>(shown); image && image->image()) picture = image;
        return picture != nullptr;
    })) << messages.str();
    // Frames drawn as the screen draws them, then the screen's pixels.
    for (int i = 0; i < 10; ++i) driver->advance(0.016);
    auto screen = Renderer::render(driver->window(), {320, 568}, 1);
    const auto seen = decodes.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].onMainThread);
    const Rect shown = driver->visibleRectOf(*picture);
    EXPECT_LE(picture->image()->pixelWidth(), int(std::ceil(shown.width() * Screen::mainScreen().scale())));
    EXPECT_EQ(testing_support::quartersIn(shown.width(), shown.height(), [&](int x, int y) {
                  return screen->pixelAt(int(shown.minX()) + x, int(shown.minY()) + y);
              }),
              "rgwb");
    EXPECT_FALSE(driver->alert() && driver->alert()->isVisible());
}

// A proxy's 2,736-byte "502 Bad Gateway" page that an earlier run kept for the listed 951-byte
// 期中复习资料.docx is no copy of it: the row offers 下载, and the tap brings the document.
TEST_F(FileViewerRoadTest, AProxysPageKeptForADocumentIsFetchedAgain) {
    const std::string stored = MVTDownLoadViewController::downloadsFolder("1001") + "/940^期中复习资料.docx";
    std::string page = "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway</h1>";
    while (page.size() < 2736 - 14) page += "<!-- padding -->";
    page = (page + "</body></html>").substr(0, 2736);
    ASSERT_TRUE(writeFileAtomically(stored, page));
    openClassFiles();
    ASSERT_TRUE(row(940));
    EXPECT_EQ(button(940), "下载");
    ASSERT_TRUE(driver->tap(row(940)->button()));
    ASSERT_TRUE(waitFor([&] { return button(940) == "查看"; })) << messages.str();
    EXPECT_TRUE(readFile(stored) == testing_support::sampleLibraryFile("review.docx"));
}

// The feed's zip attachment, which no page shows, gets the question in the web page screen
// it opens in, not a white page naming attachs_880004.zip.
TEST_F(FileViewerRoadTest, TheFeedsZipAttachmentGetsTheQuestionNotItsStoredName) {
    signIn("teacher", "teacher123");
    auto home = [&] {
        auto stack = tabBar()->viewControllers().front()->asNavigationController();
        return stack ? std::dynamic_pointer_cast<MVTHomeViewController>(stack->viewControllers().front()) : nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return home() && !home()->dataArray().empty() && home()->advert().has_value(); }))
        << messages.str();
    // The school's advert banner over the posts closed by its cross, the attachment tapped.
    ASSERT_EQ(run("tap 关闭\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return driver->byAccessibilityLabel("关闭") == nullptr; }));
    ASSERT_EQ(run("tap 寒假作业.zip\n"), 0) << messages.str();
    auto shownPage = [&]() -> std::shared_ptr<MVTWebViewController> {
        auto presented = home()->presentedViewController();
        auto stack = presented ? presented->asNavigationController() : nullptr;
        return stack ? std::dynamic_pointer_cast<MVTWebViewController>(stack->topViewController()) : nullptr;
    };
    std::shared_ptr<MVTWebViewController> page;
    ASSERT_TRUE(waitFor([&] {
        page = shownPage();
        return page && driver->alert() && driver->alert()->isVisible();
    })) << messages.str();
    EXPECT_NE(driver->alert()->message().find("不能打开此类型文件"), std::string::npos);
    EXPECT_EQ(driver->dump().find("attachs_880004"), std::string::npos);
    EXPECT_EQ(page->title(), "寒假作业");
    // 取消 leaves the page.
    ASSERT_TRUE(driver->pressAlertButton(1));
    ASSERT_TRUE(waitFor([&] { return home()->presentedViewController() == nullptr; }));
}

}  // namespace
