/*
 * Parses albums and their photos from service records, reading ids and pictures as text and names
 * as visible text. Renaming goes back through the same parser, so the fields and the stored JSON
 * stay in step.
 */
#include "core/Album.h"

using platform::Json;
using platform::valueFor;

namespace {

std::string albumText(const Json& record, const char* key) { return records::textOrEmpty(valueFor(record, key)); }

}  // namespace

Album Album::fromJson(const Json& record) {
    Album album;
    if (!record.is_object()) return album;
    // Copied only once the record is known to be an object; otherwise raw keeps its default empty
    // object, which the key writes in renamed can still fill.
    album.raw = record;
    album.id = albumText(record, "id");
    album.name = platform::visibleTextOf(record, "name");
    album.description = platform::visibleTextOf(record, "description");
    album.classFullName = platform::visibleTextOf(record, "classFullName");
    album.classId = albumText(record, "classId");
    album.count = platform::visibleCountTextOf(record, "count");
    album.time = albumText(record, "dateline");
    album.picture = albumText(record, "resourceId");
    if (album.picture.empty()) album.picture = albumText(record, "rId");
    album.isManager = albumText(record, "ismanager");
    album.owner = Person::fromJson(record);
    return album;
}

Album Album::renamed(const std::string& newName, const std::string& newDescription) const {
    // Works on a copy, so this album is unchanged; the result is built from raw alone, not from
    // the other fields.
    Json record = raw;
    record["name"] = newName;
    record["description"] = newDescription;
    return fromJson(record);
}

AlbumPhoto AlbumPhoto::fromJson(const Json& record) {
    AlbumPhoto photo;
    if (!record.is_object()) return photo;
    photo.raw = record;
    photo.id = albumText(record, "id");
    photo.resourceId = albumText(record, "resourceId");
    // resourceId stays empty when only "rId" is given, so picture alone carries the fallback.
    photo.picture = photo.resourceId.empty() ? albumText(record, "rId") : photo.resourceId;
    photo.moduleId = albumText(record, "resourceModuleId");
    return photo;
}
