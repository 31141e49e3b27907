// The value a client box holds: an atom list that every change replaces whole, and the
// messages that reach it (int, float, list, setvalueof, getvalueof).
//
// Every value put into the box notifies its observers with "modified", also when it
// equals the old one: observers decide for themselves what counts as a change. A value
// that cannot be allocated leaves the old one in place and notifies nothing.
#pragma once

#include <zev/object.h>
#include <zev/raii.h>

// Replaces value with a copy of (ac, av) and notifies owner's observers. On allocation
// failure "could not allocate value" is posted, value is unchanged and
// ZEV_ERR_OUT_OF_MEM returned.
t_zev_err kit_value_set(t_object* owner, zev::atoms& value, long ac, const t_atom* av);
// getvalueof: when *av is none, a new sysmem block of the value (none when it is empty)
// for the caller to free; otherwise at most *ac atoms are copied into *av. *ac gets the
// count. ZEV_ERR_OUT_OF_MEM when the block cannot be made (*ac 0, *av none).
t_zev_err kit_value_get(const zev::atoms& value, long* ac, t_atom** av);

// The value messages of a class whose instances T keep their value in T::value.
template <class T>
void kit_value_int(T* x, t_zev_long v) {
    t_atom a;
    atom_setlong(&a, v);
    kit_value_set(x, x->value, 1, &a);
}
template <class T>
void kit_value_float(T* x, double v) {
    t_atom a;
    atom_setfloat(&a, v);
    kit_value_set(x, x->value, 1, &a);
}
template <class T>
void kit_value_list(T* x, t_symbol*, long ac, t_atom* av) {
    kit_value_set(x, x->value, ac, av);
}
template <class T>
t_zev_err kit_value_setvalueof(T* x, long ac, t_atom* av) {
    return kit_value_set(x, x->value, ac, av);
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
}
