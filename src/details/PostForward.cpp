/*
 * Forwards a post and tells the send path how to recognise that forward among the user's own posts
 * when the reply is lost. PostForward::forward writes the same facts three ways: the form for the
 * service, `record` for offering the forward again, and `expect` for matching rows that
 * projectForward has reduced to the same keys. Whether success comes from the reply or from the
 * lookup, the new post is not built here: PostPages::readOwnNewPosts fetches it for the lists.
 */
#include "details/PostForward.h"

#include "details/PostActionParts.h"
#include "details/PostPages.h"
#include "details/PostStore.h"

#include "composer/PostQueue.h"
#include "core/Routes.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"

using namespace platform;

namespace {

constexpr double kForwardTimeout = 30;

using store_action::Entry;
using store_action::Lookup;
using store_action::valueOrNull;

// A post of the user's own posts as a forward's lookup compares it.
Json projectForward(const Json& row) {
    const std::string uid = Person::fromJson(row).uid;
    // These keys must stay the same as those of `request.expect` in PostForward::forward. The
    // original's words sit under the row's "share", so "shared" here meets the original's own
    // "content" there.
    return Json{{"uid", uid.empty() ? Json() : Json(uid)},
                {"type", valueOrNull(valueFor(row, "type"))},
                {"content", valueOrNull(valueFor(row, "content"))},
                {"perm", valueOrNull(valueFor(row, "perm"))},
                {"shared", valueOrNull(valueFor(valueFor(row, "share"), "content"))}};
}

// Past the bound, the forward as the person is offered it again.
std::string describeForward(const Entry& entry) {
    return store_action::inWords("转发“%@”", "一次转发", visibleTextOf(entry.record, "typed"));
}

void forwardAgain(const Entry& entry, store_action::Done done) {
    // Takes the words as typed, since forward() escapes them itself and the sent text would be
    // escaped twice. The plain post id comes from the record because the entry's item is a key
    // made with the module.
    PostForward::forward(visibleTextOf(entry.record, "post"), visibleTextOf(entry.record, "typed"),
                         visibleTextOf(entry.record, "permission"), std::move(done));
}

}  // namespace

namespace post_actions {

// A forward: the user's own posts newer than the newest before the send.
const Action forward(
    "posts", "forward", routes::postForward, Proof::NewRow,
    Check{.baseline = [](const ActionSession& session, const Entry&,
                         std::function<void(Json)> told) { store_action::newestId(composer_actions::ownPosts(session.userId()), told); },
          .read = [](const Lookup& l,
                     auto told) { store_action::readNewer(composer_actions::ownPosts(l.session.userId()), l.entry, told); },
          .project = &projectForward,
          .list = [](const Entry& e) { return composer_actions::ownPostsList(e.userId); },
          .applied = [](const Lookup& l, const Json&, auto told) {
              PostPages::readOwnNewPosts(l.session);
              told(Json::object());
          }},
    {},
    store_action::Offer{.describe = &describeForward,
                        .again = [](const Entry& e, auto done) { forwardAgain(e, done); }});

}  // namespace post_actions

void PostForward::forward(const std::string& postId, const std::string& message, const std::string& permission,
                          store_action::Done done) {
    done = post_actions::toldInItsSession(std::move(done));
    const std::string text = escapeTypedText(message);
    const Json record = PostStore::shared().shown(ActionSession(), {"feed", postId});
    const std::string userId = store_action::signedInUserId();
    store_action::Request request;
    request.item = post_actions::itemKey("feed", postId);
    // The id in the address comes from the store's record of the post, as does the "shared" text
    // expected below, while the item key is made from `postId`.
    request.values = {userId, valueFor(record, "id")};
    request.options.timeout = kForwardTimeout;
    // The escaped text and the audience are captured by value, so the form does not depend on the
    // caller's strings still existing when it is filled.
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
    auto answered = [](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        // A reply that is not a JSON object takes the refusal path even when succeeded() is true.
        if (!reply.isObject() || !reply.succeeded()) {
            // A forward's reason is its "message" alone.
            StoreOutcome told = store_action::refusal(session, reply);
            told.message = visibleTextOf(reply.json(), "message");
            return finish(std::move(told));
        }
        StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session);
        told.reply = reply.json();
        // The read is started before the caller is told, and its result is not part of the
        // outcome.
        PostPages::readOwnNewPosts(session);
        finish(told);
    };
    store_action::send(post_actions::forward, std::move(request), answered, done);
}

