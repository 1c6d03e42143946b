// The fault table's rows of the chat: a message sent and deleted in a conversation, a
// conversation marked read by opening it and removed from the message centre by a swipe,
// for each role, by touch; and a message whose send the service never took, after a quit.

#include "app/faults/FaultTable.h"

#include "chat/ChatSend.h"
#include "chat/ChatStore.h"
#include "chat/MVTChatCell.h"
#include "chat/MVTChatViewController.h"
#include "chat/MVTInteractionViewController.h"
#include "shell/myTableView.h"

#include "core/MVTtirraDataBase.h"
#include "store/StoreAction.h"

#include "platform/Clock.h"
#include "platform/HttpRequestOperation.h"
#include "platform/ui/MenuController.h"

#include <algorithm>
#include <set>

using namespace platform;
using sample_service::Fault;

namespace {

// A conversation of the signed-in user as the message centre lists it.
struct Talk {
    std::string name;  // the row's title
    std::string peer;  // the other person's id, or the forum id of a group
    std::string fieldId;  // a group's field id; empty with a person
};

std::string chatUser() { return MVTAccount::sharedInstance().userId().value_or(""); }

std::shared_ptr<MVTInteractionViewController> centre(FaultTable& road) {
    auto tabs = road.tabBar();
    if (!tabs || tabs->viewControllers().size() < 2) return nullptr;
    auto stack = tabs->viewControllers()[1]->asNavigationController();
    return stack && !stack->viewControllers().empty()
               ? std::dynamic_pointer_cast<MVTInteractionViewController>(stack->viewControllers().front())
               : nullptr;
}

std::shared_ptr<MVTChatViewController> chat(FaultTable& road) { return road.onTabPresentedTop<MVTChatViewController>(); }

int rowOf(FaultTable& road, const Talk& talk) {
    auto list = centre(road);
    if (!list) return -1;
    const auto& rows = list->dataArray();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool group = rows.at(i).raw.contains("fieldId");
        if (group != !talk.fieldId.empty()) continue;
        if (group ? rows.at(i).forumId == talk.peer : rows.at(i).person.uid == talk.peer) return int(i);
    }
    return -1;
}

// The message centre on its tab, its conversations listed.
void onTheMessages(FaultTable& road, const Talk& talk) {
    road.go("tap 消息\n");
    ASSERT_TRUE(road.pumpUntil([&] { return rowOf(road, talk) >= 0 && !centre(road)->loading(); }));
    road.driver->settle();
}

// Opens the conversation by a tap on its row, and waits until the chat has what the
// service holds.
void openTalk(FaultTable& road, const Talk& talk) {
    onTheMessages(road, talk);
    road.go("tap " + talk.name + "\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto screen = chat(road);
        return screen && screen->isViewLoaded() && !screen->refreshing() && !screen->dataArray().empty();
    }));
    road.driver->settle();
}

// Back from the chat by its back button (a first press may only close the keyboard).
void leaveTalk(FaultTable& road) {
    for (int press = 0; press < 3 && chat(road); ++press) {
        ASSERT_TRUE(road.driver->goBack());
        road.driver->settle();
    }
    ASSERT_FALSE(chat(road));
}

void typeAndSend(FaultTable& road, const std::string& text) {
    auto screen = chat(road);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(road.driver->tap(screen->messageTextView()));
    ASSERT_TRUE(road.driver->type(text + "\n"));
}

Json serviceMessages(FaultTable& road, const Talk& talk) {
    std::vector<std::pair<std::string, std::string>> query{{"limit", "50"}};
    if (!talk.fieldId.empty()) query.emplace_back("fieldId", talk.fieldId);
    return road.serviceGet("pm/" + chatUser() + "/conversation/" + talk.peer, query);
}

std::size_t onService(FaultTable& road, const Talk& talk, const std::string& text) {
    const Json page = serviceMessages(road, talk);
    return page.is_array() ? std::size_t(std::count_if(page.begin(), page.end(),
                                                       [&](const Json& m) { return textOf(m, "msg") == text; }))
                           : 0;
}

std::vector<Json> storedWith(const Talk& talk, const std::string& text) {
    std::vector<Json> found;
    const Json rows = talk.fieldId.empty() ? MVTtirraDataBase::selectMSGListwith(chatUser(), talk.peer, std::nullopt, "")
                                           : MVTtirraDataBase::selectMSGListwith(chatUser(), "", talk.peer, talk.fieldId);
    for (const Json& row : rows)
        if (textOf(row, "msg") == text) found.push_back(row);
    return found;
}

std::size_t listedWith(FaultTable& road, const std::string& text, const std::string& state) {
    auto screen = chat(road);
    if (!screen) return 0;
    std::size_t n = 0;
    for (const auto& row : screen->dataArray()) n += row.text == text && row.sendState == state;
    return n;
}

// The chat's rows as text and send state, to say what it shows.
std::string listedRows(FaultTable& road) {
    auto screen = chat(road);
    if (!screen) return "no chat";
    std::string rows;
    for (const auto& row : screen->dataArray()) rows += row.text + "(" + row.sendState + ")|";
    return rows;
}

// Whether the newest message of the chat on screen shows its resend mark.
bool failedMarkShown(FaultTable& road) {
    auto screen = chat(road);
    if (!screen || screen->dataArray().empty()) return false;
    screen->tableView()->scrollToRowAtIndexPath({0, int(screen->dataArray().size()) - 1}, TableViewScrollPosition::Bottom,
                                                false);
    road.driver->settle();
    return road.driver->find([](const View& view) {
        return view.tag() >= MVTChatCell::kFailedMarkTagBase && UiDriver::isOnScreen(view);
    }) != nullptr;
}

// The message the person sent is on the service once, stored once as sent, and shown once
// as sent (no resend mark) in the chat opened again; one the service never took is stored
// and shown once as not sent, with its resend mark.
void sentOnce(FaultTable& road, const Talk& talk, const std::string& text) {
    road.answerAlerts();
    // Deleted by the person once the service had it: gone everywhere, nothing sent again.
    if (road.deletedMeanwhile()) {
        EXPECT_EQ(onService(road, talk, text), 0u) << "the service";
        EXPECT_TRUE(storedWith(talk, text).empty()) << "the message table kept the message deleted";
        openTalk(road, talk);
        EXPECT_EQ(listedWith(road, text, "1") + listedWith(road, text, "0") + listedWith(road, text, "2"), 0u)
            << "the chat opened again";
        EXPECT_FALSE(failedMarkShown(road)) << "the resend mark";
        leaveTalk(road);
        return;
    }
    const bool taken = road.acted() > 0;
    EXPECT_EQ(onService(road, talk, text), std::size_t(road.acted())) << "the service";
    // One the person let go of while its outcome was not known left the table, though the
    // service had it: the chat opened again reads it back from there.
    const bool readBack = taken && road.letGo();
    if (readBack) openTalk(road, talk);
    const auto stored = storedWith(talk, text);
    // A disk that took no writes as the message was sent kept none of it (and said so).
    // Nor is one the person let go when asked whether to send it again (its row goes).
    if (!taken && ((road.moment() == faults::Moment::JournalNotWritten && stored.empty()) || road.letGo())) {
        EXPECT_TRUE(stored.empty()) << "the message table kept a message the person let go";
        openTalk(road, talk);
        EXPECT_EQ(listedWith(road, text, "1"), 0u) << "the chat opened again";
        leaveTalk(road);
        return;
    }
    // Each message the person sent (the same text sent again anew is a message of its own).
    const std::size_t sent = road.moment() == faults::Moment::LookAlikeAfter ? 2 : 1;
    ASSERT_EQ(stored.size(), sent) << "the message table";
    for (const auto& message : stored) EXPECT_EQ(textOf(message, "issuccess") == "1", taken) << "the message table";
    if (!readBack) openTalk(road, talk);
    EXPECT_EQ(listedWith(road, text, "1"), taken ? sent : 0u) << "the chat opened again";
    EXPECT_EQ(listedWith(road, text, "0") + listedWith(road, text, "2"), taken ? 0u : 1u) << "the chat opened again";
    EXPECT_EQ(failedMarkShown(road), !taken) << "the resend mark";
    leaveTalk(road);
}

// The deleted message is gone from the service, the table and the chat opened again; one the
// service did not delete is kept in all three.
void deletedEverywhere(FaultTable& road, const Talk& talk, const std::string& text) {
    road.answerAlerts();
    const std::size_t onTheService = road.acted() ? 0 : 1;
    EXPECT_EQ(onService(road, talk, text), onTheService) << "the service";
    // A delete the person let go of while its outcome was not known left the message in the
    // table, though the service deleted it: the chat opened again reads its place there.
    const bool readBack = road.acted() && road.letGo();
    if (readBack) {
        openTalk(road, talk);
        ASSERT_TRUE(road.settled());
    }
    // Unless the service holds nothing newer than the other side's newest message: the chat
    // reads what is newer than that, and the empty page that answers is what a page lost or
    // answered blank is too. Nothing proves the message gone; it stays as it was, shown as
    // sent, and nothing is deleted again by itself.
    const Json held = serviceMessages(road, talk);
    long long received = 0, newestHeld = 0;
    for (const Json& message : held) {
        const long long id = integerValue(textOf(message, "id"));
        newestHeld = std::max(newestHeld, id);
        if (textOf(message, "status") == "0") received = std::max(received, id);
    }
    const bool newest = readBack && newestHeld <= received;
    const std::size_t kept = newest ? 1 : onTheService;
    EXPECT_EQ(storedWith(talk, text).size(), kept) << "the message table";
    if (!readBack) openTalk(road, talk);
    EXPECT_EQ(listedWith(road, text, "1") + listedWith(road, text, "0"), kept) << "the chat opened again";
    leaveTalk(road);
}

const Talk kLiMing{"李明", "2001", ""};
const Talk kTeacher{"王老师", "1001", ""};
const Talk kLiMingsParent{"李明家长", "3001", ""};
const Talk kClassGroupTalk{"三年级一班", "501", "1"};

// Holds the bubble of the sent message showing `text` and chooses 删除.
void holdAndDelete(FaultTable& road, const std::string& text) {
    auto bubble = road.driver->find(
        [&](const View& view) { return view.displayedText() == text && UiDriver::isOnScreen(view); });
    ASSERT_TRUE(bubble) << road.shownTexts();
    ASSERT_TRUE(road.driver->longPress(bubble));
    ASSERT_TRUE(MenuController::shared().isMenuVisible());
    ASSERT_TRUE(road.driver->tapText("删除"));
}

void sendRow(faults::Row& row, const Talk& talk, const std::string& text) {
    row.open = [talk](FaultTable& road) { openTalk(road, talk); };
    row.act = [text](FaultTable& road) { typeAndSend(road, text); };
    // The message whose outcome is not known shows its resend mark: the mark, and 重发.
    row.resend = [](FaultTable& road) {
        ASSERT_TRUE(failedMarkShown(road)) << "no resend mark on the message not yet known to be sent";
        auto mark = road.driver->find([](const View& view) {
            return view.tag() >= MVTChatCell::kFailedMarkTagBase && UiDriver::isOnScreen(view);
        });
        ASSERT_TRUE(mark);
        ASSERT_TRUE(road.driver->tap(mark));
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "重发"
    };
    row.leave = leaveTalk;
    row.check = [talk, text](FaultTable& road) { sentOnce(road, talk, text); };
    // The message the service made while its outcome was not known, deleted in the chat
    // opened again once it shows there as sent.
    row.deleteWhatWasMade = [talk, text](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(openTalk(road, talk));
        ASSERT_TRUE(road.waitFor([&] { return listedWith(road, text, "1") == 1; }))
            << "the message is not shown as sent: " << listedRows(road);
        road.driver->settle();
        ASSERT_NO_FATAL_FAILURE(holdAndDelete(road, text));
        ASSERT_TRUE(road.settled());
        ASSERT_TRUE(road.waitFor([&] { return onService(road, talk, text) == 0; })) << "the service kept it";
        leaveTalk(road);
    };
    // Still showing its resend mark, the message is held and 删除 chosen.
    row.deleteWhileUnknown = [text](FaultTable& road) {
        ASSERT_TRUE(failedMarkShown(road)) << "no resend mark on the message not yet known to be sent";
        ASSERT_NO_FATAL_FAILURE(holdAndDelete(road, text));
    };
}

// A message of one's own is sent first; the action holds it and chooses 删除.
void deleteRow(faults::Row& row, const Talk& talk, const std::string& text) {
    row.open = [talk, text](FaultTable& road) {
        openTalk(road, talk);
        typeAndSend(road, text);
        ASSERT_TRUE(road.waitFor([&] { return listedWith(road, text, "1") == 1; }));
    };
    row.act = [text](FaultTable& road) { holdAndDelete(road, text); };
    row.leave = leaveTalk;
    row.check = [talk, text](FaultTable& road) { deletedEverywhere(road, talk, text); };
}

// The conversation's row swiped to the left, and its 删除 tapped.
void swipeAndRemove(FaultTable& road, const Talk& talk) {
    auto list = centre(road);
    ASSERT_TRUE(list);
    const int at = rowOf(road, talk);
    ASSERT_GE(at, 0);
    auto table = list->mytableview();
    table->scrollToRowAtIndexPath({1, at}, TableViewScrollPosition::Middle, false);
    road.driver->settle();
    const Rect rect = table->convertRectTo(table->rectForRowAtIndexPath({1, at}), nullptr);
    const int finger =
        road.driver->drag({rect.maxX() - 20, rect.midY()}, {rect.minX() + 40, rect.midY()}, 10, 0.016, true);
    (void)finger;
    road.driver->settle();
    ASSERT_TRUE(table->indexPathShowingDeleteConfirmation()) << "the swipe showed no delete button";
    ASSERT_TRUE(road.driver->tapText("删除"));
}

// Gone from the service's list and the centre; or kept in both. The removal takes the
// conversation off the list only: the service still holds its messages, and the app drops
// its own copy of them once it knows the removal went.
void removalAgrees(FaultTable& road, const Talk& talk) {
    road.answerAlerts();
    const Json rows = road.serviceGet("pm/" + chatUser() + "/classify/list", {{"limit", "50"}});
    bool listed = false;
    for (const Json& row : rows)
        listed |= talk.fieldId.empty() ? textOf(row, "uid") == talk.peer : textOf(row, "forumId") == talk.peer;
    EXPECT_EQ(listed, road.acted() == 0) << "the service removed it as it took the removal";
    road.go("tap 消息\n");
    ASSERT_TRUE(road.pumpUntil([&] { return centre(road) && !centre(road)->loading(); }));
    EXPECT_EQ(rowOf(road, talk) >= 0, listed) << "the message centre";
    const Json cached = talk.fieldId.empty() ? MVTtirraDataBase::selectMSGListwith(chatUser(), talk.peer, std::nullopt, "")
                                             : MVTtirraDataBase::selectMSGListwith(chatUser(), "", talk.peer, talk.fieldId);
    // Let go while nothing could tell, the app never learned that the service removed it (a
    // full first page of conversations proves nothing of one it does not list): its messages
    // stay cached as they were.
    const bool removedUnknown = road.acted() > 0 && road.letGo();
    EXPECT_EQ(cached.empty(), !listed && !removedUnknown) << "its cached messages";
    // What stays cached the service still holds: the chat, opened from anywhere, shows
    // nothing it lost.
    std::set<std::string> held;
    for (const Json& message : serviceMessages(road, talk)) held.insert(textOf(message, "id"));
    for (const Json& message : cached)
        EXPECT_TRUE(held.count(textOf(message, "id"))) << "cached, not held by the service: " << message.dump();
}

void removeRow(faults::Row& row, const Talk& talk) {
    // Its chat opened first, so that its messages are cached.
    row.open = [talk](FaultTable& road) {
        openTalk(road, talk);
        leaveTalk(road);
        onTheMessages(road, talk);
    };
    row.act = [talk](FaultTable& road) { swipeAndRemove(road, talk); };
    row.leave = [](FaultTable& road) { road.go("tap 联系人\n"); };
    row.check = [talk](FaultTable& road) { removalAgrees(road, talk); };
}

// Opening the conversation marks it read: the service, the centre's row and the tab agree.
void readRow(faults::Row& row, const Talk& talk) {
    row.open = [talk](FaultTable& road) { onTheMessages(road, talk); };
    row.act = [talk](FaultTable& road) { road.go("tap " + talk.name + "\n"); };
    // Read by opening it: the person sent nothing to be told about.
    row.quietWhenUnknown = true;
    // Opened again from the message centre.
    row.resend = [talk](FaultTable& road) {
        leaveTalk(road);
        road.go("tap " + talk.name + "\n");
    };
    row.leave = leaveTalk;
    row.check = [talk](FaultTable& road) {
        const Json rows = road.serviceGet("pm/" + chatUser() + "/classify/list", {{"limit", "50"}});
        long long unread = -1;
        for (const Json& r : rows)
            if (talk.fieldId.empty() ? textOf(r, "uid") == talk.peer : textOf(r, "forumId") == talk.peer)
                unread = integerValue(valueFor(r, "unreadCount"));
        EXPECT_EQ(unread == 0, road.acted() > 0) << "the service counts it read as it took it";
        onTheMessages(road, talk);
        ASSERT_TRUE(road.pumpUntil([&] {
            const int at = rowOf(road, talk);
            return at >= 0 && centre(road)->dataArray().at(std::size_t(at)).unreadCount() == unread;
        })) << "the message centre shows the unread count the service holds";
    };
}

}  // namespace

FAULT_ROW(SendAChatMessageToAStudent, routes::chatSend, "teacher") {
    row.values = {"1001", "2001"};
    sendRow(row, kLiMing, "明天记得带尺子");
}

FAULT_ROW(SendAChatMessageToTheTeacher, routes::chatSend, "student") {
    row.values = {"2001", "1001"};
    sendRow(row, kTeacher, "王老师，第三题我会了");
}

FAULT_ROW(SendAChatMessageToTheTeacherAsAParent, routes::chatSend, "parent") {
    row.values = {"3001", "1001"};
    sendRow(row, kTeacher, "王老师，李明今天请假一天");
}

FAULT_ROW(SendAChatMessageInTheClassGroup, routes::chatSend, "teacher") {
    row.values = {"1001", "501"};
    sendRow(row, kClassGroupTalk, "家长会几点开始");
}

FAULT_ROW(DeleteOwnChatMessageToAStudent, routes::chatRemove, "teacher") {
    deleteRow(row, kLiMing, "这条发错了");
}

FAULT_ROW(DeleteOwnChatMessageToTheTeacher, routes::chatRemove, "student") {
    deleteRow(row, kTeacher, "这条我要撤回");
}

FAULT_ROW(DeleteOwnChatMessageToTheTeacherAsAParent, routes::chatRemove, "parent") {
    deleteRow(row, kTeacher, "这条家长发错了");
}

FAULT_ROW(RemoveAConversationFromTheMessageCentre, routes::conversationRemove, "teacher") {
    row.values = {"1001", "3001"};
    removeRow(row, kLiMingsParent);
}

FAULT_ROW(RemoveAConversationFromTheMessageCentreAsAStudent, routes::conversationRemove, "student") {
    row.values = {"2001", "3001"};
    removeRow(row, kLiMingsParent);
}

FAULT_ROW(RemoveAConversationFromTheMessageCentreAsAParent, routes::conversationRemove, "parent") {
    row.values = {"3001", "2001"};
    removeRow(row, kLiMing);
}

FAULT_ROW(RemoveAGroupConversationFromTheMessageCentre, routes::conversationRemove, "teacher") {
    row.values = {"1001", "501"};
    removeRow(row, kClassGroupTalk);
}

FAULT_ROW(OpenAnUnreadConversation, routes::conversationRead, "teacher") {
    row.values = {"1001", "2001"};
    readRow(row, kLiMing);
}

FAULT_ROW(OpenAnUnreadConversationAsAStudent, routes::conversationRead, "student") {
    row.values = {"2001", "3001"};
    readRow(row, kLiMingsParent);
}

FAULT_ROW(OpenAnUnreadGroupConversation, routes::conversationRead, "teacher") {
    row.values = {"1001", "501"};
    readRow(row, kClassGroupTalk);
}

FAULT_ROW(OpenAnUnreadGroupConversationAsAParent, routes::conversationRead, "parent") {
    row.values = {"3001", "501"};
    readRow(row, kClassGroupTalk);
}

// A message whose send reached the service, which closed the connection without taking it,
// while the app quit: at the next start it is looked for, and once the service can no longer
// be acting on it, not found and offered for sending again; it is never sent again by itself.
TEST_F(FaultTable, AChatMessageTheServiceNeverTookIsOfferedForResendingAfterAQuit) {
    const Talk talk = kLiMing;
    const std::string text = "这条没有送到";
    const std::string pattern = "services/norvo/pm/%@/send/%@";
    signInAs("teacher");
    openTalk(*this, talk);
    ASSERT_TRUE(settled());
    service().clearRequests();
    Fault lost(Fault::Outcome::CloseBeforeActing, 0, 1);
    lost.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", pattern, lost);
    typeAndSend(*this, text);
    auto sends = [this] {
        std::size_t n = 0;
        for (const auto& request : service().requests()) n += request.method == "POST" && request.path == "/services/norvo/pm/1001/send/2001";
        return n;
    };
    ASSERT_TRUE(pumpUntil([&] { return sends() > 0; }));
    // The program ends with the reply still to come; the service then closes without acting.
    quit();
    lost.hold->release();
    start();
    ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
    ASSERT_TRUE(settled());
    service().clearFaults();
    // Right after the start the service may still be acting on what it was sent: nothing is
    // told failed yet. Once it can no longer be, the lookup finds nothing and the person is
    // told, over whatever shows.
    EXPECT_EQ(driver->alert(), nullptr);
    double settledAt = 0;
    for (const auto& entry : store_action::unknownEntries(&chat_actions::send))
        settledAt = std::max(settledAt, entry.settledAt());
    ASSERT_GT(settledAt, platform::now());
    advance(settledAt - platform::now() + 1);
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "发送失败,请重新发送");
    driver->pressAlertButton(0);

    EXPECT_EQ(sends(), 1u) << "never sent again by itself";
    EXPECT_EQ(onService(*this, talk, text), 0u);
    const auto stored = storedWith(talk, text);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(textOf(stored[0], "issuccess"), "0") << "failed, to be sent again by the person";
    openTalk(*this, talk);
    EXPECT_EQ(listedWith(*this, text, "0"), 1u);
    EXPECT_TRUE(failedMarkShown(*this)) << "its resend mark";
    EXPECT_EQ(sends(), 1u);
}

// A message the service no longer holds (deleted elsewhere, or by a delete the person let go
// of while its outcome was not known) leaves the table and the chat once a page of the
// conversation that covers its place comes without it. A page answered empty covers nothing:
// the message stays until then.
TEST_F(FaultTable, AChatMessageTheServiceNoLongerHoldsGoesOnceAPageCoversItsPlace) {
    const Talk talk = kLiMing;
    const std::string text = "这条在别处删了";
    signInAs("teacher");
    openTalk(*this, talk);
    typeAndSend(*this, text);
    ASSERT_TRUE(waitFor([&] { return listedWith(*this, text, "1") == 1; }));
    leaveTalk(*this);
    std::string id;
    for (const Json& message : serviceMessages(*this, talk))
        if (textOf(message, "msg") == text) id = textOf(message, "id");
    ASSERT_FALSE(id.empty());
    // Deleted on the service by another device.
    sample_service::RecordedRequest removal;
    removal.method = "GET";
    removal.arguments = {chatUser(), id};
    const auto remove = service().handlerFor("GET", "services/norvo/pm/%@/remove/%@");
    ASSERT_TRUE(remove);
    remove(removal);
    ASSERT_EQ(onService(*this, talk, text), 0u);

    Fault empty(Fault::Outcome::Blank);
    empty.blank = Fault::Blank::EmptyLists;
    service().setFault("GET", "services/norvo/pm/%@/conversation/%@", empty);
    openTalk(*this, talk);
    ASSERT_TRUE(settled());
    EXPECT_EQ(listedWith(*this, text, "1"), 1u) << "an empty page dropped it: " << listedRows(*this);
    EXPECT_EQ(storedWith(talk, text).size(), 1u);
    leaveTalk(*this);

    service().clearFaults();
    openTalk(*this, talk);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(waitFor([&] { return listedWith(*this, text, "1") == 0; })) << listedRows(*this);
    EXPECT_TRUE(storedWith(talk, text).empty()) << "the message table";
    leaveTalk(*this);
}
