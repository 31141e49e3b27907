// The slot table and the slot names of a storage object.
//
// `usedslots` (frame/usedslots.h) holds the entry of every slot number: 0 free,
// nonzero used, bit value 16 locked. `slotnames` holds at most one name per slot number, in
// the order the names were made; a free slot may have a name.
#pragma once

#include <vector>

#include <zev/zev.h>

#include "frame/usedslots.h"

struct t_vexilstorage;

// Marks slot n used (1), growing the table; false when it cannot grow.
bool slot_mark_used(t_vexilstorage* x, t_zev_long n);
// Frees slot n and its name, then trims trailing free entries (one entry at least).
void slot_unmark(t_vexilstorage* x, t_zev_long n);
bool slot_isused(const t_vexilstorage* x, t_zev_long n);
bool slot_islocked(const t_vexilstorage* x, t_zev_long n);
// Sets or clears the lock bit of a used slot.
void slot_setlock(t_vexilstorage* x, t_zev_long n, bool locked);
// The smallest free slot from 1 up, or the table's length when every one is used.
t_zev_long slot_first_free(const t_vexilstorage* x);

// Names slot n (the empty symbol removes the name); refuses a non-empty name for a
// locked slot with an error.
void slot_setname(t_vexilstorage* x, t_zev_long n, t_symbol* name);
// The slot's name, or the empty symbol.
t_symbol* slotname_get(const t_vexilstorage* x, t_zev_long n);
// The atoms joined into one name ("%ld", "%.4f", symbols; one blank between).
t_symbol* slotname_join(long ac, const t_atom* av);
void slotnames_clear(t_vexilstorage* x);
