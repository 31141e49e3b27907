// Messages that edit the slot table.
#pragma once

#include "frame/vexilstorage.h"

void vs_insert(t_vexilstorage* x, t_zev_long n);
void vs_remove(t_vexilstorage* x, t_zev_long n);
void vs_renumber(t_vexilstorage* x);
void vs_delete(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_clear(t_vexilstorage* x);
void vs_copy(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
