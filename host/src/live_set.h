// The addresses of the live host objects: a flat table, open addressing with linear
// probing, no tombstones (erasing shifts the entries after it back).
//
// A probe reads only the table, never the address it is asked about, so any pointer,
// freed ones included, can be looked up. The table is kept at most half full; at
// millions of objects a lookup or an insertion touches about one cache line, where a
// node-based map touched a bucket and a node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zev::host {

class live_set {
public:
    bool contains(const void* o) const { return o && !slots_.empty() && slots_[find_slot(o)] == o; }
    // Adds an address not in the set (none is ignored).
    void insert(const void* o);
    // Removes an address; one not in the set is ignored.
    void erase(const void* o);
    std::size_t size() const { return count_; }
    // Calls f(address) for every member; f must not insert or erase.
    template <class F>
    void for_each(F&& f) const {
        for (const void* o : slots_)
            if (o) f(o);
    }

private:
    std::size_t home(const void* o) const {
        auto a = reinterpret_cast<std::uintptr_t>(o) >> 4;
        return static_cast<std::size_t>((a * 0x9e3779b97f4a7c15ull) >> shift_);
    }
    // The slot holding o, or the empty slot where it would go.
    std::size_t find_slot(const void* o) const {
        std::size_t mask = slots_.size() - 1;
        std::size_t i = home(o);
        while (slots_[i] && slots_[i] != o) i = (i + 1) & mask;
        return i;
    }
    void grow();

    std::vector<const void*> slots_;  // a power of two in size; none marks an empty slot
    std::size_t count_ = 0;
    unsigned shift_ = 64;  // 64 minus the log2 of the size
};

}  // namespace zev::host
