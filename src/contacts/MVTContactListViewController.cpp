/*
 * Supplies what this contact list does differently from its base class: which screen presents what
 * it opens, and how a person's row is drawn. Friend requests and profiles both go through
 * presenter(), so one weak pointer decides where they appear. Rows take their person from
 * contactAt and are laid out from the main screen's width.
 */
#include "contacts/MVTContactListViewController.h"

#include "contacts/ContactsShared.h"
#include "contacts/MVTNewFriendViewController.h"
#include "shell/myNavigationController.h"
#include "core/Contact.h"
#include "core/Records.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace platform;

// Falls back to the list itself when no delegate was set or it is already gone. The returned
// reference does not keep the screen alive, so use it at once and do not store it.
ViewController& MVTContactListViewController::presenter() {
    if (auto shown = pDelegate_.lock()) return *shown;
    return *this;
}

void MVTContactListViewController::newFriend() {
    // The requests screen gets no delegate: an accepted friend joins the store's receiver
    // list, whose change this list hears.
    presenter().presentViewController(myNavigationController::withRoot(std::make_shared<MVTNewFriendViewController>()),
                                      true);
}

void MVTContactListViewController::chooseNamed(const Contact& person) {
    contacts::presentInNavigation(presenter(), profilePage(openerEntry(person)));
}

std::shared_ptr<TableViewCell> MVTContactListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                    const IndexPath& indexPath) {
    auto cell = contacts::emptyCell(tableView);
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    const auto person = contactAt(indexPath);
    // An index path without a person yields the bare cell, since everything below dereferences
    // person.
    if (!person) return cell;
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    const std::string& role = person->role;
    const Person who = person->person();
    auto avatar = contacts::addAvatar(content, {10, 10}, std::to_string(who.uidNumber()), role, true);
    avatar->setAccessibilityHint(who.uid);
    // Starts at 60, right of the avatar, and leaves 60 free at the right: a 320 wide screen gives
    // a 200 wide label ending at 260.
    auto name = std::make_shared<Label>(Rect(60, 20, width - 120, 20));
    name->setBackgroundColor(Color::clear());
    name->setFont(Font::systemFontOfSize(14));
    name->setTextColor(Color::white(0.333));
    name->setText(person->name);
    content.addSubview(name);
    auto stripe = std::make_shared<View>(Rect(0, 3, 3, 54));
    stripe->setBackgroundColor(contacts::roleStripeColour(role));
    content.addSubview(stripe);
    contacts::addLine(content, {60, 59, width - 60, 1});
    return cell;
}
