// Bubbling: an object offers itself to every storage object above it, level by level,
// until one of them tells it to stop. The storage object bubbles this way itself when
// it is a client of storage objects above it.
#include "frame/symbols.h"
#include "registry/discovery.h"
#include "registry/tree.h"

void vs_bubble_now(t_vexilstorage* x, t_symbol* offer) {
    if (!offer) offer = vsym.vexil_new;
    t_object* patchers[bubble_levels];
    t_symbol* names[bubble_levels];
    patchers[0] = x->patcher;
    names[0] = x->name;
    t_object* p = x->patcher;
    for (long d = 1; p && d < bubble_levels; ++d) {
        t_object* parent = jpatcher_get_parentpatcher(p);
        patchers[d] = parent;  // none stands for the top
        names[d] = patcher_name(p);
        long found = 0;
        for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            t_object* o = jbox_get_object(b);
            if (jbox_get_zevclass(b) != vsym.vexilstorage || o == x) continue;
            if (object_method(o, offer, patchers, names, d + 1, found))
                found = 1;
            else if (!found)
                return;
        }
        p = parent;
    }
}

t_atom_long vs_isgreedy(t_vexilstorage* x) { return x->greedy == 1 ? 1 : 0; }
