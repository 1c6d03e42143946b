// The mentions and comments-on-me lists and their rows against the sample service: pages
// of 14 or fewer end the list, an empty first page says so once, a failed page is asked
// for again, an item opens its detail screen, and the rows lay out their quoted box.

#include "DetailsFixture.h"
#include "support/BannerTakedown.h"
#include "support/ListScrolling.h"

#include "details/CommentMeCell.h"
#include "details/CommentMeViewController.h"
#include "details/MVTPraseMeCell.h"
#include "details/PraiseMeViewController.h"
#include "details/ReferMeCell.h"
#include "details/ReferMeViewController.h"
#include "me/MVTTimeSpaceViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;
using sample_service::Reply;

namespace {

// The mentions, comments-on-me and praise-of-me lists are all driven here through
// ReferMeViewController's interface, so the helpers below take a reference to that type and serve
// each of them.
class ReferMeListTest : public testing_support::DetailsTest {
protected:
    // Shows a new list of the given type as the root of its own navigation stack and returns it
    // once the first page has been handled. The reply to page 1 has to be set before the call.
    template <typename List>
    std::shared_ptr<List> present() {
        auto list = std::make_shared<List>();
        auto stack = myNavigationController::withRoot(list);
        driver->show(stack);
        settle();
        return list;
    }
    // The ids run upwards from `first`: items(2, 16) gives "16" and "17". Overlapping ranges are
    // how the tests below name the same reaction twice.
    static Json items(int count, int first = 1) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"id", std::to_string(first + i)}, {"commentModule", "feed"}, {"uid", "2001"},
                            {"name", "李明"}, {"dateline", 1767500000}, {"content", "item"}, {"likeCount", "0"},
                            {"love", "0"}, {"commentCount", "0"}});
        return list;
    }
    // The kind of list stands before the user's id in these paths, and the page number closes
    // them.
    static std::string mentionPath(int page) { return "/services/norvo/relative/1001/message/" + std::to_string(page); }
    static std::string praisePath(int page) { return "/services/norvo/praise/1001/user/" + std::to_string(page); }
    // The lists of reactions whose pages the tests below read alike.
    struct Reactions {
        const char* what;
        // The result is the shared base type, which lets one loop run the same checks over both
        // lists.
        std::function<std::shared_ptr<ReferMeViewController>()> open;
        std::string (*path)(int page);
    };
    std::vector<Reactions> reactionLists() {
        // The functions capture the fixture, so the entries must not be used after the test that
        // made them. The praise list needs the explicit conversion to the base pointer.
        return {{"mentions", [this] { return present<ReferMeViewController>(); }, &mentionPath},
                {"praise", [this] { return std::shared_ptr<ReferMeViewController>(present<PraiseMeViewController>()); },
                 &praisePath}};
    }
    void pull(ReferMeViewController& list) {
        // Stands in for the finger by calling what the refresh header calls. The header made here
        // lives until the end of the statement and so through the whole call.
        list.egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
        settle();
    }
    // The text of the first label directly inside the closing row's view. It tells apart the three
    // states of the list: more to come, ended and failed.
    std::string moreText(ReferMeViewController& list) {
        auto box = list.moreView();
        for (auto& view : box->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(view)) return label->text();
        return "";
    }
    // Counts the labels instead of looking for one, so a second label laid over the first by a
    // repeated empty refresh would be noticed.
    int noDataLabels(ReferMeViewController& list) {
        int n = 0;
        for (auto& view : list.view()->subviews())
            if (view->tag() == ReferMeViewController::kNoDataLabelTag) ++n;
        return n;
    }
};

// The empty list is refreshed once more to show that the label does not pile up, and then
// refreshed with items to show that it goes.
TEST_F(ReferMeListTest, AnEmptyFirstPageShowsOneLabelAndTheAlertAndItemsTakeTheLabelAway) {
    service().setReply("GET", mentionPath(1), Reply::json(Json::array()));
    auto list = present<ReferMeViewController>();
    EXPECT_TRUE(list->dataArray().empty());
    // An empty list has no closing row.
    EXPECT_EQ(list->mytableview()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->title(), "提示");
    EXPECT_EQ(AlertView::topAlert()->message(), "暂时没有提到我的");
    // The alert of the first load is put away before the next refresh.
    AlertView::clearVisible();
    list->egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
    settle();
    EXPECT_EQ(noDataLabels(*list), 1);
    service().setReply("GET", mentionPath(1), Reply::json(items(3)));
    list->egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
    settle();
    EXPECT_EQ(list->dataArray().size(), 3u);
    EXPECT_EQ(noDataLabels(*list), 0);
}

// Fifteen entries are a full page. Fourteen end the list, while fifteen offer the next page. A
// failed page keeps its number, so asking again fetches page 2 and not page 3.
TEST_F(ReferMeListTest, FourteenItemsEndTheListFifteenAskForTheNextPageAndAFailedPageIsAskedAgain) {
    service().setReply("GET", mentionPath(1), Reply::json(items(14)));
    auto list = present<ReferMeViewController>();
    EXPECT_EQ(list->dataArray().size(), 14u);
    EXPECT_EQ(moreText(*list), "没有更多了");

    service().setReply("GET", mentionPath(1), Reply::json(items(15)));
    list->egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
    settle();
    ASSERT_EQ(list->dataArray().size(), 15u);
    EXPECT_EQ(textOf(list->dataArray().at(14).raw, "id"), "15");
    EXPECT_EQ(moreText(*list), "更多...");

    service().setReply("GET", mentionPath(2), Reply::text("", "text/plain", 500));
    // The records take the indexes 0 to 14, so the closing row is at 15. Its display is what asks
    // for the next page.
    const IndexPath more{0, 15};
    auto cell = list->cellForRowAtIndexPath(*list->mytableview(), more);
    list->willDisplayCell(*list->mytableview(), *cell, more);
    settle();
    // The page that failed is still the current one.
    EXPECT_EQ(list->currentpage(), 2);
    EXPECT_TRUE(list->failed());
    EXPECT_EQ(moreText(*list), "加载失败,点击重新加载");

    service().setReply("GET", mentionPath(2), Reply::json(items(2, 16)));
    // After a failure getData() asks for the current page again. Its two items join the fifteen
    // already there, and as a short page they end the list.
    list->getData();
    settle();
    EXPECT_EQ(list->dataArray().size(), 17u);
    EXPECT_FALSE(list->failed());
    EXPECT_EQ(moreText(*list), "没有更多了");

    // A refresh asks for page 1 and replaces every row.
    service().setReply("GET", mentionPath(1), Reply::json(items(2, 100)));
    list->egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
    settle();
    EXPECT_EQ(list->dataArray().size(), 2u);
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "id"), "100");
}

// Row 0 is item 41 and row 1 is item 42. The bad replies are set for 42 alone, so opening row 0
// afterwards still reaches the sample service's own answer.
TEST_F(ReferMeListTest, AnItemOpensItsDetailAndAnEmptyOrBadReplyOpensNothing) {
    service().setReply("GET", mentionPath(1), Reply::json(items(2, 41)));
    auto list = present<ReferMeViewController>();
    auto* stack = list->navigationController();
    ASSERT_TRUE(stack);
    // None of these is a post: an empty object, an array and a refusal. Each must leave the list
    // alone on the stack and able to take touches again.
    for (const Reply& reply : {Reply::json(Json::object()), Reply::json(Json::array({1})), Reply::text("x", "text/plain", 500)}) {
        service().setReply("GET", "/services/norvo/user/1001/feed/42/message", reply);
        list->getDetailFor(1);
        settle();
        EXPECT_EQ(stack->viewControllers().size(), 1u);
        EXPECT_TRUE(list->view()->isUserInteractionEnabled());
    }
    // The sample service answers with the post itself.
    list->getDetailFor(0);
    settle();
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    auto detail = std::dynamic_pointer_cast<MVTDetailsViewController>(stack->viewControllers().back());
    ASSERT_TRUE(detail);
    // The module and the id come from the row that was opened, from its "commentModule" and "id".
    EXPECT_EQ(detail->modelName(), "feed");
    EXPECT_EQ(detail->modelID(), "41");
    auto request = service().lastRequest("/services/norvo/user/1001/feed/41/message");
    ASSERT_TRUE(request);
}

// An item named by anything but plain names is asked of nobody: the store makes no address of
// it, and the person who tapped its row or its praise hears that nothing came of the tap.
TEST_F(ReferMeListTest, AnItemWithoutAPlainNameIsNotAskedForAndTheTapIsAnswered) {
    struct Case {
        // One plain item runs beside three that are not, which shows that the silence towards the
        // service comes from the names and not from the taps.
        const char* what;
        const char* module;
        const char* id;
        bool plain;
    };
    const Case cases[] = {
        {"a plain item", "feed", "42", true},
        {"a space in the id", "feed", "4 2", false},
        {"a Chinese id", "feed", "照片", false},
        {"a query in the module", "course?x=1", "42", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json row = items(1).at(0);
        row["id"] = c.id;
        row["commentModule"] = c.module;
        service().setReply("GET", mentionPath(1), Reply::json(Json::array({row})));
        auto list = present<ReferMeViewController>();
        ASSERT_EQ(list->dataArray().size(), 1u);
        // Counts the requests whose path starts with the item route. The list's own pages lie
        // under "/services/norvo/relative/" and do not count.
        auto itemRequests = [&] {
            int asked = 0;
            for (const auto& request : service().requests())
                if (request.path.rfind("/services/norvo/user/1001/", 0) == 0) ++asked;
            return asked;
        };

        // The banner and the request log are cleared before each of the two taps, so each check
        // sees its own tap alone.
        testing_support::takeDownNetworkBanner();
        service().clearRequests();
        list->getDetailFor(0);
        settle();
        EXPECT_EQ(itemRequests() != 0, c.plain);
        EXPECT_TRUE(list->view()->isUserInteractionEnabled());
        // Opening an item and praising it report failure in different words. This is the text for
        // opening, and the praise below has its own.
        EXPECT_EQ(testing_support::networkBannerText(), c.plain ? "" : "网络堵车,请稍后再试");
        // The plain item did open, so its detail screen is taken off again before the praise is
        // tried on the list.
        if (list->navigationController()->viewControllers().size() > 1) list->navigationController()->popViewController(false);
        settle();

        testing_support::takeDownNetworkBanner();
        service().clearRequests();
        auto praise = std::make_shared<Button>();
        // The button carries what a row's praise button does: the row's index as its tag and the
        // item's id as its hint.
        praise->setTag(0);
        praise->setAccessibilityHint(c.id);
        list->sendPraiseWith(*praise);
        settle();
        EXPECT_EQ(itemRequests() != 0, c.plain);
        // The banner is checked just for the names that cannot be asked for. For the plain item it
        // is enough that a request went out.
        if (!c.plain) {
            EXPECT_EQ(testing_support::networkBannerText(), "请求失败,请稍后再试");
        }
    }
}

// A reaction a page names twice, or one the list holds already, is one row, where it first
// came, showing what the page said of it last.
TEST_F(ReferMeListTest, AReactionNamedTwiceIsOneRow) {
    for (const auto& c : reactionLists()) {
        SCOPED_TRACE(c.what);
        // Fourteen items and a second entry for id 1 make fifteen entries but fourteen rows.
        Json first = items(14);
        Json again = items(1).at(0);
        again["content"] = "again";
        first.push_back(again);
        service().setReply("GET", c.path(1), Reply::json(first));
        auto list = c.open();
        ASSERT_EQ(list->dataArray().size(), 14u);
        // The later entry's text wins, yet the row stays first, where the id came first.
        EXPECT_EQ(textOf(list->dataArray().at(0).raw, "content"), "again");
        // Fifteen entries came: the next page is asked for.
        EXPECT_EQ(moreText(*list), "更多...");

        // Page 2 names id 3, which the list already holds, and id 15, which is new. Fourteen rows
        // grow by one.
        Json second = Json::array({items(1, 3).at(0), items(1, 15).at(0)});
        second[0]["content"] = "third again";
        service().setReply("GET", c.path(2), Reply::json(second));
        // The closing row follows the rows, not the entries received, so it is at 14 here although
        // fifteen entries came.
        const IndexPath more{0, 14};
        auto cell = list->cellForRowAtIndexPath(*list->mytableview(), more);
        list->willDisplayCell(*list->mytableview(), *cell, more);
        settle();
        ASSERT_EQ(list->dataArray().size(), 15u);
        // Id 3 keeps its place at index 2 from page 1 and takes the text of page 2.
        EXPECT_EQ(textOf(list->dataArray().at(2).raw, "content"), "third again");
        EXPECT_EQ(textOf(list->dataArray().at(14).raw, "id"), "15");
    }
}

// A read proves only what it covers: a row of ids and nulls that names a listed reaction
// leaves it as it was, in its place, one that names none is no row, and a page of such rows
// alone leaves every row listed. Nobody sees a no-value.
TEST_F(ReferMeListTest, ARowOfIdsAndNullsLeavesTheListedReactionAsItWas) {
    // The three forms of no-value are mixed on purpose: a JSON null and the texts "<null>" and
    // "(null)".
    const Json nulls = {{"commentModule", nullptr}, {"uid", nullptr},     {"name", "<null>"},       {"dateline", nullptr},
                        {"content", "(null)"},      {"likeCount", nullptr}, {"love", nullptr}, {"commentCount", nullptr}};
    Json named = nulls, unnamed = nulls;
    // Id 2 is in the list and id 9 is not. That is the whole difference between the row that must
    // stay as it was and the row that must not appear.
    named["id"] = "2";
    unnamed["id"] = "9";
    Json fresh = items(1).at(0);
    fresh["content"] = "new";
    // The accessibility label is searched too, because a no-value can be read aloud without being
    // drawn.
    auto showsNull = [](const View& v) {
        for (const std::string& text : {v.displayedText(), v.accessibilityLabel()})
            if (text.find("<null>") != std::string::npos || text.find("(null)") != std::string::npos) return true;
        return false;
    };
    for (const auto& c : reactionLists()) {
        SCOPED_TRACE(c.what);
        service().setReply("GET", c.path(1), Reply::json(items(3)));
        auto list = c.open();
        ASSERT_EQ(list->dataArray().size(), 3u);
        // The order of the pages counts. The first brings new text for id 1, bare rows for 2 and
        // 9, and a full row for 3, which makes three rows. The second holds the bare rows alone
        // and must change nothing, so the same checks, "new" included, hold after it.
        for (const Json& page : {Json::array({fresh, named, items(1, 3).at(0), unnamed}), Json::array({named, unnamed})}) {
            // The size, 4 or 2, names the page in a failure message.
            SCOPED_TRACE(page.size());
            service().setReply("GET", c.path(1), Reply::json(page));
            pull(*list);
            ASSERT_EQ(list->dataArray().size(), 3u);
            EXPECT_EQ(textOf(list->dataArray().at(0).raw, "content"), "new");
            EXPECT_EQ(textOf(list->dataArray().at(1).raw, "id"), "2");
            // The nulls of the second refresh must not wipe the text and the name that the first
            // load gave this row.
            EXPECT_EQ(textOf(list->dataArray().at(1).raw, "content"), "item");
            EXPECT_EQ(textOf(list->dataArray().at(1).raw, "name"), "李明");
            EXPECT_EQ(textOf(list->dataArray().at(2).raw, "id"), "3");
            EXPECT_EQ(noDataLabels(*list), 0);
            EXPECT_FALSE(driver->find(showsNull)) << driver->dump();
        }
    }
}

// A mention is a record of its own: the item opened from it (another text, another author)
// leaves the row showing the mention as it came.
TEST_F(ReferMeListTest, AMentionKeepsItsOwnTextAfterItsItemWasOpened) {
    Json mention = items(1, 41);
    mention[0]["content"] = "@你 看看这条";
    service().setReply("GET", mentionPath(1), Reply::json(mention));
    auto list = present<ReferMeViewController>();
    auto* stack = list->navigationController();
    ASSERT_TRUE(stack);
    list->getDetailFor(0);
    settle();
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    auto detail = std::dynamic_pointer_cast<MVTDetailsViewController>(stack->viewControllers().back());
    ASSERT_TRUE(detail);
    // If both texts were the same, the checks below could not tell whether the item had
    // overwritten the mention.
    ASSERT_NE(textOf(detail->myDict().raw, "content"), "@你 看看这条") << "the item's own text differs from the mention's";
    stack->popViewController(false);
    settle();
    ASSERT_EQ(list->dataArray().size(), 1u);
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "content"), "@你 看看这条");
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "name"), "李明");
    // As the row is drawn.
    list->mytableview()->reloadData();
    settle();
    // Taken from the table after the reload, so this is the cell on screen and not one built for
    // the test.
    auto cell = list->mytableview()->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    std::string texts;
    // A std::function is used because the lambda calls itself by name to go through the nested
    // views.
    std::function<void(const std::shared_ptr<View>&)> collect = [&](const std::shared_ptr<View>& view) {
        if (const std::string shown = view->displayedText(); !shown.empty()) texts += shown + "|";
        for (const auto& sub : view->subviews()) collect(sub);
    };
    collect(cell);
    EXPECT_NE(texts.find("看看这条"), std::string::npos) << texts;
    // The opened item's own text must not turn up anywhere in the row.
    EXPECT_EQ(texts.find(textOf(detail->myDict().raw, "content")), std::string::npos) << texts;
}

TEST_F(ReferMeListTest, RowsWithoutCountsShowZeroAndNoNullText) {
    Json list = items(12);
    // The rows take turns at three ways of lacking a count: the key is missing, the value is null,
    // or it is the text "<null>" or "(null)". Two of the three lack the content as well, and
    // twelve rows give each way four times.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Json& item = list[i];
        if (i % 3 == 0) item.erase("likeCount"), item.erase("commentCount");
        if (i % 3 == 1) item["likeCount"] = nullptr, item["commentCount"] = "<null>", item["content"] = nullptr;
        if (i % 3 == 2) item["likeCount"] = "(null)", item["commentCount"] = nullptr, item["content"] = "(null)";
    }
    service().setReply("GET", mentionPath(1), Reply::json(list));
    auto screen = present<ReferMeViewController>();
    ASSERT_EQ(screen->dataArray().size(), 12u);
    // Returns how many praise counts it has checked. The callers demand more than none, since a
    // screen without count labels would pass the loop unnoticed.
    auto noNullText = [&] {
        int counts = 0;
        for (const std::string& text : driver->visibleTexts()) {
            EXPECT_EQ(text.find("<null>"), std::string::npos) << text;
            EXPECT_EQ(text.find("(null)"), std::string::npos) << text;
        }
        for (auto& view : driver->findAll([](const View& v) { return v.tag() == ReferMeCell::kPraiseCountTag; })) {
            auto label = std::dynamic_pointer_cast<Label>(view);
            // Labels scrolled out of sight are skipped, so the number returned covers what a
            // person can see.
            if (!label || !UiDriver::isOnScreen(*label)) continue;
            EXPECT_EQ(label->text(), "0");
            ++counts;
        }
        return counts;
    };
    EXPECT_GT(noNullText(), 0);
    // Rows scrolled away and back are drawn again from reused cells.
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, screen->mytableview()));
    EXPECT_GT(noNullText(), 0);
}

// Each part of the layout is measured as the difference between two rows that are alike in the
// rest, so the numbers below are the heights of the parts.
TEST_F(ReferMeListTest, MentionRowsLayOutTheirQuotedBoxPicturesAndVoice) {
    // With no text and no quoted item the row has its smallest height, 90, and the praise button
    // sits at 50.
    Json bare = items(1)[0];
    bare.erase("content");
    auto row = ReferMeCell::initWithtDict(Post::fromJson(bare), "cellIdentifier", nullptr);
    EXPECT_DOUBLE_EQ(row->frame().height(), 90);
    EXPECT_DOUBLE_EQ(row->praiseButton()->frame().y(), 50);

    auto withPictures = [](int n) {
        Json item = items(1)[0];
        item.erase("content");
        item["share"] = {{"name", "王老师"}, {"title", "t"}};
        // The first push turns the missing "attachments" into an array. With n = 0 the key stays
        // absent, which gives the quoted box without pictures that the differences below start
        // from.
        for (int i = 0; i < n; ++i) item["attachments"].push_back({{"id", 55}, {"type", "image"}});
        return item;
    };
    auto one = ReferMeCell::initWithtDict(Post::fromJson(withPictures(1)), "cellIdentifier", nullptr);
    std::vector<Rect> tiles;
    std::function<void(View&)> collect = [&](View& view) {
        for (auto& sub : view.subviews()) {
            // The width limit tells the attached pictures from the small images of the row. Frames
            // are gathered from all depths, a view before its own subviews.
            if (std::dynamic_pointer_cast<ImageView>(sub) && sub->frame().width() > 80) tiles.push_back(sub->frame());
            collect(*sub);
        }
    };
    collect(*one->contentView());
    ASSERT_EQ(tiles.size(), 1u);
    // A picture on its own takes the full size of 290 by 200 instead of a tile's.
    EXPECT_DOUBLE_EQ(tiles[0].width(), 290);
    EXPECT_DOUBLE_EQ(tiles[0].height(), 200);

    // collect() adds to `tiles`, so the frames of the row before have to go first.
    tiles.clear();
    auto ten = ReferMeCell::initWithtDict(Post::fromJson(withPictures(10)), "cellIdentifier", nullptr);
    collect(*ten->contentView());
    // At most nine pictures are drawn: the tenth gets no tile.
    EXPECT_EQ(tiles.size(), 9u);
    // The box grows by 305 for seven pictures or more: 30 (title) + 305 + 5.
    auto none = ReferMeCell::initWithtDict(Post::fromJson(withPictures(0)), "cellIdentifier", nullptr);
    EXPECT_DOUBLE_EQ(ten->frame().height() - none->frame().height(), 305);

    Json voice = withPictures(0);
    // The one attachment is a recording, so it makes a play button and no tile, and the box grows
    // by 60.
    voice["attachments"] = Json::array({{{"id", 880001}, {"type", "audio"}, {"resModuleId", 880001}}});
    auto spoken = ReferMeCell::initWithtDict(Post::fromJson(voice), "cellIdentifier", nullptr);
    ASSERT_TRUE(spoken->recordBtn());
    EXPECT_DOUBLE_EQ(spoken->recordBtn()->frame().x(), 130);
    EXPECT_DOUBLE_EQ(spoken->frame().height() - none->frame().height(), 60);
}

// A mood code becomes a 16 by 16 picture named by its number, here 3.png. The honour picture loses
// the server's address and keeps its file name, at 32 by 32.
TEST_F(ReferMeListTest, HonourIconsOfTheServiceBecomeLocalPictures) {
    const std::string html = ReferMeCell::convertText(
        "[em:3:]<img src=\"http://school.example/static/images/honor/honor_meyo.gif\" class=\"honor-icon\"/>", true);
    EXPECT_NE(html.find("src='3.png' width=16 height=16"), std::string::npos) << html;
    EXPECT_NE(html.find("src='honor_meyo.gif' width=32 height=32"), std::string::npos) << html;
}

TEST_F(ReferMeListTest, TheCommentsActionReadsByRoleTitleAndModule) {
    struct Case {
        const char* role;
        const char* title;
        const char* module;
        const char* expected;
    };
    // "回复" reads as a reply to the comment in both modules tried here. For "评论" on a quiz the role
    // decides: the parent reads "你的评论" where the teacher reads the quiz's name. A module that is
    // not known leaves the sentence open after "你的".
    const Case cases[] = {{"parent", "评论", "course_quiz", "评论你的评论"},
                          {"teacher", "回复", "feed", "回复你的评论"},
                          {"student", "回复", "course_doc", "回复你的评论"},
                          {"teacher", "评论", "course_quiz", "评论你的课程习题"},
                          {"teacher", "评论", "unknown", "评论你的"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + c.title + c.module);
        EXPECT_EQ(CommentMeCell::actionText(Post::fromJson({{"title", c.title}, {"module", c.module}}), c.role), c.expected);
    }
}

// This list runs first on the sample service's own comments. Six rows are a short page, so the
// list ends at once.
TEST_F(ReferMeListTest, CommentsOnMeListFromTheSampleServiceAndTheirEmptyPage) {
    auto list = present<CommentMeViewController>();
    // The sample's eight comments but the teacher's own two.
    EXPECT_EQ(list->dataArray().size(), 6u);
    EXPECT_EQ(moreText(*list), "没有更多了");
    auto cell = std::dynamic_pointer_cast<CommentMeCell>(list->cellForRowAtIndexPath(*list->mytableview(), {0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->actionLabel()->text(), "回复你的评论");

    // The comments have a route of their own, with the page number after "message/".
    service().setReply("GET", "/services/norvo/comment/1001/message/1", Reply::json(Json::array()));
    list->egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
    settle();
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->message(), "暂时没有评论哦～");
}

// These rows name no role: an avatar opens its author's space whatever the author is, even
// the service's own account, and hands the id on as the row gave it.
TEST_F(ReferMeListTest, AnAvatarOpensItsAuthorsSpaceWhateverTheRole) {
    Json mention = items(1)[0];
    mention.update({{"uid", 10}, {"name", "系统消息"}, {"role", "system"}});
    service().setReply("GET", mentionPath(1), Reply::json(Json::array({mention})));
    const Json praise = {{"uid", 10}, {"name", "系统消息"}, {"role", "system"}, {"dateline", 1767500000},
                         {"module_type", "feed"}, {"module_type_id", "1"}};
    service().setReply("GET", "/services/norvo/praise/1001/user/1", Reply::json(Json::array({praise})));
    struct Case {
        const char* what;
        // The two lists draw their rows with different cell classes, so each case brings its own
        // way of tapping the avatar.
        std::function<std::shared_ptr<ReferMeViewController>()> open;
        std::function<void(const std::shared_ptr<TableViewCell>&)> tapAvatar;
    };
    const Case cases[] = {
        {"mention", [this] { return present<ReferMeViewController>(); },
         [](const std::shared_ptr<TableViewCell>& cell) { std::dynamic_pointer_cast<ReferMeCell>(cell)->clickHeadBtn(); }},
        {"praise", [this] { return std::shared_ptr<ReferMeViewController>(present<PraiseMeViewController>()); },
         [](const std::shared_ptr<TableViewCell>& cell) { std::dynamic_pointer_cast<MVTPraseMeCell>(cell)->clickHeadBtn(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = c.open();
        ASSERT_EQ(list->dataArray().size(), 1u);
        c.tapAvatar(list->cellForRowAtIndexPath(*list->mytableview(), {0, 0}));
        settle();
        auto space = std::dynamic_pointer_cast<MVTTimeSpaceViewController>(list->navigationController()->topViewController());
        ASSERT_TRUE(space);
        // The comparison is with a number: an id turned into the text "10" on the way would not be
        // equal.
        EXPECT_EQ(space->userDict().raw["id"], 10);
        EXPECT_EQ(space->userDict().raw["name"], "系统消息");
    }
}

// The praise list pages as the mentions do: fifteen records offer more and fourteen end the list.
TEST_F(ReferMeListTest, PraiseOfMePagesOfFifteenGoOnFourteenEndAndAnEmptyFirstPageSaysSo) {
    auto pagePath = [](int page) { return "/services/norvo/praise/1001/user/" + std::to_string(page); };
    // The sample service's first page: 15 records of several modules.
    auto list = present<PraiseMeViewController>();
    ASSERT_EQ(list->dataArray().size(), 15u);
    // Fifteen records and the closing row.
    EXPECT_EQ(list->mytableview()->numberOfRowsInSection(0), 16);
    EXPECT_EQ(moreText(*list), "更多...");
    // A record's row is 85 high and the closing row 40.
    EXPECT_DOUBLE_EQ(list->heightForRowAtIndexPath(*list->mytableview(), {0, 0}), 85);
    EXPECT_DOUBLE_EQ(list->heightForRowAtIndexPath(*list->mytableview(), {0, 15}), 40);

    Json fourteen = Json::array();
    // The fourteen records differ only in module_type_id and must still come out as fourteen rows.
    for (int i = 0; i < 14; ++i)
        fourteen.push_back({{"uid", "2001"}, {"name", "李明"}, {"role", "student"}, {"dateline", 1767500000},
                            {"module_type", "feed"}, {"module_type_id", std::to_string(i + 1)}});
    service().setReply("GET", pagePath(2), Reply::json(fourteen));
    const IndexPath more{0, 15};
    auto cell = list->cellForRowAtIndexPath(*list->mytableview(), more);
    list->willDisplayCell(*list->mytableview(), *cell, more);
    settle();
    // Page 2 is added to page 1: 15 and 14 make 29.
    EXPECT_EQ(list->dataArray().size(), 29u);
    EXPECT_EQ(moreText(*list), "没有更多了");
    EXPECT_TRUE(service().lastRequest(pagePath(2)));
    // A finger scrolls to the end and back: the rows' cells are cleared and filled again.
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, list->mytableview()));
    EXPECT_TRUE(driver->byText("赞了你的动态"));

    service().setReply("GET", pagePath(1), Reply::json(Json::array()));
    list->egoRefreshTableHeaderDidTriggerRefresh(*std::make_shared<EGORefreshTableHeaderView>());
    settle();
    // An empty first page does empty this list, while a page made up of bare ids and nulls leaves
    // the rows standing.
    EXPECT_TRUE(list->dataArray().empty());
    EXPECT_EQ(noDataLabels(*list), 1);
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->message(), "暂时没有赞我的");
}

TEST_F(ReferMeListTest, PraiseOfMeRowsNameTheModuleShowMoodsAndOpenTheItem) {
    struct Case {
        const char* module;
        const char* action;
    };
    // The action names the module that was praised. In the last case the record gets no
    // module_type at all, and the row then shows no action text.
    const Case cases[] = {{"course_quiz", "赞了你的课程习题"}, {"class_notice", "赞了你的班级通知"}, {"feed", "赞了你的动态"},
                          {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        Json record = {{"uid", "2001"}, {"name", "李明"}, {"dateline", 1767500000}};
        if (*c.module) record["module_type"] = c.module;
        auto row = MVTPraseMeCell::initWithtDict(Post::fromJson(record), "cellIdentifier");
        EXPECT_EQ(row->actionLabel()->text(), c.action);
        // The height is the same whatever the module, as the list's row height expects.
        EXPECT_DOUBLE_EQ(row->frame().height(), 85);
        EXPECT_FALSE(row->picture());
    }
    // Id 55 is the fifth mood: the application's own picture, nothing fetched.
    auto mood = MVTPraseMeCell::initWithtDict(Post::fromJson({{"uid", "2001"}, {"module_type", "course_image"}, {"resourceId", "55"}}),
                                              "cellIdentifier");
    ASSERT_TRUE(mood->picture());
    EXPECT_EQ(mood->picture()->contentMode(), ContentMode::ScaleAspectFit);
    // A fetch, had one been started, gets the time to reach the service before the test looks for
    // it.
    settle();
    EXPECT_FALSE(service().lastRequest("/resource/view/img_thumb/55"));

    // A praised quiz opens from the item route, pushed without a delegate.
    auto list = present<PraiseMeViewController>();
    ASSERT_GT(list->dataArray().size(), 2u);
    // The rest relies on the sample's third record being the quiz, so this stops the test if that
    // changes.
    ASSERT_EQ(textOf(list->dataArray().at(2).raw, "module_type"), "course_quiz");
    list->getDetailFor(2);
    settle();
    // The path is built from the record's module_type and the id of what was praised, 504, not
    // from anything of the praise itself.
    auto request = service().lastRequest("/services/norvo/user/1001/course_quiz/504/message");
    ASSERT_TRUE(request);
    auto* stack = list->navigationController();
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    auto detail = std::dynamic_pointer_cast<MVTDetailsViewController>(stack->viewControllers().back());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->modelName(), "course_quiz");
    EXPECT_EQ(detail->modelID(), "504");
    // Unlike the relevant-to-me list, which makes itself the delegate of the post it opens.
    EXPECT_FALSE(detail->delegate());
}

}  // namespace
