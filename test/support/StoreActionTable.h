#pragma once

// What the stores' lookup tables share: an action sent through the send path whose reply is
// lost (the service acting first, or never), and the lookup that follows meeting what a
// real link and service do to it: nothing, an error page, a web page instead of the list,
// an answer of the wrong shape, an answer cut short, a connection closed. Each store's table
// names its action's route, its lookup's route and what "applied" means for it, and checks
// the one outcome, what the service holds and what the app applied.

#include "support/ServiceFixture.h"

#include "core/MVTAccount.h"
#include "core/Routes.h"
#include "shell/Store.h"
#include "shell/StoreAction.h"

#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// How the lookup after the lost reply goes.
enum class LookupFault { None, ServerError, WebPage, WrongShape, CutShort, Closed };

inline const char* nameOf(LookupFault fault) {
    switch (fault) {
    case LookupFault::None: return "answered";
    case LookupFault::ServerError: return "500 page";
    case LookupFault::WebPage: return "web page";
    case LookupFault::WrongShape: return "wrong shape";
    case LookupFault::CutShort: return "cut short";
    case LookupFault::Closed: return "closed";
    }
    return "";
}

inline sample_service::Fault faultOf(LookupFault fault) {
    using sample_service::Fault;
    Fault made;
    switch (fault) {
    case LookupFault::None: break;
    case LookupFault::ServerError: made = Fault(Fault::Outcome::ServerError); break;
    case LookupFault::WebPage:
        made = Fault(Fault::Outcome::Body);
        made.body = "<html><head><title>登录</title></head><body><p>请先登录</p></body></html>";
        break;
    case LookupFault::WrongShape:
        made = Fault(Fault::Outcome::Body);
        made.body = "{\"unexpected\":true}";
        break;
    case LookupFault::CutShort: made = Fault(Fault::Outcome::CutShort); break;
    case LookupFault::Closed: made = Fault(Fault::Outcome::CloseBeforeActing); break;
    }
    return made;
}

// One row of a lookup table: the reply lost after the service acted (twice, with `twice`) or
// before it did, then the lookup answering or failing in one of its ways.
struct LostReplyCase {
    bool acts;
    LookupFault fault;
    bool twice = false;
    // Only a lookup that answers, finding one result or none, tells.
    StoreOutcome::Kind expected() const {
        if (fault != LookupFault::None || twice) return StoreOutcome::Kind::Unknown;
        return acts ? StoreOutcome::Kind::Done : StoreOutcome::Kind::NotSent;
    }
    std::string name() const {
        return std::string(acts ? (twice ? "taken twice" : "taken") : "not taken") + ", lookup " + nameOf(fault);
    }
};

// Every way a lookup fails.
inline std::vector<LookupFault> failedLookups() {
    return {LookupFault::ServerError, LookupFault::WebPage, LookupFault::WrongShape, LookupFault::CutShort,
            LookupFault::Closed};
}

// The rows every action with a lookup meets: found, not there, and each failed lookup after
// the service acted and after it did not.
inline std::vector<LostReplyCase> lostReplyCases() {
    std::vector<LostReplyCase> all = {{true, LookupFault::None}, {false, LookupFault::None}};
    for (LookupFault fault : failedLookups())
        for (bool acts : {true, false}) all.push_back({acts, fault});
    return all;
}

// A route's pattern as the sample service names it: under the service prefix, or under the
// base address for a site route.
inline std::string servicePattern(const Route& route) {
    return (route.base == RouteBase::Site ? std::string() : std::string("services/norvo/")) + std::string(route.pattern);
}

// The reply of an action is lost: the service acts first (`acts`, twice with `twice`) or
// never, and from the moment the action reaches it the lookup's route answers as `fault`.
// end() gives the service back what it does by itself: its own route, no faults.
class LostReply {
public:
    LostReply(sample_service::SampleService& service, const Route& action, bool acts, bool twice, const Route& lookup,
              LookupFault fault)
        : service_(service), method_(action.method), pattern_(servicePattern(action)) {
        using sample_service::Fault;
        handler_ = service.handlerFor(method_, pattern_);
        EXPECT_TRUE(handler_) << pattern_;
        auto* held = &service;
        const std::string lookupMethod(lookup.method), lookupPattern = servicePattern(lookup);
        // The connection closes after the route ran, whether or not it acted.
        service.route(method_, pattern_, [=, handler = handler_](const sample_service::RecordedRequest& request) {
            if (fault != LookupFault::None) held->setFault(lookupMethod, lookupPattern, faultOf(fault));
            if (!acts) return sample_service::Reply::json({{"success", 0}});
            auto reply = handler(request);
            if (twice) handler(request);
            return reply;
        });
        service.setFault(method_, pattern_, Fault(Fault::Outcome::ActThenClose, 0, 1));
    }
    void end() {
        service_.clearFaults();
        if (handler_) service_.route(method_, pattern_, handler_);
        handler_ = nullptr;
    }

private:
    sample_service::SampleService& service_;
    std::string method_, pattern_;
    sample_service::SampleService::Handler handler_;
};

// The requests to `route` that reached `service`.
inline std::size_t requestsTo(sample_service::SampleService& service, const Route& route) {
    std::size_t n = 0;
    for (const auto& request : service.requests())
        n += request.method == route.method && routeOf(request.method, service.baseUrl() + request.path.substr(1)) == &route;
    return n;
}

// Every changing request so far went through the send path.
inline void expectAllThroughTheSendPath() {
    const auto outside = requestsOutsideTheSendPath();
    EXPECT_TRUE(outside.empty()) << "sent outside the send path: " << (outside.empty() ? "" : outside.front());
}

// A store's actions against the sample service, with nothing of an earlier test on its way.
class StoreActionTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ActionsInFlight::forgetAllForTests();
        clearRequestsOutsideTheSendPath();
    }
    void TearDown() override {
        ActionsInFlight::forgetAllForTests();
        ServiceTest::TearDown();
    }

    // The account record of a sample user, as a sign-in leaves it.
    static void signedInAs(const std::string& userId, const std::string& userName, const std::string& password) {
        auto& account = MVTAccount::sharedInstance();
        account.setUserId(userId);
        account.setUserName(userName);
        account.setPassword(password);
    }

    // Runs `act` (which sends one action and hands the send path `done`) and waits for its
    // one outcome. Nothing is told inside the call, and nothing more after.
    std::optional<StoreOutcome> outcomeOf(const std::function<void(store_action::Done)>& act) {
        auto told = std::make_shared<std::optional<StoreOutcome>>();
        auto times = std::make_shared<int>(0);
        act([told, times](const StoreOutcome& outcome) {
            *told = outcome;
            ++*times;
        });
        EXPECT_FALSE(told->has_value()) << "an outcome told inside the call";
        pumpUntil([told] { return told->has_value(); });
        for (int turn = 0; turn < 100 && platform::RunLoop::main().pump(); ++turn) {
        }
        EXPECT_LE(*times, 1) << "the outcome was told more than once";
        return *told;
    }

    std::size_t requestsTo(const Route& route) { return testing_support::requestsTo(service(), route); }
};

}  // namespace testing_support
