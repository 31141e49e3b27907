// Participation in the host's parameter system: the report after each change of the
// preset set, the enabled state of the attributes that the parameter system overrides,
// and the object's reaction to its own `parameter_enable` being switched.
//
// `paramenabled` remembers the state last seen, so that setting the attribute to the
// value it already has changes nothing.
#include "frame/param.h"

#include <zev/param.h>

#include "frame/setup.h"
#include "frame/symbols.h"

namespace {

bool enabled(t_vexilstorage* x) { return object_attr_getlong(x, vsym.parameter_enable) != 0; }

// Item 12 as the parameter system holds it: -1 without atoms, else 1 when its first
// atom is a nonzero long, else 0.
int item_supplied(t_vexilstorage* x) {
    long ac = 0;
    t_atom* av = nullptr;
    if (object_parameter_getinfo(x, param_item_supplied, &ac, &av) != ZEV_ERR_NONE || ac < 1) {
        if (av) sysmem_freeptr(av);
        return -1;
    }
    int supplied = atom_gettype(av) == ZEV_LONG && atom_getlong(av) != 0 ? 1 : 0;
    sysmem_freeptr(av);
    return supplied;
}

void attributes_disable(t_vexilstorage* x, bool disabled) {
    object_attr_setdisabled(x, vsym.savemode, disabled ? 1 : 0);
    object_attr_setdisabled(x, vsym.autorestore, disabled ? 1 : 0);
}

void switched_on(t_vexilstorage* x) {
    t_atom zero;
    atom_setlong(&zero, 0);
    object_parameter_setinfo(x, param_item_cleared, 1, &zero);
    if (int supplied = item_supplied(x); supplied >= 0) attributes_disable(x, supplied == 1);
    object_attr_setinvisible(x, vsym.paraminitmode, 0);
}

void switched_off(t_vexilstorage* x) {
    object_attr_setinvisible(x, vsym.paraminitmode, 1);
    if (!x->loading) {
        x->unsaved = 1;
        param_value_changed(x);
    }
    attributes_disable(x, false);
}

// Whether the notification is the object's own parameter_enable changing.
bool own_enable_change(t_vexilstorage* x, t_symbol* msg, t_object* sender, void* data) {
    if (sender != x || msg != vsym.attr_modified || !data) return false;
    return attr_getname(static_cast<t_object*>(data)) == vsym.parameter_enable;
}

}  // namespace

void param_value_changed(t_vexilstorage* x) {
    // Without a parameter system the host reports parameter_enable off.
    if (!enabled(x)) return;
    object_parameter_value_changed(x, 1);
    if (x->paraminitmode) object_parameter_current_to_initial(x);
}

bool param_supplies_initial(t_vexilstorage* x) { return enabled(x) && item_supplied(x) == 1; }

void param_notify(t_vexilstorage* x, t_symbol* sender_name, t_symbol* msg, t_object* sender, void* data) {
    if (object_parameter_notify(x, sender_name, msg, sender, data, nullptr)) {
        attributes_disable(x, item_supplied(x) == 1);
        return;
    }
    if (!own_enable_change(x, msg, sender, data)) return;
    char now = enabled(x) ? 1 : 0;
    if (now == x->paramenabled) return;
    x->paramenabled = now;
    if (now)
        switched_on(x);
    else
        switched_off(x);
}

t_zev_err paraminitmode_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return ZEV_ERR_NONE;
    x->paraminitmode = attr_flag(ac, av);
    if (x->paraminitmode && object_attr_getlong(x, vsym.parameter_enable)) object_parameter_current_to_initial(x);
    return ZEV_ERR_NONE;
}
