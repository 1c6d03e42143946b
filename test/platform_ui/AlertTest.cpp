/*
 * Shows alerts and action sheets on a real screen, answers them through the UI driver and checks
 * what their delegate hears. AlertScreen is the delegate of both kinds and adds one line per
 * callback, so a test can compare a whole sequence, order included. It is handed over through
 * weakAs, and the fixture's own pointer is what keeps it alive for the callbacks. Presses go by
 * button index, by text or by a point on the screen, and layout is measured after a pump.
 */
#include "support/AppTest.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

class AlertScreen : public ViewController, public AlertViewDelegate, public ActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView& alert, long index) override {
        events.push_back("clicked " + std::to_string(alert.tag()) + " " + std::to_string(index));
        // The field is read during the click, as an app would do it. An alert without a text field
        // leaves the earlier value in place.
        if (auto f = alert.textFieldAtIndex(0)) typed = f->text();
    }
    void alertViewWillDismiss(AlertView&, long index) override { events.push_back("will " + std::to_string(index)); }
    void alertViewDidDismiss(AlertView&, long index) override { events.push_back("did " + std::to_string(index)); }
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) override {
        // The title is recorded instead of the index, so these entries also check that an index
        // leads to the right choice.
        events.push_back("sheet " + std::to_string(sheet.tag()) + " " + sheet.buttonTitleAtIndex(index));
    }
    std::vector<std::string> events;
    std::string typed;
};

class AlertTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The main screen is shared, so it is reset before the driver is built and shows the new
        // controller on it.
        Screen::mainScreen().reset();
        driver_ = std::make_unique<UiDriver>();
        screen_ = std::make_shared<AlertScreen>();
        driver_->show(screen_);
    }
    void TearDown() override {
        // The driver goes before the base fixture takes down the environment the driver was built
        // in.
        driver_.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<AlertScreen> screen_;
};

TEST_F(AlertTest, ButtonIndexesPutCancelFirstAndTheAnswerReachesTheDelegateInOrder) {
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        long pressed;
        std::string title;
    };
    // With a cancel title, cancel is 0 and the others start at 1, so pressing 2 in the last case
    // is "B". Without one, the others start at 0 and the cancel index is -1, even when one of them
    // happens to be called "取消".
    for (const Case& c : std::vector<Case>{{"取消", {"确定"}, 1, "确定"},
                                           {"取消", {"确定"}, 0, "取消"},
                                           {"", {"取消", "确定"}, 0, "取消"},
                                           {"关闭", {"A", "B"}, 2, "B"}}) {
        // One screen serves all the cases, so the events of the previous one must go first.
        screen_->events.clear();
        auto alert = AlertView::make("提示", "放弃此次编辑?", screen_->weakAs<AlertViewDelegate>(), c.cancel, c.others);
        alert->setTag(888);
        alert->show();
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancel.empty() ? -1 : 0);
        EXPECT_EQ(alert->buttonTitleAtIndex(c.pressed), c.title);
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
        EXPECT_TRUE(driver_->byText("放弃此次编辑?"));
        ASSERT_TRUE(driver_->pressAlertButton(c.pressed));
        std::string i = std::to_string(c.pressed);
        // The click comes before both dismissal calls, and all three have arrived by the time the
        // press returns.
        EXPECT_EQ(screen_->events, (std::vector<std::string>{"clicked 888 " + i, "will " + i, "did " + i}));
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
        // The local pointer still holds the alert, so leaving the window is checked separately
        // from being destroyed.
        EXPECT_FALSE(alert->window());
    }
}

TEST_F(AlertTest, TextInputAlertTakesTypingAndTheDelegateReadsIt) {
    auto alert = AlertView::make("验证", "", screen_->weakAs<AlertViewDelegate>(), "取消", {"发送"});
    // The style is set before show(), so that the field exists when the alert appears and can take
    // the focus at once; type() then needs no tap first.
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->show();
    ASSERT_TRUE(alert->textFieldAtIndex(0));
    EXPECT_FALSE(alert->textFieldAtIndex(1));
    EXPECT_TRUE(alert->textFieldAtIndex(0)->isFirstResponder());
    driver_->type("我是老师");
    ASSERT_TRUE(driver_->pressAlertButton(1));
    EXPECT_EQ(screen_->typed, "我是老师");
    // The field outlives the dismissal but must give up the focus, or later typing would still go
    // to an alert that is gone.
    EXPECT_FALSE(alert->textFieldAtIndex(0)->isFirstResponder());
}

TEST_F(AlertTest, TextInputAlertStaysAboveTheKeyboardSoItsButtonsCanBeTapped) {
    // A message of several lines makes the box tall enough to reach under the keyboard
    // if it stayed centred.
    auto alert = AlertView::make("加为好友", "请输入验证信息,对方同意后你们就是好友了。验证信息最多二十个字,可以写上你的姓名和班级。",
                                 screen_->weakAs<AlertViewDelegate>(), "取消", {"确定"});
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->show();
    driver_->pump();
    auto ok = driver_->byText("确定");
    ASSERT_TRUE(ok);
    // With no target view the rectangle comes out in the coordinates that the keyboard's frame
    // uses, so the button's bottom edge can be compared with the keyboard's top.
    Rect onScreen = ok->convertRectTo(ok->bounds(), nullptr);
    EXPECT_LE(onScreen.y() + onScreen.height(), Keyboard::shared().shownFrame().y());
    driver_->type("我是王老师");
    ASSERT_TRUE(driver_->tapText("确定"));
    EXPECT_EQ(screen_->typed, "我是王老师");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

// A service's message of any length (a release note of 2,000 characters): the message
// scrolls inside the box and the buttons stay whole on screen, where a finger works them.
TEST_F(AlertTest, AMessageTallerThanTheScreenScrollsAndTheButtonsStayOnScreen) {
    std::string note;
    // size() counts bytes and a Chinese character takes three in UTF-8, so 6,000 bytes make at
    // least the 2,000 characters wanted.
    for (int i = 0; note.size() < 2000 * 3; ++i) note += "第" + std::to_string(i) + "条：修复了若干问题，提升了稳定性。";
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        long pressed;
    };
    for (const Case& c : std::vector<Case>{{"稍后", {"立即更新"}, 1}, {"", {"一", "二", "三"}, 2}, {"知道了", {}, 0}}) {
        screen_->events.clear();
        auto alert = AlertView::make("发现新版本", note, screen_->weakAs<AlertViewDelegate>(), c.cancel, c.others);
        alert->setTag(7);
        alert->show();
        driver_->pump();
        const Rect screen = Screen::mainScreen().bounds();
        std::shared_ptr<Label> message;
        for (long i = 0; i < alert->numberOfButtons(); ++i) {
            auto button = alert->buttons()[size_t(i)];
            const Rect shown = driver_->visibleRectOf(*button);
            const Rect whole = button->convertRectTo(button->bounds(), nullptr);
            EXPECT_GE(whole.minY(), screen.minY()) << i;
            EXPECT_LE(whole.maxY(), screen.maxY()) << i;
            // The visible part is as tall as the button itself, so nothing clips it; lying within
            // the screen's edges would not prove that alone.
            EXPECT_EQ(shown.height(), whole.height()) << i;
        }
        // The message shows its start; a finger drags it up to its end.
        auto label = std::dynamic_pointer_cast<Label>(driver_->byText(note));
        ASSERT_TRUE(label);
        const Rect start = driver_->visibleRectOf(*label);
        ASSERT_FALSE(start.isEmpty());
        const Rect whole = label->convertRectTo(label->bounds(), nullptr);
        // The label is laid out at its full height, taller than the whole screen, so the message
        // can only be read by scrolling. Its top and the visible part's top coincide, which means
        // it opens at its start.
        EXPECT_GT(whole.height(), screen.height());
        EXPECT_DOUBLE_EQ(start.minY(), whole.minY());
        const Point middle{start.midX(), start.midY()};
        for (int i = 0; i < 40; ++i) {
            // Each drag moves up by half the visible height, so forty of them can cover about
            // twenty heights. The finger stays down at the end of the drag and rests for half a
            // second before it lifts, so no leftover speed carries the message further.
            const int finger = driver_->drag(middle, {middle.x, middle.y - start.height() / 2}, 10, 0.016, false);
            driver_->advance(0.5);
            driver_->endTouch(finger);
        }
        driver_->settle();
        const Rect end = label->convertRectTo(label->bounds(), nullptr);
        // Before the end is reached, the label's bottom lies far below its visible part. The 20
        // points leave room for a margin around the message.
        EXPECT_NEAR(end.maxY(), driver_->visibleRectOf(*label).maxY(), 20) << "the end of the message comes into view";
        ASSERT_TRUE(driver_->pressAlertButton(c.pressed));
        EXPECT_EQ(screen_->events.front(), "clicked 7 " + std::to_string(c.pressed));
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
    }
}

TEST_F(AlertTest, DismissInCodeSkipsTheClickAndAnAlertWithoutDelegateStillCloses) {
    auto alert = AlertView::make("t", "m", screen_->weakAs<AlertViewDelegate>(), "OK");
    alert->show();
    // Closing in code reports will and did with the given index but no click, so a delegate that
    // acts on clicks does not take it for the user's answer.
    alert->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(screen_->events, (std::vector<std::string>{"will 0", "did 0"}));

    auto lone = AlertView::make("t", "m", {}, "OK");
    lone->show();
    EXPECT_TRUE(driver_->pressAlertButton(0));
    EXPECT_FALSE(driver_->alert());
    // The alert has gone, so a second press finds nothing to press and answers false instead of
    // repeating the first.
    EXPECT_FALSE(driver_->pressAlertButton(0));
}

TEST_F(AlertTest, ActionSheetPutsDestructiveFirstAndCancelLast) {
    // The order is the destructive choice at 0, the others from 1 and cancel at the end, 3 here,
    // so index 2 is "从相册选择". The sheet below has no destructive title, so its one choice moves up
    // to 0 and cancel to 1.
    auto sheet = ActionSheet::make("", screen_->weakAs<ActionSheetDelegate>(), "取消", "删除", {"拍照", "从相册选择"});
    sheet->setTag(100);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    sheet->showInView(screen_->view().get());
    ASSERT_TRUE(driver_->pressSheetButton(2));
    EXPECT_EQ(screen_->events, std::vector<std::string>{"sheet 100 从相册选择"});
    EXPECT_TRUE(ActionSheet::visibleSheets().empty());

    // A tap outside the choices is the cancel button.
    auto plain = ActionSheet::make("", screen_->weakAs<ActionSheetDelegate>(), "取消", "", {"存入相册"});
    plain->setTag(1000);
    plain->showInView(screen_->view().get());
    EXPECT_EQ(plain->cancelButtonIndex(), 1);
    // This point is near the top of the screen, away from the sheet's buttons. The delegate hears
    // an ordinary click with the cancel title and needs no separate handling for it.
    driver_->tapPoint({160, 50});
    EXPECT_EQ(screen_->events.back(), "sheet 1000 取消");
    EXPECT_FALSE(driver_->sheet());
}

}  // namespace
