#pragma once

// What the account's screens read of the service (nothing changes on it): the class a code
// names, the stages, grades and classes to choose one by, the schools of a search, whether
// an account text is free, what is new since the last poll, and whether credentials sign in
// an account to remember. Each reply is read once into records
// (core/AccountRecords.h) or a small answer; no screen sends a request or reads a reply of
// its own. What a read brings into the account goes in through AccountStore's effects.

#include "account/AccountStore.h"

#include "core/AccountRecords.h"
#include "store/PageRead.h"
#include "store/ServiceRequest.h"
#include "store/Store.h"

#include "platform/Values.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The schools a search found, in the order its pages gave them.
class SchoolList {
public:
    const std::vector<School>& schools() const { return schools_; }

private:
    friend class AccountReads;
    SchoolList() = default;
    // What a school is listed under: its id, or, for a school without one, the place it came
    // to in the list (each such row a school of its own).
    struct Key {
        std::string id;
        std::size_t place = 0;
        auto operator<=>(const Key&) const = default;
    };
    // The key of each school, row by row.
    std::vector<Key> keys_;
    std::vector<School> schools_;
};

class AccountReads {
public:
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
    static ReadSent lookUpClassCode(const std::string& code, std::function<void(const ClassLookup& found)> told);

    // The stages of the school `schoolId`, the grades of a stage, the classes of a grade:
    // told the rows (none for a reply that is no list), or nothing when the request failed.
    using ChoicesTold = std::function<void(const std::optional<std::vector<ClassChoice>>& rows)>;
    static ReadSent readLevels(const std::string& schoolId, ChoicesTold told);
    static ReadSent readGrades(const std::string& schoolId, const std::string& levelId, ChoicesTold told);
    static ReadSent readClasses(const std::string& levelId, const std::string& gradeId, ChoicesTold told);

    // A new list of the schools a search found, empty.
    static std::shared_ptr<SchoolList> makeSchoolList();
    // Reads page `page` (from 1) of the schools whose name or initials match `query`,
    // kSchoolPage a page, into `list` as takeSchools takes it; told what came of it (a failure
    // on the way as `failed`) while the list lives.
    static constexpr int kSchoolPage = 20;
    static ReadSent searchSchools(const std::shared_ptr<SchoolList>& list, const std::string& query, int page,
                                  pages::Told told);
    // Takes a page of schools after the listed ones by the one page merge: each object with a
    // name a school, as the service wrote it, with an id or without; a school listed already
    // (by its id) takes the page's values in its place. A reply that is no list of schools
    // (no body, another shape, a refusal, rows none of which is a school) is no page: the
    // list stays as it was.
    static PageResult takeSchools(SchoolList& list, const platform::Json& reply);
    static void clear(SchoolList& list) {
        list.keys_.clear();
        list.schools_.clear();
    }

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
    static ReadSent checkAccountFree(const std::string& role, const std::string& account,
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
    static ReadSent readNewCounts(const std::optional<std::string>& newestPost, std::function<void(const NewCounts& counts)> told);
    static std::optional<NewCounts> newCountsOf(const platform::Json& reply);

    // Checks `userName` and `password` by the sign-in (AccountStore::signIn) and remembers the
    // account it signs in, unless it is remembered already. The check's request (empty when nothing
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
    static ServiceRequest addAccount(const std::string& userName, const std::string& password,
                              std::function<void(const AccountAdded& added)> told);

    // The form of the check whether `account` is still free for a new account of `role`
    // (POST "registerValidate"): a student's account text that is no mobile number goes as
    // "username", every other as "mobile", as typed.
    static platform::Json accountCheckForm(const std::string& role, const std::string& account);
    // The address of the class a code names: the account's school id (an empty one leaves
    // "//") and the code as typed, "<school>/classcode/<code>/info"; "" when a value cannot
    // be one segment of the path.
    static std::string classQueryUrl(const std::string& code);

private:
    // A list of `kind` at `url`, read for a chooser.
    static ReadSent readChoices(const std::string& url, ClassChoice::Kind kind, ChoicesTold told);
};
