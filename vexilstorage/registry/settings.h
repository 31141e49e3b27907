// Per-client settings: priority, interpolation mode, active flag and alias.
#pragma once

#include "registry/item.h"

void vs_priority(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getpriority(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_interp(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getinterp(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_active(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getactive(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_alias(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getalias(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_resolvealias(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);

// Sets the active flag of an item and of everything below it, with row redraws.
void item_set_active(t_vexilstorage* x, t_vexilitem* item, bool active);
// The number of an interpolation mode name; 1 for a name not in the table.
long interp_mode_number(t_symbol* name);
// The name of a mode number; "linear" outside 0 to 6.
t_symbol* interp_mode_name(long mode);
