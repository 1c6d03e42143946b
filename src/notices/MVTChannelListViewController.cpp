/*
 * Shows a channel's discussion threads as a table that grows page by page. Opening the screen,
 * pulling to refresh and reaching the last row all go through netGetData, which lets one load run
 * at a time. Each outcome then passes through a single closure that frees the loading flag, and an
 * accepted page moves the paging state on before the table is shown again. The rows are read
 * straight from the shared thread list, which is also handed to the loader. Tapping a row opens
 * that thread's web page.
 */
#include "notices/MVTChannelListViewController.h"
#include "notices/NoticeReads.h"
#include "core/Routes.h"

#include "notices/NoticeShared.h"

#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/TimeTexts.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/UrlEncoding.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace platform;

std::string MVTChannelListViewController::authorOf(const ChannelThread& thread) {
    return thread.author.empty() ? localized("匿名") : thread.author;
}

void MVTChannelListViewController::viewDidLoad() {
    NewsListScreen::viewDidLoad();
    const std::string name = isTeacherChannel() ? "教师频道" : "家长频道";
    setUpScreen(localized(name), name);
    // The paging state and the list are reset before the request, because netGetData reads
    // currentPage_ as soon as it is called.
    isHaveMore_ = true;
    currentPage_ = 1;
    NoticeStore::shared().clear(*threads_);
    netGetData();
}

void MVTChannelListViewController::goback() {
    endPageView();
    dismissViewController(true);
}

// A call during a running load is dropped, not queued. The flag set here is cleared only in the
// closure below, so a new way out of this method must also go through it or no further page would
// load.
void MVTChannelListViewController::netGetData() {
    if (isLoading_) return;
    isLoading_ = true;
    // No overlay for the first load: the view is not on a window yet.
    if (isViewLoaded() && view()->window()) showHUDWithBool(true);
    // The reply may come after the screen has gone. A weak reference lets the closure notice that
    // and do nothing, without keeping the screen alive.
    std::weak_ptr<MVTChannelListViewController> weak = weakAs<MVTChannelListViewController>();
    // How the load ended: the rows a page of threads held (none when it is no list of
    // threads or the load failed), or no network.
    auto ended = [weak](const PageResult& page, bool offline) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the table is shown again, since willDisplayCell asks for no further page
        // while this is set.
        self->isLoading_ = false;
        if (offline) {
            self->doneLoadingTableViewData();
            shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        } else if (page.taken) {
            // An accepted page may hold no threads. That is still a success, and it ends the
            // paging instead of showing the failure message.
            self->pageArrived(page.received);
        } else {
            // A failed load, or a reply that is no list of threads.
            shell::showNetworkMessage(shell::NetworkMessageFailed);
            self->endPullAfter(kFailedPullDelay);
        }
        self->showHUDWithBool(false);
    };
    const auto sent = NoticeReads::loadThreads(
        threads_, isTeacherChannel(), currentPage_, [ended](const PageResult& page) { ended(page, false); },
        &operation_);
    // Nothing sent: without an address as a failed load, else the network is down.
    if (sent != NoticeReads::PageSent::Sent) ended(PageResult{}, sent == NoticeReads::PageSent::Offline);
}

// A full page suggests another may follow. On page 1, 20 threads give page 2 with more to come, 7
// give page 2 with no more, and 0 leave the page at 1 with no more. With exactly 40 threads, a
// third, empty reply ends the paging.
void MVTChannelListViewController::pageArrived(std::size_t received) {
    if (received != 0) {
        ++currentPage_;
        isHaveMore_ = received >= std::size_t(kPageSize);
    } else {
        isHaveMore_ = false;
    }
    initmytable();
}

void MVTChannelListViewController::initmytable() { showTable(Color::white(0.961), kEndPullDelay); }

void MVTChannelListViewController::reloadTableViewDataSource() {
    if (!beginPull(isLoading_, mytableview_.get())) return;
    // isHaveMore_ needs no reset here, as pageArrived sets it anew from the reply.
    currentPage_ = 1;
    netGetData();
}

std::shared_ptr<TableViewCell> MVTChannelListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                  const IndexPath& indexPath) {
    auto cell = plainCell(tableView);
    if (indexPath.row < 0 || indexPath.row >= int(threads_->size())) return cell;
    const ChannelThread& thread = threads_->at(std::size_t(indexPath.row));
    const double W = Screen::mainScreen().bounds().width();
    auto& content = *cell->contentView();
    auto label = [&content](Rect frame, int tag, double size, const std::string& text) {
        auto made = std::make_shared<Label>(frame);
        made->setTag(tag);
        made->setFont(Font::systemFontOfSize(size));
        made->setText(text);
        content.addSubview(made);
        return made;
    };
    auto picture = [&content](Rect frame, const std::string& name) {
        auto made = std::make_shared<ImageView>(frame);
        made->setImage(Image::imageNamed(name));
        content.addSubview(made);
        return made;
    };

    // Long subjects wrap, but only within the fixed 40 points, because the row height does not
    // follow the text.
    auto subject = label({10, 10, W - 20, 40}, kSubjectTag, 16, thread.subject);
    subject->setNumberOfLines(0);
    subject->setTextAlignment(TextAlignment::Left);

    auto avatar = std::make_shared<ImageView>(Rect(10, 55, 25, 25));
    avatar->setTag(kAvatarTag);
    content.addSubview(avatar);
    ImageLoader::setImageWithURL(avatar, thread.avatar, Image::imageNamed("default_user"));

    label({45, 55, 100, 25}, kAuthorTag, 14, authorOf(thread))->setTextColor(Color::white(0.667));
    // The time and reply views are placed from the right edge. At a width of 320 this icon starts
    // at 145, exactly where the author label ends, so a narrower table would make them overlap.
    picture({W - 175, 57, 20, 20}, "channel_time");
    label({W - 155, 55, 85, 25}, kTimeTag, 12, shell::getDateWith(thread.time))
        ->setTextColor(Color::gray());
    picture({W - 67, 59, 20, 20}, "channel_replies");
    label({W - 45, 56, 40, 25}, kRepliesTag, 12, std::to_string(thread.replies))
        ->setTextColor(Color::gray());
    picture({0, 89, W, 1}, "line_10");
    return cell;
}

void MVTChannelListViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    // With 20 threads, row 19 triggers the next page. The size is cast to int before subtracting,
    // so an empty list gives -1 and matches no row.
    if (indexPath.row == int(threads_->size()) - 1 && !isLoading_ && isHaveMore_) netGetData();
}

void MVTChannelListViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(threads_->size())) return;
    // Taken by value, so the page's address and title do not depend on the list staying unchanged.
    const ChannelThread thread = threads_->at(std::size_t(indexPath.row));
    auto page = std::make_shared<MVTWebViewController>();
    page->setIsFromHomeView(true);
    page->setIsNeedToShare(false);
    page->setMyDict(SharedArticle::fromJson(thread.raw));
    presentViewController(myNavigationController::withRoot(page), true);
    // The thread id comes from the service: escaped, it stays one segment of the path; one
    // that cannot be a segment names no page, and the page fails to load.
    page->reloadUrlWith(routes::channelPage.url({valueFor(thread.raw, "tid")}), thread.subject);
}
