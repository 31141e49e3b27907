// The storage object's window messages and the attributes that concern its windows.
//
// `clientwin` and `storagewin` hold open shells only: the storage object observes its
// shells and forgets one as soon as it is freed, however that comes about.
#include "frame/setup.h"
#include "frame/symbols.h"
#include "windows/shell.h"
#include "windows/windows.h"

namespace {

void window_open(t_vexilstorage* x, bool storage) {
    t_object*& field = storage ? x->storagewin : x->clientwin;
    if (field) {
        object_method(field, vsym.front);
        return;
    }
    t_object* w = object_new(ZEV_CLASS_NOBOX, storage ? vsym.vexilwin_swin : vsym.vexilwin_cwin, static_cast<t_object*>(x));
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

// clientwindow and dblclick open the client window or bring it to the front,
// storagewindow the storage window (then its slot columns are built); client_close and
// storage_close close a window without remembering its rectangle.
void vs_clientwindow(t_vexilstorage* x, t_symbol*, long, t_atom*) { window_open(x, false); }
void vs_dblclick(t_vexilstorage* x) { window_open(x, false); }
void vs_storagewindow(t_vexilstorage* x, t_symbol*, long, t_atom*) { window_open(x, true); }
void vs_client_close(t_vexilstorage* x) { window_close(x->clientwin); }
void vs_storage_close(t_vexilstorage* x) { window_close(x->storagewin); }
t_object* vs_clientwindow_get(t_vexilstorage* x) { return x->clientwin; }
t_object* vs_storagewindow_get(t_vexilstorage* x) { return x->storagewin; }

// The attributes `flat` (rebuilds the rows of open windows) and `autovexil_vis`
// (redraws them); without an atom they change nothing.
t_zev_err flat_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return ZEV_ERR_NONE;
    x->flat = attr_flag(ac, av);
    windows_reflatten(x);
    return ZEV_ERR_NONE;
}

t_zev_err autovexil_vis_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac < 1) return ZEV_ERR_NONE;
    x->autovexil_vis = attr_flag(ac, av);
    // Indentation changes at once; which autovexil rows are listed waits for the next
    // rebuild of the rows.
    windows_redraw_all(x);
    return ZEV_ERR_NONE;
}

void rect_attr_add(const char* name, const char* def, const char* label, attr_getter<t_vexilstorage> get,
                   attr_setter<t_vexilstorage> set) {
    attribute_entry_add(name, [=](t_class* c) {
        t_object* a = class_addattr_nofield(c, name, ZEV_LONG, 4);
        attr_setaccessors<t_vexilstorage>(a, get, set);
        attr_setdefault(a, def);
        attr_setcategory(a, "Windows");
        attr_setsave(a, true);
        attr_setstyle(a, "rect");
        attr_setlabel(a, label);
    });
}

}  // namespace

void windows_free(t_vexilstorage* x) {
    window_close(x->clientwin);
    window_close(x->storagewin);
}

void windows_setup(t_class* c) {
    windows_listen();
    shell_classes_register();
    client_view_register();
    storage_view_register();
    char_attr_add("flat", &t_vexilstorage::flat, "0", flat_set);
    char_attr_add("autovexil_vis", &t_vexilstorage::autovexil_vis, "0", autovexil_vis_set);
    rect_attr_add("client_rect", "50. 50. 400. 500.", "Client Window Rectangle", client_rect_get, client_rect_set);
    rect_attr_add("storage_rect", "600. 50. 400. 500.", "Storage Window Rectangle", storage_rect_get,
                  storage_rect_set);
    message_add(c, vs_clientwindow, "clientwindow", ZEV_LIST);
    message_add(c, vs_storagewindow, "storagewindow", ZEV_LIST);
    message_add(c, vs_client_close, "client_close", ZEV_NONE);
    message_add(c, vs_storage_close, "storage_close", ZEV_NONE);
    message_add(c, vs_clientwindow_get, "clientwindow_get", ZEV_PRIVATE);
    message_add(c, vs_storagewindow_get, "storagewindow_get", ZEV_PRIVATE);
    message_add(c, vs_dblclick, "dblclick", ZEV_PRIVATE);
}
