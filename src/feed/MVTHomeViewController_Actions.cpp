// The home feed's answers to its post cells and to the detail screen: praise, votes,
// copying, comments, the detail screen, people and links. Each change reaches the service
// first, then the row's dictionary and the user's cached copy. Replies find their post by
// its id, since the list may have changed while they were on their way.

#include "feed/MVTHomeViewController.h"

#include "parts/FeedListParts.h"
#include "feed/MVTPersonCell.h"
#include "parts/PostRecord.h"
#include "account/MVTInterClassViewController.h"
#include "shell/ScreenOpeners.h"

#include "core/InternationalControl.h"
#include "shell/MVTWebViewController.h"
#include "shell/AppTabBar.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"

using namespace platform;

bool MVTHomeViewController::needsClass() {
    if (!MVTPublicMethod::isUnClassId()) return false;
    MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
    return true;
}

void MVTHomeViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kDeleteAlertTag) {
        if (index == 1) toDeleteDynamicWith(DynamicId_, deleteIndex_);
        return;
    }
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

void MVTHomeViewController::postRemoved() {
    if (table_) table_->reloadData();
}

// ---- The detail screen

void MVTHomeViewController::toPresent(const std::shared_ptr<ViewController>& screen) {
    presentViewController(myNavigationController::withRoot(screen), true);
}

// ---- People and links

void MVTHomeViewController::chooseNamed(const Person& user) {
    if (user.role == "system") return;
    auto space = shell::openTimeSpace(user);
    if (!space) return;
    toPresent(space);
}

void MVTHomeViewController::sendLinkWith(const std::string& url, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    page->setIsFromHomeView(true);
    toPresent(page);
    page->reloadUrlWith(url, title);
}
