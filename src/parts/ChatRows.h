#pragma once

// Pieces the chat's lists share.

#include "core/ConversationRecord.h"
#include "core/MessageRecord.h"
#include "core/Records.h"
#include "core/InternationalControl.h"
#include "platform/Markup.h"
#include "platform/Values.h"
#include "platform/ui/Color.h"

#include <string>

namespace chat_rows {

// The thin bar at the left of a person or group row, by role: blue for teachers,
// administrators and the system, grey for parents, green for groups, orange otherwise.
inline platform::Color roleColour(const std::string& role) {
    if (role == "teacher" || role == "admin" || role == "system") return platform::Color::rgb255(81, 186, 247);
    if (role == "parent") return platform::Color::rgb255(130, 130, 130);
    if (role == "group") return platform::Color::rgb255(153, 173, 123);
    return platform::Color::rgb255(243, 164, 39);
}

// The seconds of a voice attachment as shown: its "duration", "0" when null or empty.
inline std::string voiceDuration(const Attachment& attachment) {
    return attachment.seconds.empty() ? std::string(1, '0') : attachment.seconds;
}

// The line under a conversation's name: its last message's text as the name is shown (the
// entities the service writes read), a line break in it as a space (the line is one; none
// at its ends), else what the message carries ("图片", "语音"), else nothing.
inline std::string lastMessageLine(const ConversationRow& row) {
    const ChatMessage message = row.lastMessage();
    if (message.hasText()) {
        // The service's line break is read before the entities: "&lt;/br&gt;" is text.
        std::string line = message.text;
        platform::replaceEvery(line, "</br>", " ");
        line = platform::visibleTextOf(platform::Json(line));
        platform::replaceEvery(line, "\n", " ");
        return platform::trimmed(line);
    }
    if (message.isPicture()) return localized("图片");
    if (message.isVoice()) return localized("语音");
    return "";
}

}  // namespace chat_rows
