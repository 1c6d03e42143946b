#pragma once

// The account's store: the actions that change which school and classes the account
// belongs to, and the registration of a new account. Each goes through the send path
// (store/StoreAction.h) for the person who took it; a joined class or school goes into the
// account record (and the saved user) only while that person is still signed in, whether or
// not the screen that took it is still open; the screen hears the one outcome for what only
// it shows (its alerts, where it goes next). A reply lost on the way is answered by a
// lookup, never by sending again: the service is asked what the account holds now, by
// signing it in again.
//
// It also sends what the account's screens ask of the service before they act (the class a
// code names, the stages, grades and classes to choose one by, the schools of a search,
// whether an account text is free, the credentials of an account to remember) and reads
// each reply once into records (core/AccountRecords.h) or a small answer; no screen sends
// a request or reads a reply of its own.

#include "core/AccountRecords.h"
#include "core/SavedUser.h"
#include "store/Store.h"
#include "store/StoreAction.h"

#include "platform/UrlRequest.h"
#include "platform/Values.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the account's store tells every screen that observes it.
struct AccountChange {
    enum class Kind {
        // A school or a class joined by a send whose reply never came (a quit, a lost reply)
        // is found made by a later lookup, for the person signed in: the account record has
        // it now.
        JoinFound,
    };
    Kind kind = Kind::JoinFound;
};

class AccountStore {
public:
    using Done = store_action::Done;

    static AccountStore& shared();

    // Heard while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<AccountChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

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
    // `draftId` names this registration). Done: answerOf reads the new account as a sign-in
    // gives it (JoinAnswer::raw), or the approval the service asks for first.
    // A registration an earlier run never heard the end of is journaled under nobody and
    // without its password: it is looked up at the next start (and sign-in), found made once
    // its account signs in here, and not made when the service calls its account text free.
    void registerUser(const Registration& registration, const std::string& draftId, Done done);
    // The form of the check whether `account` is still free for a new account of `role`
    // (POST "registerValidate"): a student's account text that is no mobile number goes as
    // "username", every other as "mobile", as typed.
    static platform::Json accountCheckForm(const std::string& role, const std::string& account);
    // True while the application of the draft to join a class, or the registration of the
    // draft, is on its way (whatever its content).
    bool joiningClass(const std::string& draftId) const;
    bool registering(const std::string& draftId) const;

    // How a class joined by its code went into the account record (Done, while current).
    static JoinRecorded recordedOf(const StoreOutcome& outcome);
    // The service's answer an outcome carries, read (nothing in it when none came).
    static JoinAnswer answerOf(const StoreOutcome& outcome);
    // Puts the class `answer` names first in the account's class list, takes the school it
    // names and rewrites the saved user. Tells nobody.
    static JoinRecorded recordJoinedClass(const JoinAnswer& answer);
    // The service answered with nothing to tell (an empty answer, a yes without the account).
    static bool isEmptyAnswer(const StoreOutcome& outcome);

    // The addresses of the account's requests; "" when a value cannot be one segment of the
    // path. The class a code names: the account's school id (an empty one leaves "//") and the
    // code as typed, "<school>/classcode/<code>/info".
    static std::string classQueryUrl(const std::string& code);
    // The join by a class code: "<me>/json/join/classcode/<code>", the account's user id.
    static std::string joinCodeUrl(const std::string& code);
    // "<me>/join/school/<school>" and "<me>/join/classid/<class>".
    static std::string joinSchoolUrl(const std::string& userId, const std::string& schoolId);
    static std::string joinClassUrl(const std::string& userId, const std::string& classId);

    // What the actions' lookups read (after a lost reply, at the next start, sign-in and
    // pull); the send path decides by it. A join one of them finds made (Done) with no screen
    // waiting for it is published as JoinFound while its person is signed in.
    void joinFoundLater(const StoreOutcome& outcome);
    // `done`, after a join it is told is published as joinFoundLater does (a join sent again
    // from the choice an unknown outcome ends in: no screen waits for it).
    static Done tellingTheScreens(Done done);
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
    void readRegistration(const store_action::Lookup& lookup, std::function<void(store_action::Read read)> told);
    // A join a lookup found done goes into the account record as the join's answer does;
    // what changed ("recorded"), and the answer the service would have given ("answer").
    static platform::Json schoolFound(const store_action::Lookup& lookup);
    static platform::Json classFound(const store_action::Lookup& lookup, const platform::Json& account);
    // A registration's outcome, once known, needs its credentials no more.
    void registrationSettled(const store_action::Entry& entry, const StoreOutcome& outcome);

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

    // ---- What the account's screens read of the service (nothing changes on it)
    // Each read is told once, on the main thread, while the user who asked is signed in (or,
    // asked by nobody, while nobody is); a screen gone by then ignores it. NoAddress: nothing
    // can be asked of what was given; Offline: nothing was sent (the screen's banner says so).
    enum class ReadSent { Sent, NoAddress, Offline };

    // The class with the class code `code`, as the service describes it before a join.
    struct ClassLookup {
        enum class Kind {
            Found,     // `message` describes the class
            Refused,   // no such class; `message` is the service's reason when it gave one
            NoAnswer,  // an empty answer: nothing to tell
            Failed,    // the request failed on the way
        };
        Kind kind = Kind::Failed;
        std::string message;
    };
    ReadSent lookUpClassCode(const std::string& code, std::function<void(const ClassLookup& found)> told);

    // The stages of the school `schoolId`, the grades of a stage, the classes of a grade:
    // told the rows (none for a reply that is no list), or nothing when the request failed.
    using ChoicesTold = std::function<void(const std::optional<std::vector<ClassChoice>>& rows)>;
    ReadSent readLevels(const std::string& schoolId, ChoicesTold told);
    ReadSent readGrades(const std::string& schoolId, const std::string& levelId, ChoicesTold told);
    ReadSent readClasses(const std::string& levelId, const std::string& gradeId, ChoicesTold told);

    // Page `page` (from 1) of the schools whose name or initials match `query`, kSchoolPage
    // a page: told the page (no rows for a reply that is no list), or nothing when the request
    // failed.
    static constexpr int kSchoolPage = 20;
    struct SchoolsPage {
        std::vector<School> schools;
        // The rows the page held, schools or not: a full page holds kSchoolPage.
        std::size_t received = 0;
    };
    ReadSent searchSchools(const std::string& query, int page,
                           std::function<void(const std::optional<SchoolsPage>& page)> told);

    // Whether `account` is still free for a new account of `role` (accountCheckForm).
    struct AccountCheck {
        enum class Kind {
            Free,
            Refused,  // taken, or refused: `message` is the service's reason when it gave one
            Failed,   // an empty answer, or the request failed on the way
        };
        Kind kind = Kind::Failed;
        std::string message;
    };
    ReadSent checkAccountFree(const std::string& role, const std::string& account,
                              std::function<void(const AccountCheck& check)> told);

    // What is new for the signed-in person since the newest post and message this device
    // holds (`newestPost`, the post id the service counts from; empty: none held), as the
    // tab bar polls it. Told only for a whole answer (one that says "success"); counts below
    // 0 are none, and none is larger than a badge holds.
    struct NewCounts {
        // Counts of the service are whole numbers of new things: a negative one counts as
        // none, and none is larger than a badge can hold.
        static constexpr long long kLimit = std::numeric_limits<int32_t>::max();
        bool newNotice = false, newHomework = false, newExam = false, newMicro = false, newApply = false;
        long long newPm = 0, newFeed = 0;
        // The newest private message counted; 0 when the answer names none.
        long long pmid = 0;
        // Items that mention the person ("count"), and the people who did ("users").
        long long relevantMe = 0;
        platform::Json relevantMeUsers = platform::Json::array();
    };
    ReadSent readNewCounts(const std::optional<std::string>& newestPost, std::function<void(const NewCounts& counts)> told);
    static std::optional<NewCounts> newCountsOf(const platform::Json& reply);

    // The sign-in with `userName` and `password`, the one way it goes out: GET
    // <service>auth/<user name>/<password>?noSchoolLogin=true, each credential escaped as one
    // path segment, so the service sees exactly what was typed. `replied` hears the reply and
    // `failed` a failure (main thread) while `session` is current; `earlier`, when given, that
    // the answer came after another sign-in. Nothing is sent (the request is empty) while the
    // network is down. The interactive sign-in and a check that belongs to no user send it for
    // ActionSession::anyone().
    static ServiceRequest signIn(const ActionSession& session, const std::string& userName, const std::string& password,
                                 ReplyHandler replied, FailureHandler failed, std::function<void()> earlier = {});
    // The request signIn sends; nothing while the network is down.
    static std::optional<platform::UrlRequest> signInRequest(const std::string& userName, const std::string& password);

    // Checks `userName` and `password` by the sign-in request and remembers the account it
    // signs in, unless it is remembered already. The check's request (empty when nothing
    // could be sent); cancelled, nothing is told and nothing remembered.
    struct AccountAdded {
        enum class Kind {
            Added,       // `account` is remembered now
            Remembered,  // an account of that user was remembered before: nothing changed
            Refused,     // the service refused the credentials
            Failed,      // the request failed on the way
        };
        Kind kind = Kind::Failed;
        RememberedAccount account;
    };
    ServiceRequest addAccount(const std::string& userName, const std::string& password,
                              std::function<void(const AccountAdded& added)> told);

private:
    AccountStore() = default;
    // A list of `kind` at `url`, read for a chooser.
    ReadSent readChoices(const std::string& url, ClassChoice::Kind kind, ChoicesTold told);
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
    ChangeFeed<AccountChange> changes_;
};

// The actions on the account, as the send path knows them.
namespace account_actions {
extern const store_action::Action joinSchool;
extern const store_action::Action joinClassById;
extern const store_action::Action joinClassByCode;
extern const store_action::Action registerUser;
}  // namespace account_actions
