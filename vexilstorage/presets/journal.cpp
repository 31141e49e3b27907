// Recording a step: the hooks of frame/journal.h, which the changes of the preset set
// call before they replace anything.
#include "presets/journal.h"

#include <memory>
#include <string>
#include <string_view>

#include "frame/journal.h"
#include "frame/vexilstorage.h"
#include "presets/records.h"

namespace {

int quiet_depth = 0;

// x's entry in the open step, made at its first change; none when no step is being
// recorded or x is starting (the history is void then), or the entry lost a change
// already.
t_journal* journal_live(t_vexilstorage* x) {
    // What an object does while it starts (its autorestore read) is where its history
    // begins, not a step of it.
    if (!zev_undo_recording() || x->loading || x->autorestoring) {
        zev_undo_forget(x);
        return nullptr;
    }
    auto* j = static_cast<t_journal*>(zev_undo_entry(x));  // storage objects hold only these
    if (!j) {
        auto made = std::make_unique<t_journal>(x);
        if (!zev_undo_add(x, made.get())) {
            zev_undo_forget(x);
            return nullptr;
        }
        j = made.release();
    }
    return j->broken() ? nullptr : j;
}

t_journal_op op_of(t_journal_op::t_kind kind, t_vexilitem* item) {
    t_journal_op op{};
    op.kind = kind;
    op.item = item;
    return op;
}

}  // namespace

journal_quiet::journal_quiet() { ++quiet_depth; }
journal_quiet::~journal_quiet() { --quiet_depth; }

bool journal_on(t_vexilstorage* x) { return x && journal_live(x) != nullptr; }

void journal_slots(t_vexilstorage* x) {
    if (t_journal* j = journal_live(x)) j->keep_slots();
}

bool journal_record(t_vexilitem* item, t_vexilslot* r, t_vexilslot* placed) {
    if (quiet_depth) return false;
    t_journal* j = journal_live(item->owner);
    if (!j) return false;
    t_journal_op op = op_of(t_journal_op::record, item);
    op.taken = r;
    op.placed = placed;
    return j->push(op);
}

void journal_relabel(t_vexilitem* item, t_vexilslot* r, t_zev_long to) {
    if (quiet_depth || to == r->slot) return;
    t_journal* j = journal_live(item->owner);
    if (!j) return;
    t_journal_op op = op_of(t_journal_op::relabel, item);
    op.placed = r;
    op.a = r->slot;
    j->push(op);
}

void journal_shift(t_vexilstorage* x, long from, t_zev_long by) {
    if (quiet_depth) return;
    t_journal* j = journal_live(x);
    if (!j) return;
    // What the next replay applies: the way back.
    t_journal_op op = op_of(t_journal_op::shift, nullptr);
    op.a = from + by;
    op.b = -by;
    j->push(op);
}

void journal_rename(t_vexilitem* item, t_symbol* name) {
    if (quiet_depth || name == item->name) return;
    t_journal* j = journal_live(item->owner);
    if (!j) return;
    std::string_view path = item->path->s_name;
    std::size_t cut = path.rfind("::");
    t_journal_op op = op_of(t_journal_op::rename, nullptr);
    op.where = gensym(cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut)));
    op.name = name;
    op.other = item->name;
    j->push(op);
}

void journal_active(t_vexilitem* item) {
    if (quiet_depth) return;
    t_journal* j = journal_live(item->owner);
    if (!j) return;
    t_journal_op op = op_of(t_journal_op::active, item);
    op.state = item->active;
    j->push(op);
}

bool journal_take_set(t_vexilitem* item, t_slotrecords* records, char active) {
    t_journal* j = journal_live(item->owner);
    if (!j) return false;
    t_journal_op op = op_of(t_journal_op::set, item);
    op.records = records;
    op.state = active;
    return j->push(op);
}

void journal_forget(t_vexilstorage* x) { zev_undo_forget(x); }

void journal_saved(t_vexilstorage* x) { zev_undo_saved(x); }
