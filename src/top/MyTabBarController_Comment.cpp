// The comment bar over every tab and its join-a-class alert (the publish menu uses it too).
#include "top/MyTabBarController.h"

#include "details/PostStore.h"
#include "details/PostComments.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

#include "platform/HttpClient.h"
#include "platform/HttpJsonRequestOperation.h"
#include "platform/Markup.h"
#include "platform/Values.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"


using namespace platform;

namespace {

// Builds and runs the bar with which a user comments on a feed post, and raises the alert that
// takes its place for an account without a class. Opening the bar records the post id and restores
// that post's draft; keyboard frames then move the bar, and the emoticon panel can stand in for
// the keyboard. Sending hands the text to PostComments and closes the bar at once, which files the
// text in commentDrafts_ until an accepting reply removes it. initButtomView has to run before the
// bar is opened, since opening uses its views unchecked.
constexpr double kBarHeight = 50;
constexpr double kFacePanelHeight = 216;
const Color kLineColor = Color::rgb255(217, 222, 216);

double commentScreenWidth() { return Screen::mainScreen().bounds().width(); }

// Fits between the two buttons: on a screen 320 wide it spans 50 to 250, with the emoticon button
// ending at 45 and the send button starting at 260. The height of 32 at 9 centres it in the 50 of
// the bar.
Rect textViewFrame() { return Rect(50, 9, commentScreenWidth() - 120, 32); }

}  // namespace

// ---- Comment bar --------------------------------------------------------------------------

void MyTabBarController::initButtomView() {
    // A second call ends here, so the views and their handlers, and the publish menu built at the
    // end, are made once.
    if (commentBgView_) return;
    auto root = view();
    const double width = commentScreenWidth();
    // The handlers are kept by views this controller owns; a strong pointer in them would form a
    // cycle and the controller would never be freed.
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());

    // A clear button over the whole screen catches taps beside the bar. It is added to the root
    // before the bar, so it lies beneath it and the bar's own buttons still get their taps.
    if (!commentBgBtn_) {
        commentBgBtn_ = std::make_shared<Button>(Rect(0, 0, width, Screen::mainScreen().bounds().height()));
        commentBgBtn_->setBackgroundColor(Color::clear());
        commentBgBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->closeComment();
        });
        root->addSubview(commentBgBtn_);
        commentBgBtn_->setHidden(true);
    }

    // Starts just below the view's bottom edge, the same place closeComment slides it to, so the
    // bar enters by moving up.
    commentBgView_ = std::make_shared<View>(Rect(0, root->bounds().height(), width, kBarHeight));
    commentBgView_->setBackgroundColor(Color::rgb255(246, 248, 245));
    auto line = std::make_shared<View>(Rect(0, 0, width, 0.6));
    line->setBackgroundColor(kLineColor);
    commentBgView_->addSubview(line);

    faceBtn_ = std::make_shared<Button>(Rect(5, 5, 40, 40));
    faceBtn_->setImage(Image::imageNamed("emoji"));
    faceBtn_->setImage(Image::imageNamed("emoji_h"), ControlStateHighlighted);
    faceBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->faceBtClick();
    });
    commentBgView_->addSubview(faceBtn_);

    auto send = std::make_shared<Button>(Rect(width - 60, 14, 50, 30));
    send->setTitle(localized("发送"));
    send->titleLabel()->setFont(Font::systemFontOfSize(14));
    send->setTitleColor(Color::rgb255(85, 85, 85));
    send->setTitleColor(Color::whiteColor(), ControlStateHighlighted);
    send->setBackgroundImage(Image::imageWithColor(Color::rgb255(252, 255, 251)));
    send->setBackgroundImage(Image::imageWithColor(Color::rgb255(65, 166, 219)), ControlStateHighlighted);
    send->setCornerRadius(6);
    send->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSendCommentData();
    });
    commentBgView_->addSubview(send);

    // The return key writes a line break; only the send button sends.
    commentTextView_ = std::make_shared<TextView>(textViewFrame());
    commentTextView_->setReturnKeyType(ReturnKeyType::Send);
    commentTextView_->setBorderWidth(0.6);
    commentTextView_->setBorderColor(kLineColor);
    commentTextView_->setCornerRadius(15);
    commentTextView_->setFont(Font::systemFontOfSize(16));
    commentTextView_->setTextAlignment(TextAlignment::Left);
    commentBgView_->addSubview(commentTextView_);

    root->addSubview(commentBgView_);
    commentBgView_->setHidden(true);
    // Going back with the bar up closes it, as a tap beside it does (the draft is kept).
    commentBgView_->setAccessibilityEscapeAction([weak] {
        if (auto self = weak.lock()) self->closeComment();
    });

    initPublishMenu();
}

void MyTabBarController::showJoinClassAlert() {
    // This controller is passed as the delegate, so the answer comes back through
    // alertViewClickedButtonAtIndex.
    MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
}

void MyTabBarController::toCommentDynamic(const Notification& notification) {
    // Checked before any state changes: without a class the bar stays as it was and no post id is
    // taken.
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    // Set before the draft lookup below, and used again by closeComment and toSendCommentData as
    // the key of the post being commented on.
    commentDynamicId_ = textOf(notification.object);
    keyBoardH_ = 0;
    commentBgBtn_->setHidden(false);
    commentBgView_->setHidden(false);
    // A comment that was not accepted (or a bar closed before sending) comes back for its post.
    auto draft = commentDrafts_.find(commentDynamicId_);
    commentTextView_->setText(draft == commentDrafts_.end() ? "" : draft->second);
    keyboardFollower_.focus(*commentTextView_);
}

void MyTabBarController::keyboardWillShow(const Notification& notification) {
    // The end frame is where the keyboard comes to rest, so the bar can head straight for its
    // final place.
    sitCommentBarOn(keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey));
}

void MyTabBarController::sitCommentBarOn(const Rect& keyboard) {
    keyBoardH_ = keyboard.height();
    // The keyboard and the emoticon panel take the same space at the bottom, so the panel gives
    // way.
    if (myFaceView_) myFaceView_->setHidden(true);
    // A keyboard can appear before the bar has been built; its height is still recorded above.
    if (!commentBgView_) return;
    // At the bottom it lies where the tab bar is, which was laid over it: it comes in front.
    view()->bringSubviewToFront(commentBgView_);
    // In a view 568 high, a keyboard of 216 puts the top at 568 - 50 - 216 = 302. With a height of
    // 0 it is 518, flush with the bottom edge.
    const double top = view()->bounds().height() - kBarHeight - keyBoardH_;
    animate(0.24, [this, top] { commentBgView_->setFrame(Rect(0, top, commentScreenWidth(), kBarHeight)); });
}

void MyTabBarController::faceBtClick() {
    commentTextView_->resignFirstResponder();
    const double height = view()->bounds().height();
    // The bar rests on the panel instead of the keyboard: in a view 568 high its top is 302 and
    // the panel starts at 352. Both places use kFacePanelHeight and must change together.
    commentBgView_->setFrame(Rect(0, height - kBarHeight - kFacePanelHeight, commentScreenWidth(), kBarHeight));
    // Built on the first press and then kept; later presses only show it again. A press while it
    // is visible leaves it up, and sendMessage is the way back to the keyboard.
    if (!myFaceView_) {
        myFaceView_ = std::make_shared<MVTFacialView>();
        myFaceView_->initWithFrame(Rect(0, height - kFacePanelHeight, commentScreenWidth(), kFacePanelHeight));
        myFaceView_->setDelegate(std::static_pointer_cast<MyTabBarController>(shared_from_this()));
        view()->addSubview(myFaceView_);
        myFaceView_->setHidden(true);
    }
    if (myFaceView_->isHidden()) myFaceView_->setHidden(false);
}

void MyTabBarController::selectedFacialView(const std::string& token) {
    // The token goes at the end of the text, wherever the cursor stands.
    commentTextView_->setText(commentTextView_->text() + token);
}

void MyTabBarController::sendMessage() {
    // Despite the name nothing is sent here: the panel's callback puts the panel away and returns
    // to typing, with the text untouched.
    if (myFaceView_) myFaceView_->setHidden(true);
    keyboardFollower_.focus(*commentTextView_);
}

void MyTabBarController::toSendCommentData() {
    // The stripped copy serves only to test for emptiness: " \n " counts as empty and raises the
    // alert, while "a b" is sent with its space. Other white space, such as a tab, counts as
    // content.
    const std::string text = commentTextView_->text();
    std::string bare;
    for (char c : text)
        if (c != ' ' && c != '\n') bare += c;
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    if (bare.empty()) {
        AlertView::make("", "内容不能为空", weak, localized("确定"))->show();
        return;
    }

    // Copied because the user may open the bar for another post before the reply arrives; the
    // reply must settle the draft of the post it was sent for.
    const std::string dynamicId = commentDynamicId_;
    // A comment the service did not store (or that no request could carry) is said so: the
    // bar is already closed and the typed text would otherwise vanish without a word.
    auto tellFailure = [weak] {
        if (auto self = weak.lock()) {
            auto alert = AlertView::make("", localized("评论失败，请稍后再试"), weak, localized("确定"));
            alert->setTag(int(kCommentFailedAlertTag));
            alert->show();
        }
    };
    CommentDraft draft;
    draft.text = text;
    // The store keeps the comment on the post, in the user's cached copy and in every list
    // that shows it.
    PostComments::send(
        "feed", dynamicId, draft, [weak, dynamicId, text, tellFailure](const StoreOutcome& outcome) {
            auto self = weak.lock();
            if (!self) return;
            // The overlay goes whatever the outcome, before success and failure part ways.
            self->showHUDWithBool(false);
            if (!outcome.done()) {
                // A refusal gets the failure alert directly. For other failures tellNotDone is
                // asked first, and the alert follows only when it returns false, so the user isn't
                // told twice.
                if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) tellFailure();
                return;
            }
            // Accepted: the draft goes, unless the user has typed on since sending.
            if (auto draft = self->commentDrafts_.find(dynamicId);
                draft != self->commentDrafts_.end() && draft->second == text)
                self->commentDrafts_.erase(draft);
        });
    showHUDWithBool(true);
    // Closing stores the text as this post's draft, so a comment that fails is back in the bar
    // when the post is opened again.
    closeComment();
}

void MyTabBarController::closeComment() {
    if (!commentBgView_) return;
    if (commentBgBtn_) commentBgBtn_->setHidden(true);
    if (myFaceView_) myFaceView_->setHidden(true);
    commentTextView_->resignFirstResponder();
    // Stored even when empty, so a draft the user has deleted doesn't return. The text view must
    // still hold the text of commentDynamicId_ at this point.
    if (!commentDynamicId_.empty()) commentDrafts_[commentDynamicId_] = commentTextView_->text();
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    const double height = view()->bounds().height();
    animate(
        0.24,
        [this, height] {
            commentBgView_->setFrame(Rect(0, height, commentScreenWidth(), kBarHeight));
            commentTextView_->setFrame(textViewFrame());
        },
        [weak](bool) {
            // Hidden only once the slide has ended; hiding it earlier would cut the movement
            // short.
            if (auto self = weak.lock()) self->commentBgView_->setHidden(true);
        });
}

void MyTabBarController::showHUDWithBool(bool show) {
    if (show) {
        // HUD_ keeps pointing at an overlay after it is hidden, so the previous one is taken out
        // of the view before a new one is added.
        if (HUD_) HUD_->removeFromSuperview();
        auto hud = std::make_shared<ProgressHUD>();
        hud->initWithView(view());
        view()->addSubview(hud);
        hud->show(true);
        HUD_ = hud;
    } else if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(HUD_)) {
        // Reached only if an overlay was made before; hiding without a prior show does nothing.
        hud->hide(true);
    }
}

void MyTabBarController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The empty-text and failure alerts name this controller as delegate too, so their answers
    // also arrive here. The alert is passed along whole, with its tag: 10010 for joining a class,
    // 10011 for a failed comment.
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}
