// Every route of the app's table is answered by the sample service, for each of its users
// where the route names one: a route the app calls that the service lacks leaves a screen
// of the demo and of the road tests without its answer.
#include "core/Routes.h"

#include "sample_service/SampleService.h"

#include "platform/HttpEngine.h"
#include "platform/UrlRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string filled(std::string pattern, const std::string& value) {
    for (auto at = pattern.find("%@"); at != std::string::npos; at = pattern.find("%@", at + value.size()))
        pattern.replace(at, 2, value);
    return pattern;
}

// The route's address on `service`, its "%@" places filled by `value`.
std::string addressOn(const sample_service::SampleService& service, const Route& route, const std::string& value) {
    return service.baseUrl() + (route.base == RouteBase::Service ? sample_service::kServicePrefix : "") +
           filled(std::string(route.pattern), value);
}

// What went wrong when `method` is asked of `url`: nothing when some route of the service
// answered it (a refusal of the request's content is an answer too).
std::optional<std::string> unansweredBy(const std::string& method, const std::string& url) {
    const HttpResponse response = HttpEngine::shared().fetch(UrlRequest(url, method));
    if (response.statusCode <= 0) return "no reply";
    if (response.statusCode >= 500) return "fails with " + std::to_string(response.statusCode);
    if (response.statusCode == 404 && response.body.find("no such route") != std::string::npos) return "no such route";
    return std::nullopt;
}

TEST(ServiceRoutesTest, EveryRouteOfTheTableIsAnsweredForEveryUser) {
    sample_service::SampleService::Options options;
    options.dataDirectory = sample_service::SampleService::defaultDataDirectory();
    options.requireCredentials = false;
    options.recordRequests = false;
    sample_service::SampleService service(options);
    ASSERT_TRUE(service.start());
    std::vector<std::string> users;
    for (const auto& user : service.data().users()) users.push_back(user.value("userId", ""));
    ASSERT_GE(users.size(), 4u);

    // The check tells a route the service lacks: the table's route under the other base,
    // or asked with the other method, is no route of the service.
    const Route& known = routes::teacherManagedClasses;
    EXPECT_EQ(unansweredBy("GET", addressOn(service, known, users.front())), std::nullopt);
    EXPECT_EQ(unansweredBy("GET", service.baseUrl() + filled(std::string(known.pattern), users.front())), "no such route");
    EXPECT_EQ(unansweredBy("POST", addressOn(service, known, users.front())), "no such route");

    std::vector<std::string> unanswered;
    for (const Route* route : allRoutes()) {
        const std::string pattern(route->pattern);
        // A route that names someone is asked as each user would ask it.
        const bool perUser = pattern.find("%@") != std::string::npos;
        for (const auto& user : perUser ? users : std::vector<std::string>{""}) {
            const std::string method(route->method);
            if (const auto fault = unansweredBy(method, addressOn(service, *route, user))) {
                unanswered.push_back(method + " " + pattern + (perUser ? " (user " + user + ")" : "") + ": " + *fault);
                break;
            }
        }
    }
    std::string list;
    for (const auto& route : unanswered) list += "\n  " + route;
    EXPECT_TRUE(unanswered.empty()) << "the sample service does not answer:" << list;
}

}  // namespace
