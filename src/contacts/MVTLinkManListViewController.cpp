/*
 * Runs a contact list whose sections fold and unfold, fed from the contacts store's cached
 * receivers and, when that cache is missing, empty or damaged, from the service. getData decides
 * by the state of the cache, netGetData asks for a new list, netReply sorts the outcomes, and
 * dealWithData turns the result into the sections the table draws. The same object can also work
 * without a table as a search source for another screen, and then answers by posting
 * kSearchLinkManList. shown_ holds the sections and open_ one flag for each of them, so the two
 * have to be replaced together; loading_ keeps a second fetch from starting while one is under
 * way. Searching lays a second controller's view over the table, and a chat opened from here can
 * later make the list close itself when it appears again.
 */
#include "contacts/MVTLinkManListViewController.h"
#include "core/Routes.h"

#include "shell/ScreenOpeners.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/ContactsShared.h"
#include "contacts/MVTNewFriendViewController.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "contacts/MVTSearchViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Contact.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/AppTabBar.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/JsonText.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

MVTLinkManListViewController::MVTLinkManListViewController() = default;
MVTLinkManListViewController::~MVTLinkManListViewController() = default;

// Read from the account at each call and not stored, so the list follows whatever account is
// current.
std::string MVTLinkManListViewController::userId() const { return contacts::accountUserId(); }
std::string MVTLinkManListViewController::role() const { return contacts::accountRole(); }

// ---- Screen

namespace {

// A list's root view that says when it arrives in a window.
class ListRootView : public View {
public:
    using View::View;
    std::function<void()> arrived;
    // A move out of a window also ends up here; the test on window() lets only arrivals through.
    void didMoveToWindow() override {
        View::didMoveToWindow();
        if (window() && arrived) arrived();
    }
};

}  // namespace

void MVTLinkManListViewController::loadView() {
    auto root = std::make_shared<ListRootView>(Window::controllerFrame());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The root view belongs to this controller, so a strong capture in its callback would keep
    // both alive for good.
    auto weak = weakAs<MVTLinkManListViewController>();
    root->arrived = [weak] {
        // After the move: the view the list is put into may be shown only then.
        RunLoop::main().post([weak] {
            // By the time the posted block runs, the controller may be gone, the alert already
            // shown or the list hidden again, so all three are tested here and not when the view
            // arrives.
            auto self = weak.lock();
            if (self && !self->pendingAlert_.empty() && self->listOnScreen()) self->alertOnScreen(self->pendingAlert_);
        });
    };
    setView(root);
}

// Being in a window is not enough: a hidden or fully transparent view anywhere up the chain hides
// the list too, so each superview is checked up to the top. Views lying over the list are not
// considered.
bool MVTLinkManListViewController::listOnScreen() {
    if (!isViewLoaded() || !view()->window()) return false;
    for (const View* v = view().get(); v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0) return false;
    return true;
}

void MVTLinkManListViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    const Rect screen = Screen::mainScreen().bounds();
    contentView_ = std::make_shared<View>(Rect(0, 0, screen.width(), screen.height() - 64));
    contentView_->setBackgroundColor(Color::clear());
    view()->addSubview(contentView_);
    loading_ = false;
    if (ispresent_) initTitleView();

    // Has to be set before the first getData or initmytableview: the heights of the table and of
    // the search overlay are both derived from it.
    hightForTableView_ = view()->frame().height() - 44 - SDH;
    searchBar_ = std::make_shared<SearchBar>(Rect(0, 0, screen.width(), 40));
    searchBar_->setPlaceholder(localized("请输入联系人姓名"));
    searchBar_->setDelegate(weakAs<SearchBarDelegate>());
    searchView_ = std::make_shared<View>(Rect(0, 0, screen.width(), 41));
    searchView_->addSubview(searchBar_);
    auto line = std::make_shared<ImageView>(Rect(0, 40, screen.width(), 1));
    line->setImage(Image::imageNamed("line_10"));
    line->setTag(kSearchLineTag);
    searchView_->addSubview(line);
    // Allows getData to fetch when the cache is missing. netReply clears it once a reply has come,
    // and from then on a cache that stays missing no longer makes a list with a screen ask again.
    fistGetData_ = true;
    contentView_->addSubview(searchView_);

    // The sections may have been asked for before the view loaded; then only the table is still to
    // be made, and no second round through the cache is needed.
    if (sectionsCreated_)
        initmytableview();
    else
        getData();

    // A friend accepted or removed anywhere, or the list read again by another screen: the
    // store holds the list as it is now, and the sections are built from it again.
    auto weak = weakAs<MVTLinkManListViewController>();
    // Only changes about receivers matter here. The callback holds the list weakly, so a change
    // told after the list is gone does nothing.
    contactsToken_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        if (auto self = weak.lock(); self && change.aboutReceivers()) self->receiversChange(change);
    });
}

void MVTLinkManListViewController::initTitleView() {
    setTitle(localized("联系人"));
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setAccessibilityLabel(localized("返回"));
    auto weak = weakAs<MVTLinkManListViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    // A parent gets no button for adding friends; the early return leaves the right side of the
    // bar empty.
    if (role() == "parent") {
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    auto add = MVTPublicMethod::navigationrightBarButton(localized("添加好友"));
    add->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->addFriend();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(add));
}

void MVTLinkManListViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    // The second chance for an alert that alertOnScreen held back, next to the root view's arrival
    // in a window. Whichever comes first clears the text, so the alert is shown once.
    if (!pendingAlert_.empty() && listOnScreen()) alertOnScreen(pendingAlert_);
    // Only a mark made earlier by viewForHeaderInSection is put back here; none is created.
    // Without a new request the mark is dropped, and the next header drawn with one makes it
    // afresh.
    if (MVTAccount::sharedInstance().newApply()) {
        if (markView_ && newFriendButton_) newFriendButton_->addSubview(markView_);
    } else if (markView_) {
        markView_->removeFromSuperview();
        markView_.reset();
    }
    // Set by didmissView while the chat was in front. The list can close only now, when it is the
    // screen showing again.
    if (isGoBack_ && !isFormInreractionClick_) {
        // Once: a chat opened from here sent the user to the message centre.
        isGoBack_ = false;
        if (auto tabs = AppTabBar::shown()) {
            tabs->setSelectedIndex(1);
            // itemCliced expects the button that was tapped, so a temporary one is passed with the
            // same number as the index selected above.
            Button button;
            button.setTag(1);
            tabs->itemCliced(button);
        }
        if (navigationController()) navigationController()->dismissViewController(false);
    }
}

// Safe to call repeatedly: the first call makes the table, later ones reload it, and each one also
// schedules the end of a running pull.
void MVTLinkManListViewController::initmytableview() {
    ++tableBuildCount_;
    if (mytableview_) {
        mytableview_->reloadData();
    } else {
        const double width = Screen::mainScreen().bounds().width();
        // With hightForTableView_ at 560, a presented list gets a table 515 high and an embedded
        // one 471.
        const double height = hightForTableView_ - (ispresent_ ? 45 : 89);
        // Just below the search bar and its one point line: a bar 40 high puts the table at 41,
        // the height of searchView_.
        const double top = (searchBar_ ? searchBar_->frame().height() : 40) + 1;
        mytableview_ = myTableView::make({0, top, width, height}, TableViewStyle::Plain);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        if (headView_) mytableview_->setTableHeaderView(headView_);
        if (contentView_) contentView_->addSubview(mytableview_);
        // The table may arrive while a search is already open; added last, it would cover the
        // search overlay.
        if (searchListView_ && contentView_) contentView_->bringSubviewToFront(searchListView_->view());
    }
    // A list used for selecting has no pull-to-refresh. The second test keeps reloads from adding
    // another header, so whoever drops the table must also reset refreshHeaderView_.
    if (!isSelect_ && !refreshHeaderView_) addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    auto weak = weakAs<MVTLinkManListViewController>();
    RunLoop::main().performAfter(kDoneLoadingDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTLinkManListViewController::reloadTable() {
    if (mytableview_) mytableview_->reloadData();
}

// ---- Data

void MVTLinkManListViewController::getData() {
    // Set before anything has been fetched: from here on receiversChange reacts to the store, even
    // if this call only sends a request.
    sectionsCreated_ = true;
    const auto book = ContactsStore::shared().receivers();
    if (book->state == ReceiverBook::State::Missing && !fistGetData_ && !isFormInreractionClick_) {
        // The cache is still missing after a reply: show what there is, ask nothing.
        if (isViewLoaded()) {
            MVTPublicMethod::stopWaitAnimation(view());
            initmytableview();
        }
        return;
    }
    // What the app writes for a list it has none of.
    if (book->state == ReceiverBook::State::Missing || book->state == ReceiverBook::State::Empty) {
        // An instance without a screen asks again only once after a reply.
        if (!fistGetData_ && isFormInreractionClick_ && refetchedAfterReply_) {
            // The search source has asked twice and still has no cache, so the screen waiting for
            // it gets an empty answer in place of a third request.
            endSearchWithoutReply();
            return;
        }
        netGetData();
        return;
    }
    if (book->state == ReceiverBook::State::Damaged) {
        // A damaged cache (cut short, not JSON, a refusal kept by an older version) is set
        // aside and the list pulled again: it would otherwise leave the list empty for good.
        ContactsStore::shared().setDamagedReceiversAside();
        netGetData();
        return;
    }
    // Tells a cached object without sections, which still gets a table, from other contents
    // without sections, which leave the view as it is.
    const bool isObject = book->object.is_object();
    // The store gives sections for every listed book: the ones shown are let go first, so
    // that a list built anew takes the memory of the one it replaces.
    if (isObject) shown_.reset();
    // While shown_ is null, sections() answers with an empty list, so code that reads it during
    // the rebuild finds no rows and no dangling pointer.
    dealWithData(ContactsStore::shared().receiverSections(blankBeforeTeacherCount()));
    // A parent's cached list may hold no section at all: an empty table still shows, so
    // that a pull can ask the service again.
    if ((!sections().empty() || isObject) && !isInteractionViewSearch_ && isViewLoaded()) initmytableview();
}

void MVTLinkManListViewController::netGetData() {
    // One fetch at a time: a call during a running load is dropped, and that load's reply serves
    // both callers.
    if (loading_) return;
    // Raised before the fetch is started, so that a reply delivered during the call could lower it
    // again without being overwritten.
    loading_ = true;
    auto weak = weakAs<MVTLinkManListViewController>();
    const auto sent = ContactsReads::fetchReceivers([weak](ContactsReads::ReceiversFetch outcome) {
        if (auto self = weak.lock()) self->netReply(outcome);
    });
    // Nothing was sent, so everything netReply would have ended is ended here: the wait animation,
    // the loading flag, the pull and a waiting search. Only the offline case tells the user why.
    if (sent != ContactsReads::FetchSent::Sent) {
        if (sent == ContactsReads::FetchSent::Offline) shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        if (isViewLoaded()) MVTPublicMethod::stopWaitAnimation(view());
        loading_ = false;
        doneLoadingTableViewData();
        endSearchWithoutReply();
        return;
    }
    // Skipped while the view already shows the wait animation, so that two waiting signs are not
    // shown at once.
    if (showsRefreshingOverlay() && isViewLoaded() && !MVTPublicMethod::isShowingAnimation(view())) {
        contacts::showProgress(hud_, view(), true);
        hud_->setLabelText(localized("正在刷新"));
    }
}

void MVTLinkManListViewController::hideWaitingOverlay() {
    // Uses the same test as netGetData: while the wait animation runs, the overlay is left alone.
    if (!isViewLoaded() || !MVTPublicMethod::isShowingAnimation(view())) contacts::showProgress(hud_, nullptr, false);
}

void MVTLinkManListViewController::netReply(ContactsReads::ReceiversFetch outcome) {
    using Fetch = ContactsReads::ReceiversFetch;
    // Returns before fistGetData_ is touched: a fetch that failed does not count as a reply, and a
    // missing cache may be asked for again.
    if (outcome == Fetch::Failed) {
        netFailed();
        return;
    }
    loading_ = false;
    // The order of these two steps matters. The first reply finds fistGetData_ true and only
    // clears it; the second finds it false and sets refetchedAfterReply_, which is the stop for a
    // search source in getData. Swapped, the very first reply would already count as the second.
    if (fistGetData_ == false) refetchedAfterReply_ = true;
    fistGetData_ = false;
    hideWaitingOverlay();
    if (outcome == Fetch::Nothing) {
        doneLoadingTableViewData();
        endSearchWithoutReply();
        alertOnScreen(localized("暂无私信接收人"));
        return;
    }
    // A refusal is told as a failure. A reply that is no dictionary at all is not used
    // either: the list shows what it had, or, having nothing, says it is empty.
    if (outcome == Fetch::Refused) {
        netFailed();
        return;
    }
    // Only a listed reply replaces the sections. For the remaining outcome the test below judges
    // the list held before.
    if (outcome == Fetch::Listed) dealWithData(ContactsStore::shared().receiverSections(blankBeforeTeacherCount()));
    // getData goes back to the store's book and builds the table from it, so a list from the
    // service and one from the cache are shown by the same steps.
    if (!sections().empty()) {
        getData();
        return;
    }
    // Ends the pull on the old table, before that table is taken away below.
    doneLoadingTableViewData();
    endSearchWithoutReply();
    if (isViewLoaded()) {
        MVTPublicMethod::stopWaitAnimation(view());
        if (mytableview_) mytableview_->removeFromSuperview();
        mytableview_.reset();
        // Without this, initmytableview would take the old header for a present one, and the new
        // table could not be pulled to refresh.
        refreshHeaderView_.reset();
        initmytableview();
        alertOnScreen(localized("暂无同学和好友"));
    }
}

// The message is taken by value on purpose: callers pass pendingAlert_ itself, and clearing it
// below would empty a reference before the alert is made.
void MVTLinkManListViewController::alertOnScreen(std::string message) {
    // Held back only when there is a view that can't be seen; an instance without a loaded view
    // shows the alert at once. One text is kept, so a later message replaces an earlier one.
    if (isViewLoaded() && !listOnScreen()) {
        pendingAlert_ = message;
        return;
    }
    pendingAlert_.clear();
    AlertView::make("", message, {}, localized("确定"))->show();
}

void MVTLinkManListViewController::netFailed() {
    hideWaitingOverlay();
    // Lowered here because a failed fetch leaves netReply before its own reset; otherwise no
    // further fetch could start.
    loading_ = false;
    contacts::showBanner(2);
    doneLoadingTableViewData();
    endSearchWithoutReply();
}

void MVTLinkManListViewController::endSearchWithoutReply() {
    // A screen searching through this list waits for the post: it comes, empty, also
    // when the list could not be fetched.
    if (!isInteractionViewSearch_) return;
    // Emptied before the post, so that an observer reading the array does not take the hits of an
    // earlier search for the answer.
    linkManListSearchArray_.clear();
    NotificationCenter::defaultCenter().postNotification(kSearchLinkManList);
}

void MVTLinkManListViewController::dealWithData(std::shared_ptr<const ContactSections> sections) {
    // No sections means no change: what is shown, and which sections are open, stays as it was.
    if (!sections) return;
    shown_ = std::move(sections);
    // All sections start folded, with one flag for each. isOpen and btnClick check their index
    // against this length, so it has to follow shown_ at each replacement.
    open_.assign(shown_->count(), 0);
    sectionsCreated_ = true;
    // A search source reports the people in the order the list gave them.
    if (isInteractionViewSearch_) searchData();
    sectionsTaken();
}

// Serves two kinds of caller: the list's own search bar uses the returned hits, while a screen
// searching through this list gets them as conversations in linkManListSearchArray_, filled before
// the post that announces them.
std::vector<ContactHit> MVTLinkManListViewController::searchData() {
    auto hits = searchContactSections(sections(), searchString_, isInteractionViewSearch_);
    if (isInteractionViewSearch_) {
        linkManListSearchArray_ = contactHitConversations(hits);
        NotificationCenter::defaultCenter().postNotification(kSearchLinkManList);
    }
    return hits;
}

void MVTLinkManListViewController::receiversChange(const ContactsChange&) {
    // A list that built no sections yet builds them when it loads; a search source builds
    // them for its own search.
    if (!sectionsCreated_ || isInteractionViewSearch_) return;
    // The sections open stay open.
    std::vector<std::string> open;
    // Remembered by title and not by index, because sections may come, go or move. If A and B are
    // listed with only B open and A then disappears, B moves from index 1 to 0 and is still found.
    for (std::size_t i = 0; i < sections().count(); ++i)
        if (isOpen(static_cast<int>(i))) open.push_back(sections().titleAt(i));
    // dealWithData folds everything again, which is why the titles are collected before this call
    // and applied after it.
    getData();
    for (std::size_t i = 0; i < open_.size(); ++i)
        if (std::find(open.begin(), open.end(), sections().titleAt(i)) != open.end()) open_[i] = 1;
    // The table getData may have drawn had all sections folded; this draws it again with the
    // restored flags.
    if (isViewLoaded()) initmytableview();
}

// ---- Table

const ContactSections& MVTLinkManListViewController::sections() const {
    // Lets callers use the result without a null test. The reference must not be kept across
    // getData or dealWithData, since both can let go of the sections it points into.
    static const ContactSections none;
    return shown_ ? *shown_ : none;
}

std::string MVTLinkManListViewController::sectionTitle(int section) const {
    return section < 0 ? "" : sections().titleAt(static_cast<std::size_t>(section));
}

bool MVTLinkManListViewController::isOpen(int section) const {
    // An index outside open_ counts as folded, which covers a list that has no sections yet.
    return section >= 0 && static_cast<std::size_t>(section) < open_.size() && open_[static_cast<std::size_t>(section)];
}

std::shared_ptr<const Contact> MVTLinkManListViewController::contactAt(const IndexPath& indexPath) const {
    // Tested before the casts: -1 turned into an unsigned index would become a huge number.
    if (indexPath.section < 0 || indexPath.row < 0) return nullptr;
    return sections().at(static_cast<std::size_t>(indexPath.section), static_cast<std::size_t>(indexPath.row));
}

int MVTLinkManListViewController::numberOfSectionsInTableView(TableView&) {
    return static_cast<int>(sections().count());
}

int MVTLinkManListViewController::numberOfRowsInSection(TableView&, int section) {
    // Folding works through this count alone: a folded section keeps its contacts but reports no
    // rows, so opening it needs only a reload.
    return isOpen(section) ? static_cast<int>(sections().rows(static_cast<std::size_t>(section))) : 0;
}

double MVTLinkManListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }
double MVTLinkManListViewController::heightForHeaderInSection(TableView&, int) { return kHeaderHeight; }

// Draws what both kinds of header share. The title label is handed back on request, so that
// viewForHeaderInSection can read and move it.
std::shared_ptr<View> MVTLinkManListViewController::makeHeader(int section, std::shared_ptr<Label>* titleLabel) {
    const double width = Screen::mainScreen().bounds().width();
    auto header = std::make_shared<View>(Rect(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(Color::rgb255(244, 249, 243));
    header->setAlpha(0.9);
    contacts::addLine(*header, {0, kHeaderHeight - 1, width, 1});
    auto title = std::make_shared<Label>(Rect(30, 15, 200, 20));
    title->setFont(Font::systemFontOfSize(14));
    title->setBackgroundColor(Color::clear());
    title->setText(sectionTitle(section));
    header->addSubview(title);
    if (titleLabel) *titleLabel = title;
    return header;
}

std::shared_ptr<View> MVTLinkManListViewController::viewForHeaderInSection(TableView&, int section) {
    const double width = Screen::mainScreen().bounds().width();
    std::shared_ptr<Label> title;
    auto header = makeHeader(section, &title);
    auto weak = weakAs<MVTLinkManListViewController>();
    // This section is recognised by its translated title. Its header opens the friend requests
    // when tapped, has no count or triangle, and returns before the folding button is made.
    if (title->text() == localized("新的好友")) {
        title->setFrame({50, 5, width - 100, 40});
        auto icon = std::make_shared<ImageView>(Rect(10, 10, 30, 30));
        icon->setImage(Image::imageNamed("interaction_newFriend"));
        icon->setCornerRadius(6);
        icon->setClipsToBounds(true);
        header->addSubview(icon);
        auto arrow = std::make_shared<ImageView>(Rect(width - 20, 17.5, 8, 15));
        arrow->setImage(Image::imageNamed("nhw_jian@2x.png"));
        header->addSubview(arrow);
        // A new button for each drawing of the header; the member points to the latest, which is
        // where viewDidAppear puts the mark back.
        newFriendButton_ = std::make_shared<Button>(Rect(0, 0, width, kHeaderHeight));
        newFriendButton_->setTag(section);
        newFriendButton_->setAccessibilityLabel(localized("新的好友"));
        newFriendButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->newFriend();
        });
        header->addSubview(newFriendButton_);
        if (MVTAccount::sharedInstance().newApply()) {
            // The mark is made once and reused, moving to the newest button each time the header
            // is drawn.
            if (!markView_) {
                markView_ = std::make_shared<View>(Rect(35, 8, 10, 10));
                markView_->setBackgroundColor(Color::red());
                markView_->setBorderColor(Color::red());
                markView_->setBorderWidth(0.5);
                markView_->setCornerRadius(5.2);
            }
            newFriendButton_->addSubview(markView_);
        } else if (markView_) {
            markView_->removeFromSuperview();
            markView_.reset();
        }
        return header;
    }
    auto count = std::make_shared<Label>(Rect(width - 60, 15, 50, 20));
    count->setTextAlignment(TextAlignment::Right);
    count->setFont(Font::systemFontOfSize(14));
    // Reads the list directly, without a range check, so section has to be one that
    // numberOfSectionsInTableView counted.
    count->setText(sections().list[static_cast<std::size_t>(section)].countText);
    header->addSubview(count);
    auto button = std::make_shared<Button>(Rect(0, 0, width, kHeaderHeight));
    // The tag is how btnClick learns which section was tapped; the button spans the whole header,
    // so a tap anywhere on it folds or unfolds.
    button->setTag(section);
    button->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock()) self->btnClick(static_cast<Button&>(sender));
    });
    header->addSubview(button);
    bool open = isOpen(section);
    auto triangle = Image::imageNamed(open ? "tri_03" : "tri2_03");
    // A size to go on with when the image can't be loaded, so the centring below still works: in a
    // header 50 high, a mark 10 high starts at 20.
    Size size = triangle ? triangle->size() : Size{10, 10};
    auto mark = std::make_shared<ImageView>(Rect(10, (kHeaderHeight - size.height) / 2, size.width, size.height));
    mark->setImage(triangle);
    mark->setAccessibilityIdentifier(open ? "tri_03" : "tri2_03");
    header->addSubview(mark);
    return header;
}

void MVTLinkManListViewController::btnClick(Button& button) {
    auto index = static_cast<std::size_t>(button.tag());
    // Guards against a header drawn for a longer list than the present one. A negative tag is
    // caught too, as the cast makes it very large.
    if (index >= open_.size()) return;
    open_[index] = !open_[index];
    reloadTable();
}

std::shared_ptr<TableViewCell> MVTLinkManListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                    const IndexPath& indexPath) {
    auto cell = contacts::emptyCell(tableView);
    cell->setBackgroundColor(Color::clear());
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    const auto person = contactAt(indexPath);
    // The table needs a cell in any case, so a row without a contact gets a blank one.
    if (!person) return cell;
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    auto name = std::make_shared<Label>(Rect(80, 20, width - 120, 20));
    name->setFont(Font::systemFontOfSize(14));
    name->setTextColor(Color::rgb255(37, 52, 33));
    name->setText(person->name);
    content.addSubview(name);
    const Person who = person->person();
    auto avatar = contacts::addAvatar(content, {20, 10}, std::to_string(who.uidNumber()), person->role, false);
    avatar->setAccessibilityHint(who.uid);
    contacts::addLine(content, {60, 59, width - 60, 1});
    return cell;
}

void MVTLinkManListViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // The row's tap reads the record the row draws.
    const auto person = contactAt(indexPath);
    if (!person) return;
    // The system contact leads to a chat and not to a profile. A presented list opens the chat
    // itself; an embedded one leaves it to its delegate, and without a delegate the tap does
    // nothing.
    if (person->role == "system") {
        if (ispresent_) {
            openSystemChat(openerEntry(*person));
        } else if (auto delegate = delegate_.lock()) {
            delegate->showNewChat(openerEntry(*person));
        }
        return;
    }
    chooseNamed(*person);
}

void MVTLinkManListViewController::openSystemChat(const Person& person) { openChatWith(person); }

void MVTLinkManListViewController::openChatWith(const Person& person, bool toMessages) {
    if (toMessages)
        if (auto tabs = AppTabBar::shown()) {
            tabs->setSelectedIndex(1);
            Button button;
            button.setTag(1);
            tabs->itemCliced(button);
        }
    auto weak = weakAs<MVTLinkManListViewController>();
    // Listens for the wish to go back while the chat is open. The chain is didmissView, which sets
    // isGoBack_, then viewDidAppear, which switches the tab and closes the list.
    goBackToken_ = NotificationCenter::defaultCenter().addObserver(kGoBackWhenRoleIsParent, [weak](const Notification&) {
        if (auto self = weak.lock()) self->didmissView();
    });
    shell::ChatOpening opening;
    opening.myDict = ConversationRow::fromJson(person.raw);
    opening.msgType = "person";
    auto chat = shell::openChat(opening);
    if (!chat) return;
    chat->setTitle(person.name);
    contacts::presentInNavigation(presenter(), chat);
}

void MVTLinkManListViewController::didmissView() {
    // An embedded list has nothing of its own to close, so it ignores the notification.
    if (!ispresent_) return;
    goBackToken_.reset();
    isGoBack_ = true;
}

std::shared_ptr<ViewController> MVTLinkManListViewController::profilePage(const Person& person) {
    auto page = shell::openPersonDetail(ProfileUser::fromJson(person.raw), "linkMan");
    // Callers can get null when no page could be opened.
    if (!page) return nullptr;
    page->view()->setAccessibilityValue("push");
    return page;
}

void MVTLinkManListViewController::chooseNamed(const Contact& person) {
    if (navigationController()) navigationController()->pushViewController(profilePage(openerEntry(person)), true);
}

void MVTLinkManListViewController::newFriend() {
    auto requests = std::make_shared<MVTNewFriendViewController>();
    presenter().presentViewController(myNavigationController::withRoot(requests), true);
}

void MVTLinkManListViewController::addFriend() {
    // Here the alert to join a class takes the place of the friend search; its answer comes back
    // through alertViewClickedButtonAtIndex.
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    auto search = std::make_shared<MVTSearchFriendViewController>();
    search->setWhereFrom("addressList");
    presenter().presentViewController(myNavigationController::withRoot(search), true);
}

void MVTLinkManListViewController::showJoinClassAlert() { contacts::showJoinClassAlert(weakAs<AlertViewDelegate>()); }

void MVTLinkManListViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    contacts::joinClassAnswer(alert, index, presenter());
}

void MVTLinkManListViewController::groupList() {
    if (auto delegate = delegate_.lock()) delegate->groupList();
}

void MVTLinkManListViewController::goback() {
    // Closes the page view that viewDidLoad began under the same name.
    StatisticsKit::shared().endLogPageView(kPageName);
    if (navigationController()) navigationController()->dismissViewController(true);
}

// ---- Search

void MVTLinkManListViewController::makeSearchOverlay(const std::string& kind, const std::vector<Person>& selected) {
    // One overlay for each search: tapping into the bar again keeps the one with its results,
    // until cancelSearchBar lets it go.
    if (searchListView_) return;
    searchListView_ = std::make_shared<MVTSearchViewController>();
    searchListView_->setMyDelegate(weakAs<SearchListDelegate>());
    searchListView_->setWhereSearch(kind);
    searchListView_->setSelectedArray(selected);
    searchListView_->setDataArray(std::vector<ConversationRow>());
    const double width = Screen::mainScreen().bounds().width();
    // With hightForTableView_ at 560 the overlay is 520 high in a presented list and 480 in an
    // embedded one, starting right under the 40 point bar.
    const double height = hightForTableView_ - (ispresent_ ? 40 : 80);
    searchListView_->view()->setFrame({0, 40, width, height});
    if (contentView_) contentView_->addSubview(searchListView_->view());
}

void MVTLinkManListViewController::searchBarTextDidBeginEditing(SearchBar&) {
    isSearching_ = true;
    if (cancel_) cancel_->setHidden(false);
    // The table stays still under the overlay until cancelSearchBar turns scrolling on again.
    if (mytableview_) mytableview_->setScrollEnabled(false);
    makeSearchOverlay("linkMan");
    showNagView(false);
}

// false enters the search layout, with the navigation bar hidden and the cancel button beside a
// shorter search bar; true restores the normal one.
void MVTLinkManListViewController::showNagView(bool show) {
    const Rect screen = Screen::mainScreen().bounds();
    const bool chinese = InternationalControl::userLanguage() == InternationalControl::kChinese;
    auto weak = weakAs<MVTLinkManListViewController>();
    // Made on the first search and kept; leaving a search only takes it out of its superview.
    if (!show && !cancel_) {
        cancel_ = std::make_shared<Button>(Rect(0, 0, 44, 30));
        cancel_->setAccessibilityLabel(localized("取消"));
        auto label = std::make_shared<Label>(Rect(0, 0, 44, 30));
        label->setText(localized("取消"));
        label->setFont(Font::systemFontOfSize(14));
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::rgb255(55, 152, 28));
        label->setTag(1);
        cancel_->addSubview(label);
        cancel_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->cancelSearchBar();
        });
    }
    auto* navigation = navigationController();
    // The block captures this function's locals by reference, so it relies on being run before the
    // function returns.
    animate(kSearchSlide, [&] {
        if (!show) {
            if (navigation) navigation->setNavigationBarHidden(true, true);
            if (contentView_) contentView_->setFrame({0, navigation && SDH > 0 ? 20.0 : 0.0, screen.width(), screen.height() - 20});
            // The label needs more room in languages other than Chinese. On a screen 320 wide the
            // button starts at 265 and is 44 wide for Chinese, otherwise at 255 and 54 wide; the
            // search bar below is cut to 270 or 260 to match.
            Rect frame = chinese ? Rect(screen.width() - 55, 5, 44, 30) : Rect(screen.width() - 65, 5, 54, 30);
            cancel_->setFrame(frame);
            if (auto label = cancel_->viewWithTag(1)) label->setFrame({0, 0, frame.width(), frame.height()});
            if (searchBar_) searchBar_->setFrame({0, 0, screen.width() - (chinese ? 50 : 60), 40});
            if (searchView_) searchView_->addSubview(cancel_);
        } else {
            if (navigation) navigation->setNavigationBarHidden(false, true);
            if (searchBar_) searchBar_->resignFirstResponder();
            // The same frame viewDidLoad gave the content view, undoing the search layout.
            if (contentView_) contentView_->setFrame({0, 0, screen.width(), screen.height() - 64});
            if (cancel_) cancel_->removeFromSuperview();
            if (searchBar_) searchBar_->setFrame({0, 0, screen.width(), 44});
        }
    });
}

void MVTLinkManListViewController::searchBarSearchButtonClicked(SearchBar& bar) {
    isSearching_ = true;
    StatisticsKit::shared().beginLogPageView(kSearchPageName);
    bar.resignFirstResponder();
    searchString_ = bar.text();
    const auto hits = searchData();
    // Results go to the overlay and the table beneath is left as it is. With no hits the overlay
    // stays open, so the user can change the text and search again.
    if (!hits.empty() && searchListView_) {
        searchListView_->setDataArray(contactHitConversations(hits));
        searchListView_->view()->setBackgroundColor(Color::whiteColor());
        searchListView_->updateTableView();
        return;
    }
    if (mytableview_) mytableview_->setHidden(false);
    AlertView::make(localized("提示"), localized("没有找到该联系人"), {}, localized("确定"))->show();
}

void MVTLinkManListViewController::cancelSearchBar() {
    isSearching_ = false;
    if (searchView_)
        if (auto line = searchView_->viewWithTag(kSearchLineTag)) line->setHidden(false);
    if (mytableview_) mytableview_->setScrollEnabled(true);
    showNagView(true);
    if (searchBar_) searchBar_->setText("");
    // Taken off the screen before the controller is let go; the reset alone would not remove the
    // view from contentView_. A null searchListView_ is also what allows makeSearchOverlay to
    // build a fresh overlay next time.
    if (searchListView_) searchListView_->view()->removeFromSuperview();
    searchListView_.reset();
    if (mytableview_) mytableview_->setHidden(false);
}

void MVTLinkManListViewController::pushInformation(const ConversationRow& row) {
    const Person person = row.foundPerson();
    // A delegate, when there is one, opens the chat in its own way; only a list without one opens
    // it here.
    if (auto delegate = delegate_.lock()) {
        delegate->showNewChat(person);
        return;
    }
    openChatWith(person);
}

// ---- Pull-to-refresh

void MVTLinkManListViewController::reloadTableViewDataSource() {
    netGetData();
    // Raised after netGetData, which may already have ended the pull when nothing could be sent;
    // that end came too early to count, so the test below repeats it. If a load is running, its
    // reply ends the pull.
    reloading_ = true;
    // The load may have ended at once (offline): the pull ends with it.
    if (!loading_) doneLoadingTableViewData();
}

// Reached from the failure paths as well, where there may be no table yet, so the pointer passed
// on can be null.
void MVTLinkManListViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

void MVTLinkManListViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // Only the list's own table moves the refresh header; scrolling reported by another view is
    // ignored.
    if (&scrollView == mytableview_.get()) refreshHeaderDidScroll(scrollView);
}

void MVTLinkManListViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (&scrollView == mytableview_.get()) refreshHeaderDidEndDragging(scrollView);
}
