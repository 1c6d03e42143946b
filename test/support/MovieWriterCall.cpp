// FFmpeg's libraries (a hundred-odd with what they pull in) load with the first movie
// written, from a module of the test build's own (MovieWriter.cpp), not with each start of a
// program that may write one: every test is a process of its own.

#include "support/MovieWriter.h"

#include "platform/Modules.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

namespace {

constexpr const char* kModule = "tirra_test_movies";
constexpr const char* kEntry = "tirra_test_write_movie";

}  // namespace

bool writeMovie(const std::filesystem::path& path, const MovieSpec& spec) {
    using Write = bool (*)(const std::filesystem::path&, const MovieSpec&);
    static std::string why;
    static const auto write = reinterpret_cast<Write>(platform::moduleSymbol(kModule, kEntry, &why));
    if (!write) {
        ADD_FAILURE() << "the movie writer did not load: " << why;
        return false;
    }
    return write(path, spec);
}

}  // namespace testing_support
