/*
 * Shows an album's photos as a paged grid of three per row, opens them in a pager, and lets a
 * manager upload, edit or delete in bulk. The photo list comes from the album store; pages are
 * loaded into it, and store changes reach the screen through albumChanged, which redraws the grid.
 * Marks for deletion are kept by photo id, while the cells speak in list indexes. The right
 * button's title doubles as the screen's mode: toManageAlbum picks its action by that text. The
 * album, forum and field ids must be set before the view loads, since the list is made from them
 * there.
 */
#include "albums/MVTAlbumDetalsViewController.h"
#include "core/Routes.h"

#include "account/MVTInterClassViewController.h"
#include "albums/AlbumCommon.h"
#include "core/ListMerge.h"
#include "albums/AlbumScreens.h"
#include "albums/AlbumStore.h"
#include "albums/AlbumReads.h"
#include "albums/PhotoActions.h"
#include "store/StoreAction.h"
#include "albums/MVTCyclePicViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <set>

using namespace platform;

// ---- Row

std::shared_ptr<MVTAlbumDetailsCell> MVTAlbumDetailsCell::make() {
    auto cell = std::make_shared<MVTAlbumDetailsCell>();
    cell->initWithStyle(TableViewCellStyle::Default, kReuseIdentifier);
    const double w = side();
    // The cell owns its buttons, so a strong capture in their actions would keep the cell alive in
    // a cycle.
    std::weak_ptr<MVTAlbumDetailsCell> weak = cell;
    for (int i = 0; i < 3; ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({10 + i * (w + 10), 10, w, w});
        button->setBackgroundColor(Color::whiteColor());
        button->setTag(i);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->whichClickd(static_cast<Button&>(control));
        });
        auto picture = std::make_shared<ImageView>(Rect(0, 0, w, w));
        picture->setBackgroundColor(Color::rgb255(242, 242, 242));
        picture->setTag(kPictureTag);
        button->addSubview(picture);
        // The mark sticks out 7 points to the right and 4 above the button, inside the 10-point
        // gaps, so clipping the button would cut it off.
        auto mark = std::make_shared<ImageView>(Rect(w - 10, -4, 17, 17));
        mark->setBackgroundColor(Color::clear());
        mark->setTag(kMarkTag);
        button->addSubview(mark);
        cell->contentView()->addSubview(button);
        cell->modelArr_.push_back(button);
    }
    return cell;
}

// Four gaps of 10 are taken off the width: a screen 340 wide gives buttons of 100 at x = 10, 120
// and 230.
double MVTAlbumDetailsCell::side() { return (Screen::mainScreen().bounds().width() - 40) / 3; }

// showEdit has to come before this call, because edit_ decides here whether the marks are seen.
// Buttons without a photo stay hidden, and a photo without an entry in marks counts as unmarked.
void MVTAlbumDetailsCell::reloadDataWith(const std::vector<AlbumPhoto>& photos, const std::vector<bool>& marks) {
    for (const auto& button : modelArr_) button->setHidden(true);
    for (std::size_t i = 0; i < photos.size() && i < modelArr_.size(); ++i) {
        auto& button = modelArr_[i];
        button->setHidden(false);
        auto picture = std::static_pointer_cast<ImageView>(button->viewWithTag(kPictureTag));
        // A reused cell would otherwise show its former photo until the new thumbnail is there.
        picture->setImage(nullptr);
        albums::showThumbnail(picture, photos[i].picture);
        auto mark = std::static_pointer_cast<ImageView>(button->viewWithTag(kMarkTag));
        const bool marked = i < marks.size() && marks[i];
        if (edit_) {
            mark->setHidden(false);
            mark->setImage(Image::imageNamed(marked ? "check_more.png" : "uncheck_more.png"));
            // whichClickd flips this state, so it must agree with the icon or the next tap would
            // report the wrong choice.
            button->setSelected(marked);
        } else {
            mark->setHidden(true);
            mark->setImage(Image::imageNamed("uncheck_more.png"));
            button->setSelected(false);
        }
    }
}

// The middle button of row 2 gives 1 + 3 * 2, photo 7. Outside edit mode the tap opens that photo;
// in edit mode it flips the button, changes the icon at once without a table reload, and tells the
// delegate the new state.
void MVTAlbumDetailsCell::whichClickd(Button& button) {
    const std::string index = std::to_string(button.tag() + 3 * contentView()->tag());
    auto delegate = delegate_.lock();
    if (!edit_) {
        if (delegate) delegate->whichSelectdWith(index);
        return;
    }
    button.setSelected(!button.isSelected());
    if (auto mark = std::dynamic_pointer_cast<ImageView>(button.viewWithTag(kMarkTag)))
        mark->setImage(Image::imageNamed(button.isSelected() ? "check_more.png" : "uncheck_more.png"));
    if (delegate) delegate->deleteOrUnDeleteWith(index, button.isSelected());
}

// ---- Grid

MVTAlbumDetalsViewController::MVTAlbumDetalsViewController() : PagedListHost(kPageSize) {}
MVTAlbumDetalsViewController::~MVTAlbumDetalsViewController() = default;

// The field id alone separates a group's album from a class album; place() and the menu entries
// both rest on this answer.
bool MVTAlbumDetalsViewController::isGroupMode() const { return !MVTPublicMethod::stringIsClassNull(fieldId_); }

void MVTAlbumDetalsViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    auto weak = weakAs<MVTAlbumDetalsViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    const bool manager = intValue(ismanagerStr_) != 0;
    rightBtn_ = setRightTextButton(localized(manager ? "管理" : "上传"), [weak] {
        if (auto self = weak.lock()) self->toManageAlbum();
    });
    rightBtn_->setFrame({0, 0, InternationalControl::userLanguage() == InternationalControl::kChinese ? 44.0 : 54.0, 44});
    rightBtn_->setTitleColor(Color::whiteColor());
    // In a system album a user who is not a manager gets no right button in the bar, but rightBtn_
    // itself stays set for the code that enables it later.
    if (!manager && isSysteam_) navigationItem().setRightBarButtonItem(nullptr);
    // Disabled until the first page is answered; pageArrived and pageFailed both enable it again.
    rightBtn_->setEnabled(false);
    // The list must exist before the table and the first request, since the row count and sendPage
    // both read it.
    picDataArr_ = AlbumStore::shared().makePhotoList(place(), albumId_);
    marked_.clear();
    initmytableview();
    albumObserver_ = AlbumStore::shared().observe([weak](const AlbumChange& change) {
        if (auto self = weak.lock()) self->albumChanged(change);
    });
    getAlbumPicData();
}

void MVTAlbumDetalsViewController::viewDidAppear(bool animated) {
    HomeworkScreen::viewDidAppear(animated);
    setTitle(nameStr_);
    // The name in the album record, when there is one, wins over the name handed over as plain
    // text.
    if (album_ && !album_->name.empty()) setTitle(album_->name);
}

void MVTAlbumDetalsViewController::goback() {
    if (auto stack = navigationController()) stack->popViewController(true);
}

// The first call builds the table; later calls reload it and end the refresh header half a second
// afterwards. The table has to be there before a page arrives, as setFooter installs the footer
// into it.
void MVTAlbumDetalsViewController::initmytableview() {
    if (mytableview_) {
        mytableview_->reloadData();
        auto weak = weakAs<MVTAlbumDetalsViewController>();
        RunLoop::main().performAfter(0.5, [weak] {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
        return;
    }
    const Rect frame(0, 0, view()->bounds().width(), Screen::mainScreen().bounds().height() - 64);
    mytableview_ = homework::makeListTable(frame);
    addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
}

void MVTAlbumDetalsViewController::setFooter(Footer footer) {
    if (!morePic_.exists()) {
        auto weak = weakAs<MVTAlbumDetalsViewController>();
        morePic_.install(*mytableview_, homework::loadMoreFooterStyle(), [weak] {
            if (auto self = weak.lock()) self->getAlbumPicData();
        });
    }
    morePic_.show(footer);
}

void MVTAlbumDetalsViewController::getAlbumPicData() { sendPage(false); }

// restartLoads goes first because sendPage reads the ticket at its start; the other way round, the
// new request would carry the ticket being retired.
void MVTAlbumDetalsViewController::reloadAlbumPicData() {
    restartLoads();
    sendPage(true);
}

void MVTAlbumDetalsViewController::sendPage(bool fromFirst) {
    auto weak = weakAs<MVTAlbumDetalsViewController>();
    const int ticket = loadTicket();
    showWaitingOverlay(true);
    // A page asked for before the last refresh no longer belongs to the list.
    const bool sent = AlbumReads::loadPhotos(
        picDataArr_, fromFirst, homework::kRequestTimeout, [weak, ticket](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            // The overlay goes before the ticket is checked, so an outdated answer also takes down
            // the overlay it put up.
            self->showWaitingOverlay(false);
            if (self->loadCounts(ticket)) self->pageArrived(page);
        });
    // With nothing sent there is no answer to wait for, so the overlay and the failure are dealt
    // with here.
    if (!sent) {
        showWaitingOverlay(false);
        pageFailed();
    }
}

// An answer that was not taken into the list is handled as a failure. Otherwise marks are trimmed
// first, then the footer is chosen from the number received and whether the list is empty, and the
// table is redrawn if the page changed something.
void MVTAlbumDetalsViewController::pageArrived(const PageResult& page) {
    if (rightBtn_) rightBtn_->setEnabled(true);
    if (!page.taken) {
        pageFailed();
        return;
    }
    keepMarksListed();
    setFooter(footerAfterPage(page.received, picDataArr_->empty()));
    if (page.change.any()) initmytableview();
}

void MVTAlbumDetalsViewController::keepMarksListed() {
    // rowOf gives a negative row for an id that is no longer in the list. Since marks are ids and
    // not positions, photos that merely move to another row keep theirs.
    std::erase_if(marked_, [this](const std::string& id) { return picDataArr_->rowOf(id) < 0; });
}

bool MVTAlbumDetalsViewController::isMarked(std::size_t index) const {
    return index < picDataArr_->size() && marked_.count(picDataArr_->idAt(index)) > 0;
}

void MVTAlbumDetalsViewController::pageFailed() {
    // A failed first page would otherwise leave the button disabled.
    if (rightBtn_) rightBtn_->setEnabled(true);
    // The footer is first installed by a page that arrived, so after a failed first load there is
    // none to change.
    if (morePic_.exists()) morePic_.show(footerAfterFailure());
    auto weak = weakAs<MVTAlbumDetalsViewController>();
    RunLoop::main().performAfter(0.5, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTAlbumDetalsViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

void MVTAlbumDetalsViewController::toManageAlbum() {
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    // The title was set from the same localized keys that are compared here, so a text changed in
    // one place only would leave the button without an action.
    const std::string title = rightBtn_->currentTitle();
    if (title == localized("管理")) {
        std::vector<std::string> entries;
        // An ordinary album offers three entries. A system album cannot be edited here: in a group
        // it offers upload and bulk deletion, in a class bulk deletion alone.
        if (!isSysteam_)
            entries = {localized("上传照片"), localized("编辑相册"), localized("批量删除照片")};
        else if (isGroupMode())
            entries = {localized("上传照片"), localized("批量删除照片")};
        else
            entries = {localized("批量删除照片")};
        ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取 消"), "", entries)->showInView(view().get());
    } else if (title == localized("删除")) {
        // Blocks a second tap while the deletion runs; leaveSelectMode gives the button back,
        // whether nothing was marked or the store has answered.
        rightBtn_->setUserInteractionEnabled(false);
        deleteSelectPic();
    } else if (title == localized("上传")) {
        albums::openUploadScreen(*this, nameStr_, albumId_, fieldId_, forumId_);
    }
}

void MVTAlbumDetalsViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    if (index == sheet.cancelButtonIndex()) return;
    // Entries are told apart by title because their positions vary: the first one is upload in
    // some albums and bulk deletion in others.
    const std::string entry = sheet.buttonTitleAtIndex(index);
    if (entry == localized("上传照片")) {
        albums::openUploadScreen(*this, nameStr_, albumId_, fieldId_, forumId_);
    } else if (entry == localized("编辑相册")) {
        // An opener that handed no album over: the one this screen shows, by its id and name.
        Album shown;
        shown.id = albumId_;
        shown.name = nameStr_;
        albums::openEditAlbumScreen(*this, album_ ? *album_ : shown, forumId_, fieldId_);
    } else if (entry == localized("批量删除照片")) {
        if (picDataArr_->empty()) {
            AlertView::make(localized("暂无相关内容"), "", weakAs<AlertViewDelegate>(), localized("知道了"))->show();
            return;
        }
        // From here on a tap on the right button goes to deleteSelectPic. The reload is needed
        // because cells learn of edit mode only when cellForRowAtIndexPath hands them isEdit_.
        rightBtn_->setTitle(localized("删除"));
        isEdit_ = true;
        mytableview_->reloadData();
    }
}

void MVTAlbumDetalsViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

// marked_ is left as it is: deleted photos lose their marks through albumChanged, and after a
// failed deletion the marks show again when select mode is next opened.
void MVTAlbumDetalsViewController::leaveSelectMode() {
    rightBtn_->setUserInteractionEnabled(true);
    rightBtn_->setTitle(localized("管理"));
    isEdit_ = false;
    mytableview_->reloadData();
}

// The list, the deletion and the matching of store changes must all name the same place, so they
// all take it from here.
AlbumPlace MVTAlbumDetalsViewController::place() const {
    return isGroupMode() ? AlbumPlace::ofGroup(forumId_, fieldId_) : AlbumPlace::ofClass();
}

// Walks the list rather than the marks, so the photos are collected in list order. With nothing
// marked no request is made, and the tap just ends select mode.
void MVTAlbumDetalsViewController::deleteSelectPic() {
    std::vector<AlbumPhoto> collected;
    for (std::size_t row = 0; row < picDataArr_->size(); ++row)
        if (isMarked(row)) collected.push_back(picDataArr_->at(row));
    if (collected.empty()) {
        leaveSelectMode();
        return;
    }
    auto weak = weakAs<MVTAlbumDetalsViewController>();
    // The photos go from the list (and from every screen) by the store's change; the
    // screen only ends its select mode and tells a failure.
    auto ended = [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        // Overlay and select mode end before the outcome is looked at, so a failure frees the
        // screen just as a success does.
        self->showWaitingOverlay(false);
        self->leaveSelectMode();
        // A finished deletion needs no message, and an outcome that is no longer current is
        // dropped silently as well.
        if (outcome.done() || !outcome.current) return;
        // No network and an outcome not yet known are told in the bottom banner.
        if (outcome.kind != StoreOutcome::Kind::Refused && store_action::tellNotDone(outcome)) return;
        AlertView::make(localized("删除失败,请重新删除"), "", self->weakAs<AlertViewDelegate>(), localized("知道了"))->show();
    };
    // Shown before the deletion starts, so that the hiding in ended comes after it even if the
    // answer is immediate.
    showWaitingOverlay(true);
    PhotoActions::deletePhotos(place(), albumId_, collected, ended);
}

void MVTAlbumDetalsViewController::albumChanged(const AlbumChange& change) {
    // The observer also hears of other albums, and their changes must not touch this screen.
    if (!change.isAlbum(place(), albumId_)) return;
    // Photos the store took out of the list (deleted here or elsewhere): their marks go too.
    if (change.in(*picDataArr_).any()) {
        keepMarksListed();
        if (mytableview_) mytableview_->reloadData();
    }
    switch (change.kind) {
    case AlbumChange::Kind::PhotosAdded:
        // Added photos are fetched by loading again from the first page, which also retires pages
        // still on their way.
        reloadAlbumPicData();
        break;
    case AlbumChange::Kind::Edited:
        // The album the opener handed over takes the new texts, and so does the title.
        album_ = album_.value_or(Album{}).renamed(change.name, change.description);
        // nameStr_ has to follow the new name because the upload screen is opened with it and
        // viewDidAppear sets the title from it.
        nameStr_ = change.name;
        setTitle(nameStr_);
        break;
    default:
        break;
    }
}

void MVTAlbumDetalsViewController::whichSelectdWith(const std::string& indexText) {
    const long long index = integerValue(indexText);
    // The list may have shrunk since the tapped row was drawn, so the index is checked against its
    // present size.
    if (index < 0 || std::size_t(index) >= picDataArr_->size()) return;
    auto pager = std::make_shared<MVTCyclePicViewController>();
    std::vector<AlbumPhoto> photos;
    // The pager is given a copy of the photos loaded so far, in list order, so the tapped index
    // fits both.
    for (std::size_t row = 0; row < picDataArr_->size(); ++row) photos.push_back(picDataArr_->at(row));
    pager->setPicDataArr(photos);
    pager->setIndex(int(index));
    presentViewController(pager, true);
}

// Turns the tapped position into a photo id at once, so later changes to the list cannot move the
// mark to another photo. Marking the same photo twice leaves one entry.
void MVTAlbumDetalsViewController::deleteOrUnDeleteWith(const std::string& indexText, bool marked) {
    const long long index = integerValue(indexText);
    if (index < 0 || std::size_t(index) >= picDataArr_->size()) return;
    const std::string& id = picDataArr_->idAt(std::size_t(index));
    if (marked) marked_.insert(id);
    else marked_.erase(id);
}

// Rounds up to whole rows: 7 photos give 9 / 3 = 3 rows, and an empty list gives none.
int MVTAlbumDetalsViewController::numberOfRowsInSection(TableView&, int) { return int((picDataArr_->size() + 2) / 3); }

std::shared_ptr<TableViewCell> MVTAlbumDetalsViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                    const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTAlbumDetailsCell>(
        tableView.dequeueReusableCellWithIdentifier(MVTAlbumDetailsCell::kReuseIdentifier));
    if (!cell) {
        cell = MVTAlbumDetailsCell::make();
        // Set once per cell is enough, because a reused cell goes back to this same screen.
        cell->setDelegate(weakAs<MVTAlbumDetailsDelegate>());
    }
    const std::size_t first = std::size_t(indexPath.row) * 3;
    std::vector<AlbumPhoto> photos;
    std::vector<bool> marks;
    // Row 2 of a list of 8 starts at photo 6 and takes 6 and 7; its third button stays hidden.
    for (std::size_t i = first; i < picDataArr_->size() && i < first + 3; ++i) {
        photos.push_back(picDataArr_->at(i));
        marks.push_back(isMarked(i));
    }
    // whichClickd computes the photo index from this tag, so a reused cell must get its new row
    // each time.
    cell->contentView()->setTag(indexPath.row);
    cell->showEdit(isEdit_);
    cell->reloadDataWith(photos, marks);
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

double MVTAlbumDetalsViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
    // The 10 is the gap above the buttons; the gap below them belongs to the next row.
    return MVTAlbumDetailsCell::side() + 10;
}

void MVTAlbumDetalsViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTAlbumDetalsViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

void MVTAlbumDetalsViewController::reloadTableViewDataSource() {
    reloadAlbumPicData();
    // Even when the request fails at once, the header is ended half a second later and thus after
    // this flag is set.
    reloading_ = true;
}
