/*
 * Keeps the account's state on this device: the joined classes and school in the account record,
 * the remembered accounts in the local database, and the credentials of unsettled registrations in
 * memory. Joins are recorded only while the session that made them is current, and the saved user
 * is rewritten after the record changes. Sign-in answers are sorted by signInOf into accepted or
 * refused. Results found by a later lookup are published through changes_, so the record must be
 * up to date before a JoinFound goes out.
 */
#include "account/AccountStore.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "core/SavedUser.h"

#include "platform/UrlEncoding.h"

#include <set>
#include <sstream>

using namespace platform;

// Built at the first call and shared from then on. It has to be one object, because the observers
// and the registration credentials live in it.
AccountStore& AccountStore::shared() {
    static AccountStore store;
    return store;
}

// Empty items are dropped and repeats fold together: "12,,7,12" gives 12 and 7. Spaces are not
// trimmed, so " 7" and "7" are two classes.
std::set<std::string> AccountStore::classesIn(const std::string& list) {
    std::set<std::string> classes;
    std::stringstream items(list);
    for (std::string each; std::getline(items, each, ',');)
        if (!each.empty()) classes.insert(each);
    return classes;
}

// ---- What an action's outcome carries

StoreOutcome AccountStore::doneWith(const ActionSession& session, const Json& reply) {
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session);
    told.reply = reply;
    return told;
}

// Built on the ordinary refusal, so code that looks only at the kind sees Refused. The assignment
// to `fields` replaces whatever the refusal put there, leaving the mark that isEmptyAnswer looks
// for.
StoreOutcome AccountStore::emptyAnswer(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome told = store_action::refusal(session, reply);
    told.fields = {{"emptyAnswer", true}};
    return told;
}

bool AccountStore::isEmptyAnswer(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && valueFor(outcome.fields, "emptyAnswer") == true;
}

JoinAnswer AccountStore::answerOf(const StoreOutcome& outcome) {
    // A done found by a lookup has what the service answers now (see withTheAnswer).
    return JoinAnswer::fromJson(outcome.reply.is_null() ? valueFor(outcome.fields, "answer") : outcome.reply);
}

// Turns back the number that classJoined stored. An outcome without it, as when `apply` was false
// or the person was no longer signed in, reads as NoClassId, just like an answer that names no
// class.
JoinRecorded AccountStore::recordedOf(const StoreOutcome& outcome) {
    const Json& recorded = valueFor(outcome.fields, "recorded");
    return recorded.is_number_integer() ? static_cast<JoinRecorded>(recorded.get<int>())
                                        : JoinRecorded::NoClassId;
}

// ---- The account record

JoinRecorded AccountStore::recordJoinedClass(const JoinAnswer& answer) {
    // Returns before anything is written, so the account keeps its school too.
    if (answer.classId.empty()) return JoinRecorded::NoClassId;
    MVTAccount& account = MVTAccount::sharedInstance();
    const std::string old = textOfOptional(account.classId());
    // Covers an old value that is empty or only the text of a null; the new class then replaces
    // it, so that such text never becomes an item of the list.
    if (MVTPublicMethod::stringIsClassNull(Json(old))) {
        account.setClassId(answer.classId);
    } else {
        // Compared item by item, since a plain text search would find 12 inside "112,7". A class
        // already listed leaves the order, the school and the saved user untouched.
        if (classesIn(old).count(answer.classId)) return JoinRecorded::AlreadyJoined;
        // The newest class goes first: 12 joined to "7,9" gives "12,7,9".
        account.setClassId(answer.classId + "," + old);
    }
    // An answer without a school keeps the school the account had.
    if (!answer.schoolId.empty()) account.setSchoolId(answer.schoolId);
    // Must follow both setters, because the saved user is written from what the account holds at
    // this moment.
    rewriteSavedUserFromAccount();
    return JoinRecorded::Joined;
}

void AccountStore::schoolJoined(const ActionSession& session, const std::string& schoolId) {
    // The account record is the signed-in person's; another's own sign-in reads its school
    // from the service.
    if (!session.current()) return;
    MVTAccount::sharedInstance().setSchoolId(schoolId);
    rewriteSavedUserFromAccount();
}

// The outcome is Done with the reply in either case; only "recorded" depends on `apply` and the
// session. A caller that passes false gets the answer without any change to the account.
StoreOutcome AccountStore::classJoined(const ActionSession& session, const Json& reply, bool apply) {
    StoreOutcome told = doneWith(session, reply);
    // The class goes into the account record of the person who joined it, while that person
    // is signed in, whether or not the screen is still open.
    if (apply && session.current())
        told.fields = {{"recorded", static_cast<int>(recordJoinedClass(JoinAnswer::fromJson(reply)))}};
    return told;
}

void AccountStore::joinFoundLater(const StoreOutcome& outcome) {
    // The account record took the join only for the person signed in (see classJoined and
    // schoolJoined); an application waiting for approval joined nothing yet.
    if (!outcome.done() || !outcome.current || answerOf(outcome).awaitsApproval) return;
    // Carries the kind alone. Observers find the school or class in the account record, so the
    // join has to be recorded before this is called.
    changes_.publish({AccountChange::Kind::JoinFound, {}, {}, {}});
}

AccountStore::Done AccountStore::tellingTheScreens(Done done) {
    // Publishes first and calls `done` second, so observers have heard of the join by the time the
    // caller goes on. An empty `done` is allowed.
    return [done = std::move(done)](const StoreOutcome& outcome) {
        shared().joinFoundLater(outcome);
        if (done) done(outcome);
    };
}

// ---- The sign-in

namespace {

// The sign-in's address: each credential one path segment. It holds the password: never logged.
std::string signInUrl(const std::string& userName, const std::string& password) {
    // Escaping keeps a "/" inside a credential from starting a new segment: "a/b" is sent as
    // "a%2Fb".
    return routes::signIn.urlOfSegments({percentEscape(userName), percentEscape(password)});
}

}  // namespace

ServiceRequest AccountStore::signIn(const ActionSession& session, const std::string& userName,
                                    const std::string& password, std::function<void(const SignInOutcome& outcome)> told,
                                    std::function<void()> earlier) {
    static const Json query{{"noSchoolLogin", "true"}};
    // `told` is copied into both handlers. A request that failed on the way gives a default
    // SignInOutcome, whose kind is NotReached, so a lost connection is not mistaken for wrong
    // credentials.
    return sendForSession(
        session, std::string(routes::signIn.method), signInUrl(userName, password), query, {},
        [told](const ServiceReply& reply) { told(signInOf(reply.json())); },
        [told](RequestFailure) { told(SignInOutcome{}); }, std::move(earlier));
}

SignInOutcome AccountStore::signInOf(const Json& reply) {
    // One unusable value is enough to turn the answer down: {"name": "A", "userId": 12, "role":
    // ""} is Refused because of its role.
    const auto usable = [&reply] {
        if (!reply.is_object() || reply.empty()) return false;
        // The value's "%@" text: "(null)" when absent, "<null>" for null.
        for (const char* key : {"name", "userId", "role"})
            if (MVTPublicMethod::stringIsClassNull(Json(textOf(reply, key)))) return false;
        return true;
    };
    const Json& given = valueFor(reply, "configs");
    // A missing key comes back as a discarded value; it is replaced by null, so callers need only
    // one test for absent settings.
    const Json configs = given.is_discarded() ? Json() : given;
    if (usable()) return {SignInOutcome::Kind::Accepted, reply, {}, configs};
    const Json& message = valueFor(reply, "message");
    // A message that is missing or null-like becomes an empty string, which keeps texts such as
    // "<null>" off the screen.
    return {SignInOutcome::Kind::Refused, nullptr,
            MVTPublicMethod::stringIsClassNull(message) ? std::string() : textOf(message), configs};
}

// ---- Credentials

std::optional<AccountStore::Credentials> AccountStore::credentialsOf(const std::string& userId) {
    const auto& account = MVTAccount::sharedInstance();
    // The signed-in account is asked before the table, so its present password wins over a
    // remembered row. The test for an empty id matters: with no user id in the account, value_or
    // gives "", which would match an empty `userId` and return blank credentials.
    if (!userId.empty() && account.userId().value_or("") == userId)
        return Credentials{account.userName().value_or(""), account.password().value_or("")};
    // Ids are compared as text here, while isRemembered compares them as numbers.
    for (const RememberedAccount& remembered : rememberedAccounts())
        if (!userId.empty() && textOf(remembered.raw, "userId") == userId)
            return Credentials{textOf(remembered.raw, "userName"), textOf(remembered.raw, "password")};
    return std::nullopt;
}

void AccountStore::keepRegistering(const std::string& draftId, Credentials credentials) {
    // A second call for the same draft replaces the credentials held for it.
    registering_[draftId] = std::move(credentials);
}

std::optional<AccountStore::Credentials> AccountStore::registeringWith(const std::string& draftId) const {
    const auto held = registering_.find(draftId);
    if (held == registering_.end()) return std::nullopt;
    // Returned as a copy, so it stays usable after registrationKnown has erased the entry.
    return held->second;
}

void AccountStore::registrationKnown(const std::string& draftId) { registering_.erase(draftId); }

void AccountStore::registrationFoundLater(const std::string& draftId, const StoreOutcome& outcome) {
    // Taken before the line below can erase them, because the published change still needs them.
    const auto credentials = registeringWith(draftId);
    // A refusal lets the credentials go as a success does, which is why this stands before the
    // early return. An unknown outcome keeps them for the next lookup to sign in with.
    if (!outcome.unknown()) registrationKnown(draftId);
    if (!outcome.done() || !outcome.current || !credentials) return;
    changes_.publish({AccountChange::Kind::RegistrationFound, answerOf(outcome).raw, credentials->userName,
                      credentials->password});
}

// ---- Remembered accounts

void AccountStore::rememberAccount(const Json& row) {
    MVTtirraDataBase::ensureUserNewsSetting(textOf(row, "userId"));
    MVTtirraDataBase::insertUsersTableWithDic(row);
}

// The table is read anew at each call and nothing is cached, so isRemembered and credentialsOf see
// a row as soon as it is stored or deleted.
std::vector<RememberedAccount> AccountStore::rememberedAccounts() {
    std::vector<RememberedAccount> accounts;
    for (const Json& row : MVTtirraDataBase::selectUsersTableData()) accounts.push_back(RememberedAccount::fromJson(row));
    return accounts;
}

bool AccountStore::isRemembered(const std::string& userId) {
    const long long id = integerValue(userId);
    for (const RememberedAccount& remembered : rememberedAccounts())
        if (remembered.person.uidNumber() == id) return true;
    return false;
}

RememberedAccount AccountStore::rememberSignedIn(const Json& reply, const std::string& userName,
                                                 const std::string& password) {
    // A key the reply lacks stands as the table's default; any value it gives, as its text.
    auto given = [&reply](const char* key, const std::string& fallback) {
        return reply.is_object() && reply.contains(key) ? textOf(reply, key) : fallback;
    };
    // The column names differ from the reply's in one place: "power" is filled from "director", or
    // "0" when the reply has no such key. The user name and password are the ones typed, not
    // values from the reply.
    const Json row{{"userName", userName},
                   {"password", password},
                   {"name", visibleTextOf(reply, "name")},
                   {"userId", textOf(reply, "userId")},
                   {"role", textOf(reply, "role")},
                   {"power", given("director", "0")},
                   {"schoolId", given("schoolId", "")}};
    rememberAccount(row);
    // Built from the very row handed to the table, without reading it back.
    return RememberedAccount::fromJson(row);
}

// The reminder settings are kept apart from the account row under the same user id, so both have
// to be deleted.
void AccountStore::forgetAccount(const std::string& userId) {
    MVTtirraDataBase::deleteUserNewsSettingDataWith(userId);
    MVTtirraDataBase::deleteUsersTableWith(userId);
}

bool AccountStore::forgetSignedInUser() {
    if (!MVTtirraDataBase::deleteSaveUser()) return false;
    MVTtirraDataBase::deleteAllUsers();
    MVTtirraDataBase::deleteAllUserNewsSetting();
    // True speaks for the saved user, the one deletion whose result is looked at here.
    return true;
}
