/*
 * Drives the app delegate through sign-in, refusal, lost replies, missing network, language change
 * and sign-out, and checks the screen, the account record, the database rows and the requests that
 * result. A test fixes the service's reply or stores a saved user first, then calls launch() or
 * login(), and pumps the loop until the root controller, an alert or a banner shows that the reply
 * was handled. The account record, the database and the reachability state are reached through
 * shared or static access, so what one step leaves there is what the next step starts from.
 * Launches with a saved user also depend on time: a splash of 2.0 s, then a check with the service
 * 1.0 s later, both moved on by advance().
 */
#include "DelegateFixture.h"

#include "account/AccountActions.h"
#include "account/AccountReads.h"
#include "account/AccountStore.h"
#include "account/MVTInterClassViewController.h"
#include "chat/MVTInteractionViewController.h"
#include "contacts/ContactsReads.h"
#include "feed/MVTHomeViewController.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"

#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <tuple>

using namespace platform;
using Json = nlohmann::json;

namespace {

// Adds readers for the screens and the saved row to the delegate fixture. Which screen the user is
// on is told by the type of the window's root controller.
class SignInTest : public testing_support::DelegateTest {
protected:
    // The login screen of an empty home.
    void launchToLogin() {
        launch();
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // after it.
        ASSERT_NE(rootAs<MVTLoginViewController>(), nullptr);
    }
    // Gives null when the root is no navigation controller, has no screens, or begins with another
    // screen, so it can be polled while the sign-in is still running.
    std::shared_ptr<MVTInterClassViewController> joinScreen() const {
        auto navigation = rootAs<myNavigationController>();
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<MVTInterClassViewController>(navigation->viewControllers().front());
    }
    // Takes the tab bar as an argument instead of reading the root, because some tests look at the
    // home screen of a tab bar that has already been replaced.
    std::shared_ptr<MVTHomeViewController> homeOf(const std::shared_ptr<MyTabBarController>& tabs) const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers().at(0));
        return std::dynamic_pointer_cast<MVTHomeViewController>(navigation->viewControllers().front());
    }
    // Reads the table again at each call, so a row taken before a step and one taken after it show
    // whether the step wrote anything.
    static Json savedUser() { return MVTtirraDataBase::selectSaveUserTableData(); }
};

// What the service receives of a sign-in: each credential one escaped path segment that
// reads back exactly as typed, the parameter and the app's fixed credentials.
TEST_F(SignInTest, RequestEscapesEachCredentialAsOneSegmentAndAsksForNoSchoolLogin) {
    // The reply is registered under the unescaped path, while the check of the target below sees
    // the bytes as sent. The slash, question mark and hash in the password would split the path,
    // start a query or cut the address if they went unescaped.
    const std::string path = "services/norvo/auth/王 老师/a/b?c#d&e%";
    service().setReply("GET", path, sample_service::Reply::json(teacherReply()));
    launchToLogin();
    app->login("王 老师", "a/b?c#d&e%", true);
    ASSERT_TRUE(waitForTabBar());
    auto sent = service().lastRequest(path);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->target,
              "/services/norvo/auth/%E7%8E%8B%20%E8%80%81%E5%B8%88/a%2Fb%3Fc%23d%26e%25?noSchoolLogin=true");
    EXPECT_EQ(sent->queryValue("noSchoolLogin"), "true");
    EXPECT_TRUE(sent->hasServiceCredentials());
    // The password is saved as typed, not in its escaped form; escaping it again for a later
    // sign-in would otherwise double the percent signs.
    EXPECT_EQ(savedUser()["userPassword"], "a/b?c#d&e%");

    // Without the network nothing goes, and nobody is told of a sign-in that did not go.
    service().clearRequests();
    // Offline, signIn() returns false and drops its callback. A caller that waits for the outcome
    // must look at the return value, or it waits for good.
    Reachability::setOverride(ReachabilityState::offline());
    bool told = false;
    EXPECT_FALSE(AccountStore::signIn(ActionSession::anyone(), "teacher", "teacher123",
                                      [&told](const SignInOutcome&) { told = true; }));
    EXPECT_FALSE(told);
    EXPECT_TRUE(service().requests().empty());
}

// The sign-in leaves from several places (the login, the check after launch, adding an
// account to remember, the question whether the user may make a group, the lookup of a join
// whose reply was lost): the service sees one request, byte for byte, from each.
TEST_F(SignInTest, EverySenderOfTheSignInSendsTheSameRequest) {
    const std::string path = "services/norvo/auth/王 老师/a/b?c#d&e%";
    service().setReply("GET", path, sample_service::Reply::json(teacherReply()));
    launchToLogin();
    app->login("王 老师", "a/b?c#d&e%", false);
    ASSERT_TRUE(waitForTabBar());
    const auto first = service().lastRequest(path);
    ASSERT_TRUE(first);

    // Adding an account is the one sender that is handed the name and password. The others are
    // given at most a user id, so they must find the credentials in what the login stored, with
    // the spaces and special characters intact.
    struct Sender {
        const char* what;
        std::function<void()> send;
    };
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    const Sender senders[] = {
        {"the check after launch", [this] { app->testUserInfo(); }},
        {"adding an account", [] { (void)AccountReads::addAccount("王 老师", "a/b?c#d&e%", [](const auto&) {}); }},
        {"the group question", [] { (void)ContactsReads::fetchCreateGroupAllowed([](auto, bool) {}); }},
        {"a join's lookup", [userId] { AccountActions::readAccount(userId, [](store_action::Read) {}); }},
    };
    // What went on the wire; the client's port is the connection's, not the request's.
    const auto shape = [](const sample_service::RecordedRequest& request) {
        // A copy, so that taking the port out leaves the recorded request as it was. The remaining
        // headers are compared too, which covers the app's fixed credentials.
        auto headers = request.headers;
        std::erase_if(headers, [](const auto& header) { return header.first == "REMOTE_PORT"; });
        return std::tuple(request.method, request.target, headers, request.body);
    };
    for (const Sender& sender : senders) {
        // Without this the request of the login, or of the sender before, would satisfy the wait
        // and the sender under test would be compared without having sent anything.
        service().clearRequests();
        sender.send();
        ASSERT_TRUE(pumpUntil([&] { return service().lastRequest(path).has_value(); })) << sender.what;
        EXPECT_EQ(shape(*service().lastRequest(path)), shape(*first)) << sender.what;
    }
}

// Turns replies into saved rows without a service or a screen. Absent and null are different
// inputs: a director that is absent gives "0" but a null one gives "<null>", and a status gives
// "(null)" or "<null>". Numbers become text, such as the user id 7 becoming "7".
TEST_F(SignInTest, ReplyRowsTakeTextNullAndAbsentValuesByTheirRules) {
    struct Case {
        const char* what;
        Json reply;
        bool registration;
        Json expected;  // keys to check
    };
    // The role decides which points count. A teacher's userIntegral comes from creditGet and the
    // other two are "0"; a student's comes from creditLast, with creditLevel and creditGet kept
    // beside it; a parent gets "0" for all three even when the reply has values. The school circle
    // is hidden when the apps list holds homeSquare as a whole entry, so homeSquareX does not hide
    // it. A null status is stored as empty text for a registration, but as "<null>" for a sign-in.
    const Case cases[] = {
        {"teacher points",
         {{"name", "王"}, {"userId", 7}, {"role", "teacher"}, {"creditGet", 12}, {"creditLevel", 5}},
         false,
         {{"userId", "7"}, {"userIntegral", "12"}, {"userLvl", "0"}, {"userIntegralGet", "0"}}},
        {"student points",
         {{"name", "李"}, {"userId", "2"}, {"role", "student"}, {"creditLevel", 3}, {"creditLast", 40}, {"creditGet", 5}},
         false,
         {{"userLvl", "3"}, {"userIntegral", "40"}, {"userIntegralGet", "5"}}},
        {"student null points",
         {{"name", "李"}, {"userId", "2"}, {"role", "student"}, {"creditLevel", nullptr}, {"creditLast", "<null>"}},
         false,
         {{"userLvl", "0"}, {"userIntegral", "0"}, {"userIntegralGet", "0"}}},
        {"parent points",
         {{"name", "家长"}, {"userId", "3"}, {"role", "parent"}, {"creditLevel", 3}, {"creditLast", 40}, {"creditGet", 5}},
         false,
         {{"userLvl", "0"}, {"userIntegral", "0"}, {"userIntegralGet", "0"}}},
        {"apps hide the school circle",
         {{"name", "a"}, {"userId", "1"}, {"role", "teacher"}, {"apps", "banjiwenjian,homeSquare"}},
         false,
         {{"hideString", "banjiwenjian,homeSquare"}, {"hideSquare", "y"}}},
        {"apps without the school circle",
         {{"name", "a"}, {"userId", "1"}, {"role", "teacher"}, {"apps", "homeSquareX"}},
         false,
         {{"hideString", "homeSquareX"}, {"hideSquare", "n"}}},
        {"apps absent or null",
         {{"name", "a"}, {"userId", "1"}, {"role", "teacher"}, {"apps", nullptr}},
         false,
         {{"hideString", ""}, {"hideSquare", "n"}}},
        {"director absent, school null, classes and address absent",
         {{"name", "a"}, {"userId", "1"}, {"role", "teacher"}, {"schoolId", nullptr}},
         false,
         {{"power", "0"}, {"schoolId", ""}, {"classId", ""}, {"vfsUrl", ""}, {"ecampus", "0"}, {"status", "(null)"}}},
        {"director, classes and address null stay as sent",
         {{"name", "a"}, {"userId", "1"}, {"role", "teacher"}, {"director", nullptr}, {"classIds", nullptr},
          {"vfsUrl", nullptr}, {"ecampus", nullptr}, {"status", nullptr}, {"schoolId", 9}},
         false,
         {{"power", "<null>"}, {"classId", "<null>"}, {"vfsUrl", "<null>"}, {"ecampus", "0"}, {"status", "<null>"},
          {"schoolId", "9"}}},
        {"campus flag by its truth value",
         {{"name", "a"}, {"userId", "1"}, {"role", "teacher"}, {"ecampus", "true"}, {"director", 0}},
         false,
         {{"ecampus", "1"}, {"power", "0"}}},
        {"registration status",
         {{"name", "a"}, {"userId", "1"}, {"role", "student"}, {"status", nullptr}},
         true,
         {{"status", ""}}},
    };
    for (const auto& c : cases) {
        Json row = MVTAppDelegate::saveUserRowFromReply(c.reply, "u", "p w", c.registration);
        // The row has the same sixteen columns however little the reply holds; missing values get
        // a default text instead of being left out.
        EXPECT_EQ(row.size(), 16u) << c.what;
        // Name and password are the ones passed in, as typed. The replies above carry neither.
        EXPECT_EQ(row["userName"], "u") << c.what;
        EXPECT_EQ(row["userPassword"], "p w") << c.what;
        for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(row[key], value) << c.what << ": " << key;
    }
}

// The decision rests on name, userId and role: each must be there and be neither null, "<null>"
// nor empty. The success field does not decide, as the reply with success 1 and no name shows: it
// is refused with the reason "ok".
TEST_F(SignInTest, AnswersWithoutAUsableNameUserIdOrRoleAreRefusedWithTheServicesReason) {
    const Json good = {{"name", "王"}, {"userId", "1"}, {"role", "teacher"}};
    const SignInOutcome accepted = AccountStore::signInOf(good);
    EXPECT_EQ(accepted.kind, SignInOutcome::Kind::Accepted);
    // An accepted outcome carries the reply whole, so the code that builds rows and record from it
    // sees the fields that were not tested as well.
    EXPECT_EQ(accepted.account, good);
    struct Case {
        Json reply;
        std::string message;  // the reason told, empty for none
    };
    // A reply that is no object, be it an array holding a good account or plain null, is refused
    // without a reason. A null or "<null>" message counts as none, and a number is told as text,
    // 42 as "42".
    const Case refused[] = {
        {Json::object(), ""},
        {Json::array({good}), ""},
        {nullptr, ""},
        {{{"userId", "1"}, {"role", "teacher"}}, ""},
        {{{"name", "王"}, {"userId", nullptr}, {"role", "teacher"}, {"message", "账号已停用"}}, "账号已停用"},
        {{{"name", "王"}, {"userId", "1"}, {"role", ""}, {"message", nullptr}}, ""},
        {{{"name", "<null>"}, {"userId", "1"}, {"role", "teacher"}, {"message", "<null>"}}, ""},
        {{{"success", 1}, {"message", "ok"}}, "ok"},
        {{{"success", 0}, {"message", 42}}, "42"},
    };
    for (const auto& c : refused) {
        const SignInOutcome outcome = AccountStore::signInOf(c.reply);
        EXPECT_EQ(outcome.kind, SignInOutcome::Kind::Refused) << c.reply.dump();
        EXPECT_EQ(outcome.message, c.message) << c.reply.dump();
        // A refused outcome has no account, even where the reply held some of its fields.
        EXPECT_TRUE(outcome.account.is_null()) << c.reply.dump();
    }
}

TEST_F(SignInTest, TeacherSignsInToTheTabBarWithRecordRowsAndDefaults) {
    launchToLogin();
    app->login("teacher", "teacher123", true);
    // While the request runs: the splash over the window and the progress overlay.
    ASSERT_NE(app->imageView(), nullptr);
    EXPECT_EQ(app->imageView()->frame(), app->window()->bounds());
    EXPECT_TRUE(app->imageView()->clipsToBounds());
    EXPECT_NE(ProgressHUD::HUDForView(app->window()), nullptr);

    ASSERT_TRUE(waitForTabBar());
    // The splash has to be taken down with the change of root; left in place it would cover the
    // new tab bar.
    EXPECT_EQ(app->imageView(), nullptr);
    auto tabs = rootAs<MyTabBarController>();
    EXPECT_EQ(tabs->selectedIndex(), 0);
    ASSERT_EQ(tabs->viewControllers().size(), 5u);
    EXPECT_NE(homeOf(tabs), nullptr);
    EXPECT_NE(tabs->mytabbarView(), nullptr);
    EXPECT_FALSE(StatusBar::shared().isHidden());

    auto& account = MVTAccount::sharedInstance();
    EXPECT_EQ(account.userName(), "teacher");
    EXPECT_EQ(account.password(), "teacher123");
    EXPECT_EQ(account.name(), "王老师");
    EXPECT_EQ(account.userId(), "1001");
    EXPECT_EQ(account.role(), "teacher");
    EXPECT_EQ(account.power(), "1");
    EXPECT_EQ(account.schoolId(), "1");
    EXPECT_EQ(account.classId(), "11,12");
    EXPECT_TRUE(account.ecampus());
    EXPECT_EQ(account.hideSquare(), "n");
    EXPECT_EQ(account.userIntegral(), "12");
    EXPECT_EQ(account.vfsUrl(), baseUrl() + "vfs/");

    Json row = savedUser();
    EXPECT_EQ(row["userName"], "teacher");
    EXPECT_EQ(row["userId"], "1001");
    // The row holds the campus flag as text, "1", where the account record above gives it as a
    // truth value.
    EXPECT_EQ(row["ecampus"], "1");
    Json remembered = MVTtirraDataBase::selectUsersTableData();
    ASSERT_EQ(remembered.size(), 1u);
    EXPECT_EQ(remembered[0]["userName"], "teacher");
    EXPECT_EQ(remembered[0]["password"], "teacher123");
    EXPECT_EQ(remembered[0]["power"], "1");
    // Signing in also creates the user's reminder settings. These are the values a user without a
    // settings row begins with.
    Json settings = MVTtirraDataBase::selectUserNewsSettingDataWith("1001");
    EXPECT_EQ(settings["defaultTime"], "60");
    EXPECT_EQ(settings["feedNews"], "1");
    EXPECT_EQ(UserDefaults::standard().objectForKey(MVTAppDelegate::kLoadingLatesTime), "1767600000000");
    const auto& events = StatisticsKit::shared().pageEvents();
    // Stops the test before the three reads below if fewer events came. More than three are
    // allowed; the first three must come in this order.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_pair(std::string("begin"), std::string("登录")));
    EXPECT_EQ(events[1], std::make_pair(std::string("end"), std::string("登录")));
    // Then the home feed's own page view.
    EXPECT_EQ(events[2], std::make_pair(std::string("begin"), std::string("动态")));
}

// The remembered id "0001001" and the replied "1001" are different texts but the same integer, and
// the integer is what counts. The stored row is kept as it was, so its user name is still "old"
// after the sign-in.
TEST_F(SignInTest, RememberedUserUnderTheSameIntegerIdIsNotAddedAgain) {
    launchToLogin();
    MVTtirraDataBase::insertUsersTableWithDic(
        {{"userId", "0001001"}, {"name", "旧"}, {"userName", "old"}, {"password", "x"}, {"role", "teacher"},
         {"power", "0"}, {"schoolId", "1"}});
    // Each value differs from the defaults written for a new user, 300 instead of 60 for the time,
    // so a sign-in that wrote the defaults again would show.
    MVTtirraDataBase::insertUserNewsSettingWithDic(
        {{"news", "0"}, {"chatNews", "0"}, {"MentionNews", "0"}, {"commenNews", "0"}, {"HMNews", "0"},
         {"NotiNews", "0"}, {"feedNews", "0"}, {"defaultTime", "300"}},
        "1001");
    UserDefaults::standard().setString(MVTAppDelegate::kLoadingLatesTime, "1767600000000");
    app->login("teacher", "teacher123", false);
    ASSERT_TRUE(waitForTabBar());
    Json remembered = MVTtirraDataBase::selectUsersTableData();
    ASSERT_EQ(remembered.size(), 1u);
    EXPECT_EQ(remembered[0]["userName"], "old");
    // The user's own reminder settings stay.
    EXPECT_EQ(MVTtirraDataBase::selectUserNewsSettingDataWith("1001")["defaultTime"], "300");
    EXPECT_EQ(UserDefaults::standard().objectForKey(MVTAppDelegate::kLoadingLatesTime), "1767600000000");
}

TEST_F(SignInTest, UsersWithoutASchoolTakeTheRoadOfTheirRole) {
    // A student of the sample data without a school: the join-a-class screen, reached at
    // sign-in.
    launchToLogin();
    app->login("newcomer", "newcomer123", true);
    ASSERT_TRUE(pumpUntil([this] { return joinScreen() != nullptr; }));
    // Marks the screen as opened from a sign-in. The flag is read on the first of the two sign-ins
    // that lead here.
    EXPECT_TRUE(joinScreen()->isLogining());

    // A teacher with school "-1": the same screen.
    Json teacher = teacherReply();
    // The text "-1" counts as having no school, like an empty one, so a check for emptiness alone
    // would let this teacher into the tab bar.
    teacher["schoolId"] = "-1";
    service().setReply("GET", "services/norvo/auth/t2/pw", sample_service::Reply::json(teacher));
    // Removes the join screen of the first sign-in. It would otherwise satisfy the next wait at
    // once, before the second reply had come.
    app->window()->setRootViewController(nullptr);
    app->login("t2", "pw", true);
    ASSERT_TRUE(pumpUntil([this] { return joinScreen() != nullptr; }));

    // A parent without a school: back to the login screen, pre-filled with the accepted
    // row that stays saved, and the alert.
    Json parent = {{"name", "家长"}, {"userId", "3009"}, {"role", "parent"}, {"schoolId", nullptr}};
    service().setReply("GET", "services/norvo/auth/p2/pw", sample_service::Reply::json(parent));
    app->login("p2", "pw", true);
    // The wait is for the alert, because the login screen alone does not tell this outcome from
    // the other ways back to it.
    ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->title(), "没有加入学校，请去网页端关联学生。");
    EXPECT_EQ(AlertView::topAlert()->message(), "");
    auto login = rootAs<MVTLoginViewController>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->jidField()->text(), "p2");
    EXPECT_EQ(savedUser()["userId"], "3009");
    EXPECT_EQ(savedUser()["role"], "parent");
    // None of the three sign-ins added a remembered user: that list is written for users who get
    // into the app, while the saved row is written even for this parent.
    EXPECT_TRUE(MVTtirraDataBase::selectUsersTableData().empty());
}

TEST_F(SignInTest, RefusalWritesTheRefusalRowAndShowsTheServicesMessage) {
    struct Case {
        Json reply;
        std::string message;
    };
    // The first reply brings a reason, which is shown as it is. The second has no message and the
    // third a null one, and both fall back to the app's own text; the third is refused for its
    // null user id although it has a name and a role.
    const Case cases[] = {
        {{{"success", 0}, {"message", "账号已停用"}}, "账号已停用"},
        {{{"success", 0}}, localized("用户名或密码错误")},
        {{{"name", "王"}, {"userId", nullptr}, {"role", "teacher"}, {"message", nullptr}},
         localized("用户名或密码错误")},
    };
    launchToLogin();
    for (const auto& c : cases) {
        // Drops the alert of the case before, which would otherwise end the wait below before this
        // case's reply was handled.
        AlertView::clearVisible();
        service().setReply("GET", "services/norvo/auth/teacher/pw 1", sample_service::Reply::json(c.reply));
        app->login("teacher", "pw 1", true);
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        EXPECT_EQ(AlertView::topAlert()->title(), "");
        EXPECT_EQ(AlertView::topAlert()->message(), c.message);
        EXPECT_EQ(AlertView::topAlert()->numberOfButtons(), 1);
        EXPECT_EQ(AlertView::topAlert()->buttonTitleAtIndex(0), localized("确定"));
        Json row = savedUser();
        // A refusal overwrites the saved row: the typed name and password stay, while the identity
        // is emptied. The next launch can then fill in the name but finds nobody to sign in.
        EXPECT_EQ(row, MVTAppDelegate::refusalRow("teacher", "pw 1"));
        EXPECT_EQ(row["userId"], "");
        // Empty here, not "n": the row of a refusal has no answer to whether the school circle is
        // hidden.
        EXPECT_EQ(row["hideSquare"], "");
        auto login = rootAs<MVTLoginViewController>();
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->jidField()->text(), "teacher");
        EXPECT_EQ(login->passwordField()->text(), "pw 1");
        EXPECT_EQ(app->imageView(), nullptr);
        auto hud = ProgressHUD::HUDForView(app->window());
        // The overlay may be gone already or still be attached while it is hidden; either will do,
        // as long as it no longer shows.
        EXPECT_TRUE(!hud || !hud->isShowing());
    }
}

// A status of 500 counts as no reply even with a JSON body. Unlike a refusal it must not touch the
// saved row, since nothing was learnt about the credentials.
TEST_F(SignInTest, NoReplyKeepsTheSavedUserAndTheTypedCredentials) {
    saveSignedInUser(teacherReply(), "teacher", "teacher123");
    MVTtirraDataBase::insertSaveVersion("1.0.0");
    const Json before = savedUser();
    service().setReply("GET", "services/norvo/auth/student/typed", sample_service::Reply::json({{"error", "x"}}, 500));
    launch();
    // Runs the splash out, so that the second sign-in starts from the tab bar of the saved
    // teacher.
    advance(2.0);
    ASSERT_TRUE(waitForTabBar());
    app->login("student", "typed", false);
    ASSERT_TRUE(pumpUntil([this] { return rootAs<MVTLoginViewController>() != nullptr && !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), localized("请求失败,请稍后再试"));
    EXPECT_EQ(savedUser(), before);
    // The fields show the student's typed credentials although the saved row still belongs to the
    // teacher, so they cannot have been filled from the database.
    auto login = rootAs<MVTLoginViewController>();
    EXPECT_EQ(login->jidField()->text(), "student");
    EXPECT_EQ(login->passwordField()->text(), "typed");
    EXPECT_TRUE(StatusBar::shared().isHidden());
    // The teacher's identity is gone from the record in memory even though the teacher's row is
    // still saved: the two are out of step until the next sign-in or launch.
    EXPECT_FALSE(MVTAccount::sharedInstance().userId());
}

TEST_F(SignInTest, WithoutNetworkNothingIsSentOrStored) {
    launchToLogin();
    // Gives the saved row another name than the one typed below, so that the login screen tells
    // where its text came from.
    MVTtirraDataBase::insertSaveUserTableWithDict(MVTAppDelegate::refusalRow("old", "pw"));
    Reachability::setOverride(ReachabilityState::offline());
    app->login("teacher", "teacher123", true);
    EXPECT_EQ(bannerText(), localized("没有网络,请检查网络连接"));
    // Offline the screen is filled from the saved row, "old", and not with the typed "teacher";
    // after a lost reply it is the typed name that is kept. The checks need no pumping, as login()
    // settles this case before it returns.
    EXPECT_EQ(rootAs<MVTLoginViewController>()->jidField()->text(), "old");
    EXPECT_EQ(savedUser()["userName"], "old");
    EXPECT_EQ(app->imageView(), nullptr);
    EXPECT_FALSE(service().lastRequest("services/norvo/auth/teacher/teacher123"));
}

TEST_F(SignInTest, SignInOverTheTabBarStopsItsPollFirstAndMarksTheOldHome) {
    launchToLogin();
    app->login("teacher", "teacher123", false);
    ASSERT_TRUE(waitForTabBar());
    auto old = rootAs<MyTabBarController>();
    ASSERT_NE(old->refreshTimer(), nullptr);
    auto oldHome = homeOf(old);
    app->login("student", "student123", false);
    // Checked straight after login(), before any reply: the poll must stop before the identity
    // changes, or it could ask for the old user's news in the middle of the change.
    EXPECT_EQ(old->refreshTimer(), nullptr);
    // The old root is a tab bar as well, so the type alone would end the wait at once. Holding on
    // to the old one also keeps its address from being used again by the new one.
    ASSERT_TRUE(pumpUntil([&] { return root() != old && rootAs<MyTabBarController>() != nullptr; }));
    // The replaced home is marked and the new one is not, which lets late work tell the two apart.
    EXPECT_TRUE(oldHome->isSetNil());
    EXPECT_FALSE(homeOf(rootAs<MyTabBarController>())->isSetNil());
    EXPECT_EQ(MVTAccount::sharedInstance().hideSquare(), "y");
    EXPECT_EQ(MVTtirraDataBase::selectUsersTableData().size(), 2u);
}

TEST_F(SignInTest, LanguageChangeBuildsANewTabBarOnTheFirstTab) {
    launchToLogin();
    app->login("teacher", "teacher123", false);
    ASSERT_TRUE(waitForTabBar());
    auto old = rootAs<MyTabBarController>();
    // Leaves the first tab, so that index 0 afterwards comes from a new tab bar and not from one
    // that was never moved.
    old->setSelectedIndex(3);
    app->reloadAllViewWhenLanguageHaveChanged();
    auto fresh = rootAs<MyTabBarController>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->selectedIndex(), 0);
    // The old tab bar is still held by this test, so its timer has to be stopped outright; waiting
    // for its destruction would leave it polling.
    EXPECT_EQ(old->refreshTimer(), nullptr);
    EXPECT_TRUE(homeOf(old)->isSetNil());
}

// The return to the login screen resets the identity in the record but not all of the record: the
// count of four set here is still there afterwards, while hideSquare goes back to "n" instead of
// becoming empty.
TEST_F(SignInTest, ReturnToLoginClearsTheIdentityAndPreFillsOnlyWhenAsked) {
    launchToLogin();
    app->login("teacher", "teacher123", false);
    ASSERT_TRUE(waitForTabBar());
    MVTAccount::sharedInstance().setNewRelevantMe(4);

    app->gotosetview(false);
    auto login = rootAs<MVTLoginViewController>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(app->loginViewController(), login);
    // The saved row is still there after this call, and the name and password in the fields match
    // it.
    EXPECT_EQ(login->jidField()->text(), "teacher");
    EXPECT_EQ(login->passwordField()->text(), "teacher123");
    auto& account = MVTAccount::sharedInstance();
    EXPECT_FALSE(account.userName());
    EXPECT_FALSE(account.schoolId());
    EXPECT_EQ(account.hideSquare(), "n");
    EXPECT_EQ(account.newRelevantMe(), 4);
    EXPECT_TRUE(StatusBar::shared().isHidden());

    // The sign-out of the Me tab drops the saved user first: an empty login screen.
    MVTtirraDataBase::deleteSaveUser();
    app->gotosetview(true);
    EXPECT_EQ(rootAs<MVTLoginViewController>()->jidField()->text(), "");
}

TEST_F(SignInTest, RegistrationReplyOpensTheAppWithoutARefusalTest) {
    launchToLogin();
    Json reply = teacherReply();
    // Without a name this reply would be refused at a sign-in. The registration takes it, stores
    // the missing name as "(null)" and the null status as empty text.
    reply.erase("name");
    reply["status"] = nullptr;
    app->firstRegisterToHomeWith(reply, "newteacher", "pw");
    // No waiting is needed: the reply is already at hand, so the tab bar is the root when the call
    // returns.
    ASSERT_NE(rootAs<MyTabBarController>(), nullptr);
    EXPECT_EQ(savedUser()["name"], "(null)");
    EXPECT_EQ(savedUser()["status"], "");
    EXPECT_EQ(MVTAccount::sharedInstance().userName(), "newteacher");
}

// ---- Automatic sign-in at launch ----------------------------------------------------------

class AutoLoginTest : public SignInTest {
protected:
    // Stores the version before the launch and leaves launch() to the tests, because each has to
    // save its own user first; the launch reads both.
    void SetUp() override {
        SignInTest::SetUp();
        MVTtirraDataBase::insertSaveVersion("1.0.0");
    }
};

TEST_F(AutoLoginTest, SavedUserSeesTheSplashThenTheTabBarAndIsCheckedAgain) {
    Json stale = teacherReply();
    // The saved name differs from the one the service answers with, so the name in the record
    // tells whether it came from the row or from the check.
    stale["name"] = "旧名字";
    saveSignedInUser(stale, "teacher", "teacher123");
    launch();
    // The record comes from the saved row; the splash covers the window for 2.0 s.
    EXPECT_EQ(MVTAccount::sharedInstance().name(), "旧名字");
    ASSERT_NE(app->imageView(), nullptr);
    EXPECT_EQ(root(), nullptr);
    // The two steps stop just short of 2.0 s and then reach it, which pins down the length of the
    // splash and not merely that it ends.
    advance(1.9);
    EXPECT_EQ(root(), nullptr);
    advance(0.1);
    ASSERT_NE(rootAs<MyTabBarController>(), nullptr);
    EXPECT_EQ(app->imageView(), nullptr);
    // The tab bar came from the saved row alone. No sign-in has been sent up to here, so a slow
    // service cannot hold up the launch.
    EXPECT_FALSE(service().lastRequest("services/norvo/auth/teacher/teacher123"));

    // 1.0 s later the background re-check refreshes record and rows, not the screens.
    auto tabs = rootAs<MyTabBarController>();
    advance(1.0);
    ASSERT_TRUE(pumpUntil([] { return MVTAccount::sharedInstance().name() == std::optional<std::string>("王老师"); }));
    EXPECT_EQ(savedUser()["name"], "王老师");
    // The remembered users are waited for on their own, so the test does not depend on the record
    // and this table changing in the same turn of the loop.
    ASSERT_TRUE(pumpUntil([] {
        auto rows = MVTtirraDataBase::selectUsersTableData();
        return rows.size() == 1 && rows[0]["name"] == "王老师";
    }));
    // The same object as before the check: rebuilding the tab bar would throw the user back to the
    // first tab without having done anything.
    EXPECT_EQ(root(), tabs);
    EXPECT_EQ(MVTAccount::sharedInstance().userName(), "teacher");
}

TEST_F(AutoLoginTest, RecheckRefusedReturnsToLoginWithTheFixedMessage) {
    service().setReply("GET", "services/norvo/auth/teacher/old",
                       sample_service::Reply::json({{"success", 0}, {"message", "密码已修改"}}));
    // Saved as an accepted user, so the launch opens the tab bar first and the refusal arrives
    // while the app is already in use.
    saveSignedInUser(teacherReply(), "teacher", "old");
    launch();
    advance(2.0);
    ASSERT_TRUE(waitForTabBar());
    advance(1.0);
    ASSERT_TRUE(pumpUntil([this] { return rootAs<MVTLoginViewController>() != nullptr; }));
    ASSERT_NE(AlertView::topAlert(), nullptr);
    // The service's own reason is left out here, whereas a sign-in typed by the user shows it.
    EXPECT_EQ(AlertView::topAlert()->message(), localized("用户名或密码错误"));
    // The accepted row has been replaced by the refusal row, so the next launch goes to the login
    // screen and does not open the tab bar again.
    EXPECT_EQ(savedUser(), MVTAppDelegate::refusalRow("teacher", "old"));
    EXPECT_EQ(rootAs<MVTLoginViewController>()->jidField()->text(), "teacher");
}

TEST_F(AutoLoginTest, RecheckWithoutReplyKeepsTheUserSignedInNowAndAtTheNextLaunch) {
    // A 503 with plain text is treated as no reply, not as a refusal. The reply is set before the
    // launch because the check goes out on its own, 1.0 s after the splash.
    service().setReply("GET", "services/norvo/auth/teacher/teacher123", sample_service::Reply::text("busy", "text/plain", 503));
    saveSignedInUser(teacherReply(), "teacher", "teacher123");
    const Json before = savedUser();
    launch();
    advance(2.0);
    ASSERT_TRUE(waitForTabBar());
    advance(1.0);
    ASSERT_TRUE(pumpUntil([this] { return !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), localized("没有网络,请检查网络连接"));
    // With the row unchanged, the next launch finds the same signed-in user. The tab bar stays as
    // well, where a typed sign-in without a reply goes back to the login screen.
    EXPECT_EQ(savedUser(), before);
    EXPECT_NE(rootAs<MyTabBarController>(), nullptr);
}

TEST_F(AutoLoginTest, WithoutSavedCredentialsTheLoginScreenIsRootAndTheRecordUntouched) {
    // This row has a name but no password, and the name is not filled in either. With a password
    // beside it the name would appear, as the test of rows without an identity shows.
    MVTtirraDataBase::insertSaveUserTableWithDict(MVTAppDelegate::refusalRow("teacher", ""));
    // Set before the launch, so that any loading of the saved row into the record would overwrite
    // it.
    MVTAccount::sharedInstance().setName("keep");
    launch();
    auto login = rootAs<MVTLoginViewController>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->jidField()->text(), "");
    EXPECT_EQ(MVTAccount::sharedInstance().name(), "keep");
    EXPECT_EQ(app->imageView(), nullptr);
}

// What a refused sign-in saves, and a row that lost its user id: nobody is signed in, the
// login screen shows the remembered name, and no sign-in is tried.
class RowWithoutIdentityTest : public AutoLoginTest, public testing::WithParamInterface<const char*> {};

// An empty parameter takes the refusal row as it is. Otherwise the parameter names a column of an
// accepted row that is overwritten with "(null)", a text that is not empty and still has to count
// as missing.
TEST_P(RowWithoutIdentityTest, ShowsTheLoginScreenWithTheNameFilledIn) {
    const std::string missing = GetParam();
    Json row = MVTAppDelegate::refusalRow("teacher", "wrong");
    if (!missing.empty()) {
        row = MVTAppDelegate::saveUserRowFromReply(teacherReply(), "teacher", "wrong");
        row[missing] = "(null)";
    }
    MVTtirraDataBase::insertSaveUserTableWithDict(row);
    launch();
    auto login = rootAs<MVTLoginViewController>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->jidField()->text(), "teacher");
    EXPECT_EQ(app->imageView(), nullptr);
    EXPECT_FALSE(MVTAccount::sharedInstance().userId());
    // Longer than the 2.0 s splash and close to the time of the later check, so a sign-in planned
    // at launch would have had its chance to start before the last check.
    advance(3.0);
    EXPECT_NE(rootAs<MVTLoginViewController>(), nullptr);
    EXPECT_FALSE(service().lastRequest("services/norvo/auth/teacher/wrong"));
}

INSTANTIATE_TEST_SUITE_P(Rows, RowWithoutIdentityTest, testing::Values("", "userId"));

// The saved row alone decides the road here: an empty school leads straight to the join screen
// within launch(), with no splash to wait for and no reply needed.
TEST_F(AutoLoginTest, SavedStudentWithoutASchoolGetsTheJoinScreenWithoutSplash) {
    Json reply = {{"name", "张新"}, {"userId", "2002"}, {"role", "student"}, {"schoolId", ""}};
    saveSignedInUser(reply, "newcomer", "newcomer123");
    launch();
    EXPECT_NE(joinScreen(), nullptr);
    EXPECT_EQ(app->imageView(), nullptr);
}

}  // namespace
