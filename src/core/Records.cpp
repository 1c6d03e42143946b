#include "core/Records.h"

using platform::Json;
using platform::valueFor;

std::string records::textOrEmpty(const Json& value) { return platform::visibleTextOf(value); }

ServiceReply ServiceReply::fromJson(Json reply) {
    ServiceReply made;
    made.raw_ = std::move(reply);
    if (!made.raw_.is_object()) return made;
    const Json& success = valueFor(made.raw_, "success");
    made.hasSuccess_ = !success.is_discarded();
    made.success_ = platform::serviceBoolean(success);
    made.message_ = records::textOrEmpty(valueFor(made.raw_, "msg"));
    if (made.message_.empty()) made.message_ = records::textOrEmpty(valueFor(made.raw_, "message"));
    return made;
}

Person Person::fromJson(const Json& record) {
    Person person;
    person.raw = record;
    if (!record.is_object()) return person;
    person.uid = records::textOrEmpty(valueFor(record, "uid"));
    if (person.uid.empty()) person.uid = records::textOrEmpty(valueFor(record, "userId"));
    person.name = records::textOrEmpty(valueFor(record, "name"));
    person.role = records::textOrEmpty(valueFor(record, "role"));
    return person;
}

Attachment Attachment::fromJson(const Json& record) {
    Attachment attachment;
    attachment.raw = record;
    if (!record.is_object()) return attachment;
    attachment.id = records::textOrEmpty(valueFor(record, "id"));
    attachment.resourceId = records::textOrEmpty(valueFor(record, "resModuleId"));
    attachment.type = records::textOrEmpty(valueFor(record, "type"));
    attachment.name = records::textOrEmpty(valueFor(record, "name"));
    if (attachment.name.empty()) attachment.name = records::textOrEmpty(valueFor(record, "resourceName"));
    attachment.suffix = records::textOrEmpty(valueFor(record, "suffix"));
    attachment.seconds = records::textOrEmpty(valueFor(record, "duration"));
    attachment.track = records::textOrEmpty(valueFor(record, "bg"));
    attachment.filePath = records::textOrEmpty(valueFor(record, "resPath"));
    attachment.fileName = records::textOrEmpty(valueFor(record, "resName"));
    attachment.thumbSuffix = records::textOrEmpty(valueFor(record, "thumbSuffix"));
    return attachment;
}
