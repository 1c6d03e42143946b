/*
 * Checks how a network state is worked out at three levels: from a hand-made list of interfaces,
 * from the machine itself, and through an override that current() answers with in place of the
 * machine. The list cases need no real network, so they can state every flag exactly, while the
 * machine cases assert only what holds on whatever host runs them. The override and the
 * environment variable outlive a single call, so the fixture clears both after each test.
 */
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

class ReachabilityTest : public ::testing::Test {
protected:
    // gtest runs this even when an assertion has failed, so a forced state cannot leak into the
    // next test of the same process.
    void TearDown() override {
        Reachability::setOverride(std::nullopt);
        unsetenv("TIRRA_OFFLINE");
    }
};

TEST_F(ReachabilityTest, OverrideReplacesTheMachineReadingUntilCleared) {
    Reachability::setOverride(ReachabilityState::viaCellular());
    ReachabilityState state = Reachability::current();
    EXPECT_TRUE(state.readable);
    EXPECT_TRUE(state.reachable);
    EXPECT_TRUE(state.cellular);
    EXPECT_FALSE(state.wifi);

    Reachability::setOverride(ReachabilityState::unreadable());
    EXPECT_FALSE(Reachability::current().readable);

    Reachability::setOverride(std::nullopt);
    // What the host really has is unknown here, so the two readings are compared with each other
    // and not with fixed values.
    ReachabilityState machine = Reachability::readSystem();
    ReachabilityState current = Reachability::current();
    EXPECT_EQ(current.reachable, machine.reachable);
    EXPECT_EQ(current.wifi, machine.wifi);
}

TEST_F(ReachabilityTest, MachineReadingIsConsistent) {
    ReachabilityState state = Reachability::readSystem();
    EXPECT_TRUE(state.readable);
    EXPECT_FALSE(state.connectionRequired);
    // WiFi or cellular only ever come with a usable connection.
    if (state.wifi || state.cellular) {
        EXPECT_TRUE(state.reachable);
    }
}

// A desktop's wired link is no mobile network: what the lessons ask about before playing
// over one ("未使用WIFI") is for a cellular link alone.
TEST_F(ReachabilityTest, AnyLocalLinkCountsAsWifiAndOnlyMobileBroadbandAsCellular) {
    auto link = [](std::string name, bool mobile = false) {
        NetworkInterface facts;
        facts.name = std::move(name);
        // The internet flag keeps its default, which has to count as having an address for the
        // plain wired cases to come out reachable.
        facts.up = facts.running = true;
        facts.mobileBroadband = mobile;
        return facts;
    };
    NetworkInterface loopback = link("lo");
    loopback.loopback = true;
    NetworkInterface cableOut = link("eth1");
    cableOut.running = false;  // up, but no carrier
    NetworkInterface noAddress = link("eth2");
    noAddress.internet = false;  // the link-layer entry getifaddrs also lists
    struct Case {
        const char* what;
        std::vector<NetworkInterface> interfaces;
        bool reachable, wifi, cellular;
    } cases[] = {
        {"wired only", {loopback, link("eth0")}, true, true, false},
        {"wired, named by its slot", {link("enp3s0")}, true, true, false},
        {"wireless", {link("wlan0")}, true, true, false},
        {"a modem only", {loopback, link("wwan0", true)}, true, false, true},
        {"a modem and a cable", {link("wwan0", true), link("eth0")}, true, true, true},
        {"loopback only", {loopback}, false, false, false},
        {"a cable without carrier", {loopback, cableOut}, false, false, false},
        {"an interface without an address", {noAddress}, false, false, false},
    };
    // Each usable interface adds its own flag: a modem and a cable together give both wifi and
    // cellular, while a loopback, a link without carrier or one without an address adds nothing.
    for (const auto& c : cases) {
        const ReachabilityState state = Reachability::fromInterfaces(c.interfaces);
        EXPECT_TRUE(state.readable) << c.what;
        EXPECT_EQ(state.reachable, c.reachable) << c.what;
        EXPECT_EQ(state.wifi, c.wifi) << c.what;
        EXPECT_EQ(state.cellular, c.cellular) << c.what;
    }
}

TEST_F(ReachabilityTest, OfflineEnvironmentForcesTheMachineReadingOffline) {
    // The last argument replaces a value already in the environment. Being forced offline is still
    // a successful reading, so readable stays true.
    setenv("TIRRA_OFFLINE", "1", 1);
    ReachabilityState state = Reachability::readSystem();
    EXPECT_TRUE(state.readable);
    EXPECT_FALSE(state.reachable);
    EXPECT_FALSE(state.wifi);
}

}  // namespace
