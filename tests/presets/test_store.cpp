// Storing, slot names and locks.
#include "presets/presets_fixture.h"

#include <zev/fault.h>

namespace {

// Checks how slots come to be used, named, locked and freed, and what each refused store leaves
// untouched. Tests give clients a value first, because a store saves the values they hold at that
// moment, and then read the slots back through the report messages. Errors are read from the
// console, which is compared as a whole.
class storing : public presets_fixture {};

TEST_F(storing, stores_cached_values_and_skips_clients_without_one) {
    set(a, "1");
    send(s, "store 3");
    EXPECT_EQ(stored("a", 3), "a 1");
    EXPECT_EQ(stored("b", 3), "<none>");
    // The length is the highest used slot plus one, since numbering starts at 0.
    EXPECT_EQ(x()->usedslots.length(), 4);
    EXPECT_EQ(ask("getcurrent"), lines{"current 3"});
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 3"});
}

// The cases run in order on one slot: the first store makes slot 3 used, so no name is shown in
// parentheses. Store takes just the first atom as the name, while slotname joins them all, and the
// two print a float with different numbers of digits. Slotname without text removes the name.
TEST_F(storing, names_from_store_and_slotname) {
    struct { const char* msg; const char* name; } cases[] = {
        {"store 3 hello world", "slotname 3 hello"},
        {"slotname 3 hello world", "slotname 3 \"hello world\""},
        {"store 3 0.5", "slotname 3 \"0.500000\""},
        {"slotname 3 0.5", "slotname 3 \"0.5000\""},
        {"slotname 3 7 x", "slotname 3 \"7 x\""},
        {"slotname 3", "slotname 3 <(unnamed)>"},
    };
    set(a, "1");
    for (auto& k : cases) {
        send(s, k.msg);
        EXPECT_EQ(ask("getslotname 3"), lines{k.name}) << k.msg;
    }
}

TEST_F(storing, storenext_fills_the_first_gap_from_one) {
    set(a, "1");
    send(s, "storenext");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1"});
    send(s, "store 2");
    send(s, "store 4");
    // Slot 3 is the first gap between 2 and 4. With 1 to 4 used, the next call goes on to 5. Slot
    // 0 stays free throughout.
    send(s, "storenext");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3 4"});
    send(s, "storenext");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3 4 5"});
}

TEST_F(storing, storeagain_and_locks) {
    set(a, "1");
    send(s, "storeagain");  // nothing stored yet
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist"});
    send(s, "store 5");
    send(s, "lock 5 1");
    set(a, "2");
    // Repeats the store into slot 5, the last one stored. The changed value 2 shows that the lock
    // held, as the slot still has 1.
    send(s, "storeagain");
    EXPECT_EQ(take_console(), lines{"error: cannot overwrite locked slot"});
    EXPECT_EQ(stored("a", 5), "a 1");
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots 5"});
    send(s, "slotname 5 x");
    EXPECT_EQ(take_console(), lines{"error: cannot set name of locked slot"});
    send(s, "lock 5");  // no flag: unlocks
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots"});
    send(s, "lock 7 1");  // a free slot is left alone
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots"});
}

TEST_F(storing, client_store_forms) {
    store(2, "1", "1", "1");
    set(c, "5");
    set(a, "5");
    // The name of a subpatcher stores the clients inside it. The new value of a is not saved, so
    // slot 2 keeps its 1.
    send(s, "store sub 2");
    EXPECT_EQ(stored("sub::c", 2), "sub::c 5");
    EXPECT_EQ(stored("a", 2), "a 1");
    send(s, "storenext a");  // the second atom is needed
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 2"});
    // The 0 is not taken as the slot: a goes into slot 1, the first free one.
    send(s, "storenext a 0");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2"});
    EXPECT_EQ(stored("a", 1), "a 5");
    send(s, "store a -1");
    EXPECT_EQ(take_console(), lines{"error: invalid slot number"});
}

// Parentheses show that the slot is still free. A store without a name makes it used and must not
// wipe the name given earlier.
TEST_F(storing, a_name_on_a_free_slot_stays_through_a_store) {
    send(s, "slotname 4 intro");
    EXPECT_EQ(ask("getslotname 4"), lines{"slotname 4 (intro)"});
    set(a, "1");
    send(s, "store 4");
    EXPECT_EQ(ask("getslotname 4"), lines{"slotname 4 intro"});
}

// The slot table cannot grow to hold the slot: the store says so and changes nothing,
// in every form.
TEST_F(storing, a_store_whose_slot_cannot_be_made_stores_nothing) {
    // Gives the table a small size and the storage a last stored slot, so that slot 1000 needs
    // memory and any change afterwards shows.
    send(s, "store 2");
    take_dump();
    take_console();
    for (const char* msg : {"store 1000", "store a 1000", "store 1000 named"}) {
        fault_arm(fault_kind::alloc, 1);
        send(s, msg);
        // Must come before idle and the queries, so that they run without the armed failure.
        fault_disarm();
        idle();
        EXPECT_EQ(take_console(), lines{"error: could not allocate memory for slot 1000"}) << msg;
        EXPECT_EQ(take_dump(), lines{}) << msg;
        EXPECT_EQ(ask("getslotlist"), lines{"slotlist 2"}) << msg;
        EXPECT_EQ(ask("getcurrent"), lines{"current 2"}) << msg;
        EXPECT_EQ(stored("a", 1000), "<none>") << msg;
        // The failed store must not count as the last one.
        EXPECT_EQ(x()->laststored, 2) << msg;
    }
}

TEST_F(storing, lockall_locks_every_used_slot) {
    store(1, "1", "1", "1");
    store(3, "1", "1", "1");
    send(s, "lockall 1");
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots 1 3"});
}

TEST_F(storing, the_table_grows_and_shrinks_with_the_highest_slot) {
    store(1, "1", "1", "1");
    store(1000, "1", "1", "1");
    EXPECT_EQ(x()->usedslots.length(), 1001);
    send(s, "delete 1000");
    // The table's length is checked after idle has run. With slot 1000 gone, slot 1 is the highest
    // and the length is 2.
    idle();
    EXPECT_EQ(x()->usedslots.length(), 2);
}

TEST_F(storing, a_joined_name_is_cut_when_too_long) {
    // With " more" the name would have 2050 characters. The result has the first 2045, with no
    // space or part of the second word.
    std::string big(2045, 'x');
    send(s, ("slotname 1 " + big + " more").c_str());
    EXPECT_EQ(take_console(), lines{"error: symbol too large, truncating."});
    EXPECT_EQ(ask("getslotname 1"), lines{"slotname 1 (" + big + ")"});
}

}  // namespace
