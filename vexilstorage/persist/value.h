// The object's values: the plain value (its recall position, presets/recall.h), the
// parameter value (the preset dictionary), and a value that arrives while loading.
#pragma once

#include "frame/vexilstorage.h"

// getvalueof_ext: for a "param_object" requester while parameter_enable is on, one
// atom holding the preset dictionary (`paramdict`, built anew when unsaved) or the
// empty symbol; otherwise the plain value. -4 when the atom cannot be allocated.
t_zev_err vs_getvalueof_ext(t_vexilstorage* x, long* ac, t_atom** av, t_object* requester);
// setvalueof_ext: a dictionary (with parameter_enable on) is applied, anything else
// recalled; while loading the value is held and applied at start-up. Returns 0.
t_zev_err vs_setvalueof_ext(t_vexilstorage* x, long ac, t_atom* av);

// Start-up, once the tree is built: the parameter system's initial value, else the
// autorestore read.
void value_startup_restore(t_vexilstorage* x);
// Start-up, after loading ended: applies and frees `heldvalue`.
void value_startup_held(t_vexilstorage* x);
