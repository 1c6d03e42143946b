// Every route that answers with a file, as the screens fetch it. The real files are stored
// and open, whatever they look like: a sheet an office suite saved as a web page, a text
// holding HTML, a JSON file. What is not the file keeps nothing: the service's not-found
// text or an error status, a body cut short or of another size than its list says, a page
// where a voice or a picture belongs, a page, JSON or a cut body where a file of a format
// with a signature belongs (a zip, an Office file, a PDF, a movie ...), a disk that is full
// or read-only; the person is told once, and the next tap (a space opened again) fetches
// the file.

#include "RoadFixture.h"
#include "albums/AlbumCommon.h"
#include "files/MVTDownLoadViewController.h"
#include "files/MVTFileInfoCell.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTGroupFilesViewController.h"
#include "files/MVTShowFileViewController.h"
#include "me/SettingsStore.h"
#include "me/MVTTimeSpaceViewController.h"
#include "parts/PostRecord.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "shell/MVTWebViewController.h"
#include "shell/NetworkBannerView.h"
#include "shell/ResourceToken.h"
#include "shell/ViewViewController.h"
#include "shell/myTableView.h"
#include "shell/VoicePlayer.h"
#include "shell/myNavigationController.h"
#include "support/AppProcess.h"
#include "support/FfmpegClips.h"
#include "support/PdfWriter.h"
#include "support/PeerPrograms.h"
#include "support/PhotoWriters.h"
#include "support/RarWriter.h"

#include "core/FileDownload.h"
#include "core/MVTDownLoadView.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/HttpEngine.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;
using sample_service::Fault;
using sample_service::Reply;

namespace {

std::string fileBytes(const fs::path& path) { return readFile(path).value_or("<none>"); }

using testing_support::sampleFile;
using testing_support::sampleLibraryFile;

// Hidden temporary files of downloads anywhere below `folder`.
std::vector<fs::path> temporaryFilesBelow(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (download::isTemporaryName(it->path().filename().string())) found.push_back(it->path());
    return found;
}

// A file as the service hands it out: its name and type, its bytes, the type header they
// come under, and a text its page shows once it opens (empty: its page opens on the stored
// file, whatever the viewer makes of it).
struct Served {
    std::string what;
    std::string name;
    std::string suffix;
    std::string bytes;
    std::string contentType;
    std::string shows;
};

// What a route fetches: any document, or a kind the app checks.
enum class Kind { Document, Voice, Picture };

// A route that answers with a file, as one screen fetches it: what its tap starts for a
// file (and the size a list gives it), where the file is kept, when the fetch has ended,
// what the screen said of a failure since the tap, and how the stored file opens.
struct FileRoute {
    std::string name;
    Kind kind = Kind::Document;
    std::string path;  // the route's path for this file, as the service sees it
    Served file;       // the file the service answers with when all is well
    std::function<fs::path(const Served&)> target;
    std::function<void(const Served&, std::uintmax_t listedSize)> tap;
    std::function<bool()> ended;
    std::function<int()> saidSinceTap;
    // Whether the screen says a word of a failure (a picture's placeholder just stays).
    bool saysFailure = true;
    // Whether a list gives the file's size (the class and group libraries).
    bool listsSize = false;
    // Opens the stored file as its screen does: the page that shows it and the file it was
    // opened on (nothing where the screen opens no page).
    std::function<std::pair<std::shared_ptr<WebView>, std::string>(const Served&)> open;
    // The button the file's row shows now (the libraries), else nothing.
    std::function<std::string()> rowShows;
};

// How the service or the disk fails a fetch.
struct FetchFault {
    std::string name;
    std::function<void(sample_service::SampleService&, const FileRoute&)> serve;
    int storage = 0;  // the disk's error for the target's folder (ENOSPC full, EROFS read-only)
    // Only where a list gives the file's size: it gives more bytes than come.
    bool listsMore = false;
    // Only where the route's kind is checked (a voice, a picture).
    bool kindChecked = false;
};

class DownloadRoutesTest : public testing_support::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        download::setStorageFaultTeller([this](download::Outcome fault) { told_.push_back(fault); });
        MVTAccount::sharedInstance().setUserId("1001");
        MVTAccount::sharedInstance().setRole("teacher");
        MVTAccount::sharedInstance().setClassId("11,12");
        driver = std::make_unique<UiDriver>();
        host_ = std::make_shared<ViewViewController>();
        hostStack_ = myNavigationController::withRoot(host_);
        driver->show(hostStack_);
        driver->settle();
        // The two libraries, each on a stack of its own, with a list the tests fill.
        classFiles_ = std::make_shared<MVTFilesManagersViewController>();
        classStack_ = myNavigationController::withRoot(classFiles_);
        groupFiles_ = std::make_shared<MVTGroupFilesViewController>();
        groupFiles_->setForumId("601");
        groupFiles_->setFieldId("3");
        groupFiles_->setIsmanager("0");
        groupStack_ = myNavigationController::withRoot(groupFiles_);
    }
    void TearDown() override {
        download::setStorageFaultTeller(nullptr);
        MVTDownLoadViewController::resetForTesting();
        AlertView::clearVisible();
        host_.reset();
        RoadTest::TearDown();
    }

    // What the overlay of an attachment list said (its alerts go to this handler).
    std::shared_ptr<AttachmentDownloadOverlay> overlay(AttachmentDownloadOverlay::Options options,
                                                      std::vector<std::string>& said) {
        auto made = AttachmentDownloadOverlay::make(host_, options, [](const std::string&) {});
        made->setMessageHandler([&said](const std::string& text) { said.push_back(text); });
        return made;
    }
    // Closes whatever a screen opened, back to the screen itself.
    void closePages() {
        if (host_->presentedViewController()) host_->dismissViewController(false);
        for (auto& stack : {classStack_, groupStack_})
            if (stack->viewControllers().size() > 1) stack->popToRootViewController(false);
        AlertView::clearVisible();
        driver->settle();
    }

    // A library route: the row of one file in the class or the group library, its 下载
    // tapped by a finger.
    FileRoute libraryRoute(const std::string& name, const std::string& id, std::shared_ptr<FileLibraryScreen> screen,
                           std::shared_ptr<myNavigationController> stack, const std::string& listPath, bool group) {
        const std::string library = MVTDownLoadViewController::downloadsFolder("1001");
        FileRoute route;
        route.name = name;
        route.path = "/resource/" + id + "/download";
        route.file = {"the library's zip", "作业答案", "zip", sampleFile("homework.zip"), "application/zip", ""};
        route.listsSize = true;
        route.target = [library, id](const Served& file) {
            return fs::path(library) / (id + "^" + file.name + "." + file.suffix);
        };
        auto row = [this, screen]() -> std::shared_ptr<MVTFileInfoCell> {
            for (const auto& cell : screen->mytableview()->visibleCells())
                if (auto file = std::dynamic_pointer_cast<MVTFileInfoCell>(cell)) return file;
            return nullptr;
        };
        route.tap = [this, screen, stack, listPath, group, id, row](const Served& file, std::uintmax_t listed) {
            const nlohmann::json item = {{"id", std::stoll(id)},     {"rid", std::stoll(id) + 100000},
                                         {"resName", file.name},     {"suffix", file.suffix},
                                         {"size", listed},           {"name", "王老师"},
                                         {"dateline", 1767600000}};
            const nlohmann::json items = nlohmann::json::array({item});
            service().setReply("GET", listPath, Reply::json(group ? nlohmann::json{{"list", items}} : items));
            driver->show(stack);
            driver->settle();
            // The list as it is now (a load still on its way when the screen came back may
            // have brought the one before).
            ASSERT_TRUE(waitFor([&] {
                if (screen->refreshing()) return false;
                if (screen->allDataArray().size() == 1 &&
                    visibleTextOf(screen->allDataArray().front().raw, "resName") == file.name &&
                    screen->allDataArray().front().size == item["size"] && row())
                    return true;
                screen->getDataObjects("");
                return false;
            }));
            if (screen->newsLabel()) screen->newsLabel()->setText("");
            ASSERT_EQ(row()->button()->titleForState(ControlStateNormal), "下载");
            ASSERT_TRUE(driver->tap(row()->button()));
        };
        route.ended = [] { return MVTDownLoadViewController::shareDownLoadViewController()->tasks().empty(); };
        route.saidSinceTap = [screen] {
            return screen->newsLabel() && screen->newsLabel()->text().ends_with("下载失败") ? 1 : 0;
        };
        route.rowShows = [row] { return row() ? row()->button()->titleForState(ControlStateNormal) : ""; };
        route.open = [this, screen, row](const Served&) -> std::pair<std::shared_ptr<WebView>, std::string> {
            if (!row() || !driver->tap(row()->button())) return {};
            std::shared_ptr<MVTShowFileViewController> viewer;
            if (!waitFor([&] {
                    viewer = std::dynamic_pointer_cast<MVTShowFileViewController>(
                        screen->navigationController()->topViewController());
                    return viewer != nullptr;
                }))
                return {};
            return {viewer->fileViewDemo(), viewer->unEncodingURL()};
        };
        return route;
    }

    // A route of a kind the app checks (a voice, a picture), its file kept in one place;
    // `said` counts the screen's words of a failure since the tap (none: it says nothing).
    static FileRoute checkedRoute(std::string name, Kind kind, std::string path, Served file, fs::path target,
                                  std::function<void()> tap, std::function<bool()> ended,
                                  std::function<int()> said = {}) {
        FileRoute route;
        route.name = std::move(name);
        route.kind = kind;
        route.path = std::move(path);
        route.file = std::move(file);
        route.target = [target](const Served&) { return target; };
        route.tap = [tap](const Served&, std::uintmax_t) { tap(); };
        route.ended = std::move(ended);
        route.saysFailure = static_cast<bool>(said);
        route.saidSinceTap = said ? std::move(said) : [] { return 0; };
        return route;
    }

    // The file routes and the screens that fetch them.
    std::vector<FileRoute> routes() {
        std::vector<FileRoute> all;
        const std::string voice = sampleFile("voice-1s.amr");
        const std::string picture = sampleFile("feed/881001.png");
        const fs::path downloads = fs::path(MVTPublicMethod::getPathByFileName("x", "x")).parent_path();

        // Attachments of notices, homework and the course centre: opened in the web page
        // screen.
        {
            FileRoute route;
            route.name = "an attachment (resource/%@/download)";
            route.path = "/resource/991001/download";
            route.file = {"the attachment's zip", "作业", "zip", sampleFile("homework.zip"), "application/zip", ""};
            route.target = [downloads](const Served& file) {
                return downloads / ("attachs_991001." + file.suffix);
            };
            route.tap = [this](const Served& file, std::uintmax_t) {
                driver->show(hostStack_);
                attachmentSaid_.clear();
                attachments_->toDownLoadAttachsWith("991001", file.suffix, file.name + "." + file.suffix);
            };
            route.ended = [this] { return !attachments_->attDownloading(); };
            route.saidSinceTap = [this] { return static_cast<int>(attachmentSaid_.size()); };
            route.open = [this](const Served&) -> std::pair<std::shared_ptr<WebView>, std::string> {
                auto stack = host_->presentedViewController();
                auto page = stack && stack->asNavigationController()
                                ? std::dynamic_pointer_cast<MVTWebViewController>(
                                      stack->asNavigationController()->topViewController())
                                : nullptr;
                if (!page || !page->web()) return {};
                return {page->web(), page->web()->request().url()};
            };
            all.push_back(route);
        }
        // A lesson's voice from the course homework list: kept as AMR, its WAV opened.
        all.push_back(checkedRoute("a lesson's voice (resource/%@/download)", Kind::Voice, "/resource/991002/download",
                                   {"a voice", "朗读", "amr", voice, "audio/amr", ""}, downloads / "attachs_991002.amr",
                                   [this] {
                                       driver->show(hostStack_);
                                       lessonSaid_.clear();
                                       lessons_->toDownLoadAttachsWith("991002", "amr", "朗读");
                                   },
                                   [this] { return !lessons_->attDownloading(); },
                                   [this] { return static_cast<int>(lessonSaid_.size()); }));
        // A voice of a post, a comment or a chat message. The voice lists say "音频下载失败"
        // (or nothing) for a failure; a fault the downloader told needs no word of theirs.
        all.push_back(checkedRoute(
            "a voice (resource/%@/download)", Kind::Voice, "/resource/991003/download",
            {"a voice", "语音", "amr", voice, "audio/amr", ""}, post::voiceFile("991003"),
            [this] {
                voiceWords_.clear();
                voiceToken_ = NotificationCenter::defaultCenter().addObserver("991003", [this](const Notification& n) {
                    voiceWords_.push_back(isToldStorageFault(n.userInfo) ? "told" : textOf(n.object));
                });
                VoicePlayer::downloadVoice(ServiceAddress::resourceDownloadUrl("991003", shell::getTokenWith("991003")),
                                           post::voiceFile("991003"), "991003");
            },
            [this] { return !voiceWords_.empty(); },
            [this] { return static_cast<int>(std::count(voiceWords_.begin(), voiceWords_.end(), "downloadFailed")); }));
        // Class and group files, from their rows' 下载, with the size their lists give.
        all.push_back(libraryRoute("a class file (resource/%@/download)", "991004", classFiles_, classStack_,
                                   "/services/norvo/user/1001/class/lib/list", false));
        all.push_back(libraryRoute("a group file (resource/%@/download)", "991008", groupFiles_, groupStack_,
                                   "/services/norvo/forum/1001/601/3/lib/list", true));
        // Pictures say nothing of a failure: their placeholder stays. Album pictures (a
        // thumbnail, and the whole picture), an avatar, and a space's cover.
        const Served photo{"a picture", "照片", "png", picture, "image/png", ""};
        auto idle = [] { return BackgroundQueue::shared().isIdle() && HttpEngine::shared().activeCount() == 0; };
        for (const auto& [name, id, url] :
             {std::tuple<std::string, std::string, std::string>{"an album thumbnail (resource/view/img_thumb/%@)",
                                                                "991005", albums::thumbnailUrl("991005", "m")},
              {"an album picture (resource/%@/download)", "991006", albums::downloadUrl("991006")}}) {
            const fs::path cache = downloads / ("album_" + id + ".png");
            all.push_back(checkedRoute(
                name, Kind::Picture,
                id == "991005" ? "/resource/view/img_thumb/991005" : "/resource/991006/download", photo, cache,
                [this, url, cache] {
                    pictureEnded_ = false;
                    albums::fetchPicture(url, cache.string(), [this](std::shared_ptr<Image>) { pictureEnded_ = true; }, 0);
                },
                [this] { return pictureEnded_; }));
        }
        const std::string avatar = "/" + ServiceAddress::avatarUrl("991007").substr(ServiceAddress::baseUrl().size());
        all.push_back(checkedRoute("an avatar (avatar route)", Kind::Picture, avatar.substr(0, avatar.find('?')), photo,
                                   MVTPublicMethod::getPathByFileName("991007", "png"),
                                   [this] {
                                       avatarView_ = std::make_shared<ImageView>(Rect(0, 0, 40, 40));
                                       avatarView_->setAccessibilityHint("991007");
                                       std::weak_ptr<View> view = avatarView_;
                                       dispatchBackground([view] { MVTPublicMethod::getFaceImage(view); });
                                   },
                                   idle));
        // The space fetches its cover when the cover's version is new to it: each visit
        // finds a newer one than it kept.
        all.push_back(checkedRoute("a space's cover (space/%@/frontcover)", Kind::Picture, "/space/991009/frontcover",
                                   photo, SettingsStore::coverFile("991009"),
                                   [this] {
                                       service().setReply(
                                           "GET", "/services/norvo/user/1001/space/991009/feed/list",
                                           Reply::json({{"spaceInfo", {{"dateline", 1767600000 + ++coverVersion_}}},
                                                        {"list", nlohmann::json::array()}}));
                                       space_ = std::make_shared<MVTTimeSpaceViewController>();
                                       space_->setUserDict(SpaceOwner::fromJson({{"id", "991009"}, {"name", "李明"}}));
                                       driver->show(myNavigationController::withRoot(space_));
                                   },
                                   idle));
        return all;
    }

    // One fetch of `file` on `route`, the list giving `listed` bytes, until it has ended.
    void fetch(const FileRoute& route, const Served& file, std::uintmax_t listed) {
        told_.clear();
        route.tap(file, listed);
        ASSERT_TRUE(waitFor(route.ended));
        ASSERT_TRUE(waitForReplies());
        driver->settle();
    }

    std::shared_ptr<ViewViewController> host_;
    std::shared_ptr<myNavigationController> hostStack_, classStack_, groupStack_;
    std::shared_ptr<MVTFilesManagersViewController> classFiles_;
    std::shared_ptr<MVTGroupFilesViewController> groupFiles_;
    std::shared_ptr<AttachmentDownloadOverlay> attachments_, lessons_;
    std::vector<std::string> attachmentSaid_, lessonSaid_;
    std::vector<std::string> voiceWords_;
    ObserverToken voiceToken_;
    bool pictureEnded_ = false;
    std::shared_ptr<ImageView> avatarView_;
    std::shared_ptr<MVTTimeSpaceViewController> space_;
    int coverVersion_ = 0;
    std::vector<download::Outcome> told_;
};

// What teachers share that looks like something else: each is a document all the same.
std::vector<Served> lookalikeDocuments() {
    return {
        {"a sheet saved as a web page", "期末成绩单", "xls", sampleLibraryFile("scores-webpage.xls"),
         "text/html; charset=utf-8", ""},
        {"a text holding HTML", "家长会通知", "txt", sampleLibraryFile("notice-html.txt"), "text/html",
         "<p>家长会通知</p>"},
        {"a JSON file", "座位表", "json", sampleLibraryFile("seating.json"), "application/json", ""},
    };
}

TEST_F(DownloadRoutesTest, EveryFileRouteStoresAndOpensTheRealFileAndKeepsNothingOfAFailure) {
    attachments_ = overlay(AttachmentDownloadOverlay::detailsOptions(), attachmentSaid_);
    lessons_ = overlay(AttachmentDownloadOverlay::courseListOptions(), lessonSaid_);
    const std::string page = "<!DOCTYPE html><html><head><title>维护</title></head><body>服务器维护中</body></html>";
    const FetchFault faults[] = {
        {"the not-found text with status 200",
         [](auto& service, const FileRoute& route) { service.setReply("GET", route.path, Reply::text("没有找到资源")); }},
        {"an error status with an error page",
         [page](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(page, "text/html; charset=utf-8", 500));
         }},
        {"an error status with the file's bytes",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.file.bytes, route.file.contentType, 404));
         }},
        {"a body cut short",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.file.bytes, "application/octet-stream"));
             service.setFault("GET", route.path, Fault(Fault::Outcome::CutShort));
         }},
        {"a body shorter than its list says",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.file.bytes, "application/octet-stream"));
         },
         0, true},
        {"a web page where a voice or a picture belongs",
         [page](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(page, "text/html"));
         },
         0, false, true},
        {"a JSON text where a voice or a picture belongs",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(R"({"success":false,"message":"登录已过期"})", "application/json"));
         },
         0, false, true},
        {"a proxy's error page, longer than the file, with status 200",
         [](auto& service, const FileRoute& route) {
             std::string page = "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1>";
             while (page.size() < 2700) page += "<!-- a padding to disable MSIE and Chrome friendly error page -->\n";
             service.setReply("GET", route.path, Reply::text(page + "</body></html>", "text/html"));
         }},
        {"a full disk",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.file.bytes, "application/octet-stream"));
         },
         ENOSPC},
        {"a read-only folder",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.file.bytes, "application/octet-stream"));
         },
         EROFS},
    };
    for (const FileRoute& route : routes()) {
        // The real file, and a file the app never holds.
        auto storedAndOpen = [&](const Served& file) {
            SCOPED_TRACE(route.name + ", " + file.what);
            service().clearReplies();
            service().clearFaults();
            service().setReply("GET", route.path, Reply::text(file.bytes, file.contentType));
            fetch(route, file, file.bytes.size());
            const fs::path target = route.target(file);
            ASSERT_TRUE(fs::exists(target));
            if (route.name.find("avatar") == std::string::npos && route.name.find("cover") == std::string::npos) {
                EXPECT_TRUE(fileBytes(target) == file.bytes);
            } else {
                EXPECT_TRUE(Image::imageWithContentsOfFile(target));  // kept as the app's JPEG
            }
            EXPECT_TRUE(temporaryFilesBelow(target.parent_path()).empty());
            EXPECT_EQ(route.saidSinceTap(), 0);
            EXPECT_TRUE(told_.empty());
            if (route.rowShows) {
                EXPECT_EQ(route.rowShows(), "查看");
            }
            if (route.open) {
                // It opens: its text shows, or the page is opened on the stored file.
                auto [page, openedOn] = route.open(file);
                if (!file.shows.empty()) {
                    ASSERT_TRUE(page);
                    EXPECT_TRUE(waitFor([&] { return !page->isLoading(); }));
                    EXPECT_NE(page->pageText().find(file.shows), std::string::npos) << page->pageText();
                } else {
                    EXPECT_TRUE(openedOn == target.string() || openedOn == WebView::fileUrlWithPath(target.string()))
                        << openedOn;
                }
            }
            closePages();
            fs::remove(target);
            MVTDownLoadViewController::resetForTesting();
        };
        for (const FetchFault& fault : faults) {
            if ((fault.listsMore && !route.listsSize) || (fault.kindChecked && route.kind == Kind::Document)) continue;
            SCOPED_TRACE(route.name + ", " + fault.name);
            service().clearReplies();
            service().clearFaults();
            fault.serve(service(), route);
            const fs::path target = route.target(route.file);
            if (fault.storage) setStorageFault(target.parent_path(), fault.storage);
            fetch(route, route.file, route.file.bytes.size() + (fault.listsMore ? 1000 : 0));
            setStorageFault(target.parent_path(), 0);
            // Nothing under the file's name, and nothing half written beside it.
            EXPECT_FALSE(fs::exists(target));
            EXPECT_TRUE(temporaryFilesBelow(target.parent_path()).empty());
            // Told once: a full or read-only disk by the one teller; any other failure by the
            // screen in its own words (a picture's failure is its placeholder staying).
            if (fault.storage) {
                EXPECT_EQ(told_.size(), 1u);
                EXPECT_EQ(told_.size() == 1 ? told_.back() : download::Outcome::Failed,
                          fault.storage == ENOSPC ? download::Outcome::DiskFull : download::Outcome::ReadOnly);
                EXPECT_EQ(route.saidSinceTap(), 0);
            } else {
                EXPECT_TRUE(told_.empty());
                EXPECT_EQ(route.saidSinceTap(), route.saysFailure ? 1 : 0);
            }
            // A library's row offers 下载 again.
            if (route.rowShows) {
                EXPECT_EQ(route.rowShows(), "下载");
            }
            closePages();
            MVTDownLoadViewController::resetForTesting();

            // A later tap fetches it again, and then the file is the file.
            storedAndOpen(route.file);
        }
        if (route.kind == Kind::Document)
            for (const Served& document : lookalikeDocuments()) storedAndOpen(document);
    }
}

// Real files of every format that has a signature, made at test time as the programs
// teachers use make them: zip and 7z by their tools, the Office files by Python's zipfile,
// sounds and movies by ffmpeg, a PDF by cairo, RAR 4 and 5 by the tests' writer, a JPEG by
// libjpeg; a PNG and an AMR voice from the sample service. By suffix.
std::vector<std::pair<std::string, std::string>> filesWithSignatures(const fs::path& folder) {
    fs::create_directories(folder);
    auto run = [](const std::string& command) {
        EXPECT_EQ(std::system(testing_support::peerCommand(command).c_str()), 0) << command;
    };
    auto bytesOf = [&](const std::string& name) { return readFile(folder / name, 64u << 20).value_or(""); };
    const std::string quoted = "'" + folder.string() + "'";
    EXPECT_TRUE(writeFileAtomically(folder / "note.txt", "周末作业：第三单元练习\n"));
    run("cd " + quoted + " && zip -q note.zip note.txt && 7z a -bd -y note.7z note.txt >/dev/null");
    std::ofstream(folder / "office.py")
        << "import sys, zipfile\n"
           "for name, part in (('a.docx', 'word/document.xml'), ('a.xlsx', 'xl/workbook.xml'),\n"
           "                   ('a.pptx', 'ppt/presentation.xml')):\n"
           "    with zipfile.ZipFile(sys.argv[1] + '/' + name, 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "        z.writestr('[Content_Types].xml', '<?xml version=\"1.0\"?><Types/>')\n"
           "        z.writestr(part, '<?xml version=\"1.0\"?><root>第三单元</root>')\n";
    run("python3 " + quoted + "/office.py " + quoted);
    const std::string tone = "-f lavfi -i sine=frequency=440:duration=0.5";
    const std::string picture = testing_support::redOverBlueInput(0.5) + " " + tone + " -pix_fmt yuv420p -c:v mpeg4";
    EXPECT_TRUE(testing_support::ffmpegClip(folder / "a.mp3", tone + " -c:a libmp3lame"));
    EXPECT_TRUE(testing_support::ffmpegClip(folder / "a.wav", tone));
    EXPECT_TRUE(testing_support::ffmpegClip(folder / "a.mp4", picture + " -c:a aac"));
    EXPECT_TRUE(testing_support::ffmpegClip(folder / "a.mov", picture + " -c:a aac"));
    EXPECT_TRUE(testing_support::ffmpegClip(folder / "a.avi", picture + " -c:a pcm_s16le"));
    EXPECT_TRUE(testing_support::writeJpeg(folder / "a.jpg", {}, testing_support::quarters(64, 32)));
    const std::vector<testing_support::RarEntry> entries = {{"note.txt", "周末作业"}};
    std::vector<std::pair<std::string, std::string>> files = {
        {"zip", bytesOf("note.zip")},
        {"docx", bytesOf("a.docx")},
        {"xlsx", bytesOf("a.xlsx")},
        {"pptx", bytesOf("a.pptx")},
        {"pdf", testing_support::pdfOf(1, 200, 100, [](cairo_t* cr, int) {
             testing_support::paintRedAndBlueHalves(cr, 200, 100);
         })},
        {"rar", testing_support::rar4Archive(entries)},
        {"rar", testing_support::rar5Archive(entries)},
        {"7z", bytesOf("note.7z")},
        {"jpg", bytesOf("a.jpg")},
        {"png", sampleFile("feed/881001.png")},
        {"amr", sampleFile("voice-1s.amr")},
        {"mp4", bytesOf("a.mp4")},
        {"mov", bytesOf("a.mov")},
        {"avi", bytesOf("a.avi")},
        {"mp3", bytesOf("a.mp3")},
        {"wav", bytesOf("a.wav")},
    };
    for (const auto& [suffix, bytes] : files) EXPECT_GT(bytes.size(), 16u) << suffix;
    return files;
}

// Where a file of a format with a signature belongs, a body without it is not that file on
// any route that fetches documents: a captive portal's page, a JSON answer and a body cut
// before its signature are each kept nowhere and said, even where the list gives their own
// size; the real file, made by another program, is stored. (An attachment typed "wav" is a
// voice on the screen that fetches it: the voice routes check it as one.)
TEST_F(DownloadRoutesTest, AFormatsFileIsStoredOnlyWhenItBeginsWithItsSignatureOnEveryDocumentRoute) {
    attachments_ = overlay(AttachmentDownloadOverlay::detailsOptions(), attachmentSaid_);
    lessons_ = overlay(AttachmentDownloadOverlay::courseListOptions(), lessonSaid_);
    const auto made = filesWithSignatures(home_ / "made");
    // What a school's or a hotel's captive portal answers for every address.
    const std::string portal = "<html><head><meta http-equiv=\"refresh\" content=\"0;url=/portal\"></head></html>";
    const std::string json = R"({"code":502,"message":"Bad Gateway"})";
    for (const FileRoute& route : routes()) {
        if (route.kind != Kind::Document) continue;
        for (const auto& [suffix, bytes] : made) {
            if (!route.listsSize && suffix == "wav") continue;
            const Served real{"a " + suffix + " made by its program", "资料", suffix, bytes, "application/octet-stream", ""};
            const fs::path target = route.target(real);
            const std::vector<Served> impostors = {
                {"a captive portal's page", real.name, suffix, portal, "text/html", ""},
                {"a JSON answer", real.name, suffix, json, "application/json", ""},
            };
            for (const Served& impostor : impostors) {
                SCOPED_TRACE(route.name + ", " + impostor.what + " for a " + suffix);
                service().clearReplies();
                service().clearFaults();
                service().setReply("GET", route.path, Reply::text(impostor.bytes, impostor.contentType));
                fetch(route, impostor, impostor.bytes.size());
                EXPECT_FALSE(fs::exists(target));
                EXPECT_TRUE(temporaryFilesBelow(target.parent_path()).empty());
                EXPECT_EQ(route.saidSinceTap(), 1);
                if (route.rowShows) {
                    EXPECT_EQ(route.rowShows(), "下载");
                }
                closePages();
                MVTDownLoadViewController::resetForTesting();
            }
            {
                SCOPED_TRACE(route.name + ", " + real.what);
                service().clearReplies();
                service().setReply("GET", route.path, Reply::text(bytes, real.contentType));
                fetch(route, real, bytes.size());
                EXPECT_TRUE(fileBytes(target) == bytes);
                EXPECT_EQ(route.saidSinceTap(), 0);
                if (route.rowShows) {
                    EXPECT_EQ(route.rowShows(), "查看");
                }
                closePages();
                fs::remove(target);
                MVTDownLoadViewController::resetForTesting();
            }
        }
    }
    EXPECT_TRUE(told_.empty());
}

// The class files from the screen, by a finger: a full disk says so once in the banner and
// leaves the row offering 下载; an error page an earlier version kept as the file, shorter
// than the list says the file is, counts as missing, so the row offers 下载 again and a tap
// fetches the file.
class ClassFileFaultsRoadTest : public testing_support::RoadTest {
protected:
    void TearDown() override {
        MVTDownLoadViewController::resetForTesting();
        setStorageFault(home_, 0);
        RoadTest::TearDown();
    }
    void serveOneFile(const std::string& bytes) {
        const auto size = bytes.size();
        service().route("GET", "services/norvo/user/%@/class/lib/list", [size](const auto&) {
            return Reply::json(nlohmann::json::array({{{"id", 77001}, {"rid", 177001}, {"resName", "作业答案"},
                                                       {"suffix", "zip"}, {"size", size}, {"name", "王老师"},
                                                       {"dateline", 1767600000}}}));
        });
        auto earlier = service().handlerFor("GET", "resource/%@/download");
        service().route("GET", "resource/%@/download", [this, bytes, earlier](const sample_service::RecordedRequest& r) {
            if (r.arguments.at(0) != "77001") return earlier(r);
            if (whole_) return Reply::text(bytes, "application/zip");
            // A link that stalls after its first part: nothing lets it go.
            Reply stalls = Reply::trickle(bytes, 4, 0, "application/zip");
            stalls.hold = std::make_shared<sample_service::Hold>();
            return stalls;
        });
    }
    std::shared_ptr<MVTFileInfoCell> row() {
        auto files = onPresentedTop<MVTFilesManagersViewController>();
        if (!files || files->allDataArray().empty()) return nullptr;
        return std::dynamic_pointer_cast<MVTFileInfoCell>(files->mytableview()->cellForRowAtIndexPath({0, 0}));
    }
    std::string rowTitle() {
        auto cell = row();
        return cell ? cell->button()->titleForState(ControlStateNormal) : "";
    }
    // The teacher's (1001) downloads folder.
    fs::path library() const { return fs::path(MVTDownLoadViewController::downloadsFolder("1001")); }
    // What the library folder holds that is no hidden file.
    std::vector<std::string> shownFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(library(), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().front() != '.') names.push_back(it->path().filename().string());
        return names;
    }

    // The row's file in the library folder: its id, "^" and its name.
    static constexpr const char* kStoredName = "77001^作业答案.zip";
    std::atomic<bool> whole_{true};
};

TEST_F(ClassFileFaultsRoadTest, AStoredErrorPageIsFetchedAgainAndAFullDiskIsToldOnce) {
    const std::string zip = sampleFile("homework.zip");
    serveOneFile(zip);
    // An earlier version kept the service's error page under the file's name: it is no file.
    ASSERT_TRUE(writeFileAtomically(library() / kStoredName, "<html><body>404 Not Found</body></html>"));
    signIn("teacher", "teacher123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级文件\nwaitfor 下载\n"), 0) << messages.str();
    EXPECT_EQ(rowTitle(), "下载");
    EXPECT_TRUE(shownFiles().empty());

    setStorageFault(library(), ENOSPC);
    ASSERT_EQ(run("tap 下载\n"), 0) << messages.str();
    auto banner = [] { return shell::NetworkBannerView::shared()->label(); };
    ASSERT_TRUE(waitFor([&] { return banner() && banner()->superview(); }));
    EXPECT_EQ(banner()->text(), "存储空间已满,文件未能保存");
    ASSERT_TRUE(waitFor([&] { return rowTitle() == "下载"; }));
    EXPECT_EQ(driver->dump().find("下载失败"), std::string::npos) << "told once, by the banner";
    EXPECT_TRUE(shownFiles().empty());

    setStorageFault(library(), 0);
    ASSERT_TRUE(waitFor([&] { return !banner()->superview(); }));
    ASSERT_EQ(run("tap 下载\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return rowTitle() == "查看"; })) << rowTitle() << "\n" << messages.str();
    EXPECT_EQ(shownFiles(), std::vector<std::string>{kStoredName});
    EXPECT_TRUE(fileBytes(library() / kStoredName) == zip);
}

// The program itself killed while a class file comes: nothing stands under the file's name,
// the row offers 下载 again after the restart, and what the killed run left half written is
// gone once the app has started again.
TEST_F(ClassFileFaultsRoadTest, AKillWhileAFileIsWrittenLeavesNothingUnderItsNameAndTheNextTapFetchesIt) {
    std::string zip = sampleFile("homework.zip");
    while (zip.size() < 4u * 1024 * 1024) zip += zip;  // long enough to be cut well inside
    serveOneFile(zip);
    whole_ = false;
    const std::string script =
        "wait 1\ntap 用户名/邮箱/手机号\ntype teacher\ntap 密 码\ntype teacher123\ntap 登录\n"
        "waitfor 发现\ntap 发现\nwait 1\ntap 班级文件\nwaitfor 下载\ntap 下载\nwait 25\nquit\n";
    // Killed as soon as the first part of the file is on the disk.
    auto writing = [this] {
        for (const auto& file : temporaryFilesBelow(home_)) {
            std::error_code ec;
            if (fs::file_size(file, ec) > 0 && !ec) return true;
        }
        return false;
    };
    const auto killed = testing_support::runAppProcess(TIRRA_APP_BINARY, baseUrl(), home_, script, 60, {}, writing);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.log;
    EXPECT_TRUE(shownFiles().empty());
    ASSERT_FALSE(temporaryFilesBelow(home_).empty()) << "the kill came while the file was written";

    // The app again, on the same home: signed in as the killed one was, or through the
    // login screen when the kill came before the sign-in was kept.
    whole_ = true;
    start();
    ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr || driver->dump().find("用户名/邮箱/手机号") != std::string::npos; }))
        << killed.log;
    if (!tabBar()) {
        ASSERT_EQ(run("tap 用户名/邮箱/手机号\ntype teacher\ntap 密 码\ntype teacher123\ntap 登录\n"), 0) << messages.str();
        ASSERT_TRUE(pumpUntil([this] { return tabBar() != nullptr; })) << messages.str();
    }
    ASSERT_TRUE(waitFor([this] { return temporaryFilesBelow(home_).empty(); }));
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级文件\nwaitfor 下载\n"), 0) << messages.str();
    EXPECT_EQ(rowTitle(), "下载");
    ASSERT_EQ(run("tap 下载\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return rowTitle() == "查看"; }));
    EXPECT_EQ(shownFiles(), std::vector<std::string>{kStoredName});
    EXPECT_TRUE(fileBytes(library() / kStoredName) == zip);
}

}  // namespace
