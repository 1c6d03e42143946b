/*
 * Shows a sectioned list of people to pick from and, once picking is confirmed, hands the picks on
 * in a way that depends on whereFrom_. Outside forwarding, row taps, select-all buttons and search
 * picks change selection_, and selectionChanged then rebuilds the confirm button and reloads the
 * table, so button, strip and check marks follow that one collection. Sections as drawn and
 * sections in sections() are numbered differently; code that gets a section from the table or a
 * button tag converts it with listedSection first. Answers from requests and the store arrive in
 * closures that hold the screen weakly, because it may be gone by then. The mode has to be set
 * before viewDidLoad, which chooses what to load by it.
 */
#include "contacts/MVTSelectMemberViewController.h"

#include "shell/ScreenOpeners.h"
#include "contacts/ClassReceivers.h"
#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/GroupActions.h"
#include "contacts/GroupShared.h"
#include "contacts/MVTSearchViewController.h"
#include "core/GroupMember.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/NotificationCenter.h"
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
#include "platform/ui/ScrollView.h"

#include <algorithm>

using namespace platform;

namespace {

// The text a select-all button holds as its state.
constexpr const char* kSelectAllState = "全选";
// Both texts serve as raw state: viewForHeaderInSection stores one of them in the button's
// accessibilityValue and groupClick compares against it. The translated form goes into the label
// alone, so the comparison holds in any language.
constexpr const char* kDeselectAllState = "取消";

// The user id of a notice member "prefix::uid" (the whole id without "::").
std::string noticeAvatarId(const std::string& id) {
    // Splits at the first "::", and the 2 skips both colons: "12::345" gives "345", and "a::b::c"
    // gives "b::c".
    auto at = id.find("::");
    return at == std::string::npos ? id : id.substr(at + 2);
}

}  // namespace

MVTSelectMemberViewController::MVTSelectMemberViewController() { setIsSelect(true); }
MVTSelectMemberViewController::~MVTSelectMemberViewController() = default;

// The untranslated title doubles as the page name for the statistics. viewDidLoad begins the page
// with it and goback ends it, so the mode must stay the same in between or the two names differ.
// An unknown mode gives "".
std::string MVTSelectMemberViewController::modeTitle() const {
    if (whereFrom_ == kGroupAdd) return "添加群成员";
    if (whereFrom_ == kGroupNew) return "创建群组";
    if (whereFrom_ == kChatNew) return "选择联系人";
    if (whereFrom_ == kNotic) return "添加接收人";
    return "";
}

// Both sides pass through contactIdentity before they are compared, so ids are matched by identity
// and not by their raw text. An empty memberIds_ makes everyone a non-member.
bool MVTSelectMemberViewController::isExistingMember(const std::string& uid) const {
    const std::string id = contactIdentity(uid);
    return std::any_of(memberIds_.begin(), memberIds_.end(),
                       [&id](const std::string& member) { return contactIdentity(member) == id; });
}

// Takes a section as drawn; the strip and sections out of range count 0.
int MVTSelectMemberViewController::pickedCount(int section) const {
    const int listed = listedSection(section);
    return listed < 0 ? 0 : pickedIn(static_cast<std::size_t>(listed));
}

int MVTSelectMemberViewController::pickedIn(std::size_t listed) const {
    int count = 0;
    // The ids of a section are indexes into the shared records, not user ids. The count asks
    // selection_ about each listed person, so a pick that is not listed in this section does not
    // count here.
    for (std::uint32_t index : sections().list[listed].ids)
        if (selection_.contains(sections().records[index].userId)) ++count;
    return count;
}

// ---- Loading

void MVTSelectMemberViewController::viewDidLoad() {
    // Set ahead of the base class's viewDidLoad, so that the base loads with the flag already on.
    setIspresent(true);
    MVTLinkManListViewController::viewDidLoad();
    // The notice mode logs no page view. goback tests the same condition, and the two must stay
    // alike for each begin to have its end.
    if (whereFrom_ != kNotic) StatisticsKit::shared().beginLogPageView(modeTitle());
    if (whereFrom_ == kNotic) selectedArrayIndex_.clear();
    // The group of these people whose outcome was not known, found made later: nothing is
    // left to make, and the group lists show it.
    auto weak = weakAs<MVTSelectMemberViewController>();
    // While a create is on its way isSuccess_ is already true, so a GroupMade heard then is left
    // to the create's own completion. This closes the picker after an outcome that was unknown and
    // that set isSuccess_ back to false.
    storeChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        auto self = weak.lock();
        if (!self || change.kind != ContactsChange::Kind::GroupMade || !self->groupUnknown_ || self->isSuccess_)
            return;
        self->groupUnknown_ = false;
        self->goback();
    });
    initTitleView();
    initSelectedView();
    if (isNeedToLoadGroupData_) getGroupData();
    // The open flags and classes_ run parallel to the sections in shown_, so all three are emptied
    // together here and filled together in dealWithDataArray.
    if (whereFrom_ == kNotic) {
        shown_.reset();
        open_.clear();
        classes_.clear();
        getNewNoticReceivers();
    }
}

// The strip takes drawn section 0, so the first pick and the removal of the last one shift every
// section below it by one. That is why a change of the selection must be followed by a reload of
// the table.
bool MVTSelectMemberViewController::hasStripSection() const { return !selection_.empty() && whereFrom_ != kNotic; }

// Looks at the front section alone, and tests for an empty list before it calls front().
int MVTSelectMemberViewController::hiddenEntries() const {
    return !sections().empty() && sections().list.front().textEntry ? 1 : 0;
}

// Takes off the strip and adds the hidden entry. With 5 sections, a strip and a hidden entry,
// drawn 0 gives 0 - 1 + 1 = 0, which is below 1 and so becomes -1; drawn 1 gives 1, drawn 4 gives
// 4, and drawn 5 is past the end. Without the strip, drawn 0 gives 1. The lower bound is tested
// first, so a negative number does not reach the unsigned cast.
int MVTSelectMemberViewController::listedSection(int section) const {
    const int listed = section - (hasStripSection() ? 1 : 0) + hiddenEntries();
    return listed >= hiddenEntries() && static_cast<std::size_t>(listed) < sections().count() ? listed : -1;
}

// Must agree with listedSection: 5 sections with a hidden entry and a strip draw as 5 - 1 + 1 = 5.
int MVTSelectMemberViewController::sectionCount() const {
    return static_cast<int>(sections().count()) - hiddenEntries() + (hasStripSection() ? 1 : 0);
}

std::string MVTSelectMemberViewController::sectionTitle(int section) const {
    if (hasStripSection() && section == 0) return localized("新的好友");
    const int listed = listedSection(section);
    return listed < 0 ? "" : sections().titleAt(static_cast<std::size_t>(listed));
}

std::shared_ptr<const Contact> MVTSelectMemberViewController::personAt(int section, int row) const {
    const int listed = listedSection(section);
    // Negative numbers are turned away before the casts, which would make huge indexes of them.
    if (listed < 0 || row < 0) return nullptr;
    return sections().at(static_cast<std::size_t>(listed), static_cast<std::size_t>(row));
}

// A closed section reports no rows but keeps its header, which is what opens it again. The strip
// has no rows either, since all of it is drawn inside its header.
int MVTSelectMemberViewController::numberOfRowsInSection(TableView&, int section) {
    const int listed = listedSection(section);
    if (listed < 0 || !isOpen(listed)) return 0;
    return static_cast<int>(sections().rows(static_cast<std::size_t>(listed)));
}

void MVTSelectMemberViewController::sectionsTaken() {
    // Open sections are found again by title because their indexes may have moved: if "B" was open
    // at 1 and now stands at 2, flag 2 is set. Sections that share a title open together. open_
    // must already have the size of the new sections.
    for (std::size_t i = 0; i < open_.size(); ++i)
        open_[i] = std::find(openTitles_.begin(), openTitles_.end(), sections().titleAt(i)) != openTitles_.end();
}

void MVTSelectMemberViewController::getData() {
    // The notice mode lists the user's classes, never the contacts.
    if (whereFrom_ == kNotic) {
        // Marks the sections as made although nothing was read; in this mode they arrive through
        // getNewNoticReceivers.
        sectionsCreated_ = true;
        return;
    }
    MVTLinkManListViewController::getData();
}

// Runs again after each change of the selection, since the count is part of the button's text and
// the button is made anew each time.
void MVTSelectMemberViewController::initTitleView() {
    setTitle(localized(modeTitle()));
    auto weak = weakAs<MVTSelectMemberViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setAccessibilityLabel(localized("返回"));
    // The navigation item keeps this button, so a strong capture of the screen could keep the two
    // alive through each other; the weak one is checked at each tap.
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    // With nobody picked there is no confirm button, so none of the endings below can be started
    // from it with an empty selection.
    if (selection_.empty()) {
        confirmButton_.reset();
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    confirmButton_ = MVTPublicMethod::navigationrightBarButton(localized("确定") + "(" +
                                                               std::to_string(selection_.size()) + ")");
    // The mode is read at the tap, not when the button is made. A mode that matches none of the
    // four does nothing.
    confirmButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        auto self = weak.lock();
        if (!self) return;
        if (self->whereFrom_ == kGroupAdd) self->addGroup();
        else if (self->whereFrom_ == kGroupNew) self->addNewGroup();
        else if (self->whereFrom_ == kChatNew) self->createNewChat();
        else if (self->whereFrom_ == kNotic) self->addReceivers();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(confirmButton_));
}

// The strip is drawn as a section of its own while people are picked (hasStripSection);
// with nobody picked its view goes.
void MVTSelectMemberViewController::initSelectedView() {
    if (!hasStripSection()) selectedManagerView_.reset();
}

void MVTSelectMemberViewController::showHUDWithBool(bool show) { showWaitingOverlay(show); }

// Asks for the ids of the group's members, which replace those the opener set. They decide who is
// drawn as a member already and count towards kGroupCap.
void MVTSelectMemberViewController::getGroupData() {
    auto weak = weakAs<MVTSelectMemberViewController>();
    using Fetch = ContactsReads::MemberIdsFetch;
    const auto sent =
        ContactsReads::fetchMemberIds(groupId_, [weak](Fetch outcome, std::vector<std::string> ids) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            if (outcome == Fetch::Failed) return contacts::showBanner(2);
            // With an outcome that is neither a failure nor a list, memberIds_ stays as it was and
            // no banner is shown.
            if (outcome != Fetch::Listed) return;
            self->memberIds_ = std::move(ids);
            self->reloadTable();
        });
    // Without a usable group id, as a failed request.
    if (sent == ContactsReads::FetchSent::NoAddress) return contacts::showBanner(2);
    if (sent == ContactsReads::FetchSent::Offline) return contacts::showBanner(0);
    // Reached once the request is really out; the two returns above therefore have no overlay to
    // take down.
    showWaitingOverlay(true);
}

void MVTSelectMemberViewController::getNewNoticReceivers() {
    // One request at a time: the flag is cleared when the answer comes or when nothing could be
    // sent, and a later call can then ask again.
    if (noticLoading_) return;
    noticLoading_ = true;
    // The waiting animation, when it shows, is the screen's waiting sign.
    const bool overlay = !MVTPublicMethod::isShowingAnimation(view());
    auto weak = weakAs<MVTSelectMemberViewController>();
    using Fetch = ContactsReads::ClassesFetch;
    // The closure takes its own copy of overlay, so the answer removes the overlay only if this
    // call put one up.
    const auto sent = ContactsReads::fetchClassReceivers([weak, overlay](Fetch outcome, ClassReceivers classes) {
        auto self = weak.lock();
        if (!self) return;
        self->noticLoading_ = false;
        if (overlay) self->showWaitingOverlay(false);
        if (outcome == Fetch::Failed) return contacts::showBanner(2);
        if (outcome == Fetch::Nobody) {
            AlertView::make("", localized("没有可以发送的对象"), {}, localized("确定"))->show();
            return;
        }
        // The sections and the restored picks have to be in place before the table is set up to
        // draw them.
        self->dealWithDataArray(std::move(classes));
        self->initmytableview();
    });
    if (sent != ContactsReads::FetchSent::Sent) {
        MVTPublicMethod::stopWaitAnimation(view());
        // Without an address nothing goes out either, as when offline.
        contacts::showBanner(0);
        noticLoading_ = false;
        return;
    }
    if (overlay) showWaitingOverlay(true);
}

void MVTSelectMemberViewController::dealWithDataArray(ClassReceivers classes) {
    // Takes over the sections and classes, with each section closed at first. classes_[i] must
    // belong to section i of shown_, because picking and confirming use one index for both.
    shown_ = std::move(classes.sections);
    open_.assign(shown_->count(), 0);
    classes_ = std::move(classes.classes);
    // Rebuilds the selection from the receivers the opener handed in. selection_ holds people
    // only, so a whole class is spread into its members: a class of 30 becomes 30 picks, and
    // addReceivers later folds them into one class entry if all are still picked.
    if (whereFrom_ == kNotic && !noticSelectedArray_.empty()) {
        selection_.clear();
        for (const auto& receiver : noticSelectedArray_) {
            bool wholeClass = false;
            // The test for groupId stands in the loop's condition, so a receiver without one skips
            // the loop and the body may read the id.
            for (std::size_t i = 0; receiver.groupId && i < classes_.size(); ++i) {
                if (classes_[i].id != *receiver.groupId) continue;
                for (std::uint32_t index : shown_->list[i].ids) selection_.add(shown_->records[index].member());
                wholeClass = true;
                break;
            }
            // A receiver without a class id, or whose class is not in the list, goes in as a
            // single entry.
            if (!wholeClass) selection_.add(receiver.person());
        }
    }
    // Only the title is refreshed here; drawing the table is left to the caller, as
    // getNewNoticReceivers does with initmytableview.
    initTitleView();
}

// ---- Picking

void MVTSelectMemberViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    selectMember(indexPath.section, indexPath.row);
}

// The order of the tests matters: forwarding returns before the membership test and the selection
// code, so a forwarding tap asks about one person and leaves selection_ alone.
void MVTSelectMemberViewController::selectMember(int section, int row) {
    const auto record = personAt(section, row);
    if (!record || record->raw.empty()) return;
    Person entry = record->member();
    // System accounts can be picked in the notice mode alone; cellForRowAtIndexPath leaves out
    // their check mark by the same rule.
    if (whereFrom_ != kNotic && record->role == "system") return;
    if (forwardDictionary_) {
        // The person is stored before the alert shows, because the alert's answer carries just a
        // button index and createNewChat reads the person from here.
        selectDict_ = std::move(entry);
        auto alert = AlertView::make(localized("转发给") + ":", record->name, weakAs<AlertViewDelegate>(), "",
                                     {localized("取消"), localized("确定")});
        alert->show();
        return;
    }
    if (isExistingMember(record->userId)) return;
    // Notices have no size limit and no strip, so a plain toggle is enough.
    if (whereFrom_ == kNotic) {
        selection_.toggle(std::move(entry));
    } else {
        // A tap on a person already picked takes them out, and the limit is tested only when one
        // is to be added, so removing still works at the limit.
        if (!selection_.remove(entry.uid)) {
            // Members and picks count together: 59 members and 40 picks make 99, so one more fits;
            // at 60 and 40 the sum is 100 and the alert shows instead.
            if (selection_.size() + memberIds_.size() < kGroupCap) {
                selection_.add(std::move(entry));
            } else {
                // The button text of this alert is shown as it stands.
                AlertView::make(localized("提示"), localized("群组人数已经达到上线100人了,不能再添加新成员了"), {}, "确定")
                    ->show();
            }
        }
        initSelectedView();
    }
    selectionChanged();
}

void MVTSelectMemberViewController::selectionChanged() {
    initTitleView();
    reloadTable();
}

// Picks or clears a whole section. Only the headers of the notice mode carry this button, so
// neither the size limit nor existing members are looked at here.
void MVTSelectMemberViewController::groupClick(Button& button) {
    const int section = listedSection(static_cast<int>(button.tag()));
    if (section < 0) return;
    // The state is read from the button as it was drawn. Any value but the deselect text means
    // select, and people picked before are not doubled, since selection_ keeps one person per uid.
    const bool selectAll = button.accessibilityValue() != kDeselectAllState;
    for (std::uint32_t index : sections().list[static_cast<std::size_t>(section)].ids) {
        const Contact& member = sections().records[index];
        if (selectAll)
            selection_.add(member.member());
        else
            selection_.remove(member.userId);
    }
    selectionChanged();
}

void MVTSelectMemberViewController::alertViewClickedButtonAtIndex(AlertView&, long index) {
    // Only the two forwarding alerts name this screen as their delegate. Their buttons are 取消 at 0
    // and 确定 at 1, so index 1 is the consent to forward.
    if (index == 1) createNewChat();
}

// ---- Search

void MVTSelectMemberViewController::searchBarTextDidBeginEditing(SearchBar&) {
    if (searchView_)
        if (auto line = searchView_->viewWithTag(kSearchLineTag)) line->setHidden(true);
    showNagView(false);
    isSearching_ = true;
    if (cancel_) cancel_->setHidden(false);
    if (mytableview_) mytableview_->setScrollEnabled(false);
    // The selectManager kind makes the overlay post the tapped person as a notification instead of
    // calling its delegate; the observer below receives it. The current picks go along so that the
    // overlay can tell who is selected.
    makeSearchOverlay(MVTSearchViewController::kSelectManager, selection_.people());
    // Drops the observer of an earlier search before a new one is added, so that one post is
    // handled once.
    addNewManagerToken_.reset();
    auto weak = weakAs<MVTSelectMemberViewController>();
    addNewManagerToken_ = NotificationCenter::defaultCenter().addObserver(kAddNewManager, [weak](const Notification& note) {
        if (auto self = weak.lock()) self->addNewManager(note);
    });
}

void MVTSelectMemberViewController::showNagView(bool show) { MVTLinkManListViewController::showNagView(show); }

void MVTSelectMemberViewController::cancelSearchBar() {
    initTitleView();
    MVTLinkManListViewController::cancelSearchBar();
}

// Receives a pick from the search overlay. The search is closed first, even when the object turns
// out to be unusable or the person is picked already.
void MVTSelectMemberViewController::addNewManager(const Notification& notification) {
    cancelSearchBar();
    // The search overlay posts the person's member entry.
    if (!notification.object.is_object()) return;
    const Person entry = Person::fromJson(notification.object);
    // Unlike a tap on a row, picking someone twice through the search does not remove them.
    if (selection_.contains(entry.uid)) return;
    if (!isExistingMember(entry.uid)) {
        selection_.add(entry);
        initSelectedView();
    }
    // While forwarding, a search pick is the person the message goes to.
    if (forwardDictionary_) {
        // As in selectMember, the person must be stored before the alert, whose second button
        // leads to createNewChat.
        selectDict_ = entry;
        auto alert = AlertView::make(localized("转发给") + ":", entry.name, weakAs<AlertViewDelegate>(), "",
                                     {localized("取消"), localized("确定")});
        alert->show();
    }
    selectionChanged();
}

// ---- Confirming

void MVTSelectMemberViewController::addNewGroup() {
    if (selection_.empty()) return;
    const std::string uids = selection_.uids();
    // A second 确定 while the group is on its way is held back (its outcome tells); after a
    // failure the same people are looked up before they go, others once that has settled.
    if (GroupActions::creatingGroup()) return;
    // Set before the outcome is known: it makes the observer in viewDidLoad ignore the group, and
    // lets viewDidAppear close the picker later. A failed outcome sets it back.
    isSuccess_ = true;
    showWaitingOverlay(true);
    auto weak = weakAs<MVTSelectMemberViewController>();
    // The group is made whether or not the picker is still open: the store tells the group
    // lists and a refusal is told; only the new group's chat opens from the picker itself.
    GroupActions::createGroup(uids, [weak](const StoreOutcome& outcome) {
        // self may be null from here on. The uses of it are guarded one by one, because a refusal
        // is still to be told after the picker has closed.
        auto self = weak.lock();
        if (self) self->showWaitingOverlay(false);
        if (self) self->groupUnknown_ = outcome.unknown();
        if (!outcome.current) return;
        if (!outcome.done()) {
            // The picker stays with its selection; it closes only after a new group.
            if (self) self->isSuccess_ = false;
            // No request could be made: told as one that could not be made offline.
            if (outcome.noAddress()) return contacts::showBanner(0);
            // One message for each failure: an answered refusal shows its own text, any other
            // refusal the general banner. For the remaining kinds tellNotDone is asked first, and
            // the banner follows only if it returns false.
            if (groups::answeredNo(outcome))
                showAlert(localized("提示"), groups::refusalText(outcome), localized("知道了"));
            else if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
                contacts::showBanner(2);
            return;
        }
        if (!self) return;
        const shell::ChatOpening opening = groups::newGroupChat(outcome);
        auto chat = shell::openChat(opening);
        if (!chat) return;
        chat->setTitle(opening.myDict.person.name);
        // The chat is presented over the picker, which stays beneath it with isSuccess_ true. When
        // the chat closes, the picker appears again and viewDidAppear dismisses it.
        contacts::presentInNavigation(*self, chat);
    });
}

void MVTSelectMemberViewController::showAlert(const std::string& title, const std::string& message,
                                              const std::string& button) {
    AlertView::make(title, message, {}, button)->show();
}

void MVTSelectMemberViewController::addGroup() {
    // The query adds the people as plain members: cancel=false and admin=false, followed by the
    // uids of the selection.
    bulkManage("cancel=false&admin=false&uids=" + selection_.uids());
}

void MVTSelectMemberViewController::bulkManage(const std::string& query) {
    // Sends nothing while operatingMembers reports this group and query as under way, so a second
    // tap on the button does not repeat the request.
    if (GroupActions::operatingMembers(groupId_, query)) return;
    showWaitingOverlay(true);
    auto weak = weakAs<MVTSelectMemberViewController>();
    // The members are added whether or not the picker is still open: the store tells the
    // group's profile and member list.
    GroupActions::operateMembers(groupId_, query, [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showWaitingOverlay(false);
        if (!outcome.current) return;
        // Success closes the picker; after a failure it stays open with its selection, so the user
        // can try again.
        if (outcome.done()) {
            if (self) self->goback();
            return;
        }
        if (groups::answeredNo(outcome)) return groups::showRefusal(outcome);
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) contacts::showBanner(2);
    });
}

// Works from selectDict_, not from selection_: it opens a chat with that one person and passes
// along the message being forwarded, if there is one. Without a person, or with an empty raw
// entry, nothing happens.
void MVTSelectMemberViewController::createNewChat() {
    if (!selectDict_ || selectDict_->raw.empty()) return;
    shell::ChatOpening opening;
    opening.myDict = ConversationRow::fromJson(selectDict_->raw);
    opening.msgType = "person";
    if (forwardDictionary_) opening.forwardDictionary = ChatMessage::forwarded(forwardDictionary_->raw);
    auto chat = shell::openChat(opening);
    if (!chat) return;
    chat->setTitle(selectDict_->name);
    // Pushed on the picker's own stack, so going back from the chat leads to the picker again.
    if (navigationController()) navigationController()->pushViewController(chat, true);
}

void MVTSelectMemberViewController::addReceivers() {
    // A class whose every member is picked goes whole; its members then go no more one by one.
    std::vector<const SchoolClass*> whole;
    // Bounded by both lists, since j indexes the sections and classes_ alike.
    for (std::size_t j = 0; j < sections().count() && j < classes_.size(); ++j) {
        const int picked = pickedIn(j);
        // All 30 of 30 picked makes the class whole, while 29 of 30 go out as 29 people. The test
        // for 0 keeps an empty class, where 0 equals 0, from counting as whole.
        if (picked != 0 && static_cast<std::size_t>(picked) == sections().rows(j)) {
            if (std::find(selectedArrayIndex_.begin(), selectedArrayIndex_.end(), j) == selectedArrayIndex_.end())
                selectedArrayIndex_.push_back(j);
            whole.push_back(&classes_[j]);
        }
    }
    // Members are removed only after every class has been counted. If one id stands in two
    // classes, removing it earlier would leave the second class one short and send it as single
    // people.
    for (std::size_t index : selectedArrayIndex_)
        for (std::size_t row = 0; row < sections().rows(index); ++row) selection_.remove(sections().at(index, row)->userId);
    // The notification carries the chosen entries as they came.
    NotificationCenter::defaultCenter().postNotification(kReloadDataForReceivers,
                                                         noticeReceiverList(whole, selection_.people()).entriesAsTheyCame());
    if (navigationController()) navigationController()->popViewController(true);
}

// Leaves in the way that fits the mode: the forwarding and notice modes pop the picker from its
// stack, the group modes dismiss the whole navigation. The page view ends even when there is no
// navigation controller.
void MVTSelectMemberViewController::goback() {
    if (whereFrom_ != kNotic) StatisticsKit::shared().endLogPageView(modeTitle());
    auto* navigation = navigationController();
    if (!navigation) return;
    if (whereFrom_ == kChatNew || whereFrom_ == kNotic)
        navigation->popViewController(true);
    else
        navigation->dismissViewController(true);
}

void MVTSelectMemberViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    // After a successful create this runs once the new group's chat, presented over the picker,
    // has gone; the picker then closes as well.
    if (isSuccess_ && navigationController()) navigationController()->dismissViewController(false);
}

// ---- Drawing

int MVTSelectMemberViewController::numberOfSectionsInTableView(TableView&) { return sectionCount(); }

// Opens or closes one section, then notes the titles of all open sections anew, so that
// sectionsTaken can restore them when the list is read again.
void MVTSelectMemberViewController::btnClick(Button& button) {
    const int listed = listedSection(static_cast<int>(button.tag()));
    if (listed < 0) return;
    open_[static_cast<std::size_t>(listed)] = !open_[static_cast<std::size_t>(listed)];
    openTitles_.clear();
    for (std::size_t i = 0; i < open_.size(); ++i)
        if (open_[i]) openTitles_.push_back(sections().titleAt(i));
    reloadTable();
}

std::shared_ptr<View> MVTSelectMemberViewController::stripHeader() {
    const double width = Screen::mainScreen().bounds().width();
    auto header = std::make_shared<View>(Rect(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(Color::rgb255(244, 249, 243));
    header->setAlpha(0.9);
    selectedManagerView_ = std::make_shared<ScrollView>(Rect(0, 0, width, kHeaderHeight));
    selectedManagerView_->setShowsHorizontalScrollIndicator(false);
    int shown = 0;
    for (const auto& person : selection_.people()) {
        // Skipped before shown is counted up, so people who are members already leave no gap in
        // the strip.
        if (isExistingMember(person.uid)) continue;
        // The avatars stand 45 apart from 10 on: 10, 55, 100 for the first three.
        const double x = 10 + kStripStep * shown++;
        contacts::addAvatar(*selectedManagerView_, {x, 5}, std::to_string(person.uidNumber()), person.role, true);
    }
    // The scrolling width for three picks is 45 * 3 + 20 = 155.
    selectedManagerView_->setContentSize(
        {kStripStep * static_cast<double>(selection_.size()) + 20, kHeaderHeight});
    header->addSubview(selectedManagerView_);
    contacts::addLine(*header, {0, kHeaderHeight - 1, width, 1});
    return header;
}

std::shared_ptr<View> MVTSelectMemberViewController::viewForHeaderInSection(TableView&, int section) {
    if (hasStripSection() && section == 0) return stripHeader();
    const int listed = listedSection(section);
    const double width = Screen::mainScreen().bounds().width();
    auto header = makeHeader(section);
    const bool open = isOpen(listed);
    auto triangle = Image::imageNamed(open ? "tri_03" : "tri2_03");
    // Without the image a 10 by 10 mark keeps its place, and the centring below still has a height
    // to work with.
    Size size = triangle ? triangle->size() : Size{10, 10};
    auto mark = std::make_shared<ImageView>(Rect(10, (kHeaderHeight - size.height) / 2, size.width, size.height));
    mark->setImage(triangle);
    mark->setAccessibilityIdentifier(open ? "tri_03" : "tri2_03");
    header->addSubview(mark);
    auto weak = weakAs<MVTSelectMemberViewController>();
    auto button = std::make_shared<Button>(Rect(0, 0, width, kHeaderHeight));
    // The tag holds the section as drawn, so btnClick has to convert it. It stays valid because
    // each change of the selection reloads the headers.
    button->setTag(section);
    button->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock()) self->btnClick(static_cast<Button&>(sender));
    });
    header->addSubview(button);
    const int picked = pickedCount(section);
    const std::string total = listed < 0 ? "" : sections().list[static_cast<std::size_t>(listed)].countText;
    const bool notic = whereFrom_ == kNotic;
    // In the notice mode the label ends at width - 70, clear of the select-all button that starts
    // at width - 60; otherwise it ends 10 from the edge.
    auto count = std::make_shared<Label>(Rect(width - (notic ? 120 : 60), 15, 50, 20));
    count->setTextAlignment(TextAlignment::Right);
    count->setFont(Font::systemFontOfSize(14));
    // Nobody picked shows the total alone, such as "30"; three picked shows "3/30".
    count->setText(picked < 1 ? total : std::to_string(picked) + "/" + total);
    header->addSubview(count);
    if (notic) {
        const std::size_t members = listed < 0 ? 0 : sections().rows(static_cast<std::size_t>(listed));
        // The same test as in addReceivers, so a class drawn as fully checked is one that will go
        // out whole. An empty class stays unchecked.
        const bool all = picked != 0 && static_cast<std::size_t>(picked) == members;
        auto check = std::make_shared<ImageView>(Rect(width - 50, 16, 39, 18));
        check->setImage(Image::imageNamed(all ? "member_select" : "member_normal"));
        header->addSubview(check);
        // Added after the button that covers the whole header, so it lies on top and takes the
        // taps in the right 60 points; the rest of the header still opens and closes the section.
        auto selectAll = std::make_shared<Button>(Rect(width - 60, 0, 60, kHeaderHeight));
        selectAll->setTag(section);
        selectAll->setAccessibilityValue(all ? kDeselectAllState : kSelectAllState);
        selectAll->setAccessibilityLabel(localized(all ? kDeselectAllState : kSelectAllState));
        selectAll->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
            if (auto self = weak.lock()) self->groupClick(static_cast<Button&>(sender));
        });
        header->addSubview(selectAll);
    }
    return header;
}

std::shared_ptr<TableViewCell> MVTSelectMemberViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                     const IndexPath& indexPath) {
    auto cell = contacts::emptyCell(tableView);
    cell->setBackgroundColor(Color::clear());
    // A reused cell may still carry the check mark of another row, and rows without one would not
    // replace it.
    cell->setAccessoryView(nullptr);
    const auto record = personAt(indexPath.section, indexPath.row);
    if (!record) return cell;
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    const std::string& role = record->role;
    auto bar = std::make_shared<View>(Rect(0, 0, 3, kRowHeight));
    bar->setBackgroundColor(contacts::roleStripeColour(role));
    content.addSubview(bar);
    // Notice members are listed as "prefix::uid", but the avatar goes by the part after the
    // colons.
    const std::string id = whereFrom_ == kNotic ? noticeAvatarId(record->userId) : record->userId;
    contacts::addAvatar(content, {20, 10}, id, role, true);
    auto name = std::make_shared<Label>(Rect(80, 20, width - 140, 20));
    name->setFont(Font::systemFontOfSize(14));
    name->setTextColor(Color::rgb255(37, 52, 33));
    name->setText(record->name);
    content.addSubview(name);
    contacts::addLine(content, {0, kRowHeight - 1, width, 1});
    // No marks while forwarding, where one tap chooses the person, and none for system accounts
    // outside the notice mode, where a tap on them does nothing.
    if (!forwardDictionary_ && !(whereFrom_ != kNotic && role == "system")) {
        // Membership is tested before the selection, so an existing member is drawn as such even
        // when also picked. The two image names differ by two letters: member_selected is for
        // members, member_select for picks.
        const char* picture = isExistingMember(record->userId)      ? "member_selected"
                              : selection_.contains(record->userId) ? "member_select"
                                                                     : "member_normal";
        auto check = std::make_shared<ImageView>(Rect(0, 0, 39, 18));
        check->setImage(Image::imageNamed(picture));
        check->setAccessibilityIdentifier(picture);
        cell->setAccessoryView(check);
    }
    return cell;
}
