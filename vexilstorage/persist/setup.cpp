// Persistence's messages and attributes.
#include "frame/setup.h"
#include "frame/symbols.h"
#include "persist/boxdict.h"
#include "persist/files.h"
#include "persist/value.h"

namespace {

t_zev_err autorestore_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return ZEV_ERR_NONE;
    // A name instead of a flag names the file to restore, as given, and leaves the flag;
    // the empty symbol names nothing and counts as the flag its long value gives, 0.
    if (atom_gettype(av) == ZEV_SYM && atom_getsym(av) != vsym.empty) {
        x->filename = x->givenfile = atom_getsym(av);
        return ZEV_ERR_NONE;
    }
    x->autorestore = attr_flag(ac, av);
    return ZEV_ERR_NONE;
}

t_zev_err autowatch_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return ZEV_ERR_NONE;
    char flag = attr_flag(ac, av);
    if (flag == x->autowatch) return ZEV_ERR_NONE;
    x->autowatch = flag;
    // Starts or stops watching the current file.
    file_watch(x, x->currentfile, x->currentpath);
    return ZEV_ERR_NONE;
}

}  // namespace

void persist_setup(t_class* c) {
    char_attr_add("autorestore", &t_vexilstorage::autorestore, "1", autorestore_set);
    char_attr_add("savemode", &t_vexilstorage::savemode, "1");
    char_attr_add("autowatch", &t_vexilstorage::autowatch, "0", autowatch_set);
    char_attr_add("backupmode", &t_vexilstorage::backupmode, "0");
    char_attr_add("activewritemode", &t_vexilstorage::activewritemode, "0");
    char_attr_add("fileusagemode", &t_vexilstorage::fileusagemode, "0");
    message_add(c, vs_write, "write", ZEV_LIST);
    message_add(c, vs_write, "writeagain", ZEV_LIST);
    message_add(c, vs_write, "writexml", ZEV_LIST);
    message_add(c, vs_write, "writejson", ZEV_LIST);
    message_add(c, vs_read, "read", ZEV_LIST);
    message_add(c, vs_read, "readagain", ZEV_LIST);
    message_add(c, vs_filechanged, "filechanged", ZEV_PRIVATE);
    message_add(c, vs_getvalueof_ext, "getvalueof_ext", ZEV_PRIVATE);
    message_add(c, vs_setvalueof_ext, "setvalueof_ext", ZEV_PRIVATE);
    message_add(c, vs_appendtodictionary, "appendtodictionary", ZEV_PRIVATE);
    message_add(c, vs_freebang, "freebang", ZEV_PRIVATE);
    message_add(c, vs_fileusage, "fileusage", ZEV_PRIVATE);
    message_add(c, vs_filestate_get, "filestate_get", ZEV_PRIVATE);
}
