/*
 * Fetches the students who completed one test and lists them by name. The id and title have to be
 * set before the view loads, since viewDidLoad shows the title and starts the first load with the
 * id. Each load empties pupils_, and its reply fills it and reloads the table; a tap hands that
 * student's uid to the pushed sheet. A pull on the table runs the same load again.
 */
#include "tests/MVTTestCompleteViewController.h"

#include "core/Records.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "tests/MVTCourseListViewController.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

void MVTTestCompleteViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    setTitle(titleStr_);
    auto weak = weakAs<MVTTestCompleteViewController>();
    setBackButton([weak] {
        auto self = weak.lock();
        if (self && self->navigationController()) self->navigationController()->popViewController(true);
    });
    // The load starts before the table is made, which is why getCourseData and its reply test
    // completeList_ before reloading it.
    getCourseData();
    const Rect screen = Screen::mainScreen().bounds();
    completeList_ = homework::makeListTable({0, 0, view()->bounds().width(), screen.height() - 64});
    completeList_->setDelegate(weakAs<TableViewDelegate>().lock());
    completeList_->setDataSource(weakAs<TableViewDataSource>().lock());
    addRefreshHeader(*completeList_, weakAs<EGORefreshTableHeaderDelegate>());
    view()->addSubview(completeList_);
}

void MVTTestCompleteViewController::endRefresh() { endRefreshHeaderLoading(completeList_.get()); }

void MVTTestCompleteViewController::getCourseData() {
    loadOperation_.cancel();
    loadOperation_ = {};
    // The table is reloaded as soon as pupils_ is emptied, because cellForRowAtIndexPath indexes
    // the vector unchecked and relies on the row count the table last took from it.
    pupils_.clear();
    if (completeList_) completeList_->reloadData();
    auto weak = weakAs<MVTTestCompleteViewController>();
    // Shared by reply and failure: forgets the request and ends the overlay and the refresh
    // header. False means the screen is gone and there is nothing to fill.
    auto ended = [weak] {
        auto self = weak.lock();
        if (!self) return false;
        self->loadOperation_ = {};
        self->showHUDWithBool(false);
        self->endRefresh();
        return true;
    };
    loadOperation_ = HomeworkReads::readTestPupils(
        examId_,
        [weak, ended](const std::optional<std::vector<Person>>& pupils) {
            if (!ended()) return;
            auto self = weak.lock();
            // A reply without a value leaves the list empty, as it was cleared when the load
            // began.
            if (pupils) self->pupils_ = *pupils;
            if (self->completeList_) self->completeList_->reloadData();
        },
        [ended] { ended(); });
    // No request was made. The overlay goes up only after this check, so only the refresh header
    // has to be ended.
    if (!loadOperation_) {
        endRefresh();
        quiz::showNetworkBanner(0);
        return;
    }
    showHUDWithBool(true);
}

int MVTTestCompleteViewController::numberOfRowsInSection(TableView&, int) { return int(pupils_.size()); }

std::shared_ptr<TableViewCell> MVTTestCompleteViewController::cellForRowAtIndexPath(TableView& table,
                                                                                    const IndexPath& path) {
    static const std::string identifier = "testCompleteCell";
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        // Added only when a cell is made, so a reused one does not collect lines; 44.5 + 0.5 ends
        // at the row height of 45.
        auto line = std::make_shared<View>(Rect(5, 44.5, Screen::mainScreen().bounds().width() - 10, 0.5));
        line->setBackgroundColor(Color::rgb255(225, 225, 225));
        cell->contentView()->addSubview(line);
    }
    cell->textLabel()->setText(pupils_[std::size_t(path.row)].name);
    return cell;
}

double MVTTestCompleteViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

void MVTTestCompleteViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& path) {
    if (path.row < 0 || std::size_t(path.row) >= pupils_.size()) return;
    view()->setTag(1);
    toExamWith(pupils_[std::size_t(path.row)].uid);
}

void MVTTestCompleteViewController::toExamWith(const std::string& uid) {
    auto sheet = std::make_shared<MVTCourseListViewController>();
    sheet->setTitleStr(titleStr_);
    sheet->setExamId(examId_);
    sheet->setStdId(uid);
    sheet->setWhereShow(MVTCourseListViewController::kTeacherToLook);
    sheet->view()->setTag(view()->tag());
    if (auto navigation = navigationController()) navigation->pushViewController(sheet, true);
}

void MVTTestCompleteViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTTestCompleteViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

void MVTTestCompleteViewController::reloadTableViewDataSource() {
    // Set before the load, which can end the refresh within this same call when no request is
    // made.
    reloading_ = true;
    getCourseData();
}
