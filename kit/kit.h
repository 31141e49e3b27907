// The host's own box classes, loaded like a plug-in (zevkit.so) or linked by tests.
//
//   numbox    a plain value box: an atom list (initially the long 0) that takes int,
//             float, list and setvalueof, answers getvalueof, and notifies its
//             observers with "modified" whenever a value is put into it.
//   vexil     the client class: the same value (initially empty), "isvexil" 1, "getp"
//             its patcher, "getn" and the attribute "name": its box's scripting name.
//   patcher,  sub-patcher boxes: each owns one inner patcher, answers "subpatcher" 0
//   bpatcher  with it, and frees it with itself. Made from a patcher document, the
//             inner patcher is built from the box's "patcher" entry.
#pragma once

// Registers the kit's classes in the "box" namespace; classes registered before (by an
// earlier call) are left as they are.
void kit_register();
