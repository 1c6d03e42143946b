/*
 * Builds one row of a personal timeline from a post and sends the taps on it to a delegate.
 * setData runs a single downward pass: a running y goes through the text, the vote, lesson,
 * activity and share panels and then the attachments, and the final y becomes the cell's height. A
 * shown share draws the post's pictures, voice, files and links inside its own box, so the row
 * itself skips them. Thumbnails arrive later through a background queue, a disk cache and a small
 * main-thread memo. Buttons carry their ids in accessibility texts, which the tap handlers read
 * back.
 */
#include "me/MVTTimeSpaceCell.h"

#include "me/MVTTimeWork.h"

#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"
#include "parts/FileButton.h"
#include "parts/VoiceBubble.h"

#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlRequest.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <type_traits>

using namespace platform;

namespace {

const Color kLabelGrey = Color::white(0.467);
const Color kCaptionGrey = Color::white(0.667);
const Color kPanelBackground = Color::white(0.95, 0.8);
const Color kBlockBackground = Color::white(0.8, 0.8);
const Color kPlaceholder = Color::white(0.949);
const Color kHairline = Color::rgb255(225, 225, 225);
const Color kTimeline = Color::rgb255(220, 220, 220);
const Color kVoiceGreen = Color::rgb255(54, 101, 53);
const Color kModeGrey = Color::rgb255(172, 178, 168);
const Color kAnswerGrey = Color::white(0.333);
const Color kChosenBlue = Color::rgba(0.38, 0.78, 0.976);
// Upper bound in bytes (8 MiB, 8388608) handed to the thumbnail download.
constexpr std::size_t kThumbnailByteLimit = 8u * 1024 * 1024;

// The light card behind a post: from 2 points left of the content to 5 points short of
// the content width, where the lines of the panels on it end too.
Rect postCard(double left, double contentWidth, double top, double height) {
    return {left - 2, top, contentWidth - 5, height};
}

// The card's right edge seen from a panel at the content's left edge: where the panels'
// lines end.
double cardEdgeInPanel(double contentWidth) {
    // The left offset cancels out, so the result is contentWidth - 7 for whatever kLeft is. On a
    // 375-point screen the content is 303 wide and the panels' lines end at 296.
    return postCard(MVTTimeSpaceCell::kLeft, contentWidth, 0, 0).maxX() - MVTTimeSpaceCell::kLeft;
}

// One source shared by every cell, built on first use. It is empty until setRandomSource fills it,
// and getRandomNumLimit tests for that.
std::function<int(int)>& randomSource() {
    static std::function<int(int)> source;
    return source;
}

std::shared_ptr<Label> spaceLabel(const Rect& frame, const Font& font, const Color& color, const std::string& text,
                                  int lines = 1) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setText(text);
    return label;
}

// A label of any number of lines as high as its text needs within its width.
std::shared_ptr<Label> fittedLabel(const Rect& frame, const Font& font, const Color& color, const std::string& text) {
    auto label = spaceLabel(frame, font, color, text, 0);
    // The given height is a placeholder: a limit of 1e6 leaves the width as the sole constraint.
    // The given width is kept even when the text turns out narrower, so borders of stacked labels
    // line up.
    const Size fit = label->sizeThatFits({frame.width(), 1e6});
    label->setFrame({frame.x(), frame.y(), frame.width(), fit.height});
    return label;
}

void hairline(View& view) {
    view.setCornerRadius(2);
    view.setBorderWidth(0.5);
    view.setBorderColor(kHairline);
    view.setClipsToBounds(true);
}

// The timeline's options of the HTML text view.
HtmlTextOptions timelineTextOptions(double sizeMultiplier) {
    HtmlTextOptions options = postTextOptions(sizeMultiplier, 1.1);
    options.maxImageWidth = 20;
    options.maxImageHeight = 20;
    return options;
}

// The service's honor pictures are shown from the application's own copies.
std::string replaceHonorPictures(const std::string& text) {
    static const std::regex honor(
        R"re(<img src="http://[\w.:]*[/\w]*/static/images/honor/honor_(\w*).gif" class="honor-icon"/>)re");
    // Just image tags of exactly this shape match, and other markup passes through unchanged. A
    // picture named honor_3.gif on the service becomes the local honor_3.gif at 32 by 32.
    return std::regex_replace(text, honor, "<img style=\"vertical-align:text-bottom;\" src='honor_$1.gif' width=32 height=32/>");
}

// The post's text as markup: "..." after a text the service cut, emoticons, honor
// pictures and "</br>" lines.
std::string timelineMarkup(const std::string& content, bool cut, bool servicePictures) {
    post::TextConversion conversion;
    conversion.servicePictures = servicePictures;
    // The dots are added before the conversion, so they go through the same steps as the text.
    // Honor pictures are swapped first as well, so convertText already meets the local names.
    std::string text = cut ? content + "..." : content;
    return post::convertText(replaceHonorPictures(text), Json::object(), conversion);
}

std::shared_ptr<HtmlTextView> timelineText(const Rect& frame, int tag) {
    auto view = std::make_shared<HtmlTextView>(frame);
    // The tag is how addPictureBlock finds this text again, to narrow it and set it beside the
    // pictures.
    view->setTag(tag);
    view->setBackgroundColor(Color::clear());
    view->setUserInteractionEnabled(false);
    return view;
}

// The id becomes part of a file name here, so callers must have checked it with isPlainName first.
std::string thumbnailFile(const std::string& id) { return MVTPublicMethod::getPathByFileName("account_" + id, "png"); }

// Thumbnails decoded from their files, kept on the main thread: a row is built once to be
// measured and again to be shown, and a page scrolled back shows its pictures at once
// instead of decoding them again. A rewritten file is decoded anew.
struct SpaceThumbnailMemo {
    std::string file;
    std::filesystem::file_time_type written;
    ImageRef image;
};
// Limit on decoded pictures held in memory. Entries leave in the order they were added; a lookup
// does not renew an entry's place.
constexpr std::size_t kSpaceThumbnailMemoSize = 60;
std::deque<SpaceThumbnailMemo>& spaceThumbnailMemo() {
    static std::deque<SpaceThumbnailMemo> memo;
    return memo;
}
std::filesystem::file_time_type spaceThumbnailWritten(const std::string& file) {
    std::error_code error;
    // The error_code overload does not throw: a file that cannot be read yields the minimum time
    // instead.
    return std::filesystem::last_write_time(file, error);
}
ImageRef rememberedSpaceThumbnail(const std::string& file, std::filesystem::file_time_type written) {
    // The file name finds the entry and the write time decides whether it still counts. A
    // differing time returns null, which makes the caller decode the file again.
    for (const auto& entry : spaceThumbnailMemo())
        if (entry.file == file) return entry.written == written ? entry.image : nullptr;
    return nullptr;
}
void rememberSpaceThumbnail(const std::string& file, std::filesystem::file_time_type written, ImageRef image) {
    auto& memo = spaceThumbnailMemo();
    // Keeps one entry per file. The lookup stops at the first entry with a matching name, so an
    // older one left in front would hide the new picture.
    std::erase_if(memo, [&](const SpaceThumbnailMemo& entry) { return entry.file == file; });
    memo.push_back({file, written, std::move(image)});
    while (memo.size() > kSpaceThumbnailMemoSize) memo.pop_front();
}

}  // namespace

// Replaces the source of random numbers for all cells; passing an empty function brings back the
// built-in engine.
void MVTTimeSpaceCell::setRandomSource(std::function<int(int)> source) { randomSource() = std::move(source); }

int MVTTimeSpaceCell::getRandomNumLimit(int n) {
    // Both paths below need n to be at least 1: with 0 the upper bound would be -1, which neither
    // clamp nor the distribution accepts.
    if (n <= 0) return 0;
    // A supplied source may return anything, since the result is forced into 0 to n - 1. With n =
    // 5 an answer of 7 becomes 4, so it can index an array of n entries.
    if (randomSource()) return std::clamp(randomSource()(n), 0, n - 1);
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

std::shared_ptr<MVTTimeSpaceCell> MVTTimeSpaceCell::make(const Post& post, const std::optional<std::string>& nextDateline,
                                                         int row, std::weak_ptr<MVTTimeSpaceCellDelegate> delegate) {
    // The cell must be owned by a shared_ptr before setData runs, because the builders called from
    // there use shared_from_this for their tap handlers.
    auto cell = std::make_shared<MVTTimeSpaceCell>();
    cell->initWithStyle(TableViewCellStyle::Default, "aCell");
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->nowIndex_ = row;
    cell->delegate_ = std::move(delegate);
    cell->setData(post, nextDateline);
    return cell;
}

// Screen width less 72 points: 303 on a 375-point screen. The panels, texts and buttons take their
// widths from this or from the screen, not from the cell's own frame.
double MVTTimeSpaceCell::contentWidth() const { return Screen::mainScreen().bounds().width() - 72; }

void MVTTimeSpaceCell::setData(const Post& post, const std::optional<std::string>& nextDateline) {
    auto content = contentView();
    content->removeAllSubviews();
    post_ = post;
    // Derived from the cell's own copy of the post, so the copy has to be made first.
    blocks_ = PostBlocks::of(post_);
    isShare_ = false;
    imageArray_.clear();
    dateText_.clear();
    const double W = Screen::mainScreen().bounds().width(), L = kLeft, C = contentWidth();
    timeStr_ = post_.time;

    double T = 0;
    // The date column is drawn when there is no neighbouring time to compare with, or when the two
    // times format to different dates. Such a row starts its card 30 points lower; rows of the
    // same date start at 0.
    if (!nextDateline || MVTTimeWork::dateFormate(post_.time) != MVTTimeWork::dateFormate(*nextDateline)) {
        drawTimeLabelWithOffsetY(28);
        T = 30;
    }
    double y = T + 4;
    // addPostText returns the bottom of the text, or y unchanged if there is none. The 10-point
    // gap after it is added in both cases.
    y = addPostText(y);
    y += 10;
    // The panel builders take their top edge and return a view whose frame already has its final
    // height; that height moves y on. A new panel has to set its frame before it returns, or the
    // parts below will overlap it.
    if (blocks_.vote) {
        auto panel = showVoteWithDic(*blocks_.vote, post_.title, y);
        content->addSubview(panel);
        y += panel->frame().height() + 10;
    }
    if (blocks_.lesson) {
        auto panel = showLessonWithDic(*blocks_.lesson, y);
        content->addSubview(panel);
        y += panel->frame().height();
    }
    if (blocks_.activity) {
        auto panel = showActiveWithDic(*blocks_.activity, y);
        content->addSubview(panel);
        y += panel->frame().height() + 10;
    }
    if (blocks_.share) {
        if (blocks_.share->shown) {
            // Must be set before the box is built: the file and link builders read it to choose
            // the narrower label. It also turns off the attachment section below, since the box
            // draws the same pictures, voice, files and links itself.
            isShare_ = true;
            auto box = showShareWithDic(*blocks_.share, y + 2);
            content->addSubview(box);
            y += box->frame().height() + 15;
        } else {
            // For a share that is no longer shown, a one-line notice stands in for the box.
            // isShare_ stays false, so attachments held by the post itself are still drawn
            // underneath.
            auto gone = spaceLabel({L, y + 2, C - 8, 30}, Font::systemFontOfSize(12), Color::darkGray(),
                                   localized("转发的内容已删除"));
            gone->setBackgroundColor(Color::whiteColor());
            content->addSubview(gone);
            y += 45;
        }
    }
    y += 5;
    if (!isShare_) {
        if (!post_.pictures.empty()) {
            // The block moves up beside the text, so the text's height is taken back before the
            // block's 80 points are added. With T = 0 and a text 120 high, y arrives as 139, the
            // block sits at 19 and y leaves as 99. Without text, y arrives as 19 and also leaves
            // as 99.
            y -= addPictureBlock(*content, post_.pictures, L + 2, y, kTextTag);
            y += 80;
        }
        if (!post_.voices.empty()) {
            // A row has one set of voice members, so the first voice is the one that gets a
            // button.
            addVoiceButton(*content, post_.voices.front(), L + 2, y);
            y += 35;
        }
        if (!post_.files.empty()) {
            y += 5;
            for (const auto& file : post_.files) {
                auto button = getAttachsButtonWith(file);
                // Replaces the provisional frame set by the builder. Each entry takes 55 points:
                // 40 for the button and 15 of space.
                button->setFrame({L + 2, y, C - 10, 40});
                hairline(*button);
                content->addSubview(button);
                y += 55;
            }
        }
        if (!blocks_.links.empty()) {
            y += 5;
            for (const auto& link : blocks_.links) {
                auto button = getLinksButtonWith(link);
                button->setFrame({L + 2, y, C - 10, 40});
                hairline(*button);
                content->addSubview(button);
                y += 55;
            }
        }
    }
    // The card can be sized only now that y is final. It goes in at index 0, behind the content,
    // and runs 4 points past the row's bottom edge.
    auto panel = std::make_shared<View>(postCard(L, C, T, y - T + 4));
    panel->setBackgroundColor(kPanelBackground);
    content->insertSubview(panel, 0);
    auto views = spaceLabel({W - 70, y - 15, 60, 15}, Font::systemFontOfSize(12), kCaptionGrey,
                            post::fill(localized("浏览:%d"), {std::to_string(blocks_.viewCount)}));
    views->setTextAlignment(TextAlignment::Right);
    content->addSubview(views);
    // This sets the row's height from the finished layout. Anything added below y after this point
    // would lie outside the cell.
    setFrame({0, 0, W, y});
    auto line = std::make_shared<View>(Rect(50, 0, 1, y));
    line->setBackgroundColor(kTimeline);
    // Also inserted at index 0, and after the card, so the timeline ends up behind the card and
    // everything else.
    content->insertSubview(line, 0);
}

void MVTTimeSpaceCell::drawTimeLabelWithOffsetY(double y) {
    static const Color kDots[] = {Color::rgb255(179, 223, 86), Color::rgb255(55, 224, 218), Color::rgb255(79, 193, 233),
                                  Color::rgb255(255, 206, 84), Color::rgb255(252, 110, 81)};
    dateText_ = MVTTimeWork::columnText(post_.time);
    contentView()->addSubview(spaceLabel({5, y, 40, 30}, Font::systemFontOfSize(12), kLabelGrey, dateText_));
    // Centred on x = 50.5, the middle of the 1-point timeline at x = 50. The dot's height is fixed
    // at a centre of 44, so the y argument moves the date label but not the dot.
    dot_ = std::make_shared<View>(Rect(50.5 - 7, 44 - 7, 14, 14));
    dot_->setCornerRadius(7);
    dot_->setBorderWidth(1);
    dot_->setBorderColor(Color::whiteColor());
    dot_->setClipsToBounds(true);
    // The argument has to equal the number of colours in kDots. The colour is drawn anew on each
    // build, so a row built twice may show two different colours.
    dot_->setBackgroundColor(kDots[getRandomNumLimit(5)]);
    contentView()->addSubview(dot_);
}

double MVTTimeSpaceCell::addPostText(double y) {
    if (post_.content.empty()) return y;
    const double C = contentWidth();
    auto view = timelineText({kLeft + 2, y, C - 4, 40}, kTextTag);
    view->setHtml(timelineMarkup(post_.content, blocks_.cut, false), timelineTextOptions(1.2));
    // The first frame's height of 40 is provisional; the real height is measured for the same
    // width the view keeps. A text that measures nothing does not move y.
    const double height = view->contentHeightForWidth(C - 4);
    contentView()->addSubview(view);
    if (height <= 0) return y;
    view->setFrame({kLeft + 2, y, C - 4, height});
    return y + height;
}

double MVTTimeSpaceCell::addPictureBlock(View& parent, const std::vector<Attachment>& pictures, double x, double y,
                                         int textTag) {
    // Filled before any thumbnail is made: toShowAttachmentsImage uses a thumbnail's tag as an
    // index into this array, and tapImage hands the array to the delegate.
    imageArray_ = pictures;
    double back = 0;
    const bool inShare = textTag == kShareTextTag;
    if (auto text = parent.viewWithTag(textTag)) {
        // The caller has already counted this height into y, so it is returned for the caller to
        // subtract. It stays 0 when the parent holds no such text.
        back = text->frame().height();
        const double top = y - back;
        const Rect was = text->frame();
        const double left = inShare ? 65 : kLeft + 65;
        // The text keeps its right edge and gives up room on the left for the 60-point block. In a
        // share on a 375-point screen it goes from x = 5, width 289, to x = 65, width 229, so the
        // right edge stays at 294. Its height becomes that of the block.
        text->setFrame({left, top, was.x() + was.width() - left, 60});
        y = top;
    }
    const std::size_t count = pictures.size();
    if (count >= 2) {
        // Counts all pictures, including those beyond the four that get a thumbnail. The caption
        // ends 80 points below the block's top, which is the height callers reserve.
        parent.addSubview(spaceLabel({inShare ? 5 : kLeft, y + 65, 50, 15}, Font::systemFontOfSize(12), kCaptionGrey,
                                     post::fill(localized("共%d张"), {std::to_string(count)})));
    }
    auto block = Button::buttonWithType(ButtonType::Custom);
    block->setFrame({x, y, 60, 60});
    block->setBackgroundColor(kBlockBackground);
    // The cell owns the button and the button owns its handler, so a strong pointer here would
    // form a cycle and the cell would never be freed. The other tap handlers follow the same rule.
    std::weak_ptr<MVTTimeSpaceCell> weak = std::static_pointer_cast<MVTTimeSpaceCell>(shared_from_this());
    block->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->tapImage();
    });
    std::vector<Rect> frames;
    // The frames' order is the pictures' order. Three pictures give a tall one on the left and two
    // stacked on the right; four or more fill the left column from top to bottom, then the right
    // one.
    if (count == 1) frames = {{0, 0, 60, 60}};
    else if (count == 2) frames = {{0, 0, 28, 60}, {32, 0, 28, 60}};
    else if (count == 3) frames = {{0, 0, 28, 60}, {32, 0, 28, 28}, {32, 32, 28, 28}};
    else frames = {{0, 0, 28, 28}, {0, 32, 28, 28}, {32, 0, 28, 28}, {32, 32, 28, 28}};
    for (std::size_t i = 0; i < frames.size() && i < count; ++i) {
        auto thumb = std::make_shared<ImageView>(frames[i]);
        thumb->setTag(int(i));
        thumb->setUserInteractionEnabled(false);
        const std::string& id = pictures[i].id;
        const long long mood = integerValue(id);
        // Ids 51 to 59 name built-in pictures: 53 shows feeling_3 and needs no download. The
        // comparison with the number's own text keeps an id such as 053 from passing as one of
        // them.
        if (mood >= 51 && mood <= 59 && id == std::to_string(mood)) {
            thumb->setContentMode(ContentMode::ScaleAspectFit);
            thumb->setBackgroundColor(Color::whiteColor());
            thumb->setImage(feedPicture("feeling_" + std::to_string(mood - 50)));
        } else {
            thumb->setContentMode(ContentMode::ScaleAspectFill);
            thumb->setClipsToBounds(true);
            thumb->setBackgroundColor(kPlaceholder);
            toShowAttachmentsImage(thumb, count == 1);
        }
        block->addSubview(thumb);
    }
    parent.addSubview(block);
    return back;
}

void MVTTimeSpaceCell::toShowAttachmentsImage(const std::shared_ptr<ImageView>& view, bool big) {
    // The tag must be a valid index into imageArray_, so the array has to be set before this call.
    // A tag out of range leaves the view as it is.
    if (!view || view->tag() < 0 || view->tag() >= int(imageArray_.size())) return;
    // Copied out here, so a later change of imageArray_ does not affect a load already under way.
    const std::string id = imageArray_[std::size_t(view->tag())].id;
    // The id names the cache file: anything but a plain name is not fetched.
    if (!post::isPlainName(id)) return;
    const std::string file = thumbnailFile(id);
    if (MVTPublicMethod::fileExistsAtPath(file) && MVTPublicMethod::isNewmodify(file)) {
        // Read before decoding. If the file is rewritten in the meantime, the memo holds the older
        // time, and the next lookup misses and decodes the new content.
        const auto written = spaceThumbnailWritten(file);
        if (auto image = rememberedSpaceThumbnail(file, written)) {
            view->setImage(image);
            return;
        }
        // Decoding waits on the background queue, never on the page being laid out.
        dispatchBackground([view, file, written] {
            // The handlers hold the image view but not the cell, so a picture that arrives after
            // the row is gone is set on a view nobody shows, which does no harm. The file is read
            // and decoded here, while the memo and the view are touched back on the main thread.
            auto bytes = readFile(file);
            ImageRef image = bytes && !bytes->empty() ? Image::imageWithData(*bytes) : nullptr;
            dispatchMain([view, file, written, image] {
                if (!image) return;
                rememberSpaceThumbnail(file, written, image);
                view->setImage(image);
            });
        });
        return;
    }
    const std::string url = ServiceAddress::resourceThumbnailUrl(id, big ? "big" : "m", shell::getTokenWith(id));
    dispatchBackground([view, url, file] {
        // Runs when the cached file is absent or isNewmodify turns it down. The byte limit and the
        // cache path go along with the request.
        const auto fetched = download::fetchPicture(UrlRequest(url), kThumbnailByteLimit, file);
        const ImageRef image = fetched.image;
        // A picture that was fetched but not stored is still shown. It is not remembered, because
        // there is no file whose write time could vouch for it later.
        const bool kept = image && fetched.outcome == download::Outcome::Stored;
        const auto written = kept ? spaceThumbnailWritten(file) : std::filesystem::file_time_type{};
        dispatchMain([view, image, file, kept, written] {
            // Without a picture the view keeps the background it was given, and the next build of
            // the row tries again.
            if (!image) return;
            if (kept) rememberSpaceThumbnail(file, written, image);
            view->setImage(image);
        });
    });
}

void MVTTimeSpaceCell::addVoiceButton(View& parent, const Attachment& voice, double x, double y) {
    auto bubble = VoiceBubble::make(voice, x, y, kRecordButtonTag);
    // These members describe one bubble per cell; selfplayrecord relies on them, so a second call
    // would redirect taps on the first bubble to the second one's voice.
    recordBtn_ = bubble.button;
    recordPlayView_ = bubble.speaker;
    recordUrl_ = voice.resourceId;
    std::weak_ptr<MVTTimeSpaceCell> weak = std::static_pointer_cast<MVTTimeSpaceCell>(shared_from_this());
    recordBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->selfplayrecord(static_cast<Button&>(control));
    });
    parent.addSubview(recordBtn_);
}

std::shared_ptr<Button> MVTTimeSpaceCell::getAttachsButtonWith(const Attachment& attachment) {
    const double W = Screen::mainScreen().bounds().width();
    // The label inside is narrower in a share: 255 points against 295 on a 375-point screen.
    // isShare_ must therefore be settled before this is called.
    auto button = makeFileButton(attachment, isShare_ ? W - 120 : W - 80, kControlLabelTag);
    button->setFrame({20, 0, W - 40, 40});
    std::weak_ptr<MVTTimeSpaceCell> weak = std::static_pointer_cast<MVTTimeSpaceCell>(shared_from_this());
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toDownLoadAttachWith(static_cast<Button&>(control));
    });
    return button;
}

std::shared_ptr<Button> MVTTimeSpaceCell::getLinksButtonWith(const PostLink& link) {
    const double W = Screen::mainScreen().bounds().width();
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({kLeft + 2, 0, contentWidth() - 4, 40});
    button->setBackgroundColor(Color::clear());
    // The button itself carries the address in its hint and the caption in its tagged label;
    // toOpenWebWith reads both back on a tap.
    button->setAccessibilityHint(link.url);
    std::weak_ptr<MVTTimeSpaceCell> weak = std::static_pointer_cast<MVTTimeSpaceCell>(shared_from_this());
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toOpenWebWith(static_cast<Button&>(control));
    });
    auto icon = std::make_shared<ImageView>(Rect(5, 10, 20, 20));
    icon->setImage(feedPicture("link.png"));
    button->addSubview(icon);
    auto label = spaceLabel({30, 0, isShare_ ? W - 120 : W - 80, 40}, Font::systemFontOfSize(14), kLabelGrey,
                            link.text, 0);
    label->setTag(kControlLabelTag);
    button->addSubview(label);
    return button;
}

// ---- Taps

void MVTTimeSpaceCell::tapImage() {
    // The whole block is one button and its thumbnails take no touches, so the viewer opens at the
    // first picture wherever the tap lands.
    if (auto d = delegate()) d->showImage(imageArray_, 0);
}

void MVTTimeSpaceCell::selfplayrecord(Button& button) {
    auto d = delegate();
    if (!d) return;
    // The bubble decides what a tap means. Play sends the voice's id, Stop sends no id at all, and
    // Fetch asks the delegate to download the voice first. With no delegate the bubble is not
    // consulted.
    switch (VoiceBubble::tap(button, *recordPlayView_, recordUrl_)) {
        case VoiceBubble::Tap::Play: d->playRecord(recordUrl_, nowIndex_); break;
        case VoiceBubble::Tap::Stop: d->playRecord(std::nullopt, nowIndex_); break;
        case VoiceBubble::Tap::Fetch: d->toDownLoadAudioWith(recordUrl_, nowIndex_); break;
    }
}

void MVTTimeSpaceCell::toDownLoadAttachWith(Button& file) {
    if (auto d = delegate()) d->toDownLoadAttachWith(file.accessibilityHint(), file.titleForState(ControlStateNormal), file.accessibilityLabel());
}

void MVTTimeSpaceCell::toOpenWebWith(Button& link) {
    auto label = std::dynamic_pointer_cast<Label>(link.viewWithTag(kControlLabelTag));
    if (auto d = delegate()) d->sendLinkWith(link.accessibilityHint(), label ? label->text() : std::string());
}

// ---- Panels

std::shared_ptr<View> MVTTimeSpaceCell::showVoteWithDic(const PostVote& vote, const std::string& title, double y) {
    const double L = kLeft, C = contentWidth();
    auto panel = std::make_shared<View>(Rect(L, y, C - 2, 100));
    panel->setBackgroundColor(Color::clear());
    const Font bold12 = Font::boldSystemFontOfSize(12), bold14 = Font::boldSystemFontOfSize(14);
    // The heights of the title and the question are measured first, since everything below hangs
    // on them. The title is measured at size 14 but drawn at 12, so changing the drawn size alone
    // does not move the question.
    const double h1 = TextMeasure::sizeWithFont(title, bold14, {C - 14, 200}, LineBreakMode::CharWrap).height;
    panel->addSubview(spaceLabel({5, 2, C - 14, h1}, bold12, kLabelGrey, title, 0));
    // Positions are rounded down to whole points. With h1 = 17.6 and h2 = 14.4 the question starts
    // at 24 and the first answer at 43.
    const double y1 = std::floor(h1 + 7);
    const std::string& question = vote.title;
    const double h2 = TextMeasure::sizeWithFont(question, bold12, {C - 14, 200}, LineBreakMode::CharWrap).height;
    panel->addSubview(spaceLabel({5, y1, C - 14, h2}, bold12, kLabelGrey, question, 0));
    double r = std::floor(y1 + h2 + 5);
    // References into the post and the vote, good for the length of this call. The handlers must
    // not capture them; they read the ids from the button's accessibility texts.
    const std::string &postId = post_.id, &voteId = vote.id;
    std::weak_ptr<MVTTimeSpaceCell> weak = std::static_pointer_cast<MVTTimeSpaceCell>(shared_from_this());
    const Font font12 = Font::systemFontOfSize(12);

    if (vote.showResult) {
        const double total = vote.count;
        int number = 1;
        for (const auto& answer : vote.answers) {
            const double count = answer.count;
            std::string text;
            if (count == 0) {
                text = post::fill(" %d. %@ %@票", {std::to_string(number), answer.title, answer.countText});
            } else {
                // A total of 0 (a reply that contradicts itself) shows no share at all.
                char share[32];
                // Each share is rounded by itself, so the column need not add up to 100: three
                // answers with one vote each show 33% three times.
                std::snprintf(share, sizeof share, "%.0f%%", total > 0 ? count / total * 100 : 0.0);
                text = post::fill(" %d. %@ %@ %@票", {std::to_string(number), answer.title, share, answer.countText});
            }
            auto line = fittedLabel({5, r, C - 14, 20}, font12, kLabelGrey, text);
            line->setBorderWidth(0.5);
            line->setBorderColor(kHairline);
            panel->addSubview(line);
            r = std::floor(r + line->frame().height() + 5);
            ++number;
        }
        const std::string totalText = post::fill(" 总票数: %@票 ", {vote.countText});
        auto totalLabel = spaceLabel({5, r, TextMeasure::sizeWithFont(totalText, font12).width, 20}, font12, kModeGrey,
                                     totalText);
        totalLabel->setBorderWidth(0.5);
        totalLabel->setBorderColor(kHairline);
        panel->addSubview(totalLabel);
        const std::string refreshTitle = localized("刷新");
        const double w2 = TextMeasure::sizeWithFont(refreshTitle, bold14).width;
        auto refresh = Button::buttonWithType(ButtonType::Custom);
        // The button widens evenly with its translated title: its centre stays at C - 40 whatever
        // w2 is.
        refresh->setFrame({C - 50 - w2 / 2, r, w2 + 20, 20});
        refresh->setBackgroundColor(Color::clear());
        refresh->setTitle(refreshTitle);
        refresh->setTitleColor(kVoiceGreen);
        refresh->titleLabel()->setFont(bold12);
        hairline(*refresh);
        refresh->setAccessibilityLabel(postId);
        refresh->setAccessibilityHint(voteId);
        refresh->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toRefashVote(static_cast<Button&>(control));
        });
        panel->addSubview(refresh);
    } else {
        // Kept for the tap handlers: toSelectVote and toSendVote both go by this limit. Anything
        // below 2, including 0, is treated as a single choice.
        limitVoter_ = vote.answerLimit;
        const bool single = limitVoter_ < 2;
        // The choices and the send button end at the card's edge, as the results' lines do.
        const double right = cardEdgeInPanel(C);
        const double choiceWidth = right - 5;
        const std::string mode = single ? localized("  单选  ")
                                        : post::fill(localized("  多选 %d项  "), {std::to_string(limitVoter_)});
        for (const auto& answer : vote.answers) {
            auto button = Button::buttonWithType(ButtonType::Custom);
            button->setFrame({5, r, choiceWidth, 20});
            button->setBackgroundColor(Color::clear());
            button->setAccessibilityHint(answer.id);
            button->setImage(feedPicture(single ? "un_one.png" : "un_more.png"));
            button->setImage(feedPicture(single ? "un_one_h.png" : "un_more_h.png"), ControlStateHighlighted);
            button->setImage(feedPicture(single ? "did_one.png" : "did_more.png"), ControlStateSelected);
            button->setImageEdgeInsets({5, 15, 5, 233});
            hairline(*button);
            // The text is capped at 220 points and gives way on narrow screens: a 320-point screen
            // makes the choice 236 wide and leaves 216.
            auto text = spaceLabel({20, 0, std::min(220.0, choiceWidth - 20), 20}, Font::systemFontOfSize(14), kAnswerGrey,
                                   answer.title, 0);
            text->setTag(kControlLabelTag);
            button->addSubview(text);
            button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
                if (auto self = weak.lock()) self->toSelectVote(static_cast<Button&>(control));
            });
            panel->addSubview(button);
            // Kept so that a single choice can clear the other buttons when a new one is picked.
            selectVoteArr_.push_back(button);
            r += 25;
        }
        // The new buttons start unselected, so the list of chosen ids has to start empty too.
        voteArr_.clear();
        auto modeLabel = spaceLabel({5, r, TextMeasure::sizeWithFont(mode, font12).width, 20}, font12, kModeGrey, mode);
        modeLabel->setBorderWidth(0.5);
        modeLabel->setBorderColor(kHairline);
        panel->addSubview(modeLabel);
        voteBtn_ = Button::buttonWithType(ButtonType::Custom);
        voteBtn_->setFrame({right - 45, r, 45, 20});
        voteBtn_->setBackgroundColor(Color::clear());
        voteBtn_->setTitle(localized("投票"));
        voteBtn_->setTitleColor(kVoiceGreen);
        voteBtn_->titleLabel()->setFont(bold12);
        hairline(*voteBtn_);
        voteBtn_->setAccessibilityLabel(postId);
        voteBtn_->setAccessibilityHint(voteId);
        voteBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toSendVote(static_cast<Button&>(control));
        });
        panel->addSubview(voteBtn_);
    }
    panel->setFrame({L, y, C - 2, r + 27});
    return panel;
}

void MVTTimeSpaceCell::toSelectVote(Button& answer) {
    const std::string id = answer.accessibilityHint();
    // Changes the button's state and its text colour together, so the two cannot drift apart.
    auto paint = [](Button& button, bool chosen) {
        button.setSelected(chosen);
        if (auto text = std::dynamic_pointer_cast<Label>(button.viewWithTag(kControlLabelTag)))
            text->setTextColor(chosen ? kChosenBlue : kAnswerGrey);
    };
    // Tapping a chosen answer withdraws it, in single and multiple votes alike. This comes before
    // the limit check, so a choice can be undone when the limit is reached.
    if (answer.isSelected()) {
        voteArr_.erase(std::remove(voteArr_.begin(), voteArr_.end(), id), voteArr_.end());
        paint(answer, false);
        return;
    }
    if (limitVoter_ < 2) {
        // A single choice replaces the previous one: the list is emptied and every button
        // repainted, then the tapped answer is added below.
        voteArr_.clear();
        for (auto& button : selectVoteArr_) paint(*button, false);
    } else if (int(voteArr_.size()) >= limitVoter_) {
        // At the limit a further tap changes nothing but shows this notice. With a limit of 2 and
        // A and B chosen, C is refused until A or B is tapped off.
        AlertView::make(localized("最多选择") + " " + std::to_string(limitVoter_) + " " + localized("项"), "", {},
                        localized("知道了"))
            ->show();
        return;
    }
    voteArr_.push_back(id);
    paint(answer, true);
}

void MVTTimeSpaceCell::toSendVote(Button& send) {
    // A vote that asks for no answer (a limit of 0 or none) cannot be sent: nothing would
    // be chosen to send. It asks for one answer instead.
    const int needed = std::max(limitVoter_, 1);
    // The count must match exactly; fewer than the limit is not accepted either. With a limit of
    // 3, two chosen answers bring up the notice and nothing is sent.
    if (int(voteArr_.size()) != needed) {
        AlertView::make(localized("需选择") + " " + std::to_string(needed) + " " + localized("项"), "", {},
                        localized("知道了"))
            ->show();
        return;
    }
    std::string ids;
    // Joins the ids in the order they were tapped, with commas between them: 7 and then 4 gives
    // 7,4.
    for (const auto& id : voteArr_) ids += (ids.empty() ? "" : ",") + id;
    if (auto d = delegate()) d->toSendVoteWith(send.accessibilityLabel(), send.accessibilityHint(), ids, nowIndex_);
}

void MVTTimeSpaceCell::toRefashVote(Button& refresh) {
    if (auto d = delegate()) d->toRefreshVoteWith(refresh.accessibilityLabel(), refresh.accessibilityHint(), nowIndex_);
}

std::shared_ptr<View> MVTTimeSpaceCell::showLessonWithDic(const LessonCard& lesson, double y) {
    const double C = contentWidth();
    auto panel = std::make_shared<View>(Rect(kLeft, y, C, 95));
    panel->setBackgroundColor(Color::clear());
    panel->setBorderWidth(0.5);
    panel->setBorderColor(kHairline);
    panel->addSubview(spaceLabel({5, 5, C - 10, 20}, Font::boldSystemFontOfSize(12), kLabelGrey,
                                 post::fill(localized("学科: %@  %@"), {lesson.courseName, lesson.lessonName})));
    // The order matters twice: the index picks both the cell of the grid and the icon file, so a
    // moved entry needs its icon renumbered. The pointers refer to the lesson passed in and are
    // used within this call.
    const std::pair<const char*, const std::string*> kItems[6] = {
        {"文档(%@)", &lesson.docCount},           {"图片(%@)", &lesson.picCount},
        {"音视频(%@)", &lesson.mediaCount},       {"作业(%@)", &lesson.homeworkCount},
        {"习题(%@)", &lesson.questionCount},      {"讨论(%@)", &lesson.discussCount}};
    for (int i = 0; i < 6; ++i) {
        // Three columns, two rows: item 4 lands at x = 102, top = 60. The second row ends at 85,
        // inside the panel's fixed height of 95.
        const double x = 102 * (i % 3), top = 30 * (i / 3) + 30;
        auto icon = std::make_shared<ImageView>(Rect(x + 5, top, 25, 25));
        icon->setBackgroundColor(Color::clear());
        icon->setImage(feedPicture("lesson0" + std::to_string(i) + ".tiff"));
        panel->addSubview(icon);
        auto label = spaceLabel({x + 30, top, 68, 25}, Font::systemFontOfSize(13), kAnswerGrey,
                                post::fill(localized(kItems[i].first), {*kItems[i].second}));
        label->setTextAlignment(TextAlignment::Center);
        panel->addSubview(label);
    }
    return panel;
}

std::shared_ptr<View> MVTTimeSpaceCell::showActiveWithDic(const ActivityCard& activity, double y) {
    const double C = contentWidth();
    auto panel = std::make_shared<View>(Rect(kLeft, y, C - 2, 100));
    panel->setBackgroundColor(Color::clear());
    const Font font14 = Font::systemFontOfSize(14);
    // f is the top of the next line. A field the activity lacks adds nothing, so the lines below
    // close up.
    double f = 5;
    // Every line ends at the card's edge: a title or place without a place to break fills
    // its lines to the label's, and wider labels ran them off the card and the screen.
    const double right = cardEdgeInPanel(C);
    if (activity.title) {
        auto title = fittedLabel({10, 5, right - 10, 20}, Font::systemFontOfSize(12), kLabelGrey, *activity.title);
        panel->addSubview(title);
        f = title->frame().height() + 5;
    }
    // The end is shown as a suffix of the start's line, so an activity with an end but no start
    // shows neither.
    const std::string end = activity.end ? post::fill(localized(" 至 %@"), {*activity.end}) : std::string();
    if (activity.start) {
        panel->addSubview(spaceLabel({10, f, right - 10, 20}, font14, Color::darkGray(),
                                     post::fill(localized("时间：%@%@"), {*activity.start, end}), 0));
        f += 20;
    }
    auto captioned = [&](const char* caption, const std::string& value, double width) {
        const std::string text = localized(caption);
        const double w = TextMeasure::sizeWithFont(text, font14).width;
        panel->addSubview(spaceLabel({10, f, w, 20}, font14, Color::darkGray(), text, 0));
        // The value begins where the caption ends and takes the smaller of the wanted width and
        // the room left. With a caption of 42 and an edge at 296 there are 244 points: a wanted
        // 252 is cut to 244, while 180 stays.
        auto valueLabel = fittedLabel({w + 10, f, std::min(width, right - w - 10), 20}, font14, Color::darkGray(), value);
        panel->addSubview(valueLabel);
        f += valueLabel->frame().height();
    };
    if (activity.location) captioned("地点：", *activity.location, 252);
    if (activity.organiser) {
        panel->addSubview(spaceLabel({10, f, right - 10, 20}, font14, Color::darkGray(),
                                     post::fill(localized("发起：%@"), {*activity.organiser}), 0));
        f += 20;
    }
    if (activity.description) captioned("简介：", *activity.description, 180);
    if (activity.coverId) {
        const std::string& cover = *activity.coverId;
        // Makes the cover the single entry, matching the tag of 0 set below. It must come before
        // toShowAttachmentsImage, which looks the id up here, and it is what tapImage passes on.
        imageArray_ = {Attachment::fromJson(Json{{"id", cover}, {"resModuleId", cover}})};
        auto view = std::make_shared<ImageView>(Rect(10, f, 200, 200));
        view->setBackgroundColor(Color::clear());
        view->setContentMode(ContentMode::ScaleAspectFill);
        view->setClipsToBounds(true);
        view->setUserInteractionEnabled(true);
        view->setAccessibilityHint(cover);
        view->setTag(0);
        std::weak_ptr<MVTTimeSpaceCell> weak = std::static_pointer_cast<MVTTimeSpaceCell>(shared_from_this());
        view->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->tapImage();
        }));
        toShowAttachmentsImage(view);
        panel->addSubview(view);
        f += 205;
    }
    panel->setFrame({kLeft, y, C - 2, f});
    return panel;
}

std::shared_ptr<View> MVTTimeSpaceCell::showShareWithDic(const SharedPost& share, double y) {
    const double W = Screen::mainScreen().bounds().width(), C = contentWidth();
    auto box = std::make_shared<View>(Rect(kLeft, y, C - 6, 100));
    box->setBackgroundColor(Color::whiteColor());
    // The reason replaces the whole box. Since isShare_ is already set, the row does not draw the
    // attachments either.
    if (share.reasonOnly) {
        box->addSubview(spaceLabel({5, 5, 245, 20}, Font::systemFontOfSize(12), kLabelGrey, share.reason));
        box->setFrame({kLeft, y, C - 12, 30});
        return box;
    }
    const bool forwarded = share.title == "转发";
    box->addSubview(spaceLabel({5, 5, 200, 12}, Font::systemFontOfSize(12), Color::rgb255(110, 179, 203),
                               forwarded ? post::fill("%@: %@", {share.authorName, share.title})
                                         : post::fill("%@:", {share.authorName})));
    double t = 20;
    if (share.hasContent) {
        auto text = timelineText({5, 20, 219, 40}, kShareTextTag);
        text->setHtml(timelineMarkup(share.content, share.cut, true), timelineTextOptions(0.8));
        // Measured for the width the text gets two lines later, not for the provisional 219.
        // Without content or a measured height, t stays at 20, just below the author's line.
        const double height = text->contentHeightForWidth(C - 14);
        box->addSubview(text);
        if (height > 0) {
            text->setFrame({5, 20, C - 14, height});
            t = height + 20;
        }
    }
    if (!post_.pictures.empty()) {
        // Works as in setData, but in the box's own coordinates. With a text 100 high, t goes from
        // 120 back to 20; one picture then gives 85, and several give 100 because the count
        // caption needs the extra 15.
        t -= addPictureBlock(*box, post_.pictures, 2, t, kShareTextTag);
        t += post_.pictures.size() == 1 ? 65 : 80;
    }
    if (!post_.voices.empty()) {
        addVoiceButton(*box, post_.voices.front(), 2, t);
        t += 35;
    }
    auto placeButtons = [&](const auto& entries) {
        if (entries.empty()) return;
        t += 5;
        for (const auto& entry : entries) {
            std::shared_ptr<Button> button;
            // The entry's type picks the builder at compile time, so files and links share one
            // layout loop.
            if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, Attachment>)
                button = getAttachsButtonWith(entry);
            else
                button = getLinksButtonWith(entry);
            button->setFrame({10, t, W - 80, 40});
            hairline(*button);
            box->addSubview(button);
            t += 55;
        }
    };
    placeButtons(post_.files);
    placeButtons(blocks_.links);
    // The box was created with a provisional height of 100; t now holds the real one, which
    // setData reads to place what follows.
    box->setFrame({kLeft, y, C - 8, t});
    return box;
}
