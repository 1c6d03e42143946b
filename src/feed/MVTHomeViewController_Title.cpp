// The home feed's navigation bar and views: the page container (class circle, school
// circle), the title with its view menu, the "+" with its composer menu, switching views
// and the filtered view of the user's own posts.

#include "feed/MVTHomeViewController.h"
#include "feed/FeedFilters.h"

#include "composer/AddFeedViewController.h"
#include "composer/AddRecordViewController.h"

#include "core/InternationalControl.h"
#include "shell/VoicePlayer.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"

#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <cmath>

using namespace platform;

namespace {

// The pages get the screen's height less 113, the menus less 64: on a screen 568 high that is 455
// and 504.
constexpr double kPageHeightChrome = 20 + 49 + 44;
constexpr double kMenuChrome = 20 + 44;

// Only an explicit "n" shows the school circle. An account without the setting counts as hiding
// it.
bool schoolCircleShown() { return MVTAccount::sharedInstance().hideSquare().value_or("") == "n"; }

}  // namespace

// May be called again: the scroll view is built once, but its content size is set each time, so a
// changed school circle setting takes effect.
void MVTHomeViewController::initshowView() {
    const double W = Screen::mainScreen().bounds().width();
    const double H = Screen::mainScreen().bounds().height() - kPageHeightChrome;
    if (!showAttachmentScrollView_) {
        showAttachmentScrollView_ = std::make_shared<ScrollView>(Rect(0, 0, view()->bounds().width(), H));
        showAttachmentScrollView_->setBackgroundColor(Color::clear());
        showAttachmentScrollView_->setPagingEnabled(false);
        // Scrolling by hand is off, so the page is changed in code, by toChangeSelecet.
        showAttachmentScrollView_->setScrollEnabled(false);
        showAttachmentScrollView_->setBounces(false);
        showAttachmentScrollView_->setShowsHorizontalScrollIndicator(false);
        showAttachmentScrollView_->setDelegate(weakAs<ScrollViewDelegate>().lock());
        view()->addSubview(showAttachmentScrollView_);
    }
    // One screen width for each page: at a width of 320 this is 640 with the school circle and 320
    // without.
    showAttachmentScrollView_->setContentSize({schoolCircleShown() ? 2 * W : W, H});
}

// Needs squareViewController_ and the scroll view from initshowView, as both are used unchecked.
// Asking for the view here also loads it, which setSquareShown requires before it passes anything
// on.
void MVTHomeViewController::initSquare() {
    const double W = Screen::mainScreen().bounds().width();
    const double H = Screen::mainScreen().bounds().height() - kPageHeightChrome;
    squareViewController_->setDelegate(std::static_pointer_cast<MVTHomeViewController>(shared_from_this()));
    auto page = squareViewController_->view();
    // One screen width to the right, the place toChangeSelecet scrolls to for page 1.
    page->setFrame({W, 0, view()->bounds().width(), H});
    showAttachmentScrollView_->addSubview(page);
}

void MVTHomeViewController::initTitleView() {
    const double W = Screen::mainScreen().bounds().width();
    titleView_ = std::make_shared<View>(Rect(0, 0, W - 20, 44));
    auto title = std::make_shared<Label>(Rect(0, 12, W - 20, 20));
    title->setBackgroundColor(Color::clear());
    title->setFont(Font::boldSystemFontOfSize(18));
    title->setTextAlignment(TextAlignment::Center);
    title->setTextColor(Color::whiteColor());
    title->setText(localized("动态"));
    titleView_->addSubview(title);

    const Font helvetica = Font::fontWithName("Helvetica", 14);
    // The label is as wide as its text, so that the arrow can follow directly behind it. A text 42
    // wide puts the arrow button at x 37.
    const double width = TextMeasure::sizeWithFont(dynamicSelectStr_, helvetica).width;
    selectLa_ = std::make_shared<Label>(Rect(0, 11, width, 22));
    selectLa_->setBackgroundColor(Color::clear());
    selectLa_->setFont(helvetica);
    selectLa_->setTextAlignment(TextAlignment::Left);
    selectLa_->setTextColor(titleColor_);
    selectLa_->setNumberOfLines(0);
    selectLa_->setText(dynamicSelectStr_);
    titleView_->addSubview(selectLa_);

    auto weak = weakAs<MVTHomeViewController>();
    // The button is 40 square although the arrow is small, which gives the finger room; the image
    // is held at the bottom left, next to the text.
    dynamicTypeBtn_ = Button::buttonWithType(ButtonType::Custom);
    dynamicTypeBtn_->setFrame({width - 5, 2, 40, 40});
    dynamicTypeBtn_->setBackgroundColor(Color::clear());
    dynamicTypeBtn_->setImage(Image::imageNamed("qx_arrow_down.png"));
    dynamicTypeBtn_->imageView()->setContentMode(ContentMode::BottomLeft);
    // An arrow only: the label lets the automation (and a screen reader) find it. It opens
    // the choice of what the feed shows, so it reads as the lists' own filter buttons do.
    dynamicTypeBtn_->setAccessibilityLabel(localized("筛选"));
    dynamicTypeBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSelectWhich();
    });
    titleView_->addSubview(dynamicTypeBtn_);

    auto holder = std::make_shared<View>(Rect(0, 0, 44, 44));
    holder->setBackgroundColor(Color::clear());
    selectBtn_ = Button::buttonWithType(ButtonType::Custom);
    selectBtn_->setFrame({8, 0, 44, 44});
    selectBtn_->setBackgroundColor(Color::clear());
    selectBtn_->setImage(Image::imageNamed("add_nor_org"));
    selectBtn_->setImageEdgeInsets({10, 10, 10, 10});
    selectBtn_->setAccessibilityLabel("+");
    selectBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toAddFeed();
    });
    holder->addSubview(selectBtn_);
    // The button sits in a holder view so that it can be shifted 8 points to the right within the
    // bar item.
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(holder));
}

// The label and arrow must move together: a longer text in the old frame would be cut or run under
// the arrow. Before initTitleView has built the label, the call does nothing.
void MVTHomeViewController::setTitleText(const std::string& text) {
    if (!selectLa_) return;
    selectLa_->setText(text);
    double width = TextMeasure::sizeWithFont(text, Font::systemFontOfSize(14)).width;
    // This one title gets 3 points more than measured: 40 becomes 43, and the arrow then starts at
    // 38.
    if (text == localized("@我的")) width += 3;
    selectLa_->setFrame({0, 11, width, 22});
    if (dynamicTypeBtn_) dynamicTypeBtn_->setFrame({width - 5, 2, 40, 40});
}

// ---- Composer menu

void MVTHomeViewController::toAddFeed() {
    // Only one of the two menus is open at a time, so the view menu is closed first.
    if (dynamicSelectView_) removeDynamicSelectView();
    // A second tap on the plus closes its menu instead of opening another.
    if (titleSelectView_) {
        removeTitleSelectView();
        return;
    }
    auto button = selectBtn_;
    // An eighth of a turn makes the plus look like a cross while the menu is open. setRightButton
    // turns it back.
    animate(0.3, [button] { button->setTransform(AffineTransform::rotation(-M_PI / 4)); });
    titleSelectView_ = std::make_shared<MVTFeedTitleDownSelectView>(
        Rect(0, 0, view()->bounds().width(), Screen::mainScreen().bounds().height() - kMenuChrome));
    view()->addSubview(titleSelectView_);
    titleSelectView_->setDelegate(weakAs<MVTFeedTitleDownSelectViewDelegate>().lock());
    titleSelectView_->setSelectViewWith({localized("图文"), localized("声音")});
}

// Only asks the menu to take itself away; the member is cleared and the button turned back in
// setRightButton. The local copy keeps the menu alive while its own method runs, even if the
// member is reset meanwhile.
void MVTHomeViewController::removeTitleSelectView() {
    if (auto menu = titleSelectView_) menu->selfremoveFromSuperview();
}

void MVTHomeViewController::setRightButton() {
    auto button = selectBtn_;
    animate(0.3, [button] { button->setTransform(AffineTransform::identity()); });
    titleSelectView_.reset();
}

void MVTHomeViewController::buttonClick(Button& button) {
    // The tag is read before the menu is removed, since the button may go with it.
    const int tag = button.tag();
    removeTitleSelectView();
    std::shared_ptr<MVTPostComposerViewController> composer;
    if (tag == 0) composer = std::make_shared<AddFeedViewController>();
    else if (tag == 1) composer = std::make_shared<AddRecordViewController>();
    else return;
    composer->initWithImage(nullptr, false);
    // Touches are off until the composer has been presented on a later turn, so a quick second tap
    // cannot open another. The task holds the composer itself, as nothing else here keeps it until
    // then.
    view()->setUserInteractionEnabled(false);
    auto weak = weakAs<MVTHomeViewController>();
    RunLoop::main().performAfter(0, [weak, composer] {
        if (auto self = weak.lock()) {
            self->newVC(composer);
            self->view()->setUserInteractionEnabled(true);
        }
    });
}

void MVTHomeViewController::newVC(const std::shared_ptr<ViewController>& screen) {
    presentViewController(myNavigationController::withRoot(screen), true);
}

// ---- View menu

void MVTHomeViewController::toSelectWhich() {
    // The mirror of toAddFeed: the composer menu gives way, and a second tap on the arrow closes
    // the view menu.
    if (titleSelectView_) removeTitleSelectView();
    if (dynamicSelectView_) {
        removeDynamicSelectView();
        return;
    }
    auto button = dynamicTypeBtn_;
    // Half a turn points the arrow upwards while the menu is open; resetButton undoes it.
    animate(0.3, [button] { button->setTransform(AffineTransform::rotation(-M_PI)); });
    dynamicSelectView_ = std::make_shared<MVTDynamicSelectTitleDownSelectView>(
        Rect(0, 0, view()->bounds().width(), Screen::mainScreen().bounds().height() - kMenuChrome));
    view()->addSubview(dynamicSelectView_);
    dynamicSelectView_->setDelegate(weakAs<MVTDynamicSelectTitleDownSelectViewDelegate>().lock());
    dynamicSelectView_->setSelectViewWith({localized("学校圈"), localized("班级圈"), localized("我的")});
}

// Works as removeTitleSelectView does, with resetButton clearing the member afterwards.
void MVTHomeViewController::removeDynamicSelectView() {
    if (auto menu = dynamicSelectView_) menu->selfremoveFromSuperview();
}

void MVTHomeViewController::resetButton() {
    auto button = dynamicTypeBtn_;
    animate(0.3, [button] { button->setTransform(AffineTransform::identity()); });
    dynamicSelectView_.reset();
}

void MVTHomeViewController::selectButtonClick(Button& button) {
    const int tag = button.tag();
    if (dynamicSelectView_) removeDynamicSelectView();
    toChangeSelecet(tag);
}

// Switches the view by tag: 10 is the class circle, 11 the school circle, 13 the user's own posts,
// and 12 changes only the title and the voice page. Other tags switch nothing, though a playing
// voice is stopped. A switch during a reload is ignored.
void MVTHomeViewController::toChangeSelecet(int tag) {
    if (reloading_) return;
    // Without a school circle there is nothing to switch to.
    if (tag == 11 && !schoolCircleShown()) return;
    auto player = VoicePlayer::shared();
    // Playback belongs to the view being left, so it stops before the pages change.
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    const double W = showAttachmentScrollView_->bounds().width();
    const double H = showAttachmentScrollView_->bounds().height();
    // Brings a page into view without animation: page 1 at a width of 320 starts at x 320.
    auto showPage = [&](int page) { showAttachmentScrollView_->scrollRectToVisible({page * W, 0, W, H}, false); };
    switch (tag) {
    case 10:
        setSquareShown(false);
        player->setNowPage(VoicePlayer::VoicePageHome);
        // If the title already says 班级圈 the list stays and is only refreshed; coming from another
        // view it has to be started again.
        if (selectLa_->text() == localized("班级圈")) getNewData();
        else changeOtherToDynamic();
        setTitleText(dynamicSelectStr_);
        // The refresh queued by changeOtherToDynamic runs after this case has ended. It then finds
        // isMytable_ true and goes to the class list, not to the school circle.
        isMytable_ = true;
        isSeleted_ = false;
        showPage(0);
        break;
    case 11:
        player->setNowPage(VoicePlayer::VoicePageSquare);
        setTitleText(localized("学校圈"));
        isMytable_ = false;
        isSeleted_ = false;
        squareViewController_->getNewData();
        showPage(1);
        setSquareShown(true);
        break;
    case 12:
        player->setNowPage(VoicePlayer::VoicePageSquare);
        setTitleText(localized("@我的"));
        break;
    case 13: {
        player->setNowPage(VoicePlayer::VoicePageSquare);
        setTitleText(localized("我的"));
        isSeleted_ = true;
        showPage(0);
        setSquareShown(false);
        // The button is never shown. didSelectWhich takes its choice from a button, so this one
        // just carries the filter's title.
        auto mine = Button::buttonWithType(ButtonType::Custom);
        mine->setTitle(localized("由我产生"));
        didSelectWhich(*mine);
        break;
    }
    default: break;
    }
}

// Starts the list again for the chosen filter, but only when the label differs from the title on
// display. The title 我的 and the filter 由我产生 differ, so that choice goes through.
void MVTHomeViewController::showDidSelectItem(const Notification& notification) {
    // Held to the end of the method, so that two choices cannot mix their list start and page
    // request.
    std::lock_guard guard(selectLock_);
    const std::string label = textOf(notification.object);
    // The filtered first page is asked for here alone: a refresh started with it would
    // find the list empty and ask for the same page again.
    if (selectLa_ && label != selectLa_->text()) {
        isNoDataNowWith(false, table_);
        // A page still on its way belongs to the view before.
        const bool all = label == localized("全部");
        startList(all ? PostList::Kind::ClassCircle : PostList::Kind::Filtered, all ? "" : feedfilters::filterFor(label));
        // Drawn right after startList, so the rows of the view before vanish without waiting for
        // the new page.
        initTable();
        isLoading_ = true;
        if (all) {
            // Set before a page is asked for, because listStoredPage reads it: true here would
            // keep the cache out of the unfiltered list.
            isSeleted_ = false;
            if (listFirstCachePage()) {
                toGetNewData();
            } else {
                MVTPublicMethod::showWaitAnimation(view(), true);
                getData();
            }
        } else {
            // Also set before getData, so that listStoredPage offers no cached, unfiltered posts
            // for this view.
            isSeleted_ = true;
            getData();
        }
    }
    StatisticsKit::shared().endLogPageView(label);
}

// Brings title, flags and voice page in line with the page a scroll came to rest on. Scrolls of
// the tagged paging view, of a view marked 动态 and during a reload are left out.
void MVTHomeViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    if (scrollView.tag() == kPagingViewTag || scrollView.accessibilityValue() == "动态" || reloading_) return;
    auto player = VoicePlayer::shared();
    // Comes before the offset check, so a vertical scroll that ends further down a list stops
    // playback too.
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    // A vertical offset means a list was scrolled, not the pages.
    if (scrollView.contentOffset().y != 0) return;
    const double width = scrollView.bounds().width();
    // The fraction is cut off: at a width of 320, an offset of 320 gives page 1 and 319 still
    // gives 0. A view without width counts as page 0 rather than dividing by zero.
    const int page = width > 0 ? int(scrollView.contentOffset().x / width) : 0;
    if (page == 1) {
        if (selectLa_) selectLa_->setText(localized("学校圈"));
        player->setNowPage(VoicePlayer::VoicePageSquare);
        isMytable_ = false;
        squareViewController_->getNewData();
        setSquareShown(true);
    } else if (page == 0) {
        setSquareShown(false);
        if (selectLa_) selectLa_->setText(dynamicSelectStr_);
        isMytable_ = true;
        player->setNowPage(VoicePlayer::VoicePageHome);
    }
}

void MVTHomeViewController::setSquareShown(bool shown) {
    // The school circle is only a page of this screen: it hears of its appearing and
    // disappearing from here.
    if (shown == squareShown_ || !squareViewController_ || !squareViewController_->isViewLoaded()) return;
    // Recorded only when the call is passed on, so appearing and disappearing alternate. A call
    // made before the view is loaded changes nothing, and a later one can still get through.
    squareShown_ = shown;
    if (shown) squareViewController_->viewWillAppear(false);
    else squareViewController_->viewWillDisappear(false);
}
