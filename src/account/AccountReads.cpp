/*
 * Sends the account screens' questions to the service and turns each reply into a small record or
 * list before a callback hears it. The single reads go through sendRead, which maps the send onto
 * ReadSent and splits the outcome into a reply handler and a failure handler. School pages take
 * the shared page reader instead and are merged by takeSchools into a SchoolList, whose keys and
 * rows run in parallel. The trial sign-in goes through AccountStore, and it alone can add to what
 * the device remembers.
 */
#include "account/AccountReads.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "core/ServiceId.h"

#include "platform/UrlEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

using namespace platform;

namespace {

// Passed by the class code lookup, the school search and the account check; the chooser lists and
// the poll pass 0 instead.
constexpr double kReadTimeout = 20;

// Sends a read of `url` for the person signed in now; `replied` and `failed` are told only
// while that person still is.
AccountReads::ReadSent sendRead(const std::string& method, const std::string& url, const Json& param, double timeout,
                                std::function<void(const Json& reply)> replied, std::function<void()> failed) {
    // classQueryUrl gives an empty address for a code that cannot be put in a path, and this turns
    // it into NoAddress. Neither callback runs then, so the caller has to act on the returned
    // value.
    if (url.empty()) return AccountReads::ReadSent::NoAddress;
    const ActionSession session;
    SendOptions options;
    options.timeout = timeout;
    auto sent = sendForSession(
        session, method, url, param, options,
        [replied = std::move(replied)](const ServiceReply& reply) { replied(reply.json()); },
        [failed = std::move(failed)](RequestFailure) { failed(); });
    // Only whether a request exists is reported. The handle itself stays here, so a caller of
    // these reads cannot cancel one, unlike a caller of addAccount.
    return sent ? AccountReads::ReadSent::Sent : AccountReads::ReadSent::Offline;
}

}  // namespace

// ---- A class by its code

AccountReads::ReadSent AccountReads::lookUpClassCode(const std::string& code,
                                                     std::function<void(const ClassLookup& found)> told) {
    using Kind = ClassLookup::Kind;
    return sendRead(
        "GET", classQueryUrl(code), nullptr, kReadTimeout,
        [told](const Json& reply) {
            // A null body is told apart before the success test, so it reaches the screen as
            // NoAnswer and not as a refusal of the code.
            if (reply.is_null()) return told({Kind::NoAnswer, {}});
            const JoinAnswer answer = JoinAnswer::fromJson(reply);
            told({ServiceReply::fromJson(reply).succeeded() ? Kind::Found : Kind::Refused, answer.message});
        },
        [told] { told({Kind::Failed, {}}); });
}

std::string AccountReads::classQueryUrl(const std::string& code) {
    // A newcomer has no school yet: an empty school id is asked for as it is.
    const std::string school = textOfOptional(MVTAccount::sharedInstance().schoolId());
    if (school.empty()) {
        // urlOfSegments joins segments that are already escaped, so the code passes through
        // pathSegment first. With no school, code K7 gives the path "/classcode/K7/info" after the
        // base address. A code that cannot be a segment gives an empty string, which sendRead
        // answers with NoAddress.
        const auto segment = pathSegment(code);
        return segment ? routes::classCodeInfo.urlOfSegments({"", *segment}) : std::string();
    }
    return routes::classCodeInfo.url({school, code});
}

// ---- The lists a class is chosen by

AccountReads::ReadSent AccountReads::readChoices(const std::string& url, ClassChoice::Kind kind, ChoicesTold told) {
    // `told` is copied into both handlers, since either may be the one that runs. A failure hands
    // over nullopt, which a chooser can tell from an empty list of rows.
    return sendRead(
        "GET", url, nullptr, 0, [kind, told](const Json& reply) { told(ClassChoice::listFromJson(kind, reply)); },
        [told] { told(std::nullopt); });
}

AccountReads::ReadSent AccountReads::readLevels(const std::string& schoolId, ChoicesTold told) {
    return readChoices(routes::schoolLevels.url({schoolId}), ClassChoice::Kind::Level, std::move(told));
}

AccountReads::ReadSent AccountReads::readGrades(const std::string& schoolId, const std::string& levelId,
                                                ChoicesTold told) {
    return readChoices(routes::schoolGrades.url({schoolId, levelId}), ClassChoice::Kind::Grade, std::move(told));
}

// Unlike readGrades this takes no school: the stage and grade ids alone make the address.
AccountReads::ReadSent AccountReads::readClasses(const std::string& levelId, const std::string& gradeId,
                                                 ChoicesTold told) {
    return readChoices(routes::gradeClasses.url({levelId, gradeId}), ClassChoice::Kind::Class, std::move(told));
}

// ---- What is new since the last poll

std::optional<AccountReads::NewCounts> AccountReads::newCountsOf(const Json& reply) {
    // The test is for the key's presence, not its value; a reply without it gives no counts at
    // all, not counts of zero.
    if (!reply.is_object() || !reply.contains("success")) return std::nullopt;
    // A count of -4 becomes 0 and one of 3000000000 becomes 2147483647. Zero is written 0LL
    // because std::clamp needs all three arguments to be of one type.
    const auto count = [](const Json& value) { return std::clamp(integerValue(value), 0LL, NewCounts::kLimit); };
    NewCounts counts;
    counts.newNotice = boolValue(valueFor(reply, "newNotice"));
    counts.newHomework = boolValue(valueFor(reply, "newHomework"));
    counts.newExam = boolValue(valueFor(reply, "newExam"));
    counts.newMicro = boolValue(valueFor(reply, "newMicro"));
    counts.newApply = boolValue(valueFor(reply, "newApply"));
    counts.newPm = count(valueFor(reply, "newPm"));
    counts.newFeed = count(valueFor(reply, "newFeed"));
    const Json& pmid = valueFor(reply, "pmid");
    // This is an id and not a count, so only a negative value is raised to 0 and kLimit does not
    // cap it: 3000000000 is kept. A missing key shows as a discarded value, and then the default 0
    // stands.
    if (!pmid.is_discarded() && !pmid.is_null()) counts.pmid = std::max(0LL, integerValue(pmid));
    // Read by way of its text, so that 5 and "5" give the same count. The key is looked for first
    // because the text of an absent value is no number.
    counts.relevantMe = reply.contains("count") ? std::clamp(integerValue(textOf(reply, "count")), 0LL, NewCounts::kLimit) : 0;
    const Json& users = valueFor(reply, "users");
    if (users.is_array())
        for (const auto& user : users) counts.relevantMeUsers.push_back(user);
    return counts;
}

AccountReads::ReadSent AccountReads::readNewCounts(const std::optional<std::string>& newestPost,
                                                   std::function<void(const NewCounts& counts)> told) {
    const std::string me = MVTAccount::sharedInstance().userId().value_or("");
    // The user id is part of the address, so with nobody signed in there is nothing to poll.
    if (me.empty()) return ReadSent::NoAddress;
    Json param = Json::object();
    // Left out of the request altogether when no post is held, rather than sent empty.
    if (newestPost) param["feedId"] = *newestPost;
    // A failed poll and a reply that newCountsOf turns down both end in silence, so a caller must
    // not wait for `told` to learn that the poll is over.
    return sendRead(
        "GET", routes::newCounts.url({me}), param, 0,
        [told](const Json& reply) {
            if (const auto counts = newCountsOf(reply)) told(*counts);
        },
        [] {});
}

// ---- The school search

std::shared_ptr<SchoolList> AccountReads::makeSchoolList() { return std::shared_ptr<SchoolList>(new SchoolList()); }

// The caller picks the page; it is not worked out from the list's length. Pages are added to
// whatever the list holds, so a new query needs clear first, or its schools are merged with those
// of the old one.
AccountReads::ReadSent AccountReads::searchSchools(const std::shared_ptr<SchoolList>& list, const std::string& query,
                                                   int page, pages::Told told) {
    SendOptions options;
    options.timeout = kReadTimeout;
    const PageAsk ask(routes::schoolSearch, {},
                      {{"query", query}, {"pageNum", std::to_string(page)}, {"limit", std::to_string(kSchoolPage)}},
                      options);
    // Offline leaves the switch for the return below it, which also gives the function a result on
    // every path.
    switch (pages::read<SchoolList>(
        list, ask, [](const std::shared_ptr<SchoolList>& held, const Json& reply) { return takeSchools(*held, reply); },
        std::move(told))) {
    case pages::Sent::Sent: return ReadSent::Sent;
    case pages::Sent::NoAddress: return ReadSent::NoAddress;
    case pages::Sent::Offline: break;
    }
    return ReadSent::Offline;
}

namespace {

// A school row stands by its name, what its row shows and a school is chosen by; an id it
// need not have (a school without one is listed, and handed back, all the same).
const ListShape kSchoolRows = ListShape::byId("").showing({"name"});

}  // namespace

// The merge works on copies of the keys and rows, and the list is written only after the page is
// accepted. That is how a rejected page leaves the list as it was.
PageResult AccountReads::takeSchools(SchoolList& list, const Json& reply) {
    using Key = SchoolList::Key;
    std::map<Key, School> held;
    // Row n of keys_ belongs to row n of schools_; this loop and the rebuilding below both rely on
    // it.
    for (std::size_t row = 0; row < list.keys_.size(); ++row) held.emplace(list.keys_[row], list.schools_[row]);
    pages::KeyedRules<Key> rules;
    rules.shape = kSchoolRows;
    // The schools found come after the listed ones.
    rules.placement = pages::Placement::After;
    // A school without an id is one of its own, placed past every place listed: it never
    // takes another's values.
    rules.keyOf = [place = list.keys_.size()](const Json& row) mutable -> std::optional<Key> {
        std::string id = School::fromJson(row).id;
        // The place stays 0 for a school with an id, so the same id on two pages makes equal keys
        // and finds the row already listed.
        if (!id.empty()) return Key{std::move(id)};
        return Key{"", place++};
    };
    rules.keep = [&held](const Key& key, Json row) { return pages::keepIn(held, key, std::move(row)); };
    std::vector<Key> keys = list.keys_;
    std::vector<Key> changed;
    PageResult taken = pages::merge(keys, reply, rules, changed);
    if (!taken.taken) return taken;
    std::vector<School> schools;
    schools.reserve(keys.size());
    // Each key left by the merge must have been kept in `held`; at throws for one that was not,
    // where operator[] would add a blank school.
    for (const Key& key : keys) schools.push_back(held.at(key));
    // Both vectors are replaced together, after the new rows are complete, so they stay in step.
    list.keys_ = std::move(keys);
    list.schools_ = std::move(schools);
    return taken;
}

// ---- Whether an account text is free

Json AccountReads::accountCheckForm(const std::string& role, const std::string& account) {
    // "lily01" from a student goes as "username"; the same text from any other role goes as
    // "mobile".
    const bool byName = role == "student" && !MVTPublicMethod::validateMobile(account);
    // The double braces make an object with one key; single braces around the two texts would make
    // an array.
    return Json{{byName ? "username" : "mobile", account}};
}


AccountReads::ReadSent AccountReads::checkAccountFree(const std::string& role, const std::string& account,
                                                      std::function<void(const AccountCheck& check)> told) {
    using Kind = AccountCheck::Kind;
    return sendRead(
        "POST", routes::registerValidate.url({}), accountCheckForm(role, account), kReadTimeout,
        [told](const Json& reply) {
            // An empty answer must not pass for a free account, so it counts as a failure here,
            // where lookUpClassCode has NoAnswer for it.
            if (reply.is_null()) return told({Kind::Failed, {}});
            if (ServiceReply::fromJson(reply).succeeded()) return told({Kind::Free, {}});
            // Only "message" gives this refusal's reason.
            told({Kind::Refused, JoinAnswer::fromJson(reply).message});
        },
        [told] { told({Kind::Failed, {}}); });
}

// ---- Adding a remembered account

ServiceRequest AccountReads::addAccount(const std::string& userName, const std::string& password,
                                        std::function<void(const AccountAdded& added)> told) {
    using Kind = AccountAdded::Kind;
    // The accepted answer only feeds the table of remembered accounts: nothing here writes it into
    // MVTAccount.
    return AccountStore::signIn(
        ActionSession(), userName, password, [told, userName, password](const SignInOutcome& signedIn) {
            switch (signedIn.kind) {
            case SignInOutcome::Kind::NotReached: return told({Kind::Failed, {}});
            case SignInOutcome::Kind::Refused: return told({Kind::Refused, {}});
            case SignInOutcome::Kind::Accepted: break;
            }
            // This can be asked only after the sign-in, because the user id comes from its answer.
            // For a user already remembered the stored row is left alone, even when the password
            // typed now differs from the stored one.
            if (AccountStore::isRemembered(textOf(signedIn.account, "userId"))) return told({Kind::Remembered, {}});
            told({Kind::Added, AccountStore::rememberSignedIn(signedIn.account, userName, password)});
        });
}
