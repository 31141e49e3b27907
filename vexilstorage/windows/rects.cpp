// The remembered window rectangles, shared by every storage object of the process, and
// the attributes `client_rect` and `storage_rect` that read and move them.
//
// A window opens at the rectangle of its kind and leaves its own there only when the
// user closes it; closing it by message leaves the remembered one as it was.
#include <zev/host.h>

#include "windows/shell.h"
#include "windows/windows.h"

namespace {

const t_zev_rect client_rect_at_load{100, 100, 400, 500};
const t_zev_rect storage_rect_at_load{200, 200, 600, 300};

t_zev_rect lastclientrect = client_rect_at_load;
t_zev_rect laststoragerect = storage_rect_at_load;

// The view of the open window of a kind, or none.
t_object* open_view(t_vexilstorage* x, bool storage) {
    t_vexilwin_shell* w = shell_of(storage ? x->storagewin : x->clientwin);
    return w ? w->patcherview : nullptr;
}

t_zev_err rect_get(t_vexilstorage* x, bool storage, long* ac, t_atom** av) {
    t_zev_rect r = remembered_rect(storage);
    if (t_object* view = open_view(x, storage)) patcherview_get_rect(view, &r);
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    atom_setlong(*av + 0, static_cast<t_zev_long>(r.x));
    atom_setlong(*av + 1, static_cast<t_zev_long>(r.y));
    atom_setlong(*av + 2, static_cast<t_zev_long>(r.x + r.width));
    atom_setlong(*av + 3, static_cast<t_zev_long>(r.y + r.height));
    *ac = 4;
    return ZEV_ERR_NONE;
}

t_zev_err rect_set(t_vexilstorage* x, bool storage, long ac, t_atom* av) {
    if (ac < 4) return ZEV_ERR_NONE;
    double l = atom_getlong(av), t = atom_getlong(av + 1);
    double right = atom_getlong(av + 2), bottom = atom_getlong(av + 3);
    t_zev_rect r{l, t, right - l, bottom - t};
    if (t_object* view = open_view(x, storage)) patcherview_set_rect(view, &r);
    remembered_rect(storage) = r;
    return ZEV_ERR_NONE;
}

// A fresh host starts with the rectangles a newly loaded plug-in has.
const bool reset_registered = (zev_add_reset_hook([] {
                                   lastclientrect = client_rect_at_load;
                                   laststoragerect = storage_rect_at_load;
                               }),
                               true);

}  // namespace

t_zev_rect& remembered_rect(bool storage) { return storage ? laststoragerect : lastclientrect; }

t_zev_err client_rect_get(t_vexilstorage* x, t_object*, long* ac, t_atom** av) { return rect_get(x, false, ac, av); }
t_zev_err client_rect_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) { return rect_set(x, false, ac, av); }
t_zev_err storage_rect_get(t_vexilstorage* x, t_object*, long* ac, t_atom** av) { return rect_get(x, true, ac, av); }
t_zev_err storage_rect_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) { return rect_set(x, true, ac, av); }
