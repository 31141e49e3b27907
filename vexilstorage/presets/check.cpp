// The slot store's part of the self-checks (frame/check.h).
#include <unordered_set>

#include "frame/check.h"
#include "presets/records.h"
#include "registry/item.h"

namespace {

std::string records_check(const t_vexilitem* item) {
    const t_slotrecords* records = item->slotrecords.get();
    if (!records) return "";
    std::unordered_set<t_zev_long> slots;
    long seconds = 0;
    const t_vexilslot* prev = nullptr;
    for (const t_vexilslot* r : *records) {
        if (!object_valid(r)) return "a record is not a live object";
        if (r->prev != prev) return "a record's back link is wrong";
        prev = r;
        if (r->slot < 0) continue;
        if (!slots.insert(r->slot).second) {
            ++seconds;
        } else if (records->first.find(r->slot) != r) {
            return "a slot index does not give the first record of slot " + std::to_string(r->slot);
        }
    }
    if (records->tail != prev) return "a record list's tail is not its last record";
    if (records->first.size() != slots.size()) return "a slot index holds a slot without records";
    if (records->seconds != seconds) return "a slot index miscounts the second records";
    return "";
}

std::string slottable_check(const t_vexilstorage* x) {
    if (x->usedslots.missing()) return "the slot table is missing";
    const t_usedslots& t = x->usedslots;
    if (t.length() < 1) return "the slot table is empty";
    for (long n : t.used()) {
        unsigned char e = t.entry(n);
        if (e != 1 && e != (1 | slot_lock_bit)) return "slot " + std::to_string(n) + " has a bad entry";
        if (n >= t.length()) return "slot " + std::to_string(n) + " is used beyond the table";
    }
    if (t.length() > 1 && t.used_length() != t.length()) return "the slot table ends in a free entry";
    std::unordered_set<t_zev_long> named;
    for (const t_slotname& s : x->slotnames) {
        if (s.slot < 0 || !s.name || s.name == gensym("")) return "a slot name is empty or of no slot";
        if (!named.insert(s.slot).second) return "slot " + std::to_string(s.slot) + " has two names";
    }
    return "";
}

}  // namespace

// The items are checked before the table, and a record fault is returned with the item's path
// added.
std::string presets_check(const t_vexilstorage* x, const t_itemset& items) {
    for (const t_vexilitem* item : items)
        if (std::string fault = records_check(item); !fault.empty())
            return fault + " (" + (item->path ? item->path->s_name : "?") + ")";
    return slottable_check(x);
}
