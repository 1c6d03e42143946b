#pragma once

// Pieces both feed lists (the class circle and the school circle) use the same way: the
// green message bars, the praise heart's animation and the praisers list after a
// withdrawn praise, and the progress overlay.

#include "core/Post.h"
#include "shell/DropNotice.h"

#include "platform/ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Label;
class View;
}  // namespace platform

namespace feedlist {

using shell::messageBar;
// The new-posts bar: made once on `host`, slid in from above with `text`.
void showReloadNews(std::shared_ptr<platform::Label>& label, platform::View& host, const std::string& text);
// Fades the new-posts bar out (after 0.5 s, over 0.4 s); `done` runs when it has gone.
void fadeReloadNews(const std::shared_ptr<platform::Label>& label, std::function<void()> done);
// The forward toast: rises from below `bottom`, stays a second and goes.
void showTurnToast(std::shared_ptr<platform::Label>& label, platform::View& host, double bottom,
                   const std::string& text);
// The keys under which a feed table remembers the height of a post row. A row is as high
// as the record, the screen's width, who looks at it (own posts show their visibility) and
// the language of the labels make it. The record goes in as its digest, not as its
// serialised text, and the rest, the same for every row, is worked out once a load.
class PostHeightKeys {
public:
    // Run when the table starts a load (it asks for the number of rows first).
    void startLoad();
    std::string keyFor(const Post& record);

private:
    std::string shared_;
};

// Shows or hides the progress overlay kept in `hud` over `host`.
void showHUD(std::shared_ptr<platform::View>& hud, const std::shared_ptr<platform::View>& host, bool show);

// The count a post shows when the service says it was praised already: the one shown, or
// "1" when that is none or 0.
std::string alreadyPraisedCount(const std::string& shown);

// The praise heart grows to `from` and shrinks to `to` in 0.3 s; `done` runs at the end.
void animateHeart(const std::shared_ptr<platform::View>& heart, const platform::Rect& from, const platform::Rect& to,
                  std::function<void()> done = {});

}  // namespace feedlist
