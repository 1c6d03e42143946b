// What a picker keeps as chosen: an entry handed in by an opener and the listed entry are
// one when their ids are, whatever names and roles they carry; a member and a whole group
// with the same number are two.

#include "parts/MemberSelection.h"

#include <gtest/gtest.h>

using Json = nlohmann::json;

namespace {

TEST(MemberSelectionTest, AListedEntryTogglesTheOneHandedInWhenTheirIdsAgree) {
    struct Case {
        const char* name;
        Json handedIn;
        Json listed;
        bool same;
    };
    const Case cases[] = {
        {"member under another name and role", {{"name", "李明"}, {"uid", 2001}, {"role", "student"}},
         {{"name", "李明同学"}, {"uid", 2001}, {"role", "parent"}}, true},
        {"member id as text", {{"name", "李明"}, {"uid", "2001"}}, {{"name", "李明"}, {"uid", 2001}}, true},
        {"notice ids are whole texts", {{"name", "李明"}, {"uid", "s::2001"}}, {{"name", "张三"}, {"uid", "s::20011"}}, false},
        {"group under another name", {{"name", "高一"}, {"id", "21"}}, {{"name", "高一年级"}, {"id", 21}, {"firstName", "gynj"}}, true},
        {"group and member with one number", {{"name", "一班"}, {"id", 11}}, {{"name", "王老师"}, {"uid", 11}}, false},
        {"two groups", {{"name", "一班"}, {"id", 11}}, {{"name", "二班"}, {"id", 12}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemberSelection selection;
        selection.assign(ListChoice::of(Json::array({c.handedIn})).entries);
        EXPECT_EQ(selection.containsEntry(c.listed), c.same);
        EXPECT_EQ(selection.add(c.listed), !c.same);
        EXPECT_EQ(selection.size(), c.same ? 1u : 2u);
        // Chosen either way now: a tap on the listed entry clears its person or group.
        EXPECT_FALSE(selection.toggle(c.listed));
        const Json kept = ListChoice{selection.entries(), {}}.entriesAsTheyCame();
        EXPECT_EQ(kept, c.same ? Json::array() : Json::array({c.handedIn}));
    }
}

}  // namespace
