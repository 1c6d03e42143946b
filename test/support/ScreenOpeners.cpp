// The screens the lower lists open (shell/ScreenOpeners.h) come from the filler the app's
// delegate runs when it is made; a test program that links the app's screens runs it
// before its first test, so that a tap opens what it opens in the app.

#include "top/MVTAppDelegate.h"

#include <gtest/gtest.h>

namespace {

class ScreenOpenersEnvironment : public ::testing::Environment {
public:
    void SetUp() override { MVTAppDelegate::fillScreenOpeners(); }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ScreenOpenersEnvironment);

}  // namespace
