// Slabs, their free lists and the choice of the slab that blocks are made from (see
// small_pool.h).
#include "small_pool.h"

#include <cstdlib>
#include <new>

namespace zev::host {

struct small_pool::slab {
    void* free = nullptr;  // freed blocks, linked through their first word
    std::uint32_t bump = 0;  // offset of the first block never handed out
    std::uint32_t live = 0;
    std::uint32_t size = 0;
    std::uint32_t cls = 0;
    bool listed = false;  // in its class's partial list
    slab* prev = nullptr;  // the partial list
    slab* next = nullptr;
    slab* all_prev = nullptr;  // every slab held, for the destructor
    slab* all_next = nullptr;

    bool has_room() const { return free || bump + size <= slab_bytes; }
};

namespace {

// The blocks begin after the header, at a multiple of the grain.
constexpr std::uint32_t first_block = 128;

}  // namespace

small_pool::~small_pool() {
    while (all_) {
        slab* s = all_;
        all_ = s->all_next;
        std::free(s);
    }
}

small_pool::slab* small_pool::slab_of(void* p) {
    return reinterpret_cast<slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(slab_bytes - 1));
}

small_pool::slab* small_pool::slab_take(std::size_t cls) {
    static_assert(sizeof(slab) <= first_block && first_block % grain == 0);
    slab* s = empty_;
    if (s) {
        empty_ = s->next;
        --empty_count_;
        s->next = nullptr;
    } else {
        void* m = std::aligned_alloc(slab_bytes, slab_bytes);
        if (!m) return nullptr;
        s = ::new (m) slab;
        s->all_next = all_;
        if (all_) all_->all_prev = s;
        all_ = s;
        ++slabs_;
    }
    s->bump = first_block;
    s->size = static_cast<std::uint32_t>((cls + 1) * grain);
    s->cls = static_cast<std::uint32_t>(cls);
    return s;
}

void small_pool::slab_drop(slab* s) {
    if (s->all_prev) s->all_prev->all_next = s->all_next;
    else all_ = s->all_next;
    if (s->all_next) s->all_next->all_prev = s->all_prev;
    --slabs_;
    std::free(s);
}

void small_pool::partial_link(size_class& c, slab* s) {
    s->prev = nullptr;
    s->next = c.partial;
    if (c.partial) c.partial->prev = s;
    c.partial = s;
    s->listed = true;
}

void small_pool::partial_unlink(size_class& c, slab* s) {
    if (s->prev) s->prev->next = s->next;
    else c.partial = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
}

void* small_pool::allocate(std::size_t n) {
    std::size_t cls = class_of(n);
    size_class& c = classes_[cls];
    slab* s = c.current;
    if (!s || !s->has_room()) {
        // A full current slab leaves every list; it joins the partial list again when
        // one of its blocks comes back.
        if (c.partial) {
            s = c.partial;
            partial_unlink(c, s);
        } else {
            s = slab_take(cls);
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
    size_class& c = classes_[s->cls];
    *static_cast<void**>(p) = s->free;
    s->free = p;
    --s->live;
    // The current slab stays where it is, empty or not: making and freeing one object
    // in turn must not move a slab each time.
    if (s == c.current) return;
    if (s->live > 0) {
        if (!s->listed) partial_link(c, s);
        return;
    }
    if (s->listed) partial_unlink(c, s);
    s->free = nullptr;
    s->next = empty_;
    empty_ = s;
    ++empty_count_;
}

void small_pool::trim() {
    while (empty_) {
        slab* s = empty_;
        empty_ = s->next;
        slab_drop(s);
    }
    empty_count_ = 0;
}

}  // namespace zev::host
