// The record primitives where a slot has a second record, as a file may bring one:
// lookups find the first in list order, and removing it hands the slot to the next.
#include "presets/presets_fixture.h"

#include "frame/check.h"
#include "presets/records.h"
#include "registry/tree.h"

namespace {

class records : public presets_fixture {
protected:
    t_vexilitem* item = nullptr;

    void SetUp() override {
        presets_fixture::SetUp();
        item = item_resolve(x(), gensym("a"));
        ASSERT_NE(item, nullptr);
        item_records_ensure(item);
    }
    t_vexilslot* add(t_zev_long n, t_zev_long v) {
        t_vexilslot* r = slot_record_new(n);
        t_atom a;
        atom_setlong(&a, v);
        record_set(r, 1, &a);
        slot_record_add(item, r);
        return r;
    }
};

TEST_F(records, the_second_record_of_a_slot_takes_over_when_the_first_goes) {
    // Slot numbers on both sides of the index's table and its map.
    for (t_zev_long n : {t_zev_long{0}, t_zev_long{3}, t_slotindex::dense_slots - 1, t_slotindex::dense_slots,
                          t_zev_long{2147483646}}) {
        item->slotrecords = slotrecords_new();
        t_vexilslot* first = add(n, 1);
        t_vexilslot* other = add(n + 1, 9);
        t_vexilslot* second = add(n, 2);
        EXPECT_EQ(slot_record_find(item, n), first) << n;
        EXPECT_TRUE(slot_record_remove(item, n)) << n;
        EXPECT_EQ(slot_record_find(item, n), second) << n;
        EXPECT_TRUE(slot_record_remove(item, n)) << n;
        EXPECT_EQ(slot_record_find(item, n), nullptr) << n;
        EXPECT_FALSE(slot_record_remove(item, n)) << n;
        EXPECT_EQ(slot_record_find(item, n + 1), other) << n;
        EXPECT_EQ(item->slotrecords->first.size(), 1u) << n;
    }
}

TEST_F(records, a_value_of_any_length_replaces_one_of_any_other) {
    // Made with one length, then set to another: in place, into a block of its own and
    // back in place.
    const long lengths[] = {0, 1, 3, t_recordatoms::inline_atoms, t_recordatoms::inline_atoms + 1, 40};
    std::vector<t_atom> v(40);
    for (std::size_t k = 0; k < v.size(); ++k) atom_setfloat(&v[k], 0.5 + static_cast<double>(k));
    auto holds = [&](const t_vexilslot* r, long n) {
        if (r->atoms.size() != n) return false;
        for (long k = 0; k < n; ++k)
            if (atom_getfloat(&r->atoms[k]) != atom_getfloat(&v[static_cast<std::size_t>(k)])) return false;
        return true;
    };
    for (long made : lengths)
        for (long set : lengths) {
            SCOPED_TRACE(std::to_string(made) + " then " + std::to_string(set));
            ASSERT_TRUE(record_replace(item, 1, made, v.data()));
            t_vexilslot* r = slot_record_find(item, 1);
            EXPECT_TRUE(holds(r, made));
            ASSERT_TRUE(record_set(r, set, v.data()));
            EXPECT_TRUE(holds(r, set));
        }
}

TEST_F(records, removals_anywhere_keep_the_order_of_the_rest) {
    // Removals from the head and all along the list, with a second record
    // of a slot among them that takes over when its first goes.
    std::vector<t_zev_long> kept;
    for (t_zev_long n = 1; n <= 100; ++n) add(n, n);
    t_vexilslot* second = add(50, 500);
    for (t_zev_long n = 1; n <= 100; ++n) {
        if (n % 4 == 0) {
            kept.push_back(n);
            continue;
        }
        EXPECT_TRUE(slot_record_remove(item, n)) << n;
    }
    EXPECT_EQ(slot_record_find(item, 50), second);
    kept.push_back(50);
    std::vector<t_zev_long> order;
    for (const t_vexilslot* r : *item->slotrecords) order.push_back(r->slot);
    EXPECT_EQ(order, kept);
    EXPECT_EQ(item->slotrecords->count, kept.size());
    for (t_zev_long n : kept) EXPECT_NE(slot_record_find(item, n), nullptr) << n;
    EXPECT_EQ(vexilstorage_check(x()), "");
}

TEST_F(records, renumbered_records_keep_their_order_for_each_slot) {
    t_vexilslot* first = add(2, 1);
    add(2, 2);
    add(5, 5);
    send(s, "store 1");  // a holds no value: only the table changes, so remove 1 can run
    send(s, "store 5");
    send(s, "remove 1");
    EXPECT_EQ(slot_record_find(item, 1), first);
    EXPECT_TRUE(slot_record_remove(item, 1));
    EXPECT_EQ(stored("a", 1), "a 2");
}

TEST_F(records, clearing_frees_every_record_indexed_or_not) {
    long before = zev_live_objects();
    // Records in several index tables and the hash map, then the same with a second
    // record of a slot and a record a removal left unnumbered, which the index misses.
    for (bool unindexed : {false, true}) {
        for (t_zev_long n : {t_zev_long{1}, t_zev_long{2}, t_zev_long{40}, t_slotindex::dense_slots + 7}) add(n, n);
        if (unindexed) {
            add(2, 22);
            add(3, 3)->slot = -1;
        }
        EXPECT_GT(zev_live_objects(), before);
        records_clear_all(x()->clienttree.get());
        EXPECT_EQ(item->slotrecords, nullptr);
        EXPECT_EQ(zev_live_objects(), before) << unindexed;
        item_records_ensure(item);
    }
}

}  // namespace
