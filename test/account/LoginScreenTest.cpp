/*
 * Plays a user on the login screen through a `UiDriver` and checks what the screen shows, stores
 * and sends. The fixture resets the screen, sets the language and the application's delegate, and
 * only then builds and shows the controller, so each test begins with a settled form in Chinese.
 * Tests that need another screen size or language change that setting and build a second
 * controller. What was sent is read back from the requests recorded by `service_`, and waits go
 * through `settle()` for the interface or `pumpUntil` for the network.
 */
#include "support/ServiceFixture.h"

#include "account/MVTLoginViewController.h"
#include "account/MVTRegisterViewController.h"
#include "core/InternationalControl.h"
#include "top/MVTAppDelegate.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

using namespace platform;

namespace {

class LoginScreenTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Screen::mainScreen().reset();
        // Set before the controller is built, because the tests look up fields, alerts and sheet
        // buttons by their Chinese texts.
        InternationalControl::setUserlanguage("zh-Hans", false);
        // Signing in goes through the application's delegate, as when the app runs (an
        // earlier test of the same program may have cleared it).
        Application::shared().setDelegate(MVTAppDelegate::sharedAppDelegate());
        driver_ = std::make_unique<UiDriver>();
        login_ = std::make_shared<MVTLoginViewController>();
        driver_->show(login_);
        // Lets the showing finish, so that positions read at the start of a test are resting
        // positions.
        driver_->settle();
    }
    void TearDown() override {
        // Taken down in the reverse of the set-up: the driver that shows the screen goes first,
        // then the screen, and the service last.
        driver_.reset();
        login_.reset();
        ServiceTest::TearDown();
    }
    // Taps a field and types into it the way a user would.
    void typeInto(const std::shared_ptr<TextField>& field, const std::string& text) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on and then
        // fails at its own checks.
        ASSERT_TRUE(driver_->tap(field));
        ASSERT_TRUE(field->isFirstResponder());
        driver_->type(text);
    }
    // Counts the sign-in attempts among all recorded requests. `rfind` with position 0 can match
    // only at the start of the path, so it acts as a prefix test; tests that expect nothing to be
    // sent compare the result with 0.
    size_t authRequests() const {
        size_t n = 0;
        for (auto& r : service_->requests())
            if (r.path.rfind("/services/norvo/auth/", 0) == 0) ++n;
        return n;
    }

    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<MVTLoginViewController> login_;
};

TEST_F(LoginScreenTest, TheFormStandsTopToBottomWithoutOverlapsAndLowerOnTallScreens) {
    struct Case {
        Size screen;
        double logoY;
    };
    // The logo sits 30 points higher on the 480-point screen than on the 568-point one (91 against
    // 121), while the gaps between the controls below it stay the same.
    for (Case c : {Case{{320, 568}, 121}, Case{{320, 480}, 91}}) {
        // The size has to be in place before the controller is made, since the form is laid out
        // for the current main screen.
        Screen::mainScreen().setSize(c.screen);
        auto screen = std::make_shared<MVTLoginViewController>();
        driver_->show(screen);
        // The logo is found by its position, second among the subviews, so adding a view before it
        // breaks this test.
        auto logo = screen->view()->subviews().at(1);
        // 53 plus half of 214 is 160, the middle of the 320-point width, like the controls checked
        // at the end of the loop.
        EXPECT_EQ(logo->frame(), Rect(53, c.logoY, 214, 45)) << c.screen.height;
        const Rect jid = screen->jidField()->frame(), pw = screen->passwordField()->frame();
        const Rect bt = screen->loginbt()->frame(), reg = screen->registerButton()->frame();
        EXPECT_EQ(jid.size, Size(278, 39));
        EXPECT_EQ(pw.minY(), jid.maxY() + 10);
        EXPECT_EQ(bt.minY(), pw.maxY() + 10);
        EXPECT_EQ(reg.minY(), bt.maxY() + 20);
        EXPECT_EQ(reg.size, Size(160, 20));
        EXPECT_LT(logo->frame().maxY(), jid.minY());
        EXPECT_LE(reg.maxY(), c.screen.height);
        for (auto& r : {jid, pw, bt, reg}) EXPECT_DOUBLE_EQ(r.midX(), 160) << c.screen.height;
    }
}

TEST_F(LoginScreenTest, ShowsItsTextsInTheInterfaceLanguage) {
    for (auto text : {"登录", "我要注册"}) EXPECT_TRUE(driver_->byText(text)) << text;
    EXPECT_TRUE(driver_->byPlaceholder("用户名/邮箱/手机号"));
    EXPECT_TRUE(driver_->byPlaceholder("密 码"));
    EXPECT_TRUE(login_->passwordField()->isSecureTextEntry());
    EXPECT_EQ(login_->jidField()->keyboardType(), KeyboardType::EmailAddress);

    // The screen already shown is not expected to change its texts; the new language is checked on
    // a controller made after the switch.
    InternationalControl::setUserlanguage("en", false);
    auto english = std::make_shared<MVTLoginViewController>();
    driver_->show(english);
    EXPECT_TRUE(driver_->byText("Sign in"));
    EXPECT_TRUE(driver_->byText("Create an account"));
    EXPECT_TRUE(driver_->byPlaceholder("Password"));
}

TEST_F(LoginScreenTest, LoadingWritesTheServerKeys) {
    // Nothing is done here first: showing the screen in `SetUp` has already written these values.
    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey(kXmppServerKey), MVTLoginViewController::kDefaultServer);
    EXPECT_EQ(defaults.stringForKey(kHttpServerKey), MVTLoginViewController::kDefaultServer);
    EXPECT_EQ(defaults.stringForKey(kXmppPortKey), "5222");
    EXPECT_EQ(defaults.stringForKey(kHttpPortKey), "80");
    // Loading leaves the tone list alone. It is the sign-in attempt that stores it, as the
    // empty-fields test shows.
    EXPECT_FALSE(defaults.hasKey(kAlertMusicKey));
}

TEST_F(LoginScreenTest, ReturnInTheNameFieldMovesToThePassword) {
    // The newline stands for the Return key. The space inside the name survives, because only a
    // sign-in attempt takes spaces out.
    typeInto(login_->jidField(), "li lei\n");
    EXPECT_TRUE(login_->passwordField()->isFirstResponder());
    EXPECT_EQ(authRequests(), 0u);
    EXPECT_EQ(login_->jidField()->text(), "li lei");
}

TEST_F(LoginScreenTest, EmptyFieldsShowTheAlertAndSendNothing) {
    struct Case {
        const char* name;
        const char* password;
        const char* nameAfter;
    };
    // Either field being empty is enough for the alert, and a name of spaces counts as empty. The
    // name field is rewritten without spaces even though the attempt fails: "li lei" becomes
    // "lilei".
    for (Case c : {Case{"", "secret", ""}, Case{"   ", "secret", ""}, Case{"li lei", "", "lilei"}}) {
        login_->setName(c.name, c.password);
        ASSERT_TRUE(driver_->tap(login_->loginbt()));
        auto alert = driver_->alert();
        ASSERT_TRUE(alert) << c.name;
        EXPECT_EQ(alert->message(), "请输入用户名和密码");
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
        // The alert is closed before the next case, so that the alert found there belongs to that
        // case's own tap.
        EXPECT_TRUE(driver_->pressAlertButton(0));
        EXPECT_FALSE(driver_->alert());
        EXPECT_EQ(login_->jidField()->text(), c.nameAfter);
        EXPECT_EQ(login_->passwordField()->text(), c.password);
        // The button must take touches again after a stopped attempt, or the user could not
        // correct the fields and retry.
        EXPECT_TRUE(login_->loginbt()->isUserInteractionEnabled());
    }
    EXPECT_EQ(authRequests(), 0u);
    // The attempt stores the default tone list even though it stopped at the alert.
    EXPECT_EQ(UserDefaults::standard().arrayForKey(kAlertMusicKey), Json::array({"0", "常用", "msg.caf"}));
}

TEST_F(LoginScreenTest, AToneListAlreadyChosenIsKept) {
    auto& defaults = UserDefaults::standard();
    // Only the first value is a list with something in it, so only it is kept. The empty list and
    // the plain text are both replaced by the default tone.
    for (Json stored : {Json::array({"2", "铃声", "bell.caf"}), Json::array(), Json("text")}) {
        defaults.setObject(kAlertMusicKey, stored);
        // Empty fields make `login()` stop at its alert, so the tone list is handled without any
        // request being sent.
        login_->setName("", "");
        login_->login();
        driver_->pressAlertButton(0);
        const Json expected = stored.is_array() && !stored.empty() ? stored : Json::array({"0", "常用", "msg.caf"});
        EXPECT_EQ(defaults.arrayForKey(kAlertMusicKey), expected) << stored.dump();
    }
}

TEST_F(LoginScreenTest, ReturnInThePasswordFieldSignsInWithTheSpacesTakenOutOfTheName) {
    // The sign-in goes through the delegate, so the delegate is given the window this test draws
    // in.
    MVTAppDelegate::sharedAppDelegate()->setWindow(driver_->windowRef());
    typeInto(login_->jidField(), " li lei ");
    ASSERT_TRUE(driver_->tap(login_->passwordField()));
    driver_->type("  pass word\n");
    EXPECT_EQ(login_->jidField()->text(), "lilei");
    // Sending is asynchronous, so the test waits for the request to arrive. It also makes sure
    // that `requests().back()` in the message below has an element.
    ASSERT_TRUE(pumpUntil([&] { return authRequests() == 1; }));
    // The password goes as typed, spaces included.
    auto request = service_->lastRequest("/services/norvo/auth/lilei/  pass word");
    ASSERT_TRUE(request) << service_->requests().back().path;
    EXPECT_EQ(request->queryValue("noSchoolLogin"), "true");
}

TEST_F(LoginScreenTest, TheRoleSheetOpensRegistrationForTheChosenRole) {
    struct Case {
        long index;
        const char* role;
    };
    for (Case c : {Case{0, "teacher"}, Case{1, "student"}, Case{2, "parent"}}) {
        ASSERT_TRUE(driver_->tap(login_->registerButton()));
        auto sheet = driver_->sheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), "请选择角色");
        ASSERT_EQ(sheet->numberOfButtons(), 4);
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), "教师");
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), "学生");
        EXPECT_EQ(sheet->buttonTitleAtIndex(2), "家长");
        EXPECT_EQ(sheet->cancelButtonIndex(), 3);
        EXPECT_TRUE(driver_->pressSheetButton(c.index));
        // The registration is presented only once the sheet has gone, so the presented controller
        // is read after the interface has settled.
        driver_->settle();
        auto stack = std::dynamic_pointer_cast<NavigationController>(login_->presentedViewController());
        ASSERT_TRUE(stack) << c.role;
        auto registration = std::dynamic_pointer_cast<MVTRegisterViewController>(stack->topViewController());
        ASSERT_TRUE(registration);
        EXPECT_EQ(registration->registerRole(), c.role);
        // Closing the registration uncovers the login screen, whose register button the next round
        // taps again.
        stack->dismissViewController(false);
        driver_->settle();
    }
}

TEST_F(LoginScreenTest, CancellingTheRoleSheetLeavesTheScreenAsItWas) {
    ASSERT_TRUE(driver_->tap(login_->registerButton()));
    // Index 3 is the cancel button, after the three roles at 0 to 2.
    EXPECT_TRUE(driver_->pressSheetButton(3));
    driver_->settle();
    EXPECT_FALSE(login_->presentedViewController());
    EXPECT_FALSE(driver_->sheet());
    EXPECT_EQ(driver_->window().rootViewController(), login_);
}

TEST_F(LoginScreenTest, TheKeyboardRaisesTheViewOnceAndATouchOutsideBringsItBack) {
    // Read before the keyboard appears, as the raised view no longer tells where it rested.
    const double restingY = login_->view()->center().y;
    typeInto(login_->jidField(), "abc");
    driver_->settle();
    EXPECT_EQ(login_->view()->center(), Point(160, 190));
    // While the view is raised, `selfViewCenterY` keeps the resting centre, and it goes back to 0
    // once the view is down. A second raise must not overwrite it with 190, or the view would not
    // return to `restingY` at the end.
    EXPECT_FLOAT_EQ(login_->selfViewCenterY(), static_cast<float>(restingY));

    // Moving to the other field keeps the keyboard up and the view where it is.
    ASSERT_TRUE(driver_->tap(login_->passwordField()));
    driver_->settle();
    EXPECT_EQ(login_->view()->center(), Point(160, 190));

    // A touch on the background (of the raised view) closes the keyboard.
    ASSERT_TRUE(driver_->tapPoint({20, 100}));
    driver_->settle();
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(login_->view()->center(), Point(160, restingY));
    EXPECT_EQ(login_->selfViewCenterY(), 0);
}

TEST_F(LoginScreenTest, AKeyboardHidingThatNeverRaisedTheViewLeavesItInPlace) {
    const Point resting = login_->view()->center();
    // Posted without a keyboard ever showing, so the saved centre is still 0. Using that 0 as the
    // place to return to would move the view's centre to the top edge.
    NotificationCenter::defaultCenter().postNotification(kKeyboardWillHideNotification);
    driver_->settle();
    EXPECT_EQ(login_->view()->center(), resting);
    EXPECT_EQ(login_->selfViewCenterY(), 0);
}

TEST_F(LoginScreenTest, ScreenshotShowsTheForm) {
    login_->setName("lilei", "secret");
    auto file = std::filesystem::path(testing::TempDir()) / "login-screen.png";
    ASSERT_TRUE(Renderer::writePNG(driver_->window(), file));
    // The size only rules out an empty or nearly empty picture; the pixels are not compared.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

}  // namespace
