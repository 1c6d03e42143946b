/*
 * Builds the views of a homework row once, then refills those same views for each homework it
 * shows. make() constructs the cell and calls initWithStyle, which adds the views at starting
 * positions. reloadDataWith then writes the texts, measures the content label, places the views
 * below it and sets the cell's frame, so the height fits the text only after that call. A tap on
 * the star leaves through toMarkStarWith to the weakly held delegate.
 */
#include "homework/MVTNewHomeworkCell.h"

#include "homework/HomeworkScreen.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// The + 5 in reloadDataWith's y repeats this offset to reach the label's bottom edge, so change
// the two together.
constexpr double kCellTextTop = 5;
constexpr double kCellMinimumTextHeight = 20;

// Asked afresh on each call, so a refill follows the screen's current width.
double cellScreenWidth() { return Screen::mainScreen().bounds().width(); }

// The text label's width: narrower for students, whose rows carry the star.
double cellContentWidth() { return homework::currentRole() == "student" ? cellScreenWidth() - 64 : cellScreenWidth() - 40; }

}  // namespace

MVTNewHomeworkCell::MVTNewHomeworkCell() = default;

// The views are built after make_shared, not in the constructor: initWithStyle needs
// weak_from_this(), which is empty until a shared_ptr owns the cell.
std::shared_ptr<MVTNewHomeworkCell> MVTNewHomeworkCell::make() {
    auto cell = std::make_shared<MVTNewHomeworkCell>();
    cell->initWithStyle(TableViewCellStyle::Default, kReuseIdentifier);
    return cell;
}

// Call once per cell, since each call adds a fresh set of subviews.
void MVTNewHomeworkCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    const double width = cellScreenWidth();
    auto content = contentView();

    dianView_ = std::make_shared<View>(Rect(6, 11, 8, 8));
    dianView_->setBackgroundColor(Color::red());
    dianView_->setCornerRadius(4.1);
    dianView_->setHidden(true);
    content->addSubview(dianView_);

    contentLa_ = std::make_shared<Label>(Rect(15, kCellTextTop, cellContentWidth(), kCellMinimumTextHeight));
    contentLa_->setFont(Font::systemFontOfSize(14));
    contentLa_->setTextColor(homework::kTextGrey);
    contentLa_->setTextAlignment(TextAlignment::Left);
    contentLa_->setNumberOfLines(0);
    contentLa_->setLineBreakMode(LineBreakMode::WordWrap);
    contentLa_->setBackgroundColor(Color::clear());
    content->addSubview(contentLa_);

    timeLa_ = std::make_shared<Label>(Rect(15, 30, 150, 20));
    timeLa_->setFont(Font::systemFontOfSize(12));
    timeLa_->setTextColor(Color::lightGray());
    timeLa_->setBackgroundColor(Color::clear());
    content->addSubview(timeLa_);

    // On a 320-wide screen this spans 105 to 305 and overlaps the time label's 15 to 165, so both
    // have clear backgrounds.
    subCountLa_ = std::make_shared<Label>(Rect(width - 215, 30, 200, 20));
    subCountLa_->setFont(Font::systemFontOfSize(12));
    subCountLa_->setTextColor(Color::lightGray());
    subCountLa_->setTextAlignment(TextAlignment::Right);
    subCountLa_->setBackgroundColor(Color::clear());
    content->addSubview(subCountLa_);

    starBtn_ = Button::buttonWithType(ButtonType::Custom);
    starBtn_->setFrame({width - 44, 0, 44, 44});
    starBtn_->setImage(Image::imageNamed("collect.png"));
    starBtn_->setImage(Image::imageNamed("collected.png"), ControlStateSelected);
    // Insets of 14 leave a 16 by 16 picture inside a 44 by 44 touch area.
    starBtn_->setImageEdgeInsets({14, 14, 14, 14});
    // The cell owns the button and the button its handler, so a strong capture would keep the cell
    // alive forever.
    std::weak_ptr<View> weak = weak_from_this();
    starBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        auto self = std::static_pointer_cast<MVTNewHomeworkCell>(weak.lock());
        if (self) self->toMarkStarWith(static_cast<Button&>(control));
    });
    starBtn_->setSelected(false);
    starBtn_->setHidden(true);
    content->addSubview(starBtn_);

    // For a student arrow_ stays null, so callers of arrow() must allow for that. A refill neither
    // adds nor removes it.
    if (homework::currentRole() != "student") {
        arrow_ = std::make_shared<ImageView>(Rect(width - 22, 10, 6.5, 10));
        arrow_->setImage(Image::imageNamed("nhw_jian.png"));
        content->addSubview(arrow_);
    }

    line_ = std::make_shared<ImageView>(Rect(15, 44.5, width - 30, 0.5));
    line_->setImage(Image::imageNamed("line1.png"));
    content->addSubview(line_);
}

void MVTNewHomeworkCell::reloadDataWith(const Homework& homework, int index) {
    const std::string role = homework::currentRole();
    const double width = cellScreenWidth();

    dianView_->setHidden(false);
    if (role == "parent" || homework.read == true) dianView_->setHidden(true);

    // Blank everything first: the fields below are optional, and a reused cell would otherwise
    // keep the previous row's text.
    contentLa_->setText("");
    timeLa_->setText("");
    subCountLa_->setText("");
    starBtn_->setHidden(true);

    const double textWidth = cellContentWidth();
    contentLa_->setFrame({15, kCellTextTop, textWidth, kCellMinimumTextHeight});
    if (homework.content) {
        std::string text = trimmed(*homework.content);
        // Content that trims to nothing shows the bracketed word instead; absent content leaves
        // the label blank.
        if (text.empty()) text = homework::fill("[%@]", {localized("附件")});
        contentLa_->setText(text);
    }
    const Size fitted = contentLa_->sizeThatFits({textWidth, 0});
    contentLa_->setFrame({15, kCellTextTop, fitted.width, fitted.height});
    // A fitted height of 17 is raised to 20, giving y = 25 and a row of 45; one of 51 stays,
    // giving y = 56 and a row of 76.
    if (fitted.height < kCellMinimumTextHeight) contentLa_->setFrame({15, kCellTextTop, textWidth, kCellMinimumTextHeight});

    const double y = contentLa_->frame().height() + 5;
    timeLa_->setFrame({15, y, 150, 20});
    if (homework.dateline) timeLa_->setText(shell::getDateWith(*homework.dateline));

    subCountLa_->setFrame({width - 215, y, 200, 20});
    // Counts as counts: one of another kind ("12abc", true) is shown as none, not as it came.
    if (homework.stdCount && *homework.stdCount != 0)
        subCountLa_->setText(homework::fill(localized("发布%@人"), {std::to_string(*homework.stdCount)}));
    // With 30 recipients and 12 handed in, the untranslated text reads "12人提交/发布30人". A zero count
    // is left out like a missing one.
    if (homework.submitCount && *homework.submitCount != 0) {
        const std::string handedIn = homework::fill(localized("%@人提交"), {std::to_string(*homework.submitCount)});
        subCountLa_->setText(subCountLa_->text().empty() ? handedIn
                                                         : homework::fill("%@/%@", {handedIn, subCountLa_->text()}));
    }

    // A star value, even false, clears the counts for every role; only students get the button.
    if (homework.star) {
        subCountLa_->setText("");
        if (role == "student") {
            starBtn_->setHidden(false);
            starBtn_->setTag(index);
            starBtn_->setAccessibilityValue(homework.id);
            starBtn_->setSelected(*homework.star);
        }
    }

    const double height = y + 20;
    // Centred once the height is known: a row of 76 puts the star at y = 16.
    if (!starBtn_->isHidden()) starBtn_->setFrame({width - 44, (height - 44) / 2, 44, 44});
    setFrame({0, 0, width, height});
    line_->setFrame({15, height - 0.5, width - 30, 0.5});
}

void MVTNewHomeworkCell::toMarkStarWith(Button& button) {
    if (auto delegate = delegate_.lock()) delegate->newHomeworkCellStarClick(button);
}
