// The detail screen's input bar: text with emoticons for every module and, for posts, a
// voice comment recorded by holding a button. The bar keeps above the keyboard and the
// emoticon panel and grows with the text; a sent comment goes to the top of the table,
// into the item, into the user's cached post and to the opener's row.

#include "details/MVTDetailsViewController.h"
#include "core/Routes.h"
#include "details/PostComments.h"

#include "parts/PostRecord.h"

#include "composer/MVTFacialView.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/AudioRecorder.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <filesystem>

using namespace platform;

namespace {

// The most readFile() is asked to take of a converted take in wavToAmrComplete(), 16,777,216
// bytes.
constexpr std::size_t kLargestVoice = 16u * 1024 * 1024;
const Color kInputBorder = Color::rgba(217 / 255.0, 222 / 255.0, 216 / 255.0);

double inputWidth() { return Screen::mainScreen().bounds().width(); }

// Keeps the last input mode across screens. Read the key by its value and not by its name: true
// means voice, false means text, and initButtomView() tests it that way.
void storeVoiceChoice(bool voice) {
    auto& defaults = UserDefaults::standard();
    defaults.setBool(MVTDetailsViewController::kIsTextKey, voice);
    defaults.synchronize();
}

}  // namespace

// Builds the bar below the table, so mytableview_ has to exist first: its height is the bar's y.
// The button handlers hold the controller weakly, because the controller owns the buttons and a
// strong capture would keep both alive for good.
void MVTDetailsViewController::initButtomView() {
    const double W = inputWidth(), H = screenHeight();
    auto weak = weakAs<MVTDetailsViewController>();
    if (!touchDownView_) {
        // Clear and with interaction off, this view takes no touches itself. Its hidden flag tells
        // touchesBegan() whether the keyboard layout is up, and its coordinates are used there to
        // place the touch.
        touchDownView_ = std::make_shared<View>(Rect(0, 0, W, H - 216));
        touchDownView_->setBackgroundColor(Color::clear());
        touchDownView_->setTag(kTouchDownTag);
        touchDownView_->setUserInteractionEnabled(false);
        touchDownView_->setHidden(true);
        view()->addSubview(touchDownView_);
    }
    buttomView_ = std::make_shared<ImageView>(Rect(0, mytableview_->frame().height(), W, 54));
    buttomView_->setBackgroundColor(Color::clear());
    buttomView_->setImage(Image::imageNamed("toolsbarbg"));
    buttomView_->setUserInteractionEnabled(true);
    view()->addSubview(buttomView_);

    faceBt_ = std::make_shared<Button>(isFeed() ? Rect(30, 7, 44, 44) : Rect(5, 9, 40, 40));
    faceBt_->setImage(Image::imageNamed("emoji"));
    faceBt_->setImage(Image::imageNamed("emoji_h"), ControlStateHighlighted);
    faceBt_->setAccessibilityLabel("emoji");
    faceBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->faceBtClick();
    });
    auto send = std::make_shared<Button>(Rect(W - 60, 14, 50, 30));
    send->setTitle(localized("发送"));
    send->titleLabel()->setFont(Font::systemFontOfSize(14));
    send->setTitleColor(Color::white(0.333));
    send->setTitleColor(Color::whiteColor(), ControlStateHighlighted);
    send->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::rgba(0.988, 1.0, 0.984))->image());
    send->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::rgba(0.255, 0.651, 0.859))->image(),
                             ControlStateHighlighted);
    send->setClipsToBounds(true);
    send->setBorderWidth(0);
    send->setCornerRadius(6);
    send->setBorderColor(Color::rgba(0.937, 0.937, 0.937));
    send->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->sendButton();
    });
    // On a post the field starts 20 points further right, which leaves room for the voice button
    // at the left edge.
    messageTextView_ = std::make_shared<TextView>(isFeed() ? Rect(70, 13, W - 137, 32) : Rect(50, 13, W - 90, 32));
    messageTextView_->setReturnKeyType(ReturnKeyType::Done);
    std::weak_ptr<MVTDetailsViewController> owner = weakAs<MVTDetailsViewController>();
    // Once the controller is gone the answer is true, so the edit goes through unchanged.
    textDelegate_ = std::make_shared<DetailsTextDelegate>([owner](Range range, const std::string& replacement) {
        auto self = owner.lock();
        return self ? self->textViewShouldChangeText(range, replacement) : true;
    });
    messageTextView_->setDelegate(textDelegate_);
    messageTextView_->setBorderColor(kInputBorder);
    messageTextView_->setBorderWidth(0.6);
    if (isFeed()) messageTextView_->setCornerRadius(15);
    messageTextView_->setClipsToBounds(true);
    messageTextView_->setFont(Font::systemFontOfSize(16));
    messageTextView_->setTextAlignment(TextAlignment::Left);

    if (isFeed()) {
        vedioBt_ = std::make_shared<Button>(Rect(0, 8.5, 40, 40));
        vedioBt_->setImage(Image::imageNamed("icon_17"));
        vedioBt_->setImage(Image::imageNamed("icon_09"), ControlStateHighlighted);
        vedioBt_->setImageEdgeInsets({7.5, 7.5, 7.5, 7.5});
        vedioBt_->setAccessibilityLabel("voice");
        vedioBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->vedioClick();
        });
        buttomView_->addSubview(vedioBt_);
    }
    buttomView_->addSubview(faceBt_);
    buttomView_->addSubview(send);
    buttomView_->addSubview(messageTextView_);
    // Has to come last: vedioClick() hides the text field and disables the emoticon button, so
    // both must be there. A stored text choice needs no call, as the bar is built in text mode.
    if (UserDefaults::standard().boolForKey(kIsTextKey)) vedioClick();
}

// Switches between text and voice. The button's selected state is the mode, and two fields follow
// it: messageType_ (1 text, 2 voice) picks the branch in sendButton(), and vedioStart_ lets the
// press-to-talk start. Change all three together.
void MVTDetailsViewController::vedioClick() {
    if (!vedioBt_) {
        // Items of other modules take text only: the stored voice choice goes back to text.
        storeVoiceChoice(false);
        return;
    }
    vedioBt_->setSelected(!vedioBt_->isSelected());
    if (vedioBt_->isSelected()) {
        vedioBt_->setImage(Image::imageNamed("key_1"));
        vedioBt_->setImage(Image::imageNamed("key_2"), ControlStateHighlighted);
        messageTextView_->resignFirstResponder();
        // Puts the bar back to its resting place and height before the field disappears; a bar
        // grown for several lines would otherwise stay tall around the record picture.
        hideKeyboard();
        messageTextView_->setHidden(true);
        // Emoticons are appended to the text field, which is hidden in voice mode.
        faceBt_->setEnabled(false);
        if (myFaceView_) myFaceView_->setHidden(true);
        vedioStart_ = true;
        // Made on the first switch to voice and afterwards just shown or hidden, so it is null
        // until then.
        if (!vedioImageView_) {
            // On a screen 320 wide this runs from 70 to 255 and ends 5 points before the send
            // button at 260.
            vedioImageView_ = std::make_shared<ImageView>(Rect(inputWidth() / 2 - 90, 10.5, 185, 37));
            vedioImageView_->setImage(Image::imageNamed("vedio_start"));
            vedioImageView_->setAccessibilityLabel("hold to record");
            buttomView_->addSubview(vedioImageView_);
        }
        vedioImageView_->setHidden(false);
        messageType_ = 2;
        storeVoiceChoice(true);
        return;
    }
    vedioBt_->setImage(Image::imageNamed("icon_17"));
    vedioBt_->setImage(Image::imageNamed("icon_09"), ControlStateHighlighted);
    if (vedioImageView_) vedioImageView_->setHidden(true);
    vedioStart_ = false;
    messageTextView_->setHidden(false);
    faceBt_->setEnabled(true);
    // Brings the keyboard up again, and its notification lays out the bar through sitInputBarOn().
    messageTextView_->becomeFirstResponder();
    messageType_ = 1;
    storeVoiceChoice(false);
}

// Return works as the Done key: it closes the input without sending, and false keeps the line
// break out of the text. The whole replacement is compared, so a pasted text that merely contains
// line breaks is let in.
bool MVTDetailsViewController::textViewShouldChangeText(Range, const std::string& replacement) {
    if (replacement == "\n") {
        closeInput();
        return false;
    }
    // Sized on the text as it stands before the change.
    changeButtomViewFrame();
    return true;
}

void MVTDetailsViewController::closeInput() {
    hideKeyboard();
    if (myFaceView_) myFaceView_->setHidden(true);
    if (messageTextView_) messageTextView_->resignFirstResponder();
}

// Fits the bar to the text, from 32 to 76 points, and grows it upwards: the bar is 22 taller than
// the field and 86 is 64 + 22, so its bottom edge stays at screenHeight() - 64 - keyBoardH_. With
// a height of 568, a keyboard of 216 and a text of 50, the bar is 72 tall at y 216 and ends at
// 288.
void MVTDetailsViewController::changeButtomViewFrame() {
    if (!messageTextView_ || !buttomView_) return;
    const double h = messageTextView_->textHeight();
    const double H = std::clamp(h, 32.0, 76.0);
    Rect text = messageTextView_->frame();
    text.size.height = H;
    messageTextView_->setFrame(text);
    Rect bar = buttomView_->frame();
    buttomView_->setFrame({bar.x(), screenHeight() - 86 - H - keyBoardH_, bar.width(), H + 22});
    // The reply strip is 30 tall and starts 32 above the bar, which leaves a gap of 2.
    if (whomView_ && !whomView_->isHidden()) whomView_->setFrame({0, buttomView_->frame().y() - 32, inputWidth(), 30});
}

// Takes the frame the keyboard will have at the end of its animation, so the bar can move along
// with it.
void MVTDetailsViewController::keyboardWillShow(const Notification& notification) {
    sitInputBarOn(keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey));
}

void MVTDetailsViewController::sitInputBarOn(const Rect& keyboard) {
    if (!touchDownView_ || !buttomView_ || !mytableview_) return;
    touchDownView_->setHidden(false);
    // Set ahead of the animation, since changeButtomViewFrame() and the table height both read it.
    keyBoardH_ = keyboard.height();
    auto weak = weakAs<MVTDetailsViewController>();
    animate(0.25, [weak] {
        auto self = weak.lock();
        if (!self) return;
        const double W = inputWidth();
        // The bar is sized first because the table height below is worked out from the bar's new
        // height.
        self->changeButtomViewFrame();
        double s = 0;
        if (!self->replyId_.empty()) {
            // toWhom() must leave whomView_ set, as the strip is placed through it a few lines
            // down.
            self->toWhom();
            s = 30;
        }
        // With a height of 568, a keyboard of 216, a bar of 54 and a reply strip of 30, the table
        // gets 204 points and the strip starts at 206.
        const double tableHeight = self->screenHeight() - 64 - self->keyBoardH_ - self->buttomView_->frame().height() - s;
        self->mytableview_->setFrame({0, 0, W, tableHeight});
        if (!self->replyId_.empty()) self->whomView_->setFrame({0, tableHeight + 2, W, 30});
    });
}

// Lays the bar out at the bottom again. It neither dismisses the keyboard nor hides the emoticon
// panel; callers do that themselves where they need it.
void MVTDetailsViewController::hideKeyboard() {
    if (!buttomView_ || !mytableview_) return;
    touchDownView_->setHidden(true);
    // Without this the next change of the text would lift the bar by the height of a keyboard that
    // is gone.
    keyBoardH_ = 0;
    const double W = inputWidth(), H = screenHeight();
    const bool strip = whomView_ && !whomView_->isHidden();
    auto table = mytableview_;
    auto bar = buttomView_;
    auto whom = whomView_;
    auto text = messageTextView_;
    // The views are captured by shared pointer, so the block needs no controller and they outlive
    // it if the screen closes.
    animate(0.25, [=] {
        if (!strip) {
            // The table is placed first because the bar's y is read back from its new frame. With
            // a height of 568 the table ends at 450 and the bar at 504.
            table->setFrame({0, 0, W, H - 64 - 54});
            bar->setFrame({0, table->frame().height(), W, 54});
        } else {
            // The visible strip costs the table another 30 points: with a height of 568 the table
            // ends at 420, the strip starts at 422 and the bar at 448.
            table->setFrame({0, 0, W, H - 64 - 54 - 30});
            whom->setFrame({0, table->frame().height() + 2, W, 30});
            bar->setFrame({0, table->frame().height() + whom->frame().height() - 2, W, 54});
        }
        Rect frame = text->frame();
        // One line's height again, even when the text has several lines; the text itself stays.
        frame.size.height = 32;
        text->setFrame(frame);
    });
}

// ---- Emoticons

void MVTDetailsViewController::faceBtClick() {
    // The emoticon panel takes the keyboard's place. With a height of 568 and a bar of 54 the
    // table ends at 234, the bar at 288 and the panel fills 288 to 504. The bar keeps its present
    // height, so a grown text remains visible.
    const double W = inputWidth(), H = screenHeight();
    auto table = mytableview_;
    auto bar = buttomView_;
    animate(0.3, [=] {
        const double barHeight = bar->frame().height();
        table->setFrame({0, 0, W, H - 64 - 216 - barHeight});
        bar->setFrame({0, table->frame().height(), W, barHeight});
    });
    messageTextView_->resignFirstResponder();
    // Built at the first tap and kept; closing the input just hides it.
    if (!myFaceView_) {
        myFaceView_ = std::make_shared<MVTFacialView>();
        myFaceView_->initWithFrame({0, H - 64 - 216, W, 216});
        myFaceView_->setDelegate(weakAs<MVTFacialViewDelegate>());
        view()->addSubview(myFaceView_);
    }
    myFaceView_->setHidden(false);
}

void MVTDetailsViewController::selectedFacialView(const std::string& token) {
    // The token goes to the end of the text, wherever the cursor stands.
    messageTextView_->setText(messageTextView_->text() + token);
    const double fitting = messageTextView_->textHeight();
    const double height = messageTextView_->frame().height();
    // The field is not resized here but scrolled to its last line: a text of 90 in a field of 32
    // is moved up by 58.
    if (fitting > height) messageTextView_->setContentOffset({0, fitting - height}, true);
}

// Closes the panel and lowers the bar. The comment itself goes out through sendButton().
void MVTDetailsViewController::sendMessage() {
    hideKeyboard();
    if (myFaceView_) myFaceView_->setHidden(true);
}

// ---- Sending

void MVTDetailsViewController::showToolBar() {
    if (buttomToolView_) buttomToolView_->setHidden(false);
}

void MVTDetailsViewController::showDetailsAlert(const std::string& title, const std::string& message) {
    AlertView::make(title, message, {}, "知道了")->show();
}

// Undoes what a send sets up: the flag and the waiting display from sendButton() and the bar
// locked by wavToAmrComplete(). A post's refusals before the request call it too, since a finished
// take has locked the bar by then.
void MVTDetailsViewController::endSubmitting() {
    isSubmitting_ = false;
    showHUDWithBool(false);
    buttomView_->setUserInteractionEnabled(true);
}

// Reached from the send button and, for a finished take, from wavToAmrComplete(). Items other than
// posts leave early with text alone; for posts messageType_ decides between text and voice.
void MVTDetailsViewController::sendButton() {
    hideKeyboard();
    if (myFaceView_) myFaceView_->setHidden(true);
    if (MVTPublicMethod::isUnClassId()) {
        messageTextView_->resignFirstResponder();
        showToolBar();
        needsClass();
        return;
    }
    const std::string text = messageTextView_->text();
    if (!isFeed()) {
        messageTextView_->resignFirstResponder();
        if (text.empty()) {
            showHUDWithBool(false);
            showToolBar();
            showDetailsAlert("内容不能为空。", "");
            return;
        }
        CommentDraft draft;
        draft.text = text;
        draft.replyId = replyId_;
        sendComment(draft);
        return;
    }

    const bool voice = messageType_ == 2;
    int duration = 0;
    if (voice) {
        // No recording counts as length 0, so it gets the same "too short" message as an empty
        // take.
        duration = vedioPath_.empty() ? 0 : MVTPublicMethod::getVedioLength(vedioPath_);
        if (duration <= 0) {
            endSubmitting();
            showToolBar();
            showDetailsAlert("提示", "录音时间过短,请重新录制");
            return;
        }
    } else {
        messageTextView_->resignFirstResponder();
        if (text.empty()) {
            endSubmitting();
            showToolBar();
            showDetailsAlert("内容不能为空。", "");
            return;
        }
    }
    CommentDraft draft;
    draft.replyId = replyId_;
    // A draft carries either voice or text. Text typed before switching to voice is left in the
    // field.
    if (voice) {
        draft.voice = sendData_;
        draft.duration = duration;
    } else {
        draft.text = text;
    }
    sendComment(draft);
    // Until endSubmitting() clears this with the reply, touchesBegan() and canStart refuse a new
    // take.
    isSubmitting_ = true;
    showHUDWithBool(true);
}

// Fixes the item, its kind and the recording's name before the request goes out, because the reply
// may come after the screen has closed or after vedioPath_ has been given another name.
void MVTDetailsViewController::sendComment(const CommentDraft& draft) {
    const PostKey key = itemKey();
    const bool feed = isFeed();
    auto weak = weakAs<MVTDetailsViewController>();
    // Empty for a text comment; postCommentReplied() tells the two kinds apart by that.
    const std::string recording = feed && !draft.voice.empty() ? vedioPath_ : std::string();
    CommentDraft sending = draft;
    sending.replyName = commentName_;
    sending.recording = recording;
    // The store keeps the comment wherever the user has gone and puts it first in every list
    // of the item's comments; this screen shows it while it lives.
    PostComments::send(key.module, key.id, sending, [weak, recording, feed](const StoreOutcome& outcome) {
        // Holding the shared pointer here keeps the raw one valid during the handler. It is null
        // when the screen has closed, and both handlers allow for that.
        auto self = weak.lock();
        if (feed) postCommentReplied(self.get(), outcome, recording);
        else otherCommentReplied(self.get(), outcome);
    });
}

void MVTDetailsViewController::postCommentReplied(MVTDetailsViewController* self, const StoreOutcome& outcome,
                                                  const std::string& recording) {
    if (self) self->endSubmitting();
    if (!outcome.done()) {
        if (self) self->showToolBar();
        // A refusal shows the service's own words if it sent some. For other failures
        // tellNotDone() goes first, and the general message follows when it returns false.
        if (outcome.kind != StoreOutcome::Kind::Refused) {
            if (!store_action::tellNotDone(outcome)) tell(self, "评论失败");
            return;
        }
        return tell(self, outcome.message.empty() ? "评论失败" : outcome.message);
    }
    // Stored, says the service. Without the comment itself there is no row to show until
    // the comments are read again, but the text is gone from the input all the same: sent
    // again, it would be stored twice.
    if (!self) return;
    // After a voice comment the field is left alone, as its text was not what was sent.
    if (recording.empty()) self->messageTextView_->setText("");
    self->toSender();
    self->mytableview_->reloadData();
    self->showToolBar();
}

void MVTDetailsViewController::otherCommentReplied(MVTDetailsViewController* self, const StoreOutcome& outcome) {
    if (self) self->showHUDWithBool(false);
    if (!outcome.done()) {
        // An item no request can be made for: the input bar comes back, as before a send.
        if (self && outcome.noAddress()) self->showToolBar();
        // Unlike for posts, a refusal here gets the general message whatever the service said, and
        // tellNotDone() is skipped for it.
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) tell(self, "评论失败");
        return;
    }
    if (!self) return;
    self->mytableview_->reloadData();
    self->messageTextView_->setText("");
}

// ---- Recording

void MVTDetailsViewController::makePressToTalk() {
    // Has to run before touches arrive, because the touch methods use talk_ directly.
    auto weak = weakAs<MVTDetailsViewController>();
    PressToTalk::Params params;
    // Asked for at each use rather than passed once, since the picture does not exist before the
    // first switch to voice.
    params.button = [weak] { return weak.lock() ? weak.lock()->vedioImageView_ : nullptr; };
    params.host = [weak] { return weak.lock() ? weak.lock()->view() : nullptr; };
    params.pictures.rest = "vedio_start";
    params.pictures.recording = "vedio_end";
    params.canStart = [weak] {
        auto self = weak.lock();
        return self && self->vedioStart_ && !self->isSubmitting_;
    };
    params.onBegin = [weak](const std::string& name) {
        // The take's name is kept from the start; its length and its converted file are both
        // looked up by it later.
        if (auto self = weak.lock()) self->vedioPath_ = name;
    };
    // A refused take closes the input as a refused send does.
    params.onDropped = [weak](bool refused) {
        auto self = weak.lock();
        if (self && refused) self->showToolBar();
    };
    // Only a kept take is sent.
    params.conversionDelegate = weakAs<MVTAudioRecordAndTransCodingDelegate>();
    params.reportsDroppedTakes = false;
    talk_ = PressToTalk::make(std::move(params));
}

// A touch above the open input closes it and goes no further. Other touches stop a playing voice
// and are then passed to the press-to-talk, unless a comment is being sent.
void MVTDetailsViewController::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    const Touch& touch = *touches.front();
    if (touchDownView_ && !touchDownView_->isHidden()) {
        const Point at = touch.locationInView(touchDownView_.get());
        // With the bar at y 234, a touch at 200 closes the input and one at 240 goes on to the
        // code below.
        if (Rect(0, 0, inputWidth(), buttomView_->frame().y()).contains(at)) {
            closeInput();
            showToolBar();
            return;
        }
    }
    if (isSubmitting_) return;
    auto player = VoicePlayer::shared();
    // Playback ends before talk_ sees the touch, so a take does not begin over a playing voice.
    if (!player->nowPlayPath().empty()) {
        player->stopPlayAudio();
        ProximitySensor::shared().setMonitoringEnabled(false);
        stopCommentRow();
        isCommentVedio_ = false;
        if (loadView_) loadView_->stopAnimating();
    }
    talk_->touchesBegan(touches);
}

void MVTDetailsViewController::touchesMoved(const Touches& touches) { talk_->touchesMoved(touches); }

void MVTDetailsViewController::touchesEnded(const Touches& touches) { talk_->touchesEnded(touches); }

void MVTDetailsViewController::touchesCancelled(const Touches& touches) { talk_->touchesCancelled(touches); }

void MVTDetailsViewController::wavToAmrComplete() {
    buttomView_->setUserInteractionEnabled(false);
    if (!talk_->recorder() || !talk_->recorder()->isWavToAmrCompleted()) return;
    // The converted file is what gets sent, while sendButton() measures the length on vedioPath_.
    // For a take named "a" the name looked up here is "awavToAmr". A failed read leaves the data
    // empty.
    sendData_ = readFile(MVTPublicMethod::getPathByFileName(vedioPath_ + "wavToAmr", "amr"), kLargestVoice).value_or("");
    messageType_ = 2;
    sendButton();
}
