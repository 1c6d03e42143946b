/*
 * Runs the profile page of the person in user_, which must be set before the view loads because
 * its uid is what gets read. viewDidLoad requests the profile and builds the table at once from an
 * empty ProfileInfo; handleInfoReply later replaces myDict_ and refreshes the buttons, rows,
 * signature and level. What the page offers follows from myDict_.relation, the two roles and
 * fromWhere_, all weighed in initButton. Friend actions pass through alerts whose tags lead the
 * answers back to alertViewClickedButtonAtIndex. Callbacks hold the page weakly, so a reply may
 * arrive after it has closed.
 */
#include "me/MVTPersonDetailViewController.h"
#include "me/SettingsStore.h"

#include "me/MVTHonorWallViewController.h"
#include "me/MVTPathView.h"
#include "me/MVTTimeSpaceViewController.h"
#include "me/SpaceShared.h"

#include "account/MVTInterClassViewController.h"
#include "chat/MVTChatViewController.h"
#include "contacts/ContactsStore.h"
#include "contacts/FriendActions.h"
#include "contacts/ContactsShared.h"
#include "contacts/GroupShared.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"

#include "platform/BackgroundQueue.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

const Color kProfileText = Color::rgb255(37, 52, 33);

using Relation = ProfileInfo::Relation;

// buildCell measures its feed title with this same 14-point system font, so a change of font here
// has to be made there too.
std::shared_ptr<Label> profileLabel(const Rect& frame, const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(kProfileText);
    label->setBackgroundColor(Color::clear());
    label->setText(text);
    return label;
}

}  // namespace

MVTPersonDetailViewController::MVTPersonDetailViewController() = default;
MVTPersonDetailViewController::~MVTPersonDetailViewController() = default;

void MVTPersonDetailViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    // Closed by the matching endLogPageView in backButtonClick.
    StatisticsKit::shared().beginLogPageView(kPageName);
    view()->setBackgroundColor(Color::whiteColor());
    setTitle(localized(kPageName));
    // Starting from empty information lets the rows be built before the reply, with texts such as
    // "暂无班级".
    myDict_ = ProfileInfo{};
    initNavBar();
    // Made before the read and the table: initmytable installs this view as the footer, and
    // initButton fills it when the reply comes.
    tableFooterView_ = std::make_shared<View>(Rect(0, 0, Screen::mainScreen().bounds().width(), 100));
    netGetData();
    initmytable();
}

void MVTPersonDetailViewController::initNavBar() {
    auto back = MVTPublicMethod::navigationleftBarButton();
    std::weak_ptr<MVTPersonDetailViewController> weak = weakAs<MVTPersonDetailViewController>();
    // The page owns the button through its navigation item, so the closure must not own the page.
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->backButtonClick();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
}

void MVTPersonDetailViewController::backButtonClick() {
    StatisticsKit::shared().endLogPageView(kPageName);
    // The view's accessibility value is used as a marker. With "push" the whole navigation
    // controller is dismissed; without the marker, or without a navigation controller, the page
    // dismisses itself.
    if (view()->accessibilityValue() == "push") {
        if (auto* navigation = navigationController()) {
            navigation->dismissViewController(false);
            return;
        }
    }
    dismissViewController(false);
}

bool MVTPersonDetailViewController::isMySelf() const {
    return user_.uid == space::currentUserId();
}

void MVTPersonDetailViewController::initmytable() {
    // Header and footer are attached only on the first call. Later calls just rebuild the rows, so
    // changes to the header go through headView_ and changes to the buttons through
    // tableFooterView_.
    if (myTable_) {
        myTable_->reloadData();
        return;
    }
    const Rect screen = Screen::mainScreen().bounds();
    myTable_ = myTableView::make({0, 0, screen.width(), screen.height() - 64}, TableViewStyle::Plain);
    auto self = std::static_pointer_cast<MVTPersonDetailViewController>(shared_from_this());
    myTable_->setDataSource(self);
    myTable_->setDelegate(self);
    myTable_->setBackgroundColor(Color::white(0.961));
    myTable_->setTableFooterView(tableFooterView_);
    view()->addSubview(myTable_);

    // The true asks for a profile's header, which has no count labels and no spinner.
    headView_ = MVTPathView::make(user_.uid, true);
    headView_->setAvatorName(user_.name);
    headView_->setAvatorImage(user_.uid, user_.role);
    if (user_.role == "parent") {
        myTable_->setTableHeaderView(headView_);
    } else {
        auto container = std::make_shared<View>(Rect(0, 0, screen.width(), headView_->frame().height()));
        container->addSubview(headView_);
        myTable_->setTableHeaderView(container);
        refreshLevelLabels();
    }
}

// Level (students) or points (everyone else), prepared below the header but not placed.
void MVTPersonDetailViewController::refreshLevelLabels() {
    if (user_.role == "parent" || !headView_) return;
    const double y = headView_->frame().height() + 2;
    const bool student = user_.role == "student";
    // What the service gave wins over the user record, even when it is empty. A read level of "5"
    // shows 5; with none read, a recorded "3" shows 3; an empty result shows 0.
    const std::optional<std::string>& read = student ? myDict_.level : myDict_.points;
    std::string shown = read ? *read : (student ? user_.level : user_.points);
    if (shown.empty()) shown = "0";
    if (student) {
        // The label is made on the first call and only gets new text afterwards, so the call from
        // initmytable and the one after the reply share it.
        if (!userLvLabel_) userLvLabel_ = profileLabel({20, y, 100, 23}, "");
        userLvLabel_->setTextColor(Color::white(0.667));
        userLvLabel_->setText("等级: " + shown + " 级");
    } else {
        if (!userIntegralLabel_) userIntegralLabel_ = profileLabel({20, y, 120, 23}, "");
        userIntegralLabel_->setTextColor(Color::white(0.667));
        std::string text = localized("经验积分: %@ 分");
        if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, shown);
        userIntegralLabel_->setText(text);
    }
}

void MVTPersonDetailViewController::showHUDWithBool(bool show) { space::showOverlay(hud_, view(), show); }

// ---- Space information

void MVTPersonDetailViewController::netGetData() {
    std::weak_ptr<MVTPersonDetailViewController> weak = weakAs<MVTPersonDetailViewController>();
    // The overlay goes up only if the request was sent, since handleInfoReply is what takes it
    // down again.
    const bool sent = SettingsStore::shared().readProfile(user_.uid, [weak](const ProfileRead& read) {
        if (auto self = weak.lock()) self->handleInfoReply(read);
    });
    if (sent) showHUDWithBool(true);
    // Offline: only the banner says so.
    else shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
}

void MVTPersonDetailViewController::handleInfoReply(const ProfileRead& read) {
    // Each outcome ends the wait, so the overlay goes before the outcome is looked at.
    showHUDWithBool(false);
    // What could not be read leaves the page as it was.
    if (read.kind == ProfileRead::Kind::Failed) {
        shell::showNetworkMessage(shell::NetworkMessageFailed);
        return;
    }
    // A refusal brings its own text, which is shown on the page; a failed read has only the
    // general banner.
    if (read.kind == ProfileRead::Kind::Refused) {
        MVTPublicMethod::showMessage(read.message, view());
        return;
    }
    // Must come first: initButton reads the relation from myDict_, and the reload in initmytable
    // builds the rows from it.
    myDict_ = read.info;
    // One's own profile gets neither a message button nor a friend button.
    if (!isMySelf()) initButton();
    // Also makes sure that headView_ exists before the signature is set, even if the reply came
    // before the table was built.
    initmytable();
    // A signature the service gave as null, or as its "<null>" text, is none.
    if (!myDict_.signature.empty()) headView_->setUserSignLabel(myDict_.signature);
    refreshLevelLabels();
}

std::shared_ptr<Button> MVTPersonDetailViewController::footerButton() const {
    if (!tableFooterView_) return nullptr;
    // Null is a normal answer: before the reply, on one's own profile, and when initButton offers
    // nothing, the footer holds no button.
    for (const auto& sub : tableFooterView_->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(sub)) return button;
    return nullptr;
}

void MVTPersonDetailViewController::initButton() {
    const Relation relation = myDict_.relation;
    // True when either side is a parent. No friend application is then offered, and from "linkMan"
    // no removal either.
    const bool parentInvolved = space::currentRole() == "parent" || user_.role == "parent";
    const bool linkMan = fromWhere_ == "linkMan";
    std::weak_ptr<MVTPersonDetailViewController> weak = weakAs<MVTPersonDetailViewController>();
    // Replaces whatever the footer held, so repeated calls do not stack buttons. A null action
    // gives a button that does nothing when tapped, as for "等待验证", and tag 0 leaves the tag unset.
    auto footer = [&](const std::string& title, void (MVTPersonDetailViewController::*action)(), int tag) {
        tableFooterView_->removeAllSubviews();
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({10, 30, Screen::mainScreen().bounds().width() - 20, 40});
        button->setBackgroundImage(Image::imageNamed("btn01"));
        button->setBackgroundImage(Image::imageNamed("btn01-dn"), ControlStateHighlighted);
        button->setTitle(localized(title));
        button->setTitleColor(Color::whiteColor());
        if (tag) button->setTag(tag);
        if (action)
            button->addTarget(ControlEventTouchUpInside, [weak, action](Control&) {
                // The raw pointer is needed because shared_ptr has no ->* operator. The locked
                // self keeps the page alive during the call.
                if (auto self = weak.lock()) (self.get()->*action)();
            });
        tableFooterView_->addSubview(button);
    };
    auto right = [&](const std::string& title, void (MVTPersonDetailViewController::*action)()) {
        auto button = MVTPublicMethod::navigationrightBarButton(localized(title));
        button->addTarget(ControlEventTouchUpInside, [weak, action](Control&) {
            if (auto self = weak.lock()) (self.get()->*action)();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(button));
    };
    // From "linkMan" messaging is offered whatever the relation, and adding a friend moves to the
    // right bar button. Elsewhere a stranger gets the add button in the footer and no message
    // button.
    if (linkMan) {
        footer("发消息", &MVTPersonDetailViewController::sendMessage, 0);
        if (parentInvolved || relation == Relation::Waiting) return;
        if (relation == Relation::NotFriends) right("添加好友", &MVTPersonDetailViewController::addFriend);
        else right("更多", &MVTPersonDetailViewController::moreAction);
        return;
    }
    if (relation == Relation::NotFriends) {
        // Leaves the footer as it is, so a caller that wants an old button gone must empty it
        // first, as handleRemoveReply does.
        if (parentInvolved) return;
        // The tag lets makeSureToadd find this button again and change its title once the
        // application is sent.
        footer("添加好友", &MVTPersonDetailViewController::addFriend, kAddFriendButtonTag);
        // Takes away a "更多" left from when the two were friends, so that removal is not offered
        // again.
        navigationItem().setRightBarButtonItem(nullptr);
    } else if (relation == Relation::Waiting) {
        footer("等待验证", nullptr, 0);
        navigationItem().setRightBarButtonItem(nullptr);
    } else {
        footer("发消息", &MVTPersonDetailViewController::sendMessage, 0);
        right("更多", &MVTPersonDetailViewController::moreAction);
    }
}

// ---- Actions

bool MVTPersonDetailViewController::guardJoinClass() {
    // True tells the caller to stop: the join-class alert is up, and its answer comes back through
    // alertViewClickedButtonAtIndex.
    if (!MVTPublicMethod::isUnClassId()) return false;
    MVTInterClassViewController::showJoinClassAlert(weakAs<MVTPersonDetailViewController>());
    return true;
}

void MVTPersonDetailViewController::sendMessage() {
    if (guardJoinClass()) return;
    auto chat = std::make_shared<MVTChatViewController>();
    chat->setMyDict(ConversationRow::fromJson(user_.raw));
    chat->setMsgType("person");
    chat->setTitle(user_.name);
    // The chat gets its own navigation controller and is presented over the page, not pushed onto
    // the page's stack.
    auto navigation = myNavigationController::withRoot(chat);
    navigation->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentViewController(navigation, true);
}

void MVTPersonDetailViewController::addFriend() {
    if (guardJoinClass()) return;
    space::showApplyAlert(weakAs<MVTPersonDetailViewController>(), false, "");
}

void MVTPersonDetailViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The join-class alert is tried first; once it has claimed the answer, the tags below are not
    // looked at.
    if (MVTInterClassViewController::answerJoinClassAlert(*this, alert, index)) return;
    // Index 1 is the confirming button, and any other index closes the alert without effect.
    if (alert.tag() == kApplyAlertTag && index == 1) {
        const std::string text = space::applyAlertText(alert);
        // A text that does not fit is not sent. The alert opens again with what was typed, so the
        // user can shorten it.
        if (!space::applyTextFits(text)) space::showApplyAlert(weakAs<MVTPersonDetailViewController>(), true, text);
        else makeSureToadd(text);
    } else if (alert.tag() == kRemoveAlertTag && index == 1) {
        makeSureToDeleteFriend();
    }
}

void MVTPersonDetailViewController::makeSureToadd(const std::string& script) {
    std::weak_ptr<MVTPersonDetailViewController> weak = weakAs<MVTPersonDetailViewController>();
    // Either callback takes the overlay down, so it is shown only when the application was really
    // sent.
    const bool sent = contacts::sendFriendApplication(
        *this, user_.uid, script,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->showHUDWithBool(false);
            MVTPublicMethod::showMessage(localized("好友申请成功"), self->view());
            // The waiting state appears where the add button was: on the right from "linkMan",
            // where the new item has no action, and otherwise in the footer.
            if (self->fromWhere_ == "linkMan") {
                auto waiting = MVTPublicMethod::navigationrightBarButton(localized("等待验证"));
                self->navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(waiting));
                return;
            }
            // If the footer has been rebuilt meanwhile and holds no button with this tag, the cast
            // gives null and nothing changes.
            if (auto button = std::dynamic_pointer_cast<Button>(self->tableFooterView_->viewWithTag(kAddFriendButtonTag)))
                button->setTitle(localized("等待验证"));
        },
        [weak](bool tell) {
            if (auto self = weak.lock()) self->showHUDWithBool(false);
            // Needs no page, so the failure is told even after the page has closed, provided the
            // caller asks for it through tell.
            if (tell) AlertView::make(localized("提示"), localized("请求添加好友失败"), {}, localized("确定"))->show();
        });
    if (sent) showHUDWithBool(true);
}

void MVTPersonDetailViewController::moreAction() {
    auto sheet = ActionSheet::make("", weakAs<MVTPersonDetailViewController>(), localized("取 消"), "",
                                   {localized("删除好友")});
    sheet->setTag(kMoreSheetTag);
    sheet->showInView(view().get());
}

void MVTPersonDetailViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // Sheets that this page did not open belong to the base class.
    if (sheet.tag() != kMoreSheetTag) return ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
    // The sheet is asked for the index, so the test does not depend on where the cancel button is
    // counted.
    if (index == sheet.firstOtherButtonIndex()) deleteFriend();
}

void MVTPersonDetailViewController::deleteFriend() {
    // Only asks. The cancel button has index 0 and the confirming one index 1, which is what
    // alertViewClickedButtonAtIndex checks before it starts the removal.
    auto alert = AlertView::make(localized("提示"), localized("确定要删除该好友吗？"),
                                 weakAs<MVTPersonDetailViewController>(), localized("取消"), {localized("确定")});
    alert->setTag(int(kRemoveAlertTag));
    alert->show();
}

void MVTPersonDetailViewController::makeSureToDeleteFriend() {
    // Captures nothing of the page, so it can still report after the page is gone.
    auto failed = [] { AlertView::make(localized("提示"), localized("好友删除成功失败"), {}, localized("确定"))->show(); };
    // The contacts store takes the friend out of the contacts cache and tells the lists,
    // whether or not this page is still open; the page shows its own outcome.
    // One removal until its outcome.
    if (FriendActions::removingFriend(myDict_.friendIdFor(user_))) return;
    std::weak_ptr<MVTPersonDetailViewController> weak = weakAs<MVTPersonDetailViewController>();
    // Shown before the call, so that an outcome delivered at once would still find the overlay to
    // take down.
    showHUDWithBool(true);
    FriendActions::removeFriend(myDict_.friendFor(user_), [weak, failed](const StoreOutcome& outcome) {
        if (!outcome.current) return;
        auto self = weak.lock();
        // A plain no from the service is handled together with success, because handleRemoveReply
        // tells the two apart and takes the overlay down in both cases.
        if (outcome.done() || groups::answeredNo(outcome)) {
            if (self) self->handleRemoveReply(outcome);
            return;
        }
        if (self) self->showHUDWithBool(false);
        // No network, or not yet known: the banner says so.
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) failed();
    });
}

void MVTPersonDetailViewController::handleRemoveReply(const StoreOutcome& outcome) {
    // Of the outcomes passed in, one that is not done is the service's no; the friend stays and
    // the page keeps its buttons.
    if (!outcome.done()) {
        MVTPublicMethod::showMessage(localized("好友删除失败"), view());
        showHUDWithBool(false);
        return;
    }
    MVTPublicMethod::showMessage(localized("好友删除成功"), view());
    // The new relation has to be in place before initButton, which chooses the buttons by it.
    myDict_ = myDict_.unfriended();
    // Outside "linkMan", initButton adds nothing for a stranger when a parent is involved, so
    // without this the old message button would remain.
    tableFooterView_->removeAllSubviews();
    initButton();
    initmytable();
    showHUDWithBool(false);
}

// ---- Table

MVTPersonDetailViewController::RowKind MVTPersonDetailViewController::rowKind(int row) const {
    // A parent has the classes and then the feed; anyone else has the classes, the honor row and
    // the feed. numberOfRowsInSection must agree with this, giving 2 and 3.
    if (row == 0) return RowKind::Classes;
    if (user_.role == "parent") return RowKind::Feed;
    return row == 1 ? RowKind::Honor : RowKind::Feed;
}

int MVTPersonDetailViewController::numberOfRowsInSection(TableView&, int) {
    return user_.role == "parent" ? 2 : 3;
}

// Makes a new cell on each call instead of reusing one. heightForRowAtIndexPath builds the same
// cell just to read its height, so the measured height and the shown content come from one place,
// and changes here should stay cheap and repeatable.
std::shared_ptr<TableViewCell> MVTPersonDetailViewController::buildCell(int row) {
    const double W = Screen::mainScreen().bounds().width();
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    cell->setBackgroundColor(Color::whiteColor());
    const RowKind kind = rowKind(row);
    // The honor row has height 0, so an empty cell is enough.
    if (kind == RowKind::Honor) return cell;
    auto content = cell->contentView();
    double height = 50;
    if (kind == RowKind::Classes) {
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        content->addSubview(profileLabel({18, 14, 40, 25}, localized("班级:")));
        const std::string text = myDict_.classNames.empty() ? localized("暂无班级") : myDict_.classNames;
        auto value = profileLabel({60, 18, W - 70, 20}, text);
        value->setNumberOfLines(0);
        // The height limit of a million points is in effect none, so the result is the full height
        // of the wrapped class names.
        const Size fit = value->sizeThatFits({W - 70, 1e6});
        value->setFrame({60, 18, W - 70, fit.height});
        content->addSubview(value);
        // 28 is the 18 points above the text plus 10 below it. Text 34 points high gives a row of
        // 62, while a single line of 17 would give 45 and is raised to 50.
        height = std::max(50.0, fit.height + 28);
    } else {
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        const std::string title = localized("个人动态");
        // The title is measured so that the value starts 5 points after it, however long the
        // translation is.
        const double width = TextMeasure::sizeWithFont(title, Font::systemFontOfSize(14)).width;
        content->addSubview(profileLabel({18, 14, width, 25}, title));
        std::string text;
        if (myDict_.feedError) {
            // Remembered for didSelectRowAtIndexPath, which then ignores taps on this row.
            feedError_ = true;
            text = localized("无访问权限");
        } else {
            text = myDict_.feed.empty() ? localized("暂无动态") : myDict_.feed;
        }
        content->addSubview(profileLabel({18 + width + 5, 14, 180, 25}, text));
    }
    cell->setFrame({0, 0, W, height});
    // The separator takes the last point of the row: y 49 in a row of 50, y 61 in a row of 62.
    auto line = std::make_shared<ImageView>(Rect(0, height <= 50 ? 49 : height - 1, W, 1));
    line->setImage(Image::imageNamed("line_10"));
    content->addSubview(line);
    return cell;
}

std::shared_ptr<TableViewCell> MVTPersonDetailViewController::cellForRowAtIndexPath(TableView&,
                                                                                    const IndexPath& indexPath) {
    return buildCell(indexPath.row);
}

double MVTPersonDetailViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const RowKind kind = rowKind(indexPath.row);
    // The row still counts in numberOfRowsInSection, so the indexes in rowKind hold; the zero
    // height is what hides it.
    if (kind == RowKind::Honor) return 0;
    // A parent's feed row takes up space only when the page was opened from "linkMan".
    if (kind == RowKind::Feed && user_.role == "parent" && fromWhere_ != "linkMan") return 0;
    return std::max(50.0, buildCell(indexPath.row)->frame().height());
}

void MVTPersonDetailViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const RowKind kind = rowKind(indexPath.row);
    auto* navigation = navigationController();
    if (kind == RowKind::Feed) {
        if (feedError_) return;
        // The marker says that a space opened this page, so the tap goes back to it; pushing a new
        // one would let the two screens pile up on each other.
        if (view()->accessibilityHint() == "timeSpace") {
            if (navigation) navigation->popViewController(true);
            return;
        }
        auto space = std::make_shared<MVTTimeSpaceViewController>();
        // The owner is set before view() is first called, since that call may load the screen.
        space->setUserDict(myDict_.spaceOwner());
        space->view()->setAccessibilityValue("push");
        // Marks the space as opened from a profile, the counterpart of the "timeSpace" hint tested
        // above.
        space->view()->setAccessibilityHint("personalDetail");
        if (navigation) navigation->pushViewController(space, true);
    } else if (kind == RowKind::Honor && !decorationError_) {
        auto wall = std::make_shared<MVTHonorWallViewController>();
        wall->setUserDict(user_);
        if (navigation) navigation->pushViewController(wall, true);
    }
}

void MVTPersonDetailViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // A scroll of the paging view is left to the base class, so its offset never reaches the
    // header. A profile's header has no spinner, so setOffsetY only updates its stored offset and
    // refresh flag.
    if (scrollView.tag() == kPagingViewTag) return ViewViewController::scrollViewDidScroll(scrollView);
    if (headView_) headView_->setOffsetY(scrollView.contentOffset().y);
}
