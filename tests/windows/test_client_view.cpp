// The client window: rows from the client tree, cell texts and values, menus, edits,
// flat and tree modes.
#include "windows_fixture.h"

namespace {

using names = std::vector<std::string>;

// Every test starts from the tree built here, so the expected rows, values and indents below all
// follow from SetUp: freq at the top holding 440 hz, and osc as a node with two clients under it.
class client_view : public windows_fixture {
protected:
    // freq at the top, osc::gain and osc::shape below, the client window open.
    void SetUp() override {
        windows_fixture::SetUp();
        freq = make("vexil", "", "freq");
        t_object* osc = subpatcher("osc");
        make("vexil", "", "gain", osc);
        make("vexil", "", "shape", osc);
        start();
        set(freq, "440 hz");
        send(storage, "clientwindow");
        idle();
    }

    std::string text(const char* row, const char* column) const { return cell(client_window, row, column).text; }

    // Kept because some tests read the value from the client itself. The clients gain and shape
    // are reached by row or path name alone.
    t_object* freq = nullptr;
};

// Two columns, active and interp_arg, have empty header labels, so names and labels are checked
// apart. The node osc has a row of its own, and gain and shape stand one indent deeper than freq.
TEST_F(client_view, shows_six_columns_and_the_tree) {
    EXPECT_EQ(columns(client_window), (names{"active", "name", "priority", "interp", "interp_arg", "data"}));
    EXPECT_EQ(labels(client_window), (names{"", "Name", "Priority", "Interp", "", "Data"}));
    EXPECT_EQ(row_names(client_window), (names{"freq", "osc", "gain", "shape"}));
    EXPECT_EQ(text("freq", "data"), "440 hz");
    EXPECT_EQ(text("freq", "priority"), "0");
    EXPECT_EQ(text("freq", "interp"), "linear");
    // The whole cell is fetched because a checkbox carries its state in value, as one atom, and
    // not in the text.
    t_dataview_cell active = cell(client_window, "freq", "active");
    EXPECT_EQ(active.component, ZEV_COMPONENT_CHECKBOX);
    ASSERT_EQ(active.value.size(), 1u);
    EXPECT_EQ(atom_getlong(active.value.data()), 1);
    EXPECT_EQ(cell(client_window, "gain", "name").indent, 1);
    EXPECT_EQ(cell(client_window, "freq", "name").indent, 0);
}

// Goes both ways: first messages to the storage object change what the cells show, then entries
// chosen in the cell change what getinterp answers.
TEST_F(client_view, interpolation_modes_show_and_choose_by_the_menu) {
    // Text and index do not map one to one: pow 2 and exp both show "exponential curve", yet pow
    // has index 4 and exp index 0. Numeric arguments show two decimals, and a mode sent without
    // one shows its default, as ithresh does with 0.50. The table row stands last, so the mode and
    // its table name are in place when the second list starts.
    struct { const char* mode; const char* text; long index; const char* arg; } shown[] = {
        {"off", "none", 0, ""},          {"linear", "linear", 1, ""},
        {"thresh 0.25", "threshold", 2, "0.25"}, {"ithresh", "inverted threshold", 3, "0.50"},
        {"pow 2", "exponential curve", 4, "2.00"}, {"exp", "exponential curve", 0, "1.00"},
        {"table curve", "table", 5, "curve"},
    };
    t_object* dv = dataview(client_window);
    for (auto& c : shown) {
        send(storage, (std::string("interp freq ") + c.mode).c_str());
        idle();
        EXPECT_EQ(text("freq", "interp"), c.text) << c.mode;
        EXPECT_EQ(text("freq", "interp_arg"), c.arg) << c.mode;
        // Goes in as the room in av and comes back as the number of atoms written, here 4 and then
        // 1.
        long ac = 4;
        t_atom av[4];
        object_method(jdataview_getclient(dv), gensym("getcellvalue"), gensym("interp"), row(client_window, "freq"), &ac,
                      static_cast<t_atom*>(av));
        ASSERT_EQ(ac, 1);
        EXPECT_EQ(atom_getlong(av), c.index) << c.mode;
    }
    // Choosing an entry does not bring back an earlier number: pow and thresh were set to 2 and
    // 0.25 above but come back with 1.0. The table name does survive the other modes, so "table"
    // answers with curve, left by the last row of the first list.
    struct { const char* entry; const char* reply; } chosen[] = {
        {"\"exponential curve\"", "interp freq pow 1.0"}, {"none", "interp freq off"},
        {"threshold", "interp freq thresh 1.0"}, {"table", "interp freq table curve"},
    };
    for (auto& c : chosen) {
        EXPECT_EQ(edit(client_window, "freq", "interp", c.entry), ZEV_ERR_NONE) << c.entry;
        EXPECT_EQ(ask("getinterp freq"), c.reply) << c.entry;
    }
}

// The same cell takes a symbol, nothing or a number depending on the mode, so each part sets the
// mode first and then edits.
TEST_F(client_view, extra_data_edits_follow_the_mode) {
    // Table: a symbol, and the empty symbol without atoms.
    send(storage, "interp freq table");
    idle();
    EXPECT_EQ(edit(client_window, "freq", "interp_arg", "ramp"), ZEV_ERR_NONE);
    EXPECT_EQ(text("freq", "interp_arg"), "ramp");
    // An empty text is a valid edit here. The table name becomes the empty symbol, which the reply
    // still spells out as a pair of quotes.
    EXPECT_EQ(edit(client_window, "freq", "interp_arg", ""), ZEV_ERR_NONE);
    EXPECT_EQ(ask("getinterp freq"), "interp freq table \"\"");
    // Linear: an empty cell that no edit changes.
    send(storage, "interp freq linear");
    idle();
    EXPECT_EQ(text("freq", "interp_arg"), "");
    // The result of the edit is left unchecked, as what counts is that the mode comes back without
    // an argument.
    edit(client_window, "freq", "interp_arg", "3");
    EXPECT_EQ(ask("getinterp freq"), "interp freq linear");
    // Thresh: a number.
    send(storage, "interp freq thresh");
    idle();
    edit(client_window, "freq", "interp_arg", "0.75");
    EXPECT_EQ(text("freq", "interp_arg"), "0.75");
}

// Each accepted edit is confirmed by asking the storage object or the client, not just by reading
// the cell again. The row is called gain, but the replies name the client by its full path
// osc::gain.
TEST_F(client_view, priority_active_and_value_edits_reach_the_storage_object) {
    EXPECT_EQ(edit(client_window, "freq", "priority", "7"), ZEV_ERR_NONE);
    EXPECT_EQ(ask("getpriority freq"), "priority freq 7");
    EXPECT_EQ(edit(client_window, "gain", "active", "0"), ZEV_ERR_NONE);
    EXPECT_EQ(ask("getactive osc::gain"), "active osc::gain 0");
    EXPECT_EQ(edit(client_window, "gain", "active", ""), ZEV_ERR_NONE);  // a click toggles
    EXPECT_EQ(ask("getactive osc::gain"), "active osc::gain 1");
    // The new value has to arrive in the client and then show in the cell as well.
    EXPECT_EQ(edit(client_window, "freq", "data", "220 hz"), ZEV_ERR_NONE);
    EXPECT_EQ(value(freq), "220 hz");
    EXPECT_EQ(text("freq", "data"), "220 hz");
    // The name cell takes no edits.
    EXPECT_NE(edit(client_window, "freq", "name", "other"), ZEV_ERR_NONE);
}

// An edit of a data cell must reach the client even when its name, put in front of the value,
// would form a message the storage object acts on.
TEST_F(client_view, value_edits_set_clients_whatever_their_names) {
    // Names the storage object would read as a query or as one of its own messages.
    t_object* getter = make("vexil", "", "gettime");
    t_object* clear = make("vexil", "", "clear");
    idle();
    // Slot 1 is there to be lost: if the edit of the client clear were taken as the clear message,
    // the slot list at the end would be empty.
    send(storage, "store 1");
    idle();
    EXPECT_EQ(edit(client_window, "gettime", "data", "12"), ZEV_ERR_NONE);
    EXPECT_EQ(value(getter), "12");
    EXPECT_EQ(edit(client_window, "clear", "data", "1"), ZEV_ERR_NONE);
    EXPECT_EQ(value(clear), "1");
    EXPECT_EQ(ask("getslotlist"), "slotlist 1");
}

TEST_F(client_view, a_value_cell_never_writes_beyond_the_room_given) {
    // The value of freq is two atoms, 440 and hz, while the call is told there is room for one.
    // The second atom holds a marker that must still be there afterwards.
    t_atom av[2];
    atom_setsym(av + 1, gensym("untouched"));
    long ac = 1;
    object_method(view(client_window), gensym("getcellvalue"), gensym("data"), row(client_window, "freq"), &ac,
                  static_cast<t_atom*>(av));
    EXPECT_EQ(ac, 1);
    // 440 has an exact float form, so plain equality is enough.
    EXPECT_EQ(atom_getfloat(av), 440.0f);
    EXPECT_EQ(atom_getsym(av + 1), gensym("untouched"));
}

// In flat mode the node osc has no row, and clients show their full path without indent. Sorting
// works only in this mode, and there on every column except interp_arg.
TEST_F(client_view, flat_mode_lists_paths_without_nodes_and_sorts) {
    send(storage, "flat 1");
    idle();
    EXPECT_EQ(row_names(client_window), (names{"freq", "osc::gain", "osc::shape"}));
    EXPECT_EQ(cell(client_window, "osc::gain", "name").indent, 0);
    t_object* dv = dataview(client_window);
    for (const char* col : {"active", "name", "priority", "interp", "data"})
        EXPECT_EQ(jdataview_sort(dv, gensym(col), 1), ZEV_ERR_NONE) << col;
    EXPECT_NE(jdataview_sort(dv, gensym("interp_arg"), 1), ZEV_ERR_NONE);
    // The loop above ends sorted by data, so this sort has to replace that order. Descending by
    // name gives osc::shape, osc::gain, freq.
    EXPECT_EQ(jdataview_sort(dv, gensym("name"), -1), ZEV_ERR_NONE);
    EXPECT_EQ(row_names(client_window), (names{"osc::shape", "osc::gain", "freq"}));
    send(storage, "flat 0");
    idle();
    // Tree order is back although the last sort was descending by name.
    EXPECT_EQ(row_names(client_window), (names{"freq", "osc", "gain", "shape"}));
    for (const char* col : {"active", "name", "priority", "interp", "interp_arg", "data"})
        EXPECT_NE(jdataview_sort(dv, gensym(col), 1), ZEV_ERR_NONE) << col;
}

// The alias is added in parentheses and does not replace the name, which is the short name in tree
// mode and the path in flat mode.
TEST_F(client_view, an_alias_follows_the_name) {
    send(storage, "alias osc::gain level");
    idle();
    EXPECT_EQ(row_names(client_window), (names{"freq", "osc", "gain (level)", "shape"}));
    send(storage, "flat 1");
    idle();
    EXPECT_EQ(row_names(client_window), (names{"freq", "osc::gain (level)", "osc::shape"}));
}

// A client without a set priority shows 0, as freq does, but a sub-patcher's cell stays empty
// until a priority is given.
TEST_F(client_view, sub_patcher_rows_show_only_a_given_priority) {
    EXPECT_EQ(text("osc", "priority"), "");
    for (const char* col : {"interp", "interp_arg", "data"}) EXPECT_EQ(text("osc", col), "") << col;
    send(storage, "priority osc 3");
    idle();
    EXPECT_EQ(text("osc", "priority"), "3");
}

// Lower priorities come first, compared among the rows of one level. Inside osc, shape at -1
// passes gain at 0; at the top, osc at 0 passes freq at 5.
TEST_F(client_view, rows_follow_priorities_and_leave_gone_clients_out) {
    send(storage, "priority freq 5");
    send(storage, "priority osc::shape -1");
    send(storage, "flat 0");  // rebuilds the rows
    idle();
    EXPECT_EQ(row_names(client_window), (names{"osc", "shape", "gain", "freq"}));
    EXPECT_EQ(ask("getclientlist"), "clientlist osc::shape");
    // Deleting the one box takes the node and both clients inside it out of the rows.
    jbox_delete(jpatcher_resolvebox(top, gensym("osc"), nullptr));
    idle();
    EXPECT_EQ(row_names(client_window), (names{"freq"}));
}

// The clue labels are longer than the header labels: interp_arg has an empty header but is called
// "Interpolation Extra Data" here.
TEST_F(client_view, header_clues) {
    struct { const char* column; const char* label; } cases[] = {
        {"active", "Active"}, {"name", "Name"}, {"priority", "Priority"},
        {"interp", "Interpolation Mode"}, {"interp_arg", "Interpolation Extra Data"}, {"data", "Client Data"},
    };
    for (auto& c : cases) {
        // Both start as null, so the assertions below show that the call filled them in before
        // they are read.
        t_symbol* label = nullptr;
        t_symbol* clue = nullptr;
        EXPECT_EQ(jdataview_columnclue(dataview(client_window), gensym(c.column), &label, &clue), ZEV_ERR_NONE);
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->s_name, c.label);
        ASSERT_NE(clue, nullptr);
        // The wording is left open; the clue only has to be longer than ten characters.
        EXPECT_GT(std::string(clue->s_name).size(), 10u);
    }
}

}  // namespace
