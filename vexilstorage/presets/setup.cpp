// The preset subsystem's class, messages and attribute.
#include "frame/setup.h"
#include "frame/waits.h"
#include "presets/access.h"
#include "presets/edit.h"
#include "presets/recall.h"
#include "presets/records.h"
#include "presets/store.h"

namespace {

// Called with no atoms, this keeps the current mode but still raises changereset, so setting the
// mode to the value it already has counts as a reset too.
t_zev_err changemode_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac > 0) x->changemode = attr_flag(ac, av);
    x->changereset = 1;
    return ZEV_ERR_NONE;
}

}  // namespace

// Several selectors share one handler, so what a message does can hang on the name it was sent
// under and not only on the function beside it. The slot class is registered first, ahead of the
// attribute and the messages.
void presets_setup(t_class* c) {
    slot_class_register();
    char_attr_add("changemode", &t_vexilstorage::changemode, "0", changemode_set);
    // vs_store tells these three apart by comparing the selector with the symbols for storenext
    // and storeagain; a selector matching neither is handled as a plain store, which reads its
    // slot number from the message. A further name bound to vs_store would therefore act as store
    // until a case is added there.
    message_add(c, vs_store, "store", ZEV_LIST);
    message_add(c, vs_store, "storenext", ZEV_LIST);
    message_add(c, vs_store, "storeagain", ZEV_LIST);
    message_add(c, vs_int, "int", ZEV_LONG);
    message_add(c, vs_float, "float", ZEV_FLOAT);
    message_add(c, vs_recall, "recall", ZEV_LIST);
    message_add(c, vs_recallmulti, "recallmulti", ZEV_LIST);
    message_add(c, vs_recall, "fade", ZEV_LIST);
    message_add(c, vs_anything, "anything", ZEV_LIST);
    message_add(c, without_arguments<vs_getslotlist>, "getslotlist", ZEV_NONE);
    message_add(c, without_arguments<vs_getclientlist>, "getclientlist", ZEV_NONE);
    message_add(c, vs_getstoredvalue, "getstoredvalue", ZEV_LIST);
    message_add(c, vs_setstoredvalue, "setstoredvalue", ZEV_LIST);
    message_add(c, vs_setall, "setall", ZEV_LIST);
    message_add(c, without_arguments<vs_dump>, "dump", ZEV_NONE);
    message_add(c, vs_slotname, "slotname", ZEV_LIST);
    message_add(c, vs_getslotname, "getslotname", ZEV_LONG);
    message_add(c, vs_getslotnamelist, "getslotnamelist", ZEV_OPTLONG);
    message_add(c, vs_locate, "locate", ZEV_LIST);
    // Sends the edited flag out as 0 or 1, while isedited below hands the same flag back as a
    // return value.
    message_add(c, vs_getedited, "getedited", ZEV_NONE);
    message_add(c, without_arguments<vs_getcurrent>, "getcurrent", ZEV_NONE);
    message_add(c, vs_insert, "insert", ZEV_LONG);
    message_add(c, vs_remove, "remove", ZEV_LONG);
    message_add(c, vs_renumber, "renumber", ZEV_NONE);
    message_add(c, vs_delete, "delete", ZEV_LIST);
    message_add(c, vs_clear, "clear", ZEV_NONE);
    message_add(c, vs_copy, "copy", ZEV_LIST);
    message_add(c, vs_lock, "lock", ZEV_LIST);
    message_add(c, vs_lockall, "lockall", ZEV_LIST);
    message_add(c, vs_getlockedslots, "getlockedslots", ZEV_NONE);
    message_add(c, vs_getvalueof, "getvalueof", ZEV_PRIVATE);
    message_add(c, vs_setvalueof, "setvalueof", ZEV_PRIVATE);
    message_add(c, vs_usedslotlist, "usedslotlist", ZEV_PRIVATE);
    message_add(c, vs_isusedslot, "isusedslot", ZEV_PRIVATE);
    message_add(c, vs_slotname_get, "slotname_get", ZEV_PRIVATE);
    message_add(c, vs_isedited, "isedited", ZEV_PRIVATE);
    message_add(c, vs_mix_get, "mix_get", ZEV_PRIVATE);
}
