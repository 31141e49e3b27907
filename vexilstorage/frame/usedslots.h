// `usedslots`: one entry per slot number from 0 to its length - 1, 0 free, nonzero
// used, bit value 16 locked; a number at or beyond the length is free.
//
// The entries below `dense_slots` live in a host memory block of one byte per slot, up
// to the length; the used entries above it live in a sorted map of their own. So a slot
// numbered in the billions costs what one slot costs, and walking the used slots costs
// the dense prefix plus the used ones, never the largest number. The table never has
// fewer than one entry while it exists; it grows to cover a slot being marked used and
// shrinks when the highest slots are unmarked.
#pragma once

#include <map>
#include <vector>

#include <zev/zev.h>

class t_usedslots {
public:
    static constexpr long dense_slots = 65536;

    t_usedslots() = default;
    t_usedslots(const t_usedslots&) = delete;
    t_usedslots& operator=(const t_usedslots&) = delete;
    ~t_usedslots() { reset(); }

    // A fresh one-entry table; false (and missing) when it cannot be made.
    bool make();
    // Exchanges the whole table with another (a read sets the one it replaces aside).
    void swap(t_usedslots& other) noexcept;
    void reset();
    bool missing() const { return block_ == nullptr; }
    long length() const { return length_; }
    unsigned char entry(long n) const;

    // Resizes to n entries (at least 1), new ones 0; false (unchanged) when it cannot
    // grow. Shrinking always succeeds.
    bool resize(long n);
    // Sets entry n, below the length; false (unchanged) when it cannot be stored.
    bool set(long n, unsigned char e);
    // Every entry free, one entry long.
    void clear();
    // The smallest used slot at or above from; -1 when there is none.
    long next_used(long from) const;
    // The used slots at or above from, ascending.
    std::vector<long> used(long from = 0) const;
    // The smallest free slot at or above 1 (the length when every one below it is used).
    long first_free() const;
    // The length without its trailing free entries (0 when all are free).
    long used_length() const;
    // The entries from `from` up move by `by` (the caller resized for a move up; a move
    // down overwrites the `-by` entries below from). False (unchanged) on failure.
    bool shift(long from, long by);

private:
    long dense_length() const { return length_ < dense_slots ? length_ : dense_slots; }

    unsigned char* block_ = nullptr;
    std::map<long, unsigned char> beyond_;
    long length_ = 0;
};

// The bit of an entry that marks the slot locked.
inline constexpr unsigned char slot_lock_bit = 16;

// A slot's name, as the record's `slotnames` holds it.
struct t_slotname {
    t_zev_long slot;
    t_symbol* name;
};
