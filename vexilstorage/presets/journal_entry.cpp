// A step's entry: keeping what the step replaced, and exchanging it back and forth.
#include <algorithm>
#include <string>
#include <utility>

#include "frame/changes.h"
#include "frame/param.h"
#include "frame/vexilstorage.h"
#include "presets/edit.h"
#include "presets/journal.h"
#include "presets/presets.h"
#include "presets/records.h"

namespace {

// Bytes a record takes: up to inline_atoms atoms sit inside the record, so only a longer value
// adds a block of its own. No record counts as 0.
std::size_t record_bytes(const t_vexilslot* r) {
    if (!r) return 0;
    std::size_t block = r->atoms.size() > t_recordatoms::inline_atoms ? sizeof(t_atom) * r->atoms.size() : 0;
    return sizeof(t_vexilslot) + block;
}

std::size_t set_bytes(const t_slotrecords* records) {
    if (!records) return 0;
    std::size_t n = 0;
    for (const t_vexilslot* r : *records) n += record_bytes(r);
    return n + sizeof(t_slotrecords) + records->first.size() * sizeof(void*);
}

// If either table is missing, the two are the same only when both are. Otherwise the entry of each
// used slot is compared too, so a slot that stayed used but got another entry counts as a change.
bool same_slots(const t_usedslots& a, const t_usedslots& b) {
    if (a.missing() || b.missing()) return a.missing() == b.missing();
    if (a.length() != b.length()) return false;
    std::vector<long> used = a.used();
    if (used != b.used()) return false;
    return std::all_of(used.begin(), used.end(), [&](long n) { return a.entry(n) == b.entry(n); });
}

bool same_names(const std::vector<t_slotname>& a, const std::vector<t_slotname>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const t_slotname& p, const t_slotname& q) { return p.slot == q.slot && p.name == q.name; });
}

// Exchanges record op.placed in the item's list with op.taken out of it.
void swap_record(t_journal_op& op) {
    // Out before in: with both records on slot 5, the index entry of 5 is free again when op.taken
    // is added, unless the list holds a further record of 5.
    if (op.placed) record_detach(op.item, op.placed);
    if (op.taken) {
        item_records_ensure(op.item);
        slot_record_add(op.item, op.taken);
    }
    // What was taken out is now owned by the op, and what was put in is the next replay's placed.
    // A second call therefore reverses the first.
    std::swap(op.taken, op.placed);
}

// release() comes before reset(), which would otherwise free the item's present set instead of
// handing it to the op. Either side may be null.
void swap_set(t_journal_op& op) {
    t_slotrecords* now = op.item->slotrecords.release();
    op.item->slotrecords.reset(op.records);
    op.records = now;
    std::swap(op.item->active, op.state);
}

}  // namespace

t_journal::t_journal(t_vexilstorage* x) : x_(x), was_unsaved_(x->unsaved != 0) {}

// Frees only what the operations hold out of the object. op.placed is skipped because that record
// belongs to an item's list.
t_journal::~t_journal() {
    for (std::size_t i = 0; i < count_; ++i) {
        t_journal_op& op = ops_[i];
        if (op.kind == t_journal_op::record && op.taken) object_free(op.taken);
        if (op.kind == t_journal_op::set && op.records) t_slotrecords_deleter()(op.records);
    }
    sysmem_freeptr(ops_);
}

// One operation makes the step count, even if a later one cancels it. With none, a kept table and
// names that equal the present ones again mean that nothing changed.
bool t_journal::empty() const {
    if (count_ > 0) return false;
    return !kept_ || (same_slots(slots_, x_->usedslots) && same_names(names_, x_->slotnames));
}

bool t_journal::unsaved() const { return x_->unsaved != 0; }

std::size_t t_journal::bytes() const {
    std::size_t n = sizeof(*this) + capacity_ * sizeof(t_journal_op) + names_.capacity() * sizeof(t_slotname);
    if (kept_ && !slots_.missing()) n += static_cast<std::size_t>(std::min(slots_.length(), t_usedslots::dense_slots));
    for (std::size_t i = 0; i < count_; ++i) {
        const t_journal_op& op = ops_[i];
        if (op.kind == t_journal_op::record) n += record_bytes(op.taken);
        if (op.kind == t_journal_op::set) n += set_bytes(op.records);
    }
    return n;
}

// On false the op is not stored and nothing changes owner, so the caller still has to free the
// record or set it offered.
bool t_journal::push(const t_journal_op& op) {
    if (broken_) return false;
    if (count_ == capacity_) {
        std::size_t more = capacity_ ? capacity_ * 2 : 64;
        auto* grown = reinterpret_cast<t_journal_op*>(sysmem_resizeptr(ops_, more * sizeof(t_journal_op)));
        if (!grown) {
            fail();
            return false;
        }
        // ops_ and capacity_ change only after the growth succeeded, so after a failure they still
        // describe the block that the destructor walks.
        ops_ = grown;
        capacity_ = more;
    }
    ops_[count_++] = op;
    return true;
}

// Has to run before the step's first change of the table or names; later calls return at once.
// kept_ is set last, so a copy that failed halfway is never swapped into the object.
void t_journal::keep_slots() {
    if (kept_ || broken_) return;
    const t_usedslots& t = x_->usedslots;
    if (!t.missing()) {
        if (!slots_.make() || !slots_.resize(t.length())) return fail();
        for (long n : t.used())
            if (!slots_.set(n, t.entry(n))) return fail();
    }
    names_ = x_->slotnames;
    kept_ = true;
}

void t_journal::fail() {
    if (broken_) return;
    broken_ = true;
    object_error(x_, "could not allocate the undo step; the history is cleared");
}

void t_journal::replay(t_journal_op& op) {
    switch (op.kind) {
        case t_journal_op::record: swap_record(op); break;
        case t_journal_op::relabel: std::swap(op.placed->slot, op.a); break;
        case t_journal_op::shift:
            // A shift made from 5 by 1 is stored as a = 6, b = -1. Undo shifts from 6 by -1 and
            // leaves a = 5, b = 1, which redo applies before the op turns back to 6 and -1.
            records_shift(x_, static_cast<long>(op.a), op.b, -1);
            op.a += op.b;
            op.b = -op.b;
            break;
        case t_journal_op::active: std::swap(op.item->active, op.state); break;
        case t_journal_op::set: swap_set(op); break;
        case t_journal_op::rename: rename(op); break;
    }
}

void t_journal::rename(t_journal_op& op) {
    std::string path = *op.where->s_name ? std::string(op.where->s_name) + "::" + op.name->s_name : op.name->s_name;
    t_object* box = jpatcher_resolvebox(x_->patcher, gensym(path), nullptr);
    // A box renamed or deleted since has nothing to take back.
    if (!box || jbox_set_varname(box, op.other) != ZEV_ERR_NONE) return;
    // The name is read back from the box, so the next replay looks for the box under the name it
    // really has.
    op.other = op.name;
    op.name = jbox_get_varname(box);
}

void t_journal::swap_slots() {
    // Copies that were never filled must not be exchanged, or they would replace the live table
    // and names.
    if (!kept_) return;
    x_->usedslots.swap(slots_);
    x_->slotnames.swap(names_);
}

void t_journal::undo(bool unsaved) {
    // Backwards, because a later operation may build on an earlier one. The op replayed next is
    // therefore the one at i - 1. The test comes before the decrement, so an empty list never
    // wraps the unsigned i.
    for (std::size_t i = count_; i-- > 0;) replay(ops_[i], i > 0 ? &ops_[i - 1] : nullptr);
    swap_slots();
    settle(unsaved);
}

void t_journal::redo(bool unsaved) {
    for (std::size_t i = 0; i < count_; ++i) replay(ops_[i], i + 1 < count_ ? &ops_[i + 1] : nullptr);
    swap_slots();
    settle(unsaved);
}

void t_journal::replay(t_journal_op& op, const t_journal_op* next) {
    replay(op);
    // A run of one item's new numbers ends: its index follows them.
    bool run_ends = op.kind == t_journal_op::relabel &&
                    (!next || next->kind != t_journal_op::relabel || next->item != op.item);
    // Two relabels in a row on one item cause one reindex, after the second. In between the index
    // still has the old numbers, which is harmless as a relabel goes by pointer and an operation
    // of another kind ends the run.
    if (run_ends) op.item->slotrecords->reindex();
}

void t_journal::settle(bool unsaved) {
    // The caller's flag is used rather than a fixed 1, so a replay can also bring the object back
    // to a saved state.
    x_->unsaved = unsaved ? 1 : 0;
    param_value_changed(x_);
    mark_modified(x_);
    change_rows(x_);
    change_slots(x_);
    change_stored(x_);
    notify_slot_modified(x_);
}
