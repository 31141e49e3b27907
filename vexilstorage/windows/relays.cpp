// What the plug-in tells its windows. The window views arrive later; until then no
// window can be open and every call has nothing to do.
#include "windows/windows.h"

void windows_retitle(t_vexilstorage*) {}
void windows_reflatten(t_vexilstorage*) {}
void windows_redraw_all(t_vexilstorage*) {}
void windows_delete_row(t_vexilstorage*, t_vexilitem*) {}
void windows_cell_redraw(t_vexilstorage*, t_vexilitem*, t_symbol*) {}
void windows_row_redraw(t_vexilstorage*, t_vexilitem*) {}
void windows_storage_redraw_all(t_vexilstorage*) {}
void storage_view_addslot(t_vexilstorage*, t_atom_long) {}
void storage_view_slotname(t_vexilstorage*, t_atom_long, t_symbol*, bool) {}
void storage_view_setslot(t_vexilstorage*, t_atom_long, t_atom_long, double) {}
void storage_shell_addslot(t_vexilstorage*, t_atom_long) {}
void storage_shell_setslot(t_vexilstorage*, t_atom_long, t_atom_long, double) {}
void storage_shell_removeslot(t_vexilstorage*, t_atom_long) {}
void slot_columns_rebuild(t_vexilstorage*) {}
