#include "composer/PostQueue.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "core/InternationalControl.h"

#include "platform/Clock.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cstdio>
#include <set>

using Json = nlohmann::json;
using namespace platform;

namespace {

constexpr const char* kQueuedPost = "post";
constexpr const char* kOctetStream = "application/octet-stream";
// The stored entry's mark, kept by earlier versions, that a send of it began: such an entry
// may have reached the service and is looked up before it goes.
constexpr const char* kSendBegan = "sendBegan";
// The author's posts a lookup reads, newest first.
constexpr int kOwnPostsPage = 15;

// The text under the key; empty when the key is missing or null.
std::string textIfAny(const Json& post, const char* key) {
    if (!post.contains(key) || post.at(key).is_null()) return "";
    return textOf(post, key);
}

// The post as the composer handed it over, without marks of the queue.
Json asComposed(Json post) {
    if (post.is_object()) {
        post.erase(kSendBegan);
        post.erase("resentOnce");
    }
    return post;
}

// What a form says was sent under `name` (the first such text part).
std::string partText(const HttpMultipartForm& form, const std::string& name) {
    for (const auto& part : form.parts())
        if (part.name == name && part.fileName.empty() && part.contentType.empty()) return part.bytes;
    return "";
}

bool hasPart(const HttpMultipartForm& form, const std::string& name) {
    return std::any_of(form.parts().begin(), form.parts().end(), [&name](const auto& part) { return part.name == name; });
}

long long partCount(const HttpMultipartForm& form, const std::string& name) {
    return std::count_if(form.parts().begin(), form.parts().end(), [&name](const auto& part) { return part.name == name; });
}

// What a post's row among its author's posts shows of a form that published it: the author,
// its text exactly as sent, its audience, as many pictures (a mood post's picture is its
// mood's face), and its voice and the voice's length.
Json expectOf(const HttpMultipartForm& form, const std::string& author) {
    long long pictures = partCount(form, "image");
    const long long mood = integerValue(partText(form, "mood"));
    if (mood >= 51 && mood <= 59) ++pictures;
    Json expect{{"uid", author},
                {"content", partText(form, "content")},
                {"pictures", std::to_string(pictures)},
                {"voices", std::to_string(partCount(form, "amr"))}};
    if (hasPart(form, "permission")) expect["perm"] = partText(form, "permission");
    if (hasPart(form, "amr")) expect["duration"] = partText(form, "duration");
    return expect;
}

// A post of its author's posts as a publish's lookup compares it.
Json projectPost(const Json& row) {
    const auto orNull = [](const Json& value) { return isNoValue(value) ? Json() : value; };
    const std::string uid = Person::fromJson(row).uid;
    Json projected{{"uid", uid.empty() ? Json() : Json(uid)},
                   {"content", orNull(valueFor(row, "content"))},
                   {"perm", orNull(valueFor(row, "perm"))}};
    const Json& attachments = valueFor(row, "attachments");
    if (!attachments.is_array()) return projected;
    long long pictures = 0, voices = 0;
    Json duration;
    for (const auto& attachment : attachments) {
        const std::string type = textOf(attachment, "type");
        if (type == "image") ++pictures;
        if (type == "audio") {
            ++voices;
            duration = orNull(valueFor(attachment, "duration"));
        }
    }
    projected["pictures"] = std::to_string(pictures);
    projected["voices"] = std::to_string(voices);
    projected["duration"] = duration;
    return projected;
}

// The service answers a new post's id as bare text: a positive number is a post published.
void publishAnswered(const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
    const std::string body = reply.json().is_string() ? trimmed(reply.json().get<std::string>()) : std::string();
    const bool number = !body.empty() && body.find_first_not_of("0123456789") == std::string::npos;
    if (!number || integerValue(body) <= 0) {
        StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Refused, session);
        told.reply = reply.json();
        return finish(told);
    }
    PostQueue::published(session);
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session, {{"id", body}});
    told.reply = reply.json();
    told.result = body;
    finish(told);
}

std::function<void(const ActionSession&)>& publishedHook() {
    static std::function<void(const ActionSession&)> hook;
    return hook;
}

// The request of a post of the queue or the box.
store_action::Request publishRequest(const Json& post, const std::string& author) {
    store_action::Request request;
    request.item = textOf(post, "dynamicId");
    request.userId = author;
    request.values = {author};
    request.options.timeout = PostQueue::kPostUploadTimeout;
    request.options.plainReply = true;
    request.options.multipart = [post](HttpMultipartForm& form) { PostQueue::appendPostParts(form, post); };
    request.record = {{"post", asComposed(post)}};
    HttpMultipartForm form;
    PostQueue::appendPostParts(form, post);
    request.expect = expectOf(form, author);
    return request;
}

}  // namespace

namespace composer_actions {

std::string ownPostsList(const std::string& userId) { return "posts of " + userId; }

store_action::ListQuery ownPosts(const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::feedList;
    query.values = {userId};
    query.param = {{"filter", "user:me"}};
    query.limit = kOwnPostsPage;
    return query;
}

// A post is found among its author's posts newer than the newest before the send. One whose
// outcome stays unknown waits in the box of unsent posts, which offers the choice past the
// bound; a mood, kept in no box, is offered in an alert.
const store_action::Action publish(
    "posts", "publish", routes::publishPost, store_action::Proof::NewRow,
    store_action::Check{
        .baseline = [](const ActionSession& session, const store_action::Entry&,
                       std::function<void(Json)> told) { store_action::newestId(ownPosts(session.userId()), told); },
        .read = [](const store_action::Lookup& lookup,
                   auto told) { store_action::readNewer(ownPosts(lookup.session.userId()), lookup.entry, told); },
        .project = &projectPost,
        .list = [](const store_action::Entry& entry) { return ownPostsList(entry.userId); },
        .applied =
            [](const store_action::Lookup& lookup, const Json& found, auto told) {
                PostQueue::published(lookup.session);
                told(Json{{"id", valueFor(found, "id")}});
            }},
    [](const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome) {
        PostQueue::shared().laterOutcome(session, entry, outcome);
    },
    store_action::Offer{.describe = [](const store_action::Entry& entry) { return PostQueue::describe(entry); },
                        .again = [](const store_action::Entry& entry,
                                    auto done) { PostQueue::shared().publishAgain(entry, done); },
                        .letGo = [](const store_action::Entry& entry) { PostQueue::shared().letGo(entry); },
                        .inItsPlace = [](const store_action::Entry& entry) {
                            return valueFor(entry.record, "post").is_object();
                        }});

}  // namespace composer_actions

PostQueue& PostQueue::shared() {
    static PostQueue queue;
    return queue;
}

namespace {
// The posts a user queued go on once that user is signed in again.
[[maybe_unused]] const bool postsResumerSet =
    (store_action::setResumer("posts", [](const std::string& userId) { PostQueue::shared().resumeFor(userId); }), true);
}  // namespace

void PostQueue::setPublished(std::function<void(const ActionSession& session)> published) {
    publishedHook() = std::move(published);
}

void PostQueue::published(const ActionSession& session) {
    if (auto& hook = publishedHook()) hook(session);
}

// ---- The request of a post ------------------------------------------------------------------

void PostQueue::appendPostParts(HttpMultipartForm& form, const Json& post) {
    const std::string content = textIfAny(post, "content");
    if (!content.empty()) form.appendPart("content", escapeTypedText(content));
    const std::string relative = textIfAny(post, "relative");
    if (!relative.empty()) form.appendPart("relative", relative);
    form.appendPart("permission", textOf(post, "permission"));

    const std::string model = MVTPublicMethod::currentDevicemodel();
    const Json images = post.value("imagePath", Json::array());
    if (images.is_array() && !images.empty()) {
        int number = 1;
        for (const auto& path : images) {
            const std::string name = images.size() == 1
                                         ? "来自" + model + "的图片.png"
                                         : "来自" + model + "的图片" + std::to_string(number) + ".png";
            // A picture that can no longer be read is left out rather than sent empty.
            form.appendPartWithFile("image", textOf(path), percentEscape(name), kOctetStream);
            ++number;
        }
    }

    const std::string voice = textIfAny(post, "vedioPath");
    if (!voice.empty()) {
        const std::string amr = MVTPublicMethod::getPathByFileName(voice + "wavToAmr", "amr");
        form.appendPartWithFile("amr", amr, percentEscape("来自" + model + "的音频.amr"), kOctetStream);
        form.appendPart("duration", std::to_string(MVTPublicMethod::getVedioLength(voice)));
        const std::string background = textIfAny(post, "vedioBg");
        if (!background.empty()) form.appendPart("bg", background);
    }
}

Json PostQueue::postFiles(const Json& post) {
    Json files = Json::array();
    if (!post.is_object()) return files;
    const Json images = post.value("imagePath", Json::array());
    if (images.is_array())
        for (const auto& path : images)
            if (const std::string file = textOf(path); !file.empty()) files.push_back(file);
    const std::string voice = textIfAny(post, "vedioPath");
    if (!voice.empty()) {
        files.push_back(MVTPublicMethod::getPathByFileName(voice, "wav"));
        files.push_back(MVTPublicMethod::getPathByFileName(voice + "wavToAmr", "amr"));
    }
    return files;
}

void PostQueue::deletePostFiles(const Json& post) {
    for (const auto& file : postFiles(post))
        if (MVTPublicMethod::fileExistsAtPath(file.get<std::string>()))
            MVTPublicMethod::deleteFileAtPath(file.get<std::string>());
}

// ---- The queue ------------------------------------------------------------------------------

void PostQueue::reset() {
    ++run_;
    waiting_ = Json::array();
    queued_.clear();
    unsaved_.clear();
    sending_ = false;
    if (watchdog_) watchdog_->invalidate();
    watchdog_.reset();
}

void PostQueue::setUpDynamicArr(const Json& list) {
    reset();
    waiting_ = list.is_array() ? list : Json::array();
    queued_.assign(waiting_.size(), Queued{store_action::signedInUserId(), -1});
}

void PostQueue::getOneDynamicWith(const Json& post) {
    if (!post.is_object()) return;
    const std::string author = store_action::signedInUserId();
    const std::int64_t rowId = MVTtirraDataBase::insertUploadQueueEntry(kQueuedPost, author, post, postFiles(post));
    waiting_.push_back(post);
    queued_.push_back({author, rowId});
    if (waiting_.size() == 1) willToUpOneDynamic();
}

Json PostQueue::entryOf(const ComposedPost& post) {
    Json entry = Json::object();
    entry["content"] = post.content;
    if (post.relative) entry["relative"] = *post.relative;
    entry["permission"] = post.permission;
    entry["imagePath"] = post.pictures;
    entry["vedioPath"] = post.voiceFile;
    entry["vedioBg"] = post.voiceTrack;
    entry["dynamicId"] = post.dynamicId;
    return entry;
}

void PostQueue::getOneDynamicWith(const ComposedPost& post) { getOneDynamicWith(entryOf(post)); }

void PostQueue::resumeFor(const std::string& userId) {
    if (userId.empty()) return;
    const bool wasEmpty = waiting_.empty();
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kQueuedPost, userId)) {
        const std::int64_t rowId = stored.value("rowId", std::int64_t{-1});
        const bool queued = std::any_of(queued_.begin(), queued_.end(), [rowId](const Queued& entry) { return entry.rowId == rowId; });
        // A failed post whose queue entry stayed stored waits in the box of unsent posts.
        const bool unsaved = std::any_of(unsaved_.begin(), unsaved_.end(),
                                         [rowId](const Unsaved& kept) { return kept.entry.rowId == rowId; });
        if (queued || unsaved) continue;
        const Json entry = stored["entry"];
        // An earlier version marked a send that began; its journal knew nothing of it. It is
        // looked up (with no baseline, only a service that holds no such post at all says it
        // was not taken).
        const std::string dynamicId = textOf(entry, "dynamicId");
        const bool began = store_action::entryOf(composer_actions::publish, dynamicId, userId).has_value();
        if (entry.contains(kSendBegan) && !began) {
            store_action::Request request = publishRequest(entry, userId);
            MVTtirraDataBase::insertJournalEntry({{"key", "posts publish " + dynamicId + " " + userId},
                                                  {"user", userId},
                                                  {"store", "posts"},
                                                  {"action", "publish"},
                                                  {"item", dynamicId},
                                                  {"state", "sending"},
                                                  {"record", request.record},
                                                  {"began", 0}});
        }
        // Its send began and its outcome never came (a quit on the way): it waits in the box
        // of unsent posts while the service is asked, and never goes again by itself.
        if (began || entry.contains(kSendBegan)) {
            if (storeUnsentPost(entry, userId)) {
                MVTtirraDataBase::deleteUploadQueueEntry(rowId);
                NotificationCenter::defaultCenter().postNotification(kUnsentPostsChanged);
                continue;
            }
        }
        waiting_.push_back(asComposed(entry));
        queued_.push_back({userId, rowId});
    }
    if (wasEmpty && !waiting_.empty()) willToUpOneDynamic();
}

void PostQueue::willToUpOneDynamic() {
    if (waiting_.empty() || sending_) return;
    if (auto listening = listener()) listening->postSendWillStart();
    toUpOneDynamic();
}

void PostQueue::toUpOneDynamic() {
    if (waiting_.empty() || sending_) return;
    const Json post = waiting_.front();
    const std::string author = queued_.front().author;
    // Under the user who wrote it, whoever has signed in since.
    store_action::Request request = publishRequest(post, author);
    const unsigned long long run = run_;
    // Data moving either way keeps the send alive on the app's clock as well.
    request.options.moved = [this, run] {
        if (run == run_) lastActivity_ = platform::now();
    };
    sending_ = true;
    lastActivity_ = platform::now();
    armWatchdog();
    store_action::send(composer_actions::publish, std::move(request), &publishAnswered,
                       [this, run, post](const StoreOutcome& outcome) {
                           if (run != run_ || waiting_.empty() || waiting_.front() != post) return;
                           oneDynamicDidUpSucOrErr(outcome);
                       });
}

void PostQueue::armWatchdog() {
    if (watchdog_) watchdog_->invalidate();
    const double due = lastActivity_ + kPostUploadTimeout - platform::now();
    const unsigned long long run = run_;
    watchdog_ = RunLoop::main().performAfter(std::max(0.0, due), [this, run] {
        if (run != run_ || !sending_ || waiting_.empty()) return;
        // Data moved since the watchdog was armed: wait on from the last move. Otherwise a
        // reply that never comes (a network lost half-way) must not hold the queue: the
        // service is asked whether it has the post.
        if (platform::now() - lastActivity_ < kPostUploadTimeout) return armWatchdog();
        if (store_action::giveUp(composer_actions::publish, textOf(waiting_.front(), "dynamicId"), queued_.front().author))
            return;
        // Not on the wire yet (its service is being asked what it holds): wait on.
        lastActivity_ = platform::now();
        armWatchdog();
    });
}

bool PostQueue::storeUnsentPost(const Json& post, const std::string& userId) {
    return MVTtirraDataBase::insertSaveDynamicWithDic(asComposed(post), textOf(post, "dynamicId"), userId);
}

void PostQueue::oneDynamicDidUpSucOrErr(const StoreOutcome& outcome) {
    if (watchdog_) {
        watchdog_->invalidate();
        watchdog_.reset();
    }
    sending_ = false;
    if (waiting_.empty()) return;
    const Json post = waiting_.front();
    const Queued entry = queued_.front();
    const bool sent = outcome.done();
    bool kept = true;
    if (sent) {
        deletePostFiles(post);
        MVTtirraDataBase::deleteSaveDynamicWith(entry.author, textOf(post, "dynamicId"));
    } else {
        // Not sent, refused, or not yet known: it waits in the box of unsent posts (one whose
        // outcome is unknown is looked up again, and before the box sends it).
        kept = storeUnsentPost(post, entry.author);
        // Not lost for this run: the box lists it beside the stored ones.
        if (!kept) unsaved_.push_back({entry, asComposed(post)});
    }
    // Sent, or in the box now: no longer waiting. A failed post that the box could not take
    // stays stored in the queue, to go again at the next start.
    if (entry.rowId >= 0 && kept) MVTtirraDataBase::deleteUploadQueueEntry(entry.rowId);
    waiting_.erase(waiting_.begin());
    queued_.erase(queued_.begin());

    if (auto listening = listener()) listening->postSendDidEnd(sent, waiting_.empty());
    if (!sent) NotificationCenter::defaultCenter().postNotification(kUnsentPostsChanged);
    if (outcome.unknown() && outcome.current) store_action::tellNotDone(outcome);
    if (!kept) AlertView::make("", localized(kPostNotSavedText), {}, localized("知道了"))->show();
    if (!waiting_.empty()) {
        const unsigned long long run = run_;
        RunLoop::main().performAfter(kNextPostDelay, [this, run] {
            if (run == run_) willToUpOneDynamic();
        });
    }
}

void PostQueue::laterOutcome(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome) {
    const Json post = valueFor(entry.record, "post");
    const std::string dynamicId = entry.item;
    // One the queue is sending now is the queue's to end.
    if (!waiting_.empty() && textOf(waiting_.front(), "dynamicId") == dynamicId && sending_) return;
    // Seen not taken after its outcome was not known: it stays in the box of unsent posts,
    // to go again only at the person's tap (a post deleted elsewhere meanwhile, or a lagging
    // read, must not publish it twice).
    if (outcome.notSent() && outcome.why == StoreOutcome::Why::NotTaken) {
        NotificationCenter::defaultCenter().postNotification(kUnsentPostsChanged);
        return;
    }
    // Found on the service (or removed from it by the person): the post waiting in the box
    // (or in the stored queue) was published.
    if (!outcome.done()) return;
    deletePostFiles(post);
    MVTtirraDataBase::deleteSaveDynamicWith(session.userId(), dynamicId);
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kQueuedPost, session.userId()))
        if (textOf(stored["entry"], "dynamicId") == dynamicId)
            MVTtirraDataBase::deleteUploadQueueEntry(stored.value("rowId", std::int64_t{-1}));
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        if (textOf(waiting_[i], "dynamicId") != dynamicId || queued_[i].author != session.userId()) continue;
        waiting_.erase(waiting_.begin() + long(i));
        queued_.erase(queued_.begin() + long(i));
        break;
    }
    forgetUnsavedPost(session.userId(), dynamicId);
    NotificationCenter::defaultCenter().postNotification(kUnsentPostsChanged);
}

bool PostQueue::unsavedPost(const std::string& userId, const std::string& dynamicId) const {
    return std::any_of(unsaved_.begin(), unsaved_.end(), [&](const Unsaved& kept) {
        return kept.entry.author == userId && textOf(kept.post, "dynamicId") == dynamicId;
    });
}

PostQueue::Standing PostQueue::standingOf(const UnsentPost& post) {
    const auto entry = store_action::entryOf(composer_actions::publish, post.dynamicId);
    if (!entry || !entry->unknown) return Standing::Unsent;
    return entry->pastTheBound() ? Standing::MaybeSent : Standing::NotKnownYet;
}

std::string PostQueue::describe(const store_action::Entry& entry) {
    if (const Json& mood = valueFor(entry.record, "mood"); mood.is_object())
        return store_action::inWords("心情“%@”", "一条心情", textIfAny(mood, "content"));
    return store_action::inWords("图说“%@”", "一条图说", textIfAny(valueFor(entry.record, "post"), "content"));
}

void PostQueue::publishAgain(const store_action::Entry& entry, store_action::Done done) {
    if (const Json& mood = valueFor(entry.record, "mood"); mood.is_object())
        return publishMood(textIfAny(mood, "content"), textIfAny(mood, "relative"), textIfAny(mood, "mood"),
                           std::move(done));
    const Json post = valueFor(entry.record, "post");
    if (!post.is_object()) {
        if (done) RunLoop::main().post([done] { done(store_action::outcome(StoreOutcome::Kind::NotSent, ActionSession())); });
        return;
    }
    sendAgain(UnsentPost::fromJson(post), std::move(done));
}

void PostQueue::letGo(const store_action::Entry& entry) {
    const Json post = valueFor(entry.record, "post");
    if (!post.is_object()) return;
    discardUnsentPost(entry.userId, UnsentPost::fromJson(post));
}

// ---- The box of unsent posts ----------------------------------------------------------------

Json PostQueue::unsavedPosts(const std::string& userId) {
    Json posts = Json::array();
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        if (it->entry.author == userId && storeUnsentPost(it->post, userId)) {
            if (it->entry.rowId >= 0) MVTtirraDataBase::deleteUploadQueueEntry(it->entry.rowId);
            it = unsaved_.erase(it);
            continue;
        }
        ++it;
    }
    for (auto it = unsaved_.rbegin(); it != unsaved_.rend(); ++it)
        if (it->entry.author == userId) posts.push_back(it->post);
    return posts;
}

std::vector<UnsentPost> PostQueue::unsentPosts(const std::string& userId) {
    std::vector<UnsentPost> posts;
    for (const Json& post : unsavedPosts(userId)) posts.push_back(UnsentPost::fromJson(post));
    for (const Json& post : MVTtirraDataBase::selectSaveDynamicData(userId)) posts.push_back(UnsentPost::fromJson(post));
    return posts;
}

std::string PostQueue::freeDynamicId(const std::string& userId, double now) {
    const auto wholeSeconds = [](double seconds) {
        char text[40];
        std::snprintf(text, sizeof text, "%.0f", seconds);
        return std::string(text);
    };
    std::set<std::string> used;
    for (const auto& queued : waiting_) used.insert(textOf(queued, "dynamicId"));
    if (!userId.empty())
        for (const auto& unsent : unsentPosts(userId)) used.insert(textOf(unsent.raw, "dynamicId"));
    double seconds = std::stod(wholeSeconds(now));
    while (used.count(wholeSeconds(seconds))) seconds += 1;
    return wholeSeconds(seconds);
}

void PostQueue::forgetUnsavedPost(const std::string& userId, const std::string& dynamicId) {
    auto it = std::find_if(unsaved_.begin(), unsaved_.end(), [&](const Unsaved& kept) {
        return kept.entry.author == userId && textOf(kept.post, "dynamicId") == dynamicId;
    });
    if (it == unsaved_.end()) return;
    if (it->entry.rowId >= 0) MVTtirraDataBase::deleteUploadQueueEntry(it->entry.rowId);
    unsaved_.erase(it);
}

void PostQueue::discardUnsentPost(const std::string& userId, const UnsentPost& unsent) {
    const Json& post = unsent.raw;
    const std::string dynamicId = textOf(post, "dynamicId");
    if (auto entry = store_action::entryOf(composer_actions::publish, dynamicId, userId)) store_action::letGo(*entry);
    deletePostFiles(post);
    MVTtirraDataBase::deleteSaveDynamicWith(userId, dynamicId);
    forgetUnsavedPost(userId, dynamicId);
}

void PostQueue::sendAgain(const UnsentPost& unsent, store_action::Done done) {
    const Json& post = unsent.raw;
    const std::string author = store_action::signedInUserId();
    store_action::Request request = publishRequest(post, author);
    store_action::send(composer_actions::publish, std::move(request), &publishAnswered,
                       [this, post, author, done](const StoreOutcome& outcome) {
                           if (outcome.done()) {
                               deletePostFiles(post);
                               MVTtirraDataBase::deleteSaveDynamicWith(author, textOf(post, "dynamicId"));
                               forgetUnsavedPost(author, textOf(post, "dynamicId"));
                           }
                           if (done) done(outcome);
                       });
}

// ---- The mood composer ----------------------------------------------------------------------

void PostQueue::publishMood(const std::string& content, const std::string& relative, const std::string& mood,
                            store_action::Done done) {
    const std::string author = store_action::signedInUserId();
    store_action::Request request;
    // A user's mood is one a day: an action on the user's mood, whose text and face are what
    // it sends. The same mood while an earlier send of it is pending is that send (looked up,
    // never sent twice); another goes once the earlier has settled.
    request.item = kMoodItem;
    // What it sends again when the person chooses so past the bound.
    request.record = {{"mood", {{"content", content}, {"relative", relative}, {"mood", mood}}}};
    request.values = {author};
    request.options.timeout = kPostUploadTimeout;
    request.options.plainReply = true;
    // The reply is a number (a new post's id, "-1" once a day, "0" refused): nothing larger.
    request.options.maxBytes = 4096;
    auto parts = [content, relative, mood](HttpMultipartForm& form) {
        form.appendPart("content", escapeTypedText(content));
        if (!relative.empty()) form.appendPart("relative", relative);
        form.appendPart("mood", mood);
    };
    HttpMultipartForm form;
    parts(form);
    request.expect = expectOf(form, author);
    request.options.multipart = parts;
    auto told = [done = std::move(done)](const StoreOutcome& outcome) {
        if (outcome.done() && outcome.current)
            if (auto listening = PostQueue::shared().listener()) listening->moodPublished();
        if (done) done(outcome);
    };
    store_action::send(composer_actions::publish, std::move(request), &publishAnswered, std::move(told));
}

bool PostQueue::moodOfTodayThere(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && outcome.reply.is_string() &&
           trimmed(outcome.reply.get<std::string>()) == "-1";
}
