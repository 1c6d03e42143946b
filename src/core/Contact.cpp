/*
 * Turns the JSON rows of contacts, groups, friend applications, group notices and found people
 * into records handed out as shared and const, or as a value by Contact::valueOf. A value that is
 * no object gives no record, and neither does a group, application or notice whose id comes out
 * empty. Fields are read leniently through the platform helpers, while the row itself is kept in
 * raw. The persons handed on to pickers and chats are built again from raw rather than from the
 * parsed fields, so their values keep the JSON types they came with.
 */
#include "core/Contact.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"

using platform::Json;

// The prefix keeps the two kinds of identity from meeting: 12 and "12" both become "n:12", while
// "a::12" becomes "t:a::12".
std::string contactIdentity(const Json& userId) {
    std::string text = platform::textOf(userId);
    if (text.find("::") != std::string::npos) return "t:" + text;
    return "n:" + std::to_string(platform::integerValue(userId));
}

std::shared_ptr<const Contact> Contact::fromJson(const Json& row) {
    if (!row.is_object()) return nullptr;
    // The copy feeds the moving overload, so the caller's row is left as it was.
    return fromJson(Json(row));
}

std::shared_ptr<const Contact> Contact::fromJson(Json&& row) {
    auto contact = valueOf(std::move(row));
    return contact ? std::make_shared<const Contact>(std::move(*contact)) : nullptr;
}

std::optional<Contact> Contact::valueOf(Json&& row) {
    if (!row.is_object()) return std::nullopt;
    std::optional<Contact> contact(std::in_place);
    const Json& userId = platform::valueFor(row, "userId");
    contact->identity = contactIdentity(userId);
    contact->userId = platform::isNoValue(userId) ? std::string() : platform::textOf(userId);
    contact->name = platform::visibleTextOf(row, "name");
    const Json& role = platform::valueFor(row, "role");
    contact->role = platform::isNoValue(role) ? std::string() : platform::textOf(role);
    // The move comes last because userId and role may refer into the row and must be read before
    // its contents go.
    contact->raw = std::move(row);
    return contact;
}

Json Contact::entry() const {
    Json entry = Json::object();
    // The key is checked first because raw is const here, and a const operator[] must not be given
    // a missing key. A key that holds null is still copied.
    for (const char* key : {"name", "role", "userId"})
        if (raw.contains(key)) entry[key] = raw[key];
    return entry;
}

namespace {

// The entry {"name", "uid", "role"} of a contact's row; `toFirstMissing` ends it at the first
// value the row lacks, else each value the row has is taken.
Person entryOf(const Json& row, bool toFirstMissing) {
    Json entry = Json::object();
    // The order counts when toFirstMissing is set: a row with a name and a role but no userId then
    // gives {"name"}, and otherwise {"name", "role"}. A null is not discarded, so it is taken as a
    // value.
    for (auto [from, to] : {std::pair{"name", "name"}, {"userId", "uid"}, {"role", "role"}}) {
        const Json& value = platform::valueFor(row, from);
        if (!value.is_discarded())
            entry[to] = value;
        else if (toFirstMissing)
            break;
    }
    return Person::fromJson(entry);
}

}  // namespace

Person Contact::member() const { return entryOf(raw, true); }

Person Contact::opener() const { return entryOf(raw, false); }

Person Contact::chatPerson() const {
    const Json& name = platform::valueFor(raw, "name");
    const Json& uid = platform::valueFor(raw, "userId");
    // A missing key becomes "", but a null in the row stays null.
    return Person::fromJson(Json{{"name", name.is_discarded() ? Json("") : name}, {"uid", uid.is_discarded() ? Json("") : uid}});
}

std::shared_ptr<const ContactGroup> ContactGroup::fromJson(const Json& row) {
    if (!row.is_object()) return nullptr;
    auto group = std::make_shared<ContactGroup>();
    group->id = listmerge::idOf(row, ListShape{});
    if (group->id.empty()) return nullptr;
    const Json& name = platform::valueFor(row, "name");
    group->name = name.is_string() ? platform::visibleTextOf(name) : std::string();
    group->title = platform::visibleTextOf(name);
    const Json& forum = platform::valueFor(row, "forumid");
    // Both ids pass through a number and back to text: a row with "id" 15 and no "forumid" gives
    // "15".
    group->forumId = std::to_string(platform::integerValue(MVTPublicMethod::stringIsClassNull(forum) ? platform::valueFor(row, "id") : forum));
    group->fieldId = std::to_string(platform::integerValue(platform::valueFor(row, "fieldId")));
    group->raw = row;
    return group;
}

std::shared_ptr<const ContactGroup> ContactGroup::renamed(const std::string& newName) const {
    // Groups are shared as const, so the rename works on a copy and holders of the old group see
    // no change. The name in raw is changed too, so that reading raw again gives the new name.
    auto group = std::make_shared<ContactGroup>(*this);
    group->name = newName;
    group->title = newName;
    group->raw["name"] = newName;
    return group;
}

std::shared_ptr<const FriendApplication> FriendApplication::fromJson(const Json& row) {
    if (!row.is_object()) return nullptr;
    auto application = std::make_shared<FriendApplication>();
    application->id = listmerge::idOf(row, ListShape::byId("friend_id"));
    if (application->id.empty()) return nullptr;
    application->person = Person::fromJson(row);
    application->script = platform::visibleTextOf(platform::valueFor(row, "post_script"));
    application->raw = row;
    return application;
}

std::shared_ptr<const GroupNotice> GroupNotice::fromJson(const Json& row) {
    if (!row.is_object()) return nullptr;
    auto notice = std::make_shared<GroupNotice>();
    notice->id = listmerge::idOf(row, ListShape{});
    if (notice->id.empty()) return nullptr;
    notice->title = platform::visibleTextOf(row, "title");
    notice->author = platform::visibleTextOf(row, "name");
    // Laid out as markup, which reads its entities itself.
    notice->content = platform::valueTextOf(row, "content");
    // The cast drops a fraction of a second, and a value that holds no time becomes 0.
    notice->dateline = static_cast<long long>(platform::visibleTimeOf(platform::valueFor(row, "dateline")).value_or(0));
    const Json& attachments = platform::valueFor(row, "attachmentList");
    if (attachments.is_array())
        for (const auto& attachment : attachments) {
            if (!attachment.is_object()) continue;
            // The type picks the list, and a missing or unknown type ends up in files. Order is
            // kept within a list, not between the three.
            const std::string type = platform::visibleTextOf(attachment, "type");
            (type == "image" ? notice->pictures : type == "audio" ? notice->voices : notice->files)
                .push_back(Attachment::fromJson(attachment));
        }
    notice->raw = row;
    return notice;
}

std::vector<std::shared_ptr<const FoundPerson>> FoundPerson::listOf(const Json& reply) {
    std::vector<std::shared_ptr<const FoundPerson>> people;
    if (!reply.is_array()) return people;
    // The role is searched for "parent" anywhere in its text, so "teacher,parent" is left out too.
    // Rows that are no object give null and are passed over.
    for (const auto& row : reply)
        if (auto found = fromJson(row); found && found->role.find("parent") == std::string::npos)
            people.push_back(std::move(found));
    return people;
}

std::shared_ptr<const FoundPerson> FoundPerson::fromJson(const Json& row) {
    if (!row.is_object()) return nullptr;
    auto found = std::make_shared<FoundPerson>();
    found->person = Person::fromJson(row);
    found->identity = contactIdentity(platform::valueFor(row, "uid"));
    found->name = platform::visibleTextOf(row, "name");
    found->role = platform::valueTextOf(row, "role");
    const Json& className = platform::valueFor(row, "className");
    if (className.is_string()) found->className = platform::visibleTextOf(className);
    const Json& status = platform::valueFor(row, "friend_status");
    // A missing key is discarded, not null, so it means Waiting, as do false and 1. The is_boolean
    // test must come before get<bool>, which throws for other kinds.
    found->status = status.is_null()                                   ? Status::Addable
                    : status.is_boolean() && status.get<bool>() ? Status::Friend
                                                                       : Status::Waiting;
    found->raw = row;
    return found;
}

std::shared_ptr<const FoundPerson> FoundPerson::waiting() const {
    // Reading the changed copy through fromJson keeps status and raw in step.
    Json row = raw;
    row["friend_status"] = false;
    return fromJson(row);
}

Person FoundPerson::chatPerson() const {
    return Person::fromJson(Json{{"name", platform::valueFor(raw, "name")}, {"uid", platform::valueFor(raw, "uid")}});
}
