// The host's own box classes, loaded like a plug-in (zevkit.so) or linked by tests.
//
//   numbox    a plain value box: an atom list (initially the long 0) that takes int,
//             float, list and setvalueof, answers getvalueof, and notifies its
//             observers with "modified" whenever a value is put into it.
//   vexil     the client class: the same value (initially empty), "isvexil" 1, "getp"
//             its patcher, "getn" and the attribute "name": its box's scripting name;
//             it offers itself to storage objects once named in its box and on
//             "bubble_now"; "default_active", "default_priority", "default_interp".
//             A vexil named "BOX::ATTR" stands for that attribute of box BOX.
//   autovexil exposes the named value boxes of its patcher to storage objects
//             ("getattachtab", "resolvename") and tells them when those come and go.
//   patcher,  sub-patcher boxes: each owns one inner patcher, answers "subpatcher" 0
//   bpatcher  with it, and frees it with itself. Made from a patcher document, the
//             inner patcher is built from the box's "patcher" entry.
//   swarm~    the voice container: N voice patchers of one inner patcher ("voices"),
//             "parentpatcher", "getindex" and "subpatcher" for each voice.
//   attrbox   state in attributes only: "gain" (float), "mode" (long), "label" (symbol).
#pragma once

// Registers the kit's classes in the "box" namespace; classes registered before (by an
// earlier call) are left as they are.
void kit_register();
