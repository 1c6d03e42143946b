// Every action of the chat store against the sample service when its reply is lost: the
// service is asked what it holds, and only a well-formed answer decides. Found once: done,
// and applied to the message table; not there: not taken, nothing applied; a lookup that
// fails, is an error page (500 or 200), is cut short or has not the route's shape, or finds
// two copies of a message: unknown, kept, and nothing applied. Sending again after an
// unknown outcome (a message's resend) looks the first up before anything goes, and sends
// only when the service has not got it.

#include "ChatFixture.h"

#include "chat/ChatConversationActions.h"
#include "chat/ChatDelete.h"
#include "chat/ChatSend.h"
#include "chat/ChatStore.h"

#include "core/MVTtirraDataBase.h"
#include "support/StoreLookupTable.h"

#include "platform/UserDefaults.h"

#include <algorithm>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using Json = nlohmann::json;
using sample_service::Fault;

namespace {

struct Way {
    const char* method;
    const char* pattern;
};

class ChatLookupTest;

struct Row {
    const char* name;
    const store_action::Action* action;
    Way sent;
    Way lookup;
    // A well-formed reply of the lookup's route without what it is judged by.
    const char* misshapen;
    // Makes what the action needs on the service.
    std::function<void(ChatLookupTest&)> prepare;
    // The action, first and again (a message's resend sends its failed row again).
    std::function<void(ChatLookupTest&, store_action::Done)> act;
    std::function<void(ChatLookupTest&, store_action::Done)> again;
    // What the action changed here: the table, the centre, the read mark.
    std::function<bool(ChatLookupTest&)> applied;
    // Makes a second copy of what the action made, as another device of the user would.
    std::function<void(sample_service::SampleService&)> secondCopy;
};

constexpr const char* kText = "明天带尺子";

const ChatConversation& withLiMing() {
    static const ChatConversation conversation{"2001", false, "", ""};
    return conversation;
}

class ChatLookupTest : public testing_support::ChatTest,
                       public testing::WithParamInterface<testing_support::LookupCase> {
public:
    // The message's rows of the conversation with that text.
    std::vector<Json> stored(const std::string& text = kText) const {
        std::vector<Json> found;
        for (const Json& row : MVTtirraDataBase::selectMSGListwith("1001", "2001", std::nullopt, ""))
            if (platform::textOf(row, "msg") == text) found.push_back(row);
        return found;
    }
    ChatOutgoing message() const {
        ChatOutgoing out;
        out.conversation = withLiMing();
        out.temporaryId = 1767000000 + sends_++;
        out.text = kText;
        return out;
    }
    bool pumpFor(const std::function<bool()>& condition) { return pumpUntil(condition); }
    std::string ownMessageId;
    int removed = 0;
    std::shared_ptr<void> changes;
    platform::ObserverToken readMarks;
    int reads = 0;

protected:
    mutable int sends_ = 0;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"Send", &chat_actions::send, {"POST", "services/norvo/pm/%@/send/%@"},
         {"GET", "services/norvo/pm/%@/conversation/%@"}, R"([{"id": 999999999, "msg": "明天带尺子"}])", {},
         [](ChatLookupTest& test, store_action::Done done) { ChatSend::send(test.message(), {}, done); },
         [](ChatLookupTest& test, store_action::Done done) {
             const auto failed = test.stored();
             ASSERT_EQ(failed.size(), 1u);
             ASSERT_EQ(platform::textOf(failed[0], "issuccess"), "0");
             ChatSend::resend(platform::integerValue(platform::textOf(failed[0], "nid")), test.message(), done);
         },
         [](ChatLookupTest& test) {
             const auto rows = test.stored();
             return rows.size() == 1 && platform::textOf(rows[0], "issuccess") == "1";
         },
         [](sample_service::SampleService& service) {
             sample_service::RecordedRequest again;
             again.method = "POST";
             again.arguments = {"1001", "2001"};
             again.parts = {{"msg", "", "", kText}};
             service.handlerFor("POST", "services/norvo/pm/%@/send/%@")(again);
         }},
        {"Remove", &chat_actions::remove, {"GET", "services/norvo/pm/%@/remove/%@"},
         {"GET", "services/norvo/pm/%@/conversation/%@"}, R"([{"msg": "明天带尺子"}])",
         [](ChatLookupTest& test) {
             std::optional<StoreOutcome> sent;
             ChatSend::send(test.message(), {}, [&sent](const StoreOutcome& o) { sent = o; });
             ASSERT_TRUE(test.pumpFor([&] { return sent.has_value(); }));
             ASSERT_TRUE(sent->done());
             test.ownMessageId = platform::textOf(sent->fields, "id");
         },
         [](ChatLookupTest& test, store_action::Done done) {
             ChatDelete::removeMessage(withLiMing(), test.ownMessageId, done);
         },
         {}, [](ChatLookupTest& test) { return test.stored().empty(); }, {}},
        {"RemoveConversation", &chat_actions::removeConversation, {"GET", "services/norvo/pm/%@/removeSession/%@"},
         {"GET", "services/norvo/pm/%@/classify/list"}, R"([{"msg": "李明家长"}])", {},
         [](ChatLookupTest&, store_action::Done done) {
             ChatConversationActions::removeConversation({{"uid", "3001"}, {"id", "1"}, {"type", "person"}}, done);
         },
         {}, [](ChatLookupTest& test) { return test.removed > 0; }, {}},
        {"Read", &chat_actions::read, {"GET", "services/norvo/pm/%@/conversation/%@/readed"},
         {"GET", "services/norvo/pm/%@/classify/list"}, R"([{"id": 1, "uid": "2001"}])", {},
         [](ChatLookupTest&, store_action::Done done) { ChatConversationActions::markRead(withLiMing(), done); }, {},
         [](ChatLookupTest& test) { return test.reads > 0; }, {}},
    };
    return all;
}

using testing_support::LookupMoment;

class ChatLookupTable : public ChatLookupTest {
protected:
    const Row& row() const { return rows()[std::get<0>(GetParam())]; }
    LookupMoment moment() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        ChatLookupTest::SetUp();
        signIn("1001", "teacher", "11,12");
        changes = ChatStore::shared().observe([this](const ChatChange& change) {
            removed += change.kind == ChatChange::Kind::ConversationRemoved;
        });
        readMarks = platform::NotificationCenter::defaultCenter().addObserver(
            ChatStore::kChatReaded, [this](const platform::Notification&) { ++reads; });
        if (row().prepare) row().prepare(*this);
        service().clearRequests();
    }
    void TearDown() override {
        ChatStore::shared().resetForTests();
        ChatLookupTest::TearDown();
    }
    std::size_t actionRequests() const {
        std::size_t n = 0;
        for (const auto& request : service_->requests()) n += testing_support::requestTo(request, row().sent.method, row().sent.pattern);
        return n;
    }
    std::size_t unknownKept() const { return store_action::unknownEntries(row().action).size(); }
    StoreOutcome take(bool again, std::optional<Fault> actionFault, std::optional<Fault> lookupFault, bool copyMeanwhile) {
        actionFault = testing_support::armedForTheLookup(
            service(), actionFault, row().lookup.method, row().lookup.pattern, lookupFault,
            copyMeanwhile ? std::function<void()>([this] { row().secondCopy(service()); }) : std::function<void()>());
        if (actionFault) service().setFault(row().sent.method, row().sent.pattern, *actionFault);
        std::optional<StoreOutcome> told;
        auto done = [&told](const StoreOutcome& outcome) { told = outcome; };
        (again && row().again ? row().again : row().act)(*this, done);
        EXPECT_TRUE(waitFor([&] { return told.has_value(); }));
        EXPECT_TRUE(waitForReplies());
        service().clearFaults();
        return told.value_or(StoreOutcome{});
    }
};

TEST_P(ChatLookupTable, TheOutcomeIsWhatTheServiceShows) {
    SCOPED_TRACE(std::string(row().name) + " " + testing_support::lookupMomentName(moment()));
    testing_support::LookupRoad road;
    road.take = [this](bool again, std::optional<Fault> action, std::optional<Fault> lookup, bool copy) {
        return take(again, action, lookup, copy);
    };
    road.applied = [this] { return row().applied(*this); };
    road.nothingApplied = [this] { return !row().applied(*this); };
    road.actionRequests = [this] { return actionRequests(); };
    road.unknownKept = [this] { return unknownKept(); };
    road.misshapen = row().misshapen;
    road.action = row().action;
    road.settle = testing_support::settleBy(*row().action, [this](double seconds) { advance(seconds); }, [this] {
        EXPECT_TRUE(waitForReplies());
        driver->pump();
    });
    testing_support::checkLookupMoment(moment(), road);
    testing_support::checkNothingOutsideTheSendPath(*row().action);
}

std::string caseName(const testing::TestParamInfo<testing_support::LookupCase>& info) {
    return testing_support::lookupCaseName(rows(), info);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, ChatLookupTable,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), false)),
                                          testing::ValuesIn(testing_support::everyLookupMoment())),
                         caseName);
INSTANTIATE_TEST_SUITE_P(MakingNew, ChatLookupTable,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), true)),
                                          testing::Values(LookupMoment::TwoCopies)),
                         caseName);

}  // namespace

namespace {

// A message an earlier version sent just before it quit, noted in its journal (the defaults
// key "actionsOnTheirWay", with the newest stored message before it as "after"): the service
// took it. At the next sign-in it is looked up, and its row becomes the service's message.
TEST_F(ChatLookupTest, AMessageAnEarlierVersionLeftOnItsWayIsLookedUpAndConfirmed) {
    signIn("1001", "teacher", "11,12");
    long long newest = 0;
    for (const Json& message : conversationOnService("1001", "2001")) newest = std::max(newest, platform::integerValue(message["id"]));
    ASSERT_GT(newest, 0);
    // The row the earlier version showed as being sent, and the message the service took.
    const ChatOutgoing out = message();
    const std::int64_t rowId = MVTtirraDataBase::insertMSGtablewith(Json::array({out.temporaryRow()}), "1001");
    ASSERT_GT(rowId, 0);
    sample_service::RecordedRequest sent;
    sent.method = "POST";
    sent.arguments = {"1001", "2001"};
    sent.parts = {{"msg", "", "", kText}};
    service().handlerFor("POST", "services/norvo/pm/%@/send/%@")(sent);
    const std::string item = std::to_string(rowId) + ":" + platform::textOf(out.temporaryRow(), "sendTime");
    platform::UserDefaults::standard().setObject(
        "actionsOnTheirWay",
        {{"chat send " + item + " 1001",
          {{"store", "chat"},
           {"action", "send"},
           {"item", item},
           {"user", "1001"},
           {"detail",
            {{"conversation", withLiMing().toJson()},
             {"rowId", rowId},
             {"temporaryTime", platform::textOf(out.temporaryRow(), "sendTime")},
             {"text", kText},
             {"kind", ""},
             {"began", 1767000000},
             {"after", std::to_string(newest)}}}}}});

    store_action::signedIn("1001");
    ASSERT_TRUE(waitFor([&] {
        const auto rows = stored();
        return rows.size() == 1 && platform::textOf(rows[0], "issuccess") == "1";
    }));
    EXPECT_GT(platform::integerValue(platform::textOf(stored()[0], "id")), newest);
    EXPECT_TRUE(store_action::unknownEntries(&chat_actions::send).empty());
    EXPECT_FALSE(store_action::entryOf(chat_actions::send, item)) << "settled";
    EXPECT_TRUE(requestsTo("pm/1001/send/2001").empty()) << "never sent again";
}

}  // namespace

namespace {

// Past the bound the person sends a message again, knowing it may go twice, and the copy
// never leaves (what would prove its result cannot be read): its row takes the failed row's
// place, and the first send, whose outcome is still not known, is kept. Once the service can
// tell, it holds the first: the row the person sees shows the message sent, and nothing went
// twice.
TEST_F(ChatLookupTest, AMessageSentAgainThatNeverLeftIsSettledInTheRowThePersonSees) {
    signIn("1001", "teacher", "11,12");
    constexpr const char* kSend = "services/norvo/pm/%@/send/%@";
    constexpr const char* kConversation = "services/norvo/pm/%@/conversation/%@";
    // The service takes the message and its reply is lost; from then on every read fails.
    Fault lost(Fault::Outcome::ActThenClose, 0, 1);
    lost.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", kSend, lost);
    std::optional<StoreOutcome> sent;
    ChatSend::send(message(), {}, [&sent](const StoreOutcome& outcome) { sent = outcome; });
    ASSERT_TRUE(waitFor([&] { return !requestsTo("pm/1001/send/2001").empty(); }));
    service().setFault("GET", kConversation, Fault(Fault::Outcome::ServerError));
    lost.hold->release();
    ASSERT_TRUE(waitFor([&] { return sent.has_value(); }));
    ASSERT_TRUE(waitForReplies());
    ASSERT_TRUE(sent->unknown());
    ASSERT_EQ(requestsTo("pm/1001/send/2001").size(), 1u);

    // Start after start over the person's day, until the outcome is past the bound.
    for (int start = 0; start < store_action::kBoundStarts; ++start) {
        advance(store_action::kBoundSeconds / store_action::kBoundStarts + 1);
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        driver->pump();
    }
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "消息“明天带尺子”可能已经发出，是否重新发送？");
    // The service is asked first and cannot tell; asked again, the person sends it again.
    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(waitFor([&] { return platform::AlertView::topAlert() && platform::AlertView::topAlert() != alert; }));
    alert = platform::AlertView::topAlert();
    EXPECT_EQ(alert->message(), "消息“明天带尺子”可能已经发出，是否重新发送？");
    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(waitForReplies());
    driver->pump();
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u) << "the copy left without its baseline";
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(platform::textOf(stored()[0], "issuccess"), "0");
    ASSERT_EQ(store_action::unknownEntries(&chat_actions::send).size(), 1u) << "the first send was dropped";

    // The service can tell at the next sign-in.
    service().clearFaults();
    store_action::signedIn("1001");
    ASSERT_TRUE(waitFor([&] {
        const auto rows = stored();
        return rows.size() == 1 && platform::textOf(rows[0], "issuccess") == "1";
    })) << "the row the person sees does not show the message the service holds";
    EXPECT_TRUE(store_action::unknownEntries(&chat_actions::send).empty());
    EXPECT_EQ(requestsTo("pm/1001/send/2001").size(), 1u) << "sent twice";
}

}  // namespace
