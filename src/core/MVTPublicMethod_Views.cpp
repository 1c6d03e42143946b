// Shared view helpers of MVTPublicMethod: avatars with their week-long file cache, the
// waiting animation, the toast banner and the standard navigation bar buttons.

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"

#include "core/ServiceAddress.h"
#include "core/ServiceId.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlRequest.h"
#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>

using platform::Rect;

namespace {

// Atomic because downloads on background threads read it while setAvatarTimeout may write it; a
// new value applies to requests set up after the change.
std::atomic<double> avatarTimeoutSeconds{MVTPublicMethod::kDefaultAvatarTimeout};

// Avatars are small; a reply or cache file beyond this is not one.
constexpr std::size_t kAvatarByteLimit = 8u * 1024 * 1024;

// stopWaitAnimation looks this tag up from the container, not from the whole view, so it only has
// to be unique inside the container.
constexpr int kWaitPictureTag = 1;

// A button shows the avatar as its picture for the normal state, an image view as its picture.
void showFace(const std::shared_ptr<platform::View>& view, const platform::ImageRef& image) {
    // A view of another kind is left as it is, without an error.
    if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) {
        button->setImage(image, platform::ControlStateNormal);
    } else if (auto imageView = std::dynamic_pointer_cast<platform::ImageView>(view)) {
        imageView->setImage(image);
    }
}

// Each user's avatar file changes version when a picture is made theirs (keepFaceImage):
// a download begun under an older version fetched what may be the replaced picture.
struct FaceVersions {
    // Guards byUser and is also held while an avatar file is written, so that checking a version
    // and changing the file are one step.
    std::mutex mutex;
    std::map<std::string, std::uint64_t> byUser;
    // Takes no lock itself: the caller must hold the mutex. A user without an entry has version 0,
    // and asking adds none.
    std::uint64_t of(const std::string& userId) const {
        auto it = byUser.find(userId);
        return it == byUser.end() ? 0 : it->second;
    }
};
FaceVersions& faceVersions() {
    static FaceVersions versions;
    return versions;
}
// Locks the mutex, which is not recursive, so it must not be called by code that already holds it.
std::uint64_t faceVersion(const std::string& userId) {
    auto& versions = faceVersions();
    std::lock_guard lock(versions.mutex);
    return versions.of(userId);
}

// Fetches and caches the avatar of `userId`; the view, held weakly, gets it on the main thread.
// `begunAt` is the avatar's version when the download was asked for.
void downloadFace(const std::weak_ptr<platform::View>& view, const std::string& userId, std::uint64_t begunAt) {
    // Without an address, or without a picture in the reply, the view keeps what it shows and the
    // cached file stays.
    const std::string url = ServiceAddress::avatarUrl(userId);
    if (url.empty()) return;
    platform::UrlRequest request(url);
    request.setTimeoutInterval(MVTPublicMethod::avatarTimeout());
    auto image = download::fetchPicture(request, kAvatarByteLimit).image;
    if (!image) return;

    // The rename replaces the old file in one step: a failed write keeps the old avatar.
    std::string data = image->jpegData(1.0);
    {
        // The picture is encoded before the lock is taken, which keeps the lock short. It is then
        // held over both the check and the write: otherwise keepFaceImage could store a new
        // picture in between and this older one would overwrite it.
        auto& versions = faceVersions();
        std::lock_guard lock(versions.mutex);
        // For example, a download asked for at version 0 finds version 1 after one keepFaceImage:
        // it is neither stored nor shown.
        if (versions.of(userId) != begunAt) return;
        // The id becomes part of a file name, so one that is not plain is not cached; its picture
        // is still shown below.
        if (!data.empty() && isPlainServiceId(userId))
            download::storeBytes(MVTPublicMethod::getPathByFileName(userId, "png"), data);
    }

    // The view is locked only on delivery: if it has gone by then, the picture is dropped.
    platform::dispatchMain([view, image] {
        if (auto alive = view.lock()) showFace(alive, image);
    });
}

}  // namespace

double MVTPublicMethod::avatarTimeout() { return avatarTimeoutSeconds.load(); }

void MVTPublicMethod::setAvatarTimeout(double seconds) { avatarTimeoutSeconds.store(seconds); }

// The match is exact and case-sensitive; an unknown or empty role gets the student picture.
std::string MVTPublicMethod::defaultFaceImageName(const std::string& role) {
    if (role == "teacher" || role == "system" || role == "admin") return "default_teacher";
    if (role == "parent") return "default_parent";
    if (role == "group") return "avatar-group";
    return "default_student";
}

// Shows the cached file when it is usable; otherwise shows the role's default at once and lets a
// background download replace it. The view's accessibility hint must already hold the user id, as
// the download takes it from there.
void MVTPublicMethod::setFaceImage(const std::shared_ptr<platform::View>& view, const std::string& path,
                                   const std::string& role) {
    if (!view) return;
    if (fileExistsAtPath(path) && isNewmodify(path)) {
        // Decoded once while the file stays as it is: every row of a list shows the same few
        // avatars. An empty or unreadable file counts as missing.
        if (auto image = platform::Image::keptImageOfFile(path, kAvatarByteLimit)) {
            showFace(view, image);
            return;
        }
    }

    view->setClipsToBounds(true);
    // Half the width makes a square view a circle (40 wide gives a radius of 20), so the frame
    // must be set before this call.
    view->setCornerRadius(view->frame().width() / 2);
    showFace(view, platform::Image::imageNamed(defaultFaceImageName(role)));

    // Held weakly so that a queued download does not keep a closed screen's view alive.
    std::weak_ptr<platform::View> weakView = view;
    std::string userId = view->accessibilityHint();
    // Taken before queueing, so a keepFaceImage at any moment from here until the file is written
    // makes downloadFace discard its result.
    const std::uint64_t version = faceVersion(userId);
    platform::dispatchBackground([weakView, userId, version] { downloadFace(weakView, userId, version); });
}

// Downloads on the caller's own thread without looking at the cached file, unlike setFaceImage.
void MVTPublicMethod::getFaceImage(const std::weak_ptr<platform::View>& view) {
    std::string userId;
    // The strong reference ends with this statement, so the view may go away during the download.
    if (auto alive = view.lock()) userId = alive->accessibilityHint();
    else return;
    downloadFace(view, userId, faceVersion(userId));
}

bool MVTPublicMethod::keepFaceImage(const std::string& userId, const std::string& bytes) {
    auto& versions = faceVersions();
    std::lock_guard lock(versions.mutex);
    // Raised even if the write below fails, so downloads already under way are discarded in either
    // case.
    ++versions.byUser[userId];
    const std::string file = getPathByFileName(userId, "png");
    std::error_code ignored;
    // With the old file gone first, a failed write leaves no file, and setFaceImage then falls
    // back to the default and a download instead of the replaced picture. A file that was missing
    // anyway is no error.
    std::filesystem::remove(file, ignored);
    return platform::writeFileAtomically(file, bytes);
}

// Does not look for an animation already in the view; isShowingAnimation answers that.
void MVTPublicMethod::showWaitAnimation(const std::shared_ptr<platform::View>& view, bool text) {
    if (!view) return;
    double width = platform::Screen::mainScreen().bounds().width();
    double height = view->frame().height();

    // A strip 40 high, centred vertically: in a view 480 high it starts at 220. Its width is the
    // screen's, not the view's.
    auto container = std::make_shared<platform::View>(Rect{0, (height - 40) / 2, width, 40});
    // The tag is the only record of the animation: isShowingAnimation and stopWaitAnimation find
    // the container by it.
    container->setTag(kWaitAnimationTag);
    container->setBackgroundColor(platform::Color::clear());
    view->addSubview(container);

    // Picture and label sit around the middle: on a screen 320 wide the picture spans 100 to 130
    // and the label starts at 140.
    auto picture = std::make_shared<platform::ImageView>(Rect{width / 2 - 60, 5, 30, 30});
    picture->setTag(kWaitPictureTag);
    picture->setImage(platform::Image::imageNamed("load_1"));
    std::vector<platform::ImageRef> frames;
    for (const char* name : {"load_2", "load_3", "load_4", "load_5", "load_6", "load_7", "load_8", "load_1"}) {
        // A frame whose image is missing is skipped, so the list never holds a null.
        if (auto frame = platform::Image::imageNamed(name)) frames.push_back(frame);
    }
    picture->setAnimationImages(std::move(frames));
    picture->setAnimationDuration(0.8);
    container->addSubview(picture);
    picture->startAnimating();

    if (text) {
        auto label = std::make_shared<platform::Label>(Rect{width / 2 - 20, 5, 80, 35});
        label->setText(localizedText("加载中"));
        label->setTextColor(platform::Color::rgb255(60, 60, 60));
        label->setBackgroundColor(platform::Color::clear());
        container->addSubview(label);
    } else {
        // Without text the strip moves to the top of the view and the picture shrinks from 30 to
        // 20, replacing the frames set above.
        container->setFrame({0, 0, width, 40});
        // Here the hint is a marker, not a user id; "homework" centres the picture in the strip
        // (10 + 20 + 10 = 40).
        if (view->accessibilityHint() == "homework") {
            picture->setFrame({width / 2 - 60, 10, 20, 20});
        } else {
            picture->setFrame({width / 2 - 60, 5, 20, 20});
        }
    }
}

bool MVTPublicMethod::isShowingAnimation(const std::shared_ptr<platform::View>& view) {
    return view && view->viewWithTag(kWaitAnimationTag) != nullptr;
}

void MVTPublicMethod::stopWaitAnimation(const std::shared_ptr<platform::View>& view) {
    if (!view) return;
    auto container = view->viewWithTag(kWaitAnimationTag);
    if (!container) return;
    if (auto picture = std::dynamic_pointer_cast<platform::ImageView>(container->viewWithTag(kWaitPictureTag))) {
        picture->stopAnimating();
    }
    // Takes the picture and the label with it, also when no picture was found to stop.
    container->removeFromSuperview();
}

void MVTPublicMethod::showMessage(const std::string& text, const std::shared_ptr<platform::View>& view) {
    if (!view) return;
    double width = platform::Screen::mainScreen().bounds().width();
    // Starts fully out of sight: -30 + 26 puts its lower edge at -4, above the view's top.
    const Rect above{5, -30, width - 10, 26};
    const Rect shown{5, 5, width - 10, 26};

    auto label = std::make_shared<platform::Label>(above);
    label->setBackgroundColor(platform::Color::rgb255(58, 145, 32));
    label->setTextColor(platform::Color::whiteColor());
    label->setFont(platform::Font::boldSystemFontOfSize(14));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setText(text);
    label->setCornerRadius(4);
    label->setClipsToBounds(true);
    label->setAlpha(0);
    view->addSubview(label);

    // The second animation starts from the first one's completion, so the banner slides back as
    // soon as it has arrived. The closures hold the label, not the view.
    platform::animate(
        1.0,
        [label, shown] {
            label->setFrame(shown);
            label->setAlpha(1);
        },
        [label, above](bool finished) {
            // Cut short: the banner stays where it is.
            if (!finished) return;
            platform::animate(
                1.0,
                [label, above] {
                    // The label is removed after this step whether or not the animation ran to its
                    // end.
                    label->setFrame(above);
                    label->setAlpha(0);
                },
                [label](bool) { label->removeFromSuperview(); });
        });
}

// No action is attached here; the caller has to add one.
std::shared_ptr<platform::Button> MVTPublicMethod::navigationleftBarButton() {
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame({0, 0, 40, 40});
    button->setBackgroundColor(platform::Color::clear());
    button->setImage(platform::Image::imageNamed("backbt"), platform::ControlStateNormal);
    button->setImage(platform::Image::imageNamed("backbt-press"), platform::ControlStateHighlighted);
    // The arrow sits at the left edge.
    button->setImageEdgeInsets({0, -10, 0, 20});
    // The arrow shows no text: the label lets the automation (and a screen reader) find it.
    button->setAccessibilityLabel("返回");
    return button;
}

// The button is 22 by 22 whatever the size of the picture, and pressing it does not change the
// picture.
std::shared_ptr<platform::Button> MVTPublicMethod::navigationrightBarButtonWithImage(const std::string& imageName) {
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame({0, 0, 22, 22});
    button->setBackgroundColor(platform::Color::clear());
    auto image = platform::Image::imageNamed(imageName);
    button->setImage(image, platform::ControlStateNormal);
    button->setImage(image, platform::ControlStateHighlighted);
    return button;
}

std::shared_ptr<platform::Button> MVTPublicMethod::navigationrightBarButton(const std::string& title) {
    const platform::Font font = platform::Font::boldSystemFontOfSize(14);
    double screenWidth = platform::Screen::mainScreen().bounds().width();
    double labelWidth = std::min(platform::TextMeasure::sizeWithFont(title, font).width, screenWidth);
    // Counted in UTF-16 units, not bytes: 20 Chinese characters are 60 bytes in UTF-8 but only 20
    // units, so they keep their measured width.
    if (platform::toUtf16(title).size() >= 60) labelWidth = 60;

    auto label = std::make_shared<platform::Label>(Rect{5, 2.5, labelWidth, 20});
    label->setText(title);
    label->setTextColor(platform::Color::whiteColor());
    label->setFont(font);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setBackgroundColor(platform::Color::clear());

    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    // Leaves 5 on each side of the label and 2.5 above and below: a title 30 wide gives a button
    // 40 wide.
    button->setFrame({5, 0, labelWidth + 10, 25});
    button->setClipsToBounds(true);
    button->setCornerRadius(6);
    button->setBackgroundImage(imageViewWithColor(platform::Color::clear())->image(), platform::ControlStateNormal);
    button->setBackgroundImage(imageViewWithColor(platform::Color::rgba(0.243, 0.624, 0.829))->image(),
                               platform::ControlStateHighlighted);
    // The title is a label of its own, not the button's title, so changing it later means resizing
    // both label and button.
    button->addSubview(label);
    return button;
}
