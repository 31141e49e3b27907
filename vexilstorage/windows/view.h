// What the client view and the storage view share: the view record, the rows taken
// from the client tree, the name and active columns, and deferred redraws.
//
// Rows are client-tree items. A view lists only items whose client is there; the
// registry deletes an item's row before it detaches the item, so a listed row is a
// live item. Every cell question still checks the row, so a stale reference shows an
// empty cell instead of reading freed memory.
#pragma once

#include <vector>

#include "registry/item.h"
#include "windows/shell.h"

struct t_vexilwin_view : t_jbox {
    t_object* dv = nullptr;          // the data view; owned
    t_zev_rgba brgba{1, 1, 1, 1};
    t_zev_rgba frgba{0.95, 0.95, 0.95, 1};
    t_zev_rgba frgba2{0.65, 0.67, 0.75, 1};
    double rowheight = 18;
    t_object* vsto = nullptr;        // the storage object, from "setvsto"; not owned
    bool storage = false;            // a vexilwin_storage view
};

// The view behind a view box object of either class, or none.
t_vexilwin_view* view_cast(t_object* o);
// The storage object of a view, or none.
t_vexilstorage* view_owner(const t_vexilwin_view* v);
// The live item behind a row reference, or none.
t_vexilitem* item_of(t_zev_rowref rr);
// A node shows no settings of its own: an autovexil node, or an item with children.
bool item_is_node(const t_vexilitem* item);
bool item_has_children(const t_vexilitem* item);

// Appends the rows of list and below to rows (flags: 1 flat, 2 autovexil_vis), sorting
// each list by priority in place on the way.
void rows_collect(t_itemlist* list, long flags, std::vector<t_zev_rowref>& rows);
// Adds the rows of list to the view's data view.
void rows_fill(t_vexilwin_view* v, t_itemlist* list, long flat);
// Makes the columns sortable or not by flat (each view has its own rule).
void columns_setsortable(t_vexilwin_view* v, long flat);
// Rebuilds the rows from the storage object's tree, keeping the scroll position.
void view_reflatten(t_vexilwin_view* v, long flat);
// Asks for a redraw of one cell (column and row), one row (row only) or every row
// (neither), through defer.
void view_redraw(t_vexilwin_view* v, t_symbol* column, t_vexilitem* row);
// Redraws one cell of the client window at once; nothing unless all three are given.
void cell_redraw(t_vexilwin_shell* w, t_symbol* column, t_vexilitem* item);

// The name cell: the path (flat) or short name, with the alias in parentheses.
void name_text(t_vexilwin_view* v, t_vexilitem* item, char* text, long maxlen);
// The number of separator runs in a path name, less one for an attribute client.
long path_depth(const t_vexilitem* item);
// Whether a row shows no editable settings: flat, and an autovexil node.
bool row_locked(const t_vexilwin_view* v, const t_vexilitem* item);

// Writes text into a cell buffer, cut to fit.
void cell_put(char* text, long maxlen, const char* what);
// Writes an atom list as text into a cell buffer; nothing when it does not fit.
void cell_put_atoms(char* text, long maxlen, long ac, const t_atom* av);
// Copies at most *ac atoms of a value into av and sets *ac to the count.
void cell_value_put(long* ac, t_atom* av, long n, const t_atom* value);

// Adds a column at the end (or before the column before) with its label and messages;
// none when it cannot be made.
t_object* column_add(t_object* dv, t_symbol* name, t_symbol* before, const char* label,
                     t_symbol* rowcomponent, t_symbol* value, bool hidden = false);
// The "active" and "name" columns both views open with.
bool columns_add_common(t_object* dv);
// The data view of a new view: client, sizing, selection colour, row height, clues.
t_object* view_dataview_new(t_vexilwin_view* v);

// Methods both view classes answer, registered by view_addmethods.
void view_addmethods(t_class* c);
void view_free(t_vexilwin_view* v);
