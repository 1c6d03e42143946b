#pragma once

#include "platform/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Shows a picture placed by the content mode; or, while animating, its animation frames
// in turn on the run loop clock.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    // Sized to the picture.
    explicit ImageView(ImageRef image);
    ~ImageView() override;

    std::string className() const override { return "ImageView"; }

    ImageRef image() const { return image_; }
    void setImage(ImageRef image);
    // The picture in `file`, never decoded on the main thread: the one the file was decoded
    // to before when the file is unchanged (Image::keptImageOfFileIfAny) at once, else
    // decoded on the background queue (Image::keptImageOfFile, files up to `byteLimit`
    // bytes) and shown when ready, unless the view was given another picture meanwhile.
    // Until then the view shows what it showed. `done` (main thread, once) hears whether the
    // file's picture was shown; false when the file is missing or no picture.
    void setImageOfFile(const std::filesystem::path& file, std::size_t byteLimit,
                        std::function<void(bool shown)> done = {});
    // The same for a picture's bytes held in memory (a stored thumbnail).
    void setImageDecodedFrom(std::string bytes, std::function<void(bool shown)> done = {});
    ImageRef highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImageRef image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    const std::vector<ImageRef>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImageRef> images);
    // Seconds for one pass through the frames (0: a thirtieth of a second per frame).
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    // Passes before it stops by itself (0: until stopped).
    int animationRepeatCount() const { return repeatCount_; }
    void setAnimationRepeatCount(int count) { repeatCount_ = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    // The frame shown while animating (-1 when not animating).
    int currentFrame() const { return timer_ ? frame_ : -1; }
    // What is on screen now: the animation frame, the highlighted picture or the picture.
    ImageRef displayedImage() const;

    Size sizeThatFits(const Size& size) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    // An opaque picture stretched or cropped to fill the bounds.
    bool paintsAllOfItsBounds() const override;

private:
    void step();
    // Shows `image` when no other picture was given since request `request`.
    void pictureDecoded(unsigned long request, ImageRef image, const std::function<void(bool)>& done);
    ImageRef image_;
    unsigned long pictureRequest_ = 0;  // counts the pictures given, to drop late decodings
    ImageRef highlightedImage_;
    bool highlighted_ = false;
    std::vector<ImageRef> animationImages_;
    double animationDuration_ = 0;
    int repeatCount_ = 0;
    TimerRef timer_;
    int frame_ = 0;
    long steps_ = 0;
};

using ImageViewRef = std::shared_ptr<ImageView>;

}  // namespace platform
