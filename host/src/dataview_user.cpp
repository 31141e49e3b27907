// What a user does with a data view, and what drawing it would ask.
//
// An edit reaches the client only the way a user's edit could: in a shown column, for a
// listed row, through the cell's own component, with a value that component can give.
// Rendering copies each column's settings before it asks, so a client that changes
// its columns while answering cannot pull them from under the loop.
#include <cstring>

#include "dataview_private.h"
#include "zev/patcher.h"
#include "zev/text.h"

namespace {

// Separates numeric atoms from symbols, since a check box takes numbers only and a menu reads a
// number as an index.
bool is_number(const t_atom& a) { return a.a_type == ZEV_LONG || a.a_type == ZEV_FLOAT; }

// A check box is on or off; without atoms a click flips it.
bool checkbox_value(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr, long ac, const t_atom* av,
                    std::vector<t_atom>* value) {
    bool on = false;
    if (ac > 0) {
        if (!is_number(av[0])) return false;
        // The comparison is made as a float so that 0.5 counts as on; read as an integer it would
        // be 0.
        on = atom_getfloat(av) != 0;
    } else {
        std::vector<t_atom> now = cell_value(dv, colname, rr);
        // A cell without a value counts as off, so its first click sends 1. A current value of 1
        // gives 0.
        on = now.empty() || atom_getfloat(now.data()) == 0;
    }
    value->resize(1);
    atom_setlong(value->data(), on ? 1 : 0);
    return true;
}

// A number is taken as an index and returned unchecked, so menu_value must test its range. A
// symbol is looked up among the entries, and -1 means no match.
long menu_index(const std::vector<t_atom>& entries, const t_atom& chosen) {
    if (is_number(chosen)) return atom_getlong(&chosen);
    if (chosen.a_type != ZEV_SYM) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const t_atom& e = entries[i];
        // Symbol entries are compared by pointer, others by their text. The symbol "5" therefore
        // finds a numeric entry 5, while the number 5 picks the entry at index 5.
        if (e.a_type == ZEV_SYM ? e.a_w.w_sym == chosen.a_w.w_sym : atom_to_text(&e) == chosen.a_w.w_sym->s_name)
            return static_cast<long>(i);
    }
    return -1;
}

// A menu gives one of its enabled entries, as its index or as the entry.
bool menu_value(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr, long options, long ac,
                const t_atom* av, std::vector<t_atom>* value) {
    if (ac < 1) return false;
    std::vector<char> enabled;
    std::vector<t_atom> entries = cell_menu(dv, colname, rr, &enabled);
    long index = menu_index(entries, av[0]);
    // The range is tested before enabled is read, because the index may come straight from the
    // caller. cell_menu makes the flags as long as the entries, so one range test covers both.
    if (index < 0 || index >= static_cast<long>(entries.size()) || !enabled[static_cast<std::size_t>(index)])
        return false;
    value->resize(1);
    if (options & ZEV_COLUMN_MENU_INDEX)
        atom_setlong(value->data(), index);
    else
        (*value)[0] = entries[static_cast<std::size_t>(index)];
    return true;
}

// The client is asked for the cell's component at the time of the edit, and the answer decides how
// the atoms are read. False means that nothing may be sent.
bool edit_value(const t_jdataview* dv, const t_zev_column_info& col, t_zev_rowref rr, long ac, const t_atom* av,
                std::vector<t_atom>* value) {
    long component = 0, options = 0;
    cell_component(dv, col, rr, &component, &options);
    switch (component) {
    case ZEV_COMPONENT_NONE: return false;
    case ZEV_COMPONENT_CHECKBOX: return checkbox_value(dv, col.name, rr, ac, av, value);
    case ZEV_COMPONENT_MENU: return menu_value(dv, col.name, rr, options, ac, av, value);
    // Other components take the atoms as they come. With ac at 0 the range is empty, so a null av
    // is fine and the client gets an empty value.
    default: value->assign(av, av + ac); return true;
    }
}

// The value is asked for only when the component is a check box, so cell_component has to run
// before that test. Other cells leave value empty.
t_dataview_cell render_cell(const t_jdataview* dv, const t_zev_column_info& col, t_zev_rowref rr, long alternate) {
    t_dataview_cell cell;
    cell.text = cell_text(dv, col.name, rr);
    cell.style = cell_textstyle(dv, col, rr);
    cell.color = cell_color(dv, col.name, rr, alternate);
    cell.indent = cell_indent(dv, col.name, rr);
    cell_component(dv, col, rr, &cell.component, &cell.options);
    if (cell.component == ZEV_COMPONENT_CHECKBOX) cell.value = cell_value(dv, col.name, rr);
    return cell;
}

}  // namespace

// All checks come before the client is asked anything. A null av is accepted only with a count of
// 0, which flips a check box but is refused by a menu.
t_zev_err jdataview_edit_cell(t_object* o, t_symbol* colname, t_zev_rowref rr, long ac, t_atom* av) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !dv->client || !colname || !dv->listed.count(rr) || ac < 0 || (ac > 0 && !av))
        return ZEV_ERR_GENERIC;
    const t_jcolumn* col = dataview_column(dv, colname);
    if (!col || col->info.hidden || !col->info.valuemsg) return ZEV_ERR_GENERIC;
    // The settings are copied because edit_value calls the client, which may delete the column
    // while answering; col must not be used after that.
    const t_zev_column_info info = col->info;
    std::vector<t_atom> value;
    if (!edit_value(dv, info, rr, ac, av, &value)) return ZEV_ERR_GENERIC;
    object_method(dv->client, info.valuemsg, info.name, rr, static_cast<long>(value.size()), value.data());
    return ZEV_ERR_NONE;
}

t_zev_err jdataview_selectcell(t_object* o, t_symbol* colname, t_zev_rowref rr) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !dv->listed.count(rr)) return ZEV_ERR_GENERIC;
    object_method(dv->client, gensym("selected"), colname, rr);
    return ZEV_ERR_NONE;
}

t_zev_err jdataview_columnclue(t_object* o, t_symbol* colname, t_symbol** label, t_symbol** clue) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !dv->client || !dv->settings.headercluemsg || !dataview_column(dv, colname))
        return ZEV_ERR_GENERIC;
    // Both start as null so that a client that does not answer leaves them so, which the return
    // line reports as an error. Either one alone is enough for success.
    t_symbol* l = nullptr;
    t_symbol* c = nullptr;
    object_method(dv->client, dv->settings.headercluemsg, colname, &l, &c);
    if (label) *label = l;
    if (clue) *clue = c;
    return l || c ? ZEV_ERR_NONE : ZEV_ERR_GENERIC;
}

t_object* jdataview_getrowobject(t_object* o, t_symbol* colname, t_zev_rowref rr) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !dv->listed.count(rr)) return nullptr;
    return reinterpret_cast<t_object*>(object_method(dv->client, gensym("getrowobject"), colname, rr));
}

t_zev_err jdataview_render(t_object* o, t_dataview_table* table) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !dv->client || !table) return ZEV_ERR_GENERIC;
    std::vector<t_zev_column_info> shown;
    for (const t_jcolumn* col : dv->columns)
        if (!col->info.hidden) shown.push_back(col->info);
    // The table is emptied only after the checks, so a refused call leaves the caller's old
    // contents alone.
    table->columns.clear();
    for (const t_zev_column_info& col : shown) table->columns.push_back({col.name, col.label, col.reference});
    table->rows.clear();
    long index = 0;
    // The rows come as a copy, already sorted, so rows the client adds or deletes while answering
    // do not disturb this loop.
    for (t_zev_rowref rr : jdataview_getrows(dv)) {
        t_dataview_row row;
        row.row = rr;
        // The index counts rows in shown order, giving 0, 1, 0, 1, so the alternating colours stay
        // regular after a sort.
        for (const t_zev_column_info& col : shown) row.cells.push_back(render_cell(dv, col, rr, index % 2));
        table->rows.push_back(std::move(row));
        ++index;
    }
    return ZEV_ERR_NONE;
}

// Walks the boxes in the patcher's order and returns the view of the first box whose object is a
// view's client. A box without an object is passed over, since jdataview_getforclient gives null
// for null.
t_object* window_getdataview(t_object* patcher) {
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        if (t_object* dv = jdataview_getforclient(jbox_get_object(box))) return dv;
    return nullptr;
}

t_zev_err window_render(t_object* patcher, t_dataview_table* table) {
    if (!window_is(patcher) || !table) return ZEV_ERR_GENERIC;
    t_object* dv = window_getdataview(patcher);
    if (!dv || jdataview_render(dv, table) != ZEV_ERR_NONE) return ZEV_ERR_GENERIC;
    t_symbol* title = jpatcher_get_title(patcher);
    // The title is written only once rendering has succeeded, and a missing one becomes empty text
    // so that a reused table does not keep its old title.
    table->title = title ? title->s_name : "";
    return ZEV_ERR_NONE;
}
