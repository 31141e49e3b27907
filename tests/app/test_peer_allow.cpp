// Which peers a network surface takes: loopback always, else only what the list names.
#include <gtest/gtest.h>

#include "peer_allow.h"

namespace {

// Adds entries to an allow list and asks it about peers given as text. An IPv4 address in IPv6
// form is matched by its IPv4 part, and a text that is no address is refused without an error.
TEST(peer_allow, addresses_and_prefixes) {
    zev_peer_allow allow;
    std::string error;
    for (const char* entry : {"192.168.1.0/24", "10.0.0.7", "2001:db8::/32"}) ASSERT_TRUE(allow.add(entry, &error)) << error;
    const std::pair<const char*, bool> peers[] = {
        {"127.0.0.1", true},       {"127.9.9.9", true},    {"::1", true},          {"192.168.1.200", true},
        {"::ffff:192.168.1.3", true}, {"192.168.2.1", false}, {"10.0.0.7", true},     {"10.0.0.8", false},
        {"2001:db8:1::5", true},   {"2001:db9::1", false}, {"not an address", false}, {"", false},
    };
    for (const auto& [peer, taken] : peers) EXPECT_EQ(allow.allows(peer), taken) << peer;
}

TEST(peer_allow, bad_entries_leave_the_list_alone) {
    zev_peer_allow allow;
    std::string error;
    // Host names are not looked up, and an IPv4 entry needs all four parts even when its prefix
    // covers only the first.
    for (const char* entry : {"", "10.0.0.1/33", "10.0.0.1/", "10.0.0.1/x", "::1/129", "host.example", "10.0.0/8"}) {
        EXPECT_FALSE(allow.add(entry, &error)) << entry;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(allow.empty());
    EXPECT_TRUE(allow.allows("127.0.0.1"));
    EXPECT_FALSE(allow.allows("10.0.0.1"));
    // A prefix of 0 takes every IPv4 address, but it does not reach over to IPv6.
    ASSERT_TRUE(allow.add("0.0.0.0/0", &error));
    EXPECT_TRUE(allow.allows("203.0.113.9"));
    EXPECT_FALSE(allow.allows("2001:db8::1"));
}

}  // namespace
