// Taking part in the parameter system: the report after each change of the preset set,
// the initial value, and the attributes that follow the parameter system's state.
#include <zev/document.h>

#include "persist_fixture.h"

namespace {

using dict_ptr = zev::object_ptr<t_dictionary>;

class param : public persist_fixture {
protected:
    // Counts run on from earlier work, so a test copies them before the step it checks and
    // compares differences, not totals.
    t_parameter_calls calls() { return zev_parameter_calls(x()); }
    // Item 14 as the object set it, as text.
    std::string item14() {
        long ac = 0;
        t_atom* av = nullptr;
        object_parameter_getinfo(x(), 14, &ac, &av);
        // As a named local, held is destroyed only after the return expression has been evaluated,
        // so it is still alive while atoms_to_text reads av. A temporary would be gone by then.
        zev::atoms held(ac, av);
        return atoms_to_text(ac, av);
    }
};

struct report_case {
    int enable, initmode;
    long value_changed, current_to_initial;
};

class param_report : public param, public ::testing::WithParamInterface<report_case> {};

TEST_P(param_report, follows_every_store) {
    const report_case& k = GetParam();
    ask("parameter_enable " + std::to_string(k.enable));
    ask("paraminitmode " + std::to_string(k.initmode));
    // Copied after both attributes are set, so a report caused by setting them is not counted with
    // those of the store.
    t_parameter_calls before = calls();
    store(1, "1", "2", "3");
    EXPECT_EQ(calls().value_changed - before.value_changed, k.value_changed);
    EXPECT_EQ(calls().current_to_initial - before.current_to_initial, k.current_to_initial);
    // An initial value must exist exactly when the store made one: the case {1, 0, 1, 0} reports a
    // change yet leaves the initial value null.
    EXPECT_EQ(zev_parameter_initial(x()) != nullptr, k.current_to_initial > 0);
}

// The full truth table of the two switches: value_changed follows parameter_enable alone, while
// current_to_initial needs both to be 1.
INSTANTIATE_TEST_SUITE_P(cases, param_report, ::testing::Values(
    report_case{0, 0, 0, 0}, report_case{0, 1, 0, 0}, report_case{1, 0, 1, 0}, report_case{1, 1, 1, 1}));

TEST_F(param, paraminitmode_on_makes_the_preset_set_the_initial_value_at_once) {
    store(1, "1", "2", "3");
    ask("parameter_enable 1");
    // The set was stored before the parameter was enabled and no store follows, so the one report
    // counted below can come only from switching paraminitmode on.
    t_parameter_calls before = calls();
    ask("paraminitmode 1");
    EXPECT_EQ(calls().current_to_initial - before.current_to_initial, 1);
    ASSERT_NE(zev_parameter_initial(x()), nullptr);
    EXPECT_NE(dictionary_tojson(zev_parameter_initial(x())).find("\"1\":{\"id\":1"), std::string::npos);
}

TEST_F(param, switching_on_and_off) {
    EXPECT_EQ(object_attr_getinvisible(x(), gensym("paraminitmode")), 1);
    ask("parameter_enable 1");
    EXPECT_EQ(item14(), "0");
    EXPECT_EQ(object_attr_getinvisible(x(), gensym("paraminitmode")), 0);
    EXPECT_EQ(object_attr_getdisabled(x(), gensym("savemode")), 0);
    // The write brings unsaved to 0, so the checks below can tell a repeated parameter_enable 1,
    // which leaves it at 0, from a real change back to 0, which sets it to 1.
    ask("write clean");
    ask("parameter_enable 1");  // no change: nothing happens
    EXPECT_EQ(x()->unsaved, 0);
    ask("parameter_enable 0");
    EXPECT_EQ(object_attr_getinvisible(x(), gensym("paraminitmode")), 1);
    EXPECT_EQ(x()->unsaved, 1);
}

TEST_F(param, an_initial_value_from_the_parameter_system_replaces_the_autorestore_file) {
    store(1, "1", "2", "3");
    ask("write restored");
    // The file holds slot 1 and this value holds slot 6, so the store text at the end shows which
    // of the two was used.
    dict_ptr initial(dictionary_fromjson("{\"vexilstorage\":{\"slots\":{\"6\":{\"id\":6,\"data\":{\"a\":66}}}}}", nullptr));
    t_object* p = subpatcher("later");
    make("vexil", "", "a", p);
    t_object* box = make("vexilstorage", "restored", "restored", p);
    auto* y = static_cast<t_vexilstorage*>(jbox_get_object(box));
    // The state must be set before the first idle, because a start-up read would happen there.
    ASSERT_EQ(zev_parameter_set_state(y, true, true, initial.get()), ZEV_ERR_NONE);
    EXPECT_EQ(object_attr_getdisabled(y, gensym("savemode")), 1);
    EXPECT_EQ(object_attr_getdisabled(y, gensym("autorestore")), 1);
    take_dump();
    idle();
    EXPECT_EQ(take_dump(), lines{});  // no start-up read
    EXPECT_EQ(store_text(y), "slot 6 []\n  a = 66\n");

    // The parameter system stops supplying it: the attributes are enabled again.
    ASSERT_EQ(zev_parameter_set_state(y, true, false, nullptr), ZEV_ERR_NONE);
    // The parameter is still enabled here. It is the supplied value that disables both attributes,
    // not parameter_enable, which alone leaves savemode enabled in switching_on_and_off.
    EXPECT_EQ(object_attr_getdisabled(y, gensym("savemode")), 0);
    EXPECT_EQ(object_attr_getdisabled(y, gensym("autorestore")), 0);
}

TEST_F(param, a_patcher_document_gives_the_parameter_state) {
    t_document_patcher doc;
    std::string why;
    ASSERT_TRUE(document_parse(
        "{\"patcher\": {\"boxes\": [{\"class\": \"vexil\", \"varname\": \"a\"},"
        "{\"class\": \"vexilstorage\", \"varname\": \"doc\", \"args\": [\"doc\"], \"parameter\": {\"enable\": 1,"
        "\"supplied\": 1, \"initial\": {\"vexilstorage\": {\"slots\": {\"2\": {\"id\": 2, \"data\": {\"a\": 3}}}}}}}]}}",
        &doc, &why))
        << why;
    t_object* loaded = document_load(doc);
    ASSERT_NE(loaded, nullptr);
    t_object* box = jpatcher_resolvebox(loaded, gensym("doc"), nullptr);
    ASSERT_NE(box, nullptr);
    // Empties the dump, so that the check after idle sees just what the loaded document's start-up
    // prints.
    take_dump();
    idle();
    auto* y = static_cast<t_vexilstorage*>(jbox_get_object(box));
    EXPECT_EQ(object_attr_getlong(y, gensym("parameter_enable")), 1);
    EXPECT_EQ(take_dump(), lines{});  // the parameter system, not the file, restores
    EXPECT_EQ(store_text(y), "slot 2 []\n  a = 3\n");
    jpatcher_close(loaded);
    idle();
}

TEST_F(param, closing_saves_nothing_while_the_parameter_system_supplies_the_value) {
    t_object* p = jpatcher_new(gensym("other"), nullptr, nullptr);
    t_object* box = make("vexilstorage", "closing @autorestore 0 @savemode 1", "", p);
    make("vexil", "", "v", p);
    idle();
    zev_parameter_set_state(jbox_get_object(box), true, true, nullptr);
    // The store changes the set after the last save, so the close has something it could write or
    // ask about. Neither a dump line nor one more dialog may follow.
    ask(box, "store 1");
    std::size_t dialogs = dialogs_shown().size();
    jpatcher_close(p);
    idle();
    EXPECT_EQ(take_dump(), lines{});
    EXPECT_EQ(dialogs_shown().size(), dialogs);
}

}  // namespace
