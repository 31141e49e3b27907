// The names of patchers at their level, from which path names are built.
#include <algorithm>
#include <cctype>
#include <string>

#include "frame/symbols.h"
#include "registry/tree.h"

namespace {

// Gives a box a scripting name, reads it back (the host may make it unique) and marks
// the patcher holding the box modified.
t_symbol* name_box(t_object* box, t_symbol* want) {
    jbox_set_varname(box, want);
    jpatcher_set_dirty(jbox_get_patcher(box), 1);
    return jbox_get_varname(box);
}

t_symbol* indexed(t_symbol* name, t_atom_long index) {
    return gensym(std::string(name->s_name) + "." + std::to_string(index));
}

// The box of parent whose object is o, or none.
t_object* box_holding(t_object* parent, t_object* o) {
    for (t_object* b = jpatcher_get_firstobject(parent); b; b = jbox_get_nextobject(b))
        if (jbox_get_object(b) == o) return b;
    return nullptr;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
        return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
    });
}

// A voice patcher's name: its container's name with the voice index.
t_symbol* voice_name(t_object* patcher) {
    t_object* assoc = nullptr;
    object_method(patcher, vsym.getassoc, &assoc);
    if (!assoc) return vsym.top;
    t_object* parent = nullptr;
    if (zgetfn(assoc, vsym.parentpatcher)) object_method(assoc, vsym.parentpatcher, &parent);
    t_object* box = parent ? box_holding(parent, assoc) : nullptr;
    if (!box) return vsym.top;
    t_atom_long index = zgetfn(assoc, vsym.getindex)
                            ? static_cast<t_atom_long>(object_method(assoc, vsym.getindex, patcher))
                            : 0;
    t_symbol* v = jbox_get_varname(box);
    if (v != vsym.empty) return index ? indexed(v, index) : v;

    t_object* inner = object_method_ptr<t_object>(assoc, vsym.subpatcher, 0L, static_cast<void*>(nullptr));
    t_symbol* title = inner ? jpatcher_get_title(inner) : vsym.empty;
    t_symbol* want = title && title != vsym.empty ? gensym(title_cut_extension(title->s_name)) : vsym.swarm;
    return indexed(name_box(box, want), index);
}

}  // namespace

std::string_view title_cut_extension(std::string_view title) {
    static const std::string_view known[] = {".zvb", ".pat", ".help", ".txt", ".zvt", ".js", ".java", ".xml"};
    std::size_t dot = title.rfind('.');
    if (dot == std::string_view::npos) return title;
    std::string_view ext = title.substr(dot);
    for (std::string_view k : known)
        if (equals_nocase(ext, k)) return title.substr(0, dot);
    return title;
}

t_symbol* patcher_name(t_object* patcher) {
    t_object* box = jpatcher_get_box(patcher);
    if (!box) return voice_name(patcher);
    t_symbol* v = jbox_get_varname(box);
    if (v != vsym.empty) return v;
    t_symbol* own = jpatcher_get_name(patcher);
    return name_box(box, own && own != vsym.empty ? own : vsym.patcher);
}
