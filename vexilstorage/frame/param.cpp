#include "frame/param.h"

#include "frame/symbols.h"

void param_value_changed(t_vexilstorage* x) {
    // Without a parameter system the host reports parameter_enable off.
    if (!object_attr_getlong(x, vsym.parameter_enable)) return;
}
