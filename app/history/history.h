// The session's undo history: per storage object, the steps that changed its preset set.
//
// A step is one user action: one script line with all its statements (a page request
// and a network message are script lines too). While a step is open, the objects hand
// it entries of their own (zev/undo.h) that hold what the step replaced; when it closes,
// each object's entry that changed something becomes that object's newest step, named
// after the statements that addressed it, and the steps it could redo are dropped. Undo
// replays the newest step backwards and keeps it for redo. Each object keeps at most
// `max_steps` steps and `max_bytes` of memory in them; the oldest go first, but the
// newest always stays, however large, so that it can be undone once. An object that
// changes outside a step, or whose entry could not be recorded whole, loses its history.
//
// The history knows whether each object's set is back to what it last read or wrote,
// and says so with the undo (the object's `unsaved`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <zev/undo.h>

struct script_statement;

class zev_history {
public:
    static constexpr std::size_t default_steps = 1000;
    static constexpr std::size_t default_bytes = 256u << 20;

    // The one history of the process; listening from install until remove.
    static zev_history& get();
    void install();
    void remove();

    // A step opens before a line's statements and closes after the host ran them.
    void step_begin(const std::vector<script_statement>& statements, t_object* top);
    void step_end();
    // An undo within a line: the statements before it are a step of their own, and those
    // after it another.
    void step_pause() { step_end(); }
    // The statement of the open step being run (its index), or none while the host runs
    // after them: a step is named after the statements during which it changed.
    static constexpr std::size_t no_statement = SIZE_MAX;
    void at_statement(std::size_t index) { statement_ = index; }
    void step_resume() { open_ = installed_; }

    // The step undone or redone (its name in *name); false when x has none.
    bool undo(t_object* x, std::string* name);
    bool redo(t_object* x, std::string* name);
    // The object whose step is the last done (undo) or the last undone (redo); none.
    t_object* last_undoable() const;
    t_object* last_redoable() const;
    // The name of the step an undo or a redo of x would take; none when there is none.
    const std::string* undo_name(t_object* x) const;
    const std::string* redo_name(t_object* x) const;

    void set_limits(std::size_t steps, std::size_t bytes);
    std::size_t max_steps() const { return max_steps_; }
    std::size_t max_bytes() const { return max_bytes_; }
    // What x's history holds: steps to undo, to redo, and their bytes.
    std::size_t undo_count(t_object* x) const;
    std::size_t redo_count(t_object* x) const;
    std::size_t bytes(t_object* x) const;

    // The listener's side (zev/undo.h).
    bool recording() const { return open_ && !replaying_; }
    t_zev_undo_entry* entry(t_object* x);
    bool add(t_object* x, t_zev_undo_entry* e);
    void forget(t_object* x);
    void saved(t_object* x);

private:
    struct step {
        std::unique_ptr<t_zev_undo_entry> entry;
        std::string name;  // the statements, as a script writes them
        std::uint64_t serial = 0;
        std::size_t bytes = 0;
    };
    struct object_history {
        std::deque<step> done;    // oldest first
        std::vector<step> undone; // the next redo last
        std::size_t bytes = 0;
        std::int64_t dropped = 0; // steps dropped from the front
        std::int64_t clean = -1;  // the position whose set was last read or written; -1 none
        std::int64_t position() const { return dropped + static_cast<std::int64_t>(done.size()); }
    };
    struct open_entry {
        t_object* x;
        std::unique_ptr<t_zev_undo_entry> entry;
        bool saved = false;
        std::vector<std::size_t> during;  // the statements it changed in, ascending
    };
    struct statement {
        t_object* target;   // the object it addresses by path, or none
        std::string words;  // as written
        std::string after;  // the words after its path (all of them for a directive)
    };

    void commit(open_entry& o);
    bool replay(t_object* x, bool back, std::string* name);
    void keep_within(object_history& h);
    std::string name_for(const open_entry& o) const;
    void mark(open_entry& o);
    open_entry* open_of(t_object* x);

    std::unordered_map<t_object*, object_history> objects_;
    std::vector<open_entry> open_entries_;
    std::vector<statement> statements_;  // those of the open step
    std::size_t statement_ = no_statement;
    std::size_t last_hit_ = 0;
    std::uint64_t serial_ = 0;
    std::size_t max_steps_ = default_steps;
    std::size_t max_bytes_ = default_bytes;
    bool open_ = false;
    bool replaying_ = false;
    bool installed_ = false;
};
