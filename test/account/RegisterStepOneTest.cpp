// Registration, step 1: the account and password checks by role, the "registerValidate"
// request and what its reply leads to, against the sample service.

#include "EarlierReplies.h"
#include "RegisterFixture.h"

#include "account/MVTLoginViewController.h"
#include "account/MVTPerfectInfoViewController.h"
#include "account/MVTRegisterViewController.h"
#include "core/MVTAccount.h"
#include "core/InternationalControl.h"
#include "top/MVTAppDelegate.h"

#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

using namespace platform;
using sample_service::Reply;

namespace {

// Used both to script the service's reply and to pick the matching requests out of its record, so
// the two cannot drift apart.
constexpr const char* kValidatePath = "/services/norvo/registerValidate";

// Adds to the registration fixture what step 1 needs. Each `open` replaces `login_` and `stack_`,
// so a loop over cases works on a new stack each time, and `stepTwo` looks at the latest one.
class RegisterStepOneTest : public testing_support::RegisterTest {
protected:
    std::shared_ptr<MVTRegisterViewController> open(const std::string& role) { return openStepOne(role); }
    void fill(const std::shared_ptr<MVTRegisterViewController>& screen, const std::string& account,
              const std::string& password) {
        // Sets the texts without focus or keyboard, so tests that care about Return or focus type
        // through the driver instead.
        screen->accountField()->setText(account);
        screen->passwordField()->setText(password);
    }
    // Counts everything recorded so far. A test that loops has to clear the record or remember the
    // earlier count to see one round alone.
    size_t validateRequests() const {
        size_t n = 0;
        for (const auto& r : service_->requests())
            if (r.path == kValidatePath) ++n;
        return n;
    }
    // Null while step 1 is still on top or no stack is held, which makes it usable as a condition
    // to wait for.
    std::shared_ptr<MVTPerfectInfoViewController> stepTwo() const {
        return stack_ ? std::dynamic_pointer_cast<MVTPerfectInfoViewController>(stack_->topViewController()) : nullptr;
    }
};

TEST_F(RegisterStepOneTest, TheFormByRoleWithTheKeyboardOnTheAccountAfterAQuarterSecond) {
    struct Case {
        const char* role;
        const char* placeholder;
    };
    for (Case c : {Case{"student", "用户名（用于登录的账号）"}, Case{"teacher", "手机号（可以作为登录用户名）"},
                   Case{"parent", "手机号（可以作为登录用户名）"}}) {
        auto screen = std::make_shared<MVTRegisterViewController>();
        // The role comes before the showing, because the account field's placeholder depends on
        // it: a student gives a username, a teacher or parent a mobile number.
        screen->setRegisterRole(c.role);
        driver_->show(screen);
        EXPECT_EQ(screen->title(), "注册");
        EXPECT_EQ(screen->accountField()->placeholder(), c.placeholder) << c.role;
        EXPECT_EQ(screen->passwordField()->placeholder(), "登录密码");
        EXPECT_TRUE(screen->passwordField()->isSecureTextEntry());
        EXPECT_EQ(screen->accountField()->keyboardType(), KeyboardType::ASCIICapable);
        EXPECT_EQ(screen->nextButton()->currentTitle(), "下一步");
        // Each field lies inside a box, and it is the box that is placed on the screen. The
        // account box runs from 10 to 54, so the password box starts at 64.
        const Rect account = screen->accountField()->superview()->frame();
        const Rect password = screen->passwordField()->superview()->frame();
        EXPECT_EQ(account, Rect(10, 10, 300, 44));
        EXPECT_EQ(password.minY(), account.maxY() + 10);
        EXPECT_EQ(screen->nextButton()->frame(), Rect(10, password.maxY() + 10, 300, 44));

        // Checked on both sides of the wait, so a keyboard that came up at once would fail as well
        // as one that never came.
        EXPECT_FALSE(screen->accountField()->isFirstResponder());
        advance(0.24);
        EXPECT_TRUE(screen->accountField()->isFirstResponder()) << c.role;
    }
}

TEST_F(RegisterStepOneTest, EachFailedCheckShowsItsStripAndSendsNothing) {
    struct Case {
        const char* role;
        const char* account;
        const char* password;
        const char* strip;
        const char* passwordAfter;
    };
    const Case cases[] = {
        {"student", "   ", "secret1", "请输入用户名", "secret1"},
        {"teacher", "", "secret1", "请输入手机号", "secret1"},
        {"parent", "  ", "secret1", "请输入手机号", "secret1"},
        // Five characters and any number of spaces are too short.
        {"student", "lilei", " a b c d e   ", "请输入密码，不少于6位(空格无效)", "abcde"},
        {"teacher", "13800138000", "", "请输入密码，不少于6位(空格无效)", ""},
        // The mobile check reads the account as typed: spaces inside fail it.
        {"teacher", "138 0013 8000", "secret1", "请输入真实的手机号", "secret1"},
        {"parent", "lilei", "secret1", "请输入真实的手机号", "secret1"},
        {"parent", "12345678901", "secret1", "请输入真实的手机号", "secret1"},
        // The account check comes first.
        {"teacher", " ", "abc", "请输入手机号", "abc"},
    };
    for (const Case& c : cases) {
        // Every case opens its own screen, so a strip left by the case before cannot satisfy the
        // check for this one.
        auto screen = open(c.role);
        ASSERT_TRUE(screen) << c.role;
        fill(screen, c.account, c.password);
        ASSERT_TRUE(driver_->tap(screen->nextButton()));
        EXPECT_TRUE(strip(screen, c.strip)) << c.role << " [" << c.account << "] [" << c.password << "]";
        // The account stays exactly as typed, even when it is only spaces, whereas the password
        // field is rewritten without its spaces: " a b c d e   " becomes "abcde", which is five
        // characters and one too few.
        EXPECT_EQ(screen->accountField()->text(), c.account);
        EXPECT_EQ(screen->passwordField()->text(), c.passwordAfter);
        // The waiting sign belongs to a request under way, so its absence shows that the press
        // stopped at the checks.
        EXPECT_FALSE(screen->HUD());
        EXPECT_EQ(stack_->viewControllers().size(), 1u);
    }
    pumpUntil([] { return true; });
    // The record was not cleared between cases, so this one count speaks for all nine.
    EXPECT_EQ(validateRequests(), 0u);
}

TEST_F(RegisterStepOneTest, TheStripSlidesInStaysASecondAndGoes) {
    auto screen = open("student");
    fill(screen, "", "");
    screen->toDoNext();
    auto label = strip(screen, "请输入用户名");
    ASSERT_TRUE(label);
    // Read straight after the call, with no time passed, so these are the values the slide ends at
    // and not a point along the way.
    EXPECT_EQ(label->frame(), Rect(0, 0, 320, 26));
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_EQ(label->cornerRadius(), 0);
    // A second call makes a strip of its own.
    screen->toDoNext();
    size_t strips = 0;
    for (const auto& view : screen->view()->subviews())
        if (auto l = std::dynamic_pointer_cast<Label>(view); l && l->text() == "请输入用户名") ++strips;
    EXPECT_EQ(strips, 2u);
    // Shown until 1.4 s, then sliding up and fading out, gone at 1.8 s.
    advance(1.3);
    ASSERT_TRUE(strip(screen, "请输入用户名"));
    EXPECT_EQ(strip(screen, "请输入用户名")->alpha(), 1);
    EXPECT_EQ(strip(screen, "请输入用户名")->frame().y(), 0);
    advance(0.2);
    // 1.5 s have passed, so the strip is on its way out but still in the view. The frame already
    // reads -30, the end of the slide, though the slide runs until 1.8 s.
    ASSERT_TRUE(strip(screen, "请输入用户名"));
    EXPECT_EQ(strip(screen, "请输入用户名")->frame().y(), -30);
    EXPECT_EQ(lastAnimation().curve, AnimationCurve::EaseOut);
    advance(0.4);
    // `strip` finds any label with the text, so nothing found at 1.9 s means both strips are gone.
    EXPECT_FALSE(strip(screen, "请输入用户名"));
}

TEST_F(RegisterStepOneTest, TheAccountGoesUnderMobileOrUsernameAsTyped) {
    struct Case {
        const char* role;
        const char* account;
        const char* key;
    };
    // The content decides for a student: a mobile number goes under "mobile" and anything else
    // under "username". The space in "li lei" is sent along.
    const Case cases[] = {
        {"student", "lilei", "username"},
        {"student", "li lei", "username"},
        {"student", "13800138000", "mobile"},
        {"teacher", "13800138000", "mobile"},
        {"parent", "15912345678", "mobile"},
    };
    for (const Case& c : cases) {
        // Clears the earlier cases' requests, so the one looked up below can only come from this
        // case.
        service_->clearRequests();
        // A refusal keeps step 1 on the screen, and its strip tells the test that the reply has
        // been dealt with.
        service_->setReply("POST", kValidatePath, Reply::json({{"success", 0}, {"message", "已被注册"}}));
        auto screen = open(c.role);
        fill(screen, c.account, "secret1");
        ASSERT_TRUE(driver_->tap(screen->nextButton()));
        ASSERT_TRUE(pumpUntil([&] { return strip(screen, "已被注册") != nullptr; })) << c.account;
        auto request = service_->lastRequest(kValidatePath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_TRUE(request->hasServiceCredentials());
        // Exactly one field: the password is not sent with the check, and the account never goes
        // under both keys.
        ASSERT_EQ(request->form.size(), 1u) << c.account;
        EXPECT_EQ(request->form[0].first, c.key);
        EXPECT_EQ(request->form[0].second, c.account);
    }
}

TEST_F(RegisterStepOneTest, AnAcceptedAccountPushesStepTwoWithThePasswordWithoutSpaces) {
    // The service may say yes as a boolean, a number or a text, and each has to open step 2.
    for (Json success : {Json(true), Json(1), Json("1")}) {
        // Held back until the waiting sign is seen, however fast the tap returns.
        Reply accepted = Reply::json({{"success", success}});
        // Attached before the reply is handed to the service. The hold is shared, so releasing it
        // through `accepted` below also frees the reply the service is keeping back.
        accepted.hold = std::make_shared<sample_service::Hold>();
        service_->setReply("POST", kValidatePath, accepted);
        auto screen = open("student");
        fill(screen, "li lei", " 1 2 3 4 5 6 ");
        ASSERT_TRUE(driver_->tap(screen->nextButton()));
        EXPECT_TRUE(screen->HUD() && screen->HUD()->isShowing());
        accepted.hold->release();
        ASSERT_TRUE(pumpUntil([&] { return stepTwo() != nullptr; })) << success.dump();
        EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());
        auto next = stepTwo();
        EXPECT_EQ(next->registerRole(), "student");
        EXPECT_EQ(next->accountStr(), "li lei");
        // " 1 2 3 4 5 6 " without its spaces is "123456", just the six characters required. The
        // account keeps its space, as it was checked in that form.
        EXPECT_EQ(next->passwordStr(), "123456");
        EXPECT_EQ(screen->passwordField()->text(), "123456");
        driver_->settle();

        // Back from step 2: the form as it was left; "下一步" checks again and pushes anew.
        next->goback();
        driver_->settle();
        EXPECT_EQ(stack_->topViewController(), screen);
        EXPECT_EQ(screen->accountField()->text(), "li lei");
        ASSERT_TRUE(driver_->tap(screen->nextButton()));
        // Going back made `stepTwo()` null again, so this waits for a new push and cannot be met
        // by the earlier one.
        ASSERT_TRUE(pumpUntil([&] { return stepTwo() != nullptr; }));
        // `next` still holds the first step 2, so a new object cannot have the same address and
        // the comparison is reliable.
        EXPECT_NE(stepTwo(), next);
    }
}

TEST_F(RegisterStepOneTest, RefusalsAndFailuresShowAStripAndStay) {
    struct Case {
        Reply reply;
        const char* strip;
    };
    // A "success" that is no number, such as "abc", counts as a refusal and the service's reason
    // is shown. Without a usable reason the screen falls back to "验证失败", whether the message is
    // absent, null or the text "(null)", or the request itself failed.
    const Case cases[] = {
        {Reply::json({{"success", 0}, {"message", "该手机号已被注册"}}), "该手机号已被注册"},
        {Reply::json({{"success", false}, {"message", "不能注册"}}), "不能注册"},
        {Reply::json({{"success", "abc"}, {"message", "不对"}}), "不对"},
        // A refusal without a message, no reply object, and a failed request.
        {Reply::json({{"success", 0}}), "验证失败"},
        {Reply::text("", "application/json"), "验证失败"},
        {Reply::json({{"error", "boom"}}, 500), "验证失败"},
        {Reply::text("<html>", "image/png"), "验证失败"},
        // A reason of another shape: a null as none, a number as its text.
        {Reply::json({{"success", 0}, {"message", nullptr}}), "验证失败"},
        {Reply::json({{"success", 0}, {"message", "(null)"}}), "验证失败"},
        {Reply::json({{"success", 0}, {"message", 42}}), "42"},
    };
    for (const Case& c : cases) {
        service_->setReply("POST", kValidatePath, c.reply);
        auto screen = open("teacher");
        fill(screen, "13800138000", "secret1");
        ASSERT_TRUE(driver_->tap(screen->nextButton()));
        ASSERT_TRUE(pumpUntil([&] { return strip(screen, c.strip) != nullptr; })) << c.reply.body;
        // The waiting sign has to go on failure too, or the form would stay covered and the user
        // could not try again.
        EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());
        EXPECT_EQ(stack_->viewControllers().size(), 1u);
        EXPECT_EQ(screen->accountField()->text(), "13800138000");
    }
}

TEST_F(RegisterStepOneTest, TheSampleServiceRefusesATakenAccountAndAcceptsAFreeOne) {
    auto screen = open("student");
    // No reply is scripted here, so the sample service applies its own rules, under which
    // "student" is taken.
    fill(screen, "student", "secret1");
    screen->toDoNext();
    ASSERT_TRUE(pumpUntil([&] { return strip(screen, "该用户名已被注册") != nullptr; }));
    // The same screen is used again, which shows that a refusal leaves it ready for another
    // account.
    fill(screen, "newstudent", "secret1");
    screen->toDoNext();
    ASSERT_TRUE(pumpUntil([&] { return stepTwo() != nullptr; }));
}

TEST_F(RegisterStepOneTest, OfflineShowsTheBannerInsteadOfAStrip) {
    auto screen = open("teacher");
    // The connection goes only after step 1 is open, so the banner found below comes from pressing
    // the button.
    Reachability::setOverride(ReachabilityState::offline());
    fill(screen, "13800138000", "secret1");
    ASSERT_TRUE(driver_->tap(screen->nextButton()));
    ASSERT_TRUE(app_->netWorkLa());
    EXPECT_EQ(app_->netWorkLa()->text(), "没有网络,请检查网络连接");
    EXPECT_FALSE(screen->HUD());
    // A strip is a label placed directly in the screen's view, so finding no label there means no
    // strip of whatever text.
    for (const auto& view : screen->view()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<Label>(view));
    EXPECT_EQ(validateRequests(), 0u);
}

TEST_F(RegisterStepOneTest, ReturnMovesToThePasswordAndThereOnlyClosesTheKeyboard) {
    auto screen = open("teacher");
    ASSERT_TRUE(driver_->tap(screen->accountField()));
    driver_->type("13800138000\n");
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    // Unlike on the login screen, Return in the password field submits nothing; the check starts
    // only from the button.
    driver_->type("secret1\n");
    EXPECT_FALSE(screen->passwordField()->isFirstResponder());
    pumpUntil([] { return true; });
    EXPECT_EQ(validateRequests(), 0u);
    EXPECT_FALSE(screen->HUD());
}

// The check is the account store's: an answer that comes after the registration was closed
// opens no step 2 and shows no strip.
TEST_F(RegisterStepOneTest, ACheckAnsweredAfterTheRegistrationWasClosedLeadsNowhere) {
    for (const Reply& reply : {Reply::json({{"success", 1}}), Reply::json({{"success", 0}, {"message", "已被注册"}})}) {
        SCOPED_TRACE(reply.body);
        Reply late = reply;
        late.hold = std::make_shared<sample_service::Hold>();
        service_->setReply("POST", kValidatePath, late);
        // The record keeps the first round's request, so the second round waits for one more than
        // it started with.
        const size_t before = validateRequests();
        auto screen = open("teacher");
        ASSERT_NE(screen, nullptr);
        fill(screen, "13800138000", "secret1");
        ASSERT_TRUE(driver_->tap(screen->nextButton()));
        // Once the service has the request and holds its answer, the check is truly under way, and
        // closing the screen now falls between the two.
        ASSERT_TRUE(pumpUntil([&] { return validateRequests() == before + 1; }));
        screen->goback();
        // Drops the fixture's own reference, which would otherwise keep the closed navigation
        // stack alive.
        stack_.reset();
        ASSERT_TRUE(testing_support::letGoUntilEarlierRepliesTold(screen, *driver_, *late.hold,
                                                                  [this](const auto& c) { return pumpUntil(c); }));
        // Neither answer may bring anything back: the login screen stays the root with nothing
        // presented over it.
        EXPECT_EQ(login_->presentedViewController(), nullptr);
        EXPECT_EQ(driver_->window().rootViewController(), login_);
    }
}

TEST_F(RegisterStepOneTest, TheBackButtonClosesTheWholeRegistration) {
    auto screen = open("parent");
    // The keyboard is brought up first, so the test also sees that closing the registration takes
    // the focus away.
    ASSERT_TRUE(driver_->tap(screen->accountField()));
    auto back = screen->navigationItem().leftBarButtonItem();
    // The button is tapped through its custom view, so an item without one ends the test here.
    ASSERT_TRUE(back && back->customView());
    ASSERT_TRUE(driver_->tap(back->customView()));
    driver_->settle();
    EXPECT_FALSE(screen->accountField()->isFirstResponder());
    EXPECT_FALSE(login_->presentedViewController());
    EXPECT_EQ(driver_->window().rootViewController(), login_);
}

}  // namespace
