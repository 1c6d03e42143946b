#pragma once

// What a message view reports to its screen: a tapped picture, a tapped voice clip (to
// play when its file is there, to download when not) and a long press. The chat cell
// reports the same through chatCellDelegate, which extends this.

#include "core/MessageRecord.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
}  // namespace platform

class MsgShowImageDelegate {
public:
    virtual ~MsgShowImageDelegate() = default;
    // The pictures of the message, the one tapped at `index`.
    virtual void showImage(const std::vector<Attachment>& pictures, int index) {
        (void)pictures;
        (void)index;
    }
    // The resource id when the button became selected, nothing when it became unselected.
    virtual void playRecord(const std::optional<std::string>& resModuleId, platform::Button& button) {
        (void)resModuleId;
        (void)button;
    }
    virtual void toDownLoadAudioWith(platform::Button& button) { (void)button; }
    // The message held, at `index` of its list.
    virtual void longPressGestureWith(const std::shared_ptr<const ChatMessage>& message, int index) {
        (void)message;
        (void)index;
    }
};

// A voice button tapped: with the clip's file (Downloads/<resModuleId>.wav) present the
// button flips its selected state and the delegate plays or stops it; without, the
// delegate downloads it.
void reportVoiceTap(MsgShowImageDelegate* delegate, platform::Button& button);
