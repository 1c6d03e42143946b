/*
 * Shows one test's questions as a list and, for a student, gathers the answers given in the cells
 * and sends them together. Questions are read into dataArr_; the cells report answers into
 * allAnswersDic_, keyed by row, where they wait until the service has taken them. unDidSubmit_
 * counts the questions without a taken answer and steers the wording of the send question, the
 * Send button and whether leaving must be confirmed. A send's reply and the store's notice both go
 * through answersTaken, which writes the answers into dataArr_ and builds the table anew.
 */
#include "tests/MVTCourseListViewController.h"

#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "homework/TestAnswers.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

const Color kSheetGrey = Color::rgb255(221, 221, 221);

Rect sheetScreen() { return Screen::mainScreen().bounds(); }

}  // namespace

void MVTCourseListViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    view()->setBackgroundColor(kSheetGrey);
    setTitle(homework::fill("%@%@", {localized("测验"), localized("答题")}));
    auto weak = weakAs<MVTCourseListViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    if (homework::currentRole() == "student") {
        sendButton_ = setRightTextButton(localized("发送"), [weak] {
            if (auto self = weak.lock()) self->toSubmit();
        });
    }
    // The state is cleared and the table made before getCourseData, whose reply counts into
    // unDidSubmit_ and reloads that table. The Done button is created after the table so that it
    // lies above it.
    dataArr_.clear();
    allAnswersDic_.clear();
    unDidSubmit_ = 0;
    initmytableview();
    createDoneBtn();
    getCourseData();
    observeKeyboard();
    // The user's own answers, taken by the service: a send's reply, or a lookup that found
    // them later (its outcome was not known when it was told).
    if (whereShow_ == kHomeView)
        storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
            auto self = weak.lock();
            if (!self || change.kind != HomeworkChange::Kind::TestAnswered || change.itemId != self->examId_) return;
            // This may come for a send made from this sheet too, beside its own callback in
            // submitData; answersTaken then merges nothing the second time.
            self->answersTaken(change.testAnswers());
            // Found by a lookup after the send itself was told it was not known yet: the
            // person hears the outcome now. (A send still waiting tells it itself.)
            if (change.foundLater && !TestAnswers::answering(self->examId_)) tell(localized("提交成功"));
        });
}

void MVTCourseListViewController::viewWillAppear(bool animated) {
    TestsScreen::viewWillAppear(animated);
    // Back from the attachment page: the keyboard is followed again.
    observeKeyboard();
}

void MVTCourseListViewController::viewWillDisappear(bool animated) {
    TestsScreen::viewWillDisappear(animated);
    // Another screen's keyboard must not resize this table. Both tokens go together, because
    // observeKeyboard looks only at the first to decide whether to register.
    keyboardShowToken_.reset();
    keyboardHideToken_.reset();
}

void MVTCourseListViewController::observeKeyboard() {
    // viewDidLoad and viewWillAppear both call this; a held token means the two observers are in
    // place already.
    if (keyboardShowToken_) return;
    auto weak = weakAs<MVTCourseListViewController>();
    auto& center = NotificationCenter::defaultCenter();
    keyboardShowToken_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    });
    keyboardHideToken_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillHidden(n);
    });
}

// Runs at load and again after answers were taken. Clearing cells_ makes cellAtRow build the rows
// anew from dataArr_, so that taken answers show. The header, footer and Done button outlive the
// old table and are put back where they exist.
void MVTCourseListViewController::initmytableview() {
    if (mytableview_) mytableview_->removeFromSuperview();
    cells_.clear();
    const Rect screen = sheetScreen();
    mytableview_ = homework::makeListTable({0, 0, view()->bounds().width(), screen.height() - 64});
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    if (myheadView_) mytableview_->setTableHeaderView(myheadView_);
    if (myFooterView_) mytableview_->setTableFooterView(myFooterView_);
    view()->addSubview(mytableview_);
    if (doneBtn_) view()->bringSubviewToFront(doneBtn_);
}

void MVTCourseListViewController::createHeadView() {
    const double width = sheetScreen().width();
    myheadView_ = std::make_shared<View>(Rect(0, 0, width, 30));
    myheadView_->setBackgroundColor(kSheetGrey);
    auto label = std::make_shared<Label>(Rect(10, 10, width - 20, 20));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::boldSystemFontOfSize(16));
    label->setTextColor(homework::kTextGrey);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(titleStr_);
    // Measured with the font and width the label uses. Up to 20 the default frames stay; a title
    // needing 57 gives a label of 57 and a header of 67, the extra 10 being the label's top
    // offset.
    const double needed =
        TextMeasure::sizeWithFont(titleStr_, label->font(), {width - 20, 200}, LineBreakMode::CharWrap).height;
    if (needed > 20) {
        label->setFrame({10, 10, width - 20, needed});
        myheadView_->setFrame({0, 0, width, needed + 10});
    }
    myheadView_->addSubview(label);
}

void MVTCourseListViewController::createFooterView() {
    const double width = sheetScreen().width();
    myFooterView_ = std::make_shared<View>(Rect(0, 0, width, 30));
    myFooterView_->setBackgroundColor(kSheetGrey);
    auto label = std::make_shared<Label>(Rect(5, 5, width - 10, 20));
    label->setBackgroundColor(Color::whiteColor());
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::lightGray());
    label->setTextAlignment(TextAlignment::Center);
    label->setText(localized("已显示全部题目"));
    myFooterView_->addSubview(label);
}

void MVTCourseListViewController::createDoneBtn() {
    const double width = sheetScreen().width();
    doneBtn_ = Button::buttonWithType(ButtonType::Custom);
    doneBtn_->setFrame({width - 44, 0, 44, 40});
    doneBtn_->setBackgroundColor(Color::rgb255(216, 218, 222));
    doneBtn_->setTitle(localized("完成"));
    doneBtn_->setTitleColor(homework::kTextGrey);
    doneBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    doneBtn_->setCornerRadius(2);
    doneBtn_->setHidden(true);
    auto weak = weakAs<MVTCourseListViewController>();
    doneBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toDoneKeyboard();
    });
    view()->addSubview(doneBtn_);
}

void MVTCourseListViewController::removeSendButton() {
    navigationItem().setRightBarButtonItem(nullptr);
    sendButton_.reset();
}

void MVTCourseListViewController::getCourseData() {
    userRole_ = whereShow_ == kTeacherToLook ? std::string("student") : homework::currentRole();
    // Another place to show from, or an id that cannot be one segment of the path, asks
    // nothing: the screen says the load failed.
    std::optional<std::string> answerer;
    if (whereShow_ == kHomeView)
        answerer = homework::currentUserId();
    else if (whereShow_ == kTeacherToLook)
        answerer = stdId_;
    auto weak = weakAs<MVTCourseListViewController>();
    // Shared by a sheet with no answerer and by a read that brought no list. The Send button goes
    // too, since there are no questions to answer.
    auto failed = [weak] {
        auto self = weak.lock();
        self->setTitle(localized("加载失败"));
        self->removeSendButton();
    };
    if (!answerer) {
        failed();
        return;
    }
    const std::string examId = examId_;
    const bool sent = readUnderOverlay<std::vector<Question>>(
        [answerer = *answerer, examId](HomeworkReads::TestTold<std::vector<Question>> told, std::function<void()> earlier) {
            return HomeworkReads::readTestSheet(answerer, examId, std::move(told), std::move(earlier));
        },
        [weak, failed](const std::optional<std::vector<Question>>& questions) {
            // A failure, or anything but a list of questions, is no sheet.
            if (!questions) {
                failed();
                return;
            }
            auto self = weak.lock();
            if (questions->empty()) {
                self->showNone();
                return;
            }
            self->dataArr_ = *questions;
            // Adds to the zero set in viewDidLoad: ten questions, four of them with a
            // studentAnswer, leave unDidSubmit_ at 6.
            for (const auto& question : self->dataArr_)
                if (!question.studentAnswer) ++self->unDidSubmit_;
            // Made only once there are questions to frame, then kept, since initmytableview
            // attaches the same two views to the table that replaces this one.
            if (!self->myheadView_) {
                self->createHeadView();
                self->createFooterView();
            }
            self->mytableview_->setTableHeaderView(self->myheadView_);
            self->mytableview_->setTableFooterView(self->myFooterView_);
            if (self->unDidSubmit_ == 0) self->removeSendButton();
            self->mytableview_->reloadData();
        });
    if (!sent) quiz::showNetworkBanner(0);
}

void MVTCourseListViewController::showNone() {
    const double width = sheetScreen().width();
    if (!noneLabel_) {
        noneLabel_ = std::make_shared<Label>(Rect(0, 0, width, 22));
        noneLabel_->setFont(Font::boldSystemFontOfSize(18));
        noneLabel_->setTextColor(homework::kTextGrey);
        noneLabel_->setTextAlignment(TextAlignment::Center);
        noneLabel_->setBackgroundColor(Color::clear());
        noneLabel_->setText(localized("暂无习题"));
    }
    noneLabel_->setCenter(mytableview_->center());
    mytableview_->addSubview(noneLabel_);
    removeSendButton();
    mytableview_->reloadData();
}

// A row outside dataArr_ gives null, and is turned away before cells_[row], which would add an
// empty entry for it.
std::shared_ptr<MVTStudentCourseCell> MVTCourseListViewController::cellAtRow(int row) {
    if (row < 0 || std::size_t(row) >= dataArr_.size()) return nullptr;
    auto& cell = cells_[row];
    if (!cell) {
        // Every row its own cell, which keeps the input typed into it while the list
        // scrolls; made once, for its height and for display.
        cell = MVTStudentCourseCell::make("studentCourseCell0_" + std::to_string(row));
        // The sheet owns its cells through cells_, so they get only a weak reference back; a
        // strong one would keep both alive.
        cell->setDelegate(weakAs<MVTStudentCourseCellDelegate>());
        cell->setUserRole(userRole_);
        cell->reloadWith(dataArr_[std::size_t(row)], row);
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    return cell;
}

int MVTCourseListViewController::numberOfRowsInSection(TableView&, int) { return int(dataArr_.size()); }

std::shared_ptr<TableViewCell> MVTCourseListViewController::cellForRowAtIndexPath(TableView&, const IndexPath& path) {
    return cellAtRow(path.row);
}

double MVTCourseListViewController::heightForRowAtIndexPath(TableView&, const IndexPath& path) {
    auto cell = cellAtRow(path.row);
    return cell ? cell->frame().height() : 0;
}

// ---- The cells' reports.

void MVTCourseListViewController::toSendAnswer(const TestAnswer& record, int row) {
    // A second report for a row replaces the first, so the size of allAnswersDic_ is the number of
    // rows with an answer waiting, which toSubmit and submitData rely on.
    allAnswersDic_[std::to_string(row)] = record;
}

void MVTCourseListViewController::moreAnswerAt(int row) { allAnswersDic_.erase(std::to_string(row)); }

void MVTCourseListViewController::showDoneBtn(TextView* input) {
    if (input) {
        nowTextView_ = std::static_pointer_cast<TextView>(input->shared_from_this());
        view()->bringSubviewToFront(doneBtn_);
        doneBtn_->setHidden(false);
    } else {
        doneBtn_->setHidden(true);
    }
}

void MVTCourseListViewController::toSetCourseTableViewScrol(bool on) { mytableview_->setScrollEnabled(on); }

void MVTCourseListViewController::toShowFileImageWith(const std::string& resourceId, const std::string& fileName) {
    if (!overlay_)
        overlay_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), AttachmentDownloadOverlay::answerSheetOptions());
    overlay_->toShowFileImageWith(resourceId, fileName);
}

void MVTCourseListViewController::toDoneKeyboard() {
    // Giving up focus makes the keyboard leave, and its hide notification then brings the table
    // back to full height and hides the button.
    if (auto text = nowTextView_.lock()) text->resignFirstResponder();
}

void MVTCourseListViewController::keyboardWillShow(const Notification& notification) {
    // The end frame is where the keyboard will come to rest. With a screen 568 high and a keyboard
    // of 216, the button's top is at 250 and the table is 288 high.
    const double keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey).height();
    const Rect screen = sheetScreen();
    view()->bringSubviewToFront(doneBtn_);
    doneBtn_->setFrame({screen.width() - 44, screen.height() - 102 - keyboard, 44, 40});
    auto table = mytableview_;
    animate(0.3, [table, screen, keyboard] { table->setFrame({0, 0, screen.width(), screen.height() - 64 - keyboard}); });
}

void MVTCourseListViewController::keyboardWillHidden(const Notification&) {
    const Rect screen = sheetScreen();
    auto table = mytableview_;
    animate(0.3, [table, screen] { table->setFrame({0, 0, screen.width(), screen.height() - 64}); });
    doneBtn_->setHidden(true);
}

// ---- Sending and leaving.

void MVTCourseListViewController::showAlert(const std::string& title, int tag, const std::string& cancel,
                                            const std::vector<std::string>& others) {
    auto alert = AlertView::make(title, "", weakAs<AlertViewDelegate>(), cancel, others);
    alert->setTag(tag);
    alert->show();
}

void MVTCourseListViewController::toSubmit() {
    const int pending = int(allAnswersDic_.size());
    if (pending == 0 && unDidSubmit_ > 0) {
        showAlert(localized("请先答题"), 0, localized("知道了"), {});
        return;
    }
    // This wording stands when the waiting answers cover the open questions. With 3 waiting and 5
    // open, the title instead says 3 answered and 2 not, and the person may still send.
    std::string title = homework::fill("%@，%@", {localized("已答完所有题目"), localized("是否提交？")});
    if (pending < unDidSubmit_)
        title = homework::fill("%@ %d ，%@ %d ，%@", {localized("已答"), std::to_string(pending), localized("未答"),
                                                    std::to_string(unDidSubmit_ - pending), localized("是否提交？")});
    showAlert(title, kSendAlertTag, localized("否"), {localized("是")});
}

void MVTCourseListViewController::submitData() {
    // One send of a test's answers at a time, until its outcome.
    if (TestAnswers::answering(examId_)) return;
    // What goes is what is pending now; records handed in while it is on its way stay.
    const std::map<std::string, TestAnswer> sent = allAnswersDic_;
    // The store gets a plain list without rows; answersTaken finds the rows again by questionId.
    // The keys are strings, so row "10" comes before row "2" here.
    std::vector<TestAnswer> answers;
    for (const auto& [row, record] : sent) answers.push_back(record);
    // Only a sheet opened from a row of the test list counts the test as completed there,
    // once, when this send leaves no question unanswered.
    const bool fromRow = view()->tag() == 1;
    // completionReported_ is set only when such a send succeeds, so after a failed one the next
    // can still count. With 5 open questions, 5 waiting answers complete the test and 4 do not.
    const bool completes = fromRow && !completionReported_ && int(sent.size()) >= unDidSubmit_;
    auto weak = weakAs<MVTCourseListViewController>();
    // The answers are the store's once sent: the test list counts the completion and the
    // outcome is told also when this sheet has closed before the answer came.
    TestAnswers::answerTest(
        examId_, answers, completes,
        [weak, answers, completes](const StoreOutcome& outcome) {
            // Null when the sheet has closed: nothing is merged here then, but the outcome is
            // still told, which works because tell is static and needs no sheet.
            auto self = weak.lock();
            if (self) self->showHUDWithBool(false);
            if (!outcome.done()) {
                // Told only while outcome.current holds. A refusal gets the failure words at once;
                // for other outcomes tellNotDone goes first, and these words follow only if it
                // told nothing.
                if (outcome.current && (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)))
                    tell(localized("提交失败"));
                return;
            }
            if (self) {
                self->answersTaken(answers);
                if (completes) {
                    self->completionReported_ = true;
                    ++self->completeCount_;
                }
            }
            if (outcome.current) tell(localized("提交成功"));
        },
        titleStr_);
    showHUDWithBool(true);
}

// Matches the answers by questionId to the first row with that id and passes over one whose id is
// empty or not on the sheet. The matches are collected first and written together by
// changeDataToReload; with none, the table is not rebuilt.
void MVTCourseListViewController::answersTaken(const std::vector<TestAnswer>& answers) {
    std::map<std::string, TestAnswer> taken;
    for (const auto& answer : answers) {
        const std::string& id = answer.questionId;
        for (std::size_t row = 0; row < dataArr_.size(); ++row) {
            const Question& question = dataArr_[row];
            if (id.empty() || question.id != id) continue;
            // Merged once: a question that shows this answer taken already stays as it is.
            if (answer.shownBy(question)) break;
            // Only a question without an earlier answer lowers the count: with 5 open, three
            // answers of which one replaces an older answer leave 3.
            if (!question.studentAnswer) --unDidSubmit_;
            taken[std::to_string(row)] = answer;
            break;
        }
    }
    if (taken.empty()) return;
    if (unDidSubmit_ < 0) unDidSubmit_ = 0;
    // dataArr_ must be updated before the table is rebuilt, since the new cells are filled from
    // it.
    changeDataToReload(taken);
    initmytableview();
    const bool fromRow = view()->tag() == 1;
    if ((fromRow || whereShow_ == kHomeView) && unDidSubmit_ == 0) removeSendButton();
}

void MVTCourseListViewController::tell(const std::string& title) {
    AlertView::make(title, "", {}, localized("知道了"))->show();
}

void MVTCourseListViewController::changeDataToReload(const std::map<std::string, TestAnswer>& sent) {
    for (const auto& [row, record] : sent) {
        const long long index = integerValue(row);
        if (index < 0 || std::size_t(index) >= dataArr_.size()) continue;
        dataArr_[std::size_t(index)] = record.takenInto(dataArr_[std::size_t(index)]);
        // The waiting record goes only if it still equals the taken one. If the person changed row
        // 3 while the send was on its way, the newer answer stays waiting.
        auto pending = allAnswersDic_.find(row);
        if (pending != allAnswersDic_.end() && pending->second == record) allAnswersDic_.erase(pending);
    }
}

void MVTCourseListViewController::showSubmitFailed() { tell(localized("提交失败")); }

// Anyone but a teacher is asked before leaving open questions. Answers waiting but not sent leave
// their questions open too, since unDidSubmit_ falls only when they are taken.
void MVTCourseListViewController::goback() {
    if (homework::currentRole() != "teacher" && unDidSubmit_ > 0) {
        showAlert(localized("是否放弃答题？"), kLeaveAlertTag, localized("否"), {localized("是")});
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void MVTCourseListViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kSendAlertTag && index == 1) submitData();
    if (alert.tag() == kLeaveAlertTag && index == 1) {
        // goback asks while the count is above zero, so clearing it lets this second call go
        // straight to the pop.
        unDidSubmit_ = 0;
        goback();
    }
}
