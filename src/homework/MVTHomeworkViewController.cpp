/*
 * Loads the homework subjects and draws them as a scrolling grid of buttons. A load runs from
 * getHomeworkData through subjectsArrived to reloadIconView, and a "publishNewHM" notification
 * sends it round again by way of refreshList. A button carries its subject's id in the
 * accessibility hint and the name as its title, so a tap needs only the button to open the list.
 * The red dots and unreadC_ are built together on a reload and go down together on taps; the last
 * dot to go clears the account's new-homework flag.
 */
#include "homework/MVTHomeworkViewController.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "homework/MVTAddHWViewController.h"
#include "homework/MVTHomeworkListViewController.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myNavigationController.h"

#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

void subjectGridBanner(int kind) {
    shell::showNetworkMessage(kind);
}

}  // namespace

MVTHomeworkViewController::MVTHomeworkViewController() = default;
MVTHomeworkViewController::~MVTHomeworkViewController() = default;

void MVTHomeworkViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    setTitle(localized("科目"));
    // The handlers below hold the screen weakly and lock it when called, so what the screen owns
    // does not keep it alive in turn.
    auto weak = weakAs<MVTHomeworkViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    if (homework::currentRole() == "teacher") {
        auto add = MVTPublicMethod::navigationrightBarButtonWithImage("icon_05");
        add->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->addNewHM();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(add));
    }
    scrollView_ = std::make_shared<ScrollView>(
        Rect(0, 0, view()->frame().width(), view()->frame().height() - 44 - SDH));
    scrollView_->setBackgroundColor(Color::clear());
    view()->addSubview(scrollView_);

    subjectsArr_.clear();
    // Ended by whichever branch follows: nothing sent, a failed load, an empty list or a drawn
    // grid.
    MVTPublicMethod::showWaitAnimation(view(), true);
    getHomeworkData();
    publishObserver_ = NotificationCenter::defaultCenter().addObserver("publishNewHM", [weak](const Notification&) {
        if (auto self = weak.lock()) self->refreshList();
    });
}

void MVTHomeworkViewController::viewWillAppear(bool animated) { HomeworkScreen::viewWillAppear(animated); }

void MVTHomeworkViewController::getHomeworkData() {
    auto weak = weakAs<MVTHomeworkViewController>();
    // The grid shows its own waiting animation and banners. The reply is read on the main
    // thread, as it always was: only a short list of subjects comes back.
    const bool sent = bool(HomeworkReads::loadSubjects([weak](const HomeworkRead<std::vector<Subject>>& read) {
        // A reply is dropped when the screen has gone or when it is marked as overtaken.
        auto self = weak.lock();
        if (self && !read.overtaken) self->subjectsArrived(read.records);
    }));
    // With nothing sent, the waiting animation is ended here rather than left to a reply.
    if (!sent) {
        MVTPublicMethod::stopWaitAnimation(view());
        subjectGridBanner(shell::NetworkMessageNoNetwork);
    }
}

void MVTHomeworkViewController::subjectsArrived(std::optional<std::vector<Subject>> subjects) {
    if (!subjects) {
        // It failed, or the answer was no list.
        MVTPublicMethod::stopWaitAnimation(view());
        subjectGridBanner(shell::NetworkMessageBusy);
        return;
    }
    // Back to zero first, because reloadIconView counts the dots upwards; otherwise a refresh
    // would add to the old count.
    unreadC_ = 0;
    if (subjects->empty()) {
        MVTPublicMethod::stopWaitAnimation(view());
        // A first list with no subject says so rather than leaving the screen blank.
        if (subjectButtons().empty()) showNODataLabel(true);
        return;
    }
    showNODataLabel(false);
    // The parameter is this method's own copy of the records, so they can be moved out of it.
    subjectsArr_ = std::move(*subjects);
    reloadIconView();
}

// Empties the records at once but leaves the buttons alone, so the old grid stays visible until
// reloadIconView replaces it.
void MVTHomeworkViewController::refreshList() {
    subjectsArr_.clear();
    getHomeworkData();
}

void MVTHomeworkViewController::reloadIconView() {
    MVTPublicMethod::stopWaitAnimation(view());
    // The grid is rebuilt from nothing; without this a refresh would lay new buttons over the old.
    scrollView_->removeAllSubviews();
    auto weak = weakAs<MVTHomeworkViewController>();
    int i = 0;
    for (const auto& subject : subjectsArr_) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        // Columns start at 12, 112 and 212 once the half is cut off. The fifth subject has i = 4,
        // so column 1 and row 1: x = 112, y = 115.
        const double x = std::trunc((i % 3) * 100 + 12.5);
        const double y = (i / 3) * 105 + 10;
        button->setFrame({x, y, 95, 95});
        button->setBackgroundColor(Color::whiteColor());
        button->setImage(Image::imageNamed("suibi"));
        button->setImageEdgeInsets({15, 30, 45, 30});
        button->setTitle(subject.name);
        button->setTitleEdgeInsets({60, -70, 10, 0});
        button->titleLabel()->setFont(Font::boldSystemFontOfSize(16));
        button->setTitleColor(Color::darkGray());
        // The id travels here; toShowSelectedHomework reads it back for the list.
        button->setAccessibilityHint(subject.id);
        button->setShadow({Color::lightGray(), {0, 0.3}, 3, 0.2});
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toShowSelectedHomework(static_cast<Button&>(control));
        });
        if (subject.isNew) {
            auto dot = std::make_shared<View>(Rect(70, 10, 10, 10));
            dot->setBackgroundColor(Color::red());
            dot->setBorderColor(Color::red());
            dot->setBorderWidth(0.5);
            dot->setCornerRadius(5.2);
            dot->setClipsToBounds(true);
            dot->setTag(kDotTag);
            // Lets a touch on the dot reach the button beneath.
            dot->setUserInteractionEnabled(false);
            button->addSubview(dot);
            ++unreadC_;
        }
        scrollView_->addSubview(button);
        ++i;
    }
    // Rounds up to whole rows: 7 subjects give (7 + 2) / 3 = 3 rows and a height of 3 * 105 + 10 =
    // 325.
    const int rows = (static_cast<int>(subjectsArr_.size()) + 2) / 3;
    scrollView_->setContentSize({view()->frame().width(), rows * 105.0 + 10});
}

// Picks the buttons out of the scroll view's children by type, and gives an empty list before
// viewDidLoad has made the scroll view.
std::vector<std::shared_ptr<Button>> MVTHomeworkViewController::subjectButtons() const {
    std::vector<std::shared_ptr<Button>> buttons;
    if (!scrollView_) return buttons;
    for (const auto& view : scrollView_->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(view)) buttons.push_back(button);
    return buttons;
}

void MVTHomeworkViewController::toShowSelectedHomework(Button& button) {
    // The dot is removed as it is counted, so a second tap on the same subject does not count
    // again. With two dots, the first tap takes unreadC_ to 1 and the second to 0, which clears
    // the flag and posts "markUpside".
    if (auto dot = button.viewWithTag(kDotTag)) {
        dot->removeFromSuperview();
        if (--unreadC_ == 0) {
            MVTAccount::sharedInstance().setNewHM(false);
            NotificationCenter::defaultCenter().postNotification("markUpside");
        }
    }
    auto list = std::make_shared<MVTHomeworkListViewController>();
    list->setSubjectId(button.accessibilityHint());
    list->setTitle(button.currentTitle());
    if (navigationController()) navigationController()->pushViewController(list, true);
}

void MVTHomeworkViewController::addNewHM() {
    auto composer = std::make_shared<MVTAddHWViewController>();
    presentViewController(myNavigationController::withRoot(composer), true);
    view()->setUserInteractionEnabled(true);
}

void MVTHomeworkViewController::goback() {
    // Also ends the page view begun in viewDidLoad and gives up the publish observer.
    dismissViewController(true);
    StatisticsKit::shared().endLogPageView(kPageName);
    publishObserver_.reset();
}

// The label is made on first need and afterwards only hidden or shown; hiding it before then does
// nothing.
void MVTHomeworkViewController::showNODataLabel(bool show) {
    if (!show) {
        if (noDataLabel_) noDataLabel_->setHidden(true);
        return;
    }
    if (!noDataLabel_) {
        noDataLabel_ = std::make_shared<Label>(Rect(0, 0, view()->frame().width(), 200));
        noDataLabel_->setTag(kNoDataTag);
        noDataLabel_->setTextAlignment(TextAlignment::Center);
        noDataLabel_->setTextColor(Color::gray());
        noDataLabel_->setBackgroundColor(Color::clear());
        noDataLabel_->setText(localized("暂无作业数据"));
        view()->addSubview(noDataLabel_);
    }
    noDataLabel_->setHidden(false);
}

// The button index is ignored: a teacher stays and sees the empty label, while other roles leave
// the screen.
void MVTHomeworkViewController::alertViewClickedButtonAtIndex(AlertView&, long) {
    if (homework::currentRole() == "teacher")
        showNODataLabel(true);
    else
        goback();
}
