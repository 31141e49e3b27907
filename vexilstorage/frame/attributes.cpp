// Setters of the storage object's attributes. Attributes without a setter are stored
// (and clipped) by the host.
#include "frame/attributes.h"

#include <zev/param.h>

#include "frame/symbols.h"
#include "persist/file_name.h"
#include "persist/files.h"
#include "registry/registry.h"

namespace {

char flag_of(long ac, t_atom* av) { return ac > 0 && atom_getlong(av) != 0 ? 1 : 0; }

}  // namespace

t_max_err autorestore_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return MAX_ERR_NONE;
    if (atom_gettype(av) == A_SYM) {
        // A name instead of a flag names the file to restore, as given, and leaves the flag.
        t_symbol* s = atom_getsym(av);
        if (s != vsym.empty) x->filename = x->givenfile = s;
        return MAX_ERR_NONE;
    }
    x->autorestore = flag_of(ac, av);
    return MAX_ERR_NONE;
}

t_max_err greedy_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac > 0) {
        t_atom_long v = atom_getlong(av);
        x->greedy = static_cast<char>(v < 1 ? 0 : v > 2 ? 2 : v);
    }
    if (!x->loading) client_rescan(x);
    return MAX_ERR_NONE;
}

t_max_err subscribemode_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    x->subscribemode = flag_of(ac, av);
    if (!x->loading) client_rescan(x);
    return MAX_ERR_NONE;
}

t_max_err changemode_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac > 0) x->changemode = flag_of(ac, av);
    x->changereset = 1;
    return MAX_ERR_NONE;
}

t_max_err autowatch_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return MAX_ERR_NONE;
    char flag = flag_of(ac, av);
    if (flag == x->autowatch) return MAX_ERR_NONE;
    x->autowatch = flag;
    // Starts or stops watching the current file.
    file_watch(x, x->currentfile, x->currentpath);
    return MAX_ERR_NONE;
}

t_max_err paraminitmode_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return MAX_ERR_NONE;
    x->paraminitmode = flag_of(ac, av);
    if (x->paraminitmode && object_attr_getlong(x, vsym.parameter_enable)) object_parameter_current_to_initial(x);
    return MAX_ERR_NONE;
}

