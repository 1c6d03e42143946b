/*
 * Lays out one button per file in four columns inside a scroll view, each position worked out from
 * the file's index alone.
 */
#include "platform/ui/PictureGrid.h"

#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

namespace platform {

std::shared_ptr<ScrollView> makePictureGrid(const Rect& frame, const std::vector<std::filesystem::path>& files,
                                            std::function<void(size_t)> tapped) {
    auto grid = std::make_shared<ScrollView>(frame);
    grid->setBackgroundColor(Color::whiteColor());
    constexpr double gap = 4;
    // Five gaps frame the four columns: a width of 320 gives (320 - 20) / 4 = 75 a side.
    const double side = (frame.width() - 5 * gap) / 4;
    auto shared = std::make_shared<std::function<void(size_t)>>(std::move(tapped));
    for (size_t i = 0; i < files.size(); ++i) {
        auto b = Button::buttonWithType(ButtonType::Custom);
        b->setFrame({gap + double(i % 4) * (side + gap), gap + double(i / 4) * (side + gap), side, side});
        b->setImage(PickedAsset{files[i]}.thumbnail(side));
        b->setTag(static_cast<int>(i) + 1);
        b->setAccessibilityLabel(files[i].filename().string());
        // Each handler holds a share of `tapped`, which so outlives this call; an empty one makes
        // the tap do nothing.
        b->addTarget(ControlEventTouchUpInside, [shared, i](Control&) {
            if (*shared) (*shared)(i);
        });
        grid->addSubview(b);
    }
    // Rounds up: 5 files give 8 / 4 = 2 rows.
    const double rows = double((files.size() + 3) / 4);
    grid->setContentSize({frame.width(), gap + rows * (side + gap)});
    return grid;
}

}  // namespace platform
