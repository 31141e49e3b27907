// The value a client box holds: an atom list that every change replaces whole, and the
// messages that reach it (int, float, list, setvalueof, getvalueof).
//
// Every value put into the box notifies its observers with "modified", also when it
// equals the old one: observers decide for themselves what counts as a change. A value
// that cannot be allocated leaves the old one in place and notifies nothing.
//
// A box may have a range: the attributes "minimum" and "maximum", each unset (no atoms)
// until given a number and unset again by giving none. Numbers put into the value are
// held at or above a set minimum and at or below a set maximum; unset, nothing changes.
#pragma once

#include <zev/attr.h>
#include <zev/object.h>
#include <zev/raii.h>

struct kit_range {
    zev::atoms minimum, maximum;  // one number each, or none
};

// Replaces value with a copy of (ac, av) and notifies owner's observers. On allocation
// failure "could not allocate value" is posted, value is unchanged and
// ZEV_ERR_OUT_OF_MEM returned.
t_zev_err kit_value_set(t_object* owner, zev::atoms& value, long ac, const t_atom* av,
                        const kit_range* range = nullptr);
// getvalueof: when *av is none, a new sysmem block of the value (none when it is empty)
// for the caller to free; otherwise at most *ac atoms are copied into *av. *ac gets the
// count. ZEV_ERR_OUT_OF_MEM when the block cannot be made (*ac 0, *av none).
t_zev_err kit_value_get(const zev::atoms& value, long* ac, t_atom** av);

// The range's attributes: kit_value_range(x) is the instance's kit_range.
t_zev_err kit_range_get(const zev::atoms& end, long* ac, t_atom** av);
t_zev_err kit_range_set(zev::atoms& end, long ac, const t_atom* av);

// The value messages of a class whose instances T keep their value in T::value and
// their range in T::range.
template <class T>
t_zev_err kit_value_put(T* x, long ac, const t_atom* av) {
    return kit_value_set(x, x->value, ac, av, &x->range);
}
template <class T>
void kit_value_int(T* x, t_zev_long v) {
    t_atom a;
    atom_setlong(&a, v);
    kit_value_put(x, 1, &a);
}
template <class T>
void kit_value_float(T* x, double v) {
    t_atom a;
    atom_setfloat(&a, v);
    kit_value_put(x, 1, &a);
}
template <class T>
void kit_value_list(T* x, t_symbol*, long ac, t_atom* av) {
    kit_value_put(x, ac, av);
}
template <class T>
t_zev_err kit_value_setvalueof(T* x, long ac, t_atom* av) {
    return kit_value_put(x, ac, av);
}
template <class T>
t_zev_err kit_value_getvalueof(T* x, long* ac, t_atom** av) {
    return kit_value_get(x->value, ac, av);
}

template <class T>
void kit_value_addmethods(t_class* c) {
    class_addmethod(c, kit_value_int<T>, "int", ZEV_LONG);
    class_addmethod(c, kit_value_float<T>, "float", ZEV_FLOAT);
    class_addmethod(c, kit_value_list<T>, "list", ZEV_LIST);
    class_addmethod(c, kit_value_setvalueof<T>, "setvalueof", ZEV_PRIVATE);
    class_addmethod(c, kit_value_getvalueof<T>, "getvalueof", ZEV_PRIVATE);
    attr_setaccessors<T>(class_addattr_nofield(c, "minimum", ZEV_FLOAT, 1),
                         [](T* x, t_object*, long* ac, t_atom** av) { return kit_range_get(x->range.minimum, ac, av); },
                         [](T* x, t_object*, long ac, t_atom* av) { return kit_range_set(x->range.minimum, ac, av); });
    attr_setaccessors<T>(class_addattr_nofield(c, "maximum", ZEV_FLOAT, 1),
                         [](T* x, t_object*, long* ac, t_atom** av) { return kit_range_get(x->range.maximum, ac, av); },
                         [](T* x, t_object*, long ac, t_atom* av) { return kit_range_set(x->range.maximum, ac, av); });
}
