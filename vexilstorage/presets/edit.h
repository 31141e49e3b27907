// Messages that edit the slot table.
#pragma once

#include "frame/vexilstorage.h"

void vs_insert(t_vexilstorage* x, t_zev_long n);
void vs_remove(t_vexilstorage* x, t_zev_long n);
void vs_renumber(t_vexilstorage* x);
void vs_delete(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_clear(t_vexilstorage* x);
void vs_copy(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);

// Slot numbers from `from` up move by `by` in every item's records; a record of `drop`
// (when not -1) is left with the number -1, as is one that would move up from the
// largest slot number (only a value set for a free slot can stand there).
void records_shift(t_vexilstorage* x, long from, t_zev_long by, t_zev_long drop);
