// Atoms: setters, readers with conversion, the argument readers with defaults, atom
// blocks from sysmem and symbol sorting.
//
// Readers never fail: a kind that does not fit gives 0, the empty symbol or none. The
// argument readers instead keep the caller's default and say so.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zev/sysmem.h"

void atom_setlong(t_atom* a, t_zev_long v) {
    a->a_type = ZEV_LONG;
    a->a_w.w_long = v;
}

void atom_setfloat(t_atom* a, double v) {
    a->a_type = ZEV_FLOAT;
    a->a_w.w_float = static_cast<t_zev_float>(v);
}

void atom_setsym(t_atom* a, t_symbol* s) {
    a->a_type = ZEV_SYM;
    a->a_w.w_sym = s ? s : sym_empty();
}

void atom_setobj(t_atom* a, t_object* o) {
    a->a_type = ZEV_OBJ;
    a->a_w.w_obj = o;
}

e_zev_kind atom_gettype(const t_atom* a) { return a ? a->a_type : ZEV_NONE; }

t_zev_long atom_getlong(const t_atom* a) {
    if (!a) return 0;
    if (a->a_type == ZEV_LONG) return a->a_w.w_long;
    if (a->a_type != ZEV_FLOAT) return 0;
    // Out of range and NaN have no long; clamp rather than invoke undefined conversion.
    float f = a->a_w.w_float;
    if (f != f) return 0;
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<t_zev_long>(f);
}

t_zev_float atom_getfloat(const t_atom* a) {
    if (!a) return 0;
    if (a->a_type == ZEV_FLOAT) return a->a_w.w_float;
    if (a->a_type == ZEV_LONG) return static_cast<t_zev_float>(a->a_w.w_long);
    return 0;
}

t_symbol* atom_getsym(const t_atom* a) {
    return a && a->a_type == ZEV_SYM && a->a_w.w_sym ? a->a_w.w_sym : sym_empty();
}

t_object* atom_getobj(const t_atom* a) { return a && a->a_type == ZEV_OBJ ? a->a_w.w_obj : nullptr; }

namespace {

const t_atom* argument(long idx, long ac, const t_atom* av) {
    if (!av || idx < 0 || idx >= ac) return nullptr;
    return av + idx;
}

bool is_number(const t_atom* a) { return a && (a->a_type == ZEV_LONG || a->a_type == ZEV_FLOAT); }

}  // namespace

t_zev_err atom_arg_getsym(t_symbol** c, long idx, long ac, const t_atom* av) {
    const t_atom* a = argument(idx, ac, av);
    if (!a || a->a_type != ZEV_SYM) return ZEV_ERR_GENERIC;
    *c = atom_getsym(a);
    return ZEV_ERR_NONE;
}

t_zev_err atom_arg_getlong(t_zev_long* c, long idx, long ac, const t_atom* av) {
    const t_atom* a = argument(idx, ac, av);
    if (!is_number(a)) return ZEV_ERR_GENERIC;
    *c = atom_getlong(a);
    return ZEV_ERR_NONE;
}

t_zev_err atom_arg_getfloat(float* c, long idx, long ac, const t_atom* av) {
    const t_atom* a = argument(idx, ac, av);
    if (!is_number(a)) return ZEV_ERR_GENERIC;
    *c = atom_getfloat(a);
    return ZEV_ERR_NONE;
}

t_zev_err atom_alloc(long* ac, t_atom** av, char* alloc) { return atom_alloc_array(1, ac, av, alloc); }

t_zev_err atom_alloc_array(long minsize, long* ac, t_atom** av, char* alloc) {
    if (!ac || !av) return ZEV_ERR_GENERIC;
    if (minsize < 1) minsize = 1;
    if (*av) {
        // A caller's array that is too small would be overrun by whoever fills it.
        if (*ac < minsize) return ZEV_ERR_GENERIC;
        if (alloc) *alloc = 0;
        return ZEV_ERR_NONE;
    }
    auto* block = reinterpret_cast<t_atom*>(sysmem_newptrclear(sizeof(t_atom) * static_cast<std::size_t>(minsize)));
    if (!block) return ZEV_ERR_OUT_OF_MEM;
    *av = block;
    *ac = minsize;
    if (alloc) *alloc = 1;
    return ZEV_ERR_NONE;
}

void symbolarray_sort(long ac, t_symbol** av) {
    if (!av || ac < 2) return;
    std::sort(av, av + ac, [](t_symbol* a, t_symbol* b) { return std::strcmp(a->s_name, b->s_name) < 0; });
}
