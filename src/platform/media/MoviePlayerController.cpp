#include "platform/media/MoviePlayerController.h"

#include "platform/Clock.h"
#include "platform/DeviceOrientation.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/media/MovieControlsView.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/MovieSoundOutput.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// The longest the player waits before it looks again (the pictures also arrive by
// themselves, and the player wakes when the next queued one is due).
constexpr double kFrameInterval = 1.0 / 60;
// A picture whose time is this close ahead counts as due. Clock times are large numbers of
// seconds since 1970, so the time played, a difference of two of them, is off by a few
// tenths of a microsecond; without the slack a picture due at exactly the time reached
// waits for the next step and every later one lags a picture behind.
constexpr double kDueSlack = 0.001;

// The picture shows the frame's own pixels: a full-screen picture is megabytes, and a
// copy of each would both double what a playing movie holds and cost the main thread.
ImageRef pictureFromFrame(MovieFrame&& frame) {
    static cairo_user_data_key_t ownedPixels;
    auto* pixels = new MoviePixels(std::move(frame.pixels));
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels->data(), CAIRO_FORMAT_ARGB32, frame.width, frame.height, frame.stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &ownedPixels, pixels,
                                    [](void* owned) { delete static_cast<MoviePixels*>(owned); }) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        delete pixels;
        return nullptr;
    }
    ImageRef picture = Image::fromSurface(surface, Screen::mainScreen().scale());
    cairo_surface_destroy(surface);
    return picture;
}

}  // namespace

// ---- MoviePlayerView ------------------------------------------------------------------

MoviePlayerView::MoviePlayerView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::black());
    setClipsToBounds(true);
}

void MoviePlayerView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    if (picture_) context.drawImage(*picture_, bounds(), ContentMode::ScaleAspectFit);
}

void MoviePlayerView::setFrame(const Rect& frame) {
    const Size before = bounds().size;
    View::setFrame(frame);
    if ((before.width != bounds().size.width || before.height != bounds().size.height) && onResize) onResize();
}

void MoviePlayerView::setBounds(const Rect& bounds) {
    const Size before = this->bounds().size;
    View::setBounds(bounds);
    if ((before.width != bounds.size.width || before.height != bounds.size.height) && onResize) onResize();
}

void MoviePlayerView::setPicture(ImageRef picture) {
    picture_ = std::move(picture);
    setNeedsDisplay();
}

// ---- MoviePlayerController ------------------------------------------------------------

std::shared_ptr<MoviePlayerController> MoviePlayerController::make(const Rect& frame) {
    std::shared_ptr<MoviePlayerController> player(new MoviePlayerController());
    player->view_ = std::make_shared<MoviePlayerView>(frame);
    std::weak_ptr<MoviePlayerController> weak = player;
    player->view_->onResize = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->decoder_) {
            const double scale = Screen::mainScreen().scale();
            const Size size = self->view_->bounds().size;
            self->decoder_->setTargetSize(int(std::lround(size.width * scale)), int(std::lround(size.height * scale)));
        }
        if (self->controls_) self->controls_->manageInterfaceForArea(self->view_->bounds().size, self->fullscreen_);
    };
    return player;
}

MoviePlayerController::~MoviePlayerController() {
    if (frameTimer_) frameTimer_->invalidate();
    if (loadTimer_) loadTimer_->invalidate();
    sound_.reset();
    decoder_.reset();
}

void MoviePlayerController::setContentURL(const std::string& url) {
    if (url == contentURL_) return;
    if (decoder_ || state_ != MoviePlaybackState::Stopped) stop();
    contentURL_ = url;
}

void MoviePlayerController::setControls(std::shared_ptr<MovieControlsView> controls) {
    controls_ = std::move(controls);
    updateControls();
}

bool MoviePlayerController::usesSoundClock() const {
    return sound_ && !followAppClock_ && !std::dynamic_pointer_cast<ManualClock>(Clock::current());
}

double MoviePlayerController::appClockTime() const {
    return state_ == MoviePlaybackState::Playing ? position_ + (now() - startedAt_) : position_;
}

double MoviePlayerController::currentPlaybackTime() const {
    if (state_ == MoviePlaybackState::Playing && usesSoundClock()) {
        const double heard = sound_->clock();
        // Before the first sample and after the last one, time runs on the app clock.
        if (heard >= 0 && heard + 0.25 >= appClockTime() - 0.25) return std::max(heard, lastShown_);
    }
    return appClockTime();
}

double MoviePlayerController::duration() const { return decoder_ ? decoder_->duration() : 0; }

void MoviePlayerController::startDecoder() {
    const double scale = Screen::mainScreen().scale();
    const Size size = view_->bounds().size;
    std::weak_ptr<MoviePlayerController> weak = shared_from_this();
    decoder_ = MovieDecoder::open(contentURL_, int(std::lround(size.width * scale)),
                                  int(std::lround(size.height * scale)), [weak] {
                                      dispatchMain([weak] {
                                          if (auto self = weak.lock()) self->tick();
                                      });
                                  });
    shownFirstPicture_ = false;
    picturesShown_ = 0;
    lastShown_ = 0;
    if (loadTimer_) loadTimer_->invalidate();
    loadTimer_ = RunLoop::main().performAfter(kLoadTimeout, [weak] {
        auto self = weak.lock();
        if (!self || self->shownFirstPicture_) return;
        if (auto delegate = self->delegate()) delegate->movieTimedOut();
    });
}

void MoviePlayerController::releaseDecoder() {
    sound_.reset();
    decoder_.reset();
    if (loadTimer_) loadTimer_->invalidate();
    loadTimer_.reset();
}

void MoviePlayerController::play() {
    if (contentURL_.empty() || state_ == MoviePlaybackState::Playing) return;
    if (!decoder_) {
        startDecoder();
        position_ = initialTime_ > 0 ? initialTime_ : 0;
        if (position_ > 0) decoder_->seek(position_);
    } else if (decoder_->state() == MovieDecoderState::Ended && !decoder_->hasQueuedFrame() &&
               position_ >= lastShown_ && (picturesShown_ > 0 || !decoder_->hasVideo())) {
        // Played to its end: again from the start.
        position_ = 0;
        lastShown_ = 0;
        shownFirstPicture_ = false;  // the clock starts again with the first picture
        decoder_->seek(0);
        if (sound_) sound_->flush();
    }
    startedAt_ = now();
    if (sound_) sound_->setPaused(false);
    setState(MoviePlaybackState::Playing);
    tick();
}

void MoviePlayerController::pause() {
    if (state_ != MoviePlaybackState::Playing) return;
    position_ = currentPlaybackTime();
    if (sound_) sound_->setPaused(true);
    setState(MoviePlaybackState::Paused);
}

void MoviePlayerController::stop() {
    if (frameTimer_) frameTimer_->invalidate();
    frameTimer_.reset();
    releaseDecoder();
    position_ = 0;
    const bool changed = state_ != MoviePlaybackState::Stopped;
    state_ = MoviePlaybackState::Stopped;
    updateControls();
    if (changed)
        NotificationCenter::defaultCenter().postNotification(kPlaybackStateDidChangeNotification, nullptr, nullptr,
                                                             this);
}

void MoviePlayerController::setCurrentPlaybackTime(double seconds) {
    if (!decoder_) return;
    const double target = std::max(0.0, duration() > 0 ? std::min(seconds, duration()) : seconds);
    decoder_->seek(target);
    if (sound_) sound_->flush();
    position_ = target;
    lastShown_ = target;
    startedAt_ = now();
    tick();
}

void MoviePlayerController::setState(MoviePlaybackState state) {
    if (state_ == state) return;
    state_ = state;
    updateControls();
    NotificationCenter::defaultCenter().postNotification(kPlaybackStateDidChangeNotification, nullptr, nullptr, this);
}

void MoviePlayerController::finish(MovieFinishReason reason, const std::string& error) {
    if (frameTimer_) frameTimer_->invalidate();
    frameTimer_.reset();
    position_ = lastShown_;
    if (sound_) sound_->setPaused(true);
    if (reason == MovieFinishReason::PlaybackError) releaseDecoder();
    setState(MoviePlaybackState::Stopped);
    nlohmann::json info = {{kFinishReasonKey, int(reason)}};
    if (!error.empty()) info["error"] = error;
    NotificationCenter::defaultCenter().postNotification(kPlaybackDidFinishNotification, nullptr, info, this);
}

void MoviePlayerController::tick() {
    if (!decoder_) return;
    const auto decoderState = decoder_->state();
    if (decoderState == MovieDecoderState::Failed) {
        if (state_ == MoviePlaybackState::Playing) finish(MovieFinishReason::PlaybackError, decoder_->error());
        return;
    }
    if (decoderState != MovieDecoderState::Opening && !sound_ && decoder_->hasAudio() && !followAppClock_) {
        sound_ = MovieSoundOutput::start(decoder_);
        if (sound_) sound_->setPaused(state_ != MoviePlaybackState::Playing);
    }
    if (state_ != MoviePlaybackState::Playing) return;
    if (decoderState != MovieDecoderState::Opening && !decoder_->hasVideo()) {
        soundOnlyTick();
        return;
    }
    // The first picture shows as soon as it is there; the clock starts at its time (which
    // is later than the start where the sound starts first).
    if (!shownFirstPicture_ && decoder_->hasQueuedFrame()) startedAt_ = now() - (decoder_->nextFrameTime() - position_);
    if (MovieFrame frame; decoder_->takeFrameDueAt(currentPlaybackTime() + kDueSlack, frame)) {
        lastShown_ = frame.pts;
        view_->setPicture(pictureFromFrame(std::move(frame)));
        ++picturesShown_;
        if (!shownFirstPicture_) {
            shownFirstPicture_ = true;
            if (loadTimer_) loadTimer_->invalidate();
        }
    }
    if (decoder_->state() == MovieDecoderState::Ended && !decoder_->hasQueuedFrame()) {
        finish(MovieFinishReason::PlaybackEnded, {});
        return;
    }
    updateControls();
    scheduleTick();
}

// A movie of sound only: its time starts once it is open, and it ends when the time played
// reaches the end of its sound. A player that hears nothing lets the sound go as time passes.
void MoviePlayerController::soundOnlyTick() {
    if (!shownFirstPicture_) {
        shownFirstPicture_ = true;
        startedAt_ = now();
        if (loadTimer_) loadTimer_->invalidate();
    }
    const double time = currentPlaybackTime();
    lastShown_ = time;
    if (!sound_) decoder_->dropSoundBefore(time);
    if (decoder_->state() == MovieDecoderState::Ended && time + kDueSlack >= decoder_->soundEnd()) {
        finish(MovieFinishReason::PlaybackEnded, {});
        return;
    }
    updateControls();
    scheduleTick();
}

void MoviePlayerController::scheduleTick() {
    if (frameTimer_) frameTimer_->invalidate();
    // Woken when the next queued picture is due, so that it shows on time whatever the
    // clock (a manual clock moves straight to that time and stops there).
    double wait = kFrameInterval;
    const double next = decoder_->nextFrameTime();
    // Half the slack early: a timer set for the very time a manual clock stops at may fall
    // a rounding step after it.
    if (next >= 0) wait = std::clamp(next - currentPlaybackTime() - kDueSlack / 2, 0.0, kFrameInterval);
    std::weak_ptr<MoviePlayerController> weak = shared_from_this();
    frameTimer_ = RunLoop::main().performAfter(wait, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

void MoviePlayerController::updateControls() {
    if (!controls_) return;
    const double time = state_ == MoviePlaybackState::Stopped && !decoder_ ? 0 : lastShown_;
    controls_->update(time, duration(), state_ == MoviePlaybackState::Playing);
}

namespace {
// How far the interface stands turned from the window's upright, clockwise.
double interfaceTurn() {
    switch (Device::current().statusBarOrientation()) {
        case InterfaceOrientation::LandscapeRight: return std::numbers::pi / 2;
        case InterfaceOrientation::LandscapeLeft: return 3 * std::numbers::pi / 2;
        case InterfaceOrientation::PortraitUpsideDown: return std::numbers::pi;
        default: return 0;
    }
}
}  // namespace

void MoviePlayerController::fillWindow() {
    View* window = view_->window();
    if (!fullscreen_ || !window || view_->superviewPointer() != window) return;
    // The window keeps its portrait shape and the screens turn their own views with the
    // interface: the movie laid straight on it takes the same turn, so that it stands
    // upright and fills the screen as the person holds it.
    const Rect area = window->bounds();
    const double turn = interfaceTurn();
    const bool across = std::abs(std::sin(turn)) > 0.5;
    view_->setTransform(AffineTransform::identity());
    view_->setBounds({0, 0, across ? area.height() : area.width(), across ? area.width() : area.height()});
    view_->setCenter({area.midX(), area.midY()});
    if (turn != 0) view_->setTransform(AffineTransform::rotation(turn));
}

void MoviePlayerController::setFullscreen(bool fullscreen) {
    if (fullscreen == fullscreen_) return;
    if (fullscreen) {
        auto window = Window::keyWindowRef();
        if (!window) return;
        embeddedSuperview_ = view_->superview();
        embeddedFrame_ = view_->frame();
        fullscreen_ = true;
        window->addSubview(view_);
        fillWindow();
        // Going back with the movie filling the window ends the full screen only.
        std::weak_ptr<MoviePlayerController> weak = weak_from_this();
        view_->setAccessibilityEscapeAction([weak] {
            if (auto player = weak.lock()) player->setFullscreen(false);
        });
        // The handset turns while the movie fills the screen: it turns with the interface
        // once the screens have turned theirs (at once, and again after what they did in
        // the same turn of the run loop).
        turnToken_ = NotificationCenter::defaultCenter().addObserver(
            Device::kOrientationDidChangeNotification, [weak](const Notification&) {
                auto player = weak.lock();
                if (!player) return;
                player->fillWindow();
                RunLoop::main().performAfter(0, [weak] {
                    if (auto later = weak.lock()) later->fillWindow();
                });
            });
    } else {
        fullscreen_ = false;
        turnToken_.reset();
        view_->setAccessibilityEscapeAction(nullptr);
        // Back in a page, upright in it: the page's own turn holds it.
        view_->setTransform(AffineTransform::identity());
        if (auto delegate = this->delegate()) delegate->moviePlayerWillMoveFromWindow();
        if (view_->window() && view_->superview().get() == static_cast<View*>(view_->window())) {
            if (auto back = embeddedSuperview_.lock()) {
                back->addSubview(view_);
                view_->setFrame(embeddedFrame_);
            } else {
                view_->removeFromSuperview();
            }
        }
    }
    if (controls_) controls_->manageInterfaceForArea(view_->bounds().size, fullscreen_);
}

}  // namespace platform
