// Joining a class by its class code: the join-a-class-first screen (as the sign-in root and
// opened from a screen's join-a-class alert) and the in-app join screen, against the
// sample service.
#include "shell/DelegateFixture.h"

#include "EarlierReplies.h"

#include "account/ClassCodeJoin.h"
#include "account/MVTAddToClassBySelectViewController.h"
#include "account/MVTAddToClassViewController.h"
#include "account/MVTInterClassViewController.h"
#include "account/MVTSearchSchoolViewController.h"
#include "core/InternationalControl.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"

#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDriver.h"

using namespace platform;
using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// The first segment after norvo is the account's school id and the last number is the typed class
// code, so a reply stubbed here answers only an account of school 1 that looks up 8801. The paths
// are written without a leading slash.
constexpr const char* kLookupPath = "services/norvo/1/classcode/8801/info";
// 2001 is the user id set by signedInStudent(), and 8801 is the code typed by lookUpAndJoin().
// Changing either of them there makes the stubs and request counts on this path miss.
constexpr const char* kJoinPath = "services/norvo/2001/json/join/classcode/8801";

// Fixture that launches the app against the sample service and drives it through its window. A
// test first sets the account and the stubbed replies, then opens a join screen, since a lookup or
// join is answered by whatever reply is set when its request arrives.
class JoinClassTest : public testing_support::DelegateTest {
protected:
    void SetUp() override {
        DelegateTest::SetUp();
        // Set before launch() because the tests find buttons and compare alerts by their Chinese
        // texts.
        InternationalControl::setUserlanguage("zh-Hans", false);
        launch();
        // Created after launch(), as it is built from the window that is key at this moment.
        driver_ = std::make_unique<UiDriver>(Window::keyWindowRef());
        driver_->settle();
    }
    void TearDown() override {
        // The override is static and would outlast the test. Without this, the test that goes
        // offline would leave the following ones without a network.
        Reachability::setOverride(ReachabilityState::viaWifi());
        driver_.reset();
        DelegateTest::TearDown();
    }

    // A signed-in student of school `school` in the classes `classes`, saved as the user.
    static void signedInStudent(const std::string& school, const std::string& classes) {
        // The account is one shared instance, so a test that loops over cases calls this again at
        // the start of a round to undo what the previous join changed.
        MVTAccount& account = MVTAccount::sharedInstance();
        account.setUserName("student");
        account.setPassword("student123");
        account.setName("李明");
        account.setUserId("2001");
        account.setRole("student");
        account.setSchoolId(school);
        account.setClassId(classes);
        // Writes the same values to the saved user. Tests compare the account in memory with
        // savedClasses(), and the two must start out equal for a difference to mean anything.
        rewriteSavedUserFromAccount();
    }

    // A feature screen that raised the join-a-class alert, answered with "确定".
    std::shared_ptr<MVTInterClassViewController> openFromAlert() {
        opener_ = std::make_shared<ViewViewController>();
        app->window()->setRootViewController(myNavigationController::withRoot(opener_));
        driver_->settle();
        auto alert = MVTInterClassViewController::showJoinClassAlert({});
        alert->dismissWithClickedButtonIndex(0, false);
        EXPECT_TRUE(MVTInterClassViewController::answerJoinClassAlert(*opener_, *alert, 0));
        driver_->settle();
        return joinScreenPresented();
    }
    // Takes the front of the presented navigation stack, not its top, so the join screen is still
    // found with another screen pushed over it. Null means that nothing is presented or that
    // something else is. opener_ must be set beforehand.
    std::shared_ptr<MVTInterClassViewController> joinScreenPresented() const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(opener_->presentedViewController());
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<MVTInterClassViewController>(navigation->viewControllers().front());
    }
    // The window's root as the sign-in leaves it for an account without a school.
    std::shared_ptr<MVTInterClassViewController> signInRoot() const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(root());
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<MVTInterClassViewController>(navigation->viewControllers().front());
    }

    // An ASSERT in a helper returns from the helper alone. The failure is recorded, but the
    // calling test carries on with its next line.
    void typeCode(const std::shared_ptr<TextField>& field, const std::string& code) {
        ASSERT_TRUE(driver_->tap(field));
        driver_->type(code);
    }
    // Matches the title or the message because the alerts differ: the confirmation and the
    // approval carry their text in the title, while the refusals are titled "提示" and carry it in
    // the message. An alert left over with the same text matches at once, so dismiss or clear it
    // before waiting for the next.
    bool waitForAlert(const std::string& text) {
        return pumpUntil([&] {
            auto alert = driver_->alert();
            return alert && (alert->title() == text || alert->message() == text);
        });
    }
    // Counts since the last clearRequests(). The service records paths with a leading slash, which
    // is added here to the constants that lack it.
    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : service_->requests())
            if (r.path == "/" + path) ++n;
        return n;
    }
    // Reads the stored user, not the account in memory, so it shows whether a change was really
    // saved. A missing classId reads as empty.
    static std::string savedClasses() { return MVTtirraDataBase::selectSaveUserTableData().value("classId", ""); }

    // Types the code, looks it up, confirms and waits for the join to be answered.
    void lookUpAndJoin(const std::shared_ptr<TextField>& field) {
        // The code is fixed to match the two path constants. Call answerLookup() and set the join
        // reply beforehand, or the confirmation checked below does not come up with this class
        // name.
        typeCode(field, "8801");
        ASSERT_TRUE(driver_->tapText("完成"));
        ASSERT_TRUE(waitForAlert("确定加入该班级？"));
        EXPECT_EQ(driver_->alert()->message(), "三年级五班");
        EXPECT_EQ(driver_->alert()->tag(), class_code_join::kConfirmAlertTag);
        // Button 0 is "取消" and button 1 confirms, which sends the join.
        ASSERT_TRUE(driver_->pressAlertButton(1));
        // Waits for exactly one join, so a test that joins several times must clear the requests
        // before each round. It proves that the request arrived, not that the app has handled the
        // reply, so callers still wait for the outcome.
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(kJoinPath) == 1; }));
    }
    // A found class is success 1 with the class name in message, and that name becomes the message
    // of the confirmation alert.
    void answerLookup() {
        service().setReply("GET", kLookupPath, Reply::json({{"success", 1}, {"message", "三年级五班"}}));
    }

    std::unique_ptr<UiDriver> driver_;
    // Screen that the join screen is presented on. It is null until openFromAlert() or the test
    // itself sets it, and joinScreenPresented() dereferences it unchecked.
    std::shared_ptr<ViewViewController> opener_;
};

TEST_F(JoinClassTest, TheJoinAlertAsksByRoleAndOnlyANonParentIsOfferedTheJoinScreen) {
    struct Case {
        const char* role;
        const char* message;
        long buttons;
        long answer;
        bool presents;
    };
    // The parent gets one button, and pressing it opens nothing. The teacher presses button 0 of
    // two and gets the join screen. The student presses button 1, the other one, and stays where
    // they are.
    for (Case c : {Case{"parent", "您的孩子没有加入班级，请让孩子加入班级", 1, 0, false},
                   Case{"teacher", "请先加入班级，可以查看和分享更多精彩", 2, 0, true},
                   Case{"student", "请先加入班级，可以查看和分享更多精彩", 2, 1, false}}) {
        MVTAccount::sharedInstance().setRole(c.role);
        opener_ = std::make_shared<ViewViewController>();
        app->window()->setRootViewController(myNavigationController::withRoot(opener_));
        auto alert = MVTInterClassViewController::showJoinClassAlert({});
        EXPECT_EQ(alert->tag(), MVTInterClassViewController::kJoinClassAlertTag);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->numberOfButtons(), c.buttons) << c.role;
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
        // The result tells whether the alert was the join alert, not whether a screen opened: it
        // is true for the parent and for the declining student as well.
        EXPECT_TRUE(MVTInterClassViewController::answerJoinClassAlert(*opener_, *alert, c.answer));
        driver_->settle();
        auto join = joinScreenPresented();
        EXPECT_EQ(join != nullptr, c.presents) << c.role;
        if (join) {
            // Opened from an alert, the screen is not part of signing in. On the sign-in root the
            // same flag is true.
            EXPECT_FALSE(join->isLogining());
        }
        // The alert was answered without being dismissed, so it is removed here before the next
        // role raises its own.
        AlertView::clearVisible();
    }
    // Another alert is not the join alert.
    auto other = AlertView::make("", "x", {}, "确定");
    EXPECT_FALSE(MVTInterClassViewController::answerJoinClassAlert(*opener_, *other, 0));
}

TEST_F(JoinClassTest, AJoinPutsTheNewClassFirstStoresItAndClosesTheScreen) {
    signedInStudent("1", "31,40");
    answerLookup();
    // The class id comes as a number here and as a string in other tests; both must end up as text
    // in the list. 52 goes in front of "31,40", giving "52,31,40".
    service().setReply("GET", kJoinPath, Reply::json({{"success", 1}, {"classId", 52}, {"schoolId", "1"}}));
    auto join = openFromAlert();
    ASSERT_NE(join, nullptr);
    lookUpAndJoin(join->classIdTextField());
    // The join request has arrived by now, but its reply may not have been handled yet, so the
    // account is polled before the saved user is read.
    ASSERT_TRUE(pumpUntil([&] { return MVTAccount::sharedInstance().classId() == "52,31,40"; }));
    EXPECT_EQ(savedClasses(), "52,31,40");
    const Json saved = MVTtirraDataBase::selectSaveUserTableData();
    // Storing the new list must leave the name and password of the saved user intact, as the login
    // screen is filled from them.
    EXPECT_EQ(saved.value("userName", ""), "student");
    EXPECT_EQ(saved.value("userPassword", ""), "student123");
    EXPECT_EQ(saved.value("schoolId", ""), "1");
    // Closed without a word.
    driver_->settle();
    // A plain success closes this screen silently, unlike the in-app screen, which reports the
    // success in an alert first.
    EXPECT_EQ(joinScreenPresented(), nullptr);
    EXPECT_EQ(driver_->alert(), nullptr);
    // The lookup carried the school, the join the user.
    EXPECT_EQ(requestsTo(kLookupPath), 1u);
}

TEST_F(JoinClassTest, AClassAlreadyInTheListIsRefusedAndNothingIsStored) {
    signedInStudent("1", "31,40");
    answerLookup();
    // 40 is already in "31,40". The reply also names school 7, which must not reach the account: a
    // refused join changes neither the classes nor the school.
    service().setReply("GET", kJoinPath, Reply::json({{"success", 1}, {"classId", "40"}, {"schoolId", "7"}}));
    auto join = openFromAlert();
    ASSERT_NE(join, nullptr);
    lookUpAndJoin(join->classIdTextField());
    ASSERT_TRUE(waitForAlert("已加入该班级，重复操作。"));
    EXPECT_EQ(driver_->alert()->title(), "提示");
    EXPECT_EQ(MVTAccount::sharedInstance().classId(), "31,40");
    EXPECT_EQ(MVTAccount::sharedInstance().schoolId(), "1");
    EXPECT_EQ(savedClasses(), "31,40");
    driver_->pressAlertButton(0);
    driver_->settle();
    // After a refusal the screen stays open, so another code can be tried.
    EXPECT_NE(joinScreenPresented(), nullptr);
}

TEST_F(JoinClassTest, TheClassListAfterAJoin) {
    struct Case {
        const char* before;
        Json classId;
        const char* after;
        class_code_join::Recorded result;
    };
    using R = class_code_join::Recorded;
    // "", "(null)" and "<null>" count as an empty list, so the result is "52" and not "52,(null)".
    // Entries are compared whole: 52 is new to "520,5" although "520" contains it, which gives
    // "52,520,5". A null class id leaves "31" untouched.
    for (Case c : {Case{"", "52", "52", R::Joined}, Case{"(null)", 52, "52", R::Joined},
                   Case{"<null>", "52", "52", R::Joined}, Case{"31,40", 52, "52,31,40", R::Joined},
                   Case{"31,40", "40", "31,40", R::AlreadyJoined}, Case{"520,5", "52", "52,520,5", R::Joined},
                   Case{"31", nullptr, "31", R::NoClassId}}) {
        signedInStudent("1", c.before);
        // Calls the store directly, without a screen or a request, so the list rules are tested
        // apart from the join flow.
        EXPECT_EQ(AccountStore::recordJoinedClass(JoinAnswer::fromJson({{"classId", c.classId}, {"schoolId", "1"}})), c.result)
            << c.before;
        EXPECT_EQ(MVTAccount::sharedInstance().classId(), c.after) << c.before;
        EXPECT_EQ(savedClasses(), c.after) << c.before;
    }
    // A reply without a school keeps the account's school.
    signedInStudent("1", "");
    AccountStore::recordJoinedClass(JoinAnswer::fromJson({{"classId", "52"}}));
    EXPECT_EQ(MVTAccount::sharedInstance().schoolId(), "1");
}

TEST_F(JoinClassTest, AnApprovalSignsOutSixTenthsOfASecondAfterTheAnswer) {
    signedInStudent("1", "31");
    answerLookup();
    // The reply has both the approval flag and a success with a class id. The approval takes
    // precedence: class 52 is not recorded and the account keeps "31".
    service().setReply("GET", kJoinPath, Reply::json({{"approve", "true"}, {"success", 1}, {"classId", "52"}}));
    auto join = openFromAlert();
    ASSERT_NE(join, nullptr);
    lookUpAndJoin(join->classIdTextField());
    ASSERT_TRUE(waitForAlert("加入的学校正在审核"));
    auto alert = driver_->alert();
    EXPECT_EQ(alert->tag(), class_code_join::kApprovalAlertTag);
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    // The waiting indicator went before the alert, and the class was not recorded.
    ASSERT_NE(join->HUD(), nullptr);
    EXPECT_FALSE(join->HUD()->isShowing());
    EXPECT_EQ(MVTAccount::sharedInstance().classId(), "31");

    ASSERT_TRUE(driver_->pressAlertButton(0));
    // Half a second after the button the login screen must not be there yet. The next 0.15 brings
    // the total to 0.65, just past the 0.6 second delay.
    advance(0.5);
    EXPECT_EQ(rootAs<MVTLoginViewController>(), nullptr);
    advance(0.15);
    auto login = rootAs<MVTLoginViewController>();
    ASSERT_NE(login, nullptr);
    // Out to an empty login screen.
    EXPECT_EQ(login->jidField()->text(), "");
    EXPECT_EQ(login->passwordField()->text(), "");
}

TEST_F(JoinClassTest, ARefusedJoinSaysWhyOrAtLeastThatItFailed) {
    struct Case {
        Json reply;
        const char* shown;
    };
    // With success 0 the service's msg is shown as it is. The string "2" is not a success, and
    // approve "0" is neither an approval nor a success, so both end in the general failure text.
    for (Case c : {Case{{{"success", 0}, {"msg", "该班级已满"}}, "该班级已满"},
                   Case{{{"success", "2"}}, "加入班级失败,请重试"}, Case{{{"approve", "0"}}, "加入班级失败,请重试"},
                   // A reason of another shape: a number as its text, a null as none.
                   Case{{{"success", 0}, {"msg", 403}}, "403"}, Case{{{"success", 0}, {"msg", nullptr}}, "加入班级失败,请重试"},
                   Case{{{"success", 0}, {"msg", "<null>"}}, "加入班级失败,请重试"}}) {
        signedInStudent("1", "31");
        answerLookup();
        service().setReply("GET", kJoinPath, Reply::json(c.reply));
        // lookUpAndJoin() waits for a join count of exactly one, which the joins of earlier rounds
        // would already have exceeded.
        service().clearRequests();
        auto join = openFromAlert();
        ASSERT_NE(join, nullptr);
        lookUpAndJoin(join->classIdTextField());
        ASSERT_TRUE(waitForAlert(c.shown)) << c.reply.dump();
        EXPECT_EQ(driver_->alert()->title(), "提示");
        EXPECT_EQ(MVTAccount::sharedInstance().classId(), "31");
        AlertView::clearVisible();
        join->dismissViewController(false);
    }
}

TEST_F(JoinClassTest, TheLookupTellsWhyAClassWasNotFoundAndWhenItCouldNotAsk) {
    signedInStudent("1", "31");
    auto join = openFromAlert();
    ASSERT_NE(join, nullptr);
    // Typed once for the whole test: the code stays in the field after a failed lookup, so "完成"
    // can be tapped again.
    typeCode(join->classIdTextField(), "8801");

    // A refusal that gives a reason shows that reason. The plain text reply further down cannot be
    // read as an answer and gets the general lookup failure instead.
    service().setReply("GET", kLookupPath, Reply::json({{"success", 0}, {"message", "班级编号不存在"}}));
    ASSERT_TRUE(driver_->tapText("完成"));
    ASSERT_TRUE(waitForAlert("班级编号不存在"));
    EXPECT_EQ(driver_->alert()->title(), "提示");
    driver_->pressAlertButton(0);

    service().setReply("GET", kLookupPath, Reply::text("busy", "text/plain"));
    ASSERT_TRUE(driver_->tapText("完成"));
    ASSERT_TRUE(waitForAlert("查询班级信息失败"));
    driver_->pressAlertButton(0);

    // An empty reply is no answer: nothing shows.
    service().setReply("GET", kLookupPath, Reply::text("", "application/json"));
    // The two lookups above are still in the log and would keep the count from being one.
    service().clearRequests();
    ASSERT_TRUE(driver_->tapText("完成"));
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kLookupPath) == 1; }));
    // The request has arrived, but its reply may still be on its way. Without settling, the
    // missing alert would prove nothing.
    driver_->settle();
    EXPECT_EQ(driver_->alert(), nullptr);
    EXPECT_EQ(requestsTo(kJoinPath), 0u);
}

TEST_F(JoinClassTest, TheLookupShowsNoNullForADescriptionOfAnotherShape) {
    struct Case {
        Json reply;
        const char* title;
        const char* message;
    };
    // A found class without a usable description still asks for confirmation, with an empty
    // message. A number is shown as its text, so 305 becomes "305". A refusal without a usable
    // reason falls back to the general failure text.
    const Case cases[] = {
        {{{"success", 1}, {"message", nullptr}}, "确定加入该班级？", ""},
        {{{"success", 1}, {"message", "(null)"}}, "确定加入该班级？", ""},
        {{{"success", 1}}, "确定加入该班级？", ""},
        {{{"success", 1}, {"message", 305}}, "确定加入该班级？", "305"},
        {{{"success", 0}, {"message", nullptr}}, "提示", "查询班级信息失败"},
        {{{"success", 0}, {"message", "<null>"}}, "提示", "查询班级信息失败"},
    };
    signedInStudent("1", "31");
    auto join = openFromAlert();
    ASSERT_NE(join, nullptr);
    join->classIdTextField()->setText("8801");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        service().setReply("GET", kLookupPath, Reply::json(c.reply));
        join->addToClass();
        // Waits on the title because the message is empty in some cases, then compares the message
        // on its own.
        ASSERT_TRUE(waitForAlert(c.title));
        EXPECT_EQ(driver_->alert()->message(), c.message);
        AlertView::clearVisible();
    }
    // A confirmation alone sends no join; that takes its button 1, which is never pressed here.
    EXPECT_EQ(requestsTo(kJoinPath), 0u);
}

// The lookup is the account store's: its answer may come after the join screen was closed,
// and then nothing shows.
TEST_F(JoinClassTest, ALookupAnsweredAfterTheScreenWasClosedShowsNothing) {
    // A found class, a refusal and a server error, since each kind of answer must stay silent once
    // the screen is gone.
    for (const Reply& reply : {Reply::json({{"success", 1}, {"message", "三年级五班"}}),
                               Reply::json({{"success", 0}, {"message", "班级编号不存在"}}),
                               Reply::json({{"error", "busy"}}, 500)}) {
        SCOPED_TRACE(reply.body);
        signedInStudent("1", "31");
        Reply late = reply;
        // The hold keeps the reply back at the service, so the screen can be closed while the
        // lookup is still unanswered.
        late.hold = std::make_shared<sample_service::Hold>();
        service().setReply("GET", kLookupPath, late);
        service().clearRequests();
        auto join = openFromAlert();
        ASSERT_NE(join, nullptr);
        join->classIdTextField()->setText("8801");
        join->addToClass();
        // The request must have arrived before the screen closes; otherwise the test would not
        // cover a late answer at all.
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(kLookupPath) == 1; }));
        join->dismissViewController(false);
        // The reply has to be let go and delivered before the checks below. Otherwise no alert
        // would show simply because nothing had arrived.
        ASSERT_TRUE(testing_support::letGoUntilEarlierRepliesTold(join, *driver_, *late.hold,
                                                                  [this](const auto& c) { return pumpUntil(c); }));
        EXPECT_EQ(driver_->alert(), nullptr);
        EXPECT_EQ(requestsTo(kJoinPath), 0u);
    }
}

TEST_F(JoinClassTest, AnEmptyCodeACancelAndNoNetworkSendNothing) {
    signedInStudent("1", "31");
    auto join = openFromAlert();
    ASSERT_NE(join, nullptr);
    // The null placeholders are treated like an empty field: the user is asked for a code and no
    // lookup is sent.
    for (const char* code : {"", "(null)", "<null>"}) {
        join->classIdTextField()->setText(code);
        join->addToClass();
        // Checked without waiting, since the prompt is raised within addToClass() itself and not
        // by a reply.
        ASSERT_NE(driver_->alert(), nullptr) << code;
        EXPECT_EQ(driver_->alert()->message(), "请输入班级编号");
        AlertView::clearVisible();
    }

    answerLookup();
    join->classIdTextField()->setText("8801");
    join->addToClass();
    ASSERT_TRUE(waitForAlert("确定加入该班级？"));
    ASSERT_TRUE(driver_->pressAlertButton(0));  // "取消"
    driver_->settle();

    // Takes effect for both calls below, so the lookup and the join are each tried offline with a
    // valid code still in the field.
    Reachability::setOverride(ReachabilityState::offline());
    join->addToClass();
    join->toDone();
    // The join's outcome comes on a later turn of the run loop.
    driver_->settle();
    EXPECT_FALSE(bannerText().empty());
    // The indicator may never have been created, so a null HUD passes too. What matters is that
    // none is left showing.
    EXPECT_FALSE(join->HUD() && join->HUD()->isShowing());
    // The one lookup is from the cancelled round above, so the offline attempt added none.
    EXPECT_EQ(requestsTo(kLookupPath), 1u);
    EXPECT_EQ(requestsTo(kJoinPath), 0u);
}

TEST_F(JoinClassTest, TheAskToJoinLinkShowsOnlyForAnAccountWithASchool) {
    // An empty school, "0" and "-1" all count as having no school, which hides the link; "1" is a
    // real school id.
    for (const char* school : {"", "0", "-1", "1"}) {
        signedInStudent(school, "31");
        auto join = openFromAlert();
        ASSERT_NE(join, nullptr);
        const bool shown = std::string(school) == "1";
        EXPECT_EQ(UiDriver::isOnScreen(*join->getClassIdBtn()), shown) << school;
        EXPECT_EQ(join->hintLabel()->text(), class_code_join::kHint);
        // The button for choosing just a school belongs to the sign-in root, so it is null on a
        // screen opened from an alert.
        EXPECT_EQ(join->schoolOnlyButton(), nullptr);
        if (shown) {
            ASSERT_TRUE(driver_->tap(join->getClassIdBtn()));
            driver_->settle();
            // The link pushes onto the join screen's own navigation stack, so the join screen
            // remains underneath.
            EXPECT_NE(std::dynamic_pointer_cast<MVTAddToClassBySelectViewController>(
                          join->navigationController()->topViewController()),
                      nullptr);
        }
        join->dismissViewController(false);
    }
}

TEST_F(JoinClassTest, OnTheSignInRootBackReturnsToTheLoginScreenWithTheSavedUser) {
    // Without a school, userGetLogin() leaves the join screen as the window's root in place of the
    // app's main screens.
    signedInStudent("", "");
    app->userGetLogin();
    driver_->settle();
    auto join = signInRoot();
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(join->isLogining());
    EXPECT_EQ(join->hintLabel()->text(), class_code_join::kHintWithSchool);
    EXPECT_TRUE(join->classIdTextField()->isFirstResponder());

    ASSERT_NE(join->schoolOnlyButton(), nullptr);
    ASSERT_TRUE(driver_->tap(join->schoolOnlyButton()));
    driver_->settle();
    auto search = std::dynamic_pointer_cast<MVTSearchSchoolViewController>(join->navigationController()->topViewController());
    ASSERT_NE(search, nullptr);
    // The sign-in state is handed on to the search screen, which also has to know that it was
    // opened during sign-in.
    EXPECT_TRUE(search->isLogining());
    // Takes the search screen off again, so that goback() is called with the join screen on top.
    join->navigationController()->popViewController(false);
    driver_->settle();

    // There is nothing beneath the root to return to, so going back replaces the window's root
    // with the login screen.
    join->goback();
    auto login = rootAs<MVTLoginViewController>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->jidField()->text(), "student");
    EXPECT_EQ(login->passwordField()->text(), "student123");
}

TEST_F(JoinClassTest, TheInAppScreenSaysTheJoinSucceededAndJudgesBySuccessAlone) {
    signedInStudent("1", "31");
    answerLookup();
    // An approval flag is not read here.
    service().setReply("GET", kJoinPath, Reply::json({{"approve", "1"}, {"success", 1}, {"classId", "52"}, {"schoolId", "1"}}));
    opener_ = std::make_shared<ViewViewController>();
    app->window()->setRootViewController(myNavigationController::withRoot(opener_));
    auto screen = std::make_shared<MVTAddToClassViewController>();
    auto navigation = myNavigationController::withRoot(screen);
    navigation->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    opener_->presentViewController(navigation, true);
    driver_->settle();
    EXPECT_TRUE(driver_->byText(class_code_join::kHint));
    EXPECT_TRUE(UiDriver::isOnScreen(*screen->getClassIdBtn()));

    lookUpAndJoin(screen->classIdTextFiled());
    ASSERT_TRUE(waitForAlert("班级加入成功"));
    EXPECT_EQ(driver_->alert()->tag(), MVTAddToClassViewController::kJoinedAlertTag);
    // The reply also carried approve "1", which would have held the class back on the other join
    // screen. Here success alone decides, so 52 is recorded in front of 31.
    EXPECT_EQ(MVTAccount::sharedInstance().classId(), "52,31");
    EXPECT_EQ(savedClasses(), "52,31");
    ASSERT_TRUE(driver_->pressAlertButton(0));
    driver_->settle();
    // The screen closes once the success alert is answered, and no sign-out follows.
    EXPECT_EQ(opener_->presentedViewController(), nullptr);
    EXPECT_EQ(rootAs<MVTLoginViewController>(), nullptr);
}

TEST_F(JoinClassTest, TheClassCodeOfAScannedText) {
    struct Case {
        const char* scanned;
        const char* code;
    };
    // The code is what follows the last "param=", so "a?param=1&param=8801" gives 8801. Text
    // without that marker is taken whole, and a marker with nothing after it gives an empty code.
    for (Case c : {Case{"http://x/join?param=8801", "8801"}, Case{"8801", "8801"},
                   Case{"a?param=1&param=8801", "8801"}, Case{"param=", ""}})
        EXPECT_EQ(class_code_join::classCodeFromScan(c.scanned), c.code) << c.scanned;
}

TEST_F(JoinClassTest, ClassLookupAndJoinOfTheSampleService) {
    // The newcomer has no school: the lookup path carries an empty school id.
    MVTAccount& account = MVTAccount::sharedInstance();
    // No replies are stubbed in this test: the sample service answers from its own data, so user
    // 2002 and the codes typed below must fit that data.
    account.setUserId("2002");
    account.setRole("student");
    account.setSchoolId("");
    account.setClassId("");
    auto join = openFromAlert();
    ASSERT_NE(join, nullptr);
    typeCode(join->classIdTextField(), "300102");
    ASSERT_TRUE(driver_->tapText("完成"));
    ASSERT_TRUE(waitForAlert("确定加入该班级？"));
    EXPECT_NE(driver_->alert()->message().find("三年级二班"), std::string::npos);
    // With an empty school id, two slashes meet in the path.
    EXPECT_EQ(requestsTo("services/norvo//classcode/300102/info"), 1u);
    ASSERT_TRUE(driver_->pressAlertButton(1));
    // The class id, 12, comes from the service's answer and differs from the typed code 300102.
    // The school is taken from the answer as well, as the account had none.
    ASSERT_TRUE(pumpUntil([&] { return account.classId() == "12"; }));
    EXPECT_EQ(account.schoolId(), "1");
    // The join must also have changed the service's own record of the user, not just the account
    // in the app.
    auto stored = service().data().userWithId("2002");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("classIds", ""), "12");
    EXPECT_EQ(stored->value("schoolId", ""), "1");

    // An unknown code is refused with the service's reason.
    driver_->settle();
    account.setClassId("");
    auto again = openFromAlert();
    ASSERT_NE(again, nullptr);
    typeCode(again->classIdTextField(), "999999");
    ASSERT_TRUE(driver_->tapText("完成"));
    ASSERT_TRUE(pumpUntil([&] { return driver_->alert() != nullptr; }));
    EXPECT_EQ(driver_->alert()->title(), "提示");
    // Sends the join for the code in the field without a confirmation, which the failed lookup
    // never offered. This way the service's refusal of the join itself is reached.
    again->toDone();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("services/norvo/2002/json/join/classcode/999999") == 1; }));
    ASSERT_TRUE(waitForAlert("班级编号不存在"));
}

}  // namespace
