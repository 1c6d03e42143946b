#pragma once

// The files a chat keeps beside its rows: copies of the pictures sent from here, pictures
// and recordings read again to go out once more, and downloaded voices made playable.
// Only plain ids name a file.

#include "core/MessageRecord.h"

#include <optional>
#include <string>

namespace chat_files {

// A picture sent from here, named `fileName` (its ".png" ending optional), kept under the
// names the chat and the viewer look for; false when nothing was written (a name that is no
// plain id, no bytes, or a copy there already).
bool keepSentPicture(const std::string& fileName, const std::string& bytes);

// The bytes of the picture a message carries as this device keeps it, encoded again to be
// sent; nothing when no copy is kept.
std::optional<std::string> keptPictureToSend(const ChatMessage& message);

// The recording of a voice made here, as it is sent (AMR); empty when there is none.
std::string recordingToSend(const std::string& recording);

// A downloaded voice (Downloads/<id>.amr) turned into the file that plays (Downloads/<id>.wav);
// false, and neither file kept, when it holds no frame to play.
bool makeVoicePlayable(const std::string& resourceId);

}  // namespace chat_files
