// Boxes: the host class "jbox", making boxes, scripting names and deleting.
//
// A box owns its saved dictionary and, through object_free, its object. The scripting
// name is the box's attribute "varname", whose setter renames within the patcher; so a
// rename, from jbox_set_varname or from a "varname" message, reaches the box's observers
// as an attribute change of "varname". A box that has joined its patcher reports its
// arrival, renames and deletion to the patcher's observers as well, so that an object
// can follow the boxes of its patcher without observing each one.
#include "class_table.h"
#include "context.h"
#include "patcher_body.h"
#include "zev/obex.h"
#include "zev/observe.h"

namespace zev::host {

t_symbol* sym_box_key() {
    static t_symbol* s = gensym("#B");
    return s;
}

namespace {

void box_free(box_body* b) {
    patcher_unlink(b);
    if (b->saved) object_free(b->saved);
    b->saved = nullptr;
}

void box_rename(box_body* b, t_symbol* name) {
    patcher_body* p = b->patcher;
    if (!b->linked || !p) {
        b->varname = p ? patcher_unique_name(p, b, name) : (name ? name : sym_empty());
        return;
    }
    auto it = p->names.find(b->varname);
    if (it != p->names.end() && it->second == b) {
        p->names.erase(it);
        patcher_name_released(p, b->varname);
    }
    b->varname = patcher_unique_name(p, b, name);
    if (b->varname != sym_empty()) p->names[b->varname] = b;
    object_notify(p, patcher_notify_symbols().box_rename, b);
}

t_zev_err box_varname_set(box_body* b, t_object*, long ac, t_atom* av) {
    box_rename(b, ac > 0 ? atom_getsym(av) : sym_empty());
    return ZEV_ERR_NONE;
}

}  // namespace

t_class* box_class() {
    static t_class* c = [] {
        t_class* k = internal_class<box_body>("jbox", box_free);
        t_object* a = class_addattr(k, "varname", &box_body::varname);
        attr_setaccessors<box_body>(a, nullptr, box_varname_set);
        return k;
    }();
    return c;
}

box_body* as_box(const t_object* o) {
    if (!o || !object_valid(o) || o->o_class != box_class()) return nullptr;
    return static_cast<box_body*>(const_cast<t_object*>(o));
}

void box_free_object_first(t_object* o) {
    box_body* b = as_box(o);
    if (!b || !b->object) return;
    // A patcher being freed takes all its boxes: its observers hear of that instead.
    object_record* pr = b->linked ? record_of(b->patcher) : nullptr;
    if (pr && !pr->dying) object_notify(b->patcher, patcher_notify_symbols().box_free, b);
    // An observer of the patcher may have deleted the object meanwhile.
    if (b->object) object_free(b->object);
}

bool box_free_notified(const t_object* o) {
    box_body* b = as_box(o);
    return b && b->free_notified;
}

void box_forget_object(t_object* o) {
    t_object* box = object_get_box(o);
    if (box_body* b = as_box(box); b && b->object == o) b->object = nullptr;
}

}  // namespace zev::host

using zev::host::as_box;
using zev::host::box_body;

bool object_isbox(const t_object* o) { return as_box(o) != nullptr; }

const t_patcher_notify_symbols& patcher_notify_symbols() {
    static const t_patcher_notify_symbols s{gensym("box_new"), gensym("box_rename"), gensym("box_free")};
    return s;
}

t_object* jpatcher_newbox(t_object* patcher, t_symbol* classname, long ac, t_atom* av, t_symbol* varname,
                          t_dictionary* saved) {
    zev::host::patcher_body* p = zev::host::as_patcher(patcher);
    t_class* c = class_findbyname(ZEV_CLASS_BOX, classname);
    box_body* b = p && c && c->atoms ? object_alloc<box_body>(zev::host::box_class()) : nullptr;
    if (!b) {
        if (saved) object_free(saved);
        return nullptr;
    }
    b->patcher = p;
    b->classname = classname;
    b->saved = saved;
    if (ac > 0 && av) b->args.assign(av, av + ac);
    b->varname = zev::host::patcher_unique_name(p, b, varname);
    t_object* o = nullptr;
    {
        zev::host::binding_scope bind(patcher, b, saved);
        o = c->atoms(classname, ac, av);
    }
    if (!o || !object_valid(o)) {
        object_free(b);
        return nullptr;
    }
    b->object = o;
    object_obex_store(o, zev::host::sym_box_key(), b);
    zev::host::patcher_link(p, b);
    object_notify(p, patcher_notify_symbols().box_new, b);
    return object_valid(b) ? b : nullptr;  // an observer may have deleted it at once
}

void jbox_delete(t_object* box) {
    if (as_box(box)) object_free(box);
}

t_object* jbox_get_nextobject(t_object* box) {
    box_body* b = as_box(box);
    return b ? b->next : nullptr;
}

t_symbol* jbox_get_zevclass(t_object* box) {
    box_body* b = as_box(box);
    return b ? b->classname : sym_empty();
}

t_object* jbox_get_object(t_object* box) {
    box_body* b = as_box(box);
    return b && object_valid(b->object) ? b->object : nullptr;
}

t_object* jbox_get_patcher(t_object* box) {
    box_body* b = as_box(box);
    return b ? b->patcher : nullptr;
}

t_symbol* jbox_get_varname(t_object* box) {
    box_body* b = as_box(box);
    return b && b->varname ? b->varname : sym_empty();
}

t_zev_err jbox_set_varname(t_object* box, t_symbol* name) {
    if (!as_box(box)) return ZEV_ERR_GENERIC;
    t_atom a;
    atom_setsym(&a, name ? name : sym_empty());
    return object_attr_setvalueof(box, gensym("varname"), 1, &a);
}

t_dictionary* jbox_get_saveddict(t_object* box) {
    box_body* b = as_box(box);
    return b ? b->saved : nullptr;
}

std::vector<t_atom> jbox_get_args(t_object* box) {
    box_body* b = as_box(box);
    return b ? b->args : std::vector<t_atom>{};
}

bool isbpatcher(t_object* box) { return jbox_get_zevclass(box) == gensym("bpatcher"); }

t_object* object_get_box(t_object* o) {
    // The box is kept apart from the rest of obex: every value change asks for it.
    zev::host::object_extra* e = zev::host::extra_if(o);
    t_object* box = e ? e->box : nullptr;
    return box && object_valid(box) && as_box(box) ? box : nullptr;
}
