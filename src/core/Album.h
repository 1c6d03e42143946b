#pragma once

// An album as the album lists send it (a class album or a group's), read once where the
// list arrives. Lenient as the service: a number may come as text, and null, "<null>",
// "(null)" or a missing key mean "no value". The JSON stays as it came, for the screens
// that take an album on as it was listed.

#include "core/RecordList.h"
#include "core/Records.h"

#include <nlohmann/json.hpp>
#include <string>

struct Album {
    std::string id;
    std::string name;
    std::string description;
    // The class it belongs to ("classFullName", "classId"); empty for a group's album.
    std::string classFullName;
    std::string classId;
    // The photos in it, as a count label shows them.
    std::string count;
    // "dateline", when it was made or last added to, as text.
    std::string time;
    // Its cover: "resourceId", else "rId"; empty when neither is given.
    std::string picture;
    // "ismanager" as the service gives it.
    std::string isManager;
    // Who made it; "-1" names the system.
    Person owner;
    platform::Json raw = platform::Json::object();

    static Album fromJson(const platform::Json& record);
    // Made by the system rather than a user.
    bool bySystem() const { return owner.uid == "-1"; }
    // The album once its name and description were changed (its JSON too).
    Album renamed(const std::string& newName, const std::string& newDescription) const;
};

// A list of albums in order, as the albums' store keeps it for a screen.
class AlbumList : public RecordList<Album> {
private:
    friend class AlbumStore;
    explicit AlbumList(const Rows& rows) : RecordList<Album>(rows) {}
};

// A photo of an album as the album's photo pages send it.
struct AlbumPhoto {
    std::string id;
    // "resourceId", the picture's own thumbnail; `picture`, it or else "rId".
    std::string resourceId;
    std::string picture;
    // "resourceModuleId", the stored resource of the whole picture.
    std::string moduleId;
    platform::Json raw = platform::Json::object();

    static AlbumPhoto fromJson(const platform::Json& record);
};

// The photos of one album in order, as the albums' store keeps them for a screen.
class PhotoList : public RecordList<AlbumPhoto> {
private:
    friend class AlbumStore;
    explicit PhotoList(const Rows& rows) : RecordList<AlbumPhoto>(rows) {}
};
