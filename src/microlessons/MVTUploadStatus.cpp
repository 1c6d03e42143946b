/*
 * Shows how the one video in the store's upload slot is getting on, and lets the user retry or
 * cancel it. viewDidLoad builds the views, fills them from the slot, subscribes to the store's
 * notification and may replay the last result. Live and replayed texts both go through
 * toGetSubmitMicroState, which decides what is visible. The two buttons and the alert shown on
 * going back lead to the same againSubmit and cancelSubmit. The helpers at the top also serve the
 * upload form.
 */
#include "microlessons/MVTUploadStatus.h"

#include "core/InternationalControl.h"
#include "microlessons/LessonUploadStore.h"

#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <filesystem>

using namespace platform;

namespace uploadstatus {

// Positions are fixed for a thumbnail 100 points square: the band starts at 84 and is 16 high, so
// it ends on the bottom edge. The camera picture is centred in it (4 + 8 + 4 = 16).
void addVideoBadge(View& thumbnail) {
    auto badge = std::make_shared<Label>(Rect(0, 84, 100, 16));
    badge->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
    badge->setTextColor(Color::whiteColor());
    badge->setTextAlignment(TextAlignment::Center);
    badge->setFont(Font::systemFontOfSize(12));
    badge->setText(localized("视频"));
    auto camera = std::make_shared<ImageView>(Rect(5, 4, 15, 8));
    camera->setBackgroundColor(Color::clear());
    camera->setImage(Image::imageNamed("AssetsPickerVideo"));
    badge->addSubview(camera);
    thumbnail.addSubview(badge);
}

// The picture is asked for at the view's present width, so the view must have its frame before
// this call.
void showVideoThumbnail(ImageView& thumbnail, const std::string& videoPath) {
    thumbnail.setImage(PickedAsset{videoPath}.thumbnail(thumbnail.frame().width()));
}

// "a.b.mov" gives "a.mp4". With no dot, find returns npos and substr keeps the whole name, so
// "clip" gives "clip.mp4".
std::string listedName(const std::string& fileName) { return fileName.substr(0, fileName.find('.')) + ".mp4"; }

}  // namespace uploadstatus

namespace {

const Color kStatusAccent = Color::rgba(0.38, 0.78, 0.976);
const Color kStatusGrey = Color::white(0.333);

LessonUploadStore& uploadQueue() { return LessonUploadStore::shared(); }

std::string slotAssetPath() { return uploadQueue().upMicroAssetPath(); }

}  // namespace

void MVTSubmitMicroViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    setTitle(localized("上传列表"));
    auto weak = weakAs<MVTSubmitMicroViewController>();
    // Going back is routed through goback, so a failed upload can raise its question before the
    // screen closes.
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    const double width = view()->bounds().width();
    auto card = std::make_shared<View>(Rect(10, 10, width - 20, 110));
    card->setBackgroundColor(Color::whiteColor());
    card->setCornerRadius(2);
    card->setBorderWidth(0.5);
    card->setBorderColor(Color::rgb255(225, 225, 225));
    view()->addSubview(card);

    imageView_ = std::make_shared<ImageView>(Rect(5, 5, 100, 100));
    imageView_->setBackgroundColor(Color::rgb255(242, 242, 242));
    imageView_->setClipsToBounds(true);
    imageView_->setBorderWidth(0.5);
    imageView_->setBorderColor(Color::rgb255(242, 242, 242));
    uploadstatus::addVideoBadge(*imageView_);
    card->addSubview(imageView_);

    nameLa_ = std::make_shared<Label>(Rect(115, 15, 180, 20));
    nameLa_->setBackgroundColor(Color::clear());
    nameLa_->setTextColor(kStatusGrey);
    nameLa_->setFont(Font::boldSystemFontOfSize(16));
    nameLa_->setNumberOfLines(0);
    card->addSubview(nameLa_);

    stateLa_ = std::make_shared<Label>(Rect(115, 75, 180, 20));
    stateLa_->setBackgroundColor(Color::clear());
    stateLa_->setTextColor(kStatusAccent);
    stateLa_->setFont(Font::systemFontOfSize(16));
    card->addSubview(stateLa_);

    encodeImageView_ = std::make_shared<ImageView>(Rect(190, 75, 20, 20));
    encodeImageView_->setImage(Image::imageNamed("fresh6.png"));
    // Six pictures in 0.8 seconds. The last, fresh6.png, is also the still image. The wheel turns
    // from the start until the first text reaches toGetSubmitMicroState.
    std::vector<ImageRef> frames;
    for (const char* name : {"fresh5.png", "fresh4.png", "fresh3.png", "fresh2.png", "fresh1.png", "fresh6.png"})
        frames.push_back(Image::imageNamed(name));
    encodeImageView_->setAnimationImages(frames);
    encodeImageView_->setAnimationDuration(0.8);
    encodeImageView_->startAnimating();
    card->addSubview(encodeImageView_);

    possView_ = std::make_shared<View>(Rect(115, 102, kTrackWidth, 3));
    possView_->setBackgroundColor(Color::rgb255(193, 198, 192));
    possView_->setHidden(true);
    // Starts 5 points wide, so a little of the bar shows before any progress is known. againSubmit
    // returns it to this width.
    bar_ = std::make_shared<View>(Rect(0, 0, 5, 3));
    bar_->setBackgroundColor(kStatusAccent);
    bar_->setTag(11);
    possView_->addSubview(bar_);
    card->addSubview(possView_);

    // Sits 10 points below the card, which ends at 120, and stays hidden until an upload fails or
    // its outcome is unknown.
    selectView_ = std::make_shared<View>(Rect(10, 130, width - 20, 44));
    selectView_->setBackgroundColor(Color::clear());
    selectView_->setHidden(true);
    for (auto [tag, x, title] : {std::tuple{kRetryTag, 46.6, "重新上传"}, std::tuple{kCancelTag, 173.2, "取消上传"}}) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({x, 4, 80, 36});
        button->setTag(tag);
        button->setBackgroundColor(Color::whiteColor());
        button->setTitle(localized(title));
        button->setTitleColor(kStatusAccent);
        button->titleLabel()->setFont(Font::boldSystemFontOfSize(16));
        button->setCornerRadius(2);
        button->setClipsToBounds(true);
        // The tag is copied with an initializer because C++17 does not let a lambda capture a
        // structured binding by name.
        button->addTarget(ControlEventTouchUpInside, [weak, tag = tag](Control&) {
            if (auto self = weak.lock()) self->whichBtnClilked(tag);
        });
        selectView_->addSubview(button);
    }
    view()->addSubview(selectView_);

    // With an empty slot the picture, name and state stay blank. Otherwise the screen assumes
    // conversion is running until a text says more.
    const std::string asset = slotAssetPath();
    if (!asset.empty()) {
        uploadstatus::showVideoThumbnail(*imageView_, asset);
        nameLa_->setText(uploadstatus::listedName(std::filesystem::path(asset).filename().string()));
        nameLa_->sizeToFit();
        stateLa_->setText(localized("转码中..."));
    }
    // The state travels as a string in the notification's object; an object of another type is
    // ignored.
    stateToken_ = NotificationCenter::defaultCenter().addObserver(
        LessonUploadStore::kToGetSubmitMicroState, [weak](const Notification& notification) {
            auto self = weak.lock();
            if (self && notification.object.is_string()) self->toGetSubmitMicroState(notification.object.get<std::string>());
        });
    // A failure, or an outcome not yet known, that came while no status screen listened (this
    // run's, or a lesson an earlier run left) still holds the slot: show it now, so retry,
    // cancel or another pick stay possible.
    const std::string last = uploadQueue().microResult();
    // Only these three texts are replayed, and only with a video in the slot. The comparison is
    // between localized texts, so the store must hold its result in the same language as this
    // screen.
    if (!asset.empty() && (last == localized("上传失败") || last == localized("视频过大，不支持") ||
                           last == localized(LessonUploadStore::kUnconfirmed)))
        toGetSubmitMicroState(last);
}

// Hidden as well as stopped, because a stopped image view goes back to showing its still image.
void MVTSubmitMicroViewController::stopWheel() {
    encodeImageView_->stopAnimating();
    encodeImageView_->setHidden(true);
}

// Known results are matched by their localized text, and whatever is left is read as a progress
// fraction. A new result text therefore needs its own branch before the last one, or it would be
// shown as an upload in progress.
void MVTSubmitMicroViewController::toGetSubmitMicroState(const std::string& text) {
    stopWheel();
    if (text == localized("转码失败") || text == localized("视频过大，不支持")) {
        // Only the too-large result deletes the file and empties the slot here. Neither of these
        // two texts brings up the retry and cancel buttons.
        if (text == localized("视频过大，不支持")) toClear();
        stateLa_->setText(text);
        possView_->setHidden(true);
    } else if (text == localized("上传失败") || text == localized(LessonUploadStore::kUnconfirmed)) {
        // Not yet known is no failure: 重新上传 looks the lesson up first and sends it only
        // when the service does not hold it.
        stateLa_->setText(text);
        possView_->setHidden(true);
        selectView_->setHidden(false);
    } else if (text == localized("上传成功")) {
        stateLa_->setText(text);
        possView_->setHidden(true);
    } else {
        // "0.25" makes the bar 180 * 0.25 = 45 points wide. A text that is no number reads as 0,
        // and the clamp keeps anything above 1 from overrunning the track.
        const double fraction = std::clamp(std::strtod(text.c_str(), nullptr), 0.0, 1.0);
        stateLa_->setText(localized("上传中..."));
        possView_->setHidden(false);
        bar_->setFrame({0, 0, kTrackWidth * fraction, 3});
    }
}

void MVTSubmitMicroViewController::whichBtnClilked(int tag) {
    if (tag == kRetryTag) againSubmit();
    if (tag == kCancelTag) cancelSubmit();
}

// Sends the file at the store's MP4Path again. The labels and bar are reset before the call, so a
// state posted during it is not overwritten.
void MVTSubmitMicroViewController::againSubmit() {
    stateLa_->setText(localized("上传中..."));
    possView_->setHidden(false);
    bar_->setFrame({0, 0, 5, 3});
    uploadQueue().startUpMicroWith(uploadQueue().MP4Path());
}

// The slot is emptied before the screen closes, so the cancelled video is not found there when the
// screen next opens.
void MVTSubmitMicroViewController::cancelSubmit() {
    toClear();
    leave();
}

// Deletes the converted file, then blanks its path and the slot's record. The path is read first,
// since it is lost once the store is cleared.
void MVTSubmitMicroViewController::toClear() {
    // The signed-in user's lesson only: another account's stays that account's.
    LessonUploadStore& queue = uploadQueue();
    // With an error code the filesystem calls do not throw, so the slot is freed even when the
    // file cannot be deleted.
    std::error_code error;
    const std::string path = queue.MP4Path();
    if (!path.empty() && std::filesystem::exists(path, error)) std::filesystem::remove(path, error);
    queue.setMP4Path("");
    queue.setUpMicroArr(Json::array());
}

// Goes to the root rather than back one step, which would return to the form already submitted.
// The queue is told nothing here; only this screen stops listening.
void MVTSubmitMicroViewController::leave() {
    stateToken_.reset();
    if (auto navigation = navigationController()) navigation->popToRootViewController(true);
}

// Only a plain failure raises the question. In any other state the screen closes and the slot is
// kept, so an unconfirmed result is shown again by viewDidLoad.
void MVTSubmitMicroViewController::goback() {
    if (stateLa_->text() == localized("上传失败")) {
        lastAlert_ = AlertView::make(localized("上传失败"), "", weakAs<AlertViewDelegate>(), localized("重新上传"),
                                     {localized("取消上传")});
        lastAlert_->setTag(kFailedAlertTag);
        lastAlert_->show();
        return;
    }
    leave();
}

// Index 0, the alert's cancel position, is the retry here and keeps the screen open; index 1
// cancels the upload.
void MVTSubmitMicroViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() != kFailedAlertTag) return;
    if (index == 0) againSubmit();
    if (index == 1) cancelSubmit();
}
