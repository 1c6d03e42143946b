#pragma once

// The member picker: the contact list (or, for notices, the user's classes) with check
// marks, a strip of the people picked, and a "确定(n)" button whose action depends on the
// mode:
//   "groupNew"  create a group with the picked people, then open its chat
//   "groupAdd"  add the picked people to the group `groupId`
//   "chatNew"   pick the one person a message is forwarded to (`forwardDictionary`)
//   "notic"     pick the receivers of a class notice: whole classes or single members,
//               told by the notification "reloadDataForReceivers", not to the delegate
// Openers set the mode and what it needs before the view loads; see the setters.

#include "contacts/ClassReceivers.h"
#include "contacts/MVTLinkManListViewController.h"
#include "contacts/PickedPeople.h"
#include "core/MessageRecord.h"
#include "shell/AllListDelegate.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ScrollView;
}

class MVTSelectMemberViewController : public MVTLinkManListViewController {
public:
    MVTSelectMemberViewController();
    ~MVTSelectMemberViewController() override;
    std::string className() const override { return "MVTSelectMemberViewController"; }

    static constexpr const char* kGroupNew = "groupNew";
    static constexpr const char* kGroupAdd = "groupAdd";
    static constexpr const char* kChatNew = "chatNew";
    static constexpr const char* kNotic = "notic";
    // Posted by the notice mode when the choice is confirmed, with the chosen receivers
    // (classes {"name", "id"}, people {"name", "uid", "role"}) as object.
    static constexpr const char* kReloadDataForReceivers = "reloadDataForReceivers";
    static constexpr const char* kAddNewManager = "addNewManager";
    static constexpr std::size_t kGroupCap = 100;
    static constexpr double kStripStep = 45;

    // ---- Set by the opener before the view loads
    const std::string& whereFrom() const { return whereFrom_; }
    void setWhereFrom(const std::string& mode) { whereFrom_ = mode; }
    const std::string& groupId() const { return groupId_; }
    void setGroupId(const std::string& id) { groupId_ = id; }
    // The ids of the group's members: shown as members already, never picked.
    const std::vector<std::string>& memberIds() const { return memberIds_; }
    void setMemberIds(std::vector<std::string> ids) { memberIds_ = std::move(ids); }
    void setIsNeedToLoadGroupData(bool on) { isNeedToLoadGroupData_ = on; }
    // The notice composer's receivers so far: whole classes (entries with an id) and members.
    const std::vector<ChosenEntry>& noticSelectedArray() const { return noticSelectedArray_; }
    void setNoticSelectedArray(std::vector<ChosenEntry> receivers) { noticSelectedArray_ = std::move(receivers); }
    // The message forwarded to the person picked (null: not forwarding).
    const std::shared_ptr<const ChatMessage>& forwardDictionary() const { return forwardDictionary_; }
    void setForwardDictionary(std::shared_ptr<const ChatMessage> message) { forwardDictionary_ = std::move(message); }
    void setForumId(const std::string& id) { forumId_ = id; }
    void setFieldId(const std::string& id) { fieldId_ = id; }
    // Kept as an opener sets it; the notice receivers are told by notification.
    void setDelegate(std::weak_ptr<AllListDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- State
    // The sections the picker draws: while people are picked (outside the notice mode) the
    // strip of them first, then the receiver list's sections, or in the notice mode the
    // classes (sections()).
    int sectionCount() const;
    std::string titleOfSection(int section) const { return sectionTitle(section); }
    // The person of a row drawn; null for the strip and past the end.
    std::shared_ptr<const Contact> personAt(int section, int row) const;
    const std::vector<Person>& seleceedManagerArray() const { return selection_.people(); }
    // The person a message is forwarded to, once picked.
    const std::optional<Person>& selectDict() const { return selectDict_; }
    // The classes (by section of sections()) handed back whole.
    const std::vector<std::size_t>& selectedArrayIndex() const { return selectedArrayIndex_; }
    bool isSuccess() const { return isSuccess_; }
    std::shared_ptr<platform::ScrollView> selectedManagerView() const { return selectedManagerView_; }
    // The "确定(n)" button, nullptr while nothing is picked.
    std::shared_ptr<platform::Button> confirmButton() const { return confirmButton_; }

    // ---- Operations
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void getData() override;
    void initTitleView() override;
    void initSelectedView();
    void getGroupData();
    void getNewNoticReceivers();
    void dealWithDataArray(ClassReceivers classes);
    void groupClick(platform::Button& button);
    void addNewManager(const platform::Notification& notification);
    void addNewGroup();
    void addGroup();
    void bulkManage(const std::string& query);
    void createNewChat();
    void addReceivers();
    void goback() override;
    void showHUDWithBool(bool show);
    // Taps a row as the table would (tests and the search pick use it).
    void selectMember(int section, int row);

    void btnClick(platform::Button& button) override;
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void showNagView(bool show) override;
    void cancelSearchBar() override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // Whether the person with this uid is a member of the group already.
    bool isExistingMember(const std::string& uid) const;
    // Members of section `section` (as drawn) that are picked.
    int pickedCount(int section) const;

protected:
    // The receiver list's sections taken in: the sections open stay open.
    void sectionsTaken() override;
    std::string sectionTitle(int section) const override;

private:
    // The strip of picked people is drawn as the first section.
    bool hasStripSection() const;
    // The list's new-friends entry leads nobody to pick: the picker does not draw it (1 when
    // the list has one, in front).
    int hiddenEntries() const;
    // The section of sections() a section drawn shows; -1 for the strip.
    int listedSection(int section) const;
    // The people of section `listed` of sections() that are picked.
    int pickedIn(std::size_t listed) const;
    bool groupMode() const { return whereFrom_ == kGroupNew || whereFrom_ == kGroupAdd; }
    std::string modeTitle() const;
    void selectionChanged();
    static void showAlert(const std::string& title, const std::string& message, const std::string& button);
    std::shared_ptr<platform::View> stripHeader();

    // In the notice mode the class of each section.
    std::vector<SchoolClass> classes_;
    // The titles of the sections open, kept when the sections are read again.
    std::vector<std::string> openTitles_;
    std::string whereFrom_;
    std::string groupId_;
    std::string forumId_, fieldId_;
    std::weak_ptr<AllListDelegate> delegate_;
    std::vector<std::string> memberIds_;
    bool isNeedToLoadGroupData_ = false;
    // The chosen people; one person per uid, whatever name or role an opener gave them.
    PickedPeople selection_;
    std::vector<std::size_t> selectedArrayIndex_;
    std::vector<ChosenEntry> noticSelectedArray_;
    std::shared_ptr<const ChatMessage> forwardDictionary_;
    std::optional<Person> selectDict_;
    bool isSuccess_ = false;
    // The last group create's outcome was told not yet known: a later lookup that finds the
    // group made closes the picker.
    bool groupUnknown_ = false;
    // Hears the group of the draft made, also when a later lookup found it.
    std::shared_ptr<void> storeChanges_;
    bool noticLoading_ = false;
    std::shared_ptr<platform::ScrollView> selectedManagerView_;
    std::shared_ptr<platform::Button> confirmButton_;
    platform::ObserverToken addNewManagerToken_;
};
