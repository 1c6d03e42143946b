#pragma once

#include "composer/PictureSlots.h"
#include "composer/PressToTalk.h"
#include "composer/WaitingSend.h"
#include "core/MVTAudioRecordAndTransCoding.h"
#include "homework/HomeworkDelegates.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkRecipients.h"
#include "homework/HomeworkScreen.h"
#include "shell/AllListDelegate.h"
#include "store/StoreAction.h"

#include "platform/NotificationCenter.h"
#include "platform/UrlRequest.h"
#include "platform/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TextView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class AudioPlayer;
class Button;
class HttpClient;
class HttpMultipartForm;
class Image;
class ImageView;
class Label;
class ScrollView;
class TextView;
}  // namespace platform

// The one screen through which homework is written: a teacher or administrator publishes
// a new homework to classes and single students (text, pictures, one voice take); anyone
// else hands in an answer (pictures and one voice take). The mode follows the role.
// Sends one multipart request and leaves the screen after success; everything typed and
// picked stays after a failure.
//
// The voice take: holding the record button of the bottom bar records, with a level meter
// on a panel over the screen; releasing on the button keeps the take (at least a second
// when rounded), releasing off it cancels. A send waits for pictures still loading and for
// the take's AMR file to be complete.
class MVTNHWAddViewController : public HomeworkScreen,
                                public AllListDelegate,
                                public MVTAudioRecordAndTransCodingDelegate,
                                public platform::ImagePickerControllerDelegate,
                                public platform::AssetsPickerControllerDelegate,
                                public platform::AlertViewDelegate {
public:
    MVTNHWAddViewController();
    ~MVTNHWAddViewController() override;
    std::string className() const override { return "MVTNHWAddViewController"; }

    static constexpr const char* kPageName = "添加作业";
    static constexpr double kLeaveDelay = 0.05;
    static constexpr double kThumbPitch = 85;

    const std::string& hwId() const { return hwId_; }
    void setHwId(const std::string& id) { hwId_ = id; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void creatAddPersonBtn();
    void createContentView();
    void getbottomView();
    void createDoneBtn();
    void toDoneKeyboard();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHidden(const platform::Notification& notification);

    // ---- Recipients (publish mode)
    void toAddNewPerson();
    void didSelectStudentsWith(const std::string& classIds, const std::string& studentIds, int count,
                               const HomeworkRecipients::WholeClasses& selectClassDic,
                               const HomeworkRecipients::PupilsByClass& selectStudentsDic);
    // The recipients picker's answer: the chosen classes and pupils (homework_recipients).
    void returnList(const ListChoice& choice) override;

    // ---- Pictures
    void takePhoto();
    void getPhotoLibrary();
    void imagePickerControllerDidFinishPickingMedia(platform::ImagePickerController& picker,
                                                    const platform::PickedMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    void assetsPickerControllerDidFinishPickingAssets(platform::AssetsPickerController& picker,
                                                      const std::vector<platform::PickedAsset>& assets) override;
    void deleteImage(int position);
    void putImageViews(int removedPosition);

    // ---- The voice take
    void touchesBegan(const platform::Touches& touches) override;
    void touchesMoved(const platform::Touches& touches) override;
    void touchesEnded(const platform::Touches& touches) override;
    void touchesCancelled(const platform::Touches& touches) override;
    void toPalyVideo();
    void closeVideo();
    void audioPlayerDidFinishPlaying(bool successfully);
    void wavToAmrComplete() override;

    // ---- Sending and leaving
    void toSubmit();
    void toPublishHomework();
    void toSubmitHomework();
    void goback();
    void dropTake();
    void goToRoot();

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    // ---- State, readable by tests.
    bool isPublishMode() const { return publishMode_; }
    std::shared_ptr<platform::TextView> contentTextView() const { return contentTextView_; }
    std::shared_ptr<platform::Label> contentLa() const { return contentLa_; }
    std::shared_ptr<platform::Label> mindLa() const { return mindLa_; }
    std::shared_ptr<platform::Label> personCountLa() const { return personCountLa_; }
    std::shared_ptr<platform::Button> submitBtn() const { return submitBtn_; }
    std::shared_ptr<platform::Button> doneBtn() const { return doneBtn_; }
    std::shared_ptr<platform::Button> personBtn() const { return personBtn_; }
    std::shared_ptr<platform::ScrollView> picScrollView() const { return picScrollView_; }
    int picNum() const;
    // Whether picture i has loaded (a library item still loading has not).
    bool pictureLoaded(int position) const;
    std::shared_ptr<platform::Image> pictureAt(int position) const;
    std::shared_ptr<platform::View> thumbnailAt(int position) const;
    std::shared_ptr<platform::Button> videoBtn() const { return videoBtn_; }
    std::shared_ptr<platform::View> buttomview() const { return buttomview_; }
    std::shared_ptr<platform::ImageView> vedioImageView() const { return vedioImageView_; }
    std::shared_ptr<platform::ImageView> videoPalyView() const { return videoPalyView_; }
    std::shared_ptr<platform::Label> duaLa() const { return duaLa_; }
    std::shared_ptr<platform::View> recordPanel() const { return talk_ ? talk_->overlay() : nullptr; }
    std::shared_ptr<platform::View> levelView() const;
    std::shared_ptr<platform::ImageView> cancelHint() const { return talk_ ? talk_->cancelHint() : nullptr; }
    std::shared_ptr<platform::AudioPlayer> myplayer() const { return myplayer_; }
    std::shared_ptr<MVTAudioRecordAndTransCoding> audioRecord() const {
        return talk_ ? talk_->recorder() : nullptr;
    }
    std::shared_ptr<platform::Timer> timer() const { return talk_ ? talk_->timer() : nullptr; }
    const std::string& vedioPath() const { return vedioPath_; }
    const std::string& lastVedio() const { return lastVedio_; }
    int videoLength() const { return videoLength_; }
    bool vedioing() const { return talk_ && talk_->recording(); }
    bool isSubmiting() const { return isSubmiting_; }
    // A send was asked for and waits for pictures or the voice conversion.
    bool isWaitingToSend() const { return waitingSend_.waiting(); }
    const std::string& didClassIds() const { return didClassIds_; }
    const std::string& didStudentIds() const { return didStudentIds_; }
    int allSelectCount() const { return allSelectCount_; }
    HomeworkRecipients::WholeClasses selectClassDic() const { return recipients_.wholeClassMap(); }
    HomeworkRecipients::PupilsByClass selectStudentsDic() const { return recipients_.pupilMap(); }
    double topH() const { return topH_; }

private:
    void makePictureSlots();
    void afterPictureAdded();
    void picturesChanged();
    void placeVoiceButton();
    void showAlert(const std::string& title, const std::string& message, const std::string& button);
    void stopPlayback();
    void makePressToTalk();
    void takeKept(const PressToTalk::Take& take);
    // The checks of the mode; false (with the alert shown) when something is missing.
    bool inputIsComplete();
    // Sends once nothing is loading or converting any more.
    void sendWhenReady();
    void beginSending();
    void endSending();
    // What a send's outcome does: the send ends; done, the composer leaves by `leave`;
    // not done, the alert with `failureTitle` shows; not known yet, the composer waits for a
    // later lookup of what it sent on `item` to tell (settledLater).
    store_action::Done sendOutcome(const std::string& failureTitle, void (MVTNHWAddViewController::*leave)(),
                                   const std::string& item);
    // A later lookup found how the send the composer waits for ended: done, it leaves as
    // after its reply; not taken, the failure is told and what was written stays.
    void settledLater(const HomeworkChange& change);
    // Done: what was sent is no longer the composer's, and it leaves by `leave` after a moment.
    void sentAndDone(void (MVTNHWAddViewController::*leave)());
    void sendPublish();
    void sendAnswer();
    void appendMediaParts(platform::HttpMultipartForm& form);
    void stopObservingKeyboard();

    std::string hwId_;
    bool publishMode_ = false;
    double topH_ = 0;

    std::shared_ptr<platform::TextView> contentTextView_;
    std::shared_ptr<platform::Label> contentLa_;
    // Hides the placeholder once the content is edited, with or without a drawn keyboard.
    std::shared_ptr<platform::TextViewDelegate> contentEditing_;
    std::shared_ptr<platform::Label> mindLa_;
    std::shared_ptr<platform::Label> personCountLa_;
    std::shared_ptr<platform::Button> personBtn_;
    std::shared_ptr<platform::Button> submitBtn_;
    std::shared_ptr<platform::Button> doneBtn_;
    std::shared_ptr<platform::ScrollView> picScrollView_;
    std::shared_ptr<PictureSlots> pictures_;

    std::shared_ptr<platform::Button> videoBtn_;
    std::shared_ptr<platform::ImageView> videoPalyView_;
    std::shared_ptr<platform::Label> duaLa_;
    std::shared_ptr<platform::View> buttomview_;
    std::shared_ptr<platform::ImageView> vedioImageView_;
    std::shared_ptr<PressToTalk> talk_;
    std::string vedioPath_;
    std::string lastVedio_;
    int videoLength_ = 0;
    std::shared_ptr<platform::AudioPlayer> myplayer_;

    bool isSubmiting_ = false;
    // A send with the take's files is on its way; the composer was left meanwhile.
    bool takeOnItsWay_ = false;
    // What a send whose outcome was not known yet was on (the homework being written, or the
    // homework handed in to); empty when the composer waits for no such outcome.
    store_action::Awaited awaited_;
    // The store's changes: a later lookup's outcome of what the composer sent.
    std::shared_ptr<void> storeToken_;
    bool takeLeft_ = false;
    // The screen itself, while a send asked for waits for its pictures or its take's
    // conversion after the screen was left: the send still goes, through the store, once
    // they are ready (or is given up), and the screen goes then.
    std::shared_ptr<MVTNHWAddViewController> keptForSend_;
    void keepWhileTheSendWaits();
    void letGoOnceTheSendWent();
    WaitingSend waitingSend_;
    std::string dateline_;
    std::string didClassIds_;
    std::string didStudentIds_;
    int allSelectCount_ = 0;
    std::vector<std::string> selectClassArr_;
    HomeworkRecipients recipients_;

    platform::ObserverToken keyboardShowToken_;
    platform::ObserverToken keyboardHideToken_;
};
