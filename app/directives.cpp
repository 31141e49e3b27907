// The zev directives: one table from name to handler. Each handler checks its own
// words and reports what is wrong with them; none stops the script.
//
//   :thread main|scheduler   the logical thread that delivers the following messages
//   :set PATH ATOMS...       a client's value (or an attribute) changed as a user would
//   :print PATH              prints "PATH = ATOMS"
//   :new PATH CLASS ARGS...  a box named by PATH's last component, in the patcher that
//                            the rest of PATH names
//   :delete PATH             deletes a box as a user would
//   :rename PATH NAME        changes a box's scripting name as a user would
//   :table NAME LONGS...     defines (or replaces) the named table of longs NAME
#include <cstring>
#include <ostream>
#include <charconv>

#include <zev/attr.h>
#include <zev/document.h>
#include <zev/patcher.h>
#include <zev/raii.h>
#include <zev/table.h>
#include <zev/text.h>

#include "interpreter.h"
#include "output.h"

namespace {

using directive_fn = void (*)(zev_interpreter&, const script_statement&);

std::string word_text(const script_statement& s, std::size_t word) { return atom_to_text(&s.words[word]); }

// The words of s from first on.
std::vector<t_atom> words_from(const script_statement& s, std::size_t first) {
    if (first >= s.words.size()) return {};
    return {s.words.begin() + static_cast<long>(first), s.words.end()};
}

bool want_words(zev_interpreter& z, const script_statement& s, std::size_t count, const char* usage) {
    if (s.words.size() >= count) return true;
    z.problem(s.line, std::string("usage: ") + usage);
    return false;
}

void thread_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 2 || atom_gettype(&s.words[1]) != ZEV_SYM) {
        z.problem(s.line, "usage: :thread main|scheduler");
        return;
    }
    t_symbol* which = atom_getsym(&s.words[1]);
    if (which == gensym("main")) z.set_thread(zev_thread::main);
    else if (which == gensym("scheduler")) z.set_thread(zev_thread::scheduler);
    else z.problem(s.line, "no thread " + word_text(s, 1) + "; use main or scheduler");
}

void set_directive(zev_interpreter& z, const script_statement& s) {
    if (!want_words(z, s, 2, ":set PATH ATOMS...")) return;
    t_symbol* attr = nullptr;
    t_object* box = z.resolve(s, 1, &attr);
    if (!box) return;
    std::vector<t_atom> value = words_from(s, 2);
    t_object* o = jbox_get_object(box);
    long ac = static_cast<long>(value.size());
    t_zev_err result = attr ? object_attr_setvalueof(o, attr, ac, value.data())
                            : object_setvalueof(o, ac, value.data());
    if (result != ZEV_ERR_NONE) z.problem(s.line, word_text(s, 1) + " takes no value");
}

void print_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 2) {
        z.problem(s.line, "usage: :print PATH");
        return;
    }
    t_symbol* attr = nullptr;
    t_object* box = z.resolve(s, 1, &attr);
    if (!box) return;
    t_object* o = jbox_get_object(box);
    long ac = 0;
    t_atom* av = nullptr;
    t_zev_err result = attr ? object_attr_getvalueof(o, attr, &ac, &av) : object_getvalueof(o, &ac, &av);
    zev::atoms value(ac, av);
    if (result != ZEV_ERR_NONE) {
        z.problem(s.line, word_text(s, 1) + " has no value");
        return;
    }
    z.out() << output_print_line(word_text(s, 1), value.size(), value.data()) << '\n';
}

// The sub-patcher index a path's last component stands for in its box: N-1 for a voice
// "NAME.N" of the container in box NAME, else 0.
long voice_index(std::string_view path, t_object* box) {
    std::size_t cut = path.rfind("::");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 2);
    std::string_view name = jbox_get_varname(box)->s_name;
    if (last == name || last.size() < name.size() + 2 || !last.starts_with(name) || last[name.size()] != '.')
        return 0;
    std::string_view digits = last.substr(name.size() + 1);
    long n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n > 0 ? n - 1 : 0;
}

// The patcher that a path up to its last "::" names: the top patcher for a plain name,
// the voice for a voice of a container.
t_object* parent_patcher(zev_interpreter& z, const script_statement& s, std::string_view path) {
    std::size_t cut = path.rfind("::");
    if (cut == std::string_view::npos) return z.top();
    std::string parent(path.substr(0, cut));
    t_object* box = jpatcher_resolvebox(z.top(), gensym(parent), nullptr);
    if (!box) {
        z.problem(s.line, "no box at " + parent);
        return nullptr;
    }
    long index = voice_index(parent, box);
    t_object* inner = object_subpatcher(jbox_get_object(box), &index, nullptr);
    if (!inner) z.problem(s.line, parent + " holds no patcher");
    return inner;
}

void new_directive(zev_interpreter& z, const script_statement& s) {
    if (!want_words(z, s, 3, ":new PATH CLASS ARGS...")) return;
    if (atom_gettype(&s.words[1]) != ZEV_SYM || atom_gettype(&s.words[2]) != ZEV_SYM) {
        z.problem(s.line, "usage: :new PATH CLASS ARGS...");
        return;
    }
    std::string_view path = atom_getsym(&s.words[1])->s_name;
    t_object* patcher = parent_patcher(z, s, path);
    if (!patcher) return;
    std::size_t cut = path.rfind("::");
    t_document_box box;
    box.varname = gensym(cut == std::string_view::npos ? path : path.substr(cut + 2));
    box.classname = atom_getsym(&s.words[2]);
    box.args = words_from(s, 3);
    std::string why;
    if (!document_newbox(patcher, box, &why)) z.problem(s.line, word_text(s, 2) + ": " + why);
}

void delete_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 2) {
        z.problem(s.line, "usage: :delete PATH");
        return;
    }
    if (t_object* box = z.resolve(s, 1, nullptr)) jbox_delete(box);
}

void rename_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 3 || atom_gettype(&s.words[2]) != ZEV_SYM) {
        z.problem(s.line, "usage: :rename PATH NAME");
        return;
    }
    t_object* box = z.resolve(s, 1, nullptr);
    if (!box) return;
    if (jbox_set_varname(box, atom_getsym(&s.words[2])) != ZEV_ERR_NONE)
        z.problem(s.line, "could not rename " + word_text(s, 1));
}

void table_directive(zev_interpreter& z, const script_statement& s) {
    const char* usage = "usage: :table NAME LONGS...";
    if (s.words.size() < 2 || atom_gettype(&s.words[1]) != ZEV_SYM) {
        z.problem(s.line, usage);
        return;
    }
    std::vector<t_zev_long> values;
    for (std::size_t i = 2; i < s.words.size(); ++i) {
        if (atom_gettype(&s.words[i]) != ZEV_LONG) {
            z.problem(s.line, word_text(s, i) + " is not a long; " + usage);
            return;
        }
        values.push_back(atom_getlong(&s.words[i]));
    }
    table_set(atom_getsym(&s.words[1]), std::move(values));
}

void quit_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 1) z.problem(s.line, "usage: :quit");
    else if (!z.quit()) z.problem(s.line, ":quit ends a script or the prompt, not this run");
}

struct directive {
    const char* name;
    directive_fn run;
};

const directive directives[] = {
    {":thread", thread_directive}, {":set", set_directive},       {":print", print_directive},
    {":new", new_directive},       {":delete", delete_directive}, {":rename", rename_directive},
    {":table", table_directive},   {":quit", quit_directive},
};

}  // namespace

std::vector<std::string> directive_names() {
    std::vector<std::string> names;
    for (const directive& d : directives) names.emplace_back(d.name);
    for (const auto& more : {directive_files_names(), directive_windows_names(), directive_history_names(),
                             directive_fade_names()})
        names.insert(names.end(), more.begin(), more.end());
    return names;
}

bool directive_run(zev_interpreter& z, const script_statement& s) {
    const char* name = atom_getsym(&s.words[0])->s_name;
    for (const directive& d : directives) {
        if (std::strcmp(d.name, name) != 0) continue;
        d.run(z, s);
        return true;
    }
    return directive_files_run(z, s) || directive_windows_run(z, s) || directive_history_run(z, s) ||
           directive_fade_run(z, s);
}
