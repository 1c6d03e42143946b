#pragma once

// What the benchmarks that time a program of the system beside our own code share: a
// scratch folder that goes when the run ends, and running a program quietly.

#include "platform/Files.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace bench_support {

// Whether the shell command ran and exited with 0; its output is thrown away.
inline bool runQuietly(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A smoke run (scripts/bench --smoke, what CI runs) only proves that a program builds and
// runs its benchmarks whole: a comparison with a peer that costs minutes then does the least
// that takes its road end to end, and its figures mean nothing.
inline bool smokeRun() {
    const char* smoke = std::getenv("TIRRA_BENCH_SMOKE");
    return smoke && std::string(smoke) == "1";
}

// Whether a program of that name is on the path.
inline bool programThere(const std::string& name) { return runQuietly("command -v " + name); }

// A new folder in the system's temporary folder, removed with everything in it.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& prefix) : path(platform::makeTemporaryFolder(prefix)) {}
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path path;
};

// A benchmark program's main: runs the benchmarks asked for, then `afterwards` (the
// comparison with the peer, printed once every figure is in).
inline int runBenchmarksThen(int argc, char** argv, const std::function<void()>& afterwards) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    afterwards();
    return 0;
}

}  // namespace bench_support
