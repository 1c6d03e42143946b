/*
 * Turns a picked photo into two results: the image the grid shows and the JPEG written at a path
 * the caller passes in. The free-path functions come first, trying one whole-second stamp after
 * another until the caller's test reports no clash. The prepare functions then fill that path, and
 * dropping a slot takes back the file and the grid entries together. The picker functions set up
 * and present a picker, whose result goes to the delegate they were given.
 */
#include "composer/PicturePreparation.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/myimagePickerViewController.h"

#include "platform/Files.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

// Seconds from 1970 to 2001, the epoch of the picture stamps.
constexpr double kPictureStampEpoch = 978307200;

std::string pictureStamp(double secondsSince1970) {
    char text[40];
    // Rounds to whole seconds, so times within the same second share a stamp: 978307260 gives
    // "60".
    std::snprintf(text, sizeof text, "%.0f", secondsSince1970 - kPictureStampEpoch);
    return text;
}

}  // namespace

PreparedPicture prepareCameraPicture(const ImageRef& photo, const std::string& path, double screenPoints) {
    PreparedPicture made;
    if (!photo) return made;
    // With 320 screen points the limit is 640, so a 1280 x 960 photo is stored as 640 x 480; a
    // narrower one keeps its size.
    const double limit = 2 * screenPoints;
    const Size size = photo->size();
    const ImageRef stored =
        size.width > limit ? MVTPublicMethod::scale(photo, {limit, std::round(size.height * limit / size.width)}) : photo;
    // The full-quality encoding is made once and serves both the display and the file.
    const std::string full = stored->jpegData(1.0);
    // The factor shrinks only the displayed image; the file keeps the dimensions of `stored`.
    if (auto factor = MVTPublicMethod::scaleFactorForLength(full.size()))
        made.display = MVTPublicMethod::scale(stored, {stored->size().width * *factor, stored->size().height * *factor});
    else
        made.display = stored;
    const auto quality = MVTPublicMethod::jpegQualityForLength(full.size());
    // An existing file counts as written, and the second encoding is then skipped.
    made.written = fileExists(path) || writeFileAtomically(path, quality ? stored->jpegData(*quality) : full);
    return made;
}

PreparedPicture prepareAlbumPicture(const PickedAsset& asset, const std::string& path) {
    PreparedPicture made;
    const ImageRef full = asset.fullScreenImage();
    // Without the full-screen rendition there is nothing to store, so the thumbnail is not shown
    // either.
    if (!full) return made;
    made.display = asset.thumbnail();
    made.written = fileExists(path) || writeFileAtomically(path, MVTPublicMethod::imageData(full));
    return made;
}

std::string cameraPictureName(double secondsSince1970) { return "dyna" + pictureStamp(secondsSince1970); }

std::string albumPictureName(double secondsSince1970, int cellNumber) {
    return cameraPictureName(secondsSince1970) + "_" + std::to_string(cellNumber);
}

std::string freeCameraPicturePath(const std::string& folder, double now, const PicturePathTaken& taken) {
    // Stepping by less than a second could repeat a name. The loop ends only when `taken` answers
    // false.
    for (double stamp = std::round(now);; stamp += 1) {
        std::string path = folder + "/" + cameraPictureName(stamp);
        if (!taken(path)) return path;
    }
}

std::vector<std::string> freeAlbumPicturePaths(const std::string& folder, double now, int firstCell, int count,
                                               const PicturePathTaken& taken) {
    // The batch shares one stamp: three picks from cell 2 at stamp 60 are dyna60_2 to dyna60_4,
    // and if one is taken all move to 61. A count of 0 returns an empty list at once.
    for (double stamp = std::round(now);; stamp += 1) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) paths.push_back(folder + "/" + albumPictureName(stamp, firstCell + i));
        if (std::none_of(paths.begin(), paths.end(), taken)) return paths;
    }
}

int dropPictureSlot(std::vector<std::string>& paths, std::vector<ImageRef>& images,
                    const std::vector<std::shared_ptr<ImageView>>& cells, std::size_t slot) {
    // Each list is checked against its own length, since they may differ. The file is deleted
    // first, while its path is still in the list.
    if (slot < paths.size()) {
        MVTPublicMethod::deleteFileAtPath(paths[slot]);
        paths.erase(paths.begin() + long(slot));
    }
    if (slot < images.size()) images.erase(images.begin() + long(slot));
    if (slot < cells.size()) cells[slot]->removeFromSuperview();
    int left = 0;
    // `cells` itself is not shortened, so the caller must drop the entry. Dropping slot 1 of 4
    // tags the others 0, 1, 2 and returns 3.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (i != slot) cells[i]->setTag(left++);
    return left;
}

void openCameraPicker(ViewController& screen, std::weak_ptr<ImagePickerControllerDelegate> delegate, bool animated) {
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
        AlertView::make(localized("提示"), localized("设备没有照相功能"), {}, localized("确定"))->show();
        return;
    }
    auto picker = std::make_shared<myimagePickerViewController>();
    picker->setDelegate(std::move(delegate));
    picker->setSourceType(ImagePickerSourceType::Camera);
    picker->setAllowsEditing(true);
    screen.presentViewController(picker, animated);
}

void openAlbumPicker(ViewController& screen, std::weak_ptr<AssetsPickerControllerDelegate> delegate, int room) {
    auto picker = std::make_shared<AssetsPickerController>();
    // Clamped before the cast, because a negative number would wrap to a huge unsigned limit.
    picker->setMaximumNumberOfSelection(std::size_t(std::max(0, room)));
    picker->setDelegate(std::move(delegate));
    screen.presentViewController(picker, true);
}
