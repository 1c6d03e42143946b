/*
 * Shows which receivers have read a class notice and lets the teacher who wrote it remind the
 * others by private letter or text message. The reply to netGetData becomes receivers_, from which
 * initPritableview rebuilds the tick list and the uid table, both in step with the unread
 * receivers. A tap on a row's box goes from the cell through its delegate to changedChoseArray,
 * which flips the entry and redraws the box. leakBtnClicked slides the reminder bar in and out and
 * switches the rows' edit layout. A reminder reaches the rows through the store's change notice,
 * not through the reply to the send.
 */
#include "notices/MVTPriNotViewController.h"

#include "notices/NoticeShared.h"
#include "notices/NoticeStore.h"
#include "notices/NoticeReads.h"
#include "notices/ClassNoticeActions.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/TimeTexts.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;

namespace {

const Color kPriNameGreen = Color::rgba(0.212, 0.396, 0.208);
const Color kPriSeparator = Color::rgba(0.851, 0.871, 0.847);

double priScreenWidth() { return Screen::mainScreen().bounds().width(); }

}  // namespace

// ---- Receiver row

std::shared_ptr<MVTPriNotCell> MVTPriNotCell::make(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MVTPriNotCell>();
    cell->initWithStyle(TableViewCellStyle::Default, reuseIdentifier);
    return cell;
}

// Needs the cell to be owned by a shared_ptr already, because the button's handler takes a weak
// pointer from shared_from_this; make sees to that.
void MVTPriNotCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    const double W = priScreenWidth();
    setBackgroundColor(Color::clear());
    bgView_ = std::make_shared<View>(Rect(0, 0, W, 50));
    bgView_->setBackgroundColor(Color::clear());
    contentView()->addSubview(bgView_);

    headImageView_ = std::make_shared<ImageView>(Rect(10, 5, 40, 40));
    // Half the side of 40 makes the picture a circle, and clipping cuts the image to it.
    headImageView_->setCornerRadius(20);
    headImageView_->setClipsToBounds(true);
    bgView_->addSubview(headImageView_);

    userLabel_ = std::make_shared<Label>(Rect(55, 10, 120, 30));
    userLabel_->setFont(Font::systemFontOfSize(16));
    userLabel_->setTextColor(kPriNameGreen);
    userLabel_->setBackgroundColor(Color::clear());
    bgView_->addSubview(userLabel_);

    // Holds the status picture and the date, so that both move aside as one when the check box
    // appears. The date lies at y 30 to 50, below the view's own height of 30, so this view must
    // not clip to its bounds.
    rightView_ = std::make_shared<View>(Rect(W - 160, 0, 160, 30));
    rightView_->setBackgroundColor(Color::clear());
    messImageView_ = std::make_shared<ImageView>(Rect(125, 5, 25, 25));
    rightView_->addSubview(messImageView_);
    dataLabel_ = std::make_shared<Label>(Rect(0, 30, 150, 20));
    dataLabel_->setTextAlignment(TextAlignment::Right);
    dataLabel_->setTextColor(Color::lightGray());
    dataLabel_->setFont(Font::systemFontOfSize(13));
    dataLabel_->setBackgroundColor(Color::clear());
    rightView_->addSubview(dataLabel_);
    bgView_->addSubview(rightView_);

    checkBtn_ = Button::buttonWithType(ButtonType::Custom);
    // Takes the strip from W - 35 to W - 5, which the status picture covers while rightView_
    // stands at W - 160. The box may therefore be shown only together with rightView_ at W - 195,
    // where that view ends at W - 35.
    checkBtn_->setFrame({W - 35, 10, 30, 30});
    checkBtn_->setImageEdgeInsets({5, 5, 5, 5});
    checkBtn_->setHidden(true);
    std::weak_ptr<MVTPriNotCell> weak = std::static_pointer_cast<MVTPriNotCell>(shared_from_this());
    checkBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->checkBtnClicked();
    });
    bgView_->addSubview(checkBtn_);

    auto line = MVTPublicMethod::imageViewWithColor(kPriSeparator);
    line->setFrame({10, 49.5, W - 20, 0.5});
    bgView_->addSubview(line);
}

// Having read the notice outweighs any reminder. For an unread row the last reminder decides, in
// the same words NotiBtClicked sends: "mobile" gives "messaged", "pm" gives "lettered", and
// anything else "no_read".
std::string MVTPriNotCell::statusPicture(const NoticeReceiver& receiver, int readType) {
    if (readType == kRead) return "readed";
    const std::string& kind = receiver.reminded;
    if (kind == "mobile") return "messaged";
    if (kind == "pm") return "lettered";
    return "no_read";
}

// Keeps the name beside the image, so the state of the box can be told without comparing images.
void MVTPriNotCell::setCheckPicture(const std::string& name) {
    checkPicture_ = name;
    checkBtn_->setImage(Image::imageNamed(name));
}

// position is the row within its own section, and choices runs parallel to the unread receivers,
// so the box has a meaning only in unread rows; in read rows it stays hidden.
void MVTPriNotCell::initViewWithIndex(int position, const NoticeReceiver& receiver,
                                      const std::vector<std::string>& choices, int readType) {
    statusName_ = statusPicture(receiver, readType);
    messImageView_->setImage(Image::imageNamed(statusName_));
    dataLabel_->setText(shell::getDateWith(receiver.dateline));
    // The tag is how checkBtnClicked and changedChoseArray know which entry of the tick list this
    // box stands for.
    checkBtn_->setTag(position);
    if (position >= 0 && position < int(choices.size()))
        setCheckPicture(choices[std::size_t(position)] == "1" ? "did_more.png" : "un_more.png");
    // The default face is set first and remains when the uid does not pass the check below, since
    // the uid goes into the picture's file name.
    headImageView_->setImage(Image::imageNamed("default_user"));
    const Person& person = receiver.person;
    const std::string uid = person.uid;
    headImageView_->setAccessibilityHint(uid);
    headImageView_->setAccessibilityValue(person.role);
    if (isPlainServiceId(uid))
        MVTPublicMethod::setFaceImage(headImageView_, MVTPublicMethod::getPathByFileName(uid, "png"), person.role);
    userLabel_->setText(person.name);
}

// The cell does not flip its own box: the screen owns the ticks and calls setCheckPicture back.
// Without a delegate a tap changes nothing.
void MVTPriNotCell::checkBtnClicked() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->changedChoseArray(checkBtn_->tag());
}

// ---- Screen

MVTPriNotViewController::MVTPriNotViewController() = default;

MVTPriNotViewController::~MVTPriNotViewController() {
    listOperation_.cancel();
}

// The bar is added and the old state emptied before the request goes. Until a reply brings
// receivers, receivers() stands for empty lists, and the table itself is not made before the first
// reply.
void MVTPriNotViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("班级通知"));
    StatisticsKit::shared().beginLogPageView(kPageName);
    isLeak_ = false;
    auto weak = weakAs<MVTPriNotViewController>();
    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));
    // Only the teacher who wrote the notice may remind its readers.
    if (notices::currentRole() == "teacher" &&
        itemDic_.author.uidNumber() == integerValue(notices::currentUserId())) {
        leakBtn_ = addButtonWithTitle(localized("查漏"), [weak](Control&) {
            if (auto self = weak.lock()) self->leakBtnClicked();
        });
    }
    addHeadView();
    cellArray_.clear();
    choseArray_.clear();
    uidDict_.clear();
    receivers_.reset();
    MVTPublicMethod::showWaitAnimation(view(), true);
    // A reminder of this notice, from this visit or an earlier one, marks its rows (the
    // store has written it into the receivers).
    storeToken_ = NoticeStore::shared().observe([weak](const NoticeChange& change) {
        auto self = weak.lock();
        // The store reports changes of other kinds and of other notices too; only a reminder of
        // this one concerns the rows here.
        if (!self || change.kind != NoticeChange::Kind::Reminded || change.itemId != self->itemDic_.id) return;
        self->reloadPriTableView();
    });
    netGetData();
}

// Builds the bar at y -50, just out of view; leakBtnClicked slides it to 0 and back.
void MVTPriNotViewController::addHeadView() {
    const double W = priScreenWidth();
    headView_ = std::make_shared<View>(Rect(0, -50, W, 50));
    // Out of sight means above the screen's own top: the bar slides in and out under the
    // navigation bar, never over it.
    view()->setClipsToBounds(true);
    headView_->setBackgroundColor(Color::whiteColor());
    auto weak = weakAs<MVTPriNotViewController>();
    const std::pair<const char*, const char*> buttons[] = {{"私信通知", "letter"}, {"短信通知", "message1"}};
    for (int i = 0; i < 2; ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({W / 2 * i, 0, W / 2, 50});
        // The left button gets kLetterTag itself and the right one the next number; NotiBtClicked
        // tells letter from text message by this.
        button->setTag(kLetterTag + i);
        button->setTitle(localized(buttons[i].first));
        button->setTitleColor(Color::black());
        button->titleLabel()->setFont(Font::systemFontOfSize(16));
        button->titleLabel()->setNumberOfLines(2);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->NotiBtClicked(static_cast<Button&>(control));
        });
        headView_->addSubview(button);
        auto icon = std::make_shared<ImageView>(Rect(W / 2 * i + 20, 13, 24, 24));
        icon->setImage(Image::imageNamed(buttons[i].second));
        // The icon lies over its button, so it lets touches through to it.
        icon->setUserInteractionEnabled(false);
        headView_->addSubview(icon);
    }
    auto divider = MVTPublicMethod::imageViewWithColor(Color::lightGray());
    divider->setFrame({W / 2, 15, 1, 20});
    headView_->addSubview(divider);
    view()->addSubview(headView_);
}

void MVTPriNotViewController::netGetData() {
    if (isloading_) return;
    // Set before the request goes, so that a second call returns at once and leakBtnClicked does
    // nothing meanwhile. The reply lowers it, or the code below when nothing was sent.
    isloading_ = true;
    auto weak = weakAs<MVTPriNotViewController>();
    const auto sent = NoticeReads::loadReceivers(
        itemDic_.id,
        [weak](const NoticeReads::ReceiversRead& read) {
            auto self = weak.lock();
            if (!self) return;
            self->isloading_ = false;
            if (!read.replied) {
                // Nothing to show: the waiting animation gives way to the failure banner.
                MVTPublicMethod::stopWaitAnimation(self->view());
                shell::showNetworkMessage(shell::NetworkMessageFailed);
                return;
            }
            // A reply that is no read status leaves the receivers shown.
            if (read.receivers) self->receivers_ = read.receivers;
            self->initPritableview();
        },
        &listOperation_);
    if (sent == NoticeReads::PageSent::Sent) return;
    isloading_ = false;
    if (sent == NoticeReads::PageSent::NoAddress) {
        // A notice without a usable id has no receivers to ask for: the list fails.
        MVTPublicMethod::stopWaitAnimation(view());
        shell::showNetworkMessage(2);
    } else {
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    }
}

// Runs after each reply to the receivers request, making the table on the first and reusing it
// later.
void MVTPriNotViewController::initPritableview() {
    if (!priTableView_) {
        priTableView_ = myTableView::make(view()->bounds(), TableViewStyle::Plain);
        priTableView_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        priTableView_->setDataSource(weakAs<TableViewDataSource>().lock());
        priTableView_->setDelegate(weakAs<TableViewDelegate>().lock());
        // Inserted at the bottom of the view's stack, so the reminder bar, added earlier, stays in
        // front of it.
        view()->insertSubview(priTableView_, 0);
    }
    MVTPublicMethod::stopWaitAnimation(view());
    // Each unread receiver starts ticked: for uids 7 and 9 choseArray_ becomes "1", "1" and
    // uidDict_ maps "0" to 7 and "1" to 9. Both must match the unread list by position before the
    // reload, because the cells read their ticks from choseArray_.
    choseArray_.clear();
    uidDict_.clear();
    const auto& unread = receivers().unread;
    for (std::size_t i = 0; i < unread.size(); ++i) {
        choseArray_.push_back("1");
        uidDict_[std::to_string(i)] = unread[i].person.uid;
    }
    priTableView_->reloadData();
}

// Settles what a section means for the titles, rows and cells alike. With unread receivers section
// 0 is theirs and section 1 holds the readers; with none unread, section 0 holds the readers.
bool MVTPriNotViewController::showsUnreadIn(int section) const { return section == 0 && !receivers().unread.empty(); }

std::string MVTPriNotViewController::sectionTitle(int section) const {
    return localized(showsUnreadIn(section) ? "未读" : "已读");
}

// Two sections only when both lists have entries. With both empty there is still one, titled as
// read and without rows.
int MVTPriNotViewController::numberOfSectionsInTableView(TableView&) {
    return !receivers().read.empty() && !receivers().unread.empty() ? 2 : 1;
}

int MVTPriNotViewController::numberOfRowsInSection(TableView&, int section) {
    return int(showsUnreadIn(section) ? receivers().unread.size() : receivers().read.size());
}

std::shared_ptr<View> MVTPriNotViewController::viewForHeaderInSection(TableView&, int section) {
    auto label = std::make_shared<Label>(Rect(0, 0, priScreenWidth(), 25));
    label->setBackgroundColor(notices::kBackgroundGrey);
    label->setTextColor(Color::gray());
    label->setFont(Font::systemFontOfSize(16));
    label->setText("  " + sectionTitle(section));
    return label;
}

double MVTPriNotViewController::heightForHeaderInSection(TableView&, int) { return 25; }

double MVTPriNotViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 50; }

// Makes a new cell on each call instead of dequeuing one. A row beyond the list gives a cell that
// is not filled.
std::shared_ptr<TableViewCell> MVTPriNotViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const bool unread = showsUnreadIn(indexPath.section);
    const auto& list = unread ? receivers().unread : receivers().read;
    auto cell = MVTPriNotCell::make(unread || indexPath.section == 0 ? "PriCell" : "PriCell1");
    cell->setDelegate(weakAs<MVTPriNotCellDelegate>());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    const std::size_t row = std::size_t(indexPath.row);
    if (row < list.size())
        cell->initViewWithIndex(indexPath.row, list[row], choseArray_, unread ? MVTPriNotCell::kUnread : MVTPriNotCell::kRead);
    const double W = priScreenWidth();
    if (unread) {
        // Unread cells are remembered weakly, so that moveRight, moveLeft and changedChoseArray
        // can reach them; entries whose cell is gone are skipped there.
        cellArray_.push_back(cell);
        // A row scrolled in while the bar is open was not there for moveRight, so it takes the
        // edit layout from isEdit_ here.
        cell->rightView()->setFrame({isEdit_ ? W - 195 : W - 160, 0, 160, 30});
        cell->checkBtn()->setHidden(!isEdit_);
    }
    return cell;
}

// Flips the entry between "1" and "0"; a position outside the list is ignored. Among the
// remembered cells, only one that has this tag and still sits in a view is redrawn, as cells from
// before a reload may carry the same tag.
void MVTPriNotViewController::changedChoseArray(int position) {
    if (position < 0 || position >= int(choseArray_.size())) return;
    auto& entry = choseArray_[std::size_t(position)];
    entry = entry == "1" ? "0" : "1";
    // The box shows the entry as it is now.
    for (const auto& weak : cellArray_)
        if (auto cell = weak.lock(); cell && cell->checkBtn()->tag() == position && cell->superview())
            cell->setCheckPicture(entry == "1" ? "did_more.png" : "un_more.png");
}

// Does nothing while the receivers load or before the table exists. The table's height changes at
// once and only its position is animated: at y 0 with height 500 it becomes 450 high and slides to
// y 50, so its lower edge is again at 500. Closing reverses both, so openings and closings must
// alternate, which isLeak_ ensures.
void MVTPriNotViewController::leakBtnClicked() {
    if (isloading_ || !priTableView_) return;
    isLeak_ = !isLeak_;
    const Rect frame = priTableView_->frame();
    auto table = priTableView_;
    auto head = headView_;
    auto weak = weakAs<MVTPriNotViewController>();
    if (isLeak_) {
        table->setFrame({frame.x(), frame.y(), frame.width(), frame.height() - 50});
        animate(kModeAnimation, [table, head] {
            head->setFrame({0, 0, head->frame().width(), 50});
            const Rect now = table->frame();
            table->setFrame({now.x(), now.y() + 50, now.width(), now.height()});
        });
        // The rows shift on a later turn of the main run loop, by which time the screen may be
        // gone, hence the weak pointer.
        RunLoop::main().performAfter(0, [weak] {
            if (auto self = weak.lock()) self->moveRight();
        });
    } else {
        table->setFrame({frame.x(), frame.y(), frame.width(), frame.height() + 50});
        animate(kModeAnimation, [table, head] {
            head->setFrame({0, -50, head->frame().width(), 50});
            const Rect now = table->frame();
            table->setFrame({now.x(), now.y() - 50, now.width(), now.height()});
        });
        moveLeft();
    }
}

// Despite its name it moves the status and date 35 to the left, to make room for the box: on a
// width of 320 they go from 160 to 125 and end at 285, where the box begins. isEdit_ is set as
// well for the cells made later.
void MVTPriNotViewController::moveRight() {
    isEdit_ = true;
    const double W = priScreenWidth();
    for (const auto& weak : cellArray_) {
        auto cell = weak.lock();
        if (!cell) continue;
        animate(kModeAnimation, [cell, W] { cell->rightView()->setFrame({W - 195, 0, 160, 30}); });
        cell->checkBtn()->setHidden(false);
    }
}

// Undoes moveRight: rightView_ goes back to W - 160 and the box is hidden again, since the two
// would overlap. The ticks themselves are kept.
void MVTPriNotViewController::moveLeft() {
    isEdit_ = false;
    const double W = priScreenWidth();
    for (const auto& weak : cellArray_) {
        auto cell = weak.lock();
        if (!cell) continue;
        animate(kModeAnimation, [cell, W] { cell->rightView()->setFrame({W - 160, 0, 160, 30}); });
        cell->checkBtn()->setHidden(true);
    }
}

void MVTPriNotViewController::NotiBtClicked(Button& button) {
    sendPriOrMessageNotifinationWithType(button.tag() == kLetterTag ? "pm" : "mobile");
}

// Joins the uids of the ticked rows with commas: ticks "1", "0", "1" over uids 7, 8, 9 build
// ",7,9", and dropping the leading comma gives "7,9". With nothing ticked the result is empty.
std::string MVTPriNotViewController::tickedUids() const {
    std::string uids;
    for (std::size_t i = 0; i < choseArray_.size(); ++i) {
        if (choseArray_[i] != "1") continue;
        auto found = uidDict_.find(std::to_string(i));
        uids += "," + (found == uidDict_.end() ? std::string() : found->second);
    }
    return uids.empty() ? uids : uids.substr(1);
}

void MVTPriNotViewController::sendPriOrMessageNotifinationWithType(const std::string& kind) {
    const std::string& noticeId = itemDic_.id;
    // One reminder of a notice at a time, until its outcome.
    if (ClassNoticeActions::reminding(noticeId)) return;
    showHUDWithBool(true);
    // Tests whether there are unread receivers at all, not whether any of them is ticked. The HUD
    // raised just above has to be taken down again on this way out.
    if (receivers().unread.empty()) {
        AlertView::make(localized("提示"), localized("没有可以发送的对象"), {}, localized("我知道了"))->show();
        showHUDWithBool(false);
        return;
    }
    // The reminder goes whether or not this screen is still open: its outcome is told
    // wherever the user now is, and the reminded rows are marked by the store's change.
    auto weak = weakAs<MVTPriNotViewController>();
    ClassNoticeActions::remind(noticeId, kind, tickedUids(), [weak](const StoreOutcome& outcome) {
        // The screen may have been closed since, so only the HUD needs it; the messages below do
        // without it.
        auto self = weak.lock();
        if (self) self->showHUDWithBool(false);
        // An outcome that is not current still takes the HUD down but brings no message.
        if (!outcome.current) return;
        // A refusal goes straight to the failure banner. For other failures tellNotDone is asked
        // first, and the banner shows only when it returns false.
        if (outcome.done())
            ClassNoticeActions::tellReminded();
        else if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
            shell::showNetworkMessage(shell::NetworkMessageFailed);
    });
}

// Closes the open bar through the same toggle as the button, so that frames and isEdit_ are set
// back together. The ticks survive, since choseArray_ is not rebuilt here.
void MVTPriNotViewController::reloadPriTableView() {
    if (isLeak_) leakBtnClicked();
    if (priTableView_) priTableView_->reloadData();
}

// Before the first usable reply this gives one shared empty object, so callers need no null check
// and the reference outlives the call.
const NoticeReceivers& MVTPriNotViewController::receivers() const {
    static const NoticeReceivers none;
    return receivers_ ? *receivers_ : none;
}

// A HUD still in place is removed before a new one is shown, so this screen has one at most.
// Hiding without one does nothing.
void MVTPriNotViewController::showHUDWithBool(bool show) {
    if (show) {
        if (HUD_) HUD_->removeFromSuperview();
        HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
        HUD_->setRemoveFromSuperViewOnHide(true);
    } else if (HUD_) {
        HUD_->hide(true);
    }
}

// Closes the page view that viewDidLoad opened in the statistics; the two calls must use the same
// page name.
void MVTPriNotViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    if (auto navigation = navigationController()) navigation->popViewController(true);
}
