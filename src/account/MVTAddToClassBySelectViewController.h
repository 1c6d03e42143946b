#pragma once

#include "account/AccountReads.h"
#include "core/AccountRecords.h"
#include "shell/ViewViewController.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/PickerView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Label;
class ProgressHUD;
}  // namespace platform

// Asks to join a class of the user's school by choosing its stage, grade and class from
// the service's lists. The request waits for the class administrator's approval, so
// nothing of the account changes here. Pushed by the join screens (made with init, no
// arguments); it closes by back or after the answer to the join request.
class MVTAddToClassBySelectViewController : public ViewViewController,
                                            public platform::PickerViewDelegate,
                                            public platform::AlertViewDelegate {
public:
    MVTAddToClassBySelectViewController();
    ~MVTAddToClassBySelectViewController() override;
    std::string className() const override { return "MVTAddToClassBySelectViewController"; }

    // Alert tag whose answer pops the screen.
    static constexpr long kCloseAlertTag = 888;
    static constexpr double kJoinTimeout = 30.0;

    void viewDidLoad() override;
    void initTitleView();
    void initMainView();
    // Back, and the answer to the alert tagged 888.
    void goback();

    // Row taps: the stage, grade and class lists.
    void getLvlData();
    void getLevelData();
    void getGradeData();
    void getClassData();
    // Reloads the picker and takes its first row.
    void pickerReloadAllComponents();
    // "确定": the join request.
    void addToClass();
    void showHUDWithBool(bool show);

    // Picker data source and delegate.
    int numberOfComponentsInPickerView(platform::PickerView& picker) override;
    int numberOfRowsInComponent(platform::PickerView& picker, int component) override;
    std::string titleForRow(platform::PickerView& picker, int row, int component) override;
    void didSelectRow(platform::PickerView& picker, int row, int component) override;

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    // State, readable by tests and the join screens.
    const std::string& levelId() const { return levelId_; }
    const std::string& gradeId() const { return gradeId_; }
    const std::string& classId() const { return classId_; }
    // "level", "grade" or "class": the kind of rows in the picker.
    const std::string& currentSelect() const { return currentSelect_; }
    // The stages as read once for the screen, and the rows the picker shows.
    const std::vector<ClassChoice>& levelArray() const { return levelArray_; }
    const std::vector<ClassChoice>& dataArray() const { return dataArray_; }
    std::shared_ptr<platform::Label> lvlLabel() const { return lvlLabel_; }
    std::shared_ptr<platform::Label> gradeLabel() const { return gradeLabel_; }
    std::shared_ptr<platform::Label> classLabel() const { return classLabel_; }
    std::shared_ptr<platform::PickerView> typePicker() const { return typePicker_; }

    // True when `classId` is one of the comma-separated ids of `classIds` (whole ids
    // compared, surrounding blanks ignored): "12" is not in "123,7".
    static bool classListContains(const std::string& classIds, const std::string& classId);

private:
    void takeRow(int row);
    void showPicker();
    // Asks the account's store for the list of `kind` (its `read`); an id that cannot be one
    // segment of the address fails as a failed request.
    void loadList(const std::string& kind, std::function<AccountReads::ReadSent(AccountReads::ChoicesTold)> read);
    // The list of `kind` came: its rows, or nothing when the request failed.
    void listRead(const std::string& kind, const std::optional<std::vector<ClassChoice>>& rows);
    void alert(const std::string& message, long tag = 0);
    std::shared_ptr<platform::Label> makeRow(double top, double height, const std::string& caption,
                                             const std::string& placeholder, void (MVTAddToClassBySelectViewController::*tap)());

    std::shared_ptr<platform::Label> lvlLabel_;
    std::shared_ptr<platform::Label> gradeLabel_;
    std::shared_ptr<platform::Label> classLabel_;
    std::string levelId_;
    std::string gradeId_;
    std::string classId_;
    std::string currentSelect_;
    // The kind of the rows dataArray_ holds now (currentSelect_ names the kind asked for).
    std::string rowsKind_;
    std::vector<ClassChoice> levelArray_;
    std::vector<ClassChoice> dataArray_;
    std::shared_ptr<platform::PickerView> typePicker_;
    std::shared_ptr<platform::ProgressHUD> hud_;
    // The application to each class while this screen has it: sent again after a failure it
    // keeps its id, so that an outcome not yet known is not sent twice.
    std::map<std::string, std::string> applications_;
};
