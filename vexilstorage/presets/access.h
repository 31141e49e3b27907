// Messages of stored-value access and the reports.
#pragma once

#include "frame/vexilstorage.h"

void vs_getstoredvalue(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_setstoredvalue(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_setall(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_dump(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getclientlist(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getslotlist(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getslotname(t_vexilstorage* x, t_zev_long n);
void vs_getslotnamelist(t_vexilstorage* x, t_zev_long flag);
void vs_anything(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_locate(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
t_zev_long vs_usedslotlist(t_vexilstorage* x, long* ac, t_atom** av);
t_zev_long vs_isusedslot(t_vexilstorage* x, t_zev_long n);
t_symbol* vs_slotname_get(t_vexilstorage* x, t_zev_long n);
