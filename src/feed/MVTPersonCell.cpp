/*
 * Draws a feed row by computing frames by hand. The post factory stores the record, index and
 * delegate, then runs all(), which walks down the row with a running y: the helpers that add a
 * section take y and return where the next one starts, and the last y becomes the row's height. A
 * second factory makes the closing row of a list instead: a spinner, a retry button or an end
 * notice. Controls hold the cell weakly and pass taps on to the list's delegate, so a tap does
 * nothing once the list is gone.
 */
#include "feed/MVTPersonCell.h"

#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Markup.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Screen.h"

#include <unordered_map>

using namespace platform;

namespace {

const Color kCellGrey = Color::rgb255(119, 119, 119);
const Color kCountColor = Color::rgb255(150, 156, 143);
// Between the heart or the bubble and its count.
constexpr double kCountGap = 5;
// The comment previews write this same colour as literal rgb text in their markup, so change both
// together if names are to look alike in the two places.
const Color kPraiserColor = Color::rgb255(60, 129, 151);

// Any role not named here, an empty one included, gets the last colour, which is also the
// student's.
Color roleBarColor(const std::string& role) {
    if (role == "teacher" || role == "admin" || role == "system") return Color::rgb255(81, 186, 247);
    if (role == "parent") return Color::rgb255(130, 130, 130);
    return Color::rgb255(243, 164, 39);
}

std::shared_ptr<Label> cellLabel(const Rect& frame, const Font& font, const Color& color, const std::string& text,
                                 TextAlignment alignment = TextAlignment::Left) {
    auto view = std::make_shared<Label>(frame);
    view->setBackgroundColor(Color::clear());
    view->setFont(font);
    view->setTextColor(color);
    view->setTextAlignment(alignment);
    view->setText(text);
    return view;
}

// The time text of a post, which depends on the time now and the language: remembered
// for the current second, since every row is built twice (for its height and for display).
std::string timeText(const std::string& dateline) {
    // These statics are shared by all rows and have no lock, so calls must come from one thread.
    // Starting at -1 makes the first call take the reset branch.
    static long long second = -1;
    static std::string language;
    static std::unordered_map<std::string, std::string> texts;
    const long long now = static_cast<long long>(platform::now());
    const std::string current = InternationalControl::bundle()->code();
    // Checking the language as well as the second matters: after a switch within the same second
    // the map would still hand out texts in the old language. Clearing also keeps the map down to
    // the times asked for since the last reset.
    if (now != second || current != language) {
        second = now;
        language = current;
        texts.clear();
    }
    auto found = texts.find(dateline);
    if (found != texts.end()) return found->second;
    return texts[dateline] = shell::getDateWith(Json(dateline));
}

// The cycle starts at load_2 and ends at load_1 because load_1 is the still picture set on the
// spinner, so the motion carries on from it. A picture that cannot be found is left out, so the
// list holds no null frames.
std::vector<ImageRef> loadingFrames() {
    std::vector<ImageRef> frames;
    for (const char* name : {"load_2", "load_3", "load_4", "load_5", "load_6", "load_7", "load_8", "load_1"})
        if (auto image = feedPicture(name)) frames.push_back(image);
    return frames;
}

}  // namespace

// Leaves the row empty. Layout cannot start here, because all() calls self(), and
// shared_from_this() only works once a shared_ptr owns the object; make rows through the two
// static factories.
MVTPersonCell::MVTPersonCell() : TableViewCell(TableViewCellStyle::Default, "") {}

MVTPersonCell::~MVTPersonCell() = default;

std::shared_ptr<MVTPersonCell> MVTPersonCell::self() {
    return std::static_pointer_cast<MVTPersonCell>(shared_from_this());
}

// The cell is its own text delegate and, below, its own kind renderer. Both are handed out weakly,
// so a view inside the cell does not keep the cell alive through them.
std::weak_ptr<HtmlTextViewDelegate> MVTPersonCell::textDelegate() { return self(); }

std::weak_ptr<PostKindRenderer> MVTPersonCell::renderer() { return self(); }

// One shared blank post stands in wherever a row has no record, the last row included. It keeps
// post_ non-null, which is why the other methods dereference it without a check.
std::shared_ptr<const Post> MVTPersonCell::emptyRecord() {
    static const auto none = std::make_shared<const Post>(Post::fromJson(Json::object()));
    return none;
}

// Reads the content view's tag, not nowIndex_, which voiceIndex() returns. The cast lets this
// const method call contentView().
int MVTPersonCell::voteIndex() const {
    auto content = const_cast<MVTPersonCell*>(this)->contentView();
    return content->tag();
}

std::shared_ptr<MVTPersonCell> MVTPersonCell::initWithtData(std::shared_ptr<const Post> record, int tag, int index,
                                                            const std::shared_ptr<CellDelegate>& delegate) {
    auto cell = std::make_shared<MVTPersonCell>();
    cell->setBackgroundColor(Color::clear());
    cell->setTag(tag);
    // A null record, or one whose raw JSON is not an object, leaves the blank post in place, so
    // the row is still laid out, with empty fields.
    if (record && record->raw.is_object()) cell->post_ = std::move(record);
    // Must be set before all(), which copies it into the praise button's tag. The copy does not
    // follow later changes of the row's position.
    cell->nowIndex_ = index;
    cell->delegate_ = delegate;
    cell->all();
    return cell;
}

std::shared_ptr<MVTPersonCell> MVTPersonCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier,
                                                            bool isLoad, bool isFalse,
                                                            const std::shared_ptr<CellDelegate>& delegate) {
    auto cell = std::make_shared<MVTPersonCell>();
    cell->initWithStyle(style, reuseIdentifier);
    cell->delegate_ = delegate;
    cell->buildLastRow(isLoad, isFalse);
    return cell;
}

// ---- The last row

void MVTPersonCell::buildLastRow(bool isLoad, bool isFalse) {
    const double W = Screen::mainScreen().bounds().width();
    setSelectionStyle(TableViewCellSelectionStyle::Gray);
    setFrame({0, 0, W, 40});
    // isLoad wins when both flags are set. With isLoad false, isFalse true gives the retry button,
    // and both false gives the end notice.
    if (isLoad) {
        addSpinnerRow();
    } else if (isFalse) {
        auto retry = Button::buttonWithType(ButtonType::Custom);
        retry->setFrame({0, 0, W, 40});
        // againToGetListData() finds the button by this tag to take it away.
        retry->setTag(kRetryTag);
        retry->setTitle(localized("点击重新加载"));
        retry->setTitleColor(Color::darkGray());
        retry->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
        // The cell owns the button and the button owns this closure, so a strong pointer here
        // would form a cycle and the row would never be freed.
        std::weak_ptr<MVTPersonCell> weak = self();
        retry->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto cell = weak.lock()) cell->againToGetListData();
        });
        contentView()->addSubview(retry);
    } else {
        contentView()->addSubview(cellLabel({10, 5, W - 20, 30}, Font::boldSystemFontOfSize(14), Color::gray(),
                                            localized("已加载全部"), TextAlignment::Center));
    }
}

// Used both for a row that starts out loading and for one that is retried. On a screen 320 wide
// the spinner covers 125 to 145, and the text is centred at 175 in a label from 125 to 225.
void MVTPersonCell::addSpinnerRow() {
    const double W = Screen::mainScreen().bounds().width();
    auto spinner = std::make_shared<ImageView>(Rect(W / 2 - 35, 10, 20, 20));
    spinner->setTag(kSpinnerTag);
    spinner->setImage(feedPicture("load_1"));
    spinner->setAnimationImages(loadingFrames());
    spinner->setAnimationDuration(0.8);
    spinner->startAnimating();
    contentView()->addSubview(spinner);
    contentView()->addSubview(cellLabel({W / 2 - 35, 5, 100, 30}, Font::boldSystemFontOfSize(14), Color::gray(),
                                        localized("更多..."), TextAlignment::Center));
}

void MVTPersonCell::againToGetListData() {
    // The retry button goes before the list is asked, so a second tap cannot start another
    // request, and the spinner is already in place when the list answers.
    contentView()->removeSubviewsWhere([&](const View& view) { return view.tag() == kRetryTag; });
    addSpinnerRow();
    if (auto list = delegate()) list->againGetListData();
}

// ---- The post

void MVTPersonCell::all() {
    const double W = Screen::mainScreen().bounds().width();
    auto content = contentView();
    const Person& author = post_->author;
    const std::string role = author.role;
    std::weak_ptr<MVTPersonCell> weak = self();

    // The white disc is 44 wide and the avatar 40, set 2 points further in, which leaves a white
    // ring 2 points thick. Each corner radius is half the size, so change them together.
    auto ring = std::make_shared<ImageView>(Rect(11, 13, 44, 44));
    ring->setBackgroundColor(Color::whiteColor());
    ring->setCornerRadius(22);
    ring->setClipsToBounds(true);
    content->addSubview(ring);
    auto avatar = Button::buttonWithType(ButtonType::Custom);
    avatar->setFrame({13, 15, 40, 40});
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setBackgroundColor(Color::clear());
    const std::string uid = author.uid;
    avatar->setAccessibilityHint(uid);
    avatar->setAccessibilityValue(role);
    avatar->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto cell = weak.lock()) cell->clickHeadBtn();
    });
    content->addSubview(avatar);
    MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(uid, "png"), role);

    // Added with no height, since the row's height is not known yet; the end of this method sets
    // the real frame.
    auto roleBar = std::make_shared<View>(Rect(0, 3, 3, 0));
    roleBar->setBackgroundColor(roleBarColor(role));
    content->addSubview(roleBar);

    const Font nameFont = Font::systemFontOfSize(16);
    const std::string name = author.name;
    content->addSubview(cellLabel({65, 15, W - 60, 20}, nameFont, Color::rgb255(71, 136, 159), name));
    if (role == "teacher") {
        // The mark follows the measured name, so it must be measured in the label's own font. A
        // name 48 wide puts it at 65 + 48 + 5 = 118.
        auto mark = std::make_shared<ImageView>(
            Rect(65 + TextMeasure::sizeWithFont(name, nameFont).width + 5, 17, 14, 14));
        mark->setImage(feedPicture("teacherMark.png"));
        content->addSubview(mark);
    }
    content->addSubview(cellLabel({W - 200, 15, 190, 20}, Font::systemFontOfSize(12), kCellGrey,
                                  timeText(post_->time),
                                  TextAlignment::Right));

    // 35 is the bottom of the name label (15 + 20). A student's class line moves y to 60, and a
    // visibility line adds 19 more, so a student's own post with both starts its content at 79.
    double y = 35;
    if (role == "student") {
        content->addSubview(cellLabel({65, 35, 190, 20}, Font::systemFontOfSize(12), kCellGrey, post_->className));
        y = 60;
    }
    const auto& account = MVTAccount::sharedInstance();
    const std::string viewerRole = account.role().value_or("");
    // The visibility line is for the post's owner only, and not when the viewer is a parent. An
    // empty key means there is nothing to show and takes no room.
    if (post_->isOwnBy(account.userId().value_or("")) && viewerRole != "parent") {
        const std::string key = post_->visibilityKey(viewerRole);
        if (!key.empty()) {
            const Font font = Font::systemFontOfSize(10);
            const std::string text = localized(key);
            content->addSubview(cellLabel({65, y, TextMeasure::sizeWithFont(text, font).width + 4, 20}, font, kCellGrey, text));
            y += 19;
        }
    }

    const PostBlocks blocks = PostBlocks::of(*post_);
    if (blocks.badge) {
        // Has to be set before addPostText(), which skips the body of a post with a badge.
        isDecoration_ = true;
        content->addSubview(showDecorationWithDic(*blocks.badge, y));
        y += 75;
    }
    y = addPostText(y, blocks.cut);

    // The view is built as the argument, so it is placed at the old y before this body moves y on.
    // It must therefore come back with its final frame, as its height is what gets added.
    auto addKind = [&](const std::shared_ptr<View>& view) {
        content->addSubview(view);
        y += view->frame().height();
    };
    // A block can be present yet blank; an empty id or course name leaves it out, so it adds no
    // height.
    if (blocks.vote && !blocks.vote->id.empty()) addKind(showVoteWithDic(*blocks.vote, post_->title, y));
    if (blocks.lesson && !blocks.lesson->courseName.empty()) addKind(showLessonWithDic(*blocks.lesson, y));
    if (blocks.activity && !blocks.activity->id.empty()) addKind(showActiveWithDic(*blocks.activity, y));
    if (blocks.share && (!blocks.share->authorName.empty() || !blocks.share->reason.empty())) {
        // Turns off the post's own pictures, voice, files and links below. A share block with
        // neither author nor reason does not get here, so those are then drawn as usual.
        isShare_ = true;
        addKind(showShareWithDic(*blocks.share, y));
    }
    y += 5;

    if (!isShare_) {
        if (!post_->pictures.empty()) y = addPictureRow(*content, post_->pictures, y, false);
        // Only the first voice gets a row, however many the post has.
        if (!post_->voices.empty()) y = addVoiceRow(*content, post_->voices[0], y, false);
        // Files stack edge to edge at 40 points, while links are 30 high on a step of 33. Each
        // group ends with 5 more points if it has any entries: two files take 85, two links 71.
        for (const auto& file : post_->files) {
            auto button = getAttachsButtonWith(file);
            button->setFrame({65, y, W - 75, 40});
            button->setCornerRadius(2);
            button->setClipsToBounds(true);
            button->setBorderWidth(0.6);
            button->setBorderColor(Color::rgb255(225, 225, 225));
            content->addSubview(button);
            y += 40;
        }
        if (!post_->files.empty()) y += 5;
        for (const auto& link : blocks.links) {
            auto button = getLinksButtonWith(link);
            button->setFrame({65, y, W - 75, 30});
            button->setCornerRadius(2);
            button->setClipsToBounds(true);
            button->setBorderWidth(0.6);
            button->setBorderColor(Color::rgb255(225, 225, 225));
            content->addSubview(button);
            y += 33;
        }
        if (!blocks.links.empty()) y += 5;
    }

    y = addActionRow(y);
    // Passed on to the comment previews, which add the bottom margin under the praisers when there
    // are no comments.
    const bool praisers = !post_->praisers.empty();
    if (praisers) y = addPraisers(y);
    y = addCommentPreviews(y, praisers);

    // Leaves 3 points free at both ends: with y at 200 the bar runs from 3 to 197.
    roleBar->setFrame({0, 3, 3, y - 6});
    auto separator = std::make_shared<View>(Rect(65, y - 0.6, W - 20, 0.6));
    separator->setBackgroundColor(Color::rgb255(217, 222, 216));
    content->addSubview(separator);
    // Must stay last: anything that moves y after this would fall outside the row's height.
    setFrame({0, 0, W, y});
}

// Returns y unchanged when there is no body or a badge was drawn. In those cases no long press is
// installed either, and longRect_ keeps its default.
double MVTPersonCell::addPostText(double y, bool cut) {
    const std::string body = post_->bodyText();
    if (body.empty() || isDecoration_) return y;
    const double W = Screen::mainScreen().bounds().width();
    contentText_ = std::make_shared<HtmlTextView>(Rect(65, y, W - 70, 40));
    contentText_->setBackgroundColor(Color::clear());
    // With touches off in the text, the long press is attached to the content view instead.
    contentText_->setUserInteractionEnabled(false);
    contentText_->setDelegate(self());
    post::TextConversion conversion{"more", false, 16, false};
    contentText_->setHtml(post::convertText(body, cut, conversion), postTextOptions(1.2, 1.0));
    // Measured at the same width as the frame, or the wrapped lines would not fit the height. With
    // y at 60 and a height of 38, the next section starts at 103.
    const double height = contentText_->contentHeightForWidth(W - 70);
    if (height > 0) {
        contentText_->setFrame({65, y, W - 70, height});
        y += height + 5;
    }
    contentView()->addSubview(contentText_);
    // Taken after the final frame is set. It is in the content view's coordinates, the same ones
    // handleLong() uses for the touch point.
    longRect_ = contentText_->frame();
    auto press = std::make_shared<LongPressGestureRecognizer>();
    press->setMinimumPressDuration(kLongPressSeconds);
    std::weak_ptr<MVTPersonCell> weak = self();
    press->setAction([weak](GestureRecognizer& recognizer) {
        if (auto cell = weak.lock()) cell->handleLong(recognizer);
    });
    contentView()->addGestureRecognizer(press);
    return y;
}

// Laid out from the right edge inwards: the comment count's width places the comment button, and
// that places the praise button.
double MVTPersonCell::addActionRow(double y) {
    const double W = Screen::mainScreen().bounds().width();
    auto content = contentView();
    const Font font = Font::systemFontOfSize(12);
    const std::string comments = post_->commentCount;
    // The 4 extra points are slack. The text is set right, so they lie to the left of the digits,
    // and countStart below takes them off again.
    const double w = TextMeasure::sizeWithFont(comments, font).width + 4;
    content->addSubview(cellLabel({W - 10 - w, y, w, 40}, font, kCountColor, comments, TextAlignment::Right));
    std::weak_ptr<MVTPersonCell> weak = self();

    commentButton_ = Button::buttonWithType(ButtonType::Custom);
    commentButton_->setFrame({W - 32 - w, y, w + 20, 40});
    commentButton_->setBackgroundColor(Color::clear());
    commentButton_->setImage(feedPicture("message_p.png"));
    commentButton_->setImage(feedPicture("messaged_p.png"), ControlStateHighlighted);
    // The bubble keeps the heart's gap before its count, however wide the count: centred
    // in the button it reached into a count of two digits.
    const double countStart = W - 10 - (w - 4);  // set right in its label
    commentButton_->setContentHorizontalAlignment(ControlContentHorizontalAlignment::Right);
    // For a count 14 wide, w is 18 and the button ends at W - 12. The digits start at W - 24, the
    // bubble has to end at W - 29, and so the right inset is 17.
    commentButton_->setImageEdgeInsets({0, 0, 0, commentButton_->frame().maxX() - (countStart - kCountGap)});
    // Carries data, not only a description: readyToCommentDynamicWith() reads the post's id back
    // from here.
    commentButton_->setAccessibilityValue(post_->id);
    // A bubble only: the label lets the automation (and a screen reader) find it.
    commentButton_->setAccessibilityLabel(localized("评论"));
    commentButton_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto cell = weak.lock()) cell->readyToCommentDynamicWith(static_cast<Button&>(control));
    });
    content->addSubview(commentButton_);

    praiseButton_ = Button::buttonWithType(ButtonType::Custom);
    praiseButton_->setFrame({commentButton_->frame().x() - 61, y, 61, 40});
    praiseButton_->setBackgroundColor(Color::clear());
    // The list receives the button itself on a tap, so the row index and the post's id travel on
    // it as tag and hint.
    praiseButton_->setTag(nowIndex_);
    praiseButton_->setAccessibilityHint(post_->id);
    praiseButton_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto cell = weak.lock()) cell->praiseBtnClicked(static_cast<Button&>(control));
    });
    auto heart = std::make_shared<ImageView>(Rect(15, 13.5, 13, 13));
    // The heart and the count carry public tags, so code that has only the button can find and
    // update them.
    heart->setTag(kPraiseIconTag);
    heart->setImage(feedPicture(post_->praised() ? "liked.png" : "like.png"));
    praiseButton_->addSubview(heart);
    auto count = cellLabel({15 + 13 + kCountGap, 10, 40, 20}, font, kCountColor, post_->likeCount);
    count->setTag(kPraiseCountTag);
    praiseButton_->addSubview(count);
    content->addSubview(praiseButton_);
    return y + 40;
}

double MVTPersonCell::addPraisers(double y) {
    const double W = Screen::mainScreen().bounds().width();
    auto strip = std::make_shared<View>(Rect(65, y, W - 75, 18));
    strip->setBackgroundColor(Color::whiteColor());
    auto heart = std::make_shared<ImageView>(Rect(5, 2.5, 13, 13));
    heart->setImage(feedPicture("liked.png"));
    strip->addSubview(heart);
    // Created empty and filled by the reload call below, so the first text and later updates take
    // the same path. The label must exist before that call, which otherwise does nothing.
    praiseUsersLa_ = cellLabel({26, 0, W - 96, 18}, Font::fontWithName("Helvetica", 12), kPraiserColor, "");
    strip->addSubview(praiseUsersLa_);
    contentView()->addSubview(strip);
    reloadpraiseUsersWith(*post_);
    return y + 18.6;
}

double MVTPersonCell::addCommentPreviews(double y, bool praisersDrawn) {
    const std::vector<CommentPreview> comments = post_->commentPreviews();
    // Without comments only the margin under the praisers remains; with neither, the action row
    // ends the post.
    if (comments.empty()) return praisersDrawn ? y + 15 : y;
    std::string joined;
    std::size_t shown = 0;
    for (const auto& comment : comments) {
        // The counter is compared before it grows, so 0, 1 and 2 pass and the fourth comment ends
        // the loop.
        if (shown++ == 3) break;
        // The name is joined into markup, so it is escaped: an angle bracket in it would otherwise
        // be read as a tag. A voice comment shows a fixed word in place of its text.
        joined += "<li><span style=\"color:rgb(60, 129, 151);\">" + escapeHtml(comment.name) + " </span>" +
                  (comment.voice ? std::string("[语音]") : comment.text) + "</li>";
    }
    const double W = Screen::mainScreen().bounds().width();
    // A separate view gives the white background. It is added before the text so that it lies
    // behind, and takes the text's height once that is known.
    auto white = std::make_shared<View>(Rect(65, y, W - 75, 40));
    white->setBackgroundColor(Color::whiteColor());
    commentText_ = std::make_shared<HtmlTextView>(Rect(70, y, W - 75, 40));
    commentText_->setBackgroundColor(Color::clear());
    // The text starts 5 points inside its white box and so ends 5 points before the view
    // does: a long comment wraps at the box's edge instead of running past it.
    commentText_->setContentInsets({0, 0, 0, 5});
    commentText_->setUserInteractionEnabled(false);
    commentText_->setDelegate(self());
    post::TextConversion conversion{nullptr, false, 15, false};
    commentText_->setHtml(post::convertText(joined, false, conversion), postTextOptions(1.0, 1.0));
    contentView()->addSubview(white);
    contentView()->addSubview(commentText_);
    const double height = commentText_->contentHeightForWidth(W - 75);
    // Text without height takes no room and gets no bottom margin.
    if (height <= 0) return y;
    commentText_->setFrame({70, y, W - 75, height});
    white->setFrame({65, y, W - 75, height});
    return y + height + 15;
}

// Puts a comma before each name and then drops the first one: "a", "" and "c" give ",a,c" and so
// "a,c". The empty check is needed because substr(1) on an empty string throws.
std::string MVTPersonCell::praisersText(const std::vector<Person>& praisers) {
    std::string text;
    for (const auto& praiser : praisers) {
        if (praiser.name.empty()) continue;
        text += ',';
        text += praiser.name;
    }
    return text.empty() ? text : text.substr(1);
}

void MVTPersonCell::reloadpraiseUsersWith(const Post& record) {
    // The label exists only if the post had praisers when the row was made. A row made without
    // them must be built anew to show its first praiser.
    if (praiseUsersLa_) praiseUsersLa_->setText(praisersText(record.praisers));
}

// ---- Selection and taps

void MVTPersonCell::setSelected(bool selected, bool animated) {
    // Set before the base call, so the grey background is in place when the base class applies the
    // selection.
    setSelectedBackgroundView(MVTPublicMethod::imageViewWithColor(Color::rgb255(229, 229, 229)));
    TableViewCell::setSelected(selected, animated);
}

// Deliberately empty and without a base call: touching the row does not change its look, only
// selection does.
void MVTPersonCell::setHighlighted(bool, bool) {}

void MVTPersonCell::clickHeadBtn() {
    // This is the row's own tag, given to initWithtData(), not the button's. Rows made with
    // another tag ignore taps on the avatar.
    if (tag() != 2) return;
    if (auto list = delegate()) list->chooseNamed(post_->author);
}

void MVTPersonCell::praiseBtnClicked(Button& button) {
    if (auto list = delegate()) list->sendPraiseWith(button);
}

void MVTPersonCell::readyToCommentDynamicWith(Button& button) {
    if (auto list = delegate()) list->toCommentDynamicWith(button.accessibilityValue());
}

void MVTPersonCell::handleLong(GestureRecognizer& recognizer) {
    // A press goes through several states; acting on the first alone gives one call to the list
    // per press.
    if (recognizer.state() != GestureState::Began) return;
    const Point at = recognizer.locationInView(recognizer.view());
    // The recogniser covers the whole content view, so presses outside the post's text are dropped
    // here.
    if (!longRect_.contains(at)) return;
    std::string text;
    // An album post is copied as the body text shown in the row, other types as their content
    // field.
    if (post_->type == "class_album")
        text = post_->bodyText();
    else
        text = post_->content;
    if (auto list = delegate()) list->readyToCopyContentWith(longRect_, nowIndex_, text);
}

void MVTPersonCell::zfBtnClicked(Button& button) {
    // The list gets the button's tag as text, so whoever makes the button must put the value to
    // forward in its tag.
    if (auto list = delegate()) list->readyToForwardWith(std::to_string(button.tag()));
}

void MVTPersonCell::deleBtnClicked() {
    if (auto list = delegate()) list->deleteState(post_->id);
}

// Unlike deleBtnClicked(), this also passes the row index and the button's tag along with the
// post's id.
void MVTPersonCell::DeleteDynamic(Button& button) {
    if (auto list = delegate()) list->deleteDynamicWith(post_->id, nowIndex_, button.tag());
}

// ---- Text view answers

std::shared_ptr<View> MVTPersonCell::viewForLink(HtmlTextView&, const HtmlLink& link, const Rect& frame) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(frame);
    button->setAccessibilityHint(link.url);
    // Copied for the closure, since the link is only a reference argument and the tap comes after
    // this call has returned.
    const std::string url = link.url;
    button->addTarget(ControlEventTouchUpInside, [url](Control&) { Application::shared().openURL(url); });
    return button;
}

std::shared_ptr<View> MVTPersonCell::viewForAttachment(HtmlTextView&, const HtmlAttachment& attachment,
                                                       const Rect& frame) {
    auto picture = std::make_shared<LazyImageView>(frame);
    picture->setDisplaySize(frame.size);
    picture->setDelegate(self());
    // The attachment's own image comes first, then the stock picture, so the view has something to
    // show before any remote one arrives.
    picture->setImage(attachment.image ? attachment.image : feedPicture("honor_meyo.gif"));
    // Comes last, so the display size, delegate and first image are set before the view learns its
    // address. An empty address is not passed on.
    if (!attachment.remoteUrl.empty()) picture->setUrl(attachment.remoteUrl);
    return picture;
}
