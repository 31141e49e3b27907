// Attribute values of objects: reading and writing fields, setters and getters, the
// "@name values" creation form and the per-object editor states.
//
// A number stored without a setter is clipped to the declared range and then to what
// its field can hold, so that no store wraps around. Every set ends with the
// attribute-changed notification, whatever the setter answered: observers re-read the
// value rather than trust the request.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "class_table.h"
#include "context.h"
#include "zev/observe.h"
#include "zev/sysmem.h"

namespace zev::host {

namespace {

// Range checks come before the cast because converting an out-of-range double to an integer is
// undefined. NaN becomes 0, and the cast itself drops the fraction. For a 16-bit field 40000 is
// stored as 32767 and -2.9 as -2.
template <class N>
N clamp_to(double v) {
    double lo = static_cast<double>(std::numeric_limits<N>::lowest());
    double hi = static_cast<double>(std::numeric_limits<N>::max());
    if (v != v) return N{};
    // The test is >= because the largest 64-bit integer has no exact double: hi rounds up to 2^63,
    // which the cast could not hold.
    if (v >= hi) return std::numeric_limits<N>::max();
    if (v <= lo) return std::numeric_limits<N>::lowest();
    return static_cast<N>(v);
}

void store_long(void* p, int width, double v) {
    switch (width) {
    case 1: *static_cast<char*>(p) = clamp_to<char>(v); break;
    case 2: *static_cast<std::int16_t*>(p) = clamp_to<std::int16_t>(v); break;
    case 8: *static_cast<std::int64_t*>(p) = clamp_to<std::int64_t>(v); break;
    // Width 4 lands here, and so does any width not listed above.
    default: *static_cast<std::int32_t*>(p) = clamp_to<std::int32_t>(v); break;
    }
}

double load_long(const void* p, int width) {
    switch (width) {
    case 1: return *static_cast<const char*>(p);
    case 2: return *static_cast<const std::int16_t*>(p);
    case 8: return static_cast<double>(*static_cast<const std::int64_t*>(p));
    default: return *static_cast<const std::int32_t*>(p);
    }
}

// Writes only the first atom, and the field's own type, not the atom's, decides the conversion. A
// symbol sent to a number field reads as 0 and is then clipped, so with a range of 1 to 10 it
// stores 1.
void field_store(t_object* o, const attr_record* a, const t_atom* v) {
    void* p = a->field.address(o);
    if (a->field.type == ZEV_SYM) {
        *static_cast<t_symbol**>(p) = atom_getsym(v);
        return;
    }
    double x = a->field.type == ZEV_FLOAT ? static_cast<double>(atom_getfloat(v)) : atom_getlong(v);
    // The order of min and max settles two odd cases: a NaN fails both comparisons and ends as
    // low, and low wins should it exceed high.
    if (a->clip) x = std::max(a->low, std::min(x, a->high));
    if (a->field.type == ZEV_FLOAT) {
        if (a->field.width == 8)
            *static_cast<double*>(p) = x;
        else
            *static_cast<float*>(p) = static_cast<float>(x);
        return;
    }
    store_long(p, a->field.width, x);
}

void field_load(t_object* o, const attr_record* a, t_atom* v) {
    const void* p = a->field.address(o);
    if (a->field.type == ZEV_SYM) {
        t_symbol* s = *static_cast<t_symbol* const*>(p);
        atom_setsym(v, s ? s : sym_empty());
    } else if (a->field.type == ZEV_FLOAT) {
        atom_setfloat(v, a->field.width == 8 ? *static_cast<const double*>(p) : *static_cast<const float*>(p));
    } else {
        // A 64-bit field may hold more than an atom's long can, so the value read is clamped
        // rather than wrapped.
        atom_setlong(v, clamp_to<t_zev_long>(load_long(p, a->field.width)));
    }
}

// Validity is tested before o_class is read, so a stale pointer yields none instead of a lookup
// through a dead object.
attr_record* attr_of(t_object* o, t_symbol* name) {
    if (!o || !object_valid(o)) return nullptr;
    return class_attr_find(o->o_class, name);
}

// The attribute's value as one atom, through the getter when there is one.
bool first_value(t_object* o, attr_record* a, t_atom* out) {
    if (!a->get) {
        if (!a->field.address) return false;
        field_load(o, a, out);
        return true;
    }
    // Starting from zero and none makes the getter allocate its own block, which is released below
    // whether or not the getter succeeded. The first atom therefore has to be copied out before
    // that.
    long ac = 0;
    t_atom* av = nullptr;
    bool ok = a->get(o, a, &ac, &av) == ZEV_ERR_NONE && ac > 0 && av;
    if (ok) *out = av[0];
    sysmem_freeptr(av);
    return ok;
}

bool is_attr_word(const t_atom& a) {
    return a.a_type == ZEV_SYM && a.a_w.w_sym && a.a_w.w_sym->s_name[0] == '@';
}

// Finds or creates the object's own editor bits: 1 is disabled, 2 is invisible. A new entry starts
// from the class's invisible flag, and later changes to that flag no longer reach this object. The
// object must have a record.
unsigned char& state_of(t_object* o, const attr_record* a) {
    auto& states = extra_of(*record_of(o)).attr_states;
    for (auto& [attr, bits] : states)
        if (attr == a) return bits;
    states.emplace_back(a, static_cast<unsigned char>(a->invisible ? 2 : 0));
    return states.back().second;
}

// Reads the same bits without creating an entry, so merely asking leaves the object following the
// class's flag.
unsigned char state_bits(t_object* o, const attr_record* a) {
    if (object_extra* e = extra_if(o))
        for (auto& [attr, bits] : e->attr_states)
            if (attr == a) return bits;
    return a->invisible ? 2 : 0;
}

t_zev_err set_state(t_object* o, t_symbol* name, unsigned char bit, long on) {
    attr_record* a = attr_of(o, name);
    if (!a || !record_of(o)) return ZEV_ERR_GENERIC;
    unsigned char& bits = state_of(o, a);
    // Only the named bit changes: from 2, setting disabled gives 3 and clearing it again gives 2.
    bits = static_cast<unsigned char>(on ? bits | bit : bits & ~bit);
    return ZEV_ERR_NONE;
}

}  // namespace

// The common path of every set. A setter takes precedence over the field and may be called with no
// atoms, whereas a plain field needs at least one.
t_zev_err attr_store(t_object* o, attr_record* a, long ac, t_atom* av) {
    if (!av) ac = 0;
    t_zev_err err = ZEV_ERR_NONE;
    if (a->set) {
        err = a->set(o, a, ac, av);
    } else if (a->field.address && ac > 0) {
        field_store(o, a, av);
    } else {
        // Nothing was written, so this returns before the notification.
        return ZEV_ERR_GENERIC;
    }
    // Sent after the store so that observers reading back see the new value, and sent even if the
    // setter returned an error. It carries the object's own attribute object, the one
    // object_attr_get answers.
    object_notify(o, notify_symbols().attr_modified, attr_object_of(o, a));
    return err;
}

}  // namespace zev::host

using namespace zev::host;

t_object* object_attr_get(t_object* o, t_symbol* name) {
    attr_record* a = attr_of(o, name);
    return a ? attr_object_of(o, a) : nullptr;
}

t_zev_long object_attr_getlong(t_object* o, t_symbol* name) {
    attr_record* a = attr_of(o, name);
    t_atom v;
    return a && first_value(o, a, &v) ? atom_getlong(&v) : 0;
}

t_symbol* object_attr_getsym(t_object* o, t_symbol* name) {
    attr_record* a = attr_of(o, name);
    t_atom v;
    return a && first_value(o, a, &v) ? atom_getsym(&v) : sym_empty();
}

// The atom lives on this stack frame, so a setter must copy what it wants to keep.
t_zev_err object_attr_setlong(t_object* o, t_symbol* name, t_zev_long v) {
    t_atom a;
    atom_setlong(&a, v);
    return object_attr_setvalueof(o, name, 1, &a);
}

t_zev_err object_attr_setsym(t_object* o, t_symbol* name, t_symbol* s) {
    t_atom a;
    atom_setsym(&a, s);
    return object_attr_setvalueof(o, name, 1, &a);
}

t_zev_err object_attr_getvalueof(t_object* o, t_symbol* name, long* ac, t_atom** av) {
    attr_record* a = attr_of(o, name);
    if (!a || !ac || !av) return ZEV_ERR_GENERIC;
    if (a->get) return a->get(o, a, ac, av);
    if (!a->field.address) return ZEV_ERR_GENERIC;
    char alloc = 0;
    // When *av is none this makes a one-atom block that the caller must free; otherwise the
    // caller's array is used and must have room for one atom.
    t_zev_err err = atom_alloc(ac, av, &alloc);
    if (err != ZEV_ERR_NONE) return err;
    field_load(o, a, *av);
    *ac = 1;
    return ZEV_ERR_NONE;
}

t_zev_err object_attr_setvalueof(t_object* o, t_symbol* name, long ac, t_atom* av) {
    attr_record* a = attr_of(o, name);
    return a ? attr_store(o, a, ac, av) : ZEV_ERR_GENERIC;
}

t_zev_err object_attr_setdisabled(t_object* o, t_symbol* name, long disabled) { return set_state(o, name, 1, disabled); }

long object_attr_getdisabled(t_object* o, t_symbol* name) {
    attr_record* a = attr_of(o, name);
    return a && (state_bits(o, a) & 1) ? 1 : 0;
}

t_zev_err object_attr_setinvisible(t_object* o, t_symbol* name, long invisible) {
    return set_state(o, name, 2, invisible);
}

long object_attr_getinvisible(t_object* o, t_symbol* name) {
    attr_record* a = attr_of(o, name);
    return a && (state_bits(o, a) & 2) ? 1 : 0;
}

// Index of the first "@" word, or ac when there is none: for 1 2 @size 5 it is 2. Constructors can
// thus treat the atoms before it as plain arguments.
long attr_args_offset(long ac, const t_atom* av) {
    if (!av || ac < 0) return 0;
    for (long i = 0; i < ac; ++i)
        if (is_attr_word(av[i])) return i;
    return ac;
}

// For 7 @size 3 4 @mode the 7 is skipped, size is set with the two atoms 3 4, and mode with none,
// which a setter receives but a plain field refuses.
t_zev_err attr_args_process(t_object* o, long ac, t_atom* av) {
    if (!o || !object_valid(o)) return ZEV_ERR_INVALID_PTR;
    long i = attr_args_offset(ac, av);
    while (i < ac) {
        t_symbol* name = gensym(av[i].a_w.w_sym->s_name + 1);
        long first = ++i;
        while (i < ac && !is_attr_word(av[i])) ++i;
        // Unknown names and failed sets are passed over so the remaining groups still apply. The
        // lookup checks the object again each time, since a setter or observer may have freed it.
        if (attr_record* a = attr_of(o, name)) attr_store(o, a, i - first, av + first);
    }
    return ZEV_ERR_NONE;
}
