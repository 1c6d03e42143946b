/*
 * Offers picture files as a photo picker would and hands the chosen one to a delegate. The files
 * come from a feed per source type, shared by the whole process and guarded by one mutex, so a
 * source has to be fed before loadView builds the grid from it. A tap in the grid runs pickFile,
 * which decodes the file and reports it; the cancel button runs cancel.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PictureGrid.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform {

namespace {
// A source fed an empty list differs from one never fed: the first is unavailable, the second
// falls back to the default of its type. The separate flag keeps the two apart.
struct Feeds {
    std::mutex mutex;
    std::map<ImagePickerSourceType, std::vector<std::filesystem::path>> files;
    std::map<ImagePickerSourceType, bool> fed;
};
Feeds& feeds() {
    static Feeds f;
    return f;
}
}  // namespace

ImagePickerController::ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    auto& f = feeds();
    std::lock_guard guard(f.mutex);
    // The lookup inserts a false entry for an unknown type, so even this query writes to the map
    // and needs the lock.
    if (!f.fed[type]) return type != ImagePickerSourceType::Camera;
    return !f.files[type].empty();
}

void ImagePickerController::setSourceFiles(ImagePickerSourceType type, std::vector<std::filesystem::path> files) {
    auto& f = feeds();
    std::lock_guard guard(f.mutex);
    f.fed[type] = true;
    f.files[type] = std::move(files);
}

// Answers a copy taken under the lock, so callers can decode the files without holding it.
std::vector<std::filesystem::path> ImagePickerController::sourceFiles(ImagePickerSourceType type) {
    auto& f = feeds();
    std::lock_guard guard(f.mutex);
    return f.files[type];
}

void ImagePickerController::resetSources() {
    auto& f = feeds();
    std::lock_guard guard(f.mutex);
    f.files.clear();
    f.fed.clear();
}

// The index counts the raw feed, movies included, not the grid's cells. With a feed of a movie and
// then a picture, the picture is index 1 here but cell 0 in the grid.
bool ImagePickerController::pickFileAtIndex(size_t index) {
    auto files = sourceFiles(sourceType_);
    if (index >= files.size()) return false;
    return pickFile(files[index]);
}

bool ImagePickerController::pickFile(const std::filesystem::path& file) {
    auto image = Image::imageWithContentsOfFile(file);
    if (!image) return false;
    // Holds the picker alive through the delegate call, in which its owner may let go of it.
    auto self = shared_from_this();
    PickedMediaInfo info;
    info.originalImage = image;
    info.fileUrl = file;
    if (allowsEditing_) {
        // The kept part: the largest centred square, as the editing frame starts.
        Size s = image->size();
        double side = std::min(s.width, s.height);
        // A picture that is already square, or has an empty side, is passed on as it is.
        info.editedImage = side > 0 && s.width != s.height ? image->redrawnToSize({side, side}, image->scale()) : image;
    }
    if (auto d = delegate()) d->imagePickerControllerDidFinishPickingMedia(*this, info);
    return true;
}

// With a delegate, closing the picker is left to it; only a picker without one dismisses itself.
void ImagePickerController::cancel() {
    auto self = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
    else dismissViewController(true);
}

std::vector<std::filesystem::path> ImagePickerController::offeredFiles() const {
    // Pictures only: the picker is asked for images, and a movie or a file that does not
    // decode is no choice.
    std::vector<std::filesystem::path> offered;
    // The movie test comes first, so that a movie is never handed to the picture decoder.
    for (auto& file : sourceFiles(sourceType_))
        if (!PickedAsset{file}.isVideo() && Image::imageWithContentsOfFile(file)) offered.push_back(file);
    return offered;
}

void ImagePickerController::loadView() {
    auto v = std::make_shared<View>(Window::controllerFrame());
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
    const double width = v->bounds().width();
    // The handset's photo picker: the camera roll's thumbnails under a bar with 取消.
    auto files = offeredFiles();
    // The grid keeps its own copy of the filtered list, so a cell's index always matches the file
    // it showed, even if the source is fed again later.
    v->addSubview(makePictureGrid({0, 64, width, v->bounds().height() - 64}, files,
                                  [this, files](size_t i) { pickFile(files[i]); }));
    auto title = std::make_shared<Label>(Rect(80, 20, width - 160, 44));
    title->setText("相机胶卷");
    title->setFont(Font::boldSystemFontOfSize(17));
    title->setTextAlignment(TextAlignment::Center);
    v->addSubview(title);
    auto cancelButton = Button::buttonWithType(ButtonType::System);
    cancelButton->setTitle("取消");
    cancelButton->setFrame({width - 80, 20, 80, 44});
    cancelButton->addTarget(ControlEventTouchUpInside, [this](Control&) { cancel(); });
    v->addSubview(cancelButton);
}

}  // namespace platform
