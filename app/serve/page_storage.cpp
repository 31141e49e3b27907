// A storage object's fields as the page shows them, read through the object's own
// private answers and the host's data view, as the windows draw them.
#include <charconv>
#include <cstdio>

#include <zev/dataview.h>
#include <zev/object.h>
#include <zev/raii.h>
#include <zev/sysmem.h>
#include <zev/text.h>

#include "feed/feed.h"
#include "history/history.h"
#include "json.h"
#include "page.h"
#include "window_table.h"

namespace {

// Tested against the answer of "isusedslot", which is read as a set of bits: 17 has this bit and
// counts as locked, 1 does not.
constexpr long slot_locked_bit = 16;

void slots_json(serve_json& w, const page_field_at& at) {
    t_object* o = at.storage;
    long ac = 0;
    t_atom* av = nullptr;
    w.StartArray();
    // When the object does not answer the list, the page gets an empty array, the same as for an
    // object with no used slots.
    if (object_method(o, gensym("usedslotlist"), &ac, &av) == 0) {
        zev::atoms used(ac, av);
        for (long i = 0; i < ac; ++i) {
            t_zev_long n = atom_getlong(av + i);
            // The method's integer answer is really a symbol's pointer; a null one is written as
            // an empty name.
            auto* name = reinterpret_cast<t_symbol*>(object_method(o, gensym("slotname_get"), n));
            auto entry = object_method(o, gensym("isusedslot"), n);
            w.StartObject();
            w.Key("n");
            w.Int64(n);
            w.Key("name");
            json_string(w, name ? name->s_name : "");
            w.Key("locked");
            w.Bool((entry & slot_locked_bit) != 0);
            w.EndObject();
        }
    }
    w.EndArray();
}

void current_json(serve_json& w, const page_field_at& at) {
    t_object* o = at.storage;
    long ac = 0;
    t_atom* av = nullptr;
    // No value is written as null, so the key in front of it still has something to stand for.
    if (object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) {
        w.Null();
        return;
    }
    zev::atoms position(ac, av);
    json_value(w, ac, av);
}

const char* component_name(long component) {
    switch (component) {
    case ZEV_COMPONENT_CHECKBOX: return "checkbox";
    case ZEV_COMPONENT_TEXTEDIT: return "text";
    case ZEV_COMPONENT_MENU: return "menu";
    default: return "none";
    }
}

std::string colour_text(const t_zev_rgba& c) {
    // Clamps to 0 to 1, then rounds to the nearest of 256 steps: 0.5 gives 127.5 + 0.5 = 128,
    // written 80. No channel passes 255, so each takes two digits and the text with its "#" and
    // final NUL fills buf exactly.
    auto channel = [](double v) { return static_cast<int>(v < 0 ? 0 : v > 1 ? 255 : v * 255 + 0.5); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(c.red), channel(c.green), channel(c.blue));
    return buf;
}

// "checked" and "menu" are there only for their own component, so a reader has to look at
// "component" before expecting them.
void cell_json(serve_json& w, t_object* view, const t_dataview_column& col, const t_dataview_row& row,
               const t_dataview_cell& cell) {
    w.StartObject();
    w.Key("text");
    json_string(w, cell.text);
    w.Key("shown");
    json_string(w, window_cell_shown(cell));
    w.Key("indent");
    w.Int64(cell.indent);
    w.Key("component");
    w.String(component_name(cell.component));
    w.Key("marked");
    w.Bool(cell.style == ZEV_STYLE_MARKED);
    w.Key("color");
    json_string(w, colour_text(cell.color));
    if (cell.component == ZEV_COMPONENT_CHECKBOX) {
        w.Key("checked");
        // A checkbox cell with no atoms reads as unchecked; the empty test must come first, as
        // there is no first atom to look at.
        w.Bool(!cell.value.empty() && atom_getfloat(cell.value.data()) != 0);
    }
    if (cell.component == ZEV_COMPONENT_MENU) {
        std::vector<t_atom> menu = window_cell_menu(view, col.name, row.row);
        w.Key("menu");
        w.StartArray();
        // A symbol goes out as its bare name, other atoms in their text form.
        for (const t_atom& entry : menu)
            json_string(w, atom_gettype(&entry) == ZEV_SYM ? atom_getsym(&entry)->s_name : atom_to_text(&entry));
        w.EndArray();
    }
    w.EndObject();
}

void table_json(serve_json& w, t_object* view, const t_dataview_table& t) {
    // Read below by column index, so it has to hold a strength for every column of t.
    std::vector<double> tint = window_tint_strengths(view, t);
    w.StartObject();
    w.Key("title");
    json_string(w, t.title);
    w.Key("columns");
    w.StartArray();
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        w.StartObject();
        w.Key("name");
        json_string(w, t.columns[c].name->s_name);
        w.Key("label");
        json_string(w, t.columns[c].label ? t.columns[c].label->s_name : "");
        w.Key("tint");
        // Rounds to two decimals for strengths of zero and up: 0.337 becomes 34.2, is cut to 34
        // and written as 0.34.
        w.Double(static_cast<int>(tint[c] * 100 + 0.5) / 100.0);
        w.EndObject();
    }
    w.EndArray();
    w.Key("rows");
    w.StartArray();
    for (const t_dataview_row& r : t.rows) {
        w.StartArray();
        // A row stops at the shorter of its cells and the columns: five cells under three columns
        // give three, and a short row is not filled up.
        for (std::size_t c = 0; c < r.cells.size() && c < t.columns.size(); ++c) cell_json(w, view, t.columns[c], r, r.cells[c]);
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
}

void window_json(serve_json& w, t_object* o, bool clients) {
    t_object* view = window_table_view(o, clients ? window_kind::clients : window_kind::storage, nullptr);
    t_dataview_table t;
    // The view is tested before it is used, so a window that is not open ends as null without
    // being rendered. A failed render gives null as well.
    if (!view || window_render(window_table_window(view), &t) != ZEV_ERR_NONE) {
        w.Null();
        return;
    }
    table_json(w, view, t);
}

void unsaved_json(serve_json& w, const page_field_at& at) { w.Bool(zev_feed_file_of(at.storage).unsaved); }

// An empty file name means null rather than an object with empty fields. Whether there are unsaved
// changes is a field of its own, so it is still told then.
void file_json(serve_json& w, const page_field_at& at) {
    zev_feed_file_state f = zev_feed_file_of(at.storage);
    if (f.file.empty()) {
        w.Null();
        return;
    }
    w.StartObject();
    w.Key("name");
    json_string(w, f.file);
    w.Key("form");
    w.String(f.form);
    w.EndObject();
}

void mix_json(serve_json& w, const page_field_at& at) {
    auto mix = zev_feed_mix_of(at.storage);
    // No mix is null, never an empty array.
    if (mix.empty()) {
        w.Null();
        return;
    }
    w.StartArray();
    for (auto [slot, weight] : mix) {
        w.StartObject();
        w.Key("slot");
        w.Int64(slot);
        w.Key("weight");
        char text[32];
        // As a float, a weight of 0.1 is written in its shortest form, 0.1; widened to double it
        // would come out as 0.10000000149011612. to_chars adds no final NUL, so the length is
        // taken from the end it returns.
        auto end = std::to_chars(text, text + sizeof text, static_cast<float>(weight)).ptr;
        w.RawValue(text, static_cast<std::size_t>(end - text), rapidjson::kNumberType);
        w.EndObject();
    }
    w.EndArray();
}

// Needs both the feed and the node, so it must not be called for a storage object read without
// them.
void held_json(serve_json& w, const page_field_at& at) {
    w.StartArray();
    for (const zev_feed_node* n : at.feed->held(*at.node)) json_string(w, n->path);
    w.EndArray();
}

// The name of the step an undo or a redo of the storage object would take, or null.
void step_json(serve_json& w, const std::string* name) {
    if (name)
        json_string(w, *name);
    else
        w.Null();
}

void undo_json(serve_json& w, const page_field_at& at) { step_json(w, zev_history::get().undo_name(at.storage)); }
void redo_json(serve_json& w, const page_field_at& at) { step_json(w, zev_history::get().redo_name(at.storage)); }

void clients_window_json(serve_json& w, const page_field_at& at) { window_json(w, at.storage, true); }
void storage_window_json(serve_json& w, const page_field_at& at) { window_json(w, at.storage, false); }

// The order here is the order in the message. Entries sharing a bit are sent together: a change of
// the file bit writes both "unsaved" and "file", and an undo change both "undo" and "redo". A new
// field needs only a line here to reach the state, the updates and the /slots answer.
const page_field fields[] = {
    {"slots", zev_feed_slots, slots_json},
    {"current", zev_feed_position, current_json},
    {"unsaved", zev_feed_file, unsaved_json},
    {"file", zev_feed_file, file_json},
    {"mix", zev_feed_mix, mix_json},
    {"held", zev_feed_held, held_json},
    {"clients", zev_feed_windows, clients_window_json},
    {"storage", zev_feed_windows, storage_window_json},
    {"undo", zev_feed_undo, undo_json},
    {"redo", zev_feed_undo, redo_json},
};

}  // namespace

std::span<const page_field> page_fields() { return fields; }

// Writes into an object that the caller has opened and will close. For an empty what it adds
// nothing.
void page_storage_fields(serve_json& w, t_object* storage, const zev_feed* feed, const zev_feed_node* node,
                         unsigned what) {
    page_field_at at{storage, feed, node};
    for (const page_field& f : fields) {
        // "held" is dropped with its key when there is no feed, because its writer would follow a
        // null pointer.
        if (!(f.bit & what) || (f.bit == zev_feed_held && !feed)) continue;
        w.Key(f.name);
        f.write(w, at);
    }
}

std::string page_window_json(t_object* o, bool clients) {
    rapidjson::StringBuffer text;
    serve_json w(text);
    // With no open window the whole answer is the text null, which is still valid JSON.
    window_json(w, o, clients);
    return text.GetString();
}

std::string page_storage_json(t_object* o) {
    rapidjson::StringBuffer text;
    serve_json w(text);
    w.StartObject();
    // All bits but no feed: every field is written except "held", and the window tables are
    // included, each null when its window is not open.
    page_storage_fields(w, o, nullptr, nullptr, zev_feed_all);
    w.EndObject();
    return text.GetString();
}
