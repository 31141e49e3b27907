// The zev directives for a storage object's windows: printing what a window shows,
// editing a cell and closing a window, all as a user at the screen would.
//
//   :show clients|storage PATH                       prints the open window as a table
//   :edit clients|storage PATH ROW COLUMN ATOMS...   edits one cell
//   :close clients|storage PATH                      closes with the window's close box
//
// A window is found through the storage object's own answers: "clientwindow_get" or
// "storagewindow_get" gives the window's shell, whose "getviewer" gives the view box.
// ROW is the text of the row's name cell; COLUMN is a column's name ("priority", "5").
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <zev/attr.h>
#include <zev/dataview.h>
#include <zev/patcher.h>
#include <zev/text.h>

#include "interpreter.h"
#include "window_table.h"

namespace {

// The view box of an open window of the storage object named by words 1 and 2.
t_object* window_view(zev_interpreter& z, const script_statement& s, const char* usage) {
    if (s.words.size() < 3 || atom_gettype(&s.words[1]) != ZEV_SYM) {
        z.problem(s.line, std::string("usage: ") + usage);
        return nullptr;
    }
    t_symbol* kind = atom_getsym(&s.words[1]);
    if (kind != gensym("clients") && kind != gensym("storage")) {
        z.problem(s.line, "no window " + atom_to_text(&s.words[1]) + "; use clients or storage");
        return nullptr;
    }
    t_object* box = z.resolve(s, 2, nullptr);
    if (!box) return nullptr;
    std::string why;
    t_object* view = window_table_view(jbox_get_object(box),
                                       kind == gensym("clients") ? window_kind::clients : window_kind::storage, &why);
    if (!view) z.problem(s.line, atom_to_text(&s.words[2]) + " " + why);
    return view;
}

t_object* view_window(t_object* view) { return window_table_window(view); }

// A word as the text it stands for: a symbol's own text, else its atom text.
std::string word_plain(const t_atom& a) {
    return atom_gettype(&a) == ZEV_SYM ? atom_getsym(&a)->s_name : atom_to_text(&a);
}

std::string padded(std::string text, std::size_t width, char fill = ' ') {
    if (text.size() < width) text.append(width - text.size(), fill);
    return text;
}

std::string trimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string tint_mark(double strength) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "=%.2f", strength);
    return buf;
}

// The title, the labels, a rule under them (a tinted column's part of the rule is "="
// with its strength), then one line per row.
void table_print(std::ostream& out, t_object* view, const t_dataview_table& t) {
    std::vector<std::vector<std::string>> rows;
    for (const t_dataview_row& r : t.rows) {
        std::vector<std::string> line;
        for (const t_dataview_cell& c : r.cells) line.push_back(window_cell_shown(c));
        rows.push_back(std::move(line));
    }
    std::vector<double> tint = window_tint_strengths(view, t);
    std::vector<std::size_t> width(t.columns.size(), 1);
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        width[c] = std::max(width[c], std::strlen(t.columns[c].label->s_name));
        if (tint[c] > 0) width[c] = std::max(width[c], tint_mark(tint[c]).size());
        for (const auto& line : rows) width[c] = std::max(width[c], line[c].size());
    }
    std::string labels, rule;
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        labels += (c ? " | " : "") + padded(t.columns[c].label->s_name, width[c]);
        rule += (c ? "-+-" : "") + (tint[c] > 0 ? padded(tint_mark(tint[c]), width[c], '=') : std::string(width[c], '-'));
    }
    out << t.title << '\n' << trimmed(labels) << '\n' << rule << '\n';
    for (const auto& line : rows) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) text += (c ? " | " : "") + padded(line[c], width[c]);
        out << trimmed(text) << '\n';
    }
}

void show_directive(zev_interpreter& z, const script_statement& s) {
    const char* usage = ":show clients|storage PATH";
    if (s.words.size() != 3) {
        z.problem(s.line, std::string("usage: ") + usage);
        return;
    }
    t_object* view = window_view(z, s, usage);
    if (!view) return;
    t_dataview_table t;
    if (window_render(view_window(view), &t) != ZEV_ERR_NONE) {
        z.problem(s.line, "the window of " + atom_to_text(&s.words[2]) + " shows no table");
        return;
    }
    table_print(z.out(), view, t);
}

// The listed row whose name cell reads name, or none.
t_zev_rowref row_named(t_object* view, const std::string& name) {
    t_dataview_table t;
    if (window_render(view_window(view), &t) != ZEV_ERR_NONE) return nullptr;
    auto col = std::find_if(t.columns.begin(), t.columns.end(),
                            [](const t_dataview_column& c) { return c.name == gensym("name"); });
    if (col == t.columns.end()) return nullptr;
    auto index = static_cast<std::size_t>(col - t.columns.begin());
    for (const t_dataview_row& r : t.rows)
        if (r.cells[index].text == name) return r.row;
    return nullptr;
}

void edit_directive(zev_interpreter& z, const script_statement& s) {
    const char* usage = ":edit clients|storage PATH ROW COLUMN ATOMS...";
    if (s.words.size() < 5) {
        z.problem(s.line, std::string("usage: ") + usage);
        return;
    }
    t_object* view = window_view(z, s, usage);
    if (!view) return;
    std::string row = word_plain(s.words[3]), column = word_plain(s.words[4]);
    t_zev_rowref rr = row_named(view, row);
    if (!rr) {
        z.problem(s.line, "no row " + row + " in the window");
        return;
    }
    std::vector<t_atom> atoms(s.words.begin() + 5, s.words.end());
    if (jdataview_edit_cell(jdataview_getforclient(view), gensym(column), rr, static_cast<long>(atoms.size()),
                            atoms.data()) != ZEV_ERR_NONE)
        z.problem(s.line, "cannot edit " + column + " of " + row);
}

void close_directive(zev_interpreter& z, const script_statement& s) {
    const char* usage = ":close clients|storage PATH";
    if (s.words.size() != 3) {
        z.problem(s.line, std::string("usage: ") + usage);
        return;
    }
    if (t_object* view = window_view(z, s, usage)) window_user_close(view_window(view));
}

}  // namespace

namespace {

struct entry {
    const char* name;
    void (*run)(zev_interpreter&, const script_statement&);
};
const entry entries[] = {{":show", show_directive}, {":edit", edit_directive}, {":close", close_directive}};

}  // namespace

std::vector<std::string> directive_windows_names() {
    std::vector<std::string> names;
    for (const entry& e : entries) names.emplace_back(e.name);
    return names;
}

bool directive_windows_run(zev_interpreter& z, const script_statement& s) {
    const char* name = atom_getsym(&s.words[0])->s_name;
    for (const entry& e : entries) {
        if (std::strcmp(e.name, name) != 0) continue;
        e.run(z, s);
        return true;
    }
    return false;
}
