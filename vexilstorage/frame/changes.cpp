/*
 * Passes each change of the model on to a single registered listener, so the model needs no
 * knowledge of what displays it. Most calls go through tell, which picks the entry by member
 * pointer and drops the change when nobody listens. change_freed stands apart because its caller
 * needs an answer.
 */
#include "frame/changes.h"

namespace {

// One pointer serves all storage objects, which is why each call passes x along. The table is not
// copied, so it has to stay alive while set.
const t_change_listener* listening = nullptr;

// Calls the listener's entry for a change when there is one.
template <class F, class... A>
void tell(F t_change_listener::*entry, A... args) {
    // The listener is tested before its entry, since reading an entry through a null listener
    // would crash. Results are discarded.
    if (listening && listening->*entry) (listening->*entry)(args...);
}

}  // namespace

void changes_listen(const t_change_listener* listener) { listening = listener; }

void change_row_removed(t_vexilstorage* x, t_vexilitem* item) { tell(&t_change_listener::row_removed, x, item); }
void change_row(t_vexilstorage* x, t_vexilitem* item) { tell(&t_change_listener::row_changed, x, item); }
void change_cell(t_vexilstorage* x, t_vexilitem* item, t_symbol* column) {
    tell(&t_change_listener::cell_changed, x, item, column);
}
void change_rows(t_vexilstorage* x) { tell(&t_change_listener::rows_changed, x); }
void change_settings(t_vexilstorage* x) { tell(&t_change_listener::settings_changed, x); }
void change_stored(t_vexilstorage* x) { tell(&t_change_listener::stored_changed, x); }
void change_stored_row(t_vexilstorage* x, t_vexilitem* item) { tell(&t_change_listener::stored_row_changed, x, item); }
void change_slot_added(t_vexilstorage* x, t_zev_long n) { tell(&t_change_listener::slot_added, x, n); }
void change_slot_removed(t_vexilstorage* x, t_zev_long n) { tell(&t_change_listener::slot_removed, x, n); }
void change_slot_named(t_vexilstorage* x, t_zev_long n, t_symbol* name, bool locked) {
    tell(&t_change_listener::slot_named, x, n, name, locked);
}
void change_slots(t_vexilstorage* x) { tell(&t_change_listener::slots_changed, x); }
void change_position(t_vexilstorage* x, t_zev_long a, t_zev_long b, double f) {
    tell(&t_change_listener::position_changed, x, a, b, f);
}
void change_name(t_vexilstorage* x) { tell(&t_change_listener::name_changed, x); }
void change_closing(t_vexilstorage* x) { tell(&t_change_listener::closing, x); }

// Without a listener or a freed entry the answer is false, so the sender counts as not belonging
// to the listener.
bool change_freed(t_vexilstorage* x, t_object* sender) {
    return listening && listening->freed && listening->freed(x, sender);
}
