// The private accessors of the storage object.
#pragma once

#include "frame/vexilstorage.h"

t_object* vs_getp(t_vexilstorage* x);
t_symbol* vs_getn(t_vexilstorage* x);
t_zev_long vs_isvexilstorage(t_vexilstorage* x);
// vexilstorage_new: offered by other storage objects' bubbling; nothing to do.
void vs_nothing(t_vexilstorage* x);
// The host's assistance text for inlet (io assist_inlet) and outlet.
void vs_assist(t_vexilstorage* x, void* box, long io, long index, char* text);
