/*
 * Draws the signed-in user's header and a menu below it, and runs the change of user and of avatar
 * from there. Cells are built afresh from MVTAccount and the menu keys at each reload, so new data
 * shows once its row or the table is reloaded. viewWillAppear compares the account with the one
 * last seen and resets the tabs when they differ. A new avatar goes from the crop screen's answer,
 * after a short delay, to the settings store, whose change notice comes back to settingsChanged
 * and redraws the header. Callbacks hold the screen weakly, so a late one finds nothing to do on
 * it.
 */
#include "me/MVTUserSettingViewController.h"
#include "account/AccountStore.h"
#include "core/Routes.h"

#include "me/MVTAboutTirraViewController.h"
#include "me/MVTTimeSpaceViewController.h"
#include "me/MVTUniversalViewSettingViewController.h"
#include "me/SettingsStore.h"
#include "me/SpaceShared.h"

#include "account/MVTAccountManagementViewController.h"
#include "composer/MVTSaveDynamicViewController.h"
#include "details/MVTRelevantMeViewController.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/AccountSession.h"
#include "shell/AppTabBar.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

// Each value takes the place of the first "%@" left in the pattern: "LV%@(%@分)" with "3" and "120"
// gives "LV3(120分)". Values beyond the last placeholder are dropped, and placeholders without a
// value stay in the text.
std::string filled(std::string pattern, const std::vector<std::string>& values) {
    for (const auto& value : values) {
        const auto at = pattern.find("%@");
        if (at == std::string::npos) break;
        pattern.replace(at, 2, value);
        // Keep searching after the value, so a value holding "%@" stays as it is.
    }
    return pattern;
}

std::shared_ptr<Label> headerLabel(const Rect& frame, const std::string& text, const Font& font, const Color& color,
                                   int tag) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(TextAlignment::Left);
    label->setTag(tag);
    return label;
}

}  // namespace

MVTUserSettingViewController::MVTUserSettingViewController() = default;
MVTUserSettingViewController::~MVTUserSettingViewController() = default;

std::string MVTUserSettingViewController::avatarFile(const std::string& userId) {
    return MVTPublicMethod::getPathByFileName(userId, "png");
}

// A missing user id is read as the empty text. The number serves only to notice a change of
// account; files and requests take the id as text.
int MVTUserSettingViewController::currentUserIdNumber() {
    return int(integerValue(MVTAccount::sharedInstance().userId().value_or("")));
}

void MVTUserSettingViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("我"));
    // Noted before the screen first appears, so the first viewWillAppear finds the same account
    // and leaves the tabs alone.
    oldUserId_ = currentUserIdNumber();
    // These texts are both the string table's keys and what didSelectRowAtIndexPath compares, so a
    // new or renamed row needs a matching branch there and the same edit in viewWillAppear's list.
    setInfoArray_ = {"动态", "与我相关", "草稿箱", "账号管理", "系统设置", "关于岚溪"};
    initNewSetTableView();
    {
        // The store gets a weak reference: its list of observers must not keep the screen alive,
        // and a change told after the screen is gone does nothing.
        auto weak = weakAs<MVTUserSettingViewController>();
        settingsToken_ = SettingsStore::shared().observe([weak](const SettingsChange& change) {
            if (auto self = weak.lock()) self->settingsChanged(change);
        });
    }

    // The change-user strip, above the tab bar and over the end of the table.
    const Rect screen = Screen::mainScreen().bounds();
    // On a screen 568 high the strip starts at 568 - 114 - 48 = 406 and ends at 454, exactly where
    // the table ends. The header and six menu rows take 77 + 6 * 44 = 341 there, so they end above
    // it.
    const double stripY = screen.height() - 114 - kQuitStripHeight;
    auto strip = std::make_shared<View>(Rect(0, stripY, screen.width(), kQuitStripHeight));
    strip->setBackgroundColor(Color::rgb255(234, 234, 234));
    quitButton_ = Button::buttonWithType(ButtonType::Custom);
    quitButton_->setFrame({(screen.width() - 225) / 2, 12, 225, 25});
    quitButton_->setBackgroundImage(Image::imageNamed("quit"));
    quitButton_->setBackgroundImage(Image::imageNamed("quit_press"), ControlStateHighlighted);
    quitButton_->setCornerRadius(2);
    quitButton_->setTitle(localized("更改用户"));
    quitButton_->setTitleColor(Color::whiteColor());
    quitButton_->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    // The screen owns the button and the button owns this callback, so a strong reference here
    // would be a cycle that keeps both alive.
    std::weak_ptr<MVTUserSettingViewController> weak = weakAs<MVTUserSettingViewController>();
    quitButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->quitLogin();
    });
    strip->addSubview(quitButton_);
    // Added after the table, which initNewSetTableView has already put in the view, so the strip
    // lies on top and receives the taps.
    view()->addSubview(strip);
}

void MVTUserSettingViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    const int now = currentUserIdNumber();
    // For the same account nothing is reloaded here; a new avatar or new points reach the header
    // through settingsChanged and reloadUserLvl.
    if (now == oldUserId_) return;
    // Another account has signed in since: a new bar, and the feed tab in front.
    oldUserId_ = now;
    setInfoArray_ = {"动态", "与我相关", "草稿箱", "账号管理", "系统设置", "关于岚溪"};
    // Under any other kind of tab controller, or none, the cast gives null and only the table is
    // refreshed.
    if (auto* tabs = dynamic_cast<AppTabBar*>(tabBarController())) {
        tabs->addMyitems();
        tabs->changeToDynamic();
    }
    initNewSetTableView();
}

void MVTUserSettingViewController::initNewSetTableView() {
    // The one table is kept for the screen's life. A second one would be added over the
    // change-user strip and cover its button.
    if (settingTable_) {
        settingTable_->reloadData();
        return;
    }
    const Rect screen = Screen::mainScreen().bounds();
    settingTable_ = myTableView::make({0, 0, screen.width(), screen.height() - 114}, TableViewStyle::Plain);
    settingTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    settingTable_->setBackgroundColor(Color::clear());
    settingTable_->setShowsVerticalScrollIndicator(false);
    settingTable_->setShowsHorizontalScrollIndicator(false);
    // shared_from_this needs the screen to be held by a shared_ptr already, so this can't be
    // called from the constructor.
    auto self = std::static_pointer_cast<MVTUserSettingViewController>(shared_from_this());
    settingTable_->setDataSource(self);
    settingTable_->setDelegate(self);
    view()->addSubview(settingTable_);
}

int MVTUserSettingViewController::numberOfSectionsInTableView(TableView&) { return 2; }

// Section 0 is the single header row and section 1 the menu, a split that the heights, the cells,
// the taps and the single-row reloads all rely on.
int MVTUserSettingViewController::numberOfRowsInSection(TableView&, int section) {
    return section == 0 ? 1 : int(setInfoArray_.size());
}

double MVTUserSettingViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return indexPath.section == 0 ? kHeaderRowHeight : kMenuRowHeight;
}
double MVTUserSettingViewController::heightForHeaderInSection(TableView&, int) { return 0; }
double MVTUserSettingViewController::heightForFooterInSection(TableView&, int) { return 0; }

std::shared_ptr<TableViewCell> MVTUserSettingViewController::cellForRowAtIndexPath(TableView&,
                                                                                   const IndexPath& indexPath) {
    return indexPath.section == 0 ? headerCell() : menuCell(indexPath.row);
}

// The role decides the second line: a parent has the name alone, a student the level and the
// points still missing, and any other role the points in two colours. Account fields that are not
// set are shown as empty text.
std::shared_ptr<TableViewCell> MVTUserSettingViewController::headerCell() {
    auto& account = MVTAccount::sharedInstance();
    const std::string userId = account.userId().value_or("");
    const std::string role = account.role().value_or("");
    const double W = Screen::mainScreen().bounds().width();
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    auto background = std::make_shared<View>(Rect(0, 0, W, kHeaderRowHeight));
    background->setBackgroundColor(Color::rgb255(30, 44, 58));
    cell->contentView()->addSubview(background);

    // The white disc of 61 at 8 lies behind the picture of 57 at 10, which leaves a rim of 2 all
    // round. Each radius is half its side, and 8 + 61 + 8 fills the row's height of 77.
    auto ring = std::make_shared<View>(Rect(8, 8, 61, 61));
    ring->setBackgroundColor(Color::whiteColor());
    ring->setCornerRadius(30.5);
    cell->contentView()->addSubview(ring);
    auto avatar = Button::buttonWithType(ButtonType::Custom);
    avatar->setFrame({10, 10, 57, 57});
    avatar->setCornerRadius(28.5);
    avatar->setClipsToBounds(true);
    avatar->setTag(kAvatarButtonTag);
    avatar->setImage(Image::imageNamed(MVTPublicMethod::defaultFaceImageName(role)));
    // The avatar download reads whose picture it is from these two.
    avatar->setAccessibilityHint(userId);
    avatar->setAccessibilityValue(role);
    std::weak_ptr<MVTUserSettingViewController> weak = weakAs<MVTUserSettingViewController>();
    avatar->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        // The avatar takes one change at a time: while one uploads, a tap offers no other.
        if (SettingsStore::shared().savingAvatar()) return;
        if (auto self = weak.lock()) self->iconBtnClick();
    });
    cell->contentView()->addSubview(avatar);
    MVTPublicMethod::setFaceImage(avatar, avatarFile(userId), role);

    // The picture ends at 10 + 57 = 67, so the texts start 10 further right, at 77.
    const double x = 57 + 20;
    const Color grey = Color::rgb255(170, 170, 170);
    // A parent's name stands alone and is centred: 27 + 23 / 2 = 38.5, half of the row's 77. The
    // other roles have it at 10 to leave room for the line at 40.
    auto name = headerLabel({x, role == "parent" ? 27.0 : 10.0, 150, 23}, account.name().value_or(""),
                            Font::boldSystemFontOfSize(16), Color::whiteColor(), kNameLabelTag);
    cell->contentView()->addSubview(name);
    if (role == "parent") return cell;
    if (role == "student") {
        const std::string level = filled(localized("LV%@(%@分)"), {account.userLvl().value_or(""),
                                                                   account.userIntegralGet().value_or("")});
        // Fitted in the plain font before the bold one is set, as the header always was.
        const double width = TextMeasure::sizeWithFont(level, Font::systemFontOfSize(17)).width;
        auto levelLabel = headerLabel({x, 40, width, 23}, level, Font::boldSystemFontOfSize(14), grey, kLevelLabelTag);
        cell->contentView()->addSubview(levelLabel);
        // Starts where the level's measured width ends: with a width of 90 it is placed at 77 + 90
        // = 167.
        auto missing = headerLabel({x + width, 40, 150, 23},
                                   filled(localized("还差%@分升级"), {account.userIntegral().value_or("")}),
                                   Font::systemFontOfSize(12), Color::rgb255(180, 180, 180), kMissingLabelTag);
        cell->contentView()->addSubview(missing);
        return cell;
    }
    // The words and the colon in grey, the points in orange.
    const std::string text = filled(localized("经验积分: %@"), {account.userIntegral().value_or("")});
    // The cut counts UTF-16 units, not bytes: "经验积分: " is four characters, a colon and a space, so
    // "经验积分: 120" splits into those 6 units and "120". The minimum keeps a shorter text from being
    // cut past its end.
    const std::string words = utf16Substring(text, 0, std::min<std::size_t>(6, utf16Length(text)));
    const std::string points = utf16Substring(text, utf16Length(words), utf16Length(text) - utf16Length(words));
    const Font font = Font::boldSystemFontOfSize(12);
    const double wordsWidth = TextMeasure::sizeWithFont(words, font).width;
    cell->contentView()->addSubview(headerLabel({x, 40, wordsWidth, 23}, words, font, grey, kPointsLabelTag));
    // Both parts share a width of 120: words 70 wide leave 50 for the points, and words wider than
    // 120 leave 0 instead of a negative width.
    cell->contentView()->addSubview(headerLabel({x + wordsWidth, 40, std::max(0.0, 120 - wordsWidth), 23}, points,
                                                font, Color::rgb255(244, 168, 39), kPointsValueLabelTag));
    return cell;
}

std::shared_ptr<TableViewCell> MVTUserSettingViewController::menuCell(int row) {
    const double W = Screen::mainScreen().bounds().width();
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
    cell->setSelectionStyle(TableViewCellSelectionStyle::Gray);
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    auto background = std::make_shared<View>(Rect(0, 0, W, kMenuRowHeight));
    background->setBackgroundColor(Color::rgb255(242, 242, 242));
    cell->setBackgroundView(background);
    // A row outside the list gets a blank cell, so the list is never read past its end.
    if (row < 0 || row >= int(setInfoArray_.size())) return cell;
    // The key is translated only as it is drawn; the list keeps the untranslated text that the tap
    // handler compares.
    auto label = headerLabel({10, 2, W - 100, 40}, localized(setInfoArray_[std::size_t(row)]),
                             Font::fontWithName("Helvetica", 16), Color::rgb255(119, 119, 119), 0);
    cell->contentView()->addSubview(label);
    // The line sits at the top of every row but the first, so it separates rows and none is drawn
    // against the header.
    if (row > 0) {
        auto line = std::make_shared<View>(Rect(0, 0, W, 0.6));
        line->setBackgroundColor(Color::rgb255(217, 222, 216));
        cell->contentView()->addSubview(line);
    }
    return cell;
}

void MVTUserSettingViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == 0) {
        openOwnSpace();
        return;
    }
    if (indexPath.row < 0 || indexPath.row >= int(setInfoArray_.size())) return;
    const std::string& row = setInfoArray_[std::size_t(indexPath.row)];
    // The row is known by its key, not its position, so the menu can be reordered without touching
    // these branches. A key without a branch does nothing when tapped.
    if (row == "动态") openOwnSpace();
    else if (row == "与我相关") present(std::make_shared<MVTRelevantMeViewController>());
    else if (row == "草稿箱") openSaveDynamic();
    else if (row == "账号管理") present(std::make_shared<MVTAccountManagementViewController>());
    else if (row == "系统设置") present(std::make_shared<MVTUniversalViewSettingViewController>());
    else if (row == "关于岚溪") present(std::make_shared<MVTAboutTirraViewController>());
}

void MVTUserSettingViewController::present(const std::shared_ptr<ViewController>& screen) {
    presentViewController(myNavigationController::withRoot(screen), true);
}

void MVTUserSettingViewController::openOwnSpace() {
    auto& account = MVTAccount::sharedInstance();
    const std::string role = account.role().value_or("");
    if (role == "system") return;
    auto space = std::make_shared<MVTTimeSpaceViewController>();
    // The owner is set before the space is presented, so the screen knows whose space it is by the
    // time its view loads.
    space->setUserDict(SpaceOwner::named(account.userId().value_or(""), account.name().value_or(""), role));
    present(space);
}

void MVTUserSettingViewController::openSaveDynamic() { present(std::make_shared<MVTSaveDynamicViewController>()); }

void MVTUserSettingViewController::reloadUserLvl() {
    if (settingTable_) settingTable_->reloadData();
}

void MVTUserSettingViewController::reloadRelativeAndCommentCount() {
    // Names the row by position: section 1, row 0 is "动态" only while that key comes first in
    // setInfoArray_.
    if (settingTable_) settingTable_->reloadRowsAtIndexPaths({{1, 0}}, TableViewRowAnimation::None);
}

void MVTUserSettingViewController::quitLogin() {
    // The saved user goes first: while it stays stored, the next launch signs the same user
    // in again, so a sign-out that can't drop it says so and leaves the user signed in.
    if (!AccountStore::forgetSignedInUser()) {
        AlertView::make("", localized("更改用户失败，本地数据无法保存，请稍后再试。"), {}, localized("确定"))->show();
        return;
    }
    // The poll is stopped only once the saved user is gone, so a sign-out that failed above leaves
    // it running for the user who stays.
    if (auto* tabs = dynamic_cast<AppTabBar*>(tabBarController())) {
        if (auto timer = tabs->refreshTimer()) timer->invalidate();
        tabs->setRefreshTimer(nullptr);
    }
    if (auto session = AccountSession::shared()) session->gotosetview(true);
}

void MVTUserSettingViewController::cropImageViewControllerDidFinished(ImageRef image) {
    // A crop that gives no picture sends nothing.
    if (!image) return;
    std::weak_ptr<MVTUserSettingViewController> weak = weakAs<MVTUserSettingViewController>();
    // The callback holds the picture itself but the screen only weakly: if the screen goes away
    // within the delay, nothing is uploaded.
    RunLoop::main().performAfter(kAvatarUploadDelay, [weak, image] {
        if (auto self = weak.lock()) self->changeHeadImage(image);
    });
}

void MVTUserSettingViewController::changeHeadImage(const ImageRef& image) {
    if (!image) return;
    const std::string me = space::currentUserId();
    // Two forms of the picture go to the store: this redrawn copy is what the service receives,
    // while the bytes of the picture as given become the cached avatar once the upload is
    // accepted.
    const auto upright = MVTPublicMethod::scale(image, image->size());
    const std::string bytes = MVTPublicMethod::imageData(upright);
    // The name holds Chinese characters and is sent as the file name of a multipart part, so it is
    // percent-escaped first.
    const std::string fileName = percentEscape("来自" + MVTPublicMethod::currentDevicemodel() + "的头像图片.png");
    std::weak_ptr<MVTUserSettingViewController> weak = weakAs<MVTUserSettingViewController>();
    // The avatar file is the store's to write, under the user who changed it; the header
    // redraws from the store's change.
    // The upload is the store's and ends the same whatever the user does meanwhile, so the
    // overlay only tells: the menu under it (another account, signing out) stays within
    // reach, and the avatar itself waits for the outcome.
    space::showOverlay(HUD_, view(), true);
    HUD_->setLabelText(localized("正在更换头像"));
    HUD_->setUserInteractionEnabled(false);
    SettingsStore::shared().uploadAvatar(
        bytes, fileName, MVTPublicMethod::imageData(image), [weak](const StoreOutcome& outcome) {
            // The screen is needed only to take the overlay down. The alert below does not depend
            // on it and can still show after the screen is gone.
            if (auto self = weak.lock()) space::showOverlay(self->HUD_, self->view(), false);
            // The alert is for the user who changed the avatar, never for the next one.
            if (outcome.done() || !outcome.current) return;
            // A refusal goes straight to the avatar alert. For the other failures tellNotDone is
            // asked first, and the alert follows only when it returns false, so the user isn't
            // told twice.
            if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
                SettingsStore::tellAvatarNotChanged();
        });
}

void MVTUserSettingViewController::settingsChanged(const SettingsChange& change) {
    // Changes of privacy, signature or cover show nothing in this header, and another user's
    // avatar is not the one drawn here.
    if (change.kind != SettingsChange::Kind::Avatar || change.userId != space::currentUserId()) return;
    if (settingTable_) settingTable_->reloadRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::None);
}
