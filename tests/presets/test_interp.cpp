// Interpolated recall by mode, nested storage clients, recallmulti.
#include "presets/presets_fixture.h"

#include <limits>

#include <zev/table.h>

namespace {

// Checks what a recall between slots sends to clients, for each interpolation mode, for
// recallmulti and for storages that are clients of another storage. The tests store end values in
// slots, recall a position between them and compare the values sent or the position reached.
// Values are compared mostly as printed text, so "3" and "3.0" differ: the first is a stored value
// passed on untouched, the second a computed one.
class interp : public presets_fixture {
protected:
    // Answers the values that msg sends to a, without the name. Output mode 1 is on only around
    // msg, so that the values reach the dump outlet. The dump is emptied first so that older
    // output is not counted, and lines of other clients are dropped by the "a " prefix.
    lines sent_to_a(const char* msg) {
        send(s, "outputmode 1");
        take_dump();
        send(s, msg);
        lines out;
        for (auto& l : take_dump())
            if (l.rfind("a ", 0) == 0) out.push_back(l.substr(2));
        send(s, "outputmode 0");
        return out;
    }
};

TEST_F(interp, modes) {
    // Each case stores v1 in slot 1 and v2 in slot 2. Linear at 0.25 gives 0 + 0.25 * 10 = 2.5,
    // and "float 1.25" means the same position. Lists are mixed item by item up to the shorter
    // length, and an item with a symbol on either side keeps the first slot's content. Thresh
    // switches to the second slot at the threshold itself, and ithresh at 0.49 already gives the
    // second. Pow 2 turns 0.5 into 0.25, hence 25.0.
    struct { const char* setup; const char* v1; const char* v2; const char* msg; lines sent; } cases[] = {
        {"interp a linear", "0", "10", "recall 1 2 0.25", {"2.5"}},
        {"interp a linear", "0", "10", "float 1.25", {"2.5"}},
        {"interp a linear", "1 2 3", "4 5", "recall 1 2 0.5", {"2.5 3.5"}},
        {"interp a linear", "x 1", "2 y", "recall 1 2 0.5", {"x 1.0"}},
        {"interp a thresh 0.5", "1", "2", "recall 1 2 0.49", {"1"}},
        {"interp a thresh 0.5", "1", "2", "recall 1 2 0.5", {"2"}},
        {"interp a ithresh 0.5", "1", "2", "recall 1 2 0.49", {"2"}},
        {"interp a pow 2", "0", "100", "recall 1 2 0.5", {"25.0"}},
        {"interp a exp 2", "0", "100", "recall 1 2 0.5", {"25.0"}},
        {"interp a off", "1", "2", "recall 1 2 0.5", {"1"}},
        {"interp a table curve", "0", "100", "recall 1 2 0.25", {"25.0"}},
        {"interp a table nosuch", "3", "100", "recall 1 2 0.25", {"3"}},
    };
    // Three values span the whole way from slot 1 to slot 2, so 0.25 falls halfway between 0 and
    // 50. That gives 25 percent, and 25.0 out of 100. With an unknown table the first slot's value
    // is sent.
    table_set(gensym("curve"), {0, 50, 100});
    for (auto& k : cases) {
        send(s, k.setup);
        set(a, k.v1);
        send(s, "store 1");
        set(a, k.v2);
        send(s, "store 2");
        EXPECT_EQ(sent_to_a(k.msg), k.sent) << k.setup << " " << k.msg;
    }
}

TEST_F(interp, table_weight_is_limited_and_never_reads_past_the_table) {
    send(s, "interp a table steep");
    set(a, "0");
    send(s, "store 1");
    set(a, "10");
    send(s, "store 2");
    table_set(gensym("steep"), {0, 200});
    EXPECT_EQ(sent_to_a("recall 1 2 0.5"), lines{"10.0"});
    // The table gives 198 here, a weight of 1.98, which is limited to 1 so that the result stays
    // at slot 2's value.
    EXPECT_EQ(sent_to_a("recall 1 2 0.99"), lines{"10.0"});
    // With a single value there is no neighbour to interpolate towards: 50 is the weight at every
    // position, and half of 10 is 5.0.
    table_set(gensym("steep"), {50});  // one value
    EXPECT_EQ(sent_to_a("recall 1 2 0.5"), lines{"5.0"});
    // A step from the lowest long to the highest is wider than a long.
    constexpr t_zev_long low = std::numeric_limits<t_zev_long>::min(), high = std::numeric_limits<t_zev_long>::max();
    table_set(gensym("steep"), {low, high});
    // Three quarters of the way up is far above 100 percent and a quarter is far below zero, so
    // the weights end at 1 and 0. The reversed table gives the opposite at 0.75.
    EXPECT_EQ(sent_to_a("recall 1 2 0.75"), lines{"10.0"});
    EXPECT_EQ(sent_to_a("recall 1 2 0.25"), lines{"0.0"});
    table_set(gensym("steep"), {high, low});
    EXPECT_EQ(sent_to_a("recall 1 2 0.75"), lines{"0.0"});
}

TEST_F(interp, position_and_edited_after_a_whole_interpolation) {
    store(1, "0", "0", "0");
    store(2, "1", "1", "1");
    EXPECT_EQ(ask("recall 1 2 0.25"), lines{"recall 1 2 0.25"});
    EXPECT_EQ(ask("getcurrent"), lines{"current 1 2 0.25"});
    EXPECT_EQ(ask("getedited"), lines{"edited 1"});
}

TEST_F(interp, recallmulti_weights) {
    struct { const char* msg; lines sent; } cases[] = {
        {"recallmulti 4.", {"0.0"}},
    };
    set(a, "10");
    send(s, "store 1");
    set(a, "20");
    send(s, "store 2");
    set(a, "40");
    send(s, "store 4");
    for (auto& k : cases) EXPECT_EQ(sent_to_a(k.msg), k.sent) << k.msg;
    // 10 and 20 at half weight each, nudged away from zero after each slot.
    lines mixed = sent_to_a("recallmulti 1 2");
    ASSERT_EQ(mixed.size(), 1u);
    // Each of the two slots adds 0.00005, which makes 15.0001. The tolerance is smaller than one
    // such step, so a missing nudge fails.
    EXPECT_NEAR(std::stod(mixed[0]), 15.0001, 2e-6);
    set(b, "8");
    send(s, "store b 1");  // b only in slot 1
    send(s, "outputmode 1");
    take_dump();
    send(s, "recallmulti 1 2");
    lines out = take_dump();
    // Slot 2 has no record of b and adds neither a value nor a nudge. The weight of slot 1 stays
    // at one half: 8 * 0.5 + 0.00005.
    EXPECT_NE(std::find(out.begin(), out.end(), "b 4.00005"), out.end());
}

// The weight is t' * 0.01 taken in double and rounded once into the float.
TEST_F(interp, table_weight_rounds_the_percentage_once) {
    send(s, "interp a table pct");
    set(a, "0");
    send(s, "store 1");
    set(a, "10");
    send(s, "store 2");
    // At 0.4 the table gives 80, so the weight is 0.8 and the result 8.0.
    table_set(gensym("pct"), {0, 200});
    EXPECT_EQ(sent_to_a("recall 1 2 0.4"), lines{"8.0"});
    table_set(gensym("pct"), {30});
    EXPECT_EQ(sent_to_a("recall 1 2 0.5"), lines{"3.0"});
}

// Floats beyond the long range become slot numbers as atom_getlong makes them.
TEST_F(interp, huge_and_nan_floats_become_clamped_slot_numbers) {
    store(1, "10", "10", "10");
    send(s, "changemode 1");
    for (const char* msg : {"recall 3e9", "float 3e9", "float -3e9", "recall 1e39", "recallmulti 1 1e30",
                            "recallmulti -1e39 2"})
        send(s, msg);
    // The messages above only have to leave the storage usable: a plain recall must still work and
    // set the position.
    EXPECT_EQ(ask("recall 1"), lines{"recall 1"});
    EXPECT_EQ(ask("getcurrent"), lines{"current 1"});
}

class nested : public patch_fixture {};

// The outer storage keeps the inner one's current slot number as its value, so inner is put on 3
// and then on 7 before each outer store. Recalling outer at 0.4 does not mix 3 and 7 into 4.6:
// inner gets both numbers and the fraction, and does the mixing itself, giving v 0.4 * 100 = 40.0.
TEST_F(nested, a_storage_client_gets_a_recall_position) {
    t_object* outer = make("vexilstorage", "outer");
    t_object* sub = subpatcher("sub");
    t_object* inner = make("vexilstorage", "inner", "", sub);
    t_object* v = make("vexil", "", "v", sub);
    idle();
    set(v, "0");
    send(inner, "store 3");
    set(v, "100");
    send(inner, "store 7");
    send(inner, "recall 3");
    send(outer, "store 1");
    send(inner, "recall 7");
    send(outer, "store 2");
    send(outer, "recall 1 2 0.4");
    take_dump();
    send(inner, "getcurrent");
    EXPECT_EQ(take_dump(), std::vector<std::string>{"current 3 7 0.4"});
    EXPECT_EQ(value(v), "40.0");
    take_dump();
    send(outer, "recallmulti 1 2");  // nothing for storage clients
    send(inner, "getcurrent");
    EXPECT_EQ(take_dump(), std::vector<std::string>{"current 3 7 0.4"});
}

// A record without atoms holds no slot number, but only the record that is sent matters.
TEST_F(nested, a_storage_client_with_one_empty_record_gets_the_other_whole) {
    t_object* outer = make("vexilstorage", "outer");
    t_object* sub = subpatcher("sub");
    t_object* inner = make("vexilstorage", "inner", "", sub);
    t_object* v = make("vexil", "", "v", sub);
    idle();
    set(v, "5");
    send(inner, "store 4");
    put("n.xml", "<?xml version=\"1.0\"?>\n<vexilstorage name = \"outer\">\n"
                 "<slot number = \"1\"><patcher name = \"sub\"><vexil name = \"inner\" value = \"4\" />"
                 "</patcher></slot>\n"
                 "<slot number = \"2\"><patcher name = \"sub\"><vexil name = \"inner\" value = \"\" />"
                 "</patcher></slot>\n</vexilstorage>\n");
    send(outer, ("read " + full("n.xml")).c_str());
    idle();
    send(outer, "interp sub::inner thresh 0.5");
    // Storing left inner at slot 4, so without this recall the final check would pass even if
    // outer sent nothing.
    send(inner, "recall 0");
    // At 0.25 the threshold of 0.5 picks slot 1's record, which holds 4. The empty record of slot
    // 2 is not needed.
    send(outer, "recall 1 2 0.25");
    take_dump();
    send(inner, "getcurrent");
    EXPECT_EQ(take_dump(), std::vector<std::string>{"current 4"});
}

}  // namespace
