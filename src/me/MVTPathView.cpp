/*
 * Builds the header strip in layers and keeps the state of its pull-to-refresh. The clipped cover
 * lies at the bottom, a clear layer with the avatar and the labels above it, and the spinner on
 * top. initWithUserID creates these views and must run before the setters that fill them; make
 * does this for the caller. The host passes in scroll offsets and the start and end of a drag,
 * from which setOffsetY works out refresh_, while startAnimate and stopAnimate bracket the loading
 * during which no new pull is armed.
 */
#include "me/MVTPathView.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace platform;

namespace {

const Color kPathOrange = Color::rgb255(252, 174, 28);

// The clear layer over the cover: its avatar takes its own touches, and a touch anywhere
// else on the strip goes on to the cover below, whose tap starts a cover change.
class OverCoverLayer : public View {
public:
    using View::View;
    std::shared_ptr<View> hitTest(const Point& point) override {
        auto hit = View::hitTest(point);
        // A hit on the layer itself means that no subview took the point; answering null leaves
        // the touch to the views underneath.
        return hit.get() == this ? nullptr : hit;
    }
};

std::shared_ptr<Label> pathLabel(View& parent, const Rect& frame, const std::string& text, double size,
                                 const Color& color) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setText(text);
    label->setFont(Font::systemFontOfSize(size));
    label->setTextColor(color);
    parent.addSubview(label);
    return label;
}

}  // namespace

std::shared_ptr<MVTPathView> MVTPathView::make(const std::string& userId, bool personDetail) {
    // The view must already be owned by a shared pointer when initWithUserID runs, because that
    // calls shared_from_this; a constructor could not do this work.
    auto view = std::make_shared<MVTPathView>();
    view->initWithUserID(userId, personDetail);
    return view;
}

void MVTPathView::initWithUserID(const std::string& userId, bool personDetail) {
    (void)userId;  // covers are shown by the host, which knows whose file to read
    isPersonDetail_ = personDetail;
    const double W = Screen::mainScreen().bounds().width();
    setFrame({0, 0, W, kHeight});
    setBackgroundColor(Color::clear());

    auto container = std::make_shared<View>(Rect(0, 0, W, kHeight));
    container->setBackgroundColor(Color::clear());
    container->setClipsToBounds(true);
    addSubview(container);
    // The square cover is centred on the strip's middle, so its middle band shows.
    img_banner_ = std::make_shared<ImageView>(Rect(0, -115, W, W));
    // At a width of 320 the top is 38.5 - 160 = -121.5, so points 121.5 to 198.5 of the cover show
    // and the container clips the rest. This replaces the frame given one line earlier.
    img_banner_->setFrame({0, kHeight / 2 - W / 2, W, W});
    img_banner_->setContentMode(ContentMode::ScaleToFill);
    img_banner_->setBackgroundColor(Color::rgb255(24, 33, 43));
    img_banner_->setUserInteractionEnabled(true);
    // The view owns the banner, which owns the recognizer and its closure, so a strong pointer
    // here would keep the header alive for good.
    std::weak_ptr<MVTPathView> weak = std::static_pointer_cast<MVTPathView>(shared_from_this());
    img_banner_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->goToChageBgImage();
    }));
    container->addSubview(img_banner_);

    showView_ = std::make_shared<OverCoverLayer>(Rect(0, 0, W, kHeight));
    showView_->setBackgroundColor(Color::clear());
    addSubview(showView_);
    auto backing = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    // The white disc reaches 2 points beyond the 57-point avatar on each side, which shows as a
    // ring. Each corner radius is half its view's side, so both are circles.
    backing->setFrame({8, 8, 61, 61});
    backing->setCornerRadius(30.5);
    backing->setClipsToBounds(true);
    showView_->addSubview(backing);
    bt_avatar_ = std::make_shared<ImageView>(Rect(10, 10, 57, 57));
    bt_avatar_->setImage(Image::imageNamed("default_user"));
    bt_avatar_->setCornerRadius(28.5);
    bt_avatar_->setClipsToBounds(true);
    // The button lies inside the avatar view, so the avatar has to accept touches for the button
    // to get them.
    bt_avatar_->setUserInteractionEnabled(true);
    showView_->addSubview(bt_avatar_);
    auto avatarButton = Button::buttonWithType(ButtonType::Custom);
    avatarButton->setFrame({0, 0, 57, 57});
    avatarButton->setBackgroundColor(Color::clear());
    avatarButton->addResponderChainAction(ControlEventTouchUpInside, kAvatarAction);
    bt_avatar_->addSubview(avatarButton);
    avatarButton_ = avatarButton;

    userNameLabel_ = pathLabel(*showView_, {77, 10, 150, 23}, "", 16, Color::whiteColor());
    userSignLabel_ = pathLabel(*showView_, {77, 27, 150, 23}, localized("这家伙太懒了，什么都没有留下"), 14,
                               Color::white(170.0 / 255));
    userSignLabel_->setNumberOfLines(0);
    // A profile's header ends here: the four count labels and the spinner stay null, which is why
    // the methods below test them before use.
    if (isPersonDetail_) return;
    // The signature's one line (its frame holds no second one; a longer text ends in "…")
    // runs to y 50: the post and view rows start below it, 13 points apart, so a signature
    // is never drawn over "发布动态" or "浏览次数" and both rows stay inside the strip.
    tushuoLabel_ = pathLabel(*showView_, {77, kPostsRowY, 60, 20}, localized("发布动态"), 12, Color::whiteColor());
    tuShuoCountLabel_ = pathLabel(*showView_, {137, kPostsRowY, 60, 20}, "", 11, kPathOrange);
    scanLabel_ = pathLabel(*showView_, {77, kViewsRowY, 60, 20}, localized("浏览次数"), 12, Color::whiteColor());
    scanCountLabel_ = pathLabel(*showView_, {137, kViewsRowY, 45, 20}, "", 11, kPathOrange);

    activityIndicator_ = std::make_shared<ImageView>(Rect(W - 40, 20, 20, 20));
    activityIndicator_->setImage(Image::imageNamed("load_1"));
    std::vector<ImageRef> frames;
    // A picture that cannot be found is left out of the loop. The sequence ends with load_1, the
    // same picture the spinner shows at rest.
    for (const char* name : {"load_2", "load_3", "load_4", "load_5", "load_6", "load_7", "load_8", "load_1"})
        if (auto image = Image::imageNamed(name)) frames.push_back(image);
    activityIndicator_->setAnimationImages(frames);
    activityIndicator_->setAnimationDuration(0.8);
    activityIndicator_->startAnimating();
    // Added to the header itself and not to the clipping container, because setOffsetY and
    // stopAnimate move the spinner above the strip's top edge.
    addSubview(activityIndicator_);
}

void MVTPathView::setAvatorName(const std::string& name) { userNameLabel_->setText(name); }

void MVTPathView::setUserSignLabel(const std::string& text) { userSignLabel_->setText(text); }

void MVTPathView::setAvatorImage(const std::string& userId, const std::string& role) {
    bt_avatar_->setAccessibilityHint(userId);
    bt_avatar_->setAccessibilityValue(role);
    MVTPublicMethod::setFaceImage(bt_avatar_, MVTPublicMethod::getPathByFileName(userId, "png"), role);
}

void MVTPathView::setDetail(const std::string& signature, const std::string& essayCount, const std::string& viewCount) {
    if (!signature.empty()) userSignLabel_->setText(signature);
    // Null in a profile's header, where only the signature can change.
    if (tuShuoCountLabel_) tuShuoCountLabel_->setText(essayCount);
    if (scanCountLabel_) scanCountLabel_->setText(viewCount);
}

void MVTPathView::setHiddenOrShow(bool show) {
    for (const auto& label : {userSignLabel_, tushuoLabel_, tuShuoCountLabel_, scanLabel_, scanCountLabel_})
        if (label) label->setHidden(!show);
}

void MVTPathView::setBgImage(const std::string& bytes) {
    if (auto image = Image::imageWithData(bytes)) setBgImage(image);
}

void MVTPathView::setBgImage(const ImageRef& image) {
    if (image) img_banner_->setImage(image);
}

void MVTPathView::setOffsetY(double y) {
    offsetY_ = y;
    // Pulling to -50 arms the refresh, and moving back to -30 with the finger down disarms it.
    // After a release at -50 the table passes -30 with touching_ false, so the refresh stays armed
    // for the host to see. While loading, no pull arms it.
    if (!isLoading_ && y < kArmOffset)
        refresh_ = true;
    else if (touching_ && y >= kArmOffset)
        refresh_ = false;
    // At offset -30 the spinner's top is set to -15; the content is then drawn 30 points lower, so
    // the spinner stays 15 points below the visible top as the table settles. At offset 0 it rests
    // at 15.
    if (refresh_ && !touching_ && !isLoading_ && y > -40 && y <= 0 && activityIndicator_) {
        Rect frame = activityIndicator_->frame();
        activityIndicator_->setFrame({frame.x(), y + 15, frame.width(), frame.height()});
    }
}

void MVTPathView::startAnimate() {
    isLoading_ = true;
    if (activityIndicator_) activityIndicator_->startAnimating();
}

void MVTPathView::stopAnimate() {
    // Both flags are cleared before the spinner test, so a header without a spinner is ready for
    // the next pull too.
    isLoading_ = false;
    refresh_ = false;
    if (!activityIndicator_) return;
    activityIndicator_->stopAnimating();
    // The closure holds just the spinner, so the animation neither needs the header nor keeps it
    // alive.
    auto spinner = activityIndicator_;
    animate(0.5, [spinner] {
        Rect frame = spinner->frame();
        // The spinner is 20 points high, so a top of -20 puts it wholly above the strip.
        spinner->setFrame({frame.x(), -20, frame.width(), frame.height()});
    });
}

void MVTPathView::goToChageBgImage() {
    if (auto delegate = delegate_.lock()) delegate->goToChageBgImage();
}
