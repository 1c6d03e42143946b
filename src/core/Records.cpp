/*
 * Reads the service's replies, people and attachments into records with plain fields. Each reader
 * stores the JSON first and returns early when it is not an object, so the raw value is kept while
 * the fields stay at their defaults. Some fields have a second key, tried only when the first
 * gives an empty text.
 */
#include "core/Records.h"

#include "core/ListMerge.h"

using platform::Json;
using platform::valueFor;

std::string records::textOrEmpty(const Json& value) { return platform::visibleTextOf(value); }

// Takes both a content key and a value: an object whose content keys are all without a value shows
// nothing.
bool records::showsAnything(const Json& record) {
    if (!record.is_object()) return false;
    for (const auto& [key, value] : record.items())
        if (!platform::isNoValue(value) && listmerge::isContentKey(key)) return true;
    return false;
}

// One key with a value is enough; a key that is present but null does not count.
bool records::holdsAnyOf(const Json& reply, std::initializer_list<const char*> keys) {
    if (!reply.is_object()) return false;
    for (const char* key : keys)
        if (!platform::isNoValue(valueFor(reply, key))) return true;
    return false;
}

ServiceReply ServiceReply::fromJson(Json reply) {
    ServiceReply made;
    // Moved in before any field is read, so the references taken below point into the kept copy.
    made.raw_ = std::move(reply);
    if (!made.raw_.is_object()) return made;
    const Json& success = valueFor(made.raw_, "success");
    // Kept beside success_, since a plain boolean cannot say whether a value was found at all.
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

// Gives the id back in the JSON type it came in: a "uid" of 42 returns the number 42 while uid is
// still "42", but the text "7" once uid has been set to "7". With neither key holding a value, uid
// goes out as text.
Json Person::uidValue() const {
    // The first key that holds a value is the one `uid` was read from, unless the id was
    // set since.
    for (const char* key : {"uid", "userId"}) {
        const Json& value = valueFor(raw, key);
        const std::string text = records::textOrEmpty(value);
        if (!text.empty()) return text == uid ? value : Json(uid);
    }
    return uid;
}

Json Person::asSpaceUser() const {
    Json user = {{"id", uidValue()}, {"name", name}};
    // The key is left out rather than sent empty.
    if (!role.empty()) user["role"] = role;
    return user;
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
    // What addresses and names the file is made of stays as the service wrote it.
    attachment.suffix = platform::valueTextOf(record, "suffix");
    attachment.seconds = records::textOrEmpty(valueFor(record, "duration"));
    attachment.track = records::textOrEmpty(valueFor(record, "bg"));
    attachment.filePath = platform::valueTextOf(record, "resPath");
    // An absent key leaves fileName untouched, which keeps it distinct from a key that is present
    // without a value.
    if (record.contains("resName")) attachment.fileName = platform::textOf(record, "resName");
    attachment.fileSuffix = platform::textOf(record, "resSuffix");
    attachment.thumbSuffix = platform::textOf(record, "thumbSuffix");
    // The presence of the key alone marks a cover; its value is not read.
    attachment.cover = record.contains("isCover");
    return attachment;
}

// Entries that are not objects still yield an attachment, with empty fields, so positions match
// those of the list.
std::vector<Attachment> Attachment::listOf(const Json& list) {
    std::vector<Attachment> read;
    if (!list.is_array()) return read;
    for (const Json& entry : list) read.push_back(fromJson(entry));
    return read;
}
