// vexil as a client: its answers to the storage object and the name it takes from its box.
#include <zev/protocol.h>

#include "kit_fixture.h"

namespace {

using vexil_test = kit_fixture;

t_symbol* name_attr(t_object* o) { return object_attr_getsym(o, gensym("name")); }

// The vexil sits in the sub-patcher of "osc", so getp must answer that inner patcher and not the
// top one. A numbox answers 0 to isvexil, which is how the two are told apart.
TEST_F(vexil_test, answers_as_a_client) {
    long index = 0;
    t_object* inner = object_subpatcher(jbox_get_object(make("patcher", "", "osc")), &index, nullptr);
    t_object* v = jbox_get_object(make("vexil", "", "freq", inner));
    EXPECT_EQ(object_method(v, gensym("isvexil")), 1);
    EXPECT_EQ(object_method_ptr<t_object>(v, gensym("getp")), inner);
    EXPECT_EQ(object_method_ptr<t_symbol>(v, gensym("getn")), gensym("freq"));
    EXPECT_EQ(object_method(jbox_get_object(make("numbox")), gensym("isvexil")), 0);
}

TEST_F(vexil_test, its_name_follows_its_box) {
    t_object* b = make("vexil", "", "freq");
    t_object* v = jbox_get_object(b);
    EXPECT_EQ(name_attr(v), gensym("freq"));
    // Only the box is renamed; the attribute and getn must both follow without a further call.
    ASSERT_EQ(jbox_set_varname(b, gensym("pitch")), ZEV_ERR_NONE);
    EXPECT_EQ(name_attr(v), gensym("pitch"));
    EXPECT_EQ(object_method_ptr<t_symbol>(v, gensym("getn")), gensym("pitch"));
}

// The opposite direction: the attribute is set on the vexil, and its box takes the name and
// notifies its own observers.
TEST_F(vexil_test, setting_its_name_renames_its_box) {
    make("numbox", "", "taken");
    t_object* b = make("vexil", "", "freq");
    t_object* v = jbox_get_object(b);
    t_watcher* w = watch(b);
    EXPECT_EQ(object_attr_setsym(v, gensym("name"), gensym("gain")), ZEV_ERR_NONE);
    EXPECT_EQ(jbox_get_varname(b), gensym("gain"));
    EXPECT_FALSE(w->heard.empty());
    EXPECT_EQ(w->heard.front(), "attr_modified from box");
    // The name belongs to the numbox, so the vexil ends up with "taken[1]" and its attribute shows
    // the name really given, not the one asked for.
    object_attr_setsym(v, gensym("name"), gensym("taken"));
    EXPECT_EQ(name_attr(v), gensym("taken[1]"));
}

// Made without a patcher, so there is no box to take a name from and getp answers null.
TEST_F(vexil_test, outside_a_box_it_keeps_the_name_it_is_given) {
    std::vector<t_atom> av;
    text_to_atoms("@name loose", av);
    t_object* v = object_new_typed(ZEV_CLASS_BOX, gensym("vexil"), static_cast<long>(av.size()), av.data());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(name_attr(v), gensym("loose"));
    EXPECT_EQ(object_method_ptr<t_object>(v, gensym("getp")), nullptr);
    // No patcher owns this object, so it has to be freed here or the tear-down count would find
    // it.
    object_free(v);
}

}  // namespace
