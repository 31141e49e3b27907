// What leaves the host: console lines without truncation, outlets and the dump outlet,
// the quick reference, and plug-in loading failures.
#include "core_fixture.h"

namespace {

// Checks what reaches the outside: console text, outlet messages, the printed reference and load
// errors. The tests read it back from lists that gather lines as they are sent, or from a sink the
// test sets itself.
class output : public host_core {};

TEST_F(output, console_lines_are_never_cut) {
    std::string big(5000, 'x');
    t_probe* p = loose("p");
    t_object* seen = nullptr;
    zev_set_console_sink([&](const t_console_line& l) {
        seen = const_cast<t_object*>(l.source);
        console.push_back(l.text);
    });
    object_error(p, "%s%d", big.c_str(), 7);
    EXPECT_EQ(seen, p);
    // No object is named here, so the sink gets a null source, which replaces the p still held in
    // seen.
    error("plain %s", "error");
    EXPECT_EQ(seen, nullptr);
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0], big + "7");
    EXPECT_EQ(console[1], "plain error");
    object_free(p);
}

TEST_F(output, the_dump_outlet_is_the_one_stored_as_dumpout) {
    t_probe* p = loose("p");
    t_outlet* plain = outlet_new(p, nullptr);
    t_outlet* dump = outlet_new(p, nullptr);
    object_obex_store(p, gensym("dumpout"), dump);
    t_atom a[2];
    atom_setlong(a, 1);
    atom_setsym(a + 1, gensym("two"));
    // plain was made first, yet the reply goes to the outlet stored under "dumpout": the choice
    // depends on that name, not on the order of creation.
    object_obex_dumpout(p, gensym("reply"), 2, a);
    outlet_anything(plain, gensym("other"), 0, nullptr);
    EXPECT_EQ(outlets, (std::vector<std::string>{"dumpout reply 1 two", "outlet other"}));
    t_object* found = nullptr;
    EXPECT_EQ(object_obex_lookup(p, gensym("dumpout"), &found), ZEV_ERR_NONE);
    EXPECT_EQ(found, dump);
    EXPECT_EQ(object_obex_lookup(p, gensym("nothing"), &found), ZEV_ERR_GENERIC);
    // A failed lookup clears the result, which still held dump from the call before.
    EXPECT_EQ(found, nullptr);
    // The four are p, its two outlets and the patcher top; after the free only top is left.
    EXPECT_EQ(zev_live_objects(), 4);
    object_free(p);  // the outlets go with it
    EXPECT_EQ(zev_live_objects(), 1);
}

TEST_F(output, quickref_lists_messages_and_attributes) {
    t_probe* p = loose("p");
    object_quickref(p, nullptr, 0, nullptr);
    EXPECT_EQ(take_console(), (std::vector<std::string>{"post: probe: messages: bang int float deflong list anything",
                                                        "post: probe: attributes: c l f s doubled computed"}));
    object_free(p);
}

TEST_F(output, plug_ins_that_cannot_load_say_why) {
    std::string why;
    EXPECT_FALSE(zev_load_plugin("/nonexistent/plugin.so", &why));
    EXPECT_NE(why.find("plugin.so"), std::string::npos);
    EXPECT_EQ(zev_plugin_properties("/nonexistent/plugin.so"), "");
}

}  // namespace
