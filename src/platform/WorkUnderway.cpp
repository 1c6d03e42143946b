/*
 * Checks the sources one by one and stops at the first that is busy, so the answer is a momentary
 * reading taken without waiting.
 */
#include "platform/WorkUnderway.h"

#include "platform/BackgroundQueue.h"
#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/RunLoop.h"

namespace platform {

bool workUnderway() {
    return HttpRequestOperation::runningOperations() > 0 || HttpEngine::shared().activeCount() > 0 || !BackgroundQueue::shared().isIdle() ||
           !BackgroundQueue::writer().isIdle() || RunLoop::main().hasPendingTasks();
}

}  // namespace platform
