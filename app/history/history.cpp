// The session's undo history; see history.h.
#include "history/history.h"

#include <algorithm>

#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/text.h>

#include "script.h"

namespace {

const t_zev_undo_listener listener = {
    [] { return zev_history::get().recording(); },
    [](t_object* x) { return zev_history::get().entry(x); },
    [](t_object* x, t_zev_undo_entry* e) { return zev_history::get().add(x, e); },
    [](t_object* x) { zev_history::get().forget(x); },
    [](t_object* x) { zev_history::get().saved(x); },
};

// The object a statement sends its message to; none for a directive or a path that
// names nothing.
t_object* target_of(const script_statement& s, t_object* top) {
    if (script_is_directive(s) || atom_gettype(&s.words[0]) != ZEV_SYM) return nullptr;
    t_symbol* attr = nullptr;
    t_object* box = jpatcher_resolvebox(top, atom_getsym(&s.words[0]), &attr);
    // A path that ends in an attribute counts as no target, even though its box was found.
    return box && !attr ? jbox_get_object(box) : nullptr;
}

}  // namespace

zev_history& zev_history::get() {
    static zev_history history;
    return history;
}

void zev_history::install() {
    installed_ = true;
    zev_undo_listen(&listener);
}

void zev_history::remove() {
    // Listening stops first, so nothing that freeing the entries sets off can reach the history
    // while its containers are being emptied.
    zev_undo_listen(nullptr);
    open_entries_.clear();
    objects_.clear();
    statements_.clear();
    open_ = false;
    installed_ = false;
}

void zev_history::step_begin(const std::vector<script_statement>& statements, t_object* top) {
    if (!installed_) return;
    statements_.clear();
    for (const script_statement& s : statements) {
        t_object* target = target_of(s, top);
        auto size = static_cast<long>(s.words.size());
        // With a target, word 0 is its path and `after` starts at word 1; without one, `after`
        // equals `words`. The target is kept only to be compared with an object's address.
        std::size_t from = target ? 1 : 0;
        statements_.push_back({target, atoms_to_text(size, s.words.data()),
                               atoms_to_text(size - static_cast<long>(from), s.words.data() + from)});
    }
    open_ = true;
}

void zev_history::step_end() {
    if (!open_) return;
    // The statements stay: a step resumed later in the same line takes its name from the same
    // list, by the same indexes.
    open_ = false;
    statement_ = no_statement;
    // Committing frees the entries of steps it drops, which the objects made: nothing
    // may be recording meanwhile.
    std::vector<open_entry> entries = std::move(open_entries_);
    open_entries_.clear();
    for (open_entry& o : entries) commit(o);
}

void zev_history::commit(open_entry& o) {
    t_zev_undo_entry* e = o.entry.get();
    // An entry that is not whole cannot be replayed, and the older steps build on the state after
    // it, so the object's whole history goes.
    if (e->broken()) {
        objects_.erase(o.x);
        return;
    }
    if (e->empty()) {
        if (auto it = objects_.find(o.x); it != objects_.end() && o.saved) it->second.clean = it->second.position();
        return;
    }
    object_history& h = objects_[o.x];
    // This has to run before the push, while position() is still where the step began. With three
    // steps done and the set not unsaved, clean becomes 3; the push makes the position 4, and
    // undoing back to 3 reports the set as saved.
    if (!e->was_unsaved()) h.clean = h.position();
    // For example, clean is 5 and two undos led to position 3. The new step drops those two, and a
    // later position 5 would be a different state.
    if (h.clean > h.position()) h.clean = -1;  // it was a state only the dropped redo steps reached
    // The byte count covers the steps waiting for redo as well as the done ones.
    for (step& s : h.undone) h.bytes -= s.bytes;
    h.undone.clear();
    step s;
    s.bytes = e->bytes();
    s.name = name_for(o);
    s.serial = ++serial_;
    s.entry = std::move(o.entry);
    h.bytes += s.bytes;
    h.done.push_back(std::move(s));
    // After a save within the step, the position behind the push is the clean one, unless the
    // entry ends unsaved: then the saved state lies inside the step, where no position stands.
    if (o.saved) h.clean = h.done.back().entry->unsaved() ? -1 : h.position();
    keep_within(h);
}

void zev_history::keep_within(object_history& h) {
    while (h.done.size() > 1 && (h.done.size() > max_steps_ || h.bytes > max_bytes_)) {
        h.bytes -= h.done.front().bytes;
        h.done.pop_front();
        // Counting the dropped steps keeps positions stable: with a limit of 1000, the 1001st step
        // leaves 1000 done and 1 dropped, still position 1001.
        ++h.dropped;
    }
    // Undoing everything left reaches position `dropped`, so a clean position equal to it is still
    // reachable and only a lower one is lost.
    if (h.clean >= 0 && h.clean < h.dropped) h.clean = -1;
}

std::string zev_history::name_for(const open_entry& o) const {
    std::string name;
    auto add = [&name](const std::string& words) {
        if (!name.empty()) name += " ; ";
        name += words;
    };
    // The statements it changed in, by their words after its path when they address it;
    // with none (the change came in the turns after them), those that address it.
    for (std::size_t i : o.during)
        if (i < statements_.size()) add(statements_[i].target == o.x ? statements_[i].after : statements_[i].words);
    if (name.empty())
        for (const statement& s : statements_)
            if (s.target == o.x) add(s.after);
    // Nothing addressed it by its path (a directive, another object's message): the line.
    if (name.empty())
        for (const statement& s : statements_) add(s.words);
    return name;
}

bool zev_history::undo(t_object* x, std::string* name) { return replay(x, true, name); }

bool zev_history::redo(t_object* x, std::string* name) { return replay(x, false, name); }

bool zev_history::replay(t_object* x, bool back, std::string* name) {
    auto it = objects_.find(x);
    if (it == objects_.end()) return false;
    object_history& h = it->second;
    if (back ? h.done.empty() : h.undone.empty()) return false;
    step s = std::move(back ? h.done.back() : h.undone.back());
    // The step is taken off before the position is read. Undoing the third of three steps leaves
    // position 2, where it began; redoing it starts from 2 and adds 1, since it is not pushed back
    // yet.
    if (back)
        h.done.pop_back();
    else
        h.undone.pop_back();
    // The position the replay reaches: back where the step began, or where it ended.
    bool unsaved = h.clean != h.position() + (back ? 0 : 1);
    // While this is set, recording() is false and forget() does nothing, so the replay's own
    // changes neither make a step nor erase the history that `h` refers to.
    replaying_ = true;
    if (back)
        s.entry->undo(unsaved);
    else
        s.entry->redo(unsaved);
    replaying_ = false;
    *name = s.name;
    // The step keeps its serial and bytes as it changes lists, so the object's byte count stays
    // right.
    if (back)
        h.undone.push_back(std::move(s));
    else
        h.done.push_back(std::move(s));
    return true;
}

t_object* zev_history::last_undoable() const {
    t_object* found = nullptr;
    std::uint64_t best = 0;
    // Serials are shared by all objects and start at 1, so the newest step of the session wins and
    // 0 means none found.
    for (const auto& [x, h] : objects_)
        if (!h.done.empty() && h.done.back().serial > best) {
            best = h.done.back().serial;
            found = x;
        }
    return found;
}

t_object* zev_history::last_redoable() const {
    // The step undone last is the earliest of those that wait to be redone.
    t_object* found = nullptr;
    // If steps 7 and 8 belong to two objects and 8 is undone before 7, then 7 is the lowest and is
    // redone first.
    std::uint64_t best = UINT64_MAX;
    for (const auto& [x, h] : objects_)
        if (!h.undone.empty() && h.undone.back().serial < best) {
            best = h.undone.back().serial;
            found = x;
        }
    return found;
}

const std::string* zev_history::undo_name(t_object* x) const {
    auto it = objects_.find(x);
    // The pointer leads into the stored step, so it holds only until that object's history next
    // changes.
    return it == objects_.end() || it->second.done.empty() ? nullptr : &it->second.done.back().name;
}

const std::string* zev_history::redo_name(t_object* x) const {
    auto it = objects_.find(x);
    return it == objects_.end() || it->second.undone.empty() ? nullptr : &it->second.undone.back().name;
}

void zev_history::set_limits(std::size_t steps, std::size_t bytes) {
    max_steps_ = std::max<std::size_t>(steps, 1);
    max_bytes_ = bytes;
    for (auto& [x, h] : objects_) keep_within(h);
}

std::size_t zev_history::undo_count(t_object* x) const {
    auto it = objects_.find(x);
    return it == objects_.end() ? 0 : it->second.done.size();
}

std::size_t zev_history::redo_count(t_object* x) const {
    auto it = objects_.find(x);
    return it == objects_.end() ? 0 : it->second.undone.size();
}

std::size_t zev_history::bytes(t_object* x) const {
    auto it = objects_.find(x);
    return it == objects_.end() ? 0 : it->second.bytes;
}

zev_history::open_entry* zev_history::open_of(t_object* x) {
    // The last index found is tried first; it may be stale, so both its range and its object are
    // checked.
    if (last_hit_ < open_entries_.size() && open_entries_[last_hit_].x == x) return &open_entries_[last_hit_];
    for (std::size_t i = 0; i < open_entries_.size(); ++i)
        if (open_entries_[i].x == x) {
            last_hit_ = i;
            return &open_entries_[i];
        }
    return nullptr;
}

void zev_history::mark(open_entry& o) {
    // Comparing with the last index is enough to avoid repeats while statements run in order.
    if (statement_ != no_statement && (o.during.empty() || o.during.back() != statement_)) o.during.push_back(statement_);
}

t_zev_undo_entry* zev_history::entry(t_object* x) {
    if (!recording()) return nullptr;
    open_entry* o = open_of(x);
    if (!o) return nullptr;
    // Asking for the entry counts as a change in the current statement, which name_for later uses.
    mark(*o);
    return o->entry.get();
}

bool zev_history::add(t_object* x, t_zev_undo_entry* e) {
    // The entry is taken over only when this returns true; otherwise the caller still owns it.
    if (!recording()) return false;
    open_entries_.push_back({x, std::unique_ptr<t_zev_undo_entry>(e), false, {}});
    last_hit_ = open_entries_.size() - 1;
    mark(open_entries_.back());
    return true;
}

void zev_history::forget(t_object* x) {
    if (replaying_) return;
    if (!objects_.empty()) objects_.erase(x);
    // Items named by the open entry may be about to go too.
    if (open_entry* o = open_of(x)) {
        // The entry is moved out so that it is destroyed after the list is whole again.
        std::unique_ptr<t_zev_undo_entry> gone = std::move(o->entry);
        open_entries_.erase(open_entries_.begin() + (o - open_entries_.data()));
        last_hit_ = 0;
    }
}

void zev_history::saved(t_object* x) {
    // Within a step the final position is not known yet, so commit settles it from the flag.
    if (open_entry* o = open_of(x)) {
        o->saved = true;
        return;
    }
    if (auto it = objects_.find(x); it != objects_.end()) it->second.clean = it->second.position();
}
