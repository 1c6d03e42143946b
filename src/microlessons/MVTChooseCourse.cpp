/*
 * Shows the teacher's courses as a paged table and hands the tapped one to a delegate. Loading the
 * view builds the table and asks for the first page; the footer asks for more through the same
 * getSelectData. A page that arrives updates the paging state, then the footer, then the rows,
 * which are read from the shared listArr_. The check mark is not kept here: cells compare their
 * course with the id held by LessonUploadStore.
 */
#include "microlessons/MVTChooseCourse.h"

#include "core/InternationalControl.h"
#include "microlessons/LessonUploadStore.h"
#include "microlessons/LessonReads.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

void MVTTeacherCourseViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    setTitle(localized("选择课程"));
    auto weak = weakAs<MVTTeacherCourseViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    mytableview_ = homework::makeListTable({0, 0, view()->bounds().width(), Screen::mainScreen().bounds().height() - 64});
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
    // Last, because a request that cannot be sent shows the footer within this call, and the
    // footer is installed into mytableview_.
    getSelectData();
}

void MVTTeacherCourseViewController::goback() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void MVTTeacherCourseViewController::getSelectData() {
    auto weak = weakAs<MVTTeacherCourseViewController>();
    // The screen may be closed before the reply, so the handler holds it weakly. It adds no rows
    // itself: listArr_ was handed to the loader, and the handler only reads it.
    const bool sent = LessonReads::loadCourseChoices(listArr_, pages_.page(), [weak](const PageResult& page) {
        auto self = weak.lock();
        if (!self) return;
        self->showWaitingOverlay(false);
        // Anything but a list is no page: it can be asked again.
        if (!page.taken) {
            self->showFooter(self->pages_.footerAfterFailure());
            return;
        }
        // Reached only for a taken page, so that pages_ is not told of a page that never came and
        // a retry can ask for it.
        self->pages_.pageArrived();
        self->showFooter(self->pages_.footerAfterPage(page.received, self->listArr_->empty()));
        self->mytableview_->reloadData();
    });
    if (!sent) {
        quiz::showNetworkBanner(0);
        showFooter(pages_.footerAfterFailure());
        return;
    }
    showWaitingOverlay(true);
}

void MVTTeacherCourseViewController::initMoreFooterView() {
    if (footer_.exists()) return;
    PagedListFooter::Style style;
    style.width = view()->bounds().width();
    style.background = homework::kBackgroundGrey;
    auto weak = weakAs<MVTTeacherCourseViewController>();
    footer_.install(*mytableview_, style, [weak] {
        if (auto self = weak.lock()) self->getSelectData();
    });
}

void MVTTeacherCourseViewController::showFooter(PagedList::Footer footer) {
    initMoreFooterView();
    footer_.show(footer);
}

int MVTTeacherCourseViewController::numberOfRowsInSection(TableView&, int) { return int(listArr_->size()); }

double MVTTeacherCourseViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTTeacherCourseViewController::cellForRowAtIndexPath(TableView& table,
                                                                                    const IndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
        // The 0.5-point line starts at 43.5 and so ends at 44, the bottom of a kRowHeight row. It
        // is added only to a new cell; a reused one already has it.
        auto line = std::make_shared<View>(Rect(10, 43.5, Screen::mainScreen().bounds().width() - 20, 0.5));
        line->setBackgroundColor(Color::rgb255(217, 222, 216));
        cell->contentView()->addSubview(line);
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    const LessonCourse& course = listArr_->at(std::size_t(path.row));
    const bool chosen = course.id == LessonUploadStore::shared().selectedCourseId();
    // Set both ways, since a reused cell may still carry the check mark of another course.
    cell->setAccessoryType(chosen ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
    cell->textLabel()->setFont(Font::systemFontOfSize(16));
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setText(course.name);
    return cell;
}

void MVTTeacherCourseViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& path) {
    if (path.row < 0 || std::size_t(path.row) >= listArr_->size()) return;
    const LessonCourse& course = listArr_->at(std::size_t(path.row));
    // The delegate is called before the reload: cells read the chosen id from LessonUploadStore,
    // so the check mark moves only if the delegate has stored it there by then.
    if (auto delegate = delegate_.lock()) delegate->whichCourseSelectdWith(course.id, course.name);
    mytableview_->reloadData();
    auto weak = weakAs<MVTTeacherCourseViewController>();
    RunLoop::main().performAfter(kCloseDelay, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
}
