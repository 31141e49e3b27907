// Reading and changing single stored values, live client values by name, and the
// reports of clients, slots and slot names.
#include <cstring>
#include <string>

#include "frame/changes.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "presets/access.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

// The item a client argument names, when its client is still there.
t_vexilitem* live_item(t_vexilstorage* x, long ac, t_atom* av) {
    if (!x->clienttree || ac < 1 || atom_gettype(av) != ZEV_SYM) return nullptr;
    t_vexilitem* item = item_resolve(x, atom_getsym(av));
    return item && item->has_client() ? item : nullptr;
}

// A slot argument: a number of 0 or more, else -1.
t_zev_long slot_arg(long ac, t_atom* av, long index) {
    if (index >= ac) return -1;
    e_zev_kind t = atom_gettype(av + index);
    if (t != ZEV_LONG && t != ZEV_FLOAT) return -1;
    t_zev_long n = atom_getlong(av + index);
    return n >= 0 ? n : -1;
}

// The item's first record of slot n changed in place, or a new one; false when none
// could be made.
bool record_store(t_vexilitem* item, t_zev_long n, long ac, const t_atom* av) {
    item_records_ensure(item);
    if (t_vexilslot* r = slot_record_find(item, n)) return record_change(item, r, ac, av);
    return record_append_copy(item, n, ac, av);
}

// A box found by path name in the patcher, or through the alias table.
struct t_resolved {
    t_object* box = nullptr;
    // When set, report_live and vs_anything work on this attribute; when null, on the value of the
    // object inside the box.
    t_symbol* attr = nullptr;
    t_object* holder = nullptr;  // the patcher holding the box (locate)
};

// The name is tried as a path first and as an alias only when that finds no box, so a path wins
// over an alias of the same spelling. A null box in the result means neither matched.
t_resolved resolve_client(t_vexilstorage* x, t_symbol* name) {
    t_resolved r;
    r.box = jpatcher_resolvebox_ex(x->patcher, name, &r.attr, &r.holder);
    if (!r.box) {
        if (t_symbol* path = x->aliastable.lookup(name)) r.box = jpatcher_resolvebox_ex(x->patcher, path, &r.attr, &r.holder);
    }
    return r;
}

// The box's own attribute wins over one of the same name on the object inside it; null when
// neither has it.
t_object* attribute_object(t_object* box, t_symbol* attr) {
    if (object_attr_get(box, attr)) return box;
    t_object* inner = jbox_get_object(box);
    return inner && object_attr_get(inner, attr) ? inner : nullptr;
}

// Puts out name followed by the live value of a resolved client; nothing when it cannot
// be read.
void report_live(t_vexilstorage* x, t_symbol* name, const t_resolved& r) {
    long ac = 0;
    t_atom* av = nullptr;
    t_zev_err err = ZEV_ERR_GENERIC;
    if (r.attr) {
        if (t_object* o = attribute_object(r.box, r.attr)) err = object_attr_getvalueof(o, r.attr, &ac, &av);
    } else if (t_object* o = jbox_get_object(r.box)) {
        err = object_getvalueof(o, &ac, &av);
    }
    if (err == ZEV_ERR_NONE) object_obex_dumpout(x, name, ac, av);
    if (av) sysmem_freeptr(av);
}

// Calls report for the leaf items that have a client, depth first, with each list sorted by
// priority before it is walked. An item without a client is passed over together with its
// children.
template <class F>
void report_walk(t_itemlist* list, F&& report) {
    if (!list) return;
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client()) continue;
        // This test stands before the one for the empty name, so an autovexil item with children
        // is entered even when its own name is empty; any other item of empty name is skipped with
        // all below it.
        if ((item->name == vsym.top || item->isautovexil) && item->children)
            report_walk(item->children.get(), report);
        else if (item->name == vsym.empty)
            continue;
        else if (item->children)
            report_walk(item->children.get(), report);
        else
            report(item);
    }
}

// May be null; report_walk accepts that, and its callers then send only their closing done.
t_itemlist* top_children(t_vexilstorage* x) {
    t_vexilitem* top = item_top(x);
    return top ? top->children.get() : nullptr;
}

void put_slotname(t_vexilstorage* x, t_zev_long n) {
    t_symbol* name = slotname_get(x, n);
    t_symbol* word;
    if (slot_isused(x, n))
        word = name != vsym.empty ? name : vsym.unnamed;
    else
        word = name != vsym.empty ? gensym(std::string("(") + name->s_name + ")") : vsym.undefined;
    t_atom av[2];
    atom_setlong(&av[0], n);
    atom_setsym(&av[1], word);
    object_obex_dumpout(x, vsym.slotname, 2, av);
}

// Closes a report under the report's own selector, so a receiver can tell where the list ends even
// when it was empty.
void put_done(t_vexilstorage* x, t_symbol* sel) {
    t_atom a;
    atom_setsym(&a, vsym.done);
    object_obex_dumpout(x, sel, 1, &a);
}

}  // namespace

bool state_differs(t_vexilstorage* x, t_itemlist* list, t_zev_long n) {
    if (!list) return false;
    itemlist_sort_priority(list);
    for (long i = 0, count = list->size(); i < count; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client() || !item->active) continue;
        const t_vexilslot* r = slot_record_find(item, n);
        if (r && (x->changereset || !values_equal(item->value.size(), item->value.data(), r->atoms.size(), r->atoms.data())))
            return true;
        if (state_differs(x, item->children.get(), n)) return true;
    }
    return false;
}

void vs_getstoredvalue(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getstoredvalue, s, ac, av)) return;
    t_vexilitem* item = live_item(x, ac, av);
    t_zev_long n = slot_arg(ac, av, 1);
    if (!item || n < 0) return;
    if (const t_vexilslot* r = slot_record_find(item, n)) object_obex_dumpout(x, atom_getsym(av), r->atoms.size(), r->atoms.data());
}

void vs_setstoredvalue(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_setstoredvalue, s, ac, av)) return;
    if (ac < 3) return;
    t_vexilitem* item = live_item(x, ac, av);
    t_zev_long n = slot_arg(ac, av, 1);
    if (!item || n < 0) return;
    if (!record_store(item, n, ac - 2, av + 2)) return;
    preset_set_changed(x);
    char edited = x->edited;
    if (x->interpslot == -1) x->edited = state_differs(x, x->clienttree.get(), x->currentslot) ? 1 : 0;
    if (x->edited != edited)
        change_stored(x);
    else
        change_stored_row(x, item);
}

void vs_setall(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_setall, s, ac, av)) return;
    if (x->usedslots.missing()) return;
    t_vexilitem* item = live_item(x, ac, av);
    if (!item) return;
    bool changed = false;
    for (long i : x->usedslots.used()) {
        if (slot_islocked(x, i)) continue;
        changed = record_store(item, i, ac - 1, av + 1) || changed;
        x->edited = 1;
    }
    if (changed) preset_set_changed(x);
    change_stored_row(x, item);
}

void vs_dump(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_dump, s, ac, av)) return;
    // Each item is resolved again by its path, and one whose box is not found is left out of the
    // dump.
    report_walk(top_children(x), [x](t_vexilitem* item) {
        t_resolved r;
        r.box = jpatcher_resolvebox(x->patcher, item->path, &r.attr);
        if (r.box) report_live(x, item->path, r);
    });
    put_done(x, vsym.dump);
}

void vs_getclientlist(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getclientlist, s, ac, av)) return;
    // Shares report_walk with vs_dump, so both list the clients in the same order.
    report_walk(top_children(x), [x](t_vexilitem* item) {
        t_atom a;
        atom_setsym(&a, item->path);
        object_obex_dumpout(x, vsym.clientlist, 1, &a);
    });
    put_done(x, vsym.clientlist);
}

t_zev_long vs_usedslotlist(t_vexilstorage* x, long* ac, t_atom** av) {
    if (!ac || !av) return -1;
    std::vector<long> used = x->usedslots.used();
    long count = static_cast<long>(used.size());
    *ac = 0;
    *av = nullptr;
    if (count == 0) return 0;
    auto* list = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * static_cast<std::size_t>(count)));
    if (!list) return -4;
    long k = 0;
    for (long i : used) atom_setlong(&list[k++], i);
    *ac = count;
    *av = list;
    return 0;
}

t_zev_long vs_isusedslot(t_vexilstorage* x, t_zev_long n) { return x->usedslots.entry(n); }

t_symbol* vs_slotname_get(t_vexilstorage* x, t_zev_long n) { return slotname_get(x, n); }

void vs_getslotlist(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_getslotlist, s, ac, av)) return;
    long count = 0;
    t_atom* list = nullptr;
    if (vs_usedslotlist(x, &count, &list) != 0) return;
    // With no used slot this still sends the selector, with a count of 0, so the asker gets an
    // answer.
    object_obex_dumpout(x, vsym.slotlist, count, list);
    if (list) sysmem_freeptr(list);
}

void vs_getslotname(t_vexilstorage* x, t_zev_long n) {
    if (n >= 0) put_slotname(x, n);
}

void vs_getslotnamelist(t_vexilstorage* x, t_zev_long flag) {
    if (flag) {
        for (long n : x->usedslots.used()) put_slotname(x, n);
    } else {
        // A line for every number up to the largest: billions after one far store, so the
        // report stops between lines when the host is asked to stop.
        for (long n = 0, len = x->usedslots.length(); n < len && !zev_interrupted(); ++n) put_slotname(x, n);
    }
    put_done(x, vsym.slotname);
}

void vs_anything(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_anything, s, ac, av)) return;
    if (std::strncmp(s->s_name, "get", 3) == 0) {
        t_symbol* c = gensym(s->s_name + 3);
        t_resolved r = resolve_client(x, c);
        if (r.box) report_live(x, c, r);
        else zev_refuse_message(x, s);
        return;
    }
    t_resolved r = resolve_client(x, s);
    if (!r.box) {
        // Silent here; the sender may tell its user that no such message or client exists.
        zev_refuse_message(x, s);
        return;
    }
    // The client's echo of this very change is not reported in modes 3 and 4.
    char outputmode = x->outputmode;
    if (outputmode_quiet(outputmode)) x->outputmode = output_none;
    if (r.attr) {
        if (t_object* o = attribute_object(r.box, r.attr)) object_attr_setvalueof(o, r.attr, ac, av);
    } else if (t_object* o = jbox_get_object(r.box)) {
        object_setvalueof(o, ac, av);
    }
    x->outputmode = outputmode;
}

void vs_locate(t_vexilstorage* x, t_symbol*, long ac, t_atom* av) {
    if (ac < 1) return;
    t_resolved r = resolve_client(x, atom_getsym(av));
    if (!r.box) return;
    // A box can be found without its holder being known, and then there is no patcher to bring to
    // the front.
    if (!r.holder) {
        object_post(x, "no parent patcher found");
        return;
    }
    typedmess(r.holder, vsym.front, 0, nullptr);
}
