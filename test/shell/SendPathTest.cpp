// The one send path: an action is journaled before it leaves, refused while the same one is
// on its way, told by exactly one outcome, and after a lost reply decided by its lookup, never
// by sending again; an outcome nothing can tell stays in the journal, is looked up again, and
// a second send of the same thing looks the first up before it goes.

#include "support/ServiceFixture.h"

#include "store/StoreAction.h"
#include "store/NetworkBanner.h"

#include "shell/NetworkBannerView.h"

#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"

#include "platform/Reachability.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

#include <atomic>
#include <map>
#include <condition_variable>
#include <mutex>
#include <optional>

using namespace platform;
using sample_service::Fault;
using sample_service::Reply;

namespace {

// What the service holds of the pokes, and what the lookup answers; read by the lookup of
// the action below (a static: the lookup is declared once, as a store's is).
// The pokes the service acted on (its own thread counts them).
std::atomic<int>& acted() {
    static std::atomic<int> count{0};
    return count;
}

struct Held {
    // What the lookup reads: the poke there (Done), not there (NotSent) or nothing whole
    // (Unknown).
    StoreOutcome::Kind lookup = StoreOutcome::Kind::Done;
    int lookups = 0;
    int later = 0;
    std::optional<StoreOutcome> laterOutcome;
    bool overtakenSeen = false;
    // A lookup held until the test lets it answer.
    std::function<void()> heldLookup;
    bool holdLookups = false;
};
Held& held() {
    static Held state;
    return state;
}

void readPoke(const store_action::Lookup& lookup, std::function<void(store_action::Read read)> told) {
    ++held().lookups;
    auto answer = [lookup, told] {
        held().overtakenSeen = lookup.overtaken();
        store_action::Read read;
        read.whole = held().lookup != StoreOutcome::Kind::Unknown;
        read.item = {{"poked", held().lookup == StoreOutcome::Kind::Done ? "yes" : "no"}};
        told(read);
    };
    if (held().holdLookups) held().heldLookup = answer;
    else answer();
}

// A test action on a route of the table that changes the service: the item poked, or not.
const store_action::Action poke(
    "test", "poke", routes::postPraise, store_action::Proof::State,
    store_action::Check{.read = readPoke,
                        .project = [](const Json& item) { return Json{{"poked", store_action::valueOrNull(valueFor(item, "poked"))}}; },
                        .applied = [](const store_action::Lookup&, const Json&, auto told) { told(Json{{"found", true}}); },
                        .earlier =
                            [](Json record) {
                                record["asked"] = {{"poked", "yes"}};
                                record["before"] = {{"poked", "no"}};
                                return record;
                            }},
    [](const ActionSession&, const store_action::Entry&, const StoreOutcome& outcome) {
        ++held().later;
        held().laterOutcome = outcome;
    });

// An action whose result nothing the service lists can tell (a view counted on the service).
const store_action::Action tap("test", "tap", routes::lessonViewed);

class SendPathTest : public testing_support::ServiceTest {
protected:
    static constexpr const char* kPokePattern = "services/norvo/user/%@/feed/%@/praise";

    void SetUp() override {
        ServiceTest::SetUp();
        held() = Held{};
        acted() = 0;
        MVTAccount::sharedInstance().setUserId("1001");
        store_action::forgetForTests();
        // The service acts on a poke once per request that reaches it.
        service().route("GET", kPokePattern, [](const sample_service::RecordedRequest&) {
            ++acted();
            return Reply::json({{"success", 1}});
        });
    }
    void TearDown() override {
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
        setSendPathEnforced(true);
        clearRequestsOutsideTheSendPath();
        ServiceTest::TearDown();
    }

    // Sends a poke on `item` and waits for its one outcome.
    StoreOutcome sendPoke(const std::string& item = "7") {
        auto told = std::make_shared<std::vector<StoreOutcome>>();
        store_action::Request request;
        request.item = item;
        request.values = {"1001", item};
        request.record = {{"wire", {{"item", item}}}};
        request.asked = {{"poked", "yes"}};
        request.before = {{"poked", "no"}};
        store_action::send(
            poke, request,
            [](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
                if (!reply.succeeded()) return finish(store_action::refusal(session, reply));
                finish(store_action::outcome(StoreOutcome::Kind::Done, session));
            },
            [told](const StoreOutcome& outcome) { told->push_back(outcome); });
        // Never told inside the call.
        EXPECT_TRUE(told->empty());
        EXPECT_TRUE(pumpUntil([told] { return !told->empty(); }));
        // A few more turns: a second outcome would come on one of them.
        for (int turn = 0; turn < 5; ++turn) RunLoop::main().pump();
        EXPECT_EQ(told->size(), 1u) << "one outcome, exactly";
        return told->empty() ? StoreOutcome{} : told->front();
    }
    static Json journal() { return MVTtirraDataBase::selectJournalEntries("1001"); }
    // The one entry of user 1001 in the journal of an earlier version (the defaults key).
    static void earlierVersionLeft(const std::string& store, const std::string& action, const std::string& item,
                                   const Json& detail) {
        auto& defaults = UserDefaults::standard();
        defaults.setObject("actionsOnTheirWay",
                           Json{{store + " " + action + " " + item + " 1001",
                                 {{"store", store}, {"action", action}, {"item", item}, {"user", "1001"}, {"detail", detail}}}});
        defaults.synchronize();
    }
    std::size_t pokesOnTheWire() {
        std::size_t n = 0;
        for (const auto& request : service().requests()) n += request.path.ends_with("/praise");
        return n;
    }
};

TEST_F(SendPathTest, TheEntryIsWrittenBeforeTheRequestLeavesAndGoesWithAKnownOutcome) {
    // The service looks at the journal while it has the request.
    std::atomic<std::size_t> journaled{0};
    service().route("GET", kPokePattern, [&journaled](const sample_service::RecordedRequest&) {
        journaled = MVTtirraDataBase::selectJournalEntries("1001").size();
        ++acted();
        return Reply::json({{"success", 1}});
    });
    const StoreOutcome outcome = sendPoke();
    EXPECT_TRUE(outcome.done());
    EXPECT_EQ(journaled.load(), 1u);
    EXPECT_TRUE(journal().empty());

    service().route("GET", kPokePattern, [](const sample_service::RecordedRequest&) {
        return Reply::json({{"success", 0}, {"message", "不行"}});
    });
    const StoreOutcome refused = sendPoke();
    EXPECT_EQ(refused.kind, StoreOutcome::Kind::Refused);
    EXPECT_EQ(refused.message, "不行");
    EXPECT_TRUE(journal().empty());
}

TEST_F(SendPathTest, ALostReplyIsDecidedByTheLookupAndAnUnknownOneIsKept) {
    struct Case {
        const char* what;
        StoreOutcome::Kind lookup;
        StoreOutcome::Kind told;
        std::size_t kept;
    };
    // Not there right after the lost reply: the service may still be acting on it, so it is
    // not known yet (and kept, to be looked up once the service can no longer be acting).
    const Case cases[] = {
        {"the service holds it", StoreOutcome::Kind::Done, StoreOutcome::Kind::Done, 0},
        {"the service does not", StoreOutcome::Kind::NotSent, StoreOutcome::Kind::Unknown, 1},
        {"nothing can tell", StoreOutcome::Kind::Unknown, StoreOutcome::Kind::Unknown, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        held().lookup = c.lookup;
        const int actedBefore = acted().load();
        const std::size_t sent = pokesOnTheWire();
        service().setFault("GET", kPokePattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        const StoreOutcome outcome = sendPoke(c.what);
        EXPECT_EQ(outcome.kind, c.told);
        // Never sent again by the path itself.
        EXPECT_EQ(pokesOnTheWire(), sent + 1);
        EXPECT_EQ(acted().load(), actedBefore + 1);
        std::size_t entries = 0;
        for (const auto& entry : journal()) {
            if (textOf(entry, "item") != c.what) continue;
            ++entries;
            EXPECT_EQ(textOf(entry, "state"), "unknown");
        }
        EXPECT_EQ(entries, c.kept);
    }
    // Once the service can no longer be acting, the one not there is looked up again and
    // seen not taken (and so is the other, now that the lookups answer, as they go on while
    // the app runs).
    const int later = held().later;
    held().lookup = StoreOutcome::Kind::NotSent;
    advance(10 * 60);
    ASSERT_TRUE(pumpUntil([later] { return held().later > later; }));
    ASSERT_TRUE(held().laterOutcome);
    EXPECT_EQ(held().laterOutcome->why, StoreOutcome::Why::NotTaken);
    std::map<std::string, std::string> states;
    for (const auto& entry : journal()) states[textOf(entry, "item")] = textOf(entry, "state");
    // Seen not taken: ended (an action nothing can send again keeps nothing for the person).
    EXPECT_EQ(states.count("the service does not"), 0u) << states["the service does not"];
    for (const auto& [item, state] : states) EXPECT_NE(state, "sending") << item;
}

TEST_F(SendPathTest, AnUnknownEntryIsLookedUpAgainAndASecondSendLooksItUpBeforeItGoes) {
    // Lost, and nothing could tell.
    held().lookup = StoreOutcome::Kind::Unknown;
    service().setFault("GET", kPokePattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
    ASSERT_TRUE(sendPoke("a").unknown());
    service().setFault("GET", kPokePattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
    ASSERT_TRUE(sendPoke("b").unknown());
    ASSERT_EQ(journal().size(), 2u);

    // Still nothing can tell at the next look: kept, never dropped.
    store_action::lookUpAgain("1001");
    ASSERT_TRUE(pumpUntil([] { return held().later >= 2; }));
    EXPECT_EQ(journal().size(), 2u);
    // Another user's sign-in asks nothing of these.
    const int lookups = held().lookups;
    store_action::lookUpAgain("2001");
    EXPECT_EQ(held().lookups, lookups);

    // The person sends "a" again: it is looked up first, and it is on the service.
    held().lookup = StoreOutcome::Kind::Done;
    const std::size_t sent = pokesOnTheWire();
    const StoreOutcome again = sendPoke("a");
    EXPECT_TRUE(again.done());
    EXPECT_EQ(valueFor(again.fields, "found"), true);
    EXPECT_EQ(pokesOnTheWire(), sent) << "the first was there: nothing more went";

    // "b" is seen not taken, once the service can no longer be acting on it: only then does
    // it go.
    held().lookup = StoreOutcome::Kind::NotSent;
    advance(10 * 60);
    EXPECT_TRUE(sendPoke("b").done());
    EXPECT_EQ(pokesOnTheWire(), sent + 1);
    EXPECT_TRUE(journal().empty());
}

TEST_F(SendPathTest, ALaterLookupThatANewerActionOvertookAppliesNothing) {
    held().lookup = StoreOutcome::Kind::Unknown;
    service().setFault("GET", kPokePattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
    ASSERT_TRUE(sendPoke().unknown());
    // The start's lookup is slow; meanwhile the person acts on the same item.
    held().holdLookups = true;
    held().lookup = StoreOutcome::Kind::Done;
    store_action::lookUpAgain("1001");
    ASSERT_TRUE(held().heldLookup);
    auto slow = held().heldLookup;
    held().holdLookups = false;
    held().lookup = StoreOutcome::Kind::NotSent;
    advance(10 * 60);
    EXPECT_TRUE(sendPoke().done());
    const int later = held().later;
    slow();
    EXPECT_TRUE(held().overtakenSeen);
    EXPECT_EQ(held().later, later) << "the late lookup told nothing";
    EXPECT_TRUE(journal().empty());
}

TEST_F(SendPathTest, ASendIsRefusedWhileTheSameIsOnItsWayAndNothingGoesWhenTheJournalCannotBeWritten) {
    // The first is held at the service until the second was refused.
    Fault late(Fault::Outcome::Answer, 0, 1);
    late.hold = std::make_shared<sample_service::Hold>();
    service().setFault("GET", kPokePattern, late);
    auto first = std::make_shared<std::optional<StoreOutcome>>();
    store_action::Request request;
    request.item = "7";
    request.values = {"1001", "7"};
    auto answered = [](const ActionSession& session, const ServiceReply&, store_action::Finish finish) {
        finish(store_action::outcome(StoreOutcome::Kind::Done, session));
    };
    store_action::send(poke, request, answered, [first](const StoreOutcome& outcome) { *first = outcome; });
    EXPECT_TRUE(store_action::onItsWay(poke, "7"));
    const StoreOutcome second = sendPoke("7");
    EXPECT_EQ(second.kind, StoreOutcome::Kind::NotSent);
    EXPECT_EQ(second.why, StoreOutcome::Why::OnItsWay);
    // The tap that met it is answered: whether the service takes it is not known yet.
    std::vector<int> banners;
    shell::setNetworkBannerPresenter([&banners](int kind) { banners.push_back(kind); });
    EXPECT_TRUE(store_action::tellNotDone(second));
    shell::showNetworkMessagesInBanner();
    EXPECT_EQ(banners, std::vector<int>{shell::NetworkMessageUnconfirmed});
    late.hold->release();
    ASSERT_TRUE(pumpUntil([first] { return first->has_value(); }));
    EXPECT_TRUE((*first)->done());
    EXPECT_EQ(pokesOnTheWire(), 1u);

    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile);
    const StoreOutcome full = sendPoke("8");
    EXPECT_EQ(full.kind, StoreOutcome::Kind::NotSent);
    EXPECT_EQ(full.why, StoreOutcome::Why::NoRoom);
    EXPECT_EQ(pokesOnTheWire(), 1u);

    MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
    Reachability::setOverride(ReachabilityState::offline());
    const StoreOutcome offline = sendPoke("9");
    Reachability::setOverride(ReachabilityState::viaWifi());
    EXPECT_EQ(offline.why, StoreOutcome::Why::NoNetwork);
    EXPECT_EQ(pokesOnTheWire(), 1u);
    EXPECT_TRUE(journal().empty());
}

// What a screen hears of an outcome not done: tellNotDone either tells it in the banner (or
// it was told as the send stopped, or by the newer state that wrote over it), answering
// true, or leaves it to the screen's own words, answering false.
TEST_F(SendPathTest, EveryOutcomeNotDoneIsToldOrLeftToTheScreensOwnWords) {
    using Kind = StoreOutcome::Kind;
    using Why = StoreOutcome::Why;
    struct Case {
        const char* name;
        Kind kind;
        Why why;
        bool told;
        std::vector<int> banners;
    };
    const Case cases[] = {
        {"not known yet", Kind::Unknown, Why::None, true, {shell::NetworkMessageUnconfirmed}},
        {"the same on its way", Kind::NotSent, Why::OnItsWay, true, {shell::NetworkMessageUnconfirmed}},
        {"no network", Kind::NotSent, Why::NoNetwork, true, {shell::NetworkMessageNoNetwork}},
        {"no baseline", Kind::NotSent, Why::NoBaseline, true, {shell::NetworkMessageFailed}},
        {"no room, told as the send stopped", Kind::NotSent, Why::NoRoom, true, {}},
        {"written over by a newer state, told as it ended", Kind::NotSent, Why::WrittenOver, true, {}},
        {"refused", Kind::Refused, Why::None, false, {}},
        {"no address", Kind::NotSent, Why::NoAddress, false, {}},
        {"not taken", Kind::NotSent, Why::NotTaken, false, {}},
        {"not sent, no reason", Kind::NotSent, Why::None, false, {}},
    };
    std::vector<int> banners;
    shell::setNetworkBannerPresenter([&banners](int kind) { banners.push_back(kind); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        banners.clear();
        StoreOutcome outcome = store_action::outcome(c.kind, ActionSession());
        outcome.why = c.why;
        EXPECT_EQ(store_action::tellNotDone(outcome), c.told);
        EXPECT_EQ(banners, c.banners);
    }
    shell::showNetworkMessagesInBanner();
}

TEST_F(SendPathTest, AChangingRouteSentOutsideThePathNeverLeavesAndIsNoted) {
    auto send = [this] {
        auto ended = std::make_shared<std::optional<RequestFailure>>();
        auto answered = std::make_shared<bool>(false);
        sendService(routes::postPraise, {"1001", "5"}, nullptr, {}, [answered](const ServiceReply&) { *answered = true; },
                    [ended](RequestFailure failure) { *ended = failure; });
        EXPECT_TRUE(pumpUntil([&] { return *answered || ended->has_value(); }));
        return *answered;
    };
    clearRequestsOutsideTheSendPath();
    // As the program starts: refused before it leaves, and named.
    EXPECT_FALSE(send());
    EXPECT_EQ(pokesOnTheWire(), 0u);
    EXPECT_EQ(acted(), 0);
    EXPECT_EQ(requestsOutsideTheSendPath(), std::vector<std::string>{"GET postPraise"});
    // A read goes as it always did.
    auto read = std::make_shared<bool>(false);
    sendService(routes::newCounts, {"1001"}, nullptr, {}, [read](const ServiceReply&) { *read = true; }, {});
    EXPECT_TRUE(pumpUntil([read] { return *read; }));
    // A test of the service itself may let such requests go: they are still named.
    setSendPathEnforced(false);
    EXPECT_TRUE(send());
    EXPECT_EQ(acted(), 1);
    EXPECT_EQ(requestsOutsideTheSendPath(), (std::vector<std::string>{"GET postPraise", "GET postPraise"}));
}

// What nothing can look up is, once its reply is lost, not known and kept so, whether the
// reply was lost in this run or the run ended with it on its way; sending it again is told
// that and sends nothing.
TEST_F(SendPathTest, AnActionNothingCanLookUpStaysUnknownAndIsNeverSentAgain) {
    service().route("GET", "services/norvo/coursemicro/viewlog/%@/%@", [](const sample_service::RecordedRequest&) {
        ++acted();
        return Reply::json({{"success", 1}});
    });
    auto sendTap = [this](const std::string& item) {
        std::optional<StoreOutcome> told;
        store_action::Request request;
        request.item = item;
        request.values = {"1001", "6001"};
        store_action::send(
            tap, request,
            [](const ActionSession& session, const ServiceReply&, store_action::Finish finish) {
                finish(store_action::outcome(StoreOutcome::Kind::Done, session));
            },
            [&told](const StoreOutcome& outcome) { told = outcome; });
        EXPECT_TRUE(pumpUntil([&told] { return told.has_value(); }));
        return told.value_or(StoreOutcome{});
    };
    auto stateOf = [](const std::string& item) {
        for (const auto& entry : journal())
            if (textOf(entry, "item") == item) return textOf(entry, "state");
        return std::string("none");
    };

    // Lost in this run.
    service().setFault("GET", "services/norvo/coursemicro/viewlog/%@/%@", Fault(Fault::Outcome::ActThenClose, 0, 1));
    EXPECT_TRUE(sendTap("lost").unknown());
    EXPECT_EQ(stateOf("lost"), "unknown");
    // On its way when an earlier run ended: marked not known at the next look, not dropped.
    ASSERT_TRUE(MVTtirraDataBase::insertJournalEntry({{"key", "test tap earlier 1001"},
                                                      {"user", "1001"},
                                                      {"store", "test"},
                                                      {"action", "tap"},
                                                      {"item", "earlier"},
                                                      {"state", "sending"},
                                                      {"record", Json::object()},
                                                      {"began", 0}}));
    store_action::lookUpAgain("1001");
    EXPECT_EQ(stateOf("earlier"), "unknown");
    EXPECT_EQ(store_action::unknownEntries(&tap).size(), 2u);
    // Sent again, either is told not known, and nothing more goes.
    const int before = acted();
    EXPECT_TRUE(sendTap("lost").unknown());
    EXPECT_TRUE(sendTap("earlier").unknown());
    EXPECT_EQ(acted(), before);
    EXPECT_EQ(journal().size(), 2u);
}

TEST_F(SendPathTest, AnEarlierVersionsJournalMovesIntoTheDatabaseAndTheDefaultsNoLongerHoldIt) {
    auto& defaults = UserDefaults::standard();
    earlierVersionLeft("posts", "delete feed 40", "delete feed 40", {{"action", "delete"}, {"module", "feed"}, {"item", "40"}});
    store_action::signedIn("1001");
    const Json entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(textOf(entries[0], "store"), "posts");
    EXPECT_EQ(textOf(entries[0], "action"), "delete");
    EXPECT_TRUE(defaults.objectForKey("actionsOnTheirWay").is_null());
    // The defaults lost (a damaged file is dropped with every setting): the journal stays.
    defaults.removeObjectForKey("actionsOnTheirWay");
    defaults.synchronize();
    EXPECT_EQ(journal().size(), 1u);
}

// An entry whose ids the earlier version wrote as numbers is moved with them as text; one
// that is no entry at all is left out, and the sign-in goes on.
TEST_F(SendPathTest, AnEarlierVersionsEntryWithNumbersForIdsMovesAndNoEntryIsLeftOut) {
    auto& defaults = UserDefaults::standard();
    defaults.setObject("actionsOnTheirWay",
                       Json{{"posts praise feed 41 1001",
                             {{"store", "posts"}, {"action", "praise feed 41"}, {"item", 41}, {"user", 1001}}},
                            {"damaged", "not an entry"}});
    defaults.synchronize();
    store_action::signedIn("1001");
    const Json entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(textOf(entries[0], "item"), "41");
    EXPECT_TRUE(defaults.objectForKey("actionsOnTheirWay").is_null());
}

// The entries an earlier version left in the defaults are looked up at the sign-in that
// moves them, after each store has taken up its own queue for that user.
TEST_F(SendPathTest, ASignInTakesUpTheStoresQueuesThenLooksUpEveryEntryTheEarlierVersionLeft) {
    auto resumed = std::make_shared<std::vector<std::pair<std::string, int>>>();
    store_action::setResumer("test", [resumed](const std::string& userId) {
        resumed->emplace_back(userId, held().lookups);
    });
    auto& defaults = UserDefaults::standard();
    earlierVersionLeft("test", "poke", "9", {{"item", "9"}});
    store_action::signedIn("1001");
    ASSERT_TRUE(pumpUntil([] { return held().later > 0; }));
    EXPECT_EQ(*resumed, (std::vector<std::pair<std::string, int>>{{"1001", 0}}));
    ASSERT_TRUE(held().laterOutcome);
    EXPECT_TRUE(held().laterOutcome->done());
    EXPECT_TRUE(journal().empty()) << "settled by its lookup";
    EXPECT_TRUE(defaults.objectForKey("actionsOnTheirWay").is_null());
    EXPECT_EQ(pokesOnTheWire(), 0u) << "looked up, never sent again";
    // Nobody signed in: nothing is taken up.
    store_action::signedIn("");
    EXPECT_EQ(resumed->size(), 1u);
    store_action::setResumer("test", {});
}

}  // namespace
