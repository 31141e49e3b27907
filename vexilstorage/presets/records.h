// Stored values: one vexilslot record per client and slot.
//
// An item keeps its records in the order they were added, beside an index from slot
// number to the first record of that slot, so that finding, replacing or removing a
// slot's record never scans, however many slots there are. Records left with the
// number -1 (by remove) stay in the list, unindexed, and answer no slot from 0 up.
// Only a second record of one slot (a file may bring one) makes a removal look further
// down the list, for the record that becomes the first.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "frame/vexilstorage.h"

struct t_vexilitem;
struct t_itemlist;

struct t_vexilslot : t_object {
    t_atom_long slot = -1;
    zev::atoms atoms;  // the stored value, owned; none when empty
};

using t_recordlist = std::list<zev::object_ptr<t_vexilslot>>;

// Slot number (from 0 up) -> a place in a record list. Numbers below dense_slots sit in
// a table indexed by number, the common case of slots counted from 1, so that finding
// one is a single look; larger ones go to a hash map, so that one far slot costs no more
// than one entry.
class t_slotindex {
public:
    using place = t_recordlist::iterator;
    static constexpr t_atom_long dense_slots = 4096;

    // The place of slot n, or none.
    const place* find(t_atom_long n) const;
    // Enters n -> at unless n has a place; whether it was entered.
    bool add(t_atom_long n, place at);
    void erase(t_atom_long n);
    void clear();
    // Room for n more slots counted on from those held.
    void reserve(std::size_t n);
    std::size_t size() const { return count_; }

private:
    struct entry {
        place at;
        bool set = false;
    };
    std::vector<entry> dense_;
    std::unordered_map<t_atom_long, place> sparse_;
    std::size_t count_ = 0;
};

struct t_slotrecords {
    using record_list = t_recordlist;
    record_list list;
    t_slotindex first;  // slot -> first record in list order
    long seconds = 0;   // records of a slot from 0 up that are not its first

    // Rebuilds the index after slot numbers changed.
    void reindex();
};

void slot_class_register();

// A new record of slot n; none when n is negative or the record cannot be made.
t_vexilslot* slot_record_new(t_atom_long n);
// The first record of slot n, or none (also when the item has no records).
t_vexilslot* slot_record_find(const t_vexilitem* item, t_atom_long n);
// Appends a record (the item must have records; see item_records_ensure).
void slot_record_add(t_vexilitem* item, t_vexilslot* record);
// Frees the first record of slot n; whether there was one.
bool slot_record_remove(t_vexilitem* item, t_atom_long n);
// Gives the item an empty record list when it has none.
void item_records_ensure(t_vexilitem* item);
// As item_records_ensure, with room in the index for n more slots, so that a reader
// that knows how many slots are coming does not grow the index slot by slot.
void item_records_reserve(t_vexilitem* item, std::size_t n);
// Frees every record of every item of the list and below it; the items have none then.
void records_clear_all(t_itemlist* list);
// A copy of (ac, av) into a record; false when the copy cannot be made (the record
// then holds nothing).
bool record_set(t_vexilslot* record, long ac, const t_atom* av);
// Replaces the item's record of slot n with a copy of (ac, av), making the list when
// needed; false when the record cannot be made.
bool record_replace(t_vexilitem* item, t_atom_long n, long ac, const t_atom* av);
// Adds a new record of slot n after any existing ones, holding a copy of (ac, av).
bool record_append_copy(t_vexilitem* item, t_atom_long n, long ac, const t_atom* av);
