#include "chat/MVTInteractionViewController.h"
#include "core/Routes.h"
#include "chat/ChatConversationActions.h"
#include "chat/ChatStore.h"

#include "account/MVTInterClassViewController.h"
#include "parts/ChatRows.h"
#include "parts/ChatView.h"
#include "notices/NoticeScreens.h"
#include "chat/MVTChatViewController.h"
#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsStore.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/TimeTexts.h"
#include "shell/MVTWebViewController.h"
#include "shell/AppTabBar.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace platform;

namespace {

const Color kCentreBlue = Color::rgba(0.318, 0.729, 0.969);

std::string centreRole() { return MVTAccount::sharedInstance().role().value_or(""); }

Color stripeColour(const ConversationRow& row) {
    if (row.isNotice() || row.isCourseCentre()) return kCentreBlue;
    // A group's row names no role.
    const std::string role = row.roleOrGroup();
    if (role == "teacher" || role == "admin" || role == "system") return kCentreBlue;
    if (role == "parent") return Color::white(0.51);
    if (role == "group") return Color::rgba(0.6, 0.678, 0.482);
    return Color::rgba(0.953, 0.643, 0.153);
}

std::shared_ptr<View> redDot(double side, double radius, const Color& border, double borderWidth) {
    auto dot = std::make_shared<View>(Rect(0, 0, side, side));
    dot->setBackgroundColor(Color::red());
    dot->setCornerRadius(radius);
    dot->setBorderColor(border);
    dot->setBorderWidth(borderWidth);
    return dot;
}

void placeDot(const std::shared_ptr<View>& dot, View& host) {
    Rect f = dot->frame();
    dot->setFrame({50 - f.width() / 2, 15 - f.height() / 2, f.width(), f.height()});
    if (dot->superview().get() != &host) {
        dot->removeFromSuperview();
        host.addSubview(dot);
    }
}

std::string badgeText(const ConversationRow& row) {
    if (!row.unread || *row.unread < 1) return "";
    return std::to_string(std::min(*row.unread, 99LL));
}

}  // namespace

MVTInteractionViewController::MVTInteractionViewController() = default;
MVTInteractionViewController::~MVTInteractionViewController() = default;

AppTabBar* MVTInteractionViewController::tabBar() const {
    if (auto* tabs = dynamic_cast<AppTabBar*>(tabBarController())) return tabs;
    return AppTabBar::shown().get();
}

void MVTInteractionViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("消息列表"));
    linkManList_ = std::make_shared<MVTLinkManListViewController>();
    linkManList_->setIspresent(true);
    linkManList_->setIsFormInreractionClick(true);
    isLoad_ = true;
    dataArray_ = ChatStore::shared().makeConversationList();
    headView_ = std::make_shared<View>(Rect(0, 0, Screen::mainScreen().bounds().width(), 0));
    headView_->setBackgroundColor(Color::clear());
    buildSearchBar();
    initNavBar();
    initmytable();
    netGetData(std::nullopt);
    auto weak = weakAs<MVTInteractionViewController>();
    // The store's lists changed (a page, a removal here or anywhere, a deleted friend, a
    // chat whose rows changed). Messages read in an open chat leave the tab's count with
    // the row's, as opening the chat does.
    chatChanges_ = ChatStore::shared().observe([weak](const ChatChange& change) {
        auto self = weak.lock();
        if (!self || !change.in(*self->dataArray_).any()) return;
        if (change.unreadRead > 0) self->lowerNewPm(change.unreadRead);
        self->initmytable();
    });
}

void MVTInteractionViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (!chatReadedToken_) {
        auto weak = weakAs<MVTInteractionViewController>();
        chatReadedToken_ = NotificationCenter::defaultCenter().addObserver(kChatReaded, [weak](const Notification&) {
            if (auto self = weak.lock()) self->updateDataAndTableView();
        });
    }
    reloadHeadView();
    if (mytableview_) mytableview_->reloadData();
    // The list's last read brought no page (a start while the service failed): it is read
    // again now that it shows, not left missing conversations until a pull.
    if (dataArray_ && dataArray_->firstPageOwed()) updateDataAndTableView();
    noticeClassIdString_.clear();
    if (!showAddClass_ && MVTPublicMethod::isUnClassId() && centreRole() != "parent") {
        showAddClass_ = true;
        showHintOverlay();
    }
}

void MVTInteractionViewController::showHintOverlay() {
    auto window = Window::keyWindowRef();
    if (!window) return;
    const Rect bounds = window->bounds();
    auto overlay = std::make_shared<View>(bounds);
    overlay->setBackgroundColor(Color::rgba(0, 0, 0, 0.86));
    overlay->setTag(kHintOverlayTag);
    auto picture = [&](const char* name, Rect frame) {
        auto view = std::make_shared<ImageView>(frame);
        view->setImage(Image::imageNamed(name));
        overlay->addSubview(view);
    };
    picture("showAdd", {bounds.width() - 49 - 38, 23, 38, 38});
    picture("showJian", {bounds.width() - 112 - 38, 80, 38, 38});
    picture("showWords", {(bounds.width() - 140) / 2, 130, 140, 140});
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setAction([](GestureRecognizer&) {
        if (auto key = Window::keyWindowRef())
            if (auto shown = key->viewWithTag(kHintOverlayTag)) shown->removeFromSuperview();
    });
    overlay->addGestureRecognizer(tap);
    window->addSubview(overlay);
}

// ---- Loading

void MVTInteractionViewController::changeReloadNews(bool enabled) {
    if (auto* tabs = tabBar()) tabs->changeReloadDynamicAndNewsBtnWith(1, enabled);
}

void MVTInteractionViewController::netGetData(const std::optional<std::string>& mode) {
    changeReloadNews(false);
    if (!isLoad_ || loading_) return;
    const bool next = mode && *mode == "maxIdNotIncludeSelf";
    auto weak = weakAs<MVTInteractionViewController>();
    const bool sent =
        ChatPages::loadConversations(dataArray_, next, [weak](const PageResult& page) {
            if (auto self = weak.lock()) self->loaded(page);
        });
    if (!sent) {
        doneLoadingTableViewData();
        // Offline, or without an address: nothing went out.
        shell::showNetworkMessage(0);
        return;
    }
    // Only a further page shows the overlay, and only over a list on screen.
    if (next) showHUDWithBool(true);
    loading_ = true;
}

void MVTInteractionViewController::loaded(const PageResult& page) {
    loading_ = false;
    showHUDWithBool(false);
    // Anything but a list of conversations that name themselves is no page.
    if (!page.taken) {
        loadFailed();
        return;
    }
    if (page.received == 0) {
        doneLoadingTableViewData();
        return;
    }
    // The list is drawn again on the store's change.
    isLoad_ = page.received >= static_cast<std::size_t>(kPageRows);
}

void MVTInteractionViewController::loadFailed() {
    loading_ = false;
    showHUDWithBool(false);
    shell::showNetworkMessage(2);
    doneLoadingTableViewData();
}

void MVTInteractionViewController::updateDataAndTableView() {
    if (!mytableview_) return;
    isLoad_ = true;
    netGetData(dataArray_->empty() ? std::nullopt : std::optional<std::string>("minIdNotIncludeSelf"));
}

void MVTInteractionViewController::reloadTableViewDataSource() {
    reloading_ = true;
    isLoad_ = true;
    netGetData(dataArray_->empty() ? std::nullopt : std::optional<std::string>("minIdNotIncludeSelf"));
}

void MVTInteractionViewController::getNewData() {
    ++getNewDataCount_;
    if (!mytableview_) return;
    mytableview_->setContentOffset({0, -60}, true);
    refreshHeaderView_->egoRefreshScrollViewFirst(*mytableview_);
    egoRefreshTableHeaderDidTriggerRefresh(*refreshHeaderView_);
}

void MVTInteractionViewController::reloadTable() {
    ++reloadTableCount_;
    if (!mytableview_) return;
    initmytable();
}

void MVTInteractionViewController::initmytable() {
    auto weak = weakAs<MVTInteractionViewController>();
    if (!mytableview_) {
        const Rect screen = Screen::mainScreen().bounds();
        const double height = view()->frame().height() - 44 - 49 - SDH;
        mytableview_ = myTableView::make({0, 0, screen.width(), height}, TableViewStyle::Plain);
        mytableview_->setBackgroundColor(Color::white(0.961));
        mytableview_->setTableHeaderView(headView_);
        addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        view()->addSubview(mytableview_);
    } else {
        mytableview_->reloadData();
        if (auto* tabs = tabBar()) {
            long long current = integerValue(textOf(tabs->unreadDic(), "newPm"));
            tabs->unreadDic()["newPm"] = std::to_string(std::max<long long>(current, unReadNum()));
            tabs->cleanNewMarks(1);
        }
        reloadHeadView();
    }
    RunLoop::main().performAfter(kDoneLoadingDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTInteractionViewController::doneLoadingTableViewData() {
    endRefreshHeaderLoading(mytableview_.get());
    changeReloadNews(true);
}

// ---- Unread count and marks

int MVTInteractionViewController::unReadNum() const {
    long long sum = 0;
    for (const auto& row : *dataArray_) sum += std::max<long long>(0, row.unreadCount());
    return static_cast<int>(std::min<long long>(sum, 1000000000LL));
}

void MVTInteractionViewController::lowerNewPm(long long count) {
    auto* tabs = tabBar();
    if (!tabs) return;
    long long lowered = integerValue(textOf(tabs->unreadDic(), "newPm")) - count;
    if (lowered >= 0) tabs->unreadDic()["newPm"] = std::to_string(lowered);
}

void MVTInteractionViewController::reloadHeadView() {
    if (MVTAccount::sharedInstance().newApply()) {
        if (!newFriendMark_) newFriendMark_ = redDot(12, 6.4, Color::red(), 0.5);
        placeDot(newFriendMark_, *headView_);
    } else if (newFriendMark_) {
        newFriendMark_->removeFromSuperview();
    }
}

void MVTInteractionViewController::showHUDWithBool(bool show) {
    if (!isViewLoaded() || !view()->window()) return;
    showWaitingOverlay(show);
}

// ---- Removal

void MVTInteractionViewController::deleteChat(int index) {
    if (index < 0 || index >= static_cast<int>(dataArray_->size())) return;
    const auto record = dataArray_->recordAt(static_cast<std::size_t>(index));
    const Json& row = record->raw;
    // Shown over the window, wherever the user now is.
    auto deleteFailed = [] {
        AlertView::make(localized("提示"), localized("删除失败,请重新删除"), {}, localized("确定"))->show();
    };
    // One removal of a conversation at a time: a second swipe while it is on its way sends
    // nothing.
    if (ChatConversationActions::removing(row)) return;
    lowerNewPm(record->unreadCount());
    auto weak = weakAs<MVTInteractionViewController>();
    // The store takes the row out of this list (its change) and the conversation's cached
    // messages out of the table, also when the list was rebuilt meanwhile.
    if (isViewLoaded() && view()->window()) showWaitingOverlay(true, localized("正在删除"));
    ChatConversationActions::removeConversation(row, [weak, deleteFailed](const StoreOutcome& outcome) {
        // Its overlay goes also when the list is not on screen just then.
        if (auto self = weak.lock()) self->showWaitingOverlay(false);
        if (!outcome.current || outcome.done()) return;
        // No network, or not yet known: the banner says so.
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) deleteFailed();
    });
}

// ---- Table

int MVTInteractionViewController::numberOfSectionsInTableView(TableView&) { return 2; }

int MVTInteractionViewController::numberOfRowsInSection(TableView&, int section) {
    return section == 0 ? 1 : static_cast<int>(dataArray_->size());
}

double MVTInteractionViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTInteractionViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                    const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    } else {
        MVTPublicMethod::stopWaitAnimation(cell->contentView());
        cell->contentView()->removeAllSubviews();
    }
    cell->setBackgroundColor(Color::clear());
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    auto& content = *cell->contentView();
    if (indexPath.section == 0)
        drawEducationRow(content);
    else
        drawSessionRow(content, dataArray_->at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

void MVTInteractionViewController::drawEducationRow(View& content) {
    const double W = Screen::mainScreen().bounds().width();
    auto disc = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    disc->setFrame({8, 8, 44, 44});
    disc->setCornerRadius(22);
    content.addSubview(disc);
    auto icon = std::make_shared<ImageView>(Rect(10, 10, 40, 40));
    icon->setImage(Image::imageNamed("educationServices"));
    icon->setCornerRadius(20);
    icon->setClipsToBounds(true);
    content.addSubview(icon);
    auto title = std::make_shared<Label>(Rect(60, 7, 160, 20));
    title->setFont(Font::systemFontOfSize(16));
    title->setTextColor(Color::white(0.333));
    title->setText(localized("教育服务"));
    content.addSubview(title);
    auto line = std::make_shared<Label>(Rect(60, 26, W - 100, 25));
    line->setFont(Font::systemFontOfSize(14));
    line->setTextColor(Color::white(0.467));
    line->setText(localized("本地信息"));
    content.addSubview(line);
    auto separator = std::make_shared<ImageView>(Rect(60, kRowHeight - 0.3, W - 60, 0.3));
    separator->setImage(Image::imageNamed("line1"));
    content.addSubview(separator);
}

std::string MVTInteractionViewController::courseLine(const ConversationRow& row) const {
    const std::string& kind = row.courseKind;
    std::string word = kind == "course_homework" ? localized("作业")
                       : kind == "course_quiz"   ? localized("测验")
                       : kind == "course_media"  ? localized("微课")
                                                 : "";
    std::string role = centreRole();
    std::string text = role == "teacher" || role == "admin"
                           ? localized("有学生") + " " + localized("提交了") + " " + word
                           : row.person.name + " " + localized("发布了") + " " + word;
    if (InternationalControl::userLanguage() == InternationalControl::kChinese)
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

void MVTInteractionViewController::drawSessionRow(View& content, const ConversationRow& row) {
    const double W = Screen::mainScreen().bounds().width();
    const std::string& type = row.type;
    auto stripe = std::make_shared<View>(Rect(0, 3, 3, 52.5));
    stripe->setBackgroundColor(stripeColour(row));
    content.addSubview(stripe);
    auto disc = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    disc->setFrame({8, 8, 44, 44});
    disc->setCornerRadius(22);
    content.addSubview(disc);
    auto icon = std::make_shared<ImageView>(Rect(10, 10, 40, 40));
    icon->setCornerRadius(20);
    icon->setClipsToBounds(true);
    content.addSubview(icon);

    std::string title, line, time;
    if (type == "notice") {
        noticeClassIdString_ = row.classId;
        bool admin = centreRole() == "admin";
        title = localized(admin ? "学校通知" : "班级通知");
        std::string format = localized(admin ? "%@发来的学校通知" : "%@发来的班级通知");
        if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, row.person.name);
        line = format;
        time = row.sendTime;
        icon->setImage(Image::imageNamed("interaction_classNotic"));
        if (MVTAccount::sharedInstance().newNoti()) {
            if (!noticeMark_) noticeMark_ = redDot(10, 5.2, Color::red(), 0.5);
            placeDot(noticeMark_, content);
        } else if (noticeMark_) {
            noticeMark_->removeFromSuperview();
        }
    } else if (type == "message") {
        title = localized("消息中心");
        line = courseLine(row);
        time = row.dateline;
        icon->setImage(Image::imageNamed("newsCenter"));
        if (row.hasNew) {
            if (!courseMark_) courseMark_ = redDot(12, 6, Color::lightGray(), 1);
            placeDot(courseMark_, content);
        } else if (courseMark_ && courseMark_->superview().get() == &content) {
            courseMark_->removeFromSuperview();
        }
    } else {
        if (row.sysflag == "friend-first-pm") saveNewFriendToNative(row);
        if (type == "forum") {
            icon->setImage(Image::imageNamed("interaction_group"));
        } else {
            const std::string& uid = row.person.uid;
            icon->setAccessibilityHint(uid);
            MVTPublicMethod::setFaceImage(icon, MVTPublicMethod::getPathByFileName(uid, "png"), row.person.role);
        }
        title = row.person.name;
        line = chat_rows::lastMessageLine(row);
        time = row.sendTime;
        std::string badge = badgeText(row);
        if (!badge.empty()) {
            Font font = Font::systemFontOfSize(14);
            double width = TextMeasure::sizeWithFont(badge, font).width + 10;
            auto back = std::make_shared<ImageView>(Rect(36, 5, width, 18));
            back->setImage(Image::imageNamed("message")->stretchableImageWithLeftCapWidth(6, 9));
            auto count = std::make_shared<Label>(Rect(0, 0, width, 18));
            count->setFont(font);
            count->setTextColor(Color::whiteColor());
            count->setTextAlignment(TextAlignment::Center);
            count->setBackgroundColor(Color::clear());
            count->setText(badge);
            back->addSubview(count);
            content.addSubview(back);
        }
    }
    auto titleLabel = std::make_shared<Label>(Rect(60, 7, 160, 20));
    titleLabel->setFont(Font::systemFontOfSize(16));
    titleLabel->setTextColor(Color::white(0.333));
    titleLabel->setBackgroundColor(Color::clear());
    titleLabel->setText(title);
    content.addSubview(titleLabel);
    auto lineView = std::make_shared<ChatView>();
    lineView->initWithFrame({60, 28, W - 100, 25});
    lineView->setIsFromChatList(true);
    lineView->setDatas(ChatView::parserMessage(line));
    lineView->setAccessibilityLabel(line);
    content.addSubview(lineView);
    auto timeLabel = std::make_shared<Label>(Rect(W - 110, 7, 100, 20));
    timeLabel->setFont(Font::systemFontOfSize(12));
    timeLabel->setTextAlignment(TextAlignment::Right);
    timeLabel->setTextColor(Color::white(0.467));
    timeLabel->setBackgroundColor(Color::clear());
    timeLabel->setText(shell::getDateWith(time));
    content.addSubview(timeLabel);
    auto separator = std::make_shared<ImageView>(Rect(60, kRowHeight - 0.3, W - 60, 0.3));
    separator->setImage(Image::imageNamed("line1"));
    content.addSubview(separator);
}

void MVTInteractionViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    if (indexPath.section != 1 || dataArray_->empty() || !isLoad_) return;
    if (indexPath.row != static_cast<int>(dataArray_->size()) - 1) return;
    // The cursor is the last id the list holds: a row without one (a notice row may carry
    // none) would send a no-value and the service would start over at its first page.
    maxIdNotIncludeSelf_ = dataArray_->nextPageAfter();
    if (!maxIdNotIncludeSelf_.empty()) netGetData(std::string("maxIdNotIncludeSelf"));
}

bool MVTInteractionViewController::canEditRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return indexPath.section == 1 && indexPath.row < static_cast<int>(dataArray_->size()) &&
           !dataArray_->at(static_cast<std::size_t>(indexPath.row)).isNotice();
}

void MVTInteractionViewController::commitEditingStyle(TableView&, TableViewCellEditingStyle style,
                                                      const IndexPath& indexPath) {
    if (style == TableViewCellEditingStyle::Delete && indexPath.section == 1) deleteChat(indexPath.row);
}

std::string MVTInteractionViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&,
                                                                                            const IndexPath&) {
    return localized("删除");
}

void MVTInteractionViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTInteractionViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

// ---- Routing

std::string MVTInteractionViewController::educationServicesUrl() {
    // The page signs the user in with the name and password in its query, as that web
    // application expects. Both are escaped so that no character of them can change the
    // address; they still travel in the clear, in the address, over plain HTTP.
    auto& account = MVTAccount::sharedInstance();
    return routes::educationPage.url({}) + "?wapid=" + percentEscape(account.userName().value_or("")) +
           "&userpwd=" + percentEscape(account.password().value_or(""));
}

void MVTInteractionViewController::saveNewFriendToNative(const ConversationRow& row) {
    ContactsStore::shared().friendWroteFirst(
        ContactsCacheStore::friendEntry(valueFor(row.raw, "name"), valueFor(row.raw, "role"), valueFor(row.raw, "uid")));
}

void MVTInteractionViewController::classNotButtonClick() {
    auto& account = MVTAccount::sharedInstance();
    std::string role = centreRole();
    const bool list = role == "student" || role == "parent" || (!noticeClassIdString_.empty() && account.newNoti());
    if (list) {
        account.setNewNoti(false);
        NotificationCenter::defaultCenter().postNotification(kMarkUpside);
    }
    notices::presentNoticesFromMessages(*this, list, noticeClassIdString_);
}

void MVTInteractionViewController::showJoinClassAlert() {
    bool parent = centreRole() == "parent";
    auto weak = weakAs<AlertViewDelegate>();
    auto alert = parent ? AlertView::make("", "您的孩子没有加入班级，请让孩子加入班级", weak, localized("确定"))
                        : AlertView::make("", localized("请先加入班级，可以查看和分享更多精彩"), weak,
                                          localized("确定"), {localized("取消")});
    alert->setTag(kJoinClassAlertTag);
    alert->show();
}

void MVTInteractionViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() != kJoinClassAlertTag || index != 0 || centreRole() == "parent") return;
    presentViewController(myNavigationController::withRoot(std::make_shared<MVTInterClassViewController>()), true);
}

void MVTInteractionViewController::openChat(const ConversationRow& row) {
    if (MVTPublicMethod::isUnClassId() && row.person.uidNumber() != kServiceAccountId) {
        showJoinClassAlert();
        return;
    }
    lowerNewPm(row.unreadCount());
    // The chat opens with the row as it came, a group's named by its id.
    ConversationRow peer = row;
    if (row.type != "person") peer.person.uid = row.id;
    presentChat(std::move(peer), row.type, ChatStore::shared().makeConversationList(*dataArray_, true));
}

void MVTInteractionViewController::presentChat(ConversationRow peer, const std::string& type,
                                               std::shared_ptr<ConversationList> forwardRows) {
    auto chat = std::make_shared<MVTChatViewController>();
    chat->setForwardRecetArray(std::move(forwardRows));
    if (type != "person") {
        chat->setFieldid(std::to_string(integerValue(peer.fieldId)));
        chat->setForumid(std::to_string(integerValue(peer.forumId)));
    }
    const std::string name = peer.person.name;
    chat->setMyDict(std::move(peer));
    chat->setMsgType(type);
    chat->setTitle(name);
    auto navigation = myNavigationController::withRoot(chat);
    navigation->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentViewController(navigation, true);
}

void MVTInteractionViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.section == 0) {
        auto page = std::make_shared<MVTWebViewController>();
        auto navigation = myNavigationController::withRoot(page);
        navigation->setNavigationBarHidden(true);
        presentViewController(navigation, true);
        page->reloadUrlWithInfo(educationServicesUrl(), localized("本地信息"));
        return;
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= static_cast<int>(dataArray_->size())) return;
    const auto record = dataArray_->recordAt(static_cast<std::size_t>(indexPath.row));
    const ConversationRow& row = *record;
    if (row.sysflag == "friend-first-pm") saveNewFriendToNative(row);
    if (row.isNotice()) {
        noticeClassIdString_ = row.classId;
        classNotButtonClick();
    } else if (row.isCourseCentre()) {
        ChatStore::shared().courseCentreSeen(row.identity);
        if (courseMark_) courseMark_->removeFromSuperview();
        notices::presentCourseCentre(*this);
    } else {
        openChat(row);
    }
}
