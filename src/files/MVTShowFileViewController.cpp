/*
 * Carries one opened file from its path to the screen and steps back again. openFile picks the
 * route by suffix: a plain file is prepared and pushed at once, while an archive is unpacked on a
 * background thread whose results return to the main loop and end in a grid of the folder's
 * entries. A tap in the grid goes either one folder deeper or back into the same page and player
 * code that plain files use. pathArry_ and showDirViewTouchLocation_ are the history: a tap adds
 * to both, and cancleDone takes from both. Messages that arise while the viewer is off screen wait
 * in pendingMessages_ until viewDidAppear.
 */
#include "files/MVTShowFileViewController.h"

#include "files/MVTTransferTask.h"

#include "core/MVTPublicMethod.h"
#include "shell/FileElsewhere.h"
#include "core/InternationalControl.h"
#include "shell/MVTWebViewController.h"
#include "shell/MediaFilePlayer.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Markup.h"
#include "platform/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentInteraction.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cctype>
#include <sstream>

using namespace platform;

namespace {

constexpr double kViewerStatusBar = 20;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of a Chinese name can be where char is signed.
std::string viewerLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Takes the last path component first, so a dot in a folder's name does not count. "a.tar.gz"
// gives "gz"; "README" and "name." both give an empty string.
std::string viewerExtension(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The size test comes first: without it the unsigned subtraction would wrap for a text shorter
// than the ending.
bool viewerEndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compares exactly, so the caller lowers the value beforehand.
bool viewerOneOf(const std::string& value, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (value == item) return true;
    return false;
}

}  // namespace

// Hands out the one shared object: a change made through the reference holds for later unpackings,
// while one already started works on its own copy.
ArchiveLimits& MVTShowFileViewController::extractionLimits() {
    static ArchiveLimits limits;
    return limits;
}

// A disk that cannot be asked reports 0 bytes, which unpack() turns into a byte bound of 0. The
// probe is returned by reference so that it can be replaced.
std::function<std::uintmax_t(const std::string&)>& MVTShowFileViewController::freeSpace() {
    static std::function<std::uintmax_t(const std::string&)> probe = [](const std::string& folder) -> std::uintmax_t {
        std::error_code ec;
        const auto space = std::filesystem::space(folder, ec);
        return ec ? 0 : space.available;
    };
    return probe;
}

// What the unpacking thread and the screen share. The thread runs on when the screen has
// gone; a cancelled unpacking leaves nothing behind.
struct MVTShowFileViewController::Unpacking {
    // Set on the main thread by cancelUnpacking or the destructor, read by the worker through
    // keepGoing and once more when the result arrives.
    std::atomic<bool> cancelled{false};
    // Stored by the progress callback; the main thread reads it for the figure on the overlay and
    // to tell a full disk from a damaged archive.
    std::atomic<std::uint64_t> written{0};
    // Bytes last shown: the thread asks for a new figure only every so often.
    std::atomic<std::uint64_t> shown{0};
};

// keepNotice is called before this returns, and only for an archive whose folder does not exist
// yet. Nothing here takes the notice down again, so that falls to whoever receives it.
void MVTShowFileViewController::openFile(ViewController& opener, const std::string& path,
                                         const std::string& fileNameStr,
                                         const std::function<void(std::shared_ptr<AlertView>)>& keepNotice) {
    auto viewer = std::make_shared<MVTShowFileViewController>();
    viewer->setIsDealWithTheSameNameOFFile(true);
    viewer->setUnEncodingURL(path);
    viewer->setFileNameStr(fileNameStr);
    const bool zip = viewerEndsWith(path, ".zip");
    const bool rar = viewerEndsWith(path, ".rar");
    if (viewerEndsWith(path, ".7-zip")) {
        auto alert = AlertView::make(localized("提醒"), localized("解压功能暂时只支持ZIP格式的压缩包，请您谅解⋯⋯"), {},
                                     localized("知道了"));
        alert->show();
        return;
    }
    // Held weakly because the opener may be gone by the next turn of the loop; then nothing is
    // unpacked or pushed, and the viewer goes with the closure.
    std::weak_ptr<ViewController> weakOpener = opener.weak_from_this();
    if (!zip && !rar) {
        viewer->initFileShowWebView();
        if (auto stack = opener.navigationController()) stack->pushViewController(viewer, true);
        return;
    }
    // Both suffixes have four characters: "/a/b.zip" unpacks into "/a/b". unpack() derives the
    // folder the same way, and the two must agree. A folder already there needs no waiting, hence
    // no notice.
    const std::string folder = path.substr(0, path.size() - 4);
    if (!fileExists(folder)) {
        auto notice = AlertView::make(localized("提醒"), localized("文件正在解压中，请耐心等待⋯⋯"), {}, "");
        notice->show();
        keepNotice(notice);
    }
    // The notice is drawn first: the unpacking and the push run on the next turn of the loop.
    dispatchMain([viewer, weakOpener, zip] {
        auto from = weakOpener.lock();
        if (!from) return;
        viewer->view();
        if (zip)
            viewer->unZipClick();
        else
            viewer->unRarClick();
        if (auto stack = from->navigationController()) stack->pushViewController(viewer, true);
    });
}

std::string MVTShowFileViewController::shownFileName() const { return filesShownName(fileNameStr_); }

void MVTShowFileViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(shownFileName());
    initBarItem();
}

void MVTShowFileViewController::initBarItem() {
    auto back = MVTPublicMethod::navigationleftBarButton();
    // The button belongs to this viewer's navigation item, so a strong pointer in its handler
    // would keep the viewer alive for good.
    auto weak = weakAs<MVTShowFileViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->cancleDone();
    });
    back->setAccessibilityLabel(localized("返回"));
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
}

void MVTShowFileViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    // Must come before the replay below, since showMessage puts a message back in the queue while
    // this is false.
    appeared_ = true;
    // The queue is emptied before the loop because showMessage may append to it again. A pair with
    // an empty title is not a message but a request for the question that offers the file to other
    // programs.
    auto pending = std::move(pendingMessages_);
    pendingMessages_.clear();
    for (const auto& [title, message] : pending) {
        if (title.empty())
            showAlertView();
        else
            showMessage(title, message);
    }
}

void MVTShowFileViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    // The delegate goes first, so that closing with index 0 is not taken for an answer: on the
    // question alert, 0 means open the file elsewhere, and on the memory alert it would leave the
    // viewer.
    for (auto* alert : {&normalAlert_, &actionAlert_}) {
        if (!*alert) continue;
        (*alert)->setDelegate({});
        if ((*alert)->isVisible()) (*alert)->dismissWithClickedButtonIndex(0, false);
        alert->reset();
    }
    // The page only stops loading and the player only pauses; both objects stay for a return to
    // this screen. cancleDone is where they are let go.
    if (fileViewDemo_ && fileViewDemo_->isLoading()) fileViewDemo_->stopLoading();
    // Nothing plays out of sight.
    if (mediaPlayer_) mediaPlayer_->pause();
}

void MVTShowFileViewController::didReceiveMemoryWarning() {
    ViewViewController::didReceiveMemoryWarning();
    hideLoadHud();
    if (fileViewDemo_) {
        if (fileViewDemo_->isLoading()) fileViewDemo_->stopLoading();
        fileViewDemo_->setDelegate(nullptr);
        fileViewDemo_->removeFromSuperview();
        fileViewDemo_.reset();
    }
    // Off screen the page is dropped without a word; the alert is for a viewer the user is looking
    // at.
    if (!isVisible()) return;
    normalAlert_ = AlertView::make(localized("提示"), localized("加载内容过大,内存不足,将停止加载此当前数据"),
                                   weakAs<AlertViewDelegate>(), localized("知道了"));
    // The tag makes alertViewClickedButtonAtIndex go to cancleDone whatever the index.
    normalAlert_->setTag(kMemoryAlertTag);
    normalAlert_->show();
}

void MVTShowFileViewController::showMessage(const std::string& title, const std::string& message) {
    // Not over a viewer still on its way in: the unpacking may end while it is pushed.
    if (!isVisible() || !appeared_) {
        // A message needs a title of its own, since viewDidAppear reads an empty one as the mark
        // of the question alert.
        pendingMessages_.emplace_back(title, message);
        return;
    }
    normalAlert_ = AlertView::make(title, message, {}, localized("知道了"));
    normalAlert_->show();
}

// Runs for a file opened directly and again for each supported file tapped in an unpacked folder,
// always on unEncodingURL_, which must be set before the call.
void MVTShowFileViewController::initFileShowWebView() {
    view();
    const std::string extension = viewerExtension(unEncodingURL_);
    const std::string lower = viewerLower(extension);
    if (!MVTPublicMethod::isSupportFileType(lower)) {
        showAlertView();
        return;
    }
    auto open = Button::buttonWithType(ButtonType::Custom);
    open->setFrame({0, 0, 25, 25});
    open->setImage(MVTPublicMethod::imageWithTintColor(Image::imageNamed("mail_back"), Color::rgba(0, 91.0 / 255, 1),
                                                       {25, 25}));
    auto weak = weakAs<MVTShowFileViewController>();
    open->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->openDocumentIn();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(open));
    const Rect screen = Screen::mainScreen().bounds();
    // A screen 480 high leaves 480 - 20 - 44 = 416 for the page or the player.
    const Rect area(0, 0, screen.width(), screen.height() - kViewerStatusBar - 44);
    // What an earlier file left goes first. The overlay has to go too, because webViewDidStartLoad
    // puts up no new one while loadHud_ is set.
    if (fileViewDemo_) fileViewDemo_->removeFromSuperview();
    if (mediaPlayer_) mediaPlayer_->stop();
    mediaPlayer_.reset();
    hideLoadHud();
    if (MediaFilePlayer::playsExtension(lower)) {
        // A sound or a movie plays in the app's own player; one it cannot play gets the
        // question any file the viewer cannot show gets.
        mediaPlayer_ = MediaFilePlayer::play(*view(), area, unEncodingURL_, [weak] {
            // Called when the player cannot play the file, possibly after the viewer has gone or
            // before it has appeared; in the latter case the question is queued as an empty pair.
            auto self = weak.lock();
            if (!self) return;
            if (self->isVisible() && self->appeared_)
                self->showAlertView();
            else
                self->pendingMessages_.emplace_back("", "");
        });
        return;
    }
    fileViewDemo_ = std::make_shared<WebView>(area);
    fileViewDemo_->setBackgroundColor(Color::whiteColor());
    fileViewDemo_->setScalesPageToFit(true);
    fileViewDemo_->setDelegate(weakAs<WebViewDelegate>().lock());
    view()->addSubview(fileViewDemo_);
    if (viewerEndsWith(viewerLower(unEncodingURL_), ".txt")) {
        // When the text cannot be read this way, control falls through and the web view loads the
        // file itself.
        if (auto text = MVTWebViewController::readText(unEncodingURL_)) {
            // The text is shown as text: markup in it is not run.
            fileViewDemo_->setScalesPageToFit(false);
            fileViewDemo_->loadHTMLString("<html><body><pre>" + escapeHtml(*text) + "</pre></body></html>", "");
            return;
        }
    }
    fileViewDemo_->loadRequest(UrlRequest(WebView::fileUrlWithPath(unEncodingURL_)));
}

void MVTShowFileViewController::webViewDidStartLoad(WebView& webView) {
    // Ignores a web view that has since been replaced, and a second start while the overlay is up,
    // so one overlay at most is shown.
    if (&webView != fileViewDemo_.get() || loadHud_) return;
    loadHud_ = ProgressHUD::showHUDAddedTo(view(), true);
    loadHud_->setLabelText(localized("加载中..."));
}

void MVTShowFileViewController::webViewDidFinishLoad(WebView&) { hideLoadHud(); }

void MVTShowFileViewController::hideLoadHud() {
    if (loadHud_) loadHud_->hide(false);
    // Letting go of the overlay is what allows the next load to show one.
    loadHud_.reset();
}

void MVTShowFileViewController::webViewDidFailLoadWithError(WebView&, const HttpError&) {
    hideLoadHud();
    // The question waits until the viewer is on screen.
    if (isVisible())
        showAlertView();
    else
        pendingMessages_.emplace_back("", "");
}

std::string MVTShowFileViewController::typeOfFile(const std::string& extension) {
    return shell::fileTypeIdentifier(extension);
}

void MVTShowFileViewController::openDocumentIn() {
    // An alert that comes back is kept in normalAlert_, so viewWillDisappear can close it along
    // with the viewer.
    if (auto alert = shell::offerFileElsewhere(unEncodingURL_)) normalAlert_ = alert;
}

void MVTShowFileViewController::showAlertView() {
    actionAlert_ = shell::askToOpenFileElsewhere(weakAs<AlertViewDelegate>());
    actionAlert_->setTag(kQuestionAlertTag);
}

// Only the memory alert and the question are acted on. Index 0 of the question offers the file to
// other programs and leaves the viewer where it is; another index goes one step back, which for a
// directly opened file means leaving the screen.
void MVTShowFileViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kMemoryAlertTag) {
        cancleDone();
        return;
    }
    if (alert.tag() != kQuestionAlertTag) return;
    if (index == 0)
        openDocumentIn();
    else
        cancleDone();
}

void MVTShowFileViewController::unZipClick() { unpack(true); }
void MVTShowFileViewController::unRarClick() { unpack(false); }

void MVTShowFileViewController::unpack(bool zip) {
    view();
    const std::string folder = unEncodingURL_.substr(0, unEncodingURL_.size() - 4);
    // A folder already there counts as an earlier unpacking and is shown as it stands. This is why
    // a cancelled run must leave no folder behind: its half would later pass for the whole.
    if (std::filesystem::is_directory(folder)) {
        filePath_ = folder + "/";
        showDirView("go");
        pathArry_.push_back(filePath_);
        return;
    }
    // One run at a time; unpacking_ is set while one is under way.
    if (unpacking_) return;
    // Bounded by the disk too: a small archive may unpack into more than the disk holds.
    ArchiveLimits limits = extractionLimits();
    const std::uintmax_t available = freeSpace()(std::filesystem::path(folder).parent_path().string());
    // With 100 MB free the bound is 68 MB; with 20 MB free it is 0. The comparison guards the
    // unsigned subtraction from wrapping.
    const std::uint64_t diskBound = available > kSpareDiskBytes ? available - kSpareDiskBytes : 0;
    const bool boundByDisk = diskBound < limits.maxTotalBytes;
    if (boundByDisk) limits.maxTotalBytes = diskBound;

    // The worker and its callbacks share this object, and comparing it with unpacking_ tells them
    // whether their run is still the viewer's current one.
    auto run = std::make_shared<Unpacking>();
    unpacking_ = run;
    unpackHud_ = ProgressHUD::showHUDAddedTo(view(), true);
    unpackHud_->setLabelText(localized("正在解压"));
    unpackHud_->setDetailsLabelText("");
    auto weak = weakAs<MVTShowFileViewController>();
    auto cancel = MVTPublicMethod::navigationrightBarButton(localized("取消"));
    cancel->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->cancelUnpacking();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(cancel));

    constexpr std::uint64_t kShownStep = 256 * 1024;
    // Runs as bytes are written, and posts to the main loop only after another 256 KB. From 0,
    // calls with 100000 and 200000 post nothing, 300000 does, and the next post comes at 562144 or
    // later.
    limits.progress = [run, weak](std::uint64_t written) {
        run->written = written;
        if (written - run->shown < kShownStep) return;
        run->shown = written;
        dispatchMain([run, weak] {
            // The figure is read when this runs, not when it was posted, so the label gets the
            // newest count: 1572864 bytes show as "1.5 MB". An update left over from a cancelled
            // run stops at the check below.
            auto self = weak.lock();
            if (!self || self->unpacking_ != run || !self->unpackHud_) return;
            char text[64];
            std::snprintf(text, sizeof text, "%.1f MB", double(run->written) / (1024.0 * 1024.0));
            self->unpackHud_->setDetailsLabelText(text);
        });
    };
    // The paths and limits are copied because the worker must not touch the viewer, which belongs
    // to the main thread and may be gone before the work ends.
    const std::string archive = unEncodingURL_;
    dispatchBackground([run, weak, zip, archive, folder, limits, boundByDisk] {
        auto keepGoing = [run] { return !run->cancelled.load(); };
        const ArchiveOutcome outcome =
            zip ? extractZipArchive(archive, folder, limits, keepGoing) : extractRarArchive(archive, folder, limits, keepGoing);
        dispatchMain([run, weak, zip, folder, outcome, limits, boundByDisk] {
            std::error_code ec;
            // Cancelled after its last byte: what came out goes all the same.
            if (run->cancelled && outcome.status == ArchiveStatus::Extracted) std::filesystem::remove_all(folder, ec);
            // The removal above comes before this check on purpose: it has to happen even when the
            // viewer no longer exists.
            auto self = weak.lock();
            if (!self || self->unpacking_ != run || run->cancelled) return;
            self->unpacking_.reset();
            self->navigationItem().setRightBarButtonItem(nullptr);
            if (self->unpackHud_) self->unpackHud_->hide(true);
            self->unpackHud_.reset();
            // A failure within 2 MB of a bound set by the disk is reported as lack of space. With
            // a bound of 68 MB, stopping at 67 MB counts as a full disk, stopping at 40 MB as a
            // damaged archive.
            const bool overDisk = boundByDisk && outcome.status == ArchiveStatus::Failed &&
                                  run->written + (2u << 20) >= limits.maxTotalBytes;
            self->unpacked(zip, outcome, overDisk, limits.maxEntries);
        });
    });
}

// This can run in the middle of an unpacking, since the worker holds the viewer only weakly. The
// flag lives in the shared Unpacking object and so outlasts the viewer.
MVTShowFileViewController::~MVTShowFileViewController() {
    // Nobody is left to see it: the unpacking stops.
    if (unpacking_) unpacking_->cancelled = true;
}

void MVTShowFileViewController::cancelUnpacking() {
    if (!unpacking_) return;
    unpacking_->cancelled = true;
    // Dropping the run here makes callbacks already queued for it fail their comparison, so none
    // of them touches the overlay or shows a grid.
    unpacking_.reset();
    navigationItem().setRightBarButtonItem(nullptr);
    if (unpackHud_) unpackHud_->hide(false);
    unpackHud_.reset();
    cancleDone();
}

namespace {

// What of an archive did not come out, for the person who opened it: the bound reached,
// an unreadable rest, and the entries skipped by name (the first few) and why.
std::string unpackedShortOf(const ArchiveOutcome& outcome, std::uint64_t maxEntries) {
    // Stays empty when nothing is missing, which unpacked() takes as no message to show.
    std::string text;
    auto line = [&text](const std::string& piece) { text += (text.empty() ? "" : "\n") + piece; };
    // Each "%@" of the format in turn.
    auto filled = [](std::string format, std::initializer_list<std::string> pieces) {
        std::size_t at = 0;
        for (const auto& piece : pieces) {
            if ((at = format.find("%@", at)) == std::string::npos) break;
            format.replace(at, 2, piece);
            // The search goes on behind the inserted text, so a "%@" inside an entry's own name is
            // not filled in: "a%@b.txt" keeps its name and the reason lands in the brackets.
            at += piece.size();
        }
        return format;
    };
    if (outcome.tooManyEntries) line(filled(localized("文件过多，只解压了前%@个"), {std::to_string(maxEntries)}));
    if (outcome.restUnreadable) line(localized("压缩包后面的部分已损坏"));
    if (outcome.skippedCount == 0) return text;
    line(filled(localized("以下%@个文件未能解压："), {std::to_string(outcome.skippedCount)}));
    // The heading gives the full count, the list at most eight names. Twelve skipped entries read
    // as a heading with 12, up to eight lines and a closing "等"; exactly eight get no such ending.
    constexpr std::size_t kNamed = 8;
    for (std::size_t i = 0; i < outcome.skipped.size() && i < kNamed; ++i) {
        using Reason = SkippedEntry::Reason;
        const Reason reason = outcome.skipped[i].reason;
        const std::string why = reason == Reason::Encrypted          ? localized("已加密")
                                : reason == Reason::Link             ? localized("链接")
                                : reason == Reason::LeavesFolder     ? localized("路径超出文件夹")
                                : reason == Reason::Damaged          ? localized("已损坏")
                                : reason == Reason::ReplacedByFolder ? localized("被同名文件夹取代")
                                                                     : localized("无法保存");
        // The name and why, in the interface language's brackets.
        line(filled(localized("%@（%@）"), {outcome.skipped[i].name, why}));
    }
    if (outcome.skippedCount > kNamed) line(localized("等"));
    return text;
}

}  // namespace

void MVTShowFileViewController::unpacked(bool zip, const ArchiveOutcome& outcome, bool overDisk,
                                         std::uint64_t maxEntries) {
    // Every outcome below adds exactly one entry to pathArry_. After a failed first unpacking that
    // entry is the still empty filePath_, and with fewer than two entries the back button leaves
    // the screen.
    const std::string folder = unEncodingURL_.substr(0, unEncodingURL_.size() - 4);
    // The download stays whatever came of it: it may open elsewhere, or with a password.
    if (overDisk) {
        showMessage(localized("解压失败"), localized("存储空间不足"));
        pathArry_.push_back(filePath_);
        return;
    }
    if (outcome.status == ArchiveStatus::CannotOpen) {
        showMessage(localized("解压失败"), localized("文件损坏或者格式暂时无法解析"));
        pathArry_.push_back(filePath_);
        return;
    }
    if (outcome.status == ArchiveStatus::Encrypted) {
        showMessage(localized("解压失败"), localized("压缩包已加密，暂时无法解压"));
        pathArry_.push_back(filePath_);
        return;
    }
    if (outcome.status == ArchiveStatus::SplitPart) {
        showMessage(localized("解压失败"), localized("这是分卷压缩包的一部分，需要全部分卷才能解压"));
        pathArry_.push_back(filePath_);
        return;
    }
    if (outcome.status == ArchiveStatus::Failed) {
        showMessage(zip ? localized("解压失败") : localized("解压缩成功,保存数据出错"),
                    zip ? localized("文件损坏或者格式暂时无法解析") : localized("文件损坏或者其他原因导致"));
        pathArry_.push_back(filePath_);
        return;
    }
    // The closing slash is needed: showDirView and showFile append entry names directly to
    // filePath_.
    filePath_ = folder + "/";
    showDirView("go");
    pathArry_.push_back(filePath_);
    // Comes after the grid, so the files that did come out can be browsed once the message is
    // closed.
    if (const std::string missing = unpackedShortOf(outcome, maxEntries); !missing.empty())
        showMessage(localized("部分文件未解压"), missing);
}

// Returns the name of the icon image, so the spellings, "unknow" included, have to match the
// images. Folders are settled first: a folder called "a.zip" still gets the folder icon.
// "Photo.JPG" gives "image", "notes" gives "unknow".
std::string MVTShowFileViewController::choseImage(const std::string& name, bool folder) {
    if (folder) return "folder";
    const std::string extension = viewerLower(viewerExtension(name));
    if (extension.empty()) return "unknow";
    if (viewerOneOf(extension, {"ppt", "pptx", "pptm", "pps"})) return "ppt";
    if (viewerEndsWith(extension, "pdf")) return "pdf";
    if (viewerOneOf(extension, {"png", "jpg", "bmp", "gif", "tif", "pcx", "tga", "ico", "tiff", "jpeg"})) return "image";
    if (viewerOneOf(extension, {"swf", "flv", "mov", "wmv", "mpg", "vob", "rmvb", "avi", "mp4", "amr", "m4v", "mpv", "3gp"}))
        return "video";
    if (viewerOneOf(extension, {"wv", "wav", "ogg", "m4a", "m4r", "mmf", "aac", "flac", "wma", "wave", "mp3", "aiff"}))
        return "audio";
    if (viewerOneOf(extension, {"doc", "docx", "dotx", "dot", "dotm", "docm", "html"})) return "word";
    if (viewerOneOf(extension, {"xls", "xlsx", "xlsb", "xlsm"})) return "excel";
    if (viewerOneOf(extension, {"zip", "rar"})) return "zip";
    return "unknow";
}

// Builds the grid anew from filePath_, which must be set before the call. "back" also restores the
// scroll position from the last tap; "go" starts at the top and leaves the tap history alone.
void MVTShowFileViewController::showDirView(const std::string& direction) {
    if (fileShowView_) fileShowView_->removeFromSuperview();
    // Clears the button a viewed file or a running unpacking put there.
    navigationItem().setRightBarButtonItem(nullptr);
    const Rect screen = Screen::mainScreen().bounds();
    fileShowView_ = std::make_shared<ScrollView>(Rect(0, 0, screen.width(), screen.height() - kViewerStatusBar));
    fileShowView_->setBackgroundColor(Color::clear());
    fileShowView_->setShowsVerticalScrollIndicator(false);
    fileShowView_->setShowsHorizontalScrollIndicator(false);
    fileShowView_->setScrollEnabled(true);
    fileTemp_.clear();
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty grid instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(filePath_, ec)) {
        const std::string name = entry.path().filename().string();
        // Bookkeeping that macOS and Windows leave in folders is not shown.
        if (name == ".DS_Store" || name == "__MACOSX" || name == "Thumbs.db") continue;
        fileTemp_.push_back(name);
    }
    auto weak = weakAs<MVTShowFileViewController>();
    for (std::size_t i = 0; i < fileTemp_.size(); ++i) {
        // Tags count from 1. The sixth entry has k = 6, so column 5 % 4 = 1 and row 5 / 4 = 1,
        // which puts it at x = 94, y = 115.
        const int k = static_cast<int>(i) + 1;
        const double x = 19 + 75 * ((k - 1) % 4), y = 20 + 95 * ((k - 1) / 4);
        const bool folder = std::filesystem::is_directory(filePath_ + fileTemp_[i], ec);
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({x, y, 57, 57});
        button->setTag(k);
        button->setImage(Image::imageNamed(choseImage(fileTemp_[i], folder)));
        button->setAccessibilityValue(fileTemp_[i]);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->showFile(static_cast<Button&>(control));
        });
        fileShowView_->addSubview(button);
        auto label = std::make_shared<Label>(Rect(x - 5, y + 57, 67, 35));
        label->setBackgroundColor(Color::clear());
        label->setText(fileTemp_[i]);
        label->setFont(Font::systemFontOfSize(10));
        label->setNumberOfLines(2);
        label->setTextAlignment(TextAlignment::Center);
        label->setLineBreakMode(LineBreakMode::CharWrap);
        fileShowView_->addSubview(label);
    }
    // The division is on whole numbers. Nine entries give 170 + 95 * 2 = 360, and their third row
    // ends at 210 + 57 + 35 = 302, so the last names can be scrolled into view.
    fileShowView_->setContentSize({screen.width(), 170.0 + 95.0 * static_cast<double>(fileTemp_.size() / 4)});
    view()->addSubview(fileShowView_);
    // Each tap stored one tag, so the last one belongs to the folder now shown again. Tag 10
    // scrolls to (9 / 4) * 95 = 190.
    if (direction == "back" && !showDirViewTouchLocation_.empty()) {
        const int t = showDirViewTouchLocation_.back();
        showDirViewTouchLocation_.pop_back();
        // The row of the tapped entry: four to a row.
        fileShowView_->scrollRectToVisible({0, ((t - 1) / 4) * 95.0, screen.width(), screen.height()}, false);
    }
}

void MVTShowFileViewController::showFile(Button& button) {
    const int t = button.tag();
    // The tag is an index into fileTemp_, so one outside the current listing is ignored before it
    // gets into the history.
    if (t < 1 || static_cast<std::size_t>(t) > fileTemp_.size()) return;
    // Paired with the one pathArry_ entry added below for a folder or a file; cancleDone relies on
    // the two growing together.
    showDirViewTouchLocation_.push_back(t);
    const std::string name = fileTemp_[static_cast<std::size_t>(t - 1)];
    std::error_code ec;
    if (std::filesystem::is_directory(filePath_ + name, ec)) {
        setTitle(name);
        filePath_ = filePath_ + name + "/";
        pathArry_.push_back(filePath_);
        showDirView("go");
        return;
    }
    // A file adds the current folder a second time: from {"/a/b/"} the history becomes {"/a/b/",
    // "/a/b/"}, and one step back shows the same grid again.
    pathArry_.push_back(filePath_);
    // From here the path is the tapped entry's and no longer the archive's, so the viewer and the
    // offer to open elsewhere both concern that entry.
    unEncodingURL_ = filePath_ + name;
    if (fileShowView_) fileShowView_->removeFromSuperview();
    if (MVTPublicMethod::isSupportFileType(viewerLower(viewerExtension(name)))) {
        setTitle(name);
        initFileShowWebView();
    } else {
        showAlertView();
    }
}

// One step back, used by the back button, by the alerts and after a cancelled unpacking. Whatever
// is playing or loading ends first, whether or not the screen is left.
void MVTShowFileViewController::cancleDone() {
    hideLoadHud();
    if (mediaPlayer_) mediaPlayer_->stop();
    mediaPlayer_.reset();
    if (fileViewDemo_) {
        fileViewDemo_->loadHTMLString("", "about:blank");
        fileViewDemo_->removeFromSuperview();
        fileViewDemo_.reset();
    }
    // Fewer than two entries means there is no grid to return to: a file opened directly, an
    // archive's top folder, or an unpacking that failed or was cancelled.
    if (pathArry_.size() < 2) {
        if (fileShowView_) fileShowView_->removeFromSuperview();
        if (auto stack = navigationController()) stack->popViewController(true);
        return;
    }
    pathArry_.pop_back();
    filePath_ = pathArry_.back();
    // One entry left is the archive's top folder, titled with the name the viewer was given rather
    // than the folder's name on disk.
    if (pathArry_.size() == 1) {
        setTitle(shownFileName());
    } else {
        std::vector<std::string> pieces;
        std::stringstream parts(filePath_);
        // The closing slash yields no empty last piece: "/a/b/c/" splits into "", "a", "b" and
        // "c", and the title becomes "c".
        for (std::string piece; std::getline(parts, piece, '/');) pieces.push_back(piece);
        setTitle(pieces.empty() ? shownFileName() : pieces.back());
    }
    showDirView("back");
}
