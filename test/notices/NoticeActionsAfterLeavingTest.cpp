// A class notice sent from the composer, which is left before the service answers: the
// class picker under it hears of the publication as if the composer were still open, a
// refusal is told over the picker, and the notice list agrees with the service.
#include "NoticeFixture.h"

#include "notices/AllClassViewController.h"
#include "notices/MVTAddNotViewController.h"
#include "notices/NotiViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace platform;
using sample_service::Fault;

namespace {

constexpr const char* kPublishRoute = "services/norvo/class/notice/%@/publish";

class NoticeActionsAfterLeavingTest : public testing_support::NoticeTest {};

TEST_F(NoticeActionsAfterLeavingTest, APublishCompletesOrIsRefusedAfterTheComposerWasLeft) {
    struct Row {
        const char* what;
        Fault::Outcome outcome;
        const char* body;
        bool published;  // the service holds the notice
        const char* alert;
    };
    const Row rows[] = {
        {"answered", Fault::Outcome::Answer, "", true, nullptr},
        {"refused", Fault::Outcome::Body, R"({"success": false})", false, "保存失败,请重新发送"},
        // A lost reply is looked up among the class's newest notices, never sent again.
        {"taken, no reply", Fault::Outcome::ActThenClose, "", true, nullptr},
        {"lost before it was taken", Fault::Outcome::CloseBeforeActing, "", false, "发送失败,请重新发送"},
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
        ASSERT_TRUE(driver->tap(picker->addButton()));
        driver->settle();
        auto presented = picker->presentedViewController();
        ASSERT_TRUE(presented && presented->asNavigationController());
        auto composer = std::dynamic_pointer_cast<MVTAddNotViewController>(presented->asNavigationController()->topViewController());
        ASSERT_TRUE(composer);
        // What the receiver picker hands back.
        composer->reloadDataForReceivers(ListChoice::of(Json::array({{{"name", "一班"}, {"id", 11}}})));
        composer->addTableView->reloadData();
        composer->addTableView->layoutIfNeeded();
        composer->mytextField()->setText(title);
        composer->textView()->setText("下周一考试");
        answerNextLate("POST", kPublishRoute, row.outcome, row.body);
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

        ASSERT_TRUE(waitForReplies());
        driver->settle();
        EXPECT_EQ(requestsTo("class/notice/1001/publish").size(), 1u);
        // The picker asks its classes again only for a notice it was told of.
        EXPECT_EQ(requestsTo("teacher/1001/classes").size(), row.alert ? 0u : 1u);
        if (row.alert) {
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->message(), row.alert);
            AlertView::clearVisible();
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

}  // namespace
