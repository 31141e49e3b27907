// Symbols and atoms: the host's interned strings and typed values.
//
// Symbols are interned for the life of the process and compared by pointer; the
// empty symbol is one interned symbol like any other. Resetting the host context
// keeps every symbol but clears what is bound to it (s_thing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct t_object;

using t_zev_long = std::int32_t;
using t_zev_float = float;
using t_zev_err = long;

// Error codes a host call may answer; 0 is success.
enum : t_zev_err { ZEV_ERR_NONE = 0, ZEV_ERR_GENERIC = -1, ZEV_ERR_INVALID_PTR = -2,
                   ZEV_ERR_OUT_OF_MEM = -4 };

struct t_symbol {
    const char* s_name;
    t_object* s_thing;
};

// The interned symbol of a text; never none.
t_symbol* gensym(const char* text);
t_symbol* gensym(std::string_view text);
// A symbol that was not interned before ("u" and a number); each call gives a new one.
t_symbol* symbol_unique();
// The empty symbol, gensym("").
t_symbol* sym_empty();

// Atom types double as the argument kinds of class methods.
enum e_zev_kind : std::uint8_t {
    ZEV_NONE = 0,  // no atom / method without arguments
    ZEV_LONG,         // 32-bit signed long
    ZEV_FLOAT,        // 32-bit float
    ZEV_SYM,          // symbol
    ZEV_OBJ,          // object
    ZEV_OPTLONG,      // method kind: one long, 0 when missing
    ZEV_LIST,        // method kind: selector, count and atoms
    ZEV_PRIVATE,         // method kind: private, fixed C++ signature
};

struct t_atom {
    e_zev_kind a_type = ZEV_NONE;
    union {
        t_zev_long w_long;
        t_zev_float w_float;
        t_symbol* w_sym;
        t_object* w_obj;
    } a_w{0};
};

void atom_setlong(t_atom* a, t_zev_long v);
void atom_setfloat(t_atom* a, double v);
void atom_setsym(t_atom* a, t_symbol* s);
void atom_setobj(t_atom* a, t_object* o);
e_zev_kind atom_gettype(const t_atom* a);
// Numbers convert (floats truncate toward zero); any other kind gives 0.
t_zev_long atom_getlong(const t_atom* a);
t_zev_float atom_getfloat(const t_atom* a);
// A symbol atom's symbol; any other kind gives the empty symbol.
t_symbol* atom_getsym(const t_atom* a);
// An object atom's object; any other kind gives none.
t_object* atom_getobj(const t_atom* a);

// Argument readers: argument idx of (ac, av) into *c. The default in *c stays when the
// argument is missing or of another kind (a symbol for a number, a number for a
// symbol); longs and floats convert into each other. ZEV_ERR_GENERIC when the
// default was kept.
t_zev_err atom_arg_getsym(t_symbol** c, long idx, long ac, const t_atom* av);
t_zev_err atom_arg_getlong(t_zev_long* c, long idx, long ac, const t_atom* av);
t_zev_err atom_arg_getfloat(float* c, long idx, long ac, const t_atom* av);

// Atom blocks from the host's memory (sysmem): free with sysmem_freeptr.
// atom_alloc: when *av is none, a block of one atom is made and *ac set to 1; *alloc
// tells whether this call made it. atom_alloc_array: the same for at least minsize
// atoms. On allocation failure ZEV_ERR_OUT_OF_MEM and nothing changes. A block given
// in *av must hold at least minsize atoms (*ac): a smaller one is refused
// (ZEV_ERR_GENERIC) rather than overrun.
t_zev_err atom_alloc(long* ac, t_atom** av, char* alloc);
t_zev_err atom_alloc_array(long minsize, long* ac, t_atom** av, char* alloc);

// Sorts symbols alphabetically by their text, in place.
void symbolarray_sort(long ac, t_symbol** av);
