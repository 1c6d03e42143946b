#pragma once

// Hold-to-record: the one control behind every screen that records voice while a finger
// holds its record button. It owns the whole take: the touch handling (down, moved, up on
// or off the button, a system cancel), the microphone permission (asked only when a press
// starts a take), the recorder, the 0.1-second level meter in the recording overlay
// (170 x 150; level tag 100, column tag 101, picture tag 200), the way a take is thrown
// away (not at all, by sliding off the button, or at the lock-or-cancel targets), the
// shortest take kept, and the clean-up: the recorder and the timer stop, the overlay
// goes, and the WAV and AMR files of a refused or thrown-away take are deleted.
//
// A screen builds its button, gives the control its pictures and rules, forwards its
// touches, calls leave() when it goes, and learns of a kept take through onKept.

#include "core/MVTAudioRecordAndTransCoding.h"

#include "platform/Timer.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class AlertViewDelegate;
class ImageView;
class View;
}  // namespace platform

class PressToTalk : public MVTAudioRecordAndTransCodingDelegate,
                    public std::enable_shared_from_this<PressToTalk> {
public:
    static constexpr double kLevelInterval = 0.1;
    static constexpr int kLevelBarTag = 100;
    static constexpr int kLevelColumnTag = 101;
    static constexpr int kRecordingPictureTag = 200;
    static constexpr int kReleaseToCancelTag = 10010;

    // How a take can be thrown away while it records.
    enum class CancelStyle {
        // Every release keeps the take.
        None,
        // A release off the button throws it away; off the button the overlay says so.
        SlideOff,
        // Off the button a panel offers a lock target (the take goes on without the finger
        // until the next press on the button) and a cancel target.
        LockOrCancel,
    };

    // A take kept: its base name, its files and its length in whole seconds.
    struct Take {
        std::string name;
        std::string wav;
        std::string amr;
        int seconds = 0;
    };

    struct Pictures {
        std::string rest;       // the button between takes
        std::string recording;  // the button while the finger holds it
        std::string offButton;  // the button while the finger is off it (SlideOff); empty: unchanged
        std::string locked;     // the button while a locked take records (LockOrCancel)
        std::string overlay = "vedio_ing";
        std::string releaseToCancel = "vedio_fail";
        std::string lock = "pub_recorder_lock";
        std::string lockHighlighted = "pub_recorder_lock_h";
        std::string cancel = "pub_recorder_cancel";
        std::string cancelHighlighted = "pub_recorder_cancel_h";
    };

    // The shortest take kept: held at least `heldSeconds` and at least `seconds` long
    // (rounded). A shorter one is refused with the alert of `texts`.
    struct MinimumRule {
        double heldSeconds = 0;
        int seconds = 1;
    };

    struct Texts {
        std::string refusedTitle = "提示";
        std::string refusedMessage = "录音时间过短,请重新录制";
        std::string refusedButton = "知道了";
    };

    struct Params {
        // The record button (it may be made late; null while there is none).
        std::function<std::shared_ptr<platform::ImageView>()> button;
        // The view the overlay covers (the screen's view).
        std::function<std::shared_ptr<platform::View>()> host;
        // The overlay's size: the host's bounds (or `space` when given) less `overlayInset`
        // at the bottom.
        double overlayInset = 44;
        std::function<platform::Size()> space;
        int overlayTag = 0;
        Pictures pictures;
        CancelStyle cancelStyle = CancelStyle::None;
        MinimumRule minimum;
        Texts texts;
        std::weak_ptr<platform::AlertViewDelegate> alertDelegate;
        // Whether a press may start a take now (the screen's own state).
        std::function<bool()> canStart;
        // Any press the screen lets through while no take runs, on the button or beside it
        // (a screen whose playback stops at every press silences it here).
        std::function<void()> onPress;
        // A take starts under `name` (the screen silences its playback, notes the name).
        std::function<void(const std::string& name)> onBegin;
        std::function<void(const Take& take)> onKept;
        // A take ended without being kept (refused as too short, or thrown away); its
        // files are gone.
        std::function<void(bool refused)> onDropped;
        // Told when the recorder has finished converting the last take into AMR (held back
        // until the finger has lifted): the screen's own recorder delegate. Only for a
        // kept take unless `reportsDroppedTakes`.
        std::weak_ptr<MVTAudioRecordAndTransCodingDelegate> conversionDelegate;
        bool reportsDroppedTakes = true;
    };

    static std::shared_ptr<PressToTalk> make(Params params);
    ~PressToTalk() override;

    // The screen's touches, as it receives them.
    void touchesBegan(const platform::Touches& touches);
    void touchesMoved(const platform::Touches& touches);
    void touchesEnded(const platform::Touches& touches);
    void touchesCancelled(const platform::Touches& touches);
    // The screen goes: a take still recording is thrown away.
    void leave();

    // A take records (held or locked).
    bool recording() const { return recording_; }
    bool locked() const { return locked_; }
    const std::string& takeName() const { return name_; }
    // Null until the first take.
    std::shared_ptr<MVTAudioRecordAndTransCoding> recorder() const { return recorder_; }
    platform::TimerRef timer() const { return timer_; }
    std::shared_ptr<platform::View> overlay() const { return overlay_; }
    std::shared_ptr<platform::ImageView> cancelHint() const { return cancelHint_; }
    std::shared_ptr<platform::View> lockPanel() const { return lockPanel_; }
    std::shared_ptr<platform::ImageView> lockTarget() const { return lockTarget_; }
    std::shared_ptr<platform::ImageView> cancelTarget() const { return cancelTarget_; }

    // The level bar's frame for an average power (dB, clamped to -100...0) in an overlay
    // `height` high: it grows from the column's bottom.
    static platform::Rect levelFrame(double x, double height, double power);
    // Deletes a take's WAV and AMR files.
    static void deleteTakeFiles(const std::string& name);

    void wavToAmrComplete() override;

private:
    explicit PressToTalk(Params params);
    // The finger of the take among `touches`; null when it is not one of them.
    const platform::Touch* takeFinger(const platform::Touches& touches) const;
    bool onButton(const platform::Touch& touch) const;
    void begin();
    // The frame of the overlay and the lock panel over the host.
    platform::Rect coverFrame(const platform::View& host) const;
    // Puts `cover` over the host, made by `fill` the first time.
    void showCover(std::shared_ptr<platform::View>& cover, void (PressToTalk::*fill)(platform::View&));
    void fillOverlay(platform::View& overlay);
    void fillLockPanel(platform::View& panel);
    void showOverlay() { showCover(overlay_, &PressToTalk::fillOverlay); }
    void hideOverlay();
    void showLockPanel() { showCover(lockPanel_, &PressToTalk::fillLockPanel); }
    void hideLockPanel();
    void setButtonPicture(const std::string& name);
    void levelTick();
    void stopTake();
    // Ends the take: kept (unless the minimum refuses it) or thrown away.
    void finish(bool keep);
    void reportConversion();

    Params params_;
    std::shared_ptr<MVTAudioRecordAndTransCoding> recorder_;
    platform::TimerRef timer_;
    std::shared_ptr<platform::View> overlay_;
    std::shared_ptr<platform::View> level_;
    std::shared_ptr<platform::ImageView> cancelHint_;
    std::shared_ptr<platform::View> lockPanel_;
    std::shared_ptr<platform::ImageView> lockTarget_;
    std::shared_ptr<platform::ImageView> cancelTarget_;
    std::string name_;
    // The id of the finger holding the take.
    int finger_ = -1;
    double startTime_ = 0;
    bool recording_ = false;
    bool locked_ = false;
    // While locked, a press on the button arms the release that ends the take.
    bool unlock_ = false;
    // The last take's end: whether it was kept, and a conversion report that came while it
    // still recorded.
    bool lastKept_ = false;
    bool conversionPending_ = false;
};
