#include "albums/AlbumStore.h"

#include "albums/AlbumCommon.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "shell/ServiceRequest.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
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
constexpr int kLookupPages = 10;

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
    query.maxPages = kLookupPages;
    query.rowsHaveIds = true;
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
    query.maxPages = kLookupPages;
    query.pageKey = "page";
    query.rowsHaveIds = true;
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

void removeCachedPictures(const Json& photos) {
    for (const auto& photo : photos)
        for (const std::string& file : {albums::thumbnailFile(visibleTextOf(photo, "resourceId")),
                                        albums::fullPictureFile(visibleTextOf(photo, "resourceModuleId"))}) {
            std::error_code ec;
            if (!file.empty() && fileExists(file)) std::filesystem::remove(file, ec);
        }
}

// Each picture the service stored, under its module id, unless that file is there already.
void keepUploaded(const Json& reply, const std::vector<std::shared_ptr<Image>>& pictures) {
    const Json& ids = valueFor(reply, "resourceModuleIds");
    if (!ids.is_array()) return;
    for (std::size_t i = 0; i < ids.size() && i < pictures.size(); ++i) {
        const std::string file = albums::fullPictureFile(textOf(ids[i]));
        if (!file.empty() && !fileExists(file) && pictures[i])
            writeFileAtomically(file, MVTPublicMethod::imageData(pictures[i]));
    }
}

// Every route here answers a record: anything else says nothing of what was done, and the
// service is asked what it holds.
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

}  // namespace

namespace album_actions {

using store_action::Action;
const Action classCreate(
    "albums", "class create", routes::classAlbumAdd,
    [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpCreated(l, f); }, newestAlbum);
const Action classEdit("albums", "class edit", routes::classAlbumEdit,
                       [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpEdited(l, f); });
const Action classUpload(
    "albums", "class upload", routes::classAlbumUpload,
    [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpUploaded(l, f); }, newestPhoto);
const Action classDelete("albums", "class delete", routes::classAlbumPhotoDelete,
                         [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpDeleted(l, f); });
const Action groupCreate(
    "albums", "group create", routes::groupAlbumSave,
    [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpCreated(l, f); }, newestAlbum);
const Action groupEdit("albums", "group edit", routes::groupAlbumSave,
                       [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpEdited(l, f); });
const Action groupUpload(
    "albums", "group upload", routes::groupAlbumSave,
    [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpUploaded(l, f); }, newestPhoto);
const Action groupDelete("albums", "group delete", routes::groupAlbumPhotoRemove,
                         [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpDeleted(l, f); });
const Action groupRemove("albums", "group remove", routes::groupAlbumRemove,
                         [](const Lookup& l, Finish f) { AlbumStore::shared().lookUpRemoved(l, f); });

}  // namespace album_actions

AlbumStore& AlbumStore::shared() {
    static AlbumStore store;
    return store;
}

bool AlbumStore::running(const std::string& action, const AlbumPlace& place, const std::string& item) const {
    namespace actions = album_actions;
    if (action == "create") return store_action::onItsWay(place.group ? actions::groupCreate : actions::classCreate, item);
    if (action == "upload") return store_action::onItsWay(place.group ? actions::groupUpload : actions::classUpload, item);
    if (action == "remove") return place.group && store_action::onItsWay(actions::groupRemove, item);
    return false;
}

void AlbumStore::publish(const ActionSession& session, AlbumChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

// ---- Effects

StoreOutcome AlbumStore::named(AlbumChange::Kind kind, const ActionSession& session, const AlbumPlace& place,
                               const std::string& albumId, const std::string& name, const std::string& description,
                               bool apply) {
    AlbumChange change{kind, place, albumId};
    change.name = name;
    change.description = description;
    if (apply) {
        if (session.current() && kind == AlbumChange::Kind::Edited) albumRenamed(place, albumId, name, description);
        publish(session, change);
        if (place.group && session.current())
            NotificationCenter::defaultCenter().postNotification(kReloadGroupAlbumsNotification);
    }
    return store_action::outcome(StoreOutcome::Kind::Done, session,
                                 Json{{"id", albumId}, {"name", name}, {"description", description}});
}

StoreOutcome AlbumStore::photosAdded(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                                     bool apply) {
    if (apply) publish(session, {AlbumChange::Kind::PhotosAdded, place, albumId});
    return store_action::outcome(StoreOutcome::Kind::Done, session);
}

StoreOutcome AlbumStore::photosDeleted(const ActionSession& session, const AlbumPlace& place,
                                       const std::string& albumId, const Json& photos, bool apply) {
    if (apply) {
        // The cached pictures are the device's, whoever is signed in now.
        removeCachedPictures(photos);
        if (session.current()) photosGone(place, albumId, photos);
        AlbumChange change{AlbumChange::Kind::PhotosDeleted, place, albumId};
        change.photos = photos;
        publish(session, change);
    }
    return store_action::outcome(StoreOutcome::Kind::Done, session, Json{{"photos", photos}});
}

StoreOutcome AlbumStore::removed(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                                 bool apply) {
    if (apply) {
        if (session.current()) groupAlbumGone(place, albumId);
        publish(session, {AlbumChange::Kind::Removed, place, albumId});
    }
    return store_action::outcome(StoreOutcome::Kind::Done, session);
}

// ---- Create

void AlbumStore::createAlbum(const AlbumPlace& place, const std::string& classId, const std::string& name,
                             const std::string& description, const std::string& draftId, Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    Request request;
    request.item = draftId;
    request.record = {{"place", placeRecord(place)}, {"wire", {{"name", name}, {"description", description}}}};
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
        // "-1" is the user's own first class, which the service chooses.
        request.record["wire"]["classId"] = classId;
    }
    send(
        place.group ? album_actions::groupCreate : album_actions::classCreate, std::move(request),
        [this, place, name, description](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusal(session, reply));
            StoreOutcome told = named(AlbumChange::Kind::Created, session, place, visibleTextOf(reply.json(), place.group ? "id" : "albumId"), name,
                                        description, true);
            told.reply = reply.json();
            finish(std::move(told));
        },
        std::move(done));
}

void AlbumStore::lookUpCreated(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const AlbumPlace place = placeOf(lookup.entry.record);
    const Json wire = lookup.entry.wire();
    const std::string userId = lookup.session.userId();
    // The user's album newer than the newest before the send, with the name, the description
    // and (a class album) the class it was sent to.
    auto matches = [place, wire, userId](const Json& album) {
        if (visibleTextOf(album, "uid") != userId || visibleTextOf(album, "name") != textOf(wire, "name") ||
            visibleTextOf(album, "description") != textOf(wire, "description"))
            return false;
        const std::string classId = textOf(wire, "classId");
        return place.group || classId == "-1" || visibleTextOf(album, "classId") == classId;
    };
    findNewer(albumsOf(place, userId), lookup.entry.baseline(), matches, [this, lookup, place, wire, finish](const Found& found) {
        if (found.kind == StoreOutcome::Kind::NotSent) return finish(notTaken(lookup.session));
        if (found.kind != StoreOutcome::Kind::Done) return finish(unknown(lookup.session));
        finish(named(AlbumChange::Kind::Created, lookup.session, place, visibleTextOf(found.row, "id"), textOf(wire, "name"),
                       textOf(wire, "description"), !lookup.overtaken()));
    });
}

// ---- Edit

void AlbumStore::editAlbum(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                           const std::string& description, const Album& before, Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    Request request;
    // The album and what it is asked to become: another edit of it after one whose outcome is
    // not known goes as an action of its own, never answered by the earlier one's lookup.
    request.item = Json::array({albumId, name, description}).dump();
    request.record = {{"place", placeRecord(place)},
                      {"album", albumId},
                      {"before", {{"name", before.name}, {"description", before.description}}},
                      {"wire", {{"name", name}, {"description", description}}}};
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
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(named(AlbumChange::Kind::Edited, session, place, albumId, name, description, true));
        },
        std::move(done));
}

void AlbumStore::lookUpEdited(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const AlbumPlace place = placeOf(lookup.entry.record);
    const std::string albumId = textOf(lookup.entry.record, "album");
    const Json wire = lookup.entry.wire(), before = valueFor(lookup.entry.record, "before");
    findInPages(albumsOf(place, lookup.session.userId()),
                [albumId](const Json& album) { return visibleTextOf(album, "id") == albumId; },
                [this, lookup, place, albumId, wire, before, finish](bool read, const Json* album) {
                    if (!read) return finish(unknown(lookup.session));
                    // The album is gone: the service holds no edit of it.
                    if (!album) return finish(notTaken(lookup.session));
                    const std::string name = visibleTextOf(*album, "name"), description = visibleTextOf(*album, "description");
                    if (name == textOf(wire, "name") && description == textOf(wire, "description"))
                        return finish(named(AlbumChange::Kind::Edited, lookup.session, place, albumId, name, description, !lookup.overtaken()));
                    if (name == textOf(before, "name") && description == textOf(before, "description"))
                        return finish(notTaken(lookup.session));
                    // Neither as it was nor as it was asked to be: somebody else changed it.
                    finish(unknown(lookup.session));
                });
}

// ---- Upload

void AlbumStore::uploadPhotos(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                              const std::vector<std::shared_ptr<Image>>& pictures, const std::string& draftId,
                              Done done) {
    using namespace store_action;
    const std::string userId = signedInUserId();
    Request request;
    request.item = draftId;
    request.record = {{"place", placeRecord(place)},
                      {"album", albumId},
                      {"wire", {{"description", caption}, {"count", pictures.size()}}}};
    request.values = place.group ? std::vector<Json>{userId, place.forumId, place.fieldId}
                                 : std::vector<Json>{userId, albumId};
    request.options.timeout = kAlbumUploadTimeout;
    request.options.multipart = [place, albumId, caption, pictures](HttpMultipartForm& form) {
        if (place.group) form.appendPart("id", albumId);
        form.appendPart("description", caption);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::string name = (place.group ? "iphone-群组相片" : "iphone-班级相片") + std::to_string(i + 1) + ".png";
            form.appendPart("image", percentEscape(name), "application/octet-stream",
                            MVTPublicMethod::imageData(pictures[i]));
        }
    };
    send(
        place.group ? album_actions::groupUpload : album_actions::classUpload, std::move(request),
        [this, place, albumId, pictures](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            // A record that does not say it failed counts as stored.
            if (reply.hasSuccess() && !reply.succeeded()) return finish(refusal(session, reply));
            keepUploaded(reply.json(), pictures);
            StoreOutcome told = photosAdded(session, place, albumId, true);
            told.reply = reply.json();
            finish(std::move(told));
        },
        std::move(done));
}

void AlbumStore::lookUpUploaded(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const AlbumPlace place = placeOf(lookup.entry.record);
    const std::string albumId = textOf(lookup.entry.record, "album");
    const auto baseline = lookup.entry.baseline();
    const long long count = integerValue(valueFor(lookup.entry.wire(), "count"));
    // Without the album's newest photo from before the send nothing can tell.
    if (!baseline || count <= 0) return finish(unknown(lookup.session));
    // The photos newer than the newest before the send: as many as were sent, the upload;
    // none, it was not taken; any other number, somebody else's photos came too.
    struct Walk {
        long long newer = 0;
        bool wellFormed = true;
    };
    auto walk = std::make_shared<Walk>();
    const long long newest = *baseline;
    findInPages(photosOf(place, lookup.session.userId(), albumId),
                [walk, newest](const Json& photo) {
                    const auto id = numericId(photo);
                    if (!id) walk->wellFormed = false;
                    if (!id || *id <= newest) return true;
                    ++walk->newer;
                    return false;
                },
                [this, lookup, place, albumId, count, walk, finish](bool read, const Json*) {
                    if (!read || !walk->wellFormed) return finish(unknown(lookup.session));
                    if (walk->newer == 0) return finish(notTaken(lookup.session));
                    if (walk->newer != count) return finish(unknown(lookup.session));
                    finish(photosAdded(lookup.session, place, albumId, !lookup.overtaken()));
                });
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
    // The album and the photos asked for: a deletion of other photos is an action of its own.
    request.item = albumId + "/" + joined;
    request.record = {{"place", placeRecord(place)}, {"album", albumId}, {"photos", photos}};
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
    // No photo to delete: there is nothing to ask (told as no address).
    if (joined.empty()) request.values.clear();
    send(
        place.group ? album_actions::groupDelete : album_actions::classDelete, std::move(request),
        [this, place, albumId, photos](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(photosDeleted(session, place, albumId, photos, true));
        },
        std::move(done));
}

void AlbumStore::lookUpDeleted(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const AlbumPlace place = placeOf(lookup.entry.record);
    const std::string albumId = textOf(lookup.entry.record, "album");
    const Json photos = valueFor(lookup.entry.record, "photos");
    std::set<std::string> asked;
    for (const auto& photo : photos) asked.insert(visibleTextOf(photo, deleteKeyOf(place)));
    if (asked.empty()) return finish(unknown(lookup.session));
    // The album's photos to their end: the service deletes every photo asked for that it
    // holds in one go, so one of them still listed means the request was not taken.
    struct Walk {
        std::size_t listed = 0;
        bool wellFormed = true;
    };
    auto walk = std::make_shared<Walk>();
    findInPages(photosOf(place, lookup.session.userId(), albumId),
                [walk, asked, place](const Json& photo) {
                    // A photo without the key it is deleted by says nothing of the others.
                    const std::string key = visibleTextOf(photo, deleteKeyOf(place));
                    if (key.empty()) walk->wellFormed = false;
                    walk->listed += asked.count(key);
                    return key.empty();
                },
                [this, lookup, place, albumId, photos, walk, finish](bool read, const Json*) {
                    if (!read || !walk->wellFormed) return finish(unknown(lookup.session));
                    if (walk->listed > 0) return finish(notTaken(lookup.session));
                    finish(photosDeleted(lookup.session, place, albumId, photos, !lookup.overtaken()));
                });
}

// ---- Remove a group album

void AlbumStore::removeAlbum(const AlbumPlace& place, const std::string& albumId, Done done) {
    using namespace store_action;
    Request request;
    request.item = albumId;
    if (place.group) request.values = {signedInUserId(), place.forumId, place.fieldId, albumId};
    request.options.timeout = kAlbumRequestTimeout;
    request.record = {{"place", placeRecord(place)}, {"album", albumId}};
    send(
        album_actions::groupRemove, std::move(request),
        [this, place, albumId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            // Gone only when the service says so: a "success" of 0 or false keeps the album.
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(removed(session, place, albumId, true));
        },
        std::move(done));
}

void AlbumStore::lookUpRemoved(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const AlbumPlace place = placeOf(lookup.entry.record);
    const std::string albumId = textOf(lookup.entry.record, "album");
    findInPages(albumsOf(place, lookup.session.userId()),
                [albumId](const Json& album) { return visibleTextOf(album, "id") == albumId; },
                [this, lookup, place, albumId, finish](bool read, const Json* album) {
                    if (!read) return finish(unknown(lookup.session));
                    if (album) return finish(notTaken(lookup.session));
                    finish(removed(lookup.session, place, albumId, !lookup.overtaken()));
                });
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
