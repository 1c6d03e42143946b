/*
 * Shows the friend requests waiting for the signed-in user and lets each one be accepted or
 * ignored. The rows come from a snapshot of the contacts store's applications: a fetch or an
 * answer changes the store, the store's observer takes a new snapshot, and the table and the empty
 * label follow from it. Buttons carry their row number as a tag, which is looked up in the current
 * snapshot when tapped. The contact list behind this screen, its delegate, is told to reload when
 * the screen closes, or straight from the answer if the screen has already gone.
 */
#include "contacts/MVTNewFriendViewController.h"
#include "core/Routes.h"

#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/FriendActions.h"
#include "contacts/ContactsShared.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "shell/ScreenOpeners.h"
#include "shell/DropNotice.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

// The row goes into the tag because the tap handler receives nothing but the button;
// deelWithFriendApply turns the tag back into an application. The tag is therefore good only for
// the snapshot the cell was drawn from.
std::shared_ptr<Button> applyButton(const std::string& title, const Rect& frame, int row) {
    auto button = std::make_shared<Button>(frame);
    button->setTag(row);
    button->setTitle(title);
    button->setTitleColor(Color::rgb255(55, 155, 28));
    button->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    button->setBackgroundImage(Image::imageNamed("friend_little_btn"));
    button->setCornerRadius(4);
    button->setAccessibilityLabel(title);
    return button;
}

}  // namespace

// The handlers hold the screen weakly, since the buttons and the store's observer are themselves
// held by it; a strong capture would form a cycle and keep the screen alive.
void MVTNewFriendViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("新的好友"));
    auto weak = weakAs<MVTNewFriendViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setAccessibilityLabel(localized("返回"));
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    auto add = MVTPublicMethod::navigationrightBarButton(localized("添加"));
    add->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->searchFriend();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(add));
    isAddedFriend_ = false;
    // The applications are the store's: an answer given anywhere takes its row away.
    contactsChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        auto self = weak.lock();
        if (self && (change.kind == ContactsChange::Kind::ApplicationsListed ||
                     change.kind == ContactsChange::Kind::ApplicationAnswered))
            self->applicationsChanged();
    });
    // This comes after the observer is in place, because a list that was taken in reaches the
    // table through applicationsChanged and not through the fetch's own callback.
    getFriendApplyList();
}

// Takes the store's present list as the new snapshot. Before the view is loaded just the snapshot
// is kept, as there is nothing to draw on yet.
void MVTNewFriendViewController::applicationsChanged() {
    applications_ = ContactsStore::shared().applications();
    if (!isViewLoaded()) return;
    if (applications_->empty())
        showWarringLabel();
    else if (warringLabel_)
        warringLabel_->removeFromSuperview();
    // The redraw must follow each change of snapshot: when row 0 is answered, the old row 1
    // becomes row 0, and its buttons need the new tag.
    initmytableview();
}

// Gives an empty book before the first list arrives, so callers need no null check. The reference
// points into the current snapshot, so don't keep it across a change of the list.
const ApplicationBook& MVTNewFriendViewController::myApplyArray() const {
    static const ApplicationBook none;
    return applications_ ? *applications_ : none;
}

// Fetches again after a visit to a profile, for which chooseNamed set the flag. Clearing the flag
// first makes it one fetch for each visit.
void MVTNewFriendViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (isNeedToReload_) {
        isNeedToReload_ = false;
        getFriendApplyList();
    }
}

// Three outcomes are told apart: a failed read empties the table, a reply of another shape leaves
// the rows as they were and shows a banner, and a list taken in or a reply without a body clears
// the account's mark.
void MVTNewFriendViewController::getFriendApplyList() {
    auto weak = weakAs<MVTNewFriendViewController>();
    // The store tells this screen of a list it took in; here the rest of the outcome.
    ContactsReads::fetchApplications([weak](const PageResult& page) {
        auto self = weak.lock();
        if (!self) return;
        if (page.failed) {
            // Nothing could be read: the screen shows no application, and no word of none.
            self->applications_ = std::make_shared<ApplicationBook>();
            self->initmytableview();
            return;
        }
        if (!page.taken && !page.noBody) {
            // A reply that is no list of applications ({}, another shape) failed the load: the
            // page stays as it was, never "none waiting", and so does the account's mark of
            // requests waiting, which only a list read clears.
            contacts::showBanner(2);
            self->initmytableview();
            return;
        }
        // The mark is cleared before the post, so an observer that reads it on kMarkUpside finds
        // the new value.
        MVTAccount::sharedInstance().setNewApply(false);
        NotificationCenter::defaultCenter().postNotification(kMarkUpside);
    });
}

// Builds the table on the first call and reloads it on later ones, so each outcome can call it
// without knowing whether a table exists. It also ends the waiting animation, which is why the
// failure paths call it too.
void MVTNewFriendViewController::initmytableview() {
    if (!mytableview_) {
        const double width = Screen::mainScreen().bounds().width();
        mytableview_ = myTableView::make({0, 0, width, view()->frame().height() - 44 - SDH}, TableViewStyle::Plain);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(mytableview_);
        // When the first list is empty, applicationsChanged adds the label before the table
        // exists; the table added just now would cover it.
        if (warringLabel_ && warringLabel_->superview()) view()->bringSubviewToFront(warringLabel_);
    } else {
        mytableview_->reloadData();
    }
    MVTPublicMethod::stopWaitAnimation(view());
}

// The label is made once and reused; applicationsChanged merely takes it out of the view. On a
// width of 320 it starts at (320 - 160) / 2 = 80, which centres it.
void MVTNewFriendViewController::showWarringLabel() {
    if (!warringLabel_) {
        const double width = Screen::mainScreen().bounds().width();
        warringLabel_ = std::make_shared<Label>(Rect((width - 160) / 2, 150, 160, 55));
        warringLabel_->setTextAlignment(TextAlignment::Center);
        warringLabel_->setFont(Font::systemFontOfSize(20));
        warringLabel_->setTextColor(Color::gray());
        warringLabel_->setNumberOfLines(0);
        warringLabel_->setText(localized("暂无好友请求"));
    }
    view()->addSubview(warringLabel_);
}

void MVTNewFriendViewController::showHUDWithBool(bool show) { showWaitingOverlay(show); }

// Shows a bar that fades while it slides out over the top: it ends at y -30 with height 26, so its
// lower edge is at -4, just outside the view.
void MVTNewFriendViewController::shareResult(const std::string& text) {
    const double width = Screen::mainScreen().bounds().width();
    auto label = shell::messageBar(Rect(5, 5, width - 10, 26));
    label->setText(text);
    view()->addSubview(label);
    resultLabel_ = label;
    std::weak_ptr<Label> weakLabel = label;
    animate(
        kResultFade,
        [label, width] {
            label->setAlpha(0);
            label->setFrame({5, -30, width - 10, 26});
        },
        [weakLabel](bool) {
            if (auto shown = weakLabel.lock()) shown->removeFromSuperview();
        });
}

void MVTNewFriendViewController::addFriend(Button& button) { deelWithFriendApply(button, "true"); }
void MVTNewFriendViewController::passThisOne(Button& button) { deelWithFriendApply(button, "false"); }

// Both buttons end here. The tag is resolved against the snapshot at the moment of the tap, and a
// row that no longer exists is ignored.
void MVTNewFriendViewController::deelWithFriendApply(Button& button, const std::string& statu) {
    const auto application = applications_ ? applications_->recordAt(static_cast<std::size_t>(button.tag())) : nullptr;
    if (!application) return;
    // Any text other than "true" counts as ignoring the request.
    const bool agree = statu == "true";
    const std::string& friendId = application->id;
    // One answer to an application until its outcome.
    if (FriendActions::answeringApplication(friendId)) return;
    auto weak = weakAs<MVTNewFriendViewController>();
    // The answer is given whether or not this screen is still open: the store puts a new
    // friend into the contacts cache, and the contact list that opened the screen reloads.
    // Without a network nothing is sent: the banner says so.
    showHUDWithBool(true);
    // The delegate is captured on its own, beside the weak screen, so that the contact list can
    // still be reloaded when the screen was closed before the outcome came.
    FriendActions::answerApplication(
        *application, agree, [weak, agree, delegate = delegate_](const StoreOutcome& outcome) {
            if (!outcome.current) return;
            const bool accepted = outcome.done();
            auto self = weak.lock();
            // No network, or not yet known: the banner says so, and the row stays.
            if (!accepted && outcome.kind != StoreOutcome::Kind::Refused && store_action::tellNotDone(outcome)) {
                if (self) self->showHUDWithBool(false);
                return;
            }
            // With the screen gone there is no bar to show and no goback to come, so an accepted
            // friend reloads the contact list at once.
            if (!self) {
                if (accepted && agree)
                    if (auto list = delegate.lock()) list->refreshData();
                return;
            }
            // While the screen is open the reload waits for goback, so several accepted friends
            // cost a single reload.
            if (accepted && agree) self->isAddedFriend_ = true;
            self->answered(agree, accepted);
        });
}

// The text is the action joined to its result: agreeing with success gives "添加好友成功", and a refused
// ignore gives "忽略好友请求失败".
void MVTNewFriendViewController::answered(bool agree, bool accepted) {
    const std::string title = localized(agree ? "添加好友" : "忽略好友请求");
    // The answered application left the store's list, and this screen with it.
    if (accepted) {
        shareResult(title + localized("成功"));
    } else {
        shareResult(title + localized("失败"));
    }
    showHUDWithBool(false);
}

// The flag is set only after the store saved the friend; on false, goback has nothing new to
// report for this application.
bool MVTNewFriendViewController::saveNewFriendToNative(const FriendApplication& application) {
    if (!ContactsStore::shared().saveAcceptedFriend(application)) return false;
    isAddedFriend_ = true;
    return true;
}

// The reload flag is set before the profile is opened, so the list is fetched anew at the next
// appearance even if no page came back.
void MVTNewFriendViewController::chooseNamed(Button& button) {
    const auto application = applications_ ? applications_->recordAt(static_cast<std::size_t>(button.tag())) : nullptr;
    if (!application) return;
    isNeedToReload_ = true;
    auto page = shell::openPersonDetail(ProfileUser::fromJson(application->raw));
    if (!page) return;
    page->view()->setAccessibilityValue("push");
    if (navigationController()) navigationController()->pushViewController(page, true);
}

// When isUnClassId holds, the alert takes the place of the search page, and its answer returns
// through alertViewClickedButtonAtIndex.
void MVTNewFriendViewController::searchFriend() {
    if (MVTPublicMethod::isUnClassId()) {
        contacts::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    auto search = std::make_shared<MVTSearchFriendViewController>();
    search->setWhereFrom("newFriend");
    if (navigationController()) navigationController()->pushViewController(search, true);
}

void MVTNewFriendViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    contacts::joinClassAnswer(alert, index, *this);
}

// Tells the delegate before closing. It dismisses the whole navigation controller instead of
// popping one page, so this screen is meant to be the first page of a presented stack.
void MVTNewFriendViewController::goback() {
    if (isAddedFriend_)
        if (auto delegate = delegate_.lock()) delegate->refreshData();
    if (navigationController()) navigationController()->dismissViewController(true);
}

int MVTNewFriendViewController::numberOfRowsInSection(TableView&, int) {
    return applications_ ? static_cast<int>(applications_->size()) : 0;
}

double MVTNewFriendViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

// Fills an empty cell from the snapshot. A row past its end gives a blank cell, so a table that
// asks with an outdated index does no harm.
std::shared_ptr<TableViewCell> MVTNewFriendViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                  const IndexPath& indexPath) {
    auto cell = contacts::emptyCell(tableView);
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    const int row = indexPath.row;
    const auto application = applications_ ? applications_->recordAt(static_cast<std::size_t>(row)) : nullptr;
    if (!application) return cell;
    const Person& person = application->person;
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    contacts::addAvatar(content, {10, 10}, std::to_string(person.uidNumber()), person.role, false);
    auto weak = weakAs<MVTNewFriendViewController>();
    // A button without title or image lies over the avatar and takes its tap; the row itself has
    // no selection style.
    auto avatarButton = std::make_shared<Button>(Rect(10, 10, 40, 40));
    avatarButton->setTag(row);
    // The cast holds because this handler is added to a Button and to no other kind of control.
    avatarButton->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock()) self->chooseNamed(static_cast<Button&>(sender));
    });
    content.addSubview(avatarButton);
    const std::string& nameText = person.name;
    auto nameFont = Font::boldSystemFontOfSize(16);
    auto name = std::make_shared<Label>(Rect(60, 10, TextMeasure::sizeWithFont(nameText, nameFont).width, 20));
    name->setFont(nameFont);
    name->setTextColor(Color::rgb255(60, 60, 60));
    name->setText(nameText);
    content.addSubview(name);
    auto script = std::make_shared<Label>(Rect(60, 30, 130, 30));
    script->setFont(Font::boldSystemFontOfSize(12));
    script->setTextColor(Color::gray());
    script->setNumberOfLines(0);
    script->setText(application->script);
    content.addSubview(script);
    // Placed from the right edge: on a width of 320 this button covers 200 to 250 and the ignore
    // button 260 to 310. The script label ends at 190, which leaves 10 points between them.
    auto agree = applyButton(localized("同意"), {width - 120, 15, 50, 25}, row);
    agree->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock()) self->addFriend(static_cast<Button&>(sender));
    });
    content.addSubview(agree);
    auto ignore = applyButton(localized("忽略"), {width - 60, 15, 50, 25}, row);
    ignore->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock()) self->passThisOne(static_cast<Button&>(sender));
    });
    content.addSubview(ignore);
    // The line covers y 59 to 60, so a row height below 60 would push it out of the row.
    contacts::addLine(content, {0, 59, width, 1});
    return cell;
}
