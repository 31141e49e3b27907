// A storage object's entry in one step of the session's history (frame/journal.h).
//
// The entry is a list of operations in the order the step made them, each holding what
// it replaced: a record moved out of an item's list stays owned here, so undoing puts the
// very record back and redoing takes it out again. Undo replays the list backwards, redo
// forwards; each operation exchanges what it holds with what the object holds, so the
// same list serves both ways. The slot table and the names are kept whole as they were
// at the step's first change of them (a byte per slot, a few names) and exchanged too.
// The operations live in one host block, so a failed allocation is a fault point: the
// entry is then broken, the change goes on, and the step is not kept.
#pragma once

#include <cstddef>
#include <vector>

#include <zev/undo.h>

#include "frame/usedslots.h"

struct t_vexilstorage;
struct t_vexilitem;
struct t_vexilslot;
struct t_slotrecords;

struct t_journal_op {
    enum t_kind : char { record, relabel, shift, active, set, rename };
    t_kind kind;
    char state;          // active, set: the other active state
    t_vexilitem* item;   // none for shift and rename
    union {
        t_vexilslot* taken;       // record: out of the list, owned here (or none)
        t_slotrecords* records;   // set: the item's other records, owned here (or none)
        t_symbol* where;          // rename: the path of the client's patcher ("" at the top)
    };
    union {
        t_vexilslot* placed;  // record: in the list (or none); relabel: the record
        t_symbol* name;       // rename: the client box's name now
    };
    union {
        t_zev_long a;     // relabel: the other number; shift: from
        t_symbol* other;  // rename: the other name
    };
    t_zev_long b;  // shift: by
};

class t_journal final : public t_zev_undo_entry {
public:
    explicit t_journal(t_vexilstorage* x);
    ~t_journal() override;
    t_journal(const t_journal&) = delete;
    t_journal& operator=(const t_journal&) = delete;

    bool empty() const override;
    bool broken() const override { return broken_; }
    bool unsaved() const override;
    bool was_unsaved() const override { return was_unsaved_; }
    std::size_t bytes() const override;
    void undo(bool unsaved) override;
    void redo(bool unsaved) override;

    // Appends op; false, and the entry broken, when there is no room.
    bool push(const t_journal_op& op);
    // Keeps the slot table and the names unless they are kept already.
    void keep_slots();
    // The step lost a change it could not record (said once).
    void fail();

private:
    void replay(t_journal_op& op);
    // Replays op, then re-keys its item when op ends a run of new numbers (next is the
    // op replayed after it, or none).
    void replay(t_journal_op& op, const t_journal_op* next);
    void rename(t_journal_op& op);
    void swap_slots();
    void settle(bool unsaved);

    t_vexilstorage* x_;
    t_journal_op* ops_ = nullptr;  // a host block
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    bool kept_ = false;
    bool broken_ = false;
    bool was_unsaved_;
    t_usedslots slots_;
    std::vector<t_slotname> names_;
};
