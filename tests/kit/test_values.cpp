// The value of numbox and vexil: what each message leaves in it, and who hears of it.
#include <zev/attr.h>
#include <zev/fault.h>

#include "kit_fixture.h"

namespace {

// Checks the value held by numbox and vexil, with each parameterised test run once for either
// class. Messages go in through send or object_setvalueof, value_text reads the result back, and a
// watcher records the notifications. Where the watcher is attached matters: on the inner object it
// hears "from object", on the box "from box". Further tests cover a caller's small buffer, a
// failed allocation and number ranges.
class value_test : public kit_fixture, public ::testing::WithParamInterface<const char*> {};

// A message and the text the value must have after it. The range test also uses an empty value to
// mark a step whose result is not compared.
struct message_case {
    const char* message;
    const char* value;
};

// Floats keep their point, so "float 3" reads "3.0", and a bare "list" leaves a value without
// atoms.
const message_case message_cases[] = {
    {"int 3", "3"},
    {"int -7", "-7"},
    {"float 2.5", "2.5"},
    {"float 3", "3.0"},
    {"list 1 2.5 foo", "1 2.5 foo"},
    {"list", ""},
    {"list \"a b\" -0.0", "\"a b\" -0.0"},
};

TEST_P(value_test, each_message_sets_the_value_and_notifies_once) {
    t_object* o = jbox_get_object(make(GetParam(), "", "c"));
    t_watcher* w = watch(o);
    for (const auto& c : message_cases) {
        // Cleared for each case, so the exact comparison below proves one notification per message
        // and not a running total.
        w->heard.clear();
        send(o, c.message);
        EXPECT_EQ(value_text(o), c.value) << c.message;
        EXPECT_EQ(w->heard, std::vector<std::string>{"modified from object"}) << c.message;
    }
}

TEST_P(value_test, setvalueof_notifies_box_observers_even_for_the_same_value) {
    t_object* b = make(GetParam(), "", "c");
    t_watcher* w = watch(b);
    std::vector<t_atom> av;
    text_to_atoms("4 5", av);
    EXPECT_EQ(object_setvalueof(jbox_get_object(b), 2, av.data()), ZEV_ERR_NONE);
    EXPECT_EQ(object_setvalueof(jbox_get_object(b), 2, av.data()), ZEV_ERR_NONE);
    EXPECT_EQ(value_text(jbox_get_object(b)), "4 5");
    EXPECT_EQ(w->heard, (std::vector<std::string>{"modified from box", "modified from box"}));
}

TEST_P(value_test, getvalueof_copies_at_most_what_the_caller_holds) {
    t_object* o = jbox_get_object(make(GetParam()));
    send(o, "list 1 2 3");
    // A buffer of two for a value of three: the object must fill this one, shown by av still
    // pointing to held, and cut the answer to "1 2".
    t_atom held[2];
    t_atom* av = held;
    long ac = 2;
    EXPECT_EQ(object_getvalueof(o, &ac, &av), ZEV_ERR_NONE);
    EXPECT_EQ(av, held);
    EXPECT_EQ(atoms_to_text(ac, av), "1 2");
}

TEST_P(value_test, a_value_that_cannot_be_allocated_leaves_the_old_one) {
    t_object* o = jbox_get_object(make(GetParam()));
    send(o, "list 1 2");
    // Attached before the fault is armed, so that the watcher's own allocation is not the one that
    // fails.
    t_watcher* w = watch(o);
    fault_arm(fault_kind::alloc, 1);
    send(o, "list 7 8 9");
    // Disarmed before the value is read, since reading may allocate too.
    fault_disarm();
    EXPECT_EQ(value_text(o), "1 2");
    EXPECT_TRUE(w->heard.empty());
    EXPECT_EQ(console, std::vector<std::string>{"error: could not allocate value"});
}

// The range applies to values set after it, number by number, and symbols pass through. With
// minimum 0, -5 becomes 0 and -2.5 becomes 0.0, still a float. With maximum 10.5, the integer 500
// becomes 10 while 12.5 becomes 10.5. A bare "minimum" lifts the lower end only, so -5 stays and
// 500 is still held to 10.
TEST_P(value_test, a_range_holds_numbers_within_it_once_set) {
    t_object* o = jbox_get_object(make(GetParam()));
    const message_case steps[] = {
        {"list -5 500 2.5 foo", "-5 500 2.5 foo"},  // no range: nothing is held
        {"minimum 0", ""},
        {"list -5 500 -2.5 foo", "0 500 0.0 foo"},
        {"maximum 10.5", ""},
        {"list -5 500 12.5 3", "0 10 10.5 3"},
        {"minimum", ""},
        {"list -5 500", "-5 10"},
    };
    for (const auto& c : steps) {
        send(o, c.message);
        // Steps that only change the range have an empty value and are not compared.
        if (*c.value) {
            EXPECT_EQ(value_text(o), c.value) << c.message;
        }
    }
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(o, gensym("minimum"), &ac, &av), ZEV_ERR_NONE);
    EXPECT_EQ(ac, 0) << "an unset end has no atoms";
    ASSERT_EQ(object_attr_getvalueof(o, gensym("maximum"), &ac, &av), ZEV_ERR_NONE);
    zev::atoms held(ac, av);
    EXPECT_EQ(atoms_to_text(ac, av), "10.5");
}

// Runs every value_test for both classes, so a check here must hold for either.
INSTANTIATE_TEST_SUITE_P(kit, value_test, ::testing::Values("numbox", "vexil"));

TEST_F(kit_fixture, a_numbox_starts_at_zero_and_a_vexil_empty) {
    EXPECT_EQ(value_text(jbox_get_object(make("numbox"))), "0");
    EXPECT_EQ(value_text(jbox_get_object(make("vexil"))), "");
}

}  // namespace
