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

// Done, with the service's answer (or what a lookup found) for the screen.
StoreOutcome doneWith(const ActionSession& session, const Json& reply) {
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session);
    told.reply = reply;
    return told;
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
const Action joinSchool("account", "join school", routes::joinSchool,
                        [](const Lookup& l, Finish f) { AccountStore::shared().lookUpSchool(l, f); });
// An application shows nowhere the app can read: a lost reply stays unknown.
const Action joinClassById("account", "apply to class", routes::joinClassById, {});
const Action joinClassByCode("account", "join class by code", routes::joinClassByCode,
                             [](const Lookup& l, Finish f) { AccountStore::shared().lookUpCode(l, f); });
const Action registerUser("account", "register", routes::registerUser,
                          [](const Lookup& l, Finish f) { AccountStore::shared().lookUpRegistration(l, f); });

}  // namespace account_actions

AccountStore& AccountStore::shared() {
    static AccountStore store;
    return store;
}

bool AccountStore::running(const std::string& action, const std::string& item) const {
    namespace actions = account_actions;
    if (action == "school") return store_action::onItsWay(actions::joinSchool, item);
    if (action == "class") return store_action::onItsWay(actions::joinClassById, item);
    if (action == "code") return store_action::onItsWay(actions::joinClassByCode, item);
    if (action == "register") return store_action::onItsWay(actions::registerUser, item);
    return false;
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
    const std::string url =
        routes::signIn.urlOfSegments({percentEscape(credentials.userName), percentEscape(credentials.password)});
    auto sent = sendService(
        "GET", url, Json{{"noSchoolLogin", "true"}}, {},
        [told](const ServiceReply& reply) {
            if (!AccountSession::signInReplyIsRefused(reply.json())) return told(reply.json(), false);
            // Only an answer that says no is a refusal; anything else tells nothing.
            told(nullptr, reply.refused());
        },
        [told](RequestFailure) { told(nullptr, false); });
    if (!sent) told(nullptr, false);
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
        std::move(done));
}

void AccountStore::lookUpSchool(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const auto credentials = credentialsOf(lookup.session.userId());
    if (!credentials) return finish(unknown(lookup.session));
    const std::string schoolId = lookup.entry.item;
    // The account as the service holds it now says whether the school was joined.
    signInAgain(*credentials, [lookup, schoolId, finish](const Json& account, bool) {
        if (!account.is_object() || !account.contains("schoolId")) return finish(unknown(lookup.session));
        if (textOf(account, "schoolId") != schoolId) return finish(notTaken(lookup.session));
        if (!lookup.overtaken()) schoolJoined(lookup.session, schoolId);
        finish(doneWith(lookup.session, {{"success", 1}, {"schoolId", schoolId}}));
    });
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

JoinAnswer AccountStore::answerOf(const StoreOutcome& outcome) { return JoinAnswer::fromJson(outcome.reply); }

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
    request.record = {{"before", before}, {"wire", {{"code", code}}}};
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
        std::move(done));
}

void AccountStore::lookUpCode(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const auto credentials = credentialsOf(lookup.session.userId());
    if (!credentials) return finish(unknown(lookup.session));
    std::set<std::string> before;
    for (const auto& classId : valueFor(lookup.entry.record, "before")) before.insert(textOf(classId));
    // One class the account has now that it had not before is the one joined (a sign-in
    // lists the account's classes under "classIds"); none, it was not joined; two, who can
    // tell.
    signInAgain(*credentials, [lookup, before, finish](const Json& account, bool) {
        if (!account.is_object() || !account.contains("classIds")) return finish(unknown(lookup.session));
        std::vector<std::string> joined;
        for (const auto& classId : classesIn(textOf(account, "classIds")))
            if (!before.count(classId)) joined.push_back(classId);
        if (joined.empty()) return finish(notTaken(lookup.session));
        if (joined.size() > 1) return finish(unknown(lookup.session));
        const Json reply = {{"success", 1}, {"classId", joined.front()}, {"schoolId", valueFor(account, "schoolId")}};
        finish(classJoined(lookup.session, reply, !lookup.overtaken()));
    });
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
        [this, draftId, done = std::move(done)](const StoreOutcome& outcome) {
            // An outcome not yet known is looked up again with the same credentials.
            if (!outcome.unknown()) registering_.erase(draftId);
            if (done) done(outcome);
        });
}

Json AccountStore::accountCheckForm(const std::string& role, const std::string& account) {
    const bool byName = role == "student" && !MVTPublicMethod::validateMobile(account);
    return Json{{byName ? "username" : "mobile", account}};
}

void AccountStore::lookUpRegistration(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const auto credentials = registering_.find(lookup.entry.item);
    if (credentials != registering_.end()) {
        // The account signs in: it was made, and the sign-in gives it.
        signInAgain(credentials->second, [lookup, finish](const Json& account, bool refused) {
            if (account.is_object()) return finish(doneWith(lookup.session, account));
            finish(refused ? notTaken(lookup.session) : unknown(lookup.session));
        });
        return;
    }
    // A registration of an earlier run: its password was never kept, only the account text
    // it asked for (checked free before it was sent).
    const std::string account = textOf(lookup.entry.wire(), "account");
    const std::string role = textOf(lookup.entry.wire(), "role");
    if (account.empty()) return finish(unknown(lookup.session));
    // That account signed in: the service made it.
    if (MVTAccount::sharedInstance().userId() && MVTAccount::sharedInstance().userName().value_or("") == account)
        return finish(doneWith(lookup.session, nullptr));
    // Otherwise the service says whether the account text is still free: free, it never
    // took the registration; taken, it made the account. Anything else tells nothing.
    store_action::read(routes::registerValidate, {}, accountCheckForm(role, account),
                       [lookup, finish](const Json* reply) {
                           const Json success = reply && reply->is_object() ? valueFor(*reply, "success") : Json();
                           // Only a plain 1 or 0 (a number, or its digit as text) answers.
                           const std::string said = success.is_number_integer() ? std::to_string(success.get<long long>())
                                                    : success.is_string()        ? success.get<std::string>()
                                                                                 : std::string();
                           if (said == "1") return finish(notTaken(lookup.session));
                           if (said == "0") return finish(doneWith(lookup.session, nullptr));
                           finish(unknown(lookup.session));
                       });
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
