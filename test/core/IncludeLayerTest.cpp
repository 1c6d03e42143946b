// The folders under src/ are the app's layers: a file includes its own folder and the
// folders beneath it, never one above. A lower folder that needs something of a higher one
// is given it at launch through a slot of its own (shell/ScreenOpeners.h, AppTabBar::shown).

#include "SourceIncludes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From the ground up. The features stand side by side in one layer: they may include each
// other, in no cycle (IncludeCycleTest); the app's top builds them all.
const std::vector<std::vector<std::string>> kLayers = {
    {"platform"},
    {"core"},
    {"store"},
    {"shell"},
    {"parts"},
    {"account", "albums", "chat", "composer", "contacts", "details", "feed", "files", "homework", "me",
     "microlessons", "notices", "tests"},
    {"top"},
};

std::optional<std::size_t> layerOf(const std::string& folder) {
    for (std::size_t layer = 0; layer < kLayers.size(); ++layer)
        if (std::find(kLayers[layer].begin(), kLayers[layer].end(), folder) != kLayers[layer].end()) return layer;
    return std::nullopt;
}

bool holdsSources(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) return true;
    }
    return false;
}

// What breaks the layers under `src`, in order: each include that runs up, and each folder
// of sources that stands in no layer.
std::vector<std::string> layerFaults(const fs::path& src) {
    std::set<std::string> faults;
    for (const auto& entry : fs::directory_iterator(src)) {
        const std::string folder = entry.path().filename().string();
        if (entry.is_directory() && holdsSources(entry.path()) && !layerOf(folder))
            faults.insert(folder + ": a folder of sources in no layer");
    }
    for (const auto& include : source_includes::read(src)) {
        const auto from = layerOf(include.fromFolder);
        const auto to = layerOf(include.toFolder);
        if (from && to && *from < *to)
            faults.insert(include.why + ": " + include.fromFolder + " is beneath " + include.toFolder);
    }
    return {faults.begin(), faults.end()};
}

std::string lines(const std::vector<std::string>& faults) {
    std::string text;
    for (const auto& fault : faults) text += fault + "\n";
    return text;
}

TEST(IncludeLayerTest, NoFolderOfSrcIncludesAHigherOne) {
    const auto faults = layerFaults(TIRRA_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

TEST(IncludeLayerTest, AnIncludeUpAndAFolderInNoLayerAreNamed) {
    const source_includes::ScratchTree tree("tirra-include-layer");
    tree.write("store/Store.h", "#pragma once\n");
    // Down, across the features, and within a folder: allowed.
    tree.write("top/MyTabBarController.cpp", "#include \"feed/Home.h\"\n#include \"shell/AppTabBar.h\"\n");
    tree.write("feed/Home.h", "#include \"details/Detail.h\"\n#include \"parts/FeedListParts.h\"\n");
    tree.write("details/Detail.h", "#include \"feed/Filters.h\"\n#include \"store/Store.h\"\n");
    tree.write("platform/ui/View.cpp", "#include \"platform/ui/View.h\"\n#include \"platform/Values.h\"\n");
    // Up: each one named, with the layers it crosses.
    tree.write("shell/TimeTexts.cpp", "#include \"core/Records.h\"\n#include \"top/MyTabBarController.h\"\n");
    tree.write("core/Records.cpp", "  #  include \"store/Store.h\"\n");
    tree.write("parts/FeedListParts.cpp", "#include \"feed/Home.h\"\n");
    // A new folder of sources must be placed; one of strings and pictures need not.
    tree.write("extras/Thing.cpp", "#include \"core/Records.h\"\n");
    tree.write("resources/en.lproj/InfoPlist.strings", "\"name\" = \"app\";\n");

    EXPECT_EQ(lines(layerFaults(tree.root())),
              "core/Records.cpp includes store/Store.h: core is beneath store\n"
              "extras: a folder of sources in no layer\n"
              "parts/FeedListParts.cpp includes feed/Home.h: parts is beneath feed\n"
              "shell/TimeTexts.cpp includes top/MyTabBarController.h: shell is beneath top\n");
}

// What under `src/store` draws: each include of the platform's drawing (platform/ui) from the
// store's folder. The store and its send path ask and tell in words (store/Questions.h,
// store/NetworkBanner.h); the shell draws the alerts and the banner.
std::vector<std::string> drawnInTheStore(const fs::path& src) {
    std::vector<std::string> faults;
    for (const auto& include : source_includes::read(src))
        if (include.fromFolder == "store" && include.path.starts_with("platform/ui/")) faults.push_back(include.why);
    std::sort(faults.begin(), faults.end());
    return faults;
}

TEST(IncludeLayerTest, NothingUnderTheStoreDraws) {
    const auto faults = drawnInTheStore(TIRRA_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

TEST(IncludeLayerTest, AnAlertOrALabelUnderTheStoreIsNamed) {
    const source_includes::ScratchTree tree("tirra-store-draws");
    tree.write("platform/ui/Label.h", "#pragma once\n");
    tree.write("store/Questions.cpp", "#include \"store/Questions.h\"\n#include \"platform/ui/AlertView.h\"\n");
    tree.write("store/Banner.cpp",
               "#include \"platform/Values.h\"\n#include \"core/InternationalControl.h\"\n"
               "#  include \"platform/ui/Label.h\"\n");
    // The shell draws: allowed.
    tree.write("shell/BannerView.cpp", "#include \"store/Banner.h\"\n#include \"platform/ui/Label.h\"\n");
    tree.write("core/Records.cpp", "#include \"platform/Values.h\"\n");

    EXPECT_EQ(lines(drawnInTheStore(tree.root())),
              "store/Banner.cpp includes platform/ui/Label.h\n"
              "store/Questions.cpp includes platform/ui/AlertView.h\n");
}

}  // namespace
