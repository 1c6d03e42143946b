// The fault table's rows of the notices: the read status's reminder, a class notice and a
// school notice published, and a course event removed from 消息中心 by a teacher and a
// student (the sample parent's 消息 lists no 消息中心), taken by touch on the screens that
// hold them.

#include "app/faults/FaultTable.h"
#include "app/faults/FaultRoads.h"

#include "contacts/MVTSelectMemberViewController.h"
#include "notices/AllClassViewController.h"
#include "notices/MVTAddNotViewController.h"
#include "notices/MVTNewsCenterViewController.h"
#include "notices/MVTPersonListViewController.h"
#include "notices/MVTPriNotViewController.h"
#include "notices/NotiViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

#include <map>

using namespace platform;

namespace {


// 发现 → 班级通知 (or 学校通知): the class picker, its classes or groups listed.
void openNoticePicker(FaultTable& road, const std::string& entry, const std::string& first) {
    road.go("wait 1\ntap 发现\nwait 1\ntap " + entry + "\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] { return road.onTabPresentedTop<AllClassViewController>() && road.shows(first); }))
        << road.messages.str();
}

// The notices of a class or group, opened from the picker, their first page in (a class
// may have none).
void openNoticeList(FaultTable& road, const std::string& name, bool mayBeEmpty = false) {
    road.go("tap " + name + "\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto list = road.onTabPresentedTop<NotiViewController>();
        return list && !list->isloading() && (mayBeEmpty || !list->myArray().empty());
    })) << road.messages.str();
    if (mayBeEmpty) {
        ASSERT_TRUE(road.settled());
    }
}

// The read status of 期末考试安排 (7101), whose author is the teacher: two have not read it.
void openReadStatus(FaultTable& road) {
    openNoticePicker(road, "班级通知", "三年级  一班");
    openNoticeList(road, "三年级  一班");
    road.go("tap 3人回执/发送5人\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto status = road.onTabPresentedTop<MVTPriNotViewController>();
        return status && !status->isloading() && status->unreadList().size() == 2;
    })) << road.messages.str();
}

// How each unread receiver of the service's read status `lists` ({"unread": [...]}) was
// reminded, by uid.
std::map<std::string, std::string> remindedKinds(const Json& lists) {
    std::map<std::string, std::string> kinds;
    for (const auto& receiver : valueFor(lists, "unread"))
        kinds[textOf(receiver, "uid")] = visibleTextOf(receiver, "smsType");
    return kinds;
}

// The same, as the open read status shows them.
std::map<std::string, std::string> remindedKinds(const MVTPriNotViewController& status) {
    std::map<std::string, std::string> kinds;
    for (const auto& receiver : status.unreadList()) kinds[receiver.person.uid] = receiver.reminded;
    return kinds;
}

// Notices titled `title` by the signed-in user in the first page of list `listRoute`.
int noticesTitled(FaultTable& road, const std::string& path, const std::string& title) {
    int found = 0;
    for (const auto& notice : road.serviceGet(path))
        found += textOf(notice, "title") == title && textOf(notice, "uid") == FaultTable::me();
    return found;
}

// The composer over the picker, once it is the screen in front.
std::shared_ptr<MVTAddNotViewController> composerOverPicker(FaultTable& road) {
    auto picker = road.onTabPresentedTop<AllClassViewController>();
    auto stack = picker ? std::dynamic_pointer_cast<NavigationController>(picker->presentedViewController()) : nullptr;
    return stack ? std::dynamic_pointer_cast<MVTAddNotViewController>(stack->topViewController()) : nullptr;
}

// Leaving a composer whose notice is on its way: its back, and 确定 to drop what was written.
void leaveComposer(FaultTable& road) {
    if (!composerOverPicker(road)) return;
    ASSERT_TRUE(road.driver->goBack());
    if (road.driver->alert()) road.driver->pressAlertButton(1);
    road.driver->settle();
}

// The notice titled `title` is in the service's list `path` as often as the service took
// it, and as often in the list `name` opened from the picker of `entry` (showing `first`).
// The notices of each title in the service's list `path`, as many as `expected` says, and as
// many in the list `name` opened from the picker of `entry` (showing `first`).
void publishedAsExpected(FaultTable& road, const std::string& path, const std::map<std::string, int>& expected,
                         const std::string& entry, const std::string& first, const std::string& name) {
    // A composer whose notice did not go is still open with what was written: the person
    // drops it as he leaves.
    if (road.alertTexts().find("放弃此次编辑?") != std::string::npos) {
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
        road.driver->settle();
    }
    leaveComposer(road);
    road.backToTheTabs();
    std::map<std::string, int> onService;
    int all = 0;
    for (const auto& [title, times] : expected) {
        onService[title] = noticesTitled(road, path, title);
        all += onService[title];
        EXPECT_EQ(onService[title], times) << "the notices titled " << title << " on the service";
    }
    openNoticePicker(road, entry, first);
    openNoticeList(road, name, all == 0);
    auto list = road.onTabPresentedTop<NotiViewController>();
    ASSERT_TRUE(list);
    for (const auto& [title, times] : onService) {
        int shown = 0;
        for (std::size_t row = 0; row < list->myArray().size(); ++row) shown += list->myArray().at(row).title == title;
        EXPECT_EQ(shown, times) << "the notices titled " << title << " in the notices of " << name;
    }
}

// The notice titled `title` is in the service's list `path` as often as the service took
// it, and as often in the list `name` opened from the picker of `entry` (showing `first`).
void publishedOnce(FaultTable& road, const std::string& path, const std::string& title, const std::string& entry,
                   const std::string& first, const std::string& name) {
    publishedAsExpected(road, path, {{title, road.acted()}}, entry, first, name);
}

// A notice is an action on the notice being written by what it carries: the same notice
// again, while the first's outcome is not known, is that notice sent again (looked up first).
constexpr const char* kSameNoticeSameAction = "the same notice written again is the same action";

// The composer the outcome left open: `more` added to the title, and 发布 again.
void publishWithALongerTitle(FaultTable& road, const std::string& more) {
    auto composer = composerOverPicker(road);
    ASSERT_TRUE(composer) << "the composer left with an outcome not yet known";
    ASSERT_TRUE(road.driver->tap(composer->mytextField()));
    ASSERT_TRUE(road.driver->type(more));
    // The keyboard goes down before 发布 under it is tapped.
    road.go("key return\nwait 1\ntap 发布\n");
}

// The composer keeps what was written after an outcome not yet known: its 发布 again.
void publishAgain(FaultTable& road) {
    ASSERT_TRUE(composerOverPicker(road)) << "the composer left with an outcome not yet known";
    road.go("tap 发布\n");
}

// The title, the body, then 发布.
void writeAndPublish(FaultTable& road, const std::string& title, const std::string& body) {
    road.go("tap 标题\ntype " + title + "\ntap 请输入正文\ntype " + body + "\ntap 完成\nwait 1\ntap 发布\n");
}

// 消息 → 消息中心, the user's course events listed.
std::shared_ptr<MVTNewsCenterViewController> newsCentre(FaultTable& road) {
    return road.onTabPresentedTop<MVTNewsCenterViewController>();
}

void openNewsCentre(FaultTable& road) {
    road.go("wait 1\n");
    faults::onTheMessagesTab(road, "消息中心");
    road.go("tap 消息中心\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto centre = newsCentre(road);
        return centre && !centre->isLoading() && !centre->dataArray().empty();
    })) << road.messages.str();
}

bool lists(const Json& rows, const std::string& id) {
    for (const auto& row : rows)
        if (textOf(row, "id") == id) return true;
    return false;
}

// The course event 5001 swiped away and its delete button tapped.
void removeFirstEvent(FaultTable& road) {
    auto centre = newsCentre(road);
    ASSERT_TRUE(centre);
    ASSERT_EQ(centre->dataArray().idAt(0), "5001");
    auto table = centre->mytableview();
    const Rect row = table->rectForRowAtIndexPath(IndexPath::forRow(0, 0));
    const Point from = table->convertPointTo({row.maxX() - 20, row.midY()}, nullptr);
    road.driver->drag(from, {from.x - 120, from.y});
    road.driver->settle();
    auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell && cell->showingDeleteConfirmation());
    ASSERT_TRUE(road.driver->tap(cell->deleteConfirmationButton()));
}

// The event is gone from the user's events on the service, from an open centre and from
// the centre opened again, or kept in all three.
void noticeRemovalAgrees(FaultTable& road) {
    const bool kept = lists(road.serviceGet(FaultTable::me() + "/course/notification/list", {{"page", "1"}, {"limit", "50"}}), "5001");
    openNewsCentre(road);
    EXPECT_EQ(newsCentre(road)->dataArray().rowOf("5001") >= 0, kept) << "the centre opened again";
}

void fillRemovalRow(faults::Row& row) {
    row.answerNotRead = "any answer of the service to a removal is the removal";
    row.open = openNewsCentre;
    row.act = removeFirstEvent;
    row.checkOpen = [](FaultTable& road) {
        auto centre = newsCentre(road);
        if (!centre) return;
        const bool kept = lists(road.serviceGet(FaultTable::me() + "/course/notification/list", {{"page", "1"}, {"limit", "50"}}), "5001");
        EXPECT_EQ(centre->dataArray().rowOf("5001") >= 0, kept) << "the open centre";
        if (!kept && road.moment() != FaultTable::Moment::SwitchedAccounts) {
            EXPECT_EQ(road.alertTexts().find("删除失败"), std::string::npos) << "a removal told as failed";
        }
    };
    row.check = noticeRemovalAgrees;
}

}  // namespace

FAULT_ROW(RemindTheUnreadBySmsOnTheReadStatus, routes::noticeRemind, "teacher") {
    row.values = {"7101", "mobile"};
    row.answerNotRead = "whatever the service answers a reminder with, the reminder went";
    row.open = [](FaultTable& road) {
        openReadStatus(road);
        road.go("tap 查漏\nwait 1\n");
    };
    row.act = [](FaultTable& road) { road.go("tap 短信通知\n"); };
    row.checkOpen = [](FaultTable& road) {
        const auto service = remindedKinds(road.serviceGet("class/notice/7101/read/user/list"));
        // The service reminded them: the user is told so wherever the screen went, and when
        // a lookup found it late.
        if (road.moment() == FaultTable::Moment::LeftBeforeTheReply ||
            road.moment() == FaultTable::Moment::ReplyLostAfterActing || road.moment() == FaultTable::Moment::LateService) {
            EXPECT_NE(road.alertTexts().find("发送成功"), std::string::npos) << road.alertTexts();
        }
        if (auto status = road.onTabPresentedTop<MVTPriNotViewController>()) {
            EXPECT_EQ(remindedKinds(*status), service) << "the open read status";
        }
    };
    row.check = [](FaultTable& road) {
        const auto service = remindedKinds(road.serviceGet("class/notice/7101/read/user/list"));
        openReadStatus(road);
        auto status = road.onTabPresentedTop<MVTPriNotViewController>();
        ASSERT_TRUE(status);
        EXPECT_EQ(remindedKinds(*status), service) << "the read status opened again";
        for (const auto& [uid, kind] : service) EXPECT_EQ(kind == "mobile", road.acted() > 0) << uid;
    };
}

FAULT_ROW(PublishAClassNoticeToAClass, routes::classNoticePublish, "teacher") {
    row.open = [](FaultTable& road) {
        openNoticePicker(road, "班级通知", "三年级  一班");
        road.go("tap +\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return composerOverPicker(road) != nullptr; })) << road.messages.str();
        road.go("wait 1\ntap 添加接收人\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return road.driver->byAccessibilityLabel("全选") != nullptr; }))
            << road.messages.str();
        ASSERT_TRUE(road.driver->tap(road.driver->byAccessibilityLabel("全选")));
        road.driver->settle();
        // The picker's 确定 names how many were picked: the two of 三年级二班.
        road.go("expect 确定(2)\ntap 确定(2)\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] {
            auto composer = composerOverPicker(road);
            return composer && !composer->recievedArray().empty();
        })) << road.messages.str();
    };
    row.act = [](FaultTable& road) { writeAndPublish(road, "明天带好雨具", "明天有雨，请同学们带好雨具。"); };
    row.resend = publishAgain;
    row.leave = leaveComposer;
    row.check = [](FaultTable& road) {
        publishedOnce(road, "user/" + FaultTable::me() + "/class/12/notice/1", "明天带好雨具", "班级通知", "三年级  一班",
                      "三年级  二班");
    };
    row.noLookAlike = kSameNoticeSameAction;
    row.changedAct = [](FaultTable& road) { publishWithALongerTitle(road, "（改）"); };
    row.changedCheck = [](FaultTable& road) {
        publishedAsExpected(road, "user/" + FaultTable::me() + "/class/12/notice/1",
                            {{"明天带好雨具", 1}, {"明天带好雨具（改）", 1}}, "班级通知", "三年级  一班", "三年级  二班");
    };
}

FAULT_ROW(PublishASchoolNoticeToAGradesTeachers, routes::schoolNoticePublish, "admin") {
    row.open = [](FaultTable& road) {
        openNoticePicker(road, "学校通知", "Alpha组");
        road.go("tap +\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return composerOverPicker(road) != nullptr; })) << road.messages.str();
        road.go("wait 1\ntap 添加接收人\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] {
            auto picker = road.onTabPresentedTop<AllClassViewController>();
            auto stack = picker ? std::dynamic_pointer_cast<NavigationController>(picker->presentedViewController()) : nullptr;
            auto people = stack ? std::dynamic_pointer_cast<MVTPersonListViewController>(stack->topViewController()) : nullptr;
            return people && people->titleArray().size() == 4;
        })) << road.messages.str();
        road.go("tap 高一年级\nwait 1\ntap 教师\nwait 1\ntap 返回\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return composerOverPicker(road) != nullptr; })) << road.messages.str();
    };
    row.act = [](FaultTable& road) { writeAndPublish(road, "运动会安排", "周五下午举行秋季运动会。"); };
    row.resend = publishAgain;
    row.leave = leaveComposer;
    row.check = [](FaultTable& road) {
        publishedOnce(road, "admin/" + FaultTable::me() + "/grade/21/notice/1", "运动会安排", "学校通知", "Alpha组",
                      "高一年级");
    };
    row.noLookAlike = kSameNoticeSameAction;
    row.changedAct = [](FaultTable& road) { publishWithALongerTitle(road, "（改）"); };
    row.changedCheck = [](FaultTable& road) {
        publishedAsExpected(road, "admin/" + FaultTable::me() + "/grade/21/notice/1", {{"运动会安排", 1}, {"运动会安排（改）", 1}},
                            "学校通知", "Alpha组", "高一年级");
    };
}

FAULT_ROW(RemoveACourseEventAsTheTeacher, routes::courseNotificationRemove, "teacher") {
    row.values = {"1001"};
    fillRemovalRow(row);
}

FAULT_ROW(RemoveACourseEventAsTheStudent, routes::courseNotificationRemove, "student") {
    row.values = {"2001"};
    fillRemovalRow(row);
}
