// The registration record a client keeps in its object extension. A client is made
// before its box exists, so the record waits for the box (retrying from its qelem)
// and then names the client after it and lets the client follow the box.
#include "registry/vexil_obex.h"

#include "frame/symbols.h"

namespace {

constexpr int max_retries = 10;

struct t_vexil_obex : t_object {
    t_object* client = nullptr;
    t_object* box = nullptr;
    t_symbol* pendingname = nullptr;
    int retries = 0;
    bool queued = false;  // a turn is coming: asking again changes nothing
};

t_class* obex_class = nullptr;

void vexil_obex_later(t_vexil_obex* r);

void vexil_obex_task(t_vexil_obex* r) {
    if (!r->box) {
        object_obex_lookup(r->client, vsym.hash_b, &r->box);
        if (!r->box) {
            if (++r->retries > max_retries) {
                error("error resolving object to box. unable to link object to vexil system");
                return;
            }
            vexil_obex_later(r);
            return;
        }
        object_attach_byptr_register(r->client, r->box, ZEV_CLASS_BOX);
    }
    r->retries = 0;
    object_attr_setsym(r->client, vsym.name, r->pendingname);
    r->pendingname = vsym.empty;
}

void vexil_obex_turn(t_vexil_obex* r, t_symbol*, long, t_atom*) {
    r->queued = false;
    vexil_obex_task(r);
}

// The task in a later low-priority turn, once however often it is asked for meanwhile;
// a record freed first is not called.
void vexil_obex_later(t_vexil_obex* r) {
    if (r->queued) return;
    r->queued = true;
    defer_low(r, vexil_obex_turn, nullptr, 0, nullptr);
}

void vexil_obex_pendingname(t_vexil_obex* r, t_symbol* name) {
    r->pendingname = name ? name : vsym.empty;
    vexil_obex_later(r);
}

t_vexil_obex* vexil_obex_new(t_object* client, std::intptr_t, t_object* box, std::intptr_t) {
    auto* r = object_alloc<t_vexil_obex>(obex_class);
    if (!r) return nullptr;
    r->client = client;
    r->box = box;
    r->pendingname = vsym.empty;
    return r;
}

void vexil_obex_free(t_vexil_obex* r) {
    if (r->box && object_valid(r->box) && object_valid(r->client)) object_detach_byptr(r->client, r->box);
}

}  // namespace

void vexil_obex_register() {
    if (class_findbyname(ZEV_CLASS_NOBOX, gensym("vexil_obex"))) return;
    obex_class = class_new("vexil_obex", vexil_obex_new, vexil_obex_free);
    class_addmethod(obex_class, vexil_obex_pendingname, "pendingname", ZEV_PRIVATE);
    class_register(ZEV_CLASS_NOBOX, obex_class);
}
