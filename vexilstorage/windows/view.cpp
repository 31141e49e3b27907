// The parts of the two views that do not depend on their columns: rows from the client
// tree, the name and active cells, indentation, redraws and the window's view.
//
// A view learns its storage object once ("setvsto") and never outlives it: the
// storage object frees its windows before anything else it owns.
#include "windows/view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/symbols.h"

namespace {

t_symbol* vexilitem_sym() {
    static t_symbol* s = gensym("vexilitem");
    return s;
}

t_atom sym_atom(t_symbol* s) {
    t_atom a;
    atom_setsym(&a, s);
    return a;
}

t_atom long_atom(t_zev_long n) {
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

// This runs later than the request made in view_redraw, so the data view is tested here. Given
// both a column and a row it redraws that one cell; otherwise it asks for a row redraw.
void view_redraw_task(t_vexilwin_view* v, t_symbol* column, long ac, t_atom* av) {
    if (!v->dv) return;
    t_object* row = ac > 0 ? atom_getobj(av) : nullptr;
    if (column && row)
        jdataview_redrawcell(v->dv, column, row);
    else
        jdataview_redrawrow(v->dv, row);
}

// Methods of both views.

t_object* view_getrowobject(t_vexilwin_view*, t_symbol*, t_zev_rowref rr) { return static_cast<t_object*>(rr); }

void view_selected(t_vexilwin_view*, t_symbol*, t_zev_rowref) {}

void view_setvsto(t_vexilwin_view* v, t_object* vsto) { v->vsto = vsto; }

void active_rowcomponent(t_vexilwin_view*, t_symbol*, t_zev_rowref, long* component, long* options) {
    *component = ZEV_COMPONENT_CHECKBOX;
    *options = 0;
}

void active_setvalue(t_vexilwin_view* v, t_symbol*, t_zev_rowref rr, long ac, t_atom* av) {
    t_vexilitem* item = item_of(rr);
    // The item itself is not changed here. The storage object gets an active message with the
    // item's path and the new state, and an empty value counts as 0.
    if (!item || !view_owner(v)) return;
    t_atom args[2] = {sym_atom(item->path), long_atom(ac > 0 ? atom_getlong(av) : 0)};
    typedmess(v->vsto, vsym.active, 2, args);
}

void getcellindentlevel(t_vexilwin_view* v, t_symbol* column, t_zev_rowref rr, long* level) {
    t_vexilstorage* x = view_owner(v);
    t_vexilitem* item = item_of(rr);
    // Only the name column of the tree form is indented. In the other cases level keeps the value
    // the caller gave it.
    if (column != vsym.name || !x || x->flat || !item) return;
    long depth = path_depth(item);
    // The client window sets autovexil-exposed items one level in under their node.
    if (!v->storage && x->autovexil_vis && item->fromautovexil) ++depth;
    *level = depth;
}

void newpatcherview(t_vexilwin_view* v, t_object* patcherview) {
    if (v->dv) jdataview_patchervis(v->dv, patcherview, v);
}

void freepatcherview(t_vexilwin_view* v, t_object* patcherview) {
    if (v->dv) jdataview_patcherinvis(v->dv, patcherview);
}

void containersizechange(t_vexilwin_view* v, double width, double height) {
    if (v->dv) jdataview_containersizechange(v->dv, width, height);
}

}  // namespace

// vsto is a plain pointer that view_setvsto stores without a test, so each use checks anew that
// the object is valid and is of the storage class. Callers must be ready for none.
t_vexilstorage* view_owner(const t_vexilwin_view* v) {
    if (!v->vsto || !object_valid(v->vsto) || !object_classname_compare(v->vsto, vsym.vexilstorage)) return nullptr;
    return static_cast<t_vexilstorage*>(v->vsto);
}

// A view is recognised by its class name, so the cast is made for the two view classes and nothing
// else.
t_vexilwin_view* view_cast(t_object* o) {
    if (!o || !object_valid(o)) return nullptr;
    t_symbol* cls = object_classname(o);
    return cls == vsym.vexilwin_client || cls == vsym.vexilwin_storage ? static_cast<t_vexilwin_view*>(o) : nullptr;
}

t_object* view_dataview(t_object* box) {
    t_vexilwin_view* v = view_cast(box);
    return v ? v->dv : nullptr;
}

// A row reference is the item pointer itself, as rows_collect puts it in. The object is checked
// for validity and class before the cast, and callers must handle none for a row whose item is
// gone.
t_vexilitem* item_of(t_zev_rowref rr) {
    auto* o = static_cast<t_object*>(rr);
    if (!o || !object_valid(o) || !object_classname_compare(o, vexilitem_sym())) return nullptr;
    return static_cast<t_vexilitem*>(o);
}

bool item_has_children(const t_vexilitem* item) { return item->children && item->children->size() > 0; }

bool item_is_node(const t_vexilitem* item) { return item->isautovexil || item_has_children(item); }

// Lists each node ahead of its children, after sorting every list by priority. In flags, 1 leaves
// out ordinary nodes with children and 2 lets in autovexil ones, so 3 gives autovexil nodes and
// leaves only. An item that has a client but no children is listed under any flags, and the
// children of a node left out are still visited.
void rows_collect(t_itemlist* list, long flags, std::vector<t_zev_rowref>& rows) {
    if (!list) return;
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client()) continue;  // gone, and everything below it with it
        bool children = item_has_children(item);
        // With children, the top item gives way to them and gets no row; without any it is listed
        // like a leaf.
        if (item->name == vsym.top && children) {
            rows_collect(item->children.get(), flags, rows);
            continue;
        }
        bool listed = !children || (item->isautovexil == 1 ? (flags & 2) != 0 : (flags & 1) == 0);
        if (listed) rows.push_back(item);
        if (children) rows_collect(item->children.get(), flags, rows);
    }
}

void rows_fill(t_vexilwin_view* v, t_itemlist* list, long flat) {
    t_vexilstorage* x = view_owner(v);
    long flags = (x && x->autovexil_vis ? 2 : 0) + (flat ? 1 : 0);
    std::vector<t_zev_rowref> rows;
    rows_collect(list, flags, rows);
    if (!rows.empty()) jdataview_addrows(v->dv, static_cast<long>(rows.size()), rows.data());
}

// Columns can be sorted only in the flat list. In the tree form sorting would tear children away
// from the nodes they are indented under.
void columns_setsortable(t_vexilwin_view* v, long flat) {
    for (long i = 0, n = jdataview_getnumcolumns(v->dv); i < n; ++i) {
        t_object* col = jdataview_getnthcolumn(v->dv, i);
        // The extra interpolation data means something else in every mode: never sorted.
        bool never = !v->storage && jcolumn_getname(col) == vsym.interp_arg;
        jcolumn_setsortable(col, flat && !never ? 1 : 0);
        jcolumn_update(col, vsym.columnnamechanged);
    }
}

void view_reflatten(t_vexilwin_view* v, long flat) {
    if (!v->dv) return;
    double vmin = 0, vmax = 0, vstart = 0, vsize = 0, hmin = 0, hmax = 0, hstart = 0, hsize = 0;
    // The scroll position is read before the rows are cleared and put back once the new ones are
    // in. Only start and size are restored; the limits are not written back.
    jdataview_getvertscrollvalues(v->dv, &vmin, &vmax, &vstart, &vsize);
    jdataview_gethorizscrollvalues(v->dv, &hmin, &hmax, &hstart, &hsize);
    jdataview_clear(v->dv);
    if (t_vexilstorage* x = view_owner(v)) {
        if (auto* list = object_method_ptr<t_itemlist>(x, vsym.getitemlist)) rows_fill(v, list, x->flat);
    }
    columns_setsortable(v, flat);
    jdataview_setvertscrollvalues(v->dv, vstart, vsize);
    jdataview_sethorizscrollvalues(v->dv, hstart, hsize);
}

// Unlike cell_redraw, which asks the data view directly, this goes through defer, with the row
// carried as an atom.
void view_redraw(t_vexilwin_view* v, t_symbol* column, t_vexilitem* row) {
    t_atom a;
    atom_setobj(&a, row);
    defer(v, view_redraw_task, column, 1, &a);
}

void cell_redraw(t_vexilwin_shell* w, t_symbol* column, t_vexilitem* item) {
    if (!w || !column || !item) return;
    if (t_object* dv = view_dataview(w->box)) jdataview_redrawcell(dv, column, item);
}

// The flat list has no indentation to show where an item belongs, so it shows the whole path; the
// tree shows the name alone. A name knob with the alias vol reads knob (vol). maxlen must be at
// least 1, as it becomes an unsigned size without a test; the storage view's getcelltext sees to
// that.
void name_text(t_vexilwin_view* v, t_vexilitem* item, char* text, long maxlen) {
    t_vexilstorage* x = view_owner(v);
    t_symbol* shown = x && x->flat ? item->path : item->name;
    const char* name = shown ? shown->s_name : "";
    t_symbol* alias = nullptr;
    if (x && x->clienttree) {
        auto it = x->pathtable.find(item->path);
        if (it != x->pathtable.end() && it->second) alias = it->second->alias;
    }
    auto room = static_cast<std::size_t>(std::min(maxlen, jdataview_celltext_size));
    if (alias && alias != vsym.empty)
        std::snprintf(text, room, "%s (%s)", name, alias->s_name);
    else
        std::snprintf(text, room, "%s", name);
}

// The depth is the number of runs of colons in the path, so :: counts once and a::b::c gives 2.
// When the item has an attribute one run is taken off, and the same path gives 1. An item without
// a path gives 0.
long path_depth(const t_vexilitem* item) {
    long runs = 0;
    bool in_run = false;
    for (const char* c = item->path ? item->path->s_name : ""; *c; ++c) {
        if (*c == ':' && !in_run) ++runs;
        in_run = *c == ':';
    }
    bool attribute = item->attribute && item->attribute != vsym.empty;
    if (runs > 0 && attribute) --runs;
    return runs;
}

// Without a storage object nothing is locked. In the tree form nothing is either, so only
// autovexil items in the flat list refuse editing.
bool row_locked(const t_vexilwin_view* v, const t_vexilitem* item) {
    t_vexilstorage* x = view_owner(v);
    return x && x->flat && item->isautovexil;
}

void cell_put(char* text, long maxlen, const char* what) {
    long room = std::min(maxlen, jdataview_celltext_size);
    if (room > 0) std::snprintf(text, static_cast<std::size_t>(room), "%s", what);
}

void cell_put_atoms(char* text, long maxlen, long ac, const t_atom* av) {
    long room = std::min(maxlen, jdataview_celltext_size);
    if (room < 1 || ac < 1) return;
    long size = room;
    if (atom_gettext(ac, av, &size, &text, ZEV_TEXT_QUOTE) == ZEV_ERR_NONE) return;
    // Too long for the cell: show as much as fits.
    char* whole = nullptr;
    // A size of 0 with a null pointer leaves it to atom_gettext to provide the memory, which is
    // why whole is freed below, even when the call reports an error but left a pointer.
    size = 0;
    if (atom_gettext(ac, av, &size, &whole, ZEV_TEXT_QUOTE) == ZEV_ERR_NONE && whole)
        std::snprintf(text, static_cast<std::size_t>(room), "%s", whole);
    if (whole) sysmem_freeptr(whole);
}

void cell_value_put(long* ac, t_atom* av, long n, const t_atom* value) {
    // The upper bound is raised to at least 0 because std::clamp needs its bounds in order. Five
    // atoms with room for three copy three and set ac to 3.
    long count = std::clamp(n, 0L, std::max(*ac, 0L));
    std::copy(value, value + count, av);
    *ac = count;
}

t_object* column_add(t_object* dv, t_symbol* name, t_symbol* before, const char* label,
                     t_symbol* rowcomponent, t_symbol* value, bool hidden) {
    t_object* col = hidden ? jdataview_addcolumn_hidden(dv, name, before) : jdataview_addcolumn(dv, name, before);
    if (!col) return nullptr;
    jcolumn_setlabel(col, gensym(label));
    if (rowcomponent) jcolumn_setrowcomponentmsg(col, rowcomponent);
    if (value) jcolumn_setvaluemsg(col, value);
    return col;
}

bool columns_add_common(t_object* dv) {
    // Both columns are added without a column to stand before, active first and then name. When
    // one fails, the storage view frees itself and its data view with it.
    t_object* active = column_add(dv, vsym.active, nullptr, "", gensym("active_rowcomponent"),
                                  gensym("active_setvalue"));
    t_object* name = column_add(dv, vsym.name, nullptr, "Name", nullptr, nullptr);
    if (!active || !name) return false;
    // Equal minimum and maximum widths fix the checkbox column at 20.
    jcolumn_setwidth(active, 20);
    jcolumn_setminwidth(active, 20);
    jcolumn_setmaxwidth(active, 20);
    jcolumn_setindentspacing(active, 15);
    jcolumn_setwidth(name, 120);
    jcolumn_setmaxwidth(name, 768);
    jcolumn_setindentspacing(name, 15);
    return true;
}

t_object* view_dataview_new(t_vexilwin_view* v) {
    t_object* dv = jdataview_new();
    if (!dv) return nullptr;
    jdataview_setclient(dv, v);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setselectcolor(dv, &v->frgba2);
    // The row height is cut to a whole number: 18.7 gives 18.
    jdataview_setheight(dv, static_cast<double>(static_cast<long>(v->rowheight)));
    jdataview_setcolumnheadercluemsg(dv, vsym.columnclue);
    return dv;
}

void view_free(t_vexilwin_view* v) {
    // The storage object is forgotten first, and dv is cleared before jbox_free. A message that
    // reaches the view while it is being taken down then finds null instead of a freed object;
    // view_redraw_task and the patcher view handlers test dv for that.
    v->vsto = nullptr;
    if (v->dv) object_free(v->dv);
    v->dv = nullptr;
    jbox_free(v);
}

namespace {

t_zev_err dv_get(t_vexilwin_view* v, t_object*, long* ac, t_atom** av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    atom_setobj(*av, v->dv);
    *ac = 1;
    return ZEV_ERR_NONE;
}

}  // namespace

// A view class calls this while it is being set up, before class_register. The names
// active_rowcomponent and active_setvalue must match those given to the column in
// columns_add_common. columnclue is not added here although view_dataview_new asks for it, so the
// view class has to register its own.
void view_addmethods(t_class* c) {
    // The data view belongs to the view: readable, never set from outside.
    t_object* dv = class_addattr_nofield(c, "dv", ZEV_OBJ, 1);
    attr_setaccessors<t_vexilwin_view>(dv, dv_get, nullptr);
    attr_setinvisible(dv, true);
    class_addattr_rgba(c, "brgba", &t_vexilwin_view::brgba);
    class_addattr_rgba(c, "frgba", &t_vexilwin_view::frgba);
    class_addattr_rgba(c, "frgba2", &t_vexilwin_view::frgba2);
    class_addattr(c, "rowheight", &t_vexilwin_view::rowheight);
    class_addmethod(c, view_getrowobject, "getrowobject", ZEV_PRIVATE);
    class_addmethod(c, view_selected, "selected", ZEV_PRIVATE);
    class_addmethod(c, view_setvsto, "setvsto", ZEV_PRIVATE);
    class_addmethod(c, active_rowcomponent, "active_rowcomponent", ZEV_PRIVATE);
    class_addmethod(c, active_setvalue, "active_setvalue", ZEV_PRIVATE);
    class_addmethod(c, getcellindentlevel, "getcellindentlevel", ZEV_PRIVATE);
    class_addmethod(c, newpatcherview, "newpatcherview", ZEV_PRIVATE);
    class_addmethod(c, freepatcherview, "freepatcherview", ZEV_PRIVATE);
    class_addmethod(c, containersizechange, "containersizechange", ZEV_PRIVATE);
}
