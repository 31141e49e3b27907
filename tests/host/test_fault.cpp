// Failure injection: each allocation of an operation fails in turn, once and
// persistently, and nothing is left behind; memory blocks keep their contents when a
// resize fails.
#include <cstring>

#include "core_fixture.h"

namespace {

// Counts the allocations in one run of build, then repeats it with the nth one refused, for n from
// 1 to that count. build stops at the first null or error, and zev_reset must then bring live
// objects and memory blocks back to the baseline. The other tests pin down how arming counts and
// fires, and what a refused resize leaves behind.
class fault : public host_core {
protected:
    // Builds a small patch with the host's allocating calls; false at the first failure,
    // leaving the rest to zev_reset.
    bool build() {
        t_object* sub = box("s sub", "s");
        if (!sub) return false;
        t_dictionary* saved = dictionary_new();
        if (!saved) return false;
        std::vector<t_atom> av;
        text_to_atoms("inner voices 2", av);
        if (!jpatcher_newbox(probe(sub)->subs[0], gensym("probe"), 2, av.data(), gensym("i"), saved))
            return false;
        t_linklist* list = linklist_new();
        if (!list) return false;
        // The probe is used again just below, so chucking the list must leave its items alive.
        linklist_append(list, probe(sub));
        linklist_chuck(list);
        if (!outlet_new(probe(sub), nullptr)) return false;
        t_qelem* q = qelem_new(probe(sub), +[](t_probe*) {});
        if (!q) return false;
        qelem_free(q);
        t_hashtab* tab = hashtab_new(0);
        if (!tab) return false;
        hashtab_store(tab, gensym("k"), nullptr);
        long kc = 0;
        t_symbol** kv = nullptr;
        // The table goes before err is looked at, so both returns leave it released; the key array
        // is freed only when the call succeeded.
        t_zev_err err = hashtab_getkeys(tab, &kc, &kv);
        hashtab_chuck(tab);
        if (err != ZEV_ERR_NONE) return false;
        sysmem_freeptr(kv);
        return true;
    }
};

TEST_F(fault, each_allocation_fails_in_turn_without_leaks) {
    long points = fault_count(fault_kind::alloc);
    ASSERT_TRUE(build());
    points = fault_count(fault_kind::alloc) - points;
    // Were no allocation counted, the loop below would run zero times and pass without testing
    // anything.
    EXPECT_GE(points, 8);
    zev_reset();
    long blocks = sysmem_liveblocks();
    for (long n = 1; n <= points; ++n) {
        SCOPED_TRACE(n);
        // Made before arming, so that the patcher's own allocations do not use up the numbers 1 to
        // points.
        top = jpatcher_new(gensym("top"), nullptr, nullptr);
        fault_arm(fault_kind::alloc, n);
        EXPECT_FALSE(build());
        EXPECT_EQ(fault_fired(fault_kind::alloc), 1);
        zev_reset();
        EXPECT_EQ(zev_live_objects(), 0);
        EXPECT_EQ(sysmem_liveblocks(), blocks);
    }
    top = jpatcher_new(gensym("top"), nullptr, nullptr);
    // One past the last allocation: nothing fires, which shows the count is exact.
    fault_arm(fault_kind::alloc, points + 1);
    EXPECT_TRUE(build());
    EXPECT_EQ(fault_fired(fault_kind::alloc), 0);
    events().clear();
}

TEST_F(fault, persistent_faults_fail_every_point_after_the_nth) {
    fault_arm(fault_kind::alloc, 2, true);
    char* first = sysmem_newptr(8);
    EXPECT_TRUE(first);
    EXPECT_FALSE(sysmem_newptr(8));
    EXPECT_FALSE(linklist_new());
    EXPECT_FALSE(sysmem_newhandle(4));
    // Refused calls are counted as well: one passed and three fired make four.
    EXPECT_EQ(fault_fired(fault_kind::alloc), 3);
    EXPECT_EQ(fault_count(fault_kind::alloc), 4);
    EXPECT_EQ(fault_count(fault_kind::file), 0);
    fault_disarm();
    t_linklist* l = linklist_new();
    EXPECT_TRUE(l);
    linklist_free(l);
    sysmem_freeptr(first);
}

TEST_F(fault, a_failed_resize_keeps_the_block) {
    char* p = sysmem_newptrclear(4);
    EXPECT_EQ(sysmem_ptrsize(p), 4u);
    std::memcpy(p, "abc", 4);
    fault_arm(fault_kind::alloc, 1);
    // The result is not assigned to p, which still owns the old block. This call spends the fault,
    // so the next resize succeeds.
    EXPECT_EQ(sysmem_resizeptr(p, 64), nullptr);
    EXPECT_STREQ(p, "abc");
    p = sysmem_resizeptrclear(p, 64);
    ASSERT_TRUE(p);
    EXPECT_EQ(sysmem_ptrsize(p), 64u);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(p[63], 0);
    sysmem_freeptr(p);

    t_zev_handle h = sysmem_newhandle(0);
    ASSERT_TRUE(h);
    EXPECT_EQ(sysmem_handlesize(h), 0u);
    fault_arm(fault_kind::alloc, 1);
    EXPECT_EQ(sysmem_resizehandle(h, 10), ZEV_ERR_OUT_OF_MEM);
    EXPECT_EQ(sysmem_resizehandle(h, 10), ZEV_ERR_NONE);
    EXPECT_EQ(sysmem_handlesize(h), 10u);
    sysmem_freehandle(h);
}

}  // namespace
