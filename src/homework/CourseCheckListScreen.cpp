/*
 * Shows a fetched list with check marks, leaving subclasses to say which list to load, which rows
 * are chosen and how a name is drawn. viewDidLoad makes an empty table, puts up the waiting
 * animation and calls netGetData; a reply with rows fills myArray_ and goes through
 * initmytableview again, which this time reloads. Marks are kept by row number in markDict_, so
 * they hold good only while the order of myArray_ stays the same.
 */
#include "homework/CourseCheckListScreen.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ViewViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "homework/HomeworkReads.h"

using namespace platform;

namespace {
void checkListBanner(int kind) {
    shell::showNetworkMessage(kind);
}
}  // namespace

void CourseCheckListScreen::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    myArray_.clear();
    markDict_.clear();
    // Comes before showWaitAnimation because initmytableview stops that animation as its first
    // step; the other way round the wait would end before the request is made.
    initmytableview();
    MVTPublicMethod::showWaitAnimation(view(), true);
    netGetData();
}

void CourseCheckListScreen::initmytableview() {
    MVTPublicMethod::stopWaitAnimation(view());
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    const double width = Screen::mainScreen().bounds().width();
    mytableview_ = myTableView::make({0, 0, width, view()->frame().height() - 44 - SDH}, TableViewStyle::Plain);
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
}

void CourseCheckListScreen::netGetData() {
    auto weak = weakAs<CourseCheckListScreen>();
    const auto [list, ownerId] = choices();
    auto operation = HomeworkReads::loadChoices(
        list, ownerId, MVTPublicMethod::kRequestTimeout, [weak](const HomeworkRead<std::vector<SchoolClass>>& read) {
            // A screen that is gone or a read marked overtaken changes nothing, not even the
            // animation.
            auto self = weak.lock();
            if (!self || read.overtaken) return;
            if (read.failed) {
                MVTPublicMethod::stopWaitAnimation(self->view());
                checkListBanner(shell::NetworkMessageFailed);
                return;
            }
            // The records are dereferenced only after the failed case has returned.
            const auto& rows = *read.records;
            if (!rows.empty()) {
                // Appends, so the list must be empty before the request; viewDidLoad sees to that.
                self->myArray_.insert(self->myArray_.end(), rows.begin(), rows.end());
                self->initmytableview();
                return;
            }
            self->myArray_.clear();
            MVTPublicMethod::stopWaitAnimation(self->view());
            // Made once and kept, so a further empty reply does not lay a second label over the
            // first.
            if (!self->noDataLabel_) {
                self->noDataLabel_ = std::make_shared<Label>(Rect(0, 100, self->view()->frame().width(), 50));
                self->noDataLabel_->setBackgroundColor(Color::clear());
                self->noDataLabel_->setTextAlignment(TextAlignment::Center);
                self->noDataLabel_->setText(localized("暂无数据"));
                self->view()->addSubview(self->noDataLabel_);
            }
            AlertView::make(localized("提示"), self->emptyMessage(), {}, localized("知道了"))->show();
        });
    // Without an operation there is no reply to wait for, so the animation has to be stopped here.
    if (!operation) {
        MVTPublicMethod::stopWaitAnimation(view());
        checkListBanner(shell::NetworkMessageNoNetwork);
    }
}

// Calls may be repeated: the set holds a row once, and erasing a row that is not in it does
// nothing.
void CourseCheckListScreen::setMark(int row, bool on) {
    if (on)
        markDict_.insert(row);
    else
        markDict_.erase(row);
}

bool CourseCheckListScreen::marked(int row) const { return markDict_.contains(row); }

int CourseCheckListScreen::numberOfRowsInSection(TableView&, int) { return static_cast<int>(myArray_.size()); }

double CourseCheckListScreen::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> CourseCheckListScreen::cellForRowAtIndexPath(TableView& tableView,
                                                                            const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellId);
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, kCellId);
    }
    auto content = cell->contentView();
    content->removeAllSubviews();
    const int row = indexPath.row;
    addName(*content, myArray_.at(static_cast<std::size_t>(row)).name);
    // Starts at 45 - 1 = 44, the last point of the row, so the line stays inside the cell.
    auto line = std::make_shared<ImageView>(Rect(0, kRowHeight - 1, Screen::mainScreen().bounds().width(), 1));
    line->setImage(Image::imageNamed("line_10"));
    content->addSubview(line);
    // Raises a mark when isChosen says so but does not lower one: code that unchooses a row must
    // also call setMark(row, false), or the check mark stays when the cell is drawn again.
    if (isChosen(row)) setMark(row, true);
    if (marked(row)) {
        cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    } else {
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        setMark(row, false);
    }
    cell->setBackgroundColor(Color::clear());
    return cell;
}
