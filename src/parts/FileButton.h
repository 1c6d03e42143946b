#pragma once

// The button of a file attached to a card (personal space, group announcements): the
// type's icon and "name.type" in dark grey over a clear button. The button keeps what a
// tap hands on: its title is the name (drawn clear), its hint the resource id, its label
// the type in lower case. The caller gives the frame and the action.

#include "core/Records.h"

#include <memory>

namespace platform {
class Button;
}

std::shared_ptr<platform::Button> makeFileButton(const Attachment& attachment, double labelWidth, int labelTag);
