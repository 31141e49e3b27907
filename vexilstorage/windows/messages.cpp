// The storage object's window messages and the attributes that concern its windows.
//
// `clientwin` and `storagewin` hold open shells only: the storage object observes its
// shells and forgets one as soon as it is freed, however that comes about.
#include "frame/symbols.h"
#include "windows/shell.h"
#include "windows/windows.h"

namespace {

char flag_of(t_atom* av) { return atom_getlong(av) != 0 ? 1 : 0; }

void window_open(t_vexilstorage* x, bool storage) {
    t_object*& field = storage ? x->storagewin : x->clientwin;
    if (field) {
        object_method(field, wsym.front);
        return;
    }
    t_object* w = object_new(CLASS_NOBOX, storage ? wsym.vexilwin_swin : wsym.vexilwin_cwin, static_cast<t_object*>(x));
    if (!w) {
        object_error(x, storage ? "could not open the storage window" : "could not open the client window");
        return;
    }
    field = w;
    if (storage) slot_columns_rebuild(x);
}

void window_close(t_object*& field) {
    // Freeing the shell clears the field through the storage object's notify.
    if (t_object* w = field) object_free(w);
    field = nullptr;
}

}  // namespace

void windows_classes_register() {
    shell_classes_register();
    client_view_register();
    storage_view_register();
}

void vs_clientwindow(t_vexilstorage* x, t_symbol*, long, t_atom*) { window_open(x, false); }
void vs_dblclick(t_vexilstorage* x) { window_open(x, false); }
void vs_storagewindow(t_vexilstorage* x, t_symbol*, long, t_atom*) { window_open(x, true); }
void vs_client_close(t_vexilstorage* x) { window_close(x->clientwin); }
void vs_storage_close(t_vexilstorage* x) { window_close(x->storagewin); }

void windows_free(t_vexilstorage* x) {
    window_close(x->clientwin);
    window_close(x->storagewin);
}

t_max_err flat_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return MAX_ERR_NONE;
    x->flat = flag_of(av);
    windows_reflatten(x);
    return MAX_ERR_NONE;
}

t_max_err autovexil_vis_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return MAX_ERR_NONE;
    x->autovexil_vis = flag_of(av);
    // Indentation changes at once; which autovexil rows are listed waits for the next
    // rebuild of the rows.
    windows_redraw_all(x);
    return MAX_ERR_NONE;
}
