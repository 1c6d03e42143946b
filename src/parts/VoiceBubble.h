#pragma once

// The voice button of a card (school circle, personal space, group announcements): a
// green bubble 80 × 30 points with a speaker that animates while the voice plays and the
// voice's length in seconds when it is known. The card keeps the button and the speaker
// and answers a tap through `tap`.

#include "core/Records.h"

#include <memory>
#include <string>

namespace platform {
class Button;
class ImageView;
}  // namespace platform

struct VoiceBubble {
    std::shared_ptr<platform::Button> button;
    std::shared_ptr<platform::ImageView> speaker;

    // The bubble of `voice` with its top left corner at (x, y); the caller wires the button
    // and adds it.
    static VoiceBubble make(const Attachment& voice, double x, double y, int tag);

    // What a tap on the button means. A voice already on the device toggles the button:
    // selected plays (the speaker animates), unselected stops (the speaker rests). A voice
    // not yet on the device rests the speaker and is to be fetched first.
    enum class Tap { Play, Stop, Fetch };
    static Tap tap(platform::Button& button, platform::ImageView& speaker, const std::string& resourceId);
};
