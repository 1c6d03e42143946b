// A person sends and deletes chat messages from the message centre and leaves the chat
// before the service answers (late, refusing, or acting and then closing the connection).
// However it ends, the service, the message table, the centre's row and the chat opened
// again agree, and the service holds the action once.

#include "ChatFixture.h"

#include "chat/ChatDelete.h"
#include "chat/ChatSend.h"
#include "chat/ChatStore.h"
#include "chat/MVTChatViewController.h"
#include "chat/MVTInteractionViewController.h"
#include "core/MVTtirraDataBase.h"
#include "top/MyTabBarController.h"
#include "shell/myTableView.h"
#include "store/StoreAction.h"
#include "support/StoreLookupTable.h"

#include "platform/AudioRecorder.h"
#include "platform/BackgroundQueue.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TextView.h"

#include <algorithm>

using Json = nlohmann::json;
using sample_service::Fault;

namespace {

constexpr const char* kSendRoute = "services/norvo/pm/%@/send/%@";
constexpr const char* kRemoveRoute = "services/norvo/pm/%@/remove/%@";

class ChatActionsRoadTest : public testing_support::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        signIn("1001", "teacher", "11,12");
        platform::AudioRecorder::setInput(
            []() -> std::unique_ptr<platform::AudioSampleSource> { return platform::makeToneSource(440.0, 2.0); });
        tabs = std::make_shared<MyTabBarController>();
        centre = std::make_shared<MVTInteractionViewController>();
        tabs->setViewControllers({std::make_shared<ViewViewController>(), myNavigationController::withRoot(centre)});
        tabs->setSelectedIndex(1);
        driver->show(tabs);
        ASSERT_TRUE(waitFor([&] { return rowOf("2001") >= 0; }));
    }
    void TearDown() override {
        platform::AudioRecorder::setInput(nullptr);
        ChatStore::shared().resetForTests();
        ChatTest::TearDown();
    }
    int rowOf(const std::string& uid) const {
        const auto& rows = centre->dataArray();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows.at(i).person.uid == uid) return static_cast<int>(i);
        return -1;
    }
    // A tap on the conversation with 李明; the chat once it has read what the service holds.
    std::shared_ptr<MVTChatViewController> openChat() {
        const auto before = requestsTo("pm/1001/conversation/2001").size();
        auto table = centre->mytableview();
        const platform::Rect rect = table->rectForRowAtIndexPath({1, rowOf("2001")});
        EXPECT_TRUE(driver->tapPoint(table->convertPointTo({rect.midX(), rect.midY()}, nullptr)));
        driver->settle();
        auto stack = centre->presentedViewController() ? centre->presentedViewController()->asNavigationController()
                                                      : nullptr;
        auto chat = stack ? std::dynamic_pointer_cast<MVTChatViewController>(stack->topViewController()) : nullptr;
        if (!chat) return nullptr;
        EXPECT_TRUE(waitFor([&] {
            return requestsTo("pm/1001/conversation/2001").size() > before && !chat->refreshing();
        }));
        driver->settle();
        return chat;
    }
    // Back presses until the chat has gone: the first closes the keyboard when it is up.
    void leave() {
        for (int press = 0; press < 2 && centre->presentedViewController(); ++press) {
            ASSERT_TRUE(driver->goBack());
            driver->settle();
        }
        ASSERT_EQ(centre->presentedViewController(), nullptr);
    }
    // The stored rows of the conversation that carry `text`, and those the chat shows.
    std::vector<Json> storedWith(const std::string& text) const {
        std::vector<Json> found;
        for (const Json& row : MVTtirraDataBase::selectMSGListwith("1001", "2001", std::nullopt, ""))
            if (platform::textOf(row, "msg") == text) found.push_back(row);
        return found;
    }
    std::size_t shown(const std::string& text) const {
        auto texts = driver->visibleTexts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
    std::size_t rowsInState(int state) const {
        std::size_t count = 0;
        for (const Json& row : MVTtirraDataBase::selectMSGListwith("1001", "2001", std::nullopt, ""))
            if (platform::textOf(row, "issuccess") == std::to_string(state)) ++count;
        return count;
    }
    // `text` sent from the chat while the service acts and drops the connection, the chat
    // left before the reply, and the lookup that follows meeting an error page: the message's
    // outcome is unknown.
    void sendWhoseOutcomeIsUnknown(const std::string& text) {
        auto chat = openChat();
        ASSERT_TRUE(chat);
        service().clearRequests();
        Fault lost(Fault::Outcome::ActThenClose, 0, 1);
        lost.hold = std::make_shared<sample_service::Hold>();
        service().setFault("POST", kSendRoute, lost);
        ASSERT_TRUE(driver->tap(chat->messageTextView()));
        ASSERT_TRUE(driver->type(text + "\n"));
        ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/send/2001").size() == 1; }));
        leave();
        service().setFault("GET", "services/norvo/pm/%@/conversation/%@", Fault(Fault::Outcome::ServerError));
        lost.hold->release();
        ASSERT_TRUE(waitFor([&] { return rowsInState(2) == 0; }));
    }
    // The resend mark of the chat's last row, scrolled into view; none when it shows none.
    std::shared_ptr<platform::View> lastResendMark(MVTChatViewController& chat) {
        chat.tableView()->scrollToRowAtIndexPath({0, static_cast<int>(chat.dataArray().size()) - 1},
                                                 platform::TableViewScrollPosition::Bottom, false);
        driver->settle();
        return driver->find([](const platform::View& view) {
            return view.tag() >= MVTChatCell::kFailedMarkTagBase && platform::UiDriver::isOnScreen(view);
        });
    }
    bool failedMarkShown() const {
        return static_cast<bool>(driver->find([](const platform::View& view) {
            return view.tag() >= MVTChatCell::kFailedMarkTagBase && platform::UiDriver::isOnScreen(view);
        }));
    }
    // The conversation as the service holds it (as 李明's side reads it).
    Json serviceMessages() { return conversationOnService("2001", "1001"); }
    std::size_t onService(const std::string& text) {
        Json page = serviceMessages();
        return static_cast<std::size_t>(std::count_if(
            page.begin(), page.end(), [&](const Json& message) { return platform::textOf(message, "msg") == text; }));
    }
    std::size_t onServiceWithAttachment(const std::string& type) {
        Json page = serviceMessages();
        return static_cast<std::size_t>(std::count_if(page.begin(), page.end(), [&](const Json& message) {
            const Json& attachments = platform::valueFor(message, "attachments");
            return attachments.is_array() && !attachments.empty() && platform::textOf(attachments[0], "type") == type;
        }));
    }
    // The message showing `text` held, then "删除" in its menu.
    void deleteFromItsMenu(const std::string& text) {
        driver->settle();
        auto bubble = driver->find([&](const platform::View& view) {
            return view.displayedText() == text && platform::UiDriver::isOnScreen(view);
        });
        ASSERT_TRUE(bubble) << driver->dump();
        ASSERT_TRUE(driver->longPress(bubble));
        ASSERT_TRUE(platform::MenuController::shared().isMenuVisible());
        ASSERT_TRUE(driver->tapText("删除"));
    }
    // Shuts the alert the outcome showed, over whichever screen.
    void dismissAlert() {
        if (driver->alert()) driver->pressAlertButton(0);
        driver->settle();
    }

    std::shared_ptr<MyTabBarController> tabs;
    std::shared_ptr<MVTInteractionViewController> centre;
};

enum class Kind { Text, Picture, Voice };
enum class Ending { Confirmed, Refused, ActedThenClosed, NeverTaken };

struct SendCase {
    const char* what;
    Kind kind;
    Fault fault;
    Ending ending;
};

// Held at the service until the test lets it go, once its chat is gone.
Fault late(Fault::Outcome outcome, std::string body = {}) {
    Fault fault;
    fault.outcome = outcome;
    fault.hold = std::make_shared<sample_service::Hold>();
    fault.body = std::move(body);
    fault.times = 1;
    return fault;
}

TEST_F(ChatActionsRoadTest, ASendEndsTheSameWhetherOrNotItsChatIsStillOpen) {
    const SendCase cases[] = {
        {"text answered late", Kind::Text, late(Fault::Outcome::Answer), Ending::Confirmed},
        {"text refused", Kind::Text, late(Fault::Outcome::Body, R"({"success":0,"message":"会话不存在"})"),
         Ending::Refused},
        {"text acted on, connection closed", Kind::Text, late(Fault::Outcome::ActThenClose), Ending::ActedThenClosed},
        {"text never taken, connection closed", Kind::Text, late(Fault::Outcome::CloseBeforeActing), Ending::NeverTaken},
        {"picture answered late", Kind::Picture, late(Fault::Outcome::Answer), Ending::Confirmed},
        {"voice answered late", Kind::Voice, late(Fault::Outcome::Answer), Ending::Confirmed},
        {"voice acted on, connection closed", Kind::Voice, late(Fault::Outcome::ActThenClose), Ending::ActedThenClosed},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "路上的消息" + std::to_string(++n);
        const std::size_t picturesBefore = onServiceWithAttachment("image");
        const std::size_t voicesBefore = onServiceWithAttachment("audio");
        service().clearRequests();
        service().setFault("POST", kSendRoute, c.fault);

        auto chat = openChat();
        ASSERT_TRUE(chat);
        if (c.kind == Kind::Text) {
            ASSERT_TRUE(driver->tap(chat->messageTextView()));
            ASSERT_TRUE(driver->type(text + "\n"));
        } else if (c.kind == Kind::Picture) {
            // The picker hands back what the person chose.
            platform::PickedMediaInfo info;
            info.mediaType = "public.image";
            info.originalImage = platform::Image::imageWithColor(platform::Color::blue(), {40, 30});
            auto picker = std::make_shared<platform::ImagePickerController>();
            chat->imagePickerControllerDidFinishPickingMedia(*picker, info);
        } else {
            // The chat remembers voice mode from the last time.
            if (!chat->vedioStart()) {
                ASSERT_TRUE(driver->tap(chat->vedioBt()));
            }
            driver->pump();
            const int finger = driver->beginTouch(driver->centerOf(*chat->vedioImageView()));
            driver->advance(1.6);
            driver->endTouch(finger);
            ASSERT_TRUE(pumpUntil([&] { return chat->audioRecord() && chat->audioRecord()->isWavToAmrCompleted(); }));
            platform::BackgroundQueue::shared().waitIdle();
        }
        ASSERT_TRUE(waitFor([&] { return rowsInState(2) == 1; }));
        leave();
        chat.reset();
        c.fault.hold->release();

        // The reply comes with the chat gone; the table holds no message on its way any more.
        // A reply lost after the service took the message is no failure: the conversation's
        // newest messages hold it. One it never took failed, told once the service can no
        // longer be acting on it (until then it is not known yet); a refusal without an id
        // fails without an alert.
        ASSERT_TRUE(waitFor([&] { return rowsInState(2) == 0; }));
        if (c.ending == Ending::NeverTaken) {
            EXPECT_EQ(driver->alert(), nullptr) << "told failed while the service could still be acting on it";
            EXPECT_EQ(bannerText(), "暂时无法确认是否已送达,稍后将自动确认");
            const double settled = testing_support::settledAtOf(chat_actions::send);
            ASSERT_GT(settled, platform::now());
            advance(settled - platform::now() + 1);
            ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; }));
        }
        EXPECT_EQ(driver->alert() ? driver->alert()->title() : "",
                  c.ending == Ending::NeverTaken ? "发送失败,请重新发送" : "");
        dismissAlert();
        EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u);

        // What the service holds.
        const bool onTheService = c.ending == Ending::Confirmed || c.ending == Ending::ActedThenClosed;
        if (c.kind == Kind::Text) {
            EXPECT_EQ(onService(text), onTheService ? 1u : 0u);
        } else {
            EXPECT_EQ(onServiceWithAttachment(c.kind == Kind::Picture ? "image" : "audio"),
                      (c.kind == Kind::Picture ? picturesBefore : voicesBefore) + (onTheService ? 1 : 0));
        }

        // Opened again: one copy, confirmed, or failed with its resend mark.
        chat = openChat();
        ASSERT_TRUE(chat);
        if (c.kind == Kind::Text) {
            ASSERT_EQ(storedWith(text).size(), 1u);
            EXPECT_EQ(platform::textOf(storedWith(text)[0], "issuccess"), onTheService ? "1" : "0");
            EXPECT_EQ(shown(text), 1u) << driver->dump();
        }
        EXPECT_EQ(rowsInState(2), 0u);
        EXPECT_EQ(rowsInState(0), onTheService ? 0u : 1u);
        chat->tableView()->scrollToRowAtIndexPath({0, static_cast<int>(chat->dataArray().size()) - 1},
                                                  platform::TableViewScrollPosition::Bottom, false);
        driver->settle();
        EXPECT_EQ(failedMarkShown(), !onTheService) << driver->dump();
        // A failed message is deleted here only, so the next row starts from what the service holds.
        if (!onTheService) {
            for (const Json& row : MVTtirraDataBase::selectMSGListwith("1001", "2001", std::nullopt, ""))
                if (platform::textOf(row, "issuccess") == "0")
                    MVTtirraDataBase::deleteMSGRow(platform::integerValue(platform::textOf(row, "nid")));
        }
        leave();
        service().clearFaults();
    }
}

// A message whose reply was lost while the service that could tell was down: its outcome is
// not known. It shows its resend mark and the banner says it is not yet known, with no alert
// that it failed; its 重发 asks the service first and sends nothing while nothing can tell,
// and once the service shows the message the row becomes it: sent once.
TEST_F(ChatActionsRoadTest, AMessageWhoseOutcomeIsNotKnownIsLookedUpBeforeItsResendSendsAnything) {
    const std::string text = "不知道到了没有";
    // The service acted; the lookup that follows meets its error page.
    sendWhoseOutcomeIsUnknown(text);
    if (HasFatalFailure()) return;
    std::shared_ptr<MVTChatViewController> chat;
    EXPECT_EQ(onService(text), 1u);
    EXPECT_EQ(bannerText(), "暂时无法确认是否已送达,稍后将自动确认");
    EXPECT_EQ(driver->alert(), nullptr) << "not told as failed";
    ASSERT_EQ(storedWith(text).size(), 1u);
    EXPECT_EQ(platform::textOf(storedWith(text)[0], "issuccess"), "0");

    // The chat opened again, and 重发 on the message's resend mark when it shows one.
    // `markShown`: the row must still show its mark.
    auto resend = [&](bool markShown) {
        auto opened = openChat();
        EXPECT_TRUE(opened);
        if (!opened) return opened;
        auto mark = lastResendMark(*opened);
        if (markShown) {
            EXPECT_TRUE(mark) << driver->dump();
        }
        if (!mark) return opened;
        const std::size_t lookups = requestsTo("pm/1001/conversation/2001").size();
        EXPECT_TRUE(driver->tap(mark));
        EXPECT_TRUE(driver->alert());
        if (driver->alert()) driver->pressAlertButton(1);  // 重发
        EXPECT_TRUE(waitFor([&] {
            return requestsTo("pm/1001/conversation/2001").size() > lookups && rowsInState(2) == 0;
        }));
        driver->settle();
        return opened;
    };
    // 重发 while the service still cannot tell: nothing is sent, the row waits as it was.
    chat = resend(true);
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u) << "not sent a second time";
    EXPECT_EQ(driver->alert(), nullptr);
    ASSERT_EQ(storedWith(text).size(), 1u);
    EXPECT_EQ(platform::textOf(storedWith(text)[0], "issuccess"), "0");
    leave();
    chat.reset();

    // Once the service answers again the message is found, by the chat's own fetch or by
    // 重发 (whichever asks first), and the row becomes it.
    service().clearFaults();
    chat = resend(false);
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitFor([&] { return rowsInState(0) == 0; }));
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u) << "sent once in all";
    EXPECT_EQ(onService(text), 1u);
    ASSERT_EQ(storedWith(text).size(), 1u);
    EXPECT_EQ(platform::textOf(storedWith(text)[0], "issuccess"), "1");
    driver->settle();
    EXPECT_EQ(shown(text), 1u);
    EXPECT_FALSE(failedMarkShown());
    EXPECT_EQ(driver->alert(), nullptr);
    leave();
}

// A message whose send's outcome is not known, deleted by the person from its menu: the
// service is asked first. While nothing can tell, nothing is deleted and the person hears so;
// once the service answers, the message it holds is deleted there (the receiver's copy too),
// and its row goes.
TEST_F(ChatActionsRoadTest, DeletingAMessageWhoseOutcomeIsNotKnownAsksTheServiceFirst) {
    const std::string text = "发出去了吗";
    sendWhoseOutcomeIsUnknown(text);
    if (HasFatalFailure()) return;
    ASSERT_EQ(onService(text), 1u);
    ASSERT_EQ(store_action::unknownEntries().size(), 1u);
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_NO_FATAL_FAILURE(deleteFromItsMenu(text));
    ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "删除失败,请重新删除");
    dismissAlert();
    EXPECT_EQ(storedWith(text).size(), 1u) << "deleted on a guess";
    EXPECT_EQ(onService(text), 1u);
    EXPECT_EQ(store_action::unknownEntries().size(), 1u);

    service().clearFaults();
    ASSERT_NO_FATAL_FAILURE(deleteFromItsMenu(text));
    ASSERT_TRUE(waitFor([&] { return storedWith(text).empty(); }));
    EXPECT_EQ(onService(text), 0u) << "the receiver still has it";
    EXPECT_TRUE(store_action::unknownEntries().empty());
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u);
    EXPECT_EQ(driver->alert(), nullptr);
    driver->settle();
    EXPECT_EQ(shown(text), 0u);
    leave();
}

// A message whose send's outcome is not known, then stored as the service holds it (as a
// fetch of the chat stores it while the send's lookup waits for its pause): two rows, one
// with its resend mark. The person deletes the one stored as sent. That removal settles the
// send as done, compared as the service lists the message (the table files it under the
// account, the service under the other person): the row with the resend mark goes too, and
// nothing stays unknown.
TEST_F(ChatActionsRoadTest, DeletingTheMessageAFetchStoredSettlesTheSendWhoseOutcomeWasNotKnown) {
    const std::string text = "取到之后删掉";
    sendWhoseOutcomeIsUnknown(text);
    if (HasFatalFailure()) return;
    service().clearFaults();
    const ActionSession session;
    ASSERT_TRUE(ChatStore::shared().storeMessages(session, conversationOnService("1001", "2001")));
    ChatStore::shared().publishRows(session);
    ASSERT_EQ(storedWith(text).size(), 2u) << "the service's message stored beside the row with the resend mark";
    ASSERT_EQ(store_action::unknownEntries().size(), 1u);
    std::string sentId;
    for (const Json& row : storedWith(text))
        if (platform::textOf(row, "issuccess") == "1") sentId = platform::textOf(row, "id");
    ASSERT_FALSE(sentId.empty());

    std::optional<StoreOutcome> deleted;
    ChatDelete::removeMessage(ChatConversation{"2001", false, "", ""}, sentId,
                              [&deleted](const StoreOutcome& outcome) { deleted = outcome; });
    ASSERT_TRUE(waitFor([&] { return deleted.has_value(); }));
    EXPECT_TRUE(deleted->done());
    EXPECT_EQ(onService(text), 0u);
    EXPECT_TRUE(store_action::unknownEntries().empty()) << "the send stayed unknown";
    EXPECT_TRUE(waitFor([&] { return storedWith(text).empty(); })) << "the row with the resend mark stayed";
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u);
    auto chat = openChat();
    ASSERT_TRUE(chat);
    EXPECT_EQ(shown(text), 0u);
    EXPECT_FALSE(failedMarkShown());
    leave();
}

TEST_F(ChatActionsRoadTest, AResendAskedForWhileAFetchFindsTheMessageSendsNothing) {
    const std::string text = "问的时候已经到了";
    sendWhoseOutcomeIsUnknown(text);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rowsInState(0), 1u);

    // The resend question is up when the chat's own fetch finds the message on the service.
    auto chat = openChat();
    ASSERT_TRUE(chat);
    auto mark = lastResendMark(*chat);
    ASSERT_TRUE(mark) << driver->dump();
    ASSERT_TRUE(driver->tap(mark));
    ASSERT_TRUE(driver->alert());
    service().clearFaults();
    chat->refreshData();
    ASSERT_TRUE(waitFor([&] { return rowsInState(0) == 0; }));

    driver->pressAlertButton(1);  // 重发, on a message the service already holds
    driver->settle();
    EXPECT_EQ(storedWith(text).size(), 1u);
    ASSERT_TRUE(waitFor([&] { return rowsInState(2) == 0; }));
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u) << "sent once in all";
    EXPECT_EQ(onService(text), 1u);
    EXPECT_FALSE(failedMarkShown());
    EXPECT_EQ(shown(text), 1u);
    leave();
}

struct DeleteCase {
    const char* what;
    Fault fault;
    bool deletedAtOnce;  // the reply said so
};

TEST_F(ChatActionsRoadTest, ADeleteEndsTheSameWhetherOrNotItsChatIsStillOpen) {
    const DeleteCase cases[] = {
        {"answered late", late(Fault::Outcome::Answer), true},
        {"refused", late(Fault::Outcome::Body, "false"), false},
        // The service says it no longer holds the message: deleted, with no alert.
        {"acted on, connection closed", late(Fault::Outcome::ActThenClose), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A message of one's own to delete, sent and confirmed first.
        const std::string text = "要删的消息" + std::to_string(++n);
        auto chat = openChat();
        ASSERT_TRUE(chat);
        ASSERT_TRUE(driver->tap(chat->messageTextView()));
        ASSERT_TRUE(driver->type(text + "\n"));
        ASSERT_TRUE(waitFor([&] { return storedWith(text).size() == 1 && rowsInState(2) == 0; }));
        const std::string id = platform::textOf(storedWith(text)[0], "id");
        ASSERT_EQ(onService(text), 1u);
        service().clearRequests();
        service().setFault("GET", kRemoveRoute, c.fault);

        ASSERT_NO_FATAL_FAILURE(deleteFromItsMenu(text));
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/remove/" + id).empty(); }));
        leave();
        chat.reset();
        c.fault.hold->release();

        // The reply comes with the chat gone.
        ASSERT_TRUE(waitFor([&] { return c.deletedAtOnce ? storedWith(text).empty() : driver->alert() != nullptr; }));
        EXPECT_EQ(driver->alert() ? driver->alert()->title() : "", c.deletedAtOnce ? "" : "删除失败,请重新删除");
        dismissAlert();
        EXPECT_EQ(requestsTo("pm/1001/remove/" + id).size(), 1u);
        const bool goneFromService = c.fault.outcome != Fault::Outcome::Body;
        EXPECT_EQ(onService(text), goneFromService ? 0u : 1u);

        chat = openChat();
        ASSERT_TRUE(chat);
        EXPECT_EQ(shown(text), c.deletedAtOnce ? 0u : 1u);
        if (!c.deletedAtOnce) {
            // Deleted again: a refused one goes now.
            service().clearFaults();
            driver->settle();
            auto again = driver->find([&](const platform::View& view) {
                return view.displayedText() == text && platform::UiDriver::isOnScreen(view);
            });
            ASSERT_TRUE(again);
            ASSERT_TRUE(driver->longPress(again));
            ASSERT_TRUE(driver->tapText("删除"));
            ASSERT_TRUE(waitFor([&] { return storedWith(text).empty() || driver->alert() != nullptr; }));
            driver->settle();
            EXPECT_EQ(driver->alert(), nullptr);
            EXPECT_EQ(shown(text), 0u);
        }
        EXPECT_TRUE(storedWith(text).empty());
        EXPECT_EQ(onService(text), 0u);
        leave();
        service().clearFaults();
    }
}

}  // namespace
