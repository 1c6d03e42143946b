/*
 * Builds post cells from JSON records and checks what they draw and what they report. A record
 * goes through Post::fromJson into a cell, whose view tree is then searched by displayed text,
 * image, tag or frame. Actions are mostly run by calling the cell's handlers directly, and the
 * cell answers through a delegate that writes each callback down as a string. Two tests also
 * render the cell to pixels and count lines of text. Where pictures or voices are involved, the
 * shared background queue has to be idle before requests are counted or the test ends.
 */
#include "FeedFixture.h"

#include "platform/BackgroundQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <functional>

using namespace platform;

namespace {

// A list that records what its post cells ask.
class Recorder : public CellDelegate {
public:
    // One entry per callback in the order received, with the arguments joined by spaces. The tests
    // compare whole strings, so changing the format or the argument order here breaks their
    // expectations.
    std::vector<std::string> calls;
    // The person from the last chooseNamed, in asSpaceUser form, because the entry in calls holds
    // just the callback's name.
    Json lastUser;
    std::string lastText;
    Rect lastRect;
    void chooseNamed(const Person& user) override {
        calls.push_back("chooseNamed");
        lastUser = user.asSpaceUser();
    }
    void sendLinkWith(const std::string& url, const std::string& title) override {
        calls.push_back("link " + url + " " + title);
    }
    void toDownLoadAttachWith(const std::string& id, const std::string& name, const std::string& type) override {
        calls.push_back("file " + id + " " + name + " " + type);
    }
    void toSendVoteWith(const std::string& postId, const std::string& voteId, const std::string& ids, int row) override {
        calls.push_back("vote " + postId + " " + voteId + " " + ids + " " + std::to_string(row));
    }
    void toRefreshVoteWith(const std::string& postId, const std::string& voteId, int row) override {
        calls.push_back("refresh " + postId + " " + voteId + " " + std::to_string(row));
    }
    void againGetListData() override { calls.push_back("again"); }
    // The rectangle and text are kept apart from the calls entry, which carries the row alone, so
    // a test can compare them exactly.
    void readyToCopyContentWith(const Rect& rect, int row, const std::string& text) override {
        calls.push_back("copy " + std::to_string(row));
        lastRect = rect;
        lastText = text;
    }
    void showImage(const std::vector<Attachment>& pictures, int index) override {
        calls.push_back("image " + std::to_string(pictures.size()) + " " + std::to_string(index));
    }
};

// Walks depth first: a view comes before its children, and siblings keep their subview order. The
// root itself is part of the result.
void collect(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& out) {
    out.push_back(view);
    for (const auto& child : view->subviews()) collect(child, out);
}

// Filters the whole tree under root, root included, and keeps the order of collect. Nothing here
// looks at whether a view is hidden or outside its parent's bounds; a test that cares must check
// the frame itself.
std::vector<std::shared_ptr<View>> viewsOf(const std::shared_ptr<View>& root,
                                           const std::function<bool(const View&)>& keep) {
    std::vector<std::shared_ptr<View>> all, kept;
    collect(root, all);
    for (auto& view : all)
        if (keep(*view)) kept.push_back(view);
    return kept;
}

// Compares the complete text, so "33%" does not match "33% of 3". With several matches the first
// in tree order wins, and nullptr means there is none; callers that go on to use the view should
// assert it first.
std::shared_ptr<View> withText(const std::shared_ptr<View>& root, const std::string& text) {
    auto found = viewsOf(root, [&](const View& v) { return v.displayedText() == text; });
    return found.empty() ? nullptr : found.front();
}

// GoogleTest makes a new fixture object for each test, so the recorder starts empty every time,
// but cells made within one test share it and their calls pile up together.
class PostCellTest : public testing_support::FeedTest {
protected:
    // The 2 is the list tag that lets a tap on the avatar open the author. The index is handed
    // over twice, to the initializer and as the content view's tag; it comes back as the row at
    // the end of the vote and copy reports.
    std::shared_ptr<MVTPersonCell> cell(const Json& record, int index = 0) {
        auto made = MVTPersonCell::initWithtData(std::make_shared<const Post>(Post::fromJson(record)), 2, index, recorder);
        made->contentView()->setTag(index);
        return made;
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(PostCellTest, EveryKindDrawsItsViewsAndAFreshCellHasTheSameHeight) {
    // With showResult 0 the vote is drawn as a form, and answerLimit -1 gives the "任意选择" text. The
    // results variant below is a copy with showResult 1, where 1 vote out of 3 gives the expected
    // "33%".
    Json vote = {{"id", 501}, {"title", "去哪里"}, {"count", 0}, {"showResult", 0}, {"answerLimit", -1},
                 {"answerList", Json::array({{{"id", 1}, {"title", "植物园"}, {"count", 0}}})}};
    Json results = vote;
    results["showResult"] = 1;
    results["count"] = 3;
    results["answerList"] = Json::array({{{"id", 1}, {"title", "植物园"}, {"count", 1}}});
    struct Case {
        const char* name;
        Json changes;
        std::vector<std::string> texts;
    };
    // Each entry lists the keys that differ from the base post and texts that must appear whole in
    // some view. Counts come both as a number (docCount 2) and as a string (discussCount "4"), a
    // file keeps the case of its type ("通知.DOCX"), and each "</br>" turns into a full stop and a
    // line break.
    const Case cases[] = {
        {"vote form", {{"type", "vote"}, {"title", "春游"}, {"vote", vote}}, {"春游", "去哪里", "任意选择", "投票"}},
        {"vote results", {{"type", "vote"}, {"vote", results}}, {"总票数: 3", "刷新", "33%"}},
        {"badge",
         {{"type", "decoration"}, {"content", "不画的文字"}, {"decoration", {{"img", "reading.png"}, {"name", "阅读之星"}, {"description", "三十天"}}}},
         {"获得了新勋章", "阅读之星:\n三十天"}},
        {"lesson",
         {{"lesson", {{"courseName", "语文"}, {"lessonName", "古诗"}, {"docCount", 2}, {"discussCount", "4"}}}},
         {"学科: 语文  古诗", "文档(2)", "讨论(4)"}},
        {"activity",
         {{"type", "activity"},
          {"activity", {{"id", 7}, {"title", "读书节"}, {"start", "1月10日"}, {"end", "1月12日"}, {"location", "图书馆"}, {"name", "管理员"}}}},
         {"读书节", "时间：1月10日 至 1月12日", "地点：", "图书馆", "发起：管理员"}},
        {"forward", {{"type", "share"}, {"share", {{"name", "赵小红"}, {"content", "手工"}}}}, {"赵小红 : 手工"}},
        {"files",
         {{"attachments", Json::array({{{"type", "txt"}, {"name", "公约"}, {"resModuleId", 880003}},
                                       {{"type", "DOCX"}, {"name", "通知"}, {"resModuleId", 880005}}})}},
         {"公约.txt", "通知.DOCX"}},
        {"links", {{"links", Json::array({{{"url", "http://a.invalid/"}, {"text", "园地"}}})}}, {"园地"}},
        {"album", {{"type", "class_album"}, {"title", "春游照片"}, {"content", "三张"}}, {"春游照片\n三张"}},
        {"text", {{"content", "第一行</br>第二行</br>第三行"}}, {"第一行.\n第二行.\n第三行"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json record = post(1);
        // update replaces top-level keys and leaves the others, so a case without a type or
        // content still has whatever the base post gives.
        record.update(c.changes);
        auto made = cell(record);
        for (const auto& text : c.texts) EXPECT_TRUE(withText(made, text)) << text;
        // A second cell is built from the same record: height must follow from the record alone,
        // not from anything left behind by the first layout.
        EXPECT_EQ(cell(record)->frame().height(), made->frame().height());
        EXPECT_GT(made->frame().height(), 75);
    }
}

TEST_F(PostCellTest, HeaderFollowsRoleOwnershipAndPraise) {
    struct Case {
        const char* role;
        const char* viewer;
        const char* uid;
        Json perm;
        std::string label;  // visibility label, or empty for none
        bool mark;
    };
    // The viewer is signed in as 1001, so uid "1001" makes the post the viewer's own. Of these
    // cases, a label shows for an own post with perm 0 by a teacher or a student; perm -1 or 7, a
    // parent, or another author's post gives none. The mark follows the author's role, not the
    // label: it stays for a teacher whose label is gone.
    const Case cases[] = {
        {"teacher", "teacher", "1001", 0, "我的关系可见", true},
        {"student", "student", "1001", 0, "班级可见", false},
        {"teacher", "teacher", "1001", -1, "", true},
        {"teacher", "teacher", "1001", 7, "", true},
        {"admin", "teacher", "9001", 0, "", false},
        {"parent", "parent", "1001", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + "/" + c.viewer + "/" + textOf(c.perm));
        // The sign-in comes before the cell is built, because the cell is examined as soon as it
        // is made and the label depends on the viewer.
        signIn("1001", "王老师", c.viewer, "11");
        Json record = post(3);
        record["role"] = c.role;
        record["uid"] = c.uid;
        record["perm"] = c.perm;
        auto made = cell(record);
        // All three labels are tried, so a wrong label fails as well as a missing one. An empty
        // c.label equals none of them and therefore demands that none is shown.
        for (const char* label : {"我的关系可见", "班级可见", "全校可见"})
            EXPECT_EQ(withText(made, label) != nullptr, c.label == label) << label;
        auto marks = viewsOf(made, [](const View& v) {
            auto image = dynamic_cast<const ImageView*>(&v);
            return image && image->image() == Image::imageNamed("teacherMark.png");
        });
        EXPECT_EQ(!marks.empty(), c.mark);
    }
    // love "1" with likeCount "0" is not praised; an empty comment count shows "0".
    Json record = post(4);
    record["love"] = "1";
    record["likeCount"] = "0";
    record["commentCount"] = "";
    auto made = cell(record);
    auto heart = std::dynamic_pointer_cast<ImageView>(made->praiseButton()->viewWithTag(MVTPersonCell::kPraiseIconTag));
    EXPECT_EQ(heart->image(), Image::imageNamed("like.png"));
    EXPECT_EQ(made->praiseButton()->tag(), 0);
    // The button's hint carries the post's id, here the 4 given to post(4).
    EXPECT_EQ(made->praiseButton()->accessibilityHint(), "4");
    EXPECT_TRUE(withText(made, "0"));
    // love is still "1"; raising likeCount from "0" to "2" is enough to switch the heart, which
    // shows that both values decide it.
    record["likeCount"] = "2";
    heart = std::dynamic_pointer_cast<ImageView>(cell(record)->praiseButton()->viewWithTag(MVTPersonCell::kPraiseIconTag));
    EXPECT_EQ(heart->image(), Image::imageNamed("liked.png"));
}

TEST_F(PostCellTest, PraisersAndCommentPreviews) {
    // The height without praisers is the baseline; one short line of names must add exactly 18.6 +
    // 15 = 33.6 points.
    const double plain = cell(post(5))->frame().height();
    Json record = post(5);
    record["likeUsers"] = Json::array({{{"name", "甲"}, {"uid", 1}}});
    EXPECT_DOUBLE_EQ(cell(record)->frame().height(), plain + 18.6 + 15);

    const auto praisersOf = [](const Json& likeUsers) {
        return MVTPersonCell::praisersText(Post::fromJson(Json{{"likeUsers", likeUsers}}).praisers);
    };
    // An entry counts if it is an object with a name or a bare string. The object without a name,
    // the number 5 and the null name are dropped without leaving an empty place between commas, so
    // five entries give "甲,乙".
    EXPECT_EQ(praisersOf(Json::array({{{"name", "甲"}, {"uid", 1}}, {{"uid", 2}}, "乙", 5, {{"name", nullptr}}})), "甲,乙");
    EXPECT_EQ(praisersOf(Json::array({{{"uid", 2}}})), "");

    // Four comments go in and three come out, one per line as name, space, content. The second has
    // an attachment but no content and reads "[语音]"; the third shows its tags as plain characters,
    // so names are not treated as markup.
    record["comments"] = Json::array({{{"name", "一"}, {"content", "a"}, {"attachmentList", Json::array()}},
                                      {{"name", "二"}, {"attachmentList", Json::array({{{"resModuleId", 1}}})}},
                                      {{"name", "<b>三</b>"}, {"content", "c"}},
                                      {{"name", "四"}, {"content", "d"}}});
    auto made = cell(record);
    ASSERT_TRUE(made->commentsView());
    EXPECT_EQ(made->commentsView()->displayedText(), "一 a\n二 [语音]\n<b>三</b> c");
}

TEST_F(PostCellTest, PicturesAreAtMostThreeAndMoodPicturesNeedNoRequest) {
    Json record = post(6);
    // Five pictures and two voices: the cell keeps the first limit for itself, three pictures both
    // in the views and in imageArray, and a single record button.
    for (int i = 1; i <= 5; ++i) record["attachments"].push_back({{"id", 881000 + i}, {"type", "image"}});
    record["attachments"].push_back({{"id", 880001}, {"type", "audio"}, {"resModuleId", 880001}, {"duration", 3}});
    record["attachments"].push_back({{"id", 880002}, {"type", "audio"}, {"resModuleId", 880002}});
    auto made = cell(record);
    // Pictures are told from the cell's other image views, such as the heart, by having a gesture
    // recognizer. An icon given a recognizer of its own would be counted here too.
    auto pictures = viewsOf(made, [](const View& v) {
        return dynamic_cast<const ImageView*>(&v) && !v.gestureRecognizers().empty();
    });
    EXPECT_EQ(pictures.size(), 3u);
    EXPECT_EQ(made->imageArray().size(), 3u);
    EXPECT_EQ(viewsOf(made, [](const View& v) { return v.tag() == PostKindRenderer::kRecordButtonTag; }).size(), 1u);
    // With two voices the first one supplies the address and the length; the second has no
    // duration and must not clear the label.
    EXPECT_EQ(made->recordUrl(), "880001");
    EXPECT_EQ(made->durationLa()->text(), "3\u2033");
    // The first cell's picture requests must be finished before the count is taken, or late ones
    // would be charged to the mood cell.
    BackgroundQueue::shared().waitIdle();

    const auto requests = service().requestCount();
    // The attachment with id 55 is drawn from the named image "feeling_5" at a width of 58, so the
    // request count has to stay where it was.
    Json mood = post(7);
    mood["attachments"] = Json::array({{{"id", 55}, {"type", "image"}}});
    auto moodCell = cell(mood);
    auto image = viewsOf(moodCell, [](const View& v) { return dynamic_cast<const ImageView*>(&v) && !v.gestureRecognizers().empty(); });
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<ImageView>(image[0])->image(), Image::imageNamed("feeling_5"));
    EXPECT_EQ(image[0]->frame().width(), 58);
    // Waiting again gives a request started by mistake the time to arrive; comparing at once could
    // pass too early.
    BackgroundQueue::shared().waitIdle();
    EXPECT_EQ(service().requestCount(), requests);
}

// A picture the file server keeps is asked there first (its folder, file and thumbnail
// ending, the size by the number of pictures), then of the service; without a usable
// folder it goes to the service alone, and one without its file name is not asked at all.
TEST_F(PostCellTest, APictureOnTheFileServerIsAskedThereFirst) {
    struct Case {
        const char* name;
        bool fileServer;
        Json entry;
        // The paths expected at the service, in the order they are asked.
        std::vector<std::string> asked;
    };
    // In the first case the folder "p/", the name "pic" and the ending ".png" become
    // "p/transpic/pic.big.png", ".big" being the size used for one picture. The text "<null>"
    // counts as no folder.
    const Case cases[] = {
        {"kept there", true,
         {{"id", 881201}, {"type", "image"}, {"resPath", "p/"}, {"resName", "pic"}, {"thumbSuffix", ".png"}},
         {"/vfs/p/transpic/pic.big.png", "/resource/view/img_thumb/881201"}},
        {"a folder that is none", true,
         {{"id", 881202}, {"type", "image"}, {"resPath", "<null>"}, {"resName", "pic"}},
         {"/resource/view/img_thumb/881202"}},
        {"no file server", false,
         {{"id", 881203}, {"type", "image"}, {"resPath", "p/"}, {"resName", "pic"}},
         {"/resource/view/img_thumb/881203"}},
        {"no file name", true, {{"id", 881204}, {"type", "image"}, {"resPath", "p/"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file server's address points into the same test service, under "vfs/", so one
        // request log shows both kinds of request and their order.
        MVTAccount::sharedInstance().setVfsUrl(c.fileServer ? baseUrl() + "vfs/" : "");
        // The log is emptied before each case; the previous round has already waited for the
        // queue, so none of its requests can slip in afterwards.
        service().clearRequests();
        Json record = post(8);
        record["attachments"] = Json::array({c.entry});
        auto made = cell(record);
        ASSERT_EQ(made->imageArray().size(), 1u);
        EXPECT_EQ(made->imageArray()[0].raw, c.entry) << "the viewer gets the picture as it came";
        BackgroundQueue::shared().waitIdle();
        std::vector<std::string> asked;
        // rfind with position 0 tests for a prefix. Requests to other paths are left out, since
        // the case is about this picture alone.
        for (const auto& request : service().requests())
            if (request.path.rfind("/vfs/", 0) == 0 || request.path.rfind("/resource/view/img_thumb/", 0) == 0)
                asked.push_back(request.path);
        EXPECT_EQ(asked, c.asked);
    }
    // The account is a shared instance that outlives the test, so the address is emptied again for
    // the tests that follow.
    MVTAccount::sharedInstance().setVfsUrl("");
}

// A voice's length shows only when the service gives one; a placeholder text for "no
// value" shows no length rather than the placeholder.
TEST_F(PostCellTest, AVoiceShowsItsLengthOnlyWhenItHasOne) {
    struct Case {
        Json duration;
        // Null when no length may be drawn.
        const char* shown;
    };
    const Case cases[] = {
        {3, "3\u2033"}, {"15", "15\u2033"}, {nullptr, nullptr}, {"", nullptr}, {"<null>", nullptr}, {"(null)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration.dump());
        Json record = post(6);
        record["attachments"] = Json::array({{{"id", 880001}, {"type", "audio"}, {"resModuleId", 880001}, {"duration", c.duration}}});
        auto made = cell(record);
        // The length is found by its closing mark, which takes three bytes in UTF-8. A label with
        // the mark and no number in front therefore still matches, and so fails the cases that
        // expect no length.
        auto lengths = viewsOf(made, [](const View& v) {
            const std::string text = v.displayedText();
            return dynamic_cast<const Label*>(&v) && text.size() >= 3 && text.ends_with("\u2033");
        });
        if (c.shown) {
            ASSERT_EQ(lengths.size(), 1u);
            EXPECT_EQ(lengths.front()->displayedText(), c.shown);
        } else {
            // The message after << is evaluated only if the expectation fails, that is when
            // lengths has an element, so front() is not reached on an empty vector.
            EXPECT_TRUE(lengths.empty()) << lengths.front()->displayedText();
        }
        // The voice stays playable by its address whether or not a length came with it.
        EXPECT_EQ(made->recordUrl(), "880001");
    }
    BackgroundQueue::shared().waitIdle();
}

TEST_F(PostCellTest, VoteChoicesFollowTheAnswerLimit) {
    // The limit is passed as Json so that it can arrive as a string ("-1") or as a number (2).
    // Answers have the ids 1 to 3 in list order, so the button at index i stands for id i + 1.
    auto voteRecord = [](Json limit) {
        Json record = post(8);
        record["vote"] = {{"id", 502},
                          {"title", "选"},
                          {"showResult", 0},
                          {"answerLimit", limit},
                          {"answerList", Json::array({{{"id", 1}, {"title", "甲"}}, {{"id", 2}, {"title", "乙"}},
                                                      {{"id", 3}, {"title", "丙"}}})}};
        return record;
    };
    auto answers = [](const std::shared_ptr<MVTPersonCell>& made) { return made->selectVoteArr(); };

    // Any number: all three may be sent, with the single-choice marks.
    auto any = cell(voteRecord("-1"), 4);
    // A limit of "-1" is held as 0, which stands for no limit.
    EXPECT_EQ(any->limitVoter(), 0);
    EXPECT_EQ(answers(any)[0]->imageForState(ControlStateNormal), Image::imageNamed("un_one.png"));
    // Sending with nothing chosen raises an alert. It is cleared afterwards so that the next
    // topAlert can't be this old one.
    any->toSendVote(*any->voteBtn());
    EXPECT_EQ(AlertView::topAlert()->title(), "请先选择，然后投票");
    AlertView::clearVisible();
    // Choosing indexes 1, 0, 2 gives "2,1,3": ids are sent in the order they were tapped, not in
    // list order. The rest of the report is post 8, vote 502 and row 4 from the cell's index.
    for (int i : {1, 0, 2}) any->toSelectVote(*answers(any)[size_t(i)]);
    any->toSendVote(*any->voteBtn());
    ASSERT_FALSE(recorder->calls.empty());
    EXPECT_EQ(recorder->calls.back(), "vote 8 502 2,1,3 4");

    // Exactly two: a third is refused, one alone cannot be sent.
    auto two = cell(voteRecord(2));
    EXPECT_EQ(answers(two)[0]->imageForState(ControlStateNormal), Image::imageNamed("un_more.png"));
    two->toSelectVote(*answers(two)[0]);
    // One choice out of two: the limit is an exact number, not just a maximum, so sending is
    // stopped with an alert.
    two->toSendVote(*two->voteBtn());
    EXPECT_EQ(AlertView::topAlert()->title(), "需要选择 2 项");
    AlertView::clearVisible();
    two->toSelectVote(*answers(two)[1]);
    two->toSelectVote(*answers(two)[2]);
    EXPECT_EQ(AlertView::topAlert()->title(), "最多选择 2 项");
    AlertView::clearVisible();
    // The refused third tap must leave both the list of ids and the button's state untouched;
    // otherwise the marks on screen and the vote sent would differ.
    EXPECT_EQ(two->voteArr(), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(answers(two)[2]->isSelected());

    // One: a second choice moves it.
    auto one = cell(voteRecord(1));
    one->toSelectVote(*answers(one)[0]);
    // With a limit of one the second tap raises no refusal but replaces the first, in voteArr as
    // well as in the buttons' states.
    one->toSelectVote(*answers(one)[1]);
    EXPECT_EQ(one->voteArr(), std::vector<std::string>{"2"});
    EXPECT_FALSE(answers(one)[0]->isSelected());
    EXPECT_TRUE(answers(one)[1]->isSelected());
}

TEST_F(PostCellTest, VoteResultsShowSharesOfTheTotal) {
    // Takes the total apart from the counts per answer, so that a test can make the two disagree.
    auto results = [&](Json total, Json counts) {
        Json record = post(9);
        Json list = Json::array();
        for (size_t i = 0; i < counts.size(); ++i) list.push_back({{"id", i + 1}, {"title", "项" + std::to_string(i)}, {"count", counts[i]}});
        record["vote"] = {{"id", 503}, {"showResult", 1}, {"count", total}, {"answerList", list}};
        return cell(record);
    };
    // Full width of a result bar, for a share of 100%.
    const double track = Screen::mainScreen().bounds().width() - 75;
    // Filled bars have no tag, so they are recognized by their fill colour and height of 5. A
    // change to either in the cell must be repeated here, or the bars are no longer found.
    auto bars = [&](const std::shared_ptr<MVTPersonCell>& made) {
        return viewsOf(made, [](const View& v) { return v.backgroundColor() == Color::rgb255(97, 199, 249) && v.frame().height() == 5; });
    };
    // A total of 0 must not be divided by: both answers read "0%" and have no filled bar.
    auto zero = results(0, Json::array({0, 0}));
    EXPECT_EQ(viewsOf(zero, [](const View& v) { return v.displayedText() == "0%"; }).size(), 2u);
    EXPECT_TRUE(bars(zero).empty());
    // 1 of 3 is 33.3 and 2 of 3 is 66.7, shown rounded to the nearest whole number. The bar uses
    // the unrounded share: on a track of 300 points it is 100 wide, not the 99 that 33% would
    // give, and the tolerance of 0.01 tells them apart.
    auto third = results(3, Json::array({1, 2}));
    EXPECT_TRUE(withText(third, "33%"));
    EXPECT_TRUE(withText(third, "67%"));
    ASSERT_EQ(bars(third).size(), 2u);
    EXPECT_NEAR(bars(third)[0]->frame().width(), track / 3, 0.01);
    // Votes counted against a total of 0 draw no bar beyond the track.
    auto broken = results(0, Json::array({2}));
    for (auto& bar : bars(broken)) EXPECT_LE(bar->frame().width(), track);
}

TEST_F(PostCellTest, ForwardedBoxesSizeToWhatTheyHold) {
    // Builds a forwarding post whose attachments and links are replaced outright, so the box holds
    // just what the caller passes.
    auto forward = [&](Json share, Json attachments, Json links) {
        Json record = post(10);
        record["type"] = "share";
        record["share"] = share;
        record["attachments"] = attachments;
        record["links"] = links;
        auto made = cell(record);
        EXPECT_TRUE(made->isShare());
        return made;
    };
    // A forwarded post that is gone shows why, whether its content comes as null or not at all.
    for (const Json& gone : {Json{{"name", "张老师"}, {"content", nullptr}, {"none", "原动态已被删除"}},
                             Json{{"name", "张老师"}, {"none", "原动态已被删除"}}}) {
        SCOPED_TRACE(gone.dump());
        auto deleted = forward(gone, Json::array(), Json::array());
        auto label = withText(deleted, "原动态已被删除");
        ASSERT_TRUE(label);
        // The reason stands directly in the forwarded box, whose height is 44 when it holds
        // nothing else.
        EXPECT_EQ(label->superview()->frame().height(), 44);
        // Forwarded text starts with the name, as in "赵小红 : 手工", so a text beginning with "张老师"
        // would mean that line was drawn after all.
        EXPECT_TRUE(viewsOf(deleted, [](const View& v) { return v.displayedText().rfind("张老师", 0) == 0; }).empty())
            << "no forwarded text without its content";
    }

    Json pictures = Json::array({{{"id", 881001}, {"type", "image"}}});
    Json link = Json::array({{{"url", "http://a.invalid/"}, {"text", "链接"}}});
    // The box is reached as the parent of the forwarded text's view. Wrapping that text in a
    // further view would make this measure the wrapper instead.
    auto boxOf = [&](const std::shared_ptr<MVTPersonCell>& made) {
        return withText(made, "赵小红 : 手工")->superview()->frame().height();
    };
    auto onlyPictures = forward({{"name", "赵小红"}, {"content", "手工"}}, pictures, Json::array());
    auto withLink = forward({{"name", "赵小红"}, {"content", "手工"}}, pictures, link);
    // The two posts differ by one link, so the difference in height is what one link adds to the
    // box.
    EXPECT_DOUBLE_EQ(boxOf(withLink) - boxOf(onlyPictures), 55);
    // The forwarding post's own files and links are drawn only inside the box.
    EXPECT_EQ(withText(withLink, "链接")->superview()->superview(), withText(withLink, "赵小红 : 手工")->superview());
}

TEST_F(PostCellTest, FileAndLinkButtonsReportWhatTheyHold) {
    Json record = post(11);
    record["attachments"] = Json::array({{{"type", "DOCX"}, {"name", "通知"}, {"resModuleId", 880005}}});
    record["links"] = Json::array({{{"url", "http://a.invalid/"}, {"text", "园地"}}});
    auto made = cell(record);
    // The name is drawn by a view inside the button, so the button is its parent. The cast gives
    // null if that nesting changes.
    auto file = std::dynamic_pointer_cast<Button>(withText(made, "通知.DOCX")->superview());
    ASSERT_TRUE(file);
    auto icons = viewsOf(file, [](const View& v) {
        auto image = dynamic_cast<const ImageView*>(&v);
        return image && image->image() == Image::imageNamed("word.png");
    });
    EXPECT_EQ(icons.size(), 1u);
    made->toDownLoadAttachWith(*file);
    // The type is shown as it came, "DOCX", but reported in lower case, while the name goes out
    // without its ending. The upper-case type still finds the "word.png" icon.
    EXPECT_EQ(recorder->calls.back(), "file 880005 通知 docx");
    auto link = std::dynamic_pointer_cast<Button>(withText(made, "园地")->superview());
    made->toOpenWebWith(*link);
    EXPECT_EQ(recorder->calls.back(), "link http://a.invalid/ 园地");
}

TEST_F(PostCellTest, AnActivityWithoutTitleStartsAtFive) {
    Json record = post(12);
    record["activity"] = {{"id", 7}, {"start", "1月10日"}};
    auto made = cell(record);
    // Without an end date the line stops after the start, with no "至" and nothing behind it.
    auto line = withText(made, "时间：1月10日");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->frame().y(), 5);
}

TEST_F(PostCellTest, LastRowsOfferMoreRetryOrTheEnd) {
    // The two flags choose the row: true and true show the spinner, false and false the end of the
    // list, false and true the retry button.
    auto loading = MVTPersonCell::initWithStyle(TableViewCellStyle::Default, "aCell", true, true, recorder);
    EXPECT_TRUE(withText(loading, "更多..."));
    EXPECT_TRUE(loading->contentView()->viewWithTag(MVTPersonCell::kSpinnerTag));
    EXPECT_FALSE(loading->contentView()->viewWithTag(MVTPersonCell::kRetryTag));
    EXPECT_TRUE(withText(MVTPersonCell::initWithStyle(TableViewCellStyle::Default, "aCell", false, false, recorder),
                         "已加载全部"));
    auto failed = MVTPersonCell::initWithStyle(TableViewCellStyle::Default, "aCell", false, true, recorder);
    auto retry = std::dynamic_pointer_cast<Button>(failed->contentView()->viewWithTag(MVTPersonCell::kRetryTag));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->currentTitle(), "点击重新加载");
    // Retrying changes the same cell back into a loading row, so the button is gone before a
    // second tap could ask again, and the list is told once.
    failed->againToGetListData();
    EXPECT_FALSE(failed->contentView()->viewWithTag(MVTPersonCell::kRetryTag));
    EXPECT_TRUE(withText(failed, "更多..."));
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"again"});
    EXPECT_EQ(failed->frame().height(), 40);
}

TEST_F(PostCellTest, AvatarAndLongPressReportToTheList) {
    Json record = post(13, "<b>可复制</b>的文字");
    record["uid"] = 2001;
    auto made = cell(record, 6);
    made->clickHeadBtn();
    // The author is handed on with the numeric id as it came in the record, together with name and
    // role.
    EXPECT_EQ(recorder->lastUser, (Json{{"id", 2001}, {"name", "李明"}, {"role", "student"}}));
    // Only rows of a list (tag 2) open the author.
    auto other = MVTPersonCell::initWithtData(std::make_shared<const Post>(Post::fromJson(record)), 0, 0, recorder);
    // The recorder already holds the first cell's call, so the check compares sizes instead of
    // expecting an empty list.
    const auto calls = recorder->calls.size();
    other->clickHeadBtn();
    EXPECT_EQ(recorder->calls.size(), calls);

    auto screen = std::make_shared<ViewController>();
    // The long press goes through the driver, unlike the direct handler calls elsewhere, so the
    // cell first has to be part of a shown screen.
    driver->show(screen);
    screen->view()->addSubview(made);
    ASSERT_TRUE(driver->longPress(made->postTextView(), 0.5));
    EXPECT_EQ(recorder->calls.back(), "copy 6");
    // The text is passed on with its tags, exactly as the post holds it.
    EXPECT_EQ(recorder->lastText, "<b>可复制</b>的文字");
    EXPECT_EQ(recorder->lastRect, made->longRect());
}

// The author is read as a person: a name the service left out shows as nothing (never as
// "<null>" or "(null)"), and an author named by "userId" alone still gets that id's avatar.
TEST_F(PostCellTest, TheAuthorShowsNoPlaceholderNameAndIsFoundByEitherId) {
    struct Case {
        Json author;  // the post's "uid", "userId" and "name" (a key left out is missing)
        const char* avatarId;
        const char* shownName;
    };
    const Case cases[] = {
        {{{"uid", 2001}, {"name", nullptr}}, "2001", ""},
        {{{"uid", 2001}, {"name", "<null>"}}, "2001", ""},
        {{{"uid", "2001"}, {"name", "(null)"}}, "2001", ""},
        {{{"userId", "2002"}, {"name", "李明"}}, "2002", "李明"},
        {{{"uid", nullptr}, {"userId", 2003}, {"name", "李明"}}, "2003", "李明"},
    };
    for (const auto& c : cases) {
        Json record = post(14);
        // update can replace keys but not remove them. The base post's own uid and name go first,
        // so that a key left out of the case is really missing.
        record.erase("uid");
        record.erase("name");
        record.update(c.author);
        SCOPED_TRACE(record.dump());
        auto made = cell(record);
        EXPECT_FALSE(withText(made, "<null>"));
        EXPECT_FALSE(withText(made, "(null)"));
        // An empty name is not looked up: finding an empty text would prove nothing about the
        // author's label.
        if (*c.shownName) {
            EXPECT_TRUE(withText(made, c.shownName));
        }
        // The avatar is recognized by its exact frame within its parent and carries the author's
        // id as its hint. A null uid falls back to userId, as in the last case, which gives
        // "2003".
        auto avatars = viewsOf(made, [](const View& v) { return v.frame() == Rect(13, 15, 40, 40); });
        ASSERT_EQ(avatars.size(), 1u);
        EXPECT_EQ(avatars.front()->accessibilityHint(), c.avatarId);
    }
}

// The lines of text drawn inside `where` (points) of a picture taken at `scale`: runs of
// pixel rows that hold a dark pixel.
int inkLines(const Image& picture, const Rect& where, double scale) {
    int lines = 0;
    bool inLine = false;
    for (int y = int(where.minY() * scale); y < int(where.maxY() * scale); ++y) {
        bool ink = false;
        for (int x = int(where.minX() * scale); x < int(where.maxX() * scale) && !ink; ++x)
            ink = ((picture.pixelAt(x, y) >> 16) & 0xff) < 200;
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    return lines;
}

// A vote's heading (the post's title) and question, long and without a place to break,
// wrap inside the card and show every line they were sized for.
TEST_F(PostCellTest, AVoteTitleWithoutBreakPointsShowsWholeInsideTheCard) {
    const std::string texts[] = {std::string(200, 'a'), "去哪里玩" + std::string(60, 'b'),
                                 "http://example.com/" + std::string(80, 'x'), "第" + std::string(70, '9') + "题"};
    const double W = Screen::mainScreen().bounds().width();
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 24));
        Json record = post(11);
        record["type"] = "vote";
        record["title"] = text;
        record["vote"] = {{"id", 504}, {"title", text}, {"showResult", 0}, {"answerLimit", 1},
                          {"answerList", Json::array({{{"id", 1}, {"title", "甲"}}})}};
        auto made = cell(record);
        const auto picture = Renderer::render(*made, made->bounds().size, 2);
        const auto labels = viewsOf(made, [&](const View& v) { return v.displayedText() == text; });
        // Heading and question use the same text, so exactly two views must match.
        ASSERT_EQ(labels.size(), 2u);
        for (const auto& view : labels) {
            const auto& label = static_cast<const Label&>(*view);
            // The picture covers the whole cell, so the label's bounds are moved into the cell's
            // coordinates before pixels are read.
            const Rect where = label.convertRectTo(label.bounds(), made.get());
            EXPECT_GE(where.minX(), 0);
            EXPECT_LE(where.maxX(), W - 10);
            // The expected count comes from measuring the text at the label's real width. A label
            // too low for its text would cut lines off and show fewer than that.
            EXPECT_EQ(inkLines(*picture, where, 2),
                      TextMeasure::lineCount(text, label.font(), where.width(), LineBreakMode::WordWrap));
        }
    }
}

// A comment preview without a place to break wraps inside its white box: nothing is drawn
// between the box's right edge and the card's, while the text does reach the box's edge.
TEST_F(PostCellTest, ALongCommentPreviewStaysInsideItsBox) {
    const double W = Screen::mainScreen().bounds().width();
    for (const std::string& said : {std::string(300, 'x'), "好" + std::string(200, '9')}) {
        SCOPED_TRACE(said.substr(0, 12));
        Json record = post(5);
        record["comments"] = Json::array({{{"name", "一"}, {"content", said}, {"attachmentList", Json::array()}}});
        auto made = cell(record);
        ASSERT_TRUE(made->commentsView());
        const Rect text = made->commentsView()->convertRectTo(made->commentsView()->bounds(), made.get());
        const auto picture = Renderer::render(*made, made->bounds().size, 2);
        // The strip starts at W - 9.5, which at scale 2 is one pixel column beyond W - 10, and
        // runs to the card's edge.
        EXPECT_EQ(inkLines(*picture, Rect(W - 9.5, text.minY(), 9.5, text.height()), 2), 0);
        // Lines must also reach the last 10 points inside the box, more than one of them. Without
        // this check, text that was not drawn at all or wrapped far too early would pass the one
        // above.
        EXPECT_GT(inkLines(*picture, Rect(W - 20, text.minY(), 10, text.height()), 2), 1);
    }
}

}  // namespace
