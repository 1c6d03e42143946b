/*
 * Shows course events as a paged table whose rows live in a list made by the notice store. The
 * first load, a pull-down and the display of the last row all go through netGetData, where
 * isLoading_ lets one load run at a time. Its answer goes to pageArrived, which moves the page
 * state, and then to loadEnded, which frees the next load. Taps open a screen chosen by event type
 * and role; swipes start a removal, and the store's change notice redraws the table. Callbacks
 * hold the screen weakly, so an answer that outlives it leaves it alone.
 */
#include "notices/MVTNewsCenterViewController.h"
#include "core/Routes.h"

#include "notices/NoticeShared.h"
#include "notices/NoticeStore.h"
#include "notices/NoticeReads.h"
#include "notices/ClassNoticeActions.h"

#include "contacts/ContactsShared.h"
#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "homework/HomeworkStore.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWSubmitStudentsListViewController.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;

namespace {

// Governs both the wording of a row and the screen a homework row opens, so the two agree. The
// match is exact; an empty role counts as neither.
bool seesHandIns(const std::string& role) { return role == "teacher" || role == "admin"; }

// The name an event row gives; nothing for a missing or null name.
}  // namespace

MVTNewsCenterViewController::MVTNewsCenterViewController() : events_(NoticeStore::shared().makeEventList()) {}

MVTNewsCenterViewController::~MVTNewsCenterViewController() {
    listOperation_.cancel();
}

std::string MVTNewsCenterViewController::iconNameFor(const std::string& type) {
    if (type == "course_homework") return "news_hmWork";
    if (type == "course_quiz") return "news_test";
    if (type == "course_media") return "news_media";
    return "";
}

// Joins a lead and an action. Viewers who see hand-ins get no author, only that students handed
// something in; others get the author and what was published. With localized returning its keys, a
// teacher's homework row in Chinese comes to 有学生提交了作业, and a student's to the author's name
// followed by 发布了作业.
std::string MVTNewsCenterViewController::sentenceFor(const CourseEvent& event, const std::string& role,
                                                     const std::string& language) {
    const std::string& type = event.type;
    std::string lead, action;
    if (type == "course_homework" || type == "course_quiz") {
        const std::string item = localized(type == "course_homework" ? "作业" : "测验");
        if (seesHandIns(role)) {
            action = localized("有学生") + " " + localized("提交了") + " " + item;
        } else {
            lead = event.author;
            action = type == "course_homework" ? localized("发布了") + " " + item : localized("发布了") + item;
        }
    } else if (type == "course_media") {
        lead = event.author;
        action = localized("发布了") + " " + localized("微课");
    } else {
        lead = event.author;
    }
    std::string line = action.empty() ? lead : lead + " " + action;
    // Takes out every space, not just the joints added above. This works on bytes because in UTF-8
    // a space is never part of a longer character.
    if (language == InternationalControl::kChinese) line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    return line;
}

void MVTNewsCenterViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    currentPage_ = 1;
    NoticeStore::shared().clear(*events_);
    initTitleView();
    auto weak = weakAs<MVTNewsCenterViewController>();
    // Events removed, from here or a screen opened here, whether or not that screen is still
    // open when the answer comes.
    noticeToken_ = NoticeStore::shared().observe([weak](const NoticeChange& change) {
        auto self = weak.lock();
        // An event removed here or elsewhere leaves the list.
        if (self && self->mytableview_ && change.in(*self->events_).any()) self->mytableview_->reloadData();
    });
    // The homework the events name is the homework store's: a star taken on its details, here
    // or anywhere, is the one the details show when opened again.
    homework_ = HomeworkStore::shared().makeList(HomeworkList::Kind::Named);
    // homework_ has to be made by now, as pageArrived dereferences it. The table may still be
    // missing when an answer comes, because pageArrived calls initmytableview, which builds it if
    // needed.
    netGetData();
    initmytableview();
}

void MVTNewsCenterViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (mytableview_) mytableview_->reloadData();
}

void MVTNewsCenterViewController::initTitleView() {
    auto back = MVTPublicMethod::navigationleftBarButton();
    auto weak = weakAs<MVTNewsCenterViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    setTitle(localized("消息中心"));
}

void MVTNewsCenterViewController::goback() { dismissViewController(true); }

void MVTNewsCenterViewController::initmytableview() {
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    const double height = Screen::mainScreen().bounds().height() - 64;
    mytableview_ = myTableView::make({0, 0, bounds.width(), height}, TableViewStyle::Plain);
    mytableview_->setBackgroundColor(Color::clear());
    mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    view()->addSubview(mytableview_);
}

void MVTNewsCenterViewController::showHUDWithBool(bool show) { contacts::showProgress(hud_, view(), show); }

// ---- Pages

void MVTNewsCenterViewController::netGetData() {
    if (isLoading_) return;
    isLoading_ = true;
    showHUDWithBool(true);
    auto weak = weakAs<MVTNewsCenterViewController>();
    // How the load ended: the rows of a reply (none when it is no list of event rows, and
    // the rows shown stay), or no network.
    auto ended = [weak](const PageResult& page, bool offline) {
        auto self = weak.lock();
        if (!self) return;
        if (page.taken)
            self->pageArrived(page.received);
        else
            shell::showNetworkMessage(offline ? shell::NetworkMessageNoNetwork : shell::NetworkMessageFailed);
        self->loadEnded();
    };
    // Only the row count comes back; the rows are read from events_. When nothing was sent, ended
    // has to be run by hand, or isLoading_ would stay set and block every later load.
    const auto sent = NoticeReads::loadEvents(
        events_, currentPage_, kPageSize, [ended](const PageResult& page) { ended(page, false); },
        &listOperation_);
    // Nothing sent: without an address as a failed load, else the network is down.
    if (sent != NoticeReads::PageSent::Sent) ended(PageResult{}, sent == NoticeReads::PageSent::Offline);
}

// Moves the paging state on by one page. A full first page of 10 sets isHaveMore_ and makes
// currentPage_ 2; a second page of 7 clears isHaveMore_ and leaves currentPage_ at 3, which the
// last row then does not ask for.
void MVTNewsCenterViewController::pageArrived(std::size_t received) {
    // An empty page changes nothing: the same page is asked again when the last row shows.
    if (received == 0) return;
    // A pull-down needs paging turned back on after the end of the list had turned it off. This
    // has to be tested before currentPage_ is raised; a short page still switches it off below.
    if (currentPage_ == 1) isHaveMore_ = true;
    std::vector<std::pair<std::string, std::optional<bool>>> homework;
    for (std::size_t row = 0; row < events_->size(); ++row) {
        const CourseEvent& event = events_->at(row);
        if (event.type == "course_homework") homework.emplace_back(event.id, event.star);
    }
    HomeworkStore::shared().holdNamed(*homework_, homework);
    if (received < std::size_t(kPageSize)) isHaveMore_ = false;
    ++currentPage_;
    initmytableview();
}

// Runs after a good load and a failed one alike. The pull-down header is closed separately, after
// kEndLoadingDelay, and only if the screen still exists.
void MVTNewsCenterViewController::loadEnded() {
    showHUDWithBool(false);
    isLoading_ = false;
    std::weak_ptr<MVTNewsCenterViewController> weak = weakAs<MVTNewsCenterViewController>();
    RunLoop::main().performAfter(kEndLoadingDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTNewsCenterViewController::reloadTableViewDataSource() {
    if (!beginPull(isLoading_, mytableview_.get())) return;
    // Reached only when beginPull, which is told whether a load is running, agrees. Going back to
    // page 1 during a load would miscount: netGetData would return at once, and the running answer
    // would be taken for page 1.
    currentPage_ = 1;
    netGetData();
}

void MVTNewsCenterViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

// ---- Removal

void MVTNewsCenterViewController::deleteNews(int index) {
    // The index is good only for the rows as they are now, so it is checked and exchanged for the
    // event's id, which stays right if rows shift before the answer.
    if (index < 0 || index >= int(events_->size())) return;
    const std::string eventId = events_->idAt(std::size_t(index));
    // One removal of an event at a time, until its outcome.
    if (ClassNoticeActions::removingEvent(eventId)) return;
    auto weak = weakAs<MVTNewsCenterViewController>();
    // The event goes whether or not the centre is still open; the store takes its row out
    // and the rows are drawn again on its change.
    ClassNoticeActions::removeCourseEvent(eventId, [weak](const StoreOutcome& outcome) {
        // The overlay goes first, whatever the outcome. A Refused outcome gets the alert straight
        // away; for other kinds tellNotDone is asked first, and the alert shows only when it
        // returns false. An outcome that is done or not current ends without either.
        if (auto self = weak.lock()) self->showWaitingOverlay(false);
        if (outcome.done() || !outcome.current) return;
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
            AlertView::make(localized("提示"), localized("删除失败,请重新删除"), {}, localized("确定"))->show();
    });
    showWaitingOverlay(true, localized("正在删除"));
}

void MVTNewsCenterViewController::commitEditingStyle(TableView&, TableViewCellEditingStyle style, const IndexPath& indexPath) {
    if (style == TableViewCellEditingStyle::Delete) deleteNews(indexPath.row);
}

// ---- Opening

void MVTNewsCenterViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(events_->size())) return;
    didSelectedIndex_ = indexPath.row;
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Copied before the store is told of the opening, and the event is looked up only after it, so
    // no reference into the list is held across a call that may change the store.
    const std::string id = events_->idAt(std::size_t(indexPath.row));
    NoticeStore::shared().eventOpened(id);
    const CourseEvent& event = events_->at(std::size_t(indexPath.row));
    const std::string type = event.type;
    auto navigation = navigationController();
    if (!navigation) return;
    if (type == "course_homework" && seesHandIns(notices::currentRole())) {
        auto screen = std::make_shared<MVTNHWSubmitStudentsListViewController>();
        screen->setSubCount(event.title);
        screen->setIsNewsCenter(true);
        screen->setHwId(id);
        navigation->pushViewController(screen, true);
    } else if (type == "course_homework") {
        auto screen = std::make_shared<MVTNHWDetailsViewController>();
        screen->setHwId(id);
        screen->setDidSubmit(false);
        screen->setDelegate(weakAs<MVTNHWDetailsViewDelegate>());
        // The star is read from the homework store, which pageArrived supplies, and not from the
        // event row. No record, or one whose star is not true, opens as not starred.
        const auto homework = HomeworkStore::shared().record(id);
        screen->setIsStar(homework && homework->star == true);
        navigation->pushViewController(screen, true);
    } else if (type == "course_media") {
        openLesson(*navigation, id);
    }
}

// ---- Table

int MVTNewsCenterViewController::numberOfRowsInSection(TableView&, int) { return int(events_->size()); }

std::shared_ptr<TableViewCell> MVTNewsCenterViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                 const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (cell) {
        // A reused cell still holds the views of its last row; without this they would pile up,
        // and a read event could show another's red dot.
        cell->contentView()->removeAllSubviews();
    } else {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    }
    cell->setBackgroundColor(Color::clear());
    if (indexPath.row < 0 || indexPath.row >= int(events_->size())) return cell;
    const CourseEvent& event = events_->at(std::size_t(indexPath.row));
    const double W = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();

    auto icon = std::make_shared<ImageView>(Rect(20, 10, 40, 40));
    icon->setTag(kIconTag);
    icon->setCornerRadius(4);
    icon->setClipsToBounds(true);
    const std::string iconName = iconNameFor(event.type);
    if (!iconName.empty()) icon->setImage(Image::imageNamed(iconName));
    content.addSubview(icon);

    if (!event.read) {
        // Centred on the icon's top right corner: the icon ends at 20 + 40 = 60 and starts at 10,
        // and the dot's middle is at 55 + 5 = 60 and 5 + 5 = 10. Added after the icon, it lies on
        // top.
        auto dot = std::make_shared<View>(Rect(55, 5, 10, 10));
        dot->setTag(kDotTag);
        dot->setBackgroundColor(Color::red());
        dot->setCornerRadius(5.2);
        content.addSubview(dot);
    }

    auto sentence = std::make_shared<Label>(Rect(80, 10, W - 90, 20));
    sentence->setTag(kSentenceTag);
    sentence->setFont(Font::systemFontOfSize(16));
    sentence->setTextAlignment(TextAlignment::Left);
    sentence->setTextColor(Color::black());
    sentence->setText(sentenceFor(event, notices::currentRole(), InternationalControl::userLanguage()));
    content.addSubview(sentence);

    auto title = std::make_shared<Label>(Rect(80, 30, W - 120, 20));
    title->setTag(kTitleTag);
    title->setFont(Font::systemFontOfSize(14));
    title->setTextAlignment(TextAlignment::Left);
    title->setTextColor(Color::gray());
    title->setText(event.title);
    content.addSubview(title);

    // Fills the last point of the row: 59 + 1 = 60, which is kRowHeight.
    auto separator = std::make_shared<ImageView>(Rect(60, 59, W - 60, 1));
    separator->setImage(Image::imageNamed("line_10"));
    content.addSubview(separator);
    return cell;
}

void MVTNewsCenterViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    // With 10 rows, showing row 9 asks for the next page. An empty list gives -1, which no row
    // matches, and repeated displays during a load end in netGetData.
    if (indexPath.row == int(events_->size()) - 1 && isHaveMore_) netGetData();
}

void MVTNewsCenterViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTNewsCenterViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}
