/*
 * Shows one handed-in answer as a scrolling page of attachments, with a header naming the pupil
 * when the opener supplied the record. Loading the view builds the scroll view and the attachment
 * list, then either draws the supplied record or requests the user's own. Both ways end in
 * reloadDataWith, which needs those two objects to exist.
 */
#include "homework/MVTNHWAnswerInfoViewController.h"

#include "core/ServiceAddress.h"
#include "core/Records.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

using namespace platform;

void MVTNHWAnswerInfoViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    setTitle(localized("提交内容"));
    auto weak = weakAs<MVTNHWAnswerInfoViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    const Rect screen = Screen::mainScreen().bounds();
    contentScrol_ = std::make_shared<ScrollView>(Rect(0, 0, screen.width(), screen.height() - 64));
    contentScrol_->setBackgroundColor(Color::clear());
    view()->addSubview(contentScrol_);
    attachments_ = HomeworkAttachmentList::make(weakAs<ViewController>(), weakAs<AlertViewDelegate>());
    attachments_->setScrollView(contentScrol_);
    // The opener must set the record before the view loads, since its presence here picks the
    // mode. The flag is raised first because reloadDataWith reads it; a record fetched later
    // leaves it false, so no header is drawn.
    if (infoDic_) {
        isTeacher_ = true;
        reloadDataWith(*infoDic_);
    } else {
        getInfoData();
    }
}

void MVTNHWAnswerInfoViewController::getInfoData() {
    auto weak = weakAs<MVTNHWAnswerInfoViewController>();
    const auto request = HomeworkReads::loadOwnAnswer(hwId_, [weak](const HomeworkRead<HandIn>& read) {
        auto self = weak.lock();
        if (!self) return;
        // Taken down before the records are checked, so a failed read does not leave the overlay
        // up.
        self->showWaitingOverlay(false);
        // Any other shape is no answer: the screen stays empty, as after a failure.
        if (!read.records) return;
        self->infoDic_ = read.records;
        self->reloadDataWith(*self->infoDic_);
    });
    if (request) showWaitingOverlay(true);
}

void MVTNHWAnswerInfoViewController::reloadDataWith(const HandIn& info) {
    // Attachments start at 5 without a header and at 55 below one.
    double y = 5;
    if (isTeacher_) {
        auto& header = *contentScrol_;
        homework::addSubmissionViews(header);
        auto avatar = std::static_pointer_cast<ImageView>(header.viewWithTag(11));
        // A picture handed over by the opener saves the download. Otherwise the default face shows
        // at once and stays if no image arrives; the weak reference lets the view go meanwhile.
        if (faceImage_) {
            avatar->setImage(faceImage_);
        } else {
            avatar->setImage(Image::imageNamed("default_user"));
            const std::string& uid = info.uid;
            avatar->setAccessibilityValue(uid);
            std::weak_ptr<ImageView> weakAvatar = avatar;
            homework::loadPictureInBackground(ServiceAddress::avatarUrl(uid),
                                              [weakAvatar](std::shared_ptr<Image> image) {
                                                  auto view = weakAvatar.lock();
                                                  if (view && image) view->setImage(image);
                                              });
        }
        const std::string& name = info.name;
        std::static_pointer_cast<Label>(header.viewWithTag(12))->setText(name);
        // The two parts are joined without a space, so the name "Anna" gives "Anna的作业" where the
        // text is untranslated.
        setTitle(homework::fill("%@%@", {name, localized("的作业")}));
        homework::setSubmissionClass(header, info.className);
        std::static_pointer_cast<Label>(header.viewWithTag(14))->setText(shell::getDateWith(info.dateline));
        std::static_pointer_cast<Label>(header.viewWithTag(15))
            ->setText(homework::fill("%d %@", {std::to_string(info.fileCount), localized("附件")}));
        y = 55;
    }
    attachments_->splitResources(info.files);
    attachments_->layoutFrom(y);
}

void MVTNHWAnswerInfoViewController::goback() {
    attachments_->leave();
    if (auto stack = navigationController()) stack->popViewController(true);
}
