// What zev prints; see output.h.
#include "output.h"

#include <ostream>

#include <zev/patcher.h>
#include <zev/text.h>

#include "signals.h"

namespace {

// PREFIX, then the atoms after one space when there are any.
std::string with_atoms(std::string prefix, long ac, const t_atom* av) {
    if (ac > 0) prefix.append(" ").append(atoms_to_text(ac, av));
    return prefix;
}

int quiet_scopes = 0;

}  // namespace

std::string output_symbol_text(t_symbol* s) {
    t_atom a;
    atom_setsym(&a, s);
    return atom_to_text(&a);
}

output_quiet::output_quiet() { ++quiet_scopes; }
output_quiet::~output_quiet() { --quiet_scopes; }

std::string output_source_name(const t_object* o) {
    t_object* box = object_get_box(const_cast<t_object*>(o));
    if (box) return jbox_get_path(box);
    return object_classname(o)->s_name;
}

std::string output_source_text(const t_object* o) { return output_symbol_text(gensym(output_source_name(o).c_str())); }

std::string output_console_line(const t_console_line& line) {
    std::string text = line.kind == console_kind::error ? "error" : "post";
    if (line.source) text.append(" ").append(output_source_text(line.source));
    text += ":";
    if (!line.text.empty()) text.append(" ").append(line.text);
    return text;
}

std::string output_outlet_line(const t_outlet_message& message) {
    std::string text = output_source_text(message.owner) + ": " + output_symbol_text(message.sel);
    return with_atoms(std::move(text), static_cast<long>(message.atoms.size()), message.atoms.data());
}

std::string output_print_line(std::string_view path, long ac, const t_atom* av) {
    return with_atoms(std::string(path) + " =", ac, av);
}

void output_install(std::ostream& out) {
    // Each line is written whole, so that a bound on what is gathered cuts between lines;
    // a line that must stop prints nothing more.
    zev_set_console_sink([&out](const t_console_line& line) {
        if (zev_output_cut()) return;
        out << output_console_line(line) + '\n';
    });
    zev_set_outlet_sink([&out](const t_outlet_message& message) {
        if (!message.dumpout || quiet_scopes != 0 || zev_output_cut()) return;
        out << output_outlet_line(message) + '\n';
    });
}

void output_remove() {
    zev_set_console_sink(nullptr);
    zev_set_outlet_sink(nullptr);
}
