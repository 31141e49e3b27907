// Every box below a patcher, in patcher order, each sub-patcher's boxes (and each voice
// of a voice container) right after the box that holds them.
#pragma once

#include <functional>

struct t_object;

// Calls visit(box, depth) for each box with an object; depth 0 in patcher itself.
void patcher_walk(t_object* patcher, const std::function<void(t_object* box, int depth)>& visit);
