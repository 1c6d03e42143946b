#include "albums/AlbumActions.h"

#include "albums/AlbumLookups.h"

#include "core/Routes.h"
#include "store/ServiceRequest.h"

#include "platform/HttpMultipartForm.h"

#include <functional>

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

// The album an edit's lookup reads: the place's albums to their end, the album among them.
void readAlbum(const Lookup& lookup, std::function<void(store_action::Read)> told) {
    const std::string albumId = textOf(lookup.entry.record, "album");
    store_action::readToItsEnd(albumsOf(placeOf(lookup.entry.record), lookup.session.userId()),
                               [albumId, told](store_action::Read read) {
                                   for (const Json& album : read.rows)
                                       if (visibleTextOf(album, "id") == albumId) read.item = album;
                                   told(std::move(read));
                               });
}

void newestAlbum(const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
    store_action::newestId(albumsOf(placeOf(entry.record), session.userId()), std::move(told));
}

// The album as the form showed it before an edit.
Album albumBefore(const Entry& entry) {
    const Json& before = valueFor(entry.record, "before");
    Json album = {{"id", textOf(entry.record, "album")}};
    if (before.is_object()) album.update(before);
    return Album::fromJson(album);
}

// ---- What a lookup found done: its effects applied for the lookup's session, and what changed

Json albumFound(const Lookup& lookup, const Json& album) {
    const Json wire = lookup.entry.wire();
    return AlbumStore::shared()
        .albumNamed(AlbumChange::Kind::Created, lookup.session, placeOf(lookup.entry.record),
                    visibleTextOf(album, "id"), textOf(wire, "name"), textOf(wire, "description"), lookup.entry.item)
        .fields;
}

Json editFound(const Lookup& lookup) {
    const Json wire = lookup.entry.wire();
    return AlbumStore::shared()
        .albumNamed(AlbumChange::Kind::Edited, lookup.session, placeOf(lookup.entry.record),
                    textOf(lookup.entry.record, "album"), textOf(wire, "name"), textOf(wire, "description"), "")
        .fields;
}

Json removeFound(const Lookup& lookup) {
    return AlbumStore::shared()
        .albumRemoved(lookup.session, placeOf(lookup.entry.record), textOf(lookup.entry.record, "album"))
        .fields;
}

// A new album: the user's album newer than the place's newest before the send, with its name,
// description and class.
Check createCheck() {
    return Check{.baseline = newestAlbum,
                 .read = [](const Lookup& l,
                            auto told) { store_action::readNewer(albumsOf(placeOf(l.entry.record), l.session.userId()), l.entry, told); },
                 .project = &projectAlbum,
                 .list = &albumsListOf,
                 .applied = [](const Lookup& l, const Json& found, auto told) { told(albumFound(l, found)); }};
}
Offer createOffer() {
    return Offer{.describe = [](const Entry& e) {
                     return store_action::inWords("新建相册“%@”", "新建一个相册", textOf(e.wire(), "name"));
                 },
                 .again = [](const Entry& e, auto done) {
                     AlbumActions::createAlbum(placeOf(e.record), visibleTextOf(e.wire(), "classId"),
                                               textOf(e.wire(), "name"), textOf(e.wire(), "description"), done);
                 }};
}

// An edit: the album's name and description as the service lists them, against what was
// asked and what the form showed before.
Check editCheck() {
    return Check{.read = &readAlbum,
                 .project = &projectNaming,
                 .applied = [](const Lookup& l, const Json&, auto told) { told(editFound(l)); }};
}
Offer editOffer() {
    return Offer{.describe = [](const Entry& e) {
                     return store_action::inWords("修改相册“%@”", "修改一个相册", textOf(e.wire(), "name"));
                 },
                 .again = [](const Entry& e, auto done) {
                     AlbumActions::editAlbum(placeOf(e.record), textOf(e.record, "album"), textOf(e.wire(), "name"),
                                             textOf(e.wire(), "description"), albumBefore(e), done);
                 }};
}

}  // namespace

namespace album_actions {

using store_action::Action;
const Action classCreate("albums", "class create", routes::classAlbumAdd, Proof::NewRow, createCheck(), {},
                         createOffer());
const Action classEdit("albums", "class edit", routes::classAlbumEdit, Proof::State, editCheck(), {}, editOffer());
const Action groupCreate("albums", "group create", routes::groupAlbumSave, Proof::NewRow, createCheck(), {},
                         createOffer());
const Action groupEdit("albums", "group edit", routes::groupAlbumSave, Proof::State, editCheck(), {}, editOffer());
// A removal: the group's albums, read to their end, no longer list it. Its removal of an
// album that an unknown create made settles that create.
const Action groupRemove(
    "albums", "group remove", routes::groupAlbumRemove, Proof::Gone,
    Check{.read = [](const Lookup& l,
                     auto told) { store_action::readToItsEnd(albumsOf(placeOf(l.entry.record), l.session.userId()), told); },
          .list = &albumsListOf,
          .applied = [](const Lookup& l, const Json&, auto told) { told(removeFound(l)); }},
    {},
    Offer{.describe = [](const Entry& e) {
              return store_action::inWords("删除相册“%@”", "删除一个相册", textOf(valueFor(e.record, "removed"), "name"));
          },
          .again = [](const Entry& e, auto done) {
              AlbumActions::removeAlbum(placeOf(e.record), textOf(e.record, "album"), done);
          }});

}  // namespace album_actions

bool AlbumActions::removing(const AlbumPlace& place, const std::string& albumId) {
    return place.group && store_action::onItsWay(album_actions::groupRemove, albumId);
}

// ---- Create

std::string AlbumActions::createItem(const AlbumPlace& place, const std::string& classId) {
    return place.group ? place.forumId + "/" + place.fieldId : classId;
}

void AlbumActions::createAlbum(const AlbumPlace& place, const std::string& classId, const std::string& name,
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
        [place, name, description](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusedBy("message", session, reply));
            const std::string id = visibleTextOf(reply.json(), place.group ? "id" : "albumId");
            StoreOutcome told =
                AlbumStore::shared().albumNamed(AlbumChange::Kind::Created, session, place, id, name, description, "");
            told.reply = reply.json();
            told.result = id;
            finish(std::move(told));
        },
        std::move(done));
}

// ---- Edit

void AlbumActions::editAlbum(const AlbumPlace& place, const std::string& albumId, const std::string& name,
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
        [place, albumId, name, description](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            if (!reply.succeeded()) return finish(refusedBy("msg", session, reply));
            finish(AlbumStore::shared().albumNamed(AlbumChange::Kind::Edited, session, place, albumId, name, description, ""));
        },
        std::move(done));
}

// ---- Remove a group album

void AlbumActions::removeAlbum(const AlbumPlace& place, const std::string& albumId, Done done) {
    using namespace store_action;
    Request request;
    request.item = albumId;
    if (place.group) request.values = {signedInUserId(), place.forumId, place.fieldId, albumId};
    request.options.timeout = kAlbumRequestTimeout;
    request.record = {{"place", placeRecord(place)}, {"album", albumId}};
    // The album as listed: a create whose outcome is unknown and that made it is settled by
    // its removal.
    if (const auto held = AlbumStore::shared().groupAlbum(place, albumId)) {
        request.removed = held->raw;
        request.record["removed"] = held->raw;
    }
    send(
        album_actions::groupRemove, std::move(request),
        [place, albumId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!answeredWithARecord(session, reply, finish)) return;
            // Gone only when the service says so: a "success" of 0 or false keeps the album.
            if (!reply.succeeded()) return finish(refusedBy("msg", session, reply));
            finish(AlbumStore::shared().albumRemoved(session, place, albumId));
        },
        std::move(done));
}
