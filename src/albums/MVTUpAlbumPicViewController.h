#pragma once

#include "albums/MVTSelectClassOrAlbumViewController.h"
#include "composer/MVTFacialView.h"
#include "composer/PictureSlots.h"
#include "homework/HomeworkScreen.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
class ScrollView;
}  // namespace platform

// Up to 9 photos of the photo library and one caption into one class or group album, in a
// single multipart POST. The album comes from the opener or from the chooser (or a new
// album made from the chooser, announced by "addNewAlbumInfo"). A class upload ends back
// on the class album, a group upload on the grid; both show the new photos by the store's
// PhotosAdded change, the one word of them.
class MVTUpAlbumPicViewController : public HomeworkScreen,
                                    public platform::AlertViewDelegate,
                                    public platform::AssetsPickerControllerDelegate,
                                    public MVTSelectClassOrAlbumViewDelegate,
                                    public MVTFacialViewDelegate {
public:
    static constexpr int kAddButtonTag = 100;
    static constexpr const char* kNewAlbumNotification = "addNewAlbumInfo";

    std::string className() const override { return "MVTUpAlbumPicViewController"; }
    void setAlbumId(const std::string& id) { albumId_ = id; }
    void setNameStr(const std::string& name) { nameStr_ = name; }
    void setForumId(const std::string& id) { forumId_ = id; }
    void setFieldId(const std::string& id) { fieldId_ = id; }

    void viewDidLoad() override;
    void toGoBack();
    void goback();
    void toSelectAlbum();
    void toAddPic();
    void toRemovePic(int index);
    // toUpData: / toUpDataForGroup: by the mode.
    void toUpData();
    void whichSelectdWith(const std::string& name, const std::string& id) override;

    void assetsPickerControllerDidFinishPickingAssets(platform::AssetsPickerController& picker,
                                                      const std::vector<platform::PickedAsset>& assets) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    // The caption's editing: the placeholder hides while it is edited and shows again when empty.
    void captionEditing(bool editing);
    // The face button and the panel's own button: open or close the emoticon panel.
    void toChangeFaceBoard();
    // "完成" over the keyboard: the caption's editing ends.
    void toDoneKeyboard();
    // A face of the panel goes to the end of the caption.
    void selectedFacialView(const std::string& token) override;
    void sendMessage() override { toChangeFaceBoard(); }

    // The grid's geometry: the container's height for a count, and slot i's frame.
    static double gridHeightFor(std::size_t count);
    static platform::Rect slotFrame(int index);

    std::size_t pictureCount() const;
    // Pictures still being made from their photos.
    std::size_t pendingPictures() const;
    std::shared_ptr<platform::TextView> textView() const { return textView_; }
    std::shared_ptr<platform::View> picView() const { return picView_; }
    std::shared_ptr<platform::Button> addButton() const { return addBtn_; }
    std::shared_ptr<platform::Label> albumLabel() const { return albumLabel_; }
    const std::string& albumId() const { return albumId_; }
    std::shared_ptr<platform::Button> faceButton() const { return faceBtn_; }
    std::shared_ptr<platform::Button> doneButton() const { return doneBtn_; }
    std::shared_ptr<MVTFacialView> facePanel() const { return facePanel_; }

private:
    void makePictureSlots();
    bool isGroupMode() const;
    void layoutGrid();
    void showMindWith(const std::string& title, int tag = 0);
    void keyboardWillShow(const platform::Notification& note);
    void keyboardWillHide();
    // Stops listening to the keyboard and to new albums (the screen is left).
    void stopObserving();
    void holdWhatWent();

    std::string albumId_, nameStr_, forumId_, fieldId_;
    // The last upload's outcome was told not yet known: a later lookup that finds it done
    // tells it here.
    bool unknownUpload_ = false;
    // What went with an outcome not yet known is held as it went: the form takes no change
    // (its 确认上传 sends that same upload, asked after first).
    bool held_ = false;
    // While it waits for that outcome: the store leaves telling it to this form.
    std::shared_ptr<void> awaitedUpload_;
    // The "放弃此次编辑?" asked last, taken away when the photos went up meanwhile.
    std::weak_ptr<platform::AlertView> leaveQuestion_;
    std::shared_ptr<PictureSlots> pictures_;
    std::shared_ptr<platform::ScrollView> scroll_;
    std::shared_ptr<platform::TextView> textView_;
    std::shared_ptr<platform::Label> placeholder_;
    std::shared_ptr<platform::Label> albumLabel_;
    std::shared_ptr<platform::View> picView_;
    std::shared_ptr<platform::Button> addBtn_;
    std::shared_ptr<platform::Label> addLabel_;
    std::shared_ptr<platform::Button> faceBtn_;
    std::shared_ptr<platform::Button> doneBtn_;
    std::shared_ptr<MVTFacialView> facePanel_;
    platform::ObserverToken newAlbumObserver_, showObserver_, hideObserver_;
    std::shared_ptr<void> albumChanges_;
    std::shared_ptr<platform::TextViewDelegate> captionDelegate_;
};
