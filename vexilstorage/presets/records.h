// Stored values: one vexilslot record per client and slot.
//
// An item keeps its records in the order they were added, linked through the records
// themselves, beside an index from slot number to the first record of that slot, so
// that finding, replacing or removing a slot's record never scans, however many slots
// there are. Records left with the number -1 (by remove) stay in the list, unindexed,
// and answer no slot from 0 up. Only a second record of one slot (a file may bring one)
// makes a removal look further down the list, for the record that becomes the first.
//
// A file read makes a million records: each is one host object holding its value (up to
// three atoms inside it) and its links, with nothing else to allocate.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "frame/vexilstorage.h"
#include "registry/item.h"

struct t_vexilitem;
struct t_itemlist;

// A stored value, owned: values of up to inline_atoms atoms (nearly all) sit in place,
// longer ones in a block of their own.
class t_recordatoms {
public:
    static constexpr long inline_atoms = 3;

    t_recordatoms() : small_{} {}
    t_recordatoms(const t_recordatoms&) = delete;
    t_recordatoms& operator=(const t_recordatoms&) = delete;
    ~t_recordatoms() { reset(); }

    // A copy of (ac, av); false when a block cannot be had, and then the atoms held
    // before stay.
    bool assign(long ac, const t_atom* av);
    void reset();

    long size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Not const: the host's calls take the atoms they only read as t_atom*.
    t_atom* data() const { return count_ > inline_atoms ? block_ : small_; }
    const t_atom& operator[](long i) const { return data()[i]; }

private:
    long count_ = 0;
    union {
        mutable t_atom small_[inline_atoms];  // while count_ <= inline_atoms
        t_atom* block_;                       // beyond that, from sysmem
    };
};

struct t_vexilslot : t_object {
    t_zev_long slot = -1;
    t_recordatoms atoms;  // the stored value
    t_vexilslot* prev = nullptr;  // the item's records in the order they were added
    t_vexilslot* next = nullptr;
};

// Slot number (from 0 up) -> a record. Numbers below dense_slots sit in tables of
// chunk_slots records by number, the common case of slots counted from 1, so that finding
// one is two looks; larger ones go to a hash map, so that one far slot costs no more than
// one entry. A store or a read gives every client its chunk of a slot in turn, so the
// chunks that hold one slot lie together in memory and a recall walks them in order,
// however many slots each client has: a single table per client, a page long with
// hundreds of slots, cost every client a miss in the address translation.
class t_slotindex {
public:
    static constexpr t_zev_long dense_slots = 4096;
    static constexpr t_zev_long chunk_slots = 16;

    // The record of slot n, or none.
    t_vexilslot* find(t_zev_long n) const {
        if (n >= 0 && n < dense_slots) {
            auto k = static_cast<std::size_t>(n / chunk_slots);
            return k < chunks_.size() && chunks_[k] ? chunks_[k][n % chunk_slots] : nullptr;
        }
        return sparse_find(n);
    }
    // Enters n -> r unless n has a record; whether it was entered. Throws
    // std::bad_alloc when a chunk cannot be had.
    bool add(t_zev_long n, t_vexilslot* r);
    void erase(t_zev_long n);
    void clear();
    // Room for n more slots counted on from those held.
    void reserve(std::size_t n);
    std::size_t size() const { return count_; }

    // The numbers the tables by number have room for: every record of a lower number is
    // in them, the others in the hash map (for_sparse).
    t_zev_long dense_end() const { return static_cast<t_zev_long>(chunks_.size()) * chunk_slots; }
    template <class F>
    void for_sparse(F&& f) const {
        for (const auto& [n, r] : sparse_) f(r);
    }

private:
    t_vexilslot* sparse_find(t_zev_long n) const;

    using chunk = std::unique_ptr<t_vexilslot*[]>;
    std::vector<chunk> chunks_;  // none for a chunk without records
    std::unordered_map<t_zev_long, t_vexilslot*> sparse_;
    std::size_t count_ = 0;
};

// An item's records; freeing it frees them.
struct t_slotrecords {
    t_vexilslot* head = nullptr;
    t_vexilslot* tail = nullptr;
    t_slotindex first;  // slot -> first record in list order
    long seconds = 0;   // records of a slot from 0 up that are not its first
    std::size_t count = 0;  // records in the list

    t_slotrecords() = default;
    t_slotrecords(const t_slotrecords&) = delete;
    t_slotrecords& operator=(const t_slotrecords&) = delete;
    ~t_slotrecords();

    // The records in list order.
    class iterator {
    public:
        explicit iterator(t_vexilslot* r) : r_(r) {}
        t_vexilslot* operator*() const { return r_; }
        iterator& operator++() {
            r_ = r_->next;
            return *this;
        }
        bool operator!=(const iterator& o) const { return r_ != o.r_; }

    private:
        t_vexilslot* r_;
    };
    iterator begin() const { return iterator(head); }
    iterator end() const { return iterator(nullptr); }

    // Appends r at the end of the list (not to the index).
    void link(t_vexilslot* r);
    // Takes r out of the list (not out of the index); unlink_free also frees it.
    void unlink(t_vexilslot* r);
    void unlink_free(t_vexilslot* r);
    // Rebuilds the index after slot numbers changed.
    void reindex();
    // Whether the index reaches every record of the list.
    bool all_indexed() const { return count == first.size(); }
    // Frees the record of slot n below the index's dense_end (all_indexed must hold);
    // the list and the index are left for forget_all to drop.
    void free_slot(t_zev_long n);
    // Frees the hash map's records and forgets the list, whose records are then all
    // freed (all_indexed must hold).
    void forget_all();
};

void slot_class_register();

// A new record of slot n; none when n is negative or the record cannot be made.
t_vexilslot* slot_record_new(t_zev_long n);
// The first record of slot n, or none (also when the item has no records).
t_vexilslot* slot_record_find(const t_vexilitem* item, t_zev_long n);
// Appends a record (the item must have records; see item_records_ensure).
void slot_record_add(t_vexilitem* item, t_vexilslot* record);
// Frees the first record of slot n (or moves it into the open undo step); whether there
// was one.
bool slot_record_remove(t_vexilitem* item, t_zev_long n);
// Takes r out of the item's list and index, a later record of its slot becoming the
// first; r is then the caller's.
void record_detach(t_vexilitem* item, t_vexilslot* r);
// Gives the item an empty record list when it has none.
void item_records_ensure(t_vexilitem* item);
// As item_records_ensure, with room in the index for n more slots, so that a reader
// that knows how many slots are coming does not grow the index slot by slot.
void item_records_reserve(t_vexilitem* item, std::size_t n);
// A new, empty set of stored values for an item's slotrecords.
t_slotrecords_ptr slotrecords_new();
// Frees every record of every item of the list and below it; the items have none then.
void records_clear_all(t_itemlist* list);
// A copy of (ac, av) into a record; false when the copy cannot be made (the record
// then holds nothing).
bool record_set(t_vexilslot* record, long ac, const t_atom* av);
// Replaces the item's record of slot n with a copy of (ac, av), making the list when
// needed; false when the record cannot be made.
bool record_replace(t_vexilitem* item, t_zev_long n, long ac, const t_atom* av);
// Changes the item's record r to a copy of (ac, av): in place, or, while an undo step is
// recorded, as record_replace, so that the step keeps the old record. false as they are.
bool record_change(t_vexilitem* item, t_vexilslot* r, long ac, const t_atom* av);
// Adds a new record of slot n after any existing ones, holding a copy of (ac, av).
bool record_append_copy(t_vexilitem* item, t_zev_long n, long ac, const t_atom* av);
