// Messages with atoms, as a patch cord delivers them.
//
// The order is fixed: a public method of the selector, else an attribute of that name,
// else the class's "anything" method with the selector. A private method is never
// reached from here, whatever its name: its arguments are not atoms. An "anything"
// method may refuse what it was handed (zev_refuse_message), and the sender hears of it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "class_table.h"
#include "context.h"
#include "zev/text.h"

namespace {

t_symbol* sym_anything() {
    static t_symbol* s = gensym("anything");
    return s;
}

const zev::detail::method_entry* public_method(const t_object* o, t_symbol* sel) {
    const zev::detail::method_entry* m = zev::detail::method_find(o, sel);
    return m && m->kind != ZEV_PRIVATE && m->typed ? m : nullptr;
}

// The catch-all call in progress, innermost first: a refusal counts only for the object
// and selector it was handed, so a message the method sends on cannot answer for it.
struct catch_all_call {
    t_object* o;
    t_symbol* sel;
    bool refused = false;
};
catch_all_call* current_catch_all = nullptr;

t_zev_err call_catch_all(const zev::detail::method_entry* any, t_object* o, t_symbol* sel, long ac, t_atom* av) {
    catch_all_call call{o, sel};
    catch_all_call* outer = current_catch_all;
    current_catch_all = &call;
    any->typed(o, sel, ac, av);
    current_catch_all = outer;
    return call.refused ? ZEV_ERR_GENERIC : ZEV_ERR_NONE;
}

}  // namespace

std::vector<t_symbol*> object_messages(const t_object* o) {
    std::vector<t_symbol*> names;
    if (!o || !object_valid(o) || !o->o_class) return names;
    for (const auto& [name, m] : o->o_class->methods)
        if (m.kind != ZEV_PRIVATE && m.typed && name != sym_anything()) names.push_back(name);
    for (long i = 0, n = class_attr_count(o->o_class); i < n; ++i)
        if (t_symbol* name = attr_getname(class_attr_nth(o->o_class, i))) names.push_back(name);
    std::sort(names.begin(), names.end(), [](t_symbol* a, t_symbol* b) { return std::strcmp(a->s_name, b->s_name) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

const void* zgetfn(const t_object* o, t_symbol* sel) { return zev::detail::method_find(o, sel); }

t_zev_err typedmess(t_object* o, t_symbol* sel, long ac, t_atom* av) {
    if (!o || !object_valid(o) || !sel) return ZEV_ERR_GENERIC;
    if (!av) ac = 0;
    if (const zev::detail::method_entry* m = public_method(o, sel)) {
        m->typed(o, sel, ac, av);
        return ZEV_ERR_NONE;
    }
    if (zev::host::attr_record* a = zev::host::class_attr_find(o->o_class, sel)) {
        zev::host::attr_store(o, a, ac, av);
        return ZEV_ERR_NONE;
    }
    const zev::detail::method_entry* any = public_method(o, sym_anything());
    if (!any || any->kind != ZEV_LIST) return ZEV_ERR_GENERIC;
    return call_catch_all(any, o, sel, ac, av);
}

void zev_refuse_message(t_object* x, t_symbol* sel) {
    if (current_catch_all && current_catch_all->o == x && current_catch_all->sel == sel)
        current_catch_all->refused = true;
}

t_zev_err object_method_parse(t_object* o, t_symbol* sel, const char* text) {
    std::vector<t_atom> atoms;
    text_to_atoms(text ? text : "", atoms);
    return typedmess(o, sel, static_cast<long>(atoms.size()), atoms.data());
}

namespace {

// A value method: one lookup tells whether o has it and which it is.
template <class... A>
t_zev_err value_method(t_object* o, t_symbol* sel, A... args) {
    const zev::detail::method_entry* m = zev::detail::method_find(o, sel);
    if (!m) return ZEV_ERR_GENERIC;
    return static_cast<t_zev_err>(zev::detail::method_invoke(o, m, sel, args...));
}

}  // namespace

t_zev_err object_getvalueof(t_object* o, long* ac, t_atom** av) {
    static t_symbol* sel = gensym("getvalueof");
    return value_method(o, sel, ac, av);
}

t_zev_err object_setvalueof(t_object* o, long ac, t_atom* av) {
    static t_symbol* sel = gensym("setvalueof");
    return value_method(o, sel, ac, av);
}
