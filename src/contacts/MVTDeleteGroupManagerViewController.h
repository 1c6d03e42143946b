#pragma once

// The administrators of a user group, each with a "取消管理员" button that takes the rank
// away after a confirmation. Starts from the administrators it was given and follows the
// store's member list of the group; every removal tells the member list below to reload.

#include "core/GroupMember.h"
#include "shell/ViewViewController.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class myTableView;

namespace platform {
class Button;
class ProgressHUD;
}  // namespace platform

class MVTDeleteGroupManagerViewController : public ViewViewController,
                                            public platform::TableViewDataSource,
                                            public platform::TableViewDelegate,
                                            public platform::AlertViewDelegate {
public:
    std::string className() const override { return "MVTDeleteGroupManagerViewController"; }

    static constexpr double kRowHeight = 60;

    void setGroupId(const std::string& id) { groupId_ = id; }
    const std::string& groupId() const { return groupId_; }
    void setManagers(std::vector<std::shared_ptr<const GroupMember>> managers) { managers_ = std::move(managers); }
    const std::vector<std::shared_ptr<const GroupMember>>& managers() const { return managers_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }

    void viewDidLoad() override;
    void deleteGroupManager(platform::Button& button);
    void sureToDelete(int row);
    void showHUDWithBool(bool show);

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    std::string groupId_;
    std::vector<std::shared_ptr<const GroupMember>> managers_;
    // The contacts store's changes, while the screen's view lives.
    std::shared_ptr<void> contactsChanges_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<platform::ProgressHUD> hud_;
};
