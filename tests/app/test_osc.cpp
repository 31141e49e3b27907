// OSC's pieces that need no network: who may send, and what an address asks for.
#include <arpa/inet.h>

#include <cmath>
#include <cstring>

#include "app_fixture.h"
#include "osc/address_space.h"
#include "osc/packet.h"
#include "osc/peers.h"

namespace {

// Checks three parts of OSC from tables and fixed values: lists of allowed networks against peer
// addresses, wide numbers brought into the host's range, and messages translated into script
// statements. Peers are built as socket addresses, IPv6 when the text holds a colon and IPv4
// otherwise. Only the translation needs a loaded document, because where a box path ends and a
// selector begins depends on the boxes that exist.
sockaddr_storage peer_at(const char* address) {
    sockaddr_storage s{};
    if (std::strchr(address, ':')) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(s);
        v6.sin6_family = AF_INET6;
        inet_pton(AF_INET6, address, &v6.sin6_addr);
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(s);
        v4.sin_family = AF_INET;
        inet_pton(AF_INET, address, &v4.sin_addr);
    }
    return s;
}

// An empty allowed list stands for no list given, which lets in the loopback alone.
struct peer_case {
    std::vector<const char*> allowed;
    const char* peer;
    bool allows;
};

TEST(osc_peers, the_loopback_without_a_list_and_exactly_the_list_with_one) {
    const peer_case cases[] = {
        {{}, "127.0.0.1", true},
        {{}, "127.9.9.9", true},
        {{}, "::1", true},
        {{}, "::ffff:127.0.0.1", true},
        {{}, "192.168.1.5", false},
        {{}, "fe80::1", false},
        {{"192.168.1.0/24"}, "192.168.1.77", true},
        {{"192.168.1.0/24"}, "192.168.2.1", false},
        {{"192.168.1.0/24"}, "::ffff:192.168.1.9", true},
        {{"192.168.1.0/24"}, "127.0.0.1", false},
        {{"192.168.1.0/24", "127.0.0.1"}, "127.0.0.1", true},
        {{"10.0.0.1"}, "10.0.0.1", true},
        {{"10.0.0.1"}, "10.0.0.2", false},
        {{"10.128.0.0/9"}, "10.200.1.1", true},
        {{"10.128.0.0/9"}, "10.100.1.1", false},
        {{"0.0.0.0/0"}, "8.8.8.8", true},
        {{"0.0.0.0/0"}, "2001:db8::1", false},
        {{"2001:db8::/32"}, "2001:db8:1::5", true},
        {{"2001:db8::/32"}, "2001:db9::5", false},
        {{"2001:db8::/32"}, "192.168.1.1", false},
    };
    for (const peer_case& c : cases) {
        std::vector<osc_network> nets;
        for (const char* text : c.allowed) {
            osc_network net;
            std::string why;
            ASSERT_TRUE(osc_network_parse(text, &net, &why)) << text << ": " << why;
            nets.push_back(net);
        }
        EXPECT_EQ(osc_peers(nets).allows(peer_at(c.peer)), c.allows) << c.peer;
    }
    // The prefix has to be a whole number within the address length, at most 32 for IPv4 and 128
    // for IPv6, with nothing after it; a slash without a number is refused too.
    for (const char* bad : {"", "nowhere", "10.0.0.1/", "10.0.0.1/33", "10.0.0.1/-1", "10.0.0.1/8x", "::1/129", "1.2.3"}) {
        osc_network net;
        std::string why;
        EXPECT_FALSE(osc_network_parse(bad, &net, &why)) << bad;
        EXPECT_TRUE(why.starts_with("--osc-allow: not")) << why;
    }
}

TEST(osc_numbers, doubles_and_int64_come_into_the_hosts_range) {
    // A finite double too big for a float becomes the largest float of its sign and not infinity.
    // Real infinities and NaN stay what they are.
    EXPECT_EQ(osc_float_of(1e300), 3.4028234663852886e+38f);
    EXPECT_EQ(osc_float_of(-1e300), -3.4028234663852886e+38f);
    EXPECT_EQ(osc_float_of(0.5), 0.5f);
    EXPECT_TRUE(std::isinf(osc_float_of(HUGE_VAL)));
    EXPECT_TRUE(std::isnan(osc_float_of(NAN)));
    EXPECT_EQ(osc_long_of(1LL << 40), 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus applies.
    EXPECT_EQ(osc_long_of(-(1LL << 40)), -2147483647 - 1);
    EXPECT_EQ(osc_long_of(-5), -5);
}

class osc_addresses : public app_fixture {};

// The table passes only integers made here, always 3, which is the 3 at the end of the expected
// statements.
osc_arg long_arg(int v) {
    osc_arg a;
    a.kind = osc_arg::long_arg;
    a.l = v;
    return a;
}

TEST_F(osc_addresses, an_address_names_the_longest_box_path_and_a_selector_after_it) {
    load(R"({"patcher": {"boxes": [
        {"class": "numbox", "varname": "n"},
        {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
            {"class": "vexil", "varname": "gain", "value": [0.5]},
            {"class": "patcher", "varname": "recall", "patcher": {"boxes": []}}]}}]}})");
    struct address_case {
        const char* address;
        std::size_t args;
        osc_action::kind_t kind;
        const char* words;  // the statement, or the refusal
    };
    // Without arguments a box or an attribute is queried; with one, a box is set. One word left
    // over after the longest box path is a selector, so /osc/gain/int sends int to osc::gain,
    // while two words left over name no box. The patcher called recall shows that a box wins over
    // a selector of the same name. Translation does not ask whether the box takes a value:
    // /osc/recall becomes a :set all the same.
    const address_case cases[] = {
        {"/n", 1, osc_action::statement, ":set n 3"},
        {"/n", 0, osc_action::query, ""},
        {"/osc/gain", 1, osc_action::statement, ":set osc::gain 3"},
        {"/osc/gain/int", 1, osc_action::statement, "osc::gain int 3"},
        {"/osc/recall", 1, osc_action::statement, ":set osc::recall 3"},
        {"/osc/recall/bang", 0, osc_action::statement, "osc::recall bang"},
        {"/osc/gain/fade_to", 1, osc_action::statement, ":fade osc::gain 3"},
        {"/osc/gain/name", 0, osc_action::query, ""},
        {"/zev/undo", 0, osc_action::statement, ":undo"},
        {"/zev/subscribe", 1, osc_action::subscribe, ""},
        {"/zev/unsubscribe", 0, osc_action::unsubscribe, ""},
        {"/nothing", 1, osc_action::statement, "no box at /nothing"},
        {"/osc/gain/a/b", 0, osc_action::statement, "no box at /osc/gain/a/b"},
        {"/osc//gain", 0, osc_action::statement, "not an address: /osc//gain"},
        {"/", 0, osc_action::statement, "not an address: /"},
        {"osc/gain", 0, osc_action::statement, "not an address: osc/gain"},
        {"/zev/frob", 0, osc_action::statement, "no such message: /zev/frob"},
    };
    for (const address_case& c : cases) {
        osc_message m;
        m.address = c.address;
        for (std::size_t i = 0; i < c.args; ++i) m.args.push_back(long_arg(3));
        osc_action a;
        std::string why;
        bool taken = osc_translate(top, m, 1, &a, &why);
        // One column serves both outcomes: the statement turned back into text when the message
        // was taken, else the reason for the refusal.
        std::string said = taken ? atoms_to_text(static_cast<long>(a.words.words.size()), a.words.words.data()) : why;
        EXPECT_EQ(said, c.words) << c.address;
        // A refused message has no kind to compare, so the kind in those rows of the table is only
        // a filler.
        if (taken) {
            EXPECT_EQ(a.kind, c.kind) << c.address;
        }
    }
    EXPECT_EQ(osc_path_of("/osc/gain"), "osc::gain");
    EXPECT_EQ(osc_address_of("osc::gain"), "/osc/gain");
}

}  // namespace
