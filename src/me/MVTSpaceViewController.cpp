/*
 * Shows one person's space: a header row with cover, avatar and mood text, followed by that
 * person's posts. The posts live in a list made by the shared post store; a page load fills it,
 * and the store's later changes redraw the affected rows. Row 0 is the header, so the code
 * converts between rows and list places by one throughout. The owner must be set before the view
 * loads, because the title and the list are derived from it there. Leaving the screen stops its
 * audio player.
 */
#include "me/MVTSpaceViewController.h"
#include "core/Routes.h"
#include "details/PostPages.h"

#include "me/SpaceShared.h"

#include "details/MVTDetailsViewController.h"
#include "feed/MVTPersonCell.h"

#include "store/NetworkBanner.h"
#include "shell/ListRedraw.h"
#include "shell/myTableView.h"

#include "platform/AudioPlayer.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

MVTSpaceViewController::MVTSpaceViewController() = default;
MVTSpaceViewController::~MVTSpaceViewController() = default;

// The same text for every owner; the two adjacent literals join into one string without a line
// break.
const char* MVTSpaceViewController::moodText() {
    return "心情短语心情短语心情短语心情短语心情短语心情短语心情短语心情短语心情短语心情短语心情短语心情短语心情短语"
           "心情短语心情短语心情短语";
}

void MVTSpaceViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(owner_.name);
    std::weak_ptr<MVTSpaceViewController> weak = weakAs<MVTSpaceViewController>();
    space::installBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
    // The list and its observer are set up before getData, which passes the list to the page
    // loader.
    dataArray_ = PostStore::shared().makeList(PostList::Kind::UserPosts, owner_.id);
    postChanges_ = PostStore::shared().observe([weak](const PostChange& change) {
        if (auto self = weak.lock()) self->storeChanged(change);
    });
    getData();
}

// Gives callers a valid reference even before viewDidLoad has made the list: a shared list without
// an owner stands in for it, so the row count is then taken from that one.
const PostList& MVTSpaceViewController::dataArray() const {
    static const auto none = PostStore::shared().makeList(PostList::Kind::UserPosts);
    return dataArray_ ? *dataArray_ : *none;
}

void MVTSpaceViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    navigationItem().setHidesBackButton(true);
}

// Runs whenever the screen is covered or closed, so opening a post's details also ends the sound.
void MVTSpaceViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    dropPlayer();
}

// Works without a player too. Clearing the pointer matters as much as stopping, because
// cellForRowAtIndexPath takes an existing player to mean that a row is playing.
void MVTSpaceViewController::dropPlayer() {
    if (myplayer_) myplayer_->stop();
    myplayer_.reset();
}

void MVTSpaceViewController::goback() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// Requests the owner's posts and draws whatever comes of it. When the request cannot be sent, the
// banner appears and the table is still built, so the header shows without a network.
void MVTSpaceViewController::getData() {
    std::weak_ptr<MVTSpaceViewController> weak = weakAs<MVTSpaceViewController>();
    const bool sent = PostPages::loadPage(dataArray_, {}, [weak](const PageResult& page) {
        auto self = weak.lock();
        if (!self) return;
        // A failure shows the header alone; a reply that lists no post builds nothing; a
        // table built draws again what moved.
        if (!page.replied() || (!self->essayTable_ && page.change.whole())) self->initTable();
        else if (self->essayTable_) shell::redrawMoved(*self->essayTable_, page.change, 0, 1);
    });
    if (!sent) {
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        initTable();
    }
}

// Builds the table once and reloads it on later calls. The screen must already be owned by a
// shared_ptr, which the data source and delegate are set from.
void MVTSpaceViewController::initTable() {
    if (essayTable_) {
        essayTable_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    essayTable_ = myTableView::make({0, 0, bounds.width(), bounds.height() - 44 - SDH}, TableViewStyle::Plain);
    auto self = std::static_pointer_cast<MVTSpaceViewController>(shared_from_this());
    essayTable_->setDataSource(self);
    essayTable_->setDelegate(self);
    view()->addSubview(essayTable_);
}

// One more than the posts: 5 posts give 6 rows, and an empty list still shows the header.
int MVTSpaceViewController::numberOfRowsInSection(TableView&, int) { return 1 + int(dataArray().size()); }

std::shared_ptr<TableViewCell> MVTSpaceViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row == 0) {
        const double W = Screen::mainScreen().bounds().width();
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        auto cover = std::make_shared<ImageView>(Rect(0, 0, W, 160));
        cover->setImage(Image::imageNamed("topbg"));
        cell->contentView()->addSubview(cover);
        auto avatar = Button::buttonWithType(ButtonType::Custom);
        // The avatar runs from y 120 to 175 and so hangs 15 points below the 160 point cover,
        // while the mood text ends level with the cover at 120 + 40.
        avatar->setFrame({10, 120, 55, 55});
        avatar->setBackgroundColor(Color::clear());
        avatar->setCornerRadius(4);
        avatar->setClipsToBounds(true);
        avatar->setImage(Image::imageNamed("default_user"));
        std::weak_ptr<MVTSpaceViewController> weak = weakAs<MVTSpaceViewController>();
        avatar->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->clickHeadBtn();
        });
        cell->contentView()->addSubview(avatar);
        auto mood = std::make_shared<Label>(Rect(75, 120, 230, 40));
        mood->setFont(Font::boldSystemFontOfSize(16));
        mood->setTextColor(Color::whiteColor());
        mood->setBackgroundColor(Color::clear());
        mood->setNumberOfLines(0);
        mood->setText(moodText());
        cell->contentView()->addSubview(mood);
        return cell;
    }
    // Row 1 is the post at place 0. A negative row would wrap to a huge unsigned index, so the
    // bounds check below catches it as well.
    const std::size_t index = std::size_t(indexPath.row - 1);
    if (index >= dataArray().size()) return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
    auto self = std::static_pointer_cast<MVTSpaceViewController>(shared_from_this());
    auto cell = MVTPersonCell::initWithtData(dataArray_->recordAt(index), kPostCellTag, indexPath.row, self);
    if (!cell) return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
    // The table's tag holds the row last given to playRecord. It counts only while a player
    // exists, since the tag is not reset when the sound ends; a row rebuilt during play gets its
    // playing state back here.
    if (myplayer_ && essayTable_ && indexPath.row == essayTable_->tag()) cell->changeState(2);
    return cell;
}

// The header has a fixed height. For a post the whole cell is built just to read its frame, so the
// height follows the cell's own layout, at the cost of one cell per query.
double MVTSpaceViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row == 0) return kHeaderRowHeight;
    // As high as the built row.
    auto cell = cellForRowAtIndexPath(tableView, indexPath);
    return cell ? cell->frame().height() : 0;
}

// The header does not react. For a post, row 3 opens the one at place 2, with its data and id
// handed over before the details screen is pushed.
void MVTSpaceViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row < 1) return;
    tableView.deselectRowAtIndexPath(indexPath, true);
    const std::size_t index = std::size_t(indexPath.row - 1);
    if (index >= dataArray().size()) return;
    auto detail = std::make_shared<MVTDetailsViewController>();
    detail->setMyDict(dataArray_->at(index));
    detail->setModelName("feed");
    detail->setModelID(dataArray_->idAt(index).id);
    if (auto* navigation = navigationController()) navigation->pushViewController(detail, true);
}

void MVTSpaceViewController::storeChanged(const PostChange& change) {
    // A change that comes before the table exists needs no drawing, as a table built later reads
    // the list afresh.
    if (!essayTable_ || !dataArray_) return;
    // The header is the first row: a post's row is one below its place in the list.
    shell::redrawMoved(*essayTable_, change.in(*dataArray_), 0, 1);
}

// Pushes another screen of this same class, so spaces can be stacked and back returns to the
// previous person. The owner is set before the push because viewDidLoad reads it.
void MVTSpaceViewController::chooseNamed(const Person& user) {
    auto next = std::make_shared<MVTSpaceViewController>();
    next->setUserDic(SpaceOwner::of(user));
    if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

// Ends any current sound first, whichever row asks. With a resource id, scrolling is locked and
// the row noted in the table's tag for cellForRowAtIndexPath; without one, scrolling is freed and
// the tag stays as it was.
void MVTSpaceViewController::playRecord(const std::optional<std::string>& resourceId, int row) {
    dropPlayer();
    if (!essayTable_) return;
    if (resourceId) {
        essayTable_->setScrollEnabled(false);
        essayTable_->setTag(row);
    } else {
        essayTable_->setScrollEnabled(true);
    }
}

// A finished sound and an interrupted one end the same way, with the player dropped; the flag
// passed in is not read.
void MVTSpaceViewController::audioPlayerDidFinishPlaying(bool) { dropPlayer(); }
void MVTSpaceViewController::audioPlayerBeginInterruption() { dropPlayer(); }
