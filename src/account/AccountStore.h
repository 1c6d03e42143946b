#pragma once

// The account's store: what the account holds on this device and the effects that change it.
// A joined class or school goes into the account record (and the saved user) only while the
// person who joined it is still signed in, whether or not the screen that asked is still
// open; the accounts remembered on this device are a table of the local database.
//
// The sign-in is the store's own: one function sends it and tells what came of it, for the
// login, the check after launch, adding an account to remember, the lookups and every other
// place that asks the service for an account. The actions that change which school and
// classes the account belongs to, and the registration of a new account, are AccountActions
// (account/AccountActions.h), each with its lookup; what the account's screens read of the
// service is AccountReads (account/AccountReads.h). Both change the account only through the
// effects below.

#include "core/AccountRecords.h"
#include "core/SavedUser.h"
#include "store/Store.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the account's store tells every screen that observes it.
struct AccountChange {
    enum class Kind {
        // A school or a class joined by a send whose reply never came (a quit, a lost reply)
        // is found made by a later lookup, for the person signed in: the account record has
        // it now.
        JoinFound,
        // A registration whose reply never came is found made by a later lookup of the run
        // that registered it, nobody having signed in meanwhile: `answer` is the new account
        // as its sign-in gives it (or the approval the school asks for first), with the
        // credentials it was registered with (which only this run holds).
        RegistrationFound,
    };
    Kind kind = Kind::JoinFound;
    platform::Json answer;
    std::string userName, password;
};

// What a sign-in came to.
struct SignInOutcome {
    enum class Kind {
        Accepted,    // `account` is the account as the service signs it in (its answer, whole)
        Refused,     // the answer holds no account: `message` is the service's reason, empty for none
        NotReached,  // the request failed on the way: nothing is known of the credentials
    };
    Kind kind = Kind::NotReached;
    platform::Json account;
    std::string message;
    // The account's settings ("configs") as the answer gives them, accepted or refused;
    // null when it gives none.
    platform::Json configs;

    bool accepted() const { return kind == Kind::Accepted; }
};

class AccountStore {
public:
    using Done = store_action::Done;

    static AccountStore& shared();

    // Heard while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<AccountChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // ---- What an action's outcome carries
    // How a class joined by its code went into the account record (Done, while current).
    static JoinRecorded recordedOf(const StoreOutcome& outcome);
    // The service's answer an outcome carries, read (nothing in it when none came).
    static JoinAnswer answerOf(const StoreOutcome& outcome);
    // The service answered with nothing to tell (an empty answer, a yes without the account).
    static bool isEmptyAnswer(const StoreOutcome& outcome);
    // Done, with the service's answer `reply` for the screen.
    static StoreOutcome doneWith(const ActionSession& session, const platform::Json& reply);
    // Refused: the service answered with nothing to tell (isEmptyAnswer).
    static StoreOutcome emptyAnswer(const ActionSession& session, const ServiceReply& reply);

    // ---- The account record
    // The class ids of a list of them joined by "," (the account's "classId").
    static std::set<std::string> classesIn(const std::string& list);
    // Puts the class `answer` names first in the account's class list, takes the school it
    // names and rewrites the saved user. Tells nobody.
    static JoinRecorded recordJoinedClass(const JoinAnswer& answer);
    // The school joined, into the record of the person who joined it while signed in.
    static void schoolJoined(const ActionSession& session, const std::string& schoolId);
    // The outcome of a class joined by its code (Done with `reply`), recorded while its
    // person is signed in when `apply`.
    static StoreOutcome classJoined(const ActionSession& session, const platform::Json& reply, bool apply);
    // A join one of the lookups finds made (Done) with no screen waiting for it is published
    // as JoinFound while its person is signed in.
    void joinFoundLater(const StoreOutcome& outcome);
    // `done`, after a join it is told is published as joinFoundLater does (a join sent again
    // from the choice an unknown outcome ends in: no screen waits for it).
    static Done tellingTheScreens(Done done);

    // ---- The sign-in
    // Signs in with `userName` and `password`, the one way the sign-in goes out: GET
    // <service>auth/<user name>/<password>?noSchoolLogin=true, each credential escaped as one
    // path segment, so the service sees exactly what was typed. It changes nothing on the
    // service: it goes by the read path, never the journal. `told` hears the outcome once
    // (main thread) while `session` is current; `earlier`, when given, that the answer came
    // after another sign-in. Nothing is sent and nobody is told (the request is empty) while
    // the network is down. The interactive sign-in, and a lookup that asks what the service
    // holds for an action's user, sign in for ActionSession::anyone().
    static ServiceRequest signIn(const ActionSession& session, const std::string& userName,
                                 const std::string& password, std::function<void(const SignInOutcome& outcome)> told,
                                 std::function<void()> earlier = {});
    // What a sign-in's answer (or a registration's, which answers as a sign-in does) says:
    // Accepted when it is a dictionary whose name, user id and role are usable (none of them
    // missing, null, empty, "<null>" or "(null)"); otherwise Refused, with its "message".
    // Either way with the settings it gives.
    static SignInOutcome signInOf(const platform::Json& reply);

    // ---- Credentials
    struct Credentials {
        std::string userName, password;
    };
    // The credentials of `userId`: the signed-in user's, or a remembered account's.
    static std::optional<Credentials> credentialsOf(const std::string& userId);
    // The credentials of the registration `draftId` names, kept in memory only while its
    // outcome is not known (a lookup signs in with them); never written down.
    void keepRegistering(const std::string& draftId, Credentials credentials);
    std::optional<Credentials> registeringWith(const std::string& draftId) const;
    void registrationKnown(const std::string& draftId);
    // A registration one of the lookups finds made (Done), while this run still holds its
    // credentials and nobody signed in meanwhile, is published as RegistrationFound; then its
    // credentials are let go, as for any known outcome.
    void registrationFoundLater(const std::string& draftId, const StoreOutcome& outcome);

    // ---- The accounts remembered on this device
    // A row of the remembered accounts' table ("userName", "password", "name", "userId",
    // "role", "power", "schoolId"), with the user's default reminder settings unless he has
    // his own.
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

    // The credentials of the registrations in this run, by draft.
    std::map<std::string, Credentials> registering_;
    ChangeFeed<AccountChange> changes_;
};
