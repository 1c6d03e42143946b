/*
 * Runs the list of reactions to the user, with a drop-down that narrows it to one kind. Choosing a
 * kind or pulling the header loads page 1 in place of the rows, and showing the closing row loads
 * the next page after them. Replies go through the post store into rows_, and the table is then
 * redrawn from that list. isLoading_, isFalse_ and isMoring_ say whether more may follow, whether
 * the last load failed and whether one is under way, and they must be set before a redraw because
 * the closing row is drawn from them. Until a newly chosen kind has loaded, the former one is kept
 * so that a failure can bring it back. Tapping a row reads its post and opens the detail screen.
 */
#include "details/MVTRelevantMeViewController.h"
#include "details/PostStore.h"
#include "details/PostPages.h"
#include "details/PostPraise.h"
#include "details/PostReads.h"

#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "parts/PostVoice.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/VoicePlayer.h"
#include "shell/MVTWebViewController.h"
#include "shell/AppTabBar.h"
#include "shell/ListRedraw.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// A page of reactions is a few kB; anything far above it is refused.
constexpr std::size_t kRelevantMaxReplyBytes = 4u * 1024 * 1024;
const Color kRelevantPanelLine = Color::rgb255(217, 222, 216);
const Color kRelevantChosen = Color::rgba(0.38, 0.78, 0.976);

}  // namespace

// The order here is the order of the buttons and of their tags. The empty type stands for all
// kinds. Types must differ because restoreShownKind finds a button by its type, and the localized
// titles must differ too, because didGetSelectedWith takes an equal title for no change.
const std::vector<MVTRelevantMeViewController::Kind>& MVTRelevantMeViewController::kinds() {
    static const std::vector<Kind> all = {
        {"与我相关", ""}, {"提到我的", "relative"}, {"评论", "comment"}, {"赞", "like"}, {"我参与了", "comment_like"}};
    return all;
}

// The open cover may be a child of the window, which outlives this screen, so it has to be taken
// away by hand.
MVTRelevantMeViewController::~MVTRelevantMeViewController() {
    if (titleSelectView_) titleSelectView_->removeFromSuperview();
}

std::string MVTRelevantMeViewController::userId() { return MVTAccount::sharedInstance().userId().value_or(""); }

// ---- Building

void MVTRelevantMeViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    {
        // The observer is set before the table exists. Changes that arrive until then are ignored
        // by storeChanged, and the table later reads rows_ as it stands.
        auto weak = weakAs<MVTRelevantMeViewController>();
        postChanges_ = PostStore::shared().observe([weak](const PostChange& change) {
            if (auto self = weak.lock()) self->storeChanged(change);
        });
    }
    const Rect screen = Screen::mainScreen().bounds();
    const double W = screen.width(), H = screen.height();
    auto weak = weakAs<MVTRelevantMeViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));

    // The title button, with the label at its top left, is the title view: the drop-down
    // opens from it.
    titleBtn_ = Button::buttonWithType(ButtonType::Custom);
    titleBtn_->setFrame({(W - 160) / 2, 0, 160, 44});
    titleBtn_->setBackgroundColor(Color::clear());
    titleBtn_->setImage(Image::imageNamed("qx_arrow_down.png"));
    titleLa_ = std::make_shared<Label>(Rect(0, 0, 160, 44));
    titleLa_->setBackgroundColor(Color::clear());
    titleLa_->setTextColor(Color::whiteColor());
    titleLa_->setFont(Font::fontWithName("Helvetica-Bold", 18));
    titleLa_->setTextAlignment(TextAlignment::Center);
    titleLa_->setText(localized("与我相关"));
    // The label covers the whole button, so it must not take the taps meant for the button.
    titleLa_->setUserInteractionEnabled(false);
    titleBtn_->addSubview(titleLa_);
    // The label's text and font have to be set before this call, since the arrow's place is
    // computed from both.
    setArrowInsets();
    titleBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toChangeTitle();
    });
    navigationItem().setTitleView(titleBtn_);

    auto player = VoicePlayer::shared();
    player->setNowPage(VoicePlayer::VoicePageRelevantMe);
    auto& centre = NotificationCenter::defaultCenter();
    observers_.push_back(centre.addObserver(kToStopRelevantMeAudioPlay, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self) return;
        // The rows of this list show no voice progress: only the state is kept.
        self->downloading_ = false;
        self->stop_ = true;
    }));
    observers_.push_back(centre.addObserver(VoicePlayer::kToShowRelevantMeProgress, [](const Notification&) {}));

    // The drop-down: a cover over the whole window with the panel of kinds inside it.
    titleSelectView_ = std::make_shared<View>(Rect(0, 0, W, H));
    titleSelectView_->setBackgroundColor(Color::clear());
    titleSelectView_->setTag(kCoverTag);
    selectTap_ = std::make_shared<TapGestureRecognizer>();
    selectTap_->setAction([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (self && self->titleSelectView_) self->closeTapClicked(recognizer.locationInView(self->titleSelectView_.get()));
    });
    // The tap stays off until the opening animation ends, so that a quick second tap does not
    // close the panel while it still comes down.
    selectTap_->setEnabled(false);
    titleSelectView_->addGestureRecognizer(selectTap_);
    // Five buttons of 44 take 220, and 2 free points above and below make 224. The panel rests
    // unseen at 76 and slides up to 56 when it opens. A further kind needs 44 more.
    litebgView_ = std::make_shared<View>(Rect((W - 160) / 2, 76, 160, 224));
    litebgView_->setBackgroundColor(Color::clear());
    litebgView_->setCornerRadius(4);
    litebgView_->setBorderWidth(0.6);
    litebgView_->setBorderColor(kRelevantPanelLine);
    litebgView_->setClipsToBounds(true);
    litebgView_->setAlpha(0);
    titleSelectView_->addSubview(litebgView_);
    for (std::size_t i = 0; i < kinds().size(); ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({0, 44.0 * double(i) + 2, 160, 44});
        button->setBackgroundColor(Color::clear());
        const std::string title = localized(kinds()[i].title);
        button->setTitle(title);
        button->setTitleColor(Color::lightGray());
        button->setTitleColor(kRelevantChosen, ControlStateHighlighted);
        button->setTitleColor(kRelevantChosen, ControlStateSelected);
        button->titleLabel()->setFont(Font::systemFontOfSize(16));
        button->setAccessibilityValue(title);
        // The button carries its kind: the type is read back from this label when the button is
        // chosen and when the shown kind is restored.
        button->setAccessibilityLabel(kinds()[i].type);
        // Tags from kKindButtonTag upwards tell the loops over the panel which of its children are
        // kind buttons.
        button->setTag(kKindButtonTag + int(i));
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->didGetSelectedWith(static_cast<Button&>(control));
        });
        if (i + 1 < kinds().size()) {
            auto line = std::make_shared<View>(Rect(4, 43.4, 152, 0.6));
            line->setBackgroundColor(kRelevantPanelLine);
            button->addSubview(line);
        }
        // The first kind starts as the chosen one, in step with the empty relevantMeType_ set
        // below. A chosen button takes no taps, as its rows are already shown.
        if (i == 0) {
            button->setSelected(true);
            button->setUserInteractionEnabled(false);
        }
        litebgView_->addSubview(button);
    }

    // The list is emptied first so that the table starts without rows. The first initTableView
    // only builds the table, so it has to run before a reply can come: otherwise that reply would
    // build the table and draw no rows.
    PostStore::shared().clear(*rows_);
    initTableView();
    pageIndex_ = 1;
    relevantMeType_.clear();
    isLoading_ = true;
    toReloadRelevantMeData();
}

void MVTRelevantMeViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // The player is shared between screens, so this screen names itself as the current page again
    // each time it comes back to the front.
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageRelevantMe);
}

// Places the arrow just right of the centred title. A title 72 wide gives b = 38, a left inset of
// 118 and a right one of 32. The text ends at 80 + 36 = 116 and the arrow lies from 118 to 128.
// The two insets add up to 150 for each title, which leaves the arrow 10 of the 160 points.
void MVTRelevantMeViewController::setArrowInsets() {
    const std::string text = titleLa_->text();
    const double b = text.empty() ? 2 : (TextMeasure::sizeWithFont(text, titleLa_->font()).width + 4) / 2;
    titleBtn_->setImageEdgeInsets({19, b + 80, 19, 70 - b});
}

// Showing twice replaces the former indicator instead of stacking a second one, so a single hide
// is enough for several shows.
void MVTRelevantMeViewController::showWait(bool show) {
    if (!show) {
        if (HUD_) HUD_->hide(true);
        return;
    }
    if (HUD_) HUD_->removeFromSuperview();
    HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
}

// The player outlives this screen, so its sound is stopped and its page numbers are set back to 0
// here. The notification tokens are dropped before the screen closes, and the cover is removed
// separately because it may belong to the window.
void MVTRelevantMeViewController::goback() {
    auto player = VoicePlayer::shared();
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    observers_.clear();
    downloadTokens_.clear();
    player->setNowPage(0);
    player->setNowPlayPage(0);
    if (titleSelectView_) titleSelectView_->removeFromSuperview();
    dismissViewController(true);
}

// ---- The drop-down

void MVTRelevantMeViewController::toChangeTitle() {
    // In the window the cover also lies over the navigation bar, so a tap there closes the panel
    // too. The screen's own view serves only when there is no key window.
    if (auto window = Window::keyWindowRef()) window->addSubview(titleSelectView_);
    else view()->addSubview(titleSelectView_);
    // Going back with the kinds shown closes them, as a tap outside the panel does; also
    // while they still come down and the cover takes no tap yet.
    auto weak = weakAs<MVTRelevantMeViewController>();
    titleSelectView_->setAccessibilityEscapeAction([weak] {
        if (auto self = weak.lock()) self->closeDropDown();
    });
    // The animation holds the panel and the recognizer themselves and not the screen, so it can
    // finish even if the screen goes away meanwhile.
    auto panel = litebgView_;
    auto tap = selectTap_;
    animate(
        0.3,
        [panel] {
            panel->setAlpha(1);
            Rect frame = panel->frame();
            panel->setFrame({frame.x(), 56, frame.width(), frame.height()});
        },
        [tap](bool) { tap->setEnabled(true); });
}

// The cover hears taps on its children too. Only a hit on the cover itself, known by its tag,
// closes the drop-down. Taps on the buttons are left to the buttons.
void MVTRelevantMeViewController::closeTapClicked(Point at) {
    auto hit = titleSelectView_->hitTest(at);
    if (!hit || hit->tag() != kCoverTag) return;
    closeDropDown();
}

void MVTRelevantMeViewController::closeDropDown() {
    // Closing already: the next going back is the screen's.
    titleSelectView_->setAccessibilityEscapeAction(nullptr);
    auto panel = litebgView_;
    auto tap = selectTap_;
    auto cover = titleSelectView_;
    // The cover leaves the window only after the panel has faded. The recognizer is switched off
    // at the same time, so the next opening starts with it disabled again.
    animate(
        0.3,
        [panel] {
            panel->setAlpha(0);
            Rect frame = panel->frame();
            panel->setFrame({frame.x(), 76, frame.width(), frame.height()});
        },
        [tap, cover](bool) {
            tap->setEnabled(false);
            cover->removeFromSuperview();
        });
}

void MVTRelevantMeViewController::didGetSelectedWith(Button& chosen) {
    for (const auto& view : litebgView_->subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(view);
        if (!button || button->tag() < kKindButtonTag) continue;
        const bool isChosen = button.get() == &chosen;
        button->setSelected(isChosen);
        button->setUserInteractionEnabled(!isChosen);
    }
    const std::string title = chosen.titleForState(ControlStateNormal);
    // Choosing the kind already shown just closes the panel and loads nothing.
    if (title != titleLa_->text()) {
        // The former kind must be kept before the title and the type change, and the type must be
        // set before the reload, because sendListRequest reads it from the member.
        keepShownKind();
        titleLa_->setText(title);
        setArrowInsets();
        relevantMeType_ = chosen.accessibilityLabel();
        toReloadRelevantMeData();
    }
    closeDropDown();
}

// Keeps the kind the rows on screen belong to, and only the first time. If "赞" and then "评论" are
// chosen before a reply, the kind kept is still the one from before "赞", not "赞", whose rows never
// came.
void MVTRelevantMeViewController::keepShownKind() {
    if (shownKindKnown_) return;
    shownTitle_ = titleLa_->text();
    shownType_ = relevantMeType_;
    shownKindKnown_ = true;
}

// Does nothing when no kind is kept, as after a failed refresh of the same kind. Otherwise the
// title, the type, the arrow and the buttons go back together. They have to agree, since the next
// request uses the type and the user sees the title.
void MVTRelevantMeViewController::restoreShownKind() {
    if (!shownKindKnown_) return;
    shownKindKnown_ = false;
    titleLa_->setText(shownTitle_);
    relevantMeType_ = shownType_;
    setArrowInsets();
    if (!litebgView_) return;
    for (const auto& view : litebgView_->subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(view);
        if (!button || button->tag() < kKindButtonTag) continue;
        const bool isShown = button->accessibilityLabel() == shownType_;
        button->setSelected(isShown);
        button->setUserInteractionEnabled(!isShown);
    }
}

// ---- Loading

void MVTRelevantMeViewController::sendListRequest(int page, PostStore::Placement placement,
                                                  std::function<void(MVTRelevantMeViewController&, const PageResult&)> done,
                                                  std::function<void(MVTRelevantMeViewController&)> failed) {
    // The kind is read when the request is sent. The callback holds the screen weakly, so a late
    // reply does nothing to a screen that is gone. A reply of whatever content goes to done, which
    // must itself ask whether a page was taken; failed is only for no reply.
    PostPages::PageLoad load;
    load.placement = placement;
    load.page = page;
    load.type = relevantMeType_;
    load.timeout = kListTimeout;
    load.maxBytes = kRelevantMaxReplyBytes;
    auto weak = weakAs<MVTRelevantMeViewController>();
    const bool sent = PostPages::loadPage(rows_, load, [weak, done, failed](const PageResult& taken) {
        auto self = weak.lock();
        if (!self) return;
        if (taken.replied())
            done(*self, taken);
        else
            failed(*self);
    });
    // Neither callback is relied on when nothing was sent, so the wait, the flags and the title
    // button are set right here. Only page 1 can come with a new kind, so only then is the shown
    // one restored. The redraw turns the closing row into a retry.
    if (!sent) {
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        if (page == 1) restoreShownKind();
        showWait(false);
        isLoading_ = false;
        isFalse_ = true;
        // The title button answers again: a later refresh can still be chosen.
        titleBtn_->setUserInteractionEnabled(true);
        initTableView();
    }
}

void MVTRelevantMeViewController::toReloadRelevantMeData() {
    showWait(true);
    titleBtn_->setUserInteractionEnabled(false);
    // pageIndex_ is the next page to ask for. With pages 1 and 2 shown it is 3, and a failed
    // refresh puts 3 back, so that loading more goes on where the kept rows end.
    const int shownPages = pageIndex_;
    pageIndex_ = 1;
    sendListRequest(
        1, PostStore::Placement::Instead,
        [shownPages](MVTRelevantMeViewController& self, const PageResult& taken) {
            self.showWait(false);
            self.titleBtn_->setUserInteractionEnabled(true);
            // The count is set to 0 before the notification goes out, so whoever hears it and
            // reads the count finds the new value.
            MVTAccount::sharedInstance().setNewRelevantMe(0);
            NotificationCenter::defaultCenter().postNotification(kMarkUpsideNotification);
            // The rows are the page's now (in their place): nothing changed when the reply
            // is no page, a refusal, or rows none of which is usable.
            if (!taken.taken) {
                // An empty, unreadable or malformed body is a failed refresh: the rows shown
                // stay, under their own title.
                self.restoreShownKind();
                self.pageIndex_ = shownPages;
                self.isLoading_ = false;
                self.isFalse_ = true;
                shell::showNetworkMessage(shell::NetworkMessageFailed);
                self.initTableView();
                return;
            }
            self.shownKindKnown_ = false;  // the rows are the chosen kind's now
            self.pageIndex_ = 2;
            // A page with at least kPageFull records may have a successor, so the closing row
            // shows loading and asks for it when displayed. A shorter page ends the list.
            self.isLoading_ = taken.received >= std::size_t(kPageFull);
            self.isFalse_ = false;
            self.initTableView(taken.change);
            // The rows were replaced, so an offset from the former list would point somewhere in
            // the middle of the new one. It is set after the redraw.
            self.myTable_->setContentOffset({0, 0}, false);
        },
        [shownPages](MVTRelevantMeViewController& self) {
            // A failed refresh keeps the rows shown, as an unreadable reply does.
            self.restoreShownKind();
            self.showWait(false);
            self.titleBtn_->setUserInteractionEnabled(true);
            self.pageIndex_ = shownPages;
            self.isLoading_ = false;
            self.isFalse_ = true;
            shell::showNetworkMessage(shell::NetworkMessageFailed);
            self.initTableView();
        });
}

void MVTRelevantMeViewController::initRelevantMeData() {
    showWait(true);
    sendListRequest(
        pageIndex_, PostStore::Placement::After,
        [](MVTRelevantMeViewController& self, const PageResult& taken) {
            self.showWait(false);
            if (taken.taken) {
                self.isLoading_ = taken.received >= std::size_t(kPageFull);
                self.isFalse_ = false;
            } else {
                self.isLoading_ = false;
            }
            self.initTableView(taken.change);
            ++self.pageIndex_;
        },
        [](MVTRelevantMeViewController& self) {
            shell::showNetworkMessage(shell::NetworkMessageFailed);
            self.showWait(false);
            self.isLoading_ = false;
            self.isFalse_ = true;
            // This path does not go through initTableView, which clears the flag otherwise. Left
            // set, it would keep willDisplayCell from ever loading again.
            self.isMoring_ = false;
            // The records have not changed, so only the closing row, whose index equals the number
            // of records, is drawn again, now with its retry button. An empty list has no such row
            // to reload.
            if (!self.rows_->empty())
                self.myTable_->reloadRowsAtIndexPaths({{0, int(self.rows_->size())}}, TableViewRowAnimation::None);
        });
}

// The flags are set before the request. isMoring_ keeps willDisplayCell from sending the same page
// a second time, and a row drawn in the meantime shows loading instead of the retry.
void MVTRelevantMeViewController::againGetListData() {
    isLoading_ = true;
    isMoring_ = true;
    isFalse_ = false;
    initRelevantMeData();
}

// The first call builds the table and returns, and later calls redraw it with the moves passed in.
// The flags that describe the closing row must be set before the call.
void MVTRelevantMeViewController::initTableView(const ListChange& moved) {
    if (!myTable_) {
        const Rect screen = Screen::mainScreen().bounds();
        myTable_ = myTableView::make({0, 0, screen.width(), screen.height() - 64}, TableViewStyle::Plain);
        myTable_->setBackgroundColor(Color::white(0.961));
        myTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        myTable_->setBackgroundView(nullptr);
        myTable_->setTag(0);
        myTable_->setDataSource(weakAs<TableViewDataSource>().lock());
        myTable_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(myTable_);
        addRefreshHeader(*myTable_, weakAs<EGORefreshTableHeaderDelegate>());
        return;
    }
    // Cleared before the redraw because redrawing may display the closing row, and willDisplayCell
    // starts the next page only when no load is marked as running.
    isMoring_ = false;
    shell::redrawPage(*myTable_, moved, rows_->size());
    auto weak = weakAs<MVTRelevantMeViewController>();
    // The header is closed half a second later, and only if a pull started this load: choosing a
    // kind does not set reloading_.
    RunLoop::main().performAfter(0.5, [weak] {
        auto self = weak.lock();
        if (self && self->reloading_) self->endRefreshHeaderLoading(self->myTable_.get());
    });
}

// ---- Rows

int MVTRelevantMeViewController::numberOfRowsInSection(TableView&, int) {
    // One row is added for the closing row, so 20 records make 21 rows. An empty list shows no row
    // at all, not even a retry.
    return rows_->empty() ? 0 : int(rows_->size()) + 1;
}

// Indexes below the number of records are reactions, and the one equal to it is the closing row. A
// new cell is made for each call. The delegate is set for both sorts, though only the retry button
// uses it.
std::shared_ptr<TableViewCell> MVTRelevantMeViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const std::size_t row = std::size_t(indexPath.row);
    auto cell = row < rows_->size() ? MVTRelevantMeCell::initWithtData(rows_->at(row))
                                        : MVTRelevantMeCell::initWithStyle("aCell", isLoading_, isFalse_);
    cell->setDelegate(weakAs<MVTRelevantMeCellDelegate>());
    cell->contentView()->setBackgroundColor(Color::white(0.961));
    return cell;
}

// A row knows its height only once it is laid out, so a whole cell is built and dropped just to
// measure it. Whatever is added to the building of a row therefore also runs when a height is
// asked for.
double MVTRelevantMeViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return cellForRowAtIndexPath(tableView, indexPath)->frame().height();
}

// Only the closing row gets past this test, and only while more may follow and no load is running.
// The flag is set at once, not in the delayed block, so that a second display within the delay
// starts nothing.
void MVTRelevantMeViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    if (std::size_t(indexPath.row) != rows_->size() || !isLoading_ || isMoring_) return;
    isMoring_ = true;
    auto weak = weakAs<MVTRelevantMeViewController>();
    // The load waits for a later turn of the run loop because a request that cannot be sent
    // redraws the table at once, which must not happen while the table is displaying a row.
    RunLoop::main().performAfter(0.01, [weak] {
        if (auto self = weak.lock()) self->initRelevantMeData();
    });
}

void MVTRelevantMeViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    // The closing row is no record and opens nothing.
    if (std::size_t(indexPath.row) >= rows_->size()) return;
    tableView.deselectRowAtIndexPath(indexPath, true);
    selectedRow_ = indexPath.row;
    goToDetailWith(indexPath.row);
}

void MVTRelevantMeViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTRelevantMeViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

// The flag has to be set before the load: the redraw after it checks the flag to decide whether
// the header must be closed.
void MVTRelevantMeViewController::reloadTableViewDataSource() {
    reloading_ = true;
    toReloadRelevantMeData();
}

// ---- Opening a post

void MVTRelevantMeViewController::goToDetailWith(int row) {
    if (row < 0 || std::size_t(row) >= rows_->size()) return;
    // The reply comes on a later turn of the run loop, after these.
    showWait(true);
    // Touches are off while the post is read, so a second tap cannot open another one. Each way
    // out has to switch them on again: the reply does it first of all, and so does the branch for
    // a request that was not sent.
    view()->setUserInteractionEnabled(false);
    auto weak = weakAs<MVTRelevantMeViewController>();
    const bool sent = PostReads::readReactedPost(
        rows_->at(std::size_t(row)), kItemTimeout, kRelevantMaxReplyBytes,
        [weak, row](const std::string& postId, std::shared_ptr<const Post> post, bool failed) {
            auto self = weak.lock();
            if (!self) return;
            self->showWait(false);
            self->view()->setUserInteractionEnabled(true);
            // A row without a usable post id opens nothing, as when the post cannot be read.
            if (failed) return shell::showNetworkMessage(shell::NetworkMessageBusy);
            if (!post) return;
            // The detail screen hands the post as it came to the store.
            auto details = std::make_shared<MVTDetailsViewController>();
            details->setMyDict(*post);
            details->setModelName("feed");
            details->setModelID(postId);
            details->setDelegate(self->weakAs<MVTDetailsViewControllerDelegate>().lock());
            // This is the row that was tapped. It is not looked up again, although the list may
            // have changed while the post was being read.
            details->setSelfIndexStr(std::to_string(row));
            if (auto* navigation = self->navigationController()) navigation->pushViewController(details, true);
        });
    if (!sent) {
        showWait(false);
        view()->setUserInteractionEnabled(true);
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    }
}

// ---- Praise, voices, attachments and links of post rows

void MVTRelevantMeViewController::sendPraiseWith(Button& praiseButton) {
    // The button carries the post's id in its accessibility hint. The callback holds the button
    // itself strongly, so it can still be changed when its row has been redrawn meanwhile, and
    // holds the screen weakly.
    const std::string postId = praiseButton.accessibilityHint();
    // The store keeps the praise wherever the post is listed; the button shows it grow.
    auto target = std::static_pointer_cast<Button>(praiseButton.shared_from_this());
    auto weak = weakAs<MVTRelevantMeViewController>();
    PostPraise::praise("feed", postId, [weak, target, postId](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->showWait(false);
        if (outcome.gone) return;
        if (!outcome.done()) {
            // The general failure message is shown only when tellNotDone has not already told the
            // user something more exact.
            if (!store_action::tellNotDone(outcome)) shell::showNetworkMessage(shell::NetworkMessageFailed);
            return;
        }
        // The count comes from the store's post and is not added up here, so the button agrees
        // with other places that show this post. A post the store does not hold leaves the label
        // as it was.
        if (auto post = PostStore::shared().post(postId))
            if (auto label = std::dynamic_pointer_cast<Label>(target->viewWithTag(1121))) label->setText(post->likeCount);
        target->setUserInteractionEnabled(false);
        if (auto heart = std::dynamic_pointer_cast<ImageView>(target->viewWithTag(102))) {
            heart->setImage(Image::imageNamed("liked.png"));
            feedlist::animateHeart(heart, {6, 8, 24, 24}, {10, 12, 16, 16});
        }
    });
    // Shown after the request is started, which counts on the outcome coming on a later turn. An
    // outcome delivered within the call would hide the wait before it is shown, and it would stay.
    showWait(true);
}

// The change is first narrowed to the rows of this list, and the table is then redrawn from that
// alone.
void MVTRelevantMeViewController::storeChanged(const PostChange& change) {
    if (!myTable_) return;
    shell::redrawMoved(*myTable_, change.in(*rows_));
}

int MVTRelevantMeViewController::rowOfItem(const std::string& itemId) const { return rows_->rowOf(itemId); }

void MVTRelevantMeViewController::toDownLoadAudioWith(const std::string& resourceId, int row) {
    // The id becomes part of a file name and of an address, so only a plain name is let through.
    // The row must be a record, since its id is read below.
    if (!post::isPlainName(resourceId) || row < 0 || std::size_t(row) >= rows_->size()) return;
    auto player = VoicePlayer::shared();
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    // Set after the player is stopped: the stop notification sets downloading_ to false, so a stop
    // that sends it would undo an earlier assignment.
    downloading_ = true;
    voiceRow_ = row;
    audioFeedId_ = rows_->idAt(std::size_t(row)).id;
    auto weak = weakAs<MVTRelevantMeViewController>();
    // Each download has its own notice, observed until it ends or the screen goes.
    const std::string name = "relevantMe" + resourceId;
    // The observer is in place before the download starts, so that even one that ends at once is
    // heard. The token is stored under the download's name, and a second download of the same
    // voice replaces it.
    downloadTokens_[name] = NotificationCenter::defaultCenter().addObserver(
        name, [weak, resourceId, name](const Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            self->downloadTokens_.erase(name);
            // Must be cleared before playRecord, which starts a new voice directly only when
            // nothing is playing and nothing is downloading.
            self->downloading_ = false;
            // A finished download is not enough: the voice must also be available as a WAV file.
            // If either fails, the downloaded file is deleted, so it is not taken for a good one
            // later, and the row is drawn again.
            const bool ok = textOf(notification.object) == "downloadSuccess" && cardvoice::ensureWav(resourceId);
            if (ok) {
                self->playRecord(resourceId, self->voiceRow_);
            } else if (!self->rows_->empty() && self->myTable_) {
                MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
                self->myTable_->reloadRowsAtIndexPaths({{0, self->voiceRow_}}, TableViewRowAnimation::None);
            }
        });
    VoicePlayer::downloadVoice(ServiceAddress::resourceDownloadUrl(resourceId, shell::getTokenWith(resourceId)),
                                  post::voiceFile(resourceId), name);
}

// An id means play and no id means pause. With nothing loaded, an id starts the voice and no id
// does nothing. On the row already playing, an id goes on and no id pauses. On another row the old
// voice is stopped first, and the new one starts only if an id was given.
void MVTRelevantMeViewController::playRecord(const std::optional<std::string>& resourceId, int row) {
    if (row < 0 || std::size_t(row) >= rows_->size()) return;
    auto player = VoicePlayer::shared();
    player->setNowPlayPage(VoicePlayer::VoicePageRelevantMe);
    // startVoice hands this id to the player, so it has to be set before any of the branches
    // below.
    audioFeedId_ = rows_->idAt(std::size_t(row)).id;
    if (player->nowPlayPath().empty() && !downloading_) {
        if (resourceId) startVoice(*resourceId, row);
        return;
    }
    if (voiceRow_ == row) {
        if (resourceId) player->playsound();
        else player->pauseSound();
        return;
    }
    player->stopPlayAudio();
    if (resourceId) startVoice(*resourceId, row);
}

// Plays only a file that is already there. If that fails, the row is redrawn and vedioStr_, stop_
// and voiceRow_ keep their values, so they describe the last voice that did start. The caller must
// have checked the row, which is used here without a test.
void MVTRelevantMeViewController::startVoice(const std::string& resourceId, int row) {
    if (!cardvoice::playDownloaded(resourceId, cardvoice::trackOf(rows_->at(std::size_t(row))),
                                   VoicePlayer::VoicePageRelevantMe, audioFeedId_, false)) {
        if (myTable_) myTable_->reloadRowsAtIndexPaths({{0, row}}, TableViewRowAnimation::None);
        return;
    }
    vedioStr_ = resourceId;
    stop_ = true;
    voiceRow_ = row;
}

void MVTRelevantMeViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                       const std::string& type) {
    // Both the id and the type have to be plain names. Otherwise the user is told that nothing was
    // found and no overlay is made.
    if (!post::isPlainName(resourceId) || !post::isPlainName(type)) {
        AlertView::make(localized("没有找到资源"), "", weakAs<AlertViewDelegate>(), localized("知道了"))->show();
        return;
    }
    // The overlay is made for the first attachment and kept for later ones, so its options are
    // fixed from then on. Voice attachments are handled as files here and not played.
    if (!attachments_) {
        AttachmentDownloadOverlay::Options options;
        options.amrIsVoice = false;
        options.voiceAction = AttachmentDownloadOverlay::VoiceAction::AsFile;
        options.overlayFillsHostView = true;
        attachments_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), options, {}, weakAs<AlertViewDelegate>());
    }
    attachments_->toDownLoadAttachsWith(resourceId, type, name);
}

// The page opens over the list in a navigation controller of its own, so closing it returns to the
// list as it was. It is given its address only after it has been presented.
void MVTRelevantMeViewController::sendLinkWith(const std::string& url, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    page->setIsFromHomeView(true);
    presentViewController(myNavigationController::withRoot(page), true);
    page->reloadUrlWith(url, title);
}
