// Patchers and boxes: scripting names made unique, renaming as an attribute change, the
// bindings a constructor sees, failed creation, path resolution through sub-patchers,
// voices and attributes, box paths, and closing.
#include "core_fixture.h"

namespace {

// Builds boxes in the patcher top and checks their names, paths, constructor bindings and end of
// life. A name asked for is only a wish: the patcher may add an index to keep it unique, so the
// tests read back the name a box really got. Boxes made earlier in a test stay and hold their
// names, which makes the order of the table rows matter. The later tests share a small tree of
// sub-patchers and voices, through which paths are resolved and closing is followed.
class patcher : public host_core {
protected:
    std::string name_of(t_object* b) { return jbox_get_varname(b)->s_name; }
};

TEST_F(patcher, taken_names_get_the_smallest_free_index) {
    struct {
        const char* want;
        const char* got;
    } cases[] = {
        {"osc", "osc"}, {"osc", "osc[1]"}, {"osc", "osc[2]"}, {"osc[1]", "osc[3]"},
        {"lfo[7]", "lfo[7]"}, {"lfo[7]", "lfo[1]"}, {"", ""}, {"", ""}, {"a[x]", "a[x]"}, {"a[x]", "a[x][1]"},
    };
    // The rows build on each other. The second "osc[1]" loses its index and tries again from
    // "osc": 1 and 2 are held, so it gets 3. The second "lfo[7]" gets 1, not 8, because the search
    // starts at the bottom. "a[x]" has no number in its brackets, so the whole text is the base
    // and the index is added behind it. Empty names may repeat.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(name_of(box("p", c.want)), c.got);
    }
    EXPECT_EQ(jpatcher_get_boxcount(top), 10);
}

// Indexes let go by deleting or renaming come back lowest first; names a user gave
// with an index are passed over.
TEST_F(patcher, indexes_let_go_are_given_again_lowest_first) {
    std::vector<t_object*> osc;
    for (int i = 0; i < 6; ++i) osc.push_back(box("p", "osc"));  // osc, osc[1] ... osc[5]
    box("p", "osc[7]");
    jbox_delete(osc[4]);
    jbox_set_varname(osc[2], gensym("lfo"));
    jbox_delete(osc[0]);
    // Held at this point are 1, 3, 5 and 7; the bare name, 2 and 4 are free. The bare name is
    // given first, then 2 and 4, then 6 and 8 around the held 7, and 10 because the user's
    // "osc[9]" holds 9.
    struct {
        const char* want;
        const char* got;
    } cases[] = {{"osc", "osc"}, {"osc", "osc[2]"}, {"osc[9]", "osc[9]"}, {"osc", "osc[4]"},
                 {"osc", "osc[6]"}, {"osc", "osc[8]"}, {"osc", "osc[10]"}, {"osc[0]", "osc[0]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.got);
        EXPECT_EQ(name_of(box("p", c.want)), c.got);
    }
    jbox_delete(jpatcher_resolvebox(top, gensym("osc[0]"), nullptr));
    EXPECT_EQ(name_of(box("p", "osc")), "osc[11]");  // [0] is never one of the indexes given
}

TEST_F(patcher, renaming_frees_the_old_name_and_notifies_varname) {
    t_object* osc = box("osc", "osc");
    t_object* other = box("other", "lfo");
    t_probe* w = loose("w");
    object_attach_byptr_register(w, osc, ZEV_CLASS_BOX);
    EXPECT_EQ(jbox_set_varname(osc, gensym("lfo")), ZEV_ERR_NONE);
    EXPECT_EQ(name_of(osc), "lfo[1]");
    EXPECT_EQ(name_of(box("again", "osc")), "osc");
    send(osc, "varname");  // the empty name: none
    EXPECT_EQ(name_of(osc), "");
    EXPECT_EQ(jpatcher_resolvebox(top, gensym("lfo[1]"), nullptr), nullptr);
    EXPECT_EQ(jpatcher_resolvebox(top, gensym("lfo"), nullptr), other);
    // The sender is printed with its new name, so observers are told after the change has been
    // made.
    EXPECT_EQ(take_events(), (std::vector<std::string>{"w notify attr_modified [lfo[1]] varname",
                                                       "w notify attr_modified [] varname"}));
    EXPECT_EQ(jbox_set_varname(w, gensym("x")), ZEV_ERR_GENERIC);  // not a box
    object_free(w);
}

TEST_F(patcher, a_constructor_sees_its_patcher_box_and_dictionary) {
    t_dictionary* saved = dictionary_new();
    std::vector<t_atom> av;
    text_to_atoms("outer sub nest", av);
    t_object* b = jpatcher_newbox(top, gensym("probe"), 3, av.data(), gensym("outer"), saved);
    ASSERT_TRUE(b);
    t_probe* p = probe(b);
    EXPECT_EQ(p->bound[0], top);
    EXPECT_EQ(p->bound[1], b);
    EXPECT_EQ(p->bound[2], saved);
    // Creating the inner box binds that box in turn; without putting the outer one back, the rest
    // of this constructor would see the wrong box.
    EXPECT_EQ(p->box_after_nest, b);  // restored after the nested creation
    EXPECT_EQ(jbox_get_saveddict(b), saved);
    EXPECT_EQ(object_get_box(p), b);

    t_object* inner = jpatcher_resolvebox(top, gensym("outer::inner"), nullptr);
    ASSERT_TRUE(inner);
    t_probe* ip = probe(inner);
    EXPECT_EQ(ip->bound[0], p->subs[0]);
    EXPECT_EQ(ip->bound[1], inner);
    // inner was made without a dictionary and must see none, not the one bound for the outer box.
    EXPECT_EQ(ip->bound[2], nullptr);
    EXPECT_EQ(jpatcher_get_box(p->subs[0]), b);
    EXPECT_EQ(jpatcher_get_parentpatcher(p->subs[0]), top);
    for (const char* s : {"#P", "#B", "#D"}) EXPECT_EQ(gensym(s)->s_thing, nullptr);
}

TEST_F(patcher, a_box_that_cannot_be_made_frees_its_dictionary) {
    EXPECT_FALSE(jpatcher_newbox(top, gensym("nosuch"), 0, nullptr, gensym("x"), dictionary_new()));
    std::vector<t_atom> av;
    text_to_atoms("p fail", av);
    EXPECT_FALSE(jpatcher_newbox(top, gensym("probe"), 2, av.data(), gensym("x"), dictionary_new()));
    EXPECT_EQ(jpatcher_get_boxcount(top), 0);
    EXPECT_EQ(jpatcher_resolvebox(top, gensym("x"), nullptr), nullptr);
    // Only top is left, so neither the unknown class nor the failing constructor leaves an object
    // behind.
    EXPECT_EQ(zev_live_objects(), 1);
}

// The shared tree: osc holds a sub-patcher with freq, synth holds two voices with a gain in each,
// and plain has no scripting name. gains counts from 0 but paths count voices from 1, so
// "synth.2::gain" is gains[1].
class paths : public patcher {
public:
    void SetUp() override {
        patcher::SetUp();
        osc = box("osc sub", "osc");
        freq = box("freq", "freq", probe(osc)->subs[0]);
        synth = box("synth voices 2", "synth");
        for (t_object* v : probe(synth)->subs) gains.push_back(box("gain", "gain", v));
        plain = box("plain");
    }
    t_object *osc, *freq, *synth, *plain;
    std::vector<t_object*> gains;
};

TEST_F(paths, resolve_walks_sub_patchers_voices_and_attributes) {
    // A last part that names no box is tried as an attribute of the box before it, as "l" in
    // "osc::freq::l"; if it is neither, the whole path fails. A box with voices but no number,
    // "synth::gain", means the first voice, and a number with nothing behind it, "synth.2", means
    // the box itself.
    struct {
        const char* path;
        t_object* paths::*box;
        int voice;         // index into gains when box is none
        const char* attr;  // "" for none
    } cases[] = {
        {"osc", &paths::osc, 0, ""},
        {"osc::freq", &paths::freq, 0, ""},
        {"osc::freq::l", &paths::freq, 0, "l"},
        {"osc::l", &paths::osc, 0, "l"},
        {"synth.2::gain", nullptr, 1, ""},
        {"synth.1::gain", nullptr, 0, ""},
        {"synth.2", &paths::synth, 0, ""},
        {"synth::gain", nullptr, 0, ""},
        {"synth.3::gain", nullptr, -1, ""},
        {"synth.0::gain", nullptr, -1, ""},
        {"osc::nothere", nullptr, -1, ""},
        {"osc::freq::nothere", nullptr, -1, ""},
        {"nothere::freq", nullptr, -1, ""},
        {"", nullptr, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A value that is neither null nor expected shows that the call sets attr on failure too.
        t_symbol* attr = gensym("stale");
        t_object* got = jpatcher_resolvebox(top, gensym(c.path), &attr);
        t_object* want = c.box ? this->*c.box : c.voice >= 0 ? gains[static_cast<std::size_t>(c.voice)] : nullptr;
        EXPECT_EQ(got, want);
        EXPECT_EQ(attr, *c.attr ? gensym(c.attr) : nullptr);
    }
}

TEST_F(paths, box_paths_and_voice_patchers) {
    EXPECT_EQ(jbox_get_path(freq), "osc::freq");
    EXPECT_EQ(jbox_get_path(gains[1]), "synth.2::gain");
    // Without a scripting name the path falls back to the name of the box's class.
    EXPECT_EQ(jbox_get_path(plain), "probe");
    EXPECT_EQ(jbox_get_path(top), "");

    t_object* voice = probe(synth)->subs[1];
    // A voice has a parent patcher but no box of its own; its owner is reached through getassoc,
    // which gives the object inside the box.
    EXPECT_EQ(jpatcher_get_box(voice), nullptr);
    EXPECT_EQ(jpatcher_get_parentpatcher(voice), top);
    t_object* assoc = nullptr;
    object_method(voice, gensym("getassoc"), &assoc);
    EXPECT_EQ(assoc, probe(synth));
    object_method(top, gensym("getassoc"), &assoc);
    EXPECT_EQ(assoc, nullptr);
    EXPECT_EQ(jpatcher_get_parentpatcher(top), nullptr);

    jpatcher_set_title(voice, gensym("voice.zvt"));
    EXPECT_EQ(object_attr_getsym(voice, gensym("title")), gensym("voice.zvt"));
    EXPECT_EQ(jpatcher_get_firstobject(voice), gains[1]);
    EXPECT_EQ(jbox_get_nextobject(osc), synth);
    EXPECT_EQ(jbox_get_zevclass(osc), gensym("probe"));
}

TEST_F(paths, closing_freebangs_everything_below_then_deletes_last_first) {
    take_events();
    // The freebangs go through the whole tree, parents first, before anything is freed. Each
    // owner's free routine then starts before its contents are deleted, and its destructor ends
    // after them: "osc free", "freq free", "freq dtor", "osc dtor".
    jpatcher_close(top);
    // The patcher is gone, so the pointer shared with the fixture must not keep its address.
    top = nullptr;
    EXPECT_EQ(take_events(), (std::vector<std::string>{
                                 "osc freebang", "freq freebang", "synth freebang", "gain freebang",
                                 "gain freebang", "plain freebang",
                                 "plain free", "plain dtor",
                                 "synth free", "gain free", "gain dtor", "gain free", "gain dtor", "synth dtor",
                                 "osc free", "freq free", "freq dtor", "osc dtor",
                             }));
    EXPECT_EQ(zev_live_objects(), 0);
}

}  // namespace
