// A storage object's windows as zev reads them: finding the open window's view box,
// and what each cell shows. Shared by the :show and :edit directives and the web view,
// so both show a window alike.
#pragma once

#include <string>
#include <vector>

#include <zev/dataview.h>

enum class window_kind { clients, storage };

// The view box of the open window of kind of the storage object o; none when o has
// no windows or that window is not open (*why, when given, then says which).
t_object* window_table_view(t_object* o, window_kind kind, std::string* why);
// The window (patcher) holding a view box.
t_object* window_table_window(t_object* view);

// A cell's text as a window shows it: indentation, a check box as "[x]" or "[ ]", the
// cell text, and "*" after marked text.
std::string window_cell_shown(const t_dataview_cell& cell);
// How strongly each shown column is tinted (0: not at all), read from the first row's
// colours against the view's plain colour and its tint.
std::vector<double> window_tint_strengths(t_object* view, const t_dataview_table& t);
// The menu entries of a menu cell, through the view box's own "getcellmenu".
std::vector<t_atom> window_cell_menu(t_object* view, t_symbol* column, t_zev_rowref row);
