/*
 * Runs a voice take from the press on a record button to its kept or deleted files. Touches drive
 * it: touchesBegan starts a take through begin, touchesMoved changes only what is shown, and a
 * release, a system cancel or leave can end it through finish, which calls stopTake before it
 * judges the files. Between these calls the state lives in recording_, locked_, unlock_ and
 * finger_, and touches that do not fit it are ignored. The recorder's conversion report comes
 * separately through wavToAmrComplete and waits in conversionPending_ while a take records.
 * lastKept_ has to be settled before that report goes out, since it decides whether files are
 * deleted again.
 */
#include "composer/PressToTalk.h"

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/RecordPermission.h"

#include "platform/AudioRecorder.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>

using namespace platform;

namespace {

const Color kLevelColour = Color::rgba(0.255, 0.651, 0.859);

}  // namespace

// The private constructor is out of reach for std::make_shared, hence the plain new. A shared_ptr
// has to own the object: begin calls weak_from_this for the recorder's delegate and the timer,
// which gives an empty pointer otherwise.
std::shared_ptr<PressToTalk> PressToTalk::make(Params params) {
    auto talk = std::shared_ptr<PressToTalk>(new PressToTalk(std::move(params)));
    // The screen hands the button's touches here: a click on it is a press, also while the
    // drawn keyboard is down for a physical one under the text being edited.
    std::weak_ptr<PressToTalk> weak = talk;
    // The closure holds only a weak reference; once the control is gone it answers false and
    // claims no touch.
    Keyboard::shared().addTouchTaker(talk, [weak](Point at) {
        auto self = weak.lock();
        auto button = self && self->params_.button ? self->params_.button() : nullptr;
        if (!button || !button->window()) return false;
        // Walks up through the parents, because a button that is visible itself can still sit in a
        // hidden or fully transparent view and must not claim the touch then.
        for (const View* v = button.get(); v; v = v->superview().get())
            if (v->isHidden() || v->alpha() <= 0) return false;
        const Point in = button->convertPointFrom(at, nullptr);
        return Rect(0, 0, button->frame().width(), button->frame().height()).contains(in);
    });
    return talk;
}

PressToTalk::PressToTalk(Params params) : params_(std::move(params)) {}

PressToTalk::~PressToTalk() {
    // The timer repeats, so it would go on firing after the control is gone.
    if (timer_) timer_->invalidate();
}

// Both y and height follow from the attenuation `a`, so the bottom edge stays put at 85 below the
// picture's top. With height 480 and power -40, a is 40, y is 165 + 25 + 24 = 214 and the bar is
// 36 high, ending at 250. Power 0 gives 190 and 60, also ending at 250; -100 gives an empty bar
// there.
Rect PressToTalk::levelFrame(double x, double height, double power) {
    const double a = -std::clamp(power, -100.0, 0.0);
    return {x, (height - 150) / 2 + 25 + 60 * a / 100, 40, 60 * (100 - a) / 100};
}

void PressToTalk::deleteTakeFiles(const std::string& name) {
    // name_ is empty until the first take, and an empty base name belongs to no take.
    if (name.empty()) return;
    MVTPublicMethod::deleteFileAtPath(MVTPublicMethod::getPathByFileName(name, "wav"));
    MVTPublicMethod::deleteFileAtPath(MVTAudioRecordAndTransCoding::amrPathForName(name));
}

// The pointer returned points into `touches`, so it is good only as long as the caller's list is.
const Touch* PressToTalk::takeFinger(const Touches& touches) const {
    for (const auto& touch : touches)
        if (touch && touch->id == finger_) return touch.get();
    return nullptr;
}

bool PressToTalk::onButton(const Touch& touch) const {
    auto button = params_.button ? params_.button() : nullptr;
    if (!button) return false;
    const Point at = touch.locationInView(button.get());
    return Rect(0, 0, button->frame().width(), button->frame().height()).contains(at);
}

void PressToTalk::setButtonPicture(const std::string& name) {
    // An empty name leaves the picture as it is, which is how a screen without an offButton
    // picture keeps the recording one.
    if (name.empty()) return;
    if (auto button = params_.button ? params_.button() : nullptr) button->setImage(Image::imageNamed(name));
}

// ---- Touches ------------------------------------------------------------------------------

void PressToTalk::touchesBegan(const Touches& touches) {
    if (touches.empty() || !touches.front()) return;
    const Touch& touch = *touches.front();
    if (recording_) {
        // A locked take ends with the next press on the button: that finger takes over.
        if (locked_ && !unlock_ && onButton(touch)) {
            unlock_ = true;
            finger_ = touch.id;
        }
        return;
    }
    // The order matters: onPress runs for a press beside the button too, but not when canStart
    // refuses, and finger_ is set only once the take is sure to begin.
    if (params_.canStart && !params_.canStart()) return;
    if (params_.onPress) params_.onPress();
    if (!onButton(touch)) return;
    // Asked only now: a press elsewhere, or while a take cannot start, records nothing.
    if (!shell::checkRecordPermission()) return;
    finger_ = touch.id;
    begin();
}

void PressToTalk::touchesMoved(const Touches& touches) {
    // Only the finger that holds the take counts; another one (tapping back, say) does not.
    const Touch* finger = takeFinger(touches);
    // While a take is locked no finger holds it, so moves count again only after a press on the
    // button has set unlock_.
    if (!finger || !recording_ || (locked_ && !unlock_)) return;
    const Touch& touch = *finger;
    const bool on = onButton(touch);
    switch (params_.cancelStyle) {
    case CancelStyle::None:
        if (on) showOverlay();
        setButtonPicture(params_.pictures.recording);
        break;
    case CancelStyle::SlideOff:
        if (on) {
            setButtonPicture(params_.pictures.recording);
            if (cancelHint_) cancelHint_->removeFromSuperview();
            break;
        }
        setButtonPicture(params_.pictures.offButton);
        if (!cancelHint_) {
            const double w = overlay_->frame().width(), h = overlay_->frame().height();
            // The hint covers the bottom strip of the centred 170 x 150 picture, as 124 + 26 =
            // 150. In an overlay of 320 x 436 it lands at x 75, y 267.
            cancelHint_ = std::make_shared<ImageView>(Rect((w - 170) / 2, (h - 150) / 2 + 124, 170, 26));
            cancelHint_->setImage(Image::imageNamed(params_.pictures.releaseToCancel));
            cancelHint_->setTag(kReleaseToCancelTag);
        }
        // The hint is made once and only taken off its parent when the finger returns or the take
        // ends, so it may need adding again.
        if (!cancelHint_->superview()) overlay_->addSubview(cancelHint_);
        break;
    case CancelStyle::LockOrCancel:
        if (on) {
            showOverlay();
            hideLockPanel();
        } else {
            showLockPanel();
            // showLockPanel comes first because it makes the panel and both targets on first use;
            // the point is then read in the panel's own coordinates, which the targets' frames
            // use.
            const Point p = touch.locationInView(lockPanel_.get());
            const bool onLock = lockTarget_->frame().contains(p);
            lockTarget_->setHighlighted(onLock);
            cancelTarget_->setHighlighted(!onLock && cancelTarget_->frame().contains(p));
        }
        setButtonPicture(params_.pictures.recording);
        break;
    }
}

void PressToTalk::touchesEnded(const Touches& touches) {
    const Touch* finger = takeFinger(touches);
    // A release that does not belong to the take ends nothing; it only puts the lock panel away.
    if (!finger || !recording_ || (locked_ && !unlock_)) {
        hideLockPanel();
        return;
    }
    const Touch& touch = *finger;
    const bool on = onButton(touch);
    switch (params_.cancelStyle) {
    case CancelStyle::None:
        finish(true);
        break;
    case CancelStyle::SlideOff:
        finish(on);
        break;
    case CancelStyle::LockOrCancel: {
        // The targets count only where the panel showed.
        const bool panel = !on && lockPanel_ && !lockPanel_->isHidden();
        const Point p = panel ? touch.locationInView(lockPanel_.get()) : Point{};
        // Cleared before the targets are checked: if the finger that came back to a locked take is
        // released on the lock target again, the take stays locked and needs a fresh press to end.
        unlock_ = false;
        if (panel && lockTarget_->frame().contains(p)) {
            locked_ = true;
            showOverlay();
            lockTarget_->setHighlighted(true);
            cancelTarget_->setHighlighted(false);
            setButtonPicture(params_.pictures.locked);
            hideLockPanel();
            return;
        }
        // Only a release on the cancel target throws the take away. On the button, or off it but
        // beside both targets, the take goes on to the checks in finish.
        finish(!(panel && cancelTarget_->frame().contains(p)));
        break;
    }
    }
}

void PressToTalk::touchesCancelled(const Touches& touches) {
    if (!recording_ || !takeFinger(touches)) return;
    switch (params_.cancelStyle) {
    case CancelStyle::LockOrCancel:
        // A finger taken away by the system ends the take as a release there would; a
        // locked take goes on without it.
        if (!locked_) touchesEnded(touches);
        break;
    case CancelStyle::None:
    case CancelStyle::SlideOff:
        // Nobody lifted the finger: nothing is kept.
        if (!locked_) finish(false);
        break;
    }
}

void PressToTalk::leave() {
    // finish is called only for a running take; otherwise it would delete the files of the last
    // one, whose name is still in name_.
    if (recording_) finish(false);
    hideLockPanel();
}

// ---- The take -----------------------------------------------------------------------------

void PressToTalk::begin() {
    recording_ = true;
    locked_ = unlock_ = false;
    conversionPending_ = false;
    lastKept_ = false;
    name_ = MVTPublicMethod::getCurrentTimeString();
    // Taken before onBegin and the recorder's start, so the held time that finish compares also
    // includes the time those calls take.
    startTime_ = platform::now();
    // One recorder serves all takes of this control; later takes only give it a new file name.
    if (!recorder_) {
        recorder_ = std::make_shared<MVTAudioRecordAndTransCoding>();
        recorder_->setDelegate(weak_from_this());
    }
    if (params_.onBegin) params_.onBegin(name_);
    showOverlay();
    setButtonPicture(params_.pictures.recording);
    recorder_->beginRecordByFileName(name_);
    if (timer_) timer_->invalidate();
    std::weak_ptr<PressToTalk> weak = weak_from_this();
    // The weak capture keeps the repeating timer from holding the control alive, which would stop
    // the destructor from ever running.
    timer_ = RunLoop::main().scheduleTimer(kLevelInterval, true, [weak](Timer&) {
        if (auto self = weak.lock()) self->levelTick();
    });
}

Rect PressToTalk::coverFrame(const View& host) const {
    // With a space of 320 x 480 and the default inset of 44 the cover is 320 x 436.
    const Size space = params_.space ? params_.space() : host.bounds().size;
    return {0, 0, space.width, space.height - params_.overlayInset};
}

// `fill` runs once per cover, so its subviews and frame date from the first showing. Without a
// host nothing is made, and `cover` may stay null.
void PressToTalk::showCover(std::shared_ptr<View>& cover, void (PressToTalk::*fill)(View&)) {
    auto host = params_.host ? params_.host() : nullptr;
    if (!host) return;
    if (!cover) {
        cover = std::make_shared<View>(coverFrame(*host));
        // The finger stays on the record button under it.
        cover->setUserInteractionEnabled(false);
        (this->*fill)(*cover);
    }
    // hideOverlay takes its view off the host while hideLockPanel only hides its own, so a cover
    // is added back only when it is not already there.
    if (cover->superview().get() != host.get()) host->addSubview(cover);
    cover->setHidden(false);
}

void PressToTalk::fillOverlay(View& overlay) {
    const double W = overlay.frame().width(), H = overlay.frame().height();
    overlay.setBackgroundColor(Color::clear());
    if (params_.overlayTag) overlay.setTag(params_.overlayTag);
    const double x = (W - 170) / 2, y = (H - 150) / 2;
    auto column = std::make_shared<View>(Rect(x + 60, y + 10, 40, 120));
    column->setBackgroundColor(Color::whiteColor());
    column->setTag(kLevelColumnTag);
    overlay.addSubview(column);
    level_ = std::make_shared<View>(Rect(x + 60, y + 40, 40, 60));
    level_->setBackgroundColor(kLevelColour);
    level_->setTag(kLevelBarTag);
    overlay.addSubview(level_);
    // Added last so that the picture lies over the white column and the level bar.
    auto picture = std::make_shared<ImageView>(Rect(x, y, 170, 150));
    picture->setImage(Image::imageNamed(params_.pictures.overlay));
    picture->setTag(kRecordingPictureTag);
    overlay.addSubview(picture);
}

void PressToTalk::hideOverlay() {
    if (!overlay_) return;
    overlay_->setHidden(true);
    overlay_->removeFromSuperview();
    if (cancelHint_) cancelHint_->removeFromSuperview();
}

void PressToTalk::fillLockPanel(View& panel) {
    const double W = panel.frame().width(), H = panel.frame().height();
    panel.setBackgroundColor(Color::rgba(0, 0, 0, 0.6));
    // The two targets and the three gaps share the width.
    const double g = (W - 158) / 3;
    lockTarget_ = std::make_shared<ImageView>(Rect(g, H - 120, 79, 79));
    lockTarget_->setImage(Image::imageNamed(params_.pictures.lock));
    lockTarget_->setHighlightedImage(Image::imageNamed(params_.pictures.lockHighlighted));
    panel.addSubview(lockTarget_);
    cancelTarget_ = std::make_shared<ImageView>(Rect(2 * g + 79, H - 120, 79, 79));
    cancelTarget_->setImage(Image::imageNamed(params_.pictures.cancel));
    cancelTarget_->setHighlightedImage(Image::imageNamed(params_.pictures.cancelHighlighted));
    panel.addSubview(cancelTarget_);
}

void PressToTalk::hideLockPanel() {
    if (lockPanel_) lockPanel_->setHidden(true);
}

void PressToTalk::levelTick() {
    auto recorder = recorder_ ? recorder_->recorder() : nullptr;
    if (!recorder || !overlay_ || !level_) return;
    // The meters are refreshed before the reading, and x is taken from the bar's present frame, so
    // a tick changes only the bar's y and height.
    recorder->updateMeters();
    level_->setFrame(levelFrame(level_->frame().minX(), overlay_->frame().height(),
                                static_cast<double>(recorder->averagePowerForChannel(0))));
}

void PressToTalk::stopTake() {
    // name_, lastKept_ and conversionPending_ are left alone here, because finish still needs
    // them.
    recording_ = locked_ = unlock_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    // The recorder stops before anything looks at (or deletes) its files.
    if (recorder_) recorder_->endRecord();
    hideOverlay();
    hideLockPanel();
    setButtonPicture(params_.pictures.rest);
}

// The checks run from the user's choice to a storage fault to the minimum, and the first that
// applies ends the method. Each path sets lastKept_ before its callback and before a held-back
// conversion report. onDropped gets false for a take thrown away and true for one refused.
void PressToTalk::finish(bool keep) {
    stopTake();
    const std::string name = name_;
    if (!keep) {
        deleteTakeFiles(name);
        lastKept_ = false;
        if (params_.onDropped) params_.onDropped(false);
        if (conversionPending_) reportConversion();
        return;
    }
    // A take the disk would not hold (full or read-only) is told as the disk's fault, not
    // as a take too short.
    const download::Outcome fault =
        download::storageOutcome(recorder_ ? recorder_->takeWriteError() : 0);
    if (download::isStorageFault(fault)) {
        deleteTakeFiles(name);
        lastKept_ = false;
        download::tellStorageFault(fault);
        if (params_.onDropped) params_.onDropped(true);
        if (conversionPending_) reportConversion();
        return;
    }
    const int seconds = MVTPublicMethod::getVedioLength(name);
    const double held = platform::now() - startTime_;
    // Two measures, and failing either refuses the take: `held` is clock time since begin,
    // `seconds` the length found for the recorded file. Under the default rule (0 and 1) a length
    // of 0 is refused and a length of 1 passes.
    if (held < params_.minimum.heldSeconds || seconds < params_.minimum.seconds) {
        deleteTakeFiles(name);
        lastKept_ = false;
        const Texts& texts = params_.texts;
        AlertView::make(localized(texts.refusedTitle), localized(texts.refusedMessage), params_.alertDelegate,
                        localized(texts.refusedButton))
            ->show();
        if (params_.onDropped) params_.onDropped(true);
        if (conversionPending_) reportConversion();
        return;
    }
    lastKept_ = true;
    Take take{name, MVTPublicMethod::getPathByFileName(name, "wav"), MVTAudioRecordAndTransCoding::amrPathForName(name),
              seconds};
    if (params_.onKept) params_.onKept(take);
    if (conversionPending_) reportConversion();
}

void PressToTalk::wavToAmrComplete() {
    if (!recorder_ || !recorder_->isWavToAmrCompleted()) return;
    // A take that still records (its recorder stopped by itself) reports once it ends.
    if (recording_) {
        conversionPending_ = true;
        return;
    }
    reportConversion();
}

void PressToTalk::reportConversion() {
    // Cleared first, so a held-back report goes out once.
    conversionPending_ = false;
    // A conversion that was still writing when the take was thrown away may have made its
    // AMR file again.
    if (!lastKept_) deleteTakeFiles(name_);
    if (!lastKept_ && !params_.reportsDroppedTakes) return;
    if (auto delegate = params_.conversionDelegate.lock()) delegate->wavToAmrComplete();
}
