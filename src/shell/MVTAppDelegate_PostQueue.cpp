// The post upload queue of the application delegate: the composers hand over finished
// posts and close; the delegate sends them one after the other and keeps every post that
// could not be sent as an unsent post, so that none is lost. The queue's listener (the
// home feed) hears when each send starts and ends.

#include "shell/MVTAppDelegate.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "shell/ServiceRequest.h"
#include "shell/InternationalControl.h"

#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/HttpMultipartForm.h"
#include "platform/HttpRequestOperation.h"
#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

constexpr const char* kQueuedPost = "post";
// The stored entry's mark that its send began (seconds since 1970, the system's time): an
// entry that has it may have reached the service, and is never sent again by itself.
constexpr const char* kSendBegan = "sendBegan";
// How far back a post found on the service may date from the send that made it.
constexpr long long kSendClockSlack = 600;

long long systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The post without the queue's own mark: as the composer handed it over.
nlohmann::json withoutMark(nlohmann::json post) {
    if (post.is_object()) post.erase(kSendBegan);
    return post;
}

// The author's post among the newest on the service that a send begun at `began` made.
bool madeBy(const nlohmann::json& newest, const nlohmann::json& post, long long began) {
    if (!newest.is_array()) return false;
    const std::string content = platform::textOf(post, "content");
    for (const auto& found : newest) {
        if (!found.is_object()) continue;
        if (platform::integerValue(platform::valueFor(found, "dateline")) < began - kSendClockSlack) continue;
        if (platform::textOf(found, "content") == content) return true;
    }
    return false;
}

}  // namespace

std::string MVTAppDelegate::signedInUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }

void MVTAppDelegate::getOneDynamicWith(const nlohmann::json& post) {
    if (!post.is_object()) return;
    // Also offline: the composer has already closed, so dropping the post would lose it.
    // Its turn finds no network and ends as a failed send, which keeps it as unsent and
    // shows the user the notice of a failed send.
    const std::string author = signedInUserId();
    const std::int64_t rowId = MVTtirraDataBase::insertUploadQueueEntry(kQueuedPost, author, post, postFiles(post));
    upDynamicArr_.push_back(post);
    queuedPosts_.push_back({author, rowId});
    if (upDynamicArr_.size() == 1) willToUpOneDynamic();
}

void MVTAppDelegate::setUpDynamicArr(const nlohmann::json& list) {
    upDynamicArr_ = list.is_array() ? list : nlohmann::json::array();
    queuedPosts_.assign(upDynamicArr_.size(), QueuedPost{signedInUserId(), -1});
}

void MVTAppDelegate::resumeUploadQueues() {
    const std::string userId = signedInUserId();
    if (userId.empty()) return;
    const bool wasEmpty = upDynamicArr_.empty();
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kQueuedPost, userId)) {
        const std::int64_t rowId = stored.value("rowId", std::int64_t{-1});
        const bool queued = std::any_of(queuedPosts_.begin(), queuedPosts_.end(),
                                        [rowId](const QueuedPost& entry) { return entry.rowId == rowId; });
        // A failed post whose queue entry stayed stored waits in the box of unsent posts.
        const bool unsaved = std::any_of(unsavedPosts_.begin(), unsavedPosts_.end(),
                                         [rowId](const UnsavedPost& kept) { return kept.entry.rowId == rowId; });
        if (queued || unsaved) continue;
        upDynamicArr_.push_back(stored["entry"]);
        queuedPosts_.push_back({userId, rowId});
    }
    if (wasEmpty && !upDynamicArr_.empty()) willToUpOneDynamic();
    resumeLesson(userId);
}

void MVTAppDelegate::willToUpOneDynamic() {
    if (!upDynamicArr_.is_array() || upDynamicArr_.empty() || postOperation_ || lookingUp_) return;
    if (auto listener = postQueueListener()) listener->postSendWillStart();
    toUpOneDynamic();
}

void MVTAppDelegate::toUpOneDynamic() {
    if (!upDynamicArr_.is_array() || upDynamicArr_.empty() || postOperation_ || lookingUp_) return;
    // A send of it began before (the app quit, or the reply was lost): the service may have
    // the post already. It is looked for there, never sent again by itself.
    if (upDynamicArr_.front().contains(kSendBegan)) return lookUpQueuedPost();
    // The mark goes to the stored entry before a byte goes out.
    upDynamicArr_.front()[kSendBegan] = systemSeconds();
    if (const auto rowId = queuedPosts_.front().rowId; rowId >= 0)
        MVTtirraDataBase::updateUploadQueueEntry(rowId, upDynamicArr_.front());
    const nlohmann::json post = withoutMark(upDynamicArr_.front());
    // Under the user who wrote it, whoever has signed in since.
    const std::string url = publishUrl(queuedPosts_.front().author);

    auto client = MVTPublicMethod::clientWithUrl(url);
    if (!client) {
        // The network went away after the hand-over: nothing could ever end this entry,
        // so it ends now as a failure and is kept as unsent.
        oneDynamicDidUpSucOrErr("0");
        return;
    }
    platform::UrlRequest request = client->multipartFormRequestWithMethod(
        "POST", url, nullptr, [&post](platform::HttpMultipartForm& form) { appendPostParts(form, post); });
    request.setTimeoutInterval(kPostUploadTimeout);

    std::weak_ptr<MVTAppDelegate> weakSelf = weak_from_this();
    // Each handler acts only while its own operation is still the running one, so a late
    // reply after the time-out cannot end the next entry.
    auto current = [weakSelf](platform::HttpRequestOperation& operation) {
        auto self = weakSelf.lock();
        return self && self->postOperation_.get() == &operation ? self : nullptr;
    };
    auto finish = [current](platform::HttpRequestOperation& operation, bool sent) {
        if (auto self = current(operation)) self->oneDynamicDidUpSucOrErr(sent ? "1" : "0");
    };
    postOperation_ = client->HTTPRequestOperationWithRequest(
        request,
        [finish](platform::HttpRequestOperation& operation, const std::string& body) {
            finish(operation, platform::integerValue(body) != 0);
        },
        [current, finish](platform::HttpRequestOperation& operation, const platform::HttpError& error) {
            // Gone out with no answer of its kind: the service may have the post.
            const RequestFailure failure = requestFailureOf(error);
            auto self = current(operation);
            if (self && (failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply)) {
                self->postOperation_.reset();
                return self->lookUpQueuedPost();
            }
            finish(operation, false);
        });

    // Data moving either way keeps the send alive on the app's clock as well.
    std::weak_ptr<platform::HttpRequestOperation> weakOperation = postOperation_;
    auto moved = [current, weakOperation](long long, long long) {
        auto operation = weakOperation.lock();
        if (auto self = operation ? current(*operation) : nullptr) self->postLastActivity_ = platform::now();
    };
    postOperation_->setUploadProgressBlock(moved);
    postOperation_->setDownloadProgressBlock(moved);
    postLastActivity_ = platform::now();
    armPostWatchdog();
    postOperation_->start();
}

void MVTAppDelegate::armPostWatchdog() {
    if (postTimeout_) postTimeout_->invalidate();
    std::weak_ptr<MVTAppDelegate> weakSelf = weak_from_this();
    std::weak_ptr<platform::HttpRequestOperation> weakOperation = postOperation_;
    const double due = postLastActivity_ + kPostUploadTimeout - platform::now();
    postTimeout_ = platform::RunLoop::main().performAfter(std::max(0.0, due), [weakSelf, weakOperation] {
        auto self = weakSelf.lock();
        auto operation = weakOperation.lock();
        if (!self || !operation || self->postOperation_ != operation) return;
        // Data moved since the watchdog was armed: wait on from the last move. Otherwise
        // a reply that never comes (a network lost half-way) must not hold the queue.
        if (platform::now() - self->postLastActivity_ < kPostUploadTimeout) return self->armPostWatchdog();
        operation->cancel();
        // The post went out and nothing came back: the service may have it.
        self->postOperation_.reset();
        self->lookUpQueuedPost();
    });
}

bool MVTAppDelegate::storeUnsentPost(const nlohmann::json& post, const std::string& userId) {
    return MVTtirraDataBase::insertSaveDynamicWithDic(withoutMark(post), platform::textOf(post, "dynamicId"), userId);
}

void MVTAppDelegate::lookUpQueuedPost() {
    if (postTimeout_) {
        postTimeout_->invalidate();
        postTimeout_.reset();
    }
    if (!upDynamicArr_.is_array() || upDynamicArr_.empty()) return;
    const nlohmann::json post = upDynamicArr_.front();
    const std::string author = queuedPosts_.front().author;
    const long long began = platform::integerValue(platform::valueFor(post, kSendBegan));
    std::weak_ptr<MVTAppDelegate> weakSelf = weak_from_this();
    // Held as the running send until the service has told, so that nothing else starts.
    auto told = [weakSelf, post](bool found) {
        auto self = weakSelf.lock();
        if (!self || self->upDynamicArr_.empty() || self->upDynamicArr_.front() != post) return;
        self->lookingUp_ = false;
        // Found: it was published. Not found, or the service could not tell: the box of unsent
        // posts keeps it for the user to send again.
        self->oneDynamicDidUpSucOrErr(found ? "1" : "0");
    };
    lookingUp_ = true;
    auto sent = sendService(
        routes::feedList, {author}, nlohmann::json{{"filter", "user:me"}, {"limit", "15"}}, {},
        [told, post, began](const ServiceReply& reply) { told(madeBy(reply.json(), post, began)); },
        [told](RequestFailure) { told(false); });
    if (!sent) told(false);
}

nlohmann::json MVTAppDelegate::unsavedPosts(const std::string& userId) {
    nlohmann::json posts = nlohmann::json::array();
    for (auto it = unsavedPosts_.begin(); it != unsavedPosts_.end();) {
        if (it->entry.author == userId && storeUnsentPost(it->post, userId)) {
            if (it->entry.rowId >= 0) MVTtirraDataBase::deleteUploadQueueEntry(it->entry.rowId);
            it = unsavedPosts_.erase(it);
            continue;
        }
        ++it;
    }
    for (auto it = unsavedPosts_.rbegin(); it != unsavedPosts_.rend(); ++it)
        if (it->entry.author == userId) posts.push_back(it->post);
    return posts;
}

void MVTAppDelegate::forgetUnsavedPost(const std::string& userId, const std::string& dynamicId) {
    auto it = std::find_if(unsavedPosts_.begin(), unsavedPosts_.end(), [&](const UnsavedPost& kept) {
        return kept.entry.author == userId && platform::textOf(kept.post, "dynamicId") == dynamicId;
    });
    if (it == unsavedPosts_.end()) return;
    if (it->entry.rowId >= 0) MVTtirraDataBase::deleteUploadQueueEntry(it->entry.rowId);
    unsavedPosts_.erase(it);
}

void MVTAppDelegate::oneDynamicDidUpSucOrErr(const std::string& result) {
    if (postTimeout_) {
        postTimeout_->invalidate();
        postTimeout_.reset();
    }
    if (postOperation_) {
        postOperation_->cancel();
        postOperation_.reset();
    }
    if (!upDynamicArr_.is_array() || upDynamicArr_.empty()) return;

    const nlohmann::json post = upDynamicArr_.front();
    const QueuedPost entry = queuedPosts_.front();
    const bool sent = result == "1";
    bool kept = true;
    if (sent) {
        deletePostFiles(post);
        MVTtirraDataBase::deleteSaveDynamicWith(entry.author, platform::textOf(post, "dynamicId"));
    } else {
        kept = storeUnsentPost(post, entry.author);
        // Not lost for this run: the box of unsent posts lists it beside the stored ones.
        if (!kept) unsavedPosts_.push_back({entry, withoutMark(post)});
    }
    // Sent, or in the box of unsent posts now: no longer waiting. A failed post that the
    // box could not take stays stored in the queue, to go again at the next start (this
    // run's box lists it from memory).
    if (entry.rowId >= 0 && kept) MVTtirraDataBase::deleteUploadQueueEntry(entry.rowId);
    upDynamicArr_.erase(upDynamicArr_.begin());
    queuedPosts_.erase(queuedPosts_.begin());

    if (auto listener = postQueueListener()) listener->postSendDidEnd(sent, upDynamicArr_.empty());
    if (!kept) platform::AlertView::make("", localized(kPostNotSavedText), {}, localized("知道了"))->show();
    if (!upDynamicArr_.empty()) {
        std::weak_ptr<MVTAppDelegate> weakSelf = weak_from_this();
        platform::RunLoop::main().performAfter(kNextPostDelay, [weakSelf] {
            if (auto self = weakSelf.lock()) self->willToUpOneDynamic();
        });
    }
}
