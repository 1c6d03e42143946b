/*
 * Collects a video path, a description and a course id, then hands them to LessonUploadStore. The
 * path arrives through setMicroAssetWith, the text stays in the text view until submission, and
 * the course picker answers through whichCourseSelectdWith. toSubmitMicroView stops when no course
 * is set; otherwise it fills the store and pushes the status screen. The keyboard notifications
 * show, place and hide one shared button, and both ways out, submitting and confirmed cancelling,
 * drop those observers first.
 */
#include "microlessons/MVTUploadForm.h"

#include "microlessons/MVTUploadStatus.h"
#include "core/InternationalControl.h"
#include "microlessons/LessonUploadStore.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TextView.h"

using namespace platform;

namespace {

const Color kFormAccent = Color::rgba(0.38, 0.78, 0.976);
const Color kFormGrey = Color::white(0.333);
const Color kFormPanel = Color::rgb255(249, 253, 248);

}  // namespace

void MVTUpMicroInfoViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    setTitle(localized("上传微课"));
    // Every handler locks this weak reference first, so a tap or notification that comes after the
    // screen is gone does nothing.
    auto weak = weakAs<MVTUpMicroInfoViewController>();
    auto barButton = [&](const char* title, std::function<void(MVTUpMicroInfoViewController&)> action) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({0, 0, 44, 44});
        button->setBackgroundColor(Color::clear());
        button->setTitle(localized(title));
        button->setTitleColor(kFormAccent);
        button->titleLabel()->setFont(Font::systemFontOfSize(14));
        button->addTarget(ControlEventTouchUpInside, [weak, action](Control&) {
            if (auto self = weak.lock()) action(*self);
        });
        return button;
    };
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(barButton("取消", [](auto& s) { s.goBack(); })));
    navigationItem().setRightBarButtonItem(
        BarButtonItem::withCustomView(barButton("上传", [](auto& s) { s.toSubmitMicroView(); })));
    // Only the store's copy is reset here. nowCourseId_ starts as an unset optional, and that is
    // the one toSubmitMicroView tests.
    LessonUploadStore::shared().setSelectedCourseId("");
    initAllView();
    createDoneBtn();
    // Observe only after initAllView and createDoneBtn: the handlers use doneBtn_ and detailsLa_
    // without a null check.
    auto& center = NotificationCenter::defaultCenter();
    keyboardShowToken_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    });
    keyboardHideToken_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillHidden(n);
    });
}

void MVTUpMicroInfoViewController::initAllView() {
    const double width = Screen::mainScreen().bounds().width();
    detailsTextView_ = std::make_shared<TextView>(Rect(0, 10, width, 110));
    detailsTextView_->setBackgroundColor(kFormPanel);
    detailsTextView_->setTextColor(kFormGrey);
    detailsTextView_->setFont(Font::systemFontOfSize(16));
    view()->addSubview(detailsTextView_);
    // A hint laid over the text view, 10 points below its top edge. keyboardWillShow hides it.
    detailsLa_ = std::make_shared<Label>(Rect(5, 20, width - 10, 20));
    detailsLa_->setBackgroundColor(Color::clear());
    detailsLa_->setTextColor(Color::lightGray());
    detailsLa_->setFont(Font::systemFontOfSize(16));
    detailsLa_->setText(localized("为这段微课写一个描述吧！"));
    // With interaction off, a tap on the hint reaches the text view beneath and starts editing.
    detailsLa_->setUserInteractionEnabled(false);
    view()->addSubview(detailsLa_);
    // The lines at 10 and 120 edge the text view (10 + 110 = 120); those at 160 and 200 edge the
    // course row (160 + 40 = 200).
    for (double y : {10.0, 120.0, 160.0, 200.0}) {
        auto line = std::make_shared<ImageView>(Rect(0, y, width, 0.3));
        line->setImage(Image::imageNamed("line1"));
        view()->addSubview(line);
    }
    classBtn_ = Button::buttonWithType(ButtonType::Custom);
    classBtn_->setFrame({0, 160, width, 40});
    classBtn_->setBackgroundColor(kFormPanel);
    classBtn_->setImage(Image::imageNamed("rightArrow.png"));
    // The insets squeeze the arrow to the right end of the row: on a 320-point width the left
    // inset is 310 and the right 4, leaving 6 points across, and 40 - 15 - 15 = 10 points down.
    classBtn_->setImageEdgeInsets({15, width - 10, 15, 4});
    auto weak = weakAs<MVTUpMicroInfoViewController>();
    classBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSelectClass();
    });
    const std::string to = localized("上传到") + "：";
    // The width is measured from the localized text in the label's own font size, so a longer
    // translation still fits its label.
    auto toLabel = std::make_shared<Label>(Rect(5, 10, TextMeasure::sizeWithFont(to, Font::systemFontOfSize(16)).width, 20));
    toLabel->setBackgroundColor(Color::clear());
    toLabel->setTextColor(kFormGrey);
    toLabel->setFont(Font::systemFontOfSize(16));
    toLabel->setText(to);
    // Both labels lie on classBtn_ and take no touches, so a tap anywhere on the row counts as a
    // tap on the button.
    toLabel->setUserInteractionEnabled(false);
    classBtn_->addSubview(toLabel);
    classLa_ = std::make_shared<Label>(Rect(70, 0, 230, 40));
    classLa_->setBackgroundColor(Color::clear());
    classLa_->setTextColor(kFormAccent);
    classLa_->setFont(Font::systemFontOfSize(16));
    classLa_->setTextAlignment(TextAlignment::Right);
    classLa_->setNumberOfLines(0);
    classLa_->setText(localized("请选择课程"));
    classLa_->setUserInteractionEnabled(false);
    classBtn_->addSubview(classLa_);
    view()->addSubview(classBtn_);
}

// Creates the button once, hidden. The frame given here is provisional, as keyboardWillShow sets
// the real place before showing it.
void MVTUpMicroInfoViewController::createDoneBtn() {
    if (doneBtn_) return;
    doneBtn_ = Button::buttonWithType(ButtonType::Custom);
    doneBtn_->setFrame({Screen::mainScreen().bounds().width() - 44, 0, 44, 40});
    doneBtn_->setBackgroundColor(Color::rgb255(216, 218, 222));
    doneBtn_->setTitle(localized("完成"));
    doneBtn_->setTitleColor(kFormGrey);
    doneBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    doneBtn_->setCornerRadius(2);
    doneBtn_->setClipsToBounds(true);
    auto weak = weakAs<MVTUpMicroInfoViewController>();
    doneBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toDoneKeyboard();
    });
    view()->addSubview(doneBtn_);
    doneBtn_->setHidden(true);
}

// Keeps the path for toSubmitMicroView and shows the thumbnail 10 points below the last line;
// nothing reaches the store yet. The view is 100 points square because addVideoBadge draws at
// fixed positions for that size.
void MVTUpMicroInfoViewController::setMicroAssetWith(const std::string& assetPath) {
    nowAsset_ = assetPath;
    auto thumbnail = std::make_shared<ImageView>(Rect(10, 210, 100, 100));
    thumbnail->setBackgroundColor(Color::rgb255(242, 242, 242));
    thumbnail->setClipsToBounds(true);
    thumbnail->setBorderColor(Color::whiteColor());
    thumbnail->setBorderWidth(0.5);
    uploadstatus::showVideoThumbnail(*thumbnail, assetPath);
    uploadstatus::addVideoBadge(*thumbnail);
    view()->addSubview(thumbnail);
}

// Uses the keyboard's end frame, where it will come to rest, to place the button above it. On a
// 320 by 480 screen with a 216-point keyboard the button goes to x = 320 - 44 = 276 and y = 480 -
// 102 - 216 = 162.
void MVTUpMicroInfoViewController::keyboardWillShow(const Notification& notification) {
    const double keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey).height();
    const Rect screen = Screen::mainScreen().bounds();
    // Removing and adding the button again brings it in front of views added since, such as the
    // thumbnail.
    doneBtn_->removeFromSuperview();
    view()->addSubview(doneBtn_);
    doneBtn_->setFrame({screen.width() - 44, screen.height() - 102 - keyboard, 44, 40});
    doneBtn_->setHidden(false);
    detailsLa_->setHidden(true);
}

void MVTUpMicroInfoViewController::keyboardWillHidden(const Notification&) { doneBtn_->setHidden(true); }

// Giving up focus closes the keyboard, and the hide notification that follows hides the button, so
// it needs no hiding here.
void MVTUpMicroInfoViewController::toDoneKeyboard() { detailsTextView_->resignFirstResponder(); }

// The picker's answer. An empty id leaves the earlier choice in place, so nowCourseId_ is either
// unset or a real id, and toSubmitMicroView need only test whether it is set.
void MVTUpMicroInfoViewController::whichCourseSelectdWith(const std::string& courseId, const std::string& courseName) {
    if (!courseId.empty()) {
        nowCourseId_ = courseId;
        LessonUploadStore::shared().setSelectedCourseId(courseId);
    }
    classLa_->setText(courseName);
}

void MVTUpMicroInfoViewController::toSelectClass() {
    auto picker = std::make_shared<MVTTeacherCourseViewController>();
    picker->setDelegate(weakAs<MVTTeacherCourseViewDelegate>());
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

// Needed on submitting too: the form stays on the navigation stack under the status screen and
// would otherwise go on reacting to the keyboard there.
void MVTUpMicroInfoViewController::stopObservingKeyboard() {
    keyboardShowToken_.reset();
    keyboardHideToken_.reset();
}

void MVTUpMicroInfoViewController::toSubmitMicroView() {
    // Without a course nothing is stored and the observers stay, so the user can go on editing
    // after closing the alert.
    if (!nowCourseId_) {
        lastAlert_ = AlertView::make(localized("请选择课程"), "", {}, localized("知道了"));
        lastAlert_->show();
        return;
    }
    stopObservingKeyboard();
    LessonUploadStore& queue = LessonUploadStore::shared();
    // The course and description go into the store before GetUpMicroAssetWith, which is passed
    // only the path. The status screen comes last because its viewDidLoad reads the video's path
    // from the same store.
    queue.setSelectedCourseId(*nowCourseId_);
    queue.setMicroDetailsStr(detailsTextView_->text());
    queue.GetUpMicroAssetWith(nowAsset_);
    auto status = std::make_shared<MVTSubmitMicroViewController>();
    if (auto navigation = navigationController()) navigation->pushViewController(status, true);
}

// Only asks. The form is left in alertViewClickedButtonAtIndex, once the user has confirmed.
void MVTUpMicroInfoViewController::goBack() {
    lastAlert_ = AlertView::make(localized("是否取消上传？"), "", weakAs<AlertViewDelegate>(), localized("否"),
                                 {localized("是")});
    lastAlert_->setTag(kLeaveAlertTag);
    lastAlert_->show();
}

// Index 0 is 否 and index 1 is 是. The alert about the missing course has no delegate, so its button
// does not arrive here.
void MVTUpMicroInfoViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kLeaveAlertTag && index == 1) tureToGoBack();
}

void MVTUpMicroInfoViewController::tureToGoBack() {
    stopObservingKeyboard();
    if (auto navigation = navigationController()) navigation->popViewController(true);
}
