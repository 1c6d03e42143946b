// The fault table's rows of the account: joining a class by its code, or by choosing it
// (an application the class's administrator approves), from 联系人's "+" menu, by the
// teacher.

#include "app/faults/FaultTable.h"

#include "account/MVTAddToClassBySelectViewController.h"
#include "account/MVTAddToClassViewController.h"

#include "core/MVTtirraDataBase.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"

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
    EXPECT_TRUE(listHas(onService, classId)) << onService;
    // After a start the sign-in reads the account again from the service: waited for.
    road.pumpUntil([&classId] { return listHas(MVTAccount::sharedInstance().classId().value_or(""), classId); });
    const std::string held = MVTAccount::sharedInstance().classId().value_or("");
    EXPECT_TRUE(listHas(held, classId)) << "the account record: " << held;
    EXPECT_EQ(MVTtirraDataBase::selectSaveUserTableData().value("classId", ""), held) << "the saved user";
    int times = 0;
    std::stringstream items(held);
    for (std::string each; std::getline(items, each, ',');) times += each == classId;
    EXPECT_EQ(times, 1);
}

void fillJoinByCodeRow(faults::Row& row, const std::string& code, const std::string& classId) {
    row.open = openTheJoinScreen;
    row.act = [code](FaultTable& road) {
        road.go("tap 输入班级编号\ntype " + code + "\ntap 完成\n");
        ASSERT_TRUE(road.pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        road.go("expect 确定加入该班级？\nalert 1\n");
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
    auto choose = [&](const std::shared_ptr<Label>& label, const std::string& kind, const char* key,
                      const std::string& wanted) {
        ASSERT_TRUE(road.driver->tapPoint(road.driver->centerOf(*label)));
        ASSERT_TRUE(road.pumpUntil([&] {
            auto hud = ProgressHUD::HUDForView(screen->view());
            return screen->currentSelect() == kind && !screen->dataArray().empty() && (!hud || !hud->isShowing());
        }));
        road.driver->settle();
        if (wanted.empty()) return;
        for (std::size_t i = 0; i < screen->dataArray().size(); ++i)
            if (textOf(screen->dataArray()[i], key) == wanted) {
                screen->typePicker()->userSelectRow(int(i));
                road.driver->settle();
                return;
            }
        ADD_FAILURE() << "no " << wanted << " to choose";
    };
    choose(screen->lvlLabel(), "level", "levelName", "");
    choose(screen->gradeLabel(), "grade", "gradeName", gradeName);
    choose(screen->classLabel(), "class", "className", className);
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
        EXPECT_TRUE(listHas(user->value("appliedClassIds", ""), classId));
        EXPECT_FALSE(listHas(MVTAccount::sharedInstance().classId().value_or(""), classId));
    };
}

}  // namespace

FAULT_ROW(JoinAClassByItsCodeAsTheTeacher, routes::joinClassByCode, "teacher") { fillJoinByCodeRow(row, "300201", "13"); }

FAULT_ROW(ApplyToJoinAChosenClassAsTheTeacher, routes::joinClassById, "teacher") {
    fillJoinByChoiceRow(row, "四年级", "四年级一班", "13");
}
