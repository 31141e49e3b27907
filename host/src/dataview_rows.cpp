// Rows of a data view: listing, redraw requests, scrolling and sorting.
//
// Rows are kept in the order they were added, each once; a sort only changes the order
// they are shown in, computed from the cell texts whenever the rows are listed, so it
// follows the client's current values and ends by itself when its column goes or stops
// being sortable.
#include <algorithm>
#include <cstdlib>

#include "dataview_private.h"

namespace {

// How a cell sorts: numbers by value before texts by their bytes.
struct sort_key {
    // This decides which of the other two fields is compared. When it is false, value may still
    // hold a leading number and is ignored.
    bool number = false;
    double value = 0;
    std::string text;
};

// The whole text must parse to count as a number: "10" does, while "12px" stops at the p and stays
// text. Empty text needs its own test, because strtod then leaves end on the terminator. The text
// is moved last, since end points into its buffer.
sort_key key_of(std::string text) {
    sort_key k;
    char* end = nullptr;
    k.value = std::strtod(text.c_str(), &end);
    k.number = !text.empty() && end && *end == '\0';
    k.text = std::move(text);
    return k;
}

// Cells 9, 10 and abc sort in that order; compared as bytes, 10 would come before 9.
bool key_less(const sort_key& a, const sort_key& b) {
    if (a.number != b.number) return a.number;
    if (a.number) return a.value < b.value;
    return a.text < b.text;
}

// Tested against the column as it is now, so hiding, deleting or making it unsortable switches the
// sort off without touching the stored fields.
bool sort_active(const t_jdataview* dv) {
    const t_jcolumn* col = dv->sortcolumn ? dataview_column(dv, dv->sortcolumn) : nullptr;
    return col && !col->info.hidden && col->info.sortable && dv->sortdirection != 0;
}

std::vector<t_zev_rowref> sorted_rows(const t_jdataview* dv) {
    std::vector<std::pair<sort_key, t_zev_rowref>> keyed;
    keyed.reserve(dv->rows.size());
    // The client is asked once per row before sorting starts. The comparisons then work on fixed
    // keys, so a client whose answers change cannot upset the order halfway.
    for (t_zev_rowref rr : dv->rows) keyed.emplace_back(key_of(cell_text(dv, dv->sortcolumn, rr)), rr);
    bool down = dv->sortdirection < 0;
    // Descending order swaps the arguments instead of reversing the result, so equal rows keep the
    // order they were added in. With A=2, B=1, C=2, ascending gives B, A, C and descending gives
    // A, C, B.
    std::stable_sort(keyed.begin(), keyed.end(), [down](const auto& a, const auto& b) {
        return down ? key_less(b.first, a.first) : key_less(a.first, b.first);
    });
    std::vector<t_zev_rowref> out;
    out.reserve(keyed.size());
    for (auto& [key, rr] : keyed) out.push_back(rr);
    return out;
}

double content_height(const t_jdataview* dv) {
    return static_cast<double>(dv->rows.size()) * dv->settings.rowheight;
}

double content_width(const t_jdataview* dv) {
    double w = 0;
    for (const t_jcolumn* col : dv->columns)
        if (!col->info.hidden) w += static_cast<double>(col->info.width);
    return w;
}

// With content 200 and size 50 the last start is 150, so 180 becomes 150. When the content is
// smaller than the view, the inner max keeps the upper bound at 0, as std::clamp needs bounds in
// order.
double clamp_start(double start, double size, double content) {
    return std::clamp(start, 0.0, std::max(0.0, content - size));
}

// The start is clamped again on reading because rows or columns may have gone since it was set.
// Any output pointer may be null.
void scroll_get(double content, double start, double size, double* min, double* max, double* s,
                double* z) {
    if (min) *min = 0;
    if (max) *max = content;
    if (s) *s = clamp_start(start, size, content);
    if (z) *z = size;
}

}  // namespace

// The set's insert tells whether a row is new, so adding 5, 7, 5 lists 5, 7. Both containers must
// change together, here and in the clear and delete calls.
void jdataview_addrows(t_object* o, long count, t_zev_rowref* rows) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || count <= 0 || !rows) return;
    for (long i = 0; i < count; ++i)
        if (dv->listed.insert(rows[i]).second) dv->rows.push_back(rows[i]);
}

void jdataview_clear(t_object* o) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv) return;
    dv->rows.clear();
    dv->listed.clear();
}

void jdataview_deleterow(t_object* o, t_zev_rowref rr) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv || !dv->listed.erase(rr)) return;
    std::erase(dv->rows, rr);
}

long jdataview_getnumrows(t_object* o) {
    t_jdataview* dv = dataview_cast(o);
    return dv ? static_cast<long>(dv->rows.size()) : 0;
}

// The result is a copy the caller may keep while the view changes. With a sort active, each call
// asks the client for the text of every row.
std::vector<t_zev_rowref> jdataview_getrows(t_object* o) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv) return {};
    return sort_active(dv) ? sorted_rows(dv) : dv->rows;
}

bool jdataview_hasrow(t_object* o, t_zev_rowref rr) {
    t_jdataview* dv = dataview_cast(o);
    return dv && dv->listed.count(rr);
}

void jdataview_redrawcell(t_object* o, t_symbol* colname, t_zev_rowref rr) {
    if (t_jdataview* dv = dataview_cast(o)) dv->redraws.push_back({colname, rr});
}

// A null column name in the request stands for the whole row.
void jdataview_redrawrow(t_object* o, t_zev_rowref rr) {
    if (t_jdataview* dv = dataview_cast(o)) dv->redraws.push_back({nullptr, rr});
}

std::vector<t_dataview_redraw> jdataview_getredraws(t_object* o) {
    t_jdataview* dv = dataview_cast(o);
    return dv ? dv->redraws : std::vector<t_dataview_redraw>{};
}

void jdataview_clearredraws(t_object* o) {
    if (t_jdataview* dv = dataview_cast(o)) dv->redraws.clear();
}

void jdataview_getvertscrollvalues(t_object* o, double* min, double* max, double* start, double* size) {
    t_jdataview* dv = dataview_cast(o);
    if (dv) scroll_get(content_height(dv), dv->vstart, dv->vsize, min, max, start, size);
}

// The size is stored first because the clamp of the start depends on it.
void jdataview_setvertscrollvalues(t_object* o, double start, double size) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv) return;
    dv->vsize = std::max(0.0, size);
    dv->vstart = clamp_start(start, dv->vsize, content_height(dv));
}

void jdataview_gethorizscrollvalues(t_object* o, double* min, double* max, double* start, double* size) {
    t_jdataview* dv = dataview_cast(o);
    if (dv) scroll_get(content_width(dv), dv->hstart, dv->hsize, min, max, start, size);
}

void jdataview_sethorizscrollvalues(t_object* o, double start, double size) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv) return;
    dv->hsize = std::max(0.0, size);
    dv->hstart = clamp_start(start, dv->hsize, content_width(dv));
}

// Only the sizes change here; the starts stay as stored, and scroll_get fits them to the new size
// when they are read.
t_zev_err jdataview_containersizechange(t_object* o, double width, double height) {
    t_jdataview* dv = dataview_cast(o);
    if (!dv) return ZEV_ERR_GENERIC;
    dv->settings.width = width;
    dv->settings.height = height;
    dv->hsize = std::max(0.0, width);
    dv->vsize = std::max(0.0, height);
    return ZEV_ERR_NONE;
}

void jdataview_patchervis(t_object* o, t_object* patcherview, t_object*) {
    if (t_jdataview* dv = dataview_cast(o)) dv->settings.patcherview = patcherview;
}

// The pointer is cleared only if it is still this patcher view, so a late call for an earlier one
// leaves the current one in place.
void jdataview_patcherinvis(t_object* o, t_object* patcherview) {
    t_jdataview* dv = dataview_cast(o);
    if (dv && dv->settings.patcherview == patcherview) dv->settings.patcherview = nullptr;
}

// The direction is reduced to its sign, so -5 is stored as -1. Zero turns sorting off, but the
// named column must still be shown and sortable for the call to succeed.
t_zev_err jdataview_sort(t_object* o, t_symbol* colname, long direction) {
    t_jdataview* dv = dataview_cast(o);
    const t_jcolumn* col = dv && colname ? dataview_column(dv, colname) : nullptr;
    if (!col || col->info.hidden || !col->info.sortable) return ZEV_ERR_GENERIC;
    dv->sortcolumn = direction ? colname : nullptr;
    dv->sortdirection = direction > 0 ? 1 : direction < 0 ? -1 : 0;
    return ZEV_ERR_NONE;
}

t_symbol* jdataview_getsortcolumn(t_object* o, long* direction) {
    t_jdataview* dv = dataview_cast(o);
    bool on = dv && sort_active(dv);
    if (direction) *direction = on ? dv->sortdirection : 0;
    return on ? dv->sortcolumn : nullptr;
}
