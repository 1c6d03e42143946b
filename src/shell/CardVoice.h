#pragma once

// Playing a card's voice through the application's one player (VoicePlayer): the feed,
// the school circle, the personal space, group announcements, class notices, the mention
// and relevant-to-me lists, the post detail and the unsent posts all play their voices
// here. A downloaded voice is kept as "audio<id>" (AMR) and played from "audio<id>.wav"
// beside it, decoded again whenever the WAV is missing; its background tune is "1.mp3" to
// "5.mp3" by the attachment's "bg". The voices of posts are feed/PostVoice.h's.

#include "platform/Values.h"

#include <string>

namespace cardvoice {

using platform::Json;

// "N.mp3" for a "bg" of "1" to "5"; empty (no tune) for anything else.
std::string trackFor(const std::string& bg);

// Earpiece while the handset is at the ear, else the speaker.
void setAudioRoute();

// Stops the voice that plays, or stands for the fetch under way (`fetching`): the player
// announces the stop to the screens by its page codes. True when something was stopped.
bool stopCurrent(bool fetching);

struct Voice {
    std::string wav;     // the file played
    std::string track;   // its background tune, or empty
    int page = 0;        // the player's nowPlayPage while it plays
    std::string playId;  // nowPlayId: the post (or notice) the voice belongs to
    // Watch the proximity sensor and route by it (the lists); the detail screen and the
    // unsent posts leave the route as it is.
    bool nearEar = true;
};
// Plays `voice`, stopping the one before it.
void play(const Voice& voice);

}  // namespace cardvoice
