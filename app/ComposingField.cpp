#include "ComposingField.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"

using namespace platform;

std::shared_ptr<View> ComposingField::target() {
    auto input = Keyboard::inputTakingKeys();
    auto* text = dynamic_cast<TextInput*>(input.get());
    if (!text || text->hidesInput()) return nullptr;
    if (auto* view = dynamic_cast<TextView*>(input.get()); view && !view->isEditable()) return nullptr;
    return input;
}

bool ComposingField::isOther(const std::shared_ptr<View>& target) const {
    // Compared by what they own: a weak pointer whose input went still differs from none.
    return field_.owner_before(target) || target.owner_before(field_);
}

bool ComposingField::takesText() const {
    const auto held = field_.lock();
    return held && held == target();
}
