#pragma once

// The account's store: the actions that change which school and classes the account
// belongs to, and the registration of a new account. Each is sent once, for the person who
// took it; a joined class or school goes into the account record (and the saved user) only
// while that person is still signed in, whether or not the screen that took it is still
// open; the screen hears the outcome for what only it shows (its alerts, where it goes
// next). A reply lost on the way is never answered by sending again: the service is asked
// what the account holds now, by signing it in again.

#include "account/ClassCodeJoin.h"
#include "shell/ServiceRequest.h"
#include "shell/Store.h"

#include "platform/Values.h"

#include <functional>
#include <string>

// How an action ended, for the screen that took it.
struct AccountOutcome {
    enum class Kind {
        Done,     // joined, filed or registered; the account record has it (when current)
        Pending,  // the school must approve first ("approve")
        Refused,  // the service said no; `reply` is its answer
        Failed,   // no answer of the route's kind, and the service could not tell
        Empty,    // an empty answer: nothing changed, nothing to tell
    };
    Kind kind = Kind::Failed;
    platform::Json reply;
    RequestFailure failure = RequestFailure::NoReply;
    // The person who took the action is still the one signed in (or, for a registration,
    // nobody has signed in since): what the outcome would show is shown only then.
    bool current = true;
    // A class joined by its code, as the account record took it (while current).
    class_code_join::Recorded recorded = class_code_join::Recorded::NoClassId;
};

class AccountStore {
public:
    using Done = std::function<void(const AccountOutcome& outcome)>;

    static AccountStore& shared();

    // Each action is sent once and answered to `done` (main thread). False, and nothing
    // sent, while the same action is on its way, without an address or without a network.

    // Joins the school `schoolId` ("success" 1), or files the application ("approve").
    // Done: the account record and the saved user carry the school.
    bool joinSchool(const std::string& schoolId, Done done);
    // Files the application to join the class `classId` (the plain answer "true"). Nothing
    // the service shows tells a lost reply's outcome: it is told as a failure.
    bool joinClassById(const std::string& classId, Done done);
    // Joins the class with the class code `code`. Done: the account record and the saved
    // user carry the class ("classId") and its school; `reply` is the service's answer.
    // With `approvalFirst` an answer with the approval flag is Pending (nothing recorded);
    // without, the answer is judged by "success" alone.
    bool joinClassByCode(const std::string& code, bool approvalFirst, Done done);
    // Registers a new account of `role` with the form `param`; `userName` and `password` are
    // the account's credentials, with which a lost reply is looked up. Done: `reply` is the
    // new account as a sign-in gives it.
    bool registerUser(const std::string& role, const platform::Json& param, const std::string& userName,
                      const std::string& password, Done done);
    // True while `action` ("school", "class", "code", "register") is on its way.
    bool running(const std::string& action) const;

    // The accounts remembered on this device. A row of the remembered accounts' table
    // ("userName", "password", "name", "userId", "role", "power", "schoolId"), with the
    // user's default reminder settings unless he has his own.
    static void rememberAccount(const platform::Json& row);
    // A remembered account and its reminder settings, forgotten.
    static void forgetAccount(const std::string& userId);
    // Signing out: the saved user first (false, and nothing else forgotten, when it stays
    // stored), then every remembered account with its settings.
    static bool forgetSignedInUser();

private:
    AccountStore() = default;
    // The account as the service signs it in now (with the credentials of the one signed
    // in when the action was taken), or null when it cannot tell.
    static void signInAgain(const std::string& userName, const std::string& password,
                            std::function<void(const platform::Json& account)> told);
    // How an action ends: it is no longer on its way, the outcome says whether its person is
    // still the one signed in, and `done` hears it.
    std::function<void(AccountOutcome)> finisher(const std::string& action, const ActionSession& session, Done done);
    ActionsInFlight running_;
};
