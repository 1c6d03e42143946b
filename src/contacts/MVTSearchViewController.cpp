/*
 * Shows search results in a table over a dark veil and passes on the one that is tapped.
 * updateTableView makes the table when first called and reloads it from dataArray_ each time. A
 * row with foundContact is drawn as a person, any other as a conversation, whose type decides
 * between a class notice, a group and a single chat. In kSelectManager mode, found people who are
 * in the selection carry a checkmark and a tap posts kAddNewManager; otherwise the tap goes to the
 * delegate's pushInformation.
 */
#include "contacts/MVTSearchViewController.h"

#include "parts/ChatRows.h"
#include "parts/ChatView.h"
#include "contacts/ContactsShared.h"
#include "parts/ReceiverSections.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"
#include "shell/myTableView.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>

using namespace platform;

namespace {

std::shared_ptr<Label> searchRowLabel(View& content, const Rect& frame, double size, const Color& colour,
                                      const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    label->setFont(Font::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setText(text);
    content.addSubview(label);
    return label;
}

std::string searchRowDate(const ConversationRow& row) { return shell::getDateWith(row.sendTime); }


}  // namespace

void MVTSearchViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    view()->setBackgroundColor(Color::rgba(0, 0, 0, kVeilAlpha));
}

void MVTSearchViewController::updateTableView() {
    // Until the first call the screen is just the black veil from viewDidLoad. The white table
    // then covers it down to SDH above the bottom, and later calls keep the table and reload it.
    if (!searchTableView_) {
        view()->setAlpha(1.0);
        const double width = Screen::mainScreen().bounds().width();
        searchTableView_ = myTableView::make({0, 0, width, view()->frame().height() - SDH}, TableViewStyle::Plain);
        searchTableView_->setDataSource(weakAs<TableViewDataSource>().lock());
        searchTableView_->setDelegate(weakAs<TableViewDelegate>().lock());
        searchTableView_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        searchTableView_->setBackgroundColor(Color::whiteColor());
        view()->addSubview(searchTableView_);
    }
    searchTableView_->reloadData();
}

// Replaces the former selection; an empty vector clears it. The ids go through contactIdentity so
// that isSelected can match them against a row's foundIdentity. Nothing is redrawn here:
// checkmarks change when their cells are next drawn.
void MVTSearchViewController::setSelectedArray(const std::vector<Person>& selected) {
    selected_.clear();
    for (const auto& person : selected) selected_.insert(contactIdentity(person.uid));
}

bool MVTSearchViewController::isSelected(const ConversationRow& row) const {
    return selected_.count(row.foundIdentity()) > 0;
}

std::string MVTSearchViewController::previewText(const ConversationRow& row) { return chat_rows::lastMessageLine(row); }

// Zero and negative counts give an empty text, which drawConversationRow takes as no badge. 7
// gives "7", while 99 and 100 both give "99", so the bubble never holds more than two digits.
std::string MVTSearchViewController::badgeText(const ConversationRow& row) {
    const long long count = row.unreadCount();
    if (count <= 0) return "";
    return count > 99 ? "99" : std::to_string(count);
}

int MVTSearchViewController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(dataArray_.size()); }

double MVTSearchViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTSearchViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                               const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("CellID");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "CellID");
    } else {
        // A reused cell still holds the views of the row it showed before, and the draw methods
        // only add, so without this the old row would show through.
        cell->contentView()->removeAllSubviews();
    }
    // Reset before the row is looked at, otherwise a checkmark would stay on a reused cell whose
    // new row is not selected.
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    cell->setAccessoryView(nullptr);
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= dataArray_.size()) return cell;
    const ConversationRow& row = dataArray_[static_cast<std::size_t>(indexPath.row)];
    if (row.foundContact) {
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        drawPersonRow(*cell->contentView(), row);
        if (whereSearch_ == kSelectManager && isSelected(row))
            cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    } else {
        drawConversationRow(*cell->contentView(), row);
    }
    return cell;
}

void MVTSearchViewController::drawPersonRow(View& content, const ConversationRow& row) {
    const double width = Screen::mainScreen().bounds().width();
    searchRowLabel(content, {60, 10, 250, 20}, 14, Color::rgb255(37, 52, 33), row.person.name);
    auto avatar = contacts::addAvatar(content, {10, 10}, std::to_string(row.person.uidNumber()), row.person.role, false);
    searchRowLabel(content, {60, 30, 200, 25}, 14, Color::rgb255(159, 166, 152),
                   localized("来自") + ": " + row.whereFrom);
    auto line = std::make_shared<ImageView>(Rect(60, 59, width - 60, 0.6));
    line->setImage(MVTPublicMethod::newImageNotCached("line_10"));
    content.addSubview(line);
}

void MVTSearchViewController::drawConversationRow(View& content, const ConversationRow& row) {
    const double width = Screen::mainScreen().bounds().width();
    const std::string& type = row.type;
    const Color dateColour = Color::rgb255(177, 184, 170);
    // A notice has a fixed title and neither badge nor preview, so its title and date sit lower,
    // at y 17 instead of 7.
    if (type == "notice") {
        auto icon = std::make_shared<ImageView>(Rect(10, 10, 40, 40));
        icon->setImage(Image::imageNamed("interaction_classNotic"));
        icon->setCornerRadius(6);
        icon->setClipsToBounds(true);
        content.addSubview(icon);
        searchRowLabel(content, {60, 17, 160, 25}, 14, Color::rgb255(37, 52, 33), localized("班级通知"));
        searchRowLabel(content, {200, 17, 100, 25}, 12, dateColour, searchRowDate(row))
            ->setTextAlignment(TextAlignment::Right);
    } else {
        auto icon = std::make_shared<ImageView>(Rect(10, 10, 40, 40));
        icon->setCornerRadius(20);
        icon->setClipsToBounds(true);
        content.addSubview(icon);
        if (type == "forum") {
            icon->setImage(Image::imageNamed("interaction_group"));
        } else {
            // The stock picture is in place before setFaceImage gets the path of the person's own
            // png, named after the uid.
            icon->setImage(Image::imageNamed("default_user"));
            const std::string& uid = row.person.uid;
            icon->setAccessibilityHint(uid);
            MVTPublicMethod::setFaceImage(icon, MVTPublicMethod::getPathByFileName(uid, "png"), row.person.role);
        }
        searchRowLabel(content, {60, 7, 160, 25}, 14, Color::rgb255(37, 52, 33), row.person.name);
        const std::string badge = badgeText(row);
        if (!badge.empty()) {
            // The bubble fits its text with 5 points on each side: a text 16 wide gives a bubble
            // of 26 with the label at x 5. The measuring font must keep the label's size 14, or
            // the width would no longer match the digits. Starting at x 36, the bubble lies over
            // the right part of the icon, which ends at 50.
            const double textWidth = TextMeasure::sizeWithFont(badge, Font::systemFontOfSize(14)).width;
            auto back = std::make_shared<ImageView>(Rect(36, 0, textWidth + 10, 18));
            auto picture = Image::imageNamed("message");
            back->setImage(picture ? picture->stretchableImageWithLeftCapWidth(6, 9) : nullptr);
            auto label = searchRowLabel(*back, {5, 0, textWidth, 18}, 14, Color::whiteColor(), badge);
            label->setTextAlignment(TextAlignment::Center);
            back->setAccessibilityValue(badge);
            content.addSubview(back);
        }
        auto preview = std::make_shared<ChatView>();
        preview->initWithFrame(Rect(60, 30, 220, 25));
        preview->setIsFromChatList(true);
        preview->setDatas(ChatView::parserMessage(previewText(row)));
        // Carries the line as plain text, since the view itself is given the parsed form.
        preview->setAccessibilityValue(previewText(row));
        content.addSubview(preview);
        searchRowLabel(content, {200, 7, 100, 25}, 12, dateColour, searchRowDate(row))
            ->setTextAlignment(TextAlignment::Right);
    }
    auto line = std::make_shared<ImageView>(Rect(60, 59, width - 60, 0.6));
    line->setImage(Image::imageNamed("line1"));
    content.addSubview(line);
}

void MVTSearchViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= dataArray_.size()) return;
    // A copy: the delegate may hand the overlay new rows.
    const ConversationRow found = dataArray_[static_cast<std::size_t>(indexPath.row)];
    // In this mode the choice travels by notification and the delegate is not called. The payload
    // is the raw record of the contact's member form; if the row cannot be read as a Contact,
    // nothing is posted.
    if (whereSearch_ == kSelectManager) {
        if (auto person = Contact::fromJson(found.raw))
            NotificationCenter::defaultCenter().postNotification(kAddNewManager, person->member().raw);
        return;
    }
    // Held weakly: with the delegate gone, the tap does nothing beyond the deselection.
    if (auto delegate = myDelegate_.lock()) delegate->pushInformation(found);
}
