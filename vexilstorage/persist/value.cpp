// The parameter value and values that arrive while the object is loading.
//
// `paramdict` is the preset dictionary last handed to or received from the parameter
// system; while nothing changed since the last read or write (`unsaved` 0) the same
// dictionary is handed out again. A value set before start-up has built the client
// tree is held in `heldvalue` and applied once loading has ended.
#include "persist/value.h"

#include <zev/param.h>

#include "frame/changes.h"
#include "frame/param.h"
#include "frame/symbols.h"
#include "persist/dict.h"
#include "persist/files.h"
#include "presets/recall.h"

namespace {

bool enabled(t_vexilstorage* x) { return object_attr_getlong(x, vsym.parameter_enable) != 0; }

bool from_parameter_system(const t_object* requester) {
    static t_symbol* param_object = gensym("param_object");
    return requester && object_classname_compare(requester, param_object);
}

// The dictionary to hand out: the cached one while nothing changed, else a new one
// (none when there is nothing to build).
t_dictionary* current_dict(t_vexilstorage* x) {
    if (x->paramdict && !x->unsaved) return x->paramdict.get();
    t_dictionary* d = presets_todict(x);
    if (!d) return nullptr;
    x->paramdict.reset(d);
    return d;
}

void hold(t_vexilstorage* x, t_object* value) { x->heldvalue.reset(value); }

}  // namespace

t_zev_err vs_getvalueof_ext(t_vexilstorage* x, long* ac, t_atom** av, t_object* requester) {
    if (!ac || !av) return ZEV_ERR_NONE;
    if (!enabled(x) || !from_parameter_system(requester)) return vs_getvalueof(x, ac, av);
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    if (t_dictionary* d = current_dict(x))
        atom_setobj(*av, d);
    else
        atom_setsym(*av, vsym.empty);
    *ac = 1;
    return ZEV_ERR_NONE;
}

t_zev_err vs_setvalueof_ext(t_vexilstorage* x, long ac, t_atom* av) {
    if (ac < 1 || !av) return ZEV_ERR_NONE;
    if (enabled(x) && atomisdictionary(av)) {
        auto* d = static_cast<t_dictionary*>(atom_getobj(av));
        if (x->loading) {
            hold(x, object_clone(d));
            return ZEV_ERR_NONE;
        }
        presets_fromdict(x, d);
        change_slots(x);
        return ZEV_ERR_NONE;
    }
    if (x->loading) {
        hold(x, atomarray_new(ac, av));
        return ZEV_ERR_NONE;
    }
    return vs_setvalueof(x, ac, av);
}

void value_startup_restore(t_vexilstorage* x) {
    if (param_supplies_initial(x)) {
        if (x->paramdict) presets_fromdict(x, x->paramdict.get());
        return;
    }
    if (x->autorestore) file_startup_read(x);
}

void value_startup_held(t_vexilstorage* x) {
    zev::object_ptr<t_object> held = std::move(x->heldvalue);
    if (!held) return;
    t_atom a;
    atom_setobj(&a, held.get());
    if (atomisdictionary(&a)) {
        vs_setvalueof_ext(x, 1, &a);
        return;
    }
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(static_cast<t_atomarray*>(held.get()), &ac, &av);
    object_setvalueof(x, ac, av);
}
