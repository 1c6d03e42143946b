/*
 * Pages through full-screen pictures chosen by the screen's pixel size, with a dot indicator, and
 * fades itself out at the end. init must run before the view loads, since viewDidLoad builds one
 * page per path in pictures_ and closes at once if there are none; the closing-button flag must be
 * set by then too. Scrolling feeds showWhichPage and detects the drag beyond the last picture. The
 * button, that drag and the accessibility escape all end in dismiss, which runs once and tells the
 * delegate last.
 */
#include "shell/MVTIntroViewController.h"

#include "shell/AppVersion.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

using namespace platform;

namespace {

Size screenSize() { return Screen::mainScreen().bounds().size; }

// Pixels of the main screen: points times the scale, as whole numbers.
std::pair<int, int> screenPixels() {
    const double scale = Screen::mainScreen().scale();
    return {static_cast<int>(screenSize().width * scale), static_cast<int>(screenSize().height * scale)};
}

}  // namespace

MVTIntroViewController::MVTIntroViewController() = default;
MVTIntroViewController::~MVTIntroViewController() = default;

std::string MVTIntroViewController::pictureFolder(int pixelWidth, int pixelHeight) {
    return "introimgs.bundle/" + std::to_string(pixelWidth) + std::to_string(pixelHeight);
}

void MVTIntroViewController::init() {
    // Lets init run again without listing pictures twice.
    pictures_.clear();
    const auto [w, h] = screenPixels();
    const auto folder = Paths::resourcesDirectory() / pictureFolder(w, h);
    std::error_code ec;
    // No folder for this pixel size leaves the list empty, which viewDidLoad answers by
    // dismissing. The error code form reports a missing folder without throwing.
    if (!std::filesystem::is_directory(folder, ec)) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".png") pictures_.push_back(entry.path().string());
    }
    // Directory iteration has no set order. The sort compares text, so "10.png" comes before
    // "2.png"; numbered names need leading zeros to page in sequence.
    std::sort(pictures_.begin(), pictures_.end());
}

// Asking has a side effect: a true answer stores the running version, so the next call finds it
// stored and returns false. Ask once per launch and keep the answer.
bool MVTIntroViewController::isNewVersion() {
    const auto file = Paths::documentsDirectory() / kIntroFile;
    const std::string running = AppVersion::bundleShortVersionString();
    if (auto stored = readFile(file, 4096)) {
        // An equal or older running version leaves the file alone: with 2.0 stored and 1.9
        // running, the marker stays 2.0.
        if (AppVersion::compareVersions(running, *stored) <= 0) return false;
    }
    writeFileAtomically(file, running);
    return true;
}

void MVTIntroViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const Size size = screenSize();
    auto root = view();
    root->setFrame(Rect(0, 0, size.width, size.height));
    if (pictures_.empty()) {
        // Even without pictures the normal ending runs, so the delegate is still told and can let
        // go of the intro.
        dismiss();
        return;
    }
    // The completion in dismiss shows the status bar again under the same flag, so the flag must
    // not change while the intro is up.
    if (!isShowDismissButton_) {
        root->setBackgroundColor(Color::whiteColor());
        StatusBar::shared().setHidden(true);
    }

    const double W = size.width, H = size.height;
    const size_t n = pictures_.size();
    scrollView_ = std::make_shared<ScrollView>(Rect(0, 0, W, H));
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setPagingEnabled(true);
    // Without bouncing the offset cannot pass the last page, so a first swipe cannot end the
    // intro. The two end-of-drag callbacks switch it on.
    scrollView_->setBounces(false);
    // Three pictures on a screen 320 wide make 960 points, and the last page rests at offset 640.
    scrollView_->setContentSize({W * double(n), H});
    scrollView_->setDelegate(std::dynamic_pointer_cast<ScrollViewDelegate>(shared_from_this()));
    root->addSubview(scrollView_);
    // Going back with the intro in front ends it, as its closing button does.
    std::weak_ptr<MVTIntroViewController> escaping = std::static_pointer_cast<MVTIntroViewController>(shared_from_this());
    root->setAccessibilityEscapeAction([escaping] {
        if (auto self = escaping.lock()) self->dismiss();
    });

    std::shared_ptr<ImageView> last;
    for (size_t i = 0; i < n; ++i) {
        auto picture = std::make_shared<ImageView>(Rect(W * double(i), 0, W, H));
        picture->setImage(Image::imageWithContentsOfFile(pictures_[i]));
        picture->setContentMode(ContentMode::ScaleToFill);
        // Image views ignore touches by default, and so would the closing button placed inside the
        // last one.
        picture->setUserInteractionEnabled(true);
        scrollView_->addSubview(picture);
        last = picture;
    }

    if (isShowDismissButton_ && last) {
        const auto [pw, ph] = screenPixels();
        // The position depends on the pixel size, presumably none but the listed ones differing
        // from the default; for 750 by 1334 at scale 2, H is 667, so the button starts at 417 and
        // is 60 high.
        double top = H - 160, height = 50;
        if (pw == 640 && ph == 1136) top = H - 210, height = 50;
        else if (pw == 750 && ph == 1334) top = H - 250, height = 60;
        else if (pw == 1242 && ph == 2208) top = H - 270, height = 60;
        dismissButton_ = Button::buttonWithType(ButtonType::Custom);
        dismissButton_->setFrame(Rect(40, top, W - 80, height));
        dismissButton_->setBackgroundColor(Color::clear());
        std::weak_ptr<MVTIntroViewController> weak = std::static_pointer_cast<MVTIntroViewController>(shared_from_this());
        dismissButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->dismiss();
        });
        last->addSubview(dismissButton_);
    }
    // Called after the scroll view is added, so the indicator it creates lies above the pictures.
    showWhichPage(0);
}

void MVTIntroViewController::showWhichPage(int page) {
    auto root = view();
    const Size size = screenSize();
    if (!pageView_) {
        pageView_ = std::make_shared<View>(Rect((size.width - 115) / 2, size.height - 40, 115, 15));
        pageView_->setBackgroundColor(Color::clear());
        pageView_->setUserInteractionEnabled(false);
        // One dot per picture, centred in the area.
        const double pitch = 15, dot = 9;
        // Three pictures take 45 of the 115 points, so the row starts at 35 and the first dot,
        // centred in its 15-point slot, at 38.
        const double start = (115 - pitch * double(pictures_.size())) / 2;
        for (size_t i = 0; i < pictures_.size(); ++i) {
            auto view = std::make_shared<ImageView>(Rect(start + pitch * double(i) + (pitch - dot) / 2, (15 - dot) / 2, dot, dot));
            view->setTag(kDotTagBase + int(i));
            pageView_->addSubview(view);
        }
        root->addSubview(pageView_);
    }
    shownPage_ = page;
    // Finds the current dot by tag, 12 for page 2. A page number without a dot leaves them all
    // unmarked.
    for (auto& sub : pageView_->subviews()) {
        if (auto dot = std::dynamic_pointer_cast<ImageView>(sub))
            dot->setImage(Image::imageNamed(dot->tag() == kDotTagBase + page ? "doting.png" : "doted.png"));
    }
}

void MVTIntroViewController::scrollViewDidScroll(ScrollView& scrollView) {
    const double W = screenSize().width;
    const double x = scrollView.contentOffset().x;
    // Rounds down: at width 320, offset 319 is still page 0 and 320 is page 1, so a forward swipe
    // moves the mark when the new page has fully arrived.
    showWhichPage(static_cast<int>(std::floor(x / W)));
    // With three pictures at width 320, an offset above 640 ends the intro. The scroll view exists
    // only when there are pictures, so the size minus one cannot wrap; beOut_ stops later scroll
    // events from asking again.
    if (x > W * double(pictures_.size() - 1) && !beOut_) {
        beOut_ = true;
        dismiss();
    }
}

// From the first time the pager comes to rest, the last picture can be dragged beyond.
void MVTIntroViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) { scrollView.setBounces(true); }

void MVTIntroViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
    // A drag that stops dead brings no deceleration callback, so bouncing is switched on here
    // instead.
    if (!willDecelerate) scrollView.setBounces(true);
}

void MVTIntroViewController::dismiss() {
    // Closed once, whether by the button or by a drag beyond the end.
    if (dismissing_) return;
    dismissing_ = true;
    auto root = view();
    // Going away already: the next going back is the screen's.
    root->setAccessibilityEscapeAction(nullptr);
    // The fade keeps the intro alive until it has told its delegate.
    auto self = std::static_pointer_cast<MVTIntroViewController>(shared_from_this());
    animate(
        1.0, [root] { root->setAlpha(0.5); },
        [self](bool) {
            self->view()->removeFromSuperview();
            if (!self->isShowDismissButton_) StatusBar::shared().setHidden(false);
            // Told last, after the view is gone and the status bar settled, because the delegate
            // may release the intro. It is held weakly and may no longer exist.
            if (auto delegate = self->delegate_.lock()) delegate->introViewControllerWillDismiss();
        });
}
