#include "albums/PhotoActions.h"

#include "albums/AlbumCommon.h"
#include "albums/AlbumLookups.h"

#include "core/InternationalControl.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "store/ServiceRequest.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace platform;
using namespace album_lookups;
using store_action::signedInUserId;

namespace {

using store_action::Check;
using store_action::Entry;
using store_action::Finish;
using store_action::Lookup;
using store_action::Offer;
using store_action::Proof;

// A photo as an upload compares it. The lists show a photo by its picture alone, nothing of
// who sent it or with which caption: an upload is the photos (rows that name their picture)
// newer than the album's newest before it, as many as it sent.
Json projectPhoto(const Json& row) {
    return {{"kind", isNoValue(valueFor(row, "resourceModuleId")) ? Json() : Json("photo")}};
}

// Each picture the service stored (its bytes as sent), under its module id, unless that file
// is there already.
void keepUploaded(const Json& reply, const std::vector<std::string>& pictures) {
    const Json& ids = valueFor(reply, "resourceModuleIds");
    if (!ids.is_array()) return;
    for (std::size_t i = 0; i < ids.size() && i < pictures.size(); ++i) {
        const std::string file = albums::fullPictureFile(textOf(ids[i]));
        if (!file.empty() && !fileExists(file) && !pictures[i].empty()) writeFileAtomically(file, pictures[i]);
    }
}

// The module ids of the pictures the service stored, "," between them.
std::string uploadedIds(const Json& reply) {
    const Json& ids = valueFor(reply, "resourceModuleIds");
    std::string joined;
    if (!ids.is_array()) return joined;
    for (const Json& id : ids)
        if (const std::string text = visibleTextOf(id); !text.empty()) joined += (joined.empty() ? "" : ",") + text;
    return joined;
}

void newestPhoto(const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
    store_action::newestId(photosOf(placeOf(entry.record), session.userId(), textOf(entry.record, "album")),
                           std::move(told));
}

std::vector<AlbumPhoto> photosKept(const Entry& entry) {
    std::vector<AlbumPhoto> photos;
    for (const Json& photo : valueFor(entry.record, "photos").is_array() ? valueFor(entry.record, "photos") : Json::array())
        photos.push_back(AlbumPhoto::fromJson(photo));
    return photos;
}

// The albums whose upload an open form awaits, each while its token lives.
std::multimap<std::string, std::weak_ptr<void>>& awaitedUploads() {
    static std::multimap<std::string, std::weak_ptr<void>> awaited;
    return awaited;
}

// The pictures of an upload, encoded as they go on the wire and into the picture cache.
void uploadEncoded(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                   std::vector<std::string> pictures, store_action::Done done);

// ---- What a lookup found done: its effects applied for the lookup's session, and what changed

Json uploadFound(const Lookup& lookup) {
    return AlbumStore::shared()
        .photosAdded(lookup.session, placeOf(lookup.entry.record), textOf(lookup.entry.record, "album"),
                     lookup.entry.item)
        .fields;
}

Json deleteFound(const Lookup& lookup) {
    return AlbumStore::shared()
        .photosDeleted(lookup.session, placeOf(lookup.entry.record), textOf(lookup.entry.record, "album"),
                       valueFor(lookup.entry.record, "photos"))
        .fields;
}

// An upload: as many photos newer than the album's newest before the send as were sent.
Check uploadCheck() {
    return Check{.baseline = newestPhoto,
                 .read = [](const Lookup& l, auto told) {
                     store_action::readNewer(photosOf(placeOf(l.entry.record), l.session.userId(), textOf(l.entry.record, "album")),
                                             l.entry, told);
                 },
                 .project = &projectPhoto,
                 .list = &photosListOf,
                 // The reply names the photos it made by their pictures' module ids: another
                 // upload's photos, so named, are none of this one's.
                 .resultField = "resourceModuleId",
                 .applied = [](const Lookup& l, const Json&, auto told) { told(uploadFound(l)); },
                 // An earlier version kept how many pictures went and the album's newest photo
                 // before: as many new photos prove it, as they do today's.
                 .earlier = [](Json record) {
                     record["expect"] = {{"kind", "photo"}};
                     record["rows"] = std::max<long long>(1, integerValue(valueFor(record["wire"], "count")));
                     return record;
                 }};
}

// An upload's outcome found by a later lookup: told here unless an open form awaits it.
void uploadLater(const ActionSession&, const Entry& entry, const StoreOutcome& outcome) {
    // Taken, and since deleted by the person: nothing to tell.
    if (!outcome.done() || !outcome.current || valueFor(outcome.fields, "removed").is_object()) return;
    auto& awaited = awaitedUploads();
    std::erase_if(awaited, [](const auto& each) { return each.second.expired(); });
    const std::string albumId = textOf(entry.record, "album");
    if (awaited.count(albumId)) return;
    platform::AlertView::make(localized("上传成功"), "", {}, localized("知道了"))->show();
}

// The pictures are kept beside the journal while the upload's outcome is open: past the bound
// they can go again as they went.
Offer uploadOffer() {
    return Offer{.describe = [](const Entry& e) {
                     return store_action::inWords("上传照片“%@”", "上传照片", textOf(e.wire(), "description"));
                 },
                 .again = [](const Entry& e, auto done) { PhotoActions::uploadAgain(e, done); },
                 .keepsFiles = true};
}

// A deletion: the album's photos, read to their end, list none of the photos asked for (the
// service deletes them in one go).
Check deleteCheck() {
    return Check{.read = [](const Lookup& l, auto told) {
                     store_action::readToItsEnd(photosOf(placeOf(l.entry.record), l.session.userId(), textOf(l.entry.record, "album")),
                                           told);
                 },
                 .list = &photosListOf,
                 .applied = [](const Lookup& l, const Json&, auto told) { told(deleteFound(l)); },
                 // An earlier version kept the photos as the grid listed them: their ids are
                 // what must be gone (without them, its item would be looked for, and found
                 // missing from any list).
                 .earlier = [](Json record) {
                     Json targets = Json::array();
                     for (const Json& photo : valueFor(record, "photos")) targets.push_back(AlbumPhoto::fromJson(photo).id);
                     record["targets"] = targets;
                     record["removed"] = valueFor(record, "photos");
                     return record;
                 }};
}
Offer deleteOffer() {
    return Offer{.describe = [](const Entry&) { return store_action::inWords("", "删除相册中的照片", ""); },
                 .again = [](const Entry& e, auto done) {
                     PhotoActions::deletePhotos(placeOf(e.record), textOf(e.record, "album"), photosKept(e), done);
                 }};
}

}  // namespace

namespace album_actions {

using store_action::Action;
const Action classUpload("albums", "class upload", routes::classAlbumUpload, Proof::NewRow, uploadCheck(), uploadLater,
                         uploadOffer());
const Action classDelete("albums", "class delete", routes::classAlbumPhotoDelete, Proof::Gone, deleteCheck(), {},
                         deleteOffer());
const Action groupUpload("albums", "group upload", routes::groupAlbumSave, Proof::NewRow, uploadCheck(), uploadLater,
                         uploadOffer());
const Action groupDelete("albums", "group delete", routes::groupAlbumPhotoRemove, Proof::Gone, deleteCheck(), {},
                         deleteOffer());

}  // namespace album_actions

bool PhotoActions::uploading(const AlbumPlace& place, const std::string& albumId) {
    return store_action::onItsWay(place.group ? album_actions::groupUpload : album_actions::classUpload, albumId);
}

// ---- Upload

void PhotoActions::uploadPhotos(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                                const std::vector<std::shared_ptr<Image>>& pictures, Done done) {
    // Encoded once: what goes on the wire is what the picture cache keeps.
    std::vector<std::string> encoded;
    encoded.reserve(pictures.size());
    for (const auto& picture : pictures) encoded.push_back(MVTPublicMethod::imageData(picture));
    uploadEncoded(place, albumId, caption, std::move(encoded), std::move(done));
}

namespace {

void uploadEncoded(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                   std::vector<std::string> pictures, store_action::Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    Request request;
    // An upload is an action on its album; the caption and the pictures' bytes are what it
    // sends. The same pictures while an earlier send of them is pending are that send (looked
    // up, never sent twice); others go once the earlier has settled.
    request.item = albumId;
    request.record = {{"place", placeRecord(place)},
                      {"album", albumId},
                      {"wire", {{"description", caption}, {"count", pictures.size()}}}};
    request.expect = {{"kind", "photo"}};
    request.rows = static_cast<int>(pictures.size());
    request.values = place.group ? std::vector<Json>{userId, place.forumId, place.fieldId}
                                 : std::vector<Json>{userId, albumId};
    request.options.timeout = kAlbumUploadTimeout;
    auto held = std::make_shared<const std::vector<std::string>>(std::move(pictures));
    request.options.multipart = [place, albumId, caption, held](HttpMultipartForm& form) {
        if (place.group) form.appendPart("id", albumId);
        form.appendPart("description", caption);
        for (std::size_t i = 0; i < held->size(); ++i) {
            const std::string name = (place.group ? "iphone-群组相片" : "iphone-班级相片") + std::to_string(i + 1) + ".png";
            form.appendPart("image", percentEscape(name), "application/octet-stream", (*held)[i]);
        }
    };
    send(
        place.group ? album_actions::groupUpload : album_actions::classUpload, std::move(request),
        [place, albumId, held](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            // A record that does not say it failed counts as stored.
            if (reply.hasSuccess() && !reply.succeeded()) return finish(refusal(session, reply));
            keepUploaded(reply.json(), *held);
            StoreOutcome told = AlbumStore::shared().photosAdded(session, place, albumId, "");
            told.reply = reply.json();
            told.result = uploadedIds(reply.json());
            finish(std::move(told));
        },
        std::move(done));
}

}  // namespace

std::shared_ptr<void> PhotoActions::awaitUpload(const std::string& albumId) {
    auto token = std::make_shared<int>(0);
    awaitedUploads().emplace(albumId, token);
    return token;
}

void PhotoActions::uploadAgain(const store_action::Entry& entry, Done done) {
    auto pictures = store_action::keptFilesOf(entry);
    if (!pictures || pictures->empty()) return store_action::cannotSendAgain(entry, std::move(done));
    uploadEncoded(placeOf(entry.record), textOf(entry.record, "album"), textOf(entry.wire(), "description"),
                  std::move(*pictures), std::move(done));
}

// ---- Delete photos

void PhotoActions::deletePhotos(const AlbumPlace& place, const std::string& albumId,
                                const std::vector<AlbumPhoto>& chosen, Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    // The photos as the grid listed them: what the journal keeps and the change names.
    Json photos = Json::array();
    std::string joined;
    for (const AlbumPhoto& photo : chosen) {
        photos.push_back(photo.raw);
        joined += (joined.empty() ? "" : ",") + visibleTextOf(photo.raw, AlbumStore::deleteKeyOf(place));
    }
    Request request;
    // The album: a deletion of other photos of it is an action of its own.
    request.item = albumId;
    request.record = {{"place", placeRecord(place)}, {"album", albumId}, {"photos", photos}};
    // The photos as listed: an upload whose outcome is unknown and that made one of them is
    // settled by their removal.
    request.removed = photos;
    // Gone, every one of them, by the ids the photo lists name them with.
    for (const AlbumPhoto& photo : chosen) request.targets.push_back(photo.id);
    request.options.timeout = kAlbumRequestTimeout;
    if (place.group) {
        request.values = {userId, place.forumId, place.fieldId, albumId};
        request.param = {{"ids", joined}};
        request.record["wire"] = {{"ids", joined}};
    } else {
        request.values = {userId, albumId};
        request.param = {{"moduleTypeIds", joined}};
        request.record["wire"] = {{"moduleTypeIds", joined}};
    }
    // No photo to delete, or one the lists name by no id: there is nothing to ask (told as no
    // address).
    if (joined.empty() || std::any_of(chosen.begin(), chosen.end(), [](const AlbumPhoto& photo) { return photo.id.empty(); }))
        request.values.clear();
    send(
        place.group ? album_actions::groupDelete : album_actions::classDelete, std::move(request),
        [place, albumId, photos](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(AlbumStore::shared().photosDeleted(session, place, albumId, photos));
        },
        std::move(done));
}
