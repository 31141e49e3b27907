// attrbox: a box whose state is in attributes only ("gain" a float, "mode" a long,
// "label" a symbol) and that has no value of its own, so that a client can stand for
// one attribute of it ("box::gain"). Setting an attribute notifies its observers with
// the attribute changed, as every attribute does.
#include "classes.h"

namespace {

struct t_attrbox : t_object {
    float gain = 0;
    t_zev_long mode = 0;
    t_symbol* label = nullptr;
};

t_class* attrbox_class = nullptr;

t_attrbox* attrbox_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_attrbox>(attrbox_class);
    if (!x) return nullptr;
    x->label = sym_empty();
    attr_args_process(x, ac, av);
    return x;
}

}  // namespace

void attrbox_register() {
    attrbox_class = class_new("attrbox", attrbox_new, static_cast<void (*)(t_attrbox*)>(nullptr));
    attr_setdefault(class_addattr(attrbox_class, "gain", &t_attrbox::gain), "0.");
    attr_setdefault(class_addattr(attrbox_class, "mode", &t_attrbox::mode), "0");
    attr_setdefault(class_addattr(attrbox_class, "label", &t_attrbox::label), "");
    class_register(ZEV_CLASS_BOX, attrbox_class);
}
