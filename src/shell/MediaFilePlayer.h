#pragma once

// A downloaded sound or movie (a class file, a file inside an archive, an attachment) played
// in the app's own movie player, in the area of the screen where a page would show: the
// pictures (black for a sound alone) with the player's controls along the bottom. It starts
// playing at once. A file the player cannot play (no sound or picture it can decode) is told
// once, through the screen's own words for a file it cannot show.

#include "platform/NotificationCenter.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class MovieControlsView;
class View;
}  // namespace platform

class MediaFilePlayer {
public:
    // Whether files of this extension (any case) are sounds or movies the player takes.
    static bool playsExtension(const std::string& extension);

    // Plays the file at `path` in a player of `frame` put on `host`. `cannotPlay` runs on
    // the main thread, once, when the file turns out to be none the player can play.
    static std::shared_ptr<MediaFilePlayer> play(platform::View& host, const platform::Rect& frame, const std::string& path,
                                                 std::function<void()> cannotPlay);
    ~MediaFilePlayer();

    // Stops the playing and takes the player off the screen.
    void stop();
    // Holds the playing where it is (the screen goes out of sight).
    void pause();

    const std::shared_ptr<platform::MoviePlayerController>& player() const { return player_; }
    const std::shared_ptr<platform::MovieControlsView>& controls() const { return controls_; }
    const std::string& path() const { return path_; }

private:
    std::shared_ptr<platform::MoviePlayerController> player_;
    std::shared_ptr<platform::MovieControlsView> controls_;
    std::string path_;
    std::function<void()> cannotPlay_;
    platform::ObserverToken finishToken_;
};
