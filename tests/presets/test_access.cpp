// Stored-value access, live values by name, reports.
#include "presets/presets_fixture.h"

namespace {

// Checks the storage's messages that read and write slot values, the live values of clients and
// the reports on slots and clients. A test fills slots with store, sends one message and compares
// the complete dump output as text. Where a message must stay silent, the test expects an empty
// list.
class access : public presets_fixture {};

TEST_F(access, getstoredvalue_by_path_and_alias) {
    store(2, "0.5", "1", "1");
    EXPECT_EQ(ask("getstoredvalue a 2"), lines{"a 0.5"});
    send(s, "alias a vol");
    EXPECT_EQ(ask("getstoredvalue vol 2"), lines{"vol 0.5"});
    EXPECT_TRUE(ask("getstoredvalue a 3").empty());
    EXPECT_TRUE(ask("getstoredvalue a").empty());
}

// Edited follows the stored side too: with a live at 0.5, changing slot 2 to 0.7 makes them
// differ, and putting 0.5 back clears the flag.
TEST_F(access, setstoredvalue_recomputes_edited) {
    store(2, "0.5", "1", "1");
    send(s, "recall 2");
    send(s, "setstoredvalue a 2 0.7");
    EXPECT_EQ(ask("getedited"), lines{"edited 1"});
    send(s, "setstoredvalue a 2 0.5");
    EXPECT_EQ(ask("getedited"), lines{"edited 0"});
    send(s, "setstoredvalue a 9 1");  // a free slot keeps the value but stays free
    EXPECT_EQ(ask("getstoredvalue a 9"), lines{"a 1"});
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 2"});
}

TEST_F(access, setall_skips_locked_slots) {
    for (int n : {1, 2, 3}) store(n, "0", "0", "0");
    send(s, "lock 1 1");
    send(s, "recall 1");
    send(s, "setall a 1");
    EXPECT_EQ(ask("getstoredvalue a 1"), lines{"a 0"});
    EXPECT_EQ(ask("getstoredvalue a 2"), lines{"a 1"});
    EXPECT_EQ(ask("getstoredvalue a 3"), lines{"a 1"});
    // Slot 1 kept its 0 because it is locked, yet the storage reports edited after setall.
    EXPECT_EQ(ask("getedited"), lines{"edited 1"});
}

TEST_F(access, dump_and_clientlist_in_priority_order) {
    set(a, "1");
    set(b, "2 3");
    set(c, "4");
    // Lower priorities come first, so b moves ahead of a, while a and sub::c keep their order.
    send(s, "priority b -1");
    EXPECT_EQ(ask("dump"), (lines{"b 2 3", "a 1", "sub::c 4", "dump done"}));
    EXPECT_EQ(ask("getclientlist"), (lines{"clientlist b", "clientlist a", "clientlist sub::c", "clientlist done"}));
}

TEST_F(access, slot_name_reports) {
    store(1, "1", "1", "1");
    store(3, "1", "1", "1");
    send(s, "slotname 1 intro");
    send(s, "slotname 2 gap");
    // Parentheses mark a free slot: 2 has a name but no data, 0 has neither. Slot 3 is used
    // without a name.
    EXPECT_EQ(ask("getslotnamelist"),
              (lines{"slotname 0 (undefined)", "slotname 1 intro", "slotname 2 (gap)", "slotname 3 <(unnamed)>",
                     "slotname done"}));
    // The argument 1 leaves out the free slots 0 and 2.
    EXPECT_EQ(ask("getslotnamelist 1"), (lines{"slotname 1 intro", "slotname 3 <(unnamed)>", "slotname done"}));
    EXPECT_TRUE(ask("getslotname -1").empty());
}

TEST_F(access, client_values_by_name) {
    send(s, "a 0.3");
    EXPECT_EQ(value(a), "0.3");
    EXPECT_EQ(ask("geta"), lines{"a 0.3"});
    // A client that has no value yet answers with its name alone.
    EXPECT_EQ(ask("getsub::c"), lines{"sub::c"});
    EXPECT_TRUE(ask("nosuch 1").empty());
    send(s, "alias sub::c cc");
    send(s, "cc 5");
    EXPECT_EQ(value(c), "5");
}

TEST_F(access, client_value_echo_is_held_back_in_outputmode_3) {
    send(s, "outputmode 3");
    EXPECT_TRUE(ask("a 4").empty());
    set(a, "5");
    EXPECT_EQ(take_dump(), lines{"a 5"});
}

TEST_F(access, usedslotlist_and_isusedslot) {
    store(2, "1", "1", "1");
    send(s, "lock 2 1");
    long ac = -1;
    t_atom* av = nullptr;
    EXPECT_EQ(object_method(x(), gensym("usedslotlist"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 2);
    // The call hands over an array that the caller must free.
    sysmem_freeptr(av);
    EXPECT_EQ(object_method(x(), gensym("usedslotlist"), static_cast<long*>(nullptr), &av), -1);
    EXPECT_EQ(object_method(x(), gensym("isusedslot"), t_zev_long(2)), 17);
    EXPECT_EQ(object_method(x(), gensym("isusedslot"), t_zev_long(40)), 0);
}

TEST_F(access, locate_brings_the_holding_patcher_forward) {
    send(s, "locate sub::c");
    EXPECT_TRUE(take_console().empty());
}

}  // namespace
