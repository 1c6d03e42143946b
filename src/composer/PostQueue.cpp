#include "composer/PostQueue.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "shell/InternationalControl.h"

#include "platform/Clock.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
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
constexpr int kOwnPostsPages = 4;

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

store_action::ListQuery ownPostsOf(const std::string& author) {
    store_action::ListQuery query;
    query.route = &routes::feedList;
    query.values = {author};
    query.param = {{"filter", "user:me"}};
    query.limit = kOwnPostsPage;
    query.maxPages = kOwnPostsPages;
    return query;
}

// What a form's recorded parts say was sent under `name` (the first such part's text).
std::string partText(const Json& parts, const std::string& name) {
    for (const auto& part : parts)
        if (textOf(part, "name") == name) return textOf(part, "text");
    return "";
}

long long partCount(const Json& parts, const std::string& name) {
    long long count = 0;
    for (const auto& part : parts) count += textOf(part, "name") == name;
    return count;
}

// A post of the author's list is the one sent when it shows everything the request carried
// that a listed post shows: its text exactly as sent, its audience, as many pictures, and
// a voice of the same length or none.
bool showsWhatWasSent(const Json& row, const std::string& author, const Json& parts) {
    if (Person::fromJson(row).uid != author) return false;
    if (textOf(row, "content") != partText(parts, "content")) return false;
    const std::string permission = partText(parts, "permission");
    if (!permission.empty() && !isNoValue(valueFor(row, "perm")) && textOf(row, "perm") != permission) return false;
    long long pictures = partCount(parts, "image"), voices = 0;
    // A mood post's picture is its mood's face.
    const long long mood = integerValue(partText(parts, "mood"));
    if (mood >= 51 && mood <= 59) ++pictures;
    const std::string duration = partText(parts, "duration");
    long long shownPictures = 0;
    for (const auto& attachment : valueFor(row, "attachments")) {
        const std::string type = textOf(attachment, "type");
        if (type == "image") ++shownPictures;
        if (type == "audio") {
            ++voices;
            if (textOf(attachment, "duration") != duration) return false;
        }
    }
    return shownPictures == pictures && voices == partCount(parts, "amr");
}

void lookUpPublish(const store_action::Lookup& lookup, store_action::Finish finish) {
    const Json parts = valueFor(lookup.entry.record, "parts");
    const std::string author = lookup.session.userId();
    if (!parts.is_array()) return finish(store_action::unknown(lookup.session));
    store_action::findNewer(ownPostsOf(author), lookup.entry.baseline(),
                            [author, parts](const Json& row) { return showsWhatWasSent(row, author, parts); },
                            [lookup, finish](const store_action::Found& found) {
                                if (found.kind == StoreOutcome::Kind::NotSent)
                                    return finish(store_action::notTaken(lookup.session));
                                if (found.kind != StoreOutcome::Kind::Done)
                                    return finish(store_action::unknown(lookup.session));
                                if (!lookup.overtaken()) PostQueue::published(lookup.session);
                                finish(store_action::outcome(StoreOutcome::Kind::Done, lookup.session,
                                                             {{"id", valueFor(found.row, "id")}}));
                            });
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
    return request;
}

}  // namespace

namespace composer_actions {

const store_action::Action publish(
    "posts", "publish", routes::publishPost, &lookUpPublish,
    // The newest of the author's own posts before the send: the lookup's baseline.
    [](const ActionSession& session, const store_action::Entry&, std::function<void(Json)> told) {
        store_action::newestId(ownPostsOf(session.userId()), told);
    },
    [](const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome) {
        PostQueue::shared().laterOutcome(session, entry, outcome);
    });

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
        // looked up before it goes again (with no baseline, only a service that holds no
        // such post at all says it was not taken).
        const std::string dynamicId = textOf(entry, "dynamicId");
        if (entry.contains(kSendBegan) && !store_action::entryOf(composer_actions::publish, dynamicId)) {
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
    // Found on the service: the post waiting in the box (or in the stored queue) was
    // published. Not taken: it stays in the box as an unsent post.
    if (!outcome.done()) return;
    const Json post = valueFor(entry.record, "post");
    const std::string dynamicId = entry.item;
    // One the queue is sending now is the queue's to end.
    if (!waiting_.empty() && textOf(waiting_.front(), "dynamicId") == dynamicId && sending_) return;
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
                            const std::string& draftId, store_action::Done done) {
    const std::string author = store_action::signedInUserId();
    store_action::Request request;
    request.item = draftId;
    request.values = {author};
    request.options.timeout = kPostUploadTimeout;
    request.options.plainReply = true;
    // The reply is a number (a new post's id, "-1" once a day, "0" refused): nothing larger.
    request.options.maxBytes = 4096;
    request.options.multipart = [content, relative, mood](HttpMultipartForm& form) {
        form.appendPart("content", escapeTypedText(content));
        if (!relative.empty()) form.appendPart("relative", relative);
        form.appendPart("mood", mood);
    };
    store_action::send(composer_actions::publish, std::move(request), &publishAnswered, std::move(done));
}

bool PostQueue::moodOfTodayThere(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && outcome.reply.is_string() &&
           trimmed(outcome.reply.get<std::string>()) == "-1";
}
