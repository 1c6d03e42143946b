#pragma once

#include "support/AppTest.h"

#include "sample_service/SampleService.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// An AppTest with its own sample service on 127.0.0.1 (a free port), serving the sample
// data; TIRRA_BASE_URL points at it and the network reads as up over WiFi. Tests set the
// replies they need (service().setReply / route) and read back the requests that came.
// At the end every request still running is cancelled and the service stops.
class ServiceTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A test that reaches the service only through the app may run against one started
    // apart, named by TIRRA_TEST_SERVICE_URL, so that the process holds the app alone (the
    // memory bench); service() is then not to be called.
    virtual bool mayUseServiceApart() const { return false; }

    sample_service::SampleService& service() { return *service_; }
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const { return service_->baseUrl(); }
    // baseUrl() + "services/norvo/" + path
    std::string serviceUrl(const std::string& path) const;
    // The service's answer to a GET of the service path with `query`, with the service's
    // credentials, as the app's requests go (for checks); discarded when it is not JSON.
    nlohmann::json serviceGet(const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& query = {});

    std::unique_ptr<sample_service::SampleService> service_;
};

}  // namespace testing_support
