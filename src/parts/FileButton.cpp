/*
 * Builds one clear button carrying a file's icon and its visible name. What the user sees sits in
 * two subviews, while the button's own text fields carry the data for the tap.
 */
#include "parts/FileButton.h"

#include "core/FileRecord.h"
#include "parts/PostKindRenderer.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cctype>

using namespace platform;

std::shared_ptr<Button> makeFileButton(const Attachment& attachment, double labelWidth, int labelTag) {
    const std::string &name = attachment.name, &type = attachment.type;
    std::string lowered = type;
    // The cast matters because tolower is undefined for negative values, which bytes above 127 can
    // be in a plain char.
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    button->setTitle(name);
    button->setTitleColor(Color::clear());
    button->setAccessibilityHint(attachment.resourceId);
    button->setAccessibilityLabel(lowered);
    auto icon = std::make_shared<ImageView>(Rect(5, 10, 20, 20));
    icon->setImage(feedPicture(PostKindRenderer::fileIconFor(lowered)));
    button->addSubview(icon);
    auto label = std::make_shared<Label>(Rect(30, 0, labelWidth, 40));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::darkGray());
    label->setNumberOfLines(0);
    // Uses the type as it was given, while the icon and the tap use the lowered one: "PDF" looks
    // up its icon as "pdf".
    label->setText(MVTFIleInfo::nameWithSuffix(name, type));
    label->setTag(labelTag);
    button->addSubview(label);
    return button;
}
