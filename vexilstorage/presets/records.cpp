/*
 * Keeps each item's stored values as a linked list of records in the order they were added, with
 * an index from slot number to the first record of that number. A further record of a number stays
 * in the list and is only counted in seconds; one with a negative slot is neither indexed nor
 * counted. slot_record_add and record_detach change list, index and count together, and the other
 * changes of single records build on them. A record that is replaced or removed is offered to the
 * journal, which owns it once it accepts; otherwise it is freed here.
 */
#include "presets/records.h"
#include "presets/release.h"

#include <algorithm>

#include "frame/journal.h"
#include "registry/item.h"

namespace {

t_class* slot_class = nullptr;

t_vexilslot* vexilslot_new(t_zev_long n) {
    if (n < 0) return nullptr;
    auto* r = object_alloc<t_vexilslot>(slot_class);
    if (r) r->slot = n;
    return r;
}

}  // namespace

bool t_recordatoms::assign(long ac, const t_atom* av) {
    if (ac <= 0) {
        reset();
        return true;
    }
    t_atom* block = nullptr;
    if (ac > inline_atoms) {
        block = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * static_cast<std::size_t>(ac)));
        if (!block) return false;
    }
    // The new block exists by now, so a failed allocation has left the old value whole. reset()
    // may free the old block before the copy, so av must not point into it.
    reset();
    if (block) block_ = block;
    std::copy(av, av + ac, block ? block : small_);
    count_ = ac;
    return true;
}

void t_recordatoms::reset() {
    // count_ alone tells whether block_ is in use, so it has to match the storage at all times.
    if (count_ > inline_atoms) sysmem_freeptr(block_);
    count_ = 0;
}

t_vexilslot* t_slotindex::sparse_find(t_zev_long n) const {
    auto it = sparse_.find(n);
    return it == sparse_.end() ? nullptr : it->second;
}

bool t_slotindex::add(t_zev_long n, t_vexilslot* r) {
    // Slot n is entry n % chunk_slots of chunk n / chunk_slots, made at first use with null
    // entries. Numbers outside the dense range go to the map. A number already held keeps its
    // record, and the caller gets false.
    if (n >= 0 && n < dense_slots) {
        auto k = static_cast<std::size_t>(n / chunk_slots);
        if (k >= chunks_.size()) chunks_.resize(k + 1);
        if (!chunks_[k]) chunks_[k] = std::make_unique<t_vexilslot*[]>(chunk_slots);
        t_vexilslot*& entry = chunks_[k][n % chunk_slots];
        if (entry) return false;
        entry = r;
        ++count_;
        return true;
    }
    if (!sparse_.try_emplace(n, r).second) return false;
    ++count_;
    return true;
}

void t_slotindex::erase(t_zev_long n) {
    if (n >= 0 && n < dense_slots) {
        auto k = static_cast<std::size_t>(n / chunk_slots);
        if (k >= chunks_.size() || !chunks_[k] || !chunks_[k][n % chunk_slots]) return;
        chunks_[k][n % chunk_slots] = nullptr;
        --count_;
        return;
    }
    // The map's erase gives 0 or 1, so an absent number leaves the count as it is.
    count_ -= sparse_.erase(n);
}

void t_slotindex::clear() {
    chunks_.clear();
    sparse_.clear();
    count_ = 0;
}

void t_slotindex::reserve(std::size_t n) {
    // Slots are counted from 1: n more after the highest held need n + 1 entries more.
    std::size_t slots = std::min(chunks_.size() * chunk_slots + n + 1, static_cast<std::size_t>(dense_slots));
    // Reserves room for chunk pointers only, not the chunks. From empty, n = chunk_slots asks for
    // chunk_slots + 1 entries and so two chunks, because the last slot falls into the second.
    chunks_.reserve((slots + chunk_slots - 1) / chunk_slots);
}

void t_slotrecords_deleter::operator()(t_slotrecords* records) const { std::default_delete<t_slotrecords>()(records); }

t_slotrecords_ptr slotrecords_new() { return t_slotrecords_ptr(std::make_unique<t_slotrecords>().release()); }

t_slotrecords::~t_slotrecords() {
    // Walks the list and not the index, since further records of a slot and those with negative
    // numbers are found only here.
    for (t_vexilslot* r = head; r;) {
        t_vexilslot* next = r->next;
        object_free(r);
        r = next;
    }
}

void t_slotrecords::link(t_vexilslot* r) {
    ++count;
    r->prev = tail;
    r->next = nullptr;
    if (tail)
        tail->next = r;
    else
        head = r;
    tail = r;
}

// Neither this nor unlink touches first or seconds. For an indexed record the caller must see to
// the index, or it keeps a pointer to freed memory.
void t_slotrecords::unlink_free(t_vexilslot* r) {
    unlink(r);
    object_free(r);
}

void t_slotrecords::unlink(t_vexilslot* r) {
    if (r->prev)
        r->prev->next = r->next;
    else
        head = r->next;
    if (r->next)
        r->next->prev = r->prev;
    else
        tail = r->prev;
    --count;
}

// The record's links and index entry stay behind, so the list must not be walked again until
// forget_all has emptied it.
void t_slotrecords::free_slot(t_zev_long n) {
    if (t_vexilslot* r = first.find(n)) object_free(r);
}

// Frees only the records held in the map; those in the chunks are dropped unfreed and must be gone
// already. The list is not followed, as it may run through freed records.
void t_slotrecords::forget_all() {
    first.for_sparse([](t_vexilslot* r) { object_free(r); });
    first.clear();
    head = tail = nullptr;
    count = 0;
    seconds = 0;
}

// Going in list order gives the entry to the earliest record: slots 3, 5, 3 index the first 3 and
// the 5, and seconds becomes 1.
void t_slotrecords::reindex() {
    first.clear();
    seconds = 0;
    for (t_vexilslot* r : *this)
        if (r->slot >= 0 && !first.add(r->slot, r)) ++seconds;
}

// Must run before the first record is made, since slot_record_new gives none without the class.
// Further calls do nothing.
void slot_class_register() {
    if (slot_class) return;
    slot_class = class_new("vexilslot", vexilslot_new, static_cast<void (*)(t_vexilslot*)>(nullptr));
    class_register(ZEV_CLASS_NOBOX, slot_class);
}

t_vexilslot* slot_record_new(t_zev_long n) {
    if (n < 0 || !slot_class) return nullptr;
    // The class is ours: making the record directly spares a class lookup by name per
    // stored value, which a file read makes a million of.
    return vexilslot_new(n);
}

t_vexilslot* slot_record_find(const t_vexilitem* item, t_zev_long n) {
    return item->slotrecords ? item->slotrecords->first.find(n) : nullptr;
}

// The item must have its record set already, see item_records_ensure. The list owns the record
// from here on.
void slot_record_add(t_vexilitem* item, t_vexilslot* record) {
    t_slotrecords& records = *item->slotrecords;
    records.link(record);
    if (record->slot >= 0 && !records.first.add(record->slot, record)) ++records.seconds;
}

bool slot_record_remove(t_vexilitem* item, t_zev_long n) {
    t_slotrecords* records = item->slotrecords.get();
    if (!records) return false;
    t_vexilslot* found = nullptr;
    if (n < 0) {
        // Records a remove left behind are not indexed: the first one goes.
        for (t_vexilslot* r : *records)
            if (r->slot == n) {
                found = r;
                break;
            }
    } else {
        found = records->first.find(n);
    }
    if (!found) return false;
    // The record leaves the list before the journal is asked, so it never has two owners.
    record_detach(item, found);
    if (!journal_record(item, found, nullptr)) object_free(found);
    return true;
}

// Takes r out without freeing it. With slots 3, 5, 3, detaching the first 3 makes the last one the
// indexed record and seconds drops from 1 to 0; detaching the last 3 only lowers seconds.
void record_detach(t_vexilitem* item, t_vexilslot* r) {
    t_slotrecords& records = *item->slotrecords;
    t_vexilslot* next = r->next;
    records.unlink(r);
    t_zev_long n = r->slot;
    if (n < 0) return;
    if (records.first.find(n) != r) {
        --records.seconds;
        return;
    }
    records.first.erase(n);
    // Without further records the scan is spared, so the usual removal does not depend on the
    // list's length.
    if (records.seconds == 0) return;
    // A later record of the same slot becomes the first.
    for (; next; next = next->next)
        if (next->slot == n) {
            records.first.add(n, next);
            --records.seconds;
            break;
        }
}

void item_records_ensure(t_vexilitem* item) {
    if (!item->slotrecords) item->slotrecords = slotrecords_new();
}

void item_records_reserve(t_vexilitem* item, std::size_t n) {
    item_records_ensure(item);
    item->slotrecords->first.reserve(n);
}

namespace {

void items_with_records(t_itemlist* list, std::vector<t_vexilitem*>& out) {
    if (!list) return;
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (item->slotrecords) out.push_back(item);
        items_with_records(item->children.get(), out);
    }
}

}  // namespace

void records_clear_all(t_itemlist* list) {
    std::vector<t_vexilitem*> items;
    items_with_records(list, items);
    std::vector<t_slotrecords_ptr> lists;
    lists.reserve(items.size());
    // All sets leave their items before the release starts, so no item points to a set that is
    // being freed. Nothing is recorded here.
    for (t_vexilitem* item : items) lists.push_back(std::move(item->slotrecords));
    t_recordrelease().take(std::move(lists));
}

bool record_set(t_vexilslot* record, long ac, const t_atom* av) { return record->atoms.assign(ac, av); }

namespace {

// A new record of slot n holding a copy of (ac, av); none on failure.
t_vexilslot* record_make(t_zev_long n, long ac, const t_atom* av) {
    t_vexilslot* record = slot_record_new(n);
    if (record && !record_set(record, ac, av)) {
        object_free(record);
        return nullptr;
    }
    return record;
}

}  // namespace

bool record_replace(t_vexilitem* item, t_zev_long n, long ac, const t_atom* av) {
    // The new record is made before the old one goes, so a failed allocation loses
    // nothing that was stored.
    t_vexilslot* record = record_make(n, ac, av);
    if (!record) return false;
    item_records_ensure(item);
    t_vexilslot* old = item->slotrecords->first.find(n);
    if (old) record_detach(item, old);
    slot_record_add(item, record);
    // If the journal declines, the old record has no owner left and is freed; the new one stays in
    // the list either way.
    if (!journal_record(item, old, record) && old) object_free(old);
    return true;
}

// While a step is recorded the value is not changed in place: r leaves the list and may be freed,
// so callers must look the record up again. Otherwise r stays valid and keeps its place.
bool record_change(t_vexilitem* item, t_vexilslot* r, long ac, const t_atom* av) {
    if (r->slot >= 0 && journal_on(item->owner)) return record_replace(item, r->slot, ac, av);
    return record_set(r, ac, av);
}

// Does not look for a record of slot n: if there is one it stays the indexed one, and the copy
// counts in seconds.
bool record_append_copy(t_vexilitem* item, t_zev_long n, long ac, const t_atom* av) {
    t_vexilslot* record = record_make(n, ac, av);
    if (!record) return false;
    item_records_ensure(item);
    slot_record_add(item, record);
    // The result can be ignored, as no old record waits to be freed.
    journal_record(item, nullptr, record);
    return true;
}
