/*
 * Builds the table cell that shows one group announcement as a card and passes taps on it to a
 * delegate. The layout runs once, when the cell is made: it stacks title, author and time, body,
 * pictures, first voice and files from top to bottom, carrying a running height from which the
 * card and the cell get their final size. Thumbnails arrive separately, from a picture already
 * kept, a background decode of the cached file or a download, and cells asking for the same file
 * share one job through a common table. The handlers hold the cell weakly, so a tap or a late
 * picture for a cell that is gone does nothing.
 */
#include "contacts/MVTGongGaoTableViewCell.h"

#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"
#include "parts/FileButton.h"
#include "parts/VoiceBubble.h"

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlRequest.h"
#include "platform/Markup.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

#include <cctype>
#include <filesystem>
#include <cstdint>
#include <map>
#include <vector>

#include <sys/stat.h>

using namespace platform;

namespace {

// Upper limit of 8 MiB (8388608), handed both to the decode of a cached thumbnail and to its
// download.
constexpr std::size_t kGongGaoThumbnailLimit = 8u * 1024 * 1024;
const Color kGongGaoCardBackground = Color::white(0.98);
const Color kGongGaoPlaceholder = Color::white(0.93);

std::shared_ptr<Label> gongGaoLabel(const Rect& frame, double size, const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(size));
    label->setText(text);
    return label;
}

HtmlTextOptions gongGaoTextOptions() {
    HtmlTextOptions options;
    options.textSizeMultiplier = 1.3;
    options.lineHeightMultiplier = 1.1;
    options.fontFamily = "Helvetica";
    options.textColor = Color::black();
    options.linkColor = Color::rgb255(112, 128, 144);  // slategray
    options.underlineLinks = false;
    options.maxImageWidth = 36;
    options.maxImageHeight = 36;
    return options;
}

// Cards waiting for a thumbnail being decoded or fetched: one decode or fetch a file,
// however many cards ask for it meanwhile. The decoded pictures themselves are kept by
// `Image::keptImageOfFile` while their file stays as it was.
struct GongGaoThumbnails {
    // Keyed by the cache file path. An entry exists from the first request until its job reports
    // back on the main queue; its presence is what tells later cards that a job is already
    // running.
    std::map<std::string, std::vector<std::weak_ptr<ImageView>>> waiting;
    std::map<std::string, std::vector<std::weak_ptr<ImageView>>> fetching;
};
// One table shared by all cells. It has no lock: the background blocks leave it alone and change
// it only from their main queue step, so toGetAttachmentsImage must be called on the main thread
// too.
GongGaoThumbnails& gongGaoThumbnails() {
    static GongGaoThumbnails thumbnails;
    return thumbnails;
}

// The cache file is usable when it is there, not empty and fresh (`isNewmodify`).
bool gongGaoFreshThumbnail(const std::string& file) {
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || info.st_size <= 0) return false;
    return MVTPublicMethod::isNewmodify(file);
}

}  // namespace

// Id "42" gives the path for "gongGao_42" of type "png". The same path is the key of both waiting
// lists, so cards showing the same picture id meet there.
std::string MVTGongGaoTableViewCell::thumbnailFile(const std::string& pictureId) {
    return MVTPublicMethod::getPathByFileName("gongGao_" + pictureId, "png");
}

// The card is W - 20 wide with 10 of padding on both sides, which leaves W - 40; gaps of 3 between
// columns come off that. With W = 320, one picture is 280 wide, two or four are 138.5 in two
// columns, and other counts are about 91.3 in three columns.
MVTGongGaoTableViewCell::Grid MVTGongGaoTableViewCell::gridFor(std::size_t count, double W) {
    if (count == 1) return {W - 40, 1};
    if (count == 2 || count == 4) return {(W - 43) / 2, 2};
    return {(W - 46) / 3, 3};
}

// Text without the break tag is returned untouched. Otherwise the pieces are joined with the list
// item break inside one list item: "a</br>b" becomes "<li>a", the break, then "b</li>". Two tags
// in a row give an empty piece, so blank lines survive.
std::string MVTGongGaoTableViewCell::bodyMarkup(const std::string& content) {
    static const std::string breakTag = "</br>";
    if (content.find(breakTag) == std::string::npos) return content;
    std::string markup;
    std::size_t from = 0;
    for (std::size_t at; (at = content.find(breakTag, from)) != std::string::npos; from = at + breakTag.size())
        markup += content.substr(from, at - from) + platform::kListItemBreak;
    // The loop stops at the last tag, so the text after it still has to be added here; it is empty
    // when the content ends with a tag.
    markup += content.substr(from);
    return "<li>" + markup + "</li>";
}

// Cells have to be made here, or at least be owned by a shared_ptr before layout runs, because
// layout calls shared_from_this for its tap handlers.
std::shared_ptr<MVTGongGaoTableViewCell> MVTGongGaoTableViewCell::initCellWithDic(
    std::shared_ptr<const GroupNotice> notice, int index, const std::string& userType,
    std::weak_ptr<MVTGongGaoCellDelegate> delegate) {
    auto cell = std::make_shared<MVTGongGaoTableViewCell>();
    cell->initWithStyle(TableViewCellStyle::Default, "LCTSelectCell");
    cell->delegate_ = std::move(delegate);
    // A null notice is replaced by an empty one, so the other methods can dereference notice_
    // without checking.
    cell->notice_ = notice ? std::move(notice) : std::make_shared<const GroupNotice>();
    // The index is fixed when the cell is built and goes back to the delegate on delete and voice
    // taps, so it is right only as long as the rows keep their order.
    cell->nowIndex_ = index;
    cell->layout(userType);
    return cell;
}

void MVTGongGaoTableViewCell::layout(const std::string& userType) {
    const double W = Screen::mainScreen().bounds().width();
    const GroupNotice& notice = *notice_;
    card_ = std::make_shared<View>(Rect(10, 5, W - 20, 0));
    card_->setTag(kCardTag);
    card_->setCornerRadius(8);
    card_->setBorderWidth(0.2);
    card_->setBorderColor(Color::lightGray());
    card_->setBackgroundColor(kGongGaoCardBackground);
    contentView()->addSubview(card_);

    auto title = gongGaoLabel({10, 5, W - 40, 20}, 18, notice.title);
    title->setTag(kTitleTag);
    title->setTextColor(Color::black());
    title->setNumberOfLines(0);
    // The height is measured for the wrapped text, which needs the line count of 0 set above; 1e6
    // stands for no height limit.
    title->setFrame({10, 5, W - 40, title->sizeThatFits({W - 40, 1e6}).height});
    card_->addSubview(title);
    // The title starts at 5, so the author row begins 5 below its end. Everything further down is
    // placed relative to this value.
    const double b = title->frame().height() + 10;

    card_->addSubview(gongGaoLabel({10, b, 100, 20}, 14, notice.author));
    // With W = 320 the time spans 110 to 230 and the delete button 250 to 290, so the two don't
    // overlap inside the 300 wide card.
    auto time = gongGaoLabel({W - 210, b, 120, 20}, 14, MVTPublicMethod::timeString(int(notice.dateline)));
    time->setTag(kTimeTag);
    time->setTextAlignment(TextAlignment::Right);
    card_->addSubview(time);

    // The user type is a number in a string; any value other than 0 gets the delete button.
    if (integerValue(userType) != 0) {
        deleteBtn_ = deleteButton(localized("删除"), {W - 70, b, 40, 20});
        // The cell owns the button through the card, so a strong capture in the handler would be a
        // cycle that keeps the cell alive.
        std::weak_ptr<MVTGongGaoTableViewCell> weak = std::static_pointer_cast<MVTGongGaoTableViewCell>(shared_from_this());
        deleteBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->deleteGonggao();
        });
        card_->addSubview(deleteBtn_);
    }

    auto line = std::make_shared<ImageView>(Rect(0, b + 25, W - 20, 0.3));
    line->setImage(feedPicture("line1"));
    card_->addSubview(line);

    auto body = std::make_shared<HtmlTextView>(Rect(10, b + 35, W - 40, 0));
    body->setTag(kBodyTag);
    body->setBackgroundColor(Color::clear());
    body->setUserInteractionEnabled(false);
    body->setHtml(bodyMarkup(notice.content), gongGaoTextOptions());
    // The markup and its options must be set first, since the height depends on both; the zero
    // height frame is then replaced.
    const double bodyHeight = body->contentHeightForWidth(W - 40);
    body->setFrame({10, b + 35, W - 40, bodyHeight});
    card_->addSubview(body);
    double y = b + 35 + bodyHeight + 10;

    // Optional parts take the current y and return the y where the next part starts, so their
    // order here is their order on the card.
    if (!notice.pictures.empty()) y = addPictures(y);
    if (!notice.voices.empty()) y = addVoice(notice.voices[0], y);
    if (!notice.files.empty()) {
        y += 5;
        for (const auto& file : notice.files) {
            auto button = getAttachsButtonWith(file);
            button->setFrame({10, y, W - 40, 40});
            button->setCornerRadius(2);
            button->setBorderWidth(0.6);
            button->setBorderColor(Color::lightGray());
            card_->addSubview(button);
            // 40 for the button and 5 for the gap: two files add 5 + 90 to the height.
            y += 45;
        }
    }
    y += 10;
    card_->setFrame({10, 5, W - 20, y});
    // The card sits 5 below the top of the cell, so a cell 10 taller than the card leaves 5 below
    // it as well.
    setFrame({0, 0, W, y + 10});
}

double MVTGongGaoTableViewCell::addPictures(double y) {
    const double W = Screen::mainScreen().bounds().width();
    const std::vector<Attachment>& pictures = notice_->pictures;
    const std::size_t count = pictures.size();
    const Grid grid = gridFor(count, W);
    const std::size_t shown = std::min(count, kShownPictures);
    std::weak_ptr<MVTGongGaoTableViewCell> weak = std::static_pointer_cast<MVTGongGaoTableViewCell>(shared_from_this());
    for (std::size_t i = 0; i < shown; ++i) {
        const int column = int(i) % grid.columns, line = int(i) / grid.columns;
        auto picture = std::make_shared<ImageView>(
            Rect(10 + (grid.side + 3) * column, y + (grid.side + 3) * line, grid.side, grid.side));
        picture->setTag(int(i));
        // toGetAttachmentsImage reads the picture id back from this value, so it must be set
        // before that call below.
        picture->setAccessibilityValue(pictures[i].id);
        picture->setContentMode(ContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        picture->setBackgroundColor(kGongGaoPlaceholder);
        picture->setUserInteractionEnabled(true);
        const int tag = int(i);
        picture->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak, tag](GestureRecognizer&) {
            if (auto self = weak.lock()) self->tapImage(tag);
        }));
        card_->addSubview(picture);
        toGetAttachmentsImage(picture);
    }
    // The row count matches gridFor: four pictures are two rows of two, five or six are two rows
    // of three, and larger counts stop at three rows. For four pictures at W = 320 and y = 100 the
    // result is 100 + 277 + 3 + 5 = 385.
    const int rows = count <= 3 ? 1 : count <= 6 ? 2 : 3;
    return y + rows * grid.side + 3 * (rows - 1) + 5;
}

double MVTGongGaoTableViewCell::addVoice(const Attachment& voice, double y) {
    auto bubble = VoiceBubble::make(voice, 12, y, kRecordButtonTag);
    recordBtn_ = bubble.button;
    recordPlayView_ = bubble.speaker;
    // Holds the voice's resource id, which is what the delegate receives to play or download it.
    recordUrl_ = voice.resourceId;
    std::weak_ptr<MVTGongGaoTableViewCell> weak = std::static_pointer_cast<MVTGongGaoTableViewCell>(shared_from_this());
    recordBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->selfplayrecord(static_cast<Button&>(control));
    });
    card_->addSubview(recordBtn_);
    // The whole button stays inside the card, with the usual gap below it.
    return y + 30 + 5;
}

std::shared_ptr<Button> MVTGongGaoTableViewCell::deleteButton(const std::string& title, const Rect& frame) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(frame);
    button->setBackgroundImage(feedPicture("header_leftbtn_nor"), ControlStateNormal);
    button->setBackgroundImage(feedPicture("header_leftbtn_press"), ControlStateHighlighted);
    button->setAccessibilityLabel(title);
    const Font bold = Font::boldSystemFontOfSize(14);
    const double width = TextMeasure::sizeWithFont(title, bold).width;
    auto label = std::make_shared<Label>(Rect(0, 0, width, 20));
    label->setBackgroundColor(Color::clear());
    label->setFont(bold);
    label->setTextAlignment(TextAlignment::Right);
    label->setText(title);
    button->addSubview(label);
    return button;
}

std::shared_ptr<Button> MVTGongGaoTableViewCell::getAttachsButtonWith(const Attachment& attachment) {
    const double W = Screen::mainScreen().bounds().width();
    // The button comes back without its final place; layout sets the frame. The tap handler later
    // reads the file's details from the button itself, not from the attachment.
    auto button = makeFileButton(attachment, W - 70, kFileLabelTag);
    std::weak_ptr<MVTGongGaoTableViewCell> weak = std::static_pointer_cast<MVTGongGaoTableViewCell>(shared_from_this());
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toDownLoadAttachWith(static_cast<Button&>(control));
    });
    return button;
}

void MVTGongGaoTableViewCell::toGetAttachmentsImage(const std::shared_ptr<ImageView>& view) {
    const std::string id = view->accessibilityValue();
    // The id names the cache file: anything but a plain name is neither kept nor fetched.
    if (!post::isPlainName(id)) return;
    const std::string file = thumbnailFile(id);
    if (gongGaoFreshThumbnail(file)) {
        if (auto image = Image::keptImageOfFileIfAny(file)) {
            view->setImage(image);
            return;
        }
        auto& waiting = gongGaoThumbnails().waiting[file];
        waiting.push_back(view);
        // The first card starts the decode; later ones just join the list and are served by the
        // same result.
        if (waiting.size() > 1) return;
        // Decoded on the background queue, so building a page never waits on its pictures.
        dispatchBackground([file] {
            ImageRef image = Image::keptImageOfFile(file, kGongGaoThumbnailLimit);
            dispatchMain([file, image] {
                auto& store = gongGaoThumbnails();
                auto views = std::move(store.waiting[file]);
                // The entry goes before the result is checked. If it stayed after a failed decode,
                // later cards would find the list non-empty and wait for a job that no longer
                // runs.
                store.waiting.erase(file);
                if (!image) return;
                for (auto& weak : views)
                    if (auto shown = weak.lock()) shown->setImage(image);
            });
        });
        return;
    }
    // Reached when the cached file is missing, empty or no longer fresh. Sharing works as for
    // decoding, with a separate list.
    auto& fetching = gongGaoThumbnails().fetching[file];
    fetching.push_back(view);
    if (fetching.size() > 1) return;
    const std::string url =
        ServiceAddress::resourceThumbnailUrl(id, "m", shell::getTokenWith(id));
    dispatchBackground([url, file] {
        // Replaced in one step: a card decoding the old file meanwhile never finds it gone.
        ImageRef image = download::fetchPicture(UrlRequest(url), kGongGaoThumbnailLimit, file).image;
        dispatchMain([file, image] {
            auto& store = gongGaoThumbnails();
            auto views = std::move(store.fetching[file]);
            store.fetching.erase(file);
            // A failed fetch leaves its views empty; the next card that asks fetches again.
            if (!image) return;
            // Kept under its file path, so a card built later can take the picture at once while
            // the file is still fresh.
            Image::keepImageOfFile(file, image);
            for (auto& weak : views)
                if (auto shown = weak.lock()) shown->setImage(image);
        });
    });
}

// ---- Taps

void MVTGongGaoTableViewCell::deleteGonggao() {
    if (auto d = delegate()) d->deleteGonggao(nowIndex_);
}

void MVTGongGaoTableViewCell::tapImage(int tag) {
    // The delegate gets the whole picture list with the tapped index, including pictures beyond
    // those the grid shows.
    if (auto d = delegate()) d->showImage(notice_->pictures, tag);
}

void MVTGongGaoTableViewCell::toDownLoadAttachWith(Button& file) {
    if (auto d = delegate())
        d->toDownLoadAttachWith(file.accessibilityHint(), file.titleForState(ControlStateNormal), file.accessibilityLabel());
}

// VoiceBubble::tap decides from the bubble what the tap means, and the delegate does the work;
// stopping is sent as playRecord with no resource. Without a delegate the method returns before
// the bubble is touched. The speaker view must exist, which addVoice ensures before it connects
// the tap.
void MVTGongGaoTableViewCell::selfplayrecord(Button& button) {
    auto d = delegate();
    if (!d) return;
    switch (VoiceBubble::tap(button, *recordPlayView_, recordUrl_)) {
        case VoiceBubble::Tap::Play: d->playRecord(recordUrl_, nowIndex_); break;
        case VoiceBubble::Tap::Stop: d->playRecord(std::nullopt, nowIndex_); break;
        case VoiceBubble::Tap::Fetch: d->toDownLoadAudioWith(recordUrl_, nowIndex_); break;
    }
}
