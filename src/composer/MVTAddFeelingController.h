#pragma once

// The mood composer: one of nine moods, whose phrase (by the user's role) fills the text,
// published with the mood code through the post queue's send path (PostQueue::publishMood),
// beside the queue's own posts: the queue's listener (the home feed) hears moodPublished
// once the service took it. One mood a day: the day (universal time)
// the service last accepted one, or said one was already there, is kept under
// "<user id>FeelingTime", and the tab bar checks the same day before opening the screen.

#include "composer/MVTFacePanel.h"
#include "composer/MVTPostListViewController.h"
#include "store/StoreAction.h"
#include "shell/ViewViewController.h"

#include "platform/HttpRequestOperation.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class Label;
class ProgressHUD;
class ScrollView;
class TextView;
class TextViewDelegate;
class View;
}  // namespace platform
class EmojView;

// A mood as the composer offers it.
struct MoodRecord {
    // The picture's name, "%d.png" by the mood's number.
    std::string image;
    // The phrase for the user's role.
    std::string text;
    // The mood's number, "1" to "9".
    std::string num;
    // The mood's name.
    std::string feeling;
};

class MVTAddFeelingController : public ViewViewController,
                                public platform::AlertViewDelegate,
                                public MVTFacialViewDelegate,
                                public MVTPostListDelegate {
public:
    static constexpr int kMoodCount = 9;
    static constexpr int kLeaveAlertTag = 888;
    static constexpr double kMinimumTextHeight = 80;

    MVTAddFeelingController();
    ~MVTAddFeelingController() override;
    std::string className() const override { return "MVTAddFeelingController"; }

    void init() {}
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- The one-a-day rule, shared with the tab bar -------------------------------------
    // The defaults key of the user's last mood day.
    static std::string feelingTimeKey(const std::string& userId);
    // Today in universal time, "yyyy-MM-dd".
    static std::string today();
    // True when the stored day of the user is today.
    static bool sentToday(const std::string& userId);
    // Stores today as the user's mood day, written at once.
    static void recordToday(const std::string& userId);
    // The nine moods for a role, in order.
    static std::vector<MoodRecord> moodRecords(const std::string& role);

    // ---- Screen -----------------------------------------------------------------------------
    void initMyView();
    void textView();
    void picView();
    // selectFeeling: mood `tag` (1 to 9) is chosen and its phrase replaces the text.
    void selectFeeling(int tag);
    void fitTheText();
    void fitTheView(bool withPanel);
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardChange(const platform::Notification& notification);
    void removeKeyBoard();
    void initFaceView(platform::Button& button);
    void selectedFacialView(const std::string& token) override;
    void sendMessage() override;
    void postOther();
    using MVTPostListDelegate::returnList;
    void returnList(const Recipient& recipient) override;
    void textViewDidBeginEditing();
    bool textViewShouldChangeText(platform::Range range, const std::string& replacement);
    void textViewDidEndEditing();
    // sendBtnClicked: the "发送" button.
    void sendBtnClicked();
    void goback();
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    std::shared_ptr<platform::Button> sendButton() const { return sendButton_; }
    std::shared_ptr<platform::ImageView> moodPicture(int tag) const;

    // ---- Fields -------------------------------------------------------------------------------
    std::shared_ptr<platform::Button> tempBtn;
    // The people mentioned, in the order they were picked.
    std::vector<Recipient> postListArray;
    std::vector<MoodRecord> imageArray;
    std::shared_ptr<platform::ScrollView> myView;
    std::shared_ptr<platform::View> hidKeyBoardView;
    std::shared_ptr<EmojView> myFaceView;
    std::shared_ptr<platform::TextView> mytextView;
    std::shared_ptr<platform::View> allPicView;
    int feelingNum = 0;
    float textHeight = 0;
    bool issending = false;

private:
    void finishSending();
    void scrollToCaret();
    void refitBoxAndGrid();
    double moodSide() const;

    std::shared_ptr<platform::Button> sendButton_;
    std::shared_ptr<platform::Label> placeholder_;
    std::shared_ptr<platform::TextViewDelegate> textDelegate_;
    std::shared_ptr<platform::ProgressHUD> hud_;
    // The "放弃此次编辑?" asked last, taken away when the mood went out meanwhile.
    std::weak_ptr<platform::AlertView> leaveQuestion_;
    std::vector<platform::ObserverToken> observers_;
};
