// The hand-in statistics and one answer, against the sample service.
#include "HomeworkFixture.h"

#include "homework/HomeworkAttachmentList.h"
#include "homework/HomeworkReads.h"
#include "homework/HomeworkStore.h"
#include "homework/MVTNHWAnswerInfoViewController.h"
#include "homework/MVTNHWSubmitStudentsListViewController.h"
#include "shell/myTableView.h"

#include "platform/BackgroundQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using Statistics = MVTNHWSubmitStudentsListViewController;

namespace {

// `count` hand-in rows from uid `first`; every `answeredEvery`-th one has an answer.
Json submissionRows(int count, int first, int answeredEvery) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // Row 0 is answered whenever answeredEvery is above zero: 20 rows with 4 give rows 0, 4,
        // 8, 12 and 16, which is 5 answers. Zero means no answers, and testing it first also
        // avoids a division by zero.
        const bool answered = answeredEvery > 0 && i % answeredEvery == 0;
        // The uids run up from first, so 20 rows from 2100 end with 2119. Callers pick ranges that
        // do not overlap when two pages must be told apart.
        Json row = {{"uid", std::to_string(first + i)}, {"name", "学生" + std::to_string(first + i)},
                    {"className", "三年级一班"}};
        if (answered) {
            row["dateline"] = 1767500000;
            row["count"] = "2";
            row["answers"] = Json::array({{{"id", "880003"}, {"fileType", "file"}, {"suffix", "txt"}}});
        } else {
            // A missing hand-in is a dateline of null together with an empty answers list, and no
            // count at all.
            row["dateline"] = nullptr;
            row["answers"] = Json::array();
        }
        list.push_back(row);
    }
    return list;
}

// Opens the statistics screen for one homework and reads its rows and footer. A test may call
// open() several times; each call replaces the screen that the other helpers work on.
class HomeworkStatisticsTest : public testing_support::HomeworkTest {
protected:
    // subCount has two uses: from the details screen it is the number in the title, in the
    // centre's mode it is the title itself. It is set, like the mode and the homework id, before
    // the screen is pushed.
    std::shared_ptr<Statistics> open(const std::string& id, const std::string& subCount, bool centre = false) {
        signIn("teacher");
        statistics = std::make_shared<Statistics>();
        statistics->setSubCount(subCount);
        if (centre) statistics->setIsNewsCenter(true);
        statistics->setHwId(id);
        return showPushed(statistics);
    }
    // Without the "/services/norvo/" prefix, which callers of setReply put in front themselves.
    std::string path(const std::string& id) const { return "homework/1001/answers/" + id + "/get"; }
    // count is the number of requests for this homework since the record was last cleared, not the
    // number of the page. After a second open() of the same id it has to go up, or the record has
    // to be cleared first.
    bool waitForPage(const std::string& id, std::size_t count) {
        return waitForRequests(path(id), count, statistics->view());
    }
    // Scrolls the row into view and lays the table out again before asking for its cell, so that
    // rows further down than the first screenful can be checked too. The first layout gives the
    // table its row positions.
    std::shared_ptr<TableViewCell> cellAt(int row) {
        statistics->myTable()->layoutIfNeeded();
        auto table = statistics->myTable();
        table->scrollRectToVisible(table->rectForRowAtIndexPath(IndexPath::forRow(row, 0)), false);
        table->layoutIfNeeded();
        return table->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
    }
    std::string footer() const { return statistics->moreBtn()->currentTitle(); }

    std::shared_ptr<Statistics> statistics;
};

TEST_F(HomeworkStatisticsTest, TitlesFromTheDetailsScreenAndFromTheNotificationCentre) {
    open("5001", "12");
    EXPECT_EQ(statistics->title(), "提交统计(12)");
    // "(null)" is a text that stands for a missing name; in the centre's mode it must give an
    // empty title instead of being shown.
    open("5001", "(null)", true);
    EXPECT_EQ(statistics->title(), "");
    open("5001", "古诗背诵", true);
    EXPECT_EQ(statistics->title(), "古诗背诵");
}

TEST_F(HomeworkStatisticsTest, PagesOfTwentyEndWithAllLoadedOrNothingAtAll) {
    // Page 1 is full with 20 rows and any later page is empty, so the end of the list shows up
    // only when page 2 is asked for.
    service().route("GET", "services/norvo/homework/1001/answers/60/get", [](const RecordedRequest& request) {
        return Reply::json(request.queryValue("page") == "1" ? submissionRows(20, 2100, 3) : Json::array());
    });
    open("60", "20");
    ASSERT_TRUE(waitForPage("60", 1));
    EXPECT_EQ(requestsTo(path("60")).back().queryValue("limit"), "20");
    // A full page says nothing about whether more rows exist, so the footer still offers to load.
    EXPECT_EQ(footer(), "点击加载更多");
    EXPECT_TRUE(statistics->moreBtn()->isUserInteractionEnabled());
    statistics->getSubmitStudentsData();
    ASSERT_TRUE(waitForPage("60", 2));
    EXPECT_EQ(requestsTo(path("60")).back().queryValue("page"), "2");
    // An empty page after listed rows ends the list: the footer changes, stops taking taps, and
    // the 20 rows stay.
    EXPECT_EQ(footer(), "已加载全部");
    EXPECT_FALSE(statistics->moreBtn()->isUserInteractionEnabled());
    EXPECT_EQ(statistics->dataArray().size(), 20u);

    service().setReply("GET", "/services/norvo/" + path("61"), Reply::json(Json::array()));
    open("61", "0");
    ASSERT_TRUE(waitForPage("61", 1));
    // Empty from the first page on is a case of its own with its own text, and not "已加载全部".
    EXPECT_EQ(footer(), "没有相关内容");

    // A failure offers the same page again; a reply of another kind is a failure too.
    for (const Reply& reply : {Reply::text("x", "text/plain", 503), Reply::json({{"rows", 1}})}) {
        // The first round answers with status 503, the second with a valid JSON object where an
        // array of rows is expected. Both must leave the list empty and the footer ready for
        // another try.
        service().setReply("GET", "/services/norvo/" + path("62"), reply);
        open("62", "0");
        ASSERT_TRUE(waitForPage("62", 1));
        EXPECT_EQ(footer(), "点击加载更多");
        EXPECT_TRUE(statistics->moreBtn()->isUserInteractionEnabled());
        EXPECT_TRUE(statistics->dataArray().empty());
        // Both rounds use homework 62. Without clearing, the second wait would be met by the first
        // round's request and the checks could run too early.
        service().clearRequests();
    }
}

TEST_F(HomeworkStatisticsTest, InTheCentresModeOnlyAnswersAreKeptAndTheNextPageFollowsTheRowsReceived) {
    service().route("GET", "services/norvo/homework/1001/answers/70/get", [](const RecordedRequest& request) {
        const int page = std::stoi(request.queryValue("page").value_or("1"));
        // Pages 1 and 2 hold 20 rows each, from uid 2100 and from 2200, with each fourth row
        // answered. That leaves 5 rows to keep per page.
        return Reply::json(page <= 2 ? submissionRows(20, 2000 + page * 100, 4) : Json::array());
    });
    open("70", "作文", true);
    ASSERT_TRUE(waitForPage("70", 1));
    EXPECT_EQ(statistics->dataArray().size(), 5u);
    // The next page is worked out from the rows received: 20 of them at 20 per page lead to page
    // 2. Counting the 5 kept rows would lead back to page 1.
    EXPECT_EQ(statistics->receivedRows(), 20u);
    statistics->getSubmitStudentsData();
    ASSERT_TRUE(waitForPage("70", 2));
    // Page 2, not page 1 a second time: the rows left out were received all the same.
    EXPECT_EQ(requestsTo(path("70")).back().queryValue("page"), "2");
    EXPECT_EQ(statistics->dataArray().size(), 10u);
    // A set drops repeats, so 10 different uids prove that the second page brought new pupils and
    // not the first five again.
    std::set<std::string> uids;
    for (const auto& row : statistics->dataArray()) uids.insert(row.uid);
    EXPECT_EQ(uids.size(), 10u);
}

TEST_F(HomeworkStatisticsTest, RowsWithoutAHandInAreDimmedAndDoNothingRowsWithOneOpenIt) {
    // 5001 of the sample teacher: hand-ins first, then the pupils still missing.
    open("5001", "60");
    ASSERT_TRUE(waitForPage("5001", 1));
    ASSERT_EQ(statistics->dataArray().size(), 20u);
    const Json& answered = statistics->dataArray()[0].raw;
    ASSERT_FALSE(answered["answers"].empty());
    auto cell = cellAt(0);
    ASSERT_NE(cell, nullptr);
    auto content = cell->contentView();
    EXPECT_EQ(std::static_pointer_cast<Label>(content->viewWithTag(Statistics::kNameTag))->text(), textOf(answered, "name"));
    EXPECT_EQ(std::static_pointer_cast<Label>(content->viewWithTag(Statistics::kCountTag))->text(),
              std::to_string(answered["answers"].size()) + " 附件");
    EXPECT_FALSE(std::static_pointer_cast<Label>(content->viewWithTag(Statistics::kTimeTag))->text().empty());
    EXPECT_EQ(content->viewWithTag(Statistics::kAvatarTag)->alpha(), 1.0);
    EXPECT_FALSE(content->viewWithTag(Statistics::kArrowTag)->isHidden());

    // Finds the first pupil without a hand-in. It must be above 0: -1 would mean that the page has
    // none, and 0 would contradict the answer just checked in the first row.
    int missing = -1;
    for (size_t i = 0; i < statistics->dataArray().size(); ++i)
        if (statistics->dataArray()[i].raw["dateline"].is_null()) {
            missing = static_cast<int>(i);
            break;
        }
    ASSERT_GT(missing, 0);
    // A row without a hand-in differs in three places: the count gives way to "未提交", the avatar is
    // dimmed to 0.6 and the arrow is hidden.
    auto dim = cellAt(missing)->contentView();
    EXPECT_EQ(std::static_pointer_cast<Label>(dim->viewWithTag(Statistics::kCountTag))->text(), "未提交");
    EXPECT_EQ(dim->viewWithTag(Statistics::kAvatarTag)->alpha(), 0.6);
    EXPECT_TRUE(dim->viewWithTag(Statistics::kArrowTag)->isHidden());
    // The handler is called directly, as the table would call it for a tap, and has to return
    // without pushing a screen.
    statistics->didSelectRowAtIndexPath(*statistics->myTable(), IndexPath::forRow(missing, 0));
    driver->settle();
    EXPECT_EQ(top(), statistics);

    statistics->didSelectRowAtIndexPath(*statistics->myTable(), IndexPath::forRow(0, 0));
    driver->settle();
    auto answer = std::dynamic_pointer_cast<MVTNHWAnswerInfoViewController>(top());
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(answer->infoDic().has_value());
    // The answer screen gets the whole row as it was received, and having one is what puts it in
    // the teacher's mode.
    EXPECT_EQ(answer->infoDic()->raw, answered);
    EXPECT_TRUE(answer->isTeacher());
    EXPECT_EQ(answer->title(), textOf(answered, "name") + "的作业");
}

TEST_F(HomeworkStatisticsTest, AvatarsComeInTheBackgroundAndAFailureIsNotTriedAgain) {
    // Two pupils: 2101 has an avatar on the sample service, 9999 has none.
    service().setReply("GET", "/services/norvo/" + path("80"),
                       Reply::json(Json::array({{{"uid", "2101"}, {"name", "张子涵"}, {"className", "三年级一班"}},
                                                {{"uid", "9999"}, {"name", "无头像"}, {"className", "三年级一班"}}})));
    open("80", "2");
    ASSERT_TRUE(waitForPage("80", 1));
    ASSERT_NE(cellAt(0), nullptr);
    // Waits for both entries, since a failed load is recorded as well.
    ASSERT_TRUE(pumpUntil([&] { return statistics->faceImageDic().size() == 2; }));
    EXPECT_FALSE(statistics->faceImageDic().at("2101")->isPlaceholder());
    EXPECT_NE(statistics->faceImageDic().at("2101"), Image::imageNamed("default_user"));
    // The default picture is stored under the uid after a failure. That entry keeps the next
    // drawing of the row from asking again.
    EXPECT_EQ(statistics->faceImageDic().at("9999"), Image::imageNamed("default_user"));
    // Two steps are needed: the queue finishes its loads first, then pumping lets the results
    // reach the cells.
    BackgroundQueue::shared().waitIdle();
    driver->pump();
    auto avatar = std::static_pointer_cast<ImageView>(cellAt(0)->contentView()->viewWithTag(Statistics::kAvatarTag));
    EXPECT_EQ(avatar->image(), statistics->faceImageDic().at("2101"));
    // Counted once nothing is under way any more. Reloading draws both rows again, and the number
    // must not move for the pupil with a picture or for the one without.
    const size_t asked = service().requests().size();
    statistics->myTable()->reloadData();
    statistics->myTable()->layoutIfNeeded();
    BackgroundQueue::shared().waitIdle();
    driver->pump();
    EXPECT_EQ(service().requests().size(), asked);
}

// Adds nothing to the shared fixture; each test builds its own answer screen, because the two
// modes are set up differently.
class HomeworkAnswerTest : public testing_support::HomeworkTest {};

TEST_F(HomeworkAnswerTest, TeacherModeShowsTheHeaderThenTheVoiceAndTheFiles) {
    signIn("teacher");
    auto answer = std::make_shared<MVTNHWAnswerInfoViewController>();
    // Handing over a row instead of a homework id selects the teacher's mode, and this happens
    // before the screen is pushed. The row already holds the files, so nothing has to be loaded
    // for the list.
    answer->setInfoDic(HandIn::fromJson({{"uid", "2101"},
                        {"name", "张子涵"},
                        {"className", "三年级一班"},
                        {"dateline", 1767500000},
                        {"count", "3"},
                        {"answers", Json::array({{{"id", "880001"}, {"fileType", "audio"}, {"duration", "1"}},
                                                 {{"id", "hw105"}, {"fileType", "image"}, {"suffix", "png"}},
                                                 {{"id", "hw106"}, {"fileType", "image"}, {"suffix", "png"}}})}}));
    showPushed(answer);
    EXPECT_TRUE(answer->isTeacher());
    EXPECT_EQ(answer->title(), "张子涵的作业");
    // No homework id was set, so a request for the answers would have an empty segment in its
    // path. None may be sent.
    EXPECT_EQ(requestsTo("homework/1001/answers//get").size(), 0u);
    auto list = answer->attachments();
    ASSERT_NE(list->videoBtn(), nullptr);
    // The audio entry is found through videoBtn. It sits at 55 below the header, and the two files
    // follow in steps of 45, at 100 and 145.
    EXPECT_EQ(list->videoBtn()->frame().y(), 55);
    EXPECT_EQ(driver->byAccessibilityValue("hw105")->frame().y(), 100);
    EXPECT_EQ(driver->byAccessibilityValue("hw106")->frame().y(), 145);
    EXPECT_NE(driver->byText("3 附件"), nullptr);
    EXPECT_NE(driver->byText("三年级一班"), nullptr);
    // Without a picture handed over, the default one until the avatar comes.
    auto avatar = std::static_pointer_cast<ImageView>(answer->contentScrol()->viewWithTag(11));
    EXPECT_EQ(avatar->accessibilityValue(), "2101");
    // The picture is loaded by uid after the screen is shown, so the test waits for the default
    // one to be replaced.
    ASSERT_TRUE(pumpUntil([&] { return avatar->image() != Image::imageNamed("default_user"); }));
}

TEST_F(HomeworkAnswerTest, OwnModeShowsTheFilesOfEitherReplyShape) {
    signIn("student");
    const Json resource = {{"id", "880003"}, {"fileType", "file"}, {"suffix", "txt"}, {"resourceName", "要求.txt"}};
    // One reply shape and the number of files the screen has to list for it. The name appears in
    // the trace of a failure, since all cases run through the same checks.
    struct Case {
        const char* name;
        Reply reply;
        size_t files;
    };
    const Case cases[] = {
        {"hand-in rows", Reply::json(Json::array({{{"uid", "2001"}, {"answers", Json::array({resource})}}})), 1},
        {"resources", Reply::json(Json::array({resource, resource})), 2},
        {"empty", Reply::json(Json::array()), 0},
        {"dictionary", Reply::json({{"answers", Json::array({resource})}}), 0},
        {"failure", Reply::text("", "text/plain", 500), 0},
    };
    // Each case gets its own homework id, so that waiting for one request cannot be met by the
    // case before.
    int id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string hw = std::to_string(id++);
        service().setReply("GET", "/services/norvo/homework/2001/answers/" + hw + "/get", c.reply);
        auto answer = std::make_shared<MVTNHWAnswerInfoViewController>();
        answer->setHwId(hw);
        showPushed(answer);
        ASSERT_TRUE(waitForRequests("homework/2001/answers/" + hw + "/get", 1, answer->view()));
        auto request = requestsTo("homework/2001/answers/" + hw + "/get").back();
        EXPECT_EQ(request.queryValue("page"), "1");
        EXPECT_EQ(request.queryValue("limit"), "20");
        EXPECT_EQ(answer->title(), "提交内容");
        EXPECT_FALSE(answer->isTeacher());
        // Rows are opened up to their answers, which gives 1 file; bare resources are taken as
        // they are, so the same one twice gives 2. An object at the top gives 0 even though it has
        // an answers field.
        EXPECT_EQ(answer->attachments()->resListArr().size(), c.files);
        // Holds for the failed request too: it leaves an empty list and raises no alert.
        EXPECT_EQ(AlertView::topAlert(), nullptr);
    }
}

// The hand-ins are read by the homework store for the user who asked: a page answered after
// another user signed in is not listed, and the footer offers the page again.
TEST_F(HomeworkStatisticsTest, APageAnsweredAfterAnotherSignInIsNotListed) {
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/homework/1001/answers/80/get", [held](const RecordedRequest& request) {
        // With 1 as the last argument each row is answered. Page 1 runs from 2100 to 2119 and the
        // next page starts at 2200, so the last uid listed tells which page was taken.
        Reply reply = Reply::json(submissionRows(20, request.queryValue("page") == "1" ? 2100 : 2200, 1));
        // Just page 2 is held back; page 1 has to arrive normally so that there is a list to
        // protect.
        if (request.queryValue("page") == "2") reply.hold = held;
        return reply;
    });
    open("80", "40");
    ASSERT_TRUE(waitForPage("80", 1));
    ASSERT_EQ(statistics->dataArray().size(), 20u);
    statistics->getSubmitStudentsData();
    EXPECT_TRUE(statistics->HUD() && statistics->HUD()->isShowing());
    // The request must have reached the service before the user changes, or it would not be the
    // teacher's request that is answered late.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(path("80")).size() == 2; }));
    signIn("student");
    held->release();
    // The indicator going away is the sign that the late answer was handled. Checking the rows
    // before that would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return !(statistics->HUD() && statistics->HUD()->isShowing()); }));
    EXPECT_EQ(statistics->dataArray().size(), 20u);
    // The refused rows do not count as received either, so the next try asks for page 2 again
    // instead of skipping to page 3.
    EXPECT_EQ(statistics->receivedRows(), 20u);
    EXPECT_EQ(statistics->dataArray().back().uid, "2119");
    EXPECT_EQ(footer(), "点击加载更多");
}

// Keeps the order of the list, so a comparison checks the places of the rows as well as who is in
// them.
std::vector<std::string> uidsOf(const HandInList& list) {
    std::vector<std::string> uids;
    for (const auto& handIn : list.rows()) uids.push_back(handIn.uid);
    return uids;
}

TEST(HandInPagesTest, APageOfHandInsComesAfterTheListedOnesAndAListedPupilTakesItsNewValuesInPlace) {
    auto& store = HomeworkStore::shared();
    // The pupils an earlier page listed; in a list of answers only, each with an answer.
    const auto listed = [&store](bool answeredOnly) {
        auto list = HomeworkReads::makeHandInList("7", answeredOnly);
        // Only the second pupil has a class name. The later page leaves it out for the same pupil,
        // which shows whether a missing field wipes a known value.
        Json first = Json::array({{{"uid", "1"}, {"name", "甲"}}, {{"uid", "2"}, {"name", "乙"}, {"className", "一班"}}});
        if (answeredOnly)
            for (auto& row : first) row["answers"] = Json::array({{{"id", "8"}}});
        EXPECT_TRUE(store.takeHandIns(*list, first).taken);
        return list;
    };
    // Four rows for four cases: a listed pupil with a new name and no answers, a new pupil without
    // answers, a new one with an answer, and a row without a uid.
    const Json page = Json::array({{{"uid", "2"}, {"name", "乙二"}, {"answers", Json::array()}},
                                   {{"uid", "3"}, {"name", "丙"}},
                                   {{"uid", "4"}, {"name", "丁"}, {"answers", Json::array({{{"id", "9"}}})}},
                                   {{"name", "无名"}}});

    auto all = listed(false);
    auto taken = store.takeHandIns(*all, page);
    EXPECT_TRUE(taken.taken);
    // Received counts what the page held, including the row that names nobody; added counts just
    // the new pupils, 3 and 4.
    EXPECT_EQ(taken.received, 4u);
    EXPECT_EQ(taken.added, 2u);
    // New rows change the length of the list, so it is redrawn as a whole and not row by row.
    EXPECT_TRUE(taken.change.whole());
    // The 2 rows of the first page plus the 4 of this one, although the list shows 4 pupils. The
    // next page number depends on this sum.
    EXPECT_EQ(all->received(), 6u);
    EXPECT_EQ(uidsOf(*all), (std::vector<std::string>{"1", "2", "3", "4"}));
    // Pupil 2 stays in second place and takes the new name, while the class name that the page did
    // not send is kept.
    EXPECT_EQ(all->rows()[1].name, "乙二");
    EXPECT_EQ(all->rows()[1].className, "一班");

    // Only who handed something in: the listed pupil without answers keeps its row as it was.
    auto answered = listed(true);
    EXPECT_EQ(store.takeHandIns(*answered, page).received, 4u);
    // Pupil 4 alone is new here. Pupil 3 has no answer and stays out, and received is 4 all the
    // same.
    EXPECT_EQ(uidsOf(*answered), (std::vector<std::string>{"1", "2", "4"}));
    EXPECT_EQ(answered->rows()[1].name, "乙");

    // No body is a page without rows; a refusal or another shape is no page.
    auto kept = listed(false);
    // A JSON null stands for a reply without a body. It is accepted as a page of zero rows, and
    // nothing has to be redrawn.
    taken = store.takeHandIns(*kept, nullptr);
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(taken.received, 0u);
    EXPECT_FALSE(taken.change.any());
    EXPECT_FALSE(store.takeHandIns(*kept, Json{{"success", false}}).taken);
    // A single object is refused even if it looks like a hand-in row; a page has to be an array.
    EXPECT_FALSE(store.takeHandIns(*kept, Json{{"uid", "5"}}).taken);
    EXPECT_EQ(uidsOf(*kept), (std::vector<std::string>{"1", "2"}));
    // Neither the empty page nor the two refused ones moved the count, so paging goes on from
    // where it was.
    EXPECT_EQ(kept->received(), 2u);
}

TEST(HandInPagesTest, APageThatOnlyRenewsListedPupilsRedrawsTheirRowsAlone) {
    auto& store = HomeworkStore::shared();
    auto list = HomeworkReads::makeHandInList("7", false);
    ASSERT_TRUE(store.takeHandIns(*list, Json::array({{{"uid", "1"}, {"name", "甲"}},
                                                      {{"uid", "2"}, {"name", "乙"}},
                                                      {{"uid", "3"}, {"name", "丙"}}}))
                    .taken);
    // A pupil the page names twice is listed once, with the later values.
    auto taken = store.takeHandIns(*list, Json::array({{{"uid", "3"}, {"name", "丙二"}},
                                                       {{"uid", "1"}, {"name", "甲"}},
                                                       {{"uid", "3"}, {"name", "丙三"}, {"count", "2"}}}));
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(taken.added, 0u);
    EXPECT_EQ(taken.change.kind, ListChange::Kind::Changed);
    // Index 2 is pupil 3, named once although the page renewed that row twice. Pupil 1 came with
    // the values it already had, so index 0 is left out.
    EXPECT_EQ(taken.change.rows, (std::vector<int>{2}));
    EXPECT_EQ(uidsOf(*list), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(list->rows()[2].name, "丙三");
    // The count came as the text "2" and is kept as a number.
    EXPECT_EQ(list->rows()[2].fileCount, 2);

    // The same rows again move nothing.
    EXPECT_FALSE(store.takeHandIns(*list, Json::array({{{"uid", "2"}, {"name", "乙"}}})).change.any());
}

}  // namespace
