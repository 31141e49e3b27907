// Editing the slot table as a whole. Every edit keeps the three parts of the store in
// step (the slot table with its locks, the slot names, the items' records) and moves
// the current recall position along.
#include <limits>

#include "frame/symbols.h"
#include "frame/waits.h"
#include "presets/edit.h"
#include "presets/presets.h"
#include "registry/tree.h"
#include "windows/windows.h"

namespace {

// Renumbers the records of every item: slot numbers from `from` up move by `by`; a
// record of `drop` (when not -1) is left with the number -1.
void records_shift(t_itemlist* list, long from, t_atom_long by, t_atom_long drop) {
    items_walk(list, [&](t_vexilitem* item) {
        if (!item->slotrecords) return;
        bool changed = false;
        for (t_vexilslot* r : *item->slotrecords) {
            if (r->slot < 0) continue;
            if (drop >= 0 && r->slot == drop) {
                r->slot = -1;
                changed = true;
            } else if (r->slot >= from) {
                r->slot += by;
                changed = true;
            }
        }
        if (changed) item->slotrecords->reindex();
    });
}

void names_shift(t_vexilstorage* x, long from, t_atom_long by) {
    for (t_slotname& r : x->slotnames)
        if (r.slot >= from) r.slot += by;
}

void put_delete(t_vexilstorage* x, t_atom_long n) {
    t_atom a;
    atom_setlong(&a, n);
    object_obex_dumpout(x, vsym.del, 1, &a);
}

void records_remove_slot(t_vexilstorage* x, t_atom_long n) {
    items_walk(x->clienttree.get(), [n](t_vexilitem* item) { slot_record_remove(item, n); });
}

// remove n without its reports (renumber reports once for all).
bool remove_slot(t_vexilstorage* x, t_atom_long n, bool* moved) {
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
    std::erase_if(x->slotnames, [n](const t_slotname& r) { return r.slot == n; });
    names_shift(x, static_cast<long>(n) + 1, -1);
    records_shift(x->clienttree.get(), static_cast<long>(n) + 1, -1, n);
    for (long i = n; i + 1 < len; ++i) x->usedslots.block[i] = x->usedslots.block[i + 1];
    slot_unmark(x, len - 1);

    t_atom_long cur = x->currentslot, interp = x->interpslot;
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

void vs_insert(t_vexilstorage* x, t_atom_long n) {
    if (n < 1) return;
    if (x->usedslots.missing()) {
        object_error(x, "x->usedslots is missing");
        return;
    }
    long len = x->usedslots.length();
    // The highest long has no slot above it to move to.
    if (len > std::numeric_limits<t_atom_long>::max()) return;
    if (n < len && x->clienttree) {
        if (!x->usedslots.resize(len + 1)) return;
        names_shift(x, n, 1);
        records_shift(x->clienttree.get(), n, 1, -1);
        for (long i = len; i > n; --i) x->usedslots.block[i] = x->usedslots.block[i - 1];
        x->usedslots.block[n] = 0;
    }
    if (x->clienttree) store_whole(x, n, 0, nullptr);
    slot_columns_rebuild(x);
    notify_slot_modified(x);
}

void vs_remove(t_vexilstorage* x, t_atom_long n) {
    bool moved = false;
    if (!remove_slot(x, n, &moved)) return;
    if (x->renumbering) return;
    if (moved) {
        position_follow(x);
        notify_value_changed(x);
        storage_shell_setslot(x, x->currentslot, x->interpslot, position_fraction(x));
    }
    slot_columns_rebuild(x);
    notify_slot_modified(x);
}

void vs_renumber(t_vexilstorage* x) {
    if (x->usedslots.missing()) return;
    t_atom_long cur = x->currentslot, interp = x->interpslot;
    x->renumbering = 1;
    for (long i = x->usedslots.length() - 1; i >= 1; --i)
        if (x->usedslots.entry(i) == 0) vs_remove(x, i);
    x->renumbering = 0;
    if (cur != x->currentslot || interp != x->interpslot) {
        position_follow(x);
        notify_value_changed(x);
        storage_view_setslot(x, x->currentslot, x->interpslot, position_fraction(x));
    }
    slot_columns_rebuild(x);
    notify_slot_modified(x);
}

void slot_delete(t_vexilstorage* x, t_atom_long n) {
    records_remove_slot(x, n);
    slot_unmark(x, n);
    if (x->currentslot == n) {
        position_set_slot(x, -1);
        notify_value_changed(x);
        storage_shell_setslot(x, -1, -1, 0.0);
    }
    preset_set_changed(x);
    storage_shell_removeslot(x, n);
    put_delete(x, n);
    notify_slot_modified(x);
}

void slots_delete_all(t_vexilstorage* x, bool report) {
    long len = x->usedslots.length();
    for (long i = 0; i < len; ++i) {
        if (!slot_isused(x, i) || slot_islocked(x, i)) continue;
        records_remove_slot(x, i);
        slot_unmark(x, i);
        if (report) put_delete(x, i);
    }
    position_set_slot(x, -1);
    notify_value_changed(x);
    storage_view_setslot(x, -1, -1, 0.0);
}

void vs_delete(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_delete, s, ac, av)) return;
    if (!x->clienttree) return;
    if (ac == 0 || s == vsym.clear) {
        slots_delete_all(x, true);
        preset_set_changed(x);
        slot_columns_rebuild(x);
        notify_slot_modified(x);
        return;
    }
    t_atom_long n = atom_getlong(av);
    if (!slot_isused(x, n) && n != -1) return;
    if (slot_islocked(x, n)) {
        object_error(x, "cannot delete locked slot");
        return;
    }
    slot_delete(x, n);
}

void vs_clear(t_vexilstorage* x) { vs_delete(x, vsym.clear, 0, nullptr); }
