#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace testing_support {

bool ranInAFreshProcess() {
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (unit->test_to_run_count() <= 1) return false;
    const auto* test = unit->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // Its own report file, if this run writes one, is left alone.
    const std::string command = "env -u GTEST_OUTPUT '" + program + "' --gtest_filter='" + name + "' 2>&1";
    std::string printed;
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (!pipe) return true;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " alone:\n" << printed;
    // A filter that matched nothing also ends well: the run must have passed this test.
    EXPECT_NE(printed.find("[  PASSED  ] 1 test."), std::string::npos) << name << " alone:\n" << printed;
    return true;
}

}  // namespace testing_support
