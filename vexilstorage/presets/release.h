// Stored values that no item holds any more, freed in slot order, all at once or a
// bounded number per host turn.
//
// A read that replaces a preset set answers once the new set is in place; the set it
// replaced is handed here and freed over the idle turns that follow, so that neither the
// reply nor the host waits for a million frees. Stores and reads make a slot's records
// for every client in turn, so freeing them slot by slot across the lists walks memory
// in order; following each list instead jumps a whole slot's records ahead at every step.
#pragma once

#include <cstddef>
#include <vector>

#include "presets/records.h"

class t_recordrelease {
public:
    t_recordrelease() = default;
    t_recordrelease(const t_recordrelease&) = delete;
    t_recordrelease& operator=(const t_recordrelease&) = delete;
    ~t_recordrelease() { finish(); }

    // Takes the lists to free, after freeing what an earlier hand-over left.
    void take(std::vector<t_slotrecords_ptr> lists);
    // Frees about `budget` records or more, a slot of every list at a time; whether
    // records are left.
    bool step(std::size_t budget);
    // Frees every record left.
    void finish();
    bool empty() const { return lists_.empty(); }

private:
    void done();

    std::vector<t_slotrecords_ptr> lists_;  // indexed whole ones first, longest tables first
    std::size_t indexed_ = 0;               // how many of lists_ are indexed whole
    t_zev_long next_ = 0;                   // the slot number the next step frees first
};
