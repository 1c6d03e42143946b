// The album photo grid, its rows and the album row cell, and the picture pager: pages and
// footers, batch delete keys and cached files, reused tiles and cells, pager labels.
#include "AlbumFixture.h"
#include "support/ListScrolling.h"

#include "albums/AlbumCommon.h"
#include "albums/MVTAlbumCell.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "albums/MVTCyclePicViewController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"

#include <set>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using Grid = MVTAlbumDetalsViewController;

namespace {

// Photo n gets resource id 770000 + n and module id 780000 + n, so photo 4 is 770004 and 780004.
// The two ranges never meet for the small counts used here, which lets a test tell from one id
// which kind a view or file was keyed by.
Json gridPhotos(int count, int first) {
    Json photos = Json::array();
    for (int i = 0; i < count; ++i)
        photos.push_back({{"id", first + i},
                          {"resourceId", std::to_string(770000 + first + i)},
                          {"resourceModuleId", std::to_string(780000 + first + i)}});
    return photos;
}

// `grid` is the grid opened last. The helpers below read the album id and view from it, so they
// can be called only after open() or openGroupAlbum().
class AlbumGridTest : public testing_support::AlbumTest {
protected:
    // Everything is set on the grid before it is shown, because showing it is what sends the first
    // page request. A second call in the same test replaces `grid`.
    std::shared_ptr<Grid> open(const std::string& albumId, const std::string& manager, bool system = false,
                               const std::string& fieldId = "") {
        signIn("teacher");
        grid = std::make_shared<Grid>();
        grid->setAlbumId(albumId);
        grid->setNameStr("春游");
        grid->setIsmanagerStr(manager);
        grid->setAlbum(Album::fromJson(Json{{"id", albumId}, {"name", "春游"}}));
        grid->setIsSysteam(system);
        // The forum id goes in only together with a field id. Without them the grid asks the class
        // album paths.
        if (!fieldId.empty()) {
            grid->setForumId("31");
            grid->setFieldId(fieldId);
        }
        showPushed(grid);
        return grid;
    }
    // Album 700 of group field 41 (forum 31), as a plain member sees it.
    void openGroupAlbum() {
        // Manager "0" together with the forum and field ids is what the group test needs. Unlike
        // open(), it sets neither the album's name nor its record.
        signIn("teacher");
        grid = std::make_shared<Grid>();
        grid->setAlbumId("700");
        grid->setIsmanagerStr("0");
        grid->setForumId("31");
        grid->setFieldId("41");
        showPushed(grid);
    }
    // This is the class path. Group tests spell out their own path, which starts with "forum/".
    std::string pagePath() const { return "class/album/" + grid->albumId() + "/photo/list"; }
    // `count` is the total number of requests recorded for the path, not those of one grid. Two
    // grids on the same album add up.
    bool waitForPage(std::size_t count) { return waitFor(pagePath(), count, grid->view()); }
    // A missing footer button gives "(none)", so a comparison fails with a readable text instead
    // of dereferencing null.
    std::string footer() const { return grid->morePicBtn() ? grid->morePicBtn()->currentTitle() : "(none)"; }

    std::shared_ptr<Grid> grid;
};

TEST_F(AlbumGridTest, TwentyPhotosComeFifteenThenFiveOnPageTwo) {
    open("502", "1");
    ASSERT_TRUE(waitForPage(1));
    EXPECT_EQ(requestsTo(pagePath()).back().queryValue("page"), "1");
    EXPECT_EQ(requestsTo(pagePath()).back().queryValue("limit"), "15");
    // A page as long as the limit of 15 means there may be more, so the footer still offers to
    // load. Three photos to a row make 15 / 3 = 5 rows.
    ASSERT_EQ(grid->picDataArr().size(), 15u);
    EXPECT_EQ(footer(), "点击加载更多");
    EXPECT_TRUE(grid->rightBtn()->isEnabled());
    EXPECT_EQ(grid->mytableview()->numberOfRowsInSection(0), 5);
    // The same call serves each page: the grid counts the pages itself and moves on to page 2
    // here.
    grid->getAlbumPicData();
    ASSERT_TRUE(waitForPage(2));
    EXPECT_EQ(requestsTo(pagePath()).back().queryValue("page"), "2");
    EXPECT_EQ(grid->picDataArr().size(), 20u);
    EXPECT_EQ(footer(), "已加载全部");
    // 20 photos fill six rows and leave two for a seventh, so the row count has to round up.
    EXPECT_EQ(grid->mytableview()->numberOfRowsInSection(0), 7);
    // With a screen 320 points wide this is 280 / 3 + 10, about 103.3 points.
    EXPECT_DOUBLE_EQ(grid->heightForRowAtIndexPath(*grid->mytableview(), IndexPath::forRow(0, 0)),
                     (Screen::mainScreen().bounds().width() - 40) / 3 + 10);
}

TEST_F(AlbumGridTest, PagesOfFourteenAndNoneAndAPhotoAlreadyHeld) {
    // Both replies are shorter than the limit of 15 and so end the list. The empty one must say
    // that there is nothing rather than that all is loaded.
    struct Case {
        Json page;
        const char* footer;
        std::size_t held;
    } cases[] = {{gridPhotos(14, 1), "已加载全部", 14}, {Json::array(), "没有相关内容", 0}};
    for (const Case& c : cases) {
        // Clearing the record makes waitForPage(1) wait for this round's request. The one from the
        // round before would already satisfy it.
        service().clearRequests();
        // The reply must be in place before open(), which sends the request.
        service().setReply("GET", servicePath("class/album/600/photo/list"), Reply::json(c.page));
        open("600", "1");
        ASSERT_TRUE(waitForPage(1));
        EXPECT_EQ(footer(), c.footer);
        EXPECT_EQ(grid->picDataArr().size(), c.held);
    }
    // A page that moved under new uploads repeats photos already shown: they are not added twice.
    service().setReply("GET", servicePath("class/album/600/photo/list"), Reply::json(gridPhotos(15, 1)));
    open("600", "1");
    ASSERT_TRUE(waitForPage(1));
    service().setReply("GET", servicePath("class/album/600/photo/list"), Reply::json(gridPhotos(15, 10)));
    grid->getAlbumPicData();
    ASSERT_TRUE(waitForPage(2));
    // The first page holds ids 1 to 15 and the second 10 to 24. Ids 10 to 15 are repeats, so 15 +
    // 9 = 24 remain.
    EXPECT_EQ(grid->picDataArr().size(), 24u);
}

TEST_F(AlbumGridTest, ManageSheetsFollowTheAlbumKind) {
    struct Case {
        bool system;
        std::string field;
        std::vector<std::string> entries;
    } cases[] = {{false, "", {"上传照片", "编辑相册", "批量删除照片"}},
                 {true, "", {"批量删除照片"}},
                 {true, "41", {"上传照片", "批量删除照片"}}};
    // A plain album offers all three entries. A system album loses upload and edit, but gets
    // upload back when it belongs to a group field.
    for (const Case& c : cases) {
        // Sheets stay visible across rounds, so the old one is cleared first. Otherwise
        // driver->sheet() could return the sheet of the previous case.
        ActionSheet::clearVisible();
        open("502", "1", c.system, c.field);
        driver->pump();
        grid->toManageAlbum();
        auto sheet = driver->sheet();
        ASSERT_TRUE(sheet);
        std::vector<std::string> entries;
        // The cancel button counts among the sheet's buttons and is left out, so that the
        // comparison covers the album's own entries.
        for (long i = 0; i < sheet->numberOfButtons(); ++i)
            if (i != sheet->cancelButtonIndex()) entries.push_back(sheet->buttonTitleAtIndex(i));
        EXPECT_EQ(entries, c.entries);
    }
    // A system album seen by someone who manages nothing has no right button.
    open("501", "0", true);
    EXPECT_FALSE(grid->navigationItem().rightBarButtonItem());
}

TEST_F(AlbumGridTest, BatchDeleteSendsTheMarkedModuleIdsAndDropsTheirFiles) {
    open("502", "1");
    ASSERT_TRUE(waitForPage(1));
    ASSERT_TRUE(waitForQuiet());  // the thumbnails fetched, so that none lands after the delete
    // These are copies, taken before the delete. Afterwards the array is shorter and positions 0
    // and 2 hold other photos.
    const Json first = grid->picDataArr().at(0).raw, third = grid->picDataArr().at(2).raw;
    // The two cache files have different keys: the thumbnail goes by resource id, the full picture
    // by module id. A delete has to remove both.
    const std::string thumb = albums::thumbnailFile(visibleTextOf(first, "resourceId"));
    const std::string whole = albums::fullPictureFile(visibleTextOf(first, "resourceModuleId"));
    // Pictures in the cache files, so that no row fetches its own again meanwhile.
    auto picture = makeImageContext({4, 3}, 1, true);
    picture->fillRect({0, 0, 4, 3}, Color::blue());
    const std::string jpeg = picture->image()->jpegData(0.8);
    ASSERT_TRUE(writeFileAtomically(thumb, jpeg));
    ASSERT_TRUE(writeFileAtomically(whole, jpeg));
    grid->toManageAlbum();
    ASSERT_TRUE(driver->sheet());
    // Batch delete is the third entry for a plain album, hence the offset of 2. Choosing it puts
    // the grid into edit mode and sends nothing yet.
    driver->sheet()->clickButtonAtIndex(driver->sheet()->firstOtherButtonIndex() + 2);
    ASSERT_TRUE(grid->isEdit());
    driver->pump();
    auto row = std::dynamic_pointer_cast<MVTAlbumDetailsCell>(
        grid->mytableview()->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    // Row 0 shows photos 0 to 2, so its first and third tiles are photos 0 and 2 of the grid. In
    // edit mode a click marks the photo.
    row->whichClickd(*row->modelArr()[0]);
    row->whichClickd(*row->modelArr()[2]);
    // The same method that opened the sheet now sends the delete, because the grid is in edit mode
    // with photos marked.
    grid->toManageAlbum();
    const std::string deletePath = "class/1001/album/502/photo/delete";
    ASSERT_TRUE(waitFor(deletePath, 1, grid->view()));
    ASSERT_TRUE(waitForQuiet());  // the reply handled, not only the request sent
    const auto request = requestsTo(deletePath).back();
    EXPECT_EQ(request.method, "POST");
    // The service is given module ids, not photo ids or resource ids, joined by a comma without a
    // space.
    EXPECT_EQ(request.formValue("moduleTypeIds"),
              visibleTextOf(first, "resourceModuleId") + "," + visibleTextOf(third, "resourceModuleId"));
    // 15 photos less the two marked ones. The grid drops them itself once the service has accepted
    // the delete.
    EXPECT_EQ(grid->picDataArr().size(), 13u);
    EXPECT_FALSE(fileExists(thumb));
    EXPECT_FALSE(fileExists(whole));
    EXPECT_FALSE(grid->isEdit());
    EXPECT_EQ(grid->rightBtn()->currentTitle(), "管理");
}

TEST_F(AlbumGridTest, ARefusedDeleteKeepsPhotosAndMarksAndAnEmptySelectionSendsNothing) {
    // The refusal comes as an ordinary JSON reply whose `success` is false, so the grid has to
    // read the body to notice it.
    service().setReply("POST", servicePath("class/1001/album/502/photo/delete"), Reply::json({{"success", false}}));
    open("502", "1");
    ASSERT_TRUE(waitForPage(1));
    // This sheet is never shown, just handed to the grid as if its button had been clicked. Batch
    // delete is the first entry here but the third on the real sheet, so the grid must go by the
    // title and not by the position.
    auto batchDelete = ActionSheet::make("", {}, "取 消", "", {"批量删除照片"});
    grid->actionSheetClickedButtonAtIndex(*batchDelete, batchDelete->firstOtherButtonIndex());
    // With nothing marked, the second press simply leaves edit mode.
    grid->toManageAlbum();
    EXPECT_FALSE(grid->isEdit());
    EXPECT_TRUE(requestsTo("class/1001/album/502/photo/delete").empty());

    // Edit mode has to be entered again, since the press above ended it.
    grid->actionSheetClickedButtonAtIndex(*batchDelete, batchDelete->firstOtherButtonIndex());
    // "4" is a position in the grid counted from 0, not a photo id, so this marks the fifth photo.
    grid->deleteOrUnDeleteWith("4", true);
    grid->toManageAlbum();
    ASSERT_TRUE(waitFor("class/1001/album/502/photo/delete", 1, grid->view()));
    ASSERT_TRUE(waitForQuiet());  // the reply handled, not only the request sent
    // Photos and marks both survive a refusal, so the user can try again without choosing the
    // photos anew.
    EXPECT_EQ(grid->picDataArr().size(), 15u);
    EXPECT_TRUE(grid->isMarked(4));
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "删除失败,请重新删除");
}

// A deletion taken in one grid takes the photo out of another open grid of the same album
// at once, without loading its page again.
TEST_F(AlbumGridTest, ADeletionIsSeenAtOnceOnAnotherOpenGridOfTheAlbum) {
    open("502", "1");
    ASSERT_TRUE(waitForPage(1));
    // The second grid is made by hand, because open() would replace `grid` and the test needs both
    // alive.
    auto other = std::make_shared<Grid>();
    other->setAlbumId("502");
    other->setIsmanagerStr("1");
    showPushed(other);
    // Two requests in all: one from each grid, on the same path.
    ASSERT_TRUE(waitFor(pagePath(), 2, other->view()));
    ASSERT_TRUE(waitForQuiet());
    ASSERT_EQ(other->picDataArr().size(), 15u);
    // The id is noted before the delete, since the next photo moves up into position 4 afterwards.
    const std::string gone = other->picDataArr().idAt(4);
    // This count is compared at the end to prove that the second grid changed without asking for
    // its page again.
    const std::size_t pages = requestsTo(pagePath()).size();

    auto batchDelete = ActionSheet::make("", {}, "取 消", "", {"批量删除照片"});
    grid->actionSheetClickedButtonAtIndex(*batchDelete, batchDelete->firstOtherButtonIndex());
    grid->deleteOrUnDeleteWith("4", true);
    grid->toManageAlbum();
    ASSERT_TRUE(waitFor("class/1001/album/502/photo/delete", 1, grid->view()));
    ASSERT_TRUE(waitForQuiet());
    EXPECT_EQ(grid->picDataArr().size(), 14u);
    EXPECT_EQ(other->picDataArr().size(), 14u);
    // rowOf() gives a negative number for an id the array does not hold.
    EXPECT_LT(other->picDataArr().rowOf(gone), 0);
    // 14 photos still need five rows, the last of them with two tiles.
    EXPECT_EQ(other->numberOfRowsInSection(*other->mytableview(), 0), 5);
    EXPECT_EQ(requestsTo(pagePath()).size(), pages);
}

TEST_F(AlbumGridTest, GroupModeAsksTheGroupPathsAndReloadsFromTheFirstPage) {
    const std::string path = "forum/1001/31/41/700/photo/list";
    // Group replies wrap the photos in an object under "list", while the class path in the tests
    // above answers with a bare array.
    service().setReply("GET", servicePath(path), Reply::json({{"list", gridPhotos(3, 1)}}));
    openGroupAlbum();
    ASSERT_TRUE(waitFor(path, 1, grid->view()));
    ASSERT_TRUE(waitForQuiet());  // the reply handled, not only the request sent
    EXPECT_EQ(grid->picDataArr().size(), 3u);
    EXPECT_EQ(grid->rightBtn()->currentTitle(), "上传");
    // A reload starts over at page 1. Calling getAlbumPicData() here would ask for the next page
    // instead.
    grid->reloadAlbumPicData();
    ASSERT_TRUE(waitFor(path, 2, grid->view()));
    EXPECT_EQ(requestsTo(path).back().queryValue("page"), "1");
}

// An upload in the group refreshes the grid while its next page is on its way. That page
// was cut before the new photo moved every other one place on: it is dropped and asked
// again, so no photo goes missing between the pages.
TEST_F(AlbumGridTest, ARefreshWhileTheNextPageLoadsLosesNoPhoto) {
    const std::string path = "forum/1001/31/41/700/photo/list";
    // The route keeps its own copies of these pointers, so it sees the flag change when the test
    // sets it later.
    auto uploaded = std::make_shared<bool>(false);
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/forum/%@/%@/%@/%@/photo/list", [uploaded, held](const RecordedRequest& r) {
        // Photos 1 to 20; the upload puts photo 100 first.
        Json all = *uploaded ? gridPhotos(1, 100) : Json::array();
        // Before the upload, page 1 is photos 1 to 15 and page 2 is 16 to 20. Afterwards page 1 is
        // 100 and 1 to 14, and page 2 is 15 to 20. The old page 2 put after the new page 1 would
        // lose photo 15.
        for (const auto& photo : gridPhotos(20, 1)) all.push_back(photo);
        const std::size_t page = std::stoul(r.queryValue("page").value_or("1"));
        Json list = Json::array();
        // The second bound cuts the last page short: page 2 covers positions 15 to 29, but the
        // list ends at 20 or 21 photos.
        for (std::size_t i = (page - 1) * 15; i < page * 15 && i < all.size(); ++i) list.push_back(all[i]);
        Reply reply = Reply::json({{"list", list}});
        // Only the page 2 cut before the upload is held back. Asked again afterwards, it is
        // answered at once.
        if (page == 2 && !*uploaded) reply.hold = held;
        return reply;
    });
    openGroupAlbum();
    ASSERT_TRUE(waitFor(path, 1, grid->view()));
    driver->settle();
    auto table = grid->mytableview();
    // The photos whose tiles show, gathered stroke by stroke from the top to the end.
    auto shownPhotos = [&] {
        // This is EXPECT and not ASSERT, because ASSERT returns without a value and this lambda
        // returns a set.
        EXPECT_TRUE(testing_support::scrollToEndAndBack(*driver, table));
        std::set<std::string> shown;
        // A tile's image view carries the photo's resource id as its hint, so the "770" prefix
        // picks out photo tiles. The set absorbs tiles met on more than one stroke.
        auto gather = [&] {
            for (const auto& view : driver->findAll([](const View& v) {
                     return dynamic_cast<const ImageView*>(&v) && v.accessibilityHint().rfind("770", 0) == 0;
                 }))
                if (UiDriver::isOnScreen(*view)) shown.insert(view->accessibilityHint());
        };
        gather();
        // The limit of 40 strokes ends the loop if the list never reaches its end. The one point
        // of slack allows for rounding in the offset.
        for (int i = 0; i < 40 && table->contentOffset().y < table->maximumContentOffset().y - 1; ++i) {
            testing_support::strokeList(*driver, table, -150);
            gather();
        }
        return shown;
    };
    auto tapFooter = [&] {
        // Called for its scrolling alone: it leaves the list at the end, where the footer can be
        // tapped.
        shownPhotos();
        return driver->tapText("点击加载更多");
    };
    ASSERT_TRUE(tapFooter());
    // The old page 2 must have been asked for before the upload is switched on, otherwise the
    // route would cut it from the new list.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(path).size() == 2; }));
    *uploaded = true;
    grid->reloadAlbumPicData();
    // The held page is let go after the reload has begun, so it arrives as an answer to an
    // outdated request.
    held->release();
    ASSERT_TRUE(waitForQuiet());
    driver->settle();
    // The rest comes when a finger asks for it.
    if (tapFooter()) {
        // A footer that is not there is no failure at this point. The comparison of the photos
        // shown decides whether anything is missing.
        ASSERT_TRUE(waitForQuiet());
    }
    driver->settle();

    // The uploaded photo and the 20 old ones make 21, which fill exactly the seven rows checked at
    // the end.
    std::set<std::string> expected = {"770100"};
    for (int i = 1; i <= 20; ++i) expected.insert(std::to_string(770000 + i));
    EXPECT_EQ(shownPhotos(), expected);
    EXPECT_EQ(table->numberOfRowsInSection(0), 7);
}

// ---- Album row cell

// A row's albums as the list reads them.
std::vector<Album> albumsOf(const Json& rows) {
    // Each record passes through Album::fromJson, so the cell tests also cover how the fields are
    // read.
    std::vector<Album> read;
    for (const auto& row : rows) read.push_back(Album::fromJson(row));
    return read;
}

class AlbumCellTest : public testing_support::AlbumTest {};

TEST_F(AlbumCellTest, TilesReportTileAndTwiceTheRowAndAReusedTileKeepsOnlyItsCover) {
    struct Recorder : MVTAlbumCellDelegate {
        std::vector<std::string> opened, deleted;
        void goToAlbumDetailsWith(const std::string& index) override { opened.push_back(index); }
        void deleteAlbum(const std::string& index) override { deleted.push_back(index); }
    };
    auto recorder = std::make_shared<Recorder>();
    // The cover of album A comes late; the tile shows album B (no cover) before it arrives.
    service().setReply("GET", "/resource/view/img_thumb/771", testing_support::delayedReply("image/jpeg", "x"));
    auto cell = MVTAlbumCell::make();
    cell->setDelegate(recorder);
    // The content view's tag is the row number. A tile reports twice the row plus its column, so
    // row 3 reports 6 on the left and 7 on the right.
    cell->contentView()->setTag(3);
    cell->reloadDataWith(albumsOf(Json::array({{{"id", 1}, {"name", "A"}, {"rId", "771"}, {"classFullName", "三年级一班"}, {"count", 4}},
                                      {{"id", 2}, {"name", "B"}}})));
    // The cover view is kept across the reloads below, to check the very same view once its tile
    // shows another album.
    auto cover = std::static_pointer_cast<ImageView>(cell->modelArr()[0]->viewWithTag(MVTAlbumCell::kCoverTag));
    EXPECT_EQ(cover->accessibilityHint(), "771");
    auto classLine = std::static_pointer_cast<Label>(cell->modelArr()[0]->viewWithTag(MVTAlbumCell::kClassTag));
    // The class line joins the class name, a space and the photo count followed by "张".
    EXPECT_EQ(classLine->text(), "三年级一班 4张");
    EXPECT_FALSE(cell->modelArr()[1]->isHidden());
    EXPECT_TRUE(cell->modelArr()[1]->viewWithTag(MVTAlbumCell::kClassTag)->isHidden());

    // A single album leaves the right tile without content, so it is hidden. The left tile must
    // also forget hint 771, because the late cover belongs to an album it no longer shows.
    cell->reloadDataWith(albumsOf(Json::array({{{"id", 3}, {"name", "B"}}})));
    EXPECT_TRUE(cover->accessibilityHint().empty());
    EXPECT_TRUE(cell->modelArr()[1]->isHidden());
    // The class line is hidden for an album without class and comes back for one with.
    EXPECT_TRUE(classLine->isHidden());
    cell->reloadDataWith(albumsOf(Json::array({{{"id", 4}, {"classFullName", "三年级二班"}, {"count", 0}}})));
    EXPECT_FALSE(classLine->isHidden());

    // The position reported comes from the row and column alone, here 3 * 2 + 1 = 7. It is not an
    // album id.
    cell->toGotoAlbum(*cell->modelArr()[1]);
    EXPECT_EQ(recorder->opened, std::vector<std::string>{"7"});
    // A long press in a class list does nothing; the tap still opens.
    Button& left = *cell->modelArr()[0];
    LongPressGestureRecognizer* press = nullptr;
    for (const auto& g : left.gestureRecognizers())
        if (auto* lp = dynamic_cast<LongPressGestureRecognizer*>(g.get())) press = lp;
    ASSERT_TRUE(press);
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 1.0);
    // The handler is called directly instead of waiting out the one-second press. The long-press
    // flag must stay false, and the tap that follows still reports 3 * 2 + 0 = 6.
    cell->deleteAlbum(*press);
    EXPECT_FALSE(cell->isLongPress());
    cell->toGotoAlbum(left);
    EXPECT_EQ(recorder->opened.back(), "6");
    EXPECT_TRUE(recorder->deleted.empty());
}

TEST_F(AlbumCellTest, ACoverIsCachedOnlyWhenItIsAPictureAndOnlyUnderAPlainId) {
    service().route("GET", "resource/view/img_thumb/%@", [](const RecordedRequest& request) {
        // Id 999 is answered with a web page and a success status, so the status alone cannot show
        // that it is no picture. Other ids get a 404.
        if (request.arguments.at(0) == "999") return Reply::text("<html>not found</html>", "text/html");
        return Reply::text("x", "text/plain", 404);
    });
    auto cell = MVTAlbumCell::make();
    // The three ids stand for a reply that is no picture, an id that would climb out of the folder
    // if used as a file name, and a plain 404.
    for (const char* id : {"999", "/..", "770001"}) {
        cell->reloadDataWith(albumsOf(Json::array({{{"id", 1}, {"resourceId", id}}})));
        driver->pump();
    }
    // At least the two plain ids must have been asked for, or the checks for missing files would
    // pass without proving anything.
    ASSERT_TRUE(pumpUntil([&] { return service().requests().size() >= 2; }));
    // The answers handled, so that what they did not write is known not to come.
    ASSERT_TRUE(waitForReplies());
    driver->pump();
    EXPECT_FALSE(fileExists(Paths::documentsDirectory() / "album999"));
    // An id with a slash gets an empty path, so there is no file to read or write for it.
    EXPECT_TRUE(albums::thumbnailFile("/..").empty());
    // Thumbnail files are named "album" followed by the id. The whole folder is searched, so a
    // file cached under an unexpected id is found too.
    for (const auto& entry : std::filesystem::directory_iterator(Paths::documentsDirectory()))
        EXPECT_NE(entry.path().filename().string().rfind("album", 0), 0u) << entry.path();
}

// ---- Pager

class PagerTest : public testing_support::AlbumTest {
protected:
    // `index` counts from 0 while the label counts from 1, so index 4 of 5 photos opens as "5 /
    // 5". Photos and index are set before the pager is shown.
    std::shared_ptr<MVTCyclePicViewController> openPager(int count, int index) {
        signIn("teacher");
        auto pager = std::make_shared<MVTCyclePicViewController>();
        std::vector<AlbumPhoto> photos;
        for (const auto& photo : gridPhotos(count, 1)) photos.push_back(AlbumPhoto::fromJson(photo));
        pager->setPicDataArr(photos);
        pager->setIndex(index);
        driver->show(pager);
        driver->pump();
        return pager;
    }
    static std::string label(const std::shared_ptr<MVTCyclePicViewController>& pager) {
        return pager->cycleView()->pageLa()->text();
    }
    static void swipe(const std::shared_ptr<MVTCyclePicViewController>& pager, bool forward) {
        auto scroll = pager->cycleView()->scrollView();
        // Three pages lie side by side with the current one in the middle, so offset 0 is the
        // previous photo and two widths the next. Repeated swipes work because the pager returns
        // to the middle after each one.
        scroll->setContentOffset({forward ? scroll->bounds().width() * 2 : 0, 0});
    }
};

// The top bar's picture lets its white back chevron, the white status bar text and the dark
// "照片详情" all show.
TEST_F(PagerTest, TheTopBarShowsTheWayBackTheStatusBarAndTheTitle) {
    // White status bar text, as the app's navigation stacks leave it.
    StatusBar::shared().setStyle(StatusBarStyle::LightContent, false);
    openPager(3, 0);
    driver->settle();
    // The shot has two pixels to a point, which is why coordinates in points are doubled below.
    auto shot = Renderer::renderScreen(driver->window());
    // Pixels of a window rectangle (points) that pass a test.
    auto count = [&](Rect area, const std::function<bool(const Color&)>& passes) {
        int found = 0;
        for (int y = int(area.y() * 2); y < int(area.maxY() * 2); ++y)
            for (int x = int(area.x() * 2); x < int(area.maxX() * 2); ++x) found += passes(shot->colorAt(x, y));
        return found;
    };
    // The limits leave room for smoothed edges: nearly white and fairly dark pixels count too.
    auto white = [](const Color& c) { return c.r > 0.95 && c.g > 0.95 && c.b > 0.95; };
    auto dark = [](const Color& c) { return c.r < 0.45 && c.g < 0.45 && c.b < 0.45; };
    // A spot at the right of the bar, outside the areas searched for the chevron and the title,
    // gives the bar's own colour.
    const Color bar = shot->colorAt(2 * 300, 2 * 40);
    // White marks need every channel above 0.95, so a bar whose strongest channel is below 0.9
    // cannot itself be counted as a chevron or as status bar text.
    EXPECT_LT(std::max({bar.r, bar.g, bar.b}), 0.9) << "the bar is too pale for white marks";
    EXPECT_GT(count({15, 20, 40, 40}, white), 20) << "no back chevron";
    EXPECT_GT(count({0, 0, 320, 20}, white), 20) << "no status bar text";
    EXPECT_GT(count({50, 20, 220, 44}, dark), 40) << "no title";
}

TEST_F(PagerTest, LabelsWrapBothWaysWithThreePageViews) {
    auto pager = openPager(5, 4);
    EXPECT_EQ(label(pager), "5 / 5");
    ASSERT_EQ(pager->cycleView()->curViews().size(), 3u);
    // A copy of the three page views before any swipe. The loop below finds each later view in it,
    // which shows that pages are reused and not made anew.
    const auto views = pager->cycleView()->curViews();
    swipe(pager, true);
    EXPECT_EQ(label(pager), "1 / 5");
    swipe(pager, false);
    EXPECT_EQ(label(pager), "5 / 5");
    swipe(pager, false);
    EXPECT_EQ(label(pager), "4 / 5");
    for (const auto& view : pager->cycleView()->curViews())
        EXPECT_NE(std::find(views.begin(), views.end(), view), views.end());
    // The middle page is loading the photo shown.
    EXPECT_EQ(pager->cycleView()->curViews()[1]->imageView()->accessibilityHint(), "780004");

    // With one photo the next and the previous are both the photo itself, so the label stays.
    auto single = openPager(1, 0);
    swipe(single, true);
    EXPECT_EQ(label(single), "1 / 1");
    // With two photos both neighbours are the same one, and going back from the first wraps to the
    // second.
    auto two = openPager(2, 0);
    swipe(two, false);
    EXPECT_EQ(label(two), "2 / 2");
}

TEST_F(PagerTest, ATapFlipsTheBarsAndALatePictureOfARecycledPageIsOnlyCached) {
    auto pager = openPager(4, 1);
    // The same tap handler hides and shows: the top bar, the page label and the status bar go
    // together, and a second tap brings the bar back.
    pager->cycleView()->handleTap();
    EXPECT_TRUE(pager->topView()->isHidden());
    EXPECT_TRUE(pager->cycleView()->pageLa()->isHidden());
    EXPECT_TRUE(pager->prefersStatusBarHidden());
    pager->cycleView()->handleTap();
    EXPECT_FALSE(pager->topView()->isHidden());

    auto page = MVTAlbumBigPicView::make({0, 0, 320, 480});
    page->toGetBigPicWith("770001", "780001");
    // The second request is made before the first is answered, as when a page is recycled during
    // fast swiping. Both files must reach the cache under their module ids, but the view has to
    // keep to the later photo.
    page->toGetBigPicWith("770002", "780002");
    ASSERT_TRUE(pumpUntil([] { return fileExists(Paths::documentsDirectory() / "780001") &&
                                      fileExists(Paths::documentsDirectory() / "780002"); }));
    ASSERT_TRUE(pumpUntil([&] { return page->imageView()->image() != nullptr; }));
    EXPECT_EQ(page->imageView()->accessibilityHint(), "780002");
    EXPECT_EQ(page->imageView()->image()->size().width, 1600);
}

}  // namespace
