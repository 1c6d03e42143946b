// Joining a class by choosing its stage, grade and class, against the sample school.
#include "shell/DelegateFixture.h"

#include "EarlierReplies.h"

#include "account/MVTAddToClassBySelectViewController.h"
#include "core/InternationalControl.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"

#include "platform/Reachability.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UiDriver.h"

using namespace platform;
using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// The 1 is the school id that SetUp gives the account.
constexpr const char* kLevelPath = "services/norvo/1/level/list";

// Each test starts with the join screen pushed over a plain opener, so leaving the screen can be
// seen as the opener being on top again. The tests tap rows and picker lines through the driver,
// then compare labels, ids, alerts and banners with the requests the sample service has counted.
// Replies set on the service replace its own answers for one path.
class JoinBySelectTest : public testing_support::DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
        // The expected texts are written in simplified Chinese, so the language has to be fixed
        // before the screen is built.
        InternationalControl::setUserlanguage("zh-Hans", false);
        // The student of the sample school, in class 11.
        MVTAccount& account = MVTAccount::sharedInstance();
        account.setUserId("2001");
        account.setRole("student");
        account.setSchoolId("1");
        // Being in class 11 only leaves class 12 free to be applied for in the tests below.
        account.setClassId("11");
        driver_ = std::make_unique<UiDriver>();
        opener_ = std::make_shared<ViewViewController>();
        navigation_ = myNavigationController::withRoot(opener_);
        driver_->show(navigation_);
        screen_ = std::make_shared<MVTAddToClassBySelectViewController>();
        navigation_->pushViewController(screen_, false);
        driver_->settle();
    }
    void TearDown() override {
        // The offline test overrides the network state. Putting it back here, not in that test,
        // keeps later tests online even when an assertion ends it early.
        Reachability::setOverride(ReachabilityState::viaWifi());
        driver_.reset();
        DelegateTest::TearDown();
    }

    std::string level() const { return screen_->lvlLabel()->text(); }
    std::string grade() const { return screen_->gradeLabel()->text(); }
    std::string klass() const { return screen_->classLabel()->text(); }
    // Counts by the end of the path, so "/1/level/list" matches whatever comes before it. The
    // length is compared first, because compare would throw for a start position beyond the end of
    // a shorter path.
    size_t requestsTo(const std::string& suffix) {
        size_t n = 0;
        for (const auto& r : service().requests())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }
    // Taps a row where its value label shows, as a finger would (the row's transparent
    // button over the label takes the touch).
    void tapRow(const std::shared_ptr<Label>& label) { ASSERT_TRUE(driver_->tapPoint(driver_->centerOf(*label))); }
    // ... and waits for the list the tap loads.
    void tapAndWait(const std::shared_ptr<Label>& label, const std::string& kind) {
        // Counted before the tap, so that a request from an earlier step can't satisfy the wait.
        const size_t before = service().requestCount();
        tapRow(label);
        // Waits for three things: a new request, the picker switched to this kind of list, and the
        // waiting indicator gone. It suits only taps that load a list. A tap on the stage row once
        // its list is kept sends nothing and would wait in vain, so those tests use tapRow.
        ASSERT_TRUE(pumpUntil([&] {
            auto hud = ProgressHUD::HUDForView(screen_->view());
            return service().requestCount() > before && screen_->currentSelect() == kind && (!hud || !hud->isShowing());
        }));
        // Lets the waiting indicator fade out; until then it takes the screen's touches.
        driver_->settle();
    }
    void pick(int row) {
        screen_->typePicker()->userSelectRow(row);
        driver_->pump();
    }
    // Stage 小学, grade 三年级, class 三年级二班 of the sample school.
    void chooseSampleClass12() {
        // A list that arrives takes its first row by itself, so the stage needs no pick. Grade and
        // class do: row 2 is the third grade, with id 103, and row 1 is the second class, with id
        // 12.
        tapAndWait(screen_->lvlLabel(), "level");
        tapAndWait(screen_->gradeLabel(), "grade");
        pick(2);
        tapAndWait(screen_->classLabel(), "class");
        pick(1);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(screen_->classId(), "12");
    }
    // Gives an empty text when no alert is up, so a comparison fails instead of reading through a
    // null pointer.
    std::string alertMessage() const {
        auto alert = driver_->alert();
        return alert ? alert->message() : std::string();
    }
    bool waitForAlert() {
        return pumpUntil([&] { return driver_->alert() != nullptr; });
    }

    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<ViewViewController> opener_;
    std::shared_ptr<myNavigationController> navigation_;
    std::shared_ptr<MVTAddToClassBySelectViewController> screen_;
};

TEST_F(JoinBySelectTest, OpensOnPlaceholdersAndSendsNothingUntilTheStageRowIsTapped) {
    EXPECT_EQ(level(), "点击选择学段");
    EXPECT_EQ(grade(), "点击选择年级");
    EXPECT_EQ(klass(), "点击选择班级");
    EXPECT_EQ(screen_->title(), "加入班级");
    // The picker exists from the start but belongs to no view until a list is shown.
    EXPECT_EQ(screen_->typePicker()->superview(), nullptr);
    EXPECT_EQ(service().requestCount(), 0u);
    const auto& events = StatisticsKit::shared().pageEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::make_pair(std::string("begin"), std::string("加入班级")));
}

TEST_F(JoinBySelectTest, TheStageListTakesItsFirstStageAtOnceAndIsKeptForTheNextTap) {
    tapAndWait(screen_->lvlLabel(), "level");
    EXPECT_EQ(level(), "小学");
    EXPECT_EQ(screen_->levelId(), "1");
    EXPECT_EQ(screen_->typePicker()->superview(), screen_->view());
    EXPECT_EQ(screen_->typePicker()->frame(), Rect(0, 200, 320, 218));
    EXPECT_EQ(requestsTo("/1/level/list"), 1u);
    ASSERT_EQ(screen_->typePicker()->numberOfRowsInComponent(0), 2);

    // Moves off the first stage, so that finding 小学 again after the next tap shows the kept list
    // starting over at its first row instead of keeping the last choice.
    pick(1);
    EXPECT_EQ(level(), "初中");
    tapRow(screen_->lvlLabel());
    driver_->settle();
    // The kept stages are shown again without a request, and the first one is taken.
    EXPECT_EQ(requestsTo("/1/level/list"), 1u);
    EXPECT_EQ(level(), "小学");
    EXPECT_EQ(screen_->levelId(), "1");
}

TEST_F(JoinBySelectTest, AChoiceOnAHigherLevelResetsTheLevelsBelowItAndTheSameChoiceKeepsThem) {
    chooseSampleClass12();
    EXPECT_EQ(level(), "小学");
    EXPECT_EQ(grade(), "三年级");
    EXPECT_EQ(klass(), "三年级二班");
    EXPECT_EQ(screen_->gradeId(), "103");
    // The path carries the stage id and then the grade id, 1 and 103, without the school id that
    // the stage and grade lists carry.
    EXPECT_EQ(service().lastRequest("/services/norvo/1/103/class/list").has_value(), true);

    // The same stage again (the kept list takes its first row, 小学) leaves grade and class.
    tapRow(screen_->lvlLabel());
    driver_->settle();
    EXPECT_EQ(grade(), "三年级");
    EXPECT_EQ(klass(), "三年级二班");
    EXPECT_EQ(screen_->classId(), "12");

    // A new grade clears the class only.
    tapAndWait(screen_->gradeLabel(), "grade");
    EXPECT_EQ(grade(), "一年级");
    EXPECT_EQ(screen_->gradeId(), "101");
    EXPECT_EQ(klass(), "点击选择班级");
    EXPECT_EQ(screen_->classId(), "");
    EXPECT_EQ(level(), "小学");

    // A new stage clears grade and class.
    tapRow(screen_->lvlLabel());
    driver_->settle();
    // The tap alone takes 小学 again, which changes nothing; it is this pick of the other stage that
    // clears the two lower rows.
    pick(1);
    EXPECT_EQ(level(), "初中");
    EXPECT_EQ(screen_->levelId(), "2");
    EXPECT_EQ(grade(), "点击选择年级");
    EXPECT_EQ(klass(), "点击选择班级");
    EXPECT_EQ(screen_->gradeId(), "");
    EXPECT_EQ(screen_->classId(), "");
}

TEST_F(JoinBySelectTest, LowerRowsAskForTheMissingLevelFirstAndSendNothing) {
    tapRow(screen_->gradeLabel());
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(driver_->alert()->title(), "提示");
    EXPECT_EQ(alertMessage(), "点击选择学段");
    driver_->pressAlertButton(0);
    // The class row also asks for the stage first, though its grade is missing as well: the
    // highest missing level is the one named.
    tapRow(screen_->classLabel());
    EXPECT_EQ(alertMessage(), "点击选择学段");
    driver_->pressAlertButton(0);
    EXPECT_EQ(service().requestCount(), 0u);

    // Loading the stages also chooses the first one, so the class row now has only the grade to
    // ask for.
    tapAndWait(screen_->lvlLabel(), "level");
    tapRow(screen_->classLabel());
    EXPECT_EQ(alertMessage(), "点击选择年级");
    driver_->pressAlertButton(0);
    EXPECT_EQ(requestsTo("/class/list"), 0u);
}

TEST_F(JoinBySelectTest, AnEmptyGradeListLeavesThePlaceholderAndTheJoinIsRefusedAsIncomplete) {
    // In this path the first 1 is the school and the second the stage that the next tap takes by
    // itself.
    service().setReply("GET", "services/norvo/1/1/grade/list", Reply::json(Json::array()));
    tapAndWait(screen_->lvlLabel(), "level");
    tapAndWait(screen_->gradeLabel(), "grade");
    EXPECT_EQ(grade(), "点击选择年级");
    // An empty list is still a good answer: the picker switches to it and has no rows. A failed
    // list, in the next test, leaves the old rows in place.
    EXPECT_EQ(screen_->typePicker()->numberOfRowsInComponent(0), 0);
    screen_->addToClass();
    EXPECT_EQ(alertMessage(), "信息不完整,无法提交");
    // With no class chosen the id is empty, so a join sent by mistake would have a path ending
    // right after "classid/", which is what this suffix matches.
    EXPECT_EQ(requestsTo("/join/classid/"), 0u);
}

TEST_F(JoinBySelectTest, AFailedListKeepsThePickerRowsAndTheLabels) {
    tapAndWait(screen_->lvlLabel(), "level");
    service().setReply("GET", "services/norvo/1/1/grade/list", Reply::json({{"error", "busy"}}, 500));
    tapRow(screen_->gradeLabel());
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessage(), "数据请求失败,请重试");
    driver_->pressAlertButton(0);
    EXPECT_EQ(level(), "小学");
    EXPECT_EQ(grade(), "点击选择年级");
    // These are the two stages from before, as the failed grade list did not replace them.
    ASSERT_EQ(screen_->typePicker()->numberOfRowsInComponent(0), 2);
    // The rows still read as stages: picking one takes a stage, not a grade.
    EXPECT_EQ(screen_->currentSelect(), "level");
    EXPECT_EQ(screen_->titleForRow(*screen_->typePicker(), 1, 0), "初中");
    pick(1);
    EXPECT_EQ(level(), "初中");
    EXPECT_EQ(grade(), "点击选择年级");
}

TEST_F(JoinBySelectTest, NamesOfAnotherShapeShowNoNullAndRowsThatAreNoRowsAreLeftOut) {
    service().setReply("GET", kLevelPath,
                       Reply::json(Json::array({{{"id", 1}, {"levelName", nullptr}}, {{"id", 2}, {"levelName", 12}},
                                                "小学", {{"id", 3}}, {{"id", 4}, {"levelName", "<null>"}}, 7})));
    tapAndWait(screen_->lvlLabel(), "level");
    auto picker = screen_->typePicker();
    // Six entries come and four stay: the bare text and the bare number 7 are no objects and are
    // dropped. Objects with an unusable name keep their row, so row numbers still match the ids 1
    // to 4.
    ASSERT_EQ(picker->numberOfRowsInComponent(0), 4);
    const std::vector<std::string> titles = {screen_->titleForRow(*picker, 0, 0), screen_->titleForRow(*picker, 1, 0),
                                             screen_->titleForRow(*picker, 2, 0), screen_->titleForRow(*picker, 3, 0)};
    EXPECT_EQ(titles, (std::vector<std::string>{"", "12", "", ""}));
    // The first row is taken although its name is empty, so the label goes blank while the id is
    // set to 1.
    EXPECT_EQ(level(), "");
    EXPECT_EQ(screen_->levelId(), "1");
    pick(1);
    EXPECT_EQ(level(), "12");
    EXPECT_EQ(screen_->levelId(), "2");
    // A grade without an id asks for no classes: told as a failed list.
    service().setReply("GET", "services/norvo/1/2/grade/list",
                       Reply::json(Json::array({{{"id", nullptr}, {"gradeName", "一年级"}}})));
    tapAndWait(screen_->gradeLabel(), "grade");
    EXPECT_EQ(grade(), "一年级");
    EXPECT_EQ(screen_->gradeId(), "");
    const size_t before = service().requestCount();
    tapRow(screen_->classLabel());
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessage(), "数据请求失败,请重试");
    EXPECT_EQ(service().requestCount(), before);
}

// The lists are read by the account store: a list answered after the screen was left
// shows nothing and changes nothing.
TEST_F(JoinBySelectTest, AListAnsweredAfterTheScreenWasLeftShowsNothing) {
    // A good list and an error page are both tried, since either could touch the screen late: one
    // by filling labels, the other by raising an alert.
    for (const Reply& reply : {Reply::json(Json::array({{{"id", 1}, {"levelName", "小学"}}})),
                               Reply::json({{"error", "busy"}}, 500)}) {
        SCOPED_TRACE(reply.body);
        Reply late = reply;
        // Each round gets its own hold, which keeps the reply back until the helper releases it.
        late.hold = std::make_shared<sample_service::Hold>();
        service().setReply("GET", kLevelPath, late);
        const size_t before = requestsTo("/1/level/list");
        tapRow(screen_->lvlLabel());
        // The request must have reached the service before the screen is left; otherwise there
        // would be no late reply to test. The count is relative because the second round asks for
        // the same path again.
        ASSERT_TRUE(pumpUntil([&] { return requestsTo("/1/level/list") == before + 1; }));
        navigation_->popViewController(false);
        // The helper drops screen_, releases the reply and waits until no work is underway. It
        // returns true only if the screen was also freed, so a request that kept the screen alive
        // would fail here.
        ASSERT_TRUE(testing_support::letGoUntilEarlierRepliesTold(screen_, *driver_, *late.hold,
                                                                  [this](const auto& c) { return pumpUntil(c); }));
        EXPECT_EQ(driver_->alert(), nullptr);
        EXPECT_EQ(navigation_->topViewController(), opener_);
        // The helper left screen_ null, so the next round needs a new screen, which also has no
        // stages kept and asks for them again.
        screen_ = std::make_shared<MVTAddToClassBySelectViewController>();
        navigation_->pushViewController(screen_, false);
        driver_->settle();
    }
}

// Cut to 32 bits, the stage id 98765432109 would become 4276151597 and the paths set below would
// not be asked for. Each list has a single row, which is taken on arrival, so no pick is needed.
TEST_F(JoinBySelectTest, IdsBeyondThirtyTwoBitsTravelWithAllTheirDigits) {
    service().setReply("GET", kLevelPath, Reply::json(Json::array({{{"id", 98765432109LL}, {"levelName", "高中"}}})));
    service().setReply("GET", "services/norvo/1/98765432109/grade/list",
                       Reply::json(Json::array({{{"id", 12345678901LL}, {"gradeName", "高一"}}})));
    service().setReply("GET", "services/norvo/98765432109/12345678901/class/list",
                       Reply::json(Json::array({{{"id", 10000000001LL}, {"className", "高一一班"}}})));
    service().setReply("GET", "services/norvo/2001/join/classid/10000000001", Reply::text("true"));
    tapAndWait(screen_->lvlLabel(), "level");
    EXPECT_EQ(screen_->levelId(), "98765432109");
    tapAndWait(screen_->gradeLabel(), "grade");
    tapAndWait(screen_->classLabel(), "class");
    EXPECT_EQ(screen_->classId(), "10000000001");
    screen_->addToClass();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(requestsTo("/2001/join/classid/10000000001"), 1u);
}

// Only the bare word true counts as yes. The quoted word, a trailing line break, the number 1, an
// empty body and an object with success 1 are all told as a failure. Both answers end the same
// way: an alert whose button leads back to the opener.
TEST_F(JoinBySelectTest, OnlyAReplyThatSaysYesFilesTheApplicationAndEitherAnswerReturnsToTheJoinScreen) {
    struct Case {
        std::string reply;
        std::string message;
    };
    // The reply is read as the app reads every yes or no of the service.
    const Case cases[] = {
        {"true", "加入班级申请发送成功,请等待管理员审批"},
        {"\"true\"", "加入班级失败,请重试"},
        {"true\n", "加入班级失败,请重试"},
        {"1", "加入班级失败,请重试"},
        {"false", "加入班级失败,请重试"},
        {"", "加入班级失败,请重试"},
        {"{\"success\":1}", "加入班级失败,请重试"},
    };
    // Takes away the screen SetUp pushed, as every case pushes a new one over the opener.
    navigation_->popViewController(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        service().setReply("GET", "services/norvo/2001/join/classid/12", Reply::text(c.reply));
        screen_ = std::make_shared<MVTAddToClassBySelectViewController>();
        navigation_->pushViewController(screen_, false);
        driver_->settle();
        chooseSampleClass12();
        screen_->addToClass();
        ASSERT_TRUE(waitForAlert());
        auto alert = driver_->alert();
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->tag(), 888);
        ASSERT_TRUE(driver_->pressAlertButton(0));
        driver_->settle();
        EXPECT_EQ(navigation_->topViewController(), opener_);
        EXPECT_EQ(StatisticsKit::shared().pageEvents().back(),
                  std::make_pair(std::string("end"), std::string("加入班级")));
    }
    // Waiting for approval: the account is as it was.
    EXPECT_EQ(MVTAccount::sharedInstance().classId(), "11");
}

// No reply is set here, so the sample service handles the application itself and its stored user
// can be checked: class 12 is listed as applied for, and the classes stay at 11.
TEST_F(JoinBySelectTest, TheSampleServiceFilesTheApplicationWithoutChangingTheClasses) {
    chooseSampleClass12();
    screen_->addToClass();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessage(), "加入班级申请发送成功,请等待管理员审批");
    const auto request = service().lastRequest("/services/norvo/2001/join/classid/12");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "GET");
    EXPECT_TRUE(request->hasServiceCredentials());
    const auto user = service().data().userWithId("2001");
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->value("classIds", ""), "11");
    EXPECT_EQ(user->value("appliedClassIds", ""), "12");
}

// An error page may come after the service filed the application, and nothing the app can
// read shows applications: the outcome is not known, which is said as such, never as a
// failure to send again; the screen stays, and a second tap sends nothing more.
TEST_F(JoinBySelectTest, AnErrorPageLeavesTheApplicationUnknownAndTheScreen) {
    service().setReply("GET", "services/norvo/2001/join/classid/12", Reply::text("oops", "text/plain", 500));
    chooseSampleClass12();
    screen_->addToClass();
    ASSERT_TRUE(pumpUntil([&] { return !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), localized("暂时无法确认是否已送达,稍后将自动确认"));
    EXPECT_EQ(driver_->alert(), nullptr);
    EXPECT_EQ(navigation_->topViewController(), screen_);
    EXPECT_EQ(requestsTo("/join/classid/12"), 1u);
    // Gives the first banner time to go away, so that the text waited for below can only come from
    // the second attempt.
    driver_->advance(3);
    screen_->addToClass();
    ASSERT_TRUE(pumpUntil([&] { return !bannerText().empty(); }));
    EXPECT_EQ(driver_->alert(), nullptr);
    EXPECT_EQ(requestsTo("/join/classid/12"), 1u) << "an application whose outcome is not known is not sent again";
}

// Ids are compared whole, between commas and without the spaces around them: "7, 12 " contains 12,
// but "112,120" and "1,2" do not. An empty class id is in no list. The table checks the function
// alone, and the rest checks that the join obeys it.
TEST_F(JoinBySelectTest, AClassIsAlreadyJoinedOnlyWhenAWholeIdMatches) {
    struct Case {
        std::string classIds;
        std::string classId;
        bool joined;
    };
    const Case cases[] = {
        {"11,12", "12", true}, {"12", "12", true},     {"7, 12 ", "12", true}, {"123,7", "12", false},
        {"112,120", "12", false}, {"1,2", "12", false}, {"", "12", false},      {"12", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVTAddToClassBySelectViewController::classListContains(c.classIds, c.classId), c.joined)
            << "\"" << c.classIds << "\" / \"" << c.classId << "\"";

    // On the screen: class 12 with "123,7" goes to the service; with "11,12" it does not.
    MVTAccount::sharedInstance().setClassId("123,7");
    chooseSampleClass12();
    screen_->addToClass();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessage(), "加入班级申请发送成功,请等待管理员审批");
    EXPECT_EQ(requestsTo("/join/classid/12"), 1u);
    // Clears the alert without pressing its button, because the button would leave the screen and
    // the second half still needs it with class 12 chosen.
    AlertView::clearVisible();

    // Changed after the class was chosen, so the refusal shows that the account's classes are read
    // when the join is asked for.
    MVTAccount::sharedInstance().setClassId("11,12");
    screen_->addToClass();
    // Read without waiting: this refusal is decided on the spot, before anything is sent.
    EXPECT_EQ(alertMessage(), "已经加入该班级，请勿重复申请");
    driver_->settle();
    EXPECT_EQ(requestsTo("/join/classid/12"), 1u);
}

TEST_F(JoinBySelectTest, OfflineTheListsAndTheJoinShowTheBannerAndSendNothing) {
    // The choice is made while still online, because the lists have to load before there is
    // anything to join.
    chooseSampleClass12();
    Reachability::setOverride(ReachabilityState::offline());
    const size_t before = service().requestCount();
    tapRow(screen_->gradeLabel());
    // The list's banner is there as soon as the tap returns, unlike the join's further down, which
    // has to be waited for.
    EXPECT_EQ(bannerText(), localized("没有网络,请检查网络连接"));
    EXPECT_FALSE(ProgressHUD::HUDForView(screen_->view()) && ProgressHUD::HUDForView(screen_->view())->isShowing());
    driver_->advance(3);
    EXPECT_EQ(bannerText(), "");
    screen_->addToClass();
    // The application's outcome comes on a later turn of the run loop.
    ASSERT_TRUE(pumpUntil([&] { return !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), localized("没有网络,请检查网络连接"));
    EXPECT_EQ(driver_->alert(), nullptr);
    driver_->advance(3);
    // Neither the list nor the join reached the service, and the checks after this show that the
    // earlier choice survived both attempts.
    EXPECT_EQ(service().requestCount(), before);
    EXPECT_EQ(grade(), "三年级");
    EXPECT_EQ(screen_->classId(), "12");
}

}  // namespace
