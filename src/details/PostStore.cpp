#include "details/PostStore.h"

#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"

#include <algorithm>
#include <chrono>

using namespace platform;

namespace {

constexpr const char* kGoneMessage = "该内容已被删除";
constexpr const char* kAlreadyPraisedMessage = "已经赞过了，不能再赞了";

// A vote that shows its results to the user: the user has voted.
bool isVotedBy(const Json& vote) { return integerValue(valueFor(vote, "showResult")) != 0; }

// The vote a reply brings for a cached post: a field the reply gives no value keeps the
// cached vote's (see post::voteOfReply).
std::optional<Json> voteOfReply(const std::string& userId, const std::string& postId, const Json& reply) {
    return post::voteOfReply(reply, valueFor(MVTtirraDataBase::selectDynamicWithId(userId, postId), "vote"));
}

// The item an action on `itemId` of `module` is on, in the journal and in flight.
std::string itemKey(const std::string& module, const std::string& itemId) { return module + "/" + itemId; }

// Whether a record shows the user's praise.
bool lovedIn(const Json& record) { return textOf(record, "love") == "1" || integerValue(valueFor(record, "love")) == 1; }

constexpr std::size_t kNewestComments = 3;
constexpr double kPostCommentTimeout = 30;
constexpr double kOtherCommentTimeout = 15;
// The comments a lookup reads: a page of the item's comments, newest first.
constexpr int kCommentPage = 15;
// The comments a delete's lookup reads a page, to find the comment or the list's end.
constexpr int kCommentDeletePage = 50;

// The user's own posts, newest first, as a lookup reads them.
store_action::ListQuery ownPostsOf(const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::feedList;
    query.values = {userId};
    query.param = {{"filter", "user:me"}};
    return query;
}

constexpr double kForwardTimeout = 30;

store_action::ListQuery commentsOf(const std::string& module, const std::string& itemId) {
    store_action::ListQuery query;
    query.route = &routes::itemComments;
    query.values = {module, itemId};
    query.limit = kCommentPage;
    return query;
}

}  // namespace


namespace post_actions {

using store_action::Action;
const Action praise("posts", "praise", routes::postPraise,
                    [](const store_action::Lookup& l, store_action::Finish f) { PostStore::shared().lookUpPraise(l, f); });
const Action praiseItem("posts", "praise item", routes::itemPraise,
                        [](const store_action::Lookup& l, store_action::Finish f) { PostStore::shared().lookUpPraise(l, f); });
const Action remove("posts", "delete", routes::postDelete,
                    [](const store_action::Lookup& l, store_action::Finish f) { PostStore::shared().lookUpDelete(l, f); });
const Action vote("posts", "vote", routes::voteAnswer,
                  [](const store_action::Lookup& l, store_action::Finish f) { PostStore::shared().lookUpVote(l, f); });
// A comment's lookup reads the item's newest comments: their newest id before the send is
// its baseline.
const Action comment(
    "posts", "comment", routes::postComment,
    [](const store_action::Lookup& l, store_action::Finish f) { PostStore::shared().lookUpComment(l, f); },
    [](const ActionSession&, const store_action::Entry& entry, std::function<void(Json)> told) {
        store_action::newestId(commentsOf(textOf(entry.record, "module"), textOf(entry.record, "itemId")), told);
    });
const Action commentItem(
    "posts", "comment item", routes::itemComment,
    [](const store_action::Lookup& l, store_action::Finish f) { PostStore::shared().lookUpComment(l, f); },
    [](const ActionSession&, const store_action::Entry& entry, std::function<void(Json)> told) {
        store_action::newestId(commentsOf(textOf(entry.record, "module"), textOf(entry.record, "itemId")), told);
    });
const Action removeComment("posts", "delete comment", routes::commentDelete,
                           [](const store_action::Lookup& l, store_action::Finish f) {
                               PostStore::shared().lookUpCommentDelete(l, f);
                           });

// A forward's lookup reads the user's own posts: their newest id before the send is its
// baseline.
const Action forward(
    "posts", "forward", routes::postForward,
    [](const store_action::Lookup& l, store_action::Finish f) { PostStore::shared().lookUpForward(l, f); },
    [](const ActionSession& session, const store_action::Entry&, std::function<void(Json)> told) {
        store_action::newestId(ownPostsOf(session.userId()), told);
    });

}  // namespace post_actions

void PostChange::applyTo(Json& record) const {
    if (!record.is_object() || !fields.is_object()) return;
    if (kind != Kind::Praised && kind != Kind::Voted && kind != Kind::Commented) return;
    for (const auto& [name, value] : fields.items()) record[name] = value;
}

PostStore& PostStore::shared() {
    static PostStore store;
    return store;
}

bool PostStore::running(const std::string& action, const std::string& itemId, const std::string& module) const {
    if (action == "praise")
        return store_action::onItsWay(module == "feed" ? post_actions::praise : post_actions::praiseItem,
                                      itemKey(module, itemId));
    if (action == "delete") return store_action::onItsWay(post_actions::remove, itemId);
    if (action == "vote") return store_action::onItsWay(post_actions::vote, itemId);
    return false;
}

void PostStore::publish(const ActionSession& session, PostChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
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

void PostStore::lookUpState(const ActionSession& session, const std::string& postId,
                            std::function<void(const std::optional<Json>& state)> told) {
    auto sent = sendService(
        routes::postState, {session.userId(), postId}, nullptr, {},
        [told](const ServiceReply& reply) { told(reply.json().is_object() ? std::optional<Json>(reply.json()) : std::nullopt); },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

Json PostStore::praisersAfter(const Json& record, bool loved, const std::string& userId, const std::string& name) {
    Json praisers = post::listOf(record, "likeUsers");
    if (loved) {
        praisers.insert(praisers.begin(), Json{{"name", name}, {"uid", userId}});
        return praisers;
    }
    return praisers.empty() ? praisers : feedlist::withoutOwnPraise(praisers, userId, name);
}

// ---- Praise -------------------------------------------------------------------------------

void PostStore::praise(const std::string& module, const std::string& itemId, const Json& record, Done done) {
    done = toldInItsSession(std::move(done));
    const bool feed = module == "feed";
    const std::string shownCount = textOf(record, "likeCount");
    const Json before = record;
    store_action::Request request;
    request.item = itemKey(module, itemId);
    const std::string userId = store_action::signedInUserId();
    request.values = feed ? std::vector<Json>{userId, itemId} : std::vector<Json>{userId, module, itemId};
    // A toggle: the state it turned, as shown before the tap.
    request.record = {{"module", module},
                      {"itemId", itemId},
                      {"before",
                       {{"love", lovedIn(record) ? "1" : "0"},
                        {"likeCount", valueFor(record, "likeCount")},
                        {"likeUsers", post::listOf(record, "likeUsers")}}}};
    auto answered = [this, module, itemId, feed, shownCount, before](const ActionSession& session,
                                                                      const ServiceReply& reply,
                                                                      store_action::Finish finish) {
        if (!reply.succeeded()) {
            StoreOutcome outcome = store_action::refusal(session, reply);
            if (outcome.message == kGoneMessage) {
                outcome.gone = true;
                postGone(session, module, itemId);
            } else if (outcome.message == kAlreadyPraisedMessage) {
                // Praised already: the count shown, at least 1, and the praisers as they are.
                outcome.kind = StoreOutcome::Kind::Done;
                outcome.already = true;
                const std::string count = feedlist::alreadyPraisedCount(shownCount);
                outcome.fields = {{"likeCount", count}, {"love", "1"}};
                if (feed) MVTtirraDataBase::updateDynamicDataWithIDWithLikeCount(session.userId(), itemId, count);
                publish(session, {PostChange::Kind::Praised, module, itemId, outcome.fields});
            }
            return finish(std::move(outcome));
        }
        const Json& json = reply.json();
        const std::string count = std::to_string(integerValue(valueFor(json, "count")));
        // Lists that only praise are answered without "love": a praise.
        const bool loved = json.is_object() && json.contains("love") ? integerValue(valueFor(json, "love")) == 1 : true;
        const Json praisers = praisersAfter(before, loved, session.userId(), MVTAccount::sharedInstance().name().value_or(""));
        praiseChanged(session, module, itemId, count, loved, praisers);
        finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                     {{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}}));
    };
    store_action::send(feed ? post_actions::praise : post_actions::praiseItem, std::move(request), answered, done);
}

void PostStore::lookUpPraise(const store_action::Lookup& lookup, store_action::Finish finish) {
    const ActionSession session = lookup.session;
    const std::string module = textOf(lookup.entry.record, "module");
    const std::string itemId = textOf(lookup.entry.record, "itemId");
    const Json before = valueFor(lookup.entry.record, "before");
    const bool lovedBefore = lovedIn(before);
    // The state the service holds now against the state before: turned, the praise was
    // taken; as it was, the service did not act.
    auto judge = [this, session, module, itemId, before, lovedBefore, overtaken = lookup.overtaken,
                  finish](bool loved, const std::string& count) {
        if (loved == lovedBefore) return finish(store_action::notTaken(session));
        const Json praisers = praisersAfter(before, loved, session.userId(), MVTAccount::sharedInstance().name().value_or(""));
        if (!overtaken()) praiseChanged(session, module, itemId, count, loved, praisers);
        finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                     {{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}}));
    };
    if (module == "feed") {
        return lookUpState(session, itemId, [this, session, itemId, judge, overtaken = lookup.overtaken,
                                             finish](const std::optional<Json>& state) {
            const ServiceReply reply = ServiceReply::fromJson(state.value_or(Json()));
            if (reply.refused()) {
                // The post is gone from the service.
                if (!overtaken()) postGone(session, "feed", itemId);
                StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Refused, session);
                outcome.gone = true;
                return finish(std::move(outcome));
            }
            if (!reply.succeeded() || !state->contains("love")) return finish(store_action::unknown(session));
            judge(integerValue(valueFor(*state, "love")) == 1,
                  std::to_string(integerValue(valueFor(*state, "likeCount"))));
        });
    }
    // An item of another module as the service holds it now.
    store_action::read(routes::itemMessage, {session.userId(), module, itemId}, nullptr,
                       [session, judge, finish](const Json* item) {
                           if (!item || !item->is_object() || !item->contains("love"))
                               return finish(store_action::unknown(session));
                           judge(integerValue(valueFor(*item, "love")) == 1,
                                 std::to_string(integerValue(valueFor(*item, "likeCount"))));
                       });
}

// ---- Delete --------------------------------------------------------------------------------

void PostStore::deletePost(const Json& record, Done done) {
    done = toldInItsSession(std::move(done));
    const std::string postId = textOf(record, "id");
    store_action::Request request;
    request.item = postId;
    request.values = {store_action::signedInUserId(), postId};
    request.record = {{"post", record}};
    auto answered = [this, record](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        if (!reply.succeeded()) return finish(store_action::refusal(session, reply));
        postDeleted(session, record);
        finish(store_action::outcome(StoreOutcome::Kind::Done, session));
    };
    store_action::send(post_actions::remove, std::move(request), answered, done);
}

void PostStore::lookUpDelete(const store_action::Lookup& lookup, store_action::Finish finish) {
    const ActionSession session = lookup.session;
    const Json record = valueFor(lookup.entry.record, "post");
    lookUpState(session, lookup.entry.item, [this, session, record, overtaken = lookup.overtaken,
                                             finish](const std::optional<Json>& state) {
        const ServiceReply reply = ServiceReply::fromJson(state.value_or(Json()));
        // Only a well-formed answer tells: the service says it has no such post, or shows it.
        if (reply.succeeded()) return finish(store_action::notTaken(session));
        if (!reply.refused()) return finish(store_action::unknown(session));
        if (!overtaken()) postDeleted(session, record);
        finish(store_action::outcome(StoreOutcome::Kind::Done, session));
    });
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
    auto answered = [this, postId](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        voteAnswered(session, postId, reply, finish);
    };
    store_action::send(post_actions::vote, std::move(request), answered, done);
}

void PostStore::lookUpVote(const store_action::Lookup& lookup, store_action::Finish finish) {
    const ActionSession session = lookup.session;
    const std::string postId = lookup.entry.item;
    store_action::read(routes::voteRefresh, {session.userId(), textOf(lookup.entry.record, "voteId")}, nullptr,
                       [this, session, postId, overtaken = lookup.overtaken, finish](const Json* reply) {
                           const auto vote = reply ? voteOfReply(session.userId(), postId, *reply) : std::nullopt;
                           if (!vote) return finish(store_action::unknown(session));
                           // Counted with the user's answer: it was taken.
                           if (!isVotedBy(*vote)) return finish(store_action::notTaken(session));
                           if (!overtaken()) voteChanged(session, postId, *vote);
                           finish(store_action::outcome(StoreOutcome::Kind::Done, session, {{"vote", *vote}}));
                       });
}

void PostStore::refreshVote(const std::string& postId, const std::string& voteId, Done done) {
    done = toldInItsSession(std::move(done));
    const ActionSession session;
    auto finish = [done](StoreOutcome outcome) {
        if (done) done(outcome);
    };
    // A read: sent again by the link when its reply is lost, never journaled.
    auto sent = sendService(
        routes::voteRefresh, {session.userId(), voteId}, nullptr, {},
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

void PostStore::voteAnswered(const ActionSession& session, const std::string& postId, const ServiceReply& reply,
                             const store_action::Finish& finish) {
    const auto vote = voteOfReply(session.userId(), postId, reply.json());
    // A refusal, or an answer without a vote that names itself: the vote as stored stays.
    if (!vote) return finish(store_action::refusal(session, reply));
    voteChanged(session, postId, *vote);
    StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session, {{"vote", *vote}});
    outcome.reply = reply.json();
    finish(std::move(outcome));
}

// ---- Comments ------------------------------------------------------------------------------

namespace {

// A comment of another module as the service answers it, as the lists show it.
Json otherModuleComment(const Json& comment) {
    return {{"content", valueFor(comment, "message")}, {"createDate", valueFor(comment, "dateline")},
            {"module", valueFor(comment, "moduleType")}, {"moduleId", valueFor(comment, "moduleTypeId")},
            {"id", valueFor(comment, "id")},           {"name", valueFor(comment, "name")},
            {"uid", valueFor(comment, "uid")}};
}

}  // namespace

Json PostStore::commentAdded(const ActionSession& session, const std::string& module, const std::string& itemId,
                             const Json& shown, const Json& row, const std::optional<long long>& counted) {
    // The item as shown, else the user's cached copy of a post; without either, its count is
    // unknown here and every list counts the comment itself.
    Json record = shown;
    if (!record.contains("commentCount") && module == "feed") {
        const Json cached = MVTtirraDataBase::selectDynamicWithId(session.userId(), itemId);
        if (cached.is_object()) record = cached;
    }
    if (!record.contains("commentCount") && !counted) {
        publish(session, {PostChange::Kind::Commented, module, itemId, Json{{"comment", row}}});
        return Json{{"comment", row}};
    }
    const long long count =
        counted ? *counted : std::max<long long>(0, integerValue(valueFor(record, "commentCount"))) + 1;
    Json newest = Json::array({row});
    for (const auto& comment : post::listOf(record, "comments"))
        if (newest.size() < kNewestComments && !post::hasId(comment, textOf(row, "id"))) newest.push_back(comment);
    const bool feed = module == "feed";
    commentsChanged(session, module, itemId, std::to_string(count), feed ? newest : Json());
    Json fields{{"commentCount", std::to_string(count)}, {"comment", row}};
    if (feed) fields["comments"] = newest;
    return fields;
}

Json PostStore::commentRemoved(const ActionSession& session, const std::string& module, const std::string& itemId,
                               const Json& record, const std::string& commentId, const Json& loaded) {
    const long long count = std::max<long long>(0, integerValue(valueFor(record, "commentCount")) - 1);
    const Json& listed = post::listOf(record, "comments");
    // The newest comments change only when the deleted one was among them; the next one
    // loaded, if any, moves up into them.
    Json newest = nullptr;
    if (post::indexWithId(listed, commentId) >= 0) {
        newest = Json::array();
        const Json& from = loaded.is_array() && loaded.size() > listed.size() ? loaded : listed;
        for (const auto& comment : from)
            if (newest.size() < kNewestComments && !post::hasId(comment, commentId)) newest.push_back(comment);
    }
    const bool feed = module == "feed";
    commentsChanged(session, module, itemId, std::to_string(count), feed ? newest : Json());
    Json fields{{"commentCount", std::to_string(count)}, {"deleted", commentId}};
    if (feed && newest.is_array()) fields["comments"] = newest;
    return fields;
}

Json PostStore::commentStored(const ActionSession& session, const std::string& module, const std::string& itemId,
                              const Json& record, const Json& comment, bool listed,
                              const std::optional<long long>& counted) {
    const bool feed = module == "feed";
    Json row = feed || listed ? comment : otherModuleComment(comment);
    if (feed) row["role"] = MVTAccount::sharedInstance().role().value_or("");
    return commentAdded(session, module, itemId, record, row, counted);
}

namespace {

// What a record of an item keeps for the count once a comment is added: its count and
// newest comments, nothing more.
Json shownCounts(const Json& record) {
    Json shown = Json::object();
    if (record.is_object() && record.contains("commentCount")) shown["commentCount"] = record["commentCount"];
    if (record.is_object() && record.contains("comments")) shown["comments"] = post::listOf(record, "comments");
    return shown;
}

}  // namespace

void PostStore::comment(const std::string& module, const std::string& itemId, const Json& record,
                        const CommentDraft& draft, Done done) {
    done = toldInItsSession(std::move(done));
    const bool feed = module == "feed";
    const std::string userId = store_action::signedInUserId();
    // The text as it goes on the wire, and as the service keeps it.
    const std::string text = draft.text.empty() ? std::string() : escapeTypedText(draft.text);
    const bool voice = !draft.voice.empty();
    store_action::Request request;
    request.item = itemKey(module, itemId) + "/" + (draft.id.empty() ? store_action::newDraftId() : draft.id);
    const Json shown = shownCounts(record);
    request.record = {{"module", module},
                      {"itemId", itemId},
                      {"shown", shown},
                      {"wire", {{"text", voice ? std::string() : text}, {"voice", voice}, {"duration", draft.duration},
                                {"replyId", draft.replyId}}}};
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
    auto answered = [this, module, itemId, shown](const ActionSession& session, const ServiceReply& reply,
                                                  store_action::Finish finish) {
        if (!reply.json().is_object() || !reply.succeeded()) {
            StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Refused, session);
            outcome.reply = reply.json();
            outcome.message = reply.json().is_object() ? reply.message() : std::string();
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
        finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                     commentStored(session, module, itemId, shown, comment, false)));
    };
    store_action::send(feed ? post_actions::comment : post_actions::commentItem, std::move(request), answered, done);
}

void PostStore::lookUpComment(const store_action::Lookup& lookup, store_action::Finish finish) {
    const ActionSession session = lookup.session;
    const Json& record = lookup.entry.record;
    const std::string module = textOf(record, "module"), itemId = textOf(record, "itemId");
    const Json shown = valueFor(record, "shown");
    const Json wire = lookup.entry.wire();
    const bool voice = valueFor(wire, "voice") == true;
    const std::string text = textOf(wire, "text");
    // The user's comment newer than the newest before the send, with what was sent: the
    // same text as it went on the wire, or a voice.
    auto matches = [session, voice, text](const Json& comment) {
        if (Person::fromJson(comment).uid != session.userId()) return false;
        if (voice) return !post::listOf(comment, "attachmentList").empty();
        return post::listOf(comment, "attachmentList").empty() && textOf(comment, "content") == text;
    };
    store_action::findNewer(commentsOf(module, itemId), lookup.entry.baseline(), matches,
                            [this, session, module, itemId, shown, overtaken = lookup.overtaken,
                             finish](const store_action::Found& found) {
                                if (found.kind != StoreOutcome::Kind::Done) {
                                    return finish(found.kind == StoreOutcome::Kind::NotSent
                                                      ? store_action::notTaken(session)
                                                      : store_action::unknown(session));
                                }
                                if (overtaken() || module != "feed") {
                                    Json fields = overtaken() ? Json{{"comment", found.row}}
                                                              : commentStored(session, module, itemId, shown, found.row, true);
                                    return finish(store_action::outcome(StoreOutcome::Kind::Done, session, std::move(fields)));
                                }
                                // The comment was stored while nobody heard of it: a refresh of the
                                // post since may already count it, so its count is the service's,
                                // asked now (the count before plus one when it cannot be read).
                                lookUpState(session, itemId,
                                            [this, session, module, itemId, shown, row = found.row, overtaken,
                                             finish](const std::optional<Json>& state) {
                                                std::optional<long long> counted;
                                                if (state && !isNoValue(valueFor(*state, "commentCount")))
                                                    counted = std::max<long long>(
                                                        1, integerValue(valueFor(*state, "commentCount")));
                                                Json fields = overtaken() ? Json{{"comment", row}}
                                                                          : commentStored(session, module, itemId, shown,
                                                                                          row, true, counted);
                                                finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                                                             std::move(fields)));
                                            });
                            });
}

void PostStore::deleteComment(const std::string& module, const std::string& itemId, const Json& record,
                              const std::string& commentId, Done done, const Json& loaded) {
    done = toldInItsSession(std::move(done));
    // The comments that may move up into the newest ones, no more.
    Json next = Json::array();
    if (loaded.is_array())
        for (const auto& comment : loaded)
            if (next.size() <= kNewestComments) next.push_back(comment);
    store_action::Request request;
    request.item = commentId;
    request.values = {store_action::signedInUserId(), commentId};
    request.record = {{"module", module}, {"itemId", itemId}, {"shown", shownCounts(record)}, {"loaded", next}};
    auto answered = [this, module, itemId, record, commentId, next](const ActionSession& session,
                                                                    const ServiceReply& reply,
                                                                    store_action::Finish finish) {
        if (!reply.succeeded()) return finish(store_action::refusal(session, reply));
        finish(store_action::outcome(StoreOutcome::Kind::Done, session,
                                     commentRemoved(session, module, itemId, record, commentId, next)));
    };
    store_action::send(post_actions::removeComment, std::move(request), answered, done);
}

void PostStore::lookUpCommentDelete(const store_action::Lookup& lookup, store_action::Finish finish) {
    const ActionSession session = lookup.session;
    const Json& record = lookup.entry.record;
    const std::string module = textOf(record, "module"), itemId = textOf(record, "itemId");
    const std::string commentId = lookup.entry.item;
    const Json shown = valueFor(record, "shown"), loaded = valueFor(record, "loaded");
    // The item's comments to their end: still there, the service did not delete it.
    store_action::ListQuery query = commentsOf(module, itemId);
    query.limit = kCommentDeletePage;
    store_action::findInPages(query, [commentId](const Json& comment) { return post::hasId(comment, commentId); },
                            [this, session, module, itemId, shown, loaded, commentId, overtaken = lookup.overtaken,
                             finish](bool read, const Json* row) {
                                if (!read) return finish(store_action::unknown(session));
                                if (row) return finish(store_action::notTaken(session));
                                Json fields = overtaken() ? Json::object()
                                                          : commentRemoved(session, module, itemId, shown, commentId, loaded);
                                finish(store_action::outcome(StoreOutcome::Kind::Done, session, std::move(fields)));
                            });
}

void PostStore::keepPage(const ActionSession& session, const Json& posts) {
    // The page shows at once; its caching waits for the writer, so a slow disk never holds
    // up the frame.
    MVTtirraDataBase::writeLater([posts, uid = session.userId()] { MVTtirraDataBase::insertDynamicWithArr(posts, uid); });
}

Json PostStore::keepRefresh(const ActionSession& session, const Json& posts, bool replaces) {
    if (replaces) MVTtirraDataBase::deleteDynamicWith(session.userId());
    MVTtirraDataBase::insertDynamicWithArr(posts, session.userId());
    return MVTtirraDataBase::selectDynamicData(session.userId(), 0);
}

void PostStore::keepCounts(const ActionSession& session, const Json& post) {
    const std::string id = textOf(post, "id");
    const auto jsonOrEmpty = [](const Json& value) { return value.empty() ? std::string() : value.dump(); };
    MVTtirraDataBase::updateDynamicData(session.userId(), id, textOf(post, "likeCount"), textOf(post, "love"),
                                        jsonOrEmpty(valueFor(post, "likeUsers")));
    MVTtirraDataBase::updateDynamicData(session.userId(), id, jsonOrEmpty(valueFor(post, "comments")),
                                        textOf(post, "commentCount"));
}

void PostStore::commentsChanged(const ActionSession& session, const std::string& module, const std::string& itemId,
                                const std::string& count, const Json& newest) {
    Json fields{{"commentCount", count}};
    if (module == "feed") {
        if (newest.is_array()) MVTtirraDataBase::updateDynamicData(session.userId(), itemId, newest.dump(), count);
        else MVTtirraDataBase::updateDynamicDataWithIDWithcommentCount(session.userId(), itemId, count);
    }
    if (newest.is_array()) fields["comments"] = newest;
    publish(session, {PostChange::Kind::Commented, module, itemId, fields});
}

void PostStore::praiseChanged(const ActionSession& session, const std::string& module, const std::string& itemId,
                              const std::string& count, bool loved, const Json& praisers) {
    if (module == "feed")
        MVTtirraDataBase::updateDynamicData(session.userId(), itemId, count, loved ? "1" : "0",
                                            praisers.empty() ? std::string() : praisers.dump());
    publish(session, {PostChange::Kind::Praised, module, itemId,
                      Json{{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}}});
}

void PostStore::voteChanged(const ActionSession& session, const std::string& postId, const Json& vote) {
    MVTtirraDataBase::updateDynamicData(session.userId(), postId, vote);
    publish(session, {PostChange::Kind::Voted, "feed", postId, Json{{"vote", vote}}});
}

void PostStore::postGone(const ActionSession& session, const std::string& module, const std::string& itemId) {
    if (module == "feed") MVTtirraDataBase::deleteDynamicWith(session.userId(), itemId);
    publish(session, {PostChange::Kind::Gone, module, itemId, Json::object()});
}

void PostStore::postDeleted(const ActionSession& session, const Json& record) {
    const std::string postId = textOf(record, "id");
    MVTtirraDataBase::deleteDynamicWith(session.userId(), postId);
    if (!session.current()) return;
    changes_.publish({PostChange::Kind::Deleted, "feed", postId, record});
    // The circles' lists hear of it by the notifications they have always had.
    auto& centre = NotificationCenter::defaultCenter();
    centre.postNotification("synchronousDeleteFormSquare", Json(record));
    centre.postNotification("synchronousDeleteFormHome", Json(record));
}

// ---- Forwarding ----------------------------------------------------------------------------

void PostStore::forward(const Json& record, const std::string& message, const std::string& permission,
                        const std::string& draftId, Done done) {
    done = toldInItsSession(std::move(done));
    const std::string text = escapeTypedText(message);
    store_action::Request request;
    request.item = draftId.empty() ? store_action::newDraftId() : draftId;
    request.values = {store_action::signedInUserId(), valueFor(record, "id")};
    request.options.timeout = kForwardTimeout;
    request.options.multipart = [text, permission](platform::HttpMultipartForm& form) {
        form.appendPart("message", text);
        form.appendPart("permission", permission);
    };
    // The forward shows in the user's circle as a post of its own: its words as sent, its
    // audience and what it forwards.
    request.record = {{"wire", {{"message", text}, {"permission", permission}, {"post", valueFor(record, "id")},
                                {"sharedContent", valueFor(record, "content")}}}};
    auto answered = [](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
        if (!reply.isObject() || !reply.succeeded()) return finish(store_action::refusal(session, reply));
        StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session);
        told.reply = reply.json();
        finish(told);
    };
    store_action::send(post_actions::forward, std::move(request), answered, done);
}

void PostStore::lookUpForward(const store_action::Lookup& lookup, store_action::Finish finish) {
    const Json wire = lookup.entry.wire();
    const std::string userId = lookup.session.userId();
    auto matches = [wire, userId](const Json& row) {
        if (Person::fromJson(row).uid != userId || textOf(row, "type") != "share") return false;
        if (textOf(row, "content") != textOf(wire, "message")) return false;
        if (!isNoValue(valueFor(row, "perm")) && textOf(row, "perm") != textOf(wire, "permission")) return false;
        const Json& shared = valueFor(row, "share");
        return isNoValue(valueFor(shared, "content")) || textOf(shared, "content") == textOf(wire, "sharedContent");
    };
    store_action::findNewer(ownPostsOf(userId), lookup.entry.baseline(), matches,
                            [lookup, finish](const store_action::Found& found) {
                                if (found.kind == StoreOutcome::Kind::NotSent)
                                    return finish(store_action::notTaken(lookup.session));
                                if (found.kind != StoreOutcome::Kind::Done)
                                    return finish(store_action::unknown(lookup.session));
                                finish(store_action::outcome(StoreOutcome::Kind::Done, lookup.session));
                            });
}
