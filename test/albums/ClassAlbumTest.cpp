// The class album against the sample service: recent photo pages and pulls, the album
// pages, praise replies, the reload after an upload, and replies of every wrong kind.
#include "AlbumFixture.h"
#include "support/ListScrolling.h"

#include "albums/AlbumCommon.h"
#include "albums/AlbumStore.h"
#include "albums/AlbumActions.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "albums/MVTClassPicCell.h"
#include "albums/MVTClassAlbumViewController.h"
#include "albums/MVTUpAlbumPicViewController.h"
#include "core/MVTPublicMethod.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Image.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <filesystem>
#include <set>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using ClassAlbumScreen = MVTClassAlbumViewController;

namespace {

// Both paths carry the teacher's user id, 1001, so waits and canned replies built on them concern
// that sign-in. A request made as the student goes to feed/2001/list/1 and has to be looked for
// there.
constexpr const char* kPostsPath = "feed/1001/list/1";
constexpr const char* kAlbumsPath = "class/1001/album/list";

// The fixture opens the screen as the root and mostly drives it through its own handlers. Tests
// read the result from the screen's data arrays, its footer buttons and the requests the sample
// service recorded.
class ClassAlbumTest : public testing_support::AlbumTest {
protected:
    // Signs in before the screen exists, because showing it already asks for the first photo page
    // as the current user. A canned reply or route for that page must therefore be in place before
    // this call. Calling it again puts a new screen in the fixture.
    std::shared_ptr<ClassAlbumScreen> open(const std::string& role = "teacher") {
        signIn(role);
        screen = showRoot(std::make_shared<ClassAlbumScreen>());
        return screen;
    }
    // The count is the total recorded since the last clearRequests, not the number still to come.
    // Tests that open the screen repeatedly either clear the requests first or raise the count.
    bool waitForPosts(std::size_t count) { return waitFor(kPostsPath, count, screen->view()); }
    bool waitForAlbums(std::size_t count) { return waitFor(kAlbumsPath, count, screen->view()); }
    std::string footer(const std::shared_ptr<Button>& button) const { return button ? button->currentTitle() : "(none)"; }
    // Tag 11 is the albums segment and tag 10 the recent photos. The handler is given the
    // segment's own button, as a touch would give it, so the segmented view must already be built.
    void chooseAlbums() {
        screen->toChangePicOrAlbum(*std::static_pointer_cast<Button>(screen->segView()->viewWithTag(11)));
    }
    // Calls the header's refresh callback directly instead of dragging the table. The header is
    // dereferenced, so the screen must be open and its photo table built.
    void pull() { screen->egoRefreshTableHeaderDidTriggerRefresh(*screen->picRefreshHeaderView()); }

    std::shared_ptr<ClassAlbumScreen> screen;
};

// Paging goes by post id, not by page number: the first request carries no bound, and the next
// asks for posts older than the last one listed.
TEST_F(ClassAlbumTest, SamplePhotoPostsComeFifteenThenTheRestByTheLastId) {
    open();
    ASSERT_TRUE(waitForPosts(1));
    auto first = requestsTo(kPostsPath).back();
    EXPECT_EQ(first.queryValue("limit"), "15");
    EXPECT_EQ(first.queryValue("filter"), "type:class_album");
    EXPECT_FALSE(first.queryValue("maxIdNotIncludeSelf").has_value());
    ASSERT_EQ(screen->picDataArr().size(), 15u);
    EXPECT_EQ(footer(screen->picMoreBtn()), "点击加载更多");
    // Read before the next load, because afterwards the last row is a different post. This is the
    // id the second request must send as its exclusive upper bound.
    const std::string last = textOf(valueFor(screen->picDataArr().at(screen->picDataArr().size() - 1).raw, "id"));

    screen->getPicData();
    ASSERT_TRUE(waitForPosts(2));
    EXPECT_EQ(requestsTo(kPostsPath).back().queryValue("maxIdNotIncludeSelf"), last);
    // The teacher's two classes hold 18 photo posts; the class circle's own list has none of them.
    EXPECT_EQ(screen->picDataArr().size(), 18u);
    // The second page brings 18 - 15 = 3 posts, fewer than the limit of 15, so the list is
    // complete and its footer can no longer be touched.
    EXPECT_EQ(footer(screen->picMoreBtn()), "已加载全部");
    EXPECT_FALSE(screen->picMoreBtn()->isUserInteractionEnabled());
}

// A post's thumbnails are small squares: a large picture decodes with no more pixels than a
// square shows (its size in points stays the whole picture's), fetched or from its file.
TEST_F(ClassAlbumTest, ThumbnailsDecodeOnlyThePixelsTheirSquaresShow) {
    // Filled inside the loop and used after it, where the same picture is fetched once more on its
    // own.
    std::string large;  // the id of a large picture
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "fetched" : "from the cached file");
        open();
        // Requests are not cleared between the two openings, so the second one waits for a total
        // of two.
        ASSERT_TRUE(waitForPosts(std::size_t(opening + 1)));
        std::vector<std::shared_ptr<ImageView>> thumbnails;
        // Pictures arrive one by one, so the list is rebuilt at each poll. Waiting for one at
        // least 640 points wide makes sure the reduction is tested on a picture large enough to
        // need it.
        ASSERT_TRUE(pumpUntil([&] {
            thumbnails.clear();
            for (const auto& cell : screen->picTableview()->visibleCells())
                if (auto post = std::dynamic_pointer_cast<MVTClassPicCell>(cell))
                    for (const auto& thumbnail : post->thumbnails())
                        if (thumbnail->image()) thumbnails.push_back(thumbnail);
            return std::any_of(thumbnails.begin(), thumbnails.end(),
                               [](const auto& view) { return view->image()->size().width >= 640; });
        }));
        for (const auto& view : thumbnails) {
            const auto& picture = *view->image();
            // The shorter side has to cover the square, or the picture would be stretched to fill
            // it. For large pictures it must also stay under twice the square: for a square of 124
            // pixels, from 124 to 247. Small pictures are held to the lower bound alone, since
            // they may have little to reduce.
            const int square = albums::fillingPixels(*view);
            EXPECT_GE(std::min(picture.pixelWidth(), picture.pixelHeight()), square);
            if (picture.size().width >= 640) {
                // The thumbnail's accessibility value is its picture id, which the cache file and
                // the address are built from below.
                large = view->accessibilityValue();
                EXPECT_LT(picture.pixelWidth(), int(picture.size().width));
                EXPECT_LT(std::min(picture.pixelWidth(), picture.pixelHeight()), square * 2);
            }
        }
        // Drops the fixture's hold on the screen and replaces the root, so the second opening
        // builds new image views that have to load their pictures again, this time with the files
        // already written.
        screen = nullptr;
        showRoot(std::make_shared<ViewController>());
    }
    // Fetched, the same: the whole picture's bytes go to the file, its shown pixels to the view.
    ASSERT_FALSE(large.empty());
    const std::string file = albums::thumbnailFile(large);
    // With the earlier file gone, the picture read back at the end can only come from what this
    // fetch writes.
    std::filesystem::remove(file);
    std::shared_ptr<Image> fetched;
    albums::fetchPicture(albums::thumbnailUrl(large, "big"), file, [&](std::shared_ptr<Image> image) { fetched = image; },
                         124);
    ASSERT_TRUE(pumpUntil([&] { return fetched != nullptr; }));
    // Three measures of one picture: its size stays 640 points, the image handed over for 124
    // pixels is decoded 320 pixels wide, and the file still decodes to the full 640. A reduced
    // picture written to the file would spoil later, larger uses of it.
    EXPECT_EQ(fetched->size().width, 640);
    EXPECT_EQ(fetched->pixelWidth(), 320);
    EXPECT_EQ(albums::cachedPicture(file)->pixelWidth(), 640);
}

// Every row is built to measure its height; only the rows on screen read or fetch pictures.
TEST_F(ClassAlbumTest, OnlyTheRowsOnScreenAskForTheirPictures) {
    open();
    ASSERT_TRUE(waitForPosts(1));
    ASSERT_EQ(screen->picDataArr().size(), 15u);
    std::set<std::string> shown;
    // The set is rebuilt at each poll because the visible cells can change. Once every visible
    // thumbnail has its image, the requests made for them have been recorded and can be compared.
    ASSERT_TRUE(pumpUntil([&] {
        shown.clear();
        bool all = true;
        for (const auto& cell : screen->picTableview()->visibleCells())
            if (auto post = std::dynamic_pointer_cast<MVTClassPicCell>(cell))
                for (const auto& thumbnail : post->thumbnails()) {
                    shown.insert(thumbnail->accessibilityValue());
                    all = all && thumbnail->image() != nullptr;
                }
        return all && !shown.empty();
    }));
    const std::string prefix = "/resource/view/img_thumb/";
    std::set<std::string> asked;
    for (const auto& request : service().requests())
        if (request.path.rfind(prefix, 0) == 0) asked.insert(request.path.substr(prefix.size()));
    // Without this check the loop below would pass with nothing asked for. The comparison goes one
    // way: a picture asked for must be on a visible row, while a shown id without a request is no
    // failure.
    EXPECT_FALSE(asked.empty());
    for (const auto& id : asked) EXPECT_TRUE(shown.count(id)) << id << " is on no row shown";
}

// The footer is decided by the size of the reply against the page size, 15 for posts and 10 for
// albums. A full page offers more, a shorter one says everything is loaded, and an empty one says
// there is nothing.
TEST_F(ClassAlbumTest, FootersOfRecentPhotosAndAlbumsFollowTheReplySize) {
    struct Case {
        Json posts;
        const char* postFooter;
        Json albums;
        const char* albumFooter;
    } cases[] = {
        {photoPosts(14, 100), "已加载全部", albumRecords(9, 1), "已加载全部"},
        {photoPosts(15, 100), "点击加载更多", albumRecords(10, 1), "点击加载更多"},
        {Json::array(), "没有相关内容", Json::array(), "没有相关内容"},
    };
    for (const Case& c : cases) {
        service().clearRequests();
        service().setReply("GET", servicePath(kPostsPath), Reply::json(c.posts));
        service().setReply("GET", servicePath(kAlbumsPath), Reply::json(c.albums));
        open();
        ASSERT_TRUE(waitForPosts(1));
        EXPECT_EQ(footer(screen->picMoreBtn()), c.postFooter);
        chooseAlbums();
        ASSERT_TRUE(waitForAlbums(1));
        EXPECT_EQ(footer(screen->albumMoreBtn()), c.albumFooter);
        // Two albums share a table row, rounded up: 9 albums give (9 + 1) / 2 = 5 rows, 10 also
        // give 5, and none gives 0.
        EXPECT_EQ(screen->albumTableview()->numberOfRowsInSection(0), int((c.albums.size() + 1) / 2));
    }
}

// A failed load must stay distinguishable from an empty list: both leave no rows, but a successful
// empty reply puts up a footer and a failed one puts up none.
TEST_F(ClassAlbumTest, WrongRepliesLeaveTheListsAsTheyWereAndTheAlbumsAskAgain) {
    // An object where a bare array is expected, an HTML page, a server error, a JSON null, and an
    // array whose single post carries a 70 MiB string.
    const Reply wrong[] = {Reply::json({{"list", Json::array()}}), Reply::text("<html>busy</html>", "text/html"),
                           Reply::text("busy", "text/plain", 500), Reply::json(nullptr),
                           Reply::json(Json::array({{{"content", std::string(70u * 1024 * 1024, 'x')}}}))};
    for (const Reply& reply : wrong) {
        service().clearRequests();
        service().setReply("GET", servicePath(kPostsPath), reply);
        service().setReply("GET", servicePath(kAlbumsPath), reply);
        open();
        ASSERT_TRUE(waitForPosts(1));
        EXPECT_TRUE(screen->picDataArr().empty());
        EXPECT_FALSE(screen->picMoreBtn());
        chooseAlbums();
        ASSERT_TRUE(waitForAlbums(1));
        EXPECT_FALSE(screen->albumMoreBtn());
        // No album load has succeeded: choosing the segment again asks again.
        screen->toChangePicOrAlbum(*std::static_pointer_cast<Button>(screen->segView()->viewWithTag(10)));
        chooseAlbums();
        ASSERT_TRUE(waitForAlbums(2));
    }
}

// A pull puts the newer posts on top and then cuts the list to one page of 15. With 30 listed and
// 1 new, 15 are kept and the footer offers the dropped ones again; with 10 and 3 new, all 13 stay
// and the footer still says everything is loaded.
TEST_F(ClassAlbumTest, APullPutsNewPostsFirstAndKeepsFifteenAtMost) {
    struct Case {
        int listed, fresh;
        std::size_t kept;
        const char* footer;
    } cases[] = {{30, 1, 15, "点击加载更多"}, {10, 3, 13, "已加载全部"}, {10, 0, 10, "已加载全部"}};
    for (const Case& c : cases) {
        service().clearRequests();
        // photoPosts takes a count and the highest id and counts downwards. The first page holds
        // at most 15, so a list of 30 is built from ids 100 to 86 and then, by a second load, 85
        // to 71.
        Json listed = photoPosts(std::min(c.listed, 15), 100);
        service().setReply("GET", servicePath(kPostsPath), Reply::json(listed));
        open();
        ASSERT_TRUE(waitForPosts(1));
        if (c.listed > 15) {
            service().setReply("GET", servicePath(kPostsPath), Reply::json(photoPosts(c.listed - 15, 85)));
            screen->getPicData();
            ASSERT_TRUE(waitForPosts(2));
        }
        ASSERT_EQ(screen->picDataArr().size(), std::size_t(c.listed));
        service().setReply("GET", servicePath(kPostsPath), Reply::json(photoPosts(c.fresh, 200)));
        // One or two requests have gone by now, depending on the case, so the pull is waited for
        // relative to this count.
        const std::size_t before = requestsTo(kPostsPath).size();
        pull();
        ASSERT_TRUE(waitForPosts(before + 1));
        // The pull's lower bound is the newest listed id, 100, whichever number of pages was
        // loaded before it.
        EXPECT_EQ(requestsTo(kPostsPath).back().queryValue("minIdNotIncludeSelf"), "100");
        EXPECT_EQ(screen->picDataArr().size(), c.kept);
        EXPECT_EQ(footer(screen->picMoreBtn()), c.footer);
        if (c.fresh) {
            EXPECT_EQ(textOf(valueFor(screen->picDataArr().at(0).raw, "id")), "200");
        }
    }
}

// A page of photo posts that comes once another user has signed in is that user's no
// more: nothing of it is listed, the waiting ends, and the list pulls again for the user
// now signed in.
TEST_F(ClassAlbumTest, APhotoPageThatComesAfterTheUserChangedIsNotListed) {
    // The counter and the hold are shared with the route's handler, so the test can see the
    // request arrive and decide when its reply goes out.
    auto asked = std::make_shared<int>(0);
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/feed/%@/list/%@", [asked, held](const RecordedRequest&) {
        Reply reply = Reply::json(photoPosts(3, 100));
        // The first reply alone is held, so the later pull by the new user is answered at once.
        // The route's pattern matches any user id, and both users are served the same posts.
        if (++*asked == 1) reply.hold = held;
        return reply;
    });
    open();
    // The request must be on its way before the sign-in changes; otherwise it would already go out
    // as the student and nothing would come late.
    ASSERT_TRUE(pumpUntil([&] { return *asked == 1; }));
    signIn("student");
    held->release();
    // The overlay's end shows that the late reply has been dealt with. Checking the empty list
    // earlier would pass merely because nothing had arrived.
    ASSERT_TRUE(pumpUntil([&] { return !screen->waitingOverlay(); }));
    EXPECT_TRUE(screen->picDataArr().empty());

    pull();
    ASSERT_TRUE(pumpUntil([&] { return screen->picDataArr().size() == 3; }));
    EXPECT_EQ(requestsTo("feed/2001/list/1").size(), 1u);
    EXPECT_EQ(screen->picDataArr().idAt(0).id, "100");
}

// An upload ends while the first page of recent photos is on its way: the refresh it
// starts asks for nothing more, so that page comes once and each post shows once.
TEST_F(ClassAlbumTest, AnUploadWhileTheFirstPhotoPageLoadsShowsEachPostOnce) {
    Json posts = photoPosts(2, 100);
    // Distinct names make a post that is listed twice visible as a repeated text.
    posts[0]["name"] = "李明甲";
    posts[1]["name"] = "李明乙";
    auto asked = std::make_shared<int>(0);
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/feed/%@/list/%@", [posts, asked, held](const RecordedRequest&) {
        Reply reply = Reply::json(posts);
        if (++*asked == 1) reply.hold = held;
        return reply;
    });
    open();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kPostsPath).size() == 1; }));
    screen->toReloadCurrentPicData();
    // Lets the delay of the reload run out while the first page is still held, so the two really
    // overlap. Releasing the hold first would turn this into an ordinary later refresh.
    driver->advance(ClassAlbumScreen::kReloadAfterUpload);
    held->release();
    ASSERT_TRUE(waitForQuiet());
    driver->settle();
    ASSERT_TRUE(waitForQuiet());
    driver->settle();

    EXPECT_EQ(requestsTo(kPostsPath).size(), 1u);
    EXPECT_FALSE(screen->reloading());
    auto shown = [&](const std::string& text) {
        const auto texts = driver->visibleTexts();
        return std::count(texts.begin(), texts.end(), text);
    };
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, screen->picTableview()));
    EXPECT_EQ(screen->picTableview()->numberOfRowsInSection(0), 2);
    for (const char* name : {"李明甲", "李明乙"}) EXPECT_EQ(shown(name), 1) << name;
}

// The two refusals both carry success 0 and differ in their message alone: a deleted post loses
// its row, while one already praised keeps it and is shown as praised.
TEST_F(ClassAlbumTest, PraiseRepliesShowTheCountRemoveTheRowOrShowItPraised) {
    struct Case {
        Json reply;
        std::size_t rows;
        const char* count;
    } cases[] = {
        {{{"success", 1}, {"count", 7}}, 3, "7"},
        {{{"success", 0}, {"message", "该内容已被删除"}}, 2, nullptr},
        {{{"success", 0}, {"message", "已经赞过了，不能再赞了"}}, 3, "1"},
    };
    for (const Case& c : cases) {
        service().clearRequests();
        service().setReply("GET", servicePath(kPostsPath), Reply::json(photoPosts(3, 100)));
        service().setReply("GET", servicePath("user/1001/feed/99/praise"), Reply::json(c.reply));
        open();
        ASSERT_TRUE(waitForPosts(1));
        driver->pump();
        // Row 1 is post 99, the second of ids 100, 99 and 98, which is why the praise path names
        // 99. The cell is kept so that the same cell is seen to change after the reply.
        auto cell = std::dynamic_pointer_cast<MVTClassPicCell>(
            screen->picTableview()->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
        ASSERT_TRUE(cell);
        screen->sendPraisePicWith(*cell->praiseButton());
        ASSERT_TRUE(waitFor("user/1001/feed/99/praise", 1, screen->view()));
        // The praise shows no overlay: the reply is waited for, not only the request.
        ASSERT_TRUE(pumpUntil([&] {
            // When the row stays, the size is already 3 before the reply comes, so the love mark
            // is waited for as well. For the deleted post the drop from 3 to 2 is enough.
            return screen->picDataArr().size() == c.rows &&
                   (!c.count || textOf(valueFor(screen->picDataArr().at(1).raw, "love")) == "1");
        }));
        if (!c.count) continue;
        auto label = std::dynamic_pointer_cast<Label>(cell->praiseButton()->viewWithTag(MVTClassPicCell::kPraiseCountTag));
        EXPECT_EQ(label->text(), c.count);
        // A praised post's button takes no more touches, and the count is written to the listed
        // record as well as the label, so a rebuilt cell can show the same.
        EXPECT_FALSE(cell->praiseButton()->isUserInteractionEnabled());
        EXPECT_EQ(textOf(valueFor(screen->picDataArr().at(1).raw, "love")), "1");
        EXPECT_EQ(textOf(valueFor(screen->picDataArr().at(1).raw, "likeCount")), c.count);
    }
}

// Three incomplete authors: one with no name, one whose uid is null but who has a userId, and one
// whose name is the literal text <null>, which must be treated as no name.
TEST_F(ClassAlbumTest, AnAuthorWithoutANameShowsNoPlaceholderAndOneNamedByUserIdKeepsTheId) {
    Json posts = photoPosts(3, 100);
    posts[0].erase("name");
    posts[1]["uid"] = nullptr;
    posts[1]["userId"] = "2002";
    posts[2]["name"] = "<null>";
    service().setReply("GET", servicePath(kPostsPath), Reply::json(posts));
    open();
    ASSERT_TRUE(waitForPosts(1));
    driver->pump();
    // An avatar keeps its user's id in the accessibility hint and the role in the value, so
    // finding 2002 shows that userId stood in for the null uid.
    auto avatar = driver->find([](const View& v) { return v.accessibilityHint() == "2002"; });
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->accessibilityValue(), "student");
    for (const auto& text : driver->visibleTexts()) EXPECT_EQ(text.find("null"), std::string::npos) << text;
    // The second post still has its name, so this proves the rows were drawn; the loop above would
    // also pass on an empty screen.
    EXPECT_NE(driver->byText("李明"), nullptr);
}

TEST_F(ClassAlbumTest, AnUploadShowsTheRecentPhotosAndRefreshesThemLater) {
    open();
    ASSERT_TRUE(waitForPosts(1));
    chooseAlbums();
    ASSERT_TRUE(waitForAlbums(1));
    ASSERT_TRUE(screen->showsAlbums());
    screen->toReloadCurrentPicData();
    EXPECT_FALSE(screen->showsAlbums());
    driver->advance(0.7);
    EXPECT_EQ(requestsTo(kPostsPath).size(), 1u);
    driver->advance(0.2);
    ASSERT_TRUE(waitForPosts(2));
    EXPECT_TRUE(requestsTo(kPostsPath).back().queryValue("minIdNotIncludeSelf").has_value());
}

// One upload, one word of it: the class album beneath the upload screen reads its recent
// photos once for it (not once for the store's change and again for the screen's), and
// shows them when the person comes back to it.
TEST_F(ClassAlbumTest, OneUploadReadsTheRecentPhotosOnce) {
    open();
    ASSERT_TRUE(waitForPosts(1));
    chooseAlbums();
    ASSERT_TRUE(waitForAlbums(1));
    auto upload = std::make_shared<MVTUpAlbumPicViewController>();
    upload->setAlbumId("502");
    upload->setNameStr("春游");
    navigation->pushViewController(upload, false);
    driver->settle();
    const auto file = home_ / "photo.png";
    ASSERT_TRUE(writeFileAtomically(file, MVTPublicMethod::imageData(Image::imageWithColor(Color::rgb255(90, 160, 60), {40, 30}))));
    AssetsPickerController picker;
    upload->assetsPickerControllerDidFinishPickingAssets(picker, {PickedAsset{file}});
    // A picked file becomes a picture only after some work, so sending waits until none is
    // pending.
    ASSERT_TRUE(pumpUntil([&] { return upload->pendingPictures() == 0; }));
    driver->settle();

    ASSERT_TRUE(driver->tapText("确认上传"));
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "上传成功");
    EXPECT_EQ(requestsTo("class/1001/album/502/upload/photo").size(), 1u);
    driver->pressAlertButton(0);
    driver->settle();
    // Whatever the refresh waits for has passed, and what it asked has been answered.
    for (int i = 0; i < 4; ++i) {
        driver->advance(ClassAlbumScreen::kReloadAfterUpload);
        ASSERT_TRUE(waitForQuiet());
    }
    driver->settle();

    EXPECT_EQ(top(), screen);
    EXPECT_FALSE(screen->showsAlbums());
    const auto reads = requestsTo(kPostsPath);
    // One read from opening the screen and one after the upload. A third would mean that the
    // store's change and the upload screen's word had each started a refresh.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(reads.back().queryValue("minIdNotIncludeSelf").has_value());
}

// An album renamed from its form while the class albums are open shows its new name at
// once, read from the albums' store without loading the list again; the next page follows
// the listed albums.
TEST_F(ClassAlbumTest, AnAlbumRenamedElsewhereShowsItsNewNameOnTheOpenListAtOnce) {
    open();
    ASSERT_TRUE(waitForPosts(1));
    chooseAlbums();
    ASSERT_TRUE(waitForAlbums(1));
    const int row = screen->albumDataArr().rowOf("502");
    ASSERT_GE(row, 0);
    const std::string before = screen->albumDataArr().at(std::size_t(row)).name;
    // Looks for the name inside the album table alone and skips hidden labels, so the same text
    // elsewhere on the screen cannot satisfy it.
    auto shown = [&](const std::string& name) {
        return driver->find([&](const View& view) {
            auto label = dynamic_cast<const Label*>(&view);
            return label && !view.isHidden() && view.isDescendantOf(screen->albumTableview().get()) &&
                   label->text() == name;
        }) != nullptr;
    };
    ASSERT_TRUE(shown(before));
    const std::size_t loads = requestsTo(kAlbumsPath).size();
    bool done = false;
    // The last album passed is the album as it stood before the edit, with the name the list
    // showed.
    AlbumActions::editAlbum(AlbumPlace::ofClass(), "502", "春游照片", "新说明",
                            Album::fromJson(Json{{"name", before}, {"description", ""}}),
                            [&](const StoreOutcome& outcome) { done = outcome.done(); });
    // The flag is set by a done outcome alone, so an edit that is refused or left unknown fails
    // here by timing out.
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    driver->settle();
    EXPECT_TRUE(shown("春游照片"));
    EXPECT_FALSE(shown(before));
    EXPECT_EQ(screen->albumDataArr().at(std::size_t(row)).description, "新说明");
    EXPECT_EQ(requestsTo(kAlbumsPath).size(), loads);
    // The next page is the one after the ten listed.
    screen->getAlbumData();
    ASSERT_TRUE(waitForAlbums(loads + 1));
    // The rename leaves the paging alone: ten albums make up page 1, so page 2 follows and its two
    // albums bring the list to 12.
    EXPECT_EQ(requestsTo(kAlbumsPath).back().queryValue("page"), "2");
    EXPECT_EQ(screen->albumDataArr().size(), 12u);
}

// A page of albums that comes once another user has signed in is not listed.
TEST_F(ClassAlbumTest, AnAlbumPageThatComesAfterTheUserChangedIsNotListed) {
    open();
    ASSERT_TRUE(waitForPosts(1));
    Reply late = Reply::json(Json::array({{{"id", 901}, {"name", "别人的相册"}}}));
    // The hold is a shared pointer, so releasing it through this variable also frees the reply
    // already given to the service.
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", servicePath(kAlbumsPath), late);
    chooseAlbums();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kAlbumsPath).size() == 1; }));
    signIn("student");
    late.hold->release();
    ASSERT_TRUE(pumpUntil([&] { return !screen->waitingOverlay(); }));
    EXPECT_TRUE(screen->albumDataArr().empty());
}

TEST_F(ClassAlbumTest, AlbumsOpenTheirGridAsSystemOrOrdinaryAlbums) {
    open();
    ASSERT_TRUE(waitForPosts(1));
    chooseAlbums();
    ASSERT_TRUE(waitForAlbums(1));
    // The sample teacher sees ten of the twelve albums on the first page; the first is the system one.
    ASSERT_EQ(screen->albumDataArr().size(), 10u);
    // The argument is an album's position as text. With ten albums the last is 9, so 10 is past
    // the end and must open nothing.
    screen->goToAlbumDetailsWith("10");
    EXPECT_EQ(top(), screen);
    screen->goToAlbumDetailsWith("0");
    driver->settle();
    auto grid = std::dynamic_pointer_cast<MVTAlbumDetalsViewController>(top());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->albumId(), "501");
    ASSERT_TRUE(grid->album());
    // The system album is known by its owner's uid of -1, which has to reach the grid along with
    // the album it was opened from.
    EXPECT_EQ(grid->album()->owner.uid, "-1");
}

}  // namespace
