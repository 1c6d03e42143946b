/*
 * Lists a group's members in sections by rank and lets its managers remove members, add members,
 * and appoint or remove managers. Sections, rows and marks are worked out on each call from
 * members_, a snapshot that showMembers replaces after a fetch or a published change.
 * isDeleteMember_ and isAddManager_ are two exclusive modes that decide the bar, the marks and
 * what a tap does, while deleteArray_ collects the uids chosen for removal. Both modes send their
 * request through bulkManage; success ends the mode in cancleAction, and the new list arrives
 * separately as a change from the store.
 */
#include "contacts/MVTGroupMemberViewController.h"
#include "core/Routes.h"

#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/GroupActions.h"
#include "contacts/GroupsStore.h"
#include "contacts/GroupShared.h"
#include "contacts/MVTDeleteGroupManagerViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "shell/ScreenOpeners.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;

namespace {

// Keys other than these two share the grey, just as headerText gives them one common title.
Color groupSectionColor(const std::string& key) {
    if (key == "teacher") return Color::rgb255(120, 190, 240);
    if (key == "student") return Color::rgb255(250, 150, 40);
    return Color::rgb255(170, 170, 170);
}

}  // namespace

MVTGroupMemberViewController::MVTGroupMemberViewController() = default;
MVTGroupMemberViewController::~MVTGroupMemberViewController() = default;

void MVTGroupMemberViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setNormalBar();
    // The reply to this request draws the first list. The observer set up below leaves member
    // changes undrawn until members_ is set.
    netGetData();
    auto weak = weakAs<MVTGroupMemberViewController>();
    // Members added or taken away anywhere (the picker, the administrator removal screen, a
    // list of the same group): the store's list is drawn at once, then read again.
    contactsChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        auto self = weak.lock();
        // The observer hears changes of other groups too; those are dropped here, against the
        // group id held at that moment.
        if (!self || change.groupId != self->groupId_) return;
        using Kind = ContactsChange::Kind;
        if (change.kind == Kind::GroupRenamed) return self->groupRenamed();
        if (change.kind != Kind::MembersChanged && change.kind != Kind::MembersListed) return;
        // A list not drawn yet waits for its own reply.
        if (self->members_)
            if (auto held = GroupsStore::shared().members(self->groupId_)) self->showMembers(held);
        // Only a change of membership asks the service again. A finished read is itself published
        // as MembersListed, so fetching on that kind as well would answer each read with another
        // read.
        if (change.kind == Kind::MembersChanged) self->netGetData();
    });
}

// The group's profile is preferred as the source of the name, then its entry in the group list. If
// the store has neither, the old name and title stay.
void MVTGroupMemberViewController::groupRenamed() {
    auto& store = GroupsStore::shared();
    if (auto profile = store.profile(groupId_)) groupName_ = profile->name;
    else if (auto group = store.groups()->find(groupId_)) groupName_ = group->name;
    else return;
    // A mode keeps its own title until it ends.
    if (!isDeleteMember_ && !isAddManager_) setNormalBar();
}

// An empty right title makes setBar leave the right button out, so the management button appears
// only when isSupportToCommand_ is set.
void MVTGroupMemberViewController::setNormalBar() {
    setBar(groupName_, &MVTGroupMemberViewController::goback, isSupportToCommand_ ? localized("管理") : "",
           &MVTGroupMemberViewController::commandMember);
}

// In a mode the back button ends the mode instead of leaving the screen. Adding a manager passes
// confirm as false: there a tap on a row sends the request, so nothing is left to confirm.
void MVTGroupMemberViewController::setModeBar(const std::string& title, bool confirm) {
    setBar(title, &MVTGroupMemberViewController::cancleAction, confirm ? localized("确定") : "",
           &MVTGroupMemberViewController::deleteMember);
}

// The two actions come as member function pointers and are called on whatever object the weak
// pointer still locks at the tap. One routine can thus wire both the normal bar and the mode bars.
void MVTGroupMemberViewController::setBar(const std::string& title, void (MVTGroupMemberViewController::*back)(),
                                          const std::string& rightTitle,
                                          void (MVTGroupMemberViewController::*right)()) {
    setTitle(title);
    auto weak = weakAs<MVTGroupMemberViewController>();
    auto backButton = MVTPublicMethod::navigationleftBarButton();
    backButton->addTarget(ControlEventTouchUpInside, [weak, back](Control&) {
        if (auto self = weak.lock()) ((*self).*back)();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(backButton));
    // No right title: the bar keeps no right button.
    if (rightTitle.empty()) {
        // Clears a button left by the bar shown before; without this, entering the add-manager
        // mode would keep the management button.
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    addButtonWithTitle(rightTitle, [weak, right](Control&) {
        if (auto self = weak.lock()) ((*self).*right)();
    });
}

void MVTGroupMemberViewController::showHUDWithBool(bool show) {
    if (!isViewLoaded()) return;
    showWaitingOverlay(show);
}

void MVTGroupMemberViewController::netGetData() {
    // A list asked for before the screen shows has no overlay.
    const bool overlay = isViewLoaded();
    auto weak = weakAs<MVTGroupMemberViewController>();
    using Asked = ContactsReads::Asked;
    // The store holds and publishes the list (an open list of the group draws it from the
    // change); here the list drawn for the first time.
    const auto sent = ContactsReads::fetchMembers(
        groupId_, forumId_, fieldId_, isUserGroup_,
        [weak, overlay](Asked outcome, std::shared_ptr<const GroupMemberList> members) {
            auto self = weak.lock();
            if (!self) return;
            // The overlay is lowered only if the screen was loaded when this request began, the
            // same condition under which it was raised.
            if (overlay) self->showWaitingOverlay(false);
            if (outcome == Asked::Failed) return contacts::showBanner(2);
            // If the published change has already drawn this very snapshot, the pointers are equal
            // and a second reload is spared. On the first load members_ is still null, so the list
            // is drawn from here.
            if (members && members != self->members_) self->showMembers(members);
        });
    if (sent == ContactsReads::FetchSent::NoAddress) return contacts::showBanner(2);  // as a failed request
    if (sent == ContactsReads::FetchSent::Offline) return contacts::showBanner(0);
    // Raised only once the request is known to be sent, since the two early returns have no reply
    // to lower it. It relies on the reply coming after this call returns.
    if (overlay) showWaitingOverlay(true);
}

// The first list creates the table, sized to the view as it is then; later lists replace the
// snapshot and reload. members_ is assigned before either step because the table's callbacks read
// it.
void MVTGroupMemberViewController::showMembers(std::shared_ptr<const GroupMemberList> members) {
    members_ = std::move(members);
    if (mytableview_) return mytableview_->reloadData();
    const double width = Screen::mainScreen().bounds().width();
    mytableview_ = myTableView::make({0, 0, width, view()->frame().height()}, TableViewStyle::Plain);
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    view()->addSubview(mytableview_);
}

// The order of these keys is the order of the sections: a section number is an index into this
// list, which is empty before the first reply.
std::vector<std::string> MVTGroupMemberViewController::titleArray() const {
    return members_ ? members_->shownKeys() : std::vector<std::string>{};
}

std::vector<std::shared_ptr<const GroupMember>> MVTGroupMemberViewController::sectionArray(const std::string& key) const {
    return members_ ? members_->membersOf(key) : std::vector<std::shared_ptr<const GroupMember>>{};
}

// Gives an empty key for a section outside the current list, as can happen once a newer list has
// fewer sections. rowsOfSection and the header view take the empty key as "no such section".
std::string MVTGroupMemberViewController::keyOfSection(int section) const {
    const auto keys = titleArray();
    return section >= 0 && static_cast<std::size_t>(section) < keys.size() ? keys[static_cast<std::size_t>(section)] : "";
}

// The vector shares ownership of the members, so a reference taken through it stays valid while
// the caller keeps the vector, even if members_ is replaced meanwhile.
std::vector<std::shared_ptr<const GroupMember>> MVTGroupMemberViewController::rowsOfSection(int section) const {
    const std::string key = keyOfSection(section);
    return key.empty() ? std::vector<std::shared_ptr<const GroupMember>>{} : sectionArray(key);
}

// The same keys carry two sets of titles: "student" reads 群管理员 in a user group and 学生 elsewhere,
// and a key other than teacher or student reads 群成员 or 家长. The two leading spaces set the text off
// from the edge, as the label starts at x 0.
std::string MVTGroupMemberViewController::headerText(const std::string& key) const {
    const char* text = key == "teacher" ? (isUserGroup_ ? "群主" : "老师")
                       : key == "student" ? (isUserGroup_ ? "群管理员" : "学生")
                                          : (isUserGroup_ ? "群成员" : "家长");
    return "  " + localized(text);
}

// In the add-manager mode marks appear on rows that are neither teacher nor student. In the
// removal mode the "teacher" section has none, and for an "admin" the "student" section has none
// either; a "system" user sees marks on students too.
bool MVTGroupMemberViewController::showsMark(const std::string& key) const {
    if (isAddManager_) return key != "teacher" && key != "student";
    if (isDeleteMember_) return key != "teacher" && !(userRole_ == "admin" && key == "student");
    return false;
}

// Goes by uid and not by row, so a person listed in two sections is marked in both.
bool MVTGroupMemberViewController::isSelected(const GroupMember& member) const {
    return std::find(deleteArray_.begin(), deleteArray_.end(), member.uid) != deleteArray_.end();
}

void MVTGroupMemberViewController::goback() {
    // The subscription is dropped before the pop, so a change published while the screen is
    // leaving no longer reaches it.
    contactsChanges_.reset();
    if (navigationController()) navigationController()->popViewController(true);
}

// ---- Management ----------------------------------------------------------------------------

void MVTGroupMemberViewController::commandMember() {
    // The "admin" sheet is the first two entries of the "system" sheet in the same order. Indexes
    // 0 and 1 therefore mean the same on both, and one switch serves the two; keep that order when
    // adding entries. Other roles get no sheet.
    std::shared_ptr<ActionSheet> sheet;
    if (userRole_ == "system") {
        sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取 消"), "",
                                  {localized("移除群成员"), localized("添加群成员"), localized("取消管理员"),
                                   localized("添加管理员")});
        sheet->setTag(kCreatorSheetTag);
    } else if (userRole_ == "admin") {
        sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取 消"), "",
                                  {localized("移除群成员"), localized("添加群成员")});
        sheet->setTag(kManagerSheetTag);
    } else {
        return;
    }
    sheet->showInView(view().get());
}

void MVTGroupMemberViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // Sheets with other tags belong to the base class and are passed on to it.
    if (sheet.tag() != kCreatorSheetTag && sheet.tag() != kManagerSheetTag) {
        ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
        return;
    }
    // Cancel is tested before the switch, so its index cannot be taken for one of the commands.
    if (index == sheet.cancelButtonIndex()) return;
    switch (index) {
        case 0:
            // Entering a mode switches the other one off and empties the choice, so at most one
            // mode is on and no uid from an earlier attempt is carried over.
            isDeleteMember_ = true;
            isAddManager_ = false;
            deleteArray_.clear();
            setModeBar(localized("移除群成员"), true);
            break;
        case 1:
            openPicker();
            return;
        case 2:
            openManagerRemoval();
            return;
        case 3:
            isAddManager_ = true;
            isDeleteMember_ = false;
            deleteArray_.clear();
            setModeBar(localized("添加管理员"), false);
            break;
        default:
            return;
    }
    // Reached only when a mode was entered: the visible cells must be drawn again to gain their
    // marks.
    if (mytableview_) mytableview_->reloadData();
}

// The picker receives the uids of the present members, or none if no list has been read. Nothing
// is returned to this method; members added there come back through the store as a change that the
// observer picks up.
void MVTGroupMemberViewController::openPicker() {
    std::vector<std::string> members;
    if (members_)
        for (const auto& member : members_->all()) members.push_back(member->uid);
    auto picker = std::make_shared<MVTSelectMemberViewController>();
    picker->setWhereFrom(MVTSelectMemberViewController::kGroupAdd);
    picker->setIspresent(true);
    picker->setGroupId(groupId_);
    picker->setMemberIds(members);
    contacts::presentInNavigation(*this, picker);
}

void MVTGroupMemberViewController::openManagerRemoval() {
    auto removal = std::make_shared<MVTDeleteGroupManagerViewController>();
    removal->setGroupId(groupId_);
    // The "student" section is where this screen keeps a user group's managers, so those rows are
    // what the removal screen gets.
    removal->setManagers(sectionArray("student"));
    if (navigationController()) navigationController()->pushViewController(removal, true);
}

// Serves both as the back button of a mode and as its end after success. The flags are cleared
// before the reload because each cell asks showsMark, and setNormalBar brings in a group name that
// changed while the mode held its own title.
void MVTGroupMemberViewController::cancleAction() {
    isDeleteMember_ = false;
    isAddManager_ = false;
    deleteArray_.clear();
    setNormalBar();
    if (mytableview_) mytableview_->reloadData();
}

// Joins the chosen uids with commas in the order they were tapped: "7", "12" and "9" become
// "7,12,9". The separator is left out while the string is still empty.
void MVTGroupMemberViewController::deleteMember() {
    std::string uids;
    for (const auto& uid : deleteArray_) uids += (uids.empty() ? "" : ",") + uid;
    bulkManage(groups::removeMembersQuery(uids));
}

// Sends one uid at once, without passing through deleteArray_.
void MVTGroupMemberViewController::addManager(const std::string& uid) { bulkManage(groups::addManagerQuery(uid)); }

void MVTGroupMemberViewController::bulkManage(const std::string& query) {
    auto failed = [] { contacts::showBanner(2); };
    // When this same query is already running for the group, the call ends here, so a second tap
    // does not send it twice.
    if (GroupActions::operatingMembers(groupId_, query)) return;
    showHUDWithBool(true);
    auto weak = weakAs<MVTGroupMemberViewController>();
    // The change is the group's: the store tells its profile and this list (they reload)
    // also when this list was left before the reply; here the mode ends. Whatever did not
    // go through is told, and the mode stays with its choice.
    GroupActions::operateMembers(groupId_, query, [weak, failed](const StoreOutcome& outcome) {
        // self may be null if the screen is gone by now. It is tested at each use instead of
        // returning early, so that a refusal or failure is still told to the user.
        auto self = weak.lock();
        if (self) self->showHUDWithBool(false);
        // An outcome that is not current lowers the overlay and goes no further: no banner, and
        // the mode stays.
        if (!outcome.current) return;
        if (outcome.done()) {
            if (self) self->cancleAction();
        } else if (outcome.kind == StoreOutcome::Kind::Refused) {
            // The general banner goes along as the fallback for telling the refusal. In the last
            // branch it is shown only when tellNotDone returns false, so one failure is not told
            // twice.
            groups::tellRefusal(outcome, failed);
        } else if (!store_action::tellNotDone(outcome)) {
            failed();
        }
    });
}

void MVTGroupMemberViewController::chooseNamed(const ProfileUser& user) {
    auto page = shell::openPersonDetail(user, "linkMan");
    // Without a page nothing is pushed, and the tap has no further effect.
    if (!page) return;
    page->view()->setAccessibilityValue("push");
    if (navigationController()) navigationController()->pushViewController(page, true);
}

// ---- Table ---------------------------------------------------------------------------------

int MVTGroupMemberViewController::numberOfSectionsInTableView(TableView&) { return static_cast<int>(titleArray().size()); }

int MVTGroupMemberViewController::numberOfRowsInSection(TableView&, int section) {
    return static_cast<int>(rowsOfSection(section).size());
}

double MVTGroupMemberViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }
double MVTGroupMemberViewController::heightForHeaderInSection(TableView&, int) { return kHeaderHeight; }

// A section without a key still gets its coloured strip, only without text.
std::shared_ptr<View> MVTGroupMemberViewController::viewForHeaderInSection(TableView&, int section) {
    const double width = Screen::mainScreen().bounds().width();
    auto label = std::make_shared<Label>(Rect(0, 0, width, kHeaderHeight));
    label->setBackgroundColor(Color::rgb255(230, 230, 231));
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::rgb255(90, 90, 90));
    const std::string key = keyOfSection(section);
    if (!key.empty()) label->setText(headerText(key));
    return label;
}

std::shared_ptr<TableViewCell> MVTGroupMemberViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("MemberCell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "MemberCell");
    } else {
        // Each call adds the subviews anew, so a reused cell must first be emptied; otherwise
        // names and marks of earlier rows would pile up under the new ones.
        cell->contentView()->removeAllSubviews();
    }
    cell->setBackgroundColor(Color::whiteColor());
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    const std::string key = keyOfSection(indexPath.section);
    const auto rows = rowsOfSection(indexPath.section);
    // A row outside the current list gets the emptied cell back as it is.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows.size()) return cell;
    const GroupMember& member = *rows[static_cast<std::size_t>(indexPath.row)];
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    auto bar = std::make_shared<View>(Rect(0, 0, 3, kRowHeight));
    bar->setBackgroundColor(groupSectionColor(key));
    content.addSubview(bar);
    contacts::addAvatar(content, {15, 10}, member.uid, key, false);
    // On a screen 320 wide the name runs from 65 to 265 and the mark from 280 to 300, so a long
    // name does not run under the mark.
    auto name = std::make_shared<Label>(Rect(65, 20, width - 120, 20));
    name->setFont(Font::boldSystemFontOfSize(16));
    name->setTextColor(Color::rgb255(60, 60, 60));
    name->setText(member.name);
    content.addSubview(name);
    if (showsMark(key)) {
        // The image name also becomes the accessibility value, which makes the chosen state
        // readable without looking at the picture.
        const char* picture = isSelected(member) ? "member_select" : "member_normal";
        auto mark = std::make_shared<ImageView>(Rect(width - 40, 20, 20, 20));
        mark->setImage(Image::imageNamed(picture));
        mark->setTag(kMarkTag);
        mark->setAccessibilityValue(picture);
        content.addSubview(mark);
    }
    contacts::addLine(content, {0, kRowHeight - 1, width, 1});
    return cell;
}

void MVTGroupMemberViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto rows = rowsOfSection(indexPath.section);
    // The tap is checked against the list held now, which may be shorter than the one drawn.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows.size()) return;
    const GroupMember& member = *rows[static_cast<std::size_t>(indexPath.row)];
    if (isDeleteMember_) {
        // A member listed under two ranks is one person: the second tap takes it back.
        const auto chosen = std::find(deleteArray_.begin(), deleteArray_.end(), member.uid);
        if (chosen == deleteArray_.end()) deleteArray_.push_back(member.uid);
        else deleteArray_.erase(chosen);
        // The whole table is reloaded, not just this row, because the same uid may carry a mark in
        // another section.
        tableView.reloadData();
    } else if (isAddManager_) {
        // No confirmation step here: the tap sends the request, and the mode ends when bulkManage
        // reports success.
        addManager(member.uid);
    } else {
        // The key of the tapped section selects the member's entry, so a person listed under two
        // ranks opens with the entry for the rank that was tapped.
        chooseNamed(ProfileUser::fromJson(member.entry(keyOfSection(indexPath.section))));
    }
}
