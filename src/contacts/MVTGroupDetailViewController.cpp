/*
 * Shows one group's settings page from an immutable profile that the contacts store hands out, and
 * sends the user's rename, message setting and leave requests through GroupActions. netGetData
 * asks for the profile, showProfile keeps it and derives the group kind and the viewer's rank, and
 * initAllView then rebuilds the rows from those fields. Later store changes enter through
 * groupChanged, which redraws, reloads or updates just the setting row. A profile load and a
 * setting change share isLoadIng_, so the two do not overlap. The requests may outlive the page,
 * so their callbacks hold weak references and report failures without needing it. The group id and
 * type must be set before viewDidLoad, which starts the first load.
 */
#include "contacts/MVTGroupDetailViewController.h"
#include "core/Routes.h"

#include "albums/MVTGroupPhotosViewController.h"
#include "shell/ScreenOpeners.h"
#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/GroupActions.h"
#include "contacts/GroupsStore.h"
#include "contacts/GroupShared.h"
#include "contacts/MVTGongGaoViewController.h"
#include "contacts/MVTGroupMemberViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "files/MVTGroupFilesViewController.h"
#include "core/InternationalControl.h"
#include "shell/AppTabBar.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Serves both as the value label's width and as the wrapping width when its text is measured. The
// two must agree, or the measured height would not fit the lines the label draws.
constexpr double kGroupSettingValueWidth = 150;

// Lays an invisible button over a row so that the whole area reacts to a tap, not just its labels.
// Callers add it after the content it covers, because the topmost view receives the touch. The
// action should capture the page weakly, since the button that stores it belongs to the page's own
// view tree.
std::shared_ptr<Button> groupClearButton(const Rect& frame, std::function<void()> action) {
    auto button = std::make_shared<Button>(frame);
    button->setBackgroundColor(Color::clear());
    button->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control&) { action(); });
    return button;
}

std::shared_ptr<View> groupWhiteRow(const Rect& frame) {
    auto row = std::make_shared<View>(frame);
    row->setBackgroundColor(Color::whiteColor());
    return row;
}

}  // namespace

MVTGroupDetailViewController::MVTGroupDetailViewController() = default;
MVTGroupDetailViewController::~MVTGroupDetailViewController() = default;

// Nothing is drawn here: the rows appear once a profile reaches showProfile, through the load's
// reply or through a store change.
void MVTGroupDetailViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("群资料"));
    auto back = MVTPublicMethod::navigationleftBarButton();
    // Weak, because the page owns the back button and the subscription that store these closures;
    // a strong pointer would form a cycle and keep the page alive.
    auto weak = weakAs<MVTGroupDetailViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    netGetData();
    // The returned handle is kept in contactsChanges_ for as long as the page wants changes.
    // goback and a completed leave drop it early.
    contactsChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        if (auto self = weak.lock()) self->groupChanged(change);
    });
}

// Does nothing until the view is loaded, so request callbacks can call it without checking that
// themselves.
void MVTGroupDetailViewController::showHUDWithBool(bool show) {
    if (!isViewLoaded()) return;
    showWaitingOverlay(show);
}

// Starts a profile load unless a load or a setting change is already running; in that case the
// call is dropped, not queued. The flag is raised before the request goes out and lowered after
// its reply has been drawn.
void MVTGroupDetailViewController::netGetData() {
    if (isLoadIng_) return;
    isLoadIng_ = true;
    auto weak = weakAs<MVTGroupDetailViewController>();
    using Asked = ContactsReads::Asked;
    // The store holds and publishes the profile (an open page of the group draws it from the
    // change); here the end of the load.
    const auto sent = ContactsReads::fetchProfile(
        groupId_, groupType_, [weak](Asked outcome, std::shared_ptr<const GroupProfile> profile) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            if (outcome == Asked::Failed) contacts::showBanner(2);
            // Compares pointers, not contents. If the store's change has already drawn this same
            // profile, the reply does not rebuild the page a second time.
            if (profile && profile != self->profile_) self->showProfile(profile);
            self->isLoadIng_ = false;
        });
    // The overlay goes up only for a request that was sent, because its reply is what takes it
    // down. Any other result releases the flag at once, so that a later call can try again.
    if (sent == ContactsReads::FetchSent::Sent) return showWaitingOverlay(true);
    isLoadIng_ = false;
    // A group without a usable id or type fails as a failed request.
    contacts::showBanner(sent == ContactsReads::FetchSent::NoAddress ? 2 : 0);
}

// Takes a non-null profile, which it dereferences without a check. The order matters: the rank and
// group kind are settled first, because initAllView decides from them which buttons to create.
void MVTGroupDetailViewController::showProfile(std::shared_ptr<const GroupProfile> profile) {
    profile_ = std::move(profile);
    // A profile without a member type keeps the rank the page knew.
    if (!profile_->memberType.empty()) userType_ = profile_->memberType;
    // Compared as a number, so the type is parsed rather than matched as text. The value stays
    // false until the first profile arrives.
    isUserGroup_ = integerValue(groupType_) == 3;
    // If a member list is already at hand, this fills the rank before the draw below. Otherwise
    // the page is first drawn without the leave bar and again when the list arrives.
    if (userType_.empty() && isUserGroup_) rankFromMembers();
    initAllView();
}

// Looks for the viewer in the store's member list, then in the list this page fetched earlier, and
// asks the service only if neither gives an answer. A list that lacks the viewer counts as no
// answer and falls through to the request.
void MVTGroupDetailViewController::rankFromMembers() {
    const std::string me = contacts::accountUserId();
    auto held = GroupsStore::shared().members(groupId_);
    if (!held) held = rankMembers_;
    if (held)
        if (auto type = held->memberTypeOf(me)) {
            userType_ = *type;
            return;
        }
    if (askedMembers_) return;
    // Set before the request and not cleared afterwards, so repeated redraws of a group with an
    // unknown rank cannot send one request after another, even when the first one failed.
    askedMembers_ = true;
    auto weak = weakAs<MVTGroupDetailViewController>();
    ContactsReads::fetchMembers(groupId_, groupId_, groupType_, true,
                                         [weak, me](ContactsReads::Asked, std::shared_ptr<const GroupMemberList> members) {
                                             auto self = weak.lock();
                                             if (!self || !members) return;
                                             self->rankMembers_ = members;
                                             const auto type = members->memberTypeOf(me);
                                             // A rank that a profile supplied while this request
                                             // was running wins over the one in the list. Without
                                             // a profile there is nothing to redraw yet.
                                             if (!type || !self->userType_.empty() || !self->profile_) return;
                                             self->userType_ = *type;
                                             self->initAllView();
                                         });
}

// Drops the subscription before the pop, so that store changes do not redraw or reload a page that
// is on its way out.
void MVTGroupDetailViewController::goback() {
    contactsChanges_.reset();
    if (navigationController()) navigationController()->popViewController(true);
}

// ---- The page ------------------------------------------------------------------------------

int MVTGroupDetailViewController::avatarLimit() const {
    // Managers get one avatar fewer because the add button takes the next slot. With 48-point
    // steps from x = 12, five avatars put the button at 12 + 48 * 5 = 252, exactly where the sixth
    // avatar stands for everyone else.
    return isUserGroup_ && groups::isManagerType(userType_) ? 5 : 6;
}

// The range check protects the table lookup: no value, -1 and 3 give an empty text, while 0, 1 and
// 2 index the table directly.
std::string MVTGroupDetailViewController::settingText(std::optional<int> value) {
    if (!value || *value < 0 || *value > 2) return "";
    return localized(groups::kSettingTexts[*value]);
}

// Used for the bar's button, the confirmation question and the failure message, so all three name
// the same action for the same rank.
std::string MVTGroupDetailViewController::barText() const {
    return localized(userType_ == "2" ? "解散群组" : "离开群组");
}

// Rebuilds the page from scratch, and can run many times during its life. Each row builder places
// its row at y and moves y past it, so the calls must stay in display order.
void MVTGroupDetailViewController::initAllView() {
    view()->removeAllSubviews();
    // These pointers are cleared with the views they refer to. Code that updates a label later
    // tests them for null instead of writing to one that has left the page.
    groupNameLabel_.reset();
    groupNewsSettingSelect_.reset();
    settingRow_.reset();
    double y = 10;
    initGroupNameView(y);
    initGroupMemberView(y);
    initGroupNewsSettingView(y);
    // Leaving and dismissing are one request to the service, which the creator's makes a
    // dismissal for every member: nothing is offered before the rank is known.
    if (isUserGroup_ && !userType_.empty()) initUserAction();
    if (waitingOverlay()) view()->bringSubviewToFront(waitingOverlay());
}

// Also copies the profile's name into groupNameString_, which showMembers passes on to the member
// list. Without a profile the name is empty.
void MVTGroupDetailViewController::initGroupNameView(double& y) {
    const double width = Screen::mainScreen().bounds().width();
    auto row = groupWhiteRow({0, y, width, 60});
    auto disc = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    // The white disc is 44 points wide and the picture on it 40, offset by 2 on both axes, which
    // leaves an even 2-point ring. Each corner radius is half the side, so both are circles.
    disc->setFrame({10, 8, 44, 44});
    disc->setCornerRadius(22);
    row->addSubview(disc);
    auto picture = std::make_shared<ImageView>(Rect(12, 10, 40, 40));
    picture->setCornerRadius(20);
    picture->setClipsToBounds(true);
    picture->setImage(Image::imageNamed("avatar-group"));
    row->addSubview(picture);
    groupNameString_ = profile_ ? profile_->name : "";
    groupNameLabel_ = std::make_shared<Label>(Rect(64, 20, width - 100, 20));
    groupNameLabel_->setFont(Font::boldSystemFontOfSize(16));
    groupNameLabel_->setTextColor(Color::rgb255(60, 60, 60));
    groupNameLabel_->setText(groupNameString_);
    row->addSubview(groupNameLabel_);
    // Only the creator of a user group gets the arrow and the button; for others the row is plain
    // text.
    if (isUserGroup_ && userType_ == "2") {
        auto mark = std::make_shared<Label>(Rect(width - 30, 20, 20, 20));
        mark->setText(">");
        mark->setTextColor(Color::gray());
        row->addSubview(mark);
        auto weak = weakAs<MVTGroupDetailViewController>();
        auto button = groupClearButton({0, 0, width, 40}, [weak] {
            if (auto self = weak.lock()) self->changeGroupName();
        });
        button->setAccessibilityLabel(localized("修改群名称"));
        row->addSubview(button);
    }
    view()->addSubview(row);
    // The 60-point row plus a 10-point gap. Starting at 10, the members row lands at 80 and the
    // setting row at 190.
    y += 70;
}

// Draws the title, the strip of avatars and, for managers of a user group, an add button in the
// next free slot. The button that opens the member list covers the whole row and is added before
// the strip, so the add button and its caption, added later, lie above it and get their own taps.
void MVTGroupDetailViewController::initGroupMemberView(double& y) {
    const double width = Screen::mainScreen().bounds().width();
    auto row = groupWhiteRow({0, y, width, 100});
    auto title = std::make_shared<Label>(Rect(12, 8, width - 60, 20));
    title->setFont(Font::systemFontOfSize(15));
    // Without a count from the service the title says only what the row is.
    const std::string total = profile_ ? profile_->total : "";
    title->setText(localized("群成员") + (total.empty() ? "" : " (" + total + ")"));
    row->addSubview(title);
    auto mark = std::make_shared<Label>(Rect(width - 40, 8, 30, 20));
    mark->setText("  >");
    mark->setTextColor(Color::gray());
    row->addSubview(mark);
    auto weak = weakAs<MVTGroupDetailViewController>();
    auto open = groupClearButton({0, 0, width, 100}, [weak] {
        if (auto self = weak.lock()) self->showMembers();
    });
    row->addSubview(open);
    // The row's name is its title, where a finger (or an accessibility tap) lands on the
    // row's button: the row's middle may hold the add button.
    title->setAccessibilityLabel(localized("群成员"));
    // Counts the avatars drawn, which is also the index of the next free slot. With three members
    // the add button stands at 12 + 48 * 3 = 156.
    int shown = 0;
    if (profile_) {
        for (const auto& member : profile_->members) {
            if (shown >= avatarLimit()) break;
            const double x = 12 + kAvatarStep * shown;
            contacts::addAvatar(*row, {x, 34}, member->uid, member->role, true);
            // Each name is 48 points wide, as wide as one step, and starts 4 points left of its
            // slot. Neighbouring names therefore touch without overlapping, and each is centred on
            // a 40-point picture.
            auto name = std::make_shared<Label>(Rect(x - 4, 78, 48, 16));
            name->setFont(Font::systemFontOfSize(11));
            name->setTextAlignment(TextAlignment::Center);
            name->setText(member->name);
            row->addSubview(name);
            ++shown;
        }
    }
    if (isUserGroup_ && groups::isManagerType(userType_)) {
        const double x = 12 + kAvatarStep * shown;
        auto add = std::make_shared<Button>(Rect(x, 34, 40, 40));
        // The picture is larger than the button: drawn to the button's size, like the avatars.
        add->setBackgroundImage(Image::imageNamed("addPic"));
        add->setAccessibilityLabel("添加");
        add->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->addMembers();
        });
        row->addSubview(add);
        auto label = std::make_shared<Label>(Rect(x - 4, 78, 48, 16));
        label->setFont(Font::systemFontOfSize(11));
        label->setTextAlignment(TextAlignment::Center);
        label->setText("添加");
        row->addSubview(label);
        // The caption belongs to the add button: a finger on it adds members, where the
        // row's own button under it would open the member list.
        auto caption = groupClearButton(label->frame(), [weak] {
            if (auto self = weak.lock()) self->addMembers();
        });
        caption->setAccessibilityValue("添加");
        row->addSubview(caption);
    }
    view()->addSubview(row);
    y += 110;
}

// Builds the row first and leaves its final height to layoutSettingValue. For that reason y is
// advanced from the row's frame at the end and not by a fixed amount as in the other rows.
void MVTGroupDetailViewController::initGroupNewsSettingView(double& y) {
    const double width = Screen::mainScreen().bounds().width();
    settingRow_ = groupWhiteRow({0, y, width, 40});
    auto label = std::make_shared<Label>(Rect(12, 10, 120, 20));
    label->setFont(Font::systemFontOfSize(15));
    label->setText(localized("群消息设置") + ":");
    settingRow_->addSubview(label);
    groupNewsSettingSelect_ = std::make_shared<Label>(Rect(width - kGroupSettingValueWidth - 10, 10, kGroupSettingValueWidth, 20));
    groupNewsSettingSelect_->setFont(Font::systemFontOfSize(14));
    groupNewsSettingSelect_->setTextColor(Color::gray());
    groupNewsSettingSelect_->setTextAlignment(TextAlignment::Right);
    // Zero lifts the line limit, so a long setting text wraps instead of being cut off.
    groupNewsSettingSelect_->setNumberOfLines(0);
    settingRow_->addSubview(groupNewsSettingSelect_);
    auto weak = weakAs<MVTGroupDetailViewController>();
    auto button = groupClearButton({0, 0, width, 40}, [weak] {
        if (auto self = weak.lock()) self->showSelect();
    });
    button->setAccessibilityLabel(localized("群消息设置"));
    // layoutSettingValue changes the row's height after this button is added. The flexible height
    // makes the button grow with it, so the whole row stays tappable.
    button->setAutoresizingMask(AutoresizingFlexibleHeight);
    settingRow_->addSubview(button);
    view()->addSubview(settingRow_);
    // A value outside the three settings shows nothing rather than a wrong setting.
    const std::string text = settingText(profile_ ? profile_->setting : std::nullopt);
    layoutSettingValue(text.empty() ? "" : text + "  >");
    y += settingRow_->frame().height() + 10;
}

// Sets the value and fits the label and row to its wrapped height. Empty text is given a height of
// 20, which makes the row max(40, 20 + 30) = 50 points high; a text measured at 34 points makes it
// 64. It is also called on its own after a store change, which works without moving other rows
// because this one is the last in the column.
void MVTGroupDetailViewController::layoutSettingValue(const std::string& text) {
    if (!groupNewsSettingSelect_ || !settingRow_) return;
    auto font = Font::systemFontOfSize(14);
    const double height = text.empty() ? 20 : TextMeasure::size(text, font, kGroupSettingValueWidth).height;
    groupNewsSettingSelect_->setText(text);
    Rect value = groupNewsSettingSelect_->frame();
    value.size.height = height;
    groupNewsSettingSelect_->setFrame(value);
    Rect row = settingRow_->frame();
    row.size.height = std::max(40.0, height + 30);
    settingRow_->setFrame(row);
}

// Pins a 50-point bar to the bottom of the view, independently of the running y. In a view 600
// points high it starts at 550, and the 36-point button has 7 points above and below it.
void MVTGroupDetailViewController::initUserAction() {
    const Rect bounds = view()->bounds();
    auto bar = std::make_shared<View>(Rect(0, bounds.height() - 50, bounds.width(), 50));
    bar->setBackgroundColor(Color::rgb255(240, 240, 240));
    auto button = std::make_shared<Button>(Rect(20, 7, bounds.width() - 40, 36));
    button->setTitle(barText());
    button->setTitleColor(Color::whiteColor());
    button->setBackgroundColor(Color::rgb255(220, 70, 60));
    button->setCornerRadius(4);
    auto weak = weakAs<MVTGroupDetailViewController>();
    button->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->outOfThisGroup();
    });
    bar->addSubview(button);
    view()->addSubview(bar);
}

// Splits the width into three equal columns, each with an icon, a caption and a clear button over
// both. At a width of 360 each column is 120 wide, and the 40-point icons start at 40, 160 and
// 280.
std::shared_ptr<View> MVTGroupDetailViewController::initFileAndPhotoView() {
    const double width = Screen::mainScreen().bounds().width();
    auto row = groupWhiteRow({0, 0, width, 80});
    struct Entry {
        const char* picture;
        const char* title;
        void (MVTGroupDetailViewController::*action)();
    };
    const Entry entries[] = {{"group_gonggao.png", "公告", &MVTGroupDetailViewController::goGonggao},
                             {"group_photo.png", "相册", &MVTGroupDetailViewController::goPhotos},
                             {"group_file.png", "文件", &MVTGroupDetailViewController::goFiles}};
    const double step = width / 3;
    auto weak = weakAs<MVTGroupDetailViewController>();
    for (int i = 0; i < 3; ++i) {
        const Entry& entry = entries[i];
        auto icon = std::make_shared<ImageView>(Rect(step * i + (step - 40) / 2, 10, 40, 40));
        icon->setImage(Image::imageNamed(entry.picture));
        row->addSubview(icon);
        auto label = std::make_shared<Label>(Rect(step * i, 54, step, 18));
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(Font::systemFontOfSize(13));
        label->setText(localized(entry.title));
        row->addSubview(label);
        // Copies the member pointer because the entries table is local to this method; a closure
        // that referred to the entry would dangle once the method returns.
        auto action = entry.action;
        auto button = groupClearButton({step * i, 0, step, 80}, [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        });
        button->setAccessibilityLabel(localized(entry.title));
        row->addSubview(button);
    }
    return row;
}

// ---- Rename --------------------------------------------------------------------------------

void MVTGroupDetailViewController::showRenameAlert(const std::string& title, const std::string& message,
                                                   const std::string& text) {
    auto alert = AlertView::make(title, message, weakAs<AlertViewDelegate>(), localized("取消"), {localized("确定")});
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->textFieldAtIndex(0)->setText(text);
    // The tag is how alertViewClickedButtonAtIndex tells this alert from the leave confirmation,
    // as both share one delegate.
    alert->setTag(kRenameAlertTag);
    alert->show();
}

void MVTGroupDetailViewController::changeGroupName() {
    showRenameAlert(localized("修改群名称(最多16个字符)"), "", profile_ ? profile_->name : "");
}

// Expects a name whose length the alert handler has already checked. The page and the chat are
// held weakly, so the request keeps neither alive.
void MVTGroupDetailViewController::makeSureToChange(const std::string& name) {
    auto failed = [] { AlertView::make(localized("提示"), localized("设置失败,请重新设置"), {}, localized("确定"))->show(); };
    // The group is renamed whether or not its profile is still open: the store tells the
    // group lists and the profile; the chat that opened it takes the name here.
    auto weak = weakAs<MVTGroupDetailViewController>();
    std::weak_ptr<ViewController> front;
    // The chat is looked up now, because the page may have left its navigation stack by the time
    // the reply comes. The emptiness test is required: front() on an empty list is undefined.
    if (auto* navigation = navigationController(); navigation && !navigation->viewControllers().empty())
        front = navigation->viewControllers().front();
    // A second rename of the same group is ignored while the first is still running.
    if (GroupActions::renamingGroup(groupId_)) return;
    GroupActions::renameGroup(
        groupId_, groupType_, name, [weak, front, name, failed](const StoreOutcome& outcome) {
            if (auto self = weak.lock()) self->showHUDWithBool(false);
            // An outcome that is no longer current ends without a message and without touching any
            // title.
            if (!outcome.current) return;
            if (outcome.done())
                renamed(weak.lock(), front.lock(), name);
            else if (outcome.kind == StoreOutcome::Kind::Refused)
                groups::tellRefusal(outcome, failed);
            else if (!store_action::tellNotDone(outcome))
                failed();
        });
}

// Static because it must work with the page gone: either pointer may be null, and each is handled
// separately. The front controller is retitled only if it is a chat screen, since the stack may
// begin with some other page.
void MVTGroupDetailViewController::renamed(const std::shared_ptr<MVTGroupDetailViewController>& profile,
                                           const std::shared_ptr<ViewController>& front, const std::string& name) {
    if (profile) {
        profile->groupNameString_ = name;
        if (profile->groupNameLabel_) profile->groupNameLabel_->setText(name);
    }
    // The lists and this profile reload with the store's notices.
    if (front && shell::isChatScreen(*front)) front->setTitle(name);
}

// ---- Message setting -----------------------------------------------------------------------

void MVTGroupDetailViewController::showSelect() {
    auto sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取 消"), "",
                                   {localized(groups::kSettingTexts[0]), localized(groups::kSettingTexts[1]),
                                    localized(groups::kSettingTexts[2])});
    sheet->setTag(kSettingSheetTag);
    sheet->showInView(view().get());
}

// Sheets with another tag go to the base class. An index outside 0..2 changes nothing, so
// dismissing the sheet without a choice leaves the setting alone.
void MVTGroupDetailViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    if (sheet.tag() != kSettingSheetTag) {
        ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
        return;
    }
    if (index >= 0 && index <= 2) tosetNewsGet(static_cast<int>(index));
}

// Sends the chosen value without changing the row. If the request fails, the row therefore still
// shows the old setting and nothing has to be rolled back.
void MVTGroupDetailViewController::tosetNewsGet(int value) {
    showHUDWithBool(true);
    // A load or another change is under way: the overlay goes when it ends.
    if (isLoadIng_) return;
    auto failedAlert = [] {
        AlertView::make(localized("提示"), localized("设置失败,请重新设置"), {}, localized("确定"))->show();
    };
    // Taking the shared flag also holds back profile loads until the reply comes; netGetData
    // returns at once in the meantime.
    isLoadIng_ = true;
    auto weak = weakAs<MVTGroupDetailViewController>();
    // The setting is the user's, not the screen's: the store completes it when the profile
    // has gone, and tells a failure wherever the user is. The row takes the value from the
    // store's change (settingChanged).
    settingRunning_ = true;
    GroupActions::setMessageSetting(
        groupId_, groupType_, value, [weak, failedAlert](const StoreOutcome& outcome) {
            if (auto self = weak.lock()) {
                self->settingRunning_ = false;
                self->isLoadIng_ = false;
                self->showHUDWithBool(false);
            }
            // Success needs no message, since the new value reaches the row through groupChanged.
            if (!outcome.current || outcome.done()) return;
            // No network, or not yet known: the banner says so.
            if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) failedAlert();
        });
}

// Handles changes to this page's group and ignores the rest. A rename first draws the profile the
// store already holds and then asks for a fresh one.
void MVTGroupDetailViewController::groupChanged(const ContactsChange& change) {
    if (change.groupId != groupId_) return;
    using Kind = ContactsChange::Kind;
    // The store's profile, renamed or read by another page of the group, is drawn at once.
    if (change.kind == Kind::GroupRenamed || change.kind == Kind::ProfileRead)
        if (auto held = GroupsStore::shared().profile(groupId_); held && held != profile_) showProfile(held);
    // A new name, or members shown on the profile: the profile is read again.
    if (change.kind == Kind::GroupRenamed || (change.kind == Kind::MembersChanged && change.profileToo)) netGetData();
    if (change.kind == Kind::GroupSetting) layoutSettingValue(settingText(change.setting) + "  >");
}

// ---- Leave or dismiss ----------------------------------------------------------------------

void MVTGroupDetailViewController::outOfThisGroup() {
    auto alert = AlertView::make(localized("确认") + barText() + "?", "", weakAs<AlertViewDelegate>(), localized("取消"),
                                 {localized("确定")});
    alert->setTag(kLeaveAlertTag);
    alert->show();
}

// Runs after the confirmation and does nothing while a leave request for this group is already
// running.
void MVTGroupDetailViewController::sureOutOfThisGroup() {
    if (GroupActions::leavingGroup(groupId_)) return;
    showHUDWithBool(true);
    // The text is built now because it depends on the viewer's rank, and the callback may run when
    // the page no longer exists.
    const std::string failure = barText() + "," + localized("请重试");
    auto failedAlert = [failure] { AlertView::make(localized("提示"), failure, {}, localized("确定"))->show(); };
    auto weak = weakAs<MVTGroupDetailViewController>();
    // The group is left whether or not its profile is still open: the store tells the group
    // lists; the conversations reload, and the chat of the group that was presented with
    // the profile closes.
    std::weak_ptr<ViewController> stack;
    // The stack is remembered separately from the page, so that it can still be dismissed if the
    // user has gone back from the profile before the reply.
    if (auto* navigation = navigationController()) stack = navigation->shared_from_this();
    GroupActions::leaveGroup(
        groupId_, groupType_, [weak, stack, failedAlert](const StoreOutcome& outcome) {
            if (!outcome.done()) {
                if (auto self = weak.lock()) self->showHUDWithBool(false);
                if (!outcome.current) return;
                // No network, or not yet known: the banner says so.
                if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) failedAlert();
                return;
            }
            if (!outcome.current) return;
            auto tabs = AppTabBar::shown();
            // The second tab is used, so there must be at least two. If it holds a navigation
            // controller, the reload goes to the first page of its stack; an empty stack gives
            // null and the reload is skipped.
            if (tabs && tabs->viewControllers().size() > 1) {
                std::shared_ptr<ViewController> root = tabs->viewControllers()[1];
                if (auto* conversations = root ? root->asNavigationController() : nullptr)
                    root = conversations->viewControllers().empty() ? nullptr : conversations->viewControllers().front();
                if (root) shell::reloadMessageCentre(*root);
            }
            if (auto self = weak.lock()) {
                // From here on the page must not react to store changes, or it could redraw and
                // reload a group the user has just left.
                self->contactsChanges_.reset();
                self->showHUDWithBool(false);
            }
            // Only while that stack is still presented: once it has gone, a dismissal
            // would close whatever the user opened since.
            if (auto navigation = stack.lock(); navigation && navigation->presentingViewController())
                navigation->dismissViewController(true);
        });
}

// Index 0 is the cancel button and index 1 the confirming one, so anything but 1 ends here. The
// tag then selects between leaving and renaming.
void MVTGroupDetailViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (index != 1) return;
    if (alert.tag() == kLeaveAlertTag) {
        sureOutOfThisGroup();
        return;
    }
    if (alert.tag() != kRenameAlertTag) return;
    auto field = alert.textFieldAtIndex(0);
    const std::string text = field ? field->text() : "";
    // The limit counts UTF-16 units, not visible characters. Sixteen common Chinese characters
    // make 16 and pass, while nine emoji of two units each make 18 and are refused.
    const std::size_t length = utf16Length(text);
    if (length > 0 && length <= kNameLimit) {
        makeSureToChange(text);
        return;
    }
    // Opens the prompt again with the reason as its message and the typed text still in the field,
    // so the user can shorten the name instead of retyping it. A missing field counts as empty
    // text.
    showRenameAlert(localized("修改群名称"),
                    localized(length == 0 ? "你所修改的群名称为空,请填写" : "你所修改的群名称超出16字符限定,请删除多余的字符"),
                    text);
}

// ---- Entries -------------------------------------------------------------------------------

void MVTGroupDetailViewController::showMembers() {
    auto members = std::make_shared<MVTGroupMemberViewController>();
    members->setForumId(groupId_);
    members->setFieldId(groupType_);
    members->setGroupName(groupNameString_);
    if (userType_ == "2") members->setUserRole("system");
    if (userType_ == "1") members->setUserRole("admin");
    members->setGroupId(groupId_);
    members->setIsSupportToCommand(isUserGroup_ && groups::isManagerType(userType_));
    members->setIsUserGroup(isUserGroup_);
    if (navigationController()) navigationController()->pushViewController(members, true);
}

// No result is taken back from the picker here. The strip is refreshed when a MembersChanged
// notice with profileToo reaches groupChanged.
void MVTGroupDetailViewController::addMembers() {
    auto picker = std::make_shared<MVTSelectMemberViewController>();
    picker->setWhereFrom(MVTSelectMemberViewController::kGroupAdd);
    picker->setIsNeedToLoadGroupData(true);
    picker->setIspresent(true);
    picker->setGroupId(groupId_);
    contacts::presentInNavigation(*this, picker);
}

// The announcement list is created on the first opening and reused afterwards, while its fields
// are set again each time.
void MVTGroupDetailViewController::goGonggao() {
    if (!gongGaoViewController_) gongGaoViewController_ = std::make_shared<MVTGongGaoViewController>();
    // The kept list learns the viewer's member type on every opening: it can change while
    // the profile stays (made an administrator, or no longer one).
    gongGaoViewController_->setUserType(userType_);
    gongGaoViewController_->setForumId(groupId_);
    gongGaoViewController_->setFieldId(groupType_);
    if (navigationController()) navigationController()->pushViewController(gongGaoViewController_, true);
}

// The album page is created on the first opening and then kept, so going back and opening it again
// pushes the same page.
void MVTGroupDetailViewController::goPhotos() {
    if (!groupPhotosViewController_) {
        groupPhotosViewController_ = std::make_shared<MVTGroupPhotosViewController>();
        groupPhotosViewController_->setForumId(groupId_);
        groupPhotosViewController_->setFieldId(groupType_);
        groupPhotosViewController_->setIsmanager(userType_);
    }
    if (navigationController()) navigationController()->pushViewController(groupPhotosViewController_, true);
}

// Keeps one files page in the same way as goPhotos keeps the album.
void MVTGroupDetailViewController::goFiles() {
    if (!groupFilesViewController_) {
        groupFilesViewController_ = std::make_shared<MVTGroupFilesViewController>();
        groupFilesViewController_->setForumId(groupId_);
        groupFilesViewController_->setFieldId(groupType_);
        groupFilesViewController_->setIsmanager(userType_);
    }
    if (navigationController()) navigationController()->pushViewController(groupFilesViewController_, true);
}
