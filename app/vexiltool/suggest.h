// Suggestions for a path name that matches no client: the nearest client paths by
// edit distance.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include <zev/zev.h>

// The edit distance (insertions, deletions, substitutions of bytes) between a and b,
// or limit + 1 once it is known to exceed limit.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit = SIZE_MAX);

// The client paths of a patcher, to suggest from.
class path_suggester {
public:
    explicit path_suggester(std::vector<t_symbol*> clients);
    // The clients nearest to path, at most max of them, all at the same distance. A
    // client qualifies when the longer name is at most three times the shorter and,
    // beyond the difference of the two lengths, less than half the shorter changes. Among many clients (a whole patch renamed would
    // otherwise compare every orphan with every client), only those that share a part
    // of the path ("gain" of osc::gain) are tried, or, when none does, those as deep.
    std::vector<t_symbol*> nearest(std::string_view path, std::size_t max = 3) const;

private:
    std::vector<t_symbol*> candidates(std::string_view path) const;

    std::vector<t_symbol*> clients_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> bypart_;
    std::unordered_map<std::size_t, std::vector<std::size_t>> bydepth_;
};
