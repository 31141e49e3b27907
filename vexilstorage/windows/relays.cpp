// What the windows make of the model's changes (frame/changes.h). Each call finds the
// open window it concerns through the storage object's shell fields and does nothing
// when that window is not open. Row and whole-view redraws are deferred and never asked
// for while the client tree is being built, since the rows are rebuilt at the end of
// every build; a single cell of the client window is drawn at once.
#include "frame/changes.h"
#include "frame/symbols.h"
#include "windows/view.h"
#include "windows/windows.h"

namespace {

t_vexilwin_view* open_view(t_object* shell) { return view_cast(shell_box(shell)); }

template <class F>
void each_view(t_vexilstorage* x, F&& fn) {
    for (t_object* shell : {x->clientwin, x->storagewin})
        if (t_vexilwin_view* v = open_view(shell)) fn(v);
}

t_object* storage_box(t_vexilstorage* x) { return shell_box(x->storagewin); }

void windows_retitle(t_vexilstorage* x) {
    for (t_object* shell : {x->clientwin, x->storagewin})
        if (t_vexilwin_shell* w = shell_of(shell)) window_retitle(w);
}

void windows_delete_row(t_vexilstorage* x, t_vexilitem* item) {
    for (t_object* shell : {x->clientwin, x->storagewin})
        if (shell_of(shell)) object_method(shell, vsym.delete1row, static_cast<t_zev_rowref>(item));
}

void windows_cell_redraw(t_vexilstorage* x, t_vexilitem* item, t_symbol* column) {
    cell_redraw(shell_of(x->clientwin), column, item);
}

void windows_row_redraw(t_vexilstorage* x, t_vexilitem* item) {
    if (x->building) return;
    each_view(x, [item](t_vexilwin_view* v) { view_redraw(v, nullptr, item); });
}

// The client view shows the settings, the storage view the stored values.
void windows_client_redraw_all(t_vexilstorage* x) {
    if (x->building) return;
    if (t_vexilwin_view* v = open_view(x->clientwin)) view_redraw(v, nullptr, nullptr);
}

void windows_storage_redraw_all(t_vexilstorage* x) {
    if (x->building) return;
    if (t_vexilwin_view* v = open_view(x->storagewin)) view_redraw(v, nullptr, nullptr);
}

void windows_storage_row_redraw(t_vexilstorage* x, t_vexilitem* item) {
    if (x->building) return;
    if (t_vexilwin_view* v = open_view(x->storagewin)) view_redraw(v, nullptr, item);
}

void storage_view_addslot(t_vexilstorage* x, t_zev_long n) {
    if (t_object* box = storage_box(x)) object_method(box, vsym.addslot, n, t_zev_long{1});
}

void storage_view_slotname(t_vexilstorage* x, t_zev_long n, t_symbol* name, bool locked) {
    if (t_object* box = storage_box(x)) object_method(box, vsym.slotname, n, name, t_zev_long{locked ? 1 : 0});
}

void storage_view_setslot(t_vexilstorage* x, t_zev_long a, t_zev_long b, double f) {
    if (t_object* box = storage_box(x)) object_method(box, vsym.setslot, a, b, f);
}

// The shell relays the removal to its view box.
void storage_shell_removeslot(t_vexilstorage* x, t_zev_long n) {
    if (shell_of(x->storagewin)) object_method(x->storagewin, vsym.removeslot, n);
}

bool windows_forget(t_vexilstorage* x, t_object* sender) {
    for (t_object** field : {&x->clientwin, &x->storagewin})
        if (sender == *field) {
            *field = nullptr;
            return true;
        }
    return false;
}

}  // namespace

void windows_redraw_all(t_vexilstorage* x) {
    if (x->building) return;
    each_view(x, [](t_vexilwin_view* v) { view_redraw(v, nullptr, nullptr); });
}

void windows_reflatten(t_vexilstorage* x) {
    each_view(x, [x](t_vexilwin_view* v) { view_reflatten(v, x->flat); });
}

void slot_columns_rebuild(t_vexilstorage* x) {
    t_vexilwin_shell* w = shell_of(x->storagewin);
    if (!w || !w->owner || !w->box) return;
    object_method(w->box, vsym.removeslot, t_zev_long{-1});
    const t_usedslots& slots = w->owner->usedslots;
    if (slots.missing()) return;
    // Hidden while they are added, then shown at once.
    for (long i : slots.used()) object_method(w->box, vsym.addslot, static_cast<t_zev_long>(i), t_zev_long{0});
    jdataview_showhidden(view_dataview(w->box));
}

void windows_listen() {
    static const t_change_listener listener{
        .row_removed = windows_delete_row,
        .row_changed = windows_row_redraw,
        .cell_changed = windows_cell_redraw,
        .rows_changed = windows_redraw_all,
        .settings_changed = windows_client_redraw_all,
        .stored_changed = windows_storage_redraw_all,
        .stored_row_changed = windows_storage_row_redraw,
        .slot_added = storage_view_addslot,
        .slot_removed = storage_shell_removeslot,
        .slot_named = storage_view_slotname,
        .slots_changed = slot_columns_rebuild,
        .position_changed = storage_view_setslot,
        .name_changed = windows_retitle,
        .freed = windows_forget,
        .closing = windows_free,
    };
    changes_listen(&listener);
}
