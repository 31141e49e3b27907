// The pool of small blocks against its promises: blocks are distinct, aligned and
// writable, freed ones are made again before new slabs are taken, and empty slabs stay
// for reuse until a trim gives them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "small_pool.h"

namespace {

using zev::host::small_pool;

struct block {
    unsigned char* p;
    std::size_t n;
    unsigned char mark;
};

// Fills a block with its mark, so that two blocks sharing bytes show as a broken mark.
void stamp(const block& b) { std::memset(b.p, b.mark, b.n); }
bool intact(const block& b) {
    return std::all_of(b.p, b.p + b.n, [&](unsigned char c) { return c == b.mark; });
}

TEST(SmallPool, BlocksStayDistinctThroughRandomMakingAndFreeing) {
    small_pool pool;
    std::vector<block> held;
    std::mt19937 rng(11);
    for (int round = 0; round < 60000; ++round) {
        bool make = held.empty() || (round < 40000 ? rng() % 3 != 0 : rng() % 3 == 0);
        if (make) {
            std::size_t n = 1 + rng() % small_pool::largest;
            auto* p = static_cast<unsigned char*>(pool.allocate(n));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % small_pool::block_align, 0u);
            held.push_back({p, n, static_cast<unsigned char>(rng())});
            stamp(held.back());
        } else {
            std::size_t i = rng() % held.size();
            ASSERT_TRUE(intact(held[i])) << "block " << i << " was overwritten";
            pool.release(held[i].p);
            held[i] = held.back();
            held.pop_back();
        }
    }
    for (const block& b : held) {
        EXPECT_TRUE(intact(b));
        pool.release(b.p);
    }
    // Every block is back: after a trim, at most each class's current slab is held.
    pool.trim();
    EXPECT_LE(pool.slabs(), small_pool::largest / small_pool::grain);
}

TEST(SmallPool, FreedBlocksAreMadeAgainBeforeANewSlab) {
    small_pool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i) blocks.push_back(pool.allocate(96));
    std::size_t slabs = pool.slabs();
    ASSERT_GT(slabs, 2u);
    // Every other block back, then as many made: no slab is added.
    for (std::size_t i = 0; i < blocks.size(); i += 2) pool.release(blocks[i]);
    for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i] = pool.allocate(96);
    EXPECT_EQ(pool.slabs(), slabs);
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (void* b : blocks) pool.release(b);
    EXPECT_EQ(pool.slabs(), slabs);  // kept until a trim
    pool.trim();
    EXPECT_EQ(pool.slabs(), 1u);     // the one blocks are made from
}

TEST(SmallPool, EmptySlabsAreReusedBeforeNewOnesUntilATrim) {
    small_pool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i) blocks.push_back(pool.allocate(128));
    std::size_t slabs = pool.slabs();
    for (void* b : blocks) pool.release(b);
    for (void*& b : blocks) b = pool.allocate(128);
    EXPECT_EQ(pool.slabs(), slabs);
    for (void* b : blocks) pool.release(b);
    pool.trim();
    EXPECT_EQ(pool.slabs(), 1u);
    pool.trim();  // nothing left to give back
    EXPECT_EQ(pool.slabs(), 1u);
}

TEST(SmallPool, OneObjectMadeAndFreedInTurnKeepsOneSlab) {
    small_pool pool;
    for (int i = 0; i < 1000; ++i) {
        void* p = pool.allocate(40);
        ASSERT_NE(p, nullptr);
        pool.release(p);
        EXPECT_EQ(pool.slabs(), 1u);
    }
}

TEST(SmallPool, ServesOnlySmallBlocks) {
    EXPECT_FALSE(small_pool::serves(0));
    EXPECT_TRUE(small_pool::serves(1));
    EXPECT_TRUE(small_pool::serves(small_pool::largest));
    EXPECT_FALSE(small_pool::serves(small_pool::largest + 1));
}

}  // namespace
