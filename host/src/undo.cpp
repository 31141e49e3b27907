// The undo seam: a relay from the objects to the session's history (zev/undo.h).
#include "zev/undo.h"

namespace {

const t_zev_undo_listener* undo_listener = nullptr;

}  // namespace

void zev_undo_listen(const t_zev_undo_listener* listener) { undo_listener = listener; }

bool zev_undo_recording() { return undo_listener && undo_listener->recording(); }

t_zev_undo_entry* zev_undo_entry(t_object* x) { return undo_listener ? undo_listener->entry(x) : nullptr; }

bool zev_undo_add(t_object* x, t_zev_undo_entry* e) { return undo_listener && undo_listener->add(x, e); }

void zev_undo_forget(t_object* x) {
    if (undo_listener) undo_listener->forget(x);
}

void zev_undo_saved(t_object* x) {
    if (undo_listener) undo_listener->saved(x);
}
