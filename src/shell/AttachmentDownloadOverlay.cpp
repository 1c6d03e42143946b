#include "shell/AttachmentDownloadOverlay.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTVoiceJoiner.h"
#include "core/ServiceId.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cctype>

using namespace platform;

namespace {

const Color kOverlayAccent = Color::rgba(0.38, 0.78, 0.976);

// The lambda takes unsigned char because tolower is undefined for negative char values, which
// bytes outside ASCII can be.
std::string overlayLowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::shared_ptr<AttachmentDownloadOverlay> AttachmentDownloadOverlay::make(
    std::weak_ptr<ViewController> host, Options options, std::function<void(const std::string&)> playVoice,
    std::weak_ptr<AlertViewDelegate> alertDelegate) {
    auto overlay = std::make_shared<AttachmentDownloadOverlay>();
    overlay->host_ = std::move(host);
    overlay->options_ = options;
    overlay->playVoice_ = std::move(playVoice);
    overlay->alertDelegate_ = std::move(alertDelegate);
    return overlay;
}

// The host's view may still hold the panel, so it is removed here; otherwise it could stay on
// screen with a cancel button that does nothing.
AttachmentDownloadOverlay::~AttachmentDownloadOverlay() {
    if (download_) download_->cancel();
    if (downLoadBgView_) downLoadBgView_->removeFromSuperview();
}

std::string AttachmentDownloadOverlay::attachmentPath(const std::string& id, const std::string& type) {
    return MVTPublicMethod::getPathByFileName("/attachs_" + id, type);
}

std::string AttachmentDownloadOverlay::downloadUrl(const std::string& id) {
    return ServiceAddress::resourceDownloadUrl(id, shell::getTokenWith(id));
}

// The control carries the request in its accessibility texts: the id as value, the type as label,
// the file name as hint.
void AttachmentDownloadOverlay::toDownLoadAttachsWith(const View& control) {
    toDownLoadAttachsWith(control.accessibilityValue(), control.accessibilityLabel(), control.accessibilityHint());
}

void AttachmentDownloadOverlay::toDownLoadAttachsWith(const std::string& id, const std::string& type,
                                                      const std::string& name) {
    // Lower case first, so that "AMR" and "amr" lead to the same path and both match the voice
    // test below.
    realType_ = overlayLowerCased(type);
    // From here on a voice goes by the type it is converted to; isVoice() and downloadTarget()
    // both build on "wav".
    if (options_.amrIsVoice && realType_ == "amr") realType_ = "wav";
    realName_ = name;
    // The id and the type name the local copy: anything that could reach outside the
    // download folder is neither fetched nor stored.
    if (!isPlainServiceId(id) || (!realType_.empty() && !isPlainServiceId(realType_))) {
        // With an empty path, toCancelDownLoad and SGDownloadFail have no file to delete for the
        // refused request.
        realPath_.clear();
        showAlert(localized(kFailedTitle));
        return;
    }
    realPath_ = attachmentPath(id, realType_);

    // A voice is kept as the AMR the service sends, beside the WAV it becomes.
    const bool stored = isVoice() ? MVTPublicMethod::fileExistsAtPath(realPath_) &&
                                        download::storedFileUsable(downloadTarget(), expected())
                                  : download::storedFileUsable(realPath_, expected());
    // A voice needs both files to count as stored: the WAV must exist and the AMR must pass the
    // check. If either fails, it is downloaded again.
    if (stored) {
        openDownLoadFileWith(realPath_, realName_);
        return;
    }

    // An overlay kept from an earlier download still shows where that one ended.
    if (progressV_) progressV_->setProgress(kSecondBarStart);
    // Only one transfer is tracked, so the earlier one is cancelled before its handle is replaced.
    if (download_) download_->cancel();
    // The overlay owns the download through download_; a strong reference in the callbacks could
    // form a cycle. A callback that outlives the overlay finds null and returns.
    std::weak_ptr<AttachmentDownloadOverlay> weak = weak_from_this();
    download_ = download::FileDownload::start(
        downloadUrl(id), downloadTarget(), expected(), kDownloadTimeout,
        [weak](const download::Result& result) {
            auto self = weak.lock();
            if (!self) return;
            if (result.outcome == download::Outcome::Stored) self->SGDownloadFinished(result);
            else self->SGDownloadFail(result);
        },
        [weak](long long received, long long expected) {
            // Without a known total there is no fraction to show, and the division is avoided. 512
            // of 2048 bytes gives 0.25 and 25 percent.
            auto self = weak.lock();
            if (!self || expected <= 0) return;
            const float progress = float(double(received) / double(expected));
            self->SGDownloadProgress(progress, int(progress * 100));
        });
    showDownLoadWait(true);
}

// True for a type sent as "wav" as well as for a converted "amr"; the AsFile action turns voice
// handling off for both.
bool AttachmentDownloadOverlay::isVoice() const {
    return realType_ == "wav" && options_.voiceAction != VoiceAction::AsFile;
}

// The same expectation goes to the check of the stored copy and to the new download, so the two
// must not be given different rules.
download::Expect AttachmentDownloadOverlay::expected() const {
    if (isVoice()) {
        download::Expect voice = download::Expect::voice();
        voice.lengthRequired = true;
        return voice;
    }
    return download::Expect::file(true);
}

// Relies on a voice's path ending in the three letters "wav": "x.wav" loses them and becomes
// "x.amr". Other files are downloaded straight to realPath_.
std::string AttachmentDownloadOverlay::downloadTarget() const {
    if (!isVoice()) return realPath_;
    return realPath_.substr(0, realPath_.size() - 3) + "amr";
}

void AttachmentDownloadOverlay::buildOverlay(const Rect& frame) {
    downLoadBgView_ = std::make_shared<View>(frame);
    downLoadBgView_->setBackgroundColor(Color::clear());
    const double width = frame.width();

    // In a frame of 320 by 416 the panel sits at (20, 158) and is 280 wide. The label and bar
    // inside it are 240 wide, 20 from each side, and the cancel button starts at x 90.
    auto panel = std::make_shared<View>(Rect(20, (frame.height() - 100) / 2, width - 40, 100));
    panel->setBackgroundColor(Color::whiteColor());
    panel->setCornerRadius(2);
    panel->setBorderWidth(0.6);
    panel->setBorderColor(Color::white(0.949));
    panel->setClipsToBounds(true);
    downLoadBgView_->addSubview(panel);

    auto label = std::make_shared<Label>(Rect(20, 10, width - 80, 20));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(16));
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(kOverlayAccent);
    label->setText(localized(kWaitText));
    panel->addSubview(label);

    progressV_ = std::make_shared<ProgressView>(ProgressViewStyle::Bar);
    progressV_->setFrame({20, 39, width - 80, 3});
    progressV_->setTrackImage(Image::imageNamed("jdt1"));
    progressV_->setProgressImage(Image::imageNamed("jdt2"));
    panel->addSubview(progressV_);

    auto cancel = Button::buttonWithType(ButtonType::Custom);
    cancel->setFrame({(panel->frame().width() - 100) / 2, 52, 100, 36});
    cancel->setTitle(localized(kCancelTitle));
    cancel->setTitleColor(kOverlayAccent);
    cancel->titleLabel()->setFont(Font::boldSystemFontOfSize(16));
    cancel->setCornerRadius(2);
    cancel->setBorderWidth(0.5);
    cancel->setBorderColor(Color::white(0.882));
    // The overlay owns the panel and so this button; a strong capture would keep all of them alive
    // together.
    std::weak_ptr<AttachmentDownloadOverlay> weak = weak_from_this();
    cancel->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toCancelDownLoad();
    });
    panel->addSubview(cancel);
}

void AttachmentDownloadOverlay::toShowFileImageWith(const std::string& id, const std::string& fileName) {
    // "a.b.c": name "a", type "b"; a name without a dot is a picture.
    const auto dot = fileName.find('.');
    // Without a dot, find gives npos and substr takes the whole text as the name.
    const std::string name = fileName.substr(0, dot);
    std::string type = "png";
    if (dot != std::string::npos) {
        const auto next = fileName.find('.', dot + 1);
        // The type ends at the second dot: in "a.b.c" the dots are at 1 and 3, so 3 - 1 - 1 = 1
        // character is taken.
        type = fileName.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    }
    toDownLoadAttachsWith(id, type, name);
}

void AttachmentDownloadOverlay::showDownLoadWait(bool show) {
    auto host = host_.lock();
    // Built on the first call and then reused, so the panel keeps the frame worked out at that
    // time even if the host's size changes later.
    if (!downLoadBgView_) {
        Rect frame;
        if (options_.overlayFillsHostView && host) {
            const Rect hostFrame = host->view()->frame();
            frame = {0, 0, hostFrame.width(), hostFrame.height()};
        } else {
            const Rect screen = Screen::mainScreen().bounds();
            frame = {0, 0, screen.width(), screen.height() - 64};
        }
        buildOverlay(frame);
    }
    // Taken out in either case, so showing it again attaches it afresh to the host's view and
    // hiding it needs no further step.
    downLoadBgView_->removeFromSuperview();
    if (show && host) host->view()->addSubview(downLoadBgView_);
    attDownloading_ = show;
}

void AttachmentDownloadOverlay::openDownLoadFileWith(const std::string& path, const std::string& name) {
    auto host = host_.lock();
    if (!host) return;
    auto page = std::make_shared<MVTWebViewController>();
    // Pushing needs a navigation controller on the host; without one the page is presented modally
    // inside a myNavigationController, even when openByPush is set.
    if (options_.openByPush && host->navigationController()) {
        page->view()->setAccessibilityValue("push");
        host->navigationController()->pushViewController(page, true);
    } else {
        host->presentViewController(myNavigationController::withRoot(page), true);
    }
    page->reloadUrlWithPath(path, name);
}

// The transfer is cancelled before the file at realPath_ is deleted, so the two do not work on it
// at once.
void AttachmentDownloadOverlay::toCancelDownLoad() {
    showDownLoadWait(false);
    if (download_) download_->cancel();
    if (!realPath_.empty() && MVTPublicMethod::fileExistsAtPath(realPath_)) MVTPublicMethod::deleteFileAtPath(realPath_);
}

// The bar exists only after the panel has been built, so earlier progress is dropped. The
// percentage is not used here.
void AttachmentDownloadOverlay::SGDownloadProgress(float progress, int) {
    if (progressV_) progressV_->setProgress(progress);
}

void AttachmentDownloadOverlay::SGDownloadFinished(const download::Result&) {
    showDownLoadWait(false);
    if (progressV_) progressV_->setProgress(1);
    if (isVoice()) {
        // A copy, so the path stays the same even if playVoice_ starts another request that
        // changes realPath_.
        const std::string wavPath = realPath_;
        if (MVTVoiceJoiner::amrToWav(downloadTarget(), wavPath) <= 0) {
            // A voice without a frame to play is no voice: neither file stays.
            MVTPublicMethod::deleteFileAtPath(downloadTarget());
            MVTPublicMethod::deleteFileAtPath(wavPath);
            showAlert(localized(kFailedTitle));
            return;
        }
        // With Play the path goes to the callback, and nothing happens if none was given; other
        // voice actions open the WAV like a file.
        if (options_.voiceAction == VoiceAction::Play) {
            if (playVoice_) playVoice_(wavPath);
        } else {
            openDownLoadFileWith(wavPath, realName_);
        }
        return;
    }
    openDownLoadFileWith(realPath_, realName_);
}

// Removes what lies at realPath_ before any message, so a failed request leaves no file there to
// be opened.
void AttachmentDownloadOverlay::SGDownloadFail(const download::Result& result) {
    showDownLoadWait(false);
    if (!realPath_.empty() && MVTPublicMethod::fileExistsAtPath(realPath_)) MVTPublicMethod::deleteFileAtPath(realPath_);
    // The disk's fault has been told in its own words.
    if (download::isStorageFault(result.outcome)) return;
    showAlert(localized(result.outcome == download::Outcome::NotFound ? kNotFoundText : kFailedTitle));
}

// A set messageHandler_ replaces the alert entirely: it gets the text, and alertDelegate_ is not
// involved.
void AttachmentDownloadOverlay::showAlert(const std::string& title) {
    if (messageHandler_) {
        messageHandler_(title);
        return;
    }
    AlertView::make(title, "", alertDelegate_, localized("知道了"))->show();
}
