// Every route that answers with a file, as the screens fetch it, while the service answers
// with something that is not the file (its not-found text or an error page with status
// 200, a JSON refusal, a body cut short), the disk will not hold it (full, read-only), or
// the program is killed while it writes: the file is the file or nothing, the person is told
// once, and the next tap fetches it.

#include "RoadFixture.h"
#include "albums/AlbumCommon.h"
#include "files/MVTDownLoadViewController.h"
#include "files/MVTFileInfoCell.h"
#include "files/MVTFilesManagersViewController.h"
#include "parts/PostRecord.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "shell/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/ViewViewController.h"
#include "shell/myTableView.h"
#include "shell/VoicePlayer.h"
#include "shell/myNavigationController.h"
#include "support/AppProcess.h"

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

#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;
using sample_service::Fault;
using sample_service::Reply;

namespace {

std::string fileBytes(const fs::path& path) { return readFile(path).value_or("<none>"); }

// The sample service's own files of these kinds.
std::string sampleFile(const std::string& name) {
    return readFile(sample_service::SampleService::defaultDataDirectory() / "resources" / name).value_or("");
}

// Hidden temporary files of downloads anywhere below `folder`.
std::vector<fs::path> temporaryFilesBelow(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (download::isTemporaryName(it->path().filename().string())) found.push_back(it->path());
    return found;
}

// A route that answers with a file, as one screen fetches it: what its tap starts, where the
// file is kept, when the fetch has ended and what the screen said of a failure.
struct FileRoute {
    std::string name;
    std::string path;   // the route's path for this file, as the service sees it
    std::string bytes;  // the file the service answers with when all is well
    fs::path target;
    std::function<void()> tap;
    std::function<bool()> ended;
    std::function<std::vector<std::string>()> said;
    // Whether the screen says a word of a failure (a picture's placeholder just stays).
    bool saysFailure = true;
};

// How the service or the disk fails a fetch, and what the screen is to have made of it.
struct FetchFault {
    std::string name;
    std::function<void(sample_service::SampleService&, const FileRoute&)> serve;
    int storage = 0;  // the disk's error for the target's folder (ENOSPC full, EROFS read-only)
};

class DownloadRoutesTest : public testing_support::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        download::setStorageFaultTeller([this](download::Outcome fault) { told_.push_back(fault); });
        MVTAccount::sharedInstance().setUserId("1001");
        MVTAccount::sharedInstance().setRole("teacher");
        driver = std::make_unique<UiDriver>();
        host_ = std::make_shared<ViewViewController>();
        driver->show(myNavigationController::withRoot(host_));
        driver->settle();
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
    // Closes whatever the overlay opened.
    void closePages() {
        if (host_->presentedViewController()) host_->dismissViewController(false);
        driver->settle();
    }

    // The file routes and the screens that fetch them.
    std::vector<FileRoute> routes() {
        std::vector<FileRoute> all;
        const std::string voice = sampleFile("voice-1s.amr");
        const std::string zip = sampleFile("homework.zip");
        const std::string picture = sampleFile("feed/881001.png");
        const fs::path downloads = fs::path(MVTPublicMethod::getPathByFileName("x", "x")).parent_path();

        // Attachments of notices, homework and the course centre.
        all.push_back({"an attachment (resource/%@/download)", "/resource/991001/download", zip,
                       downloads / "attachs_991001.zip",
                       [this] { attachments_->toDownLoadAttachsWith("991001", "zip", "作业.zip"); },
                       [this] { return !attachments_->attDownloading(); }, [this] { return attachmentSaid_; }});
        // A lesson's voice from the course homework list: kept as AMR, its WAV opened.
        all.push_back({"a lesson's voice (resource/%@/download)", "/resource/991002/download", voice,
                       downloads / "attachs_991002.amr",
                       [this] { lessons_->toDownLoadAttachsWith("991002", "amr", "朗读"); },
                       [this] { return !lessons_->attDownloading(); }, [this] { return lessonSaid_; }});
        // A voice of a post, a comment or a chat message.
        all.push_back({"a voice (resource/%@/download)", "/resource/991003/download", voice,
                       post::voiceFile("991003"),
                       [this] {
                           voiceWords_.clear();
                           voiceToken_ = NotificationCenter::defaultCenter().addObserver(
                               "991003", [this](const Notification& n) {
                                   voiceWords_.push_back(isToldStorageFault(n.userInfo) ? "told" : textOf(n.object));
                               });
                           VoicePlayer::downloadVoice(
                               ServiceAddress::resourceDownloadUrl("991003", shell::getTokenWith("991003")),
                               post::voiceFile("991003"), "991003");
                       },
                       [this] { return !voiceWords_.empty(); },
                       [this] {
                           // The voice lists say "音频下载失败" (or nothing) for a failure; a
                           // fault the downloader told needs no word of theirs.
                           std::vector<std::string> said;
                           for (const auto& word : voiceWords_)
                               if (word == "downloadFailed") said.push_back(word);
                           return said;
                       }});
        // A class file, from its row's 下载.
        const std::string library = MVTDownLoadViewController::downloadsFolder("1001");
        all.push_back({"a class file (resource/%@/download)", "/resource/991004/download", zip,
                       fs::path(library) / "991004^作业答案.zip",
                       [this, library] {
                           fileTask_ = MVTDownLoadViewController::shareDownLoadViewController()->downFileUrl(
                               ServiceAddress::baseUrl() + "resource/991004/download?token=x", library + "/991004^作业答案.zip");
                           if (fileTask_) fileTask_->setDelegateUp(fileRows_);
                       },
                       [this] { return fileTask_ && fileTask_->isCompleted(); }, [this] { return fileRows_->said; }});
        // Album pictures: a thumbnail, and the whole picture.
        all.push_back({"an album thumbnail (resource/view/img_thumb/%@)", "/resource/view/img_thumb/991005", picture,
                       downloads / "album_991005.png",
                       [this, downloads] { fetchAlbumPicture(albums::thumbnailUrl("991005", "m"), downloads / "album_991005.png"); },
                       [this] { return pictureEnded_; }, [] { return std::vector<std::string>(); }, false});
        all.push_back({"an album picture (resource/%@/download)", "/resource/991006/download", picture,
                       downloads / "album_991006.png",
                       [this, downloads] { fetchAlbumPicture(albums::downloadUrl("991006"), downloads / "album_991006.png"); },
                       [this] { return pictureEnded_; }, [] { return std::vector<std::string>(); }, false});
        // An avatar.
        all.push_back({"an avatar (avatar route)", "", picture, MVTPublicMethod::getPathByFileName("991007", "png"),
                       [this] {
                           avatarView_ = std::make_shared<ImageView>(Rect(0, 0, 40, 40));
                           avatarView_->setAccessibilityHint("991007");
                           std::weak_ptr<View> view = avatarView_;
                           dispatchBackground([view] { MVTPublicMethod::getFaceImage(view); });
                       },
                       [] { return BackgroundQueue::shared().isIdle() && HttpEngine::shared().activeCount() == 0; },
                       [] { return std::vector<std::string>(); }, false});
        all.back().path = "/" + ServiceAddress::avatarUrl("991007").substr(ServiceAddress::baseUrl().size());
        all.back().path = all.back().path.substr(0, all.back().path.find('?'));
        return all;
    }

    void fetchAlbumPicture(const std::string& url, const fs::path& cache) {
        pictureEnded_ = false;
        albums::fetchPicture(url, cache.string(), [this](std::shared_ptr<Image>) { pictureEnded_ = true; }, 0);
    }

    // The class files screen's part: what it shows of a download's end.
    struct FileRows : MVTTaskFileDelegate {
        void updateFileMangeView(float progress, const std::string&, const std::string&) override {
            if (progress < 0) said.push_back("下载失败");
        }
        void downloadNotStored(const std::string&) override {}
        std::vector<std::string> said;
    };

    std::shared_ptr<ViewViewController> host_;
    std::shared_ptr<AttachmentDownloadOverlay> attachments_, lessons_;
    std::vector<std::string> attachmentSaid_, lessonSaid_;
    std::vector<std::string> voiceWords_;
    ObserverToken voiceToken_;
    std::shared_ptr<MVTDownloadTask> fileTask_;
    std::shared_ptr<FileRows> fileRows_ = std::make_shared<FileRows>();
    bool pictureEnded_ = false;
    std::shared_ptr<ImageView> avatarView_;
    std::vector<download::Outcome> told_;
};

TEST_F(DownloadRoutesTest, EveryFileRouteKeepsTheFileOrNothingTellsOnceAndFetchesAgain) {
    attachments_ = overlay(AttachmentDownloadOverlay::detailsOptions(), attachmentSaid_);
    lessons_ = overlay(AttachmentDownloadOverlay::courseListOptions(), lessonSaid_);
    const std::string page = "<!DOCTYPE html><html><head><title>维护</title></head><body>服务器维护中</body></html>";
    const FetchFault faults[] = {
        {"the not-found text with status 200",
         [](auto& service, const FileRoute& route) { service.setReply("GET", route.path, Reply::text("没有找到资源")); }},
        {"an HTML page with status 200",
         [page](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(page, "text/html; charset=utf-8"));
         }},
        {"a JSON refusal",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(R"({"success":false,"message":"登录已过期"})", "application/json"));
         }},
        {"a body cut short",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.bytes, "application/octet-stream"));
             service.setFault("GET", route.path, Fault(Fault::Outcome::CutShort));
         }},
        {"a full disk",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.bytes, "application/octet-stream"));
         },
         ENOSPC},
        {"a read-only folder",
         [](auto& service, const FileRoute& route) {
             service.setReply("GET", route.path, Reply::text(route.bytes, "application/octet-stream"));
         },
         EROFS},
    };
    for (const FileRoute& route : routes()) {
        for (const FetchFault& fault : faults) {
            SCOPED_TRACE(route.name + ", " + fault.name);
            service().clearReplies();
            service().clearFaults();
            fault.serve(service(), route);
            if (fault.storage) setStorageFault(route.target.parent_path(), fault.storage);
            const auto saidBefore = route.said().size();
            const auto toldBefore = told_.size();
            route.tap();
            ASSERT_TRUE(waitFor(route.ended));
            ASSERT_TRUE(waitForReplies());
            driver->settle();
            setStorageFault(route.target.parent_path(), 0);
            // The file or nothing: here nothing, and nothing half written beside it.
            EXPECT_FALSE(fs::exists(route.target));
            EXPECT_TRUE(temporaryFilesBelow(route.target.parent_path()).empty());
            // Told once: a full or read-only disk by the one teller; any other failure by the
            // screen in its own words (a picture's failure is its placeholder staying).
            const auto said = route.said().size() - saidBefore;
            const auto told = told_.size() - toldBefore;
            if (fault.storage) {
                EXPECT_EQ(told, 1u);
                EXPECT_EQ(told == 1 ? told_.back() : download::Outcome::Failed,
                          fault.storage == ENOSPC ? download::Outcome::DiskFull : download::Outcome::ReadOnly);
                EXPECT_EQ(said, 0u);
            } else {
                EXPECT_EQ(told, 0u);
                EXPECT_EQ(said, route.saysFailure ? 1u : 0u);
            }
            closePages();
            AlertView::clearVisible();

            // A later tap fetches it again, and then the file is the file.
            service().clearReplies();
            service().clearFaults();
            service().setReply("GET", route.path, Reply::text(route.bytes, "application/octet-stream"));
            fileTask_.reset();
            route.tap();
            ASSERT_TRUE(waitFor(route.ended));
            ASSERT_TRUE(waitForReplies());
            driver->settle();
            ASSERT_TRUE(fs::exists(route.target));
            if (route.name.find("avatar") == std::string::npos) {
                EXPECT_EQ(fileBytes(route.target), route.bytes);
            } else {
                EXPECT_TRUE(Image::imageWithContentsOfFile(route.target));  // kept as the app's JPEG
            }
            closePages();
            AlertView::clearVisible();
            fs::remove(route.target);
            MVTDownLoadViewController::resetForTesting();
        }
    }
}

// The class files from the screen, by a finger: a full disk says so once in the banner and
// leaves the row offering 下载; an error page kept by an earlier version as the file counts
// as missing, so the row offers 下载 again and a tap fetches the file.
class ClassFileFaultsRoadTest : public testing_support::RoadTest {
protected:
    void TearDown() override {
        MVTDownLoadViewController::resetForTesting();
        setStorageFault(home_, 0);
        RoadTest::TearDown();
    }
    void serveOneFile(const std::string& bytes) {
        service().route("GET", "services/norvo/user/%@/class/lib/list", [](const auto&) {
            return Reply::json(nlohmann::json::array({{{"id", 77001}, {"rid", 177001}, {"resName", "作业答案"},
                                                       {"suffix", "zip"}, {"size", 1234}, {"name", "王老师"},
                                                       {"dateline", 1767600000}}}));
        });
        auto earlier = service().handlerFor("GET", "resource/%@/download");
        service().route("GET", "resource/%@/download", [this, bytes, earlier](const sample_service::RecordedRequest& r) {
            if (r.arguments.at(0) != "77001") return earlier(r);
            return whole_ ? Reply::text(bytes, "application/zip") : Reply::trickle(bytes, 4, 30, "application/zip");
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
    auto banner = [] { return shell::NetworkBanner::shared()->label(); };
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
