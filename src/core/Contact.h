#pragma once

// A person of the contact lists (the classified receiver list and the contacts cache), read
// once from the row that named them. The row stays as it came, so that what is cached or
// handed on is the service's own text.

#include "core/Records.h"

#include "platform/Values.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Who a person of the receiver lists is, for comparisons: ids with "::" (notice members,
// "prefix::uid") are one person only when the texts are equal; other ids are compared as
// numbers, so 12 and "12" are one person.
std::string contactIdentity(const platform::Json& userId);

struct Contact {
    // contactIdentity of "userId".
    std::string identity;
    // "userId" as text ("12" whether it came as 12 or "12"); empty when missing or null.
    std::string userId;
    // The visible name ("" when there is none) and the role ("teacher", "student", ...).
    std::string name;
    std::string role;
    // The row as it came.
    platform::Json raw;

    // The person of a row; null for a value that is no object.
    static std::shared_ptr<const Contact> fromJson(const platform::Json& row);
    // The same, the row moved in rather than copied.
    static std::shared_ptr<const Contact> fromJson(platform::Json&& row);
    // The same as a value (for lists that keep their people in one block); nothing for a
    // value that is no object.
    static std::optional<Contact> valueOf(platform::Json&& row);
    // The entry {"name", "role", "userId"} the contacts cache and the notifications carry,
    // with the row's own values.
    platform::Json entry() const;
    // The person as the avatars and openers name them ("uid", else "userId").
    Person person() const { return Person::fromJson(raw); }
    // The person as the member pickers hand them on: raw is the entry {"name", "uid" (the
    // row's "userId"), "role"} with the row's own values, ending at the first of them the row
    // lacks (a row without a name gives an empty entry).
    Person member() const;
    // The person as the profile and chat openers take them: the same entry with each of the
    // three the row has.
    Person opener() const;
    // The person a chat from the class and friend lists is named with: {"name", "uid"} with
    // the row's "name" and "userId" as they came ("" without them).
    Person chatPerson() const;
};

// A group of the user's group list (a class group or a group of friends), read once from the
// row that listed it, which stays as it came.
struct ContactGroup {
    // "id" as text: what names the group in its list.
    std::string id;
    // The visible name ("" when there is none).
    std::string name;
    // The "name" as the tab's list, the forward question and the chat title show it: its
    // "%@" text, whatever kind of value it is ("" for none).
    std::string title;
    // What its chat is opened with, as "%lld": the forum ("forumid" when it holds a value,
    // else "id") and "fieldId" (0 without them).
    std::string forumId;
    std::string fieldId;
    platform::Json raw;

    // The group of a row; null for a value that is no object or names no group.
    static std::shared_ptr<const ContactGroup> fromJson(const platform::Json& row);
    // The same group under a new name.
    std::shared_ptr<const ContactGroup> renamed(const std::string& newName) const;
};

// An application to become the user's friend, as the list of applications gives it; the
// row stays as it came (it is what an answer sends back).
struct FriendApplication {
    // "friend_id" as text: what names the application.
    std::string id;
    // The applicant.
    Person person;
    // "post_script", the applicant's words, as visible text.
    std::string script;
    platform::Json raw;

    // The application of a row; null for a value that is no object or names none.
    static std::shared_ptr<const FriendApplication> fromJson(const platform::Json& row);
};

// An announcement of a group, as the group's announcement list gives it; the row stays as it
// came.
struct GroupNotice {
    // "id" as text: what names the announcement.
    std::string id;
    // "title", the author's "name" and "content" as visible text; "dateline" in seconds.
    std::string title;
    std::string author;
    std::string content;
    long long dateline = 0;
    // The attachments of "attachmentList" by kind, each as it came, in order: the pictures
    // ("image"), the voices ("audio") and the other files.
    std::vector<Attachment> pictures;
    std::vector<Attachment> voices;
    std::vector<Attachment> files;
    platform::Json raw;

    // The announcement of a row; null for a value that is no object or names none.
    static std::shared_ptr<const GroupNotice> fromJson(const platform::Json& row);
};

// A person the user search found, as the search lists them; the row stays as it came.
struct FoundPerson {
    // What the row offers: "friend_status" null, true, or anything else.
    enum class Status { Addable, Friend, Waiting };
    // The person ("uid", else "userId") and contactIdentity of "uid".
    Person person;
    std::string identity;
    // The visible name, the role as text and the class a student is in ("" without one).
    std::string name;
    std::string role;
    std::string className;
    Status status = Status::Waiting;
    platform::Json raw;

    // The person of a row; null for a value that is no object.
    static std::shared_ptr<const FoundPerson> fromJson(const platform::Json& row);
    // The people of a search reply (a list), in order; parents are never offered and are
    // left out. Anything but a list finds nobody.
    static std::vector<std::shared_ptr<const FoundPerson>> listOf(const platform::Json& reply);
    // The same person waiting for their answer ("friend_status" false).
    std::shared_ptr<const FoundPerson> waiting() const;
    // The person a chat opened from the row is with: {"name", "uid"} with the row's values
    // as they came.
    Person chatPerson() const;
};
