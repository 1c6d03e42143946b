/*
 * Shows the articles of one news channel and opens the chosen one in a web page. The channel list
 * sets the title and channel id before pushing this screen, because viewDidLoad uses both at once.
 * Loading goes through the base class's loadRows, which works on the shared items_ list; the table
 * callbacks read their rows from that same list.
 */
#include "notices/MVTSubscriptionListViewController.h"

#include "notices/NoticeShared.h"

#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;

// Deletes the characters without putting a space in their place, so "a\nb" becomes "ab". remove_if
// only moves the kept characters forward; erase then cuts off the leftover tail.
std::string MVTSubscriptionListViewController::oneLine(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }),
               text.end());
    return text;
}

void MVTSubscriptionListViewController::viewDidLoad() {
    SubscriptionScreen::viewDidLoad();
    setUpScreen(titleString_, titleString_);
    NoticeStore::shared().clear(*items_);
    initDataArray();
}

void MVTSubscriptionListViewController::initDataArray() {
    // The label must exist before loadRows, whose completion dereferences it. A pull to reload
    // comes through here again and keeps the same label.
    if (!movieInfoLabel_) makeInfoLabel();
    // A channel id that cannot be one segment of the path loads nothing, as a failed load.
    loadRows(rssId_, false);
}

// Pops, since the channel list pushed this screen; that list dismisses itself instead.
void MVTSubscriptionListViewController::goback() {
    endPageView();
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

std::shared_ptr<TableViewCell> MVTSubscriptionListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                       const IndexPath& indexPath) {
    auto cell = plainCell(tableView);
    // A row outside the current list gets the plain cell, without content.
    if (indexPath.row < 0 || indexPath.row >= int(items_->size())) return cell;
    const NewsItem& row = items_->at(std::size_t(indexPath.row));
    const double W = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();

    auto picture = std::make_shared<ImageView>(Rect(10, 10, 80, 80));
    picture->setTag(kPictureTag);
    content.addSubview(picture);
    ImageLoader::setImageWithURL(picture, row.image, Image::imageNamed("171"));

    // On a 375 wide screen the title is 255 wide and ends at 355, leaving 20 at the right.
    auto title = std::make_shared<Label>(Rect(100, 10, W - 120, 30));
    title->setTag(kTitleTag);
    title->setFont(Font::systemFontOfSize(18));
    title->setNumberOfLines(1);
    title->setText(oneLine(row.title));
    content.addSubview(title);

    auto description = std::make_shared<Label>(Rect(100, 40, W - 120, 60));
    description->setTag(kDescriptionTag);
    description->setFont(Font::systemFontOfSize(14));
    description->setNumberOfLines(0);
    description->setTextColor(Color::darkGray());
    description->setText(oneLine(row.description));
    content.addSubview(description);

    addSeparator(content, kRowHeight - 1);
    return cell;
}

void MVTSubscriptionListViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(items_->size())) return;
    // A copy, so the link and title used after presenting do not depend on items_ staying
    // unchanged.
    const NewsItem row = items_->at(std::size_t(indexPath.row));
    auto page = std::make_shared<MVTWebViewController>();
    page->setIsFromHomeView(true);
    page->setIsNeedToShare(true);
    page->setMyDict(SharedArticle::fromJson(row.raw));
    presentViewController(myNavigationController::withRoot(page), true);
    page->reloadUrlWith(row.link, row.title);
}
