// The forms of the walk's steps and the tables of values their holes take.
#include "steps.h"

#include <array>
#include <span>

namespace {

using table = std::span<const char* const>;

// Slot numbers: the usual ones, the ends of the long range, floats beyond it, NaN (the
// walk sends the word NaN as a float), and words that are no number.
constexpr const char* slots[] = {"1", "2", "3", "0", "4", "5", "-1", "7", "2147483647", "3e9", "-3e9", "NaN",
                                 "2.5", "1e30", "x", "\"\"", "12", "-2147483648"};
constexpr const char* weights[] = {"0.5", "0", "1", "0.25", "-1", "2", "1e30", "NaN", "3e9", "x"};
// Client paths: clients of every kind, nodes, paths that lost their box or never had
// one, aliases, empty and odd words.
constexpr const char* clients[] = {
    "num", "lst", "sym", "amp::gain", "amp::mode", "sub", "sub::inner", "sub::deep::d", "sub::nested",
    "bp::bv", "synth.1::gain", "synth.2::gain", "panel::drive", "panel::tone", "new", "sub::new",
    "zz::gain", "zz::mode", "never", "\"\"", "\"a b\"", "al", "sub::deep", "panel", "synth", "3"};
constexpr const char* values[] = {"1", "0", "-1", "2.5", "1 2 3", "hello", "\"\"", "1e30", "3e9", "-3e9",
                                  "1 2 3 4 5 6", "x 1 y", "NaN", "2147483647", "\"a b\"", "0.001"};
constexpr const char* names[] = {"intro", "\"\"", "\"a b\"", "1", "=1.00", "al", "caf\xc3\xa9", "x"};
constexpr const char* files[] = {"p.json", "p.xml", "q.json", "q.xml", "gone.json", "never.xml", "\"\"",
                                 "sub/none.json", "p", "../p.json"};
constexpr const char* flags[] = {"1", "0", "2", "-1", "NaN"};
constexpr const char* storages[] = {"presets", "sub::nested"};
constexpr const char* modes[] = {"linear", "off", "thresh", "ithresh", "pow", "exp", "table", "7", "-1", "x"};
// Where boxes are made: beside the clients, in a sub-patcher, in a voice, below the
// autovexil, an attribute box at the address a deleted one may have left.
constexpr const char* spots[] = {"new vexil", "sub::new vexil", "synth.1::new vexil", "panel::new numbox",
                                 "zz attrbox @gain 9 @mode 9", "zz::gain vexil", "zz::mode vexil",
                                 "amp::gain vexil", "sub::ns vexilstorage ns @autorestore 0 @savemode 0",
                                 "panel::auto2 autovexil", "num vexil"};
constexpr const char* boxes[] = {"num", "lst", "amp", "amp::gain", "amp::mode", "sub", "sub::inner",
                                 "sub::nested", "bp", "synth", "panel::auto", "panel::drive", "new", "zz",
                                 "zz::gain", "presets", "sub::deep", "sub::ns"};
constexpr const char* renames[] = {"renamed", "num", "sub", "\"\"", "presets", "amp", "x::y", "new"};
constexpr const char* windows[] = {"clients", "storage"};
constexpr const char* columns[] = {"active", "priority", "interp", "interp_arg", "data", "1", "2", "0"};
constexpr const char* rows[] = {"num", "lst", "sub", "inner", "gain", "drive", "nested", "amp::gain", "x"};
constexpr const char* attributes[] = {"changemode", "outputmode", "greedy", "activewritemode", "flat",
                                      "autovexil_vis", "notifymode", "backupmode", "subscribemode", "changereset",
                                      "autowatch", "dirty", "parameter_enable", "savemode", "paraminitmode"};
constexpr const char* threads[] = {"main", "scheduler"};
constexpr const char* counts[] = {"1", "2", "3", "5", "8", "13", "21"};

struct t_hole {
    char name;
    table values;
};

constexpr std::array<t_hole, 22> holes = {{
    {'S', storages}, {'n', slots}, {'w', weights}, {'c', clients}, {'v', values}, {'N', names},
    {'f', files}, {'F', flags}, {'m', modes}, {'p', spots}, {'b', boxes}, {'r', renames},
    {'W', windows}, {'C', columns}, {'R', rows}, {'a', attributes}, {'t', threads}, {'k', counts},
    {'s', slots}, {'x', weights}, {'d', clients}, {'V', values},
}};

// The forms: a capital or small letter in braces is a hole ({n} a slot, {c} a client,
// see holes). "fail {k}" and "failfile {k}" are the walk's own: the next step runs with
// its kth allocation or file operation failing.
constexpr const char* forms[] = {
    "{S} store {n}",
    "{S} store {n} {N}",
    "{S} storenext",
    "{S} storeagain",
    "{S} store {c} {n}",
    "{S} recall {n}",
    "{S} recall {n} {s} {w}",
    "{S} recall {c} {n}",
    "{S} recallmulti {n} {w} {s} {x}",
    "{S} fade {n} {s} {w}",
    "{S} {n}",
    "{S} slotname {n} {N}",
    "{S} slotname {n}",
    "{S} lock {n} {F}",
    "{S} lockall {F}",
    "{S} delete {n}",
    "{S} clear",
    "{S} copy {n} {s}",
    "{S} copy {n}",
    "{S} copy {S} {n} {s}",
    "{S} insert {n}",
    "{S} remove {n}",
    "{S} renumber",
    "{S} setstoredvalue {c} {n} {v}",
    "{S} getstoredvalue {c} {n}",
    "{S} setall {c} {v}",
    "{S} getslotlist",
    "{S} getlockedslots",
    "{S} getslotname {n}",
    "{S} getslotnamelist {F}",
    "{S} getclientlist",
    "{S} getcurrent",
    "{S} getedited",
    "{S} dump",
    "{S} locate {c}",
    "{S} getinterp {c}",
    "{S} getpriority {c}",
    "{S} getactive {c}",
    "{S} getalias {c}",
    "{S} getsubscriptionlist",
    "{S} grab",
    "{S} purge",
    "{S} alias {c} {N}",
    "{S} resolvealias {N}",
    "{S} interp {c} {m} {v}",
    "{S} priority {c} {n}",
    "{S} active {c} {F}",
    "{S} subscribe {c}",
    "{S} unsubscribe {c}",
    "{S} {a} {F}",
    "{S} name {N}",
    "{S} {c} {v}",
    "{S} write {f}",
    "{S} writexml {f}",
    "{S} writejson {f}",
    "{S} writeagain",
    "{S} read {f}",
    "{S} readagain",
    "{S} clientwindow",
    "{S} storagewindow",
    "{S} client_close",
    "{S} storage_close",
    ":set {c} {v}",
    ":set {d} {V}",
    ":new {p}",
    ":delete {b}",
    ":rename {b} {r}",
    ":thread {t}",
    ":show {W} {S}",
    ":edit {W} {S} {R} {C} {F}",
    ":edit {W} {S} {R} {C} {v}",
    ":close {W} {S}",
    ":dialog {f}",
    ":dialog cancel",
    ":save {f}",
    ":load {f}",
    ":undo {S}",
    ":redo {S}",
    ":undo",
    ":redo",
    "fail {k}",
    "failfile {k}",
};
constexpr std::size_t form_count = sizeof forms / sizeof *forms;

const t_hole* hole_of(char name) {
    for (const t_hole& h : holes)
        if (h.name == name) return &h;
    return nullptr;
}

// The holes of a form, in order.
std::vector<const t_hole*> form_holes(std::string_view form) {
    std::vector<const t_hole*> out;
    for (std::size_t i = 0; i + 2 < form.size(); ++i)
        if (form[i] == '{' && form[i + 2] == '}') out.push_back(hole_of(form[i + 1]));
    return out;
}

// Matches text against a form from position f of the form and t of the text, filling
// choices; tries each value of a hole in turn.
bool form_match(std::string_view form, std::size_t f, std::string_view text, std::size_t t,
                std::vector<std::size_t>& choices) {
    if (f == form.size()) return t == text.size();
    if (f + 2 < form.size() && form[f] == '{' && form[f + 2] == '}') {
        const t_hole* h = hole_of(form[f + 1]);
        for (std::size_t v = 0; v < h->values.size(); ++v) {
            std::string_view value = h->values[v];
            if (text.substr(t, value.size()) != value) continue;
            choices.push_back(v);
            if (form_match(form, f + 3, text, t + value.size(), choices)) return true;
            choices.pop_back();
        }
        return false;
    }
    return t < text.size() && form[f] == text[t] && form_match(form, f + 1, text, t + 1, choices);
}

}  // namespace

std::vector<t_step> steps_decode(const std::uint8_t* data, std::size_t size, std::size_t max_steps) {
    std::vector<t_step> steps;
    std::size_t at = 0;
    while (at < size && steps.size() < max_steps) {
        t_step step;
        step.form = data[at++] % form_count;
        for (const t_hole* h : form_holes(forms[step.form]))
            step.choices.push_back(at < size ? data[at++] % h->values.size() : 0);
        steps.push_back(std::move(step));
    }
    return steps;
}

std::vector<std::uint8_t> steps_encode(const std::vector<t_step>& steps) {
    std::vector<std::uint8_t> out;
    for (const t_step& s : steps) {
        out.push_back(static_cast<std::uint8_t>(s.form));
        for (std::size_t c : s.choices) out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::string step_text(const t_step& step) {
    std::string_view form = forms[step.form];
    std::string out;
    std::size_t hole = 0;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (i + 2 < form.size() && form[i] == '{' && form[i + 2] == '}') {
            out += hole_of(form[i + 1])->values[step.choices[hole++]];
            i += 2;
        } else {
            out += form[i];
        }
    }
    return out;
}

step_kind step_kind_of(const t_step& step) {
    std::string_view form = forms[step.form];
    if (form.starts_with("failfile")) return step_kind::failfile;
    return form.starts_with("fail") ? step_kind::fail : step_kind::script;
}

std::string_view step_form(const t_step& step) { return forms[step.form]; }

std::string_view step_choice(const t_step& step, std::size_t i) {
    return form_holes(forms[step.form])[i]->values[step.choices[i]];
}

bool step_parse(std::string_view text, t_step* step) {
    for (std::size_t f = 0; f < form_count; ++f) {
        std::vector<std::size_t> choices;
        if (!form_match(forms[f], 0, text, 0, choices)) continue;
        step->form = f;
        step->choices = std::move(choices);
        return true;
    }
    return false;
}
