// Copying a slot, within the object or from another storage object. Clients are
// matched by path name alone, so two storage objects over equal sub-patcher
// structures can exchange presets. A free destination slot may still hold records
// (setstoredvalue makes them): the copy replaces them rather than adding a second.
#include "frame/changes.h"
#include "frame/symbols.h"
#include "presets/edit.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

// Makes room for a copy into dst; false when the copy must not go on. A negative dst
// is no slot: the copy would only name it and announce it.
bool clear_destination(t_vexilstorage* x, t_zev_long dst) {
    if (dst < 0) {
        object_error(x, "invalid slot number");
        return false;
    }
    if (!slot_isused(x, dst)) return true;
    if (slot_islocked(x, dst)) {
        object_error(x, "cannot overwrite locked slot");
        return false;
    }
    slot_delete(x, dst);
    return true;
}

void copied(t_vexilstorage* x, t_zev_long dst) {
    preset_set_changed(x);
    change_slot_added(x, dst);
}

t_zev_long destination(t_vexilstorage* x, long ac, t_atom* av, long index) {
    t_zev_long dst = 0;
    atom_arg_getlong(&dst, index, ac, av);
    return dst == 0 ? slot_first_free(x) : dst;
}

void copy_local(t_vexilstorage* x, long ac, t_atom* av) {
    t_zev_long src = atom_getlong(av);
    t_zev_long dst = destination(x, ac, av, 1);
    if (!slot_isused(x, src)) {
        object_error(x, "invalid source slot specified");
        return;
    }
    if (slot_isused(x, dst) && dst == src) return;
    if (!clear_destination(x, dst)) return;
    t_vexilitem* top = item_top(x);
    if (top && top->children) {
        items_walk(top->children.get(), [&](t_vexilitem* item) {
            if (const t_vexilslot* r = slot_record_find(item, src)) record_replace(item, dst, r->atoms.size(), r->atoms.data());
        });
        slot_mark_used(x, dst);
    }
    slot_setname(x, dst, slotname_get(x, src));
    copied(x, dst);
}

// Copies the remote items' records of src into the items of the same path here.
void copy_records_from(t_vexilstorage* x, const t_itemlist* mine, const t_itemlist* theirs, t_zev_long src,
                       t_zev_long dst) {
    for (long i = 0, n = theirs->size(); i < n; ++i) {
        t_vexilitem* remote = theirs->at(i);
        if (remote->children) {
            copy_records_from(x, mine, remote->children.get(), src, dst);
            continue;
        }
        t_vexilitem* local = item_find(mine, remote->path->s_name);
        if (!local) continue;
        item_records_ensure(local);
        if (const t_vexilslot* r = slot_record_find(remote, src)) record_replace(local, dst, r->atoms.size(), r->atoms.data());
    }
}

void copy_remote(t_vexilstorage* x, t_symbol* name, long ac, t_atom* av) {
    t_object* other = jpatcher_resolveobj(x->patcher, name);
    if (!other) {
        if (t_symbol* path = x->aliastable.lookup(name)) other = jpatcher_resolveobj(x->patcher, path);
    }
    if (!other) return;
    if (!object_classname_compare(other, vsym.vexilstorage)) {
        object_error(x, "path does not refer to a vexilstorage");
        return;
    }
    t_zev_long src = -1;
    atom_arg_getlong(&src, 1, ac, av);
    t_zev_long dst = destination(x, ac, av, 2);
    if (!zgetfn(other, vsym.isusedslot)) return;
    if (ac < 2 || !object_method(other, vsym.isusedslot, src)) {
        object_error(x, "invalid source slot in remote object specified");
        return;
    }
    // Naming itself, the copy would delete its own source first.
    if (other == x && dst == src) return;
    if (!clear_destination(x, dst)) return;
    t_vexilitem* top = item_top(x);
    auto* theirs = zgetfn(other, vsym.getitemlist) ? object_method_ptr<t_itemlist>(other, vsym.getitemlist) : nullptr;
    if (!top || !top->children || !theirs) return;
    copy_records_from(x, top->children.get(), theirs, src, dst);
    slot_mark_used(x, dst);
    auto* theirname = object_method_ptr<t_symbol>(other, vsym.slotname_get, src);
    if (theirname && theirname != vsym.empty) slot_setname(x, dst, theirname);
    copied(x, dst);
}

}  // namespace

void vs_copy(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    if (ac == 0) return;
    if (atom_gettype(av) == ZEV_SYM) {
        copy_remote(x, atom_getsym(av), ac, av);
        return;
    }
    if (!x->clienttree) return;
    copy_local(x, ac, av);
}
