// The storage name and how it follows the box's scripting name.
#include <cstring>

#include "frame/changes.h"
#include "frame/symbols.h"
#include "frame/vexilstorage.h"
#include "persist/file_name.h"

namespace {

// Whether the longer text continues with "[" right after the shorter.
bool continues_with_bracket(const char* longer, std::size_t prefix_len) {
    return longer[prefix_len] == '[';
}

}  // namespace

bool name_matches(t_symbol* a, t_symbol* b) {
    if (a == b) return true;
    const char* p = a->s_name;
    const char* q = b->s_name;
    std::size_t i = 0;
    while (p[i] && p[i] == q[i]) {
        if (p[i] == '[') return true;  // both reach a "[" at the same place
        ++i;
    }
    if (!p[i]) return continues_with_bracket(q, i);
    if (!q[i]) return continues_with_bracket(p, i);
    return false;
}

void mark_modified(t_vexilstorage* x) {
    if (x->dirty && x->patcher) jpatcher_set_dirty(x->patcher, 1);
}

t_max_err name_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    t_symbol* want = vsym.empty;
    atom_arg_getsym(&want, 0, ac, av);
    t_symbol* taken = vsym.empty;
    if (x->box) {
        t_symbol* v = jbox_get_varname(x->box);
        if (v != vsym.empty && name_matches(v, want)) {
            taken = v;
        } else {
            if (jbox_set_varname(x->box, want != vsym.empty ? want : symbol_unique()) != MAX_ERR_NONE) {
                object_error(x, "could not change object name");
                return MAX_ERR_GENERIC;
            }
            taken = jbox_get_varname(x->box);
        }
    }
    x->name = taken;
    // Start-up settles the name once the box is known, and the file name with it.
    if (!x->box) x->namepending = 1;
    mark_modified(x);
    x->filename = file_name(x, x->name);
    change_name(x);
    return MAX_ERR_NONE;
}
