/*
 * Opens the album screens from whichever screen asks, so that callers need not know the view
 * controllers behind them. Most openers build a controller, hand it what it works on and push it
 * onto the caller's navigation stack. The class album is presented instead, and a user without a
 * class gets an alert whose answer finds its way back through a small delegate kept here.
 */
#include "albums/AlbumScreens.h"

#include "account/MVTInterClassViewController.h"
#include "albums/MVTClassAlbumViewController.h"
#include "albums/MVTCreateAlbumViewController.h"
#include "albums/MVTUpAlbumPicViewController.h"
#include "core/MVTPublicMethod.h"
#include "shell/myNavigationController.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

using namespace platform;

namespace albums {

namespace {

// Answers the join-a-class alert raised by the launcher for the screen that raised it.
class ClassAlbumJoinAnswer : public AlertViewDelegate {
public:
    explicit ClassAlbumJoinAnswer(std::weak_ptr<ViewController> from) : from_(std::move(from)) {}
    void alertViewClickedButtonAtIndex(AlertView& alert, long index) override {
        if (auto from = from_.lock()) MVTInterClassViewController::answerJoinClassAlert(*from, alert, index);
    }

private:
    // Weak because the alert's delegate can outlive the screen that raised it; a click after that
    // screen is gone is ignored.
    std::weak_ptr<ViewController> from_;
};

}  // namespace

void presentClassAlbum(ViewController& from) {
    if (MVTPublicMethod::isUnClassId()) {
        // The alert holds its delegate weakly: the latest answer object lives until the next.
        static std::shared_ptr<ClassAlbumJoinAnswer> answer;
        // Replacing the pointer frees the previous answer object, so an older alert no longer
        // reaches its screen. `from` has to be owned by a shared_ptr, or the weak pointer taken
        // here is empty and the click does nothing.
        answer = std::make_shared<ClassAlbumJoinAnswer>(from.weak_from_this());
        MVTInterClassViewController::showJoinClassAlert(answer);
        return;
    }
    // A stack of its own gives the openers below something to push onto when they are called from
    // the class album.
    from.presentViewController(myNavigationController::withRoot(std::make_shared<MVTClassAlbumViewController>()), true);
}

void openUploadScreen(ViewController& from, const std::string& albumName, const std::string& albumId,
                      const std::string& fieldId, const std::string& forumId) {
    auto upload = std::make_shared<MVTUpAlbumPicViewController>();
    upload->setNameStr(albumName);
    upload->setAlbumId(albumId);
    upload->setFieldId(fieldId);
    upload->setForumId(forumId);
    // The fields are set before the push, so the screen has its album by the time it is shown.
    // Without a navigation controller nothing opens and the new screen is freed on return.
    if (auto stack = from.navigationController()) stack->pushViewController(upload, true);
}

void openCreateAlbumScreen(ViewController& from, const std::string& marker) {
    auto create = std::make_shared<MVTCreateAlbumViewController>();
    if (auto stack = from.navigationController()) stack->pushViewController(create, true);
    // The marker is read only when a create succeeds; the form is built by then.
    if (!marker.empty()) create->view()->setAccessibilityValue(marker);
}

void openGroupCreateAlbumScreen(ViewController& from, const std::string& forumId, const std::string& fieldId) {
    auto create = std::make_shared<MVTCreateAlbumViewController>();
    create->setForumId(forumId);
    create->setFieldId(fieldId);
    if (auto stack = from.navigationController()) stack->pushViewController(create, true);
}

void openEditAlbumScreen(ViewController& from, const Album& album, const std::string& forumId,
                         const std::string& fieldId) {
    auto edit = std::make_shared<MVTCreateAlbumViewController>();
    // The create screen serves for editing too: being given an album is what sets this opener
    // apart from the create ones.
    edit->setAlbum(album);
    edit->setForumId(forumId);
    edit->setFieldId(fieldId);
    if (auto stack = from.navigationController()) stack->pushViewController(edit, true);
}

}  // namespace albums
