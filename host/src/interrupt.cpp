// The interrupt request; see zev/interrupt.h.
#include "zev/interrupt.h"

#include <atomic>

namespace {

// Lock-free, so that a signal handler may store it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void zev_interrupt_set(bool on) { requested.store(on, std::memory_order_relaxed); }

bool zev_interrupted() { return requested.load(std::memory_order_relaxed); }
