#pragma once

// Shared libraries of our own that the app opens when it first needs them (dlopen), so that
// the heavy libraries they use are not loaded before the app's first frame. A module
// "name" is the file libname.so, looked for beside the program, in the lib folder beside
// the program's folder (../lib), and in the lib folder of the build that made the program
// (the test and benchmark programs sit deeper in the build tree).

#include <string>

namespace platform {

// The address of `symbol` in module `name`, opened on the first call and kept open; null
// when it can't be found or opened, with `why` (when given) saying so. Logged once a module.
void* moduleSymbol(const std::string& name, const char* symbol, std::string* why = nullptr);

// The same for a library of the system, by its soname (as its package installs it): for
// the libraries the app reaches through a table of the calls it makes, so that they and
// what they pull in load with their first use and not with the program.
void* librarySymbol(const std::string& soname, const char* symbol, std::string* why = nullptr);

// The same for a library the app cannot work without: when it cannot be loaded the program
// stops there, saying why, as it would have stopped at its start had it linked the library.
void* requiredLibrarySymbol(const std::string& soname, const char* symbol);

// One call into a module, held for as long as it runs, on any thread. Workers are never
// joined: one may still be reading or drawing with a module's libraries when main returns,
// and the exit then destroys those libraries' static objects under it (poppler's global
// settings, for one). So the exit, before it destroys any static object, waits for the
// calls under way and refuses those that come after. A refused call (false) must not reach
// the module: the caller gives up, and leaves what it holds of the module to the ending
// process rather than destroy it.
class ModuleCall {
public:
    ModuleCall();
    ~ModuleCall();
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;
    explicit operator bool() const { return entered_; }

private:
    bool entered_;
};

}  // namespace platform

// Defines the C function `name` of the system library `soname` (its header included
// before): the first call loads the library and looks the function up, every call goes
// on to it. For libraries whose calls stand in many places and that the start does not
// need (sound files, OpenAL, AMR, archives): the app does not link them, so they and what
// they pull in load with their first use.
#define TIRRA_CALL_ON_FIRST_USE(soname, ret, name, params, args)                                              \
    extern "C" ret name params {                                                                              \
        static const auto call = reinterpret_cast<decltype(&::name)>(::platform::requiredLibrarySymbol(soname, #name)); \
        return call args;                                                                                     \
    }
