// When files are read and written without being asked for in so many words: the
// messages' deferral, the start-up read, saving on close and with the patcher.
#include "frame/param.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "persist/files.h"

namespace {

bool has_current_file(const t_vexilstorage* x) { return x->currentfile && x->currentfile != vsym.empty; }

}  // namespace

void vs_read(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_read, s, ac, av)) return;
    defer(x, file_read, s, ac, av);
}

void vs_write(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (waits(x, vs_write, s, ac, av)) return;
    defer(x, file_write, s, ac, av);
}

void file_startup_read(t_vexilstorage* x) {
    x->autorestoring = 1;
    t_atom a;
    atom_setsym(&a, has_current_file(x) ? x->currentfile : x->filename);
    vs_read(x, nullptr, 1, &a);
}

void vs_freebang(t_vexilstorage* x) {
    if (param_supplies_initial(x) || !x->unsaved) return;
    if (x->savemode == save_on_close || (x->savemode == save_on_close_current && !has_current_file(x)))
        vs_write(x, nullptr, 0, nullptr);
    else if (x->savemode == save_on_close_current)
        vs_write(x, vsym.writeagain, 0, nullptr);
}

void file_save_with_patcher(t_vexilstorage* x) {
    if (x->savemode != save_with_patcher || !x->unsaved) return;
    vs_write(x, has_current_file(x) ? vsym.writeagain : nullptr, 0, nullptr);
}
