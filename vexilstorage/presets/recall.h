// Messages of recall and the plain value of the object (its recall position).
#pragma once

#include "presets/records.h"
#include "registry/item.h"

void vs_recall(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_int(t_vexilstorage* x, t_zev_long n);
void vs_float(t_vexilstorage* x, double f);
void vs_recallmulti(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
// The private mix_get: the slots and weights of the last recallmulti as a new atom
// array (long slot, float weight, in turn) for the caller to free; count 0 when the
// position changed since. Answers 0, -1 without out-parameters, -4 when the array
// cannot be allocated.
t_zev_long vs_mix_get(t_vexilstorage* x, long* ac, t_atom** av);
void vs_getcurrent(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
t_zev_err vs_getvalueof(t_vexilstorage* x, long* ac, t_atom** av);
t_zev_err vs_setvalueof(t_vexilstorage* x, long ac, t_atom* av);

// Whether changemode keeps a value from a client that already holds it.
bool changemode_filtered(const t_vexilstorage* x, const t_vexilitem* item, long ac, const t_atom* av);
// Sends a value to the object in the item's client box (nothing for no atoms).
void send_value(t_vexilitem* item, long ac, t_atom* av);
