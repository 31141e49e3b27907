// The host's self-check: the live set, the object records, the pool of small blocks and
// the observation links must agree. Tests and the fuzz targets run it between steps, so
// that a broken link is caught at the step that broke it, not at a later crash.
#include <algorithm>
#include <cstdio>
#include <string>

#include "context.h"

namespace zev::host {
namespace {

std::string hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// What is wrong with one live object, or "".
std::string object_check(const t_object* o, std::size_t* pooled) {
    host_context& h = ctx();
    if (o->o_magic != live_magic || !o->o_class) return "live object " + hex(o) + " has no header";
    const object_record* r = record_at(o);
    if (r->serial == 0 || r->serial >= h.next_serial) return "live object " + hex(o) + " has a bad serial";
    if (const void* block = object_pool_block(o)) {
        if (!h.pool.holds(block)) return "live object " + hex(o) + " is not a block of the pool";
        ++*pooled;
    }
    const object_extra* e = r->extra.get();
    if (r->observed != (e && !e->observers.empty())) return "live object " + hex(o) + " has a wrong observed mark";
    if (!e) return "";
    if (e->box_seen == h.links_epoch) {
        const object_record* rb = h.live.contains(e->box) ? record_at(e->box) : nullptr;
        if (!rb || rb->dying || e->box_heard != (rb->observed ? rb->extra.get() : nullptr))
            return "what " + hex(o) + " last found of its box no longer holds";
    }
    if (reinterpret_cast<std::uintptr_t>(e) % alignof(object_extra))
        return "the extra part of " + hex(o) + " is not aligned to its cache line";
    if (const void* block = extra_pool_block(e)) {
        if (!h.pool.holds(block)) return "the extra part of " + hex(o) + " is not a block of the pool";
        ++*pooled;
    }
    for (t_object* ob : e->observers) {
        const object_extra* oe = h.live.contains(ob) ? extra_if(ob) : nullptr;
        if (!oe || !oe->subjects.count(const_cast<t_object*>(o)))
            return "observer " + hex(ob) + " of " + hex(o) + " is gone or does not know it";
    }
    for (t_object* s : e->subjects) {
        const object_extra* se = h.live.contains(s) ? extra_if(s) : nullptr;
        if (!se || std::find(se->observers.begin(), se->observers.end(), o) == se->observers.end())
            return "subject " + hex(s) + " of " + hex(o) + " is gone or does not list it";
    }
    return "";
}

}  // namespace
}  // namespace zev::host

std::string zev_check() {
    using namespace zev::host;
    std::string fault;
    std::size_t pooled = 0;
    ctx().live.for_each([&](const void* p) {
        if (fault.empty()) fault = object_check(static_cast<const t_object*>(p), &pooled);
    });
    if (fault.empty() && pooled != ctx().pool.blocks_in_use())
        fault = std::to_string(ctx().pool.blocks_in_use()) + " pool blocks in use for " + std::to_string(pooled) +
                " pooled objects and extra parts";
    return fault;
}
