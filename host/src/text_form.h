// The atom text form inside the host: the writer with and without symbol quoting.
#pragma once

#include <string>

#include "zev/atom.h"

namespace zev::text_detail {

// Appends the text of a; symbols are quoted as the text form needs when quote is set,
// else written as they are.
void append_atom_text(std::string& out, const t_atom& a, bool quote);
// Appends ac atoms separated by one space.
void append_atoms_text(std::string& out, long ac, const t_atom* av, bool quote);

}  // namespace zev::text_detail
