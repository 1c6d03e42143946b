/*
 * Turns typed text into a QR picture with a logo in its middle and lets the user store that
 * picture in the photo album. The done button encodes, renders and decorates the code and puts it
 * into the image view. A long press there keeps the current picture and opens a sheet, whose one
 * action writes the kept picture and reports the result. The button, press and timer callbacks
 * hold the screen weakly, so they do nothing once it is gone.
 */
#include "me/MVTQRCodeEncoderViewController.h"

#include "me/SpaceShared.h"

#include "core/InternationalControl.h"

#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/QrEncoder.h"
#include "platform/ui/SavedPhotosAlbum.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

#include <cmath>

using namespace platform;

namespace {
// Seconds for each fade. With the hold below, a toast takes about 0.2 + 1.0 + 0.2 = 1.4 s from
// start to end.
constexpr double kSaveLaFade = 0.2;
constexpr double kSaveLaHold = 1.0;
}  // namespace

MVTQRCodeEncoderViewController::MVTQRCodeEncoderViewController() = default;
MVTQRCodeEncoderViewController::~MVTQRCodeEncoderViewController() = default;

// Lays out the text box from y 10 to 90 and the square picture from y 100, both 10 points from the
// screen's sides. On a 320 point wide screen the picture view is 300 by 300.
void MVTQRCodeEncoderViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("生成二维码"));
    std::weak_ptr<MVTQRCodeEncoderViewController> weak = weakAs<MVTQRCodeEncoderViewController>();
    space::installBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
    auto done = Button::buttonWithType(ButtonType::Custom);
    done->setFrame({0, 0, 44, 44});
    done->setBackgroundColor(Color::clear());
    done->setTitle(localized("完成"));
    done->setTitleColor(Color::rgb255(97, 199, 249));
    done->titleLabel()->setFont(Font::systemFontOfSize(14));
    done->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->getQRCodeImage();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(done));

    const double W = Screen::mainScreen().bounds().width();
    textView_ = std::make_shared<TextView>(Rect(10, 10, W - 20, 80));
    textView_->setBackgroundColor(Color::whiteColor());
    textView_->setFont(Font::systemFontOfSize(16));
    textView_->setTextColor(Color::white(0.333));
    textView_->setTextAlignment(TextAlignment::Left);
    view()->addSubview(textView_);

    QRCodeImageView_ = std::make_shared<ImageView>(Rect(10, 100, W - 20, W - 20));
    QRCodeImageView_->setBackgroundColor(Color::whiteColor());
    QRCodeImageView_->setClipsToBounds(true);
    QRCodeImageView_->setContentMode(ContentMode::ScaleAspectFill);
    // The long press added below needs the view to accept touches.
    QRCodeImageView_->setUserInteractionEnabled(true);
    // handleLong compares this tag with the view under the finger, so both must use the same
    // constant.
    QRCodeImageView_->setTag(kQRCodeViewTag);
    auto press = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->handleLong(recognizer);
    });
    press->setMinimumPressDuration(kPressDuration);
    QRCodeImageView_->addGestureRecognizer(press);
    view()->addSubview(QRCodeImageView_);
}

void MVTQRCodeEncoderViewController::getQRCodeImage() {
    view()->endEditing(true);
    // The logo later covers modules in the centre; level H carries enough redundancy for a reader
    // to recover a limited loss of that kind. A larger logo uses up more of that reserve.
    auto matrix = QrEncoder::encode(textView_->text(), QrEncoder::H, 0);
    if (!matrix) return;
    auto picture = QrEncoder::render(*matrix, kPictureSize);
    if (!picture) return;
    QRCodeImageView_->setImage(addSubImage(picture, Image::imageNamed("dynamic_change_u@2x")));
}

// Draws the base first and the other picture over it, in a context with the base's size and scale.
// A missing base gives null, a missing inner picture a plain copy. For a width of 260 and an inner
// width of 45, x is 107.5 cut to 107.
ImageRef MVTQRCodeEncoderViewController::addSubImage(const ImageRef& image, const ImageRef& sub) {
    if (!image) return nullptr;
    const Size size = image->size();
    auto context = makeImageContext(size, image->scale());
    context->drawImage(*image, {0, 0, size.width, size.height});
    if (sub) {
        const Size inner = sub->size();
        const double x = std::trunc((size.width - inner.width) / 2);
        const double y = std::trunc((size.height - inner.height) / 2);
        context->drawImage(*sub, {x, y, inner.width, inner.height});
    }
    return context->image();
}

void MVTQRCodeEncoderViewController::handleLong(GestureRecognizer& recognizer) {
    // A long press goes on reporting states while the finger moves and lifts; acting on the first
    // alone opens one sheet per press.
    if (recognizer.state() != GestureState::Began) return;
    View* pressed = recognizer.view();
    if (!pressed) return;
    auto hit = pressed->hitTest(recognizer.locationInView(pressed));
    // Before the first successful encoding there is no picture, so the press offers nothing.
    if (!hit || hit->tag() != kQRCodeViewTag || !QRCodeImageView_->image()) return;
    // Kept apart from the view, so the sheet's action saves the picture that was pressed even if
    // the view gets another one meanwhile.
    copyImage = QRCodeImageView_->image();
    auto sheet = ActionSheet::make("", weakAs<MVTQRCodeEncoderViewController>(), localized("取消"), "",
                                   {localized("存入相册")});
    sheet->showInView(pressed);
}

void MVTQRCodeEncoderViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // The save title is the sheet's one other button, so its index is the first other index;
    // cancelling gives a different one and ends here.
    if (index != sheet.firstOtherButtonIndex() || !copyImage) return;
    // The toast tells the truth: saved only when the album took the picture.
    if (SavedPhotosAlbum::writeImage(copyImage)) toShowSaveLa();
    else showSaveFail();
}

// Creates the label at the first save and reuses it afterwards, so repeated saves do not pile up
// labels in the view.
void MVTQRCodeEncoderViewController::toShowSaveLa() {
    if (!showSaveLa_) {
        const Rect screen = Screen::mainScreen().bounds();
        showSaveLa_ = std::make_shared<Label>(Rect(0, screen.height() - 84, screen.width(), 20));
        showSaveLa_->setBackgroundColor(Color::rgb255(58, 145, 32));
        showSaveLa_->setTextColor(Color::whiteColor());
        showSaveLa_->setFont(Font::boldSystemFontOfSize(14));
        showSaveLa_->setTextAlignment(TextAlignment::Center);
        showSaveLa_->setText(localized("图片保存成功"));
        view()->addSubview(showSaveLa_);
    }
    auto label = showSaveLa_;
    // A reused label may still be visible; starting from 0 makes the fade-in run again.
    label->setAlpha(0);
    std::weak_ptr<MVTQRCodeEncoderViewController> weak = weakAs<MVTQRCodeEncoderViewController>();
    animate(
        kSaveLaFade, [label] { label->setAlpha(1); },
        [weak](bool) {
            // The hold starts when the fade-in has ended, not when the toast is requested.
            RunLoop::main().performAfter(kSaveLaHold, [weak] {
                if (auto self = weak.lock()) self->toClearSaveLa();
            });
        });
}

// The label is just made transparent and stays in the view for the next toast; without a label
// this does nothing.
void MVTQRCodeEncoderViewController::toClearSaveLa() {
    if (auto label = showSaveLa_) animate(kSaveLaFade, [label] { label->setAlpha(0); });
}

void MVTQRCodeEncoderViewController::goback() { dismissViewController(true); }
