// The composer screen: creation, appearing, layout and fitting of the text, leaving and
// the picture waiting overlay. Sending, visibility, pictures and text input are in the
// MVTPostComposer_*.cpp files beside this one.
#include "composer/MVTPostComposerViewController.h"
#include "composer/ComposerScreen.h"

#include "composer/ComposerText.h"
#include "composer/EmojView.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

#include <algorithm>

using namespace platform;

namespace {

const Color kGrey = Color::rgba(0.961, 0.961, 0.961);
const Color kHairline = Color::rgba(0.851, 0.871, 0.847);
// Lines are placed this much above a block's lower edge, so they lie inside the block instead of
// pushing the next one down.
constexpr double kHairlineHeight = 0.6;



std::shared_ptr<View> hairlineAt(double y) {
    auto line = std::make_shared<View>(Rect(0, y, composer_screen::width(), kHairlineHeight));
    line->setBackgroundColor(kHairline);
    return line;
}

}  // namespace

MVTPostComposerViewController::MVTPostComposerViewController() = default;

MVTPostComposerViewController::~MVTPostComposerViewController() {
    // The timer exists only if the composer was opened with a picture; it is stopped here so that
    // it does not outlive the composer.
    if (firstImageTimer_) firstImageTimer_->invalidate();
}

// Both the begin and the end of the page view are logged under this name, so isImage has to be
// settled before either call.
std::string MVTPostComposerViewController::pageName() const { return isImage ? "发布图片图说" : "发布文本图说"; }

// ---- Creation -----------------------------------------------------------------------------

void MVTPostComposerViewController::initWithImage(ImageRef image, bool isTaShowImage) {
    picNum = 0;
    // Has to be set before initMyView, which chooses the block order and the minimum text height
    // by it. With isTaShowImage and no picture the composer is in picture mode, yet no overlay or
    // timer is started.
    isImage = image || isTaShowImage;
    initMyView();
    makeBottomBar();
    StatisticsKit::shared().beginLogPageView(pageName());
    if (!image) return;
    showHUDWithBool(true);
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    // Runs from the main run loop after this method has returned, with the overlay already added.
    // The weak reference lets a composer closed within that tenth of a second go.
    firstImageTimer_ = RunLoop::main().performAfter(0.1, [weak, image] {
        if (auto self = weak.lock()) self->putFirstImage(image);
    });
}

void MVTPostComposerViewController::initWithMutableImages(const std::vector<PickedAsset>& assets) {
    picNum = 0;
    // An empty list opens the composer in text mode.
    isImage = !assets.empty();
    initMyView();
    makeBottomBar();
    StatisticsKit::shared().beginLogPageView(pageName());
    if (!assets.empty()) putFirstImageArr(assets);
}

// ---- Loading, appearing, disappearing -----------------------------------------------------

void MVTPostComposerViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    makePressToTalk();
    view()->setBackgroundColor(kind() == Kind::Record ? Color::clear() : kGrey);

    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    tempBtn = MVTPublicMethod::navigationleftBarButton();
    // The composer owns this button, so the handler holds it weakly; a strong capture would keep
    // both alive.
    tempBtn->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(tempBtn));
    setTitle(localized(kind() == Kind::Record ? "发表声音动态" : "发表图文动态"));

    // Only the picture composer has its send button in the navigation bar; the other two get
    // theirs in makeBottomBar. Both end up in sendButton_, which is what sendControl returns.
    if (kind() == Kind::Pic) {
        sendButton_ = Button::buttonWithType(ButtonType::Custom);
        sendButton_->setFrame({0, 0, 44, 44});
        sendButton_->setBackgroundColor(Color::clear());
        sendButton_->setTitle(localized("发送"));
        sendButton_->setTitleColor(Color::whiteColor());
        sendButton_->setTitleColor(Color::lightGray(), ControlStateHighlighted);
        sendButton_->titleLabel()->setFont(Font::systemFontOfSize(14));
        sendButton_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->sendBtnClicked(static_cast<Button*>(&control));
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(sendButton_));
    }

    postListArray.clear();
    // The condition covers both tests: 0 for the text and voice composers of a user who is not a
    // teacher, -1 for teachers and for the picture composer whatever the role.
    permissionNum = kind() != Kind::Pic && composer_screen::role() != "teacher" ? 0 : -1;
    // Empties the list of picture paths, so this has to run before the first picture is put in.
    picPathArr->clear();
}

void MVTPostComposerViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    if (myFaceView && !myFaceView->isHidden()) myFaceView->setHidden(true);
    // Assigning replaces the earlier list, so appearing twice does not double the observers; the
    // next line appends to the new list and must stay after it. Both are dropped again in
    // viewWillDisappear.
    observers_ = composer_text::observeKeyboard(*this);
    observers_.push_back(composer_text::hideBarWithLoweredKeyboard(*this));
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    proximityObserver_ = NotificationCenter::defaultCenter().addObserver(
        kProximityStateDidChangeNotification, [weak](const Notification&) {
            if (auto self = weak.lock()) self->playAgain();
        });
}

void MVTPostComposerViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    stopPlay();
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    observers_.clear();
    proximityObserver_.reset();
}

// ---- Layout -------------------------------------------------------------------------------

double MVTPostComposerViewController::minimumTextHeight() const {
    // Only picture mode outside the text composer gets the low text view; there the pictures share
    // the screen with it.
    return kind() != Kind::Feed && isImage ? 40 : 150;
}

std::string MVTPostComposerViewController::text() const { return mytextView ? mytextView->text() : ""; }

// Rebuilds the stack of blocks for the current kind and mode. The blocks live in fields and are
// added again, so their content survives a second call; what changes is their order and frames.
void MVTPostComposerViewController::initMyView() {
    auto root = view();
    const double V = root->bounds().width(), H = root->bounds().height();
    const double W = composer_screen::width();
    if (!myView) {
        // The scroll view ends exactly where makeBottomBar puts the 55 high publish bar. The
        // record bar of the picture composer is 44 high, which leaves 11 points between the two.
        myView = std::make_shared<ScrollView>(Rect(0, 0, V, H - 55 - SDH - 44));
        myView->setBackgroundColor(kind() == Kind::Record ? kGrey : Color::clear());
        // Inserted at the back so that bars added to the root stay above it.
        root->insertSubview(myView, 0);
    }
    // Without this, each call would leave another set of the voice composer's hairlines, which are
    // made anew below.
    myView->removeAllSubviews();
    if (!hairline_) {
        hairline_ = hairlineAt(0);
        hairline_->setTag(kHairlineTag);
    }

    switch (kind()) {
        case Kind::Feed: {
            // The stored height goes back to the minimum before textView sizes the view by it.
            textHeight = 150;
            textView();
            myView->addSubview(mytextView);
            picView();
            const double stripTop = mytextView->frame().maxY();
            allPicView->setFrame({0, stripTop, W, allPicView->frame().height()});
            myView->addSubview(allPicView);
            const double stripBottom = allPicView->frame().maxY();
            // A strip that ends at 250 gets its line at 249.4.
            hairline_->setFrame({0, stripBottom - kHairlineHeight, W, kHairlineHeight});
            myView->addSubview(hairline_);
            myPermissionView(stripBottom);
            // The row is made only once, so on a later pass the call above does not move it; this
            // frame does.
            permissionView->setFrame({0, stripBottom, V, permissionView->frame().height()});
            myView->addSubview(permissionView);
            break;
        }
        case Kind::Record: {
            vedioView();
            myvedioView->setFrame({10, 10, 170, 30});
            myvedioView->setHidden(vedioPath.empty());
            myView->addSubview(myvedioView);
            // The voice bar ends at 10 + 30 = 40, so the strip starts at 60 with a line at 59.4,
            // ends at 115 with a line at 114.4, and the row's line comes at 154.4.
            const double stripTop = myvedioView->frame().maxY() + 20;
            myView->addSubview(hairlineAt(stripTop - kHairlineHeight));
            bgView->setFrame({0, stripTop, W, 55});
            // The strip goes on the root, not into the scroll view. The two share coordinates
            // because the scroll view starts at the root's origin, so they line up while it is not
            // scrolled.
            root->addSubview(bgView);
            const double rowTop = bgView->frame().maxY();
            myView->addSubview(hairlineAt(rowTop - kHairlineHeight));
            myPermissionView(rowTop);
            myView->addSubview(permissionView);
            myView->addSubview(hairlineAt(rowTop + 40 - kHairlineHeight));
            break;
        }
        case Kind::Pic: {
            const bool teacher = composer_screen::role() == "teacher";
            // y is the top of the next block; each block placed moves it to its lower edge plus a
            // gap of 5.
            double y = 5;
            if (isImage) {
                picView();
                allPicView->setFrame({allPicView->frame().minX(), y, W - 20, allPicView->frame().height()});
                myView->addSubview(allPicView);
                y = allPicView->frame().maxY() + 5;
                // The audience row enters the layout for teachers only. In picture mode it stands
                // above the text, in text mode below it, and fitTheText depends on that
                // difference.
                if (teacher) {
                    myPermissionView();
                    permissionView->setFrame({permissionView->frame().minX(), y, W - 20, 40});
                    myView->addSubview(permissionView);
                    y = permissionView->frame().maxY() + 5;
                }
                textView();
                // textView always puts the view at the origin in full width, so place and width
                // are set afterwards while the height is kept.
                mytextView->setFrame({10, y, W - 20, mytextView->frame().height()});
                myView->addSubview(mytextView);
                y = mytextView->frame().maxY() + 5;
            } else {
                textHeight = 150;
                textView();
                mytextView->setFrame({10, y, W - 20, mytextView->frame().height()});
                myView->addSubview(mytextView);
                y = mytextView->frame().maxY() + 5;
                if (teacher) {
                    myPermissionView();
                    permissionView->setFrame({permissionView->frame().minX(), y, W - 20, 40});
                    myView->addSubview(permissionView);
                    y = permissionView->frame().maxY() + 5;
                }
            }
            // In text mode with a teacher's row, the text takes 5 to 155, the row 160 to 200, the
            // voice bar 205 to 235 and the music strip 240 to 348.
            vedioView();
            myvedioView->setFrame({10, y, 170, 30});
            myView->addSubview(myvedioView);
            backgroundVedioView();
            bgVedioScroll->setFrame({0, myvedioView->frame().maxY() + 5, V, 108});
            myView->addSubview(bgVedioScroll);
            // Without a clip the bar and the strip keep their frames but stay hidden.
            myvedioView->setHidden(vedioPath.empty());
            bgVedioScroll->setHidden(vedioPath.empty());
            break;
        }
    }
    // Comes last because it adds up the heights of the blocks just placed.
    fitTheView(false);
}

void MVTPostComposerViewController::makeBottomBar() {
    auto root = view();
    const double V = root->bounds().width(), H = root->bounds().height();
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    if (kind() == Kind::Pic) {
        // The guards make a repeated call harmless: the picture composer is recognised by its
        // bgView, the other two by their sendButton_, so no second bar is added.
        if (bgView) return;
        const double W = composer_screen::width();
        bgView = std::make_shared<View>(Rect(0, H - 44 - SDH - 44, W, 44));
        bgView->setBackgroundColor(kGrey);
        // Centred in the bar: on a 320 wide screen x is (320 - 245) / 2 = 37.5, and 4.5 above and
        // below the 35 high picture fill the 44.
        vedioImageView = std::make_shared<ImageView>(Rect((W - 245) / 2, 4.5, 245, 35));
        vedioImageView->setImage(Image::imageNamed("recordbegin.png"));
        vedioImageView->setContentMode(ContentMode::Center);
        vedioImageView->setAccessibilityLabel("recordButton");
        vedioImageView->setUserInteractionEnabled(true);
        bgView->addSubview(vedioImageView);
        root->addSubview(bgView);
        return;
    }
    if (sendButton_) return;
    auto bar = std::make_shared<View>(Rect(0, H - 55 - SDH - 44, V, 55));
    bar->setBackgroundColor(Color::rgba(0.918, 0.918, 0.918));
    sendButton_ = Button::buttonWithType(ButtonType::Custom);
    sendButton_->setFrame({50, 14.5, V - 100, 25});
    sendButton_->setBackgroundImage(Image::imageNamed("publish"));
    sendButton_->setBackgroundImage(Image::imageNamed("publish_press"), ControlStateHighlighted);
    sendButton_->setTitle(localized("发布"));
    sendButton_->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    sendButton_->setTitleColor(Color::whiteColor());
    sendButton_->setCornerRadius(2);
    sendButton_->setClipsToBounds(true);
    sendButton_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->sendBtnClicked(static_cast<Button*>(&control));
    });
    bar->addSubview(sendButton_);
    root->addSubview(bar);
}

void MVTPostComposerViewController::textView() {
    // The voice post composer has no text.
    if (kind() == Kind::Record) return;
    const double W = composer_screen::width();
    if (!mytextView) {
        mytextView = std::make_shared<TextView>(Rect(0, 0, W, minimumTextHeight()));
        placeholder_ = std::make_shared<Label>(Rect(10, 0, 100, 35));
        placeholder_->setText(localized("文字内容"));
        placeholder_->setTextColor(Color::lightGray());
        placeholder_->setFont(Font::systemFontOfSize(14));
        placeholder_->setBackgroundColor(Color::clear());
        placeholder_->setTag(kPlaceholderTag);
        placeholder_->setUserInteractionEnabled(false);
        mytextView->addSubview(placeholder_);
        mytextView->setBackgroundColor(Color::whiteColor());
        mytextView->setTextColor(Color::black());
        mytextView->setFont(Font::systemFontOfSize(14));
        // The view does not scroll itself: fitTheText makes it as high as its text, and the outer
        // scroll view follows the caret.
        mytextView->setScrollEnabled(false);
        mytextView->setClipsToBounds(true);
        // Found by the placeholder's name also once the placeholder is emptied.
        mytextView->setAccessibilityLabel(localized("文字内容"));
        // Kept in a field by the composer, while the delegate is given only a weak reference back,
        // so there is no ownership cycle.
        textDelegate_ = std::make_shared<composer_text::TextDelegateOf<MVTPostComposerViewController>>(
            weakAs<MVTPostComposerViewController>());
        mytextView->setDelegate(textDelegate_);
    }
    const double minimum = minimumTextHeight();
    mytextView->setFrame({0, 0, W, textHeight > minimum ? textHeight : minimum});
}

void MVTPostComposerViewController::fitTheText() {
    if (!mytextView) return;
    const double minimum = minimumTextHeight();
    const double needed = mytextView->textHeight();
    // The 10 points of slack are added only above the minimum: with a minimum of 40, a text of 38
    // gives 40 and a text of 57 gives 67.
    textHeight = static_cast<float>(needed > minimum ? needed + 10 : minimum);
    Rect frame = mytextView->frame();
    mytextView->setFrame({frame.minX(), frame.minY(), frame.width(), textHeight});

    const double W = composer_screen::width();
    // frame is a copy taken before the resize, so the new lower edge is its top plus the new
    // height, not its own maxY.
    const double bottom = frame.minY() + textHeight;
    // In the text composer everything stands below the text, so the pictures, the line and the row
    // all move with it.
    if (kind() == Kind::Feed) {
        if (allPicView) {
            allPicView->setFrame({0, bottom, W, allPicView->frame().height()});
            const double stripBottom = allPicView->frame().maxY();
            hairline_->setFrame({0, stripBottom - kHairlineHeight, W, kHairlineHeight});
            if (permissionView) permissionView->setFrame({0, stripBottom, permissionView->frame().width(), 40});
        }
    } else {
        // In picture mode the row is above the text and stays put. A row without a superview is
        // not part of the layout.
        if (!isImage && permissionView && permissionView->superview())
            permissionView->setFrame(
                {permissionView->frame().minX(), bottom + 5, W - 20, permissionView->frame().height()});
        if (!vedioPath.empty()) placeVoiceBar();
    }
    // Room for a panel is added while the face panel shows or the text is being edited.
    fitTheView((myFaceView && !myFaceView->isHidden()) || mytextView->isEditing());
    // Needs the text view's new frame, since the caret's place is worked out from it.
    scrollToCaret();
}

void MVTPostComposerViewController::fitTheView(bool withPanel) {
    if (!myView) return;
    // An estimate, not the true lower edge: 20 and 160 are fixed allowances, and a hidden voice
    // bar is counted too. In text mode, 150 + 20 + 30 + 160 = 360, or 576 with a panel.
    double height = (mytextView ? mytextView->frame().height() : 0) + 20 +
                    (myvedioView ? myvedioView->frame().height() : 0) + 160;
    if (withPanel) height += kFacePanelHeight;
    if (isImage && allPicView) height += allPicView->frame().height();
    // Only the height is refitted; the content width is kept.
    myView->setContentSize({myView->contentSize().width, height});
}

void MVTPostComposerViewController::scrollToCaret() {
    if (!mytextView || !myView) return;
    // The caret's top in the scroll view's content: the text view's top plus the caret's top
    // within it, so 5 and 34 give 39. With a selection, its start is what is followed.
    const double p =
        mytextView->frame().minY() + mytextView->caretRectForPosition(mytextView->selectedRange().location).minY();
    myView->setContentOffset({0, composer_text::caretScrollOffset(p, view()->bounds().height())}, true);
}

// ---- Leaving ------------------------------------------------------------------------------

void MVTPostComposerViewController::placeVoiceBar() {
    if (!myvedioView || !mytextView || kind() == Kind::Record) return;
    // For a text that ends at 155 with a 40 high row below it: 160 + 40 + 5 = 205, the place
    // initMyView gives the bar. In picture mode the row lies above the text and only the first gap
    // counts.
    double f = mytextView->frame().maxY() + 5;
    if (!isImage) {
        // A missing row counts no height but keeps its gap.
        if (permissionView && permissionView->superview()) f += permissionView->frame().height();
        f += 5;
    }
    // The music strip is placed from the bar's new lower edge, so the bar has to move first.
    myvedioView->setFrame({10, f, 170, myvedioView->frame().height()});
    if (bgVedioScroll)
        bgVedioScroll->setFrame({bgVedioScroll->frame().minX(), myvedioView->frame().maxY() + 5,
                                 bgVedioScroll->frame().width(), bgVedioScroll->frame().height()});
}

void MVTPostComposerViewController::goback() {
    // Text, a picture or a voice clip is each enough to make the composer ask first. The answer
    // arrives in alertViewClickedButtonAtIndex.
    if (text().empty() && picNum == 0 && vedioPath.empty()) {
        close();
        return;
    }
    auto alert = AlertView::make(localized("提示"), localized("放弃此次编辑?"), weakAs<AlertViewDelegate>(),
                                 localized("取消"), {localized("确定")});
    // The composer is also the delegate of the alerts from showAlert, and the tag is what tells
    // this one apart.
    alert->setTag(kLeaveAlertTag);
    alert->show();
}

void MVTPostComposerViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Index 1 is the confirm button; another button, or another alert, leaves the post untouched.
    if (alert.tag() != kLeaveAlertTag || index != 1) return;
    discardTakes();
    // A path enters the list before its file is made, so the file may not exist yet.
    for (const auto& path : *picPathArr)
        if (MVTPublicMethod::fileExistsAtPath(path)) MVTPublicMethod::deleteFileAtPath(path);
    // A picture whose file is still being made finds its path gone and removes the file.
    picPathArr->clear();
    close();
}

void MVTPostComposerViewController::close() {
    // Lets the steps below run once, so a second call cannot end the page view or dismiss the
    // screen again.
    if (closed_) return;
    closed_ = true;
    // A take still recording is ended before the screen goes.
    endTakeForLeaving();
    StatisticsKit::shared().endLogPageView(pageName());
    dismissViewController(true);
}

void MVTPostComposerViewController::showHUDWithBool(bool show) {
    if (show) {
        // A hidden overlay stays in hud, so the old one is taken off before a new one is added and
        // they do not pile up. Hiding with no overlay made does nothing.
        if (hud) hud->removeFromSuperview();
        hud = std::make_shared<ProgressHUD>();
        hud->initWithView(view());
        view()->addSubview(hud);
        hud->show(true);
    } else if (hud) {
        hud->hide(true);
    }
}

// Both texts are looked up with localized here, so callers pass the untranslated wording. The
// alert is not given the leave tag, so its buttons do not discard the post.
void MVTPostComposerViewController::showAlert(const std::string& message, const std::string& button) {
    AlertView::make(localized("提示"), localized(message), weakAs<AlertViewDelegate>(), localized(button))->show();
}
