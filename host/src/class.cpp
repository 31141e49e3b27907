// Classes: making, registering and finding them, and their method tables.
//
// Classes are never freed (see class_table.h). A namespace holds one class per name:
// registering a second class under a taken name is refused and the first stays. A
// method registered again under its selector replaces the earlier one.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include "class_table.h"
#include "context.h"

namespace {

// A deque never moves its elements as it grows, so the t_class pointers kept in `registered` and
// in objects hold. A class that is never registered lives in the deque alone.
struct class_store {
    std::deque<t_class> classes;
    std::map<std::pair<t_symbol*, t_symbol*>, t_class*> registered;  // (namespace, name)
};

class_store& store() {
    // Allocated and never deleted, so that objects freed during process exit still find their
    // classes.
    static auto* s = new class_store;
    return *s;
}

}  // namespace

t_symbol* class_box_namespace() {
    static t_symbol* s = gensym("box");
    return s;
}

t_symbol* class_nobox_namespace() {
    static t_symbol* s = gensym("nobox");
    return s;
}

namespace zev::detail {

t_class* class_new_impl(const char* name, const instance_type& type, atoms_ctor atoms, std::any fixed,
                        std::type_index fixed_sig, free_fn dtor) {
    // The namespace stays null and no lookup by name finds the class until class_register; the
    // empty braces are its method and attribute tables.
    t_class& c = store().classes.emplace_back(t_class{gensym(name), nullptr, type, std::move(atoms),
                                                      std::move(fixed), fixed_sig, std::move(dtor), {}, {}, {}, {}});
    return &c;
}

void class_addmethod_impl(t_class* c, const char* name, e_zev_kind kind, std::any erased, typed_invoker typed) {
    if (!c) return;
    t_symbol* sel = gensym(name);
    // A replaced method keeps its node and its place in method_order, so each selector is listed
    // once.
    auto [it, fresh] = c->methods.try_emplace(sel);
    if (fresh) c->method_order.push_back(sel);
    // The assignment also empties `verified`: a signature proven for the earlier method says
    // nothing about the new one.
    it->second = method_entry{sel, kind, std::move(erased), std::move(typed), {}};
    // Misses are cached too: without this, a selector asked for before its method was added would
    // stay not found.
    c->method_cache.fill({});
}

const method_entry* method_find(const t_object* o, t_symbol* sel) {
    if (!o || !sel || !object_valid(o)) return nullptr;
    return zev::host::class_method_find(o->o_class, sel);
}

const std::any& method_erased(const method_entry* m) { return m->erased; }

// Compares addresses only, so null can also mean an equal signature held by another library. The
// acquire load pairs with the release in method_verify, which makes the relaxed read of the target
// sufficient.
const void* method_verified(const method_entry* m, const std::type_info& sig) {
    return m->verified.sig.load(std::memory_order_acquire) == &sig ? m->verified.target.load(std::memory_order_relaxed)
                                                                   : nullptr;
}

void method_verify(const method_entry* m, const std::type_info& sig, const void* target) {
    // The target is the same whichever signature found it; it is written before the
    // signature that publishes it.
    m->verified.target.store(target, std::memory_order_relaxed);
    m->verified.sig.store(&sig, std::memory_order_release);
}

void signature_fault(const t_object* o, t_symbol* sel, const char* what) {
    const char* cls = o && o->o_class ? o->o_class->name->s_name : "(no class)";
    std::fprintf(stderr, "zev: signature fault: class %s, selector %s: %s\n", cls,
                 sel ? sel->s_name : "(none)", what);
    std::fflush(stderr);
    std::abort();
}

const std::any* class_fixed_ctor(t_symbol* name_space, t_symbol* classname) {
    t_class* c = class_findbyname(name_space, classname);
    if (!c || !c->fixed.has_value()) return nullptr;
    return &c->fixed;
}

}  // namespace zev::detail

const zev::detail::method_entry* zev::host::class_method_find(const t_class* c, t_symbol* sel) {
    if (!c || !sel) return nullptr;
    auto a = reinterpret_cast<std::uintptr_t>(sel);
    // Symbol addresses share their low bits through alignment, so the set is picked from higher
    // bits of the product.
    auto& set = c->method_cache[(a * 0x9e3779b97f4a7c15ull >> 32) % t_class::method_sets];
    // A hit may return null, a remembered miss. Empty ways hold a null selector, which sel cannot
    // equal here.
    if (set[0].sel == sel) return set[0].entry;
    if (set[1].sel == sel) return set[1].entry;
    auto it = c->methods.find(sel);
    // Eviction follows insertion, as hits reorder nothing: with A and B in the ways, asking for C
    // leaves C and A.
    set[1] = set[0];
    set[0] = {sel, it == c->methods.end() ? nullptr : &it->second};
    return set[0].entry;
}

t_zev_err class_register(t_symbol* name_space, t_class* c) {
    if (!c || !name_space) return ZEV_ERR_GENERIC;
    auto [it, fresh] = store().registered.try_emplace({name_space, c->name}, c);
    // Registering the same class again under its name succeeds.
    if (!fresh && it->second != c) return ZEV_ERR_GENERIC;
    c->name_space = name_space;
    return ZEV_ERR_NONE;
}

t_class* class_findbyname(t_symbol* name_space, t_symbol* classname) {
    auto& reg = store().registered;
    auto it = reg.find({name_space, classname});
    return it == reg.end() ? nullptr : it->second;
}
