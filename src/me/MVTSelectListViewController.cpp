/*
 * Offers four fixed durations as a single-choice list and reports the chosen row by its index. A
 * tap stores the row, reloads the table so the checkmark moves, informs the delegate at once and
 * leaves the screen after a short delay. The row order is therefore part of the contract with the
 * delegate: moving a title changes what its index means.
 */
#include "me/MVTSelectListViewController.h"

#include "me/SpaceShared.h"

#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

// Prepares the title, back button and row texts but does not itself build the table; that takes a
// call to initmyTable.
void MVTSelectListViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("选择"));
    std::weak_ptr<MVTSelectListViewController> weak = weakAs<MVTSelectListViewController>();
    space::installBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
    setInfoArray_ = {localized("30秒"), localized("1分钟"), localized("2分钟"), localized("5分钟")};
}

void MVTSelectListViewController::initmyTable() {
    if (myTable_) {
        myTable_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    myTable_ = myTableView::make({0, 0, bounds.width(), bounds.height() - 44 - SDH}, TableViewStyle::Grouped);
    myTable_->setShowsVerticalScrollIndicator(false);
    // The table needs a shared_ptr to this screen, so the screen must already be owned by one when
    // the table is built.
    auto self = std::static_pointer_cast<MVTSelectListViewController>(shared_from_this());
    myTable_->setDataSource(self);
    myTable_->setDelegate(self);
    view()->addSubview(myTable_);
}

void MVTSelectListViewController::goback() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

int MVTSelectListViewController::numberOfRowsInSection(TableView&, int) { return int(setInfoArray_.size()); }
double MVTSelectListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 44; }
double MVTSelectListViewController::heightForHeaderInSection(TableView&, int) { return 15; }
double MVTSelectListViewController::heightForFooterInSection(TableView&, int) { return 0; }

std::shared_ptr<TableViewCell> MVTSelectListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                  const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    if (indexPath.row >= 0 && indexPath.row < int(setInfoArray_.size()))
        cell->textLabel()->setText(setInfoArray_[std::size_t(indexPath.row)]);
    // Both cases are set explicitly, because a dequeued cell may still carry the checkmark of the
    // row it showed before.
    cell->setAccessoryType(indexPath.row == select_ ? TableViewCellAccessoryType::Checkmark
                                                    : TableViewCellAccessoryType::None);
    return cell;
}

// The new row is stored before the reload, since the cells compare themselves with it. Tapping the
// row already ticked also informs the delegate and leaves the screen. The index counts from 0, so
// "2分钟" is reported as 2.
void MVTSelectListViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(setInfoArray_.size())) return;
    select_ = indexPath.row;
    initmyTable();
    // Held weakly: if the delegate is gone, the choice still moves the checkmark and the list
    // still closes.
    if (auto delegate = delegate_.lock()) delegate->didSelectedWhichWith(indexPath.row);
    std::weak_ptr<MVTSelectListViewController> weak = weakAs<MVTSelectListViewController>();
    // The delay leaves the moved checkmark visible for a moment before the list goes.
    RunLoop::main().performAfter(kPopDelay, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
}
