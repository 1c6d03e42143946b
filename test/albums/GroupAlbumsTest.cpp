// The group album list: pages by the last id with a footer threshold of 10, refreshes,
// delete rights and replies, what an opened album is given, and listening again after a
// later visit.
#include "AlbumFixture.h"

#include "albums/AlbumStore.h"
#include "albums/AlbumActions.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "albums/MVTCreateAlbumViewController.h"
#include "albums/MVTGroupPhotosViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"

using namespace platform;
using sample_service::Reply;
using Groups = MVTGroupPhotosViewController;

namespace {

// The 31 and 41 in this path are the ids open() sets on the screen and the tests pass to
// AlbumPlace::ofGroup; change them together, or the waits and counts look at a path nobody asks
// for.
constexpr const char* kListPath = "forum/1001/31/41/album/list";

// Ids run from first upwards and go out as JSON numbers, although the screen gives them back as
// text: groupAlbums(12, 1) ends with the album the tests know as "12". The default uid is not the
// signed-in teacher's, so these albums count as somebody else's.
Json groupAlbums(int count, int first, const std::string& uid = "2001") {
    Json albums = Json::array();
    for (int i = 0; i < count; ++i)
        albums.push_back({{"id", first + i}, {"uid", uid}, {"name", "群相册" + std::to_string(first + i)}});
    return albums;
}

class GroupAlbumsTest : public testing_support::AlbumTest {
protected:
    // Shows a new list and returns once its first read has been asked for. The reply and the ids
    // are set before the push, because showing the screen is what sends the read. Each call
    // replaces the screen member, so a test that needs two lists must keep the returned pointers.
    std::shared_ptr<Groups> open(const std::string& manager, const Json& albums) {
        service().setReply("GET", servicePath(kListPath), Reply::json({{"list", albums}}));
        signIn("teacher");
        screen = std::make_shared<Groups>();
        screen->setForumId("31");
        screen->setFieldId("41");
        screen->setIsmanager(manager);
        showPushed(screen);
        // A fatal ASSERT cannot be used in a function that returns a value, so a missed read is
        // recorded and the test goes on.
        EXPECT_TRUE(waitFor(kListPath, requests + 1, screen->view()));
        ++requests;
        return screen;
    }
    std::string footer() const { return screen->albumMoreBtn() ? screen->albumMoreBtn()->currentTitle() : "(none)"; }
    // Two albums share a row and an odd one takes a row of its own: 9 albums make 5 rows, 7 make
    // 4.
    int rows() { return screen->numberOfRowsInSection(*screen->albumTableview(), 0); }

    std::shared_ptr<Groups> screen;
    // Counts the reads open() waited for, not those a test starts itself through a next page or a
    // refresh.
    std::size_t requests = 0;
};

// The page size asked for is 15, yet the footer goes by 10: a page of 10 still offers more, a page
// of 9 ends the list, and an empty first page has its own words.
TEST_F(GroupAlbumsTest, FootersAndRowsFollowTheCountWithAThresholdOfTen) {
    struct Case {
        int count;
        int rows;
        const char* footer;
        bool reacts;
    } cases[] = {{12, 6, "点击加载更多", true}, {10, 5, "点击加载更多", true}, {9, 5, "已加载全部", false},
                 {7, 4, "已加载全部", false}, {0, 0, "没有相关内容", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        open("0", groupAlbums(c.count, 1));
        EXPECT_EQ(requestsTo(kListPath).back().queryValue("limit"), "15");
        // A first page carries no last id; the parameter is left out rather than sent empty.
        EXPECT_FALSE(requestsTo(kListPath).back().queryValue("maxIdNotIncludeSelf").has_value());
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(footer(), c.footer);
        EXPECT_EQ(screen->albumMoreBtn()->isUserInteractionEnabled(), c.reacts);
    }
}

TEST_F(GroupAlbumsTest, TheNextPageAsksAfterTheLastIdAndARefreshReplacesTheList) {
    open("0", groupAlbums(12, 1));
    // An empty further page ends the list but keeps the 12 albums already there.
    service().setReply("GET", servicePath(kListPath), Reply::json({{"list", Json::array()}}));
    screen->getAlbumData();
    ASSERT_TRUE(waitFor(kListPath, 2, screen->view()));
    EXPECT_EQ(requestsTo(kListPath).back().queryValue("maxIdNotIncludeSelf"), "12");
    EXPECT_EQ(screen->albumDataArr().size(), 12u);
    EXPECT_EQ(footer(), "已加载全部");

    // Replies of the wrong shape add nothing and leave the footer ready to try again.
    for (const Reply& bad : {Reply::json(Json::array({1})), Reply::text("oops"), Reply::json({{"list", nullptr}}, 500)}) {
        service().setReply("GET", servicePath(kListPath), bad);
        screen->getAlbumData();
        ASSERT_TRUE(waitFor(kListPath, requestsTo(kListPath).size(), screen->view()));
        driver->pump();
        EXPECT_EQ(screen->albumDataArr().size(), 12u);
    }
    // The footer had already said that everything was loaded; a bad reply makes it active again.
    EXPECT_EQ(footer(), "点击加载更多");

    // The same empty reply now answers a refresh, which replaces the list, so the 12 albums go.
    service().setReply("GET", servicePath(kListPath), Reply::json({{"list", Json::array()}}));
    screen->egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
    EXPECT_TRUE(screen->reloading());
    ASSERT_TRUE(waitFor(kListPath, requestsTo(kListPath).size(), screen->view()));
    // The header comes to rest a little after the reply, so time is moved on before reloading is
    // read.
    driver->advance(0.6);
    EXPECT_TRUE(screen->albumDataArr().empty());
    EXPECT_EQ(footer(), "没有相关内容");
    EXPECT_FALSE(screen->reloading());

    // Offline: nothing is sent and the header comes back to rest.
    Reachability::setOverride(ReachabilityState::offline());
    // The count is taken after going offline, so it covers just the refresh below.
    const auto before = requestsTo(kListPath).size();
    screen->reloadTableViewDataSource();
    driver->advance(0.6);
    EXPECT_EQ(requestsTo(kListPath).size(), before);
    EXPECT_FALSE(screen->reloading());
    EXPECT_EQ(footer(), "点击加载更多");
}

TEST_F(GroupAlbumsTest, DeleteRightsFollowTheMemberTypeAndTheSystemAlbumIsKept) {
    // Index 0 is the system album (uid -1), index 1 the teacher's own (1001) and index 2 another
    // member's (2001). Member type "0" may delete index 1 only, "1" and "2" may also delete index
    // 2, and index 0 is refused even to "2".
    Json albums = groupAlbums(1, 1, "-1");
    for (auto& a : groupAlbums(1, 2, "1001")) albums.push_back(a);
    for (auto& a : groupAlbums(1, 3, "2001")) albums.push_back(a);
    struct Case {
        const char* manager;
        int index;
        const char* alert;
    } cases[] = {{"2", 0, "提示"},      {"0", 0, "提示"},         {"0", 2, "(none)"},
                 {"0", 1, "确定要删除相册:"}, {"1", 2, "确定要删除相册:"}, {"2", 2, "确定要删除相册:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.manager) + " " + std::to_string(c.index));
        // An alert left by the case before would otherwise be read as this one's answer.
        AlertView::clearVisible();
        open(c.manager, albums);
        screen->deleteAlbum(std::to_string(c.index));
        EXPECT_EQ(driver->alert() ? driver->alert()->title() : "(none)", c.alert);
    }
    // The last case asked about index 2, whose id is 3, and the question names that album.
    EXPECT_EQ(driver->alert()->message(), "群相册3");
    // Indexes past the list are ignored.
    AlertView::clearVisible();
    screen->deleteAlbum("3");
    screen->deleteAlbum("-1");
    EXPECT_FALSE(driver->alert());
}

// A success of 0 or a missing one keeps all 4 albums and raises the failure alert; the text "1"
// counts as success, as the number 1 does in the next test.
TEST_F(GroupAlbumsTest, OnlyATrueSuccessRemovesTheAlbum) {
    const std::string path = "forum/1001/31/41/album/3/remove";
    struct Case {
        Reply reply;
        std::size_t left;
        const char* alert;
    } cases[] = {{Reply::json({{"success", 0}, {"msg", "无权删除"}}), 4, "删除相册失败"},
                 {Reply::json({{"msg", "不存在"}}), 4, "删除相册失败"},
                 // Not the record the route answers: the service is asked, and it still lists
                 // the album.
                 {Reply::json(Json::array()), 4, "删除相册失败"},
                 {Reply::json({{"success", "1"}}), 3, "(none)"}};
    for (const auto& c : cases) {
        AlertView::clearVisible();
        open("1", groupAlbums(4, 1));
        service().setReply("GET", servicePath(path), c.reply);
        // The screen takes an index, the route an id: index 2 of ids 1 to 4 is album 3, hence the
        // path above.
        screen->deleteAlbum("2");
        driver->pressAlertButton(1);
        ASSERT_TRUE(waitFor(path, requestsTo(path).size() ? requestsTo(path).size() : 1, screen->view()));
        // A recorded request does not mean its reply has been handled. The removal stays marked
        // until its outcome is decided, so the list is read only after the mark is gone.
        ASSERT_TRUE(pumpUntil([] { return !AlbumActions::removing(AlbumPlace::ofGroup("31", "41"), "3"); }));
        driver->settle();
        EXPECT_EQ(screen->albumDataArr().size(), c.left);
        EXPECT_EQ(driver->alert() ? driver->alert()->title() : "(none)", c.alert);
    }
    // The later albums moved one place back.
    EXPECT_EQ(screen->albumDataArr().idAt(2), "4");
}

// The removal is made on the second list, and the first must follow without a read of its own: 4
// albums become 3, still in 2 rows.
TEST_F(GroupAlbumsTest, ARemovalIsSeenAtOnceOnAnotherOpenListOfTheGroup) {
    auto first = open("1", groupAlbums(4, 1));
    auto second = open("1", groupAlbums(4, 1));
    ASSERT_NE(first, second);
    const std::string path = "forum/1001/31/41/album/3/remove";
    service().setReply("GET", servicePath(path), Reply::json({{"success", 1}}));
    second->deleteAlbum("2");
    driver->pressAlertButton(1);
    ASSERT_TRUE(waitFor(path, 1, second->view()));
    ASSERT_TRUE(pumpUntil([] { return !AlbumActions::removing(AlbumPlace::ofGroup("31", "41"), "3"); }));
    driver->settle();
    for (const auto& list : {first, second}) {
        EXPECT_EQ(list->albumDataArr().ids(), (std::vector<std::string>{"1", "2", "4"}));
        EXPECT_EQ(list->numberOfRowsInSection(*list->albumTableview(), 0), 2);
    }
    // Neither list asked the service again.
    EXPECT_EQ(requestsTo(kListPath).size(), requests);
}

TEST_F(GroupAlbumsTest, AnOpenedAlbumIsInGroupModeWithTheRightManagerText) {
    // The member type is "0" throughout, so the manager text depends on the album: the teacher's
    // own gives "3", the system album "0".
    Json albums = groupAlbums(1, 1, "1001");
    for (auto& a : groupAlbums(1, 2, "-1")) albums.push_back(a);
    open("0", albums);
    screen->goToAlbumDetailsWith("0");
    driver->settle();
    auto grid = std::dynamic_pointer_cast<MVTAlbumDetalsViewController>(top());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->ismanagerStr(), "3");
    EXPECT_EQ(grid->forumId(), "31");
    EXPECT_EQ(grid->fieldId(), "41");
    EXPECT_FALSE(grid->isSysteam());
    // The first grid is popped so that top() can only find the one opened next.
    navigation->popViewController(false);
    screen->goToAlbumDetailsWith("1");
    driver->settle();
    grid = std::dynamic_pointer_cast<MVTAlbumDetalsViewController>(top());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->ismanagerStr(), "0");
    EXPECT_TRUE(grid->isSysteam());
}

TEST_F(GroupAlbumsTest, PlusCreatesAGroupAlbumAndTheListListensAgainOnALaterVisit) {
    open("0", groupAlbums(2, 1));
    driver->tap(screen->selectBtn());
    driver->settle();
    auto create = std::dynamic_pointer_cast<MVTCreateAlbumViewController>(top());
    ASSERT_TRUE(create);
    EXPECT_EQ(create->forumId(), "31");
    EXPECT_EQ(create->fieldId(), "41");
    navigation->popViewController(false);

    // A group album made (from any form) while the list listens reads its first page again.
    service().setReply("POST", servicePath("forum/1001/31/41/album/save"), Reply::json({{"success", 1}, {"id", 990}}));
    // Creates the album through the action, without a form, and returns after the outcome arrives,
    // since the callback writes to a local of this lambda.
    auto makeAlbum = [this](const std::string& name) {
        bool done = false;
        AlbumActions::createAlbum(AlbumPlace::ofGroup("31", "41"), "", name, "",
                                  [&done](const StoreOutcome& outcome) { done = outcome.done(); });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    };
    // The pages the list asked for (the create's own look at the albums asks for more).
    auto pages = [this] {
        std::vector<sample_service::RecordedRequest> asked;
        for (const auto& request : requestsTo(kListPath))
            if (request.queryValue("limit") == "15") asked.push_back(request);
        return asked;
    };
    screen->goback();
    driver->settle();
    EXPECT_FALSE(screen->observing());
    const auto away = pages().size();
    makeAlbum("离开后新建");
    // That no page was asked for can be checked only once outstanding work has finished.
    ASSERT_TRUE(waitForQuiet());
    EXPECT_EQ(pages().size(), away);
    // The same screen object is pushed again, so this shows that listening resumes on a later
    // visit and not just on a first one.
    navigation->pushViewController(screen, false);
    driver->settle();
    EXPECT_TRUE(screen->observing());
    // Counted after the return has settled, so that a page read by the visit itself is not taken
    // for the answer to the new album.
    const auto before = pages().size();
    makeAlbum("回来后新建");
    ASSERT_TRUE(pumpUntil([&] { return pages().size() == before + 1; }));
    // No last id means the list started over from its first page.
    EXPECT_FALSE(pages().back().queryValue("maxIdNotIncludeSelf").has_value());

    // A parent without a class is told about the child, with one button.
    MVTAccount::sharedInstance().setRole("parent");
    MVTAccount::sharedInstance().setClassId("");
    screen->toUpPicOrCreatAlbum();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->numberOfButtons(), 1);
}

}  // namespace
