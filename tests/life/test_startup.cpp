// Construction, the deferred start-up and the storage name.
#include "support/patch_fixture.h"

#include "frame/vexilstorage.h"

namespace {

t_vexilstorage* storage(t_object* box) { return static_cast<t_vexilstorage*>(jbox_get_object(box)); }

class startup : public patch_fixture {};

// Each zev_run_turn runs one deferred step. The patcher is known as soon as the object exists, but
// the box is still null then. The object counts as loading until the second turn ends, by which
// time the box is set.
TEST_F(startup, runs_two_low_priority_turns_after_creation) {
    t_object* box = make("vexilstorage", "presets");
    t_vexilstorage* x = storage(box);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->patcher, top);
    EXPECT_EQ(x->box, nullptr);
    EXPECT_TRUE(zev_run_turn());
    EXPECT_EQ(x->loading, 1);
    EXPECT_TRUE(zev_run_turn());
    EXPECT_EQ(x->loading, 0);
    EXPECT_EQ(x->box, box);
}

struct name_case {
    const char* args;      // creation text
    const char* varname;   // the box's scripting name when made
    const char* taken;     // another box already holding this name, or ""
    const char* name;      // storage name after start-up ("*" a unique symbol)
    const char* boxname;   // box scripting name after start-up ("*" the same unique symbol)
};

class startup_names : public startup, public ::testing::WithParamInterface<name_case> {};

TEST_P(startup_names, settles_name_and_box) {
    const name_case& c = GetParam();
    if (*c.taken) make("numbox", "", c.taken);
    t_object* box = make("vexilstorage", c.args, c.varname);
    idle();
    t_vexilstorage* x = storage(box);
    // A unique symbol can't be predicted, so only its first letter is checked, and that box and
    // storage hold the very same symbol.
    if (std::string(c.name) == "*") {
        EXPECT_EQ(x->name->s_name[0], 'u');
        EXPECT_EQ(jbox_get_varname(box), x->name);
    } else {
        EXPECT_STREQ(x->name->s_name, c.name);
        EXPECT_STREQ(jbox_get_varname(box)->s_name, c.boxname);
    }
    EXPECT_TRUE(take_console().empty());
}

// The box's name wins when it differs from the argument only by a bracketed number: "presets[1]"
// on a box named "presets[2]" gives "presets[2]". Otherwise the argument wins and the box is
// renamed, as with "other". If another box holds the name, both end as "presets[1]". Without an
// argument the name is unique, even if the box was already called "mine".
INSTANTIATE_TEST_SUITE_P(cases, startup_names, ::testing::Values(
    name_case{"presets[1]", "presets[2]", "", "presets[2]", "presets[2]"},
    name_case{"presets", "presets[3]", "", "presets[3]", "presets[3]"},
    name_case{"presets", "presets", "", "presets", "presets"},
    name_case{"presets", "other", "", "presets", "presets"},
    name_case{"presets", "", "", "presets", "presets"},
    name_case{"presets", "", "presets", "presets[1]", "presets[1]"},
    name_case{"", "", "", "*", "*"},
    name_case{"", "mine", "", "*", "*"},
    // A name given as a creation attribute is not kept before the box is known.
    name_case{"@name later", "", "", "*", "*"}));

// Only a number in brackets at the end is ignored, on either side. "osc2" has no brackets and so
// is a different name from "osc".
TEST_F(startup, name_matching) {
    struct { const char *a, *b; bool match; } cases[] = {
        {"osc", "osc", true},       {"osc", "osc[2]", true},  {"osc[2]", "osc", true},
        {"osc[1]", "osc[2]", true}, {"osc", "osc2", false},   {"osc", "os", false},
        {"osc[1]", "osd[1]", false}, {"", "", true},
    };
    for (auto& c : cases) EXPECT_EQ(name_matches(gensym(c.a), gensym(c.b)), c.match) << c.a << " " << c.b;
}

TEST_F(startup, name_attribute_renames_the_box_and_follows_the_file_name) {
    t_object* box = make("vexilstorage", "presets");
    idle();
    t_vexilstorage* x = storage(box);
    send(box, "name banks");
    EXPECT_STREQ(x->name->s_name, "banks");
    EXPECT_STREQ(jbox_get_varname(box)->s_name, "banks");
    // No file name was given at creation, so it is derived from the storage name and changes along
    // with it.
    EXPECT_STREQ(x->filename->s_name, "banks.json");
    send(box, "name banks[4]");  // matches the box's name: the box keeps it
    EXPECT_STREQ(x->name->s_name, "banks");
}

// Both boxes are renamed at start-up, from "other" and "other2". The one without the dirty
// attribute has to come first, since the patcher would already be marked after the second.
TEST_F(startup, dirty_decides_whether_renaming_marks_the_patcher) {
    make("vexilstorage", "presets", "other");
    idle();
    EXPECT_EQ(jpatcher_get_dirty(top), 0);
    make("vexilstorage", "banks @dirty 1", "other2");
    idle();
    EXPECT_EQ(jpatcher_get_dirty(top), 1);
}

// The second argument is cut at its first dot before the extension is added, so "mybank.xml.old"
// gives "mybank.json". Both names are read without running the host, so they must be set during
// creation.
TEST_F(startup, file_name_from_the_second_argument_or_the_name) {
    t_vexilstorage* a = storage(make("vexilstorage", "presets"));
    t_vexilstorage* b = storage(make("vexilstorage", "presets mybank.xml.old"));
    EXPECT_STREQ(a->filename->s_name, "presets.json");
    EXPECT_STREQ(b->filename->s_name, "mybank.json");
}

TEST_F(startup, a_file_name_given_at_creation_survives_the_renaming_of_the_box) {
    t_object* box = make("vexilstorage", "presets mybank.json @autorestore 0", "other");
    idle();
    EXPECT_STREQ(storage(box)->name->s_name, "presets");
    EXPECT_STREQ(storage(box)->filename->s_name, "mybank.json");
}

// The box goes before any turn has run. idle would then run whatever start-up is still queued, and
// the freed object must leave no message behind.
TEST_F(startup, freed_while_loading_drops_its_start_up) {
    t_object* box = make("vexilstorage", "presets");
    jbox_delete(box);
    idle();
    EXPECT_TRUE(take_console().empty());
}

}  // namespace
