// Failures on demand, one counter per kind of fault point.
//
// Arming a kind restarts its counts. The armed point is the nth from the arm; a
// one-shot arm disarms itself when it fires, a persistent one keeps failing every point
// after. Points are counted whether armed or not, so a test can first measure how many
// points an operation passes and then fail each of them in turn.
#include <csignal>

#include "context.h"
#include "zev/fault.h"

namespace {

zev::host::fault_state& state(fault_kind kind) {
    return zev::host::ctx().faults[kind == fault_kind::alloc ? 0 : 1];
}

}  // namespace

void fault_arm(fault_kind kind, long n, bool persistent, fault_effect effect) {
    zev::host::fault_state& f = state(kind);
    f = {};
    if (n < 1) return;
    f.armed = true;
    f.persistent = persistent;
    f.effect = effect;
    f.target = n;
}

void fault_disarm() {
    for (auto& f : zev::host::ctx().faults) f.armed = false;
}

bool fault_point(fault_kind kind) {
    zev::host::fault_state& f = state(kind);
    ++f.passed;
    if (!f.armed || f.passed < f.target) return false;
    if (f.effect == fault_effect::kill) std::raise(SIGKILL);
    if (!f.persistent) f.armed = false;
    ++f.fired;
    return true;
}

fault_effect fault_armed_effect(fault_kind kind) { return state(kind).effect; }

long fault_count(fault_kind kind) { return state(kind).passed; }

long fault_fired(fault_kind kind) { return state(kind).fired; }
