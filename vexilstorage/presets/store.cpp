// Storing: copying the cached current values of the clients into a slot. Storing never
// asks a client: the items' values follow the clients through their notifications.
#include <cstdio>

#include "frame/changes.h"
#include "frame/param.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "presets/store.h"
#include "registry/tree.h"

void notify_value_changed(t_vexilstorage* x) {
    // Emptied before the notification, so that a receiver reading it during the call finds nothing
    // old.
    x->mix.clear();
    object_notify(x, vsym.modified, nullptr);
}
void notify_slot_modified(t_vexilstorage* x) { object_notify(x, vsym.slot_modified, nullptr); }

void preset_set_changed(t_vexilstorage* x) {
    x->unsaved = 1;
    param_value_changed(x);
}

void position_set_slot(t_vexilstorage* x, t_zev_long n) {
    // An interpslot of -1 means the position is one slot, and positioncount says how many atoms of
    // position are valid.
    x->currentslot = n;
    x->interpslot = -1;
    x->positioncount = 1;
    atom_setlong(&x->position[0], n);
}

void position_set_interp(t_vexilstorage* x, t_zev_long a, t_zev_long b, double f) {
    // A position between slots takes three atoms: slots 2 and 5 with f = 0.25 give 2, 5, 0.25.
    x->currentslot = a;
    x->interpslot = b;
    x->positioncount = 3;
    atom_setlong(&x->position[0], a);
    atom_setlong(&x->position[1], b);
    atom_setfloat(&x->position[2], f);
}

void position_follow(t_vexilstorage* x) {
    // Rewrites the slot numbers from currentslot and interpslot but leaves the third atom, so an
    // interpolation keeps its fraction. Without one, the -1 written to the second atom lies beyond
    // the count of 1.
    atom_setlong(&x->position[0], x->currentslot);
    atom_setlong(&x->position[1], x->interpslot);
    x->positioncount = x->interpslot != -1 ? 3 : 1;
}

namespace {

bool has_value(const t_vexilitem* item) { return !item->value.empty(); }

// The client or node a message names: path name, then alias.
t_vexilitem* named(t_vexilstorage* x, t_symbol* name) { return item_resolve(x, name); }

// The name a store message gives a slot with its second atom alone.
t_symbol* store_name(const t_atom* a) {
    char buf[64];
    switch (atom_gettype(a)) {
        case ZEV_LONG: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(atom_getlong(a))); return gensym(buf);
        // Six decimals here, four in slotname_join: 2.5 becomes 2.500000 as a store name and
        // 2.5000 through slotname.
        case ZEV_FLOAT: std::snprintf(buf, sizeof buf, "%f", static_cast<double>(atom_getfloat(a))); return gensym(buf);
        case ZEV_SYM: return atom_getsym(a);
        default: return vsym.empty;
    }
}

bool store_refused(t_vexilstorage* x, t_zev_long n) {
    if (n < 0) {
        object_error(x, "invalid slot number");
        return true;
    }
    // Must come before slot_room, since marking the slot used rewrites its entry and would clear
    // the lock.
    if (slot_islocked(x, n)) {
        object_error(x, "cannot overwrite locked slot");
        return true;
    }
    return false;
}

// The slot is marked used before anything is stored into it: a store whose slot the
// table cannot grow to hold stores nothing and says so, rather than announce a slot
// that is not there.
bool slot_room(t_vexilstorage* x, t_zev_long n) {
    if (slot_mark_used(x, n)) return true;
    object_error(x, "could not allocate memory for slot %ld", static_cast<long>(n));
    return false;
}

// n: the slot storenext or storeagain chose; store reads it from the second atom.
void store_client(t_vexilstorage* x, t_symbol* s, t_symbol* name, t_zev_long n, long ac, t_atom* av) {
    if (ac < 2) return;
    if (s != vsym.storenext && s != vsym.storeagain) n = atom_getlong(av + 1);
    if (store_refused(x, n)) return;
    t_vexilitem* item = named(x, name);
    // slot_room stands last because it changes the table: an unknown name or an item without a
    // client must not leave an empty slot marked used.
    if (!item || !item->has_client() || !slot_room(x, n)) return;
    // An item with a value of its own stores just that; one without stores everything below it.
    if (has_value(item))
        record_replace(item, n, item->value.size(), item->value.data());
    else
        store_tree(item->children.get(), n);
    // Unlike store_whole, this leaves the position and the edited flag alone, as only part of the
    // slot was written.
    change_slot_added(x, n);
    x->laststored = n;
    notify_slot_modified(x);
    preset_set_changed(x);
}

}  // namespace

void store_tree(t_itemlist* list, t_zev_long n) {
    if (!list) return;
    for (long i = 0, count = list->size(); i < count; ++i) {
        t_vexilitem* item = list->at(i);
        // Items without a client or a value are passed over, so a record they already have for
        // slot n stays, but their children are still visited.
        if (item->has_client() && has_value(item)) record_replace(item, n, item->value.size(), item->value.data());
        store_tree(item->children.get(), n);
    }
}

void store_whole(t_vexilstorage* x, t_zev_long n, long ac, t_atom* av) {
    // The order matters: the refusal checks change nothing, then the slot is marked, and only then
    // are values written.
    if (store_refused(x, n) || !slot_room(x, n)) return;
    store_tree(x->clienttree.get(), n);
    x->edited = 0;
    x->laststored = n;
    position_set_slot(x, n);
    notify_value_changed(x);
    change_slot_added(x, n);
    // The slot is unlocked by now, so the name cannot be refused. With fewer than two atoms an
    // earlier name is kept.
    if (ac >= 2) slot_setname(x, n, store_name(av + 1));
    change_stored(x);
    notify_slot_modified(x);
    preset_set_changed(x);
}

void vs_store(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_store, s, ac, av)) return;
    if (!x->clienttree) return;
    t_zev_long n = -1;
    if (s == vsym.storenext) {
        n = slot_first_free(x);
    } else if (s == vsym.storeagain) {
        // -1 means there is no stored slot to repeat.
        if (x->laststored == -1) return;
        n = x->laststored;
    } else if (ac == 0) {
        return;
    }
    // A symbol in front names a client and stores only that part; otherwise the whole tree is
    // stored.
    t_symbol* name = ac > 0 ? atom_getsym(av) : vsym.empty;
    if (name != vsym.empty) {
        store_client(x, s, name, n, ac, av);
        return;
    }
    if (s != vsym.storenext && s != vsym.storeagain) n = atom_getlong(av);
    store_whole(x, n, ac, av);
}

void vs_slotname(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    if (ac < 1) return;
    t_zev_long n = atom_getlong(av);
    if (n < 0) return;
    // Symbols are compared before and after, so a name refused by a lock, or the same name again,
    // does not mark the set unsaved. A number alone removes the name.
    t_symbol* before = slotname_get(x, n);
    slot_setname(x, n, ac > 1 ? slotname_join(ac - 1, av + 1) : vsym.empty);
    if (slotname_get(x, n) != before) preset_set_changed(x);
}

void vs_lock(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    if (ac < 1) return;
    t_zev_long n = atom_getlong(av);
    t_zev_long flag = 0;
    atom_arg_getlong(&flag, 1, ac, av);
    // Leaves before the announcement, so a free slot is never reported as locked or unlocked.
    if (!slot_isused(x, n)) return;
    bool before = slot_islocked(x, n);
    slot_setlock(x, n, flag != 0);
    change_slot_named(x, n, slotname_get(x, n), flag != 0);
    // The lock state is announced even when it did not change, but only a real change makes the
    // set unsaved.
    if (before != (flag != 0)) preset_set_changed(x);
}

void vs_lockall(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    if (ac < 1) return;
    bool flag = atom_getlong(av) != 0;
    bool changed = false;
    for (long i : x->usedslots.used()) {
        // Read before slot_setlock, which would otherwise hide the difference. One slot that
        // differs is enough: with slots 1 and 2 used and only 2 locked, locking all sets changed
        // at slot 1 and it stays set.
        changed = changed || slot_islocked(x, i) != flag;
        slot_setlock(x, i, flag);
        change_slot_named(x, i, slotname_get(x, i), flag);
    }
    change_stored(x);
    if (changed) preset_set_changed(x);
}

void vs_getlockedslots(t_vexilstorage* x) {
    std::vector<t_atom> av;
    for (long i : x->usedslots.used())
        if (slot_islocked(x, i)) {
            av.emplace_back();
            atom_setlong(&av.back(), i);
        }
    // Sent with a count of 0 when no slot is locked, so the request still gets an answer.
    object_obex_dumpout(x, vsym.lockedslots, static_cast<long>(av.size()), av.data());
}

void vs_getedited(t_vexilstorage* x) {
    t_atom a;
    atom_setlong(&a, x->edited ? 1 : 0);
    object_obex_dumpout(x, vsym.edited, 1, &a);
}

t_zev_long vs_isedited(t_vexilstorage* x) { return x->edited ? 1 : 0; }
