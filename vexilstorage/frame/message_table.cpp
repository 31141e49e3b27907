// The messages of the vexilstorage class, in their documented order. Messages marked
// as waiting re-post themselves while the object loads (see waits.h).
#include "frame/accessors.h"
#include "frame/message_table.h"
#include "frame/waits.h"
#include "persist/boxdict.h"
#include "persist/files.h"
#include "persist/value.h"
#include "presets/access.h"
#include "presets/edit.h"
#include "presets/recall.h"
#include "presets/store.h"
#include "registry/discovery.h"
#include "registry/notify.h"
#include "registry/settings.h"
#include "registry/tree.h"
#include "windows/windows.h"

namespace {

// A message without arguments whose handler waits for start-up: the handler takes the
// list form, in which it re-posts itself.
template <vs_gimme handler>
void without_arguments(t_vexilstorage* x) {
    handler(x, nullptr, 0, nullptr);
}

}  // namespace

void message_table_register(t_class* c) {
    class_addmethod(c, vs_store, "store", A_GIMME);
    class_addmethod(c, vs_store, "storenext", A_GIMME);
    class_addmethod(c, vs_store, "storeagain", A_GIMME);
    class_addmethod(c, vs_int, "int", A_LONG);
    class_addmethod(c, vs_float, "float", A_FLOAT);
    class_addmethod(c, vs_recall, "recall", A_GIMME);
    class_addmethod(c, vs_recallmulti, "recallmulti", A_GIMME);
    class_addmethod(c, vs_recall, "fade", A_GIMME);
    class_addmethod(c, vs_grab, "grab", A_NOTHING);
    class_addmethod(c, vs_anything, "anything", A_GIMME);
    class_addmethod(c, without_arguments<vs_getslotlist>, "getslotlist", A_NOTHING);
    class_addmethod(c, without_arguments<vs_getclientlist>, "getclientlist", A_NOTHING);
    class_addmethod(c, vs_getstoredvalue, "getstoredvalue", A_GIMME);
    class_addmethod(c, vs_setstoredvalue, "setstoredvalue", A_GIMME);
    class_addmethod(c, vs_setall, "setall", A_GIMME);
    class_addmethod(c, without_arguments<vs_dump>, "dump", A_NOTHING);
    class_addmethod(c, vs_slotname, "slotname", A_GIMME);
    class_addmethod(c, vs_getslotname, "getslotname", A_LONG);
    class_addmethod(c, vs_getslotnamelist, "getslotnamelist", A_DEFLONG);
    class_addmethod(c, vs_locate, "locate", A_GIMME);
    class_addmethod(c, vs_purge, "purge", A_NOTHING);
    class_addmethod(c, vs_getedited, "getedited", A_NOTHING);
    class_addmethod(c, without_arguments<vs_getcurrent>, "getcurrent", A_NOTHING);
    class_addmethod(c, vs_insert, "insert", A_LONG);
    class_addmethod(c, vs_remove, "remove", A_LONG);
    class_addmethod(c, vs_renumber, "renumber", A_NOTHING);
    class_addmethod(c, vs_delete, "delete", A_GIMME);
    class_addmethod(c, vs_clear, "clear", A_NOTHING);
    class_addmethod(c, vs_copy, "copy", A_GIMME);
    class_addmethod(c, vs_write, "write", A_GIMME);
    class_addmethod(c, vs_write, "writeagain", A_GIMME);
    class_addmethod(c, vs_write, "writexml", A_GIMME);
    class_addmethod(c, vs_write, "writejson", A_GIMME);
    class_addmethod(c, vs_read, "read", A_GIMME);
    class_addmethod(c, vs_read, "readagain", A_GIMME);
    class_addmethod(c, vs_interp, "interp", A_GIMME);
    class_addmethod(c, vs_priority, "priority", A_GIMME);
    class_addmethod(c, vs_active, "active", A_GIMME);
    class_addmethod(c, vs_getinterp, "getinterp", A_GIMME);
    class_addmethod(c, vs_getpriority, "getpriority", A_GIMME);
    class_addmethod(c, vs_getactive, "getactive", A_GIMME);
    class_addmethod(c, vs_alias, "alias", A_GIMME);
    class_addmethod(c, vs_getalias, "getalias", A_GIMME);
    class_addmethod(c, vs_resolvealias, "resolvealias", A_GIMME);
    class_addmethod(c, vs_subscribe, "subscribe", A_GIMME);
    class_addmethod(c, vs_unsubscribe, "unsubscribe", A_GIMME);
    class_addmethod(c, without_arguments<vs_getsubscriptionlist>, "getsubscriptionlist", A_NOTHING);
    class_addmethod(c, vs_clientwindow, "clientwindow", A_GIMME);
    class_addmethod(c, vs_storagewindow, "storagewindow", A_GIMME);
    class_addmethod(c, vs_client_close, "client_close", A_NOTHING);
    class_addmethod(c, vs_storage_close, "storage_close", A_NOTHING);
    class_addmethod(c, vs_clientwindow_get, "clientwindow_get", A_CANT);
    class_addmethod(c, vs_storagewindow_get, "storagewindow_get", A_CANT);
    class_addmethod(c, vs_lock, "lock", A_GIMME);
    class_addmethod(c, vs_lockall, "lockall", A_GIMME);
    class_addmethod(c, vs_getlockedslots, "getlockedslots", A_NOTHING);
    class_addmethod(c, vs_filechanged, "filechanged", A_CANT);
    class_addmethod(c, vs_isgreedy, "isgreedy", A_CANT);
    class_addmethod(c, vs_isvexilstorage, "isvexilstorage", A_CANT);
    class_addmethod(c, vs_bubble_now, "bubble_now", A_CANT);
    class_addmethod(c, vs_vexil_new, "vexil_new", A_CANT);
    class_addmethod(c, vs_autovexil_new, "autovexil_new", A_CANT);
    class_addmethod(c, vs_nothing, "vexilstorage_new", A_CANT);
    class_addmethod(c, vs_getp, "getp", A_CANT);
    class_addmethod(c, vs_getn, "getn", A_CANT);
    class_addmethod(c, vs_getvalueof, "getvalueof", A_CANT);
    class_addmethod(c, vs_setvalueof, "setvalueof", A_CANT);
    class_addmethod(c, vs_getvalueof_ext, "getvalueof_ext", A_CANT);
    class_addmethod(c, vs_setvalueof_ext, "setvalueof_ext", A_CANT);
    class_addmethod(c, vs_getitemlist, "getitemlist", A_CANT);
    class_addmethod(c, vs_usedslotlist, "usedslotlist", A_CANT);
    class_addmethod(c, vs_isusedslot, "isusedslot", A_CANT);
    class_addmethod(c, vs_slotname_get, "slotname_get", A_CANT);
    class_addmethod(c, vs_isedited, "isedited", A_CANT);
    class_addmethod(c, vs_appendtodictionary, "appendtodictionary", A_CANT);
    class_addmethod(c, vs_dblclick, "dblclick", A_CANT);
    class_addmethod(c, vs_notify, "notify", A_CANT);
    class_addmethod(c, vs_assist, "assist", A_CANT);
    class_addmethod(c, object_obex_dumpout, "dumpout", A_CANT);
    class_addmethod(c, object_quickref, "quickref", A_CANT);
    class_addmethod(c, vs_freebang, "freebang", A_CANT);
    class_addmethod(c, vs_fileusage, "fileusage", A_CANT);
}
