// The live set against a plain set: every address put in is found until it is taken out,
// through the growth of its region table, and nothing else is.
#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

#include "live_set.h"

namespace {

using zev::host::live_set;

// Addresses a little over a page apart: a few to a region and thousands of regions, so
// that the region table grows too.
const void* address(std::size_t i) { return reinterpret_cast<const void*>(0x10000 + 4104 * i); }

TEST(LiveSet, AgreesWithAPlainSetThroughGrowthAndErasure) {
    live_set s;
    std::unordered_set<const void*> ref;
    std::mt19937 rng(7);
    constexpr std::size_t range = 40000;
    for (int round = 0; round < 200000; ++round) {
        const void* a = address(rng() % range);
        // Insertions win at first so that the set grows through several sizes, then
        // erasures, down to empty and back.
        bool put = round < 100000 ? rng() % 4 != 0 : rng() % 4 == 0;
        if (put) {
            s.insert(a);
            ref.insert(a);
        } else {
            s.erase(a);
            ref.erase(a);
        }
    }
    ASSERT_EQ(s.size(), ref.size());
    for (std::size_t i = 0; i < range; ++i) ASSERT_EQ(s.contains(address(i)), ref.count(address(i)) == 1) << i;
    std::size_t visited = 0;
    s.for_each([&](const void* a) {
        ++visited;
        EXPECT_TRUE(ref.count(a));
    });
    EXPECT_EQ(visited, ref.size());
}

TEST(LiveSet, NoneAndStrangersAreNotMembers) {
    live_set s;
    EXPECT_FALSE(s.contains(nullptr));
    EXPECT_FALSE(s.contains(address(1)));
    s.insert(nullptr);
    s.erase(address(1));
    EXPECT_EQ(s.size(), 0u);
    s.insert(address(1));
    s.insert(address(1));
    EXPECT_EQ(s.size(), 1u);
    EXPECT_FALSE(s.contains(address(2)));
    const void* inside = static_cast<const char*>(address(1)) + 4;  // not a word boundary
    s.insert(inside);
    EXPECT_FALSE(s.contains(inside));
    EXPECT_EQ(s.size(), 1u);
}

}  // namespace
