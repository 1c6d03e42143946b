// Every action of the chat's store is seen at once on every other open screen that shows its
// item: a second chat of the same conversation and the message centre draw the store's rows
// and redraw on its change, with nothing asked of the service for i The service's
// conversation route answers no messages here, so a screen can only show what the store
// holds.

#include "ChatFixture.h"

#include "chat/MVTChatCell.h"
#include "chat/MVTChatViewController.h"
#include "chat/MVTForwardMsgViewController.h"
#include "chat/MVTInteractionViewController.h"
#include "core/MVTtirraDataBase.h"
#include "top/MyTabBarController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/MenuController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

constexpr const char* kLiMingConversation = "/services/norvo/pm/1001/conversation/2001";
constexpr const char* kCentreList = "/services/norvo/pm/1001/classify/list";

Json storedMessage(long long id, const std::string& state, long long time, const std::string& text) {
    return {{"id", std::to_string(id)}, {"uid", "2001"},          {"status", state == "received" ? "0" : "1"},
            {"msg", text},              {"sendTime", std::to_string(time)}, {"isReaded", "1"},
            {"name", "李明"},           {"role", "student"},      {"issuccess", state == "failed" ? "0" : "1"}};
}

class ChatEveryScreenTest : public testing_support::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        signIn("1001", "teacher", "11,12");
    }
    // The message centre on its tab, listing the conversation with 李明 (unread 3) and
    // another; its reload after a read mark is held, never let go.
    void openCentre() {
        tabs = std::make_shared<MyTabBarController>();
        centre = std::make_shared<MVTInteractionViewController>();
        stack = myNavigationController::withRoot(centre);
        tabs->setViewControllers({std::make_shared<ViewViewController>(), stack});
        tabs->setSelectedIndex(1);
        driver->show(tabs);
        driver->pump();
        ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 2 && !centre->loading(); }));
        Reply later = Reply::json(Json::array());
        later.hold = std::make_shared<sample_service::Hold>();
        service().setReply("GET", kCentreList, later);
    }
    std::shared_ptr<MVTChatViewController> makeChat() {
        auto chat = std::make_shared<MVTChatViewController>();
        chat->setMyDict(ConversationRow::fromJson(Json{{"uid", "2001"}, {"name", "李明"}, {"unreadCount", 3}}));
        chat->setMsgType("person");
        chat->setTitle("李明");
        return chat;
    }
    // Chat `a` under chat `b` on the centre's stack: `b` is the one on screen.
    void openTwoChats() {
        a = makeChat();
        b = makeChat();
        stack->pushViewController(a, false);
        stack->pushViewController(b, false);
        driver->settle();
    }
    // Chat `a` open but not on screen, the centre on screen.
    void openChatBehind() {
        a = makeChat();
        a->view();
        driver->settle();
    }
    // What the chat on screen shows: each bubble's text, and "(failed)" for each resend mark,
    // sorted (the rows' order is what the chats list).
    std::vector<std::string> shownBubbles() const {
        driver->window().layoutIfNeeded();
        std::vector<std::string> shown;
        for (const auto& view : driver->findAll([](const platform::View& v) {
                 return v.className() == "HtmlTextView" ||
                        v.tag() >= MVTChatCell::kFailedMarkTagBase;
             }))
            shown.push_back(view->tag() >= MVTChatCell::kFailedMarkTagBase ? "(failed)" : view->displayedText());
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    // The rows the chat lists (each row's text and send state), as the store holds them for i
    static std::vector<std::string> listed(const MVTChatViewController& chat) {
        std::vector<std::string> rows;
        for (const auto& row : chat.dataArray()) rows.push_back(row.text + "/" + row.sendState);
        return rows;
    }
    std::shared_ptr<MyTabBarController> tabs;
    std::shared_ptr<MVTInteractionViewController> centre;
    std::shared_ptr<myNavigationController> stack;
    std::shared_ptr<MVTChatViewController> a, b;
    // The store published that the service took a read mark.
    bool readTold = false;
    std::shared_ptr<void> reads = ChatStore::shared().observe(
        [this](const ChatChange& change) { readTold = readTold || change.kind == ChatChange::Kind::Read; });
};

Json centreRows() {
    return Json::array({{{"id", 1}, {"type", "person"}, {"uid", 2001}, {"name", "李明"}, {"role", "student"},
                         {"msg", "你好"}, {"sendTime", 1767650000}, {"unreadCount", 3}},
                        {{"id", 2}, {"type", "person"}, {"uid", 2002}, {"name", "张华"}, {"role", "student"},
                         {"msg", "在吗"}, {"sendTime", 1767640000}, {"unreadCount", 1}}});
}

TEST_F(ChatEveryScreenTest, AnActionFromOneChatIsSeenAtOnceInTheOtherChatOfItsConversation) {
    struct Case {
        const char* action;
        Json cached;
        std::function<void()> act;
        // The rows both chats list once the action's outcome is in.
        std::vector<std::string> after;
        // What the chat on screen shows then.
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"send",
         Json::array({storedMessage(51, "received", 1767000000, "老师好")}),
         [this] {
             service().setReply("POST", "/services/norvo/pm/1001/send/2001",
                                  Reply::json({{"id", 9001}, {"time", "1767000500"}}));
             a->messageTextView()->setText("收到");
             a->sendButton();
         },
         {"老师好/1", "收到/1"},
         {"收到", "老师好"}},
        {"send again",
         Json::array({storedMessage(51, "received", 1767000000, "老师好"), storedMessage(1767000100, "failed", 1767000100, "再发")}),
         [this] {
             service().setReply("POST", "/services/norvo/pm/1001/send/2001",
                                  Reply::json({{"id", 9002}, {"time", "1767000600"}}));
             platform::Button mark;
             mark.setTag(MVTChatCell::kFailedMarkTagBase + 1);
             a->reSendMessage(mark);
             platform::AlertView::topAlert()->clickButtonAtIndex(1);
         },
         {"老师好/1", "再发/1"},
         {"再发", "老师好"}},
        {"delete",
         Json::array({storedMessage(51, "received", 1767000000, "老师好"), storedMessage(52, "sent", 1767000100, "删掉我")}),
         [this] {
             service().setReply("GET", "/services/norvo/pm/1001/remove/52", Reply::text("true"));
             a->longPressGestureWith(a->dataArray().recordAt(1), 1);
             a->deleteMsg();
         },
         {"老师好/1"},
         {"老师好"}},
        {"delete a failed one",
         Json::array({storedMessage(51, "received", 1767000000, "老师好"), storedMessage(1767000100, "failed", 1767000100, "没发出")}),
         [this] {
             a->longPressGestureWith(a->dataArray().recordAt(1), 1);
             a->deleteMsg();
         },
         {"老师好/1"},
         {"老师好"}},
        {"fetch",
         Json::array({storedMessage(51, "received", 1767000000, "老师好")}),
         [this] {
             service().setReply("GET", kLiMingConversation,
                                  Reply::json(Json::array({storedMessage(53, "received", 1767000200, "新来的")})));
             a->refreshData();
         },
         {"老师好/1", "新来的/1"},
         {"新来的", "老师好"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        MVTtirraDataBase::insertMSGtable(c.cached, "1001");
        service().setReply("GET", kCentreList, Reply::json(centreRows()));
        service().setReply("GET", kLiMingConversation, Reply::json(Json::array()));
        service().setReply("GET", "/services/norvo/pm/1001/conversation/2001/readed", Reply::json({{"success", true}}));
        openCentre();
        openTwoChats();
        ASSERT_TRUE(waitFor([&] { return !a->refreshing() && !b->refreshing(); }));
        ASSERT_EQ(listed(*b), listed(*a));

        c.act();
        ASSERT_TRUE(waitFor([&] { return listed(*a) == c.after; })) << testing::PrintToString(listed(*a));
        // The other chat listed the change with the one that took it, and shows i
        EXPECT_EQ(listed(*b), c.after);
        EXPECT_EQ(shownBubbles(), c.shown);
        // One record a message, whichever chat draws i
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(a->dataArray().recordAt(i), b->dataArray().recordAt(i));

        platform::AlertView::clearVisible();
        a.reset();
        b.reset();
        centre.reset();
        stack.reset();
        tabs.reset();
        driver->show(std::make_shared<platform::ViewController>());
        driver->settle();
    }
}

TEST_F(ChatEveryScreenTest, AnActionOnAConversationIsSeenAtOnceOnTheCentreAndInItsOpenChat) {
    struct Case {
        const char* action;
        std::function<void()> act;
        // The outcome is in.
        std::function<bool()> told;
        // The centre's rows then (name and unread count), the rows the open chat lists, and
        // the recent conversations an open forward picker lists.
        std::vector<std::string> centreShows;
        std::size_t chatRows;
        std::vector<std::string> pickerRows;
    };
    const Case cases[] = {
        {"remove the conversation",
         [this] {
             service().setReply("GET", "/services/norvo/pm/1001/removeSession/2001", Reply::text("true"));
             centre->deleteChat(0);
         },
         [this] { return !requestsTo("pm/1001/removeSession/2001").empty() && centre->dataArray().size() == 1; },
         {"1", "张华"},
         0,
         {"张华/1"}},
        {"read",
         [this] { a->becomeRead(); },
         [this] {
             // The store took the read mark; the centre's reload on its notice is not answered yet.
             return readTold && centre->loading();
         },
         {"1", "张华", "李明"},
         1,
         {"李明/0", "张华/1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        MVTtirraDataBase::insertMSGtable(Json::array({storedMessage(51, "received", 1767000000, "老师好")}), "1001");
        service().setReply("GET", kCentreList, Reply::json(centreRows()));
        service().setReply("GET", kLiMingConversation, Reply::json(Json::array()));
        service().setReply("GET", "/services/norvo/pm/1001/conversation/2001/readed", Reply::json({{"success", true}}));
        openCentre();
        openChatBehind();
        ASSERT_TRUE(waitFor([&] { return !a->refreshing() && a->dataArray().size() == 1; }));
        // A forward picker open with the centre's rows, as a chat hands them over.
        auto picker = std::make_shared<MVTForwardMsgViewController>();
        picker->setRecelentArray(centre->dataArray());
        picker->view();
        // The recent conversations the open chat offers its forward, as the centre hands them.
        a->setForwardRecetArray(ChatStore::shared().makeConversationList(centre->dataArray(), true));
        service().clearRequests();
        readTold = false;

        c.act();
        // Told, with the centre's own reload (after a read mark) still unanswered.
        ASSERT_TRUE(waitFor([&] { return c.told(); }));
        driver->window().layoutIfNeeded();
        std::vector<std::string> centreShows;
        for (const auto& text : driver->visibleTexts())
            if (text == "李明" || text == "张华" || std::all_of(text.begin(), text.end(), ::isdigit)) centreShows.push_back(text);
        std::sort(centreShows.begin(), centreShows.end());
        EXPECT_EQ(centreShows, c.centreShows);
        EXPECT_EQ(a->dataArray().size(), c.chatRows);
        EXPECT_EQ(a->tableView()->numberOfRowsInSection(0), int(c.chatRows));
        std::vector<std::string> pickerRows;
        for (const auto& row : picker->recelentArray())
            pickerRows.push_back(row.person.name + "/" + std::to_string(row.unreadCount()));
        EXPECT_EQ(pickerRows, c.pickerRows);
        std::vector<std::string> forwardRows;
        for (const auto& row : a->forwardRecetArray())
            forwardRows.push_back(row.person.name + "/" + std::to_string(row.unreadCount()));
        EXPECT_EQ(forwardRows, c.pickerRows);
        EXPECT_EQ(picker->mytableView()->numberOfRowsInSection(0), int(c.pickerRows.size()));

        picker.reset();
        a.reset();
        centre.reset();
        stack.reset();
        tabs.reset();
        driver->show(std::make_shared<platform::ViewController>());
        driver->settle();
    }
}

}  // namespace
