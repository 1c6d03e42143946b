#include "albums/MVTSelectClassOrAlbumViewController.h"
#include "core/Routes.h"

#include "albums/AlbumCommon.h"
#include "albums/AlbumReads.h"
#include "albums/AlbumScreens.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

void MVTSelectClassOrAlbumViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    setTitle(localized(typeStr_ == "class" ? "选择班级" : "选择相册"));
    auto weak = weakAs<MVTSelectClassOrAlbumViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock(); self && self->navigationController())
            self->navigationController()->popViewController(true);
    });
    listArr_.clear();
    getSelectData();
}

void MVTSelectClassOrAlbumViewController::getSelectData() {
    auto weak = weakAs<MVTSelectClassOrAlbumViewController>();
    // Offline, or for an account id that cannot be one segment, nothing is sent and the
    // list stays empty, as after a failure.
    showWaitingOverlay(true);
    const bool sent = AlbumReads::loadChoices(
        typeStr_ == "class", homework::kRequestTimeout,
        [weak](const std::optional<std::vector<AlbumReads::Choice>>& rows) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            // After a failure the screen stays as it was.
            if (!rows) return;
            // Rows are added to those already there, so a caller that loads again has to empty
            // listArr_ first, as viewDidLoad does, or each row would be listed twice.
            self->listArr_.insert(self->listArr_.end(), rows->begin(), rows->end());
            self->initMyTableView();
        });
    // The reply is what normally takes the overlay down, and with nothing sent there is no reply
    // to wait for.
    if (!sent) showWaitingOverlay(false);
}

// Builds the table once; a later call only reloads it, and the header stays as the first call made
// it.
void MVTSelectClassOrAlbumViewController::initMyTableView() {
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    const double width = Screen::mainScreen().bounds().width();
    mytableview_ = homework::makeListTable({0, 0, view()->bounds().width(), Screen::mainScreen().bounds().height() - 64});
    if (typeStr_ == "album") {
        auto header = std::make_shared<View>(Rect(0, 0, width, 80));
        header->setBackgroundColor(Color::white(0.961));
        auto icon = std::make_shared<ImageView>(Rect(15, 27.5, 25, 25));
        icon->setImage(Image::imageNamed("addPic.png"));
        header->addSubview(icon);
        auto label = std::make_shared<Label>(Rect(50, 25, 200, 30));
        label->setText(localized("创建新相册"));
        label->setTextColor(Color::white(0.333));
        label->setFont(Font::systemFontOfSize(16));
        header->addSubview(label);
        auto button = Button::buttonWithType(ButtonType::Custom);
        // The button covers the whole 80-point header and is clear, so the icon and label show
        // through and a tap anywhere on them starts a new album.
        button->setFrame({0, 0, width, 80});
        button->setBackgroundColor(Color::clear());
        button->setImage(Image::imageNamed("rightArrow.png"));
        // Pushes the arrow to the right edge: on a 320-point width it gets 320 - 300 - 14 = 6
        // points across and 80 - 35 - 35 = 10 down.
        button->setImageEdgeInsets({35, width - 20, 35, 14});
        auto weak = weakAs<MVTSelectClassOrAlbumViewController>();
        button->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->createNewAlbum();
        });
        header->addSubview(button);
        auto line = std::make_shared<View>(Rect(10, 79.5, width - 20, 0.5));
        line->setBackgroundColor(Color::rgb255(217, 222, 216));
        header->addSubview(line);
        mytableview_->setTableHeaderView(header);
    }
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    view()->addSubview(mytableview_);
}

int MVTSelectClassOrAlbumViewController::numberOfRowsInSection(TableView&, int) { return int(listArr_.size()); }

std::shared_ptr<TableViewCell> MVTSelectClassOrAlbumViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                        const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    // The separator is added only when a cell is made, since a reused cell still carries its own.
    // Everything that depends on the row is set below on each call.
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
        auto line = std::make_shared<View>(Rect(10, 43.5, Screen::mainScreen().bounds().width() - 20, 0.5));
        line->setBackgroundColor(Color::rgb255(217, 222, 216));
        cell->contentView()->addSubview(line);
    }
    const AlbumReads::Choice& row = listArr_[std::size_t(indexPath.row)];
    cell->textLabel()->setText(row.name);
    cell->textLabel()->setFont(Font::systemFontOfSize(16));
    cell->textLabel()->setNumberOfLines(0);
    cell->setBackgroundColor(Color::clear());
    // An empty idStr_ means nothing is chosen yet, so it ticks no row, not even one whose id is
    // empty.
    cell->setAccessoryType(!idStr_.empty() && idStr_ == row.id ? TableViewCellAccessoryType::Checkmark
                                                                                : TableViewCellAccessoryType::None);
    return cell;
}

void MVTSelectClassOrAlbumViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const AlbumReads::Choice& row = listArr_[std::size_t(indexPath.row)];
    nameStr_ = row.name;
    idStr_ = row.id;
    tableView.reloadData();
    auto weak = weakAs<MVTSelectClassOrAlbumViewController>();
    RunLoop::main().performAfter(0.05, [weak] {
        if (auto self = weak.lock()) self->toDone();
    });
}

// Needs both a name and an id; with either one empty it shows an alert and the chooser stays open.
void MVTSelectClassOrAlbumViewController::toDone() {
    if (nameStr_.empty() || idStr_.empty()) {
        AlertView::make(localized("请先选择"), "", {}, localized("知道了"))->show();
        return;
    }
    // The delegate is told before the pop, so the screen beneath has the new choice when it
    // appears. If the delegate no longer exists, the chooser still closes.
    if (auto delegate = delegate_.lock()) delegate->whichSelectdWith(nameStr_, idStr_);
    if (auto stack = navigationController()) stack->popViewController(true);
}

// The new album is not added to listArr_ here; the upload screen learns of it through
// kNewAlbumNotification.
void MVTSelectClassOrAlbumViewController::createNewAlbum() { albums::openCreateAlbumScreen(*this, "upNewAlbum"); }
