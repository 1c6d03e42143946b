/*
 * Shows a course's classes as a tick list and sends what changed for one course homework. The base
 * screen fills myArray_ from the course that choices() names; a tap updates both the row's mark
 * and choice_, and choice_ is what sendBtnClicked() sends. The answer comes back to that method's
 * callback. When the outcome is unknown, awaited_ keeps the homework's id and the store observer
 * set up in viewDidLoad() finishes the job later.
 */
#include "homework/HMClassViewController.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "homework/HomeworkStore.h"
#include "homework/CourseHomeworkActions.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

using namespace platform;

std::shared_ptr<HMClassViewController> HMClassViewController::initWithDicti(const CourseHomework& homework) {
    auto screen = std::make_shared<HMClassViewController>();
    screen->dataDic_ = homework;
    screen->idStr_ = homework.courseId;
    screen->HMStr_ = homework.id;
    screen->choice_ = CourseClassChoice(homework);
    return screen;
}

void HMClassViewController::viewDidLoad() {
    setTitle(localized("布置") + localized("作业"));
    auto weak = weakAs<HMClassViewController>();
    setBackButton([weak] {
        auto self = weak.lock();
        if (self && self->navigationController()) self->navigationController()->popViewController(true);
    });
    sendButton_ = setRightTextButton(localized("发送"), [weak] {
        if (auto self = weak.lock()) self->sendBtnClicked();
    });
    sendButton_->setTitleColor(Color::whiteColor());
    // Weak, so the store's observer does not keep a closed screen alive. A settled change counts
    // only for the homework awaited here, and not while a newer send is on its way, whose own
    // callback will tell the result.
    storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
        auto self = weak.lock();
        if (!self || change.kind != HomeworkChange::Kind::Settled || !self->awaited_.is(change.itemId) || self->sending_)
            return;
        self->awaited_.clear();
        if (change.done) {
            if (self->navigationController()) self->navigationController()->popViewController(true);
            return;
        }
        AlertView::make(localized("提示"), localized("发送失败,请重新发送"), {}, localized("确定"))->show();
    });
    CourseCheckListScreen::viewDidLoad();
}

std::string HMClassViewController::emptyMessage() const { return localized("您还没有班级数据"); }

// A negative row turns into a huge index in the cast, so at() throws for it as it does for one
// past the end.
bool HMClassViewController::isChosen(int row) const {
    return choice_.chosen(myArray_.at(static_cast<std::size_t>(row)));
}

// The label keeps 30 points free on both sides: a content view 320 wide gives a label 260 wide.
void HMClassViewController::addName(View& content, const std::string& name) {
    auto label = std::make_shared<Label>(Rect(30, 0, content.frame().width() - 60, kRowHeight));
    label->setFont(Font::boldSystemFontOfSize(16));
    label->setTextColor(Color::white(0.235));
    label->setBackgroundColor(Color::clear());
    label->setText(name);
    content.addSubview(label);
}

void HMClassViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    if (row < 0 || row >= static_cast<int>(myArray_.size())) return;
    // The mark is what the row shows and choice_ is what gets sent, so both must take the same
    // value.
    const bool chosen = !marked(row);
    setMark(row, chosen);
    choice_.choose(myArray_[row], chosen);
    tableView.reloadRowsAtIndexPaths({indexPath}, TableViewRowAnimation::None);
}

std::string HMClassViewController::abolishIds() const { return choice_.abolishIds(); }

std::string HMClassViewController::publishIds() const { return choice_.publishIds(); }

// Clears sending_ before the callback starts to await an unknown outcome; left true, it would make
// the observer ignore the settling change.
void HMClassViewController::sendEnded() {
    sending_ = false;
    sendButton_->setEnabled(true);
    showHUDWithBool(false);
}

void HMClassViewController::sendBtnClicked() {
    sendButton_->setEnabled(false);
    sending_ = true;
    // A new send drops the wait for an earlier one.
    awaited_.clear();
    auto weak = weakAs<HMClassViewController>();
    // The change is the store's: the course homework list shows the new classes, also when
    // this screen has closed before the answer.
    CourseHomeworkActions::assignCourseHomework(
        dataDic_, abolishIds(), publishIds(), choice_.chosenClasses(myArray_), [weak](const StoreOutcome& outcome) {
            auto self = weak.lock();
            if (self) self->sendEnded();
            if (outcome.done()) {
                if (!self) return;
                if (self->navigationController()) self->navigationController()->popViewController(true);
                return;
            }
            // Registered before the check of outcome.current, so the wait stands even when nothing
            // is told now.
            if (self && outcome.unknown()) self->awaited_.await(self->dataDic_.id);
            if (!outcome.current) return;
            // A "success" that reads false is the service refusing the change.
            const bool refused = outcome.kind == StoreOutcome::Kind::Refused;
            // A refusal skips tellNotDone() and gets its own text. Other outcomes reach the alert
            // below only when tellNotDone() answers false.
            if (!refused && store_action::tellNotDone(outcome)) return;
            AlertView::make(localized("提示"), localized(refused ? "保存失败,请重新发送" : "发送失败,请重新发送"), {},
                            localized("确定"))
                ->show();
        });
    showWaitingOverlay(true, localized("正在发送"));
}
