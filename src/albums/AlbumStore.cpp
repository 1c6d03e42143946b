#include "albums/AlbumStore.h"

#include "albums/AlbumCommon.h"

#include "core/InternationalControl.h"
#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "store/ServiceRequest.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

using namespace platform;
using store_action::signedInUserId;

namespace {

// The forms' limits: a class album's request 20 seconds, a group album's and an upload 30.
constexpr double kAlbumRequestTimeout = 20;
constexpr double kAlbumUploadTimeout = 30;
// What the lists are asked for when the service is asked what it holds.
constexpr int kLookupPageSize = 50;

using Lookup = store_action::Lookup;
using Finish = store_action::Finish;

Json placeRecord(const AlbumPlace& place) {
    return {{"group", place.group}, {"forum", place.forumId}, {"field", place.fieldId}};
}

AlbumPlace placeOf(const Json& record) {
    const Json& place = valueFor(record, "place");
    AlbumPlace where;
    where.group = valueFor(place, "group") == true;
    where.forumId = textOf(place, "forum");
    where.fieldId = textOf(place, "field");
    return where;
}

// The albums of `place` as the service lists them, newest first.
store_action::ListQuery albumsOf(const AlbumPlace& place, const std::string& userId) {
    store_action::ListQuery query;
    query.limit = kLookupPageSize;
    if (place.group) {
        query.route = &routes::groupAlbums;
        query.values = {userId, place.forumId, place.fieldId};
        query.rowsKey = "list";
    } else {
        query.route = &routes::classAlbums;
        query.values = {userId};
        query.pageKey = "page";
    }
    return query;
}

// The photos of an album as the service lists them, newest first.
store_action::ListQuery photosOf(const AlbumPlace& place, const std::string& userId, const std::string& albumId) {
    store_action::ListQuery query;
    query.limit = kLookupPageSize;
    query.pageKey = "page";
    if (place.group) {
        query.route = &routes::groupAlbumPhotos;
        query.values = {userId, place.forumId, place.fieldId, albumId};
        query.rowsKey = "list";
    } else {
        query.route = &routes::classAlbumPhotos;
        query.values = {albumId};
    }
    return query;
}

// The lists results are kept for, by the place (and album) they are in.
std::string albumsListOf(const store_action::Entry& entry) {
    const Json& place = valueFor(entry.record, "place");
    return "albums of " + entry.userId + (valueFor(place, "group") == true ? " in group " + textOf(place, "forum") + " " + textOf(place, "field") : "");
}
std::string photosListOf(const store_action::Entry& entry) {
    const Json& place = valueFor(entry.record, "place");
    return "photos of " + std::string(valueFor(place, "group") == true ? "group album " : "class album ") + textOf(entry.record, "album");
}

using store_action::valueOrNull;

// An album as a create compares it: who made it, its name and description, and (a class
// album) its class.
Json projectAlbum(const Json& row) {
    return {{"uid", valueOrNull(valueFor(row, "uid"))},
            {"name", valueOrNull(valueFor(row, "name"))},
            {"description", valueOrNull(valueFor(row, "description"))},
            {"classId", valueOrNull(valueFor(row, "classId"))}};
}

// An album as an edit compares it: its name and description.
Json projectNaming(const Json& album) {
    return {{"name", valueOrNull(valueFor(album, "name"))}, {"description", valueOrNull(valueFor(album, "description"))}};
}

// A photo as an upload compares it. The lists show a photo by its picture alone, nothing of
// who sent it or with which caption: an upload is the photos (rows that name their picture)
// newer than the album's newest before it, as many as it sent.
Json projectPhoto(const Json& row) {
    return {{"kind", isNoValue(valueFor(row, "resourceModuleId")) ? Json() : Json("photo")}};
}

// The album an edit's lookup reads: the place's albums to their end, the album among them.
void readAlbum(const store_action::Lookup& lookup, std::function<void(store_action::Read)> told) {
    const std::string albumId = textOf(lookup.entry.record, "album");
    store_action::readToItsEnd(albumsOf(placeOf(lookup.entry.record), lookup.session.userId()),
                          [albumId, told](store_action::Read read) {
                              for (const Json& album : read.rows)
                                  if (visibleTextOf(album, "id") == albumId) read.item = album;
                              told(std::move(read));
                          });
}

void removeCachedPictures(const Json& photos) {
    for (const auto& photo : photos)
        for (const std::string& file : {albums::thumbnailFile(visibleTextOf(photo, "resourceId")),
                                        albums::fullPictureFile(visibleTextOf(photo, "resourceModuleId"))}) {
            std::error_code ec;
            if (!file.empty() && fileExists(file)) std::filesystem::remove(file, ec);
        }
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

// Every route here answers a record: anything else says nothing of what was done, and the
// service is asked what it holds.
// A refusal whose reason is the reply's `key` alone ("message" or "msg", as each route names it).
StoreOutcome refusedBy(const char* key, const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome told = store_action::refusal(session, reply);
    told.message = visibleTextOf(reply.json(), key);
    return told;
}

bool answeredWithARecord(const ActionSession& session, const ServiceReply& reply, const Finish& finish) {
    if (reply.isObject()) return true;
    finish(store_action::notTheReply(session));
    return false;
}

void newestAlbum(const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
    store_action::newestId(albumsOf(placeOf(entry.record), session.userId()), std::move(told));
}

void newestPhoto(const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
    store_action::newestId(photosOf(placeOf(entry.record), session.userId(), textOf(entry.record, "album")),
                           std::move(told));
}

// The album as the form showed it before an edit.
Album albumBefore(const store_action::Entry& entry) {
    const Json& before = valueFor(entry.record, "before");
    Json album = {{"id", textOf(entry.record, "album")}};
    if (before.is_object()) album.update(before);
    return Album::fromJson(album);
}

std::vector<AlbumPhoto> photosKept(const store_action::Entry& entry) {
    std::vector<AlbumPhoto> photos;
    for (const Json& photo : valueFor(entry.record, "photos").is_array() ? valueFor(entry.record, "photos") : Json::array())
        photos.push_back(AlbumPhoto::fromJson(photo));
    return photos;
}

using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

// A new album: the user's album newer than the place's newest before the send, with its name,
// description and class.
Check createCheck() {
    return Check{.baseline = newestAlbum,
                 .read = [](const Lookup& l,
                            auto told) { store_action::readNewer(albumsOf(placeOf(l.entry.record), l.session.userId()), l.entry, told); },
                 .project = &projectAlbum,
                 .list = &albumsListOf,
                 .applied = [](const Lookup& l, const Json& found, auto told) {
                     told(AlbumStore::shared().albumFound(l, found));
                 }};
}
Offer createOffer() {
    return Offer{.describe = [](const Entry& e) {
                     return store_action::inWords("新建相册“%@”", "新建一个相册", textOf(e.wire(), "name"));
                 },
                 .again = [](const Entry& e, auto done) {
                     AlbumStore::shared().createAlbum(placeOf(e.record), visibleTextOf(e.wire(), "classId"),
                                                      textOf(e.wire(), "name"), textOf(e.wire(), "description"), done);
                 }};
}

// An edit: the album's name and description as the service lists them, against what was
// asked and what the form showed before.
Check editCheck() {
    return Check{.read = &readAlbum,
                 .project = &projectNaming,
                 .applied = [](const Lookup& l, const Json&, auto told) { told(AlbumStore::shared().editFound(l)); }};
}
Offer editOffer() {
    return Offer{.describe = [](const Entry& e) {
                     return store_action::inWords("修改相册“%@”", "修改一个相册", textOf(e.wire(), "name"));
                 },
                 .again = [](const Entry& e, auto done) {
                     AlbumStore::shared().editAlbum(placeOf(e.record), textOf(e.record, "album"), textOf(e.wire(), "name"),
                                                    textOf(e.wire(), "description"), albumBefore(e), done);
                 }};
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
                 .applied = [](const Lookup& l, const Json&, auto told) { told(AlbumStore::shared().uploadFound(l)); },
                 // An earlier version kept how many pictures went and the album's newest photo
                 // before: as many new photos prove it, as they do today's.
                 .earlier = [](Json record) {
                     record["expect"] = {{"kind", "photo"}};
                     record["rows"] = std::max<long long>(1, integerValue(valueFor(record["wire"], "count")));
                     return record;
                 }};
}

// An upload's outcome found by a later lookup.
void uploadLater(const ActionSession&, const Entry& entry, const StoreOutcome& outcome) {
    AlbumStore::shared().uploadSettledLater(entry, outcome);
}

// The pictures are kept beside the journal while the upload's outcome is open: past the bound
// they can go again as they went.
Offer uploadOffer() {
    return Offer{.describe = [](const Entry& e) {
                     return store_action::inWords("上传照片“%@”", "上传照片", textOf(e.wire(), "description"));
                 },
                 .again = [](const Entry& e, auto done) { AlbumStore::shared().uploadAgain(e, done); },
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
                 .applied = [](const Lookup& l, const Json&, auto told) { told(AlbumStore::shared().deleteFound(l)); },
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
                     AlbumStore::shared().deletePhotos(placeOf(e.record), textOf(e.record, "album"), photosKept(e), done);
                 }};
}

}  // namespace

namespace album_actions {

using store_action::Action;
const Action classCreate("albums", "class create", routes::classAlbumAdd, Proof::NewRow, createCheck(), {},
                         createOffer());
const Action classEdit("albums", "class edit", routes::classAlbumEdit, Proof::State, editCheck(), {}, editOffer());
const Action classUpload("albums", "class upload", routes::classAlbumUpload, Proof::NewRow, uploadCheck(), uploadLater,
                         uploadOffer());
const Action classDelete("albums", "class delete", routes::classAlbumPhotoDelete, Proof::Gone, deleteCheck(), {},
                         deleteOffer());
const Action groupCreate("albums", "group create", routes::groupAlbumSave, Proof::NewRow, createCheck(), {},
                         createOffer());
const Action groupEdit("albums", "group edit", routes::groupAlbumSave, Proof::State, editCheck(), {}, editOffer());
const Action groupUpload("albums", "group upload", routes::groupAlbumSave, Proof::NewRow, uploadCheck(), uploadLater,
                         uploadOffer());
const Action groupDelete("albums", "group delete", routes::groupAlbumPhotoRemove, Proof::Gone, deleteCheck(), {},
                         deleteOffer());
// A removal: the group's albums, read to their end, no longer list it. Its removal of an
// album that an unknown create made settles that create.
const Action groupRemove(
    "albums", "group remove", routes::groupAlbumRemove, Proof::Gone,
    Check{.read = [](const Lookup& l,
                     auto told) { store_action::readToItsEnd(albumsOf(placeOf(l.entry.record), l.session.userId()), told); },
          .list = &albumsListOf,
          .applied = [](const Lookup& l, const Json&, auto told) { told(AlbumStore::shared().removeFound(l)); }},
    {},
    Offer{.describe = [](const Entry& e) {
              return store_action::inWords("删除相册“%@”", "删除一个相册", textOf(valueFor(e.record, "removed"), "name"));
          },
          .again = [](const Entry& e, auto done) {
              AlbumStore::shared().removeAlbum(placeOf(e.record), textOf(e.record, "album"), done);
          }});

}  // namespace album_actions

AlbumStore& AlbumStore::shared() {
    static AlbumStore store;
    return store;
}

bool AlbumStore::uploading(const AlbumPlace& place, const std::string& albumId) const {
    return store_action::onItsWay(place.group ? album_actions::groupUpload : album_actions::classUpload, albumId);
}

bool AlbumStore::removing(const AlbumPlace& place, const std::string& albumId) const {
    return place.group && store_action::onItsWay(album_actions::groupRemove, albumId);
}

void AlbumStore::publish(const ActionSession& session, AlbumChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

// ---- Effects

StoreOutcome AlbumStore::named(AlbumChange::Kind kind, const ActionSession& session, const AlbumPlace& place,
                               const std::string& albumId, const std::string& name, const std::string& description,
                               const std::string& item) {
    AlbumChange change{kind, place, albumId};
    change.name = name;
    change.description = description;
    change.item = item;
    if (session.current() && kind == AlbumChange::Kind::Edited) albumRenamed(place, albumId, name, description);
    publish(session, change);
    if (place.group && session.current())
        NotificationCenter::defaultCenter().postNotification(kReloadGroupAlbumsNotification);
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session,
                                              Json{{"id", albumId}, {"name", name}, {"description", description}});
    // A new album is what the action made.
    if (kind == AlbumChange::Kind::Created) told.result = albumId;
    return told;
}

StoreOutcome AlbumStore::photosAdded(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                                     const std::string& item) {
    AlbumChange change{AlbumChange::Kind::PhotosAdded, place, albumId};
    change.item = item;
    publish(session, change);
    return store_action::outcome(StoreOutcome::Kind::Done, session);
}

StoreOutcome AlbumStore::photosDeleted(const ActionSession& session, const AlbumPlace& place,
                                       const std::string& albumId, const Json& photos) {
    // The cached pictures are the device's, whoever is signed in now.
    removeCachedPictures(photos);
    if (session.current()) photosGone(place, albumId, photos);
    AlbumChange change{AlbumChange::Kind::PhotosDeleted, place, albumId};
    for (const Json& photo : photos) change.photos.push_back(AlbumPhoto::fromJson(photo));
    publish(session, change);
    return store_action::outcome(StoreOutcome::Kind::Done, session, Json{{"photos", photos}});
}

StoreOutcome AlbumStore::removed(const ActionSession& session, const AlbumPlace& place, const std::string& albumId) {
    if (session.current()) groupAlbumGone(place, albumId);
    publish(session, {AlbumChange::Kind::Removed, place, albumId});
    return store_action::outcome(StoreOutcome::Kind::Done, session);
}

// ---- What a lookup found done

Json AlbumStore::albumFound(const Lookup& lookup, const Json& album) {
    const Json wire = lookup.entry.wire();
    return named(AlbumChange::Kind::Created, lookup.session, placeOf(lookup.entry.record), visibleTextOf(album, "id"),
                 textOf(wire, "name"), textOf(wire, "description"), lookup.entry.item)
        .fields;
}

Json AlbumStore::editFound(const Lookup& lookup) {
    const Json wire = lookup.entry.wire();
    return named(AlbumChange::Kind::Edited, lookup.session, placeOf(lookup.entry.record), textOf(lookup.entry.record, "album"),
                 textOf(wire, "name"), textOf(wire, "description"), "")
        .fields;
}

Json AlbumStore::uploadFound(const Lookup& lookup) {
    return photosAdded(lookup.session, placeOf(lookup.entry.record), textOf(lookup.entry.record, "album"), lookup.entry.item)
        .fields;
}

Json AlbumStore::deleteFound(const Lookup& lookup) {
    return photosDeleted(lookup.session, placeOf(lookup.entry.record), textOf(lookup.entry.record, "album"),
                         valueFor(lookup.entry.record, "photos"))
        .fields;
}

Json AlbumStore::removeFound(const Lookup& lookup) {
    return removed(lookup.session, placeOf(lookup.entry.record), textOf(lookup.entry.record, "album")).fields;
}

// ---- Create

std::string AlbumStore::createItem(const AlbumPlace& place, const std::string& classId) {
    return place.group ? place.forumId + "/" + place.fieldId : classId;
}

void AlbumStore::createAlbum(const AlbumPlace& place, const std::string& classId, const std::string& name,
                             const std::string& description, Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    Request request;
    request.item = createItem(place, classId);
    request.record = {{"place", placeRecord(place)}, {"wire", {{"name", name}, {"description", description}}}};
    // The user's album, with its name and description (as they went) and, for a class album
    // sent to a class of its own, that class ("-1" is the user's first class, which the
    // service chooses: not compared).
    request.expect = {{"uid", userId}, {"name", name}, {"description", description}};
    if (place.group) {
        request.values = {userId, place.forumId, place.fieldId};
        request.options.timeout = kAlbumUploadTimeout;
        request.options.multipart = [name, description](HttpMultipartForm& form) {
            form.appendPart("name", name);
            form.appendPart("description", description);
        };
    } else {
        request.values = {classId, userId};
        request.param = {{"power", "3"}, {"name", name}, {"description", description}};
        request.options.timeout = kAlbumRequestTimeout;
        request.record["wire"]["classId"] = classId;
        if (classId != "-1") request.expect["classId"] = classId;
    }
    send(
        place.group ? album_actions::groupCreate : album_actions::classCreate, std::move(request),
        [this, place, name, description](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusedBy("message", session, reply));
            const std::string id = visibleTextOf(reply.json(), place.group ? "id" : "albumId");
            StoreOutcome told = named(AlbumChange::Kind::Created, session, place, id, name, description, "");
            told.reply = reply.json();
            told.result = id;
            finish(std::move(told));
        },
        std::move(done));
}

// ---- Edit

void AlbumStore::editAlbum(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                           const std::string& description, const Album& before, Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    Request request;
    // The album: another edit of it (other words) is an action of its own, sent once the
    // earlier one's outcome is known.
    request.item = albumId;
    request.record = {{"place", placeRecord(place)},
                      {"album", albumId},
                      {"before", {{"name", before.name}, {"description", before.description}}},
                      {"wire", {{"name", name}, {"description", description}}}};
    // Its name and description as asked, against the album as the form showed it.
    request.asked = {{"name", name}, {"description", description}};
    request.before = {{"name", before.name}, {"description", before.description}};
    if (place.group) {
        request.values = {userId, place.forumId, place.fieldId};
        request.options.timeout = kAlbumUploadTimeout;
        request.options.multipart = [name, description, albumId](HttpMultipartForm& form) {
            form.appendPart("name", name);
            form.appendPart("description", description);
            form.appendPart("id", albumId);
        };
    } else {
        request.values = {albumId, userId};
        request.param = {{"power", "3"}, {"name", name}, {"description", description}};
        request.options.timeout = kAlbumRequestTimeout;
    }
    send(
        place.group ? album_actions::groupEdit : album_actions::classEdit, std::move(request),
        [this, place, albumId, name, description](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusedBy("msg", session, reply));
            finish(named(AlbumChange::Kind::Edited, session, place, albumId, name, description, ""));
        },
        std::move(done));
}

// ---- Upload

void AlbumStore::uploadPhotos(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                              const std::vector<std::shared_ptr<Image>>& pictures, Done done) {
    // Encoded once: what goes on the wire is what the picture cache keeps.
    std::vector<std::string> encoded;
    encoded.reserve(pictures.size());
    for (const auto& picture : pictures) encoded.push_back(MVTPublicMethod::imageData(picture));
    uploadEncoded(place, albumId, caption, std::move(encoded), std::move(done));
}

void AlbumStore::uploadEncoded(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                               std::vector<std::string> pictures, Done done) {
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
        [this, place, albumId, held](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            // A record that does not say it failed counts as stored.
            if (reply.hasSuccess() && !reply.succeeded()) return finish(refusal(session, reply));
            keepUploaded(reply.json(), *held);
            StoreOutcome told = photosAdded(session, place, albumId, "");
            told.reply = reply.json();
            finish(std::move(told));
        },
        std::move(done));
}

std::shared_ptr<void> AlbumStore::awaitUpload(const std::string& albumId) {
    auto token = std::make_shared<int>(0);
    awaitedUploads_.emplace(albumId, token);
    return token;
}

void AlbumStore::uploadSettledLater(const store_action::Entry& entry, const StoreOutcome& outcome) {
    // Taken, and since deleted by the person: nothing to tell.
    if (!outcome.done() || !outcome.current || valueFor(outcome.fields, "removed").is_object()) return;
    std::erase_if(awaitedUploads_, [](const auto& each) { return each.second.expired(); });
    const std::string albumId = textOf(entry.record, "album");
    if (awaitedUploads_.count(albumId)) return;
    platform::AlertView::make(localized("上传成功"), "", {}, localized("知道了"))->show();
}

void AlbumStore::uploadAgain(const store_action::Entry& entry, Done done) {
    auto pictures = store_action::keptFilesOf(entry);
    if (!pictures || pictures->empty()) return store_action::cannotSendAgain(entry, std::move(done));
    uploadEncoded(placeOf(entry.record), textOf(entry.record, "album"), textOf(entry.wire(), "description"),
                  std::move(*pictures), std::move(done));
}

// ---- Delete photos

void AlbumStore::deletePhotos(const AlbumPlace& place, const std::string& albumId,
                              const std::vector<AlbumPhoto>& chosen, Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    // The photos as the grid listed them: what the journal keeps and the change names.
    Json photos = Json::array();
    std::string joined;
    for (const AlbumPhoto& photo : chosen) {
        photos.push_back(photo.raw);
        joined += (joined.empty() ? "" : ",") + visibleTextOf(photo.raw, deleteKeyOf(place));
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
        [this, place, albumId, photos](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(photosDeleted(session, place, albumId, photos));
        },
        std::move(done));
}

// ---- Remove a group album

void AlbumStore::removeAlbum(const AlbumPlace& place, const std::string& albumId, Done done) {
    using namespace store_action;
    Request request;
    request.item = albumId;
    if (place.group) request.values = {signedInUserId(), place.forumId, place.fieldId, albumId};
    request.options.timeout = kAlbumRequestTimeout;
    request.record = {{"place", placeRecord(place)}, {"album", albumId}};
    // The album as listed: a create whose outcome is unknown and that made it is settled by
    // its removal.
    const auto& rows = groupAlbums_[scopeOf(place, "")];
    if (const auto held = rows.find(albumId); held != rows.end() && held->second) {
        request.removed = held->second->raw;
        request.record["removed"] = held->second->raw;
    }
    send(
        album_actions::groupRemove, std::move(request),
        [this, place, albumId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            // Gone only when the service says so: a "success" of 0 or false keeps the album.
            if (!reply.succeeded()) return finish(refusedBy("msg", session, reply));
            finish(removed(session, place, albumId));
        },
        std::move(done));
}

// ---- The class albums' list

std::shared_ptr<AlbumList> AlbumStore::makeClassAlbumList() {
    std::shared_ptr<AlbumList> list(new AlbumList(albums_));
    albumLists_.push_back(list);
    return list;
}

void AlbumStore::albumRenamed(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                              const std::string& description) {
    auto& rows = place.group ? groupAlbums_[scopeOf(place, "")] : albums_;
    const auto held = rows.find(albumId);
    if (held == rows.end()) return;
    held->second = std::make_shared<const Album>(held->second->renamed(name, description));
}

template <class List>
bool AlbumStore::readPage(const std::shared_ptr<List>& list, const Route& route, const std::string& url,
                          const Json& parameters, const ListShape& shape, bool fromFirst, double timeout,
                          typename List::Rows& rows, void (AlbumStore::*prune)(), AlbumsLoaded loaded) {
    const ActionSession session;
    auto told = std::make_shared<AlbumsLoaded>(std::move(loaded));
    std::weak_ptr<List> weak = list;
    // The list, while it lives, hears that nothing was taken.
    auto untaken = [weak, told] {
        if (weak.lock() && *told) (*told)(AlbumPage{});
    };
    if (url.empty()) {
        // An id that cannot be one segment of the address: the page fails as on the way.
        RunLoop::main().post(untaken);
        return true;
    }
    SendOptions options;
    options.timeout = timeout;
    // A reply that comes after the user changed is no one's: the list does not take it.
    const ServiceRequest sent = sendForSession(
        session, std::string(route.method), url, parameters, options,
        [this, weak, fromFirst, told, shape, &rows, prune](const ServiceReply& reply) {
            auto held = weak.lock();
            if (!held) return;
            AlbumPage taken;
            if (const auto items = listmerge::take(held->rows(), reply.json(), shape, fromFirst)) {
                taken.taken = true;
                taken.received = items->received;
                std::vector<std::string> ids;
                for (const Json& row : items->rows) {
                    const std::string id = listmerge::idOf(row, shape);
                    using Record = typename List::Rows::mapped_type::element_type;
                    rows[id] = std::make_shared<const Record>(std::remove_const_t<Record>::fromJson(row));
                    ids.push_back(id);
                }
                held->ids_ = std::move(ids);
                (this->*prune)();
            }
            if (*told) (*told)(taken);
        },
        [untaken](RequestFailure) { untaken(); }, untaken);
    return bool(sent);
}

bool AlbumStore::loadClassAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout,
                                 AlbumsLoaded loaded) {
    if (!list) return false;
    const std::string page = refresh ? "1" : std::to_string(list->size() / kClassAlbumPage + 1);
    return readPage(list, routes::classAlbums, routes::classAlbums.url({ActionSession().userId()}),
                    Json{{"limit", std::to_string(kClassAlbumPage)}, {"page", page}}, ListShape{}, refresh, timeout,
                    albums_, &AlbumStore::pruneAlbums, std::move(loaded));
}

void AlbumStore::pruneAlbums() {
    std::set<std::string> listed;
    std::erase_if(albumLists_, [&](const std::weak_ptr<AlbumList>& weak) {
        auto list = weak.lock();
        if (!list) return true;
        listed.insert(list->ids().begin(), list->ids().end());
        return false;
    });
    std::erase_if(albums_, [&](const auto& entry) { return !listed.count(entry.first); });
}

// ---- What the album forms choose from

bool AlbumStore::loadChoices(bool classes, double timeout, ChoicesLoaded loaded) {
    const Route& route = classes ? routes::teacherManagedClasses : routes::albumClasses;
    const ActionSession session;
    const std::string url = route.url({session.userId()});
    if (url.empty()) return false;
    SendOptions options;
    options.timeout = timeout;
    auto told = std::make_shared<ChoicesLoaded>(std::move(loaded));
    const ServiceRequest sent = sendForSession(
        session, std::string(route.method), url, Json::object(), options,
        [told](const ServiceReply& reply) {
            std::vector<Choice> rows;
            if (reply.json().is_array())
                for (const Json& row : reply.json())
                    if (row.is_object()) rows.push_back({visibleTextOf(row, "id"), visibleTextOf(row, "name")});
            (*told)(rows);
        },
        [told](RequestFailure) { (*told)(std::nullopt); });
    return bool(sent);
}

// ---- A group's albums

template <class List>
void AlbumStore::pruneScoped(std::vector<Scoped<List>>& lists, std::map<std::string, typename List::Rows>& rows) {
    std::map<std::string, std::set<std::string>> listed;
    std::erase_if(lists, [&](const Scoped<List>& entry) {
        auto list = entry.list.lock();
        if (!list) return true;
        listed[scopeOf(entry.place, entry.albumId)].insert(list->ids().begin(), list->ids().end());
        return false;
    });
    for (auto& [scope, held] : rows) {
        const auto& kept = listed[scope];
        std::erase_if(held, [&](const auto& entry) { return !kept.count(entry.first); });
    }
}

std::shared_ptr<AlbumList> AlbumStore::makeGroupAlbumList(const AlbumPlace& place) {
    std::shared_ptr<AlbumList> list(new AlbumList(groupAlbums_[scopeOf(place, "")]));
    groupAlbumLists_.push_back({place, "", list});
    return list;
}

bool AlbumStore::loadGroupAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout,
                                 AlbumsLoaded loaded) {
    if (!list) return false;
    const auto scope = std::find_if(groupAlbumLists_.begin(), groupAlbumLists_.end(),
                                    [&](const Scoped<AlbumList>& entry) { return entry.list.lock() == list; });
    if (scope == groupAlbumLists_.end()) return false;
    const AlbumPlace place = scope->place;
    // The albums after the last one listed, by its id; the first ones ask for none.
    Json parameters = {{"limit", std::to_string(kGroupAlbumPage)}};
    if (!refresh && !list->empty()) parameters["maxIdNotIncludeSelf"] = list->idAt(list->size() - 1);
    return readPage(list, routes::groupAlbums,
                    routes::groupAlbums.url({ActionSession().userId(), place.forumId, place.fieldId}), parameters,
                    ListShape::under({"list"}), refresh, timeout, groupAlbums_[scopeOf(place, "")],
                    &AlbumStore::pruneGroupAlbums, std::move(loaded));
}

void AlbumStore::groupAlbumGone(const AlbumPlace& place, const std::string& albumId) {
    for (const auto& entry : groupAlbumLists_) {
        if (!(entry.place == place)) continue;
        if (auto list = entry.list.lock()) std::erase(list->ids_, albumId);
    }
    pruneGroupAlbums();
}

void AlbumStore::pruneGroupAlbums() { pruneScoped(groupAlbumLists_, groupAlbums_); }

// ---- The photos of an album

std::string AlbumStore::scopeOf(const AlbumPlace& place, const std::string& albumId) {
    // A key of the store's own, not an address.
    return place.group ? "group album " + place.forumId + " " + place.fieldId + " " + albumId : "class album " + albumId;
}

std::shared_ptr<PhotoList> AlbumStore::makePhotoList(const AlbumPlace& place, const std::string& albumId) {
    std::shared_ptr<PhotoList> list(new PhotoList(photos_[scopeOf(place, albumId)]));
    photoLists_.push_back({place, albumId, list});
    return list;
}

bool AlbumStore::loadPhotos(const std::shared_ptr<PhotoList>& list, bool fromFirst, double timeout,
                            AlbumsLoaded loaded) {
    if (!list) return false;
    const auto scope = std::find_if(photoLists_.begin(), photoLists_.end(),
                                    [&](const Scoped<PhotoList>& entry) { return entry.list.lock() == list; });
    if (scope == photoLists_.end()) return false;
    const AlbumPlace place = scope->place;
    const std::string& albumId = scope->albumId;
    const std::string page = fromFirst ? "1" : std::to_string(list->size() / kPhotoPage + 1);
    const Route& route = place.group ? routes::groupAlbumPhotos : routes::classAlbumPhotos;
    const std::string url = place.group
                                ? route.url({ActionSession().userId(), place.forumId, place.fieldId, albumId})
                                : route.url({albumId});
    // Photos named by their id, under "list" in a group's album; a photo already held (a
    // page that moved under new uploads) is not shown twice. A photo is its pictures, which
    // the service names by their resources' ids.
    const ListShape shape = (place.group ? ListShape::under({"list"}) : ListShape{})
                                .showing({"resourceId", "rId", "resourceModuleId"});
    return readPage(list, route, url, Json{{"limit", std::to_string(kPhotoPage)}, {"page", page}}, shape, fromFirst,
                    timeout, photos_[scopeOf(place, albumId)], &AlbumStore::prunePhotos, std::move(loaded));
}

void AlbumStore::photosGone(const AlbumPlace& place, const std::string& albumId, const Json& photos) {
    const char* key = deleteKeyOf(place);
    std::set<std::string> gone;
    for (const auto& photo : photos.is_array() ? photos : Json::array()) gone.insert(visibleTextOf(photo, key));
    const auto rows = photos_.find(scopeOf(place, albumId));
    if (rows == photos_.end()) return;
    for (const auto& entry : photoLists_) {
        if (!(entry.place == place) || entry.albumId != albumId) continue;
        auto list = entry.list.lock();
        if (!list) continue;
        std::erase_if(list->ids_, [&](const std::string& id) {
            const auto found = rows->second.find(id);
            return found != rows->second.end() && gone.count(visibleTextOf(found->second->raw, key)) > 0;
        });
    }
    prunePhotos();
}

void AlbumStore::prunePhotos() { pruneScoped(photoLists_, photos_); }
