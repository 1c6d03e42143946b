// The fault table's rows of the account: joining a class by its code, or by choosing it
// (an application the class's administrator approves), from 联系人's "+" menu, by the
// teacher; and before any tabs, a school or a class (by its code) joined by a student who
// has none, and a parent's registration.

#include "app/faults/FaultTable.h"

#include "account/MVTAddToClassBySelectViewController.h"
#include "account/MVTAddToClassViewController.h"
#include "account/MVTInterClassViewController.h"
#include "account/MVTLoginViewController.h"

#include "core/MVTtirraDataBase.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <sstream>

using namespace platform;

namespace {


bool listHas(const std::string& list, const std::string& item) {
    std::stringstream items(list);
    for (std::string each; std::getline(items, each, ',');)
        if (each == item) return true;
    return false;
}

// 联系人's "+" menu, 加入班级: the join screen with the class code field.
void openTheJoinScreen(FaultTable& road) {
    road.go("tap 联系人\nwait 1\ntap +\nwait 1\ntap 加入班级\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] { return road.shown<MVTAddToClassViewController>() != nullptr; })) << road.messages.str();
}

// The class joined, as the service, the account record, the saved user and the class list
// of a sign-in all have it: once.
void joinedEverywhere(FaultTable& road, const std::string& classId) {
    road.answerAlerts();
    const auto user = road.sampleService().data().userWithId(FaultTable::me());
    ASSERT_TRUE(user);
    const std::string onService = user->value("classIds", "");
    const bool joined = road.acted() > 0;
    EXPECT_EQ(listHas(onService, classId), joined) << onService;
    // After a start the sign-in reads the account again from the service: waited for.
    road.pumpUntil([&classId, joined] { return listHas(MVTAccount::sharedInstance().classId().value_or(""), classId) == joined; });
    const std::string held = MVTAccount::sharedInstance().classId().value_or("");
    EXPECT_EQ(listHas(held, classId), joined) << "the account record: " << held;
    EXPECT_EQ(MVTtirraDataBase::selectSaveUserTableData().value("classId", ""), held) << "the saved user";
    int times = 0;
    std::stringstream items(held);
    for (std::string each; std::getline(items, each, ',');) times += each == classId;
    EXPECT_EQ(times, road.acted());
}

// After 完成 the app asks the service which class the code names: the class it found is
// confirmed. Sent again while the service is failing, that question may find nothing, and the
// app says so instead (`mayNotFind`): the person reads it and goes on; nothing is sent.
void confirmTheClassTheCodeNames(FaultTable& road, bool mayNotFind) {
    ASSERT_TRUE(road.pumpUntil([] { return AlertView::topAlert() != nullptr; })) << road.shownTexts();
    if (mayNotFind && AlertView::topAlert()->title() != "确定加入该班级？") {
        road.go("alert 0\n");
        return;
    }
    road.go("expect 确定加入该班级？\nalert 1\n");
}

void fillJoinByCodeRow(faults::Row& row, const std::string& code, const std::string& classId) {
    row.open = openTheJoinScreen;
    row.act = [code](FaultTable& road) {
        road.go("tap 输入班级编号\ntype " + code + "\ntap 完成\n");
        confirmTheClassTheCodeNames(road, false);
    };
    // The code field as the outcome left it: emptied key by key, the code typed again.
    row.resend = [code](FaultTable& road) {
        auto screen = road.shown<MVTAddToClassViewController>();
        ASSERT_TRUE(screen) << "the join screen left with an outcome not yet known: " << road.shownTexts();
        auto field = screen->classIdTextFiled();
        ASSERT_TRUE(field && road.driver->tap(field));
        for (std::size_t left = field->text().size(); left > 0 && !field->text().empty(); --left) road.go("key backspace\n");
        road.go("type " + code + "\ntap 完成\n");
        confirmTheClassTheCodeNames(road, true);
    };
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [classId](FaultTable& road) { joinedEverywhere(road, classId); };
}

// The join-by-choice screen from the join screen's "无法获取班级编号,经审核加入", and the class
// named `className` of grade `gradeName` chosen on its pickers.
void chooseClass(FaultTable& road, const std::string& gradeName, const std::string& className) {
    road.go("tap 无法获取班级编号,经审核加入\nwait 1\n");
    std::shared_ptr<MVTAddToClassBySelectViewController> screen;
    ASSERT_TRUE(road.waitFor([&] { return (screen = road.shown<MVTAddToClassBySelectViewController>()) != nullptr; }));
    auto choose = [&](const std::shared_ptr<Label>& label, const std::string& kind, const std::string& wanted) {
        ASSERT_TRUE(road.driver->tapPoint(road.driver->centerOf(*label)));
        ASSERT_TRUE(road.pumpUntil([&] {
            auto hud = ProgressHUD::HUDForView(screen->view());
            return screen->currentSelect() == kind && !screen->dataArray().empty() && (!hud || !hud->isShowing());
        }));
        road.driver->settle();
        if (wanted.empty()) return;
        for (std::size_t i = 0; i < screen->dataArray().size(); ++i)
            if (screen->dataArray()[i].name == wanted) {
                screen->typePicker()->userSelectRow(int(i));
                road.driver->settle();
                return;
            }
        ADD_FAILURE() << "no " << wanted << " to choose";
    };
    choose(screen->lvlLabel(), "level", "");
    choose(screen->gradeLabel(), "grade", gradeName);
    choose(screen->classLabel(), "class", className);
}

void fillJoinByChoiceRow(faults::Row& row, const std::string& gradeName, const std::string& className,
                         const std::string& classId) {
    row.open = [gradeName, className](FaultTable& road) {
        openTheJoinScreen(road);
        chooseClass(road, gradeName, className);
    };
    row.act = [](FaultTable& road) {
        auto screen = road.shown<MVTAddToClassBySelectViewController>();
        ASSERT_TRUE(screen);
        auto confirm = screen->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(confirm && confirm->customView());
        ASSERT_TRUE(road.driver->tap(confirm->customView()));
    };
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [classId](FaultTable& road) {
        road.answerAlerts();
        // An application: filed once on the service; the account's classes do not change.
        const auto user = road.sampleService().data().userWithId(FaultTable::me());
        ASSERT_TRUE(user);
        EXPECT_EQ(listHas(user->value("appliedClassIds", ""), classId), road.acted() > 0) << "applied as the service took it";
        EXPECT_FALSE(listHas(MVTAccount::sharedInstance().classId().value_or(""), classId));
    };
}

// The join screen a user without a school lands on after signing in.
std::shared_ptr<MVTInterClassViewController> landedJoinScreen(FaultTable& road) {
    auto stack = road.app && road.app->window() && road.app->window()->rootViewController()
                     ? road.app->window()->rootViewController()->asNavigationController()
                     : nullptr;
    return stack && !stack->viewControllers().empty()
               ? std::dynamic_pointer_cast<MVTInterClassViewController>(stack->viewControllers().front())
               : nullptr;
}

constexpr const char* kNewcomerId = "2002";

// A start restores the saved account, which has no school, and asks the service after the
// join whose reply it never heard: one the service made goes on to the tabs, as the join
// itself does; one it never made leaves the newcomer on the join screen.
void expectStartLanding(FaultTable& road) {
    const auto moment = road.moment();
    if (moment != faults::Moment::QuitAndStartedAgain && moment != faults::Moment::QuitBeforeTaken &&
        moment != faults::Moment::LookupFailsAtStart)
        return;
    if (road.acted() > 0) {
        EXPECT_TRUE(road.waitFor([&road] { return road.tabBar() != nullptr; }))
            << "the newcomer the service joined was left on the join screen: " << road.shownTexts();
    } else {
        EXPECT_TRUE(landedJoinScreen(road)) << "the start of the newcomer did not open the join screen";
    }
}

// The newcomer's session, after a start or as it went on: the landing (above) and the account
// record holding the join as the service took it (`holds` reads the record).
void expectNewcomerAsTheServiceTookIt(FaultTable& road, const std::function<bool()>& holds) {
    road.answerAlerts();
    if (FaultTable::me() != kNewcomerId) return;
    expectStartLanding(road);
    const bool joined = road.acted() > 0;
    road.pumpUntil([&holds, joined] { return holds() == joined; });
    EXPECT_EQ(holds(), joined) << "the account record";
}

// The newcomer, signed in anew from a start with nobody signed in, lands on the tabs (not on
// the join screen).
void signsInAgainOnTheTabs(FaultTable& road) {
    ASSERT_NO_FATAL_FAILURE(road.startSignedOut());
    ASSERT_NO_FATAL_FAILURE(road.typeSignIn("newcomer", "newcomer123"));
    ASSERT_TRUE(road.waitFor([&road] { return road.tabBar() != nullptr || landedJoinScreen(road) != nullptr; }));
    EXPECT_TRUE(road.tabBar()) << "the newcomer signed in again lands on the join screen";
}

// Back, screen by screen, to the login screen.
void backToTheLogin(FaultTable& road) {
    for (int i = 0; i < 6 && !road.login(); ++i) {
        road.answerAlerts();
        if (!road.driver->goBack()) break;
        road.driver->settle();
        road.waitFor([] { return true; });
    }
    ASSERT_TRUE(road.waitFor([&road] { return road.login() != nullptr; })) << "no way back to the login screen";
}

constexpr const char* kJoinedSchoolId = "1";

// The newcomer, a student without a school, signs in and lands on the join screen; its
// "only the school" link leads to the school search, where 实验 is searched.
void fillJoinSchoolRow(faults::Row& row) {
    row.beforeTheTabs = true;
    row.open = [](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(road.typeSignIn("newcomer", "newcomer123"));
        ASSERT_TRUE(road.waitFor([&road] { return landedJoinScreen(road) != nullptr; })) << road.messages.str();
        road.go("waitfor 不知道班级编号，仅加入学校\ntap 不知道班级编号，仅加入学校\nwait 1\n"
                "tap 输入文字（支持模糊查询）\ntype 实验\nkey return\nwaitfor 青禾实验小学\n");
    };
    row.act = [](FaultTable& road) {
        road.go("tap 青禾实验小学\n");
        ASSERT_TRUE(road.waitFor([] { return AlertView::topAlert() != nullptr; }));
        road.go("expect 确定加入【青禾实验小学】？\nalert 0\n");
    };
    row.toTheLogin = backToTheLogin;
    // Still the newcomer's session: the school is in his account record, wherever he is, as
    // the service took it.
    row.checkOpen = [](FaultTable& road) {
        expectNewcomerAsTheServiceTookIt(road, [] { return MVTAccount::sharedInstance().schoolId().value_or("") == kJoinedSchoolId; });
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const auto user = road.sampleService().data().userWithId(kNewcomerId);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->value("schoolId", "") == kJoinedSchoolId, road.acted() > 0) << "the service holds the school as it took it";
        if (!road.acted()) return;
        // Signed in anew, the newcomer has his school: the tabs, not the join screen.
        ASSERT_NO_FATAL_FAILURE(signsInAgainOnTheTabs(road));
        EXPECT_EQ(MVTAccount::sharedInstance().schoolId().value_or(""), kJoinedSchoolId);
        EXPECT_EQ(MVTtirraDataBase::selectSaveUserTableData().value("schoolId", ""), kJoinedSchoolId) << "the saved user";
    };
}

// A parent registers from the login screen's 我要注册: the role sheet, the mobile and the
// password, then the child's access code, the name and the e-mail; 完成 registers.
constexpr const char* kNewMobile = "15912345678";
constexpr const char* kNewPassword = "newparent1";

void fillRegisterRow(faults::Row& row) {
    row.beforeTheTabs = true;
    row.open = [](FaultTable& road) {
        road.go("tap 我要注册\nwaitfor 请选择角色\nalert 2\nwait 1\nwaitfor 注册\n");
        road.go(std::string("tap 手机号（可以作为登录用户名）\ntype ") + kNewMobile + "\ntap 登录密码\ntype " + kNewPassword +
                "\ntap 下一步\nwaitfor 完善信息\n");
        road.go("wait 1\ntype LM2001\ntap 真实姓名\ntype 李雷爸爸\ntap 邮箱（可作为登录账号）\ntype li@example.com\n");
    };
    row.act = [](FaultTable& road) { road.go("tap 完成\n"); };
    // Back from the registration; where its outcome came in meanwhile, the new account is
    // signed in and the registration closed itself: the person is on the tabs, where the
    // school's advert may come over them.
    row.leave = [](FaultTable& road) {
        if (!road.tabBar() && road.driver->goBack()) return road.driver->settle();
        ASSERT_TRUE(road.tabBar()) << "no way back from the registration: " << road.shownTexts();
        road.closeTheAdvert();
    };
    row.toTheLogin = backToTheLogin;
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        int accounts = 0;
        for (const auto& user : road.sampleService().data().users()) accounts += user.value("userName", "") == kNewMobile;
        EXPECT_EQ(accounts, road.acted()) << "the service made the account as often as it took it";
        if (!road.acted()) return;
        const auto moment = road.moment();
        if ((moment == faults::Moment::LeftBeforeTheReply || moment == faults::Moment::ReplyLostAfterActing) &&
            !road.quitWhileUnknown()) {
            // The registering person is still the app's, and the run that registered learnt
            // the outcome (only it held the password): the new account is signed in.
            EXPECT_TRUE(road.tabBar()) << "the new account was not signed in";
            EXPECT_EQ(MVTAccount::sharedInstance().userName().value_or(""), kNewMobile);
        }
        // The account signs in from the login screen.
        ASSERT_NO_FATAL_FAILURE(road.startSignedOut());
        ASSERT_NO_FATAL_FAILURE(road.typeSignIn(kNewMobile, kNewPassword));
        ASSERT_TRUE(road.waitFor([&road] { return road.tabBar() != nullptr; })) << road.messages.str();
        EXPECT_EQ(MVTAccount::sharedInstance().name().value_or(""), "李雷爸爸");
    };
}

// The newcomer's class code for 三年级一班, typed on the join screen his sign-in lands on.
constexpr const char* kNewcomerCode = "300101";
constexpr const char* kNewcomerClassId = "11";

// The code typed into the join screen's field (emptied key by key first) and the class it
// names confirmed (once the service could say which class that is).
void typeTheCodeOnTheJoinScreen(FaultTable& road, bool mayNotFind) {
    auto screen = landedJoinScreen(road);
    ASSERT_TRUE(screen) << "not on the join screen: " << road.shownTexts();
    auto field = screen->classIdTextField();
    ASSERT_TRUE(field && road.driver->tap(field));
    for (std::size_t left = field->text().size(); left > 0 && !field->text().empty(); --left) road.go("key backspace\n");
    road.go(std::string("type ") + kNewcomerCode + "\ntap 完成\n");
    confirmTheClassTheCodeNames(road, mayNotFind);
}

void fillNewcomerJoinsByCodeRow(faults::Row& row) {
    row.beforeTheTabs = true;
    row.open = [](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(road.typeSignIn("newcomer", "newcomer123"));
        ASSERT_TRUE(road.waitFor([&road] { return landedJoinScreen(road) != nullptr; })) << road.messages.str();
    };
    row.act = [](FaultTable& road) { typeTheCodeOnTheJoinScreen(road, false); };
    row.resend = [](FaultTable& road) { typeTheCodeOnTheJoinScreen(road, true); };
    row.toTheLogin = backToTheLogin;
    row.checkOpen = [](FaultTable& road) {
        const auto inTheRecord = [] { return listHas(MVTAccount::sharedInstance().classId().value_or(""), kNewcomerClassId); };
        ASSERT_NO_FATAL_FAILURE(expectNewcomerAsTheServiceTookIt(road, inTheRecord));
        if (FaultTable::me() != kNewcomerId) return;
        // Joined, the join screen is left behind; not joined, it is still there to join by.
        if (road.acted() > 0) {
            EXPECT_TRUE(road.waitFor([&road] { return road.tabBar() != nullptr; })) << road.shownTexts();
        }
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const auto user = road.sampleService().data().userWithId(kNewcomerId);
        ASSERT_TRUE(user);
        EXPECT_EQ(listHas(user->value("classIds", ""), kNewcomerClassId), road.acted() > 0) << "the service holds the class as it took it";
        if (!road.acted()) return;
        // Signed in anew, the newcomer has his class and its school: the tabs.
        ASSERT_NO_FATAL_FAILURE(signsInAgainOnTheTabs(road));
        EXPECT_EQ(MVTAccount::sharedInstance().classId().value_or(""), kNewcomerClassId);
        EXPECT_EQ(MVTtirraDataBase::selectSaveUserTableData().value("classId", ""), kNewcomerClassId) << "the saved user";
    };
}

}  // namespace

FAULT_ROW(JoinASchoolAsAStudentWithoutOne, routes::joinSchool, "newcomer") { fillJoinSchoolRow(row); }
FAULT_ROW(JoinAClassByItsCodeAsANewcomer, routes::joinClassByCode, "newcomer") { fillNewcomerJoinsByCodeRow(row); }
FAULT_ROW(RegisterAsAParent, routes::registerUser, "parent") { fillRegisterRow(row); }

FAULT_ROW(JoinAClassByItsCodeAsTheTeacher, routes::joinClassByCode, "teacher") { fillJoinByCodeRow(row, "300201", "13"); }

FAULT_ROW(ApplyToJoinAChosenClassAsTheTeacher, routes::joinClassById, "teacher") {
    fillJoinByChoiceRow(row, "四年级", "四年级一班", "13");
}
