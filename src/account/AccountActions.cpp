#include "account/AccountActions.h"

#include "account/AccountReads.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "core/ServiceId.h"
#include "core/SavedUser.h"

#include "platform/UrlEncoding.h"

#include <set>
#include <vector>

using namespace platform;
using store_action::Finish;
using store_action::Lookup;
using store_action::signedInUserId;

namespace {

constexpr double kJoinTimeout = 30;
constexpr double kRequestTimeout = 20;

// Signs `credentials` in again for a lookup: what it finds belongs to the action's user
// whoever has signed in since. A sign-in that could not go is told as one not reached.
void signInForLookup(const AccountStore::Credentials& credentials, std::function<void(const SignInOutcome&)> told) {
    if (!AccountStore::signIn(ActionSession::anyone(), credentials.userName, credentials.password, told))
        told(SignInOutcome{});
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

}  // namespace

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
                  AccountActions::readAccount(session.userId(),
                                            [told](store_action::Read read) { told(read.whole ? read.item : Json()); });
              },
          .read = [](const Lookup& l, auto told) { AccountActions::readAccount(l.session.userId(), told); },
          .project = [](const Json& account) { return Json{{"schoolId", store_action::valueOrNull(valueFor(account, "schoolId"))}}; },
          .applied = [](const Lookup& l, const Json&, auto told) { told(AccountActions::schoolFound(l)); },
          // The school the account had before was never written down: it can be proved
          // joined, never not.
          .earlier = [](Json record) {
              record["asked"] = {{"schoolId", textOf(record["wire"], "schoolId")}};
              return record;
          }},
    foundLater,
    Offer{.describe = [](const Entry&) { return store_action::inWords("", "加入学校", ""); },
          .again = [](const Entry& e, auto done) { AccountActions::joinSchool(e.item, AccountStore::tellingTheScreens(done)); }});
// An application shows nowhere the app can read: a lost reply stays unknown.
const Action joinClassById("account", "apply to class", routes::joinClassById);
// How many classes the account has, as the service signs it in, that it had not when the
// join left: one is the class joined; none, it was not; more, nothing tells which.
const Action joinClassByCode(
    "account", "join class by code", routes::joinClassByCode, Proof::State,
    Check{.read = [](const Lookup& l, auto told) { AccountActions::readClassesJoined(l, told); },
          .project = [](const Json& read) { return Json{{"joined", store_action::valueOrNull(valueFor(read, "joined"))}}; },
          .applied = [](const Lookup& l, const Json& found, auto told) { told(AccountActions::classFound(l, found)); },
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
              AccountActions::joinClassByCode(textOf(e.wire(), "code"), valueFor(e.record, "approvalFirst") == true,
                                                     AccountStore::tellingTheScreens(done));
          }});
// Whether the account registered exists on the service. Its password is not kept past the
// run: nothing can send it again.
const Action registerUser(
    "account", "register", routes::registerUser, Proof::State,
    Check{.read = [](const Lookup& l, auto told) { AccountActions::readRegistration(l, told); },
          .project = [](const Json& read) { return Json{{"account", store_action::valueOrNull(valueFor(read, "account"))}}; },
          .applied = [](const Lookup&, const Json& found, auto told) { told(Json{{"answer", valueFor(found, "record")}}); },
          .earlier = [](Json record) {
              record["asked"] = {{"account", "exists"}};
              record["before"] = {{"account", "free"}};
              return record;
          }},
    [](const ActionSession&, const Entry& entry, const StoreOutcome& outcome) {
        AccountActions::registrationSettled(entry, outcome);
    });

}  // namespace account_actions

bool AccountActions::joiningClass(const std::string& draftId) {
    return store_action::onItsWay(account_actions::joinClassById, draftId);
}

bool AccountActions::registering(const std::string& draftId) {
    return store_action::onItsWay(account_actions::registerUser, draftId);
}

void AccountActions::readAccount(const std::string& userId, std::function<void(store_action::Read read)> told) {
    const auto credentials = AccountStore::credentialsOf(userId);
    if (!credentials) return told(store_action::Read{});
    signInForLookup(*credentials, [told](const SignInOutcome& signedIn) {
        store_action::Read read;
        read.whole = signedIn.accepted();
        if (read.whole) read.item = signedIn.account;
        told(std::move(read));
    });
}

// ---- A school

void AccountActions::joinSchool(const std::string& schoolId, Done done) {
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
            if (JoinAnswer::fromJson(reply.json()).awaitsApproval) return finish(AccountStore::doneWith(session, reply.json()));
            // Joined only when "success" reads as the integer 1 (any other yes is not this
            // route's).
            if (integerValue(valueFor(reply.json(), "success")) != 1) return finish(refusal(session, reply));
            AccountStore::schoolJoined(session, schoolId);
            finish(AccountStore::doneWith(session, reply.json()));
        },
        withTheAnswer(std::move(done)));
}

Json AccountActions::schoolFound(const Lookup& lookup) {
    const std::string& schoolId = lookup.entry.item;
    AccountStore::schoolJoined(lookup.session, schoolId);
    return {{"answer", {{"success", 1}, {"schoolId", schoolId}}}};
}

// ---- A class, by choice

void AccountActions::joinClassById(const std::string& classId, const std::string& draftId, Done done) {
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

std::string AccountActions::joinCodeUrl(const std::string& code) {
    return routes::joinClassByCode.url({textOfOptional(MVTAccount::sharedInstance().userId()), code});
}

std::string AccountActions::joinSchoolUrl(const std::string& userId, const std::string& schoolId) {
    return routes::joinSchool.url({userId, schoolId});
}

std::string AccountActions::joinClassUrl(const std::string& userId, const std::string& classId) {
    return routes::joinClassById.url({userId, classId});
}

void AccountActions::joinClassByCode(const std::string& code, bool approvalFirst, Done done) {
    using namespace store_action;
    Request request;
    request.item = code;
    request.url = joinCodeUrl(code);
    request.options.timeout = kRequestTimeout;
    // The classes the account had before: a class it has after that it had not is the join's.
    std::vector<std::string> before;
    for (const auto& classId : AccountStore::classesIn(textOfOptional(MVTAccount::sharedInstance().classId()))) before.push_back(classId);
    request.record = {{"classesBefore", before}, {"wire", {{"code", code}}}, {"approvalFirst", approvalFirst}};
    request.asked = {{"joined", 1}};
    request.before = {{"joined", 0}};
    send(
        account_actions::joinClassByCode, std::move(request),
        [approvalFirst](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const Json& answer = reply.json();
            // An empty answer tells nothing.
            if (answer.is_null()) return finish(AccountStore::emptyAnswer(session, reply));
            if (approvalFirst && JoinAnswer::fromJson(answer).awaitsApproval) return finish(AccountStore::doneWith(session, answer));
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(AccountStore::classJoined(session, answer, true));
        },
        withTheAnswer(std::move(done)));
}

void AccountActions::readClassesJoined(const Lookup& lookup, std::function<void(store_action::Read read)> told) {
    std::set<std::string> before;
    for (const auto& classId : valueFor(lookup.entry.record, "classesBefore")) before.insert(textOf(classId));
    // A sign-in lists the account's classes under "classIds".
    readAccount(lookup.session.userId(), [before, told](store_action::Read read) {
        if (!read.whole) return told(std::move(read));
        const Json& classes = valueFor(read.item, "classIds");
        Json joined = Json::array();
        if (!isNoValue(classes))
            for (const auto& classId : AccountStore::classesIn(textOf(classes)))
                if (!before.count(classId)) joined.push_back(classId);
        read.item["joinedClasses"] = joined;
        read.item["joined"] = isNoValue(classes) ? Json() : Json(joined.size());
        told(std::move(read));
    });
}

Json AccountActions::classFound(const Lookup& lookup, const Json& account) {
    const Json reply = {{"success", 1},
                        {"classId", valueFor(account, "joinedClasses")[0]},
                        {"schoolId", valueFor(account, "schoolId")}};
    StoreOutcome joined = AccountStore::classJoined(lookup.session, reply, true);
    joined.fields = joined.fields.is_object() ? joined.fields : Json::object();
    joined.fields["answer"] = reply;
    return joined.fields;
}

// ---- A registration

Json AccountActions::registrationForm(const Registration& registration) {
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

void AccountActions::registerUser(const Registration& registration, const std::string& draftId, Done done) {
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
    AccountStore::shared().keepRegistering(draftId, {userName, password});
    send(
        account_actions::registerUser, std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const Json& answer = reply.json();
            // The account exists and waits for the school's approval.
            if (!answer.is_null() && JoinAnswer::fromJson(answer).awaitsApproval) return finish(AccountStore::doneWith(session, answer));
            // Without "success" the reply is the new account.
            if (!answer.is_null() && MVTPublicMethod::stringIsClassNull(valueFor(answer, "success"))) {
                if (AccountStore::signInOf(answer).accepted()) return finish(AccountStore::doneWith(session, answer));
                // No account to sign in: a failure without a reason of its own.
                StoreOutcome failed = refusal(session, reply);
                failed.message.clear();
                return finish(failed);
            }
            if (!answer.is_null() && reply.refused()) return finish(refusal(session, reply));
            // An empty answer, or a yes without the account: nothing to tell.
            finish(AccountStore::emptyAnswer(session, reply));
        },
        withTheAnswer([draftId, done = std::move(done)](const StoreOutcome& outcome) {
            // An outcome not yet known is looked up again with the same credentials.
            if (!outcome.unknown()) AccountStore::shared().registrationKnown(draftId);
            if (done) done(outcome);
        }));
}

void AccountActions::readRegistration(const Lookup& lookup, std::function<void(store_action::Read read)> told) {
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
        store_action::read(routes::registerValidate, {}, AccountReads::accountCheckForm(role, account), [told](const Json* reply) {
            store_action::Read read;
            const Json success = reply && reply->is_object() ? valueFor(*reply, "success") : Json();
            // Only a plain 1 (a number, or its digit as text) says free.
            read.whole = (success.is_number_integer() && success.get<long long>() == 1) || success == "1";
            if (read.whole) read.item = {{"account", "free"}};
            told(std::move(read));
        });
    };
    if (const auto credentials = AccountStore::shared().registeringWith(lookup.entry.item)) {
        // The account signs in: it was made, and the sign-in gives it.
        signInForLookup(*credentials, [exists, free](const SignInOutcome& signedIn) {
            if (signedIn.accepted()) return exists(signedIn.account);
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

void AccountActions::registrationSettled(const store_action::Entry& entry, const StoreOutcome& outcome) {
    // Known now: its credentials are not needed for another lookup. Found made in the run
    // that registered it, the new account is the person's, as the reply would have made it.
    AccountStore::shared().registrationFoundLater(entry.item, outcome);
}
