#include "details/PostPages.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "parts/PostRecord.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

#include <cstdio>
#include <initializer_list>
#include <optional>

using namespace platform;

namespace {

// A page of a space's timeline: posts named by their id under "list", beside the space's info.
constexpr int kSpacePage = 20;
const ListShape kSpaceRows = ListShape::under({"list"});
// A page of a list of reactions: a plain list whose rows stand by what they show, also one
// that names no id (the store keys each reaction, see PostStore::keyFor).
const ListShape kReactionRows = ListShape::byId("");

}  // namespace

SendOptions PostPages::readOptions(double timeout, std::size_t maxBytes) {
    SendOptions options;
    options.timeout = timeout;
    options.maxBytes = maxBytes;
    return options;
}

bool PostPages::read(const std::shared_ptr<PostList>& list, const PageAsk& ask,
                     std::function<PageResult(const std::shared_ptr<PostList>& list, const Json& reply)> take,
                     Loaded loaded, bool noAddressFails) {
    auto told = std::make_shared<Loaded>(std::move(loaded));
    const auto sent = pages::read<PostList>(list, ask, std::move(take), [told](const PageResult& page) {
        if (*told) (*told)(page);
    });
    if (sent == pages::Sent::NoAddress && noAddressFails) {
        // An id that cannot be one segment of the address: the page fails as on the way.
        std::weak_ptr<PostList> weak = list;
        RunLoop::main().post([weak, told] {
            PageResult failed;
            failed.failed = true;
            if (weak.lock() && *told) (*told)(failed);
        });
        return true;
    }
    return sent == pages::Sent::Sent;
}

bool PostPages::loadPage(const std::shared_ptr<PostList>& list, const PageLoad& load, Loaded loaded) {
    if (!list) return false;
    const ActionSession session;
    const SendOptions options = readOptions(load.timeout, load.maxBytes);
    std::optional<PageAsk> ask;
    switch (list->kind()) {
    case PostList::Kind::ClassAlbum: {
        // The class's photo posts: the class circle's list under the album's filter, a
        // further page below the oldest listed post, newer ones above the newest.
        Json parameters{{"limit", "15"}, {"filter", "type:class_album"}};
        if (load.placement == Placement::After && !list->empty())
            parameters["maxIdNotIncludeSelf"] = list->idAt(list->size() - 1).id;
        else if (load.placement == Placement::Before && !list->empty())
            parameters["minIdNotIncludeSelf"] = list->idAt(0).id;
        ask.emplace(routes::feedList, std::initializer_list<Json>{session.userId()}, std::move(parameters), options);
        break;
    }
    case PostList::Kind::Relevant:
        // The reactions to the user's posts by page, all of them or those of one kind.
        ask.emplace(routes::relevantList, std::initializer_list<Json>{session.userId(), load.page},
                    load.type.empty() ? Json() : Json{{"type", load.type}}, options);
        break;
    case PostList::Kind::Space:
        // The space's timeline by page, under "list" beside the space's info.
        ask.emplace(routes::spacePosts, std::initializer_list<Json>{session.userId(), list->scope()},
                    Json{{"limit", std::to_string(load.limit > 0 ? load.limit : kSpacePage)},
                         {"page", std::to_string(load.page)}},
                    options);
        break;
    case PostList::Kind::ClassCircle:
    case PostList::Kind::Filtered:
    case PostList::Kind::SchoolCircle:
        ask.emplace(routes::feedList, std::initializer_list<Json>{session.userId()},
                    circleQuery(*list, load.placement, session.userId()), options);
        break;
    case PostList::Kind::UserPosts:
        // The user's posts as the circles' route lists them for that user: one request,
        // nothing asked beside the user, the reply the whole list.
        ask.emplace(routes::feedList, std::initializer_list<Json>{list->scope()}, Json(), options);
        break;
    default: return false;
    }
    // A reply that comes after the user changed is no one's: the list does not take it, and
    // the load ends as one overtaken.
    ask->toldAfterSignOut = true;
    return read(
        list, *ask,
        [session, placement = load.placement, owner = load.owner, wanted = load.wanted](
            const std::shared_ptr<PostList>& held, const Json& reply) {
            if (wanted && !wanted()) {
                PageResult overtaken;
                overtaken.overtaken = true;
                return overtaken;
            }
            return takePage(session, *held, reply, placement, owner);
        },
        std::move(loaded));
}

PageResult PostPages::takePage(const ActionSession& session, PostList& list, const Json& reply, Placement placement,
                               const Person& owner) {
    switch (list.kind()) {
    case PostList::Kind::Space:
        PostStore::shared().spaceRead(list, SpacePageInfo::fromReply(ServiceReply::fromJson(reply)));
        return PostStore::shared().take(list, reply, placement, kSpaceRows,
                                        [&owner](Json& row) { nameTheOwner(row, owner); });
    case PostList::Kind::ClassCircle:
    case PostList::Kind::Filtered:
    case PostList::Kind::SchoolCircle: return takeCircle(session, list, reply, placement);
    default: return PostStore::shared().take(list, reply, placement);
    }
}

void PostPages::nameTheOwner(Json& row, const Person& owner) {
    if (!row.is_object()) return;
    const std::pair<const char*, const std::string*> names[] = {
        {"uid", &owner.uid}, {"name", &owner.name}, {"role", &owner.role}};
    for (const auto& [field, value] : names)
        if (!value->empty() && visibleTextOf(row, field).empty()) row[field] = *value;
}

bool PostPages::loadComments(const std::shared_ptr<PostList>& list, const PostKey& item, std::size_t pageSize,
                             double timeout, std::size_t maxBytes, Loaded loaded) {
    if (!list) return false;
    const ActionSession session;
    // The first page asks with no bound; a further one below the oldest listed comment.
    Json parameters = nullptr;
    if (!list->empty())
        parameters = Json{{"limit", std::to_string(pageSize)}, {"maxIdNotIncludeSelf", list->idAt(list->size() - 1).id}};
    return read(
        list, PageAsk(routes::itemComments, {item.module, item.id}, parameters, readOptions(timeout, maxBytes)),
        [session, item](const std::shared_ptr<PostList>& held, const Json& reply) {
            // Only dictionaries with an id make rows (an id of null or "<null>" is none: it
            // would be asked for as the next page's bound).
            const bool first = held->empty();
            PageResult page = PostStore::shared().take(*held, reply, Placement::After);
            // The first page's newest comments are the item's, in every list that shows it.
            if (page.taken && page.rows != 0 && first) PostStore::shared().newestCommentsRead(session, item, *held);
            return page;
        },
        std::move(loaded));
}

PostKey PostPages::reactedItem(const Post& row, Reactions reactions) {
    if (reactions == Reactions::Praise) return {textOf(row.raw, "module_type"), textOf(row.raw, "module_type_id")};
    return {textOf(row.raw, "module"), textOf(row.raw, "moduleId")};
}

bool PostPages::loadReactions(const std::shared_ptr<PostList>& list, Reactions reactions, int page, double timeout,
                              std::size_t maxBytes, Loaded loaded) {
    if (!list) return false;
    const Route& route = reactions == Reactions::Comments ? routes::commentsOnMeList
                         : reactions == Reactions::Praise ? routes::praisesOfMeList
                                                          : routes::mentionsList;
    return read(
        list, PageAsk(route, {ActionSession().userId(), page}, nullptr, readOptions(timeout, maxBytes)),
        [page](const std::shared_ptr<PostList>& held, const Json& reply) { return takeRows(*held, reply, page == 1); },
        std::move(loaded), false);
}

PageResult PostPages::takeNewer(PostList& list, const Json& reply, std::size_t pageSize) {
    auto page = listmerge::page(reply, ListShape{});
    if (page && !page->pageRows.empty()) {
        const Json& total = valueFor(page->pageRows.front(), "totalCount");
        if (!post::isBlank(total) && integerValue(total) > (long long)pageSize)
            return PostStore::shared().take(list, reply, Placement::Instead);
    }
    return PostStore::shared().take(list, reply, Placement::Before);
}

PageResult PostPages::takeRows(PostList& list, const Json& reply, bool firstPage) {
    return PostStore::shared().take(list, reply, firstPage ? Placement::Instead : Placement::After, kReactionRows);
}

std::string PostPages::commentsUrl(const std::string& module, const std::string& itemId) {
    return routes::itemComments.url({module, itemId});
}

bool PostPages::listCachedPage(PostList& list) {
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    const Json rows = MVTtirraDataBase::selectDynamicData(userId, int(list.size()));
    if (!rows.is_array() || rows.empty()) return false;
    PostStore::shared().append(list, rows);
    return true;
}

CircleRefresh PostPages::takeRefresh(const ActionSession& session, PostList& list, const Json& reply) {
    CircleRefresh result;
    // A reply that is no list of posts ends the refresh and changes nothing.
    if (!reply.is_array() || reply.empty() || !reply[0].is_object()) return result;
    const Json& first = reply[0];
    // null, "<null>" and "(null)" are no value, as a missing key is: no time to send back
    // as "dateline", no new post (a first element without an id is the update of listed
    // posts, and must not empty the cache as a page of new posts would).
    const Json& updateTime = valueFor(first, "updateTime");
    if (!MVTPublicMethod::stringIsClassNull(updateTime)) result.updateTime = textOf(updateTime);
    const Json& updates = valueFor(first, "updateData");
    if (updates.is_array())
        for (const Json& entry : updates)
            if (!entry.is_object() || MVTPublicMethod::stringIsClassNull(valueFor(entry, "id"))) result.keepsDateline = true;
    if (MVTPublicMethod::stringIsClassNull(valueFor(first, "id"))) {
        result.kind = CircleRefresh::Kind::Counts;
        if (first.contains("updateData"))
            result.counts = PostStore::shared().keepCounts(session, valueFor(first, "updateData"));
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
            if (first.contains("updateData"))
                result.counts = PostStore::shared().keepCounts(session, valueFor(first, "updateData"));
        } else {
            result.replaced = true;
        }
    }
    PostStore::shared().keepRefresh(session, list, reply, result.replaced);
    return result;
}

// ---- The circles' pages -------------------------------------------------------------------

std::string PostPages::nowRefreshTime() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", Clock::current()->now() * 1000.0);
    return std::string(text).substr(0, 10);
}

void PostPages::refreshFromNow(const std::string& userId) {
    UserDefaults::standard().setString(refreshTimeKey(userId), nowRefreshTime());
}

Json PostPages::circleQuery(const PostList& list, Placement placement, const std::string& userId) {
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

PageResult PostPages::takeCircle(const ActionSession& session, PostList& list, const Json& reply,
                                 Placement placement) {
    if (placement == Placement::Before) {
        if (list.kind() == PostList::Kind::Filtered) return takeNewer(list, reply, kCirclePage);
        if (list.kind() == PostList::Kind::SchoolCircle)
            return PostStore::shared().take(list, reply, Placement::Before);
        const CircleRefresh refresh = takeRefresh(session, list, reply);
        PostStore::shared().refreshed(list, refresh);
        PageResult page;
        if (refresh.kind == CircleRefresh::Kind::Nothing) return page;
        page.taken = true;
        page.change = ListChange::all();
        if (!refresh.keepsDateline)
            UserDefaults::standard().setString(refreshTimeKey(session.userId()),
                                               refresh.updateTime.empty() ? nowRefreshTime() : refresh.updateTime);
        return page;
    }
    // Anything but a list is no page: the list stays as it was. Entries that are no posts
    // (null ids, a refresh's counts) make no row.
    if (!reply.is_array()) return PageResult{};
    PageResult page = PostStore::shared().take(list, reply, placement);
    page.taken = true;
    if (list.kind() == PostList::Kind::ClassCircle) PostStore::shared().keepPage(session, reply);
    return page;
}

void PostPages::readOwnNewPosts(const ActionSession& session) {
    if (!PostStore::shared().showsOwnPosts(session)) return;
    // The page goes to every list that shows the user's own posts, not to one: it is read
    // for as long as the app runs, and each list takes what is new to it.
    static const auto everyList = std::make_shared<const int>(0);
    pages::send(everyList,
                PageAsk(routes::feedList, {session.userId()}, Json{{"filter", "user:me"}, {"limit", "15"}}),
                [session](const Json& reply) {
                    PageResult result;
                    auto page = listmerge::page(reply, ListShape{});
                    if (!page) return result;
                    result = pages::takenPage(*page);
                    PostStore::shared().ownPostsListed(session, page->pageRows);
                    return result;
                },
                nullptr);
}
