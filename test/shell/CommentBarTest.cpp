/*
 * Checks the comment bar that the tab bar controller opens over its screens: opening it for a
 * post, sending, refusing, keeping drafts, the emoticon panel and the case of a user without a
 * class. A test builds the tabs, opens the bar by posting the notification with a post's id, puts
 * text in the text view and calls toSendCommentData. The outcome is read from the request the
 * sample service received, from PostStore's change notices or from the alert on screen. Replies
 * arrive asynchronously, so tests pump until the expected sign appears before they go on.
 */
#include "TabBarFixture.h"

#include "account/MVTInterClassViewController.h"
#include "chat/MVTInteractionViewController.h"
#include "composer/AddPicViewController.h"
#include "composer/MVTAddFeelingController.h"
#include "composer/MVTFacialView.h"
#include "composer/MVTOtherMenuView.h"
#include "contacts/MVTContactViewController.h"
#include "core/MVTAccount.h"
#include "details/PostStore.h"
#include "feed/MVTHomeViewController.h"
#include "me/MVTAppsViewController.h"
#include "me/MVTUserSettingViewController.h"
#include "core/InternationalControl.h"
#include "top/MyTabBarController.h"
#include "shell/myNavigationController.h"
#include "shell/myimagePickerViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiDriver.h"

#include <fstream>

using namespace platform;

namespace {

// The post's id, 77, is part of the path and matches openBar's default, so replies set and
// requests counted here concern that post alone.
constexpr const char* kCommentPath = "/services/norvo/user/12/77/feedcomment";

class CommentBarTest : public testing_support::TabBarFixture {
protected:
    void SetUp() override {
        TabBarFixture::SetUp();
        // Without a class id, opening the bar raises the join-class alert instead, so the tests
        // get one here and the two about that alert take it away before build().
        MVTAccount::sharedInstance().setClassId("3");
    }
    void TearDown() override {
        // The override is static and would carry over into later tests; the offline test leaves
        // one set.
        Reachability::setOverride(std::nullopt);
        TabBarFixture::TearDown();
    }
    void openBar(const std::string& postId = "77") {
        // Goes the way a post's comment button would, by notification, so the tabs must be built
        // first or nobody is listening.
        NotificationCenter::defaultCenter().postNotification(kToCommentDynamicNotification, postId);
    }
    size_t commentRequests() { return requestsTo(kCommentPath); }
    double viewHeight() const { return tabs_->view()->bounds().height(); }
    // The store's word that the post's comments changed: every list that shows it hears it.
    void countComments() {
        commentsOn_.clear();
        postChanges_ = PostStore::shared().observe([this](const PostChange& change) {
            // The item commented on comes first, its comment's key after it.
            if (change.kind == PostChange::Kind::Commented && !change.items.empty())
                commentsOn_.push_back(change.items.front().id);
        });
    }

    // Holds what observe() returned for as long as the fixture lives, since the callback writes to
    // commentsOn_ below.
    std::shared_ptr<void> postChanges_;
    std::vector<std::string> commentsOn_;
};

TEST_F(CommentBarTest, OpeningShowsTheEmptyBarForThePostWithTheKeyboard) {
    build();
    ASSERT_TRUE(tabs_->commentBgView());
    EXPECT_TRUE(tabs_->commentBgView()->isHidden());
    // Text put in before opening shows that the empty bar is the result of opening it, not just
    // its initial state.
    tabs_->commentTextView()->setText("left over");
    openBar("77");
    EXPECT_EQ(tabs_->commentDynamicId(), "77");
    EXPECT_FALSE(tabs_->commentBgView()->isHidden());
    EXPECT_FALSE(tabs_->commentBgBtn()->isHidden());
    EXPECT_EQ(tabs_->commentTextView()->text(), "");
    EXPECT_TRUE(tabs_->commentTextView()->isFirstResponder());
}

TEST_F(CommentBarTest, SendingPostsTheTextAsTypedAndAStoredCommentLeavesNoDraft) {
    build();
    countComments();
    openBar("77");
    // The space, the line break and the emoticon code must reach the service byte for byte,
    // without trimming or conversion.
    tabs_->commentTextView()->setText("a b\n[em:3:]");
    tabs_->toSendCommentData();
    // The bar closes at once, without waiting for the reply.
    EXPECT_TRUE(tabs_->commentBgBtn()->isHidden());
    // The store's notice comes after the reply, so it marks the moment when the comment counts as
    // stored and the request can be examined.
    ASSERT_TRUE(pumpUntil([&] { return !commentsOn_.empty(); }));
    EXPECT_EQ(commentsOn_.front(), "77");

    auto request = service().lastRequest(kCommentPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_TRUE(request->hasServiceCredentials());
    ASSERT_EQ(request->parts.size(), 1u);
    EXPECT_EQ(request->parts[0].name, "msg");
    EXPECT_EQ(request->parts[0].bytes, "a b\n[em:3:]");

    driver_->settle();
    EXPECT_TRUE(tabs_->commentBgView()->isHidden());
    EXPECT_FALSE(driver_->alert());
    // Reopening for the same post is what would bring a draft back, so an empty text here proves
    // none was kept.
    openBar("77");
    EXPECT_EQ(tabs_->commentTextView()->text(), "");
}

TEST_F(CommentBarTest, BlankCommentsAreRefusedAndTheBarStaysOpen) {
    build();
    // Covers no text at all, spaces before a line break, and line breaks alone.
    for (const char* text : {"", "   \n", "\n\n"}) {
        SCOPED_TRACE(text);
        openBar("77");
        tabs_->commentTextView()->setText(text);
        tabs_->toSendCommentData();
        auto alert = driver_->alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "内容不能为空");
        EXPECT_FALSE(tabs_->commentBgView()->isHidden());
        // The alert is dismissed before the next round, so that round's check sees an alert of its
        // own.
        driver_->pressAlertButton(0);
        driver_->settle();
    }
    EXPECT_EQ(commentRequests(), 0u);
}

TEST_F(CommentBarTest, ACommentTheServiceDoesNotStoreTellsTheUser) {
    // Three ways to fail: a normal reply that says success 0, a body that says success 1 under
    // status 500, and a body that isn't JSON. The second shows that the body alone does not
    // decide; the status counts too.
    struct Case {
        const char* name;
        sample_service::Reply reply;
    } cases[] = {
        {"refused", sample_service::Reply::json({{"success", 0}})},
        {"server error", sample_service::Reply::json({{"success", 1}}, 500)},
        {"not json", sample_service::Reply::text("oops", "image/png")},
    };
    build();
    countComments();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setReply("POST", kCommentPath, c.reply);
        openBar("77");
        tabs_->commentTextView()->setText("hello");
        tabs_->toSendCommentData();
        ASSERT_TRUE(pumpUntil([&] { return driver_->alert() != nullptr; }));
        EXPECT_EQ(driver_->alert()->message(), "评论失败，请稍后再试");
        EXPECT_EQ(driver_->alert()->tag(), MyTabBarController::kCommentFailedAlertTag);
        driver_->pressAlertButton(0);
        driver_->settle();
    }
    // The lists hear of a comment through the store, so after three failures it must not have
    // announced one.
    EXPECT_TRUE(commentsOn_.empty());
}

TEST_F(CommentBarTest, AFailedCommentComesBackWhenTheBarReopensForItsPostUntilOneIsAccepted) {
    build();
    countComments();
    service().setReply("POST", kCommentPath, sample_service::Reply::json({{"success", 0}}));
    openBar("77");
    tabs_->commentTextView()->setText("my long comment");
    tabs_->toSendCommentData();
    ASSERT_TRUE(pumpUntil([&] { return driver_->alert() != nullptr; }));
    driver_->pressAlertButton(0);
    driver_->settle();

    // Another post starts empty; the failed one gets its text back.
    openBar("78");
    EXPECT_EQ(tabs_->commentTextView()->text(), "");
    // Closing the bar on post 78 must leave the draft of 77 alone, which shows that drafts are
    // kept by post and not in one shared slot.
    tabs_->closeComment();
    driver_->settle();
    openBar("77");
    EXPECT_EQ(tabs_->commentTextView()->text(), "my long comment");

    service().setReply("POST", kCommentPath, sample_service::Reply::json({{"success", 1}, {"comment", {{"msg", "x"}}}}));
    // Sends the restored text as it stands, without typing it again. The accepted reply then ends
    // the draft, so the last opening finds the bar empty.
    tabs_->toSendCommentData();
    ASSERT_TRUE(pumpUntil([&] { return commentsOn_.size() == 1; }));
    driver_->settle();
    openBar("77");
    EXPECT_EQ(tabs_->commentTextView()->text(), "");
}

TEST_F(CommentBarTest, OfflineSendsNothingAndKeepsTheText) {
    build();
    openBar("77");
    tabs_->commentTextView()->setText("hello");
    // The network goes away after the bar is open and filled in, so it is the sending that meets
    // the offline state.
    Reachability::setOverride(ReachabilityState::offline());
    tabs_->toSendCommentData();
    driver_->settle();
    EXPECT_EQ(commentRequests(), 0u);
    // The text waits as the post's draft.
    Reachability::setOverride(ReachabilityState::viaWifi());
    openBar("77");
    EXPECT_FALSE(tabs_->commentBgView()->isHidden());
    EXPECT_EQ(tabs_->commentTextView()->text(), "hello");
}

TEST_F(CommentBarTest, EmoticonPanelReplacesTheKeyboardAndAppendsFaces) {
    build();
    openBar("77");
    tabs_->commentTextView()->setText("hi");
    tabs_->faceBtClick();
    ASSERT_TRUE(tabs_->myFaceView());
    EXPECT_FALSE(tabs_->myFaceView()->isHidden());
    // The bar is 50 points high and sits on the 216-point panel. In a view 568 high its top would
    // be at 568 - 50 - 216 = 302.
    EXPECT_DOUBLE_EQ(tabs_->commentBgView()->frame().minY(), viewHeight() - 50 - 216);

    auto face = driver_->byAccessibilityValue("[em:12:]");
    ASSERT_TRUE(face);
    driver_->tap(face);
    // The face's code is added after the text already typed, not put in its place.
    EXPECT_EQ(tabs_->commentTextView()->text(), "hi[em:12:]");

    // The keyboard coming back hides the panel and lifts the bar above it.
    NotificationCenter::defaultCenter().postNotification(
        kKeyboardWillShowNotification, nullptr,
        {{kKeyboardFrameEndUserInfoKey, rectToJson(Rect(0, viewHeight() - 250, 320, 250))}});
    driver_->settle();
    EXPECT_TRUE(tabs_->myFaceView()->isHidden());
    // The height comes from the end frame in the notification, 250 here, and replaces the panel's
    // 216 in the bar's position.
    EXPECT_DOUBLE_EQ(tabs_->keyBoardH(), 250);
    EXPECT_DOUBLE_EQ(tabs_->commentBgView()->frame().minY(), viewHeight() - 50 - 250);
}

TEST_F(CommentBarTest, AParentWithoutAClassGetsTheOneButtonAlertAndNoBar) {
    MVTAccount::sharedInstance().setRole("parent");
    MVTAccount::sharedInstance().setClassId(std::nullopt);
    build();
    openBar("77");
    EXPECT_TRUE(tabs_->commentBgView()->isHidden());
    auto alert = driver_->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), MyTabBarController::kJoinClassAlertTag);
    EXPECT_EQ(alert->message(), "您的孩子没有加入班级，请让孩子加入班级");
    // This alert has the same tag as the one a teacher gets, where the first button opens the join
    // screen. Pressing the only button here must just close it, so the tag alone cannot decide
    // what the press does.
    EXPECT_EQ(alert->numberOfButtons(), 1);
    driver_->pressAlertButton(0);
    driver_->settle();
    EXPECT_FALSE(tabs_->presentedViewController());
}

TEST_F(CommentBarTest, ATeacherWithoutAClassIsOfferedTheJoinScreen) {
    MVTAccount::sharedInstance().setClassId(std::nullopt);
    build();
    openBar("77");
    EXPECT_TRUE(tabs_->commentBgView()->isHidden());
    auto alert = driver_->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), MyTabBarController::kJoinClassAlertTag);
    EXPECT_EQ(alert->message(), "请先加入班级，可以查看和分享更多精彩");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "取消");
    // Button 0 accepts the offer; the join screen is then presented as the root of a navigation
    // controller of its own, not pushed onto the current tab.
    driver_->pressAlertButton(0);
    driver_->settle();
    auto presented = std::dynamic_pointer_cast<myNavigationController>(tabs_->presentedViewController());
    ASSERT_TRUE(presented);
    ASSERT_FALSE(presented->viewControllers().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTInterClassViewController>(presented->viewControllers().front()));
}

}  // namespace
