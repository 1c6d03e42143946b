/*
 * Leads the user through stage, grade and class with one shared picker and sends an application to
 * join the chosen class. A row tap asks AccountStore for a list through loadList, the reply lands
 * in listRead, and takeRow copies the current row into the labels and ids. Each step sends ids
 * chosen before it, so a new stage clears grade and class, and a new grade clears the class.
 * Whether a step is done is judged by its label still showing the localized placeholder, not by
 * its id.
 */
#include "account/MVTAddToClassBySelectViewController.h"
#include "account/AccountStore.h"
#include "store/NetworkBanner.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"

#include "platform/StatisticsKit.h"
#include "platform/Values.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <string_view>

using namespace platform;

namespace {

// Used raw as the statistics page name, where begin and end must match, and localized as the
// title.
constexpr const char* kPageName = "加入班级";
// These texts double as state: a label that still equals its localized placeholder means "nothing
// chosen". Setting or comparing one without localized() would break the checks in getGradeData,
// getClassData and addToClass.
constexpr const char* kLevelPlaceholder = "点击选择学段";
constexpr const char* kGradePlaceholder = "点击选择年级";
constexpr const char* kClassPlaceholder = "点击选择班级";
constexpr const char* kJoinFailed = "加入班级失败,请重试";

// Three rows of 45 end at 135, the note takes 150 to 170, and the picker runs from 200 to 418. A
// taller or fourth row has to move the two tops as well.
constexpr double kRowHeight = 45;
constexpr double kCaptionWidth = 70;
constexpr double kNoteTop = 150;
constexpr double kPickerTop = 200;
constexpr double kPickerHeight = 218;

}  // namespace

MVTAddToClassBySelectViewController::MVTAddToClassBySelectViewController() = default;
MVTAddToClassBySelectViewController::~MVTAddToClassBySelectViewController() = default;

void MVTAddToClassBySelectViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    dataArray_.clear();
    initTitleView();
    initMainView();
    // The picker is made here but not yet put on screen; showPicker adds it once there are stages
    // to show.
    if (!typePicker_) {
        const double width = Screen::mainScreen().bounds().width();
        typePicker_ = std::make_shared<PickerView>(Rect(0, kPickerTop, width, kPickerHeight));
        typePicker_->setDelegate(weakAs<PickerViewDelegate>());
        typePicker_->setShowsSelectionIndicator(true);
    }
}

void MVTAddToClassBySelectViewController::initTitleView() {
    setTitle(localized(kPageName));
    // The button handlers hold the screen weakly, because the screen owns the buttons through its
    // navigation item and a strong capture would keep it alive.
    auto weak = weakAs<MVTAddToClassBySelectViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    auto confirm = MVTPublicMethod::navigationrightBarButton(localized("确定"));
    confirm->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->addToClass();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(confirm));
}

// Builds one tappable row and returns its value label, which the caller must keep, since that
// label also records whether the step is chosen.
std::shared_ptr<Label> MVTAddToClassBySelectViewController::makeRow(double top, double height,
                                                                   const std::string& caption,
                                                                   const std::string& placeholder,
                                                                   void (MVTAddToClassBySelectViewController::*tap)()) {
    const double width = Screen::mainScreen().bounds().width();
    auto root = view();

    auto row = std::make_shared<View>(Rect(0, top, width, height));
    row->setBackgroundColor(Color::whiteColor());
    root->addSubview(row);

    auto captionLabel = std::make_shared<Label>(Rect(0, 0, kCaptionWidth, height));
    captionLabel->setBackgroundColor(Color::clear());
    captionLabel->setTextAlignment(TextAlignment::Right);
    captionLabel->setFont(Font::systemFontOfSize(15));
    captionLabel->setTextColor(Color::darkGray());
    captionLabel->setText(localized(caption));
    row->addSubview(captionLabel);

    // Starts 10 after the caption and ends 10 before the edge: on a width of 320 it runs from 80
    // to 310.
    auto value = std::make_shared<Label>(Rect(kCaptionWidth + 10, 0, width - kCaptionWidth - 20, height));
    value->setBackgroundColor(Color::clear());
    value->setTextAlignment(TextAlignment::Center);
    value->setFont(Font::systemFontOfSize(15));
    value->setTextColor(Color::lightGray());
    value->setText(localized(placeholder));
    row->addSubview(value);

    auto weak = weakAs<MVTAddToClassBySelectViewController>();
    // The clear button is added after both labels, so it lies above them and takes taps across the
    // row.
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({0, 0, width, height});
    button->setBackgroundColor(Color::clear());
    button->addTarget(ControlEventTouchUpInside, [weak, tap](Control&) {
        if (auto self = weak.lock()) ((*self).*tap)();
    });
    row->addSubview(button);

    // The separator uses the last unit inside the row, so rows can be stacked without a gap: the
    // first line is at 44 and the next row starts at 45.
    auto line = std::make_shared<ImageView>(Rect(0, height - 1, width, 1));
    line->setImage(Image::imageNamed("line_10"));
    row->addSubview(line);
    return value;
}

void MVTAddToClassBySelectViewController::initMainView() {
    lvlLabel_ = makeRow(0, kRowHeight, "学段", kLevelPlaceholder, &MVTAddToClassBySelectViewController::getLvlData);
    gradeLabel_ = makeRow(kRowHeight, kRowHeight, "年级", kGradePlaceholder,
                          &MVTAddToClassBySelectViewController::getGradeData);
    classLabel_ = makeRow(2 * kRowHeight, kRowHeight, "班级", kClassPlaceholder,
                          &MVTAddToClassBySelectViewController::getClassData);

    const double width = Screen::mainScreen().bounds().width();
    auto note = std::make_shared<Label>(Rect(10, kNoteTop, width - 20, 20));
    note->setBackgroundColor(Color::clear());
    note->setFont(Font::systemFontOfSize(14));
    note->setTextColor(Color::gray());
    note->setText(localized("注:需班级管理员审核通过才能加入"));
    view()->addSubview(note);
}

// Ends the page view begun in viewDidLoad before leaving. Without a navigation controller only the
// statistics are closed.
void MVTAddToClassBySelectViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// The superview test makes repeated calls harmless. Only the stage paths call this: grades and
// classes need a chosen stage, so the picker is already up by then.
void MVTAddToClassBySelectViewController::showPicker() {
    if (typePicker_ && typePicker_->superview() != view()) view()->addSubview(typePicker_);
}

void MVTAddToClassBySelectViewController::getLvlData() {
    currentSelect_ = "level";
    // Stages already read are shown again without a request. Rows and kind are switched together
    // before the reload, because the reload takes the first row at once.
    if (!levelArray_.empty()) {
        dataArray_ = levelArray_;
        rowsKind_ = "level";
        showPicker();
        pickerReloadAllComponents();
        return;
    }
    getLevelData();
}

void MVTAddToClassBySelectViewController::getLevelData() {
    const std::string schoolId = MVTAccount::sharedInstance().schoolId().value_or("");
    showHUDWithBool(true);
    // Emptied first because listRead appends to this array; old stages would otherwise appear
    // twice.
    levelArray_.clear();
    loadList("level", [schoolId](auto told) { return AccountStore::shared().readLevels(schoolId, std::move(told)); });
}

void MVTAddToClassBySelectViewController::getGradeData() {
    // A label that has left its placeholder also means levelId_ is set, since takeRow changes the
    // two together.
    if (lvlLabel_->text() == localized(kLevelPlaceholder)) {
        alert(kLevelPlaceholder);
        return;
    }
    const std::string schoolId = MVTAccount::sharedInstance().schoolId().value_or("");
    showHUDWithBool(true);
    loadList("grade", [schoolId, levelId = levelId_](auto told) {
        return AccountStore::shared().readGrades(schoolId, levelId, std::move(told));
    });
}

void MVTAddToClassBySelectViewController::getClassData() {
    if (lvlLabel_->text() == localized(kLevelPlaceholder)) {
        alert(kLevelPlaceholder);
        return;
    }
    // Also catches a stage changed after a grade was picked, because takeRow puts this placeholder
    // back.
    if (gradeLabel_->text() == localized(kGradePlaceholder)) {
        alert(kGradePlaceholder);
        return;
    }
    showHUDWithBool(true);
    loadList("class", [levelId = levelId_, gradeId = gradeId_](auto told) {
        return AccountStore::shared().readClasses(levelId, gradeId, std::move(told));
    });
}

// Sends one read and turns its possible results into a single flow. The kind travels with the
// callback, and currentSelect_ is left alone meanwhile, so a pick made while waiting still goes to
// the step whose rows are on show.
void MVTAddToClassBySelectViewController::loadList(
    const std::string& kind, std::function<AccountStore::ReadSent(AccountStore::ChoicesTold)> read) {
    auto weak = weakAs<MVTAddToClassBySelectViewController>();
    // The overlay is up already; it goes when the list or the failure arrives.
    const auto sent = read([weak, kind](const std::optional<std::vector<ClassChoice>>& rows) {
        if (auto self = weak.lock()) self->listRead(kind, rows);
    });
    // A school, stage or grade without a usable id has no list to ask for.
    if (sent == AccountStore::ReadSent::NoAddress) return listRead(kind, std::nullopt);
    // This branch does not pass through listRead, so it has to take the overlay down itself.
    if (sent == AccountStore::ReadSent::Offline) {
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        showHUDWithBool(false);
        // The picker still holds the rows it had; read them as what they are.
        currentSelect_ = rowsKind_;
    }
}

void MVTAddToClassBySelectViewController::listRead(const std::string& kind,
                                                   const std::optional<std::vector<ClassChoice>>& rows) {
    showHUDWithBool(false);
    // No value means the request failed. An empty list is a success: the picker goes blank, and
    // takeRow(0) finds no row and leaves labels and ids as they were.
    if (!rows) {
        // The picker keeps the rows of the kind shown before; the kind follows them, so a
        // later pick reads those rows as what they are.
        currentSelect_ = rowsKind_;
        alert("数据请求失败,请重试");
        return;
    }
    // Both kinds must be set before the reload below. With "level" still current, the first
    // grade's name would be written into the stage label.
    currentSelect_ = kind;
    rowsKind_ = kind;
    // Only stages are kept for reuse; grades and classes depend on the choices above them and are
    // read afresh on each tap.
    if (kind == "level") {
        levelArray_.insert(levelArray_.end(), rows->begin(), rows->end());
        dataArray_ = levelArray_;
        showPicker();
    } else {
        dataArray_ = *rows;
    }
    pickerReloadAllComponents();
}

// Takes row 0 without waiting for a pick, so the labels and ids follow a new list at once. Tapping
// the stage row again therefore returns to the first stage, which clears grade and class if
// another stage was chosen.
void MVTAddToClassBySelectViewController::pickerReloadAllComponents() {
    if (typePicker_) typePicker_->reloadAllComponents();
    takeRow(0);
}

void MVTAddToClassBySelectViewController::takeRow(int row) {
    // Covers an empty list too, where even row 0 is out of range.
    if (row < 0 || row >= static_cast<int>(dataArray_.size())) return;
    const ClassChoice& entry = dataArray_.at(static_cast<size_t>(row));
    if (currentSelect_ == "level") {
        // Leaves before the resets, so landing on the same stage again keeps the grade and class
        // already chosen.
        if (entry.name == lvlLabel_->text()) return;
        gradeLabel_->setText(localized(kGradePlaceholder));
        gradeId_.clear();
        classId_.clear();
        classLabel_->setText(localized(kClassPlaceholder));
        lvlLabel_->setText(entry.name);
        levelId_ = entry.id;
    } else if (currentSelect_ == "grade") {
        if (entry.name == gradeLabel_->text()) return;
        // The class belongs to the old grade, so its id and label go together; the stage stays.
        classId_.clear();
        classLabel_->setText(localized(kClassPlaceholder));
        gradeLabel_->setText(entry.name);
        gradeId_ = entry.id;
    } else if (currentSelect_ == "class") {
        // Nothing depends on the class, so there is nothing to reset.
        classLabel_->setText(entry.name);
        classId_ = entry.id;
    }
}

bool MVTAddToClassBySelectViewController::classListContains(const std::string& classIds, const std::string& classId) {
    const std::string wanted = trimmed(classId);
    // Without this, a blank id would match an empty entry, as in "7,,9".
    if (wanted.empty()) return false;
    std::string_view rest(classIds);
    while (true) {
        const auto comma = rest.find(',');
        // With "123, 12" and "12", the first pass compares "123", the second " 12" trimmed, and
        // matches. When no comma is left, substr takes the whole rest, so the last id is compared
        // before the loop ends.
        if (trimmed(rest.substr(0, comma)) == wanted) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

void MVTAddToClassBySelectViewController::addToClass() {
    if (lvlLabel_->text() == localized(kLevelPlaceholder) || gradeLabel_->text() == localized(kGradePlaceholder) ||
        classLabel_->text() == localized(kClassPlaceholder)) {
        alert("信息不完整,无法提交");
        return;
    }
    // Whole ids are compared: a class "12" is not already joined because of "123".
    if (classListContains(MVTAccount::sharedInstance().classId().value_or(""), classId_)) {
        alert("已经加入该班级，请勿重复申请");
        return;
    }
    auto weak = weakAs<MVTAddToClassBySelectViewController>();
    // The application is sent whether or not this screen is still open: its outcome is
    // told wherever the user now is, to the person who sent it.
    auto tell = [weak](const std::string& message, long tag) {
        // With the screen gone the tag is dropped, as there is nothing left to close.
        if (auto self = weak.lock()) return self->alert(message, tag);
        AlertView::make(localized("提示"), localized(message), {}, localized("确定"))->show();
    };
    // The first use of a class creates an empty entry, filled below. A retry for class "12" finds
    // the same draft id, while class "15" gets its own.
    std::string& draftId = applications_[classId_];
    if (draftId.empty()) draftId = store_action::newDraftId();
    // One tap until its outcome.
    if (AccountStore::shared().joiningClass(draftId)) return;
    // The class id is copied because classId_ may change before the outcome, and the entry to
    // erase is that of the class applied for.
    AccountStore::shared().joinClassById(classId_, draftId, [tell, weak, classId = classId_](const StoreOutcome& outcome) {
        // Runs before the test of current, so a finished application is forgotten even when
        // nothing is told. Other outcomes keep the draft id for a retry.
        if (outcome.done())
            if (auto self = weak.lock()) self->applications_.erase(classId);
        if (!outcome.current) return;
        if (outcome.done()) return tell("加入班级申请发送成功,请等待管理员审批", kCloseAlertTag);
        // A refusal closes the screen like a success; the remaining failures use tag 0 and leave
        // it open for another try.
        if (outcome.kind == StoreOutcome::Kind::Refused) return tell(kJoinFailed, kCloseAlertTag);
        if (!store_action::tellNotDone(outcome)) tell(kJoinFailed, 0);
    });
}

void MVTAddToClassBySelectViewController::showHUDWithBool(bool show) {
    if (show) {
        // Removes an earlier overlay first, so overlapping requests do not stack them.
        if (hud_) hud_->removeFromSuperview();
        hud_ = ProgressHUD::showHUDAddedTo(view(), true);
    } else if (hud_) {
        hud_->hide(true);
    }
}

// Only a tagged alert gets the screen as delegate; with tag 0 its button just closes the alert.
void MVTAddToClassBySelectViewController::alert(const std::string& message, long tag) {
    auto alertView = AlertView::make(localized("提示"), localized(message),
                                     tag ? weakAs<AlertViewDelegate>() : std::weak_ptr<AlertViewDelegate>(),
                                     localized("确定"));
    alertView->setTag(static_cast<int>(tag));
    alertView->show();
}

int MVTAddToClassBySelectViewController::numberOfComponentsInPickerView(PickerView&) { return 1; }

int MVTAddToClassBySelectViewController::numberOfRowsInComponent(PickerView&, int) {
    return static_cast<int>(dataArray_.size());
}

std::string MVTAddToClassBySelectViewController::titleForRow(PickerView&, int row, int) {
    // Rows outside the current list get an empty title instead of making at() throw.
    if (row < 0 || row >= static_cast<int>(dataArray_.size())) return {};
    return dataArray_.at(static_cast<size_t>(row)).name;
}

void MVTAddToClassBySelectViewController::didSelectRow(PickerView&, int row, int) { takeRow(row); }

void MVTAddToClassBySelectViewController::alertViewClickedButtonAtIndex(AlertView& alertView, long) {
    // The index is ignored because the alert has a single button.
    if (alertView.tag() == kCloseAlertTag) goback();
}
