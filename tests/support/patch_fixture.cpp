/*
 * Sets up the small host a test runs in and turns what it prints and sends out into lines of text
 * to compare. SetUp installs sinks that append to console and dump; make, send and set parse atom
 * text and pass it to the host. Work the host has queued runs in idle, which also checks the host
 * and the storage objects below top. TearDown closes top and requires live objects and memory
 * blocks to be back at their starting counts.
 */
#include "support/patch_fixture.h"

#include <zev/file.h>

#include "frame/check.h"
#include "frame/vexilstorage.h"
#include "kit/kit.h"
#include "life/lifecycle.h"


void patch_fixture::SetUp() {
    zev_reset();
    kit_register();
    vexilstorage_register();
    ASSERT_FALSE(dir.empty());
    path_setdefault(zev_folder_path(dir.c_str()));
    // Counted after the classes are registered, so that what registration allocates is not taken
    // for a leak.
    live_blocks_at_start = sysmem_liveblocks();
    zev_set_console_sink([this](const t_console_line& l) {
        console.push_back((l.kind == console_kind::error ? "error: " : "post: ") + l.text);
    });
    zev_set_outlet_sink([this](const t_outlet_message& m) {
        if (!m.dumpout) return;
        std::string line = m.sel->s_name;
        if (!m.atoms.empty()) line += " " + atoms_to_text(static_cast<long>(m.atoms.size()), m.atoms.data());
        dump.push_back(line);
    });
    top = jpatcher_new(gensym("top"), nullptr, nullptr);
}

void patch_fixture::TearDown() {
    if (top) jpatcher_close(top);
    zev_run_until_idle();
    EXPECT_EQ(zev_live_objects(), 0);
    EXPECT_EQ(sysmem_liveblocks(), live_blocks_at_start);
    zev_reset();
}

void patch_fixture::idle() {
    zev_run_until_idle();
    EXPECT_EQ(zev_check(), "");
    // A test may have closed top just before this call; the storage objects are looked up only
    // while the patcher is valid.
    if (!top || !object_valid(top)) return;
    for (t_vexilstorage* x : storages_below(top))
        EXPECT_EQ(vexilstorage_check(x), "") << (x->name ? x->name->s_name : "");
}

t_object* patch_fixture::make(const char* cls, const char* args, const char* varname, t_object* p) {
    std::vector<t_atom> av;
    text_to_atoms(args, av);
    return jpatcher_newbox(p ? p : top, gensym(cls), static_cast<long>(av.size()), av.data(),
                           gensym(varname), nullptr);
}

t_object* patch_fixture::subpatcher(const char* varname, t_object* p) {
    t_object* box = make("patcher", "", varname, p);
    long index = 0;
    return box ? object_subpatcher(jbox_get_object(box), &index, nullptr) : nullptr;
}

void patch_fixture::send(t_object* o, const char* text) {
    if (object_isbox(o)) o = jbox_get_object(o);
    std::vector<t_atom> av;
    text_to_atoms(text, av);
    if (av.empty()) return;
    t_symbol* sel = atom_getsym(&av[0]);
    // A leading number is itself the argument: "0.5" is sent as float with one atom, while "store
    // 3" is sent as store with 3 left.
    if (atom_gettype(&av[0]) != ZEV_SYM) sel = gensym(atom_gettype(&av[0]) == ZEV_FLOAT ? "float" : "int");
    else av.erase(av.begin());
    typedmess(o, sel, static_cast<long>(av.size()), av.data());
}

std::vector<std::string> patch_fixture::take_dump() { return std::exchange(dump, {}); }
std::vector<std::string> patch_fixture::take_console() { return std::exchange(console, {}); }

// Drops uncollected dump lines first, so a test that needs them must take them before this call.
std::vector<std::string> patch_fixture::clients(t_object* storage) {
    take_dump();
    send(storage, "getclientlist");
    std::vector<std::string> names;
    for (const std::string& line : take_dump())
        if (line.rfind("clientlist ", 0) == 0 && line != "clientlist done") names.push_back(line.substr(11));
    return names;
}

std::string patch_fixture::value(t_object* box) {
    long ac = 0;
    t_atom* av = nullptr;
    if (object_getvalueof(jbox_get_object(box), &ac, &av) != ZEV_ERR_NONE) return "<none>";
    std::string text = atoms_to_text(ac, av);
    if (av) sysmem_freeptr(av);
    return text;
}

void patch_fixture::set(t_object* box, const char* text) {
    std::vector<t_atom> av;
    text_to_atoms(text, av);
    object_setvalueof(jbox_get_object(box), static_cast<long>(av.size()), av.data());
}
