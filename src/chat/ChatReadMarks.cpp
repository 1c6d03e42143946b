#include "chat/ChatReadMarks.h"

#include "chat/ChatConversationActions.h"
#include "chat/ChatStore.h"

#include "platform/Values.h"

#include <algorithm>
#include <utility>

namespace {

std::string markKey(const std::string& userId, const ChatConversation& conversation) {
    return userId + "\n" + conversation.identity();
}

// A row the service gave an id to: one of the other side's, or one of one's own it confirmed
// (a row still being sent, or failed, carries a time for an id).
bool hasServiceId(const MVTMessageRow& row) { return ChatThread::isReceived(row) || row.issuccess == 1; }

}  // namespace

ChatReadMarks::Reach ChatReadMarks::newestOf(const ChatThread& thread) {
    Reach newest;
    for (std::size_t i = 0; i < thread.size(); ++i) {
        const MVTMessageRow& row = thread.row(i);
        if (hasServiceId(row)) newest = std::max(newest, Reach{platform::integerValue(row.sendTime), row.msgid});
    }
    return newest;
}

bool ChatReadMarks::beyond(const ChatThread& thread, const Reach& reach) {
    // A reach the list named by its time alone covers the oldest message of that time: any
    // other of the same time may have come after the list was read.
    long long idAtItsTime = reach.id;
    if (idAtItsTime == 0)
        for (std::size_t i = 0; i < thread.size(); ++i) {
            const MVTMessageRow& row = thread.row(i);
            if (hasServiceId(row) && platform::integerValue(row.sendTime) == reach.time)
                idAtItsTime = idAtItsTime == 0 ? row.msgid : std::min<long long>(idAtItsTime, row.msgid);
        }
    for (std::size_t i = 0; i < thread.size(); ++i) {
        const MVTMessageRow& row = thread.row(i);
        if (!ChatThread::isReceived(row)) continue;
        const long long time = platform::integerValue(row.sendTime);
        if (time > reach.time || (time == reach.time && row.msgid > idAtItsTime)) return true;
    }
    return false;
}

void ChatReadMarks::opened(const ChatConversation& conversation, const std::shared_ptr<ChatThread>& thread,
                           const std::string& listedTime, store_action::Done done) {
    const std::string key = markKey(thread ? thread->userId() : ActionSession().userId(), conversation);
    Mark& mark = marks_[key];
    if (thread) mark.thread = thread;
    // The send path tells it on its way when one is; what came since is looked at once that
    // one is done.
    if (mark.onItsWay > 0) mark.cameMeanwhile = true;
    Reach reach{platform::integerValue(listedTime), 0};
    if (thread) reach = std::max(reach, newestOf(*thread));
    send(key, conversation, reach, std::move(done));
}

void ChatReadMarks::received(const std::shared_ptr<ChatThread>& thread) {
    const std::string key = markKey(thread->userId(), thread->conversation());
    Mark& mark = marks_[key];
    mark.thread = thread;
    if (mark.onItsWay > 0) {
        mark.cameMeanwhile = true;
        return;
    }
    if (mark.reach && !beyond(*thread, *mark.reach)) return;
    // After a mark whose outcome is not known, nothing goes by itself.
    if (ChatConversationActions::readNotKnown(thread->conversation())) return;
    send(key, thread->conversation(), std::max(newestOf(*thread), mark.reach.value_or(Reach{})), {});
}

void ChatReadMarks::send(const std::string& key, const ChatConversation& conversation, Reach reach,
                         store_action::Done done) {
    ++marks_[key].onItsWay;
    const bool went = ChatConversationActions::markRead(conversation, [this, key, reach, done](const StoreOutcome& outcome) {
        auto found = marks_.find(key);
        if (found == marks_.end()) {
            if (done) done(outcome);
            return;
        }
        Mark& mark = found->second;
        --mark.onItsWay;
        const bool left =
            outcome.done() || outcome.unknown() || (outcome.notSent() && outcome.why == StoreOutcome::Why::NotTaken);
        if (left) {
            if (!mark.reach || *mark.reach < reach) mark.reach = reach;
            mark.lastDone = outcome.done();
        }
        // Messages that came while it was on its way get their own mark once it is done.
        std::shared_ptr<ChatThread> thread;
        if (mark.onItsWay == 0) {
            if (mark.cameMeanwhile && mark.lastDone) thread = mark.thread.lock();
            mark.cameMeanwhile = false;
        }
        if (done) done(outcome);
        if (thread) received(thread);
    });
    if (!went) --marks_[key].onItsWay;
}
