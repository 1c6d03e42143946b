#include "albums/AlbumStore.h"

#include "albums/AlbumCommon.h"

#include "core/MVTPublicMethod.h"

#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/HttpMultipartForm.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

using namespace platform;

namespace {

constexpr const char* kStoreName = "albums";
// The forms' limits: a class album's request 20 seconds, a group album's and an upload 30.
constexpr double kAlbumRequestTimeout = 20;
constexpr double kAlbumUploadTimeout = 30;
// How far back an album found on the service may date from the send that made it.
constexpr long long kSendClockSlack = 600;
// What the lists are asked for when the service is asked what it holds.
constexpr int kLookupPageSize = 50;
constexpr int kLookupPages = 10;

long long systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string keyOf(const std::string& action, const AlbumPlace& place, const std::string& item) {
    return action + " " + (place.group ? "group " + place.forumId + " " + place.fieldId : std::string("class")) + " " +
           item;
}

Json detailOf(const std::string& action, const AlbumPlace& place, const std::string& albumId) {
    return {{"action", action},
            {"group", place.group},
            {"forum", place.forumId},
            {"field", place.fieldId},
            {"album", albumId}};
}

AlbumPlace placeOf(const Json& detail) {
    AlbumPlace place;
    place.group = valueFor(detail, "group").is_boolean() && valueFor(detail, "group").get<bool>();
    place.forumId = textOf(detail, "forum");
    place.fieldId = textOf(detail, "field");
    return place;
}

// The albums of `place` the service lists now (newest first); nothing when it cannot tell.
void listAlbums(const ActionSession& session, const AlbumPlace& place,
                std::function<void(const std::optional<Json>& albums)> told) {
    auto answered = [place, told](const ServiceReply& reply) {
        const Json& list = place.group ? valueFor(reply.json(), "list") : reply.json();
        told(list.is_array() ? std::optional<Json>(list) : std::nullopt);
    };
    auto failed = [told](RequestFailure) { told(std::nullopt); };
    const Json limit = std::to_string(kLookupPageSize);
    auto sent = place.group ? sendService(routes::groupAlbums, {session.userId(), place.forumId, place.fieldId},
                                          Json{{"limit", limit}}, {}, answered, failed)
                            : sendService(routes::classAlbums, {session.userId()}, Json{{"limit", limit}, {"page", "1"}},
                                          {}, answered, failed);
    if (!sent) told(std::nullopt);
}

// The photos of the album the service lists now, `pages` pages at most; nothing when it
// cannot tell.
void listPhotos(const ActionSession& session, const AlbumPlace& place, const std::string& albumId, int pages,
                std::function<void(const std::optional<Json>& photos)> told, Json held = Json::array(), int page = 1) {
    auto answered = [session, place, albumId, pages, told, held, page](const ServiceReply& reply) mutable {
        const Json& list = place.group ? valueFor(reply.json(), "list") : reply.json();
        if (!list.is_array()) return told(std::nullopt);
        for (const auto& photo : list) held.push_back(photo);
        if (int(list.size()) < kLookupPageSize || page >= pages) return told(held);
        listPhotos(session, place, albumId, pages, told, held, page + 1);
    };
    auto failed = [told](RequestFailure) { told(std::nullopt); };
    const Json query{{"page", std::to_string(page)}, {"limit", std::to_string(kLookupPageSize)}};
    auto sent = place.group
                    ? sendService(routes::groupAlbumPhotos, {session.userId(), place.forumId, place.fieldId, albumId},
                                  query, {}, answered, failed)
                    : sendService(routes::classAlbumPhotos, {albumId}, query, {}, answered, failed);
    if (!sent) told(std::nullopt);
}

// The photos of the album's first page as the service lists them before an upload: what
// a lost reply is looked up against (the photos that came since are the upload's). Null
// when the service cannot tell.
bool listBeforeUpload(const AlbumPlace& place, const std::string& albumId, std::function<void(const Json& ids)> told) {
    const ActionSession session;
    auto answered = [place, told](const ServiceReply& reply) {
        const Json& list = place.group ? valueFor(reply.json(), "list") : reply.json();
        if (!list.is_array()) return told(nullptr);
        Json ids = Json::array();
        for (const auto& photo : list) ids.push_back(textOf(valueFor(photo, "id")));
        told(ids);
    };
    auto failed = [told](RequestFailure) { told(nullptr); };
    const Json query{{"page", "1"}, {"limit", std::to_string(kLookupPageSize)}};
    return place.group ? bool(sendService(routes::groupAlbumPhotos,
                                          {session.userId(), place.forumId, place.fieldId, albumId}, query, {},
                                          answered, failed))
                       : bool(sendService(routes::classAlbumPhotos, {albumId}, query, {}, answered, failed));
}

void removeCachedPictures(const Json& photos) {
    for (const auto& photo : photos)
        for (const std::string& file : {albums::thumbnailFile(albums::text(photo, "resourceId")),
                                        albums::fullPictureFile(albums::text(photo, "resourceModuleId"))}) {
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

AlbumOutcome outcomeOf(AlbumOutcome::Kind kind, const ServiceReply& reply) {
    AlbumOutcome outcome;
    outcome.kind = kind;
    outcome.reply = reply.json();
    outcome.message = reply.message();
    return outcome;
}

}  // namespace

AlbumStore& AlbumStore::shared() {
    static AlbumStore store;
    return store;
}

bool AlbumStore::running(const std::string& action, const AlbumPlace& place, const std::string& albumId) const {
    return running_.running(keyOf(action, place, albumId));
}

void AlbumStore::publish(const ActionSession& session, AlbumChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

bool AlbumStore::send(const std::string& key, const Route& route, std::initializer_list<Json> values, const Json& param,
                      const SendOptions& options, const Json& detail, Answered answered, Done done) {
    if (running_.running(key)) return false;
    const ActionSession session;
    auto tell = [session, done](AlbumOutcome outcome) {
        outcome.current = session.current();
        if (done) done(outcome);
    };
    // On disk before it goes: a quit before the outcome leaves it to be looked up at the
    // next start.
    const std::string journal =
        ActionJournal::begin(kStoreName, textOf(detail, "action"), key, session.userId(), detail);
    auto unknown = [this, key, journal, session, detail, tell](RequestFailure failure) {
        // It may have been done: the service is asked, the action never sent again.
        lookUp(session, detail, [this, key, journal, failure, tell](AlbumOutcome outcome) {
            running_.end(key);
            ActionJournal::end(journal);
            if (outcome.kind == AlbumOutcome::Kind::Failed) outcome.failure = failure;
            tell(outcome);
        });
    };
    auto sent = sendService(
        route, values, param, options,
        [this, key, journal, session, answered, tell, unknown](const ServiceReply& reply) {
            // Every route here answers a record: anything else says nothing of what was done.
            if (!reply.isObject()) return unknown(RequestFailure::NotTheReply);
            running_.end(key);
            ActionJournal::end(journal);
            answered(session, reply, tell);
        },
        [this, key, journal, tell, unknown](RequestFailure failure) {
            if (failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply) return unknown(failure);
            running_.end(key);
            ActionJournal::end(journal);
            AlbumOutcome outcome;
            outcome.failure = failure;
            tell(outcome);
        });
    if (!sent) {
        ActionJournal::end(journal);
        return false;
    }
    running_.begin(key);
    return true;
}

// ---- The actions

bool AlbumStore::createAlbum(const AlbumPlace& place, const std::string& classId, const std::string& name,
                             const std::string& description, Done done) {
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    Json detail = detailOf("create", place, "");
    detail["name"] = name;
    detail["description"] = description;
    detail["began"] = systemSeconds();
    auto answered = [this, place, name, description](const ActionSession& session, const ServiceReply& reply,
                                                     const Done& told) {
        if (!reply.succeeded()) return told(outcomeOf(AlbumOutcome::Kind::Refused, reply));
        AlbumOutcome outcome = outcomeOf(AlbumOutcome::Kind::Done, reply);
        outcome.albumId = albums::text(reply.json(), place.group ? "id" : "albumId");
        created(session, place, outcome.albumId, name, description);
        told(outcome);
    };
    const std::string key = keyOf("create", place, place.group ? "" : classId);
    if (place.group) {
        SendOptions options;
        options.timeout = kAlbumUploadTimeout;
        options.multipart = [name, description](HttpMultipartForm& form) {
            form.appendPart("name", name);
            form.appendPart("description", description);
        };
        return send(key, routes::groupAlbumSave, {userId, place.forumId, place.fieldId}, nullptr, options, detail,
                    answered, done);
    }
    SendOptions options;
    options.timeout = kAlbumRequestTimeout;
    return send(key, routes::classAlbumAdd, {classId, userId},
                Json{{"power", "3"}, {"name", name}, {"description", description}}, options, detail, answered, done);
}

bool AlbumStore::editAlbum(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                           const std::string& description, Done done) {
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    Json detail = detailOf("edit", place, albumId);
    detail["name"] = name;
    detail["description"] = description;
    auto answered = [this, place, albumId, name, description](const ActionSession& session, const ServiceReply& reply,
                                                              const Done& told) {
        if (!reply.succeeded()) return told(outcomeOf(AlbumOutcome::Kind::Refused, reply));
        edited(session, place, albumId, name, description);
        told(outcomeOf(AlbumOutcome::Kind::Done, reply));
    };
    const std::string key = keyOf("edit", place, albumId);
    if (place.group) {
        SendOptions options;
        options.timeout = kAlbumUploadTimeout;
        options.multipart = [name, description, albumId](HttpMultipartForm& form) {
            form.appendPart("name", name);
            form.appendPart("description", description);
            form.appendPart("id", albumId);
        };
        return send(key, routes::groupAlbumSave, {userId, place.forumId, place.fieldId}, nullptr, options, detail,
                    answered, done);
    }
    SendOptions options;
    options.timeout = kAlbumRequestTimeout;
    return send(key, routes::classAlbumEdit, {albumId, userId},
                Json{{"power", "3"}, {"name", name}, {"description", description}}, options, detail, answered, done);
}

bool AlbumStore::uploadPhotos(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                              const std::vector<std::shared_ptr<Image>>& pictures, Done done) {
    const std::string key = keyOf("upload", place, albumId);
    if (running_.running(key)) return false;
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    const std::string url = place.group ? routes::groupAlbumSave.url({userId, place.forumId, place.fieldId})
                                        : routes::classAlbumUpload.url({userId, albumId});
    if (url.empty()) return false;
    // The album's first page first: a reply that is lost is then looked up by what came
    // since.
    auto go = [this, key, place, albumId, caption, pictures, userId, done](const Json& before) {
        running_.end(key);
        Json detail = detailOf("upload", place, albumId);
        detail["before"] = before;
        detail["count"] = pictures.size();
        auto answered = [this, place, albumId, pictures](const ActionSession& session, const ServiceReply& reply,
                                                         const Done& told) {
            // An object that does not say it failed counts as stored.
            if (reply.hasSuccess() && !reply.succeeded()) return told(outcomeOf(AlbumOutcome::Kind::Refused, reply));
            keepUploaded(reply.json(), pictures);
            publish(session, {AlbumChange::Kind::PhotosAdded, place, albumId});
            told(outcomeOf(AlbumOutcome::Kind::Done, reply));
        };
        SendOptions options;
        options.timeout = kAlbumUploadTimeout;
        options.multipart = [place, albumId, caption, pictures](HttpMultipartForm& form) {
            if (place.group) form.appendPart("id", albumId);
            form.appendPart("description", caption);
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                const std::string name =
                    (place.group ? "iphone-群组相片" : "iphone-班级相片") + std::to_string(i + 1) + ".png";
                form.appendPart("image", percentEscape(name), "application/octet-stream",
                                MVTPublicMethod::imageData(pictures[i]));
            }
        };
        const bool sent = place.group ? send(key, routes::groupAlbumSave, {userId, place.forumId, place.fieldId},
                                             nullptr, options, detail, answered, done)
                                      : send(key, routes::classAlbumUpload, {userId, albumId}, nullptr, options,
                                             detail, answered, done);
        if (!sent && done) {
            // The network went between the two requests: nothing was sent.
            AlbumOutcome outcome;
            outcome.failure = RequestFailure::NotSent;
            done(outcome);
        }
    };
    if (!listBeforeUpload(place, albumId, go)) return false;
    running_.begin(key);
    return true;
}

bool AlbumStore::deletePhotos(const AlbumPlace& place, const std::string& albumId, const Json& photos, Done done) {
    if (!photos.is_array() || photos.empty()) return false;
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    std::string joined;
    Json keys = Json::array();
    for (const auto& photo : photos) {
        const std::string value = albums::text(photo, deleteKeyOf(place));
        joined += (joined.empty() ? "" : ",") + value;
        keys.push_back(value);
    }
    Json detail = detailOf("delete", place, albumId);
    detail["photos"] = photos;
    auto answered = [this, place, albumId, photos](const ActionSession& session, const ServiceReply& reply,
                                                   const Done& told) {
        if (!reply.succeeded()) return told(outcomeOf(AlbumOutcome::Kind::Refused, reply));
        photosDeleted(session, place, albumId, photos);
        told(outcomeOf(AlbumOutcome::Kind::Done, reply));
    };
    SendOptions options;
    options.timeout = kAlbumRequestTimeout;
    const std::string key = keyOf("delete", place, albumId);
    if (place.group)
        return send(key, routes::groupAlbumPhotoRemove, {userId, place.forumId, place.fieldId, albumId},
                    Json{{"ids", joined}}, options, detail, answered, done);
    return send(key, routes::classAlbumPhotoDelete, {userId, albumId}, Json{{"moduleTypeIds", joined}}, options, detail,
                answered, done);
}

bool AlbumStore::removeAlbum(const AlbumPlace& place, const std::string& albumId, Done done) {
    if (!place.group) return false;
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    auto answered = [this, place, albumId](const ActionSession& session, const ServiceReply& reply, const Done& told) {
        // Gone only when the service says so: a "success" of 0 or false keeps the album.
        if (!reply.succeeded()) return told(outcomeOf(AlbumOutcome::Kind::Refused, reply));
        publish(session, {AlbumChange::Kind::Removed, place, albumId});
        told(outcomeOf(AlbumOutcome::Kind::Done, reply));
    };
    SendOptions options;
    options.timeout = kAlbumRequestTimeout;
    return send(keyOf("remove", place, albumId), routes::groupAlbumRemove,
                {userId, place.forumId, place.fieldId, albumId}, nullptr, options, detailOf("remove", place, albumId),
                answered, done);
}

// ---- Effects

void AlbumStore::created(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                         const std::string& name, const std::string& description) {
    AlbumChange change{AlbumChange::Kind::Created, place, albumId};
    change.album = {{"id", albumId}, {"name", name}, {"description", description}};
    publish(session, change);
    if (place.group && session.current()) NotificationCenter::defaultCenter().postNotification(kReloadGroupAlbumsNotification);
}

void AlbumStore::edited(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                        const std::string& name, const std::string& description) {
    AlbumChange change{AlbumChange::Kind::Edited, place, albumId};
    change.album = {{"id", albumId}, {"name", name}, {"description", description}};
    publish(session, change);
    if (place.group && session.current()) NotificationCenter::defaultCenter().postNotification(kReloadGroupAlbumsNotification);
}

void AlbumStore::photosDeleted(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                               const Json& photos) {
    // The cached pictures are the device's, whoever is signed in now.
    removeCachedPictures(photos);
    AlbumChange change{AlbumChange::Kind::PhotosDeleted, place, albumId};
    change.photos = photos;
    publish(session, change);
}

// ---- What the service holds after a lost reply

void AlbumStore::lookUp(const ActionSession& session, const Json& detail, Done told) {
    const std::string action = textOf(detail, "action");
    if (action == "create") return lookUpCreated(session, detail, told);
    if (action == "edit") return lookUpEdited(session, detail, told);
    if (action == "remove") return lookUpRemoved(session, detail, told);
    if (action == "delete") return lookUpDeleted(session, detail, told);
    if (action == "upload") return lookUpUploaded(session, detail, told);
    told({});
}

void AlbumStore::lookUpCreated(const ActionSession& session, const Json& detail, Done told) {
    const AlbumPlace place = placeOf(detail);
    listAlbums(session, place, [this, session, place, detail, told](const std::optional<Json>& albums) {
        AlbumOutcome outcome;
        if (!albums) return told(outcome);
        const std::string name = textOf(detail, "name");
        const long long began = integerValue(valueFor(detail, "began"));
        for (const auto& album : *albums) {
            // The user's own album of that name, made since the send began.
            if (albums::text(album, "name") != name || albums::text(album, "uid") != session.userId()) continue;
            if (integerValue(valueFor(album, "dateline")) < began - kSendClockSlack) continue;
            outcome.kind = AlbumOutcome::Kind::Done;
            outcome.albumId = albums::text(album, "id");
            created(session, place, outcome.albumId, name, textOf(detail, "description"));
            break;
        }
        told(outcome);
    });
}

void AlbumStore::lookUpEdited(const ActionSession& session, const Json& detail, Done told) {
    const AlbumPlace place = placeOf(detail);
    listAlbums(session, place, [this, session, place, detail, told](const std::optional<Json>& albums) {
        AlbumOutcome outcome;
        if (!albums) return told(outcome);
        const std::string albumId = textOf(detail, "album");
        for (const auto& album : *albums) {
            if (albums::text(album, "id") != albumId) continue;
            // The album as it was sent: the edit was taken.
            if (albums::text(album, "name") == textOf(detail, "name") &&
                albums::text(album, "description") == textOf(detail, "description")) {
                outcome.kind = AlbumOutcome::Kind::Done;
                edited(session, place, albumId, textOf(detail, "name"), textOf(detail, "description"));
            }
            break;
        }
        told(outcome);
    });
}

void AlbumStore::lookUpRemoved(const ActionSession& session, const Json& detail, Done told) {
    const AlbumPlace place = placeOf(detail);
    listAlbums(session, place, [this, session, place, detail, told](const std::optional<Json>& albums) {
        AlbumOutcome outcome;
        if (!albums) return told(outcome);
        const std::string albumId = textOf(detail, "album");
        const bool listed = std::any_of(albums->begin(), albums->end(),
                                        [&](const Json& album) { return albums::text(album, "id") == albumId; });
        // A list that may go on past what was asked cannot tell that an album is gone.
        if (!listed && int(albums->size()) < kLookupPageSize) {
            outcome.kind = AlbumOutcome::Kind::Done;
            publish(session, {AlbumChange::Kind::Removed, place, albumId});
        }
        told(outcome);
    });
}

void AlbumStore::lookUpDeleted(const ActionSession& session, const Json& detail, Done told) {
    const AlbumPlace place = placeOf(detail);
    const std::string albumId = textOf(detail, "album");
    listPhotos(session, place, albumId, kLookupPages,
               [this, session, place, albumId, detail, told](const std::optional<Json>& listed) {
                   AlbumOutcome outcome;
                   if (!listed || int(listed->size()) >= kLookupPages * kLookupPageSize) return told(outcome);
                   std::set<std::string> kept;
                   for (const auto& photo : *listed) kept.insert(albums::text(photo, deleteKeyOf(place)));
                   Json gone = Json::array();
                   const Json& photos = valueFor(detail, "photos");
                   for (const auto& photo : photos)
                       if (!kept.count(albums::text(photo, deleteKeyOf(place)))) gone.push_back(photo);
                   if (!gone.empty()) photosDeleted(session, place, albumId, gone);
                   // Done only when every photo asked for has gone.
                   if (photos.is_array() && gone.size() == photos.size()) outcome.kind = AlbumOutcome::Kind::Done;
                   told(outcome);
               });
}

void AlbumStore::lookUpUploaded(const ActionSession& session, const Json& detail, Done told) {
    const AlbumPlace place = placeOf(detail);
    const std::string albumId = textOf(detail, "album");
    const Json before = valueFor(detail, "before");
    // Without the album's photos from before the send nothing can tell.
    if (!before.is_array()) return told({});
    listPhotos(session, place, albumId, 1, [this, session, place, albumId, detail, before, told](const std::optional<Json>& listed) {
        AlbumOutcome outcome;
        if (!listed) return told(outcome);
        std::set<std::string> held;
        for (const auto& id : before) held.insert(textOf(id));
        long long added = 0;
        for (const auto& photo : *listed) added += held.count(textOf(valueFor(photo, "id"))) == 0;
        if (added >= integerValue(valueFor(detail, "count"))) {
            outcome.kind = AlbumOutcome::Kind::Done;
            publish(session, {AlbumChange::Kind::PhotosAdded, place, albumId});
        }
        told(outcome);
    });
}

void AlbumStore::reconcile(const Json& entry, std::function<void()> finished) {
    const ActionSession session(textOf(entry, "user"));
    lookUp(session, valueFor(entry, "detail"), [finished](const AlbumOutcome&) { finished(); });
}

namespace {
// Actions of an earlier run whose outcome it never heard are looked up once their user is
// signed in again.
[[maybe_unused]] const bool reconcilerSet = (ActionJournal::setReconciler(kStoreName, [](const Json& entry, std::function<void()> done) {
    AlbumStore::shared().reconcile(entry, std::move(done));
}), true);
}  // namespace
