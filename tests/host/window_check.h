// Shared by the window and data-view tests: a tiny view box class ("testview") that
// answers every data-view question from plain rows and logs what it was asked, and a
// fixture that opens windows holding one.
#pragma once

#include <string>
#include <vector>

#include "dict_check.h"
#include "zev/dataview.h"
#include "zev/window.h"

// One row as the test view shows it; rows are referred to by address.
struct test_row {
    explicit test_row(std::string n, long p = 0, bool a = false, long i = 0, std::string d = "")
        : name(std::move(n)), priority(p), active(a), interp(i), data(std::move(d)) {}
    std::string name;
    long priority = 0;
    bool active = false;
    long interp = 0;         // menu index
    std::string data;
    bool marked = false;     // text style 2 and a red "data" cell
    long indent = 0;
    bool editable = true;    // priority has a text field
    std::vector<t_atom> value;
};

// Columns of a test view, in order: "active" (check box), "name" (no component,
// indent 15, sortable), "priority" (text field, sortable), "interp" (menu by index),
// "data" (text field, text-style message, colour from the view).
struct t_testview : t_jbox {
    t_object* dv = nullptr;
    t_zev_rgba brgba{1, 1, 1, 1};
    t_zev_rgba frgba{0.5, 0.5, 0.5, 1};
    double rowheight = 18;
    long reported_extra = 0;  // getcellvalue counts this many atoms more than it wrote
};

// What test views were asked, in order ("getcelltext name r1", "free" ...); rows are
// written by name.
std::vector<std::string>& view_log();
// Registers "testview" once; a dictionary with the key "refuse" makes its constructor
// fail.
void testview_setup();

class window_fixture : public host_leak_check {
protected:
    void SetUp() override;
    void TearDown() override;
    // A window made from attribute text as the plug-in makes one; the dictionary is
    // freed here.
    t_object* open_window(const char* text);
    // A shown window holding one test view (answered in view), with rows added.
    t_object* open_view_window(t_testview** view, std::vector<test_row>& rows);
    static t_zev_rowref ref(test_row& r) { return &r; }
};
