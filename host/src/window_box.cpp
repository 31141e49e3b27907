// Boxes made from attribute text, and the dictionaries they are made from.
//
// newobject_sprintf turns "@name values..." text into a dictionary that the new box
// keeps as its saved dictionary; the box's constructor sees the same dictionary as its
// one atom and applies it with attr_dictionary_process. Nothing is left behind when a
// box cannot be made: jpatcher_newbox frees the dictionary then.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "window_private.h"
#include "zev/attr.h"
#include "zev/dict.h"
#include "zev/patcher.h"
#include "zev/text.h"

namespace {

bool is_attr_word(const t_atom* a) {
    return atom_gettype(a) == ZEV_SYM && a->a_w.w_sym->s_name[0] == '@' && a->a_w.w_sym->s_name[1];
}

std::string format_text(const char* fmt, va_list args) {
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

// The box for a dictionary; the box takes the dictionary in every case.
t_object* box_from_dictionary(t_object* patcher, t_dictionary* d) {
    t_symbol* cls = nullptr;
    t_symbol* varname = sym_empty();
    if (dictionary_getsym(d, gensym("zevclass"), &cls) != ZEV_ERR_NONE) {
        object_free(d);
        return nullptr;
    }
    dictionary_getsym(d, gensym("varname"), &varname);
    t_atom arg;
    atom_setobj(&arg, d);
    t_object* box = jpatcher_newbox(patcher, cls, 1, &arg, varname, d);
    if (!box) return nullptr;
    if (t_object* view = jpatcher_get_firstview(patcher)) window_box_newview(box, view);
    return jbox_get_object(box);
}

}  // namespace

t_dictionary* attr_args_dictionary(long ac, const t_atom* av) {
    t_dictionary* d = dictionary_new();
    if (!d) return nullptr;
    long i = 0;
    while (i < ac && !is_attr_word(av + i)) ++i;
    while (i < ac) {
        t_symbol* key = gensym(atom_getsym(av + i)->s_name + 1);
        long first = ++i;
        while (i < ac && !is_attr_word(av + i)) ++i;
        if (dictionary_appendatoms(d, key, i - first, av + first) != ZEV_ERR_NONE) {
            object_free(d);
            return nullptr;
        }
    }
    return d;
}

t_object* newobject_sprintf(t_object* patcher, const char* fmt, ...) {
    if (!object_ispatcher(patcher) || !fmt) return nullptr;
    va_list args;
    va_start(args, fmt);
    std::string text = format_text(fmt, args);
    va_end(args);
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text.c_str()) != ZEV_ERR_NONE) return nullptr;
    t_dictionary* d = attr_args_dictionary(ac, av);
    if (av) sysmem_freeptr(av);
    return d ? box_from_dictionary(patcher, d) : nullptr;
}

t_dictionary* object_dictionaryarg(long ac, t_atom* av) {
    if (ac < 1 || !av || !atomisdictionary(av + ac - 1)) return nullptr;
    return static_cast<t_dictionary*>(atom_getobj(av + ac - 1));
}

t_zev_err attr_dictionary_process(t_object* x, t_dictionary* d) {
    if (!x || !d) return ZEV_ERR_GENERIC;
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; ++i) {
        long ac = 0;
        t_atom* av = nullptr;
        if (!object_attr_get(x, keys[i])) continue;
        if (dictionary_getatoms(d, keys[i], &ac, &av) == ZEV_ERR_NONE)
            object_attr_setvalueof(x, keys[i], ac, av);
    }
    dictionary_freekeys(d, n, keys);
    return ZEV_ERR_NONE;
}
