#include "store/EarlierJournal.h"

#include "core/MVTtirraDataBase.h"
#include "core/InternationalControl.h"
#include "store/ActionJournal.h"
#include "store/Questions.h"

#include "platform/UserDefaults.h"

#include <algorithm>
#include <array>

using namespace platform;

namespace store_action {

namespace {

// The words each kind of entry kept apart is told in.
constexpr const char* kAvatarWords = "更换头像";
constexpr const char* kCommentDeleteWords = "删除评论";
constexpr const char* kPraiseWords = "赞";
constexpr const char* kGroupCreateWords = "创建群组";
constexpr const char* kGroupLeaveWords = "退出群组";
constexpr const char* kOtherWords = "其他操作";

Entry todays(const EarlierEntry& earlier, const std::string& store, const std::string& action, std::string item,
             Json record) {
    Entry entry;
    entry.store = store;
    entry.action = action;
    entry.item = std::move(item);
    entry.userId = earlier.user;
    entry.record = std::move(record);
    // What today's lookup of the action proves it by and the earlier version never wrote
    // down (the state asked for, the fields a new row is found by), as the action makes it.
    if (const Action* today = Action::named(store, action); today && today->check().earlier)
        entry.record = today->check().earlier(entry.record);
    return entry;
}

// Kept apart: nothing of today can look it up.
Entry apart(const EarlierEntry& earlier, const char* words) {
    Entry entry;
    entry.key = earlier.key;
    entry.store = kEarlierStore;
    entry.action = earlier.store + " " + earlier.action;
    entry.item = earlier.item;
    entry.userId = earlier.user;
    entry.unknown = true;
    entry.record = {{"earlier",
                     {{"store", earlier.store},
                      {"action", earlier.action},
                      {"item", earlier.item},
                      {"detail", earlier.detail}}},
                    {"described", words},
                    {"told", false}};
    return entry;
}

// An earlier action name of the posts' store: "<verb> <module> <id>".
struct PostAction {
    std::string verb, module, id;
};

std::optional<PostAction> postActionOf(const std::string& action) {
    // The longer verbs first: "delete comment" before "delete".
    static constexpr std::array<const char*, 5> verbs = {"delete comment", "refresh vote", "praise", "delete", "vote"};
    for (const char* verb : verbs) {
        const std::string prefix = std::string(verb) + " ";
        if (action.rfind(prefix, 0) != 0) continue;
        const std::string rest = action.substr(prefix.size());
        const auto space = rest.find(' ');
        if (space == std::string::npos || space == 0 || space + 1 >= rest.size()) return std::nullopt;
        return PostAction{verb, rest.substr(0, space), rest.substr(space + 1)};
    }
    return std::nullopt;
}

// The post as the feed's cache holds it for the user: what the screens showed when the
// action left (its reply never changed it); null when it is not cached.
Json cachedPost(const std::string& userId, const std::string& postId) {
    const Json post = MVTtirraDataBase::selectDynamicWithId(userId, postId);
    return post.is_object() && !post.empty() ? post : Json();
}

std::optional<Entry> postEntry(const EarlierEntry& earlier) {
    const auto action = postActionOf(earlier.action);
    if (!action) return apart(earlier, kOtherWords);
    const std::string& id = action->id;
    if (action->verb == "refresh vote") return std::nullopt;  // a read: nothing to settle
    if (action->verb == "delete comment") return apart(earlier, kCommentDeleteWords);  // of which post, it never said
    if (action->verb == "delete" && action->module == "feed") {
        const Json post = cachedPost(earlier.user, id);
        return todays(earlier, "posts", "delete", id, {{"post", post.is_object() ? post : Json{{"id", id}}}});
    }
    if (action->verb == "vote" && action->module == "feed") {
        const std::string voteId = visibleTextOf(earlier.detail, "vote");
        if (voteId.empty()) return apart(earlier, kOtherWords);
        return todays(earlier, "posts", "vote", id,
                      {{"voteId", voteId}, {"asked", {{"voted", "1"}}}, {"before", {{"voted", "0"}}}});
    }
    if (action->verb == "praise" && action->module == "feed") {
        // A toggle: the state it turned is the post's state as the cache still holds it.
        const Json post = cachedPost(earlier.user, id);
        if (!post.is_object()) return apart(earlier, kPraiseWords);
        const bool loved = textOf(post, "love") == "1" || integerValue(valueFor(post, "love")) == 1;
        const Json& praisers = valueFor(post, "likeUsers");
        return todays(earlier, "posts", "praise", "feed/" + id,
                      {{"module", "feed"},
                       {"itemId", id},
                       {"asked", {{"love", loved ? "0" : "1"}}},
                       {"before",
                        {{"love", loved ? "1" : "0"},
                         {"likeCount", valueFor(post, "likeCount")},
                         {"likeUsers", praisers.is_array() ? praisers : Json::array()}}}});
    }
    if (action->verb == "praise") {
        // An item of another module is only ever praised, never turned back.
        return todays(earlier, "posts", "praise item", action->module + "/" + id,
                      {{"module", action->module},
                       {"itemId", id},
                       {"asked", {{"love", "1"}}},
                       {"before", {{"love", "0"}, {"likeCount", nullptr}, {"likeUsers", Json::array()}}}});
    }
    return apart(earlier, kOtherWords);
}

std::optional<Entry> contactsEntry(const EarlierEntry& earlier) {
    const std::string verb = visibleTextOf(earlier.detail, "action");
    if (verb == "remove friend") {
        const std::string uid = visibleTextOf(earlier.detail, "uid");
        if (uid.empty()) return apart(earlier, kOtherWords);
        return todays(earlier, "contacts", "remove friend", uid,
                      {{"uid", uid}, {"entry", valueFor(earlier.detail, "entry")}});
    }
    if (verb == "answer") {
        const Json& record = valueFor(earlier.detail, "record");
        const std::string friendId = visibleTextOf(record, "friend_id");
        if (friendId.empty()) return apart(earlier, kOtherWords);
        return todays(earlier, "contacts", "answer", friendId,
                      {{"record", record}, {"agree", boolValue(valueFor(earlier.detail, "agree"))}});
    }
    // A group made (nothing tells the groups before it from the one it made) or left (the
    // group's field, which its lookup reads, was never written down).
    if (verb == "groups") return apart(earlier, earlier.item.rfind("leave ", 0) == 0 ? kGroupLeaveWords : kGroupCreateWords);
    // A later version named its entries as today's actions and kept their record as it is today.
    if (verb.empty() && Action::named(earlier.store, earlier.action))
        return todays(earlier, earlier.store, earlier.action, earlier.item, earlier.detail);
    return apart(earlier, kOtherWords);
}

std::optional<Entry> chatEntry(const EarlierEntry& earlier) {
    const Json& detail = earlier.detail;
    if (earlier.action == "send") {
        Json record = {{"conversation", valueFor(detail, "conversation")},
                       {"rowId", valueFor(detail, "rowId")},
                       {"temporaryTime", valueFor(detail, "temporaryTime")},
                       {"wire", {{"msg", textOf(detail, "text")}, {"kind", textOf(detail, "kind")}, {"duration", ""}}}};
        // The newest message stored before it: the baseline of the conversation's list.
        if (const auto after = idNumberOf(valueFor(detail, "after")); after && *after > 0) record["baseline"] = *after;
        return todays(earlier, "chat", "send", earlier.item, std::move(record));
    }
    if (earlier.action == "remove")
        return todays(earlier, "chat", "remove", earlier.item,
                      {{"conversation", valueFor(detail, "conversation")}, {"message", valueFor(detail, "message")}});
    if (earlier.action == "remove conversation")
        return todays(earlier, "chat", "remove conversation", earlier.item, {{"row", valueFor(detail, "row")}});
    if (Action::named(earlier.store, earlier.action))
        return todays(earlier, earlier.store, earlier.action, earlier.item, detail);
    return apart(earlier, kOtherWords);
}

std::optional<Entry> albumEntry(const EarlierEntry& earlier) {
    const Json& detail = earlier.detail;
    const std::string verb = visibleTextOf(detail, "action");
    const bool group = valueFor(detail, "group") == true;
    const Json place = {{"group", group}, {"forum", textOf(detail, "forum")}, {"field", textOf(detail, "field")}};
    const std::string album = textOf(detail, "album");
    auto named = [group](const char* action) { return std::string(group ? "group " : "class ") + action; };
    if (verb == "create") {
        Json wire = {{"name", textOf(detail, "name")}, {"description", textOf(detail, "description")}};
        // A class album's key ended with the class it was made for.
        if (!group) wire["classId"] = earlier.item.substr(earlier.item.rfind(' ') + 1);
        return todays(earlier, "albums", named("create"), earlier.item, {{"place", place}, {"wire", wire}});
    }
    if (verb == "edit") {
        const std::string name = textOf(detail, "name"), description = textOf(detail, "description");
        return todays(earlier, "albums", named("edit"), Json::array({album, name, description}).dump(),
                      {{"place", place}, {"album", album}, {"wire", {{"name", name}, {"description", description}}}});
    }
    if (verb == "upload") {
        Json record = {{"place", place}, {"album", album}, {"wire", {{"count", valueFor(detail, "count")}}}};
        // The ids of the album's first page before it: the newest of them is the baseline.
        if (const Json& before = valueFor(detail, "before"); before.is_array()) {
            long long newest = 0;
            for (const auto& id : before) newest = std::max(newest, idNumberOf(id).value_or(0));
            record["baseline"] = newest;
        }
        return todays(earlier, "albums", named("upload"), earlier.item, std::move(record));
    }
    if (verb == "delete") {
        // The photos' ids are what must be gone: a photo kept without one tells nothing.
        const Json& photos = valueFor(detail, "photos");
        if (!photos.is_array() || photos.empty() ||
            std::any_of(photos.begin(), photos.end(), [](const Json& photo) { return visibleTextOf(photo, "id").empty(); }))
            return apart(earlier, kOtherWords);
        return todays(earlier, "albums", named("delete"), earlier.item,
                      {{"place", place}, {"album", album}, {"photos", photos}});
    }
    if (verb == "remove" && group)
        return todays(earlier, "albums", "group remove", album, {{"place", place}, {"album", album}});
    return apart(earlier, kOtherWords);
}

std::optional<Entry> filesEntry(const EarlierEntry& earlier) {
    const std::string file = visibleTextOf(earlier.detail, "file");
    if (earlier.action != "remove" || file.empty()) return apart(earlier, kOtherWords);
    return todays(earlier, "files", "group remove", file,
                  {{"forum", textOf(earlier.detail, "forum")}, {"field", textOf(earlier.detail, "field")},
                   {"wire", {{"ids", file}}}});
}

}  // namespace

std::optional<EarlierEntry> EarlierEntry::fromDefaults(const std::string& key, const Json& stored) {
    if (!stored.is_object()) return std::nullopt;
    EarlierEntry earlier;
    earlier.key = key;
    earlier.user = visibleTextOf(stored, "user");
    earlier.store = visibleTextOf(stored, "store");
    earlier.action = visibleTextOf(stored, "action");
    earlier.item = visibleTextOf(stored, "item");
    const Json& detail = valueFor(stored, "detail");
    if (detail.is_object()) earlier.detail = detail;
    return earlier;
}

std::optional<EarlierEntry> EarlierEntry::fromRow(const Json& row) {
    const Json& record = valueFor(row, "record");
    if (!record.is_object() || record.size() != 1 || !valueFor(record, "detail").is_object()) return std::nullopt;
    if (textOf(row, "store") == kEarlierStore) return std::nullopt;
    EarlierEntry earlier;
    earlier.key = textOf(row, "key");
    earlier.user = textOf(row, "user");
    earlier.store = textOf(row, "store");
    earlier.action = textOf(row, "action");
    earlier.item = textOf(row, "item");
    earlier.detail = record["detail"];
    return earlier;
}

std::optional<Entry> entryToday(const EarlierEntry& earlier) {
    if (earlier.store == "posts") return postEntry(earlier);
    if (earlier.store == "contacts") return contactsEntry(earlier);
    if (earlier.store == "chat") return chatEntry(earlier);
    if (earlier.store == "albums") return albumEntry(earlier);
    if (earlier.store == "files") return filesEntry(earlier);
    // Only an avatar upload was ever journaled by the settings, without the picture that
    // would tell it.
    if (earlier.store == "settings") return apart(earlier, kAvatarWords);
    // An action of today's by that name: what it recorded is its record.
    if (Action::named(earlier.store, earlier.action))
        return todays(earlier, earlier.store, earlier.action, earlier.item, earlier.detail);
    return apart(earlier, kOtherWords);
}

std::vector<Json> tellEarlierEntries(const Json& entries) {
    std::string named;
    std::vector<Json> told;
    for (Json row : entries) {
        Json& record = row["record"];
        if (textOf(row, "store") != kEarlierStore || valueFor(record, "told") == true) continue;
        named += (named.empty() ? "" : localized("、")) + localized(textOf(record, "described"));
        record["told"] = true;
        told.push_back(std::move(row));
    }
    if (told.empty()) return told;
    std::string message = localized("早先的版本留下了未能确认是否已送达的操作：%@。请查看相关内容，需要时再操作一次。");
    if (const auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, named);
    // Marked told only once the person can see it.
    if (!ask({"", message, localized("知道了"), {}})) return {};
    return told;
}

// ---- Bringing them in ---------------------------------------------------------------------

namespace detail {

// Where earlier versions kept the journal: the defaults key "actionsOnTheirWay" (see
// store/EarlierJournal.h). Its entries move into the database's journal as today's actions
// keep them; the key goes only once every entry is written there.
constexpr const char* kOldJournalKey = "actionsOnTheirWay";

// An earlier version's entry as today's entry, written to the journal (its row under its
// earlier key replaced): false when the file took no write.
bool writeToday(const EarlierEntry& earlier, bool inTheTable) {
    std::optional<Entry> entry = entryToday(earlier);
    if (!entry) {
        // It changed nothing on the service: nothing to look up.
        return !inTheTable || MVTtirraDataBase::deleteJournalEntry(earlier.key);
    }
    if (entry->key.empty()) entry->key = actionKey(entry->store, entry->action, entry->item, entry->userId);
    Json row = entryJson(*entry);
    row["began"] = 0;
    if (!MVTtirraDataBase::insertJournalEntry(row)) return false;
    return !inTheTable || entry->key == earlier.key || MVTtirraDataBase::deleteJournalEntry(earlier.key);
}

// The entries earlier versions left, in the defaults and (moved there as they were) in the
// user's part of the journal, made today's.
void bringInEarlierRows(const std::string& userId) {
    for (const Json& row : MVTtirraDataBase::selectJournalEntries(userId))
        if (const auto earlier = EarlierEntry::fromRow(row)) writeToday(*earlier, true);
}

void bringInEarlierEntries(const std::string& userId) {
    bringInEarlierRows(userId);
    auto& defaults = UserDefaults::standard();
    const Json old = defaults.objectForKey(kOldJournalKey);
    if (old.is_null()) return;
    bool moved = true;
    if (old.is_object())
        for (const auto& [key, stored] : old.items())
            if (const auto earlier = EarlierEntry::fromDefaults(key, stored)) moved = writeToday(*earlier, false) && moved;
    if (!moved) return;
    defaults.removeObjectForKey(kOldJournalKey);
    defaults.synchronize();
}

}  // namespace detail

}  // namespace store_action
