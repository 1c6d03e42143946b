/*
 * Shows one group of four privacy levels with a checkmark on the current one, and saves another
 * level when its row is tapped. The table goes up at once without a tick; the read reply then
 * fills the held levels and reloads it. A tap changes nothing locally: it sends the new level to
 * the shared settings store, and the tick moves when the store announces the change to this
 * screen's observer. The store's callbacks hold the screen weakly, so a late reply does not keep
 * it alive.
 */
#include "me/MVTPrivacySettingViewController.h"
#include "core/Routes.h"

#include "me/SettingsStore.h"
#include "me/SpaceShared.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"

#include "platform/RunLoop.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

using namespace platform;

namespace {

// The message is shown as given, so callers localize it themselves where they want that; the title
// and button are localized here.
void showPrivacyAlert(const std::string& message) {
    AlertView::make(localized("提示"), message, {}, localized("确定"))->show();
}

void showFailedBanner() {
    shell::showNetworkMessage(shell::NetworkMessageFailed);
}

}  // namespace

MVTPrivacySettingViewController::MVTPrivacySettingViewController() = default;
MVTPrivacySettingViewController::~MVTPrivacySettingViewController() = default;

void MVTPrivacySettingViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("隐私设置"));
    titleArray_ = {localized("哪些人可以查看个人空间？")};
    setInfoArray_ = {localized("学校中所有用户"), localized("班级成员及好友"), localized("仅好友"), localized("仅自己")};
    auto back = MVTPublicMethod::navigationleftBarButton();
    std::weak_ptr<MVTPrivacySettingViewController> weak = weakAs<MVTPrivacySettingViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    settingsToken_ = SettingsStore::shared().observe([weak](const SettingsChange& change) {
        if (auto self = weak.lock()) self->settingsChanged(change);
    });
    initmyTable();
    netGetData();
}

// Builds the table at the first call and reloads it at later ones, so whoever changes the held
// levels can call this without asking whether a table exists. The 7.5 point margin on the left is
// matched on the right by taking 15 from the width.
void MVTPrivacySettingViewController::initmyTable() {
    if (myTable_) {
        myTable_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    myTable_ = myTableView::make({7.5, 0, bounds.width() - 15, bounds.height() - 44 - SDH}, TableViewStyle::Grouped);
    myTable_->setShowsVerticalScrollIndicator(false);
    // shared_from_this needs a shared_ptr that already owns the controller, so this method must
    // not be called from the constructor.
    auto self = std::static_pointer_cast<MVTPrivacySettingViewController>(shared_from_this());
    myTable_->setDataSource(self);
    myTable_->setDelegate(self);
    view()->addSubview(myTable_);
}

void MVTPrivacySettingViewController::showHUD(bool show) { space::showOverlay(HUD_, view(), show); }

// Replaces the held levels as a whole with the reply, unlike settingsChanged, which merges single
// fields. A failed request and a reply without levels leave the held levels and the tick as they
// were and differ in the message shown.
void MVTPrivacySettingViewController::netGetData() {
    std::weak_ptr<MVTPrivacySettingViewController> weak = weakAs<MVTPrivacySettingViewController>();
    const bool sent = SettingsStore::shared().readPrivacy([weak](const std::optional<Privacy>& privacy, bool failed) {
        auto self = weak.lock();
        if (!self) return;
        self->showHUD(false);
        if (failed) return showFailedBanner();
        if (!privacy) return showPrivacyAlert("隐私权限获取失败");
        self->myDict_ = privacy;
        self->initmyTable();
    });
    if (sent)
        showHUD(true);
    else
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
}

void MVTPrivacySettingViewController::changPrivaacy(const Privacy& privacy) {
    // The saved values come back as the store's change; the outcome says only what this
    // screen shows.
    std::weak_ptr<MVTPrivacySettingViewController> weak = weakAs<MVTPrivacySettingViewController>();
    // The overlay goes up before the request is handed over, so the callback that takes it down
    // cannot run ahead of it.
    showHUD(true);
    SettingsStore::shared().updatePrivacy(privacy, [weak](const StoreOutcome& outcome) {
        // The overlay comes down first, for every outcome, because several of the paths below
        // return without a message. Just this step needs the screen; the messages below do not use
        // it.
        if (auto self = weak.lock()) self->showHUD(false);
        if (!outcome.current || outcome.done()) return;
        // An error status is a failed request, told as one; a refusal is the service's answer.
        if (outcome.kind == StoreOutcome::Kind::Refused && outcome.failure != RequestFailure::Refused) {
            // An empty answer changed nothing and tells nothing.
            if (SettingsStore::isEmptyAnswer(outcome)) return;
            const std::string& reason = outcome.message;
            return showPrivacyAlert(reason.empty() ? localized("隐私权限获取失败") : reason);
        }
        // The general failure banner is the last resort, shown when tellNotDone returns false.
        if (!store_action::tellNotDone(outcome)) showFailedBanner();
    });
}

// Merges a saved change into the held levels. Changes of another kind or for another user are
// ignored. A field missing from the change keeps its held value, so saving one level does not wipe
// the other, and the levels are created here if no read has filled them yet.
void MVTPrivacySettingViewController::settingsChanged(const SettingsChange& change) {
    if (change.kind != SettingsChange::Kind::Privacy || change.userId != space::currentUserId()) return;
    Privacy& shown = myDict_ ? *myDict_ : myDict_.emplace();
    if (change.privacy.space) shown.space = change.privacy.space;
    if (change.privacy.message) shown.message = change.privacy.message;
    initmyTable();
}

// Turns the held code into a row: code "3" gives row 0, code "0" gives row 3. A code outside 0 to
// 3, such as "5" (3 - 5 = -2), yields -1, as do missing levels.
int MVTPrivacySettingViewController::tickedRow() const {
    if (!myDict_ || !myDict_->space) return -1;
    const int row = 3 - int(integerValue(*myDict_->space));
    return row >= 0 && row <= 3 ? row : -1;
}

void MVTPrivacySettingViewController::goback() {
    if (view()->accessibilityHint() == "personalSpace") {
        if (auto* navigation = navigationController()) navigation->popViewController(true);
        return;
    }
    dismissViewController(true);
}

int MVTPrivacySettingViewController::numberOfSectionsInTableView(TableView&) { return int(titleArray_.size()); }

int MVTPrivacySettingViewController::numberOfRowsInSection(TableView&, int) { return int(setInfoArray_.size()); }

std::shared_ptr<TableViewCell> MVTPrivacySettingViewController::cellForRowAtIndexPath(TableView&,
                                                                                      const IndexPath& indexPath) {
    // A new cell is made for each request, so no checkmark from an earlier use has to be cleared.
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    if (indexPath.row >= 0 && indexPath.row < int(setInfoArray_.size())) {
        cell->textLabel()->setText(setInfoArray_[std::size_t(indexPath.row)]);
        cell->textLabel()->setFont(Font::systemFontOfSize(16));
        cell->textLabel()->setTextColor(Color::white(60.0 / 255));
    }
    // With nothing to tick, tickedRow is -1, which matches no row from 0 up.
    if (indexPath.row == tickedRow()) cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    return cell;
}

std::string MVTPrivacySettingViewController::titleForHeaderInSection(TableView&, int section) {
    return section >= 0 && section < int(titleArray_.size()) ? titleArray_[std::size_t(section)] : std::string();
}

double MVTPrivacySettingViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 44; }
double MVTPrivacySettingViewController::heightForHeaderInSection(TableView&, int) { return 45; }
double MVTPrivacySettingViewController::heightForFooterInSection(TableView&, int) { return 0; }

// A tap on the ticked row sends nothing. The rest is limited to rows 0 to 3, so the code sent
// stays between 3 and 0.
void MVTPrivacySettingViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row == tickedRow() || indexPath.row < 0 || indexPath.row > 3) return;
    Privacy chosen;
    // The message level goes along when a space level is held; without one it stays unset and the
    // save carries the space level alone.
    if (myDict_ && myDict_->space) {
        // A student's save always lets the whole school write to him or her.
        chosen.message = space::currentRole() == "student" ? std::optional<std::string>("3") : myDict_->message;
    }
    // The reverse of tickedRow: row 1 gives "2".
    chosen.space = std::to_string(3 - indexPath.row);
    changPrivaacy(chosen);
}
