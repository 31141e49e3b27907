// Slot numbers up to the largest long: the table costs what the used slots cost, and
// every edit gives what it gives for small numbers. Renumber is checked against what
// removing each free slot from the top down gives, which is what it stands for.
#include <algorithm>

#include "presets/presets_fixture.h"
#include "presets/slotstore.h"

namespace {

class huge_slots : public presets_fixture {
protected:
    // Every slot number used here: the used ones with their names, locks and a's value.
    lines state() {
        lines out = ask("getslotlist");
        for (const std::string& l : ask("getlockedslots")) out.push_back(l);
        for (const std::string& l : ask("getcurrent")) out.push_back(l);
        for (t_zev_long n : x()->usedslots.used()) {
            for (const std::string& l : ask(("getslotname " + std::to_string(n)).c_str())) out.push_back(l);
            out.push_back(stored("a", static_cast<int>(n)));
        }
        return out;
    }
    void lay_out(const std::vector<int>& used, const char* recall) {
        send(s, "lockall 0");
        send(s, "clear");
        idle();
        for (int n : used) {
            std::string v = std::to_string(n);
            store(n, v.c_str(), v.c_str(), v.c_str());
            send(s, ("slotname " + v + " n" + v).c_str());
        }
        send(s, ("lock " + std::to_string(used[1]) + " 1").c_str());
        send(s, recall);
        take_dump();
    }
};

TEST_F(huge_slots, the_largest_numbers_are_slots_like_any_other) {
    set(a, "1");
    send(s, "store 2000000000");
    EXPECT_EQ(x()->usedslots.length(), 2000000001);
    send(s, "store 5");
    send(s, "storenext");
    send(s, "insert 3");
    send(s, "copy 2000000001 2147483647");
    send(s, "insert 2");  // nothing above the largest long to move it to
    EXPECT_EQ(take_console(), lines{"error: cannot insert: slot 2147483647 is used and cannot move up"});
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 3 6 2000000001 2147483647"});
    EXPECT_EQ(stored("a", 2000000001), "a 1");
    send(s, "lock 2000000001 1");
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots 2000000001"});
    send(s, "remove 2");
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots 2000000000"});
    send(s, "delete 2147483646");
    idle();
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 5 2000000000"});
    EXPECT_EQ(x()->usedslots.length(), 2000000001);
    send(s, "lock 2000000000 0");
    send(s, "delete 2000000000");
    idle();
    EXPECT_EQ(x()->usedslots.length(), 6);
    EXPECT_EQ(take_console(), lines{});
}

// Any insert would push the largest slot past the largest long: each is refused whole,
// and with the top slot one lower the same inserts shift it up to the largest.
TEST_F(huge_slots, insert_is_refused_while_the_largest_slot_is_used) {
    const char* refused = "error: cannot insert: slot 2147483647 is used and cannot move up";
    set(a, "1");
    send(s, "store 2147483647 top");
    send(s, "store 3");
    for (const char* n : {"1", "3", "4", "2147483646", "2147483647"}) {
        take_dump();
        send(s, (std::string("insert ") + n).c_str());
        idle();
        EXPECT_EQ(take_dump(), lines{}) << n;
        EXPECT_EQ(take_console(), lines{refused}) << n;
        EXPECT_EQ(ask("getslotlist"), lines{"slotlist 3 2147483647"}) << n;
        EXPECT_EQ(ask("getslotname 2147483647"), lines{"slotname 2147483647 top"}) << n;
        EXPECT_EQ(x()->usedslots.length(), 2147483648L) << n;
    }
    send(s, "delete 2147483647");
    send(s, "store 2147483646 top");
    idle();
    send(s, "insert 3");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 3 4 2147483647"});
    EXPECT_EQ(ask("getslotname 2147483647"), lines{"slotname 2147483647 top"});
    EXPECT_EQ(take_console(), lines{});
}

TEST_F(huge_slots, storenext_finds_gaps_on_both_sides_of_the_dense_part) {
    const long d = t_usedslots::dense_slots;
    set(a, "1");
    for (long n = d + 1; n >= 1; --n) ASSERT_TRUE(slot_mark_used(x(), n));
    send(s, "storenext");
    EXPECT_TRUE(slot_isused(x(), d + 2));
    slot_unmark(x(), 7);
    slot_unmark(x(), d + 1);
    EXPECT_EQ(slot_first_free(x()), 7);
    slot_mark_used(x(), 7);
    EXPECT_EQ(slot_first_free(x()), d + 1);
    EXPECT_EQ(x()->usedslots.used(d - 1), (std::vector<long>{d - 1, d, d + 2}));
}

TEST_F(huge_slots, renumber_is_removing_every_free_slot_from_the_top_down) {
    struct {
        std::vector<int> used;
        const char* recall;
    } cases[] = {
        {{2, 5, 9}, "recall 5"},
        {{1, 3, 4, 8}, "recall 3 8 0.25"},
        {{3, 7, 12}, "recall 12 3 0.5"},
        {{2, 6, 7}, "recall 2 4 0.5"},
    };
    for (const auto& k : cases) {
        lay_out(k.used, k.recall);
        send(s, "renumber");
        lines renumbered = state();
        lay_out(k.used, k.recall);
        for (long n = x()->usedslots.length() - 1; n >= 1; --n)
            if (!slot_isused(x(), n)) send(s, ("remove " + std::to_string(n)).c_str());
        take_dump();
        EXPECT_EQ(renumbered, state()) << k.recall;
    }
    // Across the end of the dense part, and far beyond it.
    lay_out({65530, 65535, 65537, 65541}, "recall 65537 65541 0.5");
    send(s, "renumber");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3 4"});
    EXPECT_EQ(ask("getcurrent"), lines{"current 3 4 0.5"});
    EXPECT_EQ(ask("getlockedslots"), lines{"lockedslots 2"});
    EXPECT_EQ(stored("a", 4), "a 65541");
    lay_out({4, 2000000000, 2147483647}, "recall 2000000000");
    send(s, "renumber");
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 1 2 3"});
    EXPECT_EQ(ask("getcurrent"), lines{"current 2"});
    EXPECT_EQ(ask("getslotname 3"), lines{"slotname 3 n2147483647"});
    EXPECT_EQ(x()->usedslots.length(), 4);
}

}  // namespace
