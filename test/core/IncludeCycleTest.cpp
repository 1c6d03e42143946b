// The libraries under src/ link in layers: following the "folder/File.h" includes of their
// sources, no library comes back to itself. A screen that needs a screen of a library above
// it asks shell/ScreenOpeners.h instead of including it.

#include "SourceIncludes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The library a file of src/ builds into: its folder, except that src/shell holds two
// (src/shell/CMakeLists.txt): the web page, the download overlay and the player of
// downloaded sounds and movies are shell_web.
std::string libraryOf(const std::string& folder, const std::string& file) {
    if (folder != "shell") return folder;
    if (file.starts_with("MVTWebViewController") || file.starts_with("AttachmentDownloadOverlay") ||
        file.starts_with("MediaFilePlayer"))
        return "shell_web";
    return "shell";
}

// library -> included library -> the first include line that makes the edge.
using Edges = std::map<std::string, std::map<std::string, std::string>>;

Edges includeEdges(const fs::path& src) {
    Edges edges;
    for (const auto& include : source_includes::read(src)) {
        const std::string from = libraryOf(include.fromFolder, include.fromFile);
        const std::string to = libraryOf(include.toFolder, include.toFile);
        if (to != from) edges[from].emplace(to, include.why);
    }
    return edges;
}

// A cycle as the libraries on it, the first one again at the end, each step with the
// include that makes it; "" when there is none.
std::string firstCycle(const Edges& edges) {
    std::map<std::string, int> state;  // 1 on the current path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<bool(const std::string&)> visit = [&](const std::string& library) {
        state[library] = 1;
        path.push_back(library);
        if (auto out = edges.find(library); out != edges.end())
            for (const auto& [to, why] : out->second) {
                if (state[to] == 1) {
                    auto step = std::find(path.begin(), path.end(), to);
                    for (; step != path.end(); ++step) {
                        const auto next = step + 1 == path.end() ? to : *(step + 1);
                        found += *step + " -> " + next + " (" + edges.at(*step).at(next) + ")\n";
                    }
                    return true;
                }
                if (state[to] == 0 && visit(to)) return true;
            }
        path.pop_back();
        state[library] = 2;
        return false;
    };
    for (const auto& [library, out] : edges)
        if (state[library] == 0 && visit(library)) break;
    return found;
}

TEST(IncludeCycleTest, TheLibrariesOfSrcIncludeNoCycle) {
    const std::string cycle = firstCycle(includeEdges(TIRRA_SOURCE_DIR));
    EXPECT_EQ(cycle, "") << "libraries including each other in a cycle:\n" << cycle;
}

class IncludeCycleTreeTest : public ::testing::Test {
protected:
    void write(const std::string& file, const std::string& text) { tree_.write(file, text); }
    source_includes::ScratchTree tree_{"tirra-include-cycle"};
    const fs::path& root_ = tree_.root();
};

TEST_F(IncludeCycleTreeTest, ACycleIsNamedWithTheIncludesThatMakeIt) {
    write("core/Base.h", "#pragma once\n");
    write("feed/List.cpp", "#include \"feed/List.h\"\n#include \"details/Detail.h\"\n#include \"core/Base.h\"\n");
    write("feed/List.h", "#include \"core/Base.h\"\n");
    write("details/Detail.cpp", "  #include \"feed/List.h\"\n");
    write("details/Detail.h", "#include <vector>\n");
    EXPECT_EQ(firstCycle(includeEdges(root_)),
              "details -> feed (details/Detail.cpp includes feed/List.h)\n"
              "feed -> details (feed/List.cpp includes details/Detail.h)\n");
}

TEST_F(IncludeCycleTreeTest, TheShellFolderIsTwoLibraries) {
    // The web page builds on the shell's services and the feed on both: no cycle, until a
    // service includes the web page.
    write("shell/AppTabBar.h", "#pragma once\n");
    write("shell/MVTWebViewController.cpp", "#include \"shell/AppTabBar.h\"\n");
    write("feed/Home.h", "#include \"shell/AppTabBar.h\"\n#include \"shell/MVTWebViewController.h\"\n");
    EXPECT_EQ(firstCycle(includeEdges(root_)), "");
    write("shell/AppTabBar.cpp", "#include \"shell/MVTWebViewController.h\"\n");
    EXPECT_EQ(firstCycle(includeEdges(root_)),
              "shell -> shell_web (shell/AppTabBar.cpp includes shell/MVTWebViewController.h)\n"
              "shell_web -> shell (shell/MVTWebViewController.cpp includes shell/AppTabBar.h)\n");
}

}  // namespace
