// The detail screen's header: the item drawn in full above its comments (author row,
// visibility, text, kind views, picture pages with dots, the voice player, files, links,
// the delete button, the comment and praise row and the praisers strip), the footer
// button, the copy menu, and the voice player's and praisers strip's behaviour.

#include "details/MVTDetailsViewController.h"

#include "composer/PictureSlots.h"
#include "details/DetailsLabel.h"
#include "details/MVTDetailsKindRenderer.h"
#include "details/MVTFeedLoveMemberViewController.h"
#include "details/PostReport.h"

#include "parts/PostRecord.h"

#include "parts/PostVoice.h"
#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "shell/TimeTexts.h"
#include "shell/VoicePlayer.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTDownLoadView.h"
#include "core/MVTPublicMethod.h"
#include "core/FileRecord.h"
#include "core/Post.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/Markup.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

#include <cmath>

using namespace platform;

namespace {

const Color kHeaderNameBlue = Color::rgb255(71, 136, 159);
const Color kHeaderGrey = Color::rgb255(119, 119, 119);
const Color kHeaderCountGrey = Color::rgb255(150, 156, 143);
const Color kHeaderLine = Color::rgb255(217, 222, 216);
const Color kHeaderButtonBorder = Color::rgb255(225, 225, 225);

// The layout below and the page arithmetic in scrollViewDidEndDecelerating both rest on this
// width, so the picture pages must stay exactly this wide.
double headerWidth() { return Screen::mainScreen().bounds().width(); }

// The post's voice on the detail screen, under its own page code; the route stays as it is.
void playPostVoice(const std::string& wav, const std::string& track, const std::string& postId) {
    // The post id travels as playId and the page code names this screen. addVoicePlayer and
    // selfplayrecord read both back from the player to tell whether its voice belongs to this
    // post, and selfplayrecord uses the page to decide who has to stop it.
    cardvoice::play({.wav = wav, .track = track, .page = VoicePlayer::VoicePageDetails, .playId = postId, .nearEar = false});
}

}  // namespace

// ---- The kind renderer on the screen's item

const Post& DetailKindRenderer::postRecord() const {
    // Looked up through the screen at each call, so a change in the store is seen at the next
    // draw. The reference is good for as long as the screen's item is, so it should not be held
    // between calls.
    return screen_.item();
}

// Needs a screen that a shared_ptr already owns, so it cannot serve the screen's constructor. The
// cast follows the object's dynamic type and gives null if that is not a CellDelegate.
std::shared_ptr<CellDelegate> DetailKindRenderer::postDelegate() const {
    return std::dynamic_pointer_cast<CellDelegate>(screen_.shared_from_this());
}

// The margins match the text view and the separator, which sit at x 10 and are W - 20 wide: 300
// points on a 320-point screen.
PostGeometry DetailKindRenderer::geometry() const {
    PostGeometry g;
    g.screenWidth = headerWidth();
    g.left = 10;
    g.rightMargin = 10;
    return g;
}

// ---- Building

void MVTDetailsViewController::createHeadView() {
    // Builds from top to bottom: y is the running bottom edge, each block is placed at it and then
    // moves it on. Subviews are appended without clearing the old ones, so a rebuild has to go
    // through reloadHeadView. renderer_ must be set beforehand, since it is used without a check.
    const double W = headerWidth();
    const Json& record = item().raw;
    // Height 0 is provisional; the real one is set on the last line, when y is known.
    if (!headView_) {
        headView_ = std::make_shared<View>(Rect(0, 0, W, 0));
        headView_->setBackgroundColor(Color::clear());
    }
    // Has to be set before addVoicePlayer runs further down: that method compares it with the
    // player's post id to restore the play button.
    detailsFeedId_ = item().id;
    // The buttons' handlers live in views that the screen itself owns. A strong pointer in them
    // would form a cycle and keep the screen alive, so each one locks this weak pointer when it
    // fires.
    auto weak = weakAs<MVTDetailsViewController>();
    const Post& headPost = item();
    const Person& author = headPost.author;
    const std::string uid = author.uid, role = author.role;

    auto avatar = addPostAvatar(*headView_, 8, 8, author);
    avatar->setBorderWidth(0.5);
    avatar->setBorderColor(Color::rgb255(242, 242, 242));
    avatar->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->clickHeadBtn();
    });

    const std::string name = author.name;
    const Font nameFont = Font::systemFontOfSize(16);
    headView_->addSubview(detailsLabel({60, 10, W - 60, 20}, nameFont, kHeaderNameBlue, name));
    // The teacher's mark follows the name: 60 is the name's left edge and 5 the gap. A name
    // measuring 48 points puts the mark at x 113.
    const double m = TextMeasure::size(name, nameFont).width + 5 + 60;
    if (role == "teacher") {
        auto mark = std::make_shared<ImageView>(Rect(m, 12, 14, 14));
        mark->setImage(Image::imageNamed("teacherMark.png"));
        headView_->addSubview(mark);
    }
    headView_->addSubview(detailsLabel({W - 200, 7, 190, 20}, Font::systemFontOfSize(12), kHeaderGrey,
                                      shell::getDateWith(Json(headPost.time)),
                                      TextAlignment::Right));
    // An x position, not a height: where the visibility label starts. It is 60 without a class
    // name, and 10 points past the class name when a student's is shown, so a class name 30 points
    // wide gives 100.
    double h = 60;
    const Font smallFont = Font::systemFontOfSize(10);
    const std::string& className = headPost.className;
    if (role == "student" && !className.empty()) {
        headView_->addSubview(detailsLabel({60, 30, 190, 20}, smallFont, kHeaderGrey, className));
        h = TextMeasure::size(className, smallFont).width + 10 + 60;
    }
    const std::string visibility =
        postVisibilityLabel(headPost, userId(), MVTAccount::sharedInstance().role().value_or(""));
    if (!visibility.empty())
        headView_->addSubview(detailsLabel({h, 30, TextMeasure::size(visibility, smallFont).width + 4, 20}, smallFont,
                                          kHeaderGrey, visibility));

    double y = 55;
    const PostBlocks blocks = PostBlocks::of(headPost);
    // A badge takes the place of the text: isDecoration_ closes the text branch below. The block
    // is given a fixed 105 points, from 55 to 160, whatever height the renderer's view has.
    if (blocks.badge) {
        isDecoration_ = true;
        headView_->addSubview(renderer_->showDecorationWithDic(*blocks.badge, 55));
        y = 160;
    }

    const std::string text = headPost.bodyText();
    if (!text.empty() && !isDecoration_) {
        auto textView = std::make_shared<HtmlTextView>(Rect(10, y, W - 20, 40));
        textView->setBackgroundColor(Color::clear());
        // HCStr_ joins the body before the conversion, so it goes through the same convertText and
        // also ends up in msgString_.
        const std::string shown = HCStr_.empty() ? text : text + HCStr_;
        textView->setContentInsets({0, 0, 0, 0});
        textView->setHtml(post::convertText(shown, record, post::TextConversion{}), postTextOptions(1.2, 1.1));
        msgString_ = textView->layout() ? textView->layout()->plainText() : std::string();
        // The 40 in the first frame is a placeholder. The height is measured after the HTML is set
        // and for the final width, then y moves by it plus 5: text 72 points high starting at 55
        // puts the next block at 132.
        const double height = textView->contentHeightForWidth(W - 20);
        textView->setFrame({10, y, W - 20, height});
        textView->setUserInteractionEnabled(false);
        headView_->addSubview(textView);
        // Kept in headView_ coordinates: handleLong tests the touch against it, and
        // readyToCopyContent points the menu at it.
        longRect_ = textView->frame();
        y += height + 5;
        auto press = std::make_shared<LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        press->setAction([weak](GestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->handleLong(recognizer);
        });
        headView_->addGestureRecognizer(press);
    }

    // The views come back already placed at the y that was passed in, so here just their height is
    // added. A builder used with this must therefore set its final frame before it returns, as
    // showShareWithDic does.
    auto addKind = [&](const std::shared_ptr<View>& kind) {
        headView_->addSubview(kind);
        y += kind->frame().height();
    };
    // A vote or an activity without an id, or a lesson without a course name, draws nothing and
    // takes no height.
    if (blocks.vote && !blocks.vote->id.empty()) addKind(renderer_->showVoteWithDic(*blocks.vote, headPost.title, y));
    if (blocks.lesson && !blocks.lesson->courseName.empty()) addKind(renderer_->showLessonWithDic(*blocks.lesson, y));
    if (blocks.activity && !blocks.activity->id.empty()) addKind(renderer_->showActiveWithDic(*blocks.activity, y));
    if (blocks.share && blocks.share->shown) {
        isShare_ = true;
        addKind(showShareWithDic(Post::fromJson(blocks.share->raw), y));
    }

    y += 5;
    // For a forward, showShareWithDic is in charge of the outer post's pictures, voice, files and
    // links. Drawing them here as well would show them twice and point recordBtn_, prossSlider_
    // and currentLa_ at a second player.
    if (!isShare_) {
        // Given to the renderer before addPictures, whose image views carry their index in this
        // list as tag. It is set even when empty, which drops the pictures of an earlier draw.
        renderer_->setImageArray(headPost.pictures);
        // The two helpers report the height differently: addPictures returns the new y, while
        // addVoicePlayer moves the y it gets by reference. Just the first voice of a post gets a
        // player.
        if (!headPost.pictures.empty()) y = addPictures(*headView_, y, std::size_t(composer_pictures::kMaxPictures));
        if (!headPost.voices.empty()) addVoicePlayer(*headView_, y, !headPost.pictures.empty(), headPost.voices[0]);
        // File and link rows: 40 high, 45 apart, 5 points before the first of each kind.
        auto addRow = [&](const std::shared_ptr<Button>& button) {
            button->setFrame({20, y, W - 40, 40});
            button->setCornerRadius(2);
            button->setClipsToBounds(true);
            button->setBorderWidth(0.5);
            button->setBorderColor(kHeaderButtonBorder);
            headView_->addSubview(button);
            y += 45;
        };
        // With two files and y at 100, the rows land at 105 and 150 and y ends at 195. A post with
        // no files skips the 5 points as well.
        if (!headPost.files.empty()) y += 5;
        for (const auto& file : headPost.files) addRow(renderer_->getAttachsButtonWith(file));
        if (!blocks.links.empty()) y += 5;
        for (const auto& link : blocks.links) addRow(renderer_->getLinksButtonWith(link));
    }

    // y is not moved here: the delete button stands at the left of the row that holds the praise
    // and comment buttons.
    if (postDeletableBy(headPost, userId())) {
        auto remove = std::make_shared<Button>(Rect(0, y, 48, 40));
        remove->setTitle(localized("删除"));
        remove->setTitleColor(kHeaderNameBlue);
        remove->titleLabel()->setFont(Font::systemFontOfSize(14));
        remove->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toDeleteDetailsCell();
        });
        headView_->addSubview(remove);
    }

    const std::string& count = headPost.commentCount;
    const Font countFont = Font::systemFontOfSize(16);
    // The row is laid out from the right edge, with g growing with the digits. For W 320 and g 20
    // the count spans 290 to 310, the comment button 270 to 310, so that a tap on the number
    // counts too, and the praise button 209 to 270. changeCommentCountFrameWith repeats these
    // sums, so change both together.
    const double g = TextMeasure::size(count, countFont).width + 4;
    adjustlb_ = detailsLabel({W - 10 - g, y, g, 40}, countFont, kHeaderCountGrey, count, TextAlignment::Right);
    headView_->addSubview(adjustlb_);
    headCommentBtn_ = std::make_shared<Button>(Rect(W - 30 - g, y, g + 20, 40));
    headCommentBtn_->setBackgroundColor(Color::clear());
    // A bubble only: the label lets the automation (and a screen reader) find it.
    headCommentBtn_->setAccessibilityLabel(localized("评论"));
    auto bubble = std::make_shared<ImageView>(Rect(3, 12, 14, 14));
    bubble->setImage(Image::imageNamed("message_p.png"));
    headCommentBtn_->addSubview(bubble);
    headCommentBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSendCommentForDynamic();
    });
    headView_->addSubview(headCommentBtn_);
    headPraiseBtn_ = std::make_shared<Button>(Rect(headCommentBtn_->frame().x() - 61, y, 61, 40));
    headPraiseBtn_->setBackgroundColor(Color::clear());
    headPraiseBtn_->setAccessibilityHint(headPost.id);
    auto heart = std::make_shared<ImageView>(Rect(12, 12, 14, 14));
    // showPraise finds the heart by this tag to swap its image, and praiseReplied to make it beat.
    heart->setTag(102);
    heart->setImage(Image::imageNamed(headPost.praised() ? "liked.png" : "like.png"));
    headPraiseBtn_->addSubview(heart);
    auto praiseCount = detailsLabel({33, 10, 40, 20}, countFont, kHeaderCountGrey, headPost.likeCount);
    // showPraise looks the count label up by this tag when the store's record changes.
    praiseCount->setTag(1121);
    headPraiseBtn_->addSubview(praiseCount);
    headPraiseBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->praiseBtnClicked(static_cast<Button&>(control));
    });
    headView_->addSubview(headPraiseBtn_);

    y += 45;
    // The strip has to be the last block above the separator: newLike adds or removes it at the
    // bottom edge by changing the height by 40, without rebuilding what lies above.
    if (!nameString_.empty()) {
        showPrasieNameWith(y);
        y += 40;
    }
    auto line = std::make_shared<View>(Rect(10, y - 0.6, W - 20, 0.6));
    line->setBackgroundColor(kHeaderLine);
    // relayoutHeader finds the separator by this tag and moves it to the new bottom edge.
    line->setTag(kSeparatorTag);
    headView_->addSubview(line);
    headView_->setFrame({0, 0, W, y});
}

// ---- The forwarded post

std::shared_ptr<View> MVTDetailsViewController::showShareWithDic(const Post& forwarded, double y) {
    // Everything inside is placed in the block's own coordinates, with v as the running bottom
    // edge; y just says where the block sits in the header. The height of 100 is provisional.
    const double W = headerWidth();
    auto block = std::make_shared<View>(Rect(0, y, W, 100));
    block->setBackgroundColor(Color::clear());
    // Added first so that it lies behind the rest. Its 44 points suit the one-line note; for a
    // post that is still there it is stretched to the full height at the end.
    auto white = std::make_shared<View>(Rect(0, 0, W, 44));
    white->setBackgroundColor(Color::whiteColor());
    block->addSubview(white);
    // A forwarded post the service no longer has: its note instead ("none").
    const Json& share = forwarded.raw;
    // Both conditions count: a record that has a "none" note but also a content is drawn as an
    // ordinary forward. The early return also leaves out the outer post's pictures, voice, files
    // and links.
    if (share.contains("none") && valueFor(share, "content").is_null()) {
        block->addSubview(detailsLabel({10, 12, W - 20, 20}, Font::systemFontOfSize(14), kHeaderGrey,
                                      textOf(valueFor(share, "none")), TextAlignment::Center));
        block->setFrame({0, y, W, 44});
        return block;
    }
    // The name is the forwarded author's as the service gave it, never markup.
    std::string html = "<span style=\"color:rgb(60, 129, 151);\">" + escapeHtml(forwarded.author.name) + " :  </span>";
    html += forwarded.content;
    if (!SHStr_.empty()) html += SHStr_;
    auto textView = std::make_shared<HtmlTextView>(Rect(10, 5, W - 20, 40));
    textView->setBackgroundColor(Color::clear());
    textView->setContentInsets({0, 0, 0, 0});
    textView->setHtml(post::convertText(html, share, post::TextConversion{nullptr, false, 14, true}),
                      postTextOptions(1.2, 1.1));
    const double height = textView->contentHeightForWidth(W - 20);
    textView->setFrame({10, 5, W - 20, height});
    textView->setUserInteractionEnabled(false);
    block->addSubview(textView);
    // 5 points above the text and 10 below it: text 40 high puts the next block at 55.
    double v = height + 15;

    // A forwarded post carries its pictures, voice and files on the outer post.
    const Post& outer = item();
    if (!outer.pictures.empty() || !outer.voices.empty() || !outer.files.empty()) renderer_->setImageArray(outer.pictures);
    // The renderer holds all the outer post's pictures although at most three become pages. The
    // pages are taken from the front of the list, so their tags remain valid indexes into it.
    if (!outer.pictures.empty()) v = addPictures(*block, v, kMaxSharePictures);
    if (!outer.voices.empty()) addVoicePlayer(*block, v, !outer.pictures.empty(), outer.voices[0]);
    auto addRow = [&](const std::shared_ptr<Button>& button) {
        button->setFrame({20, v, W - 40, 40});
        button->setCornerRadius(2);
        button->setClipsToBounds(true);
        button->setBorderWidth(0.5);
        button->setBorderColor(kHeaderButtonBorder);
        block->addSubview(button);
        v += 45;
    };
    if (!outer.files.empty()) v += 5;
    for (const auto& file : outer.files) addRow(renderer_->getAttachsButtonWith(file));
    const std::vector<PostLink> links = PostLink::of(outer);
    if (!links.empty()) v += 5;
    for (const auto& link : links) addRow(renderer_->getLinksButtonWith(link));
    white->setFrame({0, 0, W, v});
    block->setFrame({0, y, W, v});
    return block;
}

// Lays the pictures out as square pages side by side and returns the y below them. Callers make
// sure there is at least one picture. With W 320, y 100 and three pictures, the content is 960
// wide and 425 is returned.
double MVTDetailsViewController::addPictures(View& host, double y, std::size_t most) {
    const double W = headerWidth();
    const std::vector<Attachment>& pictures = item().pictures;
    const int n = int(std::min<std::size_t>(pictures.size(), most));
    auto pages = std::make_shared<ScrollView>(Rect(0, y, W, W));
    pages->setPagingEnabled(true);
    pages->setShowsHorizontalScrollIndicator(false);
    pages->setShowsVerticalScrollIndicator(false);
    pages->setDelegate(weakAs<ScrollViewDelegate>().lock());
    pages->setContentSize({W * n, W});
    // scrollViewDidEndDecelerating ignores scroll views without this tag, so scrolling in another
    // view does not move the dots.
    pages->setTag(kPictureScrollTag);
    const std::string vfs = MVTAccount::sharedInstance().vfsUrl().value_or("");
    auto weakRenderer = std::weak_ptr<DetailKindRenderer>(renderer_);
    for (int i = 0; i < n; ++i) {
        const Attachment& entry = pictures[std::size_t(i)];
        auto picture = std::make_shared<ImageView>(Rect(i * W, 0, W, W));
        picture->setTag(i);
        picture->setUserInteractionEnabled(true);
        const long long id = integerValue(entry.id);
        // Ids 51 to 59 stand for images that ship with the app, feeling_1 to feeling_9, so 54
        // loads feeling_4 and nothing is fetched. The scroll view itself shrinks to 158 points,
        // which is why the result is computed from its frame: y 100 then gives 263.
        if (id >= 51 && id <= 59) {
            pages->setFrame({10, y, 158, 158});
            pages->setContentSize({158, 158});
            picture->setFrame({0, 0, 158, 158});
            picture->setImage(Image::imageNamed("feeling_" + std::to_string(id - 50)));
            picture->setContentMode(ContentMode::ScaleAspectFit);
        } else {
            picture->setContentMode(ContentMode::ScaleAspectFill);
            picture->setClipsToBounds(true);
            const bool big = n == 1;
            // With a file service address and a path on the entry, the thumbnail is asked for by
            // size: ".big" for a single picture, ".middle" for one of several. An entry without a
            // file name keeps an empty page, so the page count and the tags stay in step.
            if (!vfs.empty() && !entry.filePath.empty()) {
                if (entry.fileName) {
                    // toGetThumbImageWith receives just the view, so the tag and the size must be
                    // on it before the call.
                    picture->setAccessibilityValue(big ? ".big" : ".middle");
                    renderer_->toGetThumbImageWith(picture);
                }
            } else if (big) {
                picture->setAccessibilityValue(".big");
                renderer_->toGetThumbImageWith(picture);
            } else {
                renderer_->toShowAttachmentsImage(picture);
            }
        }
        auto tap = std::make_shared<TapGestureRecognizer>();
        // Held weakly, so a tap that comes after the renderer is gone does nothing.
        tap->setAction([weakRenderer](GestureRecognizer& recognizer) {
            if (auto renderer = weakRenderer.lock()) renderer->tapImage(recognizer);
        });
        picture->addGestureRecognizer(tap);
        pages->addSubview(picture);
    }
    host.addSubview(pages);
    y = pages->frame().y() + pages->frame().height() + 5;
    // y already lies 5 points below the pictures and the dots go 20 points above it, so they are
    // drawn over the pictures' lower edge and take no height of their own.
    if (n > 1) createImagePageViewWith(host, n, y);
    return y;
}

void MVTDetailsViewController::createImagePageViewWith(View& host, int count, double y) {
    const double W = headerWidth();
    if (imagePageBgView_) imagePageBgView_->removeFromSuperview();
    // Dots are 15 points apart and the first starts at 10. Three dots make a strip 55 wide,
    // centred at x 132.5 on a 320-point screen.
    const double width = 15.0 * count + 10;
    imagePageBgView_ = std::make_shared<View>(Rect((W - width) / 2, y - 20, width, 10));
    imagePageBgView_->setBackgroundColor(Color::clear());
    for (int i = 0; i < count; ++i) {
        auto dot = std::make_shared<ImageView>(Rect(15.0 * i + 10, 2.5, 5, 5));
        // showWhichImagePageWith looks for page + 10, so both places must use the same offset.
        dot->setTag(i + 10);
        dot->setImage(Image::imageNamed(i == 0 ? "doting.png" : "doted.png"));
        imagePageBgView_->addSubview(dot);
    }
    host.addSubview(imagePageBgView_);
}

void MVTDetailsViewController::showWhichImagePageWith(int page) {
    if (!imagePageBgView_) return;
    const int dots = int(imagePageBgView_->subviews().size());
    // There is one dot for each page, so the number of dots bounds the page. A page outside the
    // range leaves the lit dot as it was.
    if (page < 0 || page >= dots) return;
    for (const auto& dot : imagePageBgView_->subviews())
        if (auto picture = std::dynamic_pointer_cast<ImageView>(dot))
            picture->setImage(Image::imageNamed(picture->tag() == page + 10 ? "doting.png" : "doted.png"));
}

void MVTDetailsViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    if (scrollView.tag() != kPictureScrollTag) return;
    // Paging brings the offset to rest on a multiple of the page width, so 640 on a 320-point
    // screen is page 2, the third picture.
    showWhichImagePageWith(int(scrollView.contentOffset().x / headerWidth()));
}

void MVTDetailsViewController::reloadHeadView() {
    if (!headView_) return;
    // Cleared first because createHeadView appends. The praisers strip comes off too, but
    // nameMember_ keeps it alive and showPrasieNameWith puts it back. The header is handed to the
    // table again at the end so that the table takes up the new height.
    headView_->removeAllSubviews();
    createHeadView();
    if (mytableview_) mytableview_->setTableHeaderView(headView_);
}

void MVTDetailsViewController::creatFooterView() {
    if (footerBtn_) return;
    footerBtn_ = std::make_shared<Button>(Rect(0, 0, headerWidth(), 44));
    footerBtn_->setBackgroundColor(Color::clear());
    footerBtn_->setTitle("");
    footerBtn_->setTitleColor(Color::darkGray());
    footerBtn_->titleLabel()->setFont(Font::systemFontOfSize(16));
    auto weak = weakAs<MVTDetailsViewController>();
    footerBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->initData();
    });
    // Disabled from the start, so an early tap cannot ask initData for a page; the button has to
    // be enabled before it works.
    footerBtn_->setEnabled(false);
}

void MVTDetailsViewController::changeCommentCountFrameWith(const std::string& text) {
    // createHeadView makes the count label and both buttons together, so this one check covers all
    // three.
    if (!adjustlb_) return;
    const double W = headerWidth();
    const std::string count = text.empty() ? "0" : text;
    // Same sums as in createHeadView. When g grows from 13 to 22, the label's right edge stays at
    // W - 10 and the praise button moves 9 points left.
    const double g = TextMeasure::size(count, Font::systemFontOfSize(16)).width + 4;
    const double y = adjustlb_->frame().y();
    adjustlb_->setText(count);
    adjustlb_->setFrame({W - 10 - g, y, g, 40});
    headCommentBtn_->setFrame({W - 30 - g, y, g + 20, 40});
    headPraiseBtn_->setFrame({W - 30 - g - 61, y, 61, 40});
}

// ---- Copying

void MVTDetailsViewController::handleLong(GestureRecognizer& recognizer) {
    // A long press passes through several states; reacting to the first alone opens the menu once
    // per press. The recognizer sits on headView_, so the location and longRect_ share one
    // coordinate system.
    if (recognizer.state() != GestureState::Began) return;
    if (longRect_.contains(recognizer.locationInView(recognizer.view()))) readyToCopyContent();
}

void MVTDetailsViewController::readyToCopyContent() {
    auto weak = weakAs<MVTDetailsViewController>();
    auto& menu = MenuController::shared();
    menu.setMenuItems({{localized("复制"), [weak] {
                            if (auto self = weak.lock()) self->copyContentString();
                        }}});
    menu.setTargetRect(longRect_, headView_);
    menu.setMenuVisible(true, true);
}

void MVTDetailsViewController::copyContentString() {
    // As stored: emoticon codes stay codes and the extra text of the state reply is not added.
    Pasteboard::generalPasteboard().setString(item().bodyText());
}

void MVTDetailsViewController::clickHeadBtn() {
    chooseNamed(item().author);
}

// ---- Voice player

std::string MVTDetailsViewController::returnAudioPath(const std::string& resourceId) { return post::wavFile(resourceId); }

void MVTDetailsViewController::addVoicePlayer(View& host, double& running, bool withPictures, const Attachment& voice) {
    // With pictures, the slider and the times lie over the pictures' lower edge and the buttons
    // below them; without pictures, 10 extra points make room for the slider. Coming in with 425
    // under pictures, the band covers 400 to 420 and running leaves as 475; coming in with 100 and
    // no pictures, it leaves as 160.
    const double W = headerWidth();
    const double Y = running + (withPictures ? 0 : 10);
    const std::string& fileId = voice.resourceId;
    auto weak = weakAs<MVTDetailsViewController>();
    recordBtn_ = std::make_shared<Button>(Rect((W - 33) / 2, Y + 10, 33, 33));
    recordBtn_->setImage(Image::imageNamed("audio_play-big.png"));
    recordBtn_->setImage(Image::imageNamed("audio_pause-big.png"), ControlStateSelected);
    recordBtn_->setImageEdgeInsets({6, 6, 6, 6});
    recordBtn_->setTag(PostKindRenderer::kRecordButtonTag);
    recordBtn_->imageView()->setContentMode(ContentMode::ScaleAspectFill);
    // The hint carries the voice's resource id: selfplayrecord and its download callback read it
    // back to find the file.
    recordBtn_->setAccessibilityHint(fileId);
    bgVedioStr_ = cardvoice::trackFor(voice.track);
    setRecordBtnWith(false);
    recordBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->selfplayrecord(static_cast<Button&>(control));
    });
    host.addSubview(recordBtn_);
    // Covers exactly the area inside the button's insets: 33 less 6 on either side is 21.
    loadView_ = std::make_shared<ImageView>(Rect(6, 6, 21, 21));
    loadView_->setBackgroundColor(Color::rgb255(245, 245, 245));
    loadView_->setImage(Image::imageNamed("load_1.png"));
    std::vector<ImageRef> frames;
    // The still image is load_1, so the animation starts with load_2 and ends on load_1 to run on
    // without a jump. Eight frames in 0.6 seconds give 0.075 seconds each.
    for (int i = 2; i <= 8; ++i) frames.push_back(Image::imageNamed("load_" + std::to_string(i) + ".png"));
    frames.push_back(Image::imageNamed("load_1.png"));
    loadView_->setAnimationImages(frames);
    loadView_->setAnimationDuration(0.6);
    loadView_->setHidden(true);
    recordBtn_->addSubview(loadView_);

    const double x = recordBtn_->frame().x();
    struct Jump {
        int tag;
        double x;
        const char* normal;
        const char* pressed;
    };
    // The tag decides the direction in toRewindOrForward: 0, on the left, steps back and 1, on the
    // right, steps forward, whatever the image names suggest.
    for (const Jump& jump : {Jump{0, x - 66, "go-ahead.png", "go-ahead-press.png"},
                             Jump{1, x + 66, "go-back.png", "go-back-press.png"}}) {
        auto button = std::make_shared<Button>(Rect(jump.x, Y + 10, 33, 33));
        button->setImage(Image::imageNamed(jump.normal));
        button->setImage(Image::imageNamed(jump.pressed), ControlStateHighlighted);
        button->setImageEdgeInsets({6, 6, 6, 6});
        button->setTag(jump.tag);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toRewindOrForward(static_cast<Button&>(control));
        });
        host.addSubview(button);
    }
    if (withPictures) {
        auto band = std::make_shared<View>(Rect(0, Y - 25, W, 20));
        band->setBackgroundColor(Color::rgb255(85, 85, 85));
        band->setAlpha(0.3);
        host.addSubview(band);
    }
    prossSlider_ = std::make_shared<Slider>(Rect(-2, Y - 21, W + 4, 34));
    prossSlider_->setValue(0.005);
    prossSlider_->setThumbImage(Image::imageNamed("jdt.png"));
    prossSlider_->setThumbImage(Image::imageNamed("jdt.png"), ControlStateHighlighted);
    prossSlider_->setMinimumTrackImage(Image::imageNamed("jdt2.png"));
    prossSlider_->setMaximumTrackImage(Image::imageNamed("jdt1.png"));
    prossSlider_->addTarget(ControlEventValueChanged, [weak](Control&) {
        if (auto self = weak.lock()) self->changingSliderValue();
    });
    prossSlider_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toChangeValueForAudio();
    });
    host.addSubview(prossSlider_);

    auto player = VoicePlayer::shared();
    // Each rebuild of the header makes a new button, so a voice that is still playing, or paused,
    // has to be recognised again, by file and by post. nowPlay_ becomes 1 even for a paused voice,
    // so that progress moves this slider once it resumes.
    if (player->nowPlayPath() == returnAudioPath(fileId) && detailsFeedId_ == player->nowPlayId()) {
        const bool playing = player->isPlaying();
        recordBtn_->setSelected(playing);
        setRecordBtnWith(playing);
        nowPlay_ = 1;
    }
    // A voice without a stated length gets no time labels, which is why the other methods test
    // currentLa_ before they use it.
    currentLa_.reset();
    if (!voice.seconds.empty()) {
        allLength_ = int(integerValue(voice.seconds));
        const std::string total = shell::soundTimeLengthWith(allLength_);
        if (withPictures) {
            host.addSubview(detailsLabel({W - 105, Y - 25, 100, 20}, Font::systemFontOfSize(12),
                                              Color::whiteColor(), total, TextAlignment::Right));
            currentLa_ = detailsLabel({5, Y - 25, 100, 20}, Font::systemFontOfSize(12), Color::whiteColor(), "00:00");
        } else {
            host.addSubview(detailsLabel({W - 125, Y + 16, 100, 21}, Font::systemFontOfSize(14), Color::gray(),
                                              total, TextAlignment::Right));
            currentLa_ = detailsLabel({25, Y + 16, 100, 21}, Font::systemFontOfSize(14), Color::rgb255(60, 155, 33),
                                     "00:00");
        }
        host.addSubview(currentLa_);
    }
    running = Y + 50;
}

void MVTDetailsViewController::setRecordBtnWith(bool playing) {
    if (!recordBtn_) return;
    // selfplayrecord switches the button off while a voice downloads. This call switches it on
    // again, so both the success and the failure of a download must come through here.
    recordBtn_->setUserInteractionEnabled(true);
    recordBtn_->setSelected(playing);
    recordBtn_->setImage(Image::imageNamed(playing ? "audio_pause-big-press.png" : "audio_play-big-press.png"),
                         ControlStateHighlighted);
}

namespace {
std::string timeAt(double fraction, int length) {
    // Rounded to the nearest second: a quarter of a 90-second voice is 22.5 and shows as 23.
    return shell::soundTimeLengthWith(int32_t(std::lround(fraction * length)));
}
}  // namespace

void MVTDetailsViewController::changingSliderValue() {
    // While this is set, toShowDetailsProgress drops the player's progress, which would otherwise
    // pull the knob away from the finger.
    changing_ = true;
    if (currentLa_ && prossSlider_) currentLa_->setText(timeAt(prossSlider_->value(), allLength_));
}

void MVTDetailsViewController::toChangeValueForAudio() {
    // The button is selected while the voice plays, and just then is the player told to seek. The
    // flag is cleared after that, so progress from the old position does not move the knob first.
    if (recordBtn_ && recordBtn_->isSelected() && prossSlider_)
        VoicePlayer::shared()->toChangeSoundMgrWith(float(prossSlider_->value()));
    changing_ = false;
}

void MVTDetailsViewController::toRewindOrForward(Button& button) {
    if (!prossSlider_) return;
    changing_ = true;
    const double L = allLength_, at = prossSlider_->value() * L;
    if (button.tag() == 0) {
        // Within the first 15 seconds a step back goes to the start. A length of 0 lands here too,
        // so the division below is not reached with it. In a 60-second voice at 40, the step leads
        // to 25.
        if (at - 15 <= 0) {
            prossSlider_->setValue(0.005);
            if (currentLa_) currentLa_->setText("00:00");
        } else {
            prossSlider_->setValue((at - 15) / L);
            if (currentLa_) currentLa_->setText(timeAt(prossSlider_->value(), allLength_));
        }
        toChangeValueForAudio();
        return;
    }
    // A step that would reach or pass the end stops playback instead: in a 60-second voice, 40
    // moves on to 55, while 45 and later stop. This path skips toChangeValueForAudio, so it has to
    // clear changing_ itself.
    if (L > at + 15) {
        prossSlider_->setValue((at + 15) / L);
        if (currentLa_) currentLa_->setText(timeAt(prossSlider_->value(), allLength_));
        toChangeValueForAudio();
    } else {
        VoicePlayer::shared()->stopPlayAudio();
        changing_ = false;
    }
}

void MVTDetailsViewController::toShowDetailsProgress(const Notification& notification) {
    if (changing_) return;
    // The notification carries the played part as text, from 0 to 1; atof turns text that is not a
    // number into 0.
    const double f = std::atof(textOf(notification.object).c_str());
    auto reset = [this] {
        if (prossSlider_) prossSlider_->setValue(0.005);
        if (currentLa_) currentLa_->setText("00:00");
        if (loadView_) loadView_->stopAnimating();
        if (recordBtn_) recordBtn_->setSelected(false);
    };
    // 1 means that the player holds this post's voice. Otherwise the progress belongs to some
    // other voice, and the post's player goes back to its resting state. Reaching 1 is the end of
    // the voice and resets it as well.
    if (nowPlay_ == 1) {
        if (prossSlider_) prossSlider_->setValue(f);
        if (currentLa_) currentLa_->setText(timeAt(f, allLength_));
        if (f >= 1) reset();
    } else if (prossSlider_) {
        reset();
    }
}

void MVTDetailsViewController::selfplayrecord(Button& button) {
    const std::string id = button.accessibilityHint();
    // The id becomes part of a file path, so anything but a plain name is turned away before the
    // path is built.
    if (!post::isPlainName(id)) return;
    auto player = VoicePlayer::shared();
    const std::string path = returnAudioPath(id);
    auto opener = view()->accessibilityHint() == "feed" ? delegate() : nullptr;
    // No playable file yet: whatever plays is stopped at once, and the button stays off during the
    // download so that a second tap cannot start another.
    if (!MVTPublicMethod::fileExistsAtPath(path)) {
        if (!player->nowPlayPath().empty()) player->stopPlayAudio();
        stopCommentRow();
        loadView_->setHidden(false);
        loadView_->startAnimating();
        button.setUserInteractionEnabled(false);
        downloadVoice(id, [](MVTDetailsViewController& self) {
            // The header may have been rebuilt during the download, so the id and the views are
            // taken from the screen as it is now, not from the button that was tapped.
            if (!self.recordBtn_) return;
            self.loadView_->stopAnimating();
            self.loadView_->setHidden(true);
            self.setRecordBtnWith(true);
            self.nowPlay_ = 1;
            self.isCommentVedio_ = false;
            playPostVoice(returnAudioPath(self.recordBtn_->accessibilityHint()), self.bgVedioStr_, self.detailsFeedId_);
            if (self.view()->accessibilityHint() == "feed")
                if (auto feed = self.delegate()) feed->toStartHomeAudio();
        });
        return;
    }
    isCommentVedio_ = false;
    // Paused here and tapped again: the same file for this very post resumes. The same
    // file attached to another post is another voice.
    const bool thisVoice = player->nowPlayPath() == path && player->nowPlayId() == detailsFeedId_;
    const bool play = !button.isSelected();
    if (play) {
        // Resuming continues from where the voice was paused, and the feed list hears
        // toPlayOrStopAudio. A fresh start further down first stops any other voice and reports
        // toStartHomeAudio instead.
        if (thisVoice) {
            player->playsound();
            setRecordBtnWith(true);
            nowPlay_ = 1;
            if (opener) opener->toPlayOrStopAudio(true);
            return;
        }
        if (!player->nowPlayPath().empty()) player->stopPlayAudio();
        stopCommentRow();
        loadView_->stopAnimating();
        loadView_->setHidden(true);
        setRecordBtnWith(true);
        nowPlay_ = 1;
        playPostVoice(path, bgVedioStr_, detailsFeedId_);
        if (opener) opener->toStartHomeAudio();
        return;
    }
    setRecordBtnWith(false);
    if (thisVoice) {
        player->pauseSound();
        if (opener) opener->toPlayOrStopAudio(false);
        return;
    }
    // The button showed a playing voice, but the player no longer holds this one. The slider
    // returns to the start and the player's page decides the rest: a list's voice is left to the
    // delegate to stop, one of this screen is stopped here.
    if (prossSlider_) prossSlider_->setValue(0.005);
    if (currentLa_) currentLa_->setText("00:00");
    const int page = player->nowPlayPage();
    if (page == VoicePlayer::VoicePageHome || page == VoicePlayer::VoicePageSquare) {
        if (auto list = delegate()) list->toStopHomeAudio();
    } else if (page == VoicePlayer::VoicePageDetails) {
        nowPlay_ = 0;
        player->stopPlayAudio();
    }
}

void MVTDetailsViewController::downloadVoice(const std::string& resourceId,
                                             std::function<void(MVTDetailsViewController&)> then) {
    const std::string url = ServiceAddress::resourceDownloadUrl(resourceId, shell::getTokenWith(resourceId));
    auto weak = weakAs<MVTDetailsViewController>();
    const std::string name = "Downfile" + resourceId;
    // Registered before the download starts at the end of this method, so that even an immediate
    // result is heard. The token is kept under the notification's name, so downloads of different
    // voices do not disturb each other.
    downloadTokens_[name] = NotificationCenter::defaultCenter().addObserver(
        name, [weak, resourceId, name, then](const Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            self->downloadTokens_.erase(name);
            // Playback uses the wav file and not the downloaded one, so success also needs
            // ensureWav, which is not tried when the download itself failed. On failure the
            // downloaded file is deleted, so that it is not left behind.
            const bool ok = textOf(notification.object) == "downloadSuccess" && cardvoice::ensureWav(resourceId);
            if (!ok) {
                MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
                if (self->loadView_) {
                    self->loadView_->stopAnimating();
                    self->loadView_->setHidden(true);
                }
                self->setRecordBtnWith(false);
                // A full or read-only disk has been told in its own words.
                if (!isToldStorageFault(notification.userInfo)) self->shareResult(localized("下载失败"));
                return;
            }
            then(*self);
        });
    VoicePlayer::downloadVoice(url, post::voiceFile(resourceId), name);
}

// ---- Praisers strip

void MVTDetailsViewController::showPrasieNameWith(double y) {
    const double W = headerWidth();
    // Made once and reused: later calls just move it and change its text, so its handler is added
    // a single time. The text ends at W - 36, one point before the arrow.
    if (!nameMember_) {
        nameMember_ = std::make_shared<Button>(Rect(10, y, W - 20, 40));
        nameMember_->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::clear())->image());
        nameMember_->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::rgb255(229, 229, 229))->image(),
                                        ControlStateHighlighted);
        auto weak = weakAs<MVTDetailsViewController>();
        nameMember_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toShowMoreMember();
        });
        auto heart = std::make_shared<ImageView>(Rect(0, 13, 14, 14));
        heart->setImage(Image::imageNamed("liked.png"));
        nameMember_->addSubview(heart);
        auto names = detailsLabel({21, 10, W - 57, 20}, Font::fontWithName("Helvetica", 14), Color::rgb255(60, 129, 151),
                                 nameString_);
        names->setTag(kStripLabelTag);
        nameMember_->addSubview(names);
        auto arrow = std::make_shared<ImageView>(Rect(W - 35, 15, 10, 10));
        arrow->setImage(Image::imageNamed("rightArrow"));
        nameMember_->addSubview(arrow);
        auto line = std::make_shared<View>(Rect(0, 0, W - 20, 0.6));
        line->setBackgroundColor(kHeaderLine);
        nameMember_->addSubview(line);
    } else {
        nameMember_->setFrame({10, y, W - 20, 40});
        if (auto names = std::dynamic_pointer_cast<Label>(nameMember_->viewWithTag(kStripLabelTag)))
            names->setText(nameString_);
    }
    headView_->addSubview(nameMember_);
}

void MVTDetailsViewController::relayoutHeader(double height) {
    const double W = headerWidth();
    // The table gets the header again after its frame has changed, so that the rows below are laid
    // out from the new height.
    headView_->setFrame({0, 0, W, height});
    if (auto line = headView_->viewWithTag(kSeparatorTag)) line->setFrame({10, height - 0.6, W - 20, 0.6});
    if (mytableview_) {
        mytableview_->setTableHeaderView(headView_);
        mytableview_->reloadData();
    }
}

void MVTDetailsViewController::newLike() {
    // Brings the strip in line with nameString_, which showPraise sets before calling. A strip
    // already in place just gets new text; otherwise it is added at the bottom edge or taken off.
    // A header 300 high becomes 340 with the first praiser and 300 again when the last one goes.
    if (!headView_) return;
    const double W = headerWidth();
    const double H = headView_->frame().height();
    if (!nameString_.empty()) {
        if (nameMember_) {
            if (auto names = std::dynamic_pointer_cast<Label>(nameMember_->viewWithTag(kStripLabelTag)))
                names->setText(nameString_);
            // The strip may exist without being on the header, after its names were emptied. This
            // test keeps the 40 points from being added twice.
            if (nameMember_->superview() != headView_) {
                nameMember_->setFrame({10, H, W - 20, 40});
                headView_->addSubview(nameMember_);
                relayoutHeader(H + 40);
            }
        } else {
            showPrasieNameWith(H);
            relayoutHeader(H + 40);
        }
        return;
    }
    if (nameMember_ && nameMember_->superview() == headView_) {
        nameMember_->removeFromSuperview();
        relayoutHeader(H - 40);
    }
}

void MVTDetailsViewController::toShowMoreMember() {
    auto list = std::make_shared<MVTFeedLoveMemberViewController>();
    list->setModule(modelName_);
    list->setModuleId(modelID_);
    // Passed through a number, so the list receives plain digits whatever form the stored count
    // has.
    list->setLoveCount(std::to_string(integerValue(Json(item().likeCount))));
    if (auto* navigation = navigationController()) navigation->pushViewController(list, true);
}
