#include "account/AccountStore.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "core/SavedUser.h"
#include "core/ServiceId.h"
#include "shell/AccountSession.h"

#include "platform/UrlEncoding.h"

#include <set>
#include <sstream>

using namespace platform;
using store_action::Finish;
using store_action::Lookup;
using store_action::signedInUserId;

namespace {

constexpr double kJoinTimeout = 30;
constexpr double kRequestTimeout = 20;

std::set<std::string> classesIn(const std::string& list) {
    std::set<std::string> classes;
    std::stringstream items(list);
    for (std::string each; std::getline(items, each, ',');)
        if (!each.empty()) classes.insert(each);
    return classes;
}

// Done, with the service's answer for the screen.
StoreOutcome doneWith(const ActionSession& session, const Json& reply) {
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session);
    told.reply = reply;
    return told;
}

// A done found by a lookup carries what the service answers now where a reply would be
// (its store put it under "answer"): the screen reads the two alike.
store_action::Done withTheAnswer(store_action::Done done) {
    return [done = std::move(done)](const StoreOutcome& outcome) {
        if (!done) return;
        if (!outcome.done() || !outcome.reply.is_null() || isNoValue(valueFor(outcome.fields, "answer"))) return done(outcome);
        StoreOutcome told = outcome;
        told.reply = valueFor(outcome.fields, "answer");
        done(told);
    };
}

// The service answered, with nothing to tell.
StoreOutcome emptyAnswer(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome told = store_action::refusal(session, reply);
    told.fields = {{"emptyAnswer", true}};
    return told;
}

}  // namespace

bool AccountStore::isEmptyAnswer(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && valueFor(outcome.fields, "emptyAnswer") == true;
}

namespace account_actions {

using store_action::Action;
using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

// A join found made by a later lookup: the screen the person waits on hears of it.
static void foundLater(const ActionSession&, const Entry&, const StoreOutcome& outcome) {
    AccountStore::shared().joinFoundLater(outcome);
}

// The school the account has as the service signs it in, against the one asked for and the
// one it had just before the join.
const Action joinSchool(
    "account", "join school", routes::joinSchool, Proof::State,
    Check{.baseline =
              [](const ActionSession& session, const Entry&, std::function<void(Json)> told) {
                  AccountStore::readAccount(session.userId(),
                                            [told](store_action::Read read) { told(read.whole ? read.item : Json()); });
              },
          .read = [](const Lookup& l, auto told) { AccountStore::readAccount(l.session.userId(), told); },
          .project = [](const Json& account) { return Json{{"schoolId", store_action::valueOrNull(valueFor(account, "schoolId"))}}; },
          .applied = [](const Lookup& l, const Json&, auto told) { told(AccountStore::schoolFound(l)); },
          // The school the account had before was never written down: it can be proved
          // joined, never not.
          .earlier = [](Json record) {
              record["asked"] = {{"schoolId", textOf(record["wire"], "schoolId")}};
              return record;
          }},
    foundLater,
    Offer{.describe = [](const Entry&) { return store_action::inWords("", "加入学校", ""); },
          .again = [](const Entry& e, auto done) { AccountStore::shared().joinSchool(e.item, AccountStore::tellingTheScreens(done)); }});
// An application shows nowhere the app can read: a lost reply stays unknown.
const Action joinClassById("account", "apply to class", routes::joinClassById);
// How many classes the account has, as the service signs it in, that it had not when the
// join left: one is the class joined; none, it was not; more, nothing tells which.
const Action joinClassByCode(
    "account", "join class by code", routes::joinClassByCode, Proof::State,
    Check{.read = [](const Lookup& l, auto told) { AccountStore::readClassesJoined(l, told); },
          .project = [](const Json& read) { return Json{{"joined", store_action::valueOrNull(valueFor(read, "joined"))}}; },
          .applied = [](const Lookup& l, const Json& found, auto told) { told(AccountStore::classFound(l, found)); },
          // The classes before were kept as "before".
          .earlier = [](Json record) {
              if (record["before"].is_array()) record["classesBefore"] = record["before"];
              record["asked"] = {{"joined", 1}};
              record["before"] = {{"joined", 0}};
              return record;
          }},
    foundLater,
    Offer{.describe = [](const Entry& e) {
              return store_action::inWords("用班级编号“%@”加入班级", "加入一个班级", textOf(e.wire(), "code"));
          },
          .again = [](const Entry& e, auto done) {
              AccountStore::shared().joinClassByCode(textOf(e.wire(), "code"), valueFor(e.record, "approvalFirst") == true,
                                                     AccountStore::tellingTheScreens(done));
          }});
// Whether the account registered exists on the service. Its password is not kept past the
// run: nothing can send it again.
const Action registerUser(
    "account", "register", routes::registerUser, Proof::State,
    Check{.read = [](const Lookup& l, auto told) { AccountStore::shared().readRegistration(l, told); },
          .project = [](const Json& read) { return Json{{"account", store_action::valueOrNull(valueFor(read, "account"))}}; },
          .applied = [](const Lookup&, const Json& found, auto told) { told(Json{{"answer", valueFor(found, "record")}}); },
          .earlier = [](Json record) {
              record["asked"] = {{"account", "exists"}};
              record["before"] = {{"account", "free"}};
              return record;
          }},
    [](const ActionSession&, const Entry& entry, const StoreOutcome& outcome) {
        AccountStore::shared().registrationSettled(entry, outcome);
    });

}  // namespace account_actions

AccountStore& AccountStore::shared() {
    static AccountStore store;
    return store;
}

bool AccountStore::joiningClass(const std::string& draftId) const {
    return store_action::onItsWay(account_actions::joinClassById, draftId);
}

bool AccountStore::registering(const std::string& draftId) const {
    return store_action::onItsWay(account_actions::registerUser, draftId);
}

std::optional<AccountStore::Credentials> AccountStore::credentialsOf(const std::string& userId) {
    const auto& account = MVTAccount::sharedInstance();
    if (!userId.empty() && account.userId().value_or("") == userId)
        return Credentials{account.userName().value_or(""), account.password().value_or("")};
    for (const RememberedAccount& remembered : rememberedAccounts())
        if (!userId.empty() && textOf(remembered.raw, "userId") == userId)
            return Credentials{textOf(remembered.raw, "userName"), textOf(remembered.raw, "password")};
    return std::nullopt;
}

void AccountStore::signInAgain(const Credentials& credentials, std::function<void(const Json& account, bool refused)> told) {
    // A lookup's read: what it finds belongs to the action's user whoever has signed in since.
    auto sent = signIn(
        ActionSession::anyone(), credentials.userName, credentials.password,
        [told](const ServiceReply& reply) {
            if (!AccountSession::signInReplyIsRefused(reply.json())) return told(reply.json(), false);
            // Only an answer that says no is a refusal; anything else tells nothing.
            told(nullptr, reply.refused());
        },
        [told](RequestFailure) { told(nullptr, false); });
    if (!sent) told(nullptr, false);
}

void AccountStore::joinFoundLater(const StoreOutcome& outcome) {
    // The account record took the join only for the person signed in (see classJoined and
    // schoolJoined); an application waiting for approval joined nothing yet.
    if (!outcome.done() || !outcome.current || answerOf(outcome).awaitsApproval) return;
    changes_.publish({AccountChange::Kind::JoinFound});
}

AccountStore::Done AccountStore::tellingTheScreens(Done done) {
    return [done = std::move(done)](const StoreOutcome& outcome) {
        shared().joinFoundLater(outcome);
        if (done) done(outcome);
    };
}

void AccountStore::readAccount(const std::string& userId, std::function<void(store_action::Read read)> told) {
    const auto credentials = credentialsOf(userId);
    if (!credentials) return told(store_action::Read{});
    signInAgain(*credentials, [told](const Json& account, bool) {
        store_action::Read read;
        read.whole = account.is_object();
        if (read.whole) read.item = account;
        told(std::move(read));
    });
}

// ---- A school

void AccountStore::schoolJoined(const ActionSession& session, const std::string& schoolId) {
    // The account record is the signed-in person's; another's own sign-in reads its school
    // from the service.
    if (!session.current()) return;
    MVTAccount::sharedInstance().setSchoolId(schoolId);
    rewriteSavedUserFromAccount();
}

void AccountStore::joinSchool(const std::string& schoolId, Done done) {
    using namespace store_action;
    Request request;
    request.item = schoolId;
    request.values = {signedInUserId(), schoolId};
    request.options.timeout = kRequestTimeout;
    request.record = {{"wire", {{"schoolId", schoolId}}}};
    request.asked = {{"schoolId", schoolId}};
    send(
        account_actions::joinSchool, std::move(request),
        [schoolId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // Filed: the school approves first.
            if (JoinAnswer::fromJson(reply.json()).awaitsApproval) return finish(doneWith(session, reply.json()));
            // Joined only when "success" reads as the integer 1 (any other yes is not this
            // route's).
            if (integerValue(valueFor(reply.json(), "success")) != 1) return finish(refusal(session, reply));
            schoolJoined(session, schoolId);
            finish(doneWith(session, reply.json()));
        },
        withTheAnswer(std::move(done)));
}

Json AccountStore::schoolFound(const Lookup& lookup) {
    const std::string& schoolId = lookup.entry.item;
    schoolJoined(lookup.session, schoolId);
    return {{"answer", {{"success", 1}, {"schoolId", schoolId}}}};
}

// ---- A class, by choice

void AccountStore::joinClassById(const std::string& classId, const std::string& draftId, Done done) {
    using namespace store_action;
    Request request;
    request.item = draftId;
    request.values = {signedInUserId(), classId};
    request.options.timeout = kJoinTimeout;
    request.options.plainReply = true;
    request.record = {{"wire", {{"classId", classId}}}};
    send(
        account_actions::joinClassById, std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (reply.json() != "true") return finish(refusal(session, reply));
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

// ---- A class, by its code

std::string AccountStore::classQueryUrl(const std::string& code) {
    // A newcomer has no school yet: an empty school id is asked for as it is.
    const std::string school = textOfOptional(MVTAccount::sharedInstance().schoolId());
    if (school.empty()) {
        const auto segment = pathSegment(code);
        return segment ? routes::classCodeInfo.urlOfSegments({"", *segment}) : std::string();
    }
    return routes::classCodeInfo.url({school, code});
}

std::string AccountStore::joinCodeUrl(const std::string& code) {
    return routes::joinClassByCode.url({textOfOptional(MVTAccount::sharedInstance().userId()), code});
}

std::string AccountStore::joinSchoolUrl(const std::string& userId, const std::string& schoolId) {
    return routes::joinSchool.url({userId, schoolId});
}

std::string AccountStore::joinClassUrl(const std::string& userId, const std::string& classId) {
    return routes::joinClassById.url({userId, classId});
}

JoinAnswer AccountStore::answerOf(const StoreOutcome& outcome) {
    // A done found by a lookup has what the service answers now (see withTheAnswer).
    return JoinAnswer::fromJson(outcome.reply.is_null() ? valueFor(outcome.fields, "answer") : outcome.reply);
}

JoinRecorded AccountStore::recordJoinedClass(const JoinAnswer& answer) {
    if (answer.classId.empty()) return JoinRecorded::NoClassId;
    MVTAccount& account = MVTAccount::sharedInstance();
    const std::string old = textOfOptional(account.classId());
    if (MVTPublicMethod::stringIsClassNull(Json(old))) {
        account.setClassId(answer.classId);
    } else {
        if (classesIn(old).count(answer.classId)) return JoinRecorded::AlreadyJoined;
        account.setClassId(answer.classId + "," + old);
    }
    // An answer without a school keeps the school the account had.
    if (!answer.schoolId.empty()) account.setSchoolId(answer.schoolId);
    rewriteSavedUserFromAccount();
    return JoinRecorded::Joined;
}

JoinRecorded AccountStore::recordedOf(const StoreOutcome& outcome) {
    const Json& recorded = valueFor(outcome.fields, "recorded");
    return recorded.is_number_integer() ? static_cast<JoinRecorded>(recorded.get<int>())
                                        : JoinRecorded::NoClassId;
}

StoreOutcome AccountStore::classJoined(const ActionSession& session, const Json& reply, bool apply) {
    StoreOutcome told = doneWith(session, reply);
    // The class goes into the account record of the person who joined it, while that person
    // is signed in, whether or not the screen is still open.
    if (apply && session.current())
        told.fields = {{"recorded", static_cast<int>(recordJoinedClass(JoinAnswer::fromJson(reply)))}};
    return told;
}

void AccountStore::joinClassByCode(const std::string& code, bool approvalFirst, Done done) {
    using namespace store_action;
    Request request;
    request.item = code;
    request.url = joinCodeUrl(code);
    request.options.timeout = kRequestTimeout;
    // The classes the account had before: a class it has after that it had not is the join's.
    std::vector<std::string> before;
    for (const auto& classId : classesIn(textOfOptional(MVTAccount::sharedInstance().classId()))) before.push_back(classId);
    request.record = {{"classesBefore", before}, {"wire", {{"code", code}}}, {"approvalFirst", approvalFirst}};
    request.asked = {{"joined", 1}};
    request.before = {{"joined", 0}};
    send(
        account_actions::joinClassByCode, std::move(request),
        [approvalFirst](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const Json& answer = reply.json();
            // An empty answer tells nothing.
            if (answer.is_null()) return finish(emptyAnswer(session, reply));
            if (approvalFirst && JoinAnswer::fromJson(answer).awaitsApproval) return finish(doneWith(session, answer));
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(classJoined(session, answer, true));
        },
        withTheAnswer(std::move(done)));
}

void AccountStore::readClassesJoined(const Lookup& lookup, std::function<void(store_action::Read read)> told) {
    std::set<std::string> before;
    for (const auto& classId : valueFor(lookup.entry.record, "classesBefore")) before.insert(textOf(classId));
    // A sign-in lists the account's classes under "classIds".
    readAccount(lookup.session.userId(), [before, told](store_action::Read read) {
        if (!read.whole) return told(std::move(read));
        const Json& classes = valueFor(read.item, "classIds");
        Json joined = Json::array();
        if (!isNoValue(classes))
            for (const auto& classId : classesIn(textOf(classes)))
                if (!before.count(classId)) joined.push_back(classId);
        read.item["joinedClasses"] = joined;
        read.item["joined"] = isNoValue(classes) ? Json() : Json(joined.size());
        told(std::move(read));
    });
}

Json AccountStore::classFound(const Lookup& lookup, const Json& account) {
    const Json reply = {{"success", 1},
                        {"classId", valueFor(account, "joinedClasses")[0]},
                        {"schoolId", valueFor(account, "schoolId")}};
    StoreOutcome joined = classJoined(lookup.session, reply, true);
    joined.fields = joined.fields.is_object() ? joined.fields : Json::object();
    joined.fields["answer"] = reply;
    return joined.fields;
}

// ---- A registration

Json AccountStore::registrationForm(const Registration& registration) {
    Json form = Json::object();
    if (registration.role == "student") {
        form["username"] = registration.account;
        if (registration.mobile) form["mobile"] = *registration.mobile;
    } else {
        form["mobile"] = registration.account;
    }
    form["password"] = registration.password;
    form["name"] = registration.name;
    if (registration.role == "teacher") form["schoolId"] = registration.schoolId;
    if (registration.childCode) form["childCode"] = *registration.childCode;
    if (registration.email) form["email"] = *registration.email;
    return form;
}

void AccountStore::registerUser(const Registration& registration, const std::string& draftId, Done done) {
    using namespace store_action;
    const std::string& role = registration.role;
    const std::string& userName = registration.account;
    const std::string& password = registration.password;
    Request request;
    request.item = draftId;
    // The role is one path segment: escaped like any other value put into a path.
    request.url = routes::registerUser.urlOfSegments({percentEscape(role)});
    request.param = registrationForm(registration);
    request.options.timeout = kRequestTimeout;
    // The account it makes; the password stays in memory, for this run's lookup only.
    request.record = {{"wire", {{"role", role}, {"account", userName}}}};
    // Checked free before it was sent (the registration's first step).
    request.asked = {{"account", "exists"}};
    request.before = {{"account", "free"}};
    registering_[draftId] = {userName, password};
    send(
        account_actions::registerUser, std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const Json& answer = reply.json();
            // The account exists and waits for the school's approval.
            if (!answer.is_null() && JoinAnswer::fromJson(answer).awaitsApproval) return finish(doneWith(session, answer));
            // Without "success" the reply is the new account.
            if (!answer.is_null() && MVTPublicMethod::stringIsClassNull(valueFor(answer, "success"))) {
                if (!AccountSession::signInReplyIsRefused(answer)) return finish(doneWith(session, answer));
                // No account to sign in: a failure without a reason of its own.
                StoreOutcome failed = refusal(session, reply);
                failed.message.clear();
                return finish(failed);
            }
            if (!answer.is_null() && reply.refused()) return finish(refusal(session, reply));
            // An empty answer, or a yes without the account: nothing to tell.
            finish(emptyAnswer(session, reply));
        },
        withTheAnswer([this, draftId, done = std::move(done)](const StoreOutcome& outcome) {
            // An outcome not yet known is looked up again with the same credentials.
            if (!outcome.unknown()) registering_.erase(draftId);
            if (done) done(outcome);
        }));
}

Json AccountStore::accountCheckForm(const std::string& role, const std::string& account) {
    const bool byName = role == "student" && !MVTPublicMethod::validateMobile(account);
    return Json{{byName ? "username" : "mobile", account}};
}

void AccountStore::readRegistration(const Lookup& lookup, std::function<void(store_action::Read read)> told) {
    // The account made: as a sign-in gives it ("record"), or none when it was signed in
    // before this lookup.
    const auto exists = [told](const Json& account) {
        store_action::Read read;
        read.whole = true;
        read.item = {{"account", "exists"}, {"record", account}};
        told(std::move(read));
    };
    const std::string account = textOf(lookup.entry.wire(), "account");
    const std::string role = textOf(lookup.entry.wire(), "role");
    // Otherwise the service says whether the account text is still free: free, no account
    // was made. Taken comes as a refusal, as any refusal does ("系统繁忙" as well): it
    // tells nothing.
    const auto free = [account, role, told] {
        if (account.empty()) return told(store_action::Read{});
        store_action::read(routes::registerValidate, {}, accountCheckForm(role, account), [told](const Json* reply) {
            store_action::Read read;
            const Json success = reply && reply->is_object() ? valueFor(*reply, "success") : Json();
            // Only a plain 1 (a number, or its digit as text) says free.
            read.whole = (success.is_number_integer() && success.get<long long>() == 1) || success == "1";
            if (read.whole) read.item = {{"account", "free"}};
            told(std::move(read));
        });
    };
    const auto credentials = registering_.find(lookup.entry.item);
    if (credentials != registering_.end()) {
        // The account signs in: it was made, and the sign-in gives it.
        signInAgain(credentials->second, [exists, free](const Json& made, bool) {
            if (made.is_object()) return exists(made);
            free();
        });
        return;
    }
    // A registration of an earlier run: its password was never kept. That account signed in
    // (the service answered its sign-in): the service made it.
    if (MVTAccount::sharedInstance().userId() && MVTAccount::sharedInstance().userName().value_or("") == account &&
        !account.empty())
        return exists(nullptr);
    free();
}

void AccountStore::registrationSettled(const store_action::Entry& entry, const StoreOutcome& outcome) {
    // Known now: its credentials are not needed for another lookup.
    if (!outcome.unknown()) registering_.erase(entry.item);
}

// ---- Remembered accounts

void AccountStore::rememberAccount(const Json& row) {
    MVTtirraDataBase::ensureUserNewsSetting(textOf(row, "userId"));
    MVTtirraDataBase::insertUsersTableWithDic(row);
}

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
    const Json row{{"userName", userName},
                   {"password", password},
                   {"name", visibleTextOf(reply, "name")},
                   {"userId", textOf(reply, "userId")},
                   {"role", textOf(reply, "role")},
                   {"power", given("director", "0")},
                   {"schoolId", given("schoolId", "")}};
    rememberAccount(row);
    return RememberedAccount::fromJson(row);
}

void AccountStore::forgetAccount(const std::string& userId) {
    MVTtirraDataBase::deleteUserNewsSettingDataWith(userId);
    MVTtirraDataBase::deleteUsersTableWith(userId);
}

bool AccountStore::forgetSignedInUser() {
    if (!MVTtirraDataBase::deleteSaveUser()) return false;
    MVTtirraDataBase::deleteAllUsers();
    MVTtirraDataBase::deleteAllUserNewsSetting();
    return true;
}
