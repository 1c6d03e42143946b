// The lesson lists against the sample service: the school list's pages and search in the
// path, the open list's form fields and late first load, the network question before a
// lesson opens and the checks of a picked video.
#include "homework/HomeworkFixture.h"

#include "microlessons/MVTMicroLessonList.h"
#include "microlessons/MVTMicroOpenList.h"
#include "parts/MVTMicroLessonCell.h"
#include "tests/MVTSearchTestViewController.h"
#include "core/MVTPublicMethod.h"
#include "shell/myTableView.h"

#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

using namespace testing_support;
using platform::Json;

namespace {

// Keeps the raw records, so that a test can compare them whole with the JSON it sent in.
struct OpenedLesson {
    Json movieDic, aboutArray;
    std::string kind;
};

class MicroListTest : public HomeworkTest {
protected:
    // The opener is static and its lambda holds this fixture's address. TearDown must therefore
    // clear it before the fixture goes, or a later lesson would be recorded in an object that no
    // longer exists.
    void SetUp() override {
        HomeworkTest::SetUp();
        opened.clear();
        MVTMicroLessonViewController::setDetailOpener(
            [this](MVTMicroLessonViewController&, const Lesson& movie, const std::vector<Lesson>& about,
                   const std::string& kind) {
                // The lessons as they came; no list for a lesson opened alone.
                Json list;
                // The list starts as a JSON null and becomes an array at the first push_back, so
                // an empty list of related lessons is recorded as null and not as [].
                for (const auto& lesson : about) list.push_back(lesson.raw);
                opened.push_back({movie.raw, list, kind});
            });
    }
    void TearDown() override {
        MVTMicroLessonViewController::setDetailOpener(nullptr);
        HomeworkTest::TearDown();
    }

    // Reads the account at the time of the call, so the path is right only once a user has signed
    // in.
    std::string schoolPath() const { return "courseMicro/" + MVTAccount::sharedInstance().userId().value_or("") + "/list"; }

    // Signs in before the list is made, because the request path carries the user's id. The wait
    // is for the first school request since the record of requests was last cleared, so a test
    // that calls this again has to clear it in between.
    std::shared_ptr<MVTMicroLessonViewController> openList(const std::string& role = "student") {
        signIn(role);
        auto list = showRoot(std::make_shared<MVTMicroLessonViewController>());
        EXPECT_TRUE(waitForRequests(schoolPath(), 1, list->view()));
        driver->pump();
        return list;
    }

    // n open lessons, numbered from `first`.
    static Json openLessons(int n, int first = 1) {
        // The id, the name and the views all follow the number: openLessons(3) gives the ids "1",
        // "2" and "3", so the lesson at index 2 has the id "3" and 3 views.
        Json lessons = Json::array();
        for (int i = first; i < first + n; ++i) {
            const std::string number = std::to_string(i);
            lessons.push_back({{"id", number}, {"resourceId", "881001"}, {"resourceName", homework::fill("开放微课%@", {number})},
                               {"name", "张老师"}, {"schoolName", "实验小学"}, {"views", i}});
        }
        return lessons;
    }
    // May be called again within a test to change the answer for the requests that follow.
    void serveOpen(Json reply) {
        service().route("POST", "services/norvo/global/micro/resource/list",
                        [reply](const sample_service::RecordedRequest&) { return sample_service::Reply::json(reply); });
    }

    std::vector<OpenedLesson> opened;
};

// The sample service has 18 courses for this user. Page 1 brings 15, as many as the limit, so more
// may follow and the button stays enabled. Page 2 brings 3, fewer than the limit, which ends the
// list.
TEST_F(MicroListTest, SchoolPagesOfFifteenCoursesThenTheEnd) {
    auto list = openList();
    ASSERT_EQ(list->dataArr().size(), 15u);
    auto first = requestsTo(schoolPath()).back();
    EXPECT_EQ(first.queryValue("page"), "1");
    EXPECT_EQ(first.queryValue("limit"), "15");
    EXPECT_EQ(list->moreBtn()->currentTitle(), "点击加载更多");
    EXPECT_TRUE(list->moreBtn()->isEnabled());
    EXPECT_GE(markUpsides, 1);
    EXPECT_FALSE(MVTAccount::sharedInstance().newMicro());

    // Taken after the first page, so that the mark made by the second page can be told apart from
    // those made before it.
    const int marksBefore = markUpsides;
    list->toGetMoreCourseData();
    // The counts given to this wait are running totals for the path: 2 after paging and 3 after
    // the refresh.
    ASSERT_TRUE(waitForRequests(schoolPath(), 2, list->view()));
    EXPECT_EQ(requestsTo(schoolPath()).back().queryValue("page"), "2");
    EXPECT_EQ(list->dataArr().size(), 18u);
    EXPECT_EQ(list->moreBtn()->currentTitle(), "已加载全部");
    EXPECT_FALSE(list->moreBtn()->isEnabled());
    // Every successful reply marks the tab bar, paging included.
    EXPECT_EQ(markUpsides, marksBefore + 1);

    // A refresh keeps the rows until page 1 arrives, then holds only it.
    list->reloadTableViewDataSource();
    // Read before anything waits for the reply, so the rows are those from before the refresh: 15
    // and 3.
    EXPECT_EQ(list->dataArr().size(), 18u);
    ASSERT_TRUE(waitForRequests(schoolPath(), 3, list->view()));
    EXPECT_EQ(list->dataArr().size(), 15u);
    EXPECT_FALSE(list->reloading());
}

// As in the test list: a filter chosen while a page loads, the page's reply comes after
// the filter's first page and is dropped, so only rows of the new filter show.
TEST_F(MicroListTest, AFilterChangeDropsTheReplyOfTheLoadBefore) {
    auto list = openList();
    ASSERT_EQ(list->dataArr().size(), 15u);
    // Holds back the answer to page 2 until release is called, so the test decides which of the
    // two replies comes first.
    auto late = answerPageLate("services/norvo/courseMicro/%@/list", "2");
    list->toGetMoreCourseData();
    // The page's request must have gone out before the filter is picked; otherwise there would be
    // no older reply to drop.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(schoolPath()).back().queryValue("page") == "2"; }));
    const Json math = {{"subjectId", "2"}, {"subjectName", "数学"}};
    list->applyFilters(FilterPicks{.subject = FilterChoice::fromJson(FilterChoice::Kind::Subject, math)});
    ASSERT_TRUE(list->mytableview()->tableHeaderView());
    advance(0.1);
    // Six courses match the filter. Had the late page been added, the rows would be more than six,
    // and some of them of another subject.
    ASSERT_TRUE(pumpUntil([&] { return list->dataArr().size() == 6; }));
    // The late page comes and is handled.
    late->release();
    // Without this wait the checks below could run before the late reply was handled, and would
    // pass whatever the list did with it.
    ASSERT_TRUE(waitForQuiet());
    ASSERT_EQ(list->dataArr().size(), 6u);
    for (const auto& course : list->dataArr().rows()) EXPECT_NE(platform::textOf(course, "courseName").find("数学"), std::string::npos);
    EXPECT_EQ(list->moreBtn()->currentTitle(), "已加载全部");
}

TEST_F(MicroListTest, SchoolFootersByReplySizeAndFailure) {
    // When text is set it is sent as the body with the given status. Otherwise reply is sent for
    // status 200, and any other status gets a plain text body and leaves reply unused.
    struct Case {
        Json reply;
        int status;
        const char* title;
        bool enabled;
        const char* text = nullptr;  // a body that is no JSON, sent instead of `reply`
    };
    Json fifteen = Json::array(), fourteen = Json::array();
    for (int i = 0; i < 15; ++i) fifteen.push_back({{"courseName", homework::fill("课%@", {std::to_string(i)})}, {"resList", Json::array()}});
    fourteen = fifteen;
    fourteen.erase(fourteen.size() - 1);
    // The first three rows are the boundaries of a page of 15: a full page offers more, 14 courses
    // end the list, and none says that nothing was found. The rest are failures, and their button
    // stays enabled so that the user can ask again.
    const std::vector<Case> cases = {
        {fifteen, 200, "点击加载更多", true},   {fourteen, 200, "已加载全部", false},
        {Json::array(), 200, "没有相关内容", false},
        // A reply that is no page of courses (another shape, records that are no courses, a
        // refusal) and a body that is no JSON fail like a failed request, to be asked again.
        {Json::object(), 200, "点击加载更多", true},
        {Json(nullptr), 500, "点击加载更多", true},
        {Json::array({nullptr, 1, "x"}), 200, "点击加载更多", true},
        {Json{{"success", false}}, 200, "点击加载更多", true},
        {Json(nullptr), 200, "点击加载更多", true, "<html>oops</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        // The handler takes a copy of the case, as the service keeps it beyond this call.
        service().route("GET", "services/norvo/courseMicro/%@/list", [c](const sample_service::RecordedRequest&) {
            if (c.text) return sample_service::Reply::text(c.text, "text/html", c.status);
            return c.status == 200 ? sample_service::Reply::json(c.reply)
                                   : sample_service::Reply::text("oops", "text/plain", c.status);
        });
        auto list = openList();
        EXPECT_EQ(list->moreBtn()->currentTitle(), c.title);
        EXPECT_EQ(list->moreBtn()->isEnabled(), c.enabled);
        // openList waits for one school request. With this round's request still on record, the
        // next round would stop waiting at once and read the button before its own reply.
        service().clearRequests();
    }
}

TEST_F(MicroListTest, SchoolSearchTravelsEscapedInThePath) {
    auto list = openList();
    // The requests from opening the list are already counted, so the later waits are for this
    // number plus 1, 2 and 3.
    const std::size_t before = requestsTo(schoolPath()).size();
    // Cancelling without a search asks nothing.
    list->searchBarTextDidBeginEditing(*list->searchBar());
    ASSERT_TRUE(list->cancelButton());
    list->cancelSearchBar();
    driver->pump();
    EXPECT_EQ(requestsTo(schoolPath()).size(), before);

    // An empty search is sent as well, with an empty searchParam; it is not treated as a cancel.
    for (const std::string text : {"", "静夜思"}) {
        list->searchBar()->setText(text);
        list->searchBarSearchButtonClicked(*list->searchBar());
        ASSERT_TRUE(waitForRequests(schoolPath(), before + (text.empty() ? 1 : 2), list->view()));
        auto request = requestsTo(schoolPath()).back();
        const std::string escaped = MVTPublicMethod::encodeURLWhenChinese(text);
        // Looks in the raw target, so it is the escaped form that is checked. For the empty text
        // this only shows that the parameter is there, directly after the question mark.
        EXPECT_NE(request.target.find("?searchParam=" + escaped), std::string::npos) << request.target;
        EXPECT_EQ(request.queryValue("page"), "1");
    }
    // The service reads the escaped text back: only courses with such a lesson, and only
    // those lessons, come back.
    driver->pump();
    ASSERT_FALSE(list->dataArr().empty());
    EXPECT_LT(list->dataArr().size(), 15u);
    for (const auto& course : list->dataArr().rows()) {
        ASSERT_FALSE(course["resList"].empty());
        for (const auto& lesson : course["resList"])
            EXPECT_NE(lesson["resourceName"].get<std::string>().find("静夜思"), std::string::npos);
    }
    // Unlike the cancel at the start, this one follows a search, so the list is loaded again, now
    // without the parameter.
    list->cancelSearchBar();
    ASSERT_TRUE(waitForRequests(schoolPath(), before + 3, list->view()));
    EXPECT_EQ(requestsTo(schoolPath()).back().target.find("searchParam"), std::string::npos);
    EXPECT_FALSE(list->ishaveSearch());
}

TEST_F(MicroListTest, OpenListLoadsOnFirstShowOnlyAndSendsRawFields) {
    serveOpen(openLessons(15));
    auto list = openList();
    // The school list is up by now, yet the open list has asked for nothing: its first load waits
    // until its segment is shown.
    EXPECT_TRUE(requestsTo("global/micro/resource/list").empty());
    auto open = list->openMicroViewController();
    list->recommendButtonClick(MVTMicroLessonViewController::kOpenSegmentTag);
    ASSERT_TRUE(waitForRequests("global/micro/resource/list", 1, open->view()));
    driver->pump();
    EXPECT_FALSE(list->showsSchoolSegment());
    EXPECT_EQ(open->dataArr().size(), 15u);
    EXPECT_EQ(open->moreBtn()->currentTitle(), "点击加载更多");
    auto first = requestsTo("global/micro/resource/list").back();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.formValue("page"), "1");
    EXPECT_EQ(first.formValue("limit"), "15");

    list->recommendButtonClick(MVTMicroLessonViewController::kSchoolSegmentTag);
    list->recommendButtonClick(MVTMicroLessonViewController::kOpenSegmentTag);
    driver->pump();
    // Going to the school segment and back leaves the count at one, so the loaded rows are kept
    // and not fetched again.
    EXPECT_EQ(requestsTo("global/micro/resource/list").size(), 1u);

    // A filter while the open segment shows changes only the open list.
    serveOpen(openLessons(14));
    // The picks go in through the outer list, which hands them to the open list and keeps its own
    // filters empty. The topic's id travels as tagId and the subject's as subjectId.
    list->getLevel(FilterPicks{
        .subject = FilterChoice::fromJson(FilterChoice::Kind::Subject, {{"subjectId", "2"}, {"subjectName", "数学"}}),
        .third = FilterChoice::fromJson(FilterChoice::Kind::Topic, {{"id", "7"}, {"tagName", "古诗词"}})});
    // The filter's load is put off by this delay, so the clock must be moved before the request
    // can be awaited.
    advance(microlists::kFilterDelay);
    ASSERT_TRUE(waitForRequests("global/micro/resource/list", 2, open->view()));
    EXPECT_FALSE(list->filters().third);
    EXPECT_TRUE(list->myheadView() == nullptr || list->mytableview()->tableHeaderView() == nullptr);
    auto filtered = requestsTo("global/micro/resource/list").back();
    EXPECT_EQ(filtered.formValue("tagId"), "7");
    EXPECT_EQ(filtered.formValue("subjectId"), "2");
    // Fourteen lessons are one short of the limit, so the filtered list has ended.
    EXPECT_EQ(open->moreBtn()->currentTitle(), "已加载全部");

    // The text has a space and Chinese characters, and must arrive exactly as typed, since this
    // list sends its search as a form field and not in the path.
    open->searchBar()->setText("古诗 词");
    open->searchBarSearchButtonClicked(*open->searchBar());
    ASSERT_TRUE(waitForRequests("global/micro/resource/list", 3, open->view()));
    EXPECT_EQ(requestsTo("global/micro/resource/list").back().formValue("searchParam"), "古诗 词");
}

TEST_F(MicroListTest, OpenRowTextsFillWhatTheRecordLacks) {
    const Lesson full = Lesson::fromJson({{"resourceName", "课"}, {"name", "张"}, {"schoolName", "一小"}, {"views", 12}});
    // The title is present but null while the other fields are absent, and both cases must give
    // the same fallback. Missing views count as 0, so the row still shows a number.
    const Lesson bare = Lesson::fromJson({{"resourceName", nullptr}});
    EXPECT_EQ(MVTOpenMicroViewController::viewsText(full), "浏览量: 12");
    EXPECT_EQ(MVTOpenMicroViewController::viewsText(bare), "浏览量: 0");
    EXPECT_EQ(MVTOpenMicroViewController::schoolText(full), "一小");
    EXPECT_EQ(MVTOpenMicroViewController::schoolText(bare), "未知");
    EXPECT_EQ(MVTOpenMicroViewController::titleText(bare), "未知");
    EXPECT_EQ(MVTOpenMicroViewController::authorText(bare), "未知");
}

TEST_F(MicroListTest, NetworkTypeDecidesHowALessonOpens) {
    auto list = openList();
    const Json lessons = openLessons(3);
    const std::vector<Lesson> read = Lesson::listOf(lessons);
    using platform::Reachability;
    using platform::ReachabilityState;

    Reachability::setOverride(ReachabilityState::viaWifi());
    // The index counts from 0, so 2 opens the third lesson, with the whole list passed along as
    // its related lessons.
    list->showMicroLesson(read, 2, "micro");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].movieDic, lessons[2]);
    EXPECT_EQ(opened[0].aboutArray, lessons);
    EXPECT_EQ(opened[0].kind, "micro");

    Reachability::setOverride(ReachabilityState::offline());
    list->showMicroLesson(read, 0, "micro");
    ASSERT_TRUE(list->lastAlert());
    EXPECT_EQ(list->lastAlert()->message(), "您现在的网络连接异常,无法访问视频资源");
    // Still the one lesson opened on wifi: offline, the user gets the message and nothing opens.
    EXPECT_EQ(opened.size(), 1u);

    // On a mobile network the confirmed lesson keeps its list and kind, so an open lesson
    // stays an open lesson.
    Reachability::setOverride(ReachabilityState::viaCellular());
    list->showMicroLesson(std::vector<Lesson>{read[1]}, 0, "global_micro");
    auto alert = list->lastAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), MVTMicroLessonViewController::kMobileListAlertTag);
    // Button 0 declines and button 1 confirms. Both are pressed on the same alert here, so
    // declining must not forget the lesson that was waiting.
    list->alertViewClickedButtonAtIndex(*alert, 0);
    EXPECT_EQ(opened.size(), 1u);
    list->alertViewClickedButtonAtIndex(*alert, 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].movieDic, lessons[1]);
    EXPECT_EQ(opened[1].kind, "global_micro");

    // A single record (from a search screen) opens alone.
    list->showMicroLesson(read[0]);
    // The alert's tag tells a lesson from a list apart from a single one. The single one has no
    // list or kind to keep, so it opens with a null list and an empty kind.
    ASSERT_EQ(list->lastAlert()->tag(), MVTMicroLessonViewController::kMobileSingleAlertTag);
    list->alertViewClickedButtonAtIndex(*list->lastAlert(), 1);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_TRUE(opened[2].aboutArray.is_null());
    EXPECT_EQ(opened[2].kind, "");
}

// A lesson picked in the search (lesson mode) closes the search and opens on the list by
// itself, as the lesson record it was listed as.
TEST_F(MicroListTest, ALessonPickedInTheSearchOpensAloneOnTheList) {
    auto list = openList();
    platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
    auto search = std::make_shared<MVTSearchTestViewController>();
    search->view()->setTag(MVTSearchTestViewController::kLessonMode);
    search->setDelegate(list);
    list->presentViewController(search, false);
    driver->pump();
    const Json lessons = openLessons(3);
    // Three lessons have the indices 0 to 2, so 3 lies just past the end. The search must stay
    // open as if nothing had been tapped.
    search->showMicroLesson(Lesson::listOf(lessons), 3, "micro");  // no such lesson: nothing
    EXPECT_EQ(list->presentedViewController(), search);
    search->showMicroLesson(Lesson::listOf(lessons), 1, "micro");
    // The opening is put off until the search has closed. After 0.1 seconds the search is gone and
    // no lesson has opened; after 0.4 seconds in all, one has.
    advance(0.1);
    EXPECT_FALSE(list->presentedViewController());
    EXPECT_TRUE(opened.empty());
    advance(0.3);
    driver->pump();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].movieDic, lessons[1]);
    // The pick came with three lessons and the kind "micro", but neither is passed on.
    EXPECT_TRUE(opened[0].aboutArray.is_null());
    EXPECT_EQ(opened[0].kind, "");
}

TEST_F(MicroListTest, LessonRowLaysOutThumbnailsAndReportsTheTappedOne) {
    struct Recorder : microLessonDelegate {
        std::vector<Lesson> lessons;
        int index = -1;
        std::string kind;
        void showMicroLesson(const std::vector<Lesson>& l, int i, const std::string& k) override {
            lessons = l;
            index = i;
            kind = k;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    const Json lessons = Json::array({{{"resourceId", "1"}, {"resourceName", nullptr}},
                                      {{"resourceId", "2"}, {"resourceName", "一个很长很长很长很长很长的微课标题"}},
                                      {{"resourceId", "3"}, {"resourceName", "短"}}});
    auto cell = MVTMicroLessonCell::make("microLessonCell");
    cell->setDelegate(recorder);
    cell->reuseCellWithArray(Lesson::listOf(lessons));
    // Each lesson takes 163 points of width and the strip adds 15 once: 504 for three lessons, and
    // 15 for the empty row further down.
    EXPECT_DOUBLE_EQ(cell->strip()->contentSize().width, 163 * 3 + 15);
    std::vector<std::shared_ptr<platform::Label>> titles;
    for (const auto& sub : cell->strip()->subviews())
        if (auto label = std::dynamic_pointer_cast<platform::Label>(sub)) titles.push_back(label);
    ASSERT_EQ(titles.size(), 3u);
    // A null name gives an empty title here, not the fallback word that the open list's rows use.
    EXPECT_EQ(titles[0]->text(), "");
    // The long title gets twice the height of the short one, 40 against 20. The third title starts
    // at 10 + 326 = 336, two lesson widths along.
    EXPECT_DOUBLE_EQ(titles[1]->frame().height(), 40);
    EXPECT_DOUBLE_EQ(titles[2]->frame().height(), 20);
    EXPECT_DOUBLE_EQ(titles[2]->frame().x(), 10 + 163 * 2);

    // A thumbnail's tag is the base plus the lesson's index, so base + 2 is the third lesson. The
    // tag 2 looked up inside it belongs to its button.
    auto third = cell->strip()->viewWithTag(int(MVTMicroLessonCell::kThumbnailTagBase) + 2);
    ASSERT_TRUE(third);
    auto button = std::dynamic_pointer_cast<platform::Button>(third->viewWithTag(2));
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->index, 2);
    ASSERT_EQ(recorder->lessons.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(recorder->lessons[i].raw, lessons[i]) << i;
    EXPECT_EQ(recorder->kind, "micro");

    // A reused row is emptied and starts at its first lesson.
    cell->strip()->setContentOffset({200, 0});
    cell->cleanView();
    cell->reuseCellWithArray({});
    EXPECT_DOUBLE_EQ(cell->strip()->contentSize().width, 15);
    EXPECT_DOUBLE_EQ(cell->strip()->contentOffset().x, 0);
    EXPECT_FALSE(cell->strip()->viewWithTag(int(MVTMicroLessonCell::kThumbnailTagBase)));
}

// A row's strip shows two lessons of many: it fetches the pictures of the lessons in view
// and the next one, and the others as a finger brings them in.
TEST_F(MicroListTest, AStripFetchesThePicturesOfTheLessonsItShows) {
    signIn("student");
    Json lessons = Json::array();
    // Every lesson has its own resource id, so a picture request can be traced to its lesson by
    // the path alone.
    for (int i = 0; i < 8; ++i)
        lessons.push_back({{"resourceId", std::to_string(950100 + i)}, {"resourceName", "微课" + std::to_string(i)}});
    auto screen = showRoot(std::make_shared<platform::ViewController>());
    auto cell = MVTMicroLessonCell::make("microLessonCell");
    // Placed from y = 100 so that the drags at y = 150 land on the strip.
    cell->setFrame({0, 100, cell->frame().width(), cell->frame().height()});
    screen->view()->addSubview(cell);
    cell->reuseCellWithArray(Lesson::listOf(lessons));
    auto asked = [&](int i) {
        return service().lastRequest("/resource/view/img_thumb/" + std::to_string(950100 + i)).has_value();
    };
    ASSERT_TRUE(pumpUntil([&] { return asked(0) && asked(1) && asked(2); }));
    driver->pump();
    // Checked only after the first three requests have been seen and the loop has run once more,
    // so that a fetch made too early would have had its chance to show.
    for (int i = 3; i < 8; ++i) EXPECT_FALSE(asked(i)) << i;
    // A finger drags the strip to its end.
    for (int swipe = 0; swipe < 6 && !asked(7); ++swipe) {
        driver->drag({300, 150}, {20, 150});
        driver->pump();
    }
    EXPECT_GT(cell->strip()->contentOffset().x, 163 * 4);
    EXPECT_TRUE(pumpUntil([&] { return asked(7); }));
}

// Needs no fixture, as the check is a static function of a name and a size. An empty refusal means
// that the video is accepted.
TEST(MicroVideoCheck, SizeAndExtension) {
    struct Case {
        const char* name;
        std::int64_t bytes;
        const char* refusal;
    };
    // The limit is inclusive: 1024 * 1024 * 1024 bytes pass and one more is refused. The extension
    // is what follows the last dot, in upper or lower case, so "a.b.Mp4" passes. A name without a
    // dot is compared whole, which is why "mov" passes and "clip" does not.
    const Case cases[] = {
        {"clip.mov", 1073741824, ""},
        {"clip.mov", 1073741825, "视频大于1G，暂不支持上传"},
        {"clip.MOV", 10, ""},
        {"a.b.Mp4", 10, ""},
        {"clip.avi", 10, "暂不支持mov、mp4格式外视频上传"},
        {"mov", 10, ""},
        {"clip", 10, "暂不支持mov、mp4格式外视频上传"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVTMicroLessonViewController::refusalOfVideo(c.name, c.bytes), c.refusal) << c.name << " " << c.bytes;
}

}  // namespace
