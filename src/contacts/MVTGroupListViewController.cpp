/*
 * Draws the user's groups from the snapshot that GroupsStore holds and turns a chosen row into an
 * opened chat. getData uses the held snapshot when it has rows and otherwise goes through
 * netGetData, whose outcome comes back in reply; changes published by ContactsStore arrive in
 * groupsChanged. These paths renew groups_ and then redraw the table or, in search mode, rerun
 * searchData, which announces its result by a notification. selected_ and forwardDictionary_ carry
 * a choice from chooseRow through the confirmation alert to createANewChat. The subclass at the
 * end keeps this flow and replaces the geometry, the row drawing and the way the chat is
 * presented.
 */
#include "contacts/MVTGroupListViewController.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/GroupsStore.h"
#include "core/Routes.h"

#include "shell/ScreenOpeners.h"
#include "contacts/ContactsShared.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

using namespace platform;

MVTGroupListViewController::MVTGroupListViewController() = default;
MVTGroupListViewController::~MVTGroupListViewController() = default;

// The user id is part of the file name, so the lists of two accounts do not overwrite each other:
// id "42" gives "42_friendType_groups".
std::filesystem::path MVTGroupListViewController::cachePath(const std::string& userId) {
    return Paths::documentsDirectory() / (userId + "_friendType_groups");
}

void MVTGroupListViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    setTitle(localized("群组"));
    // The buttons and the subscription hang on this controller, so strong captures in their
    // handlers could keep it alive through itself. With the weak pointer a late call finds nothing
    // to lock and does nothing.
    auto weak = weakAs<MVTGroupListViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    // isPresent_ true means the list was pushed on a navigation stack: goback pops it and
    // createANewChat pushes onto the same stack. Such a list gets no "+" button.
    if (!isPresent_) {
        auto add = MVTPublicMethod::navigationrightBarButtonWithImage("add_nor_org");
        add->setAccessibilityLabel("+");
        add->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->newGroup();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(add));
    }
    // A group made, left, dismissed or renamed anywhere, or the list read again by another
    // screen: the store holds the list as it is now.
    contactsChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        if (auto self = weak.lock(); self && change.aboutGroupList()) self->groupsChanged();
    });
    // Runs after the subscription is in place, so a change published while the first fetch is
    // under way is not missed.
    getData();
}

// The held list decides between three cases. Not listed: ask the service and leave a search to the
// reply. Listed with rows: answer at once, without a request. Listed but empty: a search is
// answered with no rows, and the service is asked all the same.
void MVTGroupListViewController::getData() {
    groups_ = GroupsStore::shared().groups();
    // No cache, or a damaged one (set aside): the list is asked for.
    if (!groups_->listed) {
        netGetData();
        return;
    }
    if (isInteractionViewSearch_) searchData();
    if (groups_->size() > 0) {
        if (isViewLoaded() && !isInteractionViewSearch_) initmytable();
        return;
    }
    netGetData();
}

// Before the first read this is a shared empty book, so callers need no null test. Do not keep the
// reference: the next reply or store change replaces groups_ and may free the book behind it.
const GroupBook& MVTGroupListViewController::dataArray() const {
    static const GroupBook none;
    return groups_ ? *groups_ : none;
}

void MVTGroupListViewController::showHUDWithBool(bool show) {
    if (!isViewLoaded()) return;
    showWaitingOverlay(show);
}

void MVTGroupListViewController::netGetData() {
    // One request runs at a time; a call made meanwhile returns without sending, and reply clears
    // the flag.
    if (isLoading_) return;
    auto weak = weakAs<MVTGroupListViewController>();
    // The store takes the list in, keeps it and tells every open list, this one too.
    const auto sent = ContactsReads::fetchGroups([weak](const PageResult& page) {
        if (auto self = weak.lock()) self->reply(page);
    });
    if (sent != ContactsReads::FetchSent::Sent) {
        // Nothing was sent, so no reply will come to close a pulled refresh header; it is closed
        // from here after a short delay.
        RunLoop::main().performAfter(kOfflineDoneDelay, [weak] {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
        contacts::showBanner(0);
        // A search must end even when the list cannot load.
        if (isInteractionViewSearch_) searchData();
        return;
    }
    // Set after fetchGroups has returned, so this relies on the reply coming later: a reply
    // delivered inside the call would clear the flag before it is set here.
    isLoading_ = true;
    // A list loaded for a search, before the screen shows, has no overlay.
    showHUDWithBool(true);
}

void MVTGroupListViewController::reply(const PageResult& page) {
    isLoading_ = false;
    showHUDWithBool(false);
    if (!page.taken || page.received == 0) {
        // A failure, or no list of groups (a refusal, another shape or groups none of which
        // has an id is none: nothing was written), is told; a list without rows is not.
        if (!page.taken) contacts::showBanner(2);
        doneLoadingTableViewData();
        if (isInteractionViewSearch_) searchData();
        return;
    }
    // The store has already taken the page in, so the new snapshot is read from there and not
    // built from the reply.
    groups_ = GroupsStore::shared().groups();
    if (isInteractionViewSearch_) searchData();
    if (isViewLoaded() && !isInteractionViewSearch_ && page.change.any()) initmytable();
}

// The store holds the change by the time it is announced, so taking its current snapshot is enough
// and no request is made. In search mode the results are worked out again and the table is left
// alone.
void MVTGroupListViewController::groupsChanged() {
    groups_ = GroupsStore::shared().groups();
    if (isInteractionViewSearch_) return searchData();
    if (isViewLoaded()) initmytable();
}

// An empty search string gives no rows, not all of them. The notification is posted in every case,
// also with no match, so that a listener can tell the search has ended.
void MVTGroupListViewController::searchData() {
    searchArray_.clear();
    if (!searchString_.empty() && groups_)
        for (const auto& id : groups_->ids()) {
            // The id comes from this same book, so the lookup is taken to succeed. The match is a
            // plain, case-sensitive substring test: "Math" finds "Math 3" but not "math 3".
            const auto group = groups_->find(id);
            if (group->name.find(searchString_) != std::string::npos) searchArray_.push_back(ConversationRow::fromJson(group->raw));
        }
    NotificationCenter::defaultCenter().postNotification(kSearchGroupList);
}

// On a screen 568 high the table gets 504; the contacts tab's override subtracts 164 and gets 404.
double MVTGroupListViewController::tableHeight() const { return Screen::mainScreen().bounds().height() - 64; }
Color MVTGroupListViewController::tableBackground() const { return Color::rgb255(245, 245, 245); }

// The first call builds the table and later ones reload it, so it can be called for each new
// snapshot. groups_ must be renewed beforehand, because the row count and the cells are read from
// it.
void MVTGroupListViewController::initmytable() {
    if (mytableview_) {
        mytableview_->reloadData();
    } else {
        const double width = Screen::mainScreen().bounds().width();
        const double height = tableHeight();
        mytableview_ = myTableView::make({0, 0, width, height}, TableViewStyle::Plain);
        mytableview_->setBackgroundColor(tableBackground());
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
        view()->addSubview(mytableview_);
    }
    // Both branches end by closing the refresh header a second later, whether or not a pull
    // started the load.
    auto weak = weakAs<MVTGroupListViewController>();
    RunLoop::main().performAfter(kDoneLoadingDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTGroupListViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

void MVTGroupListViewController::reloadTableViewDataSource() {
    reloading_ = true;
    netGetData();
}

void MVTGroupListViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTGroupListViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

// A row's index is its position in groups_, the same position recordAt takes when the cell is
// drawn or tapped.
int MVTGroupListViewController::numberOfRowsInSection(TableView&, int) {
    return groups_ ? static_cast<int>(groups_->size()) : 0;
}

double MVTGroupListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

// With picture 35 the white disc is 39 wide at (10, 5.5) and the avatar sits at (12, 7.5), which
// leaves a rim of 2 around it. The disc must be added first to lie underneath, and corner radii of
// half the side make both round.
void MVTGroupListViewController::drawGroupRow(View& content, double picture, const Color& bar, const std::string& name) {
    const double width = Screen::mainScreen().bounds().width();
    const double frame = picture + 4;
    auto disc = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    disc->setFrame({10, (kRowHeight - frame) / 2, frame, frame});
    disc->setCornerRadius(frame / 2);
    disc->setClipsToBounds(true);
    content.addSubview(disc);
    auto icon = std::make_shared<ImageView>(Rect(12, (kRowHeight - picture) / 2, picture, picture));
    icon->setImage(Image::imageNamed("avatar-group"));
    icon->setCornerRadius(picture / 2);
    icon->setClipsToBounds(true);
    content.addSubview(icon);
    // On a screen 320 wide with picture 35 the label starts at 59 and is 241 wide, ending 20
    // before the right edge; the separator below starts at the same 59 but runs to the edge.
    auto label = std::make_shared<Label>(Rect(20 + frame, 15, width - 40 - frame, 20));
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::darkGray());
    label->setText(name);
    content.addSubview(label);
    auto stripe = std::make_shared<View>(Rect(0, 3, 3, kRowHeight - 6));
    stripe->setBackgroundColor(bar);
    content.addSubview(stripe);
    contacts::addLine(content, {20 + frame, kRowHeight - 0.5, width - 20 - frame, 0.5}, "line1");
}

// Shows the name, the field searchData matches against; the contacts tab's override shows the
// title.
void MVTGroupListViewController::drawRow(View& content, const ContactGroup& group) {
    drawGroupRow(content, 35, Color::rgb255(153, 173, 123), group.name);
}

std::shared_ptr<TableViewCell> MVTGroupListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                  const IndexPath& indexPath) {
    auto cell = contacts::emptyCell(tableView);
    cell->setBackgroundColor(Color::clear());
    // Without a book or a record for this row the cell is returned blank.
    if (auto group = groups_ ? groups_->recordAt(static_cast<std::size_t>(indexPath.row)) : nullptr)
        drawRow(*cell->contentView(), *group);
    return cell;
}

void MVTGroupListViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    chooseRow(indexPath.row);
}

void MVTGroupListViewController::chooseRow(int row) {
    // A negative row is turned away before the cast, since -1 as std::size_t would become a huge
    // index.
    const auto group = row >= 0 && groups_ ? groups_->recordAt(static_cast<std::size_t>(row)) : nullptr;
    if (!group) return;
    // The chat is opened with the group's row as the list gave it.
    selected_ = group;
    // The alert's answer comes later, in alertViewClickedButtonAtIndex. selected_ keeps the record
    // until then, even if a store change replaces groups_ meanwhile.
    if (forwardDictionary_) {
        auto alert = AlertView::make(localized("转发给") + ":", group->title, weakAs<AlertViewDelegate>(),
                                     localized("取消"), {localized("确定")});
        alert->setTag(kForwardAlertTag);
        alert->show();
        return;
    }
    createANewChat();
}

void MVTGroupListViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The join-class alert raised by newGroup answers to this same delegate, so it is tried first,
    // and a true result ends the call.
    if (contacts::joinClassAnswer(alert, index, *this)) return;
    // Index 1 is the confirm button, which follows cancel. Another answer opens nothing and leaves
    // selected_ as it was.
    if (alert.tag() == kForwardAlertTag && index == 1) createANewChat();
}

void MVTGroupListViewController::createANewChat() {
    if (!selected_) return;
    shell::ChatOpening opening;
    opening.myDict = ConversationRow::fromJson(selected_->raw);
    opening.msgType = "forum";
    if (forwardDictionary_) opening.forwardDictionary = ChatMessage::forwarded(forwardDictionary_->raw);
    opening.forumid = selected_->forumId;
    opening.fieldid = selected_->fieldId;
    auto chat = shell::openChat(opening);
    if (!chat) return;
    chat->setTitle(selected_->title);
    // A pushed list puts the chat on its own stack. Otherwise the chat becomes the root of a new
    // stack, handed to presentChat so that the subclass can choose who presents it.
    if (isPresent_) {
        if (navigationController()) navigationController()->pushViewController(chat, true);
        return;
    }
    auto navigation = myNavigationController::withRoot(chat);
    navigation->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentChat(navigation);
}

void MVTGroupListViewController::presentChat(const std::shared_ptr<ViewController>& navigation) {
    presentViewController(navigation, true);
}

void MVTGroupListViewController::newGroup() {
    if (MVTPublicMethod::isUnClassId()) {
        contacts::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    auto picker = std::make_shared<MVTSelectMemberViewController>();
    picker->setWhereFrom(MVTSelectMemberViewController::kGroupNew);
    picker->setIspresent(true);
    contacts::presentInNavigation(*this, picker);
}

void MVTGroupListViewController::goback() {
    // Pairs with beginLogPageView in viewDidLoad, and stands before the navigation test so that
    // the page view is closed even without a navigation controller.
    StatisticsKit::shared().endLogPageView(kPageName);
    auto* navigation = navigationController();
    if (!navigation) return;
    if (isPresent_)
        navigation->popViewController(true);
    else
        navigation->dismissViewController(true);
}

// ---- The contacts tab's variant

double MVTGroupListContactViewController::tableHeight() const { return Screen::mainScreen().bounds().height() - 164; }
Color MVTGroupListContactViewController::tableBackground() const { return Color::clear(); }

// With picture 30 the disc is 34 wide, so the text starts at 54 instead of 59.
void MVTGroupListContactViewController::drawRow(View& content, const ContactGroup& group) {
    drawGroupRow(content, 30, Color::rgb255(147, 178, 121), group.title);
}

void MVTGroupListContactViewController::presentChat(const std::shared_ptr<ViewController>& navigation) {
    // The owner is held weakly, so this list does not keep it alive; if it was not set or is gone,
    // the chat is not shown.
    if (auto owner = pDelegate_.lock()) owner->presentViewController(navigation, true);
}
