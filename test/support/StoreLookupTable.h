#pragma once

// The moments of a store's action whose reply is lost, and what each must end in, for a
// table test over a store's actions against the sample service. The store asks the service
// what it holds, and only a well-formed answer decides: found once, done and applied; not
// there, not taken and nothing applied; a lookup that fails, is an error page (500 or 200),
// is cut short or has not the route's shape, or finds two copies of what was made: unknown,
// kept, nothing applied. Sent again after an unknown outcome, the first is looked up before
// anything goes, and the action goes only when the service has not got it.
//
// An action decided by the send path's one rule (a reader's) never concludes "not taken"
// while the service may still be acting on the lost request: right after it, such an
// outcome is unknown for now, kept, and nothing is sent again; once the service can no
// longer be acting (the road's `settle`), it is looked up again and found not taken.
//
// Header only: include it from a test program that links the shell (StoreOutcome).

#include "sample_service/SampleService.h"
#include "store/StoreAction.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace testing_support {

enum class LookupMoment {
    TakenReplyLost,             // the service acted, the connection closed before its reply
    NeverTaken,                 // the connection closed before the service acted
    LookupServerError,          // ... acted, and the lookup is answered by a 500 page
    LookupErrorPage,            // ... by a page with status 200
    LookupMisshapen,            // ... by JSON without what the lookup judges by
    LookupCutShort,             // ... by a reply that breaks off
    TwoCopies,                  // ... acted, and a second copy of what it made is there too
    AgainAfterUnknownTaken,     // unknown (acted, lookup failed), then sent again
    AgainAfterUnknownNotTaken,  // unknown (not acted, lookup failed), then sent again
};

inline const char* lookupMomentName(LookupMoment moment) {
    switch (moment) {
        case LookupMoment::TakenReplyLost: return "TakenReplyLost";
        case LookupMoment::NeverTaken: return "NeverTaken";
        case LookupMoment::LookupServerError: return "LookupServerError";
        case LookupMoment::LookupErrorPage: return "LookupErrorPage";
        case LookupMoment::LookupMisshapen: return "LookupMisshapen";
        case LookupMoment::LookupCutShort: return "LookupCutShort";
        case LookupMoment::TwoCopies: return "TwoCopies";
        case LookupMoment::AgainAfterUnknownTaken: return "AgainAfterUnknownTaken";
        case LookupMoment::AgainAfterUnknownNotTaken: return "AgainAfterUnknownNotTaken";
    }
    return "";
}

// Every moment but TwoCopies, which only an action that makes something new meets.
inline std::vector<LookupMoment> everyLookupMoment() {
    return {LookupMoment::TakenReplyLost,    LookupMoment::NeverTaken,      LookupMoment::LookupServerError,
            LookupMoment::LookupErrorPage,   LookupMoment::LookupMisshapen, LookupMoment::LookupCutShort,
            LookupMoment::AgainAfterUnknownTaken, LookupMoment::AgainAfterUnknownNotTaken};
}

// A request the service received for a route `pattern` ("services/norvo/pm/%@/send/%@").
inline bool requestTo(const sample_service::RecordedRequest& request, const char* method, const char* pattern) {
    std::string expression = std::string("/") + pattern;
    for (std::size_t at = expression.find("%@"); at != std::string::npos; at = expression.find("%@", at))
        expression.replace(at, 2, "[^/]+");
    return request.method == method && std::regex_match(request.path, std::regex(expression));
}

inline sample_service::Fault bodyFault(const std::string& text) {
    sample_service::Fault fault(sample_service::Fault::Outcome::Body);
    fault.body = text;
    return fault;
}

// The fault for an action's route such that, once the service is done with the action's
// request and before the app can hear of it, `lookupFault` goes on the lookup's route and
// `copy` makes a second copy of what it made: the lookup that follows meets them however
// slow the machine, and the baseline read before the send meets neither. Without
// `actionFault`, the route answers as itself.
inline std::optional<sample_service::Fault> armedForTheLookup(sample_service::SampleService& service,
                                                              std::optional<sample_service::Fault> actionFault,
                                                              std::string lookupMethod, std::string lookupPattern,
                                                              std::optional<sample_service::Fault> lookupFault,
                                                              std::function<void()> copy) {
    using sample_service::Fault;
    if (!lookupFault && !copy) return actionFault;
    if (!actionFault) actionFault = Fault(Fault::Outcome::Answer, 0, 1);
    actionFault->then = [held = &service, method = std::move(lookupMethod), pattern = std::move(lookupPattern),
                         lookupFault, copy = std::move(copy)] {
        if (lookupFault) held->setFault(method, pattern, *lookupFault);
        if (copy) copy();
    };
    return actionFault;
}

// One action of a store on the road of the table.
struct LookupRoad {
    // Takes the action (`again`: the same action on the same item once more) with a fault
    // on its route and, once its request reached the service, one on its lookup's route;
    // `copyMeanwhile` makes a second copy of what it made meanwhile. Its outcome.
    std::function<StoreOutcome(bool again, std::optional<sample_service::Fault> action,
                               std::optional<sample_service::Fault> lookup, bool copyMeanwhile)>
        take;
    std::function<bool()> applied;         // what a done action changes here has changed
    std::function<bool()> nothingApplied;  // nothing of it has
    std::function<std::size_t()> actionRequests;
    std::function<std::size_t()> unknownKept;  // the action's entries of unknown outcome
    std::string misshapen;                     // well-formed JSON of the lookup's route, without the fields it reads
    // The action, and the person's time passing until the service can no longer be acting
    // on what was sent, the lookups that go then answered. Not taken waits for that time for
    // every action a lookup can tell, whatever form its lookup has.
    const store_action::Action* action = nullptr;
    std::function<void()> settle;
    bool decidedByTheRule() const { return action && action->canLookUp() && settle; }
};

// The app's clock time once the service can no longer be acting on any entry of `action`
// whose outcome is not known.
inline double settledAtOf(const store_action::Action& action) {
    double at = 0;
    for (const auto& entry : store_action::unknownEntries(&action)) at = std::max(at, entry.settledAt());
    return at;
}

// A road's settle: the app's clock moved on (`advance`, by seconds) past the time the service
// could still be acting on `action`'s entries of unknown outcome, then `answered` waits for
// the lookups that go then.
inline std::function<void()> settleBy(const store_action::Action& action, std::function<void(double)> advance,
                                      std::function<void()> answered) {
    return [&action, advance, answered] {
        const double at = settledAtOf(action);
        if (at > platform::now()) advance(at - platform::now() + 1);
        answered();
    };
}

// No request to the action's route went around the send path (the route policy notes each).
inline void checkNothingOutsideTheSendPath(const store_action::Action& action) {
    const std::string sent = std::string(action.route().method) + " " + std::string(action.route().name);
    for (const auto& outside : requestsOutsideTheSendPath()) EXPECT_NE(outside, sent) << "sent outside the send path";
}

inline void checkLookupMoment(LookupMoment moment, const LookupRoad& road) {
    using sample_service::Fault;
    using Kind = StoreOutcome::Kind;
    const Fault actThenClose(Fault::Outcome::ActThenClose, 0, 1);
    const Fault closeBeforeActing(Fault::Outcome::CloseBeforeActing, 0, 1);
    switch (moment) {
        case LookupMoment::TakenReplyLost:
            EXPECT_EQ(road.take(false, actThenClose, std::nullopt, false).kind, Kind::Done);
            EXPECT_TRUE(road.applied());
            EXPECT_EQ(road.actionRequests(), 1u);
            EXPECT_EQ(road.unknownKept(), 0u);
            return;
        case LookupMoment::NeverTaken: {
            const StoreOutcome outcome = road.take(false, closeBeforeActing, std::nullopt, false);
            if (road.decidedByTheRule()) {
                // The service may still be acting: not known yet, kept, nothing sent again.
                EXPECT_EQ(outcome.kind, Kind::Unknown);
                EXPECT_EQ(road.unknownKept(), 1u) << "kept, to be looked up once the service is done";
                road.settle();
            } else {
                EXPECT_EQ(outcome.kind, Kind::NotSent);
                EXPECT_EQ(outcome.why, StoreOutcome::Why::NotTaken);
            }
            EXPECT_TRUE(road.nothingApplied());
            EXPECT_EQ(road.actionRequests(), 1u);
            EXPECT_EQ(road.unknownKept(), 0u) << "seen not taken once the service was done";
            return;
        }
        case LookupMoment::LookupServerError:
        case LookupMoment::LookupErrorPage:
        case LookupMoment::LookupMisshapen:
        case LookupMoment::LookupCutShort:
        case LookupMoment::TwoCopies: {
            std::optional<Fault> lookup;
            if (moment == LookupMoment::LookupServerError) lookup = Fault(Fault::Outcome::ServerError);
            if (moment == LookupMoment::LookupErrorPage) lookup = bodyFault("<html><body><h1>出错了</h1></body></html>");
            if (moment == LookupMoment::LookupMisshapen) lookup = bodyFault(road.misshapen);
            if (moment == LookupMoment::LookupCutShort) lookup = Fault(Fault::Outcome::CutShort);
            EXPECT_EQ(road.take(false, actThenClose, lookup, moment == LookupMoment::TwoCopies).kind, Kind::Unknown);
            EXPECT_TRUE(road.nothingApplied()) << "nothing applied";
            EXPECT_EQ(road.unknownKept(), 1u) << "kept, to be looked up again";
            return;
        }
        case LookupMoment::AgainAfterUnknownTaken:
        case LookupMoment::AgainAfterUnknownNotTaken: {
            const bool taken = moment == LookupMoment::AgainAfterUnknownTaken;
            ASSERT_EQ(road.take(false, taken ? actThenClose : closeBeforeActing, Fault(Fault::Outcome::ServerError), false)
                          .kind,
                      Kind::Unknown);
            if (!taken && road.decidedByTheRule()) {
                // Sent again at once: the service may still be acting on the first, so
                // nothing goes and the outcome stays unknown.
                EXPECT_EQ(road.take(true, std::nullopt, std::nullopt, false).kind, Kind::Unknown);
                EXPECT_EQ(road.actionRequests(), 1u) << "sent again while the first may still be acted on";
                EXPECT_TRUE(road.nothingApplied());
                road.settle();
                EXPECT_EQ(road.unknownKept(), 0u) << "seen not taken once the service was done";
            }
            EXPECT_EQ(road.take(true, std::nullopt, std::nullopt, false).kind, Kind::Done);
            // Found, it is not sent a second time; not taken, it goes now, once.
            EXPECT_EQ(road.actionRequests(), taken ? 1u : 2u);
            EXPECT_TRUE(road.applied());
            EXPECT_EQ(road.unknownKept(), 0u);
            return;
        }
    }
}

// The rows of a table (each with `name` and, for an action that makes something new,
// `secondCopy`): all of them, or those that make something new.
template <class Row>
std::vector<std::size_t> lookupRows(const std::vector<Row>& rows, bool makingNew) {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!makingNew || rows[i].secondCopy) indexes.push_back(i);
    return indexes;
}

using LookupCase = std::tuple<std::size_t, LookupMoment>;

// "<row>_<moment>", the name of a case of the table.
template <class Row>
std::string lookupCaseName(const std::vector<Row>& rows, const testing::TestParamInfo<LookupCase>& info) {
    return std::string(rows[std::get<0>(info.param)].name) + "_" + lookupMomentName(std::get<1>(info.param));
}

}  // namespace testing_support
