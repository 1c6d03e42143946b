// The receiver list's sections, sort keys and search, without a screen.

#include "parts/ReceiverSections.h"
#include "core/Contact.h"
#include "core/RecipientList.h"

#include "core/InternationalControl.h"

#include <gtest/gtest.h>

#include <algorithm>

using Json = nlohmann::json;

namespace {

Json person(long long id, const std::string& name, const std::string& role = "student") {
    return {{"userId", id}, {"name", name}, {"role", role}};
}

Json fullReply() {
    return {{"friend", {person(1, "赵老师", "teacher")}},
            {"teacher", {person(1, "赵老师", "teacher"), person(2, "钱老师", "teacher"), person(3, "孙老师", "teacher")}},
            {"parent",
             {{{"className", "一班"}, {"parent", {person(4, "家长甲", "parent")}}},
              {{"className", "二班"}, {"parent", Json::array()}}}},
            {"student", {{{"className", "一班"}, {"student", {person(5, "张三")}}}, {{"className", "二班"}}}},
            {"groups", {{{"groupName", "兴趣组"}, {"users", {person(1, "赵老师", "teacher"), person(5, "张三")}}}}}};
}

std::vector<std::string> titles(const ReceiverSections& sections) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sections.count(); ++i) out.push_back(sections.titleAt(i));
    return out;
}

class ReceiverSectionsTest : public ::testing::Test {
protected:
    void SetUp() override { InternationalControl::setUserlanguage(InternationalControl::kChinese, false); }
};

TEST_F(ReceiverSectionsTest, SectionsFollowTheUsersRole) {
    struct Case {
        std::string role;
        Json reply;
        std::vector<std::string> expected;
    };
    const Json flat = {{"friend", Json::array()},
                       {"teacher", Json::array()},
                       {"parent", {person(4, "家长甲", "parent")}},
                       {"student", {person(5, "张三")}},
                       {"groups", {{{"groupName", "兴趣组"}, {"users", Json::array()}}}}};
    const std::vector<Case> cases = {
        {"teacher", fullReply(),
         {"新的好友", "我的好友", "我的同事", "一班家长", "二班家长", "一班学生", "二班学生", "兴趣组"}},
        {"parent", flat, {"我的好友", "班级老师", "学生家长", "我的孩子", "兴趣组"}},
        {"student", flat, {"新的好友", "我的好友", "我的老师", "我的家长", "我的同学", "兴趣组"}},
        {"admin", flat, {"新的好友", "我的好友", "", "兴趣组"}},
    };
    for (const auto& c : cases) {
        ReceiverSections sections;
        ASSERT_TRUE(buildReceiverSections(c.reply, c.role, sections)) << c.role;
        addNewFriendEntry(c.role, sections);
        EXPECT_EQ(titles(sections), c.expected) << c.role;
        for (const auto& flag : sections.flagArray) EXPECT_EQ(flag, 0) << c.role;
    }
}

TEST_F(ReceiverSectionsTest, TheTeacherCountHasALeadingBlankAndMissingListsCountZero) {
    ReceiverSections sections;
    ASSERT_TRUE(buildReceiverSections(fullReply(), "teacher", sections));
    EXPECT_EQ(sections.groupUserNum[1], " 3");
    EXPECT_EQ(sections.groupUserNum[0], "1");
    EXPECT_EQ(sections.groupUserNum[3], "0");  // 二班家长: an empty list
    EXPECT_EQ(sections.groupUserNum[5], "0");  // 二班学生: no list at all
    EXPECT_EQ(sections.myFriendArray[5], Json::array());
    addNewFriendEntry("teacher", sections);
    EXPECT_EQ(sections.myFriendArray[0], "新的好友");
    EXPECT_TRUE(sections.isTextEntry(0));
}

TEST_F(ReceiverSectionsTest, NullOrMisshapenMemberListsAreEmptySections) {
    struct Case {
        std::string role;
        Json reply;
        std::size_t sections;
    };
    const std::vector<Case> cases = {
        {"student", {{"friend", nullptr}, {"teacher", nullptr}, {"parent", nullptr}, {"student", nullptr}}, 4},
        {"parent", {{"friend", "3"}, {"teacher", Json::object()}, {"parent", 7}, {"student", "李明"}}, 4},
        {"teacher", {{"friend", nullptr}, {"teacher", "x"}, {"parent", {{{"className", "一班"}, {"parent", nullptr}}}}}, 3},
    };
    for (const auto& c : cases) {
        ReceiverSections sections;
        ASSERT_TRUE(buildReceiverSections(c.reply, c.role, sections, false)) << c.role;
        ASSERT_EQ(sections.count(), c.sections) << c.role;
        for (std::size_t i = 0; i < sections.count(); ++i) {
            EXPECT_EQ(sections.groupUserNum[i], "0") << c.role << " " << i;
            // An empty list of people, never a text the list would take for the new-friends entry.
            EXPECT_EQ(sections.myFriendArray[i], Json::array()) << c.role << " " << i;
            EXPECT_FALSE(sections.isTextEntry(i)) << c.role << " " << i;
        }
        EXPECT_TRUE(searchContactSections(*contactSectionsOf(sections), "李").empty()) << c.role;
    }
}

TEST_F(ReceiverSectionsTest, AReplyThatIsNoDictionaryChangesNothing) {
    ReceiverSections sections;
    ASSERT_TRUE(buildReceiverSections(fullReply(), "teacher", sections));
    const auto before = titles(sections);
    for (const Json& bad : {Json::array({fullReply()}), Json("text"), Json(nullptr), Json(12)}) {
        EXPECT_FALSE(buildReceiverSections(bad, "teacher", sections));
        EXPECT_EQ(titles(sections), before);
    }
}

// The contact lists' own order: pinyin initials in the name's own case, compared by
// character code, so "#" comes first, then capitals, then small letters ("Zoe" before
// "周老师"). The mention list lowers its names and is not this order.
TEST_F(ReceiverSectionsTest, SortKeysKeepTheNamesCaseAndSortByCharacterCode) {
    struct KeyCase {
        Json name;
        const char* key;
    };
    const KeyCase keys[] = {{"张三", "zs"}, {"Tom", "Tom"}, {"3班", "#b"}, {"", "#"}, {Json(), "#"},
                            {"Zoe", "Zoe"}, {"周老师", "zls"}, {"anna", "anna"}, {"王Li", "wLi"}};
    for (const auto& c : keys) EXPECT_EQ(receiverSortKey(c.name), c.key) << c.name.dump();

    struct OrderCase {
        std::vector<std::string> names;
        std::vector<std::string> sorted;
    };
    const OrderCase orders[] = {
        {{"李四", "Anna", "bob", "5号"}, {"5号", "Anna", "bob", "李四"}},
        {{"周老师", "Zoe"}, {"Zoe", "周老师"}},
        {{"tom", "Tom", "anna", "Bob"}, {"Bob", "Tom", "anna", "tom"}},
        {{"zhao", "Zhao", "赵", "#1"}, {"#1", "Zhao", "赵", "zhao"}},
    };
    for (const auto& c : orders) {
        Json people = Json::array();
        for (std::size_t i = 0; i < c.names.size(); ++i) people.push_back(person(int(i + 1), c.names[i]));
        ReceiverSections sections;
        sections.append("组", std::to_string(c.names.size()), people);
        const auto records = contactSectionsOf(sections);
        std::vector<std::string> names;
        for (std::size_t row = 0; row < records->rows(0); ++row) names.push_back(records->at(0, row)->name);
        EXPECT_EQ(names, c.sorted) << testing::PrintToString(c.names);
    }
}

// A class or group without a name gives a title without a placeholder, and a section's
// count is the rows it will show: entries that are not people are not counted.
TEST_F(ReceiverSectionsTest, TitlesShowNoPlaceholderAndCountsCountOnlyPeople) {
    const Json reply = {
        {"friend", Json::array({person(1, "赵老师"), "x", 7, person(2, "钱老师"), nullptr, Json::array()})},
        {"student", Json::array({{{"className", nullptr}, {"student", Json::array({person(3, "李明")})}},
                                 {{"student", Json::array()}}})},
        {"groups", Json::array({{{"groupName", nullptr}, {"users", Json::array({person(4, "王芳"), 5})}},
                                {{"groupName", "<null>"}}})}};
    ReceiverSections sections;
    ASSERT_TRUE(buildReceiverSections(reply, "teacher", sections, false));
    EXPECT_EQ(titles(sections), (std::vector<std::string>{"我的好友", "学生", "学生", "", ""}));
    EXPECT_EQ(sections.groupUserNum, Json::array({"2", "1", "0", "1", "0"}));
    const auto records = contactSectionsOf(sections);
    EXPECT_EQ(records->rows(0), 2u);
    EXPECT_EQ(records->rows(3), 1u);
}

TEST_F(ReceiverSectionsTest, EqualKeysKeepTheirReplyOrder) {
    ReceiverSections sections;
    sections.append("组", "3", Json{person(1, "张三"), person(2, "周三"), person(3, "赵四")});
    const auto records = contactSectionsOf(sections);
    EXPECT_EQ(records->at(0, 0)->userId, "1");
    EXPECT_EQ(records->at(0, 1)->userId, "2");
}

TEST_F(ReceiverSectionsTest, ASearchListsEachPersonOnceWithTheFirstSection) {
    ReceiverSections sections;
    ASSERT_TRUE(buildReceiverSections(fullReply(), "teacher", sections));
    addNewFriendEntry("teacher", sections);
    const auto records = contactSectionsOf(sections);
    const auto found = searchContactSections(*records, "赵");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].whereFrom, "我的好友");
    const auto zhang = searchContactSections(*records, "张");
    ASSERT_EQ(zhang.size(), 1u);
    EXPECT_EQ(zhang[0].whereFrom, "一班学生");
    EXPECT_TRUE(searchContactSections(*records, "zs").empty());
    EXPECT_TRUE(searchContactSections(*records, "").empty());
}

TEST_F(ReceiverSectionsTest, IdsWithTwoColonsAreOnePersonOnlyWhenEqual) {
    ReceiverSections sections;
    sections.append("一班", "2", Json{{{"userId", "s::12"}, {"name", "王一"}}, {{"userId", "p::12"}, {"name", "王二"}}});
    sections.append("二班", "2", Json{{{"userId", "s::12"}, {"name", "王一"}}, {{"userId", "s::123"}, {"name", "王三"}}});
    sections.append("好友", "2", Json{{{"userId", "12"}, {"name", "王四"}}, {{"userId", 12}, {"name", "王四"}}});
    std::vector<std::string> names;
    for (const auto& hit : searchContactSections(*contactSectionsOf(sections), "王", true))
        names.push_back(hit.person->name);
    // "s::12" is not "s::123" nor "p::12"; "12" and 12 are one person.
    EXPECT_EQ(names, (std::vector<std::string>{"王一", "王二", "王三", "王四"}));
}

// The records the store keeps are the JSON sections' people, each section ordered by the sort
// key of the names, under the same titles and counts; a person whose rows differ between
// sections keeps each row.
TEST_F(ReceiverSectionsTest, TheRecordsKeepTheSectionsTheirOrderAndEachRow) {
    Json reply = fullReply();
    reply["friend"] = {person(7, "Zoe"), person(6, "3班助手"), person(1, "赵老师", "teacher")};
    // The same id under another name in 我的同事: its own row there.
    reply["teacher"].push_back(person(7, "Zoe老师", "teacher"));
    ReceiverSections json;
    ASSERT_TRUE(buildReceiverSections(reply, "teacher", json));
    addNewFriendEntry("teacher", json);
    auto records = contactSectionsOf(json);

    ASSERT_EQ(records->count(), json.count());
    for (std::size_t i = 0; i < json.count(); ++i) {
        SCOPED_TRACE(json.titleAt(i));
        EXPECT_EQ(records->titleAt(i), json.titleAt(i));
        EXPECT_EQ(records->list[i].countText, json.groupUserNum[i]);
        EXPECT_EQ(records->list[i].textEntry, json.isTextEntry(i));
        std::vector<Json> people;
        if (json.myFriendArray[i].is_array()) people.assign(json.myFriendArray[i].begin(), json.myFriendArray[i].end());
        std::stable_sort(people.begin(), people.end(), [](const Json& a, const Json& b) {
            return receiverSortKey(a["name"]) < receiverSortKey(b["name"]);
        });
        ASSERT_EQ(records->rows(i), people.size());
        for (std::size_t row = 0; row < people.size(); ++row) EXPECT_EQ(records->at(i, row)->raw, people[row]);
    }
    EXPECT_EQ(records->at(1, 0)->name, "3班助手");
    EXPECT_EQ(records->at(2, 0)->name, "Zoe老师");
    EXPECT_EQ(records->at(1, 1)->name, "Zoe");
    // 赵老师 is one record wherever the same row lists them.
    EXPECT_EQ(records->at(1, 2), records->at(2, 3));
    EXPECT_EQ(records->at(1, 3), nullptr);
    EXPECT_EQ(records->at(99, 0), nullptr);

    // Back in the parallel form: the same sections, all closed.
    ReceiverSections again = receiverSectionsOf(*records);
    EXPECT_EQ(titles(again), titles(json));
    EXPECT_EQ(again.groupUserNum, json.groupUserNum);
    for (const auto& flag : again.flagArray) EXPECT_EQ(flag, 0);
}

// A search lists each person once under the first section that lists them: in the order
// shown, or, for a search source, in the order the list gave them.
TEST_F(ReceiverSectionsTest, ASearchOverTheRecordsFollowsTheOrderAsked) {
    Json reply = {{"friend", {person(1, "王老师", "teacher"), person(3, "王芳"), person(2, "李四")}},
                  {"teacher", {person(1, "王老师", "teacher"), person(4, "王五", "teacher")}}};
    ReceiverSections built;
    ASSERT_TRUE(buildReceiverSections(reply, "teacher", built));
    auto records = contactSectionsOf(std::move(built));
    auto names = [](const std::vector<ContactHit>& hits) {
        std::vector<std::string> out;
        for (const auto& hit : hits) out.push_back(hit.person->name + "@" + hit.whereFrom);
        return out;
    };
    // Shown: 王芳 (wf) before 王老师 (wls); 王老师 is found once, in the first section.
    EXPECT_EQ(names(searchContactSections(*records, "王")),
              (std::vector<std::string>{"王芳@我的好友", "王老师@我的好友", "王五@我的同事"}));
    EXPECT_EQ(names(searchContactSections(*records, "王", true)),
              (std::vector<std::string>{"王老师@我的好友", "王芳@我的好友", "王五@我的同事"}));
    EXPECT_TRUE(searchContactSections(*records, "").empty());
    // The rows handed on are the people's own rows with where they were found.
    const Json rows = contactHitRows(searchContactSections(*records, "李"));
    EXPECT_EQ(rows, Json::array({{{"userId", 2}, {"name", "李四"}, {"role", "student"}, {"whereFrom", "我的好友"}}}));
}

}  // namespace
