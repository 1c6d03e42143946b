// The table of routes: each route is found again from an address made of it, so that the
// policy that sends actions once can never take one route for another.

#include "core/Routes.h"
#include "core/ServiceAddress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(RoutesTest, EveryRouteIsFoundFromItsOwnAddressAndNoOther) {
    std::set<std::string> names;
    for (const Route* route : allRoutes()) {
        SCOPED_TRACE(std::string(route->name) + " " + std::string(route->pattern));
        EXPECT_TRUE(names.insert(std::string(route->name)).second) << "named twice";
        EXPECT_TRUE(route->method == "GET" || route->method == "POST");
        // "%@" stands for a whole segment only.
        const std::string pattern(route->pattern);
        for (std::size_t at = pattern.find("%@"); at != std::string::npos; at = pattern.find("%@", at + 2)) {
            EXPECT_TRUE(at == 0 || pattern[at - 1] == '/');
            EXPECT_TRUE(at + 2 == pattern.size() || pattern[at + 2] == '/');
        }
        // Values that look like no fixed segment of any route.
        std::string url = route->prefix();
        int n = 0;
        for (std::size_t from = 0;;) {
            const std::size_t at = pattern.find("%@", from);
            url += pattern.substr(from, at == std::string::npos ? std::string::npos : at - from);
            if (at == std::string::npos) break;
            url += "v" + std::to_string(++n);
            from = at + 2;
        }
        EXPECT_EQ(routeOf(route->method, url + "?page=2"), route);
        EXPECT_EQ(routeOf(route->method == "GET" ? "PUT" : "GET", url), nullptr);
    }
    EXPECT_EQ(routeOf("GET", "http://elsewhere.example/services/norvo/auth/a/b"), nullptr);
}

TEST(RoutesTest, AnAddressIsMadeOnlyOfValuesThatAreOneSegmentEach) {
    EXPECT_EQ(routes::postPraise.url({"7", "9"}), ServiceAddress::servicePrefix() + "user/7/feed/9/praise");
    EXPECT_EQ(routes::avatar.url({"7"}), ServiceAddress::baseUrl() + "account/7/avatar");
    EXPECT_EQ(routes::postPraise.url({"7", "../9"}), "");
    EXPECT_EQ(routes::postPraise.url({"7", nullptr}), "");
    EXPECT_EQ(routes::postPraise.url({"7"}), "");
    EXPECT_EQ(routes::postPraise.url({"7", "9", "1"}), "");
    EXPECT_EQ(routes::postPraise.path({"a b", "9"}), "user/a%20b/feed/9/praise");
}

}  // namespace

// A route's address is made from its entry of the table alone: no other source spells a
// route's pattern or a distinctive piece of it, so a rule of the table (once on the wire,
// the session it belongs to) cannot be passed by.
namespace {

TEST(RoutesTest, NoSourceSpellsARouteOutsideTheTable) {
    namespace fs = std::filesystem;
    const fs::path sources = TIRRA_SOURCE_DIR;
    // The distinctive pieces of every pattern: the whole pattern, and the fixed text between
    // two "%@" places when it holds a "/" and a word ("/friend/", "/recommed/").
    std::vector<std::string> pieces;
    for (const Route* route : allRoutes()) {
        const std::string pattern(route->pattern);
        if (pattern.find('/') != std::string::npos) pieces.push_back(pattern);
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = pattern.find("%@", from);
            const std::string piece = pattern.substr(from, at == std::string::npos ? std::string::npos : at - from);
            const bool word = std::count_if(piece.begin(), piece.end(), [](unsigned char c) { return std::isalpha(c) != 0; }) >= 4;
            if (piece.size() >= 6 && piece.find('/') != std::string::npos && word && piece != pattern)
                pieces.push_back(piece);
            if (at == std::string::npos) break;
            from = at + 2;
        }
    }
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".cpp" && path.extension() != ".h") continue;
        const std::string relative = fs::relative(path, sources).string();
        if (relative.rfind("platform/", 0) == 0 || relative == "core/Routes.h") continue;
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::size_t comment = line.find("//");
            const std::string code = line.substr(0, comment);
            if (code.find("#include") != std::string::npos) continue;
            for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) {
                const std::string text = (*it)[1];
                for (const auto& piece : pieces)
                    if (text.find(piece) != std::string::npos) {
                        found.push_back(relative + ":" + std::to_string(number) + " \"" + text + "\"");
                        break;
                    }
            }
        }
    }
    EXPECT_TRUE(found.empty()) << [&] {
        std::string all;
        for (const auto& place : found) all += place + "\n";
        return all;
    }();
}

}  // namespace

namespace {

// The local database is written by the stores and the application's owners alone (the
// database itself in core, each subsystem's store, the send path with its journal under
// src/store, the application delegate that signs in, migrates and keeps the upload queues):
// a screen never writes it, so the rule of a store (once, for the session it was sent for)
// holds for every path.
TEST(RoutesTest, NoScreenWritesTheLocalDatabase) {
    namespace fs = std::filesystem;
    const fs::path sources = TIRRA_SOURCE_DIR;
    const std::regex write(R"(MVTtirraDataBase::(insert|update|upData|delete|drop|creat|setunread|ensure|writeLater)\w*\()");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".cpp") continue;
        const std::string relative = fs::relative(path, sources).string();
        const std::string name = path.stem().string();
        const bool owner = relative.rfind("core/", 0) == 0 || relative.rfind("platform/", 0) == 0 ||
                           relative.rfind("store/", 0) == 0 || name.ends_with("Store") || name == "PostQueue" ||
                           name.rfind("MVTAppDelegate", 0) == 0;
        if (owner) continue;
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line.substr(0, line.find("//")), write))
                found.push_back(relative + ":" + std::to_string(number) + ": " + line);
    }
    EXPECT_TRUE(found.empty()) << [&] {
        std::string all;
        for (const auto& place : found) all += place + "\n";
        return all;
    }();
}

}  // namespace
