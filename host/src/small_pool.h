// Blocks for small host objects, carved from 64 KiB slabs by size class.
//
// A preset set holds a million or more tiny objects (one per stored value) that are
// made and freed together. From the system allocator each is a chunk of its own, and
// freeing a million of them leaves work for its next large request (merging the freed
// chunks), which then lands in whatever runs next. Here a freed block goes back to the
// free list of its slab: freeing is a push, making is a pop. Slabs whose blocks are all
// free stay with their size class until trim gives them back (the host trims when it
// falls idle): a preset set read in place of another reuses the memory of the one it
// replaces instead of faulting in fresh pages.
//
// Each slab serves one size class and keeps its own free list and count, so memory
// freed slab by slab is reused slab by slab and objects made together stay together.
// Slabs are aligned to their size: a block finds its slab from its address alone, and
// freeing a block touches only the block and its slab's header. They are cut from
// regions mapped from the system, aligned by trimming: an aligned request to the C
// allocator maps each slab with twice its room and touches a page or two beyond it, an
// eighth more resident memory per slab. Sizes go by the 8 bytes objects are aligned to,
// so that a block class fits a record of any size to the word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zev::host {

class small_pool {
public:
    static constexpr std::size_t slab_bytes = std::size_t{1} << 16;
    static constexpr std::size_t grain = 8;      // block sizes and their alignment
    static constexpr std::size_t region_bytes = std::size_t{1} << 21;  // mapped at a time
    static constexpr std::size_t largest = 256;  // larger blocks are not served
    static constexpr std::size_t block_align = grain;

    small_pool() = default;
    small_pool(const small_pool&) = delete;
    small_pool& operator=(const small_pool&) = delete;
    // Returns every slab; blocks still in use die with them.
    ~small_pool();

    // Whether a block of n bytes is served here.
    static constexpr bool serves(std::size_t n) { return n > 0 && n <= largest; }
    // A block of n bytes (serves(n)), aligned to block_align; none when no slab can be had.
    void* allocate(std::size_t n);
    // Gives back a block that allocate made.
    void release(void* p);
    // Returns the slabs whose blocks are all free to the system, but for the one each
    // size class makes blocks from: their pages go back when the system needs them, and
    // new slabs reuse them first.
    void trim();

    // Slabs held, the empty ones included.
    std::size_t slabs() const { return slabs_; }
    // Blocks handed out and not given back, over every slab.
    std::size_t blocks_in_use() const;
    // Whether p, which must lie in a slab if it came from any pool, is a block this pool
    // handed out: on a block boundary below its slab's unused end, in a slab with blocks
    // in use. (A block on a free list passes too.)
    bool holds(const void* p) const;

private:
    struct slab;
    struct size_class {
        slab* current = nullptr;  // where blocks are made
        slab* partial = nullptr;  // other slabs with free blocks, linked through next
    };
    static constexpr std::size_t classes = largest / grain;

    static std::size_t class_of(std::size_t n) { return (n + grain - 1) / grain - 1; }
    static slab* slab_of(void* p);

    // A new slab for class cls; none on failure.
    slab* slab_new(std::size_t cls);
    // Room for one slab, aligned to its size; none when the system has none.
    void* slab_memory();
    void slab_drop(slab* s);

    std::array<size_class, classes> classes_{};
    slab* all_ = nullptr;
    std::size_t slabs_ = 0;
    std::size_t emptied_ = 0;  // slabs left empty by a release since the last trim
    std::vector<void*> spare_;     // slabs trimmed, their pages given back lazily
    char* region_next_ = nullptr;  // the mapped room not yet cut into slabs
    char* region_end_ = nullptr;
};

}  // namespace zev::host
