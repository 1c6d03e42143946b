/*
 * Runs a paged search and shows the matching course groups in a table, holding tests or lessons
 * according to the view's tag. The search button and the footer both lead to getCourseData, which
 * sends the bar's text with the opener's filters and fills list_; the table methods then read it
 * through dataArr(). Each load carries a ticket from pages_, so a reply that a newer search has
 * overtaken leaves the rows and the footer alone. A chosen test or lesson goes to the delegate and
 * the screen closes.
 */
#include "tests/MVTSearchTestViewController.h"
#include "core/Routes.h"

#include "tests/MVTStudentTestCell.h"
#include "core/ListMerge.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "homework/HomeworkReads.h"

using namespace platform;

namespace {

const Color kSearchGrey = Color::rgb255(242, 242, 242);
const std::vector<std::string> kSearchLoadingFrames = {"2", "3", "4", "5", "6", "7", "8", "1"};
constexpr double kSearchFocusDelay = 0.1;

}  // namespace

// The mode is read from the view's tag at each use, by the query and by the table methods alike,
// so the tag must not change while rows loaded for the other mode are shown.
int MVTSearchTestViewController::mode() { return view()->tag(); }

void MVTSearchTestViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    const Rect screen = Screen::mainScreen().bounds();
    h_ = 20;
    auto strip = std::make_shared<View>(Rect(0, 0, screen.width(), h_));
    strip->setBackgroundColor(Color::white(0.333));
    view()->addSubview(strip);
    HomeworkStore::shared().clear(*list_);
    // The 64 is the strip's 20 plus the search bar's 44: on a screen 667 high the table starts at
    // 64 and is 603 high.
    mytableview_ = homework::makeListTable({0, h_ + 44, view()->bounds().width(), screen.height() - 64});
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
    seaBar_ = std::make_shared<SearchBar>(Rect(0, h_, screen.width(), 44));
    seaBar_->setDelegate(weakAs<SearchBarDelegate>());
    view()->addSubview(seaBar_);
    auto weak = weakAs<MVTSearchTestViewController>();
    RunLoop::main().performAfter(kSearchFocusDelay, [weak] {
        if (auto self = weak.lock()) self->toStartSearch();
    });
    auto& center = NotificationCenter::defaultCenter();
    keyboardShowToken_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->searchKeyboardWillShow(n);
    });
    keyboardHideToken_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->searchKeyboardWillHidden(n);
    });
}

void MVTSearchTestViewController::viewWillDisappear(bool animated) {
    TestsScreen::viewWillDisappear(animated);
    keyboardShowToken_.reset();
    keyboardHideToken_.reset();
}

void MVTSearchTestViewController::toStartSearch() {
    seaBar_->setShowsCancelButton(true, true);
    seaBar_->searchField()->becomeFirstResponder();
}

// Shrinks the table so that its last rows stay above the keyboard: on a screen 667 high with a
// keyboard of 216 it is 387 high and ends at 451, where the keyboard begins. The top is copied
// into a local so that the animation block holds the table and not this screen.
// searchKeyboardWillHidden gives back the full height.
void MVTSearchTestViewController::searchKeyboardWillShow(const Notification& notification) {
    const double keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey).height();
    const Rect screen = Screen::mainScreen().bounds();
    auto table = mytableview_;
    const double top = h_ + 44;
    animate(0.3, [=] { table->setFrame({0, top, screen.width(), screen.height() - 64 - keyboard}); });
}

void MVTSearchTestViewController::searchKeyboardWillHidden(const Notification&) {
    const Rect screen = Screen::mainScreen().bounds();
    auto table = mytableview_;
    const double top = h_ + 44;
    animate(0.3, [=] { table->setFrame({0, top, screen.width(), screen.height() - 64}); });
}

void MVTSearchTestViewController::searchBarSearchButtonClicked(SearchBar& bar) {
    if (bar.text().empty()) {
        AlertView::make(localized("请输入搜索内容"), "", {}, localized("知道了"), {})->show();
        return;
    }
    bar.searchField()->resignFirstResponder();
    getCourseData(true);
}

void MVTSearchTestViewController::searchBarCancelButtonClicked(SearchBar&) { dismissViewController(false); }

void MVTSearchTestViewController::toGetMoreCourseData() {
    footer_.showLoading();
    getCourseData(false);
}

void MVTSearchTestViewController::getCourseData(bool newSearch) {
    // This has to come before the page number and the ticket are read below, or a new search would
    // go out with those of the earlier loads.
    if (newSearch) pages_.restartLoads();
    showHUDWithBool(true);
    ExamQuery query;
    query.page = pages_.page();
    query.filters = picks_;
    query.search = seaBar_->text();
    query.lessons = mode() == kLessonMode;
    const int ticket = pages_.loadTicket();
    auto weak = weakAs<MVTSearchTestViewController>();
    // The common end of a load that still counts: the rows are redrawn first, then the footer. The
    // footer is installed with the first such result, so no load-more button stands under the
    // table before a search has ended; later results only change what it shows.
    auto finish = [weak](PagedList::Footer footer) {
        auto self = weak.lock();
        self->mytableview_->reloadData();
        if (!self->footer_.exists()) {
            self->footer_.install(*self->mytableview_, quiz::moreFooterStyle(true), [weak] {
                if (auto search = weak.lock()) search->toGetMoreCourseData();
            });
            self->footer_.addLoadingPicture("1", kSearchLoadingFrames);
        }
        self->footer_.show(footer);
    };
    // Takes the overlay down itself, because it also runs when no request was sent. The footer
    // changes only if the ticket still counts.
    auto failed = [weak, ticket, finish] {
        auto self = weak.lock();
        self->showHUDWithBool(false);
        if (self->pages_.loadCounts(ticket)) finish(self->pages_.footerAfterFailure());
    };
    // An earlier search's reply: the rows show a newer one, and it is not taken.
    auto wanted = [weak, ticket] {
        auto self = weak.lock();
        return self && self->pages_.loadCounts(ticket);
    };
    const bool sent = readPageUnderOverlay(
        [list = list_, query, wanted](pages::Told told) {
            return HomeworkReads::loadExamPage(list, query, wanted, std::move(told));
        },
        [weak, ticket, finish, failed](const PageResult& page) {
            // A reply for an earlier user: the overlay is down, nothing else changes.
            if (page.overtaken) return;
            if (page.failed) {
                failed();
                return;
            }
            auto self = weak.lock();
            if (!self->pages_.loadCounts(ticket)) return;
            if (page.noBody) {
                finish({self->pages_.texts().allLoaded, false});
                return;
            }
            // Courses that keep no lesson or test with an id are no page.
            if (!page.taken) {
                failed();
                return;
            }
            // Reached only for a current page whose groups were taken, so pages_ is not told of an
            // arrival after a failure. The footer depends on the count received and on whether the
            // list holds any group at all.
            self->pages_.pageArrived();
            finish(self->pages_.footerAfterPage(page.received, self->dataArr().empty()));
        });
    if (!sent) {
        quiz::showNetworkBanner(0);
        failed();
    }
}

// The delegate is held weakly: if it is gone the pick is dropped, but the screen closes all the
// same.
void MVTSearchTestViewController::pick(const Exam& picked) {
    if (auto delegate = this->delegate()) delegate->toGotoDidSearchedExamWith(picked);
    dismissViewController(false);
}

void MVTSearchTestViewController::showMicroLesson(const Lesson& lesson) {
    if (auto delegate = this->delegate()) delegate->toGotoDidSearchedExamWith(lesson);
    dismissViewController(false);
}

void MVTSearchTestViewController::showMicroLesson(const std::vector<Lesson>& lessons, int index, const std::string&) {
    // A negative index is refused before the cast to std::size_t, and so is one equal to the
    // count; nothing is reported then and the search stays open.
    if (index < 0 || std::size_t(index) >= lessons.size()) return;
    showMicroLesson(lessons[std::size_t(index)]);
}

// ---- The table.

int MVTSearchTestViewController::numberOfSectionsInTableView(TableView&) { return int(dataArr().size()); }

// In lesson mode a group is one row whose cell holds all its lessons, in test mode each test has
// its own row: a group of five gives 1 row or 5.
int MVTSearchTestViewController::numberOfRowsInSection(TableView&, int section) {
    if (section < 0 || std::size_t(section) >= dataArr().size()) return 0;
    if (mode() == kLessonMode) return 1;
    return int(dataArr()[std::size_t(section)].exams.size());
}

std::shared_ptr<TableViewCell> MVTSearchTestViewController::cellForRowAtIndexPath(TableView& table,
                                                                                  const IndexPath& path) {
    const ExamGroup& group = dataArr()[std::size_t(path.section)];
    if (mode() == kLessonMode) {
        // The two modes use separate reuse identifiers, so a dequeued cell has the type that the
        // cast expects.
        auto cell = std::dynamic_pointer_cast<MVTMicroLessonCell>(
            table.dequeueReusableCellWithIdentifier("microLessonSearchCell"));
        if (cell) {
            cell->cleanView();
        } else {
            cell = MVTMicroLessonCell::make("microLessonSearchCell");
        }
        cell->setDelegate(weakAs<microLessonDelegate>());
        cell->reuseCellWithArray(group.lessons);
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MVTStudentTestCell>(table.dequeueReusableCellWithIdentifier("testSearchCell"));
    if (!cell) {
        cell = MVTStudentTestCell::make("testSearchCell");
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    cell->reloaddataWith(group.exams[std::size_t(path.row)], true);
    return cell;
}

double MVTSearchTestViewController::heightForRowAtIndexPath(TableView&, const IndexPath& path) {
    if (mode() == kLessonMode) return MVTMicroLessonCell::kRowHeight;
    // A spare cell, kept out of the table, is filled just as cellForRowAtIndexPath fills the
    // visible one, and its resulting height becomes the row's. If the two calls differed, rows
    // could be cut off or leave gaps.
    if (!sizingCell_) sizingCell_ = MVTStudentTestCell::make("testSearchCell");
    sizingCell_->reloaddataWith(dataArr()[std::size_t(path.section)].exams[std::size_t(path.row)], true);
    return sizingCell_->frame().height();
}

// Has to agree with the view built in viewForHeaderInSection: a name 20 high gives 35, which is a
// gap of 5 above a box of 30.
double MVTSearchTestViewController::heightForHeaderInSection(TableView&, int section) {
    return quiz::courseNameHeight(dataArr()[std::size_t(section)].name) + 15;
}

std::shared_ptr<View> MVTSearchTestViewController::viewForHeaderInSection(TableView&, int section) {
    const double width = Screen::mainScreen().bounds().width();
    const std::string name = dataArr()[std::size_t(section)].name;
    const double height = quiz::courseNameHeight(name);
    auto header = std::make_shared<View>(Rect(0, 0, width, height + 15));
    header->setBackgroundColor(kSearchGrey);
    auto box = std::make_shared<View>(Rect(5, 5, width - 10, height + 10));
    box->setBackgroundColor(Color::whiteColor());
    box->setCornerRadius(2);
    box->setBorderWidth(0.5);
    box->setBorderColor(Color::rgb255(225, 225, 225));
    header->addSubview(box);
    auto label = std::make_shared<Label>(Rect(10, 10, width - 20, height));
    label->setBackgroundColor(Color::whiteColor());
    label->setFont(Font::systemFontOfSize(16));
    label->setTextColor(homework::kTextGrey);
    label->setNumberOfLines(0);
    label->setText(name);
    header->addSubview(label);
    return header;
}

void MVTSearchTestViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& path) {
    // Lessons are picked inside their cell, which reports through showMicroLesson, so a tap on the
    // row itself does nothing in this mode.
    if (mode() == kLessonMode) return;
    const auto& tests = dataArr()[std::size_t(path.section)].exams;
    if (std::size_t(path.row) < tests.size()) pick(tests[std::size_t(path.row)]);
}
