// Default file names: the storage name or a given name with the extension of the
// current format.
#pragma once

#include "frame/vexilstorage.h"

// name without any ".xml" / ".json" it holds, followed by ".xml" in XML format and
// ".json" in JSON format.
t_symbol* file_name(const t_vexilstorage* x, t_symbol* name);
