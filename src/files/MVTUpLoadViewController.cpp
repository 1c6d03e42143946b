/*
 * Lets the user gather photos or videos into a grid, choose the classes that may see them, and
 * hand the lot to the shared transfer manager. Picks enter through the assets picker and
 * addNewPicWith, which starts a background preview for each and redraws the grid with layoutPanel;
 * a deletion redraws it the same way. picks_ drives the grid and classIdArray_ the check marks,
 * and toPostFiles reads both when it builds the tasks. The file type and the origin must be set
 * before the view loads, since viewDidLoad takes the title and the need for a class table from
 * them.
 */
#include "files/MVTUpLoadViewController.h"

#include "files/MVTDownLoadViewController.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/BackgroundQueue.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>

using namespace platform;

namespace {
constexpr double kUploadPanelY = 20;
}

// The add button takes a slot of its own, so the steps fall after 3 and 7 picks, not 4 and 8:
// three picks and the button fill one row (8 + 65 + 8 = 81), and each further row adds 73. The
// numbers must agree with slotFrame.
double MVTUpLoadViewController::panelHeightFor(std::size_t count) {
    if (count <= 3) return 81;
    if (count <= 7) return 154;
    return 227;
}

// Four columns of 65-point squares, 73 apart so that 8 points stay between them. Index 5 is column
// 1 of row 1 and gives x = 81, y = 81.
Rect MVTUpLoadViewController::slotFrame(std::size_t index) {
    return {8 + 73.0 * static_cast<double>(index % 4), 8 + 73.0 * static_cast<double>(index / 4), 65, 65};
}

void MVTUpLoadViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    if (typeOfFile_ == 1) setTitle(localized("上传图片"));
    if (typeOfFile_ == 2) setTitle(localized("上传视频"));
    // The handlers hold the screen weakly: the screen owns addBtn_, and a strong capture in that
    // button's handler would form a cycle that keeps both alive.
    auto weak = weakAs<MVTUpLoadViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setAccessibilityLabel(localized("返回"));
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    auto send = MVTPublicMethod::navigationrightBarButton(localized("上传"));
    send->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toPostFiles();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(send));

    isShowClass_ = false;
    const double W = Screen::mainScreen().bounds().width();
    picBgView_ = std::make_shared<View>(Rect(10, kUploadPanelY, W - 20, panelHeightFor(0)));
    picBgView_->setBackgroundColor(Color::whiteColor());
    picBgView_->setCornerRadius(4);
    view()->addSubview(picBgView_);
    addBtn_ = Button::buttonWithType(ButtonType::Custom);
    addBtn_->setFrame(slotFrame(0));
    addBtn_->setBackgroundColor(Color::whiteColor());
    addBtn_->setImage(Image::imageNamed("addPic.png"));
    addBtn_->setAccessibilityLabel("addPic");
    addBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toAddPic();
    });
    picBgView_->addSubview(addBtn_);

    // A group upload gets no class table and no class request, so mytableview_ stays null there
    // and layoutPanel has to test it.
    if (whereFrom_ != "group") {
        const double top = picBgView_->frame().maxY();
        mytableview_ = myTableView::make({0, top, W, view()->bounds().height() - top}, TableViewStyle::Plain);
        mytableview_->setBackgroundColor(Color::white(0.961));
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(mytableview_);
        // Runs after mytableview_ is set, because the reply reloads the table without a null
        // check.
        getCourseData();
    }
}

// Takes down the overlay that toPostFiles leaves up when it dismisses the screen.
void MVTUpLoadViewController::viewDidDisappear(bool animated) {
    ViewViewController::viewDidDisappear(animated);
    showHUDWithBool(false);
}

void MVTUpLoadViewController::showHUDWithBool(bool show) {
    if (show) {
        // Removes an overlay already showing, without animation, so that repeated calls do not
        // stack several on the view.
        ProgressHUD::hideHUDForView(view(), false);
        ProgressHUD::showHUDAddedTo(view(), true);
    } else {
        ProgressHUD::hideHUDForView(view(), true);
    }
}

void MVTUpLoadViewController::getCourseData() {
    // A fresh list goes to the store with the request, and the reply handler reads its rows back
    // through dataArray().
    dataArray_ = FileStore::makeUploadClasses();
    auto weak = weakAs<MVTUpLoadViewController>();
    // The class list loads quietly: no overlay, and a failure leaves the list empty.
    const auto sent = FileStore::shared().readUploadClasses(dataArray_, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The ticks are rebuilt before the reload, since cellForRowAtIndexPath reads classIdArray_
        // for the check marks.
        self->selectAllClass();
        self->mytableview_->reloadData();
    });
    if (sent != FileStore::ReadSent::Sent) shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
}

// Clearing first keeps a repeated call from listing an id twice, which would upset the size
// comparison in toPostFiles.
void MVTUpLoadViewController::selectAllClass() {
    classIdArray_.clear();
    for (const auto& item : dataArray()) classIdArray_.push_back(item.id);
}

// Ids follow the order of classIdArray_, with no comma before the first: "3" and "7" give "3,7",
// and an empty list gives an empty string.
std::string MVTUpLoadViewController::dealWithClassIdArray() const {
    std::string joined;
    for (std::size_t i = 0; i < classIdArray_.size(); ++i) joined += (i ? "," : "") + classIdArray_[i];
    return joined;
}

// Folding changes just the row count the table is told; the ticks stay in classIdArray_ and still
// count in toPostFiles.
void MVTUpLoadViewController::btnClick() {
    isShowClass_ = !isShowClass_;
    mytableview_->reloadData();
}

// A class ticked again goes to the end, so after a change the ids need not follow the table's
// order.
void MVTUpLoadViewController::tickClass(const std::string& id) {
    auto at = std::find(classIdArray_.begin(), classIdArray_.end(), id);
    if (at != classIdArray_.end())
        classIdArray_.erase(at);
    else
        classIdArray_.push_back(id);
}

void MVTUpLoadViewController::toAddPic() {
    if (picks_.size() >= kMaxPicks) return;
    auto picker = std::make_shared<AssetsPickerController>();
    // The picker is limited to what is left of the nine: with four picks it allows five more.
    picker->setMaximumNumberOfSelection(kMaxPicks - picks_.size());
    if (typeOfFile_ == 2) picker->setAssetsFilter(AssetsFilter::Videos);
    picker->setDelegate(weakAs<AssetsPickerControllerDelegate>());
    presentViewController(picker, true);
}

void MVTUpLoadViewController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                           const std::vector<PickedAsset>& assets) {
    if (!assets.empty()) addNewPicWith(assets);
}

// Appends one Pick for each asset up to the limit, then lays the panel out once. Previews are made
// in the background, so a pick can be shown, deleted or posted before its image is there.
void MVTUpLoadViewController::addNewPicWith(const std::vector<PickedAsset>& assets) {
    auto weak = weakAs<MVTUpLoadViewController>();
    for (const auto& asset : assets) {
        // Checked again for each asset, so the limit holds whatever number of assets is passed in.
        if (picks_.size() >= kMaxPicks) break;
        Pick pick;
        // Positions shift when a pick is deleted, so the background result finds its pick by this
        // serial, which the screen does not give out twice.
        pick.serial = nextSerial_++;
        pick.asset = asset;
        // The size before push_back is the new pick's index, hence its slot.
        pick.view = std::make_shared<ImageView>(slotFrame(picks_.size()));
        pick.view->setBackgroundColor(Color::clear());
        // A video shows this picture until its still is made, and keeps it when none
        // decodes.
        if (typeOfFile_ == 2) pick.view->setImage(Image::imageNamed("upload_video.png"));
        picks_.push_back(pick);
        const unsigned long serial = pick.serial;
        // The asset is captured by copy, because the caller's vector may be gone by the time the
        // block runs.
        dispatchBackground([weak, asset, serial] {
            // A video's still is its first picture, at twice the slot's side.
            auto image = asset.isVideo() ? asset.thumbnail(2 * slotFrame(0).width()) : asset.fullScreenImage();
            // Goes back to the main queue before picks_ or the image view is touched.
            dispatchMain([weak, serial, image] {
                if (auto self = weak.lock()) self->previewMade(serial, image);
            });
        });
    }
    layoutPanel();
}

void MVTUpLoadViewController::previewMade(unsigned long serial, std::shared_ptr<Image> image) {
    auto found = std::find_if(picks_.begin(), picks_.end(), [serial](const Pick& p) { return p.serial == serial; });
    // The pick may have been deleted while its preview was being made, and a null image means
    // there is no picture to show; in both cases the panel stays as it is.
    if (found == picks_.end() || !image) return;
    found->image = image;
    found->view->setImage(image);
}

// Rebuilds the panel from picks_ after a change. Frames and tags are given out anew, so a button's
// tag is the current index of its pick: once pick 1 of three is deleted, the former pick 2 carries
// tag 1.
void MVTUpLoadViewController::layoutPanel() {
    // The previews and addBtn_ survive this because picks_ and the member hold them too; the tap
    // buttons are made again below.
    picBgView_->removeAllSubviews();
    const std::size_t n = picks_.size();
    Rect panel = picBgView_->frame();
    picBgView_->setFrame({panel.x(), panel.y(), panel.width(), panelHeightFor(n)});
    if (mytableview_) {
        // The table begins where the panel ends and takes the rest of the view: with four to seven
        // picks the panel ends at 20 + 154 = 174.
        const double top = picBgView_->frame().maxY();
        mytableview_->setFrame({0, top, mytableview_->frame().width(), view()->bounds().height() - top});
    }
    auto weak = weakAs<MVTUpLoadViewController>();
    for (std::size_t i = 0; i < n; ++i) {
        auto& pick = picks_[i];
        pick.view->setFrame(slotFrame(i));
        pick.view->setTag(static_cast<long>(i));
        picBgView_->addSubview(pick.view);
        // A clear button takes the tap for the preview; it is added after the preview so that it
        // lies on top.
        auto tap = Button::buttonWithType(ButtonType::Custom);
        tap->setFrame(slotFrame(i));
        tap->setBackgroundColor(Color::clear());
        tap->setTag(static_cast<long>(i));
        tap->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
            if (auto self = weak.lock()) self->deletePic(static_cast<Button&>(sender));
        });
        picBgView_->addSubview(tap);
    }
    // With eight picks slot 8 is the button's own; with nine it belongs to the last pick, so the
    // button keeps that frame but is hidden.
    addBtn_->setFrame(slotFrame(std::min(n, kMaxPicks - 1)));
    addBtn_->setHidden(n >= kMaxPicks);
    picBgView_->addSubview(addBtn_);
}

// Just remembers the pick and offers the menu; the removal happens in cancelBtnClick if the item
// is chosen.
void MVTUpLoadViewController::deletePic(Button& button) {
    currentIndex_ = static_cast<std::size_t>(std::max<long>(0, button.tag()));
    auto& menu = MenuController::shared();
    menu.setMenuVisible(false);
    auto weak = weakAs<MVTUpLoadViewController>();
    menu.setMenuItems({{localized("删除"), [weak] {
                            if (auto self = weak.lock()) self->cancelBtnClick();
                        }}});
    const Rect frame = button.frame();
    // The rectangle is in picBgView_'s coordinates, as the button is its subview, and lies 10
    // points lower than the button.
    menu.setTargetRect({frame.x(), frame.y() + 10, frame.width(), frame.height()}, picBgView_);
    menu.setMenuVisible(true, true);
}

void MVTUpLoadViewController::cancelBtnClick() {
    // The index was stored when the menu opened, so it is checked against the present picks before
    // erasing.
    if (currentIndex_ >= picks_.size()) return;
    picks_.erase(picks_.begin() + static_cast<long>(currentIndex_));
    layoutPanel();
}

void MVTUpLoadViewController::toPostFiles() {
    UploadFields parms;
    // Class ids are sent just for a true subset: 2 ticked of 5 are joined into the field, while
    // none ticked, 5 of 5 and a group upload leave parms at its default.
    if (whereFrom_ != "group" && !classIdArray_.empty() && classIdArray_.size() < dataArray().size())
        parms = UploadFields::forClasses(dealWithClassIdArray());
    if (picks_.empty()) {
        AlertView::make("", localized("您还未选择文件，无法上传"), {}, localized("知道了"))->show();
        return;
    }
    // The picks are handed over once: a second tap while the screen closes queues nothing.
    if (posted_) return;
    // Set before the tasks are queued and not reset in this class. An empty selection returns
    // earlier and leaves it false, so the user can still add picks and try again.
    posted_ = true;
    showHUDWithBool(true);
    auto manager = MVTDownLoadViewController::shareDownLoadViewController();
    for (std::size_t i = 0; i < picks_.size(); ++i) {
        // The number in a task's name is the pick's place in the grid, counted from 1.
        const std::string number = std::to_string(i + 1);
        if (typeOfFile_ == 1) {
            // A photo whose preview is still being made is read now: the task sends a picture.
            auto image = picks_[i].image ? picks_[i].image : picks_[i].asset.fullScreenImage();
            manager->addUpLoadTask(image, "", 1, "来自iPhone的" + number + "照片.png", upTaskdelegateFile_, parms,
                                   fileUpUrl_);
        } else {
            // A video goes by its file path with a null image, the reverse of a photo, which
            // passes the picture and an empty path.
            manager->addUpLoadTask(nullptr, picks_[i].asset.file.string(), typeOfFile_,
                                   "来自iPhone的" + number + "视频.mov", upTaskdelegateFile_, parms, fileUpUrl_);
        }
    }
    dismissViewController(true);
}

void MVTUpLoadViewController::goback() {
    StatisticsKit::shared().endLogPageView("班级文件");
    // Without picks there is nothing to lose, so the screen closes without asking.
    if (picks_.empty()) {
        dismissViewController(true);
        return;
    }
    auto alert = AlertView::make("", localized("您已经选择了文件,还未上传,是否退出"), weakAs<AlertViewDelegate>(),
                                 localized("取消"), {localized("确定")});
    // The delegate method checks this tag before it closes the screen; the empty-selection alert
    // in toPostFiles is made without a delegate.
    alert->setTag(kLeaveAlertTag);
    alert->show();
}

void MVTUpLoadViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Index 1 is the confirming button that follows cancel; another answer leaves the screen and
    // its picks as they are.
    if (alert.tag() == kLeaveAlertTag && index == 1) dismissViewController(true);
}

int MVTUpLoadViewController::numberOfSectionsInTableView(TableView&) { return 1; }

int MVTUpLoadViewController::numberOfRowsInSection(TableView&, int) {
    return isShowClass_ ? static_cast<int>(dataArray().size()) : 0;
}

double MVTUpLoadViewController::heightForHeaderInSection(TableView&, int) { return 30; }

// Built anew at each request, so the reload in btnClick also brings the arrow in line with
// isShowClass_.
std::shared_ptr<View> MVTUpLoadViewController::viewForHeaderInSection(TableView&, int) {
    const double W = Screen::mainScreen().bounds().width();
    auto header = std::make_shared<View>(Rect(0, 0, W, 30));
    header->setBackgroundColor(Color::rgb255(244, 249, 243));
    auto label = std::make_shared<Label>(Rect(30, 5, W - 40, 20));
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::white(0.333));
    label->setBackgroundColor(Color::clear());
    label->setText(localized("选择可见班级(默认全选)"));
    header->addSubview(label);
    auto arrowImage = Image::imageNamed(isShowClass_ ? "tri_03" : "tri2_03");
    // A missing image gives an arrow of zero size instead of a null dereference.
    auto arrow = std::make_shared<ImageView>(Rect(5, 10, arrowImage ? arrowImage->size().width : 0,
                                                  arrowImage ? arrowImage->size().height : 0));
    arrow->setImage(arrowImage);
    header->addSubview(arrow);
    auto line = std::make_shared<ImageView>(Rect(0, 30, W, 1));
    line->setImage(Image::imageNamed("line_10"));
    header->addSubview(line);
    // Added last and as large as the header, so a tap on the text or the arrow folds the list as
    // well.
    auto fold = Button::buttonWithType(ButtonType::Custom);
    fold->setFrame({0, 0, W, 30});
    fold->setBackgroundColor(Color::clear());
    fold->setAccessibilityLabel("classHeader");
    auto weak = weakAs<MVTUpLoadViewController>();
    fold->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->btnClick();
    });
    header->addSubview(fold);
    return header;
}

double MVTUpLoadViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 25; }

std::shared_ptr<TableViewCell> MVTUpLoadViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                              const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    }
    // A reused cell still carries the label of the row it showed before; without this the texts
    // would pile up.
    cell->contentView()->removeAllSubviews();
    const SchoolClass& item = dataArray().at(static_cast<std::size_t>(indexPath.row));
    auto label = std::make_shared<Label>(Rect(30, 0, 230, 25));
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::white(0.333));
    label->setBackgroundColor(Color::clear());
    label->setText(item.level + item.name);
    cell->contentView()->addSubview(label);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    const bool ticked = std::find(classIdArray_.begin(), classIdArray_.end(), item.id) != classIdArray_.end();
    // Set in both cases, since a reused cell may bring a check mark from another row.
    cell->setAccessoryType(ticked ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
    return cell;
}

void MVTUpLoadViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (static_cast<std::size_t>(indexPath.row) >= dataArray().size()) return;
    tickClass(dataArray().at(static_cast<std::size_t>(indexPath.row)).id);
    // Reloading the row makes cellForRowAtIndexPath read the changed ticks and redraw the check
    // mark.
    tableView.reloadRowsAtIndexPaths({indexPath}, TableViewRowAnimation::None);
}
