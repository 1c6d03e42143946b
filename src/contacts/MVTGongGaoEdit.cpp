/*
 * Lets the user write a titled announcement with pictures and sends it to a group. Pictures from
 * the camera or the album get a slot at once and are prepared in the background; pictureMade then
 * fills the slot or drops it. imageArray_, picPathArr_ and the grid's cells run in parallel, with
 * picNum_ as their count, so a change to one has to reach the others. sendBtnClicked checks the
 * input and, while preparing_ is not empty, holds the send until the last picture is ready; save
 * then hands everything to NoticeActions. closed_ marks an editor that is finished, so late
 * pictures and a second closing have no effect on it.
 */
#include "contacts/MVTGongGaoEdit.h"

#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/NoticeActions.h"
#include "contacts/GroupShared.h"
#include "contacts/MVTGongGaoViewController.h"

#include "composer/ComposerText.h"
#include "composer/PicturePreparation.h"
#include "composer/PictureSlots.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/VoicePlayer.h"
#include "shell/myimagePickerViewController.h"

#include "platform/JsonText.h"
#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/HttpMultipartForm.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Markup.h"
#include "platform/Paths.h"
#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/UrlEncoding.h"
#include "platform/Values.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

// Tells this screen's picture sheet from sheets that belong to the base class.
constexpr int kGongGaoPictureSheetTag = 1;
constexpr double kGongGaoBarHeight = 40;
const Color kGongGaoFormGrey = Color::rgba(0.961, 0.961, 0.961);

void gongGaoBorder(View& view) {
    view.setBackgroundColor(Color::whiteColor());
    view.setBorderWidth(1);
    view.setBorderColor(Color::lightGray());
    view.setCornerRadius(2);
}

// The text view answers to its own delegate object, so the screen does not inherit the
// scroll view delegate a second time.
class GongGaoTextDelegate : public TextViewDelegate {
public:
    // The screen holds this object in textDelegate_, so a strong reference back would keep both
    // alive.
    explicit GongGaoTextDelegate(std::weak_ptr<MVTEditGongGaoViewController> owner) : owner_(std::move(owner)) {}
    void textViewDidBeginEditing(TextView&) override {
        if (auto owner = owner_.lock()) owner->textViewDidBeginEditing();
    }
    void textViewDidEndEditing(TextView&) override {
        if (auto owner = owner_.lock()) owner->textViewDidEndEditing();
    }
    bool textViewShouldChangeText(TextView&, Range range, const std::string& replacement) override {
        auto owner = owner_.lock();
        // With the screen gone there is nobody to ask, and the change goes through.
        return owner ? owner->textViewShouldChangeText(range, replacement) : true;
    }
    void textViewDidChange(TextView&) override {
        if (auto owner = owner_.lock()) owner->textViewDidChange();
    }

private:
    std::weak_ptr<MVTEditGongGaoViewController> owner_;
};

}  // namespace

MVTEditGongGaoViewController::MVTEditGongGaoViewController() = default;

// An announcement on its way is not cancelled with the editor: its reply is applied
// wherever the user has gone.
MVTEditGongGaoViewController::~MVTEditGongGaoViewController() = default;

std::string MVTEditGongGaoViewController::cameraFileName(double secondsSince1970) {
    return cameraPictureName(secondsSince1970);
}

std::string MVTEditGongGaoViewController::albumFileName(double secondsSince1970, int cellNumber) {
    return albumPictureName(secondsSince1970, cellNumber);
}

// A single picture gets no number. Picture 2 of 3 from a model X is named 来自X的图片2.png; numbers
// start at 1, because save passes the index plus one.
std::string MVTEditGongGaoViewController::uploadFileName(const std::string& model, int number, int count) {
    return count == 1 ? "来自" + model + "的图片.png" : "来自" + model + "的图片" + std::to_string(number) + ".png";
}

// ---- Set-up

void MVTEditGongGaoViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    view()->setBackgroundColor(kGongGaoFormGrey);
    auto weak = weakAs<MVTEditGongGaoViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    setTitle(localized("编辑公告"));
    // The announcement whose outcome was not known, found saved later: the editor is done.
    storeChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        auto self = weak.lock();
        // Closes the editor only if its own last save ended with an unknown outcome and the saved
        // announcement is for the same group. While a send is running its reply does the closing
        // instead.
        if (!self || change.kind != ContactsChange::Kind::NoticeSaved || !self->unknownSave_ ||
            change.groupId != self->forumId_ || self->issending_)
            return;
        self->saved();
    });
    sendButton_ = Button::buttonWithType(ButtonType::Custom);
    sendButton_->setFrame({0, 0, 44, 44});
    sendButton_->setTitle(localized("发布"));
    sendButton_->titleLabel()->setFont(Font::systemFontOfSize(14));
    sendButton_->setTitleColor(Color::whiteColor());
    sendButton_->setTitleColor(Color::lightGray(), ControlStateHighlighted);
    sendButton_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->sendBtnClicked(static_cast<Button*>(&control));
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(sendButton_));
    // Emptied in place and not replaced, since the preview is later given this same list.
    picPathArr_->clear();
    // Must come before initMyView, which uses allPicView_ without a check.
    picView();
    initMyView();
}

// Makes the scroll view and the text fields on the first call and just lays them out again on
// later ones. putImageViews ends with it, because a grid of another height can need another
// content size.
void MVTEditGongGaoViewController::initMyView() {
    const double W = Screen::mainScreen().bounds().width();
    if (!myView_) {
        myView_ = std::make_shared<ScrollView>(Rect(0, 0, view()->bounds().width(), view()->bounds().height() - 88 - SDH));
        myView_->setBackgroundColor(Color::clear());
        myView_->setContentSize({0, 0});
        view()->addSubview(myView_);
    }
    if (!myTextField_) {
        myTextField_ = std::make_shared<TextField>(Rect(10, 5, W - 20, 30));
        // An empty view of 7 points on the left keeps the text off the border.
        auto margin = std::make_shared<View>(Rect(0, 0, 7, 30));
        margin->setBackgroundColor(Color::clear());
        myTextField_->setLeftView(margin);
        myTextField_->setLeftViewMode(TextFieldViewMode::Always);
        myTextField_->setPlaceholder(localized(" 标题(20字)"));
        myTextField_->setFont(Font::systemFontOfSize(14));
        gongGaoBorder(*myTextField_);
    }
    if (!mytextView_) {
        mytextView_ = std::make_shared<TextView>(Rect(10, 40, W - 20, 135));
        mytextView_->setFont(Font::systemFontOfSize(14));
        mytextView_->setTextColor(Color::black());
        mytextView_->setScrollEnabled(true);
        gongGaoBorder(*mytextView_);
        textDelegate_ = std::make_shared<GongGaoTextDelegate>(weakAs<MVTEditGongGaoViewController>());
        mytextView_->setDelegate(textDelegate_);
        // Serves as the placeholder of the text view. It is a subview, taken out when editing
        // starts and put back if the text ends up empty.
        tipsLabel_ = std::make_shared<Label>(Rect(0, 5, 100, 20));
        tipsLabel_->setBackgroundColor(Color::clear());
        tipsLabel_->setTextColor(Color::lightGray());
        tipsLabel_->setFont(Font::systemFontOfSize(14));
        tipsLabel_->setText(localized("  内容"));
        mytextView_->addSubview(tipsLabel_);
    }
    // The members still hold the three views, so taking them out and adding them again loses
    // neither text nor pictures.
    myView_->removeAllSubviews();
    const Rect grid = allPicView_->frame();
    // Keeps the height worked out by putImageViews and sets the place and width anew.
    allPicView_->setFrame({10, kGridTop, W - 20, grid.height()});
    myView_->addSubview(allPicView_);
    myView_->addSubview(myTextField_);
    myView_->addSubview(mytextView_);
    mytextView_->setFrame({10, 40, mytextView_->frame().width(), 135});
    const double bottom = kGridTop + allPicView_->frame().height();
    const double screenHeight = Screen::mainScreen().bounds().height();
    // Sets the content height when the grid ends near the bottom of the screen. On a 568 point
    // screen a grid ending at 420 gives 485, which is 83 short, so the content becomes 520 high; a
    // grid ending at 400 is 103 short and changes nothing.
    if (std::abs(bottom + 65 - screenHeight) < 90) myView_->setContentSize({myView_->contentSize().width, bottom + 100});
}

void MVTEditGongGaoViewController::picView() {
    if (allPicView_) return;
    const double W = Screen::mainScreen().bounds().width();
    // Four cells to a row with gaps of 5. At a width of 320 a cell is 68.75, and 4 cells, 3 gaps
    // and 2 margins fill the 300 points of the grid.
    pwh_ = (W - 45) / 4;
    allPicView_ = std::make_shared<View>(Rect(10, kGridTop, W - 20, pwh_ + 10));
    allPicView_->setBackgroundColor(Color::whiteColor());
    auto weak = weakAs<MVTEditGongGaoViewController>();
    addTile_ = Button::buttonWithType(ButtonType::Custom);
    addTile_->setBackgroundImage(Image::imageNamed("addPic.png"));
    addTile_->setTag(kAddTileTag);
    addTile_->setAccessibilityLabel(localized("添加图片"));
    addTile_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->addnewPic();
    });
    addCaption_ = std::make_shared<Label>(Rect(0, 0, pwh_ / 2, 10));
    addCaption_->setTag(kAddCaptionTag);
    addCaption_->setText(localized("添加图片"));
    addCaption_->setFont(Font::systemFontOfSize(8));
    addCaption_->setTextColor(Color::white(0.6));
    addCaption_->setTextAlignment(TextAlignment::Center);
    addCaption_->setBackgroundColor(Color::clear());
    allPicView_->addSubview(addTile_);
    allPicView_->addSubview(addCaption_);
    // Places the tile and the caption, which have no final frame yet, and through initMyView puts
    // the grid on the screen.
    putImageViews();
}

// Picks the picture cells out of the grid; the add tile and its caption are other kinds of views
// and fall out. New cells are added at the end, so the position in this list is the slot in
// imageArray_ and picPathArr_.
std::vector<std::shared_ptr<ImageView>> MVTEditGongGaoViewController::cells() const {
    std::vector<std::shared_ptr<ImageView>> list;
    if (!allPicView_) return list;
    for (auto& sub : allPicView_->subviews())
        if (auto cell = std::dynamic_pointer_cast<ImageView>(sub)) list.push_back(cell);
    return list;
}

std::shared_ptr<ImageView> MVTEditGongGaoViewController::makeCell(int slot) {
    // Column is the remainder and row the whole part of slot over 4. Slot 5 is column 1 of row 1,
    // at 78.75 both ways when a cell is 68.75.
    auto cell = std::make_shared<ImageView>(Rect(5 + (pwh_ + 5) * (slot % 4), 5 + (pwh_ + 5) * (slot / 4), pwh_, pwh_));
    // The tag is the slot that showBigImage opens, so cells must be numbered again when one before
    // them goes.
    cell->setTag(slot);
    cell->setContentMode(ContentMode::ScaleAspectFill);
    cell->setClipsToBounds(true);
    cell->setUserInteractionEnabled(true);
    auto weak = weakAs<MVTEditGongGaoViewController>();
    cell->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
        if (auto self = weak.lock())
            if (tap.view()) self->showBigImage(tap.view()->tag());
    }));
    allPicView_->addSubview(cell);
    return cell;
}

// Lays out the cells, puts the add tile after the last one and fits the grid's height to the rows.
// Needed after every change in the number of cells.
void MVTEditGongGaoViewController::putImageViews() {
    if (!allPicView_) return;
    const auto list = cells();
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->setFrame({5 + (pwh_ + 5) * double(i % 4), 5 + (pwh_ + 5) * double(i / 4), pwh_, pwh_});
    // The tile goes away with the ninth picture.
    const bool tileShown = imageArray_.size() <= 8;
    addTile_->setHidden(!tileShown);
    addCaption_->setHidden(!tileShown);
    // The tile takes up a place like a picture. Without pictures it is shown, so n is at least 1.
    const int n = int(list.size()) + (tileShown ? 1 : 0);
    if (tileShown) {
        const int slot = int(list.size());
        const double cellX = 5 + (pwh_ + 5) * (slot % 4), cellY = 5 + (pwh_ + 5) * (slot / 4);
        // Centres the half-size tile in its cell by a quarter on the left; in an empty grid it
        // stands at 10 instead.
        const double x = list.empty() ? 10 : cellX + pwh_ / 4;
        addTile_->setFrame({x, cellY + pwh_ / 4 - 5, pwh_ / 2, pwh_ / 2});
        addCaption_->setFrame({x, cellY + pwh_ * 3 / 4, pwh_ / 2, 10});
    }
    const Rect grid = allPicView_->frame();
    // One row for up to 4 places, then another row for each further 4. With n at 5 and cells of
    // 68.75 the height is 78.75 plus 73.75, or 152.5.
    allPicView_->setFrame({grid.x(), grid.y(), grid.width(), pwh_ + 10 + (pwh_ + 5) * std::floor((n - 1) / 4)});
    initMyView();
}

void MVTEditGongGaoViewController::showHUDWithBool(bool show) { contacts::showProgress(hud_, view(), show); }

// ---- Keyboard and text

void MVTEditGongGaoViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (hidKeyBoardView_) {
        // Puts the bar back to the bottom edge, hidden, so that it does not reappear at the height
        // of an earlier keyboard.
        hidKeyBoardView_->setFrame({0, view()->bounds().height() - kGongGaoBarHeight,
                                    Screen::mainScreen().bounds().width(), kGongGaoBarHeight});
        hidKeyBoardView_->setHidden(true);
    }
    // Taken at every appearance and cleared in viewWillDisappear, so the bar follows the keyboard
    // just while this screen is in front.
    keyboardTokens_ = composer_text::observeKeyboard(*this);
}

void MVTEditGongGaoViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    stopPlay();
    if (hidKeyBoardView_) hidKeyBoardView_->setHidden(true);
    keyboardTokens_.clear();
}

void MVTEditGongGaoViewController::stopPlay() {
    // The player and the sensor are shared by the whole app, so this also ends a playback that was
    // started elsewhere.
    VoicePlayer::shared()->stopPlayAudio();
    ProximitySensor::shared().setMonitoringEnabled(false);
}

void MVTEditGongGaoViewController::keyboardWillShow(const Notification& notification) {
    // An existing bar is only shown here; keyboardChange gives it its new height.
    if (hidKeyBoardView_) {
        hidKeyBoardView_->setHidden(false);
        view()->bringSubviewToFront(hidKeyBoardView_);
        return;
    }
    const double W = Screen::mainScreen().bounds().width();
    // The bar sits right on top of the keyboard: a view of 504 and a keyboard of 216 put it at
    // 248.
    hidKeyBoardView_ = std::make_shared<View>(Rect(0, view()->bounds().height() - composer_text::keyboardHeight(notification) -
                                                          kGongGaoBarHeight,
                                                   W, kGongGaoBarHeight));
    hidKeyBoardView_->setBackgroundColor(Color::clear());
    auto done = Button::buttonWithType(ButtonType::Custom);
    done->setFrame({W - 44, 0, 44, 40});
    done->setTitle(localized("完成"));
    done->titleLabel()->setFont(Font::systemFontOfSize(14));
    done->setTitleColor(Color::darkGray());
    done->setBackgroundColor(Color::lightGray());
    done->setCornerRadius(2);
    auto weak = weakAs<MVTEditGongGaoViewController>();
    done->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->removeKeyBoard();
    });
    hidKeyBoardView_->addSubview(done);
    view()->addSubview(hidKeyBoardView_);
    view()->bringSubviewToFront(hidKeyBoardView_);
}

void MVTEditGongGaoViewController::keyboardChange(const Notification& notification) {
    // The first bar is made by keyboardWillShow, which works out the same position itself.
    if (!hidKeyBoardView_) return;
    const Rect bar = hidKeyBoardView_->frame();
    hidKeyBoardView_->setFrame(
        {bar.x(), view()->bounds().height() - composer_text::keyboardHeight(notification) - kGongGaoBarHeight, bar.width(),
         bar.height()});
    hidKeyBoardView_->setHidden(false);
    view()->bringSubviewToFront(hidKeyBoardView_);
}

void MVTEditGongGaoViewController::removeKeyBoard() {
    // Asks both fields, since the keyboard may belong to either. The bar is hidden here as well,
    // without waiting for a keyboard notification.
    if (mytextView_ && mytextView_->isEditing()) mytextView_->resignFirstResponder();
    if (myTextField_ && myTextField_->isEditing()) myTextField_->resignFirstResponder();
    if (hidKeyBoardView_) hidKeyBoardView_->setHidden(true);
}

void MVTEditGongGaoViewController::textViewDidBeginEditing() {
    if (tipsLabel_) tipsLabel_->removeFromSuperview();
}

void MVTEditGongGaoViewController::textViewDidEndEditing() {
    if (mytextView_ && tipsLabel_ && mytextView_->text().empty()) mytextView_->addSubview(tipsLabel_);
}

bool MVTEditGongGaoViewController::textViewShouldChangeText(Range range, const std::string& replacement) {
    // An empty replacement is a deletion. deleteRange carries it out, and the false below keeps
    // the text view from deleting the same range a second time.
    if (!replacement.empty() || !mytextView_) return true;
    composer_text::deleteRange(*mytextView_, range);
    return false;
}

void MVTEditGongGaoViewController::textViewDidChange() {
    if (!mytextView_) return;
    // Keeps the caret line in sight as the text grows.
    const Rect caret = mytextView_->caretRectForPosition(mytextView_->selectedRange().location);
    const Point offset = mytextView_->contentOffset();
    // How far the caret line reaches below the visible part. A caret ending at 150 in a view 135
    // high with no offset is 15 over, so the text scrolls to 22, leaving 7 points of room.
    const double overflow = caret.y() + caret.height() - (offset.y + mytextView_->bounds().height());
    if (overflow > 0) mytextView_->setContentOffset({offset.x, offset.y + overflow + 7}, true);
}

// ---- Pictures

void MVTEditGongGaoViewController::addnewPic() {
    // The keyboard and its bar go first, so they do not stand in the way of the sheet.
    removeKeyBoard();
    auto sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取消"), "",
                                   {localized("拍 照"), localized("相 册")});
    sheet->setTag(kGongGaoPictureSheetTag);
    sheet->showInView(view().get());
}

void MVTEditGongGaoViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    if (sheet.tag() != kGongGaoPictureSheetTag) {
        ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
        return;
    }
    // The indexes follow the order of the titles in addnewPic; another index, such as the cancel
    // button's, does nothing.
    if (index == 0)
        takePhoto();
    else if (index == 1)
        getPhotoLibrary();
}

void MVTEditGongGaoViewController::takePhoto() { openCameraPicker(*this, weakAs<ImagePickerControllerDelegate>()); }

void MVTEditGongGaoViewController::getPhotoLibrary() {
    // Pictures still being prepared already have their slots in imageArray_, so they count against
    // the limit.
    openAlbumPicker(*this, weakAs<AssetsPickerControllerDelegate>(), composer_pictures::kMaxPictures - int(imageArray_.size()));
}

void MVTEditGongGaoViewController::imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                                              const PickedMediaInfo& info) {
    addPhotoFromCamera(picker, info, weakAs<MVTEditGongGaoViewController>());
}

void MVTEditGongGaoViewController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void MVTEditGongGaoViewController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                                const std::vector<PickedAsset>& assets) {
    if (assets.empty()) return;
    addAlbumPictures(assets);
}

bool MVTEditGongGaoViewController::pathTaken(const std::string& path) const {
    // Looks in the list as well as on disk, because a path is reserved before the background work
    // has written its file.
    return fileExists(path) || std::find(picPathArr_->begin(), picPathArr_->end(), path) != picPathArr_->end();
}

void MVTEditGongGaoViewController::toAddCamImageWith(const ImageRef& photo) {
    if (!photo || int(imageArray_.size()) >= composer_pictures::kMaxPictures) {
        // Nothing is added, so the indicator goes back to what the pictures still in work call
        // for.
        showHUDWithBool(!preparing_.empty());
        return;
    }
    // A second photo of the same second takes the next free stamp rather than the first's file.
    const std::string path = freeCameraPicturePath(Paths::documentsPath(), platform::now(),
                                                   [this](const std::string& p) { return pathTaken(p); });
    // Slot, path, mark and cell are set up together on the main thread before the work starts. The
    // empty image holds the place, so the order is the order of picking.
    imageArray_.push_back(nullptr);
    picPathArr_->push_back(path);
    preparing_.insert(path);
    makeCell(picNum_);
    ++picNum_;
    putImageViews();
    if (hidKeyBoardView_) hidKeyBoardView_->setHidden(true);
    showHUDWithBool(true);
    auto weak = weakAs<MVTEditGongGaoViewController>();
    const double width = Screen::mainScreen().bounds().width();
    // The work gets copies and a weak reference. The screen is locked again only on the main
    // queue, where its members may be changed.
    dispatchBackground([weak, photo, path, width] {
        const PreparedPicture made = prepareCameraPicture(photo, path, width);
        dispatchMain([weak, path, made] {
            if (auto self = weak.lock()) self->pictureMade(path, made.display, made.written);
        });
    });
}

void MVTEditGongGaoViewController::addAlbumPictures(const std::vector<PickedAsset>& assets) {
    // Picks beyond the free room are left out: with room for 2 and 5 assets the first 2 are taken.
    const std::size_t room = std::size_t(std::max(0, composer_pictures::kMaxPictures - int(imageArray_.size())));
    const std::size_t count = std::min(room, assets.size());
    if (count == 0) return;
    showHUDWithBool(true);
    // The whole batch is named in one call, while none of its paths is in the list yet.
    const auto paths = freeAlbumPicturePaths(Paths::documentsPath(), platform::now(), picNum_ + 1, int(count),
                                             [this](const std::string& p) { return pathTaken(p); });
    auto weak = weakAs<MVTEditGongGaoViewController>();
    for (std::size_t i = 0; i < count; ++i) {
        imageArray_.push_back(nullptr);
        picPathArr_->push_back(paths[i]);
        preparing_.insert(paths[i]);
        makeCell(picNum_);
        ++picNum_;
        // Copied per turn, because the job runs after the loop has moved on.
        const PickedAsset asset = assets[i];
        const std::string path = paths[i];
        dispatchBackground([weak, asset, path] {
            const PreparedPicture made = prepareAlbumPicture(asset, path);
            dispatchMain([weak, path, made] {
                if (auto self = weak.lock()) self->pictureMade(path, made.display, made.written);
            });
        });
    }
    // One layout after the loop is enough for the whole batch.
    putImageViews();
    if (hidKeyBoardView_) hidKeyBoardView_->setHidden(true);
}

// Takes in one finished picture on the main queue. The slot is found by path and not by number, as
// jobs can end in any order and a deletion in between moves the slots.
void MVTEditGongGaoViewController::pictureMade(const std::string& path, const ImageRef& display, bool written) {
    preparing_.erase(path);
    auto at = std::find(picPathArr_->begin(), picPathArr_->end(), path);
    if (closed_ || at == picPathArr_->end()) {
        // Deleted or discarded while it was being made.
        if (written) MVTPublicMethod::deleteFileAtPath(path);
    } else if (!written || !display) {
        // A picture that could not be read or stored leaves the grid rather than go up empty.
        picNum_ = dropPictureSlot(*picPathArr_, imageArray_, cells(), std::size_t(at - picPathArr_->begin()));
        // The dropped cell leaves a gap, so the others and the add tile move up.
        putImageViews();
    } else {
        const auto slot = std::size_t(at - picPathArr_->begin());
        if (slot < imageArray_.size()) imageArray_[slot] = display;
        auto list = cells();
        if (slot < list.size()) list[slot]->setImage(display);
    }
    // The late call for a deleted picture comes this far too, and it may be the one that releases
    // a waiting send.
    if (!preparing_.empty()) return;
    showHUDWithBool(false);
    if (closed_) return;
    // Goes through sendBtnClicked again and not straight to save, so the network and the texts are
    // checked as they are now. The button was disabled for the wait and is enabled first, in case
    // a check fails.
    waitingSend_.resume(true, [this] {
        sendButton_->setEnabled(true);
        sendBtnClicked(sendButton_.get());
    });
}

void MVTEditGongGaoViewController::showBigImage(int tag) {
    auto preview = std::make_shared<ShowPicViewController>();
    // Opens at the tapped slot. Changes come back through reloadViewWithImageArray.
    preview->initWith(imageArray_, picPathArr_, tag);
    preview->setDelegate(std::dynamic_pointer_cast<showPicDelegate>(shared_from_this()));
    if (auto stack = navigationController())
        stack->presentViewController(preview, true);
    else
        presentViewController(preview, true);
}

// Rebuilds the cells after pictures were deleted in the preview. It takes over the images but
// leaves picPathArr_ alone, so the paths have to be shortened before this is called.
void MVTEditGongGaoViewController::reloadViewWithImageArray(const std::vector<ImageRef>& images) {
    // Pictures deleted while still being made are not waited for.
    for (auto it = preparing_.begin(); it != preparing_.end();)
        it = std::find(picPathArr_->begin(), picPathArr_->end(), *it) == picPathArr_->end() ? preparing_.erase(it)
                                                                                           : std::next(it);
    // No fewer images than slots means that nothing was deleted, and the present cells stay.
    if (int(images.size()) >= picNum_) return;
    // cells returns a list of its own, so removing views from the grid does not disturb this loop.
    for (auto& cell : cells()) cell->removeFromSuperview();
    picNum_ = 0;
    imageArray_ = images;
    for (const auto& image : imageArray_) {
        // Counting from 0 again gives each cell the tag of its new slot.
        auto cell = makeCell(picNum_);
        // A picture still in work has no image yet; pictureMade fills its cell later.
        cell->setImage(image ? MVTPublicMethod::ScaleImage(image) : nullptr);
        ++picNum_;
    }
    putImageViews();
    // Deleting the last picture in work ends the waiting, so the indicator need not stay until its
    // job reports.
    if (preparing_.empty()) showHUDWithBool(false);
}

// ---- Leaving

void MVTEditGongGaoViewController::goback() {
    // With no content and no picture the editor closes without asking.
    if (mytextView_->text().empty() && picNum_ == 0) {
        StatisticsKit::shared().endLogPageView(kPageName);
        // From here on pictureMade deletes a late file instead of showing it.
        closed_ = true;
        if (auto navigation = navigationController()) navigation->popViewController(true);
        return;
    }
    // Kept so that saved can close the question if the announcement turns out to be saved while it
    // is open.
    leaveQuestion_ = composer_text::askToLeave(weakAs<AlertViewDelegate>(), kDiscardAlertTag);
}

void MVTEditGongGaoViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() != kDiscardAlertTag || index != 1) return;
    // Deletes the files already written. A picture still being made is deleted by pictureMade,
    // which sees closed_.
    for (const auto& path : *picPathArr_)
        if (MVTPublicMethod::fileExistsAtPath(path)) MVTPublicMethod::deleteFileAtPath(path);
    StatisticsKit::shared().endLogPageView(kPageName);
    closed_ = true;
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// ---- Saving

void MVTEditGongGaoViewController::showCheck(const std::string& message) {
    AlertView::make(localized("提示"), localized(message), {}, localized("知道了"))->show();
}

void MVTEditGongGaoViewController::sendBtnClicked(Button* sender) {
    if (closed_) return;
    if (!MVTPublicMethod::connectedToNetwork()) {
        contacts::showBanner(0);
        return;
    }
    // A second tap does nothing while a send is running or waiting for pictures.
    if (issending_ || waitingSend_.waiting()) return;
    if (mytextView_->isEditing()) {
        mytextView_->resignFirstResponder();
        if (hidKeyBoardView_) hidKeyBoardView_->setHidden(true);
    }
    const std::string title = myTextField_->text(), content = mytextView_->text();
    // Counted in UTF-16 units, so an emoji outside the basic plane counts as two. The length
    // checks come first: a content that is too long is reported even when the title is missing.
    if (utf16Length(content) > kMaxText) return showCheck("内容不能超过1000个字");
    if (utf16Length(title) > kMaxTitle) return showCheck("标题不能超过20个字");
    if (title.empty()) return showCheck("公告没有标题");
    if (content.empty()) return showCheck("公告没有内容");
    if (!preparing_.empty()) {
        // The save goes once the last picture is ready.
        waitingSend_.wait();
        // Stays off until pictureMade has taken in the last picture.
        if (sender) sender->setEnabled(false);
        return;
    }
    save();
}

// Expects input that passed sendBtnClicked and no picture in work. What it switches on here,
// finishSave switches off again.
void MVTEditGongGaoViewController::save() {
    issending_ = true;
    sendButton_->setEnabled(false);
    sendHud_ = ProgressHUD::showHUDAddedTo(view(), true);
    sendHud_->setLabelText(localized("正在发送"));
    const std::string title = myTextField_->text(), content = mytextView_->text();
    // A copy, so the set of files for this send is fixed.
    const std::vector<std::string> paths = *picPathArr_;
    const std::string model = MVTPublicMethod::currentDevicemodel();
    std::vector<std::pair<std::string, std::string>> pictures;
    const int count = int(paths.size());
    for (int i = 0; i < count; ++i)
        pictures.emplace_back(paths[std::size_t(i)], percentEscape(uploadFileName(model, i + 1, count)));
    // The outcome is the group's, not the editor's: the store has the list reload with the
    // saved announcement, and the outcome's alert shows also when the editor was left
    // meanwhile; only the editor's own views wait for it to be open.
    auto weak = weakAs<MVTEditGongGaoViewController>();
    // A second 发布 of the same after a failure looks the first one up before it goes; other
    // words go once it has settled.
    NoticeActions::saveNotice(
        forumId_, fieldId_, title, escapeTypedText(content), pictures, [weak](const StoreOutcome& outcome) {
            auto self = weak.lock();
            // Runs for every outcome, also one that is no longer current; otherwise the button
            // would stay off and the progress view would stay up.
            if (self) self->finishSave();
            // Remembered for the store's observer in viewDidLoad, which closes the editor if this
            // save is later found to have worked.
            if (self) self->unknownSave_ = outcome.unknown();
            if (!outcome.current) return;
            if (groups::answeredNo(outcome)) {
                // The answer as it came; a message without a value is no message.
                AlertView::make(localized("保存失败,请重新发送"), outcome.message, {},
                                localized("确定"))
                    ->show();
                return;
            }
            if (!outcome.done()) {
                // No network, or not yet known: the banner says so.
                if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
                    AlertView::make(localized("提示"), localized("发送失败,请重新发送"), {}, localized("确定"))->show();
                return;
            }
            // Without the editor there is nothing left to close, and the saved announcement stands
            // all the same.
            if (self) self->saved();
        });
}

void MVTEditGongGaoViewController::saved() {
    // Both the reply and the store's observer can lead here. The second call must not pop the
    // screen below.
    if (closed_) return;
    unknownSave_ = false;
    closed_ = true;
    StatisticsKit::shared().endLogPageView(kPageName);
    // The answer to that question does not look at closed_, so if left open it could still delete
    // the files and pop once more.
    composer_text::closeLeaveQuestion(leaveQuestion_);
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Returns the editor to a state in which it can send again, whether it is about to close or the
// user has to retry.
void MVTEditGongGaoViewController::finishSave() {
    issending_ = false;
    sendButton_->setEnabled(true);
    if (sendHud_) {
        sendHud_->removeFromSuperview();
        sendHud_.reset();
    }
}
