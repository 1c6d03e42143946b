#include "files/MVTGroupFilesViewController.h"
#include "files/FileStore.h"
#include "core/Routes.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "store/StoreAction.h"
#include "shell/myTableView.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;

void MVTGroupFilesViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("群文件"));
    buildLibrary(0, Screen::mainScreen().bounds().height() - 104);
    auto weak = weakAs<MVTGroupFilesViewController>();
    fileChanges_ = FileStore::shared().observe([weak](const FileChange& change) {
        if (auto self = weak.lock()) self->fileChanged(change);
    });
}

std::string MVTGroupFilesViewController::forumUrl(const Route& route) const {
    return route.url({MVTAccount::sharedInstance().userId().value_or(""), forumId_, fieldId_});
}

void MVTGroupFilesViewController::leave() {
    if (auto stack = navigationController()) stack->popViewController(true);
}

bool MVTGroupFilesViewController::canEditRowAtIndexPath(TableView&, const IndexPath&) { return isManager(); }

void MVTGroupFilesViewController::commitEditingStyle(TableView&, TableViewCellEditingStyle style,
                                                     const IndexPath& indexPath) {
    if (style != TableViewCellEditingStyle::Delete || !isManager()) return;
    if (indexPath.section < 0 || static_cast<std::size_t>(indexPath.section) >= titleArray_.size()) return;
    const auto& files = section(titleArray_[static_cast<std::size_t>(indexPath.section)]);
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= files.size()) return;
    const auto& file = files[static_cast<std::size_t>(indexPath.row)];
    deleteFiles(textOf(file.resourceId), file.raw);
}

void MVTGroupFilesViewController::deleteFiles(const std::string& resourceId, const Json& listed) {
    // The service deletes whether or not the library is still open: the row goes from every
    // open library by the store's change, and the outcome is told wherever the user has
    // gone; a library opened again asks the service afresh.
    auto weak = weakAs<MVTGroupFilesViewController>();
    auto ended = [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showWaitingOverlay(false);
        if (!outcome.current) return;
        // No network and an outcome not yet known are told in the bottom banner.
        if (!outcome.done() && outcome.kind != StoreOutcome::Kind::Refused && store_action::tellNotDone(outcome)) return;
        AlertView::make(localized(outcome.done() ? "删除文件成功" : "删除文件失败"), "", {}, localized("我知道了"))->show();
        // The service's answer (or, after a lost one, its list) loads the first page again;
        // a removal no request could be made for changed nothing.
        if (self && !outcome.noAddress()) self->getDataObjects("");
    };
    showWaitingOverlay(true);
    FileStore::shared().removeGroupFile(forumId_, fieldId_, resourceId, listed, ended);
}

void MVTGroupFilesViewController::fileChanged(const FileChange& change) {
    if (change.kind == FileChange::Kind::Removed && change.forumId == forumId_) dropFile(change.resourceId);
}

void MVTGroupFilesViewController::dropFile(const std::string& resourceId) {
    FileStore::drop(*library_, resourceId);
    auto same = [&resourceId](const MVTFIleInfo& info) { return textOf(info.resourceId) == resourceId; };
    for (auto* files : {&todayArray_, &recWeekArray_, &earlierArray_, &allDataArray_})
        files->erase(std::remove_if(files->begin(), files->end(), same), files->end());
    titleArray_.clear();
    for (const char* key : {"today", "recWeek", "earlier"})
        if (!section(key).empty()) titleArray_.push_back(key);
    mytableview_->reloadData();
}
