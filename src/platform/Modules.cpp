#include "platform/Modules.h"

#include "platform/Log.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

struct Opened {
    void* handle = nullptr;
    std::string why;  // when it could not be opened
};

std::vector<fs::path> moduleFolders() {
    std::vector<fs::path> folders;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        folders.push_back(program.parent_path());
        folders.push_back(program.parent_path().parent_path() / "lib");
    }
#ifdef TIRRA_BUILD_MODULE_DIR
    folders.emplace_back(TIRRA_BUILD_MODULE_DIR);
#endif
    return folders;
}

Opened openModule(const std::string& name) {
    Opened opened;
    const std::string file = "lib" + name + ".so";
    std::string tried;
    for (const fs::path& folder : moduleFolders()) {
        const fs::path path = folder / file;
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            tried += (tried.empty() ? "" : ", ") + folder.string();
            continue;
        }
        // Kept for the life of the process: the module's objects and threads may outlive
        // any one use.
        opened.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!opened.handle) {
            const char* error = dlerror();
            opened.why = "module " + path.string() + " does not load: " + (error ? error : "");
        }
        break;
    }
    if (!opened.handle && opened.why.empty()) opened.why = "module " + file + " not found in " + tried;
    if (!opened.handle) log("%s", opened.why.c_str());
    return opened;
}

}  // namespace

void* moduleSymbol(const std::string& name, const char* symbol, std::string* why) {
    static std::mutex mutex;
    static std::map<std::string, Opened> modules;
    std::lock_guard lock(mutex);
    auto found = modules.find(name);
    if (found == modules.end()) found = modules.emplace(name, openModule(name)).first;
    const Opened& opened = found->second;
    if (!opened.handle) {
        if (why) *why = opened.why;
        return nullptr;
    }
    void* address = dlsym(opened.handle, symbol);
    if (!address && why) *why = "module " + name + " has no " + symbol;
    return address;
}

}  // namespace platform
