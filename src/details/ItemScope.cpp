// The effects of the detail screen's actions that outlive the screen.

#include "details/ItemScope.h"

#include "details/MVTDetailsViewController.h"
#include "details/PostStore.h"

#include "parts/PostRecord.h"

#include "core/Post.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr std::size_t kNewestComments = 3;

// Where a screen's own toast stands on the window: below the navigation bar.
constexpr double kWindowToastY = 69;

}  // namespace

// Hands out the shared item itself, so a write reaches the opener's row too. A value that is no
// object is replaced by an empty one, so callers can index it by name. Without an item, one static
// object is emptied on every call, so nothing written to it lasts.
Json& ItemScope::record() const {
    static Json none;
    if (!item) return none = Json::object();
    if (!item->is_object()) *item = Json::object();
    return *item;
}

std::string ItemScope::id() const { return textOf(record(), "id"); }

void ItemScope::reloadOpener() const {
    if (auto row = opener.lock()) row->reloadOneCell();
}

std::string ItemScope::countPlus(long long delta) const {
    const long long count = integerValue(Json(Post::fromJson(record()).commentCount));
    // A count of 0 with a delta of -1 stays "0".
    return std::to_string(std::max<long long>(0, count + delta));
}

// The new row goes first and older ones fill up to the limit: a, b, c with a new row n gives n, a,
// b.
Json ItemScope::newestWith(const Json& row) const {
    Json newest = Json::array({row});
    for (const auto& comment : post::listOf(record(), "comments"))
        if (newest.size() < kNewestComments) newest.push_back(comment);
    return newest;
}

// The gap is not refilled: a, b, c without b gives a, c.
Json ItemScope::newestWithout(const std::string& commentId) const {
    Json newest = Json::array();
    for (const auto& comment : post::listOf(record(), "comments"))
        if (!post::hasId(comment, commentId)) newest.push_back(comment);
    return newest;
}

// Names absent from `fields` keep their values. The store is not told, since the change comes from
// it.
void ItemScope::apply(const Json& fields) const {
    Json& item = record();
    if (fields.is_object())
        for (const auto& [name, value] : fields.items()) item[name] = value;
    reloadOpener();
}

void ItemScope::commentsChanged(const std::string& count, const Json& newest) const {
    Json& item = record();
    item["commentCount"] = count;
    if (newest.is_array()) item["comments"] = newest;
    // Outside the feed the store gets null in place of the comments, so just the count is passed
    // on. The item is written before the opener redraws, which would otherwise show the old
    // values.
    PostStore::shared().commentsChanged(session, module, itemId, count, feed ? newest : Json());
    reloadOpener();
}

void ItemScope::praiseChanged(const std::string& count, bool loved, const Json& praisers) const {
    Json& item = record();
    item["likeCount"] = count;
    // Kept as the text "1" or "0", not as a boolean.
    item["love"] = loved ? "1" : "0";
    item["likeUsers"] = praisers;
    PostStore::shared().praiseChanged(session, module, itemId, count, loved, praisers);
    reloadOpener();
}

void ItemScope::postGone() const { PostStore::shared().postGone(session, module, itemId); }

// The store gets a copy, so a later change to the shared item cannot alter what it was given.
void ItemScope::postDeleted() const { PostStore::shared().postDeleted(session, Json(record())); }

// The post is named by the caller here, not by itemId.
void ItemScope::voteChanged(const std::string& postId, const Json& vote) const {
    record()["vote"] = vote;
    PostStore::shared().voteChanged(session, postId, vote);
    reloadOpener();
}

std::shared_ptr<Label> showDetailsToast(View& host, double y, const std::string& text) {
    const double W = Screen::mainScreen().bounds().width();
    auto label = std::make_shared<Label>(Rect(5, y, W - 10, 26));
    label->setBackgroundColor(Color::rgb255(58, 145, 32));
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(Color::whiteColor());
    label->setFont(Font::boldSystemFontOfSize(14));
    label->setCornerRadius(4);
    label->setClipsToBounds(true);
    label->setText(text);
    if (auto* window = host.asWindow()) window->addOverlayView(label);
    else host.addSubview(label);
    // Both closures hold the label, which keeps it alive until it is removed; the completion flag
    // is ignored, so an interrupted fade removes it as well.
    animate(
        1.0,
        [label, W, y] {
            label->setAlpha(0);
            label->setFrame({5, y - 35, W - 10, 26});
        },
        [label](bool) { label->removeFromSuperview(); });
    return label;
}

// Does nothing while there is no key window.
void showWindowToast(const std::string& text) {
    if (auto window = Window::keyWindowRef()) showDetailsToast(*window, kWindowToastY, text);
}
