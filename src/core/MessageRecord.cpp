/*
 * Reads replies of the service and rows of the message cache through one set of keys; forwarding
 * goes through the same reading, after its own check that there is an object to read.
 */
#include "core/MessageRecord.h"

using platform::Json;
using platform::valueFor;

ChatMessage ChatMessage::fromJson(const Json& record) {
    ChatMessage message;
    message.raw = record;
    // The raw value is copied before this check, so a non-object still comes back in it while the
    // other fields keep their defaults.
    if (!record.is_object()) return message;
    message.id = records::textOrEmpty(valueFor(record, "id"));
    message.sender = Person::fromJson(record);
    message.mine = platform::boolValue(valueFor(record, "status"));
    // Laid out as markup, which reads its entities itself.
    message.text = platform::valueTextOf(record, "msg");
    const Json& attachments = valueFor(record, "attachments");
    // Tests for the key alone: "attachments": null sets this mark yet leaves the list empty, so
    // kind() is empty too.
    message.carriesAttachments = record.contains("attachments");
    if (attachments.is_array())
        for (const Json& attachment : attachments) message.attachments.push_back(Attachment::fromJson(attachment));
    message.sendTime = records::textOrEmpty(valueFor(record, "sendTime"));
    message.sendState = records::textOrEmpty(valueFor(record, "issuccess"));
    message.forumId = records::textOrEmpty(valueFor(record, "forumId"));
    message.fieldId = records::textOrEmpty(valueFor(record, "fieldId"));
    message.rowId = platform::integerValue(valueFor(record, "nid"));
    message.friendId = records::textOrEmpty(valueFor(record, "friendid"));
    message.read = platform::boolValue(valueFor(record, "isReaded"));
    return message;
}

std::shared_ptr<const ChatMessage> ChatMessage::forwarded(const Json& message) {
    // Null tells the caller there is nothing to forward, where fromJson would give a blank
    // message.
    return message.is_object() ? std::make_shared<const ChatMessage>(fromJson(message)) : nullptr;
}
