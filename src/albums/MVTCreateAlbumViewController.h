#pragma once

#include "albums/AlbumStore.h"
#include "albums/AlbumActions.h"
#include "albums/MVTSelectClassOrAlbumViewController.h"
#include "homework/HomeworkScreen.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

namespace platform {
class Button;
class Label;
}  // namespace platform

// The form that creates an album or edits the name and description of one, for a class
// or a group ("forum"). Without an album it creates; with one it edits. A group field id
// makes it a group album. Opened from the chooser (view marked "upNewAlbum"), a created
// album goes straight back to the photo upload screen.
class MVTCreateAlbumViewController : public HomeworkScreen,
                                     public platform::AlertViewDelegate,
                                     public MVTSelectClassOrAlbumViewDelegate {
public:
    static constexpr const char* kUpNewAlbumMarker = "upNewAlbum";
    static constexpr int kNameTag = 11;
    static constexpr int kDetailTag = 12;
    static constexpr int kAddPicturesAlertTag = 11;
    static constexpr std::size_t kNameLimit = 15;
    static constexpr std::size_t kDetailLimit = 30;

    std::string className() const override { return "MVTCreateAlbumViewController"; }
    // The album to edit; without one the form creates an album.
    void setAlbum(const Album& album) { album_ = album; }
    const std::optional<Album>& album() const { return album_; }
    void setForumId(const std::string& id) { forumId_ = id; }
    const std::string& forumId() const { return forumId_; }
    void setFieldId(const std::string& id) { fieldId_ = id; }
    const std::string& fieldId() const { return fieldId_; }

    void viewDidLoad() override;
    void goback();
    void doneCreateAlbum();
    void toselectClass();
    void toDoneKeyboard();
    void showMindWith(const std::string& text);
    void whichSelectdWith(const std::string& name, const std::string& id) override;

    void addNewAlbum();
    void addNewAlbumForGroup();
    void editOldAlbum();
    void editOldAlbumForGroup();

    // The two fields' delegate answers (handed on by a small delegate object).
    void textViewDidChange(platform::TextView& view);
    bool textViewShouldBeginEditing(platform::TextView& view);
    bool textViewShouldEndEditing(platform::TextView& view);
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    // ---- Read by tests.
    bool isGroupAlbum() const;
    const std::string& classId() const { return classId_; }
    const std::string& newAlbumId() const { return newAlbumId_; }
    std::shared_ptr<platform::TextView> nameTextView() const { return nameTextView_; }
    std::shared_ptr<platform::TextView> detailsTextView() const { return detailsTextView_; }
    std::shared_ptr<platform::Label> nameLimitLa() const { return nameLimitLa_; }
    std::shared_ptr<platform::Label> detailLimitLa() const { return detailLimitLa_; }
    std::shared_ptr<platform::Button> classBtn() const { return classBtn_; }
    std::shared_ptr<platform::Label> classLa() const { return classLa_; }
    std::shared_ptr<platform::Button> rightBtn() const { return rightBtn_; }
    std::shared_ptr<platform::Button> doneBtn() const { return doneBtn_; }
    std::shared_ptr<platform::View> bgView() const { return bgView_; }

private:
    void createAllView();
    void createDoneBtn();
    void keyboardWillShow(const platform::Notification& note);
    void keyboardWillHidden();
    void endEditingBoth();
    // What a create needs once its reply comes, taken when it was sent.
    struct Created {
        bool group = false;
        bool upNewAlbum = false;  // opened by the chooser of the upload screen
        std::string name;
        std::string item;         // what the create is on (AlbumActions::createItem)
    };
    // Sends the create or the edit through the albums' store.
    void startCreate(const AlbumPlace& place);
    void startEdit(const AlbumPlace& place, const std::string& name, const std::string& description);
    // The outcome of a create: the upload screen's notification always, the form's own
    // steps only while `form` lives.
    static void createAnswered(const std::shared_ptr<MVTCreateAlbumViewController>& form, const StoreOutcome& outcome,
                               const Created& created);
    // `text` in the form's alert (its done button usable again), or, the form gone, in an
    // alert of its own while the user who acted is signed in.
    static void tell(const std::shared_ptr<MVTCreateAlbumViewController>& form, const StoreOutcome& outcome,
                     const std::string& text);
    // An outcome that is neither done nor refused: true when it was told without the form's
    // failure text (no network, not yet known, another account's), the done button usable
    // again; false when the form's own failure text should say it.
    static bool toldNotDone(const std::shared_ptr<MVTCreateAlbumViewController>& form, const StoreOutcome& outcome);
    // The counter of a field: "最多15字" alone, or followed by " 已输入N字" while it holds text.
    void showCount(platform::TextView& field);

    std::optional<Album> album_;
    std::string forumId_, fieldId_;
    std::string classId_, className_, newAlbumId_;
    // The album being created, until it is: what it was sent as, and what its outcome brings
    // about once known.
    std::optional<Created> pending_;
    std::shared_ptr<void> albumChanges_;
    std::shared_ptr<platform::View> bgView_;
    std::shared_ptr<platform::TextView> nameTextView_, detailsTextView_;
    std::shared_ptr<platform::Label> nameLimitLa_, detailLimitLa_, classLa_;
    std::shared_ptr<platform::Button> classBtn_, rightBtn_, doneBtn_;
    std::shared_ptr<platform::TextViewDelegate> fieldDelegate_;
    platform::ObserverToken showObserver_, hideObserver_;
};
