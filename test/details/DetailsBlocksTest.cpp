// The detail header's votes, file attachments, the post's voice and the forwarded post's
// block with its pictures.

#include "details/DetailsFixture.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "shell/MVTWebViewController.h"

#include "core/MVTAccount.h"

#include "platform/Files.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"

#include <functional>

using namespace platform;
using testing_support::DetailsTest;

namespace {

// The post's id, which finds its cached row. The vote inside the post has an id of its own, 77,
// and the vote and refresh routes go by that one.
constexpr long long kVotePost = 911;

// Fixture for the blocks in the detail header. The helpers look views up afresh in the header's
// tree on every call and keep none of them, because a vote's result rebuilds the header and a
// button held from before would no longer be the one on screen.
class DetailsBlocksTest : public DetailsTest {
protected:
    // A vote post of someone else with answers 11 to 15.
    Json votePost(const std::string& limit, int showResult = 0) {
        // The limit is the service's text: "-1" takes any number of answers, "1" a single one, "3"
        // exactly three. With showResult 1 the post opens on its results, with the refresh button
        // in place of the vote button.
        Json record = post(kVotePost, "投票");
        record["type"] = "vote";
        record["title"] = "选一选";
        Json answers = Json::array();
        // Ids run without gaps, so answer id sits at index id - 11 of answerList: index 1 is
        // answer 12, index 4 is answer 15.
        for (int id = 11; id <= 15; ++id)
            answers.push_back({{"id", id}, {"title", "答案" + std::to_string(id)}, {"count", 0}});
        record["vote"] = {{"id", 77},          {"title", "问题"},        {"count", 0},
                          {"showResult", showResult}, {"answerLimit", limit}, {"answerList", answers}};
        answerFor(kVotePost, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, Json::array());
        // The row goes into the cache before the screen opens, so that a test can compare the
        // cached vote with the one on the screen afterwards.
        MVTtirraDataBase::insertDynamicWithArr(Json::array({record}), "1001");
        return record;
    }
    // Walks depth first, a parent before its children and siblings in subview order. Matches
    // therefore come out in tree order, which the percent check relies on. Hidden views are
    // visited too.
    static void collect(const std::shared_ptr<View>& root, const std::function<bool(View&)>& match,
                        std::vector<std::shared_ptr<View>>& found) {
        if (!root) return;
        if (match(*root)) found.push_back(root);
        for (const auto& child : root->subviews()) collect(child, match, found);
    }
    std::vector<std::shared_ptr<View>> inHeader(const std::function<bool(View&)>& match) {
        std::vector<std::shared_ptr<View>> found;
        collect(details->headView(), match, found);
        return found;
    }
    // An answer's button carries the answer's id as its accessibility hint. The empty label is
    // part of the match, so a button with the same hint but a label is passed over. Gives null
    // when there is none.
    std::shared_ptr<Button> answer(int id) {
        auto found = inHeader([&](View& v) {
            auto* button = dynamic_cast<Button*>(&v);
            return button && button->accessibilityHint() == std::to_string(id) && button->accessibilityLabel().empty();
        });
        // The static cast holds because the predicate has already let through nothing but buttons.
        return found.empty() ? nullptr : std::static_pointer_cast<Button>(found[0]);
    }
    std::shared_ptr<Button> titled(const std::string& title) {
        auto found = inHeader([&](View& v) {
            auto* button = dynamic_cast<Button*>(&v);
            return button && button->titleForState(ControlStateNormal) == title;
        });
        return found.empty() ? nullptr : std::static_pointer_cast<Button>(found[0]);
    }
    // Lists the selected answers by rising id, whatever order they were tapped in: taps on 15, 12,
    // 13 read 12, 13, 15. The order of choosing has to be checked on the request instead.
    std::vector<int> chosen() {
        std::vector<int> ids;
        for (int id = 11; id <= 15; ++id)
            if (answer(id) && answer(id)->isSelected()) ids.push_back(id);
        return ids;
    }
    // Reads the top alert's title and then clears the alerts, so the next call can't read this one
    // again. An empty text means no alert was up.
    std::string alertTitle() {
        auto alert = AlertView::topAlert();
        std::string title = alert ? alert->title() : "";
        AlertView::clearVisible();
        return title;
    }
    // The forwarded post's picture scroller, or null when the header has none; tests use the null
    // to show that no pictures were laid out.
    std::shared_ptr<ScrollView> pages() {
        auto found = inHeader([](View& v) { return v.tag() == MVTDetailsViewController::kPictureScrollTag && dynamic_cast<ScrollView*>(&v); });
        return found.empty() ? nullptr : std::static_pointer_cast<ScrollView>(found[0]);
    }
    static std::string votePath() { return "/services/norvo/user/1001/save/vote/77/answer"; }
};

TEST_F(DetailsBlocksTest, AnyNumberSingleAndThreeAnswerVotes) {
    open(votePost("-1"));
    ASSERT_TRUE(titled("投票"));
    driver->tap(titled("投票"));
    EXPECT_EQ(alertTitle(), "请先选择，然后投票");
    // Tapped out of order on purpose. With no limit each tap adds an answer, and a second tap on a
    // chosen one takes it out again.
    for (int id : {15, 12, 13}) driver->tap(answer(id));
    EXPECT_EQ(chosen(), (std::vector<int>{12, 13, 15}));
    driver->tap(answer(13));
    EXPECT_EQ(chosen(), (std::vector<int>{12, 15}));

    open(votePost("1"));
    driver->tap(answer(11));
    driver->tap(answer(14));
    // With a limit of one, a tap on another answer moves the choice instead of being refused, and
    // a tap on the chosen answer leaves none.
    EXPECT_EQ(chosen(), std::vector<int>{14});
    driver->tap(answer(14));
    EXPECT_TRUE(chosen().empty());

    open(votePost("3"));
    for (int id : {11, 12, 13}) driver->tap(answer(id));
    // With a limit of three, a fourth tap is refused with an alert and the first three stay. Three
    // is also the least: after 12 is dropped, voting with two is refused.
    driver->tap(answer(14));
    EXPECT_EQ(alertTitle(), "最多选择 3 项");
    EXPECT_EQ(chosen(), (std::vector<int>{11, 12, 13}));
    driver->tap(answer(12));
    driver->tap(titled("投票"));
    EXPECT_EQ(alertTitle(), "需要选择 3 项");
    // None of the three posts above got as far as sending a vote.
    EXPECT_FALSE(service().lastRequest(votePath()));
}

TEST_F(DetailsBlocksTest, AnswersGoInTheOrderChosenAndTheResultsReplaceTheVoteEverywhere) {
    open(votePost("-1"));
    // A copy, so building the service's answer leaves the item on the screen untouched until the
    // reply arrives.
    Json result = (*item)["vote"];
    result["showResult"] = 1;
    result["count"] = 7;
    result["answerList"][1]["count"] = 2;  // answer 12
    result["answerList"][4]["count"] = 5;  // answer 15
    service().setReply("POST", votePath(), sample_service::Reply::json({{"success", 1}, {"vote", result}}));
    // Counted after opening, so that only reloads caused by the vote are measured.
    const int reloads = opener->reloads;
    driver->tap(answer(15));
    driver->tap(answer(12));
    driver->tap(titled("投票"));
    settle();
    auto request = service().lastRequest(votePath());
    ASSERT_TRUE(request);
    // The ids go out as they were tapped, 15 before 12, not sorted by id.
    EXPECT_EQ(request->formValue("answerIds").value_or(""), "15,12");
    EXPECT_EQ((*item)["vote"], result);
    EXPECT_EQ(cachedPost(kVotePost)["vote"], result);
    EXPECT_EQ(opener->reloads, reloads + 1);
    // The rebuilt header shows the results: 2 of 7 is 29%, no votes is 0%.
    auto labels = inHeader([](View& v) { auto* l = dynamic_cast<Label*>(&v); return l && l->text().find('%') != std::string::npos; });
    // One label for each answer, from 11 to 15. Shares are rounded to whole percents: 2 / 7 is
    // 28.6, shown as 29%, and 5 / 7 is 71.4, shown as 71%.
    std::vector<std::string> percents;
    for (const auto& l : labels) percents.push_back(std::static_pointer_cast<Label>(l)->text());
    EXPECT_EQ(percents, (std::vector<std::string>{"0%", "29%", "0%", "0%", "71%"}));
    EXPECT_TRUE(titled("刷新"));
}

TEST_F(DetailsBlocksTest, RefusedFailedAndMisshapenVoteRepliesToastAndKeepTheVote) {
    open(votePost("-1"));
    // The vote as it was opened. Every reply below has to leave both the item and its cached row
    // equal to it.
    const Json before = *item;
    struct Case {
        sample_service::Reply reply;
        const char* toast;
    };
    const Case cases[] = {
        {sample_service::Reply::json({{"success", 0}, {"message", "投票已结束"}}), "投票已结束"},
        {sample_service::Reply::json({{"success", 0}}), "投票失败"},
        {sample_service::Reply::json({{"success", 1}, {"vote", "结果"}}), "投票失败"},
        {sample_service::Reply::json({{"success", 1}, {"vote", Json::array({1})}}), "投票失败"},
        // An error page: the vote as the service counts it, still without the answer, says
        // it was not taken.
        {sample_service::Reply::text("", "text/plain", 500), "投票上传失败"},
    };
    service().setReply("GET", "/services/norvo/user/1001/refresh/77/vote",
                       sample_service::Reply::json({{"success", 1}, {"vote", before["vote"]}}));
    for (const auto& c : cases) {
        service().setReply("POST", votePath(), c.reply);
        // A tap toggles, so answer 11 is tapped only when nothing is chosen. If a failed vote left
        // it selected, another tap would clear it and the vote button would ask for a choice
        // instead of sending.
        if (chosen().empty()) driver->tap(answer(11));
        driver->tap(titled("投票"));
        settle();
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(*item, before);
        EXPECT_EQ(cachedPost(kVotePost)["vote"], before["vote"]);
    }
    open(votePost("1", 1));
    // An object without "success" counts as a failed refresh.
    service().setReply("GET", "/services/norvo/user/1001/refresh/77/vote", sample_service::Reply::json(Json::object()));
    driver->tap(titled("刷新"));
    settle();
    EXPECT_EQ(toast(), "刷新失败");
}

TEST_F(DetailsBlocksTest, AttachmentsAreFetchedOnceAndNothingIsLeftOfAFailure) {
    open(votePost("-1"));
    const std::string cached = AttachmentDownloadOverlay::attachmentPath("66001", "txt");
    // Puts the file where a download would have stored it. The post names the type "TXT" while the
    // file is kept under "txt", so the lookup must not depend on the case of the type.
    writeFileAtomically(cached, "规则");
    details->toDownLoadAttachWith("66001", "班规", "TXT");
    EXPECT_TRUE(std::dynamic_pointer_cast<myNavigationController>(details->presentedViewController()));
    EXPECT_FALSE(service().lastRequest("/resource/66001/download"));
    // The opened page is put away here, because a later step checks that a cancelled download
    // presents nothing.
    details->dismissViewController(false);
    settle();

    // Not found: the 18-byte answer and an empty body store nothing.
    for (const auto& body : {std::string("没有找到资源"), std::string()}) {
        // Six characters of three UTF-8 bytes make the 18. Both bodies come with a successful
        // reply, so it is the body that has to be recognised as no file.
        service().setReply("GET", "/resource/66002/download", sample_service::Reply::text(body));
        details->toDownLoadAttachWith("66002", "通知", "doc");
        settle();
        EXPECT_EQ(toast(), "没有找到资源");
        EXPECT_FALSE(fileExists(AttachmentDownloadOverlay::attachmentPath("66002", "doc")));
    }

    // Cancelled while it runs: no file, and the next tap starts the bar again from 0.01.
    service().setReply("GET", "/resource/66003/download", sample_service::Reply::held());
    // The held reply keeps the download running, so the overlay is still up when it is cancelled.
    details->toDownLoadAttachWith("66003", "作业", "zip");
    auto overlay = details->attachmentOverlay();
    ASSERT_TRUE(overlay && overlay->downLoadBgView()->superview());
    overlay->toCancelDownLoad();
    settle(3);
    EXPECT_FALSE(overlay->downLoadBgView()->superview());
    EXPECT_FALSE(fileExists(AttachmentDownloadOverlay::attachmentPath("66003", "zip")));
    EXPECT_FALSE(details->presentedViewController());

    // A type that would name another folder is never fetched (asked about by its own id:
    // a late request of the steps before may still arrive on a busy machine).
    details->toDownLoadAttachWith("66004", "x", "../x");
    settle();
    EXPECT_EQ(toast(), "没有找到资源");
    // Searches all requests for the id instead of asking for one path, since a bad type could end
    // up in a path the test doesn't foresee.
    for (const auto& request : service().requests()) EXPECT_EQ(request.path.find("66004"), std::string::npos) << request.path;
}

TEST_F(DetailsBlocksTest, ThePostsVoicePausesAndResumesOnlyForItsOwnPost) {
    open(samplePost(7));
    auto app = MVTAppDelegate::sharedAppDelegate();
    details->selfplayrecord(*details->recordBtn());
    settle(0.5);  // the voice lasts a second
    // The playing file is known by its path and its post by nowPlayId. A tap pauses or resumes
    // only when both belong to this post.
    ASSERT_EQ(app->nowPlayPath(), MVTDetailsViewController::returnAudioPath("880001"));
    EXPECT_TRUE(app->isPlaying());
    details->selfplayrecord(*details->recordBtn());
    EXPECT_FALSE(app->isPlaying());
    // Pausing keeps the path, which is how the next tap knows to resume instead of starting over.
    EXPECT_EQ(app->nowPlayPath(), MVTDetailsViewController::returnAudioPath("880001"));
    details->selfplayrecord(*details->recordBtn());
    EXPECT_TRUE(app->isPlaying());
    EXPECT_EQ(opener->audio, (std::vector<std::string>{"start", "pause", "resume"}));

    // The same file, now playing for another post: this post's voice starts anew.
    details->selfplayrecord(*details->recordBtn());
    // The tap before has paused the voice, and now the id says post 8. The path still matches, so
    // the id alone decides that the next tap reports "start" and not "resume".
    app->setNowPlayId("8");
    opener->audio.clear();
    details->selfplayrecord(*details->recordBtn());
    EXPECT_EQ(opener->audio, std::vector<std::string>{"start"});
    EXPECT_EQ(app->nowPlayId(), "7");
    EXPECT_TRUE(app->isPlaying());
}

// The post's voice shows its length and the time played only when the service gives a
// length; a placeholder text for "no value" is no length of nought.
TEST_F(DetailsBlocksTest, ThePostsVoiceShowsItsLengthOnlyWhenItHasOne) {
    struct Case {
        Json duration;
        const char* total;
    };
    // Lengths come as a number or as text: 9 reads 00:09, and "65" is one minute and five seconds,
    // 01:05. The other four stand for no value.
    const Case cases[] = {{9, "00:09"}, {"65", "01:05"}, {nullptr, nullptr}, {"<null>", nullptr}, {"(null)", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration.dump());
        Json record = samplePost(7);
        ASSERT_TRUE(record.is_object());
        record["attachments"][0]["duration"] = c.duration;
        open(record);
        // Counts header labels with exactly this text, so that a length shown twice would fail as
        // well.
        auto shown = [&](const std::string& text) {
            return inHeader([&](View& v) {
                auto* label = dynamic_cast<Label*>(&v);
                return label && label->text() == text;
            }).size();
        };
        if (c.total) {
            EXPECT_EQ(shown(c.total), 1u);
            // The time played, which stands at nought before the voice starts.
            EXPECT_EQ(shown("00:00"), 1u);
        } else {
            EXPECT_EQ(shown("00:00"), 0u);
        }
    }
}

TEST_F(DetailsBlocksTest, AForwardedPostWithoutContentIsOneLine) {
    Json record = post(921, "转发");
    record["type"] = "share";
    record["share"] = {{"name", "李明"}, {"content", nullptr}, {"none", "原动态已删除"}};
    // A picture and a voice are attached all the same, to show that neither is laid out once the
    // forwarded content is null.
    record["attachments"] = Json::array({{{"id", 881001}, {"type", "image"}}, {{"id", 880001}, {"type", "audio"}}});
    answerFor(921, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, Json::array());
    open(record);
    EXPECT_TRUE(details->isShare());
    auto lines = inHeader([](View& v) { auto* l = dynamic_cast<Label*>(&v); return l && l->text() == "原动态已删除"; });
    ASSERT_EQ(lines.size(), 1u);
    // The text stands alone in a block of one row's height.
    EXPECT_EQ(lines[0]->superview()->frame().height(), 44);
    EXPECT_FALSE(pages());
    EXPECT_FALSE(details->recordBtn());
}

TEST_F(DetailsBlocksTest, AForwardedPostShowsThreePagesOfFiveAndMoodsAsSquares) {
    Json record = post(922, "转发");
    record["type"] = "share";
    record["share"] = {{"name", "李明"}, {"content", "看这些"}};
    Json pictures = Json::array();
    for (int i = 1; i <= 5; ++i) pictures.push_back({{"id", 881000 + i}, {"type", "image"}});
    record["attachments"] = pictures;
    answerFor(922, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, Json::array());
    open(record);
    const double W = Screen::mainScreen().bounds().width();
    ASSERT_TRUE(pages());
    // Five pictures fill a scroller three screens wide, with one mark per page in the view below.
    EXPECT_EQ(pages()->contentSize().width, 3 * W);
    ASSERT_TRUE(details->imagePageBgView());
    EXPECT_EQ(details->imagePageBgView()->subviews().size(), 3u);

    record["attachments"] = Json::array({{{"id", 53}, {"type", "image"}}});
    // A new id, so that the second opening gets the reply set for 923 and is a different post from
    // the first.
    record["id"] = 923;
    answerFor(923, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, Json::array());
    // Remembers how many requests there were, so the loop below looks only at those of the second
    // opening. A mood must not ask the service for a thumbnail.
    const std::size_t requests = service().requests().size();
    open(record);
    ASSERT_TRUE(pages());
    EXPECT_EQ(pages()->frame().x(), 10);
    EXPECT_EQ(pages()->frame().width(), 158);
    EXPECT_EQ(pages()->frame().height(), 158);
    for (std::size_t i = requests; i < service().requests().size(); ++i)
        EXPECT_EQ(service().requests()[i].path.find("img_thumb"), std::string::npos);
}

TEST_F(DetailsBlocksTest, OneFileServerPictureFallsBackToTheServicesBigThumbnail) {
    // Points the file server at the test service, under a folder this test sets no reply for.
    MVTAccount::sharedInstance().setVfsUrl(serviceUrl("vfs/"));
    Json record = post(924, "一张");
    record["attachments"] = Json::array(
        {{{"id", 881009}, {"type", "image"}, {"resPath", "feed/"}, {"resName", "p9"}, {"thumbSuffix", ".png"}}});
    answerFor(924, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, Json::array());
    open(record);
    // The fallback is a second request, so the first attempt needs time to end before it is looked
    // for.
    settle();
    auto fallback = service().lastRequest("/resource/view/img_thumb/881009");
    ASSERT_TRUE(fallback);
    // The fallback goes by the picture's id, not by its resPath and resName, and asks for the big
    // size.
    EXPECT_EQ(fallback->queryValue("size").value_or(""), "big");
}

}  // namespace
