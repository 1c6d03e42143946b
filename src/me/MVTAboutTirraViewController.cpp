/*
 * Shows the about page as a one-row table between a logo header and a footer, and runs the version
 * check which that row starts. viewDidLoad fills setInfoArray_ before it makes the table, because
 * the row count and the cell text come from that array. Selecting the row leads to toupdate, which
 * puts up an overlay while the settings store asks and takes it down when the answer comes. The
 * first appearance may also lay the intro pager over the page, which holds the pager until told
 * that it is about to close.
 */
#include "me/MVTAboutTirraViewController.h"

#include "me/SettingsStore.h"
#include "me/SpaceShared.h"

#include "core/InternationalControl.h"
#include "shell/AppVersion.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

namespace {
// Page name for the statistics, passed unlocalized to both the begin and the end call so that the
// two match in every language.
constexpr const char* kAboutPage = "关于岚溪";
// The maker's notice, two lines, as it stands in every language.
constexpr const char* kLegalNotice = "岚溪校讯 版权所有\nCopyright © 2013-2026 Lanxi. All Rights Reserved.";
}  // namespace

MVTAboutTirraViewController::MVTAboutTirraViewController() = default;
MVTAboutTirraViewController::~MVTAboutTirraViewController() = default;

// Only the prefix is translated; the version is appended as it is, so a version of "2.3.0" gives
// "岚溪校讯V2.3.0" where the prefix is untranslated.
std::string MVTAboutTirraViewController::productLine() {
    return localized("岚溪校讯V") + AppVersion::bundleShortVersionString();
}

void MVTAboutTirraViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kAboutPage);
    setTitle(localized("关于岚溪"));
    std::weak_ptr<MVTAboutTirraViewController> weak = weakAs<MVTAboutTirraViewController>();
    space::installBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
    // didSelectRowAtIndexPath starts the version check whatever the row, so a second title here
    // needs a branch there.
    setInfoArray_ = {localized("检测新版本")};
    initmyTable();
}

void MVTAboutTirraViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    // This runs again when the page reappears, for example after a screen over it closes. The flag
    // limits the intro to the first time.
    if (appeared_) return;
    appeared_ = true;
    showIntroOnce();
}

// The first visit after an install or an update shows the intro over the page.
void MVTAboutTirraViewController::showIntroOnce() {
    if (!MVTIntroViewController::isNewVersion()) return;
    // Kept in a member because only the pager's view is added to the screen, and adding a view
    // does not hold the controller that runs it.
    introViewController_ = std::make_shared<MVTIntroViewController>();
    introViewController_->init();
    introViewController_->setIsShowDismissButton(true);
    // Two steps: shared_from_this() is first cast down to this class, which alone links the
    // controller base with the delegate interface, and then converted to that interface.
    introViewController_->setDelegate(std::static_pointer_cast<MVTIntroViewControllerDelegate>(
        std::static_pointer_cast<MVTAboutTirraViewController>(shared_from_this())));
    // Inside a navigation controller the pager goes on that controller's view, so it covers the
    // navigation bar as well as the page.
    auto* navigation = navigationController();
    auto host = navigation ? navigation->view() : view();
    host->addSubview(introViewController_->view());
}

void MVTAboutTirraViewController::introViewControllerWillDismiss() { introViewController_.reset(); }

// Closes the page view that viewDidLoad opened, then dismisses the page. Another way of leaving it
// would have to end the page view too.
void MVTAboutTirraViewController::goback() {
    StatisticsKit::shared().endLogPageView(kAboutPage);
    dismissViewController(true);
}

void MVTAboutTirraViewController::initmyTable() {
    if (myTable_) {
        myTable_->reloadData();
        return;
    }
    const Rect screen = Screen::mainScreen().bounds();
    const double W = screen.width();
    myTable_ = myTableView::make({0, 0, W, screen.height() - 64}, TableViewStyle::Plain);
    myTable_->setShowsVerticalScrollIndicator(false);
    myTable_->setShowsHorizontalScrollIndicator(false);
    auto self = std::static_pointer_cast<MVTAboutTirraViewController>(shared_from_this());
    myTable_->setDataSource(self);
    myTable_->setDelegate(self);

    auto header = std::make_shared<View>(Rect(0, 0, W, 100));
    header->setBackgroundColor(Color::clear());
    // Centred: on a 320-wide screen x is 78. The logo ends at 30 + 44 = 74, where the product name
    // begins.
    auto logo = std::make_shared<ImageView>(Rect((W - 164) / 2, 30, 164, 44));
    logo->setImage(Image::imageNamed("about-logo.png"));
    header->addSubview(logo);
    auto name = std::make_shared<Label>(Rect(0, 74, W - 15, 30));
    name->setBackgroundColor(Color::clear());
    name->setFont(Font::fontWithName("Helvetica", 16));
    name->setTextColor(Color::black());
    name->setTextAlignment(TextAlignment::Center);
    name->setText(productLine());
    header->addSubview(name);
    myTable_->setTableHeaderView(header);

    auto footer = std::make_shared<View>(Rect(0, 0, W, 100));
    footer->setBackgroundColor(Color::clear());
    termsButton_ = Button::buttonWithType(ButtonType::Custom);
    termsButton_->setFrame({0, 10, W - 15, 44});
    termsButton_->setBackgroundColor(Color::clear());
    termsButton_->setTitle(localized("使用条款和隐私政策"));
    termsButton_->setTitleColor(Color::rgb255(0, 156, 216));
    termsButton_->titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    // The page holds termsButton_, which holds this handler; a strong capture would close the
    // circle and the page would never be freed.
    std::weak_ptr<MVTAboutTirraViewController> weak = self;
    termsButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto page = weak.lock()) page->toShowWeb();
    });
    footer->addSubview(termsButton_);
    auto notice = std::make_shared<Label>(Rect(0, 44, W - 15, 30));
    notice->setBackgroundColor(Color::clear());
    notice->setFont(Font::boldSystemFontOfSize(10));
    notice->setTextColor(Color::lightGray());
    notice->setTextAlignment(TextAlignment::Center);
    // No line limit, so the line break inside kLegalNotice gives its two lines.
    notice->setNumberOfLines(0);
    notice->setText(kLegalNotice);
    footer->addSubview(notice);
    myTable_->setTableFooterView(footer);
    view()->addSubview(myTable_);
}

int MVTAboutTirraViewController::numberOfRowsInSection(TableView&, int) { return int(setInfoArray_.size()); }
double MVTAboutTirraViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 44; }
double MVTAboutTirraViewController::heightForHeaderInSection(TableView&, int) { return 15; }
double MVTAboutTirraViewController::heightForFooterInSection(TableView&, int) { return 0; }

std::shared_ptr<View> MVTAboutTirraViewController::viewForHeaderInSection(TableView&, int) {
    auto header = std::make_shared<View>(Rect(0, 0, Screen::mainScreen().bounds().width(), 15));
    header->setBackgroundColor(Color::clear());
    return header;
}

std::shared_ptr<TableViewCell> MVTAboutTirraViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                  const IndexPath& indexPath) {
    // A reused cell may carry an earlier row's look, so the background, text, font, colour and
    // accessory are set again below each time.
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    const double W = Screen::mainScreen().bounds().width();
    auto background = std::make_shared<View>(Rect(0, 0, W, 44));
    background->setBackgroundColor(Color::whiteColor());
    // Starts at 43.4 and is 0.6 high, so it ends exactly at the row height of 44. Move it if
    // heightForRowAtIndexPath changes.
    auto line = std::make_shared<View>(Rect(0, 43.4, W, 0.6));
    line->setBackgroundColor(Color::rgb255(217, 222, 216));
    background->addSubview(line);
    cell->setBackgroundView(background);
    if (indexPath.row >= 0 && indexPath.row < int(setInfoArray_.size()))
        cell->textLabel()->setText(setInfoArray_[std::size_t(indexPath.row)]);
    cell->textLabel()->setFont(Font::fontWithName("Helvetica", 14));
    cell->textLabel()->setTextColor(Color::rgb255(119, 119, 119));
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void MVTAboutTirraViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    toupdate();
}

void MVTAboutTirraViewController::showHUDWithBool(bool show) { space::showOverlay(HUD_, view(), show); }

// The store's return value tells whether the check was sent. If so the overlay goes up and the
// callback ends it; if not, the no-network message appears and there is no overlay to remove.
void MVTAboutTirraViewController::toupdate() {
    std::weak_ptr<MVTAboutTirraViewController> weak = weakAs<MVTAboutTirraViewController>();
    using Check = SettingsStore::VersionCheck;
    const bool sent = SettingsStore::shared().checkNewestVersion(
        AppVersion::bundleShortVersionString(), [weak](const Check& check) {
            // The page may be closed before the answer comes; then nothing is shown, neither the
            // result nor an offer.
            auto self = weak.lock();
            if (!self) return;
            self->showHUDWithBool(false);
            // A check that fails, or an empty answer, shows nothing but the overlay going.
            if (check.kind == Check::Kind::Newest)
                AlertView::make(localized("当前为最新版本。"), "", {}, localized("知道了"))->show();
            else if (check.kind == Check::Kind::Offer)
                AppVersion::showVersionOffer(check.offer, weak);
        });
    // The overlay goes up only after checkNewestVersion returns, so this relies on the callback
    // coming later. A callback run inside the call would hide the overlay before it was shown, and
    // it would then stay up.
    if (sent) return showHUDWithBool(true);
    shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
}

// Passes the click on to AppVersion, which also raised the offer in toupdate, so what each button
// does is decided there.
void MVTAboutTirraViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    AppVersion::openVersionOffer(alert, index);
}
