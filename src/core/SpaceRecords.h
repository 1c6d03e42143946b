#pragma once

// What a personal space shows besides its posts: whose space it is, and the space's info
// a timeline page brings (the cover's version, the counts, the signature, whether the
// viewer may ask the owner for friendship). Read once where they arrive; each keeps the
// JSON it came as.

#include "core/Records.h"

#include <optional>
#include <string>
#include <vector>

struct ProfileUser;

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
    // A post's writer (or a list's person) whose space opens: "id", "name" and "role".
    static SpaceOwner of(const Person& person);
    // The owner by id, name and role, each as text (the signed-in user's own space).
    static SpaceOwner named(const std::string& id, const std::string& name, const std::string& role);
    // The owner as a post names its writer: uid, name and role.
    Person asAuthor() const;
    // The owner as a profile page is opened with: the record with "uid" given ("id" when
    // the opener gave none).
    ProfileUser asProfileUser() const;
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

// The person a profile page shows, as its opener names them: "uid", "name" and "role",
// with the level ("userLvl") and points ("userIntegral") a list entry may carry.
struct ProfileUser {
    std::string uid;
    std::string name;
    std::string role;
    std::string level;
    std::string points;
    platform::Json raw = platform::Json::object();

    static ProfileUser fromJson(const platform::Json& record);
};

// What the service tells of a user for their profile page (the space info route).
struct ProfileInfo {
    // "friendStatus": absent, null or empty text: not friends; 0: waiting for the other
    // side; any other number: friends.
    enum class Relation { NotFriends, Waiting, Friends };
    Relation relation = Relation::NotFriends;
    // "status", the signature; empty for none.
    std::string signature;
    // "creditLevel" and "creditGet" when the reply names them (even without a value).
    std::optional<std::string> level;
    std::optional<std::string> points;
    // "classNames"; empty for none.
    std::string classNames;
    // "feedError": the viewer may not see the space; "feed", the newest post's text.
    bool feedError = false;
    std::string feed;
    platform::Json raw = platform::Json::object();

    static ProfileInfo fromJson(const platform::Json& reply);
    // The same once the two are no longer friends.
    ProfileInfo unfriended() const;
    // The user as their personal space opens: "id" (else "uid"), "name" and "role".
    SpaceOwner spaceOwner() const;
    // The friend a removal takes out, as the contacts know them: the info with the id,
    // name and role the page's user gives where the info gives none.
    platform::Json friendFor(const ProfileUser& user) const;
    // The id of that friend: "id", else "uid".
    static std::string friendId(const platform::Json& person);
    std::string friendIdFor(const ProfileUser& user) const { return friendId(friendFor(user)); }
};

// A profile's info as it was read: `Failed` on the way or with a reply that is no
// dictionary, `Refused` with the service's message, else `Read`.
struct ProfileRead {
    enum class Kind { Failed, Refused, Read };
    Kind kind = Kind::Failed;
    std::string message;
    ProfileInfo info;

    static ProfileRead fromReply(const ServiceReply& reply);
};

// An honour of the honour wall: its name, description and picture ("img", the picture's
// name on the service and its key in the defaults).
struct Honour {
    std::string name;
    std::string description;
    std::string picture;
    platform::Json raw;

    static Honour fromJson(const platform::Json& record);
};

// The honours of a user, obtained ("get") and not yet obtained ("no"); entries that are no
// dictionary are left out.
struct HonourWall {
    std::vector<Honour> obtained;
    std::vector<Honour> missing;

    // Nothing for a reply that is no dictionary, or an empty one.
    static std::optional<HonourWall> fromReply(const platform::Json& reply);
    // The user whose wall it is, as the profile page names them: "id" when it has a text,
    // else "uid".
    static std::string ownerOf(const ProfileUser& user);
};

// Who may see the user's space and who may write to them, as the privacy route gives it:
// each level as its text ("0" to "3"), nothing where the reply gives no value.
struct Privacy {
    std::optional<std::string> space;    // "spacePrivacy"
    std::optional<std::string> message;  // "messagePrivacy"

    // The levels a value gives; a value that is no dictionary gives none.
    static Privacy fromJson(const platform::Json& record);
    // Nothing for a reply that is no dictionary, or an empty one.
    static std::optional<Privacy> fromReply(const platform::Json& reply);
};
