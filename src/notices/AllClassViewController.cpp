/*
 * Lists the classes whose notices can be opened, marks those with new ones, and lets teachers and
 * admins write a notice. viewDidLoad sets up an empty table and starts netGetData, where every
 * ending runs through one lambda that stops the wait animation and updates the table. The rows
 * live in classes_, which the loader is given and the table methods read. unreadNum_ counts the
 * marked rows; when taps bring it to zero, the account's flag is cleared and kMarkUpside is
 * posted. A kPublishNewNoti notification repeats the load.
 */
#include "notices/AllClassViewController.h"
#include "notices/NoticeReads.h"

#include "notices/MVTAddNotViewController.h"
#include "notices/NoticeShared.h"
#include "notices/NotiViewController.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

// ---- Row

std::shared_ptr<MVTClassCell> MVTClassCell::make() {
    auto cell = std::make_shared<MVTClassCell>();
    // The identifier must match the one cellForRowAtIndexPath dequeues with, or cells would not be
    // reused. loadClassCell runs once per cell and creates the label and mark that
    // refreshClassCell fills for each row.
    cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    cell->loadClassCell();
    return cell;
}

// Laid out for the 50-point row that heightForRowAtIndexPath returns: the ring takes 5.5 + 39 +
// 5.5 and the line sits at 49. The picture is inset 2 points on each side, which leaves a white
// rim, and each radius is half the width, giving circles.
void MVTClassCell::loadClassCell() {
    const double W = Screen::mainScreen().bounds().width();
    auto content = contentView();
    auto ring = std::make_shared<View>(Rect(11, 5.5, 39, 39));
    ring->setBackgroundColor(Color::whiteColor());
    ring->setCornerRadius(19.5);
    content->addSubview(ring);
    auto picture = std::make_shared<ImageView>(Rect(13, 7.5, 35, 35));
    picture->setImage(Image::imageNamed("avatar-group"));
    picture->setCornerRadius(17.5);
    picture->setClipsToBounds(true);
    content->addSubview(picture);
    markView_ = std::make_shared<View>(Rect(22.5, 20, 10, 10));
    markView_->setBackgroundColor(Color::red());
    markView_->setCornerRadius(5);
    markView_->setBorderWidth(0.5);
    markView_->setBorderColor(Color::red());
    markView_->setHidden(true);
    content->addSubview(markView_);
    auto bar = std::make_shared<View>(Rect(0, 3, 3, 44));
    bar->setBackgroundColor(Color::rgba(0.6, 0.678, 0.482));
    content->addSubview(bar);
    contentLbl_ = std::make_shared<Label>(Rect(55, 5, W - 55, 40));
    contentLbl_->setFont(Font::systemFontOfSize(14));
    contentLbl_->setTextColor(notices::kLabelGrey);
    contentLbl_->setBackgroundColor(Color::clear());
    content->addSubview(contentLbl_);
    auto line = std::make_shared<ImageView>(Rect(0, 49, W, 1));
    line->setImage(Image::imageNamed("line_10"));
    content->addSubview(line);
}

// For level "G1" and name "Class 2" an admin sees " Class 2" and anyone else " G1  Class 2".
std::string MVTClassCell::rowText(const NoticeClass& row, bool admin) {
    if (admin) return notices::fill(" %@", {row.name});
    return notices::fill(" %@  %@", {row.level, row.name});
}

void MVTClassCell::refreshClassCell(const NoticeClass& row) {
    contentLbl_->setText(rowText(row, notices::isAdmin()));
    // Set both ways on every refresh, because a reused cell still carries the mark of its last
    // row.
    markView_->setHidden(!row.newNotice);
}

// ---- Screen

AllClassViewController::AllClassViewController() : classes_(NoticeStore::shared().makeClassList()) {}

// Ends a load still running. Its callback also holds the screen only weakly.
AllClassViewController::~AllClassViewController() {
    listOperation_.cancel();
}

// Names the page both when logging begins in viewDidLoad and when it ends in goback; the two match
// as long as the role stays the same in between.
std::string AllClassViewController::pageName() const { return notices::isAdmin() ? "学校通知" : "班级通知"; }

void AllClassViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized(notices::isAdmin() ? "学校通知" : "选择班级"));
    StatisticsKit::shared().beginLogPageView(pageName());
    auto weak = weakAs<AllClassViewController>();
    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));
    // For any other role addBtn_ stays unset and the bar has no right button.
    const std::string role = notices::currentRole();
    if (role == "teacher" || role == "admin") {
        addBtn_ = MVTPublicMethod::navigationrightBarButtonWithImage("add_nor_org");
        // A picture alone: the label lets the automation (and a screen reader) find it.
        addBtn_->setAccessibilityLabel("+");
        addBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->addNewNoti();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(addBtn_));
    }
    NoticeStore::shared().clear(*classes_);
    // Must come before netGetData: when nothing can be sent, the load ends inside that call and
    // stops the animation there.
    MVTPublicMethod::showWaitAnimation(view(), true);
    // The table must exist before the load. Only a call that finds the table already made counts
    // the unread rows, so creating it after the answer would leave unreadNum_ at zero.
    initmytable();
    netGetData();
    publishToken_ = NotificationCenter::defaultCenter().addObserver(kPublishNewNoti, [weak](const Notification&) {
        if (auto self = weak.lock()) self->refreshClassList();
    });
}

// Redraws on each return to the screen, so changes made to the rows while a class was open become
// visible.
void AllClassViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (mytableview_) mytableview_->reloadData();
}

// The first call creates the table; later ones recount the unread rows and redraw.
void AllClassViewController::initmytable() {
    if (mytableview_) {
        unReadNum();
        mytableview_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    mytableview_ = myTableView::make({0, 0, bounds.width(), bounds.height() - 44 - SDH}, TableViewStyle::Plain);
    mytableview_->setBackgroundColor(notices::kBackgroundGrey);
    mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    // Inserted at the back, so views already on the screen stay above it.
    view()->insertSubview(mytableview_, 0);
}

// Cancels the load before it, so a refresh during a load does not leave two answers competing to
// fill the same list.
void AllClassViewController::netGetData() {
    auto weak = weakAs<AllClassViewController>();
    listOperation_.cancel();
    // How the load ended: the rows a list of classes held (none when it is no list of
    // rows), or no network.
    auto ended = [weak](const PageResult& page, bool offline) {
        auto self = weak.lock();
        if (!self) return;
        // Comes before the outcomes are told apart, so no ending leaves the animation running.
        MVTPublicMethod::stopWaitAnimation(self->view());
        if (offline) {
            shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        } else if (!page.taken) {
            // No list of classes: the classes shown stay.
            shell::showNetworkMessage(shell::NetworkMessageBusy);
        } else if (page.received == 0) {
            // A genuine but empty list: nothing is unread. The failed endings leave the count
            // alone, as their old rows stay.
            self->unreadNum_ = 0;
            shell::showNetworkMessage(shell::NetworkMessageNoData);
        } else {
            self->unreadNum_ = 0;
            // Recounts and reloads, hence the early return past the shared reload below.
            self->initmytable();
            return;
        }
        if (self->mytableview_) self->mytableview_->reloadData();
    };
    // The callback receives a PageResult and no rows; the rows are read from classes_ afterwards.
    // When nothing was sent the callback is not relied on, and the ending is run directly with an
    // empty result.
    const auto sent = NoticeReads::loadClasses(
        classes_, [ended](const PageResult& page) { ended(page, false); }, &listOperation_);
    // Nothing sent: without an address as a failed load, else the network is down.
    if (sent != NoticeReads::PageSent::Sent) ended(PageResult{}, sent == NoticeReads::PageSent::Offline);
}

// Counts afresh from the rows, so the number agrees with the marks whatever it was before: five
// rows with two marked give 2.
void AllClassViewController::unReadNum() {
    unreadNum_ = 0;
    for (std::size_t row = 0; row < classes_->size(); ++row)
        if (classes_->at(row).newNotice) ++unreadNum_;
}

void AllClassViewController::refreshClassList() {
    // The classes shown stay until a list of classes takes their place.
    netGetData();
}

void AllClassViewController::addNewNoti() {
    // A user for whom isUnClassId holds gets the join alert instead of the composer. The answer
    // returns through alertViewClickedButtonAtIndex, which passes it on to
    // MVTInterClassViewController.
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    openComposer();
}

void AllClassViewController::openComposer() {
    // The composer gets a navigation controller of its own and reports nothing back to this call;
    // the list reloads on kPublishNewNoti.
    presentViewController(myNavigationController::withRoot(std::make_shared<MVTAddNotViewController>()), true);
}

void AllClassViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

// Closes the page view opened in viewDidLoad, and drops the token so that a later notice no longer
// starts a load here.
void AllClassViewController::goback() {
    StatisticsKit::shared().endLogPageView(pageName());
    publishToken_.reset();
    dismissViewController(true);
}

int AllClassViewController::numberOfRowsInSection(TableView&, int) { return int(classes_->size()); }

double AllClassViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 50; }

std::shared_ptr<TableViewCell> AllClassViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                             const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTClassCell>(tableView.dequeueReusableCellWithIdentifier("Cell"));
    if (!cell) {
        cell = MVTClassCell::make();
        cell->setBackgroundColor(Color::clear());
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    }
    // The list may have shrunk since the table asked for its row count; a row past the end keeps
    // the cell as it is.
    if (indexPath.row < int(classes_->size())) cell->refreshClassCell(classes_->at(std::size_t(indexPath.row)));
    return cell;
}

void AllClassViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // A row still drawn after a refresh emptied the list opens nothing.
    if (indexPath.row < 0 || indexPath.row >= int(classes_->size())) return;
    // A copy, not a reference: classOpened may change the stored row, while the unread test below
    // needs newNotice as it was before the tap.
    const NoticeClass row = classes_->at(std::size_t(indexPath.row));
    NoticeStore::shared().classOpened(row.id);
    auto list = NotiViewController::initWithClassDic(row);
    list->setFromWhere(true);
    // Only a marked row lowers the count. With two marked classes the first tap leaves 1 and the
    // second 0, and only then is the account's flag cleared and kMarkUpside posted.
    if (row.newNotice) {
        --unreadNum_;
        if (unreadNum_ == 0) {
            MVTAccount::sharedInstance().setNewNoti(false);
            NotificationCenter::defaultCenter().postNotification(kMarkUpside);
        }
    }
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}
