// A request that changes the service goes on the wire once, whatever its method: the
// service keeps connections alive as real ones do, and a client that loses a reply on a
// reused connection sends a read again by itself. An action sent so would be done twice
// (a praise toggles back), so the table's actions never ride a reused connection.

#include "support/ServiceFixture.h"
#include "support/RawChangingRequests.h"

#include "store/ServiceRequest.h"

#include "core/Routes.h"

#include "platform/HttpEngine.h"
#include "platform/UrlRequest.h"

#include <optional>

using namespace platform;

namespace {

class OnceOnTheWireTest : public testing_support::ServiceTest {
protected:
    // The link is tried with bare requests to changing routes.
    testing_support::RawChangingRequests raw;
    struct Outcome {
        std::optional<ServiceReply> reply;
        std::optional<RequestFailure> failure;
        bool ended() const { return reply || failure; }
    };
    // Sends and waits for the outcome.
    Outcome send(const Route& route, std::initializer_list<Json> values, const Json& param = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        auto sent = sendService(
            route, values, param, {}, [outcome](const ServiceReply& reply) { outcome->reply = reply; },
            [outcome](RequestFailure failure) { outcome->failure = failure; });
        EXPECT_TRUE(sent);
        EXPECT_TRUE(pumpUntil([outcome] { return outcome->ended(); }));
        return *outcome;
    }
    // A read first, so that the client holds a connection to the service that it may reuse.
    void warmConnection() {
        const Outcome warm = send(routes::newCounts, {"1001"});
        ASSERT_TRUE(warm.reply);
    }
    std::size_t requestsTo(const std::string& path) {
        std::size_t n = 0;
        for (const auto& request : service().requests()) n += request.path == "/services/norvo/" + path;
        return n;
    }
};

TEST_F(OnceOnTheWireTest, AnActionWhoseReplyIsLostIsSentOnceAndToldAsMaybeDone) {
    struct Case {
        const Route& route;
        std::initializer_list<Json> values;
        const char* path;
    };
    const Case cases[] = {
        {routes::postPraise, {"1001", "40"}, "user/1001/feed/40/praise"},
        {routes::postDelete, {"1001", "39"}, "user/1001/feed/39/message/delete"},
        {routes::voteAnswer, {"1001", "3"}, "user/1001/save/vote/3/answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(c.route.changes());
        service().clearRequests();
        warmConnection();
        service().setFaults(std::string(c.route.method) + " services/norvo/" + std::string(c.route.pattern) +
                            "=act-then-close,times:1");
        const Outcome outcome = send(c.route, c.values);
        EXPECT_FALSE(outcome.reply);
        EXPECT_EQ(outcome.failure, RequestFailure::NoReply);
        EXPECT_EQ(requestsTo(c.path), 1u);
        service().clearFaults();
    }
}

// The control: the same lost reply on a read is sent again by the client and answered, which
// is what the connection reuse of the service brings out.
TEST_F(OnceOnTheWireTest, AReadWhoseReplyIsLostOnAReusedConnectionIsAskedAgain) {
    warmConnection();
    service().setFaults("GET services/norvo/user/%@/feed/%@/stateCount=act-then-close,times:1");
    const Outcome outcome = send(routes::postState, {"1001", "40"});
    EXPECT_TRUE(outcome.reply);
    EXPECT_EQ(requestsTo("user/1001/feed/40/stateCount"), 2u);
}

TEST_F(OnceOnTheWireTest, EveryRequestIsMatchedToItsRouteOnItsWayOut) {
    // Whatever built it: a request to an action's address is marked on its way out.
    UrlRequest request(serviceUrl("user/1001/feed/40/praise"));
    ASSERT_FALSE(request.changesService());
    const Route* route = routeOf("GET", request.url());
    ASSERT_EQ(route, &routes::postPraise);
    clearUnknownRequests();
    HttpEngine::shared().fetch(UrlRequest(serviceUrl("no/such/route")));
    EXPECT_EQ(unknownRequests(), std::vector<std::string>{"GET no/such/route"});
    HttpEngine::shared().fetch(UrlRequest(serviceUrl("user/1001/new/count")));
    EXPECT_EQ(unknownRequests().size(), 1u);
    clearUnknownRequests();
}

TEST_F(OnceOnTheWireTest, AFailureSaysWhatIsKnownOfIt) {
    struct Case {
        const char* fault;
        RequestFailure failure;
    };
    const Case cases[] = {
        {"close-before-acting", RequestFailure::NoReply},  // it left: the client cannot tell
        {"500", RequestFailure::NotTheReply},
        {"body:<html>不是 JSON</html>", RequestFailure::NotTheReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        service().setFaults(std::string("GET services/norvo/user/%@/feed/%@/praise=") + c.fault + ",times:1");
        const Outcome outcome = send(routes::postPraise, {"1001", "40"});
        EXPECT_EQ(outcome.failure, c.failure);
        service().clearFaults();
    }
    service().setReply("GET", "/services/norvo/user/1001/feed/40/praise", sample_service::Reply::json({}, 403));
    EXPECT_EQ(send(routes::postPraise, {"1001", "40"}).failure, RequestFailure::Refused);
    // Nothing listens: the request never left.
    service().stop();
    EXPECT_EQ(send(routes::postPraise, {"1001", "40"}).failure, RequestFailure::NotSent);
}

}  // namespace
