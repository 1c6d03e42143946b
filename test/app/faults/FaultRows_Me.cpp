// The fault table's rows of the personal space and the settings: privacy from the own space,
// and the signature editor, which no control opens, pushed on the 我 tab as the screen's own
// tests open it and then used by touch; by the teacher and a student, and the signature
// by a parent too (a parent's own space has no settings button).

#include "app/faults/FaultTable.h"

#include "me/MVTPersonalSpaceSettingViewController.h"
#include "me/MVTPersonalStatusChageViewController.h"
#include "me/MVTPrivacySettingViewController.h"
#include "me/MVTTimeSpaceViewController.h"
#include "me/MVTUserSettingViewController.h"
#include "me/MVTPathView.h"
#include "me/SettingsStore.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextView.h"

#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

namespace {


// The 我 tab, on its first screen.
std::shared_ptr<MVTUserSettingViewController> onTheMeTab(FaultTable& road) {
    road.go("tap 我\nwait 1\n");
    std::shared_ptr<MVTUserSettingViewController> screen;
    EXPECT_TRUE(road.waitFor([&] { return (screen = road.shown<MVTUserSettingViewController>()) != nullptr; }));
    return screen;
}

// Pushes `screen` on the 我 tab's stack, where no control opens it.
void pushOnTheMeTab(FaultTable& road, const std::shared_ptr<ViewController>& screen) {
    auto me = onTheMeTab(road);
    ASSERT_TRUE(me && me->navigationController());
    me->navigationController()->pushViewController(screen, false);
    ASSERT_TRUE(road.settled());
}

// The own space, from the 我 tab's 动态 row, its timeline loaded.
std::shared_ptr<MVTTimeSpaceViewController> openOwnSpace(FaultTable& road) {
    onTheMeTab(road);
    // The row 动态, the first under the header (the tab of that name lies below).
    auto rows = road.driver->findAll([](const View& v) {
        return v.displayedText() == "动态" && v.convertRectTo(v.bounds(), nullptr).y() < 400;
    });
    EXPECT_FALSE(rows.empty());
    if (rows.empty()) return nullptr;
    EXPECT_EQ(road.driver->touchLikeAFinger(rows.back()), UiDriver::Landing::Touched);
    std::shared_ptr<MVTTimeSpaceViewController> space;
    EXPECT_TRUE(road.waitFor([&] { return (space = road.shown<MVTTimeSpaceViewController>()) != nullptr; }));
    EXPECT_TRUE(road.settled());
    return space;
}

void tapRightBarButton(FaultTable& road, ViewController& screen) {
    auto item = screen.navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    ASSERT_TRUE(road.driver->tap(item->customView()));
    road.driver->settle();
}

// ---- Privacy

std::shared_ptr<MVTPrivacySettingViewController> openPrivacy(FaultTable& road) {
    auto space = openOwnSpace(road);
    EXPECT_TRUE(space);
    if (!space) return nullptr;
    tapRightBarButton(road, *space);
    std::shared_ptr<MVTPrivacySettingViewController> privacy;
    EXPECT_TRUE(road.waitFor([&] {
        privacy = road.shown<MVTPrivacySettingViewController>();
        return privacy && privacy->myDict().has_value();
    }));
    return privacy;
}

void fillPrivacyRow(faults::Row& row) {
    row.open = [](FaultTable& road) { ASSERT_TRUE(openPrivacy(road)); };
    row.act = [](FaultTable& road) { ASSERT_TRUE(road.driver->tapText("仅好友")); };
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const Json held = road.serviceGet("user/" + FaultTable::me() + "/privacy");
        EXPECT_EQ(textOf(held, "spacePrivacy"), "1") << "the service took the choice once";
        auto privacy = openPrivacy(road);
        ASSERT_TRUE(privacy);
        EXPECT_EQ(privacy->tickedRow(), 3 - int(integerValue(valueFor(held, "spacePrivacy")))) << "the screen opened again";
    };
}

// ---- The signature

constexpr const char* kSignature = "新学期加油";

void fillStatusRow(faults::Row& row) {
    row.open = [](FaultTable& road) { pushOnTheMeTab(road, std::make_shared<MVTPersonalStatusChageViewController>()); };
    row.act = [](FaultTable& road) {
        auto editor = road.shown<MVTPersonalStatusChageViewController>();
        ASSERT_TRUE(editor);
        // The editor holds the signature as it is; a touch below its text puts the caret at
        // its end, and the keyboard's delete takes it away before the new one is typed.
        ASSERT_TRUE(road.driver->tap(editor->statusTextView()));
        ASSERT_TRUE(road.driver->type(std::string(20, '\b') + kSignature));
        ASSERT_EQ(editor->statusTextView()->text(), kSignature);
        tapRightBarButton(road, *editor);
    };
    row.leave = [](FaultTable& road) {
        // Leaving while the signature differs asks first: "确定" leaves.
        if (road.shown<MVTPersonalStatusChageViewController>()) {
            ASSERT_TRUE(road.driver->goBack());
            if (road.driver->alert()) road.driver->pressAlertButton(1);
            road.driver->settle();
        }
        road.backToTheTabs();
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const Json info = road.serviceGet("user/" + FaultTable::me() + "/space/" + FaultTable::me() + "/info");
        EXPECT_EQ(textOf(info, "status"), kSignature) << "the service";
        // After a start the sign-in reads the account again from the service: waited for.
        road.pumpUntil([] { return MVTAccount::sharedInstance().status().value_or("") == kSignature; });
        EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), kSignature) << "the account record";
        pushOnTheMeTab(road, std::make_shared<MVTPersonalStatusChageViewController>());
        auto editor = road.shown<MVTPersonalStatusChageViewController>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->statusTextView()->text(), kSignature) << "the editor opened again";
    };
}

}  // namespace

FAULT_ROW(ChangePrivacyAsTheTeacher, routes::privacyUpdate, "teacher") { fillPrivacyRow(row); }
FAULT_ROW(ChangePrivacyAsAStudent, routes::privacyUpdate, "student") { fillPrivacyRow(row); }

FAULT_ROW(ChangeTheSignatureAsTheTeacher, routes::statusUpdate, "teacher") { fillStatusRow(row); }
FAULT_ROW(ChangeTheSignatureAsAStudent, routes::statusUpdate, "student") { fillStatusRow(row); }
FAULT_ROW(ChangeTheSignatureAsAParent, routes::statusUpdate, "parent") { fillStatusRow(row); }
