#pragma once

// A store's actions against the sample service, as a run meets them: the signed-in user in
// the account record, nothing of an earlier test on its way, and the action taken with the
// faults of a lookup table (support/StoreLookupTable.h) on its route and on its lookup's.

#include "support/ServiceFixture.h"
#include "support/StoreLookupTable.h"

#include "core/MVTAccount.h"
#include "core/Routes.h"
#include "store/Store.h"
#include "store/StoreAction.h"

#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A route's pattern as the sample service names it: under the service prefix, or under the
// base address for a site route.
inline std::string servicePattern(const Route& route) {
    return (route.base == RouteBase::Site ? std::string() : std::string("services/norvo/")) + std::string(route.pattern);
}

// For an action that a queue or a screen takes: from now on the action's route closes the
// connection once it ran, having acted (twice, with `twice`) or not, and from the moment one
// of its requests arrived the lookup's route answers with `lookupFault` (when given). The call
// returned gives the service back its own route, without faults.
inline std::function<void()> loseTheReply(sample_service::SampleService& service, const Route& action, bool acts,
                                          bool twice, const Route& lookup,
                                          std::optional<sample_service::Fault> lookupFault) {
    using sample_service::Fault;
    const std::string method(action.method), pattern = servicePattern(action);
    const std::string lookupMethod(lookup.method), lookupPattern = servicePattern(lookup);
    auto handler = service.handlerFor(method, pattern);
    EXPECT_TRUE(handler) << pattern;
    auto* held = &service;
    service.route(method, pattern, [=](const sample_service::RecordedRequest& request) {
        if (lookupFault) held->setFault(lookupMethod, lookupPattern, *lookupFault);
        if (!acts) return sample_service::Reply::json({{"success", 0}});
        auto reply = handler(request);
        if (twice) handler(request);
        return reply;
    });
    service.setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
    return [held, method, pattern, handler] {
        held->clearFaults();
        held->route(method, pattern, handler);
    };
}

// A slow service: from now on the route's next request reaches the service, which keeps it
// without acting and closes the connection, as a service still busy when the app stopped
// waiting. `end` then brings it to a close: the request acted on late (or never), and the
// route the service's own again.
class SlowRoute {
public:
    SlowRoute(sample_service::SampleService& service, std::string method, std::string pattern)
        : service_(&service), method_(std::move(method)), pattern_(std::move(pattern)),
          handler_(service.handlerFor(method_, pattern_)) {
        EXPECT_TRUE(handler_) << pattern_;
        service.route(method_, pattern_, [held = held_](const sample_service::RecordedRequest& request) {
            *held = request;
            return sample_service::Reply::json(platform::Json::object());
        });
        service.setFault(method_, pattern_,
                         sample_service::Fault(sample_service::Fault::Outcome::ActThenClose, 0, 1));
    }
    // Whether the request reached the service.
    bool came() const { return held_->has_value(); }
    void end(bool actsLate) {
        if (actsLate && came()) handler_(**held_);
        service_->route(method_, pattern_, handler_);
    }

private:
    sample_service::SampleService* service_;
    std::string method_, pattern_;
    sample_service::SampleService::Handler handler_;
    std::shared_ptr<std::optional<sample_service::RecordedRequest>> held_ =
        std::make_shared<std::optional<sample_service::RecordedRequest>>();
};

// The moments of a read answered late (StoreActionTest::readAnsweredLate): a reply or a
// service error, come while the user who sent the read is signed in or after a student
// signed in.
struct LateRead {
    bool fails;
    bool anotherSignedIn;
    std::string name() const {
        return std::string(fails ? "failure" : "reply") +
               (anotherSignedIn ? " after another sign-in" : " for its user");
    }
};
inline constexpr LateRead kLateReads[] = {{false, false}, {true, false}, {false, true}, {true, true}};

class StoreActionTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        store_action::forgetForTests();
        clearRequestsOutsideTheSendPath();
    }
    void TearDown() override {
        store_action::forgetForTests();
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
        EXPECT_TRUE(waitForReplies());
        EXPECT_LE(*times, 1) << "the outcome was told more than once";
        return *told;
    }

    // A read that the teacher sends (`send`) and whose route answers `reply` (or fails, as
    // `late` says) late: held at the service until the teacher or another user is signed
    // in. Returns once the answer came and was handled.
    void readAnsweredLate(const Route& route, const platform::Json& reply, const LateRead& late,
                          const std::function<void()>& send) {
        using sample_service::Fault;
        signedInAs("1001", "teacher", "teacher123");
        const std::string method(route.method), pattern = servicePattern(route);
        service().route(method, pattern,
                        [reply](const sample_service::RecordedRequest&) { return sample_service::Reply::json(reply); });
        Fault held(late.fails ? Fault::Outcome::ServerError : Fault::Outcome::Answer);
        held.hold = std::make_shared<sample_service::Hold>();
        service().setFault(method, pattern, held);
        const std::size_t before = requestsTo(route);
        send();
        if (late.anotherSignedIn) signedInAs("2001", "student", "student123");
        EXPECT_TRUE(pumpUntil([&] { return requestsTo(route) > before; }));
        held.hold->release();
        EXPECT_TRUE(waitForReplies());
    }

    // The requests to `route` that reached the service.
    std::size_t requestsTo(const Route& route) {
        std::size_t n = 0;
        for (const auto& request : service().requests())
            n += request.method == route.method && routeOf(request.method, baseUrl() + request.path.substr(1)) == &route;
        return n;
    }

    // Takes `act` with `actionFault` on the action's route `sent`; once the service is done
    // with its request, and before the app can hear of it, `lookupFault` goes on the lookup's
    // route `lookup` and `copy` (when given) makes a second copy of what it makes. The
    // baseline read before the send meets neither. Its outcome.
    StoreOutcome takeWithFaults(const std::function<void(store_action::Done)>& act, const Route& sent,
                                const Route& lookup, std::optional<sample_service::Fault> actionFault,
                                std::optional<sample_service::Fault> lookupFault, const std::function<void()>& copy) {
        actionFault = armedForTheLookup(service(), actionFault, std::string(lookup.method), servicePattern(lookup),
                                        lookupFault, copy);
        if (actionFault) service().setFault(std::string(sent.method), servicePattern(sent), *actionFault);
        auto told = std::make_shared<std::optional<StoreOutcome>>();
        act([told](const StoreOutcome& outcome) { *told = outcome; });
        EXPECT_TRUE(pumpUntil([told] { return told->has_value(); }));
        EXPECT_TRUE(waitForReplies());
        service().clearFaults();
        return told->value_or(StoreOutcome{});
    }

    // One action of a store's lookup table at one moment (support/StoreLookupTable.h): taken
    // by `act` (the same action on the same item each time), looked up on `lookup`, whose
    // well-formed answer without what the lookup judges by is `misshapen`; `applied` and
    // `nothingApplied` say what the app holds of it; `copy` makes a second copy of what it
    // makes. Nothing of the action's route may go around the send path.
    struct TableAction {
        const store_action::Action* action = nullptr;
        std::function<void(store_action::Done)> act;
        const Route* lookup = nullptr;
        std::string misshapen;
        std::function<bool(const StoreOutcome& last)> applied;
        // Nothing of it is applied; by default, `applied` does not hold.
        std::function<bool()> nothingApplied;
        std::function<void()> copy;
        // The action's entries of unknown outcome; the signed-in user's by default.
        std::function<std::size_t()> unknownKept;
    };
    void checkTableAction(LookupMoment moment, const TableAction& table) {
        auto last = std::make_shared<std::optional<StoreOutcome>>();
        LookupRoad road;
        road.take = [this, table, last](bool, std::optional<sample_service::Fault> action,
                                        std::optional<sample_service::Fault> lookup, bool copy) {
            *last = takeWithFaults(table.act, table.action->route(), *table.lookup, action, lookup,
                                   copy ? table.copy : std::function<void()>());
            return **last;
        };
        road.applied = [table, last] { return last->has_value() && table.applied(**last); };
        road.nothingApplied = table.nothingApplied ? table.nothingApplied
                                                   : [table, last] { return !last->has_value() || !table.applied(**last); };
        road.actionRequests = [this, table] { return requestsTo(table.action->route()); };
        road.unknownKept = table.unknownKept ? table.unknownKept
                                             : [table] { return store_action::unknownEntries(table.action).size(); };
        road.misshapen = table.misshapen;
        road.action = table.action;
        road.settle = [this, action = table.action] {
            // Longer than any route's time-out and the send path's margin.
            advance(10 * 60);
            EXPECT_TRUE(waitForReplies());
            platform::RunLoop::main().pump();
            // A state before that a lagging copy serves alike proves nothing until the bound:
            // the person's days pass, start after start, until then.
            if (action->check().stateBeforeProves || store_action::unknownEntries(action).empty()) return;
            for (int start = 0; start < store_action::kBoundStarts; ++start) {
                advance(store_action::kBoundSeconds / store_action::kBoundStarts + 1);
                // What the lookups while the app ran asked meanwhile is answered before the start.
                EXPECT_TRUE(waitForReplies());
                platform::RunLoop::main().pump();
                store_action::signedIn(MVTAccount::sharedInstance().userId().value_or(""));
                EXPECT_TRUE(waitForReplies());
                platform::RunLoop::main().pump();
            }
        };
        checkLookupMoment(moment, road);
        checkNothingOutsideTheSendPath(*table.action);
    }
};

// A table test over a store's actions: the row and the moment of each case of
// INSTANTIATE_TEST_SUITE_P over lookupRows(rows()) and the lookup moments.
template <class Row, const std::vector<Row>& (*rows)()>
class StoreLookupTest : public StoreActionTest, public testing::WithParamInterface<LookupCase> {
protected:
    const Row& row() const { return rows()[std::get<0>(GetParam())]; }
    LookupMoment moment() const { return std::get<1>(GetParam()); }
};

}  // namespace testing_support
