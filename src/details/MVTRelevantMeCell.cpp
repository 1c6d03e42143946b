/*
 * Builds the rows of the reactions list: a row for one reaction, or the closing row that shows
 * loading, a retry button or the end of the list. A reaction row is stacked from top to bottom
 * with a running offset, since comment and quote vary in height, and its final frame tells the
 * table how high it is. Pictures come from cache files or are fetched in the background and reach
 * their view through a weak pointer. The retry button changes its own row to the loading look and
 * then calls the list through the delegate.
 */
#include "details/MVTRelevantMeCell.h"
#include "core/Routes.h"

#include "details/RelevantReaction.h"
#include "details/DetailsLabel.h"

#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "shell/TimeTexts.h"

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlRequest.h"
#include "platform/Markup.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

// The limit holds for downloads and for cache files read back, so both ways into a view accept the
// same sizes.
constexpr std::size_t kRelevantPictureBytes = 8u * 1024 * 1024;
const Color kRelevantNameBlue = Color::rgba(0.278, 0.533, 0.624);
const Color kRelevantLine = Color::rgb255(217, 222, 216);

double relevantWidth() { return Screen::mainScreen().bounds().width(); }

std::string kindText(const std::string& type) {
    if (type == "relative") return localized("提到了你");
    if (type == "comment") return localized("评论了你");
    if (type == "like") return localized("赞了你");
    if (type == "comment_like") return localized("参与了");
    // A kind of no name shows nothing, as the praise rows do with a missing module.
    return {};
}

// An unknown or empty role gets the last colour, the same as a student's, so a row's bar is
// coloured whatever the record holds.
Color roleColour(const std::string& role) {
    if (role == "teacher" || role == "admin" || role == "system") return Color::rgba(0.318, 0.729, 0.969);
    if (role == "parent") return Color::white(0.51);
    return Color::rgba(0.953, 0.643, 0.153);
}

// A rich text of the row, laid out at `width`; nothing when the markup renders to nothing.
std::shared_ptr<HtmlTextView> relevantText(const std::string& markup, double textSize, const Rect& frame) {
    auto view = std::make_shared<HtmlTextView>(frame);
    view->setBackgroundColor(Color::clear());
    view->setContentInsets({0, 0, 0, 0});
    view->setUserInteractionEnabled(false);
    view->setHtml(markup, postTextOptions(textSize, 1.1));
    // The height in the frame passed in is only a placeholder. The real one can be asked for only
    // after the markup is set, and it depends on the width, so a caller who changes the width
    // later keeps a height measured for the old one.
    const double height = view->contentHeightForWidth(frame.width());
    if (height <= 0) return nullptr;
    view->setFrame({frame.x(), frame.y(), frame.width(), height});
    return view;
}

// Background: the picture at `url` into `view` (reached weakly: a row that is gone gets
// nothing) and, when it is a picture, written whole to `cacheFile` (`replace`: over an
// older file; otherwise only when there is none).
void loadRelevantPicture(std::weak_ptr<ImageView> view, std::string url, std::string cacheFile, bool replace) {
    // The fetch runs off the main thread, but the view is locked and changed only in the block
    // sent back to the main loop. A failed fetch returns before that and leaves the view as it
    // was, with its placeholder or background.
    dispatchBackground([view = std::move(view), url = std::move(url), cacheFile = std::move(cacheFile), replace] {
        ImageRef image = download::fetchPicture(UrlRequest(url), kRelevantPictureBytes, cacheFile, {}, replace).image;
        if (!image) return;
        dispatchMain([view, image] {
            if (auto shown = view.lock()) shown->setImage(image);
        });
    });
}

// The bundled picture is set first, so the view shows something during the download and keeps it
// when the name is refused or the fetch fails. A cached honour picture is used whatever its age,
// unlike a thumbnail.
void showHonour(const std::shared_ptr<ImageView>& view, const std::string& file) {
    view->setImage(Image::imageNamed("honor_meyo.gif"));
    if (!post::isPlainName(file)) return;
    const auto cache = Paths::documentsDirectory() / file;
    if (fileExists(cache)) {
        view->setImageOfFile(cache, kRelevantPictureBytes);
        return;
    }
    loadRelevantPicture(view, routes::honorPicture.url({file}), cache.string(), false);
}

}  // namespace

void MVTRelevantMeCell::showThumbnail(const std::shared_ptr<ImageView>& view, const std::string& resourceId) {
    // The id names a cache file and a path segment: plain names only.
    if (!post::isPlainName(resourceId)) return;
    const std::string cache = MVTPublicMethod::getPathByFileName("account_" + resourceId, "png");
    // A cache file that is too old counts as none: it is not shown while the new picture loads,
    // and the last argument of the load lets the download write over it.
    if (MVTPublicMethod::fileExistsAtPath(cache) && MVTPublicMethod::isNewmodify(cache)) {
        view->setImageOfFile(cache, kRelevantPictureBytes);
        return;
    }
    loadRelevantPicture(view,
                        ServiceAddress::resourceThumbnailUrl(
                            resourceId, "m", shell::getTokenWith(resourceId)),
                        cache, true);
}

std::string MVTRelevantMeCell::markupOf(const std::string& text) {
    return post::convertText(text, Json::object(), post::TextConversion{nullptr, false, 16, false});
}

// "a/b/star.png" gives "star.png", and a path without a slash is returned whole. A path that ends
// in a slash gives an empty name.
std::string MVTRelevantMeCell::honourFileOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<MVTRelevantMeCell> MVTRelevantMeCell::initWithtData(const Post& record) {
    auto cell = std::make_shared<MVTRelevantMeCell>();
    cell->TableViewCell::initWithStyle(TableViewCellStyle::Default, "");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->reloadRelevantMeDataWith(record);
    return cell;
}

// Adds views without removing earlier ones, so it may run only once for a cell. L is the y
// position where the next part begins. Each part moves it down by its own height and gap, so the
// order of the blocks is the order on the screen.
void MVTRelevantMeCell::reloadRelevantMeDataWith(const Post& reaction) {
    const double W = relevantWidth();
    // The reaction's own fields, those a post has none of among them.
    const RelevantReaction shown = RelevantReaction::of(reaction);
    auto content = contentView();

    // The white circle lies 2 points outside the avatar on each side, 44 against 40 wide with the
    // same centre, and so shows as a ring. It has to be added first to lie behind.
    auto circle = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    circle->setFrame({13, 8, 44, 44});
    circle->setCornerRadius(22);
    circle->setClipsToBounds(true);
    addSubview(circle);
    const std::string uid = reaction.author.uid, role = reaction.author.role;
    auto avatar = std::make_shared<Button>(Rect(15, 10, 40, 40));
    avatar->setBackgroundColor(Color::clear());
    avatar->setImage(Image::imageNamed("default_user"));
    avatar->setAccessibilityHint(uid);
    avatar->setAccessibilityValue("student");
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setUserInteractionEnabled(false);
    addSubview(avatar);
    // The avatar's cache file is named by the id read as a number: no id names another file.
    MVTPublicMethod::setFaceImage(
        avatar, MVTPublicMethod::getPathByFileName(std::to_string(integerValue(Json(uid))), "png"), role);

    // Texts the record lacks (absent, null or their printed forms) show as nothing.
    const std::string& name = reaction.author.name;
    const Font nameFont = Font::systemFontOfSize(16);
    // The name is measured so that the kind of reaction follows it directly. A name 48 wide gets a
    // label from 65 to 123, and the kind begins at 48 + 75 = 123.
    const double w = TextMeasure::sizeWithFont(name, nameFont).width;
    content->addSubview(detailsLabel({65, 10, w + 10, 20}, nameFont, kRelevantNameBlue, name));
    content->addSubview(
        detailsLabel({w + 75, 10, 190, 20}, Font::systemFontOfSize(14), Color::lightGray(), kindText(reaction.type)));
    const std::string& dateline = reaction.time;
    content->addSubview(detailsLabel({65, 30, 190, 20}, Font::systemFontOfSize(12), Color::lightGray(),
                                      dateline.empty() ? std::string()
                                                       : shell::getDateWith(Json(dateline))));

    double L = 55;
    bool commentShown = false;
    if (!shown.comment.empty()) {
        // Markup that renders to nothing gives null: L stays at 55 and commentView_ stays empty,
        // as if there were no comment. A text 30 high moves L to 55 + 30 + 5 = 90.
        if (auto text = relevantText(markupOf(shown.comment), 1.2, {65, 55, W - 75, 40})) {
            content->addSubview(text);
            commentView_ = text;
            L = 55 + text->frame().height() + 5;
            commentShown = true;
        }
    }
    if (!shown.voiceComment.empty()) {
        content->addSubview(detailsLabel({58, L + 2, 180, 20}, Font::fontWithName("Helvetica", 14), Color::white(0.467),
                                          "【语音】评论"));
        // The label starts 2 below L and is 20 high, which leaves 5 before the next part.
        L += 27;
        commentShown = true;
    }

    const bool hasMessage = !shown.message.empty();
    const bool hasResource = !shown.resourceId.empty();
    const bool hasHonour = !shown.honourPath.empty();
    if (hasMessage || hasResource || hasHonour) {
        // With no comment above it the box begins at 60 instead of 55. A comment or voice line has
        // already added its own gap of 5.
        if (!commentShown) L += 5;
        quoteBox_ = std::make_shared<View>(Rect(65, L, W - 75, 70));
        quoteBox_->setBackgroundColor(Color::whiteColor());
        quoteBox_->setCornerRadius(2);
        quoteBox_->setClipsToBounds(true);
        content->addSubview(quoteBox_);
        // T is the width left for the quoted text. On a screen 320 wide it is 240 without a
        // picture, 170 beside a resource and 180 beside an honour picture.
        double T = W - 80;
        auto pictureAt = [&](const std::string& hint) {
            auto view = std::make_shared<ImageView>(Rect(W - 75, L + 5, 60, 60));
            view->setBackgroundColor(Color::clear());
            view->setAccessibilityValue(hint);
            view->setContentMode(ContentMode::ScaleAspectFill);
            view->setClipsToBounds(true);
            view->setUserInteractionEnabled(true);
            return view;
        };
        if (hasResource) {
            const std::string& resourceId = shown.resourceId;
            picture_ = pictureAt(resourceId);
            if (shown.resourceIsPicture) {
                showThumbnail(picture_, resourceId);
            } else {
                // The play icon is 40 high and sits 15 below the top of the 70 high box, which
                // centres it. No thumbnail is asked for, since the resource is no picture.
                picture_->setFrame({W - 75, L + 15, 40, 40});
                picture_->setImage(Image::imageNamed("icon_media_play_round_black"));
            }
            T = W - 150;
        }
        if (hasHonour) {
            const std::string file = honourFileOf(shown.honourPath);
            // When a record has both, the honour picture takes the place of the resource's view.
            // Only the view held at the end is added to the row, and a thumbnail still loading for
            // the dropped one finds nobody to fill.
            picture_ = pictureAt(file);
            showHonour(picture_, file);
            T = W - 140;
        }
        const std::string& author = shown.quotedAuthor;
        if (hasMessage) {
            // The author's name is text, never markup; the message is the post's own markup.
            const std::string markup = "<span style=\"color:rgb(60, 129, 151);\">" + escapeHtml(author) + ":</span>" +
                                       shown.message;
            // The text is laid out at T - 20 but shown at T or T + 5, so the measured height
            // leaves some slack. The frame given here serves only for measuring and is replaced
            // below.
            if (auto text = relevantText(markupOf(markup), 1.14, {75, L, T - 20, 40})) {
                const double h = text->frame().height();
                // A text of 70 or more stretches the box to its own height. A lower one is centred
                // in the 70 high box: a height of 30 starts 20 below L. Then L moves past the box
                // and a gap of 5.
                if (h >= 70) {
                    text->setFrame({70, L, T + 5, h});
                    quoteBox_->setFrame({65, L, W - 75, h});
                    L += h + 5;
                } else {
                    text->setFrame({70, L + (70 - h) / 2, T, h});
                    L += 75;
                }
                content->addSubview(text);
            }
        } else if (picture_) {
            // Without a message only the author's name stands in the box, and the picture moves up
            // to it. For a name 40 wide the label ends at 115, where the picture begins, now 60 by
            // 60 even for the play icon.
            const Font font = Font::fontWithName("Helvetica", 14);
            const std::string said = author + ":";
            const double n = TextMeasure::sizeWithFont(said, font).width;
            content->addSubview(detailsLabel({70, L + 24, n + 5, 20}, font, kRelevantNameBlue, said));
            picture_->setFrame({n + 75, L + 5, 60, 60});
            L += 75;
        } else {
            L += 75;
        }
        // The picture is added last so that it lies above the box and the text. It is a child of
        // the content view and not of the box, hence its coordinates are those of the row.
        if (picture_) content->addSubview(picture_);
    }

    // The bar, the line and the row's height can be set only now that L is final. With L at 90 the
    // bar ends at 91.4, the line lies at 94.4 and the row is 95 high. The table takes its row
    // height from this frame.
    auto bar = std::make_shared<View>(Rect(0, 3, 3, L - 1.6));
    auto fill = MVTPublicMethod::imageViewWithColor(roleColour(role));
    fill->setFrame({0, 0, 3, L - 1.6});
    bar->addSubview(fill);
    content->addSubview(bar);
    auto line = std::make_shared<View>(Rect(10, L + 4.4, W - 20, 0.6));
    line->setBackgroundColor(kRelevantLine);
    content->addSubview(line);
    setFrame({0, 0, W, L + 5});
}

// isLoad is asked first, so isFalse counts only when nothing is loading. With both false the row
// says that all is loaded.
std::shared_ptr<MVTRelevantMeCell> MVTRelevantMeCell::initWithStyle(const std::string& identifier, bool isLoad,
                                                                     bool isFalse) {
    auto cell = std::make_shared<MVTRelevantMeCell>();
    cell->TableViewCell::initWithStyle(TableViewCellStyle::Default, identifier);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    const double W = relevantWidth();
    cell->setFrame({0, 0, W, kLoadRowHeight});
    if (isLoad) {
        cell->addLoadingLook();
    } else if (isFalse) {
        auto retry = Button::buttonWithType(ButtonType::Custom);
        retry->setFrame({0, 0, W, kLoadRowHeight});
        // againToGetListData finds the button by this tag when it takes it away.
        retry->setTag(kRetryTag);
        retry->setTitle(localized("点击重新加载"));
        retry->setTitleColor(Color::darkGray());
        retry->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
        std::weak_ptr<MVTRelevantMeCell> weak = std::static_pointer_cast<MVTRelevantMeCell>(cell->shared_from_this());
        retry->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->againToGetListData();
        });
        cell->contentView()->addSubview(retry);
    } else {
        cell->contentView()->addSubview(detailsLabel({10, 5, W - 20, 30}, Font::boldSystemFontOfSize(14), Color::gray(),
                                                      localized("已加载全部"), TextAlignment::Center));
    }
    return cell;
}

void MVTRelevantMeCell::addLoadingLook() {
    const double W = relevantWidth();
    auto spinner = std::make_shared<ImageView>(Rect(W / 2 - 35, 10, 20, 20));
    spinner->setTag(kLoadingTag);
    spinner->setImage(feedPicture("load_1"));
    std::vector<ImageRef> frames;
    // Pictures that cannot be loaded are left out, so the animation never holds a null frame. The
    // still picture, load_1, comes last: eight frames share 0.8 seconds, a tenth of a second each.
    for (const char* name : {"load_2", "load_3", "load_4", "load_5", "load_6", "load_7", "load_8", "load_1"})
        if (auto image = feedPicture(name)) frames.push_back(image);
    spinner->setAnimationImages(frames);
    spinner->setAnimationDuration(0.8);
    spinner->startAnimating();
    contentView()->addSubview(spinner);
    contentView()->addSubview(detailsLabel({W / 2 - 35, 5, 100, 30}, Font::boldSystemFontOfSize(14), Color::gray(),
                                            localized("更多..."), TextAlignment::Center));
}

// The row changes its own look because the list only sets its flags and sends the request. The
// table is not redrawn until a reply or a failure comes, and the spinner has to show in the
// meantime.
void MVTRelevantMeCell::againToGetListData() {
    contentView()->removeSubviewsWhere([](const View& view) { return view.tag() == kRetryTag; });
    addLoadingLook();
    if (auto list = delegate()) list->againGetListData();
}
