// The announcements of a group: pages and the footer's states, what each member type may
// do, deleting, reloading, offline and failed loads, voices and files.

#include "ContactsFixture.h"
#include "contacts/NoticeActions.h"
#include "support/ListScrolling.h"

#include "contacts/MVTGongGaoEdit.h"
#include "contacts/MVTGongGaoTableViewCell.h"
#include "contacts/MVTGongGaoViewController.h"

#include "core/MVTPublicMethod.h"
#include "parts/PostRecord.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "top/MVTAppDelegate.h"
#include "shell/MVTWebViewController.h"
#include "shell/ViewViewController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/ProximitySensor.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using Json = nlohmann::json;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// User 1001, forum 601 and field 3 are the values used in signIn() and open(); the scripted
// replies are found only while these agree.
constexpr const char* kListPath = "services/norvo/forum/1001/601/3/notice/list";
// Deletions are scripted as GET requests as well; the announcement to remove travels in the query
// value `ids`.
constexpr const char* kRemovePath = "services/norvo/forum/1001/601/3/notice/remove";

// Row i has the id firstId + i, the paging value 5000 + firstId + i and the title 公告i. By default
// row 1 is 101, 5101 and 公告1, so id and paging value cannot be mistaken for each other, while
// titles repeat from one page to another.
Json gongGaoRows(int count, int firstId = 100) {
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"id", firstId + i}, {"rescourseId", 5000 + firstId + i}, {"title", "公告" + std::to_string(i)},
                        {"name", "王老师"}, {"dateline", 1765000000}, {"content", "内容"}});
    return rows;
}

// One card with a single voice of 3 seconds. `id` names the announcement and `resource` the sound,
// which the playback checks tell apart.
Json voiceRow(int id, const std::string& resource) {
    return {{"id", id}, {"rescourseId", id}, {"title", "语音"}, {"name", "王老师"}, {"dateline", 1765000000},
            {"content", "听"}, {"attachmentList", Json::array({Json{{"type", "audio"}, {"resModuleId", resource}, {"duration", 3}}})}};
}

class GongGaoListTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
        // The sensor is shared by the whole process, so a state left by an earlier test is cleared
        // before the test and once more after it.
        platform::ProximitySensor::shared().reset();
    }
    void TearDown() override {
        // Playback runs in the app delegate and not in the list, so a voice that a test started is
        // stopped here, ahead of the base tear-down.
        if (auto app = MVTAppDelegate::sharedAppDelegate()) app->stopPlayAudio();
        platform::ProximitySensor::shared().reset();
        ContactsTest::TearDown();
    }
    // Wraps the rows as the service does, under `list`. The reply serves the loads that follow, so
    // a test sets it before it causes the next one.
    void replyRows(const Json& rows) { service().setReply("GET", kListPath, Reply::json({{"list", rows}})); }
    // The list pushed over a base screen, as the group profile pushes it; waits for the
    // first page.
    std::shared_ptr<MVTGongGaoViewController> open(const std::string& userType = "2") {
        // Every call makes a new base and a new list, and the two members then point to the
        // latest. A test that needs the earlier list keeps the returned pointer.
        base = std::make_shared<ViewViewController>();
        showRoot(base);
        list = std::make_shared<MVTGongGaoViewController>();
        list->setUserType(userType);
        // The ids are set before the push because the request for the first page is built from
        // them.
        list->setForumId("601");
        list->setFieldId("3");
        navigation->pushViewController(list, false);
        // Lets the load begin before the wait below; a list that has not started loading is not
        // refreshing either.
        driver->pump();
        // EXPECT and not ASSERT, because gtest allows ASSERT only in functions that return void,
        // and this one returns the list.
        EXPECT_TRUE(waitFor([&] { return !list->refreshing(); }));
        return list;
    }
    std::vector<RecordedRequest> listRequests() const { return requestsTo("forum/1001/601/3/notice/list"); }
    std::string footer() const { return list->moreBtn()->titleForState(platform::ControlStateNormal); }
    bool waitForAlert(const std::string& title) {
        return waitFor([&] {
            auto alert = platform::AlertView::topAlert();
            return alert && alert->title() == title;
        });
    }

    std::shared_ptr<ViewViewController> base;
    std::shared_ptr<MVTGongGaoViewController> list;
};

TEST_F(GongGaoListTest, TheFooterTellsWhetherMoreMayFollow) {
    struct Case {
        int rows;
        const char* footer;
        bool tappable;
    };
    // A page asks for 15 rows. A full one leaves open whether more follow, 14 show that the end is
    // reached, and an empty first page has a text of its own.
    for (const Case& c : {Case{15, "点击加载更多", true}, Case{14, "已经加载全部", false}, Case{0, "暂无相关内容", false}}) {
        SCOPED_TRACE(c.rows);
        replyRows(gongGaoRows(c.rows));
        // open() builds a new list in each round, so the requests are cleared to leave exactly one
        // to look at.
        service().clearRequests();
        open();
        EXPECT_EQ(int(list->dataArray().size()), c.rows);
        EXPECT_EQ(list->mytableview()->numberOfRowsInSection(0), c.rows);
        EXPECT_EQ(footer(), c.footer);
        EXPECT_EQ(list->moreBtn()->isEnabled(), c.tappable);
        const auto sent = listRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].queryValue("limit"), "15");
        // The paging value must be absent for the first page; the next page carries it.
        EXPECT_FALSE(sent[0].queryValue("maxIdNotIncludeSelf"));
    }
}

TEST_F(GongGaoListTest, TheSampleGroupPagesOnFromTheLastRowsPagingValue) {
    open();
    ASSERT_EQ(list->dataArray().size(), 15u);
    // Read before the tap, as the rows of the next page change which one is last. The paging value
    // is `rescourseId`, not `id`.
    const std::string last = platform::textOf(list->dataArray().rows().back(), "rescourseId");
    list->moreBtn()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Both conditions are needed: a list that is not refreshing may just not have sent the second
    // request yet.
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 2 && !list->refreshing(); }));
    EXPECT_EQ(listRequests()[1].queryValue("maxIdNotIncludeSelf"), last);
    // The sample group holds 17 announcements here, 15 and then 2; the second page is short, which
    // ends the list.
    EXPECT_EQ(list->dataArray().size(), 17u);
    EXPECT_EQ(footer(), "已经加载全部");
    EXPECT_FALSE(list->moreBtn()->isEnabled());
}

TEST_F(GongGaoListTest, AnEmptyNextPageEndsTheListAndAnEmptyRefreshKeepsIt) {
    replyRows(gongGaoRows(15));
    open();
    // Changes the reply after the first page is in, so just the loads that follow are empty.
    replyRows(Json::array());
    list->toGetMoreCourseData();
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 2 && !list->refreshing(); }));
    EXPECT_EQ(list->dataArray().size(), 15u);
    // The text for a finished list and not the one for an empty list, since the 15 rows are still
    // there.
    EXPECT_EQ(footer(), "已经加载全部");
    // A pull whose reply holds no rows changes nothing shown.
    list->reloadTableViewDataSource();
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 3 && !list->refreshing(); }));
    // A pull asks for the first page again, so it carries no paging value although rows are shown.
    EXPECT_FALSE(listRequests()[2].queryValue("maxIdNotIncludeSelf"));
    EXPECT_EQ(list->dataArray().size(), 15u);
    EXPECT_EQ(footer(), "已经加载全部");
}

// A next page whose reply holds no list is no end of the list: the footer offers that
// page again, and the next tap asks for it from the same last row.
TEST_F(GongGaoListTest, ANextPageThatIsNoListOffersThePageAgain) {
    replyRows(gongGaoRows(15));
    open();
    driver->settle();
    // Stays valid through the loop below, because a reply without a list adds no row and the last
    // one stays the same.
    const std::string last = platform::textOf(list->dataArray().rows().back(), "rescourseId");
    auto table = list->mytableview();
    // Strokes up until the list rests at its end, where the footer is.
    auto scrollToEnd = [&] {
        // One stroke is made in any case, and at most 40, so a list that never reaches its end
        // cannot hang the test. Within one point of the largest offset counts as the end.
        int strokes = 0;
        do testing_support::strokeList(*driver, table, -200);
        while (++strokes < 40 && table->contentOffset().y < table->maximumContentOffset().y - 1);
    };
    // The footer is tapped by its text on the screen and not through the button, so the tap fails
    // if the footer shows something else.
    auto tapFooter = [&] {
        scrollToEnd();
        return driver->tapText("点击加载更多");
    };
    // A view with the text may lie outside the visible area, so finding it is not enough.
    auto shown = [&](const std::string& text) {
        auto view = driver->byText(text);
        return view && platform::UiDriver::isOnScreen(*view);
    };
    // `list` is a string, `list` is missing, and the whole body is null: three ways of holding no
    // list.
    const Reply wrong[] = {Reply::json({{"list", "rows"}}), Reply::json({{"message", "busy"}}), Reply::json(nullptr)};
    for (const Reply& reply : wrong) {
        SCOPED_TRACE(reply.body);
        service().setReply("GET", kListPath, reply);
        // Requests add up over the rounds, so each round waits for one more than it started with.
        const std::size_t before = listRequests().size();
        ASSERT_TRUE(tapFooter());
        ASSERT_TRUE(waitFor([&] { return listRequests().size() == before + 1 && !list->refreshing(); }));
        driver->settle();
        EXPECT_EQ(listRequests().back().queryValue("maxIdNotIncludeSelf"), last);
        EXPECT_TRUE(shown("点击加载更多"));
        EXPECT_FALSE(shown("已经加载全部"));
        EXPECT_EQ(table->numberOfRowsInSection(0), 15);
    }
    // Two rows with new ids, 300 and 301, make 17 with the 15 kept; a page shorter than 15 then
    // ends the list.
    replyRows(gongGaoRows(2, 300));
    const std::size_t before = listRequests().size();
    ASSERT_TRUE(tapFooter());
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == before + 1 && !list->refreshing(); }));
    driver->settle();
    // The proper page is asked for from the same row as the three that failed, so no announcement
    // is skipped.
    EXPECT_EQ(listRequests().back().queryValue("maxIdNotIncludeSelf"), last);
    EXPECT_EQ(table->numberOfRowsInSection(0), 17);
    scrollToEnd();
    EXPECT_TRUE(shown("已经加载全部"));
}

TEST_F(GongGaoListTest, MemberTypesDecideTheAddAndDeleteButtons) {
    struct Case {
        const char* type;
        bool add;
        bool remove;
    };
    // Type "-1" is the uneven one: it may delete but not add. "0" may do neither, "1" and "2"
    // both.
    for (const Case& c : {Case{"0", false, false}, Case{"1", true, true}, Case{"2", true, true}, Case{"-1", false, true}}) {
        SCOPED_TRACE(c.type);
        // The delete button belongs to a card, so at least one row is needed to look for it.
        replyRows(gongGaoRows(2));
        open(c.type);
        EXPECT_EQ(list->navigationItem().rightBarButtonItem() != nullptr, c.add);
        // The card built for row 0 is checked by itself; the next check looks for the button on
        // the screen.
        EXPECT_EQ(list->buildCell(0)->deleteBtn() != nullptr, c.remove);
        EXPECT_EQ(bool(driver->byAccessibilityLabel("删除")), c.remove);
    }
}

TEST_F(GongGaoListTest, TheAddButtonPushesTheComposerWithTheGroup) {
    replyRows(gongGaoRows(1));
    open("1");
    list->addNewGongGao();
    driver->settle();
    auto composer = std::dynamic_pointer_cast<MVTEditGongGaoViewController>(navigation->topViewController());
    ASSERT_TRUE(composer);
    // The composer gets the ids of the list, so what it saves goes to the group the user came
    // from.
    EXPECT_EQ(composer->forumId(), "601");
    EXPECT_EQ(composer->fieldId(), "3");
}

TEST_F(GongGaoListTest, CancellingTheDeleteQuestionSendsNothing) {
    replyRows(gongGaoRows(3));
    open();
    // The cards carry the same label, and which of them is tapped does not matter, as the deletion
    // is cancelled.
    driver->tap(driver->byAccessibilityLabel("删除"));
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "确定删除?");
    driver->pressAlertButton(0);
    // Leaves time for a request sent by mistake to arrive before its absence is checked.
    driver->pump();
    EXPECT_TRUE(requestsTo("forum/1001/601/3/notice/remove").empty());
    EXPECT_EQ(list->dataArray().size(), 3u);
}

TEST_F(GongGaoListTest, ADeletionCountsOnlyWhenTheServiceSaysSuccess) {
    struct Case {
        Json reply;
        const char* title;
        std::size_t left;
    };
    // Only a `success` of 1 or true in an object counts. 0, false, a missing `success`, an object
    // inside an array and a bare string are failures and leave the three rows.
    const Case cases[] = {{Json{{"success", 1}}, "删除公告成功", 2},
                          {Json{{"success", true}}, "删除公告成功", 2},
                          {Json{{"success", 0}, {"msg", "无权限"}}, "删除公告失败", 3},
                          {Json{{"success", false}}, "删除公告失败", 3},
                          {Json{{"msg", "出错"}}, "删除公告失败", 3},
                          {Json::array({Json{{"success", 1}}}), "删除公告失败", 3},
                          {Json("success"), "删除公告失败", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        // Cases in a row expect the same title, so an alert left from the one before would end the
        // wait too early.
        platform::AlertView::clearVisible();
        replyRows(gongGaoRows(3));
        open();
        service().setReply("GET", kRemovePath, Reply::json(c.reply));
        // Row 1 carries id 101, which is what the request must name; the row index itself is not
        // sent.
        list->deleteGonggao(1);
        driver->pressAlertButton(1);
        ASSERT_TRUE(waitForAlert(c.title));
        // The requests of earlier cases are still in the list, so the last one is the one to
        // check.
        const auto sent = requestsTo("forum/1001/601/3/notice/remove");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().queryValue("ids"), "101");
        ASSERT_EQ(list->dataArray().size(), c.left);
        if (c.left == 2) {
            // With 101 gone from 100, 101 and 102, the row after it moves up to index 1.
            EXPECT_EQ(list->dataArray().ids()[1], "102");
        }
        EXPECT_FALSE(list->refreshing());
    }
}

TEST_F(GongGaoListTest, TheDeletedRowIsFoundByItsIdAfterAReload) {
    replyRows(gongGaoRows(3));
    open();
    Reply held = Reply::json({{"success", 1}});
    // Holding the answer opens the gap between question and deletion in which the rows can change.
    held.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", kRemovePath, held);
    list->deleteGonggao(1);
    driver->pressAlertButton(1);
    // A reload that puts another row first comes back before the deletion's answer.
    Json reloaded = gongGaoRows(1, 99);
    // The rows become 99, 100, 101 and 102. Index 1, where the deletion was asked for, now holds
    // 100, so removing by index would take the wrong announcement.
    for (const auto& row : gongGaoRows(3)) reloaded.push_back(row);
    replyRows(reloaded);
    list->reloadCurrentData();
    // The reload must be complete before the held answer goes out, or the order under test would
    // not be certain.
    ASSERT_TRUE(waitFor([&] { return list->dataArray().size() == 4; }));
    held.hold->release();
    ASSERT_TRUE(waitForAlert("删除公告成功"));
    ASSERT_EQ(list->dataArray().size(), 3u);
    for (const auto& id : list->dataArray().ids()) EXPECT_NE(id, "101");
}

TEST_F(GongGaoListTest, ASavedAnnouncementReloadsTheFirstPage) {
    replyRows(gongGaoRows(2));
    open();
    // The new ids start at 200, so the rows seen at the end can only come from a reload.
    replyRows(gongGaoRows(3, 200));
    // The composer saves through the store, which tells the list of that group.
    service().setReply("POST", "/services/norvo/forum/1001/601/3/notice/save", Reply::json({{"success", 1}}));
    bool told = false;
    // Saves without a composer on screen, for the same forum and field as the open list and with
    // no pictures.
    NoticeActions::saveNotice("601", "3", "新公告", "内容", {}, [&](const StoreOutcome&) { told = true; });
    // The callback and the reload are two separate results of the save, so the wait covers both
    // and assumes no order between them.
    ASSERT_TRUE(waitFor([&] { return told && list->dataArray().size() == 3; }));
    EXPECT_EQ(list->dataArray().ids()[0], "200");
}

TEST_F(GongGaoListTest, ASecondOpeningShowsTheRowsWithoutARequest) {
    replyRows(gongGaoRows(4));
    open();
    navigation->popViewController(false);
    driver->pump();
    // Pushes the same list object again, which the fixture has kept alive; a list made by open()
    // would be another case.
    navigation->pushViewController(list, false);
    driver->settle();
    // One request, that of the first opening: coming back shows the rows already held.
    EXPECT_EQ(listRequests().size(), 1u);
    EXPECT_EQ(list->mytableview()->numberOfRowsInSection(0), 4);
}

// The texts the visible cards of `list` show.
std::vector<std::string> shownTexts(MVTGongGaoViewController& list) {
    std::vector<std::string> texts;
    // A std::function, because the lambda calls itself for the subviews. It goes depth first and
    // takes a label's text whether or not the label is hidden.
    std::function<void(const platform::View&)> walk = [&](const platform::View& view) {
        if (auto label = dynamic_cast<const platform::Label*>(&view)) texts.push_back(label->text());
        for (const auto& child : view.subviews()) walk(*child);
    };
    // Cells scrolled out of sight are not visited, so a text asked for must belong to a row near
    // the top.
    for (const auto& cell : list.mytableview()->visibleCells()) walk(*cell);
    return texts;
}

// Compares whole label texts; a text that is only part of a label does not count.
bool shows(MVTGongGaoViewController& list, const std::string& text) {
    const auto texts = shownTexts(list);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Two lists of one group show one list of announcements: a page either reads shows in both,
// a changed announcement in its card, other announcements in place of the rows.
TEST_F(GongGaoListTest, APageOneListReadsIsDrawnInEveryListOfTheGroup) {
    replyRows(gongGaoRows(3));
    // The returned pointer keeps this list alive and within reach after the next open() has
    // replaced `list` and the root screen.
    auto first = open();
    driver->settle();
    ASSERT_TRUE(shows(*first, "公告1"));
    struct Case {
        const char* what;
        Json rows;
        const char* gone;   // shown before, no longer
        const char* shown;  // shown now, in both lists
        std::size_t size;
    };
    // The same three ids with one title changed: the rows stay the same announcements, and only a
    // card has to be drawn anew.
    Json retitled = gongGaoRows(3);
    retitled[1]["title"] = "改过的公告";
    // The order matters, as the second case starts from what the first left: the title to vanish
    // is the changed one. 公告0 occurs in both sets of rows, so the size and the id 300 at the end
    // tell them apart.
    const Case cases[] = {
        {"one announcement retitled", retitled, "公告1", "改过的公告", 3},
        {"other announcements", gongGaoRows(2, 300), "改过的公告", "公告0", 2},
    };
    auto second = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        replyRows(c.rows);
        // Only the second list reads the page; the first has to follow without a load of its own.
        second->reloadTableViewDataSource();
        ASSERT_TRUE(waitFor([&] { return !second->refreshing(); }));
        driver->settle();
        for (const auto& shown : {first, second}) {
            EXPECT_EQ(shown->dataArray().size(), c.size);
            EXPECT_EQ(shown->mytableview()->numberOfRowsInSection(0), int(c.size));
            EXPECT_TRUE(shows(*shown, c.shown));
            EXPECT_FALSE(shows(*shown, c.gone));
        }
    }
    EXPECT_EQ(first->dataArray().ids().front(), "300");
}

TEST_F(GongGaoListTest, OfflineAndFailedLoadsKeepTheRows) {
    replyRows(gongGaoRows(15));
    open();
    setOffline();
    // Cleared here so that the later wait for exactly one request counts the failed page alone.
    service().clearRequests();
    list->toGetMoreCourseData();
    driver->pump();
    EXPECT_TRUE(listRequests().empty());
    // The load must not be left marked as running offline, since the next attempt further down has
    // to be able to start.
    EXPECT_FALSE(list->refreshing());
    EXPECT_EQ(list->dataArray().size(), 15u);
    EXPECT_TRUE(MVTAppDelegate::sharedAppDelegate()->netWorkLa());
    // A failed page offers the footer again, without a message.
    platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
    // Status 500 makes the request itself fail, in contrast to a reply of the wrong shape.
    service().setReply("GET", kListPath, Reply::text("busy", "text/plain", 500));
    list->toGetMoreCourseData();
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 1 && !list->refreshing(); }));
    EXPECT_EQ(list->dataArray().size(), 15u);
    // The failed page is not taken for the end of the list: the footer can be tapped to ask again.
    EXPECT_EQ(footer(), "点击加载更多");
    EXPECT_TRUE(list->moreBtn()->isEnabled());
    EXPECT_FALSE(platform::AlertView::topAlert());
}

TEST_F(GongGaoListTest, ReplyRowsThatAreNoDictionariesAreLeftOut) {
    // The list mixes one proper row with a number, a string and null. The proper row is kept, so
    // one remains, and the reply as a whole is not refused.
    service().setReply("GET", kListPath,
                       Reply::json({{"list", Json::array({gongGaoRows(1)[0], 7, "text", nullptr})}}));
    open();
    EXPECT_EQ(list->dataArray().size(), 1u);
    // An array at the top level holds no `list` at all. It counts as no page, so the row from
    // before stays.
    service().setReply("GET", kListPath, Reply::json(Json::array({1, 2})));
    list->reloadCurrentData();
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 2 && !list->refreshing(); }));
    EXPECT_EQ(list->dataArray().size(), 1u);
}

TEST_F(GongGaoListTest, AReplyOfAnotherShapeKeepsTheRowsAndEndsTheLoad) {
    // In order: no JSON at all, a string as the list, an object as the list, and null. None of
    // them may be read as an empty group, which would clear the 15 rows.
    const Reply replies[] = {Reply::text("<html>维护中</html>", "text/html"), Reply::json({{"list", "rows"}}),
                             Reply::json({{"list", {{"id", 1}}}}), Reply::json(nullptr)};
    replyRows(gongGaoRows(15));
    open();
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.body);
        service().clearRequests();
        service().setReply("GET", kListPath, reply);
        // This is the pull for the first page, the load that would replace the rows if it
        // succeeded.
        list->reloadTableViewDataSource();
        ASSERT_TRUE(waitFor([&] { return listRequests().size() == 1 && !list->refreshing(); }));
        EXPECT_EQ(list->dataArray().size(), 15u);
        EXPECT_EQ(list->mytableview()->numberOfRowsInSection(0), 15);
    }
}

TEST_F(GongGaoListTest, AnotherRowsVoiceStopsTheFirstBeforeItPlays) {
    replyRows(Json::array({voiceRow(301, "880002"), voiceRow(302, "880001")}));
    open();
    auto app = MVTAppDelegate::sharedAppDelegate();
    EXPECT_EQ(app->nowPage(), MVTAppDelegate::VoicePageTimeLine);
    // The card is built apart from the table, but its delegate is the list, so its button works as
    // on the screen.
    auto first = list->buildCell(0);
    first->selfplayrecord(*first->recordBtn());
    // The file is not on the device yet, and the download must be under way as soon as the tap
    // returns.
    EXPECT_TRUE(list->downloading());
    // The path stays empty until playback begins, so this wait covers the download and the
    // decoding.
    ASSERT_TRUE(waitFor([&] { return !app->nowPlayPath().empty(); }));
    // The voice is played from its WAV file, named after the resource id, while the play id
    // checked next is that of the announcement.
    EXPECT_EQ(app->nowPlayPath(), post::wavFile("880002"));
    EXPECT_EQ(app->nowPlayId(), "301");
    EXPECT_EQ(app->nowPlayPage(), MVTAppDelegate::VoicePageHome);
    EXPECT_EQ(list->voiceRow(), 0);
    // The counter starts after the first voice is playing, so it counts stops that belong to the
    // change of rows.
    auto stops = count(MVTGongGaoViewController::kToStopHomeAudioPlay);
    auto second = list->buildCell(1);
    second->selfplayrecord(*second->recordBtn());
    ASSERT_TRUE(waitFor([&] { return app->nowPlayPath() == post::wavFile("880001"); }));
    // At least one stop is required; how many are sent is left open.
    EXPECT_GE(stops->count, 1);
    EXPECT_EQ(app->nowPlayId(), "302");
    EXPECT_EQ(list->voiceRow(), 1);
    // The first row is built idle again.
    EXPECT_FALSE(list->buildCell(0)->recordBtn()->isSelected());
    // A change of the proximity state starts the voice again on the earpiece.
    platform::ProximitySensor::shared().setNear(true);
    driver->pump();
    // The voice goes on from the same file after the sensor's change, and no other row takes its
    // place.
    EXPECT_EQ(app->nowPlayPath(), post::wavFile("880001"));
    // The end of playback resets the rows; in front of the post detail it is passed on.
    auto details = count(MVTGongGaoViewController::kToStopDetailsAudio);
    // Pretends that the post detail is in front, so that the end of the voice has to be passed on
    // to it.
    app->setNowPage(MVTAppDelegate::VoicePageDetails);
    app->stopPlayAudio();
    driver->pump();
    EXPECT_EQ(details->count, 1);
    // The proximity sensor is needed during playback only, so its monitoring has to end with the
    // voice.
    EXPECT_FALSE(platform::ProximitySensor::shared().isMonitoringEnabled());
}

// A voice kept on the device as AMR alone is decoded again before it plays.
TEST_F(GongGaoListTest, AVoiceKeptWithoutItsWavIsDecodedBeforeItPlays) {
    replyRows(Json::array({voiceRow(304, "880002")}));
    open();
    auto app = MVTAppDelegate::sharedAppDelegate();
    // Plays the voice once to bring its files onto the device by the usual way.
    list->toDownLoadAudioWith("880002", 0);
    ASSERT_TRUE(waitFor([&] { return !app->nowPlayPath().empty(); }));
    app->stopPlayAudio();
    driver->pump();
    // Without the downloaded file the case below would be a plain download, so the test stops here
    // if it is missing.
    ASSERT_TRUE(MVTPublicMethod::fileExistsAtPath(post::voiceFile("880002")));
    // Leaves the downloaded voice alone on the device, without the file that is played.
    MVTPublicMethod::deleteFileAtPath(post::wavFile("880002"));
    auto cell = list->buildCell(0);
    cell->selfplayrecord(*cell->recordBtn());
    EXPECT_FALSE(list->downloading());
    // Checked without a wait: the decoding and the start of playback happen within the tap itself.
    EXPECT_EQ(app->nowPlayPath(), post::wavFile("880002"));
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(post::wavFile("880002")));
    EXPECT_TRUE(app->isPlaying());
}

TEST_F(GongGaoListTest, AVoiceThatFailsToDownloadLeavesItsRowIdle) {
    replyRows(Json::array({voiceRow(303, "880003")}));  // a text file, no voice
    open();
    list->toDownLoadAudioWith("880003", 0);
    // The end of the download is the only sign to wait for, as a failed voice sets no path to
    // play.
    ASSERT_TRUE(waitFor([&] { return !list->downloading(); }));
    EXPECT_TRUE(MVTAppDelegate::sharedAppDelegate()->nowPlayPath().empty());
    // The bytes must not be kept, because a file at this path would pass for a downloaded voice at
    // the next tap.
    EXPECT_FALSE(MVTPublicMethod::fileExistsAtPath(post::voiceFile("880003")));
}

TEST_F(GongGaoListTest, AFileOnTheDeviceOpensPushedWithoutTheOverlay) {
    replyRows(gongGaoRows(1));
    open();
    // The path is built from the id and the type, so both must be the same as in the call below
    // for the file to be found.
    const std::string path = AttachmentDownloadOverlay::attachmentPath("880003", "txt");
    ASSERT_TRUE(platform::writeFileAtomically(path, "班级公约"));
    // Cleared so that the check for no requests speaks of opening the file alone.
    service().clearRequests();
    list->toDownLoadAttachWith("880003", "班级公约", "txt");
    driver->settle();
    auto page = std::dynamic_pointer_cast<MVTWebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    // The page tells by this value how it was brought up; the next check makes sure that nothing
    // was presented over the list.
    EXPECT_EQ(page->view()->accessibilityValue(), "push");
    EXPECT_FALSE(list->presentedViewController());
    EXPECT_TRUE(service().requests().empty());
    // A file fetched first is pushed the same way.
    navigation->popViewController(false);
    list->toDownLoadAttachWith("880004", "假期作业", "zip");
    // The list is on top again after the pop, so another controller there means that the download
    // has ended and the page was pushed.
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != list; }));
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTWebViewController>(navigation->topViewController()));
    // The fetched file stays at its path, so the next opening can take the way without a request
    // shown above.
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(AttachmentDownloadOverlay::attachmentPath("880004", "zip")));
}

}  // namespace
