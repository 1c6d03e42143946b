/*
 * Sends the GET requests behind one post, an item's state, its praisers and the home adverts, and
 * turns each reply into a value for the caller's callback. The four item reads build their address
 * first; an empty one answers the callback on the spot and returns true, because the caller has
 * already been told. Otherwise sendForSession gets a success and a failure handler, which share
 * the callback through a shared_ptr since either may be the one to call it. Only readItemState
 * writes to the PostStore; the other reads just hand over what they parsed.
 */
#include "details/PostReads.h"

#include "details/PostPages.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "parts/PostRecord.h"
#include "store/ServiceRequest.h"

#include "platform/Log.h"

using namespace platform;

// Cuts the block out by plain text search, without parsing the markup. A path holding
// "/honor/star.png" gives img "star.gif", and a span reading "Star：Ann：Kind" gives name "Star" and
// description "Kind"; the middle part is dropped.
Json PostReads::decorationFromContent(const std::string& content) {
    const auto honour = content.rfind("/honor/");
    const auto open = content.rfind("<span>");
    if (honour == std::string::npos || open == std::string::npos) return nullptr;
    std::string picture = content.substr(honour + 7);
    picture = picture.substr(0, picture.find('.'));
    const auto close = content.find("</span>", open);
    // The 6 is the length of the opening tag, and the closing tag is searched for from there on,
    // so an earlier span cannot end this one. Without a closing tag the text runs to the end of
    // the content.
    const std::string inner = content.substr(open + 6, close == std::string::npos ? std::string::npos : close - open - 6);
    static const std::string colon = "：";
    const auto first = inner.find(colon), last = inner.rfind(colon);
    // The description starts colon.size() bytes on, not 1, because the full-width colon takes
    // several bytes in UTF-8. With one colon first and last are equal and split the text in two;
    // with none the whole text is the name.
    return Json{{"img", picture + ".gif"},
                {"name", first == std::string::npos ? inner : inner.substr(0, first)},
                {"description", last == std::string::npos ? std::string() : inner.substr(last + colon.size())}};
}

bool PostReads::readReactedPost(const Post& reaction, double timeout, std::size_t maxBytes, PostRead read) {
    // Taken once, before sending, so the user id in the address and the session the reply is
    // checked against are the same.
    const ActionSession session;
    const std::string postId = textOf(reaction.raw, "feedId"), kind = textOf(reaction.raw, "feedType");
    const std::string url = routes::postMessage.url({session.userId(), postId});
    if (url.empty()) {
        read(postId, nullptr, true);
        return true;
    }
    const SendOptions options = PostPages::readOptions(timeout, maxBytes);
    auto told = std::make_shared<PostRead>(std::move(read));
    const ServiceRequest sent = sendForSession(
        session, "GET", url, Json::object(), options,
        [postId, kind, told](const ServiceReply& reply) {
            const Json& body = reply.json();
            // A record of ids and nulls is no post.
            if (!records::showsAnything(body)) return (*told)(postId, nullptr, false);
            // A copy, since the reply's own Json is const and the type, and perhaps the
            // decoration, are set before the post is built.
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

// The handler sorts the reply in a fixed order: no "success", an unclear one, a no, then a yes.
// Just the last two touch the store, so a vague reply can never remove an item or change its
// counts.
bool PostReads::readItemState(const PostKey& key, double timeout, std::size_t maxBytes, StateRead read) {
    const ActionSession session;
    const std::string url = routes::postState.url({session.userId(), key.id});
    if (url.empty()) {
        read(ItemState{});
        return true;
    }
    const SendOptions options = PostPages::readOptions(timeout, maxBytes);
    auto told = std::make_shared<StateRead>(std::move(read));
    // The session is captured as well, because the store's effects must be written for the user
    // who asked, whoever is signed in when the reply comes.
    const ServiceRequest sent = sendForSession(
        session, "GET", url, Json::object(), options,
        [session, key, told](const ServiceReply& answer) {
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
                PostStore::shared().postGone(session, key.module, key.id);
                state.kind = ItemState::Kind::Gone;
                return (*told)(state);
            }
            const Json& reply = answer.json();
            const Post read = Post::fromJson(reply);
            // What the item shows now, the fallback for values the reply lacks. When the store has
            // no row it may come from the cache, or be a record with nothing but the id.
            const Json held = PostStore::shared().shown(session, key);
            const Post known = Post::fromJson(held);
            // A count or praise the reply gives no value (null, "<null>", missing) stays as
            // the item has it.
            const auto fresh = [&reply](const char* name) { return !isNoValue(valueFor(reply, name)); };
            // With a reply of commentCount "5" and likeCount null, and an item held with 2 and 3,
            // the result is 5 comments and 3 likes.
            const std::string commentCount = fresh("commentCount") ? read.commentCount : known.commentCount;
            const std::string likeCount = fresh("likeCount") ? read.likeCount : known.likeCount;
            const bool loved = fresh("love") ? read.loved : known.loved;
            // Left unset, it makes stateRead keep the held praisers; once set, its names replace
            // them.
            std::optional<std::vector<std::string>> praisers;
            const Json& likeUser = valueFor(reply, "likeUser");
            if (!MVTPublicMethod::stringIsClassNull(likeUser)) {
                state.praiserNames = textOf(likeUser);
                praisers.emplace();
                std::size_t start = 0;
                // Each name is stored before the test for the last comma, so the final one is not
                // lost: "Ann,Bo" stores "Ann" at start 0, moves start to 4, then stores "Bo" and
                // stops.
                while (true) {
                    const std::size_t comma = state.praiserNames->find(',', start);
                    praisers->push_back(state.praiserNames->substr(start, comma - start));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
            // The store takes the counts before the callback runs, so the lists are told of a
            // change ahead of the screen that asked.
            state.kind = ItemState::Kind::Present;
            state.content = read.content;
            state.shareContent = reply.contains("shareContent") ? visibleTextOf(reply, "shareContent") : std::string();
            // A reply without praisers leaves them as they are; every list that shows the
            // item shows the counts.
            PostStore::shared().stateRead(session, key, likeCount, commentCount, loved, praisers);
            (*told)(state);
        },
        [told](RequestFailure) { (*told)(ItemState{}); });
    return bool(sent);
}

// Unlike readReactedPost it keeps the type the reply gives, and it passes module and id through
// addressName before they enter the path.
bool PostReads::readItem(const PostKey& key, double timeout, std::size_t maxBytes, ItemRead read) {
    const ActionSession session;
    const std::string url =
        routes::itemMessage.url({session.userId(), post::addressName(key.module), post::addressName(key.id)});
    if (url.empty()) {
        read(nullptr, true);
        return true;
    }
    const SendOptions options = PostPages::readOptions(timeout, maxBytes);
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

bool PostReads::readPraisers(const PostKey& key, std::size_t maxBytes, PraisersRead read) {
    const ActionSession session;
    const std::string url = routes::itemPraisers.url({session.userId(), key.module, key.id});
    if (url.empty()) {
        read(std::nullopt);
        return true;
    }
    auto told = std::make_shared<PraisersRead>(std::move(read));
    const ServiceRequest sent = sendForSession(
        session, "GET", url, nullptr, PostPages::readOptions(0, maxBytes),
        [told](const ServiceReply& reply) {
            // A row without the praiser's id (null, "<null>") is nobody: no blank row.
            std::vector<Person> praisers;
            // A reply that is no array is told as an empty list, while nullopt is kept for a
            // failure, so a caller can tell "nobody" from "unknown".
            if (reply.json().is_array())
                for (const auto& entry : reply.json())
                    if (Person praiser = Person::fromJson(entry); !praiser.uid.empty()) praisers.push_back(std::move(praiser));
            (*told)(std::move(praisers));
        },
        [told](RequestFailure) { (*told)(std::nullopt); });
    return bool(sent);
}

// ---- The home feed's adverts

bool PostReads::askForAdverts(double timeout, std::size_t maxBytes, std::function<void(const AdvertsListed& listed)> told) {
    auto& account = MVTAccount::sharedInstance();
    SendOptions options;
    options.timeout = timeout;
    options.maxBytes = maxBytes;
    // The reply is parsed by the first handler and its result goes to `told`. The failure handler
    // does not need the callback, so it is moved in directly instead of being shared.
    const ServiceRequest sent = sendForSession<AdvertsListed>(
        ActionSession(), routes::advert, {account.schoolId().value_or("")}, Json{{"role", account.role().value_or("")}},
        options, [](const ServiceReply& reply) { return AdvertsListed::fromReply(reply.json()); }, std::move(told),
        [](RequestFailure) { platform::log("err = advert request failed"); });
    return bool(sent);
}
