// The undo directives:
//
//   :undo [PATH]                  undoes the newest step of the storage object at PATH, or
//                                 without PATH the step done last, and prints
//                                 "PATH: undo NAME" (NAME the statements of the step)
//   :redo [PATH]                  the same forwards: "PATH: redo NAME"
//   :undolimit STEPS [MEGABYTES]  how many steps, and how much memory in them, each
//                                 storage object keeps; without words, prints them
#include <ostream>

#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/text.h>

#include "history/history.h"
#include "interpreter.h"
#include "output.h"
#include "session.h"

namespace {

std::string word_text(const script_statement& s, std::size_t word) { return atom_to_text(&s.words[word]); }

// The object a directive names at word 1, or the one chosen when there is no word.
t_object* subject(zev_interpreter& z, const script_statement& s, bool undo) {
    if (s.words.size() > 2) {
        z.problem(s.line, undo ? "usage: :undo [PATH]" : "usage: :redo [PATH]");
        return nullptr;
    }
    if (s.words.size() == 2) {
        t_object* box = z.resolve(s, 1, nullptr);
        if (!box) return nullptr;
        t_object* x = jbox_get_object(box);
        if (session_is_storage(x)) return x;
        z.problem(s.line, word_text(s, 1) + " is not a storage object");
        return nullptr;
    }
    zev_history& h = zev_history::get();
    t_object* x = undo ? h.last_undoable() : h.last_redoable();
    if (!x) z.problem(s.line, undo ? "nothing to undo" : "nothing to redo");
    return x;
}

void step_directive(zev_interpreter& z, const script_statement& s, bool undo) {
    t_object* x = subject(z, s, undo);
    if (!x) return;
    zev_history& h = zev_history::get();
    std::string name;
    h.step_pause();
    bool done = undo ? h.undo(x, &name) : h.redo(x, &name);
    h.step_resume();
    if (!done) {
        z.problem(s.line, output_source_name(x) + ": nothing to " + (undo ? "undo" : "redo"));
        return;
    }
    z.out() << output_source_text(x) << ": " << (undo ? "undo " : "redo ") << name << '\n';
}

void undo_directive(zev_interpreter& z, const script_statement& s) { step_directive(z, s, true); }
void redo_directive(zev_interpreter& z, const script_statement& s) { step_directive(z, s, false); }

void undolimit_directive(zev_interpreter& z, const script_statement& s) {
    zev_history& h = zev_history::get();
    const char* usage = "usage: :undolimit STEPS [MEGABYTES]";
    if (s.words.size() == 1) {
        z.out() << "undolimit = " << h.max_steps() << ' ' << (h.max_bytes() >> 20) << '\n';
        return;
    }
    if (s.words.size() > 3) {
        z.problem(s.line, usage);
        return;
    }
    for (std::size_t i = 1; i < s.words.size(); ++i)
        if (atom_gettype(&s.words[i]) != ZEV_LONG || atom_getlong(&s.words[i]) < 1) {
            z.problem(s.line, word_text(s, i) + " is not a count from 1 up; " + usage);
            return;
        }
    auto steps = static_cast<std::size_t>(atom_getlong(&s.words[1]));
    std::size_t bytes = s.words.size() == 3 ? static_cast<std::size_t>(atom_getlong(&s.words[2])) << 20 : h.max_bytes();
    h.set_limits(steps, bytes);
}

struct directive {
    const char* name;
    void (*run)(zev_interpreter&, const script_statement&);
};

const directive directives[] = {
    {":undo", undo_directive}, {":redo", redo_directive}, {":undolimit", undolimit_directive}};

}  // namespace

std::vector<std::string> directive_history_names() {
    std::vector<std::string> names;
    for (const directive& d : directives) names.emplace_back(d.name);
    return names;
}

bool directive_history_run(zev_interpreter& z, const script_statement& s) {
    t_symbol* name = atom_getsym(&s.words[0]);
    for (const directive& d : directives)
        if (name == gensym(d.name)) {
            d.run(z, s);
            return true;
        }
    return false;
}
