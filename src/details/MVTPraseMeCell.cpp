/*
 * Draws one praise record as a row of fixed height, wholly in code. Making a cell and reusing one
 * take the same path: the record is copied into the cell, the content view is emptied, and every
 * part is drawn again from that copy. Who praised comes from the record's author, while the time,
 * the module and the praised item are read from its raw JSON. A tap on the avatar goes back to the
 * list through a weakly held delegate, which the list has to set after the cell is made.
 */
#include "details/MVTPraseMeCell.h"

#include "details/MVTRelevantMeCell.h"
#include "details/ReferMeViewController.h"

#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "parts/PostRecord.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cctype>

using namespace platform;

namespace {

std::shared_ptr<Label> praiseLabel(const Rect& frame, const Font& font, const Color& colour, const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(font);
    label->setTextColor(colour);
    label->setText(text);
    return label;
}

}  // namespace

std::string MVTPraseMeCell::actionTextFor(const std::string& module) {
    if (module.empty()) return {};
    std::string name = ReferMeViewController::moduleNameFor(module);
    // A module without a name of its own is named by its code.
    if (name.empty()) name = module;
    // The lambda takes an unsigned char because tolower is undefined for negative values, and the
    // bytes of a Chinese name are negative where char is signed. A code "Quiz" without a name of
    // its own ends as "quiz".
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return post::fill(localized("赞了你的%@"), {name});
}

std::shared_ptr<MVTPraseMeCell> MVTPraseMeCell::initWithtDict(const Post& record, const std::string& identifier) {
    auto cell = std::make_shared<MVTPraseMeCell>();
    cell->initWithStyle(TableViewCellStyle::Default, identifier);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    cell->reuseCellWithDic(record);
    return cell;
}

// The record is copied first because layoutRecord reads only record_. Both pointers are dropped
// because picture_ is set again only for a record with a resource: without the reset, picture()
// would still return the former record's view.
void MVTPraseMeCell::reuseCellWithDic(const Post& record) {
    record_ = record;
    contentView()->removeAllSubviews();
    actionLabel_.reset();
    picture_.reset();
    layoutRecord();
}

void MVTPraseMeCell::layoutRecord() {
    const double W = Screen::mainScreen().bounds().width();
    auto content = contentView();
    auto background = std::make_shared<View>(Rect(0, 0, W, kHeight));
    background->setBackgroundColor(Color::white(0.961));
    content->addSubview(background);

    const Person& author = record_.author;
    const Json& raw = record_.raw;
    const std::string uid = author.uid, role = author.role;
    auto avatar = std::make_shared<Button>(Rect(10, 10, 40, 40));
    avatar->setBackgroundColor(Color::clear());
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setImage(Image::imageNamed("default_user"));
    avatar->setAccessibilityHint(uid);
    avatar->setAccessibilityValue(role);
    // The cell owns the button and the button owns this action, so a strong pointer here would
    // keep the cell alive for ever.
    std::weak_ptr<MVTPraseMeCell> weak = std::static_pointer_cast<MVTPraseMeCell>(shared_from_this());
    avatar->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->clickHeadBtn();
    });
    content->addSubview(avatar);
    // The cache file is named by the id read as a number: no id names another file.
    MVTPublicMethod::setFaceImage(
        avatar, MVTPublicMethod::getPathByFileName(std::to_string(integerValue(Json(uid))), "png"), role);

    content->addSubview(
        praiseLabel({60, 10, 200, 20}, Font::systemFontOfSize(16), Color::rgb255(54, 101, 53), author.name));
    content->addSubview(praiseLabel({60, 30, 160, 20}, Font::systemFontOfSize(12), Color::gray(),
                                    shell::getDateWith(valueFor(raw, "dateline"))));
    // A missing or null module still gets its label, with an empty text, so actionLabel() is set
    // after each layout.
    actionLabel_ = praiseLabel({60, 55, 200, 20}, Font::systemFontOfSize(16), Color::black(),
                               MVTPublicMethod::stringIsClassNull(valueFor(raw, "module_type"))
                                   ? std::string()
                                   : actionTextFor(textOf(raw, "module_type")));
    content->addSubview(actionLabel_);

    const Json& resource = valueFor(raw, "resourceId");
    // Without a visible resource id no view is made and picture_ stays null, so users of picture()
    // must test it.
    if (!visibleTextOf(resource).empty()) {
        const std::string id = textOf(resource);
        picture_ = std::make_shared<ImageView>(Rect(W - 95, 10, 85, 65));
        const long long number = integerValue(Json(id));
        // Ids 51 to 59 are pictures shipped with the app: 57 shows "feeling_7" and asks the
        // service for nothing. Other ids get a grey box that the thumbnail fills once it is there.
        if (number >= 51 && number <= 59) {
            picture_->setImage(Image::imageNamed("feeling_" + std::to_string(number - 50)));
            picture_->setContentMode(ContentMode::ScaleAspectFit);
            picture_->setBackgroundColor(Color::whiteColor());
        } else {
            picture_->setContentMode(ContentMode::ScaleAspectFill);
            picture_->setClipsToBounds(true);
            picture_->setBackgroundColor(Color::lightGray());
            MVTRelevantMeCell::showThumbnail(picture_, id);
        }
        content->addSubview(picture_);
    }

    // The line closes the row exactly: 84.4 + 0.6 is 85, the value of kHeight. A change of the
    // height has to move it too.
    auto line = std::make_shared<View>(Rect(10, 84.4, W - 20, 0.6));
    line->setBackgroundColor(Color::rgb255(217, 222, 216));
    content->addSubview(line);
    setFrame({0, 0, W, kHeight});
}

// The list gets the author of the record copied last, so a reused cell answers for its present
// row. Once the list is gone the tap does nothing.
void MVTPraseMeCell::clickHeadBtn() {
    if (auto list = delegate()) list->chooseNamed(record_.author.withoutRole());
}
