#pragma once

#include "homework/CourseCheckListScreen.h"
#include "core/Homework.h"
#include "homework/CourseClassChoice.h"
#include "homework/HomeworkDelegates.h"
#include "store/StoreAction.h"

#include <memory>
#include <string>
#include <vector>
#include "homework/HomeworkReads.h"

namespace platform {
class Button;
}

// The classes of a course to which an existing course homework is assigned: the teacher
// ticks and unticks classes and "发送" sends what to publish to and what to withdraw from.
// Opened by the course homework list; the homework store sends the change and the list
// shows the new classes by its change; after a successful send the screen pops itself.
class HMClassViewController : public CourseCheckListScreen {
public:
    std::string className() const override { return "HMClassViewController"; }

    // initWithDicti: the homework as the list holds it.
    static std::shared_ptr<HMClassViewController> initWithDicti(const CourseHomework& homework);

    void viewDidLoad() override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void sendBtnClicked();

    // The ids to withdraw and to publish as sent: "," joined "%@" texts.
    std::string abolishIds() const;
    std::string publishIds() const;

    std::shared_ptr<platform::Button> sendButton() const { return sendButton_; }

protected:
    std::pair<HomeworkReads::Choices, std::string> choices() const override {
        return {HomeworkReads::Choices::Classes, idStr_};
    }
    std::string emptyMessage() const override;
    bool isChosen(int row) const override;
    void addName(platform::View& content, const std::string& name) override;

private:
    void sendEnded();

    // The homework as it was opened; the store holds it as it is now.
    CourseHomework dataDic_;
    std::string idStr_;
    std::string HMStr_;
    CourseClassChoice choice_;
    std::shared_ptr<platform::Button> sendButton_;
    // A send whose outcome was not known yet, waiting for a later lookup to tell (the store's
    // HomeworkChange::Settled): done, the screen goes as after its reply.
    store_action::Awaited awaited_;
    bool sending_ = false;
    std::shared_ptr<void> storeToken_;
};
