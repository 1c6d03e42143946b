// 草稿箱 on a database that takes no writes: 李明 writes a post, the service refuses it, and
// the box of unsent posts can't store it. He is told it was not saved, finds it in 草稿箱
// all the same and sends it again from there. Driven through the automation against the
// sample service; what the screen shows decides.

#include "RoadFixture.h"

#include "composer/MVTSaveDynamicViewController.h"
#include "core/MVTtirraDataBase.h"

#include "platform/Paths.h"
#include "platform/ui/AlertView.h"

#include <fstream>

using namespace platform;

namespace {

constexpr const char* kDraftsPublish = "services/norvo/postMessage/essay/2001/publish";

class DraftsRoadTest : public testing_support::RoadTest {
protected:
    void beforeLaunch() override {
        MVTtirraDataBase::deleteSaveUser();
        if (!wipeHeaderBeforeLaunch_) return;
        // Another tool wiped the file's header meanwhile (the file holds all it was told).
        wipeHeaderBeforeLaunch_ = false;
        MVTtirraDataBase::close();
        std::fstream file(Paths::documentsDirectory() / "tirraData.sql", std::ios::in | std::ios::out | std::ios::binary);
        file.write(std::string(100, '\0').data(), 100);
    }
    bool wipeHeaderBeforeLaunch_ = false;
    void TearDown() override {
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
        RoadTest::TearDown();
    }
    void go(const std::string& script) { ASSERT_EQ(run(script), 0) << messages.str(); }
    int publishes() {
        int count = 0;
        for (const auto& request : service().requests())
            if (request.path == std::string("/") + kDraftsPublish) ++count;
        return count;
    }
    std::string publishedContent(int nth) {
        int seen = 0;
        for (const auto& request : service().requests()) {
            if (request.path != std::string("/") + kDraftsPublish) continue;
            if (seen++ != nth) continue;
            for (const auto& part : request.parts)
                if (part.name == "content") return part.bytes;
        }
        return "(none)";
    }
    std::shared_ptr<MVTSaveDynamicViewController> box() const {
        return onPresentedTop<MVTSaveDynamicViewController>();
    }
};

TEST_F(DraftsRoadTest, ARefusedPostTheDatabaseCannotStoreIsShownInTheBoxAndSentAgainFromThere) {
    signIn("student", "student123");
    go("tap +\nwait 1\ntap 图文\nwait 1\ntap 文字内容\ntype 没能保存的图说\ntap 完成\n");

    // The service refuses the first post, late; once it has gone out the disk takes no
    // more writes (the post left with its journal entry written).
    sample_service::Fault refused(sample_service::Fault::Outcome::Body, 0, 1);
    refused.body = "0";
    refused.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", "services/norvo/postMessage/essay/%@/publish", refused);
    go("tap 发布\n");
    ASSERT_TRUE(waitFor([this] { return publishes() == 1; })) << messages.str();
    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile);
    refused.hold->release();

    // The user is told that the post was not saved, not only that it failed.
    ASSERT_TRUE(waitFor([this] { return driver->byTextContaining("且未能保存到本地") != nullptr; })) << messages.str();
    go("expect 图说发布失败，且未能保存到本地，退出后将丢失，请在草稿箱中重新发送。\n" + shot("post-not-saved"));
    // That alert, and the one local-data message under it.
    while (AlertView::topAlert()) ASSERT_TRUE(driver->pressAlertButton(0));
    driver->settle();

    // 草稿箱 lists it, as it was written, with its send button.
    go("tap 我\nwait 1\ntap 草稿箱\nwait 1\n");
    ASSERT_TRUE(waitFor([this] { return box() != nullptr; })) << messages.str();
    ASSERT_TRUE(waitFor([this] { return driver->byTextContaining("没能保存的图说") != nullptr; })) << messages.str();
    EXPECT_EQ(driver->byTextContaining("暂无数据"), nullptr);
    go("expect 没能保存的图说\nexpect 发送\nexpect 删除\n" + shot("drafts-unsaved"));
    ASSERT_EQ(box()->dataArray().size(), 1u);

    // The disk takes writes again; sent from the box, the post goes once more (the service
    // is seen not to hold the refused one): the service takes it, the row goes and the box
    // leaves (a failed send keeps both).
    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
    go("tap 发送\n");
    ASSERT_TRUE(waitFor([this] { return publishes() == 2; })) << messages.str();
    EXPECT_EQ(publishedContent(1), "没能保存的图说");
    ASSERT_TRUE(waitFor([this] { return box() == nullptr && tabBar() && !tabBar()->presentedViewController(); }))
        << messages.str();

    // Sent is gone: the box is empty now.
    go("tap 草稿箱\nwait 1\n");
    ASSERT_TRUE(waitFor([this] { return driver->byTextContaining("暂无数据") != nullptr; })) << messages.str();
    EXPECT_EQ(driver->byTextContaining("没能保存的图说"), nullptr);
    EXPECT_EQ(publishes(), 2);
}

// The database's header wiped by another tool while the app was quit: the app sets the file
// aside, makes a new one, and says so, and that the unsent post was kept; signed in again,
// 李明 finds it in 草稿箱 as he wrote it.
TEST_F(DraftsRoadTest, AnUnsentPostOutlivesTheRebuildOfADamagedDatabase) {
    signIn("student", "student123");
    go("tap +\nwait 1\ntap 图文\nwait 1\ntap 文字内容\ntype 损坏之前写的图说\ntap 完成\n");
    sample_service::Fault refused(sample_service::Fault::Outcome::Body, 0, 1);
    refused.body = "0";
    service().setFault("POST", "services/norvo/postMessage/essay/%@/publish", refused);
    go("tap 发布\n");
    ASSERT_TRUE(waitFor([this] { return publishes() == 1; })) << messages.str();
    ASSERT_TRUE(waitFor([] { return MVTtirraDataBase::selectSaveDynamicData("2001").size() == 1; }));
    while (AlertView::topAlert()) ASSERT_TRUE(driver->pressAlertButton(0));

    quit();
    wipeHeaderBeforeLaunch_ = true;
    start();
    ASSERT_TRUE(waitFor([this] { return driver->byTextContaining("本地数据已损坏") != nullptr; })) << messages.str();
    auto told = AlertView::topAlert();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->message(), "本地数据已损坏，已另存并重新建立，请重新登录。\n草稿箱、等待发送的内容和待确认的操作都已保留。");
    go(shot("damaged-data-kept"));
    while (AlertView::topAlert()) ASSERT_TRUE(driver->pressAlertButton(0));

    ASSERT_EQ(run("tap 用户名/邮箱/手机号\ntype student\ntap 密 码\ntype student123\ntap 登录\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
    go("tap 我\nwait 1\ntap 草稿箱\nwait 1\n");
    ASSERT_TRUE(waitFor([this] { return box() != nullptr; })) << messages.str();
    ASSERT_TRUE(waitFor([this] { return driver->byTextContaining("损坏之前写的图说") != nullptr; })) << messages.str();
    go("expect 损坏之前写的图说\nexpect 发送\n" + shot("drafts-after-rebuild"));
    EXPECT_EQ(box()->dataArray().size(), 1u);
    EXPECT_EQ(publishes(), 1) << "the kept post went by itself";
}

}  // namespace
