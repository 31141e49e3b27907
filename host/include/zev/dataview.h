// The data view: a table that a view box draws through the host, headless.
//
// A data view has named columns in order (some hidden until "showhidden") and rows that
// are opaque references the view never looks into. It asks its client, the view box
// object, for everything it shows, through private methods with these signatures (the
// client registers exactly these; object_method checks them on every call):
//
//   "getcelltext"          void (T*, t_symbol* colname, t_zev_rowref rr, char* text, long maxlen)
//                          text holds maxlen bytes (jdataview_celltext_size), the empty text
//                          on entry; write a NUL-terminated text that fits
//   "getcellvalue"         void (T*, t_symbol* colname, t_zev_rowref rr, long* ac, t_atom* av)
//                          on entry *ac is the room in av (jdataview_cellvalue_size atoms);
//                          write at most that many and set *ac to the count (0: no value)
//   "getcellmenu"          void (T*, t_symbol* colname, t_zev_rowref rr, long* ac, t_atom* av,
//                                char** enabled)
//                          as getcellvalue for the menu entries; *enabled none on entry: leave
//                          it (all enabled) or hand over a sysmem block of *ac flags, which
//                          the host frees
//   text-style message     void (T*, t_symbol* colname, t_zev_rowref rr, long* style)
//   (per column, e.g.      *style 0 on entry; 0 plain, 2 marked
//    "getcelltextstyle")
//   "getcellcolor"         void (T*, t_symbol* colname, t_zev_rowref rr, long alternate, t_zev_rgba* color)
//                          alternate: 1 on every second row; *color holds the row colour
//   "getcellindentlevel"   void (T*, t_symbol* colname, t_zev_rowref rr, long* level)    0 on entry
//   header clue message    void (T*, t_symbol* colname, t_symbol** label, t_symbol** clue)
//   (e.g. "columnclue")    both none on entry; left none: the column has no clue
//   "getrowobject"         t_object* (T*, t_symbol* colname, t_zev_rowref rr)    the row's object
//   "selected"             void (T*, t_symbol* colname, t_zev_rowref rr)
//   row-component message  void (T*, t_symbol* colname, t_zev_rowref rr, long* component, long* options)
//   (per column)           both 0 on entry; component: e_zev_component, options: 1 for a
//                          menu whose value is the item index
//   value message          void (T*, t_symbol* colname, t_zev_rowref rr, long ac, t_atom* av)
//   (per column)           the new value of the cell, as the user entered it
//   "newpatcherview"       void (T*, t_object* patcherview)   the window's view appeared
//   "freepatcherview"      void (T*, t_object* patcherview)   it goes (the window closes)
//   "containersizechange"  void (T*, double width, double height)   the window was resized
//
// The last three are sent to box objects by the window host (window.h); a view box
// passes them on with jdataview_patchervis, jdataview_patcherinvis and
// jdataview_containersizechange. A client that does not answer a message leaves the
// defaults: plain text, the row colour, no indent, no clue, no component.
//
// The data view never draws by itself: redraw requests are recorded, and
// jdataview_render asks the client for every visible cell as drawing would.
#pragma once

#include <string>
#include <vector>

#include "zev/window.h"

using t_zev_rowref = void*;

inline constexpr long jdataview_celltext_size = 2048;
inline constexpr long jdataview_cellvalue_size = 4096;
inline constexpr long jdataview_cellmenu_size = 256;

enum e_zev_component : long {
    ZEV_COMPONENT_NONE = 0,
    ZEV_COMPONENT_CHECKBOX = 1,
    ZEV_COMPONENT_TEXTEDIT = 2,
    ZEV_COMPONENT_MENU = 5,
};
// Row-component option of a menu: its value is the index of the chosen entry.
inline constexpr long ZEV_COLUMN_MENU_INDEX = 1;
enum e_zev_textstyle : long { ZEV_STYLE_PLAIN = 0, ZEV_STYLE_MARKED = 2 };

// Every call below takes any object and does nothing (answering none, 0 or
// ZEV_ERR_GENERIC) for one that is not a data view or a column.

// A new data view without client or columns; none when the allocation fails. Freed
// with object_free, which frees its columns.
t_object* jdataview_new();
// The object asked for cells; not owned. It must outlive the data view.
void jdataview_setclient(t_object* dv, t_object* client);
t_object* jdataview_getclient(t_object* dv);
// The live data view whose client is client, or none.
t_object* jdataview_getforclient(const t_object* client);

// Settings. The colours are read where they stand whenever the view draws: the storage
// must outlive the data view (none: white).
void jdataview_setautosizeright(t_object* dv, long way);
void jdataview_setautosizebottom(t_object* dv, long way);
void jdataview_setautosizerightcolumn(t_object* dv, long way);
void jdataview_setrowcolor1(t_object* dv, const t_zev_rgba* color);
void jdataview_setrowcolor2(t_object* dv, const t_zev_rgba* color);
void jdataview_setselectcolor(t_object* dv, const t_zev_rgba* color);
void jdataview_setheight(t_object* dv, double rowheight);
void jdataview_setcolumnheadercluemsg(t_object* dv, t_symbol* msg);

struct t_dataview_settings {
    long autosize_right = 0, autosize_bottom = 0, autosize_rightcolumn = 0;
    const t_zev_rgba* rowcolor1 = nullptr;
    const t_zev_rgba* rowcolor2 = nullptr;
    const t_zev_rgba* selectcolor = nullptr;
    double rowheight = 17;
    t_symbol* headercluemsg = nullptr;
    double width = 0, height = 0;     // the container size last given
    t_object* patcherview = nullptr;  // set while the window's view is there
};
bool jdataview_getsettings(t_object* dv, t_dataview_settings* s);

// Columns ------------------------------------------------------------------------

// Adds a column named name before the column named before (none, or a name that is not
// a column: at the end). Answers the column, or none when name is none or already a
// column, or the allocation fails. A hidden column is kept in its place but not shown
// until jdataview_showhidden (the data view also answers the message "showhidden").
t_object* jdataview_addcolumn(t_object* dv, t_symbol* name, t_symbol* before);
t_object* jdataview_addcolumn_hidden(t_object* dv, t_symbol* name, t_symbol* before);
void jdataview_showhidden(t_object* dv);
// Columns count and index hidden ones too.
t_object* jdataview_getnamedcolumn(t_object* dv, t_symbol* name);
t_object* jdataview_getnthcolumn(t_object* dv, long index);
long jdataview_getnumcolumns(t_object* dv);
// Deletes and frees the column; nothing when there is none of that name.
void jdataview_deletecolumn(t_object* dv, t_symbol* name);

void jcolumn_setlabel(t_object* col, t_symbol* label);
void jcolumn_setwidth(t_object* col, long width);
void jcolumn_setminwidth(t_object* col, long width);
void jcolumn_setmaxwidth(t_object* col, long width);  // -1: no maximum
void jcolumn_setindentspacing(t_object* col, long spacing);
void jcolumn_setsortable(t_object* col, long sortable);
void jcolumn_setreference(t_object* col, long reference);
long jcolumn_getreference(t_object* col);
t_symbol* jcolumn_getname(t_object* col);
void jcolumn_setrowcomponentmsg(t_object* col, t_symbol* msg);
void jcolumn_setvaluemsg(t_object* col, t_symbol* msg);
void jcolumn_setcelltextstylemsg(t_object* col, t_symbol* msg);
// Tells the view that the column changed (msg: what, e.g. "columnnamechanged").
void jcolumn_update(t_object* col, t_symbol* msg);

struct t_zev_column_info {
    t_symbol* name = nullptr;
    t_symbol* label = nullptr;  // the empty symbol until set
    long width = 100, minwidth = 10, maxwidth = 256;
    long indentspacing = 0;
    long sortable = 0;
    long reference = 0;
    bool hidden = false;
    t_symbol* rowcomponentmsg = nullptr;  // none until set
    t_symbol* valuemsg = nullptr;
    t_symbol* textstylemsg = nullptr;
    long updates = 0;                     // jcolumn_update calls
    t_symbol* lastupdate = nullptr;
};
bool jcolumn_getinfo(t_object* col, t_zev_column_info* info);

// Rows ---------------------------------------------------------------------------

// Appends count rows in order. A row already listed is not listed twice.
void jdataview_addrows(t_object* dv, long count, t_zev_rowref* rows);
// Removes every row.
void jdataview_clear(t_object* dv);
// Removes one row; nothing when it is not listed.
void jdataview_deleterow(t_object* dv, t_zev_rowref rr);
long jdataview_getnumrows(t_object* dv);
// The rows as shown: in the order added, or sorted (jdataview_sort).
std::vector<t_zev_rowref> jdataview_getrows(t_object* dv);
bool jdataview_hasrow(t_object* dv, t_zev_rowref rr);

// Redraw requests, recorded in order: a cell, a row (column none) or all rows (both
// none; jdataview_redrawrow with none).
void jdataview_redrawcell(t_object* dv, t_symbol* colname, t_zev_rowref rr);
void jdataview_redrawrow(t_object* dv, t_zev_rowref rr);
struct t_dataview_redraw {
    t_symbol* column;
    t_zev_rowref row;
};
std::vector<t_dataview_redraw> jdataview_getredraws(t_object* dv);
void jdataview_clearredraws(t_object* dv);

// Scrolling: min and max of the content, start and size of what is visible. Setting
// keeps start within the content.
void jdataview_getvertscrollvalues(t_object* dv, double* min, double* max, double* start, double* size);
void jdataview_setvertscrollvalues(t_object* dv, double start, double size);
void jdataview_gethorizscrollvalues(t_object* dv, double* min, double* max, double* start, double* size);
void jdataview_sethorizscrollvalues(t_object* dv, double start, double size);

// The window around the view box.
t_zev_err jdataview_containersizechange(t_object* dv, double width, double height);
void jdataview_patchervis(t_object* dv, t_object* patcherview, t_object* box);
void jdataview_patcherinvis(t_object* dv, t_object* patcherview);

// What a user does -----------------------------------------------------------------

// Edits a cell as a user would and calls the column's value message with the new
// value. The column must be shown, the row listed and the cell editable (a row
// component other than none, and a value message). A check box takes the first atom as
// on (nonzero) or off, or toggles the cell's value without atoms; a menu takes an entry
// as its index (a long) or its text (a symbol) and must name an enabled entry, and
// passes the index (option 1) or the entry; any other component passes the atoms as
// they are. ZEV_ERR_GENERIC, and nothing called, otherwise.
t_zev_err jdataview_edit_cell(t_object* dv, t_symbol* colname, t_zev_rowref rr, long ac, t_atom* av);
// Sorts the rows by a shown, sortable column: direction > 0 ascending, < 0 descending,
// 0 back to the order added. Cells compare by their text, as numbers when both read as
// numbers; equal cells keep their order. The order holds while the column exists and
// stays sortable. ZEV_ERR_GENERIC when the column cannot sort.
t_zev_err jdataview_sort(t_object* dv, t_symbol* colname, long direction);
// The sort column (none) and direction.
t_symbol* jdataview_getsortcolumn(t_object* dv, long* direction);
// Selects a cell: the client gets "selected". ZEV_ERR_GENERIC for a row not listed.
t_zev_err jdataview_selectcell(t_object* dv, t_symbol* colname, t_zev_rowref rr);
// The header clue of a column through the header clue message; ZEV_ERR_GENERIC when the
// column has none.
t_zev_err jdataview_columnclue(t_object* dv, t_symbol* colname, t_symbol** label, t_symbol** clue);
// The object of a row through "getrowobject"; none when the client does not answer.
t_object* jdataview_getrowobject(t_object* dv, t_symbol* colname, t_zev_rowref rr);

// Rendering ----------------------------------------------------------------------

struct t_dataview_cell {
    std::string text;
    long style = ZEV_STYLE_PLAIN;
    t_zev_rgba color{1, 1, 1, 1};
    long indent = 0;                  // indent level (getcellindentlevel)
    long component = ZEV_COMPONENT_NONE;
    long options = 0;
    std::vector<t_atom> value;        // asked for check boxes only, as drawing them needs
};
struct t_dataview_column {
    t_symbol* name = nullptr;
    t_symbol* label = nullptr;
    long reference = 0;
};
struct t_dataview_row {
    t_zev_rowref row = nullptr;
    std::vector<t_dataview_cell> cells;  // one per shown column
};
struct t_dataview_table {
    std::string title;                      // the window title (window_render)
    std::vector<t_dataview_column> columns; // shown columns in order
    std::vector<t_dataview_row> rows;       // in the order shown
};
// Asks the client for every shown cell of every row, as drawing would: text, text
// style, colour (the row colour, 1 and 2 alternating, unless the client answers
// "getcellcolor"), indent level, row component, and the value of check boxes.
// ZEV_ERR_GENERIC when dv is not a data view or has no client.
t_zev_err jdataview_render(t_object* dv, t_dataview_table* table);

// The data view of the first box in a window whose object is a data view's client,
// or none.
t_object* window_getdataview(t_object* patcher);
// The window's title and its data view's table. ZEV_ERR_GENERIC when the patcher has no
// window or no data view.
t_zev_err window_render(t_object* patcher, t_dataview_table* table);
