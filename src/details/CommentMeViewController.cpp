/*
 * Fills the comments list and opens the items commented on, leaving paging, failure handling and
 * row building to the inherited helpers. getData() requests a page, the table then asks for cells
 * and heights by index into dataArray_, and getDetailFor() turns a row's record into the module
 * and id of its item.
 */
#include "details/CommentMeViewController.h"
#include "details/PostPages.h"

#include "details/CommentMeCell.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

using namespace platform;

void CommentMeViewController::getData() {
    // Offline, the failure shows even while a page is on its way.
    if (!MVTPublicMethod::connectedToNetwork()) return pageFailed(true);
    if (isloading_) return;
    // Set before the request goes out, so a second call while it runs returns above; a request
    // that cannot start ends in pageFailed().
    isloading_ = true;
    if (!loadPage(PostPages::Reactions::Comments, localized("暂时没有评论哦～"), true)) pageFailed(true);
}

std::shared_ptr<TableViewCell> CommentMeViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                             const IndexPath& indexPath) {
    const int row = indexPath.row;
    // The index just past the data is the "more" row, which has no record to read.
    if (row >= int(dataArray_->size())) return moreCell(tableView);
    auto cell = std::dynamic_pointer_cast<CommentMeCell>(tableView.dequeueReusableCellWithIdentifier(kItemIdentifier));
    if (cell) {
        cell->setNowIndex(row);
        cell->reuseCellWithDic(dataArray_->at(size_t(row)));
        return cell;
    }
    return CommentMeCell::initWithtDict(dataArray_->at(size_t(row)), kItemIdentifier,
                                        std::dynamic_pointer_cast<CellDelegate>(shared_from_this()), row);
}

double CommentMeViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return builtRowHeight(tableView, indexPath);
}

void CommentMeViewController::getDetailFor(int row) {
    if (row < 0 || row >= int(dataArray_->size())) return;
    const PostKey item = PostPages::reactedItem(dataArray_->at(size_t(row)), PostPages::Reactions::Comments);
    openDetail(item.module, item.id, std::nullopt, false);
}
