// The sign-in re-check of a launch answers for the person it was sent for. Its reply is held
// back while the user signs out, or switches to another remembered account, by touch: when
// it comes it changes nothing, so the next launch shows the login screen, and the saved and
// remembered rows each hold one person. The real application delegate, headless, against
// the sample service.

#include "RoadFixture.h"
#include "account/MVTLoginViewController.h"
#include "core/MVTtirraDataBase.h"

#include <atomic>

using namespace platform;

namespace {

constexpr const char* kAuth = "services/norvo/auth/%@/%@";

class SessionRoadTest : public testing_support::RoadTest {
protected:
    // Each sign-in starts from the login screen; the relaunch keeps who signed in last.
    void beforeLaunch() override {
        if (!keepSavedUser_) MVTtirraDataBase::deleteSaveUser();
    }
    // A launch with the teacher saved; its re-check waits at the service until released.
    void relaunchWithTheCheckHeldBack() {
        keepSavedUser_ = true;
        answered_ = false;
        auto signIn = service().handlerFor("GET", kAuth);
        ASSERT_TRUE(signIn);
        service().route("GET", kAuth, [this, signIn](const sample_service::RecordedRequest& request) {
            auto reply = signIn(request);
            answered_ = true;
            return reply;
        });
        sample_service::Fault held(sample_service::Fault::Outcome::Answer, 0, 1);
        held.hold = checkHeld_ = std::make_shared<sample_service::Hold>();
        service().setFault("GET", kAuth, held);
        service().clearRequests();
        start();
        ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
        // The re-check goes a second after the tabs show.
        ASSERT_TRUE(waitFor([this] { return service().lastRequest("services/norvo/auth/teacher/teacher123").has_value(); }));
        EXPECT_FALSE(answered_);
    }
    bool onTheLoginScreen() const {
        return std::dynamic_pointer_cast<MVTLoginViewController>(app->window()->rootViewController()) != nullptr;
    }
    void go(const std::string& script) { ASSERT_EQ(run(script), 0) << messages.str(); }
    // Lets the held re-check go, and waits until it has been answered.
    bool letTheCheckGo() {
        checkHeld_->release();
        return waitFor([this] { return answered_.load(); });
    }
    std::atomic<bool> answered_{false};
    std::shared_ptr<sample_service::Hold> checkHeld_;
    bool keepSavedUser_ = false;
};

TEST_F(SessionRoadTest, ALateReCheckDoesNotSignBackInAUserWhoSignedOut) {
    signIn("teacher", "teacher123");
    relaunchWithTheCheckHeldBack();
    go("tap 我\nwait 1\ntap 更改用户\nwait 1\n");
    ASSERT_TRUE(waitFor([this] { return onTheLoginScreen(); })) << messages.str();
    ASSERT_TRUE(letTheCheckGo());
    driver->advance(1);
    driver->settle();
    EXPECT_TRUE(onTheLoginScreen());
    EXPECT_FALSE(MVTAccount::sharedInstance().userId());
    EXPECT_EQ(MVTtirraDataBase::selectSaveUserTableData().value("userId", ""), "");
    EXPECT_TRUE(MVTtirraDataBase::selectUsersTableData().empty());
    // The next launch asks who is there.
    keepSavedUser_ = true;
    start();
    driver->advance(3);
    driver->settle();
    EXPECT_TRUE(onTheLoginScreen());
    EXPECT_FALSE(tabBar());
}

TEST_F(SessionRoadTest, ALateReCheckOfOneAccountLeavesTheNextAccountsRowsItsOwn) {
    signIn("student", "student123");
    signIn("teacher", "teacher123");
    relaunchWithTheCheckHeldBack();
    go("tap 我\nwait 1\ntap 账号管理\nwait 1\ntap student\n");
    ASSERT_TRUE(waitFor([] { return MVTAccount::sharedInstance().userId() == std::optional<std::string>("2001"); }))
        << messages.str();
    ASSERT_TRUE(letTheCheckGo());
    driver->advance(1);
    driver->settle();
    auto& account = MVTAccount::sharedInstance();
    EXPECT_EQ(account.userId(), "2001");
    EXPECT_EQ(account.name(), "李明");
    EXPECT_EQ(account.role(), "student");
    const Json saved = MVTtirraDataBase::selectSaveUserTableData();
    EXPECT_EQ(saved.value("userName", ""), "student");
    EXPECT_EQ(saved.value("userId", ""), "2001");
    EXPECT_EQ(saved.value("name", ""), "李明");
    EXPECT_EQ(saved.value("role", ""), "student");
    for (const auto& row : MVTtirraDataBase::selectUsersTableData()) {
        const std::string user = row.value("userName", "");
        SCOPED_TRACE(user);
        EXPECT_EQ(row.value("userId", ""), user == "student" ? "2001" : "1001");
        EXPECT_EQ(row.value("name", ""), user == "student" ? "李明" : "王老师");
    }
}

}  // namespace
