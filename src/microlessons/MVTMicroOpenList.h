#pragma once

#include "microlessons/MVTMicroListBase.h"

#include <memory>
#include <string>

// What the open list reports: a tapped lesson, with the open kind (it opens as the only
// lesson of its list).
class openMicroDelegate {
public:
    virtual ~openMicroDelegate() = default;
    virtual void showMicroLesson(const Lesson& lesson, const std::string& microType) = 0;
    // The filter picker for this list's choices (its chips were tapped).
    virtual void toSelect() = 0;
};

// The open lessons of all schools ("开放微课"), one row per lesson, shown inside the lesson
// list screen. Its view loads, and its first page is asked, only when the segment first
// shows; it keeps its rows, page, search and filters while the other segment shows. The
// search text travels unescaped in the "searchParam" field and a topic as "tagId".
class MVTOpenMicroViewController : public MVTMicroListScreen {
public:
    std::string className() const override { return "MVTOpenMicroViewController"; }
    static constexpr double kRowHeight = 100;

    void setDelegate(std::weak_ptr<openMicroDelegate> delegate) { delegate_ = std::move(delegate); }
    void viewDidLoad() override;
    // The filter picker's choices for this list: level, subject and topic.
    void getLevelForOpen(const FilterPicks& filters) { applyFilters(filters); }

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // The texts of a row: title, author, school and views line.
    static std::string titleText(const Lesson& lesson);
    static std::string authorText(const Lesson& lesson);
    static std::string schoolText(const Lesson& lesson);
    static std::string viewsText(const Lesson& lesson);

    const LessonList& dataArr() const { return *dataArr_; }

protected:
    bool sendListRequest(const LessonQuery& query, LessonReads::StillWanted wanted, LessonReads::PageTold told) override;
    bool listEmpty() const override { return dataArr_->empty(); }
    void emptyList() override { LessonReads::emptyList(*dataArr_); }
    void chipTapped() override;

private:
    std::weak_ptr<openMicroDelegate> delegate_;
    std::shared_ptr<LessonList> dataArr_ = LessonReads::makeLessonList();
};
