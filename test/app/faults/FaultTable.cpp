#include "app/faults/FaultTable.h"

#include "shell/ServiceRequest.h"
#include "account/MVTLoginViewController.h"
#include "chat/ChatStore.h"
#include "core/MVTtirraDataBase.h"
#include "feed/MVTActivitiesViewController.h"
#include "feed/MVTHomeViewController.h"
#include "files/MVTDownLoadViewController.h"
#include "shell/StoreAction.h"

#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TabBarController.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <set>

using namespace platform;
using sample_service::Fault;

namespace faults {

std::vector<std::pair<std::string, Row (*)()>>& registry() {
    static std::vector<std::pair<std::string, Row (*)()>> rows;
    return rows;
}

const Row& rowNamed(const std::string& name) {
    static std::map<std::string, Row> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    for (const auto& [rowName, make] : registry())
        if (rowName == name) return made.emplace(name, make()).first->second;
    static const Row none;
    ADD_FAILURE() << "no fault row named " << name;
    return none;
}

}  // namespace faults

namespace {

const char* passwordOf(const std::string& user) {
    if (user == "teacher") return "teacher123";
    if (user == "student") return "student123";
    if (user == "parent") return "parent123";
    if (user == "admin") return "admin123";
    return "newcomer123";
}

}  // namespace

void FaultTable::beforeLaunch() {
    if (freshLogin_) MVTtirraDataBase::deleteSaveUser();
}

void FaultTable::signInAs(const std::string& user) {
    freshLogin_ = true;
    signIn(user, passwordOf(user));
    freshLogin_ = false;
    ASSERT_TRUE(tabBar()) << messages.str();
    closeTheAdvert();
}

void FaultTable::startSignedOut() {
    freshLogin_ = true;
    start();
    freshLogin_ = false;
    ASSERT_TRUE(waitFor([this] { return login() != nullptr; })) << messages.str();
    driver->settle();
}

void FaultTable::typeSignIn(const std::string& userName, const std::string& password) {
    ASSERT_TRUE(waitFor([this] { return login() != nullptr; })) << "no login screen:\n" << messages.str();
    auto screen = login();
    for (const auto& [field, text] : {std::pair{screen->jidField(), userName}, std::pair{screen->passwordField(), password}}) {
        ASSERT_TRUE(field);
        ASSERT_TRUE(driver->tap(field));
        // What the field held is taken away key by key, as a thumb does.
        for (std::size_t left = field->text().size(); left > 0 && !field->text().empty(); --left) go("key backspace\n");
        ASSERT_EQ(field->text(), "");
        go("type " + text + "\n");
    }
    go("tap 登录\n");
}

std::shared_ptr<MVTLoginViewController> FaultTable::login() const {
    auto screen = app && app->window() ? std::dynamic_pointer_cast<MVTLoginViewController>(app->window()->rootViewController())
                                       : nullptr;
    return screen && !screen->presentedViewController() ? screen : nullptr;
}

void FaultTable::closeTheAdvert() {
    auto home = [this]() -> std::shared_ptr<MVTHomeViewController> {
        auto tabs = tabBar();
        auto stack = tabs && !tabs->viewControllers().empty() ? tabs->viewControllers().front()->asNavigationController()
                                                              : nullptr;
        return stack && !stack->viewControllers().empty()
                   ? std::dynamic_pointer_cast<MVTHomeViewController>(stack->viewControllers().front())
                   : nullptr;
    };
    // The home asks for the school's advert as its view loads; once the reply is in, an
    // overlay it named comes as soon as its picture is on the handset, at no set moment.
    ASSERT_TRUE(pumpUntil([&] { return home() && home()->isViewLoaded(); })) << "the home did not load";
    ASSERT_TRUE(settled());
    auto overlay = home()->activitiesViewController();
    if (!overlay) return;
    ASSERT_TRUE(waitFor([&] { return overlay->isViewLoaded() && overlay->view()->superview(); }))
        << "the advert overlay did not come";
    ASSERT_TRUE(driver->tap(overlay->closeButton()));
    ASSERT_TRUE(waitFor([&] { return !overlay->view()->superview(); })) << "the advert overlay stays";
}

void FaultTable::backToTheTabs() {
    for (int i = 0; i < 8; ++i) {
        while (driver->alert()) driver->pressAlertButton(0);
        auto tabs = tabBar();
        if (!tabs) return;
        auto selected = tabs->selectedViewController();
        auto stack = selected ? selected->asNavigationController() : nullptr;
        const bool presented = tabs->presentedViewController() ||
                               (stack && !stack->viewControllers().empty() &&
                                stack->viewControllers().front()->presentedViewController());
        const bool pushed = stack && stack->viewControllers().size() > 1;
        if (!presented && !pushed) return;
        if (!driver->goBack()) return;
        driver->settle();
        waitFor([] { return true; });
    }
}

void FaultTable::go(const std::string& script) { ASSERT_EQ(run(script), 0) << messages.str(); }

bool FaultTable::settled() {
    const bool idle = pumpUntil([] {
        return HttpEngine::shared().activeCount() == 0 && !RunLoop::main().hasPendingTasks();
    });
    driver->settle();
    return idle;
}

std::size_t FaultTable::actionRequests() const {
    const Route& route = *row_->route;
    std::size_t n = 0;
    for (const auto& request : service_->requests()) {
        if (request.method != route.method) continue;
        const std::string url = service_->baseUrl() + request.path.substr(1);
        if (routeOf(route.method, url) != &route) continue;
        if (!row_->values.empty() && request.arguments != row_->values) continue;
        ++n;
    }
    return n;
}

std::shared_ptr<ViewController> FaultTable::frontScreen() {
    std::shared_ptr<ViewController> container = tabBar();
    if (!container) return nullptr;
    while (auto presented = container->presentedViewController()) container = presented;
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(container))
        if (auto selected = tabs->selectedViewController()) container = selected;
    if (auto* stack = container->asNavigationController())
        if (auto top = stack->topViewController()) return top;
    return container;
}

std::string FaultTable::shownTexts() {
    std::string texts;
    std::function<void(const View&)> walk = [&](const View& view) {
        if (view.isHidden() || view.alpha() <= 0) return;
        if (!view.displayedText().empty()) texts += view.displayedText() + "|";
        for (const auto& sub : view.subviews()) walk(*sub);
    };
    walk(driver->window());
    return texts;
}

bool FaultTable::shows(const std::string& text) { return shownTexts().find(text) != std::string::npos; }

std::string FaultTable::alertTexts() const {
    std::string texts;
    for (const auto& alert : AlertView::visibleAlerts()) texts += alert->title() + "|" + alert->message() + "|";
    return texts;
}

std::string FaultTable::otherUser() const { return user_ == "teacher" ? "student" : "teacher"; }

namespace {

// Holds the action at the service, before it acts, until the test lets it go: the moments
// between come in the order the test takes them, however busy the machine.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> waiting{0};
    std::atomic<int> acted{0};
    void let() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

}  // namespace

void FaultTable::runRow(const Row& row, Moment moment) {
    ASSERT_TRUE(row.route && row.open && row.act && row.check) << "an incomplete row";
    row_ = &row;
    moment_ = moment;
    user_ = row.user;
    // No transfer of an earlier road in this process runs on into this one, and no message
    // id of an earlier road's service (each road has a fresh one, counting from the same
    // ids) counts as one this road's sends already claimed.
    MVTDownLoadViewController::resetForTesting();
    ChatStore::shared().resetForTests();
    const Route& route = *row.route;
    const std::string pattern = "services/norvo/" + std::string(route.pattern);
    const std::string method(route.method);
    auto gate = std::make_shared<Gate>();
    const bool held = moment != Moment::ReplyLostAfterActing;
    // The action's handler: held back until let go, then counted as it finishes.
    auto handler = service().handlerFor(method, pattern);
    ASSERT_TRUE(handler) << "the sample service has no route " << method << " " << pattern;
    service().route(method, pattern, [handler, gate](const sample_service::RecordedRequest& request) {
        ++gate->waiting;
        {
            std::unique_lock lock(gate->mutex);
            // Bounded: a test that fails before letting go does not hold the service's stop.
            gate->opened.wait_for(lock, std::chrono::seconds(20), [&gate] { return gate->open; });
        }
        auto reply = handler(request);
        ++gate->acted;
        return reply;
    });
    if (!held) gate->let();
    if (row.beforeTheTabs) {
        ASSERT_NO_FATAL_FAILURE(startSignedOut());
    } else {
        // The account a switch goes to has signed in on this home before.
        if (moment == Moment::SwitchedAccounts) signInAs(otherUser());
        signInAs(user_);
    }
    row.open(*this);
    // A screen that did not open leaves nothing to act on.
    ASSERT_FALSE(HasFatalFailure()) << "the screen of the action did not open";
    ASSERT_TRUE(settled());
    service().clearRequests();
    auto leave = [this, &row] {
        if (row.leave) row.leave(*this);
        else ASSERT_TRUE(driver->goBack()) << "no way back from the screen of the action";
        driver->settle();
    };
    auto reachedTheService = [this, gate] {
        return pumpUntil([gate] { return gate->waiting > 0; });
    };
    auto letGoAndWait = [this, gate] {
        gate->let();
        ASSERT_TRUE(pumpUntil([gate] { return gate->acted > 0; }));
    };
    switch (moment) {
    case Moment::LeftBeforeTheReply:
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        leave();
        letGoAndWait();
        ASSERT_TRUE(settled());
        break;
    case Moment::ReplyLostAfterActing: {
        // A read first: the client holds a connection to the service that it could reuse.
        bool warm = false;
        // (Signed out, the poll of a user the service does not know.)
        sendService(routes::newCounts, {me().empty() ? std::string("0") : me()}, nullptr, {},
                    [&warm](const ServiceReply&) { warm = true; }, [&warm](RequestFailure) { warm = true; });
        ASSERT_TRUE(pumpUntil([&warm] { return warm; }));
        service().clearRequests();
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        row.act(*this);
        ASSERT_TRUE(settled());
        break;
    }
    case Moment::QuitAndStartedAgain:
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        // The program ends: nothing it had in flight is heard of again, what it stored stays.
        Application::shared().terminate();
        HttpRequestOperation::cancelAllOperations();
        store_action::forgetForTests();
        // The transfer manager lives as long as the process: its queue ends with it.
        MVTDownLoadViewController::resetForTesting();
        MVTAppDelegate::forgetSharedForTests();
        app = MVTAppDelegate::sharedAppDelegate();
        letGoAndWait();
        start();
        if (!row.beforeTheTabs) {
            ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
            closeTheAdvert();
        }
        ASSERT_TRUE(settled());
        break;
    case Moment::SwitchedAccounts: {
        if (row.beforeTheTabs) {
            ASSERT_TRUE(row.toTheLogin) << "a row taken before the tabs says how its user goes back to the login";
            row.act(*this);
            ASSERT_TRUE(reachedTheService());
            leave();
            row.toTheLogin(*this);
            ASSERT_NO_FATAL_FAILURE(typeSignIn(otherUser(), passwordOf(otherUser())));
            ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
            const std::string other = MVTAccount::sharedInstance().userId().value_or("");
            letGoAndWait();
            ASSERT_TRUE(settled());
            closeTheAdvert();
            // The reply was the earlier session's: the account signed in since stays.
            EXPECT_EQ(MVTAccount::sharedInstance().userId().value_or(""), other) << "the late reply took the session over";
            EXPECT_TRUE(tabBar()) << "the late reply left the tabs";
            break;
        }
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        leave();
        // The accounts are switched on 我, under whatever the screens left open.
        backToTheTabs();
        const std::string mine = MVTAccount::sharedInstance().userId().value_or("");
        go("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + otherUser() + "\ntap " + otherUser() + "\n");
        ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId().value_or(mine) != mine; }))
            << messages.str();
        // The reply comes to the other account's session.
        letGoAndWait();
        ASSERT_TRUE(settled());
        go("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + user_ + "\ntap " + user_ + "\n");
        ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId() == std::optional<std::string>(mine); }))
            << messages.str();
        closeTheAdvert();
        ASSERT_TRUE(settled());
        break;
    }
    }
    gate->let();
    service().clearFaults();
    EXPECT_EQ(actionRequests(), std::size_t(row.expectedRequests)) << "the service acted that many times";
    if (row.checkOpen) row.checkOpen(*this);
    backToTheTabs();
    row.check(*this);
}

// Every route that changes the service has its row, but for those still waiting for theirs and
// those no control of the app sends: they are named here so that the gap is seen, and a route
// added later cannot pass unnoticed.
TEST(FaultTableCoverage, EveryRouteThatChangesTheServiceHasARow) {
    static const std::set<std::string> waitingForTheirRow = {
        // The access screen of the space is opened by no other screen, and a choice on it only
        // moves its mark: no touch sends this route.
        "spaceAccessUpdate",
    };
    std::set<std::string> covered;
    for (const auto& [name, make] : faults::registry()) covered.insert(std::string(make().route->name));
    for (const Route* route : allRoutes()) {
        const std::string name(route->name);
        if (!route->changes()) continue;
        if (covered.count(name)) {
            EXPECT_FALSE(waitingForTheirRow.count(name)) << name << " has its row now: take it off the waiting list";
        } else if (!waitingForTheirRow.count(name)) {
            ADD_FAILURE() << "no row of the fault table for " << name << " (" << route->method << " " << route->pattern
                          << ")";
        }
    }
}
