// The file type codes of preset files: offered to dialogs (the first two) and to file
// searches (all four), and given to written files by their format.
#pragma once

#include <zev/file.h>

#include "frame/vexilstorage.h"

inline constexpr t_zev_filetype type_json_presets = fourcc("vSto");
inline constexpr t_zev_filetype type_xml_presets = fourcc("vStx");
inline constexpr t_zev_filetype preset_file_types[4] = {type_json_presets, type_xml_presets, fourcc("JSON"),
                                                  fourcc("TEXT")};

// The type a file of the current format is written with.
inline t_zev_filetype current_type(const t_vexilstorage* x) { return x->xmlformat ? type_xml_presets : type_json_presets; }
// Whether a file of this type is read and written as XML.
inline bool type_is_xml(t_zev_filetype type) { return type == type_xml_presets || type == fourcc("TEXT"); }
