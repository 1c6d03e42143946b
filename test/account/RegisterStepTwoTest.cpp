// Registration, step 2: the form by role, its checks, the "register/<role>" request and the
// two ends of a registration (signed in on the tab bar, or waiting for the school's
// approval back on the login screen), against the sample service.

#include "RegisterFixture.h"

#include "account/AccountActions.h"
#include "account/MVTLoginViewController.h"
#include "account/MVTPerfectInfoViewController.h"
#include "account/MVTRegisterViewController.h"
#include "account/MVTSearchSchoolViewController.h"
#include "core/MVTAccount.h"
#include "core/Routes.h"
#include "core/MVTtirraDataBase.h"
#include "core/InternationalControl.h"
#include "top/MVTAppDelegate.h"
#include "top/MyTabBarController.h"

#include "store/StoreAction.h"

#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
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

// Each test drives the real flow through the driver: open() walks steps one and two, the test
// fills the form, and the recorded requests or the window's root tell the outcome. The driver,
// service, login screen and presented stack come from the base fixture. A test that opens several
// forms dismisses the stack between them, so that each pass starts from the login screen alone.
class RegisterStepTwoTest : public testing_support::RegisterTest {
protected:
    // The login screen as root, step 1 presented over it, and step 2 pushed by step 1 as
    // after an accepted account check.
    std::shared_ptr<MVTPerfectInfoViewController> open(const std::string& role, const std::string& account,
                                                        const std::string& password = "secret1") {
        // A null result means that step one could not be opened, and it is passed on so that the
        // caller's own assertion reports it.
        auto first = openStepOne(role);
        if (!first) return nullptr;
        first->accountField()->setText(account);
        first->passwordField()->setText(password);
        first->goToPerfectInfo();
        // The push made by step one has to finish before the top of the stack is read. The same
        // wait also lets the delayed keyboard focus of step two happen, which the focus tests rely
        // on.
        driver_->settle();
        // If step one refused the account and stayed on top, the cast yields null rather than
        // handing back the wrong screen.
        return std::dynamic_pointer_cast<MVTPerfectInfoViewController>(stack_->topViewController());
    }
    // Strips are the only labels straight in the screen's view.
    static size_t strips(const std::shared_ptr<MVTPerfectInfoViewController>& screen) {
        // Only direct subviews are counted, so labels nested inside the form's rows do not add to
        // the number. It lets a test prove that no strip is shown without knowing which text to
        // look for.
        size_t n = 0;
        for (const auto& view : screen->view()->subviews())
            if (std::dynamic_pointer_cast<Label>(view)) ++n;
        return n;
    }
    size_t registerRequests() const {
        size_t n = 0;
        // Searching backwards from position 0 makes this a "starts with" test, so one count covers
        // the registrations of all roles. Recorded paths begin with a slash, unlike the paths
        // given to setReply().
        for (const auto& r : service_->requests())
            if (r.path.rfind("/services/norvo/register/", 0) == 0) ++n;
        return n;
    }
    std::shared_ptr<MyTabBarController> tabBar() const {
        // The result is null as long as the root is something else, such as the login screen.
        // Tests therefore use it both as a condition to wait for and as proof that nobody was
        // signed in.
        return std::dynamic_pointer_cast<MyTabBarController>(driver_->window().rootViewController());
    }
    static Json formOf(const sample_service::RecordedRequest& request) {
        Json form = Json::object();
        // Copying the whole form into one object lets a test compare it in a single step. A field
        // that should have been left out then fails the comparison just as a missing or wrong one
        // does.
        for (const auto& [key, value] : request.form) form[key] = value;
        return form;
    }
};

TEST_F(RegisterStepTwoTest, TheRowsByRoleAndWhereTheKeyboardGoes) {
    struct Case {
        const char* role;
        const char* third;  // placeholder or text of row 3
        int optionalMarks;
    };
    // The student is the one role with optional marks: two of them, matching the phone and email
    // that a student may leave empty. Teachers and parents must give an email, so they expect 0.
    for (Case c : {Case{"teacher", "选择学校", 0}, Case{"student", "手机号（可以作为登录账号）", 2},
                   Case{"parent", "家长准入码（登录孩子网页端可见）", 0}}) {
        auto screen = open(c.role, "13800138000");
        ASSERT_TRUE(screen) << c.role;
        EXPECT_EQ(screen->title(), "完善信息");
        EXPECT_EQ(screen->nameField()->placeholder(), "真实姓名");
        EXPECT_EQ(screen->emailField()->placeholder(), "邮箱（可作为登录账号）");
        // Both lookups are accepted because the third row differs in kind: students and parents
        // get a text field with a placeholder, while the teacher's row shows its prompt as the
        // text of a label.
        EXPECT_TRUE(driver_->byPlaceholder(c.third) || driver_->byText(c.third)) << c.role;
        EXPECT_EQ(static_cast<int>(driver_->findAll([](const View& v) { return v.displayedText() == "选填"; }).size()),
                  c.optionalMarks);
        // Rows are 44 high with gaps of 10: the second starts at 10 + 44 + 10 = 64, a third fits
        // at 118, and the button follows at 118 + 44 + 10 = 172. The button's place is therefore
        // the same for the three roles.
        EXPECT_EQ(screen->nameField()->superview()->frame(), Rect(10, 10, 300, 44));
        EXPECT_EQ(screen->emailField()->superview()->frame(), Rect(10, 64, 300, 44));
        EXPECT_EQ(screen->doneButton()->frame(), Rect(10, 172, 300, 44));
        EXPECT_EQ(screen->doneButton()->currentTitle(), "完成");
        // Exactly one of these three accessors is non-null for a given role. The later tests
        // depend on that when they fill a field only if its accessor returns something.
        EXPECT_EQ(!!screen->schoolLa(), std::string(c.role) == "teacher");
        EXPECT_EQ(!!screen->phoneField(), std::string(c.role) == "student");
        EXPECT_EQ(!!screen->interField(), std::string(c.role) == "parent");

        // 0.6 seconds after loading: the name for students, the access code for parents,
        // nothing for teachers (the settle above has already passed that time).
        const std::string role = c.role;
        EXPECT_EQ(screen->nameField()->isFirstResponder(), role == "student") << role;
        if (screen->interField()) {
            EXPECT_TRUE(screen->interField()->isFirstResponder());
        }
        stack_->dismissViewController(false);
    }
}

TEST_F(RegisterStepTwoTest, ReturnWalksTheFieldsInTheOrderOfTheRole) {
    // A line break in the typed text acts as the Return key. The student goes from name to phone
    // to email, and Return in the last field gives up the keyboard without moving on.
    auto student = open("student", "lilei");
    EXPECT_TRUE(student->nameField()->isFirstResponder());
    driver_->type("李雷\n");
    EXPECT_TRUE(student->phoneField()->isFirstResponder());
    driver_->type("\n");
    EXPECT_TRUE(student->emailField()->isFirstResponder());
    driver_->type("\n");
    EXPECT_FALSE(student->emailField()->isFirstResponder());
    stack_->dismissViewController(false);

    auto parent = open("parent", "13800138000");
    // Parents begin in the access code, not in the name, so their walk is code, name, email.
    EXPECT_TRUE(parent->interField()->isFirstResponder());
    driver_->type("LM2001\n");
    EXPECT_TRUE(parent->nameField()->isFirstResponder());
    driver_->type("\n");
    EXPECT_TRUE(parent->emailField()->isFirstResponder());
    stack_->dismissViewController(false);

    auto teacher = open("teacher", "13800138000");
    // No field has the keyboard when a teacher's form opens, so the name is tapped first. Without
    // that tap the typed Return would have no field to act on.
    ASSERT_TRUE(driver_->tap(teacher->nameField()));
    driver_->type("\n");
    EXPECT_TRUE(teacher->emailField()->isFirstResponder());
    driver_->type("\n");
    EXPECT_FALSE(teacher->emailField()->isFirstResponder());
    // Counted after all three walks: Return in the last field must not submit the form.
    EXPECT_EQ(registerRequests(), 0u);
}

TEST_F(RegisterStepTwoTest, EachFailedCheckShowsItsStripInOrderAndSendsNothing) {
    // The code is used just for parents and the mobile just for students, since the other roles
    // have no such field. The flag says whether a teacher has already chosen a school.
    struct Case {
        const char* role;
        bool school;
        const char* code;
        const char* name;
        const char* mobile;
        const char* email;
        const char* strip;
    };
    // The order is pinned by rows with several things wrong at once: the first teacher lacks a
    // name and an email too, yet only the school is reported. Blanks alone count as empty, so an
    // email of " " is reported as missing, not as malformed. Blanks inside a value are not
    // removed, so "138 00138000" fails as a number. A student's empty email passes, but "lilei"
    // does not.
    const Case cases[] = {
        // The school comes before everything else.
        {"teacher", false, "", "", "", "", "请加入学校"},
        {"teacher", false, "", "王老师", "", "wang@example.com", "请加入学校"},
        {"parent", false, "", "", "", "", "请输入家长准入码"},
        {"parent", false, "   ", "李爸爸", "", "li@example.com", "请输入家长准入码"},
        {"student", false, "", "  ", "", "", "请输入真实姓名"},
        {"teacher", true, "", "", "", "", "请输入真实姓名"},
        {"student", false, "", "李雷", "138 00138000", "", "请输入真实的手机号"},
        {"student", false, "", "李雷", "12345", "", "请输入真实的手机号"},
        {"teacher", true, "", "王老师", "", " ", "请输入邮箱"},
        {"parent", false, "LM2001", "李爸爸", "", "", "请输入邮箱"},
        {"parent", false, "LM2001", "李爸爸", "", "li @example.com", "请输入真实的邮箱"},
        {"student", false, "", "李雷", "", "lilei", "请输入真实的邮箱"},
    };
    for (const Case& c : cases) {
        auto screen = open(c.role, "13800138000");
        ASSERT_TRUE(screen);
        // The choice is handed over through the delegate method, as the search screen would do it,
        // so these cases do not have to open the search.
        if (c.school) screen->didSelectedSchoolWith(School::fromJson({{"id", 1}, {"name", "青禾实验小学"}}));
        if (auto field = screen->interField()) field->setText(c.code);
        if (auto field = screen->phoneField()) field->setText(c.mobile);
        screen->nameField()->setText(c.name);
        screen->emailField()->setText(c.email);
        ASSERT_TRUE(driver_->tap(screen->doneButton()));
        auto shown = strip(screen, c.strip);
        ASSERT_TRUE(shown) << c.role << " " << c.strip << " / " << c.name << " " << c.email;
        // The strip leaves 5 at each side: 5 + 310 + 5 = 320, the same width that the rows fill
        // with 10 + 300 + 10.
        EXPECT_EQ(shown->frame(), Rect(5, 5, 310, 26));
        EXPECT_EQ(shown->cornerRadius(), 4);
        // No progress overlay exists at all, which shows that the form was turned down before a
        // request was begun.
        EXPECT_FALSE(screen->HUD());
        // The fields keep what was typed.
        EXPECT_EQ(screen->nameField()->text(), c.name);
        EXPECT_EQ(screen->emailField()->text(), c.email);
        stack_->dismissViewController(false);
    }
    EXPECT_EQ(registerRequests(), 0u);
}

TEST_F(RegisterStepTwoTest, TheParametersOfEachRoleAsTyped) {
    struct Case {
        const char* role;
        const char* account;
        const char* code;
        const char* mobile;
        const char* email;
        Json expected;
    };
    // A student's account travels as "username", a teacher's or parent's as "mobile". Empty
    // optional fields are left out rather than sent as empty strings, as the first row shows. The
    // numeric school id 1 is sent as the text "1", and the access code keeps its leading blank.
    const Case cases[] = {
        {"student", "lilei", "", "", "", {{"username", "lilei"}, {"password", "secret1"}, {"name", "李 雷"}}},
        {"student",
         "lilei",
         "",
         "13800138000",
         "li@example.com",
         {{"username", "lilei"},
          {"password", "secret1"},
          {"name", "李 雷"},
          {"mobile", "13800138000"},
          {"email", "li@example.com"}}},
        {"teacher",
         "13800138000",
         "",
         "",
         "wang@example.com",
         {{"mobile", "13800138000"},
          {"password", "secret1"},
          {"schoolId", "1"},
          {"name", "李 雷"},
          {"email", "wang@example.com"}}},
        {"parent",
         "15912345678",
         " LM2001",
         "",
         "li@example.com",
         {{"mobile", "15912345678"},
          {"password", "secret1"},
          {"childCode", " LM2001"},
          {"name", "李 雷"},
          {"email", "li@example.com"}}},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("services/norvo/register/") + c.role;
        // A refusal is used on purpose: the form stays open and shows the message, so the request
        // can be examined and the next role can start without anybody having been signed in.
        service_->setReply("POST", path, Reply::json({{"success", 0}, {"message", "收到"}}));
        auto screen = open(c.role, c.account);
        if (screen->schoolLa()) screen->didSelectedSchoolWith(School::fromJson({{"id", 1}, {"name", "青禾实验小学"}}));
        if (auto field = screen->interField()) field->setText(c.code);
        if (auto field = screen->phoneField()) field->setText(c.mobile);
        screen->nameField()->setText("李 雷");
        screen->emailField()->setText(c.email);
        ASSERT_TRUE(driver_->tap(screen->doneButton()));
        // Once the message is on screen the reply has been handled, so the request read next is
        // certain to have been recorded.
        ASSERT_TRUE(pumpUntil([&] { return strip(screen, "收到") != nullptr; })) << c.role;
        auto request = service_->lastRequest(path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_TRUE(request->hasServiceCredentials());
        EXPECT_EQ(formOf(*request), c.expected) << c.role;
        stack_->dismissViewController(false);
    }
}

TEST_F(RegisterStepTwoTest, TheSchoolRowOpensTheSearchAsAPickerAndTakesTheChosenSchool) {
    auto screen = open("teacher", "13800138000");
    EXPECT_TRUE(screen->schoolId().empty());
    ASSERT_TRUE(driver_->tap(screen->schoolButton()));
    driver_->settle();
    auto search = std::dynamic_pointer_cast<MVTSearchSchoolViewController>(stack_->topViewController());
    ASSERT_TRUE(search);
    // The same search screen serves other uses as well, and these two flags tell it that it was
    // opened as a picker from a registration.
    EXPECT_TRUE(search->isRegistering());
    EXPECT_FALSE(search->isLogining());
    // The cast to the delegate type matters because the screen inherits from more than one class,
    // and the address of its delegate part may differ from the address of the screen itself.
    EXPECT_EQ(search->delegate().get(), static_cast<MVTSearchSchoolDelegate*>(screen.get()));

    // Choosing and leaving are two separate calls here: the first fills in the form underneath,
    // the second brings it back to the top.
    search->delegate()->didSelectedSchoolWith(School::fromJson({{"id", 7}, {"name", "东湖中学"}}));
    search->goback();
    driver_->settle();
    EXPECT_EQ(stack_->topViewController(), screen);
    EXPECT_EQ(screen->schoolLa()->text(), "东湖中学");
    // An id that arrives as the number 7 is kept as the text "7", and one that arrives as text is
    // kept unchanged, so both kinds end up alike.
    EXPECT_EQ(screen->schoolId(), "7");
    // Choosing again replaces both.
    screen->didSelectedSchoolWith(School::fromJson({{"id", "1"}, {"name", "青禾实验小学"}}));
    EXPECT_EQ(screen->schoolLa()->text(), "青禾实验小学");
    EXPECT_EQ(screen->schoolId(), "1");
}

TEST_F(RegisterStepTwoTest, ANewParentIsSignedInFromTheReplyAndLandsOnTheTabBar) {
    auto screen = open("parent", "15912345678", "secret1");
    screen->interField()->setText("LM2001");
    screen->nameField()->setText("李雷爸爸");
    screen->emailField()->setText("li@example.com");
    // No reply is prepared in this test, so the sample service really creates the user and answers
    // with it.
    ASSERT_TRUE(driver_->tap(screen->doneButton()));
    EXPECT_TRUE(screen->HUD() && screen->HUD()->isShowing());
    ASSERT_TRUE(pumpUntil([&] { return tabBar() != nullptr; }));
    driver_->settle();

    auto& account = MVTAccount::sharedInstance();
    EXPECT_EQ(account.userName(), "15912345678");
    EXPECT_EQ(account.password(), "secret1");
    EXPECT_EQ(account.name(), "李雷爸爸");
    EXPECT_EQ(account.role(), "parent");
    // The school and class were never typed into the form, so these values can only have come from
    // the reply.
    EXPECT_EQ(account.schoolId(), "1");
    EXPECT_EQ(account.classId(), "11");
    const Json saved = MVTtirraDataBase::selectSaveUserTableData();
    EXPECT_EQ(saved.value("userName", ""), "15912345678");
    EXPECT_EQ(saved.value("userPassword", ""), "secret1");
    // The two fallbacks differ, "" against "?", so the comparison also fails when the id is
    // missing on both sides.
    EXPECT_EQ(saved.value("userId", ""), account.userId().value_or("?"));
    // The registration screens went with the login screen.
    EXPECT_FALSE(UiDriver::isOnScreen(*screen->view()));
    EXPECT_FALSE(driver_->byText("完善信息"));
    // The service keeps the new user.
    EXPECT_TRUE(service_->data().userWithCredentials("15912345678", "secret1"));
}

// The reply lost and the first lookup failing, the registration's outcome is not known; the
// person goes back to step 1. Once the service can no longer be acting, a lookup of the same
// run finds the account made: the registration screens close and the new account is signed
// in, as its reply would have done, never left on a screen that said only that the outcome
// would be confirmed.
TEST_F(RegisterStepTwoTest, ARegistrationFoundMadeByALaterLookupSignsTheNewAccountIn) {
    auto screen = open("parent", "15912345678", "secret1");
    screen->interField()->setText("LM2001");
    screen->nameField()->setText("李雷爸爸");
    screen->emailField()->setText("li@example.com");
    using sample_service::Fault;
    // The first fault lets the service create the account but drops its answer. The second fails
    // the sign-in request that serves as the lookup. With both in place nothing can tell yet
    // whether the account exists.
    service_->setFault(std::string(routes::registerUser.method), "services/norvo/" + std::string(routes::registerUser.pattern),
                       Fault(Fault::Outcome::ActThenClose, 0, 1));
    service_->setFault(std::string(routes::signIn.method), "services/norvo/" + std::string(routes::signIn.pattern),
                       Fault(Fault::Outcome::ServerError, 0, 1));
    ASSERT_TRUE(driver_->tap(screen->doneButton()));
    ASSERT_TRUE(pumpUntil([&] { return !(screen->HUD() && screen->HUD()->isShowing()); }));
    // The overlay has gone, yet one registration is still kept as unknown. That entry is what a
    // later lookup settles.
    ASSERT_EQ(store_action::unknownEntries(&account_actions::registerUser).size(), 1u);
    EXPECT_FALSE(tabBar());
    // Step two is left before the answer is known, so the sign-in that follows cannot depend on
    // that screen still being on top.
    ASSERT_TRUE(driver_->goBack());
    driver_->settle();
    ASSERT_NE(stack_->topViewController(), screen);

    advance(10 * 60);
    ASSERT_TRUE(pumpUntil([&] { return tabBar() != nullptr; })) << "the account the service made was not signed in";
    driver_->settle();
    EXPECT_EQ(MVTAccount::sharedInstance().userName(), "15912345678");
    EXPECT_EQ(MVTAccount::sharedInstance().password(), "secret1");
    EXPECT_EQ(MVTAccount::sharedInstance().name(), "李雷爸爸");
    EXPECT_FALSE(UiDriver::isOnScreen(*stack_->view())) << "the registration screens stayed";
    EXPECT_TRUE(store_action::unknownEntries(&account_actions::registerUser).empty());
    // The outcome was found by looking the account up, not by registering it a second time.
    EXPECT_EQ(registerRequests(), 1u);
}

TEST_F(RegisterStepTwoTest, ATeacherWaitingForApprovalIsTakenBackToAnEmptyLoginScreen) {
    auto screen = open("teacher", "13800138000");
    screen->didSelectedSchoolWith(School::fromJson({{"id", "1"}, {"name", "青禾实验小学"}}));
    screen->nameField()->setText("赵老师");
    screen->emailField()->setText("zhao@example.com");
    ASSERT_TRUE(driver_->tap(screen->doneButton()));
    // The sample service answers a new teacher with a pending approval, so the flow ends in an
    // alert instead of the tab bar.
    ASSERT_TRUE(pumpUntil([&] { return driver_->alert() != nullptr; }));
    auto alert = driver_->alert();
    EXPECT_EQ(alert->title(), "加入的学校正在审核");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->tag(), MVTPerfectInfoViewController::kApprovalAlertTag);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());

    ASSERT_TRUE(driver_->pressAlertButton(0));
    // Half a second after the button the old login screen must still be the root, and 0.1 seconds
    // later it must have been replaced. The change therefore lies between 0.5 and 0.6 seconds.
    advance(0.5);
    EXPECT_EQ(driver_->window().rootViewController(), login_);
    advance(0.1);
    auto fresh = std::dynamic_pointer_cast<MVTLoginViewController>(driver_->window().rootViewController());
    ASSERT_TRUE(fresh);
    // It is a new screen, not the old one with its fields cleared, and the registration stack
    // presented over the old one goes with it.
    EXPECT_NE(fresh, login_);
    EXPECT_EQ(fresh->jidField()->text(), "");
    EXPECT_EQ(fresh->passwordField()->text(), "");
    EXPECT_FALSE(fresh->presentedViewController());
    EXPECT_FALSE(UiDriver::isOnScreen(*screen->view()));
    EXPECT_FALSE(tabBar());
}

TEST_F(RegisterStepTwoTest, RepliesThatDoNotSignIn) {
    struct Case {
        Reply reply;
        const char* strip;  // nullptr: no strip at all
    };
    // The values 0, "0" and "false" all count as a refusal. The strip takes its text from
    // "message" or "msg" and falls back to a general failure text when neither is there. Three of
    // the last rows each lack one thing an account needs: the name, the user id or the role. A
    // null "success" is treated as if it were absent.
    const Case cases[] = {
        {Reply::json({{"success", 0}, {"message", "该账号已被注册"}}), "该账号已被注册"},
        {Reply::json({{"success", "0"}}), "注册失败"},
        {Reply::json({{"success", "false"}, {"msg", "名字不能为空"}}), "名字不能为空"},
        // Any other "success": nothing happens, the form stays.
        {Reply::json({{"success", 1}, {"message", "已受理"}}), nullptr},
        {Reply::json({{"success", "true"}, {"message", "已受理"}}), nullptr},
        // No reply object.
        {Reply::text("", "application/json"), nullptr},
        // A failed request.
        {Reply::text("oops", "image/png"), "注册失败"},
        // A reply without "success" that is no usable account does not sign in.
        {Reply::json({{"userId", "9"}, {"role", "student"}}), "注册失败"},
        {Reply::json({{"name", "李雷"}, {"userId", nullptr}, {"role", "student"}}), "注册失败"},
        {Reply::json({{"name", "李雷"}, {"userId", "9"}, {"role", ""}}), "注册失败"},
        {Reply::json({{"approve", 0}, {"success", nullptr}}), "注册失败"},
    };
    for (const Case& c : cases) {
        service_->setReply("POST", "services/norvo/register/student", c.reply);
        auto screen = open("student", "lilei");
        screen->nameField()->setText("李雷");
        ASSERT_TRUE(driver_->tap(screen->doneButton()));
        // The end of the overlay is awaited rather than a strip, because some of these replies
        // show none.
        ASSERT_TRUE(pumpUntil([&] { return !(screen->HUD() && screen->HUD()->isShowing()); })) << c.reply.body;
        if (c.strip)
            EXPECT_TRUE(strip(screen, c.strip)) << c.reply.body;
        else
            EXPECT_EQ(strips(screen), 0u) << c.reply.body;
        EXPECT_EQ(stack_->topViewController(), screen);
        EXPECT_EQ(driver_->window().rootViewController(), login_);
        EXPECT_FALSE(driver_->alert());
        EXPECT_EQ(screen->nameField()->text(), "李雷");
        EXPECT_FALSE(MVTAccount::sharedInstance().userId().has_value()) << c.reply.body;
        stack_->dismissViewController(false);
    }
}

TEST_F(RegisterStepTwoTest, AnApprovalOfZeroWithoutSuccessIsTheNewAccount) {
    // There is no "success" here, and "approve" is false, but name, user id and role are all
    // present. That is enough to sign in, in contrast to the bare approval of zero in the test
    // before.
    service_->setReply("POST", "services/norvo/register/student",
                       Reply::json({{"approve", false},
                                    {"name", "李雷"},
                                    {"userId", "2100"},
                                    {"role", "student"},
                                    {"schoolId", "1"},
                                    {"classIds", "11"}}));
    auto screen = open("student", "lilei");
    screen->nameField()->setText("李雷");
    screen->toDone();
    ASSERT_TRUE(pumpUntil([&] { return tabBar() != nullptr; }));
    EXPECT_EQ(MVTAccount::sharedInstance().userId(), "2100");
    EXPECT_EQ(MVTAccount::sharedInstance().userName(), "lilei");
}

TEST_F(RegisterStepTwoTest, ANewStudentWithoutASchoolIsAskedToJoinAClass) {
    auto screen = open("student", "hanmeimei");
    screen->nameField()->setText("韩梅梅");
    screen->toDone();
    // The root becomes a navigation stack instead of the tab bar, so the wait looks at the class
    // of its top screen. Before that the cast gives null and the condition simply stays false.
    ASSERT_TRUE(pumpUntil([&] {
        auto stack = std::dynamic_pointer_cast<NavigationController>(driver_->window().rootViewController());
        return stack && stack->topViewController()->className() == "MVTInterClassViewController";
    }));
    EXPECT_EQ(MVTAccount::sharedInstance().role(), "student");
}

TEST_F(RegisterStepTwoTest, OfflineShowsTheBannerAndSendsNothing) {
    auto screen = open("student", "lilei");
    screen->nameField()->setText("李雷");
    // The network is cut only now, so that opening steps one and two still happens online and the
    // registration alone meets the missing connection.
    Reachability::setOverride(ReachabilityState::offline());
    screen->toDone();
    // The registration's outcome comes on a later turn of the run loop.
    ASSERT_TRUE(pumpUntil([&] { return !(screen->HUD() && screen->HUD()->isShowing()); }));
    // The message appears in the application's own banner, not as a strip inside the form.
    ASSERT_TRUE(app_->netWorkLa());
    EXPECT_EQ(app_->netWorkLa()->text(), "没有网络,请检查网络连接");
    EXPECT_EQ(registerRequests(), 0u);
}

}  // namespace
