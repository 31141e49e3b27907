// vexilwin_storage: the view box of the storage window, the client-tree rows against one
// column per used slot, named "%ld" after the slot number and kept in ascending order.
//
// The tint follows the current recall position: (slota, -, 0) tints slota fully, and
// an interpolation from a to b at f shares the tint between the two columns. slota is
// -1 when no column is tinted. Editing a cell changes that slot's record only.
#include <cstdio>
#include <cstdlib>

#include "frame/changes.h"
#include "frame/symbols.h"
#include "presets/presets.h"
#include "presets/records.h"
#include "presets/slotstore.h"
#include "windows/view.h"

namespace {

t_class* storage_class = nullptr;

struct t_vexilwin_storage : t_vexilwin_view {
    t_zev_rgba frgba3{0.84, 0.91, 0.54, 1};
    // At 0 only slota counts, and slotb may still hold an older value. Strictly between 0 and 1
    // the tint is shared by both columns.
    double fraction = 0;
    t_zev_long slota = -1;
    t_zev_long slotb = -1;
};

t_vexilwin_storage* storage_of(t_vexilwin_view* v) { return static_cast<t_vexilwin_storage*>(v); }

t_symbol* slot_column(t_zev_long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(n));
    return gensym(buf);
}

// The slot of a slot column, read back from its name; false for the other columns.
bool column_slot(t_symbol* column, t_zev_long* n) {
    if (!column || column == vsym.name || column == vsym.active) return false;
    char* end = nullptr;
    // The whole name must be a number: 12 gives slot 12, while 12a, an empty name and -1 are
    // refused. n is written only on success.
    long value = std::strtol(column->s_name, &end, 10);
    if (end == column->s_name || *end != '\0' || value < 0) return false;
    *n = static_cast<t_zev_long>(value);
    return true;
}

// The record a leaf row holds for a slot column, or none.
t_vexilslot* cell_record(t_symbol* column, t_zev_rowref rr) {
    // A row whose item is gone, a node and a column without a slot number all give none, so
    // callers need only one test.
    t_vexilitem* item = item_of(rr);
    t_zev_long n = 0;
    if (!item || item_is_node(item) || !column_slot(column, &n)) return nullptr;
    return slot_record_find(item, n);
}

void getcelltext(t_vexilwin_view* v, t_symbol* column, t_zev_rowref rr, char* text, long maxlen) {
    t_vexilitem* item = item_of(rr);
    if (!item || maxlen < 1) return;
    if (column == vsym.name) return name_text(v, item, text, maxlen);
    if (t_vexilslot* record = cell_record(column, rr))
        cell_put_atoms(text, maxlen, record->atoms.size(), record->atoms.data());
}

void getcellvalue(t_vexilwin_view*, t_symbol* column, t_zev_rowref rr, long* ac, t_atom* av) {
    t_vexilitem* item = item_of(rr);
    // ac comes in as the room in av and goes out as the number of atoms written. It is set to 0
    // first so that the early exits report an empty value, then put back for cell_value_put, which
    // reads the room from it.
    long room = *ac;
    *ac = 0;
    if (!item || room < 1) return;
    if (column == vsym.active) {
        atom_setlong(av, item->active ? 1 : 0);
        *ac = 1;
        return;
    }
    if (t_vexilslot* record = cell_record(column, rr)) {
        *ac = room;
        cell_value_put(ac, av, record->atoms.size(), record->atoms.data());
    }
}

void getcelltextstyle(t_vexilwin_view* v, t_symbol* column, t_zev_rowref, long* style) {
    t_vexilwin_storage* s = storage_of(v);
    t_zev_long r = 0;
    *style = ZEV_STYLE_PLAIN;
    if (!column_slot(column, &r)) return;
    bool marked = false;
    // At fraction 0 only slota can be marked, and only while the storage object answers isedited
    // with a nonzero value. At exactly 1 neither column is marked.
    if (s->fraction == 0)
        marked = r == s->slota && s->vsto && object_method(s->vsto, vsym.isedited) != 0;
    else
        marked = (r == s->slota || r == s->slotb) && s->fraction > 0 && s->fraction < 1;
    if (marked) *style = ZEV_STYLE_MARKED;
}

// t is the share of the background: 0 gives the full tint, 1 plain brgba. With a background red of
// 1 and a tint red of 0.84, t = 0.25 gives 0.84 + 0.16 * 0.25 = 0.88.
t_zev_rgba tint_mix(const t_vexilwin_storage* s, double t) {
    const t_zev_rgba& b = s->brgba;
    const t_zev_rgba& f = s->frgba3;
    return {f.red + (b.red - f.red) * t, f.green + (b.green - f.green) * t, f.blue + (b.blue - f.blue) * t, 1};
}

void getcellcolor(t_vexilwin_view* v, t_symbol* column, t_zev_rowref, long alternate, t_zev_rgba* color) {
    t_vexilwin_storage* s = storage_of(v);
    t_zev_rgba c = s->brgba;
    t_zev_long r = 0;
    if (column_slot(column, &r)) {
        // At a fraction of 0.25 slota is mixed with t = 0.25 and keeps three quarters of the tint,
        // while slotb is mixed with t = 0.75 and gets the other quarter. At 1 slota shows the
        // plain background and slotb the full tint.
        if (s->fraction == 0) {
            if (r == s->slota) c = s->frgba3;
        } else if (r == s->slota) {
            c = tint_mix(s, s->fraction);
        } else if (r == s->slotb) {
            c = tint_mix(s, 1 - s->fraction);
        }
    }
    // Alternate rows are darkened by a tenth after the tint is chosen, so the stripes run through
    // tinted columns as well.
    if (alternate) {
        c.red *= 0.9;
        c.green *= 0.9;
        c.blue *= 0.9;
    }
    *color = c;
}

void columnclue(t_vexilwin_view*, t_symbol* column, t_symbol** label, t_symbol** clue) {
    t_zev_long n = 0;
    if (column == vsym.active) {
        *label = gensym("Active");
        *clue = gensym("Sets the 'active' state for client objects.");
    } else if (column == vsym.name) {
        *label = gensym("Name");
        *clue = gensym("Name of client objects.");
    } else if (column_slot(column, &n)) {
        *label = gensym("Storage Slot");
        *clue = gensym("Data stored at numbered preset location.");
    }
}

// A row whose item is gone or locked gets no editor. An editor can still open on a cell without a
// record; preset_setvalue then drops the edit.
void preset_rowcomponent(t_vexilwin_view* v, t_symbol*, t_zev_rowref rr, long* component, long* options) {
    t_vexilitem* item = item_of(rr);
    *component = !item || row_locked(v, item) ? ZEV_COMPONENT_NONE : ZEV_COMPONENT_TEXTEDIT;
    *options = 0;
}

void preset_setvalue(t_vexilwin_view*, t_symbol* column, t_zev_rowref rr, long ac, t_atom* av) {
    // A client with nothing stored in the slot has no record to change: the edit is dropped.
    t_vexilslot* record = cell_record(column, rr);
    if (!record) return;
    t_vexilitem* item = item_of(rr);
    record_change(item, record, ac, av);
    preset_set_changed(item->owner);
    // The cell shows the stored value, which may differ from the text typed into it.
    change_row(item->owner, item);
}

// Only the label changes. The column keeps the bare number as its name, by which column_slot and
// the lookups know it. Slot 3 named intro reads 3: intro, or [3]: intro when locked, and just 3
// without a name.
void slotname(t_vexilwin_view* v, t_zev_long n, t_symbol* name, t_zev_long locked) {
    t_object* col = jdataview_getnamedcolumn(v->dv, slot_column(n));
    if (!col) return;
    bool named = name && name != vsym.empty;
    char label[256];
    std::snprintf(label, sizeof label, locked ? "[%ld]%s%s" : "%ld%s%s", static_cast<long>(n), named ? ": " : "",
                  named ? name->s_name : "");
    jcolumn_setlabel(col, gensym(label));
}

// The column of the smallest used slot above n, where the column of n belongs; none for
// the end.
t_symbol* column_after(const t_vexilstorage* x, t_zev_long n) {
    if (!x) return nullptr;
    // The search starts at n + 1 because n itself may already be marked used. With slots 1, 5 and
    // 9 in use, slot 3 belongs before column 5, and slot 12 gets none.
    long m = x->usedslots.next_used(static_cast<long>(n) + 1);
    return m >= 0 ? slot_column(m) : nullptr;
}

void addslot(t_vexilwin_view* v, t_zev_long n, t_zev_long visible) {
    if (n < 0 || !v->dv) return;
    t_vexilstorage* x = view_owner(v);
    t_symbol* name = slot_column(n);
    // An existing column is kept, so adding a slot again only renews its label and moves the tint
    // to it.
    if (!jdataview_getnamedcolumn(v->dv, name)) {
        // The column calls back by these two message names, so they must match the ones registered
        // in storage_view_register.
        t_object* col = column_add(v->dv, name, column_after(x, n), "", gensym("preset_rowcomponent"),
                                   gensym("preset_setvalue"), visible == 0);
        if (col) {
            jcolumn_setreference(col, n);
            jcolumn_setsortable(col, x && x->flat ? 1 : 0);
            jcolumn_setcelltextstylemsg(col, vsym.getcelltextstyle);
        }
    }
    bool locked = x && (x->usedslots.entry(n) & slot_lock_bit);
    slotname(v, n, x ? slotname_get(x, n) : vsym.empty, locked ? 1 : 0);
    storage_of(v)->fraction = 0;
    storage_of(v)->slota = n;
}

void removeslot(t_vexilwin_view* v, t_zev_long n) {
    t_vexilwin_storage* s = storage_of(v);
    if (n >= 0) {
        jdataview_deletecolumn(v->dv, slot_column(n));
        if (n != s->slota && n != s->slotb) return;
    } else {
        // A negative n removes all the slot columns. Counting down keeps the remaining indexes
        // right while columns are deleted.
        for (long i = jdataview_getnumcolumns(v->dv) - 1; i >= 0; --i) {
            t_symbol* name = jcolumn_getname(jdataview_getnthcolumn(v->dv, i));
            if (name != vsym.name && name != vsym.active) jdataview_deletecolumn(v->dv, name);
        }
    }
    s->slota = -1;
    s->fraction = 0;
}

void setslot(t_vexilwin_view* v, t_zev_long a, t_zev_long b, double f) {
    t_vexilwin_storage* s = storage_of(v);
    s->fraction = f;
    s->slota = a;
    s->slotb = b;
    jdataview_redrawrow(v->dv, nullptr);
}

t_vexilwin_storage* storage_new(t_symbol*, long ac, t_atom* av) {
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d) return nullptr;
    auto* v = object_alloc<t_vexilwin_storage>(storage_class);
    if (!v) return nullptr;
    // The shared view code reads this flag when it indents names and decides which columns may be
    // sorted.
    v->storage = true;
    v->frgba = {0.85, 0.87, 0.95, 1};
    v->frgba2 = {0.85, 0.87, 0.95, 1};
    jbox_new(v, 71, ac, av);
    // The attributes must be applied before the data view is made, because view_dataview_new reads
    // the row height from the view at that moment.
    attr_dictionary_process(v, d);
    // No row colours: every cell's colour comes from getcellcolor.
    v->dv = view_dataview_new(v);
    if (!v->dv || !columns_add_common(v->dv)) {
        object_free(v);
        return nullptr;
    }
    jbox_ready(v);
    return v;
}

void storage_free(t_vexilwin_storage* v) { view_free(v); }

}  // namespace

void storage_view_register() {
    if (storage_class) return;
    t_class* c = class_new("vexilwin_storage", storage_new, storage_free);
    jbox_initclass(c, 8192);
    view_addmethods(c);
    class_addattr_rgba(c, "frgba3", &t_vexilwin_storage::frgba3);
    class_addmethod(c, getcelltext, "getcelltext", ZEV_PRIVATE);
    class_addmethod(c, getcellvalue, "getcellvalue", ZEV_PRIVATE);
    class_addmethod(c, getcelltextstyle, "getcelltextstyle", ZEV_PRIVATE);
    class_addmethod(c, getcellcolor, "getcellcolor", ZEV_PRIVATE);
    class_addmethod(c, columnclue, "columnclue", ZEV_PRIVATE);
    class_addmethod(c, preset_rowcomponent, "preset_rowcomponent", ZEV_PRIVATE);
    class_addmethod(c, preset_setvalue, "preset_setvalue", ZEV_PRIVATE);
    class_addmethod(c, addslot, "addslot", ZEV_PRIVATE);
    class_addmethod(c, removeslot, "removeslot", ZEV_PRIVATE);
    class_addmethod(c, setslot, "setslot", ZEV_PRIVATE);
    class_addmethod(c, slotname, "slotname", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, c);
    // Set only once the class is complete; from then on a second call returns at once, and
    // storage_new allocates from it.
    storage_class = c;
}
