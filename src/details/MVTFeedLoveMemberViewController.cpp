/*
 * Shows the users who praised an item as a table of names and round avatars, and opens a user's
 * space from the avatar. Loading the view starts a read, and the refresh button repeats it; a
 * non-empty reply replaces dataArray_, and the table is then created or reloaded from it. The
 * table methods and the avatar taps all work on that array by row number, so it has to be replaced
 * before the table is told to reload. The praise count, module and id must be set before the view
 * loads.
 */
#include "details/MVTFeedLoveMemberViewController.h"
#include "details/PostStore.h"
#include "details/PostReads.h"

#include "parts/PostRecord.h"
#include "shell/ScreenOpeners.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

namespace {
// A praisers' list larger than this is no list of a school's users.
constexpr std::size_t kPraisersMaxReplyBytes = 2u * 1024 * 1024;
}  // namespace

void MVTFeedLoveMemberViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    auto weak = weakAs<MVTFeedLoveMemberViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    // Uses the count handed to the screen. A refresh does not touch the title, so it can differ
    // from the number of rows.
    setTitle(post::fill(localized("%@个人赞过"), {loveCount_}));
    auto refresh = MVTPublicMethod::navigationrightBarButton(localized("刷新"));
    refresh->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->netGetData();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(refresh));
    dataArray_.clear();
    netGetData();
}

// Puts up the waiting overlay and takes it down again on both ways out: in the reply, or at once
// when no request was sent. The reply does nothing if the screen has closed meanwhile.
void MVTFeedLoveMemberViewController::netGetData() {
    auto weak = weakAs<MVTFeedLoveMemberViewController>();
    showWaitingOverlay(true);
    const bool sent = PostReads::readPraisers(
        {module_, moduleId_}, kPraisersMaxReplyBytes, [weak](std::optional<std::vector<Person>> praisers) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            // An item without a usable module or id fails as a request that failed does.
            if (!praisers) return shell::showNetworkMessage(shell::NetworkMessageFailed);
            // An empty reply keeps the rows.
            if (praisers->empty()) return;
            self->dataArray_ = std::move(*praisers);
            self->initmytable();
        });
    if (!sent) {
        showWaitingOverlay(false);
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    }
}

// The table is created with the first non-empty reply, so until then the screen has none; later
// replies reload it in place and keep its position in the view.
void MVTFeedLoveMemberViewController::initmytable() {
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    mytableview_ = myTableView::make({0, 0, bounds.width(), bounds.height() - SDH}, TableViewStyle::Plain);
    mytableview_->setBackgroundColor(Color::white(0.961));
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    view()->addSubview(mytableview_);
}

void MVTFeedLoveMemberViewController::goback() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

int MVTFeedLoveMemberViewController::numberOfRowsInSection(TableView&, int) { return int(dataArray_.size()); }

double MVTFeedLoveMemberViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTFeedLoveMemberViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                       const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
        cell->setBackgroundColor(Color::clear());
    }
    // A reused cell still holds the views of its former row; without this, names and avatars would
    // pile up on each other.
    cell->contentView()->removeAllSubviews();
    const std::size_t row = std::size_t(indexPath.row);
    // A row beyond the list gives a blank cell, already cleared of its old content.
    if (row >= dataArray_.size()) return cell;
    const Person& person = dataArray_[row];
    const double W = Screen::mainScreen().bounds().width();

    auto name = std::make_shared<Label>(Rect(80, 18, 200, 20));
    name->setBackgroundColor(Color::clear());
    name->setTextColor(Color::rgb255(37, 52, 33));
    name->setFont(Font::systemFontOfSize(14));
    name->setText(person.name);
    cell->contentView()->addSubview(name);

    const std::string uid = person.uid;
    auto avatar = std::make_shared<ImageView>(Rect(20, 10, 40, 40));
    // Needed for the tap button inside the avatar, which would get no touches from a parent that
    // refuses them.
    avatar->setUserInteractionEnabled(true);
    // Half the side of 40, which makes the picture a circle.
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setAccessibilityHint(uid);
    avatar->setAccessibilityValue(person.role);
    // The cache file is named by the id read as a number: no id can name another file.
    MVTPublicMethod::setFaceImage(
        avatar, MVTPublicMethod::getPathByFileName(std::to_string(integerValue(Json(uid))), "png"),
        person.role);
    auto tap = std::make_shared<Button>(Rect(0, 0, 40, 40));
    tap->setBackgroundColor(Color::clear());
    // The row travels in the tag, and clickHeadBtn() looks the person up when the tap comes.
    tap->setTag(indexPath.row);
    auto weak = weakAs<MVTFeedLoveMemberViewController>();
    tap->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->clickHeadBtn(control.tag());
    });
    avatar->addSubview(tap);
    cell->contentView()->addSubview(avatar);

    auto line = std::make_shared<ImageView>(Rect(0, 59, W, 1));
    line->setImage(Image::imageNamed("line_10"));
    cell->contentView()->addSubview(line);
    return cell;
}

// Tapping the row merely removes its highlight; the avatar is what opens a user.
void MVTFeedLoveMemberViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void MVTFeedLoveMemberViewController::clickHeadBtn(int row) {
    // The tag dates from when the cell was built, and a shorter list may have arrived since.
    if (row < 0 || std::size_t(row) >= dataArray_.size()) return;
    chooseNamed(dataArray_[std::size_t(row)]);
}

// Users with the role "system" are not opened, and nothing is pushed when openTimeSpace() returns
// no screen.
void MVTFeedLoveMemberViewController::chooseNamed(const Person& user) {
    if (user.role == "system") return;
    auto space = shell::openTimeSpace(user);
    if (!space) return;
    space->view()->setAccessibilityValue("push");
    if (auto* navigation = navigationController()) navigation->pushViewController(space, true);
}
