// Data views: columns and their settings, rows and redraw requests, what the view asks
// its client, edits as a user makes them, sorting, scrolling and the rendered table.
#include "window_check.h"

#include "zev/patcher.h"
#include "zev/sysmem.h"
#include "zev/text.h"

namespace {

// Opens a window with a data view and three rows for each test. The view's client writes what it
// is asked and told to view_log, so tests check both the state of the data view and the
// conversation with the client.
class dataview_test : public window_fixture {
protected:
    // The base fixture comes first, and the rows must be filled before the window is opened with
    // them. Clearing the log last hides what was asked while opening, so a test sees its own calls
    // only.
    void SetUp() override {
        window_fixture::SetUp();
        rows = {test_row("osc", 3, true, 1, "440.0"), test_row("gain", 10, false, 0, "0.5"),
                test_row("pan", 2, true, 2, "x y")};
        patcher = open_view_window(&view, rows);
        ASSERT_NE(view, nullptr);
        dv = view->dv;
        view_log().clear();
    }
    t_symbol* S(const char* s) { return gensym(s); }
    // Follows the data view's present order, which sorting changes, and not the order of the rows
    // vector. A row reference is the address of a test_row, hence the cast.
    std::string names_shown() {
        std::string out;
        for (t_zev_rowref rr : jdataview_getrows(dv)) out += (out.empty() ? "" : " ") + static_cast<test_row*>(rr)->name;
        return out;
    }
    // Goes by index over all columns, so hidden ones are listed too.
    std::string columns_of(t_object* d) {
        std::string out;
        for (long i = 0; i < jdataview_getnumcolumns(d); ++i)
            out += (i ? " " : "") + std::string(jcolumn_getname(jdataview_getnthcolumn(d, i))->s_name);
        return out;
    }
    // Edits a cell with atoms parsed from text; answers the log line of the edit or "".
    std::string edit(const char* column, test_row& r, const char* text) {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, text);
        view_log().clear();
        t_zev_err err = jdataview_edit_cell(dv, S(column), ref(r), ac, av);
        // Text without atoms may leave av null, as when an edit passes no value at all.
        if (av) sysmem_freeptr(av);
        std::string line;
        // The client may log questions during the edit as well, so the line is picked by its
        // prefix. With several such lines the last one counts.
        for (const std::string& l : view_log())
            if (l.rfind("setvalue", 0) == 0) line = l;
        // Ties the answer to the effect: success must come with a value message, and an error must
        // come without one.
        EXPECT_EQ(err == ZEV_ERR_NONE, !line.empty()) << column << " " << text;
        return line;
    }

    // Row references point into this vector, so a test may change its elements but must not add or
    // remove any while the view lists them.
    std::vector<test_row> rows;
    t_testview* view = nullptr;
    t_object* patcher = nullptr;
    t_object* dv = nullptr;
};

TEST_F(dataview_test, columns_keep_order_inserts_and_hidden_ones) {
    // Both counts are taken before the view exists and compared after it is freed, so a column
    // left behind shows up either as an object or as a memory block.
    long live = zev_live_objects();
    long blocks = sysmem_liveblocks();
    t_object* d = jdataview_new();
    EXPECT_NE(jdataview_addcolumn(d, S("a"), nullptr), nullptr);
    jdataview_addcolumn(d, S("c"), nullptr);
    // The third argument names the column to insert before. The order grows from a c to a b c,
    // then a b c z, and h goes in front of c to give a b h c z.
    jdataview_addcolumn(d, S("b"), S("c"));
    jdataview_addcolumn(d, S("z"), S("nosuch"));  // before a column that is not there: the end
    EXPECT_EQ(jdataview_addcolumn(d, S("a"), nullptr), nullptr);  // names are unique
    EXPECT_EQ(jdataview_addcolumn(d, nullptr, nullptr), nullptr);
    t_object* h = jdataview_addcolumn_hidden(d, S("h"), S("c"));
    EXPECT_EQ(columns_of(d), "a b h c z");
    EXPECT_EQ(jdataview_getnamedcolumn(d, S("h")), h);
    // Hidden columns count here: with five columns the last index is 4.
    EXPECT_EQ(jdataview_getnthcolumn(d, 5), nullptr);
    EXPECT_EQ(jdataview_getnthcolumn(d, -1), nullptr);
    t_zev_column_info info;
    jcolumn_getinfo(h, &info);
    EXPECT_TRUE(info.hidden);
    object_method(d, S("showhidden"));
    jcolumn_getinfo(h, &info);
    EXPECT_FALSE(info.hidden);
    jdataview_deletecolumn(d, S("b"));
    jdataview_deletecolumn(d, S("nosuch"));
    EXPECT_EQ(columns_of(d), "a h c z");
    EXPECT_EQ(jdataview_getnumcolumns(d), 4);
    object_free(d);
    EXPECT_EQ(zev_live_objects(), live) << "columns are freed with their view";
    EXPECT_EQ(sysmem_liveblocks(), blocks);
}

TEST_F(dataview_test, column_settings) {
    t_object* col = jdataview_getnamedcolumn(dv, S("data"));
    jcolumn_setlabel(col, S("Data"));
    jcolumn_setwidth(col, 120);
    jcolumn_setminwidth(col, 20);
    jcolumn_setmaxwidth(col, -1);
    jcolumn_setindentspacing(col, 15);
    jcolumn_setsortable(col, 1);
    jcolumn_setreference(col, 9);
    // Setting values does not count as an update; this call does, and its message is kept as the
    // last one.
    jcolumn_update(col, S("columnnamechanged"));
    t_zev_column_info info;
    ASSERT_TRUE(jcolumn_getinfo(col, &info));
    EXPECT_EQ(info.label, S("Data"));
    EXPECT_EQ(info.width, 120);
    EXPECT_EQ(info.minwidth, 20);
    EXPECT_EQ(info.maxwidth, -1);
    EXPECT_EQ(info.indentspacing, 15);
    EXPECT_EQ(info.sortable, 1);
    EXPECT_EQ(jcolumn_getreference(col), 9);
    // The message names were not set in this test. They come from the way the view set up its
    // columns, and changing the other settings must leave them alone.
    EXPECT_EQ(info.valuemsg, S("data_setvalue"));
    EXPECT_EQ(info.textstylemsg, S("getcelltextstyle"));
    EXPECT_EQ(info.updates, 1);
    EXPECT_EQ(info.lastupdate, S("columnnamechanged"));
    // Both a wrong kind of object and a null one must be turned away without being read as a
    // column.
    EXPECT_EQ(jcolumn_getname(dv), nullptr);  // a data view is no column
    EXPECT_FALSE(jcolumn_getinfo(nullptr, &info));
}

TEST_F(dataview_test, rows_and_redraw_requests) {
    test_row extra("extra");
    // A list that mixes a known and a new row: osc keeps its place and extra goes to the end.
    t_zev_rowref more[] = {ref(rows[0]), ref(extra)};
    jdataview_addrows(dv, 2, more);  // osc is listed already
    EXPECT_EQ(names_shown(), "osc gain pan extra");
    jdataview_deleterow(dv, ref(rows[1]));
    // Deleting the same row again changes nothing.
    jdataview_deleterow(dv, ref(rows[1]));
    EXPECT_EQ(names_shown(), "osc pan extra");
    EXPECT_FALSE(jdataview_hasrow(dv, ref(rows[1])));

    jdataview_redrawcell(dv, S("data"), ref(rows[0]));
    jdataview_redrawrow(dv, ref(rows[2]));
    jdataview_redrawrow(dv, nullptr);
    std::vector<t_dataview_redraw> r = jdataview_getredraws(dv);
    ASSERT_EQ(r.size(), 3u);
    // A request for a cell names column and row, one for a row has a null column, and one for
    // everything has null in both.
    EXPECT_TRUE(r[0].column == S("data") && r[0].row == ref(rows[0]));
    EXPECT_TRUE(r[1].column == nullptr && r[1].row == ref(rows[2]));
    EXPECT_TRUE(r[2].column == nullptr && r[2].row == nullptr);
    jdataview_clearredraws(dv);
    EXPECT_TRUE(jdataview_getredraws(dv).empty());
    EXPECT_TRUE(view_log().empty());  // requests are recorded, nothing is asked

    // The view forgets its rows here, while extra, a local of this test, still exists.
    jdataview_clear(dv);
    EXPECT_EQ(jdataview_getnumrows(dv), 0);
}

TEST_F(dataview_test, render_asks_the_client_with_the_documented_signatures) {
    // Changed before rendering, because the client answers from the row at the time it is asked.
    // Pan thus shows the marked style and an indent of 2.
    rows[2].marked = true;
    rows[2].indent = 2;
    t_dataview_table t;
    ASSERT_EQ(window_render(patcher, &t), ZEV_ERR_NONE);
    EXPECT_EQ(t.title, "Test [a]");
    ASSERT_EQ(t.columns.size(), 5u);
    EXPECT_EQ(t.columns[4].label, S("data"));
    ASSERT_EQ(t.rows.size(), 3u);
    const t_dataview_row& pan = t.rows[2];
    EXPECT_EQ(pan.row, ref(rows[2]));
    EXPECT_EQ(pan.cells[1].text, "pan");
    EXPECT_EQ(pan.cells[1].indent, 2);
    EXPECT_EQ(pan.cells[3].text, "table");
    EXPECT_EQ(pan.cells[3].component, ZEV_COMPONENT_MENU);
    EXPECT_EQ(pan.cells[4].style, ZEV_STYLE_MARKED);
    EXPECT_EQ(pan.cells[4].color.red, 1);  // the client's own colour
    EXPECT_EQ(pan.cells[4].color.green, 0);
    EXPECT_EQ(pan.cells[1].style, ZEV_STYLE_PLAIN);  // no text-style message: not asked
    ASSERT_EQ(pan.cells[0].value.size(), 1u);           // check boxes show their value
    EXPECT_EQ(atom_getlong(&pan.cells[0].value[0]), 1);
    EXPECT_TRUE(t.rows[0].cells[4].value.empty());
    // Rows alternate between the two row colours.
    EXPECT_EQ(t.rows[0].cells[1].color.red, 1);
    EXPECT_EQ(t.rows[1].cells[1].color.red, 0.5);
    EXPECT_EQ(t.rows[2].cells[1].color.red, 1);

    const std::vector<std::string>& log = view_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "getcelltext name pan 2048"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "getcelltextstyle data pan"), log.end());
    // The name column has no text-style message, so its client must not be asked for a style,
    // while the data column's is.
    EXPECT_EQ(std::find(log.begin(), log.end(), "getcelltextstyle name pan"), log.end());
    // One question for each of the three rows: of the five columns, just the check box needs its
    // value.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("getcellvalue", 0) == 0; }), 3);

    // Reveals the columns hidden so far, so the one added next is the only hidden column and the
    // table must stay at five.
    jdataview_showhidden(dv);
    jdataview_addcolumn_hidden(dv, S("later"), nullptr);
    jdataview_render(dv, &t);
    EXPECT_EQ(t.columns.size(), 5u);  // hidden columns are not drawn
}

TEST_F(dataview_test, a_value_counted_beyond_its_room_is_cut_back) {
    // The client now reports far more atoms than it wrote. Both readers of a cell value have to
    // bring the count back: rendering still shows one atom, and the click below still finds osc on
    // and turns it off.
    view->reported_extra = jdataview_cellvalue_size;  // a client counting more than it wrote
    t_dataview_table t;
    jdataview_render(dv, &t);
    ASSERT_EQ(t.rows[0].cells[0].value.size(), 1u);
    EXPECT_EQ(edit("active", rows[0], ""), "setvalue active osc 0");
}

TEST_F(dataview_test, clues_row_objects_and_selection) {
    t_symbol* label = nullptr;
    t_symbol* clue = nullptr;
    EXPECT_EQ(jdataview_columnclue(dv, S("name"), &label, &clue), ZEV_ERR_NONE);
    EXPECT_EQ(label, S("Name"));
    EXPECT_EQ(clue, S("Name of rows."));
    // The column data exists but has no clue to give, and it fails just as an unknown column does.
    EXPECT_NE(jdataview_columnclue(dv, S("data"), &label, &clue), ZEV_ERR_NONE);
    EXPECT_NE(jdataview_columnclue(dv, S("nosuch"), &label, &clue), ZEV_ERR_NONE);
    EXPECT_EQ(jdataview_getrowobject(dv, S("name"), ref(rows[1])), ref(rows[1]));
    EXPECT_EQ(jdataview_selectcell(dv, S("name"), ref(rows[1])), ZEV_ERR_NONE);
    EXPECT_EQ(view_log().back(), "selected name gain");
    // A row that was not added to the view. It can be neither selected nor asked for its object.
    test_row stranger("stranger");
    EXPECT_NE(jdataview_selectcell(dv, S("name"), ref(stranger)), ZEV_ERR_NONE);
    EXPECT_EQ(jdataview_getrowobject(dv, S("name"), ref(stranger)), nullptr);
}

TEST_F(dataview_test, edits_reach_the_value_message_as_a_user_makes_them) {
    // The menu has the entries 0 to 2. Entry 2, "table", is refused by number and by text alike,
    // and so are 3 and -1. A menu without a value has nothing to choose, while a check box flips
    // and a text field passes on no atoms. The edits are logged and do not alter the rows: osc
    // still counts as on after it was sent 0.
    struct {
        const char* column;
        int row;
        const char* atoms;
        const char* expect;  // the value message's line, "" when refused
    } cases[] = {
        {"priority", 0, "7", "setvalue priority osc 7"},
        {"priority", 0, "", "setvalue priority osc "},       // an emptied text field
        {"data", 2, "1 two 3.5", "setvalue data pan 1 two 3.5"},
        {"active", 0, "0", "setvalue active osc 0"},
        {"active", 1, "5", "setvalue active gain 1"},        // a check box is on or off
        {"active", 0, "", "setvalue active osc 0"},          // a click flips it (osc is on)
        {"active", 1, "", "setvalue active gain 1"},
        {"active", 0, "on", ""},
        {"interp", 0, "1", "setvalue interp osc 1"},
        {"interp", 0, "linear", "setvalue interp osc 1"},    // chosen by its text
        {"interp", 0, "2", ""},                              // a disabled entry
        {"interp", 0, "table", ""},
        {"interp", 0, "3", ""},
        {"interp", 0, "-1", ""},
        {"interp", 0, "", ""},
        {"name", 0, "x", ""},                                // no component, no value message
        {"nosuch", 0, "1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit(c.column, rows[static_cast<std::size_t>(c.row)], c.atoms), c.expect)
            << c.column << " " << c.atoms;

    rows[1].indent = 1;  // its menu passes the entry itself
    EXPECT_EQ(edit("interp", rows[1], "linear"), "setvalue interp gain linear");
    // The same edit went through for osc above, so the refusal comes from the row.
    rows[1].editable = false;
    EXPECT_EQ(edit("priority", rows[1], "4"), "");
    test_row stranger("stranger");
    EXPECT_EQ(edit("priority", stranger, "4"), "");
    jdataview_addcolumn_hidden(dv, S("hidden"), nullptr);
    // Given the same kind of messages as columns that can be edited, so that being hidden is what
    // is left to refuse the edit.
    jcolumn_setvaluemsg(jdataview_getnamedcolumn(dv, S("hidden")), S("data_setvalue"));
    jcolumn_setrowcomponentmsg(jdataview_getnamedcolumn(dv, S("hidden")), S("priority_rowcomponent"));
    EXPECT_EQ(edit("hidden", rows[0], "4"), "");
}

TEST_F(dataview_test, sorting_by_a_sortable_column) {
    // The failed sort must leave the order as it was.
    EXPECT_NE(jdataview_sort(dv, S("data"), 1), ZEV_ERR_NONE);  // not sortable
    EXPECT_EQ(names_shown(), "osc gain pan");
    ASSERT_EQ(jdataview_sort(dv, S("priority"), 1), ZEV_ERR_NONE);
    EXPECT_EQ(names_shown(), "pan osc gain");  // 2 3 10: by number, not by text
    // Descending names happen to give the order already shown, so the ascending sort after it is
    // what proves that names are compared.
    jdataview_sort(dv, S("name"), -1);
    EXPECT_EQ(names_shown(), "pan osc gain");
    jdataview_sort(dv, S("name"), 1);
    EXPECT_EQ(names_shown(), "gain osc pan");
    long direction = 0;
    EXPECT_EQ(jdataview_getsortcolumn(dv, &direction), S("name"));
    EXPECT_EQ(direction, 1);

    // Osc and pan now both have 2. Osc was added first and comes first; gain with 10 stays last.
    rows[0].priority = 2;  // ties keep the order the rows were added in
    jdataview_sort(dv, S("priority"), 1);
    EXPECT_EQ(names_shown(), "osc pan gain");
    jcolumn_setsortable(jdataview_getnamedcolumn(dv, S("priority")), 0);
    // The update makes the view look at the setting again. Its sort column is no longer allowed,
    // so the sort is dropped.
    jcolumn_update(jdataview_getnamedcolumn(dv, S("priority")), S("columnnamechanged"));
    EXPECT_EQ(names_shown(), "osc gain pan");  // no longer sortable: the order added
    EXPECT_EQ(jdataview_getsortcolumn(dv, &direction), nullptr);
}

TEST_F(dataview_test, scroll_values_are_set_back_within_the_content) {
    // Starts at -1, which none of the expected values is, so a value left unwritten shows.
    double min = -1, max = -1, start = -1, size = -1;
    jdataview_getvertscrollvalues(dv, &min, &max, &start, &size);
    EXPECT_EQ(min, 0);
    // Three rows of height 18 make 54.
    EXPECT_EQ(max, 3 * 18);
    jdataview_setvertscrollvalues(dv, 20, 30);
    jdataview_getvertscrollvalues(dv, &min, &max, &start, &size);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(size, 30);
    jdataview_setvertscrollvalues(dv, 500, 30);
    // Null stands for a value the caller does not want.
    jdataview_getvertscrollvalues(dv, nullptr, nullptr, &start, nullptr);
    // A start of 500 is set back to 54 - 30 = 24, where the last page of 30 ends with the content.
    EXPECT_EQ(start, 3 * 18 - 30);
    // The start was 24 and is not set again. It must drop to 0 by itself once there is no content
    // left.
    jdataview_clear(dv);  // what is left of the content bounds the start
    jdataview_getvertscrollvalues(dv, nullptr, &max, &start, nullptr);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(start, 0);

    jdataview_sethorizscrollvalues(dv, -5, 100);
    jdataview_gethorizscrollvalues(dv, &min, &max, &start, &size);
    // Five columns of width 100 make 500, and a negative start is raised to 0.
    EXPECT_EQ(max, 5 * 100);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(size, 100);
}

TEST_F(dataview_test, data_views_are_found_by_client_and_window) {
    EXPECT_EQ(jdataview_getforclient(view), dv);
    EXPECT_EQ(jdataview_getclient(dv), view);
    EXPECT_EQ(window_getdataview(patcher), dv);
    t_dataview_settings s;
    ASSERT_TRUE(jdataview_getsettings(dv, &s));
    // Compares addresses, not colours: the settings point into the client, so a colour changed
    // there needs no further call to be seen.
    EXPECT_EQ(s.rowcolor1, &view->brgba);  // the colours are read where they stand
    EXPECT_EQ(s.rowheight, 18);
    EXPECT_EQ(s.headercluemsg, S("columnclue"));
    // A patcher without a data view. Rendering must fail both through the window and when the
    // patcher is passed as if it were a data view.
    t_object* plain = jpatcher_new(S("plain"), nullptr, nullptr);
    t_dataview_table t;
    EXPECT_NE(window_render(plain, &t), ZEV_ERR_NONE);
    EXPECT_NE(jdataview_render(plain, &t), ZEV_ERR_NONE);
    object_free(plain);
    // Freeing the window takes the data view with it, so the lookup by client must come up empty.
    object_free(patcher);
    EXPECT_EQ(jdataview_getforclient(view), nullptr);
}

}  // namespace
