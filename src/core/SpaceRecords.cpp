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
    author.uid = id;
    return author;
}

Json SpaceOwner::asProfileUser() const {
    Json user = raw;
    if (!user.contains("uid")) user["uid"] = valueFor(raw, "id");
    return user;
}

SpaceInfo SpaceInfo::fromJson(const Json& info) {
    SpaceInfo read;
    read.raw = info;
    const Json& dateline = valueFor(info, "dateline");
    if (!dateline.is_discarded() && !dateline.is_null()) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", platform::integerValue(platform::textOf(dateline)));
        read.coverVersion = text;
    }
    read.essayCount = platform::visibleCountTextOf(info, "essayCount");
    read.viewCount = platform::visibleCountTextOf(info, "viewCount");
    const Json& status = valueFor(info, "status");
    if (status.is_string()) read.signature = platform::visibleTextOf(status);
    read.role = platform::textOf(info, "role");
    read.unrelated = info.is_object() && info.contains("friendStatus") && valueFor(info, "friendStatus").is_null();
    return read;
}

SpacePageInfo SpacePageInfo::fromReply(const ServiceReply& reply) {
    SpacePageInfo read;
    const Json& json = reply.json();
    read.replied = json.is_object();
    if (!read.replied) return read;
    if (json.contains("spaceInfo")) {
        read.refused = json.contains("feedError");
        read.info = SpaceInfo::fromJson(json["spaceInfo"]);
    }
    read.succeeded = reply.succeeded();
    read.message = platform::visibleTextOf(json, "message");
    return read;
}
