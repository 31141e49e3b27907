// Every box below a patcher; see patcher_walk.h.
#include "patcher_walk.h"

#include <zev/patcher.h>

namespace {

// Walks the boxes depth first, reporting each one before those inside it. A box without an object
// is skipped, and index carries the place among one object's sub-patchers from call to call.
void walk(t_object* patcher, int depth, const std::function<void(t_object*, int)>& visit) {
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        t_object* o = jbox_get_object(box);
        if (!o) continue;
        visit(box, depth);
        long index = 0;
        while (t_object* inner = object_subpatcher(o, &index, nullptr)) walk(inner, depth + 1, visit);
    }
}

}  // namespace

void patcher_walk(t_object* patcher, const std::function<void(t_object* box, int depth)>& visit) {
    if (patcher) walk(patcher, 0, visit);
}
