// The object's entries in its box's dictionary in the patcher document: the per-client
// settings, the aliases, the subscriptions and the autorestore file (never the slots).
#pragma once

#include "frame/vexilstorage.h"

// appendtodictionary: adds the entries to d (the box's dictionary being saved), then
// saves the preset file when savemode is 2 and the preset set is unsaved. Nonzero when
// an entry could not be added (the document saved would lack it).
t_zev_err vs_appendtodictionary(t_vexilstorage* x, t_dictionary* d);
// At creation: applies the entries of the box's saved dictionary as the messages they
// stand for and removes them from it. None is ignored.
void boxdict_apply(t_vexilstorage* x, t_dictionary* d);
