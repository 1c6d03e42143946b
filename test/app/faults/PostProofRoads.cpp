// The posts' actions decided by what proves them, by touch: a second comment or a changed
// forward after an outcome not yet known goes as what it is; a delete whose lookup meets a
// refusal is not told done; a heart tapped twice ends as the person asked; a post whose
// outcome is not known leaves the box of unsent posts once the service is seen to hold it
// (or the person deletes it, or made a look-alike since), a slow service publishes it once,
// and past the bound the box offers the person's choice.

#include "app/faults/FaultTable.h"
#include "app/faults/PostRoads.h"

#include "composer/MVTSaveDynamicCell.h"
#include "composer/MVTSaveDynamicViewController.h"
#include "composer/PostQueue.h"
#include "details/MVTDetailsViewController.h"
#include "details/MVTForwardViewController.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "shell/NetworkBannerView.h"
#include "store/StoreAction.h"
#include "shell/myTableView.h"
#include "support/ListScrolling.h"
#include "support/StoreActionFixture.h"

#include "core/MVTtirraDataBase.h"

#include "platform/Markup.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <atomic>

using namespace platform;
using sample_service::Fault;
using sample_service::Reply;

namespace post_proof_roads {

constexpr const char* kNotYetKnown = "暂时无法确认是否已送达,稍后将自动确认";
constexpr const char* kFeedList = "services/norvo/feed/%@/list/1";
constexpr const char* kPublish = "services/norvo/postMessage/essay/%@/publish";

class PostProofRoad : public FaultTable {
protected:
    void SetUp() override {
        FaultTable::SetUp();
        *ownPostsUnread_ = false;
        // The user's own posts (what a post's lookup reads) can be made unreadable while every
        // other list reads as it does.
        auto lists = service().handlerFor("GET", kFeedList);
        ASSERT_TRUE(lists);
        auto unread = ownPostsUnread_;
        service().route("GET", kFeedList, [lists, unread](const sample_service::RecordedRequest& request) {
            // (The test's own reads of the service ask for 50 rows: they read on.)
            if (*unread && request.queryValue("filter").value_or("") == "user:me" &&
                request.queryValue("limit").value_or("") != "50")
                return Reply::text("<html><body>500</body></html>", "text/html", 500);
            return lists(request);
        });
    }

    // From the moment the next request of `pattern` arrives, its reply is lost (the service
    // having acted on it, or not) and the user's own posts cannot be read.
    void loseTheNextReply(const std::string& method, const std::string& pattern, bool acts) {
        auto handler = service().handlerFor(method, pattern);
        ASSERT_TRUE(handler) << pattern;
        auto unread = ownPostsUnread_;
        service().route(method, pattern, [handler, unread, acts](const sample_service::RecordedRequest& request) {
            *unread = true;
            if (!acts) return Reply::json({{"success", 0}});
            return handler(request);
        });
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        restore_ = [this, method, pattern, handler] { service().route(method, pattern, handler); };
    }
    // The service answers as it does again.
    void serviceAnswersAgain() {
        *ownPostsUnread_ = false;
        service().clearFaults();
        if (restore_) restore_();
        restore_ = nullptr;
    }

    // A text post written in the composer of the class circle's "+" and published.
    void publishText(const std::string& text) {
        go("tap +\nwait 1\ntap 图文\nwait 1\ntap 文字内容\ntype " + text + "\ntap 完成\ntap 发布\nwait 1\n");
    }
    // The box of unsent posts, opened from 我.
    std::shared_ptr<MVTSaveDynamicViewController> openTheBox() {
        backToTheTabs();
        go("tap 我\nwait 1\ntap 草稿箱\nwait 1\n");
        waitFor([this] { return post_roads::unsentBox(*this) != nullptr; });
        return post_roads::unsentBox(*this);
    }
    // The banner says nothing until what comes next tells.
    static void clearBanner() {
        if (auto label = shell::NetworkBannerView::shared()->label()) label->setText("");
    }
    // The app starts again on the same home, `later` seconds after it quit, signed in, on its
    // tabs.
    void startOnceMore(double later = 0) {
        quit();
        if (later > 0) advance(later);
        start();
        ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
        ASSERT_NO_FATAL_FAILURE(closeTheAdvert());
        ASSERT_TRUE(settled());
    }
    // The person's time passes until the service can no longer be acting on what was sent
    // last (its time-out and the send path's margin).
    void pastTheSettleTime() {
        advance(PostQueue::kPostUploadTimeout + store_action::kSettleMargin + 1);
        ASSERT_TRUE(settled());
    }
    // The comment field shown, emptied key by key and written anew, and 发送.
    void rewrite(const std::shared_ptr<TextView>& field, const std::string& text) {
        ASSERT_TRUE(field);
        ASSERT_TRUE(driver->tap(field));
        for (std::size_t left = field->text().size(); left > 0 && !field->text().empty(); --left) go("key backspace\n");
        ASSERT_EQ(field->text(), "");
        ASSERT_TRUE(driver->type(text));
    }
    // The class circle pulled down: what is not known yet is looked up.
    void pullTheClassCircle() {
        backToTheTabs();
        post_roads::onTheClassCircle(*this);
        // A pull while the list is still loading is no pull: the finger waits for it.
        ASSERT_TRUE(settled());
        testing_support::pullDown(*driver, post_roads::home(*this)->myTable());
        ASSERT_TRUE(settled());
    }
    // The user's comments on the post on the service of that text.
    int commentsOnService(const std::string& postId, const std::string& text) {
        int found = 0;
        for (const auto& comment : serviceGet("feed/" + postId + "/comments/1", {{"limit", "50"}}))
            found += textOf(comment, "content") == escapeTypedText(text) && textOf(comment, "uid") == me();
        return found;
    }
    Json journalOfMe() const { return MVTtirraDataBase::selectJournalEntries(me()); }

    std::shared_ptr<std::atomic<bool>> ownPostsUnread_ = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> restore_;
};

// The first comment's reply is lost and nothing can tell whether the service took it; the
// person writes on, "补充一句": it goes as a comment of its own, and both show.
TEST_F(PostProofRoad, ASecondCommentAfterAnUnknownFirstIsSentAndShownOnTheDetailScreen) {
    signInAs("teacher");
    post_roads::openPost(*this, "40");
    auto restore = testing_support::loseTheReply(service(), routes::postComment, true, false, routes::itemComments,
                                                 Fault(Fault::Outcome::ServerError));
    clearBanner();
    post_roads::commentOnDetails(*this, "第一句");
    ASSERT_TRUE(settled());
    EXPECT_EQ(bannerText(), kNotYetKnown);
    restore();
    auto details = post_roads::shownDetails(*this);
    ASSERT_TRUE(details);
    if (auto tools = details->buttomToolView(); tools && !tools->isHidden()) {
        ASSERT_TRUE(driver->tap(driver->byAccessibilityValue("评论")));
    }
    driver->settle();
    ASSERT_NO_FATAL_FAILURE(rewrite(details->messageTextView(), "补充一句"));
    ASSERT_TRUE(driver->tapText("发送"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(commentsOnService("40", "补充一句"), 1) << "the second comment went";
    EXPECT_EQ(commentsOnService("40", "第一句"), 1) << "the first, once";
    ASSERT_TRUE(waitFor([&] { return !details->dataArray().empty(); }));
    EXPECT_EQ(textOf(details->dataArray().at(0).raw, "content"), "补充一句") << "shown first on the screen";
    // Both counted at once, the first found taken before the second went.
    backToTheTabs();
    post_roads::commentsAgree(*this, "40");
    // The first, a comment of its own, is known at the next pull.
    ASSERT_NO_FATAL_FAILURE(pullTheClassCircle());
    EXPECT_EQ(journalOfMe(), Json::array());
    post_roads::commentsAgree(*this, "40");
}

// The same in the comment bar of the post's row in the class circle.
TEST_F(PostProofRoad, ASecondCommentAfterAnUnknownFirstIsSentFromTheRowsCommentBar) {
    signInAs("teacher");
    post_roads::onTheClassCircle(*this);
    auto openTheBar = [this] {
        auto screen = post_roads::home(*this);
        ASSERT_TRUE(screen);
        const int at = screen->postIndexWithId("42");
        ASSERT_GE(at, 0);
        ASSERT_TRUE(tapOnceReachable(*screen->myTable(), [&]() -> std::shared_ptr<View> {
            auto cell = screen->cellAtRow(at);
            return cell ? cell->commentButton() : nullptr;
        }));
        driver->settle();
    };
    auto restore = testing_support::loseTheReply(service(), routes::postComment, true, false, routes::itemComments,
                                                 Fault(Fault::Outcome::ServerError));
    ASSERT_NO_FATAL_FAILURE(openTheBar());
    clearBanner();
    ASSERT_TRUE(driver->type("第一句"));
    ASSERT_TRUE(driver->tapText("发送"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bannerText(), kNotYetKnown);
    restore();
    ASSERT_NO_FATAL_FAILURE(openTheBar());
    ASSERT_NO_FATAL_FAILURE(rewrite(tabBar()->commentTextView(), "补充一句"));
    ASSERT_TRUE(driver->tapText("发送"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(commentsOnService("42", "补充一句"), 1) << "the second comment went";
    EXPECT_EQ(commentsOnService("42", "第一句"), 1) << "the first, once";
    const Json* row = post_roads::listed(*this, "42");
    ASSERT_TRUE(row);
    const Json& newest = valueFor(*row, "comments");
    ASSERT_TRUE(newest.is_array() && !newest.empty());
    EXPECT_EQ(textOf(newest[0], "content"), "补充一句") << "the row shows it";
    post_roads::commentsAgree(*this, "42");
    ASSERT_NO_FATAL_FAILURE(pullTheClassCircle());
    EXPECT_EQ(journalOfMe(), Json::array());
    post_roads::commentsAgree(*this, "42");
}

// A forward whose reply is lost, and nothing can tell; the person changes its words and
// sends: the changed forward goes, and is told done.
TEST_F(PostProofRoad, AChangedForwardIsSent) {
    signInAs("teacher");
    post_roads::openPost(*this, "42");
    auto details = post_roads::shownDetails(*this);
    ASSERT_TRUE(details);
    auto forward = post_roads::openForward(*this);
    ASSERT_TRUE(forward);
    ASSERT_TRUE(driver->tap(forward->messageTextView()));
    ASSERT_TRUE(driver->type("先这么说"));
    loseTheNextReply("POST", "services/norvo/user/%@/share/%@", true);
    clearBanner();
    ASSERT_TRUE(driver->tap(forward->sendBtn()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bannerText(), kNotYetKnown);
    serviceAnswersAgain();
    ASSERT_TRUE(details->presentedViewController()) << "the forward screen stays with its words";
    ASSERT_NO_FATAL_FAILURE(rewrite(forward->messageTextView(), "改成这句"));
    ASSERT_TRUE(driver->tap(forward->sendBtn()));
    EXPECT_TRUE(waitFor([&] { return details->toastLabel() && details->toastLabel()->text() == "转发成功"; }))
        << shownTexts();
    int changed = 0, first = 0;
    for (const auto& post : serviceGet("feed/" + me() + "/list/1", {{"limit", "50"}, {"filter", "user:me"}})) {
        changed += textOf(post, "content") == "改成这句";
        first += textOf(post, "content") == "先这么说";
    }
    EXPECT_EQ(changed, 1) << "the changed forward went";
    EXPECT_EQ(first, 1);
    answerAlerts();
    ASSERT_NO_FATAL_FAILURE(pullTheClassCircle());
    EXPECT_EQ(journalOfMe(), Json::array()) << "the first, a forward of its own, is known at the next pull";
}

// The delete's reply is lost before the service acted, and the lookup is answered by a
// refusal ("该内容已被删除"): that proves nothing, and the person is not told it was deleted.
TEST_F(PostProofRoad, ADeleteWhoseLookupMeetsARefusalIsNotToldDone) {
    signInAs("teacher");
    post_roads::openPost(*this, "38");
    const std::string me = FaultTable::me();
    Fault refusal(Fault::Outcome::Body);
    refusal.body = R"({"success":0,"message":"该内容已被删除"})";
    auto restore = testing_support::loseTheReply(service(), routes::postDelete, false, false, routes::postState, refusal);
    // The list the lookup reads answers the same refusal.
    auto lists = service().handlerFor("GET", kFeedList);
    service().route("GET", kFeedList, [lists](const sample_service::RecordedRequest& request) {
        if (request.queryValue("filter").value_or("") == "user:me" && request.queryValue("limit"))
            return Reply::json({{"success", 0}, {"message", "该内容已被删除"}});
        return lists(request);
    });
    clearBanner();
    ASSERT_TRUE(driver->tapText("删除"));
    ASSERT_TRUE(driver->alert());
    ASSERT_TRUE(driver->pressAlertButton(0));  // "确定"
    ASSERT_TRUE(settled());
    EXPECT_EQ(alertTexts().find("删除成功"), std::string::npos) << alertTexts();
    EXPECT_EQ(bannerText(), kNotYetKnown);
    restore();
    service().route("GET", kFeedList, lists);
    answerAlerts();
    // The service still holds the post; so does the app.
    EXPECT_EQ(textOf(serviceGet("user/" + me + "/feed/38/stateCount"), "success"), "1");
    backToTheTabs();
    post_roads::onTheClassCircle(*this);
    EXPECT_TRUE(post_roads::listed(*this, "38")) << "the post vanished from the class circle";
}

// The heart's praise never reached the service, and nothing can tell yet (the service could
// still be acting on it). The person taps again: told so, and the wish waits; once the first
// is seen not taken, the praise goes, once, and every place shows it.
TEST_F(PostProofRoad, AHeartTappedWhileItsPraiseIsPendingEndsAsThePersonAsked) {
    signInAs("teacher");
    post_roads::onTheClassCircle(*this);
    auto screen = post_roads::home(*this);
    const int at = screen->postIndexWithId("42");
    ASSERT_GE(at, 0);
    loseTheNextReply("GET", "services/norvo/user/%@/feed/%@/praise", false);
    clearBanner();
    ASSERT_TRUE(driver->tap(screen->cellAtRow(at)->praiseButton()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bannerText(), kNotYetKnown);
    serviceAnswersAgain();
    // The banner goes down before the person taps again.
    advance(5);
    clearBanner();
    ASSERT_TRUE(driver->tap(screen->cellAtRow(at)->praiseButton()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bannerText(), kNotYetKnown) << "the second tap was swallowed";
    EXPECT_EQ(textOf(serviceGet("user/" + me() + "/feed/42/stateCount"), "love"), "0");
    // The person's time passes: the first is seen not taken, and the wish goes.
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    int praises = 0;
    for (const auto& request : service().requests()) praises += request.path.ends_with("/feed/42/praise");
    EXPECT_EQ(praises, 2) << "the first, and the wish once";
    EXPECT_EQ(textOf(serviceGet("user/" + me() + "/feed/42/stateCount"), "love"), "1");
    post_roads::praiseAgrees(*this, "42");
    EXPECT_EQ(journalOfMe(), Json::array());
}

// The post's reply is lost, nothing can tell, and it waits in the box; the person sees it in
// the class circle and deletes it there. It never comes back to the box, and never goes again.
TEST_F(PostProofRoad, APostWhosePublishIsUnknownAndThatThePersonDeletedNeverReturns) {
    signInAs("teacher");
    post_roads::onTheClassCircle(*this);
    loseTheNextReply("POST", kPublish, true);
    publishText("删了就别回来");
    ASSERT_TRUE(settled());
    EXPECT_EQ(post_roads::keptUnsent("删了就别回来", false), 1);
    EXPECT_EQ(post_roads::publishedOnService(*this, "删了就别回来", false), 1);
    // The class circle lists it on a pull; the person deletes it on its detail screen.
    go("tap 消息\nwait 1\ntap 动态\nwait 1\n");
    ASSERT_TRUE(settled());
    testing_support::pullDown(*driver, post_roads::home(*this)->myTable());
    ASSERT_TRUE(settled());
    std::string postId;
    for (const auto& row : post_roads::home(*this)->dataArray())
        if (textOf(row.raw, "content") == escapeTypedText("删了就别回来")) postId = textOf(row.raw, "id");
    ASSERT_FALSE(postId.empty()) << "the class circle does not list the post";
    post_roads::openPost(*this, postId);
    ASSERT_TRUE(driver->tapText("删除"));
    ASSERT_TRUE(driver->pressAlertButton(0));  // "确定"
    ASSERT_TRUE(settled());
    answerAlerts();
    EXPECT_EQ(post_roads::keptUnsent("删了就别回来", false), 0) << "its removal proved it was published";
    // The lookups answer again; the next start looks after what is left.
    serviceAnswersAgain();
    ASSERT_NO_FATAL_FAILURE(startOnceMore());
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    EXPECT_EQ(post_roads::keptUnsent("删了就别回来", false), 0) << "back in the box";
    EXPECT_EQ(post_roads::publishedOnService(*this, "删了就别回来", false), 0) << "published again";
    EXPECT_EQ(journalOfMe(), Json::array());
}

// The post's reply is lost, nothing can tell; the person writes the same post again, which
// goes. The first is found all the same: the second is its own result, left out of the
// first's lookup.
TEST_F(PostProofRoad, ALookAlikePostLeavesTheFirstToBeFound) {
    signInAs("teacher");
    post_roads::onTheClassCircle(*this);
    loseTheNextReply("POST", kPublish, true);
    publishText("一样的话");
    ASSERT_TRUE(settled());
    EXPECT_EQ(post_roads::keptUnsent("一样的话", false), 1) << "the first waits, not yet known";
    serviceAnswersAgain();
    publishText("一样的话");
    ASSERT_TRUE(settled());
    EXPECT_EQ(post_roads::publishedOnService(*this, "一样的话", false), 2);
    ASSERT_NO_FATAL_FAILURE(startOnceMore());
    EXPECT_EQ(post_roads::keptUnsent("一样的话", false), 0) << "the first was found";
    EXPECT_EQ(post_roads::publishedOnService(*this, "一样的话", false), 2) << "nothing went again";
    EXPECT_EQ(journalOfMe(), Json::array());
}

// The service is slow: it publishes the post after the app stopped waiting for its reply.
// The post waits in the box as not yet known (never as unsent), and leaves it once the
// service is seen to hold it: published once, nothing left to send.
TEST_F(PostProofRoad, ASlowServicePublishesOnceAndLeavesNothingInTheBox) {
    signInAs("teacher");
    post_roads::onTheClassCircle(*this);
    Fault slow(Fault::Outcome::Answer, 0, 1);
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", kPublish, slow);
    clearBanner();
    const std::size_t before = service().requests().size();
    publishText("慢一点也行");
    ASSERT_TRUE(pumpUntil([&] {
        const auto requests = service().requests();
        return std::any_of(requests.begin() + long(before), requests.end(),
                           [](const auto& request) { return request.path.ends_with("/publish"); });
    }));
    // The person's time passes: the app stops waiting for the reply and asks.
    advance(PostQueue::kPostUploadTimeout + 1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(bannerText(), kNotYetKnown);
    auto box = openTheBox();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->standings().size(), 1u);
    EXPECT_EQ(box->standings()[0], PostQueue::Standing::NotKnownYet) << "drawn as unsent";
    EXPECT_TRUE(shows(kNotYetKnown));
    // The service publishes it, late.
    slow.hold->release();
    ASSERT_TRUE(pumpUntil([this] { return post_roads::publishedOnService(*this, "慢一点也行", false) == 1; }));
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    EXPECT_EQ(post_roads::keptUnsent("慢一点也行", false), 0) << "kept to go again";
    EXPECT_EQ(post_roads::publishedOnService(*this, "慢一点也行", false), 1);
    EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("post", me()).empty());
    EXPECT_EQ(journalOfMe(), Json::array());
}

// Nothing can tell through three starts and a day: the box says the post may already have
// been sent, and the person chooses.
TEST_F(PostProofRoad, PastTheBoundTheBoxOffersTheChoice) {
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "重新发送" : "不再发送");
        if (!again) {
            TearDown();
            SetUp();
        }
        signInAs("teacher");
        post_roads::onTheClassCircle(*this);
        loseTheNextReply("POST", kPublish, false);
        publishText("要不要再发");
        ASSERT_TRUE(settled());
        for (int start = 0; start < store_action::kBoundStarts; ++start)
            ASSERT_NO_FATAL_FAILURE(startOnceMore(store_action::kBoundSeconds / store_action::kBoundStarts + 1));
        auto box = openTheBox();
        ASSERT_TRUE(box);
        ASSERT_EQ(box->standings().size(), 1u);
        EXPECT_EQ(box->standings()[0], PostQueue::Standing::MaybeSent);
        EXPECT_TRUE(shows("可能已经发出")) << shownTexts();
        EXPECT_TRUE(shows("重新发送"));
        EXPECT_TRUE(shows("不再发送"));
        serviceAnswersAgain();
        go(again ? "tap 重新发送\n" : "tap 不再发送\n");
        ASSERT_TRUE(settled());
        answerAlerts();
        EXPECT_EQ(post_roads::publishedOnService(*this, "要不要再发", false), again ? 1 : 0);
        EXPECT_EQ(post_roads::keptUnsent("要不要再发", false), 0);
        EXPECT_EQ(journalOfMe(), Json::array());
    }
}

}  // namespace post_proof_roads
