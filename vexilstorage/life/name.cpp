// The setter of the attribute `name`: the storage name follows the box's scripting name,
// and the default file name follows the storage name.
#include "frame/changes.h"
#include "frame/symbols.h"
#include "life/lifecycle.h"
#include "persist/file_name.h"

t_zev_err name_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    t_symbol* want = vsym.empty;
    atom_arg_getsym(&want, 0, ac, av);
    t_symbol* taken = vsym.empty;
    if (x->box) {
        t_symbol* v = jbox_get_varname(x->box);
        if (v != vsym.empty && name_matches(v, want)) {
            taken = v;
        } else {
            if (jbox_set_varname(x->box, want != vsym.empty ? want : symbol_unique()) != ZEV_ERR_NONE) {
                object_error(x, "could not change object name");
                return ZEV_ERR_GENERIC;
            }
            taken = jbox_get_varname(x->box);
        }
    }
    x->name = taken;
    // Start-up settles the name once the box is known, and the file name with it.
    if (!x->box) x->namepending = 1;
    mark_modified(x);
    x->filename = file_name(x, x->name);
    change_name(x);
    return ZEV_ERR_NONE;
}
