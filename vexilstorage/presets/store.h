// Messages of storing, slot names and locks.
#pragma once

#include "frame/vexilstorage.h"

void vs_store(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_slotname(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_lock(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_lockall(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getlockedslots(t_vexilstorage* x);
void vs_getedited(t_vexilstorage* x);
// The private isedited: 1 while clients changed since the last store or recall.
t_zev_long vs_isedited(t_vexilstorage* x);
