#pragma once

// A test of the sample service, or of the link itself, sends the service's changing routes
// as bare requests, not as actions of the app: while one of these lives, the send path's
// guard notes such a request and lets it go. The app itself never does so.

#include "store/StoreAction.h"

namespace testing_support {

class RawChangingRequests {
public:
    RawChangingRequests() { setSendPathEnforced(false); }
    ~RawChangingRequests() { setSendPathEnforced(true); }
    RawChangingRequests(const RawChangingRequests&) = delete;
    RawChangingRequests& operator=(const RawChangingRequests&) = delete;
};

}  // namespace testing_support
