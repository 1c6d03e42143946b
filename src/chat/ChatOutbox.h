#pragma once

// What a chat send or a message delete does to the local message table once the service
// has answered, whether or not the chat that started it is still open: the temporary row
// becomes the confirmed message or a failed one, a deleted message leaves the table. The
// chat screens only start these and redraw; every open chat hears of a change through
// kChatRowsChanged and reads its rows again.
//
// It also knows which temporary rows still wait for a reply in this session (a row "being
// sent" that nothing waits for any more is a failed one), and which sends and deletes ended
// without any answer: the service may have acted on them. A send of that kind whose
// message then comes back with a fetch is that message, not a second one; a delete of that
// kind that a later delete finds gone from the service did delete it.

#include "platform/Values.h"

#include <cstdint>
#include <string>

namespace chat_outbox {

// Posted on the main thread after the table changed; the object is {"userId"}.
inline constexpr const char* kChatRowsChanged = "chatRowsChanged";

struct Send {
    std::string userId;        // the account the row is kept for
    std::int64_t rowId = -1;   // the temporary row in the table
    std::string temporaryTime; // its sendTime
    std::string conversation;  // the conversation key ("uid" of the rows the chat builds)
    bool group = false;        // a group conversation: the rows carry forumId and fieldId
    std::string forumId;
    std::string fieldId;
    std::string text;
    std::string attachmentType;  // "image", "audio" or empty for a text
    std::string duration;        // voice: whole seconds
};

enum class SendOutcome {
    Failed,         // no usable id in the reply: the row is marked failed
    AlreadyStored,  // a fetch stored the confirmed message first: the temporary row went
    Confirmed,      // the row carries the service's id and time now
};

// The request of `send` went out: its row waits for the reply.
void started(const Send& send);
// The reply. `replaceVoice`: a voice row is replaced by one naming the service's resource
// (the chat that sent it is open and still in voice mode).
SendOutcome finished(const Send& send, const platform::Json& reply, bool replaceVoice);
// No reply: the row is marked failed and the alert "发送失败,请重新发送" shows. With
// `uncertain` the request may have reached the service (it failed on the way back).
void failed(const Send& send, bool uncertain);
// A send that never went out (no network): the row is marked failed, nothing shown.
void notSent(const Send& send);
// The temporary row still waits for its reply in this session.
bool isWaiting(std::int64_t rowId);
// The chat deleted the row itself (a failed message deleted or sent again).
void forget(std::int64_t rowId);

// Of the messages of a fetch about to be stored, those the table does not hold yet; none
// while no send is without answer (nothing to compare them with).
platform::Json notStoredYet(const platform::Json& messages);

// Messages a fetch of the conversation brought that were not in the table before: an own
// message among them that matches a send which ended without an answer replaces that
// send's failed row. True when a row went.
bool settleUnanswered(const std::string& userId, const platform::Json& newMessages);

// The reply of "pm/<me>/remove/<message>" is a bare word: "true" deleted.
enum class DeleteOutcome { Deleted, Refused };
// Applies the reply of the delete of `messageId`: a deleted message leaves the table (its
// rows of `userId`). A refusal of a message that an earlier delete without answer may have
// deleted counts as deleted: the service no longer holds it.
DeleteOutcome deleteAnswered(const std::string& userId, const std::string& messageId, const std::string& body);
// The delete ended without an answer: the message stays; the service may have deleted it.
void deleteUnanswered(const std::string& userId, const std::string& messageId);

// Tests only: forgets every send and delete in flight or without answer.
void resetForTests();

}  // namespace chat_outbox
