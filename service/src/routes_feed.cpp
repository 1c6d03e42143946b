// The class circle of the sample school, and its pictures:
//   GET  services/norvo/feed/<user>/list/1             the posts the user sees, newest first:
//        "limit", "maxIdNotIncludeSelf" (older pages), "minIdNotIncludeSelf" (a refresh:
//        its first element carries "updateTime", "totalCount" and "updateData", the posts
//        changed since "dateline"), "filter" ("user:me", "user:student", "user:teacher",
//        "type:<kind>", "square:school": every class circle post of the user's school, each
//        with the "classId" of its class unless it is for the whole school)
//   GET  services/norvo/user/<user>/feed/<post>/praise  praises or withdraws the praise
//   POST services/norvo/user/<user>/save/vote/<vote>/answer  "answerIds" ("a,b")
//   GET  services/norvo/user/<user>/refresh/<vote>/vote
//   GET  services/norvo/user/<user>/new/count          new posts above "feedId", the
//        relevant-to-me count and its users
//   GET  resource/view/img_thumb/<id>?size=m|big        a post picture's thumbnail
//   GET  vfs/<folder>/transpic/<name>                   the file server's copy
//   GET  account/<user>/avatar                          an author's avatar
//   GET  static/images/honor/<name>                     a badge picture
// Pictures are the files under resources/feed of the data folder (scripts/gen-sample-resources).
#include "FeedStore.h"

#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <sstream>

namespace sample_service {

namespace {

// Passed to platform::readFile as the bound for a single picture: 4 * 1024 * 1024 = 4194304 bytes.
constexpr std::size_t kLargestPicture = 4u * 1024 * 1024;

// Ids may be stored as JSON numbers or as strings. Turning both into text lets 11 and "11" compare
// equal. Null, booleans, arrays and objects give "", which the callers treat as "no id".
std::string textOfValue(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number()) return std::to_string(value.get<double>());
    return {};
}

// A missing, non-numeric or overflowing value gives 0 instead of an exception, so a caller can't
// tell "absent" from "0" here and must test the optional itself. std::stoll stops at the first
// character that isn't a digit, so "12abc" gives 12.
long long numberOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    try {
        return std::stoll(*text);
    } catch (...) {
        return 0;
    }
}

// Accepts an id stored as 17 or as "17". A post or comment without an id gives 0. The contains
// test comes first because operator[] on a const object must not be used with a key that isn't
// there.
long long idOf(const nlohmann::json& post) {
    const auto& id = post.contains("id") ? post["id"] : nlohmann::json();
    return id.is_number_integer() ? id.get<long long>() : numberOf(textOfValue(id));
}

// A name that may name a picture file: letters, digits, "_", "-" and "." (not first).
bool plainName(const std::string& name) {
    // No "/" passes the check and the first character can't be ".", so a picture path built from
    // the name stays inside its folder. The cast below matters because std::isalnum is undefined
    // for negative char values.
    if (name.empty() || name[0] == '.' || name.size() > 80) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; });
}

// The reply is labelled image/png whatever the file's name says. A file that readFile gives no
// bytes for becomes an empty 404.
Reply picture(const std::filesystem::path& file) {
    if (auto bytes = platform::readFile(file, kLargestPicture)) return Reply::text(std::move(*bytes), "image/png");
    return Reply::text("", "text/plain", 404);
}

// One store per running service: the routes that share it hold it.
std::mutex registryMutex;
// Guarded by registryMutex. The pointers are weak so that the registry doesn't keep a store alive:
// it ends with the last route or other holder of its shared_ptr.
std::map<const SampleService*, std::weak_ptr<FeedStore>> registry;

// Decides on the kind of post only. Whether the user may see the post is checked separately by the
// list route, before this call.
bool matchesFilter(const nlohmann::json& post, const std::string& filter, const std::string& userId) {
    if (filter.empty()) return true;
    if (filter == "user:me") return textOfValue(post["uid"]) == userId;
    // "user:" and "type:" are both five characters long, so substr(5) leaves the bare word:
    // "user:teacher" is compared as "teacher" with the post's "role".
    if (filter == "user:student" || filter == "user:teacher") return post.value("role", "") == filter.substr(5);
    // rfind with position 0 tests for the prefix only. "type:" followed by nothing matches posts
    // that have no type or an empty one.
    if (filter.rfind("type:", 0) == 0) return post.value("type", "") == filter.substr(5);
    // The school circle: every post of the school, other classes included.
    if (filter == "square:school") return true;
    // An unknown filter matches no post, so the list comes back empty rather than unfiltered.
    return false;
}

// The class a post was written for ("11"), or "" for a post of the whole school; posts
// kept for other lists (personal spaces "space", album photos "album:<class>") have none
// and nullopt.
std::optional<std::string> classOf(const nlohmann::json& stored) {
    const std::string classId = stored.value("classId", "all");
    if (classId == "all") return "";
    // The test for empty is needed because std::all_of is true for an empty range, and a "classId"
    // of "" would otherwise count as a number.
    const bool number = !classId.empty() && std::all_of(classId.begin(), classId.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    return number ? std::optional<std::string>(classId) : std::nullopt;
}

// The vote as the user sees it: the results once the user has voted.
nlohmann::json voteFor(const FeedStore& store, nlohmann::json vote, const std::string& userId) {
    // The vote is taken by value, so "showResult" is set on this user's copy and the stored vote
    // stays unmarked for those who haven't voted. The caller holds the store's mutex, since voters
    // is read here.
    auto voted = store.voters.find(textOfValue(vote["id"]));
    if (voted != store.voters.end() && voted->second.count(userId)) vote["showResult"] = 1;
    return vote;
}

}  // namespace

// If feed.json doesn't hold an object, or "posts" or "relevant" has the wrong type, the member
// concerned keeps its initial value and the service still starts.
FeedStore::FeedStore(const std::filesystem::path& dataDirectory) {
    nlohmann::json data = readDataFile(dataDirectory, "feed.json");
    if (data.is_object()) {
        if (data.contains("posts") && data["posts"].is_array()) posts = data["posts"];
        if (data.contains("relevant") && data["relevant"].is_object()) relevant = data["relevant"];
    }
    for (const auto& post : posts) {
        // Keeps the next id above every loaded one: a post with id 8 raises nextPostId to at least
        // 9. Comment ids are counted the same way across all posts, not per post.
        nextPostId = std::max(nextPostId, idOf(post) + 1);
        if (post.contains("comments"))
            for (const auto& comment : post["comments"]) nextCommentId = std::max(nextCommentId, idOf(comment) + 1);
    }
    // Taken after the loop, so every comment loaded from the data has an id below it, and ids
    // handed out from nextCommentId onwards are not below it.
    firstLiveCommentId = nextCommentId;
}

// Adds a reaction to the author's relevant-to-me entry, which the new/count route reads. Reactions
// to one's own post, or to a post without an author, are ignored. Call it with the store's mutex
// held, as the praise route does.
void FeedStore::reacted(const std::string& actorId, const nlohmann::json& post) {
    const std::string author = textOfValue(post.value("uid", nlohmann::json()));
    if (author.empty() || author == actorId) return;
    nlohmann::json& mine = relevant[author];
    // operator[] has just created a null for an author seen for the first time, and value() throws
    // on anything but an object.
    if (!mine.is_object()) mine = nlohmann::json::object();
    mine["count"] = mine.value("count", 0) + 1;
    // "count" grows with each reaction, while "users" lists an actor once. If one user praises,
    // withdraws and praises again, the count rises by 2 and the user appears a single time.
    nlohmann::json users = mine.value("users", nlohmann::json::array());
    if (std::find(users.begin(), users.end(), nlohmann::json(actorId)) == users.end()) users.push_back(actorId);
    mine["users"] = users;
}

// The first call for a service loads the data, and later calls get the same store while something
// still holds it, whatever dataDirectory they pass. The lock is kept during loading so that two
// callers can't each create a store.
std::shared_ptr<FeedStore> FeedStore::of(SampleService& service, const std::filesystem::path& dataDirectory) {
    std::lock_guard guard(registryMutex);
    // Drops the entries of stores that have ended, so the map doesn't collect addresses of old
    // services. erase returns the next iterator, which is why the loop header has no increment.
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    // operator[] adds an empty weak_ptr for a new service. Its lock() gives null, so control goes
    // on to create the store.
    if (auto existing = registry[&service].lock()) return existing;
    auto store = std::make_shared<FeedStore>(dataDirectory);
    registry[&service] = store;
    return store;
}

// Whole seconds of the system clock. The praise "dateline", the changed map and "updateTime" all
// use this unit, so they can be compared with the "dateline" a client sends.
long long FeedStore::now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Takes no lock. The pointer leads into the posts array and is valid only until that array
// changes, so the caller must hold the mutex for as long as it uses the result. A missing id gives
// nullptr.
nlohmann::json* FeedStore::find(long long id) {
    for (auto& post : posts)
        if (idOf(post) == id) return &post;
    return nullptr;
}

// Locks the mutex itself, unlike find and present, and returns a copy of the bytes so that they
// stay valid after the lock is released.
std::optional<std::string> FeedStore::picture(const std::string& resourceId) {
    std::lock_guard guard(mutex);
    auto found = pictures.find(resourceId);
    return found == pictures.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Compares whole items of the user's comma-separated "classIds": with "11,12", a post for "12" is
// visible and one for "1" is not. Spaces are not trimmed. A user without classes sees only posts
// for "all".
bool FeedStore::visibleTo(const nlohmann::json& stored, const nlohmann::json& user) {
    const std::string classId = stored.value("classId", "all");
    if (classId == "all") return true;
    std::stringstream classes(user.value("classIds", ""));
    for (std::string item; std::getline(classes, item, ',');)
        if (item == classId) return true;
    return false;
}

// Builds one user's view on a copy, so the stored post never picks up per-user fields. It reads
// voters through voteFor and takes no lock, so the caller holds the mutex.
nlohmann::json FeedStore::present(const nlohmann::json& stored, const std::string& userId,
                                  const std::string& baseUrl) const {
    nlohmann::json post = stored;
    // "comments" is removed here and put back below in shortened form, and the praisers return
    // under the name "likeUsers".
    for (const char* key : {"classId", "square", "praisers", "comments"}) post.erase(key);
    const nlohmann::json praisers = stored.value("praisers", nlohmann::json::array());
    const nlohmann::json comments = stored.value("comments", nlohmann::json::array());
    bool praised = false;
    for (const auto& praiser : praisers)
        if (textOfValue(praiser["uid"]) == userId) praised = true;
    // Both counts come from the lists themselves, so they can't drift from them. With 5 stored
    // comments, "commentCount" is 5 while "comments" carries the first 3.
    post["likeCount"] = praisers.size();
    post["love"] = praised ? 1 : 0;
    post["likeUsers"] = praisers;
    post["commentCount"] = comments.size();
    nlohmann::json latest = nlohmann::json::array();
    for (std::size_t i = 0; i < comments.size() && i < 3; ++i) latest.push_back(comments[i]);
    post["comments"] = latest;
    // Only the author gets to see the post's "perm" value.
    if (textOfValue(stored["uid"]) != userId) post.erase("perm");
    if (post.contains("vote") && post["vote"].is_object()) post["vote"] = voteFor(*this, post["vote"], userId);
    if (post.contains("links") && post["links"].is_array())
        for (auto& link : post["links"]) {
            std::string url = link.value("url", "");
            // "{base}" is six characters long, so "{base}/a" becomes the service's base URL
            // followed by "/a". Other URLs are left as stored.
            if (url.rfind("{base}", 0) == 0) link["url"] = baseUrl + url.substr(6);
        }
    return post;
}

void addFeedRoutes(SampleService& service, const std::filesystem::path& dataDirectory) {
    auto store = FeedStore::of(service, dataDirectory);
    const std::filesystem::path pictures = dataDirectory / "resources" / "feed";

    service.route("GET", "services/norvo/feed/%@/list/1", [&service, store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        const auto user = service.data().userWithId(userId);
        if (!user) return Reply::json(nlohmann::json::array());
        // The school circle skips the class check further down, so a user without a school has to
        // be turned away here.
        if (request.queryValue("filter").value_or("") == "square:school" && user->value("schoolId", "").empty())
            return Reply::json(nlohmann::json::array());
        // A missing, unreadable or zero limit becomes 1, and 200 becomes 50.
        const long long limit = std::clamp<long long>(numberOf(request.queryValue("limit")), 1, 50);
        const auto maxId = request.queryValue("maxIdNotIncludeSelf");
        const auto minId = request.queryValue("minIdNotIncludeSelf");
        const std::string filter = request.queryValue("filter").value_or("");
        // Held until the reply is built, because seen keeps pointers into the posts array.
        std::lock_guard guard(store->mutex);
        std::vector<const nlohmann::json*> seen;
        // Newest first comes from walking the array backwards, not from sorting by id, so new
        // posts have to be appended at the end.
        for (auto it = store->posts.rbegin(); it != store->posts.rend(); ++it) {
            const long long id = idOf(*it);
            // Both bounds exclude the id itself: "maxIdNotIncludeSelf" 40 starts at 39 or below.
            // The optionals are tested first because numberOf gives 0 for a missing value, which
            // would hide every post with a positive id.
            if (maxId && id >= numberOf(maxId)) continue;
            if (minId && id <= numberOf(minId)) continue;
            // In the school circle, classOf gives nullopt for posts kept for other lists, such as
            // "space", and those are skipped. All other filters use the user's own classes.
            if (filter == "square:school" ? !classOf(*it) : !FeedStore::visibleTo(*it, *user)) continue;
            if (!matchesFilter(*it, filter, userId)) continue;
            seen.push_back(&*it);
        }
        nlohmann::json reply = nlohmann::json::array();
        // Only the reply is cut to the limit. seen keeps every match because its size becomes
        // "totalCount" below.
        for (std::size_t i = 0; i < seen.size() && i < std::size_t(limit); ++i) {
            nlohmann::json shown = store->present(*seen[i], userId, service.baseUrl());
            // The school circle says which class a post came from; posts for the whole
            // school name none.
            if (filter == "square:school")
                if (const auto classId = classOf(*seen[i]); classId && !classId->empty()) shown["classId"] = *classId;
            reply.push_back(std::move(shown));
        }
        // Older pages and filtered lists end here as a plain array. Only an unfiltered refresh
        // gets the summary.
        if (!minId || !filter.empty()) return Reply::json(reply);

        // A refresh of the class circle: what changed since the given time, in the first element.
        const long long since = numberOf(request.queryValue("dateline"));
        nlohmann::json updates = nlohmann::json::array();
        for (const auto& post : store->posts) {
            const long long id = idOf(post);
            auto changed = store->changed.find(id);
            // Posts above minId are already candidates for the reply itself, so only older ones
            // are reported as changed. A change in the same second as "dateline" still counts, so
            // it may be sent twice but isn't missed.
            if (id > numberOf(minId) || changed == store->changed.end() || changed->second < since) continue;
            if (!FeedStore::visibleTo(post, *user)) continue;
            const nlohmann::json shown = store->present(post, userId, service.baseUrl());
            // In an update "likeUsers" is one string of names joined by commas, not the array of
            // praisers that present returns.
            std::string names;
            for (const auto& praiser : shown["likeUsers"]) {
                if (!names.empty()) names += ',';
                names += praiser.value("name", "");
            }
            updates.push_back({{"id", id},
                               {"commentCount", shown["commentCount"]},
                               {"likeCount", shown["likeCount"]},
                               {"love", shown["love"]},
                               {"likeUsers", names},
                               {"comments", shown["comments"]}});
        }
        // Both values are sent as strings. With 12 new posts and a limit of 5, the reply holds 5
        // posts and "totalCount" is "12".
        nlohmann::json summary = {{"updateTime", std::to_string(FeedStore::now())},
                                  {"totalCount", std::to_string(seen.size())}};
        if (!updates.empty()) summary["updateData"] = updates;
        // Without new posts the summary stands alone as the only element, with no post fields.
        // Otherwise it is merged into the first post, so a client has to tell the two cases apart.
        if (reply.empty()) return Reply::json(nlohmann::json::array({summary}));
        reply[0].update(summary);
        return Reply::json(reply);
    });

    // Each call toggles: the first adds the user's praise and the next one withdraws it. "love"
    // and "count" in the answer give the state after the call.
    service.route("GET", "services/norvo/user/%@/feed/%@/praise", [&service, store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        const auto user = service.data().userWithId(userId);
        std::lock_guard guard(store->mutex);
        nlohmann::json* post = store->find(numberOf(request.arguments.at(1)));
        if (!post) return Reply::json({{"success", 0}, {"message", "该内容已被删除"}});
        nlohmann::json& praisers = (*post)["praisers"];
        if (!praisers.is_array()) praisers = nlohmann::json::array();
        auto own = std::find_if(praisers.begin(), praisers.end(),
                                [&](const nlohmann::json& praiser) { return textOfValue(praiser["uid"]) == userId; });
        // Decided before the list changes, since both insert and erase invalidate the iterator.
        const bool love = own == praisers.end();
        if (love) {
            // When, for the author's list of reactions.
            praisers.insert(praisers.begin(), nlohmann::json{{"uid", userId},
                                                             {"name", user ? user->value("name", "") : ""},
                                                             {"dateline", FeedStore::now()}});
            // Only giving praise is reported to the author. Withdrawing it leaves the author's
            // relevant count as it is.
            store->reacted(userId, *post);
        } else {
            praisers.erase(own);
        }
        // Recorded for praise and withdrawal alike, so the next refresh by other users carries the
        // new count in "updateData".
        store->changed[idOf(*post)] = FeedStore::now();
        return Reply::json({{"success", 1}, {"message", ""}, {"count", praisers.size()}, {"love", love ? 1 : 0}});
    });

    service.route("POST", "services/norvo/user/%@/save/vote/%@/answer", [store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0), voteId = request.arguments.at(1);
        std::vector<std::string> answers;
        std::stringstream ids(request.formValue("answerIds").value_or(""));
        // Empty pieces are dropped, so "3,,5" gives the two answers 3 and 5.
        for (std::string id; std::getline(ids, id, ',');)
            if (!id.empty()) answers.push_back(id);
        std::lock_guard guard(store->mutex);
        for (auto& post : store->posts) {
            if (!post.contains("vote") || textOfValue(post["vote"]["id"]) != voteId) continue;
            nlohmann::json& vote = post["vote"];
            // One ballot per user and vote, tested before the answers are looked at.
            if (store->voters[voteId].count(userId)) return Reply::json({{"success", 0}, {"message", "您已经投过票了"}});
            // A positive "answerLimit" asks for exactly that many answers: with 2, a single answer
            // is refused. Without one, or with 0 or less, any number from one up is accepted.
            const long long limit = vote.value("answerLimit", -1);
            if (answers.empty() || (limit > 0 && (long long)answers.size() != limit))
                return Reply::json({{"success", 0}, {"message", "请按要求选择"}});
            // All answers are checked before the first count is raised, so an unknown option
            // leaves the vote unchanged.
            for (const auto& answer : answers) {
                auto& list = vote["answerList"];
                auto found = std::find_if(list.begin(), list.end(),
                                          [&](const nlohmann::json& entry) { return textOfValue(entry["id"]) == answer; });
                if (found == list.end()) return Reply::json({{"success", 0}, {"message", "投票选项不存在"}});
            }
            // Walks the options rather than the answers, so an option gains at most one per
            // ballot.
            for (auto& entry : vote["answerList"])
                if (std::find(answers.begin(), answers.end(), textOfValue(entry["id"])) != answers.end())
                    entry["count"] = entry.value("count", 0) + 1;
            // Counts ballots, not chosen options: a user who picks two options raises this by one.
            vote["count"] = vote.value("count", 0) + 1;
            // Has to come before voteFor below, which looks the user up in voters to set
            // "showResult" in the answer.
            store->voters[voteId].insert(userId);
            store->changed[idOf(post)] = FeedStore::now();
            return Reply::json({{"success", 1}, {"vote", voteFor(*store, vote, userId)}});
        }
        return Reply::json({{"success", 0}, {"message", "投票不存在"}});
    });

    service.route("GET", "services/norvo/user/%@/refresh/%@/vote", [store](const RecordedRequest& request) {
        std::lock_guard guard(store->mutex);
        for (const auto& post : store->posts)
            if (post.contains("vote") && textOfValue(post["vote"]["id"]) == request.arguments.at(1))
                return Reply::json({{"success", 1}, {"vote", voteFor(*store, post["vote"], request.arguments.at(0))}});
        return Reply::json({{"success", 0}, {"message", "投票不存在"}});
    });

    // Without "feedId" the bound is 0 and every visible post with a positive id counts as new. An
    // unknown user gets 0 new posts.
    service.route("GET", "services/norvo/user/%@/new/count", [&service, store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        const auto user = service.data().userWithId(userId);
        const long long newest = numberOf(request.queryValue("feedId"));
        std::lock_guard guard(store->mutex);
        long long fresh = 0;
        for (const auto& post : store->posts)
            if (user && idOf(post) > newest && FeedStore::visibleTo(post, *user)) ++fresh;
        // A user nobody has reacted to has no entry. The empty object then leads to a count of 0
        // and an empty list.
        const nlohmann::json relevant = store->relevant.value(userId, nlohmann::json::object());
        return Reply::json({{"success", 1},
                            {"newFeed", fresh},
                            {"count", relevant.value("count", 0)},
                            {"users", relevant.value("users", nlohmann::json::array())}});
    });

    service.route("GET", "resource/view/img_thumb/%@", [pictures, store](const RecordedRequest& request) {
        const std::string id = request.arguments.at(0);
        // Pictures held by the store come before the files on disk, so a stored id hides a file of
        // the same name. The "size" value is not read here.
        if (auto published = store->picture(id)) return Reply::text(*published, "application/octet-stream");
        return plainName(id) ? picture(pictures / (id + ".png")) : Reply::text("", "text/plain", 404);
    });
    service.route("GET", "vfs/%@/transpic/%@", [pictures](const RecordedRequest& request) {
        // "<resName><size suffix><thumbSuffix>": the picture is named by the part before the first dot.
        const std::string name = request.arguments.at(1).substr(0, request.arguments.at(1).find('.'));
        // "abc.m.png" was cut to "abc" and is read from abc.png. A name without a dot is kept
        // whole, and one that starts with a dot becomes empty and gets a 404. The folder in the
        // path plays no part.
        return plainName(name) ? picture(pictures / (name + ".png")) : Reply::text("", "text/plain", 404);
    });
    service.route("GET", "account/%@/avatar", [pictures](const RecordedRequest& request) {
        const std::string id = request.arguments.at(0);
        // User 7 is served avatar-7.png from the same folder as the post pictures.
        return plainName(id) ? picture(pictures / ("avatar-" + id + ".png")) : Reply::text("", "text/plain", 404);
    });
    service.route("GET", "static/images/honor/%@", [pictures](const RecordedRequest& request) {
        const std::string name = request.arguments.at(0);
        // The requested name already has its extension, so none is added here, unlike in the
        // routes above.
        return plainName(name) ? picture(pictures / "honor" / name) : Reply::text("", "text/plain", 404);
    });
}

}  // namespace sample_service
