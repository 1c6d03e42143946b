/*
 * Shows the open lessons as a single column of picture rows under a search bar. Paging, search and
 * refresh come from MVTMicroListScreen; this class supplies the request, the rows and their texts.
 * The store fills dataArr_, and the table reads its row count and cells from that same list. Taps
 * on chips and lessons go to a weakly held delegate, and nothing happens once that is gone.
 */
#include "microlessons/MVTMicroOpenList.h"

#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "core/ServiceAddress.h"
#include "shell/myTableView.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

namespace {

// A lesson's text, or the looked-up "未知" when it has none.
std::string orUnknown(const std::string& text) { return text.empty() ? localized("未知") : text; }

// Shared by the three small lines under a row's title, which differ only in frame and text.
std::shared_ptr<Label> openRowLabel(const Rect& frame, const std::string& text, View& parent) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(12));
    label->setTextColor(Color::rgb255(150, 176, 143));
    label->setText(text);
    parent.addSubview(label);
    return label;
}

}  // namespace

void MVTOpenMicroViewController::viewDidLoad() {
    MVTMicroListScreen::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(microlists::kPageName);
    // Must be set before getCourseData at the end, which puts it into the first query.
    currentPage_ = 1;
    const Rect screen = Screen::mainScreen().bounds();
    auto searchView = std::make_shared<View>(Rect(0, 0, screen.width(), 40));
    searchView->setBackgroundColor(Color::clear());
    view()->addSubview(searchView);
    initSearchView(*searchView, "请输入视频名称");
    // Starts right below the 40-point search bar; on a 568-high screen the table is 460 high.
    initmytableview({0, 40, view()->bounds().width(), screen.height() - 108});
    getCourseData();
}

bool MVTOpenMicroViewController::sendListRequest(const LessonQuery& query, LessonReads::StillWanted wanted,
                                                 LessonReads::PageTold told) {
    // Both callbacks arrive by value and are not used again here, so they are moved on rather than
    // copied.
    return LessonReads::loadOpenPage(dataArr_, query, std::move(wanted), std::move(told));
}

// The filter picker is opened by the delegate, not by this list.
void MVTOpenMicroViewController::chipTapped() {
    if (auto delegate = delegate_.lock()) delegate->toSelect();
}

std::string MVTOpenMicroViewController::titleText(const Lesson& lesson) { return orUnknown(lesson.fileName); }
std::string MVTOpenMicroViewController::authorText(const Lesson& lesson) { return orUnknown(lesson.author); }
std::string MVTOpenMicroViewController::schoolText(const Lesson& lesson) { return orUnknown(lesson.school); }

// Unlike the texts above, an empty count is not replaced by "未知"; a count of 12 gives the
// looked-up label followed by ": 12".
std::string MVTOpenMicroViewController::viewsText(const Lesson& lesson) {
    return localized("浏览量") + ": " + lesson.views;
}

int MVTOpenMicroViewController::numberOfRowsInSection(TableView&, int) { return int(dataArr_->size()); }

double MVTOpenMicroViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

// Reused cells keep their style settings, but the contents are rebuilt on every call.
std::shared_ptr<TableViewCell> MVTOpenMicroViewController::cellForRowAtIndexPath(TableView& table,
                                                                                 const IndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("microLessonCell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "microLessonCell");
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(Color::clear());
    }
    View& content = *cell->contentView();
    // Without this, a reused cell would keep the previous lesson's picture and labels beneath the
    // new ones.
    content.removeAllSubviews();
    const Lesson& lesson = dataArr_->at(std::size_t(path.row));
    const std::string& resource = lesson.resourceId;
    auto picture = std::make_shared<LazyImageView>(Rect(10, 1, 150, 98));
    // Set before the address, so the row has a picture to show until the thumbnail arrives.
    picture->setImage(Image::imageNamed("defalt316.jpg"));
    // The token is requested for the same resource the address names, so the two must change
    // together.
    picture->setUrl(ServiceAddress::resourceThumbnailUrl(resource, "m", shell::getTokenWith(resource)));
    content.addSubview(picture);
    auto title = std::make_shared<Label>(Rect(175, 5, 135, 40));
    title->setBackgroundColor(Color::clear());
    title->setFont(Font::systemFontOfSize(13));
    title->setTextColor(Color::black());
    title->setNumberOfLines(0);
    title->setText(titleText(lesson));
    content.addSubview(title);
    // The title ends at 45 and these lines follow 15 points apart, the last ending at 90, clear of
    // the separator at 98.
    openRowLabel({175, 45, 135, 15}, authorText(lesson), content);
    openRowLabel({175, 60, 135, 15}, schoolText(lesson), content);
    openRowLabel({175, 75, 135, 15}, viewsText(lesson), content);
    auto line = std::make_shared<ImageView>(Rect(0, 98, Screen::mainScreen().bounds().width(), 2));
    line->setImage(Image::imageNamed("line_10"));
    content.addSubview(line);
    return cell;
}

void MVTOpenMicroViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& path) {
    // toGetSelectData empties the list before the table reloads, so a tap may name a row that no
    // longer exists; it is dropped. The sign is tested before the cast to an unsigned type.
    if (path.row < 0 || std::size_t(path.row) >= dataArr_->size()) return;
    // The lesson goes over alone, without its neighbours in the list, and its kind tells the
    // delegate that it came from the open lessons.
    if (auto delegate = delegate_.lock())
        delegate->showMicroLesson(dataArr_->at(std::size_t(path.row)), microlists::kOpenKind);
}
