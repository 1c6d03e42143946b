#include "details/PostStore.h"

#include "composer/PostQueue.h"
#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"

#include "platform/Clock.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Log.h"
#include "platform/Markup.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <set>

using namespace platform;

namespace {

constexpr const char* kGoneMessage = "该内容已被删除";
constexpr const char* kAlreadyPraisedMessage = "已经赞过了，不能再赞了";

// A list was let go of since the rows were last pruned. A plain flag, not a member: a
// screen may let go of its list while the program ends, after the store has gone.
bool listReleased = false;
// The rows of reaction lists that name no item, each a key of its own.
long long unnamedRows = 0;

// A vote that shows its results to the user: the user has voted.
bool isVotedBy(const Json& vote) { return integerValue(valueFor(vote, "showResult")) != 0; }

// The item an action on `itemId` of `module` is on, in the journal and in flight.
std::string itemKey(const std::string& module, const std::string& itemId) { return module + "/" + itemId; }

// How the store files a row.

// Whether a record shows the user's praise.
bool lovedIn(const Json& record) { return textOf(record, "love") == "1" || integerValue(valueFor(record, "love")) == 1; }

constexpr std::size_t kNewestComments = 3;
constexpr double kPostCommentTimeout = 30;
constexpr double kOtherCommentTimeout = 15;
// The comments a lookup reads: a page of the item's comments, newest first.
constexpr int kCommentPage = 15;
// The comments a delete's lookup reads a page, to find the comment or the list's end.
constexpr int kCommentDeletePage = 50;

// A page of a space's timeline: posts named by their id under "list", beside the space's info.
constexpr int kSpacePage = 20;
const ListShape kSpaceRows = ListShape::under({"list"});


constexpr double kForwardTimeout = 30;

store_action::ListQuery commentsOf(const std::string& module, const std::string& itemId) {
    store_action::ListQuery query;
    query.route = &routes::itemComments;
    query.values = {module, itemId};
    query.limit = kCommentPage;
    return query;
}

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
// id that show something beside it).
Json cacheable(const Json& reply) {
    auto page = listmerge::page(reply, ListShape{});
    return page ? std::move(page->pageRows) : Json::array();
}

// What a record of an item keeps for the count once a comment is added: its count and
// newest comments, nothing more.
Json shownCounts(const Json& record) {
    Json shown = Json::object();
    if (record.is_object() && record.contains("commentCount")) shown["commentCount"] = record["commentCount"];
    if (record.is_object() && record.contains("comments")) shown["comments"] = post::listOf(record, "comments");
    return shown;
}

// A comment of another module as the service answers it, as the lists show it.
Json otherModuleComment(const Json& comment) {
    return {{"content", valueFor(comment, "message")}, {"createDate", valueFor(comment, "dateline")},
            {"module", valueFor(comment, "moduleType")}, {"moduleId", valueFor(comment, "moduleTypeId")},
            {"id", valueFor(comment, "id")},           {"name", valueFor(comment, "name")},
            {"uid", valueFor(comment, "uid")}};
}

// A voice comment's recording kept as the stored comment's voice file, so that it plays
// without a download.
void keepRecordedVoice(const std::string& recording, const Json& comment) {
    const Json& attachments = post::listOf(comment, "attachmentList");
    const std::string voiceId = attachments.empty() ? std::string() : Attachment::fromJson(attachments[0]).resourceId;
    // Both name files: only plain names are used.
    if (recording.empty() || !post::isPlainName(voiceId) || !post::isPlainName(recording)) return;
    const std::string target = post::wavFile(voiceId);
    if (MVTPublicMethod::fileExistsAtPath(target)) return;
    std::error_code error;
    std::filesystem::rename(MVTPublicMethod::getPathByFileName(recording, "wav"), target, error);
}

// Whether a filtered list of the class circle lists a post of the user's of that type.
bool filterShowsOwn(const std::string& filter, const Json& post) {
    const Person author = Person::fromJson(post);
    if (filter == "user:me") return true;
    if (filter.rfind("user:", 0) == 0) return author.role == filter.substr(5);
    if (filter.rfind("type:", 0) == 0) return textOf(post, "type") == filter.substr(5);
    return false;
}

}  // namespace

std::string commentsModule(const std::string& module, const std::string& itemId) {
    return "comments of " + module + " " + itemId;
}

// ---- Lists -------------------------------------------------------------------------------

std::string recordKey(const PostKey& key) {
    return key.module + '\x1f' + key.id + (key.reaction ? "\x1fr" : "");
}

const Post& PostList::noRecord() const {
    static const Post none = Post::fromJson(Json::object());
    return none;
}

int PostList::rowOf(const std::string& id) const {
    if (id.empty()) return -1;
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i].id == id) return int(i);
    // Ids that read as the same number ("12" and 12 as the service may send them).
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (post::hasId(Json{{"id", ids_[i].id}}, id)) return int(i);
    return -1;
}

bool PostChange::isPost(const std::string& id) const {
    return std::any_of(items.begin(), items.end(), [&](const PostKey& key) { return key.isPost(id); });
}

bool PostChange::names(const PostKey& key) const { return std::find(items.begin(), items.end(), key) != items.end(); }

ListChange PostChange::in(const PostList& list) const {
    if (std::find(reshaped_.begin(), reshaped_.end(), &list) != reshaped_.end()) return ListChange::all();
    std::vector<int> rows;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (names(list.idAt(i))) rows.push_back(int(i));
    return ListChange::changed(std::move(rows));
}

namespace {

using store_action::Check;
using store_action::Entry;
using store_action::Lookup;
using store_action::Proof;
using store_action::Read;

using store_action::valueOrNull;

// An item's praise as a praise's lookup compares it: "1" praised, "0" not, none unread.
Json projectPraise(const Json& item) {
    const Json& love = valueFor(item, "love");
    if (isNoValue(love)) return Json{{"love", nullptr}};
    return Json{{"love", integerValue(love) == 1 ? "1" : "0"}};
}

// A vote as its answer's lookup compares it: voted ("1") when it shows its results.
Json projectVote(const Json& reply) {
    const auto vote = post::voteOfReply(reply);
    if (!vote || isNoValue(valueFor(*vote, "showResult"))) return Json{{"voted", nullptr}};
    return Json{{"voted", isVotedBy(*vote) ? "1" : "0"}};
}

// A comment of an item's comments as a comment's lookup compares it: its author, whether it
// is a voice, and its text.
Json projectComment(const Json& row) {
    const std::string uid = Person::fromJson(row).uid;
    return Json{{"uid", uid.empty() ? Json() : Json(uid)},
                {"voice", post::listOf(row, "attachmentList").empty() ? "0" : "1"},
                {"content", valueOrNull(valueFor(row, "content"))}};
}

// A post of the user's own posts as a forward's lookup compares it.
Json projectForward(const Json& row) {
    const std::string uid = Person::fromJson(row).uid;
    return Json{{"uid", uid.empty() ? Json() : Json(uid)},
                {"type", valueOrNull(valueFor(row, "type"))},
                {"content", valueOrNull(valueFor(row, "content"))},
                {"perm", valueOrNull(valueFor(row, "perm"))},
                {"shared", valueOrNull(valueFor(valueFor(row, "share"), "content"))}};
}

std::string commentsListOf(const Json& record) {
    return "comments of " + textOf(record, "module") + " " + textOf(record, "itemId");
}

}  // namespace

namespace post_actions {

using store_action::Action;

// A praise is a toggle: the item's praise as the service holds it now tells.
Check praiseCheck() {
    return Check{.toggle = true,
                 .read = [](const Lookup& l, auto told) { PostStore::shared().readPraise(l, told); },
                 .project = &projectPraise,
                 .applied = [](const Lookup& l, const Json& found,
                               auto told) { PostStore::shared().praiseFound(l, found, told); }};
}
const Action praise("posts", "praise", routes::postPraise, Proof::State, praiseCheck());
const Action praiseItem("posts", "praise item", routes::itemPraise, Proof::State, praiseCheck());
// A delete: the user's own posts, read back past the post, no longer list it. Its removal of
// a post that an unknown publish made settles that publish.
const Action remove(
    "posts", "delete", routes::postDelete, Proof::Gone,
    Check{.read = [](const Lookup& l,
                     auto told) { store_action::readCovering(composer_actions::ownPosts(l.session.userId()), l.entry.item, told); },
          .list = [](const Entry& e) { return composer_actions::ownPostsList(e.userId); },
          .applied = [](const Lookup& l, const Json&, auto told) { PostStore::shared().deleteFound(l, told); }},
    {},
    store_action::Offer{.describe = [](const Entry& e) { return PostStore::describe(e); },
                        .again = [](const Entry& e, auto done) { PostStore::shared().deletePost(e.item, done); }});
const Action vote("posts", "vote", routes::voteAnswer, Proof::State,
                  Check{.read =
                            [](const Lookup& l, auto told) {
                                store_action::readItem(routes::voteRefresh,
                                                       {l.session.userId(), valueFor(l.entry.record, "voteId")}, nullptr,
                                                       told);
                            },
                        .project = &projectVote,
                        .applied = [](const Lookup& l, const Json& found,
                                      auto told) { PostStore::shared().voteFound(l, found, told); }});
// A comment: the item's comments newer than the newest before the send.
Check commentCheck() {
    return Check{.baseline =
                     [](const ActionSession&, const Entry& entry, std::function<void(Json)> told) {
                         store_action::newestId(
                             commentsOf(textOf(entry.record, "module"), textOf(entry.record, "itemId")), told);
                     },
                 .read =
                     [](const Lookup& l, auto told) {
                         store_action::readNewer(
                             commentsOf(textOf(l.entry.record, "module"), textOf(l.entry.record, "itemId")), l.entry,
                             told);
                     },
                 .project = &projectComment,
                 .list = [](const Entry& e) { return commentsListOf(e.record); },
                 .applied = [](const Lookup& l, const Json& found,
                               auto told) { PostStore::shared().commentFound(l, found, told); }};
}
store_action::Offer commentOffer() {
    return store_action::Offer{.describe = [](const Entry& e) { return PostStore::describe(e); },
                               .again = [](const Entry& e, auto done) { PostStore::shared().commentAgain(e, done); }};
}
const Action comment("posts", "comment", routes::postComment, Proof::NewRow, commentCheck(), {}, commentOffer());
const Action commentItem("posts", "comment item", routes::itemComment, Proof::NewRow, commentCheck(), {},
                         commentOffer());
// A comment's delete: the item's comments, read back past it, no longer list it.
const Action removeComment(
    "posts", "delete comment", routes::commentDelete, Proof::Gone,
    Check{.read =
              [](const Lookup& l, auto told) {
                  store_action::ListQuery query =
                      commentsOf(textOf(l.entry.record, "module"), textOf(l.entry.record, "itemId"));
                  query.limit = kCommentDeletePage;
                  store_action::readCovering(query, l.entry.item, told);
              },
          .list = [](const Entry& e) { return commentsListOf(e.record); },
          .applied = [](const Lookup& l, const Json&, auto told) { PostStore::shared().commentDeleteFound(l, told); }});
// A forward: the user's own posts newer than the newest before the send.
const Action forward(
    "posts", "forward", routes::postForward, Proof::NewRow,
    Check{.baseline = [](const ActionSession& session, const Entry&,
                         std::function<void(Json)> told) { store_action::newestId(composer_actions::ownPosts(session.userId()), told); },
          .read = [](const Lookup& l,
                     auto told) { store_action::readNewer(composer_actions::ownPosts(l.session.userId()), l.entry, told); },
          .project = &projectForward,
          .list = [](const Entry& e) { return composer_actions::ownPostsList(e.userId); },
          .applied = [](const Lookup& l, const Json&, auto told) { PostStore::shared().forwardFound(l, told); }},
    {},
    store_action::Offer{.describe = [](const Entry& e) { return PostStore::describe(e); },
                        .again = [](const Entry& e, auto done) { PostStore::shared().forwardAgain(e, done); }});

}  // namespace post_actions

PostStore& PostStore::shared() {
    static PostStore store;
    return store;
}

PostStore::PostStore() {
    // A post the user published shows in the lists of the user's own posts at once.
    PostQueue::setPublished([](const ActionSession& session) { PostStore::shared().postPublished(session); });
}

bool PostStore::deleting(const std::string& postId) const { return store_action::onItsWay(post_actions::remove, postId); }

bool PostStore::voting(const std::string& postId) const { return store_action::onItsWay(post_actions::vote, postId); }

bool PostStore::deletingComment(const std::string& commentId) const {
    return store_action::onItsWay(post_actions::removeComment, commentId);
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
// after a switch or a sign-out it is not told; the store's effects were applied all the same.
PostStore::Done PostStore::toldInItsSession(Done done) {
    if (!done) return done;
    const ActionSession session;
    return [session, done = std::move(done)](const StoreOutcome& outcome) {
        if (session.current()) done(outcome);
    };
}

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
    if (id.empty()) return {};
    switch (list.kind()) {
    case PostList::Kind::Relevant: return {"reaction", id};
    case PostList::Kind::Mentions: return {records::textOrEmpty(valueFor(row, "commentModule")), id, true};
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
    held = std::make_shared<const Post>(Post::fromJson(record));
    return false;
}

PostPage PostStore::take(PostList& list, const Json& reply, Placement placement, const ListShape& shape,
                         const std::function<void(Json& row)>& read) {
    prune();
    PostPage result;
    auto page = listmerge::page(reply, shape);
    if (!page) return result;
    result.taken = true;
    result.received = page->received;
    result.rows = page->pageRows.size();
    std::vector<PostKey> fresh;
    std::vector<PostKey> changed;
    for (auto& row : page->pageRows) {
        if (read) read(row);
        const PostKey key = keyFor(list, row);
        if (key.id.empty()) continue;
        if (keepRecord(key, std::move(row), true)) changed.push_back(key);
        if (std::find(fresh.begin(), fresh.end(), key) == fresh.end()) fresh.push_back(key);
    }
    const std::size_t before = list.ids_.size();
    switch (placement) {
    case Placement::After:
        for (const auto& key : fresh)
            if (!list.contains(key)) list.ids_.push_back(key);
        break;
    case Placement::Before: {
        std::vector<PostKey> above;
        for (const auto& key : fresh)
            if (!list.contains(key)) above.push_back(key);
        list.ids_.insert(list.ids_.begin(), above.begin(), above.end());
        break;
    }
    case Placement::Instead: list.ids_ = fresh; break;
    case Placement::Renew:
        if (page->received != 0) list.ids_ = fresh;
        break;
    }
    result.added = list.ids_.size() > before ? list.ids_.size() - before : 0;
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

bool PostStore::loadPage(const std::shared_ptr<PostList>& list, const PageLoad& load, Loaded loaded) {
    if (!list) return false;
    const ActionSession session;
    const Route* route = nullptr;
    std::string url;
    Json parameters = Json::object();
    switch (list->kind()) {
    case PostList::Kind::ClassAlbum:
        // The class's photo posts: the class circle's list under the album's filter, a
        // further page below the oldest listed post, newer ones above the newest.
        route = &routes::feedList;
        url = route->url({session.userId()});
        parameters = Json{{"limit", "15"}, {"filter", "type:class_album"}};
        if (load.placement == Placement::After && !list->empty())
            parameters["maxIdNotIncludeSelf"] = list->idAt(list->size() - 1).id;
        else if (load.placement == Placement::Before && !list->empty())
            parameters["minIdNotIncludeSelf"] = list->idAt(0).id;
        break;
    case PostList::Kind::Relevant:
        // The reactions to the user's posts by page, all of them or those of one kind.
        route = &routes::relevantList;
        url = route->url({session.userId(), load.page});
        parameters = load.type.empty() ? Json() : Json{{"type", load.type}};
        break;
    case PostList::Kind::Space:
        // The space's timeline by page, under "list" beside the space's info.
        route = &routes::spacePosts;
        url = route->url({session.userId(), list->scope()});
        parameters = Json{{"limit", std::to_string(load.limit > 0 ? load.limit : kSpacePage)},
                          {"page", std::to_string(load.page)}};
        break;
    case PostList::Kind::ClassCircle:
    case PostList::Kind::Filtered:
    case PostList::Kind::SchoolCircle:
        route = &routes::feedList;
        url = route->url({session.userId()});
        parameters = circleQuery(*list, load.placement, session.userId());
        break;
    case PostList::Kind::UserPosts:
        // The user's posts as the circles' route lists them for that user: one request,
        // nothing asked beside the user, the reply the whole list.
        route = &routes::feedList;
        url = route->url({list->scope()});
        parameters = Json();
        break;
    default: return false;
    }
    auto told = std::make_shared<Loaded>(std::move(loaded));
    std::weak_ptr<PostList> weak = list;
    // The load ends with nothing taken, told while the list is still held.
    auto untaken = [weak, told] {
        if (weak.lock() && *told) (*told)(PostPage{});
    };
    if (url.empty()) {
        // An id that cannot be one segment of the address: the page fails as on the way.
        RunLoop::main().post(untaken);
        return true;
    }
    SendOptions options;
    options.timeout = load.timeout;
    options.maxBytes = load.maxBytes;
    // A reply that comes after the user changed is no one's: the list does not take it, and
    // the load ends as one that failed.
    const ServiceRequest sent = sendForSession(
        session, std::string(route->method), url, parameters, options,
        [this, session, weak, placement = load.placement, owner = load.owner, wanted = load.wanted,
         told](const ServiceReply& reply) {
            auto held = weak.lock();
            if (!held) return;
            PostPage page;
            if (!wanted || wanted()) {
                if (held->kind() == PostList::Kind::Space)
                    page = take(*held, reply.json(), placement, kSpaceRows,
                                [&owner](Json& row) { nameTheOwner(row, owner); });
                else if (held->kind() == PostList::Kind::ClassCircle || held->kind() == PostList::Kind::Filtered ||
                         held->kind() == PostList::Kind::SchoolCircle)
                    page = takeCircle(session, *held, reply.json(), placement);
                else
                    page = take(*held, reply.json(), placement);
                page.replied = true;
                page.reply = reply;
            }
            if (*told) (*told)(page);
        },
        [untaken](RequestFailure) { untaken(); }, untaken);
    return bool(sent);
}

void PostStore::nameTheOwner(Json& row, const Person& owner) {
    if (!row.is_object()) return;
    const std::pair<const char*, const std::string*> names[] = {
        {"uid", &owner.uid}, {"name", &owner.name}, {"role", &owner.role}};
    for (const auto& [field, value] : names)
        if (!value->empty() && visibleTextOf(row, field).empty()) row[field] = *value;
}

Json PostStore::decorationFromContent(const std::string& content) {
    const auto honour = content.rfind("/honor/");
    const auto open = content.rfind("<span>");
    if (honour == std::string::npos || open == std::string::npos) return nullptr;
    std::string picture = content.substr(honour + 7);
    picture = picture.substr(0, picture.find('.'));
    const auto close = content.find("</span>", open);
    const std::string inner = content.substr(open + 6, close == std::string::npos ? std::string::npos : close - open - 6);
    static const std::string colon = "：";
    const auto first = inner.find(colon), last = inner.rfind(colon);
    return Json{{"img", picture + ".gif"},
                {"name", first == std::string::npos ? inner : inner.substr(0, first)},
                {"description", last == std::string::npos ? std::string() : inner.substr(last + colon.size())}};
}

namespace {

// A read of the detail screen or a list: its time without data and its largest reply.
SendOptions readOptions(double timeout, std::size_t maxBytes) {
    SendOptions options;
    options.timeout = timeout;
    options.maxBytes = maxBytes;
    return options;
}

}  // namespace

bool PostStore::readReactedPost(const Post& reaction, double timeout, std::size_t maxBytes, PostRead read) {
    const ActionSession session;
    const std::string postId = textOf(reaction.raw, "feedId"), kind = textOf(reaction.raw, "feedType");
    const std::string url = routes::postMessage.url({session.userId(), postId});
    if (url.empty()) {
        read(postId, nullptr, true);
        return true;
    }
    const SendOptions options = readOptions(timeout, maxBytes);
    auto told = std::make_shared<PostRead>(std::move(read));
    const ServiceRequest sent = sendForSession(
        session, "GET", url, Json::object(), options,
        [postId, kind, told](const ServiceReply& reply) {
            const Json& body = reply.json();
            // A record of ids and nulls is no post.
            if (!records::showsAnything(body)) return (*told)(postId, nullptr, false);
            Json post = body;
            if (kind == "decoration") {
                // Without a picture path or a span there is no medal to draw: the post
                // opens as it came.
                const Json decoration = decorationFromContent(visibleTextOf(body, "content"));
                if (decoration.is_object()) post["decoration"] = decoration;
            }
            // The post shows as the kind the reaction names.
            post["type"] = kind;
            (*told)(postId, std::make_shared<const Post>(Post::fromJson(post)), false);
        },
        [postId, told](RequestFailure) { (*told)(postId, nullptr, true); },
        // An answer for an earlier account opens nothing and tells nothing of a failure.
        [postId, told] { (*told)(postId, nullptr, false); });
    return bool(sent);
}

// ---- The detail screen and the lists of reactions to the user ------------------------------

bool PostStore::readItemState(const PostKey& key, double timeout, std::size_t maxBytes, StateRead read) {
    const ActionSession session;
    const std::string url = routes::postState.url({session.userId(), key.id});
    if (url.empty()) {
        read(ItemState{});
        return true;
    }
    const SendOptions options = readOptions(timeout, maxBytes);
    auto told = std::make_shared<StateRead>(std::move(read));
    const ServiceRequest sent = sendForSession(
        session, "GET", url, Json::object(), options,
        [this, session, key, told](const ServiceReply& answer) {
            ItemState state;
            // A reply without "success" says nothing of the item; only a definite no says it
            // is gone, an unclear answer keeps it.
            if (!answer.hasSuccess()) return (*told)(state);
            const std::optional<bool> present = answer.success();
            if (!present) {
                state.kind = ItemState::Kind::Unclear;
                return (*told)(state);
            }
            if (!*present) {
                // Out of the cache and out of every list, the opener's too.
                postGone(session, key.module, key.id);
                state.kind = ItemState::Kind::Gone;
                return (*told)(state);
            }
            const Json& reply = answer.json();
            const Post read = Post::fromJson(reply);
            const Json held = shown(session, key);
            const Post known = Post::fromJson(held);
            // A count or praise the reply gives no value (null, "<null>", missing) stays as
            // the item has it.
            const auto fresh = [&reply](const char* name) { return !isNoValue(valueFor(reply, name)); };
            const std::string commentCount = fresh("commentCount") ? read.commentCount : known.commentCount;
            const std::string likeCount = fresh("likeCount") ? read.likeCount : known.likeCount;
            const bool loved = fresh("love") ? read.loved : known.loved;
            std::optional<std::vector<std::string>> praisers;
            const Json& likeUser = valueFor(reply, "likeUser");
            if (!MVTPublicMethod::stringIsClassNull(likeUser)) {
                state.praiserNames = textOf(likeUser);
                praisers.emplace();
                std::size_t start = 0;
                while (true) {
                    const std::size_t comma = state.praiserNames->find(',', start);
                    praisers->push_back(state.praiserNames->substr(start, comma - start));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
            state.kind = ItemState::Kind::Present;
            state.content = read.content;
            state.shareContent = reply.contains("shareContent") ? visibleTextOf(reply, "shareContent") : std::string();
            // A reply without praisers leaves them as they are; every list that shows the
            // item shows the counts.
            stateRead(session, key, likeCount, commentCount, loved, praisers);
            (*told)(state);
        },
        [told](RequestFailure) { (*told)(ItemState{}); });
    return bool(sent);
}

bool PostStore::readItem(const PostKey& key, double timeout, std::size_t maxBytes, ItemRead read) {
    const ActionSession session;
    const std::string url = routes::itemMessage.url({session.userId(), key.module, key.id});
    if (url.empty()) {
        read(nullptr, true);
        return true;
    }
    const SendOptions options = readOptions(timeout, maxBytes);
    auto told = std::make_shared<ItemRead>(std::move(read));
    const ServiceRequest sent = sendForSession(
        session, "GET", url, Json::object(), options,
        [told](const ServiceReply& reply) {
            const Json& body = reply.json();
            // A record of ids and nulls is no item.
            if (!records::showsAnything(body)) return (*told)(nullptr, false);
            (*told)(std::make_shared<const Post>(Post::fromJson(body)), false);
        },
        [told](RequestFailure) { (*told)(nullptr, true); });
    return bool(sent);
}

std::string PostStore::praiseUrl(const std::string& userId, const std::string& module, const std::string& itemId) {
    return module == "feed" ? routes::postPraise.url({userId, itemId}) : routes::itemPraise.url({userId, module, itemId});
}

std::string PostStore::commentUrl(const std::string& userId, const std::string& module, const std::string& itemId) {
    return module == "feed" ? routes::postComment.url({userId, itemId}) : routes::itemComment.url({userId, module, itemId});
}

std::string PostStore::commentsUrl(const std::string& module, const std::string& itemId) {
    return routes::itemComments.url({module, itemId});
}

std::string PostStore::commentDeleteUrl(const std::string& userId, const std::string& commentId) {
    return routes::commentDelete.url({userId, commentId});
}

bool PostStore::readPraisers(const PostKey& key, std::size_t maxBytes, PraisersRead read) {
    const ActionSession session;
    const std::string url = routes::itemPraisers.url({session.userId(), key.module, key.id});
    if (url.empty()) {
        read(std::nullopt);
        return true;
    }
    auto told = std::make_shared<PraisersRead>(std::move(read));
    const ServiceRequest sent = sendForSession(
        session, "GET", url, nullptr, readOptions(0, maxBytes),
        [told](const ServiceReply& reply) {
            std::vector<Person> praisers;
            if (reply.json().is_array())
                for (const auto& entry : reply.json())
                    if (entry.is_object()) praisers.push_back(Person::fromJson(entry));
            (*told)(std::move(praisers));
        },
        [told](RequestFailure) { (*told)(std::nullopt); });
    return bool(sent);
}

bool PostStore::loadComments(const std::shared_ptr<PostList>& list, const PostKey& item, std::size_t pageSize,
                             double timeout, std::size_t maxBytes, Loaded loaded) {
    if (!list) return false;
    const ActionSession session;
    // The first page asks with no bound; a further one below the oldest listed comment.
    Json parameters = nullptr;
    if (!list->empty())
        parameters = Json{{"limit", std::to_string(pageSize)}, {"maxIdNotIncludeSelf", list->idAt(list->size() - 1).id}};
    auto told = std::make_shared<Loaded>(std::move(loaded));
    std::weak_ptr<PostList> weak = list;
    const std::string url = commentsUrl(item.module, item.id);
    if (url.empty()) {
        RunLoop::main().post([weak, told] {
            if (weak.lock()) (*told)(PostPage{});
        });
        return true;
    }
    const SendOptions options = readOptions(timeout, maxBytes);
    const ServiceRequest sent = sendForSession(
        session, "GET", url, parameters, options,
        [this, session, weak, item, told](const ServiceReply& reply) {
            auto held = weak.lock();
            if (!held) return;
            // Only dictionaries with an id make rows (an id of null or "<null>" is none: it
            // would be asked for as the next page's bound).
            const bool first = held->empty();
            PostPage page = take(*held, reply.json(), Placement::After);
            page.replied = true;
            page.reply = reply;
            // The first page's newest comments are the item's, in every list that shows it.
            if (page.taken && page.rows != 0 && first) newestCommentsRead(session, item, *held);
            (*told)(page);
        },
        [weak, told](RequestFailure) {
            if (weak.lock()) (*told)(PostPage{});
        });
    return bool(sent);
}

PostKey PostStore::reactedItem(const Post& row, Reactions reactions) {
    if (reactions == Reactions::Praise) return {textOf(row.raw, "module_type"), textOf(row.raw, "module_type_id")};
    return {textOf(row.raw, "module"), textOf(row.raw, "moduleId")};
}

bool PostStore::loadReactions(const std::shared_ptr<PostList>& list, Reactions reactions, int page, double timeout,
                              std::size_t maxBytes, Loaded loaded) {
    if (!list) return false;
    const ActionSession session;
    const Route& route = reactions == Reactions::Comments ? routes::commentsOnMeList
                         : reactions == Reactions::Praise ? routes::praisesOfMeList
                                                          : routes::mentionsList;
    const std::string url = route.url({session.userId(), page});
    if (url.empty()) return false;
    const SendOptions options = readOptions(timeout, maxBytes);
    auto told = std::make_shared<Loaded>(std::move(loaded));
    std::weak_ptr<PostList> weak = list;
    const ServiceRequest sent = sendForSession(
        session, std::string(route.method), url, nullptr, options,
        [this, weak, page, told](const ServiceReply& reply) {
            auto held = weak.lock();
            if (!held) return;
            PostPage taken;
            taken.replied = true;
            taken.reply = reply;
            const Json& body = reply.json();
            if (body.is_array()) {
                taken.taken = true;
                taken.received = body.size();
                taken.rows = takeRows(*held, body, page == 1);
                taken.added = taken.rows;
            }
            (*told)(taken);
        },
        [weak, told](RequestFailure) {
            if (weak.lock()) (*told)(PostPage{});
        });
    return bool(sent);
}

PostPage PostStore::takeNewer(PostList& list, const Json& reply, std::size_t pageSize) {
    auto page = listmerge::page(reply, ListShape{});
    if (page && !page->pageRows.empty()) {
        const Json& total = valueFor(page->pageRows.front(), "totalCount");
        if (!post::isBlank(total) && integerValue(total) > (long long)pageSize)
            return take(list, reply, Placement::Instead);
    }
    return take(list, reply, Placement::Before);
}

std::size_t PostStore::takeRows(PostList& list, const Json& reply, bool firstPage) {
    if (!reply.is_array()) return 0;
    std::size_t rows = 0;
    for (const auto& row : reply)
        if (row.is_object()) ++rows;
    if (rows == 0) return 0;
    if (firstPage) clear(list);
    append(list, reply);
    return rows;
}

void PostStore::append(PostList& list, const Json& rows) {
    if (!rows.is_array()) return;
    std::vector<PostKey> changed;
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        PostKey key = keyFor(list, row);
        // A reaction list shows every record, also one that names no item (a praise names
        // its item under other keys): it is a row of this list alone.
        if (key.id.empty() && list.kind() == PostList::Kind::Mentions) key = {"unnamed", std::to_string(++unnamedRows)};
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

bool PostStore::patch(const ActionSession& session, const PostKey& key, const Json& fields, bool reactionsToo) {
    if (!session.current() || !fields.is_object()) return false;
    if (reactionsToo && !key.reaction) patch(session, PostKey{key.module, key.id, true}, fields);
    auto found = rows_.find(recordKey(key));
    if (found == rows_.end()) return false;
    Json record = found->second->raw.is_object() ? found->second->raw : Json::object();
    for (const auto& [name, value] : fields.items()) record[name] = value;
    found->second = std::make_shared<const Post>(Post::fromJson(record));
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

// ---- The class circle's cache ----------------------------------------------------------------

bool PostStore::listCachedPage(PostList& list) {
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    const Json rows = MVTtirraDataBase::selectDynamicData(userId, int(list.size()));
    if (!rows.is_array() || rows.empty()) return false;
    append(list, rows);
    return true;
}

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

PostStore::CircleRefresh PostStore::takeRefresh(const ActionSession& session, PostList& list, const Json& reply) {
    CircleRefresh result;
    // A reply that is no list of posts ends the refresh and changes nothing.
    if (!reply.is_array() || reply.empty() || !reply[0].is_object()) return result;
    const Json& first = reply[0];
    // null, "<null>" and "(null)" are no value, as a missing key is: no time to send back
    // as "dateline", no new post (a first element without an id is the update of listed
    // posts, and must not empty the cache as a page of new posts would).
    const Json& updateTime = valueFor(first, "updateTime");
    if (!MVTPublicMethod::stringIsClassNull(updateTime)) result.updateTime = textOf(updateTime);
    if (MVTPublicMethod::stringIsClassNull(valueFor(first, "id"))) {
        result.kind = CircleRefresh::Kind::Counts;
        if (first.contains("updateData")) result.counts = keepCounts(session, valueFor(first, "updateData"));
        return result;
    }
    // The new posts are the rows the list takes: a row that only names itself beside the
    // refresh's accounts ("totalCount", "updateTime") is no post, and a refresh without a
    // post keeps the circle and its cache as they are.
    if (!listmerge::takes(reply, ListShape{})) return CircleRefresh{};
    result.kind = CircleRefresh::Kind::Posts;
    const Json& total = valueFor(first, "totalCount");
    if (!post::isBlankOrNullText(total)) {
        result.total = integerValue(total);
        if (*result.total < kRefreshReplaces) {
            if (first.contains("updateData")) result.counts = keepCounts(session, valueFor(first, "updateData"));
        } else {
            result.replaced = true;
        }
    }
    keepRefresh(session, list, reply, result.replaced);
    return result;
}

// ---- The circles' pages -------------------------------------------------------------------

std::string PostStore::nowRefreshTime() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", Clock::current()->now() * 1000.0);
    return std::string(text).substr(0, 10);
}

void PostStore::refreshFromNow(const std::string& userId) {
    UserDefaults::standard().setString(refreshTimeKey(userId), nowRefreshTime());
}

Json PostStore::circleQuery(const PostList& list, Placement placement, const std::string& userId) {
    Json query{{"limit", std::to_string(kCirclePage)}};
    if (list.kind() == PostList::Kind::SchoolCircle) query["filter"] = kSchoolCircleFilter;
    else if (list.kind() == PostList::Kind::Filtered && !list.scope().empty()) query["filter"] = list.scope();
    if (list.empty()) return query;
    if (placement == Placement::Before) {
        query["minIdNotIncludeSelf"] = list.idAt(0).id;
        if (list.kind() == PostList::Kind::ClassCircle) {
            const auto kept = UserDefaults::standard().stringForKey(refreshTimeKey(userId));
            query["dateline"] = kept ? *kept : nowRefreshTime();
        }
    } else {
        query["maxIdNotIncludeSelf"] = list.idAt(list.size() - 1).id;
    }
    return query;
}

PostPage PostStore::takeCircle(const ActionSession& session, PostList& list, const Json& reply, Placement placement) {
    if (placement == Placement::Before) {
        if (list.kind() == PostList::Kind::Filtered) return takeNewer(list, reply, kCirclePage);
        if (list.kind() == PostList::Kind::SchoolCircle) return take(list, reply, Placement::Before);
        PostPage page;
        page.refresh = takeRefresh(session, list, reply);
        if (page.refresh->kind == CircleRefresh::Kind::Nothing) return page;
        page.taken = true;
        UserDefaults::standard().setString(refreshTimeKey(session.userId()), page.refresh->updateTime.empty()
                                                                                 ? nowRefreshTime()
                                                                                 : page.refresh->updateTime);
        return page;
    }
    // Anything but a list is no page: the list stays as it was. Entries that are no posts
    // (null ids, a refresh's counts) make no row.
    if (!reply.is_array()) return PostPage{};
    PostPage page = take(list, reply, placement);
    page.taken = true;
    if (list.kind() == PostList::Kind::ClassCircle) keepPage(session, reply);
    return page;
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
        if (!patch(session, key, fields)) continue;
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

// ---- Effects ---------------------------------------------------------------------------------

void PostStore::lookUpState(const ActionSession& session, const std::string& postId,
                            std::function<void(const std::optional<Json>& state)> told) {
    // A lookup's read: what it finds is the comment's user's, whoever has signed in since.
    store_action::read(routes::postState, {session.userId(), postId}, nullptr, [told](const Json* reply) {
        told(reply && reply->is_object() ? std::optional<Json>(*reply) : std::nullopt);
    });
}

Json PostStore::praisersAfter(const Json& record, bool loved, const std::string& userId, const std::string& name) {
    Json praisers = post::listOf(record, "likeUsers");
    if (loved) {
        praisers.insert(praisers.begin(), Json{{"name", name}, {"uid", userId}});
        return praisers;
    }
    return praisers.empty() ? praisers : Post::praisersWithout(praisers, userId, name);
}

void PostStore::praiseChanged(const ActionSession& session, const PostKey& key, const std::string& count, bool loved,
                              const Json& praisers) {
    if (key.module == "feed")
        MVTtirraDataBase::updateDynamicData(session.userId(), key.id, count, loved ? "1" : "0",
                                            praisers.empty() ? std::string() : praisers.dump());
    patch(session, key, Json{{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}}, true);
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
    patch(session, key, fields, byAction);
}

void PostStore::voteChanged(const ActionSession& session, const std::string& postId, const Json& vote) {
    MVTtirraDataBase::updateDynamicData(session.userId(), postId, vote);
    patch(session, {"feed", postId}, Json{{"vote", vote}});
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
    patch(session, key, Json{{"likeCount", likeCount}, {"love", loved ? "1" : "0"}, {"likeUsers", likeUsers}});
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
    if (key.module != "feed") patch(session, key, Json{{"comments", newest}});
    publish(session, {PostChange::Kind::Commented, {key}, nullptr});
}

// ---- Praise -------------------------------------------------------------------------------

void PostStore::praise(const std::string& module, const std::string& itemId, Done done) {
    done = toldInItsSession(std::move(done));
    const bool feed = module == "feed";
    const PostKey key{module, itemId};
    const Json before = shown(ActionSession(), key);
    const std::string shownCount = textOf(before, "likeCount");
    const bool loved = lovedIn(before);
    store_action::Request request;
    request.item = itemKey(module, itemId);
    const std::string userId = store_action::signedInUserId();
    request.values = feed ? std::vector<Json>{userId, itemId} : std::vector<Json>{userId, module, itemId};
    request.record = {{"module", module}, {"itemId", itemId}};
    // A toggle: the state it asks for, against the state shown before the tap.
    request.asked = {{"love", loved ? "0" : "1"}};
    request.before = {{"love", loved ? "1" : "0"},
                      {"likeCount", valueFor(before, "likeCount")},
                      {"likeUsers", post::listOf(before, "likeUsers")}};
    auto answered = [this, key, feed, shownCount](const ActionSession& session, const ServiceReply& reply,
                                                 store_action::Finish finish) {
        if (!reply.succeeded()) {
            StoreOutcome outcome = store_action::refusal(session, reply);
            if (outcome.message == kGoneMessage) {
                outcome.gone = true;
                postGone(session, key.module, key.id);
            } else if (outcome.message == kAlreadyPraisedMessage) {
                // Praised already: the count shown, at least 1, and the praisers as they are.
                outcome.kind = StoreOutcome::Kind::Done;
                outcome.already = true;
                const std::string count = feedlist::alreadyPraisedCount(shownCount);
                outcome.fields = {{"likeCount", count}, {"love", "1"}};
                if (feed) MVTtirraDataBase::updateDynamicDataWithIDWithLikeCount(session.userId(), key.id, count);
                patch(session, key, outcome.fields);
                publish(session, {PostChange::Kind::Praised, {key}, nullptr});
            }
            return finish(std::move(outcome));
        }
        const Json& json = reply.json();
        const std::string count = std::to_string(integerValue(valueFor(json, "count")));
        // Lists that only praise are answered without "love": a praise.
        const bool loved = json.is_object() && json.contains("love") ? integerValue(valueFor(json, "love")) == 1 : true;
        // The praisers as shown now (an earlier tap's outcome may have changed them since).
        const Json praisers = praisersAfter(shown(session, key), loved, session.userId(),
                                            MVTAccount::sharedInstance().name().value_or(""));
        praiseChanged(session, key, count, loved, praisers);
        finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                     {{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}}));
    };
    store_action::send(feed ? post_actions::praise : post_actions::praiseItem, std::move(request), answered, done);
}

void PostStore::readPraise(const store_action::Lookup& lookup, std::function<void(store_action::Read read)> told) {
    const Json& record = lookup.entry.record;
    const std::string module = textOf(record, "module"), itemId = textOf(record, "itemId");
    // A post's state, or an item of another module as the service holds it now.
    if (module == "feed") return store_action::readItem(routes::postState, {lookup.session.userId(), itemId}, nullptr, told);
    store_action::readItem(routes::itemMessage, {lookup.session.userId(), module, itemId}, nullptr, told);
}

void PostStore::praiseFound(const store_action::Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    const ActionSession session = lookup.session;
    const Json& record = lookup.entry.record;
    const PostKey key{textOf(record, "module"), textOf(record, "itemId")};
    const bool loved = textOf(valueFor(record, "asked"), "love") == "1";
    const std::string count = std::to_string(integerValue(valueFor(found, "likeCount")));
    const Json praisers = praisersAfter(valueFor(record, "before"), loved, session.userId(),
                                        MVTAccount::sharedInstance().name().value_or(""));
    praiseChanged(session, key, count, loved, praisers);
    told({{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}});
}

// ---- Delete --------------------------------------------------------------------------------

void PostStore::deletePost(const std::string& postId, Done done) {
    done = toldInItsSession(std::move(done));
    const Json record = shown(ActionSession(), {"feed", postId});
    store_action::Request request;
    request.item = postId;
    request.values = {store_action::signedInUserId(), postId};
    request.record = {{"post", record}};
    // The post as listed: a publish whose outcome is unknown and that made it is settled by
    // its removal.
    request.removed = record;
    auto answered = [this, postId, record](const ActionSession& session, const ServiceReply& reply,
                                           store_action::Finish finish) {
        if (!reply.succeeded()) return finish(store_action::refusal(session, reply));
        postDeleted(session, postId, record);
        finish(store_action::outcome(StoreOutcome::Kind::Done, session));
    };
    store_action::send(post_actions::remove, std::move(request), answered, done);
}

void PostStore::deleteFound(const store_action::Lookup& lookup, std::function<void(Json fields)> told) {
    postDeleted(lookup.session, lookup.entry.item, valueFor(lookup.entry.record, "post"));
    told(Json::object());
}

// ---- Votes ---------------------------------------------------------------------------------

void PostStore::answerVote(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                           Done done) {
    done = toldInItsSession(std::move(done));
    store_action::Request request;
    request.item = postId;
    request.values = {store_action::signedInUserId(), voteId};
    request.param = {{"answerIds", answerIds}};
    request.record = {{"voteId", voteId}, {"wire", {{"answerIds", answerIds}}}};
    // Counted with the user's answer: the vote shows the user its results.
    request.asked = {{"voted", "1"}};
    request.before = {{"voted", "0"}};
    auto answered = [this, postId](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        voteAnswered(session, postId, reply, finish);
    };
    store_action::send(post_actions::vote, std::move(request), answered, done);
}

void PostStore::voteFound(const store_action::Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    const ActionSession session = lookup.session;
    const std::string postId = lookup.entry.item;
    const auto vote = post::voteOfReply(found, valueFor(shown(session, {"feed", postId}), "vote"));
    if (!vote) return told(Json::object());
    voteChanged(session, postId, *vote);
    told({{"vote", *vote}});
}

void PostStore::refreshVote(const std::string& postId, const std::string& voteId, Done done) {
    done = toldInItsSession(std::move(done));
    const ActionSession session;
    auto finish = [done](StoreOutcome outcome) {
        if (done) done(outcome);
    };
    // A read: sent again by the link when its reply is lost, never journaled.
    auto sent = sendForSession(
        session, routes::voteRefresh, {session.userId(), voteId}, nullptr, {},
        [this, session, postId, finish](const ServiceReply& reply) { voteAnswered(session, postId, reply, finish); },
        [session, finish](RequestFailure failure) {
            // A read changes nothing: no answer of its kind is a refresh that failed.
            StoreOutcome outcome = store_action::outcome(
                failure == RequestFailure::NotSent ? StoreOutcome::Kind::NotSent : StoreOutcome::Kind::Refused, session);
            if (failure == RequestFailure::NotSent) outcome.why = StoreOutcome::Why::NoNetwork;
            outcome.failure = failure;
            finish(std::move(outcome));
        });
    if (!sent) {
        StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::NotSent, session);
        outcome.why = StoreOutcome::Why::NoNetwork;
        // On the next turn, as every outcome comes.
        platform::RunLoop::main().post([finish, outcome] { finish(outcome); });
    }
}

bool PostStore::answeredNothing(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused &&
           (outcome.reply.is_null() || (outcome.reply.is_object() && outcome.reply.empty()));
}

bool PostStore::refusedWithoutARecord(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && !outcome.reply.is_object();
}

void PostStore::voteAnswered(const ActionSession& session, const std::string& postId, const ServiceReply& reply,
                             const store_action::Finish& finish) {
    // A field the reply gives no value keeps the shown vote's (see post::voteOfReply).
    const auto vote = post::voteOfReply(reply.json(), valueFor(shown(session, {"feed", postId}), "vote"));
    // A refusal, or an answer without a vote that names itself: the vote as stored stays.
    if (!vote) {
        // The vote's reason is its "message" alone.
        StoreOutcome told = store_action::refusal(session, reply);
        told.message = visibleTextOf(reply.json(), "message");
        return finish(std::move(told));
    }
    voteChanged(session, postId, *vote);
    StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session, {{"vote", *vote}});
    outcome.reply = reply.json();
    finish(std::move(outcome));
}

// ---- Comments ------------------------------------------------------------------------------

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

Json PostStore::commentStored(const ActionSession& session, const PostKey& key, const Json& shown, const Json& comment,
                              bool listed, const std::string& replyName, const std::optional<long long>& serviceCount) {
    const bool feed = key.module == "feed";
    Json row = feed || listed ? comment : otherModuleComment(comment);
    if (feed) row["role"] = MVTAccount::sharedInstance().role().value_or("");
    else if (!listed && !replyName.empty()) row["replyName"] = replyName;
    return commentAdded(session, key, shown, row, serviceCount);
}

void PostStore::comment(const std::string& module, const std::string& itemId, const CommentDraft& draft, Done done) {
    done = toldInItsSession(std::move(done));
    const bool feed = module == "feed";
    const PostKey key{module, itemId};
    const std::string userId = store_action::signedInUserId();
    // The text as it goes on the wire, and as the service keeps it.
    const std::string text = draft.text.empty() ? std::string() : escapeTypedText(draft.text);
    const bool voice = !draft.voice.empty();
    store_action::Request request;
    // A comment is an action on the item it is on; its words are what it sends. The same words
    // while an earlier send of them is pending are that send (looked up, never sent twice);
    // other words are another action on the item, sent once the earlier has settled.
    request.item = itemKey(module, itemId);
    // Only what the row shows counts: a post the store holds no row of and the cache has no
    // copy of counts its comment itself.
    const ActionSession session;
    const bool held = record(key) || record(PostKey{module, itemId, true});
    const Json shown = session.current() && (held || feed) ? shownCounts(this->shown(session, key)) : Json::object();
    request.record = {{"module", module},
                      {"itemId", itemId},
                      {"shown", shown},
                      {"wire", {{"text", voice ? std::string() : text}, {"voice", voice}, {"duration", draft.duration},
                                {"replyId", draft.replyId}}},
                      {"recording", draft.recording},
                      {"typed", draft.text},
                      {"replyName", draft.replyName}};
    // The user's comment as the item's comments list it: a voice, or the text as sent.
    request.expect = {{"uid", userId}, {"voice", voice ? "1" : "0"}};
    if (!voice) request.expect["content"] = text;
    if (feed) {
        request.values = {userId, itemId};
        request.options.timeout = kPostCommentTimeout;
        const std::string device = MVTPublicMethod::currentDevicemodel();
        // The voice (or the text), then the reply's id: the service reads the parts in this order.
        request.options.multipart = [draft, text, device](platform::HttpMultipartForm& form) {
            if (!draft.voice.empty()) {
                form.appendPart("audio", "来自" + platform::percentEscape(device) + "的音频.amr",
                                "application/octet-stream", draft.voice);
                form.appendPart("duration", std::to_string(draft.duration));
            } else {
                form.appendPart("msg", text);
            }
            if (!draft.replyId.empty()) form.appendPart("replyId", draft.replyId);
        };
    } else {
        request.values = {userId, module, itemId};
        request.options.timeout = kOtherCommentTimeout;
        request.param = {{"msg", text}};
        if (!draft.replyId.empty()) request.param["replyId"] = draft.replyId;
    }
    auto answered = [this, key, shown, replyName = draft.replyName, recording = draft.recording](
                        const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        if (!reply.json().is_object() || !reply.succeeded()) {
            StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Refused, session);
            outcome.reply = reply.json();
            // A comment's reason is its "message" alone.
            outcome.message = visibleTextOf(reply.json(), "message");
            return finish(std::move(outcome));
        }
        const Json& comment = valueFor(reply.json(), "comment");
        // Stored, says the service, without the comment itself: the count is known, the row
        // comes with the next reading of the comments.
        if (!comment.is_object()) {
            StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session);
            outcome.reply = reply.json();
            return finish(std::move(outcome));
        }
        keepRecordedVoice(recording, comment);
        StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session,
                                                     commentStored(session, key, shown, comment, false, replyName));
        outcome.result = records::textOrEmpty(valueFor(comment, "id"));
        finish(std::move(outcome));
    };
    store_action::send(feed ? post_actions::comment : post_actions::commentItem, std::move(request), answered, done);
}

void PostStore::commentFound(const store_action::Lookup& lookup, const Json& found,
                             std::function<void(Json fields)> told) {
    const ActionSession session = lookup.session;
    const Json& record = lookup.entry.record;
    const PostKey key{textOf(record, "module"), textOf(record, "itemId")};
    const Json shown = valueFor(record, "shown");
    keepRecordedVoice(visibleTextOf(record, "recording"), found);
    if (key.module != "feed") return told(commentStored(session, key, shown, found, true));
    // The comment was stored while nobody heard of it: a refresh of the post since may
    // already count it, so its count is the service's, asked now (the count before plus one
    // when it cannot be read).
    lookUpState(session, key.id, [this, session, key, shown, found, told](const std::optional<Json>& state) {
        std::optional<long long> serviceCount;
        if (state && !isNoValue(valueFor(*state, "commentCount")))
            serviceCount = std::max<long long>(1, integerValue(valueFor(*state, "commentCount")));
        told(commentStored(session, key, shown, found, true, "", serviceCount));
    });
}

void PostStore::commentAgain(const store_action::Entry& entry, Done done) {
    const Json& record = entry.record;
    CommentDraft draft;
    draft.text = visibleTextOf(record, "typed");
    draft.replyId = visibleTextOf(valueFor(record, "wire"), "replyId");
    draft.replyName = visibleTextOf(record, "replyName");
    comment(textOf(record, "module"), textOf(record, "itemId"), draft, std::move(done));
}

std::string PostStore::describe(const store_action::Entry& entry) {
    if (entry.action == post_actions::remove.name())
        return store_action::inWords("删除图说“%@”", "删除一条图说", visibleTextOf(valueFor(entry.record, "post"), "content"));
    if (entry.action == post_actions::forward.name())
        return store_action::inWords("转发“%@”", "一次转发", visibleTextOf(entry.record, "typed"));
    // A voice comment cannot be sent again from what the journal keeps: none is offered.
    if (valueFor(valueFor(entry.record, "wire"), "voice") == true) return "";
    return store_action::inWords("评论“%@”", "一条评论", visibleTextOf(entry.record, "typed"));
}

void PostStore::deleteComment(const std::string& module, const std::string& itemId, const std::string& commentId,
                              Done done) {
    done = toldInItsSession(std::move(done));
    const PostKey key{module, itemId};
    const ActionSession session;
    const Json record = shown(session, key);
    // The comments that may move up into the newest ones, no more: those a list of the
    // item's comments holds, newest first.
    Json next = Json::array();
    const std::string scope = commentsModule(module, itemId);
    live([&](PostList& list) {
        if (list.kind() != PostList::Kind::Comments || list.scope() != scope || !next.empty()) return;
        for (std::size_t i = 0; i < list.size() && next.size() <= kNewestComments; ++i)
            if (auto comment = list.recordAt(i)) next.push_back(comment->raw);
    });
    store_action::Request request;
    request.item = commentId;
    request.values = {store_action::signedInUserId(), commentId};
    request.record = {{"module", module}, {"itemId", itemId}, {"shown", shownCounts(record)}, {"loaded", next}};
    // The comment as listed: a comment whose outcome is unknown and that made it is settled
    // by its removal.
    if (auto comment = this->record({scope, commentId})) request.removed = comment->raw;
    auto answered = [this, key, record, commentId, next](const ActionSession& session, const ServiceReply& reply,
                                                        store_action::Finish finish) {
        if (!reply.succeeded()) return finish(store_action::refusal(session, reply));
        finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                     commentRemoved(session, key, record, commentId, next)));
    };
    store_action::send(post_actions::removeComment, std::move(request), answered, done);
}

void PostStore::commentDeleteFound(const store_action::Lookup& lookup, std::function<void(Json fields)> told) {
    const Json& record = lookup.entry.record;
    const PostKey key{textOf(record, "module"), textOf(record, "itemId")};
    told(commentRemoved(lookup.session, key, valueFor(record, "shown"), lookup.entry.item, valueFor(record, "loaded")));
}

// ---- Forwarding and new posts ------------------------------------------------------------------

void PostStore::forward(const std::string& postId, const std::string& message, const std::string& permission,
                        Done done) {
    done = toldInItsSession(std::move(done));
    const std::string text = escapeTypedText(message);
    const Json record = shown(ActionSession(), {"feed", postId});
    const std::string userId = store_action::signedInUserId();
    store_action::Request request;
    request.item = itemKey("feed", postId);
    request.values = {userId, valueFor(record, "id")};
    request.options.timeout = kForwardTimeout;
    request.options.multipart = [text, permission](platform::HttpMultipartForm& form) {
        form.appendPart("message", text);
        form.appendPart("permission", permission);
    };
    request.record = {{"post", postId}, {"typed", message}, {"permission", permission}};
    // The forward shows in the user's own posts as a post of its own: its words as sent, its
    // audience and what it forwards.
    request.expect = {{"uid", userId},
                      {"type", "share"},
                      {"content", text},
                      {"perm", permission},
                      {"shared", valueOrNull(valueFor(record, "content"))}};
    auto answered = [this](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        if (!reply.isObject() || !reply.succeeded()) {
            // A forward's reason is its "message" alone.
            StoreOutcome told = store_action::refusal(session, reply);
            told.message = visibleTextOf(reply.json(), "message");
            return finish(std::move(told));
        }
        StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session);
        told.reply = reply.json();
        listNewOwnPosts(session);
        finish(told);
    };
    store_action::send(post_actions::forward, std::move(request), answered, done);
}

void PostStore::forwardFound(const store_action::Lookup& lookup, std::function<void(Json fields)> told) {
    listNewOwnPosts(lookup.session);
    told(Json::object());
}

void PostStore::forwardAgain(const store_action::Entry& entry, Done done) {
    forward(visibleTextOf(entry.record, "post"), visibleTextOf(entry.record, "typed"), visibleTextOf(entry.record, "permission"),
            std::move(done));
}

void PostStore::postPublished(const ActionSession& session) { listNewOwnPosts(session); }

void PostStore::listNewOwnPosts(const ActionSession& session) {
    if (!session.current()) return;
    // The lists that show the user's own posts (我的, a filter they match, the user's space)
    // put the user's new posts at the top. The class circle keeps its order by the service's
    // refresh, which asks for what is newer than its newest post: a post put above it would
    // hide the others' between.
    auto showsOwn = [session](const PostList& list) {
        return list.kind() == PostList::Kind::Filtered ||
               (list.kind() == PostList::Kind::Space && list.scope() == session.userId());
    };
    bool any = false;
    live([&](PostList& list) { any = any || showsOwn(list); });
    if (!any) return;
    sendForSession(session, routes::feedList, {session.userId()}, Json{{"filter", "user:me"}, {"limit", "15"}}, {},
                [this, session, showsOwn](const ServiceReply& reply) {
                    auto page = listmerge::page(reply.json(), ListShape{});
                    if (!page || page->pageRows.empty()) return;
                    std::vector<PostKey> fresh;
                    std::vector<const PostList*> grew;
                    for (const auto& row : page->pageRows) {
                        if (Person::fromJson(row).uid != session.userId()) continue;
                        const PostKey key{"feed", textOf(row, "id")};
                        keepRecord(key, row, true);
                        fresh.push_back(key);
                    }
                    live([&](PostList& list) {
                        if (!showsOwn(list)) return;
                        // New to a list is newer than the newest it holds, in the list's own
                        // order: by id in the circle's lists, by time in a space, whose rows
                        // include posts of no class numbered apart from the circle's.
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
                },
                [](RequestFailure) {});
}

// ---- The home feed's adverts

bool PostStore::askForAdverts(double timeout, std::size_t maxBytes, std::function<void(const AdvertsListed& listed)> told) {
    auto& account = MVTAccount::sharedInstance();
    SendOptions options;
    options.timeout = timeout;
    options.maxBytes = maxBytes;
    const ServiceRequest sent = sendForSession<AdvertsListed>(
        ActionSession(), routes::advert, {account.schoolId().value_or("")}, Json{{"role", account.role().value_or("")}},
        options, [](const ServiceReply& reply) { return AdvertsListed::fromReply(reply.json()); }, std::move(told),
        [](RequestFailure) { platform::log("err = advert request failed"); });
    return bool(sent);
}
