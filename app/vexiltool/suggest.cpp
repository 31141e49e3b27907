// Nearest path names by edit distance; see suggest.h.
#include "suggest.h"

#include <algorithm>
#include <numeric>

#include <zev/patcher.h>

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            least = std::min(least, row[j]);
        }
        // No later row goes below the least of this one.
        if (least > limit) return limit + 1;
    }
    return row[b.size()];
}

namespace {

// Above this many clients, only the clients sharing a part are tried.
constexpr std::size_t full_scan_clients = 2000;

}  // namespace

path_suggester::path_suggester(std::vector<t_symbol*> clients) : clients_(std::move(clients)) {
    if (clients_.size() <= full_scan_clients) return;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        std::vector<std::string_view> p = jpatcher_pathparts(clients_[i]->s_name);
        bydepth_[p.size()].push_back(i);
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
        for (std::string_view part : p) bypart_[part].push_back(i);
    }
}

std::vector<t_symbol*> path_suggester::candidates(std::string_view path) const {
    if (clients_.size() <= full_scan_clients) return clients_;
    std::vector<std::size_t> picked;
    for (std::string_view part : jpatcher_pathparts(path))
        if (auto it = bypart_.find(part); it != bypart_.end()) picked.insert(picked.end(), it->second.begin(), it->second.end());
    if (picked.empty())
        if (auto it = bydepth_.find(jpatcher_pathparts(path).size()); it != bydepth_.end()) picked = it->second;
    // In the clients' order, each once, and no more than a full scan would try.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    if (picked.size() > full_scan_clients) picked.resize(full_scan_clients);
    std::vector<t_symbol*> out;
    for (std::size_t i : picked) out.push_back(clients_[i]);
    return out;
}

std::vector<t_symbol*> path_suggester::nearest(std::string_view path, std::size_t max) const {
    std::vector<t_symbol*> nearest;
    std::size_t best = SIZE_MAX;
    for (t_symbol* c : candidates(path)) {
        std::string_view name = c->s_name;
        std::size_t shorter = std::min(name.size(), path.size());
        std::size_t gap = std::max(name.size(), path.size()) - shorter;
        // The length difference alone bounds the distance from below. Letters added or
        // dropped are what renames mostly do (up to twice the shorter name's length);
        // beyond them, less than half of the shorter name may change.
        if (gap > best || gap > 2 * shorter || shorter == 0) continue;
        std::size_t allowed = std::min(best, gap + (shorter - 1) / 2);
        std::size_t d = edit_distance(path, name, allowed);
        if (d > allowed) continue;
        if (d < best) nearest.clear();
        best = d;
        if (nearest.size() < max) nearest.push_back(c);
    }
    return nearest;
}
