#include "presets/release.h"

#include <algorithm>
#include <utility>

namespace {

t_zev_long table_end(const t_slotrecords_ptr& r) { return r->first.dense_end(); }

}  // namespace

void t_recordrelease_deleter::operator()(t_recordrelease* r) const { delete r; }

void t_recordrelease::take(std::vector<t_slotrecords_ptr> lists) {
    finish();
    lists_ = std::move(lists);
    // Longest tables first, so that each slot number visits only the lists that reach it.
    auto whole = std::stable_partition(lists_.begin(), lists_.end(),
                                       [](const t_slotrecords_ptr& r) { return r && r->all_indexed(); });
    std::stable_sort(lists_.begin(), whole,
                     [](const t_slotrecords_ptr& a, const t_slotrecords_ptr& b) { return table_end(a) > table_end(b); });
    indexed_ = static_cast<std::size_t>(whole - lists_.begin());
    next_ = 0;
    if (indexed_ == 0) done();
}

bool t_recordrelease::step(std::size_t budget) {
    std::size_t freed = 0;
    while (indexed_ > 0 && next_ < table_end(lists_.front()) && freed < budget) {
        for (std::size_t i = 0; i < indexed_ && next_ < table_end(lists_[i]); ++i, ++freed)
            lists_[i]->free_slot(next_);
        ++next_;
    }
    if (indexed_ == 0 || next_ >= table_end(lists_.front())) done();
    return !empty();
}

void t_recordrelease::finish() { step(static_cast<std::size_t>(-1)); }

// The lists whose indexed records are all freed drop them; the others free theirs in
// list order.
void t_recordrelease::done() {
    for (std::size_t i = 0; i < indexed_; ++i) lists_[i]->forget_all();
    lists_.clear();
    indexed_ = 0;
    next_ = 0;
}
