#include "details/PostDelete.h"

#include "details/PostActionParts.h"
#include "details/PostStore.h"

#include "composer/PostQueue.h"
#include "core/Routes.h"

using namespace platform;

namespace {

using store_action::Entry;
using store_action::Lookup;

// A delete a lookup found done: the post leaves every list.
void deleteFound(const Lookup& lookup, std::function<void(Json fields)> told) {
    PostStore::shared().postDeleted(lookup.session, lookup.entry.item, valueFor(lookup.entry.record, "post"));
    told(Json::object());
}

// Past the bound, the delete as the person is offered it again.
std::string describeDelete(const Entry& entry) {
    return store_action::inWords("删除图说“%@”", "删除一条图说", visibleTextOf(valueFor(entry.record, "post"), "content"));
}

}  // namespace

namespace post_actions {

// A delete: the user's own posts, read back past the post, no longer list it. Its removal of
// a post that an unknown publish made settles that publish.
const Action remove(
    "posts", "delete", routes::postDelete, Proof::Gone,
    Check{.read = [](const Lookup& l,
                     auto told) { store_action::readCovering(composer_actions::ownPosts(l.session.userId()), l.entry.item, told); },
          .list = [](const Entry& e) { return composer_actions::ownPostsList(e.userId); },
          .applied = [](const Lookup& l, const Json&, auto told) { deleteFound(l, told); }},
    {},
    store_action::Offer{.describe = &describeDelete,
                        .again = [](const Entry& e, auto done) { PostDelete::remove(e.item, done); }});

}  // namespace post_actions

void PostDelete::remove(const std::string& postId, store_action::Done done) {
    done = post_actions::toldInItsSession(std::move(done));
    const Json record = PostStore::shared().shown(ActionSession(), {"feed", postId});
    store_action::Request request;
    request.item = postId;
    request.values = {store_action::signedInUserId(), postId};
    request.record = {{"post", record}};
    // The post as listed: a publish whose outcome is unknown and that made it is settled by
    // its removal.
    request.removed = record;
    auto answered = [postId, record](const ActionSession& session, const ServiceReply& reply,
                                     store_action::Finish finish) {
        StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session);
        if (!reply.succeeded()) {
            outcome = store_action::refusal(session, reply);
            // The service no longer holds the post (an earlier delete of it went through, or
            // another device deleted it): what the person asked for is so.
            if (outcome.message != post_actions::kGoneMessage) return finish(std::move(outcome));
            outcome.kind = StoreOutcome::Kind::Done;
            outcome.already = true;
        }
        PostStore::shared().postDeleted(session, postId, record);
        finish(std::move(outcome));
    };
    store_action::send(post_actions::remove, std::move(request), answered, done);
}


bool PostDelete::deleting(const std::string& postId) { return store_action::onItsWay(post_actions::remove, postId); }

bool PostDelete::refusedWithoutARecord(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && !outcome.reply.is_object();
}
