#pragma once

// The chat screen: one conversation with one person ("person") or inside a group
// ("forum"). It shows the conversation's rows as the chat's store holds them (its thread,
// drawn by record; a change of the store redraws it) at once, then has the store ask the
// service for newer messages, polls every 10 s while shown, pages back on a pull
// at the top, sends the read mark, and sends texts with faces, pictures and voice, with
// resend, delete, copy and forward.
//
// Opening: make_shared, then setMyDict (the other side as a conversation row, or the JSON
// of one: at least "uid"; "name", "role", "unreadCount"),
// setMsgType ("person" or "forum"), for a group setForumid and setFieldid, optionally
// setForwardDictionary and setForwardRecetArray, then setTitle with the name. Show it as
// the root of a presented myNavigationController (or pushed on a presented stack); its
// back button dismisses that navigation controller.

#include "chat/ChatOutgoing.h"
#include "chat/ChatStore.h"
#include "chat/MVTChatCell.h"
#include "chat/MVTKeyinputView.h"
#include "composer/ComposerText.h"
#include "composer/PressToTalk.h"
#include "core/MVTAudioRecordAndTransCoding.h"
#include "shell/EGORefreshTableHeaderHost.h"
#include "shell/ViewViewController.h"

#include "platform/HttpJsonRequestOperation.h"
#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct StoreOutcome;

class myTableView;

namespace platform {
class AudioPlayer;
class Button;
class ImageView;
class Label;
class ProgressHUD;
class Timer;
}  // namespace platform

class MVTChatViewController : public ViewViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate,
                              public platform::AlertViewDelegate,
                              public platform::ImagePickerControllerDelegate,
                              public chatCellDelegate,
                              public MVTKeyinputViewDelegate,
                              public MVTAudioRecordAndTransCodingDelegate,
                              public EGORefreshTableHeaderHost {
public:
    MVTChatViewController();
    ~MVTChatViewController() override;
    std::string className() const override { return "MVTChatViewController"; }

    static constexpr const char* kPageName = "私信";
    static constexpr const char* kChatReaded = "chatReaded";
    static constexpr const char* kReloadTimer = "reloadTimer";
    static constexpr const char* kGoBackWhenRoleIsParent = "goBackWhenRoleIsParent";
    static constexpr const char* kIsTextKey = "istext";
    static constexpr double kPollInterval = 10.0;
    static constexpr double kHeaderCloseDelay = 3.0;
    static constexpr double kSendTimeout = 30.0;
    static constexpr double kNoticeSeconds = 0.5;
    static constexpr double kMinimumRowHeight = 64;
    static constexpr double kEstimatedRowHeight = 80;
    // A chat opens with its newest rows; older ones are read a page at a time as the list
    // nears the first row read.
    static constexpr std::size_t kLocalPage = ChatStore::kLocalPage;

    static constexpr int kTableTag = 101;
    static constexpr long kResendAlertTag = 11;
    static constexpr long kJoinClassAlertTag = 10010;
    static constexpr int kTextMessage = 1, kPictureMessage = 2, kVoiceMessage = 3;

    // ---- Opening contract
    // The other side of the conversation: its "uid" names the conversation (a group's
    // id), "unreadCount" asks for the read mark.
    const ConversationRow& myDict() const { return peer_; }
    void setMyDict(ConversationRow peer) { peer_ = std::move(peer); }
    const std::string& msgType() const { return msgType_; }
    void setMsgType(const std::string& type) { msgType_ = type; }
    const std::optional<std::string>& forumid() const { return forumid_; }
    void setForumid(std::optional<std::string> id) { forumid_ = std::move(id); }
    const std::string& fieldid() const { return fieldid_; }
    void setFieldid(const std::string& id) { fieldid_ = id; }
    // The message sent as the chat opens (a forward).
    void setForwardDictionary(std::shared_ptr<const ChatMessage> message) { forward_ = std::move(message); }
    // The recent conversations the forward picker offers: the centre's, the store's list.
    const ConversationList& forwardRecetArray() const { return *forwardRecetArray_; }
    void setForwardRecetArray(std::shared_ptr<ConversationList> rows) {
        if (rows) forwardRecetArray_ = std::move(rows);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Conversation (loading, polling, paging, read mark)
    void selectDataBase();
    // nullopt: the first page; "minIdNotIncludeSelf": newer; "maxIdNotIncludeSelf": older.
    void getDataObjects(const std::optional<std::string>& mode);
    void refreshData();
    void becomeRead();
    void initmytableview();
    void scrollViewToEnd();

    // ---- Sending and message actions
    void sendButton();
    void reSend();
    void forwardMsg();
    void deleteMsg();
    void pasteString();

    // ---- Voice
    void touchesBegan(const platform::Touches& touches) override;
    void touchesMoved(const platform::Touches& touches) override;
    void touchesEnded(const platform::Touches& touches) override;
    void touchesCancelled(const platform::Touches& touches) override;
    void wavToAmrComplete() override;
    void stopPlay();
    void initShowAlertLabel(const std::string& text);

    // ---- Input bar and frame
    void vedioClick();
    void emojiBtClick();
    void addBtClick();
    void hideKeyboard();
    // The list and the bar in their places with neither keyboard nor panel below them.
    void lowerInputBar();
    void changeButtomViewFrame();
    void groupDetail();
    void goback();
    void saveImageToDocuments();

    // MVTKeyinputViewDelegate
    void imageClick() override;
    void selectedFacialView(const std::string& token) override;
    void sendMessage() override;

    // chatCellDelegate
    void chooseNamed(const Person& person) override;
    void showImage(const std::vector<Attachment>& pictures, int index) override;
    void playRecord(const std::optional<std::string>& resModuleId, platform::Button& button) override;
    void toDownLoadAudioWith(platform::Button& button) override;
    void longPressGestureWith(const std::shared_ptr<const ChatMessage>& message, int index) override;
    void reSendMessage(platform::Button& mark) override;

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, long index) override;
    void imagePickerControllerDidFinishPickingMedia(platform::ImagePickerController& picker,
                                                            const platform::PickedMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    // The text view's delegate calls (through an object of its own).
    void textViewDidBeginEditing() {}
    bool textViewShouldChangeText(platform::Range range, const std::string& replacement);
    void textViewDidEndEditing() {}

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    std::string heightKeyForRowAtIndexPath(platform::TableView& tableView,
                                           const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // A pull: the messages before the first one shown.
    void reloadTableViewDataSource() override;

    // ---- State, for tests and the benchmark
    // The conversation's rows, the store's.
    const ChatThread& dataArray() const { return thread_ ? *thread_ : ChatThread::none(); }
    const std::string& minIdNotIncludeSelf() const { return dataArray().newerThanId(); }
    const std::string& maxIdNotIncludeSelf() const { return dataArray().olderThanId(); }
    // A fetch of the conversation is on its way (the store's, one at a time).
    bool refreshing() const { return dataArray().fetching(); }
    // A pull may still bring older messages from the service.
    bool isLoad() const { return dataArray().olderOnService(); }
    int messageType() const { return messageType_; }
    void setMessageType(int type) { messageType_ = type; }
    bool isPolling() const { return refreshTimer_ != nullptr; }
    const std::string& vedioPath() const { return vedioPath_; }
    void setVedioPath(const std::string& name) { vedioPath_ = name; }
    const std::string& imagePath() const { return imagePath_; }
    void setSendData(std::string bytes) { sendData_ = std::move(bytes); }
    bool vedioStart() const { return vedioStart_; }
    bool isPlay() const { return isPlay_; }
    double keyBoardH() const { return keyBoardH_; }
    std::shared_ptr<myTableView> tableView() const { return mytableview_; }
    std::shared_ptr<platform::TextView> messageTextView() const { return messageTextView_; }
    std::shared_ptr<platform::View> buttomView() const { return buttomView_; }
    std::shared_ptr<platform::ImageView> vedioImageView() const { return vedioImageView_; }
    std::shared_ptr<platform::Button> vedioBt() const { return vedioBt_; }
    std::shared_ptr<platform::Button> addBt() const { return addBt_; }
    std::shared_ptr<platform::Button> sendBt() const { return sendBt_; }
    std::shared_ptr<MVTKeyinputView> keyinputView() const { return keyinputView_; }
    std::shared_ptr<platform::View> recordingView() const { return talk_ ? talk_->overlay() : nullptr; }
    std::shared_ptr<platform::Label> showAlertLabel() const { return showAlertLabel_; }
    std::shared_ptr<platform::Button> currentPlayBtn() const { return currentPlayBtn_; }
    std::shared_ptr<MVTAudioRecordAndTransCoding> audioRecord() const {
        return talk_ ? talk_->recorder() : nullptr;
    }
    // The message held (long pressed), as a record.
    const std::shared_ptr<const ChatMessage>& selectChatDic() const { return selectChatDic_; }

private:
    std::string userId() const;
    // The conversation as the store names it.
    ChatConversation conversation() const;
    // Has the store put the page of stored rows before the first one listed in front of the
    // list, the rows in view staying where they are on screen; false when none are left.
    bool readOlderRows();
    // Fills a cell (drawn or measured) from the row's record.
    void fillCell(MVTChatCell& cell, int row) const;
    // Hands the message to the store (a resend replaces the failed row `resendRow_`) and
    // shows its row. `recording` is the recording a voice carries.
    void startSend(ChatOutgoing message, const std::string& recording);
    // What the screen itself does once the table holds the outcome of a send.
    void sendFinished(const std::string& recording, const StoreOutcome& outcome);
    // Redraws the rows after the store changed them.
    void rowsChanged();
    void buildInputBar();
    void setVoiceMode(bool on);
    void closeRefreshHeader();
    void makePressToTalk();
    // The voice download's word; a disk fault the downloader told gets no word of its own.
    void didDownloadAudio(const std::string& resourceId, const std::string& outcome, bool storageFaultTold = false);
    void showJoinClassAlert();
    void toDeleteSelectChat();
    void toDeleteUnsent();
    // How a delete this chat asked for ended (the chat may have gone: null).
    static void deleteEnded(MVTChatViewController* self, const StoreOutcome& outcome);
    void deleteSuccess();

    ConversationRow peer_;
    std::string msgType_;
    std::optional<std::string> forumid_;
    std::string fieldid_;
    std::shared_ptr<const ChatMessage> forward_;
    std::shared_ptr<ConversationList> forwardRecetArray_ = ChatStore::shared().makeConversationList();
    std::shared_ptr<ChatThread> thread_;
    bool olderRowsPosted_ = false;
    int messageType_ = kTextMessage;
    std::shared_ptr<platform::Timer> refreshTimer_;
    std::shared_ptr<myTableView> mytableview_;

    // Sending
    std::string sendData_;
    std::string imagePath_;
    std::string vedioPath_;
    std::shared_ptr<const ChatMessage> reSendDict_;
    std::shared_ptr<const ChatMessage> selectChatDic_;
    int selectIndex_ = -1;
    std::shared_ptr<platform::ProgressHUD> hud_;

    // Input bar
    std::shared_ptr<platform::ImageView> buttomView_;
    std::shared_ptr<platform::TextView> messageTextView_;
    std::shared_ptr<platform::Button> vedioBt_, addBt_, sendBt_;
    std::shared_ptr<platform::ImageView> vedioImageView_;
    std::shared_ptr<MVTKeyinputView> keyinputView_;
    double keyBoardH_ = 0;
    bool vedioStart_ = false;
    platform::ObserverToken keyboardToken_;
    // A keyboard closed from outside the chat (Escape in the window, a back press) takes
    // the bar down with it; one closed for the emoticon panel leaves it where the panel is.
    platform::ObserverToken keyboardHideToken_;
    bool panelOpen_ = false;
    std::shared_ptr<composer_text::TextDelegateOf<MVTChatViewController>> textDelegate_;

    // Voice
    std::shared_ptr<PressToTalk> talk_;
    std::shared_ptr<platform::AudioPlayer> myplayer_;
    std::shared_ptr<platform::Button> currentPlayBtn_;
    std::weak_ptr<platform::Button> flageButton_;
    bool isPlay_ = false;
    std::shared_ptr<platform::Label> showAlertLabel_;
    std::shared_ptr<platform::Timer> showAlertTimer_;
    std::map<std::string, platform::ObserverToken> downloadTokens_;
    // The store's changes while the screen lives.
    std::shared_ptr<void> chatChanges_;
    // The failed row a resend replaces.
    std::int64_t resendRow_ = -1;
};
