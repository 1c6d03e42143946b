// The timeline row: its height by what the post holds, the date column, the text's markup
// and the vote panel.

#include "SpaceFixture.h"

#include "me/MVTTimeSpaceCell.h"
#include "me/MVTTimeWork.h"

#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Label.h"

#include <functional>

using namespace platform;
using testing_support::SpaceTest;

namespace {

// What a row reports.
class RecordingCellDelegate : public MVTTimeSpaceCellDelegate {
public:
    // The callbacks append to their lists, except the picture one, so a test can compare the whole
    // run of calls and a report sent twice shows up as an extra entry.
    void sendLinkWith(const std::string& url, const std::string&) override { links.push_back(url); }
    void toDownLoadAudioWith(const std::string& id, int) override { downloads.push_back(id); }
    void toDownLoadAttachWith(const std::string& id, const std::string&, const std::string&) override {
        files.push_back(id);
    }
    // Folded into one string so that a single comparison covers the four values: post 510, vote
    // 7101, answer 2 from row 3 becomes "510/7101/2/3".
    void toSendVoteWith(const std::string& postId, const std::string& voteId, const std::string& answers,
                        int row) override {
        votes.push_back(postId + "/" + voteId + "/" + answers + "/" + std::to_string(row));
    }
    void toRefreshVoteWith(const std::string&, const std::string& voteId, int) override { refreshes.push_back(voteId); }
    // The list is replaced instead of extended: `shown` holds the pictures of the latest tap, in
    // the order the row handed them over.
    void showImage(const std::vector<Attachment>& pictures, int) override {
        shown.clear();
        for (const auto& picture : pictures) shown.push_back(picture.resourceId);
    }
    // A missing id is kept as the word "none", so a call without an id still leaves an entry and
    // differs from no call at all.
    void playRecord(const std::optional<std::string>& id, int) override { plays.push_back(id.value_or("none")); }

    std::vector<std::string> links, downloads, files, votes, refreshes, plays, shown;
};

// 2026-01-05 08:00:00 UTC is 16:00 in Shanghai; its local midnight is 16:00 UTC the day before.
constexpr double kNow = 1767600000.0;
// 57600 seconds, sixteen hours, before `kNow`. The date tests step over the borders between days
// by adding to or subtracting from this value.
constexpr double kMidnight = 1767542400.0;

// The same number serves as the picture's own id and as its module id, so an expected resource id
// can be written down without regard to which of the two is read.
Json picture(int id) { return {{"id", id}, {"type", "image"}, {"resModuleId", id}}; }

// Builds rows under a pinned clock and a pinned random source. Without the first, "today" would
// move with the day the test runs; without the second, the dot's colour would differ from run to
// run.
class TimeSpaceCellTest : public SpaceTest {
protected:
    void SetUp() override {
        SpaceTest::SetUp();
        clock_->set(kNow);
        // Answers 2 whatever argument it is given. It has to be in place before a row is made,
        // since the date test reads the dot's colour straight from the finished row.
        MVTTimeSpaceCell::setRandomSource([](int) { return 2; });
    }
    void TearDown() override {
        // The source is set on the class and not on one row, so it would outlive this test. An
        // empty function takes it back out before the base fixture is torn down.
        MVTTimeSpaceCell::setRandomSource({});
        SpaceTest::TearDown();
    }
    // Makes a row from a post as the service would send it. A post without a dateline gets one a
    // minute before `kNow`, so it counts as today. `firstOfDay` decides whether the row sees a row
    // above it from another day.
    std::shared_ptr<MVTTimeSpaceCell> row(Json post, bool firstOfDay = false) {
        if (!post.contains("dateline")) post["dateline"] = kNow - 60;
        const Post read = Post::fromJson(post);
        std::optional<std::string> previous;
        // The row above is given this post's own time, which makes both the same day and drops the
        // date column. Left empty, the row stands as the first of its day and draws the column.
        if (!firstOfDay) previous = read.time;
        // The 3 is the row's index. It comes back as the last part of the recorded votes, which is
        // how the vote tests see that the index is passed through.
        return MVTTimeSpaceCell::make(read, previous, 3, delegate);
    }
    std::shared_ptr<RecordingCellDelegate> delegate = std::make_shared<RecordingCellDelegate>();
};

// The first two cases set the base: an empty row is 19 high, and the date column raises it to 49.
// Read the other heights against 19: one voice adds 35, a lesson 95, a deleted forward 45. A
// change to the base moves the whole table.
TEST_F(TimeSpaceCellTest, RowHeightsFollowWhatThePostHolds) {
    const Json file = {{"type", "doc"}, {"name", "通知"}, {"resModuleId", 880005}};
    const Json voice = {{"type", "audio"}, {"resModuleId", 880001}, {"duration", 1}};
    const Json lesson = {{"courseName", "语文"}, {"lessonName", "春晓"}};
    struct Case {
        const char* what;
        Json post;
        bool firstOfDay;
        double height;
    } cases[] = {
        {"nothing in it", Json::object(), false, 19},
        {"nothing, first of its day", Json::object(), true, 49},
        {"a text beside pictures is cut to 60", {{"content", "一段很长很长的文字</br>第二行</br>第三行"}, {"attachments", {picture(881001)}}}, false, 99},
        {"one voice", {{"attachments", {voice}}}, false, 54},
        {"two files", {{"attachments", {file, file}}}, false, 134},
        {"a lesson", {{"lesson", lesson}}, false, 114},
        {"a deleted forward", {{"type", "share"}, {"share", Json::object()}}, false, 64},
        {"a forward with one picture", {{"type", "share"}, {"share", {{"name", "李明"}}}, {"attachments", {picture(881001)}}}, false, 119},
        {"a forward with two pictures", {{"type", "share"}, {"share", {{"name", "李明"}}}, {"attachments", {picture(881001), picture(881002)}}}, false, 134},
        {"a forward's notice", {{"type", "share"}, {"share", {{"none", "原动态已被删除"}, {"content", nullptr}}}}, false, 64},
    };
    // The row is built anew for each case and its frame is read at once, so the height has to be
    // settled by `make` without a layout pass.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(row(c.post, c.firstOfDay)->frame().height(), c.height) << c.what;
}

// The cases sit on both sides of each border. Midnight and 86399 seconds later are the first and
// last second of today; one second before midnight is yesterday, and so is a full 86400 before it.
// One second more falls on 3 January, which reads "1-03": no zero before the month, but one before
// the day.
TEST_F(TimeSpaceCellTest, DateColumnSaysTodayYesterdayOrMonthAndDay) {
    struct Case {
        double dateline;
        const char* text;
    } cases[] = {
        {kMidnight, "今天"},
        {kMidnight + 86399, "今天"},
        {kMidnight - 1, "昨天"},
        {kMidnight - 86400, "昨天"},
        {kMidnight - 86401, "1-03"},
        {kMidnight - 86400 * 365 + 3600, "1-05"},
    };
    for (const auto& c : cases) EXPECT_EQ(row({{"dateline", c.dateline}}, true)->dateText(), c.text) << c.dateline;
    // Text and number read alike; the same month and day of another year give the same text.
    const auto timeOf = [](const Json& dateline) { return Post::fromJson({{"dateline", dateline}}).time; };
    EXPECT_EQ(MVTTimeWork::dateFormate(timeOf("1767542400")), MVTTimeWork::dateFormate(timeOf(1767542400)));
    EXPECT_EQ(MVTTimeWork::dateFormate(timeOf(kMidnight)), MVTTimeWork::dateFormate(timeOf(kMidnight - 86400 * 365)));
    // A row of the same month and day as the row above has no date column.
    EXPECT_EQ(row({{"dateline", kMidnight}})->dateText(), "");
    // The dot's colour comes from the random source: index 2 of the five.
    auto dotted = row({{"dateline", kMidnight}}, true);
    ASSERT_TRUE(dotted->dotView());
    EXPECT_EQ(dotted->dotView()->backgroundColor(), Color::rgb255(79, 193, 233));
}

TEST_F(TimeSpaceCellTest, TextMarkupHasEmoticonsHonorsLinesAndTheCutMark) {
    // One content string carries the three kinds of markup: an emoticon code, a line break and an
    // honour picture with a full web address. `more` set to 1 asks for the cut mark at the end.
    auto cell = row({{"content", "你好[em:7:]</br>"
                                 "<img src=\"http://x.y:80/static/images/honor/honor_meyo.gif\" class=\"honor-icon\"/>"},
                     {"more", 1}});
    auto text = std::dynamic_pointer_cast<HtmlTextView>(cell->contentView()->viewWithTag(MVTTimeSpaceCell::kTextTag));
    ASSERT_TRUE(text);
    const std::string& html = text->html();
    EXPECT_NE(html.find("src='7.png' width=16 height=16"), std::string::npos) << html;
    // The honour picture is reduced to its bare file name and drawn at 32, twice the emoticon's
    // 16. The next check makes sure nothing of the web address is left in the markup.
    EXPECT_NE(html.find("src='honor_meyo.gif' width=32 height=32"), std::string::npos) << html;
    EXPECT_EQ(html.find("http://x.y"), std::string::npos) << html;
    // `rfind` with position 0 can match only at the very start, so this asks whether the markup
    // begins with a list item. The break in the content then has to close that item and open
    // another.
    EXPECT_EQ(html.rfind("<li>", 0), 0u) << html;
    EXPECT_NE(html.find("</li><li>"), std::string::npos) << html;
    EXPECT_NE(html.find("..."), std::string::npos) << html;
    // Without "more" nothing is appended.
    auto plain = row({{"content", "平常的一句话"}});
    auto plainText = std::dynamic_pointer_cast<HtmlTextView>(plain->contentView()->viewWithTag(MVTTimeSpaceCell::kTextTag));
    ASSERT_TRUE(plainText);
    EXPECT_EQ(plainText->html().find("..."), std::string::npos);
}

TEST_F(TimeSpaceCellTest, MoodPicturesLoadNothingAndPicturesReportTheirList) {
    // 55 stands for a mood picture and 881001 for an ordinary one. Both count as pictures of the
    // row and both are reported on a tap; the difference is that no request may go out for the
    // first.
    auto cell = row({{"attachments", {picture(55), picture(881001)}}});
    ASSERT_EQ(cell->imageArray().size(), 2u);
    cell->tapImage();
    EXPECT_EQ(delegate->shown, (std::vector<std::string>{"55", "881001"}));
    // Both pictures' fetches (if any) have gone and come back before the paths are read.
    ASSERT_TRUE(waitForReplies());
    for (const auto& request : service().requests()) EXPECT_EQ(request.path.find("/55"), std::string::npos);
}

TEST_F(TimeSpaceCellTest, SingleChoiceMovesAndSendsExactlyOne) {
    const Json vote = {{"id", 7101}, {"title", "周五做什么？"}, {"answerLimit", 1}, {"showResult", 0},
                       {"answerList", {{{"id", 1}, {"title", "看电影"}}, {{"id", 2}, {"title", "做手工"}}}}};
    auto cell = row({{"id", 510}, {"title", "活动"}, {"vote", vote}});
    ASSERT_EQ(cell->selectVoteArr().size(), 2u);
    // Sending with nothing chosen has to raise the alert. The alert is cleared afterwards so that
    // it does not stay up for the taps that follow.
    cell->toSendVote(*cell->voteBtn());
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->title(), "需选择 1 项");
    AlertView::clearVisible();
    cell->toSelectVote(*cell->selectVoteArr()[0]);
    cell->toSelectVote(*cell->selectVoteArr()[1]);
    // With a limit of 1, tapping the second answer replaces the first instead of being refused.
    // The list of chosen ids and the first button's selected state both have to follow, as they
    // are checked separately.
    EXPECT_EQ(cell->voteArr(), std::vector<std::string>{"2"});
    EXPECT_FALSE(cell->selectVoteArr()[0]->isSelected());
    cell->toSendVote(*cell->voteBtn());
    EXPECT_EQ(delegate->votes, std::vector<std::string>{"510/7101/2/3"});
}

TEST_F(TimeSpaceCellTest, MultipleChoiceRefusesAFourthAndSendsInTappedOrder) {
    Json answers = Json::array();
    for (int i = 1; i <= 4; ++i) answers.push_back({{"id", i}, {"title", "选项" + std::to_string(i)}});
    const Json vote = {{"id", 7102}, {"title", "兴趣小组"}, {"answerLimit", 3}, {"showResult", 0}, {"answerList", answers}};
    auto cell = row({{"id", 511}, {"vote", vote}});
    // Ids start at 1 and the buttons at 0, hence the shift. The taps run 3, 1, 2 so that an answer
    // list sorted by id would differ from the expected "3,1,2".
    for (int i : {3, 1, 2}) cell->toSelectVote(*cell->selectVoteArr()[std::size_t(i - 1)]);
    // The fourth tap goes over the limit of 3. It has to raise the alert, leave its button
    // unselected and stay out of the answers sent below.
    cell->toSelectVote(*cell->selectVoteArr()[3]);
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->title(), "最多选择 3 项");
    EXPECT_FALSE(cell->selectVoteArr()[3]->isSelected());
    cell->toSendVote(*cell->voteBtn());
    EXPECT_EQ(delegate->votes, std::vector<std::string>{"511/7102/3,1,2/3"});
}

TEST_F(TimeSpaceCellTest, ResultsShowSharesOnlyForAnswersWithVotes) {
    const Json vote = {{"id", 7103}, {"title", "春游地点"}, {"showResult", 1}, {"count", 8},
                       {"answerList", {{{"id", 1}, {"title", "植物园"}, {"count", 2}}, {{"id", 2}, {"title", "动物园"}, {"count", 0}}}}};
    auto cell = row({{"id", 512}, {"vote", vote}});
    std::vector<std::string> texts;
    // Walks the whole view tree, since the result lines may sit at any depth in the panel. It is a
    // `std::function` because a plain lambda cannot call itself by name.
    std::function<void(const View&)> collect = [&](const View& view) {
        if (auto label = dynamic_cast<const Label*>(&view)) texts.push_back(label->text());
        for (const auto& sub : view.subviews()) collect(*sub);
    };
    collect(*cell->contentView());
    auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    // 2 of the 8 votes make 25%. The answer with no votes has no share at all, not "0%". The
    // leading spaces belong to the label's text and count in the comparison.
    EXPECT_TRUE(has(" 1. 植物园 25% 2票"));
    EXPECT_TRUE(has(" 2. 动物园 0票"));
    EXPECT_TRUE(has(" 总票数: 8票 "));
}

// The panels on a post's light card keep to it, with long texts without a place to
// break: an activity's lines, a vote's choices and send button, a finished vote's lines.
TEST_F(TimeSpaceCellTest, PanelsWithLongTextsStayOnTheCard) {
    const std::string longWord(200, 'a');
    Json answers = Json::array();
    // Odd ids get 120 letters without a break, even ids two Chinese characters followed by 60
    // digits, so both kinds of text are tried. The counts 1 to 4 add up to the 10 given as the
    // vote's total.
    for (int id = 1; id <= 4; ++id)
        answers.push_back({{"id", id}, {"title", id % 2 ? std::string(120, 'o') : "选项" + std::string(60, '8')}, {"count", id}});
    const Json activity = {{"id", 7}, {"title", longWord}, {"start", "1月10日"}, {"end", "1月12日"},
                           {"location", "http://example.com/" + std::string(80, 'x')}, {"name", std::string(90, 'n')},
                           {"description", "第" + std::string(90, '9') + "期"}};
    Json form = {{"id", 7104}, {"title", longWord}, {"showResult", 0}, {"answerLimit", 2}, {"count", 10}, {"answerList", answers}};
    // The same vote, copied and switched to showing its results, so the form and the finished
    // panel are tested with identical texts.
    Json finished = form;
    finished["showResult"] = 1;
    const struct {
        const char* what;
        Json post;
    } cases[] = {
        {"activity", {{"type", "activity"}, {"activity", activity}}},
        {"vote", {{"id", 513}, {"title", longWord}, {"vote", form}}},
        {"finished vote", {{"id", 514}, {"title", longWord}, {"vote", finished}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cell = row(c.post);
        std::shared_ptr<View> card;
        // The card is recognised by its background colour, and the first match is taken. If the
        // card's colour changes in the cell, this has to change with it, or the assertion below
        // stops the case.
        for (const auto& view : cell->contentView()->subviews())
            if (!card && view->backgroundColor() == Color::white(0.95, 0.8)) card = view;
        ASSERT_TRUE(card);
        // Everything is measured in the cell's coordinates. Frames of views with different parents
        // could not be compared directly.
        const Rect bounds = card->convertRectTo(card->bounds(), cell.get());
        // The panel's rows, and every text inside them.
        std::vector<std::shared_ptr<View>> shown;
        // Direct children of a panel are taken whatever they are; deeper down only labels count. A
        // hidden view is left out together with everything under it.
        std::function<void(const std::shared_ptr<View>&, bool)> collect = [&](const std::shared_ptr<View>& view, bool row) {
            if (view->isHidden()) return;
            if (row || std::dynamic_pointer_cast<Label>(view)) shown.push_back(view);
            for (const auto& child : view->subviews()) collect(child, false);
        };
        for (const auto& view : cell->contentView()->subviews()) {
            const Rect where = view->convertRectTo(view->bounds(), cell.get());
            // A panel is taken to be a sibling of the card that has children and lies within the
            // card's top and bottom. Its left and right edges are not part of the test here, so a
            // panel that is too wide is still examined.
            if (view != card && !view->subviews().empty() && where.minY() >= bounds.minY() && where.maxY() <= bounds.maxY())
                for (const auto& child : view->subviews()) collect(child, true);
        }
        // Guards against an empty pass: if no panel were found, the loop below would check nothing
        // and succeed.
        EXPECT_GE(shown.size(), 6u);
        for (const auto& view : shown) {
            const Rect where = view->convertRectTo(view->bounds(), cell.get());
            SCOPED_TRACE(view->className() + " " + view->displayedText().substr(0, 24));
            EXPECT_GE(where.minX(), bounds.minX());
            EXPECT_LE(where.maxX(), bounds.maxX());
        }
    }
}

}  // namespace
