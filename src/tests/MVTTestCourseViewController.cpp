/*
 * Shows tests grouped by course, read page by page into list_, the one list that the table
 * callbacks, the footer and the completion counts work from. First load, next page and pull all
 * pass through load(), which picks the page, drops replies that no longer count and ends by
 * reloading the table and setting the footer. A change of filters overtakes running loads, empties
 * the list and starts again from its first page. Tests open in a pushed sheet, and a completion
 * reported by the homework store updates just its own row.
 */
#include "tests/MVTTestCourseViewController.h"

#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "core/Routes.h"

#include "core/ListMerge.h"
#include "core/MVTAccount.h"
#include "tests/MVTTestCompleteViewController.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

const std::vector<std::string> kListLoadingFrames = {"load_2", "load_3", "load_4", "load_5",
                                                     "load_6", "load_7", "load_8", "load_1"};

}  // namespace

void MVTTestCourseViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    setTitle(localized("测验"));
    StatisticsKit::shared().beginLogPageView(kPageName);
    auto weak = weakAs<MVTTestCourseViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    if (homework::currentRole() == "student") {
        selectButton_ = setRightTextButton(localized("筛选"), [weak] {
            if (auto self = weak.lock()) self->toSelect();
        });
    }
    HomeworkStore::shared().clear(*list_);
    // The table has to exist before the store is observed, as updateCompletePerson uses it
    // unchecked.
    initmytableview();
    // A test completed on its sheet counts here, also when the sheet has closed before the
    // answer came.
    storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
        auto self = weak.lock();
        if (self && change.kind == HomeworkChange::Kind::TestAnswered && change.completes)
            self->updateCompletePerson(change.itemId);
    });
    getCourseData();
}

void MVTTestCourseViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    dismissViewController(true);
}

// Makes the table on the first call and reloads it on later ones. finishFooter calls it when a
// load ends, so it also schedules the end of the pull, one second later.
void MVTTestCourseViewController::initmytableview() {
    if (!mytableview_) {
        const Rect screen = Screen::mainScreen().bounds();
        mytableview_ = homework::makeListTable({0, 0, view()->bounds().width(), screen.height() - 64});
        addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        view()->addSubview(mytableview_);
    } else {
        mytableview_->reloadData();
    }
    auto weak = weakAs<MVTTestCourseViewController>();
    RunLoop::main().performAfter(kEndRefreshDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTTestCourseViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

void MVTTestCourseViewController::getCourseData() { load(false); }

// Earlier loads are made stale before load() takes its ticket, so the new one counts and their
// replies do not. list_ is not emptied here, unlike in toGetSelectData.
void MVTTestCourseViewController::reloadCourseData() {
    restartLoads();
    load(true);
}

void MVTTestCourseViewController::load(bool replace) {
    showHUDWithBool(true);
    // Counted from the groups held. At 15 a page, an empty list gives page 1, 30 groups give 30 /
    // 15 + 1 = 3, and 20 give 2, the page so far held only in part.
    const int page = replace ? 1 : int(list_->groups().size()) / quiz::kGroupsPerPage + 1;
    ExamQuery query;
    query.page = page;
    query.filters = picks_;
    const int ticket = loadTicket();
    auto weak = weakAs<MVTTestCourseViewController>();
    // Brings the screen up to date after a load: the table first, since the footer is installed
    // into it, then the footer, which is made once and afterwards only given a new title and
    // state.
    auto finishFooter = [weak](const char* title, bool enabled) {
        auto self = weak.lock();
        self->initmytableview();
        if (!self->footer_.exists()) {
            self->footer_.install(*self->mytableview_, quiz::moreFooterStyle(false), [weak] {
                if (auto list = weak.lock()) list->toGetMoreCourseData();
            });
            self->footer_.addLoadingPicture("load_1", kListLoadingFrames);
        }
        self->footer_.show(title, enabled);
    };
    // The overlay comes down even when the load was overtaken, but only a load that still counts
    // may change the footer.
    auto failed = [weak, ticket, finishFooter] {
        auto self = weak.lock();
        self->showHUDWithBool(false);
        if (!self->loadCounts(ticket)) return;
        const Footer footer = self->footerAfterFailure();
        finishFooter(footer.title, footer.enabled);
    };
    // A load overtaken by a refresh or a filter change: its page is no longer what the list
    // shows, and is not taken.
    auto wanted = [weak, ticket] {
        auto self = weak.lock();
        return self && self->loadCounts(ticket);
    };
    // The callback sorts the outcomes in a fixed order: an earlier user's reply, a failure, an
    // overtaken ticket, a body that is no page, no body, a page. The ticket is checked after the
    // failure because failed() checks it itself.
    const bool sent = readPageUnderOverlay(
        [list = list_, query, wanted](pages::Told told) {
            return HomeworkReads::loadExamPage(list, query, wanted, std::move(told));
        },
        [weak, ticket, replace, finishFooter, failed](const PageResult& page) {
            // A reply for an earlier user: the overlay is down, nothing else changes.
            if (page.overtaken) return;
            if (page.failed) {
                failed();
                return;
            }
            auto self = weak.lock();
            if (!self->loadCounts(ticket)) return;
            // A reply that is no page of tests (another shape, a refusal, courses without a
            // test that has an id) changes nothing.
            if (!page.noBody && !page.taken) {
                failed();
                return;
            }
            // Not done for a pull. The first load, later pages and filtered loads reset the flag
            // and post the notification, also when the reply had no body.
            if (!replace) {
                MVTAccount::sharedInstance().setNewExam(false);
                NotificationCenter::defaultCenter().postNotification(kMarkUpside);
            }
            // No body ends the list.
            if (page.noBody) {
                finishFooter(self->texts_.allLoaded, false);
                return;
            }
            const Footer footer = self->footerAfterPage(page.received, self->list_->groups().empty());
            finishFooter(footer.title, footer.enabled);
        });
    // failed() also takes down the overlay raised at the top of load() and gives the footer its
    // state after a failure.
    if (!sent) {
        quiz::showNetworkBanner(0);
        failed();
    }
}

void MVTTestCourseViewController::toGetMoreCourseData() {
    footer_.showLoading();
    getCourseData();
}

// ---- The table.

int MVTTestCourseViewController::numberOfSectionsInTableView(TableView&) { return int(dataArr().size()); }

int MVTTestCourseViewController::numberOfRowsInSection(TableView&, int section) {
    if (section < 0 || std::size_t(section) >= dataArr().size()) return 0;
    return int(dataArr()[std::size_t(section)].exams.size());
}

std::shared_ptr<TableViewCell> MVTTestCourseViewController::cellForRowAtIndexPath(TableView& table,
                                                                                  const IndexPath& path) {
    auto cell = std::dynamic_pointer_cast<MVTStudentTestCell>(table.dequeueReusableCellWithIdentifier("studentTestCell"));
    if (!cell) {
        cell = MVTStudentTestCell::make("studentTestCell");
        cell->setDelegate(weakAs<MVTTeacherTestDelegate>());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    const auto& tests = dataArr()[std::size_t(path.section)].exams;
    // The last row of a section is told so and hides its line: with 3 tests, row 2 gives 2 + 1 ==
    // 3.
    cell->reloaddataWith(tests[std::size_t(path.row)], std::size_t(path.row) + 1 == tests.size());
    return cell;
}

double MVTTestCourseViewController::heightForRowAtIndexPath(TableView&, const IndexPath& path) {
    // One cell, never put in the table, is filled just as the shown one is and its frame read
    // back, so height and layout cannot drift apart.
    if (!sizingCell_) sizingCell_ = MVTStudentTestCell::make("studentTestCell");
    const auto& tests = dataArr()[std::size_t(path.section)].exams;
    sizingCell_->reloaddataWith(tests[std::size_t(path.row)], std::size_t(path.row) + 1 == tests.size());
    return sizingCell_->frame().height();
}

double MVTTestCourseViewController::heightForHeaderInSection(TableView&, int section) {
    // The 20 is the label's margin of 10 above and 10 below, and must match the header built in
    // viewForHeaderInSection.
    return quiz::courseNameHeight(dataArr()[std::size_t(section)].name) + 20;
}

std::shared_ptr<View> MVTTestCourseViewController::viewForHeaderInSection(TableView&, int section) {
    const double width = Screen::mainScreen().bounds().width();
    const std::string name = dataArr()[std::size_t(section)].name;
    const double height = quiz::courseNameHeight(name);
    auto header = std::make_shared<View>(Rect(0, 0, width, height + 20));
    header->setBackgroundColor(homework::kBackgroundGrey);
    auto label = std::make_shared<Label>(Rect(10, 10, width - 20, height));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(16));
    label->setTextColor(homework::kTextGrey);
    label->setNumberOfLines(0);
    label->setText(name);
    header->addSubview(label);
    return header;
}

void MVTTestCourseViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& path) {
    selectIndexPath_ = path;
    // toExamWith copies this tag to the sheet; a test opened from search carries 0 instead.
    view()->setTag(1);
    const auto& tests = dataArr()[std::size_t(path.section)].exams;
    if (std::size_t(path.row) < tests.size()) toExamWith(tests[std::size_t(path.row)]);
}

void MVTTestCourseViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTTestCourseViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

void MVTTestCourseViewController::reloadTableViewDataSource() {
    reloadCourseData();
    reloading_ = true;
}

// ---- Opening a test and taking back its count.

void MVTTestCourseViewController::toExamWith(const Exam& test) {
    auto sheet = std::make_shared<MVTCourseListViewController>();
    sheet->setWhereShow(MVTCourseListViewController::kHomeView);
    sheet->setTitleStr(test.name);
    sheet->setExamId(test.id);
    sheet->setCompleteCount(int(test.completed.value_or(0)));
    sheet->view()->setTag(view()->tag());
    if (auto navigation = navigationController()) navigation->pushViewController(sheet, true);
}

void MVTTestCourseViewController::updateCompletePerson(const std::string& examId) {
    // Gives the section and row of the test, or nothing when there is no row to update. Reloading
    // that one row is enough, as its height follows from the title alone and not from the count.
    if (const auto shown = HomeworkStore::shared().countCompleted(*list_, examId))
        mytableview_->reloadRowsAtIndexPaths({IndexPath::forRow(int(shown->second), int(shown->first))},
                                             TableViewRowAnimation::None);
}

void MVTTestCourseViewController::toGotoDidSearchedExamWith(const Exam& test) {
    view()->setTag(0);
    auto weak = weakAs<MVTTestCourseViewController>();
    // The test is captured by copy because the caller's reference need not last until the delay is
    // over. The tag is read only then, when toExamWith runs.
    RunLoop::main().performAfter(kSearchedOpenDelay, [weak, test] {
        if (auto self = weak.lock()) self->toExamWith(test);
    });
}

void MVTTestCourseViewController::showTestCompleteList(Button& button) {
    const std::string id = button.accessibilityHint();
    // The cell empties both for a test without completions or one published to nobody.
    if (id.empty() && button.accessibilityValue().empty()) {
        AlertView::make(localized("提示"), localized("无答题情况统计"), {}, localized("知道了"), {})->show();
        return;
    }
    auto list = std::make_shared<MVTTestCompleteViewController>();
    list->setExamId(id);
    list->setTitleStr(button.accessibilityValue());
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

// ---- Filters and search.

void MVTTestCourseViewController::toSelect() {
    auto picker = std::make_shared<MVTTestSelectViewController>();
    picker->setDelegate(weakAs<MVTTestSelectViewDelegate>());
    picker->setWhereFrom("test");
    picker->setPicks(picks_);
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

void MVTTestCourseViewController::getLevel(const FilterPicks& picks) {
    picks_ = picks;
    // A page still on its way belongs to the filters before.
    restartLoads();
    // The chips are laid out for the new picks before their view goes above the table; without
    // picks the header is taken off.
    if (picks_.any()) {
        createHeadView();
        mytableview_->setTableHeaderView(myheadView_);
    } else {
        mytableview_->setTableHeaderView(nullptr);
    }
    mytableview_->reloadData();
    auto weak = weakAs<MVTTestCourseViewController>();
    // list_ still holds the old groups until the delay has passed; then toGetSelectData loads with
    // the new picks.
    RunLoop::main().performAfter(kFilterDelay, [weak] {
        if (auto self = weak.lock()) self->toGetSelectData();
    });
}

void MVTTestCourseViewController::toGetSelectData() {
    // Emptying comes first because load() counts pages from the groups held: with 30 left over
    // from the old filters it would ask for page 3 of the new ones.
    HomeworkStore::shared().clear(*list_);
    getCourseData();
}

void MVTTestCourseViewController::createHeadView() {
    const double width = Screen::mainScreen().bounds().width();
    // The view is made once and kept; the chips are set at each change of filters, and their
    // callback opens the picker again.
    if (!myheadView_) {
        myheadView_ = std::make_shared<View>(Rect(0, 0, width, 56));
        myheadView_->setBackgroundColor(Color::whiteColor());
    }
    auto weak = weakAs<MVTTestCourseViewController>();
    quiz::showFilterChips(*myheadView_,
                          picks_.chipTexts(),
                          {Color::rgb255(210, 210, 210), Color::whiteColor(), 0, Color::clear()}, [weak] {
                              if (auto self = weak.lock()) self->toSelect();
                          });
}

void MVTTestCourseViewController::toSearch() {
    // The search is given the filters in force, and a chosen test comes back through
    // toGotoDidSearchedExamWith.
    auto search = std::make_shared<MVTSearchTestViewController>();
    search->view()->setTag(MVTSearchTestViewController::kTestMode);
    search->setPicks(picks_);
    search->setDelegate(weakAs<MVTSearchTestViewDelegate>());
    presentViewController(search, true);
}
