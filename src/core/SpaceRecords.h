#pragma once

// What a personal space shows besides its posts: whose space it is, and the space's info
// a timeline page brings (the cover's version, the counts, the signature, whether the
// viewer may ask the owner for friendship). Read once where they arrive; each keeps the
// JSON it came as.

#include "core/Records.h"

#include <optional>
#include <string>

// The owner of a space as an opener names them: {"id", "name", "role"}, and "uid" when the
// opener says whose space it is for the own-space check.
struct SpaceOwner {
    // "id" as text.
    std::string id;
    // "uid" as text when the opener gives one (even one without a value).
    std::optional<std::string> uid;
    std::string name;
    std::string role;
    platform::Json raw = platform::Json::object();

    static SpaceOwner fromJson(const platform::Json& record);
    // The owner as a post names its writer: uid, name and role.
    Person asAuthor() const;
    // The owner as a profile page is opened with: the record with "uid" given ("id" when
    // the opener gave none).
    platform::Json asProfileUser() const;
};

// The "spaceInfo" of a timeline page.
struct SpaceInfo {
    // The cover's version ("dateline" as a whole number), when the info names one.
    std::optional<std::string> coverVersion;
    // "essayCount" and "viewCount" as count labels show them.
    std::string essayCount;
    std::string viewCount;
    // "status", the owner's signature, when it is a text.
    std::string signature;
    // "role" of the owner.
    std::string role;
    // "friendStatus" is given and null: the two are not related.
    bool unrelated = false;
    platform::Json raw;

    static SpaceInfo fromJson(const platform::Json& info);
};

// A timeline page's reply as far as it is no post.
struct SpacePageInfo {
    // The reply is an object at all.
    bool replied = false;
    // The service refuses the viewer the space ("spaceInfo" with "feedError").
    bool refused = false;
    std::optional<SpaceInfo> info;
    // The reply says success, and its "message".
    bool succeeded = false;
    std::string message;

    static SpacePageInfo fromReply(const ServiceReply& reply);
};
