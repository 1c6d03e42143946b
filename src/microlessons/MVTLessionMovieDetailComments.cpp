// The comment side of the lesson detail screen: the list in the 评论 tab, the input bar on
// the keyboard, replies, deleting one's own comment and the join-a-class guard.
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "microlessons/LessonStore.h"
#include "microlessons/LessonReads.h"
#include "microlessons/LessonActions.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "details/MVTCommentCell.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

Size commentScreenSize() { return Screen::mainScreen().bounds().size; }

// The pause between filling the list and closing the pull-down header; initPointTableView starts
// it on every pass.
constexpr double kDoneLoadingDelay = 0.05;
constexpr double kBarAnimation = 0.3;
constexpr int kCatcherTag = 222;
constexpr int kWhomLabelTag = 111;

// The input field's delegate, kept apart from the screen so that the screen has one
// scroll-view delegate (its comment list's).
class LessonCommentFieldDelegate : public TextViewDelegate {
public:
    explicit LessonCommentFieldDelegate(std::weak_ptr<MVTLessionMovieDetailViewController> screen)
        : screen_(std::move(screen)) {}
    // Once the screen is gone every edit is let through; while it lives, the screen decides, since
    // Return there means send.
    bool textViewShouldChangeText(TextView& view, Range, const std::string& replacement) override {
        auto screen = screen_.lock();
        return !screen || screen->textViewShouldChangeText(view, replacement);
    }

private:
    std::weak_ptr<MVTLessionMovieDetailViewController> screen_;
};

}  // namespace

// Asks for the comments of the lesson in movieDic_. The lesson's number is noted before the
// request goes out, so ChangeDetailViewShow, finding the same number later, shows the list in hand
// instead of asking again.
void MVTLessionMovieDetailViewController::initPointArray() {
    micResourceId_ = movieDic_.resourceNumber();
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    const LessonSent sent = LessonReads::loadComments(
        movieDic_.id, isOpenLesson(), [weak](const LessonRead<std::vector<LessonComment>>& read) {
            auto self = weak.lock();
            if (!self) return;
            // The overlay comes down before the reply is judged, so an outdated or failed reply
            // cannot leave it standing.
            self->showWaitingOverlay(false);
            // An outdated reply leaves the list alone. A failed one redraws the comments already
            // held, and that redraw also closes the pull-down header.
            if (!read.current) return;
            if (read.failed)
                self->initPointTableView();
            else
                self->showComments(read.value);
        });
    if (sent == LessonSent::NoAddress) {
        // A lesson without a usable id has no comments to ask for: the list stays empty.
        initPointTableView();
    } else if (sent == LessonSent::Offline) {
        // Lowers the flag that reloadTableViewDataSource raised, so that a pull made without a
        // network does not count as still loading.
        reloading_ = false;
        shell::showNetworkMessage(0);
    } else {
        showWaitingOverlay(true);
    }
}

// Takes over a whole new list, either from this screen's own read or from lessonChanged when the
// store reports new comments.
void MVTLessionMovieDetailViewController::showComments(const std::vector<LessonComment>& comments) {
    pointArray_ = comments;
    if (!pointArray_.empty()) {
        movieInfoLabel_->removeFromSuperview();
        initPointTableView();
    } else {
        movieInfoLabel_->setText(localized("暂无评论"));
        // The list is set up before the "暂无评论" label is added: initPointTableView takes that label
        // off its parent, so the other order would lose it.
        initPointTableView();
        pointTableView_->addSubview(movieInfoLabel_);
    }
}

// Builds the comment list on the first call and only reloads it afterwards, then puts it back into
// the detail area, from which a tab change removes it. Without a detail area it does nothing. Each
// full pass also schedules the end of the pull-down loading, so both fresh and failed reads finish
// here.
void MVTLessionMovieDetailViewController::initPointTableView() {
    if (!movieDetailView_) return;
    movieInfoLabel_->removeFromSuperview();
    const double W = commentScreenSize().width;
    if (pointTableView_) {
        pointTableView_->reloadData();
    } else {
        // The top 40 points belong to the tab row, and the list gets the rest: a detail area 300
        // points high leaves 260.
        pointTableView_ =
            myTableView::make({0, 40, W, movieDetailView_->bounds().height() - 40}, TableViewStyle::Plain);
        pointTableView_->setDataSource(weakAs<TableViewDataSource>().lock());
        pointTableView_->setDelegate(weakAs<TableViewDelegate>().lock());
        // An invisible header keeps the rows clear of the write button, which lies in the list
        // itself and scrolls with it. With the button 35 points high the header is 45.
        auto spacer = std::make_shared<View>(Rect{0, 0, W, commentBut_->frame().height() + 10});
        spacer->setHidden(true);
        pointTableView_->setTableHeaderView(spacer);
        pointTableView_->addSubview(commentBut_);
        pointTableView_->setBackgroundColor(Color::clear());
        pointTableView_->setSeparatorColor(Color::clear());
        pointTableView_->reloadData();
        // The offset equals the header's 45 points, so the list opens at its first comment with
        // the write button scrolled out above. This happens only when the list is built; a later
        // reload leaves the reader's place.
        pointTableView_->setContentOffset({0, 45});
    }
    movieDetailView_->addSubview(pointTableView_);
    if (!refreshHeaderView_) addRefreshHeader(*pointTableView_, weakAs<EGORefreshTableHeaderDelegate>());
    else refreshHeaderView_->refreshLastUpdatedDate();
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    RunLoop::main().performAfter(kDoneLoadingDelay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTLessionMovieDetailViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(pointTableView_.get()); }

void MVTLessionMovieDetailViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTLessionMovieDetailViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

// Called for a pull on the list: the flag goes up first because initPointArray may lower it again
// at once when there is no network.
void MVTLessionMovieDetailViewController::reloadTableViewDataSource() {
    reloading_ = true;
    initPointArray();
}

int MVTLessionMovieDetailViewController::numberOfSectionsInTableView(TableView&) { return 1; }

int MVTLessionMovieDetailViewController::numberOfRowsInSection(TableView&, int) { return int(pointArray_.size()); }

std::shared_ptr<TableViewCell> MVTLessionMovieDetailViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                         const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTCommentCell>(
        tableView.dequeueReusableCellWithIdentifier(MVTCommentCell::kReuseIdentifier));
    if (!cell) cell = MVTCommentCell::make();
    cell->setBackgroundColor(Color::clear());
    cell->setTag(indexPath.row);
    cell->setSelected(false);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->reloadDataWithDic(Post::fromJson(pointArray_.at(std::size_t(indexPath.row)).cellRow()), "");
    return cell;
}

// Finds the height by filling a spare cell and reading the frame it ends up with. The cell must be
// filled exactly as in cellForRowAtIndexPath, or rows and contents would differ in height.
double MVTLessionMovieDetailViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    auto cell = MVTCommentCell::make();
    cell->reloadDataWithDic(Post::fromJson(pointArray_.at(std::size_t(indexPath.row)).cellRow()), "");
    return cell->frame().height();
}

// A row outside the list counts as not one's own, which matters because the remembered row may
// outlive a reload that shortened the list. With nobody signed in, the comparison is made with an
// empty user id.
bool MVTLessionMovieDetailViewController::isOwnComment(int row) const {
    if (row < 0 || std::size_t(row) >= pointArray_.size()) return false;
    return pointArray_[std::size_t(row)].isOwnBy(MVTAccount::sharedInstance().userId().value_or(""));
}

// Keeps the name, id and row of the tapped comment for the steps that follow: the name for the
// reply strip, the id for a reply or a delete, the row for the ownership check.
void MVTLessionMovieDetailViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (std::size_t(indexPath.row) >= pointArray_.size()) return;
    const LessonComment& comment = pointArray_[std::size_t(indexPath.row)];
    commentName_ = comment.name;
    replyId_ = comment.id;
    didSelectRow_ = indexPath.row;
    selectWhichCell(indexPath.row);
}

void MVTLessionMovieDetailViewController::selectWhichCell(int row) {
    std::vector<std::string> buttons = {localized("回 复"), localized("评 论")};
    // Delete goes last so that reply stays 0 and comment stays 1 whether or not it is offered;
    // actionSheetClickedButtonAtIndex relies on these positions.
    if (isOwnComment(row)) buttons.push_back(localized("删 除"));
    auto sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取 消"), "", buttons);
    sheet->showInView(view().get());
}

void MVTLessionMovieDetailViewController::actionSheetClickedButtonAtIndex(ActionSheet&, long index) {
    if (index == 0) {
        isRe_ = true;
        // A reply starts with an empty field, while a plain comment gets back the draft that
        // hideKeyboard kept.
        commentString_.clear();
        showCommentMessageTextView();
    } else if (index == 1) {
        isRe_ = false;
        // The ownership check is repeated for index 2, because on someone else's comment the sheet
        // had no delete button and that index does not mean delete.
        showCommentMessageTextView();
    } else if (index == 2 && isOwnComment(didSelectRow_)) {
        alert("", localized("确认删除？"), kDeleteAlertTag, localized("取消"), {localized("确定")});
    }
}

// The tag tells the delete question from the other alerts. Only its button 1, the confirming one,
// deletes; alerts with another tag go on to the join-a-class handler.
void MVTLessionMovieDetailViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kDeleteAlertTag) {
        if (index == 1) toSendDeleteCellWith(replyId_);
        return;
    }
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

// Opens the input bar, or the join-a-class alert when the user has no class. Bar and field are
// made anew each time, so the earlier bar is taken off first and would otherwise stay underneath.
// The bar starts 100 points above the bottom and sitCommentBarOn moves it once the keyboard's
// frame is known.
void MVTLessionMovieDetailViewController::showCommentMessageTextView() {
    if (MVTPublicMethod::isUnClassId()) {
        lastAlert_ = MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    const Size screen = commentScreenSize();
    if (buttomView_) buttomView_->removeFromSuperview();
    buttomView_ = std::make_shared<ImageView>(Image::imageNamed("toolsbarbg"));
    buttomView_->setFrame({0, screen.height - 100, screen.width, 54});
    buttomView_->setUserInteractionEnabled(true);
    buttomView_->setBackgroundColor(Color::clear());
    messageTextView_ = std::make_shared<TextView>(Rect{5, 13, screen.width - 10, 32});
    messageTextView_->setReturnKeyType(ReturnKeyType::Send);
    if (!fieldDelegate_)
        fieldDelegate_ = std::make_shared<LessonCommentFieldDelegate>(weakAs<MVTLessionMovieDetailViewController>());
    messageTextView_->setDelegate(fieldDelegate_);
    messageTextView_->setBorderWidth(0.5);
    messageTextView_->setBorderColor(Color::gray());
    messageTextView_->setCornerRadius(15);
    messageTextView_->setClipsToBounds(true);
    messageTextView_->setFont(Font::systemFontOfSize(16));
    messageTextView_->setTextAlignment(TextAlignment::Left);
    buttomView_->addSubview(messageTextView_);
    view()->addSubview(buttomView_);
    // Cleared before the field gets the focus, so that the first sitCommentBarOn for this new
    // field puts the kept draft into it.
    barTookKeptText_ = false;
    keyboardFollower_.focus(*messageTextView_);
}

void MVTLessionMovieDetailViewController::keyboardWillShow(const Notification& notification) {
    sitCommentBarOn(keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey));
}

// Places the bar for the given keyboard frame. It can run several times for one bar, for instance
// when the keyboard changes height, so each step must bear repeating: the catcher is made once,
// and the draft is put in once.
void MVTLessionMovieDetailViewController::sitCommentBarOn(const Rect& keyboard) {
    if (!buttomView_ || !messageTextView_) return;
    const Size screen = commentScreenSize();
    if (!touchDownView_) {
        // A clear button over the upper part of the screen closes the bar on touch. On a screen
        // 568 points high it covers the top 238, which leaves the bar and keyboard below it open
        // to touches.
        auto catcher = std::make_shared<Button>(Rect{0, 0, screen.width, screen.height - 330});
        catcher->setBackgroundColor(Color::clear());
        catcher->setTag(kCatcherTag);
        auto weak = weakAs<MVTLessionMovieDetailViewController>();
        catcher->addTarget(ControlEventTouchDown, [weak](Control&) {
            auto self = weak.lock();
            if (!self) return;
            if (self->messageTextView_) self->messageTextView_->resignFirstResponder();
            self->hideKeyboard();
        });
        touchDownView_ = catcher;
    }
    view()->addSubview(touchDownView_);
    touchDownView_->setHidden(false);
    // Only the first pass fills the field; a later one would overwrite what has been typed since
    // with the old draft.
    if (!barTookKeptText_) messageTextView_->setText(commentString_);
    barTookKeptText_ = true;
    const double y = keyboard.y();
    auto bar = buttomView_;
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    // The bar's top goes 118 points above the keyboard's: with the keyboard at 352 the bar runs
    // from 234 to 288. The animation holds this bar itself, so replacing buttomView_ meanwhile
    // does not redirect it.
    animate(kBarAnimation, [bar, y, screen] { bar->setFrame({0, y - 118, screen.width, 54}); },
            [weak](bool) {
                // The reply strip waits for the animation to end, because toWhom takes its place
                // from the bar's final frame.
                if (auto self = weak.lock(); self && self->isRe_) self->toWhom();
            });
}

// Shows whom the reply is for, in a strip just above the bar. With the bar at 234 the strip runs
// from 209 to 239, its last 5 points overlapping the bar. An earlier strip is removed first, as a
// second keyboard frame brings a second call.
void MVTLessionMovieDetailViewController::toWhom() {
    if (whomView_) whomView_->removeFromSuperview();
    const double W = commentScreenSize().width;
    whomView_ = std::make_shared<View>(Rect{0, buttomView_->frame().y() - 25, W, 30});
    whomView_->setBackgroundColor(Color::rgb255(220, 223, 226));
    auto label = std::make_shared<Label>(Rect{15, 2, 150, 25});
    label->setTag(kWhomLabelTag);
    label->setBackgroundColor(Color::clear());
    label->setText(localized("回复") + commentName_ + ":");
    whomView_->addSubview(label);
    auto cancel = std::make_shared<Button>(Rect{275, 0, 40, 30});
    cancel->setTitle(" X ");
    cancel->setCornerRadius(2);
    cancel->setClipsToBounds(true);
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    cancel->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSender();
    });
    whomView_->addSubview(cancel);
    view()->addSubview(whomView_);
    // While the strip shows, a touch on it must not close the bar.
    if (touchDownView_) touchDownView_->setFrame({0, 0, W, commentScreenSize().height - 357});
}

// Turns the reply into a plain comment: the bar and the typed words stay, but sendButton will no
// longer attach a reply id. The catcher grows back to its size without the strip.
void MVTLessionMovieDetailViewController::toSender() {
    commentName_.clear();
    replyId_.clear();
    isRe_ = false;
    if (whomView_) whomView_->setHidden(true);
    if (touchDownView_) touchDownView_->setFrame({0, 0, commentScreenSize().width, commentScreenSize().height - 330});
}

// Keeps the field's text as the draft, then slides bar and strip off the bottom. Tab changes and
// turning the handset call it too, even when no bar was ever opened, hence the null checks.
void MVTLessionMovieDetailViewController::hideKeyboard() {
    if (messageTextView_) commentString_ = messageTextView_->text();
    if (touchDownView_) touchDownView_->setHidden(true);
    auto bar = buttomView_;
    auto strip = whomView_;
    const Size screen = commentScreenSize();
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    animate(
        kBarAnimation,
        [bar, strip, screen] {
            if (bar) bar->setFrame({0, screen.height, screen.width, bar->frame().height()});
            if (strip) strip->setFrame({0, screen.height, screen.width, strip->frame().height()});
        },
        [weak, strip](bool) {
            auto self = weak.lock();
            if (!self || !strip) return;
            strip->removeFromSuperview();
            // A new strip may have been made during the 0.3 s of the slide, so the member is
            // cleared only if it still names the strip that slid out.
            if (self->whomView_ == strip) self->whomView_.reset();
        });
}

// Return is the send key: a lone line break sends and is refused as text. A longer replacement
// that merely contains a line break is let in like any other.
bool MVTLessionMovieDetailViewController::textViewShouldChangeText(TextView& textView, const std::string& replacement) {
    if (replacement != "\n") return true;
    sendButton();
    // Needed for the empty message, where sendButton returns before it hides anything; after a
    // real send this second call has little left to do.
    hideKeyboard();
    textView.resignFirstResponder();
    return false;
}

// Takes the words out of the field, closes the bar and sends. A missing field counts as an empty
// message, so past the check the field is known to exist.
void MVTLessionMovieDetailViewController::sendButton() {
    const std::string message = messageTextView_ ? messageTextView_->text() : std::string();
    if (message.empty()) {
        alert(localized("评论内容不能为空"), "", 0, localized("知道了"));
        return;
    }
    // The field must be emptied before hideKeyboard, which keeps its text as the draft; otherwise
    // the sent words would come back the next time the bar opens.
    messageTextView_->setText("");
    messageTextView_->resignFirstResponder();
    hideKeyboard();
    // The field was emptied above, so the "message" part goes out empty. The comments, once
    // taken, come to every screen of the lesson as the store's change.
    const std::string lessonId = movieDic_.id, replyId = isRe_ ? replyId_ : std::string();
    // The same words while they are on their way are held back by the send path (the first
    // send's outcome tells); other words go once the earlier comment has settled.
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    showHUDWithBool(true);
    LessonActions::sendComment(
        lessonId, isOpenLesson(), message, replyId, messageTextView_->text(),
        [weak](const StoreOutcome& outcome) {
            auto self = weak.lock();
            if (!self) return;
            self->showHUDWithBool(false);
            // Success needs no words here, since the new list arrives through lessonChanged; an
            // outcome that is no longer current is dropped.
            if (outcome.done() || !outcome.current) return;
            // Refused: the service's reason, or, when it gives none, the failure's own words.
            const std::string& reason = outcome.message;
            // A refusal with a reason shows that reason, and one without gets the general text.
            // For other failures tellNotDone goes first, and the general text appears only if it
            // returns false.
            if (outcome.kind == StoreOutcome::Kind::Refused && !reason.empty())
                self->alert(reason, "", 0, localized("知道了"));
            else if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
                self->alert(localized("发送失败,请重新发送"), "", 0, localized("知道了"));
        });
}

void MVTLessionMovieDetailViewController::toSendDeleteCellWith(const std::string& commentId) {
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    auto failed = [weak] {
        if (auto self = weak.lock()) self->alert(localized("删除失败,请重新删除"), "", 0, localized("知道了"));
    };
    // The comment as listed: its removal may tell how an earlier comment of the user ended.
    Json listed;
    // If the list no longer holds the id, the record stays empty and the removal is still asked
    // for by id.
    for (const auto& comment : pointArray_)
        if (comment.id == commentId) listed = comment.raw;
    // The row goes as the store's change, from every screen of the lesson.
    LessonActions::removeComment(movieDic_.id, isOpenLesson(), commentId, listed,
                                 [failed](const StoreOutcome& outcome) {
                                     if (outcome.done() || !outcome.current) return;
                                     // A refusal gets the delete-failed alert directly; any other
                                     // failure gets it only when tellNotDone has told nothing.
                                     if (outcome.kind == StoreOutcome::Kind::Refused ||
                                         !store_action::tellNotDone(outcome))
                                         failed();
                                 });
}

// Receives the store's changes for all lessons and acts only on this one. A bare "sent" needs no
// redraw, a change with comments replaces the list, and whatever remains is treated as the removal
// of one comment.
void MVTLessionMovieDetailViewController::lessonChanged(const LessonChange& change) {
    if (change.lessonId != movieDic_.id) return;
    if (change.kind == LessonChange::Kind::CommentSent) return;
    if (change.kind == LessonChange::Kind::Comments) return showComments(change.comments);
    // The comment goes by its id: the list may have been reloaded since the row was tapped,
    // and the row number may now name another comment.
    auto& comments = pointArray_;
    for (auto it = comments.begin(); it != comments.end(); ++it)
        if (it->id == change.commentId) {
            // Erasing makes the iterator invalid, so the loop has to end here. An id that is not
            // in the list leaves it as it was.
            comments.erase(it);
            break;
        }
    initPointTableView();
}
