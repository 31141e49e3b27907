// The window shells: opening, bringing to the front, closing, rectangles, titles, the
// storage object's slot and tree changes reaching open windows, and freeing.
#include "windows_fixture.h"

#include <zev/fault.h>

namespace {

using names = std::vector<std::string>;

// The helpers take a flag that picks the window, and the tests pass client_window or
// storage_window for it.
class shells : public windows_fixture {
protected:
    // Reads a rectangle attribute as text. With a zero count and a null pointer the getter
    // allocates the atoms itself, so they are freed here once the text is made. The four numbers
    // are edges (left, top, right, bottom), not a size.
    std::string rect(const char* attr) const {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(x, gensym(attr), &ac, &av);
        std::string text = atoms_to_text(ac, av);
        if (av) sysmem_freeptr(av);
        return text;
    }
    // Uses EXPECT_TRUE because googletest's ASSERT macros only work in functions that return void.
    t_zev_rect window_rect(bool storage_kind) const {
        t_window_info info;
        EXPECT_TRUE(window_getinfo(window(storage_kind), &info));
        return info.rect;
    }
    std::string title(bool storage_kind) const { return table(storage_kind).title; }
};

// Takes a width and a height, while the attributes hold edges: client_rect 10 20 410 520 is the
// window 10, 20, 400, 500.
void expect_rect(const t_zev_rect& r, double x, double y, double w, double h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

// Opening a window that is already open must keep the same shell and only bring it forward, so the
// pointer from the first opening is compared after each later one.
TEST_F(shells, windows_open_once_and_come_to_the_front) {
    start();
    EXPECT_EQ(shell(client_window), nullptr);
    send(storage, "clientwindow");
    t_object* first = shell(client_window);
    ASSERT_NE(first, nullptr);
    send(storage, "storagewindow");
    EXPECT_EQ(window_frontmost(), window(storage_window));
    send(storage, "clientwindow");
    EXPECT_EQ(shell(client_window), first);
    EXPECT_EQ(window_frontmost(), window(client_window));
    // A double click on the storage object takes the same path to the client window and makes no
    // second one.
    object_method(x, gensym("dblclick"));
    EXPECT_EQ(shell(client_window), first);
    t_window_info info;
    ASSERT_TRUE(window_getinfo(window(client_window), &info));
    EXPECT_TRUE(info.locked);
    EXPECT_TRUE(info.noedit);
    EXPECT_FALSE(info.hscroll);
    EXPECT_FALSE(info.vscroll);
    EXPECT_EQ(info.flags, (std::vector<t_symbol*>{gensym("nomenu")}));
    EXPECT_EQ(title(client_window), "Client Objects [presets]");
    EXPECT_EQ(title(storage_window), "Storage Slots [presets]");
}

// While a window is open, the attribute follows its live position. What remains after closing
// depends on who closed it: a message falls back to the rectangle that was set, a user's close
// keeps the moved one.
TEST_F(shells, rectangles_are_remembered_only_on_a_users_close) {
    start();
    EXPECT_EQ(rect("client_rect"), "100 100 500 600");
    EXPECT_EQ(rect("storage_rect"), "200 200 800 500");
    send(storage, "clientwindow");
    expect_rect(window_rect(client_window), 100, 100, 400, 500);
    // Setting the attribute moves a window that is already open.
    send(storage, "client_rect 10 20 410 520");
    expect_rect(window_rect(client_window), 10, 20, 400, 500);
    // As edges this reads 30 40 330 240, since 30 + 300 = 330 and 40 + 200 = 240.
    t_zev_rect moved{30, 40, 300, 200};
    patcherview_set_rect(jpatcher_get_firstview(window(client_window)), &moved);
    EXPECT_EQ(rect("client_rect"), "30 40 330 240");
    send(storage, "client_close");
    EXPECT_EQ(shell(client_window), nullptr);
    EXPECT_EQ(rect("client_rect"), "10 20 410 520");  // the set one, not the moved one

    // The same move again, this time ended by a user's close, so that only the way of closing
    // differs.
    send(storage, "clientwindow");
    expect_rect(window_rect(client_window), 10, 20, 400, 500);
    patcherview_set_rect(jpatcher_get_firstview(window(client_window)), &moved);
    EXPECT_EQ(window_user_close(window(client_window)), ZEV_ERR_NONE);
    EXPECT_EQ(shell(client_window), nullptr);
    EXPECT_EQ(rect("client_rect"), "30 40 330 240");

    // Any storage object's next client window opens there; storage windows are apart.
    t_object* other = make("vexilstorage", "other");
    idle();
    send(other, "clientwindow");
    send(other, "storagewindow");
    // The helpers window and shell serve the fixture's own storage object, so the window of this
    // second one is reached step by step: from its shell to the viewer, then the viewer's box and
    // the patcher holding it.
    auto* y = static_cast<t_vexilstorage*>(jbox_get_object(other));
    t_object* shell_y = object_method_ptr<t_object>(y, gensym("clientwindow_get"));
    ASSERT_NE(shell_y, nullptr);
    t_object* viewer = nullptr;
    object_method(shell_y, gensym("getviewer"), &viewer);
    t_window_info info;
    ASSERT_TRUE(window_getinfo(jbox_get_patcher(object_get_box(viewer)), &info));
    expect_rect(info.rect, 30, 40, 300, 200);
    // Fewer than four numbers change nothing.
    send(storage, "storage_rect 1 2 3");
    EXPECT_EQ(rect("storage_rect"), "200 200 800 500");
}

// The storage object is made by hand instead of through start(), so that its windows can open
// while the name is still empty.
TEST_F(shells, titles_follow_the_storage_name) {
    storage = make("vexilstorage", "presets");
    x = static_cast<t_vexilstorage*>(jbox_get_object(storage));
    // Before start-up the name may still be empty.
    object_attr_setsym(x, gensym("name"), gensym(""));
    send(storage, "clientwindow");
    send(storage, "storagewindow");
    EXPECT_EQ(title(client_window), "Client Objects []");
    EXPECT_EQ(title(storage_window), "Storage Slots []");
    idle();
    // The expected title is built from the name the object holds after idle, so the test does not
    // depend on what that name is.
    EXPECT_EQ(title(client_window), std::string("Client Objects [") + x->name->s_name + "]");
    // The message carries one quoted symbol with escaped quotes inside; the title shows the quotes
    // without backslashes.
    send(storage, "name \"bank \\\"a\\\"\"");
    EXPECT_EQ(title(storage_window), "Storage Slots [bank \"a\"]");
    // A window opened after the renaming has to start with the right title, not only receive it as
    // a change.
    send(storage, "storage_close");
    send(storage, "storagewindow");
    EXPECT_EQ(title(storage_window), "Storage Slots [bank \"a\"]");
}

TEST_F(shells, slot_changes_reach_an_open_storage_window) {
    make("vexil", "", "freq");
    start();
    send(storage, "storagewindow");
    // The steps build on each other. From slots 1 and 3, insert 2 pushes 3 up to 4; copy 1 7 adds
    // 7; delete 2 leaves a gap, so 4 and 7 keep their numbers; remove 1 closes the gap, so they
    // become 3 and 6; renumber makes them 1 and 2. The columns active and name stay throughout,
    // even after clear.
    struct { const char* message; names columns; } steps[] = {
        {"store 1", {"active", "name", "1"}},
        {"store 3", {"active", "name", "1", "3"}},
        {"insert 2", {"active", "name", "1", "2", "4"}},
        {"copy 1 7", {"active", "name", "1", "2", "4", "7"}},
        {"delete 2", {"active", "name", "1", "4", "7"}},
        {"remove 1", {"active", "name", "3", "6"}},
        {"renumber", {"active", "name", "1", "2"}},
        {"clear", {"active", "name"}},
    };
    for (auto& s : steps) {
        send(storage, s.message);
        idle();
        EXPECT_EQ(columns(storage_window), s.columns) << s.message;
    }
}

// Rows are compared in both windows after a client is added, then the client view's redraw
// requests are read for changes that leave the rows alone.
TEST_F(shells, tree_changes_rebuild_the_rows_and_redraws_are_asked_for) {
    make("vexil", "", "freq");
    start();
    send(storage, "clientwindow");
    send(storage, "storagewindow");
    EXPECT_EQ(row_names(client_window), (names{"freq"}));
    make("vexil", "", "gain");
    idle();
    EXPECT_EQ(row_names(client_window), (names{"freq", "gain"}));
    EXPECT_EQ(row_names(storage_window), (names{"freq", "gain"}));

    t_object* dv = dataview(client_window);
    // Empties the list of requests, so that what is read next comes from the following message
    // alone.
    jdataview_clearredraws(dv);
    send(storage, "priority gain 2");
    idle();
    // One change asks twice: first for the priority cell of gain, then, with null column and null
    // row, for the whole view.
    std::vector<t_dataview_redraw> redraws = jdataview_getredraws(dv);
    ASSERT_EQ(redraws.size(), 2u);
    EXPECT_EQ(redraws[0].column, gensym("priority"));
    EXPECT_EQ(redraws[0].row, row(client_window, "gain"));
    EXPECT_EQ(redraws[1].column, nullptr);
    EXPECT_EQ(redraws[1].row, nullptr);
    // From the scheduler thread the row redraw waits for the main thread.
    jdataview_clearredraws(dv);
    zev_thread_set(zev_thread::scheduler);
    send(storage, "active gain 0");
    EXPECT_TRUE(jdataview_getredraws(dv).empty());
    // The switch back has to come before idle, which then carries out the waiting redraw.
    zev_thread_set(zev_thread::main);
    idle();
    ASSERT_EQ(jdataview_getredraws(dv).size(), 1u);
    EXPECT_EQ(jdataview_getredraws(dv)[0].row, row(client_window, "gain"));
    jdataview_clearredraws(dv);
    send(storage, "autovexil_vis 1");
    // This request is there without a call to idle, and its null row means all rows.
    ASSERT_EQ(jdataview_getredraws(dv).size(), 1u);
    EXPECT_EQ(jdataview_getredraws(dv)[0].row, nullptr);
}

// Each view redraws what it shows: interpolation settings the client view, a stored
// value the storage view, its one row while `edited` stays as it was.
TEST_F(shells, settings_redraw_the_client_view_and_stored_values_the_storage_view) {
    t_object* gain = make("vexil", "", "gain");
    t_object* freq = make("vexil", "", "freq");
    start();
    set(gain, "0.5");
    set(freq, "440");
    // Gives slot 1 a value for each client, which the setstoredvalue cases then change.
    send(storage, "store 1");
    send(storage, "clientwindow");
    send(storage, "storagewindow");
    idle();
    // Turns the requests into short texts and empties the list, so each call reports only what
    // came since the last. A null column reads "row" and a null row "all": a request for gain's
    // interp cell becomes "interp gain", one for the whole view "row all".
    auto drawn = [this](bool kind) {
        names out;
        for (const t_dataview_redraw& r : jdataview_getredraws(dataview(kind)))
            out.push_back(std::string(r.column ? r.column->s_name : "row") + " " +
                          (r.row == nullptr ? "all" : r.row == row(kind, "gain") ? "gain" : "other"));
        jdataview_clearredraws(dataview(kind));
        return out;
    };
    // An empty list is an expectation too: that window must not be redrawn at all. The cases run
    // in order on the same state, which is why the second setstoredvalue finds edited already at
    // 1.
    struct {
        const char* message;
        names client, storage;
    } cases[] = {
        {"interp gain 2", {"interp gain", "interp_arg gain", "row all"}, {}},
        {"setstoredvalue gain 1 0.7", {}, {"row all"}},   // edited becomes 1
        {"setstoredvalue gain 1 0.9", {}, {"row gain"}},  // edited stays 1
        {"setall gain 0.1", {}, {"row gain"}},
    };
    for (const auto& c : cases) {
        // Called for the clearing alone; the results are dropped.
        drawn(client_window);
        drawn(storage_window);
        send(storage, c.message);
        idle();
        EXPECT_EQ(drawn(client_window), c.client) << c.message;
        EXPECT_EQ(drawn(storage_window), c.storage) << c.message;
    }
}

TEST_F(shells, freeing_the_storage_object_closes_both_windows) {
    make("vexil", "", "freq");
    start();
    send(storage, "clientwindow");
    send(storage, "storagewindow");
    // The patchers are noted before the delete, since afterwards there is no storage object to ask
    // for them.
    t_object* client = window(client_window);
    t_object* slots = window(storage_window);
    ASSERT_TRUE(window_is(client) && window_is(slots));
    jbox_delete(storage);
    // Cleared so that nothing later reaches the freed object through the fixture.
    storage = nullptr;
    x = nullptr;
    EXPECT_FALSE(window_is(client));
    EXPECT_FALSE(window_is(slots));
    EXPECT_EQ(window_frontmost(), nullptr);
}

// Odd rounds close as a user would and even rounds by message. Each round also stores one more
// slot, 0 to 9, so the storage window opens on a growing table.
TEST_F(shells, opening_and_closing_again_and_again_leaves_nothing_behind) {
    make("vexil", "", "freq");
    start();
    for (int i = 0; i < 10; ++i) {
        send(storage, "clientwindow");
        send(storage, "storagewindow");
        send(storage, (std::string("store ") + std::to_string(i)).c_str());
        idle();
        if (i % 2) {
            window_user_close(window(client_window));
            window_user_close(window(storage_window));
        } else {
            send(storage, "client_close");
            send(storage, "storage_close");
        }
        EXPECT_EQ(shell(client_window), nullptr);
        EXPECT_EQ(shell(storage_window), nullptr);
    }
    // Both windows are left open on purpose, so the test also ends with tear-down meeting open
    // windows.
    send(storage, "clientwindow");
    send(storage, "storagewindow");
    idle();
}

// Makes the first allocation fail, then the second, and so on, opening the storage window each
// time. A round in which no fault fired means that n is past the last allocation, and the loop
// ends there.
TEST_F(shells, a_window_that_cannot_be_made_is_not_opened) {
    make("vexil", "", "freq");
    start();
    // Counted before the first attempt; every failed round has to come back to this number.
    long live = zev_live_objects();
    for (long n = 1;; ++n) {
        fault_arm(fault_kind::alloc, n);
        send(storage, "storagewindow");
        // Read before fault_disarm, while the count still belongs to this attempt.
        bool fired = fault_fired(fault_kind::alloc) > 0;
        fault_disarm();
        idle();
        if (!fired) break;
        // An allocation may fail and the window still open. It is then closed, so that its objects
        // do not count against the total; otherwise exactly one error must have been printed.
        if (shell(storage_window)) {
            send(storage, "storage_close");
        } else {
            EXPECT_EQ(take_console(), (names{"error: could not open the storage window"})) << n;
        }
        EXPECT_EQ(zev_live_objects(), live) << n;
    }
    // The round that ended the loop ran without a fault and did not close its window, so it must
    // be open here.
    EXPECT_NE(shell(storage_window), nullptr);
}

}  // namespace
