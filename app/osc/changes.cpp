// The change stream of zev --osc; see changes.h.
#include "osc/changes.h"

struct osc_changes::impl {};

osc_changes::osc_changes() = default;
osc_changes::~osc_changes() = default;

void osc_changes::state(t_object*, osc_batch&) {}
void osc_changes::collect(t_object*, const osc_emit_fn&) {}
void osc_changes::forget(t_object*) {}
