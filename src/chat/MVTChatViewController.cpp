/*
 * Draws one conversation from the rows the chat store holds and passes what the person does on to
 * the store or the next screen. viewDidLoad subscribes to the store before it opens the thread,
 * because what a fetch brings reaches the screen as a change and not as a return value. After that
 * the poll timer, a pull and a scroll near the top ask for more rows, and the table reads them
 * through dataArray(). The peer, the kind and the group ids must be set before the view loads,
 * since they name the conversation. Timers and posted work hold the screen weakly, so they do not
 * keep a closed chat alive.
 */
#include "chat/MVTChatViewController.h"
#include "chat/ChatConversationActions.h"
#include "chat/ChatPages.h"
#include "core/Routes.h"

#include "core/ListMerge.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "contacts/MVTGroupDetailViewController.h"
#include "core/ServiceId.h"
#include "platform/UrlEncoding.h"
#include "shell/ScreenOpeners.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/AudioPlayer.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/Timer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;

namespace {

Rect chatScreenBounds() { return Screen::mainScreen().bounds(); }

}  // namespace

MVTChatViewController::MVTChatViewController() = default;

// viewWillDisappear ends the poll timer but not the notice timer, and a screen can be destroyed
// without having disappeared, so both are ended here.
MVTChatViewController::~MVTChatViewController() {
    if (refreshTimer_) refreshTimer_->invalidate();
    if (showAlertTimer_) showAlertTimer_->invalidate();
}

std::string MVTChatViewController::userId() const { return MVTAccount::sharedInstance().userId().value_or(""); }

// Built afresh from the opening fields on each call. openThread, readOpened and left therefore
// name the same conversation only while those fields stay as they were set.
ChatConversation MVTChatViewController::conversation() const {
    ChatConversation conversation;
    // The other side's "uid" names the conversation (a group's, its id).
    conversation.key = peer_.person.uid;
    // A kind other than "forum" counts as not a group, even an unknown one; getDataObjects() is
    // what turns unknown kinds away.
    conversation.group = msgType_ == "forum";
    conversation.forumId = forumid_.value_or("");
    conversation.fieldId = fieldid_;
    return conversation;
}

void MVTChatViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    makePressToTalk();
    // The page is named by the view's accessibility hint, or by kPageName when that is empty.
    // goback() works the name out the same way, so a hint changed in between would end a different
    // page from the one begun here.
    StatisticsKit::shared().beginLogPageView(view()->accessibilityHint().empty() ? kPageName
                                                                                 : view()->accessibilityHint());
    // The bar buttons hang on this screen's own navigation item. A handler holding the screen
    // strongly would form a cycle and keep both alive.
    auto weak = weakAs<MVTChatViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setAccessibilityLabel(localized("返回"));
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    if (msgType_ == "forum") {
        auto profile = MVTPublicMethod::navigationrightBarButton(localized("群资料"));
        profile->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->groupDetail();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(profile));
    }
    messageType_ = kTextMessage;
    vedioStart_ = false;
    isPlay_ = false;
    thread_.reset();
    initmytableview();
    buildInputBar();
    // Sends, deletes and fetches change the store's rows, also those of a chat closed
    // meanwhile or open twice.
    chatChanges_ = ChatStore::shared().observe([weak](const ChatChange& change) {
        auto self = weak.lock();
        // Until selectDataBase() has set thread_ there is nothing to match a change against, so an
        // earlier change is passed over.
        if (!self || !self->thread_) return;
        if (change.in(*self->thread_).any()) self->rowsChanged();
        // Newer messages a fetch of this chat brought are scrolled to.
        if (change.endsFetchOf(*self->thread_) && change.newerStored) self->scrollViewToEnd();
    });
    selectDataBase();
    // The forward waits for the open thread because its temporary id is taken from dataArray(),
    // which stands for no conversation while thread_ is null.
    if (forward_) {
        auto message = ChatOutgoing::forwardOf(*forward_);
        // Cleared before the send, whether or not a message could be made of it, so that the same
        // forward cannot go out twice.
        forward_.reset();
        if (message) {
            message->temporaryId = dataArray().temporaryId();
            startSend(std::move(*message), "");
        }
    }
}

void MVTChatViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    hideKeyboard();
    NotificationCenter::defaultCenter().postNotification(kGoBackWhenRoleIsParent);
    // Opened again after a read mark whose outcome is not known, the mark goes again: the
    // row shows nothing unread since the first opening, yet the service may count it unread.
    if (peer_.unreadCount() > 0 || ChatConversationActions::readNotKnown(conversation())) becomeRead();
    // The screen appears again after a pushed page closes. The check keeps a second timer from
    // running beside the first.
    if (!refreshTimer_) {
        auto weak = weakAs<MVTChatViewController>();
        refreshTimer_ = RunLoop::main().scheduleTimer(kPollInterval, true, [weak](Timer&) {
            if (auto self = weak.lock()) self->refreshData();
        });
    }
}

void MVTChatViewController::viewDidAppear(bool animated) { ViewViewController::viewDidAppear(animated); }

// This also runs when a person's or group's page is pushed on top. The thread and the store
// subscription stay, so changes still reach the covered chat, and viewWillAppear starts the
// polling again.
void MVTChatViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    stopPlay();
    // A take does not go on behind the next screen.
    talk_->leave();
    hideKeyboard();
    ChatStore::shared().left(conversation());
    if (thread_) ChatPages::stopFetching(*thread_);
    if (refreshTimer_) refreshTimer_->invalidate();
    // A null timer is what viewWillAppear and isPolling() test for. An ended timer left here would
    // keep polling from starting again.
    refreshTimer_.reset();
}

// ---- Local rows

void MVTChatViewController::selectDataBase() {
    thread_ = ChatStore::shared().openThread(conversation());
    // Stored rows are shown at once and only newer messages are asked for; an empty thread asks
    // for the first page instead.
    if (!thread_->empty()) {
        initmytableview();
        scrollViewToEnd();
        ChatPages::fetchNewerSoon(thread_);
    } else {
        getDataObjects(std::nullopt);
    }
}

bool MVTChatViewController::readOlderRows() {
    // Cleared before the early returns, so a read that finds nothing to do does not block later
    // ones.
    olderRowsPosted_ = false;
    if (!thread_ || !thread_->olderStored() || !mytableview_) return false;
    // The first row in view and how far below the top of the view it starts.
    TableView& table = *mytableview_;
    auto visible = table.indexPathsForVisibleRows();
    auto first = std::min_element(visible.begin(), visible.end());
    // The anchor is taken before readOlder(), which shifts the index of the rows already listed.
    std::optional<IndexPath> kept;
    double below = 0;
    if (first != visible.end()) {
        kept = *first;
        below = table.rectForRowAtIndexPath(*first).minY() - table.contentOffset().y;
    }
    const int added = static_cast<int>(ChatStore::shared().readOlder(*thread_));
    if (added == 0) return false;
    initmytableview();
    if (kept) {
        // Moved as the rows move, not placed: a fling under way goes on.
        Rect row = table.rectForRowAtIndexPath({kept->section, kept->row + added});
        Rect bounds = table.bounds();
        // If row 3 began at 500 with the offset at 480, below is 20. After 30 rows are added it is
        // row 33; if that begins at 2900, the origin becomes 2880 and the row stays 20 under the
        // top. A row partly scrolled off gives a negative below, and the same sum holds.
        bounds.origin.y = row.minY() - below;
        table.setBounds(bounds);
    }
    return true;
}

void MVTChatViewController::getDataObjects(const std::optional<std::string>& mode) {
    // Another kind of conversation has no page to ask for.
    if (!thread_ || (msgType_ != "person" && msgType_ != "forum")) return;
    // Any other mode, nullopt included, asks for the first page. The ids to page from are kept by
    // the thread, so none is passed.
    ChatPages::fetch(thread_, mode && *mode == "maxIdNotIncludeSelf"   ? ChatPages::Fetch::Older
                             : mode && *mode == "minIdNotIncludeSelf" ? ChatPages::Fetch::Newer
                                                                      : ChatPages::Fetch::First);
}

void MVTChatViewController::refreshData() {
    // Without a network this poll is dropped silently, and the timer tries again at its next turn.
    if (!MVTPublicMethod::connectedToNetwork()) return;
    getDataObjects(std::string("minIdNotIncludeSelf"));
}

void MVTChatViewController::becomeRead() {
    // The store sends the mark: leaving a chat right after opening it must still tell the
    // lists that the conversation was read. It reaches the messages the row listed.
    ChatStore::shared().readOpened(conversation(), thread_, peer_.sendTime, [](const StoreOutcome& outcome) {
        // Only a missing network is told: the mark is sent again with the next opening.
        if (outcome.current && outcome.notSent() && outcome.why == StoreOutcome::Why::NoNetwork)
            store_action::tellNotDone(outcome);
    });
}

// ---- The list

void MVTChatViewController::initmytableview() {
    // The first call builds the table and later calls reload it, so callers also use this method
    // to redraw.
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    const Rect screen = chatScreenBounds();
    mytableview_ = myTableView::make({0, 0, screen.width(), screen.height() - 118}, TableViewStyle::Plain);
    mytableview_->setTag(kTableTag);
    mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    // A long conversation builds cells only for the rows shown, not for every message.
    mytableview_->setEstimatedRowHeight(kEstimatedRowHeight);
    addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
}

void MVTChatViewController::scrollViewToEnd() {
    if (dataArray().empty() || !mytableview_) return;
    int last = static_cast<int>(dataArray().size()) - 1;
    // The table may still hold the row count of its last reload. With 31 rows in the thread, last
    // is 30; a table that knows 30 rows has no such row and must reload before it can scroll
    // there.
    if (mytableview_->numberOfRowsInSection(0) <= last) mytableview_->reloadData();
    mytableview_->scrollToRowAtIndexPath({0, last}, TableViewScrollPosition::Bottom, true);
}

int MVTChatViewController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(dataArray().size()); }

void MVTChatViewController::fillCell(MVTChatCell& cell, int row) const {
    const ChatThread& rows = dataArray();
    auto message = rows.recordAt(static_cast<std::size_t>(row));
    // The group flag, the index and the time above go in before initWith, which lays the cell out
    // and sets its height.
    cell.setIsForum(msgType_ == "forum");
    cell.setIndex(row);
    // A reused cell in the first row shows its time too: it has no row above it.
    cell.setTimeString(row > 0 ? rows.row(static_cast<std::size_t>(row - 1)).sendTime : std::string());
    // Copied out first because arguments may be evaluated in any order: message->friendId written
    // inside the call could be read after message had been moved from.
    const std::string friendId = message->friendId, role = message->sender.role;
    cell.initWith(std::move(message), friendId, role);
}

std::shared_ptr<TableViewCell> MVTChatViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                             const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTChatCell>(tableView.dequeueReusableCellWithIdentifier("Cell"));
    if (!cell) {
        cell = std::make_shared<MVTChatCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    } else {
        // A reused cell still carries the views of its former message, which would otherwise
        // remain beside the new ones.
        cell->contentView()->removeAllSubviews();
    }
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    fillCell(*cell, indexPath.row);
    cell->setDelegate(weakAs<chatCellDelegate>());
    return cell;
}

// Lays out a throwaway cell through the same fillCell() that drawing uses, so the measured height
// matches the drawn one. A cell 50 high is given 64; one 120 high keeps 120.
double MVTChatViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    auto cell = std::make_shared<MVTChatCell>();
    cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    fillCell(*cell, indexPath.row);
    return std::max(cell->frame().height(), kMinimumRowHeight);
}

// The row number stays out of the key: when older rows go in front, a message keeps its key though
// its index moves. The former first row is the exception, as its time above is no longer empty.
// Anything new that alters a cell's height must be added here.
std::string MVTChatViewController::heightKeyForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // A row's height depends on its message and the time of the row above.
    int row = indexPath.row;
    const MVTMessageRow& message = dataArray().row(static_cast<std::size_t>(row));
    std::string above = row > 0 ? dataArray().row(static_cast<std::size_t>(row - 1)).sendTime : "";
    return std::to_string(message.nid) + "|" + std::to_string(message.msgid) + "|" +
           std::to_string(message.issuccess) + "|" + message.sendTime + "|" + above + "|" + msgType_;
}

void MVTChatViewController::didSelectRowAtIndexPath(TableView&, const IndexPath&) { hideKeyboard(); }

void MVTChatViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // The picture pager reports to this same method and is told apart by its tag; the list's
    // paging must not react to it.
    if (scrollView.tag() == kPagingViewTag) {
        showIMagePageWith(scrollView);
        return;
    }
    refreshHeaderDidScroll(scrollView);
    // Older stored rows are read before a person scrolling up reaches the first one read.
    bool moving = scrollView.isDragging() || scrollView.isDecelerating();
    // The test for moving leaves out scrolls made by code, such as scrollViewToEnd(), and
    // olderRowsPosted_ keeps a burst of scroll calls to one posted read.
    if (&scrollView != mytableview_.get() || !thread_ || !thread_->olderStored() || olderRowsPosted_ || !moving)
        return;
    // With a view 600 high, reading starts once the offset is 1200 or less.
    if (scrollView.contentOffset().y > 2 * scrollView.bounds().height()) return;
    olderRowsPosted_ = true;
    auto weak = weakAs<MVTChatViewController>();
    // Posted to a later turn so that the table is not reloaded and shifted from inside its own
    // scroll callback.
    RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->readOlderRows();
    });
}

void MVTChatViewController::scrollViewWillBeginDragging(ScrollView& scrollView) {
    if (&scrollView != mytableview_.get()) return;
    scrollView.setBounces(false);
    hideKeyboard();
}

void MVTChatViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (&scrollView == mytableview_.get()) refreshHeaderDidEndDragging(scrollView);
}

void MVTChatViewController::reloadTableViewDataSource() {
    reloading_ = true;
    // The stored rows come first; the service is asked once none are left.
    if (!readOlderRows() && isLoad()) getDataObjects(std::string("maxIdNotIncludeSelf"));
    auto weak = weakAs<MVTChatViewController>();
    // The header closes after a fixed delay, not at the end of a fetch, so it also closes when
    // stored rows were enough or nothing was left to ask for.
    RunLoop::main().performAfter(kHeaderCloseDelay, [weak] {
        if (auto self = weak.lock()) self->closeRefreshHeader();
    });
}

void MVTChatViewController::closeRefreshHeader() { endRefreshHeaderLoading(mytableview_.get()); }

// ---- Heads and pictures

void MVTChatViewController::chooseNamed(const Person& person) {
    // A system sender has no person's page to open.
    if (person.role == "system") return;
    auto page = shell::openPersonDetail(
        ProfileUser::fromJson({{"uid", person.uid}, {"id", person.uid}, {"name", person.name}, {"role", person.role}}));
    if (!page) return;
    page->view()->setAccessibilityValue("push");
    if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
}

void MVTChatViewController::showImage(const std::vector<Attachment>& pictures, int index) {
    // The call names the base class because a plain showImage() would call this override again
    // without end.
    ViewViewController::showImage(pictures, index);
}

void MVTChatViewController::groupDetail() {
    auto profile = std::make_shared<MVTGroupDetailViewController>();
    profile->setGroupId(forumid_.value_or(""));
    profile->setGroupType(fieldid_);
    if (auto* navigation = navigationController()) navigation->pushViewController(profile, true);
}

void MVTChatViewController::goback() {
    StatisticsKit::shared().endLogPageView(view()->accessibilityHint().empty() ? kPageName
                                                                               : view()->accessibilityHint());
    // Dismisses the whole navigation controller instead of popping one page, so a chat pushed on a
    // presented stack closes that stack too.
    if (auto* navigation = navigationController())
        navigation->dismissViewController(false);
    else
        dismissViewController(false);
}
