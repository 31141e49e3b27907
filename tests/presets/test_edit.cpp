// Editing the slot table: insert, remove, renumber, delete, clear, copy.
#include "presets/presets_fixture.h"

#include <zev/fault.h>

namespace {

// The edits move, drop or duplicate slots, and these tests check that values, names, locks and the
// current position move together. A test lays out a few slots, sends one edit and asks for the
// slot list and the parts that should have moved. Refused edits are checked by their console line.
// The last tests look at the unsaved flag and at edits whose allocations fail.
class edit : public presets_fixture {
protected:
    // Slot n gets the value n in all three clients and the name "n" plus n, so after an edit a
    // value or name tells which slot it came from.
    void named_slots(std::initializer_list<int> slots) {
        for (int n : slots) {
            std::string v = std::to_string(n);
            store(n, v.c_str(), v.c_str(), v.c_str());
            send(s, ("slotname " + v + " n" + v).c_str());
        }
    }
};

// Old slots 2 and 3 become 3 and 4 with their names. The new slot 2 takes the live values, hence 9
// for a, and starts without a name.
TEST_F(edit, insert_shifts_names_records_and_stores_into_the_gap) {
    named_slots({1, 2, 3});
    set(a, "9");
    send(s, "insert 2");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3 4"});
    EXPECT_EQ(stored("a", 2), "a 9");
    EXPECT_EQ(stored("a", 3), "a 2");
    EXPECT_EQ(stored("a", 4), "a 3");
    EXPECT_EQ(ask("getslotname 2"), lines{"slotname 2 <(unnamed)>"});
    EXPECT_EQ(ask("getslotname 4"), lines{"slotname 4 n3"});
    send(s, "insert 9");  // beyond the table: a plain store
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3 4 9"});
}

TEST_F(edit, insert_drops_what_stands_at_the_largest_slot_number) {
    // A free slot may hold a value and a name at the largest number, which has no
    // number above it to move to.
    named_slots({1, 2});
    send(s, "setstoredvalue a 2147483647 5");
    send(s, "slotname 2147483647 last");
    send(s, "setstoredvalue a 2147483646 4");
    send(s, "insert 1");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3"});
    // The 4 moved up from 2147483646 and replaced the 5. No name stood at 2147483646, so the name
    // "last" is gone as well. Both numbers stay free, which is why the slot list does not show
    // them.
    EXPECT_EQ(stored("a", 2147483647), "a 4");
    EXPECT_EQ(ask("getslotname 2147483647"), lines{"slotname 2147483647 (undefined)"});
    EXPECT_EQ(stored("a", 3), "a 2");
}

// Removing 2 moves slot 4 down to 3, and its lock and the current position go with it. The length
// is then 4, one past the highest used slot, and the next remove of 3 meets the moved lock.
TEST_F(edit, remove_closes_the_gap_and_moves_locks_and_position) {
    named_slots({1, 2, 3, 4});
    send(s, "lock 4 1");
    send(s, "recall 4");
    send(s, "remove 2");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3"});
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots 3"});
    EXPECT_EQ(ask("getcurrent"), lines{"current 3"});
    EXPECT_EQ(x()->usedslots.length(), 4);
    EXPECT_EQ(stored("a", 2), "a 3");
    send(s, "remove 3");
    EXPECT_EQ(take_console(), lines{"error: cannot remove locked slot"});
}

TEST_F(edit, remove_resets_or_shifts_an_interpolated_position) {
    named_slots({1, 2, 3});
    // Slot 1 is one end of the interpolation, so removing it leaves no meaningful position and the
    // answer is -1.
    send(s, "recall 1 2 0.5");
    send(s, "remove 1");
    EXPECT_EQ(ask("getcurrent"), lines{"current -1"});
    // Slot 3 is free by now, but the position still names it. Removing 2 lies below 3 and above 1,
    // so just the first end shifts: 3 1 becomes 2 1 with the same fraction.
    send(s, "recall 3 1 0.5");
    send(s, "remove 2");
    EXPECT_EQ(ask("getcurrent"), lines{"current 2 1 0.5"});
}

// Used slots keep their order and take the numbers from 1 up: 2, 5, 9 become 1, 2, 3. The lock on
// 5 is therefore found at 2.
TEST_F(edit, renumber_closes_every_gap_once) {
    named_slots({2, 5, 9});
    send(s, "lock 5 1");
    send(s, "renumber");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3"});
    EXPECT_EQ(ask("getslotname 3"), lines{"slotname 3 n9"});
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots 2"});
    EXPECT_EQ(stored("a", 2), "a 5");
}

// Unlike remove, delete leaves the other slots where they are. It reports the number it freed and
// says nothing for a free slot. clear reports its deletions in the same way and passes over locked
// slots.
TEST_F(edit, delete_and_clear) {
    named_slots({1, 2, 3});
    EXPECT_EQ(ask("delete 3"), lines{"delete 3"});
    EXPECT_TRUE(ask("delete 7").empty());
    store(3, "3", "3", "3");
    send(s, "lock 1 1");
    EXPECT_EQ(ask("clear"), (lines{"delete 2", "delete 3"}));
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1"});
    EXPECT_EQ(ask("delete 1"), lines{});
    EXPECT_EQ(take_console(), lines{"error: cannot delete locked slot"});
}

TEST_F(edit, delete_of_the_current_slot_resets_the_position) {
    named_slots({1, 2});
    send(s, "recall 2");
    send(s, "delete 2");
    EXPECT_EQ(ask("getcurrent"), lines{"current -1"});
}

TEST_F(edit, local_copy) {
    named_slots({1, 2});
    send(s, "copy 1");
    // Without a destination the copy lands in free slot 3, and the source's name is copied along
    // with its values.
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3"});
    EXPECT_EQ(stored("b", 3), "b 1");
    EXPECT_EQ(ask("getslotname 3"), lines{"slotname 3 n1"});
    // Copying a slot onto itself gives no answer.
    EXPECT_TRUE(ask("copy 1 1").empty());
    send(s, "copy 4 2");
    EXPECT_EQ(take_console(), lines{"error: invalid source slot specified"});
    send(s, "lock 2 1");
    send(s, "copy 1 2");
    EXPECT_EQ(take_console(), lines{"error: cannot overwrite locked slot"});
}

TEST_F(edit, a_copy_to_a_negative_slot_is_refused) {
    // The walk found the copy naming slot -1 (a name of no slot) and announcing it.
    t_object* other = make("vexilstorage", "theirs", "theirs");
    idle();
    named_slots({1});
    // Gives the other object a valid source slot, so the refusal can come from the destination
    // alone.
    send(other, "store 1 remote");
    take_console();
    for (const char* copy : {"copy 1 -1", "copy theirs 1 -1", "copy 1 -2147483648"}) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(ask(copy), lines{});
        EXPECT_EQ(take_console(), lines{"error: invalid slot number"});
        // Looks into the name table directly, because an entry for a negative slot would not show
        // in the slot list.
        EXPECT_TRUE(x()->slotnames.size() == 1 && x()->slotnames[0].slot == 1);
        EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1"});
    }
}

// Paths are taken relative to the patcher of each storage object, so a in the other patcher
// matches a here. The client named only has no counterpart and its value is dropped. The slot name
// is copied too.
TEST_F(edit, copy_from_another_storage_object_matches_paths) {
    t_object* other_sub = subpatcher("other");
    t_object* other = make("vexilstorage", "theirs", "", other_sub);
    t_object* oa = make("vexil", "", "a", other_sub);
    t_object* only = make("vexil", "", "only", other_sub);
    idle();
    set(oa, "11");
    set(only, "12");
    send(other, "store 1 remote");
    send(s, "copy other::theirs 1 5");
    EXPECT_EQ(stored("a", 5), "a 11");
    EXPECT_EQ(ask("getslotname 5"), lines{"slotname 5 remote"});
    send(s, "copy other::theirs 9 6");
    EXPECT_EQ(take_console(), lines{"error: invalid source slot in remote object specified"});
    // The path leads to a client, which exists but is no storage object, so this is reported as an
    // error.
    send(s, "copy a 1");
    EXPECT_EQ(take_console(), lines{"error: path does not refer to a vexilstorage"});
    EXPECT_TRUE(ask("copy nothing 1").empty());
}

// The object can be addressed by its own name, and source and destination are then the same table.
// The copy onto slot 1 must keep the record it reads from, and a copy to another slot works as
// usual.
TEST_F(edit, a_remote_copy_naming_this_object_and_its_own_slot_changes_nothing) {
    named_slots({1});
    EXPECT_TRUE(ask("copy presets 1 1").empty());
    EXPECT_EQ(stored("a", 1), "a 1");
    EXPECT_EQ(ask("getslotname 1"), lines{"slotname 1 n1"});
    send(s, "copy presets 1 2");
    EXPECT_EQ(stored("a", 2), "a 1");
}

// setstoredvalue gives a free slot a record; a copy there replaces it, so delete
// leaves nothing behind.
TEST_F(edit, a_copy_replaces_a_record_the_free_destination_held) {
    named_slots({1});
    for (const char* copy : {"copy 1 9", "copy presets 1 9"}) {
        // The first round's delete has freed slot 9 again, so both forms of the copy start from
        // the same state.
        send(s, "setstoredvalue a 9 555");
        send(s, copy);
        EXPECT_EQ(stored("a", 9), "a 1") << copy;
        send(s, "delete 9");
        EXPECT_EQ(stored("a", 9), "<none>") << copy;
    }
}

// Each edit changes what a preset file would hold, so it must not be lost at close.
TEST_F(edit, edits_of_the_preset_set_leave_it_unsaved) {
    const char* edits[] = {"remove 1",          "renumber",      "lock 1 1",       "lockall 1",
                           "slotname 1 loud",   "setstoredvalue a 3 5", "setall a 7"};
    for (const char* e : edits) {
        // A lock left by the previous edit would make clear skip that slot, so locks go first.
        send(s, "lockall 0");
        send(s, "clear");
        // Slot 2 is left free so that renumber has a gap to close.
        named_slots({1, 3});
        // Laying out the slots raises the flag itself, so it is lowered just before the edit under
        // test.
        x()->unsaved = 0;
        send(s, e);
        EXPECT_EQ(x()->unsaved, 1) << e;
    }
    x()->unsaved = 0;
    // Slot 1 is already unlocked and already named n1, and 9 lies beyond the table.
    for (const char* same : {"lock 1 0", "slotname 1 n1", "remove 9"}) send(s, same);
    EXPECT_EQ(x()->unsaved, 0) << "edits that change nothing";
}

// An edit whose allocations fail one by one leaves a slot table that agrees with itself
// (the fixture's self-checks run after every idle turn): shrinking the table never fails.
TEST_F(edit, every_allocation_of_an_edit_can_fail) {
    // For each edit the first allocation fails, then the second, and so on, with the slots laid
    // out afresh each time. The loop ends when the armed fault no longer fires, which means the
    // edit ran with fewer than n allocations. The bound of 200 keeps an edit that does not get
    // there from looping forever, and the check after the loop then fails.
    for (const char* edit : {"remove 1", "remove 3", "delete 3", "clear", "renumber", "insert 1", "copy 1 5"}) {
        bool completed = false;
        for (long n = 1; n < 200 && !completed; ++n) {
            send(s, "clear");
            named_slots({1, 3});
            // Armed after the layout, so the fault strikes in the edit and not while the slots are
            // stored.
            fault_arm(fault_kind::alloc, n);
            send(s, edit);
            // Asked before disarming, while the fault is still in place.
            completed = fault_fired(fault_kind::alloc) == 0;
            fault_disarm();
            // The idle turn runs the self-checks with allocation working again.
            idle();
            take_console();
        }
        EXPECT_TRUE(completed) << edit;
    }
}

}  // namespace
