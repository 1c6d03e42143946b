/*
 * Lays out a row of lesson thumbnails in a sideways strip and starts their pictures as they come
 * near the visible part. A cell is made once, then filled for each use; cleanView has to run
 * before a refill, because filling only adds views. The strip reports scrolling back to the cell,
 * which looks again at which pictures to start.
 */
#include "parts/MVTMicroLessonCell.h"

#include "core/ServiceAddress.h"
#include "shell/ResourceToken.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

MVTMicroLessonCell::MVTMicroLessonCell() = default;

// The setup calls shared_from_this, which needs a shared_ptr that already owns the cell, so it
// cannot be done in the constructor.
std::shared_ptr<MVTMicroLessonCell> MVTMicroLessonCell::make(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MVTMicroLessonCell>();
    cell->initWithStyle(TableViewCellStyle::Default, reuseIdentifier);
    return cell;
}

void MVTMicroLessonCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    const double width = Screen::mainScreen().bounds().width();
    setFrame({0, 0, width, kRowHeight});
    strip_ = std::make_shared<ScrollView>(Rect(0, 0, width, kRowHeight));
    strip_->setBackgroundColor(Color::clear());
    strip_->setShowsVerticalScrollIndicator(false);
    strip_->setDelegate(std::static_pointer_cast<MVTMicroLessonCell>(shared_from_this()));
    contentView()->addSubview(strip_);
}

void MVTMicroLessonCell::scrollViewDidScroll(ScrollView&) { loadThumbnailsInView(); }

void MVTMicroLessonCell::loadThumbnailsInView() {
    const Rect shown = strip_->bounds();
    // The margin is one pitch on either side. With 0 to 375 in view the limits are -163 and 538,
    // so thumbnails starting at 10, 173, 336 and 499 are started and the one at 662 waits.
    const double from = shown.minX() - kPitch, to = shown.maxX() + kPitch;
    for (const auto& sub : strip_->subviews())
        if (auto picture = std::dynamic_pointer_cast<LazyImageView>(sub))
            if (picture->frame().maxX() > from && picture->frame().minX() < to) picture->startLoading();
}

void MVTMicroLessonCell::cleanView() {
    // Picture and title share a tag of 500 or more, so both go, and the tap button goes with its
    // picture. Views with lower tags stay in the strip.
    strip_->removeSubviewsWhere([&](const View& sub) { return sub.tag() >= kThumbnailTagBase; });
    lessons_.clear();
    strip_->setContentSize({15, kRowHeight});
}

void MVTMicroLessonCell::reuseCellWithArray(const std::vector<Lesson>& lessons) {
    lessons_ = lessons;
    // The tap handlers are held by buttons inside the cell's own strip; a strong pointer in them
    // would form a cycle and keep the cell alive.
    std::weak_ptr<MVTMicroLessonCell> weak = std::static_pointer_cast<MVTMicroLessonCell>(shared_from_this());
    const Font font = Font::systemFontOfSize(14);
    for (std::size_t i = 0; i < lessons_.size(); ++i) {
        const Lesson& lesson = lessons_[i];
        const double x = 10 + double(i) * kPitch;
        const int tag = int(kThumbnailTagBase) + int(i);
        const std::string& resource = lesson.resourceId;
        auto picture = std::make_shared<LazyImageView>(Rect(x, 10, kThumbnailWidth, kThumbnailHeight));
        picture->setTag(tag);
        picture->setUserInteractionEnabled(true);
        picture->setImage(Image::imageNamed("defalt316.jpg"));
        picture->setLoadsInWindow(false);
        picture->setUrl(ServiceAddress::resourceThumbnailUrl(resource, "m", shell::getTokenWith(resource)));
        // A null title shows as an empty one.
        const std::string& name = lesson.fileName;
        // A name wider than 158 points gets a label 40 high with no line limit, a shorter one a
        // single line of 20.
        const bool wraps = TextMeasure::sizeWithFont(name, font).width > kThumbnailWidth;
        auto title = std::make_shared<Label>(Rect(x, 115, kThumbnailWidth, wraps ? 40 : 20));
        title->setTag(tag);
        title->setBackgroundColor(Color::clear());
        title->setFont(font);
        title->setTextAlignment(TextAlignment::Center);
        title->setTextColor(Color::rgb255(60, 60, 60));
        title->setNumberOfLines(wraps ? 0 : 1);
        title->setText(name);
        auto tap = Button::buttonWithType(ButtonType::Custom);
        tap->setFrame({0, 0, kThumbnailWidth, kThumbnailHeight});
        tap->setTag(int(i));
        tap->setBackgroundColor(Color::clear());
        tap->setAccessibilityValue(name);
        tap->addTarget(ControlEventTouchUpInside, [weak, i](Control&) {
            auto self = weak.lock();
            if (!self) return;
            // The list is read at the time of the tap, so lessons_ and the thumbnails must be
            // replaced together for the index to fit.
            if (auto delegate = self->delegate()) delegate->showMicroLesson(self->lessons_, int(i), kMicroType);
        });
        picture->addSubview(tap);
        strip_->addSubview(picture);
        strip_->addSubview(title);
    }
    strip_->setContentOffset({0, 0});
    // Three lessons give 3 * 163 + 15 = 504; the last thumbnail ends at 336 + 158 = 494, which
    // leaves the 10 points after it.
    strip_->setContentSize({kPitch * double(lessons_.size()) + 15, kRowHeight});
    // Called directly so that the first pictures start without waiting for a scroll.
    loadThumbnailsInView();
}
