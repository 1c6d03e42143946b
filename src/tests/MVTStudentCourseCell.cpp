/*
 * Draws one question of a test as a table cell whose height follows from its content. reloadWith
 * drives everything: it settles which answer is shown, stores it with the question's kind in
 * members, and then stacks header, question text, answer area, statistics and analysis. Each
 * layout method takes the y where it may start and returns the y where the next part goes, and the
 * last y sizes the cell. The layouts read didSubmit_ and the answer arrays, so these must be set
 * before any layout runs.
 */
#include "tests/MVTStudentCourseCell.h"

#include "homework/HomeworkScreen.h"
#include "core/InternationalControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

const Color kCellHeaderGrey = Color::white(0.867);
const Color kCellTextGrey = Color::white(0.333);
const Color kCellLineGrey = Color::white(0.882);
const Color kCellFieldGrey = Color::white(0.949);
const Color kCellRightGreen = Color::rgba(0.192, 0.565, 0.106);
const Color kCellWrongOrange = Color::rgba(0.863, 0.365, 0.118);
const Color kCellDarkGreen = Color::rgba(0.212, 0.396, 0.208);
const Color kCellStatisticsBlue = Color::rgba(0.38, 0.78, 0.976);

// Indexed by the question's kind, so the order must follow the kind constants in quiz. reloadWith
// checks the range before it indexes.
const char* const kCellKindNames[quiz::kKindCount] = {"单选", "多选", "问答", "填空", "匹配", "判断"};

double cellWidth() { return Screen::mainScreen().bounds().width(); }

std::shared_ptr<Label> cellLabel(const Rect& frame, const Font& font, const Color& color) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

std::shared_ptr<View> cellLine(const Rect& frame) {
    auto line = std::make_shared<View>(frame);
    line->setBackgroundColor(kCellLineGrey);
    return line;
}

// Looks for an exact match. Choices are stored by number as text, so callers pass the option's
// index or the true/false value through std::to_string.
bool listHoldsText(const std::vector<AnswerPart>& list, const std::string& text) {
    for (const auto& entry : list)
        if (entry.text == text) return true;
    return false;
}

}  // namespace

MVTStudentCourseCell::MVTStudentCourseCell() = default;

// Cells must be owned by a shared_ptr before reloadWith runs, since makeHtmlView and the button
// builders call shared_from_this.
std::shared_ptr<MVTStudentCourseCell> MVTStudentCourseCell::make(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MVTStudentCourseCell>();
    cell->initWithStyle(TableViewCellStyle::Default, reuseIdentifier);
    return cell;
}

void MVTStudentCourseCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    const double width = cellWidth();
    // The height of 20 is provisional; reloadWith sets the real one once all parts are stacked.
    bgView_ = std::make_shared<View>(Rect(5, 5, width - 10, 20));
    bgView_->setBackgroundColor(Color::whiteColor());
    contentView()->addSubview(bgView_);
    numLa_ = cellLabel({0, 0, width - 10, 30}, Font::boldSystemFontOfSize(14), kCellTextGrey);
    numLa_->setBackgroundColor(kCellHeaderGrey);
    numLa_->setTextAlignment(TextAlignment::Left);
    bgView_->addSubview(numLa_);
    type_ = 0;
    sucInt_ = 0;
}

// Measures with the same bold 14 font that numLa_ draws with, and only makes sense once the header
// text is set. The picture button, the verdict and the drag hint are placed to the right of this
// width.
double MVTStudentCourseCell::headerTextWidth() const {
    return TextMeasure::sizeWithFont(numLa_->text(), Font::boldSystemFontOfSize(14)).width;
}

// Builds a text view and fits its height to the markup at the frame's width. If the measured
// height is not positive, the view keeps the height it was given and ok, which may be null,
// receives false, so the caller can fall back to a fixed height. Callers set imageMaxW_ first,
// because it goes into the HTML options and limits the pictures.
std::shared_ptr<HtmlTextView> MVTStudentCourseCell::makeHtmlView(const Rect& frame, const std::string& prepared,
                                                                 double lineHeight, bool touches, bool* ok) {
    auto view = std::make_shared<HtmlTextView>(frame);
    view->setBackgroundColor(Color::clear());
    view->setDelegate(std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this()));
    view->setUserInteractionEnabled(touches);
    view->setHtml(prepared, quiz::questionOptions(imageMaxW_, lineHeight));
    const double height = view->contentHeightForWidth(frame.width());
    if (ok) *ok = height > 0;
    if (height > 0) {
        view->setContentInsets({});
        view->setFrame({frame.x(), frame.y(), frame.width(), height});
    }
    // The pictures (and blanks) are asked for now, while imageMaxW is this text's width.
    view->layoutIfNeeded();
    return view;
}

void MVTStudentCourseCell::reloadWith(const Question& question, int row) {
    const double W = cellWidth();
    auto content = contentView();
    content->setTag(row);
    content->setAccessibilityHint(question.id);
    type_ = question.kind;
    // A kind outside the table gets an empty name in the header, no question text and no answer
    // area, but the cell is still sized.
    const bool knownKind = type_ >= 0 && type_ < quiz::kKindCount;

    numLa_->setText(homework::fill(localized(" %d. %@题"),
                                  {std::to_string(row + 1), knownKind ? localized(kCellKindNames[type_]) : ""}));

    bool picture = false;
    if (question.pictureId) {
        auto button = addFileBtnWith(*question.pictureId, kBlankPictureName);
        button->setFrame({headerTextWidth() + 5, -5, kPictureButtonSize, kPictureButtonSize});
        bgView_->addSubview(button);
        picture = true;
    }

    const bool student = userRole_ == "student";
    // A student's sheet shows the student's answer; another viewer's the answer as given.
    // An answer kept as null, "<null>" or "(null)" is no answer: the question is still open.
    const std::optional<std::vector<AnswerPart>> stored =
        student ? question.studentAnswer
                : (question.hasAnswer ? std::optional<std::vector<AnswerPart>>(question.answer) : std::nullopt);
    int verdict = 0;
    if (stored) {
        didSubmit_ = true;
        verdict = question.success;
        if (student) showSuccessOrFailedWith(verdict != 0, row, type_, picture);
        studentAnswerArr_ = *stored;
    } else {
        // studentAnswerArr_ is left as it was here and may hold an earlier question's answer,
        // which is why the layouts look at didSubmit_ before they read it.
        didSubmit_ = false;
    }
    // Also false for an open question, so it says something only together with didSubmit_, as in
    // the analysis step below.
    const bool right = verdict != 0;
    teacherAnswerArr_ = question.answer;

    double y = 30;
    // A fill-in question is left out because its text is laid out together with its blanks further
    // down. For the others, a text 60 high starts at 35 and puts the dividing line at 100; if it
    // could not be measured the line goes to 35, and without text the answer area follows the
    // header at 30.
    if (knownKind && type_ != quiz::kFillIn && !question.text.empty()) {
        imageMaxW_ = W - 20;
        bool ok = false;
        auto view = makeHtmlView({5, 35, W - 20, 20}, quiz::replaceStringWith(question.text), 1.1, false, &ok);
        bgView_->addSubview(view);
        y = ok ? 35 + view->frame().height() + 5 : 35;
        bgView_->addSubview(cellLine({0, y, W - 10, 0.6}));
    }

    switch (type_) {
    case quiz::kSingle:
    case quiz::kMultiple:
        y = layoutChoices(y, question);
        break;
    case quiz::kFree:
        y = layoutFreeAnswer(y);
        break;
    case quiz::kFillIn:
        fieldQusStr_ = quiz::hideImageSources(quiz::replaceStringWith(question.text));
        y = setNewFieldViewWith(y + 5, fieldQusStr_, teacherAnswerArr_);
        break;
    case quiz::kMatching:
        y = layoutMatching(y, question);
        break;
    case quiz::kTrueFalse:
        y = layoutTrueFalse(y);
        break;
    default:
        break;
    }

    // Shown to viewers other than the student, and not for free answers, which have no single
    // right text. A share of "0%" with 0 faults reads as no statistics yet, while "0%" with 3
    // faults is a real result and is printed.
    if (!student && type_ != quiz::kFree && question.statistics) {
        // No statistics where the service gives no share or count.
        const std::string& percent = question.statistics->correctPercent;
        const std::string& faults = question.statistics->faultCount;
        statisticsLabel_ = cellLabel({5, y, W - 20, 20}, Font::systemFontOfSize(14), kCellStatisticsBlue);
        statisticsLabel_->setText((percent.empty() || percent == "0%") && intValue(faults) == 0
                                      ? std::string("暂无答题统计")
                                      : homework::fill("正确率: %@ 错误人数: %@人", {percent, faults}));
        bgView_->addSubview(statisticsLabel_);
        y += 25;
    }

    // The analysis would give the answer away, so it waits for a submitted one. Without analysis
    // text a right answer gets nothing more, but a wrong one still calls showAnalysis with an
    // empty text.
    if (didSubmit_) {
        if (question.analysis.empty()) {
            if (!right) y = showAnalysis("", y, false);
        } else {
            y = showAnalysis(homework::fill("%@：%@", {localized("解析"), question.analysis}), y, right);
        }
    }

    // The background starts 5 down and is y high, so with y at 200 it ends at 205, which is also
    // the cell's height. The gap between two cells is therefore the upper margin of the lower one.
    bgView_->setFrame({5, 5, W - 10, y});
    setFrame({0, 0, W, y + 5});
}

// The kind comes from type_, not from the unnamed parameters. With a header text 80 wide the
// verdict starts at 90, or further right by the picture button's size if there is one. A right
// free answer is worded as acceptable rather than correct.
void MVTStudentCourseCell::showSuccessOrFailedWith(bool right, int, int, bool picture) {
    const double x = headerTextWidth() + 10 + (picture ? kPictureButtonSize : 0);
    resultLabel_ = cellLabel({x, 0, 200, 30}, Font::boldSystemFontOfSize(14), right ? kCellRightGreen : kCellWrongOrange);
    const char* word = right ? (type_ == quiz::kFree ? "合理即可" : "正确") : "错误";
    resultLabel_->setText(homework::fill("[%@]", {localized(word)}));
    bgView_->addSubview(resultLabel_);
}

std::shared_ptr<Button> MVTStudentCourseCell::addFileBtnWith(const std::string& resourceId, const std::string& fileName) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({0, 0, kPictureButtonSize, kPictureButtonSize});
    button->setImage(Image::imageNamed("picture.png"));
    button->setImageEdgeInsets({5, 5, 5, 5});
    button->setBackgroundColor(Color::clear());
    button->setTitle(fileName);
    button->setTitleColor(Color::clear());
    button->setAccessibilityHint(resourceId);
    std::weak_ptr<MVTStudentCourseCell> weak = std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this());
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toDownLoadOrShowFileImage(static_cast<Button&>(control));
    });
    return button;
}

void MVTStudentCourseCell::toDownLoadOrShowFileImage(Button& button) {
    if (auto delegate = this->delegate()) delegate->toShowFileImageWith(button.accessibilityHint(), button.currentTitle());
}

// Each option is one button as wide as the background, with the letter and the text laid on top of
// it. Both have touches switched off so that a tap anywhere in the row reaches the button, whose
// tag is the option's index.
double MVTStudentCourseCell::layoutChoices(double y, const Question& question) {
    const double W = cellWidth();
    allBtnArr_.clear();
    y += 5;
    const auto& options = question.options;
    std::weak_ptr<MVTStudentCourseCell> weak = std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this());
    const bool multiple = type_ == quiz::kMultiple;
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Must equal the width of the text view made next, so that pictures in the option fit
        // beside the icon and the letter.
        imageMaxW_ = W - 65;
        bool ok = false;
        auto text = makeHtmlView({50, 0, W - 65, 30}, quiz::replaceStringWith(options[i].markup), 1.1, false, &ok);
        const double textHeight = ok ? text->frame().height() : 30;
        const double h = textHeight > 30 ? textHeight : 30;
        // A short text is centred in the minimum row of 30: one 18 high is put at 6. A taller one
        // stays at 0 and sets the row's height.
        if (textHeight <= 30) text->setFrame({50, (30 - textHeight) / 2, W - 65, textHeight});
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({0, y, W - 10, h});
        button->setBackgroundColor(Color::clear());
        button->setTag(int(i));
        button->setImage(Image::imageNamed(multiple ? "un_more.png" : "un_one.png"));
        button->setImage(Image::imageNamed(multiple ? "un_more_h.png" : "un_one_h.png"), ControlStateHighlighted);
        button->setImage(Image::imageNamed(multiple ? "did_more.png" : "did_one.png"), ControlStateSelected);
        // Leaves the icon an area 25 wide and 20 high at the left edge, centred vertically: in a
        // row 48 high the insets above and below are 14 each.
        button->setImageEdgeInsets({(h - 20) / 2, 5, (h - 20) / 2, W - 10 - 30});
        button->setSelected(false);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toSelectBtn(static_cast<Button&>(control));
        });
        auto letter = cellLabel({30, 0, 20, h}, Font::boldSystemFontOfSize(14), kCellDarkGreen);
        letter->setText(quiz::optionLetter(i));
        letter->setUserInteractionEnabled(false);
        button->addSubview(letter);
        button->addSubview(text);
        bgView_->addSubview(button);
        bgView_->addSubview(cellLine({30, y + h, W - 45, 0.5}));
        y = y + h + 5;
        // A submitted answer is shown and locked: stored entries "0" and "2" select the first and
        // the third option.
        if (didSubmit_) {
            button->setSelected(listHoldsText(studentAnswerArr_, std::to_string(i)));
            button->setUserInteractionEnabled(false);
        }
        allBtnArr_.push_back(button);
    }
    return y;
}

double MVTStudentCourseCell::layoutFreeAnswer(double y) {
    const double W = cellWidth();
    // The text box is made once and kept, so its frame is set again below for each question, as y
    // depends on the height of the question text.
    if (!answerTextView_) {
        answerTextView_ = std::make_shared<TextView>(Rect(5, y + 5, W - 20, 100));
        answerTextView_->setTextColor(kCellTextGrey);
        answerTextView_->setFont(Font::fontWithName("Helvetica", 18));
        answerTextView_->setBackgroundColor(kCellFieldGrey);
        answerTextView_->setReturnKeyType(ReturnKeyType::Default);
        answerTextView_->setDelegate(std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this()));
    }
    answerTextView_->setFrame({5, y + 5, W - 20, 100});
    // Only the first stored part is shown, as a free answer is a single text.
    if (didSubmit_ && !studentAnswerArr_.empty()) {
        answerTextView_->setText(studentAnswerArr_[0].text);
        answerTextView_->setEditable(false);
    }
    bgView_->addSubview(answerTextView_);
    return y + 110;
}

// Puts the fixed entries on the left and the movable ones on the right. The right side follows the
// student's order once submitted, otherwise the order of the question's answer. All entries are
// rendered before anything is placed, because m, the tallest of both sides and at least 40, is the
// height of every row: heights of 30, 52 and 47 make all rows 52, which keeps the pairs level.
double MVTStudentCourseCell::layoutMatching(double y, const Question& question) {
    const double W = cellWidth();
    imageMaxW_ = W / 2 - 25;
    const auto& leftEntries = question.options;
    const auto& rightEntries = didSubmit_ ? studentAnswerArr_ : teacherAnswerArr_;
    std::vector<std::shared_ptr<HtmlTextView>> leftViews, rightViews;
    double m = 40;
    auto render = [&](const std::string& markup) {
        bool ok = false;
        auto view = makeHtmlView({0, 0, imageMaxW_, 20}, quiz::replaceStringWith(markup), 1.1, false, &ok);
        m = std::max(m, view->frame().height());
        return view;
    };
    for (const auto& entry : leftEntries) leftViews.push_back(render(entry.markup));
    for (const auto& entry : rightEntries) rightViews.push_back(render(entry.markup));

    const int itemHeight = m == 40 ? 40 : int(std::lround(m));
    if (!liteSelectView_) {
        // Sized by the question's answer: 3 entries of height 52 give 3 times 57, so 171. The tag
        // hands the row height to the view and is set before reloadDataWith is called.
        liteSelectView_ = MVTItemChangeView::make(
            {W / 2 + 5, y, W / 2 - 15, double(teacherAnswerArr_.size()) * (itemHeight + 5)});
        liteSelectView_->setTag(itemHeight);
        liteSelectView_->setSelectDelegate(std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this()));
    }
    std::vector<std::shared_ptr<View>> contents(rightViews.begin(), rightViews.end());
    if (didSubmit_) {
        liteSelectView_->reloadDataWith(studentAnswerArr_, int(y), true, contents);
    } else {
        // The hint to drag the right side takes the place in the header where a submitted sheet
        // shows its verdict, so it appears only while the question is open.
        auto hint = cellLabel({headerTextWidth() + 10, 0, 160, 30}, Font::boldSystemFontOfSize(14), kCellRightGreen);
        hint->setText(homework::fill("[%@]", {localized("拖动右侧")}));
        bgView_->addSubview(hint);
        liteSelectView_->reloadDataWith(teacherAnswerArr_, int(y), false, contents);
    }

    y += 5;
    for (std::size_t i = 0; i < leftViews.size(); ++i) {
        auto value = cellLabel({5, y, 165, m}, Font::systemFontOfSize(14), kCellDarkGreen);
        value->setText(leftEntries[i].label);
        bgView_->addSubview(value);
        auto box = std::make_shared<View>(Rect(15, y, W / 2 - 25, m));
        box->setBackgroundColor(kCellFieldGrey);
        box->setCornerRadius(2);
        box->setBorderWidth(0.6);
        box->setBorderColor(Color::lightGray());
        const double h = leftViews[i]->frame().height();
        // Centres the entry in its box: one 30 high in a row of 52 moves down by 11.
        leftViews[i]->setFrame({5, (m - h) / 2, leftViews[i]->frame().width(), h});
        box->addSubview(leftViews[i]);
        bgView_->addSubview(box);
        auto pair = cellLabel({15 + W / 2 - 25, y, 20, m}, Font::systemFontOfSize(14), kCellDarkGreen);
        pair->setTextAlignment(TextAlignment::Center);
        pair->setText(localized("配"));
        bgView_->addSubview(pair);
        y = y + m + 5;
    }
    // Added after the left column, so it lies above those views where they overlap.
    bgView_->addSubview(liteSelectView_);
    return y + 5;
}

double MVTStudentCourseCell::layoutTrueFalse(double y) {
    allBtnArr_.clear();
    std::weak_ptr<MVTStudentCourseCell> weak = std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this());
    // The second value is the button's tag and also the form in which the answer is stored: an
    // entry "1" selects the first button, "0" the second. The buttons start at 5 and 90, each 80
    // wide.
    const std::pair<const char*, int> choices[] = {{"正确", 1}, {"错误", 0}};
    for (int i = 0; i < 2; ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({5 + 85.0 * i, y + 5, 80, 30});
        button->setTag(choices[i].second);
        button->setTitle(localized(choices[i].first));
        button->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
        button->setTitleColor(kCellDarkGreen);
        button->setImage(Image::imageNamed("un_one.png"));
        button->setImage(Image::imageNamed("did_one.png"), ControlStateSelected);
        button->setImageEdgeInsets({5, 5, 5, 50});
        button->setSelected(false);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toSelectBtn(static_cast<Button&>(control));
        });
        bgView_->addSubview(button);
        bgView_->addSubview(cellLine({30 + 85.0 * i, y + 35, 50, 0.5}));
        if (didSubmit_) {
            button->setSelected(listHoldsText(studentAnswerArr_, std::to_string(choices[i].second)));
            button->setUserInteractionEnabled(false);
        }
        allBtnArr_.push_back(button);
    }
    // The 40 covers a gap of 5, the button's 30 and 5 below it.
    return y + 40;
}
