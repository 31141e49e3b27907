// The kit's clients as a storage object meets them: vexils made late or renamed, voices
// of a container, attribute clients and the named boxes of an autovexil.
#include "support/patch_fixture.h"

#include <algorithm>

namespace {

using names = std::vector<std::string>;

class clients_test : public patch_fixture {
protected:
    // clients() in alphabetical order, for levels whose order is not the point.
    names sorted(t_object* storage) {
        names n = clients(storage);
        std::sort(n.begin(), n.end());
        return n;
    }
    // Sets an attribute of the object in a box from atom text, as a patch cord would.
    void set_attr(t_object* box, const char* attr, const char* text) {
        std::vector<t_atom> av;
        text_to_atoms(text, av);
        object_attr_setvalueof(jbox_get_object(box), gensym(attr), static_cast<long>(av.size()), av.data());
    }
    std::string attr_text(t_object* box, const char* attr) {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(jbox_get_object(box), gensym(attr), &ac, &av);
        std::string text = atoms_to_text(ac, av);
        if (av) sysmem_freeptr(av);
        return text;
    }
    t_object* voice(t_object* container_box, long n) {
        long index = n - 1;
        return object_subpatcher(jbox_get_object(container_box), &index, nullptr);
    }
};

TEST_F(clients_test, a_vexil_made_after_start_up_registers_itself) {
    t_object* s = make("vexilstorage", "presets");
    t_object* sub = subpatcher("sub");
    idle();
    make("vexil", "", "late", sub);
    EXPECT_EQ(zev_pending(), 1);  // its record waits for the box; no rescan is asked for
    idle();
    EXPECT_EQ(clients(s), names{"sub::late"});
}

TEST_F(clients_test, a_vexil_takes_its_pending_name_and_keeps_its_box_name_otherwise) {
    t_object* s = make("vexilstorage", "presets");
    t_object* named = make("vexil", "@name pitch", "freq");
    t_object* plain = make("vexil", "", "gain");
    idle();
    EXPECT_STREQ(jbox_get_varname(named)->s_name, "pitch");
    EXPECT_EQ(clients(s), (names{"pitch", "gain"}));
    send(plain, "name");  // the empty name: the box keeps its name
    idle();
    EXPECT_STREQ(jbox_get_varname(plain)->s_name, "gain");
    EXPECT_EQ(clients(s), (names{"pitch", "gain"}));
}

TEST_F(clients_test, a_vexil_that_never_finds_a_box_says_so_once) {
    t_object* v = object_new_typed(ZEV_CLASS_BOX, gensym("vexil"), 0, nullptr);
    ASSERT_NE(v, nullptr);
    idle();
    EXPECT_EQ(take_console(), names{"error: error resolving object to box. unable to link object to vexil system"});
    object_free(v);
}

TEST_F(clients_test, voices_are_named_after_the_container_or_the_title) {
    struct {
        const char* varname;
        const char* title;
        names expected;
    } cases[] = {
        {"synth", "voice.zvt", {"synth.1::gain", "synth.2::gain", "synth.3::gain"}},
        {"", "voice.zvt", {"voice.1::gain", "voice.2::gain", "voice.3::gain"}},
        {"", "voice.ZVT", {"voice.1::gain", "voice.2::gain", "voice.3::gain"}},
        {"", "voice.abc", {"voice.abc.1::gain", "voice.abc.2::gain", "voice.abc.3::gain"}},
        {"", "", {"swarm~.1::gain", "swarm~.2::gain", "swarm~.3::gain"}},
        {"", ".zvt", {"swarm~.1::gain", "swarm~.2::gain", "swarm~.3::gain"}},  // nothing left: no title
    };
    for (auto& c : cases) {
        t_object* s = make("vexilstorage", "presets");
        t_object* container = make("swarm~", "3", c.varname);
        for (long n = 1; n <= 3; ++n) {
            jpatcher_set_title(voice(container, n), gensym(c.title));
            make("vexil", "", "gain", voice(container, n));
        }
        idle();
        EXPECT_EQ(clients(s), c.expected) << c.varname << " " << c.title;
        set(jpatcher_resolvebox(top, gensym(c.expected[1].c_str()), nullptr), "0.5");
        send(s, "store 1");
        take_dump();
        send(s, ("getstoredvalue " + c.expected[1] + " 1").c_str());
        EXPECT_EQ(take_dump(), names{c.expected[1] + " 0.5"});
        jpatcher_close(top);
        idle();
        top = jpatcher_new(gensym("top"), nullptr, nullptr);
    }
}

TEST_F(clients_test, attribute_clients_of_two_boxes_are_kept_apart) {
    t_object* s = make("vexilstorage", "presets @outputmode 1");
    t_object* a = make("attrbox", "@gain 0.25", "a");
    t_object* b = make("attrbox", "@gain 0.75 @label soft", "b");
    make("vexil", "", "a::gain");
    make("vexil", "", "b::gain");
    make("vexil", "", "b::label");
    idle();
    EXPECT_EQ(clients(s), (names{"a::gain", "b::gain", "b::label"}));
    take_dump();
    set_attr(b, "gain", "0.5");
    set_attr(b, "mode", "3");  // no client: no echo
    EXPECT_EQ(take_dump(), names{"b::gain 0.5"});
    send(s, "store 1");
    set_attr(a, "gain", "0.0");
    set_attr(b, "label", "loud");
    send(s, "recall 1");
    EXPECT_EQ(attr_text(a, "gain"), "0.25");
    EXPECT_EQ(attr_text(b, "gain"), "0.5");
    EXPECT_EQ(attr_text(b, "label"), "soft");
}

TEST_F(clients_test, an_autovexil_exposes_the_named_value_boxes_of_its_patcher) {
    t_object* s = make("vexilstorage", "presets");
    t_object* panel = subpatcher("panel");
    make("numbox", "", "cutoff", panel);
    make("autovexil", "", "auto", panel);
    make("numbox", "", "res", panel);
    make("numbox", "", "", panel);       // no name: not exposed
    make("vexil", "", "v", panel);       // a client of its own
    make("attrbox", "", "knob", panel);  // no value
    idle();
    EXPECT_EQ(sorted(s), (names{"panel::cutoff", "panel::res", "panel::v"}));

    t_object* drive = make("numbox", "", "drive", panel);
    idle();
    EXPECT_EQ(sorted(s), (names{"panel::cutoff", "panel::drive", "panel::res", "panel::v"}));
    jbox_set_varname(jpatcher_resolvebox(panel, gensym("res"), nullptr), gensym("q"));
    idle();
    EXPECT_EQ(sorted(s), (names{"panel::cutoff", "panel::drive", "panel::q", "panel::v"}));
    jbox_delete(drive);
    idle();
    EXPECT_EQ(sorted(s), (names{"panel::cutoff", "panel::q", "panel::v"}));

    set(jpatcher_resolvebox(panel, gensym("q"), nullptr), "7");
    send(s, "store 2");
    take_dump();
    send(s, "getstoredvalue panel::q 2");
    EXPECT_EQ(take_dump(), names{"panel::q 7"});
}

TEST_F(clients_test, an_autovexil_without_a_name_is_given_one) {
    t_object* s = make("vexilstorage", "presets");
    t_object* av = make("autovexil", "", "");
    make("numbox", "", "level");
    idle();
    EXPECT_STREQ(jbox_get_varname(av)->s_name, "autovexil");
    EXPECT_EQ(clients(s), names{"level"});
}

// Both attribute clients of one box point at it: each must let go when it goes or is
// renamed, or a later box at the same address would be recalled into.
TEST_F(clients_test, every_attribute_client_of_a_box_follows_its_deletion_and_renaming) {
    for (bool rename : {false, true}) {
        t_object* s = make("vexilstorage", "presets");
        t_object* amp = make("attrbox", "@gain 0.5 @mode 2", "amp");
        t_object* gain = make("vexil", "", "amp::gain");
        t_object* mode = make("vexil", "", "amp::mode");
        idle();
        EXPECT_EQ(clients(s), (names{"amp::gain", "amp::mode"}));
        send(s, "store 1");
        if (rename)
            jbox_set_varname(amp, gensym("zz"));
        else
            jbox_delete(amp);
        idle();
        EXPECT_TRUE(clients(s).empty()) << rename;
        t_object* zz = rename ? amp : make("attrbox", "", "zz");
        set_attr(zz, "mode", "9");
        send(s, "recall 1");
        idle();
        EXPECT_EQ(attr_text(zz, "mode"), "9") << rename;
        for (t_object* b : {s, zz, gain, mode}) jbox_delete(b);
        idle();
    }
}

// A box that is a client itself and holds an attribute client too: its lookup entry
// names the plain item, and the attribute item must still let go when the box goes.
TEST_F(clients_test, a_client_box_with_an_attribute_client_lets_go_of_both_when_deleted) {
    t_object* s = make("vexilstorage", "presets");
    t_object* v = make("vexil", "", "v");
    t_object* priority = make("vexil", "", "v::default_priority");
    idle();
    EXPECT_EQ(clients(s), (names{"v", "v::default_priority"}));
    send(s, "store 1");
    jbox_delete(v);
    idle();
    EXPECT_TRUE(clients(s).empty());
    send(s, "recall 1");
    idle();
    for (t_object* b : {s, priority}) jbox_delete(b);
    idle();
}

// A value box with an attribute of its own, which no kit class has: an autovexil offers
// it as a plain client while "knob::gain" makes an attribute client of the same box.
struct t_knob : t_object {
    float gain = 0;
    t_zev_long value = 0;
};

t_zev_err knob_getvalueof(t_knob* x, long* ac, t_atom** av) {
    if (!*av && !(*av = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom))))) return ZEV_ERR_OUT_OF_MEM;
    atom_setlong(*av, x->value);
    *ac = 1;
    return ZEV_ERR_NONE;
}

t_zev_err knob_setvalueof(t_knob* x, long ac, t_atom* av) {
    if (ac > 0) x->value = atom_getlong(av);
    return ZEV_ERR_NONE;
}

t_knob* knob_new(t_symbol*, long, t_atom*) { return object_alloc<t_knob>(class_findbyname(ZEV_CLASS_BOX, gensym("knob"))); }

void knob_register() {
    t_class* c = class_new("knob", knob_new, static_cast<void (*)(t_knob*)>(nullptr));
    class_addattr(c, "gain", &t_knob::gain);
    class_addmethod(c, knob_getvalueof, "getvalueof", ZEV_PRIVATE);
    class_addmethod(c, knob_setvalueof, "setvalueof", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, c);
}

// The box's lookup entry names the autovexil's plain item; the attribute items of the
// box must let go of it all the same when it goes.
TEST_F(clients_test, an_autovexil_client_box_with_attribute_clients_lets_go_of_all_when_deleted) {
    knob_register();
    t_object* s = make("vexilstorage", "presets");
    make("autovexil", "", "auto");
    t_object* knob = make("knob", "", "k");
    t_object* gain = make("vexil", "", "k::gain");
    idle();
    EXPECT_EQ(sorted(s), (names{"k", "k::gain"}));
    send(s, "store 1");
    jbox_delete(knob);
    idle();
    EXPECT_TRUE(clients(s).empty());
    send(s, "recall 1");
    idle();
    for (t_object* b : {s, gain}) jbox_delete(b);
    idle();
}

}  // namespace
