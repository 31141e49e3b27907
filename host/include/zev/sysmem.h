// Memory blocks of the host. Every allocation here is a fault point (zev/fault.h): it
// can be made to fail, and then answers none and changes nothing.
#pragma once

#include <cstddef>

#include "zev/atom.h"

using t_zev_size = std::size_t;
using t_zev_handle = char**;

char* sysmem_newptr(t_zev_size size);
char* sysmem_newptrclear(t_zev_size size);
// A block of the new size with the old contents; none on failure (the old block stays).
char* sysmem_resizeptr(void* p, t_zev_size size);
// As sysmem_resizeptr; bytes beyond the old size are zeroed.
char* sysmem_resizeptrclear(void* p, t_zev_size size);
t_zev_size sysmem_ptrsize(const void* p);
void sysmem_freeptr(void* p);

// Handles: a pointer to a block that may move when resized. newhandle(0) is an empty
// handle; none on failure.
t_zev_handle sysmem_newhandle(t_zev_size size);
t_zev_err sysmem_resizehandle(t_zev_handle h, t_zev_size size);
t_zev_size sysmem_handlesize(t_zev_handle h);
void sysmem_freehandle(t_zev_handle h);
inline t_zev_handle newhandle(t_zev_size size) { return sysmem_newhandle(size); }
inline void disposhandle(t_zev_handle h) { sysmem_freehandle(h); }

// Blocks alive now, for leak checks in tests.
long sysmem_liveblocks();
