// A failed request tells its handler the HTTP status of whatever answer came, so that a
// caller whose route gives a status a meaning (a 404 for "there is none") can tell that
// answer from an error page, a body that is not the route's kind or a reply cut short.

#include "support/ServiceFixture.h"

#include "store/ServiceRequest.h"

#include "core/Routes.h"

#include <optional>

using namespace platform;
using sample_service::Fault;
using sample_service::Reply;

namespace {

class RequestFailedTest : public testing_support::ServiceTest {
protected:
    std::optional<RequestFailed> failureOf(const Route& route, std::initializer_list<Json> values, bool plainReply) {
        SendOptions options;
        options.plainReply = plainReply;
        auto answered = std::make_shared<bool>(false);
        auto failed = std::make_shared<std::optional<RequestFailed>>();
        auto sent = sendService(
            route, values, nullptr, options, [answered](const ServiceReply&) { *answered = true; },
            [failed](const RequestFailed& failure) { *failed = failure; });
        EXPECT_TRUE(sent);
        EXPECT_TRUE(pumpUntil([&] { return *answered || failed->has_value(); }));
        EXPECT_FALSE(*answered) << "answered where it was to fail";
        return *failed;
    }
};

TEST_F(RequestFailedTest, TheStatusOfTheAnswerInHandGoesWithTheFailure) {
    const std::string avatar = "account/%@/avatar";
    const std::string counts = "services/norvo/user/%@/new/count";
    Fault page(Fault::Outcome::Body);
    page.body = "<html><body>maintenance</body></html>";
    struct Case {
        const char* what;
        const Route& route;
        std::string pattern;
        std::optional<Fault> fault;
        bool plainReply;
        RequestFailure failure;
        int status;
    };
    const Case cases[] = {
        // The service's own word that there is no such thing: a whole answer.
        {"a 404", routes::avatar, avatar, std::nullopt, true, RequestFailure::Refused, 404},
        {"a 500 page", routes::avatar, avatar, Fault(Fault::Outcome::ServerError), true, RequestFailure::NotTheReply,
         500},
        // The same 404 whose body never came whole tells nothing for sure, yet keeps its status.
        {"a 404 cut short", routes::avatar, avatar, Fault(Fault::Outcome::CutShort), true, RequestFailure::NoReply,
         404},
        {"a page where JSON was due", routes::newCounts, counts, page, false, RequestFailure::NotTheReply, 200},
        {"no reply byte", routes::newCounts, counts, Fault(Fault::Outcome::CloseBeforeActing), false,
         RequestFailure::NoReply, 0},
    };
    service().setReply("GET", "account/7001/avatar", Reply::text("no avatar", "text/plain", 404));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service().clearFaults();
        if (c.fault) service().setFault("GET", c.pattern, *c.fault);
        const auto failed = failureOf(c.route, {"7001"}, c.plainReply);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->failure, c.failure);
        EXPECT_EQ(failed->status, c.status);
        // Read as its kind alone, as most callers do.
        EXPECT_EQ(RequestFailure(*failed), c.failure);
    }
}

}  // namespace
