// vexil: the client class. It holds a value like numbox (initially empty) and is named
// after its box: the attribute "name" reads the box's scripting name and setting it
// renames the box, so renaming the box renames the client. Until it sits in a box (made
// outside a patcher) it keeps the name it is given.
#include "classes.h"
#include "value.h"

namespace {

struct t_vexil : t_object {
    zev::atoms value;
    t_object* patcher = nullptr;  // the patcher being loaded when it was made
    t_symbol* name = nullptr;     // its name while it has no box
};

t_class* vexil_class = nullptr;

t_symbol* vexil_name(t_vexil* x) {
    t_object* box = object_get_box(x);
    return box ? jbox_get_varname(box) : x->name;
}

t_max_err name_get(t_vexil* x, t_object*, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != MAX_ERR_NONE) return MAX_ERR_OUT_OF_MEM;
    atom_setsym(*av, vexil_name(x));
    *ac = 1;
    return MAX_ERR_NONE;
}

t_max_err name_set(t_vexil* x, t_object*, long ac, t_atom* av) {
    t_symbol* s = ac > 0 ? atom_getsym(av) : sym_empty();
    if (t_object* box = object_get_box(x)) return jbox_set_varname(box, s);
    x->name = s;
    return MAX_ERR_NONE;
}

t_atom_long vexil_isvexil(t_vexil*) { return 1; }

t_object* vexil_getp(t_vexil* x) {
    t_object* box = object_get_box(x);
    return box ? jbox_get_patcher(box) : x->patcher;
}

t_symbol* vexil_getn(t_vexil* x) { return vexil_name(x); }

t_vexil* vexil_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_vexil>(vexil_class);
    if (!x) return nullptr;
    x->patcher = gensym("#P")->s_thing;
    x->name = sym_empty();
    attr_args_process(x, ac, av);
    return x;
}

}  // namespace

void vexil_register() {
    vexil_class = class_new("vexil", vexil_new, static_cast<void (*)(t_vexil*)>(nullptr));
    kit_value_addmethods<t_vexil>(vexil_class);
    class_addmethod(vexil_class, vexil_isvexil, "isvexil", A_CANT);
    class_addmethod(vexil_class, vexil_getp, "getp", A_CANT);
    class_addmethod(vexil_class, vexil_getn, "getn", A_CANT);
    t_object* name = class_addattr_nofield(vexil_class, "name", A_SYM, 1);
    attr_setaccessors<t_vexil>(name, name_get, name_set);
    class_register(CLASS_BOX, vexil_class);
}
