// Naming and lookups of the client tree.
#include "support/patch_fixture.h"

#include <limits>

#include "frame/vexilstorage.h"
#include "registry/tree.h"

namespace {

using lines = std::vector<std::string>;

class tree : public patch_fixture {};

// The comparison is not symmetric, because the kind of the first value decides it. With a long
// first, a float is truncated: 1 against 1.5 compares 1 with 1 and is equal. With the float first,
// 1.5 against 1 is unequal. Swapping the arguments in a caller can therefore change the result.
TEST_F(tree, values_equal_by_kind) {
    auto atoms = [](const char* text) {
        std::vector<t_atom> av;
        text_to_atoms(text, av);
        return av;
    };
    // Two empty values count as unequal, and so do values of different lengths, whatever their
    // first atoms are.
    struct { const char *a, *b; bool equal; } cases[] = {
        {"1", "1", true},     {"1", "1.5", true},  {"2", "1.5", false}, {"1.0", "1", true},
        {"1.5", "1", false},  {"a", "a", true},    {"a", "1", false},   {"1", "a", false},
        {"1 2", "1", false},  {"", "", false},     {"1.5 x", "1.5 x", true},
        // Floats beyond the long range truncate to its ends.
        {"2147483647", "3e9", true}, {"-2147483648", "-1e39", true}, {"0", "3e9", false},
    };
    for (auto& c : cases) {
        auto a = atoms(c.a), b = atoms(c.b);
        EXPECT_EQ(values_equal(static_cast<long>(a.size()), a.data(), static_cast<long>(b.size()), b.data()), c.equal)
            << c.a << " / " << c.b;
    }
    t_atom zero, nan;
    atom_setlong(&zero, 0);
    atom_setfloat(&nan, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(values_equal(1, &zero, 1, &nan));  // a NaN truncates to 0 as atom_getlong has it
}

TEST_F(tree, item_find_takes_runs_of_colons_as_one) {
    t_object* s = make("vexilstorage", "presets");
    make("vexil", "", "freq", subpatcher("osc"));
    idle();
    auto* x = static_cast<t_vexilstorage*>(jbox_get_object(s));
    // Paths given to item_find are relative to the list searched, so this one starts below the top
    // item and the path begins with osc.
    t_itemlist* below = item_top(x)->children.get();
    t_vexilitem* a = item_find(below, "osc::freq");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(item_find(below, "osc:::freq"), a);
    EXPECT_EQ(item_find(below, "osc::nope"), nullptr);
}

// Nested scopes are set up by hand, in the way one value being sent can cause another to be sent,
// and the lookup is asked at each depth.
TEST_F(tree, a_value_being_sent_finds_its_item_only_while_the_item_holds_its_entry) {
    t_object* s = make("vexilstorage", "presets");
    make("vexil", "", "a");
    make("vexil", "", "b");
    idle();
    auto* x = static_cast<t_vexilstorage*>(jbox_get_object(s));
    t_vexilitem* a = item_find(item_top(x)->children.get(), "a");
    t_vexilitem* b = item_find(item_top(x)->children.get(), "b");
    ASSERT_TRUE(a && b);
    // Kept in a local, so the same key can still be asked for after a has been detached.
    t_object* key = a->lookupkey;
    {
        sending_scope outer(a);
        EXPECT_EQ(item_bylookup(x, key), a);
        {
            sending_scope inner(b);
            EXPECT_EQ(item_bylookup(x, b->lookupkey), b);
            // The inner scope must not hide the outer one: a is still found while b is being sent.
            EXPECT_EQ(item_bylookup(x, key), a);
        }
        EXPECT_EQ(item_bylookup(x, key), a);
        item_detach(x, a);  // the table changes while a's value is on its way
        // The scope for a is still open here, so a lookup that trusted the scope alone would
        // answer an item that has left the table.
        EXPECT_EQ(item_bylookup(x, key), nullptr);
    }
    // With the scopes closed, b is found without their help, so detaching a left its entry alone.
    EXPECT_EQ(item_bylookup(x, b->lookupkey), b);
    {
        sending_scope gone(a);  // a holds no entry now
        EXPECT_EQ(item_bylookup(x, key), nullptr);
    }
}

TEST_F(tree, unnamed_sub_patcher_is_named_after_its_patcher) {
    t_object* s = make("vexilstorage", "presets");
    t_object* box = make("patcher", "", "");
    long index = 0;
    t_object* inner = object_subpatcher(jbox_get_object(box), &index, nullptr);
    ASSERT_NE(inner, nullptr);
    make("vexil", "", "gain", inner);
    idle();
    // A client path needs a name at each level, so the scan gives the unnamed box one. That
    // changes the patcher, which is why top is expected to be dirty, and gain is then listed as
    // patcher::gain.
    EXPECT_STREQ(jbox_get_varname(box)->s_name, "patcher");
    EXPECT_EQ(jpatcher_get_dirty(top), 1);
    EXPECT_EQ(clients(s), lines{"patcher::gain"});
}

TEST_F(tree, grab_fetches_values_without_output) {
    t_object* s = make("vexilstorage", "presets @outputmode 1");
    t_object* freq = make("vexil", "", "freq");
    idle();
    // A value changed behind the storage object's back: it hears nothing.
    object_detach_byptr(jbox_get_object(s), freq);
    set(freq, "9");
    take_dump();
    send(s, "grab");
    // outputmode 1 would echo each value heard, so silence here shows that grab takes another way.
    EXPECT_TRUE(take_dump().empty());
    send(s, "store 1");
    take_dump();
    send(s, "getstoredvalue freq 1");
    // The 9 can only have reached the cache through grab, since the storage object was detached
    // from freq before the value was set.
    EXPECT_EQ(take_dump(), lines{"freq 9"});
}

}  // namespace
