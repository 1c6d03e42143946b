/*
 * Draws a page screen with its own top bar, a web view below it and a loading overlay, and turns
 * the web view's callbacks into overlay, picture and closing actions. Loading the view builds the
 * bar and the unattached overlay area; loadWithUrl then adds the web view, whose start, finish and
 * failure callbacks drive showHUDWithBool. The picture addresses gathered at the end of a load are
 * handed to the viewer that a tap opens. The back button, the failure alert and the notification
 * meet in goback. The isFromHomeView_ flag must be set before loadWithUrl, which reads it while
 * building the web view.
 */
#include "shell/MVTExplainViewController.h"

#include "core/InternationalControl.h"
#include "shell/MVTInterface.h"
#include "shell/MVTShowImagesViewController.h"

#include "core/MVTPublicMethod.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdio>

using namespace platform;

namespace {

double explainScreenWidth() { return Screen::mainScreen().bounds().width(); }
double explainScreenHeight() { return Screen::mainScreen().bounds().height(); }

// Closes `screen` with whatever was presented over it: the presenter takes its stack away.
void closeScreen(ViewController& screen, bool animated) {
    if (auto* presenter = screen.presentingViewController()) presenter->dismissViewController(animated);
    else screen.dismissViewController(animated);
}

}  // namespace

MVTExplainViewController::MVTExplainViewController() = default;

MVTExplainViewController::~MVTExplainViewController() {
    // The web views are shared through web() and registerWeb(), so one can outlive the screen;
    // clearing the delegate keeps its callbacks from a destroyed object.
    if (web_) web_->setDelegate(nullptr);
    if (registerWeb_) registerWeb_->setDelegate(nullptr);
}

int MVTExplainViewController::statusBarOffset() { return Screen::systemVersion() >= 7.0 ? 20 : 0; }

void MVTExplainViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    h_ = statusBarOffset();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    auto root = view();
    const double width = explainScreenWidth();

    auto bar = MVTPublicMethod::imageViewWithColor(Color::rgba(0.137, 0.718, 0.898, 1));
    // Starts above the screen and ends where the content begins: with h_ 20 it runs from -80 to
    // 64, so the colour also fills the strip behind the status bar.
    bar->setFrame(Rect(0, h_ - 100, width, 100 + 44));
    root->addSubview(bar);

    leftBtn_ = Button::buttonWithType(ButtonType::Custom);
    leftBtn_->setFrame(Rect(Screen::systemVersion() >= 7.0 ? 12 : 2, h_, 40, 40));
    leftBtn_->setImage(Image::imageNamed("backbt"), ControlStateNormal);
    leftBtn_->setImage(Image::imageNamed("backbt"), ControlStateHighlighted);
    // Shrinks the picture to the left 18 by 18 points of the 40 by 40 button, so the touch area is
    // larger than the arrow.
    leftBtn_->setImageEdgeInsets({11, 0, 11, 22});
    // The arrow shows no text: the label lets the automation (and a screen reader) find it.
    leftBtn_->setAccessibilityLabel("返回");
    // The handlers hold the screen weakly: the screen owns the button and the observer token, so a
    // strong capture would keep it alive through its own members.
    std::weak_ptr<MVTExplainViewController> weak = std::static_pointer_cast<MVTExplainViewController>(shared_from_this());
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    root->addSubview(leftBtn_);

    titleLa_ = std::make_shared<Label>(Rect(60, h_, width - 120, 44));
    titleLa_->setBackgroundColor(Color::clear());
    titleLa_->setTextColor(Color::whiteColor());
    titleLa_->setFont(Font::boldSystemFontOfSize(18));
    titleLa_->setTextAlignment(TextAlignment::Center);
    root->addSubview(titleLa_);

    // Built here but not added to the view; showHUDWithBool attaches it while a load runs.
    contentView_ = std::make_shared<View>(Rect(0, h_ + 44, width, explainScreenHeight() - 64));
    contentView_->setBackgroundColor(Color::clear());

    // Observed once, however often the view loads.
    backToLogin_.reset();
    backToLogin_ = NotificationCenter::defaultCenter().addObserver(kToBackToLoginNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->goback();
    });
}

void MVTExplainViewController::loadWithUrl(const std::string& url) {
    auto root = view();
    h_ = statusBarOffset();
    web_ = std::make_shared<WebView>(Rect(0, h_ + 44, explainScreenWidth(), explainScreenHeight() - 64));
    if (isFromHomeView_) {
        web_->setScalesPageToFit(true);
        std::weak_ptr<MVTExplainViewController> weak =
            std::static_pointer_cast<MVTExplainViewController>(shared_from_this());
        auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->handleSingleTap(recognizer);
        });
        // The web view has gesture recognisers of its own. Recognising alongside them and leaving
        // touches uncancelled lets scrolling and links go on working while taps are observed.
        tap->setShouldRecognizeSimultaneously([](GestureRecognizer&, GestureRecognizer&) { return true; });
        tap->setCancelsTouchesInView(false);
        web_->addGestureRecognizer(tap);
    }
    // Set before the request goes out, so the start callback finds its receiver.
    web_->setDelegate(weakAs<WebViewDelegate>().lock());
    root->addSubview(web_);
    web_->loadRequest(UrlRequest(url));
}

void MVTExplainViewController::setNewTitle(const std::string& title) {
    // Called for its effect: it loads the view if needed, which creates titleLa_ for the next
    // line.
    view();
    titleLa_->setText(title);
}

void MVTExplainViewController::goback() {
    showHUDWithBool(false);
    closeScreen(*this, true);
}

void MVTExplainViewController::showHUDWithBool(bool show) {
    // Hiding may be asked of a screen whose view was not loaded; returning here avoids loading it
    // just to take the overlay away.
    if (!isViewLoaded() || !contentView_) return;
    if (show) {
        if (HUD_) HUD_->removeFromSuperview();
        // Detaching and adding again moves the area to the end of the subviews, above the web view
        // that loadWithUrl added later.
        contentView_->removeFromSuperview();
        HUD_ = std::make_shared<ProgressHUD>();
        HUD_->initWithView(contentView_);
        contentView_->addSubview(HUD_);
        view()->addSubview(contentView_);
        HUD_->show(true);
    } else {
        if (HUD_) HUD_->hide(true);
        contentView_->removeFromSuperview();
    }
}

void MVTExplainViewController::handleSingleTap(GestureRecognizer& recognizer) {
    if (!web_) return;
    const Point at = recognizer.locationInView(web_.get());
    char script[128];
    // Asks the page for the element under the finger; a tap at 10, 20 gives
    // "document.elementFromPoint(10.000000, 20.000000).src". An empty answer means there is no
    // picture to open.
    std::snprintf(script, sizeof script, "document.elementFromPoint(%f, %f).src", at.x, at.y);
    const std::string src = web_->stringByEvaluatingJavaScriptFromString(script);
    if (src.empty()) return;
    auto* nav = navigationController();
    if (!nav) return;
    auto viewer = std::make_shared<MVTShowImagesViewController>();
    viewer->setNowImageUrl(src);
    // The list is filled when aTag_ is 1; in other modes the viewer gets the tapped address with
    // an empty list.
    viewer->setAllImagesArr(imageSrcArr_);
    nav->pushViewController(viewer, true);
}

bool MVTExplainViewController::webViewShouldStartLoadWithRequest(WebView&, const UrlRequest&, WebViewNavigationType) {
    return true;
}

void MVTExplainViewController::webViewDidStartLoad(WebView&) { showHUDWithBool(true); }

void MVTExplainViewController::webViewDidFinishLoad(WebView& webView) {
    showHUDWithBool(false);
    if (aTag_ != 1) return;
    const std::string html = webView.stringByEvaluatingJavaScriptFromString("document.body.innerHTML");
    // Replaces the previous list, so after a further load the viewer gets the addresses of the
    // page now shown.
    imageSrcArr_ = WebView::imageSourcesInHtml(html);
}

void MVTExplainViewController::webViewDidFailLoadWithError(WebView&, const HttpError&) {
    // The overlay goes before the alert appears; goback hides it again after the answer, which
    // changes nothing more.
    showHUDWithBool(false);
    AlertView::make(localized("加载失败"), "", weakAs<AlertViewDelegate>(), localized("知道了"))->show();
}

void MVTExplainViewController::alertViewClickedButtonAtIndex(AlertView&, long) { goback(); }
