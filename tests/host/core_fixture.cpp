/*
 * Gives tests a box class whose objects write messages, notifications and their own end into one
 * shared log, and a fixture that runs a fresh host around them. Creation text goes from box()
 * through the text parser to probe_new, which may build inner patchers that the probe then owns
 * and frees. The log is a single static list that SetUp empties and take_events moves out, while
 * console and outlet lines reach the fixture's own lists through sinks. SetUp counts memory blocks
 * after a reset, and TearDown resets again before it compares.
 */
#include "core_fixture.h"

#include <string_view>
#include <utility>

std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

void log_event(std::string text) { events().push_back(std::move(text)); }

// Logged apart from the "free" entry of probe_free, so a test can see the free method and the C++
// destructor as two events.
t_probe::~t_probe() { log_event(tag + " dtor"); }

namespace {

// Brings its own leading space, so a list without atoms logs as "a list" with nothing trailing.
std::string atoms_text(long ac, t_atom* av) { return ac > 0 ? " " + atoms_to_text(ac, av) : ""; }

void on_bang(t_probe* x) { log_event(x->tag + " bang"); }
void on_int(t_probe* x, t_zev_long n) { log_event(x->tag + " int " + std::to_string(n)); }
// std::to_string writes six decimals: 0.5 shows as "float 0.500000".
void on_float(t_probe* x, double f) { log_event(x->tag + " float " + std::to_string(f)); }
void on_deflong(t_probe* x, t_zev_long n) { log_event(x->tag + " deflong " + std::to_string(n)); }
void on_list(t_probe* x, t_symbol*, long ac, t_atom* av) { log_event(x->tag + " list" + atoms_text(ac, av)); }
// "refuse" is refused; "relay" first sends "refuse" on to the object itself.
void on_anything(t_probe* x, t_symbol* s, long ac, t_atom* av) {
    // Logged before anything is sent on, so "relay" stands in the log ahead of the "refuse" it
    // causes.
    log_event(x->tag + " anything " + s->s_name + atoms_text(ac, av));
    std::string_view name = s->s_name;
    if (name == "relay") typedmess(x, gensym("refuse"), 0, nullptr);
    if (name == "refuse") zev_refuse_message(x, s);
}
void on_freebang(t_probe* x) { log_event(x->tag + " freebang"); }

t_zev_err on_notify(t_probe* x, t_symbol*, t_symbol* msg, t_object* sender, void* data) {
    std::string text = x->tag + " notify " + msg->s_name + " " + describe(sender);
    if (msg == notify_symbols().attr_modified) text += " " + std::string(attr_getname(static_cast<t_object*>(data))->s_name);
    log_event(text);
    // The entry is written first, while sender and data can still be described. std::exchange
    // clears the pointer before the call, so a notification that arrives during the detach or free
    // does not repeat it.
    if (x->detach_on_notify) object_detach_byptr(std::exchange(x->detach_on_notify, nullptr), sender);
    if (x->free_on_notify) object_free(std::exchange(x->free_on_notify, nullptr));
    return ZEV_ERR_NONE;
}

t_object* on_subpatcher(t_probe* x, long index, void*) {
    return index >= 0 && index < static_cast<long>(x->subs.size()) ? x->subs[static_cast<std::size_t>(index)] : nullptr;
}

// Counts from 1 and keeps 0 for a patcher that is not among subs: the second one gives 2.
t_zev_long on_getindex(t_probe* x, t_object* voice) {
    for (std::size_t i = 0; i < x->subs.size(); ++i)
        if (x->subs[i] == voice) return static_cast<t_zev_long>(i + 1);
    return 0;
}

t_zev_err on_getvalueof(t_probe* x, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    atom_setlong(*av, x->l);
    *ac = 1;
    return ZEV_ERR_NONE;
}

t_zev_err on_setvalueof(t_probe* x, long ac, t_atom* av) {
    if (ac < 1) return ZEV_ERR_GENERIC;
    // Writes the field directly, past the attribute's clip to 0..100, so 150 stays 150 here.
    x->l = atom_getlong(av);
    return ZEV_ERR_NONE;
}

// An empty value leaves the field alone and is logged, which makes a setter call without atoms
// visible; a value of 4 stores 8.
t_zev_err doubled_set(t_probe* x, t_object*, long ac, t_atom* av) {
    if (ac == 0) log_event(x->tag + " doubled none");
    if (ac > 0) x->doubled = 2 * atom_getlong(av);
    return ZEV_ERR_NONE;
}

t_zev_err computed_get(t_probe* x, t_object*, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    atom_setlong(*av, x->l + 1);
    *ac = 1;
    return ZEV_ERR_NONE;
}

// Looks at all atoms, the tag included: a probe tagged "sub" also gets a sub-patcher.
bool has_word(long ac, t_atom* av, const char* word) {
    for (long i = 0; i < ac; ++i)
        if (atom_getsym(av + i) == gensym(word)) return true;
    return false;
}

long word_number(long ac, t_atom* av, const char* word) {
    // Stops one short of the end, since the number is the atom after the word; a final "voices"
    // without one gives 0.
    for (long i = 0; i + 1 < ac; ++i)
        if (atom_getsym(av + i) == gensym(word)) return atom_getlong(av + i + 1);
    return 0;
}

void probe_free(t_probe* x) {
    log_event(x->tag + " free");
    // The inner patchers go after the probe's own entry, so its "free" precedes what probes inside
    // them log. This also cleans up after a constructor that failed halfway.
    for (t_object* p : x->subs) object_free(p);
    x->subs.clear();
}

bool make_inner(t_probe* x, long ac, t_atom* av) {
    // Read before any patcher or box is made, as making one may bind "#P" anew.
    t_object* here = gensym("#P")->s_thing;
    if (has_word(ac, av, "sub")) {
        t_object* p = jpatcher_new(gensym(x->tag), here, gensym("#B")->s_thing);
        if (!p) return false;
        // Stored at once, so that a later failure leaves it to probe_free.
        x->subs.push_back(p);
    }
    for (long i = 0, n = word_number(ac, av, "voices"); i < n; ++i) {
        t_object* v = jpatcher_new(gensym("voice"), here, nullptr);
        if (!v) return false;
        // Voices get no box; the association is what ties them to the probe.
        jpatcher_set_assoc(v, x);
        x->subs.push_back(v);
    }
    if (has_word(ac, av, "nest") && !x->subs.empty()) {
        t_atom tag;
        atom_setsym(&tag, gensym("inner"));
        if (!jpatcher_newbox(x->subs[0], gensym("probe"), 1, &tag, gensym("inner"), nullptr)) return false;
        // Kept so that a test can compare it with bound[1], which was read before the nested box
        // was made.
        x->box_after_nest = gensym("#B")->s_thing;
    }
    return true;
}

t_probe* probe_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_probe>(probe_class());
    if (!x) return nullptr;
    x->tag = ac > 0 ? atom_getsym(av)->s_name : "probe";
    x->s = sym_empty();
    const char* names[3] = {"#P", "#B", "#D"};
    for (int i = 0; i < 3; ++i) x->bound[i] = gensym(names[i])->s_thing;
    // Tag and bindings are set by now, so the entries logged by this free carry the right name.
    // With "fail" no inner patcher is made at all.
    if (has_word(ac, av, "fail") || !make_inner(x, ac, av)) {
        object_free(x);
        return nullptr;
    }
    attr_args_process(x, ac, av);
    return x;
}

// Needed ahead of its body because pair_class registers pair_new, which in turn asks pair_class
// for the class.
t_pair* pair_new(t_symbol* name, t_zev_long n);

t_class* pair_class() {
    static t_class* c = [] {
        t_class* k = class_new("pair", pair_new, static_cast<void (*)(t_pair*)>(nullptr));
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

t_pair* pair_new(t_symbol* name, t_zev_long n) {
    auto* x = object_alloc<t_pair>(pair_class());
    if (!x) return nullptr;
    x->name = name;
    x->n = n;
    return x;
}

void add_attributes(t_class* c) {
    class_addattr(c, "c", &t_probe::c);
    t_object* l = class_addattr(c, "l", &t_probe::l);
    attr_setclip(l, 0, 100);
    attr_setcategory(l, "Test");
    attr_setlabel(l, "Long");
    attr_setstyle(l, "number");
    attr_setdefault(l, "7");
    attr_setsave(l, true);
    class_addattr(c, "f", &t_probe::f);
    attr_setinvisible(class_addattr(c, "s", &t_probe::s), true);
    attr_setaccessors<t_probe>(class_addattr(c, "doubled", &t_probe::doubled), nullptr, doubled_set);
    // No field behind it: the value is worked out from l at each read, so l = 7 reads as 8.
    attr_setaccessors<t_probe>(class_addattr_nofield(c, "computed", ZEV_LONG, 1), computed_get, nullptr);
}

void add_methods(t_class* c) {
    class_addmethod(c, on_bang, "bang", ZEV_NONE);
    class_addmethod(c, on_int, "int", ZEV_LONG);
    class_addmethod(c, on_float, "float", ZEV_FLOAT);
    class_addmethod(c, on_deflong, "deflong", ZEV_OPTLONG);
    class_addmethod(c, on_list, "list", ZEV_LIST);
    class_addmethod(c, on_anything, "anything", ZEV_LIST);
    class_addmethod(c, on_freebang, "freebang", ZEV_PRIVATE);
    class_addmethod(c, on_notify, "notify", ZEV_PRIVATE);
    class_addmethod(c, on_subpatcher, "subpatcher", ZEV_PRIVATE);
    class_addmethod(c, on_getindex, "getindex", ZEV_PRIVATE);
    class_addmethod(c, on_getvalueof, "getvalueof", ZEV_PRIVATE);
    class_addmethod(c, on_setvalueof, "setvalueof", ZEV_PRIVATE);
}

}  // namespace

t_class* probe_class() {
    static t_class* c = [] {
        t_class* k = class_new("probe", probe_new, probe_free);
        add_attributes(k);
        add_methods(k);
        class_register(ZEV_CLASS_BOX, k);
        pair_class();
        return k;
    }();
    return c;
}

// The class name is compared before the cast to t_probe; anything else, such as a patcher, shows
// as its class name.
std::string describe(t_object* o) {
    if (object_isbox(o)) return "[" + std::string(jbox_get_varname(o)->s_name) + "]";
    if (object_classname_compare(o, gensym("probe"))) return static_cast<t_probe*>(o)->tag;
    return object_classname(o)->s_name;
}

void host_core::SetUp() {
    zev_reset();
    probe_class();
    events().clear();
    // Counted after probe_class has registered both classes, which happens once per process;
    // otherwise the first test would take that memory for a leak.
    blocks_at_start_ = sysmem_liveblocks();
    zev_set_console_sink([this](const t_console_line& l) {
        console.push_back((l.kind == console_kind::error ? "error: " : "post: ") + l.text);
    });
    zev_set_outlet_sink([this](const t_outlet_message& m) {
        std::string line = (m.dumpout ? "dumpout " : "outlet ") + std::string(m.sel->s_name);
        if (!m.atoms.empty()) line += " " + atoms_to_text(static_cast<long>(m.atoms.size()), m.atoms.data());
        outlets.push_back(line);
    });
    top = jpatcher_new(gensym("top"), nullptr, nullptr);
}

void host_core::TearDown() {
    // A fault that a test left armed must not strike during the reset.
    fault_disarm();
    zev_reset();
    EXPECT_EQ(zev_live_objects(), 0) << "host objects leaked";
    EXPECT_EQ(sysmem_liveblocks(), blocks_at_start_) << "sysmem blocks leaked";
}

t_object* host_core::box(const char* args, const char* varname, t_object* p) {
    std::vector<t_atom> av;
    text_to_atoms(args, av);
    return jpatcher_newbox(p ? p : top, gensym("probe"), static_cast<long>(av.size()), av.data(), gensym(varname),
                           nullptr);
}

t_probe* host_core::loose(const char* tag) {
    t_atom a;
    atom_setsym(&a, gensym(tag));
    return static_cast<t_probe*>(object_new_typed(ZEV_CLASS_BOX, gensym("probe"), 1, &a));
}

t_zev_err host_core::send(t_object* o, const char* text) {
    std::vector<t_atom> av;
    text_to_atoms(text, av);
    // Empty text has no selector to read. "int 5" sends the selector int with the single atom 5.
    if (av.empty()) return ZEV_ERR_GENERIC;
    t_symbol* sel = atom_getsym(&av[0]);
    return typedmess(o, sel, static_cast<long>(av.size()) - 1, av.data() + 1);
}

std::vector<std::string> host_core::take_events() { return std::exchange(events(), {}); }
