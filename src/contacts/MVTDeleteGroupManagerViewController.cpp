/*
 * Shows a list of group members in a table and takes the manager rank from one of them after a
 * confirmation. The row number travels from the cell's button tag to the alert's tag and on to
 * sureToDelete, which turns it into a uid and sends the request. managers_ is the one source for
 * the rows; it changes when the store reports a new member list or when a request succeeds, and
 * the table is reloaded after both. setManagers and setGroupId should come before the view loads,
 * as neither reloads the table.
 */
#include "contacts/MVTDeleteGroupManagerViewController.h"

#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/GroupActions.h"
#include "contacts/GroupsStore.h"
#include "contacts/GroupShared.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

using namespace platform;

void MVTDeleteGroupManagerViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("取消管理员"));
    auto weak = weakAs<MVTDeleteGroupManagerViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        // The button outlives neither the screen nor its navigation stack for certain, so both are
        // checked before popping.
        auto self = weak.lock();
        if (self && self->navigationController()) self->navigationController()->popViewController(true);
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    const double width = Screen::mainScreen().bounds().width();
    mytableview_ = myTableView::make({0, 0, width, view()->frame().height()}, TableViewStyle::Plain);
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    view()->addSubview(mytableview_);
    // The administrators as the store's list of the group has them, whichever screen
    // changed them.
    contactsChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        auto self = weak.lock();
        // The store reports changes of other groups too; those must not replace these rows.
        if (!self || change.groupId != self->groupId_) return;
        if (change.kind != ContactsChange::Kind::MembersChanged && change.kind != ContactsChange::Kind::MembersListed)
            return;
        auto held = GroupsStore::shared().members(self->groupId_);
        // Without a held list the present rows stay, rather than the table going empty.
        if (!held) return;
        self->managers_ = held->membersOf("student");
        // The cell buttons carry row numbers, so a changed managers_ without a reload would let a
        // tap name the wrong entry.
        self->mytableview_->reloadData();
    });
}

void MVTDeleteGroupManagerViewController::showHUDWithBool(bool show) {
    // The indicator sits in the view, so there is nothing to show it in before loading.
    if (!isViewLoaded()) return;
    contacts::showProgress(hud_, view(), show);
}

void MVTDeleteGroupManagerViewController::deleteGroupManager(Button& button) {
    auto alert = AlertView::make(localized("确认") + localized("取消管理员") + "?", "", weakAs<AlertViewDelegate>(),
                                 localized("取消"), {localized("确定")});
    // Carries the row over to the answer, as the alert knows nothing else about the entry.
    alert->setTag(button.tag());
    alert->show();
}

void MVTDeleteGroupManagerViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Button 0 is the cancel button and 1 the confirming one.
    if (index == 1) sureToDelete(static_cast<int>(alert.tag()));
}

void MVTDeleteGroupManagerViewController::sureToDelete(int row) {
    // The row was fixed when the cell was made and the list may have shrunk since. With three
    // entries left, row 3 ends here.
    if (row < 0 || static_cast<std::size_t>(row) >= managers_.size()) return;
    // Copied, because the entry may leave managers_ before the reply comes.
    const std::string uid = managers_[static_cast<std::size_t>(row)]->uid;
    // Captures nothing of the screen, so the alert can still appear after the screen was left.
    auto failed = [] { AlertView::make(localized("提示"), localized("删除失败,请重新删除"), {}, "确定")->show(); };
    // The query also identifies the request: operatingMembers is asked with it, and a repeated
    // confirmation sends nothing while the first one is running.
    const std::string query = groups::cancelManagerQuery(uid);
    auto weak = weakAs<MVTDeleteGroupManagerViewController>();
    // The store tells the member list (it reloads; the profile is not told) also when this
    // screen was left before the reply; here the entry goes.
    if (GroupActions::operatingMembers(groupId_, query)) return;
    GroupActions::operateMembers(
        groupId_, query,
        [weak, uid, failed](const StoreOutcome& outcome) {
        // An outcome that is no longer current changes no rows and shows no message.
        if (!outcome.current) return;
        if (outcome.kind == StoreOutcome::Kind::Refused) return groups::tellRefusal(outcome, failed);
        // No network, or not yet known: the banner says so.
        if (!outcome.done()) {
            // The own alert is the fallback for when tellNotDone reports that it told the user
            // nothing.
            if (!store_action::tellNotDone(outcome)) failed();
            return;
        }
        auto self = weak.lock();
        // The messages above do not need the screen; from here on it is about its rows.
        if (!self) return;
        // The rows may have moved while the request ran: drop the entry it was for (the
        // store's list, when it holds one, no longer has it either).
        std::erase_if(self->managers_, [&uid](const auto& manager) { return manager->uid == uid; });
        // Removing row 1 of three makes the old row 2 the new row 1, so the button tags have to be
        // set again. The table is missing if the view was never loaded.
        if (self->mytableview_) self->mytableview_->reloadData();
        },
        false);
}

int MVTDeleteGroupManagerViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(managers_.size());
}

double MVTDeleteGroupManagerViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTDeleteGroupManagerViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                          const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("ManagerCell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "ManagerCell");
    } else {
        // A reused cell still has its former avatar, label and button, which would otherwise pile
        // up under the new ones.
        cell->contentView()->removeAllSubviews();
    }
    cell->setBackgroundColor(Color::whiteColor());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    // A row beyond the list gets an empty cell, since the table needs a cell in any case.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= managers_.size()) return cell;
    const GroupMember& manager = *managers_[static_cast<std::size_t>(indexPath.row)];
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    contacts::addAvatar(content, {15, 10}, manager.uid, manager.role, false);
    // At a width of 320 the name runs from 65 to 205 and the button from 220 to 310, so a long
    // name does not reach under the button.
    auto name = std::make_shared<Label>(Rect(65, 20, width - 180, 20));
    name->setFont(Font::boldSystemFontOfSize(16));
    name->setTextColor(Color::rgb255(60, 60, 60));
    name->setText(manager.name);
    content.addSubview(name);
    auto button = std::make_shared<Button>(Rect(width - 100, 15, 90, 30));
    button->setTitle(localized("取消管理员"));
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    button->setBackgroundColor(Color::rgb255(220, 70, 60));
    button->setCornerRadius(4);
    // deleteGroupManager reads the row from this tag.
    button->setTag(indexPath.row);
    auto weak = weakAs<MVTDeleteGroupManagerViewController>();
    button->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock()) self->deleteGroupManager(static_cast<Button&>(sender));
    });
    content.addSubview(button);
    contacts::addLine(content, {0, kRowHeight - 1, width, 1});
    return cell;
}
