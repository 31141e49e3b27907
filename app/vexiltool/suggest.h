// Suggestions for a path name that matches no client: the nearest client paths by
// edit distance.
#pragma once

#include <string_view>
#include <vector>

#include <zev/zev.h>

// The edit distance (insertions, deletions, substitutions of bytes) between a and b.
std::size_t edit_distance(std::string_view a, std::string_view b);
// The candidates nearest to path, at most max of them, all at the same distance; a
// candidate qualifies when, beyond the difference of the two lengths, the distance is
// at most half the shorter length.
std::vector<t_symbol*> nearest_paths(std::string_view path, const std::vector<t_symbol*>& candidates,
                                     std::size_t max = 3);
