// The class picker, the read status with its reminders, the administrator's receiver
// picker and the composer, against the sample service.
#include "NoticeFixture.h"

#include "notices/AllClassViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "notices/MVTAddNotViewController.h"
#include "notices/MVTPersonListViewController.h"
#include "notices/MVTPriNotViewController.h"
#include "notices/NotiViewController.h"
#include "core/MVTPublicMethod.h"
#include "shell/myTableView.h"

#include "platform/AudioRecorder.h"
#include "platform/Reachability.h"
#include "platform/BackgroundQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// Chosen entries as their pickers handed them.
Json asTheyCame(const std::vector<ChosenEntry>& entries) { return ListChoice{entries, {}}.entriesAsTheyCame(); }

// Adds to the notice fixture the steps the tests share: opening each screen and reading a recorded
// form. The opening helpers return a screen, and gtest's ASSERT macros work in void functions
// alone, so they use EXPECT: a wait that times out is reported and the screen still comes back. A
// test must therefore assert what it needs before it indexes a row or follows a pointer.
class NoticeScreensTest : public testing_support::NoticeTest {
protected:
    // Waits for at least one row, so a reply set for the class list has to be in place before the
    // call and must yield a row. With an empty list the wait runs out and the test fails here.
    std::shared_ptr<AllClassViewController> openPicker() {
        auto picker = showRoot(std::make_shared<AllClassViewController>());
        EXPECT_TRUE(pumpUntil([&] { return !picker->myArray().empty(); }));
        return picker;
    }
    // The notice is set before the screen is shown, since its id and author decide what is asked
    // for and whether reminding is offered. The wait ends as soon as the table exists; a test that
    // depends on a certain number of readers waits for that itself.
    std::shared_ptr<MVTPriNotViewController> openReadStatus(const Json& notice) {
        auto screen = std::make_shared<MVTPriNotViewController>();
        screen->setItemDic(Notice::fromJson(notice));
        showPushed(screen);
        EXPECT_TRUE(pumpUntil([&] { return screen->priTableView() != nullptr; }));
        return screen;
    }
    // The list is reloaded and laid out at once instead of on a later frame, because the tests
    // reach for the title and body inputs inside it right after this call.
    std::shared_ptr<MVTAddNotViewController> openComposer() {
        auto composer = showRoot(std::make_shared<MVTAddNotViewController>());
        composer->addTableView->reloadData();
        composer->addTableView->layoutIfNeeded();
        return composer;
    }
    std::string part(const RecordedRequest& request, const std::string& name) {
        for (const auto& p : request.parts)
            if (p.name == name) return p.bytes;
        return "<none>";
    }
    // Keeps the order of sending and any repeated name, so comparing the result checks the order
    // and the number of the parts as well as their presence.
    std::vector<std::string> partNames(const RecordedRequest& request) {
        std::vector<std::string> names;
        for (const auto& p : request.parts) names.push_back(p.name);
        return names;
    }
};

// Tab and Shift+Tab move between the composer's title and its body both ways, the list
// laid out again around them as the body is left: the input moved to is the one edited.
TEST_F(NoticeScreensTest, TabAndShiftTabMoveBetweenTheComposersTitleAndBodyBothWays) {
    signIn("teacher");
    auto composer = openComposer();
    auto title = composer->mytextField();
    auto body = composer->textView();
    ASSERT_TRUE(title && body);
    // The first round starts from the tapped title and ends there again through Shift+Tab, so the
    // second round needs no tap of its own.
    ASSERT_TRUE(driver->tap(title));
    ASSERT_TRUE(title->isFirstResponder());
    // With the drawn keyboard, then with a physical one (the drawn one down).
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) Keyboard::shared().physicalKeysTyped();
        Keyboard::edit(EditingKey::NextField);
        driver->settle();
        EXPECT_TRUE(body->isFirstResponder()) << "Tab from the title left no input edited";
        Keyboard::edit(EditingKey::PreviousField);
        driver->settle();
        EXPECT_TRUE(title->isFirstResponder()) << "Shift+Tab from the body left no input edited";
        // Asks the keyboard as well as the field: the title may count as first responder while the
        // typed keys still go to another input.
        EXPECT_TRUE(Keyboard::inputTakingKeys() == title);
    }
}

TEST_F(NoticeScreensTest, ATeachersRowsReadLevelAndNameAndTheLastMarkedRowPostsMarkUpsideOnce) {
    signIn("teacher");
    // Raised by hand so that the check for false further down shows that opening the marked row
    // cleared it.
    MVTAccount::sharedInstance().setNewNoti(true);
    auto picker = openPicker();
    EXPECT_EQ(picker->title(), "选择班级");
    ASSERT_EQ(picker->myArray().size(), 2u);
    // A teacher's row puts one space before the level and two between level and name: "三年级" and
    // "一班" give " 三年级  一班". The second argument selects the administrator's form, which is false
    // here.
    EXPECT_EQ(MVTClassCell::rowText(picker->myArray().at(0), false), " 三年级  一班");
    EXPECT_EQ(picker->unreadNum(), 1);
    ASSERT_TRUE(picker->addButton());

    // Row 0 carries the one unread mark. Opening it clears the mark and brings the unread count
    // from 1 to 0, which is the moment the notification counted in markUpsides is due.
    picker->didSelectRowAtIndexPath(*picker->mytableview(), {0, 0});
    driver->pump();
    EXPECT_EQ(markUpsides, 1);
    EXPECT_FALSE(MVTAccount::sharedInstance().newNoti());
    EXPECT_FALSE(picker->myArray().at(0).newNotice);
    EXPECT_EQ(top()->className(), "NotiViewController");
    navigation->popViewController(false);
    // Row 0 is opened a second time and row 1 for the first time. Neither has a mark now, so the
    // count of notifications has to stay at 1: it is tied to the last mark going away, not to a
    // row being opened.
    picker->didSelectRowAtIndexPath(*picker->mytableview(), {0, 0});
    picker->didSelectRowAtIndexPath(*picker->mytableview(), {0, 1});
    driver->pump();
    EXPECT_EQ(markUpsides, 1);
    EXPECT_EQ(picker->unreadNum(), 0);
}

TEST_F(NoticeScreensTest, AnAdministratorSeesTheReceiverGroupsUnderSchoolNotices) {
    // The administrator uses the same picker class as the teacher. The role changes the title, the
    // address asked and the row text, which here is one space and the group's name without a
    // level.
    signInNotices("admin");
    auto picker = openPicker();
    EXPECT_EQ(picker->title(), "学校通知");
    EXPECT_TRUE(service().lastRequest("/services/norvo/admin/1101/notice/receiver"));
    EXPECT_EQ(MVTClassCell::rowText(picker->myArray().at(0), true), " 高一年级");
}

TEST_F(NoticeScreensTest, ATeacherWithoutAClassIsAskedToJoinOneFirstAndAnAdministratorWritesAtOnce) {
    signIn("teacher");
    // Both the account's class id and the service's reply describe a teacher without a class. The
    // reply still holds one row, with id 0 and the name "-", because openPicker waits until the
    // list is not empty.
    MVTAccount::sharedInstance().setClassId("");
    service().setReply("GET", "/services/norvo/teacher/1001/classes", Reply::json(Json::array({{{"id", 0}, {"name", "-"}}})));
    auto picker = openPicker();
    struct Case {
        long button;
        bool joinScreen;
    } cases[] = {{1, false}, {0, true}};
    // The button that only closes the alert comes first. Button 0 presents the join screen, and if
    // it went first that screen would still be presented when the other case checks that nothing
    // is.
    for (const auto& c : cases) {
        picker->addNewNoti();
        ASSERT_TRUE(driver->alert());
        EXPECT_EQ(driver->alert()->tag(), 10010);
        EXPECT_EQ(driver->alert()->message(), "请先加入班级，可以查看和分享更多精彩");
        driver->pressAlertButton(c.button);
        driver->pump();
        auto presented = picker->presentedViewController();
        auto stack = presented ? presented->asNavigationController() : nullptr;
        EXPECT_EQ(stack && stack->topViewController()->className() == "MVTInterClassViewController", c.joinScreen);
    }

    // The administrator is not held to having a class: the same call shows no alert and presents
    // the composer inside a navigation controller of its own.
    signInNotices("admin");
    auto schoolPicker = openPicker();
    schoolPicker->addNewNoti();
    driver->pump();
    EXPECT_FALSE(driver->alert());
    auto presented = schoolPicker->presentedViewController();
    ASSERT_TRUE(presented && presented->asNavigationController());
    EXPECT_EQ(presented->asNavigationController()->topViewController()->className(), "MVTAddNotViewController");
}

TEST_F(NoticeScreensTest, PublishingReloadsThePickerAndAWrongReplyLeavesItStanding) {
    signIn("teacher");
    auto picker = openPicker();
    const std::vector<std::string> classes = picker->myArray().ids();
    ASSERT_FALSE(classes.empty());
    // Replaces the reply after the first load, so the picker already shows real classes when an
    // object arrives in place of the expected array.
    service().setReply("GET", "/services/norvo/teacher/1001/classes", Reply::json({{"list", 1}}));
    // The count is taken just before the notification. A rise above it proves that the
    // notification caused a request, which the requests of the first load could not show.
    const auto asked = service().requestCount();
    NotificationCenter::defaultCenter().postNotification(AllClassViewController::kPublishNewNoti);
    ASSERT_TRUE(pumpUntil([&] { return service().requestCount() > asked; }));
    // The order of the waits matters: first the request goes out, then its reply arrives, then the
    // loading animation ends. Comparing the rows any earlier would pass simply because the wrong
    // reply had not been handled yet.
    ASSERT_TRUE(waitForReplies());
    ASSERT_TRUE(pumpUntil([&] { return !MVTPublicMethod::isShowingAnimation(picker->view()); }));
    // The reply is no list of classes: the classes shown stay, and still open.
    EXPECT_EQ(picker->myArray().ids(), classes);
    EXPECT_FALSE(MVTPublicMethod::isShowingAnimation(picker->view()));
    // The rows have to work as well as be shown: opening the first one must put another screen on
    // top of the picker.
    picker->didSelectRowAtIndexPath(*picker->mytableview(), {0, 0});
    EXPECT_NE(top(), picker);
}

// A class row whose name is missing, null, a placeholder or a number opens its notices under
// "班级通知" or the number, asked for by the class's id: no placeholder on either screen.
TEST_F(NoticeScreensTest, AClassWithoutAUsableNameOpensItsNoticesUnderClassNoticesAndItsId) {
    signIn("teacher");
    // Ids come both as numbers and as a string, and names as null, absent, a number, "<null>" and
    // "(null)". The reply is set before the picker opens, since the rows come from its first load.
    service().setReply("GET", "/services/norvo/teacher/1001/classes",
                       Reply::json(Json::array({{{"id", 11}, {"level", "三年级"}, {"name", nullptr}},
                                                {{"id", "12"}, {"level", "三年级"}},
                                                {{"id", 13}, {"level", 3}, {"name", 5}},
                                                {{"id", 14}, {"level", nullptr}, {"name", "<null>"}, {"newNotice", 0}},
                                                {{"id", 15}, {"level", "三年级"}, {"name", "(null)"}}})));
    auto picker = openPicker();
    struct Case {
        const char* title;
        const char* classId;
    } const cases[] = {{"班级通知", "11"}, {"班级通知", "12"}, {"5", "13"}, {"班级通知", "14"}, {"班级通知", "15"}};
    // A row with an unusable name is kept, not dropped. The loop below also relies on equal sizes,
    // as it uses one index for both the rows and the cases.
    ASSERT_EQ(picker->myArray().size(), std::size(cases));
    driver->settle();
    // Looks for "null" anywhere in a text, which catches a bare null and both bracketed spellings,
    // even when joined to a level such as "三年级".
    for (const auto& text : driver->visibleTexts()) EXPECT_EQ(text.find("null"), std::string::npos) << text;
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        picker->didSelectRowAtIndexPath(*picker->mytableview(), {0, row});
        auto list = std::dynamic_pointer_cast<NotiViewController>(top());
        ASSERT_TRUE(list);
        // The level plays no part in the title: the third row has level 3 and name 5 and opens
        // under "5", while a row with level "三年级" and no usable name opens under "班级通知".
        EXPECT_EQ(list->title(), cases[row].title);
        EXPECT_EQ(list->classID(), cases[row].classId);
        // The list has to finish loading before its address and texts are checked; otherwise a
        // placeholder that appears with the reply would go unnoticed.
        ASSERT_TRUE(pumpUntil([&] { return !list->isloading(); }));
        EXPECT_TRUE(service().lastRequest(std::string("/services/norvo/user/1001/class/") + cases[row].classId + "/notice/1"));
        driver->settle();
        for (const auto& text : driver->visibleTexts()) EXPECT_EQ(text.find("null"), std::string::npos) << text;
        // Back to the picker before the next row, so that the screen on top in the next round is
        // the one that row opened.
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(NoticeScreensTest, TheAuthorTicksAndRemindsByTextWhichMarksTheTickedRowsAndKeepsTheTicks) {
    signIn("teacher");
    // The notice's uid, 1001, is the signed-in teacher's own id, which is what brings up the
    // reminder button asserted next.
    auto screen = openReadStatus({{"id", 7102}, {"uid", 1001}});
    ASSERT_TRUE(screen->leakButton());
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->priTableView()), 1);
    EXPECT_EQ(screen->sectionTitle(0), "未读");
    // Holds one entry for each unread receiver, "1" for ticked and "0" for not. All five start
    // ticked, so the author takes out those who need no reminder.
    EXPECT_EQ(screen->choseArray(), std::vector<std::string>(5, "1"));
    screen->leakBtnClicked();
    driver->pump();
    EXPECT_TRUE(screen->isEdit());
    // Flips the tick of one row. Of the receivers 2001 to 2005, rows 1 and 3 are 2002 and 2004;
    // clearing them leaves "2001,2003,2005", the same text that is later sent as the uids field.
    screen->changedChoseArray(1);
    screen->changedChoseArray(3);
    EXPECT_EQ(screen->tickedUids(), "2001,2003,2005");

    // The cast is not checked at run time, so the view with this tag has to be a Button. The press
    // goes through the screen's own handler, which picks the kind of reminder from the button:
    // this one leads to the address with "mobile".
    auto sms = std::static_pointer_cast<Button>(screen->headView()->viewWithTag(MVTPriNotViewController::kSmsTag));
    screen->NotiBtClicked(*sms);
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->message(), "发送成功");
    auto sent = service().lastRequest("/services/norvo/class/notice/7102/mobile/sms");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->formValue("uids"), "2001,2003,2005");
    // Success ends the reminder mode and marks just the ticked rows: row 0 becomes "mobile" and
    // shows "messaged", row 1 stays empty and shows "no_read". The ticks themselves outlast the
    // mode, so row 1 still holds "0" at the end.
    EXPECT_FALSE(screen->isLeak());
    EXPECT_EQ(screen->unreadList()[0].reminded, "mobile");
    EXPECT_EQ(screen->unreadList()[1].reminded, "");
    EXPECT_EQ(MVTPriNotCell::statusPicture(screen->unreadList()[1], MVTPriNotCell::kUnread), "no_read");
    EXPECT_EQ(MVTPriNotCell::statusPicture(screen->unreadList()[0], MVTPriNotCell::kUnread), "messaged");
    EXPECT_EQ(screen->choseArray()[1], "0");
}

TEST_F(NoticeScreensTest, ReadByAllHasOneReadSectionAndARemindingFindsNobody) {
    signIn("teacher");
    // The reply has no unread list, and its read list mixes one reader with a bare 5. The 5 is
    // skipped instead of spoiling the list, which leaves a single reader.
    service().setReply("GET", "/services/norvo/class/notice/7200/read/user/list",
                       Reply::json({{"read", Json::array({{{"uid", 2001}, {"name", "李明"}}, 5})}}));
    auto screen = openReadStatus({{"id", 7200}, {"uid", 1001}});
    EXPECT_EQ(screen->readList().size(), 1u);
    // Sections that would be empty are left out, so the index does not name a fixed kind: with
    // nobody unread, section 0 is the read one, while in the reminder test above it is the unread
    // one.
    EXPECT_EQ(screen->sectionTitle(0), "已读");
    screen->sendPriOrMessageNotifinationWithType("pm");
    // The alert is expected without any wait, because having no receivers is found out before a
    // request is made. The check that follows confirms that nothing reached the service.
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "没有可以发送的对象");
    EXPECT_FALSE(service().lastRequest("/services/norvo/class/notice/7200/pm/sms"));
}

TEST_F(NoticeScreensTest, AReaderWithoutANameShowsNoPlaceholderAndOneNamedByUserIdKeepsTheId) {
    signIn("teacher");
    // A reader's id may come under "userId" or "uid" and as a number or a string. Names, times and
    // reminder kinds arrive as null, as a placeholder text or not at all, and each of these has to
    // end up as an empty value.
    service().setReply("GET", "/services/norvo/class/notice/7201/read/user/list",
                       Reply::json({{"read", Json::array({{{"userId", 2002}, {"name", nullptr}, {"role", "student"},
                                                           {"dateline", nullptr}},
                                                          {{"uid", 2003}, {"role", "parent"}},
                                                          {{"uid", "2004"}, {"name", "<null>"}, {"dateline", "<null>"}}})},
                                    {"unread", Json::array({{{"uid", 2005}, {"name", "王芳"}, {"smsType", nullptr}},
                                                            {{"uid", 2006}, {"name", "赵强"}, {"smsType", "(null)"}}})}}));
    auto screen = openReadStatus({{"id", 7201}, {"uid", 1001}});
    ASSERT_TRUE(pumpUntil([&] { return screen->readList().size() == 3; }));
    // Without a time or a reminder the receiver has none: not read when, not reminded.
    for (const auto& reader : screen->readList()) EXPECT_EQ(reader.dateline, "") << reader.person.uid;
    ASSERT_EQ(screen->unreadList().size(), 2u);
    for (const auto& unread : screen->unreadList()) {
        EXPECT_EQ(unread.reminded, "") << unread.person.uid;
        EXPECT_EQ(MVTPriNotCell::statusPicture(unread, MVTPriNotCell::kUnread), "no_read") << unread.person.uid;
    }
    screen->priTableView()->layoutIfNeeded();
    driver->pump();
    // The readers' views are found by their accessibility hint, which carries the user id. A
    // reader without a usable name therefore still has a view that can be told from the others.
    for (const char* id : {"2002", "2003", "2004"})
        EXPECT_NE(driver->find([id = std::string(id)](const View& v) { return v.accessibilityHint() == id; }), nullptr) << id;
    auto student = driver->find([](const View& v) { return v.accessibilityHint() == "2002"; });
    ASSERT_NE(student, nullptr);
    EXPECT_EQ(student->accessibilityValue(), "student");
    for (const auto& text : driver->visibleTexts()) EXPECT_EQ(text.find("null"), std::string::npos) << text;
}

TEST_F(NoticeScreensTest, OnlyTheTeacherWhoWroteTheNoticeGetsTheReminderButton) {
    signIn("teacher");
    // Two conditions are tried one at a time. Here the role fits but the notice belongs to 1002;
    // below, the notice belongs to teacher 1001 but a student is looking.
    EXPECT_FALSE(openReadStatus({{"id", 7101}, {"uid", "1002"}})->leakButton());
    signIn("student");
    EXPECT_FALSE(openReadStatus({{"id", 7101}, {"uid", 1001}})->leakButton());
}

// The service keeps how each receiver was reminded: a read status opened again shows the
// private letter and the SMS where they went, the later one where both did.
TEST_F(NoticeScreensTest, AReopenedReadStatusShowsHowEachReceiverWasReminded) {
    signIn("teacher");
    // Opens a new read status for each reminder. Its rows all start ticked, so the list names the
    // rows to leave out, not those to remind.
    auto remind = [&](const std::vector<int>& untick, const char* kind) {
        auto screen = openReadStatus({{"id", 7102}, {"uid", 1001}});
        screen->leakBtnClicked();
        driver->pump();
        for (int row : untick) screen->changedChoseArray(row);
        screen->sendPriOrMessageNotifinationWithType(kind);
        EXPECT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
        EXPECT_EQ(driver->alert()->message(), "发送成功");
        // The alert has to be closed before the next reminder, or the next wait for an alert would
        // end at once on this old one.
        driver->pressAlertButton(0);
    };
    remind({1, 3}, "pm");         // 2001, 2003, 2005 by letter
    remind({0, 1, 2, 3}, "mobile");  // 2005 by SMS as well
    auto screen = openReadStatus({{"id", 7102}, {"uid", 1001}});
    // One picture for each of 2001 to 2005. Rows 0 and 2 got only the letter and rows 1 and 3
    // nothing; row 4 got the letter and then the SMS, so the later "messaged" replaces "lettered".
    const char* const pictures[] = {"lettered", "no_read", "lettered", "no_read", "messaged"};
    ASSERT_EQ(screen->unreadList().size(), 5u);
    for (std::size_t row = 0; row < 5; ++row)
        EXPECT_EQ(MVTPriNotCell::statusPicture(screen->unreadList()[row], MVTPriNotCell::kUnread), pictures[row])
            << row;
}

TEST_F(NoticeScreensTest, AFailedReminderKeepsTheModeAndTheTicks) {
    signIn("teacher");
    auto screen = openReadStatus({{"id", 7102}, {"uid", 1001}});
    screen->leakBtnClicked();
    driver->pump();
    // Only the sending address is made to fail, and only after the screen has loaded, so the
    // unread list is there to be reminded and the failure is that of the reminder alone.
    service().setReply("POST", "/services/norvo/class/notice/7102/pm/sms", Reply::text("", "text/plain", 500));
    screen->sendPriOrMessageNotifinationWithType("pm");
    // Either state counts as finished, an overlay that has been dropped or one that is merely
    // hidden, so the test does not depend on how the screen puts it away.
    ASSERT_TRUE(pumpUntil([&] { return !screen->HUD() || !screen->HUD()->isShowing(); }));
    // The mode stays on and row 0 stays unmarked, so the author can send again without choosing
    // anew and no picture claims a reminder that did not go out.
    EXPECT_TRUE(screen->isLeak());
    EXPECT_EQ(screen->unreadList()[0].reminded, "");
}

TEST_F(NoticeScreensTest, OfflineAReminderEndsItsOverlayWithTheNoNetworkBannerAndSendsNothing) {
    signIn("teacher");
    auto screen = openReadStatus({{"id", 7102}, {"uid", 1001}});
    screen->leakBtnClicked();
    driver->pump();
    // The connection goes only once the read status is open, since its list has to come from the
    // service first. From here on the reminder is the one thing that needs the network.
    Reachability::setOverride(ReachabilityState::offline());
    screen->sendPriOrMessageNotifinationWithType("mobile");
    EXPECT_TRUE(pumpUntil([&] { return !screen->HUD() || !screen->HUD()->isShowing(); }));
    EXPECT_TRUE(pumpUntil([&] { return bannerText() == "没有网络,请检查网络连接"; }));
    EXPECT_FALSE(service().lastRequest("/services/norvo/class/notice/7102/mobile/sms"));
    EXPECT_TRUE(screen->isLeak());
}

TEST_F(NoticeScreensTest, ReceiverGroupsFallIntoSectionsWithCapitalsUnderTheirOwnLetter) {
    // Needs no screen or sign-in, as the sorting is a plain function of the groups. It returns
    // them in order, each with its sort key added under "firstName".
    const Json items = NoticeStore::sortedReceiverGroups(
        Json::array({{{"name", "高一"}}, {{"name", "Zeta组"}}, {{"name", "初二"}}, {{"name", "3班"}}, {{"name", "Alpha组"}}}));
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(textOf(item, "name"));
    EXPECT_EQ(names, (std::vector<std::string>{"3班", "Alpha组", "初二", "高一", "Zeta组"}));
    // The key is made of the initials of the name, with "#" for a first character that is no
    // letter: "3班" gives "#b" and "高一" gives "gy". Capitals are not sorted ahead of the rest: by
    // raw character codes "Zeta组" would come before "初二", yet it ends up last, after g.
    EXPECT_EQ(textOf(items[0], "firstName"), "#b");
    EXPECT_EQ(textOf(items[3], "firstName"), "gy");
}

TEST_F(NoticeScreensTest, TheAdministratorsPickerSectionsTheGroupsAndRefusesHalfAChoice) {
    signInNotices("admin");
    // Opens with neither groups nor roles chosen, so that picking one group below makes exactly
    // half of a choice.
    auto picker = MVTPersonListViewController::initWithArray({}, {});
    showPushed(picker);
    ASSERT_TRUE(pumpUntil([&] { return !picker->titleArray().empty(); }));
    std::vector<std::string> titles = picker->sectionIndexTitlesForTableView(*picker->mytableview());
    EXPECT_EQ(titles, (std::vector<std::string>{"#", "A", "C", "G"}));
    // Section 3 is "G" in the index checked above, and its first row is "高一年级".
    picker->didSelectRowAtIndexPath(*picker->mytableview(), {3, 0});
    picker->sendList();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "您没有选择接收人身份");
    driver->pressAlertButton(0);
    // Being refused does not cost the administrator the group: it is still chosen after the alert,
    // and only the role remains to be added.
    EXPECT_EQ(picker->sendArray()[0].name, "高一年级");
}

// A group the composer handed in under another name is the listed group: its row shows the
// check mark and a tap clears it instead of choosing the group a second time.
TEST_F(NoticeScreensTest, AGroupHandedInUnderAnotherNameIsToggledByItsIdNotChosenTwice) {
    signInNotices("admin");
    // The composer's entry has the id as the text "21" and the shorter name "高一", while the
    // service lists the group as "高一年级". Matching by name would miss it, and a tap would then add
    // the same group again.
    auto picker = MVTPersonListViewController::initWithArray(ListChoice::of(Json::array({{{"id", "21"}, {"name", "高一"}}})).entries,
                                                             {"教师"});
    showPushed(picker);
    ASSERT_TRUE(pumpUntil([&] { return !picker->titleArray().empty(); }));
    auto table = picker->mytableview();
    const IndexPath row{3, 0};
    // The row is brought into view first, because the checks below read its cell and the taps need
    // it on the screen.
    table->scrollToRowAtIndexPath(row, TableViewScrollPosition::Top, false);
    driver->pump();
    // Fetches the cell anew on each call instead of keeping one, since a tap may make the table
    // replace it.
    auto checked = [&] { return table->cellForRowAtIndexPath(row)->accessoryView() != nullptr; };
    ASSERT_EQ(picker->myArray().idAt(3), "21");
    EXPECT_TRUE(checked());
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath(row)));
    driver->pump();
    EXPECT_FALSE(checked());
    EXPECT_TRUE(picker->sendArray().empty());
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath(row)));
    driver->pump();
    EXPECT_TRUE(checked());
    ASSERT_EQ(picker->sendArray().size(), 1u);
    // Once cleared and chosen again, the entry comes from the picker's own list, so it now has the
    // listed name and not the "高一" it was handed in with.
    EXPECT_EQ(picker->sendArray()[0].name, "高一年级");
}

// The teacher's member picker tells its choice by the notification "reloadDataForReceivers",
// which the composer observes only while the picker is open (once, however often it opened
// it) and takes as its new receivers.
TEST_F(NoticeScreensTest, TheComposerTakesThePickersChoiceByNotificationWhileThePickerIsOpen) {
    signIn("teacher");
    auto composer = openComposer();
    auto& center = NotificationCenter::defaultCenter();
    const char* name = MVTSelectMemberViewController::kReloadDataForReceivers;
    // The second opening is the one that matters: an observation left over from the first would
    // make the count 2, and one choice would then be taken twice.
    for (int opening = 0; opening < 2; ++opening) {
        composer->addList();
        driver->settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<MVTSelectMemberViewController>(navigation->topViewController()));
        EXPECT_EQ(center.observerCount(name), 1u) << opening;
        // Only the first picker is popped. The second stays open, so the composer is still
        // listening when the choice is posted below.
        if (opening == 0) {
            navigation->popViewController(false);
            driver->settle();
        }
    }
    const Json chosen = Json::array({{{"name", "三年级一班"}, {"id", 11}}, {{"name", "李明"}, {"uid", "2001"}, {"role", "student"}}});
    center.postNotification(name, chosen);
    EXPECT_EQ(asTheyCame(composer->recievedArray()), chosen);
    // Taking the choice ends the observation by itself: the test has not popped the picker at this
    // point.
    EXPECT_EQ(center.observerCount(name), 0u);
    // Once the picker is gone the composer no longer listens.
    center.postNotification(name, Json::array({{{"name", "别的班"}, {"id", 99}}}));
    EXPECT_EQ(asTheyCame(composer->recievedArray()), chosen);
}

// Receivers the composer hands the member picker and gets back untouched are the entries it
// had, byte for byte (a number stays a number, a key of its own stays); a class all of whose
// members are picked goes back as the class the picker listed, whatever name it came under.
// What is sent is read from the entries that came back.
TEST_F(NoticeScreensTest, ReceiversHandedToThePickerAndBackKeepTheirBytesAndAWholeClassGoesAsTheClass) {
    signIn("teacher");
    // The id "s::2001" is the beginning of "s::20011", which sits in the other class. Ids compared
    // by their beginning, or searched for inside a joined text, would mix up the two students.
    const Json classes = Json::array(
        {{{"id", 11}, {"name", "三年级一班"}, {"list", {{{"id", "s::2001"}, {"name", "李明"}}, {{"id", "s::2002"}, {"name", "王芳"}}}}},
         {{"id", 12}, {"name", "三年级二班"}, {"list", {{{"id", "s::20011"}, {"name", "张三"}}, {{"id", "s::2003"}, {"name", "刘洋"}}}}}});
    service().setReply("GET", "/services/norvo/user/1001/class/user/receivers", Reply::json(classes));
    auto composer = openComposer();
    // The name differs from the listed "张三", and "seat" is a key the picker has no use for. Both
    // have to come back, which shows that the entry itself is kept and not rebuilt from the
    // picker's list.
    const Json member = {{"name", "张三同学"}, {"uid", "s::20011"}, {"role", "student"}, {"seat", 7.5}};
    const Json handedIn = Json::array({{{"name", "一班"}, {"id", "11"}}, member});
    composer->reloadDataForReceivers(ListChoice::of(handedIn));
    composer->addList();
    driver->settle();
    auto picker = std::dynamic_pointer_cast<MVTSelectMemberViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(pumpUntil([&] { return picker->sections().count() == 2; }));
    // The class handed in as "11" counts as both of its members, although the service lists its id
    // as a number. In the second class only "s::20011" is picked, so that class is not whole and
    // returns as a single member.
    EXPECT_EQ(picker->pickedCount(0), 2);
    EXPECT_EQ(picker->pickedCount(1), 1);
    picker->addReceivers();
    ASSERT_TRUE(pumpUntil([&] { return navigation->topViewController() == composer; }));

    const Json back = asTheyCame(composer->recievedArray());
    ASSERT_EQ(back.size(), 2u);
    // Compared as dumped text, so a changed number form or an added key shows up. The class has
    // taken over the listed name and the numeric id.
    EXPECT_EQ(back[0].dump(), (Json{{"name", "三年级一班"}, {"id", 11}}).dump());
    EXPECT_EQ(back[1].dump(), member.dump());

    composer->addTableView->layoutIfNeeded();
    composer->mytextField()->setText("家长会");
    composer->textView()->setText("周五下午");
    composer->sendBtnClicked(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("/services/norvo/class/notice/1001/publish").has_value(); }));
    // A class goes by its id and a member by its uid, in the order of the entries: "11" and then
    // "s::20011".
    EXPECT_EQ(part(*service().lastRequest("/services/norvo/class/notice/1001/publish"), "permissions"), "11,s::20011");
}

TEST_F(NoticeScreensTest, ATeachersNoticeSendsReceiptFirstThenPermissionsTitleAndContent) {
    signIn("teacher");
    auto composer = openComposer();
    // The form is checked in steps, and each step here mends just what the last alert named: first
    // the receivers, then the length of the title, then the content. A send that fails a check
    // leaves the composer ready for the next try.
    composer->sendBtnClicked(nullptr);
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "请添加接收人后提交");
    driver->pressAlertButton(0);

    composer->reloadDataForReceivers(ListChoice::of(Json::array({{{"name", "一班"}, {"id", 11}}, {{"name", "李明"}, {"uid", 2001}}})));
    composer->addTableView->layoutIfNeeded();
    // Twenty-one letters, one more than the limit of 20: the 63 letters are cut to the first 21.
    composer->mytextField()->setText(std::string(21 * 3, 'a').substr(0, 21));
    composer->sendBtnClicked(nullptr);
    EXPECT_EQ(driver->alert()->message(), "标题不能多于20个字");
    driver->pressAlertButton(0);
    composer->mytextField()->setText("期末考试");
    composer->sendBtnClicked(nullptr);
    EXPECT_EQ(driver->alert()->message(), "请添加内容后提交");
    driver->pressAlertButton(0);

    // Turns the receipt on, which is sent as "1". The administrator's test below leaves it alone
    // and sees "0".
    composer->huizhi();
    composer->textView()->setText("下周一考试");
    int published = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("publishNewNoti", [&](const Notification&) { ++published; });
    composer->sendBtnClicked(nullptr);
    // The notification marks the end of a successful send, so the recorded request can be read
    // after it without a further wait.
    ASSERT_TRUE(pumpUntil([&] { return published == 1; }));
    auto sent = service().lastRequest("/services/norvo/class/notice/1001/publish");
    ASSERT_TRUE(sent);
    EXPECT_EQ(partNames(*sent), (std::vector<std::string>{"receipt", "uid", "permissions", "title", "content"}));
    EXPECT_EQ(part(*sent, "receipt"), "1");
    EXPECT_EQ(part(*sent, "permissions"), "11,2001");

    // The class list now starts with the new notice.
    auto list = NotiViewController::initWithClassDic(NoticeClass::named("11", ""));
    ASSERT_TRUE(pumpUntil([&] { return !list->isloading(); }));
    EXPECT_EQ(list->myArray().at(0).title, "期末考试");
}

TEST_F(NoticeScreensTest, AnAdministratorsNoticeSendsRolesNameAndReceiversInAnyLanguage) {
    signInNotices("admin");
    auto composer = openComposer();
    // Hands the composer groups and roles together, as the administrator's picker does when it
    // answers its delegate.
    composer->returnList(ListChoice{ListChoice::of(Json::array({{{"name", "高一年级"}, {"id", 21}}})).entries, std::vector<std::string>{"教师", "学生"}});
    // The same two roles have two forms: the screen shows them in Chinese, joined by "、" and in
    // brackets, while the service gets the English words joined by a comma, whatever language is
    // displayed.
    EXPECT_EQ(composer->dealSelectedRole(), "(教师、学生)");
    EXPECT_EQ(composer->dealSelectedRoleParam(), "teacher,student");
    composer->addTableView->reloadData();
    composer->addTableView->layoutIfNeeded();
    composer->mytextField()->setText("全校通知");
    ASSERT_TRUE(composer->nameTextField());
    composer->nameTextField()->setText("教务处");
    composer->textView()->setText("内容");
    composer->sendBtnClicked(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("/services/norvo/admin/1101/notice/publish").has_value(); }));
    auto sent = *service().lastRequest("/services/norvo/admin/1101/notice/publish");
    // Compared with a teacher's notice, "roles", "name" and "receivers" take the place of
    // "permissions", and the receipt still goes first.
    EXPECT_EQ(partNames(sent), (std::vector<std::string>{"receipt", "uid", "roles", "name", "receivers", "title", "content"}));
    EXPECT_EQ(part(sent, "receipt"), "0");
    EXPECT_EQ(part(sent, "roles"), "teacher,student");
}

TEST_F(NoticeScreensTest, ARefusedOrFailedSendKeepsTheFormAndTheButton) {
    signIn("teacher");
    auto composer = openComposer();
    composer->reloadDataForReceivers(ListChoice::of(Json::array({{{"name", "一班"}, {"id", 11}}})));
    composer->addTableView->layoutIfNeeded();
    composer->mytextField()->setText("标题");
    composer->textView()->setText("内容");
    // A reply that arrives but does not confirm the save, be it false, 0 or an empty body, gives
    // "保存失败". An error status such as 503 gives "发送失败", so the user can tell the two apart.
    struct Case {
        Reply reply;
        std::string message;
    } cases[] = {{Reply::json({{"success", false}}), "保存失败,请重新发送"},
                 {Reply::json({{"success", 0}}), "保存失败,请重新发送"},
                 {Reply::text("", "text/plain"), "保存失败,请重新发送"},
                 {Reply::text("down", "text/plain", 503), "发送失败,请重新发送"}};
    // One composer goes through all the cases. Each send is possible only because the failure
    // before it released the form, which is why the sending flag is checked in every round.
    for (const auto& c : cases) {
        service().setReply("POST", "/services/norvo/class/notice/1001/publish", c.reply);
        composer->sendBtnClicked(nullptr);
        ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
        EXPECT_EQ(driver->alert()->message(), c.message);
        driver->pressAlertButton(0);
        EXPECT_FALSE(composer->issending);
        EXPECT_EQ(composer->mytextField()->text(), "标题");
    }
}

TEST_F(NoticeScreensTest, ChipsAreDeletedOneAtATimeByTheirButton) {
    signIn("teacher");
    auto composer = openComposer();
    composer->reloadDataForReceivers(ListChoice::of(
        Json::array({{{"name", "一班"}, {"id", 11}}, {{"name", "二班"}, {"id", 12}}, {{"name", "李明"}, {"uid", 2001}},
                     {{"name", "李明家长"}, {"uid", 3001}}})));
    composer->addTableView->layoutIfNeeded();
    // The receivers' row is as tall as its chips need: 130 with four of them, and 110 once one is
    // gone.
    EXPECT_EQ(composer->heightForRowAtIndexPath(*composer->addTableView, {0, 2}), 130);
    // Choosing a chip only marks it, and a later choice replaces the earlier one. After 2 and then
    // 0 the tag is 10000, which is 10000 plus index 0, and the button then removes just that chip:
    // "一班" goes, three remain and "二班" moves to the front.
    composer->deleteReceiver(2);
    composer->deleteReceiver(0);
    EXPECT_EQ(composer->selectTag(), 10000);
    composer->cancelBtnClick();
    EXPECT_EQ(composer->recievedArray().size(), 3u);
    EXPECT_EQ(composer->recievedArray()[0].name, "二班");
    composer->addTableView->layoutIfNeeded();
    EXPECT_EQ(composer->heightForRowAtIndexPath(*composer->addTableView, {0, 2}), 110);
}

TEST_F(NoticeScreensTest, ASendRightAfterATakeWaitsForTheConversionAndGoesOnceWithTheVoiceLast) {
    // A generated tone replaces the microphone, so the take has sound on any machine. The input is
    // set back to none at the end, as it is shared and would reach later tests.
    AudioRecorder::setInput([] { return makeToneSource(440.0, 0.5); });
    signIn("teacher");
    auto composer = openComposer();
    composer->reloadDataForReceivers(ListChoice::of(Json::array({{{"name", "一班"}, {"id", 11}}})));
    composer->addTableView->layoutIfNeeded();
    composer->mytextField()->setText("听写");

    // Holding a finger on the record button makes the take and lifting it ends the take. The path
    // is checked next, because the rest of the test needs a take that was kept.
    const int finger = driver->beginTouch(driver->centerOf(*composer->vedioImageView));
    driver->advance(1.2);
    driver->endTouch(finger);
    ASSERT_FALSE(composer->vedioPath.empty());
    // The real conversion is allowed to finish and the flag is then put back to false by hand.
    // This fixes the moment between take and conversion, which would otherwise depend on how fast
    // the background work runs.
    pumpUntil([&] { return composer->audioRecord->isWavToAmrCompleted(); });
    BackgroundQueue::shared().waitIdle();
    composer->audioRecord->setIsWavToAmrCompleted(false);

    // Only a voice: the send waits under its overlay with the button off.
    int published = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("publishNewNoti", [&](const Notification&) { ++published; });
    // The button itself is passed here, unlike the null in other tests, as the test goes on to
    // check that it is switched off while the send waits.
    composer->sendBtnClicked(composer->publishButton.get());
    driver->pump();
    EXPECT_FALSE(composer->complete);
    EXPECT_FALSE(composer->publishButton->isEnabled());
    EXPECT_FALSE(service().lastRequest("/services/norvo/class/notice/1001/publish"));
    composer->audioRecord->setIsWavToAmrCompleted(true);
    // The end of the conversion is announced twice on purpose. The first call releases the waiting
    // send and the second has to find nothing left to send.
    composer->wavToAmrComplete();
    composer->wavToAmrComplete();
    ASSERT_TRUE(pumpUntil([&] { return published == 1; }));
    // A second send would start a little later, so the background queue and the main loop get ten
    // more turns before the requests are counted. Counting at once could miss it.
    for (int i = 0; i < 10; ++i) {
        BackgroundQueue::shared().waitIdle();
        driver->pump();
    }
    std::size_t sends = 0;
    for (const auto& r : service().requests()) sends += r.path == "/services/norvo/class/notice/1001/publish";
    EXPECT_EQ(sends, 1u);
    EXPECT_EQ(published, 1);
    auto sent = service().lastRequest("/services/norvo/class/notice/1001/publish");
    // With no text in the body there is no "content" part, so the voice is at index 4, which the
    // next line reads, and its duration closes the form.
    EXPECT_EQ(partNames(*sent), (std::vector<std::string>{"receipt", "uid", "permissions", "title", "amr", "duration"}));
    EXPECT_FALSE(sent->parts[4].bytes.empty());
    AudioRecorder::setInput(nullptr);
}

TEST_F(NoticeScreensTest, ATouchWhileTheSendWaitsUnderItsOverlayLeavesItToGoOnceTheTakeIsConverted) {
    AudioRecorder::setInput([] { return makeToneSource(440.0, 0.5); });
    signIn("teacher");
    auto composer = openComposer();
    composer->reloadDataForReceivers(ListChoice::of(Json::array({{{"name", "一班"}, {"id", 11}}})));
    composer->addTableView->layoutIfNeeded();
    composer->mytextField()->setText("听写");
    // The point is worked out before the send, so the same spot can be touched again later while
    // the overlay is up.
    const Point button = driver->centerOf(*composer->vedioImageView);
    int finger = driver->beginTouch(button);
    driver->advance(1.2);
    driver->endTouch(finger);
    pumpUntil([&] { return composer->audioRecord->isWavToAmrCompleted(); });
    BackgroundQueue::shared().waitIdle();
    // Puts the composer back into the state of a take not yet converted, so the send below has to
    // wait.
    composer->audioRecord->setIsWavToAmrCompleted(false);

    // A real tap on the button, not a direct call of the handler, so the send starts the way the
    // later touches arrive.
    ASSERT_TRUE(driver->tap(composer->publishButton));
    driver->pump();
    ASSERT_TRUE(composer->sendingHUD());
    EXPECT_FALSE(composer->complete);
    // "正在发送" lets touches through: a finger on the screen (on the record button too)
    // neither starts a take nor takes the send's place.
    for (const Point at : {Point{button.x, button.y - 250}, button}) {
        finger = driver->beginTouch(at);
        EXPECT_FALSE(composer->vedioing());
        driver->advance(0.3);
        driver->endTouch(finger);
    }
    EXPECT_FALSE(composer->complete);
    EXPECT_FALSE(service().lastRequest("/services/norvo/class/notice/1001/publish"));

    composer->audioRecord->setIsWavToAmrCompleted(true);
    composer->wavToAmrComplete();
    ASSERT_TRUE(waitForRequests("class/notice/1001/publish", 1, composer->view()));
    EXPECT_EQ(requestsTo("class/notice/1001/publish").size(), 1u);
    AudioRecorder::setInput(nullptr);
}

TEST_F(NoticeScreensTest, ReadListsOfEveryWrongKindLeaveAQuietScreenWithoutReceivers) {
    signIn("teacher");
    // The kinds are text that is no JSON, an error status, an array in place of the object, lists
    // of the wrong type, a list without a single usable entry, and two mebibytes of opening
    // brackets. The last nests so deeply that a parser calling itself for each level could run out
    // of stack.
    const Reply wrong[] = {
        Reply::text("<html>", "text/plain"),
        Reply::json(Json::array({1, 2}), 500),
        Reply::json(Json::array({{{"uid", 2001}}})),
        Reply::json({{"read", 5}, {"unread", "x"}}),
        Reply::json({{"unread", Json::array({7, "x", nullptr})}}),
        Reply::text(std::string(2u * 1024 * 1024, '['), "application/json"),
    };
    for (const auto& reply : wrong) {
        service().setReply("GET", "/services/norvo/class/notice/7300/read/user/list", reply);
        // Built by hand and not through openReadStatus, because this test has to wait for the end
        // of the loading, with a longer limit for the large reply, and not just for the table.
        auto screen = std::make_shared<MVTPriNotViewController>();
        screen->setItemDic(Notice::fromJson({{"id", 7300}, {"uid", 1001}}));
        showPushed(screen);
        ASSERT_TRUE(pumpUntil([&] { return !screen->isloading() && !MVTPublicMethod::isShowingAnimation(screen->view()); }, 30));
        EXPECT_TRUE(screen->unreadList().empty());
        EXPECT_TRUE(screen->readList().empty());
        EXPECT_TRUE(screen->choseArray().empty());
        // Reminding nobody sends nothing.
        screen->sendPriOrMessageNotifinationWithType("pm");
        ASSERT_TRUE(driver->alert());
        EXPECT_EQ(driver->alert()->message(), "没有可以发送的对象");
        driver->pressAlertButton(0);
        // Each reply gets a new screen from the root, so nothing from the round before can make
        // the lists look right.
        navigation->popToRootViewController(false);
    }
    EXPECT_FALSE(service().lastRequest("/services/norvo/class/notice/7300/pm/sms"));
}

TEST_F(NoticeScreensTest, ReceiverListsOfEveryWrongKindKeepTheEarlierChoiceForTheComposer) {
    signInNotices("admin");
    // The third reply holds a proper group but wraps it in an object. The receivers are expected
    // as a bare array, so it counts as wrong like the others and no group is shown.
    const Reply wrong[] = {
        Reply::text("<html>", "text/plain"),
        Reply::json(Json::array({1, 2}), 500),
        Reply::json({{"list", Json::array({{{"id", 21}, {"name", "高一年级"}}})}}),
        Reply::json(Json::array({7, "x"})),
        Reply::text(std::string(2u * 1024 * 1024, '['), "application/json"),
    };
    const Json earlier = Json::array({{{"id", 21}, {"name", "高一年级"}}});
    for (const auto& reply : wrong) {
        service().setReply("GET", "/services/norvo/admin/1101/notice/receiver", reply);
        auto composer = openComposer();
        composer->returnList(ListChoice{ListChoice::of(earlier).entries, std::vector<std::string>{"家长"}});
        auto picker = MVTPersonListViewController::initWithArray(composer->recievedArray(), {"家长"});
        // The picker gives its answer to its delegate, so without this line going back would not
        // reach the composer and the check below would prove nothing.
        picker->setDelegate(composer);
        navigation->pushViewController(picker, false);
        ASSERT_TRUE(pumpUntil([&] { return !picker->isLoading(); }, 30));
        EXPECT_TRUE(picker->myArray().empty());
        EXPECT_TRUE(picker->titleArray().empty());
        // Not each kind of wrong reply has to raise an alert, so one is closed only if it is
        // there.
        if (driver->alert()) driver->pressAlertButton(0);
        // Back answers with the choice the composer passed.
        picker->goback();
        EXPECT_EQ(asTheyCame(composer->recievedArray()), earlier);
        // The role makes the same trip as the groups: "家长" goes to the picker and comes back to be
        // sent as "parent", although the picker had no list to show.
        EXPECT_EQ(composer->dealSelectedRoleParam(), "parent");
    }
}

}  // namespace
