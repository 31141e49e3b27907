// The preset dictionary: the whole preset set as a host dictionary under the key
// "vexilstorage", for the JSON preset file and the parameter system.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/vexilstorage.h"

// A new preset dictionary (the caller's) of every used slot; none when there is no
// client tree, its top item has no children, or an allocation fails.
t_dictionary* presets_todict(t_vexilstorage* x);
// The JSON text of presets_todict's dictionary, byte for byte, written slot by slot
// without building it whole; false (text untouched) where presets_todict gives none.
bool presets_tojson(t_vexilstorage* x, std::string* text);
// The same text handed to out in pieces of a few hundred KB as it is written: 0 when
// all of it went, -1 where presets_tojson gives false, -2 when out refused a piece.
long presets_tojson_to(t_vexilstorage* x, const std::function<bool(std::string_view)>& out);
// Applies a dictionary holding "vexilstorage": deletes every unlocked slot, then adds
// the dictionary's slots and active flags, keeps a clone in `paramdict` (unless d is
// `paramdict`) and notifies "slot_modified". Without the entry nothing changes.
// Returns 0; a value that cannot be stored for want of memory is reported ("could not
// allocate memory for preset value").
long presets_fromdict(t_vexilstorage* x, t_dictionary* d);
// As presets_fromdict, taking d: it becomes `paramdict` without a copy. 0, or -1 when
// a value could not be stored.
long presets_fromdict_take(t_vexilstorage* x, zev::object_ptr<t_dictionary> d);
// Whether d is a preset dictionary: it holds "vexilstorage" as a dictionary.
bool presets_isdict(const t_dictionary* d);
