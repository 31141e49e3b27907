// File-usage gathering: the host asks every object which files it uses, and a gatherer
// records the answers in order for zev and tests to read.
#include <vector>

#include "file_state.h"
#include "zev/patcher.h"

namespace {

// Walks a patcher depth first and passes the gatherer to each object that has a fileusage method;
// calls to fileusage_addfile append to its entries, and fileusage_entries hands back a copy.
// Nothing here empties the list, so a second walk with the same gatherer adds to the first one's
// entries.
struct t_fileusage_gatherer : t_object {
    std::vector<t_fileusage_entry> entries;
};

t_fileusage_gatherer* gatherer_make() { return nullptr; }  // made only through fileusage_gatherer_new

t_class* gatherer_class() {
    // Built and registered once, on first use; as_gatherer compares against this one pointer.
    static t_class* c = [] {
        t_class* k = class_new<t_fileusage_gatherer>("fileusage_gatherer", gatherer_make,
                                                     static_cast<void (*)(t_fileusage_gatherer*)>(nullptr));
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

const t_fileusage_gatherer* as_gatherer(const t_object* o) {
    // Validity is tested before o_class is read, and the exact class match is what makes the
    // downcast below sound.
    if (!object_valid(o) || o->o_class != gatherer_class()) return nullptr;
    return static_cast<const t_fileusage_gatherer*>(o);
}

void gather_patcher(t_object* patcher, t_object* gatherer, t_symbol* fileusage) {
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        t_object* o = jbox_get_object(box);
        if (!o) continue;
        // The object is asked before its subpatchers are entered, so its own entries precede
        // theirs.
        if (zgetfn(o, fileusage)) object_method(o, fileusage, gatherer);
        // Starts at 0 for each object and keeps its value between the calls that step through the
        // subpatchers.
        long index = 0;
        while (t_object* sub = object_subpatcher(o, &index, nullptr)) gather_patcher(sub, gatherer, fileusage);
    }
}

}  // namespace

t_object* fileusage_gatherer_new() { return object_alloc<t_fileusage_gatherer>(gatherer_class()); }

void fileusage_addfile(t_object* gatherer, long flags, const char* name, short path) {
    // The cast only restores the write access that the caller's non-const pointer already had.
    auto* g = const_cast<t_fileusage_gatherer*>(as_gatherer(gatherer));
    if (!g || !name) return;
    g->entries.push_back({flags, name, path});
}

std::vector<t_fileusage_entry> fileusage_entries(const t_object* gatherer) {
    const t_fileusage_gatherer* g = as_gatherer(gatherer);
    return g ? g->entries : std::vector<t_fileusage_entry>{};
}

void fileusage_gather(t_object* patcher, t_object* gatherer) {
    static t_symbol* fileusage = gensym("fileusage");
    if (!object_ispatcher(patcher) || !as_gatherer(gatherer)) return;
    gather_patcher(patcher, gatherer, fileusage);
}
