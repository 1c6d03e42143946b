/*
 * Shows who handed in one homework, loading page after page into a shared HandInList that the
 * table reads through dataArray(). viewDidLoad creates that list, builds the table with its footer
 * and asks for the first page; the footer's button asks for each further one. A reply moves pages_
 * on, sets the footer and redraws the rows. Avatars are fetched per row in the background and kept
 * by uid in faceImageDic_, which also supplies the picture for the answer screen opened from a
 * row.
 */
#include "homework/MVTNHWSubmitStudentsListViewController.h"

#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "homework/MVTNHWAnswerInfoViewController.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

void MVTNHWSubmitStudentsListViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    // The meaning of subCount_ depends on the mode: from the notification centre it is shown as it
    // is, as the title, otherwise it is read as a number, so "12" gives "提交统计(12)".
    if (isNewsCenter_)
        setTitle(!subCount_ || MVTPublicMethod::stringIsClassNull(*subCount_) ? "" : *subCount_);
    else
        setTitle(homework::fill("%@(%d)", {localized("提交统计"), std::to_string(intValue(subCount_.value_or("")))}));
    auto weak = weakAs<MVTNHWSubmitStudentsListViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    // Must come before the first getSubmitStudentsData, which returns at once while there is no
    // list. hwId_ and isNewsCenter_ therefore have to be set before the view loads.
    handIns_ = HomeworkReads::makeHandInList(hwId_, isNewsCenter_);
    faceImageDic_.clear();
    initTable();
    getSubmitStudentsData();
}

void MVTNHWSubmitStudentsListViewController::initTable() {
    // Later calls, such as the one after each page, only redraw; the table and its footer are
    // built once.
    if (myTable_) {
        myTable_->reloadData();
        return;
    }
    const Rect screen = Screen::mainScreen().bounds();
    myTable_ = homework::makeListTable({0, 0, screen.width(), screen.height() - 64});
    // The footer is installed into myTable_, so the table has to exist by now.
    creatTableFooter();
    myTable_->setDelegate(weakAs<TableViewDelegate>().lock());
    myTable_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(myTable_);
}

void MVTNHWSubmitStudentsListViewController::creatTableFooter() {
    if (footer_.exists()) return;
    auto weak = weakAs<MVTNHWSubmitStudentsListViewController>();
    footer_.install(*myTable_, homework::loadMoreFooterStyle(), [weak] {
        if (auto self = weak.lock()) self->getSubmitStudentsData();
    });
}

const std::vector<HandIn>& MVTNHWSubmitStudentsListViewController::dataArray() const {
    // Static, so that the returned reference stays valid while no list has been made.
    static const std::vector<HandIn> none;
    return handIns_ ? handIns_->rows() : none;
}

void MVTNHWSubmitStudentsListViewController::getSubmitStudentsData() {
    // One page at a time, so that a page is never asked (and shown) twice.
    if (loading_ || !handIns_) return;
    auto weak = weakAs<MVTNHWSubmitStudentsListViewController>();
    // The notification centre's list shows only who handed something in; a reply that is no
    // page changes nothing.
    loading_ = HomeworkReads::loadHandIns(handIns_, pages_.page(), [weak](const PageResult& page) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared ahead of every return below; as long as loading_ is set, no further page can be
        // asked for.
        self->loading_ = {};
        self->showWaitingOverlay(false);
        // An overtaken page leaves the page number, the footer and the rows as they are.
        if (page.overtaken) return;
        // pages_ does not move on here, so the next tap on the footer asks for the same page
        // again.
        if (!page.taken) {
            self->footer_.show(self->pages_.footerAfterFailure());
            return;
        }
        self->pages_.pageArrived();
        // A reply whose rows were all left out still ends the list, not an empty one.
        self->footer_.show(self->pages_.footerAfterPage(page.received, page.received == 0 && self->dataArray().empty()));
        self->initTable();
    });
    if (loading_) showWaitingOverlay(true);
}

void MVTNHWSubmitStudentsListViewController::toGetFaceImageWith(const std::shared_ptr<ImageView>& avatar) {
    const std::string uid = avatar->accessibilityValue();
    // Held weakly, so a slow download does not keep a row's view alive; the picture is still
    // cached below when the view has gone.
    std::weak_ptr<ImageView> weakAvatar = avatar;
    auto weak = weakAs<MVTNHWSubmitStudentsListViewController>();
    homework::loadPictureInBackground(ServiceAddress::avatarUrl(uid),
                                      [weak, weakAvatar, uid](std::shared_ptr<Image> image) {
                                          auto self = weak.lock();
                                          if (!self) return;
                                          if (image) {
                                              if (auto view = weakAvatar.lock()) view->setImage(image);
                                              // Stored under the uid captured when the load began,
                                              // so later draws of that student's row need no
                                              // download.
                                              self->faceImageDic_[uid] = image;
                                          } else {
                                              // Not tried again for this screen.
                                              self->faceImageDic_[uid] = Image::imageNamed("default_user");
                                          }
                                      });
}

int MVTNHWSubmitStudentsListViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(dataArray().size());
}

double MVTNHWSubmitStudentsListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 50; }

std::shared_ptr<TableViewCell> MVTNHWSubmitStudentsListViewController::cellForRowAtIndexPath(
    TableView& tableView, const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellId);
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, kCellId);
        homework::addSubmissionViews(*cell->contentView());
        // At 17 points from the right edge and 6.5 wide, the arrow leaves a margin of 10.5.
        auto arrow = std::make_shared<ImageView>(Rect(Screen::mainScreen().bounds().width() - 17, 10, 6.5, 10));
        arrow->setTag(kArrowTag);
        arrow->setImage(Image::imageNamed("nhw_jian.png"));
        cell->contentView()->addSubview(arrow);
    }
    auto content = cell->contentView();
    const HandIn& row = dataArray().at(indexPath.row);
    auto avatar = std::static_pointer_cast<ImageView>(content->viewWithTag(kAvatarTag));
    const std::string& uid = row.uid;
    // A hit may also be the default picture stored after a failed load, which is what stops
    // further attempts.
    if (auto cached = faceImageDic_.find(uid); cached != faceImageDic_.end()) {
        avatar->setImage(cached->second);
    } else {
        avatar->setImage(Image::imageNamed("default_user"));
        // Set before the call below, which reads the uid from the view.
        avatar->setAccessibilityValue(uid);
        toGetFaceImageWith(avatar);
    }
    // Every row starts out as one with nothing handed in: dimmed, without arrow or time. This also
    // wipes what a reused cell showed before; the two blocks below brighten the row again.
    avatar->setAlpha(0.6);
    content->viewWithTag(kArrowTag)->setHidden(true);
    std::static_pointer_cast<Label>(content->viewWithTag(kNameTag))->setText(row.name);
    homework::setSubmissionClass(*content, row.className);
    auto time = std::static_pointer_cast<Label>(content->viewWithTag(kTimeTag));
    time->setText("");
    // The time and the count are independent: either one alone restores full brightness and the
    // arrow.
    if (row.hasDateline) {
        time->setText(shell::getDateWith(row.dateline));
        avatar->setAlpha(1.0);
        content->viewWithTag(kArrowTag)->setHidden(false);
    }
    auto count = std::static_pointer_cast<Label>(content->viewWithTag(kCountTag));
    count->setText(localized("未提交"));
    // For example, a fileCount of 3 reads "3 附件" in Chinese and replaces the "未提交" set just above.
    if (row.hasCount) {
        count->setText(homework::fill("%d %@", {std::to_string(row.fileCount), localized("附件")}));
        avatar->setAlpha(1.0);
        content->viewWithTag(kArrowTag)->setHidden(false);
    }
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

void MVTNHWSubmitStudentsListViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataArray().size())) return;
    const HandIn& row = dataArray()[indexPath.row];
    // Whether a row opens is decided by the record itself, not by the arrow drawn on it.
    if (!row.hasAnswers()) return;
    auto answer = std::make_shared<MVTNHWAnswerInfoViewController>();
    answer->setInfoDic(row);
    auto cached = faceImageDic_.find(row.uid);
    // Only a picture already in the cache is passed on; with none there, the answer screen is
    // given null.
    answer->setFaceImage(cached != faceImageDic_.end() ? cached->second : nullptr);
    if (auto stack = navigationController()) stack->pushViewController(answer, true);
}

void MVTNHWSubmitStudentsListViewController::goback() {
    if (auto stack = navigationController()) stack->popViewController(true);
}
