/*
 * Puts the notice screens over the view controller a caller hands in, each as the root of a new
 * navigation controller. The Apps entry chooses by account state, first the class check and then
 * the role, while the messages entry leaves the choice to its caller. Both end in the same two
 * helpers for list and picker. The join alert is answered later, through a delegate object kept
 * between calls.
 */
#include "notices/NoticeScreens.h"

#include "notices/AllClassViewController.h"
#include "notices/MVTNewsCenterViewController.h"
#include "notices/NoticeShared.h"
#include "notices/NotiViewController.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"

using namespace platform;

namespace notices {

namespace {

// Answers the join-a-class alert raised by the launcher for the screen that raised it.
class NoticeJoinAnswer : public AlertViewDelegate {
public:
    explicit NoticeJoinAnswer(std::weak_ptr<ViewController> from) : from_(std::move(from)) {}
    void alertViewClickedButtonAtIndex(AlertView& alert, long index) override {
        if (auto from = from_.lock()) MVTInterClassViewController::answerJoinClassAlert(*from, alert, index);
    }

private:
    // Weak because the answer object outlives its alert: a strong pointer would keep a closed
    // screen in memory until the next alert. A press after the screen has gone does nothing.
    std::weak_ptr<ViewController> from_;
};

void presentList(ViewController& from, const std::optional<NoticeClass>& classDic) {
    auto list = NotiViewController::initWithClassDic(classDic);
    list->setFromWhere(false);
    from.presentViewController(myNavigationController::withRoot(list), true);
}

void presentPicker(ViewController& from) {
    from.presentViewController(myNavigationController::withRoot(std::make_shared<AllClassViewController>()), true);
}

}  // namespace

void presentNoticesFromApps(ViewController& from) {
    if (MVTPublicMethod::isUnClassId()) {
        // The alert holds its delegate weakly: the latest answer object lives until the next.
        static std::shared_ptr<NoticeJoinAnswer> answer;
        // `from` must be owned by a shared_ptr, otherwise this pointer is empty and the answer is
        // dropped.
        answer = std::make_shared<NoticeJoinAnswer>(from.weak_from_this());
        MVTInterClassViewController::showJoinClassAlert(answer);
        return;
    }
    // An account without a role gives an empty string and so reaches the picker.
    const std::string role = currentRole();
    if (role == "student" || role == "parent") {
        MVTAccount::sharedInstance().setNewNoti(false);
        presentList(from, std::nullopt);
        NotificationCenter::defaultCenter().postNotification(AllClassViewController::kMarkUpside);
        return;
    }
    presentPicker(from);
}

void presentNoticesFromMessages(ViewController& from, bool list, const std::string& classId) {
    if (list) {
        presentList(from, NoticeClass::named(classId, localized("班级通知")));
        return;
    }
    presentPicker(from);
}

void presentCourseCentre(ViewController& from) {
    from.presentViewController(myNavigationController::withRoot(std::make_shared<MVTNewsCenterViewController>()), true);
}

}  // namespace notices
