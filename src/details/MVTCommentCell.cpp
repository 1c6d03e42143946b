/*
 * Shows one comment in a table row whose parts are built once and refilled for every comment.
 * make() runs initWithStyle(), which creates the views; reloadDataWithDic() needs them, and lays
 * the row out as a voice, an empty comment or a text, setting the cell's frame to the height that
 * results. It also stores the comment and the playing state, which the taps use later: the avatar
 * reports the author to the delegate, and the voice button flips its animation and reports which
 * voice to play or that it should stop.
 */
#include "details/MVTCommentCell.h"

#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"

#include "core/InternationalControl.h"

#include "core/MVTPublicMethod.h"
#include "core/Post.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <filesystem>
#include <regex>

using namespace platform;

namespace {

const Color kCommentNameBlue = Color::rgb255(60, 129, 151);
const Color kCommentLineColour = Color::rgb255(217, 222, 216);

double commentScreenWidth() { return Screen::mainScreen().bounds().width(); }

HtmlTextOptions commentTextOptions() {
    HtmlTextOptions options;
    options.textSizeMultiplier = 1.1;
    options.lineHeightMultiplier = 1.1;
    options.maxImageWidth = 36;
    options.maxImageHeight = 36;
    options.fontFamily = "Helvetica";
    options.textColor = Color::rgb255(0x77, 0x77, 0x77);
    options.linkColor = Color::rgb255(0x77, 0x77, 0x77);
    options.underlineLinks = false;
    return options;
}

std::string regexQuoted(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // "$&" stands for the matched character, so "a.b" becomes "a\.b".
    return std::regex_replace(text, special, R"(\$&)");
}

std::shared_ptr<Label> commentLabel(const Rect& frame, const Font& font, const Color& colour) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

}  // namespace

std::shared_ptr<MVTCommentCell> MVTCommentCell::make() {
    auto cell = std::make_shared<MVTCommentCell>();
    cell->initWithStyle(TableViewCellStyle::Default, kReuseIdentifier);
    return cell;
}

void MVTCommentCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    setBackgroundColor(Color::clear());
    // The parts are made once: made again, a second empty set would lie under the row's
    // own, its separator across the next row.
    if (faceImageView_) return;
    auto content = contentView();
    const double W = commentScreenWidth();

    auto backdrop = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    // The white disc is 2 points larger than the face on every side, which leaves a ring around
    // it; each radius is half the side, which makes a circle.
    backdrop->setFrame({8, 3, 44, 44});
    backdrop->setCornerRadius(22);
    backdrop->setClipsToBounds(true);
    content->addSubview(backdrop);

    faceImageView_ = std::make_shared<ImageView>(Rect(10, 5, 40, 40));
    faceImageView_->setCornerRadius(20);
    faceImageView_->setClipsToBounds(true);
    // The button lies inside the image view, so the image view has to take touches for the button
    // to get them.
    faceImageView_->setUserInteractionEnabled(true);
    content->addSubview(faceImageView_);
    faceButton_ = std::make_shared<Button>(Rect(0, 0, 40, 40));
    faceButton_->setBackgroundColor(Color::clear());
    // The cell owns the buttons and they own these closures, so a strong pointer would keep the
    // cell alive for good. shared_from_this() needs a cell already held by a shared_ptr, as make()
    // provides.
    std::weak_ptr<MVTCommentCell> weak = std::static_pointer_cast<MVTCommentCell>(shared_from_this());
    faceButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->clickHeadBtn();
    });
    faceImageView_->addSubview(faceButton_);

    namelb_ = commentLabel({60, 5, kNameWidth, 20}, Font::fontWithName("Helvetica", 14), kCommentNameBlue);
    content->addSubview(namelb_);

    videoBtn_ = std::make_shared<Button>(Rect(120, 0, 80, 31));
    videoBtn_->setBackgroundColor(Color::clear());
    videoBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toPlayVideo(static_cast<Button&>(control));
    });
    videoBtn_->setHidden(true);
    content->addSubview(videoBtn_);
    // The bubble, the length and the icon are children of the voice button, so hiding the button
    // hides them all.
    vedioColorView_ = std::make_shared<ImageView>(Rect(0, 3, 80, 23));
    // The caps keep the bubble's ends in shape while its middle stretches to the width set for the
    // voice's length.
    if (auto bubble = feedPicture("vedioCircle.png")) vedioColorView_->setImage(bubble->stretchableImageWithLeftCapWidth(14, 12));
    videoBtn_->addSubview(vedioColorView_);
    duraLa_ = commentLabel({29, 3, 40, 23}, Font::systemFontOfSize(12), Color::lightGray());
    videoBtn_->addSubview(duraLa_);
    videoBgView_ = std::make_shared<ImageView>(Rect(11, 5.5, 18, 18));
    // The still picture is also the last frame of the animation.
    videoBgView_->setImage(feedPicture("icon_52_2.png"));
    videoBgView_->setAnimationImages({feedPicture("icon_52_1.png"), feedPicture("icon_52.png"),
                                      feedPicture("icon_52_3.png"), feedPicture("icon_52_2.png")});
    videoBgView_->setAnimationDuration(1.5);
    videoBtn_->addSubview(videoBgView_);

    commentTextView_ = std::make_shared<HtmlTextView>(Rect(60, 25, 250, 20));
    commentTextView_->setBackgroundColor(Color::clear());
    content->addSubview(commentTextView_);

    whoLabel_ = commentLabel({60, 25, 95, 20}, Font::boldSystemFontOfSize(12), Color::rgb255(85, 85, 85));
    content->addSubview(whoLabel_);
    timelb_ = commentLabel({60, 25, 135, 20}, Font::systemFontOfSize(12), Color::lightGray());
    content->addSubview(timelb_);
    downLine_ = std::make_shared<View>(Rect(10, 84.5, W - 20, 0.6));
    downLine_->setBackgroundColor(kCommentLineColour);
    content->addSubview(downLine_);
}

// 59 gives "59秒", 60 gives "1分0秒" and 75 gives "1分15秒" before localization.
std::string MVTCommentCell::durationText(int seconds) {
    if (seconds >= 60)
        return post::fill(localized("%d分%d秒"), {std::to_string(seconds / 60), std::to_string(seconds % 60)});
    return post::fill(localized("%d秒"), {std::to_string(seconds)});
}

std::string MVTCommentCell::commentHtml(const std::string& content, const std::string& baseUrl) {
    static const std::regex code(R"(\[em\:(\d+)\:\])");
    const std::string face = R"(<img style="vertical-align:middle;" src='$1.png' width=16 height=16/>)";
    // "[em:12:]" becomes an image with src='12.png'.
    std::string html = std::regex_replace(content, code, face);
    // Built on each call because it depends on the address, while the code pattern above is fixed.
    // It cannot match the images just inserted, which start with a style attribute.
    const std::regex servicePicture("<img src=\"" + regexQuoted(baseUrl) +
                                    R"(static/images/face/(\d+)\.gif" class="face">)");
    return std::regex_replace(html, servicePicture, face);
}

void MVTCommentCell::reloadDataWithDic(const Post& comment, const std::string& playing) {
    const double W = commentScreenWidth();
    // Set first, so a reused row does not go on showing the previous person's face when
    // setFaceImage() has no picture to put there.
    faceImageView_->setImage(Image::imageNamed("default_user"));
    comment_ = comment;
    const Person& author = comment.author;
    const std::string uid = author.uid, role = author.role;
    faceImageView_->setAccessibilityValue(role);
    faceImageView_->setAccessibilityHint(uid);
    MVTPublicMethod::setFaceImage(faceImageView_, MVTPublicMethod::getPathByFileName(uid, "png"), role);
    namelb_->setText(author.name);
    // The voice layout narrows this label, so a reused row needs its full width back before the
    // name is measured or shown.
    namelb_->setFrame({60, 5, kNameWidth, 20});

    const Json& record = comment.raw;
    // The key alone makes the comment an answer, even when its value is null.
    const bool answers = record.is_object() && record.contains("replyName");
    const std::string answerText =
        answers ? post::fill(localized("回复 %@ "), {visibleTextOf(record, "replyName")}) : std::string();
    // The time follows the answer line as it shows: a long name is cut at the label's
    // width, and the time stays on the row instead of following the whole name off it.
    const double answerWidth = TextMeasure::size(answerText, whoLabel_->font()).width;
    // The 60 is the left edge of the answer line, or 5 points more where that line starts at 55.
    // With a label of 95, an answer 40 wide puts the time at 100 and one 130 wide puts it at 155.
    auto timeAfterAnswer = [&](double labelWidth) { return std::min(answerWidth, labelWidth) + 60; };
    whoLabel_->setText(answerText);
    // "createDate" wins over "showTime" whenever the key is there; a value that gives no time
    // counts as 0.
    timelb_->setText(record.is_object() && record.contains("createDate")
                         ? MVTPublicMethod::timeString(int(visibleTimeOf(valueFor(record, "createDate")).value_or(0)))
                         : textOf(record, "showTime"));

    // Holds for a voice and for an empty comment; the text layout replaces it below.
    double height = kVoiceHeight;
    const Json& attachments = post::listOf(record, "attachmentList");
    if (!attachments.empty()) {
        // The first attachment alone is used, and the comment's text stays hidden beside a voice.
        const Attachment attachment = Attachment::fromJson(attachments[0]);
        const int secs = int(attachment.secondsNumber());
        // The bubble follows the name as it shows (cut at the label's width), a few points
        // apart: measured from the whole name, a long one pushed it off the row, and a short
        // one left its outline touching the last letter.
        const double shownName = std::min(TextMeasure::size(namelb_->text(), namelb_->font()).width, kNameWidth);
        namelb_->setFrame({60, 5, shownName, 20});
        const double x0 = 60 + shownName + kBubbleGap;
        const std::string length = durationText(secs);
        double w = TextMeasure::size(length, Font::systemFontOfSize(12)).width;
        // The bubble is 29 + w + 10 wide and at least 80: a text 30 wide would give 69, so w
        // becomes 41, while one 50 wide gives 89.
        if (w + 29 + 10 < 80) w = 41;
        duraLa_->setFrame({29, 3, w, 23});
        duraLa_->setText(length);
        videoBtn_->setFrame({x0, 0, 29 + w + 10, 31});
        vedioColorView_->setFrame({0, 3, 29 + w + 10, 23});
        // The label carries the voice's id to toPlayVideo(), which reads it back on a tap.
        videoBtn_->setAccessibilityLabel(attachment.resourceId);
        videoBtn_->setHidden(false);
        commentTextView_->setHidden(true);
        // Any number but 0 in `playing` means this row's voice is on, so a reused row takes up the
        // right animation state.
        isPlay_ = integerValue(Json(playing)) != 0;
        if (isPlay_) videoBgView_->startAnimating();
        else videoBgView_->stopAnimating();
        if (answers) {
            whoLabel_->setFrame({55, 30, 100, 20});
            timelb_->setFrame({timeAfterAnswer(100), 30, 29 + w + 10, 20});
        } else {
            timelb_->setFrame({55, 30, 140, 20});
        }
    } else {
        videoBtn_->setHidden(true);
        // A reused row may still be animating from a voice it showed before.
        videoBgView_->stopAnimating();
        isPlay_ = false;
        // None, null or the null texts alike: no text view, never the null text itself.
        const std::string& text = comment.content;
        if (text.empty()) {
            commentTextView_->setHidden(true);
            if (answers) {
                whoLabel_->setFrame({55, 30, 100, 20});
                timelb_->setFrame({timeAfterAnswer(100), 30, 100, 20});
            } else {
                timelb_->setFrame({55, 30, 140, 20});
            }
        } else {
            commentTextView_->setHidden(false);
            commentTextView_->setContentInsets({0, 0, 0, 0});
            commentTextView_->setHtml(commentHtml(text, ServiceAddress::baseUrl()), commentTextOptions());
            // The HTML has to be set before its height is measured. A text 60 high puts the time
            // line at 85 and makes the row 105 high; a shorter one counts as 20, giving 45 and 65.
            const double textHeight = std::max(20.0, commentTextView_->contentHeightForWidth(W - 70));
            commentTextView_->setFrame({60, 25, W - 70, textHeight});
            // Taps on the text reach the table, which answers the comment.
            commentTextView_->setUserInteractionEnabled(false);
            const double y = textHeight + 25;
            if (answers) {
                whoLabel_->setFrame({60, y, 95, 20});
                timelb_->setFrame({timeAfterAnswer(95), y, 140, 20});
            } else {
                timelb_->setFrame({60, y, 135, 20});
            }
            height = y + 20;
        }
    }
    // The height travels in the cell's own frame, and the separator is placed from it so that it
    // ends at the bottom edge.
    setFrame({0, 0, W, height});
    downLine_->setFrame({10, height - 0.6, W - 20, 0.6});
}

void MVTCommentCell::clickHeadBtn() {
    if (auto host = delegate()) host->chooseNamed(comment_.author);
}

// Works as a switch once the voice's file is on the device: a tap while playing stops the
// animation and passes no id, a tap while silent starts it and passes the id. Without the file the
// id is passed on and the animation stays as it is.
void MVTCommentCell::toPlayVideo(Button& button) {
    const std::string id = button.accessibilityLabel();
    std::optional<std::string> passed = id;
    // The voice's file name comes from the service: only a plain name is looked for.
    if (post::isPlainName(id) && MVTPublicMethod::fileExistsAtPath(post::wavFile(id))) {
        if (isPlay_) {
            videoBgView_->stopAnimating();
            isPlay_ = false;
            passed.reset();
        } else {
            videoBgView_->startAnimating();
            isPlay_ = true;
        }
    }
    // The tag goes along so that the delegate can tell which row was tapped.
    if (auto host = delegate()) host->toSendVedio(passed, tag());
}
