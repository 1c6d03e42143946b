#pragma once

// The pictures of a composer held in memory: at most nine slots, each with its 75 x 75
// picture view and remove button, filled from the camera at once or from the photo
// library on the background queue. A library item that cannot be read leaves its slot
// (and is never sent as a blank picture). The screen places the views (a strip or a grid)
// through `frameOf` and learns of changes through `onChange`.

#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class AlertViewDelegate;
class ImageView;
class View;
}  // namespace platform

namespace composer_pictures {

// The most pictures a composer takes.
inline constexpr int kMaxPictures = 9;

// Shows "最多添加9张图片" (with "知道了") when `count` pictures fill the composer; true then.
bool refuseWhenFull(int count, std::weak_ptr<platform::AlertViewDelegate> delegate = {});

}  // namespace composer_pictures

class PictureSlots : public std::enable_shared_from_this<PictureSlots> {
public:
    struct Slot {
        platform::ImageRef image;                    // nullptr while the library item loads
        std::optional<platform::PickedAsset> asset;  // the library item until then
        // Names the slot for its loading picture, whatever place it has moved to.
        int serial = 0;
        std::shared_ptr<platform::ImageView> view;
    };

    struct Options {
        // Where the slot at a place stands in the parent.
        std::function<platform::Rect(int place)> frameOf;
        // The remove button's place on its picture (38 x 38, its picture inset by 7).
        platform::Point removeOrigin{49, -12};
        // The library item's picture, read on the background queue (nullptr: unreadable).
        std::function<platform::ImageRef(const platform::PickedAsset&)> read;
        // The remove button of the slot at a place was tapped.
        std::function<void(int place)> removeTapped;
        // After a library item was read or left, and after every removal.
        std::function<void()> onChange;
    };

    static std::shared_ptr<PictureSlots> make(Options options);

    const std::vector<Slot>& slots() const { return slots_; }
    int count() const { return static_cast<int>(slots_.size()); }
    bool empty() const { return slots_.empty(); }
    int room() const;
    // Whether some library item is still being read.
    bool loading() const;
    platform::ImageRef imageAt(int place) const;
    std::shared_ptr<platform::ImageView> viewAt(int place) const;

    // A camera photo: kept at its size, shown reduced. Nothing when full.
    void addPhoto(const platform::ImageRef& photo, platform::View& parent);
    // Library items, as many as there is room for; each is read off the main thread.
    void addAssets(const std::vector<platform::PickedAsset>& assets, platform::View& parent);
    // Removes the slot at `place`; the later slots move up a place.
    void remove(int place);
    // Puts every view at its place again.
    void relayout();

private:
    explicit PictureSlots(Options options) : options_(std::move(options)) {}
    std::shared_ptr<platform::ImageView> makeView(int place, const platform::ImageRef& shown, platform::View& parent);
    void loaded(int serial, const platform::ImageRef& image);

    Options options_;
    std::vector<Slot> slots_;
    int nextSerial_ = 1;
};
