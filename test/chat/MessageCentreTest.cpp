// The message centre: pages of ten, the unread count kept with the tab bar, removal by
// swipe, a deleted friend, the rows, and what a tap opens.

#include "ChatFixture.h"

#include "chat/ChatPages.h"
#include "chat/MVTChatViewController.h"
#include "chat/MVTInteractionViewController.h"
#include "contacts/ContactsCacheStore.h"
#include "core/MVTtirraDataBase.h"
#include "notices/AllClassViewController.h"
#include "notices/MVTNewsCenterViewController.h"
#include "notices/NotiViewController.h"
#include "parts/ChatRows.h"
#include "parts/ChatView.h"
#include "shell/MVTWebViewController.h"
#include "top/MyTabBarController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Log.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Window.h"

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

Json personRow(long long id, long long uid, const Json& unread = 0) {
    return {{"id", id},         {"type", "person"}, {"uid", uid},  {"name", "用户" + std::to_string(uid)},
            {"role", "student"}, {"msg", "你好"},    {"sendTime", 1767650000 - id}, {"unreadCount", unread}};
}

Json rows(int first, int count) {
    Json list = Json::array();
    for (int i = first; i < first + count; ++i) list.push_back(personRow(i, 5000 + i));
    return list;
}

class MessageCentreTest : public testing_support::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        signIn("1001", "teacher", "11,12");
        tabs = std::make_shared<MyTabBarController>();
    }
    // The centre inside a tab bar, as the application builds it.
    std::shared_ptr<MVTInteractionViewController> open() {
        centre = std::make_shared<MVTInteractionViewController>();
        auto stack = myNavigationController::withRoot(centre);
        tabs->setViewControllers({std::make_shared<ViewViewController>(), stack});
        tabs->setSelectedIndex(1);
        driver->show(tabs);
        driver->pump();
        return centre;
    }
    std::string newPm() { return platform::textOf(tabs->unreadDic(), "newPm"); }
    std::shared_ptr<MyTabBarController> tabs;
    std::shared_ptr<MVTInteractionViewController> centre;
};

TEST_F(MessageCentreTest, TwentyFiveConversationsComeInPagesOfTenTenAndFive) {
    service().route("GET", "services/norvo/pm/%@/classify/list", [](const sample_service::RecordedRequest& request) {
        auto after = request.queryValue("maxIdNotIncludeSelf");
        int first = after ? std::stoi(*after) + 1 : 1;
        return Reply::json(rows(first, std::min(10, 26 - first)));
    });
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 10; }));
    EXPECT_TRUE(centre->isLoad());
    auto table = centre->mytableview();
    table->scrollToRowAtIndexPath({1, 9}, platform::TableViewScrollPosition::Bottom, false);
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 20; }));
    table->scrollToRowAtIndexPath({1, 19}, platform::TableViewScrollPosition::Bottom, false);
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 25; }));
    EXPECT_FALSE(centre->isLoad());
    table->scrollToRowAtIndexPath({1, 24}, platform::TableViewScrollPosition::Bottom, false);
    driver->pump();
    auto pages = requestsTo("pm/1001/classify/list");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].queryValue("limit"), "10");
    EXPECT_FALSE(pages[0].queryValue("maxIdNotIncludeSelf"));
    EXPECT_FALSE(pages[0].queryValue("minIdNotIncludeSelf"));
    EXPECT_EQ(pages[1].queryValue("maxIdNotIncludeSelf"), "10");
    EXPECT_EQ(pages[2].queryValue("maxIdNotIncludeSelf"), "20");
}

TEST_F(MessageCentreTest, TheUnreadCountNeverFallsBelowTheRowsSum) {
    Json list = Json::array({personRow(1, 21, 2), personRow(2, 22, 0), personRow(3, 23, "<null>"),
                             personRow(4, 24, 5), personRow(5, 25, nullptr)});
    list[4].erase("unreadCount");
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(list));
    struct Case {
        const char* before;
        const char* after;
    };
    for (const Case& c : {Case{"3", "7"}, Case{"9", "9"}}) {
        tabs->unreadDic()["newPm"] = c.before;
        open();
        ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 5; }));
        EXPECT_EQ(centre->unReadNum(), 7);
        EXPECT_EQ(newPm(), c.after) << c.before;
    }
}

TEST_F(MessageCentreTest, BadRepliesLeaveTheListAsItWas) {
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(rows(1, 3)));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    for (Reply bad : {Reply::json({{"success", 0}}), Reply::text("not json"), Reply::text("[]", "application/json", 500),
                      Reply::json(Json::array())}) {
        service().setReply("GET", "/services/norvo/pm/1001/classify/list", bad);
        centre->reloadTableViewDataSource();
        ASSERT_TRUE(waitFor([&] { return !centre->loading(); }));
        EXPECT_EQ(centre->dataArray().size(), 3u);
    }
}

// A conversation a page names twice is one row, where it first came, showing what the page
// said of it last; its unread messages count once.
TEST_F(MessageCentreTest, AConversationNamedTwiceIsOneRow) {
    Json again = personRow(1, 5001, 4);
    again["msg"] = "再见";
    struct Case {
        const char* what;
        Json first;
        Json second;
    };
    const Case cases[] = {
        {"twice in the first page", Json::array({personRow(1, 5001, 1), personRow(2, 5002), again}), Json::array()},
        {"again in a further page", rows(1, 10), Json::array({personRow(11, 5011), again})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service().route("GET", "services/norvo/pm/%@/classify/list", [&c](const sample_service::RecordedRequest& request) {
            return Reply::json(request.queryValue("maxIdNotIncludeSelf") ? c.second : c.first);
        });
        open();
        ASSERT_TRUE(waitFor([&] { return !centre->dataArray().empty() && !centre->loading(); }));
        if (!c.second.empty()) {
            centre->mytableview()->scrollToRowAtIndexPath({1, 9}, platform::TableViewScrollPosition::Bottom, false);
            ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() > 10 && !centre->loading(); }));
        }
        const auto& listed = centre->dataArray();
        const std::size_t expected = c.second.empty() ? 2 : 11;
        ASSERT_EQ(listed.size(), expected);
        EXPECT_EQ(listed.at(0).id, "1");
        EXPECT_EQ(listed.at(0).lastMessage().text, "再见");
        EXPECT_EQ(listed.at(0).unreadCount(), 4);
        long long unread = 0;
        for (const auto& row : listed) unread += row.unreadCount();
        EXPECT_EQ(centre->unReadNum(), unread);
    }
}

// A read proves only what it covers: a row of ids and nulls that names a listed conversation
// leaves that row as it was, in its place, and one that names none is no row; nobody sees a
// no-value.
TEST_F(MessageCentreTest, ARowOfIdsAndNullsKeepsTheListedConversation) {
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(rows(1, 3)));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    const Json nulls = {{"type", nullptr},     {"name", nullptr}, {"role", "(null)"}, {"msg", "<null>"},
                        {"sendTime", nullptr}, {"unreadCount", nullptr}};
    Json named = nulls, unnamed = nulls;
    named["id"] = 2;
    named["uid"] = 5002;
    unnamed["id"] = 9;
    unnamed["uid"] = 5009;
    Json fresh = personRow(1, 5001);
    fresh["msg"] = "新消息";
    service().setReply("GET", "/services/norvo/pm/1001/classify/list",
                       Reply::json(Json::array({fresh, named, personRow(3, 5003), unnamed})));
    centre->reloadTableViewDataSource();
    ASSERT_TRUE(waitFor([&] { return !centre->loading(); }));
    driver->pump();
    const auto& listed = centre->dataArray();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed.at(0).lastMessage().text, "新消息");
    EXPECT_EQ(listed.at(1).id, "2");
    EXPECT_EQ(listed.at(1).person.name, "用户5002");
    EXPECT_EQ(listed.at(1).lastMessage().text, "你好");
    EXPECT_EQ(listed.at(2).id, "3");
    auto showsNull = [](const platform::View& v) {
        for (const std::string& text : {v.displayedText(), v.accessibilityLabel()})
            if (text.find("<null>") != std::string::npos || text.find("(null)") != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(driver->find(showsNull)) << driver->dump();
}

// A page answered once another user has signed in is the earlier user's: it lists nothing
// and nobody hears of it; the same page asked for by the user signed in is listed.
TEST_F(MessageCentreTest, APageAnsweredAfterAnotherSignInIsListedForNobody) {
    for (const char* user : {"1001", "2001"})
        service().setReply("GET", std::string("/services/norvo/pm/") + user + "/classify/list", Reply::json(rows(1, 3)));
    auto& store = ChatStore::shared();
    auto earlier = store.makeConversationList();
    bool told = false;
    ASSERT_TRUE(ChatPages::loadConversations(earlier, false, [&](const auto&) { told = true; }));
    // Another user signs in before the page can come (it comes on the run loop).
    signIn("2001", "student", "11");
    ASSERT_TRUE(waitFor([] { return platform::HttpRequestOperation::runningOperations() == 0; }));
    EXPECT_FALSE(told);
    EXPECT_TRUE(earlier->empty());

    auto own = store.makeConversationList();
    PageResult loaded;
    ASSERT_TRUE(ChatPages::loadConversations(own, false, [&](const PageResult& page) {
        loaded = page;
        told = true;
    }));
    ASSERT_TRUE(waitFor([&] { return told; }));
    EXPECT_EQ(loaded.received, 3u);
    EXPECT_EQ(own->size(), 3u);
}

// A centre whose first read brought no page (a refusal, rows that are no rows, an error page)
// reads the list again the next time its tab shows, without a pull; once a page was taken,
// showing it again asks for nothing.
TEST_F(MessageCentreTest, AListWhoseReadBroughtNoPageIsReadAgainWhenItShowsNext) {
    const std::string list = "/services/norvo/pm/1001/classify/list";
    const auto showAgain = [&] {
        tabs->setSelectedIndex(0);
        driver->pump();
        tabs->setSelectedIndex(1);
        driver->pump();
    };
    for (const Reply& bad : {Reply::json({{"success", 0}, {"message", "系统繁忙"}}),
                             Reply::json(Json::array({nullptr, nullptr})), Reply::text("[]", "application/json", 500)}) {
        SCOPED_TRACE(bad.body);
        service().setReply("GET", list, bad);
        service().clearRequests();
        open();
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/classify/list").empty() && !centre->loading(); }));
        EXPECT_TRUE(centre->dataArray().empty());

        service().setReply("GET", list, Reply::json(rows(1, 3)));
        showAgain();
        ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3 && !centre->loading(); }));

        service().clearRequests();
        showAgain();
        EXPECT_TRUE(requestsTo("pm/1001/classify/list").empty());
    }
}

TEST_F(MessageCentreTest, RemovingAConversationLowersTheCountFirstAndDropsItsMessages) {
    Json group = {{"id", 7}, {"type", "forum"}, {"name", "三年级一班"}, {"forumId", 501}, {"fieldId", 1}, {"unreadCount", 4}};
    Json person = personRow(8, 31, 4);
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(Json::array({group, person})));
    MVTtirraDataBase::insertMSGtable(Json::array({{{"id", 1}, {"uid", "31"}, {"status", "0"}, {"msg", "a"}, {"sendTime", "1"}},
                                                   {{"id", 2}, {"uid", "5"}, {"forumId", 501}, {"fieldId", 1}, {"status", "0"}, {"msg", "b"}, {"sendTime", "2"}}}),
                                     "1001");
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 2; }));
    // 3 - 4 would be negative: unchanged, even though the removal then fails.
    tabs->unreadDic()["newPm"] = "3";
    service().setReply("GET", "/services/norvo/pm/1001/removeSession/501", Reply::text("false"));
    centre->deleteChat(0);
    EXPECT_EQ(newPm(), "3");
    ASSERT_TRUE(waitFor([] { return platform::AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "删除失败,请重新删除");
    EXPECT_EQ(centre->dataArray().size(), 2u);
    auto removal = service().lastRequest("/services/norvo/pm/1001/removeSession/501");
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->queryValue("fieldId"), "1");
    platform::AlertView::clearVisible();

    tabs->unreadDic()["newPm"] = "10";
    service().setReply("GET", "/services/norvo/pm/1001/removeSession/31", Reply::text("true"));
    centre->deleteChat(1);
    EXPECT_EQ(newPm(), "6");
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 1; }));
    EXPECT_EQ(platform::textOf(centre->dataArray().at(0).raw, "type"), "forum");
    EXPECT_TRUE(MVTtirraDataBase::selectMSGListwith("1001", "31", std::nullopt, "").empty());
    EXPECT_EQ(MVTtirraDataBase::selectMSGListwith("1001", "5", std::string("501"), "1").size(), 1u);
}

TEST_F(MessageCentreTest, ARemovalConcernsTheSwipedConversationEvenAfterAReload) {
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(rows(1, 3)));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    Reply held = Reply::text("true");
    held.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/pm/1001/removeSession/5002", held);
    centre->deleteChat(1);  // uid 5002
    // A reload puts a new conversation first while the removal runs.
    Json reloaded = rows(1, 3);
    reloaded.insert(reloaded.begin(), personRow(99, 5099));
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(reloaded));
    centre->reloadTableViewDataSource();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 4; }));
    held.hold->release();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    for (const auto& row : centre->dataArray()) EXPECT_NE(row.person.uid, "5002");
}

// A removal goes on the wire once: a second swipe while it is on its way sends nothing and
// lowers the count no further.
TEST_F(MessageCentreTest, ASecondRemovalWhileTheFirstIsOnItsWaySendsNothing) {
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(rows(1, 3)));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    Reply held = Reply::text("true");
    held.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/pm/1001/removeSession/5002", held);
    tabs->unreadDic()["newPm"] = "20";
    centre->deleteChat(1);
    const std::string lowered = newPm();
    centre->deleteChat(1);
    EXPECT_EQ(newPm(), lowered);
    held.hold->release();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 2; }));
    driver->settle();
    EXPECT_EQ(requestsTo("pm/1001/removeSession/5002").size(), 1u);
}

TEST_F(MessageCentreTest, ADeletedFriendTakesOnlyTheRowOfThatId) {
    service().setReply("GET", "/services/norvo/pm/1001/classify/list",
                       Reply::json(Json::array({personRow(1, 123), personRow(2, 12), personRow(3, 12)})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    platform::NotificationCenter::defaultCenter().postNotification(
        "nativeReceiversHaveChanged_hd", {{"name", "x"}, {"role", "student"}, {"userId", "12"}});
    ASSERT_EQ(centre->dataArray().size(), 2u);
    EXPECT_EQ(platform::textOf(centre->dataArray().at(0).raw, "uid"), "123");
    EXPECT_EQ(platform::textOf(centre->dataArray().at(1).raw, "uid"), "12");
}

// A notice of a deleted friend without an id names nobody: the group and notice rows, which
// have no "uid", stay.
TEST_F(MessageCentreTest, ADeletedFriendWithoutAnIdRemovesNoRow) {
    Json group = {{"id", 7}, {"type", "forum"}, {"name", "三年级一班"}, {"forumId", 501}, {"fieldId", 1}};
    Json notice = {{"type", "notice"}, {"name", "班级通知"}};
    service().setReply("GET", "/services/norvo/pm/1001/classify/list",
                       Reply::json(Json::array({group, notice, personRow(2, 12)})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    for (const Json& gone : {Json{{"name", "x"}, {"role", "student"}}, Json{{"name", "x"}, {"userId", nullptr}},
                             Json{{"name", "x"}, {"userId", ""}}, Json(nullptr)}) {
        platform::NotificationCenter::defaultCenter().postNotification("nativeReceiversHaveChanged_hd", gone);
        EXPECT_EQ(centre->dataArray().size(), 3u) << gone.dump();
    }
    platform::NotificationCenter::defaultCenter().postNotification("nativeReceiversHaveChanged_hd",
                                                                   {{"name", "x"}, {"userId", 12}});
    ASSERT_EQ(centre->dataArray().size(), 2u);
    EXPECT_EQ(platform::textOf(centre->dataArray().at(1).raw, "type"), "notice");
}

// Two conversations that carry no id are two rows: removing one leaves the other.
TEST_F(MessageCentreTest, RemovingARowWithoutAnIdLeavesAnotherWithoutAnId) {
    Json first = personRow(0, 31), second = personRow(0, 32);
    first.erase("id");
    second.erase("id");
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(Json::array({first, second})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 2; }));
    service().setReply("GET", "/services/norvo/pm/1001/removeSession/32", Reply::text("true"));
    centre->deleteChat(1);
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 1; }));
    EXPECT_EQ(platform::textOf(centre->dataArray().at(0).raw, "uid"), "31");
}

TEST_F(MessageCentreTest, RowsShowBadgesAttachmentsAndCourseLines) {
    Json picture = personRow(1, 41, 100);
    picture["msg"] = "";
    picture["attachments"] = Json::array({{{"type", "image"}}});
    Json voice = personRow(2, 42, 7);
    voice["msg"] = nullptr;
    voice["attachments"] = Json::array({{{"type", "audio"}}});
    Json course = {{"id", 3}, {"type", "message"}, {"ntype", "course_quiz"}, {"name", "李明"}, {"dateline", 1767640000}};
    // A line break the service's text holds shows as a space on the one line.
    Json broken = personRow(4, 44, 0);
    broken["msg"] = "带上笔记本</br>和一支笔";
    service().setReply("GET", "/services/norvo/pm/1001/classify/list",
                       Reply::json(Json::array({picture, voice, course, broken})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 4; }));
    driver->pump();
    auto line = std::dynamic_pointer_cast<ChatView>(driver->byAccessibilityLabel("带上笔记本 和一支笔"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->datas(), std::vector<std::string>{"带上笔记本 和一支笔"});
    EXPECT_TRUE(driver->byText("99"));
    EXPECT_TRUE(driver->byText("7"));
    EXPECT_TRUE(driver->byAccessibilityLabel("图片"));
    EXPECT_TRUE(driver->byAccessibilityLabel("语音"));
    EXPECT_TRUE(driver->byAccessibilityLabel("有学生提交了测验"));
}

// The last message's line shows what the name line would: the entities the service writes
// read once, never shown raw.
TEST_F(MessageCentreTest, TheLastMessageLineReadsTheEntitiesAsTheNameDoes) {
    struct Case {
        const char* msg;
        const char* line;
    };
    const Case cases[] = {
        {"&lt;b&gt;粗体&lt;/b&gt;", "<b>粗体</b>"},
        {"AT&amp;amp;T", "AT&amp;T"},
        {"&#20320;&#x597D;", "你好"},
        {"第一行</br>&lt;/br&gt;第二行", "第一行 </br>第二行"},
        {"a &unknown; b", "a &unknown; b"},
    };
    for (const auto& c : cases) {
        Json row = personRow(1, 41, 0);
        row["msg"] = c.msg;
        EXPECT_EQ(chat_rows::lastMessageLine(ConversationRow::fromJson(row)), c.line) << c.msg;
    }
}

TEST_F(MessageCentreTest, NamesTheServiceLeavesOutShowAsNothing) {
    // A student sees who published a course item; the notice line names who sent it.
    signIn("2002", "student", "11");
    Json person = personRow(1, 41);
    person["name"] = nullptr;
    Json group = {{"id", 2}, {"type", "forum"}, {"forumId", 501}, {"fieldId", 1}, {"msg", "好"}, {"sendTime", 1}};
    Json notice = {{"id", 3}, {"type", "notice"}, {"classId", 11}, {"name", "<null>"}, {"sendTime", 1}};
    Json course = {{"id", 4}, {"type", "message"}, {"ntype", "course_quiz"}, {"name", "(null)"}, {"dateline", 1}};
    service().setReply("GET", "/services/norvo/pm/2002/classify/list",
                       Reply::json(Json::array({person, group, notice, course})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 4; }));
    driver->pump();
    auto showsNull = [](const platform::View& v) {
        for (const std::string& text : {v.displayedText(), v.accessibilityLabel()})
            if (text.find("<null>") != std::string::npos || text.find("(null)") != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(driver->find(showsNull)) << driver->dump();
    EXPECT_TRUE(driver->byAccessibilityLabel("发布了测验"));
    // The chat a tap on the nameless person opens has no such title either.
    auto table = centre->mytableview();
    const platform::Rect rect = table->rectForRowAtIndexPath({1, 0});
    ASSERT_TRUE(driver->tapPoint(table->convertPointTo({rect.midX(), rect.midY()}, nullptr)));
    driver->settle();
    auto stack = centre->presentedViewController() ? centre->presentedViewController()->asNavigationController() : nullptr;
    ASSERT_TRUE(stack);
    auto chat = std::dynamic_pointer_cast<MVTChatViewController>(stack->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title(), "");
    centre->dismissViewController(false);
    driver->settle();
}

TEST_F(MessageCentreTest, AFirstMessageRowAddsTheFriendToTheContactsCacheOnce) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", {{"friend", Json::array()}, {"class", Json::array()}}));
    Json row = personRow(1, 2002);
    row["sysflag"] = "friend-first-pm";
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(Json::array({row})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 1; }));
    // Drawn twice: the first drawing adds the friend, the second finds it there.
    EXPECT_TRUE(driver->byText("用户2002"));
    centre->mytableview()->reloadData();
    EXPECT_TRUE(driver->byText("用户2002"));
    auto cache = ContactsCacheStore::readObject("1001");
    ASSERT_TRUE(cache) << ContactsCacheStore::readText("1001").value_or("none");
    EXPECT_EQ((*cache)["friend"], Json::array({ContactsCacheStore::friendEntry("用户2002", "student", 2002)}));
}

TEST_F(MessageCentreTest, WithoutAClassOnlyTheServiceAccountOpens) {
    signIn("2002", "student", "");
    service().setReply("GET", "/services/norvo/pm/2002/classify/list",
                       Reply::json(Json::array({personRow(1, 10, 4), personRow(2, 2001)})));
    open();
    platform::AlertView::clearVisible();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 2; }));
    tabs->unreadDic()["newPm"] = "6";
    centre->didSelectRowAtIndexPath(*centre->mytableview(), {1, 1});
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "请先加入班级，可以查看和分享更多精彩");
    EXPECT_EQ(centre->presentedViewController(), nullptr);
    platform::AlertView::clearVisible();

    centre->didSelectRowAtIndexPath(*centre->mytableview(), {1, 0});
    EXPECT_EQ(newPm(), "2");
    auto stack = centre->presentedViewController() ? centre->presentedViewController()->asNavigationController() : nullptr;
    ASSERT_TRUE(stack);
    auto chat = std::dynamic_pointer_cast<MVTChatViewController>(stack->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->msgType(), "person");
    EXPECT_EQ(chat->myDict().person.uid, "10");
    centre->dismissViewController(false);
    driver->settle();
}

TEST_F(MessageCentreTest, AGroupRowOpensItsChatWithoutTheCourseAndNoticeRows) {
    Json notice = {{"id", 5}, {"type", "notice"}, {"classId", 11}, {"name", "教务处"}, {"sendTime", 1}};
    Json course = {{"id", 6}, {"type", "message"}, {"ntype", "course_homework"}, {"dateline", 1}};
    Json group = {{"id", 7}, {"type", "forum"}, {"name", "三年级一班"}, {"forumId", 501}, {"fieldId", 1}};
    service().setReply("GET", "/services/norvo/pm/1001/classify/list",
                       Reply::json(Json::array({notice, course, group, personRow(8, 31)})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 4; }));
    centre->didSelectRowAtIndexPath(*centre->mytableview(), {1, 2});
    auto stack = centre->presentedViewController()->asNavigationController();
    auto chat = std::dynamic_pointer_cast<MVTChatViewController>(stack->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->msgType(), "forum");
    EXPECT_EQ(chat->forumid(), "501");
    EXPECT_EQ(chat->fieldid(), "1");
    EXPECT_EQ(chat->myDict().person.uid, "7");
    ASSERT_EQ(chat->forwardRecetArray().size(), 2u);
    EXPECT_EQ(chat->forwardRecetArray().at(0).type, "forum");
    centre->dismissViewController(false);
    driver->settle();
}

// A conversation's row follows its open chat in the store's change that brings the chat's
// rows: a message the other side sent and the chat showed is its last message and read
// there (the service is told, and what the row counted leaves the tab's count); a message
// sent is its last message from the moment it is sent.
TEST_F(MessageCentreTest, TheRowFollowsItsOpenChatAtOnce) {
    auto received = [](long long id, long long time, const std::string& text) {
        return Json{{"id", std::to_string(id)}, {"uid", "2001"}, {"status", "0"},  {"msg", text},
                    {"sendTime", std::to_string(time)}, {"isReaded", "0"}, {"name", "李明"}, {"role", "student"}};
    };
    const std::string list = "/services/norvo/pm/1001/classify/list";
    const std::string conversation = "/services/norvo/pm/1001/conversation/2001";
    service().setReply("GET", list, Reply::json(Json::array({personRow(1, 2001, 0)})));
    service().setReply("GET", conversation, Reply::json(Json::array({received(61, 1767650100, "刚到的消息")})));
    // The mark is refused: nothing reads the list again after it, and the row shows what
    // the chat's own change made of it.
    service().setReply("GET", "/services/norvo/pm/1001/conversation/2001/readed", Reply::json({{"success", false}}));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 1 && !centre->loading(); }));
    auto line = [&] { return chat_rows::lastMessageLine(centre->dataArray().at(0)); };
    ASSERT_EQ(line(), "你好");
    centre->didSelectRowAtIndexPath(*centre->mytableview(), {1, 0});
    auto stack = centre->presentedViewController() ? centre->presentedViewController()->asNavigationController() : nullptr;
    ASSERT_TRUE(stack);
    auto chat = std::dynamic_pointer_cast<MVTChatViewController>(stack->topViewController());
    ASSERT_TRUE(chat);

    // Read in the chat: the row shows it, and the service hears the conversation was read.
    ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == 1; })) << "the chat shows no message";
    ASSERT_TRUE(waitFor([&] { return line() == "刚到的消息"; })) << line();
    EXPECT_EQ(platform::textOf(centre->dataArray().at(0).raw, "sendTime"), "1767650100");
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001/readed").empty(); }));

    // The list read again while the chat is open counts one unread (the service's count of
    // a message on its way), and so does the tab; the chat shows that message: neither
    // counts it any more.
    service().setReply("GET", list, Reply::json(Json::array({personRow(1, 2001, 1)})));
    centre->updateDataAndTableView();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().at(0).unreadCount() == 1 && !centre->loading(); }));
    tabs->unreadDic()["newPm"] = "5";
    service().setReply("GET", conversation, Reply::json(Json::array({received(62, 1767650200, "第二条")})));
    ASSERT_TRUE(waitFor([&] { return !chat->refreshing(); }));
    service().clearRequests();
    chat->refreshData();
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty(); }));
    ASSERT_TRUE(waitFor([&] { return line() == "第二条"; })) << line();
    EXPECT_EQ(centre->dataArray().at(0).unreadCount(), 0);
    EXPECT_EQ(newPm(), "4");

    // Sent: the row shows the message at once, then with the time the service gave it.
    service().setReply("GET", conversation, Reply::json(Json::array()));
    service().setReply("POST", "/services/norvo/pm/1001/send/2001",
                       Reply::json({{"id", 9001}, {"resId", ""}, {"time", "1767650300"}}));
    chat->messageTextView()->setText("我发的");
    chat->sendButton();
    EXPECT_EQ(line(), "我发的");
    ASSERT_TRUE(waitFor([&] { return platform::textOf(centre->dataArray().at(0).raw, "sendTime") == "1767650300"; }));
    EXPECT_EQ(line(), "我发的");
    centre->dismissViewController(false);
    driver->settle();
}

TEST_F(MessageCentreTest, TheCourseRowOpensTheCourseNotificationCentre) {
    Json course = {{"id", 6}, {"type", "message"}, {"ntype", "course_homework"}, {"dateline", 1}, {"hasNew", true}};
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(Json::array({course})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 1; }));
    centre->didSelectRowAtIndexPath(*centre->mytableview(), {1, 0});
    EXPECT_EQ(platform::textOf(centre->dataArray().at(0).raw, "hasNew"), "0");
    auto stack = centre->presentedViewController() ? centre->presentedViewController()->asNavigationController() : nullptr;
    ASSERT_TRUE(stack);
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTNewsCenterViewController>(stack->topViewController()));
    centre->dismissViewController(false);
    driver->settle();
}

TEST_F(MessageCentreTest, TheEducationServicesAddressEscapesNameAndPassword) {
    auto& account = MVTAccount::sharedInstance();
    account.setUserName("a&b");
    account.setPassword("p=1 #2");
    std::string url = MVTInteractionViewController::educationServicesUrl();
    EXPECT_NE(url.find("webapp/?wapid=a%26b&userpwd=p%3D1%20%232"), std::string::npos) << url;
}

TEST_F(MessageCentreTest, TheEducationServicesPageKeepsNameAndPasswordOutOfTheLog) {
    MVTAccount::sharedInstance().setPassword("secret-pw-731");
    std::vector<std::string> lines;
    platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    open();
    centre->didSelectRowAtIndexPath(*centre->mytableview(), {0, 0});
    auto stack = centre->presentedViewController() ? centre->presentedViewController()->asNavigationController() : nullptr;
    ASSERT_TRUE(stack);
    auto page = std::dynamic_pointer_cast<MVTWebViewController>(stack->topViewController());
    ASSERT_TRUE(page && page->web());
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("webapp/").has_value() && !page->web()->isLoading(); }, 20));
    centre->dismissViewController(false);
    driver->settle();
    platform::setLogSink(nullptr);
    for (const auto& line : lines) EXPECT_EQ(line.find("secret-pw-731"), std::string::npos) << line;
}

TEST_F(MessageCentreTest, TheNoticesRowOpensTheListOrTheClassPickerByRole) {
    struct Case {
        const char* role;
        bool newNotices;
        bool list;
    };
    const Case cases[] = {{"student", false, true}, {"parent", true, true}, {"teacher", true, true},
                          {"teacher", false, false}, {"admin", false, false}};
    Json notice = {{"id", 5}, {"type", "notice"}, {"classId", 11}, {"name", "教务处"}, {"sendTime", 1767600000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + (c.newNotices ? " with new notices" : ""));
        signIn("1001", c.role, "11,12");
        MVTAccount::sharedInstance().setNewNoti(c.newNotices);
        service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(Json::array({notice})));
        int marks = 0;
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            "markUpside", [&](const platform::Notification&) { ++marks; });
        open();
        ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 1; }));
        // A notice row cannot be swiped away.
        EXPECT_FALSE(centre->canEditRowAtIndexPath(*centre->mytableview(), {1, 0}));
        centre->didSelectRowAtIndexPath(*centre->mytableview(), {1, 0});
        auto stack = centre->presentedViewController() ? centre->presentedViewController()->asNavigationController()
                                                       : nullptr;
        ASSERT_TRUE(stack);
        auto list = std::dynamic_pointer_cast<NotiViewController>(stack->topViewController());
        EXPECT_EQ(list != nullptr, c.list);
        EXPECT_EQ(std::dynamic_pointer_cast<AllClassViewController>(stack->topViewController()) != nullptr, !c.list);
        if (list) {
            EXPECT_EQ(list->classID(), "11");
        }
        EXPECT_EQ(marks, c.list ? 1 : 0);
        EXPECT_EQ(MVTAccount::sharedInstance().newNoti(), c.list ? false : c.newNotices);
        centre->dismissViewController(false);
        driver->settle();
    }
}

TEST_F(MessageCentreTest, OnlyNoticeRowsStayWhenSwiped) {
    Json course = {{"id", 6}, {"type", "message"}, {"ntype", "course_homework"}, {"dateline", 1}};
    Json group = {{"id", 7}, {"type", "forum"}, {"name", "三年级一班"}, {"forumId", 501}, {"fieldId", 1}};
    service().setReply("GET", "/services/norvo/pm/1001/classify/list",
                       Reply::json(Json::array({course, group, personRow(8, 31)})));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3; }));
    auto& table = *centre->mytableview();
    EXPECT_FALSE(centre->canEditRowAtIndexPath(table, {0, 0}));
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(centre->canEditRowAtIndexPath(table, {1, row})) << row;
    EXPECT_FALSE(centre->canEditRowAtIndexPath(table, {1, 3}));
}

TEST_F(MessageCentreTest, ReadMarksWhileALoadRunsStartNoSecondRequest) {
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(rows(1, 3)));
    open();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 3 && !centre->loading(); }));
    auto heldPage = [](int count) {
        Reply held = Reply::json(rows(1, count));
        held.hold = std::make_shared<sample_service::Hold>();
        return held;
    };
    // One read mark first: every message centre alive asks once (a centre left over from
    // another test of this process included), and each page taken in is one change of the
    // store: the mark is over once every page asked for was taken in.
    int pagesTaken = 0;
    auto taken = ChatStore::shared().observe(
        [&pagesTaken](const ChatChange& change) { pagesTaken += change.kind == ChatChange::Kind::Conversations; });
    auto allTaken = [&] { return pagesTaken >= int(requestsTo("pm/1001/classify/list").size()); };
    const Reply four = heldPage(4);
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", four);
    service().clearRequests();
    platform::NotificationCenter::defaultCenter().postNotification("chatReaded");
    four.hold->release();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 4 && !centre->loading() && allTaken(); }));
    const auto once = requestsTo("pm/1001/classify/list").size();
    ASSERT_GE(once, 1u);
    // A reload after a read mark asks for the first page again, with no cursor.
    EXPECT_FALSE(requestsTo("pm/1001/classify/list")[0].queryValue("maxIdNotIncludeSelf"));
    EXPECT_FALSE(requestsTo("pm/1001/classify/list")[0].queryValue("minIdNotIncludeSelf"));

    // Twenty while the load runs ask no more than one did.
    const Reply five = heldPage(5);
    service().setReply("GET", "/services/norvo/pm/1001/classify/list", five);
    service().clearRequests();
    pagesTaken = 0;
    for (int i = 0; i < 20; ++i) platform::NotificationCenter::defaultCenter().postNotification("chatReaded");
    five.hold->release();
    ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 5 && !centre->loading(); }));
    EXPECT_EQ(requestsTo("pm/1001/classify/list").size(), once);
}

TEST_F(MessageCentreTest, TheJoinHintShowsOnceAndNeverToParents) {
    for (const char* role : {"student", "parent"}) {
        SCOPED_TRACE(role);
        signIn("2002", role, "");
        service().setReply("GET", "/services/norvo/pm/2002/classify/list", Reply::json(Json::array()));
        open();
        auto window = platform::Window::keyWindowRef();
        ASSERT_TRUE(window);
        auto hint = window->viewWithTag(MVTInteractionViewController::kHintOverlayTag);
        EXPECT_EQ(hint != nullptr, std::string(role) == "student");
        if (hint) {
            driver->tap(hint);
            EXPECT_FALSE(window->viewWithTag(MVTInteractionViewController::kHintOverlayTag));
        }
        centre->viewWillAppear(false);
        EXPECT_FALSE(window->viewWithTag(MVTInteractionViewController::kHintOverlayTag));
    }
}


// Rows are kept as the service sends them, with or without an id; the next page's cursor is
// the last id the list holds, never a no-value.
TEST_F(MessageCentreTest, ThePageCursorIsTheLastIdTheListHolds) {
    for (const Json& id : {Json(nullptr), Json("<null>"), Json("(null)")}) {
        SCOPED_TRACE(id.dump());
        Json page = rows(1, 10);
        page[9]["id"] = id;
        service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(page));
        open();
        ASSERT_TRUE(waitFor([&] { return centre->dataArray().size() == 10 && !centre->loading(); }));
        service().clearRequests();
        service().setReply("GET", "/services/norvo/pm/1001/classify/list", Reply::json(Json::array()));
        centre->mytableview()->scrollToRowAtIndexPath({1, 9}, platform::TableViewScrollPosition::Bottom, false);
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/classify/list").empty() && !centre->loading(); }));
        EXPECT_EQ(requestsTo("pm/1001/classify/list")[0].queryValue("maxIdNotIncludeSelf"), "9");
    }
}

}  // namespace
