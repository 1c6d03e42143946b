#pragma once

// What the album actions share: the place an action's record keeps, the service's lists its
// lookup reads, the forms' limits and how a reply is read.

#include "albums/AlbumStore.h"

#include "store/ServiceRequest.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <string>

namespace album_lookups {

// The forms' limits: a class album's request 20 seconds, a group album's and an upload 30.
inline constexpr double kAlbumRequestTimeout = 20;
inline constexpr double kAlbumUploadTimeout = 30;

platform::Json placeRecord(const AlbumPlace& place);
// The place an entry's record keeps.
AlbumPlace placeOf(const platform::Json& record);

// The albums of `place` as the service lists them, newest first.
store_action::ListQuery albumsOf(const AlbumPlace& place, const std::string& userId);
// The photos of an album as the service lists them, newest first.
store_action::ListQuery photosOf(const AlbumPlace& place, const std::string& userId, const std::string& albumId);

// The lists results are kept for, by the place (and album) they are in.
std::string albumsListOf(const store_action::Entry& entry);
std::string photosListOf(const store_action::Entry& entry);

// Every route here answers a record: anything else says nothing of what was done, and the
// service is asked what it holds.
bool answeredWithARecord(const ActionSession& session, const ServiceReply& reply, const store_action::Finish& finish);
// A refusal whose reason is the reply's `key` alone ("message" or "msg", as each route names it).
StoreOutcome refusedBy(const char* key, const ActionSession& session, const ServiceReply& reply);

}  // namespace album_lookups
