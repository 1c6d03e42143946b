/*
 * Composes either new homework (text, recipients, pictures, voice) or an answer made of pictures
 * and voice, and sends it as a multipart form. publishMode_, set in viewDidLoad, picks the layout,
 * the checks, the request and the way out. Sending is staged: beginSending locks the screen and
 * parks the send in waitingSend_, finished pictures and voice conversions call sendWhenReady, and
 * the request goes out once nothing is pending. The callback from sendOutcome then unlocks the
 * screen and leaves it or reports the failure. The take's files are shared with the request, so
 * their deletion is tied to its outcome.
 */
#include "homework/MVTNHWAddViewController.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkPublish.h"
#include "homework/HomeworkStudentActions.h"
#include "homework/MVTNHWGetStudentsViewController.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/TimeTexts.h"
#include "composer/PicturePreparation.h"

#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

constexpr const char* kComposerOctetStream = "application/octet-stream";
const Color kComposerKeyboardButton = Color::rgba(0.847, 0.855, 0.871);

Rect composerScreenBounds() { return Screen::mainScreen().bounds(); }

// The text without blanks and line breaks: what must not be empty to publish.
std::string composerTextWithoutBlanks(std::string text) {
    // Compares single bytes, which leaves UTF-8 text whole because neither value occurs inside a
    // longer character. Spaces and line breaks alone give an empty result, but a tab still counts
    // as text. The result serves the check only; sendPublish sends the text as typed.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    return text;
}

}  // namespace

MVTNHWAddViewController::MVTNHWAddViewController() = default;

// Covers a screen that is destroyed without passing through goback or goToRoot, which stop the
// player themselves.
MVTNHWAddViewController::~MVTNHWAddViewController() {
    if (myplayer_) myplayer_->stop();
}

void MVTNHWAddViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    // Made before the views because viewWillDisappear and the touch methods use talk_ without
    // testing it. It can come this early since it asks for its button and host through callbacks.
    makePressToTalk();
    StatisticsKit::shared().beginLogPageView(kPageName);
    // Settled before anything is built: the title, topH_ and the content view depend on it, and so
    // do the later checks and the choice of request.
    publishMode_ = homework::isTeacherOrAdmin();
    setTitle(localized(publishMode_ ? "新作业" : "提交作业"));
    auto weak = weakAs<MVTNHWAddViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    submitBtn_ = setRightTextButton(localized("完成"), [weak] {
        if (auto self = weak.lock()) self->toSubmit();
    });
    // Reports that a change has settled go to settledLater, which finishes a send whose own
    // outcome was unknown; other kinds are ignored.
    storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
        if (auto self = weak.lock(); self && change.kind == HomeworkChange::Kind::Settled) self->settledLater(change);
    });

    // 154 is the bottom edge of the text view, 44 + 110. An answer has no text block, so its
    // pictures and voice start at the top. createContentView places its views by this value, so it
    // must be set first.
    topH_ = publishMode_ ? 154 : 0;
    creatAddPersonBtn();
    createDoneBtn();
    createContentView();
    getbottomView();

    // Comes after createContentView because a change in the slots runs picturesChanged, which uses
    // the picture strip and the voice button untested.
    makePictureSlots();
    didClassIds_.clear();
    didStudentIds_.clear();
    selectClassArr_.clear();
    recipients_.clear();

    // The tokens are kept so that stopObservingKeyboard can end both observations when the screen
    // is left.
    keyboardShowToken_ = NotificationCenter::defaultCenter().addObserver(
        kKeyboardWillShowNotification, [weak](const Notification& notification) {
            if (auto self = weak.lock()) self->keyboardWillShow(notification);
        });
    keyboardHideToken_ = NotificationCenter::defaultCenter().addObserver(
        kKeyboardWillHideNotification, [weak](const Notification& notification) {
            if (auto self = weak.lock()) self->keyboardWillHidden(notification);
        });
}

void MVTNHWAddViewController::viewWillAppear(bool animated) {
    HomeworkScreen::viewWillAppear(animated);
    // The keyboard hides the placeholder even when nothing is typed. This brings it back for an
    // empty text, for example on return from the recipient picker, and keeps it hidden over a
    // written one.
    if (publishMode_ && contentTextView_ && contentLa_) contentLa_->setHidden(!contentTextView_->text().empty());
}

void MVTNHWAddViewController::viewWillDisappear(bool animated) {
    HomeworkScreen::viewWillDisappear(animated);
    // A voice still playing does not go on behind the next screen, nor a take recording.
    stopPlayback();
    talk_->leave();
}

// Built in both modes and merely hidden for an answer, so personCountLa_ exists whichever mode is
// on. The labels on the button take no touches of their own, which leaves the whole row to the
// button.
void MVTNHWAddViewController::creatAddPersonBtn() {
    const double width = composerScreenBounds().width();
    personBtn_ = Button::buttonWithType(ButtonType::Custom);
    personBtn_->setFrame({10, 0, width - 20, 44});
    personBtn_->setBackgroundColor(Color::clear());
    auto weak = weakAs<MVTNHWAddViewController>();
    personBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toAddNewPerson();
    });
    auto title = std::make_shared<Label>(Rect(5, 0, width - 140, 44));
    title->setFont(Font::boldSystemFontOfSize(14));
    title->setTextColor(homework::kTextGrey);
    title->setBackgroundColor(Color::clear());
    title->setText(localized("作业接收人"));
    title->setUserInteractionEnabled(false);
    personBtn_->addSubview(title);
    personCountLa_ = std::make_shared<Label>(Rect(width - 130, 0, 100, 44));
    personCountLa_->setFont(Font::systemFontOfSize(14));
    personCountLa_->setTextColor(Color::darkGray());
    personCountLa_->setTextAlignment(TextAlignment::Right);
    personCountLa_->setBackgroundColor(Color::clear());
    personCountLa_->setText(localized("0人"));
    personCountLa_->setUserInteractionEnabled(false);
    personBtn_->addSubview(personCountLa_);
    auto line = std::make_shared<ImageView>(Rect(0, 43.5, width - 20, 0.5));
    line->setImage(Image::imageNamed("line1.png"));
    personBtn_->addSubview(line);
    auto arrow = std::make_shared<ImageView>(Rect(width - 27, 17, 6.5, 10));
    arrow->setImage(Image::imageNamed("nhw_jian.png"));
    personBtn_->addSubview(arrow);
    personBtn_->setHidden(!publishMode_);
    view()->addSubview(personBtn_);
}

// Builds the text view, placeholder, picture strip and voice button in both modes and hides what
// an answer does not use, so other methods can reach them without asking for the mode. The hint
// mindLa_ is the exception: it exists only for an answer, which is why its users test it first.
void MVTNHWAddViewController::createContentView() {
    const Rect screen = composerScreenBounds();
    const double width = screen.width();
    contentTextView_ = std::make_shared<TextView>(Rect(10, 44, width - 20, 110));
    contentTextView_->setBackgroundColor(Color::clear());
    contentTextView_->setTextColor(homework::kTextGrey);
    contentTextView_->setFont(Font::systemFontOfSize(14));
    contentTextView_->setAccessibilityLabel(localized("添加作业内容"));
    view()->addSubview(contentTextView_);
    // The placeholder goes when the keyboard comes up (keyboardWillShow), and when editing
    // begins with none: typed on a physical keyboard, the drawn one stays down.
    struct PlaceholderGoes : TextViewDelegate {
        std::weak_ptr<Label> placeholder;
        void textViewDidBeginEditing(TextView&) override {
            if (auto shown = placeholder.lock()) shown->setHidden(true);
        }
    };
    auto editing = std::make_shared<PlaceholderGoes>();
    // The screen holds the delegate itself, so its life does not depend on the text view owning
    // it.
    contentEditing_ = editing;
    contentTextView_->setDelegate(editing);
    contentLa_ = std::make_shared<Label>(Rect(15, 50, width - 25, 20));
    contentLa_->setTextColor(Color::lightGray());
    contentLa_->setFont(Font::systemFontOfSize(14));
    contentLa_->setBackgroundColor(Color::clear());
    contentLa_->setText(localized("添加作业内容"));
    contentLa_->setUserInteractionEnabled(false);
    view()->addSubview(contentLa_);
    // The label is made after the delegate, so it is handed over here. The delegate holds it
    // weakly and does nothing once it is gone.
    editing->placeholder = contentLa_;
    auto line = std::make_shared<ImageView>(Rect(10, 154, width - 20, 0.5));
    line->setImage(Image::imageNamed("line1"));
    view()->addSubview(line);
    if (!publishMode_) {
        contentTextView_->setHidden(true);
        contentLa_->setHidden(true);
        line->setHidden(true);
        mindLa_ = std::make_shared<Label>(Rect(0, (screen.height() - 148) / 2, width, 30));
        mindLa_->setFont(Font::systemFontOfSize(16));
        mindLa_->setTextColor(Color::lightGray());
        mindLa_->setTextAlignment(TextAlignment::Center);
        mindLa_->setBackgroundColor(Color::clear());
        mindLa_->setText(localized("添加语音、图片"));
        view()->addSubview(mindLa_);
    }

    picScrollView_ = std::make_shared<ScrollView>(Rect(0, topH_ + 10, width, 90));
    picScrollView_->setBackgroundColor(Color::clear());
    picScrollView_->setHidden(true);
    view()->addSubview(picScrollView_);

    auto weak = weakAs<MVTNHWAddViewController>();
    videoBtn_ = Button::buttonWithType(ButtonType::Custom);
    videoBtn_->setFrame({10, topH_ + 10, 142, 43});
    videoBtn_->setImage(Image::imageNamed("vedio_bg.png"));
    videoBtn_->setImageEdgeInsets({10, 0, 10, 0});
    videoBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toPalyVideo();
    });
    // Whether this button is hidden is also the record of whether there is a voice to send:
    // inputIsComplete, sendWhenReady and appendMediaParts all read it. takeKept shows the button
    // and closeVideo hides it, so hiding it for looks alone would drop the voice from the form.
    videoBtn_->setHidden(true);
    videoPalyView_ = std::make_shared<ImageView>(Rect(10, 12.5, 18, 18));
    videoPalyView_->setImage(Image::imageNamed("icon_52_white.png"));
    videoPalyView_->setAnimationImages({Image::imageNamed("icon_52_3white.png"), Image::imageNamed("icon_52_2white.png"),
                                        Image::imageNamed("icon_52_1white.png"), Image::imageNamed("icon_52_white.png")});
    // The time for one round of the four images, so about 0.2 seconds for each.
    videoPalyView_->setAnimationDuration(0.8);
    videoPalyView_->setUserInteractionEnabled(false);
    videoBtn_->addSubview(videoPalyView_);
    duaLa_ = std::make_shared<Label>(Rect(28, 11, 80, 21));
    duaLa_->setTextColor(Color::whiteColor());
    duaLa_->setFont(Font::systemFontOfSize(14));
    duaLa_->setTextAlignment(TextAlignment::Center);
    duaLa_->setBackgroundColor(Color::clear());
    videoBtn_->addSubview(duaLa_);
    auto remove = Button::buttonWithType(ButtonType::Custom);
    remove->setFrame({110, 0, 43, 43});
    remove->setImage(Image::imageNamed("removePic.png"));
    remove->setImageEdgeInsets({10.5, 8, 8.5, 11});
    remove->setAccessibilityLabel("closeVideo");
    remove->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->closeVideo();
    });
    videoBtn_->addSubview(remove);
    view()->addSubview(videoBtn_);
}

void MVTNHWAddViewController::getbottomView() {
    const Rect screen = composerScreenBounds();
    buttomview_ = std::make_shared<View>(Rect(0, screen.height() - 118, screen.width(), 54));
    buttomview_->setBackgroundColor(homework::kBarGreen);
    auto line = std::make_shared<ImageView>(Rect(0, 0, screen.width(), 0.5));
    line->setImage(Image::imageNamed("line1"));
    buttomview_->addSubview(line);
    auto weak = weakAs<MVTNHWAddViewController>();
    auto camera = Button::buttonWithType(ButtonType::Custom);
    camera->setFrame({5, 7, 40, 40});
    camera->setImage(Image::imageNamed("photo"));
    camera->setImage(Image::imageNamed("photo_h"), ControlStateHighlighted);
    camera->setAccessibilityLabel("takePhoto");
    camera->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->takePhoto();
    });
    buttomview_->addSubview(camera);
    auto album = Button::buttonWithType(ButtonType::Custom);
    album->setFrame({50, 7, 40, 40});
    album->setImage(Image::imageNamed("pic"));
    album->setImage(Image::imageNamed("pic_h"), ControlStateHighlighted);
    album->setAccessibilityLabel("getPhotoLibrary");
    album->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->getPhotoLibrary();
    });
    buttomview_->addSubview(album);
    vedioImageView_ = std::make_shared<ImageView>(Rect(95, 12, 215, 30));
    vedioImageView_->setImage(Image::imageNamed("record_begin"));
    // The picture handles no touches; they arrive at the screen's own touch methods, which pass
    // them to talk_, and talk_ finds this view through its button callback.
    vedioImageView_->setUserInteractionEnabled(false);
    // A picture only: the label (the chat's own for its hold-to-talk button) lets the
    // automation (and a screen reader) find it.
    vedioImageView_->setAccessibilityLabel(localized("按住说话"));
    buttomview_->addSubview(vedioImageView_);
    view()->addSubview(buttomview_);
}

void MVTNHWAddViewController::createDoneBtn() {
    doneBtn_ = Button::buttonWithType(ButtonType::Custom);
    doneBtn_->setFrame({0, 0, 44, 40});
    doneBtn_->setBackgroundColor(kComposerKeyboardButton);
    doneBtn_->setTitle(localized("完成"));
    doneBtn_->setTitleColor(homework::kTextGrey);
    doneBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    doneBtn_->setCornerRadius(2);
    doneBtn_->setHidden(true);
    auto weak = weakAs<MVTNHWAddViewController>();
    doneBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toDoneKeyboard();
    });
    view()->addSubview(doneBtn_);
}

void MVTNHWAddViewController::toDoneKeyboard() {
    // Giving up the focus sends the keyboard away, and its hide notification then takes the button
    // down through keyboardWillHidden.
    if (contentTextView_) contentTextView_->resignFirstResponder();
}

void MVTNHWAddViewController::keyboardWillShow(const Notification& notification) {
    const Rect keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey);
    const Rect screen = composerScreenBounds();
    // The button was added before the text view and the picture strip, so without this they could
    // cover it.
    view()->bringSubviewToFront(doneBtn_);
    // Uses the frame at the end of the keyboard's movement, so the button is placed for where the
    // keyboard comes to rest. On a screen 568 high with a keyboard of 216, its top is at 568 - 102
    // - 216 = 250.
    doneBtn_->setFrame({screen.width() - 44, screen.height() - 102 - keyboard.height(), 44, 40});
    doneBtn_->setHidden(false);
    contentLa_->setHidden(true);
}

void MVTNHWAddViewController::keyboardWillHidden(const Notification&) { doneBtn_->setHidden(true); }

void MVTNHWAddViewController::stopObservingKeyboard() {
    keyboardShowToken_.reset();
    keyboardHideToken_.reset();
}

// ---- Recipients

void MVTNHWAddViewController::toAddNewPerson() {
    // A hidden placeholder means that editing has begun or that there is text, so the keyboard may
    // be up; it is sent away before the picker is pushed.
    if (contentLa_->isHidden()) toDoneKeyboard();
    auto picker = std::make_shared<MVTNHWGetStudentsViewController>();
    // Copies all the way down: leaving the picker by its back button changes nothing here.
    picker->setSelectClassArr(selectClassArr_);
    picker->setSelection(recipients_);
    picker->setDelegate(weakAs<AllListDelegate>());
    if (auto stack = navigationController()) stack->pushViewController(picker, true);
}

void MVTNHWAddViewController::didSelectStudentsWith(const std::string& classIds, const std::string& studentIds,
                                                    int count, const HomeworkRecipients::WholeClasses& selectClassDic,
                                                    const HomeworkRecipients::PupilsByClass& selectStudentsDic) {
    // The two id texts go into the form as they stand, while the maps are turned back into
    // recipients_ so that the picker can open again with the same choice. The count is both shown
    // on the row and kept for the publish call.
    didClassIds_ = classIds;
    didStudentIds_ = studentIds;
    personCountLa_->setText(homework::fill(localized("%d人"), {std::to_string(count)}));
    allSelectCount_ = count;
    selectClassArr_.clear();
    recipients_ = HomeworkRecipients::fromMaps(selectClassDic, selectStudentsDic);
}

void MVTNHWAddViewController::returnList(const ListChoice& choice) {
    // Turns the other form of choice into the same five values, so both ways of choosing
    // recipients end in one method.
    const auto chosen = HomeworkRecipients::fromChoice(choice);
    didSelectStudentsWith(chosen.classIds(), chosen.pupilIds(), chosen.count(), chosen.wholeClassMap(),
                          chosen.pupilMap());
}

// ---- Pictures

void MVTNHWAddViewController::showAlert(const std::string& title, const std::string& message, const std::string& button) {
    AlertView::make(title, message, weakAs<AlertViewDelegate>(), button)->show();
}

void MVTNHWAddViewController::makePictureSlots() {
    auto weak = weakAs<MVTNHWAddViewController>();
    PictureSlots::Options options;
    // Places run from left to right with a margin of 10 before the first: place 0 is at x = 10 and
    // place 2 at two pitches plus 10. The content widths computed elsewhere use the same pitch and
    // margin, so a change here must be made there too.
    options.frameOf = [](int place) { return Rect(place * kThumbPitch + 10, 5, 75, 75); };
    options.onChange = [weak] {
        if (auto self = weak.lock()) self->picturesChanged();
    };
    pictures_ = PictureSlots::make(std::move(options));
}

// Gives 0 before the slots have been made.
int MVTNHWAddViewController::picNum() const { return pictures_ ? pictures_->count() : 0; }

void MVTNHWAddViewController::takePhoto() {
    // A true result means the request was turned down, and the camera is not opened.
    if (composer_pictures::refuseWhenFull(picNum(), weakAs<AlertViewDelegate>())) return;
    openCameraPicker(*this, weakAs<ImagePickerControllerDelegate>(), true);
}

void MVTNHWAddViewController::imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                                         const PickedMediaInfo& info) {
    // The picker is closed first, so it goes away even when what was picked is not an image or
    // carries no original image and is ignored.
    picker.dismissViewController(true);
    if (info.mediaType != "public.image" || !info.originalImage) return;
    picScrollView_->setHidden(false);
    pictures_->addPhoto(info.originalImage, *picScrollView_);
    afterPictureAdded();
}

void MVTNHWAddViewController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void MVTNHWAddViewController::getPhotoLibrary() {
    if (composer_pictures::refuseWhenFull(picNum(), weakAs<AlertViewDelegate>())) return;
    openAlbumPicker(*this, weakAs<AssetsPickerControllerDelegate>(), pictures_->room());
}

void MVTNHWAddViewController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                           const std::vector<PickedAsset>& assets) {
    // Returns before the overlay is shown: with no picture added, no change in the slots would
    // follow to take it down.
    if (assets.empty()) return;
    // Up before the pictures are added, so that a change reported while they are being added can
    // already take it down again.
    showHUDWithBool(true);
    picScrollView_->setHidden(false);
    pictures_->addAssets(assets, *picScrollView_);
    afterPictureAdded();
}

void MVTNHWAddViewController::picturesChanged() {
    // Runs on each change the slots report, so the scrollable width follows both additions and
    // removals.
    picScrollView_->setContentSize({picNum() * kThumbPitch + 10, 90});
    // With the last picture gone the strip is empty, and a visible voice button moves up into its
    // place.
    if (pictures_->empty() && !videoBtn_->isHidden()) videoBtn_->setFrame({10, topH_ + 10, 142, 43});
    // The overlay of the loading pictures goes with the last of them, unless a send waits.
    if (!waitingSend_.waiting() && !pictures_->loading()) showHUDWithBool(false);
    // A picture that has finished loading, or has left the strip, may be the last thing a parked
    // send was waiting for.
    sendWhenReady();
}

bool MVTNHWAddViewController::pictureLoaded(int position) const { return pictures_->imageAt(position) != nullptr; }

std::shared_ptr<Image> MVTNHWAddViewController::pictureAt(int position) const { return pictures_->imageAt(position); }

std::shared_ptr<View> MVTNHWAddViewController::thumbnailAt(int position) const { return pictures_->viewAt(position); }

void MVTNHWAddViewController::afterPictureAdded() {
    const double width = composerScreenBounds().width();
    const double contentWidth = picNum() * kThumbPitch + 10;
    picScrollView_->setContentSize({contentWidth, 90});
    // Scrolls to the newest picture once the row is wider than the screen: content of 350 on a
    // width of 320 moves by 30.
    if (contentWidth > width) picScrollView_->setContentOffset({contentWidth - width, 0}, true);
    placeVoiceButton();
    if (mindLa_) mindLa_->setHidden(true);
}

void MVTNHWAddViewController::placeVoiceButton() {
    // The strip takes up room only when it is visible and holds a picture. When publishing, topH_
    // is 154 and the button sits at 164 without pictures or 254 with them; for an answer it sits
    // at 10 or 100.
    const double y = picScrollView_->isHidden() || pictures_->empty() ? topH_ + 10 : topH_ + 100;
    videoBtn_->setFrame({10, y, 142, 43});
}

void MVTNHWAddViewController::deleteImage(int position) { pictures_->remove(position); }

// The position is ignored; the whole row is laid out again.
void MVTNHWAddViewController::putImageViews(int) { pictures_->relayout(); }

// ---- The voice take

void MVTNHWAddViewController::makePressToTalk() {
    auto weak = weakAs<MVTNHWAddViewController>();
    PressToTalk::Params params;
    // Asked for at the time of use, because vedioImageView_ does not exist yet when viewDidLoad
    // calls this method.
    params.button = [weak] { return weak.lock() ? weak.lock()->vedioImageView_ : nullptr; };
    params.host = [weak] { return weak.lock() ? weak.lock()->view() : nullptr; };
    params.space = [] { return composerScreenBounds().size; };
    params.overlayInset = 108;
    params.pictures.rest = "record_begin";
    params.pictures.recording = "record_ing";
    params.pictures.offButton = "record_begin";
    params.cancelStyle = PressToTalk::CancelStyle::SlideOff;
    params.alertDelegate = weakAs<AlertViewDelegate>();
    params.canStart = [weak] {
        auto self = weak.lock();
        // No recording starts during a send, since onBegin would change vedioPath_ while
        // appendMediaParts still needs it for the voice being sent.
        return self && !self->isSubmiting_;
    };
    params.onBegin = [weak](const std::string& name) {
        if (auto self = weak.lock()) {
            // Playback ends before the new take, so that the old voice is not recorded into it.
            // vedioPath_ names the new take from here, while lastVedio_ still names the kept one.
            self->stopPlayback();
            self->vedioPath_ = name;
        }
    };
    params.onKept = [weak](const PressToTalk::Take& take) {
        if (auto self = weak.lock()) self->takeKept(take);
    };
    params.onDropped = [weak](bool) {
        // Falls back to the last kept take. With A kept and B dropped, vedioPath_ goes from B back
        // to A, so playing and sending still find a voice; if nothing was ever kept it becomes
        // empty.
        if (auto self = weak.lock()) self->vedioPath_ = self->lastVedio_;
    };
    // The end of the conversion comes back through wavToAmrComplete, which tries a parked send
    // again.
    params.conversionDelegate = weakAs<MVTAudioRecordAndTransCodingDelegate>();
    talk_ = PressToTalk::make(std::move(params));
}

std::shared_ptr<View> MVTNHWAddViewController::levelView() const {
    // Gives null while there is no recording panel.
    auto overlay = recordPanel();
    return overlay ? overlay->viewWithTag(PressToTalk::kLevelBarTag) : nullptr;
}

void MVTNHWAddViewController::touchesBegan(const Touches& touches) { talk_->touchesBegan(touches); }

void MVTNHWAddViewController::touchesMoved(const Touches& touches) { talk_->touchesMoved(touches); }

void MVTNHWAddViewController::touchesEnded(const Touches& touches) { talk_->touchesEnded(touches); }

void MVTNHWAddViewController::touchesCancelled(const Touches& touches) { talk_->touchesCancelled(touches); }

void MVTNHWAddViewController::takeKept(const PressToTalk::Take& take) {
    // Kept for the "duration" part of the form; the same value is shown on the voice button.
    videoLength_ = take.seconds;
    // The take it replaces is nobody's any more.
    if (!lastVedio_.empty() && lastVedio_ != take.name) PressToTalk::deleteTakeFiles(lastVedio_);
    // Both names agree again from here. They part when the next recording begins, and meet once it
    // is kept or dropped.
    lastVedio_ = vedioPath_ = take.name;
    duaLa_->setText(shell::soundTimeLengthWith(take.seconds));
    videoBtn_->setHidden(false);
    placeVoiceButton();
    if (mindLa_) mindLa_->setHidden(true);
}

void MVTNHWAddViewController::toPalyVideo() {
    // The same button starts and stops. The player exists only while a voice plays, because
    // stopPlayback clears it, also when the voice ends by itself.
    if (myplayer_) {
        stopPlayback();
        return;
    }
    // Plays the wav file of the take, whereas the form sends its amr file. If it cannot be opened,
    // myplayer_ stays null and the next tap tries again.
    myplayer_ = AudioPlayer::open(MVTPublicMethod::getPathByFileName(vedioPath_, "wav"));
    if (!myplayer_) return;
    myplayer_->setVolume(1.0f);
    auto weak = weakAs<MVTNHWAddViewController>();
    myplayer_->setOnFinish([weak](bool successfully) {
        if (auto self = weak.lock()) self->audioPlayerDidFinishPlaying(successfully);
    });
    myplayer_->prepareToPlay();
    myplayer_->play();
    videoPalyView_->startAnimating();
}

void MVTNHWAddViewController::stopPlayback() {
    // May be called with nothing playing or before the voice button is built, as both pointers are
    // tested.
    if (myplayer_) myplayer_->stop();
    myplayer_.reset();
    if (videoPalyView_) videoPalyView_->stopAnimating();
}

void MVTNHWAddViewController::audioPlayerDidFinishPlaying(bool) { stopPlayback(); }

void MVTNHWAddViewController::closeVideo() {
    // Removing the take also silences it.
    stopPlayback();
    // Hiding the button is what takes the voice out of the message. The names and files stay until
    // another take replaces them or dropTake runs.
    videoBtn_->setHidden(true);
}

void MVTNHWAddViewController::wavToAmrComplete() { sendWhenReady(); }

// ---- Sending

bool MVTNHWAddViewController::inputIsComplete() {
    // Runs when the user taps to send and again in sendWhenReady just before the request, as
    // pictures may have dropped out in between. An alert is shown for the first thing found
    // missing.
    if (publishMode_) {
        if (composerTextWithoutBlanks(contentTextView_->text()).empty()) {
            showAlert(localized("请输入作业内容"), "", localized("知道了"));
            return false;
        }
        // One of the two is enough: whole classes or single students.
        if (didStudentIds_.empty() && didClassIds_.empty()) {
            showAlert(localized("请选择接收人"), "", localized("知道了"));
            return false;
        }
        return true;
    }
    // An answer needs at least one picture or a voice; its hidden text view is not consulted.
    if (videoBtn_->isHidden() && picNum() == 0) {
        showAlert(localized("请添加图片、语音"), "", localized("知道了"));
        return false;
    }
    return true;
}

void MVTNHWAddViewController::toSubmit() {
    // Ignores a second tap until endSending has cleared the flag.
    if (isSubmiting_) return;
    if (publishMode_)
        toPublishHomework();
    else
        toSubmitHomework();
}

void MVTNHWAddViewController::toPublishHomework() {
    if (!inputIsComplete()) return;
    beginSending();
}

void MVTNHWAddViewController::toSubmitHomework() {
    if (!inputIsComplete()) return;
    beginSending();
}

void MVTNHWAddViewController::beginSending() {
    // Tested before anything is locked, so without a network the screen stays as it was and
    // nothing has to be undone.
    if (!MVTPublicMethod::connectedToNetwork()) {
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        return;
    }
    toDoneKeyboard();
    // Fixed at the moment of the tap, not when the request finally goes out. A clock value of
    // 1700000000.25 prints as "1700000000.250000", and the first ten characters keep the whole
    // seconds, "1700000000". This relies on the seconds having ten digits.
    dateline_ = [] {
        char text[64];
        std::snprintf(text, sizeof text, "%f", now());
        return std::string(text).substr(0, 10);
    }();
    showHUDWithBool(true);
    submitBtn_->setEnabled(false);
    isSubmiting_ = true;
    // The send is parked even when nothing is pending, and sendWhenReady may then release it at
    // once. The overlay, button and flag are set beforehand because that call can already end in
    // endSending, which resets them.
    waitingSend_.wait();
    sendWhenReady();
}

void MVTNHWAddViewController::endSending() {
    // Undoes what beginSending set up, whether the input no longer suffices or the request has its
    // outcome, so the user can try again.
    showHUDWithBool(false);
    isSubmiting_ = false;
    waitingSend_.cancel();
    submitBtn_->setEnabled(true);
    letGoOnceTheSendWent();
}

void MVTNHWAddViewController::keepWhileTheSendWaits() {
    // Needed only while the send is parked: the callbacks that would release it hold the screen
    // weakly, so once popped the screen could vanish and the send with it. After the request is
    // out, its outcome callback works without the screen.
    if (waitingSend_.waiting()) keptForSend_ = std::static_pointer_cast<MVTNHWAddViewController>(shared_from_this());
}

// Reached from endSending and again after the request has gone out; a second call finds
// keptForSend_ already moved away and does nothing.
void MVTNHWAddViewController::letGoOnceTheSendWent() {
    // Let go on a later turn: this may be the last hold on the screen, and it is running.
    if (keptForSend_) RunLoop::main().post([kept = std::move(keptForSend_)] {});
}

void MVTNHWAddViewController::sendWhenReady() {
    const bool voice = !videoBtn_->isHidden();
    // Not ready while a picture loads, or while a voice is to be sent whose conversion is
    // unfinished. With two loaded pictures and a voice still converting this is false;
    // wavToAmrComplete then calls again and it becomes true. A hidden voice button means that the
    // conversion is not waited for.
    const bool ready = !pictures_->loading() && !(voice && audioRecord() && !audioRecord()->isWavToAmrCompleted());
    waitingSend_.resume(ready, [this] {
        // A picture that could not load has left the strip: the input may no longer do.
        if (!inputIsComplete()) {
            endSending();
            return;
        }
        if (publishMode_)
            sendPublish();
        else
            sendAnswer();
        // The request has been handed over, so the screen no longer needs to hold itself for it.
        letGoOnceTheSendWent();
    });
}

void MVTNHWAddViewController::appendMediaParts(HttpMultipartForm& form) {
    const std::string model = MVTPublicMethod::currentDevicemodel();
    // Goes by the button rather than by vedioPath_, which still names a take after closeVideo.
    if (!videoBtn_->isHidden()) {
        // The file name contains Chinese characters, so it is percent-escaped before it goes into
        // the form.
        form.appendPartWithFile("amr", MVTAudioRecordAndTransCoding::amrPathForName(vedioPath_),
                                percentEscape("来自" + model + "的音频.amr"), kComposerOctetStream);
        form.appendPart("duration", std::to_string(videoLength_));
    }
    if (!pictures_->empty()) {
        // Numbers appear only with several pictures: one alone gets a plain name, while three end
        // in 1, 2 and 3 in strip order. The parts share the field name "image".
        int number = 1;
        for (const auto& entry : pictures_->slots()) {
            const std::string name = pictures_->count() == 1
                                         ? "来自" + model + "的图片.png"
                                         : "来自" + model + "的图片" + std::to_string(number) + ".png";
            form.appendPart("image", percentEscape(name), kComposerOctetStream, MVTPublicMethod::imageData(entry.image));
            ++number;
        }
    }
}

store_action::Done MVTNHWAddViewController::sendOutcome(const std::string& failureTitle,
                                                      void (MVTNHWAddViewController::*leave)(), const std::string& item) {
    auto weak = weakAs<MVTNHWAddViewController>();
    // Done or refused whether or not the composer is still open: the store applies what was
    // done, and the outcome's alert is shown wherever the user now is.
    // The take's files are read as the request goes out: they stay until its outcome, and go
    // then when the composer has been left meanwhile.
    const std::vector<std::string> takes = {vedioPath_, lastVedio_};
    // A new send takes the place of an earlier one whose outcome was still unknown, so a late
    // report on that one is ignored.
    awaited_.clear();
    return [weak, failureTitle, leave, takes, item](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) {
            // Cleared before the screen is unlocked, so that leaving it from now on deletes the
            // take's files directly.
            self->takeOnItsWay_ = false;
            self->endSending();
        }
        // The files are deleted only when the screen is gone or has been left. While it is still
        // open they stay: a failed send can be tried again with the same voice, and after a
        // successful one dropTake removes them on the way out.
        if (!self || self->takeLeft_)
            for (const auto& take : takes) PressToTalk::deleteTakeFiles(take);
        if (!outcome.done()) {
            // With the outcome unknown, the item is remembered so that settledLater can recognise
            // the store's later report on it.
            if (self && outcome.unknown()) self->awaited_.await(item);
            // Nothing is shown for an outcome that is not current. A refusal gets the failure
            // alert directly; for the other kinds tellNotDone is asked first, and the alert
            // follows only when it returns false.
            if (outcome.current && (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)))
                AlertView::make(localized(failureTitle), "",
                                self ? self->weakAs<AlertViewDelegate>() : std::weak_ptr<AlertViewDelegate>(),
                                localized("知道了"))
                    ->show();
            return;
        }
        if (self) self->sentAndDone(leave);
    };
}

void MVTNHWAddViewController::sentAndDone(void (MVTNHWAddViewController::*leave)()) {
    // Cleared first, so that a settled report arriving during the delay does not start leaving a
    // second time.
    awaited_.clear();
    auto weak = weakAs<MVTNHWAddViewController>();
    // The screen is held weakly during the delay: if it is destroyed before then, nothing happens.
    RunLoop::main().performAfter(kLeaveDelay, [weak, leave] {
        if (auto self = weak.lock()) ((*self).*leave)();
    });
}

void MVTNHWAddViewController::settledLater(const HomeworkChange& change) {
    // Another send of the composer is on its way: its own outcome tells.
    if (!awaited_.is(change.itemId) || takeOnItsWay_ || isSubmiting_) return;
    awaited_.clear();
    // Ends as a direct outcome would: done leaves by the mode's own way, goback after publishing
    // and goToRoot after an answer, and not done shows the mode's failure alert.
    if (change.done)
        return sentAndDone(publishMode_ ? &MVTNHWAddViewController::goback : &MVTNHWAddViewController::goToRoot);
    AlertView::make(localized(publishMode_ ? "发布失败" : "提交失败"), "", weakAs<AlertViewDelegate>(), localized("知道了"))
        ->show();
}

void MVTNHWAddViewController::sendPublish() {
    const std::string text = contentTextView_->text();
    HomeworkPublish::publish(
        text, dateline_, allSelectCount_,
        [this, text](HttpMultipartForm& form) {
            // Each id list is added only when it holds something, so a choice of whole classes
            // alone sends no "students" part. inputIsComplete has made sure that at least one is
            // there.
            if (!didClassIds_.empty()) form.appendPart("classes", didClassIds_);
            if (!didStudentIds_.empty()) form.appendPart("students", didStudentIds_);
            if (!text.empty()) form.appendPart("content", text);
            appendMediaParts(form);
        },
        sendOutcome("发布失败", &MVTNHWAddViewController::goback, HomeworkPublish::kNewHomeworkItem));
    // From here until the outcome, dropTake leaves the take's files in place for the request to
    // read.
    takeOnItsWay_ = true;
}

void MVTNHWAddViewController::sendAnswer() {
    // hwId_ names the homework being answered and is also the item awaited if the outcome stays
    // unknown; publishing uses the fixed kNewHomeworkItem for that.
    HomeworkStudentActions::handIn(hwId_, [this](HttpMultipartForm& form) { appendMediaParts(form); },
                                   sendOutcome("提交失败", &MVTNHWAddViewController::goToRoot, hwId_));
    takeOnItsWay_ = true;
}

// The alerts shown here only inform, so closing one needs no action.
void MVTNHWAddViewController::alertViewClickedButtonAtIndex(AlertView&, long) {}

void MVTNHWAddViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    stopObservingKeyboard();
    stopPlayback();
    // Must precede the pop, which may release the last other hold on the screen, and a parked send
    // would be lost with it.
    keepWhileTheSendWaits();
    dropTake();
    if (auto stack = navigationController()) stack->popViewController(true);
}

void MVTNHWAddViewController::goToRoot() {
    // The same order as in goback: the hold is taken and the take dealt with before the stack is
    // emptied down to its root.
    stopObservingKeyboard();
    stopPlayback();
    keepWhileTheSendWaits();
    dropTake();
    if (auto stack = navigationController()) stack->popToRootViewController(true);
}

// The screen goes, sent or not: its take's files go with it (once the send on its way or
// waiting, if any, has its outcome).
void MVTNHWAddViewController::dropTake() {
    // A parked or running send still needs the files, so only takeLeft_ is set, and the outcome
    // callback deletes them when it finds the flag.
    if (takeOnItsWay_ || waitingSend_.waiting()) {
        takeLeft_ = true;
        return;
    }
    PressToTalk::deleteTakeFiles(vedioPath_);
    // The names differ when a take was begun but neither kept nor dropped; both sets of files go
    // then. When they are equal, one deletion is enough.
    if (lastVedio_ != vedioPath_) PressToTalk::deleteTakeFiles(lastVedio_);
    vedioPath_.clear();
    lastVedio_.clear();
}
