// The comment list of the detail screen as it shows while a finger scrolls it and loads
// the next page: voice and text comments, long names and answers, cells reused all along.
// Every row keeps its parts apart and on the row, and rows are divided by one line each.

#include "details/DetailsFixture.h"

#include "details/MVTCommentCell.h"

#include "support/ListScrolling.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <vector>

using namespace platform;
using testing_support::DetailsTest;

namespace {

const std::string kLongName = "Maximilianawolfeschlegelsteinhausen";

Json voiceComment(int id, const std::string& name, int seconds, const std::string& answers = "") {
    Json comment{{"id", id}, {"uid", "2001"}, {"name", name}, {"role", "student"}, {"content", ""},
                 {"attachmentList", Json::array({{{"resModuleId", std::to_string(880000 + id)}, {"duration", seconds}}})},
                 {"createDate", 1767500000}};
    if (!answers.empty()) comment["replyName"] = answers;
    return comment;
}

Json textComment(int id, const std::string& name, const std::string& text, const std::string& answers = "") {
    Json comment{{"id", id}, {"uid", "2002"}, {"name", name}, {"role", "parent"}, {"content", text},
                 {"attachmentList", Json::array()}, {"showTime", "01-04 08:00"}};
    if (!answers.empty()) comment["replyName"] = answers;
    return comment;
}

// One thing a row shows and where, in the row's coordinates.
struct Part {
    std::string what;
    Rect where;
};

// A one-line label shows its text from its left edge, cut at its width.
void addShownText(std::vector<Part>& parts, const std::string& what, const Label& label, const View& row) {
    if (label.isHidden() || label.text().empty()) return;
    const Rect frame = label.convertRectTo(label.bounds(), &row);
    const double width = std::min(TextMeasure::size(label.text(), label.font()).width, frame.width());
    parts.push_back({what, {frame.x(), frame.y(), width, frame.height()}});
}

std::vector<Part> partsOf(const MVTCommentCell& row) {
    std::vector<Part> parts;
    addShownText(parts, "name", *row.namelb(), row);
    addShownText(parts, "answer", *row.whoLabel(), row);
    addShownText(parts, "time", *row.timelb(), row);
    if (!row.videoBtn()->isHidden())
        parts.push_back({"bubble", row.vedioColorView()->convertRectTo(row.vedioColorView()->bounds(), &row)});
    if (!row.commentTextView()->isHidden())
        parts.push_back({"text", row.commentTextView()->convertRectTo(row.commentTextView()->bounds(), &row)});
    return parts;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The thin lines a row draws of its own.
int linesIn(const View& view) {
    int lines = 0;
    for (const auto& child : view.subviews()) {
        if (child->isHidden()) continue;
        if (child->frame().height() <= 1 && !child->backgroundColor().isClear()) ++lines;
        lines += linesIn(*child);
    }
    return lines;
}

class CommentRowsTest : public DetailsTest {
protected:
    static constexpr long long kPost = 903;

    std::vector<std::shared_ptr<MVTCommentCell>> shownRows() {
        // As the screen is drawn: laid out first.
        details->mytableview()->layoutIfNeeded();
        std::vector<std::shared_ptr<MVTCommentCell>> rows;
        for (const auto& view : details->mytableview()->subviews())
            if (auto row = std::dynamic_pointer_cast<MVTCommentCell>(view)) rows.push_back(row);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->frame().y() < b->frame().y(); });
        return rows;
    }

    // What the list shows now, row by row.
    void expectRowsInOrder(const char* when) {
        SCOPED_TRACE(when);
        const auto rows = shownRows();
        ASSERT_FALSE(rows.empty());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const MVTCommentCell& row = *rows[i];
            const std::string name = row.comment().author.name;
            SCOPED_TRACE(name);
            if (i > 0) {
                EXPECT_LE(rows[i - 1]->frame().maxY(), row.frame().y() + 1e-6);
            }
            const double width = row.bounds().width();
            const auto parts = partsOf(row);
            for (std::size_t a = 0; a < parts.size(); ++a) {
                const Rect& r = parts[a].where;
                EXPECT_TRUE(r.minX() >= 0 && r.maxX() <= width && r.minY() >= 0 && r.maxY() <= row.bounds().height() + 1e-6)
                    << parts[a].what << " leaves the row";
                for (std::size_t b = a + 1; b < parts.size(); ++b)
                    EXPECT_FALSE(overlap(r, parts[b].where)) << parts[a].what << " covers " << parts[b].what;
            }
            // The bubble's outline keeps clear of the name's last letter.
            auto part = [&](const std::string& what) {
                for (const auto& p : parts)
                    if (p.what == what) return p.where;
                return Rect();
            };
            if (!row.videoBtn()->isHidden()) {
                EXPECT_GT(part("bubble").minX(), part("name").maxX());
            }
            // One line divides it from the next row: at its foot, across the row.
            EXPECT_EQ(linesIn(row), 1);
            const Rect line = row.downLine()->frame();
            EXPECT_NEAR(line.maxY(), row.bounds().height(), 1e-6);
            EXPECT_LE(line.maxX(), width);
        }
    }
};

TEST_F(CommentRowsTest, RowsKeepTheirPartsApartThroughScrollingAndTheNextPage) {
    Json first = Json::array();
    first.push_back(voiceComment(40, "李明", 5));
    first.push_back(textComment(39, "王老师", "好的"));
    first.push_back(voiceComment(38, kLongName, 75, "王老师"));
    first.push_back(textComment(37, "张三", std::string(120, 'w'), kLongName));
    first.push_back(voiceComment(36, "Alexander", 12, kLongName));
    first.push_back(textComment(35, "赵小红", "", "李明"));
    for (int id = 34; id > 25; --id)
        first.push_back(id % 2 ? voiceComment(id, "学生" + std::to_string(id), id)
                               : textComment(id, "家长" + std::to_string(id), "第 " + std::to_string(id) + " 条"));
    ASSERT_EQ(first.size(), std::size_t(MVTDetailsViewController::kPageSize));
    answerFor(kPost, {{"success", 1}, {"commentCount", "19"}, {"likeCount", "0"}, {"love", "0"}}, first);
    Json record = post(kPost, "有声音的评论");
    record["commentCount"] = "19";
    open(record);
    auto list = details->mytableview();
    expectRowsInOrder("opened");

    // Down to the end and back: rows leave and come back in reused cells.
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, list));
    expectRowsInOrder("scrolled");

    // The next page, loaded from the foot of the list, reloads every row.
    const Json second = Json::array({voiceComment(25, kLongName, 3), textComment(24, "Alexander", "末页", "李明"),
                                     voiceComment(23, "王", 61, "Alexander"), textComment(22, "李明", "最后一条")});
    service().setReply("GET", commentsPath(kPost), sample_service::Reply::json(second));
    for (int stroke = 0; stroke < 50 && list->contentOffset().y < list->maximumContentOffset().y - 1; ++stroke)
        testing_support::strokeList(*driver, list,
                                    -std::clamp(list->maximumContentOffset().y - list->contentOffset().y, 20.0, 300.0));
    expectRowsInOrder("at the end");
    ASSERT_TRUE(driver->tap(details->footerBtn()));
    settle();
    ASSERT_EQ(details->dataArray().size(), 19u);
    expectRowsInOrder("next page");
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, list));
    expectRowsInOrder("next page scrolled");
}

// A comment without text (none, null, or the platform's null texts) shows no text view,
// never the null text itself.
TEST_F(CommentRowsTest, ACommentWithoutTextShowsNoText) {
    struct Case {
        const char* name;
        Json content;
        bool shown;
    };
    const Case cases[] = {
        {"missing", Json(), false},      {"null", Json(nullptr), false}, {"<null>", Json("<null>"), false},
        {"(null)", Json("(null)"), false}, {"empty", Json(""), false},   {"text", Json("你好"), true},
    };
    auto cell = MVTCommentCell::make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json comment = textComment(1, "李明", "");
        if (std::string(c.name) == "missing")
            comment.erase("content");
        else
            comment["content"] = c.content;
        cell->reloadDataWithDic(Post::fromJson(comment), "0");
        EXPECT_EQ(!cell->commentTextView()->isHidden(), c.shown);
    }
}

}  // namespace
