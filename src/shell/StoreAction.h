#pragma once

// The one way an action goes to the service. Every request to a route that changes the
// service is sent here and nowhere else (the route policy refuses one that is not, see
// installSendPathGuard):
//   - refused while the same action on the same item is on its way (a control takes one
//     tap until its outcome);
//   - written to the journal (a table of the local database, under its user) before a byte
//     leaves, with an exact record of what identifies its result on the service: what went
//     on the wire and, where the action makes something new, the newest id of the list its
//     lookup reads, read just before the send. Nothing is sent when the entry cannot be
//     written (a full disk), and the disk's message shows;
//   - sent once, for the session it was taken in;
//   - ended by exactly one outcome: done, refused (with the service's reason), not sent
//     (and why), or unknown.
// A reply that never came is answered by a lookup, never by sending again: after a lost
// reply only an item newer than the recorded id that matches every recorded field is the
// action's result. None: not done. Two, or a lookup that fails: unknown. An unknown entry
// is kept and looked up again at the next start, sign-in and pull; sending the same action
// on the same item again (every resend control) looks it up first and sends only when the
// lookup says the service has not got it. A lookup that a newer action on the same item
// overtook applies nothing.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

#include "platform/Values.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// How an action ended, for the screen that took it and for its store.
struct StoreOutcome {
    enum class Kind {
        Done,     // the service acted (or, after a lost reply, is seen to have acted)
        Refused,  // the service said no; `message` is its reason when it gave one
        NotSent,  // the service has not got it; `why` says why
        Unknown,  // it left, and nothing could tell yet whether the service acted: kept and
                  // looked up again later, never sent again by itself
    };
    enum class Why {
        None,
        OnItsWay,   // the same action on the same item is on its way
        NoNetwork,  // it never left (no network, no connection)
        NoAddress,  // no request can be made of what was given
        NoRoom,     // its journal entry could not be written (a full or failing disk)
        NotTaken,   // its reply was lost, and the service is seen not to hold it
    };
    Kind kind = Kind::NotSent;
    Why why = Why::None;
    std::string message;
    // What is known of the request when it did not bring its reply.
    RequestFailure failure = RequestFailure::NotSent;
    platform::Json reply;   // the service's answer, when one came
    platform::Json fields;  // what changed, as the store published it
    // The user the action was sent for is still signed in: what it shows may be shown.
    bool current = true;
    // Refused: the item is gone from the service (its store has taken it out).
    bool gone = false;
    // Done: the service had it already (a second praise).
    bool already = false;

    bool done() const { return kind == Kind::Done; }
    bool unknown() const { return kind == Kind::Unknown; }
    bool notSent() const { return kind == Kind::NotSent; }
};

namespace store_action {

// An action of the journal: on its way, or one whose outcome is not yet known.
struct Entry {
    std::string key;  // "<store> <action> <item> <user>"
    std::string store;
    std::string action;
    std::string item;
    std::string userId;
    // What identifies the action's result on the service, as the store wrote it: "wire" (what
    // went on the wire), "baseline" (the newest id of the lookup's list before the send,
    // null when it could not be read), "parts" (a form's parts as sent: each one's "name"
    // and its "text" or its file's "size"), "before" (a toggle's state before), and what
    // else the store's lookup needs.
    platform::Json record = platform::Json::object();
    bool unknown = false;  // its reply was lost and no lookup could tell yet

    const platform::Json& wire() const;
    // The recorded newest id before the send; nothing when none was read.
    std::optional<long long> baseline() const;
};

using Done = std::function<void(const StoreOutcome& outcome)>;
// Ends an action with its outcome.
using Finish = std::function<void(StoreOutcome outcome)>;

// A lookup's part of an entry: the session it applies to and whether it was overtaken.
struct Lookup {
    ActionSession session;
    Entry entry;
    // True once a newer action on the same item began: the lookup must apply nothing then
    // (the newer action's own outcome tells).
    std::function<bool()> overtaken;
};

// One kind of action a store sends, declared once (a static of its store): every sender of
// a route that changes the service is one of these, and each has its row in the fault table.
class Action {
public:
    // The service answered as the route answers: the store reads the reply, applies its
    // effects for the session and finishes with Done or Refused.
    using Answered = std::function<void(const ActionSession& session, const ServiceReply& reply, Finish finish)>;
    // After a lost reply, and for an entry left from an earlier run or still unknown: asks
    // the service what it holds and finishes with Done (its effects applied, unless
    // overtaken), NotSent/NotTaken, or Unknown (the lookup failed, was refused, cut short or
    // malformed, or two items matched).
    using LookUp = std::function<void(const Lookup& lookup, Finish finish)>;
    // Reads the newest id of the list the lookup will read; told null when it cannot.
    using Baseline = std::function<void(const ActionSession& session, const Entry& entry,
                                        std::function<void(platform::Json newest)> told)>;
    // An outcome found by a later lookup, with no screen waiting for it (a queue takes it up).
    using Later = std::function<void(const ActionSession& session, const Entry& entry, const StoreOutcome& outcome)>;

    Action(std::string store, std::string name, const Route& route, LookUp lookUp, Baseline baseline = {},
           Later later = {});
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    const std::string& store() const { return store_; }
    const std::string& name() const { return name_; }
    const Route& route() const { return route_; }
    // "<store> <name>"
    std::string title() const { return store_ + " " + name_; }
    // False for an action nothing the service lists can tell the result of: its outcome,
    // once its reply is lost, stays unknown.
    bool canLookUp() const { return static_cast<bool>(lookUp_); }

    // Every action declared in the program.
    static const std::vector<const Action*>& all();
    static const Action* named(const std::string& store, const std::string& name);

private:
    friend struct Sending;
    friend void lookUpAgain(const std::string& userId);
    std::string store_;
    std::string name_;
    const Route& route_;
    LookUp lookUp_;
    Baseline baseline_;
    Later later_;
};

// What one send of an action carries.
struct Request {
    // The item the action is on (a post's id, a new post's own id): with the action and the
    // user it names the action in flight and in the journal.
    std::string item;
    // The route's address: its "%@" places filled by `values`, or `url` when given.
    std::vector<platform::Json> values;
    std::string url;
    platform::Json param;
    SendOptions options;
    // The exact record (see Entry::record); "wire" should hold what the request carries that
    // identifies its result.
    platform::Json record = platform::Json::object();
    // The user it is sent for (a queued post's author); the signed-in user when empty.
    std::string userId;
};

// Sends `request` as `action` for the signed-in user and tells `done` exactly once (at once
// when it cannot go). When the journal holds the same action on the same item from before
// (a lost reply, an earlier run), that entry is looked up first: the request goes only when
// the service is seen not to hold it; otherwise its outcome is told.
void send(const Action& action, Request request, Action::Answered answered, Done done);

// True while `action` on `item` of the signed-in user (or of `userId`) is on its way (or
// looked up first).
bool onItsWay(const Action& action, const std::string& item, const std::string& userId = "");
// The send of `action` on `item` for `userId` that is on its way stops waiting for its reply
// (a caller's watchdog saw no data move for too long): the request is cancelled and, since
// it left, the service is asked what it holds, as after a lost reply. False when no such
// send is waiting for its reply.
bool giveUp(const Action& action, const std::string& item, const std::string& userId);

// The user's journal entries of an earlier run, and those whose outcome is unknown, looked
// up again (next start, sign-in, pull); each found outcome goes to its action's Later. An
// entry on its way, or already being looked up, is left be. "" names the entries of actions
// taken while nobody was signed in (a registration): looked up at every start, signed in or
// not, and after every sign-in.
void lookUpAgain(const std::string& userId);

// What a store takes up of its own for a user as that user is signed in: the queue it keeps
// stored (a post, a lesson, an upload that a quit or a switch cut short). One a store, set
// as the program starts; an empty one takes the store's away.
using Resumer = std::function<void(const std::string& userId)>;
void setResumer(const std::string& store, Resumer resume);
// `userId` is signed in (at the start, or after a switch of accounts): the journal an
// earlier version kept in the defaults moves into the database (its entries are kept, and
// looked up with the others), every store's resumer takes up that user's queue, and the
// user's entries are looked up again, with those taken while nobody was signed in. Nothing
// for nobody.
void signedIn(const std::string& userId);
// The signed-in user's entries of `action` (all actions when null) whose outcome is unknown.
std::vector<Entry> unknownEntries(const Action* action = nullptr);
// The journal entry of `action` on `item` for the signed-in user, when there is one.
std::optional<Entry> entryOf(const Action& action, const std::string& item);

// ---- Reading lists for a lookup --------------------------------------------------------

// A list a lookup reads, newest first: `route` with `values` and `param`, `limit` rows a
// page; a later page asks for the rows older than the last one read (`olderKey`: that row's
// id) or, with a `pageKey`, for the page of that number from 1.
struct ListQuery {
    const Route* route = nullptr;
    std::vector<platform::Json> values;
    platform::Json param = platform::Json::object();
    int limit = 15;
    int maxPages = 4;
    std::string olderKey = "maxIdNotIncludeSelf";
    std::string pageKey;
    // The rows are the reply's list at this key (a record that holds its page, {"list": [...]});
    // empty: the reply is the list.
    std::string rowsKey;
    // findInPages: every row is a record with an id, and a page with any other row is not
    // read (a row's absence from such a page says nothing).
    bool rowsHaveIds = false;
};
// The rows of the list newer than the baseline that match, read page by page until a row at
// or below the baseline, a short page, or `maxPages`. Told Done with the one row when a
// baseline was known, NotSent (not taken) when none matched and the walk reached the
// baseline or the list's end, and Unknown otherwise: two matched, one matched with no
// baseline to tell it from an earlier one, a page failed or was no list of rows with ids,
// or the walk stopped before the baseline.
struct Found {
    StoreOutcome::Kind kind = StoreOutcome::Kind::Unknown;
    platform::Json row;  // the one row that matched
};
void findNewer(ListQuery query, std::optional<long long> baseline, std::function<bool(const platform::Json& row)> matches,
               std::function<void(const Found& found)> told);
// The newest id of a list's first page (the rows' "id"), for a Baseline: null when the page
// could not be read, 0 when the list is empty.
void newestId(const ListQuery& query, std::function<void(platform::Json newest)> told);
// Reads the pages of the list until `found` says a row is the one looked for, a page is
// shorter than the limit, or `maxPages` have been read. `told` hears the row found (null
// when the list ended without it) and whether the list could be read to its end or to the
// row: false when a page failed, was no list, or the pages ran out first.
void findInPages(ListQuery query, std::function<bool(const platform::Json& row)> found,
                 std::function<void(bool read, const platform::Json* row)> told);
// A row's "id" as a number; nothing when it is none.
std::optional<long long> numericId(const platform::Json& row);

// Reads `route` for a lookup: `told` hears the reply, or nothing when none of the route's
// kind came.
void read(const Route& route, std::initializer_list<platform::Json> values, const platform::Json& param,
          std::function<void(const platform::Json* reply)> told);

// ---- Outcomes ---------------------------------------------------------------------------

// An outcome of `kind` for `session`.
StoreOutcome outcome(StoreOutcome::Kind kind, const ActionSession& session, platform::Json fields = nullptr);
// The service refused: its reply and its reason.
StoreOutcome refusal(const ActionSession& session, const ServiceReply& reply);
// The lookup's two answers besides Done.
StoreOutcome notTaken(const ActionSession& session);
StoreOutcome unknown(const ActionSession& session);
// What an Answered finishes with when the reply is not of the route's kind (a list where a
// record belongs): it says nothing of what was done, and the action is looked up as after a
// lost reply.
StoreOutcome notTheReply(const ActionSession& session);

// Tells the person an outcome that is neither done nor a failure of the action itself, in
// the bottom banner, and answers true: no network, an outcome not yet known; a full disk
// (told as the send stopped) and an action already on its way tell nothing more. False for
// what the screen tells as the action's failure in its own words: a refusal, a request
// that could not be made, one the service is seen not to hold.
bool tellNotDone(const StoreOutcome& outcome);

// A new id for something being written (a comment, a post, a homework) until it is sent:
// the item of its actions, the same for every send of it, so that a second send after a
// failure looks the first one up before it goes.
std::string newDraftId();

// The draft of a form that sends what the person filled in: the same draft id while the same
// content is sent again (after a failure), a new one once anything in it changed.
class Draft {
public:
    // The draft id for sending `content` (its parts in order).
    const std::string& idFor(const std::vector<std::string>& content);
    const std::string& id() const { return id_; }
    // Sent and done: the next send is a new draft.
    void clear() { id_.clear(), content_.clear(); }

private:
    std::string id_;
    std::vector<std::string> content_;
};

// The ids of a text that joins them with "," ("2004,2005"), in order, empty ones left out.
std::vector<std::string> idsOf(const std::string& joined);
// The signed-in user's id; "" when nobody is signed in.
std::string signedInUserId();

// Tests: a process that quits forgets what it had on its way and what it was looking up.
void forgetForTests();

}  // namespace store_action

// The route policy's guard: a request to a route that changes the service is refused (it
// never leaves) unless it comes through store_action::send, and is named among
// requestsOutsideTheSendPath. Installed once, before main, and enforced from the start.
// A test of the sample service or of the link itself, which sends such routes as bare
// requests, turns `enforced` off: the guard then only names them and lets them go.
void installSendPathGuard();
void setSendPathEnforced(bool enforced);
// The changing requests the guard refused in this process ("METHOD path"), for tests.
std::vector<std::string> requestsOutsideTheSendPath();
void clearRequestsOutsideTheSendPath();
