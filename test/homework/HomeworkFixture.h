#pragma once

// A homework screen test against the sample service: a fresh home and account, the
// screens in Chinese, a user of the sample school signed in by role, a driver on a window
// whose navigation stack holds the screen under test, and helpers to read what the
// service was asked.

#include "shell/DelegateFixture.h"

#include "core/MVTAccount.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"

#include "platform/AudioRecorder.h"
#include "platform/HttpEngine.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UiDriver.h"

#include "support/ScreenStack.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A reply the service holds until it stops: a download still running.
inline sample_service::Reply delayedReply(const std::string& contentType, const std::string& body) {
    sample_service::Reply reply = sample_service::Reply::text(body, contentType);
    reply.hold = std::make_shared<sample_service::Hold>();
    return reply;
}

class HomeworkTest : public DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
        platform::ImagePickerController::resetSources();
        driver = std::make_unique<platform::UiDriver>();
        markUpsides = 0;
        markUpsideToken = platform::NotificationCenter::defaultCenter().addObserver(
            "markUpside", [this](const platform::Notification&) { ++markUpsides; });
    }
    void TearDown() override {
        markUpsideToken.reset();
        leaveScreens(navigation);
        platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
        platform::AlertView::clearVisible();
        driver.reset();
        navigation.reset();
        DelegateTest::TearDown();
    }

    // The sample users: teacher 1001 (classes 11 and 12), student 2001 李明 and parent
    // 3001 (class 11).
    void signIn(const std::string& role) {
        auto& account = MVTAccount::sharedInstance();
        account.setRole(role);
        if (role == "teacher" || role == "admin") {
            account.setUserId("1001");
            account.setClassId("11,12");
            account.setName("王老师");
        } else if (role == "student") {
            account.setUserId("2001");
            account.setClassId("11");
            account.setName("李明");
        } else {
            account.setUserId("3001");
            account.setClassId("11");
            account.setName("李明家长");
        }
    }

    // The screen as the root of a navigation stack on the driver's window.
    template <class Screen>
    std::shared_ptr<Screen> showRoot(std::shared_ptr<Screen> screen) {
        leaveScreens(navigation);
        navigation = myNavigationController::withRoot(screen);
        driver->show(navigation);
        driver->pump();
        return screen;
    }
    // A screen pushed over a plain root, as its openers push it.
    template <class Screen>
    std::shared_ptr<Screen> showPushed(std::shared_ptr<Screen> screen) {
        auto root = std::make_shared<ViewViewController>();
        leaveScreens(navigation);
        navigation = myNavigationController::withRoot(root);
        driver->show(navigation);
        navigation->pushViewController(screen, false);
        driver->pump();
        return screen;
    }
    std::shared_ptr<platform::ViewController> top() const {
        return navigation ? navigation->topViewController() : nullptr;
    }

    // The requests that went to a path under "services/norvo/".
    std::vector<sample_service::RecordedRequest> requestsTo(const std::string& path) {
        std::vector<sample_service::RecordedRequest> found;
        for (const auto& r : service().requests())
            if (r.path == "/services/norvo/" + path) found.push_back(r);
        return found;
    }
    // Waits until `count` requests went to the path and the screen's overlay is gone.
    bool waitForRequests(const std::string& path, std::size_t count, const std::shared_ptr<platform::View>& screenView) {
        return pumpUntil([&] {
            if (requestsTo(path).size() < count) return false;
            auto hud = platform::ProgressHUD::HUDForView(screenView);
            return !hud || !hud->isShowing();
        });
    }

    // The list at `pattern` (a route of the sample service) holds its page `page` until the
    // returned hold is released, so that a later load overtakes it.
    std::shared_ptr<sample_service::Hold> answerPageLate(const std::string& pattern, const std::string& page) {
        auto plain = service().handlerFor("GET", pattern);
        auto held = std::make_shared<sample_service::Hold>();
        service().route("GET", pattern, [plain, page, held](const sample_service::RecordedRequest& r) {
            sample_service::Reply reply = plain(r);
            if (r.queryValue("page") == page) reply.hold = held;
            return reply;
        });
        return held;
    }
    // The next request to `route` meets `outcome` (its `body` for a given body) once the
    // returned hold is released: after the person left the screen that sent it.
    std::shared_ptr<sample_service::Hold> answerNextLate(const std::string& method, const std::string& route,
                                                         sample_service::Fault::Outcome outcome,
                                                         const std::string& body = "") {
        sample_service::Fault fault;
        fault.outcome = outcome;
        fault.hold = std::make_shared<sample_service::Hold>();
        fault.body = body;
        fault.times = 1;
        service().setFault(method, route, fault);
        return fault.hold;
    }
    // Waits until every exchange in flight was answered and its reply handled.
    bool waitForQuiet() {
        return pumpUntil([] {
            return platform::HttpEngine::shared().activeCount() == 0 && !platform::RunLoop::main().hasPendingTasks();
        });
    }

    std::unique_ptr<platform::UiDriver> driver;
    std::shared_ptr<myNavigationController> navigation;
    int markUpsides = 0;
    platform::ObserverToken markUpsideToken;
};

// A homework test whose microphone hears a steady tone: a take on the record button is a
// real recording.
class HomeworkRecordingTest : public HomeworkTest {
protected:
    void SetUp() override {
        HomeworkTest::SetUp();
        platform::AudioRecorder::setInput([] { return platform::makeToneSource(440.0, 0.5); });
    }
    void TearDown() override {
        platform::AudioRecorder::setInput(nullptr);
        HomeworkTest::TearDown();
    }
};

}  // namespace testing_support
