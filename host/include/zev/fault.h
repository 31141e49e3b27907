// Failures on demand. Host calls that can fail (allocations: sysmem, object_alloc,
// lists, tables, dictionaries, atom arrays, the XML parser's memory; files: every
// open, read, write, create, rename and remove) count as fault points of their kind.
// A test arms a kind: the nth point from now fails (n = 1 the next one), once or, when
// persistent, also every point after it. Unarmed, a fault point costs one compare.
#pragma once

enum class fault_kind { alloc, file };

void fault_arm(fault_kind kind, long n, bool persistent = false);
void fault_disarm();
// Whether the next fault point of kind fails; host code calls this at each point.
bool fault_point(fault_kind kind);
// Fault points of kind passed since the last arm (failed ones included).
long fault_count(fault_kind kind);
// Faults that fired since the last arm.
long fault_fired(fault_kind kind);
