// The live set's insertion, erasure and the growth of its region table (see live_set.h).
#include "live_set.h"

namespace zev::host {

std::uint64_t* live_set::bits_made(std::uintptr_t key) {
    if (!regions_.empty()) {
        region& r = regions_[slot_of(key)];
        if (r.bits) return r.bits.get();
    }
    // make_unique zeroes the words, so a new region starts without members.
    auto bits = std::make_unique<std::uint64_t[]>(region_words);
    // Keeps the table at most half full, since the probe in slot_of ends only at a match or an
    // empty slot: with 64 slots, the 33rd region doubles it to 128.
    if (2 * (used_regions_ + 1) > regions_.size()) {
        std::vector<region> old = std::move(regions_);
        regions_ = std::vector<region>(old.empty() ? 64 : 2 * old.size());
        // The mask depends on the table's size, so each region needs a new slot.
        for (region& r : old)
            if (r.bits) regions_[slot_of(r.key)] = std::move(r);
    }
    region& r = regions_[slot_of(key)];
    r.key = key;
    r.bits = std::move(bits);
    ++used_regions_;
    return r.bits.get();
}

void live_set::insert(const void* o) {
    auto a = reinterpret_cast<std::uintptr_t>(o);
    if (!o || a % word) return;
    // For address 0x12348 the region is 1 and the bit 0x2348 / 8 = 1129: word 17, bit 41.
    std::uint64_t& w = bits_made(a >> region_shift)[bit_of(a) / 64];
    std::uint64_t bit = std::uint64_t{1} << (bit_of(a) % 64);
    if (w & bit) return;
    w |= bit;
    ++count_;
}

void live_set::erase(const void* o) {
    auto a = reinterpret_cast<std::uintptr_t>(o);
    if (!contains(o)) return;
    auto* bits = const_cast<std::uint64_t*>(bits_of(a >> region_shift));
    bits[bit_of(a) / 64] &= ~(std::uint64_t{1} << (bit_of(a) % 64));
    --count_;
}

}  // namespace zev::host
