// The detail screen's frame, its loading (the item's counts, then its comments page by
// page), the comment table, the alerts, the toast and leaving. The header, the input bar
// and the tool bar have files of their own.

#include "details/MVTDetailsViewController.h"
#include "core/Routes.h"
#include "details/PostPages.h"
#include "details/PostReads.h"

#include "details/MVTDetailsKindRenderer.h"

#include "parts/PostRecord.h"
#include "composer/MVTFacialView.h"
#include "account/MVTInterClassViewController.h"
#include "shell/ScreenOpeners.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/ListRedraw.h"
#include "shell/myTableView.h"

#include "core/ListMerge.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Post.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// Replies of the screen's requests above this size fail (a page of comments is a few kB).
constexpr std::size_t kDetailsMaxReplyBytes = 4u * 1024 * 1024;

}  // namespace

MVTDetailsViewController::MVTDetailsViewController() = default;

MVTDetailsViewController::~MVTDetailsViewController() = default;

// An account without a user id gives the empty string, so callers need no optional check.
std::string MVTDetailsViewController::userId() { return MVTAccount::sharedInstance().userId().value_or(""); }

void MVTDetailsViewController::banner(int kind) { shell::showNetworkMessage(kind); }

PostKey MVTDetailsViewController::itemKey() const {
    // An opener that names no id names the item by its dictionary's.
    const std::string id = modelID_.empty() && opening_ ? opening_->id : modelID_;
    // The feed's items share the fixed module name "feed", whatever modelName_ holds; other items
    // are keyed by their own module.
    return {isFeed() ? "feed" : modelName_, id};
}

// Returns a reference in every case: before the store list exists, or once the item has been taken
// out of it, callers get an empty post that lives as long as the program. They can read counts and
// flags from it without a null check.
const Post& MVTDetailsViewController::item() const {
    static const Post none = Post::fromJson(Json::object());
    return item_ && !item_->empty() ? item_->at(0) : none;
}

// One entry per comment, in list order, compared by comment id and not by row. With comments a, b
// and c and playingComment_ equal to b, the result is "0", "1", "0". An empty playingComment_
// marks no row, and a missing list gives an empty vector.
std::vector<std::string> MVTDetailsViewController::stateArr() const {
    std::vector<std::string> states;
    for (std::size_t i = 0; comments_ && i < comments_->size(); ++i)
        states.push_back(!playingComment_.empty() && comments_->idAt(i).id == playingComment_ ? "1" : "0");
    return states;
}

double MVTDetailsViewController::screenHeight() const { return Screen::mainScreen().bounds().height(); }

// ---- Opening

void MVTDetailsViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    makePressToTalk();
    setTitle(localized("详情"));
    // The button, the store observer and the notification handlers capture the screen weakly. The
    // screen holds the button itself, so a strong capture there would form a cycle and keep the
    // screen alive after it is left.
    auto weak = weakAs<MVTDetailsViewController>();
    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageDetails);
    messageType_ = 1;
    vedioStart_ = false;
    HCStr_.clear();
    // The store holds the item (as the opener fetched it, or as a list shows it) and its
    // comments while this screen shows them.
    const PostKey key = itemKey();
    auto& store = PostStore::shared();
    item_ = store.makeList(PostList::Kind::Item);
    // An opener that passed no record hands over a null Json, so the store gets just the key.
    store.hold(*item_, key, opening_ ? opening_->raw : Json(nullptr));
    opening_.reset();
    comments_ = store.makeList(PostList::Kind::Comments, commentsModule(key.module, key.id));
    // Subscribed after both lists are made, because storeChanged() dereferences comments_ without
    // testing it.
    storeChanges_ = store.observe([weak](const PostChange& change) {
        if (auto self = weak.lock()) self->storeChanged(change);
    });
    playingComment_.clear();
    renderer_ = std::make_shared<DetailKindRenderer>(*this);
    // The renderer needs a weak pointer to itself for renderer(), and its constructor cannot
    // supply one because the shared pointer does not exist yet. Without this call renderer() would
    // return an empty pointer.
    renderer_->setSelf(renderer_);
    // This first call makes just the bare table and returns. The header and footer are attached by
    // the next call, which comes with the first page of comments or from openedOffline().
    initmytableview();
    initButtomView();
    createButtomToolView();
    // Comes after the table is made: when the request cannot be sent, openedOffline() runs inside
    // this call, and its initmytableview() builds the header only if the table already exists.
    getLikeAndCommentCount();

    auto& centre = NotificationCenter::defaultCenter();
    observers_.push_back(centre.addObserver(kToStopDetailsRecord, [weak](const Notification&) {
        if (auto self = weak.lock()) self->toStopDetailsRecord();
    }));
    observers_.push_back(centre.addObserver(kToStopDetailsAudio, [weak](const Notification&) {
        if (auto self = weak.lock()) self->toStopDetailsAudio();
    }));
    observers_.push_back(
        centre.addObserver(VoicePlayer::kToShowDetailsProgress, [weak](const Notification& notification) {
            if (auto self = weak.lock()) self->toShowDetailsProgress(notification);
        }));
}

void MVTDetailsViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    hideKeyboard();
    if (myFaceView_) myFaceView_->setHidden(true);
    if (messageTextView_) messageTextView_->resignFirstResponder();
}

void MVTDetailsViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    auto weak = weakAs<MVTDetailsViewController>();
    // Paired with stop() in viewWillDisappear(), so the input bar moves with the keyboard while
    // this screen is in front and not for another screen's keyboard.
    keyboardFollower_.follow(weak, &MVTDetailsViewController::messageTextView_, &MVTDetailsViewController::sitInputBarOn);
}

void MVTDetailsViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    closeInput();
    keyboardFollower_.stop();
    // A take does not go on behind the next screen.
    talk_->leave();
}

// Shows the text on the screen if it is still in a window, and otherwise over the window, so a
// result that arrives after the user has left is still seen. The tests run in this order so that a
// null screen is not dereferenced and view() is not asked for before the view is loaded.
void MVTDetailsViewController::tell(MVTDetailsViewController* screen, const std::string& text) {
    if (screen && screen->isViewLoaded() && screen->view()->window()) screen->shareResult(text);
    else showWindowToast(text);
}

void MVTDetailsViewController::openedOffline() {
    // The header and footer come from the item as the opener passed it.
    showHUDWithBool(false);
    initmytableview();
    banner(shell::NetworkMessageNoNetwork);
}

// First of the two loading steps: the item's state, then its comments through initData(). The
// progress display raised here stays up across both and comes down in pageLoaded(), in
// openedOffline() or when the item turns out to be gone.
void MVTDetailsViewController::getLikeAndCommentCount() {
    showHUDWithBool(true);
    auto weak = weakAs<MVTDetailsViewController>();
    const bool sent = PostReads::readItemState(
        itemKey(), 0, kDetailsMaxReplyBytes, [weak](const PostReads::ItemState& state) {
            if (auto self = weak.lock()) self->stateRead(state);
        });
    if (!sent) openedOffline();
}

void MVTDetailsViewController::stateRead(const PostReads::ItemState& state) {
    using Kind = PostReads::ItemState::Kind;
    if (state.kind == Kind::Gone) {
        // The store took the item out of the cache and out of every list, the opener's too.
        auto alert = AlertView::make("该动态已被删除", "", weakAs<AlertViewDelegate>(), "知道了");
        // The tag is how alertViewClickedButtonAtIndex() recognises this alert; its button, index
        // 0, leaves the screen.
        alert->setTag(kDeletedAlertTag);
        alert->show();
        showHUDWithBool(false);
        // Ends the loading here, so no comments are requested for a deleted item.
        return;
    }
    // An unclear answer keeps the item and says the request failed; the comments load
    // whatever the state said.
    if (state.kind == Kind::Unclear) banner(shell::NetworkMessageFailed);
    if (state.kind == Kind::Present) {
        HCStr_ = state.content;
        SHStr_ = state.shareContent;
        // A reply without names keeps the ones already held.
        if (state.praiserNames) nameString_ = *state.praiserNames;
        // The label follows the item as the store holds it, not a field of the reply.
        if (buttomLa_) buttomLa_->setText(item().loved ? "已赞" : "赞");
    }
    initData();
}

void MVTDetailsViewController::initData() {
    auto weak = weakAs<MVTDetailsViewController>();
    const bool sent = PostPages::loadComments(
        comments_, itemKey(), kPageSize, 0, kDetailsMaxReplyBytes, [weak](const PageResult& page) {
            if (auto self = weak.lock()) self->pageLoaded(page);
        });
    if (!sent) openedOffline();
}

// Ends a page request, whether or not its rows were taken. A page that was not taken leaves the
// footer as it stands, so a button that was enabled can be tapped again.
void MVTDetailsViewController::pageLoaded(const PageResult& page) {
    showHUDWithBool(false);
    // Goes before the footer is set: on the first page this call runs creatFooterView(), and the
    // title and enabled state have to be applied to the button made there.
    initmytableview(page.change);
    // A page that brought no rows ends the list. Otherwise the number received decides: kPageSize
    // - 1 comments mean the end, while exactly kPageSize keep the button enabled, since more may
    // follow. If that full page was the last, the next tap brings no rows and disables it.
    if (page.taken && page.rows == 0) showClickMore(false);
    else if (page.taken) showClickMore(page.received >= std::size_t(kPageSize));
}

void MVTDetailsViewController::storeChanged(const PostChange& change) {
    if (!isViewLoaded()) return;
    // These locals hide the member item(), which is why the call below is written this->item().
    const bool item = change.names(itemKey());
    const bool comments = change.in(*comments_).any();
    if (!item && !comments) return;
    if (item && headView_) {
        // The counts and praise the header shows, as the store has them now.
        changeCommentCountFrameWith(this->item().commentCount);
        showPraise();
        // A vote changes what the kind view draws, so the header is rebuilt; for other changes
        // updating the count and the praise is enough.
        if (change.kind == PostChange::Kind::Voted) reloadHeadView();
    }
    if (comments && mytableview_) mytableview_->reloadData();
}

// Works in two stages. Without a table it creates one and returns; with a table it builds the
// header and footer once, attaches them and redraws the rows according to `moved`. It can
// therefore be called after every page without making the views again.
void MVTDetailsViewController::initmytableview(const ListChange& moved) {
    replyId_.clear();
    if (!mytableview_) {
        const double W = view()->bounds().width();
        mytableview_ = myTableView::make({0, 0, W, screenHeight() - 118}, TableViewStyle::Plain);
        mytableview_->setBackgroundColor(Color::clear());
        mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        mytableview_->setBackgroundView(nullptr);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(mytableview_);
        return;
    }
    if (!headView_) {
        createHeadView();
        creatFooterView();
    }
    mytableview_->setTableFooterView(footerBtn_);
    mytableview_->setTableHeaderView(headView_);
    shell::redrawMoved(*mytableview_, moved);
}

// Sets the footer to offer another page or to say that everything is loaded; in the second case
// the button is also disabled, so it cannot ask for more. Creates the footer if no one has yet.
void MVTDetailsViewController::showClickMore(bool more) {
    if (!footerBtn_) creatFooterView();
    footerBtn_->setEnabled(more);
    footerBtn_->setTitle(more ? localized("点击加载更多") : localized("已加载全部"));
}

void MVTDetailsViewController::showHUDWithBool(bool show) {
    if (!show) {
        if (HUD_) HUD_->hide(true);
        return;
    }
    // A display left from an earlier request is removed first, so repeated calls do not stack
    // several over the view.
    if (HUD_) HUD_->removeFromSuperview();
    HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
}

void MVTDetailsViewController::shareResult(const std::string& text) {
    toastLabel_ = showDetailsToast(*view(), 5, text);
}

// Returns true when the caller must drop its action because the account has no class; the join
// alert is then already on screen and its answer arrives in alertViewClickedButtonAtIndex().
bool MVTDetailsViewController::needsClass() {
    if (!MVTPublicMethod::isUnClassId()) return false;
    MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
    return true;
}

void MVTDetailsViewController::chooseNamed(const Person& user) {
    // System authors have no page to open, so a tap on their avatar does nothing.
    if (user.role == "system") return;
    auto space = shell::openTimeSpace(user);
    if (!space) return;
    space->view()->setAccessibilityValue("push");
    if (auto* navigation = navigationController()) navigation->pushViewController(space, true);
}

void MVTDetailsViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kDeletedAlertTag && index == 0) {
        goback();
        return;
    }
    if (alert.tag() == kDeleteAlertTag && index == 0) {
        toDeleteInfo();
        return;
    }
    // Here the confirming button is index 1, unlike the item's alerts above and below, which act
    // on index 0.
    if (alert.tag() == kDeleteCommentAlertTag && index == 1) {
        const std::size_t row = std::size_t(selectIndex_);
        // The list may have become shorter while the alert was open, so the row is checked again.
        // A negative selectIndex_ fails this test too, because the conversion to size_t makes it a
        // huge number.
        if (row < comments_->size()) toSendDeleteCellWith(comments_->idAt(row).id);
        return;
    }
    if (alert.tag() == kDeletedPostAlertTag && index == 0) {
        goback();
        return;
    }
    if (alert.tag() == kJoinClassAlertTag) MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

void MVTDetailsViewController::goback() {
    // Dropped before the player is touched, since the screen is going away and has no more use for
    // these handlers.
    observers_.clear();
    auto player = VoicePlayer::shared();
    // The item's own voice is recognised by its selected button; toSendVedio() deselects that
    // button when a comment's voice takes over.
    const bool ownVoicePlays = recordBtn_ && recordBtn_->isSelected();
    // The view's accessibility hint serves as a mark of who opened the screen. From the feed, just
    // a comment's voice is stopped; from elsewhere, the item's own voice stops as well.
    if (view()->accessibilityHint() == "feed") {
        // The list shows the item's own voice in its row: that one keeps playing.
        if (!player->nowPlayPath().empty() && !ownVoicePlays && isCommentVedio_) player->stopPlayAudio();
    } else if (ownVoicePlays || isCommentVedio_) {
        player->stopPlayAudio();
    }
    // The tag tells how the screen was presented: a modal one has to be dismissed, and the others
    // are popped from the navigation stack.
    if (view()->tag() == kModalTag) {
        dismissViewController(true);
        return;
    }
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// ---- Comment table

int MVTDetailsViewController::numberOfRowsInSection(TableView&, int) { return comments_ ? int(comments_->size()) : 0; }

// Reuses a cell or makes one, then fills it from the store's list. A row beyond the end of
// comments_ gets the cell without a fill instead of a read outside the list.
std::shared_ptr<TableViewCell> MVTDetailsViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTCommentCell>(tableView.dequeueReusableCellWithIdentifier(MVTCommentCell::kReuseIdentifier));
    if (!cell) cell = MVTCommentCell::make();
    cell->setDelegate(weakAs<MVTCommentCellDelegate>());
    cell->setTag(indexPath.row);
    const std::size_t row = std::size_t(indexPath.row);
    if (row < comments_->size()) {
        // Compared by id, so the playing mark stays with its comment when rows are added or
        // removed above it.
        const bool playing = !playingComment_.empty() && comments_->idAt(row).id == playingComment_;
        cell->reloadDataWithDic(comments_->at(row), playing ? "1" : "0");
    }
    return cell;
}

double MVTDetailsViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    // The cell sizes itself while it is filled, so the height comes from filling one and reading
    // its frame. Measuring and drawing share the same code and cannot disagree, at the price of
    // one extra fill for each row measured.
    return cellForRowAtIndexPath(tableView, indexPath)->frame().height();
}

void MVTDetailsViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Asked before anything is opened, so an account without a class sees the join alert and no
    // reply starts.
    if (needsClass()) return;
    closeInput();
    selectWhichCell(indexPath.row);
}

// ---- Comment and reply actions

void MVTDetailsViewController::toSendCommentForDynamic() {
    if (needsClass()) return;
    buttomToolView_->setHidden(true);
    messageTextView_->setText("");
    commentName_.clear();
    replyId_.clear();
    const bool voice = UserDefaults::standard().boolForKey(kIsTextKey);
    if (isFeed()) {
        if (!voice) {
            // Selected first, because vedioClick() runs with the button in this state.
            vedioBt_->setSelected(true);
            vedioClick();
        }
    } else if (!voice) {
        messageTextView_->becomeFirstResponder();
    }
    // A comment on the item itself answers no one: this clears the reply target and, if the "reply
    // to" bar is showing, hides it and gives its 30 points back to the table.
    toSender();
}

void MVTDetailsViewController::toSendCommentOtherPersonWith(const Post& comment) {
    messageTextView_->setText("");
    commentName_ = comment.author.name;
    // The id is what ties the next comment to the one being answered; the name above is for
    // display in the bar.
    replyId_ = comment.id;
    if (!UserDefaults::standard().boolForKey(kIsTextKey)) {
        if (isFeed()) {
            vedioBt_->setSelected(true);
            vedioClick();
        } else {
            messageTextView_->becomeFirstResponder();
        }
    } else {
        // Must run before the frames are set, because it creates whomView_ on first use.
        toWhom();
        const double W = view()->bounds().width();
        // Room is left for the input bar (54) and the reply bar (30). On a 667 point screen top is
        // 667 - 64 - 54 - 30 = 519: the table ends at 519, the reply bar spans 521 to 551 and the
        // input bar 547 to 601.
        const double top = screenHeight() - 64 - 54 - 30;
        mytableview_->setFrame({0, 0, W, top});
        whomView_->setFrame({0, top + 2, W, 30});
        buttomView_->setFrame({0, top + 30 - 2, W, 54});
    }
    buttomToolView_->setHidden(true);
}

void MVTDetailsViewController::toWhom() {
    const double W = view()->bounds().width();
    // The bar is built once and kept; later calls just change the name in its label, found again
    // by tag 1, and show it.
    if (!whomView_) {
        whomView_ = std::make_shared<View>(Rect(0, 0, W, 30));
        whomView_->setBackgroundColor(Color::white(0.961));
        auto label = std::make_shared<Label>(Rect(10, 5, W - 60, 20));
        label->setBackgroundColor(Color::clear());
        label->setFont(Font::systemFontOfSize(13));
        label->setTextColor(Color::white(0.333));
        label->setTag(1);
        whomView_->addSubview(label);
        auto close = std::make_shared<Button>(Rect(W - 40, 0, 40, 30));
        close->setTitle(" X ");
        close->setTitleColor(Color::white(0.333));
        auto weak = weakAs<MVTDetailsViewController>();
        close->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            // Closing the bar turns the reply back into a comment on the item.
            if (auto self = weak.lock()) self->toSender();
        });
        whomView_->addSubview(close);
        view()->addSubview(whomView_);
    }
    if (auto label = std::dynamic_pointer_cast<Label>(whomView_->viewWithTag(1)))
        label->setText(post::fill(localized("回复%@:"), {commentName_}));
    whomView_->setHidden(false);
}

void MVTDetailsViewController::toSender() {
    commentName_.clear();
    replyId_.clear();
    // The visibility test keeps the height right when this runs repeatedly: a table of 519 points
    // grows to 549 once, and a second call finds the bar hidden and leaves the frame alone.
    if (whomView_ && !whomView_->isHidden()) {
        Rect frame = mytableview_->frame();
        frame.size.height += 30;
        mytableview_->setFrame(frame);
        whomView_->setHidden(true);
    }
}

// ---- Comment voices

void MVTDetailsViewController::toSendVedio(const std::optional<std::string>& resourceId, int row) {
    auto player = VoicePlayer::shared();
    // No id means stop: the player halts and the row loses its playing mark, with nothing new
    // started.
    if (!resourceId) {
        player->stopPlayAudio();
        isCommentVedio_ = false;
        if (row >= 0 && comments_->idAt(std::size_t(row)).id == playingComment_) playingComment_.clear();
        return;
    }
    const std::string id = *resourceId;
    // The id is turned into a file path by returnAudioPath(), so one that is not a plain name is
    // ignored here, before the voice now playing is disturbed.
    if (!post::isPlainName(id)) return;
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    stopCommentRow();
    // Set after the stop above, because toStopDetailsRecord() resets this flag and would undo it
    // if the stop led there.
    isCommentVedio_ = true;
    CommentVedioTag_ = row;
    // Takes the screen as an argument instead of capturing it, so the same steps serve a file
    // already present and one that arrives later. The id and row are copied, as this call will
    // have returned by then.
    auto play = [id, row](MVTDetailsViewController& self) {
        auto player = VoicePlayer::shared();
        self.nowPlay_ = 2;
        if (self.recordBtn_) self.recordBtn_->setSelected(false);
        if (self.loadView_) self.loadView_->setHidden(true);
        player->setNowPlayPage(VoicePlayer::VoicePageDetails);
        player->toSetAudio(returnAudioPath(id), "");
        player->setNowPlayId(id);
        // The list can shrink during a download; the voice then still plays, but no row is marked.
        if (row >= 0 && std::size_t(row) < self.comments_->size()) {
            self.playingComment_ = self.comments_->idAt(std::size_t(row)).id;
            if (self.mytableview_)
                self.mytableview_->reloadRowsAtIndexPaths({{0, row}}, TableViewRowAnimation::None);
        }
    };
    // A voice already on disk starts at once, without a request.
    if (MVTPublicMethod::fileExistsAtPath(returnAudioPath(id))) {
        play(*this);
        return;
    }
    downloadVoice(id, play);
}

void MVTDetailsViewController::stopCommentRow() {
    if (playingComment_.empty()) return;
    // The row is looked up from the id now, since it may have moved since playback began; a
    // negative result means the comment is no longer in the list and there is no row to redraw.
    const int row = comments_->rowOf(playingComment_);
    // Cleared before the reload, because the redrawn cell compares its id with this field and
    // would otherwise show itself as playing again.
    playingComment_.clear();
    if (mytableview_ && row >= 0) mytableview_->reloadRowsAtIndexPaths({{0, row}}, TableViewRowAnimation::None);
}

// Returns the screen to its silent state for either kind of voice, the item's own or a comment's.
// The header's views are tested one by one because the notification can come before they are
// built.
void MVTDetailsViewController::toStopDetailsRecord() {
    isCommentVedio_ = false;
    stopCommentRow();
    nowPlay_ = 0;
    if (recordBtn_) {
        recordBtn_->setSelected(false);
        setRecordBtnWith(false);
    }
    if (loadView_) {
        loadView_->stopAnimating();
        loadView_->setHidden(true);
    }
    // A stopped voice starts again from its beginning: the slider and the time go back.
    if (prossSlider_) prossSlider_->setValue(0.005);
    if (currentLa_) currentLa_->setText("00:00");
}

// Both stop notifications have the same effect here.
void MVTDetailsViewController::toStopDetailsAudio() { toStopDetailsRecord(); }
