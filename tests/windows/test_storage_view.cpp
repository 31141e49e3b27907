// The storage window: slot columns, labels, tint and marks, colours, cells and edits.
#include "windows_fixture.h"

#include <zev/fault.h>

namespace {

using names = std::vector<std::string>;

// Each test starts with the window open and no slot stored, so the slot columns it sees come from
// its own messages. Colour checks read freq's row because it is the first one shown; the second
// row is dimmed, so an untinted cell there would read 0.9 where base has 1.
class storage_view : public windows_fixture {
protected:
    // Two clients with values and the storage window open.
    void SetUp() override {
        windows_fixture::SetUp();
        freq = make("vexil", "", "freq");
        // gain sits one level down, so it is addressed as osc::gain, and osc gets a row of its own
        // between freq and gain.
        make("vexil", "", "gain", subpatcher("osc"));
        start();
        set(freq, "440");
        set(jpatcher_resolvebox(top, gensym("osc::gain"), nullptr), "0.5");
        send(storage, "storagewindow");
        idle();
    }

    // Sends the position straight to the viewer, without a recall. A test can thus place it
    // between slots a and b at fraction f while the stored and live values stay as they are.
    void setslot(t_zev_long a, t_zev_long b, double f) {
        object_method(view(storage_window), gensym("setslot"), a, b, f);
    }

    t_zev_rgba base{1, 1, 1, 1};
    t_zev_rgba tint{0.84, 0.91, 0.54, 1};
    t_object* freq = nullptr;
};

// The colour a slot column carries at tint strength s (1 full, 0 none).
t_zev_rgba tinted(const t_zev_rgba& base, const t_zev_rgba& tint, double s) {
    // At s = 0.75, t is 0.25 and red becomes 0.84 + (1 - 0.84) * 0.25 = 0.88, three quarters of
    // the way from base to tint.
    double t = 1 - s;
    return {tint.red + (base.red - tint.red) * t, tint.green + (base.green - tint.green) * t,
            tint.blue + (base.blue - tint.blue) * t, 1};
}

void expect_colour(const t_zev_rgba& got, const t_zev_rgba& want, const char* what) {
    EXPECT_NEAR(got.red, want.red, 1e-9) << what;
    EXPECT_NEAR(got.green, want.green, 1e-9) << what;
    EXPECT_NEAR(got.blue, want.blue, 1e-9) << what;
    EXPECT_NEAR(got.alpha, want.alpha, 1e-9) << what;
}

TEST_F(storage_view, stored_slots_come_in_ascending_columns_and_the_last_is_tinted) {
    EXPECT_EQ(columns(storage_window), (names{"active", "name"}));
    // Stored out of order, so a column for 2 has to be put in front of the one for 5 instead of
    // being appended.
    for (const char* store : {"store 5", "store 2", "store 9"}) send(storage, store);
    idle();
    EXPECT_EQ(columns(storage_window), (names{"active", "name", "2", "5", "9"}));
    expect_colour(cell(storage_window, "freq", "9").color, tint, "column 9");
    expect_colour(cell(storage_window, "freq", "2").color, base, "column 2");
    EXPECT_EQ(cell(storage_window, "freq", "5").text, "440");
    EXPECT_EQ(cell(storage_window, "freq", "5").component, ZEV_COMPONENT_TEXTEDIT);
}

TEST_F(storage_view, a_new_window_tints_the_highest_used_slot) {
    // Slot 3 is both stored last and recalled, so a tint that followed the current slot would land
    // on column 3. Closing and reopening has to put it on 7, the highest.
    for (const char* text : {"store 7", "store 3", "recall 3", "storage_close", "storagewindow"}) send(storage, text);
    idle();
    EXPECT_EQ(columns(storage_window), (names{"active", "name", "3", "7"}));
    expect_colour(cell(storage_window, "freq", "7").color, tint, "column 7");
    expect_colour(cell(storage_window, "freq", "3").color, base, "column 3");
}

TEST_F(storage_view, labels_show_locks_and_names) {
    struct { const char* name; bool lock; const char* label; } cases[] = {
        {"", false, "4"}, {"", true, "[4]"}, {"intro", false, "4: intro"}, {"intro", true, "[4]: intro"},
    };
    for (auto& c : cases) {
        // The cases share one storage object, so each begins by clearing what the last one stored
        // and named.
        send(storage, "clear");
        send(storage, "store 4");
        if (*c.name) send(storage, (std::string("slotname 4 ") + c.name).c_str());
        if (c.lock) send(storage, "lock 4 1");
        idle();
        // Slot 4 is the only slot, so its label is the last one, after those of active and name.
        EXPECT_EQ(labels(storage_window).back(), c.label) << c.name << " " << c.lock;
        // Takes the lock off before the next case. After the final case this is also why the
        // rebuilt label below reads "4: verse", without brackets.
        send(storage, "lock 4 0");
    }
    // Labels outlive a rebuild of the columns.
    send(storage, "slotname 4 verse");
    send(storage, "storage_close");
    send(storage, "storagewindow");
    EXPECT_EQ(labels(storage_window), (names{"", "Name", "4: verse"}));
}

TEST_F(storage_view, the_tint_moves_between_two_slots_and_marks_their_texts) {
    for (const char* store : {"store 2", "store 5", "store 8"}) send(storage, store);
    idle();
    // f runs from slot 2 to slot 5, so the tint strengths are 1 - f and f: at 0.25, column 2 keeps
    // 0.75 and column 5 gets 0.25. Marks belong to positions strictly between the two. The
    // in-between case comes first, so the later ones also prove that marks are taken off again.
    struct { double f; double s2, s5; bool marked; } cases[] = {
        {0.25, 0.75, 0.25, true}, {0.0, 1.0, 0.0, false}, {1.0, 0.0, 1.0, false},
    };
    for (auto& c : cases) {
        setslot(2, 5, c.f);
        expect_colour(cell(storage_window, "freq", "2").color, tinted(base, tint, c.s2), "column 2");
        expect_colour(cell(storage_window, "freq", "5").color, tinted(base, tint, c.s5), "column 5");
        // Slot 8 was stored last and is the highest, so its column has to give up the tint when
        // the position moves.
        expect_colour(cell(storage_window, "freq", "8").color, base, "column 8");
        long want = c.marked ? ZEV_STYLE_MARKED : ZEV_STYLE_PLAIN;
        EXPECT_EQ(cell(storage_window, "freq", "2").style, want) << c.f;
        EXPECT_EQ(cell(storage_window, "freq", "5").style, want) << c.f;
        EXPECT_EQ(cell(storage_window, "freq", "8").style, ZEV_STYLE_PLAIN) << c.f;
    }
}

TEST_F(storage_view, the_current_slot_is_marked_once_its_values_were_edited) {
    send(storage, "store 1");
    send(storage, "store 2");
    send(storage, "recall 1");
    idle();
    expect_colour(cell(storage_window, "freq", "1").color, tint, "recalled column");
    // The live values still equal those of slot 1, so being current is not enough for a mark.
    EXPECT_EQ(cell(storage_window, "freq", "1").style, ZEV_STYLE_PLAIN);
    set(freq, "220");
    idle();
    EXPECT_EQ(cell(storage_window, "freq", "1").style, ZEV_STYLE_MARKED);
    // Slot 2 also holds 440 and so differs from the live 220 as well, yet it stays plain: the mark
    // follows the current slot, not the comparison of values.
    EXPECT_EQ(cell(storage_window, "freq", "2").style, ZEV_STYLE_PLAIN);
}

TEST_F(storage_view, alternate_rows_are_ninety_percent_as_bright) {
    send(storage, "store 1");
    idle();
    t_dataview_table t = table(storage_window);
    // Stops the test here, since the loop below indexes rows 0 and 1.
    ASSERT_GE(t.rows.size(), 2u);
    // Comparing ratios covers tinted and plain columns alike: a red of 0.84 has to become 0.756 in
    // the row below, and a red of 1 has to become 0.9.
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        const t_zev_rgba& first = t.rows[0].cells[c].color;
        const t_zev_rgba& second = t.rows[1].cells[c].color;
        EXPECT_NEAR(second.red, first.red * 0.9, 1e-9) << t.columns[c].name->s_name;
        EXPECT_NEAR(second.green, first.green * 0.9, 1e-9);
        EXPECT_NEAR(second.blue, first.blue * 0.9, 1e-9);
    }
}

TEST_F(storage_view, removing_every_slot_column_leaves_active_and_name) {
    for (const char* store : {"store 1", "store 2"}) send(storage, store);
    idle();
    // A slot number of -1 stands for all slot columns. The message goes to the viewer, so no
    // delete is sent for slots 1 and 2.
    object_method(view(storage_window), gensym("removeslot"), t_zev_long{-1});
    EXPECT_EQ(columns(storage_window), (names{"active", "name"}));
    for (const char* text : {"store 3", "store 4", "delete 3"}) send(storage, text);
    idle();
    // Columns 1 and 2 do not come back with the later stores, so adding a slot touches just its
    // own column. Deleting 3 leaves slot 4 its number.
    EXPECT_EQ(columns(storage_window), (names{"active", "name", "4"}));
}

TEST_F(storage_view, the_largest_slot_number_finds_no_column_after_it) {
    // The slot table cannot grow to two billion entries here, yet the column is asked for.
    fault_arm(fault_kind::alloc, 1, true);
    // 2147483647 is the largest signed 32-bit value, so looking for the next column by adding one
    // would overflow in that width.
    send(storage, "store freq 2147483647");
    fault_disarm();
    idle();
    send(storage, "store 1");
    idle();
    // Index 2 is the first place after active and name. Columns ascend, so slot 1 belongs there
    // whether or not the huge slot has a column too.
    EXPECT_EQ(columns(storage_window)[2], "1");
}

TEST_F(storage_view, an_edit_changes_the_stored_value_only) {
    send(storage, "store 1");
    send(storage, "store 2");
    idle();
    // Two atoms replace a single number, so the edit also has to cope with a value of a different
    // length.
    EXPECT_EQ(edit(storage_window, "freq", "1", "880 hz"), ZEV_ERR_NONE);
    EXPECT_EQ(ask("getstoredvalue freq 1"), "freq 880 hz");
    EXPECT_EQ(ask("getstoredvalue freq 2"), "freq 440");
    // The client itself keeps its value: editing a cell is not a recall.
    EXPECT_EQ(value(freq), "440");
    EXPECT_EQ(cell(storage_window, "freq", "1").text, "880 hz");
}

TEST_F(storage_view, an_edit_leaves_the_preset_set_unsaved) {
    send(storage, "store 1");
    idle();
    auto* x = static_cast<t_vexilstorage*>(jbox_get_object(storage));
    // Cleared after the store, so that the 1 found below can only come from the edit.
    x->unsaved = 0;
    EXPECT_EQ(edit(storage_window, "freq", "1", "220"), ZEV_ERR_NONE);
    EXPECT_EQ(x->unsaved, 1);
}

TEST_F(storage_view, sub_patcher_rows_and_missing_records_show_empty_cells) {
    send(storage, "store freq 1");  // freq only
    idle();
    EXPECT_EQ(row_names(storage_window), (names{"freq", "osc", "gain"}));
    EXPECT_EQ(cell(storage_window, "freq", "1").text, "440");
    EXPECT_EQ(cell(storage_window, "gain", "1").text, "");
    EXPECT_EQ(cell(storage_window, "osc", "1").text, "");
    EXPECT_EQ(cell(storage_window, "gain", "name").indent, 1);
    // Nothing stored, nothing to edit: the edit is dropped, no record appears.
    EXPECT_EQ(edit(storage_window, "gain", "1", "0.9"), ZEV_ERR_NONE);
    // ask answers "" when no reply arrives, which is how a missing record shows here.
    EXPECT_EQ(ask("getstoredvalue osc::gain 1"), "");
    EXPECT_EQ(cell(storage_window, "gain", "1").text, "");
}

}  // namespace
