// The home feed's post action sheet: the tab bar shows the sheet this screen asks for and
// posts the chosen answer back; the screen opens the post, deletes it after a
// confirmation, forwards it or shows the service's report page. A screen being replaced
// (isSetNil) ignores the answers.

#include "feed/MVTHomeViewController.h"

#include "parts/PostRecord.h"
#include "details/PostReport.h"

#include "shell/InternationalControl.h"
#include "shell/MVTReportViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/ServiceAddress.h"

using namespace platform;

void MVTHomeViewController::showSelectedWhichWith(const Notification& notification) {
    if (isSetNil_) return;
    // A sheet of kind 2 deletes on any button but the first.
    answerSheet(integerValue(textOf(notification.object)), true);
}

void MVTHomeViewController::postDeleted(const std::string& postId, const Json& deleted) {
    NotificationCenter::defaultCenter().postNotification(kSynchronousDeleteFormSquare, deleted);
    MVTtirraDataBase::deleteDynamicWith(userId(), postId);
}

void MVTHomeViewController::toForward(const std::shared_ptr<ViewController>& screen) {
    presentViewController(myNavigationController::withRoot(screen), true);
}

void MVTHomeViewController::reportWithWeb() {
    showReportPage(postReportAddress(reportedPost(), userId()));
}

void MVTHomeViewController::reportWithWebView(const std::string& address) {
    if (needsClass()) return;
    showReportPage(address);
}

void MVTHomeViewController::showReportPage(const std::string& address) {
    auto report = std::make_shared<MVTReportViewController>();
    report->setATag(1);
    presentViewController(report, true);
    report->loadRegister(address);
    report->setNewTitle(localized("举报"));
}
