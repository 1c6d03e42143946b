// The composer base of the notice and homework composers: its frame, text box, picture
// strip, bottom bar, voice row with hold-to-record and playback, and the resumption of a
// send that waited.
#include "composer/MVTAddEssayViewController.h"

#include "composer/ComposerScreen.h"
#include "composer/ComposerText.h"
#include "composer/PicturePreparation.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/AudioRoute.h"
#include "platform/AudioSession.h"
#include "platform/BackgroundQueue.h"
#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The table's height and the bar's top are both worked out from this height, so the two meet
// without a gap or an overlap.
constexpr double kEssayBarHeight = 55;

}  // namespace

MVTAddEssayViewController::~MVTAddEssayViewController() = default;

// ---- Frame --------------------------------------------------------------------------------

void MVTAddEssayViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    // The touch methods use talk_ without a check, so it is made as soon as the view loads. It can
    // come before the bottom bar because it looks up the record image through a closure when it
    // needs it.
    makePressToTalk();
    // The screen owns the button and the button owns its handler, so a strong pointer in the
    // handler would keep the screen alive for good. The other handlers here hold the screen weakly
    // for the same reason.
    auto weak = weakAs<MVTAddEssayViewController>();
    tempBtn = MVTPublicMethod::navigationleftBarButton();
    tempBtn->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(tempBtn));
    initmyTableView();
    getbottomView();
}

void MVTAddEssayViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // Opens the way again for resumeWaitingSend and wavToAmrComplete, which do nothing while this
    // is set.
    gone_ = false;
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    auto weak = weakAs<MVTAddEssayViewController>();
    auto& center = NotificationCenter::defaultCenter();
    // Starting from an empty list keeps the handlers from piling up when the screen appears again.
    observers_.clear();
    // The names cross over: the will-show notification goes to keyboardChange, and the did-show
    // one below goes to keyboardWillShow.
    observers_.push_back(center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardChange(n);
    }));
    observers_.push_back(center.addObserver(kKeyboardDidShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    }));
    observers_.push_back(center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillHidden(n);
    }));
    // Lifting the phone to the ear or taking it away restarts a playing take, so that its sound is
    // routed anew.
    observers_.push_back(center.addObserver(kProximityStateDidChangeNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->playAgain();
    }));
}

void MVTAddEssayViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    // A take cannot go on without the screen: it ends before the subclass discards files.
    if (talk_) talk_->leave();
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    observers_.clear();
    // The camera or the album presented over the composer makes it disappear too, but it comes
    // back, and a waiting send must survive that. Without a presented screen the composer counts
    // as gone and late reports no longer start a send.
    if (!presentedViewController()) gone_ = true;
}

void MVTAddEssayViewController::initmyTableView() {
    // Later calls keep the table with its place and only have it ask for its rows again.
    if (addTableView) {
        addTableView->reloadData();
        return;
    }
    const double W = view()->bounds().width(), H = view()->bounds().height();
    addTableView = myTableView::make({0, 0, W, H - kEssayBarHeight - SDH - 44}, TableViewStyle::Plain);
    auto self = weakAs<MVTAddEssayViewController>().lock();
    addTableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    addTableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    view()->addSubview(addTableView);
}

std::shared_ptr<TableViewCell> MVTAddEssayViewController::cellForRowAtIndexPath(TableView&, const IndexPath&) {
    // The base has no content for a row: it answers any index with a new, empty cell.
    auto cell = std::make_shared<TableViewCell>();
    cell->initWithStyle(TableViewCellStyle::Default, "essayCell");
    return cell;
}

void MVTAddEssayViewController::getbottomView() {
    if (buttomview) return;
    const double W = view()->bounds().width(), H = view()->bounds().height();
    auto weak = weakAs<MVTAddEssayViewController>();
    buttomview = std::make_shared<View>(Rect(0, H - kEssayBarHeight - SDH - 44, W, kEssayBarHeight));
    buttomview->setBackgroundColor(Color::whiteColor());

    // Both picture buttons are made and kept in their fields in either case; placesPictureButtons
    // decides below only whether they go into the bar.
    cameraButton = Button::buttonWithType(ButtonType::Custom);
    cameraButton->setFrame({5, 7, 40, 40});
    cameraButton->setImage(Image::imageNamed("photo"));
    cameraButton->setImage(Image::imageNamed("photo_h"), ControlStateHighlighted);
    cameraButton->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->takePhoto();
    });
    albumButton = Button::buttonWithType(ButtonType::Custom);
    albumButton->setFrame({50, 7, 40, 40});
    albumButton->setImage(Image::imageNamed("pic"));
    albumButton->setImage(Image::imageNamed("pic_h"), ControlStateHighlighted);
    albumButton->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->getPhotoLibrary();
    });

    publishButton = Button::buttonWithType(ButtonType::Custom);
    publishButton->setBackgroundImage(Image::imageNamed("publish"));
    publishButton->setBackgroundImage(Image::imageNamed("publish_press"), ControlStateHighlighted);
    publishButton->setTitle(localized("发布"));
    publishButton->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    publishButton->setTitleColor(Color::whiteColor());
    publishButton->setCornerRadius(2);
    publishButton->setClipsToBounds(true);
    publishButton->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        // A tap passes the button along, whereas a send resumed by resumeWaitingSend calls the
        // same method with nullptr, so sendBtnClicked must cope with both.
        if (auto self = weak.lock()) self->sendBtnClicked(static_cast<Button*>(&control));
    });
    // With the picture buttons placed, the publish button starts after them and keeps its
    // right end.
    if (placesPictureButtons()) {
        buttomview->addSubview(cameraButton);
        buttomview->addSubview(albumButton);
        // Both layouts end at W - 50: in a width of 320 the button runs from 95 to 270 here and
        // from 50 to 270 without the picture buttons. A change to one start needs the matching
        // change to its width.
        publishButton->setFrame({95, 14.5, W - 145, 25});
    } else {
        publishButton->setFrame({50, 14.5, W - 100, 25});
    }
    buttomview->addSubview(publishButton);

    // An image view and not a button: the hold is followed through the screen's own touch methods,
    // which pass to talk_, and talk_ gets this view through params.button.
    vedioImageView = std::make_shared<ImageView>(Rect(W - 30, 17, 20, 20));
    vedioImageView->setImage(Image::imageNamed("recordbegin.png"));
    vedioImageView->setContentMode(ContentMode::ScaleToFill);
    vedioImageView->setAccessibilityLabel("recordButton");
    buttomview->addSubview(vedioImageView);
    view()->addSubview(buttomview);
}

std::shared_ptr<TextView> MVTAddEssayViewController::textView() {
    // Made on the first call and handed out again later, so the typed text and the caret survive
    // when a caller asks once more.
    if (mytextView) return mytextView;
    const double W = view()->bounds().width(), H = view()->bounds().height();
    mytextView = std::make_shared<TextView>(Rect(5, 2, W - 10, H - 268));
    mytextView->setBackgroundColor(Color::clear());
    mytextView->setTextColor(Color::black());
    mytextView->setFont(Font::systemFontOfSize(18));
    const std::string hint = localized("请输入正文");
    // A long translation of the hint is cut to the screen's width instead of running out of it.
    const double width = std::min(TextMeasure::sizeWithFont(hint, Font::systemFontOfSize(14)).width,
                                  composer_screen::width());
    auto placeholder = std::make_shared<Label>(Rect(15, 0, width, 35));
    placeholder->setText(hint);
    placeholder->setTextColor(Color::lightGray());
    placeholder->setFont(Font::systemFontOfSize(14));
    placeholder->setBackgroundColor(Color::clear());
    // No field keeps the label, so the tag is the way to find it again inside the text view.
    placeholder->setTag(kPlaceholderTag);
    // Taps on the hint have to reach the text view below it, or touching the words would not start
    // editing.
    placeholder->setUserInteractionEnabled(false);
    mytextView->addSubview(placeholder);
    return mytextView;
}

// ---- Pictures -----------------------------------------------------------------------------

void MVTAddEssayViewController::picView() {
    if (picScrollView) return;
    const double W = view()->bounds().width();
    picScrollView = std::make_shared<ScrollView>(Rect(5, 5, W - 10, 80));
    picScrollView->setBackgroundColor(Color::clear());
    picScrollView->setContentSize({W - 10, 80});
    picScrollView->setShowsHorizontalScrollIndicator(false);
    picScrollView->setShowsVerticalScrollIndicator(false);
    // The strip stands still until it holds more than three pictures; afterPicturesAdded and
    // putImageViews turn scrolling on from the fourth.
    picScrollView->setScrollEnabled(false);
    auto weak = weakAs<MVTAddEssayViewController>();
    // A double tap on the strip puts the keyboard down.
    auto twice = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->removeKeyBoard();
    });
    twice->setNumberOfTapsRequired(2);
    picScrollView->addGestureRecognizer(twice);
}

std::shared_ptr<PictureSlots> MVTAddEssayViewController::pictureSlots() {
    if (pictures_) return pictures_;
    auto weak = weakAs<MVTAddEssayViewController>();
    PictureSlots::Options options;
    // A slot starts 10 points into its pitch, so the content width used elsewhere, the count times
    // the pitch, grows by one pitch with each picture.
    options.frameOf = [](int place) { return Rect(place * kSlotPitch + 10, 5, 75, 75); };
    options.read = [](const PickedAsset& asset) { return Image::imageWithContentsOfFile(asset.file); };
    // The slots belong to the screen, so their callback holds it weakly and does nothing once the
    // screen is destroyed.
    options.onChange = [weak] {
        if (auto self = weak.lock()) self->picturesChanged();
    };
    pictures_ = PictureSlots::make(std::move(options));
    return pictures_;
}

int MVTAddEssayViewController::picNum() const { return pictures_ ? pictures_->count() : 0; }

const std::vector<MVTAddEssayViewController::Picture>& MVTAddEssayViewController::imageArray() const {
    // The result is a reference, so the empty answer needs a vector that outlives the call.
    static const std::vector<Picture> none;
    return pictures_ ? pictures_->slots() : none;
}

void MVTAddEssayViewController::takePhoto() {
    if (composer_pictures::refuseWhenFull(picNum())) return;
    openCameraPicker(*this, weakAs<ImagePickerControllerDelegate>(), true);
}

void MVTAddEssayViewController::getPhotoLibrary() {
    if (composer_pictures::refuseWhenFull(picNum())) return;
    // Asked through pictureSlots() and not pictures_, which is still null before the first
    // picture.
    openAlbumPicker(*this, weakAs<AssetsPickerControllerDelegate>(), pictureSlots()->room());
}

void MVTAddEssayViewController::afterPicturesAdded() {
    picScrollView->setContentSize({picNum() * kSlotPitch, 80});
    // putImageViews switches touches off for an empty strip, so they are switched on again once
    // pictures arrive.
    picScrollView->setUserInteractionEnabled(true);
    if (picNum() > 3) {
        picScrollView->setScrollEnabled(true);
        // The offset is the content width less 315, which brings the last 315 points of the
        // content, and with them the newest picture, to the strip's left edge.
        picScrollView->setContentOffset({picNum() * kSlotPitch - 315, 0}, true);
    }
}

void MVTAddEssayViewController::imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                                           const PickedMediaInfo& info) {
    picker.dismissViewController(true);
    // The picker is already closed by now, so anything but a still image just returns to the
    // composer, without a strip being made for it.
    if (info.mediaType != "public.image" || !info.originalImage) return;
    // Has to come first: the strip is dereferenced by the next call and again in
    // afterPicturesAdded, and it does not exist before the first picture.
    picView();
    pictureSlots()->addPhoto(info.originalImage, *picScrollView);
    afterPicturesAdded();
}

void MVTAddEssayViewController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void MVTAddEssayViewController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                             const std::vector<PickedAsset>& assets) {
    if (assets.empty()) return;
    picView();
    pictureSlots()->addAssets(assets, *picScrollView);
    afterPicturesAdded();
}

// Runs as the slots' onChange. The strip is laid out before the send is resumed, so a send that
// goes on from here starts from an up-to-date strip.
void MVTAddEssayViewController::picturesChanged() {
    if (picScrollView) picScrollView->setContentSize({picNum() * kSlotPitch, 80});
    putImageViews();
    // A picture read, removed or left may be the last one a waiting send waited for.
    resumeWaitingSend();
}

void MVTAddEssayViewController::deleteImage(View& removeButton) {
    // The button sits inside its picture's slot view, and the tag of that view is what names the
    // picture to remove.
    auto slot = removeButton.superview();
    if (!slot || !picScrollView || !pictures_) return;
    pictures_->remove(slot->tag());
}

void MVTAddEssayViewController::putImageViews() {
    if (!picScrollView) return;
    // An empty strip takes no touches. Past this point pictures_ cannot be null, because picNum()
    // answers 0 without it.
    if (picNum() == 0) {
        picScrollView->setUserInteractionEnabled(false);
        return;
    }
    pictures_->relayout();
    if (picNum() > 3) picScrollView->setScrollEnabled(true);
    picScrollView->setUserInteractionEnabled(true);
}

// ---- Send-state protocol --------------------------------------------------------------------

bool MVTAddEssayViewController::readyToSend() const {
    // A voice take holds the send back until its WAV is converted to AMR, since the AMR file is
    // what gets sent; pictures hold it back while they load. A post with neither is ready at once.
    if (!vedioPath.empty() && audioRecord && !audioRecord->isWavToAmrCompleted()) return false;
    return !pictures_ || !pictures_->loading();
}

void MVTAddEssayViewController::resumeWaitingSend() {
    if (gone_) return;
    // Only a send that was asked for and waits goes, once.
    waitingSend_.resume(readyToSend(), [this] {
        // The sending method is run again from its start, and nullptr tells it that no button was
        // tapped. startSend then finds everything ready and the progress display still up.
        complete = true;
        sendBtnClicked(nullptr);
    });
}

// The report does not say which take it is about, so the current recorder is asked whether it has
// finished. A report for an earlier take therefore does not release a send that waits for the
// newer one.
void MVTAddEssayViewController::wavToAmrComplete() {
    // Late reports reach no composer that has gone.
    if (gone_ || !audioRecord || !audioRecord->isWavToAmrCompleted()) return;
    resumeWaitingSend();
}

// ---- Voice --------------------------------------------------------------------------------

void MVTAddEssayViewController::vedioView() {
    // The row is made once; deleteVedio only hides it, and takeKept shows it again with the new
    // length.
    if (myvedioView) return;
    myvedioView = std::make_shared<ImageView>(Rect(15, 10, 200, 30));
    myvedioView->setImage(Image::imageNamed("vedio_bg"));
    myvedioView->setContentMode(ContentMode::ScaleToFill);
    myvedioView->setBackgroundColor(Color::clear());
    myvedioView->setUserInteractionEnabled(true);
    auto weak = weakAs<MVTAddEssayViewController>();
    auto play = Button::buttonWithType(ButtonType::Custom);
    play->setFrame({20, 0, 30, 30});
    play->setAccessibilityLabel("playVedio");
    play->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->playVedio();
    });
    animationView = std::make_shared<ImageView>(Rect(0, 0, 30, 30));
    animationView->setImage(Image::imageNamed("icon_52_white"));
    animationView->setAnimationImages(composer_screen::speakerFrames());
    animationView->setAnimationDuration(2.0);
    // The animation covers the whole play button, so it must let the taps through to it.
    animationView->setUserInteractionEnabled(false);
    play->addSubview(animationView);
    myvedioView->addSubview(play);
    auto logo = std::make_shared<ImageView>(Rect(20, 9, 12, 12));
    logo->setImage(Image::imageNamed("vedio_logo"));
    logo->setUserInteractionEnabled(false);
    myvedioView->addSubview(logo);
    recordLabel = std::make_shared<Label>(Rect(40, 2, 90, 25));
    recordLabel->setBackgroundColor(Color::clear());
    recordLabel->setFont(Font::systemFontOfSize(12));
    myvedioView->addSubview(recordLabel);
    auto remove = Button::buttonWithType(ButtonType::Custom);
    remove->setFrame({200, 8.5, 13, 13});
    remove->setImage(Image::imageNamed("icon_57.png"));
    // takeKept finds the button by this tag to move it inside the row.
    remove->setTag(kDeleteVoiceTag);
    remove->setAccessibilityLabel("deleteVedio");
    remove->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->deleteVedio();
    });
    myvedioView->addSubview(remove);
}

std::shared_ptr<View> MVTAddEssayViewController::meterOverlay() const {
    auto overlay = talk_ ? talk_->overlay() : nullptr;
    // An overlay that exists but is not in any view counts as none, so the answer tells whether
    // the meter is on the screen.
    return overlay && overlay->superview() ? overlay : nullptr;
}

bool MVTAddEssayViewController::vedioing() const { return talk_ && talk_->recording(); }

platform::TimerRef MVTAddEssayViewController::timer() const { return talk_ ? talk_->timer() : nullptr; }

void MVTAddEssayViewController::dropPlayer() {
    if (myplayer) myplayer->stop();
    myplayer.reset();
    if (animationView) animationView->stopAnimating();
    // playVedio switches the sensor on, so the end of playing has to switch it off. The method may
    // run with no player at all.
    ProximitySensor::shared().setMonitoringEnabled(false);
}

void MVTAddEssayViewController::makePressToTalk() {
    auto weak = weakAs<MVTAddEssayViewController>();
    PressToTalk::Params params;
    params.button = [weak] { return weak.lock() ? weak.lock()->vedioImageView : nullptr; };
    params.host = [weak] { return weak.lock() ? weak.lock()->view() : nullptr; };
    params.overlayTag = kMeterOverlayTag;
    params.pictures.rest = "recordbegin.png";
    params.pictures.recording = "recording.png";
    params.pictures.offButton = "recordbegin.png";
    params.cancelStyle = PressToTalk::CancelStyle::SlideOff;
    params.alertDelegate = weakAs<AlertViewDelegate>();
    // No take while a send runs or waits under its overlay (which lets touches through).
    params.canStart = [weak] {
        auto self = weak.lock();
        // A waiting send has issending at false, because startSend takes it back, but its progress
        // display stays up. Without the check on sendingHUD_ a new take could replace the one the
        // send waits for.
        return self && !self->isSubmitting && !self->issending && !self->sendingHUD_;
    };
    // A press anywhere on the screen's own area stops a take that plays, on the record
    // button or beside it.
    params.onPress = [weak] {
        auto self = weak.lock();
        if (self && self->myplayer) self->dropPlayer();
    };
    params.onBegin = [weak](const std::string& name) {
        auto self = weak.lock();
        if (!self) return;
        if (self->myplayer) self->dropPlayer();
        // The recorder is picked up as the take begins, so readyToSend and wavToAmrComplete ask
        // the one that made the current take.
        self->audioRecord = self->talk_->recorder();
        // Only vedioPath moves to the new take; lastVedio goes on naming the one kept before, in
        // case this one is dropped.
        self->vedioPath = name;
    };
    params.onKept = [weak](const PressToTalk::Take& take) {
        if (auto self = weak.lock()) self->takeKept(take);
    };
    params.onDropped = [weak](bool) {
        // With take A kept and B begun and dropped, vedioPath goes from A to B and back to A. With
        // nothing kept before, it becomes empty and readyToSend sees no voice to wait for.
        if (auto self = weak.lock()) self->vedioPath = self->lastVedio;
    };
    // The end of the conversion is reported to the screen through this delegate, which is how a
    // send waiting for the AMR file gets going.
    params.conversionDelegate = weakAs<MVTAudioRecordAndTransCodingDelegate>();
    talk_ = PressToTalk::make(std::move(params));
}

void MVTAddEssayViewController::touchesBegan(const Touches& touches) { talk_->touchesBegan(touches); }

void MVTAddEssayViewController::touchesMoved(const Touches& touches) { talk_->touchesMoved(touches); }

void MVTAddEssayViewController::touchesEnded(const Touches& touches) { talk_->touchesEnded(touches); }

void MVTAddEssayViewController::touchesCancelled(const Touches& touches) { talk_->touchesCancelled(touches); }

void MVTAddEssayViewController::takeKept(const PressToTalk::Take& take) {
    // The take it replaces is nobody's any more.
    if (!lastVedio.empty() && lastVedio != take.name) PressToTalk::deleteTakeFiles(lastVedio);
    // Both names agree from here on, so the take is the one to play and send, and also the one to
    // fall back to. The files of the old take had to go before its name was overwritten.
    lastVedio = vedioPath = take.name;
    vedioView();
    myvedioView->setHidden(false);
    const std::string text = std::to_string(take.seconds) + localized("″");
    recordLabel->setText(text);
    const Size size = TextMeasure::sizeWithFont(text, Font::systemFontOfSize(12));
    // Centres the text in the row's 30 points: a text 14 high starts at 8.
    recordLabel->setFrame({recordLabel->frame().minX(), (30 - size.height) / 2, size.width, size.height});
    recordLabel->setTextColor(Color::gray());
    // The button was made at 200, outside the narrowed row. With its width of 13 it moves to 200 -
    // 13 - 5 = 182, which leaves 5 points at the right end.
    if (auto remove = myvedioView->viewWithTag(kDeleteVoiceTag))
        remove->setFrame({200 - remove->frame().width() - 5, remove->frame().minY(), remove->frame().width(),
                          remove->frame().height()});
    const Rect row = myvedioView->frame();
    myvedioView->setFrame({row.minX(), row.minY(), 200, row.height()});
    // Scrolls to the last 80 points of the table's content, so the end of the form shows after a
    // recording.
    if (addTableView)
        addTableView->scrollRectToVisible({0, addTableView->contentSize().height - 80, composer_screen::width(), 80},
                                          true);
}

void MVTAddEssayViewController::deleteVedio() {
    if (myvedioView) myvedioView->setHidden(true);
    // The files go while their name is still known; the next lines forget it.
    PressToTalk::deleteTakeFiles(vedioPath);
    vedioPath.clear();
    // lastVedio must be emptied as well, or dropping a later take would bring back the name of
    // files that no longer exist.
    lastVedio.clear();
}

void MVTAddEssayViewController::playVedio() {
    if (vedioPath.empty()) return;
    // A second tap starts the take from the beginning; the old player is stopped first so that two
    // do not sound at once.
    if (myplayer) {
        myplayer->stop();
        myplayer.reset();
    }
    ProximitySensor::shared().setMonitoringEnabled(true);
    myplayer = AudioPlayer::open(MVTPublicMethod::getPathByFileName(vedioPath, "wav"));
    const int d = MVTPublicMethod::getVedioLength(vedioPath);
    // One round of the animation lasts 2 seconds, so half the length plus one covers the take: 5
    // seconds give 3 rounds, or 6 seconds. dropPlayer cuts off what is left over.
    animationView->setAnimationRepeatCount(static_cast<int>(std::floor(d * 0.5 + 1)));
    animationView->startAnimating();
    composer_screen::routeVoiceByProximity();
    if (!myplayer) return;
    myplayer->setVolume(0.8f);
    auto weak = weakAs<MVTAddEssayViewController>();
    myplayer->setOnFinish([weak](bool successfully) {
        if (auto self = weak.lock()) self->audioPlayerDidFinishPlaying(successfully);
    });
    myplayer->prepareToPlay();
    myplayer->play();
}

void MVTAddEssayViewController::playAgain() {
    // While a take plays, it starts over under the new sensor state, since playVedio chooses the
    // route each time. With nothing playing, the sensor is not needed and goes off.
    if (myplayer)
        playVedio();
    else
        ProximitySensor::shared().setMonitoringEnabled(false);
}

void MVTAddEssayViewController::audioPlayerDidFinishPlaying(bool) { dropPlayer(); }

void MVTAddEssayViewController::audioPlayerBeginInterruption() { dropPlayer(); }

// ---- Sending --------------------------------------------------------------------------------

bool MVTAddEssayViewController::startSend(View* titleInput) {
    if (titleInput) titleInput->resignFirstResponder();
    if (mytextView) mytextView->resignFirstResponder();
    issending = true;
    if (publishButton) publishButton->setEnabled(false);
    // A resumed send comes through here a second time and keeps the display it already has,
    // instead of stacking another on the screen.
    if (!sendingHUD_) {
        sendingHUD_ = ProgressHUD::showHUDAddedTo(view(), true);
        sendingHUD_->setRemoveFromSuperViewOnHide(true);
        sendingHUD_->setLabelText(localized("正在发送"));
    }
    // The send is put off, and false tells the caller to stop here. The button stays disabled and
    // the progress display stays up, while picturesChanged or wavToAmrComplete picks the send up
    // later through resumeWaitingSend.
    if (!readyToSend()) {
        complete = false;
        issending = false;
        waitingSend_.wait();
        return false;
    }
    // Drops any earlier wait, so that a picture change during this send does not start it a second
    // time.
    waitingSend_.cancel();
    complete = true;
    return true;
}

void MVTAddEssayViewController::settledLate(const std::string& item, bool done) {
    // An outcome counts only for the item still awaited, and not while a newer send is running,
    // whose own result will decide.
    if (!awaited_.is(item) || issending) return;
    // Forgotten before acting on it, so a second report for the same item finds nothing awaited
    // and neither closes the composer nor prompts again.
    awaited_.clear();
    if (done) return sentAndDone();
    composer_text::showPrompt(localized("发送失败,请重新发送"), localized("确定"));
}

void MVTAddEssayViewController::finishSend() {
    issending = false;
    if (publishButton) publishButton->setEnabled(true);
    if (sendingHUD_) sendingHUD_->hide(true);
    // Letting go of the display matters beyond the screen: startSend makes a new one only when
    // this is empty, and canStart refuses a recording while it is set.
    sendingHUD_.reset();
}
