// The questions a data view asks its client about one cell.
//
// Every answer lands in room the host made and bounds: texts in jdataview_celltext_size
// bytes and always terminated, values and menus in a fixed number of atoms, and a count
// the client reports beyond the room is cut back to it. The arguments are passed with
// exactly the types dataview.h lists, so object_method's signature check holds the
// client to them.
#include <algorithm>

#include "dataview_private.h"
#include "zev/sysmem.h"

namespace {

long bounded(long n, long room) { return std::clamp(n, 0L, room); }

t_object* client_of(const t_jdataview* dv) { return dv ? dv->client : nullptr; }

}  // namespace

std::string cell_text(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr) {
    t_object* client = client_of(dv);
    if (!client) return {};
    std::vector<char> text(static_cast<std::size_t>(jdataview_celltext_size), '\0');
    object_method(client, gensym("getcelltext"), colname, rr, text.data(), jdataview_celltext_size);
    text.back() = '\0';
    return text.data();
}

std::vector<t_atom> cell_value(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr) {
    t_object* client = client_of(dv);
    if (!client || !zgetfn(client, gensym("getcellvalue"))) return {};
    std::vector<t_atom> av(static_cast<std::size_t>(jdataview_cellvalue_size));
    long ac = jdataview_cellvalue_size;
    object_method(client, gensym("getcellvalue"), colname, rr, &ac, av.data());
    av.resize(static_cast<std::size_t>(bounded(ac, jdataview_cellvalue_size)));
    // A client that wrote less than it reported leaves empty atoms, which are no value.
    while (!av.empty() && av.back().a_type == ZEV_NONE) av.pop_back();
    return av;
}

std::vector<t_atom> cell_menu(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr,
                              std::vector<char>* enabled) {
    t_object* client = client_of(dv);
    enabled->clear();
    if (!client || !zgetfn(client, gensym("getcellmenu"))) return {};
    std::vector<t_atom> av(static_cast<std::size_t>(jdataview_cellmenu_size));
    long ac = jdataview_cellmenu_size;
    char* flags = nullptr;
    object_method(client, gensym("getcellmenu"), colname, rr, &ac, av.data(), &flags);
    av.resize(static_cast<std::size_t>(bounded(ac, jdataview_cellmenu_size)));
    enabled->assign(av.size(), 1);
    if (flags) {
        std::size_t given = std::min(av.size(), sysmem_ptrsize(flags));
        std::copy(flags, flags + given, enabled->begin());
        sysmem_freeptr(flags);
    }
    return av;
}

void cell_component(const t_jdataview* dv, const t_zev_column_info& col, t_zev_rowref rr, long* component,
                    long* options) {
    *component = ZEV_COMPONENT_NONE;
    *options = 0;
    t_object* client = client_of(dv);
    if (!client || !col.rowcomponentmsg) return;
    object_method(client, col.rowcomponentmsg, col.name, rr, component, options);
}

long cell_textstyle(const t_jdataview* dv, const t_zev_column_info& col, t_zev_rowref rr) {
    long style = ZEV_STYLE_PLAIN;
    t_object* client = client_of(dv);
    if (client && col.textstylemsg) object_method(client, col.textstylemsg, col.name, rr, &style);
    return style;
}

t_zev_rgba cell_color(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr, long alternate) {
    const t_zev_rgba* row = alternate ? dv->settings.rowcolor2 : dv->settings.rowcolor1;
    t_zev_rgba color = row ? *row : t_zev_rgba{1, 1, 1, 1};
    if (t_object* client = client_of(dv))
        object_method(client, gensym("getcellcolor"), colname, rr, alternate, &color);
    return color;
}

long cell_indent(const t_jdataview* dv, t_symbol* colname, t_zev_rowref rr) {
    long level = 0;
    if (t_object* client = client_of(dv))
        object_method(client, gensym("getcellindentlevel"), colname, rr, &level);
    return std::max(0L, level);
}
