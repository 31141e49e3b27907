// The parameter value: asking an object for it, keeping it as the initial value, and
// setting an object's parameter state from outside.
//
// The value is asked for as the parameter system asks: getvalueof_ext with a requester
// of class "param_object", made for the one call and freed after it. Records are looked
// up again after every call into the object, which may have changed them.
#include "param_state.h"
#include "zev/attr.h"

using namespace zev::param_detail;

namespace {

struct t_param_requester : t_object {};

t_param_requester* requester_make() {
    static t_class* c = class_findbyname(ZEV_CLASS_NOBOX, gensym("param_object"));
    return c ? object_alloc<t_param_requester>(c) : nullptr;
}

// The requester class, registered the first time the host asks.
void requester_class() {
    static bool registered = [] {
        if (class_findbyname(ZEV_CLASS_NOBOX, gensym("param_object"))) return true;
        t_class* c = class_new<t_param_requester>("param_object", requester_make,
                                                  static_cast<void (*)(t_param_requester*)>(nullptr));
        return class_register(ZEV_CLASS_NOBOX, c) == ZEV_ERR_NONE;
    }();
    (void)registered;
}

struct symbols {
    t_symbol* getvalueof_ext = gensym("getvalueof_ext");
    t_symbol* setvalueof_ext = gensym("setvalueof_ext");
    t_symbol* notify = gensym("notify");
    t_symbol* parameter = gensym("parameter");
    t_symbol* parameter_info = gensym("parameter_info");
    t_symbol* parameter_enable = gensym("parameter_enable");
};

const symbols& syms() {
    static const symbols s;
    return s;
}

// Tells o, as the parameter system does, that an information item changed.
void tell_item_changed(t_object* o, long item) {
    if (!zgetfn(o, syms().notify)) return;
    object_method(o, syms().notify, syms().parameter, syms().parameter_info, o, static_cast<void*>(&item));
}

// Replaces o's initial value by a clone of d (none: no initial value); false when the
// clone cannot be made.
bool keep_initial(t_object* o, const t_dictionary* d) {
    zev::object_ptr<t_dictionary> copy;
    if (d) {
        copy.reset(static_cast<t_dictionary*>(object_clone(d)));
        if (!copy) return false;
    }
    if (param_record* r = param_find(o)) r->initial = std::move(copy);
    return true;
}

}  // namespace

bool object_parameter_notify(t_object* o, t_symbol* sender_name, t_symbol* msg, t_object* sender,
                             void* data, long* info) {
    if (info) *info = 0;
    param_record* r = param_find(o);
    param_count(r, &t_parameter_calls::notify);
    if (!r || sender != o || sender_name != syms().parameter || msg != syms().parameter_info || !data)
        return false;
    long item = *static_cast<long*>(data);
    if (info) *info = item;
    return item == item_initial_supplied;
}

t_zev_err object_parameter_value_changed(t_object* o, long) {
    param_record* r = param_find(o);
    param_count(r, &t_parameter_calls::value_changed);
    return r ? ZEV_ERR_NONE : ZEV_ERR_GENERIC;
}

t_zev_err zev_parameter_getvalue(t_object* o, long* ac, t_atom** av) {
    if (!o || !ac || !av || !zgetfn(o, syms().getvalueof_ext)) return ZEV_ERR_GENERIC;
    requester_class();
    t_object* requester = object_new(ZEV_CLASS_NOBOX, gensym("param_object"));
    if (!requester) return ZEV_ERR_OUT_OF_MEM;
    auto err = static_cast<t_zev_err>(object_method(o, syms().getvalueof_ext, ac, av, requester));
    object_free(requester);
    return err;
}

t_zev_err object_parameter_current_to_initial(t_object* o) {
    param_record* r = param_find(o);
    param_count(r, &t_parameter_calls::current_to_initial);
    if (!r) return ZEV_ERR_GENERIC;
    long ac = 0;
    t_atom* av = nullptr;
    t_zev_err err = zev_parameter_getvalue(o, &ac, &av);
    if (err == ZEV_ERR_NONE) {
        const t_dictionary* d = nullptr;
        if (ac > 0 && av && atomisdictionary(av)) d = static_cast<const t_dictionary*>(atom_getobj(av));
        if (!keep_initial(o, d)) err = ZEV_ERR_OUT_OF_MEM;
    }
    if (av) sysmem_freeptr(av);
    return err;
}

t_zev_err zev_parameter_set_state(t_object* o, bool enabled, bool supplied, const t_dictionary* initial) {
    param_record* r = param_find(o);
    if (!r) return ZEV_ERR_GENERIC;
    bool was_enabled = r->enabled;
    bool was_supplied = param_supplied(*r);
    if (!keep_initial(o, initial)) return ZEV_ERR_OUT_OF_MEM;
    param_set_supplied(*r, supplied);
    if (enabled != was_enabled) object_attr_setlong(o, syms().parameter_enable, enabled ? 1 : 0);

    r = param_find(o);
    if (!r || !r->enabled) return ZEV_ERR_NONE;
    if (supplied && r->initial && zgetfn(o, syms().setvalueof_ext)) {
        t_atom a;
        atom_setobj(&a, r->initial.get());
        object_method(o, syms().setvalueof_ext, 1L, &a);
    }
    if (was_enabled && supplied != was_supplied && param_find(o)) tell_item_changed(o, item_initial_supplied);
    return ZEV_ERR_NONE;
}
