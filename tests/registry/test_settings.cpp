// Per-client settings: priority, interp, active and alias, with their reports.
#include "support/patch_fixture.h"

namespace {

using lines = std::vector<std::string>;

// Starts each test with three clients, freq, osc::freq and osc::gain, already registered and with
// the start-up output thrown away. The two that end in freq show whether a setting goes by the
// full path or just by the last name.
class settings : public patch_fixture {
protected:
    t_object* s = nullptr;
    void SetUp() override {
        patch_fixture::SetUp();
        s = make("vexilstorage", "presets");
        make("vexil", "", "freq");
        t_object* osc = subpatcher("osc");
        make("vexil", "", "freq", osc);
        make("vexil", "", "gain", osc);
        idle();
        take_dump();
    }
    // Hides the fixture's own ask() and, unlike it, does not run the host: a reply must come out
    // while the message is handled, or the answer is empty.
    lines ask(const char* msg) {
        take_dump();
        send(s, msg);
        return take_dump();
    }
};

TEST_F(settings, interp_modes_and_arguments) {
    // The rows run in order on one client and build on each other. After "pow 2.5", a bad exponent
    // of -3 gives 1.0 and not the earlier 2.5. "table 0.2" keeps curve, which the row above it
    // set, because a number is no table name. The unknown mode spline becomes linear, and after
    // that curve is forgotten, so 9 reports an empty name. Moving a row can change what the next
    // one should report.
    struct { const char* msg; const char* report; } cases[] = {
        {"interp freq pow", "interp freq pow 1.0"},
        {"interp freq pow 2.5", "interp freq pow 2.5"},
        {"interp freq pow -3", "interp freq pow 1.0"},
        {"interp freq 4", "interp freq pow 1.0"},
        {"interp freq thresh", "interp freq thresh 0.5"},
        {"interp freq table curve", "interp freq table curve"},
        {"interp freq table 0.2", "interp freq table curve"},
        {"interp freq spline", "interp freq linear"},
        {"interp freq 9", "interp freq table \"\""},  // no table name given: none
        {"interp freq off", "interp freq off"},
    };
    for (auto& c : cases) {
        send(s, c.msg);
        EXPECT_EQ(ask("getinterp freq"), lines{c.report}) << c.msg;
    }
}

TEST_F(settings, interp_leaves_nodes_alone) {
    send(s, "interp osc pow");
    // The message is ignored without an error reply here: the node still reports linear.
    EXPECT_EQ(ask("getinterp osc"), lines{"interp osc linear"});
}

TEST_F(settings, active_on_a_node_switches_everything_below) {
    send(s, "active osc 0");
    EXPECT_EQ(ask("getactive osc::freq"), lines{"active osc::freq 0"});
    EXPECT_EQ(ask("getactive osc::gain"), lines{"active osc::gain 0"});
    // The client at the top shares its last name with osc::freq but lies outside the node, so it
    // stays active.
    EXPECT_EQ(ask("getactive freq"), lines{"active freq 1"});
}

TEST_F(settings, alias_addresses_a_client) {
    send(s, "alias osc::freq f");
    send(s, "priority f 3");
    // A report repeats the name it was asked with: f comes back as f, and the full path as the
    // full path, though both read the same priority of 3.
    EXPECT_EQ(ask("getpriority f"), lines{"priority f 3"});
    EXPECT_EQ(ask("getpriority osc::freq"), lines{"priority osc::freq 3"});
    EXPECT_EQ(ask("getalias osc::freq"), lines{"alias osc::freq f"});
    EXPECT_EQ(ask("resolvealias f"), lines{"resolvealias f osc::freq"});
    EXPECT_EQ(ask("resolvealias nope"), lines{"resolvealias nope \"\""});
}

TEST_F(settings, alias_errors) {
    send(s, "alias osc::freq f:1");
    send(s, "alias osc::freq f");
    send(s, "alias osc::gain f");
    // Three messages, two errors: the first is refused for its colon, even a single one, the
    // second is accepted, and the third fails because f now belongs to osc::freq.
    EXPECT_EQ(take_console(), (lines{"error: alias cannot contain separator ('::')", "error: alias must be unique"}));
    send(s, "alias osc::freq");  // no alias: removed
    EXPECT_EQ(ask("resolvealias f"), lines{"resolvealias f \"\""});
}

TEST_F(settings, names_that_address_nothing_change_nothing) {
    // These cover an unknown name, a number in the place of a name, no arguments, and an alias
    // nobody has set. Only silence on the dump outlet is checked.
    for (const char* msg : {"priority nothing 3", "getpriority nothing", "interp 3 pow", "active", "getalias f"})
        EXPECT_TRUE(ask(msg).empty()) << msg;
}

// Separate from settings because that SetUp runs idle() and so finishes the start-up, while these
// tests must send messages before it.
class loading_aliases : public patch_fixture {};

TEST_F(loading_aliases, reconciled_at_start_up) {
    t_object* s = make("vexilstorage", "presets");
    make("vexil", "", "freq");
    // Sent before the first idle(), when the clients are not yet registered. Afterwards freq keeps
    // a1, the first of its two aliases, a2 resolves to nothing, and g is dropped because no client
    // ghost turned up.
    send(s, "alias freq a1");
    send(s, "alias freq a2");
    send(s, "alias ghost g");
    idle();
    take_dump();
    send(s, "getalias freq");
    send(s, "resolvealias a2");
    send(s, "resolvealias g");
    EXPECT_EQ(take_dump(), (lines{"alias freq a1", "resolvealias a2 \"\"", "resolvealias g \"\""}));
}

TEST_F(loading_aliases, a_setting_sent_while_loading_applies_after_start_up) {
    t_object* s = make("vexilstorage", "presets");
    make("vexil", "", "freq");
    send(s, "priority freq 5");
    idle();
    take_dump();
    send(s, "getpriority freq");
    EXPECT_EQ(take_dump(), lines{"priority freq 5"});
}

TEST_F(loading_aliases, client_defaults_apply_on_first_registration) {
    t_object* s = make("vexilstorage", "presets");
    // The defaults are attributes of the client's own box, not messages to the storage object. The
    // exponent is given as the long 2 and reported as the float 2.0.
    make("vexil", "@default_active 0 @default_priority 4 @default_interp pow 2", "freq");
    idle();
    take_dump();
    send(s, "getactive freq");
    send(s, "getpriority freq");
    send(s, "getinterp freq");
    EXPECT_EQ(take_dump(), (lines{"active freq 0", "priority freq 4", "interp freq pow 2.0"}));
}

}  // namespace
