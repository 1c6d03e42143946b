// The class and group libraries on the sample service's own files: pages, search by name
// and uploader, a file sent without length, uploads that then list, and group removal.
#include "FilesFixture.h"

#include "contacts/MVTGroupDetailViewController.h"
#include "files/FileStore.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTGroupFilesViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <algorithm>

using namespace platform;

namespace {

// Drives the class and group file screens and the transfer manager against the sample service's
// own files. A test opens its screen through openClassFiles or openGroupFiles, which return once
// the first page has been asked for and the refresh is over. From there the waits count requests
// to the list's path, so each step has to let its own request finish before the next begins. The
// expected names, ids and totals are those of the sample data, and change with it.
class SampleLibraryTest : public testing_support::FilesTest {
protected:
    static constexpr const char* kClassList = "user/1001/class/lib/list";
    // The 601 and 3 are the ids openGroupFiles gives its screen. Its wait looks for requests to
    // this very path, so path and ids must change together.
    static constexpr const char* kGroupList = "forum/1001/601/3/lib/list";

    std::shared_ptr<MVTFilesManagersViewController> openClassFiles() {
        signIn("teacher");
        auto screen = showRoot(std::make_shared<MVTFilesManagersViewController>());
        // Both halves are needed: before the request has gone out, refreshing() alone could
        // already be false and end the wait too early.
        EXPECT_TRUE(pumpUntil([&] { return !requestsTo(kClassList).empty() && !screen->refreshing(); }));
        return screen;
    }
    std::shared_ptr<MVTGroupFilesViewController> openGroupFiles(const std::string& memberType) {
        signIn("teacher");
        auto screen = std::make_shared<MVTGroupFilesViewController>();
        screen->setForumId("601");
        screen->setFieldId("3");
        screen->setIsmanager(memberType);
        showPushed(screen);
        EXPECT_TRUE(pumpUntil([&] { return !requestsTo(kGroupList).empty() && !screen->refreshing(); }));
        return screen;
    }
    // Compares files by the name a person sees, not the stored one: "来自iPhone的1照片.png" is shown as
    // "来自iPhone的1照片".
    static std::vector<std::string> names(const std::vector<MVTFIleInfo>& files) {
        std::vector<std::string> shown;
        for (const auto& file : files) shown.push_back(filesShownName(file.resName));
        return shown;
    }
};

TEST_F(SampleLibraryTest, TheClassFilesComeInTwoPagesOverTodayThisWeekAndEarlier) {
    auto screen = openClassFiles();
    EXPECT_EQ(screen->allDataArray().size(), 15u);
    EXPECT_EQ(screen->titleArray(), std::vector<std::string>({"today", "recWeek", "earlier"}));
    EXPECT_EQ(names(screen->section("today")),
              std::vector<std::string>({"期中复习资料", "班级合影", "作业答案", "安全须知"}));
    EXPECT_EQ(screen->moreBtn()->titleForState(ControlStateNormal), "点击加载更多");
    screen->toGetMoreCourseData();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassList).size() == 2 && !screen->refreshing(); }));
    // The second page is added to the first: 15 rows and 9 more make 24.
    EXPECT_EQ(screen->allDataArray().size(), 24u);
    EXPECT_EQ(screen->allDataArray().back().idNumber(), 917);
    EXPECT_EQ(screen->moreBtn()->titleForState(ControlStateNormal), "已经加载全部");
}

TEST_F(SampleLibraryTest, SearchFindsByFileNameOrUploaderAndEmptyHandedSaysSo) {
    auto screen = openClassFiles();
    struct Case {
        const char* text;
        std::size_t found;
    } cases[] = {{"安全", 1}, {"李老师", 6}, {"没有这个文件", 0}};
    // Starts at 1 for the page openClassFiles has loaded. Each search adds one request, so the
    // three waits are for totals of 2, 3 and 4.
    std::size_t sent = 1;
    for (const auto& c : cases) {
        screen->searchBar()->setText(c.text);
        screen->searchBarSearchButtonClicked(*screen->searchBar());
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassList).size() == sent + 1 && !screen->refreshing(); }));
        ++sent;
        std::size_t shown = 0;
        // A match may lie in any of the three date sections, so the number found is their sum.
        for (const char* key : {"today", "recWeek", "earlier"}) shown += screen->section(key).size();
        EXPECT_EQ(shown, c.found) << c.text;
        if (c.found == 0) {
            EXPECT_EQ(screen->moreBtn()->titleForState(ControlStateNormal), "暂无相关内容");
        }
    }
}

TEST_F(SampleLibraryTest, AFileSentWithoutLengthAndAnEmptyFileBothDownloadWhole) {
    auto screen = openClassFiles();
    screen->toGetMoreCourseData();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassList).size() == 2 && !screen->refreshing(); }));
    const std::string folder = downloadsFolder();
    std::filesystem::create_directories(folder);
    for (const char* stored : {"929^运动会报名须知.txt", "930^空白统计表.xlsx"}) {
        // The stored name begins with the file's three-digit id: "929^运动会报名须知.txt" gives "929",
        // which serves the address both as resource id and as token.
        const std::string id = std::string(stored).substr(0, 3);
        auto task = manager().downFileUrl(
            ServiceAddress::baseUrl() + "resource/" + id + "/download?token=" + id, folder + "/" + stored);
        ASSERT_TRUE(task) << stored;
    }
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    // With no length announced, the size on disk is what shows that the whole file came.
    EXPECT_EQ(readFile(folder + "/929^运动会报名须知.txt")->size(), 98u);
    // An empty file has no bytes to count, so the check is that it was created at all; the
    // finished records below cover both downloads.
    EXPECT_TRUE(fileExists(folder + "/930^空白统计表.xlsx"));
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), 2u);
}

TEST_F(SampleLibraryTest, AnUploadedPhotoIsListedOnTheNextFirstPage) {
    auto screen = openClassFiles();
    manager().addUpLoadTask(Image::imageWithColor(Color::rgb255(200, 60, 60), {40, 30}), "", 1, "来自iPhone的1照片.png",
                            screen, UploadFields{}, ServiceAddress::servicePrefix() + "user/1001/class/lib/save");
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    // (The upload read the list's newest file before it went.)
    const std::size_t read = requestsTo(kClassList).size();
    // The empty text asks for the list without a search. The count was taken after the upload's
    // task had gone, so the one further request is this reload.
    screen->getDataObjects("");
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassList).size() == read + 1 && !screen->refreshing(); }));
    // Stops the test here if the section is empty, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(screen->section("today").empty());
    EXPECT_EQ(filesShownName(screen->section("today").front().resName), "来自iPhone的1照片");
}

TEST_F(SampleLibraryTest, AGroupManagerRemovesAFileAndTheListLoadsWithoutIt) {
    auto screen = openGroupFiles("2");
    ASSERT_EQ(screen->allDataArray().size(), 3u);
    screen->deleteFiles("962");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "删除文件成功");
    // The second request is the screen's own reload after the removal; the names below are read
    // only when it has finished.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kGroupList).size() == 2 && !screen->refreshing(); }));
    EXPECT_EQ(names(screen->allDataArray()), std::vector<std::string>({"读书分享会安排", "读书会合影"}));
    // The same file again: the service no longer has it, and that is a failure.
    driver->pressAlertButton(0);
    // The success alert was dismissed first. The wait compares the title as well, so only the
    // failure's alert can end it.
    screen->deleteFiles("962");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() && driver->alert()->title() == "删除文件失败"; }));
}

TEST_F(SampleLibraryTest, AFileRemovedOnAnotherScreenStaysGoneWhenTheNextPageComes) {
    // This screen stays alive under the one pushed next, and both show the same group.
    auto below = openGroupFiles("2");
    ASSERT_EQ(below->allDataArray().size(), 3u);
    auto above = std::make_shared<MVTGroupFilesViewController>();
    above->setForumId("601");
    above->setFieldId("3");
    above->setIsmanager("2");
    showPushed(above);
    // One request from each screen makes two.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kGroupList).size() == 2 && !above->refreshing(); }));
    above->deleteFiles("962");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "删除文件成功");
    driver->pressAlertButton(0);
    // The third request is the upper screen's reload. The lower one has still sent only its first,
    // so the file missing from its rows below was taken out without a new reply.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kGroupList).size() == 3 && !above->refreshing(); }));
    EXPECT_EQ(names(below->allDataArray()), std::vector<std::string>({"读书分享会安排", "读书会合影"}));

    // The screen below takes a further page: the file removed does not come back with it.
    service().setReply("GET", "/services/norvo/" + std::string(kGroupList),
                       sample_service::Reply::json({{"list", Json::array({fileItem(900, "新书目", "txt", 10, 0)})}}));
    below->toGetMoreCourseData();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kGroupList).size() == 4 && !below->refreshing(); }));
    std::vector<std::string> shown = names(below->allDataArray());
    // Sorted so that the check does not depend on where the new row is placed. The expected names
    // stand in byte order, hence "读书会合影" before "读书分享会安排".
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, std::vector<std::string>({"新书目", "读书会合影", "读书分享会安排"}));
}

TEST_F(SampleLibraryTest, TheGroupProfileOpensOneGroupLibraryWithTheViewersMemberType) {
    signIn("teacher");
    auto profile = std::make_shared<MVTGroupDetailViewController>();
    profile->setGroupId("601");
    profile->setGroupType("3");
    showRoot(profile);
    // goFiles hands the member type on to the library, so the profile must have received it first.
    ASSERT_TRUE(pumpUntil([&] { return !profile->userType().empty() && !profile->isLoadIng(); }));
    profile->goFiles();
    advance(1);
    auto library = std::dynamic_pointer_cast<MVTGroupFilesViewController>(top());
    ASSERT_TRUE(library);
    EXPECT_EQ(library->forumId(), "601");
    EXPECT_EQ(library->fieldId(), "3");
    EXPECT_EQ(library->ismanager(), profile->userType());
    EXPECT_TRUE(library->selectBtn());  // the creator may upload
    // The first page must be in before the screen is popped; otherwise the single request counted
    // at the end would not show that the loaded screen was used again.
    ASSERT_TRUE(pumpUntil([&] { return library->allDataArray().size() == 3; }));
    navigation->popViewController(false);
    profile->goFiles();
    advance(1);
    // Compares the objects themselves: the second goFiles must push the same screen, not another
    // with equal ids.
    EXPECT_EQ(top(), library);
    EXPECT_EQ(requestsTo(kGroupList).size(), 1u);  // pushed again, not loaded again
}

}  // namespace
