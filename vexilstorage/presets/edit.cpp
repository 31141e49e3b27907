// Editing the slot table as a whole. Every edit keeps the three parts of the store in
// step (the slot table with its locks, the slot names, the items' records) and moves
// the current recall position along.
#include <algorithm>
#include <limits>
#include <vector>

#include "frame/changes.h"
#include "frame/journal.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "presets/edit.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

// Gives every record of every item the number map(slot) (-1: the record keeps its
// place but no number) and re-keys the items whose records changed. An undo step keeps
// each new number, or with dropped_only those of the records that lose theirs (a shift
// keeps the rest as one move).
template <class F>
void records_renumber(t_itemlist* list, F map, bool dropped_only = false) {
    items_walk(list, [&](t_vexilitem* item) {
        if (!item->slotrecords) return;
        bool changed = false;
        for (t_vexilslot* r : *item->slotrecords) {
            if (r->slot < 0) continue;
            t_zev_long to = map(r->slot);
            if (!dropped_only || to < 0) journal_relabel(item, r, to);
            changed = changed || to != r->slot;
            r->slot = to;
        }
        if (changed) item->slotrecords->reindex();
    });
}

constexpr t_zev_long last_slot = std::numeric_limits<t_zev_long>::max();

}  // namespace

void records_shift(t_vexilstorage* x, long from, t_zev_long by, t_zev_long drop) {
    records_renumber(
        x->clienttree.get(),
        [=](t_zev_long n) -> t_zev_long {
            if ((drop >= 0 && n == drop) || (by > 0 && n == last_slot)) return -1;
            return n >= from ? n + by : n;
        },
        true);
    journal_shift(x, from, by);
}

namespace {

// A name at the largest slot number has none to move up to and goes.
void names_shift(t_vexilstorage* x, long from, t_zev_long by) {
    if (by > 0) std::erase_if(x->slotnames, [](const t_slotname& r) { return r.slot == last_slot; });
    for (t_slotname& r : x->slotnames)
        if (r.slot >= from) r.slot += by;
}

// Where renumber takes each slot number: the used slots from 1 up become 1, 2, 3 ... in
// their order, the free ones below the table's length go (-1), and numbers beyond it
// move down by the free ones that went; slot 0 stays.
struct renumbering_map {
    std::vector<long> used;
    long length = 0;
    long gone = 0;

    explicit renumbering_map(const t_usedslots& t)
        : used(t.used(1)), length(t.length()), gone(t.length() - 1 - static_cast<long>(used.size())) {}
    // The count of used slots from 1 up below n, plus one.
    t_zev_long rank(t_zev_long n) const {
        return static_cast<t_zev_long>(std::lower_bound(used.begin(), used.end(), n) - used.begin()) + 1;
    }
    bool is_used(t_zev_long n) const { return std::binary_search(used.begin(), used.end(), n); }
    t_zev_long operator()(t_zev_long n) const {
        if (n < 1) return n;
        if (n >= length) return n - gone;
        return is_used(n) ? rank(n) : -1;
    }
};

// The recall position after renumber, as removing each free slot from the top down
// moves it: the current slot when it is free clears both; else each follows the slots
// below it, a free second slot settling on the place of the gap it was in.
void position_renumber(t_vexilstorage* x, const renumbering_map& map) {
    auto moved = [&](t_zev_long n) { return n >= 1 && n < map.length ? map.rank(n) : map(n); };
    if (x->currentslot >= 1 && x->currentslot < map.length && !map.is_used(x->currentslot)) {
        x->currentslot = x->interpslot = -1;
        return;
    }
    x->currentslot = moved(x->currentslot);
    x->interpslot = moved(x->interpslot);
}

// renumber's work in one pass over the table, the names and the records.
bool slots_renumber(t_vexilstorage* x) {
    if (!x->clienttree) return false;
    renumbering_map map(x->usedslots);
    if (map.gone == 0) return false;
    journal_slots(x);
    t_usedslots& t = x->usedslots;
    for (std::size_t j = 0; j < map.used.size(); ++j) {
        unsigned char e = t.entry(map.used[j]);
        t.set(map.used[j], 0);
        t.set(static_cast<long>(j) + 1, e);
    }
    t.resize(std::max(t.used_length(), 1L));
    std::erase_if(x->slotnames, [&](const t_slotname& r) { return map(r.slot) < 0; });
    for (t_slotname& r : x->slotnames) r.slot = map(r.slot);
    records_renumber(x->clienttree.get(), map);
    position_renumber(x, map);
    return true;
}

void put_delete(t_vexilstorage* x, t_zev_long n) {
    t_atom a;
    atom_setlong(&a, n);
    object_obex_dumpout(x, vsym.del, 1, &a);
}

void records_remove_slot(t_vexilstorage* x, t_zev_long n) {
    items_walk(x->clienttree.get(), [n](t_vexilitem* item) { slot_record_remove(item, n); });
}

// remove n without its reports (renumber reports once for all).
bool remove_slot(t_vexilstorage* x, t_zev_long n, bool* moved) {
    if (n < 1) return false;
    if (x->usedslots.missing()) {
        object_error(x, "x->usedslots is missing");
        return false;
    }
    long len = x->usedslots.length();
    if (n >= len) return false;
    if (slot_islocked(x, n)) {
        object_error(x, "cannot remove locked slot");
        return false;
    }
    if (!x->clienttree) return false;
    journal_slots(x);
    if (!x->usedslots.shift(static_cast<long>(n) + 1, -1)) return false;
    std::erase_if(x->slotnames, [n](const t_slotname& r) { return r.slot == n; });
    names_shift(x, static_cast<long>(n) + 1, -1);
    records_shift(x, static_cast<long>(n) + 1, -1, n);
    slot_unmark(x, len - 1);

    t_zev_long cur = x->currentslot, interp = x->interpslot;
    if (x->currentslot == n) {
        x->currentslot = x->interpslot = -1;
    } else {
        if (x->currentslot > n) --x->currentslot;
        if (x->interpslot > n) --x->interpslot;
    }
    *moved = cur != x->currentslot || interp != x->interpslot;
    return true;
}

double position_fraction(const t_vexilstorage* x) {
    return x->interpslot != -1 ? atom_getfloat(&x->position[2]) : 0.0;
}

}  // namespace

void vs_insert(t_vexilstorage* x, t_zev_long n) {
    if (n < 1) return;
    if (x->usedslots.missing()) {
        object_error(x, "x->usedslots is missing");
        return;
    }
    long len = x->usedslots.length();
    // A used largest slot has no number above it to move to, whatever n is.
    if (len > last_slot) {
        object_error(x, "cannot insert: slot %ld is used and cannot move up", static_cast<long>(last_slot));
        return;
    }
    if (n < len && x->clienttree) {
        journal_slots(x);
        if (!x->usedslots.resize(len + 1)) return;
        if (!x->usedslots.shift(n, 1)) {
            x->usedslots.resize(len);
            return;
        }
        names_shift(x, n, 1);
        records_shift(x, n, 1, -1);
    }
    if (x->clienttree) store_whole(x, n, 0, nullptr);
    change_slots(x);
    notify_slot_modified(x);
}

void vs_remove(t_vexilstorage* x, t_zev_long n) {
    bool moved = false;
    if (!remove_slot(x, n, &moved)) return;
    if (x->renumbering) return;
    preset_set_changed(x);
    if (moved) {
        position_follow(x);
        notify_value_changed(x);
        change_position(x, x->currentslot, x->interpslot, position_fraction(x));
    }
    change_slots(x);
    notify_slot_modified(x);
}

void vs_renumber(t_vexilstorage* x) {
    if (x->usedslots.missing()) return;
    t_zev_long cur = x->currentslot, interp = x->interpslot;
    x->renumbering = 1;
    bool changed = slots_renumber(x);
    x->renumbering = 0;
    if (changed) preset_set_changed(x);
    if (cur != x->currentslot || interp != x->interpslot) {
        position_follow(x);
        notify_value_changed(x);
        change_position(x, x->currentslot, x->interpslot, position_fraction(x));
    }
    change_slots(x);
    notify_slot_modified(x);
}

void slot_delete(t_vexilstorage* x, t_zev_long n) {
    records_remove_slot(x, n);
    slot_unmark(x, n);
    if (x->currentslot == n) {
        position_set_slot(x, -1);
        notify_value_changed(x);
        change_position(x, -1, -1, 0.0);
    }
    preset_set_changed(x);
    change_slot_removed(x, n);
    put_delete(x, n);
    notify_slot_modified(x);
}

void slots_delete_all(t_vexilstorage* x, bool report) {
    for (long i : x->usedslots.used()) {
        if (slot_islocked(x, i)) continue;
        records_remove_slot(x, i);
        slot_unmark(x, i);
        if (report) put_delete(x, i);
    }
    position_set_slot(x, -1);
    notify_value_changed(x);
    change_position(x, -1, -1, 0.0);
}

void vs_delete(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_delete, s, ac, av)) return;
    if (!x->clienttree) return;
    if (ac == 0 || s == vsym.clear) {
        slots_delete_all(x, true);
        preset_set_changed(x);
        change_slots(x);
        notify_slot_modified(x);
        return;
    }
    t_zev_long n = atom_getlong(av);
    if (!slot_isused(x, n) && n != -1) return;
    if (slot_islocked(x, n)) {
        object_error(x, "cannot delete locked slot");
        return;
    }
    slot_delete(x, n);
}

void vs_clear(t_vexilstorage* x) { vs_delete(x, vsym.clear, 0, nullptr); }
