#pragma once

#include "core/Lesson.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

// What a lesson row reports. Both operations are optional.
class microLessonDelegate {
public:
    virtual ~microLessonDelegate() = default;
    virtual void showMicroLesson(const Lesson& lesson) { (void)lesson; }
    virtual void showMicroLesson(const std::vector<Lesson>& lessons, int index, const std::string& microType) {
        (void)lessons;
        (void)index;
        (void)microType;
    }
};

// A row of lessons: one 158 x 99 thumbnail per lesson (its picture, its file name
// below), left to right in a strip as wide as the screen and 160 points high, scrolling
// sideways to 10 points past the last one. A tap on a thumbnail
// hands the row's lessons, the thumbnail's index and "micro" to the delegate. A thumbnail's
// picture is fetched when the strip shows it, or is about to.
class MVTMicroLessonCell : public platform::TableViewCell, public platform::ScrollViewDelegate {
public:
    static constexpr double kRowHeight = 160;
    static constexpr double kThumbnailWidth = 158;
    static constexpr double kThumbnailHeight = 99;
    // From one thumbnail's left edge to the next one's.
    static constexpr double kPitch = 163;
    static constexpr double kThumbnailTagBase = 500;
    static constexpr const char* kMicroType = "micro";

    MVTMicroLessonCell();
    std::string className() const override { return "MVTMicroLessonCell"; }
    // initWithStyle:reuseIdentifier: an empty row.
    void initWithStyle(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
    static std::shared_ptr<MVTMicroLessonCell> make(const std::string& reuseIdentifier);

    // reuseCellWithArray: keeps the list and builds its thumbnails.
    void reuseCellWithArray(const std::vector<Lesson>& lessons);
    // Removes every thumbnail before the cell is used again.
    void cleanView();

    std::shared_ptr<microLessonDelegate> delegate() const { return microLessonDelegate_.lock(); }
    void setDelegate(std::weak_ptr<microLessonDelegate> delegate) { microLessonDelegate_ = std::move(delegate); }
    const std::vector<Lesson>& lessons() const { return lessons_; }
    std::shared_ptr<platform::ScrollView> strip() const { return strip_; }

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

private:
    // Starts the pictures of the thumbnails in view, and of the one on either side.
    void loadThumbnailsInView();

    std::weak_ptr<microLessonDelegate> microLessonDelegate_;
    std::vector<Lesson> lessons_;
    std::shared_ptr<platform::ScrollView> strip_;
};
