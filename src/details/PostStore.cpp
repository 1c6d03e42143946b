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
#include "platform/UrlEncoding.h"

#include <algorithm>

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

std::string key(const std::string& action, const std::string& module, const std::string& itemId) {
    return action + " " + module + " " + itemId;
}

}  // namespace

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
    return running_.running(key(action, module, itemId));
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
    return [session, done = std::move(done)](const PostOutcome& outcome) {
        if (session.current()) done(outcome);
    };
}

bool PostStore::sendAction(const std::string& actionKey, const Route& route, std::initializer_list<Json> values,
                           const Json& param, std::function<void(const ActionSession&, const ServiceReply&)> answered,
                           Done done, Lookup lookup, const Json& detail) {
    if (running_.running(actionKey)) return false;
    const ActionSession session;
    // On disk before it goes: a quit before the outcome leaves it to be looked up at the
    // next start (reconcile).
    const std::string journal = ActionJournal::begin("posts", actionKey, actionKey, session.userId(), detail);
    auto sent = sendService(
        route, values, param, {},
        [this, actionKey, journal, session, answered](const ServiceReply& reply) {
            running_.end(actionKey);
            ActionJournal::end(journal);
            answered(session, reply);
        },
        [this, actionKey, journal, session, done, lookup](RequestFailure failure) {
            // The action may have been done: the service is asked, the action never sent again.
            const bool unknown = failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
            if (unknown && lookup) {
                lookup(session, [this, actionKey, journal, failure, done](PostOutcome outcome) {
                    running_.end(actionKey);
                    ActionJournal::end(journal);
                    if (outcome.kind == PostOutcome::Kind::Failed) outcome.failure = failure;
                    if (done) done(outcome);
                });
                return;
            }
            running_.end(actionKey);
            ActionJournal::end(journal);
            PostOutcome outcome;
            outcome.kind = PostOutcome::Kind::Failed;
            outcome.failure = failure;
            if (done) done(outcome);
        });
    if (!sent) {
        ActionJournal::end(journal);
        return false;
    }
    running_.begin(actionKey);
    return true;
}

void PostStore::reconcile(const Json& entry, std::function<void()> finished) {
    const Json detail = valueFor(entry, "detail");
    const std::string action = textOf(detail, "action"), itemId = textOf(detail, "item");
    ActionSession session(textOf(entry, "user"));
    if (action == "vote") {
        auto sent = sendService(
            routes::voteRefresh, {session.userId(), textOf(detail, "vote")}, nullptr, {},
            [this, session, itemId, finished](const ServiceReply& reply) {
                if (const auto vote = voteOfReply(session.userId(), itemId, reply.json()))
                    voteChanged(session, itemId, *vote);
                finished();
            },
            [finished](RequestFailure) { finished(); });
        if (!sent) finished();
        return;
    }
    // Praise and delete of a post: what the service holds of it now. Items of other modules
    // are kept nowhere: every screen that shows one reads it afresh.
    if (textOf(detail, "module") != "feed" || (action != "praise" && action != "delete")) return finished();
    lookUpState(session, itemId, [this, session, action, itemId, finished](const std::optional<Json>& state) {
        if (!state) return finished();
        if (!ServiceReply::fromJson(*state).succeeded()) {
            postGone(session, "feed", itemId);
            return finished();
        }
        if (action == "praise") {
            const bool loved = integerValue(valueFor(*state, "love")) == 1;
            const std::string count = std::to_string(integerValue(valueFor(*state, "likeCount")));
            const Json before = MVTtirraDataBase::selectDynamicWithId(session.userId(), itemId);
            const bool lovedBefore = integerValue(valueFor(before, "love")) == 1;
            const Json praisers = loved == lovedBefore ? post::listOf(before, "likeUsers")
                                                       : praisersAfter(before, loved, session.userId(),
                                                                       MVTAccount::sharedInstance().name().value_or(""));
            praiseChanged(session, "feed", itemId, count, loved, praisers);
        }
        finished();
    });
}

namespace {
// Actions of an earlier run whose outcome it never heard are looked up once their user is
// signed in again.
[[maybe_unused]] const bool reconcilerSet = (ActionJournal::setReconciler("posts", [](const Json& entry, std::function<void()> done) {
    PostStore::shared().reconcile(entry, std::move(done));
}), true);
}  // namespace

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

bool PostStore::praise(const std::string& module, const std::string& itemId, const Json& record, Done done) {
    done = toldInItsSession(std::move(done));
    const bool feed = module == "feed";
    const std::string shownCount = textOf(record, "likeCount");
    const Route& route = feed ? routes::postPraise : routes::itemPraise;
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    const Json before = record;
    auto answered = [this, module, itemId, feed, shownCount, before, done](const ActionSession& session,
                                                                            const ServiceReply& reply) {
        PostOutcome outcome;
        outcome.reply = reply.json();
        if (!reply.succeeded()) {
            outcome.message = reply.message();
            if (outcome.message == kGoneMessage) {
                outcome.kind = PostOutcome::Kind::Gone;
                postGone(session, module, itemId);
            } else if (outcome.message == kAlreadyPraisedMessage) {
                // Praised already: the count shown, at least 1, and the praisers as they are.
                outcome.kind = PostOutcome::Kind::AlreadyDone;
                const std::string count = feedlist::alreadyPraisedCount(shownCount);
                outcome.fields = {{"likeCount", count}, {"love", "1"}};
                if (feed) MVTtirraDataBase::updateDynamicDataWithIDWithLikeCount(session.userId(), itemId, count);
                publish(session, {PostChange::Kind::Praised, module, itemId, outcome.fields});
            } else {
                outcome.kind = PostOutcome::Kind::Refused;
            }
            if (done) done(outcome);
            return;
        }
        const Json& json = reply.json();
        const std::string count = std::to_string(integerValue(valueFor(json, "count")));
        // Lists that only praise are answered without "love": a praise.
        const bool loved = json.is_object() && json.contains("love") ? integerValue(valueFor(json, "love")) == 1 : true;
        const std::string name = MVTAccount::sharedInstance().name().value_or("");
        const Json praisers = praisersAfter(before, loved, session.userId(), name);
        outcome.kind = PostOutcome::Kind::Done;
        outcome.fields = {{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}};
        if (feed)
            MVTtirraDataBase::updateDynamicData(session.userId(), itemId, count, loved ? "1" : "0",
                                                praisers.empty() ? std::string() : praisers.dump());
        publish(session, {PostChange::Kind::Praised, module, itemId, outcome.fields});
        if (done) done(outcome);
    };
    if (!feed) {
        // A lost reply: the item as the service now holds it says whether the praise was
        // taken (an item of another module is only ever praised, never unpraised).
        auto lookup = [this, module, itemId, before](const ActionSession& session, Done told) {
            auto sent = sendService(
                routes::itemMessage, {session.userId(), module, itemId}, nullptr, {},
                [this, session, module, itemId, before, told](const ServiceReply& reply) {
                    PostOutcome outcome;
                    const Json& item = reply.json();
                    const bool lovedBefore = integerValue(valueFor(before, "love")) == 1;
                    if (!item.is_object() || item.empty() || integerValue(valueFor(item, "love")) != 1 || lovedBefore)
                        return told(outcome);
                    const std::string count = std::to_string(integerValue(valueFor(item, "likeCount")));
                    const Json praisers =
                        praisersAfter(before, true, session.userId(), MVTAccount::sharedInstance().name().value_or(""));
                    outcome.kind = PostOutcome::Kind::Done;
                    outcome.fields = {{"likeCount", count}, {"love", "1"}, {"likeUsers", praisers}};
                    publish(session, {PostChange::Kind::Praised, module, itemId, outcome.fields});
                    told(outcome);
                },
                [told](RequestFailure) { told({}); });
            if (!sent) told({});
        };
        return sendAction(key("praise", module, itemId), route, {userId, module, itemId}, nullptr, answered, done,
                          lookup, Json{{"action", "praise"}, {"module", module}, {"item", itemId}});
    }
    // A lost reply: the post's state on the service says whether the praise was taken.
    auto lookup = [this, itemId, before](const ActionSession& session, Done told) {
        lookUpState(session, itemId, [this, session, itemId, before, told](const std::optional<Json>& state) {
            PostOutcome outcome;
            if (!state || !ServiceReply::fromJson(*state).succeeded()) return told(outcome);
            const bool loved = integerValue(valueFor(*state, "love")) == 1;
            if (loved == (textOf(before, "love") == "1" || integerValue(valueFor(before, "love")) == 1))
                return told(outcome);  // as it was: the service did not act
            const std::string count = std::to_string(integerValue(valueFor(*state, "likeCount")));
            const Json praisers =
                praisersAfter(before, loved, session.userId(), MVTAccount::sharedInstance().name().value_or(""));
            outcome.kind = PostOutcome::Kind::Done;
            outcome.fields = {{"likeCount", count}, {"love", loved ? "1" : "0"}, {"likeUsers", praisers}};
            MVTtirraDataBase::updateDynamicData(session.userId(), itemId, count, loved ? "1" : "0",
                                                praisers.empty() ? std::string() : praisers.dump());
            publish(session, {PostChange::Kind::Praised, "feed", itemId, outcome.fields});
            told(outcome);
        });
    };
    return sendAction(key("praise", module, itemId), route, {userId, itemId}, nullptr, answered, done, lookup,
                      Json{{"action", "praise"}, {"module", module}, {"item", itemId}});
}

bool PostStore::deletePost(const Json& record, Done done) {
    done = toldInItsSession(std::move(done));
    const std::string postId = textOf(record, "id");
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    auto answered = [this, record, done](const ActionSession& session, const ServiceReply& reply) {
        PostOutcome outcome;
        outcome.reply = reply.json();
        if (reply.succeeded()) {
            outcome.kind = PostOutcome::Kind::Done;
            postDeleted(session, record);
        } else {
            outcome.kind = PostOutcome::Kind::Refused;
            outcome.message = reply.message();
        }
        if (done) done(outcome);
    };
    // A lost reply: a post the service no longer has was deleted.
    auto lookup = [this, postId, record](const ActionSession& session, Done told) {
        lookUpState(session, postId, [this, session, record, told](const std::optional<Json>& state) {
            PostOutcome outcome;
            if (!state || ServiceReply::fromJson(*state).succeeded()) return told(outcome);
            outcome.kind = PostOutcome::Kind::Done;
            postDeleted(session, record);
            told(outcome);
        });
    };
    return sendAction(key("delete", "feed", postId), routes::postDelete, {userId, postId}, nullptr, answered, done,
                      lookup, Json{{"action", "delete"}, {"module", "feed"}, {"item", postId}});
}

bool PostStore::answerVote(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                           Done done) {
    done = toldInItsSession(std::move(done));
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    auto answered = [this, postId, done](const ActionSession& session, const ServiceReply& reply) {
        voteAnswered(session, postId, reply, done);
    };
    // A lost reply: the vote as the service now counts it, with the user's own answers.
    auto lookup = [this, postId, voteId](const ActionSession& session, Done told) {
        auto sent = sendService(
            routes::voteRefresh, {session.userId(), voteId}, nullptr, {},
            [this, session, postId, told](const ServiceReply& reply) {
                PostOutcome outcome;
                if (const auto vote = voteOfReply(session.userId(), postId, reply.json())) {
                    voteChanged(session, postId, *vote);
                    outcome.fields = {{"vote", *vote}};
                    // Counted: the user's answer is in.
                    if (isVotedBy(*vote)) outcome.kind = PostOutcome::Kind::Done;
                }
                told(outcome);
            },
            [told](RequestFailure) { told({}); });
        if (!sent) told({});
    };
    return sendAction(key("vote", "feed", postId), routes::voteAnswer, {userId, voteId}, Json{{"answerIds", answerIds}},
                      answered, done, lookup, Json{{"action", "vote"}, {"module", "feed"}, {"item", postId}, {"vote", voteId}});
}

bool PostStore::refreshVote(const std::string& postId, const std::string& voteId, Done done) {
    done = toldInItsSession(std::move(done));
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    auto answered = [this, postId, done](const ActionSession& session, const ServiceReply& reply) {
        voteAnswered(session, postId, reply, done);
    };
    return sendAction(key("refresh vote", "feed", postId), routes::voteRefresh, {userId, voteId}, nullptr, answered,
                      done);
}

void PostStore::voteAnswered(const ActionSession& session, const std::string& postId, const ServiceReply& reply,
                             const Done& done) {
    PostOutcome outcome;
    outcome.reply = reply.json();
    const auto vote = voteOfReply(session.userId(), postId, reply.json());
    if (!vote) {
        // A refusal, or an answer without a vote that names itself: the vote as stored stays.
        outcome.kind = PostOutcome::Kind::Refused;
        outcome.message = reply.message();
    } else {
        outcome.kind = PostOutcome::Kind::Done;
        outcome.fields = {{"vote", *vote}};
        voteChanged(session, postId, *vote);
    }
    if (done) done(outcome);
}

namespace {

constexpr std::size_t kNewestComments = 3;
constexpr double kPostCommentTimeout = 30;
constexpr double kOtherCommentTimeout = 15;

// A comment of another module as the service answers it, as the lists show it.
Json otherModuleComment(const Json& comment) {
    return {{"content", valueFor(comment, "message")}, {"createDate", valueFor(comment, "dateline")},
            {"module", valueFor(comment, "moduleType")}, {"moduleId", valueFor(comment, "moduleTypeId")},
            {"id", valueFor(comment, "id")},           {"name", valueFor(comment, "name")},
            {"uid", valueFor(comment, "uid")}};
}

}  // namespace

Json PostStore::commentAdded(const ActionSession& session, const std::string& module, const std::string& itemId,
                             const Json& shown, const Json& row) {
    // The item as shown, else the user's cached copy of a post; without either, its count is
    // unknown here and every list counts the comment itself.
    Json record = shown;
    if (!record.contains("commentCount") && module == "feed") {
        const Json cached = MVTtirraDataBase::selectDynamicWithId(session.userId(), itemId);
        if (cached.is_object()) record = cached;
    }
    if (!record.contains("commentCount")) {
        publish(session, {PostChange::Kind::Commented, module, itemId, Json{{"comment", row}}});
        return Json{{"comment", row}};
    }
    const long long count = std::max<long long>(0, integerValue(valueFor(record, "commentCount"))) + 1;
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

bool PostStore::comment(const std::string& module, const std::string& itemId, const Json& record,
                        const CommentDraft& draft, Done done) {
    done = toldInItsSession(std::move(done));
    const bool feed = module == "feed";
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    const std::string role = MVTAccount::sharedInstance().role().value_or("");
    const std::string actionKey = key("comment", module, itemId);
    if (running_.running(actionKey)) return false;
    const ActionSession session;
    // The comment as the reply gives it, or (`listed`) as the item's comments list it.
    auto stored = [this, module, itemId, record, session, done, role, feed](const Json& comment, bool listed) {
        Json row = feed || listed ? comment : otherModuleComment(comment);
        if (feed) row["role"] = role;
        PostOutcome outcome;
        outcome.kind = PostOutcome::Kind::Done;
        outcome.fields = commentAdded(session, module, itemId, record, row);
        if (done) done(outcome);
    };
    auto answered = [this, actionKey, done, stored, module, itemId, session](const ServiceReply& reply) {
        running_.end(actionKey);
        if (!reply.json().is_object() || !reply.succeeded()) {
            PostOutcome outcome;
            outcome.kind = PostOutcome::Kind::Refused;
            outcome.reply = reply.json();
            outcome.message = reply.json().is_object() ? reply.message() : std::string();
            if (done) done(outcome);
            return;
        }
        const Json& comment = valueFor(reply.json(), "comment");
        if (comment.is_object()) return stored(comment, false);
        // Stored, says the service, without the comment itself: the count is known, the row
        // comes with the next reading of the comments.
        PostOutcome outcome;
        outcome.kind = PostOutcome::Kind::Done;
        outcome.reply = reply.json();
        if (done) done(outcome);
    };
    // A lost reply: the comment is looked for among the newest on the service.
    const std::string text = draft.text.empty() ? std::string() : escapeTypedText(draft.text);
    const bool voice = !draft.voice.empty();
    auto failed = [this, actionKey, done, stored, module, itemId, session, text, voice, record](RequestFailure failure) {
        auto notHeard = [this, actionKey, done, failure] {
            running_.end(actionKey);
            PostOutcome outcome;
            outcome.failure = failure;
            if (done) done(outcome);
        };
        const bool unknown = failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
        if (!unknown) return notHeard();
        auto sent = sendService(
            routes::itemComments, {module, itemId}, Json{{"limit", "15"}}, {},
            [this, actionKey, stored, notHeard, session, text, voice, record](const ServiceReply& reply) {
                const Json& known = post::listOf(record, "comments");
                if (reply.json().is_array())
                    for (const auto& comment : reply.json()) {
                        if (Person::fromJson(comment).uid != session.userId()) continue;
                        if (post::indexWithId(known, textOf(comment, "id")) >= 0) continue;
                        const bool same = voice ? !post::listOf(comment, "attachmentList").empty()
                                                : textOf(comment, "content") == text;
                        if (!same) continue;
                        running_.end(actionKey);
                        return stored(comment, true);
                    }
                notHeard();
            },
            [notHeard](RequestFailure) { notHeard(); });
        if (!sent) notHeard();
    };
    ServiceRequest sent;
    if (feed) {
        SendOptions options;
        options.timeout = kPostCommentTimeout;
        const std::string device = MVTPublicMethod::currentDevicemodel();
        // The voice (or the text), then the reply's id: the service reads the parts in this order.
        options.multipart = [draft, text, device](platform::HttpMultipartForm& form) {
            if (!draft.voice.empty()) {
                form.appendPart("audio", "来自" + platform::percentEscape(device) + "的音频.amr",
                                "application/octet-stream", draft.voice);
                form.appendPart("duration", std::to_string(draft.duration));
            } else {
                form.appendPart("msg", text);
            }
            if (!draft.replyId.empty()) form.appendPart("replyId", draft.replyId);
        };
        sent = sendService(routes::postComment, {userId, itemId}, nullptr, options, answered, failed);
    } else {
        SendOptions options;
        options.timeout = kOtherCommentTimeout;
        Json parameters = {{"msg", text}};
        if (!draft.replyId.empty()) parameters["replyId"] = draft.replyId;
        sent = sendService(routes::itemComment, {userId, module, itemId}, parameters, options, answered, failed);
    }
    if (!sent) return false;
    running_.begin(actionKey);
    return true;
}

bool PostStore::deleteComment(const std::string& module, const std::string& itemId, const Json& record,
                              const std::string& commentId, Done done, const Json& loaded) {
    done = toldInItsSession(std::move(done));
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    auto answered = [this, module, itemId, record, commentId, loaded, done](const ActionSession& session,
                                                                             const ServiceReply& reply) {
        PostOutcome outcome;
        outcome.reply = reply.json();
        if (!reply.succeeded()) {
            outcome.kind = PostOutcome::Kind::Refused;
            outcome.message = reply.message();
        } else {
            outcome.kind = PostOutcome::Kind::Done;
            outcome.fields = commentRemoved(session, module, itemId, record, commentId, loaded);
        }
        if (done) done(outcome);
    };
    // A lost reply: gone from the item's comments on the service, it was deleted.
    auto lookup = [this, module, itemId, record, commentId, loaded](const ActionSession& session, Done told) {
        auto sent = sendService(
            routes::itemComments, {module, itemId}, Json{{"limit", "50"}}, {},
            [this, session, module, itemId, record, commentId, loaded, told](const ServiceReply& reply) {
                PostOutcome outcome;
                if (reply.json().is_array() && post::indexWithId(reply.json(), commentId) < 0) {
                    outcome.kind = PostOutcome::Kind::Done;
                    outcome.fields = commentRemoved(session, module, itemId, record, commentId, loaded);
                }
                told(outcome);
            },
            [told](RequestFailure) { told({}); });
        if (!sent) told({});
    };
    return sendAction(key("delete comment", module, commentId), routes::commentDelete, {userId, commentId}, nullptr,
                      answered, done, lookup);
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
