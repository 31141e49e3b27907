// Host memory blocks and handles.
//
// Each block carries a header with its size and a mark, so that sysmem_ptrsize needs no
// table and a pointer that is not a host block is caught when it is freed. Every public
// allocation is one fault point; the count of live blocks is kept for leak checks and
// is not touched by zev_reset (blocks outlive it).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "context.h"
#include "zev/fault.h"
#include "zev/sysmem.h"

namespace {

constexpr std::size_t block_mark = 0x7a6d656d626c6b31;  // "zmemblk1"

struct alignas(std::max_align_t) block_header {
    std::size_t size;
    std::size_t mark;
};

block_header* header_of(const void* p) {
    return reinterpret_cast<block_header*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(block_header));
}

char* data_of(block_header* h) { return reinterpret_cast<char*>(h) + sizeof(block_header); }

block_header* checked_header(const void* p) {
    block_header* h = header_of(p);
    if (h->mark != block_mark) {
        std::fprintf(stderr, "zev: %p is not a host memory block\n", p);
        std::abort();
    }
    return h;
}

char* raw_new(std::size_t size, bool clear) {
    void* m = clear ? std::calloc(1, sizeof(block_header) + size) : std::malloc(sizeof(block_header) + size);
    if (!m) return nullptr;
    auto* h = static_cast<block_header*>(m);
    h->size = size;
    h->mark = block_mark;
    ++zev::host::ctx().sysmem_blocks;
    return data_of(h);
}

void raw_free(void* p) {
    block_header* h = checked_header(p);
    h->mark = 0;
    std::free(h);
    --zev::host::ctx().sysmem_blocks;
}

// Resizes without a fault point; none on failure, the old block intact.
char* raw_resize(void* p, std::size_t size, bool clear) {
    if (!p) return raw_new(size, clear);
    block_header* h = checked_header(p);
    std::size_t old = h->size;
    void* m = std::realloc(h, sizeof(block_header) + size);
    if (!m) return nullptr;
    h = static_cast<block_header*>(m);
    h->size = size;
    if (clear && size > old) std::memset(data_of(h) + old, 0, size - old);
    return data_of(h);
}

}  // namespace

char* sysmem_newptr(t_zev_size size) {
    if (fault_point(fault_kind::alloc)) return nullptr;
    return raw_new(size, false);
}

char* sysmem_newptrclear(t_zev_size size) {
    if (fault_point(fault_kind::alloc)) return nullptr;
    return raw_new(size, true);
}

char* sysmem_resizeptr(void* p, t_zev_size size) {
    if (fault_point(fault_kind::alloc)) return nullptr;
    return raw_resize(p, size, false);
}

char* sysmem_resizeptrclear(void* p, t_zev_size size) {
    if (fault_point(fault_kind::alloc)) return nullptr;
    return raw_resize(p, size, true);
}

t_zev_size sysmem_ptrsize(const void* p) { return p ? checked_header(p)->size : 0; }

void sysmem_freeptr(void* p) {
    if (p) raw_free(p);
}

t_zev_handle sysmem_newhandle(t_zev_size size) {
    if (fault_point(fault_kind::alloc)) return nullptr;
    auto* h = reinterpret_cast<t_zev_handle>(raw_new(sizeof(char*), false));
    if (!h) return nullptr;
    *h = raw_new(size, true);
    if (!*h) {
        raw_free(h);
        return nullptr;
    }
    return h;
}

t_zev_err sysmem_resizehandle(t_zev_handle h, t_zev_size size) {
    if (!h) return ZEV_ERR_INVALID_PTR;
    if (fault_point(fault_kind::alloc)) return ZEV_ERR_OUT_OF_MEM;
    char* p = raw_resize(*h, size, false);
    if (!p) return ZEV_ERR_OUT_OF_MEM;
    *h = p;
    return ZEV_ERR_NONE;
}

t_zev_size sysmem_handlesize(t_zev_handle h) { return h ? sysmem_ptrsize(*h) : 0; }

void sysmem_freehandle(t_zev_handle h) {
    if (!h) return;
    if (*h) raw_free(*h);
    raw_free(h);
}

long sysmem_liveblocks() { return zev::host::ctx().sysmem_blocks; }
