// patcher and bpatcher: the inner patcher they own, where it sits, and its end.
#include "kit_fixture.h"

namespace {

using subpatcher_test = kit_fixture;

// Looks up the inner patcher through the object inside the box. The index counts from 0 and is
// passed by address, which is why the parameter is a local copy.
t_object* inner_of(t_object* box, long index = 0) {
    return object_subpatcher(jbox_get_object(box), &index, nullptr);
}

TEST_F(subpatcher_test, owns_one_inner_patcher_below_its_box) {
    for (const char* cls : {"patcher", "bpatcher"}) {
        // The class name is also used as the variable name, which lets the checks after the loop
        // find both boxes again.
        t_object* b = make(cls, "osc", cls);
        t_object* inner = inner_of(b);
        ASSERT_NE(inner, nullptr) << cls;
        EXPECT_EQ(jpatcher_get_box(inner), b) << cls;
        EXPECT_EQ(jpatcher_get_parentpatcher(inner), top) << cls;
        EXPECT_EQ(jpatcher_get_name(inner), gensym("osc")) << cls;
        // Index 0 is the one inner patcher, so 1 must give null, both through the helper and when
        // the message is sent directly.
        EXPECT_EQ(inner_of(b, 1), nullptr) << cls;
        EXPECT_EQ(object_method_ptr<t_object>(jbox_get_object(b), gensym("subpatcher"), 1L,
                                              static_cast<void*>(nullptr)),
                  nullptr);
    }
    EXPECT_TRUE(isbpatcher(jpatcher_resolvebox(top, gensym("bpatcher"), nullptr)));
    EXPECT_FALSE(isbpatcher(jpatcher_resolvebox(top, gensym("patcher"), nullptr)));
}

TEST_F(subpatcher_test, without_arguments_the_inner_patcher_has_no_name) {
    // Attribute text is no argument: "@ignored 1" leaves the name empty, whereas "osc" in the test
    // above becomes it.
    EXPECT_EQ(jpatcher_get_name(inner_of(make("patcher", "@ignored 1"))), sym_empty());
}

TEST_F(subpatcher_test, deleting_the_box_frees_what_is_inside) {
    long before = zev_live_objects();
    t_object* b = make("patcher", "", "osc");
    t_object* inner = inner_of(b);
    // The nesting is two patchers deep, so freeing has to carry on from inner to deep and then to
    // the vexil.
    t_object* deep = inner_of(make("patcher", "", "deep", inner));
    t_object* client = make("vexil", "", "gain", deep);
    t_watcher* w = watch(client);
    jbox_delete(b);
    EXPECT_EQ(w->heard, std::vector<std::string>{"free from box"});
    // The watcher is itself a live object made after the first count, so it must be freed before
    // comparing; clearing the list keeps TearDown from freeing it again.
    object_free(w);
    watchers.clear();
    EXPECT_EQ(zev_live_objects(), before);
}

}  // namespace
