/*
 * Runs a screen with two lists under a segment bar, recent photo posts and class albums, of which
 * one is visible at a time. Both lists live in stores: a load asks the store, the reply updates
 * the footer and table, and store observers carry in changes made on other screens. Which list a
 * pull acts on follows from which table is hidden, and refreshHeaderView_ has to be switched along
 * with it. The plus button drops a menu for uploading photos or creating an album. Callbacks hold
 * the screen weakly, so a late reply finds nothing to update once the screen is gone.
 */
#include "albums/MVTClassAlbumViewController.h"

#include "core/PostBlocks.h"
#include "details/PostStore.h"
#include "details/PostDelete.h"
#include "details/PostPages.h"
#include "details/PostPraise.h"

#include "account/MVTInterClassViewController.h"
#include "core/ListMerge.h"
#include "albums/AlbumCommon.h"
#include "albums/AlbumStore.h"
#include "albums/AlbumReads.h"
#include "albums/AlbumScreens.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ListRedraw.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

using namespace platform;

namespace {

// The lists start this far down, right under the segment bar.
constexpr double kClassAlbumSegHeight = 50;
// Also the distance the menu bar is parked above the top edge while closed.
constexpr double kClassAlbumMenuHeight = 40;
// In seconds, shared by the turning plus and the sliding bar so that both finish together.
constexpr double kClassAlbumMenuSlide = 0.3;

Rect classAlbumScreen() { return Screen::mainScreen().bounds(); }
bool classAlbumChinese() { return InternationalControl::userLanguage() == InternationalControl::kChinese; }

}  // namespace

MVTClassAlbumViewController::MVTClassAlbumViewController() = default;
MVTClassAlbumViewController::~MVTClassAlbumViewController() = default;

// The observers are set up before the tables exist, so storeChanged and albumChanged check for a
// table or a footer before they touch one.
void MVTClassAlbumViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    {
        auto weak = weakAs<MVTClassAlbumViewController>();
        postChanges_ = PostStore::shared().observe([weak](const PostChange& change) {
            if (auto self = weak.lock()) self->storeChanged(change);
        });
        albumChanges_ = AlbumStore::shared().observe([weak](const AlbumChange& change) {
            if (auto self = weak.lock()) self->albumChanged(change);
        });
    }
    setTitle(localized("班级相册"));
    StatisticsKit::shared().beginLogPageView(kPageName);
    auto weak = weakAs<MVTClassAlbumViewController>();
    // The button is owned by this screen's navigation item, so its action holds the screen weakly
    // and forms no ownership cycle.
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    selectBtn_ = albums::setAddBarButton(navigationItem(), [weak] {
        if (auto self = weak.lock()) self->toSelect();
    });

    createSegView();
    // The first load appends its page, so the photo list has to be empty before it is asked for.
    PostStore::shared().clear(*picDataArr_);
    initAlbumTableView();
    albumTableview_->setHidden(true);
    // The photo list is built last on purpose: makeList leaves the newest header in
    // refreshHeaderView_, and that must belong to the list on show. Built the other way round,
    // pulls on the photos would drive the hidden albums' header.
    initPicTableView();
    getPicData();
}

// Closes the page view log opened in viewDidLoad, then dismisses the whole navigation stack if
// there is one, otherwise this screen alone.
void MVTClassAlbumViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    auto presented = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
    presented->dismissViewController(true);
}

// ---- Segment bar

double MVTClassAlbumViewController::triX(bool albumsShown) const {
    // Each half of the screen centres a 160 wide button, and the triangle sits at a fixed offset
    // inside it that depends on the language. On a 320 wide screen h is 160 and x0 is 0, so in
    // Chinese the triangle stands at 73.5 for photos and at 242 for albums. On 375, x0 is 13.75
    // and the two places are 87.25 and 283.25.
    const double h = classAlbumScreen().width() / 2;
    const double x0 = (h - 160) / 2;
    if (albumsShown) return x0 + h + (classAlbumChinese() ? 82 : 76);
    return x0 + (classAlbumChinese() ? 73.5 : 76.5);
}

void MVTClassAlbumViewController::createSegView() {
    const double width = classAlbumScreen().width();
    segView_ = std::make_shared<View>(Rect(0, 0, width, kClassAlbumSegHeight));
    segView_->setBackgroundColor(Color::whiteColor());
    const double h = width / 2;
    const double x0 = (h - 160) / 2;
    // zhLeft and otherLeft are the left insets of the title for Chinese and for other languages,
    // whose titles differ in width.
    struct Segment {
        const char* title;
        const char* normal;
        const char* selected;
        double zhLeft, otherLeft;
    };
    const Segment segments[] = {{"最近照片", "latest_photo-press.png", "latest_photo.png", -18, -12},
                                {"相册", "album_press.png", "album.png", -1, -8}};
    auto weak = weakAs<MVTClassAlbumViewController>();
    for (int i = 0; i < 2; ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({x0 + h * i, 0, 160, kClassAlbumSegHeight});
        button->setBackgroundColor(Color::whiteColor());
        // Tags 10 and 11 mark the two segments. toChangePicOrAlbum skips tags up to 9 and reads 11
        // as albums, so decoration in this bar has to stay below 10.
        button->setTag(10 + i);
        button->titleLabel()->setFont(Font::systemFontOfSize(10));
        button->setTitleColor(Color::white(0.459));
        button->setTitleColor(Color::rgba(0.322, 0.729, 0.969), ControlStateSelected);
        button->setTitle(localized(segments[i].title));
        button->setImage(Image::imageNamed(segments[i].normal));
        button->setImage(Image::imageNamed(segments[i].selected), ControlStateSelected);
        button->setImageEdgeInsets({-15, 20, 0, -20});
        button->setTitleEdgeInsets({0, classAlbumChinese() ? segments[i].zhLeft : segments[i].otherLeft, -20, 0});
        button->setSelected(i == 0);
        // The chosen segment takes no touches, so a tap always means a switch.
        // toReloadCurrentPicData also reads this flag to learn whether the photos are already
        // chosen.
        button->setUserInteractionEnabled(i != 0);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toChangePicOrAlbum(static_cast<Button&>(control));
        });
        segView_->addSubview(button);
    }
    auto separator = std::make_shared<View>(Rect(h - 0.3, 15, 0.6, 15.4));
    separator->setBackgroundColor(Color::rgb255(217, 222, 216));
    separator->setTag(0);
    segView_->addSubview(separator);
    auto line = std::make_shared<View>(Rect(0, 49.4, width, 0.6));
    line->setBackgroundColor(Color::rgb255(217, 222, 216));
    line->setTag(1);
    segView_->addSubview(line);
    triImageView_ = std::make_shared<ImageView>(Rect(triX(false), 41, 15, 9));
    triImageView_->setBackgroundColor(Color::clear());
    triImageView_->setImage(Image::imageNamed("album_tri"));
    segView_->addSubview(triImageView_);
    view()->addSubview(segView_);
}

// Answers false until the album table is built, which makes the photos the default list.
bool MVTClassAlbumViewController::showsAlbums() const { return albumTableview_ && !albumTableview_->isHidden(); }

// Also called from code with the photo button, not just from a tap, so it derives everything from
// the button passed in and not from the touch.
void MVTClassAlbumViewController::toChangePicOrAlbum(Button& tapped) {
    for (const auto& sub : segView_->subviews()) {
        if (sub->tag() <= 9) continue;
        auto button = std::dynamic_pointer_cast<Button>(sub);
        if (!button) continue;
        // Compared by identity, so exactly the passed button ends up selected and locked while its
        // neighbour is opened for touches.
        const bool chosen = button.get() == &tapped;
        button->setSelected(chosen);
        button->setUserInteractionEnabled(!chosen);
    }
    const bool albumsChosen = tapped.tag() == 11;
    auto tri = triImageView_;
    const double x = triX(albumsChosen);
    animate(0.3, [tri, x] { tri->setFrame({x, 41, 15, 9}); });
    picTableview_->setHidden(albumsChosen);
    albumTableview_->setHidden(!albumsChosen);
    // The scroll and drag handlers work on refreshHeaderView_, so it has to follow the visible
    // table.
    refreshHeaderView_ = albumsChosen ? albumRefreshHeaderView_ : picRefreshHeaderView_;
    // Albums load lazily on the first switch. The footer is installed by the first page that is
    // taken, so after a failed first load the next switch asks again, while a loaded list is shown
    // as it is.
    if (albumsChosen && !albumMore_.exists()) getAlbumData();
}

// ---- The "+" menu

void MVTClassAlbumViewController::toSelect() {
    // The selected state of the plus is the record of the menu being open; toMoveTopView resets it
    // for closes that don't come from the button.
    const bool open = !selectBtn_->isSelected();
    selectBtn_->setSelected(open);
    auto plus = selectBtn_;
    animate(kClassAlbumMenuSlide, [plus, open] {
        plus->setTransform(open ? AffineTransform::rotation(-M_PI / 4) : AffineTransform::identity());
    });
    // Locked until the slide ends, so a second tap can't reverse a half-finished animation. The
    // completion blocks of the opening here and of closeMenu unlock it.
    selectBtn_->setUserInteractionEnabled(false);
    if (!open) {
        closeMenu(true);
        return;
    }
    const double width = classAlbumScreen().width();
    auto weak = weakAs<MVTClassAlbumViewController>();
    // The dimmed layer and its bar are built on the first opening and reused; closing just takes
    // the layer out of the view tree.
    if (!topView_) {
        topView_ = std::make_shared<View>(view()->bounds());
        topView_->setBackgroundColor(Color::black().withAlpha(0.2));
        topView_->setTag(kDimmingTag);
        auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
            auto self = weak.lock();
            if (!self) return;
            // The recognizer covers the whole layer, menu bar included, so the touched view's tag
            // decides: a hit on the dimmed area closes the menu, a hit on a menu button is left to
            // that button.
            auto hit = self->topView_->hitTest(recognizer.locationInView(self->topView_.get()));
            if (hit && hit->tag() == kDimmingTag) self->toMoveTopView();
        });
        // Without this a recognized tap would cancel the touch of the menu buttons lying on the
        // same layer.
        tap->setCancelsTouchesInView(false);
        topView_->addGestureRecognizer(tap);
        // Going back with the menu open closes the menu only, as a tap on the dimmed area does.
        topView_->setAccessibilityEscapeAction([weak] {
            if (auto self = weak.lock(); self && self->selectBtn_->isSelected()) self->toMoveTopView();
        });
        // Starts one bar height above the layer, at y -40, and slides down to 0. closeMenu returns
        // it there, so a reused bar opens from the same place.
        topSelectView_ = std::make_shared<View>(Rect(0, -kClassAlbumMenuHeight, width, kClassAlbumMenuHeight));
        topSelectView_->setBackgroundColor(Color::rgb255(249, 253, 248));
        const char* titles[] = {"上传照片", "创建相册"};
        for (int i = 0; i < 2; ++i) {
            auto button = Button::buttonWithType(ButtonType::Custom);
            button->setFrame({width / 2 * i, 0, width / 2, kClassAlbumMenuHeight});
            // 10 stands for upload and 11 for create; toUpPicOrCreatAlbum receives this tag.
            button->setTag(10 + i);
            button->setTitle(localized(titles[i]));
            button->titleLabel()->setFont(Font::systemFontOfSize(16));
            button->setTitleColor(Color::rgb255(109, 119, 106));
            button->setTitleColor(Color::white(0.183), ControlStateHighlighted);
            button->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::clear())->image());
            button->setBackgroundImage(
                MVTPublicMethod::imageViewWithColor(Color::rgba(0.898, 0.898, 0.898).withAlpha(0.3))->image(),
                ControlStateHighlighted);
            button->setClipsToBounds(true);
            button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
                if (auto self = weak.lock()) self->toUpPicOrCreatAlbum(control.tag());
            });
            topSelectView_->addSubview(button);
        }
        auto separator = std::make_shared<View>(Rect(width / 2 - 0.3, 13, 0.6, 14));
        separator->setBackgroundColor(Color::rgb255(182, 193, 177));
        topSelectView_->addSubview(separator);
        auto line = std::make_shared<View>(Rect(0, 39.6, width, 0.4));
        line->setBackgroundColor(Color::rgb255(193, 198, 192));
        line->setTag(1);
        topSelectView_->addSubview(line);
        topView_->addSubview(topSelectView_);
    }
    // The layer goes into the view before the animation starts, since the bar slides inside it.
    view()->addSubview(topView_);
    auto bar = topSelectView_;
    animate(
        kClassAlbumMenuSlide, [bar, width] { bar->setFrame({0, 0, width, kClassAlbumMenuHeight}); },
        [plus](bool) { plus->setUserInteractionEnabled(true); });
}

// Slides the bar up and then removes the layer. The caller has already reset the plus button's
// selected state and rotation; the argument is not used.
void MVTClassAlbumViewController::closeMenu(bool) {
    // With no menu built there is no animation whose end would unlock the plus, so it is unlocked
    // at once.
    if (!topSelectView_) {
        selectBtn_->setUserInteractionEnabled(true);
        return;
    }
    const double width = classAlbumScreen().width();
    auto bar = topSelectView_;
    auto layer = topView_;
    auto plus = selectBtn_;
    animate(
        kClassAlbumMenuSlide, [bar, width] { bar->setFrame({0, -kClassAlbumMenuHeight, width, kClassAlbumMenuHeight}); },
        [layer, plus](bool) {
            // Removed after the slide and not before, or the bar would vanish instead of moving.
            // The blocks own the views they need, so they don't depend on the screen still being
            // there.
            layer->removeFromSuperview();
            plus->setUserInteractionEnabled(true);
        });
}

// Closes the menu from somewhere other than the plus button: the dimmed area, the escape action or
// a chosen menu item. It does by hand what toSelect does for a closing tap, namely deselect, turn
// back and lock, before closeMenu unlocks.
void MVTClassAlbumViewController::toMoveTopView() {
    selectBtn_->setSelected(false);
    auto plus = selectBtn_;
    animate(kClassAlbumMenuSlide, [plus] { plus->setTransform(AffineTransform::identity()); });
    selectBtn_->setUserInteractionEnabled(false);
    closeMenu(true);
}

void MVTClassAlbumViewController::toUpPicOrCreatAlbum(int tag) {
    // The menu closes first whatever follows, so neither the join alert nor the next screen opens
    // over it.
    toMoveTopView();
    // Upload and creation both need a class; a user without one is offered to join, and the answer
    // comes back through alertViewClickedButtonAtIndex.
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    if (tag == 11) {
        createNewAlbum();
        return;
    }
    albums::openUploadScreen(*this, "", "", "", "");
}

void MVTClassAlbumViewController::createNewAlbum() { albums::openCreateAlbumScreen(*this, ""); }

void MVTClassAlbumViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The delete failure alert names this screen as its delegate too, so its button press also
    // passes through here.
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

// ---- Lists

std::shared_ptr<myTableView> MVTClassAlbumViewController::makeList(int tag,
                                                                  std::shared_ptr<EGORefreshTableHeaderView>& header) {
    const Rect screen = classAlbumScreen();
    // On a screen 568 high the table starts at 50 and is 468 high.
    const Rect frame(0, kClassAlbumSegHeight, view()->bounds().width(), screen.height() - 100);
    auto table = homework::makeListTable(frame);
    // Both tables share this object as delegate and data source, and the tag is how the callbacks
    // tell them apart.
    table->setTag(tag);
    table->setSectionHeaderHeight(0);
    addRefreshHeader(*table, weakAs<EGORefreshTableHeaderDelegate>());
    // refreshHeaderView_ is overwritten when the next list is made, so the header is saved in the
    // list's own member for toChangePicOrAlbum to put back.
    header = refreshHeaderView_;
    table->setDelegate(weakAs<TableViewDelegate>().lock());
    table->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(table);
    return table;
}

// Does two jobs: the first call builds the table, and later ones redraw the moved rows and let the
// pull header close half a second later.
void MVTClassAlbumViewController::initPicTableView(const ListChange& moved) {
    if (picTableview_) {
        shell::redrawMoved(*picTableview_, moved);
        endRefreshAfter(0.5);
        return;
    }
    picTableview_ = makeList(kPicTableTag, picRefreshHeaderView_);
}

// Works like initPicTableView, except that an existing table is reloaded as a whole.
void MVTClassAlbumViewController::initAlbumTableView() {
    if (albumTableview_) {
        albumTableview_->reloadData();
        endRefreshAfter(0.5);
        return;
    }
    albumTableview_ = makeList(kAlbumTableTag, albumRefreshHeaderView_);
}

void MVTClassAlbumViewController::endRefreshAfter(double seconds) {
    auto weak = weakAs<MVTClassAlbumViewController>();
    RunLoop::main().performAfter(seconds, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

// Ends the header's loading state on the visible table, the one refreshHeaderView_ belongs to.
void MVTClassAlbumViewController::doneLoadingTableViewData() {
    endRefreshHeaderLoading(showsAlbums() ? albumTableview_.get() : picTableview_.get());
}

// Shared end of a failed or unsent load. The footer goes back to offering more so the user can try
// again; before a first page there is no footer to change.
void MVTClassAlbumViewController::listFailed(PagedListFooter& footer, double endAfter) {
    if (footer.exists()) footer.show("点击加载更多", true);
    endRefreshAfter(endAfter);
}

// Loads the next older page and appends it; the footer's action and the first load both come here.
void MVTClassAlbumViewController::getPicData() { loadPics(PostStore::Placement::After, 0.1); }

// Common path of paging and refresh. The flag and the overlay go up before the request and must
// come down on both ways out, the reply and the unsent case; a flag left set would make later
// pulls look like a load still running.
void MVTClassAlbumViewController::loadPics(PostStore::Placement placement, double endAfter) {
    auto weak = weakAs<MVTClassAlbumViewController>();
    picLoading_ = true;
    showWaitingOverlay(true);
    PostPages::PageLoad load;
    load.placement = placement;
    load.timeout = homework::kRequestTimeout;
    const bool sent = PostPages::loadPage(
        picDataArr_, load,
        [weak, placement, endAfter](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            self->picLoading_ = false;
            self->showWaitingOverlay(false);
            // A page that was not taken changed no rows, so just the footer and the header are put
            // right.
            if (!page.taken) return self->listFailed(self->picMore_, endAfter);
            if (placement == PostStore::Placement::Before)
                self->picRefreshArrived(page);
            else
                self->picPageArrived(page);
        });
    if (!sent) {
        picLoading_ = false;
        showWaitingOverlay(false);
        // Offline: the banner says so and the load ends as a failure.
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        listFailed(picMore_, endAfter);
    }
}

void MVTClassAlbumViewController::picPageArrived(const PageResult& items) {
    // The page is already merged into the list here, so more rows than were added means there were
    // posts before. With 3 added, a list of 18 had posts, while a list of 3 had none.
    const bool hadPosts = picDataArr_->size() > items.added;
    if (!picMore_.exists()) {
        auto weak = weakAs<MVTClassAlbumViewController>();
        picMore_.install(*picTableview_, homework::loadMoreFooterStyle(), [weak] {
            if (auto self = weak.lock()) self->getPicData();
        });
    }
    // A full page suggests there may be more, so the footer keeps offering; a shorter one is the
    // end of the list.
    if (items.received >= kPicPageSize) {
        picMore_.show("点击加载更多", true);
        initPicTableView(items.change);
        return;
    }
    // An empty page reads as "all loaded" under existing posts and as "no content" when the list
    // was empty before it.
    picMore_.show(items.received != 0 || hadPosts ? "已加载全部" : "没有相关内容", false);
    if (items.received != 0)
        initPicTableView(items.change);
    else
        endRefreshAfter(0.1);
}

// Asks for posts newer than the list and puts them in front; endAfter is 0.5 here against 0.1 for
// paging.
void MVTClassAlbumViewController::reloadPicData() { loadPics(PostStore::Placement::Before, 0.5); }

// Handles the answer to a refresh, which can also be the first to arrive and then has to install
// the footer itself.
void MVTClassAlbumViewController::picRefreshArrived(const PageResult& items) {
    // New photo posts went first.
    if (!picMore_.exists()) {
        auto weak = weakAs<MVTClassAlbumViewController>();
        picMore_.install(*picTableview_, homework::loadMoreFooterStyle(), [weak] {
            if (auto self = weak.lock()) self->getPicData();
        });
    }
    // Nothing new came, so the rows and the footer text stay as they are and just the header
    // closes.
    if (items.received == 0) {
        endRefreshAfter(0.5);
        return;
    }
    // Rows dropped below the first page's are drawn again with the rest.
    ListChange moved = items.change;
    // With 10 posts and 3 new ones the 13 all stay and the footer says everything is loaded. With
    // 15 and 2 new ones the 17 are cut back to 15, and the footer offers the dropped ones again.
    if (picDataArr_->size() < 16) {
        picMore_.show("已加载全部", false);
    } else {
        PostStore::shared().clear(*picDataArr_, 15);
        picMore_.show("点击加载更多", true);
        // After the cut the page's own change no longer matches the rows, so the whole table is
        // redrawn.
        moved = ListChange::all();
    }
    initPicTableView(moved);
}

void MVTClassAlbumViewController::getAlbumData() { loadAlbums(false); }

void MVTClassAlbumViewController::reloadAlbumData() { loadAlbums(true); }

// Same pattern as loadPics: flag and overlay up, then down on the reply or when nothing could be
// sent. refresh tells the first page read again from the next page, and is handed on because the
// footer text depends on it.
void MVTClassAlbumViewController::loadAlbums(bool refresh) {
    auto weak = weakAs<MVTClassAlbumViewController>();
    albumLoading_ = true;
    showWaitingOverlay(true);
    const bool sent = AlbumReads::loadClassAlbums(
        albumDataArr_, refresh, homework::kRequestTimeout, [weak, refresh](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            self->albumLoading_ = false;
            self->showWaitingOverlay(false);
            self->albumPageArrived(page, refresh);
        });
    if (!sent) {
        albumLoading_ = false;
        showWaitingOverlay(false);
        // Offline: the banner says so and the load ends as a failure.
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        listFailed(albumMore_, 0.5);
    }
}

void MVTClassAlbumViewController::albumPageArrived(const PageResult& page, bool refresh) {
    if (!page.taken) {
        listFailed(albumMore_, 0.5);
        return;
    }
    if (!albumMore_.exists()) {
        auto weak = weakAs<MVTClassAlbumViewController>();
        albumMore_.install(*albumTableview_, homework::loadMoreFooterStyle(), [weak] {
            if (auto self = weak.lock()) self->getAlbumData();
        });
    }
    // Says whether the list holds more than this page brought: 24 albums after a page of 4 means
    // there were earlier ones, while an empty first page gives 0 against 0 and the "no content"
    // text.
    const bool hadAlbums = albumDataArr_->size() > page.received;
    if (page.received >= std::size_t(kAlbumPageSize))
        albumMore_.show("点击加载更多", true);
    else if (refresh)
        albumMore_.show(albumDataArr_->empty() ? "没有相关内容" : "已加载全部", false);
    else
        albumMore_.show(page.received != 0 || hadAlbums ? "已加载全部" : "没有相关内容", false);
    if (page.change.any()) initAlbumTableView();
}

void MVTClassAlbumViewController::reloadTableViewDataSource() {
    const bool albums = showsAlbums();
    // The load on its way would be answered as well: the same rows would come twice.
    if (!beginPull(albums ? albumLoading_ : picLoading_, albums ? albumTableview_.get() : picTableview_.get())) return;
    // Photos refresh by putting newer posts before the existing ones. With an empty list there is
    // nothing to put them before, so the ordinary first page is asked for.
    if (albums)
        reloadAlbumData();
    else if (!picDataArr_->empty())
        reloadPicData();
    else
        getPicData();
}

void MVTClassAlbumViewController::albumChanged(const AlbumChange& change) {
    // This screen lists class albums, so changes in group albums don't concern it.
    if (change.place.group) return;
    // The album list as loaded so far; one not loaded yet loads as it is shown.
    const bool albumsLoaded = albumMore_.exists();
    switch (change.kind) {
    case AlbumChange::Kind::Edited:
        // The store renamed the album in the list.
        if (albumTableview_ && change.in(*albumDataArr_).any()) albumTableview_->reloadData();
        break;
    case AlbumChange::Kind::PhotosAdded:
        // The recent photos show, and their one refresh brings the new photos' post; the
        // album list reads the album's cover and count.
        toReloadCurrentPicData();
        [[fallthrough]];
    case AlbumChange::Kind::Created:
    case AlbumChange::Kind::PhotosDeleted:
        // A list that was never loaded is left to toChangePicOrAlbum, and a load already under way
        // is not doubled.
        if (albumsLoaded && !albumLoading_) reloadAlbumData();
        break;
    default:
        break;
    }
}

void MVTClassAlbumViewController::toReloadCurrentPicData() {
    // The photo segment accepts touches just while the albums are chosen, so this switches lists
    // when needed and does nothing otherwise. It has to come before the simulated pull, because
    // pull handling goes by the visible list.
    if (auto recent = std::dynamic_pointer_cast<Button>(segView_->viewWithTag(10));
        recent && recent->isUserInteractionEnabled())
        toChangePicOrAlbum(*recent);
    auto weak = weakAs<MVTClassAlbumViewController>();
    RunLoop::main().performAfter(kReloadAfterUpload, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Imitates a pull by hand: the offset of -60 uncovers the header, the header is told about
        // it, and then the refresh is triggered.
        self->picTableview_->setContentOffset({0, -60}, true);
        self->picRefreshHeaderView_->egoRefreshScrollViewFirst(*self->picTableview_);
        self->egoRefreshTableHeaderDidTriggerRefresh(*self->picRefreshHeaderView_);
    });
}

// ---- Table

int MVTClassAlbumViewController::numberOfRowsInSection(TableView& tableView, int) {
    if (tableView.tag() == kPicTableTag) return int(picDataArr_->size());
    // Two albums share a row, rounded up: 5 albums give (5 + 1) / 2 = 3 rows, 4 give 2.
    return int((albumDataArr_->size() + 1) / 2);
}

std::shared_ptr<TableViewCell> MVTClassAlbumViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
    const int row = indexPath.row;
    if (tableView.tag() == kPicTableTag) {
        // Photo cells are made new for each request and not reused, unlike the album cells below.
        auto cell = MVTClassPicCell::make();
        cell->contentView()->setTag(row);
        cell->setDelegate(weakAs<MVTClassPicCellDelegate>());
        // A row past the end of the list gives an empty cell instead of reading outside it.
        if (row >= 0 && std::size_t(row) < picDataArr_->size()) cell->reloadDataWith(picDataArr_->at(std::size_t(row)));
        cell->contentView()->setBackgroundColor(Color::white(0.961));
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MVTAlbumCell>(tableView.dequeueReusableCellWithIdentifier(MVTAlbumCell::kReuseIdentifier));
    if (!cell) {
        cell = MVTAlbumCell::make();
        // Set once, when the cell is made; a reused cell keeps its delegate.
        cell->setDelegate(weakAs<MVTAlbumCellDelegate>());
    }
    std::vector<Album> pair;
    // Row 2 covers indexes 4 and 5; with 5 albums the loop stops at the list's end and the pair
    // holds one album.
    for (std::size_t i = std::size_t(row) * 2; i < albumDataArr_->size() && i < std::size_t(row) * 2 + 2; ++i)
        pair.push_back(albumDataArr_->at(i));
    cell->contentView()->setTag(row);
    cell->reloadDataWith(pair);
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

double MVTClassAlbumViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    // Album rows have one fixed height, while a photo row depends on its post.
    if (tableView.tag() != kPicTableTag) return MVTAlbumCell::rowHeight();
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= picDataArr_->size()) return 0;
    // Measured by filling a throwaway cell and reading the frame it gives itself, so the height
    // follows the same layout code as the visible cell.
    auto cell = MVTClassPicCell::make();
    cell->reloadDataWith(picDataArr_->at(std::size_t(indexPath.row)), false);
    return cell->frame().height();
}

void MVTClassAlbumViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    // Album rows don't open from here; goToAlbumDetailsWith opens an album by its index, since a
    // row holds two.
    if (tableView.tag() != kPicTableTag || indexPath.row < 0 || std::size_t(indexPath.row) >= picDataArr_->size())
        return;
    // The detail screen shows the store's record of the post, as this row does.
    auto details = std::make_shared<MVTDetailsViewController>();
    details->setDelegate(weakAs<MVTDetailsViewControllerDelegate>().lock());
    details->setModelName("feed");
    details->setModelID(picDataArr_->idAt(std::size_t(indexPath.row)).id);
    details->setSelfIndexStr(std::to_string(indexPath.row));
    details->view()->setTag(4);
    if (auto stack = navigationController()) stack->pushViewController(details, true);
}

void MVTClassAlbumViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // A scroll view tagged 200 goes to showIMagePageWith and must not move the pull header.
    if (scrollView.tag() == 200) {
        showIMagePageWith(scrollView);
        return;
    }
    refreshHeaderDidScroll(scrollView);
}

void MVTClassAlbumViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (scrollView.tag() == 200) return;
    refreshHeaderDidEndDragging(scrollView);
}

// ---- Pictures, praise, delete, albums

void MVTClassAlbumViewController::showImage(const std::vector<Attachment>& pictures, int index) {
    HomeworkScreen::showImage(pictures, index);
}

void MVTClassAlbumViewController::sendPraisePicWith(Button& button) {
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    // The button carries its post's id in the accessibility hint, so the praise doesn't depend on
    // a row number that may shift before the answer.
    const std::string postId = button.accessibilityHint();
    // Holds the button until the answer comes, even if its row has been redrawn or dropped
    // meanwhile.
    auto target = std::static_pointer_cast<Button>(button.ptr());
    auto weak = weakAs<MVTClassAlbumViewController>();
    // The row shows the store's record (storeChanged); here the count and the icon growing
    // into place on the button tapped.
    PostPraise::praise("feed", postId, [weak, target, postId](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        // A post that no longer exists gets no message here.
        if (outcome.gone) return;
        if (!outcome.done()) {
            // The general failure message shows just when tellNotDone has not already told the
            // user.
            if (!store_action::tellNotDone(outcome)) shell::showNetworkMessage(shell::NetworkMessageFailed);
            return;
        }
        // The count is read from the store's record and not added up here, so it agrees with what
        // a redrawn row shows.
        if (auto post = PostStore::shared().post(postId))
            if (auto label = std::dynamic_pointer_cast<Label>(target->viewWithTag(MVTClassPicCell::kPraiseCountTag)))
                label->setText(post->likeCount);
        // Stops a second praise from the same button.
        target->setUserInteractionEnabled(false);
        if (auto icon = std::dynamic_pointer_cast<ImageView>(target->viewWithTag(MVTClassPicCell::kPraiseIconTag))) {
            icon->setImage(Image::imageNamed("liked.png"));
            // The icon starts at 24 by 24 and shrinks to 16 by 16 around the same centre, (18,
            // 20): 6 + 12 and 10 + 8 across, 8 + 12 and 12 + 8 down.
            icon->setFrame({6, 8, 24, 24});
            animate(0.3, [icon] { icon->setFrame({10, 12, 16, 16}); });
        }
    });
}

// Asks for the deletion and handles just the failures; the row number passed in is not used.
void MVTClassAlbumViewController::toDeletePicWith(const std::string& postId, int) {
    auto weak = weakAs<MVTClassAlbumViewController>();
    // Runs when the answer comes, so the alert is skipped if the screen has been closed by then.
    auto refused = [weak] {
        if (auto self = weak.lock())
            AlertView::make(localized("删除失败,请重新删除"), "", self->weakAs<AlertViewDelegate>(), localized("知道了"))->show();
    };
    // A second tap while the same post is being deleted is ignored, so one request is sent and one
    // answer reported.
    if (PostDelete::deleting(postId)) return;
    // The row leaves with the store's change, wherever the user has gone meanwhile.
    PostDelete::remove(postId, [refused](const StoreOutcome& outcome) {
        if (outcome.done()) return;
        // An answer that is no record says nothing either way.
        if (PostDelete::refusedWithoutARecord(outcome)) return;
        // A refusal goes straight to the alert. Other failures are first offered to tellNotDone,
        // and the alert follows if it reported nothing.
        if (outcome.kind != StoreOutcome::Kind::Refused && store_action::tellNotDone(outcome)) return;
        refused();
    });
}

void MVTClassAlbumViewController::storeChanged(const PostChange& change) {
    if (!picTableview_) return;
    // Translates the store's change into the rows of this list, so that just what moved is
    // redrawn.
    const ListChange shown = change.in(*picDataArr_);
    const bool gone = change.kind == PostChange::Kind::Deleted || change.kind == PostChange::Kind::Gone;
    // The change's record is the source of the picture ids, so without one there are no cached
    // files to look for.
    if (shown.whole() && gone && change.record) deleteCachedPictures(*change.record);
    shell::redrawMoved(*picTableview_, shown);
}

void MVTClassAlbumViewController::deleteCachedPictures(const Post& post) {
    for (const auto& picture : post.pictures) {
        // A picture can be cached under two names, account_ with its own id and og_ with its
        // resource id, both as png.
        const std::pair<const char*, const std::string*> caches[] = {{"account_", &picture.id}, {"og_", &picture.resourceId}};
        for (const auto& [prefix, id] : caches) {
            // The id becomes part of a file name, so one that isn't a plain service id is skipped
            // and nothing is looked up for it.
            if (!isPlainServiceId(*id)) continue;
            const std::string file = MVTPublicMethod::getPathByFileName(prefix + *id, "png");
            if (MVTPublicMethod::fileExistsAtPath(file) && MVTPublicMethod::isNewmodify(file)) std::filesystem::remove(file);
        }
    }
}

void MVTClassAlbumViewController::goToAlbumDetailsWith(const std::string& indexText) {
    // The index arrives as text from the cell. It is kept signed so that a negative value is
    // caught before the cast, which would turn it into a huge number.
    const long long index = integerValue(indexText);
    if (index < 0 || std::size_t(index) >= albumDataArr_->size()) return;
    const Album& album = albumDataArr_->at(std::size_t(index));
    auto grid = std::make_shared<MVTAlbumDetalsViewController>();
    grid->setIsmanagerStr(album.isManager);
    grid->setAlbumId(album.id);
    grid->setNameStr(album.name);
    // The grid keeps its own copy of the album, so it doesn't depend on the list entry if the
    // albums are loaded again underneath.
    grid->setAlbum(album);
    // The grid starts with this flag false, so it is set just for albums made by the system.
    if (album.bySystem()) grid->setIsSysteam(true);
    if (auto stack = navigationController()) stack->pushViewController(grid, true);
}
