#include "support/ServiceFixture.h"

#include "platform/BackgroundQueue.h"
#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Reachability.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/UrlRequest.h"

#include <cstdlib>

namespace testing_support {

void ServiceTest::SetUp() {
    AppTest::SetUp();
    const char* apart = std::getenv("TIRRA_TEST_SERVICE_URL");
    if (apart && *apart && mayUseServiceApart()) {
        setenv("TIRRA_BASE_URL", apart, 1);
    } else {
        service_ = std::make_unique<sample_service::SampleService>(
            sample_service::SampleService::Options{sample_service::SampleService::defaultDataDirectory(), true});
        ASSERT_TRUE(service_->start()) << "the sample service could not listen on loopback";
        setenv("TIRRA_BASE_URL", service_->baseUrl().c_str(), 1);
    }
    platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
}

void ServiceTest::TearDown() {
    // The requests on their way are cancelled and the service stops first, so that a fetch
    // held on a slow answer ends at once. Then what the test's last steps put on the run
    // loop or the background queue runs: a request it starts fails at once and is cancelled
    // with the others. One started after the cancelling would have its answer dropped with
    // the run loop's tasks and would count as running in every later test of the program.
    platform::HttpRequestOperation::cancelAllOperations();
    if (service_) service_->stop();
    platform::BackgroundQueue::writer().waitIdle();
    platform::BackgroundQueue::shared().waitIdle();
    platform::RunLoop::main().pump();
    platform::HttpRequestOperation::cancelAllOperations();
    unsetenv("TIRRA_BASE_URL");
    platform::Reachability::setOverride(std::nullopt);
    AppTest::TearDown();
}

std::string ServiceTest::serviceUrl(const std::string& path) const {
    return service_->baseUrl() + sample_service::kServicePrefix + path;
}

nlohmann::json ServiceTest::serviceGet(const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& query) {
    std::string url = serviceUrl(path);
    for (std::size_t i = 0; i < query.size(); ++i)
        url += (i == 0 ? "?" : "&") + platform::percentEscape(query[i].first) + "=" + platform::percentEscape(query[i].second);
    platform::UrlRequest request(url);
    request.setValue("Basic " + std::string("cXdwYW46YnJhZ3RvbHNlbg=="), "Authorization");
    const platform::HttpResponse response = platform::HttpEngine::shared().fetch(request);
    return nlohmann::json::parse(response.body, nullptr, false);
}

}  // namespace testing_support
