#include "platform/Modules.h"

#include "platform/Log.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

Opened openLibrary(const std::string& soname) {
    Opened opened;
    opened.handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!opened.handle) {
        const char* error = dlerror();
        opened.why = error ? error : soname + " cannot be loaded";
        log("%s", opened.why.c_str());
    }
    return opened;
}

// Opened once a name (by `open`) and kept; the symbol's address, or null with `why`
// (naming it `kind name`).
void* symbolOf(const char* kind, const std::string& name, Opened (*open)(const std::string&), const char* symbol,
               std::string* why) {
    static std::mutex mutex;
    static std::map<std::string, Opened> opened;
    std::lock_guard lock(mutex);
    const std::string key = kind + name;
    auto found = opened.find(key);
    if (found == opened.end()) found = opened.emplace(key, open(name)).first;
    if (!found->second.handle) {
        if (why) *why = found->second.why;
        return nullptr;
    }
    void* address = dlsym(found->second.handle, symbol);
    if (!address && why) *why = kind + name + " has no " + symbol;
    return address;
}

// The calls into modules under way, and whether the exit has begun.
struct ModuleCalls {
    std::mutex mutex;
    std::condition_variable ended;
    unsigned underWay = 0;
    bool exiting = false;
};

ModuleCalls& moduleCalls() {
    // Never destroyed: calls may come until the very end.
    static auto* calls = new ModuleCalls;
    return *calls;
}

// The exit destroys the thread-local objects of the thread that calls it before any static
// object and before any function given to atexit runs, whatever library made them and
// whenever: the only moment that comes before all the modules' libraries' own static objects
// (poppler makes some on first use, long after it was loaded). So this one, made on the main
// thread while the program starts, ends the calls into modules there.
struct ModuleCallsEndAtExit {
    bool armed = false;
    ~ModuleCallsEndAtExit() {
        if (!armed) return;
        ModuleCalls& calls = moduleCalls();
        std::unique_lock lock(calls.mutex);
        calls.exiting = true;
        calls.ended.wait(lock, [&] { return calls.underWay == 0; });
    }
};
thread_local ModuleCallsEndAtExit moduleCallsEndAtExit;

// Static objects are made on the main thread, before main.
[[maybe_unused]] const bool moduleCallsArmed = (moduleCallsEndAtExit.armed = true);

}  // namespace

ModuleCall::ModuleCall() {
    ModuleCalls& calls = moduleCalls();
    std::lock_guard lock(calls.mutex);
    entered_ = !calls.exiting;
    if (entered_) ++calls.underWay;
}

ModuleCall::~ModuleCall() {
    if (!entered_) return;
    ModuleCalls& calls = moduleCalls();
    std::lock_guard lock(calls.mutex);
    if (--calls.underWay == 0) calls.ended.notify_all();
}

void* moduleSymbol(const std::string& name, const char* symbol, std::string* why) {
    return symbolOf("module ", name, openModule, symbol, why);
}

void* librarySymbol(const std::string& soname, const char* symbol, std::string* why) {
    return symbolOf("", soname, openLibrary, symbol, why);
}

void* requiredLibrarySymbol(const std::string& soname, const char* symbol) {
    std::string why;
    void* address = librarySymbol(soname, symbol, &why);
    if (!address) {
        std::fprintf(stderr, "tirra: %s\n", why.c_str());
        std::abort();
    }
    return address;
}

}  // namespace platform
