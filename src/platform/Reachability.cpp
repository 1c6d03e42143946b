/*
 * Answers whether a network is usable from an override or from the system's interface list. The
 * system path gathers facts for each address into plain records, then hands them to a separate
 * function that judges them without touching the system. The override comes first, ahead of even
 * the offline environment variable.
 */
#include "platform/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

namespace platform {

namespace {

std::mutex overrideMutex;
// Empty means the machine is read; guarded by overrideMutex.
std::optional<ReachabilityState> overrideState;

bool forcedOffline() {
    const char* value = std::getenv("TIRRA_OFFLINE");
    return value && std::strcmp(value, "1") == 0;
}

// A cellular modem: named so by its driver, or typed so by the kernel (DEVTYPE=wwan).
bool isMobileBroadband(const std::string& name) {
    if (name.rfind("wwan", 0) == 0) return true;
    // The name becomes part of a path under /sys/class/net, so one that could lead out of that
    // folder is refused.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
    std::ifstream uevent("/sys/class/net/" + name + "/uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line == "DEVTYPE=wwan") return true;
    return false;
}

}  // namespace

ReachabilityState Reachability::current() {
    {
        std::lock_guard lock(overrideMutex);
        if (overrideState) return *overrideState;
    }
    return readSystem();
}

ReachabilityState Reachability::readSystem() {
    if (forcedOffline()) return ReachabilityState::offline();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return ReachabilityState::unreadable();
    std::vector<NetworkInterface> interfaces;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs can list an interface without an address, and the family below is read
        // through that pointer.
        if (!entry->ifa_addr || !entry->ifa_name) continue;
        NetworkInterface facts;
        facts.name = entry->ifa_name;
        const int family = entry->ifa_addr->sa_family;
        facts.internet = family == AF_INET || family == AF_INET6;
        const unsigned flags = entry->ifa_flags;
        facts.loopback = (flags & IFF_LOOPBACK) != 0;
        facts.up = (flags & IFF_UP) != 0;
        facts.running = (flags & IFF_RUNNING) != 0;
        // The modem check may open a file, so it comes last and runs just for entries that can
        // count towards the result.
        facts.mobileBroadband =
            facts.internet && !facts.loopback && facts.up && facts.running && isMobileBroadband(facts.name);
        interfaces.push_back(std::move(facts));
    }
    // The names were copied into strings, so the records outlive the list.
    freeifaddrs(list);
    return fromInterfaces(interfaces);
}

// An interface can appear once per address; repeats only set the same flags again. With Ethernet
// and a modem both running, wifi and cellular are both true; an empty list gives the offline
// state.
ReachabilityState Reachability::fromInterfaces(const std::vector<NetworkInterface>& interfaces) {
    ReachabilityState state;
    for (const auto& facts : interfaces) {
        if (!facts.internet || facts.loopback || !facts.up || !facts.running) continue;
        state.reachable = true;
        if (facts.mobileBroadband) state.cellular = true;
        else state.wifi = true;
    }
    return state;
}

void Reachability::setOverride(std::optional<ReachabilityState> state) {
    std::lock_guard lock(overrideMutex);
    overrideState = state;
}

}  // namespace platform
