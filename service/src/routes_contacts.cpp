// Contacts: the classified receiver list of each sample user, the user's groups, creating a
// group, a group's member ids and the member operations, the class receivers of notices,
// and friend applications (list, answer, and "newApply" in the new-item poll).
//
//   GET services/norvo/pm/<user>/receivers/group/classify
//   GET services/norvo/forum/<user>/list
//   GET services/norvo/forum/user/<user>/create?fuids=a,b       {"success", "forumId", "fieldId", "name"} / "msg"
//   GET services/norvo/forum/<forum>/user/<user>/member/uid      [uid...]
//   GET services/norvo/forum/<forum>/user/<user>/member/operate?cancel=&admin=&uids=
//   GET services/norvo/user/<user>/class/user/receivers          [{"id", "name", "list": [{"id": "s::uid", "name"}]}]
//   GET services/norvo/friend/<user>/apply/list
//   GET services/norvo/friend/<user>/apply/deel?ids=&agree=      "true" / "false" (plain text)
//   POST services/norvo/<user>/search/users  (form "search")       [{"uid", "name", "role", "className", "friend_status"}]
//   POST services/norvo/<user>/friend/<other>/apply  (form "script") {"success": true}
//   GET services/norvo/auth/<name>/<password> also tells "configs": {"createForum"} (students may not)
//
// The data comes from contacts.json; what changes is kept until the service stops, under
// one lock.
#include "sample_service/SampleService.h"

#include "platform/Files.h"
#include "platform/Values.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <sstream>

namespace sample_service {

namespace {

using nlohmann::json;

// New groups made while the service runs are user groups (field id 3).
constexpr long long kContactsUserGroupField = 3;
// The limit includes the creator, so create() accepts at most 99 other ids.
constexpr std::size_t kContactsLargestGroup = 100;

// One mutex covers every field, the two counters included. It is a plain std::mutex, so a thread
// that already holds it must not lock it again.
struct ContactsStore {
    std::mutex mutex;
    // Keyed by user id as text. Each value is an object of named lists, and the list "friend" is
    // the one that makeFriends(), relation() and unfriend() work on.
    json receivers = json::object();
    json groups = json::array();
    json classReceivers = json::object();
    json applications = json::object();
    json directory = json::array();
    // Keyed by the asking user, each value a list of the ids asked. The applications above are
    // keyed the other way, by the user who is asked, so apply() has to write both.
    json sentApplications = json::object();
    // Counts up from the same number after each start and is not compared with the ids in
    // contacts.json. group() returns the first match, so groups in the file need ids that new
    // groups will not reach.
    long long nextForumId = 701;
    long long nextApplicationId = 801;
};

// Gives a usable store in every case: when the file cannot be read or is not a JSON object, the
// empty defaults stay. A key that is present is taken over with whatever type it has, which is why
// later code often tests is_array() or is_object() before use.
std::shared_ptr<ContactsStore> loadContactsStore(const std::filesystem::path& folder) {
    auto store = std::make_shared<ContactsStore>();
    auto text = platform::readFile(folder / "contacts.json", 4u * 1024 * 1024);
    // With exceptions turned off, bad JSON yields a discarded value. That is no object, so it
    // takes the same way out as a missing file.
    json data = text ? json::parse(*text, nullptr, false) : json();
    if (!data.is_object()) return store;
    store->receivers = data.value("receivers", json::object());
    store->groups = data.value("groups", json::array());
    store->classReceivers = data.value("classReceivers", json::object());
    store->applications = data.value("applications", json::object());
    store->directory = data.value("directory", json::array());
    store->sentApplications = data.value("sentApplications", json::object());
    return store;
}

// Splits at commas, keeps the order and skips empty pieces: "12,,15," gives 12 and 15. Repeated
// ids stay in the result, so callers that need each id once must check for themselves.
std::vector<long long> contactIdList(const std::string& text) {
    std::vector<long long> ids;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, ','))
        if (!piece.empty()) ids.push_back(platform::integerValue(piece));
    return ids;
}

// Compares through integerValue rather than by JSON equality, so the list must hold bare ids, not
// records of people.
bool contactListHas(const json& list, long long id) {
    return std::any_of(list.begin(), list.end(), [id](const json& v) { return platform::integerValue(v) == id; });
}

// Removes every occurrence of the id. The list is replaced by a new array, so iterators and
// references to its elements are invalid afterwards, while a reference to the list itself still
// works.
void contactListRemove(json& list, long long id) {
    json kept = json::array();
    for (const auto& v : list)
        if (platform::integerValue(v) != id) kept.push_back(v);
    list = std::move(kept);
}

// The request handlers, unfriend() and applicationsWait() take the store's lock themselves.
// person(), group(), makeFriends() and relation() do not: they expect the caller to hold it,
// because locking again on the same thread would hang. A new method has to keep to one of these
// two sides.
class ContactsRoutes {
public:
    ContactsRoutes(SampleService& service, std::shared_ptr<ContactsStore> store)
        : service_(service), store_(std::move(store)) {}

    // A sample user, else the first record of that id in any receiver list.
    json person(long long id) const {
        // The id goes out as the number passed in, not as the text the account is looked up by, so
        // that it has the same form as the ids given to new friends.
        if (auto user = service_.data().userWithId(std::to_string(id)))
            return {{"userId", id}, {"name", user->value("name", "")}, {"role", user->value("role", "")}};
        // The JSON object is sorted by its text keys, so "first" means in text order: the lists of
        // user "10" are searched before those of user "9".
        for (const auto& [owner, reply] : store_->receivers.items()) {
            (void)owner;
            for (const auto& [key, value] : reply.items()) {
                (void)key;
                if (!value.is_array()) continue;
                for (const auto& entry : value) {
                    // An entry may be a person, a grouping that holds people, or both. They are
                    // laid out in one list, the entry itself first: an entry with userId 5 and a
                    // "parent" list holding userId 6 is searched as 5, then 6.
                    json flat = json::array();
                    if (entry.contains("userId")) flat.push_back(entry);
                    for (const char* inner : {"parent", "student", "users"})
                        if (entry.contains(inner) && entry[inner].is_array())
                            for (const auto& p : entry[inner]) flat.push_back(p);
                    for (const auto& p : flat)
                        if (platform::integerValue(p.value("userId", json(0))) == id) return p;
                }
            }
        }
        // An unknown id still gives a full record, so callers need no null check: person(42)
        // becomes userId 42, name "42", role "student".
        return {{"userId", id}, {"name", std::to_string(id)}, {"role", "student"}};
    }

    // The pointer leads into the groups array. Use it only while the lock is held and before
    // anything is added to that array, since growth may move the elements. An unknown id gives
    // null.
    json* group(long long forumId) {
        for (auto& g : store_->groups)
            if (platform::integerValue(g["id"]) == forumId) return &g;
        return nullptr;
    }

    Reply receivers(const RecordedRequest& request) {
        std::lock_guard guard(store_->mutex);
        return Reply::json(store_->receivers.value(request.arguments.at(0), json::object()));
    }

    Reply forumList(const RecordedRequest& request) {
        const long long user = platform::integerValue(request.arguments.at(0));
        std::lock_guard guard(store_->mutex);
        json list = json::array();
        // These groups are read through a const reference, where operator[] requires the key to
        // exist. Each group in contacts.json therefore needs "members", and "id", "name" and
        // "fieldId" as well once a member asks.
        for (const auto& g : store_->groups)
            if (contactListHas(g["members"], user)) list.push_back({{"id", g["id"]}, {"name", g["name"]}, {"fieldId", g["fieldId"]}});
        return Reply::json(list);
    }

    // Checks the request before it takes the lock, then builds the member list and the name in one
    // pass over the ids.
    Reply create(const RecordedRequest& request) {
        const long long user = platform::integerValue(request.arguments.at(0));
        auto uids = contactIdList(request.queryValue("fuids").value_or(""));
        if (uids.empty()) return Reply::json({{"success", false}, {"msg", "请选择群成员"}});
        // The extra one is the creator: 99 ids make 100 and pass, 100 ids make 101 and are
        // refused. Ids are counted as sent, before repeats are dropped.
        if (uids.size() + 1 > kContactsLargestGroup) return Reply::json({{"success", false}, {"msg", "群组人数不能超过100人"}});
        std::lock_guard guard(store_->mutex);
        // The creator goes in first, so the duplicate test below also drops the creator's own id
        // when it is among those sent.
        json members = json::array({user});
        std::string name = person(user).value("name", "");
        int named = 0;
        for (long long id : uids) {
            if (contactListHas(members, id)) continue;
            members.push_back(id);
            // Only the first two people added are named after the creator. For user 1 with the ids
            // 2,3,4, the counter is 0, 1 and 2 in turn, so the name joins 1, 2 and 3, and the
            // ending below stands for the fourth.
            if (named++ < 2) name += "、" + person(id).value("name", "");
        }
        if (uids.size() > 2) name += "等";
        const long long forumId = store_->nextForumId++;
        // The creator is kept in a field of its own and not in "admins"; operate() looks at both
        // to decide who may manage the group.
        store_->groups.push_back({{"id", forumId}, {"name", name}, {"fieldId", kContactsUserGroupField}, {"creator", user},
                                  {"admins", json::array()}, {"members", members}});
        return Reply::json({{"success", true}, {"forumId", forumId}, {"fieldId", kContactsUserGroupField}, {"name", name}});
    }

    Reply memberIds(const RecordedRequest& request) {
        std::lock_guard guard(store_->mutex);
        json* g = group(platform::integerValue(request.arguments.at(0)));
        return Reply::json(g ? (*g)["members"] : json::array());
    }

    // The two flags choose one of four operations: neither adds members, "cancel" alone removes
    // them, "admin" alone appoints administrators, and both together take that role away again.
    Reply operate(const RecordedRequest& request) {
        // The group id comes first in this path and the user second, so the user is argument 1
        // here, not 0 as in most handlers.
        const long long user = platform::integerValue(request.arguments.at(1));
        const bool cancel = request.queryValue("cancel").value_or("") == "true";
        const bool admin = request.queryValue("admin").value_or("") == "true";
        auto uids = contactIdList(request.queryValue("uids").value_or(""));
        std::lock_guard guard(store_->mutex);
        json* g = group(platform::integerValue(request.arguments.at(0)));
        if (!g) return Reply::json({{"success", false}, {"msg", "群组不存在"}});
        const bool creator = platform::integerValue((*g)["creator"]) == user;
        const bool manager = creator || contactListHas((*g)["admins"], user);
        // The checks go from general to narrow: any member may add people, removing needs the
        // creator or an administrator, and changing administrators needs the creator.
        if (!contactListHas((*g)["members"], user)) return Reply::json({{"success", false}, {"msg", "你不是群成员"}});
        if ((cancel || admin) && !manager) return Reply::json({{"success", false}, {"msg", "只有群主和管理员可以操作"}});
        if (admin && !creator) return Reply::json({{"success", false}, {"msg", "只有群主可以设置管理员"}});
        // Every id sent counts as a new one, even if it is already in the group: 98 members and 2
        // ids pass, 98 and 3 are refused.
        if (!cancel && !admin && (*g)["members"].size() + uids.size() > kContactsLargestGroup)
            return Reply::json({{"success", false}, {"msg", "群组人数已经达到上线100人了"}});
        // Ids an operation does not apply to are skipped without an error, so the reply is a
        // success even if nothing changed.
        for (long long id : uids) {
            if (!cancel && !admin && !contactListHas((*g)["members"], id)) (*g)["members"].push_back(id);
            // The creator cannot be removed. Anyone else also loses the administrator role here;
            // if it were left, a person added back later would be an administrator again at once.
            if (cancel && !admin && id != platform::integerValue((*g)["creator"])) {
                contactListRemove((*g)["members"], id);
                contactListRemove((*g)["admins"], id);
            }
            // Only current members can be appointed, and the last test keeps an id from being
            // listed twice.
            if (!cancel && admin && contactListHas((*g)["members"], id) && !contactListHas((*g)["admins"], id)) (*g)["admins"].push_back(id);
            if (cancel && admin) contactListRemove((*g)["admins"], id);
        }
        return Reply::json({{"success", true}});
    }

    Reply classReceivers(const RecordedRequest& request) {
        auto user = service_.data().userWithId(request.arguments.at(0));
        std::lock_guard guard(store_->mutex);
        json classes = json::array();
        // The user's classes are a comma-separated text: "3,5" looks up the keys "3" and "5" in
        // that order. A class without receivers is left out, and an unknown user gets an empty
        // list.
        if (user)
            for (long long id : contactIdList(user->value("classIds", "")))
                if (store_->classReceivers.contains(std::to_string(id)))
                    classes.push_back(store_->classReceivers[std::to_string(id)]);
        return Reply::json(classes);
    }

    Reply applications(const RecordedRequest& request) {
        std::lock_guard guard(store_->mutex);
        return Reply::json(store_->applications.value(request.arguments.at(0), json::array()));
    }

    // Answers one application per call. "ids" is compared as a whole with a single "friend_id", so
    // a list such as "801,802" matches nothing and gives "false".
    Reply answer(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        const std::string ids = request.queryValue("ids").value_or("");
        const std::string agree = request.queryValue("agree").value_or("");
        if (agree != "true" && agree != "false") return Reply::text("false");
        std::lock_guard guard(store_->mutex);
        json& waiting = store_->applications[user];
        if (!waiting.is_array()) waiting = json::array();
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (platform::textOf(*it, "friend_id") != ids) continue;
            // This has to come before the erase, because makeFriends() reads the application
            // through a reference into the waiting list. The loop must not go on after the erase
            // either, as the iterator is then invalid.
            if (agree == "true") makeFriends(user, *it);
            waiting.erase(it);
            return Reply::text("true");
        }
        return Reply::text("false");
    }

    // The user who accepts gets a friend list if there was none. The person who applied gets the
    // new friend only where a friend list already exists. Both sides look for the id first, so
    // people who are friends already are not entered twice.
    void makeFriends(const std::string& user, const json& application) {
        json& mine = store_->receivers[user];
        if (!mine.is_object()) mine = json::object();
        if (!mine["friend"].is_array()) mine["friend"] = json::array();
        // The application is const, so "uid" must be present. apply() writes it, and the
        // applications in contacts.json need it too.
        const long long other = platform::integerValue(application["uid"]);
        if (!std::any_of(mine["friend"].begin(), mine["friend"].end(),
                         [other](const json& p) { return platform::integerValue(p.value("userId", json(0))) == other; }))
            mine["friend"].push_back({{"userId", other}, {"name", application.value("name", "")},
                                      {"role", application.value("role", "")}});
        json& theirs = store_->receivers[std::to_string(other)];
        if (theirs.is_object() && theirs["friend"].is_array()) {
            json me = person(platform::integerValue(user));
            if (!std::any_of(theirs["friend"].begin(), theirs["friend"].end(), [&](const json& p) {
                    return platform::integerValue(p.value("userId", json(0))) == platform::integerValue(user);
                }))
                theirs["friend"].push_back(me);
        }
    }

    // Sample users and the directory whose name holds the text; each person once, with the
    // relation to the asking user: null none, true friends, false an application waits.
    Reply searchUsers(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        const std::string text = request.formValue("search").value_or("");
        std::lock_guard guard(store_->mutex);
        json found = json::array();
        std::vector<long long> seen;
        auto consider = [&](const json& entry) {
            const long long id = platform::integerValue(entry.value("uid", json(0)));
            const std::string name = entry.value("name", "");
            // The comparison is by bytes and case-sensitive. An empty search text is found in
            // every name, so it lists everyone.
            if (name.find(text) == std::string::npos) return;
            // The first match for an id wins. Sample users are considered before the directory, so
            // a matching account hides a directory entry with the same id.
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;
            seen.push_back(id);
            json row = entry;
            row["friend_status"] = relation(user, id);
            found.push_back(row);
        };
        // Accounts are reshaped to the form of the directory entries, with "uid" as a number, so
        // that one function can handle both.
        for (const auto& u : service_.data().users())
            consider({{"uid", platform::integerValue(u.value("userId", json("0")))}, {"name", u.value("name", "")},
                      {"role", u.value("role", "")}, {"className", u.value("role", "") == "student" ? "三年级一班" : ""}});
        for (const auto& entry : store_->directory) consider(entry);
        return Reply::json(found);
    }

    json relation(const std::string& user, long long other) const {
        const json& mine = store_->receivers.value(user, json::object());
        const json& friends = mine.is_object() ? mine.value("friend", json::array()) : json::array();
        // Friends are tested before sent applications, because answer() leaves the sent list as it
        // is: after an acceptance the id is in both, and the other order would still report a
        // waiting application.
        if (friends.is_array())
            for (const auto& p : friends)
                if (platform::integerValue(p.value("userId", json(0))) == other) return true;
        const json& sent = store_->sentApplications.value(user, json::array());
        if (sent.is_array() && contactListHas(sent, other)) return false;
        return nullptr;
    }

    // Keeps the application and shows it among the other user's friend requests.
    Reply apply(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        const long long other = platform::integerValue(request.arguments.at(1));
        std::lock_guard guard(store_->mutex);
        json& sent = store_->sentApplications[user];
        if (!sent.is_array()) sent = json::array();
        if (!contactListHas(sent, other)) sent.push_back(other);
        // Filed under the person asked, which is where applications(), answer() and
        // applicationsWait() look for it.
        json& theirs = store_->applications[std::to_string(other)];
        if (!theirs.is_array()) theirs = json::array();
        json me = person(platform::integerValue(user));
        // "friend_id" is the number that answer() later matches, and "uid" tells makeFriends() who
        // asked.
        theirs.push_back({{"friend_id", store_->nextApplicationId++}, {"uid", me["userId"]}, {"name", me["name"]},
                          {"role", me["role"]}, {"post_script", request.formValue("script").value_or("")}});
        return Reply::json({{"success", true}});
    }

    // Two people are friends no more: each leaves the other's friends.
    void unfriend(const std::string& user, const std::string& other) {
        std::lock_guard guard(store_->mutex);
        // Runs the same removal in both directions: for users 5 and 6, first 6 leaves the list of
        // 5, then 5 leaves the list of 6. A side without a friend list is skipped and does not
        // stop the other.
        for (const auto& [owner, gone] : {std::pair{user, other}, std::pair{other, user}}) {
            json& receivers = store_->receivers[owner];
            if (!receivers.is_object() || !receivers["friend"].is_array()) continue;
            // Friends are records, not bare ids, so contactListRemove() does not fit here and the
            // "userId" of each is compared instead.
            json kept = json::array();
            for (const auto& person : receivers["friend"])
                if (platform::integerValue(person.value("userId", json(0))) != platform::integerValue(gone))
                    kept.push_back(person);
            receivers["friend"] = std::move(kept);
        }
    }

    bool applicationsWait(const std::string& user) {
        std::lock_guard guard(store_->mutex);
        const json& waiting = store_->applications.value(user, json::array());
        return waiting.is_array() && !waiting.empty();
    }

private:
    // Only a reference, so the service has to outlive this object, which the route handlers keep
    // alive through a shared pointer.
    SampleService& service_;
    std::shared_ptr<ContactsStore> store_;
};

}  // namespace

// Call this after the friend apply, friend remove and sign-in routes have been added. Their
// handlers are fetched once, here, and wrapped; one that is not found now stays empty, and the
// fallbacks below are used instead.
void addContactsRoutes(SampleService& service, const std::filesystem::path& dataDirectory) {
    auto contacts = std::make_shared<ContactsRoutes>(service, loadContactsStore(dataDirectory));
    // Turns a member function into a GET route. Each route holds its own copy of the shared
    // pointer, so all of them work on one store that lives on after this function returns.
    auto add = [&](const std::string& pattern, Reply (ContactsRoutes::*handler)(const RecordedRequest&)) {
        service.route("GET", pattern, [contacts, handler](const RecordedRequest& request) {
            return ((*contacts).*handler)(request);
        });
    };
    add("services/norvo/pm/%@/receivers/group/classify", &ContactsRoutes::receivers);
    add("services/norvo/forum/%@/list", &ContactsRoutes::forumList);
    add("services/norvo/forum/user/%@/create", &ContactsRoutes::create);
    add("services/norvo/forum/%@/user/%@/member/uid", &ContactsRoutes::memberIds);
    add("services/norvo/forum/%@/user/%@/member/operate", &ContactsRoutes::operate);
    add("services/norvo/user/%@/class/user/receivers", &ContactsRoutes::classReceivers);
    add("services/norvo/friend/%@/apply/list", &ContactsRoutes::applications);
    add("services/norvo/friend/%@/apply/deel", &ContactsRoutes::answer);

    service.route("POST", "services/norvo/%@/search/users",
                  [contacts](const RecordedRequest& request) { return contacts->searchUsers(request); });
    // The spaces keep the relation the profiles show: an application and a removal reach
    // them too, so that a profile and the contact lists tell the same.
    auto spaceApply = service.handlerFor("POST", "services/norvo/%@/friend/%@/apply");
    service.route("POST", "services/norvo/%@/friend/%@/apply", [contacts, spaceApply](const RecordedRequest& request) {
        // The earlier handler runs only for its effect on the spaces. Its reply is dropped, and
        // the client gets the one from the contacts.
        if (spaceApply) spaceApply(request);
        return contacts->apply(request);
    });
    auto spaceRemove = service.handlerFor("POST", "services/norvo/%@/friend/%@/remove");
    service.route("POST", "services/norvo/%@/friend/%@/remove", [contacts, spaceRemove](const RecordedRequest& request) {
        // Here the earlier handler decides: the contact lists change only if its reply has a
        // nonzero "success", and that reply goes back unchanged. Without such a handler the reply
        // is a failure, so unfriend() is not called.
        Reply reply = spaceRemove ? spaceRemove(request) : Reply::json({{"success", 0}, {"message", "不是好友"}});
        json body = json::parse(reply.body, nullptr, false);
        if (body.is_object() && platform::integerValue(body.value("success", json(0))) != 0)
            contacts->unfriend(request.arguments.at(0), request.arguments.at(1));
        return reply;
    });

    // The sign-in reply tells whether the user may create groups: students may not.
    auto signIn = service.handlerFor("GET", "services/norvo/auth/%@/%@");
    service.route("GET", "services/norvo/auth/%@/%@", [signIn](const RecordedRequest& request) {
        Reply reply = signIn ? signIn(request) : Reply::json(json::object());
        json body = json::parse(reply.body, nullptr, false);
        // A reply that is not a JSON object or has no "role" passes through untouched, so
        // "configs" is added only where there is a role to judge by.
        if (!body.is_object() || !body.contains("role")) return reply;
        body["configs"] = {{"createForum", body.value("role", "") != "student"}};
        return Reply::json(body, reply.status);
    });

    // The new-item poll tells of applications that wait.
    extendPoll(service, [contacts](const RecordedRequest& request, json& answer) {
        // Asked afresh on each poll under the store's lock: true as long as at least one
        // application to this user is unanswered.
        answer["newApply"] = contacts->applicationsWait(request.arguments.at(0));
    });
}

}  // namespace sample_service
