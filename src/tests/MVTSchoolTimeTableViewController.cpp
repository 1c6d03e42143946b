/*
 * Shows the signed-in user's timetable for one day as a web page and lets another day be picked.
 * viewDidLoad loads today's page and builds a title button; tapping it opens a picker over the
 * screen, and the picker's answer reaches sureToSelectDay, which changes the title and loads the
 * page again through loadRegister. The web view and the picker are built on first use and then
 * reused. The web view's load callbacks switch the progress display on and off.
 */
#include "tests/MVTSchoolTimeTableViewController.h"
#include "core/Routes.h"

#include "core/MVTAccount.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/MVTInterface.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/StatisticsKit.h"
#include "platform/UrlEncoding.h"
#include "platform/UrlRequest.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

// Escapes what may not stand in an address (spaces, non-ASCII bytes, quotes, brackets)
// and keeps the address's own separators.
std::string escapeAddress(const std::string& text) {
    // The percent sign is kept too, so an address that is already escaped is not escaped twice:
    // "%20" stays as it is instead of becoming "%2520".
    static const std::string kKept = "-._~:/?#[]@!$&'()*+,;=%";
    std::string escaped;
    // The unsigned type matters: std::isalnum is undefined for negative values other than EOF,
    // which bytes of non-ASCII text can be as plain char. A space becomes "%20".
    for (unsigned char c : text) {
        if (std::isalnum(c) || kKept.find(static_cast<char>(c)) != std::string::npos) {
            escaped += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

Font timetableTitleFont() { return Font::fontWithName("Helvetica-Bold", 18); }

}  // namespace

std::string MVTSchoolTimeTableViewController::pageAddress(const std::string& userId, const std::string& day) {
    // The values go through percentEscape because escapeAddress keeps "&" and "=", which inside a
    // value would read as further parameters.
    return escapeAddress(routes::timetablePage.url({})) + "?uid=" + percentEscape(userId) +
           "&date=" + percentEscape(day);
}

std::string MVTSchoolTimeTableViewController::titleText(const std::string& day) {
    return localized("课程表") + "(" + day + ")";
}

void MVTSchoolTimeTableViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    auto weak = weakAs<MVTSchoolTimeTableViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });

    const std::string today = formatDate(now(), "yyyy-MM-dd");
    const std::string title = titleText(today);
    // Half the title's width plus a margin of 2. The title is centred in a button 160 wide, so its
    // right end lies at 80 plus half its width, and the arrow starts 2 beyond that. A title 116
    // wide gives x = 60 and insets of 140 and 10, which leaves 10 for the arrow.
    const double x = (TextMeasure::sizeWithFont(title, timetableTitleFont()).width + 4) / 2;
    loadRegister(today);

    titleBtn_ = Button::buttonWithType(ButtonType::Custom);
    titleBtn_->setFrame({0, 0, 160, 44});
    titleBtn_->setBackgroundColor(Color::clear());
    titleBtn_->setImage(Image::imageNamed("qx_arrow_down.png"));
    titleBtn_->setImageEdgeInsets({19, 80 + x, 19, 70 - x});
    titleLa_ = std::make_shared<Label>(Rect(0, 0, 160, 44));
    titleLa_->setBackgroundColor(Color::clear());
    titleLa_->setFont(timetableTitleFont());
    titleLa_->setTextColor(Color::white(0.333));
    titleLa_->setTextAlignment(TextAlignment::Center);
    titleLa_->setText(title);
    // The label covers the whole button, so it must let taps through for the button to receive
    // them.
    titleLa_->setUserInteractionEnabled(false);
    titleBtn_->addSubview(titleLa_);
    titleBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toChangeTitle();
    });
    navigationItem().setTitleView(titleBtn_);
}

void MVTSchoolTimeTableViewController::goback() {
    // Closes the page view opened in viewDidLoad; both calls must use the same page name.
    StatisticsKit::shared().endLogPageView(kPageName);
    dismissViewController(true);
}

// Called for the first page and for each picked day. The web view is made on the first call, and
// later calls only load a new address into it.
void MVTSchoolTimeTableViewController::loadRegister(const std::string& day) {
    const Rect screen = Screen::mainScreen().bounds();
    if (!registerWeb_) {
        registerWeb_ = std::make_shared<WebView>(Rect(0, 0, screen.width(), screen.height() - 64));
        registerWeb_->setScalesPageToFit(true);
        registerWeb_->scrollView()->setBounces(false);
        registerWeb_->setDelegate(weakAs<WebViewDelegate>().lock());
        view()->addSubview(registerWeb_);
    }
    shownDay_ = day;
    // A plain request: the page needs neither the service's credentials nor its timeout.
    registerWeb_->loadRequest(UrlRequest(pageAddress(MVTAccount::sharedInstance().userId().value_or(""), day)));
    // The script object belongs to the web view, which outlives a change of day, so it is added
    // once and not again with each load.
    if (!bridgeRegistered_) {
        registerWeb_->addJavascriptInterfaces(std::make_shared<MVTInterface>(), MVTInterface::kScriptName);
        bridgeRegistered_ = true;
    }
}

void MVTSchoolTimeTableViewController::toChangeTitle() {
    // Built on the first tap and kept, so later taps only add the same overlay to the view again.
    if (!selectBackView_) {
        const Rect screen = Screen::mainScreen().bounds();
        selectBackView_ = std::make_shared<View>(Rect(0, 0, screen.width(), screen.height()));
        selectBackView_->setBackgroundColor(Color::clear());
        auto weak = weakAs<MVTSchoolTimeTableViewController>();
        auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->tapSelect();
        });
        // Taps on the picker itself are the picker's.
        tap->setShouldBegin([weak](GestureRecognizer& g) {
            auto self = weak.lock();
            // Returning false leaves the tap to the picker. The point is taken in the picker's own
            // coordinates, so it can be compared with its bounds directly.
            if (!self || !self->picker_) return true;
            const Point p = g.locationInView(self->picker_.get());
            return !self->picker_->bounds().contains(p);
        });
        selectBackView_->addGestureRecognizer(tap);
        // Going back with the picker shown hides it, as a tap beside it does.
        selectBackView_->setAccessibilityEscapeAction([weak] {
            if (auto self = weak.lock()) self->tapSelect();
        });
        picker_ = RBCustomDatePickerView::make({(screen.width() - 320) / 2, 0, screen.width(), 250});
        picker_->setDelegate(weakAs<sureToSelectDayDelegate>());
        picker_->setBackgroundColor(Color::rgb255(245, 245, 245));
        selectBackView_->addSubview(picker_);
    }
    view()->addSubview(selectBackView_);
}

void MVTSchoolTimeTableViewController::tapSelect() {
    // Only detaches the overlay; selectBackView_ still holds it for the next opening.
    if (selectBackView_) selectBackView_->removeFromSuperview();
}

// An empty month or day changes nothing and just closes the picker. The parts are joined as they
// come, so they need two digits to match the yyyy-MM-dd form of the first page: "09" and "05" end
// the date in "-09-05".
void MVTSchoolTimeTableViewController::sureToSelectDay(const std::string& month, const std::string& day) {
    if (!month.empty() && !day.empty()) {
        // The local year, as for the first page.
        const std::string year = std::to_string(dateParts(now()).year);
        const std::string picked = year + "-" + month + "-" + day;
        titleLa_->setText(titleText(picked));
        loadRegister(picked);
    }
    tapSelect();
}

void MVTSchoolTimeTableViewController::webViewDidStartLoad(WebView&) { showHUDWithBool(true); }

void MVTSchoolTimeTableViewController::webViewDidFinishLoad(WebView&) { showHUDWithBool(false); }

// A failed load has to end the progress display as well, since webViewDidFinishLoad is the only
// other callback here that does.
void MVTSchoolTimeTableViewController::webViewDidFailLoadWithError(WebView&, const HttpError&) {
    showHUDWithBool(false);
    AlertView::make(localized("加载失败"), "", {}, localized("知道了"))->show();
}
