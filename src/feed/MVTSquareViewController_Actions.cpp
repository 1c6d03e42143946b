// The school circle's answers to its post cells, the action sheet, the detail screen and
// the forward screen, and its voices. Every change reaches the service first and then the
// row's dictionary only (there is no cached copy here). Replies find their post by id,
// since the list may have changed while they were on their way. Screens to show go to the
// home, which presents them.

#include "feed/MVTSquareViewController.h"

#include "parts/FeedListParts.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "parts/PostRecord.h"
#include "details/PostReport.h"

#include "core/InternationalControl.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"

using namespace platform;

// ---- Action sheet

void MVTSquareViewController::showSquareSelectedWhichWith(long long answer) {
    // A sheet of kind 2 deletes on the second, third or fifth button only.
    answerSheet(answer, false);
}

void MVTSquareViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kDeleteAlertTag && index == 1) toDeleteDynamicWith(DynamicId_, deleteIndex_);
}

void MVTSquareViewController::reportWithWeb() {
    if (auto home = delegate()) home->reportWithWebView(postReportAddress(reportedPost(), userId()));
}

void MVTSquareViewController::showScreen(const std::shared_ptr<ViewController>& screen) {
    if (auto home = delegate()) home->toPresent(screen);
}

void MVTSquareViewController::showTurnSuccessWith(const std::string& text) {
    feedlist::showTurnToast(showTurnLa_, *view(), table_ ? table_->frame().maxY() : view()->bounds().height(), text);
}

// ---- List changes

void MVTSquareViewController::postRemoved() { initSquareTable(); }

void MVTSquareViewController::synchronousDeleteFormSquare() { initSquareTable(); }

// ---- Copying, files, links, people

void MVTSquareViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                   const std::string& type) {
    // The home's files and overlay: one cache of attachments, one download at a time.
    if (auto home = delegate()) home->toDownLoadAttachWith(resourceId, name, type);
}

void MVTSquareViewController::sendLinkWith(const std::string& url, const std::string& title) {
    if (auto home = delegate()) home->sendLinkWith(url, title);
}

void MVTSquareViewController::chooseNamed(const Person& user) {
    if (auto home = delegate()) home->chooseNamed(user);
}

// ---- The detail screen

void MVTSquareViewController::toPresentNowAudioPlayView() { toPresentViewWith(voiceRow()); }

void MVTSquareViewController::toStopSquareAudioPlay() { voiceStopped(); }

void MVTSquareViewController::toShowSquareProgress(const Notification& notification) {
    showVoiceProgress(notification);
}
