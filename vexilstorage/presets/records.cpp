#include "presets/records.h"

#include <algorithm>

#include "registry/item.h"

namespace {

t_class* slot_class = nullptr;

t_vexilslot* vexilslot_new(t_atom_long n) {
    if (n < 0) return nullptr;
    auto* r = object_alloc<t_vexilslot>(slot_class);
    if (r) r->slot = n;
    return r;
}

}  // namespace

const t_slotindex::place* t_slotindex::find(t_atom_long n) const {
    if (n >= 0 && n < dense_slots) {
        auto i = static_cast<std::size_t>(n);
        return i < dense_.size() && dense_[i].set ? &dense_[i].at : nullptr;
    }
    auto it = sparse_.find(n);
    return it == sparse_.end() ? nullptr : &it->second;
}

bool t_slotindex::add(t_atom_long n, place at) {
    if (n >= 0 && n < dense_slots) {
        auto i = static_cast<std::size_t>(n);
        if (i >= dense_.size()) dense_.resize(i + 1);
        if (dense_[i].set) return false;
        dense_[i] = {at, true};
        ++count_;
        return true;
    }
    if (!sparse_.try_emplace(n, at).second) return false;
    ++count_;
    return true;
}

void t_slotindex::erase(t_atom_long n) {
    if (n >= 0 && n < dense_slots) {
        auto i = static_cast<std::size_t>(n);
        if (i >= dense_.size() || !dense_[i].set) return;
        dense_[i].set = false;
        --count_;
        return;
    }
    count_ -= sparse_.erase(n);
}

void t_slotindex::clear() {
    dense_.clear();
    sparse_.clear();
    count_ = 0;
}

void t_slotindex::reserve(std::size_t n) {
    // Slots are counted from 1: n more after the highest held need n + 1 entries more.
    std::size_t want = std::min(dense_.size() + n + 1, static_cast<std::size_t>(dense_slots));
    dense_.reserve(want);
}

void t_slotrecords::reindex() {
    first.clear();
    seconds = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->slot >= 0 && !first.add((*it)->slot, it)) ++seconds;
}

void slot_class_register() {
    if (slot_class) return;
    slot_class = class_new("vexilslot", vexilslot_new, static_cast<void (*)(t_vexilslot*)>(nullptr));
    class_register(CLASS_NOBOX, slot_class);
}

t_vexilslot* slot_record_new(t_atom_long n) {
    if (n < 0 || !slot_class) return nullptr;
    // The class is ours: making the record directly spares a class lookup by name per
    // stored value, which a file read makes a million of.
    return vexilslot_new(n);
}

t_vexilslot* slot_record_find(const t_vexilitem* item, t_atom_long n) {
    if (!item->slotrecords) return nullptr;
    const t_slotindex::place* at = item->slotrecords->first.find(n);
    return at ? (*at)->get() : nullptr;
}

void slot_record_add(t_vexilitem* item, t_vexilslot* record) {
    t_slotrecords& records = *item->slotrecords;
    auto at = records.list.emplace(records.list.end(), record);
    if (record->slot >= 0 && !records.first.add(record->slot, at)) ++records.seconds;
}

bool slot_record_remove(t_vexilitem* item, t_atom_long n) {
    t_slotrecords* records = item->slotrecords.get();
    if (!records) return false;
    if (n < 0) {
        // Records a remove left behind are not indexed: the first one goes.
        auto at = std::find_if(records->list.begin(), records->list.end(), [n](auto& r) { return r->slot == n; });
        if (at == records->list.end()) return false;
        records->list.erase(at);
        return true;
    }
    const t_slotindex::place* found = records->first.find(n);
    if (!found) return false;
    auto next = records->list.erase(*found);
    records->first.erase(n);
    if (records->seconds == 0) return true;
    // A later record of the same slot becomes the first.
    for (; next != records->list.end(); ++next)
        if ((*next)->slot == n) {
            records->first.add(n, next);
            --records->seconds;
            break;
        }
    return true;
}

void item_records_ensure(t_vexilitem* item) {
    if (!item->slotrecords) item->slotrecords = std::make_unique<t_slotrecords>();
}

void item_records_reserve(t_vexilitem* item, std::size_t n) {
    item_records_ensure(item);
    item->slotrecords->first.reserve(n);
}

void records_clear_all(t_itemlist* list) {
    if (!list) return;
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        item->slotrecords.reset();
        records_clear_all(item->children.get());
    }
}

bool record_set(t_vexilslot* record, long ac, const t_atom* av) { return record->atoms.assign(ac, av); }

namespace {

// A new record of slot n holding a copy of (ac, av); none on failure.
t_vexilslot* record_make(t_atom_long n, long ac, const t_atom* av) {
    t_vexilslot* record = slot_record_new(n);
    if (record && !record_set(record, ac, av)) {
        object_free(record);
        return nullptr;
    }
    return record;
}

}  // namespace

bool record_replace(t_vexilitem* item, t_atom_long n, long ac, const t_atom* av) {
    // The new record is made before the old one goes, so a failed allocation loses
    // nothing that was stored.
    t_vexilslot* record = record_make(n, ac, av);
    if (!record) return false;
    if (item->slotrecords)
        slot_record_remove(item, n);
    else
        item_records_ensure(item);
    slot_record_add(item, record);
    return true;
}

bool record_append_copy(t_vexilitem* item, t_atom_long n, long ac, const t_atom* av) {
    t_vexilslot* record = record_make(n, ac, av);
    if (!record) return false;
    item_records_ensure(item);
    slot_record_add(item, record);
    return true;
}
