// Plain recall: sending the values of one slot back to the clients, in priority order
// per level, skipping inactive items with everything below them. The clients answer
// inside object_setvalueof with their change notifications; `recalling` tells those
// answers apart from a user's changes.

#include "frame/changes.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "presets/presets.h"
#include "presets/recall.h"
#include "registry/tree.h"

namespace {

// The list itself is put in order before the walk. An item without a client ends the descent just
// as an inactive one does, while an item that only lacks a record of slot n sends nothing and its
// children are still visited.
void recall_tree(t_vexilstorage* x, t_itemlist* list, t_zev_long n) {
    if (!list) return;
    itemlist_sort_priority(list);
    for (long i = 0, count = list->size(); i < count; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client() || !item->active) continue;
        if (const t_vexilslot* record = slot_record_find(item, n)) serve_item(x, item, record, true);
        recall_tree(x, item->children.get(), n);
    }
}

// Clearing changereset here makes it last until the next answered recall. The paths of vs_recall
// that return without a reply leave it set.
void reply(t_vexilstorage* x, long ac, t_atom* av) {
    object_obex_dumpout(x, vsym.recall, ac, av);
    x->changereset = 0;
}

}  // namespace

// With changemode on, an item holding 64 does not get 64 again, but gets it once more while
// changereset is set.
bool changemode_filtered(const t_vexilstorage* x, const t_vexilitem* item, long ac, const t_atom* av) {
    return x->changemode && !x->changereset && values_equal(item->value.size(), item->value.data(), ac, av);
}

// Through value_send, so that an attribute client gets its attribute set.
void send_value(t_vexilitem* item, long ac, t_atom* av) {
    if (ac > 0 && item->client) value_send(item, ac, av);
}

void serve_item(t_vexilstorage* x, t_vexilitem* item, const t_vexilslot* record, bool copy) {
    // Tested before the copy below, which would make the two values equal. A filtered item needs
    // no copy, since it holds the value already.
    if (changemode_filtered(x, item, record->atoms.size(), record->atoms.data())) return;
    send_value(item, record->atoms.size(), record->atoms.data());
    if (copy) item->value.assign(record->atoms.size(), record->atoms.data());
}

// Without a name the recall position moves to n and is reported, after recalling is cleared. A
// recall by name leaves the position alone. Negative slots are ignored.
void recall_slot(t_vexilstorage* x, t_symbol* name, t_zev_long n) {
    if (!x->clienttree || n < 0) return;
    if (!name) {
        x->recalling = 1;
        recall_tree(x, x->clienttree.get(), n);
        x->recalling = 0;
        position_set_slot(x, n);
        notify_value_changed(x);
        change_position(x, n, 0, 0.0);
        x->edited = 0;
        return;
    }
    t_vexilitem* item = item_resolve(x, name);
    if (!item || !item->has_client() || !item->active) return;
    x->recalling = 1;
    // An item with a record set never passes the recall to its children, even if it has no record
    // of slot n.
    if (item->slotrecords) {
        if (const t_vexilslot* record = slot_record_find(item, n)) serve_item(x, item, record, true);
    } else if (item->children) {
        recall_tree(x, item->children.get(), n);
        x->edited = 1;
    }
    x->recalling = 0;
}

void vs_recall(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_recall, s, ac, av)) return;
    if (ac == 0) return;
    t_symbol* name = nullptr;
    t_atom* args = av;
    long nargs = ac;
    if (atom_gettype(av) == ZEV_SYM) {
        name = atom_getsym(av);
        ++args;
        --nargs;
        // A name with no slot after it recalls nothing and gets no reply.
        if (nargs == 0) return;
    }
    if (atom_gettype(args) == ZEV_FLOAT) {
        double f = atom_getfloat(args);
        t_zev_long a = float_to_long(f);
        // A single float means two neighbouring slots: 2.25 gives a = 2 and frac = 0.25, so slots
        // 2 and 3 are mixed at 0.25. 2.0 leaves no fraction and is a plain recall of 2.
        double frac = f - a;
        if (frac == 0) {
            recall_slot(x, name, a);
            if (!x->building) change_rows(x);
        } else {
            interp_slot(x, name, a, float_to_long(f + 1), frac);
        }
        reply(x, ac, av);
        return;
    }
    t_zev_long a = atom_getlong(args);
    t_zev_long b = nargs > 1 ? atom_getlong(args + 1) : 0;
    double f = nargs > 2 ? atom_getfloat(args + 2) : 0.0;
    if (a == -1) return;
    // At or beyond either end one slot is enough: "2 5 0" and plain "2" recall slot 2, "2 5 1"
    // recalls slot 5. So b is checked for -1 only where it would be used.
    if (f <= 0 || f >= 1) {
        if (f > 0 && b == -1) return;
        recall_slot(x, name, f <= 0 ? a : b);
        if (!x->building) change_rows(x);
        reply(x, ac, av);
        return;
    }
    // f can lie between 0 and 1 here only if a third argument was given, so the atoms the reply
    // counts on are present.
    if (b == -1) return;
    interp_slot(x, name, a, b, f);
    // The reply of an interpolation carries the name and the three arguments only.
    reply(x, (name ? 1 : 0) + 3, av);
}

void vs_int(t_vexilstorage* x, t_zev_long n) {
    t_atom a;
    atom_setlong(&a, n);
    vs_recall(x, vsym.recall, 1, &a);
}

void vs_float(t_vexilstorage* x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    vs_recall(x, vsym.recall, 1, &a);
}

void vs_getcurrent(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getcurrent, s, ac, av)) return;
    object_obex_dumpout(x, vsym.current, x->positioncount, x->position);
}

t_zev_err vs_getvalueof(t_vexilstorage* x, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc_array(x->positioncount, ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    // The atoms are copied, so the caller's array does not follow later changes of the position.
    for (long i = 0; i < x->positioncount; ++i) (*av)[i] = x->position[i];
    *ac = x->positioncount;
    return ZEV_ERR_NONE;
}

// The atoms are read as a recall message: one is a slot, three are two slots and the position
// between them. A value from vs_getvalueof can thus be handed back as it is. The result is
// ZEV_ERR_NONE even when nothing was recalled.
t_zev_err vs_setvalueof(t_vexilstorage* x, long ac, t_atom* av) {
    vs_recall(x, nullptr, ac, av);
    return ZEV_ERR_NONE;
}
