/*
 * Groups contacts into letter sections for an indexed table. sorted gives raw people a sort key
 * and orders them by it, ofRows keeps the order it is given, and both pass the people to the
 * constructor, which counts how many fall under each letter. at and named then read that fixed
 * order.
 */
#include "contacts/ContactsStore.h"

#include "parts/ReceiverSections.h"

#include "platform/ui/IndexBar.h"

#include <algorithm>

using namespace platform;

namespace {

std::string letterLower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string letterKey(const Contact& person) { return letterLower(textOf(person.json, "firstName")); }

}  // namespace

LetterList::LetterList(std::vector<std::shared_ptr<const Contact>> people) : people_(std::move(people)) {
    for (std::size_t row = 0; row < people_.size(); ++row) ids_.push_back(row);
    // Sections follow the index bar's letter order, and a letter nobody starts with gets none. The
    // counts map to positions in people_ as long as people_ is in that same order.
    for (const auto& letter : IndexBar::letters()) {
        const std::string wanted = letterLower(letter);
        int count = 0;
        for (const auto& person : people_)
            if (letterKey(*person).compare(0, wanted.size(), wanted) == 0) ++count;
        if (count > 0) sections_.push_back({letter, count});
    }
}

std::shared_ptr<const LetterList> LetterList::sorted(const Json& people) {
    std::vector<std::pair<std::string, std::shared_ptr<const Contact>>> keyed;
    if (people.is_array()) {
        keyed.reserve(people.size());
        for (const auto& person : people) {
            if (!person.is_object()) continue;
            Json copy = person;
            copy["firstName"] = receiverSortKey(valueFor(person, "name"));
            auto contact = Contact::read(std::move(copy));
            // letterKey makes its string before the pair's constructor moves contact, so the
            // pointer is still set when it is read.
            keyed.emplace_back(letterKey(*contact), std::move(contact));
        }
    }
    // Stable, so people with equal keys stay in the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<const Contact>> ordered;
    ordered.reserve(keyed.size());
    for (auto& [key, person] : keyed) ordered.push_back(std::move(person));
    return std::shared_ptr<const LetterList>(new LetterList(std::move(ordered)));
}

std::shared_ptr<const LetterList> LetterList::ofRows(const Json& rows) {
    std::vector<std::shared_ptr<const Contact>> people;
    if (rows.is_array())
        for (const auto& row : rows)
            if (auto person = Contact::read(row)) people.push_back(std::move(person));
    return std::shared_ptr<const LetterList>(new LetterList(std::move(people)));
}

std::shared_ptr<const Contact> LetterList::at(int section, int row) const {
    if (section < 0 || row < 0) return nullptr;
    std::size_t flat = static_cast<std::size_t>(row);
    // With counts 2 and 3, section 1 row 1 gives 2 + 1 = 3, the fourth person.
    for (int s = 0; s < section && static_cast<std::size_t>(s) < sections_.size(); ++s)
        flat += static_cast<std::size_t>(sections_[static_cast<std::size_t>(s)].count);
    return recordAt(flat);
}

std::vector<std::shared_ptr<const Contact>> LetterList::named(const std::string& text) const {
    std::vector<std::shared_ptr<const Contact>> found;
    // Empty text matches everyone.
    for (const auto& person : people_)
        if (person->name.find(text) != std::string::npos) found.push_back(person);
    return found;
}

