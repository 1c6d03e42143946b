#pragma once

// The one way an action goes to the service. Every request to a route that changes the
// service is sent here and nowhere else (the route policy refuses one that is not, see
// installSendPathGuard).
//
// An action is what it sends. Its journal entry is named by its store, its action, the item
// it is on, its user AND a fingerprint of what goes on the wire (the method, the address,
// the parameters, each part of a form: its name and text, or its file's size and a digest
// of its bytes). So:
//   - the same action on the same item with the same fingerprint while it is on its way is
//     refused (a second tap); one whose outcome is unknown is looked up first and sent only
//     when the service is seen not to hold it;
//   - other content while an earlier entry of that action and item is pending is a new
//     action: the earlier is settled first (on its way: its outcome is awaited; unknown: it
//     is looked up, its outcome applied and told through its action's Later), then the new
//     one goes with its own entry. The new request is never ended with the earlier's outcome;
//   - a toggle (Check::toggle): a new tap while an earlier one is pending is the person's new
//     wish: once the earlier settled, it is sent when it asks for the other state than the
//     service now has, and told done when the service has that state already. While the
//     earlier stays unknown the tap is told unknown, and its wish waits (in this run) for the
//     earlier to settle, then goes as it must: never swallowed.
//
// Before a byte leaves, the entry is written to the journal (a table of the local database,
// under its user) with what identifies its result; nothing is sent when it cannot be written
// (a full disk, a file another program holds: what kept it shows). An action whose proof is
// a new row reads its baseline first (the newest id of the list that would show the row): when
// that read fails,
// nothing is sent and the network's failure is told. The request is sent once, for the
// session it was taken in, and ended by exactly one outcome: done, refused (with the
// service's reason), not sent (and why), or unknown.
//
// Know, never guess. A reply that never came (lost, timed out, a quit on the way) is answered
// by a lookup, never by sending again: after an unknown, nothing goes again without the
// person's tap. A lookup only reads (a Reader hands back what it read
// and whether the read was whole); one rule here decides, by the action's kind of proof (see
// judge):
//   - a new row: done is exactly one row newer than the baseline that shows every recorded
//     field and is no other entry's result (as many as the action makes, for one that makes
//     several: Request::rows); not taken is a whole read that reaches back to the baseline
//     (holds its row or an older one) with none; anything else (two, a row missing a compared
//     field, an empty page, a page that stops short of the baseline) is unknown;
//   - gone: done is a whole read that covers the item (a row older than it read, or the whole
//     list holding other rows: Read::wholeList; every item, for a removal of several:
//     Request::targets) and lacks it; an empty page covers the item only when the list held
//     nothing else at the send (Request::heldOthers), and nothing for an entry that did not
//     record it; not taken is every one of them present in a whole read;
//     a refusal of any wording proves nothing;
//   - a state: done is the state read equal to the one asked for; not taken is the state
//     before (a state whose before was never known is never not taken); anything else (a
//     null, "<null>" or missing field) is unknown. An action whose Check has a baseline reads
//     the state before from the service just before it goes (and does not go when it cannot).
// A read that is not whole (a refusal, an error page, a cut or malformed body, rows without
// ids, a walk that stops before it reaches what it must) is unknown. Fields are compared as
// the service keeps them (sameField). Not taken is only concluded once the service can no
// longer be acting on the request: until the settle time has passed since it left (its
// time-out plus kSettleMargin, on the app's clock) without any answer, such a verdict is
// unknown for now: the entry is kept and looked up again once that time has passed (its
// time-out counted once, from when it left).
//
// An unknown entry is kept and looked up again while the app runs (a timer, first once the
// service can no longer be acting on it, then with growing pauses), and at starts, sign-ins
// and pulls; once it has stayed unknown through kBoundStarts starts and kBoundSeconds since it
// was sent, the person is told, in the action's own words (Offer), that it may already have
// been sent, and chooses: send it again, or let it go. Sending again asks the service first:
// done is told as done, a proven "not taken" goes, and when nothing can tell the person is
// asked once more, knowing it may go twice. A "not taken" found later, with no screen waiting
// to tell it, keeps the entry (and the files it kept) for the person: told in its place (the
// row's mark, the box of unsent posts) or in an alert, and never sent or looked up by itself. An entry that ends done keeps its
// result's id for a while (a table beside the journal), so that other lookups leave it out;
// a delete by the person of an item that is an unknown entry's result settles that entry as
// done.
//
// Declaring an action (a static of its store; every one has its row in the fault table):
//
//   const Action comment("posts", "comment", routes::postComment, Proof::NewRow,
//                        Check{.baseline = ..., .read = ..., .project = ..., .list = ..., .applied = ...},
//                        later, offer);
//
// and sending it with a Request whose `expect` (new row), `asked`/`before` (state) or
// `target`/`removed` (gone) say what proves its result. The actions on posts
// (src/details/PostPraise.cpp, PostComments.cpp, PostDelete.cpp, PostForward.cpp, PostVotes.cpp)
// and the queue of posts (src/composer/PostQueue.cpp) show every kind whole. An action nothing the service shows can prove (an application waiting for
// approval) is declared without a proof: once its reply is lost its outcome stays unknown,
// kept, and it is never sent again by itself.

#include "store/ServiceRequest.h"
#include "store/Store.h"

#include "platform/Values.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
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
        OnItsWay,    // the same action on the same item, with the same content, is on its way
        NoNetwork,   // it never left (no network, no connection)
        NoAddress,   // no request can be made of what was given
        NoRoom,      // its journal entry could not be written (another program's lock, a full or failing disk)
        NotTaken,    // its reply was lost, and the service is seen not to hold it
        NoBaseline,  // what would prove its result could not be read before it: not sent
        WrittenOver, // a state the person set again since, done, is what the service holds:
                     // whatever came of this one, nothing of it shows (nothing to tell)
    };
    Kind kind = Kind::NotSent;
    Why why = Why::None;
    std::string message;
    // What is known of the request when it did not bring its reply.
    RequestFailure failure = RequestFailure::NotSent;
    platform::Json reply;   // the service's answer, when one came
    platform::Json fields;  // what changed, as the store published it
    // Done: the id of what the action made on the service (a new row), when known. An
    // Answered sets it from the reply; a lookup from the row it found.
    std::string result;
    // The user the action was sent for is still signed in: what it shows may be shown.
    bool current = true;
    // Refused: the item is gone from the service (its store has taken it out).
    bool gone = false;
    // Done: the service had it already (a second praise).
    bool already = false;

    bool done() const { return kind == Kind::Done; }
    bool unknown() const { return kind == Kind::Unknown; }
    bool notSent() const { return kind == Kind::NotSent; }
    // No request could be made of what was given (an id that is no path segment): nothing left.
    bool noAddress() const { return kind == Kind::NotSent && why == Why::NoAddress; }
};

namespace store_action {

// How long after a request left (its time-out counted in) the service may still be acting
// on it: until then a lookup may prove it done, but never not taken.
constexpr double kSettleMargin = 30;
// An unknown entry is handed to the person once it stayed unknown through this many starts
// and this long since it was sent.
constexpr int kBoundStarts = 3;
constexpr double kBoundSeconds = 24 * 60 * 60;
// A walk of a list for a lookup reads at most this many pages (then: unknown).
constexpr int kSafetyPages = 200;

// An action of the journal: on its way, or one whose outcome is not yet known.
struct Entry {
    std::string key;  // "<store> <action> <item> <user> <fingerprint>"
    std::string store;
    std::string action;
    std::string item;
    std::string userId;
    // What identifies the action's result on the service, as the send path and the store
    // wrote it: "fingerprint" (what went on the wire, digested), "wire" (what of it the store
    // reads), "parts" (a form's parts as sent: each one's "name" and its "text", or its file's
    // "size" and "digest"), "baseline" (the newest id of the list before the send), "expect"
    // (a new row's fields) and "rows" (how many it makes, when more than one), "sends" (how
    // many sends of that content it stands for, when a copy covers an earlier one), "asked" and
    // "before" (a state's), "target" or "targets", "removed" (what a delete takes away) and
    // "heldOthers" (whether its list held anything else), "left" (when the request left, on the app's clock), "settle"
    // (seconds after it left when the service can no longer be acting), and what else the
    // store needs.
    platform::Json record = platform::Json::object();
    bool unknown = false;  // its reply was lost and no lookup could tell yet
    // A later lookup proved the service never took it, after its outcome was not known (a
    // lost reply, a quit): kept, with what it carried, until the person sends it again or lets
    // it go. Never looked up or sent again by itself.
    bool notTaken = false;

    const platform::Json& wire() const;
    // The recorded newest id before the send; nothing when none was read.
    std::optional<long long> baseline() const;
    // How many sends of its content it stands for: 1, or more where a copy the person chose
    // to send again covers the earlier sends (coverEarlierSend).
    long long sends() const;
    std::string fingerprint() const;
    // When the service can no longer be acting on it (app clock): its settle time after it
    // left, or once the service answered it (in whatever form); 0 for an entry of a version
    // that did not record when it left.
    double settledAt() const;
    // It has stayed unknown through kBoundStarts starts and kBoundSeconds: the person chooses.
    bool pastTheBound() const;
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

// What proves an action's result.
enum class Proof {
    NewRow,  // something new (a comment, a post, a forward): its row in a list
    Gone,    // a delete: the item's absence from a list that covers it
    State,   // a setting or a toggle (a praise, a vote): the item's state
};

// What a reader read for a lookup.
struct Read {
    // Every page answered as the route answers (a list of records where a list belongs, the
    // item's record where one belongs), every row with an id, and the read went as far as it
    // set out to (back to the baseline or past the item, or the list's end). False for a
    // refusal of any wording, an error page, a cut or malformed body, a read stopped early.
    // Whole is not yet proof: what the rows cover decides (see judge).
    bool whole = false;
    // The rows read, newest first, as the route's record reader reads them (with their "id").
    platform::Json rows = platform::Json::array();
    // State: the item's record as read.
    platform::Json item;
    // The rows are the whole list, read to its end, in an order that is not its ids' (a list
    // the route gives at once, or walked to its end): an item's absence from such a read that
    // holds other rows covers it. False: a list newest first by id, which covers only what is
    // newer than its oldest row read.
    bool wholeList = false;
};

// Reads the route(s) an entry's result shows on and tells what it read, once. It decides
// nothing: the send path does (judge).
using Reader = std::function<void(const Lookup& lookup, std::function<void(Read read)> told)>;
// A row (or a state's record) as the action compares it: {field: value}, a field the row
// gives no value (missing, null, "<null>") as null.
using Project = std::function<platform::Json(const platform::Json& row)>;
// Reads the newest id of the list a new row's lookup will read; told null when it cannot.
using Baseline = std::function<void(const ActionSession& session, const Entry& entry,
                                    std::function<void(platform::Json newest)> told)>;

// How an action's result is proved. Every part but `applied` is needed for its proof. (Each
// member has its default written out, so that a designated initializer may leave any out.)
struct Check {
    // State: each send asks for one of two states (a praise given or taken back).
    bool toggle = false;
    // NewRow: the newest id of the list before the send (newestId of the reader's list).
    // State (not a toggle): the item's record as the service holds it before the send, which
    // `project` makes the state before (told null when it cannot be read).
    Baseline baseline = {};
    Reader read = {};
    Project project = {};
    // NewRow: the list its result shows in; Gone: the list the removed item was in (a new
    // row of another action's entry found there is settled by the removal). Results are kept
    // and left out per list. Empty for none.
    std::function<std::string(const Entry& entry)> list = {};
    // NewRow: the field by which a row of that list is named as a result, as the action's
    // reply names what it made (a photo by its picture's module id, not its own id).
    std::string resultField = "id";
    // A lookup found the action done (and nothing overtook it): the store applies its effects
    // for the session (the row found, the state read, or null for a removal) and tells what
    // changed (StoreOutcome::fields), once.
    std::function<void(const Lookup& lookup, const platform::Json& found, std::function<void(platform::Json fields)> told)>
        applied = {};
    // What an earlier version's entry of this action, once in today's names (see
    // store/EarlierJournal.h), still lacks for this lookup to prove it by (the state asked
    // for and the one before, the fields a new row is found by): given `record`, the whole
    // record. Applied once, as the entry is made today's. None: the record is whole as it is.
    std::function<platform::Json(const platform::Json& record)> earlier = {};
    // State: whether the state before, read again once the service can no longer be acting,
    // proves the action not taken. Not where the state carries no version, so that a copy of
    // the service that lags behind serves the state before just as it would were the send
    // never taken, and the action keeps nothing the person could send again on being told (a
    // new avatar): such a read leaves the outcome unknown, to be looked up again, until the
    // entry is past the bound, when no lag is still that long. A request the service answered
    // with a failure of its own (an error page) is proved not taken by it all the same.
    bool stateBeforeProves = true;
};

struct Offer;
// The Offer of a store that describes an entry with `Store::describe` and sends it again with
// `Store::shared().sendAgain`.
template <class Store>
Offer storeOffer();

// What the person is offered for an entry past the bound.
struct Offer {
    // A short description of the action in the app's words ("评论“补充一句”").
    std::function<std::string(const Entry& entry)> describe = {};
    // Sends again what the entry kept, as a new action; told as a send is.
    std::function<void(const Entry& entry, std::function<void(const StoreOutcome&)> done)> again = {};
    // What the store lets go of once the person lets it go (optional).
    std::function<void(const Entry& entry)> letGo = {};
    // The action's own screen offers the choice for this entry (a post kept in the box of
    // unsent posts): no alert. None, or false for the entry: an alert.
    std::function<bool(const Entry& entry)> inItsPlace = {};
    // The form's files (photos, a recording) are kept beside the journal while its entry
    // lasts, so that `again` can send them as they went (keptPartsOf). Without it only a form
    // of text parts can go again. Not for large documents: each is copied once more.
    bool keepsFiles = false;
    // The store itself keeps what went where the person sends it again (a chat's failed row
    // with its resend mark), and its Later tells it: a "not taken" found later settles the
    // entry as any outcome does, with nothing kept beside the journal.
    bool storeKeepsNotTaken = false;
};

template <class Store>
Offer storeOffer() {
    return Offer{.describe = [](const Entry& e) { return Store::describe(e); },
                 .again = [](const Entry& e, std::function<void(const StoreOutcome&)> done) {
                     Store::shared().sendAgain(e, std::move(done));
                 }};
}

// The Later of a store whose `settledLater` brings it and its screens to a late verdict.
template <class Store>
void storeLater(const ActionSession& session, const Entry& entry, const StoreOutcome& outcome) {
    Store::shared().settledLater(session, entry, outcome);
}

// One kind of action a store sends, declared once (a static of its store): every sender of
// a route that changes the service is one of these, and each has its row in the fault table.
class Action {
public:
    // The service answered as the route answers: the store reads the reply, applies its
    // effects for the session and finishes with Done (with the `result` it made, when the
    // reply names it) or Refused.
    using Answered = std::function<void(const ActionSession& session, const ServiceReply& reply, Finish finish)>;
    // An outcome found by a later lookup, with no screen waiting for it (a queue takes it up).
    using Later = std::function<void(const ActionSession& session, const Entry& entry, const StoreOutcome& outcome)>;

    // An action whose lookup is a reader, decided by `proof`.
    Action(std::string store, std::string name, const Route& route, Proof proof, Check check, Later later = {},
           Offer offer = {});
    // An action nothing the service shows can prove.
    Action(std::string store, std::string name, const Route& route);
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    const std::string& store() const { return store_; }
    const std::string& name() const { return name_; }
    const Route& route() const { return route_; }
    // "<store> <name>"
    std::string title() const { return store_ + " " + name_; }
    // False for an action nothing the service lists can tell the result of: its outcome,
    // once its reply is lost, stays unknown.
    bool canLookUp() const { return proof_ && static_cast<bool>(check_.read); }
    std::optional<Proof> proof() const { return proof_; }
    const Check& check() const { return check_; }
    const Offer& offer() const { return offer_; }
    bool toggle() const { return proof_ == Proof::State && check_.toggle; }

    // Every action declared in the program.
    static const std::vector<const Action*>& all();
    static const Action* named(const std::string& store, const std::string& name);

private:
    friend struct Sending;
    friend struct Looking;
    std::string store_;
    std::string name_;
    const Route& route_;
    std::optional<Proof> proof_;
    Check check_;
    Offer offer_;
    Later later_;
};

// An earlier entry of the same action on the same item and how it settled before a send of
// other content went.
struct Settled {
    Entry entry;
    StoreOutcome outcome;
};

// What one send of an action carries.
struct Request {
    // The item the action is on (a post's id, a new post's own id): with the action, the user
    // and the fingerprint it names the action in flight and in the journal.
    std::string item;
    // The route's address: its "%@" places filled by `values`, or `url` when given.
    std::vector<platform::Json> values;
    std::string url;
    platform::Json param;
    SendOptions options;
    // What the store keeps with the entry (see Entry::record); "wire" holds what of the
    // request its lookup reads.
    platform::Json record = platform::Json::object();
    // What proves the result, as the action's Project reads a row or the item:
    // NewRow: the fields the new row shows, and how many such rows the action makes (several
    // pictures uploaded at once: each a row of its own);
    platform::Json expect;
    int rows = 1;
    // State: the state asked for, and the state before (only the fields of `asked` count);
    platform::Json asked;
    platform::Json before;
    // Gone: the id whose absence proves it (the item when empty), or the ids of every item a
    // removal of several takes away (`targets`), and the item as it was listed, or the items
    // (an array) for a removal of several (a new row of another entry it was the result of is
    // settled by its removal).
    std::string target;
    std::vector<std::string> targets;
    platform::Json removed;
    // Gone: whether the list its lookup reads held anything besides what it removes, as the
    // store knew that list when the person asked (see othersListed). An empty read proves the
    // removal only of a list that held nothing else: a page lost or answered empty looks the
    // same as a list emptied by it. True unless the store knows the whole list.
    bool heldOthers = true;
    // The user it is sent for (a queued post's author); the signed-in user when empty.
    std::string userId;
    // Once what was pending of the same action on the same item with other content has
    // settled, just before this request goes: told those entries and their outcomes, the
    // store takes out of `param` and `record` what the service is now seen to hold (a test
    // sheet's answers an earlier send was found to have handed in). False: nothing is left
    // to send, and the action ends done without a request. What is left is what the action
    // is (its fingerprint): the same as an entry still pending is that entry's outcome.
    std::function<bool(const std::vector<Settled>& earlier, platform::Json& param, platform::Json& record)> revise;
};

// Gone: whether `listed`, the ids of the whole list a removal's lookup reads as its store
// holds it, names any besides what `request` removes (its targets, its target or its item):
// Request::heldOthers for a store that knows that list to its end. True as well when it
// lacks one of them (it is not that list as it stands).
bool othersListed(const Request& request, const std::vector<std::string>& listed);

// Sends `request` as `action` for the signed-in user (or request.userId) and tells `done`
// exactly once, never inside the call (see the top of this file for what goes when).
void send(const Action& action, Request request, Action::Answered answered, Done done);

// True while `action` on `item` of the signed-in user (or of `userId`) is on its way (or
// looked up first), whatever its content.
bool onItsWay(const Action& action, const std::string& item, const std::string& userId = "");
// The send of `action` on `item` for `userId` that is on its way stops waiting for its reply
// (a caller's watchdog saw no data move for too long): the request is cancelled and, since
// it left, the service is asked what it holds, as after a lost reply. False when no such
// send is waiting for its reply.
bool giveUp(const Action& action, const std::string& item, const std::string& userId);

// The user's journal entries of an earlier run, and those whose outcome is unknown, looked
// up again (a pull: each after its pause since its last lookup); each found outcome goes to
// its action's Later. An entry on its way, or already being looked up, is left be. ""
// names the entries of actions taken while nobody was signed in (a registration): looked up
// at every start, signed in or not, and after every sign-in.
void lookUpAgain(const std::string& userId);
// The app started: the entries of actions taken while nobody was signed in are looked up
// whatever their pause, and the start counts towards their bound (a sign-in later in the run
// looks them up again, counting no second start).
void started();

// What a store takes up of its own for a user as that user is signed in: the queue it keeps
// stored (a post, a lesson, an upload that a quit or a switch cut short). One a store, set
// as the program starts; an empty one takes the store's away.
using Resumer = std::function<void(const std::string& userId)>;
void setResumer(const std::string& store, Resumer resume);
// `userId` is signed in (at the start, or after a switch of accounts): the entries earlier
// versions left (in the defaults, or in the journal in their own shape) become today's
// actions' entries (store/EarlierJournal.h), every store's resumer takes up that user's
// queue, and every entry of the user is looked up again whatever its pause (a start counts
// towards the bound), with those taken while nobody was signed in; an earlier entry no
// action of today can look up is told to the person once. Nothing for nobody.
void signedIn(const std::string& userId);
// The signed-in user's entries of `action` (all actions when null) whose outcome is unknown.
std::vector<Entry> unknownEntries(const Action* action = nullptr);
// The newest journal entry of `action` on `item` for the signed-in user (or `userId`), when
// there is one, whatever its content.
std::optional<Entry> entryOf(const Action& action, const std::string& item, const std::string& userId = "");

// ---- An unknown that ends: the person's choice past the bound -----------------------------

// An action in the app's words for its Offer: `format`'s "%@" filled by the first words of
// `text`, or `plain` for an action without words (both keys of the string tables).
std::string inWords(const std::string& format, const std::string& plain, const std::string& text);
// The entry's form made again from what the journal kept of it: its text parts, and the files
// its action keeps (Offer::keepsFiles) read from their copies, each still of the size and
// digest that went. None when the entry kept no form, or a file of it is not kept (or no
// longer as it was).
std::function<void(platform::HttpMultipartForm& form)> keptPartsOf(const Entry& entry);
// The bytes of the entry's kept files, in the form's order (none when a part of it is not
// kept as it went): for a store that sends its files as something else (pictures).
std::optional<std::vector<std::string>> keptFilesOf(const Entry& entry);
// Tells `done` (on the next turn) that nothing went: nothing the entry kept can be sent again
// (what it kept is no longer there as it went, or it never kept what would go).
void cannotSendAgain(const Entry& entry, Done done);
// Sends what the entry kept again, as a new action of its Offer, told as a send: once the
// service is seen not to hold it (`askFirst`), or at once when the person chose so knowing it
// may go twice. Seen to hold it: settled done and told so. Nothing can tell: kept, and the
// person chooses again.
void sendAgain(const Entry& entry, Done done, bool askFirst = true);
// Drops the entry: nothing more is looked up or sent, and the store lets go of what it kept.
void letGo(const Entry& entry);
// A screen that tells the late outcome of its send of `item` itself (it was told unknown and
// stays open): while the token lives, a late "not taken" of the item is the screen's to tell.
std::shared_ptr<void> awaitLate(const std::string& item);

// The send a screen waits for once it was told unknown: its item, held with awaitLate.
class Awaited {
public:
    void await(const std::string& item) {
        item_ = item;
        token_ = awaitLate(item);
    }
    void clear() {
        item_.clear();
        token_.reset();
    }
    bool empty() const { return item_.empty(); }
    // Whether a late outcome of `item` is the one awaited.
    bool is(const std::string& item) const { return !item_.empty() && item_ == item; }

private:
    std::string item_;
    std::shared_ptr<void> token_;
};

// ---- The one rule ----------------------------------------------------------------------------

// What a lookup's read proves of an entry.
struct Verdict {
    StoreOutcome::Kind kind = StoreOutcome::Kind::Unknown;
    // Unknown only because the service may still be acting: looked up again once settled.
    bool forNow = false;
    // Done: the row found (NewRow: the newest, when the action makes several) or the state
    // read (State).
    platform::Json found;
    // Done, NewRow: every row found, newest first.
    platform::Json rows = platform::Json::array();
};
// The verdict of `read` for `entry` of an action proved by `proof` (with `project`), made
// `settled` (the service can no longer be acting) or not; `othersResults` are the ids of
// the list that are other entries' results, a row named by its `resultField`.
// `stateBeforeProves`: State, whether a read of the state before proves the action not taken
// (Check::stateBeforeProves).
Verdict judge(Proof proof, const Project& project, const Entry& entry, const Read& read, bool settled,
              const std::set<std::string>& othersResults, bool stateBeforeProves = true,
              const std::string& resultField = "id");
// A field as the service keeps it: its text, surrounding spaces and line ends taken off,
// line ends as "\n", and "&", "<", ">" unescaped. Both sides of a comparison go through it.
std::string sameField(const platform::Json& value);

// ---- Reading for a lookup ------------------------------------------------------------------

// A list a lookup reads, newest first: `route` with `values` and `param`, `limit` rows a
// page; a later page asks for the rows older than the last one read (`olderKey`: that row's
// id) or, with a `pageKey`, for the page of that number from 1.
struct ListQuery {
    const Route* route = nullptr;
    std::vector<platform::Json> values;
    platform::Json param = platform::Json::object();
    int limit = 15;
    std::string olderKey = "maxIdNotIncludeSelf";
    std::string pageKey;
    // A list paged by a cursor rather than by ids: a later page asks (`olderKey`) for the
    // rows after the last one read, named by this field of it (an announcement's
    // "rescourseId"). Empty: by the oldest id read, or by the page number.
    std::string cursorKey;
    // The rows are the reply's list at this key (a record that holds its page, {"list": [...]});
    // empty: the reply is the list.
    std::string rowsKey;
    // The page's number (from 1) is the route's last "%@" place, after `values` (a list
    // whose address names its page); `pageKey` and `olderKey` are not asked then.
    bool pageInAddress = false;
};
// Reads the list back from its newest row until a row at or below the entry's baseline, or
// its end (to its end for an entry without a baseline): whole when every page was a list of
// records with ids and it got there.
void readNewer(const ListQuery& query, const Entry& entry, std::function<void(Read read)> told);
// Reads the list back until the row of `id` or one older (numbers), or its end: whole when
// every page was a list of records with ids and it got there.
void readCovering(const ListQuery& query, const std::string& id, std::function<void(Read read)> told);
// Reads the whole list, to its end: whole when every page was a list of records with ids
// (a list whose order is not its ids', where only its end covers an item).
void readToItsEnd(const ListQuery& query, std::function<void(Read read)> told);
// Reads one item's record: whole when the reply is a record and no refusal; `item` holds it.
void readItem(const Route& route, std::vector<platform::Json> values, const platform::Json& param,
              std::function<void(Read read)> told);
// The newest id of a list's first page (the rows' "id"), for a Baseline: null when the page
// could not be read (no list, a row without an id), 0 when the list is empty.
void newestId(const ListQuery& query, std::function<void(platform::Json newest)> told);
// A row's "id" as a number; nothing when it is none.
std::optional<long long> numericId(const platform::Json& row);
// A value as a Project hands it over: null for none (missing, null, "<null>"), so that it
// proves nothing.
platform::Json valueOrNull(const platform::Json& value);

// Reads `route` for a lookup: `told` hears the reply, or nothing when none of the route's
// kind came.
void read(const Route& route, std::initializer_list<platform::Json> values, const platform::Json& param,
          std::function<void(const platform::Json* reply)> told);
// The same with `options` (a picture's bytes as plain text, a bound on their size): `told`
// hears the reply, or none and what is known of the failure (nothing when it never left).
void read(const Route& route, std::initializer_list<platform::Json> values, const platform::Json& param,
          const SendOptions& options,
          std::function<void(const ServiceReply* reply, const std::optional<RequestFailed>& failed)> told);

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
// the bottom banner, and answers true: no network, a baseline that could not be read, an
// outcome not yet known, the same action already on its way (its outcome not known yet);
// a full disk (told as the send stopped) and a state written over by a newer one the person
// set (told as that one ended) tell nothing more. False for what the screen tells as the
// action's failure in its own words: a refusal, a request that could not be made, one the
// service is seen not to hold.
bool tellNotDone(const StoreOutcome& outcome);

// A new id for something being made that has no id of its own yet (a chat message, a
// registration, an upload kept in a queue) until it is sent.
std::string newDraftId();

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
