// Object extensions, outlets and the dump outlet.
//
// The extension maps names to objects without owning them; what an object owns (its
// outlets) is listed apart and freed with it. A lookup answers only live objects, so an
// entry whose object went away reads as empty. Messages out of any outlet go to the
// host's outlet sink, marked when they leave the owner's dump outlet.
#include <string>

#include "class_table.h"
#include "context.h"
#include "patcher_body.h"
#include "zev/console.h"
#include "zev/obex.h"

namespace zev::host {

namespace {

t_class* outlet_class() {
    static t_class* c = internal_class<t_outlet>("outlet", static_cast<void (*)(t_outlet*)>(nullptr));
    return c;
}

t_symbol* sym_dumpout() {
    static t_symbol* s = gensym("dumpout");
    return s;
}

t_object* obex_find(const t_object* x, t_symbol* key) {
    object_extra* e = extra_if(x);
    if (!e) return nullptr;
    for (auto& [k, v] : e->obex)
        if (k == key) return object_valid(v) ? v : nullptr;
    return nullptr;
}

}  // namespace
}  // namespace zev::host

using namespace zev::host;

t_outlet* outlet_new(t_object* x, const char*) {
    object_record* r = record_of(x);
    if (!r) return nullptr;
    auto* out = object_alloc<t_outlet>(outlet_class());
    if (!out) return nullptr;
    extra_of(*r).owned.push_back(out);
    extra_of(*record_of(out)).owner = x;
    return out;
}

void outlet_anything(t_outlet* o, t_symbol* sel, long ac, t_atom* av) {
    object_extra* e = extra_if(o);
    if (!e || !e->owner) return;
    outlet_sink sink = ctx().outlet;  // a copy: the sink may replace itself
    if (!sink) return;
    t_outlet_message m{e->owner, obex_find(e->owner, sym_dumpout()) == o, sel ? sel : sym_empty(), {}};
    if (av && ac > 0) m.atoms.assign(av, av + ac);
    sink(m);
}

t_zev_err object_obex_store(t_object* x, t_symbol* key, t_object* val) {
    object_record* r = record_of(x);
    if (!r || !key) return ZEV_ERR_INVALID_PTR;
    object_extra& e = extra_of(*r);
    if (key == sym_box_key()) {
        e.box = val;
        e.box_seen = 0;
    }
    auto& obex = e.obex;
    for (auto it = obex.begin(); it != obex.end(); ++it) {
        if (it->first != key) continue;
        if (val)
            it->second = val;
        else
            obex.erase(it);
        return ZEV_ERR_NONE;
    }
    if (val) obex.emplace_back(key, val);
    return ZEV_ERR_NONE;
}

t_zev_err object_obex_lookup(t_object* x, t_symbol* key, t_object** val) {
    t_object* found = obex_find(x, key);
    if (val) *val = found;
    return found ? ZEV_ERR_NONE : ZEV_ERR_GENERIC;
}

void object_obex_dumpout(t_object* x, t_symbol* sel, long ac, t_atom* av) {
    t_object* out = obex_find(x, sym_dumpout());
    if (out && out->o_class == outlet_class()) outlet_anything(static_cast<t_outlet*>(out), sel, ac, av);
}

void object_quickref(t_object* x, t_symbol*, long, t_atom*) {
    if (!x || !object_valid(x)) return;
    const t_class* c = x->o_class;
    std::string messages;
    for (t_symbol* sel : c->method_order)
        if (c->methods.at(sel).kind != ZEV_PRIVATE) messages += std::string(messages.empty() ? "" : " ") + sel->s_name;
    std::string attributes;
    for (const auto& a : c->attrs) attributes += std::string(attributes.empty() ? "" : " ") + a->name->s_name;
    object_post(x, "%s: messages: %s", c->name->s_name, messages.c_str());
    object_post(x, "%s: attributes: %s", c->name->s_name, attributes.c_str());
}
