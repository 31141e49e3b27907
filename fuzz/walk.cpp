#include "walk.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <set>
#include <unordered_set>

#include <zev/document.h>
#include <zev/fault.h>
#include <zev/file.h>
#include <zev/host.h>
#include <zev/patcher.h>
#include <zev/queue.h>
#include <zev/sysmem.h>
#include <zev/text.h>

#include "frame/check.h"
#include "history/history.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "model.h"
#include "presets/presets.h"

namespace {

// Clients of every kind around two storage objects: vexils holding a number, a list
// and a symbol, attribute clients on one box, a sub-patcher two levels deep with a
// storage object of its own, a bpatcher, a voice container and an autovexil.
constexpr const char* document_text = R"({"patcher": {"name": "walk", "boxes": [
    {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]},
    {"class": "vexil", "varname": "num", "value": [1]},
    {"class": "vexil", "varname": "lst", "value": [1, 2.5, "x", 4]},
    {"class": "vexil", "varname": "sym", "value": ["hello"]},
    {"class": "attrbox", "varname": "amp", "args": ["@gain", 0.5, "@mode", 2]},
    {"class": "vexil", "varname": "amp::gain"},
    {"class": "vexil", "varname": "amp::mode"},
    {"class": "patcher", "varname": "sub", "patcher": {"boxes": [
        {"class": "vexilstorage", "varname": "nested", "args": ["nested", "@autorestore", 0, "@savemode", 0]},
        {"class": "vexil", "varname": "inner", "value": [3]},
        {"class": "patcher", "varname": "deep", "patcher": {"boxes": [
            {"class": "vexil", "varname": "d", "value": [7]}]}}]}},
    {"class": "bpatcher", "varname": "bp", "patcher": {"boxes": [
        {"class": "vexil", "varname": "bv", "value": [0]}]}},
    {"class": "swarm~", "varname": "synth", "voices": 2, "patcher": {"title": "voice.zvt", "boxes": [
        {"class": "vexil", "varname": "gain", "value": [0.5]}]}},
    {"class": "patcher", "varname": "panel", "patcher": {"boxes": [
        {"class": "autovexil", "varname": "auto"},
        {"class": "numbox", "varname": "drive", "value": [3]},
        {"class": "numbox", "varname": "tone", "value": [4]}]}}]}})";

struct t_walk {
    std::filesystem::path folder;  // the default folder is folder/files
    std::filesystem::path home;    // the working folder outside a walk
    t_document_patcher document;
    std::vector<std::string> dump;  // dump outlet lines of the object asked
    t_object* asked = nullptr;
};

t_walk& walk() {
    static t_walk* w = [] {
        auto* w = new t_walk;
        kit_register();
        vexilstorage_register();
        char name[] = "/tmp/zev-walk-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        w->folder = name;
        w->home = std::filesystem::current_path();
        std::string why;
        if (!document_parse(document_text, &w->document, &why)) {
            std::fprintf(stderr, "walk document: %s\n", why.c_str());
            std::abort();
        }
        std::atexit([] { std::filesystem::remove_all(walk().folder); });
        return w;
    }();
    return *w;
}

void host_fresh(t_walk& w, bool print) {
    zev_reset();
    std::error_code ec;
    std::filesystem::remove_all(w.folder, ec);
    std::filesystem::create_directories(w.folder / "files", ec);
    path_setdefault(zev_folder_path((w.folder / "files").c_str()));
    // A directive's relative pathname is taken from the working folder: without this,
    // `:save ../p.json` would write beside the checkout, where parallel runs share it.
    // The fuzzer's own relative paths (corpus, artifacts) need the old one back after.
    std::filesystem::current_path(w.folder / "files", ec);
    if (ec) std::abort();
    zev_set_console_sink([print](const t_console_line& l) {
        if (print) std::printf("%s: %s\n", l.kind == console_kind::error ? "error" : "post", l.text.c_str());
    });
    zev_set_outlet_sink([&w, print](const t_outlet_message& m) {
        if (!m.dumpout) return;
        std::string line = m.sel->s_name;
        if (!m.atoms.empty()) line += " " + atoms_to_text(static_cast<long>(m.atoms.size()), m.atoms.data());
        if (m.owner == w.asked) w.dump.push_back(line);
        else if (print) std::printf("  -> %s\n", line.c_str());
    });
}

t_vexilstorage* storage_at(t_object* top, const char* path) {
    t_object* box = jpatcher_resolvebox(top, gensym(path), nullptr);
    t_object* o = box ? jbox_get_object(box) : nullptr;
    return object_classname(o) == gensym("vexilstorage") ? static_cast<t_vexilstorage*>(o) : nullptr;
}

[[noreturn]] void finding(const std::vector<t_step>& steps, std::size_t upto, const std::string& what) {
    std::error_code ec;
    std::filesystem::current_path(walk().home, ec);
    std::fprintf(stderr, "walk: %s\nwalk: after these steps:\n", what.c_str());
    for (std::size_t i = 0; i <= upto && i < steps.size(); ++i) std::fprintf(stderr, "%s\n", step_text(steps[i]).c_str());
    std::abort();
}

std::vector<std::string> ask(t_walk& w, t_vexilstorage* x, const std::string& text) {
    w.asked = x;
    w.dump.clear();
    std::vector<t_atom> av = step_atoms(text);
    typedmess(x, atom_getsym(&av[0]), static_cast<long>(av.size()) - 1, av.data() + 1);
    w.asked = nullptr;
    return std::move(w.dump);
}

// The rest of a reply line after its first word.
std::string rest(const std::string& line) {
    std::size_t space = line.find(' ');
    return space == std::string::npos ? "" : line.substr(space + 1);
}

// Whether a client takes a recalled value as it is: not an attribute client (it
// converts), not a storage object, and not below a storage object other than x, which
// recalls the clients it holds in turn.
bool plain_client(const t_vexilstorage* x, const t_vexilitem* item) {
    if (item->attribute) return false;
    t_symbol* storage = gensym("vexilstorage");
    if (object_classname(jbox_get_object(item->client)) == storage) return false;
    for (t_object* p = jbox_get_patcher(item->client); p && p != x->patcher; p = jpatcher_get_parentpatcher(p))
        if (!jpatcher_get_boxes_of_class(p, storage).empty()) return false;
    return true;
}

// Whether messages can name the item by its path: a client whose registration failed is
// not in the path table, and the model leaves it out.
bool named(const t_vexilstorage* x, const t_vexilitem* item) {
    auto it = x->pathtable.find(item->path);
    return it != x->pathtable.end() && it->second == item;
}

t_state state_of(t_walk& w, t_vexilstorage* x) {
    t_state s;
    for (const std::string& line : ask(w, x, "getclientlist"))
        if (line != "clientlist done") s.clients.push_back(rest(line));
    for (const std::string& line : ask(w, x, "dump")) {
        std::vector<t_atom> av;
        text_to_atoms(line, av);
        if (av.empty() || line == "dump done") continue;
        s.live[atom_getsym(&av[0])->s_name] = atoms_to_text(static_cast<long>(av.size()) - 1, av.data() + 1);
    }
    // What a store takes, and which clients take a recalled value as it is, no message
    // answers: they are read from the items.
    std::set<std::string> unnamed;
    items_walk(x->clienttree.get(), [&](t_vexilitem* item) {
        if (item->is_node() || !item->has_client() || !item->path) return;
        s.cached[item->path->s_name] = atoms_to_text(item->value.size(), item->value.data());
        if (plain_client(x, item)) s.plain.insert(item->path->s_name);
        if (!named(x, item)) unnamed.insert(item->path->s_name);
    });
    std::erase_if(s.clients, [&](const std::string& c) { return unnamed.count(c) > 0; });
    s.watching = x->autowatch != 0;
    for (const std::string& line : ask(w, x, "getslotlist")) {
        std::vector<t_atom> av;
        text_to_atoms(line, av);
        for (std::size_t i = 1; i < av.size(); ++i) s.used[static_cast<long>(atom_getlong(&av[i]))];
    }
    for (const std::string& line : ask(w, x, "getlockedslots")) {
        std::vector<t_atom> av;
        text_to_atoms(line, av);
        for (std::size_t i = 1; i < av.size(); ++i) s.used[static_cast<long>(atom_getlong(&av[i]))].locked = true;
    }
    for (long n : probe_slots()) {
        for (const std::string& line : ask(w, x, "getslotname " + std::to_string(n))) {
            std::vector<t_atom> av;
            text_to_atoms(line, av);
            if (av.size() < 3) continue;
            std::string word = atom_getsym(&av[2])->s_name;
            if (word == "<(unnamed)>" || word == "(undefined)") continue;
            if (!s.used.count(n) && word.size() >= 2) word = word.substr(1, word.size() - 2);
            s.names[n] = word;
        }
        for (const std::string& c : s.clients) {
            std::vector<std::string> reply = ask(w, x, "getstoredvalue \"" + c + "\" " + std::to_string(n));
            if (!reply.empty()) s.values[n][c] = rest(reply[0]);
        }
    }
    zev_run_until_idle();
    return s;
}

void checks(const std::vector<t_step>& steps, std::size_t i, t_object* top) {
    for (t_vexilstorage* x : storages_below(top))
        if (std::string fault = vexilstorage_check(x); !fault.empty())
            finding(steps, i, std::string(x->name ? x->name->s_name : "?") + ": " + fault);
    if (std::string fault = zev_check(); !fault.empty()) finding(steps, i, "host: " + fault);
}

// Sends a message line with the word NaN as a float, from the walk's thread.
void deliver(t_object* top, const std::string& text, zev_thread thread) {
    std::vector<t_atom> av = step_atoms(text);
    if (av.size() < 2 || atom_gettype(&av[0]) != ZEV_SYM) return;
    t_object* box = jpatcher_resolvebox(top, atom_getsym(&av[0]), nullptr);
    if (!box) return;
    t_symbol* sel = atom_gettype(&av[1]) == ZEV_SYM ? atom_getsym(&av[1]) : nullptr;
    if (!sel) sel = gensym(av.size() > 2 ? "list" : atom_gettype(&av[1]) == ZEV_FLOAT ? "float" : "int");
    std::size_t first = atom_gettype(&av[1]) == ZEV_SYM ? 2 : 1;
    zev_thread_set(thread);
    typedmess(jbox_get_object(box), sel, static_cast<long>(av.size() - first), av.data() + first);
    zev_thread_set(zev_thread::main);
    zev_run_until_idle();
}

// Whether the model can describe the store as the object holds it: it knows one record
// per slot (a second one answers only once a deletion uncovers it), a client by its name
// (two autovexils of one patcher expose the same boxes under the same paths, and names
// and files reach only one of each pair), and the slots it holds (a record or a name
// beyond them, which an insert pushes there or a far store puts there, is unseen until
// a remove or renumber brings it back).
bool describable(t_vexilstorage* x) {
    std::unordered_set<t_symbol*> paths;
    bool ok = true;
    items_walk(x->clienttree.get(), [&](t_vexilitem* item) {
        if (!item->is_node() && item->path && !paths.insert(item->path).second) ok = false;
        if (!item->slotrecords) return;
        // Records of a client no message can name still go into files.
        if (item->slotrecords->count > 0 && item->has_client() && item->path && !named(x, item)) ok = false;
        if (item->slotrecords->seconds > 0) ok = false;
        for (const t_vexilslot* r : *item->slotrecords)
            if (!held_slot(r->slot)) ok = false;
    });
    for (const t_slotname& name : x->slotnames)
        if (!held_slot(name.slot)) ok = false;
    return ok;
}

// getslotnamelist without a flag answers one line for every slot up to the largest one
// the table holds, as it is defined to: after a store far up that is billions of lines,
// so the walk leaves it out while the table is long.
bool answers_every_slot(t_object* top, const t_step& step) {
    if (step_form(step) != "{S} getslotnamelist {F}") return false;
    t_vexilstorage* x = storage_at(top, std::string(step_choice(step, 0)).c_str());
    std::vector<t_atom> flag = step_atoms(step_choice(step, 1));
    bool every = flag.empty() || atom_getlong(&flag[0]) == 0;
    return x && every && x->usedslots.length() > 65536;
}

// The set of presets after each step its history holds, to see that an undo or a redo
// gives back exactly the set of the step before or after. Only the set is compared:
// undo does not bring back clients' values, boxes or the windows, and a value is
// compared only for a client both states ask about.
struct t_undo_reference {
    std::vector<t_state> states;
    std::size_t at = 0;
    t_vexilstorage* of = nullptr;
    std::size_t undoable = 0, redoable = 0;

    static std::string differs(const t_state& a, const t_state& b) {
        auto locked = [](const t_state& s) {
            std::map<long, bool> m;
            for (const auto& [n, slot] : s.used) m[n] = slot.locked;
            return m;
        };
        if (locked(a) != locked(b)) return "the used or locked slots";
        if (a.names != b.names) return "the slot names";
        std::set<std::string> both;
        for (const std::string& c : a.clients)
            if (std::find(b.clients.begin(), b.clients.end(), c) != b.clients.end()) both.insert(c);
        for (long n : probe_slots())
            for (const std::string& c : both) {
                auto value = [&](const t_state& s) {
                    auto slot = s.values.find(n);
                    if (slot == s.values.end()) return std::string("(none)");
                    auto v = slot->second.find(c);
                    return v == slot->second.end() ? std::string("(none)") : v->second;
                };
                if (value(a) != value(b)) return "the value of " + c + " in slot " + std::to_string(n);
            }
        return "";
    }
    void begin(t_vexilstorage* x) {
        zev_history& h = zev_history::get();
        if (x != of) states.clear();
        of = x;
        undoable = x ? h.undo_count(x) : 0;
        redoable = x ? h.redo_count(x) : 0;
    }
    // After a step: "" or what an undo or a redo got wrong.
    std::string after(t_walk& w, t_vexilstorage* x, bool undo, bool redo) {
        if (!x || x != of) {
            states.clear();
            return "";
        }
        zev_history& h = zev_history::get();
        std::size_t u = h.undo_count(x), r = h.redo_count(x);
        if (u == undoable && r == redoable) return "";
        t_state now = state_of(w, x);
        std::string fault;
        if (undo && u + 1 == undoable && r == redoable + 1 && at > 0 && !states.empty()) {
            fault = differs(states[--at], now);
        } else if (redo && u == undoable + 1 && r + 1 == redoable && at + 1 < states.size()) {
            fault = differs(states[++at], now);
        } else if (u == undoable + 1 && r == 0 && !states.empty()) {
            states.resize(at + 1);
            states.push_back(now);
            ++at;
        } else {
            // Lost (a change outside a step, a failed record, the budget): start again.
            states.assign({now});
            at = 0;
        }
        if (u == 0 && r == 0) {
            states.assign({now});
            at = 0;
        }
        return fault.empty() ? "" : (undo ? "undo: " : "redo: ") + fault;
    }
};

}  // namespace

void walk_run(const std::vector<t_step>& steps, bool print) {
    t_walk& w = walk();
    host_fresh(w, print);
    long objects = zev_live_objects(), blocks = sysmem_liveblocks();
    t_object* top = document_load(w.document);
    zev_run_until_idle();
    std::ostringstream out, err;
    zev_interpreter z(top, print ? std::cout : out, print ? std::cerr : err);
    zev_thread thread = zev_thread::main;
    t_model model;
    long failing = 0;
    fault_kind failing_kind = fault_kind::alloc;
    std::size_t followed = 0;
    std::optional<t_state> known;
    t_vexilstorage* known_for = nullptr;
    zev_history& history = zev_history::get();
    history.install();
    t_undo_reference undo;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const t_step& step = steps[i];
        std::string text = step_text(step);
        if (print) std::printf("%s\n", text.c_str());
        if (step_kind_of(step) != step_kind::script) {
            failing = std::atol(text.c_str() + text.find(' ') + 1);
            failing_kind = step_kind_of(step) == step_kind::fail ? fault_kind::alloc : fault_kind::file;
            continue;
        }
        if (answers_every_slot(z.top(), step)) continue;
        t_vexilstorage* x = storage_at(z.top(), "presets");
        std::optional<t_state> predicted;
        model.note(step);
        if (x && !failing && t_model::may_follow(step) && describable(x)) {
            // The answers after the step before serve unless a step came between.
            model.before(known && known_for == x ? *known : state_of(w, x));
            predicted = model.predict(step);
        }
        if (!predicted) model.unfollowed(step);
        known.reset();
        if (failing) fault_arm(failing_kind, failing);
        undo.begin(x);
        if (undo.states.empty() && x) undo.states.assign({state_of(w, x)}), undo.at = 0;
        if (text.starts_with(":")) {
            z.run_line(text, static_cast<long>(i + 1));
        } else {
            // A message is a step of the history too, as a network message is.
            history.step_begin({}, z.top());
            deliver(z.top(), text, thread);
            history.step_end();
        }
        fault_disarm();
        failing = 0;
        zev_run_until_idle();
        if (text == ":thread scheduler") thread = zev_thread::scheduler;
        if (text == ":thread main") thread = zev_thread::main;
        checks(steps, i, z.top());
        bool undoing = text.starts_with(":undo"), redoing = text.starts_with(":redo");
        if (std::string fault = undo.after(w, storage_at(z.top(), "presets"), undoing, redoing); !fault.empty())
            finding(steps, i, fault);
        if (predicted && storage_at(z.top(), "presets") == x) {
            known = state_of(w, x);
            known_for = x;
            std::string diff = model.compare(*predicted, *known);
            if (!diff.empty()) finding(steps, i, "model: " + diff);
            ++followed;
        }
    }
    if (print) std::printf("walk: the model followed %zu of %zu steps\n", followed, steps.size());
    jpatcher_close(z.top());
    zev_run_until_idle();
    history.remove();
    if (zev_live_objects() != objects || sysmem_liveblocks() != blocks)
        finding(steps, steps.size(), "host objects or blocks left after the close: " +
                                         std::to_string(zev_live_objects() - objects) + " objects, " +
                                         std::to_string(sysmem_liveblocks() - blocks) + " blocks");
    std::filesystem::current_path(w.home);
}
