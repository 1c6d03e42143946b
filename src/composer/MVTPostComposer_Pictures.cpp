// The pictures of a post: the strip of cells with its add button, the camera and album
// pickers, the picture files made on the background queue, and the preview.
#include "composer/MVTPostComposerViewController.h"
#include "composer/ComposerScreen.h"
#include "composer/PicturePreparation.h"
#include "composer/PictureSlots.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/myimagePickerViewController.h"

#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

// Keeps a post's pictures in parallel lists indexed by slot: picPathArr holds the file paths,
// imageArray the display images, and the image views inside allPicView the cells, with picNum as
// their count. An added picture gets its path, slot and empty cell at once, while a background job
// prepares its file. deliverPicture brings the result to the main queue, where pictureMade finds
// the slot by path, because slots can shift in the meantime. loadingPaths_ holds the paths still
// awaited; when it empties, pictureDone takes down the progress display and resumes a send that
// was waiting.
std::string documents() { return Paths::documentsPath(); }

// The error_code overload reports failure through its argument instead of throwing, so a file that
// is already gone is no problem here.
void removeQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

// Both kinds of background job end here. The weak reference is locked on the main queue, not in
// the job, so the lists change on one thread; if the composer is gone by then, a written file has
// no owner left and is deleted.
void MVTPostComposerViewController::deliverPicture(const std::weak_ptr<MVTPostComposerViewController>& weak,
                                                   const std::string& path, const ImageRef& display, bool written) {
    dispatchMain([weak, path, display, written] {
        if (auto self = weak.lock())
            self->pictureMade(path, display, written);
        else if (written)
            removeQuietly(path);
    });
}

// ---- Free file names ----------------------------------------------------------------------

bool MVTPostComposerViewController::pathTaken(const std::string& path) const {
    // A picture whose job has not finished has no file on disk yet, so the disk check alone could
    // hand out its path twice. The list of slots and the set of awaited paths cover that gap.
    return fileExists(path) || std::find(picPathArr->begin(), picPathArr->end(), path) != picPathArr->end() ||
           loadingPaths_.count(path) > 0;
}

std::string MVTPostComposerViewController::cameraPicturePath(double now) const {
    return freeCameraPicturePath(documents(), now, [this](const std::string& path) { return pathTaken(path); });
}

// Must run before picNum is raised for the new batch: with two pictures in the strip it passes 3,
// and pathTaken rejects names already in use.
std::vector<std::string> MVTPostComposerViewController::albumPicturePaths(double now, int count) const {
    return freeAlbumPicturePaths(documents(), now, picNum + 1, count,
                                 [this](const std::string& path) { return pathTaken(path); });
}

// ---- The strip ----------------------------------------------------------------------------

void MVTPostComposerViewController::picView() {
    // The strip is built once and later calls return here, so each way of adding a picture can
    // call this first without checking.
    if (allPicView) return;
    const double W = composer_screen::width();
    // The 45 is the 20 points of W - 20 below plus five gaps of 5. At W = 375 a cell is 82.5 wide,
    // and 5 + 4 * 87.5 = 355 fills that strip exactly.
    pwh = static_cast<float>((W - 45) / 4);
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    addButton_ = Button::buttonWithType(ButtonType::Custom);
    addButton_->setBackgroundImage(Image::imageNamed("addPic.png"));
    addButton_->setTag(kAddButtonTag);
    addButton_->setAccessibilityLabel(localized("添加图片"));
    // The composer holds addButton_, so a strong capture in its handler would form a cycle and
    // keep the composer alive.
    addButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->addnewPic();
    });
    if (kind() == Kind::Feed) {
        allPicView = std::make_shared<View>(Rect(5, 0, W - 10, pwh + 10));
        allPicView->setBackgroundColor(Color::clear());
        addButton_->setFrame({10, pwh / 4 - 5, pwh / 2, pwh / 2});
        // The label exists for the Feed kind alone. putImageViews uses it unchecked in its feed
        // branches, so kind() must not change once the strip is built.
        addPiclb = std::make_shared<Label>(Rect(11, pwh / 2 + 15, pwh / 2, 10));
        addPiclb->setText(localized("添加图片"));
        addPiclb->setFont(Font::systemFontOfSize(8));
        addPiclb->setTextColor(Color::rgba(0.6, 0.6, 0.6));
        addPiclb->setTextAlignment(TextAlignment::Center);
        addPiclb->setBackgroundColor(Color::clear());
        allPicView->addSubview(addButton_);
        allPicView->addSubview(addPiclb);
    } else {
        allPicView = std::make_shared<View>(Rect(10, 0, W - 20, pwh + 10));
        allPicView->setBackgroundColor(Color::rgba(0.961, 0.961, 0.961));
        addButton_->setFrame({5, 5, pwh, pwh});
        allPicView->addSubview(addButton_);
    }
}

// Needs picView to have run, since the cell is added to allPicView. Four cells make a row: with
// pwh = 82.5, slot 5 is column 1 of row 1, at x = 92.5 and y = 92.5.
std::shared_ptr<ImageView> MVTPostComposerViewController::makeCell(int slot) {
    auto cell = std::make_shared<ImageView>(
        Rect((pwh + 5) * (slot % 4) + 5, (pwh + 5) * (slot / 4) + 5, pwh, pwh));
    cell->setTag(slot);
    cell->setClipsToBounds(true);
    cell->setContentMode(ContentMode::ScaleAspectFill);
    cell->setUserInteractionEnabled(true);
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    // The tag is read at the time of the tap, not captured, so a cell whose tag has changed opens
    // the picture of its present slot.
    cell->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
        if (auto self = weak.lock())
            if (tap.view()) self->showBigImage(tap.view()->tag());
    }));
    allPicView->addSubview(cell);
    return cell;
}

// Position in the result serves as the slot number, which holds because makeCell adds cells in
// slot order. The button and label are filtered out by type. The list is a snapshot, so callers
// may detach cells while walking it.
std::vector<std::shared_ptr<ImageView>> MVTPostComposerViewController::cells() const {
    std::vector<std::shared_ptr<ImageView>> list;
    if (!allPicView) return list;
    for (auto& sub : allPicView->subviews())
        if (auto cell = std::dynamic_pointer_cast<ImageView>(sub)) list.push_back(cell);
    return list;
}

// Lays the cells out again from their order, puts the add button in the slot after the last one,
// and sizes the strip to match. Call it after any change in the number of pictures.
void MVTPostComposerViewController::putImageViews() {
    if (!allPicView) return;
    const double W = composer_screen::width();
    const bool feed = kind() == Kind::Feed;
    const auto list = cells();
    auto slotOrigin = [this](int slot) {
        return Point{(pwh + 5) * (slot % 4) + 5.0, (pwh + 5) * (slot / 4) + 5.0};
    };
    if (!list.empty()) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Point origin = slotOrigin(static_cast<int>(i));
            list[i]->setFrame({origin.x, origin.y, pwh, pwh});
        }
        int slots = static_cast<int>(list.size());
        // imageArray counts pictures still being made too, as they hold a null entry, so the
        // button disappears as soon as the last slot is taken.
        if (imageArray.size() >= static_cast<size_t>(composer_pictures::kMaxPictures)) {
            addButton_->setHidden(true);
            if (addPiclb) addPiclb->setHidden(true);
        } else {
            const Point origin = slotOrigin(slots);
            addButton_->setHidden(false);
            if (feed) {
                // Half a cell wide with a quarter on either side, the button sits centred across
                // its slot; it is raised by 5 above the label.
                addButton_->setFrame({origin.x + pwh / 4, origin.y + pwh / 4 - 5, pwh / 2, pwh / 2});
                addPiclb->setHidden(false);
                addPiclb->setFrame({addButton_->frame().minX() + 1, addButton_->frame().minY() + pwh / 4 + 20, pwh / 2, 10});
            } else {
                addButton_->setFrame({origin.x, origin.y, pwh, pwh});
            }
            // The visible add button takes up a slot of its own, which counts towards the height
            // below.
            ++slots;
        }
        const Rect strip = allPicView->frame();
        // Integer division gives the number of extra rows. With pwh = 82.5, three pictures and the
        // button make 4 slots, 3 / 4 = 0 and a height of 92.5; a fourth picture makes 5 slots, 4 /
        // 4 = 1 and a height of 180.
        allPicView->setFrame({strip.minX(), strip.minY(), feed ? W : W - 20, pwh + 10 + ((slots - 1) / 4) * (pwh + 5)});
    } else {
        addButton_->setHidden(false);
        if (feed) {
            addButton_->setFrame({10, pwh / 4 - 5, pwh / 2, pwh / 2});
            addPiclb->setHidden(false);
            addPiclb->setFrame({11, pwh / 2 + 15, pwh / 2, 10});
        } else {
            allPicView->setFrame({10, allPicView->frame().minY(), W - 20, pwh + 10});
            addButton_->setFrame({5, 5, pwh, pwh});
        }
    }
    initMyView();
}

// ---- Sources ------------------------------------------------------------------------------

void MVTPostComposerViewController::addnewPic() {
    auto sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取消"), "",
                                   {localized("拍 照"), localized("相 册")});
    sheet->setTag(kPictureSheetTag);
    sheet->showInView(view().get());
}

void MVTPostComposerViewController::takePhoto() { openCameraPicker(*this, weakAs<ImagePickerControllerDelegate>()); }

void MVTPostComposerViewController::getPhotoLibrary() {
    // The picker is given the number of free slots as its limit, because addAlbumBatch does not
    // check the maximum itself.
    openAlbumPicker(*this, weakAs<AssetsPickerControllerDelegate>(), composer_pictures::kMaxPictures - picNum);
}

void MVTPostComposerViewController::imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                                               const PickedMediaInfo& info) {
    addPhotoFromCamera(picker, info, weakAs<MVTPostComposerViewController>());
}

void MVTPostComposerViewController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void MVTPostComposerViewController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                                 const std::vector<PickedAsset>& assets) {
    // An empty batch must not reach addAlbumBatch: it would show the progress display with no job
    // to take it down again.
    if (assets.empty()) return;
    addAlbumBatch(assets);
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
}

// ---- Adding pictures ----------------------------------------------------------------------

void MVTPostComposerViewController::putFirstImage(const ImageRef& image) {
    firstImageTimer_.reset();
    picView();
    toAddCamImageWith(image);
}

void MVTPostComposerViewController::toAddCamImageWith(const ImageRef& image) {
    if (!image) {
        showHUDWithBool(false);
        return;
    }
    // The null entry holds the slot until pictureMade fills it, keeping imageArray in step with
    // the paths and cells.
    imageArray.push_back(nullptr);
    picView();
    // The path is taken now, in slot order, so a later batch cannot come between.
    const std::string path = cameraPicturePath(platform::now());
    picPathArr->push_back(path);
    loadingPaths_.insert(path);
    // picNum is still the index of the new slot here; it must be raised after the cell is made,
    // not before.
    makeCell(picNum);
    ++picNum;
    putImageViews();
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    showHUDWithBool(true);

    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    const double points = composer_screen::width();
    // The job works on its own copies and a weak reference, so a long conversion does not keep a
    // closed composer alive.
    dispatchBackground([weak, image, path, points] {
        const PreparedPicture made = prepareCameraPicture(image, path, points);
        deliverPicture(weak, path, made.display, made.written);
    });
}

void MVTPostComposerViewController::putFirstImageArr(const std::vector<PickedAsset>& assets) {
    if (!assets.empty()) addAlbumBatch(assets);
}

void MVTPostComposerViewController::addAlbumBatch(const std::vector<PickedAsset>& assets) {
    showHUDWithBool(true);
    picView();
    // All the paths are reserved before the loop starts changing picNum and picPathArr, and one is
    // needed for each asset, since the loop indexes them side by side.
    const auto paths = albumPicturePaths(platform::now(), static_cast<int>(assets.size()));
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    for (size_t i = 0; i < assets.size(); ++i) {
        imageArray.push_back(nullptr);
        picPathArr->push_back(paths[i]);
        loadingPaths_.insert(paths[i]);
        makeCell(picNum);
        ++picNum;
        // Copied for the job, because assets refers to the caller's list, which may be gone when
        // the job runs.
        const PickedAsset asset = assets[i];
        const std::string path = paths[i];
        dispatchBackground([weak, asset, path] {
            const PreparedPicture made = prepareAlbumPicture(asset, path);
            deliverPicture(weak, path, made.display, made.written);
        });
    }
    putImageViews();
}

// Runs once for each finished job, whether it succeeded or not, and each way out goes through
// pictureDone; a path left in loadingPaths_ would hold back a waiting send.
void MVTPostComposerViewController::pictureMade(const std::string& path, const ImageRef& display, bool written) {
    auto at = std::find(picPathArr->begin(), picPathArr->end(), path);
    if (at == picPathArr->end()) {
        // Deleted or discarded while its file was being made.
        if (written) removeQuietly(path);
        pictureDone(path);
        return;
    }
    const auto slot = static_cast<size_t>(at - picPathArr->begin());
    if (!written || !display) {
        // The picture could not be read or stored: it leaves the strip rather than be sent
        // as a file that is not there.
        picNum = dropPictureSlot(*picPathArr, imageArray, cells(), slot);
        // Comes after the slot is dropped, because it can restart a waiting send, which copies
        // picPathArr into the post.
        pictureDone(path);
        putImageViews();
        return;
    }
    if (slot < imageArray.size()) imageArray[slot] = display;
    auto list = cells();
    if (slot < list.size()) list[slot]->setImage(display);
    pictureDone(path);
}

// Erasing a path that reloadViewWithImageArray has already taken out does nothing, but the check
// still runs, so a waiting send goes on even when the last job belonged to a deleted picture.
void MVTPostComposerViewController::pictureDone(const std::string& path) {
    loadingPaths_.erase(path);
    if (!loadingPaths_.empty()) return;
    showHUDWithBool(false);
    // The null sender marks a repeated send, which gives the send button back if one of its checks
    // stops it.
    if (!closed_) waitingSend_.resume(true, [this] { sendBtnClicked(nullptr); });
}

// ---- Preview ------------------------------------------------------------------------------

void MVTPostComposerViewController::showBigImage(int tag) {
    auto preview = std::make_shared<ShowPicViewController>();
    // Hands over picPathArr itself rather than a copy of the list, while tag tells which slot was
    // tapped.
    preview->initWith(imageArray, picPathArr, tag);
    preview->setDelegate(std::dynamic_pointer_cast<showPicDelegate>(shared_from_this()));
    if (auto stack = navigationController())
        stack->presentViewController(preview, true);
    else
        presentViewController(preview, true);
}

void MVTPostComposerViewController::reloadViewWithImageArray(const std::vector<ImageRef>& images) {
    // Files of pictures deleted while still being made are not waited for.
    for (auto it = loadingPaths_.begin(); it != loadingPaths_.end();)
        it = std::find(picPathArr->begin(), picPathArr->end(), *it) == picPathArr->end() ? loadingPaths_.erase(it)
                                                                                         : std::next(it);
    // No fewer images than slots means nothing was deleted, so the cells and their pictures stay
    // as they are.
    if (static_cast<int>(images.size()) >= picNum) return;
    // The cells are rebuilt rather than patched, so tags run from 0 without holes: after one of
    // three pictures is deleted, the remaining two get tags 0 and 1.
    for (auto& cell : cells()) cell->removeFromSuperview();
    picNum = 0;
    imageArray = images;
    for (const auto& image : imageArray) {
        auto cell = makeCell(picNum);
        cell->setImage(MVTPublicMethod::ScaleImage(image));
        ++picNum;
    }
    putImageViews();
    if (loadingPaths_.empty()) showHUDWithBool(false);
}
