/*
 * Shows the homework of the current user in one table, with paging, pull-down refresh and, by
 * role, tabs, a teacher filter or a way into the composer. Three store lists (all, starred,
 * untabbed) each have a page counter; selectFlag_ says which one the table shows. Loads and
 * refreshes share pageOperation_, so one list request runs at a time, and each reply is booked to
 * the tab it was asked for. Changes made on other screens arrive through the store's observer,
 * which adjusts the lists and redraws. Applying a filter empties every list and starts again.
 */
#include "homework/MVTNewHWListViewController.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "homework/HomeworkStudentActions.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWSelectViewController.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/Clock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>

using namespace platform;
using homework::kAccent;
using homework::kTextGrey;

namespace {

constexpr double kListSelectViewHeight = 40;
constexpr double kListUnderlineY = 31;
constexpr double kListHeaderHeight = 40;
const Color kListChipBorder = Color::rgba(0.851, 0.871, 0.847);

Rect listScreenBounds() { return Screen::mainScreen().bounds(); }

}  // namespace

MVTNewHWListViewController::MVTNewHWListViewController()
    : allList_(HomeworkStore::shared().makeList(HomeworkList::Kind::All)),
      starredList_(HomeworkStore::shared().makeList(HomeworkList::Kind::Starred)),
      plainList_(HomeworkStore::shared().makeList(HomeworkList::Kind::Plain)) {}
// Ends a page request still on its way when the screen goes.
MVTNewHWListViewController::~MVTNewHWListViewController() {
    pageOperation_.cancel();
}

void MVTNewHWListViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    const Rect screen = listScreenBounds();
    auto weak = weakAs<MVTNewHWListViewController>();

    // This view stands in for the whole navigation bar content: title, back button and, later, the
    // button from initAddBtn. It must exist before initAddBtn runs.
    nagTopView_ = std::make_shared<View>(Rect(0, 0, screen.width() - 20, 44));
    nagTopView_->setBackgroundColor(Color::clear());
    auto title = std::make_shared<Label>(Rect(0, 0, screen.width() - 20, 44));
    title->setBackgroundColor(Color::clear());
    title->setFont(Font::boldSystemFontOfSize(18));
    title->setTextColor(Color::whiteColor());
    title->setTextAlignment(TextAlignment::Center);
    title->setText(localized("作业"));
    nagTopView_->addSubview(title);
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setFrame({6, 2, 40, 40});
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    nagTopView_->addSubview(back);
    navigationItem().setTitleView(nagTopView_);
    navigationItem().setHidesBackButton(true);

    // Lists, page counters and more flags are reset together. A counter left ahead of an emptied
    // list would make the next load skip the first rows.
    unReadCount_ = 0;
    auto& store = HomeworkStore::shared();
    for (auto* list : {allList_.get(), starredList_.get(), plainList_.get()}) store.clear(*list);
    stdAllPages_.restartLoads();
    starredPages_.restartLoads();
    untabbedPages_.restartLoads();
    stdAllMore_ = starredMore_ = true;

    initTable();
    // Either branch settles selectFlag_: initSelectView sets kAllTab, the other sets kNoTabs. It
    // has to be known before the load at the end of this method, which uses it to choose the list.
    if (homework::currentRole() == "student")
        initSelectView();
    else
        selectFlag_ = kNoTabs;
    initAddBtn();
    // Stars taken here, on the details or anywhere else, homework read (also by details left
    // before its content came) and homework published by the composer, whether or not it is
    // still open. The rows are the store's: they show each change as they are drawn again.
    storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
        auto self = weak.lock();
        if (!self) return;
        if (change.kind == HomeworkChange::Kind::Starred) {
            // The change brings only the id, so the star is read back from the store. A homework
            // without a record, or with an unknown star, counts as not starred.
            const auto homework = HomeworkStore::shared().record(change.itemId);
            self->didStarOrNotHomeworkWith(change.itemId, homework && homework->star == true);
        } else if (change.kind == HomeworkChange::Kind::Read) {
            self->homeworkRead(change.itemId);
        } else if (change.kind == HomeworkChange::Kind::Published) {
            self->didAddSuccessWith(change.itemId);
        } else if (change.kind == HomeworkChange::Kind::HandedIn && self->shownList().rowOf(change.itemId) >= 0) {
            self->initTable();
        }
    });
    getNewHomeworkData();
}

// Builds the table on the first call; every later call redraws it and also schedules the end of
// the pull-down header. That is why replies that bring no rows, or fail, still come through here.
void MVTNewHWListViewController::initTable() {
    if (myTable_) {
        myTable_->reloadData();
        scheduleEndOfRefresh();
        return;
    }
    const Rect screen = listScreenBounds();
    const bool student = homework::currentRole() == "student";
    // The student's table starts below the 40 point tab strip and is shorter by the same amount:
    // 64 + 40 = 104.
    const Rect frame = student ? Rect(0, kListSelectViewHeight, screen.width(), screen.height() - 104)
                               : Rect(0, 0, screen.width(), screen.height() - 64);
    myTable_ = homework::makeListTable(frame);
    creatTableFooter();
    addRefreshHeader(*myTable_, weakAs<EGORefreshTableHeaderDelegate>());
    myTable_->setDelegate(weakAs<TableViewDelegate>().lock());
    myTable_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(myTable_);
}

void MVTNewHWListViewController::creatTableFooter() {
    auto weak = weakAs<MVTNewHWListViewController>();
    footer_.install(*myTable_, homework::loadMoreFooterStyle(), [weak] {
        if (auto self = weak.lock()) self->getNewHomeworkData();
    });
}

void MVTNewHWListViewController::initSelectView() {
    const double width = listScreenBounds().width();
    selectView_ = std::make_shared<View>(Rect(0, 0, width, kListSelectViewHeight));
    auto background = std::make_shared<ImageView>(Rect(0, 0, width, kListSelectViewHeight));
    background->setImage(Image::imageNamed("header_bg"));
    selectView_->addSubview(background);
    auto line = std::make_shared<ImageView>(Rect(0, kListSelectViewHeight - 0.5, width, 0.5));
    line->setImage(Image::imageNamed("line1.png"));
    selectView_->addSubview(line);

    auto weak = weakAs<MVTNewHWListViewController>();
    const std::pair<const char*, int> tabs[] = {{"全部", kAllTab}, {"星标", kStarredTab}};
    for (int i = 0; i < 2; ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({width / 2 * i, 0, width / 2, kListSelectViewHeight});
        button->setTag(tabs[i].second);
        button->setTitle(localized(tabs[i].first));
        button->titleLabel()->setFont(Font::systemFontOfSize(15));
        button->setTitleColor(kTextGrey);
        button->setTitleColor(kAccent, ControlStateSelected);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->whichSelectBtn(static_cast<Button&>(control));
        });
        button->setSelected(i == 0);
        // The selected tab takes no touches; whichSelectBtn swaps this together with the selected
        // state.
        button->setUserInteractionEnabled(i != 0);
        selectView_->addSubview(button);
    }
    selectFlag_ = kAllTab;
    // The line is 4 points wider than the title and centred in the left half. On a 320 point
    // screen with a 30 point title it is 34 wide and starts at (160 - 34) / 2 = 63.
    const double lineWidth = TextMeasure::sizeWithFont(localized("全部"), Font::systemFontOfSize(15)).width + 4;
    selectDownLine_ = std::make_shared<View>(Rect((width / 2 - lineWidth) / 2, kListUnderlineY, lineWidth, 1));
    selectDownLine_->setBackgroundColor(kAccent);
    selectView_->addSubview(selectDownLine_);
    view()->addSubview(selectView_);
}

void MVTNewHWListViewController::whichSelectBtn(Button& tapped) {
    if (tapped.tag() == selectFlag_) return;
    const double width = listScreenBounds().width();
    tapped.setSelected(true);
    tapped.setUserInteractionEnabled(false);
    for (const auto& sub : selectView_->subviews()) {
        // The strip also holds the background, the hairline and the underline; the cast picks out
        // the tabs.
        auto button = std::dynamic_pointer_cast<Button>(sub);
        if (!button || button.get() == &tapped) continue;
        button->setSelected(false);
        button->setUserInteractionEnabled(true);
    }
    const double lineWidth = TextMeasure::sizeWithFont(tapped.currentTitle(), Font::systemFontOfSize(15)).width + 4;
    // Same centring as in initSelectView, moved by the tab's own left edge: on a 320 point screen
    // with a 30 point title, the second tab gives 160 + 63 = 223.
    const double left = tapped.frame().x() + (width / 2 - lineWidth) / 2;
    auto line = selectDownLine_;
    animate(0.3, [line, left, lineWidth] { line->setFrame({left, kListUnderlineY, lineWidth, 1}); });

    // Must change before anything below, since shownList() and getNewHomeworkData both go by it.
    selectFlag_ = tapped.tag();
    // A tab that already has rows is shown from memory. A page still on its way for the tab just
    // left is allowed to finish; pageLoaded or refreshed books it to that tab.
    if (!shownList().empty()) {
        initTable();
        // Both tabs share one table, so the scroll position of the tab just left must not carry
        // over.
        myTable_->setContentOffset({0, 0}, false);
        // Tabs exist only for kAllTab and kStarredTab, so moreOf gives no null here. The flag
        // brings back the footer this tab had, as the footer is shared too.
        const bool more = *moreOf(selectFlag_);
        footer_.show(more ? kListTexts.more : kListTexts.allLoaded, more);
    } else {
        // A page of the other tab still on its way is dropped: that tab asks again when
        // it is chosen next (its page and more flag did not move).
        cancelListRequest();
        getNewHomeworkData();
    }
}

// Cancels the request and also does the bookkeeping of its callback. With pageOperation_ still
// set, the getNewHomeworkData that follows would return at once.
void MVTNewHWListViewController::cancelListRequest() {
    if (!pageOperation_) return;
    pageOperation_.cancel();
    listRequestEnded();
}

void MVTNewHWListViewController::initAddBtn() {
    const double width = listScreenBounds().width();
    addBtn_ = Button::buttonWithType(ButtonType::Custom);
    // The title view is 20 points narrower than the screen, so this leaves 6 points at its right
    // edge (70 - 20 - 44), matching the back button's 6 on the left.
    addBtn_->setFrame({width - 70, 0, 44, 44});
    auto weak = weakAs<MVTNewHWListViewController>();
    // Teachers and admins get the button for new homework; every other role gets the teacher
    // filter in the same place.
    if (homework::isTeacherOrAdmin()) {
        addBtn_->setImage(Image::imageNamed("add_nor_org"));
        addBtn_->setImageEdgeInsets({10, 18, 10, 2});
        addBtn_->setAccessibilityLabel(localized("新作业"));
        addBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toAddNewHomework();
        });
    } else {
        addBtn_->setTitle(localized("筛选"));
        addBtn_->setTitleColor(kAccent);
        addBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
        addBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toSelectTeacher();
        });
    }
    nagTopView_->addSubview(addBtn_);
}

// Describes a request without changing any counter. A refresh asks for page 1 while the tab's
// counter stays put until the reply is accepted, so a failed refresh does not lose the place. The
// filter goes along with every page.
HomeworkLoad MVTNewHWListViewController::loadOf(int flag, bool firstPage) {
    HomeworkLoad load;
    load.page = firstPage ? 1 : pagesOf(flag).page();
    load.firstPage = firstPage;
    load.teacherIds = teacherIdStr_;
    return load;
}

// Any flag other than the two tabs, kNoTabs included, means the untabbed list; pagesOf follows the
// same rule.
const std::shared_ptr<HomeworkList>& MVTNewHWListViewController::heldListOf(int flag) const {
    if (flag == kStarredTab) return starredList_;
    if (flag == kAllTab) return allList_;
    return plainList_;
}

const HomeworkList& MVTNewHWListViewController::shownList() const { return listOf(selectFlag_); }

// Looks up the homework last opened by showHomeworkInfoWith afresh on each call, so it reflects
// the store's present state.
std::shared_ptr<const Homework> MVTNewHWListViewController::starDic() const {
    return HomeworkStore::shared().record(openedId_);
}
PagedList& MVTNewHWListViewController::pagesOf(int flag) {
    if (flag == kStarredTab) return starredPages_;
    if (flag == kAllTab) return stdAllPages_;
    return untabbedPages_;
}
// Null for the untabbed list, which has no other tab to come back from and so keeps no flag.
// Callers check for null unless a tab is certain.
bool* MVTNewHWListViewController::moreOf(int flag) {
    if (flag == kStarredTab) return &starredMore_;
    if (flag == kAllTab) return &stdAllMore_;
    return nullptr;
}

void MVTNewHWListViewController::getNewHomeworkData() {
    // One list request at a time: a second tap, or a tap during a refresh, would ask the
    // same page twice and show its rows twice.
    if (pageOperation_) return;
    // The tab is fixed when the request is made. The user may switch while the page is on its way,
    // and the reply must still go to the list it was asked for.
    const int flag = selectFlag_;
    auto weak = weakAs<MVTNewHWListViewController>();
    pageOperation_ =
        HomeworkReads::loadPage(heldListOf(flag), loadOf(flag, false), [weak, flag](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            self->listRequestEnded();
            // A page of a list that was started again meanwhile (a star changed the starred
            // list while it was not shown), or of another user: it belongs to no list now.
            if (page.overtaken) return;
            if (page.failed) return self->pageFailed(flag);
            // A reply without a body changes neither the page number nor the footer; it only
            // redraws, which also ends the pull-down header.
            if (page.noBody) return self->initTable();
            // Any other shape is no page of homework.
            if (!page.taken) return self->pageFailed(flag);
            self->pageLoaded(page, flag);
        });
    if (pageOperation_) showWaitingOverlay(true);
}

// Shared by the callbacks and cancelListRequest. Clearing pageOperation_ is what lets the next
// request through.
void MVTNewHWListViewController::listRequestEnded() {
    pageOperation_ = {};
    showWaitingOverlay(false);
}

// The count comes from the list that holds everything for the role, not from the one shown: a
// student on the starred tab still gets the count of "全部". Roles other than student, teacher and
// admin count as 0.
int MVTNewHWListViewController::unreadNow() const {
    if (homework::isTeacherOrAdmin()) return plainList_->unreadCount();
    return homework::currentRole() == "student" ? allList_->unreadCount() : 0;
}

// This only raises the account's mark for new homework. Taking it down is left to homeworkRead and
// goback.
void MVTNewHWListViewController::countUnread() {
    unReadCount_ = unreadNow();
    if (unReadCount_ != 0) MVTAccount::sharedInstance().setNewHM(true);
}

// The second argument singles out a list with nothing in it at all. A page of 0 rows after earlier
// rows is the end of the list, not an empty list.
void MVTNewHWListViewController::setFooterAfter(std::size_t received, const PagedList& pages) {
    footer_.show(pages.footerAfterPage(received, received == 0 && shownList().empty()));
}

void MVTNewHWListViewController::pageLoaded(const PageResult& page, int flag) {
    countUnread();
    // The flags can differ only when there are tabs, so moreOf is not null in this branch. A full
    // page means there may be more: with pages of 20, receiving 20 sets the flag and receiving 13
    // clears it.
    if (flag != selectFlag_) {
        // The tab was changed while the page came: it belongs to its own tab only.
        pagesOf(flag).pageArrived();
        *moreOf(flag) = page.received >= static_cast<std::size_t>(homework::kPageSize);
        return;
    }
    setFooterAfter(page.received, pagesOf(flag));
    pagesOf(flag).pageArrived();
    // Remembers whether the footer can be tapped, so whichSelectBtn can put the same footer back
    // later.
    if (bool* more = moreOf(flag)) *more = footer_.reacts();
    initTable();
}

// The page counter is not moved, so the next attempt asks for the same page. The footer changes
// only if the failed tab is still shown, while the more flag is raised either way so that the tab
// can ask again.
void MVTNewHWListViewController::pageFailed(int flag) {
    if (flag == selectFlag_) footer_.show(pagesOf(flag).footerAfterFailure());
    if (bool* more = moreOf(flag)) *more = true;
    initTable();
}

void MVTNewHWListViewController::reloadNewHomeworkData() {
    // A refresh replaces the rows: a page still on its way would add to them twice.
    cancelListRequest();
    const int flag = selectFlag_;
    auto weak = weakAs<MVTNewHWListViewController>();
    pageOperation_ =
        HomeworkReads::loadPage(heldListOf(flag), loadOf(flag, true), [weak, flag](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            self->listRequestEnded();
            if (page.overtaken) return;
            // No page of homework (no body, another shape, a refusal, rows without ids, a
            // failure on the way) leaves every list as it was.
            if (!page.taken) return self->initTable();
            self->refreshed(page, flag);
        });
    // If no request started there will be no reply, so the redraw that ends the pull-down header
    // has to happen here.
    if (pageOperation_)
        showWaitingOverlay(true);
    else
        initTable();
}

void MVTNewHWListViewController::refreshed(const PageResult& page, int flag) {
    countUnread();
    // As in pageLoaded, the tab was switched while the refresh ran, so the footer and the visible
    // rows are left alone.
    if (flag != selectFlag_) {
        // Asked for the other tab: only that tab's rows change.
        pagesOf(flag).restartLoads();
        pagesOf(flag).pageArrived();
        *moreOf(flag) = page.received >= static_cast<std::size_t>(homework::kPageSize);
        return;
    }
    setFooterAfter(page.received, pagesOf(flag));
    // The counter goes back to the start and then takes in the page just received, so the next
    // load follows page 1.
    pagesOf(flag).restartLoads();
    pagesOf(flag).pageArrived();
    if (bool* more = moreOf(flag)) *more = footer_.reacts();
    initTable();
}

// The header is closed after kEndRefreshDelay rather than during the reload; if the screen has
// gone by then, nothing happens.
void MVTNewHWListViewController::scheduleEndOfRefresh() {
    auto weak = weakAs<MVTNewHWListViewController>();
    RunLoop::main().performAfter(kEndRefreshDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTNewHWListViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(myTable_.get()); }

// A pull on the header leads here. The refresh it starts closes the header again through
// initTable.
void MVTNewHWListViewController::reloadTableViewDataSource() {
    reloading_ = true;
    reloadNewHomeworkData();
}

void MVTNewHWListViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // Only the table's own scrolling may move the refresh header.
    if (&scrollView == myTable_.get()) refreshHeaderDidScroll(scrollView);
}

void MVTNewHWListViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (&scrollView == myTable_.get()) refreshHeaderDidEndDragging(scrollView);
}

// ---- Teacher filter

void MVTNewHWListViewController::toSelectTeacher() {
    auto filter = std::make_shared<MVTNHWSelectViewController>();
    // Without this check the loop below would turn an empty filter into one chosen teacher with an
    // empty uid.
    if (!teacherIdStr_.empty()) {
        std::vector<std::string> chosen;
        std::size_t start = 0;
        // Undoes the join in toGetSelectNHWData. For "12,7" the first pass finds the comma at 2,
        // adds "12" and moves start to 3; the second finds none, adds "7" and stops.
        while (start <= teacherIdStr_.size()) {
            const auto comma = teacherIdStr_.find(',', start);
            chosen.push_back(teacherIdStr_.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        filter->setSelectTeaArr(chosen);
    }
    filter->setDelegate(weakAs<MVTNHWSelectViewDelegate>());
    if (auto stack = navigationController()) stack->pushViewController(filter, true);
}

void MVTNewHWListViewController::whichTeacherDidSelectWith(const std::vector<Person>& teachers) {
    auto weak = weakAs<MVTNewHWListViewController>();
    // The choice is applied after kApplyFilterDelay, not within the filter screen's call. The
    // teachers are captured by copy because the reference may no longer be valid by then.
    RunLoop::main().performAfter(kApplyFilterDelay, [weak, teachers] {
        if (auto self = weak.lock()) self->toGetSelectNHWData(teachers);
    });
}

void MVTNewHWListViewController::toGetSelectNHWData(const std::vector<Person>& teachers) {
    // Comes first, so that a page asked for under the old filter cannot land in the lists emptied
    // below. All three are emptied because the filter applies to every tab.
    cancelListRequest();
    auto& store = HomeworkStore::shared();
    for (auto* list : {allList_.get(), starredList_.get(), plainList_.get()}) store.clear(*list);
    stdAllPages_.restartLoads();
    starredPages_.restartLoads();
    untabbedPages_.restartLoads();
    stdAllMore_ = starredMore_ = true;
    if (!teachers.empty()) {
        // Uids are joined by commas, without one at the end: "12" and "7" become "12,7". loadOf
        // sends this text and toSelectTeacher splits it again.
        std::string ids;
        for (const auto& teacher : teachers) {
            if (!ids.empty()) ids += ",";
            ids += teacher.uid;
        }
        teacherIdStr_ = ids;
        createHeadViewWith(teachers);
    } else {
        // An empty choice means no filter, so the row of names above the list goes as well.
        teacherIdStr_.clear();
        myTable_->setTableHeaderView(nullptr);
    }
    getNewHomeworkData();
}

void MVTNewHWListViewController::createHeadViewWith(const std::vector<Person>& teachers) {
    const double width = listScreenBounds().width();
    // The header is built once and kept; later filters only replace the chips in it.
    if (!headView_) {
        headView_ = std::make_shared<View>(Rect(0, 0, width, kListHeaderHeight));
        headView_->setBackgroundColor(homework::kBarGreen);
        headScrol_ = std::make_shared<ScrollView>(Rect(0, 0, width, kListHeaderHeight));
        headScrol_->setShowsHorizontalScrollIndicator(false);
        headView_->addSubview(headScrol_);
        auto line = std::make_shared<ImageView>(Rect(0, kListHeaderHeight - 0.5, width, 0.5));
        line->setImage(Image::imageNamed("line1.png"));
        headView_->addSubview(line);
    }
    // Takes out the chips of the previous choice and leaves any other subview of the scroll view
    // in place.
    headScrol_->removeSubviewsWhere([&](const View& chip) { return dynamic_cast<const Button*>(&chip) != nullptr; });

    auto weak = weakAs<MVTNewHWListViewController>();
    // x is the left edge of the next chip. For names 40 and 50 points wide the chips are 50 and 60
    // wide and start at 10 and 70, leaving x at 140, right margin included.
    double x = 10;
    for (const auto& teacher : teachers) {
        const std::string& name = teacher.name;
        const double chipWidth = TextMeasure::sizeWithFont(name, Font::systemFontOfSize(14)).width + 10;
        auto chip = Button::buttonWithType(ButtonType::Custom);
        chip->setFrame({x, 5, chipWidth, 30});
        chip->setTitle(name);
        chip->setTitleColor(kAccent);
        chip->titleLabel()->setFont(Font::systemFontOfSize(14));
        chip->setCornerRadius(4);
        chip->setBorderWidth(0.5);
        chip->setBorderColor(kListChipBorder);
        // Each chip opens the whole filter again with the present choice ticked; it does not
        // remove its own teacher.
        chip->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toSelectTeacher();
        });
        headScrol_->addSubview(chip);
        x += chipWidth + 10;
    }
    // Never narrower than the screen, so a few short names do not scroll while a long row does.
    headScrol_->setContentSize({std::max(x, width), kListHeaderHeight});
    myTable_->setTableHeaderView(headView_);
    initTable();
}

// ---- Rows

int MVTNewHWListViewController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(shownList().size()); }

std::shared_ptr<TableViewCell> MVTNewHWListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                 const IndexPath& indexPath) {
    // An empty queue gives null here, and so would a cell of another class; both lead to a new
    // cell with its delegate set.
    auto cell = std::dynamic_pointer_cast<MVTNewHomeworkCell>(
        tableView.dequeueReusableCellWithIdentifier(MVTNewHomeworkCell::kReuseIdentifier));
    if (!cell) {
        cell = MVTNewHomeworkCell::make();
        cell->setDelegate(weakAs<MVTNewHomeworkCellDelegate>());
    }
    // A row past the end is left unfilled instead of reading beyond the list.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(shownList().size()))
        cell->reloadDataWith(shownList().at(static_cast<std::size_t>(indexPath.row)), indexPath.row);
    cell->setBackgroundColor(homework::kBackgroundGrey);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

double MVTNewHWListViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(shownList().size())) return 0;
    // Row heights depend on the content, so one spare cell, made on first use and not put in the
    // table, is filled with the row and measured. It takes the same reloadDataWith path as the
    // visible cells, which keeps both in agreement.
    if (!sizingCell_) sizingCell_ = MVTNewHomeworkCell::make();
    sizingCell_->reloadDataWith(shownList().at(static_cast<std::size_t>(indexPath.row)), indexPath.row);
    return sizingCell_->frame().height();
}

void MVTNewHWListViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    showHomeworkInfoWith(indexPath.row);
}

void MVTNewHWListViewController::showHomeworkInfoWith(int index) {
    if (index < 0 || index >= static_cast<int>(shownList().size())) return;
    // The position and the id are both remembered: didStarOrNotHomeworkWith uses the position to
    // put a row back, while starDic and didReadHomework go by the id.
    interDetailsIndex_ = index;
    openedId_ = shownList().idAt(static_cast<std::size_t>(index));
    const Homework& homework = shownList().at(static_cast<std::size_t>(index));
    auto details = std::make_shared<MVTNHWDetailsViewController>();
    details->setHwId(openedId_);
    if (homework.stdCount) details->setSubCount(std::to_string(*homework.stdCount));
    if (homework.star == true) details->setIsStar(true);
    details->setDidSubmit(false);
    // Unread homework is marked through the accessibility value of the details view, with a
    // different marker for students than for teachers and admins. Homework already read, and other
    // roles, get no marker.
    if (homework.unread()) {
        const std::string role = homework::currentRole();
        if (role == "student")
            details->view()->setAccessibilityValue(kUnreadStudentMarker);
        else if (role == "teacher" || role == "admin")
            details->view()->setAccessibilityValue(kUnreadTeacherMarker);
    }
    details->setDelegate(weakAs<MVTNHWDetailsViewDelegate>());
    if (auto stack = navigationController()) stack->pushViewController(details, true);
}

// ---- Reports

void MVTNewHWListViewController::didReadHomework() { HomeworkStore::shared().contentRead(openedId_); }

void MVTNewHWListViewController::homeworkRead(const std::string& hwId) {
    // The store has marked it read wherever it is listed: the rows and the count follow.
    const int before = unReadCount_;
    unReadCount_ = unreadNow();
    if (before == 1 && unReadCount_ == 0) {
        MVTAccount::sharedInstance().setNewHM(false);
        NotificationCenter::defaultCenter().postNotification(kMarkUpside);
    }
    if (before != unReadCount_ || shownList().rowOf(hwId) >= 0) initTable();
}

void MVTNewHWListViewController::didStarOrNotHomeworkWith(const std::string& hwId, bool starred) {
    // Without tabs there is no starred list to keep in step.
    if (selectFlag_ == kNoTabs) return;
    auto& store = HomeworkStore::shared();
    // While "全部" is shown the starred list is out of sight, so it is emptied instead of adjusted;
    // whichSelectBtn loads an empty tab from its first page.
    if (selectFlag_ == kAllTab || !store.record(hwId)) {
        // "星标" loads afresh when next chosen.
        store.clear(*starredList_);
        starredPages_.restartLoads();
        starredMore_ = true;
        if (!store.record(hwId)) return;
    } else if (!starred) {
        // On the starred tab, removing a star takes out just that row and keeps the others, with
        // their page counter.
        store.remove(*starredList_, hwId);
    } else if (starredList_->rowOf(hwId) < 0) {
        // Starred again: back where it stood when it was opened.
        const int at = hwId == openedId_ ? interDetailsIndex_ : 0;
        // The list may have become shorter since the row was opened: position 7 in a list of 5 is
        // clamped to 5, the end. Homework other than the one last opened goes to the top.
        store.insert(*starredList_, static_cast<std::size_t>(std::clamp(at, 0, static_cast<int>(starredList_->size()))),
                     hwId);
    }
    initTable();
}

void MVTNewHWListViewController::didAddSuccessWith(const std::string& hwId) {
    auto& store = HomeworkStore::shared();
    HomeworkList& list = listOf(selectFlag_);
    // Taken before the insertion, to see whether the list consisted of full pages. With pages of
    // 20, 20 rows become 21 and are cut back to 20, as the row pushed out now leads page 2. A list
    // of 13 simply grows to 14, since its last page was not full.
    const std::size_t before = list.size();
    store.insert(list, 0, hwId);
    // The next page number stays where it was.
    if (before != 0 && before % homework::kPageSize == 0) store.clear(list, before);
    initTable();
}

void MVTNewHWListViewController::newHomeworkCellStarClick(Button& button) {
    // The star is the store's; the rows follow its change (didStarOrNotHomeworkWith).
    auto weak = weakAs<MVTNewHWListViewController>();
    // The star button carries the homework's id in its accessibility value.
    const std::string hwId = button.accessibilityValue();
    // A second tap while the same homework's star is still being changed is ignored.
    if (HomeworkStudentActions::starring(hwId)) return;
    // Asks for the opposite of what the button shows. The button itself is not changed here.
    HomeworkStudentActions::star(hwId, !button.isSelected(), [weak](const StoreOutcome& outcome) {
        if (auto self = weak.lock()) self->showHUDWithBool(false);
        // Stands outside the check on self, so a star that could not be set is reported even after
        // this screen has gone.
        if (!outcome.done() && outcome.current) store_action::tellNotDone(outcome);
    });
    showHUDWithBool(true);
}

// ---- Composer, join-a-class guard and leaving

void MVTNewHWListViewController::toAddNewHomework() {
    // A user without a class gets the offer to join one instead of the composer; the answer comes
    // back through alertViewClickedButtonAtIndex.
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    auto composer = std::make_shared<MVTNHWAddViewController>();
    if (auto stack = navigationController()) stack->pushViewController(composer, true);
}

void MVTNewHWListViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

void MVTNewHWListViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    // Unlike countUnread this also clears the mark, so leaving the screen brings it in line with
    // the unread count in both directions.
    MVTAccount::sharedInstance().setNewHM(unReadCount_ > 0);
    // Inside a navigation controller the whole stack is dismissed; otherwise this screen dismisses
    // itself.
    auto presented = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
    presented->dismissViewController(true);
}
