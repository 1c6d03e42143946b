// The home feed's post action sheet: the list shows the sheet and hears the chosen
// answer; the screen opens the post, deletes it after a confirmation, forwards it or shows
// the service's report page. A screen being replaced (isSetNil) ignores the answers.

#include "feed/MVTHomeViewController.h"

#include "parts/PostRecord.h"
#include "details/PostReport.h"

#include "core/InternationalControl.h"
#include "shell/MVTReportViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

using namespace platform;

void MVTHomeViewController::showSelectedWhichWith(long long answer) {
    if (isSetNil_) return;
    // A sheet of kind 2 deletes on any button but the first.
    answerSheet(answer, true);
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
