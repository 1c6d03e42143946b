// The search overlay: the rows handed over are drawn as found contacts or conversations;
// in the member picker's kind the people already chosen carry a check, and a tap hands on
// the person's member entry with the values as the row gave them.

#include "ContactsFixture.h"

#include "contacts/MVTSearchViewController.h"
#include "shell/myTableView.h"

#include "platform/NotificationCenter.h"

#include <algorithm>

using Json = nlohmann::json;

namespace {

std::vector<ConversationRow> rowsOf(const Json& rows) {
    std::vector<ConversationRow> read;
    for (const auto& row : rows) read.push_back(ConversationRow::fromJson(row));
    return read;
}

class SearchOverlayTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
        overlay = std::make_shared<MVTSearchViewController>();
        showRoot(overlay);
    }
    std::shared_ptr<platform::TableViewCell> cell(int row) {
        return overlay->cellForRowAtIndexPath(*overlay->searchTableView(), {0, row});
    }
    std::vector<std::string> texts(int row) {
        std::vector<std::string> found;
        testing_support::collectDrawnTexts(*cell(row), found);
        return found;
    }
    std::shared_ptr<MVTSearchViewController> overlay;
};

TEST_F(SearchOverlayTest, ThePickersSearchChecksTheChosenAndHandsOnTheRowsOwnValues) {
    overlay->setWhereSearch(MVTSearchViewController::kSelectManager);
    // Chosen by "uid": 12 as text is the person listed as 12.
    overlay->setSelectedArray({Person::fromJson(Json{{"uid", "12"}, {"name", "李明"}})});
    overlay->setDataArray(rowsOf(Json::array({{{"userId", 12}, {"name", "李明"}, {"role", "student"}, {"whereFrom", "班级"}},
                                              {{"userId", 13}, {"name", "张三"}, {"whereFrom", "好友"}}})));
    overlay->updateTableView();
    ASSERT_EQ(overlay->dataArray().size(), 2u);

    EXPECT_EQ(cell(0)->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(cell(1)->accessoryType(), platform::TableViewCellAccessoryType::None);
    const auto first = texts(0);
    EXPECT_NE(std::find(first.begin(), first.end(), "李明"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "来自: 班级"), first.end());

    std::vector<Json> entries;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        MVTSearchViewController::kAddNewManager, [&](const platform::Notification& note) { entries.push_back(note.object); });
    overlay->didSelectRowAtIndexPath(*overlay->searchTableView(), {0, 1});
    ASSERT_EQ(entries.size(), 1u);
    // The id goes on as the service wrote it (a number), and a row without a role names none.
    EXPECT_EQ(entries[0], (Json{{"name", "张三"}, {"uid", 13}}));
}

TEST_F(SearchOverlayTest, ConversationRowsShowTheirBadgeAndNoNullTexts) {
    overlay->setDataArray(rowsOf(Json::array({{{"type", "person"}, {"uid", 15}, {"name", "王芳"}, {"unreadCount", 120},
                                               {"msg", "你好"}, {"sendTime", nullptr}, {"role", nullptr}},
                                              {{"type", "notice"}, {"sendTime", "1700000000"}}})));
    overlay->updateTableView();
    const auto person = texts(0);
    EXPECT_NE(std::find(person.begin(), person.end(), "王芳"), person.end());
    EXPECT_NE(std::find(person.begin(), person.end(), "99"), person.end());
    for (const auto& text : person) {
        EXPECT_EQ(text.find("null"), std::string::npos) << text;
        EXPECT_EQ(text.find("1970"), std::string::npos) << text;
    }
    const auto notice = texts(1);
    EXPECT_NE(std::find(notice.begin(), notice.end(), "班级通知"), notice.end());
}

}  // namespace
