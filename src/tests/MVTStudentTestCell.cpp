/*
 * Lays out one test as a table row in two stages: the subviews are built once, in the form the
 * signed-in role needs, and each fill then sets the texts and places everything from the title's
 * measured height downward. That height gives the offset of the second line, and the offset gives
 * the row's height, which is left in the cell's frame for the list to read. Building has to come
 * first, because filling uses the labels without checking them.
 */
#include "tests/MVTStudentTestCell.h"

#include "homework/HomeworkScreen.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Rows are measured against the screen, not the cell's own frame, so a cell that sits in no table
// gets the same layout.
double testCellWidth() { return Screen::mainScreen().bounds().width(); }

std::shared_ptr<Label> testCellLabel(const Rect& frame, double size, const Color& color, TextAlignment alignment) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace

MVTStudentTestCell::MVTStudentTestCell() = default;

// Setup runs after make_shared, not in the constructor, because initWithStyle calls
// shared_from_this, which needs a shared owner to exist already.
std::shared_ptr<MVTStudentTestCell> MVTStudentTestCell::make(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MVTStudentTestCell>();
    cell->initWithStyle(TableViewCellStyle::Default, reuseIdentifier);
    return cell;
}

void MVTStudentTestCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    const double W = testCellWidth();
    auto content = contentView();
    bgView_ = std::make_shared<View>(Rect(0, 0, W, 40));
    bgView_->setBackgroundColor(Color::whiteColor());
    content->addSubview(bgView_);
    titleLa_ = testCellLabel({10, 5, W - 20, 20}, 14, homework::kTextGrey, TextAlignment::Left);
    titleLa_->setNumberOfLines(0);
    content->addSubview(titleLa_);
    timeLa_ = testCellLabel({10, 25, 150, 20}, 12, Color::lightGray(), TextAlignment::Left);
    timeLa_->setHidden(true);
    content->addSubview(timeLa_);
    // The role is read once, here. Later fills go by which of personLa_ and completeButton_
    // exists, so a cell keeps its form even if the role changes.
    if (homework::currentRole() == "student") {
        personLa_ = testCellLabel({W - 60, 25, 50, 20}, 12, Color::darkGray(), TextAlignment::Right);
        personLa_->setText(homework::fill("%@%@", {localized("人"), localized("完成")}));
        personLa_->setHidden(true);
        content->addSubview(personLa_);
        countLa_ = testCellLabel({W - 98, 25, 50, 20}, 16, Color::rgb255(59, 155, 33), TextAlignment::Right);
        countLa_->setHidden(true);
        content->addSubview(countLa_);
    } else {
        completeButton_ = Button::buttonWithType(ButtonType::Custom);
        completeButton_->setFrame({170, 20, 140, 25});
        completeButton_->setBackgroundImage(Image::imageNamed("fileDown"));
        completeButton_->setBackgroundImage(Image::imageNamed("fileDownPress"), ControlStateHighlighted);
        completeButton_->titleLabel()->setFont(Font::systemFontOfSize(12));
        // The cell holds the button and the button holds this closure, so a strong pointer here
        // would keep the cell alive for good.
        std::weak_ptr<MVTStudentTestCell> weak = std::static_pointer_cast<MVTStudentTestCell>(shared_from_this());
        completeButton_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate()) delegate->showTestCompleteList(static_cast<Button&>(control));
        });
        content->addSubview(completeButton_);
    }
    bgLine_ = std::make_shared<View>(Rect(5, 44.5, W - 10, 0.5));
    bgLine_->setBackgroundColor(Color::rgb255(225, 225, 225));
    content->addSubview(bgLine_);
}

void MVTStudentTestCell::reloaddataWith(const Exam& test, bool last) {
    const double W = testCellWidth();
    const std::string title = test.name;
    titleLa_->setText(title);
    const double h =
        TextMeasure::sizeWithFont(title, titleLa_->font(), {W - 20, 200}, LineBreakMode::CharWrap).height;
    double b = 25;
    // A measured height under 20 gives the fixed single-line layout: second line at 25, row height
    // 25 + 25 = 50. A height of 33.4 puts the second line at floor(38.4) = 38 and makes the row 63
    // high.
    if (h < 20) {
        titleLa_->setFrame({10, 5, W - 20, 20});
    } else {
        titleLa_->setFrame({10, 5, W - 20, h});
        b = std::floor(h + 5);
    }

    const std::string publishedAt = test.published ? shell::relativeDateText(*test.published) : std::string();
    if (publishedAt.empty()) {
        timeLa_->setHidden(true);
    } else {
        timeLa_->setFrame({10, b, 150, 20});
        timeLa_->setText(homework::fill("%@：%@", {localized("发布时间"), publishedAt}));
        timeLa_->setHidden(false);
    }

    // The counts as counts: a value of another kind (true, a list, "3人") is shown as none,
    // never as it came.
    const std::optional<long long> completed = test.completed;
    // An empty string stands for a missing count, as distinct from "0": students see a count of 0
    // but nothing for a missing one, while the button shows both as 0.
    const std::string complete = completed ? std::to_string(*completed) : std::string();
    if (personLa_) {
        const bool shown = !complete.empty();
        personLa_->setHidden(!shown);
        countLa_->setHidden(!shown);
        if (shown) {
            personLa_->setFrame({W - 60, b, 50, 20});
            countLa_->setFrame({W - 98, b, 50, 20});
            countLa_->setText(complete);
        }
    } else if (completeButton_) {
        const std::string published = std::to_string(test.publishedTo.value_or(0));
        const std::string text = published == "0" ? localized("未发布")
                                                   : homework::fill(localized("%@个人完成/发布%@人"),
                                                                    {complete.empty() ? "0" : complete, published});
        // With a screen 320 wide and a text 120 wide, the button starts at 180 and is 130 wide, so
        // it ends at 310, 10 short of the right edge.
        const double w = std::min(TextMeasure::sizeWithFont(text, Font::systemFontOfSize(12)).width, W);
        // Every fill sets what the button carries: a reused cell keeps nothing of the
        // test it showed before.
        completeButton_->setTitle(text);
        // Id and title are set or emptied together, since the test list takes both being empty as
        // no completion list to open and shows an alert instead.
        if (published == "0" || complete == "0" || complete.empty()) {
            completeButton_->setAccessibilityHint("");
            completeButton_->setAccessibilityValue("");
        } else {
            completeButton_->setAccessibilityHint(test.id);
            completeButton_->setAccessibilityValue(title);
        }
        completeButton_->setFrame({W - w - 20, b + 4, w + 10, 16});
    }

    const double H = b + 25;
    bgView_->setFrame({0, 0, W, H});
    bgLine_->setFrame({5, H - 0.5, W - 10, 0.5});
    bgLine_->setHidden(last);
    setFrame({0, 0, W, H});
}
