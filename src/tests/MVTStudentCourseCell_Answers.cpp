// The question cell's answer capture: choices, the free answer, the blanks and the drag
// list each turn into a judged AnswerRecord for the sheet, or withdraw the row's answer.
#include "tests/MVTStudentCourseCell.h"

#include "core/InternationalControl.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

#include <algorithm>

using namespace platform;

namespace {

// Green marks a panel button in its normal state, orange one that is selected.
const Color kAnswersGreen = Color::rgba(0.192, 0.565, 0.106);
const Color kAnswersOrange = Color::rgba(0.863, 0.365, 0.118);

}  // namespace

// Single choice and true/false replace the whole choice, so tapping the chosen button again keeps
// it chosen. Multiple choice toggles, and allAnswerArr_ keeps the tags as decimal strings in tap
// order: tapping 2, then 0 gives {"2", "0"}, and tapping 2 again leaves {"0"}. The list and the
// buttons' selected states must change together, since judging reads the list and not the buttons.
void MVTStudentCourseCell::toSelectBtn(Button& tapped) {
    const std::string tag = std::to_string(tapped.tag());
    if (type_ == quiz::kSingle || type_ == quiz::kTrueFalse) {
        allAnswerArr_.clear();
        for (const auto& button : allBtnArr_) button->setSelected(button->tag() == tapped.tag());
        allAnswerArr_.push_back(tag);
    } else if (type_ == quiz::kMultiple) {
        for (const auto& button : allBtnArr_) {
            if (button->tag() != tapped.tag()) continue;
            if (button->isSelected()) {
                allAnswerArr_.erase(std::remove(allAnswerArr_.begin(), allAnswerArr_.end(), tag), allAnswerArr_.end());
                button->setSelected(false);
            } else {
                allAnswerArr_.push_back(tag);
                button->setSelected(true);
            }
        }
    }
    toCheckDoneAndGetAnswer();
}

// Gathers from whichever controls exist, whatever the kind; the parts of kinds without controls
// keep their defaults. Blanks go in fieldArr_ order, so a field's position there decides which
// blank it answers.
quiz::AnswerInput MVTStudentCourseCell::currentInput() const {
    quiz::AnswerInput input;
    input.kind = type_;
    input.teacherAnswers = teacherAnswerArr_;
    input.chosen = allAnswerArr_;
    if (answerTextView_) input.freeText = answerTextView_->text();
    for (const auto& field : fieldArr_) input.blanks.push_back(field->text());
    if (liteSelectView_) {
        input.dragEntries = liteSelectView_->dataList();
        input.dragDone = liteSelectView_->isDone();
    }
    return input;
}

// The question id and row are read back from the content view, so the cell must have been filled
// before anything is reported. sucInt_ is updated even when the delegate is gone.
void MVTStudentCourseCell::report(int success, TestAnswer::Value answer) {
    sucInt_ = success;
    const TestAnswer record{contentView()->accessibilityHint(), success, std::move(answer)};
    if (auto delegate = this->delegate()) delegate->toSendAnswer(record, contentView()->tag());
}

void MVTStudentCourseCell::withdraw() {
    if (auto delegate = this->delegate()) delegate->moreAnswerAt(contentView()->tag());
}

// A submitted sheet is never judged again, and a kind outside the known range stops before
// quiz::judge. An outcome that is neither Withdraw nor Record tells the sheet nothing.
void MVTStudentCourseCell::toCheckDoneAndGetAnswer() {
    if (didSubmit_ || type_ < 0 || type_ >= quiz::kKindCount) return;
    const quiz::Judgement judgement = quiz::judge(currentInput());
    if (judgement.outcome == quiz::Judgement::Outcome::Withdraw) withdraw();
    if (judgement.outcome == quiz::Judgement::Outcome::Record) report(judgement.success, judgement.answer);
}

void MVTStudentCourseCell::toSetCourseListScrol(bool on) {
    if (auto delegate = this->delegate()) delegate->toSetCourseTableViewScrol(on);
}

void MVTStudentCourseCell::textFieldDidBeginEditing(TextField&) {
    if (auto delegate = this->delegate()) delegate->showDoneBtn(nullptr);
}

// Judging reads every blank from its field, not just the one that returned, so one Return reports
// the whole question.
bool MVTStudentCourseCell::textFieldShouldReturn(TextField& field) {
    toCheckDoneAndGetAnswer();
    field.resignFirstResponder();
    return true;
}

bool MVTStudentCourseCell::textViewShouldBeginEditing(TextView& view) {
    if (auto delegate = this->delegate()) delegate->showDoneBtn(&view);
    return true;
}

// The free answer is judged once, when editing ends, not at each keystroke.
void MVTStudentCourseCell::textViewDidEndEditing(TextView&) { toCheckDoneAndGetAnswer(); }

// ---- The per-question buttons that no screen places.

std::shared_ptr<Button> MVTStudentCourseCell::addPanelButton(int row, const std::string& questionId,
                                                             const std::string& normal, const std::string& selected) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({285, 5, 30, 25});
    button->setBackgroundColor(kAnswersGreen);
    button->setTitle(localized(normal));
    button->setTitle(localized(selected), ControlStateSelected);
    button->titleLabel()->setFont(Font::systemFontOfSize(13));
    button->setCornerRadius(2);
    button->setBorderWidth(0.5);
    button->setBorderColor(Color::white(0.882));
    // The row and question id travel on the button itself, and the save handler takes them from
    // there rather than from the content view.
    button->setTag(row);
    button->setAccessibilityHint(questionId);
    contentView()->addSubview(button);
    return button;
}

std::shared_ptr<Button> MVTStudentCourseCell::addEditAndDoneBtnWith(int row, const std::string& questionId) {
    auto button = addPanelButton(row, questionId, "完成", "编辑");
    // The content view holds the button and the button holds its handler, so a strong pointer here
    // would keep the cell alive through its own subview. shared_from_this also requires that a
    // shared_ptr already owns the cell.
    std::weak_ptr<MVTStudentCourseCell> weak = std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this());
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toSaveAnswerBtn(static_cast<Button&>(control));
    });
    return button;
}

std::shared_ptr<Button> MVTStudentCourseCell::addAnswerBtnWith(int row, const std::string& questionId) {
    auto button = addPanelButton(row, questionId, "答案", "我的");
    std::weak_ptr<MVTStudentCourseCell> weak = std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this());
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toShowAnswerBtn(static_cast<Button&>(control));
    });
    return button;
}

// The selected state means saved and locked. A tap in that state unlocks the controls and
// withdraws the row's answer; a tap in the other state judges, sends and locks.
void MVTStudentCourseCell::toSaveAnswerBtn(Button& button) {
    auto delegate = this->delegate();
    if (button.isSelected()) {
        button.setSelected(false);
        button.setBackgroundColor(kAnswersGreen);
        bgView_->setUserInteractionEnabled(true);
        if (delegate) delegate->moreAnswerAt(button.tag());
        return;
    }
    quiz::AnswerInput input = currentInput();
    // Here a missing answer is asked for rather than withdrawn, and the free answer goes
    // as typed.
    bool missing = false;
    switch (type_) {
    case quiz::kSingle:
    case quiz::kMultiple:
    case quiz::kTrueFalse:
        missing = input.chosen.empty();
        break;
    case quiz::kFree:
        missing = input.freeText.value_or("").empty();
        break;
    case quiz::kFillIn:
        // The empty check is needed because any_of over no fields is false, which would count a
        // question without blanks as fully answered.
        missing = input.blanks.empty() ||
                  std::any_of(input.blanks.begin(), input.blanks.end(), [](const auto& b) { return !b || b->empty(); });
        break;
    case quiz::kMatching:
        // Pressing save stands in for finishing the drag, so the entries are judged in their
        // present order even if the list does not yet report itself done.
        input.dragDone = true;
        break;
    default:
        return;
    }
    if (missing) {
        showAlert();
        return;
    }
    quiz::Judgement judgement = quiz::judge(input);
    // The dereference relies on the missing check above: an unset or empty free text has already
    // returned.
    if (type_ == quiz::kFree) judgement.answer = *input.freeText;
    // Without a record nothing is sent, and the button stays unselected with the controls still
    // open.
    if (judgement.outcome != quiz::Judgement::Outcome::Record) return;
    sucInt_ = judgement.success;
    const TestAnswer record{button.accessibilityHint(), judgement.success, judgement.answer};
    if (delegate) delegate->toSendAnswer(record, button.tag());
    button.setSelected(true);
    button.setBackgroundColor(kAnswersOrange);
    // The button sits in the content view rather than in bgView_, so locking bgView_ leaves it
    // tappable for going back to editing.
    bgView_->setUserInteractionEnabled(false);
}

// Switches the display between the teacher's answers (selected) and the student's. For choices
// just the buttons' selected states change, while allAnswerArr_ stays as it was. Free and matching
// questions flip the button and redraw nothing.
void MVTStudentCourseCell::toShowAnswerBtn(Button& button) {
    button.setSelected(!button.isSelected());
    button.setBackgroundColor(button.isSelected() ? kAnswersOrange : kAnswersGreen);
    const std::vector<AnswerPart>& shown = button.isSelected() ? teacherAnswerArr_ : studentAnswerArr_;
    if (type_ == quiz::kSingle || type_ == quiz::kMultiple || type_ == quiz::kTrueFalse) {
        for (const auto& choice : allBtnArr_) {
            bool chosen = false;
            // An answer's text is the number of a choice: "2" selects the button whose tag is 2.
            for (const auto& entry : shown) chosen = chosen || integerValue(entry.text) == choice->tag();
            choice->setSelected(chosen);
        }
    } else if (type_ == quiz::kFillIn) {
        for (std::size_t i = 0; i < fieldArr_.size(); ++i) {
            fieldArr_[i]->setEnabled(true);
            // Fields beyond the answers are emptied so that no text of the other side stays
            // behind: with three fields and two answers, the third becomes blank. Each field ends
            // up disabled.
            fieldArr_[i]->setText(i < shown.size() ? shown[i].text : std::string());
            fieldArr_[i]->setEnabled(false);
        }
    }
}

void MVTStudentCourseCell::showAlert() {
    auto alert = AlertView::make(localized("请先答题"), "", {}, localized("知道了"), {});
    alert->show();
}
