/*
 * Collects a caption, a target album and pictures, and sends them to the album store as one
 * upload. Picked pictures become slots whose images arrive later; each change lays the grid out
 * again, and sending waits until no slot lacks its image. The outcome comes back to a closure in
 * toUpData that works with or without the screen. Success leads through an alert to leaving the
 * screen, a failure leaves the form open, and an unknown outcome freezes the form until the store
 * reports the photos or the same upload is sent again.
 */
#include "albums/MVTUpAlbumPicViewController.h"

#include "albums/AlbumCommon.h"
#include "albums/AlbumStore.h"
#include "composer/ComposerText.h"
#include "composer/PicturePreparation.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "store/StoreAction.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

#include <cmath>
#include <cstdint>

using namespace platform;

namespace {

// Hands the caption's editing to the screen, which holds it.
class UploadCaptionDelegate : public TextViewDelegate {
public:
    explicit UploadCaptionDelegate(std::weak_ptr<MVTUpAlbumPicViewController> screen) : screen_(std::move(screen)) {}
    void textViewDidBeginEditing(TextView&) override {
        if (auto screen = screen_.lock()) screen->captionEditing(true);
    }
    void textViewDidEndEditing(TextView&) override {
        if (auto screen = screen_.lock()) screen->captionEditing(false);
    }

private:
    // Weak because the screen owns this object through captionDelegate_; a strong pointer back
    // would keep both alive for good.
    std::weak_ptr<MVTUpAlbumPicViewController> screen_;
};

// The tags let alertViewClickedButtonAtIndex tell the alerts apart; closing an alert with tag 0
// does nothing more.
constexpr int kUploadSuccessTag = 77;
constexpr int kUploadLeaveTag = 78;
// The caption's 130 points plus the album row's 44, so the grid starts right under the row.
constexpr double kUploadGridTop = 174;
}  // namespace

bool MVTUpAlbumPicViewController::isGroupMode() const { return !MVTPublicMethod::stringIsClassNull(forumId_); }

// The add button takes the slot after the last picture, so a second row is needed from 4 pictures
// and a third from 8. Each row adds the 73-point step of slotFrame: 81, 154, 227.
double MVTUpAlbumPicViewController::gridHeightFor(std::size_t count) {
    if (count <= 3) return 81;
    return count <= 7 ? 154 : 227;
}

// Four 65-point slots a row with five equal gaps in a grid 20 points narrower than the screen,
// hence 260 + 20 = 280. On a 320-point width the gap is 8, so index 5 is column 1 of row 1: x = 8
// + 73 = 81, y = 73 + 8 = 81.
Rect MVTUpAlbumPicViewController::slotFrame(int index) {
    const double g = (Screen::mainScreen().bounds().width() - 280) / 5;
    return {std::trunc(g + (g + 65) * (index % 4)), double(index / 4) * 73 + 8, 65, 65};
}

// Counts the slots whose image is not made yet; 0 also before the view loads, when there are no
// slots at all.
std::size_t MVTUpAlbumPicViewController::pendingPictures() const {
    if (!pictures_) return 0;
    const auto& slots = pictures_->slots();
    return std::size_t(std::count_if(slots.begin(), slots.end(), [](const PictureSlots::Slot& s) { return !s.image; }));
}

std::size_t MVTUpAlbumPicViewController::pictureCount() const { return pictures_ ? std::size_t(pictures_->count()) : 0; }

void MVTUpAlbumPicViewController::makePictureSlots() {
    auto weak = weakAs<MVTUpAlbumPicViewController>();
    PictureSlots::Options options;
    options.frameOf = [](int place) { return slotFrame(place); };
    options.removeOrigin = {40, -12};
    // The closure goes to the slots, which this screen owns, so it holds the screen weakly to
    // avoid a cycle.
    options.onChange = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->layoutGrid();
        // The overlay stays until every picture is made, so nothing half-made is ever sent.
        if (self->pendingPictures() == 0) self->showHUDWithBool(false);
    };
    pictures_ = PictureSlots::make(std::move(options));
}

void MVTUpAlbumPicViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    // Has to come before layoutGrid further down, which uses pictures_ without a null check.
    makePictureSlots();
    setTitle(localized("上传照片"));
    auto weak = weakAs<MVTUpAlbumPicViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->toGoBack();
    });
    // The pictures whose outcome was told not yet known, found on the service later: they
    // went, as an upload told done (sent again, they would go twice).
    albumChanges_ = AlbumStore::shared().observe([weak](const AlbumChange& change) {
        auto self = weak.lock();
        // Only photos added to this form's album count, and only while its own upload is in doubt;
        // other changes of the store pass by.
        if (!self || change.kind != AlbumChange::Kind::PhotosAdded || change.item.empty() || !self->unknownUpload_ ||
            change.albumId != self->albumId_)
            return;
        // Cleared before the alert, so a second report of the same photos does not show a second
        // one.
        self->unknownUpload_ = false;
        self->showMindWith(localized("上传成功"), kUploadSuccessTag);
    });
    const double width = Screen::mainScreen().bounds().width();
    const double height = Screen::mainScreen().bounds().height();
    scroll_ = std::make_shared<ScrollView>(view()->bounds());
    view()->addSubview(scroll_);
    textView_ = std::make_shared<TextView>(Rect(0, 0, width, 130));
    textView_->setBackgroundColor(Color::whiteColor());
    textView_->setTextColor(Color::white(0.2));
    textView_->setFont(Font::systemFontOfSize(16));
    captionDelegate_ = std::make_shared<UploadCaptionDelegate>(weak);
    textView_->setDelegate(captionDelegate_);
    scroll_->addSubview(textView_);
    placeholder_ = std::make_shared<Label>(Rect(15, 15, 150, 20));
    placeholder_->setText(localized("图片说明"));
    placeholder_->setTextColor(Color::white(0.467));
    placeholder_->setFont(Font::systemFontOfSize(16));
    // The label lies on top of the text view, so it must let taps through for the caption to get
    // the focus.
    placeholder_->setUserInteractionEnabled(false);
    textView_->addSubview(placeholder_);
    faceBtn_ = Button::buttonWithType(ButtonType::Custom);
    faceBtn_->setFrame({width - 44, 91, 44, 44});
    faceBtn_->setImage(Image::imageNamed("emoji_h.png"));
    faceBtn_->setImage(Image::imageNamed("emoji.png"), ControlStateSelected);
    faceBtn_->setImageEdgeInsets({10, 10, 10, 10});
    faceBtn_->setAccessibilityLabel("emoji");
    faceBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toChangeFaceBoard();
    });
    scroll_->addSubview(faceBtn_);

    // The album row.
    auto row = Button::buttonWithType(ButtonType::Custom);
    row->setFrame({0, 130, width, 44});
    row->setBackgroundColor(Color::clear());
    row->setBackgroundImage(Image::imageWithColor(Color::white(0.898)), ControlStateHighlighted);
    const std::string heading = localized("上传到");
    // The width is measured at 16 points though the text is drawn at 15, and 4 more are added, so
    // the heading has room to spare in each language.
    auto to = std::make_shared<Label>(Rect(15, 7, TextMeasure::sizeWithFont(heading, Font::systemFontOfSize(16)).width + 4, 30));
    to->setText(heading);
    to->setFont(Font::systemFontOfSize(15));
    to->setTextColor(Color::white(0.2));
    row->addSubview(to);
    albumLabel_ = std::make_shared<Label>(Rect(100, 7, width - 125, 30));
    albumLabel_->setFont(Font::systemFontOfSize(12));
    albumLabel_->setTextColor(Color::white(0.6));
    albumLabel_->setTextAlignment(TextAlignment::Right);
    albumLabel_->setText(nameStr_.empty() ? localized("选择班级相册") : nameStr_);
    row->addSubview(albumLabel_);
    for (double y : {0.0, 43.6}) {
        auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
        line->setBackgroundColor(Color::rgb255(217, 222, 216));
        row->addSubview(line);
    }
    // An album given before the view loads is fixed: the row has no arrow and takes no tap.
    // Otherwise the row opens the chooser.
    if (!albumId_.empty()) {
        row->setUserInteractionEnabled(false);
    } else {
        row->setImage(Image::imageNamed("rightArrow.png"));
        row->setImageEdgeInsets({2, width - 30, 2, 4});
        row->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toSelectAlbum();
        });
    }
    scroll_->addSubview(row);

    picView_ = std::make_shared<View>(Rect(0, kUploadGridTop, width, 81));
    picView_->setClipsToBounds(true);
    addBtn_ = Button::buttonWithType(ButtonType::Custom);
    addBtn_->setFrame({0, 0, 60, 60});
    addBtn_->setImage(Image::imageNamed("addPic.png"));
    addBtn_->setTag(kAddButtonTag);
    addBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toAddPic();
    });
    picView_->addSubview(addBtn_);
    addLabel_ = std::make_shared<Label>(Rect(-10, 20, 80, 60));
    addLabel_->setText(localized("添加图片"));
    addLabel_->setFont(Font::systemFontOfSize(8));
    addLabel_->setTextColor(Color::white(0.6));
    addLabel_->setTextAlignment(TextAlignment::Center);
    addLabel_->setTag(kAddButtonTag);
    // The text overlaps the add button, and a tap on it has to reach the button.
    addLabel_->setUserInteractionEnabled(false);
    picView_->addSubview(addLabel_);
    scroll_->addSubview(picView_);
    layoutGrid();

    auto bar = std::make_shared<View>(Rect(0, view()->bounds().height() - 55 - SDH - 44, width, 55));
    bar->setBackgroundColor(Color::white(0.918));
    auto confirm = Button::buttonWithType(ButtonType::Custom);
    confirm->setFrame({50, 14.5, width - 100, 25});
    confirm->setBackgroundImage(Image::imageNamed("publish"));
    confirm->setBackgroundImage(Image::imageNamed("publish_press"), ControlStateHighlighted);
    confirm->setTitle(localized("确认上传"));
    confirm->setTitleColor(Color::whiteColor());
    confirm->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    confirm->setCornerRadius(2);
    confirm->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toUpData();
    });
    bar->addSubview(confirm);
    // The bar belongs to the view and not to scroll_, so it does not scroll away and still takes
    // taps when holdWhatWent switches scroll_ off.
    view()->addSubview(bar);
    (void)height;

    // "完成" over the keyboard, shown while the caption is edited.
    doneBtn_ = Button::buttonWithType(ButtonType::Custom);
    doneBtn_->setFrame({width - 44, 0, 44, 40});
    doneBtn_->setBackgroundColor(Color::rgb255(216, 218, 222));
    doneBtn_->setTitle(localized("完成"));
    doneBtn_->setTitleColor(Color::white(0.333));
    doneBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    doneBtn_->setCornerRadius(2);
    doneBtn_->setHidden(true);
    doneBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toDoneKeyboard();
    });
    view()->addSubview(doneBtn_);
    auto& center = NotificationCenter::defaultCenter();
    showObserver_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& note) {
        if (auto self = weak.lock()) self->keyboardWillShow(note);
    });
    hideObserver_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->keyboardWillHide();
    });

    // An album made while this screen is open becomes the target at once, just as if it had been
    // picked in the chooser.
    newAlbumObserver_ = NotificationCenter::defaultCenter().addObserver(kNewAlbumNotification, [weak](const Notification& note) {
        // The new album as the form names it: its name and id.
        const Album album = Album::fromJson(note.object);
        if (auto self = weak.lock()) self->whichSelectdWith(album.name, album.id);
    });
}

// Fits the grid, the add button and the scrolling height to the number of pictures. It runs at
// load, after a pick and on each change the slots report.
void MVTUpAlbumPicViewController::layoutGrid() {
    const double width = Screen::mainScreen().bounds().width();
    const std::size_t count = pictureCount();
    // With pictures the grid is inset 10 points on each side, which gives the width slotFrame
    // reckons with.
    picView_->setFrame({count == 0 ? 0.0 : 10.0, kUploadGridTop, count == 0 ? width : width - 20, gridHeightFor(count)});
    pictures_->relayout();
    const bool full = pictures_->room() == 0;
    addBtn_->setHidden(full);
    addLabel_->setHidden(full);
    if (!full && count > 0) {
        // The next free slot follows the last picture: with 3 pictures the button goes to index 3,
        // the end of the first row.
        const Rect slot = slotFrame(int(count));
        addBtn_->setFrame(slot);
        addLabel_->setFrame({slot.x() - 10, slot.y() + 20, 80, 60});
    }
    const double bottom = picView_->frame().maxY() + 20;
    const double screenHeight = Screen::mainScreen().bounds().height();
    // A form shorter than the scroll view gets the full height below the top 64 points; a longer
    // one ends 20 points under the grid. With up to 3 pictures the bottom is 174 + 81 + 20 = 275.
    scroll_->setContentSize({width, bottom < scroll_->bounds().height() ? screenHeight - 64 : bottom});
}

void MVTUpAlbumPicViewController::toAddPic() {
    if (held_ || pictures_->room() == 0) return;
    // The picker is given the number of free slots as its limit.
    openAlbumPicker(*this, weakAs<AssetsPickerControllerDelegate>(), pictures_->room());
}

void MVTUpAlbumPicViewController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                               const std::vector<PickedAsset>& assets) {
    // An empty pick has to leave before the overlay goes up: it adds no slot, so there might be no
    // change to take the overlay down again.
    if (assets.empty() || held_) return;
    showHUDWithBool(true);
    pictures_->addAssets(assets, *picView_);
    // Makes room for the new slots at once, while their images may still be in the making.
    layoutGrid();
}

void MVTUpAlbumPicViewController::toRemovePic(int index) {
    if (!held_) pictures_->remove(index);
}

void MVTUpAlbumPicViewController::captionEditing(bool editing) {
    if (!editing) textView_->setContentOffset({0, 0});
    // The placeholder shows only when the caption is empty and not being edited.
    placeholder_->setHidden(editing || !textView_->text().empty());
}

// Shrinks the form to the space above the keyboard and puts the done button at its lower edge. On
// a 568-point screen with a 216-point keyboard the form ends at 568 - 64 - 216 = 288 and the
// button runs from 250 to 290.
void MVTUpAlbumPicViewController::keyboardWillShow(const Notification& note) {
    const Rect screen = Screen::mainScreen().bounds();
    const double keyboard = keyboardFrameFromUserInfo(note.userInfo, kKeyboardFrameEndUserInfoKey).height();
    view()->bringSubviewToFront(doneBtn_);
    doneBtn_->setFrame({screen.width() - 44, screen.height() - 102 - keyboard, 44, 40});
    auto weak = weakAs<MVTUpAlbumPicViewController>();
    animate(
        0.3, [weak, screen, keyboard] {
            if (auto self = weak.lock()) self->scroll_->setFrame({0, 0, screen.width(), screen.height() - 64 - keyboard});
        },
        [weak](bool) {
            auto self = weak.lock();
            // Shown only while the caption is still being edited.
            if (self && self->textView_->isFirstResponder()) self->doneBtn_->setHidden(false);
        });
}

// Undoes keyboardWillShow: full height, scrolled back to the top, no done button.
void MVTUpAlbumPicViewController::keyboardWillHide() {
    const Rect screen = Screen::mainScreen().bounds();
    scroll_->setFrame({0, 0, screen.width(), screen.height() - 64});
    scroll_->setContentOffset({0, 0});
    doneBtn_->setHidden(true);
}

void MVTUpAlbumPicViewController::toDoneKeyboard() {
    textView_->resignFirstResponder();
    doneBtn_->setHidden(true);
}

void MVTUpAlbumPicViewController::toChangeFaceBoard() {
    // Comes first for two reasons: the keyboard would otherwise share the bottom of the screen
    // with the panel, and ending the edit runs captionEditing, which can show the placeholder that
    // the open panel then hides.
    textView_->resignFirstResponder();
    faceBtn_->setSelected(!faceBtn_->isSelected());
    if (faceBtn_->isSelected()) {
        // The panel is made on first use and afterwards only shown and hidden.
        if (!facePanel_) {
            const Rect screen = Screen::mainScreen().bounds();
            facePanel_ = std::make_shared<MVTFacialView>();
            facePanel_->initWithFrame({0, screen.height() - 64 - 216, screen.width(), 216});
            facePanel_->setDelegate(weakAs<MVTFacialViewDelegate>());
            view()->addSubview(facePanel_);
        }
        facePanel_->setHidden(false);
        view()->bringSubviewToFront(facePanel_);
        placeholder_->setHidden(true);
    } else {
        if (facePanel_) facePanel_->setHidden(true);
        placeholder_->setHidden(!textView_->text().empty());
    }
}

void MVTUpAlbumPicViewController::selectedFacialView(const std::string& token) {
    if (held_) return;
    // The token goes to the end of the caption, wherever the cursor was.
    textView_->setText(textView_->text() + token);
    placeholder_->setHidden(true);
}

// Called before the screen is popped, so that a keyboard or new-album notice no longer changes a
// form on its way out. The store's observer in albumChanges_ is not dropped here.
void MVTUpAlbumPicViewController::stopObserving() {
    newAlbumObserver_.reset();
    showObserver_.reset();
    hideObserver_.reset();
}

void MVTUpAlbumPicViewController::toSelectAlbum() {
    auto chooser = std::make_shared<MVTSelectClassOrAlbumViewController>();
    chooser->setTypeStr("album");
    // Reached with an id when the user changes an earlier pick; the chooser then ticks that album.
    if (!albumId_.empty()) {
        chooser->setIdStr(albumId_);
        chooser->setNameStr(nameStr_);
    }
    chooser->setDelegate(weakAs<MVTSelectClassOrAlbumViewDelegate>());
    if (auto stack = navigationController()) stack->pushViewController(chooser, true);
}

// Serves both the chooser and the new-album notice. It may run before the view loads: the label is
// still null then and later starts from nameStr_.
void MVTUpAlbumPicViewController::whichSelectdWith(const std::string& name, const std::string& id) {
    albumId_ = id;
    nameStr_ = name;
    if (albumLabel_) albumLabel_->setText(name);
}

void MVTUpAlbumPicViewController::showMindWith(const std::string& title, int tag) {
    auto alert = AlertView::make(title, "", weakAs<AlertViewDelegate>(), localized("知道了"));
    alert->setTag(tag);
    alert->show();
}

// Checks the album, then the pictures, then whether anything is still in progress; the first two
// tell the user what is lacking, the last returns silently.
void MVTUpAlbumPicViewController::toUpData() {
    textView_->resignFirstResponder();
    const bool group = isGroupMode();
    if (nameStr_.empty()) {
        showMindWith(localized(group ? "请先选择群组相册" : "请先选择班级相册"));
        return;
    }
    if (pictures_->empty()) {
        showMindWith(localized("请先添加图片"));
        return;
    }
    const AlbumPlace place = group ? AlbumPlace::ofGroup(forumId_, fieldId_) : AlbumPlace::ofClass();
    // The send control takes one tap until the outcome.
    if (pendingPictures() > 0 || AlbumStore::shared().uploading(place, albumId_)) return;
    std::vector<std::shared_ptr<Image>> sent;
    // No entry is null here, because the check above has returned if a slot lacked its image. The
    // pictures go in slot order.
    for (const auto& slot : pictures_->slots()) sent.push_back(slot.image);
    // The pictures are stored whether or not this screen is still open: the store keeps
    // them in the picture cache and the album screens reload; the outcome is told wherever
    // the user now is.
    auto weak = weakAs<MVTUpAlbumPicViewController>();
    auto ended = [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showWaitingOverlay(false);
        // An unknown outcome freezes the form; a known one, good or bad, ends the wait for a late
        // report.
        if (self && outcome.unknown()) self->holdWhatWent();
        else if (self) {
            self->unknownUpload_ = false;
            self->awaitedUpload_.reset();
        }
        // A question about giving up the edit may still be open, and it has no meaning once the
        // pictures are stored.
        if (outcome.done() && self) composer_text::closeLeaveQuestion(self->leaveQuestion_);
        // Another account's outcome tells this one nothing.
        if (!outcome.current) return;
        // No network and an outcome not yet known are told in the bottom banner.
        if (!outcome.done() && outcome.kind != StoreOutcome::Kind::Refused && store_action::tellNotDone(outcome)) return;
        const std::string text = localized(outcome.done() ? "上传成功" : "上传失败");
        if (!self) {
            // With the screen gone the alert has no delegate, so closing it does nothing more.
            AlertView::make(text, "", {}, localized("知道了"))->show();
            return;
        }
        // Closing the success alert leaves the screen; closing the failure alert keeps the form
        // for another try.
        self->showMindWith(text, outcome.done() ? kUploadSuccessTag : 0);
    };
    // Raised before the upload starts, since an outcome that came at once would otherwise be
    // followed by an overlay that nothing takes down.
    showWaitingOverlay(true);
    AlbumStore::shared().uploadPhotos(place, albumId_, textView_->text(), sent, ended);
}

// The pictures went, and nothing can tell yet whether the service took them: the form holds
// them and the caption as they went, and takes no change (a picture added and sent would send
// the first ones again with it). 确认上传 sends that very upload, which the send path asks
// the service after before anything goes. A late "taken" closes it as an upload told done.
void MVTUpAlbumPicViewController::holdWhatWent() {
    // From here on the store observer set up in viewDidLoad may report these photos as uploaded.
    unknownUpload_ = true;
    held_ = true;
    // Kept until a known outcome arrives in toUpData or the screen goes.
    awaitedUpload_ = AlbumStore::shared().awaitUpload(albumId_);
    textView_->resignFirstResponder();
    textView_->setEditable(false);
    // The panel lies in the view and not in scroll_, so switching scroll_ off below would not stop
    // it.
    if (facePanel_) facePanel_->setHidden(true);
    faceBtn_->setSelected(false);
    // Blocks the album row, the add button, the pictures and the emoji button in one step.
    scroll_->setUserInteractionEnabled(false);
}

void MVTUpAlbumPicViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kUploadSuccessTag) {
        stopObserving();
        auto stack = navigationController();
        // The albums beneath show the new photos already (the store's PhotosAdded).
        const bool classAlbum = MVTPublicMethod::stringIsClassNull(fieldId_);
        if (stack && classAlbum)
            stack->popToRootViewController(true);
        else if (stack)
            stack->popViewController(true);
    } else if (alert.tag() == kUploadLeaveTag && index == 1) {
        goback();
    }
}

void MVTUpAlbumPicViewController::toGoBack() {
    auto alert = AlertView::make(localized("放弃此次编辑?"), "", weakAs<AlertViewDelegate>(), localized("否"), {localized("是")});
    alert->setTag(kUploadLeaveTag);
    alert->show();
    // Remembered so that an upload that succeeds while the question is open can close it.
    leaveQuestion_ = alert;
}

// Leaves without stopping an upload already handed to the store, whose outcome is then told
// without this screen.
void MVTUpAlbumPicViewController::goback() {
    stopObserving();
    if (auto stack = navigationController()) stack->popViewController(true);
}
