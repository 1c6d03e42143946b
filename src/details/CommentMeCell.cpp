/*
 * Builds the row of a received comment from top to bottom. all() sets the avatar, name, action and
 * time at fixed places, then passes a running y through the text, the links and the quoted box, so
 * each step starts where the one before ended. The final y gives the row its height, so the frame
 * is right only once all() has run. The box is laid out the same way in its own coordinates, and
 * the voice button it may hold is later driven through changeState().
 */
#include "details/CommentMeCell.h"

#include "details/ReferMeViewController.h"
#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <regex>

using namespace platform;

namespace {

const Color kCommentMeGrey = Color::white(0.961);

double commentMeWidth() { return Screen::mainScreen().bounds().width(); }

// The service's face pictures of a quoted text become emoticons too.
std::string withServiceFaces(const std::string& html) {
    std::string base = ServiceAddress::baseUrl();
    std::string quoted;
    for (char c : base) {
        // The address becomes part of a regex, so its special characters are escaped: "." turns
        // into "\." and matches nothing but a dot.
        if (std::string("\\^$.|?*+()[]{}/").find(c) != std::string::npos) quoted += '\\';
        quoted += c;
    }
    const std::regex face("<img src=\"" + quoted + R"(static/images/face/(\d+)\.png" class="face">)");
    // Face 12 becomes src='12.png' at 16 by 16; other pictures do not match and stay as they are.
    return std::regex_replace(html, face, R"(<img style="vertical-align:middle;" src='$1.png' width=16 height=16/>)");
}

}  // namespace

std::shared_ptr<CommentMeCell> CommentMeCell::initWithtDict(const Post& item, const std::string& reuseIdentifier,
                                                            const std::shared_ptr<CellDelegate>& delegate, int nowIndex) {
    auto cell = std::make_shared<CommentMeCell>();
    cell->fillNew(item, reuseIdentifier, delegate, nowIndex);
    return cell;
}

std::string CommentMeCell::actionText(const Post& item, const std::string& viewerRole) {
    const std::string& title = item.title;
    if (viewerRole == "parent") return post::fill(localized("%@你的评论"), {title});
    if (title == localized("回复")) return localized("回复你的评论");
    std::string module = ReferMeViewController::moduleNameFor(records::textOrEmpty(valueFor(item.raw, "module")));
    // tolower is defined for unsigned char values and EOF, while a UTF-8 byte of a Chinese name
    // can be negative as a plain char, hence the cast.
    for (char& c : module) c = char(std::tolower(static_cast<unsigned char>(c)));
    return post::fill(localized("%@你的%@"), {localized(title), module});
}

void CommentMeCell::all() {
    const double W = commentMeWidth();
    // Added first so it lies under the other parts; its height of 44 is a placeholder until the
    // end, when the real height is known.
    auto background = std::make_shared<View>(Rect(0, 0, W, 44));
    background->setBackgroundColor(kCommentMeGrey);
    background->setUserInteractionEnabled(false);
    contentView()->addSubview(background);
    addAvatar({10, 10, 40, 40});
    addLabel({60, 10, 260, 20}, Font::systemFontOfSize(16), Color::rgb255(54, 101, 53), post_.author.name);
    const std::string action = actionText(post_, MVTAccount::sharedInstance().role().value_or(""));
    const double w = TextMeasure::sizeWithFont(action, Font::systemFontOfSize(12)).width;
    // The measured width puts the right edge 10 points from the screen's: at W = 320 and w = 70
    // the label runs from 240 to 310.
    actionLabel_ = addLabel({W - w - 10, 30, w, 20}, Font::systemFontOfSize(12), Color::gray(), action);
    actionLabel_->setTextAlignment(TextAlignment::Right);
    addLabel({60, 30, 140, 20}, Font::systemFontOfSize(12), Color::gray(),
             shell::getDateWith(Json(post_.time)));
    double g = addText(55, false);
    g += 5;
    const std::optional<Post> reply = quoted("reply");
    // With a quoted item the links are added inside its box instead, so they are not shown twice.
    if (!reply) g = addLinks(*contentView(), g, W - 40);
    if (reply) {
        auto box = showShareWithDic(*reply, g);
        contentView()->addSubview(box);
        g += box->frame().height();
    }
    // The line ends exactly at the row's bottom: for g = 100 it covers 104.4 to 105.
    auto line = std::make_shared<View>(Rect(10, g + 5 - 0.6, W - 20, 0.6));
    line->setBackgroundColor(Color::rgb255(217, 222, 216));
    contentView()->addSubview(line);
    background->setFrame({0, 0, W, g + 5});
    setFrame({0, 0, W, g + 5});
}

std::shared_ptr<View> CommentMeCell::showShareWithDic(const Post& quoted, double h) {
    const double W = commentMeWidth();
    auto box = std::make_shared<View>(Rect(10, h, W - 20, 100));
    box->setBackgroundColor(kCommentMeGrey);
    // From here y counts from the top of the box, not of the row; the box gets its real height
    // once the last part has returned its end.
    double t = addQuotedText(*box, quoted, withServiceFaces(convertText(quoted.content, false)));
    t = addLinks(*box, t, W - 40);
    t = addMedia(*box, t, W - 20, 135, false);
    box->setFrame({10, h, W - 20, t + 5});
    return box;
}

std::shared_ptr<Button> CommentMeCell::getLinksButtonWith(const PostLink& link) {
    auto button = ReferMeCell::getLinksButtonWith(link);
    const double W = commentMeWidth();
    button->setFrame({20, 0, W - 40, 40});
    // Narrowed along with the button: the label ends at W - 50, 10 points before the button's
    // right edge.
    if (auto label = button->viewWithTag(kLinkLabelTag)) label->setFrame({30, 0, W - 80, 40});
    return button;
}

void CommentMeCell::changeState(int state) {
    // A row without a voice has no button to change; states other than the three below leave it
    // untouched.
    if (!recordBtn_) return;
    if (state == kVoiceLoading) {
        recordBtn_->setEnabled(false);
    } else if (state == kVoicePlaying) {
        recordBtn_->setSelected(true);
        recordBtn_->setEnabled(true);
    } else if (state == 100) {
        recordBtn_->setUserInteractionEnabled(false);
    }
}

void CommentMeCell::toGetFaceImage(const std::shared_ptr<View>& view) { MVTPublicMethod::getFaceImage(view); }
