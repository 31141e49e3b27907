// Failures on demand. Host calls that can fail (allocations: sysmem, object_alloc,
// lists, tables, dictionaries, atom arrays, the XML parser's memory; files: every
// open, read, write, create, rename and remove) count as fault points of their kind.
// A test arms a kind: the nth point from now fails (n = 1 the next one), once or, when
// persistent, also every point after it. Unarmed, a fault point costs one compare.
//
// What a fired point does is the arm's effect: it fails (the call answers its error), it
// fails part way (a write puts down the first half of its bytes first, as a disk that
// fills up does), or it kills the process with SIGKILL before the call, as a crash or a
// power cut would at that instant.
#pragma once

enum class fault_kind { alloc, file };
enum class fault_effect { fail, partial, kill };

void fault_arm(fault_kind kind, long n, bool persistent = false, fault_effect effect = fault_effect::fail);
void fault_disarm();
// Whether the next fault point of kind fails; host code calls this at each point.
bool fault_point(fault_kind kind);
// Fault points of kind passed since the last arm (failed ones included).
long fault_count(fault_kind kind);
// Faults that fired since the last arm.
long fault_fired(fault_kind kind);
// The effect of the arm of kind (fail when none): a point that can fail part way asks.
fault_effect fault_armed_effect(fault_kind kind);
