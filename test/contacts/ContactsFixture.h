#pragma once

// A contacts test against the sample service: a fresh home and account, the screens in
// Chinese, a sample user signed in, a driver on a window, and helpers for the requests
// the service saw and the contacts cache.

#include "shell/DelegateFixture.h"

#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsStore.h"
#include "core/MVTAccount.h"
#include "core/InternationalControl.h"
#include "store/StoreAction.h"
#include "shell/myNavigationController.h"

#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/UiDriver.h"

#include "support/ScreenStack.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The texts drawn in a view and the views inside it (what a person sees of it).
inline void collectDrawnTexts(const platform::View& view, std::vector<std::string>& out) {
    if (view.isHidden()) return;
    if (auto text = view.displayedText(); !text.empty()) out.push_back(text);
    for (const auto& sub : view.subviews()) collectDrawnTexts(*sub, out);
}

class ContactsTest : public DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
        // Each test starts as a new run does: no action of an earlier test is on its way.
        store_action::forgetForTests();
        ContactsStore::shared().resetForTests();
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
        driver = std::make_unique<platform::UiDriver>();
    }
    void TearDown() override {
        leaveScreens(navigation);
        platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
        platform::AlertView::clearVisible();
        driver.reset();
        navigation.reset();
        DelegateTest::TearDown();
    }
    // 王老师 1001 (classes 11, 12), 李明 2001 (11), 李明家长 3001 (11).
    void signIn(const std::string& userId, const std::string& role, const std::string& classes = "11") {
        auto& account = MVTAccount::sharedInstance();
        account.setUserId(userId);
        account.setRole(role);
        account.setClassId(classes);
    }
    template <class Screen>
    std::shared_ptr<Screen> showRoot(std::shared_ptr<Screen> screen) {
        leaveScreens(navigation);
        navigation = myNavigationController::withRoot(screen);
        driver->show(navigation);
        driver->pump();
        return screen;
    }
    std::vector<sample_service::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<sample_service::RecordedRequest> found;
        for (const auto& request : service_->requests())
            if (request.path == "/services/norvo/" + path) found.push_back(request);
        return found;
    }
    bool waitFor(const std::function<bool()>& condition) {
        return pumpUntil([&] {
            driver->pump();
            return condition();
        });
    }
    // Counts the posts of a notification while the test runs.
    struct Counter {
        int count = 0;
        nlohmann::json last;
        platform::ObserverToken token;
    };
    std::shared_ptr<Counter> count(const std::string& name) {
        auto counter = std::make_shared<Counter>();
        std::weak_ptr<Counter> weak = counter;
        counter->token = platform::NotificationCenter::defaultCenter().addObserver(name, [weak](const platform::Notification& note) {
            if (auto c = weak.lock()) {
                ++c->count;
                c->last = note.object;
            }
        });
        return counter;
    }
    // Counts the contacts store's changes of these kinds while the test runs.
    struct ChangeCounter {
        int count = 0;
        std::shared_ptr<void> token;
    };
    std::shared_ptr<ChangeCounter> changesOf(std::initializer_list<ContactsChange::Kind> kinds) {
        auto counter = std::make_shared<ChangeCounter>();
        std::weak_ptr<ChangeCounter> weak = counter;
        counter->token = ContactsStore::shared().observe(
            [weak, wanted = std::vector<ContactsChange::Kind>(kinds)](const ContactsChange& change) {
                auto c = weak.lock();
                if (c && std::find(wanted.begin(), wanted.end(), change.kind) != wanted.end()) ++c->count;
            });
        return counter;
    }
    static void setOffline() { platform::Reachability::setOverride(platform::ReachabilityState::offline()); }

    std::unique_ptr<platform::UiDriver> driver;
    std::shared_ptr<myNavigationController> navigation;
};

}  // namespace testing_support
