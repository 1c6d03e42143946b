/*
 * Shows a grid of the photo library's files, lets some be chosen, and hands them to a delegate as
 * assets that read their file on demand. The file list is built once by offered(), and tiles,
 * selection and result all refer to a file by its index in it, so its order must stay fixed while
 * a selection exists. A tap goes through toggleAssetAtIndex, which edits the selection and has
 * refreshButtons redraw ticks and count from it. finish() turns the chosen indexes into assets,
 * tells the delegate, then dismisses; cancel() reports and dismisses without them.
 */
#include "platform/ui/AssetsPickerController.h"

#include "platform/VideoStill.h"

#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PictureGrid.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace platform {

ImageRef PickedAsset::fullResolutionImage() const { return Image::imageWithContentsOfFile(file); }

ImageRef PickedAsset::fullScreenImage() const {
    auto image = fullResolutionImage();
    if (!image) return nullptr;
    const Screen& screen = Screen::mainScreen();
    const double maxWidth = screen.bounds().width() * screen.scale();
    const double maxHeight = screen.bounds().height() * screen.scale();
    // The smaller ratio keeps the whole picture on the screen in its own shape. For 3000 x 4000
    // pixels on a 640 x 1136 pixel screen the ratios are 0.213 and 0.284, so the result is 640 x
    // 853.
    const double fit = std::min(maxWidth / image->pixelWidth(), maxHeight / image->pixelHeight());
    // A picture that already fits is returned as it is, not enlarged.
    if (fit >= 1) return image;
    return image->redrawnToSize({std::round(image->pixelWidth() * fit), std::round(image->pixelHeight() * fit)}, 1);
}

bool PickedAsset::isVideo() const {
    std::string extension = file.extension().string();
    // Lower case first, so that ".MOV" matches too. The lambda takes an unsigned char because
    // tolower is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".mov" || extension == ".mp4" || extension == ".m4v" || extension == ".3gp";
}

std::string PickedAsset::filename() const { return file.filename().string(); }

long long PickedAsset::size() const {
    // With an error code file_size does not throw; a missing or unreadable file answers -1.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    return error ? -1 : static_cast<long long>(bytes);
}

ImageRef PickedAsset::thumbnail(double side) const {
    if (isVideo()) return videoThumbnail(side);
    auto image = fullResolutionImage();
    if (!image) return nullptr;
    // The middle square, as the library's own thumbnails are: a portrait photo keeps its
    // shape instead of being squeezed into the square.
    const int shortSide = std::min(image->pixelWidth(), image->pixelHeight());
    // For 400 x 300 pixels the short side is 300, so the crop starts at x 50, y 0.
    auto middle = image->croppedToRect({double(image->pixelWidth() - shortSide) / 2,
                                        double(image->pixelHeight() - shortSide) / 2, double(shortSide),
                                        double(shortSide)});
    return middle ? middle->redrawnToSize({side, side}, image->scale()) : nullptr;
}

ImageRef PickedAsset::videoThumbnail(double side) const {
    const double scale = Screen::mainScreen().scale();
    VideoStill still;
    if (!firstVideoStill(file, static_cast<int>(std::ceil(side * scale)), still)) return nullptr;
    // The surface borrows the still's pixels without copying them, so `still` must outlive
    // `picture`. Rows are taken as tightly packed, four bytes a pixel.
    cairo_surface_t* picture =
        cairo_image_surface_create_for_data(still.pixels.data(), CAIRO_FORMAT_ARGB32, still.width, still.height, still.width * 4);
    const int pixels = static_cast<int>(std::ceil(side * scale));
    cairo_surface_t* square = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(square);
    // The picture in the middle of a black square.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // A 150 x 84 still in a 150 pixel square lands at 0, 33, leaving equal black bands above and
    // below.
    cairo_set_source_surface(cr, picture, (pixels - still.width) / 2.0, (pixels - still.height) / 2.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    auto image = Image::fromSurface(square, scale);
    cairo_surface_destroy(square);
    return image;
}

const std::vector<std::filesystem::path>& AssetsPickerController::offered() {
    if (!loaded_) {
        // Set before the scan, so a library with nothing to offer is not scanned again on each
        // call. The filter counts at the time of the scan.
        loaded_ = true;
        // Photos only (a video or a file that does not decode is not offered), or videos only.
        for (auto& file : ImagePickerController::sourceFiles(ImagePickerSourceType::PhotoLibrary)) {
            const bool video = PickedAsset{file}.isVideo();
            // The conditional binds last: videos pass by extension alone, while a photo must also
            // load, which makes the first call slow for a large library.
            if (filter_ == AssetsFilter::Videos ? video : !video && Image::imageWithContentsOfFile(file))
                offered_.push_back(file);
        }
    }
    return offered_;
}

// Answers whether the selection changed: false for an index out of range or a new choice beyond
// the maximum. With a maximum of 2 and 4, 7 chosen, 9 is refused; tapping 4 removes it, and 9 then
// gives 7, 9. The order of choosing is kept and is the order the delegate receives.
bool AssetsPickerController::toggleAssetAtIndex(size_t index) {
    if (index >= offered().size()) return false;
    auto at = std::find(selected_.begin(), selected_.end(), index);
    if (at != selected_.end()) {
        selected_.erase(at);
    } else {
        if (selected_.size() >= maximum_) return false;
        selected_.push_back(index);
    }
    refreshButtons();
    return true;
}

void AssetsPickerController::finish() {
    // Holds the controller until the dismissal is done, even if the delegate lets go of its last
    // other reference. The controller must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    std::vector<PickedAsset> assets;
    for (size_t index : selected_) assets.push_back({offered()[index]});
    // An empty selection is reported as an empty list; with the delegate gone, the picker still
    // closes.
    if (auto d = delegate_.lock()) d->assetsPickerControllerDidFinishPickingAssets(*this, assets);
    dismissViewController(closesAnimated_);
}

void AssetsPickerController::cancel() {
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->assetsPickerControllerDidCancel(*this);
    dismissViewController(true);
}

namespace {

constexpr int kTickTag = -7001;  // apart from the tiles' tags, 1 and up
constexpr int kTitleTag = -7002;
constexpr int kCountTag = -7003;
constexpr double kTickSide = 24;

// The mark of a chosen tile: a white tick on a blue disc with a white rim.
ImageRef tickPicture() {
    // Drawn on the first call and shared by all tiles afterwards.
    static const ImageRef picture = [] {
        auto context = makeImageContext({kTickSide, kTickSide}, 2);
        context->setFillColor(Color::whiteColor());
        context->fillEllipse({0, 0, kTickSide, kTickSide});
        context->setFillColor(Color::rgb255(21, 126, 251));
        // Inset by 1.5 on each side, the 21 point disc leaves the white one showing as the rim.
        context->fillEllipse({1.5, 1.5, kTickSide - 3, kTickSide - 3});
        context->setStrokeColor(Color::whiteColor());
        context->setLineWidth(2.2);
        context->beginPath();
        context->moveTo({6.5, 12.5});
        context->lineTo({10.5, 16.5});
        context->lineTo({17.5, 8});
        context->strokePath();
        return context->image();
    }();
    return picture;
}

}  // namespace

void AssetsPickerController::loadView() {
    auto v = std::make_shared<View>(Window::controllerFrame());
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
    const double width = v->bounds().width();
    // Four columns with five gaps of 4 points: a width of 320 gives 75. The ticks are placed by
    // this figure, at x 48 here, so it must agree with the tile width makePictureGrid uses.
    const double side = (width - 5 * 4) / 4;
    // Under the bar, scrolling when the rows are more than the screen holds.
    auto grid = makePictureGrid({0, 64, width, v->bounds().height() - 64}, offered(),
                                [this](size_t i) { toggleAssetAtIndex(i); });
    grid->setContentInset({0, 0, 44, 0});  // the count's bar lies over the last row
    for (auto& tile : grid->subviews()) {
        auto tick = std::make_shared<ImageView>(Rect(side - kTickSide - 3, 3, kTickSide, kTickSide));
        tick->setImage(tickPicture());
        tick->setTag(kTickTag);
        // Lets a tap on the tick reach the tile under it.
        tick->setUserInteractionEnabled(false);
        tick->setHidden(true);
        tile->addSubview(tick);
    }
    v->addSubview(grid);
    auto title = std::make_shared<Label>(Rect(80, 20, width - 160, 44));
    title->setTag(kTitleTag);
    title->setText("相机胶卷");
    title->setFont(Font::boldSystemFontOfSize(17));
    title->setTextAlignment(TextAlignment::Center);
    v->addSubview(title);
    // How many are chosen, on a bar along the bottom while any is.
    auto count = std::make_shared<Label>(Rect(0, v->bounds().height() - 44, width, 44));
    count->setTag(kCountTag);
    count->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97, 0.95));
    count->setFont(Font::systemFontOfSize(15));
    count->setTextAlignment(TextAlignment::Center);
    count->setHidden(true);
    v->addSubview(count);
    auto cancelButton = Button::buttonWithType(ButtonType::System);
    cancelButton->setTitle("取消");
    cancelButton->setFrame({0, 20, 80, 44});
    // The handlers hold a plain `this`, so the controller must outlive its buttons' taps.
    cancelButton->addTarget(ControlEventTouchUpInside, [this](Control&) { cancel(); });
    v->addSubview(cancelButton);
    auto done = Button::buttonWithType(ButtonType::System);
    done->setTitle("完成");
    done->setFrame({width - 80, 20, 80, 44});
    done->addTarget(ControlEventTouchUpInside, [this](Control&) { finish(); });
    v->addSubview(done);
    // Shows a selection made before the view existed.
    refreshButtons();
}

void AssetsPickerController::refreshButtons() {
    // Choosing works without a view; loadView ends with a call here that catches up.
    if (!isViewLoaded()) return;
    for (size_t i = 0; i < offered_.size(); ++i) {
        // Tile tags are the index plus one, so file 0 is tag 1.
        if (auto b = std::dynamic_pointer_cast<Button>(view()->viewWithTag(static_cast<int>(i) + 1))) {
            const bool chosen = std::find(selected_.begin(), selected_.end(), i) != selected_.end();
            b->setSelected(chosen);
            if (auto tick = b->viewWithTag(kTickTag)) tick->setHidden(!chosen);
        }
    }
    if (auto count = std::dynamic_pointer_cast<Label>(view()->viewWithTag(kCountTag))) {
        count->setHidden(selected_.empty());
        count->setText("已选择 " + std::to_string(selected_.size()) +
                       (filter_ == AssetsFilter::Videos ? " 个视频" : " 张照片"));
        view()->bringSubviewToFront(count);
    }
}

}  // namespace platform
