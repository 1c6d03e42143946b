#include "details/PostPraise.h"

#include "details/PostActionParts.h"
#include "details/PostStore.h"

#include "core/MVTAccount.h"
#include "core/Routes.h"
#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"

using namespace platform;

namespace {

constexpr const char* kAlreadyPraisedMessage = "已经赞过了，不能再赞了";

using store_action::Lookup;

// An item's praise as a praise's lookup compares it: "1" praised, "0" not, none unread.
Json projectPraise(const Json& item) {
    const Json& love = valueFor(item, "love");
    if (isNoValue(love)) return Json{{"love", nullptr}};
    return Json{{"love", integerValue(love) == 1 ? "1" : "0"}};
}

// The praisers of `record` once the user praised it (first) or took the praise back.
Json praisersAfter(const Json& record, bool loved, const std::string& userId, const std::string& name) {
    Json praisers = post::listOf(record, "likeUsers");
    if (loved) {
        praisers.insert(praisers.begin(), Json{{"name", name}, {"uid", userId}});
        return praisers;
    }
    return praisers.empty() ? praisers : Post::praisersWithout(praisers, userId, name);
}

// The praise's lookup: a post's state, or an item of another module as the service holds it now.
void readPraise(const Lookup& lookup, std::function<void(store_action::Read read)> told) {
    const Json& record = lookup.entry.record;
    const std::string module = textOf(record, "module"), itemId = textOf(record, "itemId");
    if (module == "feed") return store_action::readItem(routes::postState, {lookup.session.userId(), itemId}, nullptr, told);
    store_action::readItem(routes::itemMessage, {lookup.session.userId(), module, itemId}, nullptr, told);
}

// A praise a lookup found done: the item shows the state asked for.
void praiseFound(const Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    const ActionSession session = lookup.session;
    const Json& record = lookup.entry.record;
    const PostKey key{textOf(record, "module"), textOf(record, "itemId")};
    const bool loved = textOf(valueFor(record, "asked"), "love") == "1";
    const std::string count = std::to_string(integerValue(valueFor(found, "likeCount")));
    const Json praisers = praisersAfter(valueFor(record, "before"), loved, session.userId(),
                                        MVTAccount::sharedInstance().name().value_or(""));
    PostStore::shared().praiseChanged(session, key, count, loved, praisers);
    told({{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}});
}

}  // namespace

namespace post_actions {

// A praise is a toggle: the item's praise as the service holds it now tells.
Check praiseCheck() {
    return Check{.toggle = true, .read = &readPraise, .project = &projectPraise, .applied = &praiseFound};
}
const Action praise("posts", "praise", routes::postPraise, Proof::State, praiseCheck());
const Action praiseItem("posts", "praise item", routes::itemPraise, Proof::State, praiseCheck());

}  // namespace post_actions

void PostPraise::praise(const std::string& module, const std::string& itemId, store_action::Done done) {
    send(module, itemId, module, itemId, std::move(done));
}

void PostPraise::praiseReacted(const std::string& module, const std::string& itemId, store_action::Done done) {
    send(module, itemId, post::addressName(module), post::addressName(itemId), std::move(done));
}

void PostPraise::send(const std::string& module, const std::string& itemId, const Json& moduleValue,
                      const Json& itemValue, store_action::Done done) {
    done = post_actions::toldInItsSession(std::move(done));
    const bool feed = module == "feed";
    const PostKey key{module, itemId};
    auto& store = PostStore::shared();
    const Json before = store.shown(ActionSession(), key);
    const std::string shownCount = textOf(before, "likeCount");
    const bool loved = lovedIn(before);
    store_action::Request request;
    request.item = post_actions::itemKey(module, itemId);
    const std::string userId = store_action::signedInUserId();
    // A value that makes no address: the send answers so.
    request.values = feed ? std::vector<Json>{userId, itemValue} : std::vector<Json>{userId, moduleValue, itemValue};
    request.record = {{"module", module}, {"itemId", itemId}};
    // A toggle: the state it asks for, against the state shown before the tap.
    request.asked = {{"love", loved ? "0" : "1"}};
    request.before = {{"love", loved ? "1" : "0"},
                      {"likeCount", valueFor(before, "likeCount")},
                      {"likeUsers", post::listOf(before, "likeUsers")}};
    auto answered = [key, shownCount](const ActionSession& session, const ServiceReply& reply,
                                      store_action::Finish finish) {
        auto& store = PostStore::shared();
        if (!reply.succeeded()) {
            StoreOutcome outcome = store_action::refusal(session, reply);
            if (outcome.message == post_actions::kGoneMessage) {
                outcome.gone = true;
                store.postGone(session, key.module, key.id);
            } else if (outcome.message == kAlreadyPraisedMessage) {
                // Praised already: the count shown, at least 1, and the praisers as they are.
                outcome.kind = StoreOutcome::Kind::Done;
                outcome.already = true;
                const std::string count = feedlist::alreadyPraisedCount(shownCount);
                outcome.fields = {{"likeCount", count}, {"love", "1"}};
                store.praisedAlready(session, key, count);
            }
            return finish(std::move(outcome));
        }
        const Json& json = reply.json();
        const std::string count = std::to_string(integerValue(valueFor(json, "count")));
        // Lists that only praise are answered without "love": a praise.
        const bool loved = json.is_object() && json.contains("love") ? integerValue(valueFor(json, "love")) == 1 : true;
        // The praisers as shown now (an earlier tap's outcome may have changed them since).
        const Json praisers = praisersAfter(store.shown(session, key), loved, session.userId(),
                                            MVTAccount::sharedInstance().name().value_or(""));
        store.praiseChanged(session, key, count, loved, praisers);
        finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                     {{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}}));
    };
    store_action::send(feed ? post_actions::praise : post_actions::praiseItem, std::move(request), answered, done);
}

std::string PostPraise::url(const std::string& userId, const std::string& module, const std::string& itemId) {
    return module == "feed" ? routes::postPraise.url({userId, itemId}) : routes::itemPraise.url({userId, module, itemId});
}

