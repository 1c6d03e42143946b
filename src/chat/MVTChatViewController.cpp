#include "chat/MVTChatViewController.h"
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
#include "shell/InternationalControl.h"
#include "shell/NetworkBanner.h"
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

// The messages of a fetch reply worth storing: dictionaries with a service id, a time, a
// side and the conversation they are filed under. A message without one of these has no
// place in the conversation, and once stored its id would keep a sound copy out.
std::string storableMessageId(const Json& message) {
    auto has = [&message](const char* key) { return !MVTPublicMethod::stringIsClassNull(valueFor(message, key)); };
    if (integerValue(textOf(message, "id")) <= 0) return "";
    if (integerValue(textOf(message, "sendTime")) <= 0 || !has("status")) return "";
    const bool group = message.contains("forumId");
    if (group ? !has("forumId") || !has("fieldId") : !has("uid")) return "";
    return textOf(message, "id");
}

Json chatStorableMessages(const Json& reply) {
    auto page = listmerge::page(reply, ListShape::identifiedBy(storableMessageId));
    return page ? std::move(page->pageRows) : Json::array();
}

}  // namespace

MVTChatViewController::MVTChatViewController() = default;

MVTChatViewController::~MVTChatViewController() {
    if (refreshTimer_) refreshTimer_->invalidate();
    if (showAlertTimer_) showAlertTimer_->invalidate();
}

std::string MVTChatViewController::userId() const { return MVTAccount::sharedInstance().userId().value_or(""); }

std::string MVTChatViewController::conversationKey() const { return Person::fromJson(myDict_).uid; }

ChatConversation MVTChatViewController::conversation() const {
    ChatConversation conversation;
    conversation.key = conversationKey();
    conversation.group = msgType_ == "forum";
    conversation.forumId = forumid_.value_or("");
    conversation.fieldId = fieldid_;
    return conversation;
}

ChatMessages MVTChatViewController::newestRows() {
    auto page = MVTtirraDataBase::selectMSGKeyPageBefore(userId(), conversationKey(), forumid_, fieldid_,
                                                         std::nullopt, kLocalPage);
    olderRowsBefore_ = std::move(page.olderBefore);
    return ChatMessages(std::move(page.rows));
}

void MVTChatViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    makePressToTalk();
    StatisticsKit::shared().beginLogPageView(view()->accessibilityHint().empty() ? kPageName
                                                                                 : view()->accessibilityHint());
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
    refreshing_ = false;
    messageType_ = kTextMessage;
    vedioStart_ = false;
    isPlay_ = false;
    isLoad_ = true;
    dataArray_ = ChatMessages();
    initmytableview();
    buildInputBar();
    // Sends and deletes end in the table, also those of a chat closed meanwhile.
    chatChanges_ = ChatStore::shared().observe([weak](const ChatChange& change) {
        auto self = weak.lock();
        if (self && change.kind == ChatChange::Kind::Rows && change.userId == self->userId()) self->rowsChanged();
    });
    selectDataBase();
    if (forwardDictionary_.is_object()) {
        const ChatMessage message = ChatMessage::fromJson(forwardDictionary_);
        forwardDictionary_ = nullptr;
        if (!message.hasText()) {
            if (!message.attachments.empty()) {
                // A picture is forwarded from its stored copy; without one nothing is sent.
                const std::string& id = message.attachments.front().id;
                std::string path = MVTPublicMethod::getPathByFileName(MVTChatCell::kThumbnailPrefix + id, "png");
                auto image = isPlainServiceId(id) ? Image::imageWithContentsOfFile(path) : nullptr;
                if (image) {
                    messageType_ = kPictureMessage;
                    imagePath_ = id;
                    sendData_ = MVTPublicMethod::imageData(MVTPublicMethod::scale(image, image->size()));
                    sendButton();
                }
            }
        } else {
            messageTextView_->setText(message.text);
            messageType_ = kTextMessage;
            sendButton();
        }
    }
}

void MVTChatViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    hideKeyboard();
    NotificationCenter::defaultCenter().postNotification(kGoBackWhenRoleIsParent);
    if (integerValue(textOf(myDict_, "unreadCount")) > 0) becomeRead();
    if (!refreshTimer_) {
        auto weak = weakAs<MVTChatViewController>();
        refreshTimer_ = RunLoop::main().scheduleTimer(kPollInterval, true, [weak](Timer&) {
            if (auto self = weak.lock()) self->refreshData();
        });
    }
}

void MVTChatViewController::viewDidAppear(bool animated) { ViewViewController::viewDidAppear(animated); }

void MVTChatViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    stopPlay();
    // A take does not go on behind the next screen.
    talk_->leave();
    hideKeyboard();
    ChatStore::shared().left(conversation());
    if (refreshTimer_) refreshTimer_->invalidate();
    refreshTimer_.reset();
    refreshing_ = false;
    newerAfterFetch_ = false;
}

// ---- Local rows and ids

void MVTChatViewController::sortDataArray() { dataArray_.sortBySendTime(); }

std::optional<std::string> MVTChatViewController::newerThanId(
    const ChatMessages& rows, const std::function<std::optional<std::int64_t>()>& receivedBefore) {
    // The newest message of the other side; else the newest confirmed one. A temporary
    // id (a row still being sent, or failed) is a time, not a service id: never sent.
    // Read from the stored rows: no message becomes a dictionary for this.
    for (std::size_t i = rows.size(); i-- > 0;)
        if (std::to_string(rows.row(i).status).find('0') != std::string::npos) return std::to_string(rows.row(i).msgid);
    if (receivedBefore)
        if (auto received = receivedBefore()) return std::to_string(*received);
    for (std::size_t i = rows.size(); i-- > 0;)
        if (rows.row(i).issuccess == 1) return std::to_string(rows.row(i).msgid);
    return std::nullopt;
}

void MVTChatViewController::computeIds() {
    if (dataArray_.empty()) return;
    maxIdNotIncludeSelf_ = std::to_string(dataArray_.row(0).msgid);
    // The other side's newest may be among the stored rows not read yet.
    std::function<std::optional<std::int64_t>()> receivedBefore;
    if (olderRowsBefore_)
        receivedBefore = [this] {
            return MVTtirraDataBase::selectMSGReceivedIdBefore(userId(), conversationKey(), forumid_, fieldid_,
                                                               *olderRowsBefore_);
        };
    minIdNotIncludeSelf_ = newerThanId(dataArray_, receivedBefore).value_or("");
}

void MVTChatViewController::refillFromTable() {
    ChatMessages rows(olderRowsBefore_ ? MVTtirraDataBase::selectMSGKeyRowsFrom(userId(), conversationKey(), forumid_,
                                                                                 fieldid_, *olderRowsBefore_)
                                       : MVTtirraDataBase::selectMSGKeyRowswith(userId(), conversationKey(),
                                                                                forumid_, fieldid_));
    if (rows.empty()) return;
    dataArray_ = std::move(rows);
    sortDataArray();
    computeIds();
}

void MVTChatViewController::selectDataBase() {
    ChatMessages rows = newestRows();
    if (ChatStore::shared().settleStranded(rows)) rows = newestRows();
    if (!rows.empty()) {
        dataArray_ = std::move(rows);
        sortDataArray();
        computeIds();
        initmytableview();
        scrollViewToEnd();
        fetchNewerLater();
    } else {
        getDataObjects(std::nullopt);
    }
}

bool MVTChatViewController::readOlderRows() {
    olderRowsPosted_ = false;
    if (!olderRowsBefore_ || !mytableview_) return false;
    auto page = MVTtirraDataBase::selectMSGKeyPageBefore(userId(), conversationKey(), forumid_, fieldid_,
                                                         olderRowsBefore_, kLocalPage);
    olderRowsBefore_ = std::move(page.olderBefore);
    std::vector<MVTMessageRow>& older = page.rows;
    if (older.empty()) return false;
    // The first row in view and how far below the top of the view it starts.
    TableView& table = *mytableview_;
    auto visible = table.indexPathsForVisibleRows();
    auto first = std::min_element(visible.begin(), visible.end());
    std::optional<IndexPath> kept;
    double below = 0;
    if (first != visible.end()) {
        kept = *first;
        below = table.rectForRowAtIndexPath(*first).minY() - table.contentOffset().y;
    }
    const int added = static_cast<int>(older.size());
    dataArray_.prepend(std::move(older));
    computeIds();
    initmytableview();
    if (kept) {
        // Moved as the rows move, not placed: a fling under way goes on.
        Rect row = table.rectForRowAtIndexPath({kept->section, kept->row + added});
        Rect bounds = table.bounds();
        bounds.origin.y = row.minY() - below;
        table.setBounds(bounds);
    }
    return true;
}

void MVTChatViewController::fetchNewerLater() {
    // The fetch starts from the run loop, after what is on the way now; the flag that
    // keeps fetches from overlapping is only ever read and set on the main thread. A fetch
    // on its way was asked before what this one is for (a confirmed send, say) and may not
    // bring it: this one then follows it rather than being dropped.
    auto weak = weakAs<MVTChatViewController>();
    RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->refreshing_)
            self->newerAfterFetch_ = true;
        else
            self->getDataObjects(std::string("minIdNotIncludeSelf"));
    });
}

void MVTChatViewController::fetchEnded() {
    refreshing_ = false;
    if (!newerAfterFetch_) return;
    newerAfterFetch_ = false;
    fetchNewerLater();
}

std::string MVTChatViewController::conversationUrl(const std::string& userId, const std::string& conversation) {
    return routes::conversation.url({userId, conversation});
}

void MVTChatViewController::getDataObjects(const std::optional<std::string>& mode) {
    if (refreshing_) return;
    refreshing_ = true;
    std::string url;
    if (msgType_ == "person") {
        url = conversationUrl(userId(), conversationKey());
        if (!url.empty()) url += "?limit=10";
    } else if (msgType_ == "forum") {
        url = conversationUrl(userId(), forumid_.value_or(""));
        if (!url.empty()) url += "?fieldId=" + percentEscape(fieldid_) + "&limit=10";
    }
    // Another kind of conversation, or one without a usable id, has no page to ask for.
    if (url.empty()) {
        refreshing_ = false;
        return;
    }
    bool older = mode && *mode == "maxIdNotIncludeSelf";
    if (mode && *mode == "minIdNotIncludeSelf" && !minIdNotIncludeSelf_.empty())
        url += "&minIdNotIncludeSelf=" + percentEscape(minIdNotIncludeSelf_);
    if (older) url += "&maxIdNotIncludeSelf=" + percentEscape(maxIdNotIncludeSelf_);
    auto weak = weakAs<MVTChatViewController>();
    RequestOptions quiet;
    quiet.overlay = false;
    auto sent = sendRequest(
        "GET", url, nullptr, quiet,
        [weak, older](const ServiceReply& answer) {
            auto self = weak.lock();
            if (!self) return;
            const Json& reply = answer.json();
            // A fetch asked for meanwhile starts from the run loop, after these rows are read.
            self->fetchEnded();
            Json messages = chatStorableMessages(reply);
            if (messages.empty()) {
                if (older && reply.is_array() && reply.empty()) self->isLoad_ = false;
                return;
            }
            // Stored by the store: a message already cached is left alone.
            if (!ChatStore::shared().fetched(self->conversation(), messages)) return;
            self->dataArray_ = ChatMessages();
            self->refillFromTable();
            self->initmytableview();
            if (!older && !self->dataArray_.empty()) self->scrollViewToEnd();
        },
        [weak] {
            if (auto self = weak.lock()) self->fetchEnded();
        });
    // The banner said there is no network.
    if (!sent) refreshing_ = false;
}

void MVTChatViewController::refreshData() {
    if (!MVTPublicMethod::connectedToNetwork()) return;
    getDataObjects(std::string("minIdNotIncludeSelf"));
}

void MVTChatViewController::becomeRead() {
    // The store sends the mark: leaving a chat right after opening it must still tell the
    // lists that the conversation was read.
    if (routes::conversationRead.url({userId(), conversation().target()}).empty()) return;
    ChatStore::shared().markRead(conversation(), [](const StoreOutcome& outcome) {
        // Only a missing network is told: the mark is sent again with the next opening.
        if (outcome.current && outcome.notSent() && outcome.why == StoreOutcome::Why::NoNetwork)
            store_action::tellNotDone(outcome);
    });
}

// ---- The list

void MVTChatViewController::initmytableview() {
    if (mytableview_) {
        sortDataArray();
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
    if (dataArray_.empty() || !mytableview_) return;
    int last = static_cast<int>(dataArray_.size()) - 1;
    if (mytableview_->numberOfRowsInSection(0) <= last) mytableview_->reloadData();
    mytableview_->scrollToRowAtIndexPath({0, last}, TableViewScrollPosition::Bottom, true);
}

int MVTChatViewController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(dataArray_.size()); }

std::shared_ptr<TableViewCell> MVTChatViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                             const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTChatCell>(tableView.dequeueReusableCellWithIdentifier("Cell"));
    if (!cell) {
        cell = std::make_shared<MVTChatCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    } else {
        cell->contentView()->removeAllSubviews();
    }
    int row = indexPath.row;
    const Json& message = dataArray_[static_cast<std::size_t>(row)];
    cell->setIsForum(msgType_ == "forum");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    cell->setIndex(row);
    // A reused cell in the first row shows its time too: it has no row above it.
    cell->setTimeString(row > 0 ? Json(dataArray_.row(static_cast<std::size_t>(row - 1)).sendTime) : Json(nullptr));
    cell->initWith(message, textOf(message, "friendid"), textOf(message, "role"));
    cell->setDelegate(weakAs<chatCellDelegate>());
    return cell;
}

double MVTChatViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    auto cell = std::make_shared<MVTChatCell>();
    cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    int row = indexPath.row;
    const Json& message = dataArray_[static_cast<std::size_t>(row)];
    cell->setIsForum(msgType_ == "forum");
    cell->setIndex(row);
    cell->setTimeString(row > 0 ? Json(dataArray_.row(static_cast<std::size_t>(row - 1)).sendTime) : Json(nullptr));
    cell->initWith(message, textOf(message, "friendid"), textOf(message, "role"));
    return std::max(cell->frame().height(), kMinimumRowHeight);
}

std::string MVTChatViewController::heightKeyForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // A row's height depends on its message and the time of the row above.
    int row = indexPath.row;
    const MVTMessageRow& message = dataArray_.row(static_cast<std::size_t>(row));
    std::string above = row > 0 ? dataArray_.row(static_cast<std::size_t>(row - 1)).sendTime : "";
    return std::to_string(message.nid) + "|" + std::to_string(message.msgid) + "|" +
           std::to_string(message.issuccess) + "|" + message.sendTime + "|" + above + "|" + msgType_;
}

void MVTChatViewController::didSelectRowAtIndexPath(TableView&, const IndexPath&) { hideKeyboard(); }

void MVTChatViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (scrollView.tag() == kPagingViewTag) {
        showIMagePageWith(scrollView);
        return;
    }
    refreshHeaderDidScroll(scrollView);
    // Older stored rows are read before a person scrolling up reaches the first one read.
    bool moving = scrollView.isDragging() || scrollView.isDecelerating();
    if (&scrollView != mytableview_.get() || !olderRowsBefore_ || olderRowsPosted_ || !moving) return;
    if (scrollView.contentOffset().y > 2 * scrollView.bounds().height()) return;
    olderRowsPosted_ = true;
    auto weak = weakAs<MVTChatViewController>();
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
    if (!readOlderRows() && isLoad_) getDataObjects(std::string("maxIdNotIncludeSelf"));
    auto weak = weakAs<MVTChatViewController>();
    RunLoop::main().performAfter(kHeaderCloseDelay, [weak] {
        if (auto self = weak.lock()) self->closeRefreshHeader();
    });
}

void MVTChatViewController::closeRefreshHeader() { endRefreshHeaderLoading(mytableview_.get()); }

// ---- Heads and pictures

void MVTChatViewController::chooseNamed(const Json& person) {
    if (textOf(person, "role") == "system") return;
    Json user = person.is_object() ? person : Json::object();
    if (!user.contains("uid")) user["uid"] = valueFor(person, "id");
    auto page = shell::openPersonDetail(user);
    if (!page) return;
    page->view()->setAccessibilityValue("push");
    if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
}

void MVTChatViewController::showImage(const Json& attachments, int index) {
    ViewViewController::showImage(attachments, index);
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
    if (auto* navigation = navigationController())
        navigation->dismissViewController(false);
    else
        dismissViewController(false);
}
