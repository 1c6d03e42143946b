#include "details/PostComments.h"

#include "details/PostActionParts.h"
#include "details/PostStore.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "parts/PostRecord.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/UrlEncoding.h"

#include <algorithm>
#include <filesystem>

using namespace platform;

namespace {

using store_action::Entry;
using store_action::Lookup;
using store_action::valueOrNull;

constexpr double kPostCommentTimeout = 30;
constexpr double kOtherCommentTimeout = 15;
// The comments a lookup reads: a page of the item's comments, newest first.
constexpr int kCommentPage = 15;
// The comments a delete's lookup reads a page, to find the comment or the list's end.
constexpr int kCommentDeletePage = 50;

store_action::ListQuery commentsOf(const std::string& module, const std::string& itemId) {
    store_action::ListQuery query;
    query.route = &routes::itemComments;
    query.values = {module, itemId};
    query.limit = kCommentPage;
    return query;
}

// A comment of an item's comments as a comment's lookup compares it: its author, whether it
// is a voice, and its text.
Json projectComment(const Json& row) {
    const std::string uid = Person::fromJson(row).uid;
    return Json{{"uid", uid.empty() ? Json() : Json(uid)},
                {"voice", post::listOf(row, "attachmentList").empty() ? "0" : "1"},
                {"content", valueOrNull(valueFor(row, "content"))}};
}

// The comments of the item an entry is on, as the store lists them.
std::string commentsListOf(const Json& record) {
    return commentsModule(textOf(record, "module"), textOf(record, "itemId"));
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

// A comment stored by the service (from its reply, or as the item's comments list it).
Json commentStored(const ActionSession& session, const PostKey& key, const Json& shown, const Json& comment,
                   bool listed, const std::string& replyName = "",
                   const std::optional<long long>& serviceCount = std::nullopt) {
    const bool feed = key.module == "feed";
    Json row = feed || listed ? comment : otherModuleComment(comment);
    if (feed) row["role"] = MVTAccount::sharedInstance().role().value_or("");
    else if (!listed && !replyName.empty()) row["replyName"] = replyName;
    return PostStore::shared().commentAdded(session, key, shown, row, serviceCount);
}

// The item's counts a comment the service took (or deleted) changes: the store's as they are
// once it settled (an earlier comment found taken meanwhile is counted), else those shown at
// the tap.
Json countsNow(const ActionSession& session, const PostKey& key, const Json& atTheTap) {
    auto& store = PostStore::shared();
    const bool held = session.current() && (store.record(key) || store.record(PostKey{key.module, key.id, true}));
    if (!held && key.module != "feed") return atTheTap;
    const Json now = shownCounts(store.shown(session, key));
    return now.contains("commentCount") ? now : atTheTap;
}

// Asks the service for the post's praise and comment counts.
void lookUpState(const ActionSession& session, const std::string& postId,
                 std::function<void(const std::optional<Json>& state)> told) {
    // A lookup's read: what it finds is the comment's user's, whoever has signed in since.
    store_action::read(routes::postState, {session.userId(), postId}, nullptr, [told](const Json* reply) {
        told(reply && reply->is_object() ? std::optional<Json>(*reply) : std::nullopt);
    });
}

// A comment a lookup found stored.
void commentFound(const Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    const ActionSession session = lookup.session;
    const Json& record = lookup.entry.record;
    const PostKey key{textOf(record, "module"), textOf(record, "itemId")};
    const Json shown = valueFor(record, "shown");
    keepRecordedVoice(visibleTextOf(record, "recording"), found);
    if (key.module != "feed") return told(commentStored(session, key, countsNow(session, key, shown), found, true));
    // The comment was stored while nobody heard of it: a refresh of the post since may
    // already count it, so its count is the service's, asked now (the count before plus one
    // when it cannot be read).
    lookUpState(session, key.id, [session, key, shown, found, told](const std::optional<Json>& state) {
        std::optional<long long> serviceCount;
        if (state && !isNoValue(valueFor(*state, "commentCount")))
            serviceCount = std::max<long long>(1, integerValue(valueFor(*state, "commentCount")));
        told(commentStored(session, key, countsNow(session, key, shown), found, true, "", serviceCount));
    });
}

// The comment as the person is offered it again (past the bound, or found not taken); a
// voice comment goes again with its recording as the journal kept it.
std::string describeComment(const Entry& entry) {
    if (valueFor(valueFor(entry.record, "wire"), "voice") == true) return store_action::inWords("", "一段语音", "");
    return store_action::inWords("评论“%@”", "一条评论", visibleTextOf(entry.record, "typed"));
}

void commentAgain(const Entry& entry, store_action::Done done) {
    const Json& record = entry.record;
    CommentDraft draft;
    draft.text = visibleTextOf(record, "typed");
    draft.replyId = visibleTextOf(valueFor(record, "wire"), "replyId");
    draft.replyName = visibleTextOf(record, "replyName");
    if (valueFor(valueFor(record, "wire"), "voice") == true) {
        auto kept = store_action::keptFilesOf(entry);
        if (!kept || kept->size() != 1 || kept->front().empty()) return store_action::cannotSendAgain(entry, std::move(done));
        draft.voice = std::move(kept->front());
        draft.duration = static_cast<int>(integerValue(valueFor(valueFor(record, "wire"), "duration")));
        draft.recording = visibleTextOf(record, "recording");
    }
    PostComments::send(textOf(record, "module"), textOf(record, "itemId"), draft, std::move(done));
}

// A comment's delete a lookup found done.
void commentDeleteFound(const Lookup& lookup, std::function<void(Json fields)> told) {
    const Json& record = lookup.entry.record;
    const PostKey key{textOf(record, "module"), textOf(record, "itemId")};
    told(PostStore::shared().commentRemoved(lookup.session, key, countsNow(lookup.session, key, valueFor(record, "shown")),
                                            lookup.entry.item, valueFor(record, "loaded")));
}

}  // namespace

namespace post_actions {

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
                 .applied = &commentFound};
}
// A comment on a post goes as a form (its voice a file of it, kept while its outcome is open);
// one on another item as parameters.
store_action::Offer commentOffer(bool form) {
    return store_action::Offer{.describe = &describeComment, .again = &commentAgain, .keepsFiles = form};
}
const Action comment("posts", "comment", routes::postComment, Proof::NewRow, commentCheck(), {}, commentOffer(true));
const Action commentItem("posts", "comment item", routes::itemComment, Proof::NewRow, commentCheck(), {},
                         commentOffer(false));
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
          .applied = [](const Lookup& l, const Json&, auto told) { commentDeleteFound(l, told); }});

}  // namespace post_actions

void PostComments::send(const std::string& module, const std::string& itemId, const CommentDraft& draft,
                        store_action::Done done) {
    done = post_actions::toldInItsSession(std::move(done));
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
    request.item = post_actions::itemKey(module, itemId);
    // Only what the row shows counts: a post the store holds no row of and the cache has no
    // copy of counts its comment itself.
    const ActionSession session;
    auto& store = PostStore::shared();
    const bool held = store.record(key) || store.record(PostKey{module, itemId, true});
    const Json shown = session.current() && (held || feed) ? shownCounts(store.shown(session, key)) : Json::object();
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
    auto answered = [key, shown, replyName = draft.replyName, recording = draft.recording](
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
        StoreOutcome outcome = store_action::outcome(
            StoreOutcome::Kind::Done, session,
            commentStored(session, key, countsNow(session, key, shown), comment, false, replyName));
        outcome.result = records::textOrEmpty(valueFor(comment, "id"));
        finish(std::move(outcome));
    };
    store_action::send(feed ? post_actions::comment : post_actions::commentItem, std::move(request), answered, done);
}

void PostComments::remove(const std::string& module, const std::string& itemId, const std::string& commentId,
                          store_action::Done done) {
    done = post_actions::toldInItsSession(std::move(done));
    const PostKey key{module, itemId};
    const ActionSession session;
    auto& store = PostStore::shared();
    const Json record = store.shown(session, key);
    // The comments that may move up into the newest ones (and one more, which moves up
    // should one of them be the deleted), no more: those a list of the item's comments
    // holds, newest first.
    const Json next = store.listedComments(key, PostStore::kNewestComments + 1);
    store_action::Request request;
    request.item = commentId;
    request.values = {store_action::signedInUserId(), commentId};
    request.record = {{"module", module}, {"itemId", itemId}, {"shown", shownCounts(record)}, {"loaded", next}};
    // The comment as listed: a comment whose outcome is unknown and that made it is settled
    // by its removal.
    if (auto comment = store.record({commentsModule(module, itemId), commentId})) request.removed = comment->raw;
    // The item's comments the store holds are its whole list when the item's count, as the
    // service gave it, is no more than they are: then an empty read after the delete proves it.
    std::vector<std::string> listed;
    for (const Json* comments : {&next, &post::listOf(record, "comments")})
        for (const Json& comment : *comments)
            if (std::find(listed.begin(), listed.end(), textOf(comment, "id")) == listed.end())
                listed.push_back(textOf(comment, "id"));
    const Json& count = valueFor(record, "commentCount");
    if (!isNoValue(count) && integerValue(count) >= 1 && static_cast<std::size_t>(integerValue(count)) <= listed.size())
        request.heldOthers = store_action::othersListed(request, listed);
    auto answered = [key, record, commentId, next](const ActionSession& session, const ServiceReply& reply,
                                                  store_action::Finish finish) {
        if (!reply.succeeded()) return finish(store_action::refusal(session, reply));
        finish(store_action::outcome(
            StoreOutcome::Kind::Done, session,
            PostStore::shared().commentRemoved(session, key, countsNow(session, key, shownCounts(record)), commentId, next)));
    };
    store_action::send(post_actions::removeComment, std::move(request), answered, done);
}

bool PostComments::deleting(const std::string& commentId) {
    return store_action::onItsWay(post_actions::removeComment, commentId);
}

std::string PostComments::url(const std::string& userId, const std::string& module, const std::string& itemId) {
    return module == "feed" ? routes::postComment.url({userId, itemId}) : routes::itemComment.url({userId, module, itemId});
}

std::string PostComments::deleteUrl(const std::string& userId, const std::string& commentId) {
    return routes::commentDelete.url({userId, commentId});
}

