/*
 * Keeps one state byte per slot number, in a host memory block for low numbers and a sorted map
 * for the rest, with one length bounding both. The map never holds a zero, so the searches take
 * the presence of a key as proof that the slot is used. Block bytes past the length stay zero,
 * which lets the table grow back into them. A table must be made before it can be resized, and a
 * slot must lie below the length before it can be set.
 */
#include "frame/usedslots.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

bool t_usedslots::make() {
    reset();
    block_ = reinterpret_cast<unsigned char*>(sysmem_newptrclear(1));
    length_ = block_ ? 1 : 0;
    return block_ != nullptr;
}

void t_usedslots::swap(t_usedslots& other) noexcept {
    std::swap(block_, other.block_);
    beyond_.swap(other.beyond_);
    std::swap(length_, other.length_);
}

void t_usedslots::reset() {
    if (block_) sysmem_freeptr(block_);
    block_ = nullptr;
    beyond_.clear();
    length_ = 0;
}

unsigned char t_usedslots::entry(long n) const {
    if (n < 0 || n >= length_) return 0;
    if (n < dense_slots) return block_[n];
    auto at = beyond_.find(n);
    return at == beyond_.end() ? 0 : at->second;
}

bool t_usedslots::resize(long n) {
    if (!block_ || n < 1) return false;
    // With n = 100000 the block needs 65536 bytes and only the length goes to 100000. The block
    // grows first, so a failure leaves map and length untouched.
    long dense = std::min(n, dense_slots);
    long room = static_cast<long>(sysmem_ptrsize(block_));
    if (dense > room) {
        // New room comes cleared.
        char* grown = sysmem_resizeptrclear(block_, static_cast<t_zev_size>(dense));
        if (!grown) return false;
        block_ = reinterpret_cast<unsigned char*>(grown);
    } else {
        // Shrinking cannot fail: the entries let go are cleared, so that room kept when
        // the host cannot give it back reads as free once the table grows into it again.
        if (dense < dense_length()) std::memset(block_ + dense, 0, static_cast<std::size_t>(dense_length() - dense));
        if (dense < room)
            if (char* shrunk = sysmem_resizeptrclear(block_, static_cast<t_zev_size>(dense)))
                block_ = reinterpret_cast<unsigned char*>(shrunk);
    }
    beyond_.erase(beyond_.lower_bound(n), beyond_.end());
    length_ = n;
    return true;
}

bool t_usedslots::set(long n, unsigned char e) {
    if (n < 0 || n >= length_) return false;
    if (n < dense_slots) {
        block_[n] = e;
        return true;
    }
    // A stored 0 would make next_used and used_length report a free slot as used.
    if (e == 0) {
        beyond_.erase(n);
        return true;
    }
    try {
        beyond_[n] = e;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void t_usedslots::clear() {
    if (!block_) return;
    beyond_.clear();
    // The resize below clears from byte 1 up, so entry 0 is zeroed here.
    block_[0] = 0;
    resize(1);
}

long t_usedslots::next_used(long from) const {
    from = std::max(from, 0L);
    for (long i = from, d = dense_length(); i < d; ++i)
        if (block_[i]) return i;
    auto at = beyond_.lower_bound(std::max(from, dense_slots));
    return at == beyond_.end() ? -1 : at->first;
}

std::vector<long> t_usedslots::used(long from) const {
    std::vector<long> out;
    for (long i = next_used(from); i >= 0; i = next_used(i + 1)) out.push_back(i);
    return out;
}

long t_usedslots::first_free() const {
    long d = dense_length();
    for (long i = 1; i < d; ++i)
        if (block_[i] == 0) return i;
    if (length_ <= dense_slots) return std::max(length_, 1L);
    // With keys 65536, 65537 and 65540 the walk stops at 65538, the first gap.
    long want = dense_slots;
    for (const auto& [n, e] : beyond_) {
        if (n != want) break;
        ++want;
    }
    return want;
}

long t_usedslots::used_length() const {
    if (!beyond_.empty()) return beyond_.rbegin()->first + 1;
    long m = dense_length();
    while (m > 0 && block_[m - 1] == 0) --m;
    return m;
}

// Moving from 5 by -2 gives cut = 3: slot 5 lands on 3 and the old entries 3 and 4 are lost.
// Moving up by 2 frees 5 and 6, and entries pushed to the length or beyond are dropped.
bool t_usedslots::shift(long from, long by) {
    if (!block_ || from < 0 || from + std::min(by, 0L) < 0) return false;
    long cut = from + std::min(by, 0L);  // the entries from here up are rewritten
    std::vector<std::pair<long, unsigned char>> moved;
    std::map<long, unsigned char> fresh;
    // Everything that allocates happens here, before the table is touched.
    try {
        for (long i = next_used(from); i >= 0; i = next_used(i + 1))
            if (i + by < length_) moved.emplace_back(i + by, entry(i));
        fresh.insert(beyond_.begin(), beyond_.lower_bound(cut));
        for (const auto& [n, e] : moved)
            if (n >= dense_slots) fresh.emplace(n, e);
    } catch (const std::bad_alloc&) {
        return false;
    }
    long d = dense_length();
    // Old and new ranges can overlap, so clearing must precede writing the moved entries.
    if (cut < d) std::memset(block_ + cut, 0, static_cast<std::size_t>(d - cut));
    for (const auto& [n, e] : moved)
        if (n < dense_slots) block_[n] = e;
    beyond_.swap(fresh);
    return true;
}
