// Reading and setting clients' values, and comparing values.
//
// A client is a box (its object holds the value) or, for an attribute client, the box
// of the object whose attribute holds it; an attribute the box itself lacks is looked
// for on the box's object.
#include "frame/changes.h"
#include "frame/symbols.h"
#include "registry/tree.h"

namespace {

// The object to read or write an attribute on: the client when it has the attribute,
// else the object in the client's box.
t_object* attribute_holder(t_vexilitem* item) {
    if (object_attr_get(item->client, item->attribute)) return item->client;
    t_object* inner = jbox_get_object(item->client);
    return inner && object_attr_get(inner, item->attribute) ? inner : nullptr;
}

t_object* value_holder(t_vexilitem* item) {
    t_object* inner = jbox_get_object(item->client);
    return inner ? inner : item->client;
}

}  // namespace

namespace {

// Room for the values clients mostly hold, so that a fetch needs no block of its own.
constexpr long local_atoms = 64;

// A client's value as it answered: in the caller's local atoms when it fit, else in a
// block of its own. The local atoms are left unset: the client writes those it answers
// with, and clearing a kilobyte for every fetch cost more than the fetch.
struct t_fetched {
    union {
        t_atom local[local_atoms];
    };
    t_fetched() {}
    zev::atoms block;
    long ac = 0;
    t_atom* av = nullptr;
};

t_zev_err value_get(t_vexilitem* item, long* ac, t_atom** av) {
    if (!item->attribute) return object_getvalueof(value_holder(item), ac, av);
    t_object* o = attribute_holder(item);
    return o ? object_attr_getvalueof(o, item->attribute, ac, av) : ZEV_ERR_GENERIC;
}

// A plain value is asked for into the local atoms. One that may not have fit (it fills
// them), or that was refused there, is asked for again into a block the client makes;
// a client that answers with a block of its own instead has it kept. Attribute getters
// are left to allocate as they always have.
bool fetch(t_vexilitem* item, t_fetched& f) {
    if (!item->attribute) {
        f.ac = local_atoms;
        f.av = f.local;
        t_zev_err err = value_get(item, &f.ac, &f.av);
        if (f.av != f.local) {
            f.block = zev::atoms(f.ac, f.av);
            f.av = f.block.data();
            if (err == ZEV_ERR_NONE) return true;
            f.block.reset();
        } else if (err == ZEV_ERR_NONE && f.ac < local_atoms) {
            return true;
        }
    }
    f.ac = 0;
    f.av = nullptr;
    t_zev_err err = value_get(item, &f.ac, &f.av);
    f.block = zev::atoms(f.ac, f.av);
    f.av = f.block.data();
    f.ac = f.block.size();
    return err == ZEV_ERR_NONE;
}

}  // namespace

long value_fetch(t_vexilitem* item, bool* changed) {
    if (changed) *changed = true;
    if (!item->client) return -1;
    t_fetched f;
    if (!fetch(item, f)) return -1;
    if (changed) *changed = !values_equal(f.ac, f.av, item->value.size(), item->value.data());
    if (f.block.data()) {
        item->value = std::move(f.block);
        return 0;
    }
    // The item's block is reused when the length is the same, as it mostly is.
    return item->value.assign(f.ac, f.av) ? 0 : -1;
}

long value_send(t_vexilitem* item, long ac, t_atom* av) {
    if (!item->client) return -1;
    sending_scope sending(item);
    if (item->attribute) {
        t_object* o = attribute_holder(item);
        return o && object_attr_setvalueof(o, item->attribute, ac, av) == ZEV_ERR_NONE ? 0 : -1;
    }
    return object_setvalueof(value_holder(item), ac, av) == ZEV_ERR_NONE ? 0 : -1;
}

t_zev_long float_to_long(double f) {
    t_atom a;
    atom_setfloat(&a, static_cast<float>(f));
    return atom_getlong(&a);
}

bool values_equal(long ac, const t_atom* a, long bc, const t_atom* b) {
    if (ac == 0 || bc == 0 || ac != bc) return false;
    auto number = [](e_zev_kind t) { return t == ZEV_LONG || t == ZEV_FLOAT; };
    for (long i = 0; i < ac; ++i) {
        const t_atom& p = a[i];
        const t_atom& q = b[i];
        bool equal = true;  // atoms of other kinds never make a difference
        if (p.a_type == ZEV_LONG && q.a_type == ZEV_LONG)
            equal = p.a_w.w_long == q.a_w.w_long;
        else if (p.a_type == ZEV_LONG && q.a_type == ZEV_FLOAT)
            equal = p.a_w.w_long == atom_getlong(&q);
        else if (p.a_type == ZEV_FLOAT && q.a_type == ZEV_LONG)
            equal = p.a_w.w_float == static_cast<float>(q.a_w.w_long);
        else if (p.a_type == ZEV_FLOAT && q.a_type == ZEV_FLOAT)
            equal = p.a_w.w_float == q.a_w.w_float;
        else if (p.a_type == ZEV_SYM && q.a_type == ZEV_SYM)
            equal = p.a_w.w_sym == q.a_w.w_sym;
        else if ((number(p.a_type) && q.a_type == ZEV_SYM) || (p.a_type == ZEV_SYM && number(q.a_type)))
            equal = false;
        if (!equal) return false;
    }
    return true;
}

namespace {

void grab_list(t_itemlist* list) {
    if (!list) return;
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client()) continue;
        if (item->name == vsym.top || item->isautovexil) {
            grab_list(item->children.get());
        } else if (item->name == vsym.empty) {
            continue;
        } else if (item->children) {
            grab_list(item->children.get());
        } else {
            value_fetch(item);
        }
    }
}

}  // namespace

void vs_grab(t_vexilstorage* x) {
    grab_list(vs_getitemlist(x));
    change_rows(x);
}
