// The current file: which file was last read or written, watching it for changes, and
// reporting it to the host's file-usage gathering.
#include <cstring>

#include "frame/symbols.h"
#include "persist/files.h"

void file_watch(t_vexilstorage* x, t_symbol* name, short path) {
    if (!x->autowatch) {
        x->watcher.reset();
    } else if (name && name != vsym.empty) {
        if (x->watcher && name == x->currentfile && path == x->currentpath) return;
        x->watcher.reset(filewatcher_new(x, path, name->s_name));
        if (x->watcher) filewatcher_start(x->watcher.get());
    }
    if (name != x->currentfile) {
        x->currentfile = name;
        // The start-up read only finds the file the patcher already names.
        if (!x->autorestoring) mark_modified(x);
    }
    x->currentpath = path;
}

t_zev_long vs_filestate_get(t_vexilstorage* x, t_symbol** file, long* xml) {
    if (file) *file = x->currentfile ? x->currentfile : vsym.empty;
    if (xml) *xml = x->xmlformat;
    return x->unsaved;
}

void vs_filechanged(t_vexilstorage* x, t_symbol* name, short path) {
    if (!x->autowatch || !name || !x->currentfile) return;
    if (std::strcmp(name->s_name, x->currentfile->s_name) != 0 || path != x->currentpath) return;
    vs_read(x, vsym.readagain, 0, nullptr);
}

void vs_fileusage(t_vexilstorage* x, t_object* gatherer) {
    if (x->fileusagemode || !x->currentfile || x->currentfile == vsym.empty) return;
    fileusage_addfile(gatherer, 0, x->currentfile->s_name, x->currentpath);
}
