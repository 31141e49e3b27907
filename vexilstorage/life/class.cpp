// Registration of the vexilstorage class. Each subsystem adds its own messages and
// attributes in its setup; class_entries_register then hands them to the host in the
// documented order of the message table and the attribute table.
#include <zev/param.h>

#include "frame/accessors.h"
#include "frame/param.h"
#include "frame/setup.h"
#include "frame/symbols.h"
#include "life/lifecycle.h"
#include "registry/item.h"  // the record's destructor frees the tree

namespace {

t_class* the_class = nullptr;
std::vector<std::string> registered;

}  // namespace

t_class* vexilstorage_class() { return the_class; }
const std::vector<std::string>& messages_registered() { return registered; }

void life_setup(t_class* c) {
    attribute_entry_add("name", [](t_class* c) {
        t_object* name = class_addattr(c, "name", &t_vexilstorage::name);
        attr_setaccessors<t_vexilstorage>(name, nullptr, name_set);
        attr_setinvisible(name, true);
    });
    char_attr_add("dirty", &t_vexilstorage::dirty, "0");
    char_attr_add("paraminitmode", &t_vexilstorage::paraminitmode, "0", paraminitmode_set, [](t_object* pim) {
        attr_setcategory(pim, "Parameter");
        attr_setsave(pim, true);
        attr_setstyle(pim, "onoff");
        attr_setlabel(pim, "Auto-update Parameter Initial Value");
        attr_setinvisible(pim, true);
    });
    message_add(c, vs_isvexilstorage, "isvexilstorage", ZEV_PRIVATE);
    message_add(c, vs_nothing, "vexilstorage_new", ZEV_PRIVATE);
    message_add(c, vs_getp, "getp", ZEV_PRIVATE);
    message_add(c, vs_getn, "getn", ZEV_PRIVATE);
    message_add(c, vs_assist, "assist", ZEV_PRIVATE);
    message_add(c, object_obex_dumpout, "dumpout", ZEV_PRIVATE);
    message_add(c, object_quickref, "quickref", ZEV_PRIVATE);
}

void vexilstorage_register() {
    if (the_class) return;
    symbols_init();
    t_class* c = class_new("vexilstorage", vexilstorage_new, vexilstorage_free);
    windows_setup(c);
    registry_setup(c);
    presets_setup(c);
    persist_setup(c);
    life_setup(c);
    class_entries_register(c, &registered);
    class_parameter_init(c);
    class_register(ZEV_CLASS_BOX, c);
    the_class = c;
}
