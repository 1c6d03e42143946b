// A group's member list and profile read from the service's rows, and what an operation on
// members does to the list held: taken away from every rank, administrators made from the
// members and unmade back into them, and nothing for what the list cannot tell.

#include "core/GroupMember.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

const Json kUserGroup{{"creater", {{"uid", 1001}, {"name", "王老师"}, {"role", "teacher"}}},
                      {"admin", Json::array({{{"uid", "2001"}, {"name", "李明"}, {"role", "student"}}})},
                      {"ordinary", Json::array({{{"uid", 2003}, {"name", "陈小雨"}, {"role", "student"}},
                                                {{"uid", 2001}, {"name", "李明同学"}, {"role", "student"}},
                                                {{"uid", 3001}, {"name", "李明家长"}, {"role", "parent"}}})}};

// The ids of each shown rank, "key:id,id".
std::vector<std::string> ranks(const GroupMemberList& list) {
    std::vector<std::string> shown;
    for (const auto& key : list.shownKeys()) {
        std::string text = key + ":";
        for (const auto& member : list.membersOf(key)) text += (text.back() == ':' ? "" : ",") + member->uid;
        shown.push_back(text);
    }
    return shown;
}

TEST(GroupMemberListTest, AnOperationChangesTheRanksItNamesAndNothingElse) {
    struct Case {
        const char* what;
        bool cancel, admin;
        std::set<std::string> uids;
        // Empty: the list cannot tell (it is read again).
        std::optional<std::vector<std::string>> after;
    };
    const Case cases[] = {
        {"a member listed under two ranks is taken away from both", true, false, {"2001"},
         std::vector<std::string>{"teacher:1001", "parent:2003,3001"}},
        {"two members taken away at once", true, false, {"2003", "3001"},
         std::vector<std::string>{"teacher:1001", "student:2001", "parent:2001"}},
        {"someone the list does not hold changes nothing", true, false, {"9999"},
         std::vector<std::string>{"teacher:1001", "student:2001", "parent:2003,2001,3001"}},
        {"a member made an administrator leaves the members", false, true, {"2003"},
         std::vector<std::string>{"teacher:1001", "student:2001,2003", "parent:2001,3001"}},
        {"an administrator unmade is a member again, once", true, true, {"2001"},
         std::vector<std::string>{"teacher:1001", "parent:2003,2001,3001"}},
        {"an addition names ids only", false, false, {"2004"}, std::nullopt},
    };
    const auto list = GroupMemberList::fromJson(kUserGroup, true);
    ASSERT_TRUE(list);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto after = list->operated(c.cancel, c.admin, c.uids);
        ASSERT_EQ(after.has_value(), c.after.has_value());
        if (after) {
            EXPECT_EQ(ranks(*after), *c.after);
        }
    }
    // The list held is not changed by any of them.
    EXPECT_EQ(ranks(*list), (std::vector<std::string>{"teacher:1001", "student:2001", "parent:2003,2001,3001"}));
    // A member taken away from every rank is no longer found; one left in a rank still is.
    EXPECT_FALSE(list->operated(true, false, {"3001"})->find("3001"));
    EXPECT_TRUE(list->operated(true, true, {"2001"})->find("2001"));
}

TEST(GroupMemberListTest, AClassGroupShowsTheRanksItNamesAndHasNoAdministrators) {
    const Json reply{{"teacher", Json::array({{{"uid", 1001}, {"name", "王老师"}}})},
                     {"parent", Json::array({{{"uid", 3001}, {"name", "李明家长"}}, "no entry", 7})},
                     {"student", Json::array()}};
    const auto list = GroupMemberList::fromJson(reply, false);
    ASSERT_TRUE(list);
    // A present key makes its rank, also empty, in the order teacher, student, parent.
    EXPECT_EQ(ranks(*list), (std::vector<std::string>{"teacher:1001", "student:", "parent:3001"}));
    EXPECT_FALSE(list->operated(false, true, {"3001"}));
    EXPECT_EQ(list->membersOf("parent")[0]->entry("parent"), (Json{{"name", "李明家长"}, {"uid", 3001}, {"role", "parent"}}));
    for (const Json& none : {Json::object(), Json::array({1}), Json("text"), Json()})
        EXPECT_FALSE(GroupMemberList::fromJson(none, false)) << none.dump();
}

TEST(GroupProfileTest, AProfileReadsWhatThePageShowsAndKeepsItsRow) {
    const Json reply{{"name", "读书兴趣小组"}, {"total", 3}, {"memberType", "1"}, {"set", 2},
                     {"members", Json::array({{{"uid", 1001}, {"name", "王老师"}, {"role", "teacher"}}, 5})}};
    const auto profile = GroupProfile::fromJson(reply);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, "读书兴趣小组");
    EXPECT_EQ(profile->total, "3");
    EXPECT_EQ(profile->memberType, "1");
    EXPECT_EQ(profile->setting, 2);
    ASSERT_EQ(profile->members.size(), 1u);
    EXPECT_EQ(profile->members[0]->role, "teacher");
    EXPECT_EQ(profile->raw, reply);
    // A renamed profile and a new setting change the row they keep too; the one held stays.
    EXPECT_EQ(profile->renamed("读书会")->raw["name"], "读书会");
    EXPECT_EQ(profile->withSetting(0)->setting, 0);
    EXPECT_EQ(profile->name, "读书兴趣小组");
    // Settings outside the three, and values that are no number, show none.
    for (const Json& set : {Json(3), Json(-1), Json("1"), Json(1.5), Json()}) {
        Json row = reply;
        row["set"] = set;
        EXPECT_FALSE(GroupProfile::fromJson(row)->setting) << set.dump();
    }
    // An error reply and anything but a dictionary are no profile.
    for (const Json& none : {Json{{"mesage", "群组不存在"}, {"name", "x"}}, Json::array(), Json("text")})
        EXPECT_FALSE(GroupProfile::fromJson(none)) << none.dump();
}


// The fields the group page decides by (the viewer's rank, their message setting) are read
// against the values the app knows; any other value, like a missing, null or "<null>" one,
// leaves the decision unmade rather than taking the ordinary member's or the first setting.
TEST(GroupProfileTest, AFieldThePageDecidesByHoldsOnlyAValueItKnows) {
    const Json base{{"name", "读书兴趣小组"}, {"total", 3}};
    const Json missing(Json::value_t::discarded);
    struct Case {
        const char* field;
        Json value;
        std::string read;  // "" for no decision
    };
    const Case cases[] = {
        {"memberType", 2, "2"},
        {"memberType", 1, "1"},
        {"memberType", 0, "0"},
        {"memberType", "2", "2"},
        {"memberType", " 1 ", "1"},
        {"memberType", 3, ""},
        {"memberType", "9", ""},
        {"memberType", -1, ""},
        {"memberType", "-2", ""},
        {"memberType", 1.5, ""},
        {"memberType", true, ""},
        {"memberType", "群主", ""},
        {"memberType", missing, ""},
        {"memberType", nullptr, ""},
        {"memberType", "<null>", ""},
        {"set", 0, "0"},
        {"set", 2, "2"},
        {"set", 3, ""},
        {"set", -1, ""},
        {"set", "静音", ""},
        {"set", missing, ""},
        {"set", nullptr, ""},
        {"set", "<null>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + (c.value.is_discarded() ? "missing" : c.value.dump()));
        Json reply = base;
        if (!c.value.is_discarded()) reply[c.field] = c.value;
        const auto profile = GroupProfile::fromJson(reply);
        ASSERT_TRUE(profile);
        const std::string read = std::string(c.field) == "memberType"
                                     ? profile->memberType
                                     : (profile->setting ? std::to_string(*profile->setting) : "");
        EXPECT_EQ(read, c.read);
    }
    // The member list tells a rank only by the ranks it lists.
    const auto list = GroupMemberList::fromJson(kUserGroup, true);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->memberTypeOf("1001"), "2");
    EXPECT_EQ(list->memberTypeOf("2001"), "1");
    EXPECT_EQ(list->memberTypeOf("3001"), "0");
    EXPECT_EQ(list->memberTypeOf("9999"), std::nullopt);
    EXPECT_EQ(list->memberTypeOf(""), std::nullopt);
}

}  // namespace
