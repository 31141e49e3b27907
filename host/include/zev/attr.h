// Attributes: named, typed values of an object, declared per class.
//
// An attribute reads and writes an instance field (char, long, float or symbol) or
// goes through a getter and setter only. Setting one (by message, object_attr_set*,
// attr_args_process) runs its setter when it has one, else clips and stores the
// value, and then sends the attribute-changed notification with the attribute as data.
// Attributes are host objects that answer "getname" with their name. Each object has
// attribute objects of its own, so that two instances of a class are told apart; the
// declaration functions below take them and the class's records alike.
#pragma once

#include "zev/object.h"

// Setter: the new atoms. Getter: fills *ac/*av; when *av is none it allocates with
// atom_alloc_array (the caller frees with sysmem_freeptr).
template <class T>
using attr_setter = t_zev_err (*)(T* x, t_object* attr, long ac, t_atom* av);
template <class T>
using attr_getter = t_zev_err (*)(T* x, t_object* attr, long* ac, t_atom** av);

namespace zev::detail {
struct field_access {
    e_zev_kind type;                                   // ZEV_LONG (char/long), ZEV_FLOAT, ZEV_SYM
    int width;                                        // bytes of a number field
    std::function<void*(t_object*)> address;          // the field of an instance
};
template <class T, class F>
field_access field_of(F T::*member) {
    field_access a;
    if constexpr (std::is_same_v<F, t_symbol*>)
        a.type = ZEV_SYM;
    else if constexpr (std::is_floating_point_v<F>)
        a.type = ZEV_FLOAT;
    else
        a.type = ZEV_LONG;
    a.width = sizeof(F);
    a.address = [member](t_object* o) -> void* { return &(static_cast<T*>(o)->*member); };
    return a;
}
using erased_setter = std::function<t_zev_err(t_object*, t_object*, long, t_atom*)>;
using erased_getter = std::function<t_zev_err(t_object*, t_object*, long*, t_atom**)>;
t_object* class_addattr_impl(t_class* c, const char* name, e_zev_kind type, long size,
                             field_access field);
void attr_setaccessors_impl(t_object* attr, erased_getter get, erased_setter set);
}  // namespace zev::detail

// An attribute on a field: char, t_zev_long, float or t_symbol* members.
template <class T, class F>
t_object* class_addattr(t_class* c, const char* name, F T::*member) {
    return zev::detail::class_addattr_impl(c, name, zev::detail::field_of(member).type, 1,
                                           zev::detail::field_of(member));
}
// An attribute of size atoms of a type without a field; it needs a getter and a setter.
t_object* class_addattr_nofield(t_class* c, const char* name, e_zev_kind type, long size);

// The accessors of an attribute; either may be none.
template <class T>
void attr_setaccessors(t_object* attr, attr_getter<T> get, attr_setter<T> set) {
    zev::detail::erased_getter g;
    zev::detail::erased_setter s;
    if (get)
        g = [get](t_object* o, t_object* a, long* ac, t_atom** av) { return get(static_cast<T*>(o), a, ac, av); };
    if (set)
        s = [set](t_object* o, t_object* a, long ac, t_atom* av) { return set(static_cast<T*>(o), a, ac, av); };
    zev::detail::attr_setaccessors_impl(attr, std::move(g), std::move(s));
}

// Declarations shown by the host's attribute editor.
void attr_setclip(t_object* attr, double low, double high);  // numbers stored within [low, high]
void attr_setdefault(t_object* attr, const char* text);      // e.g. "0", "50. 50. 400. 500."
void attr_setcategory(t_object* attr, const char* category);
void attr_setstyle(t_object* attr, const char* style);
void attr_setlabel(t_object* attr, const char* label);
void attr_setsave(t_object* attr, bool save);
void attr_setinvisible(t_object* attr, bool invisible);      // the class-wide default
t_symbol* attr_getname(const t_object* attr);
// The declared properties, for the editor and for tests.
t_symbol* attr_getcategory(const t_object* attr);
t_symbol* attr_getstyle(const t_object* attr);
t_symbol* attr_getlabel(const t_object* attr);
t_symbol* attr_getdefault(const t_object* attr);
bool attr_getsave(const t_object* attr);
// The attributes of a class in declaration order.
long class_attr_count(const t_class* c);
t_object* class_attr_nth(const t_class* c, long index);

// The object's own attribute object of that name (the same one on every call, freed
// with the object; the data of its attribute-changed notification), or none.
t_object* object_attr_get(t_object* o, t_symbol* name);

// Values. getlong gives 0 and getsym the empty symbol when there is no such attribute;
// the setters answer ZEV_ERR_GENERIC then.
t_zev_long object_attr_getlong(t_object* o, t_symbol* name);
t_zev_err object_attr_setlong(t_object* o, t_symbol* name, t_zev_long v);
t_symbol* object_attr_getsym(t_object* o, t_symbol* name);
t_zev_err object_attr_setsym(t_object* o, t_symbol* name, t_symbol* s);
// When *av is none the host allocates (caller frees with sysmem_freeptr).
t_zev_err object_attr_getvalueof(t_object* o, t_symbol* name, long* ac, t_atom** av);
t_zev_err object_attr_setvalueof(t_object* o, t_symbol* name, long ac, t_atom* av);

// Per-object states shown by the attribute editor.
t_zev_err object_attr_setdisabled(t_object* o, t_symbol* name, long disabled);
long object_attr_getdisabled(t_object* o, t_symbol* name);
t_zev_err object_attr_setinvisible(t_object* o, t_symbol* name, long invisible);
long object_attr_getinvisible(t_object* o, t_symbol* name);

// Applies the "@name values..." settings among creation atoms, in order; atoms before
// the first "@" word are left to the caller.
t_zev_err attr_args_process(t_object* o, long ac, t_atom* av);
// The number of atoms before the first "@" word.
long attr_args_offset(long ac, const t_atom* av);
