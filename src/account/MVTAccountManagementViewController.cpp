/*
 * Lists the remembered accounts in a table and turns touches into switching, adding or forgetting
 * one. The rows come from accounts_, a copy of what AccountStore returns, which is read when the
 * view loads and again when the add screen reports a new account. Row counts, cells, selection and
 * deletion all index into that copy, so the table has to be reloaded whenever it changes.
 * Switching is handed to the application delegate, which does the actual sign-in. The page
 * statistics begin in viewDidLoad and end in goback.
 */
#include "account/MVTAccountManagementViewController.h"
#include "account/AccountStore.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/InternationalControl.h"
#include "shell/AccountSession.h"

#include "platform/Application.h"
#include "platform/StatisticsKit.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// The two kinds of cell need separate identifiers: addCell returns a recycled cell untouched, so
// under a shared identifier an account row could appear in place of the button.
constexpr const char* kAccountCellId = "accountCell";
constexpr const char* kAddCellId = "addCell";

}  // namespace

MVTAccountManagementViewController::MVTAccountManagementViewController() = default;

MVTAccountManagementViewController::~MVTAccountManagementViewController() = default;

void MVTAccountManagementViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("账号管理"));
    // goback ends this page view and must use the same name.
    StatisticsKit::shared().beginLogPageView(kPageName);

    // The button belongs to this screen's navigation item, so a strong pointer in its handler
    // would keep the screen alive through a cycle.
    std::weak_ptr<MVTAccountManagementViewController> weak = weakAs<MVTAccountManagementViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));

    // Read before the table is built and reloaded, so that its first pass already finds the rows.
    accounts_ = AccountStore::rememberedAccounts();

    // Built once; later loads only reload it.
    if (!myTable_) {
        const Rect screen = Screen::mainScreen().bounds();
        // Inset by 7.5 on both sides: a screen 320 wide gives a table 305 wide. The cells take
        // their width from the table, not from the screen.
        myTable_ = myTableView::make(Rect(7.5, 0, screen.width() - 15, screen.height() - 64), TableViewStyle::Plain);
        myTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        myTable_->setBackgroundColor(Color::clear());
        myTable_->setDataSource(weakAs<TableViewDataSource>().lock());
        myTable_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(myTable_);
    }
    myTable_->reloadData();
}

void MVTAccountManagementViewController::reloadUserWith(const RememberedAccount& row) {
    (void)row;
    // The whole list is read again instead of appending the row, so the order stays the one the
    // store returns. Before the view has loaded there is no table yet, and viewDidLoad will read
    // the list itself.
    accounts_ = AccountStore::rememberedAccounts();
    if (myTable_) myTable_->reloadData();
}

void MVTAccountManagementViewController::addAccount() {
    auto add = std::make_shared<MVTAddAccountViewController>();
    // As delegate, this screen gets reloadUserWith just before the add screen signs the new
    // account in.
    add->setDelegate(weakAs<MVTAddAccountDelegate>().lock());
    if (auto navigation = navigationController()) navigation->pushViewController(add, true);
}

void MVTAccountManagementViewController::login(const std::string& userName, const std::string& password) {
    // An application delegate that is missing or is no AccountSession makes the cast null, and the
    // call then does nothing.
    if (auto session = std::dynamic_pointer_cast<AccountSession>(Application::shared().delegate()))
        session->login(userName, password, false);
}

void MVTAccountManagementViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    dismissViewController(true);
}

// With nobody signed in no row matches, so every account can then be chosen or deleted. The check
// drives three things: the checkmark, the ignored touch and the refusal to delete.
bool MVTAccountManagementViewController::isSignedInAccount(const RememberedAccount& row) {
    const auto signedIn = MVTAccount::sharedInstance().userId();
    if (!signedIn) return false;
    return row.person.uidNumber() == integerValue(*signedIn);
}

// ---- Table ------------------------------------------------------------------------------------

int MVTAccountManagementViewController::numberOfSectionsInTableView(TableView&) { return 2; }

// Section 0 holds the accounts and section 1 the single add row, which therefore stays available
// when no account is remembered.
int MVTAccountManagementViewController::numberOfRowsInSection(TableView&, int section) {
    return section == 0 ? static_cast<int>(accounts_.size()) : 1;
}

double MVTAccountManagementViewController::heightForHeaderInSection(TableView&, int) { return kHeaderHeight; }

// A clear view as tall as heightForHeaderInSection reports; it serves as a plain gap above both
// sections.
std::shared_ptr<View> MVTAccountManagementViewController::viewForHeaderInSection(TableView& tableView, int) {
    auto header = std::make_shared<View>(Rect(0, 0, tableView.bounds().width(), kHeaderHeight));
    header->setBackgroundColor(Color::clear());
    return header;
}

double MVTAccountManagementViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return indexPath.section == 0 ? kAccountRowHeight : kAddRowHeight;
}

std::shared_ptr<TableViewCell> MVTAccountManagementViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                        const IndexPath& indexPath) {
    return indexPath.section == 0 ? accountCell(tableView, indexPath.row) : addCell(tableView);
}

// Builds the row's content anew each time, because a recycled cell may come from another account.
// The row must lie within accounts_, as at() throws otherwise.
std::shared_ptr<TableViewCell> MVTAccountManagementViewController::accountCell(TableView& tableView, int row) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kAccountCellId);
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kAccountCellId);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    auto content = cell->contentView();
    // A recycled cell still holds the views of its former row; without this the new ones would
    // pile up on top of them.
    content->removeAllSubviews();

    const RememberedAccount& account = accounts_.at(static_cast<size_t>(row));
    const double width = tableView.bounds().width();

    auto background = std::make_shared<View>(Rect(0, 0, width, kAccountRowHeight));
    background->setBackgroundColor(Color::whiteColor());
    content->addSubview(background);

    // References into accounts_, not copies; they hold because nothing here changes the list.
    const Person& person = account.person;
    const std::string& userId = person.uid;
    const std::string& role = person.role;
    auto avatar = std::make_shared<ImageView>(Rect(5, 5, 40, 40));
    // Half of the 40 side makes the picture a circle, and the clipping below is what cuts the
    // image to it.
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setBorderColor(Color::white(0.882));
    avatar->setBorderWidth(0.6);
    avatar->setImage(Image::imageNamed("default_user"));
    // The loader fetches a missing or stale picture by the user id the view carries.
    avatar->setAccessibilityHint(userId);
    avatar->setAccessibilityValue(role);
    content->addSubview(avatar);
    // Has to follow the accessibility hint, since the loader takes the user id from the view. The
    // file path is built from the same id.
    MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(userId, "png"), role);

    auto name = std::make_shared<Label>(Rect(50, 5, 200, 20));
    name->setBackgroundColor(Color::clear());
    name->setTextColor(Color::white(0.235));
    name->setFont(Font::fontWithName("Helvetica", 16));
    name->setText(person.name);
    content->addSubview(name);

    // Starts where the name ends: the two labels of 20 fill 5 to 45, level with the avatar.
    auto userName = std::make_shared<Label>(Rect(50, 25, 200, 20));
    userName->setBackgroundColor(Color::clear());
    userName->setTextColor(Color::lightGray());
    userName->setFont(Font::systemFontOfSize(14));
    userName->setText(account.userName);
    content->addSubview(userName);

    // Separates rows only, so the last one has no line: with three accounts, rows 0 and 1 get it
    // and row 2 does not.
    if (row + 1 < static_cast<int>(accounts_.size())) {
        auto hairline = std::make_shared<View>(Rect(5, kAccountRowHeight - 0.6, width - 10, 0.6));
        hairline->setBackgroundColor(Color::rgba(0.847, 0.851, 0.871));
        content->addSubview(hairline);
    }

    // Set in both cases, because a recycled cell may still show the checkmark of its former row.
    cell->setAccessoryType(isSignedInAccount(account) ? TableViewCellAccessoryType::Checkmark
                                                      : TableViewCellAccessoryType::None);
    return cell;
}

std::shared_ptr<TableViewCell> MVTAccountManagementViewController::addCell(TableView& tableView) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kAddCellId);
    // The content does not depend on the accounts, so a recycled cell is returned with its button
    // and handler in place.
    if (cell) return cell;
    cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kAddCellId);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());

    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({0, 0, tableView.bounds().width(), kAddRowHeight});
    button->setBackgroundImage(Image::imageNamed("publish"));
    button->setBackgroundImage(Image::imageNamed("publish_press"), ControlStateHighlighted);
    button->setTitle(localized("添加账号"));
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->setFont(Font::boldSystemFontOfSize(16));
    // The screen owns the table and so, through the cell, this button; a weak pointer keeps the
    // handler from closing that circle.
    std::weak_ptr<MVTAccountManagementViewController> weak = weakAs<MVTAccountManagementViewController>();
    button->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->addAccount();
    });
    cell->contentView()->addSubview(button);
    return cell;
}

void MVTAccountManagementViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    // The add row answers through its button only.
    if (indexPath.section != 0 || indexPath.row >= static_cast<int>(accounts_.size())) return;
    // A copy, so the credentials passed on do not depend on accounts_ staying unchanged during the
    // sign-in.
    const RememberedAccount account = accounts_.at(static_cast<size_t>(indexPath.row));
    if (isSignedInAccount(account)) return;
    tableView.deselectRowAtIndexPath(indexPath, true);
    login(account.userName, account.password);
}

bool MVTAccountManagementViewController::canEditRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return indexPath.section == 0;
}

TableViewCellEditingStyle MVTAccountManagementViewController::editingStyleForRowAtIndexPath(
    TableView&, const IndexPath& indexPath) {
    // Agrees with canEditRowAtIndexPath: the add row offers no deletion, and commitEditingStyle
    // checks the section once more.
    return indexPath.section == 0 ? TableViewCellEditingStyle::Delete : TableViewCellEditingStyle::None;
}

std::string MVTAccountManagementViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&,
                                                                                                 const IndexPath&) {
    return localized("删除");
}

void MVTAccountManagementViewController::commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style,
                                                            const IndexPath& indexPath) {
    if (style != TableViewCellEditingStyle::Delete || indexPath.section != 0 ||
        indexPath.row >= static_cast<int>(accounts_.size()))
        return;
    const RememberedAccount account = accounts_.at(static_cast<size_t>(indexPath.row));
    // Tested before anything is removed, so a refusal leaves both the store and the list as they
    // were.
    if (isSignedInAccount(account)) {
        AlertView::make(localized("当前用户不可删除"), "", {}, localized("知道了"))->show();
        return;
    }
    // The store is keyed by user id, the local copy by row, so each is updated separately.
    AccountStore::forgetAccount(account.person.uid);
    // Must come before the reload, which counts and draws from accounts_. Deleting row 1 of 3
    // moves the old row 2 up to 1; the full reload also redraws the hairlines, which depend on
    // which row is last.
    accounts_.erase(accounts_.begin() + indexPath.row);
    tableView.reloadData();
}
