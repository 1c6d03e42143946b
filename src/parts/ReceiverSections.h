#pragma once

// The receiver list turned into sections: the one home of the section building, the
// pinyin sort key, the records with their sort and the search that the contact list, the member picker and
// the contacts tab's own list share.
//
// The four lists are parallel, one entry per section at the same index:
//   groupArray    {"name": title} (notice classes add "id")
//   groupUserNum  the number of people as text (" %d" for the teacher section)
//   flagArray     0 closed, 1 open
//   myFriendArray the people of the section, or, for the new-friends entry, its title text

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ReceiverSections {
    nlohmann::json groupArray = nlohmann::json::array();
    nlohmann::json groupUserNum = nlohmann::json::array();
    nlohmann::json flagArray = nlohmann::json::array();
    nlohmann::json myFriendArray = nlohmann::json::array();

    std::size_t count() const { return groupArray.size(); }
    bool empty() const { return groupArray.empty(); }
    void clear();
    // Appends one closed section.
    void append(const nlohmann::json& title, const std::string& countText, nlohmann::json people);
    // The title text of section i ("" past the end).
    std::string titleAt(std::size_t index) const;
    // True for the entry that holds a text instead of people.
    bool isTextEntry(std::size_t index) const;
};

// The sections of a classified receiver reply ("friend", "teacher", "parent", "student",
// "groups") for a user of `role`, closed, in that order. False (and nothing changed) when
// the reply is no dictionary. Titles are looked up in the string table; class and group
// names stand as they are. The new-friends entry is not added here.
// `blankBeforeTeacherCount` writes the teacher section's count " %d" instead of "%d".
// The people are moved out of `reply`: a reply handed over whole (std::move) is not copied.
bool buildReceiverSections(nlohmann::json reply, const std::string& role, ReceiverSections& sections,
                           bool blankBeforeTeacherCount = true);

// Puts the new-friends entry ("新的好友", count "0", the title text as its people) in front,
// for every role but "parent".
void addNewFriendEntry(const std::string& role, ReceiverSections& sections);

// The sort key of a name in the contact lists (contactFirstName): pinyin initials with the
// name's own case, so sorted by bytes "#" comes first, then capitals, then small letters.
// An empty or missing name gives "#". 张三 gives "zs", Tom "Tom", 3班 "#b".
std::string receiverSortKey(const nlohmann::json& name);

// The identity of a person for comparisons: ids without "::" are compared as numbers (12 and
// "12" are one person), ids with "::" as whole texts.
std::string receiverIdentity(const nlohmann::json& userId);

// ---- The sections as records
//
// The contact list's sections as the contacts store keeps them: per section its title, its
// count text and its people as ordered places in one block of records. The records keep the
// rows as they came, so what is handed on is the service's own text.

#include "core/Contact.h"
#include "core/ConversationRecord.h"

struct ContactSection {
    std::string title;
    std::string countText;
    // The new-friends entry: a header that lists nobody.
    bool textEntry = false;
    // The people, in the order shown, as places in ContactSections::records.
    std::vector<std::uint32_t> ids;
    // The same people in the order the list gave them (what a search source reports in).
    std::vector<std::uint32_t> listed;
};

// The records live in one block owned by the sections: a person handed out shares the
// ownership of the whole (a list of thousands is built and freed at once, not person by
// person).
struct ContactSections : std::enable_shared_from_this<ContactSections> {
    std::vector<ContactSection> list;
    std::vector<Contact> records;

    std::size_t count() const { return list.size(); }
    bool empty() const { return list.empty(); }
    // The title text of section i ("" past the end).
    std::string titleAt(std::size_t index) const;
    // The number of people section i lists (0 past the end).
    std::size_t rows(std::size_t index) const;
    // The person at a row; null past the end.
    std::shared_ptr<const Contact> at(std::size_t section, std::size_t row) const;
    // The record at a place of `records`; null past the end.
    std::shared_ptr<const Contact> person(std::size_t index) const;
};

// The records of built sections, moved out of them. Each section's people are ordered by
// receiverSortKey of their name (bytes, "#" first, equal keys in the order listed), and kept in the order listed as well; a section titled
// "student" lists the "students" of its first record, in their order. A person listed in
// several sections with the same row is one record; rows that differ stay apart.
std::shared_ptr<const ContactSections> contactSectionsOf(ReceiverSections sections);

// The sections again in the parallel form above (all closed), each person's row as kept.
ReceiverSections receiverSectionsOf(const ContactSections& sections);

// A person found by a search, with the title of the first section listing them.
struct ContactHit {
    std::shared_ptr<const Contact> person;
    std::string whereFrom;
};

// The people whose name contains `text` (case-sensitive), each person (by identity) once
// with the title of the first section that lists them, in the order shown, or with
// `asListed` in the order the list gave them.
std::vector<ContactHit> searchContactSections(const ContactSections& sections, const std::string& text,
                                              bool asListed = false);

// The rows of hits as the search overlay and the forward picker read them: the person's
// row with "whereFrom".
nlohmann::json contactHitRows(const std::vector<ContactHit>& hits);
// The same rows, each read once as the row the search overlay and the forward picker list.
std::vector<ConversationRow> contactHitConversations(const std::vector<ContactHit>& hits);
