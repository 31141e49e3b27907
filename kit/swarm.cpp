// swarm~: the voice container. It holds N voices of one inner patcher: each voice is a
// patcher of its own that sits in no box, associated with the container ("getassoc"
// on the voice answers it), numbered 1 to N ("getindex"). Voice N is the container's
// sub-patcher N-1, so walks through sub-patchers reach every voice, and the voice
// patchers carry the inner document's title. The container is the only owner of its
// voices: they go with it, last first.
//
// From a patcher document the count is the box's "voices" and every voice is filled
// from its "patcher"; made any other way, the first creation argument is the count
// (1 when missing or below 1) and the voices start empty.
#include <vector>

#include <zev/document.h>

#include "classes.h"

namespace {

struct t_swarm : t_object {
    t_object* patcher = nullptr;  // the patcher being loaded when it was made
    std::vector<zev::object_ptr<>> voices;
};

t_class* swarm_class = nullptr;

long voice_count(const t_document_box* doc, long ac, t_atom* av) {
    if (doc && doc->voices > 0) return doc->voices;
    t_zev_long n = 1;
    if (attr_args_offset(ac, av) > 0) atom_arg_getlong(&n, 0, ac, av);
    return n < 1 ? 1 : n;
}

// Makes the voices; false when a voice patcher cannot be made.
bool voices_make(t_swarm* x, long count, const t_document_patcher* inner) {
    t_symbol* name = inner && inner->name ? inner->name : sym_empty();
    t_symbol* title = inner && inner->title ? inner->title : sym_empty();
    x->voices.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        t_object* voice = jpatcher_new(name, x->patcher, nullptr);
        if (!voice) return false;
        x->voices.emplace_back(voice);
        jpatcher_set_assoc(voice, x);
        if (title != sym_empty()) jpatcher_set_title(voice, title);
        if (inner) document_fill(voice, *inner);
    }
    return true;
}

t_swarm* swarm_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_swarm>(swarm_class);
    if (!x) return nullptr;
    x->patcher = gensym("#P")->s_thing;
    const t_document_box* doc = document_box_current();
    if (!voices_make(x, voice_count(doc, ac, av), doc ? doc->patcher.get() : nullptr)) {
        object_free(x);
        return nullptr;
    }
    attr_args_process(x, ac, av);
    return x;
}

void swarm_free(t_swarm* x) {
    while (!x->voices.empty()) x->voices.pop_back();
}

void swarm_parentpatcher(t_swarm* x, t_object** patcher) {
    if (!patcher) return;
    t_object* box = object_get_box(x);
    *patcher = box ? jbox_get_patcher(box) : x->patcher;
}

t_zev_long swarm_getindex(t_swarm* x, t_object* voice) {
    for (std::size_t i = 0; i < x->voices.size(); ++i)
        if (x->voices[i].get() == voice) return static_cast<t_zev_long>(i + 1);
    return 0;
}

t_object* swarm_subpatcher(t_swarm* x, long index, void*) {
    if (index < 0 || static_cast<std::size_t>(index) >= x->voices.size()) return nullptr;
    return x->voices[static_cast<std::size_t>(index)].get();
}

}  // namespace

void swarm_register() {
    swarm_class = class_new("swarm~", swarm_new, swarm_free);
    class_addmethod(swarm_class, swarm_parentpatcher, "parentpatcher", ZEV_PRIVATE);
    class_addmethod(swarm_class, swarm_getindex, "getindex", ZEV_PRIVATE);
    class_addmethod(swarm_class, swarm_subpatcher, "subpatcher", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, swarm_class);
}
