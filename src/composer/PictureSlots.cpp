/*
 * Keeps a composer's pictures as an ordered list of slots in which a slot's index is also the tag
 * of its view. A camera photo fills its slot at once, while a library item gets an empty view
 * first and its picture later, read in the background and delivered on the main thread. Places can
 * shift in between, so the delivery finds its slot by serial. An unreadable item leaves through
 * the same removal as a tapped one, which renumbers the rest before the screen is told.
 */
#include "composer/PictureSlots.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

#include "platform/BackgroundQueue.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

using namespace platform;

namespace composer_pictures {

bool refuseWhenFull(int count, std::weak_ptr<AlertViewDelegate> delegate) {
    if (count < kMaxPictures) return false;
    AlertView::make(localized("提示"), localized("最多添加9张图片"), std::move(delegate), localized("知道了"))->show();
    return true;
}

}  // namespace composer_pictures

std::shared_ptr<PictureSlots> PictureSlots::make(Options options) {
    // Filled in here so that the background read can call it without a check.
    if (!options.read) options.read = [](const PickedAsset& asset) { return asset.fullScreenImage(); };
    // The constructor is private, out of reach of make_shared. Shared ownership is needed because
    // the callbacks rely on weak_from_this().
    return std::shared_ptr<PictureSlots>(new PictureSlots(std::move(options)));
}

int PictureSlots::room() const { return std::max(0, composer_pictures::kMaxPictures - count()); }

bool PictureSlots::loading() const {
    // A missing image always means a read under way, since a failed read removes its slot. An
    // empty list is not loading.
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.image; });
}

ImageRef PictureSlots::imageAt(int place) const {
    return place >= 0 && place < count() ? slots_[static_cast<size_t>(place)].image : nullptr;
}

std::shared_ptr<ImageView> PictureSlots::viewAt(int place) const {
    return place >= 0 && place < count() ? slots_[static_cast<size_t>(place)].view : nullptr;
}

std::shared_ptr<ImageView> PictureSlots::makeView(int place, const ImageRef& shown, View& parent) {
    auto view = std::make_shared<ImageView>(options_.frameOf ? options_.frameOf(place) : Rect(0, 0, 75, 75));
    view->setTag(place);
    view->setImage(shown);
    // The remove button is a subview of the picture, so touches must be enabled here for a tap to
    // reach it.
    view->setUserInteractionEnabled(true);
    auto remove = Button::buttonWithType(ButtonType::Custom);
    remove->setFrame({options_.removeOrigin.x, options_.removeOrigin.y, 38, 38});
    remove->setImage(Image::imageNamed("removePic.png"));
    remove->setImageEdgeInsets({7, 7, 7, 7});
    remove->setAccessibilityLabel("deleteImage");
    std::weak_ptr<PictureSlots> weak = weak_from_this();
    std::weak_ptr<ImageView> weakView = view;
    // The view owns the button and the button owns this handler, so a strong reference to the view
    // would keep both alive for good. The place is read from the tag at tap time, as earlier
    // removals may have changed it.
    remove->addTarget(ControlEventTouchUpInside, [weak, weakView](Control&) {
        auto self = weak.lock();
        auto slotView = weakView.lock();
        if (!self || !slotView) return;
        // With a handler set, nothing is removed here; the screen has to call remove() itself.
        if (self->options_.removeTapped)
            self->options_.removeTapped(slotView->tag());
        else
            self->remove(slotView->tag());
    });
    view->addSubview(remove);
    parent.addSubview(view);
    return view;
}

void PictureSlots::addPhoto(const ImageRef& photo, View& parent) {
    if (!photo || room() == 0) return;
    Slot slot;
    slot.serial = nextSerial_++;
    slot.image = MVTPublicMethod::scale(photo, photo->size());
    // The view is made before the slot is appended, so count() is still the new slot's own index.
    // onChange is not called for a camera photo.
    slot.view = makeView(count(), MVTPublicMethod::ScaleImage(slot.image), parent);
    slots_.push_back(std::move(slot));
}

void PictureSlots::addAssets(const std::vector<PickedAsset>& assets, View& parent) {
    std::weak_ptr<PictureSlots> weak = weak_from_this();
    for (const auto& asset : assets) {
        // Asked again on each pass because every slot added uses up room: with 7 held and 5
        // picked, two go in and three are ignored.
        if (room() == 0) break;
        Slot slot;
        slot.serial = nextSerial_++;
        slot.asset = asset;
        slot.view = makeView(count(), nullptr, parent);
        slots_.push_back(slot);
        // Read off the main thread; the slots change on the main thread only.
        dispatchBackground([weak, asset, serial = slot.serial, read = options_.read] {
            // Uses its own copies of the reader and the item, so the object is not touched off the
            // main thread and may be gone by now.
            ImageRef image = read(asset);
            dispatchMain([weak, serial, image] {
                if (auto self = weak.lock()) self->loaded(serial, image);
            });
        });
    }
}

void PictureSlots::loaded(int serial, const ImageRef& image) {
    // With serials 1, 2, 3 and the first slot removed, the picture for serial 3 lands at place 1.
    auto found = std::find_if(slots_.begin(), slots_.end(), [serial](const Slot& slot) { return slot.serial == serial; });
    if (found == slots_.end()) return;  // removed while it loaded
    if (!image) {
        // The library item could not be read: it leaves the strip rather than go up blank.
        remove(static_cast<int>(found - slots_.begin()));
        return;
    }
    found->image = image;
    found->asset.reset();
    found->view->setImage(image);
    if (options_.onChange) options_.onChange();
}

void PictureSlots::remove(int place) {
    if (place < 0 || place >= count()) return;
    slots_[static_cast<size_t>(place)].view->removeFromSuperview();
    slots_.erase(slots_.begin() + place);
    // Renumbered before onChange, so the listener already sees tags that match the places:
    // removing place 1 of 4 leaves 0, 1, 2.
    relayout();
    if (options_.onChange) options_.onChange();
}

void PictureSlots::relayout() {
    for (int i = 0; i < count(); ++i) {
        auto& view = slots_[static_cast<size_t>(i)].view;
        // Set even without `frameOf`, because the remove button depends on the tag.
        view->setTag(i);
        if (options_.frameOf) view->setFrame(options_.frameOf(i));
    }
}
