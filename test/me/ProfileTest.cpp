// The profile page: its buttons by relationship and opener, the removal with its
// notifications and the contacts cache, the feed row, and the honor wall and privacy
// screens it leads to.

#include "SpaceFixture.h"

#include "me/MVTHonorWallViewController.h"
#include "me/MVTPathView.h"
#include "me/MVTPrivacySettingViewController.h"

#include "chat/ChatStore.h"
#include "chat/MVTChatViewController.h"
#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsStore.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using testing_support::SpaceTest;

namespace {

// Drives the profile page and the screens around it through the fixture's window, with a sample
// service answering the requests. A test signs in, puts the service's answer in place and only
// then opens the page, because the page asks for its data as it opens. Replies come later, so the
// tests pump until a condition holds before they check what is shown. The static helpers read the
// page's two buttons as text, and `answerInfo` decides the relationship from which the page
// chooses them. The navigation stack, the driver and the service come from the fixture and are
// shared by the steps within a test.
class ProfileTest : public SpaceTest {
protected:
    // The title of the right bar button, or "" when there is none.
    static std::string rightTitle(MVTPersonDetailViewController& page) {
        auto item = page.navigationItem().rightBarButtonItem();
        if (!item) return "";
        // The bar's text buttons carry their title in a label.
        for (const auto& sub : item->customView()->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(sub)) return label->text();
        // A button without a label must not pass for no button, so it gives a title that no case
        // expects.
        return "?";
    }
    // No button and a button with an empty title both give "", so an expected "" does not tell the
    // two apart.
    static std::string footerTitle(MVTPersonDetailViewController& page) {
        auto button = page.footerButton();
        return button ? button->titleForState(ControlStateNormal) : std::string();
    }
    // Sets the info reply for one owner; `%@` stands where the signed-in id goes, so the same
    // answer serves whichever account looks. The handler runs after this method has returned,
    // which is why it captures its arguments by copy.
    void answerInfo(const std::string& owner, Json friendStatus, const std::string& role) {
        service().route("GET", "services/norvo/user/%@/space/" + owner + "/info",
                        [owner, friendStatus, role](const RecordedRequest&) {
                            Json reply = {{"success", 1}, {"id", owner}, {"name", "某人"}, {"role", role},
                                          {"classNames", "三年级一班"}, {"feed", "最近的动态"}};
                            // A discarded value leaves the key out altogether, while null is sent
                            // as a null; the page has to cope with both.
                            if (!friendStatus.is_discarded()) reply["friendStatus"] = friendStatus;
                            return Reply::json(reply);
                        });
    }
};

TEST_F(ProfileTest, ButtonsFollowTheOpenerAndTheRelationship) {
    // Marks "no friendStatus key in the reply". Null cannot do that job, as a null status is a
    // case of its own below.
    const Json absent = Json(Json::value_t::discarded);
    // The same status can give different buttons by opener: 0 seen from "linkMan" keeps 发消息 in the
    // footer, while 0 with an empty opener shows 等待验证. Null and "" both count as no relationship
    // and offer 添加好友. The last row is the signed-in person's own profile, which has neither button
    // even with status 1.
    struct Case {
        const char* signedIn;
        const char* shown;
        const char* role;
        const char* from;
        Json status;
        const char* footer;
        const char* right;
    } cases[] = {
        {"1001", "2001", "student", "linkMan", absent, "发消息", "添加好友"},
        {"1001", "2001", "student", "linkMan", 0, "发消息", ""},
        {"1001", "2001", "student", "linkMan", 5, "发消息", "更多"},
        {"3001", "2001", "student", "linkMan", absent, "发消息", ""},
        {"2001", "1001", "teacher", "", nullptr, "添加好友", ""},
        {"2001", "1001", "teacher", "", "", "添加好友", ""},
        {"2001", "1001", "teacher", "", 0, "等待验证", ""},
        {"2001", "1001", "teacher", "", 1, "发消息", "更多"},
        {"2001", "3001", "parent", "searchFriend", absent, "", ""},
        {"2001", "2001", "student", "linkMan", 1, "", ""},
    };
    // Several rows show the same owner with another status, so the reply is set anew before each
    // page is opened; a page opened first would be judged by the previous row's answer.
    for (const auto& c : cases) {
        signIn(c.signedIn);
        answerInfo(c.shown, c.status, c.role);
        auto page = openProfile(c.shown, c.from);
        EXPECT_EQ(footerTitle(*page), c.footer) << c.signedIn << "→" << c.shown << " " << c.from << " " << c.status.dump();
        EXPECT_EQ(rightTitle(*page), c.right) << c.signedIn << "→" << c.shown << " " << c.from << " " << c.status.dump();
    }
}

TEST_F(ProfileTest, AnOwnerWhoseIdCannotBeAPathSendsNothingAndEndsAsAFailedLoad) {
    signIn("2001");
    // Built by hand, since the owner's record has to be altered before the page gets it.
    auto profile = std::make_shared<MVTPersonDetailViewController>();
    Json user = owner("1001");
    // The slash would split one id into two path segments, so a request built from it would name a
    // different resource.
    user["uid"] = "10/01";
    profile->setUserDict(ProfileUser::fromJson(user));
    profile->setFromWhere("linkMan");
    navigation = myNavigationController::withRoot(std::make_shared<ViewViewController>());
    driver->show(navigation);
    navigation->pushViewController(profile, false);
    ASSERT_TRUE(pumpUntil([&] { return bannerText() == "请求失败,请稍后再试"; }));
    EXPECT_FALSE(hudShowing(profile->view()));
    // Searches for "/info" in any recorded path rather than for the exact address, so a request
    // sent with a mangled id is caught as well.
    for (const auto& request : service().requests()) EXPECT_EQ(request.path.find("/info"), std::string::npos);
}

TEST_F(ProfileTest, ApplicationFromTheFriendSearchMarksTheResultWaiting) {
    signIn("2001");
    answerInfo("1001", nullptr, "teacher");
    service().setReply("POST", "services/norvo/2001/friend/1001/apply", Reply::json({{"success", 1}}));
    // The friend search hears it from the contacts store, as every list does.
    std::vector<std::string> marked;
    // The list is declared before the token and so outlives it. Only applications that name a
    // person are noted; other changes in the store are passed over.
    auto token = ContactsStore::shared().observe([&](const ContactsChange& change) {
        if (change.kind == ContactsChange::Kind::FriendApplied && change.person) marked.push_back(change.person->userId);
    });
    auto page = openProfile("1001", "searchFriend");
    page->addFriend();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    alert->clickButtonAtIndex(1);
    // The request is counted before its reply has been handled, so the count alone would let the
    // checks run too early; the HUD's going shows that the page has finished.
    ASSERT_TRUE(pumpUntil([&] { return countTo("2001/friend/1001/apply") == 1 && !hudShowing(page->view()); }));
    driver->pump();
    // Comparing the whole list also fails if the change is told twice.
    EXPECT_EQ(marked, std::vector<std::string>{"1001"});
    EXPECT_EQ(footerTitle(*page), "等待验证");
}

TEST_F(ProfileTest, SendingAMessageOpensTheChatWithThePerson) {
    signIn("2001");
    answerInfo("1001", 5, "teacher");
    auto page = openProfile("1001", "linkMan");
    page->sendMessage();
    driver->pump();
    // The chat is presented over the page inside a navigation controller of its own, not pushed on
    // the fixture's stack. This local hides the fixture's `navigation` for the rest of the test.
    auto navigation = std::dynamic_pointer_cast<NavigationController>(page->presentedViewController());
    ASSERT_TRUE(navigation);
    auto chat = std::dynamic_pointer_cast<MVTChatViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->myDict().person.uid, textOf(page->userDict().raw, "uid"));
    EXPECT_EQ(chat->msgType(), "person");
    EXPECT_EQ(chat->title(), textOf(page->userDict().raw, "name"));
    EXPECT_EQ(navigation->modalTransitionStyle(), ModalTransitionStyle::CrossDissolve);
}

// The footer's picture keeps its small rounded corners at the button's width: a pixel just
// inside the corner is the button's blue, not the page behind a stretched curve.
TEST_F(ProfileTest, TheFooterButtonKeepsItsCorners) {
    signIn("2001");
    answerInfo("1001", 5, "teacher");
    auto page = openProfile("1001", "linkMan");
    auto button = page->footerButton();
    ASSERT_TRUE(button);
    // The frame and the picture must both be taken once the layout has come to rest, or the sample
    // points would miss the button.
    driver->settle();
    const Rect frame = driver->visibleRectOf(*button);
    ASSERT_EQ(frame.width(), 300);
    auto shot = Renderer::renderScreen(driver->window());
    const Color blue = Color::rgb255(97, 199, 249);
    // Two points lie just inside opposite corners and one well inside the button. They are in
    // points, and the picture has two pixels to a point: 3 across and 1.5 down from the corner is
    // 6 and 3 pixels.
    for (const Point& at : {Point{frame.x() + 3, frame.y() + 1.5}, Point{frame.maxX() - 3, frame.maxY() - 1.5},
                            Point{frame.midX(), frame.midY() - 12}}) {
        const Color pixel = shot->colorAt(int(at.x * 2), int(at.y * 2));
        // The tolerance is about 8 steps of 255. Red is the telling channel against a white
        // background: the button's is 97/255, about 0.38, against 1, while its blue of 249/255
        // would be within the tolerance of white.
        EXPECT_NEAR(pixel.r, blue.r, 0.03) << at.x << "," << at.y;
        EXPECT_NEAR(pixel.b, blue.b, 0.03) << at.x << "," << at.y;
    }
}

// The contacts hear the removal from their store, the message centre by its notification.
TEST_F(ProfileTest, RemovalIsHeardByTheContactsAndTheMessagesAndDropsThePersonFromTheCache) {
    signIn("2001");
    // The cache is filled before the page opens, under the signed-in id that is read back at the
    // end. Person 1001 is in it twice, once with a text id and once with a number, beside one
    // friend who must stay.
    ASSERT_TRUE(ContactsCacheStore::writeObject(
        "2001", {{"friend", {{{"name", "王老师"}, {"role", "teacher"}, {"userId", "1001"}},
                             {{"name", "王老师"}, {"role", "teacher"}, {"userId", 1001}},
                             {{"name", "赵小红"}, {"role", "student"}, {"userId", "2003"}}}},
                 {"class", Json::array()}}));
    // Both observers write to this one list, so it records the order in which they are told as
    // well as what they are told.
    std::vector<std::string> heard;
    auto first = ContactsStore::shared().observe([&](const ContactsChange& change) {
        if (change.kind == ContactsChange::Kind::FriendRemoved && change.person)
            heard.push_back("contacts " + change.person->entry().dump());
    });
    auto second = NotificationCenter::defaultCenter().addObserver(
        ChatStore::kFriendDeleted, [&](const Notification& n) { heard.push_back("messages " + n.object.dump()); });
    auto page = openProfile("1001", "");
    ASSERT_EQ(rightTitle(*page), "更多");
    page->moreAction();
    auto sheet = ActionSheet::topSheet();
    ASSERT_TRUE(sheet);
    sheet->clickButtonAtIndex(sheet->firstOtherButtonIndex());
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    // Makes sure the alert on top is the one the removal raises before its button is pressed.
    EXPECT_EQ(alert->tag(), 205);
    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 2; }));
    // The entries are compared as dumped text, so the order of the keys counts, and so does the id
    // being the text "1001" and not a number.
    const std::string entry = R"({"name":"王老师","role":"teacher","userId":"1001"})";
    EXPECT_EQ(heard, (std::vector<std::string>{"contacts " + entry, "messages " + entry}));
    EXPECT_EQ(footerTitle(*page), "添加好友");
    EXPECT_EQ(rightTitle(*page), "");
    // The person goes, whether the cache names them by a number or by its text.
    const Json left = ContactsCacheStore::readObject("2001").value();
    // Of the three friends written, both entries for 1001 are gone and 2003 is left.
    ASSERT_EQ(left["friend"].size(), 1u);
    EXPECT_EQ(left["friend"][0]["userId"], "2003");
    // The update must keep the cache's other lists, even an empty one.
    EXPECT_TRUE(left.contains("class"));
}

TEST_F(ProfileTest, FeedRowOpensTheSpaceOrPopsBackAndIsShutByFeedError) {
    signIn("2001");
    auto page = openProfile("1001", "linkMan");
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 3);
    // The row is folded to no height but still counted, so the feed row keeps index 2 on this
    // page.
    EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(*page->tableView(), {0, 1}), 0) << "the honor wall entry";
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 2});
    driver->pump();
    auto space = std::dynamic_pointer_cast<MVTTimeSpaceViewController>(navigation->topViewController());
    ASSERT_TRUE(space);
    EXPECT_EQ(space->userDict().raw["id"], "1001");
    EXPECT_EQ(space->view()->accessibilityHint(), "personalDetail");
    // Waits for the space's own load to end, so that no reply is pending when the test leaves it.
    ASSERT_TRUE(pumpUntil([&] { return !space->isLoading(); }));
    // From that space the avatar pops back to this profile instead of stacking another.
    space->goToPersonDetail();
    driver->pump();
    // Compares the controllers themselves: a new profile for the same person would fail.
    EXPECT_EQ(navigation->topViewController(), page);

    signIn("1001");
    auto parentPage = openProfile("3001", "linkMan");
    const std::size_t depth = navigation->viewControllers().size();
    // This page's feed row is at index 1, not 2. The refusal is checked twice, as the page's flag
    // and as the text in the cell.
    auto cell = parentPage->cellForRowAtIndexPath(*parentPage->tableView(), {0, 1});
    EXPECT_TRUE(parentPage->feedError());
    bool saysNoAccess = false;
    for (const auto& sub : cell->contentView()->subviews()) saysNoAccess |= sub->displayedText() == "无访问权限";
    EXPECT_TRUE(saysNoAccess);
    parentPage->didSelectRowAtIndexPath(*parentPage->tableView(), {0, 1});
    driver->pump();
    // With access refused, selecting the row must leave the stack at the depth noted after the
    // page was opened.
    EXPECT_EQ(navigation->viewControllers().size(), depth);
}

// The signature under the name is the one the service gives; one it gives as null, or as
// its "<null>" text, leaves the line as it was.
TEST_F(ProfileTest, TheSignatureLineShowsTheServicesTextAndNeverItsNull) {
    signIn("2001");
    for (const Json& status : {Json("好好学习"), Json("<null>"), Json(nullptr), Json("")}) {
        SCOPED_TRACE(status.dump());
        // Set here and not through `answerInfo`, whose reply has no `status` key.
        service().route("GET", "services/norvo/user/%@/space/1001/info", [status](const RecordedRequest&) {
            return Reply::json({{"success", 1}, {"id", "1001"}, {"name", "王老师"}, {"role", "teacher"}, {"status", status}});
        });
        auto page = openProfile("1001", "linkMan");
        // For three of the four values nothing is to change on screen, so there is no sight to
        // wait for; the test waits for the replies instead.
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(page->headView());
        const std::string shown = page->headView()->userSignLabel()->text();
        // The text left in place is not pinned down: it only must not contain "null", nor be the
        // signature from the first round.
        if (status == Json("好好学习")) EXPECT_EQ(shown, "好好学习");
        else EXPECT_TRUE(shown.find("null") == std::string::npos && shown != "好好学习") << shown;
    }
}

TEST_F(ProfileTest, HonorWallCountsRowsAndOpensDescriptions) {
    signIn("2001");
    auto wall = std::make_shared<MVTHonorWallViewController>();
    wall->setUserDict(ProfileUser::fromJson({{"id", ""}, {"uid", "1001"}}));
    auto root = std::make_shared<ViewViewController>();
    navigation = myNavigationController::withRoot(root);
    driver->show(navigation);
    navigation->pushViewController(wall, false);
    ASSERT_TRUE(pumpUntil([&] { return wall->getHonorArray().size() == 5; }));
    EXPECT_EQ(countTo("user/2001/space/1001/decoration"), 1u) << "an empty id falls back to the uid";
    EXPECT_EQ(wall->getHonorCount(), 2);
    EXPECT_EQ(wall->notGetHonorCount(), 1);
    auto& table = *wall->myTable();
    EXPECT_DOUBLE_EQ(wall->heightForHeaderInSection(table, 0), 130);
    EXPECT_DOUBLE_EQ(wall->heightForHeaderInSection(table, 1), 100);
    EXPECT_DOUBLE_EQ(wall->heightForHeaderInSection(table, 2), 30) << "nothing missing: a bare 未获得 title";
    // The first click opens a description row in section 1; the same click again closes it and
    // sets the selection back to -1.
    wall->honorImageClick(1, 0);
    EXPECT_EQ(wall->descriptionSting(), "一学期没有缺勤");
    EXPECT_EQ(wall->numberOfRowsInSection(table, 1), 1);
    wall->honorImageClick(1, 0);
    EXPECT_EQ(wall->selectedCell(), -1);
    EXPECT_EQ(wall->numberOfRowsInSection(table, 1), 0);
}

TEST_F(ProfileTest, PrivacySavesTheCodeAndAStudentsMessagePrivacyIsAlways3) {
    // The two accounts get the same stored levels, so any difference in what they save comes from
    // the account itself.
    for (const char* who : {"1001", "2001"}) {
        signIn(who);
        const std::string me = who;
        service().setReply("GET", "services/norvo/user/" + me + "/privacy",
                           Reply::json({{"spacePrivacy", 2}, {"messagePrivacy", 1}}));
        auto privacy = std::make_shared<MVTPrivacySettingViewController>();
        navigation = myNavigationController::withRoot(privacy);
        driver->show(navigation);
        ASSERT_TRUE(pumpUntil([&] { return privacy->myDict().has_value() && !hudShowing(privacy->view()); }));
        // Rows and levels run in opposite directions: level 2 ticks row 1, and row 3 below is
        // saved as level 0.
        EXPECT_EQ(privacy->tickedRow(), 1);
        privacy->didSelectRowAtIndexPath(*privacy->myTable(), {0, 1});
        driver->pump();
        EXPECT_EQ(countTo("user/" + me + "/privacy/update"), 0u) << "the ticked row sends nothing";
        privacy->didSelectRowAtIndexPath(*privacy->myTable(), {0, 3});
        ASSERT_TRUE(pumpUntil([&] { return privacy->tickedRow() == 3; }));
        const auto save = requestsTo("user/" + me + "/privacy/update").back();
        EXPECT_EQ(save.formValue("spacePrivacy"), "0");
        // The save carries both levels though only one was chosen. Account 1001 sends back the 1
        // it loaded, while 2001 sends 3 in place of that same 1.
        EXPECT_EQ(save.formValue("messagePrivacy"), me == "2001" ? "3" : "1") << me;
    }
    // A refusal without a message says the privacy could not be had; the tick stays.
    service().setReply("POST", "services/norvo/user/2001/privacy/update", Reply::json({{"success", false}}));
    // Still signed in as 2001 from the loop's last round, whose stored answer puts the tick on row
    // 1 again.
    auto privacy = std::make_shared<MVTPrivacySettingViewController>();
    navigation = myNavigationController::withRoot(privacy);
    driver->show(navigation);
    ASSERT_TRUE(pumpUntil([&] { return privacy->myDict().has_value(); }));
    privacy->didSelectRowAtIndexPath(*privacy->myTable(), {0, 0});
    ASSERT_TRUE(pumpUntil([&] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->message(), "隐私权限获取失败");
    EXPECT_EQ(privacy->tickedRow(), 1);
}

TEST_F(ProfileTest, APrivacyLevelThatIsNoValueTicksNothingAndIsNeverSentBack) {
    signIn("1001");
    // One level is the text "(null)" and the other a real null; neither may be read as a level,
    // not even as 0, which would tick row 3.
    service().setReply("GET", "services/norvo/user/1001/privacy",
                       Reply::json({{"spacePrivacy", "(null)"}, {"messagePrivacy", nullptr}}));
    auto privacy = std::make_shared<MVTPrivacySettingViewController>();
    navigation = myNavigationController::withRoot(privacy);
    driver->show(navigation);
    ASSERT_TRUE(pumpUntil([&] { return privacy->myDict().has_value() && !hudShowing(privacy->view()); }));
    EXPECT_EQ(privacy->tickedRow(), -1);
    service().setReply("GET", "services/norvo/user/1001/privacy", Reply::json({{"spacePrivacy", 2}, {"messagePrivacy", nullptr}}));
    // A fresh screen is needed to load the new answer, in which only the message level is still
    // without a value.
    privacy = std::make_shared<MVTPrivacySettingViewController>();
    navigation = myNavigationController::withRoot(privacy);
    driver->show(navigation);
    ASSERT_TRUE(pumpUntil([&] { return privacy->tickedRow() == 1 && !hudShowing(privacy->view()); }));
    privacy->didSelectRowAtIndexPath(*privacy->myTable(), {0, 2});
    ASSERT_TRUE(pumpUntil([&] { return privacy->tickedRow() == 2; }));
    const auto save = requestsTo("user/1001/privacy/update").back();
    EXPECT_EQ(save.formValue("spacePrivacy"), "1");
    // The field is left out of the form entirely, neither empty nor replaced by a default, so
    // saving one level sends nothing about the other.
    EXPECT_FALSE(save.formValue("messagePrivacy").has_value());
}

}  // namespace
