// Shared by the dictionary and text tests: a leak-checking fixture and deep equality
// of atoms and dictionaries (floats compared by their bits).
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "zev/dict.h"
#include "zev/fault.h"
#include "zev/host.h"
#include "zev/sysmem.h"

// Compares with the counts taken at the start. TearDown does not reset the host, so a test has to
// free whatever it made.
class host_leak_check : public ::testing::Test {
protected:
    void SetUp() override {
        zev_reset();
        blocks_ = sysmem_liveblocks();
        objects_ = zev_live_objects();
    }
    void TearDown() override {
        fault_disarm();
        EXPECT_EQ(sysmem_liveblocks(), blocks_) << "sysmem blocks leaked";
        EXPECT_EQ(zev_live_objects(), objects_) << "host objects leaked";
    }
    // For use in the middle of a test, for example after each failed allocation; where names the
    // spot in the report.
    void expect_no_leak(const char* where) {
        EXPECT_EQ(sysmem_liveblocks(), blocks_) << where;
        EXPECT_EQ(zev_live_objects(), objects_) << where;
    }

private:
    long blocks_ = 0;
    long objects_ = 0;
};

// Declared ahead because atoms may hold dictionaries and dictionaries hold atoms, so the two
// comparisons call each other.
bool dict_equal(const t_dictionary* a, const t_dictionary* b);

inline bool atom_equal(const t_atom& a, const t_atom& b) {
    if (a.a_type != b.a_type) return false;
    switch (a.a_type) {
    case ZEV_LONG:
        return a.a_w.w_long == b.a_w.w_long;
    case ZEV_FLOAT:
        // By bits 0.0 and -0.0 differ. The second half lets any two NaNs match, whatever their
        // bits.
        return std::memcmp(&a.a_w.w_float, &b.a_w.w_float, sizeof(float)) == 0 ||
               (a.a_w.w_float != a.a_w.w_float && b.a_w.w_float != b.a_w.w_float);
    case ZEV_SYM:
        return a.a_w.w_sym == b.a_w.w_sym;
    case ZEV_OBJ:
        return atomisdictionary(&a) && atomisdictionary(&b) &&
               dict_equal(static_cast<t_dictionary*>(a.a_w.w_obj), static_cast<t_dictionary*>(b.a_w.w_obj));
    default:
        // For the remaining types an equal type is enough.
        return true;
    }
}

inline bool dict_equal(const t_dictionary* a, const t_dictionary* b) {
    long na = 0, nb = 0;
    t_symbol** ka = nullptr;
    t_symbol** kb = nullptr;
    dictionary_getkeys(a, &na, &ka);
    dictionary_getkeys(b, &nb, &kb);
    bool same = na == nb;
    for (long i = 0; same && i < na; ++i) {
        long ca = 0, cb = 0;
        t_atom* va = nullptr;
        t_atom* vb = nullptr;
        // Keys are compared position by position, so the same entries in another order are not
        // equal.
        same = ka[i] == kb[i] && !dictionary_getatoms(a, ka[i], &ca, &va) &&
               !dictionary_getatoms(b, kb[i], &cb, &vb) && ca == cb;
        for (long j = 0; same && j < ca; ++j) same = atom_equal(va[j], vb[j]);
    }
    // The loops stop through same instead of returning, so both key arrays are freed on a mismatch
    // too.
    dictionary_freekeys(nullptr, na, ka);
    dictionary_freekeys(nullptr, nb, kb);
    return same;
}
