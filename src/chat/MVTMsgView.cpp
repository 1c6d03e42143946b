/*
 * Stacks one message from top to bottom: text, then thumbnails or a voice row, then the time. The
 * static size methods repeat the same arithmetic without building a view, so a change to the
 * layout has to be made in both places. Gestures and buttons call back through weak pointers and
 * end at the delegate. A voice tap goes through the free function reportVoiceTap, which needs only
 * a delegate and a button that carries the clip's id.
 */
#include "chat/MVTMsgView.h"

#include "parts/ChatRows.h"
#include "parts/ChatView.h"
#include "chat/MVTChatCell.h"
#include "core/MVTPublicMethod.h"
#include "core/MessageRecord.h"
#include "core/ServiceId.h"
#include "shell/TimeTexts.h"

#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <filesystem>

using namespace platform;

namespace {

// A stored picture of a message larger than this is no picture of it.
constexpr std::size_t kMsgViewLargestPicture = 8u * 1024 * 1024;

std::string msgViewTime(const ChatMessage& message) { return shell::getDateWith(message.sendTime); }

// Used for both the label's frame and widthOfMessage, so the two agree; the text is measured
// within 140 by 20 points.
Size msgViewTimeSize(const ChatMessage& message) {
    return TextMeasure::sizeWithFont(msgViewTime(message), Font::systemFontOfSize(10), {140, 20});
}

}  // namespace

// The message has to be set before initView, which reads it for everything it builds. A null
// message is ignored by setMyDict, so the one already held, at first an empty one, is shown
// instead.
void MVTMsgView::initWithFrame(const Rect& frame, std::shared_ptr<const ChatMessage> message, const std::string& chatId) {
    setFrame(frame);
    setBackgroundColor(Color::clear());
    setMyDict(std::move(message));
    myChatID_ = chatId;
    initView();
}

// Adds subviews without removing those of an earlier call, so it is meant to run once per view,
// from initWithFrame. The text's height is carried in h as the top edge of whatever follows; it
// stays 0 for a message without text.
void MVTMsgView::initView() {
    double h = 0;
    const ChatMessage& message = *message_;
    if (message.hasText()) {
        // The parsed pieces are kept because chageVoiceImage draws the same text again in another
        // colour.
        msgArr_ = ChatView::parserMessage(message.text);
        h = ChatView::heightOfStrings(msgArr_, kTextWidth);
        chatV_ = std::make_shared<ChatView>();
        chatV_->initWithFrame({0, 0, ChatView::widthOfStrings(msgArr_, kTextWidth), h}, true);
        chatV_->setDatas(msgArr_);
        addSubview(chatV_);
    }
    // Pictures win when both tests hold, the same order as in heightOfMessage. The voice branch
    // takes the first attachment, so it needs a list that is not empty.
    if (message.isPicture()) addThumbnails(message.attachments, h);
    else if (message.isVoice()) addVoice(message.attachments.front(), h);

    const Size time = msgViewTimeSize(message);
    // The last 20 points of the message's height belong to the time: with text 40 high and four
    // pictures the height is 40 + 160 + 20 = 220, and the label starts at 200.
    timelb_ = std::make_shared<Label>(Rect(0, heightOfMessage(message) - 20, time.width, 20));
    timelb_->setFont(Font::systemFontOfSize(10));
    timelb_->setText(msgViewTime(message));
    timelb_->setTextColor(Color::whiteColor());
    timelb_->setBackgroundColor(Color::clear());
    timelb_->setTextAlignment(TextAlignment::Left);
    addSubview(timelb_);

    auto press = std::make_shared<LongPressGestureRecognizer>();
    press->setMinimumPressDuration(kLongPressSeconds);
    std::weak_ptr<MVTMsgView> weakSelf = std::static_pointer_cast<MVTMsgView>(shared_from_this());
    press->setAction([weakSelf](GestureRecognizer& recognizer) {
        auto self = weakSelf.lock();
        // The recognizer reports further states while the finger moves and lifts; acting on Began
        // alone gives one report per press.
        if (self && recognizer.state() == GestureState::Began) self->handleLongPress();
    });
    addGestureRecognizer(press);
}

void MVTMsgView::addThumbnails(const std::vector<Attachment>& attachments, double top) {
    std::weak_ptr<MVTMsgView> weakSelf = std::static_pointer_cast<MVTMsgView>(shared_from_this());
    auto& defaults = UserDefaults::standard();
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const int index = static_cast<int>(i);
        // Three 80 point cells to a row, each with a 70 point picture inset by 5: index 4 falls in
        // row 1, column 1, at x 85 and y top + 85.
        const int r = index / 3, c = index % 3;
        auto picture = std::make_shared<ImageView>(Rect(80 * c + 5, top + 80 * r + 5, 70, 70));
        picture->setContentMode(ContentMode::ScaleAspectFit);
        // Stands in until a stored or fetched picture replaces it, and stays when there is none.
        picture->setImage(Image::imageNamed("default_user"));
        // The tag is the picture's place in the attachments; pictureIdOf finds the id through it.
        picture->setTag(index);
        picture->setUserInteractionEnabled(true);
        auto tap = std::make_shared<TapGestureRecognizer>();
        tap->setAction([weakSelf, index](GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->tapImage(index);
        });
        picture->addGestureRecognizer(tap);
        addSubview(picture);
        thumbnails_.push_back(picture);

        const std::string id = pictureIdOf(*picture);
        // Without an id there is nothing to load, but the cell keeps its place and its tap, so the
        // indexes still match the attachments.
        if (id.empty()) continue;
        // Only a plain id names a file; the defaults take any id as a key.
        const auto file = Paths::documentsDirectory() / id;
        if (isPlainServiceId(id) && std::filesystem::is_regular_file(file)) {
            picture->setImageOfFile(file, kMsgViewLargestPicture);
        } else if (defaults.hasKey(id)) {
            toShowAttachmentsImage(*picture);
        } else {
            toGetAttachmentsImage(picture);
        }
    }
}

void MVTMsgView::addVoice(const Attachment& first, double top) {
    voiceButton_ = Button::buttonWithType(ButtonType::Custom);
    // The button covers the whole view, so a tap on the text plays the clip too. Its origin is the
    // view's own, which lets the icon and duration inside it use the same top offset.
    voiceButton_->setFrame(bounds());
    voiceButton_->setBackgroundColor(Color::clear());
    // The hint carries the clip's resource id to reportVoiceTap, which has only the button to go
    // by.
    voiceButton_->setAccessibilityHint(first.resourceId);
    std::weak_ptr<MVTMsgView> weakSelf = std::static_pointer_cast<MVTMsgView>(shared_from_this());
    voiceButton_->addTarget(ControlEventTouchUpInside, [weakSelf](Control& control) {
        if (auto self = weakSelf.lock()) self->selfplayVedio(static_cast<Button&>(control));
    });
    imageV_ = std::make_shared<ImageView>(Rect(0, top, 18, 18));
    setVoiceIcon("icon_52_white", {"icon_52_3white", "icon_52_2white", "icon_52_1white", "icon_52_white"});
    voiceButton_->addSubview(imageV_);

    durationLb_ = std::make_shared<Label>(Rect(30, top, 40, 20));
    durationLb_->setText(chat_rows::voiceDuration(first) + "秒");
    durationLb_->setTextColor(Color::whiteColor());
    durationLb_->setFont(Font::systemFontOfSize(14));
    durationLb_->setTextAlignment(TextAlignment::Center);
    durationLb_->setBackgroundColor(Color::clear());
    voiceButton_->addSubview(durationLb_);
    addSubview(voiceButton_);
}

// Sets the resting picture and the frames of one two-second cycle, half a second each for four
// frames. It doesn't start the animation, and imageV_ must already exist.
void MVTMsgView::setVoiceIcon(const char* still, std::initializer_list<const char*> frames) {
    std::vector<ImageRef> pictures;
    for (const char* name : frames) pictures.push_back(Image::imageNamed(name));
    imageV_->setImage(Image::imageNamed(still));
    imageV_->setAnimationImages(std::move(pictures));
    imageV_->setAnimationDuration(2.0);
}

// Each part is checked first, since a message may lack text or voice and the view may not be built
// yet.
void MVTMsgView::chageVoiceImage() {
    if (imageV_) setVoiceIcon("icon_52", {"icon_52_3", "icon_52_2", "icon_52_1", "icon_52"});
    if (timelb_) timelb_->setTextColor(Color::white(0.6));
    if (durationLb_) durationLb_->setTextColor(Color::black());
    if (chatV_) {
        // The colour is chosen in ChatView's initWithFrame, so the text is replaced by a new view
        // with the old frame and the same parsed pieces.
        auto grey = std::make_shared<ChatView>();
        grey->initWithFrame(chatV_->frame(), false);
        grey->setDatas(msgArr_);
        chatV_->removeFromSuperview();
        chatV_ = grey;
        addSubview(chatV_);
    }
}

double MVTMsgView::heightOfMessage(const ChatMessage& message) {
    double height = 0;
    if (message.hasText()) height = ChatView::heightOfStrings(ChatView::parserMessage(message.text), kTextWidth);
    // Rounds up to whole rows of three: 3 pictures give 5 / 3 = 1 row, 4 give 6 / 3 = 2 rows and
    // 160 points.
    if (message.isPicture()) height += 80.0 * static_cast<double>((message.attachments.size() + 2) / 3);
    else if (message.isVoice()) height += 20;
    return height + 20;
}

// The widest part decides, and the time plus 25 points is the least. Two pictures need 160 points,
// three or more need 240; a voice row needs 70, where the duration label ends (30 + 40).
double MVTMsgView::widthOfMessage(const ChatMessage& message) {
    double width = msgViewTimeSize(message).width + 25;
    if (message.hasText())
        width = std::max(width, ChatView::widthOfStrings(ChatView::parserMessage(message.text), kTextWidth));
    if (message.isPicture())
        width = std::max(width, 80.0 * static_cast<double>(std::min<std::size_t>(message.attachments.size(), 3)));
    else if (message.isVoice())
        width = std::max(width, 70.0);
    return width;
}

void MVTMsgView::handleLongPress() {
    if (auto d = delegate()) d->longPressGestureWith(message_, tag());
}

void MVTMsgView::tapImage(int index) {
    if (auto d = delegate()) d->showImage(message_->attachments, index);
}

void MVTMsgView::selfplayVedio(Button& button) { reportVoiceTap(delegate().get(), button); }

void reportVoiceTap(MsgShowImageDelegate* delegate, Button& button) {
    // Only a plain id names a file: any other clip counts as not downloaded.
    const std::string id = button.accessibilityHint();
    const bool present =
        isPlainServiceId(id) && MVTPublicMethod::fileExistsAtPath(MVTPublicMethod::getPathByFileName(id, "wav"));
    if (present) {
        // Flipped before the delegate is told, because the argument is read from the new state:
        // the first tap sends the id, the next sends nothing, meaning stop. The flip happens even
        // without a delegate.
        button.setSelected(!button.isSelected());
        if (delegate) delegate->playRecord(button.isSelected() ? std::optional<std::string>(id) : std::nullopt, button);
    } else if (delegate) {
        delegate->toDownLoadAudioWith(button);
    }
}

std::string MVTMsgView::pictureIdOf(const ImageView& picture) const {
    const auto index = static_cast<std::size_t>(picture.tag());
    // The sign is tested on the tag itself, as a negative value turns into a huge index when cast.
    if (picture.tag() < 0 || index >= message_->attachments.size()) return "";
    return message_->attachments[index].id;
}

void MVTMsgView::toShowAttachmentsImage(ImageView& picture) {
    const std::string id = pictureIdOf(picture);
    if (id.empty()) return;
    auto data = UserDefaults::standard().dataForKey(id);
    if (!data) return;
    picture.setImageDecodedFrom(std::move(*data));
}

void MVTMsgView::toGetAttachmentsImage(const std::shared_ptr<ImageView>& picture) {
    const std::string id = pictureIdOf(*picture);
    if (id.empty()) return;
    // The callback captures the id and not this view, so the data can still be stored after the
    // view is gone.
    MVTChatCell::fetchThumbnail(id, picture, [id](const std::string& data) {
        // Written through at once, from the fetching thread.
        UserDefaults::standard().setData(id, data);
    });
}
