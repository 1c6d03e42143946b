/*
 * Turns the service's JSON about a person's space, profile, honours and privacy into records.
 * Several of them keep the source object in raw, and conversions such as asAuthor, unfriended and
 * friendFor start from raw instead of the parsed fields, so raw has to stay in step with them. The
 * fromReply readers first check that the reply is usable and only then read its contents.
 */
#include "core/SpaceRecords.h"

#include <cstdio>

using platform::Json;
using platform::valueFor;

SpaceOwner SpaceOwner::fromJson(const Json& record) {
    SpaceOwner owner;
    if (!record.is_object()) return owner;
    owner.raw = record;
    owner.id = platform::textOf(record, "id");
    if (record.contains("uid")) owner.uid = platform::textOf(record, "uid");
    owner.name = Person::fromJson(record).name;
    owner.role = platform::textOf(record, "role");
    return owner;
}

Person SpaceOwner::asAuthor() const {
    Person author = Person::fromJson(raw);
    // The owner's "id" replaces whatever uid Person read from the row.
    author.uid = id;
    return author;
}

SpaceOwner SpaceOwner::of(const Person& person) { return fromJson(person.asSpaceUser()); }

SpaceOwner SpaceOwner::named(const std::string& id, const std::string& name, const std::string& role) {
    return fromJson(Json{{"id", id}, {"name", name}, {"role", role}});
}

ProfileUser SpaceOwner::asProfileUser() const {
    Json user = raw;
    // ProfileUser reads "uid" alone, so {"id": "7"} is read as if it also held "uid": "7". A "uid"
    // key that is present stays, even when its value is null.
    if (!user.contains("uid")) user["uid"] = valueFor(raw, "id");
    return ProfileUser::fromJson(user);
}

SpaceInfo SpaceInfo::fromJson(const Json& info) {
    SpaceInfo read;
    read.raw = info;
    const Json& dateline = valueFor(info, "dateline");
    if (!dateline.is_discarded() && !dateline.is_null()) {
        char text[32];
        // Going through text lets a number and the same number in quotes give one version. A
        // 64-bit integer needs at most 20 characters, so the buffer has room to spare.
        std::snprintf(text, sizeof text, "%lld", platform::integerValue(platform::textOf(dateline)));
        read.coverVersion = text;
    }
    read.essayCount = platform::visibleCountTextOf(info, "essayCount");
    read.viewCount = platform::visibleCountTextOf(info, "viewCount");
    const Json& status = valueFor(info, "status");
    if (status.is_string()) read.signature = platform::visibleTextOf(status);
    read.role = platform::textOf(info, "role");
    // Only a "friendStatus" that is present and null means unrelated; a missing key does not.
    read.unrelated = info.is_object() && info.contains("friendStatus") && valueFor(info, "friendStatus").is_null();
    return read;
}

SpacePageInfo SpacePageInfo::fromReply(const ServiceReply& reply) {
    SpacePageInfo read;
    const Json& json = reply.json();
    read.replied = json.is_object();
    if (!read.replied) return read;
    if (json.contains("spaceInfo")) {
        // feedError counts as a refusal only beside a "spaceInfo" key; without that key, refused
        // and info keep their defaults.
        read.refused = json.contains("feedError");
        // A null block tells no figures: the counts stay unknown rather than 0.
        if (json["spaceInfo"].is_object()) read.info = SpaceInfo::fromJson(json["spaceInfo"]);
    }
    read.succeeded = reply.succeeded();
    read.message = platform::visibleTextOf(json, "message");
    return read;
}

ProfileUser ProfileUser::fromJson(const Json& record) {
    ProfileUser user;
    if (!record.is_object()) return user;
    user.raw = record;
    user.uid = platform::visibleTextOf(record, "uid");
    user.name = Person::fromJson(record).name;
    user.role = platform::visibleTextOf(record, "role");
    user.level = platform::visibleTextOf(record, "userLvl");
    user.points = platform::visibleTextOf(record, "userIntegral");
    return user;
}

ProfileInfo ProfileInfo::fromJson(const Json& reply) {
    ProfileInfo info;
    if (!reply.is_object()) return info;
    info.raw = reply;
    // No value (missing, null, "<null>") is no friendship, as the empty text is.
    const Json& status = valueFor(reply, "friendStatus");
    if (!platform::isNoValue(status)) {
        const std::string text = platform::textOf(status);
        // "0" is Waiting and another number such as "1" is Friends; an empty text leaves relation
        // at its default.
        if (!text.empty())
            info.relation = platform::integerValue(text) == 0 ? Relation::Waiting : Relation::Friends;
    }
    info.signature = platform::visibleTextOf(reply, "status");
    // Level and points are set only when their keys are present, so a reply without them leaves
    // the defaults in place.
    if (reply.contains("creditLevel")) info.level = platform::visibleTextOf(reply, "creditLevel");
    if (reply.contains("creditGet")) info.points = platform::visibleTextOf(reply, "creditGet");
    info.classNames = platform::visibleTextOf(reply, "classNames");
    info.feedError = reply.contains("feedError");
    info.feed = platform::visibleTextOf(reply, "feed");
    return info;
}

// Changes a copy of the reply and parses it again, so raw and relation agree in the result; this
// record stays as it was.
ProfileInfo ProfileInfo::unfriended() const {
    Json reply = raw;
    reply["friendStatus"] = "";
    return fromJson(reply);
}

SpaceOwner ProfileInfo::spaceOwner() const {
    const Json& id = valueFor(raw, "id");
    // "uid" steps in only when "id" is missing altogether. A null id is passed on as it is,
    // whereas friendId turns to "uid" for that too.
    return SpaceOwner::fromJson(Json{{"id", id.is_discarded() ? valueFor(raw, "uid") : id},
                                     {"name", valueFor(raw, "name")},
                                     {"role", valueFor(raw, "role")}});
}

// The reply's own values win and the user's row fills the gaps. With {"id": "5", "name": null} and
// a user named "Ann", the id stays "5", the name becomes "Ann" and no uid is added, since one
// identifier is enough for friendId.
Json ProfileInfo::friendFor(const ProfileUser& user) const {
    Json person = raw.is_object() ? raw : Json::object();
    if (platform::isNoValue(valueFor(person, "id")) && platform::isNoValue(valueFor(person, "uid")))
        person["uid"] = valueFor(user.raw, "uid");
    for (const char* key : {"name", "role"})
        if (platform::isNoValue(valueFor(person, key))) person[key] = valueFor(user.raw, key);
    return person;
}

std::string ProfileInfo::friendId(const Json& person) {
    const Json& id = platform::isNoValue(valueFor(person, "id")) ? valueFor(person, "uid") : valueFor(person, "id");
    return platform::visibleTextOf(id);
}

// Three outcomes: a reply that is no object keeps the default kind, an unsuccessful one is Refused
// with its message, and the rest are Read with the parsed profile.
ProfileRead ProfileRead::fromReply(const ServiceReply& reply) {
    ProfileRead read;
    // Only a dictionary is a reply the page can read.
    if (!reply.isObject()) return read;
    if (!reply.succeeded()) {
        read.kind = Kind::Refused;
        read.message = platform::visibleTextOf(reply.json(), "message");
        return read;
    }
    read.kind = Kind::Read;
    read.info = ProfileInfo::fromJson(reply.json());
    return read;
}

Honour Honour::fromJson(const Json& record) {
    Honour honour;
    honour.raw = record;
    honour.name = platform::visibleTextOf(record, "name");
    honour.description = platform::visibleTextOf(record, "description");
    honour.picture = platform::visibleTextOf(record, "img");
    return honour;
}

std::optional<HonourWall> HonourWall::fromReply(const Json& reply) {
    // An empty object counts as no answer, while {"get": []} gives a wall with both lists empty.
    if (!reply.is_object() || reply.empty()) return std::nullopt;
    HonourWall wall;
    const std::pair<const char*, std::vector<Honour>*> lists[] = {{"get", &wall.obtained}, {"no", &wall.missing}};
    for (const auto& [key, into] : lists) {
        const Json& list = valueFor(reply, key);
        if (!list.is_array()) continue;
        for (const Json& honour : list)
            if (honour.is_object()) into->push_back(Honour::fromJson(honour));
    }
    return wall;
}

std::string HonourWall::ownerOf(const ProfileUser& user) {
    const std::string id = platform::textOf(user.raw, "id");
    // textOf can give the texts that stand for null, so these are ruled out along with the empty
    // text before falling back to "uid".
    const bool none = id.empty() || id == "<null>" || id == "(null)";
    return none ? platform::textOf(user.raw, "uid") : id;
}

Privacy Privacy::fromJson(const Json& record) {
    Privacy privacy;
    const std::pair<const char*, std::optional<std::string>*> levels[] = {{"spacePrivacy", &privacy.space},
                                                                         {"messagePrivacy", &privacy.message}};
    // A level without a value stays unset, so callers can tell it from a stored one.
    for (const auto& [key, into] : levels)
        if (const Json& value = valueFor(record, key); !platform::isNoValue(value)) *into = platform::textOf(value);
    return privacy;
}

std::optional<Privacy> Privacy::fromReply(const Json& reply) {
    // An empty object gives nothing, but an object with other keys gives a Privacy with both
    // levels unset.
    if (!reply.is_object() || reply.empty()) return std::nullopt;
    return fromJson(reply);
}
