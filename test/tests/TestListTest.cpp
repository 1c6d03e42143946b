// The test list against the sample service (18 course groups): paging, refresh, filters,
// the completion button and the count taken back from the sheet; the search's pages.
#include "TestsFixture.h"

#include "homework/HomeworkReads.h"
#include "homework/HomeworkStore.h"
#include "tests/MVTCourseListViewController.h"
#include "tests/MVTSearchTestViewController.h"
#include "tests/MVTTestCompleteViewController.h"
#include "tests/MVTTestCourseViewController.h"
#include "tests/MVTTestSelectViewController.h"
#include "shell/myTableView.h"
#include "support/ListScrolling.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <atomic>

using namespace testing_support;
using platform::Json;

namespace {

class TestListTest : public HomeworkTest {
protected:
    static constexpr const char* kListPath = "courseExam/2001/list";

    std::shared_ptr<MVTTestCourseViewController> openList() {
        auto list = showRoot(std::make_shared<MVTTestCourseViewController>());
        waitForRequests(listPathFor(), 1, list->view());
        driver->pump();
        return list;
    }
    // A student's list of 15 groups whose page 2 is asked for and held until pageTwo_ is
    // released.
    std::shared_ptr<MVTTestCourseViewController> listWithPageTwoOnItsWay() {
        signIn("student");
        auto list = openList();
        EXPECT_EQ(list->dataArr().size(), 15u);
        pageTwo_ = answerPageLate("services/norvo/courseExam/%@/list", "2");
        list->toGetMoreCourseData();
        EXPECT_TRUE(pumpUntil([&] { return service().requestCount() > 0 && lastPage() == "2"; }));
        return list;
    }
    std::shared_ptr<sample_service::Hold> pageTwo_;
    std::string listPathFor() const {
        return "courseExam/" + MVTAccount::sharedInstance().userId().value_or("") + "/list";
    }
    std::optional<std::string> lastPage() {
        auto request = service().lastRequest("/services/norvo/" + listPathFor());
        return request ? request->queryValue("page") : std::nullopt;
    }
    // The search's groups: 15 on page 1, 3 on page 2, named "<text><page>-<n>".
    static Json searchGroups(const sample_service::RecordedRequest& request) {
        const std::string text = request.queryValue("searchParam").value_or("");
        const std::string page = request.queryValue("page").value_or("");
        Json groups = Json::array();
        for (int i = 0; i < (page == "1" ? 15 : 3); ++i)
            groups.push_back({{"courseName", text + page + "-" + std::to_string(i)},
                              {"examList", Json::array({Json{{"id", std::to_string(i)}, {"examName", "测验"}}})}});
        return groups;
    }
    // The search in test mode presented over a screen, its keyboard up.
    std::shared_ptr<MVTSearchTestViewController> openSearch() {
        showRoot(std::make_shared<ViewViewController>());
        auto search = std::make_shared<MVTSearchTestViewController>();
        search->view()->setTag(MVTSearchTestViewController::kTestMode);
        navigation->presentViewController(search, false);
        advance(0.2);
        driver->pump();
        return search;
    }
    void scrollToEnd(const std::shared_ptr<platform::ScrollView>& table) {
        int strokes = 0;
        do testing_support::strokeList(*driver, table, -300);
        while (++strokes < 40 && table->contentOffset().y < table->maximumContentOffset().y - 1);
    }
};

TEST_F(TestListTest, FifteenGroupsThenPageTwo) {
    signIn("student");
    auto list = openList();
    ASSERT_EQ(list->dataArr().size(), 15u);
    EXPECT_EQ(lastPage(), "1");
    EXPECT_EQ(service().lastRequest("/services/norvo/" + listPathFor())->queryValue("limit"), "15");
    EXPECT_EQ(list->moreBtn()->currentTitle(), "点击加载更多");
    EXPECT_TRUE(list->moreBtn()->isEnabled());
    EXPECT_GE(markUpsides, 1);
    EXPECT_FALSE(MVTAccount::sharedInstance().newExam());

    list->toGetMoreCourseData();
    ASSERT_TRUE(waitForRequests(listPathFor(), 2, list->view()));
    EXPECT_EQ(lastPage(), "2");
    EXPECT_EQ(list->dataArr().size(), 18u);
    EXPECT_EQ(list->moreBtn()->currentTitle(), "已加载全部");
    EXPECT_FALSE(list->moreBtn()->isEnabled());

    // A refresh asks page 1 and holds only what it brought.
    list->reloadTableViewDataSource();
    ASSERT_TRUE(waitForRequests(listPathFor(), 3, list->view()));
    EXPECT_EQ(lastPage(), "1");
    EXPECT_EQ(list->dataArr().size(), 15u);
    EXPECT_TRUE(list->reloading());
    advance(1.0);
    EXPECT_FALSE(list->reloading());
}

TEST_F(TestListTest, AFilterChangeDropsTheReplyOfTheLoadBefore) {
    // The next page is slow; the filter's page 1 overtakes it.
    auto list = listWithPageTwoOnItsWay();
    ASSERT_FALSE(HasFailure());
    const Json math = {{"subjectId", "2"}, {"subjectName", "数学"}};
    list->getLevel(FilterPicks{.subject = FilterChoice::fromJson(FilterChoice::Kind::Subject, math)});
    ASSERT_TRUE(list->mytableview()->tableHeaderView());
    advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return list->dataArr().size() == 6; }));
    // The late page comes and is handled.
    pageTwo_->release();
    ASSERT_TRUE(waitForQuiet());
    ASSERT_EQ(list->dataArr().size(), 6u);
    for (const auto& group : list->dataArr()) EXPECT_NE(group.name.find("数学"), std::string::npos);
    EXPECT_EQ(service().lastRequest("/services/norvo/" + listPathFor())->queryValue("subjectId"), "2");

    // Clearing every filter drops the chips and asks page 1 again.
    list->getLevel(FilterPicks{});
    EXPECT_FALSE(list->mytableview()->tableHeaderView());
    advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return list->dataArr().size() == 15; }));
}

TEST_F(TestListTest, TeacherRowsOpenTheCompletionListOrExplain) {
    signIn("teacher");
    auto list = openList();
    EXPECT_FALSE(list->selectButton()) << "only students filter";
    auto unpublished = MVTStudentTestCell::make("c");
    unpublished->reloaddataWith(Exam::fromJson({{"id", "9"}, {"examName", "未发"}, {"complete", "3"}, {"stdCount", "0"}}), false);
    EXPECT_EQ(unpublished->completeButton()->currentTitle(), "未发布");
    list->showTestCompleteList(*unpublished->completeButton());
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "无答题情况统计");
    platform::AlertView::clearVisible();

    // The same cell filled again carries the new test's values, nothing of the old one.
    unpublished->reloaddataWith(Exam::fromJson({{"id", "10"}, {"examName", "第十"}, {"complete", "3"}, {"stdCount", "40"}}), true);
    EXPECT_EQ(unpublished->completeButton()->currentTitle(), "3个人完成/发布40人");
    EXPECT_EQ(unpublished->completeButton()->accessibilityHint(), "10");
    EXPECT_TRUE(unpublished->bgLine()->isHidden());
    unpublished->reloaddataWith(Exam::fromJson({{"id", "11"}, {"examName", "第十一"}, {"complete", nullptr}, {"stdCount", "40"}}), true);
    EXPECT_TRUE(unpublished->completeButton()->accessibilityHint().empty());
    list->showTestCompleteList(*unpublished->completeButton());
    EXPECT_TRUE(platform::AlertView::topAlert());
    platform::AlertView::clearVisible();

    unpublished->reloaddataWith(Exam::fromJson({{"id", "5101"}, {"examName", "三年级语文单元测验"}, {"complete", "1"}, {"stdCount", "40"}}),
                                true);
    list->showTestCompleteList(*unpublished->completeButton());
    driver->pump();
    auto complete = std::dynamic_pointer_cast<MVTTestCompleteViewController>(top());
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->examId(), "5101");
    EXPECT_EQ(complete->title(), "三年级语文单元测验");
}

// The completion list shows by name the pupils the service names (rows that are no record,
// or name no pupil's id, are none), and a tap on one opens that pupil's sheet; a list answered once another person
// signed in shows nobody, and its overlay goes.
TEST_F(TestListTest, TheCompletionListShowsThePupilsNamedAndOpensTheirSheet) {
    const char* path = "/services/norvo/course/examStds/5101";
    const Json rows = Json::array(
        {{{"uid", "2001"}, {"name", "李明"}}, "2002", nullptr, {{"userId", 2003}, {"name", "张&amp;三"}},
         {{"uid", nullptr}, {"name", "无号"}}, {{"uid", "<null>"}, {"name", nullptr}}, {{"name", "王五"}}});
    for (const bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "answered after another sign-in" : "answered for its user");
        signIn("teacher");
        service().setReply("GET", path, sample_service::Reply::json(rows));
        sample_service::Fault late(sample_service::Fault::Outcome::Answer, 0, 1);
        late.hold = std::make_shared<sample_service::Hold>();
        service().setFault("GET", "services/norvo/course/examStds/%@", late);
        auto complete = std::make_shared<MVTTestCompleteViewController>();
        complete->setExamId("5101");
        complete->setTitleStr("三年级语文单元测验");
        showPushed(complete);
        if (switched) signIn("student");
        late.hold->release();
        ASSERT_TRUE(waitForRequests("course/examStds/5101", 1, complete->view()));
        ASSERT_TRUE(waitForReplies());
        driver->pump();
        const auto texts = driver->visibleTexts();
        const bool shown = std::find(texts.begin(), texts.end(), "李明") != texts.end();
        EXPECT_EQ(shown, !switched);
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "张&三") != texts.end(), !switched);
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "无号"), texts.end());
        EXPECT_EQ(complete->completeList()->visibleCells().size(), switched ? 0u : 2u);
        if (!switched) {
            ASSERT_TRUE(driver->tapText("张&三"));
            driver->settle();
            auto sheet = std::dynamic_pointer_cast<MVTCourseListViewController>(top());
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->stdId(), "2003");
            EXPECT_EQ(sheet->examId(), "5101");
        }
        service().clearRequests();
    }
}

// A completion count is shown only as a count: one of another kind (true, a list, text that
// is no whole number) shows as none, never as it came, and the button then carries nothing.
TEST_F(TestListTest, ACountOfAnotherKindShowsAsNone) {
    struct Case {
        Json complete;
        const char* student;  // the count a student sees; "" none
        const char* teacher;  // the button's title
        bool carries;         // the button carries the test's id
    };
    const Case cases[] = {
        {"12", "12", "12个人完成/发布40人", true},
        {7, "7", "7个人完成/发布40人", true},
        {" 3 ", "3", "3个人完成/发布40人", true},
        {"0", "0", "0个人完成/发布40人", false},
        {true, "", "0个人完成/发布40人", false},
        {Json::array({3}), "", "0个人完成/发布40人", false},
        {Json{{"n", 3}}, "", "0个人完成/发布40人", false},
        {"3人", "", "0个人完成/发布40人", false},
        {"2.5", "", "0个人完成/发布40人", false},
        {-1, "", "0个人完成/发布40人", false},
        {"<null>", "", "0个人完成/发布40人", false},
    };
    for (const char* role : {"student", "teacher"}) {
        signIn(role);
        auto cell = MVTStudentTestCell::make("c");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(role) + " " + c.complete.dump());
            cell->reloaddataWith(Exam::fromJson({{"id", "10"}, {"examName", "第十"}, {"complete", c.complete}, {"stdCount", "40"}}), false);
            if (std::string(role) == "student") {
                EXPECT_EQ(cell->countLa()->isHidden(), std::string(c.student).empty());
                EXPECT_EQ(cell->personLa()->isHidden(), std::string(c.student).empty());
                if (!cell->countLa()->isHidden()) {
                    EXPECT_EQ(cell->countLa()->text(), c.student);
                }
            } else {
                EXPECT_EQ(cell->completeButton()->currentTitle(), c.teacher);
                EXPECT_EQ(cell->completeButton()->accessibilityHint(), c.carries ? "10" : "");
            }
        }
    }
}

TEST_F(TestListTest, ACompletedTestCountsOneMoreOnItsRowOnly) {
    signIn("student");
    auto list = openList();
    list->didSelectRowAtIndexPath(*list->mytableview(), platform::IndexPath::forRow(1, 0));
    driver->pump();
    auto sheet = std::dynamic_pointer_cast<MVTCourseListViewController>(top());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->view()->tag(), 1);
    EXPECT_EQ(sheet->whereShow(), "homeView");
    EXPECT_EQ(sheet->examId(), list->dataArr()[0].exams[1].id);
    const std::vector<ExamGroup> before = list->dataArr();
    const long long complete = before[0].exams[1].completed.value_or(0);
    list->updateCompletePerson(sheet->examId());
    EXPECT_EQ(list->dataArr()[0].exams[1].completed, complete + 1);
    EXPECT_EQ(list->dataArr()[0].exams[1].raw["complete"], std::to_string(complete + 1)) << "a later page merges into it";
    EXPECT_EQ(list->dataArr()[0].exams[0].raw, before[0].exams[0].raw);

    // A searched test opens 0.3 s later with tag 0.
    const Exam test = list->dataArr()[2].exams[0];
    list->toGotoDidSearchedExamWith(test);
    EXPECT_EQ(list->view()->tag(), 0);
    advance(0.3);
    driver->pump();
    auto searched = std::dynamic_pointer_cast<MVTCourseListViewController>(top());
    ASSERT_TRUE(searched && searched != sheet);
    EXPECT_EQ(searched->view()->tag(), 0);
}

// A test completed while the next page is on its way keeps its count once the page is in.
TEST_F(TestListTest, ACountGrownWhileAPageLoadsStaysOnceThePageIsIn) {
    auto list = listWithPageTwoOnItsWay();
    ASSERT_FALSE(HasFailure());
    const Exam counted = list->dataArr()[0].exams[1];
    list->updateCompletePerson(counted.id);
    pageTwo_->release();
    ASSERT_TRUE(pumpUntil([&] { return list->dataArr().size() == 18; }));
    EXPECT_EQ(list->dataArr()[0].exams[1].id, counted.id);
    EXPECT_EQ(list->dataArr()[0].exams[1].completed, counted.completed.value_or(0) + 1);
}

TEST_F(TestListTest, PickerMatchesAndHandsBackChoices) {
    signIn("student");
    struct Taken : MVTTestSelectViewDelegate {
        std::vector<std::optional<FilterChoice>> got;
        void getLevel(const FilterPicks& picks) override { got = {picks.level, picks.subject, picks.third}; }
    };
    auto taken = std::make_shared<Taken>();
    auto picker = std::make_shared<MVTTestSelectViewController>();
    const Json grade = {{"levelId", "1"}, {"grade", "4"}, {"levelGradeName", "四年级"}, {"mine", true}};
    const Json teacher = {{"teacherId", "1001"}, {"authorName", "王老师"}};
    picker->setDelegate(taken);
    picker->setWhereFrom("test");
    picker->setPicks({.level = FilterChoice::fromJson(FilterChoice::Kind::Level, grade),
                      .third = FilterChoice::fromJson(FilterChoice::Kind::Teacher, teacher)});
    showPushed(picker);
    ASSERT_TRUE(pumpUntil([&] { return picker->mytableview() != nullptr; }));
    ASSERT_EQ(picker->dataArr().size(), 6u);
    int marked = -1;
    for (int row = 0; row < 6; ++row) {
        auto cell = picker->cellForRowAtIndexPath(*picker->mytableview(), platform::IndexPath::forRow(row, 0));
        if (cell->accessoryType() == platform::TableViewCellAccessoryType::Checkmark) marked = row;
    }
    EXPECT_EQ(marked, 1) << "四年级 matches by levelId and grade";
    // Tapping the marked grade clears it; a subject is chosen; "完成" hands back both and
    // the untouched teacher as it came.
    picker->didSelectRowAtIndexPath(*picker->mytableview(), platform::IndexPath::forRow(1, 0));
    picker->toSelect(*std::static_pointer_cast<platform::Button>(picker->segView()->subviews()[1]));
    picker->didSelectRowAtIndexPath(*picker->mytableview(), platform::IndexPath::forRow(2, 0));
    picker->toDone();
    ASSERT_EQ(taken->got.size(), 3u);
    EXPECT_FALSE(taken->got[0]);
    ASSERT_TRUE(taken->got[1] && taken->got[2]);
    EXPECT_EQ(taken->got[1]->name, "英语");
    EXPECT_EQ(taken->got[2]->raw, teacher);

    // A mode without a service path asks nothing and hands back what it was given.
    auto unknown = std::make_shared<MVTTestSelectViewController>();
    unknown->setWhereFrom("micropen");
    unknown->setDelegate(taken);
    unknown->setPicks({.level = FilterChoice::fromJson(FilterChoice::Kind::Level, grade)});
    const std::size_t before = service().requestCount();
    showPushed(unknown);
    driver->pump();
    EXPECT_EQ(service().requestCount(), before);
    unknown->toDone();
    ASSERT_TRUE(taken->got[0]);
    EXPECT_EQ(taken->got[0]->raw, grade);
}

// The search: typed text and Return ask page 1; the footer asks page 2 and adds its groups
// below; a second search asks page 1 again and shows only its own groups.
TEST_F(TestListTest, ASearchPagesOnAndASecondSearchStartsAgain) {
    signIn("student");
    service().route("GET", "services/norvo/courseExam/%@/list", [](const sample_service::RecordedRequest& request) {
        return sample_service::Reply::json(searchGroups(request));
    });
    auto search = openSearch();
    auto shown = [&](const std::string& text) {
        auto view = driver->byText(text);
        return view && platform::UiDriver::isOnScreen(*view);
    };
    auto table = search->mytableview();

    ASSERT_TRUE(driver->type("语文\n"));
    ASSERT_TRUE(waitForRequests(listPathFor(), 1, search->view()));
    driver->settle();
    EXPECT_EQ(lastPage(), "1");
    EXPECT_EQ(table->numberOfSections(), 15);
    EXPECT_TRUE(shown("语文1-0"));
    scrollToEnd(table);
    ASSERT_TRUE(driver->tapText("点击加载更多"));
    ASSERT_TRUE(waitForRequests(listPathFor(), 2, search->view()));
    driver->settle();
    EXPECT_EQ(lastPage(), "2");
    EXPECT_EQ(service().lastRequest("/services/norvo/" + listPathFor())->queryValue("searchParam"), "语文");
    EXPECT_EQ(table->numberOfSections(), 18);
    scrollToEnd(table);
    EXPECT_TRUE(shown("语文2-2"));
    EXPECT_TRUE(shown("已加载全部"));

    ASSERT_TRUE(driver->tap(search->seaBar()->searchField()));
    ASSERT_TRUE(driver->type("\b\b数学\n"));
    ASSERT_TRUE(waitForRequests(listPathFor(), 3, search->view()));
    driver->settle();
    EXPECT_EQ(lastPage(), "1");
    EXPECT_EQ(service().lastRequest("/services/norvo/" + listPathFor())->queryValue("searchParam"), "数学");
    EXPECT_EQ(table->numberOfSections(), 15);
    auto header = driver->byTextContaining("数学1-");
    EXPECT_TRUE(header && platform::UiDriver::isOnScreen(*header));
    EXPECT_FALSE(driver->byTextContaining("语文"));
}

// A second search that fails leaves the first one's groups in place and offers to load
// again; the tap asks the new search's page 1 and shows only its groups.
TEST_F(TestListTest, AFailedSearchIsAskedAgainFromItsFirstPage) {
    signIn("student");
    auto failures = std::make_shared<std::atomic<int>>(0);
    service().route("GET", "services/norvo/courseExam/%@/list", [failures](const sample_service::RecordedRequest& request) {
        const std::string text = request.queryValue("searchParam").value_or("");
        if (text == "数学" && ++*failures == 1) return sample_service::Reply::text("busy", "text/plain", 503);
        return sample_service::Reply::json(searchGroups(request));
    });
    auto search = openSearch();
    auto table = search->mytableview();

    ASSERT_TRUE(driver->type("语文\n"));
    ASSERT_TRUE(waitForRequests(listPathFor(), 1, search->view()));
    ASSERT_TRUE(driver->tap(search->seaBar()->searchField()));
    ASSERT_TRUE(driver->type("\b\b数学\n"));
    ASSERT_TRUE(waitForRequests(listPathFor(), 2, search->view()));
    driver->settle();
    EXPECT_EQ(table->numberOfSections(), 15);
    scrollToEnd(table);
    ASSERT_TRUE(driver->tapText("点击加载更多"));
    ASSERT_TRUE(waitForRequests(listPathFor(), 3, search->view()));
    driver->settle();
    const auto again = service().lastRequest("/services/norvo/" + listPathFor());
    EXPECT_EQ(again->queryValue("searchParam"), "数学");
    EXPECT_EQ(again->queryValue("page"), "1");
    EXPECT_EQ(table->numberOfSections(), 15);
    EXPECT_TRUE(driver->byTextContaining("数学1-"));
    EXPECT_FALSE(driver->byTextContaining("语文"));
}

std::vector<std::string> namesOf(const ExamGroupList& list) {
    std::vector<std::string> names;
    for (const auto& group : list.groups()) names.push_back(group.name);
    return names;
}

TEST(ExamPagesTest, TheFirstPageTakesTheGroupsPlaceAndAFurtherOneComesAfterThem) {
    auto& store = HomeworkStore::shared();
    const auto group = [](const std::string& name, const Json& examId) {
        return Json{{"courseName", name}, {"examList", Json::array({{{"id", examId}, {"examName", "测验"}}})}};
    };
    auto list = HomeworkReads::makeExamList();
    // A group whose tests all lack an id is none; the reply counts it all the same.
    auto taken = store.takeExamPage(*list, Json::array({group("语文", "1"), group("无", nullptr), group("数学", "2")}),
                                    false, true);
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(taken.received, 3u);
    EXPECT_TRUE(taken.change.whole());
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"语文", "数学"}));

    // A group names no id: one of the same name on a further page is a group of its own.
    taken = store.takeExamPage(*list, Json::array({group("语文", "3")}), false, false);
    EXPECT_TRUE(taken.change.whole());
    EXPECT_EQ(taken.added, 1u);
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"语文", "数学", "语文"}));

    // What is no page of the list leaves it as it was.
    const struct {
        Json reply;
        bool lessons;
    } noPages[] = {
        {nullptr, false},
        {Json{{"success", false}}, false},
        {Json{{"examList", Json::array()}}, false},
        {Json::array({group("无", nullptr)}), false},
        {Json::array({{{"courseName", "微课"}, {"resList", Json::array({{{"id", nullptr}}})}}}), true},
    };
    for (const auto& c : noPages) {
        SCOPED_TRACE(c.reply.dump());
        for (bool firstPage : {true, false}) {
            taken = store.takeExamPage(*list, c.reply, c.lessons, firstPage);
            EXPECT_FALSE(taken.taken);
            EXPECT_FALSE(taken.change.any());
            EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"语文", "数学", "语文"}));
        }
    }

    // The lesson search's groups are known by their lessons.
    taken = store.takeExamPage(
        *list, Json::array({{{"courseName", "微课"}, {"resList", Json::array({{{"id", "7"}, {"resName", "第一课"}}})}}}),
        true, true);
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"微课"}));
    ASSERT_EQ(list->groups()[0].lessons.size(), 1u);

    // An empty first page empties the list.
    taken = store.takeExamPage(*list, Json::array(), false, true);
    EXPECT_TRUE(taken.taken);
    EXPECT_TRUE(taken.change.whole());
    EXPECT_TRUE(list->groups().empty());
}

}  // namespace
