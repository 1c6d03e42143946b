#include "homework/MVTClassListViewcontroller.h"
#include "core/Routes.h"

#include "shell/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

std::shared_ptr<MVTClassListViewcontroller> MVTClassListViewcontroller::initWithArray(
    const std::vector<SchoolClass>& chosen, int kind, const std::string& idStr) {
    auto screen = std::make_shared<MVTClassListViewcontroller>();
    screen->kindnum_ = kind;
    screen->idStr_ = idStr;
    for (const auto& record : chosen) screen->sendArray_.add(record.raw);
    return screen;
}

void MVTClassListViewcontroller::viewDidLoad() {
    auto weak = weakAs<MVTClassListViewcontroller>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    CourseCheckListScreen::viewDidLoad();
}

std::optional<std::string> MVTClassListViewcontroller::listPath() const {
    if (kindnum_ == 2) return routes::userCourses.path({homework::currentUserId()});
    if (kindnum_ == 3) return routes::courseClasses.path({idStr_});
    return routes::userSubjects.path({homework::currentUserId()});
}

Json MVTClassListViewcontroller::listParameters() const {
    if (kindnum_ == 2) return {{"subjectId", idStr_}};
    return nullptr;
}

std::string MVTClassListViewcontroller::emptyMessage() const {
    if (kindnum_ == 2) return localized("您还没有添加本科目课程");
    if (kindnum_ == 3) return localized("您还没有班级数据");
    return localized("您还没有科目数据");
}

bool MVTClassListViewcontroller::isChosen(int row) const {
    return sendArray_.containsEntry(myArray_.at(static_cast<std::size_t>(row)).raw);
}

void MVTClassListViewcontroller::addName(View& content, const std::string& name) {
    const Font font = Font::boldSystemFontOfSize(16);
    const double width = TextMeasure::sizeWithFont(name, font).width;
    auto label = std::make_shared<Label>(Rect(10, 0, width, kRowHeight));
    label->setFont(font);
    label->setTextColor(Color::white(0.235));
    label->setBackgroundColor(Color::clear());
    label->setText(name);
    if (width <= kWideNameLimit) {
        content.addSubview(label);
        return;
    }
    // A long name scrolls sideways inside its row.
    auto strip = std::make_shared<ScrollView>(Rect(15, 0, kWideNameLimit, kRowHeight));
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setContentSize({width + 10, kRowHeight});
    label->setFrame({0, 0, width, kRowHeight});
    strip->addSubview(label);
    content.addSubview(strip);
}

void MVTClassListViewcontroller::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    if (row < 0 || row >= static_cast<int>(myArray_.size())) return;
    const auto& record = myArray_[row].raw;
    if (marked(row)) {
        setMark(row, false);
        sendArray_.removeEntry(record);
    } else {
        if (kindnum_ == 1 || kindnum_ == 2) {
            sendArray_.clear();
            markDict_.clear();
        }
        sendArray_.add(record);
        setMark(row, true);
    }
    tableView.reloadData();
}

void MVTClassListViewcontroller::goback() {
    // The screen stays alive through the pop so it can still hand the choice back.
    auto self = weakAs<MVTClassListViewcontroller>().lock();
    if (navigationController()) navigationController()->popViewController(true);
    sendList();
}

void MVTClassListViewcontroller::sendList() {
    if (auto delegate = delegate_.lock()) delegate->returnList(ListChoice::of(sendArray_.entries()));
}
