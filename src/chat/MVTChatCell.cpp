/*
 * Builds one row of a chat list from a message record and lays it out by hand-computed frames.
 * initWith is the entry point: it resets the per-message state, decides on the time and name
 * labels, adds the avatar, then hands the bubble to the text, picture or voice builder. The label
 * offsets set early shift everything placed later, so that order matters. Each builder resizes the
 * shared bubble and then derives the cell height from it, and the send mark is placed last,
 * against the final bubble. Taps and long presses are forwarded to the delegate, while missing
 * thumbnails arrive later from a background fetch.
 */
#include "chat/MVTChatCell.h"

#include "chat/ChatMarkup.h"
#include "parts/ChatRows.h"
#include "core/FileDownload.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MessageRecord.h"
#include "core/ServiceId.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "shell/TimeTexts.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/Application.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Caps both paths a thumbnail can take, the network download and the read of a cached file, at 8
// MiB.
constexpr std::size_t kChatThumbnailLargest = 8u * 1024 * 1024;

double chatScreenWidth() { return Screen::mainScreen().bounds().width(); }

std::string cellDateText(const ChatMessage& message) { return shell::getDateWith(message.sendTime); }

}  // namespace

// Resolves the token and URL on the calling thread, downloads on a background queue and returns to
// the main queue to touch the view. The view is held weakly, so a picture discarded during the
// download is skipped rather than kept alive.
void MVTChatCell::fetchThumbnail(const std::string& id, std::weak_ptr<ImageView> weakView,
                                 std::function<void(const std::string&)> keep) {
    std::string url = ServiceAddress::resourceThumbnailUrl(id, "m", shell::getTokenWith(id));
    dispatchBackground([url, weakView, keep = std::move(keep)] {
        UrlRequest request(url);
        request.setTimeoutInterval(MVTPublicMethod::avatarTimeout());
        auto fetched = download::fetchPicture(request, kChatThumbnailLargest);
        auto image = fetched.image;
        if (!image) return;
        // Runs only after the bytes have produced an image, so a failed or undecodable response is
        // not stored. It runs on the background queue, so keep must not touch views.
        if (keep) keep(fetched.bytes);
        dispatchMain([weakView, image] {
            if (auto view = weakView.lock()) view->setImage(image);
        });
    });
}

// The cell must already be owned by a shared_ptr, because shared_from_this is used below.
// timeString_, isForum_ and index_ are read here but not assigned, so they have to be set before
// the call.
void MVTChatCell::initWith(std::shared_ptr<const ChatMessage> message, const std::string& friendId,
                           const std::string& friendRole) {
    // An empty record stands in for null, so the builders can dereference dictoryForInfo_ without
    // checking.
    if (!message) message = std::make_shared<const ChatMessage>();
    const double W = chatScreenWidth();
    // A reused cell drops the long press of its previous message.
    auto gestures = gestureRecognizers();
    // Iterates over a local copy, so removing recognizers does not disturb the loop.
    for (const auto& gesture : gestures) removeGestureRecognizer(gesture);
    head_ = Person();
    dictoryForInfo_ = message;
    const ChatMessage& record = *message;
    // These are the offsets for a row without a time label; initTimeLabel raises both to 30.
    timeTitleLabelY_ = 5;
    timeTitleLabelHeight_ = 0;
    textView_.reset();
    timeLabel_.reset();
    nameLabel_.reset();
    sendMark_.reset();
    voiceButton_.reset();
    avatar_.reset();
    isMy_ = record.mine;
    nameLabelHeight_ = (isForum_ && !isMy_) ? 20 : 0;

    long long sent = record.sendTimeNumber();
    const long long above = static_cast<long long>(visibleTimeOf(Json(timeString_)).value_or(0));
    // A time label appears only when at least 121 units separate this message from the time in
    // timeString_: a gap of 120 shows none, 121 shows one. An absent previous time counts as 0, so
    // an ordinary timestamp gets a label.
    if (sent - above >= 121) initTimeLabel();
    if (isForum_ && !isMy_) initNameLabel();
    // This sender name marks a notice rather than a person's message. It is drawn as a plain
    // strip, and the early return means it gets no avatar, bubble, send mark or long press.
    if (record.sender.name == "friend-first-pm") {
        initNewFriendTextView(record.text);
        return;
    }

    auto content = contentView();
    auto weak = std::static_pointer_cast<MVTChatCell>(shared_from_this());
    // Handlers capture the cell weakly, because the cell owns the views and recognizers that hold
    // them; a strong capture would form a cycle and keep the cell alive.
    std::weak_ptr<MVTChatCell> weakSelf = weak;
    avatar_ = std::make_shared<ImageView>(Rect(0, 0, 40, 40));
    avatar_->setCornerRadius(20);
    avatar_->setClipsToBounds(true);
    avatar_->setContentMode(ContentMode::ScaleAspectFill);
    avatar_->setBackgroundColor(Color::clear());
    avatar_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setAction([weakSelf](GestureRecognizer&) {
        if (auto cell = weakSelf.lock()) cell->enterEssay();
    });
    avatar_->addGestureRecognizer(tap);
    auto head = Button::buttonWithType(ButtonType::Custom);
    head->setFrame({0, 0, 40, 40});
    head->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto cell = weakSelf.lock()) cell->clickHeadBtn();
    });
    avatar_->addSubview(head);
    // The 44-point white disc sits 2 points outside the 40-point avatar on each side and shows as
    // a ring. It has to be added before the avatar to stay behind it.
    auto disc = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    disc->setCornerRadius(22);
    disc->setClipsToBounds(true);
    std::string avatarId, avatarRole;
    if (isMy_) {
        auto& account = MVTAccount::sharedInstance();
        avatarId = account.userId().value_or("");
        avatarRole = account.role().value_or("");
        head_.name = account.name().value_or("");
        avatar_->setFrame({W - 50, timeTitleLabelY_, 40, 40});
        disc->setFrame({W - 52, timeTitleLabelY_ - 2, 44, 44});
    } else {
        avatarId = friendId;
        avatarRole = friendRole;
        head_.name = record.sender.name;
        avatar_->setFrame({10, timeTitleLabelHeight_, 40, 40});
        disc->setFrame({8, timeTitleLabelHeight_ - 2, 44, 44});
    }
    head_.uid = avatarId;
    head_.role = avatarRole;
    avatar_->setAccessibilityHint(avatarId);
    avatar_->setAccessibilityValue(avatarRole);
    content->addSubview(disc);
    MVTPublicMethod::setFaceImage(avatar_, MVTPublicMethod::getPathByFileName(avatarId, "png"), avatarRole);

    // Provisional frame: the builders below replace it, and a message with no text, picture or
    // voice keeps it.
    bubble_ = std::make_shared<ImageView>(Rect(60, timeTitleLabelY_ + nameLabelHeight_, 85, 40));
    bubble_->setUserInteractionEnabled(true);
    bubble_->setImage(isMy_ ? Image::imageNamed("myselfbg.png")->stretchableImageWithLeftCapWidth(20, 20)
                            : Image::imageNamed("friendbg.png")->stretchableImageWithLeftCapWidth(30, 20));

    // Text goes first because initImage measures textView_ to place pictures beneath it. A voice
    // message takes its text view out again, since the voice button fills the whole bubble.
    if (record.hasText()) initMessageTextView(record.text);
    if (record.isPicture()) {
        initImage(record.attachments);
    } else if (record.isVoice()) {
        // front() needs a non-empty list, so this relies on isVoice() being true only when there
        // is an attachment.
        initAudio(record.attachments.front());
        if (textView_) textView_->removeFromSuperview();
    }
    if (!bubble_->superview()) content->addSubview(bubble_);
    content->addSubview(avatar_);

    auto press = std::make_shared<LongPressGestureRecognizer>();
    press->setMinimumPressDuration(kLongPressSeconds);
    press->setAction([weakSelf](GestureRecognizer& recognizer) {
        auto cell = weakSelf.lock();
        // A long press reports several states; acting on Began alone notifies the delegate once
        // per press.
        if (!cell || recognizer.state() != GestureState::Began) return;
        if (auto delegate = cell->delegate())
            delegate->longPressGestureWith(cell->dictoryForInfo_, cell->index_);
    });
    addGestureRecognizer(press);

    // Read only now, since the builders have moved and resized the bubble. The mark goes 30 points
    // to its left, vertically centred: a bubble at y 35 with height 50 gives 35 + 25 - 15 = 45.
    Rect b = bubble_->frame();
    Rect markFrame{b.x() - 30, b.y() + b.height() / 2 - 15, 29, 29};
    int state = static_cast<int>(record.sendStateNumber());
    // State 0 gets a tappable resend button and state 2 a looping animation; any other value shows
    // no mark.
    if (state == 0) {
        auto mark = Button::buttonWithType(ButtonType::Custom);
        mark->setFrame(markFrame);
        mark->setImage(Image::imageNamed("tips_message_failed"));
        // The delegate receives only the button, so the tag carries the row index, offset by
        // kFailedMarkTagBase.
        mark->setTag(index_ + kFailedMarkTagBase);
        mark->addTarget(ControlEventTouchUpInside, [weakSelf](Control& control) {
            auto cell = weakSelf.lock();
            if (!cell) return;
            if (auto delegate = cell->delegate()) delegate->reSendMessage(static_cast<Button&>(control));
        });
        content->addSubview(mark);
        sendMark_ = mark;
    } else if (state == 2) {
        auto turning = std::make_shared<ImageView>(markFrame);
        std::vector<ImageRef> frames;
        for (const char* name : {"fresh1", "fresh6", "fresh5", "fresh4", "fresh3", "fresh2"})
            frames.push_back(Image::imageNamed(name));
        turning->setAnimationImages(frames);
        turning->setAnimationDuration(2.0);
        turning->startAnimating();
        content->addSubview(turning);
        sendMark_ = turning;
    }
}

// Must run before anything else is positioned. The label spans y 5 to 25, and the offset of 30
// leaves a 5-point gap beneath it.
void MVTChatCell::initTimeLabel() {
    timeTitleLabelY_ = 30;
    timeTitleLabelHeight_ = 30;
    std::string text = cellDateText(*dictoryForInfo_);
    Font font = Font::systemFontOfSize(12);
    double width = TextMeasure::sizeWithFont(text, font, {140, 20}).width;
    timeLabel_ = std::make_shared<Label>(Rect((chatScreenWidth() - width) / 2, 5, width, 20));
    timeLabel_->setFont(font);
    timeLabel_->setText(text);
    timeLabel_->setTextColor(Color::rgba(0.624, 0.651, 0.596));
    timeLabel_->setBackgroundColor(Color::clear());
    contentView()->addSubview(timeLabel_);
}

void MVTChatCell::initNameLabel() {
    // A sender the service names with null shows no name, not the null's text.
    std::string text = dictoryForInfo_->sender.name;
    Font font = Font::systemFontOfSize(16);
    double width = TextMeasure::sizeWithFont(text, font, {140, 20}).width;
    nameLabel_ = std::make_shared<Label>(Rect(60, timeTitleLabelHeight_, width, 20));
    nameLabel_->setFont(font);
    nameLabel_->setText(text);
    nameLabel_->setTextColor(Color::white(0.333));
    nameLabel_->setBackgroundColor(Color::clear());
    contentView()->addSubview(nameLabel_);
}

void MVTChatCell::initNewFriendTextView(const std::string& text) {
    const double W = chatScreenWidth();
    auto strip = std::make_shared<View>(Rect(20, timeTitleLabelHeight_, W - 40, 60));
    strip->setBackgroundColor(Color::rgba(0, 0, 0, 0.25));
    strip->setCornerRadius(10);
    auto label = std::make_shared<Label>(Rect(10, 0, W - 60, 60));
    label->setText(text);
    label->setTextColor(Color::whiteColor());
    label->setNumberOfLines(0);
    label->setBackgroundColor(Color::clear());
    strip->addSubview(label);
    contentView()->addSubview(strip);
    // Sets the cell frame itself, because finishFrame works from a bubble and none is built on
    // this path.
    setFrame({0, 0, W, 60 + 20 + timeTitleLabelHeight_ + nameLabelHeight_});
}

double MVTChatCell::widthOfStrings(const std::string& text, int maximum) const {
    return chatmarkup::bubbleWidth(text, maximum);
}

// Lays the text out at a fixed width, then asks the view for the height that width needs. On a
// 375-point screen text may take 235 points; a width of 100 puts an own bubble at x 190, 123 wide,
// and a friend's at x 60, 120 wide.
void MVTChatCell::initMessageTextView(const std::string& text) {
    const double W = chatScreenWidth();
    double b = std::floor(widthOfStrings(text, static_cast<int>(W - 140)));
    textView_ = std::make_shared<HtmlTextView>(Rect(10, 4, b, 0));
    textView_->setDelegate(std::dynamic_pointer_cast<HtmlTextViewDelegate>(shared_from_this()));
    textView_->setHtml(chatmarkup::htmlOf(text), chatmarkup::bubbleOptions(isMy_));
    textView_->setBackgroundColor(Color::clear());
    double height = textView_->contentHeightForWidth(b);
    textView_->setFrame({10, 4, b, height});
    textView_->setUserInteractionEnabled(false);
    double y = timeTitleLabelY_ + nameLabelHeight_ + 5;
    if (isMy_)
        bubble_->setFrame({W - 60 - (b + 25), y, b + 23, height + 10});
    else
        bubble_->setFrame({60, y, b + 20, height + 10});
    bubble_->addSubview(textView_);
    finishFrame();
}

// Can run twice for one message, once for text and again for pictures, hence the superview check;
// the last call sets the height. A 50-point bubble under a time label, without a name, gives 50 +
// 20 + 30 = 100.
void MVTChatCell::finishFrame() {
    if (!bubble_->superview()) contentView()->addSubview(bubble_);
    setFrame({0, 0, chatScreenWidth(), bubble_->frame().height() + 20 + timeTitleLabelHeight_ + nameLabelHeight_});
}

void MVTChatCell::initImage(const std::vector<Attachment>& attachments) {
    const double W = chatScreenWidth();
    // The text view counts only while it sits in this bubble; its height plus 10 then becomes the
    // top offset of the picture grid.
    bool withText = textView_ && textView_->superview().get() == bubble_.get();
    double a = withText ? textView_->frame().height() + 10 : 0;
    double b = withText ? textView_->frame().width() : 0;
    std::weak_ptr<MVTChatCell> weakSelf = std::static_pointer_cast<MVTChatCell>(shared_from_this());
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        // Three pictures to a row, stepping 80 points across and 75 down. Index 4 lands in row 1,
        // column 1, so in an own message without text it sits at x 85, y 80.
        int r = static_cast<int>(i) / 3, c = static_cast<int>(i) % 3;
        auto picture = std::make_shared<ImageView>(Rect((isMy_ ? 80 * c + 5 : 80 * c + 10), a + 75 * r + 5, 70, 70));
        picture->setCornerRadius(18);
        picture->setClipsToBounds(true);
        // Placeholder that stays visible until a cached or fetched image replaces it, or for good
        // if the id is empty or the fetch fails.
        picture->setImage(Image::imageNamed("171"));
        picture->setTag(static_cast<int>(i));
        const std::string& id = attachments[i].id;
        picture->setAccessibilityValue(id);
        picture->setUserInteractionEnabled(true);
        auto tap = std::make_shared<TapGestureRecognizer>();
        int index = static_cast<int>(i);
        tap->setAction([weakSelf, index](GestureRecognizer&) {
            if (auto cell = weakSelf.lock()) cell->tapImage(index);
        });
        picture->addGestureRecognizer(tap);
        bubble_->addSubview(picture);
        // Only a plain id names a cache file; any other is fetched and shown uncached.
        bool plain = isPlainServiceId(id);
        std::string path = plain ? MVTPublicMethod::getPathByFileName(kThumbnailPrefix + id, "png") : "";
        if (plain && MVTPublicMethod::fileExistsAtPath(path)) {
            picture->setImageOfFile(path, kChatThumbnailLargest);
        } else if (!id.empty()) {
            std::function<void(const std::string&)> keep;
            if (plain) keep = [path](const std::string& data) { download::storeBytes(path, data); };
            fetchThumbnail(id, picture, std::move(keep));
        }
    }
    double P = widthOfMessage(*dictoryForInfo_), Q = heightOfMessage(*dictoryForInfo_);
    double width, height;
    // The wider of text and grid sets the bubble width. Four pictures under text 100 wide and 40
    // high give a = 50, P = 240 and Q = 160, so the bubble becomes 245 by 215, replacing the frame
    // the text builder set.
    if (b > P) {
        width = b + 25;
        height = a + Q + 5;
    } else {
        width = P + 5;
        height = b != 0 ? a + Q + 5 : a + Q;
    }
    double x = isMy_ ? W - 60 - width : 60;
    bubble_->setFrame({x, timeTitleLabelY_ + nameLabelHeight_, width, height});
    finishFrame();
}

void MVTChatCell::initAudio(const Attachment& first) {
    const double W = chatScreenWidth();
    voiceButton_ = Button::buttonWithType(ButtonType::Custom);
    voiceButton_->setBackgroundColor(Color::clear());
    // Keeps the resource id on the button, which is all that selfplayVedio passes on.
    voiceButton_->setAccessibilityHint(first.resourceId);
    std::weak_ptr<MVTChatCell> weakSelf = std::static_pointer_cast<MVTChatCell>(shared_from_this());
    voiceButton_->addTarget(ControlEventTouchUpInside, [weakSelf](Control& control) {
        if (auto cell = weakSelf.lock()) cell->selfplayVedio(static_cast<Button&>(control));
    });
    const std::string duration = first.seconds.empty() ? std::string("0") : first.seconds;
    std::string format = localized("%@秒");
    auto at = format.find("%@");
    // A translation lacking the placeholder is shown as it stands, without the duration.
    std::string text = at == std::string::npos ? format : format.replace(at, 2, duration);
    Font font = Font::systemFontOfSize(14);
    double w = TextMeasure::sizeWithFont(text, font).width;
    auto icon = std::make_shared<ImageView>(Rect(isMy_ ? 15 : 20, 10, 18, 18));
    auto label = std::make_shared<Label>(Rect(isMy_ ? 35 : 40, 10, w, 20));
    std::vector<ImageRef> frames;
    if (isMy_) {
        icon->setImage(Image::imageNamed("icon_52_3white"));
        for (const char* name : {"icon_52_white", "icon_52_1white", "icon_52_2white", "icon_52_3white"})
            frames.push_back(Image::imageNamed(name));
        label->setTextColor(Color::whiteColor());
    } else {
        icon->setImage(Image::imageNamed("voice_green"));
        for (const char* name : {"voice_green_1", "voice_green_2", "voice_green_3", "voice_green"})
            frames.push_back(Image::imageNamed(name));
        label->setTextColor(Color::black());
    }
    // The frames are only loaded here; nothing in this method starts the animation.
    icon->setAnimationImages(frames);
    icon->setAnimationDuration(2.0);
    label->setFont(font);
    label->setText(text);
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    voiceButton_->addSubview(icon);
    voiceButton_->addSubview(label);
    // Leaves room for the icon and label beside the minimum message width: a 30-point label needs
    // 65, so the 70-point voice minimum wins and the bubble is at least 80 wide.
    double width = std::max(widthOfMessage(*dictoryForInfo_), w + 35) + 10;
    double height = heightOfMessage(*dictoryForInfo_) + 20;
    double x = isMy_ ? W - 60 - width : 60;
    bubble_->setFrame({x, timeTitleLabelY_ + nameLabelHeight_, width, height});
    voiceButton_->setFrame({0, 0, width, height});
    bubble_->addSubview(voiceButton_);
    finishFrame();
}

// Covers the attachment part only, not the text. Adding 2 before dividing rounds up to full rows:
// 4 pictures give 2 rows and 160 points, while none give 0.
double MVTChatCell::heightOfMessage(const ChatMessage& record) const {
    if (record.isPicture()) {
        auto count = record.attachments.size();
        return 80.0 * static_cast<double>((count + 2) / 3);
    }
    if (record.isVoice()) return 20;
    return 0;
}

// The date text at size 10 plus 25 points sets a floor. Columns stop at three, so five pictures
// ask for 240 points, within the final limit of 250.
double MVTChatCell::widthOfMessage(const ChatMessage& record) const {
    double t = TextMeasure::sizeWithFont(cellDateText(record), Font::systemFontOfSize(10), {140, 20}).width + 25;
    double width = t;
    if (record.isPicture()) {
        auto count = record.attachments.size();
        width = std::max(t, 80.0 * static_cast<double>(std::min<std::size_t>(count, 3)));
    } else if (record.isVoice()) {
        width = std::max(t, 70.0);
    }
    return std::min(width, 250.0);
}

// Passes the person initWith assembled, whose uid is the account's or the friendId argument;
// enterEssay instead uses the uid stored in the message's sender.
void MVTChatCell::clickHeadBtn() {
    if (auto d = delegate()) d->chooseNamed(head_);
}

void MVTChatCell::enterEssay() {
    if (auto d = delegate(); d && dictoryForInfo_) d->enterEssay(dictoryForInfo_->sender.uid);
}

void MVTChatCell::tapImage(int index) {
    // The record is null until initWith has run, so it is checked along with the delegate. The
    // whole attachment list goes out with the tapped position.
    if (auto d = delegate(); d && dictoryForInfo_) d->showImage(dictoryForInfo_->attachments, index);
}

// The raw pointer may be null and is meant only for the duration of this call.
void MVTChatCell::selfplayVedio(Button& button) { reportVoiceTap(delegate().get(), button); }

std::shared_ptr<View> MVTChatCell::viewForAttachment(HtmlTextView&, const HtmlAttachment& attachment, const Rect& frame) {
    auto picture = std::make_shared<LazyImageView>(frame);
    picture->setDisplaySize(frame.size);
    // The inline image, or a bundled fallback, shows first; a non-empty remote URL is then handed
    // to the lazy view.
    picture->setImage(attachment.image ? attachment.image : Image::imageNamed("honor_meyo"));
    if (!attachment.remoteUrl.empty()) picture->setUrl(attachment.remoteUrl);
    return picture;
}

std::shared_ptr<View> MVTChatCell::viewForLink(HtmlTextView&, const HtmlLink& link, const Rect& frame) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    // Enlarges small links to at least 25 by 25 points so they can be tapped, growing right and
    // down from the same origin: 40 by 16 becomes 40 by 25.
    button->setFrame({frame.x(), frame.y(), std::max(frame.width(), 25.0), std::max(frame.height(), 25.0)});
    button->setAccessibilityHint(link.url);
    // Copied because the handler outlives this call, and the link reference may not.
    const std::string url = link.url;
    button->addTarget(ControlEventTouchUpInside, [url](Control&) { Application::shared().openURL(url); });
    return button;
}
