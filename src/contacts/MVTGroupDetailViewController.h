#pragma once

// The group profile "群资料", pushed onto a group chat's stack: the name, the member count
// with a strip of avatars, the viewer's message setting and, in a group users made
// themselves (field id 3), renaming, adding members and leaving or dismissing by the
// viewer's rank. The members row opens the member list with its management.

#include "contacts/ContactsStore.h"
#include "core/GroupMember.h"
#include "shell/ViewViewController.h"
#include "core/Routes.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class Label;
class ProgressHUD;
class View;
}  // namespace platform

class MVTGongGaoViewController;
class MVTGroupPhotosViewController;
class MVTGroupFilesViewController;

class MVTGroupDetailViewController : public ViewViewController, public platform::AlertViewDelegate {
public:
    MVTGroupDetailViewController();
    ~MVTGroupDetailViewController() override;
    std::string className() const override { return "MVTGroupDetailViewController"; }

    static constexpr long kRenameAlertTag = 222;
    static constexpr long kLeaveAlertTag = 111;
    static constexpr long kSettingSheetTag = 333;
    static constexpr std::size_t kNameLimit = 16;
    static constexpr double kSettingTimeout = 30;
    static constexpr double kLeaveTimeout = 30;
    static constexpr double kAvatarStep = 48;

    // ---- Set by the opener before the view loads
    const std::string& groupId() const { return groupId_; }
    void setGroupId(const std::string& id) { groupId_ = id; }
    // The field id; "3" is a user group.
    const std::string& groupType() const { return groupType_; }
    void setGroupType(const std::string& type) { groupType_ = type; }

    // ---- State
    // The store's profile of the group as the page last drew it (null before one came).
    std::shared_ptr<const GroupProfile> groupProfile() const { return profile_; }
    const std::string& userType() const { return userType_; }
    bool isUserGroup() const { return isUserGroup_; }
    bool isLoadIng() const { return isLoadIng_; }
    const std::string& groupNameString() const { return groupNameString_; }
    std::shared_ptr<platform::Label> groupNameLabel() const { return groupNameLabel_; }
    std::shared_ptr<platform::Label> groupNewsSettingSelect() const { return groupNewsSettingSelect_; }
    std::shared_ptr<platform::ProgressHUD> HUD() const { return waitingOverlay(); }
    std::shared_ptr<MVTGongGaoViewController> gongGaoViewController() const { return gongGaoViewController_; }
    std::shared_ptr<MVTGroupPhotosViewController> groupPhotosViewController() const { return groupPhotosViewController_; }
    std::shared_ptr<MVTGroupFilesViewController> groupFilesViewController() const { return groupFilesViewController_; }

    // ---- Operations
    void viewDidLoad() override;
    void netGetData();
    void goback();
    void initAllView();
    // The row of the announcement, album and file entries; the composed page has none,
    // so nothing places it.
    std::shared_ptr<platform::View> initFileAndPhotoView();
    void changeGroupName();
    void makeSureToChange(const std::string& name);
    void showSelect();
    void tosetNewsGet(int value);
    void outOfThisGroup();
    void sureOutOfThisGroup();
    void showMembers();
    void addMembers();
    void goGonggao();
    void goPhotos();
    void goFiles();
    void showHUDWithBool(bool show);

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, long index) override;

    // The text of a message setting value, "" for a value outside 0..2.
    static std::string settingText(std::optional<int> value);
    // How many avatars the strip shows.
    int avatarLimit() const;

private:
    void initGroupNameView(double& y);
    void initGroupMemberView(double& y);
    void initGroupNewsSettingView(double& y);
    void initUserAction();
    void layoutSettingValue(const std::string& text);
    void showRenameAlert(const std::string& title, const std::string& message, const std::string& text);
    // A rename the service took: the profile's label while it lives and the title of the
    // chat at the front of its stack (the store tells the group lists).
    static void renamed(const std::shared_ptr<MVTGroupDetailViewController>& profile,
                        const std::shared_ptr<platform::ViewController>& front, const std::string& name);
    std::string barText() const;
    // The store's change of the user's message setting of this group: the row shows it.
    // What the page shows of its group changed in the store.
    void groupChanged(const ContactsChange& change);
    // Draws the store's profile of the group.
    void showProfile(std::shared_ptr<const GroupProfile> profile);
    // The viewer's rank as the group's member list tells it, when the profile did not: the
    // list the store holds, else the list asked for once (the page is drawn again when it
    // tells the rank).
    void rankFromMembers();

    std::string groupId_, groupType_;
    std::shared_ptr<const GroupProfile> profile_;
    // The viewer's member type ("2" creator, "1" administrator, another number an ordinary
    // member); empty while no reply has told it: then neither leaving nor dismissing is
    // offered, since the service takes the leave request of the creator as a dismissal.
    std::string userType_;
    // The member list asked for the viewer's rank, held while the page lives.
    std::shared_ptr<const GroupMemberList> rankMembers_;
    bool askedMembers_ = false;
    bool isUserGroup_ = false;
    bool isLoadIng_ = false;
    std::string groupNameString_;
    std::shared_ptr<platform::Label> groupNameLabel_;
    std::shared_ptr<platform::Label> groupNewsSettingSelect_;
    std::shared_ptr<platform::View> settingRow_;
    bool settingRunning_ = false;
    std::shared_ptr<MVTGongGaoViewController> gongGaoViewController_;
    std::shared_ptr<MVTGroupPhotosViewController> groupPhotosViewController_;
    std::shared_ptr<MVTGroupFilesViewController> groupFilesViewController_;
    std::shared_ptr<void> contactsChanges_;
};
