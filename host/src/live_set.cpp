// The live set's insertion, growth and erasure (see live_set.h).
#include "live_set.h"

namespace zev::host {

void live_set::insert(const void* o) {
    if (!o) return;
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::size_t i = find_slot(o);
    if (slots_[i]) return;
    slots_[i] = o;
    ++count_;
}

void live_set::erase(const void* o) {
    if (!o || slots_.empty()) return;
    std::size_t mask = slots_.size() - 1;
    std::size_t hole = find_slot(o);
    if (!slots_[hole]) return;
    // Entries after the hole whose home is not between the hole and them move back, so
    // that every entry stays reachable from its home without a gap.
    for (std::size_t j = (hole + 1) & mask; slots_[j]; j = (j + 1) & mask) {
        std::size_t h = home(slots_[j]);
        bool stays = hole < j ? (hole < h && h <= j) : (hole < h || h <= j);
        if (stays) continue;
        slots_[hole] = slots_[j];
        hole = j;
    }
    slots_[hole] = nullptr;
    --count_;
}

void live_set::grow() {
    std::vector<const void*> old = std::move(slots_);
    std::size_t size = old.empty() ? 1024 : 2 * old.size();
    slots_.assign(size, nullptr);
    shift_ = 64;
    for (std::size_t s = size; s > 1; s >>= 1) --shift_;
    for (const void* o : old)
        if (o) slots_[find_slot(o)] = o;
}

}  // namespace zev::host
