#pragma once

// The app's own program run headless on an automation script, as a second app beside the
// one a test drives in its process (two people signed in to one sample service).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct AppProcessEnding {
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string log;  // what it printed, standard output and error together
};

// Runs `program` headless against `baseUrl` with a home of its own at `home` on `script`,
// in Chinese, with OpenAL's null device and `extraEnvironment` ("NAME=value"); kills it when
// it has not ended within `seconds` of real time, or (SIGKILL, as a crash or the system
// ends it) as soon as `killWhen` holds, asked every 50 ms.
AppProcessEnding runAppProcess(const std::string& program, const std::string& baseUrl,
                               const std::filesystem::path& home, const std::string& script, double seconds = 60,
                               const std::vector<std::string>& extraEnvironment = {},
                               const std::function<bool()>& killWhen = {});

}  // namespace testing_support
