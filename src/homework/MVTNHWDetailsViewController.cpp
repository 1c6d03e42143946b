/*
 * Shows one homework with its description and attachments, plus controls that depend on the role:
 * a star, a hand-in count or a bar for handing in. Loading the view builds the frame, takes the
 * homework's record from the store, starts observing it and then requests the content. The reply
 * passes through handleContentReply, which decides what is drawn, to initInfoViewWith. Later
 * changes to the star or the hand-in arrive through the store's observer, not from the screens or
 * requests that caused them. answered_ links the observer, the reply and the bar, whichever comes
 * first.
 */
#include "homework/MVTNHWDetailsViewController.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "homework/HomeworkStudentActions.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWAnswerInfoViewController.h"
#include "homework/MVTNHWSubmitStudentsListViewController.h"
#include "core/InternationalControl.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

Rect detailsScreenBounds() { return Screen::mainScreen().bounds(); }

// Compared with the view's accessibility value when the content arrives; a view carrying neither
// marker reports no reading to the delegate.
constexpr const char* kDetailsStudentMarker = "one un read";
constexpr const char* kDetailsTeacherMarker = "one have submit";

}  // namespace

MVTNHWDetailsViewController::MVTNHWDetailsViewController() = default;
MVTNHWDetailsViewController::~MVTNHWDetailsViewController() = default;

void MVTNHWDetailsViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    // Closed by endLogPageView in goback under the same page name.
    StatisticsKit::shared().beginLogPageView(kPageName);
    setTitle(localized("作业详情"));
    auto weak = weakAs<MVTNHWDetailsViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    const Rect screen = detailsScreenBounds();
    contentScrol_ = std::make_shared<ScrollView>(Rect(0, 0, screen.width(), screen.height() - 64));
    contentScrol_->setBackgroundColor(Color::clear());
    view()->addSubview(contentScrol_);
    // Made before createInfoView starts the load, because the reply lays the attachments out
    // through this list.
    attachments_ = HomeworkAttachmentList::make(weakAs<ViewController>(), weakAs<AlertViewDelegate>());
    attachments_->setScrollView(contentScrol_);
    createInfoView();
}

// Puts the hand-in count in the navigation bar: a count of 12 reads "提交统计(12)" where the text is
// untranslated. The width is measured with the same 14 point font that the title gets, plus 4, so
// the two font sizes must change together.
void MVTNHWDetailsViewController::makeStatisticsButton(bool enabled) {
    const std::string title =
        homework::fill("%@(%d)", {localized("提交统计"), std::to_string(intValue(subCount_.value_or("")))});
    statisticsBtn_ = Button::buttonWithType(ButtonType::Custom);
    statisticsBtn_->setFrame({0, 0, TextMeasure::sizeWithFont(title, Font::systemFontOfSize(14)).width + 4, 44});
    statisticsBtn_->setTitle(title);
    statisticsBtn_->setTitleColor(homework::kAccent);
    statisticsBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    auto weak = weakAs<MVTNHWDetailsViewController>();
    statisticsBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSubmitStudentsList();
    });
    statisticsBtn_->setEnabled(enabled);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(statisticsBtn_));
    // Remembered so that loadEnded can enable it, and so that initInfoViewWith does not add a
    // second one.
    rightBtn_ = statisticsBtn_;
}

void MVTNHWDetailsViewController::createInfoView() {
    // A count known from the opener shows at once, but the button stays disabled until the load
    // ends. Without one, or with zero, initInfoViewWith may add the button from the loaded count.
    if (subCount_ && intValue(*subCount_) != 0) makeStatisticsButton(false);
    auto weak = weakAs<MVTNHWDetailsViewController>();
    if (homework::currentRole() == "student") {
        starBtn_ = Button::buttonWithType(ButtonType::Custom);
        starBtn_->setFrame({detailsScreenBounds().width() - 44, 0, 44, 44});
        starBtn_->setImage(Image::imageNamed("collect.png"));
        starBtn_->setImage(Image::imageNamed("collected.png"), ControlStateSelected);
        // The insets leave a 16 by 16 image (44 - 18 - 10 each way) near the top right corner,
        // while the whole 44 by 44 area takes the tap.
        starBtn_->setImageEdgeInsets({10, 18, 18, 10});
        starBtn_->setSelected(isStar_);
        starBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toStarHomework(static_cast<Button&>(control));
        });
        contentScrol_->addSubview(starBtn_);
        starBtn_->setEnabled(false);
        rightBtn_ = starBtn_;
    }
    // The homework is the store's while the screen shows it: its star and its hand-in, taken
    // here or anywhere else, show as the store's record has them.
    item_ = HomeworkStore::shared().makeList(HomeworkList::Kind::Item);
    // The record must be held before the observer or the reply reads item_->at(0).
    HomeworkStore::shared().hold(*item_, hwId_);
    storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
        auto self = weak.lock();
        // The store announces changes to other homework too; those are ignored.
        if (!self || change.itemId != self->hwId_) return;
        if (change.kind == HomeworkChange::Kind::Starred && self->starBtn_)
            self->starBtn_->setSelected(self->item_->at(0).star == true);
        else if (change.kind == HomeworkChange::Kind::HandedIn)
            self->handedIn();
    });
    // Started last, so that a hand-in announced while the content is loading already reaches the
    // observer.
    getInfoData();
}

// Enables the star or statistics button that was disabled for the load. It runs after failures as
// well as successes, and does nothing when the role or the count gave no such button.
void MVTNHWDetailsViewController::loadEnded() {
    if (rightBtn_) rightBtn_->setEnabled(true);
}

void MVTNHWDetailsViewController::getInfoData() {
    auto weak = weakAs<MVTNHWDetailsViewController>();
    // The content, once it comes, has read the homework on the service: the store takes it,
    // and the lists showing it hear so also when the screen was left before it came.
    const auto request =
        HomeworkReads::loadContent(hwId_, [weak](const HomeworkRead<HomeworkStore::Content>& read) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            // An overtaken read is dropped whole: it draws nothing and does not count as the end
            // of the load, so the right button keeps its state.
            if (read.overtaken) return;
            if (read.records)
                self->handleContentReply(*read.records);
            else
                self->loadEnded();
        });
    // When no request was started there is nothing to wait for, so the load ends here and the
    // button does not stay disabled.
    if (request)
        showWaitingOverlay(true);
    else
        loadEnded();
}

// Sets the flag even when the bar does not exist yet; handleContentReply reads it when it creates
// the bar. An existing bar changes its caption here, and its tap handler follows the flag.
void MVTNHWDetailsViewController::handedIn() {
    answered_ = true;
    if (downBtn_) downBtn_->setTitle(localized("查看作业提交"));
}

void MVTNHWDetailsViewController::handleContentReply(HomeworkStore::Content content) {
    using Content = HomeworkStore::Content;
    if (content == Content::NoHomework) {
        // Not a homework: the screen stays as after a failed load.
        loadEnded();
        return;
    }
    const std::string marker = view()->accessibilityValue();
    // Reported once per screen, and before the checks below, so a homework that turns out to be
    // gone or without content still counts as read.
    if (!readReported_ && (marker == kDetailsStudentMarker || marker == kDetailsTeacherMarker)) {
        readReported_ = true;
        if (auto delegate = delegate_.lock()) delegate->didReadHomework();
    }
    loadEnded();
    // Nothing to draw: the right button works again, but neither the bar nor the description is
    // added.
    if (content == Content::Nothing) return;
    if (content == Content::Gone) {
        auto alert = AlertView::make(localized("提示"), localized("当前没有学生作业或已经被删除"),
                                     weakAs<AlertViewDelegate>(), localized("知道了"));
        // The tag is how alertViewClickedButtonAtIndex tells this alert from others that have the
        // screen as their delegate.
        alert->setTag(kDeletedAlertTag);
        alert->show();
        return;
    }
    const std::string role = homework::currentRole();
    // Teachers and administrators get no bar. A student gets one either way, to look at the answer
    // or to hand one in; another role gets it just when an answer exists.
    if (role != "teacher" && role != "admin") {
        // An answer handed in while the content was on its way counts too (the store's
        // record has it).
        if (answered_ || item_->at(0).answered())
            createDownView(localized("查看作业提交"), true);
        else if (role == "student")
            createDownView(localized("提交作业"), false);
    }
    initInfoViewWith(item_->at(0));
}

// Makes room for a bar 40 high by shortening the scroll view by the same amount. On a screen 568
// high the scroll view shrinks from 504 to 464, and the bar fills 464 to 504.
void MVTNHWDetailsViewController::createDownView(const std::string& title, bool answered) {
    const Rect screen = detailsScreenBounds();
    contentScrol_->setFrame({0, 0, screen.width(), screen.height() - 104});
    auto bar = std::make_shared<View>(Rect(0, screen.height() - 104, screen.width(), 40));
    bar->setBackgroundColor(homework::kBarGreen);
    view()->addSubview(bar);
    downBtn_ = Button::buttonWithType(ButtonType::Custom);
    downBtn_->setFrame({0, 0, screen.width(), 40});
    downBtn_->setBackgroundColor(Color::clear());
    downBtn_->setTitle(title);
    downBtn_->setTitleColor(homework::kAccent);
    downBtn_->titleLabel()->setFont(Font::systemFontOfSize(16));
    // Sets the starting state; the tap handler reads the flag at the time of the tap, so handedIn
    // can switch its action without replacing the handler.
    answered_ = answered;
    auto weak = weakAs<MVTNHWDetailsViewController>();
    // What the bar does follows the hand-in: an answer handed in meanwhile is looked at.
    downBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        auto self = weak.lock();
        if (!self) return;
        if (self->answered_)
            self->toSeeDidSubmit();
        else
            self->toSubmitNewHomework();
    });
    bar->addSubview(downBtn_);
    auto line = std::make_shared<ImageView>(Rect(0, 0, screen.width(), 0.5));
    line->setImage(Image::imageNamed("line1"));
    bar->addSubview(line);
}

void MVTNHWDetailsViewController::initInfoViewWith(const Homework& homework) {
    const double width = detailsScreenBounds().width();
    // Stands in for missing details. It is static so that the reference below can bind to it
    // without copying the content.
    static const Homework::Content none;
    const Homework::Content& content = homework.details ? *homework.details : none;
    if (homework::isTeacherOrAdmin() && content.stdCount) {
        const std::string count = *content.stdCount;
        // An existing right button is kept, so a count given by the opener is not replaced by the
        // loaded one. The new button starts enabled, since loadEnded has already run.
        if (!rightBtn_ && intValue(count) != 0) {
            subCount_ = count;
            makeStatisticsButton(true);
        }
    }
    auto heading = std::make_shared<Label>(Rect(10, 10, width - 20, 20));
    heading->setBackgroundColor(Color::clear());
    heading->setFont(Font::boldSystemFontOfSize(14));
    heading->setTextColor(homework::kAccent);
    heading->setText(homework::fill("%@:", {localized("作业描述")}));
    contentScrol_->addSubview(heading);

    std::string description = content.description;
    if (description.empty()) description = localized("暂无描述");
    descriptionLa_ = std::make_shared<Label>(Rect(10, 35, width - 20, 20));
    descriptionLa_->setBackgroundColor(Color::clear());
    descriptionLa_->setFont(Font::systemFontOfSize(14));
    descriptionLa_->setTextColor(homework::kTextGrey);
    descriptionLa_->setNumberOfLines(0);
    descriptionLa_->setLineBreakMode(LineBreakMode::WordWrap);
    descriptionLa_->setText(description);
    // Wraps the text to the width and takes the height it needs, but at least 20. A fitted height
    // of 17 becomes 20, which puts the line at 35 + 20 + 5 = 60 and the attachments at 65.
    const Size fitted = descriptionLa_->sizeThatFits({width - 20, 0});
    descriptionLa_->setFrame({10, 35, fitted.width, fitted.height});
    if (fitted.height < 20) descriptionLa_->setFrame({10, 35, width - 20, 20});
    contentScrol_->addSubview(descriptionLa_);

    double y = 35 + descriptionLa_->frame().height() + 5;
    auto line = std::make_shared<ImageView>(Rect(10, y, width - 20, 0.5));
    line->setImage(Image::imageNamed("line1.png"));
    contentScrol_->addSubview(line);
    separator_ = line;

    // The files are handed over before the layout, which starts 5 below the line.
    attachments_->splitResources(content.files);
    attachments_->layoutFrom(y + 5);
}

void MVTNHWDetailsViewController::toStarHomework(Button& sender) {
    // Blocks further taps until the outcome comes, so that two requests do not both start from the
    // same selected state.
    sender.setUserInteractionEnabled(false);
    auto weak = weakAs<MVTNHWDetailsViewController>();
    // The star is the store's: it reaches every list showing the homework, also when this
    // screen has closed before the answer. The button follows the store's change.
    HomeworkStudentActions::star(hwId_, !sender.isSelected(), [weak](const StoreOutcome& outcome) {
        // Told before the screen is looked up, so the user hears of a failed change even after
        // leaving.
        if (!outcome.done() && outcome.current) store_action::tellNotDone(outcome);
        auto self = weak.lock();
        if (!self) return;
        self->showHUDWithBool(false);
        // Goes through the member, not the sender reference, which the callback must not capture
        // because it may outlive the button.
        self->starBtn_->setUserInteractionEnabled(true);
    });
    showHUDWithBool(true);
}

void MVTNHWDetailsViewController::toSubmitStudentsList() {
    auto statistics = std::make_shared<MVTNHWSubmitStudentsListViewController>();
    statistics->setSubCount(subCount_.value_or(""));
    statistics->setHwId(hwId_);
    if (auto stack = navigationController()) stack->pushViewController(statistics, true);
}

// Passes just the id and no record, so the answer screen loads the user's own answer.
void MVTNHWDetailsViewController::toSeeDidSubmit() {
    auto answer = std::make_shared<MVTNHWAnswerInfoViewController>();
    answer->setHwId(hwId_);
    if (auto stack = navigationController()) stack->pushViewController(answer, true);
}

// The composer gets no link back to this screen. A successful hand-in is noticed through the
// store's change, which calls handedIn.
void MVTNHWDetailsViewController::toSubmitNewHomework() {
    auto composer = std::make_shared<MVTNHWAddViewController>();
    composer->setHwId(hwId_);
    if (auto stack = navigationController()) stack->pushViewController(composer, true);
}

// Dismissing the deletion alert has the delegate reload its homework, then leaves, since there is
// nothing to show here. Alerts with another tag are ignored.
void MVTNHWDetailsViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() != kDeletedAlertTag || index != 0) return;
    if (auto delegate = delegate_.lock()) delegate->reloadNewHomeworkData();
    goback();
}

// Shared by the back button and the deletion alert. The attachment list is told first, while the
// screen is still on the navigation stack.
void MVTNHWDetailsViewController::goback() {
    attachments_->leave();
    StatisticsKit::shared().endLogPageView(kPageName);
    if (auto stack = navigationController()) stack->popViewController(true);
}
