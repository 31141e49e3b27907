// Making and freeing storage objects.
#pragma once

#include "frame/vexilstorage.h"

// The box constructor: [name] [file name] [@attribute values ...]. None on failure.
t_vexilstorage* vexilstorage_new(t_symbol* s, long ac, t_atom* av);
void vexilstorage_free(t_vexilstorage* x);

// Tasks of the rescan and refresh qelems.
void vexilstorage_rescan_task(t_vexilstorage* x);
void vexilstorage_refresh_task(t_vexilstorage* x);
