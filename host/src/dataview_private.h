// The records behind data views and columns, shared by the dataview*.cpp files.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "zev/dataview.h"

struct t_jcolumn : t_object {
    t_zev_column_info info;
};

struct t_jdataview : t_object {
    t_object* client = nullptr;
    t_dataview_settings settings;
    std::vector<t_jcolumn*> columns;         // owned, in order, hidden ones included
    std::vector<t_zev_rowref> rows;              // in the order added
    std::unordered_set<t_zev_rowref> listed;     // the same rows, for lookups
    std::vector<t_dataview_redraw> redraws;
    t_symbol* sortcolumn = nullptr;
    long sortdirection = 0;
    double vstart = 0, vsize = 0, hstart = 0, hsize = 0;
};

// The data view or column behind an object, or none.
t_jdataview* dataview_cast(t_object* o);
t_jcolumn* column_cast(t_object* o);
// A column by name, or none.
t_jcolumn* dataview_column(const t_jdataview* dv, t_symbol* name);
// Whether the column exists and is shown.
bool dataview_column_shown(const t_jdataview* dv, t_symbol* name);

// Questions to the client, each with the defaults of a client that does not answer.
std::string cell_text(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr);
std::vector<t_atom> cell_value(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr);
// The menu entries and their enabled flags.
std::vector<t_atom> cell_menu(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr,
                              std::vector<char>* enabled);
void cell_component(const t_jdataview* dv, const t_zev_column_info& col, t_zev_rowref rr, long* component,
                    long* options);
long cell_textstyle(const t_jdataview* dv, const t_zev_column_info& col, t_zev_rowref rr);
t_zev_rgba cell_color(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr, long alternate);
long cell_indent(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr);
