/*
 * Runs the storage self-checks in sequence and gathers the storage objects of a patcher tree. The
 * registry check goes first because it fills the item set that the preset and window checks read,
 * and the first fault found ends the run.
 */
#include "frame/check.h"

#include "frame/symbols.h"

namespace {

void storages_collect(t_object* patcher, std::vector<t_vexilstorage*>& out) {
    for (t_object* b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        t_object* o = jbox_get_object(b);
        if (object_classname_compare(o, vsym.vexilstorage)) out.push_back(static_cast<t_vexilstorage*>(o));
        // The index carries the position from one call to the next, so it restarts at 0 for every
        // box.
        long index = 0;
        while (t_object* inner = object_subpatcher(o, &index, nullptr)) storages_collect(inner, out);
    }
}

}  // namespace

std::string vexilstorage_check(const t_vexilstorage* x) {
    t_itemset items;
    std::string fault = registry_check(x, items);
    if (fault.empty()) fault = presets_check(x, items);
    if (fault.empty()) fault = windows_check(x, items);
    return fault;
}

std::vector<t_vexilstorage*> storages_below(t_object* patcher) {
    std::vector<t_vexilstorage*> out;
    storages_collect(patcher, out);
    return out;
}
