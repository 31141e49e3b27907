// What the fuzz targets and the seed maker share: a host with the kit and the plug-in,
// and a patcher whose storage object has clients at the top, in a sub-patcher, two
// levels down and below an autovexil, so that file texts find items to land on.
#pragma once

#include <string>

#include "frame/vexilstorage.h"

// Builds the patcher once; later calls answer the same storage object.
t_vexilstorage* fuzz_storage();
// Empties the slot store as a file read does before it fills it.
void fuzz_store_empty(t_vexilstorage* x);
// Fills the slot store with a preset set chosen by seed (values of every kind, names,
// locks, priorities, inactive items).
void fuzz_store_random(t_vexilstorage* x, unsigned seed);
