#pragma once

// The one home of a conversation's read mark: the chat's opening and the messages a fetch
// brings while the chat shows them both ask here, and the mark goes from here alone.
//
// The mark names no message: the service counts read whatever it holds of the conversation
// as it takes the mark. So a mark reaches the messages the app knew of when it went (the
// newest the thread held, or the time of the newest the conversation list showed); a message
// that comes later may be newer than what the service held, and needs a mark of its own.
// One more goes only for messages beyond the reach of the last one, and only once that one
// is done: never while a mark is on its way, and never by itself after a mark whose outcome
// was not known (the person's next opening sends it, asking the service first).

#include "chat/ChatConversation.h"

#include "store/StoreAction.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class ChatThread;

class ChatReadMarks {
public:
    // How far a mark reaches: the newest message the app knew of, by its time and service
    // id. An id of 0 names the message of that time the conversation list showed, which the
    // thread may not hold yet: the oldest of that time the thread holds.
    struct Reach {
        long long time = 0;
        long long id = 0;
        bool operator<(const Reach& other) const { return time != other.time ? time < other.time : id < other.id; }
    };

    // The person opened the conversation (`thread`, when the chat holds one), which the list
    // showed with its newest message at `listedTime`: a mark goes, told to `done`.
    void opened(const ChatConversation& conversation, const std::shared_ptr<ChatThread>& thread,
                const std::string& listedTime, store_action::Done done);
    // Messages of the other side came to `thread` while a chat shows it: a mark goes for
    // those beyond the last mark's reach, as the top of this file says.
    void received(const std::shared_ptr<ChatThread>& thread);
    // Forgets the marks of this run.
    void clear() { marks_.clear(); }

    // The newest message of the thread the service gave an id to.
    static Reach newestOf(const ChatThread& thread);
    // The thread holds a message of the other side beyond `reach`.
    static bool beyond(const ChatThread& thread, const Reach& reach);

private:
    struct Mark {
        // The reach of the last mark that left (done, or its outcome not known or found not
        // taken): the messages up to it are the person's next opening's to mark again.
        std::optional<Reach> reach;
        // The marks of this run on their way (a second one the send path refuses while the
        // first is), and whether messages came meanwhile.
        int onItsWay = 0;
        bool cameMeanwhile = false;
        // The last mark that left is done.
        bool lastDone = false;
        std::weak_ptr<ChatThread> thread;
    };
    void send(const std::string& key, const ChatConversation& conversation, Reach reach, store_action::Done done);

    // By user and conversation.
    std::map<std::string, Mark> marks_;
};
