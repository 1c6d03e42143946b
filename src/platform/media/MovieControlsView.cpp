/*
 * Lays a bar with a play button, a slider, a time label and a fullscreen button over a movie
 * player's view. make builds the parts and ties them to the player; attach puts the controls into
 * the player's view and does the first layout. Taps and slider moves go straight to the player,
 * while its state comes back through update, and a new size through manageInterfaceForArea. The
 * player is held weakly throughout, so the controls do not keep it alive.
 */
#include "platform/media/MovieControlsView.h"

#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

#include <cmath>
#include <cstdio>

namespace platform {

// Rounds to whole seconds and takes times below 0 as 0: 75.4 gives "1:15". Minutes are not split
// into hours, so 3725 gives "62:05". `negative` only puts a minus in front.
std::string movieTimeText(double seconds, bool negative) {
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld:%02ld", negative ? "-" : "", whole / 60, whole % 60);
    return text;
}

std::shared_ptr<MovieControlsView> MovieControlsView::make(const std::shared_ptr<MoviePlayerController>& player,
                                                           MovieControlsStyle style) {
    std::shared_ptr<MovieControlsView> controls(new MovieControlsView());
    controls->player_ = player;
    controls->style_ = style;
    controls->fullscreenLook_ = style == MovieControlsStyle::Fullscreen;
    // Comes after player_ is set, because build copies that weak pointer into the buttons'
    // actions.
    controls->build();
    return controls;
}

void MovieControlsView::build() {
    setBackgroundColor(Color::clear());
    bar_ = std::make_shared<View>();
    bar_->setBackgroundColor(Color::rgb255(29, 29, 29, 0.5));
    addSubview(bar_);

    playPause_ = std::make_shared<Button>();
    playPause_->setImage(Image::imageNamed("icon_play"));
    playPause_->setAccessibilityLabel("play");
    // The actions look the player up at each tap; once it is gone, a tap does nothing.
    std::weak_ptr<MoviePlayerController> weakPlayer = player_;
    playPause_->addTarget(ControlEventTouchUpInside, [weakPlayer](Control&) {
        auto player = weakPlayer.lock();
        if (!player) return;
        if (player->playbackState() == MoviePlaybackState::Playing)
            player->pause();
        else
            player->play();
    });
    bar_->addSubview(playPause_);

    slider_ = std::make_shared<Slider>();
    slider_->setMinimumValue(0);
    slider_->setMaximumValue(1);
    slider_->setContinuous(false);
    // The slider's value is a fraction of the movie: 0.25 of 200 s seeks to 50 s. While the
    // duration is unknown (0), moving it seeks nowhere. `this` is captured plainly, since a shared
    // pointer would let the controls and their slider keep each other alive.
    slider_->addTarget(ControlEventValueChanged, [this, weakPlayer](Control&) {
        auto player = weakPlayer.lock();
        if (player && player->duration() > 0) player->setCurrentPlaybackTime(slider_->value() * player->duration());
    });
    bar_->addSubview(slider_);

    timeLabel_ = std::make_shared<Label>();
    timeLabel_->setTextColor(Color::whiteColor());
    timeLabel_->setFont(Font::systemFontOfSize(12));
    timeLabel_->setTextAlignment(TextAlignment::Center);
    timeLabel_->setText(movieTimeText(0, false));
    bar_->addSubview(timeLabel_);

    fullscreenButton_ = std::make_shared<Button>();
    fullscreenButton_->setAccessibilityLabel(kEnterFullscreenLabel);
    // Four corner marks: pointing out, the usual sign for "fill the screen"; pointing in
    // while the player fills it, the way back to the page.
    std::weak_ptr<MoviePlayerController> drawnFor = player_;
    fullscreenButton_->setDrawHook([drawnFor](GraphicsContext& context, const Rect& rect) {
        const auto player = drawnFor.lock();
        const bool inward = player && player->isFullscreen();
        // In a 40 x 40 button s is 12 and the centre 20, so the lower right mark has its corner at
        // (32, 32) and arms of 7.2 reaching back to 24.8. Pointing in, the corner moves to (24.8,
        // 24.8) and the arms' sign flips, so they reach out to 32.
        const double s = std::min(rect.size.width, rect.size.height) * 0.3;
        const double cx = rect.size.width / 2, cy = rect.size.height / 2;
        context.setStrokeColor(Color::whiteColor());
        context.setLineWidth(1.5);
        for (int dx : {-1, 1})
            for (int dy : {-1, 1}) {
                const double x = cx + dx * s, y = cy + dy * s;
                const double arm = inward ? -s * 0.6 : s * 0.6;
                const double cornerX = inward ? x - dx * s * 0.6 : x, cornerY = inward ? y - dy * s * 0.6 : y;
                context.moveTo({cornerX - dx * arm, cornerY});
                context.lineTo({cornerX, cornerY});
                context.lineTo({cornerX, cornerY - dy * arm});
            }
        context.strokePath();
    });
    fullscreenButton_->addTarget(ControlEventTouchUpInside, [weakPlayer](Control&) {
        if (auto player = weakPlayer.lock()) player->setFullscreen(!player->isFullscreen());
    });
    bar_->addSubview(fullscreenButton_);
}

// Needs controls already owned by a shared pointer, as make returns them, because of
// shared_from_this. Does nothing if the player is gone. The layout comes last, from the player's
// current size and state.
void MovieControlsView::attach() {
    auto player = player_.lock();
    if (!player) return;
    setFrame(player->view()->bounds());
    player->view()->addSubview(shared_from_this());
    player->setControls(std::static_pointer_cast<MovieControlsView>(shared_from_this()));
    manageInterfaceForArea(player->view()->bounds().size, player->isFullscreen());
}

void MovieControlsView::setBarColor(const Color& color) { bar_->setBackgroundColor(color); }

void MovieControlsView::manageInterfaceForArea(const Size& size, bool fullscreen) {
    // The Fullscreen style keeps its look at any size, EmbeddedFullscreen follows the argument,
    // and other styles stay embedded. The look decides the bar's height.
    fullscreenLook_ = style_ == MovieControlsStyle::Fullscreen ||
                      (style_ == MovieControlsStyle::EmbeddedFullscreen && fullscreen);
    const double h = fullscreenLook_ ? kFullscreenBarHeight : kEmbeddedBarHeight;
    setFrame({0, 0, size.width, size.height});
    bar_->setFrame({0, size.height - h, size.width, h});
    const double w = size.width;
    playPause_->setFrame({4, 0, h, h});
    fullscreenButton_->setFrame({w - h - 4, 0, h, h});
    // The button reads as what it does: the look can follow the area (a turned handset),
    // the label follows whether the player fills the screen.
    const auto player = player_.lock();
    fullscreenButton_->setAccessibilityLabel(player && player->isFullscreen() ? kExitFullscreenLabel
                                                                              : kEnterFullscreenLabel);
    fullscreenButton_->setNeedsDisplay();
    // With a width of 320 and a bar height of 44, the fullscreen button starts at 272, the label
    // covers 220 to 270 and the slider 54 to 210. In a narrow view the slider's width would turn
    // negative, so it stops at 0.
    timeLabel_->setFrame({w - h - 4 - 52, 0, 50, h});
    slider_->setFrame({h + 10, (h - 20) / 2, std::max(0.0, w - 2 * h - 14 - 62), 20});
}

void MovieControlsView::update(double time, double duration, bool playing) {
    playPause_->setImage(Image::imageNamed(playing ? "icon_pause" : "icon_play"));
    playPause_->setAccessibilityLabel(playing ? "pause" : "play");
    // A thumb being dragged is left alone, or playback would pull it away from the finger. The
    // check of the duration also avoids dividing by 0.
    if (duration > 0 && !slider_->isTracking()) slider_->setValue(std::min(1.0, time / duration));
    // At 50 s of 200 s this shows "-2:30" when counting down and "0:50" otherwise; without a known
    // duration it shows the time played.
    const std::string text = decrements_ && duration > 0 ? movieTimeText(duration - time, true)
                                                         : movieTimeText(time, false);
    // The text changes only with the whole second, so updates in between leave the label
    // untouched.
    if (timeLabel_->text() != text) timeLabel_->setText(text);
}

// Only the bar counts as part of the controls, although their frame covers the whole player;
// touches elsewhere, or while the bar is hidden, are not theirs. The bar is a direct subview, so
// its frame and the point share the same coordinates.
bool MovieControlsView::pointInside(const Point& point) const {
    return !bar_->isHidden() && bar_->frame().contains(point);
}

}  // namespace platform
