// The XML preset file: the writer that builds its text in `textbuf` and the reader that
// applies a whole file's text to the slot store.
#pragma once

#include <cstddef>
#include <functional>

#include "frame/vexilstorage.h"

// Builds the file text in `textbuf` / `textlen`. 0 when done, also when there is no
// client tree or its top item has no children (`textbuf` stays none); -1 when the text
// buffer cannot be made or grown, a value cannot be rendered, or a name or value holds
// what XML 1.0 cannot (reported; `textbuf` none): a text that lacks part of the preset
// set, or that no reader could read, is not written.
long xml_write(t_vexilstorage* x);
// Takes the next piece of a text; false when it could not (and has said why).
using t_textsink = std::function<bool(const char* text, std::size_t len)>;
// The same text handed to out in pieces of a few hundred KB as it is rendered, with
// `textbuf` none afterwards. 0 when done (out heard nothing when there is no client),
// -1 when the text could not be made whole (reported by the writer, or by out).
long xml_write_to(t_vexilstorage* x, const t_textsink& out);

// Parses a whole file held in text (NUL-terminated after len bytes) into the slot
// store, which the caller has emptied. 1 when all of it was parsed and stored, 0 after
// a parse error or when a value could not be stored for want of memory, -1 when the
// parser or its stack cannot be made; each failure is reported.
long xml_parse(t_vexilstorage* x, const char* text, std::size_t len);
