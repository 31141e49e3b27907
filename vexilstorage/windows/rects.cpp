// The remembered window rectangles, shared by every storage object of the process. A
// window opens at the rectangle of its kind and leaves its own there when the user
// closes it.
#include "windows/windows.h"

namespace {

struct t_rect {
    double x, y, width, height;
};

t_rect lastclientrect{100, 100, 400, 500};
t_rect laststoragerect{200, 200, 600, 300};

t_max_err rect_get(const t_rect& r, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != MAX_ERR_NONE) return MAX_ERR_OUT_OF_MEM;
    atom_setlong(*av + 0, static_cast<t_atom_long>(r.x));
    atom_setlong(*av + 1, static_cast<t_atom_long>(r.y));
    atom_setlong(*av + 2, static_cast<t_atom_long>(r.x + r.width));
    atom_setlong(*av + 3, static_cast<t_atom_long>(r.y + r.height));
    *ac = 4;
    return MAX_ERR_NONE;
}

t_max_err rect_set(t_rect& r, long ac, t_atom* av) {
    if (ac < 4) return MAX_ERR_NONE;
    double l = atom_getlong(av), t = atom_getlong(av + 1);
    double right = atom_getlong(av + 2), bottom = atom_getlong(av + 3);
    r = {l, t, right - l, bottom - t};
    return MAX_ERR_NONE;
}

}  // namespace

t_max_err client_rect_get(t_vexilstorage*, t_object*, long* ac, t_atom** av) {
    return rect_get(lastclientrect, ac, av);
}
t_max_err client_rect_set(t_vexilstorage*, t_object*, long ac, t_atom* av) {
    return rect_set(lastclientrect, ac, av);
}
t_max_err storage_rect_get(t_vexilstorage*, t_object*, long* ac, t_atom** av) {
    return rect_get(laststoragerect, ac, av);
}
t_max_err storage_rect_set(t_vexilstorage*, t_object*, long ac, t_atom* av) {
    return rect_set(laststoragerect, ac, av);
}

