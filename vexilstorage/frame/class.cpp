// Registration of the vexilstorage class: its attributes in their documented order and
// the messages of its subsystems. Each subsystem adds its own messages through a
// function called here, in the order of the message table.
#include <zev/param.h>

#include "frame/attributes.h"
#include "frame/lifecycle.h"
#include "frame/symbols.h"
#include "frame/vexilstorage.h"
#include "registry/item.h"
#include "frame/message_table.h"
#include "presets/records.h"
#include "registry/vexil_obex.h"
#include "windows/windows.h"

namespace {

// Null until vexilstorage_register has finished, which also makes it the mark that registration is
// done.
t_class* the_class = nullptr;

// A char attribute with its default text and, when given, its setter.
t_object* char_attr(t_class* c, const char* name, char t_vexilstorage::*field, const char* def,
                    attr_setter<t_vexilstorage> set = nullptr) {
    t_object* a = class_addattr(c, name, field);
    attr_setdefault(a, def);
    // Without a setter the host writes the char field itself; with one, the setter has to store
    // the value, as paraminitmode_set does.
    if (set) attr_setaccessors<t_vexilstorage>(a, nullptr, set);
    return a;
}

// Adds a window rectangle as four longs with no field behind it. Reading and writing go through
// get and set, so both must be given, unlike the optional setter of char_attr.
void rect_attr(t_class* c, const char* name, const char* def, const char* label,
               attr_getter<t_vexilstorage> get, attr_setter<t_vexilstorage> set) {
    t_object* a = class_addattr_nofield(c, name, A_LONG, 4);
    attr_setaccessors<t_vexilstorage>(a, get, set);
    attr_setdefault(a, def);
    attr_setcategory(a, "Windows");
    attr_setsave(a, true);
    attr_setstyle(a, "rect");
    attr_setlabel(a, label);
}

// The calls run in registration order, so a new attribute belongs at its place in the sequence and
// not simply at the end.
void add_attributes(t_class* c) {
    char_attr(c, "autorestore", &t_vexilstorage::autorestore, "1", autorestore_set);
    // The clip keeps outputmode within 0 to 4.
    attr_setclip(char_attr(c, "outputmode", &t_vexilstorage::outputmode, "0"), 0, 4);
    char_attr(c, "greedy", &t_vexilstorage::greedy, "0", greedy_set);
    char_attr(c, "flat", &t_vexilstorage::flat, "0", flat_set);
    char_attr(c, "autovexil_vis", &t_vexilstorage::autovexil_vis, "0", autovexil_vis_set);
    t_object* name = class_addattr(c, "name", &t_vexilstorage::name);
    attr_setaccessors<t_vexilstorage>(name, nullptr, name_set);
    attr_setinvisible(name, true);
    char_attr(c, "savemode", &t_vexilstorage::savemode, "1");
    char_attr(c, "changemode", &t_vexilstorage::changemode, "0", changemode_set);
    char_attr(c, "notifymode", &t_vexilstorage::notifymode, "0");
    char_attr(c, "autowatch", &t_vexilstorage::autowatch, "0", autowatch_set);
    char_attr(c, "backupmode", &t_vexilstorage::backupmode, "0");
    char_attr(c, "activewritemode", &t_vexilstorage::activewritemode, "0");
    char_attr(c, "dirty", &t_vexilstorage::dirty, "0");
    char_attr(c, "subscribemode", &t_vexilstorage::subscribemode, "0", subscribemode_set);
    char_attr(c, "fileusagemode", &t_vexilstorage::fileusagemode, "0");
    t_object* pim = char_attr(c, "paraminitmode", &t_vexilstorage::paraminitmode, "0", paraminitmode_set);
    attr_setcategory(pim, "Parameter");
    attr_setsave(pim, true);
    attr_setstyle(pim, "onoff");
    attr_setlabel(pim, "Auto-update Parameter Initial Value");
    // Hidden on the class to begin with: switched_on in param.cpp shows it on an object whose
    // parameter_enable goes on, and switched_off hides it again.
    attr_setinvisible(pim, true);
    rect_attr(c, "client_rect", "50. 50. 400. 500.", "Client Window Rectangle", client_rect_get,
              client_rect_set);
    rect_attr(c, "storage_rect", "600. 50. 400. 500.", "Storage Window Rectangle", storage_rect_get,
              storage_rect_set);
}

}  // namespace

t_class* vexilstorage_class() { return the_class; }

// Builds the class in one pass: helper classes and symbols first, then attributes and messages,
// and class_register once the class is complete. A repeated call returns at once and leaves the
// registered class as it is.
void vexilstorage_register() {
    if (the_class) return;
    windows_classes_register();
    item_classes_register();
    slot_class_register();
    // Has to run before class_register, because the objects made from the class compare and send
    // the symbols in vsym.
    symbols_init();
    vexil_obex_register();
    t_class* c = class_new("vexilstorage", vexilstorage_new, vexilstorage_free);
    add_attributes(c);
    message_table_register(c);
    class_parameter_init(c);
    class_register(CLASS_BOX, c);
    // Set last, so that vexilstorage_class answers null while the steps above are still running.
    the_class = c;
}
