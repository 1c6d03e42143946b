/*
 * Checks the permissions that Paths::setHome leaves on a home folder, using real folders and
 * lstat. Each test builds a folder with loose permission bits, makes it the home and compares the
 * bits afterwards. A private folder is closed to everyone but its owner, while one shared like
 * /tmp keeps its bits. Folders made through the fixture are removed at teardown.
 */
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/AppTest.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PathsTest : public testing_support::AppTest {
protected:
    void TearDown() override {
        for (const auto& folder : made_) {
            std::error_code ec;
            // Owner access comes back first, since remove_all cannot empty a folder it may not
            // read or write.
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(folder, ec);
        }
        AppTest::TearDown();
    }
    fs::path folder(const std::string& prefix) {
        made_.push_back(makeTemporaryFolder(prefix));
        return made_.back();
    }
    // A missing path gives 0, so comparing with 0700 also proves that it exists. The mask keeps
    // the sticky bit, which 01777 needs.
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
    }
    // chmod sets the exact bits, because the umask trims those of a newly created file.
    static void writeWithMode(const fs::path& path, unsigned bits) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        ::chmod(path.c_str(), bits);
    }
    std::vector<fs::path> made_;
};

TEST_F(PathsTest, TheHomeAndWhatItHoldsAreTheUsersAlone) {
    const fs::path home = folder("tirra-private");
    // What an earlier run or another tool left, readable by all.
    writeWithMode(home / "Documents/tirra.db", 0644);
    writeWithMode(home / "Media/PhotoLibrary/a.jpg", 0666);
    ::chmod((home / "Media").c_str(), 0755);
    ::chmod(home.c_str(), 0755);
    Paths::setHome(home);
    // Nothing above creates Library/Caches, so setHome has to.
    for (const auto& path : {home, home / "Media", home / "Documents", home / "Library/Caches"})
        EXPECT_EQ(mode(path), 0700u) << path;
    EXPECT_EQ(mode(home / "Documents/tirra.db"), 0600u);
    EXPECT_EQ(mode(home / "Media/PhotoLibrary/a.jpg"), 0600u);

    // What the app writes from now on is private from the start.
    ASSERT_TRUE(writeFileAtomically(home / "Documents/reply.json", "{}"));
    // A plain stream asks for 0666, so 0600 here needs a umask such as 077.
    std::ofstream(home / "Documents/Downloads.bin") << "y";
    fs::create_directories(home / "Documents/Downloads/inner");
    EXPECT_EQ(mode(home / "Documents/reply.json"), 0600u);
    EXPECT_EQ(mode(home / "Documents/Downloads.bin"), 0600u);
    EXPECT_EQ(mode(home / "Documents/Downloads/inner"), 0700u);
}

TEST_F(PathsTest, AHomeInASharedFolderLeavesTheFolderAsItIs) {
    const fs::path shared = folder("tirra-shared");
    writeWithMode(shared / "someone-elses.txt", 0644);
    ::chmod(shared.c_str(), 01777);
    Paths::setHome(shared);
    EXPECT_EQ(mode(shared), 01777u);
    EXPECT_EQ(mode(shared / "someone-elses.txt"), 0644u);
    Paths::setHome(home_);
}

}  // namespace
