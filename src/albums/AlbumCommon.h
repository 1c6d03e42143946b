#pragma once

// What the album screens share: the album picture cache in the documents folder, the
// background loaders of thumbnails and full pictures, and reading album and photo records.

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class Image;
class ImageView;
class NavigationItem;
class View;
}  // namespace platform

namespace albums {

// Documents/"album"<id>: the size-m thumbnail of a cover or grid photo. "" for an id that
// may not name a file.
std::string thumbnailFile(const std::string& resourceId);
// Documents/<moduleId>: the full picture. "" for an id that may not name a file.
std::string fullPictureFile(const std::string& moduleId);
// Reads a cached picture; nullptr when absent or no picture. With `shorterSideAtLeast`, a
// JPEG may decode with fewer pixels, as long as its shorter side keeps that many (a
// thumbnail shown small; see fillingPixels).
std::shared_ptr<platform::Image> cachedPicture(const std::string& file, int shorterSideAtLeast = 0);
// The pixels a picture's shorter side needs to fill `view` (its longer side on the screen).
int fillingPixels(const platform::View& view);

// A resource's thumbnail of `size` and its bytes, with their tokens; "" for an id that
// cannot be one path segment.
std::string thumbnailUrl(const std::string& resourceId, const std::string& size);
std::string downloadUrl(const std::string& moduleId);

// Fetches `url` on a background thread; an empty address asks nothing
// and hands `done` nullptr. Only bytes that decode as
// a picture count: they are written atomically to `cacheFile` (when given and not there
// yet) and the picture is handed to `done` on the main thread; otherwise `done` gets
// nullptr and nothing is written.
// `shorterSideAtLeast` is as for cachedPicture (the bytes written are the whole picture's).
void fetchPicture(const std::string& url, const std::string& cacheFile,
                  std::function<void(std::shared_ptr<platform::Image>)> done, int shorterSideAtLeast = 0);

// Shows on `view` the thumbnail of `resourceId`: from its cache file at once, else
// fetched (size m) in the background and set only if the view's hint still names the id
// then. The view's hint is set to the id.
void showThumbnail(const std::shared_ptr<platform::ImageView>& view, const std::string& resourceId);

// The album lists' "+": a 44-point clear holder on the right of the bar with the button
// (picture "add_nor_org", insets 10) at x 8, running `action`.
std::shared_ptr<platform::Button> setAddBarButton(platform::NavigationItem& item, std::function<void()> action);

}  // namespace albums
