// The screens the lower lists open (shell/ScreenOpeners.h) come from the filler the app's
// delegate runs when it is made, and the send path's questions and the network banner show
// as the delegate sets them up; a test program that links the app's screens does all that
// before its first test, so that a tap opens what it opens in the app, an alert asks what it
// asks there and a banner shows as it shows there.

#include "shell/NetworkBannerView.h"
#include "shell/StoreQuestions.h"
#include "top/MVTAppDelegate.h"

#include <gtest/gtest.h>

namespace {

class ScreenOpenersEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        MVTAppDelegate::fillScreenOpeners();
        shell::askStoreQuestionsInAlerts();
        shell::showNetworkMessagesInBanner();
    }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ScreenOpenersEnvironment);

}  // namespace
