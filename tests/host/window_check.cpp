// The test view class and the window fixture.
#include "window_check.h"

#include <algorithm>
#include <cstring>

#include "zev/attr.h"
#include "zev/patcher.h"
#include "zev/sysmem.h"
#include "zev/text.h"

namespace {

// Implements the testview box class, whose handlers answer a data view's questions from test_row
// records and mostly log the question to view_log. testview_setup binds each handler to a message
// name, and make_columns gives the columns the same names, so the two lists must agree.
// testview_new makes the data view with the box as its client, which is how the questions get back
// to the handlers. The fixture registers the class, empties the log and opens windows. Rows travel
// as plain addresses throughout, so they must stay where they are while a view shows them.
t_class* testview_class = nullptr;

// Undoes window_fixture::ref: the reference must be the address of a live test_row. Null is not
// handled here; row_name checks for it first.
test_row& row_of(t_zev_rowref rr) { return *static_cast<test_row*>(rr); }
std::string row_name(t_zev_rowref rr) { return rr ? row_of(rr).name : "none"; }
// Compares the text of the symbol, and a null symbol matches nothing.
bool is(t_symbol* s, const char* text) { return s && std::strcmp(s->s_name, text) == 0; }
void log(const std::string& line) { view_log().push_back(line); }

// The position in this array is the menu index kept in test_row::interp, so "linear" is 1.
// getcellmenu offers the entries in the same order.
const char* menu_entries[] = {"none", "linear", "table"};

// Logs the column, the row and the room offered, then picks the text by column name. A column
// without a branch, such as "active", leaves t empty, and strncpy then fills the span with zeros.
void getcelltext(t_testview*, t_symbol* col, t_zev_rowref rr, char* text, long maxlen) {
    log(std::string("getcelltext ") + col->s_name + " " + row_name(rr) + " " + std::to_string(maxlen));
    const test_row& r = row_of(rr);
    std::string t;
    if (is(col, "name")) t = r.name;
    if (is(col, "priority")) t = std::to_string(r.priority);
    // The clamp keeps the array index in range: interp 5 reads "table" and -1 reads "none".
    if (is(col, "interp")) t = menu_entries[std::clamp(r.interp, 0L, 2L)];
    if (is(col, "data")) t = r.data;
    std::strncpy(text, t.c_str(), static_cast<std::size_t>(maxlen) - 1);
}

// On entry *ac is the room in av, on return the number of atoms reported. Columns other than
// "active", "priority" and "data" report none of their own.
void getcellvalue(t_testview* x, t_symbol* col, t_zev_rowref rr, long* ac, t_atom* av) {
    log(std::string("getcellvalue ") + col->s_name + " " + row_name(rr));
    const test_row& r = row_of(rr);
    // The room has to be read before *ac is reused as the running count.
    long room = *ac;
    *ac = 0;
    // The post-increment writes at the old count and then raises it, so the first atom lands in
    // av[0] and *ac becomes 1.
    if (is(col, "active")) atom_setlong(av + (*ac)++, r.active);
    if (is(col, "priority")) atom_setlong(av + (*ac)++, r.priority);
    if (is(col, "data")) {
        // Cuts the row's atoms to the room given: three atoms with room for two copy two and
        // report 2.
        long n = std::min(room, static_cast<long>(r.value.size()));
        std::copy(r.value.begin(), r.value.begin() + n, av);
        *ac = n;
    }
    *ac += x->reported_extra;  // a count beyond what was written
}

// Fills av with entry names and hands back a newly allocated array of flags, one byte per entry,
// through enabled. The array is not freed here, so it passes to the caller.
void getcellmenu(t_testview*, t_symbol* col, t_zev_rowref rr, long* ac, t_atom* av, char** enabled) {
    log(std::string("getcellmenu ") + col->s_name + " " + row_name(rr));
    // With room for two only "none" and "linear" are given, yet the flag array still has three
    // bytes.
    long n = std::min(*ac, 3L);
    for (long i = 0; i < n; ++i) atom_setsym(av + i, gensym(menu_entries[i]));
    *ac = n;
    *enabled = sysmem_newptr(3);
    (*enabled)[0] = (*enabled)[1] = 1;
    (*enabled)[2] = 0;  // "table" cannot be chosen
}

void getcelltextstyle(t_testview*, t_symbol* col, t_zev_rowref rr, long* style) {
    log(std::string("getcelltextstyle ") + col->s_name + " " + row_name(rr));
    *style = row_of(rr).marked ? ZEV_STYLE_MARKED : ZEV_STYLE_PLAIN;
}

// Only "data" cells of marked rows get a colour. For all others the function returns without
// touching *color, so the caller's colour stands.
void getcellcolor(t_testview*, t_symbol* col, t_zev_rowref rr, long alternate, t_zev_rgba* color) {
    if (!is(col, "data") || !row_of(rr).marked) return;
    // Alternate rows get a slightly darker red, 0.9 in place of 1.0, so a test can tell which kind
    // of row was asked for.
    double k = alternate ? 0.9 : 1.0;
    *color = {1.0 * k, 0, 0, 1};
}

// Writes a level only for "name"; for other columns the caller's value stays.
void getcellindentlevel(t_testview*, t_symbol* col, t_zev_rowref rr, long* level) {
    if (is(col, "name")) *level = row_of(rr).indent;
}

void columnclue(t_testview*, t_symbol* col, t_symbol** label, t_symbol** clue) {
    if (!is(col, "name")) return;
    *label = gensym("Name");
    *clue = gensym("Name of rows.");
}

// Answers with the row's own address, so a test can recognise the row by pointer. test_row does
// not derive from t_object, so the result serves as an identity and not as an object to send
// messages to.
t_object* getrowobject(t_testview*, t_symbol*, t_zev_rowref rr) { return static_cast<t_object*>(rr); }

// Column and row may each be null, and either is then logged as "none".
void selected(t_testview*, t_symbol* col, t_zev_rowref rr) {
    log(std::string("selected ") + (col ? col->s_name : "none") + " " + row_name(rr));
}

void active_rowcomponent(t_testview*, t_symbol*, t_zev_rowref, long* component, long* options) {
    *component = ZEV_COMPONENT_CHECKBOX;
    *options = 0;
}

// Serves both "priority" and "data", since make_columns gives them the same message, so
// test_row::editable switches the text field of both cells. The options are left as the caller set
// them.
void priority_rowcomponent(t_testview*, t_symbol*, t_zev_rowref rr, long* component, long*) {
    *component = row_of(rr).editable ? ZEV_COMPONENT_TEXTEDIT : ZEV_COMPONENT_NONE;
}

void interp_rowcomponent(t_testview*, t_symbol*, t_zev_rowref rr, long* component, long* options) {
    *component = ZEV_COMPONENT_MENU;
    *options = row_of(rr).indent ? 0 : ZEV_COLUMN_MENU_INDEX;  // indented rows take the entry
}

// Answers the set-value messages of all columns that have one. It only logs the atoms and leaves
// the row unchanged, so tests read the edit from view_log.
void setvalue(t_testview*, t_symbol* col, t_zev_rowref rr, long ac, t_atom* av) {
    log(std::string("setvalue ") + col->s_name + " " + row_name(rr) + " " + atoms_to_text(ac, av));
}

// Logs before passing the call on, so whatever the data view asks while it becomes visible comes
// later in the log.
void newpatcherview(t_testview* x, t_object* pv) {
    log("newpatcherview");
    jdataview_patchervis(x->dv, pv, x);
}

// The counterpart of newpatcherview: it must name the same patcher view that was made visible
// there.
void freepatcherview(t_testview* x, t_object* pv) {
    log("freepatcherview");
    jdataview_patcherinvis(x->dv, pv);
}

void containersizechange(t_testview* x, double width, double height) {
    // The sizes are cut to whole numbers for the log, so 300.9 reads 300; the data view gets the
    // full doubles.
    log("containersizechange " + std::to_string(long(width)) + " " + std::to_string(long(height)));
    jdataview_containersizechange(x->dv, width, height);
}

// The column name is also its label. A null component or value leaves that message unset, as for
// "name", which has neither.
void add_column(t_object* dv, const char* name, const char* component, const char* value) {
    t_object* col = jdataview_addcolumn(dv, gensym(name), nullptr);
    jcolumn_setlabel(col, gensym(name));
    if (component) jcolumn_setrowcomponentmsg(col, gensym(component));
    if (value) jcolumn_setvaluemsg(col, gensym(value));
}

void make_columns(t_object* dv) {
    add_column(dv, "active", "active_rowcomponent", "active_setvalue");
    add_column(dv, "name", nullptr, nullptr);
    add_column(dv, "priority", "priority_rowcomponent", "priority_setvalue");
    add_column(dv, "interp", "interp_rowcomponent", "interp_setvalue");
    add_column(dv, "data", nullptr, "data_setvalue");
    // Columns are looked up by name, so these settings must follow the add_column calls above.
    jcolumn_setindentspacing(jdataview_getnamedcolumn(dv, gensym("name")), 15);
    jcolumn_setsortable(jdataview_getnamedcolumn(dv, gensym("name")), 1);
    jcolumn_setsortable(jdataview_getnamedcolumn(dv, gensym("priority")), 1);
    t_object* data = jdataview_getnamedcolumn(dv, gensym("data"));
    jcolumn_setrowcomponentmsg(data, gensym("priority_rowcomponent"));
    jcolumn_setcelltextstylemsg(data, gensym("getcelltextstyle"));
}

// Builds the box in dependent steps: box part, attributes, data view, columns, ready.
t_testview* testview_new(t_symbol*, long ac, t_atom* av) {
    t_dictionary* d = object_dictionaryarg(ac, av);
    // Refuses before anything is allocated, so this failure leaves nothing to free.
    if (!d || dictionary_hasentry(d, gensym("refuse"))) return nullptr;
    auto* x = object_alloc<t_testview>(testview_class);
    if (!x) return nullptr;
    jbox_new(x, 71, ac, av);
    // Must come before the data view is set up: a @rowheight in the creation text has to be in
    // x->rowheight when jdataview_setheight reads it.
    attr_dictionary_process(x, d);
    x->dv = jdataview_new();
    jdataview_setclient(x->dv, x);
    jdataview_setrowcolor1(x->dv, &x->brgba);
    jdataview_setrowcolor2(x->dv, &x->frgba);
    jdataview_setheight(x->dv, x->rowheight);
    jdataview_setcolumnheadercluemsg(x->dv, gensym("columnclue"));
    make_columns(x->dv);
    // Comes last, when the data view and its columns are in place for whatever the box is asked
    // next.
    jbox_ready(x);
    return x;
}

void testview_free(t_testview* x) {
    log("free");
    // The data view has x as its client, so it goes first, while the box part of x is still there.
    object_free(x->dv);
    jbox_free(x);
}

}  // namespace

// One log shared by all test views, built on first use; window_fixture::SetUp empties it between
// tests.
std::vector<std::string>& view_log() {
    static std::vector<std::string> lines;
    return lines;
}

void testview_setup() {
    // The pointer outlives a single test, so later set-ups return here and the class is registered
    // once.
    if (testview_class) return;
    t_class* c = class_new("testview", testview_new, testview_free);
    jbox_initclass(c, 8192);
    class_addattr_rgba(c, "brgba", &t_testview::brgba);
    class_addattr_rgba(c, "frgba", &t_testview::frgba);
    class_addattr(c, "rowheight", &t_testview::rowheight);
    class_addmethod(c, getcelltext, "getcelltext", ZEV_PRIVATE);
    class_addmethod(c, getcellvalue, "getcellvalue", ZEV_PRIVATE);
    class_addmethod(c, getcellmenu, "getcellmenu", ZEV_PRIVATE);
    class_addmethod(c, getcelltextstyle, "getcelltextstyle", ZEV_PRIVATE);
    class_addmethod(c, getcellcolor, "getcellcolor", ZEV_PRIVATE);
    class_addmethod(c, getcellindentlevel, "getcellindentlevel", ZEV_PRIVATE);
    class_addmethod(c, columnclue, "columnclue", ZEV_PRIVATE);
    class_addmethod(c, getrowobject, "getrowobject", ZEV_PRIVATE);
    class_addmethod(c, selected, "selected", ZEV_PRIVATE);
    class_addmethod(c, active_rowcomponent, "active_rowcomponent", ZEV_PRIVATE);
    class_addmethod(c, priority_rowcomponent, "priority_rowcomponent", ZEV_PRIVATE);
    class_addmethod(c, interp_rowcomponent, "interp_rowcomponent", ZEV_PRIVATE);
    // One handler under four names; the log line tells the columns apart by the col argument.
    for (const char* msg : {"active_setvalue", "priority_setvalue", "interp_setvalue", "data_setvalue"})
        class_addmethod(c, setvalue, msg, ZEV_PRIVATE);
    class_addmethod(c, newpatcherview, "newpatcherview", ZEV_PRIVATE);
    class_addmethod(c, freepatcherview, "freepatcherview", ZEV_PRIVATE);
    class_addmethod(c, containersizechange, "containersizechange", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, c);
    testview_class = c;
}

void window_fixture::SetUp() {
    host_leak_check::SetUp();
    testview_setup();
    // Drops lines left by an earlier test, such as the "free" of a view that went at its end.
    view_log().clear();
}

void window_fixture::TearDown() {
    zev_reset();
    host_leak_check::TearDown();
}

// Turns the text into atoms, the atoms into a dictionary, and passes that as the single argument
// of a new jpatcher. The atoms can go once the dictionary is built, but the dictionary must last
// until the constructor returns.
t_object* window_fixture::open_window(const char* text) {
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, text);
    t_dictionary* d = attr_args_dictionary(ac, av);
    sysmem_freeptr(av);
    t_atom a;
    atom_setobj(&a, d);
    t_object* p = object_new_typed(ZEV_CLASS_NOBOX, gensym("jpatcher"), 1, &a);
    object_free(d);
    return p;
}

t_object* window_fixture::open_view_window(t_testview** view, std::vector<test_row>& rows) {
    // The quotes keep the title, with its space and brackets, as one value.
    t_object* p = open_window("@defrect 10 20 300 400 @title \"Test [a]\"");
    auto* v = static_cast<t_testview*>(newobject_sprintf(
        p, "@zevclass testview @patching_rect %.6f %.6f %.6f %.6f @rowheight 18.", 0.0, 0.0, 300.0, 400.0));
    // The window is shown before the rows are added, so the rows reach a view that is already
    // visible.
    object_method(p, gensym("vis"));
    std::vector<t_zev_rowref> refs;
    // Takes the address of each element, so the caller must not grow or destroy the vector while
    // the view holds these rows.
    for (test_row& r : rows) refs.push_back(&r);
    if (v) jdataview_addrows(v->dv, static_cast<long>(refs.size()), refs.data());
    *view = v;
    return p;
}
