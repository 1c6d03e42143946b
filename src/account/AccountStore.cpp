#include "account/AccountStore.h"

#include "account/ClassCodeJoin.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "core/SavedUser.h"
#include "shell/AccountSession.h"

#include "platform/UrlEncoding.h"

#include <sstream>

using namespace platform;

namespace {

using Kind = AccountOutcome::Kind;

constexpr double kJoinTimeout = 30;
constexpr double kRequestTimeout = 20;

bool lostOnTheWay(RequestFailure failure) {
    return failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
}

bool listHas(const std::string& list, const std::string& item) {
    std::stringstream items(list);
    for (std::string each; std::getline(items, each, ',');)
        if (each == item) return true;
    return false;
}

}  // namespace

AccountStore& AccountStore::shared() {
    static AccountStore store;
    return store;
}

bool AccountStore::running(const std::string& action) const { return running_.running(action); }

std::function<void(AccountOutcome)> AccountStore::finisher(const std::string& action, const ActionSession& session,
                                                           Done done) {
    return [this, action, session, done](AccountOutcome outcome) {
        running_.end(action);
        outcome.current = session.current();
        if (done) done(outcome);
    };
}

void AccountStore::signInAgain(const std::string& userName, const std::string& password,
                               std::function<void(const Json& account)> told) {
    const std::string url = routes::signIn.urlOfSegments({percentEscape(userName), percentEscape(password)});
    auto sent = sendService(
        "GET", url, Json{{"noSchoolLogin", "true"}}, {},
        [told](const ServiceReply& reply) {
            told(AccountSession::signInReplyIsRefused(reply.json()) ? Json(nullptr) : reply.json());
        },
        [told](RequestFailure) { told(nullptr); });
    if (!sent) told(nullptr);
}

bool AccountStore::joinSchool(const std::string& schoolId, Done done) {
    const std::string action = "school";
    if (running_.running(action)) return false;
    const ActionSession session;
    const std::string userName = MVTAccount::sharedInstance().userName().value_or("");
    const std::string password = MVTAccount::sharedInstance().password().value_or("");
    auto joined = [session, schoolId] {
        // The account record is the signed-in person's; another's own sign-in reads its
        // school from the service.
        if (!session.current()) return;
        MVTAccount::sharedInstance().setSchoolId(schoolId);
        rewriteSavedUserFromAccount();
    };
    auto finish = finisher(action, session, std::move(done));
    SendOptions options;
    options.timeout = kRequestTimeout;
    auto sent = sendService(
        routes::joinSchool, {session.userId(), schoolId}, nullptr, options,
        [joined, finish](const ServiceReply& reply) {
            AccountOutcome outcome;
            outcome.reply = reply.json();
            if (class_code_join::needsApproval(reply.json())) {
                outcome.kind = Kind::Pending;
            } else if (integerValue(valueFor(reply.json(), "success")) == 1) {
                // Joined only when "success" reads as the integer 1 (any other yes is not
                // this route's).
                joined();
                outcome.kind = Kind::Done;
            } else {
                outcome.kind = Kind::Refused;
            }
            finish(outcome);
        },
        [userName, password, schoolId, joined, finish](RequestFailure failure) {
            AccountOutcome outcome;
            outcome.failure = failure;
            if (!lostOnTheWay(failure)) return finish(outcome);
            // The account as the service holds it now says whether the school was joined.
            signInAgain(userName, password, [schoolId, joined, finish, outcome](const Json& account) mutable {
                if (!account.is_null() && textOf(account, "schoolId") == schoolId) {
                    joined();
                    outcome.kind = Kind::Done;
                }
                finish(outcome);
            });
        });
    if (!sent) return false;
    running_.begin(action);
    return true;
}

bool AccountStore::joinClassById(const std::string& classId, Done done) {
    const std::string action = "class";
    if (running_.running(action)) return false;
    const ActionSession session;
    SendOptions options;
    options.timeout = kJoinTimeout;
    options.plainReply = true;
    auto finish = finisher(action, session, std::move(done));
    auto sent = sendService(
        routes::joinClassById, {session.userId(), classId}, nullptr, options,
        [finish](const ServiceReply& reply) {
            AccountOutcome outcome;
            outcome.reply = reply.json();
            outcome.kind = reply.json() == "true" ? Kind::Done : Kind::Refused;
            finish(outcome);
        },
        [finish](RequestFailure failure) {
            AccountOutcome outcome;
            outcome.failure = failure;
            finish(outcome);
        });
    if (!sent) return false;
    running_.begin(action);
    return true;
}

bool AccountStore::joinClassByCode(const std::string& code, bool approvalFirst, Done done) {
    const std::string action = "code";
    if (running_.running(action)) return false;
    const ActionSession session;
    const std::string userName = MVTAccount::sharedInstance().userName().value_or("");
    const std::string password = MVTAccount::sharedInstance().password().value_or("");
    const std::string classesBefore = textOfOptional(MVTAccount::sharedInstance().classId());
    auto finish = finisher(action, session, [done](AccountOutcome outcome) {
        // The class goes into the account record of the person who joined it, while that
        // person is signed in, whether or not the screen is still open.
        if (outcome.kind == Kind::Done && outcome.current) outcome.recorded = class_code_join::recordJoinedClass(outcome.reply);
        if (done) done(outcome);
    });
    SendOptions options;
    options.timeout = class_code_join::kRequestTimeout;
    const std::string url = class_code_join::joinUrl(code);
    auto sent = sendService(
        "GET", url, nullptr, options,
        [finish, approvalFirst](const ServiceReply& reply) {
            AccountOutcome outcome;
            outcome.reply = reply.json();
            if (class_code_join::isNoReply(reply.json())) outcome.kind = Kind::Empty;
            else if (approvalFirst && class_code_join::needsApproval(reply.json())) outcome.kind = Kind::Pending;
            else outcome.kind = reply.succeeded() ? Kind::Done : Kind::Refused;
            finish(outcome);
        },
        [userName, password, classesBefore, finish](RequestFailure failure) {
            AccountOutcome outcome;
            outcome.failure = failure;
            if (!lostOnTheWay(failure)) return finish(outcome);
            // A class the account has now that it did not have before was joined (a sign-in
            // lists the account's classes under "classIds").
            signInAgain(userName, password, [classesBefore, finish, outcome](const Json& account) mutable {
                if (!account.is_null()) {
                    std::stringstream classes(textOf(account, "classIds"));
                    for (std::string classId; std::getline(classes, classId, ',');)
                        if (!classId.empty() && !listHas(classesBefore, classId)) {
                            outcome.kind = Kind::Done;
                            outcome.reply = {{"success", 1}, {"classId", classId}, {"schoolId", valueFor(account, "schoolId")}};
                            break;
                        }
                }
                finish(outcome);
            });
        });
    if (!sent) return false;
    running_.begin(action);
    return true;
}

bool AccountStore::registerUser(const std::string& role, const Json& param, const std::string& userName,
                                const std::string& password, Done done) {
    const std::string action = "register";
    if (running_.running(action)) return false;
    const ActionSession session;
    auto finish = finisher(action, session, std::move(done));
    SendOptions options;
    options.timeout = kRequestTimeout;
    // The role is one path segment: escaped like any other value put into a path.
    auto sent = sendService(
        "POST", routes::registerUser.urlOfSegments({percentEscape(role)}), param, options,
        [finish](const ServiceReply& reply) {
            AccountOutcome outcome;
            outcome.reply = reply.json();
            if (reply.json().is_null()) outcome.kind = Kind::Empty;
            else if (class_code_join::needsApproval(reply.json())) outcome.kind = Kind::Pending;
            // Without "success" the reply is the new account.
            else if (MVTPublicMethod::stringIsClassNull(valueFor(reply.json(), "success")))
                outcome.kind = AccountSession::signInReplyIsRefused(reply.json()) ? Kind::Failed : Kind::Done;
            else outcome.kind = reply.refused() ? Kind::Refused : Kind::Empty;
            finish(outcome);
        },
        [userName, password, finish](RequestFailure failure) {
            AccountOutcome outcome;
            outcome.failure = failure;
            if (!lostOnTheWay(failure)) return finish(outcome);
            // The account signs in: it was made, and the sign-in gives it.
            signInAgain(userName, password, [finish, outcome](const Json& account) mutable {
                if (!account.is_null()) {
                    outcome.kind = Kind::Done;
                    outcome.reply = account;
                }
                finish(outcome);
            });
        });
    if (!sent) return false;
    running_.begin(action);
    return true;
}

void AccountStore::rememberAccount(const Json& row) {
    MVTtirraDataBase::ensureUserNewsSetting(textOf(row, "userId"));
    MVTtirraDataBase::insertUsersTableWithDic(row);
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
