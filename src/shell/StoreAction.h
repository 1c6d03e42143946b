#pragma once

// One action of a store on its way to the service, the way every store sends one: refused
// while the same action on the same item is on its way (a send control takes one tap until
// its outcome), sent once for the session it was taken in, and ended by exactly one outcome.
// A reply that never came (it left, and the service may have acted) is never answered by
// sending the action again: the store asks the service what it now holds with a read route
// and tells that instead.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

#include "platform/Values.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// How an action ended, for the screen that took it.
struct StoreOutcome {
    enum class Kind {
        Done,     // the service acted (or, after a lost reply, is seen to have acted)
        Refused,  // the service said no; `message` is its reason when it gave one
        Failed,   // no answer of the route's kind, and nothing could tell; `failure` says what is known
    };
    Kind kind = Kind::Failed;
    std::string message;
    RequestFailure failure = RequestFailure::NoReply;
    platform::Json reply;   // the service's answer, when one came
    platform::Json fields;  // what changed, as the store published it
    // The user the action was sent for is still signed in: what it shows may be shown.
    bool current = true;

    bool done() const { return kind == Kind::Done; }
};

namespace store_action {

using Done = std::function<void(const StoreOutcome& outcome)>;
// Tells the outcome: ends the action, then tells `done`.
using Finish = std::function<void(StoreOutcome outcome)>;
// The service answered as the route answers: the store reads the reply, applies its effects
// for `session` and finishes.
using Answered = std::function<void(const ActionSession& session, const ServiceReply& reply, Finish finish)>;
// The reply never came (RequestFailure::NoReply or NotTheReply): the store asks the service
// what it holds now, applies what it finds and finishes. Without a lookup the action ends
// as failed.
using LookUp = std::function<void(const ActionSession& session, Finish finish)>;

// Sends `route` with `values` and `param` for the signed-in user under `key` ("star 42").
// False, and nothing sent, while `key` is on its way in `running`, without an address or
// without a network; `done` is then not told.
bool send(ActionsInFlight& running, const std::string& key, const Route& route,
          std::initializer_list<platform::Json> values, const platform::Json& param, const SendOptions& options,
          Answered answered, LookUp lookUp, Done done);
// The same to the address `url` of `route` (its "%@" places filled, and a query the route
// takes in its address).
bool send(ActionsInFlight& running, const std::string& key, const Route& route, const std::string& url,
          const platform::Json& param, const SendOptions& options, Answered answered, LookUp lookUp, Done done);

// Reads `route` for a lookup: `told` hears the reply, or nothing when none of the route's
// kind came.
void read(const Route& route, std::initializer_list<platform::Json> values, const platform::Json& param,
          std::function<void(const platform::Json* reply)> told);

// Reads the pages of a list route (the parameter `pageKey` from 1, `limit` rows a page) until
// `found` says a row is the one looked for, a page is shorter than `limit`, or `maxPages` have
// been read. `told` hears the row found (null when the list ended without it) and whether the
// list could be read to its end or to the row; false when a page failed.
void findInPages(const Route& route, std::initializer_list<platform::Json> values, platform::Json param,
                 const std::string& pageKey, int limit, int maxPages,
                 std::function<bool(const platform::Json& row)> found,
                 std::function<void(bool read, const platform::Json* row)> told);

// The ids of a text that joins them with "," ("2004,2005"), in order, empty ones left out.
std::vector<std::string> idsOf(const std::string& joined);
// The signed-in user's id; "" when nobody is signed in.
std::string signedInUserId();

// An outcome of `kind` for `session`.
StoreOutcome outcome(StoreOutcome::Kind kind, const ActionSession& session, platform::Json fields = nullptr);
// The service refused: its reply and its reason.
StoreOutcome refusal(const ActionSession& session, const ServiceReply& reply);

}  // namespace store_action
