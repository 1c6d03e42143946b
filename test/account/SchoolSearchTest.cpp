// School search by pages of 20, as a picker for registration and to join a school at
// sign-in, against the sample service.
#include "shell/DelegateFixture.h"

#include "EarlierReplies.h"

#include "account/MVTInterClassViewController.h"
#include "account/MVTSearchSchoolViewController.h"
#include "core/InternationalControl.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"

#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDriver.h"

#include <algorithm>

using namespace platform;
using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// Recorded requests carry a leading slash, while route() and setReply() are given the same path
// without it.
constexpr const char* kSearchPath = "/services/norvo/school/search";

// What registration would be told.
class SpySchoolDelegate : public MVTSearchSchoolDelegate {
public:
    void didSelectedSchoolWith(const School& school) override { chosen.push_back(school); }
    std::vector<School> chosen;
};

// Rows with consecutive ids, written as text as the service does: schools(2, 100) gives "100" with
// "学校100" and "101" with "学校101".
Json schools(int count, int firstId) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", std::to_string(firstId + i)}, {"name", "学校" + std::to_string(firstId + i)}});
    return list;
}

// Drives the search screen against the sample service. The helpers follow one pattern: note how
// many searches were sent, act, then wait until a new one has been answered.
class SchoolSearchTest : public testing_support::DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
        InternationalControl::setUserlanguage("zh-Hans", false);
    }
    void TearDown() override {
        // The offline test leaves its override in place, so the network is put back here for
        // whatever runs next. The driver goes before the base class takes down what it was
        // driving.
        Reachability::setOverride(ReachabilityState::viaWifi());
        driver_.reset();
        DelegateTest::TearDown();
    }

    // The screen pushed over a plain screen of its own window, as registration pushes it.
    void openAsPicker() {
        driver_ = std::make_unique<UiDriver>();
        opener_ = std::make_shared<ViewViewController>();
        navigation_ = myNavigationController::withRoot(opener_);
        driver_->show(navigation_);
        spy_ = std::make_shared<SpySchoolDelegate>();
        screen_ = std::make_shared<MVTSearchSchoolViewController>();
        // Mode and delegate are set before the push, so the screen has both when it first appears.
        screen_->setIsRegistering(true);
        screen_->setDelegate(spy_);
        navigation_->pushViewController(screen_, false);
        driver_->settle();
    }

    // Picks the searches out of all recorded requests, so the sign-in and join requests of the
    // join tests do not disturb the counts.
    std::vector<sample_service::RecordedRequest> searches() {
        std::vector<sample_service::RecordedRequest> found;
        for (const auto& r : service().requests())
            if (r.path == kSearchPath) found.push_back(r);
        return found;
    }
    // The screen shows its progress indicator while a request is under way, so a hidden one is
    // taken as the sign that the reply was handled.
    bool waiting() {
        auto hud = ProgressHUD::HUDForView(screen_->view());
        return hud && hud->isShowing();
    }
    // Waits until a search sent after `before` searches has been answered.
    bool waitForReply(size_t before) {
        // Both conditions are needed. A new request alone may still be unanswered, and a hidden
        // indicator alone also holds before anything was sent. With `before` at 1, this waits for
        // the second search and then for the indicator to go.
        return pumpUntil([&] { return searches().size() > before && !waiting(); });
    }
    // Types the text and presses the search key; waits for the reply to be shown.
    void search(const std::string& text) {
        auto field = screen_->searchField();
        field->becomeFirstResponder();
        field->setText(text);
        // Counted before the key is pressed; a count taken later could include the new search and
        // the wait would never end well. A failed ASSERT in these helpers leaves only the helper,
        // and the test goes on.
        const size_t before = searches().size();
        screen_->textFieldShouldReturn(*field);
        ASSERT_TRUE(waitForReply(before));
        driver_->settle();
    }
    // Scrolls the list to its end, where the footer is.
    void scrollToFooter() {
        auto table = screen_->searchTable();
        // The content height must be current before the offset is worked out. A list of 900 in a
        // table of 500 scrolls to 400; one of 300 would give -200, which max() turns into 0.
        table->layoutIfNeeded();
        table->setContentOffset({0, std::max(0.0, table->contentSize().height - table->bounds().height())});
        driver_->pump();
    }
    void tapMore() {
        const size_t before = searches().size();
        scrollToFooter();
        ASSERT_TRUE(driver_->tap(screen_->moreBtn()));
        ASSERT_TRUE(waitForReply(before));
        driver_->settle();
    }
    std::string footer() const { return screen_->moreBtn()->currentTitle(); }
    bool footerEnabled() const { return screen_->moreBtn()->isEnabled(); }
    // Taps the row and answers the confirmation with `button` (0 "确定", 1 "取消").
    void chooseRow(int row, long button) {
        auto table = screen_->searchTable();
        // A table has cells only for rows near the visible part, so the row is scrolled into view
        // before its cell is asked for and tapped.
        table->scrollRectToVisible(table->rectForRowAtIndexPath(IndexPath::forRow(row, 0)), false);
        driver_->settle();
        auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(driver_->tap(cell));
        auto alert = driver_->alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->tag(), 10086);
        EXPECT_EQ(alert->title(), "");
        // The name comes from the result list and not from the cell, which ties the tapped row to
        // the school that would be chosen.
        EXPECT_EQ(alert->message(), "确定加入【" + screen_->resultArr().at(row).name + "】？");
        ASSERT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "取消");
        ASSERT_TRUE(driver_->pressAlertButton(button));
        // Only pumped: callers wait themselves for what their button leads to, be it a pop, a
        // request or nothing.
        driver_->pump();
    }

    // In join mode only the driver and the screen are set. The opener, navigation and spy belong
    // to openAsPicker() and stay null there.
    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<ViewViewController> opener_;
    std::shared_ptr<myNavigationController> navigation_;
    std::shared_ptr<SpySchoolDelegate> spy_;
    std::shared_ptr<MVTSearchSchoolViewController> screen_;
};

TEST_F(SchoolSearchTest, OpensWithAHiddenTableAndFocusesTheFieldAfterAMoment) {
    openAsPicker();
    EXPECT_EQ(screen_->title(), "加入学校");
    EXPECT_TRUE(screen_->searchTable()->isHidden());
    // Before the first search the footer has no text and cannot be tapped, so no next page can be
    // asked for without a query.
    EXPECT_FALSE(screen_->moreBtn()->isEnabled());
    EXPECT_EQ(footer(), "");
    EXPECT_EQ(screen_->searchField()->placeholder(), "输入文字（支持模糊查询）");
    EXPECT_NE(driver_->byText("注:请输入学校名称或首字母支持模糊查询。"), nullptr);
    EXPECT_EQ(searches().size(), 0u);
    // settle() moved the clock by a second: the field has the keyboard.
    EXPECT_TRUE(screen_->searchField()->isFirstResponder());
}

TEST_F(SchoolSearchTest, PagesOfTwentyFollowOneAnotherThroughTheFooter) {
    openAsPicker();
    search("实验");
    auto first = searches().back();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.formValue("query"), "实验");
    EXPECT_EQ(first.formValue("pageNum"), "1");
    EXPECT_EQ(first.formValue("limit"), "20");
    EXPECT_FALSE(screen_->searchTable()->isHidden());
    EXPECT_EQ(screen_->resultArr().size(), 20u);
    EXPECT_EQ(screen_->searchTable()->numberOfRowsInSection(0), 20);
    EXPECT_EQ(footer(), "点击加载更多");
    EXPECT_TRUE(footerEnabled());
    // nowPage() is the page the next request will ask for, not the one on show: with page 1 loaded
    // it is 2.
    EXPECT_EQ(screen_->nowPage(), 2);

    tapMore();
    EXPECT_EQ(searches().back().formValue("pageNum"), "2");
    EXPECT_EQ(searches().back().formValue("query"), "实验");
    // The sample service knows 23 schools with "实验" in their names.
    ASSERT_EQ(screen_->resultArr().size(), 23u);
    EXPECT_EQ(screen_->resultArr().at(0).name, "青禾实验小学");
    // Row 20 is the first of page two, so the new page was added behind the 20 rows already there.
    // The page brought 3 rows, fewer than the limit of 20, which is how the footer knows that the
    // end is reached.
    EXPECT_EQ(screen_->resultArr().at(20).name, "银杏实验小学");
    EXPECT_EQ(footer(), "已加载全部");
    EXPECT_FALSE(footerEnabled());
    // A disabled footer sends nothing.
    const size_t sent = searches().size();
    scrollToFooter();
    // The tap's own outcome is left open; what counts is that the number of searches stays the
    // same.
    driver_->tap(screen_->moreBtn());
    driver_->settle();
    EXPECT_EQ(searches().size(), sent);
}

TEST_F(SchoolSearchTest, TheFooterTellsNothingFoundOnlyWhenTheSearchFoundNothingAtAll) {
    openAsPicker();
    // Initials find schools as well; no school matches "zzz".
    search("zzz");
    EXPECT_EQ(footer(), "没有相关内容");
    EXPECT_FALSE(footerEnabled());
    EXPECT_FALSE(screen_->searchTable()->isHidden());
    EXPECT_EQ(screen_->searchTable()->numberOfRowsInSection(0), 0);

    // 20 found, then an empty page: everything was loaded.
    service().route("POST", "services/norvo/school/search", [](const sample_service::RecordedRequest& request) {
        // Page one is full, so the footer has to offer another page although none has rows. The
        // empty page that follows is a success that ends the list: \"nothing found\" would be
        // wrong with 20 rows on show, and nowPage() still moves on to 3.
        return Reply::json(request.formValue("pageNum") == "1" ? schools(20, 100) : Json::array());
    });
    search("任意");
    EXPECT_EQ(footer(), "点击加载更多");
    tapMore();
    EXPECT_EQ(footer(), "已加载全部");
    EXPECT_FALSE(footerEnabled());
    EXPECT_EQ(screen_->resultArr().size(), 20u);
    EXPECT_EQ(screen_->nowPage(), 3);
}

TEST_F(SchoolSearchTest, TheSearchKeyStartsAgainAtPageOneAndAnEmptyFieldIsSearchedToo) {
    openAsPicker();
    search("实验");
    tapMore();
    // Two pages are loaded at this point, so the next page would be 3. The search key goes back to
    // 1 and replaces the list: 20 rows remain, not 43.
    search("");
    EXPECT_EQ(searches().back().formValue("query"), "");
    EXPECT_EQ(searches().back().formValue("pageNum"), "1");
    EXPECT_EQ(screen_->resultArr().size(), 20u);
    EXPECT_EQ(screen_->nowPage(), 2);
    search("qhsy");
    ASSERT_EQ(screen_->resultArr().size(), 2u);
    EXPECT_EQ(screen_->resultArr().at(1).name, "青禾实验中学");
    EXPECT_EQ(footer(), "已加载全部");
}

TEST_F(SchoolSearchTest, CancelEmptiesFieldAndListAndTheNextSearchStartsAtPageOne) {
    openAsPicker();
    search("实验");
    tapMore();
    // Cancel comes after two pages, so a page number left over from the old search would show in
    // the next request as something other than 1.
    ASSERT_TRUE(driver_->tapText("取消"));
    EXPECT_EQ(screen_->searchField()->text(), "");
    EXPECT_TRUE(screen_->resultArr().empty());
    EXPECT_TRUE(screen_->searchTable()->isHidden());
    EXPECT_FALSE(screen_->searchField()->isFirstResponder());
    search("东城");
    EXPECT_EQ(searches().back().formValue("pageNum"), "1");
    EXPECT_EQ(screen_->resultArr().size(), 2u);
}

TEST_F(SchoolSearchTest, AFailedPageIsAskedForAgainByTheFooter) {
    openAsPicker();
    search("实验");
    // Set after page one was loaded, so just the second page fails.
    service().setReply("POST", "services/norvo/school/search", Reply::json({{"error", "busy"}}, 500));
    scrollToFooter();
    ASSERT_TRUE(driver_->tap(screen_->moreBtn()));
    // One search was sent by search() above, so this waits for the second, failing one.
    ASSERT_TRUE(waitForReply(1));
    driver_->settle();
    // A failure leaves page number, rows and footer as they were, and that is what makes the same
    // tap a retry.
    EXPECT_EQ(screen_->nowPage(), 2);
    EXPECT_EQ(screen_->resultArr().size(), 20u);
    EXPECT_EQ(footer(), "点击加载更多");

    // With the prepared reply gone the sample data answers again, and the retried page 2 brings
    // the missing 3 schools to make 23.
    service().clearReplies();
    tapMore();
    EXPECT_EQ(searches().back().formValue("pageNum"), "2");
    EXPECT_EQ(screen_->resultArr().size(), 23u);
}

// A reply that is no list of schools proves nothing was found no more than a failure does:
// nothing is listed or said, and the same page is asked for again.
TEST_F(SchoolSearchTest, AReplyThatIsNoListOfSchoolsIsAFailureNotAnEmptySearch) {
    openAsPicker();
    const std::pair<const char*, Reply> replies[] = {
        {"a refusal", Reply::json({{"success", false}, {"message", "系统繁忙"}})},
        {"an object", Reply::json(Json::object())},
        {"a text", Reply::json("实验")},
        {"null", Reply::json(nullptr)},
        {"no body", Reply::text("")},
        {"rows none of which names a school", Reply::json(Json::array({{{"id", 5}, {"name", nullptr}}, Json::object()}))},
    };
    // One screen goes through all the replies, so a page number moved or a row kept by one of them
    // would also show in the rounds after it.
    for (const auto& [what, reply] : replies) {
        SCOPED_TRACE(what);
        service().setReply("POST", "services/norvo/school/search", reply);
        search("实验");
        EXPECT_EQ(screen_->nowPage(), 1);
        EXPECT_TRUE(screen_->resultArr().empty());
        EXPECT_TRUE(screen_->searchTable()->isHidden());
        // Saying that nothing was found would be a statement about the schools, and none of these
        // replies supports it. Only a real empty list does.
        EXPECT_NE(footer(), "没有相关内容");
    }
    service().clearReplies();
    search("实验");
    EXPECT_EQ(searches().back().formValue("pageNum"), "1");
    EXPECT_EQ(screen_->resultArr().size(), 20u);
    EXPECT_EQ(footer(), "点击加载更多");
}

TEST_F(SchoolSearchTest, OfflineTheSearchShowsTheBannerAndSendsNothing) {
    openAsPicker();
    Reachability::setOverride(ReachabilityState::offline());
    screen_->searchField()->setText("实验");
    // search() cannot be used here: it waits for a new request to be answered, and offline none is
    // sent.
    screen_->textFieldShouldReturn(*screen_->searchField());
    // Read at once, before settle() moves the clock.
    EXPECT_EQ(bannerText(), localized("没有网络,请检查网络连接"));
    driver_->settle();
    EXPECT_TRUE(searches().empty());
    EXPECT_TRUE(screen_->searchTable()->isHidden());
}

TEST_F(SchoolSearchTest, PickerModeHandsTheChosenSchoolBackAndSendsNothing) {
    openAsPicker();
    search("东城");
    // Counts every request and not just the searches, since a join would go to a different path.
    const size_t sent = service().requestCount();

    chooseRow(1, 1);  // "取消" keeps the screen.
    EXPECT_TRUE(spy_->chosen.empty());
    EXPECT_EQ(navigation_->topViewController(), screen_);

    chooseRow(1, 0);
    ASSERT_EQ(spy_->chosen.size(), 1u);
    // The raw JSON of the chosen row is compared, so the school has to come back with exactly the
    // fields the service gave it.
    EXPECT_EQ(spy_->chosen[0].raw, Json({{"id", "25"}, {"name", "东城第一中学"}}));
    driver_->settle();
    EXPECT_EQ(navigation_->topViewController(), opener_);
    EXPECT_EQ(service().requestCount(), sent);
}

// A row without a name shows nothing to choose a school by: it is no school, whatever id it
// names. A school without an id is one.
TEST_F(SchoolSearchTest, SchoolsOfAnotherShapeShowNoNullAndHandNoNullBack) {
    openAsPicker();
    // Six rows, of which two are schools. The null name, the bare text, the empty object and the
    // name \"(null)\" drop out. The number 2024 is kept as the text \"2024\", and the school with
    // a null id is kept because it has a name.
    service().setReply("POST", "services/norvo/school/search",
                       Reply::json(Json::array({{{"id", 5}, {"name", nullptr}}, {{"id", 6}, {"name", 2024}}, "青禾小学",
                                                {{"id", nullptr}, {"name", "无编号学校"}}, Json::object(),
                                                {{"id", "8"}, {"name", "(null)"}}})));
    search("学校");
    ASSERT_EQ(screen_->resultArr().size(), 2u);
    // What each row shows, as the cell's name label has it.
    auto table = screen_->searchTable();
    std::vector<std::string> shown;
    for (int row = 0; row < 2; ++row) {
        auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        // All labels of the cell are collected, so a further label with some leftover text would
        // make the comparison fail.
        for (const auto& view : cell->contentView()->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(view)) shown.push_back(label->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"2024", "无编号学校"}));
    // Cancelled, but chooseRow() has by then checked that the question names the school as
    // \"2024\".
    chooseRow(0, 1);
    // The school without an id is handed back without one.
    chooseRow(1, 0);
    ASSERT_EQ(spy_->chosen.size(), 1u);
    EXPECT_EQ(spy_->chosen[0].id, "");
    EXPECT_EQ(spy_->chosen[0].name, "无编号学校");
}

// A school a later page lists again (its id listed) stays in its row with the later values;
// schools without an id are each a school of their own, the same name on two pages too.
TEST_F(SchoolSearchTest, ASchoolListedAgainStaysInItsRowAndSchoolsWithoutAnIdStayApart) {
    openAsPicker();
    service().route("POST", "services/norvo/school/search", [](const sample_service::RecordedRequest& request) {
        if (request.formValue("pageNum") == "1") {
            // 19 schools with the ids 1 to 19 and one without an id make a full page of 20, so the
            // footer offers the second page.
            Json page = schools(19, 1);
            page.push_back({{"name", "无编号学校"}});
            return Reply::json(page);
        }
        return Reply::json(Json::array({{{"id", "3"}, {"name", "学校3新址"}},
                                        {{"name", "无编号学校"}},
                                        {{"id", "30"}, {"name", "学校30"}}}));
    });
    search("学校");
    ASSERT_EQ(screen_->resultArr().size(), 20u);
    tapMore();
    const auto& found = screen_->resultArr();
    // Page two has three rows, but id 3 is already listed, so 20 grows by two. Ids start at 1,
    // which puts school 3 at index 2, where it now carries its later name.
    ASSERT_EQ(found.size(), 22u);
    EXPECT_EQ(found[2].raw, Json({{"id", "3"}, {"name", "学校3新址"}}));
    EXPECT_EQ(found[19].name, "无编号学校");
    // The same name again without an id: there is nothing to match it by, so it gets a row of its
    // own.
    EXPECT_EQ(found[20].name, "无编号学校");
    EXPECT_EQ(found[21].id, "30");
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const School& school) { return school.id == "3"; }), 1);
    EXPECT_EQ(screen_->searchTable()->numberOfRowsInSection(0), 22);
    EXPECT_EQ(footer(), "已加载全部");
}

TEST_F(SchoolSearchTest, AFullPageWithARowThatIsNoSchoolStillOffersTheNextPage) {
    openAsPicker();
    Json page = schools(19, 1);
    // The reply has 20 rows but only 19 schools. Whether a page is full is judged by the rows
    // sent; going by the 19 kept would end the list too early.
    page.push_back("青禾小学");
    service().setReply("POST", "services/norvo/school/search", Reply::json(page));
    search("学校");
    EXPECT_EQ(screen_->resultArr().size(), 19u);
    EXPECT_EQ(footer(), "点击加载更多");
    EXPECT_TRUE(footerEnabled());
    EXPECT_EQ(screen_->nowPage(), 2);
}

// The search is the account store's: a page answered after the screen was left changes
// nothing and shows nothing.
TEST_F(SchoolSearchTest, APageAnsweredAfterTheScreenWasLeftShowsNothing) {
    openAsPicker();
    Reply late = Reply::json(Json::array({{{"id", 5}, {"name", "青禾小学"}}}));
    // The hold keeps the reply back until the test lets it go, so the order is certain: request
    // sent, screen left, reply told.
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("POST", "services/norvo/school/search", late);
    screen_->searchField()->setText("青禾");
    screen_->textFieldShouldReturn(*screen_->searchField());
    // The request must have reached the service before the screen is popped, or there would be no
    // late reply to test.
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == 1; }));
    navigation_->popViewController(false);
    // The fixture still owns the popped screen, so the reply finds a living object that could
    // react to it. The wait is handed over as a lambda because pumpUntil is the fixture's own.
    ASSERT_TRUE(testing_support::letGoUntilEarlierRepliesTold(screen_, *driver_, *late.hold,
                                                              [this](const auto& c) { return pumpUntil(c); }));
    EXPECT_EQ(navigation_->topViewController(), opener_);
    EXPECT_EQ(driver_->alert(), nullptr);
    EXPECT_TRUE(spy_->chosen.empty());
}

// Join mode: the newcomer (a student without a school) signs in, lands on the join screen
// and opens the search from there.
class SchoolJoinTest : public SchoolSearchTest {
protected:
    void signInNewcomerAndOpenSearch(const std::string& classIds = "") {
        launch();
        driver_ = std::make_unique<UiDriver>(app->window());
        app->login("newcomer", "newcomer123", false);
        // Signing in takes several turns of the run loop. The newcomer has no school, so it ends
        // on the join screen, and the search is pushed only once that screen is on top.
        ASSERT_TRUE(pumpUntil([&] {
            auto nav = std::dynamic_pointer_cast<NavigationController>(root());
            return nav && std::dynamic_pointer_cast<MVTInterClassViewController>(nav->topViewController());
        }));
        driver_->settle();
        // Set after the sign-in and before the join, so a test can see whether a class already in
        // the account is saved along with the school.
        if (!classIds.empty()) MVTAccount::sharedInstance().setClassId(classIds);
        auto nav = std::dynamic_pointer_cast<NavigationController>(root());
        screen_ = std::make_shared<MVTSearchSchoolViewController>();
        screen_->setIsLogining(true);
        nav->pushViewController(screen_, false);
        driver_->settle();
    }
    // Reads the table on every call, so it shows what was really stored and not what the account
    // holds in memory.
    static Json savedUser() { return MVTtirraDataBase::selectSaveUserTableData(); }
};

TEST_F(SchoolJoinTest, ASuccessfulJoinStoresTheSchoolAndContinuesTheSignIn) {
    signInNewcomerAndOpenSearch("31");
    search("西城");
    ASSERT_EQ(screen_->resultArr().size(), 1u);
    chooseRow(0, 0);
    // The tab bar shows that the sign-in went on. The join path holds the user id 2002 and the
    // school id 4.
    ASSERT_TRUE(waitForTabBar());
    const auto join = service().lastRequest("/services/norvo/2002/join/school/4");
    ASSERT_TRUE(join.has_value());
    EXPECT_EQ(join->method, "GET");

    MVTAccount& account = MVTAccount::sharedInstance();
    EXPECT_EQ(account.schoolId(), "4");
    EXPECT_EQ(account.classId(), "31");
    // Account and saved row are checked apart, since one could be updated without the other. Name
    // and password must be in the row as well.
    const Json row = savedUser();
    EXPECT_EQ(textOf(row, "schoolId"), "4");
    EXPECT_EQ(textOf(row, "classId"), "31");
    EXPECT_EQ(textOf(row, "userName"), "newcomer");
    EXPECT_EQ(textOf(row, "userPassword"), "newcomer123");
    EXPECT_EQ(textOf(row, "userId"), "2002");
    // The service keeps it: a later sign-in finds the school.
    EXPECT_EQ(service().data().userWithId("2002")->value("schoolId", ""), "4");
}

TEST_F(SchoolJoinTest, ASchoolThatApprovesFirstSignsOutAfterItsAlert) {
    signInNewcomerAndOpenSearch();
    search("明德");
    chooseRow(0, 0);
    // The tag tells this alert from the confirmation that chooseRow() has just answered, which is
    // tagged 10086.
    ASSERT_TRUE(pumpUntil([&] { return driver_->alert() && driver_->alert()->tag() == 5337; }));
    auto alert = driver_->alert();
    EXPECT_EQ(alert->title(), "加入的学校正在审核");
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    // An unset school and an empty one count as the same here: neither is a school.
    EXPECT_EQ(MVTAccount::sharedInstance().schoolId().value_or(""), "");

    driver_->pressAlertButton(0);
    // The sign-out follows the button with a delay. After 0.5 s the login screen is not there yet,
    // after 0.7 s in all it is, so the delay lies between the two.
    driver_->advance(0.5);
    EXPECT_EQ(rootAs<MVTLoginViewController>(), nullptr);
    driver_->advance(0.2);
    auto login = rootAs<MVTLoginViewController>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->jidField()->text(), "");
    EXPECT_EQ(service().data().userWithId("2002")->value("schoolId", ""), "");
}

TEST_F(SchoolJoinTest, AReplyWithNeitherApprovalNorSuccessIsToldAndChangesNothing) {
    struct Case {
        Json reply;
        std::string message;
    };
    // Each reply comes with the text the user should see. A usable \"msg\" is shown, else
    // \"message\", and with neither the general text. Only a success of 1 joins, so 2 fails just
    // as 0 does.
    const Case cases[] = {
        {{{"success", 0}, {"msg", "该学校已停止加入"}}, "该学校已停止加入"},
        {{{"success", 0}, {"message", "学校不存在"}}, "学校不存在"},
        {{{"success", 2}}, "加入学校失败,请重试"},  // this route joins on 1 alone
        {Json::object(), "加入学校失败,请重试"},
        {{{"approve", "0"}, {"success", "0"}}, "加入学校失败,请重试"},
        // A reason of another shape: a null "msg" gives way to "message", a number is its text.
        {{{"success", 0}, {"msg", nullptr}, {"message", "学校不存在"}}, "学校不存在"},
        {{{"success", 0}, {"msg", "<null>"}}, "加入学校失败,请重试"},
        {{{"success", 0}, {"msg", 409}}, "409"},
    };
    signInNewcomerAndOpenSearch();
    search("西城");
    // One sign-in serves all cases. That works because each failed join leaves the search screen
    // and its result in place, so the same row can be chosen again with the next reply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        service().setReply("GET", "services/norvo/2002/join/school/4", Reply::json(c.reply));
        chooseRow(0, 0);
        ASSERT_TRUE(pumpUntil([&] { return driver_->alert() != nullptr; }));
        EXPECT_EQ(driver_->alert()->message(), c.message);
        // Closed before the next round, where an alert left open would be taken for the answer to
        // the new request.
        driver_->pressAlertButton(0);
        driver_->settle();
        EXPECT_EQ(MVTAccount::sharedInstance().schoolId().value_or(""), "");
        EXPECT_EQ(textOf(savedUser(), "schoolId"), "");
        EXPECT_EQ(std::dynamic_pointer_cast<NavigationController>(root())->topViewController(), screen_);
    }
}

TEST_F(SchoolJoinTest, AJoinThatGetsNoReplyOnlyHidesTheIndicator) {
    signInNewcomerAndOpenSearch();
    search("西城");
    service().setReply("GET", "services/norvo/2002/join/school/4", Reply::json({{"error", "x"}}, 500));
    chooseRow(0, 0);
    ASSERT_TRUE(pumpUntil([&] {
        // The indicator went up before the request left, and is gone once it is answered.
        auto hud = ProgressHUD::HUDForView(screen_->view());
        return service().lastRequest("/services/norvo/2002/join/school/4").has_value() && !(hud && hud->isShowing());
    }));
    driver_->settle();
    // Unlike a reply that refuses the join, a failed request is not told to the user; the account
    // stays without a school.
    EXPECT_EQ(driver_->alert(), nullptr);
    EXPECT_EQ(MVTAccount::sharedInstance().schoolId().value_or(""), "");
}

}  // namespace
