#pragma once

// The picture files of the composers (posts and group announcements), made on the
// background queue: what the grid shows and whether the upload file was written. Names of
// the files count whole seconds since 2001: "dyna<stamp>" for a camera photo and
// "dyna<stamp>_<cell>" for each album pick of one batch.

#include "platform/RunLoop.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PreparedPicture {
    platform::ImageRef display;
    bool written = false;
};

// A camera photo: redrawn at twice the screen width when it is wider, shown reduced when
// its JPEG is large, stored with the quality stepped down for large ones. An existing
// file is kept.
PreparedPicture prepareCameraPicture(const platform::ImageRef& photo, const std::string& path, double screenPoints);
// An album pick: the library's thumbnail is shown, its full-screen rendition stored.
PreparedPicture prepareAlbumPicture(const platform::PickedAsset& asset, const std::string& path);

std::string cameraPictureName(double secondsSince1970);
std::string albumPictureName(double secondsSince1970, int cellNumber);

// Whether a picture path is in use (a file, or a picture of the screen's own).
using PicturePathTaken = std::function<bool(const std::string& path)>;
// The camera picture's path in `folder`: the stamp of `now`, or the next second that no
// path taken has.
std::string freeCameraPicturePath(const std::string& folder, double now, const PicturePathTaken& taken);
// The paths of `count` album picks of one batch, their cells numbered from `firstCell`:
// the stamp of `now`, or the next second at which none of them is taken.
std::vector<std::string> freeAlbumPicturePaths(const std::string& folder, double now, int firstCell, int count,
                                               const PicturePathTaken& taken);

// A picture whose file could not be made leaves the grid: its file, path, picture and cell
// go, and the cells after it move up a tag. `cells` are the grid's cells in slot order.
// Answers the number of cells left.
int dropPictureSlot(std::vector<std::string>& paths, std::vector<platform::ImageRef>& images,
                    const std::vector<std::shared_ptr<platform::ImageView>>& cells, std::size_t slot);

// "拍 照": the camera picker, editing allowed, presented (without animation unless asked);
// a handset without a camera says so in an alert instead.
void openCameraPicker(platform::ViewController& screen, std::weak_ptr<platform::ImagePickerControllerDelegate> delegate,
                      bool animated = false);
// "相 册": the album picker, animated, allowing at most `room` photos (none below 0).
void openAlbumPicker(platform::ViewController& screen, std::weak_ptr<platform::AssetsPickerControllerDelegate> delegate,
                     int room);

// A photo taken with the camera picker: the picker goes (animated), then the screen's
// overlay shows and, a moment later, the screen adds the photo as taken. Other media and
// a missing photo are left alone. `Screen` has showHUDWithBool(bool) and
// toAddCamImageWith(ImageRef).
template <class Screen>
void addPhotoFromCamera(platform::ImagePickerController& picker, const platform::PickedMediaInfo& info,
                        std::weak_ptr<Screen> weak) {
    if (info.mediaType != "public.image") return;
    const platform::ImageRef photo = info.originalImage;
    picker.dismissViewController(true, [weak, photo] {
        auto self = weak.lock();
        if (!self || !photo) return;
        self->showHUDWithBool(true);
        platform::RunLoop::main().performAfter(0.01, [weak, photo] {
            if (auto self = weak.lock()) self->toAddCamImageWith(photo);
        });
    });
}
