// The question cell: answering each kind through its controls, the submitted and teacher
// views, and the pictures inside question texts.
#include "TestsFixture.h"

#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LazyImageView.h"

#include <filesystem>

using namespace testing_support;
using platform::Json;

namespace {

// Three underscores mark three blanks, one for each entry of the answer list.
Json fillInQuestion() {
    return {{"id", "q3"},
            {"questionType", 3},
            {"questionTitle", "<p>床前明月光，疑是_霜。举头望_，低头思_。</p>"},
            {"answer", Json::array({{{"text", "地上"}}, {{"text", "明月"}}, {{"text", "故乡"}}})}};
}

// The answer list gives the right order, A, B, C. The cell opens with the items the other way
// round, so one swap of the two ends solves it.
Json matchingQuestion() {
    return {{"id", "q4"},
            {"questionType", 4},
            {"questionTitle", "连线"},
            {"options", Json::array({{{"text", "1"}, {"value", "A"}}, {{"text", "2"}, {"value", "B"}},
                                     {{"text", "3"}, {"value", "C"}}})},
            {"answer", Json::array({{{"text", "A"}}, {{"text", "B"}}, {{"text", "C"}}})}};
}

TEST_F(QuestionCellTest, ThreeBlanksAndReturnGiveTheirValuesInOrder) {
    auto cell = fill(fillInQuestion());
    const auto& fields = cell->fieldArr();
    ASSERT_EQ(fields.size(), 3u);
    // The fields sit at their placeholders in reading order.
    platform::Point last{-1, -1};
    // A field more than 1 point lower is on a new line; within 1 point it is on the same line and
    // must lie further right. The start at -1, -1 lets a first field at 0, 0 pass: its y is within
    // 1 and its x is greater.
    for (const auto& field : fields) {
        const platform::Point at = field->convertPointTo({0, 0}, nullptr);
        EXPECT_TRUE(at.y > last.y + 1 || (std::abs(at.y - last.y) <= 1 && at.x > last.x)) << at.x << "," << at.y;
        last = at;
    }
    const char* typed[] = {"地上", "明月", "故乡"};
    // Fills two of the three blanks, so that Return meets an unfinished answer first.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(driver->tap(fields[std::size_t(i)]));
        driver->type(typed[i]);
    }
    driver->type("\n");
    EXPECT_TRUE(sheet->sent.empty()) << "two blanks filled send nothing";
    EXPECT_EQ(sheet->doneButtonHides, 2);

    // With the last blank filled the same key sends the whole answer as one record.
    ASSERT_TRUE(driver->tap(fields[2]));
    driver->type(typed[2]);
    driver->type("\n");
    ASSERT_EQ(sheet->sent.size(), 1u);
    const Json& record = sheet->sent[0].first;
    EXPECT_EQ(record["id"], "q3");
    EXPECT_EQ(record["success"], "1");
    ASSERT_EQ(record["answer"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Blanks are numbered as text from "0", while the entries of a matching answer are
        // numbered from "1".
        EXPECT_EQ(record["answer"][std::size_t(i)]["value"], std::to_string(i));
        EXPECT_EQ(record["answer"][std::size_t(i)]["text"], typed[i]);
    }
}

TEST_F(QuestionCellTest, DraggingCBAIntoABCJudgesOnce) {
    auto cell = fill(matchingQuestion());
    auto list = cell->liteSelectView();
    ASSERT_TRUE(list);
    // Reads the list anew at each call, so the same lambda serves before and after the drag.
    auto shownTexts = [&list] {
        std::vector<std::string> texts;
        for (const auto& entry : list->dataList()) texts.push_back(entry.text);
        return texts;
    };
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"C", "B", "A"}));
    // Points 10 inside the upper and lower edge hit the first and the last item; if both gave the
    // same one, the drag would have nothing to swap.
    auto top = list->getStartSelectedItem({10, 10});
    auto bottom = list->getStartSelectedItem({10, list->bounds().height() - 10});
    ASSERT_TRUE(top && bottom && top != bottom);
    // A point on the border between two items picks the upper one.
    EXPECT_EQ(list->getStartSelectedItem({10, double(list->itemH() + 5)})->tag(), MVTItemChangeView::kHolderTag);

    // Both centres are converted out of their items' own coordinates, since the driver needs one
    // common space for the two ends of the drag.
    const platform::Point from = top->convertPointTo(platform::Point{top->bounds().midX(), top->bounds().midY()}, nullptr);
    const platform::Point to = bottom->convertPointTo(platform::Point{bottom->bounds().midX(), bottom->bounds().midY()}, nullptr);
    driver->drag(from, to);
    driver->pump();
    // The two ends change places and the middle stays: C, B, A becomes A, B, C.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(list->isDone());
    // One drag gives one record, however many moves it was made of.
    ASSERT_EQ(sheet->sent.size(), 1u);
    EXPECT_EQ(sheet->sent[0].first["success"], "1");
    EXPECT_EQ(sheet->sent[0].first["answer"][2]["value"], "3");
    // Scrolling stopped for the drag and came back after it.
    ASSERT_FALSE(sheet->scrolling.empty());
    EXPECT_FALSE(sheet->scrolling.front());
    EXPECT_TRUE(sheet->scrolling.back());
    // Tags follow positions.
    for (int b = 0; b < 3; ++b) {
        // Items repeat every itemH + 5, so the point is 10 below the top of item b. With an item
        // height of 40 the points would be at 10, 55 and 100.
        auto holder = list->getStartSelectedItem({10, b * (list->itemH() + 5.0) + 10});
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->tag(), MVTItemChangeView::kHolderTag + b);
    }
}

// Each tap judges the choice as it then stands, so there is a record for each tap that leaves
// something ticked.
TEST_F(QuestionCellTest, ChoicesAreJudgedAtEveryTap) {
    Json question = {{"id", "q1"},
                     {"questionType", 1},
                     {"questionTitle", "多选"},
                     {"options", Json::array({{{"text", "甲"}}, {{"text", "乙"}}, {{"text", "丙"}}})},
                     {"answer", "0|2"}};
    auto cell = fill(question);
    ASSERT_EQ(cell->allBtnArr().size(), 3u);
    driver->tap(cell->allBtnArr()[2]);
    driver->tap(cell->allBtnArr()[0]);
    ASSERT_EQ(sheet->sent.size(), 2u);
    // The answer lists the choices in the order they were ticked, 2 before 0, and is still right
    // for "0|2": order does not count.
    EXPECT_EQ(sheet->sent[1].first["answer"], "2|0");
    EXPECT_EQ(sheet->sent[1].first["success"], "1");
    // Ticking off 0 leaves 2 chosen, so nothing is withdrawn yet. Ticking off 2 empties the
    // choice, and that withdraws the record, once.
    driver->tap(cell->allBtnArr()[0]);
    driver->tap(cell->allBtnArr()[2]);
    EXPECT_EQ(sheet->withdrawn, std::vector<int>{0});
}

TEST_F(QuestionCellTest, TeacherSeesRightAnswersLockedWithStatistics) {
    // No statistics means 0% together with no faults. With 3 faults the same 0% is a real figure
    // and is shown. The fault count may come as a number or as text.
    const struct {
        const char* percent;
        Json faults;
        const char* line;
    } cases[] = {
        {"0%", 0, "暂无答题统计"},
        {"0%", 3, "正确率: 0% 错误人数: 3人"},
        {"75%", "1", "正确率: 75% 错误人数: 1人"},
    };
    for (const auto& c : cases) {
        // The analysis "<null>" has no value, so the box below holds the right answer and nothing
        // more.
        Json question = {{"id", "q5"},           {"questionType", 5},     {"options", "判断"},
                         {"answer", "1"},        {"faultCount", c.faults}, {"correctPercent", c.percent},
                         {"analysis", "<null>"}};
        auto cell = fill(question, "teacher");
        ASSERT_TRUE(cell->statisticsLabel());
        EXPECT_EQ(cell->statisticsLabel()->text(), c.line);
        EXPECT_TRUE(cell->didSubmit());
        // The first button is the one for "1", selected although no student answer is given.
        EXPECT_TRUE(cell->allBtnArr()[0]->isSelected());
        EXPECT_FALSE(cell->allBtnArr()[0]->isUserInteractionEnabled());
        EXPECT_FALSE(cell->resultLabel());
        // No verdict: the analysis box names the right answer.
        ASSERT_TRUE(cell->analysisView());
        EXPECT_EQ(cell->analysisView()->displayedText(), "答案：正确");
        // A tap on the other button must not record anything while the cell is locked.
        driver->tap(cell->allBtnArr()[1]);
        EXPECT_TRUE(sheet->sent.empty());
    }
}

// Verdict 2 is the one judging gives to free answers, which are neither right nor wrong; hence the
// wording of the result label.
TEST_F(QuestionCellTest, SubmittedAnswerIsMarkedAndLocked) {
    Json question = {{"id", "q2"},       {"questionType", 2}, {"options", "写一句话"},
                     {"answer", "随意"}, {"stdAnswer", "春天来了"}, {"success", 2}};
    auto cell = fill(question);
    ASSERT_TRUE(cell->resultLabel());
    EXPECT_EQ(cell->resultLabel()->text(), "[合理即可]");
    EXPECT_EQ(cell->answerTextView()->text(), "春天来了");
    EXPECT_FALSE(cell->analysisView()) << "a free answer with a verdict and no analysis shows no box";
}

// A stored answer without a value (null, "<null>", "(null)") is no answer: the question
// opens to be answered, with no verdict and without the right answer.
TEST_F(QuestionCellTest, AnAnswerWithoutAValueLeavesTheQuestionOpen) {
    for (const Json& none : {Json(nullptr), Json("<null>"), Json("(null)")}) {
        // Names the value in a failure message, as the three rounds run the same checks.
        SCOPED_TRACE(none.dump());
        // The verdict "0" and the analysis are there on purpose: without an answer neither may
        // show, since the analysis would give the solution away.
        Json question = {{"id", "q6"},  {"questionType", 0}, {"questionTitle", "单选"},
                         {"options", Json::array({{{"text", "甲"}}, {{"text", "乙"}}})},
                         {"answer", "1"}, {"stdAnswer", none}, {"success", "0"}, {"analysis", "乙是对的"}};
        auto cell = fill(question);
        EXPECT_FALSE(cell->didSubmit());
        // The text after << is evaluated only when the check fails, so an absent label is not read
        // in the good case.
        EXPECT_FALSE(cell->resultLabel()) << cell->resultLabel()->text();
        EXPECT_FALSE(cell->analysisView());
        ASSERT_EQ(cell->allBtnArr().size(), 2u);
        EXPECT_FALSE(cell->allBtnArr()[1]->isSelected()) << "the right answer shows";
        EXPECT_TRUE(cell->allBtnArr()[0]->isUserInteractionEnabled());
        // It is answered as any open question is.
        driver->tap(cell->allBtnArr()[1]);
        ASSERT_EQ(sheet->sent.size(), 1u);
        EXPECT_EQ(sheet->sent[0].first["success"], "1");
        // The rounds share one sheet; without this the next one would find two records instead of
        // one.
        sheet->sent.clear();
    }
}

TEST_F(QuestionCellTest, OddQuestionsStillLayOut) {
    // An unknown kind, a fill-in answer that is no list, a matching question with null options and
    // an object as its answer, a single choice with null options and an empty array as the stored
    // answer, and a question with no fields at all.
    const Json odd[] = {
        {{"id", "x"}, {"questionType", 9}, {"questionTitle", "?"}},
        {{"id", "y"}, {"questionType", 3}, {"questionTitle", "_"}, {"answer", "not a list"}},
        {{"id", "z"}, {"questionType", 4}, {"options", nullptr}, {"answer", Json::object()}},
        {{"id", "w"}, {"questionType", 0}, {"options", nullptr}, {"answer", "1"}, {"stdAnswer", Json::array()}},
        Json::object(),
    };
    for (const auto& question : odd) {
        auto cell = fill(question);
        EXPECT_GT(cell->frame().height(), 30) << question.dump();
        // Asks for the answer directly, although nothing was answered, to show that this neither
        // fails nor sends a record.
        cell->toCheckDoneAndGetAnswer();
    }
    EXPECT_TRUE(sheet->sent.empty());
}

TEST_F(QuestionCellTest, FormulaPictureIsFetchedOnceThenReadFromItsFile) {
    const std::string address = baseUrl() + "img_src/formula-1.png";
    Json question = {{"id", "f"},
                     {"questionType", 0},
                     {"questionTitle", "<p>算一算<img src=\"" + address + "\" width=\"120\" height=\"40\"></p>"},
                     {"options", Json::array({{{"text", "1"}}})},
                     {"answer", "0"}};
    // The file is named after the part of the address that follows the image folder, between a
    // fixed prefix and a further ".png". A formula with the same name is thus read from the same
    // file.
    const auto cached = platform::Paths::documentsDirectory() / "gongshiformula-1.png.png";
    // Counts by exact path over all requests so far, so the result can be compared at several
    // points.
    auto fetches = [&] {
        std::size_t count = 0;
        for (const auto& r : service().requests())
            if (r.path == "/img_src/formula-1.png") ++count;
        return count;
    };
    auto first = fill(question);
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(cached); }));
    EXPECT_EQ(fetches(), 1u);
    auto request = service().lastRequest("/img_src/formula-1.png");
    ASSERT_TRUE(request);
    // The address in the question has no token; it is added when the picture is fetched.
    EXPECT_TRUE(request->queryValue("token").has_value());

    // The same question in a new cell on another row. The pump gives a second fetch the chance to
    // start before the count is checked.
    auto second = fill(question, "student", 1);
    driver->pump();
    EXPECT_EQ(fetches(), 1u);
    // Both cells show a picture with this address, so the search is limited to what lies inside
    // the second one.
    auto picture = driver->find([&](const platform::View& v) {
        return v.accessibilityValue() == address && dynamic_cast<const platform::LazyImageView*>(&v) &&
               v.isDescendantOf(second.get());
    });
    ASSERT_TRUE(picture);
    // Read from its file off the main thread.
    EXPECT_TRUE(pumpUntil([&] { return std::static_pointer_cast<platform::LazyImageView>(picture)->image() != nullptr; }));
    // Checked again once the image is there: it came from the file, not from a late request.
    EXPECT_EQ(fetches(), 1u);
}

// Until its picture arrives a formula keeps its place as a grey box (and keeps it when the
// picture never comes).
TEST_F(QuestionCellTest, AFormulaShowsAGreyBoxUntilItsPictureArrives) {
    const std::string address = baseUrl() + "img_src/never.png";
    // The route answers 404, so the request is made and ends, but no picture comes.
    service().route("GET", "img_src/never.png", [](const sample_service::RecordedRequest&) {
        return sample_service::Reply::text("", "text/plain", 404);
    });
    Json question = {{"id", "g"},
                     {"questionType", 0},
                     {"questionTitle", "<p>算一算<img src=\"" + address + "\" width=\"120\" height=\"40\"></p>"},
                     {"options", Json::array({{{"text", "1"}}})},
                     {"answer", "0"}};
    auto cell = fill(question);
    // Waiting for the request first makes sure that settle() runs after the failed fetch has
    // begun, and that the grey box is not just the state before it.
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("/img_src/never.png").has_value(); }));
    driver->settle();
    auto picture = driver->find([&](const platform::View& v) {
        return v.accessibilityValue() == address && v.isDescendantOf(cell.get());
    });
    ASSERT_TRUE(picture);
    // The view keeps its place with no image in it, and its background is what makes the box
    // visible.
    EXPECT_FALSE(std::static_pointer_cast<platform::LazyImageView>(picture)->image());
    EXPECT_EQ(picture->backgroundColor(), platform::Color::white(0.961));
}

}  // namespace
