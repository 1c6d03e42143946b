/*
 * Shows the access levels of the user's space as a short fixed list, keeps a checkmark on the
 * picked one and can send a level code to the settings store. The level texts are filled before
 * the table is built, because the row count and the cells are both read from them. A tap only
 * changes local state: it remembers the level's text and reloads, and each cell works out its
 * checkmark by comparing texts. Saving is a separate path that takes its code from the caller and
 * lets one request run at a time.
 */
#include "me/MVTPersonalSpaceSettingViewController.h"
#include "core/Routes.h"

#include "me/SettingsStore.h"
#include "me/SpaceShared.h"
#include "store/NetworkBanner.h"

#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

MVTPersonalSpaceSettingViewController::MVTPersonalSpaceSettingViewController() = default;
MVTPersonalSpaceSettingViewController::~MVTPersonalSpaceSettingViewController() = default;

void MVTPersonalSpaceSettingViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    // The order matters: codeOfRow turns a row into 3 minus its index, so the first text stands
    // for code 3 and the last for code 0. Moving an entry changes the code that belongs to it.
    levels_ = {localized("学校用户可见"), localized("班级用户可见"), localized("好友可见"), localized("仅自己可见")};
    initmytable();
    initNavBar();
}

void MVTPersonalSpaceSettingViewController::initmytable() {
    // Four rows of 50 take 200 points, well inside the 480, so the list works with scrolling off.
    myTable_ = myTableView::make({0, 0, Screen::mainScreen().bounds().width(), 480}, TableViewStyle::Plain);
    myTable_->setScrollEnabled(false);
    myTable_->setBackgroundColor(Color::white(0.961));
    auto self = std::static_pointer_cast<MVTPersonalSpaceSettingViewController>(shared_from_this());
    myTable_->setDataSource(self);
    myTable_->setDelegate(self);
    view()->addSubview(myTable_);
}

void MVTPersonalSpaceSettingViewController::initNavBar() {
    setTitle(localized("空间访问权限设置"));
    // The handler holds the page weakly, so the button does not keep it alive and a late tap does
    // nothing.
    std::weak_ptr<MVTPersonalSpaceSettingViewController> weak = weakAs<MVTPersonalSpaceSettingViewController>();
    space::installBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backButtonClick();
    });
}

void MVTPersonalSpaceSettingViewController::backButtonClick() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void MVTPersonalSpaceSettingViewController::showHUDWithBool(bool show) { space::showOverlay(HUD_, view(), show); }

int MVTPersonalSpaceSettingViewController::numberOfRowsInSection(TableView&, int) { return int(levels_.size()); }
double MVTPersonalSpaceSettingViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 50; }

std::shared_ptr<TableViewCell> MVTPersonalSpaceSettingViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                            const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    // A reused cell still carries the label and line of its earlier row; without this they would
    // pile up at each reload.
    cell->contentView()->removeAllSubviews();
    cell->setBackgroundColor(Color::clear());
    const std::string level =
        indexPath.row >= 0 && indexPath.row < int(levels_.size()) ? levels_[std::size_t(indexPath.row)] : std::string();
    auto label = std::make_shared<Label>(Rect(20, 14, 200, 25));
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::rgb255(37, 52, 33));
    label->setTextAlignment(TextAlignment::Left);
    label->setBackgroundColor(Color::clear());
    label->setText(level);
    cell->contentView()->addSubview(label);
    // An empty level never matches, so no row is checked before the first tap, while limitsString_
    // is still empty. Both cases set the type, which also clears the mark a reused cell brings
    // along.
    cell->setAccessoryType(!level.empty() && level == limitsString_ ? TableViewCellAccessoryType::Checkmark
                                                                     : TableViewCellAccessoryType::None);
    // The line fills the last point of the 50-point row.
    auto line = std::make_shared<ImageView>(Rect(10, 49, Screen::mainScreen().bounds().width() - 20, 1));
    line->setImage(Image::imageNamed("line_10"));
    cell->contentView()->addSubview(line);
    return cell;
}

void MVTPersonalSpaceSettingViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Checked before the cast, since a negative row would turn into a huge index.
    if (indexPath.row < 0 || indexPath.row >= int(levels_.size())) return;
    limitsString_ = levels_[std::size_t(indexPath.row)];
    // The whole table is reloaded because the row checked before has to lose its mark too.
    myTable_->reloadData();
}

void MVTPersonalSpaceSettingViewController::toSetNewSetting(int code) {
    // The running save hides the overlay when it ends.
    if (isLoadIng_) return;
    // Set before the request goes out, so a callback that runs at once still leaves the flag
    // cleared.
    isLoadIng_ = true;
    std::weak_ptr<MVTPersonalSpaceSettingViewController> weak = weakAs<MVTPersonalSpaceSettingViewController>();
    showHUDWithBool(true);
    SettingsStore::shared().updateSpaceAccess(code, [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        // Runs for every outcome, since a flag left set would block all later saves.
        if (self) {
            self->showHUDWithBool(false);
            self->isLoadIng_ = false;
        }
        if (outcome.done()) {
            if (self) self->myTable_->reloadData();
            return;
        }
        if (!outcome.current) return;
        // A refusal goes straight to this alert without asking tellNotDone; other failures get it
        // only when tellNotDone returns false.
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
            AlertView::make(localized("提示"), localized("设置失败,请重新设置"), {}, localized("确定"))->show();
    });
}
