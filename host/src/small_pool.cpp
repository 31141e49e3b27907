// Slabs, their free lists and the choice of the slab that blocks are made from (see
// small_pool.h).
#include "small_pool.h"

#include <sys/mman.h>

#include <new>

namespace zev::host {

struct small_pool::slab {
    void* free = nullptr;    // freed blocks, linked through their first word
    std::uint32_t bump = 0;  // offset of the first block never handed out
    std::uint32_t live = 0;
    std::uint32_t size = 0;
    std::uint32_t cls = 0;
    bool listed = false;       // in its class's partial list
    const small_pool* pool = nullptr;  // the pool that made it, for checks
    slab* next = nullptr;      // the partial list
    slab* all_prev = nullptr;  // every slab held, for trim and the destructor
    slab* all_next = nullptr;

    bool has_room() const { return free || bump + size <= slab_bytes; }
};

namespace {

// The blocks begin after the header, at a multiple of the grain.
constexpr std::uint32_t first_block = 64;

}  // namespace

small_pool::~small_pool() {
    while (all_) {
        slab* s = all_;
        all_ = s->all_next;
        munmap(s, slab_bytes);
    }
    for (void* m : spare_) munmap(m, slab_bytes);
    if (region_next_ != region_end_) munmap(region_next_, static_cast<std::size_t>(region_end_ - region_next_));
}

void* small_pool::slab_memory() {
    if (!spare_.empty()) {
        void* m = spare_.back();
        spare_.pop_back();
        return m;
    }
    if (region_next_ == region_end_) {
        // Untouched pages of a mapping cost nothing resident: the region is taken whole
        // and given out slab by slab, one mapping call per 32 slabs.
        std::size_t room = region_bytes + slab_bytes;
        void* m = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        auto* from = static_cast<char*>(m);
        auto* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(from) + slab_bytes - 1) & ~(slab_bytes - 1));
        char* end = start + region_bytes;
        if (start != from) munmap(from, static_cast<std::size_t>(start - from));
        if (end != from + room) munmap(end, static_cast<std::size_t>(from + room - end));
        region_next_ = start;
        region_end_ = end;
    }
    void* p = region_next_;
    region_next_ += slab_bytes;
    return p;
}

small_pool::slab* small_pool::slab_of(void* p) {
    return reinterpret_cast<slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(slab_bytes - 1));
}

small_pool::slab* small_pool::slab_new(std::size_t cls) {
    static_assert(sizeof(slab) <= first_block && first_block % grain == 0);
    void* m = slab_memory();
    if (!m) return nullptr;
    auto* s = ::new (m) slab;
    s->bump = first_block;
    s->pool = this;
    s->size = static_cast<std::uint32_t>((cls + 1) * grain);
    s->cls = static_cast<std::uint32_t>(cls);
    s->all_next = all_;
    if (all_) all_->all_prev = s;
    all_ = s;
    ++slabs_;
    return s;
}

void small_pool::slab_drop(slab* s) {
    if (s->all_prev)
        s->all_prev->all_next = s->all_next;
    else
        all_ = s->all_next;
    if (s->all_next) s->all_next->all_prev = s->all_prev;
    --slabs_;
    // Given back lazily: the system takes the pages when it needs them, and until then a
    // patcher loaded again finds them without faulting them in anew.
    try {
        spare_.push_back(s);
    } catch (const std::bad_alloc&) {
        munmap(s, slab_bytes);
        return;
    }
    madvise(s, slab_bytes, MADV_FREE);
}

void* small_pool::allocate(std::size_t n) {
    std::size_t cls = class_of(n);
    size_class& c = classes_[cls];
    slab* s = c.current;
    if (!s || !s->has_room()) {
        // A full current slab leaves every list; it joins the partial list again when
        // one of its blocks comes back. A listed slab always has a free block.
        if (c.partial) {
            s = c.partial;
            c.partial = s->next;
            s->listed = false;
            if (s->live == 0) {
                // Made again from the start, so that objects made together lie in order
                // rather than in the order the last ones were freed.
                s->free = nullptr;
                s->bump = first_block;
            }
        } else {
            s = slab_new(cls);
            if (!s) return nullptr;
        }
        c.current = s;
    }
    void* p;
    if (s->free) {
        p = s->free;
        s->free = *static_cast<void**>(p);
    } else {
        p = reinterpret_cast<char*>(s) + s->bump;
        s->bump += s->size;
    }
    ++s->live;
    return p;
}

void small_pool::release(void* p) {
    slab* s = slab_of(p);
    *static_cast<void**>(p) = s->free;
    s->free = p;
    if (--s->live == 0) ++emptied_;
    size_class& c = classes_[s->cls];
    if (s == c.current || s->listed) return;
    s->next = c.partial;
    c.partial = s;
    s->listed = true;
}

std::size_t small_pool::blocks_in_use() const {
    std::size_t n = 0;
    for (const slab* s = all_; s; s = s->all_next) n += s->live;
    return n;
}

bool small_pool::holds(const void* p) const {
    const slab* s = slab_of(const_cast<void*>(p));
    auto offset = static_cast<std::uint32_t>(static_cast<const char*>(p) - reinterpret_cast<const char*>(s));
    return s->pool == this && s->live > 0 && offset >= first_block && offset < s->bump &&
           (offset - first_block) % s->size == 0;
}

void small_pool::trim() {
    if (emptied_ == 0) return;
    emptied_ = 0;
    for (size_class& c : classes_) {
        slab** link = &c.partial;
        while (slab* s = *link) {
            if (s->live > 0) {
                link = &s->next;
                continue;
            }
            *link = s->next;
            slab_drop(s);
        }
    }
}

}  // namespace zev::host
