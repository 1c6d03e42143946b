/*
 * Lays out one list row by hand from a Post. fillNew and reuseCellWithDic store the item and then
 * run all(), which stacks avatar, text, quoted box and counters downwards: the add helpers for
 * text, links and media take a y, place their views and return the y below. The frame all() sets
 * near its end gives the row height. Controls carry data in tags and accessibility hints, and
 * their handlers hold the cell weakly and pass taps to the delegate. post_ and nowIndex_ must be
 * set before all() runs, and the content view must be empty.
 */
#include "details/ReferMeCell.h"

#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"

#include "shell/TimeTexts.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"

#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <regex>

using namespace platform;

namespace {

const Color kReferNameColour = Color::rgb255(54, 101, 53);
const Color kReferCountColour = Color::rgb255(100, 108, 95);
const Color kReferBorderColour = Color::rgb255(225, 225, 225);

double referScreenWidth() { return Screen::mainScreen().bounds().width(); }

}  // namespace

ReferMeCell::ReferMeCell() = default;
ReferMeCell::~ReferMeCell() = default;

std::shared_ptr<ReferMeCell> ReferMeCell::self() { return std::static_pointer_cast<ReferMeCell>(shared_from_this()); }

std::shared_ptr<ReferMeCell> ReferMeCell::initWithtDict(const Post& item, const std::string& reuseIdentifier,
                                                        const std::shared_ptr<CellDelegate>& delegate, int nowIndex) {
    // Two steps, because the layout takes weak pointers to the cell through shared_from_this,
    // which works only once a shared_ptr owns it; the constructor could not do this.
    auto cell = std::make_shared<ReferMeCell>();
    cell->fillNew(item, reuseIdentifier, delegate, nowIndex);
    return cell;
}

void ReferMeCell::fillNew(const Post& item, const std::string& reuseIdentifier,
                          const std::shared_ptr<CellDelegate>& delegate, int nowIndex) {
    initWithStyle(TableViewCellStyle::Default, reuseIdentifier);
    setBackgroundColor(Color::clear());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    delegate_ = delegate;
    nowIndex_ = nowIndex;
    post_ = item;
    all();
}

// nowIndex_ keeps its earlier value, so a cell moving to another row needs setNowIndex first:
// all() copies it into the praise button's tag.
void ReferMeCell::reuseCellWithDic(const Post& item) {
    contentView()->removeAllSubviews();
    post_ = item;
    // all() sets the voice button and its id only for an item with a quoted post and a voice; left
    // in place, the old ones would answer changeState for the wrong item.
    recordBtn_.reset();
    praiseButton_.reset();
    recordUrl_.clear();
    all();
}

// Two passes of regular expressions, compiled once. "[em:12:]" becomes an image tag for 12.png;
// then a honour image whose address ends in honor_vip.gif becomes one for the local honor_vip.gif.
// The honour pattern fixes the attribute order and the closing slash, so other image tags pass
// through unchanged.
std::string ReferMeCell::convertText(const std::string& content, bool honours) {
    static const std::regex face(R"(\[em\:(\d+)\:\])");
    std::string html =
        std::regex_replace(content, face, R"(<img style="vertical-align:middle;" src='$1.png' width=16 height=16/>)");
    if (honours) {
        static const std::regex honour(
            R"re(<img src="http://[\w.]*[/\w]*/static/images/honor/honor_(\w*)\.gif" class="honor-icon"/>)re");
        html = std::regex_replace(html, honour,
                                  R"(<img style="vertical-align:text-bottom;" src='honor_$1.gif' width=32 height=32/>)");
    }
    return html;
}

HtmlTextOptions ReferMeCell::textOptions() {
    HtmlTextOptions options;
    options.textSizeMultiplier = 1.3;
    options.lineHeightMultiplier = 1.1;
    options.maxImageWidth = 36;
    options.maxImageHeight = 36;
    options.fontFamily = "Helvetica";
    options.linkColor = Color::rgb255(112, 128, 144);  // slategray
    options.underlineLinks = false;
    return options;
}

std::optional<Post> ReferMeCell::quoted(const char* key) const {
    const Json& quoted = valueFor(post_.raw, key);
    if (!quoted.is_object() || !quoted.contains("name") || quoted["name"].is_null()) return std::nullopt;
    return Post::fromJson(quoted);
}

std::shared_ptr<Button> ReferMeCell::addAvatar(const Rect& frame) {
    auto avatar = Button::buttonWithType(ButtonType::Custom);
    avatar->setFrame(frame);
    avatar->setBackgroundColor(Color::clear());
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setImage(Image::imageNamed("default_user"));
    const std::string uid = post_.author.uid, role = post_.author.role;
    avatar->setAccessibilityValue(role);
    avatar->setAccessibilityHint(uid);
    // The uid becomes a file name here, so one that is not a plain name is not looked up and the
    // default picture stays.
    if (post::isPlainName(uid)) MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(uid, "png"), role);
    // The cell owns the button and the button its handler; a shared pointer here would close that
    // ring and keep the row alive for good.
    std::weak_ptr<ReferMeCell> weak = self();
    avatar->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto cell = weak.lock()) cell->clickHeadBtn();
    });
    contentView()->addSubview(avatar);
    return avatar;
}

std::shared_ptr<Label> ReferMeCell::addLabel(const Rect& frame, const Font& font, const Color& colour,
                                             const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(font);
    label->setTextColor(colour);
    label->setText(text);
    contentView()->addSubview(label);
    return label;
}

double ReferMeCell::addText(double y, bool honours) {
    if (post_.content.empty()) return y;
    const double W = referScreenWidth();
    auto text = std::make_shared<HtmlTextView>(Rect(10, y, W - 20, 40));
    text->setBackgroundColor(Color::clear());
    text->setUserInteractionEnabled(false);
    text->setHtml(convertText(post_.content, honours), textOptions());
    const double height = text->contentHeightForWidth(W - 20);
    contentView()->addSubview(text);
    if (height <= 0) return y;
    text->setFrame({10, y, W - 20, height});
    return y + height;
}

// With two links and y = 100 the buttons stand at 105 and 150 and the result is 195; without links
// y comes back unchanged, with no gap added.
double ReferMeCell::addLinks(View& host, double y, double width) {
    const std::vector<PostLink> links = PostLink::of(post_);
    if (links.empty()) return y;
    y += 5;
    for (const auto& link : links) {
        auto button = getLinksButtonWith(link);
        button->setFrame({20, y, width, 40});
        button->setCornerRadius(2);
        button->setClipsToBounds(true);
        button->setBorderWidth(0.5);
        button->setBorderColor(kReferBorderColour);
        host.addSubview(button);
        y += 45;
    }
    return y;
}

// f is the running y of the row. Text, links or quoted box move it down, and the counters, the row
// height and the card are placed from its final value, so a new piece belongs before the praise
// button and must advance f.
void ReferMeCell::all() {
    const double W = referScreenWidth();
    addAvatar({10, 7, 40, 40});
    addLabel({60, 5, 200, 20}, Font::systemFontOfSize(16), kReferNameColour, post_.author.name);
    addLabel({60, 25, 160, 20}, Font::systemFontOfSize(12), Color::gray(),
             shell::getDateWith(Json(post_.time)));
    double f = addText(50, true);
    f += 5;
    const std::optional<Post> share = quoted("share");
    // Without a quoted post the links stand under the text; with one they are in its box.
    if (!share) f = addLinks(*contentView(), f, W - 40);
    if (share) {
        auto box = showShareWithDic(*share, f);
        contentView()->addSubview(box);
        f += box->frame().height();
    }

    praiseButton_ = Button::buttonWithType(ButtonType::Custom);
    praiseButton_->setBackgroundColor(Color::clear());
    // Set 5 points higher than the comment view: the heart at 12 inside it and the bubble at 7
    // inside the other both land at f + 7, and the two counts at f + 5.
    praiseButton_->setFrame({5, f - 5, 55, 40});
    // The list's sendPraiseWith takes the row from this tag and the item id from the hint.
    praiseButton_->setTag(nowIndex_);
    praiseButton_->setAccessibilityHint(post_.id);
    auto icon = std::make_shared<ImageView>(Rect(10, 12, 16, 16));
    icon->setBackgroundColor(Color::clear());
    icon->setTag(kPraiseIconTag);
    const bool praised = post_.loved;
    icon->setImage(feedPicture(praised ? "liked.png" : "like.png"));
    praiseButton_->addSubview(icon);
    auto count = std::make_shared<Label>(Rect(30, 10, 40, 20));
    count->setTag(kPraiseCountTag);
    count->setBackgroundColor(Color::clear());
    count->setFont(Font::systemFontOfSize(16));
    count->setTextColor(kReferCountColour);
    count->setText(post_.likeCount);
    praiseButton_->addSubview(count);
    if (praised) praiseButton_->setUserInteractionEnabled(false);
    std::weak_ptr<ReferMeCell> weak = self();
    praiseButton_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto cell = weak.lock()) cell->praiseBtnClicked(static_cast<Button&>(control));
    });
    contentView()->addSubview(praiseButton_);

    auto comments = std::make_shared<View>(Rect(260, f, 50, 30));
    comments->setBackgroundColor(Color::clear());
    comments->setUserInteractionEnabled(false);
    auto bubble = std::make_shared<ImageView>(Rect(5, 7, 16, 16));
    bubble->setImage(feedPicture("message_p.png"));
    comments->addSubview(bubble);
    auto commentCount = std::make_shared<Label>(Rect(27, 5, 40, 20));
    commentCount->setBackgroundColor(Color::clear());
    commentCount->setFont(Font::systemFontOfSize(16));
    commentCount->setTextColor(kReferCountColour);
    commentCount->setText(post_.commentCount);
    comments->addSubview(commentCount);
    contentView()->addSubview(comments);

    // For f = 200 the row is 235 high and the card runs from 5 to 232, leaving a gap to the next
    // row.
    setFrame({0, 0, W, f + 35});
    auto card = std::make_shared<View>(Rect(5, 5, W - 10, f + 27));
    card->setBackgroundColor(Color::whiteColor());
    card->setUserInteractionEnabled(false);
    // The card needs the final f, so it is made last and put at index 0 to lie behind the other
    // views.
    contentView()->insertSubview(card, 0);
}

// t counts from the top of the box, not of the row. The first frame is provisional; the box gets
// its height once text, links and media are placed. Only the title and text come from the quoted
// post: links, pictures and voice are read from post_.
std::shared_ptr<View> ReferMeCell::showShareWithDic(const Post& quoted, double h) {
    const double W = referScreenWidth();
    auto box = std::make_shared<View>(Rect(10, h, W - 20, 100));
    box->setBackgroundColor(Color::clear());
    double t = addQuotedText(*box, quoted, convertText(quoted.content, true));
    t = addLinks(*box, t, 280);
    t = addMedia(*box, t, 290, 130, true);
    box->setFrame({10, h, 300, t + 5});
    box->setBorderWidth(0.6);
    box->setBorderColor(kReferBorderColour);
    return box;
}

double ReferMeCell::addQuotedText(View& box, const Post& quoted, const std::string& html) {
    auto title = std::make_shared<Label>(Rect(5, 5, 260, 20));
    title->setBackgroundColor(Color::clear());
    title->setFont(Font::systemFontOfSize(16));
    title->setTextColor(kReferNameColour);
    title->setText(quoted.author.name + " " + quoted.title);
    box.addSubview(title);
    // 30 is the title's end at 25 plus 5 points of space; a 48-point text makes the result 78.
    if (quoted.content.empty()) return 30;
    auto text = std::make_shared<HtmlTextView>(Rect(5, 30, 255, 40));
    text->setBackgroundColor(Color::clear());
    text->setUserInteractionEnabled(false);
    text->setHtml(html, textOptions());
    const double height = text->contentHeightForWidth(255);
    if (height > 0) text->setFrame({5, 30, 255, height});
    box.addSubview(text);
    return 30 + std::max(0.0, height);
}

double ReferMeCell::addMedia(View& box, double t, double singleWidth, double voiceX, bool moods) {
    const std::vector<Attachment>& pictures = post_.pictures;
    const int n = int(pictures.size());
    if (n > 0) {
        // A single picture is 200 high and as wide as the caller asks; several share three
        // columns. With moods, the fifth picture (i = 4) stands in the second column of the second
        // line, at x = 5 + 91.67 and y = t + 95.
        const double w = n == 1 ? singleWidth : (moods ? 86.666664 : (referScreenWidth() - 20) / 3 - 10);
        const double hgt = n == 1 ? 200 : 90;
        std::weak_ptr<ReferMeCell> weak = self();
        for (int i = 0; i < std::min(n, 9); ++i) {
            const Attachment& entry = pictures[size_t(i)];
            auto tile = std::make_shared<ImageView>(
                Rect(5 + (w + 5) * (i % 3), t + (hgt + 5) * (i / 3), w, hgt));
            // The index into post_.pictures; tapImage and the loaders find the picture by it.
            tile->setTag(i);
            tile->setUserInteractionEnabled(true);
            const long long id = integerValue(entry.id);
            if (moods && id >= 51 && id <= 59) {
                // Ids 51 to 59 are pictures the app carries: 53 shows feeling_3, with no download.
                tile->setImage(Image::imageNamed("feeling_" + std::to_string(id - 50)));
                tile->setContentMode(ContentMode::ScaleAspectFit);
                tile->setBackgroundColor(Color::whiteColor());
            } else {
                tile->setBackgroundColor(Color::lightGray());
                tile->setClipsToBounds(true);
                tile->setContentMode(ContentMode::ScaleAspectFill);
                if (!postpictures::showFreshCache(*tile, postpictures::pictureCacheFile(entry.id))) {
                    if (n == 1) toGetBigAttachmentsImage(tile);
                    else toGetAttachmentsImage(tile);
                }
            }
            tile->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
                if (auto cell = weak.lock()) cell->tapImage(recognizer);
            }));
            box.addSubview(tile);
        }
        // One line of tiles takes 90 + 5 = 95. Two lines get 190 + 20, three 285 + 20, and a
        // single picture 200 + 15.
        t += n == 1 ? 215 : n <= 3 ? 95 : n <= 6 ? 210 : 305;
    }
    if (!post_.voices.empty()) {
        // With pictures the button overlaps the last line: for three, t has moved by 95, so the
        // button runs from 65 to 115 while the tiles end at 90. Without pictures it starts at t.
        const double y = (n > 6 || n == 1) ? t - 39 : (n == 2 || n == 3) ? t - 30 : n == 0 ? t : t - 45;
        recordBtn_ = Button::buttonWithType(ButtonType::Custom);
        recordBtn_->setFrame({voiceX, y, 50, 50});
        recordBtn_->setTag(kVoiceButtonTag);
        recordBtn_->setContentMode(ContentMode::ScaleAspectFill);
        recordBtn_->setImage(Image::imageNamed("icon_play.png"));
        recordBtn_->setImage(Image::imageNamed("icon_pause.png"), ControlStateSelected);
        recordBtn_->setImage(Image::imageNamed("icon_loading.png"), ControlStateHighlighted);
        // A row plays the first voice of its item; the disk check, the download and the playback
        // go by this id.
        recordUrl_ = post_.voices[0].resourceId;
        std::weak_ptr<ReferMeCell> weak = self();
        recordBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto cell = weak.lock()) cell->selfplayrecord(static_cast<Button&>(control));
        });
        box.addSubview(recordBtn_);
        t += n > 0 ? 35 : 60;
    }
    return t;
}

// The address travels in the hint and the text in the label under kLinkLabelTag, where
// toOpenWebWith reads them back. The icon and label take no touches, so the tap reaches the
// button. addLinks replaces the frame given here.
std::shared_ptr<Button> ReferMeCell::getLinksButtonWith(const PostLink& link) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({20, 0, 280, 40});
    button->setBackgroundColor(Color::clear());
    button->setAccessibilityHint(link.url);
    auto icon = std::make_shared<ImageView>(Rect(5, 10, 20, 20));
    icon->setImage(feedPicture("link.png"));
    icon->setUserInteractionEnabled(false);
    button->addSubview(icon);
    auto label = std::make_shared<Label>(Rect(30, 0, 240, 40));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(14));
    label->setNumberOfLines(0);
    label->setTag(kLinkLabelTag);
    label->setTextColor(Color::darkGray());
    label->setText(link.text);
    label->setUserInteractionEnabled(false);
    button->addSubview(label);
    std::weak_ptr<ReferMeCell> weak = self();
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto cell = weak.lock()) cell->toOpenWebWith(static_cast<Button&>(control));
    });
    return button;
}

// While loading, the button is disabled so that a second tap starts no second download. Playing
// enables it again for the tap that stops the voice, and a state other than these two shows it
// stopped. A row without a voice ignores the call.
void ReferMeCell::changeState(int state) {
    if (!recordBtn_) return;
    if (state == kVoiceLoading) {
        recordBtn_->setEnabled(false);
    } else if (state == kVoicePlaying) {
        recordBtn_->setEnabled(true);
        recordBtn_->setSelected(true);
    } else {
        recordBtn_->setSelected(false);
        recordBtn_->setEnabled(true);
    }
}

void ReferMeCell::praiseBtnClicked(Button& button) {
    if (auto list = delegate()) list->sendPraiseWith(button);
}

void ReferMeCell::toOpenWebWith(Button& button) {
    auto label = std::dynamic_pointer_cast<Label>(button.viewWithTag(kLinkLabelTag));
    if (auto list = delegate()) list->sendLinkWith(button.accessibilityHint(), label ? label->text() : std::string());
}

// A stored voice toggles: the button is flipped first, and its new state decides between playing
// (the id) and stopping (no id). A voice not on disk is requested from the list, which redraws the
// row as loading.
void ReferMeCell::selfplayrecord(Button& button) {
    auto list = delegate();
    if (!list || !post::isPlainName(recordUrl_)) return;
    if (post::hasStoredVoice(recordUrl_)) {
        button.setSelected(!button.isSelected());
        button.setEnabled(true);
        list->playRecord(button.isSelected() ? std::optional<std::string>(recordUrl_) : std::nullopt, nowIndex_);
    } else {
        list->toDownLoadAudioWith(recordUrl_, nowIndex_);
    }
}

void ReferMeCell::tapImage(GestureRecognizer& recognizer) {
    auto list = delegate();
    if (list && recognizer.view()) list->showImage(post_.pictures, recognizer.view()->tag());
}

void ReferMeCell::clickHeadBtn() {
    if (auto list = delegate()) list->chooseNamed(post_.author.withoutRole());
}

void ReferMeCell::toShowAttachmentsImage(const std::shared_ptr<ImageView>& tile) {
    // The tile's tag is checked against the present item, which may have fewer pictures than the
    // one the tile was made for.
    const int at = tile->tag();
    if (at < 0 || at >= int(post_.pictures.size())) return;
    postpictures::showFreshCache(*tile, postpictures::pictureCacheFile(post_.pictures[size_t(at)].id));
}

void ReferMeCell::toGetAttachmentsImage(const std::shared_ptr<ImageView>& tile) {
    const int at = tile->tag();
    if (at < 0 || at >= int(post_.pictures.size())) return;
    const std::string& id = post_.pictures[size_t(at)].id;
    // The id names the cache file: only a plain name is fetched.
    if (!post::isPlainName(id)) return;
    postpictures::startPictureLoad({tile, {postpictures::serviceThumbnail(id, false)}, postpictures::pictureCacheFile(id)});
}

void ReferMeCell::toGetBigAttachmentsImage(const std::shared_ptr<ImageView>& tile) {
    const int at = tile->tag();
    if (at < 0 || at >= int(post_.pictures.size())) return;
    const std::string& id = post_.pictures[size_t(at)].id;
    if (!post::isPlainName(id)) return;
    postpictures::startPictureLoad({tile, {postpictures::serviceThumbnail(id, true)}, postpictures::pictureCacheFile(id)});
}
