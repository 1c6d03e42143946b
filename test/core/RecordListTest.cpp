// A list that keeps its records itself (the contacts' small lists, copied before a change):
// rows are read once by id in their order, a record put again stays in its place, a copy
// changed leaves the list it came from as it was, and the rows come back as they came.

#include "core/RecordList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

struct Note {
    std::string id;
    std::string text;
    Json raw;

    static std::shared_ptr<const Note> fromJson(const Json& row) {
        if (!row.is_object() || !row.contains("id") || !row["id"].is_string()) return nullptr;
        return std::make_shared<const Note>(Note{row["id"].get<std::string>(), row.value("text", ""), row});
    }
};

class Notes : public RecordList<Note> {
public:
    using RecordList::put;
    using RecordList::read;
    using RecordList::remove;
};

std::vector<std::string> texts(const Notes& notes) {
    std::vector<std::string> out;
    for (const Note& note : notes) out.push_back(note.text);
    return out;
}

TEST(RecordListTest, RowsAreReadOnceByIdInTheirOrder) {
    Notes notes;
    notes.read(Json::parse(R"([{"id": "a", "text": "one"}, 7, {"text": "no id"}, {"id": "b", "text": "two"},
                               {"id": "a", "text": "again"}, null, {"id": "c", "text": "three"}])"));
    EXPECT_EQ(notes.ids(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(texts(notes), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(notes.rows(), Json::parse(R"([{"id": "a", "text": "one"}, {"id": "b", "text": "two"},
                                           {"id": "c", "text": "three"}])"));
    EXPECT_EQ(notes.rowOf("c"), 2);
    EXPECT_EQ(notes.rowOf("z"), -1);
    // Past the end: an empty id, no record, an empty one to draw.
    EXPECT_EQ(notes.idAt(3), "");
    EXPECT_FALSE(notes.recordAt(3));
    EXPECT_EQ(notes.at(3).text, "");
}

TEST(RecordListTest, ACopyChangedLeavesTheListItCameFrom) {
    Notes held;
    held.read(Json::parse(R"([{"id": "a", "text": "one"}, {"id": "b", "text": "two"}, {"id": "c", "text": "three"}])"));
    Notes changed = held;
    changed.put(Note::fromJson(Json{{"id", "b"}, {"text", "renamed"}}));
    changed.remove("a");
    changed.put(Note::fromJson(Json{{"id", "d"}, {"text", "four"}}));
    EXPECT_EQ(texts(changed), (std::vector<std::string>{"renamed", "three", "four"}));
    EXPECT_FALSE(changed.find("a"));
    EXPECT_EQ(texts(held), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(held.find("b")->text, "two");
}

}  // namespace
