/*
 * Builds the views for the special parts of a post (votes, badges, lessons, activities, forwarded
 * boxes, files, links, pictures and voice) and handles the touches on them. Layout runs from the
 * top down with a running offset, and what a handler needs later is left on the view as a tag,
 * title or accessibility text. Handlers read that back and pass it to the post's delegate. Picture
 * loads run in the background and finish on the main thread. The chosen answers, the picture list
 * and the voice controls are members that describe the row built last, so building comes before
 * handling.
 */
#include "parts/PostKindRenderer.h"
#include "core/FileRecord.h"
#include "core/Routes.h"

#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "shell/VoicePlayer.h"

#include "core/MVTAccount.h"
#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Markup.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

using namespace platform;

namespace {

const Color kGrey = Color::rgb255(119, 119, 119);
const Color kBlue = Color::rgb255(97, 199, 249);
const Color kLightGrey = Color::rgb255(225, 225, 225);
const Color kAnswerText = Color::rgb255(85, 85, 85);
// How far a row moves on after a mood picture, in a post and in a forwarded box. The picture
// itself is 58 by 58 in both, so the forwarded box gets 10 points more below it.
constexpr double kMoodSidePost = 58;
constexpr double kMoodSideShare = 68;
// 8 MiB, or 8388608 bytes. The same limit goes to downloads and to the decoding of kept files, so
// keep the two equal: a file accepted by one should not be refused by the other.
constexpr std::size_t kPictureByteLimit = 8u * 1024 * 1024;

std::shared_ptr<Label> label(const Rect& frame, const Font& font, const Color& color, const std::string& text,
                             int lines = 1, TextAlignment alignment = TextAlignment::Left) {
    auto view = std::make_shared<Label>(frame);
    view->setBackgroundColor(Color::clear());
    view->setFont(font);
    view->setTextColor(color);
    view->setNumberOfLines(lines);
    view->setTextAlignment(alignment);
    view->setText(text);
    return view;
}

// A label of any number of lines that takes the height its text needs.
std::shared_ptr<Label> sizedLabel(const Rect& frame, const Font& font, const Color& color, const std::string& text) {
    auto view = label(frame, font, color, text, 0);
    // The width is fixed and 1e6 stands for unlimited height, so the text wraps inside
    // frame.width(). The height that callers pass in is thrown away.
    Size fit = view->sizeThatFits({frame.width(), 1e6});
    view->setFrame({frame.x(), frame.y(), frame.width(), fit.height});
    return view;
}

double textWidth(const std::string& text, const Font& font) { return TextMeasure::sizeWithFont(text, font).width; }

std::string lowered(std::string text) {
    // The cast matters for bytes above 127, such as those of UTF-8 text: where char is signed they
    // are negative, and std::tolower is undefined for negative values other than EOF.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names without a picture are left out, so an animation gets fewer frames rather than a null one.
std::vector<ImageRef> frames(const std::vector<std::string>& names) {
    std::vector<ImageRef> images;
    for (const auto& name : names)
        if (auto image = feedPicture(name)) images.push_back(image);
    return images;
}

void showAlert(const std::string& title) {
    AlertView::make(title, "", {}, localized("知道了"))->show();
}

// The blue button of a vote (send or refresh), holding the post's and the vote's ids.
std::shared_ptr<Button> voteButton(const std::string& title, const Font& font, const Rect& frame,
                                   const std::string& postId, const std::string& voteId) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(frame);
    button->setBackgroundColor(kBlue);
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->setFont(font);
    button->setCornerRadius(2);
    button->setClipsToBounds(true);
    // toSendVote and toRefashVote read the post's id from the label and the vote's id from the
    // hint. Swapping or rewording either text would send the delegate wrong ids.
    button->setAccessibilityLabel(postId);
    button->setAccessibilityHint(voteId);
    return button;
}

}  // namespace

namespace postpictures {

// The id becomes part of a file name. The activity cover, loadPicture and toGetThumbImageWith
// therefore check it with isPlainName before they come here.
std::string pictureCacheFile(const std::string& id) {
    return MVTPublicMethod::getPathByFileName("account_" + id, "png");
}

bool isFreshFile(const std::string& path) {
    return MVTPublicMethod::fileExistsAtPath(path) && MVTPublicMethod::isNewmodify(path);
}


// Background: the first address that answers with a picture shows it (main thread) and
// replaces the cache file, written whole. The view goes back to the main thread either
// way, so its last reference never drops here.
void fetchPicture(PictureLoad load) {
    ImageRef image;
    for (const auto& url : load.urls) {
        image = download::fetchPicture(UrlRequest(url), kPictureByteLimit, load.cacheFile).image;
        if (image) break;
    }
    // The view is moved, not copied: a copy would leave a second reference in load, and that one
    // could be the last to go, on this background thread. When no address gave a picture, the view
    // keeps what it already shows.
    dispatchMain([view = std::move(load.view), image] {
        if (image) view->setImage(image);
    });
}

void startPictureLoad(PictureLoad load) {
    // Without mutable the captured load would be const, and std::move would quietly copy it. A
    // reference to the view would then stay behind in the background block.
    dispatchBackground([load = std::move(load)]() mutable { fetchPicture(std::move(load)); });
}

// A fresh cache file is shown, decoded off the main thread (one that is no picture shows
// nothing and is not fetched again).
bool showFreshCache(ImageView& view, const std::string& cacheFile) {
    // True means that the cache file is in use, not that a picture is visible yet. False leaves
    // the view untouched and tells the caller to start a load.
    if (!isFreshFile(cacheFile)) return false;
    view.setImageOfFile(cacheFile, kPictureByteLimit);
    return true;
}

// The token is asked for when the address is built. Callers do that before they queue the load, so
// the background block carries a finished address.
std::string serviceThumbnail(const std::string& id, bool big) {
    return ServiceAddress::resourceThumbnailUrl(id, big ? "big" : "m", shell::getTokenWith(id));
}

}  // namespace postpictures

using namespace postpictures;

ImageRef feedPicture(const std::string& name) {
    // A null result is kept as well, so a name without a picture is looked up once. The map has no
    // lock, so call this from one thread; the background loads here do not use it.
    static std::map<std::string, ImageRef> kept;
    auto found = kept.find(name);
    if (found != kept.end()) return found->second;
    return kept[name] = Image::imageNamed(name);
}

PostGeometry PostGeometry::cell() {
    PostGeometry g;
    g.screenWidth = Screen::mainScreen().bounds().width();
    return g;
}

// The two multipliers are all a caller can vary. The font, the colours and the 36 by 36 cap on
// inline pictures are fixed here, so a change reaches each text shown with these options.
HtmlTextOptions postTextOptions(double textSizeMultiplier, double lineHeightMultiplier) {
    HtmlTextOptions options;
    options.textSizeMultiplier = textSizeMultiplier;
    options.lineHeightMultiplier = lineHeightMultiplier;
    options.maxImageWidth = 36;
    options.maxImageHeight = 36;
    options.fontFamily = "Helvetica";
    options.textColor = Color::rgb255(0x77, 0x77, 0x77);
    options.linkColor = Color::rgb255(0x3C, 0x81, 0x97);
    options.underlineLinks = false;
    return options;
}

// ---- Vote

std::shared_ptr<View> PostKindRenderer::showVoteWithDic(const PostVote& vote, const std::string& heading, double y) {
    // Builds the result list when vote.showResult is set, otherwise the ballot. The height is
    // unknown until the rows are stacked, so the view starts at height 0 and each branch sets the
    // final frame at its end.
    const PostGeometry g = geometry();
    const double W = g.screenWidth, left = g.left, cw = g.contentWidth();
    auto view = std::make_shared<View>(Rect(0, y, W, 0));
    view->setBackgroundColor(Color::clear());
    const Font helvetica = Font::fontWithName("Helvetica", 14);
    auto head = sizedLabel({left, 5, cw, 20}, helvetica, kGrey, heading);
    view->addSubview(head);
    // Rounded down so that rows start on whole points. A heading 34.4 high gives k = floor(49.4) =
    // 49, and a question 20.5 high then gives u = floor(74.5) = 74.
    const double k = std::floor(head->frame().height() + 15);
    auto question = sizedLabel({left, k, cw, 20}, helvetica, kGrey, vote.title);
    view->addSubview(question);
    double u = std::floor(k + question->frame().height() + 5);
    const std::string& postId = postRecord().id;
    const std::string& voteId = vote.id;
    // The buttons' handlers hold the renderer weakly. The renderer keeps some of these buttons
    // itself, so a strong reference would form a cycle and neither would be freed. A touch after
    // the renderer is gone does nothing.
    auto weak = renderer();

    if (vote.showResult) {
        const double total = vote.count;
        for (const auto& answer : vote.answers) {
            const std::string& title = answer.title;
            const std::string& count = answer.countText;
            const double votes = answer.count;
            auto answerLabel = label({left, u, W - 115, 35}, Font::systemFontOfSize(14), kGrey, "", 0);
            auto percent = label({W - 60, u, 50, 35}, Font::systemFontOfSize(13), kGrey, "0%", 1, TextAlignment::Right);
            auto track = std::make_shared<View>(Rect(left, u + 35, cw, 5));
            track->setBackgroundColor(Color::rgb255(212, 231, 209));
            view->addSubview(answerLabel);
            view->addSubview(percent);
            view->addSubview(track);
            // An answer without votes keeps the "0%" set above and gets no bar, just the track.
            if (votes == 0) {
                answerLabel->setText(post::fill("%@ (%@票)", {title, count}));
            } else {
                answerLabel->setText(post::fill(localized("%@ (%@票)"), {title, count}));
                // A share of a total of 0 (or beyond the total) would be no width at all.
                const double share = total > 0 ? std::clamp(votes / total, 0.0, 1.0) : 0.0;
                // With 1 vote of 4 the share is 0.25: the text reads "25%" and the bar fills a
                // quarter of the track. Each answer is rounded by itself, so three answers with 1
                // vote of 3 each read 33% and add up to 99%.
                char text[32];
                std::snprintf(text, sizeof text, "%.0f%%", share * 100);
                percent->setText(text);
                auto bar = std::make_shared<View>(Rect(left, u + 35, share * cw, 5));
                bar->setBackgroundColor(kBlue);
                view->addSubview(bar);
            }
            // 35 for the text and 5 for the track below it, so the next answer starts right under
            // this one's track.
            u += 40;
        }
        const std::string totalText = post::fill(localized("总票数: %@"), {vote.countText});
        const Font bold = Font::boldSystemFontOfSize(14);
        view->addSubview(label({left, u + 5, textWidth(totalText, bold) + 5, 23}, bold, kGrey, totalText));
        const std::string refreshTitle = localized("刷新");
        // The button grows with its translated title and keeps its right edge at W - 10. With W =
        // 320 and a title 28 wide, l is 38 and the button runs from 272 to 310.
        const double l = textWidth(refreshTitle, bold) + 10;
        auto refresh = voteButton(refreshTitle, Font::boldSystemFontOfSize(12), {W - 10 - l, u + 5, l, 23}, postId, voteId);
        refresh->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toRefashVote(static_cast<Button&>(control));
        });
        view->addSubview(refresh);
        view->setFrame({0, y, W, u + 5 + 30});
        return view;
    }

    // "-1" stands for no limit, as 0 does.
    limitVoter_ = vote.answerLimit == -1 ? 0 : vote.answerLimit;
    const std::string hint =
        limitVoter_ == 0 ? std::string("任意选择") : post::fill(localized("请选择%d项"), {std::to_string(limitVoter_)});
    const bool single = limitVoter_ < 2;
    // toSelectVote repaints the buttons in this list when a single choice changes, so buttons of a
    // ballot built earlier must not stay in it.
    selectVoteArr_.clear();
    for (const auto& answer : vote.answers) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({left, u, cw, 35});
        button->setBackgroundColor(Color::clear());
        button->setSelected(false);
        // The answer's id travels on the button; toSelectVote stores it in voteArr_ and toSendVote
        // joins it into the ballot.
        button->setAccessibilityHint(answer.id);
        button->setImage(feedPicture(single ? "un_one.png" : "un_more.png"));
        button->setImage(feedPicture(single ? "un_one_h.png" : "un_more_h.png"), ControlStateHighlighted);
        button->setImage(feedPicture(single ? "did_one.png" : "did_more.png"), ControlStateSelected);
        // The left inset pushes the mark to the right end of the button. It starts at W - 100,
        // while the answer's text ends at W - 115, so the two do not overlap.
        button->setImageEdgeInsets({5, W - 100, 5, 5});
        auto text = label({0, 0, W - 115, 34}, Font::systemFontOfSize(14), kAnswerText, answer.title, 0);
        // toSelectVote finds the text by this tag to recolour it; without the tag the mark would
        // change but not the colour.
        text->setTag(kControlLabelTag);
        button->addSubview(text);
        auto line = std::make_shared<View>(Rect(0, 34, cw, 0.5));
        line->setBackgroundColor(kLightGrey);
        button->addSubview(line);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toSelectVote(static_cast<Button&>(control));
        });
        view->addSubview(button);
        selectVoteArr_.push_back(button);
        u += 40;
    }
    // The new buttons all start unselected, so ids chosen on an earlier ballot have to go too.
    // Otherwise they would count towards the limit and be sent without any button showing them.
    voteArr_.clear();
    const Font bold = Font::boldSystemFontOfSize(14);
    view->addSubview(label({left, u + 5, textWidth(hint, bold) + 5, 25}, bold, Color::rgb255(172, 178, 168), hint));
    const std::string voteTitle = localized("投票");
    const double c = textWidth(voteTitle, bold) + 10;
    voteBtn_ = voteButton(voteTitle, bold, {W - 20 - c, u + 5, c, 25}, postId, voteId);
    voteBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toSendVote(static_cast<Button&>(control));
    });
    view->addSubview(voteBtn_);
    view->setFrame({0, y, W, u + 5 + 30});
    return view;
}

// Keeps voteArr_ (the chosen ids, in the order they were tapped) in step with the selected state
// of the buttons; a change to one needs the same change to the other. With a limit of 1, tapping b
// after a leaves just b. With a limit of 2 and a and b chosen, tapping c shows the alert and
// changes nothing.
void PostKindRenderer::toSelectVote(Button& answer) {
    const std::string id = answer.accessibilityHint();
    auto paint = [](Button& button, bool chosen) {
        button.setSelected(chosen);
        if (auto text = std::dynamic_pointer_cast<Label>(button.viewWithTag(kControlLabelTag)))
            text->setTextColor(chosen ? kBlue : kAnswerText);
    };
    // Handled before the limit is looked at, so that an answer can still be given back when the
    // ballot is full.
    if (answer.isSelected()) {
        voteArr_.erase(std::remove(voteArr_.begin(), voteArr_.end(), id), voteArr_.end());
        paint(answer, false);
        return;
    }
    if (limitVoter_ == 1) {
        voteArr_.clear();
        // Clears the look of each button, whichever was chosen; the tapped one is painted as
        // chosen at the end.
        for (auto& button : selectVoteArr_) paint(*button, false);
    } else if (limitVoter_ >= 2 && int(voteArr_.size()) >= limitVoter_) {
        showAlert(localized("最多选择") + " " + std::to_string(limitVoter_) + " " + localized("项"));
        return;
    }
    voteArr_.push_back(id);
    paint(answer, true);
}

void PostKindRenderer::toSendVote(Button& send) {
    if (voteArr_.empty()) {
        showAlert("请先选择，然后投票");
        return;
    }
    // The limit is an exact number here, not just a maximum: with a limit of 3, two chosen answers
    // are refused. With no limit (0), one or more will do.
    if (limitVoter_ != 0 && int(voteArr_.size()) != limitVoter_) {
        showAlert(post::fill("需要选择 %d 项", {std::to_string(limitVoter_)}));
        return;
    }
    // Joins the ids with commas, so "4" and "7" become "4,7," and then "4,7". Dropping the last
    // character is valid because an empty choice has already returned above.
    std::string ids;
    for (const auto& id : voteArr_) ids += id + ",";
    ids.pop_back();
    if (auto delegate = postDelegate())
        delegate->toSendVoteWith(send.accessibilityLabel(), send.accessibilityHint(), ids, voteIndex());
}

// Changes no view itself. It hands the delegate the ids that voteButton stored, together with this
// vote's index.
void PostKindRenderer::toRefashVote(Button& refresh) {
    if (auto delegate = postDelegate())
        delegate->toRefreshVoteWith(refresh.accessibilityLabel(), refresh.accessibilityHint(), voteIndex());
}

// ---- Badge, lesson, activity

std::shared_ptr<View> PostKindRenderer::showDecorationWithDic(const PostBadge& badge, double y) {
    const PostGeometry g = geometry();
    const double W = g.screenWidth, left = g.left;
    auto view = std::make_shared<View>(Rect(0, y, W - 10, 75));
    view->setBackgroundColor(Color::clear());
    view->addSubview(label({left, 5, g.contentWidth(), 20}, Font::fontWithName("Helvetica", 14), kGrey,
                           "获得了新勋章", 0));
    const std::string& img = badge.picture;
    auto picture = std::make_shared<ImageView>(Rect(left, 30, 48, 48));
    // toGetDecImageWith is given just the view and reads the picture's name back from here, so
    // this must be set before any fetch is queued.
    picture->setAccessibilityHint(img);
    view->addSubview(picture);
    view->addSubview(label({left + 60, 20, W - 155, 70}, Font::systemFontOfSize(14), kGrey,
                           badge.name + ":\n" + badge.description, 0));
    // The picture's name names a file of the documents folder, so only a plain name is used.
    const std::string file = post::isPlainName(img) ? (Paths::documentsDirectory() / img).string() : std::string();
    // Shown until a real picture arrives. It stays when the name is not plain, as no fetch is
    // started then, and when the fetch brings nothing.
    picture->setImage(feedPicture("honor_meyo.gif"));
    if (!file.empty() && MVTPublicMethod::fileExistsAtPath(file)) {
        // Decoded off the main thread; a file that is no picture is fetched again.
        std::weak_ptr<ImageView> weak = picture;
        // The callback holds the view weakly, so a badge that has gone before decoding ends causes
        // no download.
        picture->setImageOfFile(file, kPictureByteLimit, [weak](bool shown) {
            auto view = weak.lock();
            if (!shown && view) dispatchBackground([view]() mutable { toGetDecImageWith(view); });
        });
    } else {
        if (!file.empty()) dispatchBackground([picture]() mutable { toGetDecImageWith(picture); });
    }
    return view;
}

// Runs on a background queue, from blocks that capture the view but no renderer. The name goes
// into both the address and the path of the kept file, so it is checked again before either is
// built. The result is set on the main thread, and a failed fetch leaves the placeholder alone.
void PostKindRenderer::toGetDecImageWith(const std::shared_ptr<ImageView>& view) {
    std::shared_ptr<ImageView> holder = view;
    const std::string img = holder->accessibilityHint();
    if (!post::isPlainName(img)) return;
    // A picture already kept stays.
    ImageRef image = download::fetchPicture(UrlRequest(routes::honorPicture.url({img})), kPictureByteLimit,
                                            Paths::documentsDirectory() / img, {}, false)
                         .image;
    dispatchMain([holder = std::move(holder), image] {
        if (image) holder->setImage(image);
    });
}

std::shared_ptr<View> PostKindRenderer::showLessonWithDic(const LessonCard& lesson, double y) {
    const double W = geometry().screenWidth;
    auto box = std::make_shared<View>(Rect(10, y, W - 20, 95));
    box->setBackgroundColor(Color::clear());
    box->setBorderWidth(0.5);
    box->setBorderColor(kLightGrey);
    box->addSubview(label({5, 5, 200, 20}, Font::boldSystemFontOfSize(14), kGrey,
                          post::fill(localized("学科: %@  %@"), {lesson.courseName, lesson.lessonName})));
    // The position in this table decides both the place in the grid and the icon, lesson00 to
    // lesson05, so reordering it means renaming the icons. The pointers refer to strings of the
    // lesson argument and are read before the method returns.
    const std::pair<const char*, const std::string*> items[] = {
        {"文档(%@)", &lesson.docCount},      {"图片(%@)", &lesson.picCount},
        {"音视频(%@)", &lesson.mediaCount},  {"作业(%@)", &lesson.homeworkCount},
        {"习题(%@)", &lesson.questionCount}, {"讨论(%@)", &lesson.discussCount},
    };
    for (int i = 0; i < 6; ++i) {
        // Three columns, 102 apart, in two rows, 30 apart. For i = 4, i % 3 and i / 3
        // (whole-number division) are both 1, so x = 102 and top = 60.
        const double x = 102.0 * (i % 3), top = 30.0 * (i / 3) + 30;
        auto icon = std::make_shared<ImageView>(Rect(x + 5, top, 25, 25));
        icon->setImage(feedPicture("lesson0" + std::to_string(i) + ".tiff"));
        box->addSubview(icon);
        box->addSubview(label({x + 30, top, 68, 25}, Font::systemFontOfSize(14), kGrey,
                              post::fill(localized(items[i].first), {*items[i].second}), 1,
                              TextAlignment::Center));
    }
    return box;
}

// Stacks whichever fields the activity has. t is the top of the next one, so a missing field takes
// no room, and the last t becomes the height of the view.
std::shared_ptr<View> PostKindRenderer::showActiveWithDic(const ActivityCard& activity, double y) {
    const PostGeometry g = geometry();
    const double W = g.screenWidth, left = g.left, cw = g.contentWidth();
    const Font font = Font::systemFontOfSize(14);
    auto view = std::make_shared<View>(Rect(0, y, W, 0));
    view->setBackgroundColor(Color::clear());
    // A field given no value is as good as missing.
    double t = 5;
    if (activity.title) {
        auto title = sizedLabel({left, 5, cw, 20}, font, kGrey, *activity.title);
        view->addSubview(title);
        // The title starts at 5, so adding 10 to its height leaves 5 points below it: a title 17
        // high ends at 22 and the next field starts at 27.
        t = title->frame().height() + 10;
    }
    if (activity.start) {
        // The end is shown as part of the start's line, so an activity with an end but no start
        // shows no time.
        const std::string end = activity.end ? post::fill(localized(" 至 %@"), {*activity.end}) : "";
        view->addSubview(
            label({left, t, cw, 20}, font, kGrey, post::fill(localized("时间：%@%@"), {*activity.start, end})));
        t += 25;
    }
    // Puts the prefix at its own width and the value beside it, wrapping within W - 123. The
    // value's height decides the step: a value 34 high moves t on by 39.
    auto prefixed = [&](const std::optional<std::string>& field, const char* prefix) {
        if (!field) return;
        const std::string prefixText = localized(prefix);
        const double p = TextMeasure::sizeWithFont(prefixText, font, {W, 1e6}).width;
        view->addSubview(sizedLabel({left, t, p, 20}, font, kGrey, prefixText));
        auto value = sizedLabel({left + p, t, W - 123, 20}, font, kGrey, *field);
        view->addSubview(value);
        t += value->frame().height() + 5;
    };
    prefixed(activity.location, "地点：");
    if (activity.organiser) {
        view->addSubview(label({left, t, cw, 20}, font, kGrey, post::fill(localized("发起：%@"), {*activity.organiser})));
        t += 25;
    }
    prefixed(activity.description, "简介：");
    if (activity.coverId) {
        const std::string& cover = *activity.coverId;
        auto picture = pictureView({left, t, 200, 200}, 0);
        picture->setAccessibilityHint(cover);
        view->addSubview(picture);
        // The cover was given tag 0, and tapImage passes the tag as an index into this list. The
        // list therefore has to hold the cover alone, in place of any pictures from an earlier
        // row.
        imageArray_ = {activity.coverPicture()};
        // toGetCoverImageView: the fresh cache, else the big thumbnail.
        if (post::isPlainName(cover) && !showFreshCache(*picture, pictureCacheFile(cover)))
            startPictureLoad({picture, {serviceThumbnail(cover, true)}, pictureCacheFile(cover)});
        // 200 for the picture and 5 below it. The room is taken even when the cover's id is not
        // plain and nothing is loaded.
        t += 205;
    }
    view->setFrame({0, y, W, t});
    return view;
}

// ---- Forwarded box

ShareBoxLayout ShareBoxLayout::cell(const PostGeometry& g) {
    // The measurements of a forwarded box in a feed cell. Rows start 10 inside the content's left
    // edge, and fields not set here, such as bodyVoiceShift, keep their defaults.
    const double W = g.screenWidth;
    ShareBoxLayout layout;
    layout.noneLabel = {g.left + 10, 12, W - 85, 20};
    layout.noneFontSize = 14;
    layout.noneColor = kGrey;
    layout.noneBoxWidth = W - 5;
    layout.boxWidth = W - 70;
    layout.faceSize = 16;
    layout.rowX = g.left + 10;
    layout.rowWidth = W - 95;
    layout.rowBorder = 0.5;
    layout.linkHeight = 30;
    return layout;
}

// Stacks the forwarded text and then the pictures, voice, files and links, with o as the top of
// the next part. The white background goes in first, to lie under the rest, and gets its height at
// the end, when o is known.
std::shared_ptr<View> PostKindRenderer::showShareWithDic(const SharedPost& share, double y) {
    const PostGeometry g = geometry();
    const ShareBoxLayout layout = shareBoxLayout();
    const double W = g.screenWidth, left = g.left, cw = g.contentWidth();
    auto box = std::make_shared<View>(Rect(0, y, W - 10, 100));
    box->setBackgroundColor(Color::clear());
    auto white = std::make_shared<View>(Rect(left, 0, cw, 44));
    white->setBackgroundColor(Color::whiteColor());
    box->addSubview(white);
    // When there is just a reason to show, the box is a single centred line at a fixed height of
    // 44, and neither the text nor the outer post's attachments are read.
    if (share.reasonOnly) {
        box->addSubview(label(layout.noneLabel, Font::systemFontOfSize(layout.noneFontSize), layout.noneColor,
                              share.reason, 1, TextAlignment::Center));
        box->setFrame({0, y, layout.noneBoxWidth, 44});
        return box;
    }
    // The author's name is plain text placed inside markup, so it is escaped; a name containing
    // "<" would otherwise be taken for the start of a tag. The content is appended as markup.
    std::string text = "<span style=\"color:rgb(60, 129, 151);\">" + escapeHtml(share.authorName) + " :  </span>";
    if (share.hasContent) text += share.content;
    double k = 5;
    post::TextConversion conversion{"sharemore", true, layout.faceSize, true};
    auto textView = std::make_shared<HtmlTextView>(Rect(left + 10, 5, W - 87, 40));
    textView->setBackgroundColor(Color::clear());
    textView->setUserInteractionEnabled(false);
    textView->setDelegate(textDelegate().lock());
    textView->setHtml(post::convertText(text, share.cut, conversion), postTextOptions(1.2, 1.1));
    // Measured at the width of the text view, W - 87; change both together or the text is cut off
    // or leaves a gap. A height of 36 gives k = 46, which is 5 above the text and 5 below. With no
    // height, the next part starts at 5.
    const double height = textView->contentHeightForWidth(W - 87);
    if (height > 0) {
        textView->setFrame({left + 10, 5, W - 87, height});
        k = height + 10;
    }
    box->addSubview(textView);

    // A forward carries its pictures, voice, files and links on the outer post.
    const Post& outer = postRecord();
    double o = k;
    bool endsWithPictures = false;
    if (!outer.pictures.empty()) {
        o = addPictureRow(*box, outer.pictures, k, true) + 5;
        endsWithPictures = true;
    }
    if (!outer.voices.empty()) {
        if (layout.bodyVoiceShift) {
            // addVoiceRow appends to the box, so the views from this index on are the ones it
            // added. With three subviews before the call, those from index 3 on are shifted and
            // the earlier ones stay. The spinner sits inside the record button and moves along
            // with it.
            const std::size_t before = box->subviews().size();
            o = addVoiceRow(*box, outer.voices[0], o, false);
            const auto& added = box->subviews();
            for (std::size_t i = before; i < added.size(); ++i) {
                Rect frame = added[i]->frame();
                frame.origin.x += *layout.bodyVoiceShift;
                added[i]->setFrame(frame);
            }
        } else {
            o = addVoiceRow(*box, outer.voices[0], o, true);
        }
        endsWithPictures = false;
    }
    // A file or link button of the forwarded box: framed, one under the other.
    auto placeInBox = [&](const std::shared_ptr<View>& button, double height) {
        // Replaces the frame the button was built with. The step of 45 is the same for both kinds:
        // it leaves 5 below a file button 40 high and more below a lower link button.
        button->setFrame({layout.rowX, o, layout.rowWidth, height});
        button->setCornerRadius(2);
        button->setClipsToBounds(true);
        button->setBorderWidth(layout.rowBorder);
        button->setBorderColor(kLightGrey);
        box->addSubview(button);
        o += 45;
    };
    if (!outer.files.empty()) {
        o += 5;
        for (const auto& file : outer.files) {
            placeInBox(getAttachsButtonWith(file, true), 40);
        }
        endsWithPictures = false;
    }
    const std::vector<PostLink> links = PostLink::of(outer);
    if (!links.empty()) {
        o += 5;
        for (const auto& link : links) {
            placeInBox(getLinksButtonWith(link, true), layout.linkHeight);
        }
        endsWithPictures = false;
    }
    // The 5 added after the pictures is a gap before a following part, so it is taken off when
    // nothing follows. Pictures ending at 116 make o = 121 and the bottom 116 again.
    const double bottom = endsWithPictures ? o - 5 : o;
    white->setFrame({left, 0, cw, bottom});
    box->setFrame({0, y, layout.boxWidth, bottom});
    return box;
}

// ---- File and link buttons

std::string PostKindRenderer::fileIconFor(const std::string& type) {
    // Compares in lower case, so pass the type through lowered() first, as getAttachsButtonWith
    // does: "JPG" becomes "jpg" and gives picture.png. A type not listed, such as "pdf", or an
    // empty one gets link.png.
    if (type == "text" || type == "txt") return "text.png";
    if (type == "zip" || type == "rar") return "zip.png";
    if (type == "doc" || type == "doct" || type == "docx") return "word.png";
    if (type == "ppt" || type == "pptx") return "ppt.png";
    static const char* const pictures[] = {"image", "png", "jpg", "bmp", "gif", "tif", "pcx", "tga", "ico", "tiff", "jpeg"};
    for (const char* picture : pictures)
        if (type == picture) return "picture.png";
    if (type == "excel" || type == "xlsx" || type == "xls") return "excel.png";
    return "link.png";
}

std::shared_ptr<Button> PostKindRenderer::getAttachsButtonWith(const Attachment& attachment, bool inShare) {
    const PostGeometry g = geometry();
    const double W = g.screenWidth;
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({g.left, 0, g.contentWidth(), 40});
    button->setBackgroundColor(Color::clear());
    const std::string &name = attachment.name, &type = attachment.type;
    button->setTitle(name);
    button->setTitleColor(Color::clear());
    button->setAccessibilityHint(attachment.resourceId);
    button->setAccessibilityLabel(lowered(type));
    auto icon = std::make_shared<ImageView>(Rect(5, 10, 20, 20));
    icon->setImage(feedPicture(fileIconFor(lowered(type))));
    button->addSubview(icon);
    auto text = label({30, 0, W - (inShare ? 125 : 110), 40}, Font::systemFontOfSize(14), kGrey,
                      MVTFIleInfo::nameWithSuffix(name, type), 0);
    text->setTag(kControlLabelTag);
    button->addSubview(text);
    auto weak = renderer();
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toDownLoadAttachWith(static_cast<Button&>(control));
    });
    return button;
}

// Returns to the delegate what getAttachsButtonWith stored: the resource id from the hint, the
// name from the title and the lower-case type from the label.
void PostKindRenderer::toDownLoadAttachWith(Button& file) {
    if (auto delegate = postDelegate())
        delegate->toDownLoadAttachWith(file.accessibilityHint(), file.titleForState(ControlStateNormal),
                                       file.accessibilityLabel());
}

// The address goes into the hint and the visible text into a tagged label, and toOpenWebWith reads
// both. The height of 30 set here is replaced when the button is placed in a forwarded box.
std::shared_ptr<Button> PostKindRenderer::getLinksButtonWith(const PostLink& link, bool inShare) {
    const PostGeometry g = geometry();
    const double W = g.screenWidth;
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({g.left, 0, g.contentWidth(), 30});
    button->setBackgroundColor(Color::clear());
    button->setAccessibilityHint(link.url);
    auto icon = std::make_shared<ImageView>(Rect(5, 5, 20, 20));
    icon->setImage(feedPicture("link.png"));
    button->addSubview(icon);
    auto text = label({30, 0, W - (inShare ? 120 : 110), 30}, Font::systemFontOfSize(14), kGrey, link.text, 0);
    text->setTag(kControlLabelTag);
    button->addSubview(text);
    auto weak = renderer();
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toOpenWebWith(static_cast<Button&>(control));
    });
    return button;
}

void PostKindRenderer::toOpenWebWith(Button& link) {
    auto text = std::dynamic_pointer_cast<Label>(link.viewWithTag(kControlLabelTag));
    // A button without the tagged label still opens its address, with an empty title.
    if (auto delegate = postDelegate()) delegate->sendLinkWith(link.accessibilityHint(), text ? text->text() : "");
}

// ---- Pictures

std::shared_ptr<ImageView> PostKindRenderer::pictureView(const Rect& frame, int tag) {
    auto view = std::make_shared<ImageView>(frame);
    // The tag is the picture's index in imageArray_. Whoever calls this has to fill that list in
    // the same order, or a tap opens another picture.
    view->setTag(tag);
    view->setUserInteractionEnabled(true);
    auto weak = renderer();
    view->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->tapImage(recognizer);
    }));
    return view;
}

// Lays out up to three pictures and returns the bottom of the row. With a screen width of 320 and
// left = 10, s = (320 - 10 - 6) / 4 = 76, so the pictures start at 10, 89 and 168. Five pictures
// give n = 3, and the other two are not shown.
double PostKindRenderer::addPictureRow(View& parent, const std::vector<Attachment>& pictures, double y, bool inShare) {
    const PostGeometry g = geometry();
    const double left = inShare ? g.left + 10 : g.left;
    double s = (g.screenWidth - left - 6) / 4;
    const std::size_t n = pictures.size() < 4 ? pictures.size() : 3;
    const bool fileServer = !MVTAccount::sharedInstance().vfsUrl().value_or("").empty();
    // Holds just the pictures shown, so the tags 0 to n - 1 match its indexes. It has to be filled
    // before the loop, since toGetThumbImageWith looks its entry up here.
    imageArray_.assign(pictures.begin(), pictures.begin() + std::ptrdiff_t(n));
    for (std::size_t i = 0; i < n; ++i) {
        const Attachment& entry = pictures[i];
        const double rowY = y + (s + 3) * double(i / 4);
        auto view = pictureView({left + (s + 3) * double(i % 4), rowY, s, s}, int(i));
        parent.addSubview(view);
        const long long id = integerValue(entry.id);
        // These ids stand for pictures that come with the app and need no download: 53 shows
        // feeling_3. The new s also applies to what follows, as the size of later pictures in the
        // row and as the height in the returned value.
        if (id >= 51 && id <= 59) {
            view->setFrame({left, rowY, 58, 58});
            view->setImage(feedPicture("feeling_" + std::to_string(id - 50)));
            view->setContentMode(ContentMode::ScaleAspectFit);
            s = inShare ? kMoodSideShare : kMoodSidePost;
            continue;
        }
        view->setClipsToBounds(true);
        view->setContentMode(ContentMode::ScaleAspectFill);
        if (fileServer && !entry.filePath.empty()) {
            if (entry.fileName) {
                // toGetThumbImageWith reads this back as part of the thumbnail's file name, so it
                // is set before the call. A picture on its own gets the big size.
                view->setAccessibilityValue(n == 1 ? ".big" : ".middle");
                toGetThumbImageWith(view);
            }
        } else {
            loadPicture(view, entry, n == 1);
        }
    }
    return y + s;
}

// The cache when it is fresh, else the service's thumbnail of the size in the background.
void PostKindRenderer::loadPicture(const std::shared_ptr<ImageView>& view, const Attachment& entry, bool big) {
    const std::string& id = entry.id;
    // The id goes into a file name and an address, so one that is not plain leaves the view
    // without a picture.
    if (!post::isPlainName(id)) return;
    if (showFreshCache(*view, pictureCacheFile(id))) return;
    startPictureLoad({view, {serviceThumbnail(id, big)}, pictureCacheFile(id)});
}

void PostKindRenderer::toGetThumbImageWith(const std::shared_ptr<ImageView>& view) {
    // The negative test comes first because the cast would turn -1 into a huge number. A view
    // whose tag no longer fits the current list is left as it is.
    if (view->tag() < 0 || std::size_t(view->tag()) >= imageArray_.size()) return;
    const Attachment& entry = imageArray_[std::size_t(view->tag())];
    const std::string& id = entry.id;
    if (!post::isPlainName(id)) return;
    const std::string cache = pictureCacheFile(id);
    if (showFreshCache(*view, cache)) return;
    const std::string suffix = view->accessibilityValue();
    // thumbImageWith: the file server's thumbnail, then the service's of the same size.
    const std::string fileServer = MVTAccount::sharedInstance().vfsUrl().value_or("") + entry.filePath + "transpic/" +
                                   entry.fileName.value_or("") + suffix + entry.thumbSuffix;
    // The service's address is tried when the file server gives no picture. The cache file is
    // named by the id alone, so the big and middle sizes of one picture share it.
    startPictureLoad({view, {fileServer, serviceThumbnail(id, suffix == ".big")}, cache});
}

// Loads the smaller service thumbnail for a view already tagged, even when it is the only picture,
// and does not try the file server.
void PostKindRenderer::toShowAttachmentsImage(const std::shared_ptr<ImageView>& view) {
    if (view->tag() < 0 || std::size_t(view->tag()) >= imageArray_.size()) return;
    loadPicture(view, imageArray_[std::size_t(view->tag())], false);
}

void PostKindRenderer::tapImage(GestureRecognizer& recognizer) {
    if (!recognizer.view()) return;
    // Passes the whole row along with the tapped index, so the receiver has the neighbouring
    // pictures too.
    if (auto delegate = postDelegate()) delegate->showImage(imageArray_, recognizer.view()->tag());
}

// ---- Voice

double PostKindRenderer::addVoiceRow(View& parent, const Attachment& voice, double y, bool inShare) {
    // Builds the button, wave, spinner and optional duration, and returns the top of whatever
    // comes next: y + 49 in a post, y + 38 in a forwarded box. The controls are kept in members,
    // so the state methods below act on the row built last.
    const PostGeometry g = geometry();
    const double W = g.screenWidth;
    const double side = inShare ? 33 : 44;
    const double buttonX = inShare ? g.left + 10 : g.left - 12.5;
    const double waveX = inShare ? g.left + 39 : g.left + 29;
    recordBtn_ = Button::buttonWithType(ButtonType::Custom);
    recordBtn_->setFrame({buttonX, y, side, side});
    recordBtn_->setBackgroundColor(Color::clear());
    recordBtn_->setImage(feedPicture("new_play"));
    recordBtn_->setImage(feedPicture("new_pause"), ControlStateSelected);
    recordBtn_->setImageEdgeInsets({2.5, 2.5, 2.5, 2.5});
    recordBtn_->setTag(kRecordButtonTag);
    const Attachment& attachment = voice;
    // Kept for selfplayrecord, which uses it to ask whether the voice is stored and to tell the
    // delegate what to play or download.
    recordUrl_ = attachment.resourceId;
    auto weak = renderer();
    recordBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->selfplayrecord(static_cast<Button&>(control));
    });
    parent.addSubview(recordBtn_);

    recordPalyImageView_ = std::make_shared<ImageView>(
        inShare ? Rect(waveX, y + 9.5, 128, 13) : Rect(waveX, y + 15.5, 168, 13));
    recordPalyImageView_->setImage(feedPicture("play_bo01"));
    recordPalyImageView_->setAnimationImages(frames({"play_bo01", "play_bo02", "play_bo03", "play_bo04", "play_bo05"}));
    recordPalyImageView_->setAnimationDuration(0.8);
    if (inShare) recordPalyImageView_->setContentMode(ContentMode::ScaleAspectFit);
    parent.addSubview(recordPalyImageView_);

    // Placed in the button's own coordinates, as it becomes its subview. Both frames centre it: 8
    // + 28 + 8 = 44 in a post and 2.5 + 28 + 2.5 = 33 in a forwarded box.
    loadView_ = std::make_shared<ImageView>(inShare ? Rect(2.5, 2.5, 28, 28) : Rect(8, 8, 28, 28));
    loadView_->setImage(feedPicture("load_1.png"));
    loadView_->setAnimationImages(
        frames({"load_2.png", "load_3.png", "load_4.png", "load_5.png", "load_6.png", "load_7.png", "load_8.png",
                "load_1.png"}));
    loadView_->setAnimationDuration(0.8);
    if (inShare) loadView_->setBackgroundColor(Color::whiteColor());
    loadView_->setHidden(true);
    recordBtn_->addSubview(loadView_);
    // Needs the button and the wave to exist already, and brings both to the stopped state.
    setRecordbtnWith(false);

    if (!attachment.seconds.empty()) {
        const std::string text = attachment.seconds + "\u2033";
        const Font font = Font::systemFontOfSize(14);
        const double w = textWidth(text, font) + 4;
        const double labelX = W - w - (inShare ? 20 : 10);
        durationLa_ = label({labelX, y + (inShare ? 6 : 12), w, 20}, font, kGrey, text, 1, TextAlignment::Center);
        parent.addSubview(durationLa_);
        // Shifts the wave according to where the duration starts. In a post with W = 320 and w =
        // 24, labelX is 286 and the shift (286 - 94 - 168) / 2 = 12. In a forwarded box labelX is
        // 276 and the shift (276 - 94 - 118) / 2 = 32, with the wave narrowed to 108.
        Rect wave = recordPalyImageView_->frame();
        if (inShare)
            recordPalyImageView_->setFrame({(labelX - 94 - 118) / 2 + waveX, wave.y(), 108, 13});
        else
            recordPalyImageView_->setFrame({(labelX - 94 - 168) / 2 + waveX, wave.y(), wave.width(), wave.height()});
    }
    return y + side + 5;
}

void PostKindRenderer::showWave(bool on) {
    // A post without a voice row has no wave, so this and the other state methods do nothing until
    // addVoiceRow has run.
    if (!recordPalyImageView_) return;
    if (on)
        recordPalyImageView_->startAnimating();
    else
        recordPalyImageView_->stopAnimating();
}

void PostKindRenderer::stopSpinner() {
    if (!loadView_) return;
    loadView_->setHidden(true);
    loadView_->stopAnimating();
}

// The one place where the button's picture and the wave change together; go through it so that
// they do not disagree.
void PostKindRenderer::setRecordbtnWith(bool playing) {
    if (!recordBtn_) return;
    recordBtn_->setSelected(playing);
    showWave(playing);
}

// A stored voice is switched at once: an unselected button starts it and the delegate gets its id,
// a selected one stops it and the delegate gets no value. A voice not stored yet shows the spinner
// and is asked for; the button stays unselected until changeState or showPlayOrPause reports back.
void PostKindRenderer::selfplayrecord(Button& button) {
    auto delegate = postDelegate();
    if (post::hasStoredVoice(recordUrl_)) {
        const bool play = !button.isSelected();
        setRecordbtnWith(play);
        button.setEnabled(true);
        stopSpinner();
        if (delegate) delegate->playRecord(play ? std::optional<std::string>(recordUrl_) : std::nullopt, voiceIndex());
        return;
    }
    if (loadView_) {
        loadView_->setHidden(false);
        loadView_->startAnimating();
    }
    if (delegate) delegate->toDownLoadAudioWith(recordUrl_, voiceIndex());
}

void PostKindRenderer::changeState(int state) {
    if (!recordBtn_) return;
    if (state == VoiceLoading) {
        // Disabled while loading, so that further taps do not ask for the same voice again. Any
        // other state enables it.
        recordBtn_->setEnabled(false);
        if (loadView_) {
            loadView_->setHidden(false);
            loadView_->startAnimating();
        }
        return;
    }
    recordBtn_->setEnabled(true);
    stopSpinner();
    // The state alone is not enough: the shared player must really be playing, otherwise the
    // button goes back to stopped.
    setRecordbtnWith(state == VoicePlaying && VoicePlayer::shared()->isPlaying());
}

// Unlike changeState, this takes the caller's word and does not ask the player.
void PostKindRenderer::showPlayOrPause(bool playing) {
    if (!recordBtn_) return;
    recordBtn_->setEnabled(true);
    stopSpinner();
    setRecordbtnWith(playing);
}

void PostKindRenderer::showAudioProgress(float progress) {
    // Reaching the end resets the button and the wave; smaller values change nothing, as no
    // partial progress is drawn.
    if (progress >= 1) changeState(VoiceEnded);
}
