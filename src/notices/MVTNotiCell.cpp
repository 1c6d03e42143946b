/*
 * Builds a notice card in code: reloadCellWith stacks the parts of a notice downwards along a
 * running offset and sizes the cell from where it ends. The same class also makes the list's
 * footer, through reloadMoreWith. Both add views and remove none, so a second filling of one cell
 * would draw over the first. Buttons carry what their tap needs in the accessibility hint, title,
 * tag or a tagged label, and the tap methods read it back and pass it to the weakly held delegate.
 * The delegate does the opening, downloading and playing, while toChangeAudio brings the voice
 * button in line with what the audio is doing.
 */
#include "notices/MVTNotiCell.h"

#include "notices/NoticeShared.h"

#include "core/FileRecord.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "parts/PostRecord.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"
#include "shell/VoicePlayer.h"

#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

using namespace platform;

// Called by the body's text view for a picture in its markup. The picture starts with the image at
// hand or a placeholder, and the address is set last, when the delegate is in place to hear of the
// real size. Without an address it stays as it is.
std::shared_ptr<View> MVTNotiCell::viewForAttachment(HtmlTextView&, const HtmlAttachment& attachment, const Rect& frame) {
    auto picture = std::make_shared<LazyImageView>(frame);
    picture->setDisplaySize(frame.size);
    picture->setDelegate(std::static_pointer_cast<MVTNotiCell>(shared_from_this()));
    picture->setImage(attachment.image ? attachment.image : Image::imageNamed("honor_meyo.gif"));
    if (!attachment.remoteUrl.empty()) picture->setUrl(attachment.remoteUrl);
    return picture;
}

void MVTNotiCell::lazyImageViewDidChangeImageSize(LazyImageView& view, Size size) {
    if (size.width <= 0 || size.height <= 0) return;
    // A picture larger than the text's picture box is shown within it, in proportion, so
    // that it cannot spread over the rest of the card.
    const HtmlTextOptions options = notices::noticeTextOptions();
    // The 1.0 keeps small pictures from being enlarged. For a box of 100 by 100, a picture of 200
    // by 100 gets a scale of 0.5 and is shown at 100 by 50. The old centre is kept, so a frame of
    // (0, 0, 100, 100) becomes (0, 25, 100, 50).
    const double scale = std::min({1.0, options.maxImageWidth / size.width, options.maxImageHeight / size.height});
    const Rect frame = view.frame();
    const double width = size.width * scale, height = size.height * scale;
    view.setFrame({frame.midX() - width / 2, frame.midY() - height / 2, width, height});
}

namespace {

const Color kNotiAccentBar = Color::rgba(0.6, 0.678, 0.482);
const Color kNotiNameColor = Color::rgba(0.212, 0.396, 0.208);
const Color kNotiBorder = Color::rgba(0.851, 0.875, 0.843);
const Color kNotiLinkBlue = Color::rgba(0.38, 0.78, 0.976);

double notiScreenWidth() { return Screen::mainScreen().bounds().width(); }

// The running offset keeps whole points: a step that adds a fraction drops it.
double wholePoints(double value) { return std::floor(value); }

std::vector<ImageRef> musicFrames() {
    std::vector<ImageRef> frames;
    for (int i = 1; i <= 14; ++i) frames.push_back(Image::imageNamed("icon_music_" + std::to_string(i)));
    return frames;
}

}  // namespace

std::shared_ptr<MVTNotiCell> MVTNotiCell::make() {
    auto cell = std::make_shared<MVTNotiCell>();
    cell->initWithStyle(TableViewCellStyle::Default, kReuseIdentifier);
    return cell;
}

void MVTNotiCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    bgView_ = std::make_shared<View>(Rect(0, 0, notiScreenWidth(), 30));
    bgView_->setBackgroundColor(Color::clear());
    contentView()->addSubview(bgView_);
}

std::shared_ptr<Label> MVTNotiCell::labelNamed(const std::string& text, const Rect& frame, const Color& color,
                                               double fontSize) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setTextColor(color);
    label->setFont(Font::systemFontOfSize(fontSize));
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(TextAlignment::Left);
    return label;
}

// y already lies below the thumbnails, and the button is pulled back up by a step that depends on
// the number of pictures, including those not drawn. With y at 200, one picture gives 161, three
// give 170, six give 155 and seven give 161.
double MVTNotiCell::voiceButtonTop(double y, std::size_t pictures) {
    if (pictures == 0) return y;
    if (pictures == 1) return y - 39;
    if (pictures <= 3) return y - 30;
    if (pictures <= 6) return y - 45;
    return y - 39;
}

// An empty text means nothing was counted, and the card then gets no read button. With 12 read and
// 30 unread, the numbers shown are 12 and 42.
std::string MVTNotiCell::readLineText(const Notice& notice) {
    const long long read = notice.readCount, unread = notice.unreadCount;
    if (read == 0 && unread == 0) return "";
    const long long shown = std::max(0LL, read);
    const long long sent = read + unread;
    return notices::fill(localized(notice.receipt ? "%d人回执/发送%d人" : "%d人已读/发送%d人"),
                         {std::to_string(shown), std::to_string(sent)});
}

// Each block is placed at y and then moves y past itself, and a part the notice lacks takes no
// room. The order of the blocks is therefore the order on the card, and a block that changes its
// height has to change its step too. The notice is copied into notDict_ because taps read it long
// after this call.
void MVTNotiCell::reloadCellWith(const Notice& notice, int index) {
    const double W = notiScreenWidth();
    notDict_ = notice;
    notIndex_ = index;
    // The cell owns the buttons and the buttons own these handlers; a strong pointer in them would
    // be a cycle that keeps the cell alive.
    auto weak = std::weak_ptr<MVTNotiCell>(std::static_pointer_cast<MVTNotiCell>(shared_from_this()));

    // Avatar: a white ring and the author's picture, which takes no taps.
    auto ring = std::make_shared<ImageView>(Rect(8, 8, 44, 44));
    ring->setBackgroundColor(Color::whiteColor());
    ring->setCornerRadius(22);
    bgView_->addSubview(ring);
    auto avatar = Button::buttonWithType(ButtonType::Custom);
    avatar->setFrame({10, 10, 40, 40});
    avatar->setImage(Image::imageNamed("default_user"));
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setUserInteractionEnabled(false);
    const Person& author = notDict_.author;
    avatar->setAccessibilityHint(author.uid);
    avatar->setAccessibilityValue("teacher");
    bgView_->addSubview(avatar);
    if (post::isPlainName(author.uid))
        MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(author.uid, "png"), author.role);

    const std::string& name = author.name;
    const double nameWidth = TextMeasure::sizeWithFont(name, Font::systemFontOfSize(16)).width;
    bgView_->addSubview(labelNamed(name, {60, 10, nameWidth + 5, 20}, kNotiNameColor, 16));

    double y = 30;
    if (!notDict_.title.empty()) {
        const std::string& title = notDict_.title;
        // The title keeps to the card (W - 10 wide), as the body does: a title without a
        // place to break fills its lines to the label's edge, and a wider label ran them
        // past the card's.
        const double width = W - 70;
        const double height = TextMeasure::sizeWithFont(title, Font::systemFontOfSize(16), Size(width, 1000)).height;
        auto label = labelNamed(title, {60, 30, width, height}, Color::black(), 14);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        bgView_->addSubview(label);
        y = wholePoints(30 + height);
    }

    if (!notDict_.content.empty()) {
        auto body = std::make_shared<HtmlTextView>(Rect(5, y, W - 20, 40));
        body->setBackgroundColor(Color::clear());
        body->setUserInteractionEnabled(false);
        // Set before setHtml, so that viewForAttachment can be asked for the pictures as soon as
        // the markup is taken in.
        body->setDelegate(std::static_pointer_cast<MVTNotiCell>(shared_from_this()));
        bodyView_ = body;
        body->setHtml(notices::noticeBodyMarkup(notDict_.content), notices::noticeTextOptions());
        // Measured at the width it is shown at, so no line is cut off at its foot.
        const double height = body->contentHeightForWidth(W - 70);
        // The frame so far was provisional. The body is shown 10 taller than measured while y
        // moves on by 25, which leaves 15 before the next block. With no height measured, y stays
        // where it was.
        if (height > 0) {
            body->setFrame({60, y, W - 70, height + 10});
            y = wholePoints(y + height + 25);
        }
        bgView_->addSubview(body);
    }

    const std::vector<Attachment>& pictures = notDict_.pictures;

    if (!pictures.empty()) {
        // A quarter of the width left after the margins, though at most three are drawn. On a
        // screen 375 wide the side is 76, and the thumbnails start at 50, 131 and 212. Further
        // pictures are reached by a tap, since tapImage hands over the whole list.
        const double side = (W - 71) / 4;
        const bool big = pictures.size() == 1;
        for (std::size_t i = 0; i < std::min<std::size_t>(3, pictures.size()); ++i) {
            auto thumbnail = std::make_shared<ImageView>(Rect(50 + double(i) * (side + 5), y, side, side));
            thumbnail->setTag(int(i));
            thumbnail->setBackgroundColor(Color::lightGray());
            thumbnail->setContentMode(ContentMode::ScaleAspectFill);
            thumbnail->setClipsToBounds(true);
            thumbnail->setUserInteractionEnabled(true);
            const int tag = int(i);
            thumbnail->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak, tag](GestureRecognizer&) {
                if (auto self = weak.lock()) self->tapImage(tag);
            }));
            fillThumbnail(thumbnail, pictures[i], big);
            bgView_->addSubview(thumbnail);
            thumbnails_.push_back(thumbnail);
        }
        y = wholePoints(y + side + 5);
    }

    if (!notDict_.voices.empty()) {
        const Attachment& voice = notDict_.voices[0];
        const double v = voiceButtonTop(y, pictures.size());
        recordBtn_ = Button::buttonWithType(ButtonType::Custom);
        recordBtn_->setFrame({130, v, 50, 50});
        // The resource id in the hint and the notice's index in the tag are what
        // toPalyOrDownLoadAudio later reads from the button.
        recordBtn_->setAccessibilityHint(voice.resourceId);
        recordBtn_->setTag(notIndex_);
        recordBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toPalyOrDownLoadAudio(static_cast<Button&>(control));
        });
        recordPlayView_ = std::make_shared<ImageView>(Rect(0, 0, 50, 50));
        recordPlayView_->setTag(kRecordPlayViewTag);
        recordPlayView_->setImage(Image::imageNamed("icon_play.png"));
        recordPlayView_->setAnimationImages(musicFrames());
        recordPlayView_->setAnimationDuration(1.5);
        recordPlayView_->setUserInteractionEnabled(false);
        recordBtn_->addSubview(recordPlayView_);
        bgView_->addSubview(recordBtn_);
        if (!notDict_.voiceClicks.empty()) {
            auto clicks = labelNamed(notices::fill("%@: %@ %@", {localized("点击"), notDict_.voiceClicks, localized("次")}),
                                     {W - 115, v + 30, 100, 15}, Color::lightGray(), 12);
            clicks->setTextAlignment(TextAlignment::Right);
            bgView_->addSubview(clicks);
        }
        if (const std::string& seconds = voice.seconds; !seconds.empty()) {
            auto length = labelNamed(notices::fill("%@ %@", {seconds, localized("秒")}),
                                     {W - 115, v + 45, 100, 15}, Color::lightGray(), 12);
            length->setTextAlignment(TextAlignment::Right);
            bgView_->addSubview(length);
        }
        // The step is smaller with pictures because the button was pulled up. From y at 200
        // without pictures, it spans 200 to 250 and y becomes 260; with one picture it spans 161
        // to 211 and y becomes 235.
        y += pictures.empty() ? 60 : 35;
    }

    if (!notDict_.files.empty()) {
        // Each row is 40 high with 5 below it. Two files from y at 100 get buttons at 105 and 150
        // and leave y at 195; the links below follow the same pattern.
        y += 5;
        for (const auto& file : notDict_.files) {
            auto button = getAttachsButtonWith(file);
            button->setFrame({55, y, W - 80, 40});
            bgView_->addSubview(button);
            y += 45;
        }
    }

    if (!notDict_.links.empty()) {
        y += 5;
        for (const auto& link : notDict_.links) {
            auto button = getLinksButtonWith(link);
            button->setFrame({55, y, W - 80, 40});
            bgView_->addSubview(button);
            y += 45;
        }
    }

    const std::string readLine = readLineText(notDict_);
    if (!readLine.empty()) {
        const double width = TextMeasure::sizeWithFont(readLine, Font::systemFontOfSize(14)).width + 6;
        readButton_ = Button::buttonWithType(ButtonType::Custom);
        // This button sits in the content view and not in bgView_, whose origin is (5, 5), so y +
        // 5 here is level with y on the card. Its right edge meets the screen's.
        readButton_->setFrame({W - width, y + 5, width, 15});
        readButton_->setTitle(readLine);
        readButton_->setTitleColor(kNotiLinkBlue);
        readButton_->titleLabel()->setFont(Font::systemFontOfSize(10));
        readButton_->setCornerRadius(2);
        readButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->readedBtn();
        });
        contentView()->addSubview(readButton_);
    }

    auto date = labelNamed(shell::getDateWith(notDict_.time),
                           {W - 152, 10, 130, 20}, Color::lightGray(), 12);
    date->setTextAlignment(TextAlignment::Right);
    bgView_->addSubview(date);

    // The bar, the separator and the two frames depend on the final y, so they come after every
    // block that moves it. No height is returned; the cell's own frame carries it.
    auto bar = std::make_shared<View>(Rect(0, 3, 3, y + 19));
    bar->setBackgroundColor(kNotiAccentBar);
    contentView()->addSubview(bar);

    auto separator = MVTPublicMethod::imageViewWithColor(kNotiBorder);
    separator->setFrame({50, y + 25 - 0.6, W - 20, 0.6});
    bgView_->addSubview(separator);

    bgView_->setFrame({5, 5, W - 10, y + 25});
    setFrame({0, 0, W, y + 25});
}

// Tries the cheapest source first: a picture already decoded is shown at once, cached bytes are
// decoded, and only then is the thumbnail loaded. A picture without an id keeps the grey
// background set by the caller.
void MVTNotiCell::fillThumbnail(const std::shared_ptr<ImageView>& view, const Attachment& picture, bool big) {
    const std::string& id = picture.id;
    if (id.empty()) return;
    if (auto image = notices::decodedThumbnail(id)) {
        view->setImage(image);
        return;
    }
    // Decoded off the main thread, and kept decoded for the next card.
    std::weak_ptr<ImageView> weakView = view;
    auto show = [weakView, id](const std::string& bytes) {
        auto shown = weakView.lock();
        if (!shown) return;
        // Decoding ends later, so the view is looked up again and may be gone by then. Only a
        // picture that did decode is remembered; a failed one is tried afresh by the next card.
        shown->setImageDecodedFrom(bytes, [weakView, id](bool decoded) {
            if (auto view = weakView.lock(); view && decoded) notices::rememberDecodedThumbnail(id, view->image());
        });
    };
    if (auto bytes = notices::cachedThumbnail(id)) return show(*bytes);
    notices::loadThumbnail(id, big, show);
}

// Shared by file and link rows, which differ in icon, text and the member function run on a tap.
// The hint carries the id or address for that function. The caller sets the frame, and the label's
// tag lets toOpenWebWith find the text again.
std::shared_ptr<Button> MVTNotiCell::bodyButton(const std::string& hint, const std::string& icon,
                                               const std::string& text, void (MVTNotiCell::*action)(Button&)) {
    const double W = notiScreenWidth();
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    button->setAccessibilityHint(hint);
    button->setCornerRadius(2);
    button->setClipsToBounds(true);
    button->setBorderWidth(0.5);
    button->setBorderColor(kNotiBorder);
    auto weak = std::weak_ptr<MVTNotiCell>(std::static_pointer_cast<MVTNotiCell>(shared_from_this()));
    button->addTarget(ControlEventTouchUpInside, [weak, action](Control& control) {
        if (auto self = weak.lock()) ((*self).*action)(static_cast<Button&>(control));
    });
    auto image = std::make_shared<ImageView>(Rect(5, 10, 20, 20));
    image->setImage(Image::imageNamed(icon));
    button->addSubview(image);
    auto label = labelNamed(text, {30, 0, W - 80, 40}, notices::kLabelGrey, 14);
    label->setNumberOfLines(0);
    label->setTag(kLinkLabelTag);
    button->addSubview(label);
    return button;
}

std::shared_ptr<Button> MVTNotiCell::getAttachsButtonWith(const Attachment& attached) {
    const std::string lowerType = notices::lowerCased(attached.type);
    auto button = bodyButton(attached.resourceId, notices::fileIconName(lowerType),
                             MVTFIleInfo::nameWithSuffix(attached.name, attached.type), &MVTNotiCell::toDownLoadAttachWith);
    // The name rides in the title, unseen, for the tap.
    button->setTitle(attached.name);
    button->setTitleColor(Color::clear());
    button->setAccessibilityLabel(lowerType);
    return button;
}

std::shared_ptr<Button> MVTNotiCell::getLinksButtonWith(const Notice::Link& link) {
    return bodyButton(link.url, "link.png", link.text, &MVTNotiCell::toOpenWebWith);
}

// Makes the footer in one of three states: failed, more to come, or the end of the list. A failure
// wins over more, so a page that failed offers a retry even when more rows are expected. Only the
// middle state runs the wait animation; the other two stop it.
void MVTNotiCell::reloadMoreWith(bool more, bool failed) {
    const double W = notiScreenWidth();
    footerLabel_ = std::make_shared<Label>(Rect(0, 0, 150, 30));
    footerLabel_->setFont(Font::boldSystemFontOfSize(14));
    footerLabel_->setTextColor(Color::lightGray());
    footerLabel_->setBackgroundColor(Color::clear());
    if (failed) {
        MVTPublicMethod::stopWaitAnimation(bgView_);
        footerLabel_->setText(localized("加载失败,点击重新加载"));
        footerLabel_->setFrame({W / 2 - 85, 0, 150, 30});
        auto retry = Button::buttonWithType(ButtonType::Custom);
        // A clear button laid over the text in bgView_, so a tap anywhere on the line asks again
        // and not only one on the words.
        retry->setFrame({5, 5, W - 10, 40});
        retry->setBackgroundColor(Color::clear());
        auto weak = std::weak_ptr<MVTNotiCell>(std::static_pointer_cast<MVTNotiCell>(shared_from_this()));
        retry->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toAgainLoadData(static_cast<Button&>(control));
        });
        contentView()->addSubview(retry);
    } else if (more) {
        footerLabel_->setText(localized("更多..."));
        footerLabel_->setFrame({W / 2 - 20, 0, 150, 30});
        MVTPublicMethod::showWaitAnimation(bgView_, false);
    } else {
        MVTPublicMethod::stopWaitAnimation(bgView_);
        footerLabel_->setText(localized("没有更多了"));
        footerLabel_->setFrame({W / 2 - 40, 0, 150, 30});
    }
    bgView_->addSubview(footerLabel_);
    setFrame({0, 0, W, kFooterHeight});
}

// Downloading wins over playing when both are given. Selected stands for playing, and the next tap
// relies on it to choose between stopping and starting. The button is disabled during a download,
// so further taps do not ask for it again. A card without a voice has neither view, and the call
// does nothing.
void MVTNotiCell::toChangeAudio(bool playing, bool downloading) {
    if (!recordBtn_ || !recordPlayView_) return;
    if (downloading) {
        recordBtn_->setEnabled(false);
        recordPlayView_->stopAnimating();
        recordPlayView_->setImage(Image::imageNamed("icon_loading.png"));
        recordBtn_->setSelected(false);
    } else if (playing) {
        recordBtn_->setEnabled(true);
        recordPlayView_->startAnimating();
        recordBtn_->setSelected(true);
    } else {
        recordBtn_->setEnabled(true);
        recordPlayView_->stopAnimating();
        recordPlayView_->setImage(Image::imageNamed("icon_play.png"));
        recordBtn_->setSelected(false);
    }
}

void MVTNotiCell::readedBtn() {
    if (auto delegate = delegate_.lock()) delegate->gotoPrivateNotificationViewControllerWithDic(notDict_, notIndex_);
}

void MVTNotiCell::toAgainLoadData(Button& button) {
    // Turned off at once so that repeated taps ask for one reload; nothing in this class turns it
    // on again.
    button.setEnabled(false);
    if (auto delegate = delegate_.lock()) delegate->againGetListData();
}

void MVTNotiCell::tapImage(int index) {
    if (auto delegate = delegate_.lock()) delegate->showImage(notDict_.pictures, index);
}

void MVTNotiCell::toDownLoadAttachWith(Button& button) {
    if (auto delegate = delegate_.lock())
        delegate->toDownLoadAttachWith(button.accessibilityHint(), button.currentTitle(), button.accessibilityLabel());
}

void MVTNotiCell::toOpenWebWith(Button& button) {
    auto label = std::dynamic_pointer_cast<Label>(button.viewWithTag(kLinkLabelTag));
    if (auto delegate = delegate_.lock()) delegate->sendLinkWith(button.accessibilityHint(), label ? label->text() : "");
}

void MVTNotiCell::toPalyOrDownLoadAudio(Button& button) {
    // A selected button is playing, so this tap stops the shared player directly and the delegate
    // is not told.
    if (button.isSelected()) {
        button.setEnabled(true);
        button.setSelected(false);
        VoicePlayer::shared()->stopPlayAudio();
        return;
    }
    const std::string id = button.accessibilityHint();
    // The id names the voice's file: anything but a plain name is never fetched.
    if (!post::isPlainName(id)) return;
    // Off while the file is looked up. A stored voice turns it back on and shows it as playing; a
    // missing one leaves it off under the loading picture until toChangeAudio reports a new state.
    // The playing or the download itself is left to the delegate, which learns from exists which
    // of the two is wanted.
    button.setEnabled(false);
    const std::string path = post::voiceFile(id);
    const bool exists = post::hasStoredVoice(id);
    if (exists) {
        button.setEnabled(true);
        if (recordPlayView_) recordPlayView_->startAnimating();
        button.setSelected(true);
    } else if (recordPlayView_) {
        recordPlayView_->setImage(Image::imageNamed("icon_loading.png"));
    }
    if (auto delegate = delegate_.lock()) delegate->toOpenOrDownLoadAudio(path, id, button.tag(), exists);
}
