/*
 * Drives one checklist screen for three kinds of record, with the kind number selecting both the
 * data to request and the message for an empty list. The chosen records are kept apart from the
 * base screen's row marks: the factory seeds them, row lookups compare against them by id, and
 * each tap updates both together. Leaving through the back button passes the resulting list to the
 * delegate.
 */
#include "homework/MVTClassListViewcontroller.h"

#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include "homework/HomeworkReads.h"

using namespace platform;

std::shared_ptr<MVTClassListViewcontroller> MVTClassListViewcontroller::initWithArray(
    const std::vector<SchoolClass>& chosen, int kind, const std::string& idStr) {
    auto screen = std::make_shared<MVTClassListViewcontroller>();
    screen->kindnum_ = kind;
    screen->idStr_ = idStr;
    // Going through add() drops repeated ids, so ids 4, 7, 4 leave two records, in first-seen
    // order.
    for (const auto& record : chosen) screen->add(record);
    return screen;
}

void MVTClassListViewcontroller::viewDidLoad() {
    auto weak = weakAs<MVTClassListViewcontroller>();
    // The weak capture keeps the back button from owning the screen that holds it.
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    CourseCheckListScreen::viewDidLoad();
}

std::pair<HomeworkReads::Choices, std::string> MVTClassListViewcontroller::choices() const {
    if (kindnum_ == 2) return {HomeworkReads::Choices::Courses, idStr_};
    if (kindnum_ == 3) return {HomeworkReads::Choices::Classes, idStr_};
    // Any kind other than 2 or 3 lands here, and idStr_ is ignored.
    return {HomeworkReads::Choices::Subjects, ""};
}

bool MVTClassListViewcontroller::sent(const SchoolClass& record) const {
    return std::any_of(sendArray_.begin(), sendArray_.end(), [&](const SchoolClass& c) { return c.id == record.id; });
}

void MVTClassListViewcontroller::add(const SchoolClass& record) {
    if (!sent(record)) sendArray_.push_back(record);
}

std::string MVTClassListViewcontroller::emptyMessage() const {
    if (kindnum_ == 2) return localized("您还没有添加本科目课程");
    if (kindnum_ == 3) return localized("您还没有班级数据");
    return localized("您还没有科目数据");
}

bool MVTClassListViewcontroller::isChosen(int row) const {
    return sent(myArray_.at(static_cast<std::size_t>(row)));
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
    // A name 300 wide gets content 310 wide in a 270 strip, so it scrolls by 40; one of exactly
    // 270 stays a plain label.
    strip->setContentSize({width + 10, kRowHeight});
    label->setFrame({0, 0, width, kRowHeight});
    strip->addSubview(label);
    content.addSubview(strip);
}

void MVTClassListViewcontroller::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    if (row < 0 || row >= static_cast<int>(myArray_.size())) return;
    const auto& record = myArray_[row];
    if (marked(row)) {
        setMark(row, false);
        std::erase_if(sendArray_, [&](const SchoolClass& c) { return c.id == record.id; });
    } else {
        // Single choice: the old record and its mark must go together, or the list would show a
        // tick that is not sent back. The record reference points into myArray_, so clearing
        // sendArray_ leaves it valid.
        if (kindnum_ == 1 || kindnum_ == 2) {
            sendArray_.clear();
            markDict_.clear();
        }
        add(record);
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
    // An empty selection is delivered too, as an empty list; if the delegate is gone, the choice
    // is dropped.
    if (auto delegate = delegate_.lock()) delegate->returnList(ListChoice::of(SchoolClass::rowsOf(sendArray_)));
}
