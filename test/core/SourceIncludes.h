#pragma once

// The "folder/File.h" includes of the sources under a tree like src/, read as text: what the
// include checks (IncludeCycleTest, IncludeLayerTest) walk.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace source_includes {

struct Include {
    std::string fromFolder;  // the first folder of the including file under the tree
    std::string fromFile;    // the including file's name
    std::string toFolder;    // the folder the include names first
    std::string toFile;      // the included file's name
    std::string why;         // "feed/List.cpp includes details/Detail.h"
    std::string path;        // the include as written: "details/Detail.h"
};

// Every include of a .h or .cpp under `src` whose first folder is a folder of `src`; system
// headers and includes of other trees are left out.
inline std::vector<Include> read(const std::filesystem::path& src) {
    namespace fs = std::filesystem;
    static const std::regex include(R"re(^\s*#\s*include\s*"(([a-z_]+)/(?:[^"]*/)?([^"/]+))")re");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        const fs::path relative = fs::relative(entry.path(), src);
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, match, include) || !fs::is_directory(src / match[2].str())) continue;
            found.push_back({relative.begin()->string(), entry.path().filename().string(), match[2].str(),
                             match[3].str(), relative.string() + " includes " + match[1].str(), match[1].str()});
        }
    }
    return found;
}

// A tree of a few sources written for one test, under the temporary folder; gone with it.
class ScratchTree {
public:
    explicit ScratchTree(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(root_);
    }
    ~ScratchTree() { std::filesystem::remove_all(root_); }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    void write(const std::string& file, const std::string& text) const {
        std::filesystem::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file) << text;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace source_includes
