#pragma once

#include "homework/HomeworkRecipients.h"
#include "homework/HomeworkScreen.h"
#include "shell/AllListDelegate.h"

#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class myTableView;

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
class ScrollView;
}  // namespace platform

// Where a teacher chooses who receives a new homework: whole classes, single pupils of a
// class, or pupils found by name. A strip with one tab per class, a grid of the current
// class's pupils whose first cell selects or clears the whole class, and a search that
// dims the screen and lists the pupils found.
//
// The selection (homework_recipients: whole classes and single pupils) comes in from the
// composer as a copy and goes back on "完成" to the delegate (AllListDelegate, without
// roles). A whole class has no single pupils; once a class's pupils are known its single
// pupils are never all of them (the class becomes whole instead).
class MVTNHWGetStudentsViewController : public HomeworkScreen,
                                        public platform::SearchBarDelegate,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
public:
    std::string className() const override { return "MVTNHWGetStudentsViewController"; }

    static constexpr const char* kCellId = "subStudentCell";

    std::shared_ptr<AllListDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AllListDelegate> delegate) { delegate_ = std::move(delegate); }
    const HomeworkRecipients& selection() const { return chosen_; }
    void setSelection(const HomeworkRecipients& selection) { chosen_ = selection; }
    // The selection as the maps class id -> size text (whole classes) and class id -> uids.
    HomeworkRecipients::WholeClasses selectClassDic() const { return chosen_.wholeClassMap(); }
    void setSelectClassDic(const HomeworkRecipients::WholeClasses& selection);
    HomeworkRecipients::PupilsByClass selectStudentsDic() const { return chosen_.pupilMap(); }
    void setSelectStudentsDic(const HomeworkRecipients::PupilsByClass& selection);
    // Handed in by the opener; nothing here depends on it.
    const std::vector<std::string>& selectClassArr() const { return selectClassArr_; }
    void setSelectClassArr(const std::vector<std::string>& list) { selectClassArr_ = list; }

    void viewDidLoad() override;
    void getClassData();
    void showClassInfo();
    void classBtnClicked(platform::Button& tab);
    void getStudentsData();
    void showSelectClassStudentInfo();
    void studentsBtnClicked(platform::Button& button);
    void toSelectAllOrClear(platform::Button& button);
    void changeClassSelectCountWith(const std::string& classId, const std::string& text);
    void getSearchStudentDataWith(const std::string& name);
    void addSearchStudentWith(const Pupil& hit);
    // NO enters search mode, YES leaves it.
    void showNagView(bool show);
    void toCancelSearchBar();
    void toDone();
    void goback();

    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // The three results "完成" hands over.
    std::string joinedClassIds() const;
    std::string joinedStudentIds() const;
    int selectedCount() const;

    // The classes of the strip, the pupils of the classes shown so far (by class id), and
    // the search hits.
    const std::vector<SchoolClass>& classArr() const { return roster_.classes(); }
    const std::map<std::string, std::vector<Pupil>>& allStudentsDic() const { return roster_.pupils(); }
    const std::string& selectClassId() const { return selectClassId_; }
    const std::vector<Pupil>& didSearchArr() const { return roster_.hits(); }
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<platform::ScrollView> classScrol() const { return classScrol_; }
    std::shared_ptr<platform::ScrollView> studentScrol() const { return studentScrol_; }
    std::shared_ptr<platform::Button> selectAllBtn() const { return selectAllBtn_; }
    std::shared_ptr<platform::View> searchBgView() const { return searchBgView_; }
    std::shared_ptr<myTableView> searchTable() const { return searchTable_; }
    std::shared_ptr<platform::View> underline() const { return underline_; }
    // The tab of a class, and the grid button of a pupil of the current class.
    std::shared_ptr<platform::Button> tabOfClass(const std::string& classId) const;
    std::shared_ptr<platform::Button> buttonOfStudent(const std::string& uid) const;
    // The selection text under a class's tab.
    std::string selectionTextOf(const std::string& classId) const;

private:
    bool isWhole(const std::string& classId) const { return chosen_.isWhole(classId); }
    std::size_t pupilCount(const std::string& classId) const { return chosen_.pupilsOf(classId).size(); }
    bool listHas(const std::string& classId, const std::string& uid) const {
        return chosen_.hasPupil(classId, uid);
    }
    void setChosen(platform::Button& button, bool chosen);
    void clearGrid();
    std::string countText(const char* word, std::size_t count) const;
    void loadAvatar(const std::shared_ptr<platform::View>& target, const std::string& uid, bool searchRow);

    std::weak_ptr<AllListDelegate> delegate_;
    HomeworkRecipients chosen_;
    std::vector<std::string> selectClassArr_;
    PupilRoster roster_;
    std::string selectClassId_;
    std::map<std::string, std::shared_ptr<platform::Image>> faceImageDic_;

    std::shared_ptr<platform::ImageView> topBackground_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::Button> cancelBtn_;
    std::shared_ptr<platform::ScrollView> classScrol_;
    std::shared_ptr<platform::ScrollView> studentScrol_;
    std::shared_ptr<platform::View> underline_;
    std::shared_ptr<platform::Button> selectAllBtn_;
    std::shared_ptr<platform::View> searchBgView_;
    std::shared_ptr<myTableView> searchTable_;
};
