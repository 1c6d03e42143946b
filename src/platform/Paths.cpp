#include "platform/Paths.h"
#include <cerrno>
#include <map>
#include <sys/file.h>
#include <fcntl.h>

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {
std::mutex pathsMutex;
fs::path& homeSlot() {
    static fs::path home;
    return home;
}

fs::path defaultHome() {
    if (const char* env = std::getenv("TIRRA_HOME"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "tirra";
    const char* user = std::getenv("HOME");
    return fs::path(user && *user ? user : "/tmp") / ".local/share/tirra";
}

// The home holds the account (its password included), cached replies, downloads and
// pictures: like a keyring or a browser profile it is the user's alone. Whatever the
// process writes from here on is made with no rights for group and others (folders 0700,
// files 0600), and what an earlier run or another tool left in the home loses those
// rights now. Only what the user owns is changed, never a link, and a home that is a shared
// folder (sticky, as /tmp is) or someone else's is left as it is.
void makePrivate(const fs::path& home) {
    ::umask(077);
    constexpr auto shared = fs::perms::group_all | fs::perms::others_all;
    std::error_code ec;
    auto ours = [](const fs::path& path, struct stat& info) {
        return ::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && !(info.st_mode & S_ISVTX) &&
               info.st_uid == ::geteuid();
    };
    auto strip = [&](const fs::path& path) {
        struct stat info {};
        std::error_code ignored;
        if (ours(path, info) && (info.st_mode & 077) != 0)
            fs::permissions(path, shared, fs::perm_options::remove, ignored);
    };
    struct stat info {};
    if (!ours(home, info)) return;
    strip(home);
    for (auto it = fs::recursive_directory_iterator(home, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        strip(it->path());
}

void makeFolders(const fs::path& home) {
    std::error_code ec;
    fs::create_directories(home, ec);
    makePrivate(home);
    for (auto sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        fs::create_directories(home / sub, ec);
}

fs::path executableFolder() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}
}  // namespace

fs::path Paths::home() {
    std::lock_guard lock(pathsMutex);
    if (homeSlot().empty()) {
        homeSlot() = defaultHome();
        makeFolders(homeSlot());
    }
    return homeSlot();
}

void Paths::setHome(const fs::path& home) {
    std::lock_guard lock(pathsMutex);
    homeSlot() = home;
    makeFolders(home);
}

bool Paths::lockHome() {
    static std::mutex locking;
    static std::map<std::string, int> held;
    const fs::path path = home() / ".lock";
    std::lock_guard guard(locking);
    if (held.count(path.string())) return true;
    // Kept open for the rest of the process: the lock goes with the descriptor.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // a home that takes no file cannot be shared either way
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return !taken;
    }
    held[path.string()] = fd;
    return true;
}

fs::path Paths::documentsDirectory() { return home() / "Documents"; }
fs::path Paths::cachesDirectory() { return home() / "Library/Caches"; }
fs::path Paths::preferencesDirectory() { return home() / "Library/Preferences"; }
fs::path Paths::temporaryDirectory() { return home() / "tmp"; }

fs::path Paths::resourcesDirectory() {
    if (const char* env = std::getenv("TIRRA_RESOURCES"); env && *env) return env;
    // Looked for once: the program does not move while it runs, and every localized text
    // and named picture asks for this folder.
    static const fs::path beside = [] {
        std::error_code ec;
        auto folder = executableFolder() / "resources";
        return fs::is_directory(folder, ec) ? folder : fs::path();
    }();
    if (!beside.empty()) return beside;
#ifdef TIRRA_SOURCE_RESOURCES
    return TIRRA_SOURCE_RESOURCES;
#else
    return "resources";
#endif
}

fs::path Paths::resourcePath(const std::string& name, const std::string& type) {
    std::string file = type.empty() ? name : name + "." + type;
    if (file.empty() || file.find("..") != std::string::npos) return {};
    std::error_code ec;
    auto root = resourcesDirectory();
    for (auto candidate : {root / file, root / "images" / file}) {
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

}  // namespace platform
