#pragma once

// The actions on an album's photos, each with its lookup: uploading pictures with a caption
// and deleting photos. The service takes each, then the albums' store applies it
// (AlbumStore::photosAdded, photosDeleted).

#include "albums/AlbumStore.h"

#include "core/Album.h"
#include "store/StoreAction.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
}

namespace album_actions {
extern const store_action::Action classUpload;
extern const store_action::Action classDelete;
extern const store_action::Action groupUpload;
extern const store_action::Action groupDelete;
}  // namespace album_actions

class PhotoActions {
public:
    using Done = store_action::Done;

    // Each is told as every album action is (AlbumActions.h).

    // The pictures, with one caption, into the album; each picture stored by the service is
    // also kept in the picture cache under its module id. An action on the album: the same
    // pictures sent again after a failure look the first send up before they go.
    static void uploadPhotos(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                             const std::vector<std::shared_ptr<platform::Image>>& pictures, Done done);
    // Sends again the pictures an upload's entry kept, as they went (past the bound, by the
    // person's choice).
    static void uploadAgain(const store_action::Entry& entry, Done done);
    // Deletes the photos (records as the grid lists them) from the album, with their cached
    // pictures.
    static void deletePhotos(const AlbumPlace& place, const std::string& albumId, const std::vector<AlbumPhoto>& photos,
                             Done done);

    // True while an upload to the album of `place` is on its way (whatever its content).
    static bool uploading(const AlbumPlace& place, const std::string& albumId);
    // An upload form that holds what went to album `albumId` tells its late outcome itself
    // while the token lives; otherwise an upload a later lookup finds taken is told here
    // ("上传成功", as the form tells it).
    [[nodiscard]] static std::shared_ptr<void> awaitUpload(const std::string& albumId);
};
