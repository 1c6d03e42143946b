// The chat's frame around its list: the input bar (voice toggle, text, faces, picture),
// the input panel, the keyboard, picture picking; and voice: recording while the talk
// button is held, the level meter, playing and downloading clips.

#include "chat/MVTChatViewController.h"
#include "chat/ChatFiles.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTDownLoadView.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "shell/VoicePlayer.h"
#include "shell/myTableView.h"
#include "shell/myimagePickerViewController.h"

#include "platform/AudioPlayer.h"
#include "platform/AudioRoute.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr int kPictureSheetTag = 77;

double inputScreenWidth() { return Screen::mainScreen().bounds().width(); }
double inputScreenHeight() { return Screen::mainScreen().bounds().height(); }

std::shared_ptr<Button> inputBarButton(const Rect& frame, const char* normal, const char* highlighted) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(frame);
    button->setImage(Image::imageNamed(normal));
    button->setImage(Image::imageNamed(highlighted), ControlStateHighlighted);
    return button;
}

}  // namespace

// Builds the bar in its resting place, 54 high with its bottom at H - 64, then registers for the
// keyboard notifications. The restored voice mode comes last because vedioClick uses the button,
// the text view and the bar made here.
void MVTChatViewController::buildInputBar() {
    const double W = inputScreenWidth(), H = inputScreenHeight();
    // The handlers below are stored in controls and tokens that this chat owns, so a strong
    // pointer in them would keep the chat alive for good.
    auto weak = weakAs<MVTChatViewController>();
    buttomView_ = std::make_shared<ImageView>(Rect(0, H - 118, W, 54));
    buttomView_->setImage(Image::imageNamed("toolsbarbg"));
    buttomView_->setBackgroundColor(Color::clear());
    buttomView_->setUserInteractionEnabled(true);

    vedioBt_ = inputBarButton({0, 8.5, 40, 40}, "icon_17", "icon_09");
    // The tap area is 40 by 40, and the insets leave the picture 40 - 15 = 25 points a side, the
    // size of the other two buttons.
    vedioBt_->setImageEdgeInsets({7.5, 7.5, 7.5, 7.5});
    vedioBt_->setAccessibilityLabel(localized("语音"));
    vedioBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->vedioClick();
    });
    buttomView_->addSubview(vedioBt_);

    // At a width of 320 the field runs from 45 to 225, which leaves room for the buttons at 240
    // and 280.
    messageTextView_ = std::make_shared<TextView>(Rect(45, 13, W - 140, 32));
    messageTextView_->setFont(Font::systemFontOfSize(16));
    messageTextView_->setTextAlignment(TextAlignment::Left);
    messageTextView_->setReturnKeyType(ReturnKeyType::Send);
    messageTextView_->setBorderWidth(0.6);
    messageTextView_->setBorderColor(Color::rgba(0.851, 0.871, 0.847));
    messageTextView_->setCornerRadius(15);
    textDelegate_ = std::make_shared<composer_text::TextDelegateOf<MVTChatViewController>>(weakAs<MVTChatViewController>());
    messageTextView_->setDelegate(textDelegate_);
    buttomView_->addSubview(messageTextView_);

    sendBt_ = inputBarButton({W - 80, 16, 25, 25}, "emoji", "emoji_h");
    sendBt_->setAccessibilityLabel(localized("表情"));
    sendBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->emojiBtClick();
    });
    buttomView_->addSubview(sendBt_);

    addBt_ = inputBarButton({W - 40, 16, 25, 25}, "add_nor", "add_pes");
    addBt_->setAccessibilityLabel(localized("图片"));
    addBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->imageClick();
    });
    buttomView_->addSubview(addBt_);
    view()->addSubview(buttomView_);

    keyboardToken_ = NotificationCenter::defaultCenter().addObserver(kKeyboardWillShowNotification, [weak](
                                                                                                   const Notification& note) {
        auto self = weak.lock();
        // Only a chat on screen follows the keyboard.
        if (!self || !self->isViewLoaded() || !self->view()->window()) return;
        // The keyboard takes the panel's place, so a later hide notification must be allowed to
        // lower the bar again.
        self->panelOpen_ = false;
        self->keyBoardH_ = keyboardFrameFromUserInfo(note.userInfo, kKeyboardFrameEndUserInfoKey).height();
        animate(
            0.25,
            [weak] {
                auto chat = weak.lock();
                if (!chat) return;
                chat->changeButtomViewFrame();
                // The list ends where the bar begins, so the bar's new frame has to be set first.
                // With a 54-point bar and a 216-point keyboard the list is H - 334 high, and the
                // bar starts at that same y.
                chat->mytableview_->setFrame({0, 0, inputScreenWidth(), inputScreenHeight() - 64 -
                                                                             chat->buttomView_->frame().height() -
                                                                             chat->keyBoardH_});
            },
            [weak](bool) {
                // The list has just become shorter, so the newest rows are brought back into view
                // once it has its final height.
                if (auto chat = weak.lock()) chat->scrollViewToEnd();
            });
    });
    keyboardHideToken_ = NotificationCenter::defaultCenter().addObserver(kKeyboardWillHideNotification, [weak](
                                                                                                       const Notification&) {
        auto self = weak.lock();
        if (!self || !self->isViewLoaded() || !self->view()->window()) return;
        // When the panel is open the keyboard left to make room for it, and the bar must stay up.
        // When the height is already 0, hideKeyboard is lowering the bar itself, and a second
        // animation is not needed.
        if (self->panelOpen_ || self->keyBoardH_ <= 0) return;
        self->keyBoardH_ = 0;
        self->lowerInputBar();
    });
    // Despite its name, the key is true when voice mode was left on. The button starts unselected,
    // so one toggle brings the bar into voice mode.
    if (UserDefaults::standard().boolForKey(kIsTextKey)) vedioClick();
}

// Sizes the bar to the text and puts it on top of the keyboard or panel, whose height is taken
// from keyBoardH_. Callers set that height first. The bar's bottom stays at H - 64 - keyBoardH_
// however tall the text is, so the bar grows upward.
void MVTChatViewController::changeButtomViewFrame() {
    if (!messageTextView_ || !buttomView_) return;
    const double H = inputScreenHeight();
    // The field is held between 32 and 76 points. At 32 with nothing raised the bar is 54 high at
    // H - 118, the same as in lowerInputBar; at 76 it is 98 high at H - 162. Longer text does not
    // raise it further.
    const double height = std::clamp(messageTextView_->textHeight(), 32.0, 76.0);
    Rect text = messageTextView_->frame();
    text.size.height = height;
    messageTextView_->setFrame(text);
    buttomView_->setFrame({0, H - 86 - height - keyBoardH_, inputScreenWidth(), height + 22});
    if (keyinputView_)
        keyinputView_->setFrame({0, buttomView_->frame().y() + buttomView_->frame().height(), inputScreenWidth(), 216});
}

bool MVTChatViewController::textViewShouldChangeText(Range, const std::string& replacement) {
    changeButtomViewFrame();
    if (replacement == "\n") {
        // The send key sends; the line break itself is never typed.
        sendButton();
        return false;
    }
    return true;
}

// Closes the keyboard or the panel, whichever is up. The panel sends no keyboard notification, so
// the bar is lowered here directly and not left to the observer.
void MVTChatViewController::hideKeyboard() {
    // Cleared before the text view gives up focus, so that the hide observer finds 0 and leaves
    // the lowering to this method.
    keyBoardH_ = 0;
    panelOpen_ = false;
    if (!messageTextView_) return;
    messageTextView_->resignFirstResponder();
    lowerInputBar();
}

// Returns the bar, list and panel to their resting frames without looking at the text. The field
// goes back to 32 points even if it holds several lines; the next changeButtomViewFrame measures
// it again.
void MVTChatViewController::lowerInputBar() {
    const double W = inputScreenWidth(), H = inputScreenHeight();
    auto weak = weakAs<MVTChatViewController>();
    animate(
        0.25,
        [weak, W, H] {
            auto self = weak.lock();
            if (!self) return;
            // Voice mode can be restored while the bar is being built, so the list may not exist
            // yet.
            if (self->mytableview_) self->mytableview_->setFrame({0, 0, W, H - 118});
            self->buttomView_->setFrame({0, H - 118, W, 54});
            Rect text = self->messageTextView_->frame();
            text.size.height = 32;
            self->messageTextView_->setFrame(text);
            if (self->keyinputView_) self->keyinputView_->setFrame({0, H - 64, W, 216});
        },
        [weak](bool) {
            auto self = weak.lock();
            if (self && self->mytableview_) self->mytableview_->setBounces(true);
        });
}

// Changes the look only: the toggle's pictures, and which of the talk picture and the text field
// is shown. The button's selected state and messageType_ are left to the callers.
void MVTChatViewController::setVoiceMode(bool on) {
    vedioBt_->setImage(Image::imageNamed(on ? "key_1" : "icon_17"));
    vedioBt_->setImage(Image::imageNamed(on ? "key_2" : "icon_09"), ControlStateHighlighted);
    // The talk picture is made the first time voice mode is entered and then only hidden or shown.
    // At a width of 320 it covers 45 to 230, over the place of the text field.
    if (on && !vedioImageView_) {
        vedioImageView_ = std::make_shared<ImageView>(Rect(inputScreenWidth() / 2 - 115, 10.5, 185, 37));
        vedioImageView_->setImage(Image::imageNamed("vedio_start"));
        vedioImageView_->setAccessibilityLabel(localized("按住说话"));
        buttomView_->addSubview(vedioImageView_);
    }
    if (vedioImageView_) vedioImageView_->setHidden(!on);
    messageTextView_->setHidden(on);
}

void MVTChatViewController::vedioClick() {
    // The selected state is the mode, with selected meaning voice, and it is flipped first so that
    // the branches below act on the new mode.
    vedioBt_->setSelected(!vedioBt_->isSelected());
    auto& defaults = UserDefaults::standard();
    if (vedioBt_->isSelected()) {
        // Also brings a bar grown by long text back to 54 points, the height the talk picture is
        // placed for.
        hideKeyboard();
        setVoiceMode(true);
        vedioStart_ = true;
        defaults.setBool(kIsTextKey, true);
        messageType_ = kVoiceMessage;
    } else {
        setVoiceMode(false);
        vedioStart_ = false;
        // Focus brings up the keyboard, and the show observer then raises the bar and shortens the
        // list.
        messageTextView_->becomeFirstResponder();
        messageType_ = kTextMessage;
        defaults.setBool(kIsTextKey, false);
    }
    defaults.synchronize();
}

// addBtClick goes first because it creates keyinputView_ on first use.
void MVTChatViewController::emojiBtClick() {
    addBtClick();
    keyinputView_->emojiBtClick();
}

// Opens the panel in place of the keyboard and leaves voice mode if it was on. The panel is
// created once and reused.
void MVTChatViewController::addBtClick() {
    if (vedioBt_->isSelected()) {
        vedioBt_->setSelected(false);
        setVoiceMode(false);
    }
    const double W = inputScreenWidth(), H = inputScreenHeight();
    if (!keyinputView_) {
        keyinputView_ = std::make_shared<MVTKeyinputView>();
        // It starts right under the resting bar, so its first opening slides up like the later
        // ones.
        keyinputView_->initWithFrame({0, H - 64, W, 216});
        keyinputView_->setDelegate(weakAs<MVTKeyinputViewDelegate>());
        keyinputView_->setType(1);
        keyinputView_->setIsFromChatView(true);
        view()->addSubview(keyinputView_);
    }
    if (keyinputView_->type() == 2) keyinputView_->changType(1);
    messageType_ = kTextMessage;
    // The panel's height stands in for the keyboard's, so the same layout code serves both. With
    // one line of text the bar goes to H - 334 and the panel fills H - 280 to H - 64.
    keyBoardH_ = 216;
    panelOpen_ = true;
    auto weak = weakAs<MVTChatViewController>();
    animate(0.3, [weak, W, H] {
        auto self = weak.lock();
        if (!self) return;
        self->changeButtomViewFrame();
        self->mytableview_->setFrame({0, 0, W, H - 64 - self->buttomView_->frame().height() - 216});
    });
    // Must follow panelOpen_ = true: the hide notification this may cause would otherwise drop the
    // bar and the panel that was just raised.
    messageTextView_->resignFirstResponder();
}

// The token goes to the end of the text, wherever the cursor is, and the bar is then measured
// again for the longer text.
void MVTChatViewController::selectedFacialView(const std::string& token) {
    messageTextView_->setText(messageTextView_->text() + token);
    changeButtomViewFrame();
}

void MVTChatViewController::sendMessage() {
    // Done before sending because sendButton lays the bar out again after clearing the text, and
    // with keyBoardH_ at 0 that layout is the resting one.
    hideKeyboard();
    sendButton();
}

// ---- Pictures

void MVTChatViewController::imageClick() {
    auto sheet = ActionSheet::make(localized("选择发送的图片"), weakAs<ActionSheetDelegate>(), localized("取消"), "",
                                   {localized("相册"), localized("拍照")});
    sheet->setTag(kPictureSheetTag);
    sheet->showInView(view().get());
}

void MVTChatViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // The base class shows sheets of its own through the same delegate method; the tag picks out
    // the one made in imageClick.
    if (sheet.tag() != kPictureSheetTag) {
        ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
        return;
    }
    // Index 0 is the album and 1 the camera, in the order the titles were given. Anything else,
    // cancelling included, opens nothing.
    if (index != 0 && index != 1) return;
    bool camera = index == 1;
    // Checked before the picker is made, so a device without a camera gets a message and no
    // picker.
    if (camera && !ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
        AlertView::make(localized("提示"), localized("设备没有照相功能"), {}, localized("确定"))->show();
        return;
    }
    auto picker = std::make_shared<myimagePickerViewController>();
    picker->setSourceType(camera ? ImagePickerSourceType::Camera : ImagePickerSourceType::PhotoLibrary);
    picker->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    if (camera) picker->setAllowsEditing(true);
    picker->setDelegate(weakAs<ImagePickerControllerDelegate>());
    presentViewController(picker, true);
}

void MVTChatViewController::imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                                      const PickedMediaInfo& info) {
    picker.dismissViewController(true);
    // The picker is closed whatever was chosen; a video or a missing original image then ends here
    // without a message.
    if (info.mediaType != "public.image" || !info.originalImage) return;
    imagePath_ = MVTPublicMethod::getCurrentTimeString() + ".png";
    // Holds for this one send: sendButton puts the type back to text once the picture message is
    // made.
    messageType_ = kPictureMessage;
    sendData_ = MVTPublicMethod::imageData(MVTPublicMethod::scale(info.originalImage, info.originalImage->size()));
    saveImageToDocuments();
    sendButton();
}

void MVTChatViewController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void MVTChatViewController::saveImageToDocuments() {
    // The list is reloaded only when the file was written, and only if the list already exists.
    if (chat_files::keepSentPicture(imagePath_, sendData_) && mytableview_) mytableview_->reloadData();
}

// ---- Recording

void MVTChatViewController::makePressToTalk() {
    auto weak = weakAs<MVTChatViewController>();
    PressToTalk::Params params;
    // Asked for at each use and not captured once, because the talk picture does not exist until
    // voice mode is first entered.
    params.button = [weak] { return weak.lock() ? weak.lock()->vedioImageView_ : nullptr; };
    params.host = [weak] { return weak.lock() ? weak.lock()->view() : nullptr; };
    params.pictures.rest = "vedio_start";
    params.pictures.recording = "vedio_end";
    params.alertDelegate = weakAs<AlertViewDelegate>();
    params.canStart = [weak] {
        auto self = weak.lock();
        return self && self->vedioStart_;
    };
    params.onBegin = [weak](const std::string& name) {
        if (auto self = weak.lock()) {
            // Playback stops before recording goes on, so that a clip is not heard in the take.
            self->stopPlay();
            self->vedioPath_ = name;
        }
    };
    params.onKept = [weak](const PressToTalk::Take&) {
        // Set again for each kept take, since a picture sent in between leaves the type at text.
        if (auto self = weak.lock()) self->messageType_ = kVoiceMessage;
    };
    params.onDropped = [weak](bool) {
        // With the name gone, wavToAmrComplete has no take to load.
        if (auto self = weak.lock()) self->vedioPath_.clear();
    };
    // Only a kept take is sent.
    params.conversionDelegate = weakAs<MVTAudioRecordAndTransCodingDelegate>();
    params.reportsDroppedTakes = false;
    talk_ = PressToTalk::make(std::move(params));
}

// talk_ is used without a check here and in the three handlers below, so makePressToTalk has to
// run before the first touch arrives.
void MVTChatViewController::touchesBegan(const Touches& touches) { talk_->touchesBegan(touches); }

void MVTChatViewController::touchesMoved(const Touches& touches) { talk_->touchesMoved(touches); }

void MVTChatViewController::touchesEnded(const Touches& touches) { talk_->touchesEnded(touches); }

void MVTChatViewController::touchesCancelled(const Touches& touches) { talk_->touchesCancelled(touches); }

void MVTChatViewController::wavToAmrComplete() {
    // Nothing is sent until the recorder reports the conversion finished, because the data read
    // below comes from its result.
    if (!audioRecord() || !audioRecord()->isWavToAmrCompleted()) return;
    if (!vedioPath_.empty() && messageType_ == kVoiceMessage) sendData_ = chat_files::recordingToSend(vedioPath_);
    sendButton();
}

// ---- Playing

void MVTChatViewController::toDownLoadAudioWith(Button& button) {
    // Comes before currentPlayBtn_ is set: when a clip is playing, stopPlay clears that member and
    // would lose the new button.
    stopPlay();
    currentPlayBtn_ = std::static_pointer_cast<Button>(button.shared_from_this());
    // The button carries the clip's resource id in its accessibility hint. The same id names the
    // file, the notification and the entry in downloadTokens_.
    const std::string id = button.accessibilityHint();
    if (!isPlainServiceId(id)) {
        // An id that can name no file is never downloaded.
        initShowAlertLabel(localized("音频下载失败"));
        return;
    }
    const std::string url = ServiceAddress::resourceDownloadUrl(id, shell::getTokenWith(id));
    const std::string target = (Paths::documentsDirectory() / "Downloads" / (id + ".amr")).string();
    auto weak = weakAs<MVTChatViewController>();
    // A second tap on the same clip replaces its earlier observer, so the map holds at most one
    // token for each id.
    downloadTokens_.erase(id);
    // Registered before the download starts, so that even an immediate reply finds its observer.
    downloadTokens_[id] = NotificationCenter::defaultCenter().addObserver(id, [weak, id](const Notification& note) {
        if (auto self = weak.lock()) self->didDownloadAudio(id, textOf(note.object), isToldStorageFault(note.userInfo));
    });
    // A reply that is not a voice (the service's not-found text, a page) never becomes the
    // file: the tap fails, and the next one fetches again.
    VoicePlayer::downloadVoice(url, target, id);
}

void MVTChatViewController::didDownloadAudio(const std::string& resourceId, const std::string& outcome,
                                             bool storageFaultTold) {
    if (outcome != "downloadSuccess") {
        // A storage fault the user has already been told about is not followed by a second notice.
        if (!storageFaultTold) initShowAlertLabel(localized("音频下载失败"));
        return;
    }
    // The download is saved as .amr while playRecord opens a .wav of the same name, so this step
    // must succeed before playing.
    if (!chat_files::makeVoicePlayable(resourceId)) {
        initShowAlertLabel(localized("音频下载失败"));
        return;
    }
    if (currentPlayBtn_) playRecord(currentPlayBtn_->accessibilityHint(), *currentPlayBtn_);
}

void MVTChatViewController::playRecord(const std::optional<std::string>& resModuleId, Button& button) {
    // Holds the button for the whole call. didDownloadAudio passes *currentPlayBtn_, and stopPlay
    // below may release that member.
    auto pressed = std::static_pointer_cast<Button>(button.shared_from_this());
    // A tap on the button whose clip is playing stops it; a tap on another button stops the old
    // clip and goes on to the new one.
    if (flageButton_.lock() == pressed && isPlay_) {
        stopPlay();
        return;
    }
    if (flageButton_.lock() != pressed) {
        flageButton_ = pressed;
        stopPlay();
    }
    isPlay_ = true;
    if (!resModuleId) return;
    myplayer_ = AudioPlayer::open(
        (Paths::documentsDirectory() / "Downloads" / (*resModuleId + ".wav")).string());
    if (!myplayer_) return;
    // The conversion to int cuts the fraction off: 5 seconds give 5 * 0.5 + 1 = 3.5, so 3 repeats,
    // and a clip under half a second still gives 1.
    const int repeats = static_cast<int>(std::round(myplayer_->duration()) * 0.5 + 1);
    for (const auto& sub : pressed->subviews())
        if (auto icon = std::dynamic_pointer_cast<ImageView>(sub)) {
            icon->setAnimationRepeatCount(repeats);
            icon->startAnimating();
        }
    // Set after the stopPlay calls above, so that the next stopPlay finds the icons that were
    // started here.
    currentPlayBtn_ = pressed;
    AudioRoute::shared().overrideOutputAudioPort(AudioRouteOverride::Speaker);
    myplayer_->setVolume(0.8f);
    myplayer_->prepareToPlay();
    auto weak = weakAs<MVTChatViewController>();
    // The end of the clip takes the same path as a manual stop, which resets the icons and
    // releases the player.
    myplayer_->setOnFinish([weak](bool) {
        if (auto self = weak.lock()) self->stopPlay();
    });
    myplayer_->play();
}

void MVTChatViewController::stopPlay() {
    isPlay_ = false;
    // Without a player the method leaves currentPlayBtn_ alone. A button waiting for its download
    // therefore survives the stopPlay inside playRecord.
    if (!myplayer_) return;
    if (currentPlayBtn_) {
        currentPlayBtn_->setSelected(false);
        for (const auto& sub : currentPlayBtn_->subviews())
            if (auto icon = std::dynamic_pointer_cast<ImageView>(sub)) icon->stopAnimating();
        currentPlayBtn_.reset();
    }
    myplayer_->stop();
    myplayer_.reset();
}

// Shows a short notice at the top of the chat. One label is made on first use and reused, so a new
// text replaces the one still showing.
void MVTChatViewController::initShowAlertLabel(const std::string& text) {
    if (!showAlertLabel_) {
        showAlertLabel_ = std::make_shared<Label>(Rect((inputScreenWidth() - 160) / 2, 0, 160, 30));
        showAlertLabel_->setBackgroundColor(Color::whiteColor());
        showAlertLabel_->setBorderColor(Color::rgba(0, 0.6, 0));
        showAlertLabel_->setBorderWidth(0.5);
        showAlertLabel_->setCornerRadius(4);
        showAlertLabel_->setTextAlignment(TextAlignment::Center);
        view()->addSubview(showAlertLabel_);
    }
    showAlertLabel_->setText(text);
    showAlertLabel_->setHidden(false);
    // The earlier timer is cancelled, or it would hide the new notice before its own
    // kNoticeSeconds have passed.
    if (showAlertTimer_) showAlertTimer_->invalidate();
    auto weak = weakAs<MVTChatViewController>();
    showAlertTimer_ = RunLoop::main().scheduleTimer(kNoticeSeconds, false, [weak](Timer&) {
        auto self = weak.lock();
        if (self && self->showAlertLabel_) self->showAlertLabel_->setHidden(true);
    });
}
