// check: reads FILE into the storage object of a patcher document, as opening the
// patcher and reading the file would, and reports per slot what did not fit:
//
//   slot 1 loud
//     orphan osc::freq -> osc::frequency   a value that no client took, with the
//                                          nearest client paths
//     missing osc::gain                    a client left without a value
//     mismatch lfo::rate: stored long, current float float
//
// A mismatch is a stored value whose length or atom types differ from the client's
// current value; a client whose current value is empty has nothing to compare with.
#include <unordered_map>

#include <zev/document.h>
#include <zev/patcher.h>
#include <zev/queue.h>

#include "session.h"
#include "suggest.h"
#include "tool.h"

namespace {

const char* kind_name(const t_atom& a) {
    switch (atom_gettype(&a)) {
        case ZEV_LONG: return "long";
        case ZEV_FLOAT: return "float";
        case ZEV_SYM: return "symbol";
        default: return "object";
    }
}

std::string kinds(atom_view v) {
    std::string text;
    for (long i = 0; i < v.ac; ++i) text.append(i ? " " : "").append(kind_name(v.av[i]));
    return text;
}

bool same_shape(atom_view a, atom_view b) {
    if (a.ac != b.ac) return false;
    for (long i = 0; i < a.ac; ++i)
        if (atom_gettype(&a.av[i]) != atom_gettype(&b.av[i])) return false;
    return true;
}

struct checker {
    checker(const preset_set& f, const preset_set& p) : file(f), patcher(p), clients(p.clients()), suggester(clients) {}

    const preset_set& file;     // what the file holds
    const preset_set& patcher;  // what the patcher's storage object took from it
    std::vector<t_symbol*> clients;
    path_suggester suggester;
    std::unordered_map<t_symbol*, std::string> suggestions;  // by orphan, once per file

    const std::string& suggest(t_symbol* orphan) {
        auto [it, fresh] = suggestions.try_emplace(orphan);
        if (fresh)
            for (t_symbol* s : suggester.nearest(orphan->s_name)) it->second += (it->second.empty() ? " -> " : " ") + path_text(s);
        return it->second;
    }

    void slot(t_zev_long n, std::vector<std::string>& lines) {
        for (t_symbol* c : file.clients())
            if (file.stored(c, n) && !patcher.stored(c, n)) lines.push_back("  orphan " + path_text(c) + suggest(c));
        for (t_symbol* c : clients) {
            std::optional<atom_view> v = patcher.stored(c, n);
            if (!v || v->ac == 0) {
                lines.push_back("  missing " + path_text(c));
                continue;
            }
            std::optional<atom_view> now = patcher.current(c);
            if (now && now->ac > 0 && !same_shape(*v, *now))
                lines.push_back("  mismatch " + path_text(c) + ": stored " + kinds(*v) + ", current " + kinds(*now));
        }
    }
};

// The storage object of the patcher that check reads into; none, with *why.
t_object* choose_storage(t_object* top, const std::string& wanted, std::string* why) {
    std::vector<t_object*> boxes = storage_boxes(top);
    std::string names;
    for (t_object* box : boxes) {
        std::string path = jbox_get_path(box);
        if (path == wanted) return box;
        names += (names.empty() ? "" : ", ") + path;
    }
    if (boxes.size() == 1 && wanted.empty()) return boxes.front();
    if (boxes.empty()) *why = "no storage object";
    else if (wanted.empty()) *why = "several storage objects (" + names + "): choose one with --storage";
    else *why = "no storage object " + wanted + " (there are " + names + ")";
    return nullptr;
}

// A patcher closed at the end of the run must not save anything.
void no_saving(t_object* top) {
    t_atom zero;
    atom_setlong(&zero, 0);
    for (t_object* box : storage_boxes(top)) typedmess(jbox_get_object(box), gensym("savemode"), 1, &zero);
}

}  // namespace

int tool_check(tool_run& run) {
    const std::string& patcher = run.options.operands[0];
    const std::string& file = run.options.operands[1];
    preset_file f;
    preset_set held;
    if (!tool_load(run, file, &f, &held)) return exit_error;
    t_document_patcher doc;
    std::string why;
    if (!session_read_document(patcher, &doc, &why) || !session_set_folders(patcher, "", &why)) {
        run.err << "vexiltool: " << why << '\n';
        return exit_error;
    }
    t_object* top = run.host.keep(document_load(doc));
    zev_run_until_idle();
    // What zev would print while it loads the document (a box of an unknown class).
    for (const std::string& line : run.host.take_console(nullptr)) run.err << "vexiltool: " << patcher << ": " << visible_text(line) << '\n';
    if (!top) return tool_fail(run, patcher, "could not make the patcher");
    no_saving(top);
    t_object* box = choose_storage(top, run.options.storage, &why);
    read_notes notes;  // the same as the first read's, passed on already
    if (!box) return tool_fail(run, patcher, why);
    if (!preset_read(run.host, box, file, &notes, &why)) return tool_fail(run, file, why);
    preset_set taken(box);
    checker c(held, taken);
    bool found = false;
    for (t_zev_long n : held.slots()) {
        std::vector<std::string> lines;
        c.slot(n, lines);
        if (lines.empty()) continue;
        found = true;
        run.out << slot_heading(held, n) << '\n';
        for (const std::string& line : lines) run.out << line << '\n';
    }
    run.out.flush();
    return found ? exit_found : 0;
}
