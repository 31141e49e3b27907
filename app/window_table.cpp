// A storage object's windows as zev reads them; see window_table.h.
#include "window_table.h"

#include <algorithm>
#include <cmath>

#include <zev/attr.h>
#include <zev/patcher.h>
#include <zev/sysmem.h>

namespace {

// Finds the view box of a storage object's open window and turns what zev tells about it into
// plain values: cell text, tint strengths and menu atoms. window_table_view supplies the box that
// the tint and menu functions then question, through its attributes and its messages.
bool colour_of(t_object* view, const char* attr, double rgb[3]) {
    long ac = 0;
    t_atom* av = nullptr;
    if (!object_attr_get(view, gensym(attr)) || object_attr_getvalueof(view, gensym(attr), &ac, &av) != ZEV_ERR_NONE) {
        // A failed read may still have left an allocation behind, which is freed here too.
        if (av) sysmem_freeptr(av);
        return false;
    }
    // With fewer than three atoms rgb stays untouched; a fourth is ignored.
    bool ok = ac >= 3;
    for (long i = 0; ok && i < 3; ++i) rgb[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
    return ok;
}

}  // namespace

t_object* window_table_view(t_object* o, window_kind kind, std::string* why) {
    bool clients = kind == window_kind::clients;
    t_symbol* getter = gensym(clients ? "clientwindow_get" : "storagewindow_get");
    if (!zgetfn(o, getter)) {
        if (why) *why = "has no windows";
        return nullptr;
    }
    auto* shell = reinterpret_cast<t_object*>(object_method(o, getter));
    t_object* view = nullptr;
    // The view box comes back through the pointer; if it stays null, the window counts as not
    // open.
    if (shell) object_method(shell, gensym("getviewer"), &view);
    if (!view && why) *why = std::string("has no ") + (clients ? "client" : "storage") + " window open";
    return view;
}

t_object* window_table_window(t_object* view) { return jbox_get_patcher(object_get_box(view)); }

std::string window_cell_shown(const t_dataview_cell& cell) {
    // Two spaces per level, so an indent of 3 gives six; a negative indent counts as 0, as the
    // cast would make it huge.
    std::string text(static_cast<std::size_t>(std::max(0L, cell.indent)) * 2, ' ');
    if (cell.component == ZEV_COMPONENT_CHECKBOX)
        text += !cell.value.empty() && atom_getfloat(cell.value.data()) != 0 ? "[x]" : "[ ]";
    else
        text += cell.text;
    // Tests the cell's own text, so indentation or a check box alone gets no star.
    if (cell.style == ZEV_STYLE_MARKED && !cell.text.empty()) text += '*';
    return text;
}

// The tint is told by the channel in which the view's plain colour "brgba" and its tint
// "frgba3" differ most, so a tint of any hue reads the same.
std::vector<double> window_tint_strengths(t_object* view, const t_dataview_table& t) {
    std::vector<double> strength(t.columns.size(), 0.0);
    double plain[3], tint[3];
    // Rows are checked first because row 0 is read below; without both colours every column stays
    // at 0.
    if (t.rows.empty() || !colour_of(view, "brgba", plain) || !colour_of(view, "frgba3", tint)) return strength;
    int channel = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(plain[i] - tint[i]) > std::fabs(plain[channel] - tint[channel])) channel = i;
    double span = plain[channel] - tint[channel];
    // Plain colour and tint are practically equal here, and dividing by span would be meaningless.
    if (std::fabs(span) < 1e-9) return strength;
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        const t_zev_rgba& got = t.rows[0].cells[c].color;
        double value[3] = {got.red, got.green, got.blue};
        // With plain 1.0 and tint 0.2, span is 0.8, and a cell at 0.6 gives 0.4 / 0.8 = 0.5. For a
        // tint brighter than plain both signs flip, so the result stays positive.
        double s = (plain[channel] - value[channel]) / span;
        strength[c] = s > 0.005 ? s : 0.0;
    }
    return strength;
}

std::vector<t_atom> window_cell_menu(t_object* view, t_symbol* column, t_zev_rowref row) {
    if (!zgetfn(view, gensym("getcellmenu"))) return {};
    std::vector<t_atom> av(static_cast<std::size_t>(jdataview_cellmenu_size));
    long ac = jdataview_cellmenu_size;
    char* enabled = nullptr;
    object_method(view, gensym("getcellmenu"), column, row, &ac, av.data(), &enabled);
    if (enabled) sysmem_freeptr(enabled);
    // ac went in as the buffer's capacity and comes back as the count, clamped so that resize
    // stays within the buffer's size. Only empty atoms at the end are then dropped; those in
    // between keep later entries at their positions.
    av.resize(static_cast<std::size_t>(std::clamp(ac, 0L, jdataview_cellmenu_size)));
    while (!av.empty() && av.back().a_type == ZEV_NONE) av.pop_back();
    return av;
}
