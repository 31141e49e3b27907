// The storage object as a parameter of the host's parameter system.
//
// The parameter value is the preset dictionary (persist/value.h). While the parameter
// system supplies the object's initial value (information item 12), the attributes
// `savemode` and `autorestore` are disabled: the parameter system, not the preset
// file, restores the preset set then.
#pragma once

#include "frame/vexilstorage.h"

// The parameter system's information item that says whether it supplies the initial
// value, and the one the object clears when it starts taking part.
inline constexpr long param_item_supplied = 12;
inline constexpr long param_item_cleared = 14;

// Tells the parameter system that the preset set changed (when the object takes part),
// and makes it the initial value when paraminitmode is on.
void param_value_changed(t_vexilstorage* x);
// Whether the object takes part and the parameter system supplies its initial value.
bool param_supplies_initial(t_vexilstorage* x);
// The parameter system's share of every notification: item 12 changes, and the
// object's own parameter_enable switched on or off. Called first thing in notify.
void param_notify(t_vexilstorage* x, t_symbol* sender_name, t_symbol* msg, t_object* sender, void* data);
// The setter of the attribute `paraminitmode`: switched on while the object takes part,
// the current value becomes the initial value.
t_zev_err paraminitmode_set(t_vexilstorage* x, t_object* attr, long ac, t_atom* av);
