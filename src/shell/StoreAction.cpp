#include "shell/StoreAction.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "shell/NetworkBanner.h"

#include "platform/Clock.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

using namespace platform;

namespace store_action {

namespace {

std::vector<const Action*>& registry() {
    static std::vector<const Action*> actions;
    return actions;
}

// Main thread: the actions on their way (and entries being looked up before a resend), and
// the entries a later lookup is asking after, by entry key.
std::set<std::string>& onTheirWay() {
    static std::set<std::string> keys;
    return keys;
}
std::set<std::string>& beingLookedUp() {
    static std::set<std::string> keys;
    return keys;
}
// How many actions began on each entry key: a lookup that began before the latest of them
// was overtaken.
std::map<std::string, unsigned long long>& generations() {
    static std::map<std::string, unsigned long long> counts;
    return counts;
}

std::string entryKey(const std::string& store, const std::string& action, const std::string& item,
                     const std::string& userId) {
    return store + " " + action + " " + item + " " + userId;
}

std::string urlOf(const Route& route, const std::vector<Json>& values) {
    switch (values.size()) {
        case 0: return route.url({});
        case 1: return route.url({values[0]});
        case 2: return route.url({values[0], values[1]});
        case 3: return route.url({values[0], values[1], values[2]});
        default: return route.url({values[0], values[1], values[2], values[3]});
    }
}

long long systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Json entryJson(const Entry& entry) {
    return {{"key", entry.key},
            {"user", entry.userId},
            {"store", entry.store},
            {"action", entry.action},
            {"item", entry.item},
            {"state", entry.unknown ? "unknown" : "sending"},
            {"record", entry.record},
            {"began", systemSeconds()}};
}

Entry entryOfJson(const Json& stored) {
    Entry entry;
    entry.key = textOf(stored, "key");
    entry.userId = textOf(stored, "user");
    entry.store = textOf(stored, "store");
    entry.action = textOf(stored, "action");
    entry.item = textOf(stored, "item");
    entry.unknown = textOf(stored, "state") == "unknown";
    const Json& record = valueFor(stored, "record");
    entry.record = record.is_object() ? record : Json::object();
    return entry;
}

// The entry as its outcome leaves it: gone once the outcome is known, kept as unknown
// otherwise.
void settle(Entry& entry, const StoreOutcome& told) {
    if (told.kind == StoreOutcome::Kind::Unknown) {
        entry.unknown = true;
        if (!MVTtirraDataBase::updateJournalEntry(entry.key, "unknown", entry.record))
            logText("journal: the unknown outcome of " + entry.key + " could not be noted");
        return;
    }
    MVTtirraDataBase::deleteJournalEntry(entry.key);
}

std::function<bool()> overtakenAfter(const std::string& key) {
    const unsigned long long now = generations()[key];
    return [key, now] { return generations()[key] != now; };
}

StoreOutcome notSent(const ActionSession& session, StoreOutcome::Why why,
                     RequestFailure failure = RequestFailure::NotSent) {
    StoreOutcome told = outcome(StoreOutcome::Kind::NotSent, session);
    told.why = why;
    told.failure = failure;
    return told;
}

}  // namespace

const Json& Entry::wire() const { return valueFor(record, "wire"); }

std::optional<long long> Entry::baseline() const { return idNumberOf(valueFor(record, "baseline")); }

Action::Action(std::string store, std::string name, const Route& route, LookUp lookUp, Baseline baseline, Later later)
    : store_(std::move(store)),
      name_(std::move(name)),
      route_(route),
      lookUp_(std::move(lookUp)),
      baseline_(std::move(baseline)),
      later_(std::move(later)) {
    registry().push_back(this);
}

const std::vector<const Action*>& Action::all() { return registry(); }

const Action* Action::named(const std::string& store, const std::string& name) {
    for (const Action* action : registry())
        if (action->store() == store && action->name() == name) return action;
    return nullptr;
}

struct Sending;

namespace {
// The sends whose request is on the wire, by entry key (main thread).
std::map<std::string, std::weak_ptr<Sending>>& waitingSends() {
    static std::map<std::string, std::weak_ptr<Sending>> sends;
    return sends;
}
}  // namespace

// One send of an action, from its first step to its outcome.
struct Sending : std::enable_shared_from_this<Sending> {
    const Action& action;
    ActionSession session;
    Entry entry;
    std::string url;
    Json param;
    SendOptions options;
    Action::Answered answered;
    Done done;
    bool finished = false;
    ServiceRequest request;  // while it waits for its reply

    Sending(const Action& a, ActionSession s, Entry e, std::string u, Json p, SendOptions o, Action::Answered an, Done d)
        : action(a), session(std::move(s)), entry(std::move(e)), url(std::move(u)), param(std::move(p)),
          options(std::move(o)), answered(std::move(an)), done(std::move(d)) {}

    // Tells the outcome once; the entry is settled and the action leaves the ones on their way.
    void finish(StoreOutcome told, bool journaled) {
        if (finished) return;
        finished = true;
        waitingSends().erase(entry.key);
        if (journaled) settle(entry, told);
        onTheirWay().erase(entry.key);
        told.current = session.current();
        if (done) done(told);
    }

    void begin(const std::optional<Entry>& earlier) {
        if (!earlier) return readBaseline();
        // The same action on the same item is in the journal already (its reply was lost, or
        // an earlier run never heard it): the service is asked first.
        auto self = shared_from_this();
        if (!action.lookUp_) return finish(store_action::unknown(session), false);
        const std::string key = earlier->key;
        action.lookUp_(Lookup{session, *earlier, overtakenAfter(key)}, [self, earlier](StoreOutcome told) {
            Entry held = *earlier;
            if (told.kind == StoreOutcome::Kind::NotSent) {
                // Not on the service: the earlier entry goes, and this send goes out.
                MVTtirraDataBase::deleteJournalEntry(held.key);
                return self->readBaseline();
            }
            settle(held, told);
            self->finish(std::move(told), false);
        });
    }

    void readBaseline() {
        if (!action.baseline_) return go();
        auto self = shared_from_this();
        action.baseline_(session, entry, [self](Json newest) {
            self->entry.record["baseline"] = std::move(newest);
            self->go();
        });
    }

    void go() {
        if (!MVTPublicMethod::connectedToNetwork()) return finish(notSent(session, StoreOutcome::Why::NoNetwork), false);
        // On disk before it goes: a quit before the outcome leaves it to be looked up.
        entry.unknown = false;
        if (!MVTtirraDataBase::insertJournalEntry(entryJson(entry))) {
            shell::showNetworkMessage(shell::NetworkMessageDiskFull);
            return finish(notSent(session, StoreOutcome::Why::NoRoom), false);
        }
        auto self = shared_from_this();
        SendOptions sendOptions = options;
        sendOptions.sentBy = &action;
        auto sent = sendService(
            std::string(action.route().method), url, param, sendOptions,
            [self](const ServiceReply& reply) {
                waitingSends().erase(self->entry.key);
                self->answered(self->session, reply, [self](StoreOutcome told) {
                    // An answer the store cannot read is no answer: the service is asked.
                    if (told.kind == StoreOutcome::Kind::Unknown && told.failure == RequestFailure::NotTheReply)
                        return self->failed(RequestFailure::NotTheReply);
                    self->finish(std::move(told), true);
                });
            },
            [self](RequestFailure failure) {
                waitingSends().erase(self->entry.key);
                self->failed(failure);
            });
        request = sent;
        if (sent) waitingSends()[entry.key] = self;
        if (!sent) {
            MVTtirraDataBase::deleteJournalEntry(entry.key);
            finish(notSent(session, StoreOutcome::Why::NoNetwork), false);
        }
    }

    void failed(RequestFailure failure) {
        if (failure == RequestFailure::NotSent) return finish(notSent(session, StoreOutcome::Why::NoNetwork), true);
        if (failure == RequestFailure::Refused) {
            StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
            told.failure = failure;
            return finish(std::move(told), true);
        }
        // It left and no answer of its kind came: the service may have acted. It is asked
        // what it holds, and the action is never sent again.
        if (!action.lookUp_) {
            StoreOutcome told = store_action::unknown(session);
            told.failure = failure;
            return finish(std::move(told), true);
        }
        auto self = shared_from_this();
        action.lookUp_(Lookup{session, entry, overtakenAfter(entry.key)}, [self, failure](StoreOutcome told) {
            told.failure = failure;
            self->finish(std::move(told), true);
        });
    }
};

void send(const Action& action, Request request, Action::Answered answered, Done given) {
    const ActionSession session = request.userId.empty() ? ActionSession() : ActionSession(request.userId);
    // An outcome told while the caller is still in this call comes on the next turn of the
    // loop: whatever the caller sets up after the call (a waiting overlay) is there first.
    auto inside = std::make_shared<bool>(true);
    Done done = [inside, given](const StoreOutcome& told) {
        if (!given) return;
        if (!*inside) return given(told);
        RunLoop::main().post([given, told] { given(told); });
    };
    Entry entry;
    entry.store = action.store();
    entry.action = action.name();
    entry.item = request.item;
    entry.userId = session.userId();
    entry.key = entryKey(entry.store, entry.action, entry.item, entry.userId);
    entry.record = request.record.is_object() ? std::move(request.record) : Json::object();
    if (onTheirWay().count(entry.key)) {
        StoreOutcome told = notSent(session, StoreOutcome::Why::OnItsWay);
        if (done) done(told);
        return;
    }
    // A form's parts are taken now, as the caller hands them over (its screen may be gone by
    // the time the request leaves), and what they carry is recorded: each part's name, its
    // text or its file's size.
    if (request.options.multipart) {
        auto form = std::make_shared<HttpMultipartForm>();
        request.options.multipart(*form);
        Json parts = Json::array();
        for (const auto& part : form->parts()) {
            Json carried{{"name", part.name}};
            if (part.contentType.empty() && part.fileName.empty()) carried["text"] = part.bytes;
            else carried["size"] = part.file.empty() ? std::uintmax_t(part.bytes.size()) : part.fileSize;
            parts.push_back(std::move(carried));
        }
        entry.record["parts"] = std::move(parts);
        // After whatever the request puts first (its parameters as text fields).
        request.options.multipart = [form](HttpMultipartForm& target) {
            for (const auto& part : form->parts()) {
                // The file was taken at its size when the caller added it, whatever limit it set.
                if (!part.file.empty())
                    target.appendPartWithFile(part.name, part.file, part.fileName, part.contentType, part.fileSize);
                else if (part.fileName.empty() && part.contentType.empty()) target.appendPart(part.name, part.bytes);
                else target.appendPart(part.name, part.fileName, part.contentType, part.bytes);
            }
        };
    }
    std::string url = request.url.empty() ? urlOf(action.route(), request.values) : request.url;
    if (url.empty()) {
        if (done) done(notSent(session, StoreOutcome::Why::NoAddress));
        return;
    }
    if (!MVTPublicMethod::connectedToNetwork()) {
        if (done) done(notSent(session, StoreOutcome::Why::NoNetwork));
        return;
    }
    std::optional<Entry> earlier;
    for (const Json& stored : MVTtirraDataBase::selectJournalEntries(entry.userId))
        if (textOf(stored, "key") == entry.key) earlier = entryOfJson(stored);
    // A later lookup still asking after the earlier entry is overtaken by this send.
    beingLookedUp().erase(entry.key);
    ++generations()[entry.key];
    onTheirWay().insert(entry.key);
    auto sending = std::make_shared<Sending>(action, session, std::move(entry), std::move(url), std::move(request.param),
                                             std::move(request.options), std::move(answered), std::move(done));
    sending->begin(earlier);
    *inside = false;
}

bool onItsWay(const Action& action, const std::string& item, const std::string& userId) {
    return onTheirWay().count(entryKey(action.store(), action.name(), item, userId.empty() ? signedInUserId() : userId)) > 0;
}

bool giveUp(const Action& action, const std::string& item, const std::string& userId) {
    const std::string key = entryKey(action.store(), action.name(), item, userId);
    auto it = waitingSends().find(key);
    if (it == waitingSends().end()) return false;
    auto sending = it->second.lock();
    waitingSends().erase(it);
    if (!sending) return false;
    sending->request.cancel();
    sending->failed(RequestFailure::NoReply);
    return true;
}

void lookUpAgain(const std::string& userId) {
    for (const Json& stored : MVTtirraDataBase::selectJournalEntries(userId)) {
        Entry entry = entryOfJson(stored);
        if (onTheirWay().count(entry.key) || beingLookedUp().count(entry.key)) continue;
        const Action* action = Action::named(entry.store, entry.action);
        if (!action) continue;
        if (!action->lookUp_) {
            // Nothing can ask the service about it: one left on its way by an earlier run is
            // what a lost reply leaves, an outcome not known (kept, and never sent again).
            if (!entry.unknown) settle(entry, store_action::unknown(ActionSession(userId)));
            continue;
        }
        beingLookedUp().insert(entry.key);
        const ActionSession session(userId);
        auto overtaken = overtakenAfter(entry.key);
        action->lookUp_(Lookup{session, entry, overtaken}, [action, session, entry, overtaken](StoreOutcome told) mutable {
            // A send of the same action on the item took over: its own outcome tells.
            if (overtaken() || !beingLookedUp().count(entry.key)) return;
            beingLookedUp().erase(entry.key);
            told.current = session.current();
            settle(entry, told);
            if (action->later_) action->later_(session, entry, told);
        });
    }
}

namespace {

std::map<std::string, Resumer>& resumers() {
    static std::map<std::string, Resumer> all;
    return all;
}

// Where earlier versions kept the journal: the defaults key "actionsOnTheirWay", {key:
// {"store", "action", "item", "user", "detail"}}. Its entries move into the database's
// journal as they were (what they hold is the record's "detail"); the key goes only once
// every entry is written there.
constexpr const char* kOldJournalKey = "actionsOnTheirWay";

void moveOldJournal() {
    auto& defaults = UserDefaults::standard();
    const Json old = defaults.objectForKey(kOldJournalKey);
    if (old.is_null()) return;
    bool moved = true;
    if (old.is_object())
        for (const auto& [key, stored] : old.items()) {
            if (!stored.is_object()) continue;
            Entry entry;
            entry.key = key;
            entry.userId = visibleTextOf(stored, "user");
            entry.store = visibleTextOf(stored, "store");
            entry.action = visibleTextOf(stored, "action");
            entry.item = visibleTextOf(stored, "item");
            entry.record = {{"detail", stored.value("detail", Json::object())}};
            Json row = entryJson(entry);
            row["began"] = 0;
            moved = MVTtirraDataBase::insertJournalEntry(row) && moved;
        }
    if (!moved) return;
    defaults.removeObjectForKey(kOldJournalKey);
    defaults.synchronize();
}

}  // namespace

void setResumer(const std::string& store, Resumer resume) {
    if (resume) resumers()[store] = std::move(resume);
    else resumers().erase(store);
}

void signedIn(const std::string& userId) {
    if (userId.empty()) return;
    moveOldJournal();
    for (const auto& [store, resume] : resumers()) resume(userId);
    lookUpAgain(userId);
    // A sign-in may be what tells how an action taken signed out ended (a new account).
    lookUpAgain("");
}

std::vector<Entry> unknownEntries(const Action* action) {
    std::vector<Entry> entries;
    for (const Json& stored : MVTtirraDataBase::selectJournalEntries(signedInUserId())) {
        Entry entry = entryOfJson(stored);
        if (!entry.unknown) continue;
        if (action && (entry.store != action->store() || entry.action != action->name())) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<Entry> entryOf(const Action& action, const std::string& item) {
    const std::string key = entryKey(action.store(), action.name(), item, signedInUserId());
    for (const Json& stored : MVTtirraDataBase::selectJournalEntries(signedInUserId()))
        if (textOf(stored, "key") == key) return entryOfJson(stored);
    return std::nullopt;
}

void forgetForTests() {
    onTheirWay().clear();
    beingLookedUp().clear();
    waitingSends().clear();
}

// ---- Reading lists -----------------------------------------------------------------------

namespace {

struct NewerWalk {
    ListQuery query;
    std::string url;
    std::optional<long long> baseline;
    std::function<bool(const Json&)> matches;
    std::function<void(const Found&)> told;
    std::vector<Json> found;
};

void tellWalk(const std::shared_ptr<NewerWalk>& walk, bool reachedBaseline) {
    Found result;
    if (walk->found.size() == 1 && walk->baseline) {
        result.kind = StoreOutcome::Kind::Done;
        result.row = walk->found.front();
    } else if (walk->found.empty() && reachedBaseline) {
        result.kind = StoreOutcome::Kind::NotSent;
    }
    // Two that match, or one with no baseline to tell it from an earlier one: unknown.
    walk->told(result);
}

// The rows of a page of the list `query` reads.
const Json& rowsOf(const ListQuery& query, const ServiceReply& reply) {
    return query.rowsKey.empty() ? reply.json() : valueFor(reply.json(), query.rowsKey);
}

Json pageParam(const ListQuery& query, int page, std::optional<long long> olderThan) {
    Json param = query.param.is_object() ? query.param : Json::object();
    param["limit"] = std::to_string(query.limit);
    if (!query.pageKey.empty()) param[query.pageKey] = std::to_string(page);
    else if (olderThan) param[query.olderKey] = std::to_string(*olderThan);
    return param;
}

void readNewerPage(std::shared_ptr<NewerWalk> walk, int page, std::optional<long long> olderThan) {
    auto sent = sendService(
        std::string(walk->query.route->method), walk->url, pageParam(walk->query, page, olderThan), {},
        [walk, page](const ServiceReply& reply) {
            const Json& rows = rowsOf(walk->query, reply);
            if (!rows.is_array()) return walk->told({});
            std::optional<long long> oldest;
            bool reachedBaseline = false;
            for (const auto& row : rows) {
                const auto id = numericId(row);
                if (!row.is_object() || !id) return walk->told({});
                oldest = oldest ? std::min(*oldest, *id) : *id;
                // At or below the baseline: not the action's, and nothing on a later page is.
                if (walk->baseline && *id <= *walk->baseline) {
                    reachedBaseline = true;
                    continue;
                }
                if (walk->matches(row)) walk->found.push_back(row);
            }
            if (reachedBaseline || static_cast<int>(rows.size()) < walk->query.limit || !oldest)
                return tellWalk(walk, true);
            if (page >= walk->query.maxPages) return tellWalk(walk, false);
            readNewerPage(walk, page + 1, oldest);
        },
        [walk](RequestFailure) { walk->told({}); });
    if (!sent) walk->told({});
}

}  // namespace

std::optional<long long> numericId(const Json& row) { return idNumberOf(valueFor(row, "id")); }

void findNewer(ListQuery query, std::optional<long long> baseline, std::function<bool(const Json& row)> matches,
               std::function<void(const Found& found)> told) {
    auto walk = std::make_shared<NewerWalk>();
    walk->url = query.route ? urlOf(*query.route, query.values) : std::string();
    walk->query = std::move(query);
    walk->baseline = baseline;
    walk->matches = std::move(matches);
    walk->told = std::move(told);
    if (walk->url.empty()) return walk->told({});
    readNewerPage(walk, 1, std::nullopt);
}

namespace {

struct PageWalk {
    ListQuery query;
    std::string url;
    std::function<bool(const Json&)> found;
    std::function<void(bool, const Json*)> told;
};

void readPage(std::shared_ptr<PageWalk> walk, int page, std::optional<long long> olderThan) {
    auto sent = sendService(
        std::string(walk->query.route->method), walk->url, pageParam(walk->query, page, olderThan), {},
        [walk, page](const ServiceReply& reply) {
            const Json& rows = rowsOf(walk->query, reply);
            if (!rows.is_array()) return walk->told(false, nullptr);
            std::optional<long long> oldest;
            for (const auto& row : rows) {
                if (walk->query.rowsHaveIds && !numericId(row)) return walk->told(false, nullptr);
                if (walk->found(row)) return walk->told(true, &row);
                if (const auto id = numericId(row)) oldest = oldest ? std::min(*oldest, *id) : *id;
            }
            if (static_cast<int>(rows.size()) < walk->query.limit) return walk->told(true, nullptr);
            // Read this far without the row and without the list's end: nothing can tell.
            if (page >= walk->query.maxPages || (walk->query.pageKey.empty() && !oldest))
                return walk->told(false, nullptr);
            readPage(walk, page + 1, oldest);
        },
        [walk](RequestFailure) { walk->told(false, nullptr); });
    if (!sent) walk->told(false, nullptr);
}

}  // namespace

void findInPages(ListQuery query, std::function<bool(const Json& row)> found,
                 std::function<void(bool read, const Json* row)> told) {
    auto walk = std::make_shared<PageWalk>();
    walk->url = query.route ? urlOf(*query.route, query.values) : std::string();
    walk->query = std::move(query);
    walk->found = std::move(found);
    walk->told = std::move(told);
    if (walk->url.empty()) return walk->told(false, nullptr);
    readPage(walk, 1, std::nullopt);
}

void newestId(const ListQuery& query, std::function<void(Json newest)> told) {
    const std::string url = query.route ? urlOf(*query.route, query.values) : std::string();
    auto sent = sendService(
        query.route ? std::string(query.route->method) : std::string("GET"), url, pageParam(query, 1, std::nullopt), {},
        [told, query](const ServiceReply& reply) {
            const Json& rows = rowsOf(query, reply);
            if (!rows.is_array()) return told(nullptr);
            long long newest = 0;
            for (const auto& row : rows) {
                const auto id = numericId(row);
                if (!id) return told(nullptr);
                newest = std::max(newest, *id);
            }
            told(newest);
        },
        [told](RequestFailure) { told(nullptr); });
    if (!sent) told(nullptr);
}

void read(const Route& route, std::initializer_list<Json> values, const Json& param,
          std::function<void(const Json* reply)> told) {
    auto sent = sendService(
        route, values, param, {}, [told](const ServiceReply& reply) { told(&reply.json()); },
        [told](RequestFailure) { told(nullptr); });
    if (!sent) told(nullptr);
}

// ---- Outcomes ----------------------------------------------------------------------------

std::vector<std::string> idsOf(const std::string& joined) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t comma = std::min(joined.find(',', start), joined.size());
        if (comma > start) ids.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

std::string newDraftId() {
    static unsigned long long next = 0;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return "d" + std::to_string(now.count()) + "-" + std::to_string(++next);
}

const std::string& Draft::idFor(const std::vector<std::string>& content) {
    if (id_.empty() || content != content_) {
        id_ = newDraftId();
        content_ = content;
    }
    return id_;
}

std::string signedInUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }

StoreOutcome outcome(StoreOutcome::Kind kind, const ActionSession& session, Json fields) {
    StoreOutcome told;
    told.kind = kind;
    told.fields = std::move(fields);
    told.current = session.current();
    return told;
}

StoreOutcome refusal(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
    told.message = reply.message();
    told.reply = reply.json();
    return told;
}

bool tellNotDone(const StoreOutcome& outcome) {
    using Why = StoreOutcome::Why;
    switch (outcome.kind) {
        case StoreOutcome::Kind::Done: return true;
        case StoreOutcome::Kind::Refused: return false;
        case StoreOutcome::Kind::Unknown: shell::showNetworkMessage(shell::NetworkMessageUnconfirmed); return true;
        case StoreOutcome::Kind::NotSent: break;
    }
    switch (outcome.why) {
        case Why::NoNetwork: shell::showNetworkMessage(shell::NetworkMessageNoNetwork); return true;
        case Why::OnItsWay:
        case Why::NoRoom: return true;
        case Why::None:
        case Why::NoAddress:
        case Why::NotTaken: return false;
    }
    return false;
}

StoreOutcome notTaken(const ActionSession& session) {
    StoreOutcome told = outcome(StoreOutcome::Kind::NotSent, session);
    told.why = StoreOutcome::Why::NotTaken;
    told.failure = RequestFailure::NoReply;
    return told;
}

StoreOutcome unknown(const ActionSession& session) {
    StoreOutcome told = outcome(StoreOutcome::Kind::Unknown, session);
    told.failure = RequestFailure::NoReply;
    return told;
}

StoreOutcome notTheReply(const ActionSession& session) {
    StoreOutcome told = outcome(StoreOutcome::Kind::Unknown, session);
    told.failure = RequestFailure::NotTheReply;
    return told;
}

}  // namespace store_action

// ---- The guard ---------------------------------------------------------------------------

namespace {

std::mutex outsideMutex;
std::vector<std::string> outside;
// On from the start: only a test of the service or of the link itself lets such requests go.
std::atomic<bool> enforcedGuard{true};

bool cameThroughTheSendPath(const Route& route, const platform::UrlRequest& request) {
    const void* sender = request.sentBy();
    for (const store_action::Action* action : store_action::Action::all())
        if (action == sender && &action->route() == &route) return true;
    logText("refused: " + request.httpMethod() + " " + request.url() + " changes the service outside the send path");
    std::lock_guard lock(outsideMutex);
    outside.push_back(request.httpMethod() + " " + std::string(route.name));
    return !enforcedGuard.load();
}

}  // namespace

void installSendPathGuard() { setChangingRouteGuard(&cameThroughTheSendPath); }

void setSendPathEnforced(bool enforced) { enforcedGuard = enforced; }

namespace {
[[maybe_unused]] const bool guardInstalled = (installSendPathGuard(), true);
}  // namespace

std::vector<std::string> requestsOutsideTheSendPath() {
    std::lock_guard lock(outsideMutex);
    return outside;
}

void clearRequestsOutsideTheSendPath() {
    std::lock_guard lock(outsideMutex);
    outside.clear();
}
