// Homework published from the composer, which is left before the service answers: the list
// that opened the composer shows it as if the composer were still open, a refusal is told
// over the list, one whose outcome nothing can tell yet is said to be not yet known, and a
// list opened again agrees with the service.
#include "HomeworkFixture.h"

#include "homework/MVTNHWAddViewController.h"
#include "store/StoreAction.h"
#include "homework/MVTNewHWListViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"

using namespace platform;
using sample_service::Fault;

namespace {

constexpr const char* kPublishRoute = "services/norvo/homework/publish/%@";

class HomeworkActionsAfterLeavingTest : public testing_support::HomeworkTest {
protected:
    bool listHolds(const MVTNewHWListViewController& list, const std::string& content) {
        for (const auto& row : list.dataArray().rows())
            if (textOf(row, "content") == content) return true;
        return false;
    }
};

TEST_F(HomeworkActionsAfterLeavingTest, APublishCompletesOrIsRefusedAfterTheComposerWasLeft) {
    struct Row {
        const char* what;
        Fault::Outcome outcome;
        const char* body;
        bool published;  // the service holds the homework
        bool listed;     // the list that opened the composer shows it
        bool alert;      // "发布失败" over the list
        // Nothing can tell yet: the service may still be acting on it. It is looked up again
        // once it cannot be, and found not taken, nothing is sent again.
        bool unknownFirst = false;
    };
    const Row rows[] = {
        {"answered", Fault::Outcome::Answer, "", true, true, false},
        {"refused", Fault::Outcome::Body, "0", false, false, true},
        // A lost reply is looked up among the teacher's newest homework, never sent again.
        {"taken, no reply", Fault::Outcome::ActThenClose, "", true, true, false},
        {"lost before it was taken", Fault::Outcome::CloseBeforeActing, "", false, false, false, true},
    };
    signIn("teacher");
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AlertView::clearVisible();
        const std::string content = "口算练习第" + std::to_string(++number) + "页";
        auto list = showRoot(std::make_shared<MVTNewHWListViewController>());
        ASSERT_TRUE(waitForQuiet());
        const std::size_t rowsBefore = list->dataArray().size();

        // The composer from the list's add button, filled in and sent by touch.
        ASSERT_TRUE(driver->tap(list->addButton()));
        driver->settle();
        auto composer = std::dynamic_pointer_cast<MVTNHWAddViewController>(top());
        ASSERT_TRUE(composer);
        composer->contentTextView()->setText(content);
        composer->didSelectStudentsWith("11", "", 30, {}, {});
        auto late = answerNextLate("POST", kPublishRoute, row.outcome, row.body);
        service().clearRequests();
        ASSERT_TRUE(driver->tap(composer->submitBtn()));
        ASSERT_TRUE(pumpUntil([&] { return composer->isSubmiting(); }));
        // Back to the list before the reply: the composer is gone.
        ASSERT_TRUE(driver->goBack());
        driver->settle();
        EXPECT_EQ(top(), list);
        std::weak_ptr<MVTNHWAddViewController> left = composer;
        composer.reset();
        EXPECT_TRUE(left.expired());

        late->release();
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        if (row.unknownFirst) {
            EXPECT_EQ(bannerText(), "暂时无法确认是否已送达,稍后将自动确认");
            EXPECT_FALSE(store_action::unknownEntries().empty());
            advance(120 + store_action::kSettleMargin);
            ASSERT_TRUE(pumpUntil([] { return store_action::unknownEntries().empty(); }));
            ASSERT_TRUE(waitForQuiet());
            driver->settle();
        }
        EXPECT_EQ(requestsTo("homework/publish/1001").size(), 1u);
        EXPECT_EQ(listHolds(*list, content), row.listed);
        EXPECT_EQ(list->dataArray().size(), rowsBefore + (row.listed ? 1 : 0));
        if (row.listed) {
            EXPECT_EQ(textOf(list->dataArray().at(0).raw, "content"), content);
            EXPECT_TRUE(driver->byText(content));
        }
        if (row.alert) {
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->title(), "发布失败");
            AlertView::clearVisible();
        } else if (row.unknownFirst) {
            // Found never taken with its composer gone: told in words, and let go.
            ASSERT_TRUE(driver->alert()) << "a homework that never went was told to nobody";
            EXPECT_EQ(driver->alert()->message(), "作业“" + content + "”没有发出，是否重新发送？");
            ASSERT_TRUE(driver->pressAlertButton(0));
            ASSERT_TRUE(waitForQuiet());
            EXPECT_EQ(requestsTo("homework/publish/1001").size(), 1u);
        } else {
            EXPECT_FALSE(driver->alert());
        }
        // A list opened again shows what the service holds.
        auto again = showRoot(std::make_shared<MVTNewHWListViewController>());
        ASSERT_TRUE(waitForQuiet());
        EXPECT_EQ(listHolds(*again, content), row.published);
    }
}

}  // namespace
