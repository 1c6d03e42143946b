// The fault table's rows of the file libraries: a photo uploaded to the class files by the
// teacher, and to the group's files and a group file deleted by the group's creator and its
// manager, each by touch on the real screens.

#include "app/faults/FaultRoads.h"

#include "files/FileStore.h"
#include "files/MVTDownLoadViewController.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTGroupFilesViewController.h"
#include "files/MVTUpLoadViewController.h"
#include "shell/myTableView.h"

#include "core/MVTtirraDataBase.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"

using namespace platform;

namespace file_rows {

constexpr const char* kUploadedName = "来自iPhone的1照片.png";

using faults::shown;
using faults::stackOver;
std::string me() { return faults::signedInUser(); }

// Waits until the library shows its first page.
template <class Library>
std::shared_ptr<Library> loaded(FaultTable& road) {
    std::shared_ptr<Library> library;
    EXPECT_TRUE(road.waitFor([&] {
        library = shown<Library>(road);
        return library && !library->refreshing() && !library->allDataArray().empty();
    })) << road.messages.str();
    return library;
}

std::shared_ptr<MVTFilesManagersViewController> onTheClassFiles(FaultTable& road) {
    road.go("tap 发现\nwait 1\ntap 班级文件\nwait 1\n");
    return loaded<MVTFilesManagersViewController>(road);
}

std::shared_ptr<MVTGroupFilesViewController> onTheGroupFiles(FaultTable& road) {
    faults::onTheGroupProfile(road);
    // No control of the profile opens the group's files: its own opening does.
    auto profile = shown<MVTGroupDetailViewController>(road);
    EXPECT_TRUE(profile);
    if (!profile) return nullptr;
    profile->goFiles();
    road.go("wait 1\n");
    return loaded<MVTGroupFilesViewController>(road);
}

// The library's "+" → 上传照片, the library's one photo picked on the upload screen.
void pickAPhotoToUpload(FaultTable& road, FileLibraryScreen& library) {
    const auto file = Paths::temporaryDirectory() / "fault-row-file.png";
    ASSERT_TRUE(writeFileAtomically(file, Image::imageWithColor(Color::rgb255(200, 90, 40), {10, 10})->pngData()));
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, {file});
    road.go("tap +\nwait 1\ntap 上传照片\nwait 1\n");
    std::shared_ptr<MVTUpLoadViewController> upload;
    ASSERT_TRUE(road.waitFor([&] {
        auto stack = std::dynamic_pointer_cast<NavigationController>(library.presentedViewController());
        upload = stack ? std::dynamic_pointer_cast<MVTUpLoadViewController>(stack->topViewController()) : nullptr;
        return upload != nullptr;
    }));
    road.go("tap addPic\nwait 1\ntap #1\ntap 完成\nwait 1\n");
    ImagePickerController::resetSources();
    ASSERT_TRUE(road.waitFor([&] { return upload->pickCount() == 1 && upload->pickImage(0); }));
}

// An upload whose outcome is not known is marked among the transfers, not on the banner: the
// person sends it again there, from the library's transfer button, its row and 重新上传 (the
// files' store looks it up before anything goes).
void uploadAgainFromTheTransfers(FaultTable& road) {
    auto library = std::dynamic_pointer_cast<FileLibraryScreen>(road.frontScreen());
    ASSERT_TRUE(library) << "the library is not in front: " << road.shownTexts();
    ASSERT_TRUE(road.driver->tap(library->showDownLoadListBtn()));
    std::shared_ptr<MVTDownLoadViewController> transfers;
    ASSERT_TRUE(road.waitFor([&] { return (transfers = shown<MVTDownLoadViewController>(road)) != nullptr; }));
    ASSERT_EQ(transfers->tasks().size(), 1u);
    auto table = transfers->downloadingTable();
    ASSERT_TRUE(table);
    auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell && road.driver->tap(cell));
    ASSERT_TRUE(road.waitFor([&road] { return road.driver->alert() != nullptr; }));
    EXPECT_EQ(road.alertTexts(), "等待确认|暂时无法确认是否已送达,稍后将自动确认|") << "the upload is not marked not yet known";
    ASSERT_TRUE(road.driver->pressAlertButton(0));  // 重新上传
    ASSERT_TRUE(road.settled());
    road.driver->goBack();
    road.driver->settle();
}

// An upload that did not go is shown failed among the transfers, where the person sends it
// again, and the library's transfer button says so.
void toldFailedAmongTheTransfers(FaultTable& road) {
    const auto tasks = MVTDownLoadViewController::shareDownLoadViewController()->tasks();
    ASSERT_EQ(tasks.size(), 1u) << "the upload is not among the transfers";
    EXPECT_TRUE(tasks.front()->isFailed()) << "the upload that did not go is not shown failed";
    auto library = std::dynamic_pointer_cast<FileLibraryScreen>(road.frontScreen());
    ASSERT_TRUE(library) << "the library is not in front: " << road.shownTexts();
    EXPECT_EQ(library->showDownLoadListBtn()->currentTitle(), "上传失败");
}

// Back from the library to the tabs.
void leaveTheLibrary(FaultTable& road) {
    road.driver->settle();
    road.backToTheTabs();
}

// The upload went as the service took it: the library's file on the service once, no upload
// kept waiting or failed, one record of it among the finished transfers, and the library
// listing it once; or, not taken, none of these.
template <class Library>
void uploadAgrees(FaultTable& road, const Json& serviceList, const std::function<std::shared_ptr<Library>()>& open) {
    road.answerAlerts();
    int onService = 0;
    for (const auto& file : serviceList)
        onService += textOf(file, "resName") + "." + textOf(file, "suffix") == kUploadedName;
    // The file the person deleted meanwhile is gone from the service.
    EXPECT_EQ(onService, road.deletedMeanwhile() ? 0 : road.acted()) << "uploaded as often as the service took it";
    const Json queued = MVTtirraDataBase::selectUploadQueueEntries(FileStore::kUploadKind, me());
    // Found not taken later (rightly, or from a copy that lags), it is kept the same way:
    // shown failed in its row, for the person to choose.
    const bool failedInItsRow = road.keptForThePerson();
    if (road.moment() == faults::Moment::BaselineFails || failedInItsRow) {
        // It never went: kept as failed, for the person to send again, not to go by itself.
        ASSERT_EQ(queued.size(), 1u) << "the upload that did not go is not kept: " << queued.dump();
        EXPECT_EQ(valueFor(valueFor(queued[0], "entry"), "failed"), true) << queued.dump();
    } else {
        EXPECT_TRUE(queued.empty()) << "kept to go again";
    }
    const auto tasks = MVTDownLoadViewController::shareDownLoadViewController()->tasks();
    // Let go by the person (不再发送), it is not offered again either: nothing of it stays
    // among the transfers to put up a second copy of what the service may hold.
    const bool shownFailed = road.moment() == faults::Moment::JournalNotWritten ||
                             road.moment() == faults::Moment::BaselineFails || failedInItsRow;
    if (shownFailed) {
        // Nothing went, and the transfers say so: the upload failed, offered again.
        ASSERT_EQ(tasks.size(), 1u) << "the upload the disk refused is not among the transfers";
        EXPECT_TRUE(tasks.front()->isFailed()) << "the refused upload is not shown failed";
        EXPECT_FALSE(tasks.front()->isCompleted());
    } else {
        EXPECT_TRUE(tasks.empty()) << "a transfer left";
    }
    int recorded = 0;
    for (const auto& record : FileStore::readFinishedTransfers(me()))
        recorded += textOf(record.raw, "filePath") == "upLoad" && textOf(record.raw, "filename") == kUploadedName;
    // Let go by the person while its outcome was not known, it is not known done either: the
    // service may hold it (the library lists it), but no finished transfer claims it.
    EXPECT_EQ(recorded, road.keptForThePerson() || road.letGo() ? 0 : road.acted()) << "the finished transfers";
    road.backToTheTabs();
    auto library = open();
    ASSERT_TRUE(library);
    // The list as a person sees it after a pull: the transfer screen opened and left.
    // Its transfer button (which says 上传失败 while an upload failed).
    ASSERT_TRUE(road.driver->tap(library->showDownLoadListBtn())) << road.shownTexts() << " alerts " << road.alertTexts();
    road.go("wait 1\n");
    // What did not go, the person reads there: its row says the upload failed.
    if (shownFailed) {
        auto transfers = shown<MVTDownLoadViewController>(road);
        ASSERT_TRUE(transfers) << "the transfers are not in front: " << road.shownTexts();
        auto cell = transfers->downloadingTable()->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
        ASSERT_TRUE(cell) << "no row among the transfers";
        const std::string told = faults::textsOf(*cell);
        EXPECT_NE(told.find("来自iPhone的1照片"), std::string::npos) << told;
        EXPECT_NE(told.find("上传失败"), std::string::npos) << "its row does not say the upload failed: " << told;
    }
    road.driver->goBack();
    ASSERT_TRUE(road.waitFor([&] { return !library->refreshing() && shown<Library>(road) == library; }));
    int listed = 0;
    for (const auto& file : library->allDataArray()) listed += filesShownName(file.resName) == "来自iPhone的1照片";
    EXPECT_EQ(listed, onService) << "the library opened again";
}

Json groupFilesOnService(FaultTable& road) {
    return road.serviceGet("forum/" + me() + "/601/3/lib/list", {{"limit", "100"}})["list"];
}

void swipeTheFile(FaultTable& road, const std::string& name);
void deleteTheSwipedFile(FaultTable& road);

void groupFileUpload(faults::Row& row) {
    row.open = [](FaultTable& road) {
        auto library = onTheGroupFiles(road);
        ASSERT_TRUE(library);
        pickAPhotoToUpload(road, *library);
    };
    row.act = [](FaultTable& road) { road.go("tap 上传\n"); };
    // A queued upload: seen not taken after a quit, its row shows it failed, with 重新上传.
    row.quietWhenUnknown = true;
    row.resend = uploadAgainFromTheTransfers;
    row.toldNotSentInItsPlace = toldFailedAmongTheTransfers;
    row.leave = leaveTheLibrary;
    row.check = [](FaultTable& road) {
        uploadAgrees<MVTGroupFilesViewController>(road, groupFilesOnService(road), [&road] { return onTheGroupFiles(road); });
    };
    // The photo the service took while the outcome was not known, deleted from the group's
    // files opened again.
    row.deleteWhatWasMade = [](FaultTable& road) {
        ASSERT_TRUE(onTheGroupFiles(road));
        ASSERT_NO_FATAL_FAILURE(swipeTheFile(road, "来自iPhone的1照片"));
        ASSERT_NO_FATAL_FAILURE(deleteTheSwipedFile(road));
        ASSERT_TRUE(road.settled());
        road.answerAlerts();
        road.backToTheTabs();
    };
}

// The row of the group file `name`, swiped to show its delete button.
void swipeTheFile(FaultTable& road, const std::string& name) {
    auto library = shown<MVTGroupFilesViewController>(road);
    ASSERT_TRUE(library);
    std::optional<IndexPath> at;
    for (std::size_t s = 0; s < library->titleArray().size(); ++s) {
        const auto& files = library->section(library->titleArray()[s]);
        for (std::size_t r = 0; r < files.size(); ++r)
            if (filesShownName(files[r].resName) == name) at = IndexPath::forRow(int(r), int(s));
    }
    ASSERT_TRUE(at);
    auto table = library->mytableview();
    const Rect rect = table->rectForRowAtIndexPath(*at);
    const Point from = table->convertPointTo({rect.maxX() - 20, rect.midY()}, nullptr);
    road.driver->drag(from, {from.x - 120, from.y});
    road.driver->settle();
    auto cell = table->cellForRowAtIndexPath(*at);
    ASSERT_TRUE(cell && cell->showingDeleteConfirmation());
}

// The delete button of the one row swiped, tapped.
void deleteTheSwipedFile(FaultTable& road) {
    auto cell = road.driver->findAll([](const View& view) {
        auto* row = dynamic_cast<const TableViewCell*>(&view);
        return row && row->showingDeleteConfirmation();
    });
    ASSERT_EQ(cell.size(), 1u);
    ASSERT_TRUE(road.driver->tap(std::static_pointer_cast<TableViewCell>(cell.front())->deleteConfirmationButton()));
}

void groupFileRemove(faults::Row& row) {
    row.open = [](FaultTable& road) {
        ASSERT_TRUE(onTheGroupFiles(road));
        swipeTheFile(road, "读书分享会安排");
    };
    row.act = deleteTheSwipedFile;
    // The file swiped again, and its delete button again.
    row.resend = [act = row.act](FaultTable& road) {
        swipeTheFile(road, "读书分享会安排");
        act(road);
    };
    row.leave = leaveTheLibrary;
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        bool onService = false;
        for (const auto& file : groupFilesOnService(road)) onService |= textOf(file, "resName") == "读书分享会安排";
        road.backToTheTabs();
        auto library = onTheGroupFiles(road);
        ASSERT_TRUE(library);
        bool listed = false;
        for (const auto& file : library->allDataArray()) listed |= filesShownName(file.resName) == "读书分享会安排";
        EXPECT_EQ(listed, onService) << "the group's files opened again";
    };
}

void classFileUpload(faults::Row& row) {
    row.open = [](FaultTable& road) {
        auto library = onTheClassFiles(road);
        ASSERT_TRUE(library);
        pickAPhotoToUpload(road, *library);
    };
    row.act = [](FaultTable& road) { road.go("tap 上传\n"); };
    // A queued upload: seen not taken after a quit, its row shows it failed, with 重新上传.
    row.quietWhenUnknown = true;
    row.resend = uploadAgainFromTheTransfers;
    row.toldNotSentInItsPlace = toldFailedAmongTheTransfers;
    row.leave = leaveTheLibrary;
    row.check = [](FaultTable& road) {
        uploadAgrees<MVTFilesManagersViewController>(
            road, road.serviceGet("user/" + me() + "/class/lib/list", {{"limit", "100"}}),
            [&road] { return onTheClassFiles(road); });
    };
}

}  // namespace file_rows

FAULT_ROW(TeacherUploadsAPhotoToTheClassFiles, routes::classFileSave, "teacher") { file_rows::classFileUpload(row); }

FAULT_ROW(GroupCreatorUploadsAPhotoToTheGroupFiles, routes::groupFileSave, "teacher") { file_rows::groupFileUpload(row); }
FAULT_ROW(GroupManagerUploadsAPhotoToTheGroupFiles, routes::groupFileSave, "student") { file_rows::groupFileUpload(row); }

FAULT_ROW(GroupCreatorDeletesAGroupFile, routes::groupFileRemove, "teacher") { file_rows::groupFileRemove(row); }
FAULT_ROW(GroupManagerDeletesAGroupFile, routes::groupFileRemove, "student") { file_rows::groupFileRemove(row); }
