/*
 * Checks on the shared MVTAppDelegate that the orientation mask follows one flag, and that opened
 * addresses pass through the shared ShareKit.
 */
#include "platform/ShareKit.h"
#include "top/MVTAppDelegate.h"
#include "support/AppTest.h"

using namespace platform;

namespace {

class AppDelegateTest : public testing_support::AppTest {};

TEST_F(AppDelegateTest, OrientationFollowsTheFullScreenFlag) {
    auto app = MVTAppDelegate::sharedAppDelegate();
    EXPECT_EQ(app, MVTAppDelegate::sharedAppDelegate());
    EXPECT_TRUE(app->isFull());
    EXPECT_EQ(app->supportedInterfaceOrientations(), 2u);
    app->setIsFull(false);
    EXPECT_EQ(app->supportedInterfaceOrientations(), 8u);
    // The delegate is shared, so the flag goes back to the value the test found.
    app->setIsFull(true);
}

TEST_F(AppDelegateTest, OpenedUrlReachesTheShareKitUnchangedAndItsAnswerComesBack) {
    ShareKit::shared().reset();
    auto app = MVTAppDelegate::sharedAppDelegate();
    EXPECT_TRUE(app->openURL("wx1234://oauth?code=a%20b", "com.example.messenger", nullptr));
    EXPECT_FALSE(app->handleOpenURL("tirra://open"));
    // The address answered with false is recorded too, in order of arrival.
    EXPECT_EQ(ShareKit::shared().handledURLs(),
              (std::vector<std::string>{"wx1234://oauth?code=a%20b", "tirra://open"}));
}

}  // namespace
