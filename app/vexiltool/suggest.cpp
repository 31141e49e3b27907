// Nearest path names by edit distance; see suggest.h.
#include "suggest.h"

#include <algorithm>
#include <numeric>

std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<t_symbol*> nearest_paths(std::string_view path, const std::vector<t_symbol*>& candidates,
                                     std::size_t max) {
    std::vector<t_symbol*> nearest;
    std::size_t best = SIZE_MAX;
    for (t_symbol* c : candidates) {
        std::string_view name = c->s_name;
        std::size_t shorter = std::min(name.size(), path.size());
        std::size_t gap = std::max(name.size(), path.size()) - shorter;
        // The length difference alone bounds the distance from below.
        if (gap > best) continue;
        std::size_t d = edit_distance(path, name);
        // Letters added or dropped are what renames mostly do; beyond them, at most
        // half of the shorter name may change.
        if ((d - gap) * 2 > shorter || d > best) continue;
        if (d < best) nearest.clear();
        best = d;
        if (nearest.size() < max) nearest.push_back(c);
    }
    return nearest;
}
