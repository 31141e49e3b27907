// The patcher walk: a patch with a storage object and clients of every kind, driven
// step by step, checked after every step (the plug-in's and the host's self-checks and
// the reference model) and closed at the end, when every host object and block it made
// must be gone. A failed check prints the walk so far as a script and aborts.
#pragma once

#include <string>
#include <vector>

#include "steps.h"

// Runs the steps in a fresh host; print shows each step and what came out.
void walk_run(const std::vector<t_step>& steps, bool print);
