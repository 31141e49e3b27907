// numbox: the plain value box. Its value starts as the long 0, as a number box shows
// before anything is put into it.
#include "classes.h"
#include "value.h"

namespace {

struct t_numbox : t_object {
    zev::atoms value;
    kit_range range;
};

t_class* numbox_class = nullptr;

t_numbox* numbox_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_numbox>(numbox_class);
    if (!x) return nullptr;
    t_atom zero;
    atom_setlong(&zero, 0);
    if (!x->value.assign(1, &zero)) {
        object_free(x);
        return nullptr;
    }
    attr_args_process(x, ac, av);
    return x;
}

}  // namespace

void numbox_register() {
    numbox_class = class_new("numbox", numbox_new, static_cast<void (*)(t_numbox*)>(nullptr));
    kit_value_addmethods<t_numbox>(numbox_class);
    class_register(ZEV_CLASS_BOX, numbox_class);
}
