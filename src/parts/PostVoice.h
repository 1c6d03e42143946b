#pragma once

// A post's voice through the card voice player (shell/CardVoice.h): its tune, and the
// downloaded voice decoded and played.

#include "shell/CardVoice.h"

#include "core/Post.h"

namespace cardvoice {

// The tune of a post: that of its last voice.
std::string trackOf(const Post& record);

// The WAV of downloaded voice `resourceId`, decoded from its AMR when it is not there
// yet. False when nothing can play; an AMR that does not decode is deleted, so that its
// card offers the download again.
bool ensureWav(const std::string& resourceId);

// Plays downloaded voice `resourceId` (its WAV decoded first when missing) as `play` does
// with those fields. False, with nothing played, when no WAV can be had or the id is no
// plain file name.
bool playDownloaded(const std::string& resourceId, const std::string& track, int page, const std::string& playId,
                    bool nearEar = true);

}  // namespace cardvoice
