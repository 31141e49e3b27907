// The kit test fixture; see kit_fixture.h.
#include "kit_fixture.h"

namespace {

// Prepares the host for each kit test and checks afterwards that nothing was left behind. SetUp
// resets the host, registers the kit and the watcher class, counts live memory blocks, collects
// console lines and opens the top patcher. Tests then create boxes with make, observe them with
// watch, and use send and value_text to put messages in and read values out. TearDown undoes this
// in a fixed order, so that its leak counts see a quiet host.
t_class* watcher_class = nullptr;

t_watcher* watcher_new() { return object_alloc<t_watcher>(watcher_class); }

t_zev_err watcher_notify(t_watcher* x, t_symbol*, t_symbol* msg, t_object* sender, void*) {
    // The suffix tells whether the notification came from the box or from the object inside it.
    x->heard.push_back(std::string(msg->s_name) + (object_isbox(sender) ? " from box" : " from object"));
    return ZEV_ERR_NONE;
}

void watcher_register() {
    if (watcher_class) return;
    watcher_class = class_new("kit_test_watcher", watcher_new, static_cast<void (*)(t_watcher*)>(nullptr));
    class_addmethod(watcher_class, watcher_notify, "notify", ZEV_PRIVATE);
    class_register(ZEV_CLASS_NOBOX, watcher_class);
}

}  // namespace

void kit_fixture::SetUp() {
    zev_reset();
    kit_register();
    watcher_register();
    // Counted after the registrations and before the top patcher, so memory kept by the classes is
    // no leak but anything left from the patcher is.
    blocks_at_start = sysmem_liveblocks();
    zev_set_console_sink([this](const t_console_line& l) {
        console.push_back((l.kind == console_kind::error ? "error: " : "post: ") + l.text);
    });
    top = jpatcher_new(gensym("top"), nullptr, nullptr);
}

void kit_fixture::TearDown() {
    // Watchers go while the objects they are attached to still exist.
    for (t_watcher* w : watchers) object_free(w);
    if (top) jpatcher_close(top);
    // Lets deferred work finish before the counts below are taken.
    zev_run_until_idle();
    EXPECT_EQ(zev_live_objects(), 0);
    EXPECT_EQ(sysmem_liveblocks(), blocks_at_start);
    // Comes after the checks, which would otherwise measure a host that had already been reset.
    zev_reset();
}

t_object* kit_fixture::make(const char* cls, const char* args, const char* varname, t_object* p) {
    std::vector<t_atom> av;
    text_to_atoms(args, av);
    return jpatcher_newbox(p ? p : top, gensym(cls), static_cast<long>(av.size()), av.data(), gensym(varname),
                           nullptr);
}

t_watcher* kit_fixture::watch(t_object* o) {
    auto* w = static_cast<t_watcher*>(object_new(ZEV_CLASS_NOBOX, gensym("kit_test_watcher")));
    // Attaches to exactly the object given: pass the box to hear the box, or its inner object to
    // hear that.
    object_attach_byptr_register(w, o, ZEV_CLASS_BOX);
    watchers.push_back(w);
    return w;
}

// Starts with no buffer, so the object has to supply the atoms itself.
std::string kit_fixture::value_text(t_object* o) {
    long ac = 0;
    t_atom* av = nullptr;
    if (object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) return "(none)";
    zev::atoms value(ac, av);
    return atoms_to_text(value.size(), value.data());
}

// The first word is the message and the others its arguments: "list 1 2 3" sends list with three
// atoms, "minimum" sends no atoms. The text needs at least one word, because av[0] is read
// unchecked.
void kit_fixture::send(t_object* o, const char* text) {
    std::vector<t_atom> av;
    text_to_atoms(text, av);
    t_symbol* sel = atom_getsym(&av[0]);
    av.erase(av.begin());
    typedmess(o, sel, static_cast<long>(av.size()), av.data());
}
