// The composers' voice: hold the record button to record a take, slide off it to the lock
// or cancel target, join later takes to the clip, play the clip with a background tune on
// the route the proximity sensor picks, and remove it again.
#include "composer/MVTPostComposerViewController.h"

#include "composer/ComposerScreen.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/VoicePlayer.h"

#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/AudioRoute.h"
#include "platform/AudioSession.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace platform;

// kMusicTitles and kMusicPictures are read with the same index, which is also the button's tag and
// the number in the tune's file name. Reordering one array alone would put a title over the wrong
// picture, and reordering both would still change which tune a title plays: index 3, "抒情", plays
// "3.mp3".
const char* const MVTPostComposerViewController::kMusicTitles[kMusicItems] = {"原声", "古典", "欢快",
                                                                              "抒情", "轻柔", "热情"};
const char* const MVTPostComposerViewController::kMusicPictures[kMusicItems] = {"yuansheng", "gudian", "happy",
                                                                                "shuqing",   "shuhuan", "blaze"};

namespace {

const Color kTakeGrey = Color::rgba(0.716, 0.716, 0.716);
const Color kMark = Color::rgba(0.008, 0.702, 0.251);
// A take held for less than this is refused.
constexpr double kShortestHold = 1.1;
// The waiting overlay of a join stays this long after the join.
constexpr double kHudLinger = 0.2;

std::string wavOf(const std::string& name) { return MVTPublicMethod::getPathByFileName(name, "wav"); }
// One clip name stands for two files, a WAV and an AMR whose name has "wavToAmr" added. Code that
// joins or deletes a clip has to handle both, as deleteVedioNamed does.
std::string amrOf(const std::string& name) { return MVTPublicMethod::getPathByFileName(name + "wavToAmr", "amr"); }
// The clip a take joined to the one before it becomes.
std::string joinedName(const std::string& take) { return take + "_new"; }

// The mark is only a shadow switched between opacity 1 and 0, so marking an item does not move or
// resize it.
void markItem(View& item, bool marked) {
    Shadow shadow;
    shadow.color = kMark;
    shadow.offset = {1, 1};
    shadow.opacity = marked ? 1 : 0;
    item.setShadow(shadow);
}

}  // namespace

// ---- Views --------------------------------------------------------------------------------

void MVTPostComposerViewController::vedioView() {
    // Builds the voice bar once. stopRecord and showVedioTime use myvedioView and recordLabel
    // unchecked, so this has to run before a take can end.
    if (myvedioView) return;
    myvedioView = std::make_shared<ImageView>(Rect(10, 10, 170, 30));
    myvedioView->setImage(Image::imageNamed("vedio_bg"));
    myvedioView->setUserInteractionEnabled(true);
    // The buttons belong to a bar this controller holds, so their handlers take a weak pointer to
    // avoid an ownership cycle.
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    auto play = Button::buttonWithType(ButtonType::Custom);
    play->setFrame({8, 0, 30, 40});
    play->setAccessibilityLabel("playVedio");
    play->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->playVedio();
    });
    animationView = std::make_shared<ImageView>(Rect(2, 1.4, 26, 26));
    animationView->setImage(Image::imageNamed("icon_52_white"));
    animationView->setAnimationImages(composer_screen::speakerFrames());
    animationView->setAnimationDuration(1.0);
    animationView->setUserInteractionEnabled(false);
    play->addSubview(animationView);
    myvedioView->addSubview(play);
    const bool record = kind() == Kind::Record;
    recordLabel = std::make_shared<Label>(Rect(record ? 40 : 45, 2, 85, 25));
    recordLabel->setBackgroundColor(Color::clear());
    recordLabel->setFont(Font::systemFontOfSize(record ? 12 : 14));
    recordLabel->setTextAlignment(record ? TextAlignment::Left : TextAlignment::Center);
    if (!record) recordLabel->setTextColor(Color::whiteColor());
    myvedioView->addSubview(recordLabel);
    if (record) {
        auto logo = std::make_shared<ImageView>(Rect(20, 9, 12, 12));
        logo->setImage(Image::imageNamed("vedio_logo"));
        myvedioView->addSubview(logo);
    }
    auto remove = Button::buttonWithType(ButtonType::Custom);
    remove->setFrame({135, 0, 30, 30});
    remove->setImage(Image::imageNamed("icon_57.png"));
    remove->setImageEdgeInsets({6, 6, 6, 6});
    remove->setAccessibilityLabel("deleteallVedio");
    remove->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->deleteallVedio();
    });
    myvedioView->addSubview(remove);

    // Only Kind::Record gets its record button here. For other kinds vedioImageView can still be
    // null after this method, which is why takeEnded and deleteallVedio test it.
    if (record && !bgView) {
        const double W = composer_screen::width();
        bgView = std::make_shared<View>(Rect(0, 60, W, 55));
        bgView->setBackgroundColor(Color::clear());
        vedioImageView = std::make_shared<ImageView>(Rect((W - 245) / 2, 10, 245, 35));
        vedioImageView->setImage(Image::imageNamed("recordbegin.png"));
        vedioImageView->setContentMode(ContentMode::Center);
        vedioImageView->setBackgroundColor(Color::whiteColor());
        vedioImageView->setCornerRadius(4);
        vedioImageView->setAccessibilityLabel("recordButton");
        vedioImageView->setUserInteractionEnabled(true);
        bgView->addSubview(vedioImageView);
    }
}

// The picture the button returns to after a take. It depends on lastVedio, so it has to be asked
// for after the take has been joined or dropped.
std::string MVTPostComposerViewController::restPictureName() const {
    return kind() == Kind::Pic && !lastVedio.empty() ? "tap_start.png" : "recordbegin.png";
}

// From a minute up the text is minutes and seconds with two digits each, so 75 gives "01:15 " with
// a trailing space. Below that it is the plain number and a localized unit, so 45 gives "45 ″" for
// Kind::Record.
std::string MVTPostComposerViewController::durationText(int seconds) const {
    char text[64];
    if (seconds >= 60) {
        std::snprintf(text, sizeof text, "%.2d:%.2d ", seconds / 60, seconds % 60);
        return text;
    }
    return std::to_string(seconds) + " " + localized(kind() == Kind::Record ? "″" : "秒");
}

// ---- Touches ------------------------------------------------------------------------------

void MVTPostComposerViewController::makePressToTalk() {
    // talk_ is a member and keeps these callbacks, so a strong pointer in them would keep the
    // controller alive for good.
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    PressToTalk::Params params;
    // The button and the host are looked up at each call, so a view built after makePressToTalk is
    // still found.
    params.button = [weak] { return weak.lock() ? weak.lock()->vedioImageView : nullptr; };
    params.host = [weak] { return weak.lock() ? weak.lock()->view() : nullptr; };
    params.pictures.rest = "recordbegin.png";
    params.pictures.recording = "recording.png";
    params.pictures.locked = "tap_end.png";
    params.cancelStyle = PressToTalk::CancelStyle::LockOrCancel;
    params.minimum = {kShortestHold, 1};
    params.onBegin = [weak](const std::string& name) {
        auto self = weak.lock();
        if (!self) return;
        // stopRecord and mixAmr run their joins on this recorder, so it is kept from the start of
        // the take. From here on vedioPath names the running take while lastVedio still names the
        // clip so far.
        self->audioRecord = self->talk_->recorder();
        self->vedioPath = name;
        if (self->kind() == Kind::Record) self->vedioImageView->setBackgroundColor(kTakeGrey);
    };
    params.onKept = [weak](const PressToTalk::Take& take) {
        auto self = weak.lock();
        if (!self) return;
        self->vedioPath = take.name;
        // stopRecord goes first because it sets lastVedio for a first take. takeEnded then reads
        // it through restPictureName, so Kind::Pic changes to "tap_start.png" as soon as it has a
        // clip.
        self->stopRecord();
        self->takeEnded();
    };
    // The clip stays as it was.
    params.onDropped = [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The dropped take's files are deleted and vedioPath goes back to the clip before the
        // button is reset.
        self->becomeLast();
        self->takeEnded();
    };
    params.conversionDelegate = weakAs<MVTAudioRecordAndTransCodingDelegate>();
    talk_ = PressToTalk::make(std::move(params));
}

void MVTPostComposerViewController::takeEnded() {
    if (!vedioImageView) return;
    vedioImageView->setImage(Image::imageNamed(restPictureName()));
    if (kind() == Kind::Record) vedioImageView->setBackgroundColor(Color::whiteColor());
}

// The state of a take lives in talk_ alone. This method and the accessors after it only pass it
// on, and answer false or null until makePressToTalk has run.
bool MVTPostComposerViewController::vedioing() const { return talk_ && talk_->recording(); }

bool MVTPostComposerViewController::islock() const { return talk_ && talk_->locked(); }

std::shared_ptr<View> MVTPostComposerViewController::recordingView() const {
    return talk_ ? talk_->overlay() : nullptr;
}

std::shared_ptr<View> MVTPostComposerViewController::lockAndDeleteView() const {
    return talk_ ? talk_->lockPanel() : nullptr;
}

std::shared_ptr<ImageView> MVTPostComposerViewController::lockView() const {
    return talk_ ? talk_->lockTarget() : nullptr;
}

std::shared_ptr<ImageView> MVTPostComposerViewController::deleteView() const {
    return talk_ ? talk_->cancelTarget() : nullptr;
}

void MVTPostComposerViewController::touchesBegan(const Touches& touches) {
    // No take may start while a join is pending: onBegin would overwrite vedioPath, and mixAmr
    // still needs that name to find the files it joins.
    if (touches.empty() || closed_ || isSaving) return;
    // Any press between takes silences the clip.
    if (!talk_->recording()) stopPlay();
    // A press during a running take, such as a locked one, also arrives here and goes on without
    // stopPlay. The touch handlers use talk_ unchecked, so makePressToTalk has to run before
    // touches come in.
    talk_->touchesBegan(touches);
}

void MVTPostComposerViewController::touchesMoved(const Touches& touches) { talk_->touchesMoved(touches); }

void MVTPostComposerViewController::touchesEnded(const Touches& touches) { talk_->touchesEnded(touches); }

void MVTPostComposerViewController::touchesCancelled(const Touches& touches) { talk_->touchesCancelled(touches); }

// ---- Takes --------------------------------------------------------------------------------

void MVTPostComposerViewController::stopRecord() {
    // Turns the finished take in vedioPath into the clip. A first take becomes the clip as it is;
    // a later one is joined to lastVedio, first the WAV files here and then the AMR files in
    // mixAmr.
    myvedioView->setHidden(false);
    if (bgVedioScroll) bgVedioScroll->setHidden(false);
    placeVoiceBar();
    if (lastVedio.empty()) {
        lastVedio = vedioPath;
        showVedioTime();
        return;
    }
    // The take already is the clip, and joining it to itself would double it.
    if (lastVedio == vedioPath) return;
    // Marks the join as pending. touchesBegan refuses new takes until mixAmr or becomeLast clears
    // it.
    isSaving = true;
    addHud();
    // A take without length adds nothing, so its files are dropped and the old clip stays.
    // becomeLast also clears isSaving and takes the overlay away.
    if (MVTPublicMethod::getVedioLength(vedioPath) == 0) {
        becomeLast();
        return;
    }
    const std::string joined = joinedName(vedioPath);
    platform::log("拼接前时间 %s", MVTPublicMethod::getCurrentTimeString().c_str());
    audioRecord->mixAudio(wavOf(vedioPath), wavOf(lastVedio), wavOf(joined));
    platform::log("拼接后时间 %s", MVTPublicMethod::getCurrentTimeString().c_str());
    // The AMR files can be joined only once the new take has been converted. If that is still
    // running, isSaving and the overlay stay, and the join is finished by a later call of mixAmr.
    if (audioRecord->isWavToAmrCompleted()) mixAmr();
}

void MVTPostComposerViewController::mixAmr() {
    // A call that comes when no join is pending, for instance after a first take or after the join
    // is done, ends here and leaves the clip alone.
    if (!isSaving || lastVedio.empty() || vedioPath.empty()) return;
    const std::string joined = joinedName(vedioPath);
    audioRecord->mixAmr(amrOf(lastVedio), amrOf(vedioPath));
    std::error_code error;
    // The joined AMR is taken from the old clip's file and copied under the joined name, so that
    // it pairs with the joined WAV. This has to come before the deletes below, which remove the
    // source.
    std::filesystem::copy_file(amrOf(lastVedio), amrOf(joined), std::filesystem::copy_options::overwrite_existing,
                               error);
    deleteVedioNamed(lastVedio);
    deleteVedioNamed(vedioPath);
    isSaving = false;
    // Both names now point to the joined clip, ready for the next take. With clip "a" and take "b"
    // the result is "b_new", and a further take "c" makes it "c_new".
    vedioPath = joined;
    lastVedio = vedioPath;
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    RunLoop::main().performAfter(kHudLinger, [weak] {
        if (auto self = weak.lock()) self->removeHUD();
    });
    showVedioTime();
}

void MVTPostComposerViewController::becomeLast() {
    // Deletes the take, but never the clip: when both names are equal, the files are the clip's
    // own and have to stay.
    if (!vedioPath.empty() && vedioPath != lastVedio) deleteVedioNamed(vedioPath);
    // Without an earlier clip lastVedio is empty, so vedioPath becomes empty too and playVedio has
    // nothing to play.
    vedioPath = lastVedio;
    isSaving = false;
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    RunLoop::main().performAfter(kHudLinger, [weak] {
        if (auto self = weak.lock()) self->removeHUD();
    });
}

// Shows the length of the clip now named by vedioPath, so the names have to be settled first. It
// also scrolls the bar into view and clears isSaving, which lets the next take begin.
void MVTPostComposerViewController::showVedioTime() {
    recordLabel->setText(durationText(MVTPublicMethod::getVedioLength(vedioPath)));
    const Rect bar = myvedioView->frame();
    if (myView) myView->scrollRectToVisible({0, bar.minY(), bar.width(), bar.height()}, true);
    isSaving = false;
}

void MVTPostComposerViewController::addHud() {
    // Drops an overlay still waiting for its delayed removal, so that two never lie on top of each
    // other.
    if (waitingMB) waitingMB->removeFromSuperview();
    waitingMB = std::make_shared<ProgressHUD>();
    waitingMB->initWithView(view());
    view()->addSubview(waitingMB);
    waitingMB->show(true);
}

void MVTPostComposerViewController::removeHUD() {
    // Delayed removals can outlive their overlay, so a call without one does nothing.
    if (!waitingMB) return;
    waitingMB->removeFromSuperview();
    waitingMB.reset();
}

void MVTPostComposerViewController::endTakeForLeaving() {
    if (talk_) talk_->leave();
}

void MVTPostComposerViewController::deleteVedioNamed(const std::string& name) {
    MVTPublicMethod::deleteFileAtPath(wavOf(name));
    MVTPublicMethod::deleteFileAtPath(amrOf(name));
}

// Deletes everything recorded so far. A running take is ended first, and the names are cleared
// last because the deletes are built from them.
void MVTPostComposerViewController::discardTakes() {
    endTakeForLeaving();
    // A join waiting for the new take's conversion has written the joined WAV already.
    if (isSaving && !vedioPath.empty() && vedioPath != lastVedio) deleteVedioNamed(joinedName(vedioPath));
    if (!vedioPath.empty()) deleteVedioNamed(vedioPath);
    // After a finished join both names are equal and the files are already gone, so only a
    // different name is deleted here.
    if (!lastVedio.empty() && lastVedio != vedioPath) deleteVedioNamed(lastVedio);
    isSaving = false;
    vedioPath.clear();
    lastVedio.clear();
}

// Brings the voice part back to its start: bar and tunes hidden, item 0 marked, no background
// tune, no clip.
void MVTPostComposerViewController::deleteallVedio() {
    stopPlay();
    if (myvedioView) myvedioView->setHidden(true);
    if (bgVedioScroll) {
        bgVedioScroll->setHidden(true);
        for (const auto& item : bgVedioScroll->subviews())
            if (dynamic_cast<Button*>(item.get())) {
                item->setUserInteractionEnabled(true);
                markItem(*item, item->tag() == 0);
            }
    }
    backMusic.clear();
    // The picture is named outright because lastVedio is still set here, and restPictureName would
    // answer "tap_start.png" for Kind::Pic.
    if (vedioImageView) vedioImageView->setImage(Image::imageNamed("recordbegin.png"));
    if (!vedioPath.empty()) deleteVedioNamed(vedioPath);
    isSaving = false;
    vedioPath.clear();
    lastVedio.clear();
}

// ---- Playback -----------------------------------------------------------------------------

void MVTPostComposerViewController::playVedio() {
    // Starts the clip from the beginning, even when it is already playing, so a new tune can be
    // applied by calling this again.
    if (vedioPath.empty()) return;
    auto voice = VoicePlayer::shared();
    animationView->stopAnimating();
    voice->stopPlayAudio();
    // The timer of an earlier start would cut the new one short. If a 10 second clip is restarted
    // after 3 seconds, the old timer would fire about 7 seconds into the second run.
    if (playerTimer) playerTimer->invalidate();
    playerTimer.reset();
    ProximitySensor::shared().setMonitoringEnabled(true);
    const std::string path = wavOf(vedioPath);
    voice->toSetAudio(path, backMusic);
    // This player is opened only to read the exact length for the timer. If it can't be opened the
    // length counts as 0, and stopPlay follows after 0.1 seconds.
    auto player = AudioPlayer::open(path);
    const double duration = player ? player->duration() : 0;
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    playerTimer = RunLoop::main().performAfter(duration + 0.1, [weak] {
        if (auto self = weak.lock()) self->stopPlay();
    });
    // The repeat count grows with half the length: 10 seconds give 6 rounds, 5 seconds give
    // floor(3.5), which is 3.
    animationView->setAnimationRepeatCount(
        static_cast<int>(std::floor(MVTPublicMethod::getVedioLength(vedioPath) * 0.5 + 1)));
    animationView->setAnimationDuration(1.0);
    animationView->startAnimating();
    composer_screen::routeVoiceByProximity();
}

// The common end of playback, reached from the timer, a new press, deleteallVedio and playAgain.
// It may be called when nothing plays or before the views exist, so each of them is tested first.
void MVTPostComposerViewController::stopPlay() {
    if (playerTimer) playerTimer->invalidate();
    playerTimer.reset();
    // toPlayVedio blocks the chosen tune while it plays. Opening all items again here lets the
    // same tune be tapped once more.
    if (bgVedioScroll)
        for (const auto& item : bgVedioScroll->subviews()) item->setUserInteractionEnabled(true);
    if (animationView) animationView->stopAnimating();
    ProximitySensor::shared().setMonitoringEnabled(false);
    VoicePlayer::shared()->stopPlayAudio();
}

// Restarts the clip only if the shared player is still playing; otherwise stopPlay clears the
// timer, the animation and the sensor.
void MVTPostComposerViewController::playAgain() {
    auto player = VoicePlayer::shared();
    if (player && player->isPlaying())
        playVedio();
    else
        stopPlay();
}

void MVTPostComposerViewController::backgroundVedioView() {
    if (bgVedioScroll) return;
    bgVedioScroll = std::make_shared<ScrollView>(Rect(0, 45, view()->bounds().width(), 108));
    bgVedioScroll->setBackgroundColor(Color::rgba(0.949, 0.949, 0.949));
    bgVedioScroll->setCornerRadius(2);
    bgVedioScroll->setBorderWidth(1);
    bgVedioScroll->setBorderColor(Color::clear());
    bgVedioScroll->setClipsToBounds(true);
    bgVedioScroll->setShowsHorizontalScrollIndicator(false);
    // The width follows from the items below: the sixth starts at 10 + 68 * 5 = 350 and ends at
    // 410, which leaves 9 points of margin. A change to kMusicItems or the spacing needs a new
    // value here.
    bgVedioScroll->setContentSize({419, 108});
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    for (int i = 0; i < kMusicItems; ++i) {
        // Items are 60 wide with a gap of 8, after a left margin of 10.
        const double x = 10 + 68 * i;
        auto title = std::make_shared<Label>(Rect(x, 78, 60, 20));
        title->setBackgroundColor(Color::clear());
        title->setText(localized(kMusicTitles[i]));
        title->setTextAlignment(TextAlignment::Center);
        title->setTextColor(Color::rgba(0.4, 0.4, 0.4));
        bgVedioScroll->addSubview(title);
        auto item = Button::buttonWithType(ButtonType::Custom);
        item->setFrame({x, 10, 60, 60});
        item->setBackgroundColor(Color::whiteColor());
        item->setTag(i);
        item->setBackgroundImage(Image::imageNamed(kMusicPictures[i]));
        item->setBackgroundImage(Image::imageNamed(std::string(kMusicPictures[i]) + "_press"), ControlStateHighlighted);
        // toPlayVedio builds the tune's file name from this hint, so it is more than a text for
        // accessibility.
        item->setAccessibilityHint(i == 0 ? "" : std::to_string(i));
        item->setAccessibilityLabel(localized(kMusicTitles[i]));
        markItem(*item, i == 0);
        // The handler is attached only to items made as Button, which is what makes the
        // static_cast valid.
        item->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toPlayVedio(static_cast<Button&>(control));
        });
        bgVedioScroll->addSubview(item);
    }
}

// Marks the chosen item, clears the others and plays the clip with the new tune. The scroll view
// also holds the title labels, so anything that isn't a Button is skipped.
void MVTPostComposerViewController::toPlayVedio(Button& chosen) {
    for (const auto& item : bgVedioScroll->subviews()) {
        if (!dynamic_cast<Button*>(item.get())) continue;
        const bool selected = item->tag() == chosen.tag();
        markItem(*item, selected);
        // The chosen item can't be tapped again while it plays; stopPlay opens it again.
        item->setUserInteractionEnabled(!selected);
    }
    // Item 0 is the voice alone and gets no tune. Item 3 has the hint "3" and gives "3.mp3".
    backMusic = chosen.tag() == 0 ? "" : chosen.accessibilityHint() + ".mp3";
    playVedio();
}
