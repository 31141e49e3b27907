// vexilwin_client: the view box of the client window, one row per listed client-tree
// item with its active flag, name, priority, interpolation mode and extra data, and
// current value.
//
// Priority, active and value edits go through the storage object, as if its own
// messages had arrived; interpolation edits are written straight into the item and the
// storage object is not told.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/symbols.h"
#include "presets/access.h"
#include "registry/tree.h"
#include "windows/view.h"

namespace {

// Null until client_view_register has finished. It doubles as the guard against registering twice,
// and client_new allocates from it.
t_class* client_class = nullptr;

// Interpolation modes as the view shows them: exp shares the text of pow and has no
// menu entry of its own.
const char* const menu_entries[6] = {"none", "linear", "threshold", "inverted threshold", "exponential curve",
                                     "table"};
// The table mode stands at place 6 in the per-mode arrays below but at place 5 in the menu,
// because exp takes a mode number and no entry. Mode and menu index therefore can't be cast into
// each other past pow.
constexpr long menu_table = 5;

// Off counts as not known here; callers fall back to it anyway, so the result is the same.
bool interp_mode_known(long mode) { return mode >= interp_linear && mode <= interp_table; }

const char* interp_mode_text(long mode) {
    // Indexed by mode number, so the order must follow the interp_ constants. A mode outside the
    // range is turned into off before the lookup, which keeps the index within the array.
    static const char* const texts[interp_mode_count] = {"none", "linear", "threshold", "inverted threshold",
                                                         "exponential curve", "exponential curve", "table"};
    if (!interp_mode_known(mode)) mode = interp_off;
    return texts[mode];
}

// The way back from interp_mode_of_index: 1 to 4 stay as they are and table, mode 6, gives 5. Off,
// exp and unknown modes give 0.
long interp_menu_index(long mode) {
    static const long index[interp_mode_count] = {0, 1, 2, 3, 4, 0, menu_table};
    return interp_mode_known(mode) ? index[mode] : 0;
}

// The mode a menu entry chooses.
char interp_mode_of_index(long index) {
    // Entries 1 to 4 equal their mode numbers. Entry 5 becomes table, and 0 or an index outside
    // the menu becomes off.
    if (index >= interp_linear && index <= interp_pow) return static_cast<char>(index);
    return index == menu_table ? interp_table : interp_off;
}

// The column is held as the address of its vsym field, so columnclue reads the symbol at lookup
// time and the table can be set up before the symbols exist.
struct t_clue {
    t_symbol** column;
    const char* label;
    const char* clue;
};

const t_clue clues[] = {
    {&vsym.active, "Active", "Sets the 'active' state for client objects."},
    {&vsym.name, "Name", "Name of client objects."},
    {&vsym.interp, "Interpolation Mode", "Interpolation mode of client objects."},
    {&vsym.interp_arg, "Interpolation Extra Data", "Additional data used by some interpolation modes."},
    {&vsym.priority, "Priority",
     "Recall priority of client objects. At any particular hierarchical level of the patcher, clients with "
     "lower priority values are recalled before those with higher."},
    {&vsym.data, "Client Data", "Current value of the client object."},
};

void put_long(char* text, long maxlen, t_zev_long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(n));
    cell_put(text, maxlen, buf);
}

// The extra data depends on the mode: a table shows its name, off and linear leave the text
// untouched, and the other modes show the number with two decimals, so 0.5 reads "0.50". A column
// not handled here, such as active, gets no text.
void leaf_text(const t_vexilitem* item, t_symbol* column, char* text, long maxlen) {
    if (column == vsym.priority) return put_long(text, maxlen, item->priority);
    if (column == vsym.interp) return cell_put(text, maxlen, interp_mode_text(item->interp));
    if (column == vsym.data) return cell_put_atoms(text, maxlen, item->value.size(), item->value.data());
    if (column != vsym.interp_arg) return;
    if (item->interp == interp_table) return cell_put(text, maxlen, item->interptable ? item->interptable->s_name : "");
    if (item->interp == interp_off || item->interp == interp_linear) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(item->interparg));
    cell_put(text, maxlen, buf);
}

void getcelltext(t_vexilwin_view* v, t_symbol* column, t_zev_rowref rr, char* text, long maxlen) {
    t_vexilitem* item = item_of(rr);
    if (!item || maxlen < 1) return;
    if (column == vsym.name) return name_text(v, item, text, maxlen);
    if (!item_is_node(item)) return leaf_text(item, column, text, maxlen);
    // A node shows only a priority that was given to it.
    if (column == vsym.priority && item->priority != 0) put_long(text, maxlen, item->priority);
}

void put_value_long(long* ac, t_atom* av, t_zev_long n) {
    atom_setlong(av, n);
    *ac = 1;
}

// On entry `*ac` is the room in `av`, on return the number of atoms written. It is cleared first
// so that every early return answers with no value. Active and priority come before the node test
// because nodes answer them too; a node's extra data and client data stay empty.
void getcellvalue(t_vexilwin_view*, t_symbol* column, t_zev_rowref rr, long* ac, t_atom* av) {
    t_vexilitem* item = item_of(rr);
    long room = *ac;
    *ac = 0;
    if (!item || room < 1) return;
    if (column == vsym.active) return put_value_long(ac, av, item->active ? 1 : 0);
    if (column == vsym.priority) return put_value_long(ac, av, item->priority);
    if (item_is_node(item)) {
        if (column == vsym.interp) put_value_long(ac, av, 255);  // no menu entry
        return;
    }
    if (column == vsym.interp) return put_value_long(ac, av, interp_menu_index(item->interp));
    // The value keeps its type for the editor: a symbol in table mode, a float in every other
    // mode, even off and linear, whose cell shows no text.
    if (column == vsym.interp_arg) {
        if (item->interp == interp_table)
            atom_setsym(av, item->interptable ? item->interptable : vsym.empty);
        else
            atom_setfloat(av, item->interparg);
        *ac = 1;
        return;
    }
    // The room saved at the start is put back, since cell_value_put takes it as its limit and a
    // value may hold many atoms.
    if (column == vsym.data) {
        *ac = room;
        cell_value_put(ac, av, item->value.size(), item->value.data());
    }
}

void getcellmenu(t_vexilwin_view*, t_symbol*, t_zev_rowref, long* ac, t_atom* av, char** enabled) {
    // Never writes more atoms than the host has room for: with room for 4, only the first four
    // entries are offered.
    long count = std::min(*ac, 6L);
    if (count < 1) {
        *ac = 0;
        return;
    }
    for (long i = 0; i < count; ++i) atom_setsym(av + i, gensym(menu_entries[i]));
    *ac = count;
    // Without the block the host takes every entry as enabled, which is what it says.
    if (char* flags = sysmem_newptr(static_cast<t_zev_size>(count))) {
        std::memset(flags, 1, static_cast<std::size_t>(count));
        *enabled = flags;
    }
}

// A column missing from the table leaves both label and clue as the caller set them.
void columnclue(t_vexilwin_view*, t_symbol* column, t_symbol** label, t_symbol** clue) {
    for (const t_clue& c : clues) {
        if (*c.column != column) continue;
        *label = gensym(c.label);
        *clue = gensym(c.clue);
        return;
    }
}

// Serves the priority, extra data and client data columns alike. A locked row, or one without an
// item, gets no editor.
void text_rowcomponent(t_vexilwin_view* v, t_symbol*, t_zev_rowref rr, long* component, long* options) {
    t_vexilitem* item = item_of(rr);
    *component = !item || row_locked(v, item) ? ZEV_COMPONENT_NONE : ZEV_COMPONENT_TEXTEDIT;
    *options = 0;
}

// The menu option makes the cell exchange entry indexes rather than texts, which is why
// getcellvalue answers with interp_menu_index and interp_setvalue converts back.
void interp_rowcomponent(t_vexilwin_view* v, t_symbol*, t_zev_rowref rr, long* component, long* options) {
    t_vexilitem* item = item_of(rr);
    bool none = !item || row_locked(v, item);
    *component = none ? ZEV_COMPONENT_NONE : ZEV_COMPONENT_MENU;
    *options = none ? 0 : ZEV_COLUMN_MENU_INDEX;
}

// An empty edit reads as the number 0, so the setters can convert the result without testing the
// count.
t_atom first_atom(long ac, const t_atom* av) {
    t_atom a;
    if (ac > 0)
        a = av[0];
    else
        atom_setlong(&a, 0);
    return a;
}

// Sends the message `priority <path> <value>` to the storage object instead of touching the item.
// An edit without atoms sends 0.
void priority_setvalue(t_vexilwin_view* v, t_symbol*, t_zev_rowref rr, long ac, t_atom* av) {
    t_vexilitem* item = item_of(rr);
    if (!item || !view_owner(v)) return;
    t_atom args[2];
    atom_setsym(args, item->path);
    atom_setlong(args + 1, ac > 0 ? atom_getlong(av) : 0);
    typedmess(v->vsto, vsym.priority, 2, args);
}

void interp_setvalue(t_vexilwin_view* v, t_symbol*, t_zev_rowref rr, long ac, t_atom* av) {
    t_vexilitem* item = item_of(rr);
    if (!item) return;
    t_atom a = first_atom(ac, av);
    item->interp = interp_mode_of_index(atom_getlong(&a));
    // What the extra data cell shows hangs on the mode, so it is redrawn too: choosing the table
    // entry replaces a number with the table's name.
    jdataview_redrawcell(v->dv, vsym.interp_arg, item);
}

void interp_arg_setvalue(t_vexilwin_view* v, t_symbol* column, t_zev_rowref rr, long ac, t_atom* av) {
    t_vexilitem* item = item_of(rr);
    if (!item) return;
    t_atom a = first_atom(ac, av);
    // The mode decides which field takes the edit, and the other keeps its content for when the
    // mode changes back. A mode that uses neither stores nothing, and the redraw then restores the
    // cell's text.
    if (interp_takes_number(item->interp))
        item->interparg = atom_getfloat(&a);
    else if (item->interp == interp_table)
        item->interptable = atom_getsym(&a);
    jdataview_redrawcell(v->dv, column, item);
}

// A path that begins with "get" would read as a query to the storage object's catch-all,
// so such a client is set the way that catch-all sets any other.
void data_setvalue(t_vexilwin_view* v, t_symbol*, t_zev_rowref rr, long ac, t_atom* av) {
    t_vexilitem* item = item_of(rr);
    t_vexilstorage* x = view_owner(v);
    if (!item || !x || !item->path) return;
    // Only the first three characters count: "getgain" and "get" take the path below, while "gate"
    // goes through vs_anything.
    if (std::strncmp(item->path->s_name, "get", 3) != 0) return vs_anything(x, item->path, ac, av);
    char outputmode = x->outputmode;
    // The mode is changed for this one send and put back straight after, so nothing may return
    // between the two.
    if (outputmode_quiet(outputmode)) x->outputmode = output_none;
    value_send(item, ac, av);
    x->outputmode = outputmode;
}

// The message names given to the columns must match those client_view_register adds to the class,
// because the setters and row components are named by symbol only. On false the view may be half
// built, and client_new frees it.
bool client_dataview_make(t_vexilwin_view* v) {
    v->dv = view_dataview_new(v);
    if (!v->dv) return false;
    jdataview_setrowcolor1(v->dv, &v->brgba);
    jdataview_setrowcolor2(v->dv, &v->frgba);
    if (!columns_add_common(v->dv)) return false;
    if (!column_add(v->dv, vsym.priority, nullptr, "Priority", gensym("priority_rowcomponent"),
                    gensym("priority_setvalue")) ||
        !column_add(v->dv, vsym.interp, nullptr, "Interp", gensym("interp_rowcomponent"), gensym("interp_setvalue")) ||
        !column_add(v->dv, vsym.interp_arg, nullptr, "", gensym("interp_arg_rowcomponent"),
                    gensym("interp_arg_setvalue")))
        return false;
    t_object* data = column_add(v->dv, vsym.data, nullptr, "Data", gensym("data_rowcomponent"), gensym("data_setvalue"));
    if (!data) return false;
    jcolumn_setmaxwidth(data, -1);
    jdataview_setautosizerightcolumn(v->dv, 1);
    return true;
}

t_vexilwin_view* client_new(t_symbol*, long ac, t_atom* av) {
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d) return nullptr;
    auto* v = object_alloc<t_vexilwin_view>(client_class);
    if (!v) return nullptr;
    jbox_new(v, 71, ac, av);
    attr_dictionary_process(v, d);
    // A failure here goes through object_free, so view_free may meet a view whose `dv` is still
    // null. jbox_ready is called only once all columns exist.
    if (!client_dataview_make(v)) {
        object_free(v);
        return nullptr;
    }
    jbox_ready(v);
    return v;
}

}  // namespace

void client_view_register() {
    if (client_class) return;
    t_class* c = class_new("vexilwin_client", client_new, view_free);
    jbox_initclass(c, 8192);
    view_addmethods(c);
    class_addmethod(c, getcelltext, "getcelltext", ZEV_PRIVATE);
    class_addmethod(c, getcellvalue, "getcellvalue", ZEV_PRIVATE);
    class_addmethod(c, getcellmenu, "getcellmenu", ZEV_PRIVATE);
    class_addmethod(c, columnclue, "columnclue", ZEV_PRIVATE);
    // One method answers three messages, one for each column edited as text; the interpolation
    // column has its own because it opens a menu.
    for (const char* msg : {"priority_rowcomponent", "interp_arg_rowcomponent", "data_rowcomponent"})
        class_addmethod(c, text_rowcomponent, msg, ZEV_PRIVATE);
    class_addmethod(c, interp_rowcomponent, "interp_rowcomponent", ZEV_PRIVATE);
    class_addmethod(c, priority_setvalue, "priority_setvalue", ZEV_PRIVATE);
    class_addmethod(c, interp_setvalue, "interp_setvalue", ZEV_PRIVATE);
    class_addmethod(c, interp_arg_setvalue, "interp_arg_setvalue", ZEV_PRIVATE);
    class_addmethod(c, data_setvalue, "data_setvalue", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, c);
    // Set last, so the guard at the top closes only after the class has all its methods and is
    // registered.
    client_class = c;
}
