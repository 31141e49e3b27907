// The preset subsystem's class, messages and attribute.
#include "frame/setup.h"
#include "frame/waits.h"
#include "presets/access.h"
#include "presets/edit.h"
#include "presets/recall.h"
#include "presets/records.h"
#include "presets/store.h"

namespace {

// Runs on each set of the attribute. Without atoms the old mode stays, yet changereset still goes
// to 1, so setting the value it already has counts as a set too. It reports success in each case.
t_max_err changemode_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac > 0) x->changemode = attr_flag(ac, av);
    x->changereset = 1;
    return MAX_ERR_NONE;
}

}  // namespace

// The slot class is registered before the attribute and the messages are added. Each message name
// must match the symbol its handler compares with, where a handler serves several names.
void presets_setup(t_class* c) {
    slot_class_register();
    char_attr_add("changemode", &t_vexilstorage::changemode, "0", changemode_set);
    // One handler serves store, storenext and storeagain. It needs A_GIMME, because the selector
    // that comes with the atoms tells it which way to choose the slot.
    message_add(c, vs_store, "store", A_GIMME);
    message_add(c, vs_store, "storenext", A_GIMME);
    message_add(c, vs_store, "storeagain", A_GIMME);
    message_add(c, vs_int, "int", A_LONG);
    message_add(c, vs_float, "float", A_FLOAT);
    message_add(c, vs_recall, "recall", A_GIMME);
    message_add(c, vs_recallmulti, "recallmulti", A_GIMME);
    message_add(c, vs_recall, "fade", A_GIMME);
    message_add(c, vs_anything, "anything", A_GIMME);
    message_add(c, without_arguments<vs_getslotlist>, "getslotlist", A_NOTHING);
    message_add(c, without_arguments<vs_getclientlist>, "getclientlist", A_NOTHING);
    message_add(c, vs_getstoredvalue, "getstoredvalue", A_GIMME);
    message_add(c, vs_setstoredvalue, "setstoredvalue", A_GIMME);
    message_add(c, vs_setall, "setall", A_GIMME);
    message_add(c, without_arguments<vs_dump>, "dump", A_NOTHING);
    message_add(c, vs_slotname, "slotname", A_GIMME);
    message_add(c, vs_getslotname, "getslotname", A_LONG);
    message_add(c, vs_getslotnamelist, "getslotnamelist", A_DEFLONG);
    message_add(c, vs_locate, "locate", A_GIMME);
    // Sends the edited flag out as a message, while isedited further down returns the same flag to
    // the calling code.
    message_add(c, vs_getedited, "getedited", A_NOTHING);
    message_add(c, without_arguments<vs_getcurrent>, "getcurrent", A_NOTHING);
    message_add(c, vs_insert, "insert", A_LONG);
    message_add(c, vs_remove, "remove", A_LONG);
    message_add(c, vs_renumber, "renumber", A_NOTHING);
    message_add(c, vs_delete, "delete", A_GIMME);
    message_add(c, vs_clear, "clear", A_NOTHING);
    message_add(c, vs_copy, "copy", A_GIMME);
    message_add(c, vs_lock, "lock", A_GIMME);
    message_add(c, vs_lockall, "lockall", A_GIMME);
    message_add(c, vs_getlockedslots, "getlockedslots", A_NOTHING);
    // From here on the type is A_CANT: these entries are for calls from code, with C arguments and
    // return values, and cannot be typed as messages in a patcher.
    message_add(c, vs_getvalueof, "getvalueof", A_CANT);
    message_add(c, vs_setvalueof, "setvalueof", A_CANT);
    message_add(c, vs_usedslotlist, "usedslotlist", A_CANT);
    message_add(c, vs_isusedslot, "isusedslot", A_CANT);
    message_add(c, vs_slotname_get, "slotname_get", A_CANT);
    message_add(c, vs_isedited, "isedited", A_CANT);
}
