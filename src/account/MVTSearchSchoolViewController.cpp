/*
 * Searches schools page by page and lets the user pick one, either for a delegate during
 * registration or to join with the current account. Return in the search field and the footer
 * button both lead to toSearchSchool; pageRead then advances nowPage_ and reloads the table. A
 * tapped row is confirmed in an alert, whose handler branches on isRegistering_: the delegate gets
 * the school, or joinSchool is called and handleJoinOutcome deals with the result. list_ is shared
 * with AccountReads and nowPage_ is the next page to request, so a new search resets both.
 */
#include "account/MVTSearchSchoolViewController.h"
#include "account/AccountStore.h"
#include "account/AccountReads.h"
#include "account/AccountActions.h"
#include "store/NetworkBanner.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/SavedUser.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/AccountSession.h"

#include "platform/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

namespace {

constexpr const char* kCellId = "schoolCell";
constexpr double kSearchFocusDelay = 0.6;
constexpr double kSearchSignOutDelay = 0.6;
constexpr double kSearchBarHeight = 44;
// Leaves 12 below the search bar, which is 44 high. The note and the table both start here.
constexpr double kTableTop = 56;
constexpr double kTableBottomGap = 64;
constexpr double kSchoolRowHeight = 44;

const Color kGreen = Color::rgb255(76, 184, 79);
const Color kNameColor = Color::rgb255(60, 60, 60);
const Color kLineColor = Color::rgb255(216, 217, 222);

}  // namespace

MVTSearchSchoolViewController::MVTSearchSchoolViewController() = default;
MVTSearchSchoolViewController::~MVTSearchSchoolViewController() = default;

void MVTSearchSchoolViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    // Shown as it stands in every language.
    setTitle("加入学校");
    // The handlers and the delayed focus hold the screen weakly, so leaving it before the 0.6
    // seconds are over makes the focus call do nothing.
    auto weak = weakAs<MVTSearchSchoolViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    initSearchView();
    // Empties the list before the table is created, so rows from an earlier search cannot appear.
    AccountReads::clear(*list_);
    initTable();
    // Stays hidden until pageRead has a first page to show; until then the note at the same height
    // can be read.
    searchTable_->setHidden(true);
    RunLoop::main().performAfter(kSearchFocusDelay, [weak] {
        if (auto self = weak.lock()) self->startSearch();
    });
}

// Places the search box and the cancel button side by side. On a screen 320 wide the box is 320 -
// 16 - 52 - 8 = 244 wide and ends at 252; the button starts at 320 - 8 - 52 = 260, which leaves a
// gap of 8. The text field is 244 - 32 = 212 wide and starts at 28, to the right of the icon.
void MVTSearchSchoolViewController::initSearchView() {
    const double width = Screen::mainScreen().bounds().width();
    auto root = view();

    auto bar = std::make_shared<View>(Rect(0, 0, width, kSearchBarHeight));
    bar->setBackgroundColor(Color::clear());
    root->addSubview(bar);

    constexpr double buttonWidth = 52, buttonHeight = 24;
    auto box = std::make_shared<View>(Rect(8, 7, width - 16 - buttonWidth - 8, 30));
    box->setBackgroundColor(Color::whiteColor());
    box->setCornerRadius(4);
    bar->addSubview(box);

    auto icon = std::make_shared<ImageView>(Rect(6, 7, 16, 16));
    icon->setImage(Image::imageNamed("search"));
    box->addSubview(icon);

    searchField_ = std::make_shared<TextField>(Rect(28, 0, box->frame().width() - 32, 30));
    searchField_->setFont(Font::systemFontOfSize(14));
    searchField_->setPlaceholder("输入文字（支持模糊查询）");
    searchField_->setReturnKeyType(ReturnKeyType::Search);
    searchField_->setClearButtonMode(TextFieldViewMode::WhileEditing);
    searchField_->setBorderStyle(TextBorderStyle::None);
    searchField_->setAutocorrection(false);
    searchField_->setDelegate(weakAs<TextFieldDelegate>());
    box->addSubview(searchField_);

    auto separator = std::make_shared<View>(Rect(0, kSearchBarHeight - 0.5, width, 0.5));
    separator->setBackgroundColor(kLineColor);
    bar->addSubview(separator);

    auto weak = weakAs<MVTSearchSchoolViewController>();
    auto cancel = Button::buttonWithType(ButtonType::Custom);
    cancel->setFrame({width - 8 - buttonWidth, (kSearchBarHeight - buttonHeight) / 2, buttonWidth, buttonHeight});
    cancel->setBackgroundColor(kGreen);
    cancel->setCornerRadius(11.6);
    cancel->setTitle("取消");
    cancel->setTitleColor(Color::whiteColor());
    cancel->titleLabel()->setFont(Font::systemFontOfSize(14));
    cancel->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toCancel();
    });
    bar->addSubview(cancel);

    auto note = std::make_shared<Label>(Rect(10, kTableTop, width - 20, 40));
    note->setBackgroundColor(Color::clear());
    note->setFont(Font::systemFontOfSize(14));
    note->setTextColor(Color::lightGray());
    note->setTextAlignment(TextAlignment::Center);
    note->setNumberOfLines(0);
    note->setText(std::string("注:") + "请输入学校名称或首字母支持模糊查询。");
    root->addSubview(note);
}

// Builds the table on the first call and just reloads it on later ones, so pageRead can call this
// for every page it takes.
void MVTSearchSchoolViewController::initTable() {
    if (searchTable_) {
        searchTable_->reloadData();
        return;
    }
    const Rect screen = Screen::mainScreen().bounds();
    // The height left after 44 and SDH are taken off the screen; the table then gives up a further
    // 56 at the top and 64 at the bottom.
    const double viewHeight = screen.height() - 44 - SDH;
    searchTable_ = std::make_shared<TableView>();
    searchTable_->initWithFrame({0, kTableTop, screen.width(), viewHeight - kTableTop - kTableBottomGap});
    searchTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    searchTable_->setBackgroundColor(Color::clear());
    searchTable_->setRowHeight(kSchoolRowHeight);
    searchTable_->setDataSource(weakAs<TableViewDataSource>().lock());
    searchTable_->setDelegate(weakAs<TableViewDelegate>().lock());
    view()->addSubview(searchTable_);
    creatFooter();
}

// The footer is both the status line and the button for the next page. It starts untitled and
// disabled, and pageRead enables it when another page may follow. A tap needs no page number,
// since nowPage_ has already moved on.
void MVTSearchSchoolViewController::creatFooter() {
    if (moreBtn_) return;
    auto weak = weakAs<MVTSearchSchoolViewController>();
    moreBtn_ = Button::buttonWithType(ButtonType::Custom);
    moreBtn_->setFrame({0, 0, Screen::mainScreen().bounds().width(), 44});
    moreBtn_->setTitle("");
    moreBtn_->setTitleColor(Color::darkGray());
    moreBtn_->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    moreBtn_->setEnabled(false);
    moreBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSearchSchool();
    });
    searchTable_->setTableFooterView(moreBtn_);
}

void MVTSearchSchoolViewController::startSearch() {
    if (searchField_) searchField_->becomeFirstResponder();
}

// Starts a search from the beginning: the page goes back to 1 and the old rows are dropped before
// the request. The footer button skips both steps, which is how it continues the same list.
bool MVTSearchSchoolViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    nowPage_ = 1;
    AccountReads::clear(*list_);
    toSearchSchool();
    return true;
}

bool MVTSearchSchoolViewController::textFieldShouldClear(TextField&) { return true; }

// Returns the screen to its state before a search, with the note visible again. nowPage_ is left
// alone, because Return sets it to 1 for the next search.
void MVTSearchSchoolViewController::toCancel() {
    AccountReads::clear(*list_);
    searchTable_->reloadData();
    searchTable_->setHidden(true);
    searchField_->setText("");
    searchField_->resignFirstResponder();
}

// Asks for page nowPage_ with the text now in the field. The page number changes in pageRead, not
// here, so a request that fails or is not sent can be repeated as it was.
void MVTSearchSchoolViewController::toSearchSchool() {
    auto weak = weakAs<MVTSearchSchoolViewController>();
    const auto sent = AccountReads::searchSchools(list_, searchField_->text(), nowPage_, [weak](const PageResult& page) {
        if (auto self = weak.lock()) self->pageRead(page);
    });
    if (sent == AccountReads::ReadSent::Sent) return showHUDWithBool(true);
    shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
}

void MVTSearchSchoolViewController::pageRead(const PageResult& page) {
    showHUDWithBool(false);
    // A failure, or a reply that is no list of schools, leaves the page where it was, so
    // "点击加载更多" asks for it again.
    if (!page.taken) return;
    ++nowPage_;
    // A full page means that more may follow; a shorter one is the last. If the matches fill
    // exactly two pages, the footer still offers a third, which brings 0 rows and ends with
    // "已加载全部". With 0 rows on the first page the list is empty and "没有相关内容" shows instead.
    if (page.received >= static_cast<size_t>(kPageSize)) {
        moreBtn_->setTitle(localized("点击加载更多"));
        moreBtn_->setEnabled(true);
    } else {
        moreBtn_->setTitle(localized(resultArr().empty() ? "没有相关内容" : "已加载全部"));
        moreBtn_->setEnabled(false);
    }
    searchTable_->setHidden(false);
    // The table exists by now, so this call reloads it.
    initTable();
}

int MVTSearchSchoolViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(resultArr().size());
}

double MVTSearchSchoolViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kSchoolRowHeight; }

std::shared_ptr<TableViewCell> MVTSearchSchoolViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellId);
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kCellId);
    cell->setSelectionStyle(TableViewCellSelectionStyle::Gray);
    cell->setBackgroundColor(Color::whiteColor());
    auto content = cell->contentView();
    // A reused cell still carries the views of its former row; without this the new ones would
    // pile up on top of them.
    content->removeAllSubviews();

    const double width = tableView.bounds().width();
    auto bar = std::make_shared<View>(Rect(0, 0, 3, kSchoolRowHeight));
    bar->setBackgroundColor(kGreen);
    content->addSubview(bar);

    // The circle is 34 across, so a radius of 17 makes it round, and a top of 5 centres it in the
    // row of 44 (5 + 34 + 5). The picture of 20 sits in it with 7 on each side.
    auto circle = std::make_shared<View>(Rect(12, 5, 34, 34));
    circle->setBackgroundColor(Color::whiteColor());
    circle->setCornerRadius(17);
    circle->setBorderColor(kLineColor);
    circle->setBorderWidth(0.6);
    content->addSubview(circle);
    auto picture = std::make_shared<ImageView>(Rect(7, 7, 20, 20));
    picture->setImage(Image::imageNamed("school"));
    circle->addSubview(picture);

    const School& school = resultArr().at(static_cast<size_t>(indexPath.row));
    auto name = std::make_shared<Label>(Rect(56, 0, width - 66, kSchoolRowHeight));
    name->setBackgroundColor(Color::clear());
    name->setFont(Font::fontWithName("Helvetica", 16));
    name->setTextColor(kNameColor);
    name->setText(school.name);
    content->addSubview(name);

    auto line = std::make_shared<View>(Rect(56, kSchoolRowHeight - 0.6, width - 56, 0.6));
    line->setBackgroundColor(kLineColor);
    content->addSubview(line);
    return cell;
}

void MVTSearchSchoolViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // textFieldShouldReturn empties the list without reloading the table, so a row still on screen
    // may have no school behind it.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(resultArr().size())) return;
    // The choice is kept in two forms until the alert is answered: the row, from which the picker
    // path reads the whole school, and the id in the alert's accessibility value, which the
    // joining path sends.
    chosenRow_ = indexPath.row;
    const School& school = resultArr().at(static_cast<size_t>(indexPath.row));
    auto confirm = AlertView::make("", "确定加入【" + school.name + "】？", weakAs<AlertViewDelegate>(),
                                   localized("确定"), {localized("取消")});
    confirm->setTag(static_cast<int>(kConfirmAlertTag));
    confirm->setAccessibilityValue(school.id);
    confirm->show();
}

// Tells the two alerts apart by tag. Index 0 is the confirming button; any other index, such as
// 取消, changes nothing.
void MVTSearchSchoolViewController::alertViewClickedButtonAtIndex(AlertView& alertView, long index) {
    if (alertView.tag() == kConfirmAlertTag && index == 0) {
        // The list may have changed while the alert was open, so the row is checked again before
        // either path goes on.
        if (chosenRow_ < 0 || chosenRow_ >= static_cast<int>(resultArr().size())) return;
        // A copy, so the school stays valid whatever the delegate does to the list.
        const School school = resultArr().at(static_cast<size_t>(chosenRow_));
        if (isRegistering_) {
            // While registering, nothing is sent from here: the delegate gets the school first,
            // then this screen is popped. Without a delegate it is just popped.
            if (delegate_) delegate_->didSelectedSchoolWith(school);
            goback();
        } else {
            didSelectWhichSchoolIdWith(alertView.accessibilityValue());
        }
    } else if (alertView.tag() == kApprovalAlertTag && index == 0) {
        auto weak = weakAs<MVTSearchSchoolViewController>();
        // Waits 0.6 seconds before nowBackToLogin, and does nothing if the screen has gone by
        // then.
        RunLoop::main().performAfter(kSearchSignOutDelay, [weak] {
            if (auto self = weak.lock()) self->nowBackToLogin();
        });
    }
}

void MVTSearchSchoolViewController::didSelectWhichSchoolIdWith(const std::string& schoolId) {
    auto weak = weakAs<MVTSearchSchoolViewController>();
    // The school goes into the account record in the store, whether or not this screen is
    // still open; the rest is told here, to the person who joined.
    showHUDWithBool(true);
    AccountActions::joinSchool(schoolId, [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        // Somebody else signed in meanwhile: only the overlay goes.
        if (!outcome.current) return self->showHUDWithBool(false);
        self->handleJoinOutcome(outcome);
    });
}

// Sorts the outcome from the most specific case to the most general, and each branch returns.
// Waiting for approval also counts as done, so it has to be tested before plain success, or the
// user would go straight on to userGetLogin.
void MVTSearchSchoolViewController::handleJoinOutcome(const StoreOutcome& outcome) {
    showHUDWithBool(false);
    if (outcome.done() && AccountStore::answerOf(outcome).awaitsApproval) {
        // This alert has the screen as its delegate, because its button leads on to
        // nowBackToLogin. The failure alerts below pass an empty delegate, so their button just
        // closes them.
        auto pending = AlertView::make("加入的学校正在审核", "", weakAs<AlertViewDelegate>(), localized("确定"));
        pending->setTag(static_cast<int>(kApprovalAlertTag));
        pending->show();
        return;
    }
    if (outcome.done()) {
        if (auto session = AccountSession::shared()) session->userGetLogin();
        return;
    }
    // A school without a usable id cannot be joined: said as a refused join is.
    if (outcome.noAddress()) {
        AlertView::make(localized("提示"), localized(kJoinFailed), std::weak_ptr<AlertViewDelegate>(), localized("确定"))
            ->show();
        return;
    }
    // No answer: only the overlay goes (and the banner says when nothing could be told).
    if (outcome.kind != StoreOutcome::Kind::Refused) {
        store_action::tellNotDone(outcome);
        return;
    }
    // Neither approval nor success: say so, with the service's reason when it gave one.
    const JoinAnswer answer = AccountStore::answerOf(outcome);
    // msg comes before message; when both are empty the general kJoinFailed text is shown.
    const std::string reason = !answer.msg.empty() ? answer.msg : answer.message;
    auto failed = AlertView::make(localized("提示"), reason.empty() ? localized(kJoinFailed) : reason,
                                  std::weak_ptr<AlertViewDelegate>(), localized("确定"));
    failed->show();
}

// Reached through the approval alert's button, after the delay. Without a shared session it does
// nothing.
void MVTSearchSchoolViewController::nowBackToLogin() {
    if (auto session = AccountSession::shared()) session->gotosetview(true);
}

// Serves both the back button and the end of a pick while registering; outside a navigation stack
// it has no effect.
void MVTSearchSchoolViewController::goback() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void MVTSearchSchoolViewController::showHUDWithBool(bool show) { showWaitingOverlay(show); }
