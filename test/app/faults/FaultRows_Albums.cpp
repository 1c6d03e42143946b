// The fault table's rows of the albums: a class album made, edited, filled and thinned out
// by a teacher and by a student, and a group album made, edited, filled, thinned out and
// deleted by the group's creator and its manager, each by touch on the real screens.

#include "app/faults/FaultRoads.h"

#include "albums/AlbumStore.h"
#include "albums/AlbumActions.h"
#include "albums/PhotoActions.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "albums/MVTClassAlbumViewController.h"
#include "albums/MVTCreateAlbumViewController.h"
#include "albums/MVTGroupPhotosViewController.h"
#include "albums/MVTUpAlbumPicViewController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TextView.h"

#include <map>
#include <memory>
#include <set>

using namespace platform;

namespace album_rows {

using faults::shown;
using faults::stackOver;
std::string me() { return faults::signedInUser(); }

// ---- The class album

void onTheClassAlbum(FaultTable& road) {
    road.go("tap 发现\nwait 1\ntap 班级相册\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&road] {
        auto album = shown<MVTClassAlbumViewController>(road);
        return album && !album->picDataArr().empty();
    })) << "no class album; shown: " << road.shownTexts() << " alerts: " << road.alertTexts();
}

void onTheClassAlbumList(FaultTable& road) {
    onTheClassAlbum(road);
    road.go("tap 相册\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&road] {
        auto album = shown<MVTClassAlbumViewController>(road);
        return album && !album->albumDataArr().empty();
    }));
}

// The photo grid of the album `name` of the list in front, loaded.
std::shared_ptr<MVTAlbumDetalsViewController> onTheGridOf(FaultTable& road, const std::string& name) {
    road.go("tap " + name + "\nwait 1\n");
    std::shared_ptr<MVTAlbumDetalsViewController> grid;
    EXPECT_TRUE(road.waitFor([&] {
        grid = shown<MVTAlbumDetalsViewController>(road);
        return grid && grid->rightBtn()->isEnabled() && grid->morePicBtn();
    })) << road.messages.str();
    return grid;
}

std::shared_ptr<MVTAlbumDetalsViewController> onTheClassAlbumGrid(FaultTable& road, const std::string& name) {
    onTheClassAlbumList(road);
    return onTheGridOf(road, name);
}

// The service's album of `place` called or numbered so (its list as the service sends it).
Json serviceAlbums(FaultTable& road, bool group) {
    if (group) return road.serviceGet("forum/" + me() + "/601/3/album/list", {{"limit", "50"}})["list"];
    return road.serviceGet("class/" + me() + "/album/list", {{"limit", "50"}, {"page", "1"}});
}

Json servicePhotos(FaultTable& road, bool group, const std::string& albumId) {
    if (group) return road.serviceGet("forum/" + me() + "/601/3/" + albumId + "/photo/list", {{"limit", "50"}})["list"];
    return road.serviceGet("class/album/" + albumId + "/photo/list", {{"limit", "50"}});
}

std::set<std::string> idsOf(const Json& records, const char* key = "id") {
    std::set<std::string> ids;
    for (const auto& record : records) ids.insert(textOf(valueFor(record, key)));
    return ids;
}

// A picture in the photo library, offered to the picker (`other`: another picture than the
// first).
void offerAPhoto(bool other = false) {
    const auto file = Paths::temporaryDirectory() / (other ? "fault-row-other-photo.png" : "fault-row-photo.png");
    const Color color = other ? Color::rgb255(200, 90, 40) : Color::rgb255(40, 120, 200);
    ASSERT_TRUE(writeFileAtomically(file, Image::imageWithColor(color, {12, 9})->pngData()));
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, {file});
}

// The upload form filled by touch: the library's photo (or the other one) and a caption.
void fillTheUploadForm(FaultTable& road, const std::string& caption, bool otherPhoto = false) {
    offerAPhoto(otherPhoto);
    auto form = shown<MVTUpAlbumPicViewController>(road);
    ASSERT_TRUE(form);
    ASSERT_TRUE(road.driver->tap(form->addButton()));
    ASSERT_TRUE(road.waitFor([&form] { return std::dynamic_pointer_cast<AssetsPickerController>(form->presentedViewController()) != nullptr; }))
        << road.messages.str();
    road.go("wait 1\n");
    // The picker's first tile, then its 完成 (the form under it has tags of its own).
    auto picker = std::dynamic_pointer_cast<AssetsPickerController>(form->presentedViewController());
    ASSERT_TRUE(picker && picker->view()->viewWithTag(1));
    ASSERT_TRUE(road.driver->tap(picker->view()->viewWithTag(1)));
    std::shared_ptr<Button> done;
    for (const auto& sub : picker->view()->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(sub); button && button->currentTitle() == "完成") done = button;
    ASSERT_TRUE(done);
    ASSERT_TRUE(road.driver->tap(done));
    road.go("wait 1\n");
    ImagePickerController::resetSources();
    ASSERT_TRUE(road.waitFor([&road] {
        auto form = shown<MVTUpAlbumPicViewController>(road);
        return form && !form->presentedViewController() && form->pendingPictures() == 0;
    }));
    road.go("tap 图片说明\ntype " + caption + "\n");
    // The keyboard goes down before the button under it is tapped.
    shown<MVTUpAlbumPicViewController>(road)->textView()->resignFirstResponder();
    road.driver->settle();
}

// Back from the upload form (its question answered "是"), then on to the tabs.
void leaveTheUploadForm(FaultTable& road) {
    ASSERT_TRUE(road.driver->goBack());
    // A form still holding what was picked (nothing went) asks first, once its back is
    // through: 是 gives it up.
    road.waitFor([&road] { return road.driver->alert() || !shown<MVTUpAlbumPicViewController>(road); });
    if (road.driver->alert()) road.driver->pressAlertButton(1);
    road.driver->settle();
    road.backToTheTabs();
}

// On a disk that took no writes, or when what proves the upload could not be read before it,
// nothing went: the form is still open with the photo and the caption the person gave, and
// is then left as a person gives it up.
void theFormKeptWhatNeverWent(FaultTable& road, const std::string& caption) {
    road.answerAlerts();
    if (road.moment() != faults::Moment::JournalNotWritten && road.moment() != faults::Moment::BaselineFails) return;
    auto form = shown<MVTUpAlbumPicViewController>(road);
    ASSERT_TRUE(form) << "the upload form went away though nothing went: " << road.shownTexts();
    EXPECT_EQ(form->pictureCount(), 1u) << "the photo picked";
    EXPECT_EQ(form->textView()->text(), caption) << "the caption";
    leaveTheUploadForm(road);
}

// On the upload form the outcome left open with the photo that went: another photo and `more`
// for the caption are what the person would send now. The form holds what went (sent with
// it, the first photo would go twice): no picture joins it. So the person leaves it, and
// uploads the other photo with the longer caption from a form opened anew on the album's grid.
void uploadAnotherPhoto(FaultTable& road, const std::string& caption, const std::string& more) {
    auto form = shown<MVTUpAlbumPicViewController>(road);
    ASSERT_TRUE(form) << "the upload form left with an outcome not yet known: " << road.shownTexts();
    ASSERT_EQ(form->pictureCount(), 1u) << "the photo picked";
    offerAPhoto(true);
    road.driver->tap(form->addButton());
    road.go("wait 1\n");
    if (auto picker = std::dynamic_pointer_cast<AssetsPickerController>(form->presentedViewController())) {
        if (auto tile = picker->view()->viewWithTag(1)) road.driver->tap(tile);
        for (const auto& sub : picker->view()->subviews())
            if (auto button = std::dynamic_pointer_cast<Button>(sub); button && button->currentTitle() == "完成")
                road.driver->tap(button);
        road.go("wait 1\n");
    }
    ImagePickerController::resetSources();
    road.waitFor([&form] { return !form->presentedViewController() && form->pendingPictures() == 0; });
    EXPECT_EQ(form->pictureCount(), 1u) << "a photo joined the one that went, to be sent with it again";
    // Back to the grid, the form given up, and the other photo from a form of its own.
    ASSERT_TRUE(road.driver->goBack());
    road.waitFor([&road] { return road.driver->alert() || !shown<MVTUpAlbumPicViewController>(road); });
    if (road.driver->alert()) road.driver->pressAlertButton(1);
    road.driver->settle();
    ASSERT_TRUE(road.waitFor([&road] { return shown<MVTAlbumDetalsViewController>(road) != nullptr; })) << road.shownTexts();
    road.go("tap 管理\nwait 1\ntap 上传照片\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&road] { return shown<MVTUpAlbumPicViewController>(road) != nullptr; }));
    fillTheUploadForm(road, caption + more, true);
    road.go("tap 确认上传\n");
}

// Back from the screen of the action, and on to the tabs.
void leaveToTheTabs(FaultTable& road) {
    ASSERT_TRUE(road.driver->goBack());
    road.driver->settle();
    road.backToTheTabs();
}

// The create-or-edit form's name typed (after what it holds).
void typeTheAlbumName(FaultTable& road, const std::string& name) {
    auto form = shown<MVTCreateAlbumViewController>(road);
    ASSERT_TRUE(form);
    ASSERT_TRUE(road.driver->tap(form->nameTextView()));
    ASSERT_TRUE(road.driver->type(name));
}

void tapDone(FaultTable& road) {
    auto form = shown<MVTCreateAlbumViewController>(road);
    ASSERT_TRUE(form);
    ASSERT_TRUE(road.driver->tap(form->rightBtn()));
}

// An album made again in the same place with the same words is the same action: looked up,
// never made twice.
constexpr const char* kSameAlbumSameAction = "the same album made again in the same place is the same action";
// What the person adds to the name after an outcome not yet known.
constexpr const char* kMoreOfTheName = "二";

// On the form the outcome left open: more typed after the name, and 完成 again.
void createWithALongerName(FaultTable& road) {
    ASSERT_TRUE(shown<MVTCreateAlbumViewController>(road)) << "the form left with an outcome not yet known: " << road.shownTexts();
    typeTheAlbumName(road, kMoreOfTheName);
    tapDone(road);
}

// Select mode of the grid with its first photo marked.
void markTheFirstPhoto(FaultTable& road) {
    road.go("tap 管理\nwait 1\ntap 批量删除照片\nwait 1\n");
    auto grid = shown<MVTAlbumDetalsViewController>(road);
    ASSERT_TRUE(grid && grid->isEdit());
    // Still marked from a deletion whose outcome is not known: as the person sees it.
    if (!grid->picDataArr().empty() && grid->isMarked(0)) return;
    auto cells = road.driver->findAll([](const View& view) {
        auto* cell = dynamic_cast<const MVTAlbumDetailsCell*>(&view);
        return cell && const_cast<MVTAlbumDetailsCell*>(cell)->contentView()->tag() == 0;
    });
    ASSERT_FALSE(cells.empty());
    auto row = std::dynamic_pointer_cast<MVTAlbumDetailsCell>(cells.front());
    ASSERT_TRUE(road.driver->tap(row->modelArr()[0]));
    ASSERT_TRUE(grid->isMarked(0));
}

// On an album's grid, its newest photo (the first) marked and deleted, then back to the tabs.
void deleteTheNewestPhoto(FaultTable& road) {
    ASSERT_NO_FATAL_FAILURE(markTheFirstPhoto(road));
    road.go("tap 删除\n");
    ASSERT_TRUE(road.settled());
    road.answerAlerts();
    road.backToTheTabs();
}

// The album's photos on the service and in its grid opened again: the same.
void photosAgree(FaultTable& road, const std::function<std::shared_ptr<MVTAlbumDetalsViewController>()>& open,
                 bool group, const std::string& albumId) {
    road.answerAlerts();
    const Json onService = servicePhotos(road, group, albumId);
    auto grid = open();
    ASSERT_TRUE(grid);
    EXPECT_EQ(idsOf(grid->picDataArr().rows()), idsOf(onService)) << "the grid opened again";
}

// The class album `name` as the service and the class album's list opened again hold it.
void classAlbumsAgree(FaultTable& road, const std::string& name, int expected) {
    road.answerAlerts();
    int onService = 0;
    for (const auto& album : serviceAlbums(road, false)) onService += textOf(album, "name") == name;
    EXPECT_EQ(onService, expected) << "albums named " << name << " on the service";
    road.backToTheTabs();
    onTheClassAlbumList(road);
    auto album = shown<MVTClassAlbumViewController>(road);
    int listed = 0;
    for (std::size_t row = 0; row < album->albumDataArr().size(); ++row)
        listed += album->albumDataArr().at(row).name == name;
    EXPECT_EQ(listed, expected) << "the class album's list";
}

// ---- The group album (读书兴趣小组: the teacher made it, the student manages it)

std::shared_ptr<MVTGroupPhotosViewController> onTheGroupAlbums(FaultTable& road) {
    faults::onTheGroupProfile(road);
    // No control of the profile opens the group's albums: its own opening does.
    auto profile = shown<MVTGroupDetailViewController>(road);
    EXPECT_TRUE(profile);
    if (!profile) return nullptr;
    profile->goPhotos();
    road.go("wait 1\n");
    std::shared_ptr<MVTGroupPhotosViewController> list;
    EXPECT_TRUE(road.waitFor([&] {
        list = shown<MVTGroupPhotosViewController>(road);
        return list && !list->albumDataArr().empty();
    })) << road.messages.str();
    return list;
}

std::shared_ptr<MVTAlbumDetalsViewController> onTheGroupAlbumGrid(FaultTable& road, const std::string& name) {
    onTheGroupAlbums(road);
    return onTheGridOf(road, name);
}

std::string groupAlbumId(FaultTable& road, const std::string& name) {
    for (const auto& album : serviceAlbums(road, true))
        if (textOf(album, "name") == name) return textOf(valueFor(album, "id"));
    return "";
}

// On the group's albums, the album `name` pressed long, and 确定.
void removeTheGroupAlbum(FaultTable& road, const std::string& name) {
    road.go("longpress " + name + "\nwait 1\n");
    ASSERT_TRUE(road.driver->alert());
    ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
}

// The group's albums named `name` on the service and in the group's list opened again.
void groupAlbumsAgree(FaultTable& road, const std::string& name) {
    road.answerAlerts();
    int onService = 0;
    for (const auto& album : serviceAlbums(road, true)) onService += textOf(album, "name") == name;
    road.backToTheTabs();
    auto list = onTheGroupAlbums(road);
    ASSERT_TRUE(list);
    int listed = 0;
    for (std::size_t row = 0; row < list->albumDataArr().size(); ++row)
        listed += list->albumDataArr().at(row).name == name;
    EXPECT_EQ(listed, onService) << "the group's album list";
}

// ---- The rows, made for each role that can take the action

void classAlbumCreate(faults::Row& row, bool teacher) {
    const std::string name = "秋季运动会";
    row.open = [teacher, name](FaultTable& road) {
        onTheClassAlbum(road);
        road.go("tap +\nwait 1\ntap 创建相册\nwait 1\n");
        if (teacher) {
            road.go("tap 请选择班级\nwait 1\n");
            ASSERT_TRUE(road.waitFor([&road] { return road.shows("三年级一班"); }));
            road.go("tap 三年级一班\nwait 1\n");
        }
        typeTheAlbumName(road, name);
    };
    row.act = tapDone;
    row.leave = leaveToTheTabs;
    row.check = [name](FaultTable& road) { classAlbumsAgree(road, name, road.acted()); };
    row.noLookAlike = kSameAlbumSameAction;
    row.changedAct = createWithALongerName;
    // Each name once, on the service and in the list opened again.
    row.changedCheck = [name](FaultTable& road) {
        classAlbumsAgree(road, name, 1);
        classAlbumsAgree(road, name + kMoreOfTheName, 1);
    };
}

void classAlbumEdit(faults::Row& row) {
    row.open = [](FaultTable& road) {
        ASSERT_TRUE(onTheClassAlbumGrid(road, "运动会"));
        road.go("tap 管理\nwait 1\ntap 编辑相册\nwait 1\n");
        typeTheAlbumName(road, "会");
    };
    row.act = tapDone;
    row.leave = leaveToTheTabs;
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        std::string name;
        for (const auto& album : serviceAlbums(road, false))
            if (textOf(valueFor(album, "id")) == "504") name = textOf(album, "name");
        road.backToTheTabs();
        onTheClassAlbumList(road);
        auto album = shown<MVTClassAlbumViewController>(road);
        bool listed = false;
        if (const int row = album->albumDataArr().rowOf("504"); row >= 0) {
            listed = true;
            EXPECT_EQ(album->albumDataArr().at(std::size_t(row)).name, name) << "the class album's list";
        }
        EXPECT_TRUE(listed);
        road.go("tap " + name + "\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&road] { return shown<MVTAlbumDetalsViewController>(road) != nullptr; }));
        EXPECT_EQ(shown<MVTAlbumDetalsViewController>(road)->title(), name) << "the album's grid";
    };
}

// Why an upload made again is not a look-alike of its own.
constexpr const char* kSamePicturesSameAction =
    "the same pictures with the same caption into the same album are the same action";

void classAlbumUpload(faults::Row& row, const std::string& caption) {
    row.noLookAlike = kSamePicturesSameAction;
    row.open = [caption](FaultTable& road) {
        ASSERT_TRUE(onTheClassAlbumGrid(road, "运动会"));
        road.go("tap 管理\nwait 1\ntap 上传照片\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&road] { return shown<MVTUpAlbumPicViewController>(road) != nullptr; }));
        fillTheUploadForm(road, caption);
    };
    row.act = [](FaultTable& road) { road.go("tap 确认上传\n"); };
    row.leave = leaveTheUploadForm;
    row.checkOpen = [caption](FaultTable& road) { theFormKeptWhatNeverWent(road, caption); };
    row.check = [caption](FaultTable& road) {
        photosAgree(road, [&road] { road.backToTheTabs(); return onTheClassAlbumGrid(road, "运动会"); }, false, "504");
        // The photos' post among the recent photos: there once, as on the service.
        int posts = 0;
        for (const auto& post : road.serviceGet("feed/" + me() + "/list/1", {{"limit", "50"}, {"filter", "type:class_album"}}))
            posts += textOf(post, "content") == caption;
        EXPECT_EQ(posts, road.acted()) << "the photos' post on the service, as it took the upload";
        road.backToTheTabs();
        ASSERT_NO_FATAL_FAILURE(onTheClassAlbum(road));
        auto recent = shown<MVTClassAlbumViewController>(road);
        ASSERT_TRUE(recent);
        int listed = 0;
        for (const auto& post : recent->picDataArr()) listed += post.content == caption;
        EXPECT_EQ(listed, posts) << "the recent photos";
    };
    // The photo the service took while the outcome was not known, deleted from the album's
    // grid opened again.
    row.deleteWhatWasMade = [](FaultTable& road) {
        ASSERT_TRUE(onTheClassAlbumGrid(road, "运动会"));
        deleteTheNewestPhoto(road);
    };
    // Another photo with a longer caption: each caption's post once.
    row.changedAct = [caption](FaultTable& road) { uploadAnotherPhoto(road, caption, "（二）"); };
    row.changedCheck = [caption](FaultTable& road) {
        photosAgree(road, [&road] { road.backToTheTabs(); return onTheClassAlbumGrid(road, "运动会"); }, false, "504");
        std::map<std::string, int> posts;
        for (const auto& post : road.serviceGet("feed/" + me() + "/list/1", {{"limit", "50"}, {"filter", "type:class_album"}}))
            ++posts[textOf(post, "content")];
        EXPECT_EQ(posts[caption], 1) << "the first upload's post";
        EXPECT_EQ(posts[caption + "（二）"], 1) << "the other upload's post";
    };
}

void classAlbumPhotoDelete(faults::Row& row) {
    row.open = [](FaultTable& road) {
        ASSERT_TRUE(onTheClassAlbumGrid(road, "六一儿童节"));
        markTheFirstPhoto(road);
    };
    row.act = [](FaultTable& road) { road.go("tap 删除\n"); };
    // The grid left its marking with the outcome: the photo is marked again (where it no
    // longer shows marked) and 删除 again.
    row.resend = [](FaultTable& road) {
        markTheFirstPhoto(road);
        road.go("tap 删除\n");
    };
    row.leave = leaveToTheTabs;
    row.check = [](FaultTable& road) {
        photosAgree(road, [&road] { road.backToTheTabs(); return onTheClassAlbumGrid(road, "六一儿童节"); }, false, "505");
    };
}

}  // namespace album_rows

FAULT_ROW(TeacherCreatesAClassAlbum, routes::classAlbumAdd, "teacher") {
    row.values = {"11", "1001"};
    album_rows::classAlbumCreate(row, true);
}
FAULT_ROW(StudentCreatesAClassAlbum, routes::classAlbumAdd, "student") {
    row.values = {"-1", "2001"};
    album_rows::classAlbumCreate(row, false);
}

FAULT_ROW(TeacherRenamesAClassAlbum, routes::classAlbumEdit, "teacher") { album_rows::classAlbumEdit(row); }
FAULT_ROW(StudentRenamesAClassAlbum, routes::classAlbumEdit, "student") { album_rows::classAlbumEdit(row); }

FAULT_ROW(TeacherUploadsToAClassAlbum, routes::classAlbumUpload, "teacher") { album_rows::classAlbumUpload(row, "跳远比赛"); }
FAULT_ROW(StudentUploadsToAClassAlbum, routes::classAlbumUpload, "student") { album_rows::classAlbumUpload(row, "我跑第一"); }

FAULT_ROW(TeacherDeletesClassAlbumPhotos, routes::classAlbumPhotoDelete, "teacher") { album_rows::classAlbumPhotoDelete(row); }
FAULT_ROW(StudentDeletesClassAlbumPhotos, routes::classAlbumPhotoDelete, "student") { album_rows::classAlbumPhotoDelete(row); }

// ---- Group albums: the creator ("2") and the manager ("1") of 读书兴趣小组

namespace album_rows {

void groupAlbumCreate(faults::Row& row, const std::string& name) {
    row.action = &album_actions::groupCreate;
    row.open = [name](FaultTable& road) {
        ASSERT_TRUE(onTheGroupAlbums(road));
        road.go("tap +\nwait 1\n");
        typeTheAlbumName(road, name);
    };
    row.act = tapDone;
    row.leave = leaveToTheTabs;
    row.check = [name](FaultTable& road) {
        int onService = 0;
        for (const auto& album : serviceAlbums(road, true)) onService += textOf(album, "name") == name;
        // The album the person deleted meanwhile is gone from the service.
        EXPECT_EQ(onService, road.deletedMeanwhile() ? 0 : road.acted()) << "albums of that name on the service";
        groupAlbumsAgree(road, name);
    };
    // The album the service made while the outcome was not known, deleted from the group's
    // albums opened again.
    row.deleteWhatWasMade = [name](FaultTable& road) {
        ASSERT_TRUE(onTheGroupAlbums(road));
        ASSERT_NO_FATAL_FAILURE(removeTheGroupAlbum(road, name));
        ASSERT_TRUE(road.settled());
        road.answerAlerts();
        road.backToTheTabs();
    };
    row.noLookAlike = kSameAlbumSameAction;
    row.changedAct = createWithALongerName;
    // Each name once, on the service and in the group's list opened again.
    row.changedCheck = [name](FaultTable& road) {
        road.answerAlerts();
        for (const std::string& named : {name, name + kMoreOfTheName}) {
            int onService = 0;
            for (const auto& album : serviceAlbums(road, true)) onService += textOf(album, "name") == named;
            EXPECT_EQ(onService, 1) << "albums named " << named << " on the service";
            groupAlbumsAgree(road, named);
        }
    };
}

void groupAlbumEdit(faults::Row& row, const std::string& album) {
    row.action = &album_actions::groupEdit;
    row.open = [album](FaultTable& road) {
        ASSERT_TRUE(onTheGroupAlbumGrid(road, album));
        road.go("tap 管理\nwait 1\ntap 编辑相册\nwait 1\n");
        typeTheAlbumName(road, "2");
    };
    row.act = tapDone;
    row.leave = leaveToTheTabs;
    row.check = [album](FaultTable& road) {
        road.answerAlerts();
        const std::string renamed = album + "2";
        const bool taken = !groupAlbumId(road, renamed).empty();
        EXPECT_EQ(taken, road.acted() > 0) << "renamed on the service as it took it";
        EXPECT_NE(taken, !groupAlbumId(road, album).empty());
        groupAlbumsAgree(road, renamed);
        groupAlbumsAgree(road, album);
    };
}

void groupAlbumUpload(faults::Row& row, const std::string& album, const std::string& caption) {
    row.noLookAlike = kSamePicturesSameAction;
    row.action = &album_actions::groupUpload;
    row.open = [album, caption](FaultTable& road) {
        ASSERT_TRUE(onTheGroupAlbumGrid(road, album));
        road.go("tap 管理\nwait 1\ntap 上传照片\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&road] { return shown<MVTUpAlbumPicViewController>(road) != nullptr; }));
        fillTheUploadForm(road, caption);
    };
    row.act = [](FaultTable& road) { road.go("tap 确认上传\n"); };
    row.leave = leaveTheUploadForm;
    row.checkOpen = [caption](FaultTable& road) { theFormKeptWhatNeverWent(road, caption); };
    row.check = [album](FaultTable& road) {
        const std::string id = groupAlbumId(road, album);
        photosAgree(road, [&road, album] { road.backToTheTabs(); return onTheGroupAlbumGrid(road, album); }, true, id);
    };
    row.deleteWhatWasMade = [album](FaultTable& road) {
        ASSERT_TRUE(onTheGroupAlbumGrid(road, album));
        deleteTheNewestPhoto(road);
    };
    // The photos the album held as the form opened: the first upload and the other add one each.
    auto before = std::make_shared<std::size_t>(0);
    row.open = [open = row.open, before, album](FaultTable& road) {
        *before = servicePhotos(road, true, groupAlbumId(road, album)).size();
        open(road);
    };
    row.changedAct = [caption](FaultTable& road) { uploadAnotherPhoto(road, caption, "（二）"); };
    row.changedCheck = [album, before](FaultTable& road) {
        const std::string id = groupAlbumId(road, album);
        EXPECT_EQ(servicePhotos(road, true, id).size(), *before + 2) << "the first photo and the other once each";
        photosAgree(road, [&road, album] { road.backToTheTabs(); return onTheGroupAlbumGrid(road, album); }, true, id);
    };
}

void groupAlbumRemove(faults::Row& row, const std::string& album) {
    row.open = [album](FaultTable& road) {
        ASSERT_TRUE(onTheGroupAlbums(road));
        road.go("longpress " + album + "\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
    };
    row.act = [](FaultTable& road) { ASSERT_TRUE(road.driver->pressAlertButton(1)); };  // "确定"
    // The album pressed long again, and 确定 again.
    row.resend = [album](FaultTable& road) { removeTheGroupAlbum(road, album); };
    row.leave = leaveToTheTabs;
    row.check = [album](FaultTable& road) { groupAlbumsAgree(road, album); };
}

void groupAlbumPhotoRemove(faults::Row& row, const std::string& album) {
    row.open = [album](FaultTable& road) {
        ASSERT_TRUE(onTheGroupAlbumGrid(road, album));
        markTheFirstPhoto(road);
    };
    row.act = [](FaultTable& road) { road.go("tap 删除\n"); };
    // The grid left its marking with the outcome: the photo is marked again (where it no
    // longer shows marked) and 删除 again.
    row.resend = [](FaultTable& road) {
        markTheFirstPhoto(road);
        road.go("tap 删除\n");
    };
    row.leave = leaveToTheTabs;
    row.check = [album](FaultTable& road) {
        const std::string id = groupAlbumId(road, album);
        photosAgree(road, [&road, album] { road.backToTheTabs(); return onTheGroupAlbumGrid(road, album); }, true, id);
    };
}

}  // namespace album_rows

FAULT_ROW(GroupCreatorCreatesAGroupAlbum, routes::groupAlbumSave, "teacher") { album_rows::groupAlbumCreate(row, "读书分享会"); }
FAULT_ROW(GroupManagerCreatesAGroupAlbum, routes::groupAlbumSave, "student") { album_rows::groupAlbumCreate(row, "好书推荐"); }
FAULT_ROW(GroupCreatorRenamesAGroupAlbum, routes::groupAlbumSave, "teacher") { album_rows::groupAlbumEdit(row, "聚会"); }
FAULT_ROW(GroupManagerRenamesAGroupAlbum, routes::groupAlbumSave, "student") { album_rows::groupAlbumEdit(row, "外出活动"); }
FAULT_ROW(GroupCreatorUploadsToAGroupAlbum, routes::groupAlbumSave, "teacher") { album_rows::groupAlbumUpload(row, "聚会", "读书会合影"); }
FAULT_ROW(GroupManagerUploadsToAGroupAlbum, routes::groupAlbumSave, "student") {
    album_rows::groupAlbumUpload(row, "外出活动", "图书馆门口");
}
FAULT_ROW(GroupCreatorDeletesAGroupAlbum, routes::groupAlbumRemove, "teacher") { album_rows::groupAlbumRemove(row, "外出活动"); }
FAULT_ROW(GroupManagerDeletesAGroupAlbum, routes::groupAlbumRemove, "student") { album_rows::groupAlbumRemove(row, "聚会"); }
FAULT_ROW(GroupCreatorDeletesGroupAlbumPhotos, routes::groupAlbumPhotoRemove, "teacher") {
    album_rows::groupAlbumPhotoRemove(row, "聚会");
}
FAULT_ROW(GroupManagerDeletesGroupAlbumPhotos, routes::groupAlbumPhotoRemove, "student") {
    album_rows::groupAlbumPhotoRemove(row, "外出活动");
}
