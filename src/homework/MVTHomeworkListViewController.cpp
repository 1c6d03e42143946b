/*
 * Shows one course's homework as a paged table whose rows live in the homework store's list.
 * loadPage asks for a page; the reply goes to pageArrived or refreshArrived, which set the paging
 * flags and redraw through initmytableview. Showing the extra last row asks for the next page, so
 * isMoring_ works as a latch: while it is true, willDisplayCell asks for nothing, be it because a
 * page is on its way, the list is complete or a page failed. Deletions and class changes come back
 * through the store's observer, not from the code that started them.
 */
#include "homework/MVTHomeworkListViewController.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "homework/HMClassViewController.h"
#include "homework/HomeworkStore.h"
#include "homework/CourseHomeworkActions.h"
#include "homework/HomeworkReads.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;

namespace {

void courseListBanner(int kind) {
    shell::showNetworkMessage(kind);
}

}  // namespace

// The table callbacks use rows_ without a null check, so it is set before any view exists.
MVTHomeworkListViewController::MVTHomeworkListViewController()
    : PagedListHost(kPageSize), rows_(HomeworkStore::shared().makeCourseList()) {}

// overlay_ is null when viewDidLoad has not run.
MVTHomeworkListViewController::~MVTHomeworkListViewController() {
    if (overlay_) overlay_->toCancelDownLoad();
}

void MVTHomeworkListViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    // The back button, the store and the page replies may hold their handlers longer than the
    // screen lives, so they get a weak pointer and do nothing once it is gone.
    auto weak = weakAs<MVTHomeworkListViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    // Rows, folded-out ids and page number are reset together: page 1 must fill an empty list.
    HomeworkStore::shared().clear(*rows_);
    unfolded_.clear();
    pageNum_ = 1;

    const Rect screen = Screen::mainScreen().bounds();
    mytableview_ = homework::makeListTable({0, 0, view()->frame().width(), screen.height() - 64});
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
    addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());

    overlay_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), AttachmentDownloadOverlay::courseListOptions(), {},
                                               weakAs<AlertViewDelegate>());

    // Deletions and class changes of the course homework, from here or a screen opened here.
    storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
        if (auto self = weak.lock()) self->homeworkChanged(change);
    });
    MVTPublicMethod::showWaitAnimation(view(), true);
    // Comes last: when nothing can be sent, loadPage redraws mytableview_ at once, so the table
    // must already be there.
    getListData();
}

void MVTHomeworkListViewController::viewWillAppear(bool animated) {
    HomeworkScreen::viewWillAppear(animated);
}

void MVTHomeworkListViewController::goback() {
    if (overlay_) overlay_->toCancelDownLoad();
    if (navigationController()) navigationController()->popViewController(true);
}

// pageNum_ is the page to ask for next, not the last one received; it moves on only after a page
// that brought rows.
void MVTHomeworkListViewController::getListData() { loadPage(pageNum_, false); }

// pageNum_ is left alone here. refreshArrived changes it only if the rows were really replaced, so
// a refresh without effect does not disturb paging.
void MVTHomeworkListViewController::upListData() {
    reloading_ = true;
    restartLoads();
    loadPage(1, true);
}

void MVTHomeworkListViewController::loadPage(int page, bool refresh) {
    auto weak = weakAs<MVTHomeworkListViewController>();
    // The list shows its own waiting animation and its own footer for a failed page.
    const bool sent = HomeworkReads::loadCoursePage(
        rows_, subjectId_, page, refresh, [weak, refresh](const PageResult& taken) {
            // A reply that comes after the screen has gone is dropped.
            auto self = weak.lock();
            if (!self) return;
            if (refresh)
                self->refreshArrived(taken);
            else
                self->pageArrived(taken);
        });
    if (!sent) {
        // A next page that could not be sent leaves the same footer as pageFailed, with its reload
        // button. A refresh keeps the paging state, since the rows already shown are still good to
        // page on from.
        if (!refresh) {
            isMoring_ = true;
            isFalse_ = true;
        }
        initmytableview();
        courseListBanner(shell::NetworkMessageNoNetwork);
    }
}

void MVTHomeworkListViewController::pageArrived(const PageResult& page) {
    // Tested before `taken`, so that an overtaken page is not shown as a failure.
    if (page.overtaken) {
        // A refresh began after this page was asked for: the rows it would append may no
        // longer follow the list. Paging opens again and asks the same page.
        isMoring_ = false;
        isFalse_ = false;
        // If the last row is in view, this redraw displays it anew, and willDisplayCell then asks
        // for the page.
        initmytableview();
        return;
    }
    if (!page.taken) {
        // Failed on the way, or no page of course homework.
        pageFailed();
        return;
    }
    // An empty page does not move the number on, so a later request asks for the same page again.
    if (page.received != 0) ++pageNum_;
    // A short page is the last one: 10 rows leave paging open, 7 close it. When the total is an
    // exact multiple of 10, one more request brings 0 rows and closes it.
    isMoring_ = page.received < static_cast<std::size_t>(kPageSize);
    isFalse_ = false;
    initmytableview();
}

void MVTHomeworkListViewController::pageFailed() {
    // Paging stays shut after a failure; otherwise this redraw would show the last row and ask
    // again at once, over and over without a network. The user retries with the reload button.
    isMoring_ = true;
    isFalse_ = true;
    initmytableview();
}

void MVTHomeworkListViewController::refreshArrived(const PageResult& page) {
    // The list became the page only when its first row was new.
    if (page.change.whole()) {
        // The rows now hold page 1 alone, so the folded-out ids of the old rows go and the next
        // page to ask for is 2.
        unfolded_.clear();
        isMoring_ = page.received < static_cast<std::size_t>(kPageSize);
        pageNum_ = 2;
    }
    initmytableview();
}

// Loads end here whether they brought rows, failed or were not sent, so this is where the waiting
// animation of viewDidLoad stops.
void MVTHomeworkListViewController::initmytableview() {
    MVTPublicMethod::stopWaitAnimation(view());
    mytableview_->reloadData();
    ++redraws_;
    auto weak = weakAs<MVTHomeworkListViewController>();
    // The screen may close within the delay, hence the weak pointer.
    RunLoop::main().performAfter(kEndRefreshDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTHomeworkListViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

// ---- Table

int MVTHomeworkListViewController::numberOfRowsInSection(TableView&, int) {
    // One row more than the homework, for the paging footer: 10 homework give 11 rows, with the
    // footer at index 10. An empty list has no footer either.
    return rows_->empty() ? 0 : static_cast<int>(rows_->size()) + 1;
}

std::shared_ptr<TableViewCell> MVTHomeworkListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                    const IndexPath& indexPath) {
    // Null when no cell is free for reuse, and a new one is built then. The delegate is the same
    // for all rows, so it is set once per cell and not on reuse.
    auto cell = std::dynamic_pointer_cast<MVTHomeworkCell>(
        tableView.dequeueReusableCellWithIdentifier(MVTHomeworkCell::kReuseIdentifier));
    if (!cell) {
        cell = MVTHomeworkCell::make();
        cell->setDelegate(weakAs<MVTHomeworkCellDelegate>());
    }
    // The row just past the last homework gets a null homework and isMore = true, which makes it
    // the footer.
    const int row = indexPath.row;
    if (rowExists(row))
        cell->reloadDataWith(&rows_->at(std::size_t(row)), row, unfolded(row) ? "1" : "0", false, false, false);
    else
        cell->reloadDataWith(nullptr, row, "", true, isMoring_, isFalse_);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

// One cell is kept for measuring and refilled for each row; it has no delegate. Its arguments must
// match those in cellForRowAtIndexPath, or a row gets the height of another layout.
double MVTHomeworkListViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // The height comes from filling a cell exactly as for display.
    if (!sizingCell_) sizingCell_ = MVTHomeworkCell::make();
    const int row = indexPath.row;
    if (rowExists(row))
        sizingCell_->reloadDataWith(&rows_->at(std::size_t(row)), row, unfolded(row) ? "1" : "0", false, false, false);
    else
        sizingCell_->reloadDataWith(nullptr, row, "", true, isMoring_, isFalse_);
    return sizingCell_->frame().height();
}

void MVTHomeworkListViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    // The footer's index equals the number of homework, so reaching it means the user has scrolled
    // to the end.
    if (indexPath.row != static_cast<int>(rows_->size()) || isMoring_) return;
    // Set before the request, so that showing the footer again while the page is on its way does
    // not ask for it twice.
    isMoring_ = true;
    getListData();
}

void MVTHomeworkListViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // Teachers use the row's action button instead, and the footer has no homework to open.
    if (homework::currentRole() == "teacher" || !rowExists(indexPath.row)) return;
    const CourseHomework& homework = rows_->at(std::size_t(indexPath.row));
    openContentWith(homework.content, homework.title);
}

void MVTHomeworkListViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTHomeworkListViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

void MVTHomeworkListViewController::reloadTableViewDataSource() { upListData(); }

// ---- Opening, assigning, deleting

void MVTHomeworkListViewController::openContentWith(const std::string& content, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    auto navigation = myNavigationController::withRoot(page);
    presentViewController(navigation, true);
    page->reloadUrlWithHtmlStr(content, title);
}

void MVTHomeworkListViewController::showActionSheet(int row) {
    // The role is asked again at the tap, since the button reflects the role at the time its cell
    // was built. Without the teacher role the text opens directly.
    if (homework::currentRole() != "teacher") {
        if (rowExists(row)) openContentWith(rows_->at(std::size_t(row)).content, rows_->at(std::size_t(row)).title);
        return;
    }
    // The order of these titles fixes the indexes 0, 1 and 2 that actionSheetClickedButtonAtIndex
    // tests; change both together.
    auto sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取消"), "",
                                   {localized("查看"), localized("布置"), localized("删除")});
    sheet->setTag(row);
    sheet->showInView(view().get());
}

void MVTHomeworkListViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    const int row = sheet.tag();
    // Another index, such as that of the cancel button, falls through and does nothing. The row is
    // checked again because the list may have become shorter while the sheet was open.
    if (index == 0) {
        if (rowExists(row)) openContentWith(rows_->at(std::size_t(row)).content, rows_->at(std::size_t(row)).title);
    } else if (index == 1) {
        sendHMAgain(row);
    } else if (index == 2) {
        auto alert = AlertView::make(localized("提示"), localized("删除作业?"), weakAs<AlertViewDelegate>(),
                                     localized("取消"), {localized("确定")});
        alert->setTag(kDeleteAlertTag);
        // The tag already says which alert this is, so the row goes along as text in the hint and
        // is parsed back in alertViewClickedButtonAtIndex.
        alert->setAccessibilityHint(std::to_string(row));
        alert->show();
    }
}

void MVTHomeworkListViewController::sendHMAgain(int row) {
    if (!rowExists(row) || homework::currentRole() != "teacher") return;
    auto assign = HMClassViewController::initWithDicti(rows_->at(std::size_t(row)));
    assign->view()->setTag(row);
    if (navigationController()) navigationController()->pushViewController(assign, true);
}

std::vector<std::string> MVTHomeworkListViewController::stateArr() const {
    std::vector<std::string> states;
    for (std::size_t row = 0; row < rows_->size(); ++row) states.push_back(unfolded(int(row)) ? "1" : "0");
    return states;
}

void MVTHomeworkListViewController::ReloadOneCell(int row) {
    // Rows outside the list are ignored, so homeworkChanged can hand over the result of rowOf
    // unchecked.
    if (!rowExists(row)) return;
    mytableview_->reloadRowsAtIndexPaths({IndexPath::forRow(row, 0)}, TableViewRowAnimation::None);
}

void MVTHomeworkListViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The download overlay has this screen as its alert delegate too, so the tag tells the delete
    // question apart. Index 1 is "确定", after the cancel button.
    if (alert.tag() != kDeleteAlertTag || index != 1) return;
    deleteRow(static_cast<int>(integerValue(alert.accessibilityHint())));
}

void MVTHomeworkListViewController::deleteRow(int row) {
    if (!rowExists(row)) return;
    const CourseHomework& homework = rows_->at(std::size_t(row));
    // The homework goes whether or not the list is still open; the store takes its row out
    // of every list and the list redraws on its change.
    auto weak = weakAs<MVTHomeworkListViewController>();
    // A second confirmation for a homework already being deleted sends nothing.
    if (CourseHomeworkActions::deletingCourse(homework.id)) return;
    CourseHomeworkActions::deleteCourseHomework(homework, [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showHUDWithBool(false);
        // Success needs no redraw here: the store reports the deletion and homeworkChanged draws
        // it.
        if (outcome.done() || !outcome.current) return;
        // From here on the screen may be gone: only the redraw needs it, and the messages below
        // appear either way.
        if (outcome.why == StoreOutcome::Why::NoNetwork && self) self->initmytableview();
        // A homework without a usable id cannot be deleted: said as a refused delete.
        if (!store_action::tellNotDone(outcome))
            AlertView::make(localized("提示"), localized("删除失败,请重新删除"), {}, localized("确定"))->show();
    });
    showWaitingOverlay(true, localized("正在发送"));
}

void MVTHomeworkListViewController::homeworkChanged(const HomeworkChange& change) {
    if (change.kind == HomeworkChange::Kind::CourseHomeworkDeleted) {
        // The store has taken it out of the rows.
        unfolded_.erase(change.itemId);
        // The whole table is redrawn, because the rows below move up by one and their cells carry
        // row numbers in their tags.
        initmytableview();
    } else if (change.kind == HomeworkChange::Kind::CourseHomeworkAssigned) {
        ReloadOneCell(rows_->rowOf(change.itemId));
    }
}

// ---- Attachments

void MVTHomeworkListViewController::toSaveShowAttachWith(int row) {
    if (!rowExists(row)) return;
    // The folded-out state is kept by homework id, not by row, so it stays with its homework when
    // rows above are deleted.
    const std::string& id = rows_->idAt(std::size_t(row));
    // A toggle: erase returns 0 when the id was not there, and then it is inserted.
    if (unfolded_.erase(id) == 0) unfolded_.insert(id);
    // Folding changes the row's height, so the table has to ask for the heights again.
    mytableview_->reloadData();
}

void MVTHomeworkListViewController::toDownLoadAttachsWith(Button& button) {
    // These are the three values that getAttachButtonWith stored on the button: id, suffix and
    // file name.
    overlay_->toDownLoadAttachsWith(button.accessibilityHint(), button.accessibilityLabel(), button.currentTitle());
}

void MVTHomeworkListViewController::toAgainGetListData() {
    // Cleared before the request, because loadPage sets both again if nothing can be sent.
    // pageNum_ did not move on the failure, so the same page is asked for.
    isFalse_ = false;
    isMoring_ = false;
    getListData();
}
