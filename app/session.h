// A zev run: plug-ins, the patcher document, the script, and the close at the end.
#pragma once

#include <iosfwd>

#include "options.h"

// Runs zev as options say, printing on out and err; answers the exit status: 0, or 1
// when a plug-in, the patcher document or the script cannot be read.
int zev_session(const zev_options& options, std::istream& in, std::ostream& out, std::ostream& err);
