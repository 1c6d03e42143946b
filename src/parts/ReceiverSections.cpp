/*
 * Turns a contacts reply into titled sections of people and searches them. buildReceiverSections
 * fills four parallel JSON lists, where one index means the same section in each;
 * contactSectionsOf then consumes them, reading each person into one shared table, merging
 * repeated rows and sorting by name. In that second form a section holds places, which are indexes
 * into the table of its own ContactSections and mean nothing in another. receiverSectionsOf goes
 * back to the JSON lists, and search hits become rows again through contactHitRows.
 */
#include "parts/ReceiverSections.h"

#include "core/Contact.h"
#include "core/RecipientList.h"
#include "core/InternationalControl.h"

#include "platform/Values.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

using Json = nlohmann::json;
using platform::textOf;
using platform::valueFor;
using platform::visibleTextOf;

void ReceiverSections::clear() {
    groupArray = Json::array();
    groupUserNum = Json::array();
    flagArray = Json::array();
    myFriendArray = Json::array();
}

// Extends the four lists together, which keeps their indexes in step. A title that is already an
// object is stored as it is; anything else is wrapped under "name".
void ReceiverSections::append(const Json& title, const std::string& countText, Json people) {
    groupArray.push_back(title.is_object() ? title : Json{{"name", title}});
    groupUserNum.push_back(countText);
    flagArray.push_back(0);
    myFriendArray.push_back(std::move(people));
}

std::string ReceiverSections::titleAt(std::size_t index) const {
    if (index >= groupArray.size()) return "";
    return visibleTextOf(groupArray[index], "name");
}

bool ReceiverSections::isTextEntry(std::size_t index) const {
    // A section whose people are a text instead of a list is a single entry, as addNewFriendEntry
    // makes it.
    return index < myFriendArray.size() && myFriendArray[index].is_string();
}

namespace {

// The rows a section will show: the people listed as records (anything else in the list is
// dropped when the section is sorted, so it is not counted either).
std::string peopleCount(const Json& people) {
    // Matches appendPeople, which stores an empty list for a value that is none.
    if (!people.is_array()) return "0";
    return std::to_string(std::count_if(people.begin(), people.end(), [](const Json& p) { return p.is_object(); }));
}

// Appends a section of `people`, counted first and then moved out.
void appendPeople(ReceiverSections& sections, const Json& title, Json& people, const std::string& countPrefix = "") {
    const std::string count = countPrefix + peopleCount(people);
    sections.append(title, count, people.is_array() ? std::move(people) : Json::array());
}

// Each class's people, moved out of `entries`.
void appendClassEntries(Json& entries, const char* listKey, const std::string& suffix, ReceiverSections& sections) {
    if (!entries.is_array()) return;
    for (auto& entry : entries) {
        // Gives the reference something to bind to when the entry has no such list. The class
        // still gets its section then, empty and counted "0".
        Json none;
        Json& people = entry.is_object() && entry.contains(listKey) ? entry[listKey] : none;
        appendPeople(sections, visibleTextOf(entry, "className") + suffix, people);
    }
}

}  // namespace

bool buildReceiverSections(Json reply, const std::string& role, ReceiverSections& sections,
                           bool blankBeforeTeacherCount) {
    // Refused before the clear, so a bad reply leaves the sections as they were.
    if (!reply.is_object()) return false;
    sections.clear();
    // The order of these blocks is the order of the sections: friends, teachers, parents,
    // students, groups. A key that is present gives friends a section even when its value is no
    // list.
    if (reply.contains("friend")) {
        Json& people = reply["friend"];
        appendPeople(sections, localized("我的好友"), people);
    }
    if (reply.contains("teacher")) {
        Json& people = reply["teacher"];
        // Stays empty for a role that is none of the three; the section is added all the same.
        std::string title;
        if (role == "teacher") title = localized("我的同事");
        else if (role == "parent") title = localized("班级老师");
        else if (role == "student") title = localized("我的老师");
        // In the contact list the teacher count alone has a leading blank.
        appendPeople(sections, title, people, blankBeforeTeacherCount ? " " : "");
    }
    if (reply.contains("parent")) {
        Json& value = reply["parent"];
        // A teacher's reply lists classes, each with its own people and so its own section; the
        // other two roles get one flat list. Any other role gets no section here.
        if (role == "teacher") appendClassEntries(value, "parent", localized("家长"), sections);
        else if (role == "parent") appendPeople(sections, localized("学生家长"), value);
        else if (role == "student") appendPeople(sections, localized("我的家长"), value);
    }
    if (reply.contains("student")) {
        Json& value = reply["student"];
        if (role == "teacher") appendClassEntries(value, "student", localized("学生"), sections);
        else if (role == "parent") appendPeople(sections, localized("我的孩子"), value);
        else if (role == "student") appendPeople(sections, localized("我的同学"), value);
    }
    if (reply.contains("groups") && reply["groups"].is_array()) {
        for (auto& group : reply["groups"]) {
            Json none;
            Json& people = group.is_object() && group.contains("users") ? group["users"] : none;
            appendPeople(sections, visibleTextOf(group, "groupName"), people);
        }
    }
    return true;
}

void addNewFriendEntry(const std::string& role, ReceiverSections& sections) {
    // Parents get no such entry. For the others it goes to the front of all four lists, moving
    // each section up by one index. Call it after buildReceiverSections, whose clear would drop
    // it, and once only, since a second call adds a second entry.
    if (role == "parent") return;
    const std::string title = localized("新的好友");
    sections.groupArray.insert(sections.groupArray.begin(), Json{{"name", title}});
    sections.groupUserNum.insert(sections.groupUserNum.begin(), "0");
    sections.flagArray.insert(sections.flagArray.begin(), 0);
    sections.myFriendArray.insert(sections.myFriendArray.begin(), title);
}

std::string receiverSortKey(const Json& name) {
    // A person without a name still needs a key to be sorted by.
    if (name.is_discarded() || name.is_null()) return "#";
    return contactFirstName(name.is_string() ? name.get<std::string>() : textOf(name));
}

std::string receiverIdentity(const Json& userId) { return contactIdentity(userId); }

// ---- The sections as records

std::string ContactSections::titleAt(std::size_t index) const { return index < list.size() ? list[index].title : ""; }

// Counts places, not countText: a text entry has none, and rows that could not be read as people
// are left out.
std::size_t ContactSections::rows(std::size_t index) const { return index < list.size() ? list[index].ids.size() : 0; }

std::shared_ptr<const Contact> ContactSections::at(std::size_t section, std::size_t row) const {
    if (section >= list.size() || row >= list[section].ids.size()) return nullptr;
    return person(list[section].ids[row]);
}

std::shared_ptr<const Contact> ContactSections::person(std::size_t index) const {
    if (index >= records.size()) return nullptr;
    // The pointer shares ownership of the whole ContactSections while pointing at one record.
    // Nothing is copied, and a person kept by a view keeps the entire table alive.
    if (auto whole = weak_from_this().lock()) return std::shared_ptr<const Contact>(whole, &records[index]);
    // Sections not held by a shared pointer (a copy): the person stands on their own.
    return std::make_shared<const Contact>(records[index]);
}

std::shared_ptr<const ContactSections> contactSectionsOf(ReceiverSections sections) {
    auto result = std::make_shared<ContactSections>();
    auto& records = result->records;
    result->list.reserve(sections.count());
    // Only a capacity to reserve: a "student" section is counted by its outer list here, though
    // its people come from the list inside.
    std::size_t people = 0;
    for (const auto& list : sections.myFriendArray) people += list.is_array() ? list.size() : 0;
    records.reserve(people);
    // Every row read once, in the order listed.
    std::vector<bool> students(sections.count(), false);
    for (std::size_t i = 0; i < sections.count(); ++i) {
        ContactSection section;
        section.title = sections.titleAt(i);
        section.countText = textOf(sections.groupUserNum[i]);
        section.textEntry = sections.isTextEntry(i);
        Json& listed = sections.myFriendArray[i];
        // A "student" section shows the students of its first record, in their order.
        Json* shown = &listed;
        // Remembered by index, because the last pass must leave these sections unsorted.
        students[i] = section.title == "student";
        if (students[i])
            shown = listed.is_array() && !listed.empty() && listed[0].is_object() && listed[0].contains("students")
                        ? &listed[0]["students"]
                        : nullptr;
        if (shown && shown->is_array()) {
            section.listed.reserve(shown->size());
            for (auto& row : *shown) {
                // Moves the row out, which is why the sections are taken by value.
                auto person = Contact::valueOf(std::move(row));
                if (!person) continue;
                // The place is the table's size before the push, so it is the index the record is
                // about to get.
                section.listed.push_back(std::uint32_t(records.size()));
                records.push_back(std::move(*person));
            }
        }
        result->list.push_back(std::move(section));
    }
    // A person listed again with the same row is the record read first; the rows that
    // repeat are dropped and the places renumbered. Sorting the places by identity puts the
    // candidates side by side without a table of them.
    std::vector<std::uint32_t> byIdentity(records.size());
    for (std::uint32_t n = 0; n < byIdentity.size(); ++n) byIdentity[n] = n;
    // Stability matters: within one identity the places stay in reading order, so the first of a
    // run is the record read first.
    std::stable_sort(byIdentity.begin(), byIdentity.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return records[a].identity < records[b].identity; });
    // For each place, the place of the record that stands for it; a record that is kept stands for
    // itself.
    std::vector<std::uint32_t> same(records.size());
    for (std::size_t start = 0; start < byIdentity.size();) {
        std::size_t end = start + 1;
        while (end < byIdentity.size() && records[byIdentity[end]].identity == records[byIdentity[start]].identity) ++end;
        for (std::size_t n = start; n < end; ++n) {
            const std::uint32_t place = byIdentity[n];
            same[place] = place;
            // The same identity is not enough, the rows must be equal too. If places 2, 5 and 9
            // share an identity and only 2 and 9 have equal rows, same[5] is 5 and same[9] is 2.
            // The comparisons stay within one run.
            for (std::size_t earlier = start; earlier < n; ++earlier)
                if (records[byIdentity[earlier]].raw == records[place].raw) {
                    same[place] = same[byIdentity[earlier]];
                    break;
                }
        }
        start = end;
    }
    // Closes the gaps. With same = 0, 1, 0, 3 the record at 2 is dropped, 3 moves to 2, and
    // renumbered[3] is 2. Entries of dropped places are never set, so they must not be looked up
    // directly.
    std::vector<std::uint32_t> renumbered(records.size());
    std::uint32_t kept = 0;
    for (std::uint32_t n = 0; n < records.size(); ++n) {
        if (same[n] != n) continue;
        // `kept` never runs ahead of n, so the slot written to was already moved from or dropped.
        // The test avoids moving a record onto itself.
        if (kept != n) records[kept] = std::move(records[n]);
        renumbered[n] = kept++;
    }
    records.resize(kept);
    // The sort keys of a section's people beside their places, reused from section to section.
    std::vector<std::pair<std::string, std::uint32_t>> keyed;
    for (std::size_t i = 0; i < result->list.size(); ++i) {
        ContactSection& section = result->list[i];
        // First to the record that stands for the place, then to its new number; the other way
        // round would read the unset entries.
        for (auto& place : section.listed) place = renumbered[same[place]];
        if (students[i]) {
            section.ids = section.listed;
            continue;
        }
        // Each key is worked out once per person rather than at every comparison of the sort.
        keyed.clear();
        keyed.reserve(section.listed.size());
        for (const auto place : section.listed)
            keyed.emplace_back(receiverSortKey(valueFor(records[place].raw, "name")), place);
        // Keys compare byte by byte, which puts "#" before letters and digits. People with equal
        // keys keep the order they were listed in.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        section.ids.reserve(keyed.size());
        for (const auto& entry : keyed) section.ids.push_back(entry.second);
    }
    return result;
}

ReceiverSections receiverSectionsOf(const ContactSections& sections) {
    ReceiverSections result;
    for (std::size_t i = 0; i < sections.count(); ++i) {
        const ContactSection& section = sections.list[i];
        if (section.textEntry) {
            // The title doubles as the text in place of people, so isTextEntry answers true for
            // the result as well.
            result.append(Json{{"name", section.title}}, section.countText, Json(section.title));
            continue;
        }
        // Written in the sorted order of `ids`, each row a copy. A "student" section comes out as
        // a flat list of its students.
        Json people = Json::array();
        for (const auto place : section.ids) people.push_back(sections.records[place].raw);
        result.append(Json{{"name", section.title}}, section.countText, std::move(people));
    }
    return result;
}

std::vector<ContactHit> searchContactSections(const ContactSections& sections, const std::string& text,
                                              bool asListed) {
    std::vector<ContactHit> hits;
    // An empty text would be found in every name.
    if (text.empty()) return hits;
    // Holds views of the identities inside `sections`, which stays unchanged during the search, so
    // no text is copied.
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < sections.count(); ++i) {
        for (const auto place : asListed ? sections.list[i].listed : sections.list[i].ids) {
            const Contact& person = sections.records[place];
            // Marked as seen before the name is tested, so only the first row of an identity is
            // tried. Someone listed in sections 0 and 2 gives one hit, under the title of section
            // 0.
            if (!seen.insert(person.identity).second) continue;
            const Json& name = valueFor(person.raw, "name");
            // Finds the text anywhere in the name, with case counting. A name that is no text is
            // never a hit.
            if (!name.is_string() || name.get_ref<const std::string&>().find(text) == std::string::npos) continue;
            hits.push_back({sections.person(place), sections.titleAt(i)});
        }
    }
    return hits;
}

std::vector<ConversationRow> contactHitConversations(const std::vector<ContactHit>& hits) {
    std::vector<ConversationRow> rows;
    // Goes through the JSON rows so that each conversation row is read with its whereFrom in
    // place.
    for (const Json& row : contactHitRows(hits)) rows.push_back(ConversationRow::fromJson(row));
    return rows;
}

Json contactHitRows(const std::vector<ContactHit>& hits) {
    Json rows = Json::array();
    for (const auto& hit : hits) {
        // A copy, because the record is shared with the sections and must not gain the extra key.
        Json row = hit.person->raw;
        row["whereFrom"] = hit.whereFrom;
        rows.push_back(std::move(row));
    }
    return rows;
}
