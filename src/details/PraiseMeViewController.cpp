/*
 * Puts praise records into the list machinery it inherits: requests the praise pages, builds or
 * refills their rows, and on a tap works out which item was praised and opens it. Paging, the more
 * row and failure handling stay in the base class, which calls these overrides and shares
 * dataArray_ and isloading_ with them.
 */
#include "details/PraiseMeViewController.h"
#include "core/Routes.h"
#include "details/PostPages.h"

#include "details/MVTPraseMeCell.h"

#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"

#include "platform/ui/TableViewCell.h"

using namespace platform;

void PraiseMeViewController::getData() {
    if (isloading_) return;
    isloading_ = true;
    // A reply that is no list is an empty page here.
    if (!loadPage(PostPages::Reactions::Praise, localized("暂时没有赞我的"), false)) {
        isloading_ = false;
        pageFailed(true);
    }
}

std::shared_ptr<TableViewCell> PraiseMeViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                             const IndexPath& indexPath) {
    const std::size_t row = std::size_t(indexPath.row);
    // The index after the last record is the more row: with 20 records, row 20.
    if (row >= dataArray_->size()) return moreCell(tableView);
    const Post& record = dataArray_->at(row);
    auto cell = std::dynamic_pointer_cast<MVTPraseMeCell>(tableView.dequeueReusableCellWithIdentifier(kItemIdentifier));
    if (cell) {
        cell->reuseCellWithDic(record);
    } else {
        cell = MVTPraseMeCell::initWithtDict(record, kItemIdentifier);
        cell->setDelegate(weakAs<CellDelegate>());
    }
    return cell;
}

double PraiseMeViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return std::size_t(indexPath.row) < dataArray_->size() ? kRowHeight : kMoreRowHeight;
}

void PraiseMeViewController::getDetailFor(int row) {
    if (row < 0 || std::size_t(row) >= dataArray_->size()) return;
    // The record describes the praise, so the key of the praised item is derived from it first.
    const PostKey item = PostPages::reactedItem(dataArray_->at(std::size_t(row)), PostPages::Reactions::Praise);
    openDetail(item.module, item.id, kDetailTimeout, false);
}
