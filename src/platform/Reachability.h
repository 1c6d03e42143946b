#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whether this machine can reach a network now, read locally and synchronously (no
// traffic): an interface other than loopback is up and running with an address. `wifi` is
// the handset's "not on the mobile network": a local link, wireless or wired (a desktop's
// Ethernet is no metered connection); cellular when a mobile broadband one is up ("wwan...",
// or what the kernel types so).
//
// Tests and the demo replace the reading with setOverride; TIRRA_OFFLINE=1 in the
// environment makes the machine reading report offline.
struct ReachabilityState {
    bool readable = true;            // false: the state could not be read
    bool reachable = false;          // some connection is usable
    bool connectionRequired = false; // a connection must be set up first (never on Linux)
    bool wifi = false;
    bool cellular = false;

    static ReachabilityState offline() { return {}; }
    static ReachabilityState viaWifi() { return {true, true, false, true, false}; }
    static ReachabilityState viaCellular() { return {true, true, false, false, true}; }
    static ReachabilityState unreadable() { return {false, false, false, false, false}; }
};

// What the machine says of one of its network interfaces, for one address it holds.
struct NetworkInterface {
    std::string name;
    bool internet = true;  // the address is IPv4 or IPv6
    bool loopback = false;
    bool up = false, running = false;
    bool mobileBroadband = false;  // a cellular modem (the kernel's "wwan" device type)
};

class Reachability {
public:
    // The override when one is set, otherwise the machine's reading.
    static ReachabilityState current();
    static ReachabilityState readSystem();
    // The state those interfaces give: reachable through any that is up and running but
    // loopback; cellular through a mobile broadband one, the local network through any other.
    static ReachabilityState fromInterfaces(const std::vector<NetworkInterface>& interfaces);
    // nullopt returns to the machine's reading. Thread-safe.
    static void setOverride(std::optional<ReachabilityState> state);
};

}  // namespace platform
