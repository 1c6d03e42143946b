/*
 * Shows the class or friend contacts in letter sections, with an index bar, a search and a way
 * into a chat. getData has the contacts store read the list file of the selected type and either
 * shows the result or calls netGetData, whose reply can lead back to getData once. What is drawn
 * comes from shown_, the store's list for typeOfShowList_: refreshTitleArray replaces it, and the
 * table has to be reloaded afterwards so that its sections and rows match. Switching the type
 * drops the table, and initmytableview builds it again when there is something to show.
 */
#include "contacts/MVTAllListViewController.h"
#include "contacts/ContactsReads.h"
#include "core/Routes.h"

#include "shell/ScreenOpeners.h"
#include "contacts/ContactsShared.h"
#include "contacts/MVTNewFriendViewController.h"
#include "contacts/MVTSearchViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"
#include "store/NetworkBanner.h"

#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>

using namespace platform;

namespace {

// The height of the search bar, and also the top of the table and index bar and the offset that
// scrolls the bar out of sight, so these move together.
constexpr double kAllListSearchHeight = 40;

}  // namespace

MVTAllListViewController::MVTAllListViewController() = default;
MVTAllListViewController::~MVTAllListViewController() = default;

const std::vector<LetterList::Section>& MVTAllListViewController::titleArray() const {
    // A reference is returned, so the empty answer has to outlive the call. A reference into
    // shown_ holds until refreshTitleArray replaces the list; don't keep one across that.
    static const std::vector<LetterList::Section> kNone;
    return shown_ ? shown_->sections() : kNone;
}

void MVTAllListViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("联系人"));
    StatisticsKit::shared().beginLogPageView(kPageName);
    auto weak = weakAs<MVTAllListViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    addButtonWithTitle(localized("刷新"), [weak](Control&) {
        if (auto self = weak.lock()) self->netGetData();
    });
    const double width = Screen::mainScreen().bounds().width();
    searchBar_ = std::make_shared<SearchBar>(Rect(0, 0, width, kAllListSearchHeight));
    searchBar_->setPlaceholder(localized("请输入联系人姓名"));
    searchBar_->setDelegate(weakAs<SearchBarDelegate>());
    // The type is set before anything reads a list, since both the store's read and
    // refreshTitleArray go by it.
    typeOfShowList_ = kClassType;
    shown_.reset();
    // Stays true until a reply other than a failure came. While it is true, a missing file leads
    // to a fetch; afterwards getData shows the held list instead.
    fistGetData_ = true;
    // Another screen's fetch brings both lists again: the list shown is the store's.
    observation_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        auto self = weak.lock();
        // The table is gone between dropTable and the next initmytableview. That build takes the
        // store's list itself, so a change arriving in between can be passed over.
        if (!self || change.kind != ContactsChange::Kind::LetterListsRead || !self->mytableview_) return;
        self->refreshTitleArray();
        self->updateTableView();
    });
    // Has to be known before initmytableview, which sizes the table from it. The search bar must
    // exist by then too, as it goes into the table's header.
    hightForTableView_ = view()->frame().height() - 44 - SDH;
    initmytableview();
    initIndexBar();
    initShowTableIndexView();
    // Comes last because initmytableview ends by stopping the wait animation; started earlier, it
    // would be gone before the first read.
    MVTPublicMethod::showWaitAnimation(view(), true);
}

void MVTAllListViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // Runs on each appearance, so coming back from a chat hides the tab bar again and reads the
    // list file again.
    if (auto* tabs = dynamic_cast<AppTabBar*>(tabBarController())) tabs->hiddenTabBar(true);
    getData();
}

// ---- Reading, fetching, processing ---------------------------------------------------------

void MVTAllListViewController::showHeld() {
    // Shows what the store holds without reading a file or asking the service; an empty list ends
    // in the empty state of initmytableview.
    MVTPublicMethod::stopWaitAnimation(view());
    refreshTitleArray();
    initmytableview();
}

void MVTAllListViewController::getData() {
    const bool afterReply = readingAfterReply_;
    // The flag counts for one read. Cleared here, it can't keep a later appearance or a switch of
    // type from fetching.
    readingAfterReply_ = false;
    using File = ContactsStore::LetterFile;
    const File file = ContactsStore::shared().readLetterList(typeOfShowList_);
    // Once a reply has come, a missing file is no reason to ask again. On the first opening it is,
    // so that case falls through to netGetData.
    if (file == File::Missing && !fistGetData_) return showHeld();
    // A blank file leaves the screen as it is, with neither a redraw nor a request.
    if (file == File::Blank) return;
    if (file == File::Listed) {
        refreshTitleArray();
        initmytableview();
        return;
    }
    // Right after a reply the file is what that reply made it: asking again would only
    // bring the same list back, so the list held is shown instead.
    if (afterReply) return showHeld();
    netGetData();
}

void MVTAllListViewController::showHud(bool show) {
    // The wait animation of the first load already tells the user to wait, so no second indicator
    // is put over it. The progress view therefore belongs to refreshes made once that animation
    // has stopped.
    if (MVTPublicMethod::isShowingAnimation(view())) return;
    if (show) {
        contacts::showProgress(hud_, view(), true);
        hud_->setLabelText(localized("正在刷新"));
    } else if (hud_) {
        hud_->removeFromSuperview();
        hud_.reset();
    }
}

void MVTAllListViewController::netGetData() {
    // Touches are off while the request runs, which keeps the list from being tapped during it.
    // Each way out has to turn them on again: the reply does it first thing, and the branch for a
    // request that wasn't sent does it below.
    view()->setUserInteractionEnabled(false);
    auto weak = weakAs<MVTAllListViewController>();
    using Fetch = ContactsReads::LetterFetch;
    const auto sent = ContactsReads::fetchLetterLists([weak](Fetch outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->showHud(false);
        // Whatever came, the list shown takes touches again.
        self->view()->setUserInteractionEnabled(true);
        // Returns before fistGetData_ is cleared: after a failure a missing file still counts as
        // not yet fetched, and the next appearance asks again.
        if (outcome == Fetch::Failed) {
            contacts::showBanner(2);
            return;
        }
        self->fistGetData_ = false;
        // No list of people: the lists and their files stay as they are.
        if (outcome == Fetch::Unlisted) {
            AlertView::make("", localized("暂无私信接收人"), {}, localized("确定"))->show();
            return;
        }
        if (outcome == Fetch::Listed) {
            // Set just before getData so that a file which still isn't listed shows the held list.
            // Without it, getData would call netGetData again and the two could go round for as
            // long as the replies stayed the same.
            self->readingAfterReply_ = true;
            self->getData();
            return;
        }
        MVTPublicMethod::stopWaitAnimation(self->view());
        // With friends shown the table is built anew rather than reloaded, which also scrolls it
        // back to its starting offset below the search bar.
        if (self->friendsShown()) self->dropTable();
        self->refreshTitleArray();
        self->initmytableview();
        AlertView::make("", localized("暂无同学和好友"), {}, localized("确定"))->show();
    });
    // The reply handler isn't relied on when nothing was sent, so its clean-up is done here. Being
    // offline also gets a message; other reasons end quietly.
    if (sent != ContactsReads::FetchSent::Sent) {
        if (sent == ContactsReads::FetchSent::Offline) shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        view()->setUserInteractionEnabled(true);
        MVTPublicMethod::stopWaitAnimation(view());
        return;
    }
    // Reached when a request is under way; showHud(false) in the reply takes it down.
    showHud(true);
}

// Takes the store's current list for the selected type. It reads no file and redraws nothing, so
// callers reload or rebuild the table next.
void MVTAllListViewController::refreshTitleArray() { shown_ = ContactsStore::shared().letterList(typeOfShowList_); }

// The number of people under a letter, or 0 for a letter without a section.
int MVTAllListViewController::seqencingmyClassArray(const std::string& letter) const {
    for (const auto& section : titleArray())
        if (section.letter == letter) return section.count;
    return 0;
}

// ---- Views ---------------------------------------------------------------------------------

void MVTAllListViewController::initmytableview() {
    const double width = Screen::mainScreen().bounds().width();
    // Safe to call repeatedly in the sense that an existing table is just reloaded; a new one is
    // built on the first call and after dropTable.
    if (mytableview_) {
        mytableview_->reloadData();
    } else {
        if (titleView_) view()->addSubview(titleView_);
        // Top and height add up to hightForTableView_: with 416 the table starts at 40 and is 376
        // high, ending at 416.
        mytableview_ = myTableView::make({0, kAllListSearchHeight, width, hightForTableView_ - kAllListSearchHeight},
                                         TableViewStyle::Plain);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        auto header = std::make_shared<View>(Rect(0, 0, width, kAllListSearchHeight));
        header->addSubview(searchBar_);
        mytableview_->setTableHeaderView(header);
        // Starts scrolled past the header, so the search bar is out of sight until the user pulls
        // down.
        mytableview_->setContentOffset({0, kAllListSearchHeight});
        view()->addSubview(mytableview_);
        // The table is added last but belongs behind the index bar and the big letter, which would
        // otherwise be covered after a rebuild.
        view()->sendSubviewToBack(mytableview_);
    }
    if (!titleArray().empty()) {
        if (warringLabel_) warringLabel_->removeFromSuperview();
        if (indexBar_) {
            // An earlier empty list may have taken the bar off the screen, so it is put back
            // before being raised.
            if (!indexBar_->superview()) view()->addSubview(indexBar_);
            view()->bringSubviewToFront(indexBar_);
        }
    } else {
        if (!warringLabel_) {
            warringLabel_ = std::make_shared<Label>(Rect(80, 150, 160, 30));
            warringLabel_->setTextAlignment(TextAlignment::Center);
            warringLabel_->setBackgroundColor(Color::clear());
            warringLabel_->setFont(Font::systemFontOfSize(20));
            warringLabel_->setText(localized("暂无班级内成员"));
        }
        // The friend list doesn't get the label: its empty state still has a section, whose header
        // leads to the new friends.
        if (!friendsShown()) view()->addSubview(warringLabel_);
        if (indexBar_) indexBar_->removeFromSuperview();
    }
    MVTPublicMethod::stopWaitAnimation(view());
}

void MVTAllListViewController::updateTableView() {
    if (mytableview_) mytableview_->reloadData();
}

// Resetting the pointer is what makes initmytableview build a new table. The search bar survives,
// because searchBar_ holds it as well as the old header.
void MVTAllListViewController::dropTable() {
    if (!mytableview_) return;
    mytableview_->removeFromSuperview();
    mytableview_.reset();
}

void MVTAllListViewController::initIndexBar() {
    const double width = Screen::mainScreen().bounds().width();
    indexBar_ = std::make_shared<IndexBar>(Rect(width - 20, kAllListSearchHeight, 20, view()->frame().height() - 44 - SDH - 50));
    indexBar_->setDelegate(weakAs<IndexBarDelegate>());
    view()->addSubview(indexBar_);
}

void MVTAllListViewController::initShowTableIndexView() {
    showTableIndexView_ = std::make_shared<Label>(Rect(130, 200, 60, 60));
    // One label serves for all letters. It stays hidden until a section is picked on the index
    // bar, which sets its text.
    showTableIndexView_->setBackgroundColor(Color(0, 0, 0, 0.6));
    showTableIndexView_->setTextColor(Color::whiteColor());
    showTableIndexView_->setFont(Font::systemFontOfSize(26));
    showTableIndexView_->setTextAlignment(TextAlignment::Center);
    showTableIndexView_->setHidden(true);
    view()->addSubview(showTableIndexView_);
    if (mytableview_) view()->sendSubviewToBack(mytableview_);
}

void MVTAllListViewController::indexBarDidSelectSection(IndexBar&, int section) {
    // The bar's section numbers index titleArray, as numberOfSectionsInTableView hands it the
    // letters in that order. The table is checked separately below, because it may not have
    // reloaded since shown_ changed.
    if (section < 0 || static_cast<std::size_t>(section) >= titleArray().size()) return;
    if (!mytableview_ || section >= mytableview_->numberOfSections()) return;
    mytableview_->scrollToRowAtIndexPath(IndexPath{section, 0}, TableViewScrollPosition::Top, true);
    showTableIndexView_->setText(titleArray()[static_cast<std::size_t>(section)].letter);
    showTableIndexView_->setHidden(false);
    view()->bringSubviewToFront(showTableIndexView_);
    // A newer touch keeps the letter up: only the last touch's timer hides it.
    hideTicket_.reset();
}

void MVTAllListViewController::indexBarTouchesEnded(IndexBar&) {
    auto ticket = std::make_shared<bool>(true);
    // Replacing the ticket releases the previous one, so an earlier timer finds its weak pointer
    // expired and does nothing. If two touches end within the delay, the first timer is void and
    // the second hides the letter.
    hideTicket_ = ticket;
    // The timer must hold the ticket weakly. A strong copy in the closure would keep it alive, and
    // a newer touch could no longer cancel the hiding.
    std::weak_ptr<bool> weakTicket = ticket;
    auto weak = weakAs<MVTAllListViewController>();
    RunLoop::main().performAfter(kBigLetterDelay, [weak, weakTicket] {
        auto self = weak.lock();
        if (self && weakTicket.lock()) self->hideShowTableIndexView();
    });
}

void MVTAllListViewController::hideShowTableIndexView() {
    if (showTableIndexView_) showTableIndexView_->setHidden(true);
}

int MVTAllListViewController::sectionForSectionIndexTitle(TableView& tableView, const std::string& title, int) {
    // A title without a section falls back to section 0.
    int found = 0;
    const auto& sections = titleArray();
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].letter == title) found = static_cast<int>(i);
    // The empty friend list has one section and no rows, so there may be no row to scroll to.
    if (found < tableView.numberOfSections() && tableView.numberOfRowsInSection(found) > 0)
        tableView.scrollToRowAtIndexPath(IndexPath{found, 0}, TableViewScrollPosition::Top, true);
    return found;
}

// ---- Table ---------------------------------------------------------------------------------

int MVTAllListViewController::numberOfSectionsInTableView(TableView&) {
    // Each time the table asks for its sections the bar gets the same letters, which keeps a
    // touched position on the bar equal to a section number.
    if (indexBar_) {
        std::vector<std::string> titles;
        for (const auto& section : titleArray()) titles.push_back(section.letter);
        indexBar_->setSectionTitles(std::move(titles));
    }
    // An empty friend list still reports one section, because the entry to the new friends lives
    // in that section's header. Its row count is 0, as titleArray has no entry for it.
    if (friendsShown() && titleArray().empty()) return 1;
    return static_cast<int>(titleArray().size());
}

int MVTAllListViewController::numberOfRowsInSection(TableView&, int section) {
    if (section < 0 || static_cast<std::size_t>(section) >= titleArray().size()) return 0;
    return titleArray()[static_cast<std::size_t>(section)].count;
}

double MVTAllListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

double MVTAllListViewController::heightForHeaderInSection(TableView&, int section) {
    // Must agree with viewForHeaderInSection, which uses the same test to choose the header with
    // the new friends entry.
    if (friendsShown() && section == 0) return kNewFriendHeaderHeight;
    return static_cast<std::size_t>(section) < titleArray().size() ? kHeaderHeight : 0;
}

std::shared_ptr<View> MVTAllListViewController::viewForHeaderInSection(TableView&, int section) {
    const double width = Screen::mainScreen().bounds().width();
    const auto& sections = titleArray();
    const std::string title =
        section >= 0 && static_cast<std::size_t>(section) < sections.size() ? sections[static_cast<std::size_t>(section)].letter : "";
    // An ordinary section gets a plain letter strip, or no header when it has no letter. The
    // friend list's first section goes on to the larger header below.
    if (!(friendsShown() && section == 0)) {
        if (title.empty()) return nullptr;
        auto label = std::make_shared<Label>(Rect(0, 0, width, kHeaderHeight));
        label->setBackgroundColor(Color::rgb255(230, 230, 231));
        label->setText("   " + title);
        return label;
    }
    auto header = std::make_shared<View>(Rect(0, 0, width, kNewFriendHeaderHeight));
    header->setBackgroundColor(Color::whiteColor());
    auto weak = weakAs<MVTAllListViewController>();
    auto button = std::make_shared<Button>(Rect(0, 0, width, 48));
    button->setBackgroundColor(Color::rgb255(245, 245, 245));
    button->setAccessibilityLabel(localized("新的好友"));
    button->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->newFriend();
    });
    auto picture = std::make_shared<ImageView>(Rect(15, 10, 30, 30));
    picture->setImage(Image::imageNamed("default_user"));
    picture->setCornerRadius(4);
    picture->setClipsToBounds(true);
    // The picture and the label lie over the button, so they give up touches for the button to
    // receive them.
    picture->setUserInteractionEnabled(false);
    button->addSubview(picture);
    auto label = std::make_shared<Label>(Rect(60, 17, 100, 18));
    label->setFont(Font::boldSystemFontOfSize(16));
    label->setText(localized("新的好友"));
    label->setUserInteractionEnabled(false);
    button->addSubview(label);
    header->addSubview(button);
    // The first section's letter shares this header: the button takes 0 to 48 and the strip the 22
    // below it, ending at 70. An empty list has no letter to show.
    if (!sections.empty()) {
        auto letter = std::make_shared<Label>(Rect(0, 48, width, 22));
        letter->setBackgroundColor(Color::rgb255(230, 230, 231));
        letter->setText("   " + sections[0].letter);
        header->addSubview(letter);
    }
    return header;
}

// Null before a list was taken; cells and selection both check for it.
std::shared_ptr<const Contact> MVTAllListViewController::personAt(const IndexPath& indexPath) const {
    return shown_ ? shown_->at(indexPath.section, indexPath.row) : nullptr;
}

std::shared_ptr<TableViewCell> MVTAllListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                               const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("AllListCell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "AllListCell");
    } else {
        // The label, picture and line are made afresh for each use, so a reused cell is emptied
        // first; otherwise the old name would show through the new one.
        cell->contentView()->removeAllSubviews();
    }
    cell->setBackgroundColor(Color::clear());
    const auto person = personAt(indexPath);
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    const std::string name = person ? person->name : "";
    auto font = Font::boldSystemFontOfSize(16);
    // The name takes its measured width up to a limit: on a screen 320 wide that is 240, so from
    // 60 it ends at 300 at the latest.
    auto label = std::make_shared<Label>(Rect(60, 12.5, std::min(width - 80, TextMeasure::sizeWithFont(name, font).width), 20));
    label->setFont(font);
    label->setTextColor(Color::rgb255(60, 60, 60));
    label->setText(name);
    content.addSubview(label);
    auto avatar = std::make_shared<LazyImageView>(Rect(15, 7.5, 30, 30));
    avatar->setCornerRadius(4);
    avatar->setClipsToBounds(true);
    // Set before the address, so a row without a person still has a picture.
    avatar->setImage(Image::imageNamed("default_user"));
    if (person) avatar->setUrl(ServiceAddress::avatarUrl(person->person().uid, true));
    content.addSubview(avatar);
    contacts::addLine(content, {0, 44, width, 1});
    return cell;
}

void MVTAllListViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto person = personAt(indexPath);
    // Checked after the row is deselected, so a row that opens nothing doesn't stay highlighted.
    if (!person || person->json.empty()) return;
    openChat(*person, localized(friendsShown() ? "好友" : "班级"));
}

void MVTAllListViewController::openChat(const Contact& person, const std::string& hint) {
    shell::ChatOpening opening;
    // The chat is named with the row's own values, as the service wrote them.
    opening.myDict = ConversationRow::fromJson(person.chatPerson().raw);
    opening.msgType = "person";
    auto chat = shell::openChat(opening);
    // The shell may give no chat, in which case nothing is presented.
    if (!chat) return;
    chat->setTitle(person.name);
    if (!hint.empty()) chat->view()->setAccessibilityHint(hint);
    contacts::presentInNavigation(*this, chat);
}

void MVTAllListViewController::pushInformation(const ConversationRow& row) {
    // Turns a conversation row back into a contact so that it opens the same way as a tapped table
    // row. A row that can't be read as a contact opens nothing, and no hint is given.
    if (auto person = Contact::read(row.raw)) openChat(*person, "");
}

// ---- Search --------------------------------------------------------------------------------

void MVTAllListViewController::searchBarTextDidBeginEditing(SearchBar& bar) {
    const double width = Screen::mainScreen().bounds().width();
    // Makes room for the cancel button: at width 320 the bar ends at 270 and the button runs from
    // 275 to 319.
    bar.setFrame({0, 0, width - 50, kAllListSearchHeight});
    // Made once and kept; cancelSearchBar just takes it off the table, and the next search adds it
    // again.
    if (!cancel_) {
        cancel_ = std::make_shared<Button>(Rect(width - 45, 5, 44, 30));
        auto label = std::make_shared<Label>(Rect(0, 0, 44, 30));
        label->setText(localized("取消"));
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(Font::systemFontOfSize(18));
        label->setTextColor(Color::rgb255(55, 152, 28));
        label->setUserInteractionEnabled(false);
        cancel_->addSubview(label);
        cancel_->setAccessibilityLabel(localized("取消"));
        auto weak = weakAs<MVTAllListViewController>();
        cancel_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->cancelSearchBar();
        });
    }
    if (mytableview_) {
        mytableview_->addSubview(cancel_);
        // The bar and the cancel button are part of the table's content, so scrolling would carry
        // them away during a search.
        mytableview_->setScrollEnabled(false);
    }
    if (indexBar_) indexBar_->setHidden(true);
    // Starts empty and is filled when the search is run. Editing again within the same search
    // keeps the list and the results in it.
    if (!searchListView_) {
        searchListView_ = std::make_shared<MVTSearchViewController>();
        searchListView_->setMyDelegate(weakAs<SearchListDelegate>());
        searchListView_->setDataArray(std::vector<ConversationRow>());
        searchListView_->view()->setFrame(
            {0, kAllListSearchHeight + 40, width, hightForTableView_ - 80});
        view()->addSubview(searchListView_->view());
    }
}

void MVTAllListViewController::searchBarSearchButtonClicked(SearchBar& bar) {
    StatisticsKit::shared().beginLogPageView("搜索");
    bar.resignFirstResponder();
    const std::string text = bar.text();
    // Searches the list now shown, class or friends, for names containing the text; the other list
    // isn't looked at.
    const auto found = shown_ ? shown_->named(text) : std::vector<std::shared_ptr<const Contact>>();
    if (!found.empty() && searchListView_) {
        std::vector<ConversationRow> rows;
        // Rows are made from the contacts' own json, so a row carries what pushInformation needs
        // to read the contact back.
        for (const auto& person : found) rows.push_back(ConversationRow::fromJson(person->json));
        searchListView_->setDataArray(std::move(rows));
        searchListView_->view()->setBackgroundColor(Color::whiteColor());
        searchListView_->updateTableView();
    } else {
        if (mytableview_) mytableview_->setHidden(false);
        AlertView::make(localized("提示"), localized("没有找到该联系人"), {}, localized("确定"))->show();
    }
    StatisticsKit::shared().endLogPageView("搜索");
}

// Undoes what searchBarTextDidBeginEditing set up: the button, the scroll lock, the hidden index
// bar, the narrowed search bar and the result list.
void MVTAllListViewController::cancelSearchBar() {
    if (cancel_) cancel_->removeFromSuperview();
    if (mytableview_) mytableview_->setScrollEnabled(true);
    if (indexBar_) indexBar_->setHidden(false);
    searchBar_->resignFirstResponder();
    searchBar_->setFrame({0, 0, Screen::mainScreen().bounds().width(), kAllListSearchHeight});
    searchBar_->setText("");
    if (searchListView_) {
        searchListView_->view()->removeFromSuperview();
        // Released rather than hidden, so the next search begins with an empty list.
        searchListView_.reset();
    }
    if (mytableview_) mytableview_->setHidden(false);
}

// ---- Other screens and the switch ----------------------------------------------------------

void MVTAllListViewController::newFriend() {
    contacts::presentInNavigation(*this, std::make_shared<MVTNewFriendViewController>());
}

std::shared_ptr<Button> MVTAllListViewController::buttonWithTag(int tag, const Rect& frame, const std::string& title,
                                                                const std::optional<Color>& titleColor,
                                                                const std::optional<Font>& titleFont,
                                                                std::function<void(Button&)> action, bool hidden) {
    auto button = std::make_shared<Button>(frame);
    button->setTag(tag);
    button->setTitle(title);
    // Without a colour or font the button keeps its defaults.
    if (titleColor) button->setTitleColor(*titleColor);
    if (titleFont) button->titleLabel()->setFont(*titleFont);
    button->addTarget(ControlEventTouchUpInside,
                      [action = std::move(action)](Control& sender) { action(static_cast<Button&>(sender)); });
    button->setHidden(hidden);
    return button;
}

void MVTAllListViewController::initTitleView() {
    titleView_ = std::make_shared<ImageView>(Rect(100, 5, 120, 30));
    titleView_->setImage(Image::imageNamed("title_tailored"));
    titleView_->setUserInteractionEnabled(true);
    auto weak = weakAs<MVTAllListViewController>();
    auto click = [weak](Button& button) {
        if (auto self = weak.lock()) self->recommendButtonClick(button);
    };
    classBtn_ = buttonWithTag(kClassButtonTag, {0, 0, 60, 30}, localized("班级"), Color::whiteColor(),
                              Font::boldSystemFontOfSize(14), click, false);
    // The class half starts as the active one, matching the type viewDidLoad selects.
    classBtn_->setBackgroundImage(Image::imageNamed("Segmented-left-active"));
    friendBtn_ = buttonWithTag(kFriendButtonTag, {60, 0, 60, 30}, localized("好友"), Color::black(),
                               Font::boldSystemFontOfSize(14), click, false);
    friendBtn_->setBackgroundImage(Image::imageNamed("Segmented-right"));
    titleView_->addSubview(classBtn_);
    titleView_->addSubview(friendBtn_);
}

void MVTAllListViewController::recommendButtonClick(Button& button) {
    // A cancel button with a superview means a search is open. It is closed before the table goes,
    // since its button sits on that table and its results belong to the list being left.
    if (cancel_ && cancel_->superview()) cancelSearchBar();
    const bool friends = button.tag() == kFriendButtonTag;
    if (classBtn_ && friendBtn_) {
        classBtn_->setTitleColor(friends ? Color::black() : Color::whiteColor());
        friendBtn_->setTitleColor(friends ? Color::whiteColor() : Color::black());
        classBtn_->setBackgroundImage(Image::imageNamed(friends ? "Segmented-left" : "Segmented-left-active"));
        friendBtn_->setBackgroundImage(Image::imageNamed(friends ? "Segmented-right-active" : "Segmented-right"));
    }
    if (titleView_) titleView_->setImage(Image::imageNamed(friends ? "title_character" : "title_tailored"));
    // Set before getData, which reads the file and takes the list of this type. Dropping the table
    // makes the new list start at its top instead of where the old one was scrolled.
    typeOfShowList_ = friends ? kFriendType : kClassType;
    dropTable();
    getData();
}

void MVTAllListViewController::goback() {
    // Closes the page view that viewDidLoad opened under the same name.
    StatisticsKit::shared().endLogPageView(kPageName);
    // How the screen was brought up decides how it leaves: dismissed when presented, otherwise
    // popped if there is a navigation controller.
    if (ispresent_) {
        dismissViewController(true);
    } else if (navigationController()) {
        navigationController()->popViewController(true);
    }
}
