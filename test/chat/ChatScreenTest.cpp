// The chat screen: local rows before any reply, the poll and its guard, the read mark,
// sending (temporary rows confirmed, failed, raced by a poll, voice replaced), resend,
// the held message's menu, delete, too-short recordings and voice playback.

#include "ChatFixture.h"
#include "support/ListScrolling.h"

#include "chat/MVTChatViewController.h"
#include "chat/MVTForwardMsgViewController.h"
#include "chat/MsgShowImageDelegate.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "me/MVTPersonDetailViewController.h"
#include "shell/myTableView.h"

#include "platform/AudioRecorder.h"
#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

using Json = nlohmann::json;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// A message as the chat holds one.
std::shared_ptr<const ChatMessage> held(const Json& message) {
    // longPressGestureWith() is handed a shared, read-only record, the same form recordAt()
    // answers. Building one straight from JSON lets a test hold a message that is in neither the
    // list nor the table.
    return std::make_shared<const ChatMessage>(ChatMessage::fromJson(message));
}

// User 1001's conversation with 2001, written without a leading slash as route() and holdReply()
// are given it; the setReply() calls put the slash in front themselves.
constexpr const char* kConversation = "services/norvo/pm/1001/conversation/2001";
constexpr const char* kSend = "services/norvo/pm/1001/send/2001";

// Status "0" is a message received from the other side and "1" one's own. The uid stays 2001 for
// both, because it names the conversation and not the writer. Id and time go in as text.
Json message(long long id, const std::string& status, long long time, const std::string& text = "你好") {
    return {{"id", std::to_string(id)}, {"uid", "2001"},       {"status", status}, {"msg", text},
            {"sendTime", std::to_string(time)}, {"isReaded", "1"}, {"name", "李明"}, {"role", "student"}};
}

// A reply the service holds until the test lets it go.
using Gate = sample_service::Hold;

// A second of silence as the recorder writes it (8 kHz mono 16-bit).
void writeWav(const std::string& path, double seconds) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT in a helper leaves the helper, not the test that called it. With no file the
    // writes below are skipped and the failure is recorded, but the calling test runs on.
    ASSERT_NE(file, nullptr);
    // One zero sample for each 1/8000 second, so 2.0 seconds gives 16000 samples. The cast cuts
    // off a fraction of a sample.
    std::vector<short> samples(static_cast<size_t>(8000 * seconds), 0);
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing brings the WAV header's lengths up to date, so the file has to be closed before the
    // chat is asked to play it.
    sf_close(file);
}

// Base of the tests below: user 1001, a teacher, is signed in, recordings take a generated tone,
// and open() or openGroup() shows a chat that stays reachable through `chat`. A test normally
// fills the table with cache() and scripts the service first, since opening a chat already reads
// the table and sends a fetch.
class ChatScreenTest : public testing_support::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        // After the base set-up and before a chat is opened: the user id signed in here is the
        // owner cache() writes for and the 1001 in the request paths.
        signIn("1001", "teacher", "11,12");
        // Recordings read from a generated tone, so the voice tests need no microphone and get
        // samples to convert. The function makes a fresh source whenever one is asked for.
        platform::AudioRecorder::setInput(
            []() -> std::unique_ptr<platform::AudioSampleSource> { return platform::makeToneSource(440.0, 0.5); });
    }
    void TearDown() override {
        // The input is set through a static call and does not belong to this object, so it is
        // taken back here, before the base class tears down the rest.
        platform::AudioRecorder::setInput(nullptr);
        ChatTest::TearDown();
    }
    // Makes a new controller on each call and shows it as the root of the navigation, so a loop
    // over cases gets a new screen each time. The person's dictionary is a parameter because
    // unreadCount and sendTime in it decide about the read mark.
    std::shared_ptr<MVTChatViewController> open(const Json& person = {{"uid", "2001"}, {"name", "李明"}}) {
        chat = std::make_shared<MVTChatViewController>();
        chat->setMyDict(ConversationRow::fromJson(person));
        chat->setMsgType("person");
        chat->setTitle("李明");
        return showRoot(chat);
    }
    // The chat of group 501 (三年级一班) in field `field`.
    std::shared_ptr<MVTChatViewController> openGroup(const std::string& field) {
        chat = std::make_shared<MVTChatViewController>();
        chat->setMyDict(ConversationRow::fromJson(Json{{"uid", "7"}, {"name", "三年级一班"}}));
        // With "forum" the group's id addresses the conversation: requests go to conversation/501
        // and send/501, not to the uid 7 put in the dictionary above.
        chat->setMsgType("forum");
        chat->setForumid(std::string("501"));
        chat->setFieldid(field);
        chat->setTitle("三年级一班");
        return showRoot(chat);
    }
    // Writes straight to the table for owner 1001, without a request. Called before open() it
    // makes the messages the chat already has; called later it plays the part of a poll that
    // stored something.
    static void cache(const Json& messages) { MVTtirraDataBase::insertMSGtable(messages, "1001"); }
    // Answers a route with `reply` once the returned gate opens.
    std::shared_ptr<Gate> holdReply(const char* method, const char* path, const Reply& reply) {
        auto gate = std::make_shared<Gate>();
        Reply held = reply;
        held.hold = gate;
        // The handler keeps its own copy of the reply, and the copy shares the gate, so both live
        // on after this function returns. Requests to this route share that one gate: once it is
        // released, later ones get the same reply without waiting.
        service().route(method, path, [held](const RecordedRequest&) { return held; });
        return gate;
    }
    // Reads the table and not the chat's list, so a test can check what was written apart from
    // what is shown. The newest message comes last, which is why tests look at back().
    Json stored() const { return MVTtirraDataBase::selectMSGListwith("1001", "2001", std::nullopt, ""); }
    void type(const std::string& text) { chat->messageTextView()->setText(text); }
    // The conversation route answers no messages unless a test says otherwise.
    void quietConversation() {
        std::string path(1, '/');
        path.append(kConversation);
        service().setReply("GET", path, Reply::json(Json::array()));
    }
    // Answers an empty text when no alert is up, so a case can expect "" for "no alert" and
    // compare it like a title.
    std::string alertTitle() const {
        auto alert = platform::AlertView::topAlert();
        return alert ? alert->title() : "";
    }

    // The test's own hold on the controller. A test that needs the chat gone has to reset this as
    // well as the navigation, or the controller stays alive.
    std::shared_ptr<MVTChatViewController> chat;
};

TEST_F(ChatScreenTest, CachedRowsShowBeforeAnyReplyAndTheNewerFetchStartsFromThePeersNewest) {
    // Ids 11 and 13 are received, 12 and 14 are own. The bound for newer messages is therefore 13
    // although 14 is newer, and the bound for older ones is 11, the oldest row.
    cache(Json::array({message(11, "0", 1767000000), message(12, "1", 1767000100), message(13, "0", 1767000200),
                       message(14, "1", 1767000300)}));
    // The reply is held until the rows have been checked, so what the list shows up to then can
    // have come from the table and nowhere else.
    auto gate = holdReply("GET", kConversation, Reply::json(Json::array()));
    open();
    ASSERT_EQ(chat->dataArray().size(), 4u);
    EXPECT_EQ(chat->tableView()->visibleCells().size(), 4u);
    EXPECT_EQ(chat->minIdNotIncludeSelf(), "13");  // the other side's newest, not own 14
    EXPECT_EQ(chat->maxIdNotIncludeSelf(), "11");
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty(); }));
    // The held fetch has already been recorded with its query: the service notes a request as it
    // arrives, not as it answers.
    auto fetch = requestsTo("pm/1001/conversation/2001").front();
    EXPECT_EQ(fetch.queryValue("limit"), "10");
    EXPECT_EQ(fetch.queryValue("minIdNotIncludeSelf"), "13");
    gate->release();
    ASSERT_TRUE(waitFor([&] { return !chat->refreshing(); }));
    EXPECT_EQ(chat->dataArray().size(), 4u);
}

// The newer fetch starts from the other side's newest message even when a page of one's own
// messages stands after it: what the other side sent since is not skipped.
TEST_F(ChatScreenTest, TheNewerFetchStartsFromThePeersNewestBeyondTheFirstPageRead) {
    // The one received message is the oldest of 251 stored, with 250 own ones after it. The chat
    // reads just its newest kLocalPage rows, so the bound 70 has to come from the table and not
    // from the rows in the list.
    Json stored = Json::array({message(70, "0", 1767000000)});
    for (int n = 0; n < 250; ++n) stored.push_back(message(100 + n, "1", 1767000100 + n));
    cache(stored);
    auto gate = holdReply("GET", kConversation, Reply::json(Json::array()));
    open();
    ASSERT_EQ(chat->dataArray().size(), MVTChatViewController::kLocalPage);
    EXPECT_EQ(chat->minIdNotIncludeSelf(), "70");
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty(); }));
    EXPECT_EQ(requestsTo("pm/1001/conversation/2001").front().queryValue("minIdNotIncludeSelf"), "70");
    gate->release();
}

TEST_F(ChatScreenTest, AnEmptyCacheFetchesTheFirstPageWithoutAnId) {
    service().setReply("GET", std::string("/") + kConversation,
                       Reply::json(Json::array({message(21, "0", 1767000000), message(22, "0", 1767000060)})));
    open();
    ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == 2; }));
    // With nothing stored there is no id to start from, so neither bound is put in the query, not
    // even as an empty value. What comes back is both shown and stored.
    auto fetch = requestsTo("pm/1001/conversation/2001").front();
    EXPECT_FALSE(fetch.queryValue("minIdNotIncludeSelf"));
    EXPECT_FALSE(fetch.queryValue("maxIdNotIncludeSelf"));
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(ChatScreenTest, BadFetchRepliesLoseNothingCached) {
    // In turn: an object where a list is expected, a page of HTML, a list whose entries are no
    // usable messages, a server error, and 2097152 opening brackets that are never closed, which
    // is no complete document however deep it nests.
    const Reply replies[] = {
        Reply::json({{"id", 5}}),
        Reply::text("<html>busy</html>", "text/html"),
        Reply::json(Json::array({"x", 3, Json::object(), {{"msg", "无编号"}}})),
        Reply::text("", "text/plain", 500),
        Reply::text(std::string(2 * 1024 * 1024, '['), "application/json"),
    };
    for (const auto& reply : replies) {
        // Just the first 20 bytes name the case, which keeps the two megabytes of brackets out of
        // the test's output.
        SCOPED_TRACE(reply.body.substr(0, 20));
        // Both the table and the request record start over for each reply. Otherwise a row lost in
        // one case would be missed in the next, and the wait below would be satisfied by the
        // previous case's request.
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        cache(Json::array({message(31, "0", 1767000000)}));
        service().setReply("GET", std::string("/") + kConversation, reply);
        service().clearRequests();
        open();
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty() && !chat->refreshing(); }));
        // One more turn of the run loop gives work queued by the reply the chance to change the
        // list before the rows are counted.
        driver->pump();
        EXPECT_EQ(chat->dataArray().size(), 1u);
        EXPECT_EQ(stored().size(), 1u);
    }
}

TEST_F(ChatScreenTest, ThePollAsksEveryTenSecondsAndSkipsATickWhileAFetchRuns) {
    cache(Json::array({message(41, "0", 1767000000)}));
    auto gate = std::make_shared<Gate>();
    // The handler blocks on the gate while the test goes on, so it runs on another thread than the
    // test: the count is atomic, and shared ownership keeps it alive for as long as the route
    // holds it.
    auto fetches = std::make_shared<std::atomic<int>>(0);
    service().route("GET", kConversation, [this, gate, fetches](const RecordedRequest&) {
        // The value before the increment is compared: the opening fetch sees 0 and is answered at
        // once, the first tick's fetch sees 1 and waits, and later ones pass.
        if ((*fetches)++ == 1) service().wait(gate);  // the first tick's fetch hangs
        return Reply::json(Json::array());
    });
    open();
    // The opening fetch has to be over before the clock moves. A tick that met it still running
    // would be skipped, and the count of 2 below would not come.
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() == 1 && !chat->refreshing(); }));
    EXPECT_TRUE(chat->isPolling());
    driver->advance(10.0);
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() == 2; }));
    EXPECT_TRUE(chat->refreshing());
    // Twenty seconds have passed since the opening fetch ended, yet the count stays at 2: a tick
    // that finds refreshing() true is dropped.
    driver->advance(10.0);  // overlaps the hanging fetch: nothing sent
    driver->pump();
    EXPECT_EQ(requestsTo("pm/1001/conversation/2001").size(), 2u);
    gate->release();
    ASSERT_TRUE(waitFor([&] { return !chat->refreshing(); }));
    // The skipped tick is not made up for when the fetch ends; the next request comes with the
    // next tick. It still asks from 41, since the replies so far brought nothing newer.
    driver->advance(10.0);
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() == 3; }));
    EXPECT_EQ(requestsTo("pm/1001/conversation/2001").back().queryValue("minIdNotIncludeSelf"), "41");
}

TEST_F(ChatScreenTest, TheReadMarkGoesOutWhileMessagesAreUnreadAndIsConfirmedByTrueSuccess) {
    struct Case {
        const char* what;
        Json unread;
        Reply reply;
        bool asked;
        bool posted;
    };
    // The second case gives the count as text, and the mark is still sent. `asked` says whether a
    // mark goes out, `posted` whether its answer counts as a confirmation: a refusal and a body
    // that is not JSON are both sent but not confirmed.
    const Case cases[] = {
        {"two unread, success", 2, Reply::json({{"success", true}}), true, true},
        {"two unread, refused", "2", Reply::json({{"success", false}}), true, false},
        {"two unread, not JSON", 2, Reply::text("ok"), true, false},
        {"none unread", 0, Reply::json({{"success", true}}), false, false},
        {"no count", nullptr, Reply::json({{"success", true}}), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quietConversation();
        service().clearRequests();
        service().setReply("GET", "/services/norvo/pm/1001/conversation/2001/readed", c.reply);
        std::vector<std::string> posts;
        auto& center = platform::NotificationCenter::defaultCenter();
        // The returned observations are kept for the length of the case. `posts` is declared
        // before them and so outlives them, which matters because both callbacks write to it by
        // reference.
        auto a = center.addObserver("chatReaded", [&](const platform::Notification&) { posts.push_back("chatReaded"); });
        auto b = center.addObserver("reloadTimer", [&](const platform::Notification&) { posts.push_back("reloadTimer"); });
        Json person = {{"uid", "2001"}, {"name", "李明"}};
        // A null count leaves the key out altogether, which is the "no count" case; a null value
        // is not put in the dictionary.
        if (!c.unread.is_null()) person["unreadCount"] = c.unread;
        open(person);
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty() && !chat->refreshing(); }));
        if (c.asked) {
            ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001/readed").empty(); }));
        }
        if (c.posted) {
            ASSERT_TRUE(waitFor([&] { return posts.size() == 2; }));
        }
        // The mark's answer handled before the next case opens the chat again: a mark still
        // on its way covers a second one asked meanwhile, which is then not sent.
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        // Exactly one mark, or none: the polls' own fetches do not repeat it while the chat stays
        // open.
        EXPECT_EQ(requestsTo("pm/1001/conversation/2001/readed").size(), c.asked ? 1u : 0u);
        // The order is part of what is checked: chatReaded is posted before reloadTimer. When the
        // mark is refused or not sent, neither is posted.
        EXPECT_EQ(posts, c.posted ? std::vector<std::string>({"chatReaded", "reloadTimer"}) : std::vector<std::string>());
    }
}

// The mark names no message: the service counts read what it holds as it takes it. So a mark
// reaches the messages the list showed (up to its newest message's time) and those the chat
// held; one more goes only for messages beyond that reach, and only once the mark on its way
// is done, whichever of the mark's answer and the messages' page comes first.
TEST_F(ChatScreenTest, AReadMarkGoesAgainOnlyForMessagesBeyondTheReachOfTheLastOne) {
    // The cases cross two questions: whether the mark is answered before the page or after it, and
    // whether the page holds a message newer than the one the list showed. The second alone
    // decides whether one mark or two are expected.
    struct Case {
        const char* what;
        bool markAnsweredFirst;
        long long newestAfterListed;  // seconds after the newest message the list showed; 0: none newer
        std::size_t marks;
    };
    const Case cases[] = {
        {"the listed messages come after the mark was answered", true, 0, 1},
        {"the listed messages come while the mark is on its way", false, 0, 1},
        {"a newer message comes after the mark was answered", true, 60, 2},
        {"a newer message comes while the mark is on its way", false, 60, 2},
    };
    int peer = 2100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A conversation of its own, with nothing stored yet.
        const std::string uid = std::to_string(++peer);
        const std::string conversation = "pm/1001/conversation/" + uid;
        // Each case gets a time range of its own. The first one has peer 2101, so listed is
        // 1769101000 and the page's ids are 21011 and 21012, with 21013 added at 1769101060 when a
        // newer message is wanted.
        const long long listed = 1767000000 + peer * 1000;
        auto received = [&](long long id, long long time) {
            return Json{{"id", std::to_string(id)}, {"uid", uid},   {"status", "0"},     {"msg", "你好"},
                        {"sendTime", std::to_string(time)}, {"isReaded", "0"}, {"name", "李明"}, {"role", "student"}};
        };
        Json page = Json::array({received(peer * 10 + 1, listed - 100), received(peer * 10 + 2, listed)});
        if (c.newestAfterListed > 0) page.push_back(received(peer * 10 + 3, listed + c.newestAfterListed));
        auto pageGate = holdReply("GET", ("/services/norvo/" + conversation).c_str(), Reply::json(page));
        // Success comes here as the number 1 instead of true, and the mark is expected to count as
        // taken all the same.
        auto markGate = holdReply("GET", ("/services/norvo/" + conversation + "/readed").c_str(),
                                  Reply::json({{"success", 1}}));
        bool markTaken = false;
        // The store's Read change is the sign that the mark's answer has been handled. Releasing
        // the gate alone would not show that, and the page could then overtake the answer.
        auto read = ChatStore::shared().observe(
            [&markTaken](const ChatChange& change) { markTaken = markTaken || change.kind == ChatChange::Kind::Read; });
        service().clearRequests();
        // The row's sendTime is the newest time the list showed. It sets how far the first mark
        // reaches before a single message of this conversation is stored.
        open({{"uid", uid}, {"name", "李明"}, {"unreadCount", 3}, {"sendTime", std::to_string(listed)}});
        ASSERT_TRUE(waitFor([&] { return !requestsTo(conversation + "/readed").empty() && !requestsTo(conversation).empty(); }));
        if (c.markAnsweredFirst) {
            markGate->release();
            ASSERT_TRUE(waitFor([&] { return markTaken; }));
            driver->settle();
            pageGate->release();
            // The page's size is 2 or 3 rows depending on the case, so waiting for exactly that
            // many means the whole page has been taken in.
            ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == page.size(); }));
        } else {
            pageGate->release();
            ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == page.size(); }));
            driver->settle();
            // Here the page is already in the chat and may hold a newer message, but the first
            // mark is unanswered: a further mark has to wait until that one is done.
            EXPECT_EQ(requestsTo(conversation + "/readed").size(), 1u) << "a second mark while the first is on its way";
            markGate->release();
        }
        ASSERT_TRUE(waitFor([&] { return requestsTo(conversation + "/readed").size() >= c.marks; }));
        // Waiting twice with a settle between: handling the first answers can itself send another
        // request, and a mark too many would show up only after the second round.
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(requestsTo(conversation + "/readed").size(), c.marks);
    }
}

TEST_F(ChatScreenTest, TheReadMarkIsConfirmedEvenWhenTheChatClosedFirst) {
    quietConversation();
    auto gate = holdReply("GET", "/services/norvo/pm/1001/conversation/2001/readed", Reply::json({{"success", true}}));
    std::vector<std::string> posts;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto a = center.addObserver("chatReaded", [&](const platform::Notification&) { posts.push_back("chatReaded"); });
    auto b = center.addObserver("reloadTimer", [&](const platform::Notification&) { posts.push_back("reloadTimer"); });
    open({{"uid", "2001"}, {"name", "李明"}, {"unreadCount", 3}});
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001/readed").empty(); }));
    // The chat goes before the service answers.
    std::weak_ptr<MVTChatViewController> gone = chat;
    // Three things keep the controller alive: the window's root, the navigation and the test's own
    // pointer. All three are let go, and the weak pointer then proves that the chat is really
    // gone.
    driver->show(std::make_shared<platform::ViewController>());
    navigation.reset();
    chat.reset();
    driver->settle();
    ASSERT_TRUE(gone.expired());
    // The answer comes when no chat exists any more, so the two notifications below have to be
    // posted by something that outlives the screen.
    gate->release();
    ASSERT_TRUE(waitFor([&] { return posts.size() == 2; }));
    EXPECT_EQ(posts, std::vector<std::string>({"chatReaded", "reloadTimer"}));
}

TEST_F(ChatScreenTest, ASentTextIsStoredAsBeingSentThenConfirmedByTheReply) {
    quietConversation();
    // Holding the reply keeps the temporary row in place long enough to look at it. The reply's id
    // and time are unlike the temporary ones, so the change can be seen.
    auto gate = holdReply("POST", kSend, Reply::json({{"id", 9001}, {"resId", ""}, {"time", "1767000500"}}));
    cache(Json::array({message(51, "0", 1767000000)}));
    open();
    type("  ");  // spaces only go out as they are
    chat->sendButton();
    ASSERT_EQ(chat->dataArray().size(), 2u);
    // A reference into the list's row, read only while the reply is held. After the release the
    // row is asked for again, since confirming changes what the list holds.
    const Json& temporary = chat->dataArray().back().raw;
    // The states of issuccess seen in these tests: "2" is being sent, "1" confirmed, "0" failed.
    EXPECT_EQ(platform::textOf(temporary, "issuccess"), "2");
    // The temporary id is the newest message's time plus one second, 1767000000 + 1, and the same
    // number is the row's sendTime. That puts the new row after the one it follows.
    EXPECT_EQ(platform::textOf(temporary, "id"), "1767000001");
    EXPECT_EQ(platform::textOf(temporary, "sendTime"), "1767000001");
    // The field is emptied as the message is sent and does not wait for the reply, which is still
    // held here.
    EXPECT_EQ(chat->messageTextView()->text(), "");
    gate->release();
    ASSERT_TRUE(waitFor([&] { return platform::textOf(chat->dataArray().back().raw, "issuccess") == "1"; }));
    EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "id"), "9001");
    EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "sendTime"), "1767000500");
    auto send = requestsTo("pm/1001/send/2001");
    ASSERT_EQ(send.size(), 1u);
    // A text to a person is a multipart form with the single part "msg"; a group chat puts its
    // fieldId in front of it.
    ASSERT_EQ(send[0].parts.size(), 1u);
    EXPECT_EQ(send[0].parts[0].name, "msg");
    EXPECT_EQ(send[0].parts[0].bytes, "  ");
    // A confirmed send asks for newer messages.
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() >= 2; }));
}

// The send is confirmed while the chat's opening fetch is still on its way: that fetch was
// asked before the message was stored and may not bring what came with it, so the confirmed
// send's own fetch follows it instead of being dropped.
TEST_F(ChatScreenTest, AConfirmedSendsFetchWaitsForAFetchOnItsWayAndThenGoes) {
    // The chat's fetches, pages of 10; the store reads the conversation too before a send
    // (the newest message, where a lost reply's lookup starts from), which is no fetch.
    auto isFetch = [](const RecordedRequest& request) { return request.queryValue("limit") == "10"; };
    // Filters the recorded requests by the limit, so the store's own lookups on the same route do
    // not disturb the counts below.
    auto chatFetches = [&] {
        std::vector<RecordedRequest> found;
        for (const auto& request : requestsTo("pm/1001/conversation/2001"))
            if (isFetch(request)) found.push_back(request);
        return found;
    };
    auto gate = std::make_shared<Gate>();
    auto fetches = std::make_shared<std::atomic<int>>(0);
    auto firstAnswered = std::make_shared<std::atomic<bool>>(false);
    auto overlapped = std::make_shared<std::atomic<bool>>(false);
    service().route("GET", kConversation, [this, gate, fetches, firstAnswered, overlapped, isFetch](const RecordedRequest& request) {
        // The store's lookup is answered at once. Held back with the fetch, it could keep the send
        // itself from going out, and the test would wait for a confirmation that does not come.
        if (!isFetch(request)) return Reply::json(Json::array());
        // The first fetch sets firstAnswered after its gate opens. A second one that arrives while
        // this is still false must have been sent during the first, and that is recorded as an
        // overlap.
        if ((*fetches)++ == 0) {
            service().wait(gate);  // the opening fetch hangs
            *firstAnswered = true;
        } else if (!*firstAnswered) {
            *overlapped = true;
        }
        return Reply::json(Json::array());
    });
    service().setReply("POST", std::string("/") + kSend,
                       Reply::json({{"id", 9001}, {"resId", ""}, {"time", "1767000500"}}));
    cache(Json::array({message(51, "0", 1767000000)}));
    open();
    ASSERT_TRUE(waitFor([&] { return chatFetches().size() == 1 && chat->refreshing(); }));
    type("回来了");
    chat->sendButton();
    // The send is confirmed while the opening fetch still hangs. From here on a further fetch is
    // owed, and it may go only after the gate below opens.
    ASSERT_TRUE(waitFor([&] { return platform::textOf(chat->dataArray().back().raw, "issuccess") == "1"; }));
    gate->release();
    ASSERT_TRUE(waitFor([&] { return chatFetches().size() == 2; }));
    EXPECT_FALSE(*overlapped);  // never two fetches at once
    // The fetch asks from 51, the other side's message. The own message just confirmed as 9001
    // does not move the bound.
    EXPECT_EQ(chatFetches().back().queryValue("minIdNotIncludeSelf"), "51");
    ASSERT_TRUE(waitFor([&] { return !chat->refreshing(); }));
    driver->pump();
    EXPECT_EQ(chatFetches().size(), 2u);  // once, not again and again
}

TEST_F(ChatScreenTest, AnEmptyTextSendsNothingAndAFirstMessageTakesTheClockAsItsId) {
    quietConversation();
    // A held reply with no gate kept by the test: the send stays unanswered, so the row cannot be
    // confirmed or failed while it is being checked.
    service().setReply("POST", std::string("/") + kSend, Reply::held());
    open();
    chat->sendButton();
    EXPECT_TRUE(chat->dataArray().empty());
    // With no message stored there is no newest time to add one to, so the clock gives the id. Its
    // fraction is dropped and not rounded: 1767001234.6 becomes 1767001234.
    clock_->set(1767001234.6);
    type("第一条");
    chat->sendButton();
    ASSERT_EQ(chat->dataArray().size(), 1u);
    EXPECT_EQ(platform::textOf(chat->dataArray().at(0).raw, "id"), "1767001234");
}

TEST_F(ChatScreenTest, ASendThatFailsLeavesAFailedRowWithItsText) {
    struct Case {
        const char* what;
        Reply reply;
        std::string alert;
    };
    // Two kinds of failure. A reply that is JSON but names no usable id fails the row silently; a
    // server error or a body that is not JSON also raises the alert. The row keeps its text in
    // both.
    const Case cases[] = {
        {"reply without id", Reply::json({{"resId", "1"}, {"time", "1767000500"}}), ""},
        {"null id", Reply::json({{"id", nullptr}}), ""},
        {"empty id", Reply::json({{"id", ""}}), ""},
        {"array", Reply::json(Json::array({1})), ""},
        {"server error", Reply::text("", "text/plain", 500), "发送失败,请重新发送"},
        {"not JSON", Reply::text("<html>", "text/html"), "发送失败,请重新发送"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An alert left up by the previous case would be read as this case's, so it is cleared
        // before the next send.
        platform::AlertView::clearVisible();
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        quietConversation();
        service().setReply("POST", std::string("/") + kSend, c.reply);
        open();
        type("作业收到了吗");
        chat->sendButton();
        // The list starts empty in each case, so emptiness is checked before back() is asked for.
        ASSERT_TRUE(waitFor([&] {
            return !chat->dataArray().empty() && platform::textOf(chat->dataArray().back().raw, "issuccess") == "0";
        }));
        EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "msg"), "作业收到了吗");
        EXPECT_EQ(platform::textOf(stored().back(), "issuccess"), "0");
        EXPECT_EQ(alertTitle(), c.alert);
    }
}

TEST_F(ChatScreenTest, WithoutNetworkTheRowFailsAtOnceAndTheBannerShows) {
    quietConversation();
    open();
    // The network is taken away after the chat has opened, so it is the send that meets the
    // missing connection.
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    type("离线");
    chat->sendButton();
    ASSERT_EQ(chat->dataArray().size(), 1u);
    // The outcome comes on the next turn of the run loop.
    ASSERT_TRUE(waitFor([&] { return platform::textOf(chat->dataArray().at(0).raw, "issuccess") == "0"; }));
    EXPECT_EQ(chat->messageTextView()->text(), "");
    EXPECT_EQ(bannerText(), "没有网络,请检查网络连接");
    // The row is failed without a request being tried, and the text is kept in the row although
    // the field has been emptied.
    EXPECT_TRUE(requestsTo("pm/1001/send/2001").empty());
}

TEST_F(ChatScreenTest, AFailedMessageIsSentAgainFromItsMarkAsANewRow) {
    quietConversation();
    service().setReply("POST", std::string("/") + kSend, Reply::json({{"msg", "no id"}}));
    open();
    type("再发一次");
    chat->sendButton();
    ASSERT_TRUE(waitFor([&] { return platform::textOf(chat->dataArray().back().raw, "issuccess") == "0"; }));
    // The nid is the row's number in the table. It is kept to show later that the resend made a
    // new row and did not rewrite this one.
    const std::string oldNid = platform::textOf(chat->dataArray().back().raw, "nid");
    service().setReply("POST", std::string("/") + kSend, Reply::json({{"id", 9100}, {"time", "1767009000"}}));

    platform::Button mark;
    // The failed mark carries its row in its tag: the base plus the row's index, here row 0. A
    // button made by the test with that tag acts like the one in the cell.
    mark.setTag(MVTChatCell::kFailedMarkTagBase + 0);
    chat->reSendMessage(mark);
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), MVTChatViewController::kResendAlertTag);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "重发");
    // Button 1 is the resend button checked just above; nothing is sent before it is pressed.
    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(waitFor([&] { return platform::textOf(chat->dataArray().back().raw, "issuccess") == "1"; }));
    ASSERT_EQ(stored().size(), 1u);
    // Still one row, but under another nid: the failed row is removed as the new one takes its
    // place, so the conversation does not show the text twice.
    EXPECT_NE(platform::textOf(stored()[0], "nid"), oldNid);
    EXPECT_EQ(platform::textOf(stored()[0], "id"), "9100");
    EXPECT_EQ(requestsTo("pm/1001/send/2001").back().formValue("msg"), std::nullopt);  // multipart
    EXPECT_EQ(requestsTo("pm/1001/send/2001").back().parts.back().bytes, "再发一次");

    // A confirmed message is not sent again.
    chat->reSendMessage(mark);
    platform::AlertView::topAlert()->clickButtonAtIndex(1);
    driver->pump();
    // Two requests in total, the failed one and its resend. The second alert's button finds a row
    // that is confirmed by now and sends nothing.
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 2u);
}

TEST_F(ChatScreenTest, AResentPictureWhoseStoredCopyIsGoneStaysFailed) {
    quietConversation();
    Json failed = message(1767000100, "1", 1767000100, "");
    failed["issuccess"] = "0";
    // The attachment names a picture file that this test does not write, so there are no bytes to
    // send again.
    failed["attachments"] = Json::array({{{"id", "20260101"}, {"resModuleId", "20260101"}, {"type", "image"}}});
    cache(Json::array({failed}));
    open();
    platform::Button mark;
    mark.setTag(MVTChatCell::kFailedMarkTagBase + 0);
    chat->reSendMessage(mark);
    platform::AlertView::topAlert()->clickButtonAtIndex(1);
    driver->pump();
    // Without the file no request goes out, and the row stays as it was: it is neither removed nor
    // left marked as being sent.
    EXPECT_TRUE(requestsTo("pm/1001/send/2001").empty());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(platform::textOf(stored()[0], "issuccess"), "0");
}

TEST_F(ChatScreenTest, AMessageAPollStoredFirstDropsTheTemporaryRow) {
    quietConversation();
    auto gate = holdReply("POST", kSend, Reply::json({{"id", 9200}, {"time", "1767000700"}}));
    cache(Json::array({message(61, "0", 1767000000)}));
    open();
    type("抢先");
    chat->sendButton();
    // The received message 61 and the temporary row for the text just sent.
    ASSERT_EQ(stored().size(), 2u);
    // The poll brings the confirmed message before the send's reply comes.
    Json polled = message(9200, "1", 1767000700, "抢先");
    polled["uid"] = "2001";
    // Message 9200 is now stored in its own row while the temporary row still waits. When the
    // reply names the same id, confirming the temporary row would give the message twice.
    cache(Json::array({polled}));
    gate->release();
    // The count is 2 again: 61 and 9200. The loop below makes sure that it was the temporary row
    // that went, since no row is left in state "2".
    ASSERT_TRUE(waitFor([&] { return stored().size() == 2 && platform::textOf(stored().back(), "id") == "9200"; }));
    for (const auto& row : stored()) EXPECT_NE(platform::textOf(row, "issuccess"), "2");
}

// Adds real recordings to the chat tests: a touch on the talk button, the generated tone as input
// and the conversion to AMR. It also inherits the quiet helpers for the conversation and the
// sends.
class ChatVoiceTest : public ChatScreenTest {
protected:
    // A voice of the chat's own, as the service would hand it back: the conversation
    // opened, a take recorded (its send never answered) and its AMR bytes read.
    std::string recordedVoice() {
        quietConversation();
        // The send stays unanswered on purpose: a confirmed voice empties vedioPath(), and the
        // path is needed below to find the recording.
        service().setReply("POST", std::string("/") + kSend, Reply::held());
        open();
        record(1.2);
        // The converted file is named after the recording with "wavToAmr" added. A file that
        // cannot be read gives an empty text, which the callers check before they use the bytes.
        return platform::readFile(MVTPublicMethod::getPathByFileName(chat->vedioPath() + "wavToAmr", "amr"))
            .value_or("");
    }
    // Voice mode, then a finger on the talk button for `seconds`; waits for the conversion.
    void record(double seconds) {
        // Voice mode is remembered between chats, so the chat may have opened in it. The button is
        // pressed only when the mode is off, because the talk button has to be showing for the
        // touch.
        if (!chat->vedioStart()) chat->vedioClick();
        driver->pump();
        const int finger = driver->beginTouch(driver->centerOf(*chat->vedioImageView()));
        // The length of the take is the driver's time between touch and release, which lets a test
        // ask for 0.4 or 1.2 seconds exactly.
        driver->advance(seconds);
        driver->endTouch(finger);
        ASSERT_TRUE(pumpUntil([&] { return chat->audioRecord() && chat->audioRecord()->isWavToAmrCompleted(); }));
        // A finished conversion is not yet a sent message: what remains on the background queue is
        // waited for, then the pump runs what that work handed back to the run loop.
        platform::BackgroundQueue::shared().waitIdle();
        driver->pump();
    }
};

TEST_F(ChatVoiceTest, ARecordingUnderHalfASecondIsRefused) {
    quietConversation();
    open();
    // 0.4 seconds lies below the half second needed: the alert comes, no row is made and nothing
    // is sent, but the input stays in voice mode for another try.
    record(0.4);
    EXPECT_EQ(alertTitle(), "提示");
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "录音时间过短,请重新录制");
    EXPECT_TRUE(chat->dataArray().empty());
    EXPECT_TRUE(requestsTo("pm/1001/send/2001").empty());
    EXPECT_EQ(chat->messageType(), MVTChatViewController::kVoiceMessage);
}

TEST_F(ChatVoiceTest, AConfirmedVoiceTakesTheServicesResourceIdUnlessTheInputLeftVoiceMode) {
    // Both runs get the same reply with resId 880077. They differ in whether the input is still in
    // voice mode when it arrives.
    for (bool leaveVoiceMode : {false, true}) {
        SCOPED_TRACE(leaveVoiceMode);
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        quietConversation();
        auto gate =
            holdReply("POST", kSend, Reply::json({{"id", 9300}, {"resId", "880077"}, {"time", "1767000900"}}));
        open();
        record(1.2);
        ASSERT_EQ(chat->dataArray().size(), 1u);
        // Read before the reply comes, because the path is emptied on confirmation. Until then the
        // row's attachment refers to the local recording by this same name.
        const std::string recording = chat->vedioPath();
        EXPECT_EQ(platform::textOf(chat->dataArray().at(0).raw["attachments"][0], "resModuleId"), recording);
        if (leaveVoiceMode) chat->setMessageType(MVTChatViewController::kTextMessage);
        gate->release();
        ASSERT_TRUE(waitFor([&] { return platform::textOf(stored().back(), "issuccess") == "1"; }));
        const Json attachment = stored().back()["attachments"][0];
        // In voice mode the reply's 880077 replaces the recording's name in the stored attachment.
        // After the switch to text the name stays as it was, though the message itself is
        // confirmed either way.
        EXPECT_EQ(platform::textOf(attachment, "resModuleId"), leaveVoiceMode ? recording : "880077");
        // The duration is kept in whole seconds: the take of 1.2 seconds is stored and sent as
        // "1".
        EXPECT_EQ(platform::textOf(attachment, "duration"), "1");
        EXPECT_EQ(chat->vedioPath(), "");

        auto send = requestsTo("pm/1001/send/2001").back();
        ASSERT_EQ(send.parts.size(), 2u);
        EXPECT_EQ(send.parts[0].name, "audio");
        // The file name holds Chinese characters and the device's model, and is sent
        // percent-escaped.
        EXPECT_EQ(send.parts[0].fileName,
                  platform::percentEscape("来自" + MVTPublicMethod::currentDevicemodel() + "的音频.amr"));
        EXPECT_EQ(send.parts[0].contentType, "application/octet-stream");
        EXPECT_FALSE(send.parts[0].bytes.empty());
        EXPECT_EQ(send.parts[1].name, "duration");
        EXPECT_EQ(send.parts[1].bytes, "1");
        service().clearRequests();
    }
}

TEST_F(ChatVoiceTest, ASecondTapOnThePlayingMessageStopsIt) {
    quietConversation();
    open();
    // Both voices are already here as WAV files two seconds long, so playing starts without a
    // download and does not run out during the checks.
    writeWav(MVTPublicMethod::getPathByFileName("880001", "wav"), 2.0);
    writeWav(MVTPublicMethod::getPathByFileName("880002", "wav"), 2.0);
    auto first = std::make_shared<platform::Button>();
    auto second = std::make_shared<platform::Button>();
    chat->playRecord(std::string("880001"), *first);
    EXPECT_TRUE(chat->isPlay());
    EXPECT_EQ(chat->currentPlayBtn(), first);
    // The same button again stops the voice, and no resource id is needed for it: the button alone
    // identifies the message that is playing.
    chat->playRecord(std::nullopt, *first);
    EXPECT_FALSE(chat->isPlay());
    EXPECT_EQ(chat->currentPlayBtn(), nullptr);
    // Another message while one plays: the first stops, the second plays.
    chat->playRecord(std::string("880001"), *first);
    // Selected by hand, so the check below shows that starting the second voice resets the first
    // one's button and not merely the pointer to it.
    first->setSelected(true);
    chat->playRecord(std::string("880002"), *second);
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(chat->isPlay());
    EXPECT_EQ(chat->currentPlayBtn(), second);
}

TEST_F(ChatScreenTest, HeldMessagesOfferWhatTheirKindAllows) {
    quietConversation();
    Json text = message(71, "0", 1767000000, "复制我");
    Json picture = message(72, "0", 1767000200, "");
    picture["attachments"] = Json::array({{{"id", "77001"}, {"type", "image"}, {"resModuleId", "77001"}}});
    Json voice = message(73, "0", 1767000400, "");
    // Attachments decide the menu: a text can be forwarded, deleted and copied, a picture not
    // copied, a voice only deleted. A list that is present but empty is offered only deletion too,
    // even though the message has no attachment.
    voice["attachments"] = Json::array({{{"id", "880001"}, {"type", "audio"}, {"resModuleId", "880001"}}});
    Json emptyList = message(74, "0", 1767000600, "");
    emptyList["attachments"] = Json::array();
    open();
    struct Case {
        const Json& message;
        std::vector<std::string> items;
    };
    // The cases refer to the messages above and do not copy them, so those have to stay unchanged
    // while the loop runs.
    const Case cases[] = {{text, {"转发", "删除", "复制"}},
                          {picture, {"转发", "删除"}},
                          {voice, {"删除"}},
                          {emptyList, {"删除"}}};
    for (const auto& c : cases) {
        chat->longPressGestureWith(held(c.message), 0);
        std::vector<std::string> titles;
        for (const auto& item : platform::MenuController::shared().menuItems()) titles.push_back(item.title);
        EXPECT_EQ(titles, c.items) << c.message.dump();
        EXPECT_TRUE(platform::MenuController::shared().isMenuVisible());
    }
    // The last case left another message held, so the text is held again: the menu's actions work
    // on the message held last. Item 2 is the third of the titles expected for a text, the copy.
    chat->longPressGestureWith(held(text), 0);
    platform::MenuController::shared().performItem(2);
    EXPECT_EQ(platform::Pasteboard::generalPasteboard().string(), "复制我");
}

TEST_F(ChatScreenTest, OnlyAConfirmedMessageIsForwarded) {
    quietConversation();
    open();
    Json sending = message(1767000100, "1", 1767000100, "还在发");
    // State "2" means the service has not confirmed the message yet. Forwarding it opens nothing,
    // and the chat stays the only controller on the stack.
    sending["issuccess"] = "2";
    chat->longPressGestureWith(held(sending), 0);
    chat->forwardMsg();
    driver->pump();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    Json confirmed = message(81, "1", 1767000000, "转给别人");
    confirmed["issuccess"] = "1";
    auto recent = ChatStore::shared().makeConversationList();
    // The recent conversations are given to the chat, which hands them on to the picker; the
    // single one held here is what the picker is expected to list.
    ChatStore::shared().hold(*recent, Json::array({{{"id", 1}, {"type", "person"}, {"uid", 2002}, {"name", "张华"}}}));
    chat->setForwardRecetArray(recent);
    chat->longPressGestureWith(held(confirmed), 0);
    chat->forwardMsg();
    driver->settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto picker = std::dynamic_pointer_cast<MVTForwardMsgViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->forwardDictionary());
    EXPECT_EQ(picker->forwardDictionary()->raw, confirmed);
    EXPECT_EQ(picker->recelentArray().size(), 1u);
}

// The removal answers a bare word: only a body that is exactly "true" deletes.
// A page of the conversation asked for as the chat opened and answered only after a message
// was deleted still lists it: the message stays deleted.
TEST_F(ChatScreenTest, APageAnsweredAfterADeleteDoesNotBringTheMessageBack) {
    const Json held = Json::array({message(91, "0", 1767000000), message(92, "0", 1767000100)});
    cache(held);
    // The page was asked for before the delete and lists both messages, 91 among them. It is
    // released only after 91 has gone from the list.
    auto page = holdReply("GET", kConversation, Reply::json(held));
    service().setReply("GET", "/services/norvo/pm/1001/remove/91", Reply::text("true"));
    open();
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty() && chat->dataArray().size() == 2; }));
    chat->longPressGestureWith(chat->dataArray().recordAt(0), 0);
    chat->deleteMsg();
    // The delete is finished here, so the page that follows is a stale one for certain.
    ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == 1; }));
    page->release();
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    ASSERT_EQ(chat->dataArray().size(), 1u);
    EXPECT_EQ(platform::textOf(chat->dataArray().at(0).raw, "id"), "92");
    // Checked in the table as well as in the list: a message put back in the table alone would
    // return with the next opening of the chat.
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(ChatScreenTest, DeleteTakesOnlyAYes) {
    struct Case {
        const char* what;
        Reply reply;
        bool deleted;
    };
    // The last case carries the right word with status 500, so the word by itself is not enough.
    const Case cases[] = {
        // Only the body "true" as it stands says deleted.
        {"true", Reply::text("true"), true},
        {"TRUE", Reply::text("TRUE"), false},
        {"true with a line end", Reply::text("true\n"), false},
        {"one", Reply::text("1"), false},
        {"false", Reply::text("false"), false},
        {"something else", Reply::text("ok"), false},
        {"error", Reply::text("true", "text/plain", 500), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::AlertView::clearVisible();
        // A case that deletes would leave the next one with one row, so the table is cleared and
        // filled with 91 and 92 again each time.
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        const Json held = Json::array({message(91, "0", 1767000000), message(92, "0", 1767000100)});
        cache(held);
        // The service still holds the message unless the removal took it: a word other than
        // "true" is then a refusal.
        service().setReply("GET", std::string("/") + kConversation, Reply::json(held));
        service().setReply("GET", "/services/norvo/pm/1001/remove/91", c.reply);
        open();
        chat->longPressGestureWith(chat->dataArray().recordAt(0), 0);
        chat->deleteMsg();
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/remove/91").empty(); }));
        // The reply has been handled once the row went or the alert came.
        ASSERT_TRUE(waitFor([&] { return c.deleted ? chat->dataArray().size() == 1 : !alertTitle().empty(); }));
        driver->settle();
        // A refused delete changes neither the list nor the table and raises the alert; an
        // accepted one takes the row from both and stays silent.
        EXPECT_EQ(chat->dataArray().size(), c.deleted ? 1u : 2u);
        EXPECT_EQ(stored().size(), c.deleted ? 1u : 2u);
        if (c.deleted) {
            EXPECT_EQ(platform::textOf(chat->dataArray().at(0).raw, "id"), "92");
        }
        EXPECT_EQ(alertTitle(), c.deleted ? "" : "删除失败,请重新删除");
        service().clearRequests();
    }
}

TEST_F(ChatScreenTest, AFailedMessageIsDeletedHereOnly) {
    quietConversation();
    Json failed = message(1767000100, "1", 1767000100, "没发出去");
    failed["issuccess"] = "0";
    cache(Json::array({message(95, "0", 1767000000), failed}));
    open();
    // Row 1 is the failed message; the received one is older and stands at row 0.
    chat->longPressGestureWith(chat->dataArray().recordAt(1), 1);
    chat->deleteMsg();
    driver->pump();
    // The service was never given this message, and its id is a temporary one, so there is nothing
    // to ask it to remove. The row is simply taken out here.
    EXPECT_TRUE(requestsTo("pm/1001/remove/1767000100").empty());
    ASSERT_EQ(chat->dataArray().size(), 1u);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(ChatScreenTest, LeavingStopsThePollAndMarksReceivedRowsRead) {
    Json unread = message(101, "0", 1767000000);
    // In this field "1" stands for unread and "0" for read, as the check after leaving shows.
    unread["isReaded"] = "1";
    cache(Json::array({unread}));
    quietConversation();
    open();
    EXPECT_TRUE(chat->isPolling());
    chat->viewWillDisappear(false);
    // Leaving stops the poll, drops the mark of a running fetch and writes the read state, all
    // without the controller going away. Appearing again starts the poll anew.
    EXPECT_FALSE(chat->isPolling());
    EXPECT_FALSE(chat->refreshing());
    EXPECT_EQ(platform::textOf(stored()[0], "isReaded"), "0");
    chat->viewWillAppear(false);
    EXPECT_TRUE(chat->isPolling());
}

// A fetch still on its way as the chat is left belongs to that showing: its reply stores
// what it brings, and leaves the fetch of the chat shown again running, so no third fetch
// overlaps it.
TEST_F(ChatScreenTest, AFetchAnsweredAfterTheChatWasLeftStoresItsRowsAndEndsNoLaterFetch) {
    cache(Json::array({message(41, "0", 1767000000)}));
    // One gate for each showing: the first holds the fetch of the opening, the second that of the
    // poll after the chat is shown again, so the test can answer them in the order they were sent.
    auto first = std::make_shared<Gate>(), second = std::make_shared<Gate>();
    auto fetches = std::make_shared<std::atomic<int>>(0);
    service().route("GET", kConversation, [this, first, second, fetches](const RecordedRequest&) {
        if ((*fetches)++ == 0) {
            service().wait(first);
            return Reply::json(Json::array({message(42, "0", 1767000100)}));
        }
        service().wait(second);
        return Reply::json(Json::array());
    });
    open();
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() == 1 && chat->refreshing(); }));
    chat->viewWillDisappear(false);
    // The first reply is still held, yet refreshing() is already false. Without that, the poll of
    // the next showing would take the old fetch for its own and skip its tick.
    EXPECT_FALSE(chat->refreshing());
    chat->viewWillAppear(false);
    driver->advance(10.0);
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() == 2 && chat->refreshing(); }));
    // The late reply belongs to the first showing. Its message 42 joins 41 in the list and the
    // table, but it must not switch refreshing() off, because that now speaks for the second
    // fetch.
    first->release();
    ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == 2u; }));
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_TRUE(chat->refreshing());  // the poll's fetch is still on its way
    driver->advance(10.0);            // so the next tick sends nothing
    driver->pump();
    EXPECT_EQ(requestsTo("pm/1001/conversation/2001").size(), 2u);
    second->release();
    ASSERT_TRUE(waitFor([&] { return !chat->refreshing(); }));
}

// A fetch answered once another user has signed in stores its rows for nobody (neither the
// user who asked nor the one now signed in), yet it is over: a fetch left running would keep
// the thread from ever fetching again.
TEST_F(ChatScreenTest, AFetchAnsweredAfterAnotherSignInStoresNothingAndStillEnds) {
    cache(Json::array({message(41, "0", 1767000000)}));
    auto gate = holdReply("GET", kConversation, Reply::json(Json::array({message(42, "0", 1767000100)})));
    open();
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() == 1 && chat->refreshing(); }));
    // The sign-in changes while user 1001's fetch is held. The new user's id is that of the
    // conversation's other side, so a mix-up of owner and conversation would show in the checks
    // below.
    signIn("2001", "student", "11");
    gate->release();
    // The reply is thrown away but still ends the fetch.
    ASSERT_TRUE(waitFor([&] { return !chat->refreshing(); }));
    driver->pump();
    // stored() reads the rows of owner 1001, the user who asked; the next line reads those of
    // 2001, who is signed in now.
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(MVTtirraDataBase::selectMSGListwith("2001", "2001", std::nullopt, "").empty());
    EXPECT_EQ(chat->dataArray().size(), 1u);
}

TEST_F(ChatScreenTest, TheNewerThanIdIsNeverATemporaryOne) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> rows;  // status, issuccess, oldest first
        std::optional<std::string> sent;
    };
    // Row i gets id i + 1. In the first case 1 and 3 are received and 2 and 4 own, so 3 is sent.
    // With own rows only, the newest confirmed one counts: 2, or 1 when 2 has failed. With no
    // confirmed row, no bound is sent.
    const Case cases[] = {
        {"the other side's newest", {{"0", "1"}, {"1", "1"}, {"0", "1"}, {"1", "1"}}, "3"},
        {"only own messages", {{"1", "1"}, {"1", "1"}}, "2"},
        {"own, the newest failed", {{"1", "1"}, {"1", "0"}}, "1"},
        {"only rows never confirmed", {{"1", "0"}, {"1", "2"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        Json rows = Json::array();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            Json row = message(static_cast<long long>(i + 1), c.rows[i].first, 1767000000 + 60 * static_cast<long long>(i));
            row["issuccess"] = c.rows[i].second;
            rows.push_back(row);
        }
        cache(rows);
        quietConversation();
        service().clearRequests();
        open();
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty() && !chat->refreshing(); }));
        // Both sides are optional, so a query without the parameter equals the empty expectation
        // of the last case.
        EXPECT_EQ(requestsTo("pm/1001/conversation/2001").front().queryValue("minIdNotIncludeSelf"), c.sent);
        // The bound for older messages is simply the oldest row's id, even where that row was
        // never confirmed.
        EXPECT_EQ(chat->maxIdNotIncludeSelf(), "1");
    }
}

TEST_F(ChatScreenTest, ATemporaryRowWhoseIdIsTakenMovesToTheNextFreeOne) {
    quietConversation();
    service().setReply("POST", std::string("/") + kSend, Reply::held());
    // The service's message 1767000101 is older than the newest one, whose time it follows.
    cache(Json::array({message(1767000101, "0", 1767000050), message(1767000102, "0", 1767000100)}));
    open();
    type("占位");
    chat->sendButton();
    ASSERT_EQ(chat->dataArray().size(), 3u);
    // The row still stands last and both stored messages are kept: three rows, with none
    // overwritten by the temporary one.
    EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "msg"), "占位");
    EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "id"), "1767000103");
    EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "issuccess"), "2");
    EXPECT_EQ(stored().size(), 3u);
}

// A page of the conversation that covers the place of a message stored as the service's and
// does not list it: the service holds it no more (deleted elsewhere, or by a delete whose
// outcome the person let go of), and it leaves the table and the chat. A page covers from
// what it was asked newer than to the newest when it holds fewer than it asked for, and only
// from its oldest to its newest when full; an empty page, or one with a message that cannot
// be stored, covers nothing.
TEST_F(ChatScreenTest, AStoredMessageAPageCoversWithoutListingItGoes) {
    // Stored: the other side's 10, then own 11 and 12; the chat asks for those newer than 10.
    const auto own = [](long long id) { return message(id, "1", 1767000000 + id * 60, "第" + std::to_string(id) + "条"); };
    // Ids 13 to 22 are ten messages, exactly the limit the chat asks for, so the page counts as
    // full and covers just 13 to 22.
    Json full = Json::array();
    for (long long id = 13; id < 23; ++id) full.push_back(own(id));
    struct Case {
        const char* what;
        Json page;
        std::vector<std::string> kept;  // the stored ids, oldest first
    };
    // In the first case the page holds one message of ten asked for and so covers everything after
    // 10: 11 is listed and stays, 12 is not and goes. In the last, 11 and 12 lie before the page's
    // oldest and stay.
    const Case cases[] = {
        {"short of its limit, without 12", Json::array({own(11)}), {"10", "11"}},
        {"short of its limit, with both", Json::array({own(11), own(12)}), {"10", "11", "12"}},
        {"empty", Json::array(), {"10", "11", "12"}},
        {"a message without an id", Json::array({own(11), Json{{"uid", "1001"}, {"msg", "无号"}}}), {"10", "11", "12"}},
        {"full, newer than both", full, {"10", "11", "12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        Json rows = Json::array({message(10, "0", 1767000600), own(11), own(12)});
        // Marked as confirmed, because the rule is about messages the service once held; a row
        // still being sent or failed is not the service's to list.
        for (Json& row : rows) row["issuccess"] = "1";
        cache(rows);
        service().setReply("GET", std::string("/") + kConversation, Reply::json(c.page));
        service().clearRequests();
        open();
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty() && !chat->refreshing(); }));
        ASSERT_EQ(requestsTo("pm/1001/conversation/2001").front().queryValue("minIdNotIncludeSelf"), "10");
        std::vector<std::string> kept;
        // Only the ids up to 12 are compared, which leaves out the messages the full page itself
        // has added.
        for (const Json& row : stored())
            if (platform::integerValue(platform::textOf(row, "id")) <= 12) kept.push_back(platform::textOf(row, "id"));
        std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); });
        EXPECT_EQ(kept, c.kept);
        bool shown = false;
        // The list is searched for the message's text, so the check covers the chat on screen
        // apart from the table read above.
        for (const auto& row : chat->dataArray()) shown |= row.text == "第12条";
        EXPECT_EQ(shown, std::count(c.kept.begin(), c.kept.end(), "12") == 1) << "the chat";
    }
}

TEST_F(ChatScreenTest, OlderPagesComeOnAPullUntilOneIsEmpty) {
    cache(Json::array({message(301, "0", 1767000300), message(302, "0", 1767000400)}));
    // Shared with the route's handler, which hands the page out once and then empties it, so the
    // second pull finds no older message.
    auto older = std::make_shared<Json>(Json::array({message(291, "0", 1767000100), message(292, "0", 1767000200)}));
    service().route("GET", kConversation, [older](const RecordedRequest& request) {
        // A request without this bound is a poll or the opening fetch. It gets an empty page and
        // leaves the older page for the pull.
        if (!request.queryValue("maxIdNotIncludeSelf")) return Reply::json(Json::array());
        Json page = *older;
        *older = Json::array();
        return Reply::json(page);
    });
    open();
    ASSERT_TRUE(waitFor([&] { return requestsTo("pm/1001/conversation/2001").size() == 1 && !chat->refreshing(); }));
    EXPECT_EQ(requestsTo("pm/1001/conversation/2001")[0].queryValue("maxIdNotIncludeSelf"), std::nullopt);
    auto header = EGORefreshTableHeaderView::make({0, 0, 320, 60});
    auto pull = [&] {
        chat->egoRefreshTableHeaderDidTriggerRefresh(*header);
        // The header has to be told "loading" as soon as it triggers, since it asks this to decide
        // whether it may close.
        EXPECT_TRUE(chat->egoRefreshTableHeaderDataSourceIsLoading(*header));
    };
    pull();
    ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == 4; }));
    EXPECT_EQ(requestsTo("pm/1001/conversation/2001").back().queryValue("maxIdNotIncludeSelf"), "301");
    // The bound has moved from 301 to 291, the oldest row of the page just read, so the next pull
    // asks for what lies before it.
    EXPECT_EQ(chat->maxIdNotIncludeSelf(), "291");
    EXPECT_TRUE(chat->isLoad());
    driver->advance(3.0);
    // The header's loading state ends with some delay, which the three seconds cover; without the
    // wait the next pull could meet a header that is still loading.
    EXPECT_FALSE(chat->egoRefreshTableHeaderDataSourceIsLoading(*header));
    // An empty older page ends paging: later pulls ask nothing, and still close.
    pull();
    // isLoad() says whether there may be older messages on the service. The empty page turns it
    // off, and from then on a pull closes its header without a request.
    ASSERT_TRUE(waitFor([&] { return !chat->isLoad(); }));
    driver->advance(3.0);
    const auto asked = requestsTo("pm/1001/conversation/2001").size();
    pull();
    driver->advance(3.0);
    EXPECT_FALSE(chat->egoRefreshTableHeaderDataSourceIsLoading(*header));
    EXPECT_EQ(requestsTo("pm/1001/conversation/2001").size(), asked);
    EXPECT_EQ(chat->dataArray().size(), 4u);
}

// A long conversation opens on its newest stored messages and reads the older ones a page
// at a time as a finger scrolls up: the messages under the finger stay under it as a page
// comes in, and the oldest message is reached with none missing or twice.
TEST_F(ChatScreenTest, ALongConversationReadsOlderStoredPagesAsAFingerScrollsUp) {
    // More than two pages of kLocalPage rows would hold is not needed; what counts is that 450 is
    // more than one page, so scrolling up has stored rows left to read.
    constexpr int kStored = 450;
    Json stored = Json::array();
    for (int n = 0; n < kStored; ++n)
        stored.push_back(message(5000 + n, n % 2 ? "1" : "0", 1767000000 + n * 30, "第" + std::to_string(n) + "条"));
    cache(stored);
    quietConversation();
    open();
    driver->settle();
    auto table = chat->tableView();
    ASSERT_EQ(chat->dataArray().size(), MVTChatViewController::kLocalPage);
    ASSERT_TRUE(driver->byText("第449条")) << driver->dump();
    EXPECT_FALSE(driver->byText("第249条"));

    // Flung up until a page is about to be read.
    const double screen = table->bounds().height();
    // Each stroke is at most a screen less 40 points and aims to leave 2.5 screens above, so the
    // list comes near the reading point without passing it. The check after the loop confirms that
    // no further page has been read.
    for (int i = 0; i < 100 && table->contentOffset().y > 3 * screen; ++i)
        testing_support::strokeList(*driver, table, std::min(screen - 40, table->contentOffset().y - 2.5 * screen));
    ASSERT_EQ(chat->dataArray().size(), MVTChatViewController::kLocalPage);
    // A finger held down drags the list to just before the point where the next page is
    // read, then a little past it.
    auto shownAt = [&](const std::string& text) -> std::optional<double> {
        auto view = driver->byText(text);
        if (!view || !platform::UiDriver::isOnScreen(*view)) return std::nullopt;
        return driver->visibleRectOf(*view).origin.y;
    };
    const double x = table->frame().midX();
    // The next page is read when less than two screens are left above. The drag stops 50 points
    // short of that: with a screen of 400 and an offset of 1100 it covers 250 and leaves 850, just
    // over 800.
    const double near = table->contentOffset().y - 2 * screen - 50;
    ASSERT_GT(near, 20);
    // The last argument leaves the finger down; it is lifted much later by endTouch(). The page
    // has to come in under a finger that is still holding the list.
    const int finger = driver->drag({x, 100}, {x, 100 + near}, 20, 0.016, false);
    driver->advance(0.1);
    std::string held;
    std::optional<double> start;
    // Looks from the oldest loaded message on for the first one on screen. Its place is what is
    // compared before and after the page is read.
    for (int n = kStored - MVTChatViewController::kLocalPage; n < kStored && !start; ++n) {
        held = "第" + std::to_string(n) + "条";
        start = shownAt(held);
    }
    ASSERT_TRUE(start) << driver->dump();
    // The finger passes the point and stays: the page is read on the next turn of the run
    // loop, and what shows stays where it was.
    driver->moveTouch(finger, {x, 100 + near + 60});
    // Measured after the finger moved but before the run loop turns, so this place contains the
    // finger's own movement and nothing of the new rows.
    const auto passed = shownAt(held);
    ASSERT_TRUE(passed) << held << "\n" << driver->dump();
    // The 60 points of movement carry the message down; the point for reading is passed by the
    // same step, as 60 is more than the 50 left before it.
    EXPECT_GT(*passed, *start);
    // The rows are not added inside the touch's own handling. The count grows only with the turn
    // of the run loop that follows.
    ASSERT_EQ(chat->dataArray().size(), MVTChatViewController::kLocalPage);
    driver->advance(0.1);
    EXPECT_GT(chat->dataArray().size(), MVTChatViewController::kLocalPage);
    const auto read = shownAt(held);
    ASSERT_TRUE(read) << held << "\n" << driver->dump();
    // New rows above would push the message down by their whole height if the offset were not
    // moved with them. Half a point is allowed for rounding.
    EXPECT_NEAR(*read, *passed, 0.5) << held;
    driver->endTouch(finger);
    driver->settle();

    // On to the top: every message once, in order, the oldest at the top of the view.
    for (int i = 0; i < 300 && table->contentOffset().y > table->minimumContentOffset().y + 1; ++i)
        testing_support::strokeList(*driver, table, std::min(screen - 40, table->contentOffset().y));
    ASSERT_EQ(chat->dataArray().size(), static_cast<std::size_t>(kStored));
    // The ids were stored as 5000 + n, so row n having exactly that id shows in one pass that none
    // is missing, doubled or out of order.
    for (int n = 0; n < kStored; ++n) ASSERT_EQ(chat->dataArray().row(static_cast<std::size_t>(n)).msgid, 5000 + n);
    EXPECT_TRUE(shownAt("第0条")) << driver->dump();
}

TEST_F(ChatScreenTest, AGroupChatKeepsToItsOwnRowsAndSendsItsFieldId) {
    const char* group = "services/norvo/pm/1001/conversation/501";
    service().setReply("GET", std::string("/") + group, Reply::json(Json::array()));
    service().setReply("POST", "/services/norvo/pm/1001/send/501", Reply::json({{"id", 9400}, {"time", "1767000900"}}));
    Json inGroup = message(401, "0", 1767000000, "群里的");
    // Messages arrive with the keys forumId and fieldId; the stored row is read back below with
    // the key forumid.
    inGroup["forumId"] = 501;
    inGroup["fieldId"] = 1;
    inGroup["uid"] = "2002";
    Json otherGroup = inGroup;
    otherGroup["id"] = "402";
    otherGroup["forumId"] = 502;
    cache(Json::array({inGroup, otherGroup, message(403, "0", 1767000100, "私聊的")}));
    openGroup("1");
    // The table holds three messages: one of group 501, one of group 502 and one of the chat with
    // a person. Only the first belongs here.
    ASSERT_EQ(chat->dataArray().size(), 1u);
    EXPECT_EQ(platform::textOf(chat->dataArray().at(0).raw, "msg"), "群里的");
    EXPECT_TRUE(driver->byAccessibilityLabel("群资料") || driver->byText("群资料"));
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/501").empty() && !chat->refreshing(); }));
    // A group's field id goes with the fetch as a query value, and with the send as a part in
    // front of the message.
    EXPECT_EQ(requestsTo("pm/1001/conversation/501")[0].queryValue("fieldId"), "1");
    type("大家好");
    chat->sendButton();
    ASSERT_TRUE(waitFor([&] { return platform::textOf(chat->dataArray().back().raw, "issuccess") == "1"; }));
    auto send = requestsTo("pm/1001/send/501");
    ASSERT_EQ(send.size(), 1u);
    ASSERT_EQ(send[0].parts.size(), 2u);
    EXPECT_EQ(send[0].parts[0].name, "fieldId");
    EXPECT_EQ(send[0].parts[0].bytes, "1");
    EXPECT_EQ(send[0].parts[1].name, "msg");
    EXPECT_EQ(chat->dataArray().size(), 2u);
    EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "forumid"), "501");
}

TEST_F(ChatScreenTest, AGroupRowShowsItsSendersNameAndNothingForNone) {
    Json fetched = Json::array();
    // A real name first, then three ways for a name to be absent: null and the two texts "(null)"
    // and "<null>", which would otherwise be drawn as if they were names.
    const Json names[] = {"张老师", nullptr, "(null)", "<null>"};
    long long id = 601;
    for (const Json& name : names) {
        // The ids run from 601 to 604 and the times are 200 seconds apart; each row also gets a
        // sender of its own, 2601 to 2604, so no row can borrow another's name.
        Json row = message(id, "0", 1767000000 + (id - 601) * 200, "第" + std::to_string(id) + "条");
        row["forumId"] = 501;
        row["fieldId"] = 1;
        row["uid"] = std::to_string(2000 + id);
        row["name"] = name;
        fetched.push_back(row);
        ++id;
    }
    service().setReply("GET", "/services/norvo/pm/1001/conversation/501", Reply::json(fetched));
    openGroup("1");
    ASSERT_TRUE(waitFor([&] { return chat->dataArray().size() == 4u && !chat->refreshing(); }));
    driver->settle();
    const auto texts = driver->visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "张老师"), texts.end()) << driver->dump();
    for (const char* none : {"<null>", "(null)"})
        EXPECT_EQ(std::find(texts.begin(), texts.end(), none), texts.end()) << none << "\n" << driver->dump();
}

TEST_F(ChatScreenTest, AGroupsFieldIdStaysOneQueryValue) {
    // A field id that holds the query's own separators is sent as one value, not as more
    // parameters or a fragment.
    const std::string field = "1&limit=99#x";
    service().setReply("GET", "/services/norvo/pm/1001/conversation/501", Reply::json(Json::array()));
    openGroup(field);
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/501").empty() && !chat->refreshing(); }));
    const auto fetch = requestsTo("pm/1001/conversation/501")[0];
    EXPECT_EQ(fetch.queryValue("fieldId"), field);
    // The "limit=99" inside the field id has not become a parameter: the query still has the
    // chat's own limit of 10.
    EXPECT_EQ(fetch.queryValue("limit"), "10");
}

TEST_F(ChatScreenTest, APersonChatShowsNoGroupButton) {
    quietConversation();
    open();
    EXPECT_FALSE(driver->byAccessibilityLabel("群资料") || driver->byText("群资料"));
}

TEST_F(ChatScreenTest, AForwardedMessageIsSentAsTheScreenLoads) {
    struct Case {
        const char* what;
        Json forwarded;
        bool storedPicture;
        const char* part;  // the part sent, or none
    };
    // Its text is null, not empty, and the picture is named only by its id. Whether it can be sent
    // depends on the file account_66001.png being here.
    Json picture = {{"msg", nullptr}, {"attachments", Json::array({{{"id", "66001"}, {"type", "image"}}})}};
    const Case cases[] = {
        {"a text", {{"msg", "转发的话"}}, false, "msg"},
        {"a picture stored here", picture, true, "image"},
        {"a picture never stored here", picture, false, nullptr},
        {"nothing at all", {{"msg", ""}}, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        // The file written for the second case would still be there in the third, which needs it
        // missing.
        std::filesystem::remove(MVTPublicMethod::getPathByFileName("account_66001", "png"));
        if (c.storedPicture) {
            ASSERT_TRUE(platform::writeFileAtomically(
                MVTPublicMethod::getPathByFileName("account_66001", "png"),
                platform::Image::imageWithColor(platform::Color::red(), {20, 20})->pngData()));
        }
        quietConversation();
        service().setReply("POST", std::string("/") + kSend, Reply::json({{"id", 9500}, {"time", "1767000900"}}));
        service().clearRequests();
        chat = std::make_shared<MVTChatViewController>();
        chat->setMyDict(ConversationRow::fromJson(Json{{"uid", "2001"}, {"name", "李明"}}));
        chat->setMsgType("person");
        // Set before the chat is shown, because the message is sent as the screen loads;
        // showRoot() is what sets the send off.
        chat->setForwardDictionary(ChatMessage::forwarded(c.forwarded));
        showRoot(chat);
        if (c.part) {
            ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/send/2001").empty(); }));
            EXPECT_EQ(requestsTo("pm/1001/send/2001")[0].parts.back().name, c.part);
            EXPECT_EQ(chat->dataArray().size(), 1u);
        } else {
            // Nothing is expected here, so there is no event to wait for. Settling gives a wrong
            // send the time to show itself.
            driver->settle();
            EXPECT_TRUE(requestsTo("pm/1001/send/2001").empty());
            EXPECT_TRUE(chat->dataArray().empty());
        }
    }
}

TEST_F(ChatScreenTest, TheTextViewGrowsFrom32To76AndTheBarWithIt) {
    quietConversation();
    open();
    const double H = platform::Screen::mainScreen().bounds().height();
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {{"empty", ""}, {"one line", "短"}, {"two lines", std::string(40, 'w')},
                          {"many lines", std::string(400, 'w')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        type(c.text);
        chat->changeButtomViewFrame();
        const double fitting = chat->messageTextView()->textHeight();
        // The height follows the text between two limits: a text needing 20 points still gets 32,
        // one needing 50 gets 50 and one needing 200 gets 76.
        const double expected = std::clamp(fitting, 32.0, 76.0);
        EXPECT_EQ(chat->messageTextView()->frame().height(), expected);
        // The bar keeps 22 points around the text view, so it runs from 54 to 98. As its bottom
        // edge is fixed, it can grow only upwards.
        EXPECT_EQ(chat->buttomView()->frame().height(), expected + 22);
        // The bar's bottom edge stays where it was.
        EXPECT_EQ(chat->buttomView()->frame().y() + chat->buttomView()->frame().height(), H - 64);
    }
    EXPECT_EQ(chat->buttomView()->frame().height(), 98);
    chat->hideKeyboard();
    driver->settle();
    // Back at rest the bar is 54 high with its top at H - 118, which is the same bottom edge as
    // before: H - 118 + 54 = H - 64.
    EXPECT_EQ(chat->buttomView()->frame(), platform::Rect(0, H - 118, platform::Screen::mainScreen().bounds().width(), 54));
    EXPECT_EQ(chat->messageTextView()->frame().height(), 32);
}

TEST_F(ChatScreenTest, TheSendKeySendsAndIsNeverTyped) {
    quietConversation();
    service().setReply("POST", std::string("/") + kSend, Reply::held());
    open();
    chat->messageTextView()->becomeFirstResponder();
    // The send key is the keyboard's return key. It sends what is typed and must not leave a line
    // break in the field.
    chat->messageTextView()->returnKeyPressed();  // nothing typed: nothing sent, nothing inserted
    EXPECT_EQ(chat->messageTextView()->text(), "");
    EXPECT_TRUE(chat->dataArray().empty());
    chat->messageTextView()->becomeFirstResponder();
    chat->messageTextView()->insertText("第一行");
    chat->messageTextView()->returnKeyPressed();
    ASSERT_EQ(chat->dataArray().size(), 1u);
    EXPECT_EQ(platform::textOf(chat->dataArray().at(0).raw, "msg"), "第一行");
    EXPECT_EQ(chat->messageTextView()->text(), "");
}

TEST_F(ChatScreenTest, VoiceModeIsRememberedAndThePanelBringsTextBack) {
    quietConversation();
    // The stored flag is true for voice mode and false for text, as the checks below show,
    // whatever the key's name suggests. It is set first because it decides how the next chat
    // opens.
    platform::UserDefaults::standard().setBool(MVTChatViewController::kIsTextKey, false);
    open();
    EXPECT_FALSE(chat->vedioStart());
    chat->vedioClick();
    EXPECT_TRUE(chat->vedioStart());
    EXPECT_EQ(chat->messageType(), MVTChatViewController::kVoiceMessage);
    EXPECT_TRUE(chat->messageTextView()->isHidden());
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(MVTChatViewController::kIsTextKey));

    // The next chat opens in voice mode.
    open();
    EXPECT_TRUE(chat->vedioStart());
    EXPECT_FALSE(chat->vedioImageView()->isHidden());
    // The faces panel brings the text back for the next message but leaves the mode stored.
    chat->emojiBtClick();
    EXPECT_FALSE(chat->messageTextView()->isHidden());
    EXPECT_TRUE(chat->vedioImageView()->isHidden());
    EXPECT_EQ(chat->messageType(), MVTChatViewController::kTextMessage);
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(MVTChatViewController::kIsTextKey));
    // The panel's height takes the place of the keyboard's: the bar and the list are laid out over
    // it in the same way.
    EXPECT_EQ(chat->keyBoardH(), 216);
    auto panel = chat->keyinputView();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isFromChatView());
    ASSERT_TRUE(panel->emojiView());
    EXPECT_FALSE(panel->emojiView()->isHidden());
    EXPECT_TRUE(panel->emojiView()->isFromChatView());
    // A face goes to the end of the text; the panel's send button sends it.
    service().setReply("POST", std::string("/") + kSend, Reply::held());
    type("看");
    panel->selectedFacialView("[em:2:]");
    EXPECT_EQ(chat->messageTextView()->text(), "看[em:2:]");
    panel->sendMessage();
    ASSERT_EQ(chat->dataArray().size(), 1u);
    EXPECT_EQ(platform::textOf(chat->dataArray().at(0).raw, "msg"), "看[em:2:]");
    // Sending from the panel also closes it, so nothing is left under the bar.
    EXPECT_EQ(chat->keyBoardH(), 0);
    // The flag was left at voice mode by this test and is put back, so that a chat opened later
    // starts with text.
    platform::UserDefaults::standard().setBool(MVTChatViewController::kIsTextKey, false);
}

// The keyboard closed from outside the chat (a back press, Escape in the window) takes the
// bar and the list back down; closed for the emoticon panel, it leaves them over the panel.
TEST_F(ChatScreenTest, AKeyboardClosedFromOutsideTakesTheBarDown) {
    quietConversation();
    open();
    const double H = platform::Screen::mainScreen().bounds().height();
    ASSERT_TRUE(driver->tap(chat->messageTextView()));
    driver->settle();
    ASSERT_GT(chat->keyBoardH(), 0);
    // H - 118 is the bar's top at rest; a smaller value means that it has moved up over the
    // keyboard.
    ASSERT_LT(chat->buttomView()->frame().y(), H - 118);
    // With the keyboard open the back press is used up by closing it: the chat itself stays, as
    // the checks on its bar show.
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    EXPECT_FALSE(chat->messageTextView()->isFirstResponder());
    EXPECT_EQ(chat->keyBoardH(), 0);
    EXPECT_EQ(chat->buttomView()->frame().y(), H - 118);
    EXPECT_EQ(chat->tableView()->frame().height(), H - 118);

    ASSERT_TRUE(driver->tap(chat->messageTextView()));
    driver->settle();
    chat->emojiBtClick();
    driver->settle();
    EXPECT_EQ(chat->keyBoardH(), 216);
    // The keyboard closes here as well, but the panel is taking its place: the bar stays up by the
    // panel's 216 points and does not return to rest.
    EXPECT_EQ(chat->buttomView()->frame().y() + chat->buttomView()->frame().height(), H - 64 - 216);
}

TEST_F(ChatScreenTest, APickedPictureIsStoredThreeTimesAndSent) {
    quietConversation();
    service().setReply("POST", std::string("/") + kSend, Reply::json({{"id", 9600}, {"time", "1767000900"}}));
    open();
    auto picker = std::make_shared<platform::ImagePickerController>();
    platform::PickedMediaInfo info;
    info.mediaType = "public.image";
    info.originalImage = platform::Image::imageWithColor(platform::Color::blue(), {30, 20});
    chat->imagePickerControllerDidFinishPickingMedia(*picker, info);
    ASSERT_EQ(chat->dataArray().size(), 1u);
    // imagePath() ends in ".png"; cutting the last four characters gives the name the three stored
    // copies share behind their prefixes.
    const std::string name = chat->imagePath().substr(0, chat->imagePath().size() - 4);
    EXPECT_EQ(chat->imagePath(), name + ".png");
    EXPECT_EQ(name.size(), 14u);  // yyyyMMddHHmmss
    // The prefixes keep the copies apart under one name. A forwarded picture is looked for under
    // "account_", so that copy in particular has to exist.
    for (const char* prefix : {"account_", "og_", "yuantu_"})
        EXPECT_TRUE(std::filesystem::exists(MVTPublicMethod::getPathByFileName(prefix + name, "png"))) << prefix;
    EXPECT_EQ(chat->messageType(), MVTChatViewController::kTextMessage);
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/send/2001").empty(); }));
    auto part = requestsTo("pm/1001/send/2001")[0].parts.at(0);
    EXPECT_EQ(part.name, "image");
    EXPECT_EQ(part.fileName, platform::percentEscape("来自" + MVTPublicMethod::currentDevicemodel() + "的图片.png"));
    // Something that is no still picture sends nothing.
    info.mediaType = "public.movie";
    // The same info with another media type: the picture is still in it, but the type alone
    // decides, and no second row appears.
    chat->imagePickerControllerDidFinishPickingMedia(*picker, info);
    EXPECT_EQ(chat->dataArray().size(), 1u);
}

TEST_F(ChatVoiceTest, AVoiceNotHereIsDownloadedConvertedAndPlayed) {
    // Bytes that were really recorded and converted, so that the download below can be decoded.
    // The call has also opened the chat this test goes on with.
    const std::string bytes = recordedVoice();
    ASSERT_FALSE(bytes.empty());
    service().route("GET", "resource/%@/download", [bytes](const RecordedRequest& request) {
        if (request.path.find("880005") != std::string::npos) return Reply::text(bytes, "application/octet-stream");
        return Reply::text("", "text/plain", 404);
    });
    auto button = std::make_shared<platform::Button>();
    // The voice button carries the id of its resource in the accessibility hint; the download
    // reads it from there.
    button->setAccessibilityHint("880005");
    chat->toDownLoadAudioWith(*button);
    ASSERT_TRUE(waitFor([&] { return chat->isPlay(); }));
    // The service sends AMR and the chat plays WAV, so the converted file under the resource's id
    // shows that the conversion has run.
    EXPECT_TRUE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("880005", "wav")));
    EXPECT_EQ(chat->currentPlayBtn(), button);
    auto asked = service().lastRequest("/resource/880005/download");
    ASSERT_TRUE(asked);
    // The download has to carry the signed-in user's token in its query; here only its presence is
    // checked.
    EXPECT_TRUE(asked->queryValue("token"));
    chat->stopPlay();

    // A download that fails, and an id that names no file, show the notice for half a second.
    for (const char* id : {"880006", "../880005"}) {
        SCOPED_TRACE(id);
        service().clearRequests();
        button->setAccessibilityHint(id);
        chat->toDownLoadAudioWith(*button);
        ASSERT_TRUE(waitFor([&] { return chat->showAlertLabel() && !chat->showAlertLabel()->isHidden(); }));
        EXPECT_EQ(chat->showAlertLabel()->text(), "音频下载失败");
        EXPECT_FALSE(chat->isPlay());
        driver->advance(0.5);
        EXPECT_TRUE(chat->showAlertLabel()->isHidden());
        bool asked = false;
        for (const auto& request : service().requests()) asked |= request.path.find("/download") != std::string::npos;
        // The requests were cleared at the start of the case, so a download found here was asked
        // for by this tap.
        EXPECT_EQ(asked, std::string(id) == "880006");
    }
}

TEST_F(ChatVoiceTest, AVoiceAnsweredWithTheNotFoundTextIsNoFileAndTheNextTapFetchesAgain) {
    const std::string bytes = recordedVoice();
    ASSERT_FALSE(bytes.empty());
    // The service has no such voice at first, and answers so with its text.
    std::atomic<int> asked{0};
    service().route("GET", "resource/%@/download", [bytes, &asked](const RecordedRequest&) {
        return ++asked == 1 ? Reply::text("没有找到资源", "text/plain; charset=utf-8")
                            : Reply::text(bytes, "application/octet-stream");
    });
    auto button = std::make_shared<platform::Button>();
    button->setAccessibilityHint("880008");
    reportVoiceTap(chat.get(), *button);
    ASSERT_TRUE(waitFor([&] { return chat->showAlertLabel() && !chat->showAlertLabel()->isHidden(); }));
    EXPECT_EQ(chat->showAlertLabel()->text(), "音频下载失败");
    EXPECT_FALSE(chat->isPlay());
    // Neither the answer's text nor a conversion of it may stay behind under this id. A file left
    // there would be taken for the voice at the next tap, and the service would not be asked
    // again.
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("880008", "amr")));
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("880008", "wav")));
    driver->advance(0.5);

    // The next tap asks again, and this time it plays.
    reportVoiceTap(chat.get(), *button);
    ASSERT_TRUE(waitFor([&] { return chat->isPlay(); }));
    // Two requests for two taps: the second one really went to the service.
    EXPECT_EQ(asked.load(), 2);
    EXPECT_TRUE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("880008", "wav")));
    chat->stopPlay();
}

// A head tapped in the list opens the page of the person it shows: the other person for a
// received message, the signed-in user for an own one; a sender the row names no name of
// opens with no name, never a placeholder for one.
TEST_F(ChatScreenTest, ATappedHeadOpensThePersonItShows) {
    quietConversation();
    // The received message has no name key at all. Message 62 is an own one, and its head has to
    // take its values from the signed-in user instead of the row.
    Json nameless = message(61, "0", 1767000000, "没有名字");
    nameless.erase("name");
    cache(Json::array({nameless, message(62, "1", 1767000300, "我发的")}));
    struct Case {
        int row;
        const char* uid;
        const char* role;
        const char* name;
    };
    const Case cases[] = {{0, "2001", "student", ""}, {1, "1001", "teacher", "王老师"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        open();
        driver->settle();
        auto cell = std::dynamic_pointer_cast<MVTChatCell>(chat->tableView()->cellForRowAtIndexPath({0, c.row}));
        ASSERT_TRUE(cell && cell->avatar());
        // The head that can be tapped is a button among the avatar's subviews, so it is looked for
        // by its type.
        std::shared_ptr<platform::Button> head;
        for (const auto& sub : cell->avatar()->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::Button>(sub)) head = button;
        ASSERT_TRUE(head);
        ASSERT_TRUE(driver->tap(head));
        driver->settle();
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        auto page = std::dynamic_pointer_cast<MVTPersonDetailViewController>(navigation->viewControllers().back());
        ASSERT_TRUE(page);
        EXPECT_EQ(platform::textOf(page->userDict().raw, "uid"), c.uid);
        EXPECT_EQ(platform::textOf(page->userDict().raw, "role"), c.role);
        // For the message without a name the page gets an empty text, not a placeholder that would
        // look like somebody's name.
        EXPECT_EQ(platform::textOf(page->userDict().raw, "name"), c.name);
    }
}

TEST_F(ChatScreenTest, AHeadOpensThePersonsPageExceptTheSystems) {
    struct Case {
        Person head;
        bool opens;
    };
    // A person is opened whatever the role, student or parent; the role "system" has no page, and
    // the chat stays alone on the stack.
    const Case cases[] = {
        {{"2001", "李明", "student", {}}, true},
        {{"2009", "李明家长", "parent", {}}, true},
        {{"10", "系统消息", "system", {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.uid);
        quietConversation();
        open();
        chat->chooseNamed(c.head);
        driver->settle();
        ASSERT_EQ(navigation->viewControllers().size(), c.opens ? 2u : 1u);
        if (!c.opens) continue;
        auto page = std::dynamic_pointer_cast<MVTPersonDetailViewController>(navigation->viewControllers().back());
        ASSERT_TRUE(page);
        EXPECT_EQ(platform::textOf(page->userDict().raw, "uid"), c.head.uid);
        EXPECT_EQ(platform::textOf(page->userDict().raw, "name"), c.head.name);
        // Tells that the page was pushed onto the navigation and not shown in some other way.
        EXPECT_EQ(page->view()->accessibilityValue(), "push");
    }
}

TEST_F(ChatScreenTest, OnlyAChatOnScreenFollowsTheKeyboard) {
    quietConversation();
    open();
    const platform::Rect screen = platform::Screen::mainScreen().bounds();
    // Announces a keyboard 250 points high at the bottom of the screen, in the form the platform
    // would send it. The notification reaches whoever listens, so the chat has to find out for
    // itself whether it concerns it.
    auto keyboard = [&] {
        Json info = {{platform::kKeyboardFrameEndUserInfoKey,
                      platform::rectToJson({0, screen.height() - 250, screen.width(), 250})}};
        platform::NotificationCenter::defaultCenter().postNotification(platform::kKeyboardWillShowNotification, nullptr,
                                                                       info);
        driver->settle();
    };
    // Covered by a pushed page, the chat leaves the keyboard alone.
    chat->chooseNamed({"2001", "李明", "student", {}});
    driver->settle();
    // A pushed page takes the chat's view out of the window while the controller lives on. That is
    // the state in which the notification must have no effect.
    ASSERT_FALSE(chat->view()->window());
    keyboard();
    EXPECT_EQ(chat->keyBoardH(), 0);
    navigation->popViewController(false);
    driver->settle();
    ASSERT_TRUE(chat->view()->window());
    keyboard();
    EXPECT_EQ(chat->keyBoardH(), 250);
    // With the keyboard up, the bar's bottom edge is 250 points above its place at rest. The list
    // ends where the bar begins, so its height loses the bar's height and the keyboard's.
    EXPECT_EQ(chat->buttomView()->frame().y() + chat->buttomView()->frame().height(), screen.height() - 64 - 250);
    EXPECT_EQ(chat->tableView()->frame().height(), screen.height() - 64 - chat->buttomView()->frame().height() - 250);
}

TEST_F(ChatScreenTest, TappingAVoiceTwiceWhileItDownloadsLeavesOneObservation) {
    quietConversation();
    // The download is held, so both taps fall into the time while it runs; the 404 afterwards ends
    // it with the notice.
    Reply slow = Reply::text("", "text/plain", 404);
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/resource/880007/download", slow);
    open();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Observers are counted under the resource's id, the name by which the end of the download is
    // announced. The count before the taps is kept so that only the difference matters.
    const auto before = center.observerCount("880007");
    auto button = std::make_shared<platform::Button>();
    button->setAccessibilityHint("880007");
    chat->toDownLoadAudioWith(*button);
    chat->toDownLoadAudioWith(*button);
    // One more observer after two taps: a second one would have the chat handle the same
    // download's end twice.
    EXPECT_EQ(center.observerCount("880007"), before + 1);
    slow.hold->release();
    ASSERT_TRUE(waitFor([&] { return chat->showAlertLabel() && !chat->showAlertLabel()->isHidden(); }));
    EXPECT_EQ(chat->showAlertLabel()->text(), "音频下载失败");
}


// A fetched message without an id, a time, a side or its conversation has no place in the
// cache: none is stored, no cached row is changed, and a sound copy of it still finds room.
TEST_F(ChatScreenTest, MessagesWithoutValuesNeverTakeAPlaceInTheCache) {
    // Takes a sound message and spoils a single field, so that each case fails for that field
    // alone. The time follows the id: 42 gets 1767000142.
    auto without = [](long long id, const char* key, const Json& value) {
        Json m = message(id, "0", 1767000100 + id);
        m[key] = value;
        return m;
    };
    struct Case {
        const char* what;
        Json message;
    };
    // The last case carries the id of the message already stored, 31, with a placeholder for its
    // text: it must not write over the text that is there.
    const Case cases[] = {
        {"null id", without(41, "id", nullptr)},
        {"<null> id", without(41, "id", "<null>")},
        {"null time", without(42, "sendTime", nullptr)},
        {"<null> time", without(43, "sendTime", "<null>")},
        {"no side", without(44, "status", "(null)")},
        {"no conversation", without(45, "uid", nullptr)},
        {"a cached one with no text", without(31, "msg", "<null>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        cache(Json::array({message(31, "0", 1767000000, "留着")}));
        service().setReply("GET", std::string("/") + kConversation, Reply::json(Json::array({c.message})));
        service().clearRequests();
        open();
        ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/conversation/2001").empty() && !chat->refreshing(); }));
        driver->pump();
        ASSERT_EQ(stored().size(), 1u);
        EXPECT_EQ(platform::textOf(stored()[0], "msg"), "留着");
        // Both the text and the time are compared, because the spoiled copy of 31 differs from the
        // stored one in each.
        EXPECT_EQ(platform::textOf(stored()[0], "sendTime"), "1767000000");
        EXPECT_EQ(chat->dataArray().size(), 1u);
    }
    // The sound copy of a message once sent without its time is stored.
    cache(Json::array({message(42, "0", 1767000142)}));
    EXPECT_EQ(stored().size(), 2u);
}

// A confirming reply without a time keeps the time the row was shown with.
TEST_F(ChatScreenTest, AConfirmationWithoutATimeKeepsTheRowsOwnTime) {
    // The three forms in which a missing time can come: null itself and the two texts that stand
    // for it. None of them may be written as the row's time.
    for (const Json& time : {Json(nullptr), Json("<null>"), Json("(null)")}) {
        SCOPED_TRACE(time.dump());
        MVTtirraDataBase::deleteMSGListwith("1001", "2001", std::nullopt, "");
        cache(Json::array({message(51, "0", 1767000000)}));
        quietConversation();
        service().setReply("POST", std::string("/") + kSend, Reply::json({{"id", 9051}, {"time", time}}));
        open();
        type("没有时间");
        chat->sendButton();
        ASSERT_TRUE(waitFor([&] { return platform::textOf(stored().back(), "issuccess") == "1"; }));
        EXPECT_EQ(platform::textOf(stored().back(), "id"), "9051");
        // The id is taken from the reply, while the time stays the temporary one: the newest
        // message's 1767000000 plus one.
        EXPECT_EQ(platform::textOf(stored().back(), "sendTime"), "1767000001");
    }
}

// A row left being sent by an earlier run of the app (or session) waits for nothing: the
// chat shows it failed, with its resend mark, and it can be deleted here.
TEST_F(ChatScreenTest, ARowLeftBeingSentByAnEarlierRunOpensAsFailed) {
    quietConversation();
    Json stranded = message(1767000100, "1", 1767000100, "上次没发完");
    // Stored as being sent, although nothing in this run is sending it. No reply will come that
    // could ever change its state.
    stranded["issuccess"] = "2";
    cache(Json::array({message(61, "0", 1767000000), stranded}));
    open();
    ASSERT_EQ(chat->dataArray().size(), 2u);
    EXPECT_EQ(platform::textOf(chat->dataArray().back().raw, "issuccess"), "0");
    // The change is written to the table as well as shown, so the row is failed for the next
    // opening too.
    EXPECT_EQ(platform::textOf(stored().back(), "issuccess"), "0");
    driver->pump();
    // The stranded row is the second in the list, so its mark has the base tag plus 1; a drawn
    // mark is what lets the person send the message again.
    EXPECT_TRUE(driver->byTag(MVTChatCell::kFailedMarkTagBase + 1));
}

}  // namespace
