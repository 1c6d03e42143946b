/*
 * Builds the list queries, list names and failure outcomes that album actions share. An action
 * keeps its place in its record through placeRecord; a later lookup reads it back with placeOf,
 * and albumsOf or photosOf then picks the group or class route for it. answeredWithARecord and
 * refusedBy handle the replies that bring no success.
 */
#include "albums/AlbumLookups.h"

#include "core/Routes.h"

using namespace platform;

namespace album_lookups {

namespace {
// What the lists are asked for when the service is asked what it holds.
constexpr int kLookupPageSize = 50;
}  // namespace

Json placeRecord(const AlbumPlace& place) {
    return {{"group", place.group}, {"forum", place.forumId}, {"field", place.fieldId}};
}

// Reads the keys placeRecord writes, so the two must change together. Anything but a true "group"
// gives a class place.
AlbumPlace placeOf(const Json& record) {
    const Json& place = valueFor(record, "place");
    AlbumPlace where;
    where.group = valueFor(place, "group") == true;
    where.forumId = textOf(place, "forum");
    where.fieldId = textOf(place, "field");
    return where;
}

// The order of `values` is the order the route takes them in. Only the group query names a rows
// key, and only the class query a page key.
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

// User 7 in forum 3, field 5 gives "albums of 7 in group 3 5"; a class place gives just "albums of
// 7".
std::string albumsListOf(const store_action::Entry& entry) {
    const Json& place = valueFor(entry.record, "place");
    return "albums of " + entry.userId + (valueFor(place, "group") == true ? " in group " + textOf(place, "forum") + " " + textOf(place, "field") : "");
}

std::string photosListOf(const store_action::Entry& entry) {
    const Json& place = valueFor(entry.record, "place");
    return "photos of " + std::string(valueFor(place, "group") == true ? "group album " : "class album ") + textOf(entry.record, "album");
}

// The caller names the key because replies differ: creating an album reads "message", editing and
// removing read "msg".
StoreOutcome refusedBy(const char* key, const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome told = store_action::refusal(session, reply);
    told.message = visibleTextOf(reply.json(), key);
    return told;
}

// On false, `finish` has already been called, so the caller must return without finishing again.
bool answeredWithARecord(const ActionSession& session, const ServiceReply& reply, const store_action::Finish& finish) {
    if (reply.isObject()) return true;
    finish(store_action::notTheReply(session));
    return false;
}

}  // namespace album_lookups
