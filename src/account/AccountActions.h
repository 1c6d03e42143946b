#pragma once

// The actions that change which school and classes the account belongs to, and the
// registration of a new account, each with its lookup. Each goes through the send path
// (store/StoreAction.h) for the person who took it; what it joined goes into the account
// through AccountStore's effects, for that person while signed in, whether or not the screen
// that took it is still open; the screen hears the one outcome for what only it shows (its
// alerts, where it goes next). A reply lost on the way is answered by a lookup, never by
// sending again: the service is asked what the account holds now, by signing it in again.

#include "account/AccountStore.h"

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <optional>
#include <string>

// The actions on the account, as the send path knows them.
namespace account_actions {
extern const store_action::Action joinSchool;
extern const store_action::Action joinClassById;
extern const store_action::Action joinClassByCode;
extern const store_action::Action registerUser;
}  // namespace account_actions

// What the person is told of a registration the service made that waits for the school's
// approval before it signs in.
inline constexpr const char* kRegistrationAwaitsApproval = "加入的学校正在审核";

class AccountActions {
public:
    using Done = store_action::Done;

    // Each action is sent once and tells `done` exactly once (main thread). Done with a
    // `reply` whose "approve" says yes: the application is filed and waits for approval.
    // Refused as an empty answer (AccountStore::isEmptyAnswer): nothing changed, nothing to tell.

    // Joins the school `schoolId` ("success" 1), or files the application ("approve").
    // Done: the account record and the saved user carry the school.
    static void joinSchool(const std::string& schoolId, Done done);
    // Files the application to join the class `classId` (the plain answer "true"); `draftId`
    // names this application while its screen has it. Nothing the service shows tells a lost
    // reply's outcome: it stays unknown.
    static void joinClassById(const std::string& classId, const std::string& draftId, Done done);
    // Joins the class with the class code `code`. Done: the account record and the saved
    // user carry the class ("classId") and its school (AccountStore::recordedOf tells how); `reply` is the
    // service's answer. With `approvalFirst` an answer with the approval flag is Done with
    // nothing recorded; without, the answer is judged by "success" alone.
    static void joinClassByCode(const std::string& code, bool approvalFirst, Done done);
    // What a registration sends: the role, the account text to sign in with (a mobile number,
    // or a student's user name) and the password, and the personal details by role.
    struct Registration {
        std::string role;  // "teacher", "student" or "parent"
        std::string account;
        std::string password;
        std::string name;
        std::optional<std::string> email;      // when given
        std::optional<std::string> mobile;     // a student's own mobile number, when given
        std::string schoolId;                  // a teacher's school
        std::optional<std::string> childCode;  // a parent's access code
    };
    // The form "register/<role>" carries for `registration`: a student's account as
    // "username" (and a mobile number given as "mobile"), anyone else's as "mobile"; the
    // password and the name; a teacher's "schoolId", a parent's "childCode", and "email"
    // when given. Every value as typed.
    static platform::Json registrationForm(const Registration& registration);
    // Registers the new account `registration` describes; its account text and password are
    // the credentials with which a lost reply is looked up (kept in memory only, while
    // `draftId` names this registration). Done: AccountStore::answerOf reads the new account as a sign-in
    // gives it (JoinAnswer::raw), or the approval the service asks for first.
    // A registration an earlier run never heard the end of is journaled under nobody and
    // without its password: it is looked up at the next start (and sign-in), found made once
    // its account signs in here, and not made when the service calls its account text free.
    static void registerUser(const Registration& registration, const std::string& draftId, Done done);
    // True while the application of the draft to join a class, or the registration of the
    // draft, is on its way (whatever its content).
    static bool joiningClass(const std::string& draftId);
    static bool registering(const std::string& draftId);

    // The addresses of the actions; "" when a value cannot be one segment of the path.
    // The join by a class code: "<me>/json/join/classcode/<code>", the account's user id.
    static std::string joinCodeUrl(const std::string& code);
    // "<me>/join/school/<school>" and "<me>/join/classid/<class>".
    static std::string joinSchoolUrl(const std::string& userId, const std::string& schoolId);
    static std::string joinClassUrl(const std::string& userId, const std::string& classId);

    // What the actions' lookups read (after a lost reply, at the next start, sign-in and
    // pull); the send path decides by it.
    // The account of `userId` as the service signs it in now (its record, whole), with the
    // credentials the signed-in user or a remembered account has; not whole when none are
    // known or the sign-in gives no account.
    static void readAccount(const std::string& userId, std::function<void(store_action::Read read)> told);
    // That account, with the classes it has that the join's entry did not have before it
    // ("joinedClasses") and how many ("joined"; null when the account lists no classes).
    static void readClassesJoined(const store_action::Lookup& lookup, std::function<void(store_action::Read read)> told);
    // The registered account: "exists" (its record as a sign-in with the registration's
    // credentials gives it, or null when that account signed in here) or "free" (the service
    // calls its account text free); not whole otherwise.
    static void readRegistration(const store_action::Lookup& lookup, std::function<void(store_action::Read read)> told);
    // A join a lookup found done goes into the account record as the join's answer does;
    // what changed ("recorded"), and the answer the service would have given ("answer").
    static platform::Json schoolFound(const store_action::Lookup& lookup);
    static platform::Json classFound(const store_action::Lookup& lookup, const platform::Json& account);
    // A registration's outcome found by a later lookup: once known, it needs its credentials
    // no more; found made, it is told to the screens (AccountStore::registrationFoundLater).
    static void registrationSettled(const store_action::Entry& entry, const StoreOutcome& outcome);
};
