// The zev script interpreter: lines, messages and the thread they come from.
#include "interpreter.h"

#include "history/history.h"

#include <iostream>

#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/text.h>

#include "output.h"
#include "signals.h"

namespace {

std::string word_text(const script_statement& s, std::size_t word) {
    return atom_to_text(&s.words[word]);
}

// A number as selector sends int or float, and a list when more atoms follow.
t_symbol* number_selector(const script_statement& s) {
    if (s.words.size() > 2) return gensym("list");
    return gensym(atom_gettype(&s.words[1]) == ZEV_FLOAT ? "float" : "int");
}

// A selector in double quotes always, escaped as the atom text form escapes it.
std::string quoted(t_symbol* sel) {
    std::string text = output_symbol_text(sel);
    return text.starts_with('"') ? text : '"' + text + '"';
}

// Delivers from the chosen logical thread and comes back to main, where the host runs.
class thread_scope {
public:
    explicit thread_scope(zev_thread t) { zev_thread_set(t); }
    // This goes back to main, not to the thread set before, so scopes must not be nested.
    ~thread_scope() { zev_thread_set(zev_thread::main); }
    // A copy would switch back to main when it died, while the first scope was still delivering.
    thread_scope(const thread_scope&) = delete;
    thread_scope& operator=(const thread_scope&) = delete;
};

}  // namespace

void zev_interpreter::problem(long line, const std::string& what) {
    // Output printed so far is flushed first, so that on a shared terminal the problem appears
    // after it.
    out_.flush();
    err_ << "zev: " << line << ": " << what << '\n';
    err_.flush();
}

void zev_interpreter::fail(long line, const std::string& what) {
    // Nothing resets this, so one failure marks the whole run even if later statements succeed.
    failed_ = true;
    problem(line, what);
}

t_object* zev_interpreter::resolve(const script_statement& s, std::size_t word, t_symbol** attr) {
    if (word >= s.words.size()) {
        problem(s.line, "a path is missing");
        return nullptr;
    }
    if (atom_gettype(&s.words[word]) != ZEV_SYM) {
        problem(s.line, word_text(s, word) + " is not a path");
        return nullptr;
    }
    t_symbol* path = atom_getsym(&s.words[word]);
    t_symbol* attribute = nullptr;
    t_object* box = jpatcher_resolvebox(top_, path, &attribute);
    if (!box) {
        problem(s.line, "no box at " + word_text(s, word));
        return nullptr;
    }
    if (attr) *attr = attribute;
    else if (attribute) {
        problem(s.line, word_text(s, word) + " names an attribute, not a box");
        return nullptr;
    }
    return box;
}

void zev_interpreter::send_message(const script_statement& s) {
    t_object* box = resolve(s, 0, nullptr);
    if (!box) return;
    if (s.words.size() < 2) {
        problem(s.line, "no message for " + word_text(s, 0));
        return;
    }
    t_object* o = jbox_get_object(box);
    const t_atom& first = s.words[1];
    bool number = atom_gettype(&first) == ZEV_LONG || atom_gettype(&first) == ZEV_FLOAT;
    t_symbol* sel = number ? number_selector(s) : atom_getsym(&first);
    std::vector<t_atom> atoms(s.words.begin() + (number ? 1 : 2), s.words.end());
    t_zev_err result;
    {
        thread_scope scope(thread_);
        result = typedmess(o, sel, static_cast<long>(atoms.size()), atoms.data());
    }
    // Nothing answered, or the catch-all refused it; an object its own message freed
    // took the message.
    if (result != ZEV_ERR_NONE && object_valid(o))
        problem(s.line, word_text(s, 0) + " does not understand " + quoted(sel));
}

void zev_interpreter::run_statement(const script_statement& s) {
    if (!script_is_directive(s)) {
        send_message(s);
        return;
    }
    if (!directive_run(*this, s)) problem(s.line, "unknown directive " + word_text(s, 0));
}

void zev_interpreter::run_line(std::string_view text, long line) {
    std::vector<script_statement> statements;
    std::string error;
    if (!script_parse_line(text, line, &statements, &error)) {
        problem(line, error);
        return;
    }
    run_statements(statements);
}

void zev_interpreter::run_statements(const std::vector<script_statement>& statements) {
    // The line is one step of the undo history, with what the host does after it.
    zev_history& history = zev_history::get();
    history.step_begin(statements, top_);
    {
        zev_line_scope running;
        for (std::size_t i = 0; i < statements.size() && !quitting_; ++i) {
            if (zev_stop_pending()) break;
            history.at_statement(i);
            run_statement(statements[i]);
        }
        history.at_statement(zev_history::no_statement);
        zev_run_until_idle();
    }
    history.step_end();
    out_.flush();
}

void zev_interpreter::run(std::istream& in, bool interactive) {
    std::string text;
    long line = 0;
    stopped_ = false;
    while (!quitting_) {
        if (interactive) out_ << "zev> " << std::flush;
        if (!std::getline(in, text)) break;
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Editors that save UTF-8 with a byte order mark put it before the first word.
        if (line == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        run_line(text, line);
        if (const char* why = zev_stop_pending()) {
            problem(line, why);
            stopped_ = true;
            break;
        }
    }
    if (interactive) out_ << '\n';
}
