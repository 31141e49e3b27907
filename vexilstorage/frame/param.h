// The storage object as a parameter of the host's parameter system.
#pragma once

#include "frame/vexilstorage.h"

// Tells the parameter system that the preset set changed (when the object takes part),
// and makes it the initial value when paraminitmode is on.
void param_value_changed(t_vexilstorage* x);
