#pragma once

#include "platform/ui/Label.h"

#include <memory>
#include <string>

// A label on a clear background, as the detail header and the relevant-to-me rows set
// their names, times and counts.
inline std::shared_ptr<platform::Label> detailsLabel(const platform::Rect& frame, const platform::Font& font,
                                                     const platform::Color& colour, const std::string& text,
                                                     platform::TextAlignment alignment = platform::TextAlignment::Left) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setBackgroundColor(platform::Color::clear());
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    label->setText(text);
    return label;
}
