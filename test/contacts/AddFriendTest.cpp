// The add-friend search: what is sent, which rows are listed and what each offers, the
// verification text's limit, the application's outcomes and the status change told by a
// profile page.

#include "ContactsFixture.h"

#include "chat/MVTChatViewController.h"
#include "contacts/ContactsStore.h"
#include "contacts/FriendActions.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "me/MVTPersonDetailViewController.h"
#include "shell/ViewViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"

#include <optional>

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// Drives the add-friend search screen against a scripted service: a reply is set for a path, the
// screen is made to act, and the test waits until a request count, the progress display, an alert
// or the banner shows the outcome. Rows are then judged both by their drawn cells and by the data
// the screen holds. The helpers share one screen, so open() has to come first, and a search must
// have listed rows before one can be read or tapped. An application then passes through a prompt,
// which must be confirmed before anything is sent.
const char* const kSearchPath = "/services/norvo/1001/search/users";

// A null, a true and an absent friend_status are three different states here. The parent is
// present to be filtered out, and the last person has the signed-in user's id, as text rather than
// as a number. With the parent dropped, the rows are 0 for 2301, 1 for 2201, 2 for 9002 and 3 for
// 1001; the tests address people by these indexes, so a change of order here shifts them.
const Json kFound = Json::array({
    {{"uid", 2301}, {"name", "张小明"}, {"role", "student"}, {"className", "三年级一班"}, {"friend_status", nullptr}},
    {{"uid", 3201}, {"name", "张三妈妈"}, {"role", "parent"}, {"friend_status", nullptr}},
    {{"uid", 2201}, {"name", "张三"}, {"role", "student"}, {"friend_status", true}},
    {{"uid", 9002}, {"name", "张老师"}, {"role", "teacher"}},
    {{"uid", "1001"}, {"name", "王老师"}, {"role", "teacher"}, {"friend_status", nullptr}},
});

class AddFriendTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        // This id has to match the one in the scripted paths and in the last entry of kFound, or
        // requests would miss their replies and no row would be the user's own.
        signIn("1001", "teacher", "11,12");
    }
    std::shared_ptr<MVTSearchFriendViewController> open() {
        screen = std::make_shared<MVTSearchFriendViewController>();
        screen->setWhereFrom("addressList");
        showRoot(screen);
        return screen;
    }
    // Runs one search to its end, in two waits: a new request and a table first, then the end of
    // the progress display. From the second search on, the table already exists, so only the count
    // shows that a new request went out. A failed ASSERT leaves this helper but not the test that
    // called it.
    void search(const std::string& text, const Json& found = kFound) {
        service().setReply("POST", kSearchPath, Reply::json(found));
        screen->searchFiled()->setText(text);
        // Taken before the search starts; taken later, it could already include the new request,
        // and the wait would never be met.
        const std::size_t before = service().requestCount();
        screen->searchFriend();
        ASSERT_TRUE(waitFor([&] { return service().requestCount() > before && screen->mytableview() != nullptr; }));
        ASSERT_TRUE(waitFor([&] { return !(screen->HUD() && screen->HUD()->isShowing()); }));
    }
    // The texts of the labels and buttons at the right of row `row`.
    std::vector<std::string> rightSide(int row) {
        auto cell = screen->mytableview()->cellForRowAtIndexPath({0, row});
        std::vector<std::string> texts;
        for (const auto& sub : cell->contentView()->subviews()) {
            // Subviews that start left of x = 200 are skipped, so a person's name is not mistaken
            // for an offer and a row that offers nothing gives an empty list.
            if (sub->frame().x() < 200) continue;
            if (auto button = std::dynamic_pointer_cast<platform::Button>(sub)) texts.push_back(button->titleForState(0));
            else if (auto label = std::dynamic_pointer_cast<platform::Label>(sub)) texts.push_back(label->text());
        }
        return texts;
    }
    // The screen reads the row from the sender's tag, so a loose button with that tag does for the
    // one in the cell. Nothing here checks that the row really offers the button; a test that
    // cares asks rightSide() first.
    void tapAdd(int row) {
        auto button = std::make_shared<platform::Button>();
        button->setTag(row);
        screen->addFriend(*button);
    }
    // Types `text` into the shown prompt and taps "确定".
    void confirmPrompt(const std::string& text) {
        auto prompt = platform::AlertView::topAlert();
        ASSERT_TRUE(prompt);
        // The tag keeps the text from going into some other alert that happens to be on top, such
        // as a failure message.
        ASSERT_EQ(prompt->tag(), MVTSearchFriendViewController::kVerifyAlertTag);
        prompt->textFieldAtIndex(0)->setText(text);
        prompt->clickButtonAtIndex(1);
    }
    // This is an owning reference besides the navigation stack's, so a test that wants the screen
    // destroyed must reset it as well as show another root.
    std::shared_ptr<MVTSearchFriendViewController> screen;
};

TEST_F(AddFriendTest, TheTextIsSentTrimmedAndAnEmptyFieldIsRefused) {
    open();
    search("  张  ");
    auto sent = service().lastRequest(kSearchPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->formValue("search"), "张");
    // Spaces alone are not refused: they are trimmed and sent as an empty search. Only a field
    // with no characters at all is stopped before a request, as the next part shows.
    search("   ");
    EXPECT_EQ(service().lastRequest(kSearchPath)->formValue("search"), "");

    platform::AlertView::clearVisible();
    const std::size_t before = service().requestCount();
    screen->searchFiled()->setText("");
    screen->searchFriend();
    ASSERT_TRUE(platform::AlertView::topAlert());
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "输入内容不能为空");
    EXPECT_EQ(service().requestCount(), before);
    EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());
}

TEST_F(AddFriendTest, ParentsAreDroppedAndEachRowOffersWhatItsStatusAllows) {
    open();
    search("张");
    const auto& rows = screen->searchedFriendArray();
    // Five people less the parent leave four. Rows 0 and 3 both have a null friend_status, so the
    // status alone does not decide what a row offers.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->raw["name"], "张小明");
    EXPECT_EQ(rows[1]->raw["name"], "张三");
    EXPECT_EQ(rightSide(0), std::vector<std::string>{"加为好友"});
    EXPECT_EQ(rightSide(1), std::vector<std::string>{"发送消息"});
    // No status at all: an application waits.
    EXPECT_EQ(rightSide(2), std::vector<std::string>{"等待验证"});
    // The user's own row offers nothing.
    EXPECT_TRUE(rightSide(3).empty());
}

TEST_F(AddFriendTest, NoHitsOrOnlyParents) {
    open();
    search("无", Json::array());
    EXPECT_TRUE(screen->searchedFriendArray().empty());
    ASSERT_TRUE(platform::AlertView::topAlert());
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "查无此人，请确定您的输入正确");
    // The first alert has to go, or the check for none after the second search would find it.
    platform::AlertView::clearVisible();
    // kFound[1] is the parent. The list ends up empty again, but the reply was not, so no alert
    // follows: it depends on what the service found, not on what is left after filtering.
    search("妈妈", Json::array({kFound[1]}));
    EXPECT_TRUE(screen->searchedFriendArray().empty());
    EXPECT_FALSE(platform::AlertView::topAlert());
}

TEST_F(AddFriendTest, MisshapenSearchRepliesListNobodyAndEndTheWait) {
    open();
    struct Case {
        const char* name;
        Reply reply;
        // Valid JSON that is not an array counts as an answer without hits and raises the alert. A
        // body that is not JSON, or a 503, is no answer about people, so nobody is said to be
        // missing.
        bool noHitAlert;
    };
    for (const Case& c : {Case{"object", Reply::json({{"uid", 2301}, {"name", "张小明"}}), true},
                          Case{"text", Reply::json("张小明"), true},
                          Case{"not json", Reply::text("<html>", "text/html"), false},
                          Case{"refused", Reply::text("busy", "text/plain", 503), false}}) {
        platform::AlertView::clearVisible();
        service().setReply("POST", kSearchPath, c.reply);
        screen->searchFiled()->setText("张");
        const std::size_t before = service().requestCount();
        screen->searchFriend();
        // Unlike search(), this asks for no table, only for an empty list. The count must rise as
        // well, since a progress display not yet shown would pass for one already gone.
        ASSERT_TRUE(waitFor([&] {
            return service().requestCount() > before && !(screen->HUD() && screen->HUD()->isShowing());
        })) << c.name;
        // Lets work still queued run, so that a late alert cannot slip past the check for none.
        driver->pump();
        EXPECT_TRUE(screen->searchedFriendArray().empty()) << c.name;
        EXPECT_EQ(platform::AlertView::topAlert() != nullptr, c.noHitAlert) << c.name;
    }
}

// A search's answer reaches only the screen and the user that asked: one that comes after
// the screen was left, or after another user signed in, shows nothing (not even that nobody
// was found); offline nothing is sent and the banner says so.
TEST_F(AddFriendTest, ASearchAnswerReachesOnlyTheScreenAndTheUserThatAsked) {
    enum class Moment { Left, SignedOut, Offline };
    struct Case {
        const char* name;
        Moment moment;
        const char* banner;
    };
    for (const Case& c : {Case{"the screen was left", Moment::Left, ""},
                          Case{"another user signed in", Moment::SignedOut, ""},
                          Case{"offline", Moment::Offline, "没有网络,请检查网络连接"}}) {
        SCOPED_TRACE(c.name);
        // The round before may have left user 2001 signed in, so the user, the network and the
        // banner are all put back before the next one.
        signIn("1001", "teacher", "11,12");
        platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
        open();
        platform::AlertView::clearVisible();
        // An empty list says nobody was found, were it taken.
        Reply answer = Reply::json(Json::array());
        // The reply is held until release(), which leaves time to drop the screen or change the
        // user while the search is still unanswered.
        answer.hold = std::make_shared<sample_service::Hold>();
        service().setReply("POST", kSearchPath, answer);
        if (c.moment == Moment::Offline) setOffline();
        // Counted for this path alone, so requests made by a sign-in or by the new root screen do
        // not disturb the comparison.
        const std::size_t before = requestsTo("1001/search/users").size();
        screen->searchFiled()->setText("张");
        screen->searchFriend();
        // A weak reference shows whether the screen is gone without keeping it alive. In the other
        // two cases it can still be locked at the end, and the screen is examined.
        std::weak_ptr<MVTSearchFriendViewController> asked = screen;
        if (c.moment == Moment::Left) {
            screen.reset();
            showRoot(std::make_shared<ViewViewController>());
            // The answer is still held back here, so expiry also proves that the waiting search
            // does not own the screen.
            ASSERT_TRUE(waitFor([&] { return asked.expired(); }));
        }
        if (c.moment == Moment::SignedOut) signIn("2001", "student");
        // The request must have left before the answer is released. Offline none is sent, and
        // waiting for one would only time out.
        if (c.moment != Moment::Offline) {
            ASSERT_TRUE(waitFor([&] { return requestsTo("1001/search/users").size() > before; }));
        }
        answer.hold->release();
        // Without this wait and the pump, the checks for no alert and no table could pass simply
        // because the answer had not arrived yet.
        ASSERT_TRUE(waitForReplies());
        driver->pump();
        EXPECT_EQ(requestsTo("1001/search/users").size(), before + (c.moment == Moment::Offline ? 0 : 1));
        EXPECT_FALSE(platform::AlertView::topAlert());
        EXPECT_EQ(bannerText(), c.banner);
        if (auto still = asked.lock()) {
            // An empty list that the screen accepts does build a table, as the search without hits
            // shows, so a missing table means the answer was not taken.
            EXPECT_FALSE(still->mytableview());
            EXPECT_FALSE(still->HUD() && still->HUD()->isShowing());
        }
    }
}

TEST_F(AddFriendTest, TheVerificationTextTakesTwentyCharactersAndKeepsALongerOne) {
    open();
    search("张");
    service().setReply("POST", "/services/norvo/1001/friend/2301/apply", Reply::json({{"success", true}}));
    const std::string twenty = "我是三年级一班的王老师想加你为好友谢谢啦";  // 20 characters
    tapAdd(0);
    // The limit counts characters, not bytes: the twenty take 60 bytes in UTF-8 and pass, while
    // the added "!" makes 21 and is refused.
    confirmPrompt(twenty + "!");
    auto again = platform::AlertView::topAlert();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message(), "你所添加的申请信息超出20字符限定,请删除多余的字符");
    EXPECT_EQ(again->textFieldAtIndex(0)->text(), twenty + "!");
    EXPECT_TRUE(requestsTo("1001/friend/2301/apply").empty());

    // The refusal left a prompt with the same tag on top, so the shorter text goes into that one
    // without another tap on the row.
    confirmPrompt(twenty);
    ASSERT_TRUE(waitFor([&] { return rightSide(0) == std::vector<std::string>{"等待验证"}; }));
    auto sent = requestsTo("1001/friend/2301/apply");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].formValue("script"), twenty);
    // A sent application turns null into false. So null means none was made, false that one waits
    // and true that the person is a friend.
    EXPECT_EQ(screen->searchedFriendArray()[0]->raw["friend_status"], false);
    EXPECT_EQ(screen->searchedFriendArray()[0]->status, FoundPerson::Status::Waiting);
}

TEST_F(AddFriendTest, AnyReplyThatIsNoRefusalIsASentApplication) {
    open();
    struct Case {
        const char* name;
        Reply reply;
    };
    // None of these bodies is the JSON value true, yet each counts as sent; what keeps the button
    // is an explicit refusal or an error status, as the next test shows.
    for (const Case& c : {Case{"plain text true", Reply::text("true", "text/plain")},
                          Case{"success as text", Reply::json({{"success", "true"}})},
                          Case{"success one", Reply::json({{"success", 1}})},
                          Case{"no body", Reply::text("", "text/plain")}}) {
        SCOPED_TRACE(c.name);
        service().setReply("POST", "/services/norvo/1001/friend/2301/apply", c.reply);
        platform::AlertView::clearVisible();
        // A new search replaces the row that the last case marked as waiting. The check of the
        // button below confirms this, so the later wait cannot pass on the old label.
        search("张");
        ASSERT_EQ(rightSide(0), std::vector<std::string>{"加为好友"});
        tapAdd(0);
        confirmPrompt("");
        ASSERT_TRUE(waitFor([&] { return rightSide(0) == std::vector<std::string>{"等待验证"}; }));
        EXPECT_FALSE(platform::AlertView::topAlert() && platform::AlertView::topAlert()->message() == "请求添加好友失败");
    }
}

TEST_F(AddFriendTest, AFailedApplicationKeepsTheButton) {
    open();
    // One search serves all the cases, since each failure must leave row 0 as it was, ready for
    // the next tap.
    search("张");
    struct Case {
        const char* name;
        Reply reply;
        const char* alert;   // the failure told in the screen's words
        const char* banner;  // or in the banner
    };
    // An error page may come after the service took the application: it is looked up, and
    // a lookup that cannot tell leaves the outcome not yet known.
    for (const Case& c :
         {Case{"refused", Reply::json({{"success", false}}), "请求添加好友失败", ""},
          Case{"forbidden", Reply::text("no", "text/plain", 403), "请求添加好友失败", ""},
          Case{"error page", Reply::text("busy", "text/plain", 503), "", "暂时无法确认是否已送达,稍后将自动确认"}}) {
        service().setReply("POST", "/services/norvo/1001/friend/2301/apply", c.reply);
        platform::AlertView::clearVisible();
        tapAdd(0);
        confirmPrompt("");
        // A failure is told in one of two places, so the wait ends on whichever comes first, and
        // the checks then require the other to be empty.
        ASSERT_TRUE(waitFor([&] { return platform::AlertView::topAlert() || !bannerText().empty(); })) << c.name;
        auto alert = platform::AlertView::topAlert();
        EXPECT_EQ(alert ? alert->message() : "", c.alert) << c.name;
        EXPECT_EQ(bannerText(), c.banner) << c.name;
        EXPECT_EQ(rightSide(0), std::vector<std::string>{"加为好友"}) << c.name;
        // The next case has to start without a banner, or its wait would end at once on the old
        // text.
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
    }
    setOffline();
    platform::AlertView::clearVisible();
    tapAdd(0);
    confirmPrompt("");
    ASSERT_TRUE(waitFor([&] { return !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), "没有网络,请检查网络连接");
    EXPECT_EQ(rightSide(0), std::vector<std::string>{"加为好友"});
}

TEST_F(AddFriendTest, AnApplicationFromTheProfileMarksItsRowWaiting) {
    open();
    search("张");
    auto avatar = std::make_shared<platform::Button>();
    avatar->setTag(0);
    // The row comes from the tag here too, so tag 0 opens the page of 2301, the person applied for
    // below.
    screen->chooseNamed(*avatar);
    auto page = std::dynamic_pointer_cast<MVTPersonDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->fromWhere(), "searchFriend");
    // The profile applies through the store, whose change marks the person's own row only.
    const Json others = screen->searchedFriendArray()[1]->raw;
    // Stays empty until the callback runs, which keeps "no outcome yet" apart from every real
    // outcome.
    std::optional<StoreOutcome::Kind> told;
    FriendActions::applyForFriend("2301", "王老师", [&](const StoreOutcome& outcome) { told = outcome.kind; });
    ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
    ASSERT_EQ(*told, StoreOutcome::Kind::Done);
    EXPECT_EQ(screen->searchedFriendArray()[0]->raw["friend_status"], false);
    EXPECT_EQ(screen->searchedFriendArray()[1]->raw, others);
}

TEST_F(AddFriendTest, SendingAMessageNeedsAClass) {
    open();
    search("张");
    auto send = std::make_shared<platform::Button>();
    send->setTag(1);
    screen->sendMessage(*send);
    auto shown = std::dynamic_pointer_cast<platform::NavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(shown);
    auto chat = std::dynamic_pointer_cast<MVTChatViewController>(shown->topViewController());
    ASSERT_TRUE(chat);
    // The chat receives just the name and the id; the role and the friend_status of the row are
    // not passed on.
    EXPECT_EQ(chat->myDict().raw, (Json{{"name", "张三"}, {"uid", 2201}}));
    // The first chat must be gone, or the last check could not tell that the second attempt
    // presented nothing.
    navigation->dismissViewController(false);
    driver->pump();

    // The screen and its rows stay up while the user changes, so the class is looked up at the tap
    // and not when the screen opens.
    signIn("3001", "parent", "");
    platform::AlertView::clearVisible();
    screen->sendMessage(*send);
    ASSERT_TRUE(platform::AlertView::topAlert());
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "您的孩子没有加入班级，请让孩子加入班级");
    platform::AlertView::topAlert()->clickButtonAtIndex(0);
    EXPECT_FALSE(navigation->presentedViewController());
}

}  // namespace

namespace {

TEST_F(AddFriendTest, BackLeavesTheWayTheScreenCame) {
    // Opened from a contact screen: the root of a presented stack, which back dismisses.
    auto opener = std::make_shared<platform::ViewController>();
    showRoot(opener);
    auto search = std::make_shared<MVTSearchFriendViewController>();
    search->setWhereFrom("addressList");
    // Wrapped in its own navigation controller, the screen is the root of that stack and has
    // nothing beneath it to pop to.
    opener->presentViewController(myNavigationController::withRoot(search), false);
    driver->pump();
    search->goback();
    advance(1);
    ASSERT_TRUE(waitFor([&] { return navigation->presentedViewController() == nullptr; }));

    // Pushed by the friend requests: back pops it.
    auto pushed = std::make_shared<MVTSearchFriendViewController>();
    // This time the opener lies beneath on the same stack, so going back must bring that very
    // object to the top again.
    pushed->setWhereFrom("newFriend");
    navigation->pushViewController(pushed, false);
    driver->pump();
    pushed->goback();
    advance(1);
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == opener; }));
}

}  // namespace
