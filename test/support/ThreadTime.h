#pragma once

// Time limits that hold on a loaded machine: measured by the calling thread's own processor
// time (whatever else the machine runs), scaled for a sanitised build.

#include <ctime>

namespace testing_support {

// How much slower a sanitised build runs than an optimised one.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kBuildSlowness = 3;
#else
inline constexpr double kBuildSlowness = 1;
#endif

// The processor time the calling thread has used, in seconds.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace testing_support
