#include "details/PostStore.h"

#include "details/PostPages.h"

#include "composer/PostQueue.h"
#include "parts/PostRecord.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"

#include "store/StoreAction.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace {

// A list was let go of since the rows were last pruned. A plain flag, not a member: a
// screen may let go of its list while the program ends, after the store has gone.
bool listReleased = false;

// A praiser list from a refresh entry: names joined by "," (or, from a service that sends
// it so, a list of names or praisers).
Json praisersFrom(const Json& value) {
    Json list = Json::array();
    if (value.is_array()) {
        for (const auto& entry : value) {
            if (entry.is_object()) list.push_back(entry);
            else if (entry.is_string()) list.push_back({{"name", entry}, {"uid", ""}});
        }
        return list;
    }
    if (MVTPublicMethod::stringIsClassNull(value)) return list;
    const std::string names = textOf(value);
    std::size_t start = 0;
    while (true) {
        std::size_t comma = names.find(',', start);
        list.push_back({{"name", names.substr(start, comma == std::string::npos ? std::string::npos : comma - start)},
                        {"uid", ""}});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

// What the cache can keep of a reply: the posts a list takes of it (dictionaries with an



// Whether a filtered list of the class circle lists a post of the user's of that type.
bool filterShowsOwn(const std::string& filter, const Json& post) {
    const Person author = Person::fromJson(post);
    if (filter == "user:me") return true;
    if (filter.rfind("user:", 0) == 0) return author.role == filter.substr(5);
    if (filter.rfind("type:", 0) == 0) return textOf(post, "type") == filter.substr(5);
    return false;
}

// What the cache can keep of a reply: the posts a list takes of it (dictionaries with an
// id that show something beside it).
Json cacheable(const Json& reply) {
    auto page = listmerge::page(reply, ListShape{});
    return page ? std::move(page->pageRows) : Json::array();
}

}  // namespace

PostStore& PostStore::shared() {
    static PostStore store;
    return store;
}

PostStore::PostStore() {
    // A post the user published shows in the lists of the user's own posts at once.
    PostQueue::setPublished([](const ActionSession& session) { PostPages::readOwnNewPosts(session); });
}

// What a record of an item keeps for the count once a comment is added: its count and
// newest comments, nothing more.
Json shownCounts(const Json& record) {
    Json shown = Json::object();
    if (record.is_object() && record.contains("commentCount")) shown["commentCount"] = record["commentCount"];
    if (record.is_object() && record.contains("comments")) shown["comments"] = post::listOf(record, "comments");
    return shown;
}

bool lovedIn(const Json& record) {
    return textOf(record, "love") == "1" || integerValue(valueFor(record, "love")) == 1;
}

void PostStore::publish(const ActionSession& session, PostChange change) {
    // What it would show belongs to the user it was sent for.
    if (!session.current()) return;
    // The reactions that name a changed item show its counts too.
    const std::size_t named = change.items.size();
    for (std::size_t i = 0; i < named; ++i) {
        if (change.items[i].reaction) continue;
        PostKey reaction = change.items[i];
        reaction.reaction = true;
        if (record(reaction) && std::find(change.items.begin(), change.items.end(), reaction) == change.items.end())
            change.items.push_back(reaction);
    }
    changes_.publish(change);
}

// What a screen tells of an action's outcome (an alert, a toast) belongs to the user who acted:

// ---- Rows ----------------------------------------------------------------------------------

std::shared_ptr<PostList> PostStore::makeList(PostList::Kind kind, const std::string& scope) {
    prune();
    // The list tells the store when its screen lets go of it, so that rows nobody lists
    // any more are dropped.
    auto list = std::shared_ptr<PostList>(new PostList(kind, scope, rows_), [](PostList* gone) {
        delete gone;
        listReleased = true;
    });
    lists_.push_back(list);
    return list;
}

void PostStore::live(const std::function<void(PostList& list)>& each) {
    for (const auto& weak : lists_)
        if (auto list = weak.lock()) each(*list);
}

void PostStore::prune() {
    if (!listReleased) return;
    listReleased = false;
    std::erase_if(lists_, [](const auto& weak) { return weak.expired(); });
    std::set<std::string> held;
    live([&](PostList& list) {
        for (const auto& key : list.ids_) held.insert(recordKey(key));
    });
    std::erase_if(rows_, [&](const auto& row) { return !held.count(row.first); });
}

std::shared_ptr<const Post> PostStore::record(const PostKey& key) const {
    auto found = rows_.find(recordKey(key));
    return found == rows_.end() ? nullptr : found->second;
}

PostKey PostStore::keyFor(const PostList& list, const Json& row) {
    const std::string id = records::textOrEmpty(valueFor(row, "id"));
    if (list.kind() == PostList::Kind::Mentions) {
        // A reaction that names no id (a praise names its item under keys of its own) is
        // known by all it says.
        if (id.empty()) return {"unnamed", row.dump(), true};
        // One that gives no module is the listed reaction of its id, when there is one.
        std::string module = records::textOrEmpty(valueFor(row, "commentModule"));
        if (module.empty())
            for (const PostKey& listed : list.ids())
                if (listed.id == id) {
                    module = listed.module;
                    break;
                }
        return {module, id, true};
    }
    if (id.empty()) return {};
    switch (list.kind()) {
    case PostList::Kind::Relevant: return {"reaction", id};
    case PostList::Kind::Comments: return {list.scope(), id};
    default: return {"feed", id};
    }
}

bool PostStore::keepRecord(const PostKey& key, Json record, bool keepingValues) {
    auto& held = rows_[recordKey(key)];
    if (held) {
        if (keepingValues) record = listmerge::keepingValues(std::move(record), held->raw);
        if (record == held->raw) return false;
        held = std::make_shared<const Post>(Post::fromJson(record));
        return true;
    }
    // A new row's lists of rows of ids and nulls are none either: no empty attachment or
    // comment shows for them.
    if (keepingValues) record = listmerge::keepingValues(std::move(record), Json::object());
    held = std::make_shared<const Post>(Post::fromJson(record));
    return false;
}

PageResult PostStore::take(PostList& list, const Json& reply, Placement placement, const ListShape& shape,
                           const std::function<void(Json& row)>& read) {
    prune();
    pages::KeyedRules<PostKey> rules;
    rules.shape = shape;
    rules.placement = placement;
    rules.keyOf = [&list](const Json& row) -> std::optional<PostKey> {
        PostKey key = keyFor(list, row);
        if (key.id.empty()) return std::nullopt;
        return key;
    };
    rules.keep = [this](const PostKey& key, Json row) { return keepRecord(key, std::move(row), true); };
    rules.complete = read;
    std::vector<PostKey> changed;
    const PageResult result = pages::merge(list.ids_, reply, rules, changed);
    prune();
    // The rows other lists show are theirs too: they draw them again.
    std::erase_if(changed, [&](const PostKey& key) {
        bool elsewhere = false;
        live([&](PostList& other) {
            if (&other != &list && other.contains(key)) elsewhere = true;
        });
        return !elsewhere;
    });
    if (!changed.empty()) changes_.publish({PostChange::Kind::Updated, changed, nullptr});
    return result;
}

void PostStore::append(PostList& list, const Json& rows) {
    if (!rows.is_array()) return;
    std::vector<PostKey> changed;
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        PostKey key = keyFor(list, row);
        if (key.id.empty()) continue;
        if (keepRecord(key, row, true)) changed.push_back(key);
        list.ids_.push_back(key);
    }
    // Rows other lists show too are drawn again there.
    if (!changed.empty()) changes_.publish({PostChange::Kind::Updated, changed, nullptr});
}

void PostStore::hold(PostList& list, const PostKey& key, const Json& record) {
    if (record.is_object()) keepRecord(key, record, true);
    else if (!rows_.count(recordKey(key))) keepRecord(key, Json{{"id", key.id}}, false);
    list.ids_ = {key};
}

void PostStore::clear(PostList& list, std::size_t from) {
    if (from >= list.ids_.size()) return;
    list.ids_.erase(list.ids_.begin() + long(from), list.ids_.end());
    listReleased = true;
    prune();
}

void PostStore::removeRow(PostList& list, std::size_t row) {
    if (row >= list.ids_.size()) return;
    list.ids_.erase(list.ids_.begin() + long(row));
    listReleased = true;
    prune();
}

Json PostStore::shown(const ActionSession& session, const PostKey& key) const {
    if (session.current()) {
        if (auto held = record(key); held && held->raw.is_object()) return held->raw;
        // Shown only as a reaction that names it: the reaction's row shows its counts.
        if (auto held = record(PostKey{key.module, key.id, true}); held && held->raw.is_object()) return held->raw;
    }
    if (key.module == "feed") {
        Json cached = MVTtirraDataBase::selectDynamicWithId(session.userId(), key.id);
        if (cached.is_object()) return cached;
    }
    return Json{{"id", key.id}};
}

bool PostStore::update(const ActionSession& session, const PostKey& key, const Json& fields, bool reactionsToo) {
    if (!session.current() || !fields.is_object()) return false;
    if (reactionsToo && !key.reaction) update(session, PostKey{key.module, key.id, true}, fields);
    auto found = rows_.find(recordKey(key));
    if (found == rows_.end()) return false;
    found->second = std::make_shared<const Post>(found->second->withFields(fields));
    return true;
}

std::vector<const PostList*> PostStore::removeEverywhere(const PostKey& key) {
    std::vector<const PostList*> left;
    live([&](PostList& list) {
        // A detail screen keeps showing its item until it leaves.
        if (list.kind() == PostList::Kind::Item) return;
        const std::size_t before = list.ids_.size();
        std::erase_if(list.ids_, [&](const PostKey& listed) { return listed.sameItem(key); });
        // The reactions to a deleted post go with it.
        if (key.module == "feed" && list.kind() == PostList::Kind::Relevant)
            std::erase_if(list.ids_, [&](const PostKey& reaction) {
                auto held = record(reaction);
                return held && records::textOrEmpty(valueFor(held->raw, "feedId")) == key.id;
            });
        if (list.ids_.size() != before) left.push_back(&list);
    });
    if (!left.empty()) listReleased = true;
    return left;
}

// ---- Effects ---------------------------------------------------------------------------------

void PostStore::keepPage(const ActionSession& session, const Json& reply) {
    // The page shows at once; its caching waits for the writer, so a slow disk never holds
    // up the frame.
    MVTtirraDataBase::writeLater(
        [posts = cacheable(reply), uid = session.userId()] { MVTtirraDataBase::insertDynamicWithArr(posts, uid); });
}

void PostStore::keepRefresh(const ActionSession& session, PostList& list, const Json& reply, bool replaces) {
    if (replaces) MVTtirraDataBase::deleteDynamicWith(session.userId());
    MVTtirraDataBase::insertDynamicWithArr(cacheable(reply), session.userId());
    const Json rows = MVTtirraDataBase::selectDynamicData(session.userId(), 0);
    list.ids_.clear();
    listReleased = true;
    append(list, rows);
    prune();
}

bool PostStore::keepCounts(const ActionSession& session, const Json& updates) {
    if (!updates.is_array()) return false;
    bool any = false;
    std::vector<PostKey> changed;
    const auto jsonOrEmpty = [](const Json& value) { return value.empty() ? std::string() : value.dump(); };
    for (const auto& entry : updates) {
        if (!entry.is_object()) continue;
        any = true;
        const PostKey key{"feed", textOf(entry, "id")};
        auto held = record(key);
        if (!held) continue;
        // What the entry leaves without a value stays as the post had it.
        Json fields = Json::object();
        for (const char* name : {"commentCount", "likeCount", "love"})
            if (!isNoValue(valueFor(entry, name))) fields[name] = textOf(entry, name);
        const Json& praisers = valueFor(entry, "likeUsers");
        if (!isNoValue(praisers)) fields["likeUsers"] = praisersFrom(praisers);
        const Json& comments = valueFor(entry, "comments");
        if (comments.is_array()) fields["comments"] = comments;
        if (!update(session, key, fields)) continue;
        const Json& post = record(key)->raw;
        MVTtirraDataBase::updateDynamicData(session.userId(), key.id, textOf(post, "likeCount"), textOf(post, "love"),
                                            jsonOrEmpty(valueFor(post, "likeUsers")));
        MVTtirraDataBase::updateDynamicData(session.userId(), key.id, jsonOrEmpty(valueFor(post, "comments")),
                                            textOf(post, "commentCount"));
        changed.push_back(key);
    }
    if (!changed.empty()) publish(session, {PostChange::Kind::Updated, changed, nullptr});
    return any;
}

void PostStore::praiseChanged(const ActionSession& session, const PostKey& key, const std::string& count, bool loved,
                              const Json& praisers) {
    if (key.module == "feed")
        MVTtirraDataBase::updateDynamicData(session.userId(), key.id, count, loved ? "1" : "0",
                                            praisers.empty() ? std::string() : praisers.dump());
    update(session, key, Json{{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}}, true);
    publish(session, {PostChange::Kind::Praised, {key}, nullptr});
}

void PostStore::praisedAlready(const ActionSession& session, const PostKey& key, const std::string& count) {
    if (key.module == "feed") MVTtirraDataBase::updateDynamicDataWithIDWithLikeCount(session.userId(), key.id, count);
    update(session, key, Json{{"likeCount", count}, {"love", "1"}});
    publish(session, {PostChange::Kind::Praised, {key}, nullptr});
}

void PostStore::commentsChanged(const ActionSession& session, const PostKey& key, const std::string& count,
                                const Json& newest, bool byAction) {
    Json fields{{"commentCount", count}};
    if (key.module == "feed") {
        if (newest.is_array()) MVTtirraDataBase::updateDynamicData(session.userId(), key.id, newest.dump(), count);
        else MVTtirraDataBase::updateDynamicDataWithIDWithcommentCount(session.userId(), key.id, count);
    }
    if (newest.is_array()) fields["comments"] = newest;
    update(session, key, fields, byAction);
}

void PostStore::voteChanged(const ActionSession& session, const std::string& postId, const Json& vote) {
    MVTtirraDataBase::updateDynamicData(session.userId(), postId, vote);
    update(session, {"feed", postId}, Json{{"vote", vote}});
    publish(session, {PostChange::Kind::Voted, {{"feed", postId}}, nullptr});
}

void PostStore::postGone(const ActionSession& session, const std::string& module, const std::string& itemId) {
    const PostKey key{module, itemId};
    if (module == "feed") MVTtirraDataBase::deleteDynamicWith(session.userId(), itemId);
    if (!session.current()) return;
    PostChange change{PostChange::Kind::Gone, {key}, record(key)};
    change.reshaped_ = removeEverywhere(key);
    changes_.publish(change);
    prune();
}

void PostStore::postDeleted(const ActionSession& session, const std::string& postId, const Json& deleted) {
    const PostKey key{"feed", postId};
    MVTtirraDataBase::deleteDynamicWith(session.userId(), postId);
    if (!session.current()) return;
    auto held = record(key);
    PostChange change{PostChange::Kind::Deleted, {key},
                      deleted.is_object() ? std::make_shared<const Post>(Post::fromJson(deleted)) : held};
    if (!change.record) change.record = std::make_shared<const Post>(Post::fromJson(Json{{"id", postId}}));
    change.reshaped_ = removeEverywhere(key);
    changes_.publish(change);
    prune();
}

void PostStore::stateRead(const ActionSession& session, const PostKey& key, const std::string& likeCount,
                          const std::string& commentCount, bool loved, std::optional<std::vector<std::string>> praisers) {
    const Json held = shown(session, key);
    Json likeUsers = post::listOf(held, "likeUsers");
    if (praisers) {
        likeUsers = Json::array();
        for (const auto& name : *praisers) likeUsers.push_back(Json{{"name", name}, {"uid", ""}});
    }
    const bool commentsMoved = textOf(held, "commentCount") != commentCount;
    const bool praiseMoved = textOf(held, "likeCount") != likeCount || lovedIn(held) != loved ||
                             post::listOf(held, "likeUsers") != likeUsers;
    // The count shown takes the state; a reply without praisers leaves them as they are.
    if (key.module == "feed")
        MVTtirraDataBase::updateDynamicData(session.userId(), key.id, likeCount, loved ? "1" : "0",
                                            likeUsers.empty() ? std::string() : likeUsers.dump());
    update(session, key, Json{{"likeCount", likeCount}, {"love", loved ? "1" : "0"}, {"likeUsers", likeUsers}});
    if (commentsMoved) commentsChanged(session, key, commentCount, Json(), false);
    if (praiseMoved || commentsMoved)
        publish(session, {praiseMoved ? PostChange::Kind::Praised : PostChange::Kind::Commented, {key}, nullptr});
}

void PostStore::newestCommentsRead(const ActionSession& session, const PostKey& key, const PostList& comments) {
    Json newest = Json::array();
    for (std::size_t i = 0; i < comments.size() && newest.size() < kNewestComments; ++i)
        if (auto comment = comments.recordAt(i)) newest.push_back(comment->raw);
    const Json held = shown(session, key);
    if (post::listOf(held, "comments") == newest) return;
    commentsChanged(session, key, textOf(held, "commentCount"), key.module == "feed" ? newest : Json(), false);
    if (key.module != "feed") update(session, key, Json{{"comments", newest}});
    publish(session, {PostChange::Kind::Commented, {key}, nullptr});
}

Json PostStore::commentAdded(const ActionSession& session, const PostKey& key, const Json& shown, const Json& row,
                             const std::optional<long long>& serviceCount) {
    const bool feed = key.module == "feed";
    const PostKey commentKey{commentsModule(key.module, key.id), records::textOrEmpty(valueFor(row, "id"))};
    // The comment first in the item's comment lists; one found late (its reply was lost) may
    // be older than ones listed since: it goes in its place by id, never above a newer one.
    const auto rowId = store_action::numericId(row);
    auto newerThanRow = [&rowId](const Json& other) {
        const auto id = store_action::numericId(other);
        return rowId && id && *id > *rowId;
    };
    std::vector<const PostList*> grew;
    if (session.current() && !commentKey.id.empty()) {
        keepRecord(commentKey, row, true);
        live([&](PostList& list) {
            if (list.kind() != PostList::Kind::Comments || list.scope() != commentKey.module || list.contains(commentKey))
                return;
            std::size_t at = 0;
            while (at < list.ids_.size()) {
                auto listed = list.recordAt(at);
                if (!listed || !newerThanRow(listed->raw)) break;
                ++at;
            }
            list.ids_.insert(list.ids_.begin() + static_cast<std::ptrdiff_t>(at), commentKey);
            grew.push_back(&list);
        });
    }
    auto added = std::make_shared<const Post>(Post::fromJson(row));
    // The item as shown when the comment was sent, else as the store holds it now; without
    // either its count is unknown here and nothing is counted.
    Json counted = shown;
    auto held = session.current() ? record(key) : nullptr;
    if (!held && session.current()) held = record(PostKey{key.module, key.id, true});
    if (!counted.contains("commentCount") && held) counted = shownCounts(held->raw);
    if (!counted.contains("commentCount") && !held && !serviceCount) {
        PostChange change{PostChange::Kind::Commented, {key, commentKey}, added};
        change.reshaped_ = grew;
        publish(session, change);
        return Json{{"comment", row}};
    }
    // The count's "%@" text one more ("(null)" for none counts as 0); an empty text stays
    // empty, as the lists have always counted it.
    const std::string before = textOf(counted, "commentCount");
    const std::string count = serviceCount ? std::to_string(*serviceCount)
                              : before.empty() ? before
                                               : std::to_string(std::max<long long>(0, integerValue(before)) + 1);
    // The newest comments as shown now (others may have come since it was sent), with it in
    // its place.
    const Json& listedNow = held && held->raw.contains("comments") ? held->raw : counted;
    Json newest = Json::array();
    bool placed = false;
    for (const auto& comment : post::listOf(listedNow, "comments")) {
        if (post::hasId(comment, textOf(row, "id"))) continue;
        if (!placed && !newerThanRow(comment)) {
            newest.push_back(row);
            placed = true;
        }
        newest.push_back(comment);
    }
    if (!placed) newest.push_back(row);
    if (newest.size() > kNewestComments) newest.erase(newest.begin() + kNewestComments, newest.end());
    commentsChanged(session, key, count, feed ? newest : Json());
    PostChange change{PostChange::Kind::Commented, {key, commentKey}, added};
    change.reshaped_ = grew;
    publish(session, change);
    Json fields{{"commentCount", count}, {"comment", row}};
    if (feed) fields["comments"] = newest;
    return fields;
}

Json PostStore::listedComments(const PostKey& key, std::size_t limit) {
    Json listed = Json::array();
    const std::string scope = commentsModule(key.module, key.id);
    live([&](PostList& list) {
        if (list.kind() != PostList::Kind::Comments || list.scope() != scope || !listed.empty()) return;
        for (std::size_t i = 0; i < list.size() && listed.size() < limit; ++i)
            if (auto comment = list.recordAt(i)) listed.push_back(comment->raw);
    });
    return listed;
}

Json PostStore::commentRemoved(const ActionSession& session, const PostKey& key, const Json& shown,
                               const std::string& commentId, const Json& loaded) {
    const long long count = std::max<long long>(0, integerValue(valueFor(shown, "commentCount")) - 1);
    const Json& listed = post::listOf(shown, "comments");
    // The newest comments change only when the deleted one was among them; the next one
    // loaded, if any, moves up into them.
    Json newest = nullptr;
    if (post::indexWithId(listed, commentId) >= 0) {
        newest = Json::array();
        const Json& from = loaded.is_array() && loaded.size() > listed.size() ? loaded : listed;
        for (const auto& comment : from)
            if (newest.size() < kNewestComments && !post::hasId(comment, commentId)) newest.push_back(comment);
    }
    const bool feed = key.module == "feed";
    commentsChanged(session, key, std::to_string(count), feed ? newest : Json());
    const PostKey commentKey{commentsModule(key.module, key.id), commentId};
    PostChange change{PostChange::Kind::Commented, {key, commentKey}, nullptr};
    if (session.current()) change.reshaped_ = removeEverywhere(commentKey);
    publish(session, change);
    prune();
    Json fields{{"commentCount", std::to_string(count)}, {"deleted", commentId}};
    if (feed && newest.is_array()) fields["comments"] = newest;
    return fields;
}

namespace {

// The lists that show the user's own posts (我的, a filter they match, the user's space) put
// the user's new posts at the top. The class circle keeps its order by the service's refresh,
// which asks for what is newer than its newest post: a post put above it would hide the
// others' between.
bool showsOwn(const PostList& list, const ActionSession& session) {
    return list.kind() == PostList::Kind::Filtered ||
           (list.kind() == PostList::Kind::Space && list.scope() == session.userId());
}

}  // namespace

bool PostStore::showsOwnPosts(const ActionSession& session) const {
    if (!session.current()) return false;
    return std::any_of(lists_.begin(), lists_.end(), [&](const auto& weak) {
        auto list = weak.lock();
        return list && showsOwn(*list, session);
    });
}

void PostStore::ownPostsListed(const ActionSession& session, const Json& rows) {
    if (!session.current() || !rows.is_array() || rows.empty()) return;
    std::vector<PostKey> fresh;
    std::vector<const PostList*> grew;
    for (const auto& row : rows) {
        if (Person::fromJson(row).uid != session.userId()) continue;
        const PostKey key{"feed", textOf(row, "id")};
        keepRecord(key, row, true);
        fresh.push_back(key);
    }
    live([&](PostList& list) {
        if (!showsOwn(list, session)) return;
        // New to a list is newer than the newest it holds, in the list's own order: by id in
        // the circle's lists, by time in a space, whose rows include posts of no class
        // numbered apart from the circle's.
        const bool space = list.kind() == PostList::Kind::Space;
        auto rank = [this, space](const PostKey& key) {
            if (!space) return integerValue(key.id);
            auto post = record(key);
            return post ? integerValue(post->time) : 0;
        };
        long long newest = 0;
        for (const auto& key : list.ids_) newest = std::max(newest, rank(key));
        std::vector<PostKey> above;
        for (const auto& key : fresh) {
            if (list.contains(key) || rank(key) <= newest) continue;
            if (!space && !filterShowsOwn(list.scope(), record(key)->raw)) continue;
            above.push_back(key);
        }
        if (above.empty()) return;
        list.ids_.insert(list.ids_.begin(), above.begin(), above.end());
        grew.push_back(&list);
    });
    listReleased = true;
    prune();
    if (grew.empty()) return;
    PostChange change{PostChange::Kind::Listed, fresh, nullptr};
    change.reshaped_ = grew;
    changes_.publish(change);
}
