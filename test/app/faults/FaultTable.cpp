#include "app/faults/FaultTable.h"

#include "shell/ServiceRequest.h"
#include "core/MVTtirraDataBase.h"
#include "shell/Store.h"

#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"

#include <atomic>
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
    return "newcomer123";
}

// Real seconds the service holds the action back: time enough to leave, quit or switch.
constexpr double kLate = 2.0;

}  // namespace

void FaultTable::beforeLaunch() {
    if (freshLogin_) MVTtirraDataBase::deleteSaveUser();
}

void FaultTable::signInAs(const std::string& user) {
    freshLogin_ = true;
    signIn(user, passwordOf(user));
    freshLogin_ = false;
    ASSERT_TRUE(tabBar()) << messages.str();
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

Json FaultTable::serviceGet(const std::string& path, const std::vector<std::pair<std::string, std::string>>& query) {
    std::string url = serviceUrl(path);
    for (std::size_t i = 0; i < query.size(); ++i)
        url += (i == 0 ? "?" : "&") + percentEscape(query[i].first) + "=" + percentEscape(query[i].second);
    UrlRequest request(url);
    request.setValue("Basic " + std::string("cXdwYW46YnJhZ3RvbHNlbg=="), "Authorization");
    const HttpResponse response = HttpEngine::shared().fetch(request);
    return Json::parse(response.body, nullptr, false);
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

std::string FaultTable::otherUser() const { return user_ == "teacher" ? "student" : "teacher"; }

void FaultTable::runRow(const Row& row, Moment moment) {
    ASSERT_TRUE(row.route && row.open && row.act && row.check) << "an incomplete row";
    row_ = &row;
    user_ = row.user;
    const Route& route = *row.route;
    const std::string pattern = "services/norvo/" + std::string(route.pattern);
    const std::string method(route.method);
    // The action's handler, counted as it finishes: the service has acted.
    auto acted = std::make_shared<std::atomic<int>>(0);
    if (auto handler = service().handlerFor(method, pattern)) {
        service().route(method, pattern, [handler, acted](const sample_service::RecordedRequest& request) {
            auto reply = handler(request);
            ++*acted;
            return reply;
        });
    }
    // The account a switch goes to has signed in on this home before.
    if (moment == Moment::SwitchedAccounts) signInAs(otherUser());
    signInAs(user_);
    row.open(*this);
    ASSERT_TRUE(settled());
    service().clearRequests();
    auto leave = [this, &row] {
        if (row.leave) row.leave(*this);
        else ASSERT_TRUE(driver->goBack()) << "no way back from the screen of the action";
        driver->settle();
    };
    switch (moment) {
    case Moment::LeftBeforeTheReply:
        service().setFault(method, pattern, Fault(Fault::Outcome::Answer, kLate, 1));
        row.act(*this);
        leave();
        ASSERT_TRUE(settled());
        break;
    case Moment::ReplyLostAfterActing: {
        // A read first: the client holds a connection to the service that it could reuse.
        bool warm = false;
        sendService(routes::newCounts, {MVTAccount::sharedInstance().userId().value_or("")}, nullptr, {},
                    [&warm](const ServiceReply&) { warm = true; }, [&warm](RequestFailure) { warm = true; });
        ASSERT_TRUE(pumpUntil([&warm] { return warm; }));
        service().clearRequests();
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        row.act(*this);
        ASSERT_TRUE(settled());
        break;
    }
    case Moment::QuitAndStartedAgain:
        service().setFault(method, pattern, Fault(Fault::Outcome::Answer, kLate, 1));
        row.act(*this);
        ASSERT_TRUE(pumpUntil([this] { return actionRequests() > 0; }));
        // The program ends: nothing it had in flight is heard of again, what it stored stays.
        Application::shared().terminate();
        HttpRequestOperation::cancelAllOperations();
        ActionsInFlight::forgetAllForTests();
        MVTAppDelegate::forgetSharedForTests();
        app = MVTAppDelegate::sharedAppDelegate();
        ASSERT_TRUE(pumpUntil([acted] { return *acted > 0; }, 2 * kLate + 20));
        start();
        ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
        ASSERT_TRUE(settled());
        break;
    case Moment::SwitchedAccounts: {
        service().setFault(method, pattern, Fault(Fault::Outcome::Answer, kLate + 1, 1));
        row.act(*this);
        leave();
        const std::string mine = MVTAccount::sharedInstance().userId().value_or("");
        go("tap 我\nwait 1\ntap 账号管理\nwait 1\ntap " + otherUser() + "\n");
        ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId().value_or(mine) != mine; }))
            << messages.str();
        // The reply comes to the other account's session.
        EXPECT_EQ(*acted, 0) << "the switch came after the reply";
        ASSERT_TRUE(pumpUntil([acted] { return *acted > 0; }, 2 * kLate + 20));
        ASSERT_TRUE(settled());
        go("tap 我\nwait 1\ntap 账号管理\nwait 1\ntap " + user_ + "\n");
        ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId() == std::optional<std::string>(mine); }))
            << messages.str();
        ASSERT_TRUE(settled());
        break;
    }
    }
    service().clearFaults();
    EXPECT_EQ(actionRequests(), std::size_t(row.expectedRequests)) << "the service acted that many times";
    backToTheTabs();
    row.check(*this);
}

// Every route that changes the service has its row.
TEST(FaultTableCoverage, EveryRouteThatChangesTheServiceHasARow) {
    std::set<std::string> covered;
    for (const auto& [name, make] : faults::registry()) covered.insert(std::string(make().route->name));
    for (const Route* route : allRoutes())
        if (route->changes() && !covered.count(std::string(route->name)))
            ADD_FAILURE() << "no row of the fault table for " << route->name << " (" << route->method << " "
                          << route->pattern << ")";
}
