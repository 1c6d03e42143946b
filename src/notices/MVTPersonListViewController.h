#pragma once

#include "notices/NoticeStore.h"
#include "parts/MemberSelection.h"
#include "shell/AllListDelegate.h"
#include "shell/ViewViewController.h"

#include "platform/Values.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class myTableView;

namespace platform {
class Button;
}  // namespace platform

// "添加接收人" for an administrator's school notice: the receivers' roles (教师, 家长, 学生)
// and the school's receiver groups in alphabetical sections with the table's section
// index. The back button confirms (both chosen), refuses (only one of them) or leaves
// (neither). A group counts as chosen by its id, whatever name the composer handed it in
// with. Pushed by the notice composer, answered through AllListDelegate.
class MVTPersonListViewController : public ViewViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    std::string className() const override { return "MVTPersonListViewController"; }
    static constexpr int kRoleButtonTag = 200;

    // initWithArray:selectedRoleArray: the receivers and roles (their labels) chosen so far.
    static std::shared_ptr<MVTPersonListViewController> initWithArray(const std::vector<ChosenEntry>& receivers,
                                                                      const std::vector<std::string>& roles);
    ~MVTPersonListViewController() override;

    void setDelegate(std::weak_ptr<AllListDelegate> delegate) { delegate_ = std::move(delegate); }

    void viewDidLoad() override;
    void initmytableview();
    void loadSelectRoleView();
    void netGetData();
    // The items whose "firstName" starts, in lower case, with the title's letter.
    int seqencingmyArray(const std::string& title) const;
    void selecteBtnClick(platform::Button& button);
    void goback();
    void sendList();

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    std::string titleForHeaderInSection(platform::TableView& tableView, int section) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    std::vector<std::string> sectionIndexTitlesForTableView(platform::TableView& tableView) override;
    int sectionForSectionIndexTitle(platform::TableView& tableView, const std::string& title, int index) override;

    // The receiver groups listed, in section order, as the notices' store holds them.
    const ReceiverGroupList& myArray() const { return *groups_; }
    // A section of the list: its letter and how many groups it holds.
    struct Section {
        std::string title;
        int count = 0;
    };
    const std::vector<Section>& titleArray() const { return titleArray_; }
    const std::vector<ChosenEntry>& sendArray() const { return sendArray_.entries(); }
    const std::vector<std::string>& selectedRoleMArray() const { return selectedRoleMArray_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    // The receiver list is asked and its reply not handled yet.
    bool isLoading() const { return listOperation_.isRunning(); }

private:
    const NoticeClass* itemAt(const platform::IndexPath& indexPath) const;

    std::weak_ptr<AllListDelegate> delegate_;
    std::shared_ptr<ReceiverGroupList> groups_ = NoticeStore::shared().makeReceiverGroupList();
    std::vector<Section> titleArray_;
    MemberSelection sendArray_;
    std::vector<std::string> roleArray_;
    std::vector<std::string> selectedRoleMArray_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<platform::Button> leftBtn_;
    ServiceRequest listOperation_;
};
