// The row of an unsent post: layout from the PendingPost, its buttons and its voice state.
#include "composer/MVTSaveDynamicCell.h"

#include "composer/ComposerScreen.h"
#include "composer/PictureSlots.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"
#include "shell/VoicePlayer.h"

#include "platform/BackgroundQueue.h"
#include "platform/Markup.h"
#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <cmath>
#include <regex>

using namespace platform;

namespace {

// Builds one row from top to bottom and reports its taps. reloadDataWith throws away the old
// subviews and carries a running offset, bottom, through text, pictures, voice, note and buttons,
// so the final offset gives the row's height. The taps go to the delegate with the row index kept
// in the content view's tag. Playing and sending state come back through changeState,
// showAudioProgress and changeSubmitBtnState, which alter the views the last layout made and so
// need that layout to have run first.
const Color kLightBlue = Color::rgba(0.38, 0.78, 0.976);
constexpr int kSoundWaveFrames = 14;

HtmlTextOptions rowTextOptions() {
    HtmlTextOptions options;
    options.textSizeMultiplier = 1.3;
    options.lineHeightMultiplier = 1.1;
    options.maxImageWidth = 36;
    options.maxImageHeight = 36;
    options.fontFamily = "Helvetica";
    options.textColor = Color::rgb255(0x77, 0x77, 0x77);
    options.linkColor = Color::rgb255(0x3C, 0x81, 0x97);
    options.underlineLinks = false;
    return options;
}

std::shared_ptr<Button> textButton(const std::string& title) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    button->setTitle(title);
    button->setTitleColor(kLightBlue);
    button->titleLabel()->setFont(Font::systemFontOfSize(16));
    return button;
}

// Measures in the same 16-point font that textButton sets, then adds 20 points of room; the two
// must change together or titles get cut off.
double titleWidth(const std::string& title) {
    return TextMeasure::sizeWithFont(title, Font::systemFontOfSize(16)).width + 20;
}

}  // namespace

void MVTSaveDynamicCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
}

// The index is whatever makeCell last put in the content view's tag. It does not follow the list
// by itself, so rows must be rebuilt after one is removed. The cast is there because contentView()
// is called on a non-const cell.
int MVTSaveDynamicCell::row() const { return const_cast<MVTSaveDynamicCell*>(this)->contentView()->tag(); }

// Cuts the raw text at each break marker and escapes and decorates the pieces one by one. The cut
// has to come before the escaping, which would turn the marker itself into plain text. Without a
// marker the single piece is returned with no list item around it, and empty content gives an
// empty string.
std::string MVTSaveDynamicCell::markupOf(const std::string& content) {
    // The typed text is escaped first, so "<" and "&" stay text; only the emoticon
    // tokens and the line breaks the app itself writes become markup.
    static const std::regex face(R"(\[em:(\d+):\])");
    std::string result;
    std::size_t from = 0;
    bool lines = false;
    while (true) {
        const std::size_t at = content.find("</br>", from);
        std::string piece = escapeHtml(content.substr(from, at == std::string::npos ? std::string::npos : at - from));
        result += std::regex_replace(
            piece, face, "<img src=\"$1.png\" width=\"16\" height=\"16\" style=\"vertical-align:middle;\">");
        if (at == std::string::npos) break;
        result += platform::kListItemBreak;
        lines = true;
        // Skips the five characters of the marker. Two markers in a row therefore give an empty
        // piece between them, which shows as an empty item.
        from = at + 5;
    }
    return lines ? "<li>" + result + "</li>" : result;
}

// The permission is a number in text form that picks entry value + 1 of the role's table: "1"
// gives entry 2, "我的好友可见", for a student and for the other roles alike.
std::string MVTSaveDynamicCell::visibilityKey(const std::string& permission, const std::string& role) {
    static const char* const kStudent[] = {"", "班级可见", "我的好友可见", "我的老师可见", "我的同学可见", "我的家长可见"};
    static const char* const kOthers[] = {"全校可见", "我的关系可见", "我的好友可见",
                                          "全校老师可见", "我的学生可见", "学生家长可见"};
    if (permission.empty() || role == "parent") return "";
    const long long value = integerValue(permission);
    // Keeps the index inside the six entries: 4 reads the last one, while 5 or a negative number
    // shows no label.
    if (value < 0 || value + 1 > 5) return "";
    return role == "student" ? kStudent[value + 1] : kOthers[value + 1];
}

// Leaves gaps of 3 points between squares. With W = 320, one picture is 320 wide, two or four are
// 158.5 each in two columns, and other counts are about 104.7 each in three columns.
void MVTSaveDynamicCell::pictureGrid(int count, double W, double& side, int& columns) {
    if (count == 1) {
        side = W;
        columns = 3;
    } else if (count == 2 || count == 4) {
        side = (W - 3) / 2;
        columns = 2;
    } else {
        side = (W - 6) / 3;
        columns = 3;
    }
}

// Can be called again on the same cell, since everything below is made anew. The cell must already
// be owned by a shared_ptr because the button handlers take a weak pointer from shared_from_this.
void MVTSaveDynamicCell::reloadDataWith(const UnsentPost& post, bool loadPictures, PostQueue::Standing standing) {
    auto content = contentView();
    content->removeAllSubviews();
    const double W = composer_screen::width();
    auto& account = MVTAccount::sharedInstance();
    const std::string role = account.role().value_or("");
    const std::string userId = account.userId().value_or("");
    dynamicId_ = post.dynamicId;
    standing_ = standing;

    auto avatar = Button::buttonWithType(ButtonType::Custom);
    avatar->setFrame({10, 10, 40, 40});
    avatar->setBackgroundColor(Color::clear());
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    const char* fallback = role == "teacher" || role == "admin" || role == "system" ? "default_teacher"
                           : role == "parent"                                       ? "default_parent"
                                                                                    : "default_student";
    avatar->setImage(Image::imageNamed(fallback));
    avatar->setAccessibilityHint(userId);
    content->addSubview(avatar);
    MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(userId, "png"), role);

    auto name = std::make_shared<Label>(Rect(55, 10, W - 60, 20));
    name->setBackgroundColor(Color::clear());
    name->setTextColor(Color::rgba(0.278, 0.533, 0.624));
    name->setFont(Font::systemFontOfSize(14));
    name->setText(account.name().value_or(""));
    content->addSubview(name);

    auto time = std::make_shared<Label>(Rect(55, 30, 190, 20));
    time->setBackgroundColor(Color::clear());
    time->setTextColor(Color::white(0.467));
    time->setFont(Font::systemFontOfSize(12));
    // The post's key also supplies the time text, so a change in how keys are formed would change
    // what is shown here.
    time->setText(shell::getDateWith(dynamicId_));
    content->addSubview(time);

    const std::string visibility = visibilityKey(post.permission, role);
    if (!visibility.empty()) {
        const std::string text = localized(visibility);
        // The label is exactly as wide as its text, measured in the font set below, and ends 10
        // points from the right edge. A text 60 wide on a 320 screen starts at x = 250.
        const double F = TextMeasure::sizeWithFont(text, Font::systemFontOfSize(12)).width;
        auto label = std::make_shared<Label>(Rect(W - 10 - F, 30, F, 20));
        label->setBackgroundColor(Color::clear());
        label->setTextColor(Color::lightGray());
        label->setTextAlignment(TextAlignment::Right);
        label->setFont(Font::systemFontOfSize(12));
        label->setText(text);
        content->addSubview(label);
    }

    double bottom = 55;
    const std::string& body = post.content;
    // The literal text "<null>" counts as no text, so such a post leaves no gap and its pictures
    // start at 55.
    if (!body.empty() && body != "<null>") {
        auto text = std::make_shared<HtmlTextView>(Rect(10, 55, W - 20, 20));
        text->setBackgroundColor(Color::clear());
        text->setUserInteractionEnabled(false);
        text->setHtml(markupOf(body), rowTextOptions());
        // The height is known only once the markup is set, and it must be asked for at the width
        // finally used, or the views below would overlap the text or leave a gap.
        const double height = text->contentHeightForWidth(W - 20);
        text->setFrame({10, 55, W - 20, height});
        content->addSubview(text);
        bottom = 55 + height;
    }

    imageArray_ = post.pictures;
    const int shown = std::min<int>(static_cast<int>(imageArray_.size()), composer_pictures::kMaxPictures);
    if (shown > 0) {
        double s = 0;
        int c = 3;
        pictureGrid(shown, W, s, c);
        for (int i = 0; i < shown; ++i) {
            // Column is i % c and row is i / c. For four pictures at W = 320 the side is 158.5, so
            // picture 3 sits at x = 161.5 and 161.5 below bottom.
            auto picture = std::make_shared<ImageView>(Rect((s + 3) * (i % c), bottom + (s + 3) * (i / c), s, s));
            picture->setBackgroundColor(Color::clear());
            picture->setContentMode(ContentMode::ScaleAspectFill);
            picture->setClipsToBounds(true);
            picture->setTag(i);
            picture->setAccessibilityHint(imageArray_[i]);
            content->addSubview(picture);
            // The empty picture views are still laid out when only measuring, so both kinds of row
            // come out at the same height.
            if (!loadPictures) continue;
            // Decoded off the main thread at the size it is drawn (the square's pixels), shown on it.
            std::weak_ptr<ImageView> weak = picture;
            const std::string path = imageArray_[i];
            const int drawnPixels = int(std::ceil(s * Screen::mainScreen().scale()));
            // The task holds the view weakly: a row rebuilt or dropped while the file is being
            // decoded simply loses the result. The file check and the decoding both stay off the
            // main thread, and a missing or unreadable file leaves the square clear.
            dispatchBackground([weak, path, drawnPixels] {
                if (!MVTPublicMethod::fileExistsAtPath(path)) return;
                auto image = Image::imageWithContentsOfFile(path, drawnPixels);
                if (!image) return;
                dispatchMain([weak, image] {
                    if (auto view = weak.lock()) view->setImage(image);
                });
            });
        }
        // This holds for the two-column grid as well: 2 pictures give 4 / 3 = 1 row and 4 give 6 /
        // 3 = 2. The full count of five gives 7 / 3 = 2 rows of three columns.
        const int rows = (shown + 2) / 3;
        bottom += rows * (s + 3) + 2;
    }

    recordUrl_ = post.voiceFile;
    // Dropped before the voice check, so that a cell laid out again for a post without a clip does
    // not keep views of the earlier one. changeState and showAudioProgress take a null member to
    // mean there is no clip.
    prossLengthView_.reset();
    recordBtn_.reset();
    recordPalyImageView_.reset();
    durationLa_.reset();
    if (!recordUrl_.empty()) {
        // With pictures, bottom - 5 undoes the last gap of 3 and the extra 2, so the line lies on
        // the lower edge of the last picture row and the button straddles it. Without pictures, 22
        // points leave room for the button's upper half.
        const double y = shown > 0 ? bottom - 5 : bottom + 22;
        prossLengthView_ = std::make_shared<View>(Rect(0, y, W, 2));
        prossLengthView_->setBackgroundColor(Color::rgb255(202, 207, 199));
        auto progress = std::make_shared<View>(Rect(0, 0, 0, 2));
        progress->setBackgroundColor(kLightBlue);
        progress->setTag(kProgressTag);
        progress->setHidden(true);
        prossLengthView_->addSubview(progress);
        content->addSubview(prossLengthView_);

        recordBtn_ = Button::buttonWithType(ButtonType::Custom);
        recordBtn_->setFrame({(W - 44) / 2, y - 21, 44, 44});
        recordBtn_->setTag(kRecordButtonTag);
        recordBtn_->setAccessibilityLabel("selfplayrecord");
        std::weak_ptr<MVTSaveDynamicCell> weakSelf = std::static_pointer_cast<MVTSaveDynamicCell>(shared_from_this());
        recordBtn_->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
            if (auto self = weakSelf.lock()) self->selfplayrecord();
        });
        recordPalyImageView_ = std::make_shared<ImageView>(Rect(0, 0, 44, 44));
        recordPalyImageView_->setBackgroundColor(Color::clear());
        // Touches must pass through the picture to the button it covers.
        recordPalyImageView_->setUserInteractionEnabled(false);
        recordPalyImageView_->setImage(Image::imageNamed("icon_media_play_round_black"));
        std::vector<ImageRef> frames;
        for (int i = 1; i <= kSoundWaveFrames; ++i) frames.push_back(Image::imageNamed("icon_feed_soundwave_" + std::to_string(i)));
        recordPalyImageView_->setAnimationImages(std::move(frames));
        // Fourteen frames in 1.4 seconds, 0.1 seconds each; a change to kSoundWaveFrames alters
        // the pace unless this changes too.
        recordPalyImageView_->setAnimationDuration(1.4);
        recordBtn_->addSubview(recordPalyImageView_);
        content->addSubview(recordBtn_);

        durationLa_ = std::make_shared<Label>(Rect(W - 60, y + 2, 50, 20));
        durationLa_->setBackgroundColor(Color::clear());
        durationLa_->setFont(Font::systemFontOfSize(14));
        durationLa_->setTextAlignment(TextAlignment::Right);
        durationLa_->setTextColor(Color::rgb255(150, 156, 143));
        durationLa_->setText(
            shell::soundTimeLengthWith(MVTPublicMethod::getVedioLength(recordUrl_)));
        content->addSubview(durationLa_);
        bottom = y - 21 + 44 + 5;
    }

    // A post that went without a known outcome is told apart from one that did not go.
    standingLabel_.reset();
    // The note takes a gap of 4 and a height of 18, which is the 22 added to bottom.
    if (standing != PostQueue::Standing::Unsent) {
        standingLabel_ = std::make_shared<Label>(Rect(10, bottom + 4, W - 20, 18));
        standingLabel_->setBackgroundColor(Color::clear());
        standingLabel_->setFont(Font::systemFontOfSize(12));
        standingLabel_->setTextColor(Color::rgb255(0xE0, 0x8A, 0x1E));
        standingLabel_->setText(localized(standing == PostQueue::Standing::MaybeSent ? "可能已经发出"
                                                                                     : "暂时无法确认是否已送达,稍后将自动确认"));
        content->addSubview(standingLabel_);
        bottom += 22;
    }

    std::weak_ptr<MVTSaveDynamicCell> weakSelf = std::static_pointer_cast<MVTSaveDynamicCell>(shared_from_this());
    const bool choosing = standing == PostQueue::Standing::MaybeSent;
    const std::string remove = localized(choosing ? "不再发送" : "删除");
    deleteBtn_ = textButton(remove);
    deleteBtn_->setFrame({0, bottom, titleWidth(remove), 44});
    // toDeleteData reads the key back from this hint.
    deleteBtn_->setAccessibilityHint(dynamicId_);
    deleteBtn_->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = weakSelf.lock()) self->toDeleteData();
    });
    content->addSubview(deleteBtn_);
    const std::string send = localized(choosing ? "重新发送" : "发送");
    submitBtn_ = textButton(send);
    submitBtn_->setFrame({W - titleWidth(send), bottom, titleWidth(send), 44});
    submitBtn_->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = weakSelf.lock()) self->toSubmitData();
    });
    content->addSubview(submitBtn_);

    auto separator = std::make_shared<View>(Rect(10, bottom + 49, W - 20, 0.6));
    separator->setBackgroundColor(Color::rgb255(217, 222, 216));
    content->addSubview(separator);
    // heightForRowAtIndexPath reads this frame, so anything added to the row must be counted in
    // bottom. The 50 covers the 44-point buttons and the separator at 49.
    setFrame({0, 0, W, bottom + 50});
}

void MVTSaveDynamicCell::toDeleteData() {
    if (delegate_) delegate_->toDeleteSaveDynamicWith(deleteBtn_ ? deleteBtn_->accessibilityHint() : dynamicId_, row());
}

// The button changes before the delegate is told, because the delegate may refuse and set it back
// at once; in the other order the refusal would be overwritten.
void MVTSaveDynamicCell::toSubmitData() {
    changeSubmitBtnState(true);
    if (delegate_) delegate_->toSubmitWhichDynamicWith(row());
}

// Flips the button first, then reports the new state: the clip's name means on, an empty name
// means off or paused.
void MVTSaveDynamicCell::selfplayrecord() {
    if (!recordBtn_) return;
    recordBtn_->setSelected(!recordBtn_->isSelected());
    setRecordbtnWith(recordBtn_->isSelected());
    if (delegate_) delegate_->playRecord(recordBtn_->isSelected() ? recordUrl_ : "", row());
}

// The wave picture is made together with the button, so the check on the button covers both.
void MVTSaveDynamicCell::setRecordbtnWith(bool on) {
    if (!recordBtn_) return;
    recordBtn_->setSelected(on);
    if (on)
        recordPalyImageView_->startAnimating();
    else
        recordPalyImageView_->stopAnimating();
}

// In state 2 the bar is shown but the button follows the player, so a paused clip keeps its
// progress while its wave stands still. Other values hide the bar and stop the wave.
void MVTSaveDynamicCell::changeState(int state) {
    if (!recordBtn_) return;
    recordBtn_->setEnabled(true);
    auto progress = prossLengthView_ ? prossLengthView_->viewWithTag(kProgressTag) : nullptr;
    if (state == 2) {
        recordBtn_->setSelected(VoicePlayer::shared()->isPlaying());
        if (progress) progress->setHidden(false);
    } else {
        recordBtn_->setSelected(false);
        if (progress) progress->setHidden(true);
    }
    setRecordbtnWith(recordBtn_->isSelected());
}

// At W = 320 a fraction of 0.25 gives a bar 80 wide. From 1 on, the bar shrinks back to 2 and
// changeState(3) returns the row to idle, which is why a caller can end playback with a value such
// as 1.1.
void MVTSaveDynamicCell::showAudioProgress(double fraction) {
    if (!prossLengthView_) return;
    auto progress = prossLengthView_->viewWithTag(kProgressTag);
    if (!progress) return;
    progress->setFrame({0, 0, fraction * composer_screen::width(), 2});
    if (fraction >= 1) {
        progress->setFrame({0, 0, 2, 2});
        changeState(3);
    }
}

// Titles differ in width, so the left edge is worked out anew to keep the button against the right
// side; its height on the row stays. The button must exist, which changeSubmitBtnState checks.
void MVTSaveDynamicCell::placeSubmit(const std::string& title) {
    const double W = composer_screen::width();
    const double width = titleWidth(title);
    submitBtn_->setTitle(title);
    submitBtn_->setFrame({W - width, submitBtn_->frame().minY(), width, 44});
}

// The title put back depends on the standing of the last layout, so a post that may have been sent
// gets "重新发送" again.
void MVTSaveDynamicCell::changeSubmitBtnState(bool sending) {
    if (!submitBtn_) return;
    placeSubmit(localized(sending                                        ? "正在发送"
                          : standing_ == PostQueue::Standing::MaybeSent ? "重新发送"
                                                                          : "发送"));
    submitBtn_->setUserInteractionEnabled(!sending);
}
