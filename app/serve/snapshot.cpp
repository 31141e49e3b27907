// What the page shows; see snapshot.h.
#include "snapshot.h"

#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/raii.h>

#include "json.h"
#include "patcher_walk.h"

namespace {

// The first match wins, so the order counts: a storage object is also asked for its value (see
// current_json) and must be tested before "client". The strings are literals from this one place,
// which lets serve_node compare kind by address.
const char* box_kind(t_object* o) {
    if (zgetfn(o, gensym("isvexilstorage"))) return "storage";
    long index = 0;
    if (object_subpatcher(o, &index, nullptr)) return "patcher";
    if (zgetfn(o, gensym("getvalueof"))) return "client";
    return "box";
}

// The tree is written only for a state message: updates compare the nodes themselves.
void tree_json(serve_json& w, const std::vector<serve_node>& tree) {
    w.StartArray();
    for (const serve_node& n : tree) {
        w.StartObject();
        w.Key("path");
        json_string(w, n.path);
        w.Key("name");
        json_string(w, n.name->s_name);
        w.Key("class");
        json_string(w, n.cls->s_name);
        w.Key("kind");
        w.String(n.kind);
        w.Key("depth");
        w.Int(n.depth);
        w.EndObject();
    }
    w.EndArray();
}

void parts(serve_json& w, const std::vector<serve_part>& list) {
    w.StartObject();
    for (const serve_part& p : list) {
        json_string(w, p.path);
        json_raw(w, p.json);
    }
    w.EndObject();
}

// Only the parts that differ; the lists stand in the same order when the trees agree.
void changed_parts(serve_json& w, const std::vector<serve_part>& before, const std::vector<serve_part>& now) {
    // Parts are paired by position, not by path, so this holds only for snapshots whose trees are
    // equal. A part with nothing at its place in before counts as changed.
    w.StartObject();
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i < before.size() && before[i].json == now[i].json) continue;
        json_string(w, now[i].path);
        json_raw(w, now[i].json);
    }
    w.EndObject();
}

bool any_change(const std::vector<serve_part>& before, const std::vector<serve_part>& now) {
    // Comparing the sizes first keeps before[i] in range below.
    if (before.size() != now.size()) return true;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (before[i].json != now[i].json) return true;
    return false;
}

void console_lines(serve_json& w, const std::vector<std::string>& console) {
    // Writes the key as well as the array, so the caller must have an object open.
    w.Key("console");
    w.StartArray();
    for (const std::string& line : console) json_string(w, line);
    w.EndArray();
}

// One buffer serves every value of a snapshot.
std::string value_json(t_object* box, rapidjson::StringBuffer& text) {
    t_object* o = jbox_get_object(box);
    long ac = 0;
    t_atom* av = nullptr;
    if (!o || object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) return "";
    zev::atoms value(ac, av);
    text.Clear();
    serve_json w(text);
    json_value(w, ac, av);
    return std::string(text.GetString(), text.GetSize());
}

}  // namespace

std::string snapshot_value_json(t_object* box) {
    rapidjson::StringBuffer text;
    return value_json(box, text);
}

serve_snapshot snapshot_take(t_object* top) {
    serve_snapshot s;
    rapidjson::StringBuffer scratch;
    // The order of the walk becomes the order of all three lists, and comparing two snapshots by
    // position rests on that.
    patcher_walk(top, [&](t_object* box, int depth) {
        t_object* o = jbox_get_object(box);
        const char* kind = box_kind(o);
        std::string path = jbox_get_path(box);
        if (kind == std::string_view("storage")) s.storages.push_back({path, snapshot_storage_json(o)});
        if (kind == std::string_view("client")) s.values.push_back({path, value_json(box, scratch)});
        // The path is moved away here, so the lines that copy it into storages and values must
        // come first.
        s.tree.push_back({std::move(path), jbox_get_varname(box), jbox_get_zevclass(box), kind, depth});
    });
    return s;
}

std::string snapshot_state_message(const serve_snapshot& s, const std::vector<std::string>& console) {
    rapidjson::StringBuffer text;
    serve_json w(text);
    w.StartObject();
    w.Key("type");
    w.String("state");
    w.Key("tree");
    tree_json(w, s.tree);
    w.Key("values");
    parts(w, s.values);
    w.Key("storages");
    parts(w, s.storages);
    console_lines(w, console);
    w.EndObject();
    return text.GetString();
}

std::string snapshot_update_message(const serve_snapshot& before, const serve_snapshot& now,
                                    const std::vector<std::string>& console) {
    // With another tree the positions no longer match, so the page gets everything anew, together
    // with the new console lines.
    if (before.tree != now.tree) return snapshot_state_message(now, console);
    bool values = any_change(before.values, now.values), storages = any_change(before.storages, now.storages);
    // The empty text tells the caller that there is nothing to send.
    if (!values && !storages && console.empty()) return "";
    rapidjson::StringBuffer text;
    serve_json w(text);
    w.StartObject();
    w.Key("type");
    w.String("update");
    w.Key("values");
    // With two clients of which only the second changed, "values" holds just the second path, and
    // "storages" is {} if no storage object changed.
    changed_parts(w, before.values, now.values);
    w.Key("storages");
    changed_parts(w, before.storages, now.storages);
    console_lines(w, console);
    w.EndObject();
    return text.GetString();
}
