// Personal spaces of the sample users (service/data/space.json beside feed.json):
//   GET  services/norvo/user/<viewer>/space/<owner>/feed/list   "limit", "page": the owner's
//        posts newest first, with "spaceInfo"; a space whose privacy keeps the viewer out
//        answers "feedError" beside "spaceInfo" and no posts
//   GET  services/norvo/user/<viewer>/space/<owner>/info        the profile's figures
//   GET  services/norvo/user/<viewer>/space/<owner>/decoration  honors: "get" and "no"
//   POST services/norvo/<viewer>/friend/<owner>/apply           "script": friendStatus 0
//   POST services/norvo/<viewer>/friend/<owner>/remove          friendStatus gone
//   GET  services/norvo/user/<user>/privacy                     spacePrivacy, messagePrivacy
//   POST services/norvo/user/<user>/privacy/update              the same, as form fields
//   POST services/norvo/user/<user>/cover/upload                "front" (a built-in cover id)
//        or an "image" part; answers the new cover version as plain text
//   GET  space/<owner>/frontcover                               the owner's cover picture
//   POST services/norvo/user/<user>/avatar/upload               "image" part (a picture):
//        served from then on as the user's avatar
//   POST services/norvo/user/<user>/update/status               "text" field: the signature
//   POST services/norvo/<user>/forum/set/update                 "set" field, a level 0-3
// The space's own posts join the feed store (shown in no class), so that votes, praise and
// comments on them work as on any post; their "ago" (seconds before the service started)
// becomes their dateline, so the timeline always has today, yesterday and last year.
#include "FeedStore.h"

#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <sstream>

namespace sample_service {

namespace {

// Used for two limits of 4194304 bytes: the built-in cover file that frontcover reads, and the
// picture an avatar upload may bring. An avatar of exactly this size still passes.
constexpr std::size_t kLargestCover = 4u * 1024 * 1024;

// Ids are compared as text, so the number 500 and the text "500" in the data both match the route
// argument "500". Anything else, null included, becomes the empty string.
std::string spaceText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

// Checks a name before it becomes part of a file path. No path separator is among the accepted
// characters and a leading dot is refused, so "cover-3" passes while "../x" and ".." do not. The
// empty name fails as well, which is how frontcover turns away a space that has no cover.
bool spacePlainName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.size() > 80) return false;
    // The cast matters because isalnum is undefined for negative values, which bytes above 127 can
    // have where char is signed.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; });
}

// PNG or JPEG by its first bytes.
bool spaceLooksLikePicture(const std::string& bytes) {
    // rfind with position 0 can match only at the very start, so this is a prefix test that does
    // not scan the whole upload. Input shorter than the signature does not match.
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 || bytes.rfind("\xff\xd8\xff", 0) == 0;
}

// What the running service keeps of the spaces beside the feed store.
struct SpaceState {
    // Guards all the members below. The methods do not lock, so a handler takes the mutex first
    // and holds it as long as it uses a reference from space(). Handlers that also need the feed
    // store lock this mutex before the store's; keep that order, or two requests could wait for
    // each other.
    std::mutex mutex;
    // Has to stay a JSON object, since space() looks entries up by key; the loader therefore takes
    // over "spaces" from the data only when it is an object.
    nlohmann::json spaces = nlohmann::json::object();       // by user id
    // The value is the friendStatus: 0 is an application still waiting, above 0 means friends. No
    // entry means there is no relation at all, which differs from 0.
    std::map<std::pair<std::string, std::string>, int> friends;  // both orders
    nlohmann::json decorations = nlohmann::json::object();
    // Each cover upload takes the current value as its version and moves the counter on, so two
    // uploads in one run never get the same number.
    long long nextCoverVersion = 1767000100;

    // One lookup is enough whichever user comes first, because setRelation writes both orders.
    std::optional<int> relation(const std::string& a, const std::string& b) const {
        auto found = friends.find({a, b});
        if (found == friends.end()) return std::nullopt;
        return found->second;
    }
    // Writes or erases both orders together. Changing only one would make the answer depend on who
    // is asking. An empty status removes the relation.
    void setRelation(const std::string& a, const std::string& b, std::optional<int> status) {
        if (status) {
            friends[{a, b}] = *status;
            friends[{b, a}] = *status;
        } else {
            friends.erase({a, b});
            friends.erase({b, a});
        }
    }
    // Creates the entry on first use, even for a plain read, with both privacies at 3 (open to
    // everyone) and no views. Entries loaded from the data are not filled up with these defaults,
    // so readers still pass a default to value(). The id is not checked against the known users
    // here.
    nlohmann::json& space(const std::string& id) {
        if (!spaces.contains(id)) spaces[id] = {{"spacePrivacy", 3}, {"messagePrivacy", 3}, {"viewCount", 0}};
        return spaces[id];
    }
};

// Compares the two comma lists item by item, so "12,15" and "15,20" share a class while "1" and
// "12" do not.
bool shareClass(const nlohmann::json& a, const nlohmann::json& b) {
    std::stringstream first(a.value("classIds", ""));
    for (std::string item; std::getline(first, item, ',');) {
        std::stringstream second(b.value("classIds", ""));
        // Empty items are skipped, so a stray comma in both lists does not count as a common
        // class.
        for (std::string other; std::getline(second, other, ',');)
            if (!item.empty() && item == other) return true;
    }
    return false;
}

// Whether the viewer may see the owner's space: 3 everyone, 2 class members and friends,
// 1 friends, 0 the owner alone.
bool maySee(SpaceState& state, const std::optional<nlohmann::json>& viewer, const std::optional<nlohmann::json>& owner,
            const std::string& viewerId, const std::string& ownerId) {
    // Comes first so that owners always get into their own space, even with privacy 0.
    if (viewerId == ownerId) return true;
    const int privacy = state.space(ownerId).value("spacePrivacy", 3);
    // Only a status above 0 counts as friendship. A waiting application (0) and no relation give
    // the same result here, so applying alone does not open a space at level 1.
    const bool friends = state.relation(viewerId, ownerId).value_or(0) > 0;
    if (privacy >= 3) return true;
    // A friend gets in without a common class. The class comparison needs both user records, so a
    // viewer id without a record can pass level 2 only as a friend.
    if (privacy == 2) return friends || (viewer && owner && shareClass(*viewer, *owner));
    if (privacy == 1) return friends;
    return false;
}

// Keeps "no relation" apart from "applied": the first becomes JSON null, the second the number 0.
// The caller must hold the state's mutex.
nlohmann::json statusOf(SpaceState& state, const std::string& viewerId, const std::string& ownerId) {
    auto relation = state.relation(viewerId, ownerId);
    return relation ? nlohmann::json(*relation) : nlohmann::json();
}

}  // namespace

// Loads the sample spaces, then registers the routes. The handlers share the state and the feed
// store through shared pointers, which keep both alive after this function returns, but they hold
// the service by reference, so the service must outlive them.
void addSpaceRoutes(SampleService& service, const std::filesystem::path& dataDirectory) {
    auto store = FeedStore::of(service, dataDirectory);
    auto state = std::make_shared<SpaceState>();
    const nlohmann::json data = readDataFile(dataDirectory, "space.json");
    const std::filesystem::path pictures = dataDirectory / "resources";
    // Without a JSON object in space.json the routes still work: spaces are then created with
    // their defaults on first use, and no sample friends or posts are added.
    if (data.is_object()) {
        if (data.contains("spaces") && data["spaces"].is_object()) state->spaces = data["spaces"];
        if (data.contains("decorations") && data["decorations"].is_object()) state->decorations = data["decorations"];
        // Each entry is a triple of two user ids and a status, and entries of another shape are
        // skipped. One triple per pair is enough, as setRelation fills in both directions. The
        // state needs no lock yet, because no handler has it.
        for (const auto& pair : data.value("friends", nlohmann::json::array()))
            if (pair.is_array() && pair.size() == 3)
                state->setRelation(spaceText(pair[0]), spaceText(pair[1]), pair[2].get<int>());
        // Read once, so all the sample posts are dated from the same moment and keep their
        // distances to each other.
        const long long now = FeedStore::now();
        std::lock_guard guard(store->mutex);
        // Takes a copy of each post, because the loaded data is const and the post is changed
        // before it is stored.
        for (auto post : data.value("posts", nlohmann::json::array())) {
            // With now at 1000000 and "ago" at 3600 the post is dated 996400. A post without "ago"
            // gets the current time.
            post["dateline"] = now - post.value("ago", 0LL);
            post.erase("ago");
            post["classId"] = "space";
            // Their ids (500 and up) stay clear of the class circle's, whose new posts keep
            // counting on from the circle's own.
            store->posts.push_back(post);
        }
    }

    // Builds the profile figures first and decides on access afterwards, so a viewer who is kept
    // out still receives "spaceInfo" with the post count and friend status.
    service.route("GET", "services/norvo/user/%@/space/%@/feed/list", [&service, store, state](const RecordedRequest& request) {
        const std::string viewerId = request.arguments.at(0), ownerId = request.arguments.at(1);
        const auto viewer = service.data().userWithId(viewerId), owner = service.data().userWithId(ownerId);
        if (!owner) return Reply::json({{"success", 0}, {"message", "用户不存在"}});
        long long limit = 20, page = 1;
        try {
            // The limit is held between 1 and 50 and the page is at least 1. stoll throws on text
            // that is not a number; the values not yet assigned then keep their defaults, so limit
            // "abc" with page "3" gives 20 and 1.
            limit = std::clamp(std::stoll(request.queryValue("limit").value_or("20")), 1LL, 50LL);
            page = std::max(1LL, std::stoll(request.queryValue("page").value_or("1")));
        } catch (...) {
        }
        // The space lock comes before the store lock, in the same order as in the info route. Both
        // are held to the end, because the reference and the pointers below point into the guarded
        // data.
        std::lock_guard spaceGuard(state->mutex);
        nlohmann::json& space = state->space(ownerId);
        std::lock_guard guard(store->mutex);
        // Pointers avoid copying the posts, and are valid only while the store's lock keeps its
        // list from changing.
        std::vector<const nlohmann::json*> own;
        for (const auto& post : store->posts)
            if (spaceText(post["uid"]) == ownerId) own.push_back(&post);
        // Sorts the pointers, not the store, whose own order stays as it is. Posts with equal
        // datelines keep their store order, so pages do not shift between requests.
        std::stable_sort(own.begin(), own.end(), [](const nlohmann::json* a, const nlohmann::json* b) {
            return a->value("dateline", 0LL) > b->value("dateline", 0LL);
        });
        nlohmann::json info = {{"essayCount", own.size()},
                               {"viewCount", space.value("viewCount", 0)},
                               {"status", owner->value("status", "")},
                               {"role", owner->value("role", "")},
                               {"friendStatus", statusOf(*state, viewerId, ownerId)}};
        // The cover version is present only once a cover was uploaded or the data supplied one.
        if (space.contains("dateline")) info["dateline"] = space["dateline"];
        if (!maySee(*state, viewer, owner, viewerId, ownerId))
            return Reply::json({{"spaceInfo", info}, {"feedError", "无访问权限"}});
        // Counts a visit once per opening: later pages, the owner's own visits and refused viewers
        // add nothing. The figures above were already copied, so a space with 7 views answers 7
        // and stores 8.
        if (page == 1 && viewerId != ownerId) space["viewCount"] = space.value("viewCount", 0) + 1;
        nlohmann::json list = nlohmann::json::array();
        // Page 2 with limit 20 starts at index 20 and ends at 39 or at the last post. A page past
        // the end gives an empty list, which still counts as success but carries a message.
        for (std::size_t i = std::size_t((page - 1) * limit); i < own.size() && list.size() < std::size_t(limit); ++i)
            list.push_back(store->present(*own[i], viewerId, service.baseUrl()));
        nlohmann::json reply = {{"spaceInfo", info}, {"list", list}, {"success", 1}};
        if (list.empty()) reply["message"] = "没有更多了";
        return Reply::json(reply);
    });

    service.route("GET", "services/norvo/user/%@/space/%@/info", [&service, store, state](const RecordedRequest& request) {
        const std::string viewerId = request.arguments.at(0), ownerId = request.arguments.at(1);
        const auto owner = service.data().userWithId(ownerId);
        if (!owner) return Reply::json({{"success", 0}, {"message", "用户不存在"}});
        const auto viewer = service.data().userWithId(viewerId);
        nlohmann::json reply = {{"success", 1},
                                {"id", ownerId},
                                {"uid", ownerId},
                                {"name", owner->value("name", "")},
                                {"role", owner->value("role", "")},
                                {"status", owner->value("status", "")}};
        // Copied only when the user record has them, so the reply leaves out missing credit
        // figures instead of sending zeros.
        for (const char* key : {"creditLevel", "creditLast", "creditGet"})
            if (owner->contains(key)) reply[key] = (*owner)[key];
        std::string classes;
        std::stringstream ids(owner->value("classIds", ""));
        // Turns the class ids into names joined by a full-width comma. Ids that have no class name
        // are left out, and with none found the reply has no "classNames".
        for (std::string id; std::getline(ids, id, ',');)
            if (const std::string name = service.data().className(id); !name.empty())
                classes += (classes.empty() ? "" : "，") + name;
        if (!classes.empty()) reply["classNames"] = classes;
        std::lock_guard spaceGuard(state->mutex);
        // Unlike the feed list, which sends null, this reply leaves "friendStatus" out when there
        // is no relation.
        if (auto relation = state->relation(viewerId, ownerId)) reply["friendStatus"] = *relation;
        if (!maySee(*state, viewer, owner, viewerId, ownerId)) {
            reply["feedError"] = "无访问权限";
        } else {
            std::lock_guard guard(store->mutex);
            // Walks the store from its end and takes the first post of the owner whose content is
            // text. This goes by store order, not by dateline.
            for (auto it = store->posts.rbegin(); it != store->posts.rend(); ++it)
                if (spaceText((*it)["uid"]) == ownerId && (*it)["content"].is_string()) {
                    reply["feed"] = (*it)["content"];
                    break;
                }
        }
        return Reply::json(reply);
    });

    service.route("GET", "services/norvo/user/%@/space/%@/decoration", [state](const RecordedRequest& request) {
        std::lock_guard guard(state->mutex);
        // A user without an entry gets two empty lists, so "get" and "no" are present for them
        // too.
        return Reply::json(state->decorations.value(request.arguments.at(1),
                                                    nlohmann::json{{"get", nlohmann::json::array()},
                                                                   {"no", nlohmann::json::array()}}));
    });

    service.route("POST", "services/norvo/%@/friend/%@/apply", [&service, state](const RecordedRequest& request) {
        const std::string viewerId = request.arguments.at(0), ownerId = request.arguments.at(1);
        if (!service.data().userWithId(ownerId) || viewerId == ownerId)
            return Reply::json({{"success", 0}, {"message", "无法添加该用户"}});
        std::lock_guard guard(state->mutex);
        // Existing friends are turned away before the write below, which would otherwise set their
        // status back to 0. Applying again while an application waits just writes 0 once more.
        if (state->relation(viewerId, ownerId).value_or(0) > 0) return Reply::json({{"success", 0}, {"message", "已经是好友了"}});
        state->setRelation(viewerId, ownerId, 0);
        return Reply::json({{"success", 1}, {"message", "好友申请已发送"}});
    });

    service.route("POST", "services/norvo/%@/friend/%@/remove", [&service, state](const RecordedRequest& request) {
        const std::string viewerId = request.arguments.at(0), ownerId = request.arguments.at(1);
        const auto owner = service.data().userWithId(ownerId);
        std::lock_guard guard(state->mutex);
        // A waiting application has status 0 and is refused here like no relation, so this route
        // ends friendships only.
        if (!owner || state->relation(viewerId, ownerId).value_or(0) <= 0)
            return Reply::json({{"success", 0}, {"message", "不是好友"}});
        state->setRelation(viewerId, ownerId, std::nullopt);
        return Reply::json({{"success", 1},
                            {"id", ownerId},
                            {"name", owner->value("name", "")},
                            {"role", owner->value("role", "")}});
    });

    service.route("GET", "services/norvo/user/%@/privacy", [state](const RecordedRequest& request) {
        std::lock_guard guard(state->mutex);
        // Asking about a user who has no entry yet creates one, so the answer is then 3 for both
        // settings.
        const nlohmann::json& space = state->space(request.arguments.at(0));
        return Reply::json({{"spacePrivacy", space.value("spacePrivacy", 3)},
                            {"messagePrivacy", space.value("messagePrivacy", 3)}});
    });

    service.route("POST", "services/norvo/user/%@/privacy/update", [state](const RecordedRequest& request) {
        std::lock_guard guard(state->mutex);
        nlohmann::json& space = state->space(request.arguments.at(0));
        for (const char* key : {"spacePrivacy", "messagePrivacy"}) {
            const auto value = request.formValue(key);
            // A field that is not sent leaves its setting as it was, so either one can be changed
            // alone.
            if (!value) continue;
            // Comparing the whole text lets only the four levels through, so the stoi below cannot
            // throw.
            if (*value != "0" && *value != "1" && *value != "2" && *value != "3")
                return Reply::json({{"success", 0}, {"message", "隐私设置无效"}});
            space[key] = std::stoi(*value);
        }
        return Reply::json({{"success", 1}});
    });

    service.route("POST", "services/norvo/user/%@/cover/upload", [state](const RecordedRequest& request) {
        std::lock_guard guard(state->mutex);
        nlohmann::json& space = state->space(request.arguments.at(0));
        std::string front;
        std::string image;
        for (const auto& part : request.parts) {
            if (part.name == "front") front = part.bytes;
            if (part.name == "image") image = part.bytes;
        }
        if (front.empty() && image.empty()) return Reply::text("{\"success\":false,\"message\":\"没有选择背景\"}",
                                                               "application/json; charset=utf-8");
        // A built-in cover wins when both parts are sent, and the image is then ignored.
        if (!front.empty()) {
            // Ids 151 to 158 map to cover-1 to cover-8, so 153 gives "cover-3". atoi returns 0 for
            // text that is not a number, which falls outside the range.
            const int id = std::atoi(front.c_str());
            if (id < 151 || id > 158) return Reply::text("{\"success\":false,\"message\":\"背景不存在\"}",
                                                         "application/json; charset=utf-8");
            space["cover"] = "cover-" + std::to_string(id - 150);
            // frontcover prefers an uploaded picture, so it has to go or the built-in choice would
            // never show.
            space.erase("uploaded");
        } else {
            space["uploaded"] = image;
        }
        // Reached only after a cover was accepted, so a refused upload does not change the
        // version.
        space["dateline"] = state->nextCoverVersion++;
        return Reply::text(std::to_string(space["dateline"].get<long long>()));
    });

    service.route("GET", "space/%@/frontcover", [state, pictures](const RecordedRequest& request) {
        std::lock_guard guard(state->mutex);
        const nlohmann::json& space = state->space(request.arguments.at(0));
        // An uploaded picture comes before the built-in cover, whose name may still be stored
        // beside it.
        if (space.contains("uploaded")) return Reply::text(space["uploaded"].get<std::string>(), "image/jpeg");
        const std::string cover = space.value("cover", "");
        if (!spacePlainName(cover)) return Reply::text("", "text/plain", 404);
        if (auto bytes = platform::readFile(pictures / "space" / (cover + ".png"), kLargestCover))
            return Reply::text(std::move(*bytes), "image/png");
        return Reply::text("", "text/plain", 404);
    });

    // Fetched before the same route is registered again below, so that users without an uploaded
    // avatar still get the earlier handler's answer. The route to fall back on must therefore be
    // registered before this function runs.
    auto avatarBefore = service.handlerFor("GET", "account/%@/avatar");
    service.route("GET", "account/%@/avatar", [state, avatarBefore](const RecordedRequest& request) {
        {
            // The inner block releases the lock before the earlier handler is called, so that
            // handler does not run under it.
            std::lock_guard guard(state->mutex);
            const nlohmann::json& space = state->space(request.arguments.at(0));
            if (space.contains("avatar")) return Reply::text(space["avatar"].get<std::string>(), "image/png");
        }
        return avatarBefore ? avatarBefore(request) : Reply::text("", "text/plain", 404);
    });
    service.route("POST", "services/norvo/user/%@/avatar/upload", [state](const RecordedRequest& request) {
        for (const auto& part : request.parts) {
            // The first part named "image" decides the answer, whether it is accepted or refused;
            // later ones are not looked at.
            if (part.name != "image") continue;
            if (part.bytes.empty() || part.bytes.size() > kLargestCover || !spaceLooksLikePicture(part.bytes))
                return Reply::json({{"success", false}, {"message", "图片无效"}});
            std::lock_guard guard(state->mutex);
            state->space(request.arguments.at(0))["avatar"] = part.bytes;
            return Reply::json({{"success", true}});
        }
        return Reply::json({{"success", false}, {"message", "没有图片"}});
    });
    service.route("POST", "services/norvo/user/%@/update/status", [&service](const RecordedRequest& request) {
        for (const auto& part : request.parts)
            if (part.name == "text" && part.fileName.empty()) {
                // The signature goes into the user record, not the space state, so both the feed
                // list and the info route show it as "status".
                const bool known = service.data().updateUser(
                    request.arguments.at(0), [&part](nlohmann::json& user) { user["status"] = part.bytes; });
                return known ? Reply::json({{"success", true}}) : Reply::json({{"success", false}, {"message", "用户不存在"}});
            }
        return Reply::json({{"success", false}, {"message", "没有签名"}});
    });
    service.route("POST", "services/norvo/%@/forum/set/update", [](const RecordedRequest& request) {
        // Exactly one character from 0 to 3 is accepted, so "10" and an empty field are refused.
        for (const auto& part : request.parts)
            if (part.name == "set" && part.bytes.size() == 1 && part.bytes[0] >= '0' && part.bytes[0] <= '3')
                return Reply::json({{"success", true}});
        return Reply::json({{"success", false}, {"message", "权限无效"}});
    });
}

}  // namespace sample_service
