// The receiver list with letter index: sections by pinyin key, the two cache files, the
// fetch guard after a reply, the case-sensitive search and the index bar.

#include "ContactsFixture.h"

#include "contacts/MVTAllListViewController.h"
#include "contacts/MVTSearchViewController.h"

#include "platform/Files.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include "platform/ui/Touch.h"

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// Drives the receiver list against a scripted reply with two parts, "clazz" and "friend", and
// checks the letter sections, the cache file of each part, the search and the index bar. The reply
// is set before the list is shown, since showing it can start a fetch at once. The tests then wait
// for sections, an alert or a drawn name before they read rows. Requests are counted as well as
// rows, because a list can also be filled from what was fetched earlier.
constexpr const char* kClassifyPath = "/services/norvo/pm/1001/receivers/classify";

// Receivers carry their id as "userId", where the friend search uses "uid".
Json listPerson(long long id, const std::string& name) { return {{"userId", id}, {"name", name}, {"role", "student"}}; }

class AllListTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
    }
    // Each call puts a new list in place of the last, and titles() reads the newest one.
    std::shared_ptr<MVTAllListViewController> open() {
        list = std::make_shared<MVTAllListViewController>();
        showRoot(list);
        return list;
    }
    // A missing file gives a null value and broken text a discarded one, since parsing is told not
    // to throw; a test then fails on its comparison instead of on an exception.
    Json cache(const std::string& type) {
        auto text = platform::readFile(ContactsStore::letterListPath("1001", type), 1u << 20);
        return text ? Json::parse(*text, nullptr, false) : Json();
    }
    std::vector<std::string> titles() {
        std::vector<std::string> found;
        for (const auto& section : list->titleArray()) found.push_back(section.letter);
        return found;
    }
    std::shared_ptr<MVTAllListViewController> list;
};

TEST_F(AllListTest, TheFirstOpeningFetchesOnceWritesBothFilesAndShowsLetterSections) {
    service().setReply("GET", kClassifyPath,
                       Reply::json({{"clazz", Json::array({listPerson(1, "张三"), listPerson(2, "安娜"), listPerson(3, "Tom"),
                                                           listPerson(4, "3班"), listPerson(5, "tina")})},
                                    {"friend", Json::array({listPerson(6, "周老师")})}}));
    open();
    ASSERT_TRUE(waitFor([&] { return !list->titleArray().empty(); }));
    EXPECT_EQ(requestsTo("pm/1001/receivers/classify").size(), 1u);
    // "3班" starts with a digit and falls under "#", which comes before the letters. 周老师 belongs to
    // the friends, so the class list has no row for her; Z is there for 张三.
    EXPECT_EQ(titles(), (std::vector<std::string>{"#", "A", "T", "Z"}));
    // Case is ignored: Tom and tina lie together under T.
    std::vector<std::string> names;
    ASSERT_TRUE(list->shownList());
    for (const auto& p : *list->shownList()) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"3班", "安娜", "tina", "Tom", "张三"}));
    // The file holds the rows in their sorted order, not in the order of the reply.
    EXPECT_EQ(cache("classType"), list->shownList()->rows());
    // The key takes the first letter of each syllable: zhou, lao, shi give "zls".
    EXPECT_EQ(cache("friendType")[0]["firstName"], "zls");
    // Section 2 is T, and its row 1 is the second name there, Tom, which is number 3 in the flat
    // list counted from 0.
    ASSERT_TRUE(list->personAt({2, 1}));
    EXPECT_EQ(list->personAt({2, 1})->name, "Tom");
    EXPECT_TRUE(list->view()->isUserInteractionEnabled());
}

TEST_F(AllListTest, AnUnchangedListIsNotWrittenAgain) {
    service().setReply("GET", kClassifyPath,
                       Reply::json({{"clazz", Json::array({listPerson(1, "张三")})}, {"friend", Json::array({listPerson(6, "周老师")})}}));
    open();
    ASSERT_TRUE(waitFor([&] { return !list->titleArray().empty(); }));
    const auto path = ContactsStore::letterListPath("1001", "classType");
    ASSERT_TRUE(platform::writeFileAtomically(path, cache("classType").dump()));  // the same list, written differently
    const auto written = std::filesystem::last_write_time(path);
    const auto size = std::filesystem::file_size(path);
    list->netGetData();
    // The second request is this fetch; the first came from opening the list. Touches are accepted
    // again once the reply has been dealt with.
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/receivers/classify").size() == 2 && list->view()->isUserInteractionEnabled(); }));
    driver->pump();
    // Time and size are checked together: a rewrite within the clock's resolution could keep the
    // time, but a different layout of the text would change the size.
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
    EXPECT_EQ(std::filesystem::file_size(path), size);
}

TEST_F(AllListTest, AnEmptyClassListAfterAReplyAsksNoSecondFetch) {
    // The friends bring people, the class-mates none: the class file holds an empty list.
    service().setReply("GET", kClassifyPath,
                       Reply::json({{"clazz", Json::array()}, {"friend", Json::array({listPerson(6, "周老师")})}}));
    open();
    // No section will ever appear here, so the wait is for the flag that the first reply clears.
    ASSERT_TRUE(waitFor([&] { return !list->fistGetData(); }));
    // Gives a second fetch several turns of the loop to start, so the count of one below means
    // something.
    for (int i = 0; i < 5; ++i) driver->pump();
    EXPECT_EQ(requestsTo("pm/1001/receivers/classify").size(), 1u);
    EXPECT_TRUE(list->titleArray().empty());
    ASSERT_TRUE(list->warringLabel());
    EXPECT_TRUE(list->warringLabel()->superview());
}

TEST_F(AllListTest, RepliesWithoutPeopleTellTheUser) {
    // A reply without the two parts, or one that is no object, gives the first message. Parts that
    // are there but empty or null give the other.
    const std::pair<Reply, std::string> cases[] = {
        {Reply::json(Json::object()), "暂无私信接收人"},
        {Reply::json(Json::array({1})), "暂无私信接收人"},
        {Reply::json({{"clazz", Json::array()}, {"friend", nullptr}}), "暂无同学和好友"}};
    for (const auto& [reply, message] : cases) {
        // An alert left from the case before would end the wait below at once.
        platform::AlertView::clearVisible();
        service().setReply("GET", kClassifyPath, reply);
        open();
        ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; }));
        EXPECT_EQ(driver->alert()->message(), message);
        EXPECT_TRUE(list->titleArray().empty());
        // The list stays usable: a reply without people does not leave it frozen.
        EXPECT_TRUE(list->view()->isUserInteractionEnabled());
    }
}

// Layout comes first, so that rows still due are made before their texts are collected. The text
// must match a drawn one in full, not just a part of it.
bool draws(platform::View& view, const std::string& text) {
    view.layoutIfNeeded();
    std::vector<std::string> texts;
    testing_support::collectDrawnTexts(view, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(AllListTest, AFetchFromAnotherListRedrawsTheOneBeneathWithoutAskingAgain) {
    service().setReply("GET", kClassifyPath,
                       Reply::json({{"clazz", Json::array({listPerson(1, "张三")})}, {"friend", Json::array()}}));
    auto beneath = open();
    ASSERT_TRUE(waitFor([&] { return beneath->mytableview() && draws(*beneath->mytableview(), "张三"); }));

    // The second list fills itself from what the first one fetched, so the count stays at one.
    auto above = std::make_shared<MVTAllListViewController>();
    navigation->pushViewController(above, false);
    ASSERT_TRUE(waitFor([&] { return above->mytableview() && draws(*above->mytableview(), "张三"); }));
    EXPECT_EQ(requestsTo("pm/1001/receivers/classify").size(), 1u);

    service().setReply("GET", kClassifyPath,
                       Reply::json({{"clazz", Json::array({listPerson(1, "张三"), listPerson(2, "安娜")})},
                                    {"friend", Json::array()}}));
    above->netGetData();
    ASSERT_TRUE(waitFor([&] { return draws(*above->mytableview(), "安娜"); }));
    // The list beneath shows the new person from the store, with no request of its own.
    EXPECT_TRUE(draws(*beneath->mytableview(), "安娜"));
    // 安娜 adds a section A before the Z of 张三.
    EXPECT_EQ(beneath->titleArray().size(), 2u);
    EXPECT_EQ(requestsTo("pm/1001/receivers/classify").size(), 2u);
    EXPECT_EQ(cache("classType").size(), 2u);
}

TEST_F(AllListTest, SearchMindsCaseAndTheIndexBarReportsOnlyLettersWithSections) {
    service().setReply("GET", kClassifyPath,
                       Reply::json({{"clazz", Json::array({listPerson(1, "张三"), listPerson(3, "Tom")})}, {"friend", Json::array()}}));
    open();
    ASSERT_TRUE(waitFor([&] { return list->titleArray().size() == 2; }));
    list->searchBarTextDidBeginEditing(*list->searchBar());
    // The search minds case although the sections do not: "tom" misses Tom, while "To" finds him
    // by a part of the name.
    list->searchBar()->setText("tom");
    list->searchBarSearchButtonClicked(*list->searchBar());
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "没有找到该联系人");
    platform::AlertView::clearVisible();
    list->searchBar()->setText("To");
    list->searchBarSearchButtonClicked(*list->searchBar());
    ASSERT_TRUE(list->searchListView());
    EXPECT_EQ(list->searchListView()->dataArray().size(), 1u);
    list->cancelSearchBar();
    EXPECT_FALSE(list->searchListView());

    auto bar = list->indexBar();
    ASSERT_TRUE(bar);
    list->numberOfSectionsInTableView(*list->mytableview());
    // The bar's letters count from "#" at 0 and A at 1, which puts T at 20 and Z at 26. Only T and
    // Z have people, so they are sections 0 and 1, and a letter without a section gives -1.
    EXPECT_EQ(bar->sectionForLetter(0), -1);   // "#"
    EXPECT_EQ(bar->sectionForLetter(20), 0);   // "T"
    EXPECT_EQ(bar->sectionForLetter(26), 1);   // "Z"
    list->indexBarDidSelectSection(*bar, 1);
    EXPECT_FALSE(list->showTableIndexView()->isHidden());
    EXPECT_EQ(list->showTableIndexView()->text(), "Z");
    list->indexBarTouchesEnded(*bar);
    // The large letter outlasts the touch: it is still there after 0.4 s and gone by 0.6 s, so the
    // delay lies between the two.
    driver->advance(0.4);
    EXPECT_FALSE(list->showTableIndexView()->isHidden());
    driver->advance(0.2);
    EXPECT_TRUE(list->showTableIndexView()->isHidden());
}

TEST_F(AllListTest, TheFriendsListWithoutFriendsKeepsTheNewFriendsRow) {
    service().setReply("GET", kClassifyPath,
                       Reply::json({{"clazz", Json::array({listPerson(1, "张三")})}, {"friend", Json::array()}}));
    open();
    ASSERT_TRUE(waitFor([&] { return !list->titleArray().empty(); }));
    list->initTitleView();
    auto friends = std::dynamic_pointer_cast<platform::Button>(list->titleView()->viewWithTag(MVTAllListViewController::kFriendButtonTag));
    ASSERT_TRUE(friends);
    list->recommendButtonClick(*friends);
    EXPECT_EQ(list->typeOfShowList(), "friendType");
    // The empty friends file asks once more; that reply shows the friends held.
    ASSERT_TRUE(waitFor([&] { return list->mytableview() != nullptr; }));
    // One section with no rows is right here: the new-friends row is drawn as that section's
    // header, and with no section it would vanish.
    EXPECT_EQ(list->numberOfSectionsInTableView(*list->mytableview()), 1);
    EXPECT_EQ(list->numberOfRowsInSection(*list->mytableview(), 0), 0);
    EXPECT_EQ(list->heightForHeaderInSection(*list->mytableview(), 0), MVTAllListViewController::kNewFriendHeaderHeight);
}

}  // namespace
