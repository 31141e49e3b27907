// The addresses of the live host objects, as one bit per 8-byte word of memory.
//
// Memory is taken in regions of 64 KiB; each region that ever held an object has a
// bitmap (1 KiB) in a small open-addressing table by region. Objects made one after
// another lie close together, so their bits share a few cache lines: at millions of
// objects an insertion, a lookup or an erasure touches the region table, which stays in
// cache, and one bitmap word, where a table of addresses touched a random line each
// time. A lookup reads only the bitmaps, never the address it is asked about, so any
// pointer, freed ones included, can be looked up. Bitmaps are kept once made (about
// 1.6% of the memory objects ever occupied).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zev::host {

class live_set {
public:
    // Whether o is a member; any pointer may be asked about.
    bool contains(const void* o) const {
        auto a = reinterpret_cast<std::uintptr_t>(o);
        if (!o || a % word) return false;
        const std::uint64_t* bits = bits_of(a >> region_shift);
        return bits && (bits[bit_of(a) / 64] >> (bit_of(a) % 64) & 1);
    }
    // Adds an 8-byte aligned address not in the set (none is ignored). Throws
    // std::bad_alloc when a new region's bitmap cannot be had.
    void insert(const void* o);
    // Removes an address; one not in the set is ignored.
    void erase(const void* o);
    std::size_t size() const { return count_; }
    // Calls f(address) for every member; f must not insert or erase.
    template <class F>
    void for_each(F&& f) const {
        for (const region& r : regions_) {
            if (!r.bits) continue;
            for (std::size_t w = 0; w < region_words; ++w)
                for (std::uint64_t b = r.bits[w]; b; b &= b - 1) f(address_of(r.key, w * 64 + std::countr_zero(b)));
        }
    }

private:
    static constexpr unsigned region_shift = 16;
    static constexpr std::uintptr_t word = 8;
    static constexpr std::size_t region_words = (std::size_t{1} << region_shift) / word / 64;

    struct region {
        std::uintptr_t key = 0;
        std::unique_ptr<std::uint64_t[]> bits;  // none marks an empty slot of the table
    };

    static std::size_t bit_of(std::uintptr_t a) { return (a & ((std::uintptr_t{1} << region_shift) - 1)) / word; }
    static const void* address_of(std::uintptr_t key, std::size_t bit) {
        return reinterpret_cast<const void*>((key << region_shift) + bit * word);
    }
    // The slot of region key in the table, or the empty slot where it would go.
    std::size_t slot_of(std::uintptr_t key) const {
        std::size_t mask = regions_.size() - 1;
        std::size_t i = static_cast<std::size_t>(key * 0x9e3779b97f4a7c15ull >> 32) & mask;
        while (regions_[i].bits && regions_[i].key != key) i = (i + 1) & mask;
        return i;
    }
    const std::uint64_t* bits_of(std::uintptr_t key) const {
        return regions_.empty() ? nullptr : regions_[slot_of(key)].bits.get();
    }
    std::uint64_t* bits_made(std::uintptr_t key);

    std::vector<region> regions_;  // a power of two in size, at most half full
    std::size_t used_regions_ = 0;
    std::size_t count_ = 0;
};

}  // namespace zev::host
