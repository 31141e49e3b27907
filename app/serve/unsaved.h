// The warning of a served run that ends with unsaved preset sets.
#pragma once

#include <iosfwd>

struct t_object;

// One line on err for each storage object below top whose set is unsaved, saying what its
// savemode will do at the close.
void serve_warn_unsaved(t_object* top, std::ostream& err);
