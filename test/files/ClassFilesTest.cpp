// The file row, the class file library (sections, pages, search, bad replies, the bottom
// bar), the viewer opening an archive into its grid, and the Apps tab's grid.
#include "FilesFixture.h"

#include "files/MVTFilesManagersViewController.h"
#include "files/MVTShowFileViewController.h"
#include "core/MVTPublicMethod.h"
#include "shell/DropNotice.h"
#include "shell/myTableView.h"
#include "support/RarWriter.h"
#include "support/ZipWriter.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"

using namespace platform;
using sample_service::Reply;

namespace {

// Each test calls open with the list the service shall answer, then drives the library screen
// through its own methods or the UI driver and reads back its rows, sections and footer. Tests of
// the viewer alone leave screen null and put a plain root controller up instead.
class ClassFilesTest : public testing_support::FilesTest {
protected:
    // The path without its service prefix: waitForRequests and requestsTo take it as it stands,
    // while setReply needs "/services/norvo/" put before it.
    static constexpr const char* kListPath = "user/1001/class/lib/list";
    // The reply is set before the screen is shown, because showing it sends the first list
    // request. That request is number 1, so a test that reloads waits for request 2 next.
    std::shared_ptr<MVTFilesManagersViewController> open(const Json& reply) {
        service().setReply("GET", "/services/norvo/" + std::string(kListPath), Reply::json(reply));
        signIn("teacher");
        screen = showRoot(std::make_shared<MVTFilesManagersViewController>());
        EXPECT_TRUE(waitForRequests(kListPath, 1, screen->view()));
        return screen;
    }
    // Ids count down from firstId, as a list with the newest file first: page(15, 400, t) holds
    // 400 to 386. All items share one dateline, so a page falls into a single section.
    Json page(int count, long long firstId, long long dateline) {
        Json items = Json::array();
        for (int i = 0; i < count; ++i)
            items.push_back(fileItem(firstId - i, "文件" + std::to_string(i), "txt", 2048, dateline));
        return items;
    }
    // Opens an archive as a file row does; the viewer once it is pushed, the opener's notice
    // gone as it goes when the viewer covers it.
    std::shared_ptr<MVTShowFileViewController> openArchive(ViewController& opener, const std::string& path,
                                                           const std::string& name) {
        // The notice comes through the callback, not as a return value, so it is kept here until
        // the viewer is on top and it can be dismissed.
        std::shared_ptr<AlertView> notice;
        MVTShowFileViewController::openFile(opener, path, name, [&](std::shared_ptr<AlertView> shown) { notice = shown; });
        std::shared_ptr<MVTShowFileViewController> viewer;
        // EXPECT and not ASSERT, since a fatal assertion can only return from a void function. On
        // a timeout the result is null, so callers must check it.
        EXPECT_TRUE(pumpUntil([&] {
            viewer = std::dynamic_pointer_cast<MVTShowFileViewController>(top());
            return viewer != nullptr;
        }));
        if (notice && notice->isVisible()) notice->dismissWithClickedButtonIndex(0, false);
        // Lets the push animation end, so the caller finds the viewer fully up.
        advance(1);
        return viewer;
    }
    std::shared_ptr<MVTFilesManagersViewController> screen;
};

// Three pure rules of the row, tested without a screen: suffix to icon, size to text, and stored
// name to shown name.
TEST_F(ClassFilesTest, RowIconSizeAndNameFollowTheirRules) {
    struct Case {
        Json suffix;
        const char* icon;
    } icons[] = {{nullptr, "171"},        {"PDF", "171"},         {"wav", "file_movie"}, {"mp3", "file_movie"},
                 {"mp4", "file_movie"},   {"txt", "file_txt"},    {"rar", "file_zip"},   {"docx", "file_word"},
                 {"xlsx", "file_Excel"},  {"pptx", "file_ppt"},   {"jpg", "file_iamge"}, {"pdf", "file_pdf"},
                 {"7-zip", "171"}};
    // The match is exact in case: "pdf" has its own icon, while "PDF" falls back to "171", as do a
    // null suffix and the unknown "7-zip".
    for (const auto& c : icons) {
        auto info = MVTFIleInfo::fromItem(fileItem(1, "a", c.suffix, 1, 0));
        EXPECT_EQ(MVTFileInfoCell::iconName(info->suffixText()), c.icon) << c.suffix;
    }
    // The borders differ: 1024 is still written in bytes and 1025 is the first size in KB (1025 /
    // 1024 gives 1.0), but 1048576 is already 1.0MB. MB is the largest unit, so 2^40 bytes read
    // 1048576.0MB. A fraction is cut, 2.5 to 2B, and zero, negative or unreadable sizes read as
    // unknown.
    struct SizeCase {
        Json size;
        const char* text;
    } sizes[] = {{0, "未知"},          {1, "1B"},           {1024, "1024B"},  {1025, "1.0KB"},
                 {1048576, "1.0MB"},   {"2097152", "2.0MB"}, {"abc", "未知"},   {nullptr, "未知"},
                 // Sizes of other shapes: texts that are no number, a fraction, beyond 64 bits.
                 {"NaN", "未知"},       {"<null>", "未知"},   {"(null)", "未知"}, {"", "未知"},
                 {"1.5e3", "未知"},     {2.5, "2B"},         {-5, "未知"},     {true, "未知"},
                 {Json::array(), "未知"}, {Json::object(), "未知"}, {1e300, "未知"}, {-1e300, "未知"},
                 {"99999999999999999999", "未知"}, {1099511627776LL, "1048576.0MB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(MVTFileInfoCell::sizeText(MVTFIleInfo::fromJson({{"size", c.size}})), c.text) << c.size;
    // The id up to "^" is dropped. Length counts characters, not bytes, and leaves out the suffix:
    // ten characters stay whole.
    EXPECT_EQ(MVTFileInfoCell::shownName("7^一二三四五六七八九十", std::string("doc")), "一二三四五六七八九十.doc");
    // Eleven characters are one too many: the first three and the last six stay around the dots,
    // so here only 四 and 五 are lost.
    EXPECT_EQ(MVTFileInfoCell::shownName("7^一二三四五六七八九十一", std::string("doc")), "一二三···六七八九十一.doc");
    // Without a suffix no dot is added either.
    EXPECT_EQ(MVTFileInfoCell::shownName("7^没有后缀", std::nullopt), "没有后缀");
}

// A file of no known kind shows a page on a card across its 50-point icon, not a flat
// grey square.
TEST_F(ClassFilesTest, AnUnknownFileShowsAPageIcon) {
    const long long now = static_cast<long long>(clock_->now());
    open(Json::array({fileItem(700, "说明", nullptr, 2048, now - 60)}));
    // The request having been answered does not mean the rows are there, so the test waits for the
    // data and then lets the layout settle before it looks for the icon.
    ASSERT_TRUE(pumpUntil([&] { return screen->allDataArray().size() == 1u; }));
    driver->settle();
    // The image itself identifies the view, and the on-screen condition keeps out any view that
    // holds the same image but is not drawn.
    auto icon = driver->find([](const View& v) {
        auto* picture = dynamic_cast<const ImageView*>(&v);
        return picture && picture->image() == Image::imageNamed("171") && UiDriver::isOnScreen(v);
    });
    ASSERT_TRUE(icon);
    const Rect seen = driver->visibleRectOf(*icon);
    ASSERT_EQ(seen.width(), 50);
    auto shot = Renderer::renderScreen(driver->window());
    // Takes points within the icon and turns them into pixels: the shot has two pixels to a point,
    // so both coordinates are doubled after the icon's origin is added.
    auto at = [&](double x, double y) { return shot->colorAt(int((seen.x() + x) * 2), int((seen.y() + y) * 2)); };
    // Three samples tell a drawn page from a flat square: the light card near the corner, the
    // darker page on it, and a light line across that page. A square of one colour could not pass
    // both the upper and the lower bound.
    const Color card = at(8, 8), page = at(20, 30), line = at(25, 23.5);
    EXPECT_GT(card.r, 0.85);
    EXPECT_LT(page.r, 0.75);
    EXPECT_GT(line.r, 0.85) << "the page's lines";
}

// The suffix, name and size come from the service and become part of a path on disk, so each bad
// value must be refused before a transfer starts.
TEST_F(ClassFilesTest, ASuffixThatIsNoPartOfOneFileNameANameWithoutAFileOrAnUnknownSizeIsNotDownloaded) {
    struct Case {
        Json suffix;
        Json size;
        bool refused;
        std::string name = "资料";
    } cases[] = {
        {"../../evil", 2048, true}, {"a/b", 2048, true},   {"a\\b", 2048, true}, {"..", 2048, true},
        {"txt", 0, true},           {"txt", "x", true},   {"txt", 2048, false}, {nullptr, 2048, false},
        // A name that ends in "/" names no file: not the downloads folder to show.
        {nullptr, 2048, true, "资料/"}, {nullptr, 2048, true, "/"},
    };
    std::filesystem::create_directories(downloadsFolder());
    Json items = Json::array();
    // Ids fall as the index rises, which keeps row i on case i, and the equal dateline puts all
    // rows into section 0. The index before the name makes every name distinct, and turns the bare
    // "/" into "9/", which still ends in a slash.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        items.push_back(fileItem(900 - static_cast<long long>(i), std::to_string(i) + cases[i].name, cases[i].suffix,
                                 cases[i].size, 0));
    open(items);
    ASSERT_TRUE(pumpUntil([&] { return screen->allDataArray().size() == std::size(cases); }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The screen is asked for the cell directly, so rows below the visible part of the table
        // are checked too.
        auto row = std::dynamic_pointer_cast<MVTFileInfoCell>(
            screen->cellForRowAtIndexPath(*screen->mytableview(), {0, static_cast<int>(i)}));
        ASSERT_TRUE(row) << i;
        ASSERT_EQ(row->button()->titleForState(ControlStateNormal), "下载") << i;
        // The path the row would write stays one file in the downloads folder (none without a name).
        const std::filesystem::path path = row->button()->accessibilityHint();
        // The part after the last slash is empty here, so there is no file to name and the hint
        // must be empty instead of naming the downloads folder.
        if (cases[i].name.back() == '/') {
            EXPECT_TRUE(path.empty()) << i;
        }
        else EXPECT_EQ(path.parent_path().string(), downloadsFolder()) << i;
        // Calls the action directly, as a tap would need the row to be on screen.
        row->fileDown(*row->button());
        if (cases[i].refused) {
            ASSERT_TRUE(driver->alert()) << i;
            EXPECT_EQ(driver->alert()->message(), "文件异常,无法下载") << i;
            EXPECT_TRUE(manager().tasks().empty()) << i;
            // The alert is closed before the next row, or the next case could find this one's
            // alert and pass or fail wrongly.
            driver->pressAlertButton(0);
        } else {
            EXPECT_FALSE(driver->alert()) << i;
            EXPECT_EQ(manager().tasks().size(), 1u) << i;
            // Drops the started task, so that the next case again counts from an empty list.
            MVTDownLoadViewController::resetForTesting();
        }
    }
}

// Two files whose names end alike ("3/15作业", "4/15作业") each get their own copy, named by
// the file's id, while both rows still show "15作业.docx". A copy an earlier version kept
// under the name's last part alone is the copy of the row whose listed size it has; when
// another listed file has that name and size too, it cannot be told whose it is, and each
// row offers its own download.
TEST_F(ClassFilesTest, EachFileHasItsOwnCopyAndAnEarlierVersionsCopyGoesToTheRowOfItsSize) {
    std::filesystem::create_directories(downloadsFolder());
    // A document of 200 bytes, as the Office files begin.
    ASSERT_TRUE(writeFileAtomically(downloadsFolder() + "/15作业.docx", std::string("PK\x03\x04", 4) + std::string(196, 'b')));
    struct Row {
        long long id;
        const char* name;
        long long size;
    };
    // In the first case only 908 lists 200 bytes, the size of the copy on disk, so it alone offers
    // to view it. In the second 908 and 909 both list 200, so neither gets it. Row 906 ends in
    // another name and never competes for the copy.
    struct Case {
        const char* what;
        std::vector<Row> rows;
        // What each row shows: its button and the copy it names, by id.
        std::map<long long, std::pair<std::string, std::string>> shown;
    } cases[] = {
        {"the earlier copy has one row's size",
         {{907, "3/15作业", 100}, {908, "4/15作业", 200}, {906, "作业", 300}},
         {{907, {"下载", "907^15作业.docx"}}, {908, {"查看", "15作业.docx"}}, {906, {"下载", "906^作业.docx"}}}},
        {"two rows could own it",
         {{907, "3/15作业", 100}, {908, "4/15作业", 200}, {909, "5/15作业", 200}},
         {{907, {"下载", "907^15作业.docx"}}, {908, {"下载", "908^15作业.docx"}}, {909, {"下载", "909^15作业.docx"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json items = Json::array();
        for (const auto& row : c.rows) items.push_back(fileItem(row.id, row.name, "docx", row.size, 0));
        // The first case opens the screen; the second reloads the same one, which also shows that
        // a copy given to row 908 before is taken back when a rival appears.
        if (!screen) {
            open(items);
        } else {
            service().setReply("GET", "/services/norvo/" + std::string(kListPath), Reply::json(items));
            screen->getDataObjects("");
            ASSERT_TRUE(waitForRequests(kListPath, 2, screen->view()));
        }
        // Both cases have three rows, so the count alone could not tell the new list from the old
        // one. The end of the refresh must be waited for as well.
        ASSERT_TRUE(pumpUntil([&] { return screen->allDataArray().size() == c.rows.size() && !screen->refreshing(); }));
        driver->settle();
        std::size_t seen = 0;
        for (const auto& cell : screen->mytableview()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<MVTFileInfoCell>(cell);
            if (!row) continue;
            // Looked up by id and not by position; at() throws for a row that no case expects.
            const auto& expected = c.shown.at(row->fileInfo().idNumber());
            const std::string name = visibleTextOf(row->fileInfo().raw, "resName");
            // For a name without a slash rfind gives npos, and npos + 1 wraps to 0, so substr then
            // returns the whole name.
            EXPECT_EQ(row->nameLabel()->text(), name.substr(name.rfind('/') + 1) + ".docx");
            EXPECT_EQ(row->button()->titleForState(ControlStateNormal), expected.first) << name;
            EXPECT_EQ(row->button()->accessibilityHint(), downloadsFolder() + "/" + expected.second) << name;
            ++seen;
        }
        // Without this count the loop would pass even if no file row were visible.
        EXPECT_EQ(seen, c.rows.size());
    }
}

// The function is given the present time instead of reading a clock, so the borders can be tested
// to the second.
TEST_F(ClassFilesTest, SectionsByLocalDayAndSevenDays) {
    const long long now = 1767600000;  // the manual clock's start
    EXPECT_EQ(MVTFilesManagersViewController::sectionKeyFor(now - 60, now), "today");
    // Seven days are 604800 seconds and the border is exclusive: an age of 604799 is still within
    // the week, 604800 is not.
    EXPECT_EQ(MVTFilesManagersViewController::sectionKeyFor(now - 604799, now), "recWeek");
    EXPECT_EQ(MVTFilesManagersViewController::sectionKeyFor(now - 604800, now), "earlier");
    EXPECT_EQ(MVTFilesManagersViewController::sectionKeyFor(now - 365 * 86400, now), "earlier");
    // A dateline ahead of the clock is not today, and its negative age is below seven days, so it
    // lands in the week's section.
    EXPECT_EQ(MVTFilesManagersViewController::sectionKeyFor(now + 3 * 86400, now), "recWeek");
}

// A page holds 15 files. Fewer than that means the list has ended; exactly 15 means there may be
// more, and only a further request can tell.
TEST_F(ClassFilesTest, FootersForFourteenFifteenAndNone) {
    const long long now = static_cast<long long>(clock_->now());
    open(page(14, 500, now - 60));
    EXPECT_EQ(screen->moreBtn()->titleForState(ControlStateNormal), "已经加载全部");
    EXPECT_FALSE(screen->moreBtn()->isEnabled());
    EXPECT_EQ(screen->titleArray(), std::vector<std::string>({"today"}));
    EXPECT_EQ(screen->section("today").front().idNumber(), 500);

    // An age of 700000 seconds is beyond the 604800 of a week, so the section must change to
    // "earlier". That "today" is gone shows that a reload replaces the list instead of adding to
    // it.
    service().setReply("GET", "/services/norvo/" + std::string(kListPath), Reply::json(page(15, 400, now - 700000)));
    screen->getDataObjects("");
    ASSERT_TRUE(waitForRequests(kListPath, 2, screen->view()));
    EXPECT_EQ(screen->moreBtn()->titleForState(ControlStateNormal), "点击加载更多");
    EXPECT_TRUE(screen->moreBtn()->isEnabled());
    EXPECT_EQ(screen->titleArray(), std::vector<std::string>({"earlier"}));

    service().setReply("GET", "/services/norvo/" + std::string(kListPath), Reply::json(Json::array()));
    // The next page is asked for by the last id held, not by a page number: 15 files from 400 down
    // end at 386, which the service is told to leave out.
    screen->toGetMoreCourseData();
    ASSERT_TRUE(waitForRequests(kListPath, 3, screen->view()));
    const auto paged = requestsTo(kListPath).back();
    EXPECT_EQ(paged.queryValue("maxIdNotIncludeSelf"), "386");
    EXPECT_EQ(paged.queryValue("limit"), "15");
    EXPECT_EQ(screen->moreBtn()->titleForState(ControlStateNormal), "已经加载全部");
    // The empty page ends the paging but takes none of the files already listed away.
    EXPECT_EQ(screen->allDataArray().size(), 15u);
}

// Merging goes by id. The first page holds 500 to 486 and the next 486 to 484, so 15 + 3 - 1 = 17
// files remain, and the later copy of 486 wins.
TEST_F(ClassFilesTest, AFileThatAFurtherPageListsAgainShowsOnceWithItsNewerValues) {
    const long long now = static_cast<long long>(clock_->now());
    open(page(15, 500, now - 60));
    // The library grew meanwhile: the next page starts with the last file listed, renamed.
    Json next = page(3, 486, now - 60);
    next[0]["resName"] = "期末复习";
    service().setReply("GET", "/services/norvo/" + std::string(kListPath), Reply::json(next));
    screen->toGetMoreCourseData();
    ASSERT_TRUE(waitForRequests(kListPath, 2, screen->view()));
    ASSERT_EQ(screen->allDataArray().size(), 17u);
    // The section is counted besides the whole list, because a duplicate left in either would show
    // as a second row.
    EXPECT_EQ(screen->section("today").size(), 17u);
    const auto named = [&](long long id) {
        return std::count_if(screen->allDataArray().begin(), screen->allDataArray().end(),
                             [id](const MVTFIleInfo& file) { return file.idNumber() == id; });
    };
    EXPECT_EQ(named(486), 1);
    EXPECT_EQ(named(484), 1);
    for (const auto& file : screen->allDataArray()) {
        if (file.idNumber() == 486) {
            EXPECT_EQ(file.fileName, "期末复习");
        }
    }
}

// An empty list has a footer text of its own, different from the one that ends a list with files.
TEST_F(ClassFilesTest, AnEmptyClassAndBadRepliesChangeNothingAndCrashNothing) {
    open(Json::array());
    EXPECT_TRUE(screen->titleArray().empty());
    EXPECT_EQ(screen->moreBtn()->titleForState(ControlStateNormal), "暂无相关内容");
    // Counts the list requests made so far, the first being the one sent by open; each reload
    // waits for the next number.
    std::size_t sent = 1;
    // The replies are an object in place of an array, text that is not JSON, an array whose items
    // are not objects, and 1048576 opening brackets. The last would exhaust the stack of a parser
    // that calls itself for each level.
    for (const Reply& bad : {Reply::json({{"list", "x"}}), Reply::text("not json", "application/json"),
                             Reply::json(Json::array({1, "two", nullptr})), Reply::text(std::string(1 << 20, '['))}) {
        service().setReply("GET", "/services/norvo/" + std::string(kListPath), bad);
        screen->getDataObjects("");
        ASSERT_TRUE(waitForRequests(kListPath, ++sent, screen->view()));
        // A bad reply must still end the refresh, or the screen would stay in its loading state.
        EXPECT_FALSE(screen->refreshing());
        EXPECT_TRUE(screen->titleArray().empty());
    }
    // Numbers as text and a null suffix are read as they come.
    service().setReply("GET", "/services/norvo/" + std::string(kListPath),
                       Reply::json(Json::array({fileItem(9, "九", nullptr, "12", 0), {{"id", "10"}, {"size", "x"}}})));
    // The same screen reads a good reply after all the bad ones, so none of them left it stuck.
    screen->getDataObjects("");
    ASSERT_TRUE(waitForRequests(kListPath, ++sent, screen->view()));
    EXPECT_EQ(screen->allDataArray().size(), 2u);
    // File 10 leads although it was listed second: its id, sent as text, is compared as a number.
    // Compared as text, "9" would be the greater.
    EXPECT_EQ(screen->allDataArray().front().idNumber(), 10);
}

TEST_F(ClassFilesTest, SearchGoesInThePathEncodedAndCancellingReloads) {
    open(page(2, 50, 0));
    screen->searchBar()->setText("期中");
    screen->searchBarSearchButtonClicked(*screen->searchBar());
    ASSERT_TRUE(waitForRequests(kListPath, 2, screen->view()));
    const auto searched = requestsTo(kListPath).back();
    // The raw target is compared, not a decoded query value, since it is the encoding itself that
    // is tested.
    EXPECT_NE(searched.target.find("?name=" + MVTPublicMethod::encodeURLWhenChinese("期中")), std::string::npos)
        << searched.target;
    EXPECT_NE(searched.target.find("&limit=15"), std::string::npos) << searched.target;
    screen->cancelSearchBar();
    ASSERT_TRUE(waitForRequests(kListPath, 3, screen->view()));
    // Cancelling must drop the search text from the request too, or the reload would bring the
    // filtered list again.
    EXPECT_EQ(requestsTo(kListPath).back().target.find("name="), std::string::npos);
}

// The first argument is the progress from 0 to 1, and a negative value reports a failure. The bar
// keeps to the transfer named in the last argument.
TEST_F(ClassFilesTest, TheBottomBarFollowsTransfersButNotARemovedOne) {
    open(page(1, 5, 0));
    screen->updateFileMangeView(0.5f, "", "报告.pdf");
    EXPECT_EQ(screen->showDownLoadListBtn()->titleForState(ControlStateNormal), "报告.pdf");
    EXPECT_TRUE(screen->progressTrack()->superview());
    EXPECT_EQ(lastAnimation().curve, AnimationCurve::Spring);
    EXPECT_DOUBLE_EQ(lastAnimation().damping, 0.8);
    // Once a transfer is removed, late progress under its name is ignored: 0.7 changes neither the
    // title nor brings the track back.
    screen->cleanDown("报告.pdf");
    EXPECT_EQ(screen->showDownLoadListBtn()->titleForState(ControlStateNormal), "文件列表");
    screen->updateFileMangeView(0.7f, "", "报告.pdf");
    EXPECT_EQ(screen->showDownLoadListBtn()->titleForState(ControlStateNormal), "文件列表");
    EXPECT_FALSE(screen->progressTrack()->superview());
    // A failure is still shown for the removed name, unlike progress.
    screen->updateFileMangeView(-1.0f, "", "报告.pdf");
    EXPECT_EQ(screen->showDownLoadListBtn()->titleForState(ControlStateNormal), "下载失败");
    EXPECT_EQ(screen->newsLabel()->text(), "报告.pdf下载失败");
    // For this name the same -1 reads as a failed upload, where the file before it read as a
    // failed download.
    screen->updateCellData(-1.0f, "来自iPhone的1照片.png");
    EXPECT_EQ(screen->showDownLoadListBtn()->titleForState(ControlStateNormal), "上传失败");
}

// A failed transfer is said by the green notice, which drops in under the title bar, stays
// there whole long enough to be read, in the interface language, and then rises out of
// sight and leaves the screen.
TEST_F(ClassFilesTest, AFailedTransferIsSaidUnderTheTitleBarInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        const char* text;
    } cases[] = {{InternationalControl::kChinese, "报告.pdf下载失败"}, {InternationalControl::kEnglish, "报告.pdfDownload failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the screen is built, so that texts made while it loads are already in this
        // language.
        InternationalControl::setUserlanguage(c.language, false);
        open(page(3, 5, 0));
        screen->updateFileMangeView(-1.0f, "", "报告.pdf");
        auto notice = screen->newsLabel();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text(), c.text);
        // Where it is drawn, in the window.
        auto drawnAt = [&] { return notice->superview()->convertRectTo(notice->presentation().frame(), nullptr); };
        const double barBottom = navigation->navigationBar().convertRectTo(navigation->navigationBar().bounds(), nullptr).maxY();
        // Whole under the bar from the end of its fall to the end of its hold, and green there.
        for (const double step : {shell::kDropNoticeFall, shell::kDropNoticeHold / 2, shell::kDropNoticeHold / 2 - 0.05}) {
            advance(step);
            driver->pump();
            const Rect shown = drawnAt();
            EXPECT_GE(shown.y(), barBottom) << "under the title bar";
            EXPECT_EQ(notice->presentation().alpha, 1);
            EXPECT_NE(driver->dump().find(c.text), std::string::npos);
            // Drawn at one pixel to a point, so the window's coordinates index the shot directly.
            auto shot = Renderer::render(driver->window(), {320, 568}, 1);
            const Color middle = shot->colorAt(int(shown.midX()), int(shown.y() + 3));
            EXPECT_NEAR(middle.r, 58 / 255.0, 0.05);
            EXPECT_NEAR(middle.g, 145 / 255.0, 0.05);
            EXPECT_NEAR(middle.b, 32 / 255.0, 0.05);
        }
        // Then it rises out of sight, and nothing behind the bar still says it.
        advance(shell::kDropNoticeRise + 0.05);
        driver->pump();
        EXPECT_FALSE(notice->superview());
        EXPECT_EQ(driver->dump().find(c.text), std::string::npos);
    }
}

// Follows one archive through the whole path: listed, downloaded by a tap, offered for viewing,
// unpacked and shown. Its entry names are GBK bytes, and one uses a backslash between folder and
// file.
TEST_F(ClassFilesTest, DownloadingAZipThenViewingShowsItsGridWithChineseNames) {
    const std::string gbk = "\xD7\xF7\xD2\xB5\xB4\xF0\xB0\xB8";  // 作业答案 in GBK
    const auto archive = home_ / "answers.zip";
    ASSERT_TRUE(testing_support::writeZipArchive(
        archive, {{"\xB5\xDA\xD2\xBB\xB5\xA5\xD4\xAA\\" + gbk + ".txt", "答案"}, {gbk + ".doc", "doc"}}));
    const std::string bytes = *readFile(archive);
    service().route("GET", "resource/777/download", [bytes](const auto&) {
        return Reply::text(bytes, "application/zip");
    });
    // The listed size is the archive's real one, so the row and the finished download agree.
    open(Json::array({fileItem(777, "作业答案", "zip", static_cast<long long>(bytes.size()), 0)}));
    auto row = std::dynamic_pointer_cast<MVTFileInfoCell>(screen->mytableview()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->button()->titleForState(ControlStateNormal), "下载");
    ASSERT_TRUE(driver->tap(row->button()));
    // The task list empties when the transfer is done; only then can the row find the file on
    // disk.
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    // The button's title is worked out when the cell is built, so the table is reloaded and the
    // row fetched anew. The earlier pointer may belong to a cell no longer shown.
    screen->mytableview()->reloadData();
    row = std::dynamic_pointer_cast<MVTFileInfoCell>(screen->mytableview()->cellForRowAtIndexPath({0, 0}));
    ASSERT_EQ(row->button()->titleForState(ControlStateNormal), "查看");
    // The notice is up before the unpacking, which waits for the next turn of the loop; the
    // list's disappearing under the viewer takes it away again.
    screen->fileShow(*row->button());
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "文件正在解压中，请耐心等待⋯⋯");
    // The folder does not exist yet, which proves that the notice came before any unpacking.
    EXPECT_FALSE(fileExists(downloadsFolder() + "/777^作业答案"));
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTShowFileViewController>(top()) != nullptr; }));
    auto viewer = std::static_pointer_cast<MVTShowFileViewController>(top());
    ASSERT_TRUE(pumpUntil([&] { return !viewer->isUnpacking(); }));
    auto names = viewer->fileTemp();
    // Sorted because the order of the grid is not what is tested here; by bytes 作 comes before 第.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"作业答案.doc", "第一单元"}));
    EXPECT_EQ(viewer->title(), "作业答案.zip");
    EXPECT_FALSE(driver->alert() && driver->alert()->isVisible());
    // The backslash was read as a folder border and both parts were decoded from GBK, so the file
    // lies in a real subfolder.
    EXPECT_TRUE(fileExists(downloadsFolder() + "/777^作业答案/第一单元/作业答案.txt"));
}

// Holds every worker of the background queue until released, so that a test sees what
// the screen shows while work waits there. The workers share the state: one may still be
// waking when the hold is gone.
class BackgroundHold {
public:
    // One waiting job for each of the queue's workers; with more than four workers, other work
    // would slip past the hold. The jobs capture the shared state and not this object, which may
    // be destroyed before they wake.
    BackgroundHold() {
        for (int i = 0; i < 4; ++i)
            platform::dispatchBackground([state = state_] {
                std::unique_lock lock(state->mutex);
                // The condition is checked before waiting, so a job that starts only after the
                // release does not sleep forever.
                state->wake.wait(lock, [&] { return state->released; });
            });
    }
    // Frees the workers even when a failed assertion leaves the test early. After an explicit
    // release it only sets the same flag again.
    ~BackgroundHold() { release(); }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->wake.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Every case opens the archive while the background queue is held, looks at the waiting viewer,
// then lets the work run and checks what is on disk.
TEST_F(ClassFilesTest, UnpackingRunsOffTheMainThreadShowingItsProgressWithACancelAndTheDiskAsItsBound) {
    signIn("teacher");
    auto root = showRoot(std::make_shared<ViewViewController>());
    std::filesystem::create_directories(downloadsFolder());
    const std::string path = downloadsFolder() + "/8^大.zip", folder = downloadsFolder() + "/8^大";
    // 48 MiB of zeros deflate to a few kilobytes.
    ASSERT_TRUE(testing_support::writeZipArchive(path, {{"zeros.bin", std::string(std::size_t(48) << 20, '\0')}}));
    // 2^40 bytes, far more than the 48 MiB that come out.
    const std::uintmax_t plenty = std::uintmax_t(1) << 40;
    // The second case leaves 8 MiB above the spare amount, too little for 48 MiB. The whole one
    // must stay last: its finished folder remains, and leftovers would count it in a later case.
    struct Case {
        const char* what;
        std::uintmax_t freeSpace;
        bool cancel;
        const char* message;  // the alert at the end; none: the grid shows
    } cases[] = {
        {"cancelled", plenty, true, nullptr},
        {"more than the disk holds", MVTShowFileViewController::kSpareDiskBytes + (8u << 20), false, "存储空间不足"},
        {"whole", plenty, false, nullptr},
    };
    // Finds hidden work entries, whose names begin with ".8^", and the finished folder itself. The
    // archive 8^大.zip matches neither, so an empty result means that only the download is left.
    auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(downloadsFolder()))
            if (entry.path().filename().string().rfind(".8^", 0) == 0 || entry.path() == folder)
                names.push_back(entry.path().filename().string());
        return names;
    };
    // The free-space probe is shared by all viewers, so it is put back however the test ends.
    // Declared after cases, this object is destroyed first, so the probe that refers to a case is
    // gone before the cases are.
    struct RestoreProbe {
        std::function<std::uintmax_t(const std::string&)> saved = MVTShowFileViewController::freeSpace();
        ~RestoreProbe() { MVTShowFileViewController::freeSpace() = saved; }
    } restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MVTShowFileViewController::freeSpace() = [&c](const std::string&) { return c.freeSpace; };
        // Must come before openFile, or the unpacking could be over before the progress display is
        // looked at.
        BackgroundHold hold;
        std::shared_ptr<AlertView> notice;
        MVTShowFileViewController::openFile(*root, path, "大.zip", [&](std::shared_ptr<AlertView> shown) { notice = shown; });
        ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTShowFileViewController>(top()) != nullptr; }));
        auto viewer = std::static_pointer_cast<MVTShowFileViewController>(top());
        // The opener takes its notice away as the viewer comes.
        if (notice) notice->dismissWithClickedButtonIndex(0, false);
        advance(1);  // the push ends; the main thread turns while the unpacking waits
        ASSERT_TRUE(viewer->isUnpacking());
        auto hud = viewer->unpackHud();
        ASSERT_TRUE(hud && hud->isShowing());
        EXPECT_EQ(hud->labelText(), "正在解压");
        // Cancelled while the job still waits in the queue: the viewer leaves at once, without
        // waiting for the work to stop.
        if (c.cancel) {
            ASSERT_TRUE(driver->tapText("取消"));
            advance(1);
            EXPECT_NE(top(), viewer);
        }
        // Must come before the wait below, since the unpacking cannot end while the workers are
        // held.
        hold.release();
        if (!c.cancel) {
            ASSERT_TRUE(pumpUntil([&] { return !viewer->isUnpacking(); }));
        }
        if (c.message) {
            ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
            EXPECT_EQ(driver->alert()->message(), c.message);
            driver->pressAlertButton(0);
            EXPECT_TRUE(leftovers().empty());
        } else if (!c.cancel) {
            EXPECT_EQ(viewer->fileTemp(), std::vector<std::string>({"zeros.bin"}));
            EXPECT_EQ(std::filesystem::file_size(folder + "/zeros.bin"), std::uintmax_t(48) << 20);
            // The figure went up as the bytes came out.
            EXPECT_GE(std::atof(hud->detailsLabelText().c_str()), 40.0) << hud->detailsLabelText();
            EXPECT_FALSE(hud->isShowing());
        } else {
            // The viewer is gone and cannot be asked, so the test waits for the queue itself, then
            // lets the main thread handle what the job sent back, before it looks for remains.
            platform::BackgroundQueue::shared().waitIdle();
            driver->pump();
            EXPECT_TRUE(leftovers().empty());
        }
        // A cancelled viewer has already left, so only the other cases need the pop.
        if (top() != root) navigation->popToRootViewController(false);
        driver->pump();
    }
}

// The bytes are no zip at all. The failure must wait for the push to end, so the alert belongs to
// the viewer and does not appear halfway through the transition.
TEST_F(ClassFilesTest, AnArchiveThatCannotOpenIsKeptAndSaidOnceTheViewerIsUp) {
    signIn("teacher");
    auto root = showRoot(std::make_shared<ViewViewController>());
    const std::string path = downloadsFolder() + "/5^坏.zip";
    ASSERT_TRUE(writeFileAtomically(path, "not a zip"));
    MVTShowFileViewController::openFile(*root, path, "坏.zip", [](std::shared_ptr<AlertView>) {});
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<MVTShowFileViewController>(top()) != nullptr; }));
    // The viewer is already on top but still moving in, so no failure may be shown yet.
    EXPECT_FALSE(driver->alert() && driver->alert()->title() == "解压失败");
    advance(1);  // the push ends: the viewer is up; the unpacking, off the main thread, ends
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() && driver->alert()->title() == "解压失败"; }));
    // The user's download stays: another program, or a later version, may open it.
    EXPECT_TRUE(fileExists(path));
}

// The bits that mark a zip's entries encrypted (ZipCrypto), set in every local and central
// header of an archive written plain.
std::string markedEncrypted(std::string zip) {
    for (const std::string& signature : {std::string("PK\x03\x04", 4), std::string("PK\x01\x02", 4)}) {
        // The flags stand at offset 6 of a local header and at 8 of a central one, which has two
        // more bytes of version before them. The signature's third byte, 3 or 1, tells which it
        // is; bit 0 marks encryption.
        const std::size_t flagAt = signature[2] == 3 ? 6 : 8;
        for (std::size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4))
            zip[at + flagAt] = static_cast<char>(zip[at + flagAt] | 1);
    }
    return zip;
}

// What an archive gives in the viewer: its grid of what came out, an alert naming what did
// not, "encrypted" for an encrypted one, an empty grid for an empty one; the download kept.
TEST_F(ClassFilesTest, TheViewerShowsWhatCameOutNamesWhatDidNotAndKeepsTheDownload) {
    signIn("teacher");
    auto root = showRoot(std::make_shared<ViewViewController>());
    const auto plain = home_ / "plain.zip";
    ASSERT_TRUE(testing_support::writeZipArchive(plain, {{"作业.txt", "作业"}, {"答案.txt", "答案"}}));
    const auto empty = home_ / "empty.zip";
    ASSERT_TRUE(testing_support::writeZipArchive(empty, {}));
    // One good entry and three that cannot come out: a symbolic link (mode 0120777), a path that
    // climbs out of the folder, and a name of 304 bytes, beyond the 255 that common file systems
    // allow.
    const auto mixed = home_ / "mixed.zip";
    ASSERT_TRUE(testing_support::writeZipArchive(
        mixed, {{"讲义.txt", "讲义"}, {"link", "/etc/passwd", false, 0120777}, {"../外面.txt", "evil"},
                {std::string(300, 'n') + ".txt", "long"}}));
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> grid;  // what the viewer lists
        const char* title;              // the alert, if any
        std::vector<std::string> inMessage;
    };
    const Case cases[] = {
        {"空.zip", *readFile(empty), {}, nullptr, {}},
        {"加密.zip", markedEncrypted(*readFile(plain)), {}, "解压失败", {"压缩包已加密，暂时无法解压"}},
        {"部分.zip", *readFile(mixed), {"讲义.txt"}, "部分文件未解压",
         {"以下3个文件未能解压：", "link（链接）", "../外面.txt（路径超出文件夹）", std::string(300, 'n') + ".txt（无法保存）"}},
        // The first part of a set of volumes: nothing comes out as if it were unpacked.
        {"录像.part1.rar",
         testing_support::rar5Archive({{"说明.txt", "read me"}, {"录像.mp4", std::string(4000, 'v')}}, {.first = true}),
         {}, "解压失败", {"这是分卷压缩包的一部分，需要全部分卷才能解压"}},
    };
    // Gives each archive its own id and so its own path, so that no case finds a folder unpacked
    // by another.
    int serial = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = downloadsFolder() + "/" + std::to_string(++serial) + "^" + c.name;
        ASSERT_TRUE(writeFileAtomically(path, c.bytes));
        auto viewer = openArchive(*root, path, c.name);
        ASSERT_TRUE(viewer);
        // The end of the unpacking is not enough where an alert is expected, as it may come a turn
        // later.
        ASSERT_TRUE(pumpUntil([&] { return !viewer->isUnpacking() && (!c.title || driver->alert()); }));
        driver->pump();
        EXPECT_EQ(viewer->fileTemp(), c.grid);
        if (c.title) {
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->title(), c.title);
            for (const auto& piece : c.inMessage)
                EXPECT_NE(driver->alert()->message().find(piece), std::string::npos) << driver->alert()->message();
            driver->pressAlertButton(0);
        } else {
            EXPECT_FALSE(driver->alert() && driver->alert()->isVisible())
                << driver->alert()->title() << " / " << driver->alert()->message();
        }
        // The download is compared byte for byte, since unpacking must not change it, whether it
        // succeeds or fails.
        EXPECT_EQ(readFile(path), c.bytes);
        // What came out stands beside the download, under its name less the suffix.
        EXPECT_EQ(std::filesystem::is_directory(path.substr(0, path.size() - 4)), c.grid.size() > 0 || !c.title);
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

// What the viewer says of an archive, built of pieces, reads in the interface language.
TEST_F(ClassFilesTest, TheViewersArchiveMessagesReadInTheInterfaceLanguage) {
    const auto plain = home_ / "plain.zip";
    ASSERT_TRUE(testing_support::writeZipArchive(plain, {{"作业.txt", "作业"}}));
    const auto mixed = home_ / "mixed.zip";
    ASSERT_TRUE(testing_support::writeZipArchive(mixed, {{"讲义.txt", "讲义"}, {"link", "/etc/passwd", false, 0120777},
                                                         {"../外面.txt", "evil"}}));
    struct Case {
        const char* language;
        const char* archive;
        std::string bytes;
        std::vector<std::string> texts;
    };
    // Each archive comes once in each language. The texts around the entries are translated, while
    // entry names such as 外面.txt stay as the archive has them.
    const Case cases[] = {
        {InternationalControl::kChinese, "加密.zip", markedEncrypted(*readFile(plain)), {"解压失败", "压缩包已加密，暂时无法解压"}},
        {InternationalControl::kEnglish, "加密.zip", markedEncrypted(*readFile(plain)),
         {"Unpacking failed", "The archive is encrypted and cannot be unpacked for now"}},
        {InternationalControl::kChinese, "部分.zip", *readFile(mixed),
         {"部分文件未解压", "以下2个文件未能解压：", "link（链接）", "../外面.txt（路径超出文件夹）"}},
        {InternationalControl::kEnglish, "部分.zip", *readFile(mixed),
         {"Some files were not unpacked", "These 2 files could not be unpacked:", "link (link)",
          "../外面.txt (path leaves the folder)"}},
        {InternationalControl::kChinese, "分卷.rar", testing_support::rar4Archive({{"a.txt", "aaaa"}}, {.first = true}),
         {"解压失败", "这是分卷压缩包的一部分，需要全部分卷才能解压"}},
        {InternationalControl::kEnglish, "分卷.rar", testing_support::rar4Archive({{"a.txt", "aaaa"}}, {.first = true}),
         {"Unpacking failed", "This is one part of an archive split into volumes; it unpacks only with all of its parts"}},
    };
    signIn("teacher");
    int serial = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.archive);
        // Set before the root and the viewer are made, as the messages are put together during
        // unpacking in the language then in force.
        InternationalControl::setUserlanguage(c.language, false);
        auto root = showRoot(std::make_shared<ViewViewController>());
        const std::string path = downloadsFolder() + "/" + std::to_string(++serial) + "^" + c.archive;
        ASSERT_TRUE(writeFileAtomically(path, c.bytes));
        auto viewer = openArchive(*root, path, c.archive);
        ASSERT_TRUE(viewer);
        // Waits for an alert that is visible, not just present, because the text is read from what
        // the screen shows.
        ASSERT_TRUE(pumpUntil([&] { return !viewer->isUnpacking() && driver->alert() && driver->alert()->isVisible(); }));
        // The dump holds the alert's title as well as its message, so one search covers both.
        const std::string shown = driver->dump();
        for (const auto& text : c.texts) EXPECT_NE(shown.find(text), std::string::npos) << text << " not in\n" << shown;
        // English punctuation in English: no full-width bracket around a reason.
        if (std::string(c.language) == InternationalControl::kEnglish) {
            EXPECT_EQ(driver->alert()->message().find("（"), std::string::npos) << driver->alert()->message();
        }
        driver->pressAlertButton(0);
        driver->pump();
    }
}

// The file has a PDF's first bytes but no pages, and is handed on all the same: the offer goes by
// its type, not by whether it can be shown here.
TEST_F(ClassFilesTest, AFileNoPageCanShowIsOfferedToOtherProgramsAndNoneTakesIt) {
    signIn("teacher");
    auto root = showRoot(std::make_shared<ViewViewController>());
    const std::string path = downloadsFolder() + "/6^讲义.pdf";
    ASSERT_TRUE(writeFileAtomically(path, "%PDF-1.4 nothing"));
    MVTShowFileViewController::openFile(*root, path, "讲义.pdf", [](std::shared_ptr<AlertView>) {});
    // No pumping is needed: a file that is no archive has its viewer on top as soon as openFile
    // returns.
    auto viewer = std::dynamic_pointer_cast<MVTShowFileViewController>(top());
    ASSERT_TRUE(viewer);
    viewer->openDocumentIn();
    ASSERT_FALSE(DocumentInteraction::offers().empty());
    EXPECT_EQ(DocumentInteraction::offers().back().typeIdentifier, "com.adobe.pdf");
    // No program takes the file, so the viewer has to say so in an alert instead of doing nothing.
    EXPECT_EQ(driver->alert()->title(), "提示信息");
}

}  // namespace
