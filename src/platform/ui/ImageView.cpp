/*
 * Shows one picture, a highlighted one in its place, or a running series of frames, with
 * displayedImage choosing among them for drawing. Files and bytes are decoded off the main thread,
 * and the result comes back through pictureDecoded on the main thread. A request counter, raised
 * by each new picture or decode request, lets a late result be recognised and dropped. Animation
 * runs on a repeating run loop timer whose presence also marks the view as animating.
 */
#include "platform/ui/ImageView.h"

#include "platform/BackgroundQueue.h"
#include "platform/RunLoop.h"
#include "platform/ui/GraphicsContext.h"

namespace platform {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(ImageRef image) : ImageView() {
    if (image) setFrame({0, 0, image->size().width, image->size().height});
    image_ = std::move(image);
}

// The timer is ended here rather than left to find the view gone at its next tick.
ImageView::~ImageView() {
    if (timer_) timer_->invalidate();
}

void ImageView::setImage(ImageRef image) {
    // Raising the counter makes any decode still under way stale, so it cannot replace this
    // picture. A null picture counts too.
    ++pictureRequest_;
    image_ = std::move(image);
    markChanged();
}

void ImageView::pictureDecoded(unsigned long request, ImageRef image, const std::function<void(bool)>& done) {
    // Example: a file request takes number 5, then setImage raises the counter to 6; when the
    // decode arrives with 5 it is not shown and done hears false. A failed decode leaves the
    // current picture alone.
    const bool shown = image && request == pictureRequest_;
    if (shown) setImage(std::move(image));
    if (done) done(shown);
}

void ImageView::setImageOfFile(const std::filesystem::path& file, std::size_t byteLimit,
                               std::function<void(bool shown)> done) {
    if (auto kept = Image::keptImageOfFileIfAny(file)) {
        setImage(kept);
        if (done) done(true);
        return;
    }
    const unsigned long request = ++pictureRequest_;
    // The view must already be owned by a shared_ptr, or shared_from_this throws. The weak
    // reference keeps a slow decode from holding a discarded view alive.
    std::weak_ptr<ImageView> weak = std::static_pointer_cast<ImageView>(shared_from_this());
    dispatchBackground([weak, file, byteLimit, request, done = std::move(done)]() mutable {
        ImageRef image = Image::keptImageOfFile(file, byteLimit);
        // Back to the main thread before touching the view, as the counter and the picture have no
        // lock.
        dispatchMain([weak, image = std::move(image), request, done = std::move(done)]() mutable {
            if (auto view = weak.lock()) view->pictureDecoded(request, std::move(image), done);
        });
    });
}

void ImageView::setImageDecodedFrom(std::string bytes, std::function<void(bool shown)> done) {
    const unsigned long request = ++pictureRequest_;
    std::weak_ptr<ImageView> weak = std::static_pointer_cast<ImageView>(shared_from_this());
    Image::decodeInBackground(std::move(bytes), [weak, request, done = std::move(done)](ImageRef image) {
        if (auto view = weak.lock()) view->pictureDecoded(request, std::move(image), done);
    });
}

void ImageView::setHighlightedImage(ImageRef image) {
    highlightedImage_ = std::move(image);
    markChanged();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    markChanged();
}

void ImageView::setAnimationImages(std::vector<ImageRef> images) {
    // Stopping first keeps step() from running with no frames, where its remainder would divide by
    // zero.
    if (images.empty()) stopAnimating();
    animationImages_ = std::move(images);
    frame_ = 0;
    markChanged();
}

void ImageView::startAnimating() {
    if (animationImages_.empty() || timer_) return;
    // Four frames with a duration of 2 seconds give 0.5 seconds each. The interval is fixed at the
    // start; a duration set later takes effect at the next start.
    double perFrame = animationDuration_ > 0 ? animationDuration_ / double(animationImages_.size()) : 1.0 / 30;
    frame_ = 0;
    steps_ = 0;
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = RunLoop::main().scheduleTimer(perFrame, true, [weak](Timer& t) {
        auto self = weak.lock();
        if (!self) {
            t.invalidate();
            return;
        }
        static_cast<ImageView*>(self.get())->step();
    });
    markChanged();
}

void ImageView::step() {
    ++steps_;
    long frames = long(animationImages_.size());
    // With 3 frames and 2 passes, ticks 1 to 5 show frames 1, 2, 0, 1, 2 and tick 6 stops; frame 0
    // was on screen from the start.
    if (repeatCount_ > 0 && steps_ >= frames * repeatCount_) {
        stopAnimating();
        return;
    }
    frame_ = int(steps_ % frames);
    markChanged();
}

void ImageView::stopAnimating() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
    frame_ = 0;
    markChanged();
}

// Animation frames win over the highlighted picture, and a highlighted view without a picture for
// that state falls back to the plain one.
ImageRef ImageView::displayedImage() const {
    if (timer_ && !animationImages_.empty()) return animationImages_[size_t(frame_) % animationImages_.size()];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

// Only the plain picture counts, so highlighting or animating does not change the fitting size.
Size ImageView::sizeThatFits(const Size&) const { return image_ ? image_->size() : Size{}; }

// Both fill modes cover the whole bounds; other modes may leave part of them bare, so even an
// opaque picture does not count there.
bool ImageView::paintsAllOfItsBounds() const {
    const auto image = displayedImage();
    return image && image->isOpaque() &&
           (contentMode() == ContentMode::ScaleToFill || contentMode() == ContentMode::ScaleAspectFill);
}

void ImageView::draw(GraphicsContext& context, const Rect& rect) {
    if (auto image = displayedImage()) context.drawImage(*image, bounds(), contentMode());
    View::draw(context, rect);
}

}  // namespace platform
