/*
 * Looks up users by a typed text and lets the user act on each one found. searchFriend empties the
 * list, sends the request and, once it is answered, fills searchedFriendArray_ and shows the
 * table, whose cells are drawn from that array. Each row button carries its row index as tag,
 * which rowAt turns back into a person. An application runs from addFriend through the prompt and
 * alertViewClickedButtonAtIndex to makeSureToadd, with addFriendInt_ holding the row in between. A
 * listed row turns to waiting when the contacts store reports the application, through
 * changeFriendStatus and markWaiting.
 */
#include "contacts/MVTSearchFriendViewController.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"

#include "shell/ScreenOpeners.h"
#include "contacts/ContactsShared.h"
#include "parts/ReceiverSections.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

using namespace platform;

namespace {

// The second line of a row: the role, or the class a student is in.
std::string searchRoleLine(const FoundPerson& found) {
    // Roles other than teacher and student get an empty line. A student with className "3班" reads
    // "3班" plus the localized suffix; one without a class gets just the word for student.
    if (found.role == "teacher") return localized("教师");
    if (found.role != "student") return "";
    if (!found.className.empty()) return found.className + localized("的学生");
    return localized("学生");
}

// Both row actions share this shape: 70 wide and 20 from the right edge, so x 230 to 300 on a
// 320-point screen. The row index goes into the tag because the handlers receive just the button
// and must find their person through rowAt.
std::shared_ptr<Button> searchRowButton(const std::string& title, double width, long row) {
    auto button = std::make_shared<Button>(Rect(width - 90, 17, 70, 25));
    button->setBackgroundImage(Image::imageNamed("friend_btn"));
    button->setCornerRadius(4);
    button->setClipsToBounds(true);
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    button->setAccessibilityLabel(title);
    button->setTag(row);
    return button;
}

}  // namespace

MVTSearchFriendViewController::~MVTSearchFriendViewController() = default;

void MVTSearchFriendViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    setTitle(localized("添加好友"));
    searchedFriendArray_.clear();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setAccessibilityLabel(localized("返回"));
    // The handlers hold the screen weakly. The back button belongs to the screen through its
    // navigation item, so a strong capture would form a cycle and keep the screen alive.
    auto weak = weakAs<MVTSearchFriendViewController>();
    contactsChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        if (auto self = weak.lock()) self->changeFriendStatus(change);
    });
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    initSearchView();
}

void MVTSearchFriendViewController::initSearchView() {
    const double width = Screen::mainScreen().bounds().width();
    const bool chinese = InternationalControl::userLanguage() == InternationalControl::kChinese;
    // Other languages give up 20 points of the field for a gap and a right margin. At 320 wide,
    // Chinese has a 240 field and a button from 260 to 320, others a 220 field and a button from
    // 245 to 305.
    const double fieldWidth = width - (chinese ? 80 : 100);
    searchFiled_ = std::make_shared<TextField>(Rect(20, 30, fieldWidth, 30));
    searchFiled_->setBackgroundColor(Color::whiteColor());
    searchFiled_->setBorderStyle(TextBorderStyle::RoundedRect);
    searchFiled_->setPlaceholder(localized("请输入联系人姓名"));
    view()->addSubview(searchFiled_);
    auto search = std::make_shared<Button>(Rect(20 + fieldWidth + (chinese ? 0 : 5), 30, 60, 30));
    search->setTitle(localized("搜索"));
    search->setTitleColor(Color::rgb255(55, 152, 28));
    search->titleLabel()->setFont(Font::systemFontOfSize(18));
    search->setCornerRadius(4);
    search->setAccessibilityLabel(localized("搜索"));
    auto weak = weakAs<MVTSearchFriendViewController>();
    search->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->searchFriend();
    });
    view()->addSubview(search);
}

void MVTSearchFriendViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (mytableview_) mytableview_->reloadData();
}

void MVTSearchFriendViewController::showHUDWithBool(bool show) { showWaitingOverlay(show); }

void MVTSearchFriendViewController::searchFriend() {
    searchFiled_->resignFirstResponder();
    // Emptied before the text is checked, so an empty text, an unsent request or a failed one
    // leaves no rows of the previous search behind.
    searchedFriendArray_.clear();
    if (mytableview_) mytableview_->reloadData();
    const std::string text = searchFiled_->text();
    if (text.empty()) {
        AlertView::make(localized("提示"), localized("输入内容不能为空"), {}, localized("确定"))->show();
        return;
    }
    auto weak = weakAs<MVTSearchFriendViewController>();
    using Asked = ContactsReads::Asked;
    const auto sent = ContactsReads::searchUsers(
        text, [weak](Asked outcome, std::vector<std::shared_ptr<const FoundPerson>> people) {
            auto self = weak.lock();
            if (!self) return;
            // Taken away before the outcomes that return early, since otherwise a failure would
            // leave the overlay up.
            self->showWaitingOverlay(false);
            // A failure, or an answer for someone signed out since, shows nothing.
            if (outcome == Asked::Failed || outcome == Asked::Earlier) return;
            if (outcome == Asked::Read) {
                self->searchedFriendArray_ = std::move(people);
            } else {
                // The outcomes left over count as nobody found. The list was already emptied, so
                // initmytableview below shows a table without rows.
                AlertView::make(localized("提示"), localized("查无此人，请确定您的输入正确"), {}, localized("确定"))
                    ->show();
            }
            self->initmytableview();
        });
    // Without an address nothing goes out either, as when offline.
    if (sent != ContactsReads::FetchSent::Sent) return contacts::showBanner(0);
    // Shown just for a request that went out, because its answer is what removes the overlay
    // again.
    showWaitingOverlay(true);
}

// The table is built at the first answer and kept for later ones, which reload it; until then
// mytableview_ is null and its users must check. It begins at y 80, below the search field that
// ends at y 60.
void MVTSearchFriendViewController::initmytableview() {
    if (!mytableview_) {
        const double width = Screen::mainScreen().bounds().width();
        mytableview_ =
            myTableView::make({0, 80, width, view()->frame().height() - 80 - SDH}, TableViewStyle::Plain);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(mytableview_);
    } else {
        mytableview_->reloadData();
    }
    MVTPublicMethod::stopWaitAnimation(view());
}

// Callers must take null as nobody there: -1, the start value of addFriendInt_, and an index past
// the end both give it. A new search empties the array, so an index kept from before can be out of
// range.
std::shared_ptr<const FoundPerson> MVTSearchFriendViewController::rowAt(long index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= searchedFriendArray_.size()) return nullptr;
    return searchedFriendArray_[static_cast<std::size_t>(index)];
}

int MVTSearchFriendViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(searchedFriendArray_.size());
}

double MVTSearchFriendViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTSearchFriendViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                     const IndexPath& indexPath) {
    auto cell = contacts::emptyCell(tableView);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    const auto found = rowAt(indexPath.row);
    if (!found) return cell;
    const double width = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    const std::string uid = std::to_string(found->person.uidNumber());
    auto avatar = contacts::addAvatar(content, {10, 10}, uid, found->role, false);
    avatar->setAccessibilityHint(found->person.uid);
    auto weak = weakAs<MVTSearchFriendViewController>();
    // A button without title or picture over the avatar takes the tap; its tag leads chooseNamed
    // to the person.
    auto profile = std::make_shared<Button>(Rect(10, 10, 40, 40));
    profile->setTag(indexPath.row);
    profile->setAccessibilityLabel(found->name);
    profile->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock()) self->chooseNamed(static_cast<Button&>(sender));
    });
    content.addSubview(profile);

    auto name = std::make_shared<Label>(Rect(60, 10, 0, 20));
    name->setFont(Font::boldSystemFontOfSize(16));
    name->setText(found->name);
    // Measured once font and text are set, since sizeThatFits depends on both; until then the
    // label has width 0.
    name->setFrame({60, 10, name->sizeThatFits({width, 20}).width, 20});
    content.addSubview(name);
    auto roleLine = std::make_shared<Label>(Rect(60, 32, width - 160, 18));
    roleLine->setFont(Font::boldSystemFontOfSize(12));
    roleLine->setTextColor(Color::gray());
    roleLine->setText(searchRoleLine(*found));
    content.addSubview(roleLine);

    // Nothing to offer on the user's own row.
    if (found->identity != contactIdentity(contacts::accountUserId())) {
        if (found->status == FoundPerson::Status::Addable) {
            auto add = searchRowButton(localized("加为好友"), width, indexPath.row);
            add->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
                if (auto self = weak.lock()) self->addFriend(static_cast<Button&>(sender));
            });
            content.addSubview(add);
        } else if (found->status == FoundPerson::Status::Friend) {
            auto send = searchRowButton(localized("发送消息"), width, indexPath.row);
            send->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
                if (auto self = weak.lock()) self->sendMessage(static_cast<Button&>(sender));
            });
            content.addSubview(send);
        } else {
            // Any status that is neither Addable nor Friend lands here. The row gets a label
            // instead of a button, so no second application can be started from it.
            auto waiting = std::make_shared<Label>(Rect(242, 20, 60, 20));
            waiting->setFont(Font::boldSystemFontOfSize(12));
            waiting->setTextColor(Color::rgb255(243, 164, 39));
            waiting->setText(localized("等待验证"));
            content.addSubview(waiting);
        }
    }
    contacts::addLine(content, {0, kRowHeight - 1, width, 1});
    return cell;
}

// ---- Friend application

void MVTSearchFriendViewController::showVerifyPrompt(const std::string& message, const std::string& text) {
    // Serves the first prompt and the repeat after a text that was too long, which passes the
    // typed text back in. The tag lets alertViewClickedButtonAtIndex tell this alert from the
    // join-class one, which has the same delegate.
    auto alert = AlertView::make(localized("验证申请"), message, weakAs<AlertViewDelegate>(), localized("取消"),
                                 {localized("确定")});
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->setTag(kVerifyAlertTag);
    if (auto field = alert->textFieldAtIndex(0)) field->setText(text);
    alert->show();
}

void MVTSearchFriendViewController::addFriend(Button& button) {
    // Kept as a member because the alert reports back without the row. A repeated prompt leaves it
    // unchanged, so the corrected text still goes to the same row.
    addFriendInt_ = static_cast<int>(button.tag());
    showVerifyPrompt(localized("你需要发送验证请求，并在对方通过后才能成为朋友(20字以内)"), "");
}

void MVTSearchFriendViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kVerifyAlertTag) {
        if (index != 1) return;
        auto field = alert.textFieldAtIndex(0);
        const std::string text = field ? field->text() : std::string();
        // The limit counts UTF-16 units: a common Chinese character is one, an emoji beyond the
        // basic plane two. Twenty such characters pass, while eleven such emoji make 22 and bring
        // the prompt back. An empty text has length 0 and is sent as it is.
        if (utf16Length(text) <= kScriptLimit)
            makeSureToadd(text);
        else
            showVerifyPrompt(localized("你所添加的申请信息超出20字符限定,请删除多余的字符"), text);
        return;
    }
    contacts::joinClassAnswer(alert, index, *this);
}

int MVTSearchFriendViewController::rowOfUid(const std::string& identity) const {
    // The same person as in the contact list: "::" ids whole, other ids by their number.
    for (std::size_t i = 0; i < searchedFriendArray_.size(); ++i)
        if (searchedFriendArray_[i]->identity == identity) return static_cast<int>(i);
    return -1;
}

void MVTSearchFriendViewController::markWaiting(int row, bool reload) {
    if (row < 0 || static_cast<std::size_t>(row) >= searchedFriendArray_.size()) return;
    auto& found = searchedFriendArray_[static_cast<std::size_t>(row)];
    // The records are shared and const, so the row gets a new record in place of a changed one;
    // anyone still holding the old pointer keeps seeing the former status.
    found = found->waiting();
    if (reload && mytableview_) mytableview_->reloadRowsAtIndexPaths({IndexPath{0, row}}, TableViewRowAnimation::None);
}

void MVTSearchFriendViewController::makeSureToadd(const std::string& script) {
    const auto found = rowAt(addFriendInt_);
    if (!found) return;
    // The row shows waiting by the store's change, found again by its person since a newer
    // search may have replaced the list meanwhile.
    contacts::sendFriendApplication(
        *this, found->person.uid, script, [] {},
        [](bool tell) {
            // The alert appears just when the sender asks for it through `tell`; otherwise the
            // failure stays silent here.
            if (tell) AlertView::make(localized("提示"), localized("请求添加好友失败"), {}, localized("确定"))->show();
        });
}

// ---- Chat and profile

void MVTSearchFriendViewController::sendMessage(Button& button) {
    const auto found = rowAt(button.tag());
    if (!found) return;
    // Checked before a chat is opened: the user is asked to join a class instead, and the answer
    // comes back through alertViewClickedButtonAtIndex.
    if (MVTPublicMethod::isUnClassId()) {
        contacts::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    shell::ChatOpening opening;
    opening.myDict = ConversationRow::fromJson(found->chatPerson().raw);
    opening.msgType = "person";
    auto chat = shell::openChat(opening);
    if (!chat) return;
    chat->setTitle(found->name);
    contacts::presentInNavigation(*this, chat);
}

void MVTSearchFriendViewController::chooseNamed(Button& button) {
    const auto found = rowAt(button.tag());
    if (!found) return;
    auto page = shell::openPersonDetail(ProfileUser::fromJson(found->json), "searchFriend");
    if (!page) return;
    page->view()->setAccessibilityValue("push");
    if (navigationController()) navigationController()->pushViewController(page, true);
}

void MVTSearchFriendViewController::changeFriendStatus(const ContactsChange& change) {
    // An application made anywhere (this list, a profile opened from it): the row waits.
    if (change.kind != ContactsChange::Kind::FriendApplied || !change.person) return;
    // The change names a person, not a row. Someone outside the current list gives -1, which
    // markWaiting turns away without touching the list.
    markWaiting(rowOfUid(change.person->identity), true);
}

void MVTSearchFriendViewController::goback() {
    // Closes the page view begun in viewDidLoad, ahead of the navigation check, so it is closed
    // even when there is no stack to leave.
    StatisticsKit::shared().endLogPageView(kPageName);
    auto* navigation = navigationController();
    if (!navigation) return;
    // Any value but "newFriend", the empty default included, dismisses the presented stack, so a
    // screen that pushes this one must set whereFrom_ first.
    if (whereFrom_ == "newFriend")
        navigation->popViewController(true);
    else
        navigation->dismissViewController(true);
}
