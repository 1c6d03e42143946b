// A class notice sent from the composer, which is left before the service answers: the
// class picker under it hears of the publication as if the composer were still open, a
// refusal is told over the picker, one whose outcome nothing can tell yet is said to be not
// yet known, and the notice list agrees with the service.
#include "NoticeFixture.h"

#include "notices/AllClassViewController.h"
#include "notices/MVTAddNotViewController.h"
#include "notices/NotiViewController.h"
#include "store/StoreAction.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <algorithm>

using namespace platform;
using sample_service::Fault;

namespace {

constexpr const char* kPublishRoute = "services/norvo/class/notice/%@/publish";

class NoticeActionsAfterLeavingTest : public testing_support::NoticeTest {
protected:
    // The composer from the picker's add button, filled in by touch and what the receiver
    // picker hands back: class 一班, the title and the body.
    std::shared_ptr<MVTAddNotViewController> composeFrom(AllClassViewController& picker, const std::string& title,
                                                         const std::string& body) {
        EXPECT_TRUE(driver->tap(picker.addButton()));
        driver->settle();
        auto presented = picker.presentedViewController();
        if (!presented || !presented->asNavigationController()) return nullptr;
        auto composer =
            std::dynamic_pointer_cast<MVTAddNotViewController>(presented->asNavigationController()->topViewController());
        if (!composer) return nullptr;
        composer->reloadDataForReceivers(ListChoice::of(Json::array({{{"name", "一班"}, {"id", 11}}})));
        composer->addTableView->reloadData();
        composer->addTableView->layoutIfNeeded();
        composer->mytextField()->setText(title);
        composer->textView()->setText(body);
        return composer;
    }
};

TEST_F(NoticeActionsAfterLeavingTest, APublishCompletesOrIsRefusedAfterTheComposerWasLeft) {
    struct Row {
        const char* what;
        Fault::Outcome outcome;
        const char* body;
        bool published;  // the service holds the notice
        const char* alert;
        // Nothing can tell yet: the service may still be acting on it. It is looked up again
        // once it cannot be, and found not taken, nothing is sent again.
        bool unknownFirst = false;
    };
    const Row rows[] = {
        {"answered", Fault::Outcome::Answer, "", true, nullptr},
        {"refused", Fault::Outcome::Body, R"({"success": false})", false, "保存失败,请重新发送"},
        // A lost reply is looked up among the class's newest notices, never sent again.
        {"taken, no reply", Fault::Outcome::ActThenClose, "", true, nullptr},
        {"lost before it was taken", Fault::Outcome::CloseBeforeActing, "", false, nullptr, true},
    };
    signIn("teacher");
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AlertView::clearVisible();
        const std::string title = "期末考试" + std::to_string(++number);
        auto picker = showRoot(std::make_shared<AllClassViewController>());
        ASSERT_TRUE(pumpUntil([&] { return !picker->myArray().empty(); }));
        ASSERT_TRUE(waitForQuiet());

        // The composer from the picker's add button, filled in and sent by touch.
        auto composer = composeFrom(*picker, title, "下周一考试");
        ASSERT_TRUE(composer);
        auto presented = picker->presentedViewController();
        auto late = answerNextLate("POST", kPublishRoute, row.outcome, row.body);
        service().clearRequests();
        ASSERT_TRUE(driver->tapText("发布"));
        ASSERT_TRUE(pumpUntil([&] { return composer->issending; }));
        // Back before the reply, leaving the typed notice: the composer is gone.
        ASSERT_TRUE(driver->goBack());
        ASSERT_TRUE(driver->alert());
        ASSERT_TRUE(driver->pressAlertButton(1));
        driver->settle();
        EXPECT_FALSE(picker->presentedViewController());
        std::weak_ptr<MVTAddNotViewController> left = composer;
        composer.reset();
        presented.reset();
        EXPECT_TRUE(left.expired());

        late->release();
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        if (row.unknownFirst) {
            EXPECT_EQ(bannerText(), "暂时无法确认是否已送达,稍后将自动确认");
            EXPECT_FALSE(store_action::unknownEntries().empty());
            advance(120 + store_action::kSettleMargin);
            ASSERT_TRUE(pumpUntil([] { return store_action::unknownEntries().empty(); }));
            ASSERT_TRUE(waitForReplies());
            driver->settle();
        }
        EXPECT_EQ(requestsTo("class/notice/1001/publish").size(), 1u);
        // The picker asks its classes again only for a notice it was told of.
        EXPECT_EQ(requestsTo("teacher/1001/classes").size(), row.published ? 1u : 0u);
        if (row.alert) {
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->message(), row.alert);
            AlertView::clearVisible();
        } else if (row.unknownFirst) {
            // Found never taken with its composer gone: told in words, and let go.
            ASSERT_TRUE(driver->alert()) << "a notice that never went was told to nobody";
            EXPECT_EQ(driver->alert()->message(), "通知“" + title + "”没有发出，是否重新发送？");
            ASSERT_TRUE(driver->pressAlertButton(0));
            ASSERT_TRUE(waitForReplies());
            EXPECT_EQ(requestsTo("class/notice/1001/publish").size(), 1u);
        } else {
            EXPECT_FALSE(driver->alert());
        }
        // The class's notice list, opened now, shows what the service holds.
        auto list = NotiViewController::initWithClassDic(NoticeClass::named("11", "一班"));
        showPushed(list);
        ASSERT_TRUE(pumpUntil([&] { return !list->isloading(); }));
        const bool first = !list->myArray().empty() && list->myArray().at(0).title == title;
        EXPECT_EQ(first, row.published);
        EXPECT_EQ(driver->byText(title) != nullptr, row.published);
    }
}

// The teacher taps 发布, then back while the notice is on its way, and "放弃此次编辑?" asks.
// When the notice goes out meanwhile the composer closes, and its question with it: nothing
// over 选择班级 says the notice was not sent. When it does not, the question stays with the
// composer, which still holds the notice.
TEST_F(NoticeActionsAfterLeavingTest, APublicationTakesTheLeaveQuestionAwayWithTheComposer) {
    struct Row {
        const char* what;
        Fault::Outcome outcome;
        const char* body;
        bool sent;
    };
    const Row rows[] = {
        {"answered", Fault::Outcome::Answer, "", true},
        {"taken, no reply", Fault::Outcome::ActThenClose, "", true},
        {"refused", Fault::Outcome::Body, R"({"success": false})", false},
    };
    signIn("teacher");
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AlertView::clearVisible();
        auto picker = showRoot(std::make_shared<AllClassViewController>());
        ASSERT_TRUE(pumpUntil([&] { return !picker->myArray().empty(); }));
        ASSERT_TRUE(waitForQuiet());
        auto composer = composeFrom(*picker, "运动会" + std::to_string(++number), "周五开运动会");
        ASSERT_TRUE(composer);
        auto late = answerNextLate("POST", kPublishRoute, row.outcome, row.body);
        ASSERT_TRUE(driver->tapText("发布"));
        ASSERT_TRUE(pumpUntil([&] { return composer->issending; }));
        ASSERT_TRUE(driver->goBack());
        ASSERT_TRUE(driver->alert());
        ASSERT_EQ(driver->alert()->message(), "放弃此次编辑?");

        late->release();
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(pumpUntil([&] { return !composer->issending; }));
        driver->settle();
        std::vector<std::string> questions;
        for (const auto& alert : AlertView::visibleAlerts()) questions.push_back(alert->message());
        const bool asked = std::count(questions.begin(), questions.end(), "放弃此次编辑?") > 0;
        EXPECT_EQ(asked, !row.sent) << testing::PrintToString(questions);
        EXPECT_EQ(picker->presentedViewController() == nullptr, row.sent);
        if (row.sent) {
            EXPECT_TRUE(questions.empty()) << testing::PrintToString(questions);
            EXPECT_TRUE(driver->byText("选择班级"));
        }
        AlertView::clearVisible();
        if (picker->presentedViewController()) picker->dismissViewController(false);
        driver->settle();
    }
}

}  // namespace
