/*
 * Builds the messages a chat is about to send, from typed text, a picture or voice made here, a
 * forwarded message or a failed one sent again. Each source ends in an optional that is empty when
 * there is nothing to send. None of them sets the conversation, and only a resend sets the
 * temporary id, so both must be filled in before temporaryRow() turns the message into a table
 * row.
 */
#include "chat/ChatOutgoing.h"

#include "chat/ChatFiles.h"

#include "core/MVTPublicMethod.h"
#include "core/MessageRecord.h"
#include "core/ServiceId.h"

#include "platform/Files.h"

using namespace platform;

Json ChatOutgoing::temporaryRow() const {
    // One number serves as id and time; the outbox later compares the row's message id with the
    // send's temporary time, because row numbers are used again.
    const std::string time = std::to_string(temporaryId);
    Json row = {{"id", time}, {"sendTime", time}, {"uid", conversation.key}, {"status", "1"}, {"msg", text},
                {"isReaded", "1"}, {"issuccess", "2"}};
    if (attachments.is_array() && !attachments.empty()) row["attachments"] = attachments;
    if (conversation.group) {
        row["fieldId"] = conversation.fieldId;
        row["forumId"] = conversation.forumId;
    }
    return row;
}

Json ChatOutgoing::localAttachment(const std::string& type, const std::string& name, const std::string& duration) {
    Json attachment = {{"id", name}, {"resModuleId", name}, {"type", type}};
    if (type == "audio") attachment["duration"] = duration;
    return attachment;
}

std::optional<ChatOutgoing> ChatOutgoing::typed(std::string text) {
    if (text.empty()) return std::nullopt;
    ChatOutgoing outgoing;
    outgoing.text = std::move(text);
    return outgoing;
}

std::optional<ChatOutgoing> ChatOutgoing::madeHere(const std::string& type, const std::string& fileName,
                                                   std::string bytes) {
    std::string name = fileName;
    const std::string png = ".png";
    // The size check keeps the subtraction from wrapping on names shorter than four characters.
    // "cat.png" becomes "cat", while ".png" becomes empty and is refused below.
    if (type == "image" && name.size() >= png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0)
        name.resize(name.size() - png.size());
    if (name.empty()) return std::nullopt;
    ChatOutgoing outgoing;
    // Must come before localAttachment(), which copies the duration into the attachment.
    if (type == "audio") outgoing.duration = std::to_string(MVTPublicMethod::getVedioLength(name));
    outgoing.attachments.push_back(localAttachment(type, name, outgoing.duration));
    outgoing.attachmentType = type;
    outgoing.fileBytes = std::move(bytes);
    return outgoing;
}

std::optional<ChatOutgoing> ChatOutgoing::forwardOf(const ChatMessage& message) {
    // Text wins: a message with both text and a picture is forwarded as text alone.
    if (message.hasText()) return typed(message.text);
    // A picture goes from its stored copy; without one nothing is sent.
    auto picture = chat_files::keptPictureToSend(message);
    if (!picture) return std::nullopt;
    return madeHere("image", message.attachments.front().id, std::move(*picture));
}

namespace {
// A picture or recording larger than this is not read to go out again.
constexpr std::size_t kChatLargestUpload = 32u * 1024 * 1024;
}  // namespace

std::optional<ChatOutgoing> ChatOutgoing::resendOf(const ChatMessage& message, std::int64_t temporaryId) {
    const std::string kind = message.kind();
    const std::string resource = kind.empty() ? "" : message.attachments.front().resourceId;
    ChatOutgoing outgoing;
    if (kind == "image" || kind == "audio") {
        // The id becomes part of a file name below, so it is checked first.
        if (!isPlainServiceId(resource)) return std::nullopt;
        const std::string path =
            kind == "image" ? MVTPublicMethod::getPathByFileName(ChatMessage::kPictureFilePrefix + resource, "png")
                            : MVTPublicMethod::getPathByFileName(resource + "wavToAmr", "amr");
        auto bytes = platform::readFile(path, kChatLargestUpload);
        // An empty file counts as a missing one.
        if (!bytes || bytes->empty()) return std::nullopt;
        outgoing.fileBytes = std::move(*bytes);
    }
    outgoing.temporaryId = temporaryId;
    // The stored attachments go again as they are.
    for (const Attachment& attachment : message.attachments) outgoing.attachments.push_back(attachment.raw);
    outgoing.text = message.text;
    outgoing.attachmentType = kind;
    // Measured again under the bare resource id, without the "wavToAmr" ending of the file read
    // above.
    if (kind == "audio") outgoing.duration = std::to_string(MVTPublicMethod::getVedioLength(resource));
    outgoing.resend = true;
    return outgoing;
}
