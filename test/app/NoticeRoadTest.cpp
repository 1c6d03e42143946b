// The roads of class notices, driven through the automation scripts against the sample
// service: 李明 opens 班级通知, pages to the list's end and opens a file of a notice as a
// text page; 王老师 opens the read status of her notice, looks for who has not read it and
// reminds them by text message; 张校长 writes a school notice to a grade's teachers and finds
// it heading that grade's list.

#include "RoadFixture.h"
#include "core/MVTtirraDataBase.h"
#include "notices/AllClassViewController.h"
#include "notices/MVTAddNotViewController.h"
#include "notices/MVTPersonListViewController.h"
#include "notices/MVTPriNotViewController.h"
#include "notices/NotiViewController.h"
#include "shell/MVTWebViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {

class NoticeRoadTest : public testing_support::RoadTest {
protected:
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }

    bool showing(const std::string& text) {
        std::ostringstream quiet;
        return ScriptRunner(*driver, quiet).runText("expect " + text + "\n") == 0;
    }
    // The screen on top of the stack the class picker presented (the composer).
    template <class Screen>
    std::shared_ptr<Screen> overPicker() const {
        auto picker = onTabPresentedTop<AllClassViewController>();
        auto stack = picker ? std::dynamic_pointer_cast<NavigationController>(picker->presentedViewController()) : nullptr;
        return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
    }
};

TEST_F(NoticeRoadTest, APupilPagesToTheEndAndOpensANoticesFileAsText) {
    signIn("student", "student123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级通知\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto list = onTabPresentedTop<NotiViewController>();
        return list && list->myArray().size() == 15 && !list->isloading();
    }));
    ASSERT_EQ(run("expect 期末考试安排\n" + shot("notice-list")), 0) << messages.str();

    // Up to the footer: page 2 brings the last two notices and the list ends.
    auto list = onTabPresentedTop<NotiViewController>();
    ASSERT_TRUE(dragUntil("drag 160 450 160 80\n", [&] { return list->myArray().size() == 17 && !list->isloading(); }));
    ASSERT_TRUE(dragUntil("drag 160 450 160 80\n", [&] { return showing("没有更多了"); })) << messages.str();
    ASSERT_EQ(run("expect 第1号通知\n" + shot("notice-list-end")), 0) << messages.str();

    // Back at the top (the first card is taller than the window), then down a little at a
    // time to the first notice's rules, which open as text.
    ASSERT_FALSE(dragUntil("drag 160 80 160 500\n", [&] { return false; }));
    ASSERT_TRUE(dragUntil("drag 160 300 160 200\n", [&] { return showing("班级公约.txt"); })) << messages.str();
    ASSERT_EQ(run("tap 班级公约.txt\n"), 0) << messages.str();
    // The file's page comes up in a stack of its own, presented over the list.
    ASSERT_TRUE(waitFor([this] {
        auto list = onTabPresentedTop<NotiViewController>();
        auto stack = list ? std::dynamic_pointer_cast<NavigationController>(list->presentedViewController()) : nullptr;
        auto page = stack ? std::dynamic_pointer_cast<MVTWebViewController>(stack->topViewController()) : nullptr;
        return page && page->isTextMode();
    })) << messages.str();
    ASSERT_EQ(run("wait 1\n" + shot("notice-file")), 0) << messages.str();
    EXPECT_TRUE(service().lastRequest("/resource/880003/download").has_value());
}

TEST_F(NoticeRoadTest, TheAuthorFindsWhoHasNotReadAndRemindsThemByText) {
    signIn("teacher", "teacher123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级通知\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto picker = onTabPresentedTop<AllClassViewController>();
        return picker && showing("三年级  一班");
    })) << messages.str();
    ASSERT_EQ(run(shot("notice-classes") + "tap 三年级  一班\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto list = onTabPresentedTop<NotiViewController>();
        return list && list->myArray().size() == 15 && !list->isloading();
    }));
    ASSERT_EQ(run("tap 3人回执/发送5人\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return onTabPresentedTop<MVTPriNotViewController>() && showing("钱多多"); }))
        << messages.str();
    ASSERT_EQ(run(shot("notice-read-status") + "tap 查漏\nwait 1\n" + shot("notice-unread-ticked") +
                  "tap 短信通知\nwait 1\n"),
              0)
        << messages.str();
    ASSERT_TRUE(waitFor([this] { return showing("发送成功"); })) << messages.str();
    ASSERT_EQ(run(shot("notice-reminded")), 0) << messages.str();
    auto sms = service().lastRequest("/services/norvo/class/notice/7101/mobile/sms");
    ASSERT_TRUE(sms.has_value());
    EXPECT_EQ(sms->formValue("uids"), "2004,2005");
}

TEST_F(NoticeRoadTest, TheHeadmasterPublishesASchoolNoticeThatHeadsTheGradesList) {
    signIn("admin", "admin123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 学校通知\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return onTabPresentedTop<AllClassViewController>() && showing("Alpha组"); }))
        << messages.str();
    ASSERT_EQ(run(shot("school-notice-groups") + "tap +\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return overPicker<MVTAddNotViewController>() != nullptr; }));
    ASSERT_EQ(run("wait 1\nexpect 发送人:\n" + shot("school-notice-composer") + "tap 添加接收人\nwait 1\n"), 0)
        << messages.str();

    // The school's groups in their letters' sections; a group and a role, then back.
    ASSERT_TRUE(waitFor([this] {
        auto picker = overPicker<MVTPersonListViewController>();
        return picker && picker->titleArray().size() == 4;
    })) << messages.str();
    ASSERT_EQ(run("tap 高一年级\nwait 1\ntap 教师\nwait 1\n" + shot("school-notice-receivers") + "tap 返回\nwait 1\n"),
              0)
        << messages.str();
    ASSERT_TRUE(waitFor([this] { return overPicker<MVTAddNotViewController>() != nullptr; })) << messages.str();
    ASSERT_EQ(run("expect 高一年级(教师)\ntap 标题\ntype 运动会安排\ntap 选填\ntype 教务处\n"
                  "tap 请输入正文\ntype 周五下午举行秋季运动会，请各班主任组织好学生。\ntap 完成\nwait 1\n" +
                  shot("school-notice-written") + "tap 发布\nwait 1\n"),
              0)
        << messages.str();

    // Published: the composer goes, the picker loads its groups again, and the grade's list
    // opens with the new notice first.
    ASSERT_TRUE(waitFor([this] {
        auto picker = onTabPresentedTop<AllClassViewController>();
        return picker && !picker->presentedViewController() && showing("Alpha组");
    })) << messages.str();
    auto sent = service().lastRequest("/services/norvo/admin/1101/notice/publish");
    ASSERT_TRUE(sent.has_value());
    auto part = [&](const std::string& name) {
        for (const auto& p : sent->parts)
            if (p.name == name) return p.bytes;
        return std::string("<none>");
    };
    EXPECT_EQ(part("receivers"), "21");
    EXPECT_EQ(part("roles"), "teacher");
    EXPECT_EQ(part("name"), "教务处");
    ASSERT_EQ(run("tap 高一年级\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto list = onTabPresentedTop<NotiViewController>();
        return list && !list->isloading() && !list->myArray().empty();
    })) << messages.str();
    auto list = onTabPresentedTop<NotiViewController>();
    EXPECT_EQ(list->myArray().at(0).title, "运动会安排");
    ASSERT_EQ(run("wait 1\nexpect 运动会安排\n" + shot("school-notice-listed")), 0) << messages.str();
}

}  // namespace
