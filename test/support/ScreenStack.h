#pragma once

#include "platform/ui/NavigationController.h"

#include <memory>

namespace testing_support {

// Takes every screen off a test's navigation stack as a person leaving them would, before
// a fixture drops the stack (at the end of a test, or to put up another). A push or pop
// still under way holds its stack, and the screens it moves, until its timer fires; the run
// loop drops that timer between tests, so a stack dropped mid-way would outlive its test,
// its screens still answering notifications (a memory warning) and its lists still holding
// their posts in the tests after it.
inline void leaveScreens(const std::shared_ptr<platform::NavigationController>& navigation) {
    if (navigation) navigation->setViewControllers({}, false);
}

}  // namespace testing_support
