#pragma once

// The account's store: the actions that change which school and classes the account
// belongs to, and the registration of a new account. Each goes through the send path
// (shell/StoreAction.h) for the person who took it; a joined class or school goes into the
// account record (and the saved user) only while that person is still signed in, whether or
// not the screen that took it is still open; the screen hears the one outcome for what only
// it shows (its alerts, where it goes next). A reply lost on the way is answered by a
// lookup, never by sending again: the service is asked what the account holds now, by
// signing it in again.

#include "account/ClassCodeJoin.h"
#include "core/SavedUser.h"
#include "shell/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <string>

class AccountStore {
public:
    using Done = store_action::Done;

    static AccountStore& shared();

    // Each action is sent once and tells `done` exactly once (main thread). Done with a
    // `reply` whose "approve" says yes: the application is filed and waits for approval.
    // Refused as an empty answer (isEmptyAnswer): nothing changed, nothing to tell.

    // Joins the school `schoolId` ("success" 1), or files the application ("approve").
    // Done: the account record and the saved user carry the school.
    void joinSchool(const std::string& schoolId, Done done);
    // Files the application to join the class `classId` (the plain answer "true"); `draftId`
    // names this application while its screen has it. Nothing the service shows tells a lost
    // reply's outcome: it stays unknown.
    void joinClassById(const std::string& classId, const std::string& draftId, Done done);
    // Joins the class with the class code `code`. Done: the account record and the saved
    // user carry the class ("classId") and its school (recordedOf tells how); `reply` is the
    // service's answer. With `approvalFirst` an answer with the approval flag is Done with
    // nothing recorded; without, the answer is judged by "success" alone.
    void joinClassByCode(const std::string& code, bool approvalFirst, Done done);
    // Registers a new account of `role` with the form `param`; `userName` and `password` are
    // the account's credentials, with which a lost reply is looked up (kept in memory only,
    // while `draftId` names this registration). Done: `reply` is the new account as a
    // sign-in gives it, or the approval the service asks for first.
    // A registration an earlier run never heard the end of is journaled under nobody and
    // without its password: it is looked up at the next start (and sign-in) by whether its
    // account text is still free.
    void registerUser(const std::string& role, const platform::Json& param, const std::string& userName,
                      const std::string& password, const std::string& draftId, Done done);
    // The form of the check whether `account` is still free for a new account of `role`
    // (POST "registerValidate"): a student's account text that is no mobile number goes as
    // "username", every other as "mobile", as typed.
    static platform::Json accountCheckForm(const std::string& role, const std::string& account);
    // True while `action` ("school", "class", "code", "register") on `item` (the school, the
    // application's draft, the code, the registration's draft) is on its way.
    bool running(const std::string& action, const std::string& item) const;

    // How a class joined by its code went into the account record (Done, while current).
    static class_code_join::Recorded recordedOf(const StoreOutcome& outcome);
    // The service answered with nothing to tell (an empty answer, a yes without the account).
    static bool isEmptyAnswer(const StoreOutcome& outcome);

    // The lookups of the actions (after a lost reply, at the next start, sign-in and pull).
    void lookUpSchool(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpCode(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpRegistration(const store_action::Lookup& lookup, store_action::Finish finish);

    // The accounts remembered on this device. A row of the remembered accounts' table
    // ("userName", "password", "name", "userId", "role", "power", "schoolId"), with the
    // user's default reminder settings unless he has his own.
    static void rememberAccount(const platform::Json& row);
    // The remembered accounts, in the order they were remembered.
    static std::vector<RememberedAccount> rememberedAccounts();
    // Whether an account of the user `userId` is remembered ("12" and 12 are one user).
    static bool isRemembered(const std::string& userId);
    // Remembers the account a sign-in `reply` names, with the credentials it was checked
    // with; the account as stored.
    static RememberedAccount rememberSignedIn(const platform::Json& reply, const std::string& userName,
                                              const std::string& password);
    // A remembered account and its reminder settings, forgotten.
    static void forgetAccount(const std::string& userId);
    // Signing out: the saved user first (false, and nothing else forgotten, when it stays
    // stored), then every remembered account with its settings.
    static bool forgetSignedInUser();

private:
    AccountStore() = default;
    struct Credentials {
        std::string userName, password;
    };
    // The account as the service signs it in now with `credentials`: `told` hears the
    // account, or null with `refused` true when the service refused the sign-in in a
    // well-formed answer, or null with `refused` false when nothing could be told.
    static void signInAgain(const Credentials& credentials,
                            std::function<void(const platform::Json& account, bool refused)> told);
    // The credentials of `userId`: the signed-in user's, or a remembered account's.
    static std::optional<Credentials> credentialsOf(const std::string& userId);
    // The school joined, into the record of the person who joined it while signed in.
    static void schoolJoined(const ActionSession& session, const std::string& schoolId);
    // The outcome of a class joined by its code, recorded while its person is signed in.
    static StoreOutcome classJoined(const ActionSession& session, const platform::Json& reply, bool apply);

    // The credentials of the registrations in this run, by draft.
    std::map<std::string, Credentials> registering_;
};

// The actions on the account, as the send path knows them.
namespace account_actions {
extern const store_action::Action joinSchool;
extern const store_action::Action joinClassById;
extern const store_action::Action joinClassByCode;
extern const store_action::Action registerUser;
}  // namespace account_actions
