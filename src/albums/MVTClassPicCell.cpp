/*
 * Lays out one photo-post row from top to bottom, carrying a running y from which the cell's
 * height is taken, and passes taps on to a weakly held delegate. reloadDataWith copies the post
 * and makes the subviews, and their handlers lead to tapImage, praiseBtnClicked and toDeletePic,
 * which use that copy or the buttons' hints. Deleting takes two steps: toDeletePic puts the post
 * id in a string shared by all cells and shows an alert, and the alert's answer reads the id back.
 * Because filling adds subviews and removes none, a cell is meant to be filled once.
 */
#include "albums/MVTClassPicCell.h"

#include "albums/AlbumCommon.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceId.h"
#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "platform/Markup.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

// The post id whose delete confirmation is showing: one for all rows.
std::string& pendingDeletePostId() {
    // Made on the first call and kept for the life of the process. The reference lets toDeletePic
    // write the id and the alert handler read it; the next tap on a delete button overwrites it.
    static std::string id;
    return id;
}

const Color kClassPicCounterGrey = Color::rgb255(100, 108, 95);

std::shared_ptr<Label> classPicLabel(const Rect& frame, double size, const Color& color, TextAlignment alignment) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace

// Filling calls shared_from_this, so a cell has to be owned by a shared_ptr before reloadDataWith
// runs; this gives it that owner.
std::shared_ptr<MVTClassPicCell> MVTClassPicCell::make() {
    auto cell = std::make_shared<MVTClassPicCell>();
    cell->initWithStyle(TableViewCellStyle::Default, kReuseIdentifier);
    return cell;
}

void MVTClassPicCell::showAttachmentThumbnail(const std::shared_ptr<ImageView>& view, const std::string& id, bool single) {
    const long long number = integerValue(id);
    // These ids map to bundled pictures, so neither the cache nor the network is used: 53 shows
    // "feeling_3". They are fitted whole, while photos below fill the square and are clipped.
    if (number >= 51 && number <= 59) {
        view->setContentMode(ContentMode::ScaleAspectFit);
        view->setImage(Image::imageNamed("feeling_" + std::to_string(number - 50)));
        return;
    }
    view->setContentMode(ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    view->setAccessibilityValue(id);
    // The id becomes part of a file name, so an id that is not plain gets an empty path. That
    // skips the cache lookup and the removal below, and the picture is still requested.
    const std::string file = isPlainServiceId(id) ? MVTPublicMethod::getPathByFileName("account_" + id, "png") : "";
    if (!file.empty() && MVTPublicMethod::fileExistsAtPath(file) && MVTPublicMethod::isNewmodify(file)) {
        // A null picture falls through: the file is then removed and fetched again as if it were
        // stale.
        if (auto cached = albums::cachedPicture(file, albums::fillingPixels(*view))) {
            view->setImage(cached);
            return;
        }
    }
    // The fetch may outlast the row. If the view is gone or no image came, the callback does
    // nothing and the view stays as it was.
    std::weak_ptr<ImageView> weak = view;
    // The stale copy goes before the fresh one is written.
    if (!file.empty() && MVTPublicMethod::fileExistsAtPath(file)) std::filesystem::remove(file);
    albums::fetchPicture(
        albums::thumbnailUrl(id, single ? "big" : "m"), file,
        [weak](std::shared_ptr<Image> image) {
            if (auto target = weak.lock(); target && image) target->setImage(image);
        },
        albums::fillingPixels(*view));
}

void MVTClassPicCell::reloadDataWith(const Post& post, bool showsPictures) {
    // A copy, so the references taken from it below and the pictures handed over by later taps
    // don't depend on the caller's post.
    dataDic_ = post;
    const double W = Screen::mainScreen().bounds().width();
    auto content = contentView();
    // Despite its name this local is a strong pointer, used to make weakSelf. The handlers capture
    // weakSelf because the cell owns the buttons: a strong capture would form a cycle and keep the
    // cell alive.
    auto weak = std::static_pointer_cast<MVTClassPicCell>(shared_from_this());
    std::weak_ptr<MVTClassPicCell> weakSelf = weak;

    // Avatar.
    auto ring = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    // The white circle is 44 wide and the avatar on it 40, leaving a 2-point border all round.
    // Each radius is half the side, which makes the squares round.
    ring->setFrame({8, 8, 44, 44});
    ring->setCornerRadius(22);
    ring->setClipsToBounds(true);
    content->addSubview(ring);
    auto avatar = Button::buttonWithType(ButtonType::Custom);
    avatar->setFrame({10, 10, 40, 40});
    avatar->setBackgroundColor(Color::clear());
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setImage(Image::imageNamed("default_user"));
    const Person& author = dataDic_.author;
    const std::string& uid = author.uid;
    const std::string& role = author.role;
    avatar->setAccessibilityHint(uid);
    avatar->setAccessibilityValue(role);
    content->addSubview(avatar);
    // The user id also serves as a file name, hence the check. When it fails, or the row is only
    // being measured, "default_user" stays.
    if (showsPictures && isPlainServiceId(uid)) MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(uid, "png"), role);

    auto name = classPicLabel({65, 10, W - 70, 20}, 16, Color::rgba(0.278, 0.533, 0.624), TextAlignment::Left);
    name->setText(author.name);
    content->addSubview(name);
    auto time = classPicLabel({W - 200, 7, 190, 20}, 12, Color::white(0.467), TextAlignment::Right);
    time->setText(shell::getDateWith(dataDic_.time));
    content->addSubview(time);

    const bool student = role == "student";
    // A student's text starts at 55 to leave room for the class line at 30; for other roles it
    // starts right under the name. A student without a class name still gets the gap.
    double y = student ? 55 : 30;
    if (student && !dataDic_.className.empty()) {
        const std::string& className = dataDic_.className;
        auto classLabel = classPicLabel({65, 30, 190, 20}, 12, Color::rgb255(150, 156, 143), TextAlignment::Left);
        classLabel->setText(className);
        content->addSubview(classLabel);
        // The time leaves the name's line for the class line, its frame starting where the class
        // name ends. The width must be measured with the label's own font size, 12.
        time->setFrame({65 + TextMeasure::sizeWithFont(className, Font::systemFontOfSize(12)).width, 30, 190, 20});
    }

    // Text: the title and the content as list items, emoticons and "</br>" lines converted.
    std::string markup;
    // The title is text, the content markup.
    if (!dataDic_.title.empty()) markup += "<li>" + escapeHtml(dataDic_.title) + "</li>";
    if (!dataDic_.content.empty()) markup += "<li>" + dataDic_.content + "</li>";
    textView_ = std::make_shared<HtmlTextView>(Rect(65, y, W - 75, 40));
    textView_->setBackgroundColor(Color::clear());
    textView_->setUserInteractionEnabled(false);
    if (!markup.empty()) {
        textView_->setHtml(post::convertText(markup, dataDic_.raw, post::TextConversion{}), postTextOptions(1.2, 1.0));
        // Measured at the width the view then gets. Without text, or with a height of 0, y doesn't
        // move, so the thumbnails begin where the text would have.
        const double height = textView_->contentHeightForWidth(W - 70);
        if (height > 0) {
            textView_->setFrame({65, y, W - 70, height});
            y += height + 5;
        }
    }
    content->addSubview(textView_);

    // Thumbnails: the first three picture attachments.
    const std::vector<Attachment>& pictures = dataDic_.pictures;
    thumbnails_.clear();
    if (!pictures.empty()) {
        // The width is split for four squares though at most three are shown, so the right side
        // stays free. At W = 320, s is (320 - 71) / 4 = 62.25, and the thumbnails start at 65,
        // 130.25 and 195.5.
        const double s = (W - 6 - 20 - 45) / 4;
        const std::size_t n = std::min<std::size_t>(pictures.size(), 3);
        for (std::size_t k = 0; k < n; ++k) {
            auto thumb = std::make_shared<ImageView>(Rect(65 + (s + 3) * double(k), y, s, s));
            thumb->setBackgroundColor(Color::clear());
            thumb->setTag(int(k));
            thumb->setUserInteractionEnabled(true);
            const int index = int(k);
            thumb->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weakSelf, index](GestureRecognizer&) {
                if (auto self = weakSelf.lock()) self->tapImage(index);
            }));
            // n is 1 exactly when the post has a single picture, which then asks for the big size.
            if (showsPictures) showAttachmentThumbnail(thumb, pictures[k].id, n == 1);
            content->addSubview(thumb);
            thumbnails_.push_back(thumb);
        }
        y += s + 5;
    }

    // Comment counter.
    const std::string comments = dataDic_.visibleCommentCount();
    // The box grows to the left with the digits: its x is W - 30 - g and its width g + 20, so its
    // right edge stays at W - 10. The praise and delete buttons are placed from its x and shift
    // along.
    const double g = TextMeasure::sizeWithFont(comments, Font::systemFontOfSize(12)).width + 4;
    auto commentBox = std::make_shared<View>(Rect(W - 30 - g, y, g + 20, 30));
    commentBox->setBackgroundColor(Color::clear());
    auto commentIcon = std::make_shared<ImageView>(Rect(5, 7, 13, 13));
    commentIcon->setImage(Image::imageNamed("message_p.png"));
    commentBox->addSubview(commentIcon);
    auto commentLabel = classPicLabel({20, 5, g, 20}, 12, kClassPicCounterGrey, TextAlignment::Right);
    commentLabel->setText(comments);
    commentBox->addSubview(commentLabel);
    content->addSubview(commentBox);

    // Praise.
    const std::string& postId = dataDic_.id;
    praiseBtn_ = Button::buttonWithType(ButtonType::Custom);
    praiseBtn_->setFrame({commentBox->frame().x() - 61, y, 61, 30});
    praiseBtn_->setBackgroundColor(Color::clear());
    praiseBtn_->setAccessibilityHint(postId);
    praiseBtn_->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = weakSelf.lock()) self->praiseBtnClicked();
    });
    auto praiseIcon = std::make_shared<ImageView>(Rect(15, 7, 13, 13));
    praiseIcon->setTag(kPraiseIconTag);
    praiseBtn_->addSubview(praiseIcon);
    auto praiseCount = classPicLabel({33, 5, 40, 20}, 12, kClassPicCounterGrey, TextAlignment::Left);
    praiseCount->setTag(kPraiseCountTag);
    praiseCount->setText(dataDic_.visibleLikeCount());
    praiseBtn_->addSubview(praiseCount);
    const bool praised = dataDic_.loved;
    praiseIcon->setImage(Image::imageNamed(praised ? "liked.png" : "like.png"));
    // A post already praised takes no further taps, so it can't be praised again from this row.
    praiseBtn_->setUserInteractionEnabled(!praised);
    content->addSubview(praiseBtn_);

    // Delete, on the user's own posts.
    deleteBtn_.reset();
    const std::string me = MVTAccount::sharedInstance().userId().value_or("");
    // A missing user id is ruled out before the comparison. The ids are compared as numbers, not
    // as text.
    if (!me.empty() && integerValue(me) == integerValue(uid)) {
        deleteBtn_ = Button::buttonWithType(ButtonType::Custom);
        deleteBtn_->setFrame({praiseBtn_->frame().x() - 60, y, 60, 36});
        deleteBtn_->setBackgroundColor(Color::clear());
        deleteBtn_->setAccessibilityHint(postId);
        deleteBtn_->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
            if (auto self = weakSelf.lock()) self->toDeletePic();
        });
        auto label = classPicLabel({0, 5, 50, 20}, 14, kClassPicCounterGrey, TextAlignment::Right);
        label->setText(localized("删除"));
        deleteBtn_->addSubview(label);
        content->addSubview(deleteBtn_);
    }

    // Passes the counter row. A teacher's post with text 40 high and no pictures goes 30 + 45 + 35
    // = 110, so the cell ends up 115 high.
    y += 35;
    // Orange is the default, used for students and for roles not named below; staff roles get blue
    // and parents grey.
    Color bar = Color::rgba(0.953, 0.643, 0.153);
    if (role == "teacher" || role == "admin" || role == "system") bar = Color::rgba(0.318, 0.729, 0.969);
    else if (role == "parent") bar = Color::white(0.51);
    auto roleBar = MVTPublicMethod::imageViewWithColor(bar);
    roleBar->setFrame({0, 3, 3, y - 6});
    roleBar->setBackgroundColor(bar);
    content->addSubview(roleBar);
    auto line = std::make_shared<View>(Rect(65, y + 4, W - 60, 0.5));
    line->setBackgroundColor(Color::rgb255(217, 222, 216));
    content->addSubview(line);
    setFrame({0, 0, W, y + 5});
}

void MVTClassPicCell::tapImage(int index) {
    // The whole picture list goes along, not just the three thumbnails, so the receiver can also
    // show the others.
    if (auto delegate = delegate_.lock()) delegate->showImage(dataDic_.pictures, index);
}

void MVTClassPicCell::praiseBtnClicked() {
    if (auto delegate = delegate_.lock(); delegate && praiseBtn_) delegate->sendPraisePicWith(*praiseBtn_);
}

void MVTClassPicCell::toDeletePic() {
    if (!deleteBtn_) return;
    pendingDeletePostId() = deleteBtn_->accessibilityHint();
    auto alert = AlertView::make(localized("确认删除？"), localized("该操作只会删除此动态不会删除图片"),
                                 std::static_pointer_cast<MVTClassPicCell>(shared_from_this()), localized("取消"),
                                 {localized("删除")});
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

void MVTClassPicCell::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Index 1 is the delete button; cancel and alerts with other tags end here. The row number
    // comes from the content view's tag, read at the moment of the answer; reloadDataWith doesn't
    // set it.
    if (alert.tag() != kDeleteAlertTag || index != 1) return;
    if (auto delegate = delegate_.lock()) delegate->toDeletePicWith(pendingDeletePostId(), contentView()->tag());
}
