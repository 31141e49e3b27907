// Data views and their columns.
//
// A data view owns its columns and frees them with itself; column names are unique in
// a view. The host keeps the live data views so that a window can find the one whose
// client sits in it; a view leaves that list when it is freed.
#include <algorithm>

#include "dataview_private.h"
#include "zev/sysmem.h"

namespace {

// The list is a function-local static, built on the first call, so it is ready whenever the first
// view is made, whatever order the source files' statics start in. It hands out a reference so
// that jdataview_new and dataview_free change the same vector. The pointers in it are not owned.
std::vector<t_jdataview*>& live_views() {
    static std::vector<t_jdataview*> all;
    return all;
}

// The vector holds raw pointers, so each column has to be freed by hand before the vector is
// cleared. The view then leaves the live list, because jdataview_getforclient reads the client of
// every entry and would otherwise read freed memory.
void dataview_free(t_jdataview* dv) {
    for (t_jcolumn* col : dv->columns) object_free(col);
    dv->columns.clear();
    std::erase(live_views(), dv);
}

t_jdataview* dataview_ctor() { return nullptr; }  // made by jdataview_new only
t_jcolumn* column_ctor() { return nullptr; }      // made by their data view only

void dataview_showhidden_method(t_jdataview* dv) { jdataview_showhidden(dv); }

// The lambda runs once, on the first call, so the class is registered once and later calls return
// the same pointer. dataview_cast relies on this, since it tells a data view by comparing o_class
// with that pointer.
t_class* dataview_class() {
    static t_class* c = [] {
        t_class* k = class_new("jdataview", dataview_ctor, dataview_free);
        class_addmethod(k, dataview_showhidden_method, "showhidden", ZEV_NONE);
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

t_class* column_class() {
    static t_class* c = [] {
        // A column has no free routine of its own, and the cast gives the null pointer a function
        // type. Whoever frees a column must also take it off its view's list, as
        // jdataview_deletecolumn and dataview_free do.
        t_class* k = class_new("jcolumn", column_ctor, static_cast<void (*)(t_jcolumn*)>(nullptr));
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

// Both ways of adding a column end here. A name already in the view is refused with null even when
// its column is hidden, because dataview_column does not look at the hidden flag.
t_object* column_add(t_object* o, t_symbol* name, t_symbol* before, bool hidden) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !name || dataview_column(dv, name)) return nullptr;
    // Allocation comes before the insertion, so a failure leaves the column list as it was.
    auto* col = object_alloc<t_jcolumn>(column_class());
    if (!col) return nullptr;
    col->info.name = name;
    // The label starts as the empty symbol, not null, and jcolumn_setlabel keeps it that way.
    col->info.label = sym_empty();
    col->info.hidden = hidden;
    // With columns a, b, c and before set to b, the order becomes a, new, b, c. A null or unknown
    // before matches nothing, so the search ends at end() and the column is appended.
    auto at = std::find_if(dv->columns.begin(), dv->columns.end(),
                           [before](const t_jcolumn* c) { return before && c->info.name == before; });
    dv->columns.insert(at, col);
    return col;
}

t_jdataview* settings_of(t_object* o) { return dataview_cast(o); }

}  // namespace

// Public calls taking a view go through this check, so a null, invalid or foreign object becomes
// null and the caller does nothing or reports failure. object_valid must pass before o_class is
// read, and the exact class match is what makes the static_cast correct.
t_jdataview* dataview_cast(t_object* o) {
    if (!o || !object_valid(o) || o->o_class != dataview_class()) return nullptr;
    return static_cast<t_jdataview*>(o);
}

t_jcolumn* column_cast(t_object* o) {
    if (!o || !object_valid(o) || o->o_class != column_class()) return nullptr;
    return static_cast<t_jcolumn*>(o);
}

// Names are compared as symbol pointers, not as strings, so the name must come from the symbol
// table. Hidden columns are found too; callers that care test the flag themselves.
t_jcolumn* dataview_column(const t_jdataview* dv, t_symbol* name) {
    for (t_jcolumn* col : dv->columns)
        if (col->info.name == name) return col;
    return nullptr;
}

bool dataview_column_shown(const t_jdataview* dv, t_symbol* name) {
    const t_jcolumn* col = dataview_column(dv, name);
    return col && !col->info.hidden;
}

t_object* jdataview_new() {
    auto* dv = object_alloc<t_jdataview>(dataview_class());
    if (dv) live_views().push_back(dv);
    return dv;
}

void jdataview_setclient(t_object* o, t_object* client) {
    if (t_jdataview* dv = dataview_cast(o)) dv->client = client;
}

t_object* jdataview_getclient(t_object* o) {
    t_jdataview* dv = dataview_cast(o);
    return dv ? dv->client : nullptr;
}

// Null is turned away first because a view without a client holds null and would match it. If two
// views share a client, the one made earlier is returned.
t_object* jdataview_getforclient(const t_object* client) {
    if (!client) return nullptr;
    for (t_jdataview* dv : live_views())
        if (dv->client == client) return dv;
    return nullptr;
}

void jdataview_setautosizeright(t_object* o, long way) {
    if (t_jdataview* dv = settings_of(o)) dv->settings.autosize_right = way;
}
void jdataview_setautosizebottom(t_object* o, long way) {
    if (t_jdataview* dv = settings_of(o)) dv->settings.autosize_bottom = way;
}
void jdataview_setautosizerightcolumn(t_object* o, long way) {
    if (t_jdataview* dv = settings_of(o)) dv->settings.autosize_rightcolumn = way;
}
// Only the pointer is kept, and cell_color reads through it later, so the colour must live as long
// as the view uses it. Null brings back the white default. This colour serves rows 0, 2, 4 as
// shown, and rowcolor2 the ones between.
void jdataview_setrowcolor1(t_object* o, const t_zev_rgba* color) {
    if (t_jdataview* dv = settings_of(o)) dv->settings.rowcolor1 = color;
}
void jdataview_setrowcolor2(t_object* o, const t_zev_rgba* color) {
    if (t_jdataview* dv = settings_of(o)) dv->settings.rowcolor2 = color;
}
void jdataview_setselectcolor(t_object* o, const t_zev_rgba* color) {
    if (t_jdataview* dv = settings_of(o)) dv->settings.selectcolor = color;
}
// Zero, negative and NaN heights fail the test and leave the earlier height, which content_height
// multiplies by the row count.
void jdataview_setheight(t_object* o, double rowheight) {
    if (t_jdataview* dv = settings_of(o); dv && rowheight > 0) dv->settings.rowheight = rowheight;
}
void jdataview_setcolumnheadercluemsg(t_object* o, t_symbol* msg) {
    if (t_jdataview* dv = settings_of(o)) dv->settings.headercluemsg = msg;
}

bool jdataview_getsettings(t_object* o, t_dataview_settings* s) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !s) return false;
    *s = dv->settings;
    return true;
}

t_object* jdataview_addcolumn(t_object* dv, t_symbol* name, t_symbol* before) {
    return column_add(dv, name, before, false);
}

t_object* jdataview_addcolumn_hidden(t_object* dv, t_symbol* name, t_symbol* before) {
    return column_add(dv, name, before, true);
}

void jdataview_showhidden(t_object* o) {
    if (t_jdataview* dv = dataview_cast(o))
        for (t_jcolumn* col : dv->columns) col->info.hidden = false;
}

t_object* jdataview_getnamedcolumn(t_object* o, t_symbol* name) {
    t_jdataview* dv = dataview_cast(o);
    return dv && name ? dataview_column(dv, name) : nullptr;
}

// The index counts hidden columns as well: with a, a hidden b and c, index 1 is b and index 2 is
// c.
t_object* jdataview_getnthcolumn(t_object* o, long index) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || index < 0 || index >= static_cast<long>(dv->columns.size())) return nullptr;
    return dv->columns[static_cast<std::size_t>(index)];
}

long jdataview_getnumcolumns(t_object* o) {
    t_jdataview* dv = dataview_cast(o);
    return dv ? static_cast<long>(dv->columns.size()) : 0;
}

// The column leaves the list before it is freed, so the list does not hold a dead pointer. A sort
// on it needs no reset here, since sort_active looks the column up by name each time.
void jdataview_deletecolumn(t_object* o, t_symbol* name) {
    t_jdataview* dv = dataview_cast(o);
    t_jcolumn* col = dv && name ? dataview_column(dv, name) : nullptr;
    if (!col) return;
    std::erase(dv->columns, col);
    object_free(col);
}

void jcolumn_setlabel(t_object* o, t_symbol* label) {
    if (t_jcolumn* c = column_cast(o)) c->info.label = label ? label : sym_empty();
}
void jcolumn_setwidth(t_object* o, long width) {
    if (t_jcolumn* c = column_cast(o)) c->info.width = width;
}
void jcolumn_setminwidth(t_object* o, long width) {
    if (t_jcolumn* c = column_cast(o)) c->info.minwidth = width;
}
void jcolumn_setmaxwidth(t_object* o, long width) {
    if (t_jcolumn* c = column_cast(o)) c->info.maxwidth = width;
}
void jcolumn_setindentspacing(t_object* o, long spacing) {
    if (t_jcolumn* c = column_cast(o)) c->info.indentspacing = spacing;
}
// Setting this to 0 on the column being sorted ends the sort at the next listing, because
// sort_active reads the flag afresh.
void jcolumn_setsortable(t_object* o, long sortable) {
    if (t_jcolumn* c = column_cast(o)) c->info.sortable = sortable;
}
void jcolumn_setreference(t_object* o, long reference) {
    if (t_jcolumn* c = column_cast(o)) c->info.reference = reference;
}
long jcolumn_getreference(t_object* o) {
    t_jcolumn* c = column_cast(o);
    return c ? c->info.reference : 0;
}
t_symbol* jcolumn_getname(t_object* o) {
    t_jcolumn* c = column_cast(o);
    return c ? c->info.name : nullptr;
}
// Without this message cell_component reports no component, and edit_value then refuses edits in
// the column.
void jcolumn_setrowcomponentmsg(t_object* o, t_symbol* msg) {
    if (t_jcolumn* c = column_cast(o)) c->info.rowcomponentmsg = msg;
}
void jcolumn_setvaluemsg(t_object* o, t_symbol* msg) {
    if (t_jcolumn* c = column_cast(o)) c->info.valuemsg = msg;
}
void jcolumn_setcelltextstylemsg(t_object* o, t_symbol* msg) {
    if (t_jcolumn* c = column_cast(o)) c->info.textstylemsg = msg;
}
// Nothing is drawn or sent here; the call is only counted and its message kept for
// jcolumn_getinfo.
void jcolumn_update(t_object* o, t_symbol* msg) {
    t_jcolumn* c = column_cast(o);
    if (!c) return;
    ++c->info.updates;
    c->info.lastupdate = msg;
}

bool jcolumn_getinfo(t_object* o, t_zev_column_info* info) {
    t_jcolumn* c = column_cast(o);
    if (!c || !info) return false;
    *info = c->info;
    return true;
}
