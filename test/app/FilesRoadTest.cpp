// The road of the class files, driven through the automation scripts against the sample
// service: the teacher opens 班级文件 from 发现, downloads 作业答案.zip, views it, and finds
// the unpacked archive's folders and files under their Chinese names in the grid; then
// opens a folder and the transfer screen's finished list. Then "+" → 上传视频: two videos
// of the photo library picked, shown by their first pictures, and uploaded. A spreadsheet
// of 20,000 rows opens from the list without holding up a frame, its first page shown, and
// one closed while it is still being read goes away cleanly; so does a PDF of 6,000 pages,
// and a phone's photo of 12 million pixels shows without holding up a frame.

#include "RoadFixture.h"
#include "ServedClassFiles.h"
#include "core/MVTtirraDataBase.h"
#include "feed/MVTActivitiesViewController.h"
#include "feed/MVTHomeViewController.h"
#include "files/FileStore.h"
#include "files/MVTDownLoadViewController.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTShowFileViewController.h"
#include "files/MVTUpLoadViewController.h"
#include "shell/DropNotice.h"
#include "top/MVTAppDelegate.h"
#include "store/StoreAction.h"
#include "shell/myTableView.h"
#include "support/MovieWriter.h"
#include "support/PdfWriter.h"
#include "support/PhotoWriters.h"
#include "support/SheetWriter.h"

#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HttpRequestOperation.h"
#include "platform/PhotoLibrary.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>

using namespace platform;

namespace {

// A document of the class files, served by the sample service: its row in the list and
// its download.
using ServedDocument = testing_support::ServedClassFile;

class FilesRoadTest : public testing_support::RoadTest {
protected:
    void TearDown() override {
        MVTDownLoadViewController::resetForTesting();
        ImagePickerController::resetSources();
        RoadTest::TearDown();
    }

    // Serves `documents` as the class files, signs the teacher in, opens the list and
    // downloads each document from its row.
    void openListAndDownload(const std::vector<ServedDocument>& documents) {
        testing_support::serveClassFiles(service(), documents, static_cast<long long>(Clock::current()->now()));

        signIn("teacher", "teacher123");
        ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级文件\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] {
            files_ = onPresentedTop<MVTFilesManagersViewController>();
            return files_ && files_->allDataArray().size() == documents.size() && !files_->refreshing();
        })) << messages.str();
        for (const auto& document : documents) {
            ASSERT_TRUE(row(document.name)) << document.name;
            ASSERT_TRUE(driver->tap(row(document.name)->button()));
            ASSERT_TRUE(waitFor([&] {
                return row(document.name) && row(document.name)->button()->titleForState(ControlStateNormal) == "查看";
            }));
        }
    }

    // The row of the document of that name.
    std::shared_ptr<MVTFileInfoCell> row(const std::string& name) const {
        for (int index = 0; index < static_cast<int>(files_->allDataArray().size()); ++index) {
            auto cell =
                std::dynamic_pointer_cast<MVTFileInfoCell>(files_->mytableview()->cellForRowAtIndexPath({0, index}));
            if (cell && filesShownName(cell->fileInfo().resName) == name) return cell;
        }
        return nullptr;
    }

    // Opens the row's document with a tap on 查看 and turns the loop until `shown` holds of
    // its view, and a second of frames after. Notes whether the waiting overlay showed while
    // it loaded. (How long the main thread is held meanwhile is a benchmark's figure.)
    void open(const std::string& name, const std::function<bool(WebView&)>& shown) {
        overlaySeen_ = false;
        EXPECT_TRUE(driver->tap(row(name)->button())) << name;
        auto done = [&] {
            viewer_ = onPresentedTop<MVTShowFileViewController>();
            auto web = viewer_ ? viewer_->fileViewDemo() : nullptr;
            if (web && web->isLoading() && viewer_->loadHud() && !overlaySeen_)
                overlaySeen_ = driver->dump().find("加载中...") != std::string::npos;
            return web && !web->isLoading() && shown(*web);
        };
        // The reading yields to the screen: on a machine busy with other work it takes longer
        // than a reply.
        pumpUntil([&] {
            driver->advance(0.016);
            return done();
        }, 3 * kWaitBound);
        for (int i = 0; i < 60; ++i) driver->advance(0.016);
    }

    // Back from the viewer to the list, its row there again.
    void backToList(const std::string& name) {
        ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] {
            return onPresentedTop<MVTFilesManagersViewController>() == files_ && !files_->refreshing() && row(name) &&
                   !ProgressHUD::HUDForView(files_->view());
        }));
    }

    // Opens the document again and closes the viewer while it is still being read: the
    // reading is dropped, the viewer goes away and no alert shows.
    void closeWhileReading(const std::string& name) {
        viewer_.reset();
        ASSERT_TRUE(driver->tap(row(name)->button()));
        std::weak_ptr<MVTShowFileViewController> closed;
        ASSERT_TRUE(pumpUntil([&] {
            driver->advance(0.016);
            auto opened = onPresentedTop<MVTShowFileViewController>();
            closed = opened;
            return opened && opened->fileViewDemo() && opened->fileViewDemo()->isLoading() && opened->loadHud();
        }));
        ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(pumpUntil([&] {
            driver->advance(0.05);
            return BackgroundQueue::shared().isIdle() && onPresentedTop<MVTFilesManagersViewController>() == files_;
        }));
        driver->settle();
        EXPECT_TRUE(closed.expired());
        EXPECT_FALSE(driver->alert() && driver->alert()->isVisible());
        EXPECT_NE(driver->dump().find(name), std::string::npos);
    }

    // Signs the teacher in and opens 班级文件 as a finger does, its first page loaded.
    void openClassFiles() {
        files_ = openClassFilesAsTeacher();
        ASSERT_TRUE(files_);
    }
    // Searches the list for `text` as a finger and the keyboard do, until `rows` rows show.
    void search(const std::string& text, std::size_t rows) {
        ASSERT_EQ(run("tap 输入文件名/上传者姓名\ntype " + text + "\nkey return\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] { return !files_->refreshing() && shownRows().size() == rows; })) << messages.str();
    }
    // The rows the list shows now, as they are drawn (not made anew for the question).
    std::vector<std::shared_ptr<MVTFileInfoCell>> shownRows() const {
        std::vector<std::shared_ptr<MVTFileInfoCell>> rows;
        for (const auto& cell : files_->mytableview()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<MVTFileInfoCell>(cell)) rows.push_back(row);
        return rows;
    }
    // The drawn row of the file with that id, and what its button says.
    std::shared_ptr<MVTFileInfoCell> shownRow(long long id) const {
        for (const auto& row : shownRows())
            if (row->fileInfo().idNumber() == id) return row;
        return nullptr;
    }
    std::string shownButton(long long id) const {
        auto row = shownRow(id);
        return row ? row->button()->titleForState(ControlStateNormal) : "";
    }

    std::shared_ptr<MVTFilesManagersViewController> files_;
    std::shared_ptr<MVTShowFileViewController> viewer_;
    bool overlaySeen_ = false;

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
               FileStore::readFinishedTransfers("1001").size() == 2;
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

TEST_F(FilesRoadTest, ALargeSpreadsheetOpensFromTheListWithoutHoldingUpAFrame) {
    // 20,000 rows of 20 cells, each cell a shared string of its own (400,000 strings), and
    // a sheet of one row.
    std::vector<ServedDocument> sheets = {{990, "成绩汇总", "xlsx", ""}, {991, "名单", "xlsx", ""}};
    for (auto& sheet : sheets) {
        const auto path = home_ / (std::to_string(sheet.id) + ".xlsx");
        ASSERT_TRUE(testing_support::writeSharedStringSheet(path, sheet.name, sheet.id == 990 ? 20000 : 1, 20));
        sheet.bytes = *readFile(path, 64u << 20);
    }
    openListAndDownload(sheets);
    auto pageShown = [](WebView& web) { return !web.pageText().empty(); };

    // The one-row sheet first: what the app loads once, with the first document it opens,
    // is not the large one's to pay.
    open("名单", pageShown);
    ASSERT_TRUE(viewer_ && viewer_->fileViewDemo() && !viewer_->fileViewDemo()->isLoading());
    backToList("成绩汇总");

    // The large one is read under the waiting overlay (reading it on the main thread held
    // the screen for seconds), and frames are drawn while it is read. How long the main
    // thread is held meanwhile is bench_documents' figure, no verdict of this test.
    cycle->recordFrameTimes(true);
    cycle->frameTimes().clear();
    open("成绩汇总", pageShown);
    ASSERT_TRUE(viewer_ && viewer_->fileViewDemo() && !viewer_->fileViewDemo()->isLoading()) << messages.str();
    EXPECT_TRUE(overlaySeen_);
    EXPECT_GT(cycle->frameTimes().count(), 0u);

    // The first rows show; the sheet is cut after its 2,000th row.
    const std::string dump = driver->dump();
    for (const char* text : {"成绩汇总", "R1C1", "R1C2", "R2C1"})
        EXPECT_NE(dump.find(text), std::string::npos) << text;
    EXPECT_FALSE(viewer_->loadHud());
    const std::string page = viewer_->fileViewDemo()->pageText();
    EXPECT_NE(page.find("R2000C20"), std::string::npos);
    EXPECT_EQ(page.find("R2001C1"), std::string::npos);

    // Opened again and closed while it is still being read: the reading is dropped.
    backToList("成绩汇总");
    closeWhileReading("成绩汇总");
}

TEST_F(FilesRoadTest, ALongPdfOpensFromTheListWithoutHoldingUpAFrame) {
    // 6,000 pages, each red on its left half and blue on its right, with a line of text.
    const double width = 300, height = 400;
    const std::string pdf = testing_support::numberedRedAndBluePdf(6000, width, height);
    openListAndDownload({{992, "讲义", "pdf", pdf}});
    // The first page drawn: a page view with pixels, red on its left and blue on its right.
    auto firstPageShown = [](WebView& web) {
        auto pages = web.scrollView()->subviews();
        for (const auto& view : pages) {
            if (view->className() != "PdfPagesView") continue;
            for (const auto& page : view->subviews()) {
                auto picture = std::dynamic_pointer_cast<ImageView>(page);
                if (!picture || !picture->image() || page->frame().minY() > 20) continue;
                const auto image = picture->image();
                auto is = [&](double x, uint32_t colour) {
                    const uint32_t pixel = image->pixelAt(int(image->pixelWidth() * x), image->pixelHeight() / 2);
                    for (int shift : {16, 8, 0})
                        if (std::abs(int((pixel >> shift) & 0xff) - int((colour >> shift) & 0xff)) > 25) return false;
                    return true;
                };
                return is(0.25, 0xff0000) && is(0.75, 0x0000ff);
            }
        }
        return false;
    };

    // Read and its pages drawn under the waiting overlay (reading it on the main thread held
    // a turn for 400 ms), the first page shows, frames drawn on the way. How long the main
    // thread is held meanwhile is bench_documents' figure, no verdict of this test.
    cycle->recordFrameTimes(true);
    cycle->frameTimes().clear();
    open("讲义", firstPageShown);
    ASSERT_TRUE(viewer_ && viewer_->fileViewDemo() && !viewer_->fileViewDemo()->isLoading()) << messages.str();
    EXPECT_TRUE(firstPageShown(*viewer_->fileViewDemo()));
    EXPECT_TRUE(overlaySeen_);
    EXPECT_FALSE(viewer_->loadHud());
    EXPECT_GT(cycle->frameTimes().count(), 0u);
    // On the screen: the page's red left and blue right halves.
    driver->pump();
    auto screen = Renderer::render(driver->window(), {320, 568}, 1);
    const Rect shown = driver->visibleRectOf(*viewer_->fileViewDemo());
    const Color left = screen->colorAt(int(shown.minX() + shown.width() / 4), int(shown.minY() + 60));
    const Color right = screen->colorAt(int(shown.maxX() - shown.width() / 4), int(shown.minY() + 60));
    EXPECT_GT(left.r, 0.9);
    EXPECT_LT(left.b, 0.1);
    EXPECT_GT(right.b, 0.9);
    EXPECT_LT(right.r, 0.1);

    // Opened again and closed while it is still being read: the reading is dropped.
    backToList("讲义");
    closeWhileReading("讲义");
}

// A download that fails is said in the green notice under the title bar, where a person
// reads it: whole below the bar and on top of the list, for as long as it holds, and its row
// offers 下载 again at once. The retry that brings the file takes the notice away while it
// would still be showing, and the row reads 查看.
TEST_F(FilesRoadTest, AFailedDownloadIsSaidWhereItCanBeReadAndASuccessfulRetryClearsItAndTheRow) {
    service().setFault("GET", "resource/940/download", sample_service::Fault(sample_service::Fault::Outcome::ServerError, 0, 1));
    openClassFiles();
    ASSERT_EQ(shownButton(940), "下载");
    ASSERT_TRUE(driver->tap(shownRow(940)->button()));
    const std::string said = "期中复习资料.docx下载失败";
    // Until the failure is told; the person's time runs only from then on.
    ASSERT_TRUE(pumpUntil([&] { return files_->newsLabel() && files_->newsLabel()->text() == said; }));
    const double told = clock_->now();
    EXPECT_EQ(shownButton(940), "下载");

    auto bar = files_->navigationController()->navigationBar().shared_from_this();
    const double barBottom = bar->convertRectTo(bar->bounds(), nullptr).maxY();
    auto notice = files_->newsLabel();
    // Where the notice is drawn in the window now.
    auto drawn = [&] { return notice->superview()->convertRectTo(notice->presentation().frame(), nullptr); };
    auto readable = [&] {
        driver->pump();
        const Rect shown = drawn();
        if (shown.minY() < barBottom || !notice->superview() || notice->presentation().alpha < 1) return false;
        if (driver->dump().find(said) == std::string::npos) return false;
        // Its green over the list, where the bar does not reach.
        auto screen = Renderer::render(driver->window(), {320, 568}, 1);
        const Color left = screen->colorAt(int(shown.minX() + 3), int(shown.midY()));
        return std::abs(left.r - 58 / 255.0) < 0.05 && std::abs(left.g - 145 / 255.0) < 0.05 &&
               std::abs(left.b - 32 / 255.0) < 0.05;
    };
    driver->advance(shell::kDropNoticeFall);
    EXPECT_TRUE(readable()) << drawn().minY() << " under a bar ending at " << barBottom;
    driver->advance(shell::kDropNoticeHold / 2);
    EXPECT_TRUE(readable()) << drawn().minY();

    // The retry, while the notice still shows: the file comes whole, the notice goes.
    ASSERT_TRUE(driver->tap(shownRow(940)->button()));
    ASSERT_TRUE(pumpUntil([&] { return shownButton(940) == "查看"; })) << shownButton(940);
    EXPECT_LT(clock_->now() - told, shell::kDropNoticeFall + shell::kDropNoticeHold);
    driver->pump();
    EXPECT_FALSE(notice->superview());
    EXPECT_EQ(driver->dump().find("下载失败"), std::string::npos);
    EXPECT_TRUE(fileExists(MVTDownLoadViewController::downloadsFolder("1001") + "/940^期中复习资料.docx"));
}

// A failure nobody retries: the notice stays readable through its hold, then rises out of
// sight and leaves the screen; nothing behind the bar still says it.
TEST_F(FilesRoadTest, AFailedDownloadsNoticeLeavesTheScreenAfterItWasRead) {
    service().setFault("GET", "resource/937/download", sample_service::Fault(sample_service::Fault::Outcome::ServerError));
    openClassFiles();
    ASSERT_TRUE(driver->tap(shownRow(937)->button()));
    ASSERT_TRUE(pumpUntil([&] { return files_->newsLabel() && files_->newsLabel()->text() == "安全须知.txt下载失败"; }));
    auto notice = files_->newsLabel();
    driver->advance(shell::kDropNoticeFall + shell::kDropNoticeHold - 0.1);
    EXPECT_TRUE(notice->superview());
    EXPECT_NE(driver->dump().find("安全须知.txt下载失败"), std::string::npos);
    driver->advance(shell::kDropNoticeRise + 0.2);
    EXPECT_FALSE(notice->superview());
    EXPECT_EQ(driver->dump().find("下载失败"), std::string::npos);
    EXPECT_EQ(shownButton(937), "下载");
}

// Two files filed as 3/15作业 and 4/15作业 both show as 15作业.docx, and each downloads into
// a copy of its own: downloading one leaves the other offering 下载, and each opens its own
// content.
TEST_F(FilesRoadTest, TwoFilesNamedAlikeEachDownloadAndOpenTheirOwnContent) {
    openClassFiles();
    search("15作业", 2);
    for (const long long id : {921, 920}) {
        ASSERT_TRUE(shownRow(id)) << id;
        EXPECT_EQ(shownRow(id)->nameLabel()->text(), "15作业.docx");
        EXPECT_EQ(shownButton(id), "下载");
    }
    ASSERT_TRUE(driver->tap(shownRow(921)->button()));
    ASSERT_TRUE(waitFor([&] { return shownButton(921) == "查看"; })) << messages.str();
    EXPECT_EQ(shownButton(920), "下载") << "the other file is not downloaded yet";
    ASSERT_TRUE(driver->tap(shownRow(920)->button()));
    ASSERT_TRUE(waitFor([&] { return shownButton(920) == "查看"; })) << messages.str();

    const std::string folder = MVTDownLoadViewController::downloadsFolder("1001");
    EXPECT_TRUE(readFile(folder + "/921^15作业.docx") == testing_support::sampleLibraryFile("homework-0315.docx"));
    EXPECT_TRUE(readFile(folder + "/920^15作业.docx") == testing_support::sampleLibraryFile("homework-0415.docx"));
    struct Opened {
        long long id;
        const char* shows;
        const char* notShown;
    } opened[] = {{921, "3月15日作业", "4月15日作业"}, {920, "4月15日作业", "3月15日作业"}};
    for (const auto& o : opened) {
        SCOPED_TRACE(o.id);
        // Covered by a viewer, the list ends its search: it is searched again.
        if (!shownRow(o.id)) search("15作业", 2);
        ASSERT_EQ(shownButton(o.id), "查看");
        ASSERT_TRUE(driver->tap(shownRow(o.id)->button()));
        ASSERT_TRUE(waitFor([&] {
            viewer_ = onPresentedTop<MVTShowFileViewController>();
            return viewer_ && viewer_->fileViewDemo() && !viewer_->fileViewDemo()->isLoading() &&
                   !viewer_->fileViewDemo()->pageText().empty();
        })) << messages.str();
        EXPECT_EQ(viewer_->title(), "15作业.docx");
        const std::string dump = driver->dump();
        EXPECT_NE(dump.find(o.shows), std::string::npos);
        EXPECT_EQ(dump.find(o.notShown), std::string::npos);
        ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] { return onPresentedTop<MVTFilesManagersViewController>() == files_ && !files_->refreshing(); }));
    }
}

// What teachers share that looks like something else downloads and opens as the document
// it is: a sheet saved as a web page, a text holding HTML, a JSON file.
TEST_F(FilesRoadTest, DocumentsThatLookLikeWebPagesOrJsonDownloadAndOpen) {
    openClassFiles();
    struct Document {
        const char* search;
        long long id;
        const char* stored;
        const char* file;
    } documents[] = {
        {"期末成绩单", 919, "919^期末成绩单.xls", "scores-webpage.xls"},
        {"家长会通知", 918, "918^家长会通知.txt", "notice-html.txt"},
        {"座位表", 917, "917^座位表.json", "seating.json"},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.search);
        search(d.search, 1);
        ASSERT_TRUE(driver->tap(shownRow(d.id)->button()));
        ASSERT_TRUE(waitFor([&] { return shownButton(d.id) == "查看"; })) << messages.str();
        const std::string path = MVTDownLoadViewController::downloadsFolder("1001") + "/" + d.stored;
        EXPECT_TRUE(readFile(path) == testing_support::sampleLibraryFile(d.file));
        EXPECT_EQ(driver->dump().find("下载失败"), std::string::npos);
        // Its 查看 opens the viewer on it.
        ASSERT_TRUE(driver->tap(shownRow(d.id)->button()));
        ASSERT_TRUE(waitFor([&] {
            viewer_ = onPresentedTop<MVTShowFileViewController>();
            return viewer_ != nullptr;
        })) << messages.str();
        EXPECT_EQ(viewer_->unEncodingURL(), path);
        if (d.id == 918) {
            // A text is shown as text: its markup is what it says.
            ASSERT_TRUE(waitFor([&] { return viewer_->fileViewDemo() && !viewer_->fileViewDemo()->isLoading(); }));
            EXPECT_NE(driver->dump().find("<p>家长会通知</p>"), std::string::npos);
        }
        AlertView::clearVisible();
        ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
        // Covered by the viewer, the list ended its search and loaded its first page again.
        ASSERT_TRUE(waitFor([&] { return onPresentedTop<MVTFilesManagersViewController>() == files_ && !files_->refreshing(); }));
    }
}

TEST_F(FilesRoadTest, ABigPhotoOpensFromTheListWithoutHoldingUpAFrame) {
    // A phone's photo of 4000 x 3000 in the four colours of the test picture, grain in every
    // pixel so that its decoding costs what a real photo's does.
    const int width = 4000, height = 3000;
    const auto quarters = testing_support::quarters(width, height);
    const auto path = home_ / "photo.jpg";
    ASSERT_TRUE(testing_support::writeJpeg(path, {.width = width, .height = height, .quality = 92}, [&](int x, int y) {
        const uint32_t grain = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 27;  // 0..31
        const uint32_t rgb = quarters(x, y);
        auto channel = [&](int shift) {
            const int value = int((rgb >> shift) & 0xff) + (int(grain) - 16);
            return uint32_t(std::clamp(value, 0, 255)) << shift;
        };
        return channel(16) | channel(8) | channel(0);
    }));
    const std::string photo = *readFile(path, 64u << 20);
    openListAndDownload({{993, "运动会合影", "jpg", photo}});
    auto pictureShown = [](WebView& web) {
        for (const auto& view : web.scrollView()->subviews())
            if (auto picture = std::dynamic_pointer_cast<ImageView>(view); picture && picture->image()) return true;
        return false;
    };

    // Read and decoded off the main thread (decoded twice on it, a turn held the screen
    // still for 230 ms; how long the main thread is held now is the photo benchmark's
    // figure), frames drawn on the way.
    cycle->recordFrameTimes(true);
    cycle->frameTimes().clear();
    open("运动会合影", pictureShown);
    ASSERT_TRUE(viewer_ && viewer_->fileViewDemo() && !viewer_->fileViewDemo()->isLoading()) << messages.str();
    EXPECT_TRUE(pictureShown(*viewer_->fileViewDemo()));
    EXPECT_FALSE(viewer_->loadHud());
    EXPECT_GT(cycle->frameTimes().count(), 0u);
    // On the screen: the photo's four quarters where the viewer shows it.
    driver->pump();
    auto screen = Renderer::render(driver->window(), {320, 568}, 1);
    const Rect shown = driver->visibleRectOf(*viewer_->fileViewDemo());
    const std::string seen = testing_support::quartersIn(shown.width(), shown.width() * height / width, [&](int x, int y) {
        return screen->pixelAt(int(shown.minX()) + x, int(shown.minY()) + y);
    });
    EXPECT_EQ(seen, "rgwb");
}

}  // namespace

namespace {

// Two accounts on one home: each launch starts at the login screen, where an account signs
// in; both are then remembered for 账号管理.
class FilesSwitchRoadTest : public FilesRoadTest {
protected:
    // A download waits for its bytes as long as the road takes, whatever the scripts' waits.
    void SetUp() override {
        FilesRoadTest::SetUp();
        MVTDownloadTask::setIdleTimeout(600);
    }
    void TearDown() override {
        MVTDownloadTask::setIdleTimeout(5);
        FilesRoadTest::TearDown();
    }
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
    // Switches to the remembered account `user` on 我 → 账号管理, as a finger does.
    void switchTo(const std::string& user, const std::string& id) {
        for (int i = 0; i < 8 && (tabBar()->presentedViewController() || driver->alert()); ++i) {
            while (driver->alert()) driver->pressAlertButton(0);
            if (tabBar()->presentedViewController()) {
                ASSERT_TRUE(driver->goBack());
            }
            driver->settle();
        }
        ASSERT_EQ(run("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + user + "\ntap " + user + "\n"), 0)
            << messages.str();
        ASSERT_TRUE(waitFor([&id] { return MVTAccount::sharedInstance().userId() == std::optional<std::string>(id); }))
            << messages.str();
        driver->settle();
    }
    // The school's advert that a parent's home brings as its reply comes, closed by its cross
    // as a person does before touching the tabs under it.
    void closeTheParentsAdvert() {
        std::shared_ptr<MVTActivitiesViewController> overlay;
        ASSERT_TRUE(waitFor([&] {
            auto stack = tabBar()->viewControllers().front()->asNavigationController();
            auto home = stack ? std::dynamic_pointer_cast<MVTHomeViewController>(stack->viewControllers().front()) : nullptr;
            overlay = home ? home->activitiesViewController() : nullptr;
            return overlay && overlay->isViewLoaded() && overlay->view()->superview();
        })) << messages.str();
        ASSERT_TRUE(driver->tap(overlay->closeButton()));
        ASSERT_TRUE(waitFor([&] { return !overlay->view()->superview(); }));
    }
    // 班级文件 opened from 发现, then its 文件列表: the transfer screen.
    std::shared_ptr<MVTDownLoadViewController> openTheTransfers() {
        EXPECT_EQ(run("tap 发现\nwait 1\ntap 班级文件\nwait 1\nwaitfor 文件列表\ntap 文件列表\nwait 1\n"), 0) << messages.str();
        std::shared_ptr<MVTDownLoadViewController> transfers;
        EXPECT_TRUE(waitFor([&] { return (transfers = onPresentedTop<MVTDownLoadViewController>()) != nullptr; }));
        return transfers;
    }
};

// The teacher's download is under way when 李明家长 is switched to on 账号管理: 李明家长's transfer
// screen shows nothing of it (he can neither see nor cancel it), and nothing of it is
// written or recorded while he is signed in; back on the teacher, it comes whole and is his.
TEST_F(FilesSwitchRoadTest, ADownloadUnderWayAtASwitchIsNeitherShownToTheNextAccountNorFinishedForIt) {
    // The file's requests are held at the service until the test lets them go.
    struct Gate {
        std::shared_ptr<sample_service::Hold> hold = std::make_shared<sample_service::Hold>();
        std::atomic<int> waiting{0}, answered{0};
    };
    auto gate = std::make_shared<Gate>();
    auto served = service().handlerFor("GET", "resource/%@/download");
    service().route("GET", "resource/%@/download", [this, gate, served](const sample_service::RecordedRequest& request) {
        const bool held = request.arguments.at(0) == "940";
        if (held) {
            ++gate->waiting;
            service().wait(gate->hold);
        }
        auto reply = served(request);
        if (held) ++gate->answered;
        return reply;
    });
    const std::string teachers = MVTDownLoadViewController::downloadsFolder("1001") + "/940^期中复习资料.docx";
    signIn("parent", "parent123");
    openClassFiles();
    ASSERT_TRUE(driver->tap(shownRow(940)->button()));
    ASSERT_TRUE(pumpUntil([&] { return gate->waiting.load() > 0; }));

    switchTo("parent", "3001");
    closeTheParentsAdvert();
    auto transfers = openTheTransfers();
    ASSERT_TRUE(transfers);
    EXPECT_EQ(transfers->downloadingTable()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(driver->dump().find("期中复习资料"), std::string::npos) << "the teacher's download on 李明家长's screen";
    // The held reply comes now, while 李明家长 is signed in: nothing of it is kept.
    gate->hold->release();
    ASSERT_TRUE(pumpUntil([&] { return gate->answered.load() > 0; }));
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    EXPECT_FALSE(fileExists(teachers));
    EXPECT_TRUE(FileStore::readFinishedTransfers("1001").empty());
    EXPECT_TRUE(FileStore::readFinishedTransfers("3001").empty());
    EXPECT_EQ(driver->dump().find("期中复习资料"), std::string::npos);

    // Back on the teacher: his download again, from its first byte, whole, and his.
    switchTo("teacher", "1001");
    transfers = openTheTransfers();
    ASSERT_TRUE(transfers);
    ASSERT_TRUE(waitFor([&] { return fileExists(teachers) && transfers->tasks().empty(); })) << messages.str();
    ASSERT_EQ(run("tap 已完成\nwait 1\n"), 0) << messages.str();
    EXPECT_NE(driver->dump().find("期中复习资料"), std::string::npos);
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), 1u);
    EXPECT_TRUE(FileStore::readFinishedTransfers("3001").empty());
}

}  // namespace

namespace {

// The teacher uploads a photo of the library to the class files, whole; then the same photo
// again, and the program quits while the link breaks before the service took it. At the next
// start the upload is looked for among the files newer than the newest before it went: the
// earlier copy of the same name and size is not it, so it is shown failed, and goes again
// once the person chooses 重新上传; the transfer screen then lists two finished uploads,
// nothing in progress, and the library holds both.
TEST_F(FilesRoadTest, APhotoUploadCutByAQuitBeforeTheServiceTookItGoesOnceByItsRow) {
    const std::filesystem::path library = home_ / PhotoLibrary::kHomeFolder;
    std::filesystem::create_directories(library);
    std::ofstream(library / "合影.png", std::ios::binary) << Image::imageWithColor(Color::rgb255(60, 160, 90), {12, 9})->pngData();
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, PhotoLibrary::assetsInFolder(library));
    const std::string save = "/services/norvo/user/1001/class/lib/save";
    auto saves = [&] {
        std::size_t n = 0;
        for (const auto& request : service().requests()) n += request.path == save;
        return n;
    };
    auto openTheClassFiles = [&] {
        ASSERT_EQ(run("tap 发现\nwait 1\ntap 班级文件\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] {
            files_ = onPresentedTop<MVTFilesManagersViewController>();
            return files_ && !files_->allDataArray().empty() && !files_->refreshing();
        })) << messages.str();
    };
    auto uploadThePhoto = [&] {
        ASSERT_EQ(run("tap +\nwait 1\ntap 上传照片\nwait 1\n"), 0) << messages.str();
        std::shared_ptr<MVTUpLoadViewController> upload;
        ASSERT_TRUE(waitFor([&] {
            auto stack = std::dynamic_pointer_cast<NavigationController>(files_->presentedViewController());
            upload = stack ? std::dynamic_pointer_cast<MVTUpLoadViewController>(stack->topViewController()) : nullptr;
            return upload != nullptr;
        })) << messages.str();
        ASSERT_EQ(run("tap addPic\nwait 1\ntap #1\ntap 完成\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] { return upload->pickCount() == 1 && upload->pickImage(0); })) << messages.str();
        ASSERT_EQ(run("tap 上传\n"), 0) << messages.str();
    };
    auto named = [](const Json& list) {
        int n = 0;
        for (const auto& file : list) n += textOf(file, "resName") == "来自iPhone的1照片";
        return n;
    };

    signIn("teacher", "teacher123");
    openTheClassFiles();
    uploadThePhoto();
    ASSERT_TRUE(waitFor([] { return FileStore::readFinishedTransfers("1001").size() == 1; })) << messages.str();
    // Held at the service until the app has quit; then the link breaks before it acted.
    sample_service::Fault broken(sample_service::Fault::Outcome::CloseBeforeActing, 0, 1);
    broken.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", "services/norvo/user/%@/class/lib/save", broken);
    uploadThePhoto();
    ASSERT_TRUE(waitFor([&] { return saves() == 2; })) << messages.str();

    quit();
    service().clearFaults();
    broken.hold->release();
    start();
    ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
    // Seen not taken, it does not go by itself: its row among the transfers shows it failed.
    ASSERT_TRUE(waitFor([] {
        const auto tasks = MVTDownLoadViewController::shareDownLoadViewController()->tasks();
        return tasks.size() == 1 && tasks.front()->isFailed();
    })) << messages.str();
    EXPECT_EQ(saves(), 2u);
    // The person sends it again from its row among the class files' transfers: 重新上传.
    ASSERT_EQ(run("tap 发现\nwait 1\ntap 班级文件\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] {
        files_ = onPresentedTop<MVTFilesManagersViewController>();
        return files_ && !files_->allDataArray().empty() && !files_->refreshing();
    })) << messages.str();
    ASSERT_EQ(run("tap 文件列表\nwait 1\n"), 0) << messages.str();
    {
        auto transfers = onPresentedTop<MVTDownLoadViewController>();
        ASSERT_TRUE(transfers);
        auto cell = transfers->downloadingTable()->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
        ASSERT_TRUE(cell && driver->tap(cell));
        ASSERT_TRUE(waitFor([this] { return driver->alert() != nullptr; }));
        EXPECT_EQ(driver->alert()->title(), "上传失败");
        ASSERT_TRUE(driver->pressAlertButton(0));  // 重新上传
        ASSERT_TRUE(driver->goBack());
        driver->settle();
    }
    ASSERT_TRUE(waitFor([] {
        return FileStore::readFinishedTransfers("1001").size() == 2 &&
               MVTDownLoadViewController::shareDownLoadViewController()->tasks().empty();
    })) << messages.str();
    EXPECT_EQ(saves(), 3u);
    EXPECT_EQ(named(serviceGet("user/1001/class/lib/list", {{"limit", "100"}})), 2);

    // What the person sees, back in the library: nothing in progress, both finished, both in
    // the library.
    ASSERT_EQ(run("tap 文件列表\nwait 1\n"), 0) << messages.str();
    auto transfers = onPresentedTop<MVTDownLoadViewController>();
    ASSERT_TRUE(transfers);
    EXPECT_EQ(transfers->downloadingTable()->numberOfRowsInSection(0), 0);
    ASSERT_EQ(run("tap 已完成\nwait 1\nexpect 来自iPhone的1照片.png\n"), 0) << messages.str();
    EXPECT_EQ(transfers->finishedTable()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    files_->getDataObjects("");
    ASSERT_TRUE(waitFor([&] { return !files_->refreshing(); }));
    int listed = 0;
    for (const auto& file : files_->allDataArray()) listed += filesShownName(file.resName) == "来自iPhone的1照片";
    EXPECT_EQ(listed, 2);
}

}  // namespace
