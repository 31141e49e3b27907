// Path lookups built on jpatcher_resolvebox.
#include "zev/patcher.h"

// Resolves a path to a box, then also reports the patcher holding it or returns the object inside,
// with null when nothing is found.
t_object* jpatcher_resolvebox_ex(t_object* patcher, t_symbol* path, t_symbol** attrname, t_object** holder) {
    t_object* box = jpatcher_resolvebox(patcher, path, attrname);
    if (holder) *holder = box ? jbox_get_patcher(box) : nullptr;
    return box;
}

t_object* jpatcher_resolveobj(t_object* patcher, t_symbol* path) {
    t_object* box = jpatcher_resolvebox(patcher, path, nullptr);
    return box ? jbox_get_object(box) : nullptr;
}
