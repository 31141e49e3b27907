// The page's state and updates; see page.h.
#include "page.h"

#include <zev/attr.h>
#include <zev/object.h>
#include <zev/patcher.h>

#include "events.h"
#include "feed/feed.h"

namespace {

const char* kind_name(zev_feed_kind k) {
    switch (k) {
    case zev_feed_kind::storage: return "storage";
    case zev_feed_kind::patcher: return "patcher";
    case zev_feed_kind::client: return "client";
    default: return "box";
    }
}

void node_json(serve_json& w, const zev_feed_node& n) {
    w.StartObject();
    w.Key("path");
    json_string(w, n.path);
    w.Key("name");
    json_string(w, n.name->s_name);
    w.Key("class");
    json_string(w, n.cls->s_name);
    w.Key("kind");
    w.String(kind_name(n.kind));
    w.Key("depth");
    w.Int(n.depth);
    w.EndObject();
}

// One number of a client's range, when the attribute is there and set.
bool range_end(t_object* o, t_symbol* name, t_atom* end) {
    if (!object_attr_get(o, name)) return false;
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(o, name, &ac, &av) != ZEV_ERR_NONE) return false;
    zev::atoms held(ac, av);
    if (ac < 1 || atom_gettype(av) == ZEV_SYM) return false;
    *end = av[0];
    return true;
}

void console_json(serve_json& w, const std::vector<std::string>& console) {
    w.Key("console");
    w.StartArray();
    for (const std::string& line : console) json_string(w, line);
    w.EndArray();
}

// Records where the parts of an update stand while the writer writes them.
class update_writer {
public:
    explicit update_writer(std::size_t capacity) : buf_(nullptr, capacity), w_(buf_) {}
    serve_json& w() { return w_; }
    std::size_t at() const { return buf_.GetSize(); }
    // The span from begin to here, less the comma the writer put before a member.
    serve_update::span since(std::size_t begin) const {
        if (begin < buf_.GetSize() && buf_.GetString()[begin] == ',') ++begin;
        return {begin, buf_.GetSize()};
    }
    std::string text() { return std::string(buf_.GetString(), buf_.GetSize()); }

private:
    rapidjson::StringBuffer buf_;
    serve_json w_;
};

void tree_changes(update_writer& u, serve_update& out, const zev_feed_changes& changes) {
    serve_json& w = u.w();
    w.Key("tree");
    w.StartArray();
    for (const zev_feed_tree_change& c : changes.tree) {
        std::size_t begin = u.at();
        serve_update::tree_part part;
        w.StartObject();
        w.Key("removed");
        w.StartArray();
        for (const std::string& path : c.removed) {
            std::size_t b = u.at();
            json_string(w, path);
            part.removed.push_back(u.since(b));
        }
        w.EndArray();
        w.Key("after");
        json_string(w, c.after);
        w.Key("added");
        w.StartArray();
        for (const zev_feed_node& n : c.added) node_json(w, n);
        w.EndArray();
        w.EndObject();
        part.change = u.since(begin);
        out.tree.push_back(std::move(part));
    }
    w.EndArray();
}

void value_changes(update_writer& u, serve_update& out, const zev_feed_changes& changes) {
    serve_json& w = u.w();
    w.Key("values");
    w.StartObject();
    zev_feed_atoms value;
    for (const zev_feed_node* n : changes.values) {
        if (!zev_feed_value(*n, &value)) continue;
        std::size_t begin = u.at();
        w.Key(n->path.data(), static_cast<rapidjson::SizeType>(n->path.size()));
        serve_update::span key = u.since(begin);
        page_value(w, n->ranged ? jbox_get_object(n->box) : nullptr, value.ac, value.av);
        out.values.push_back({key, u.since(begin)});
    }
    w.EndObject();
}

void storage_changes(update_writer& u, serve_update& out, const zev_feed& feed, const zev_feed_changes& changes) {
    serve_json& w = u.w();
    w.Key("storages");
    w.StartObject();
    for (const zev_feed_storage_change& c : changes.storages) {
        std::size_t begin = u.at();
        w.Key(c.node->path.data(), static_cast<rapidjson::SizeType>(c.node->path.size()));
        serve_update::span storage = u.since(begin);
        w.StartObject();
        page_field_at at{jbox_get_object(c.node->box), &feed, c.node};
        for (const page_field& f : page_fields()) {
            if (!(f.bit & c.what)) continue;
            std::size_t b = u.at();
            w.Key(f.name);
            serve_update::span name = u.since(b);
            f.write(w, at);
            out.fields.push_back({storage, name, u.since(b)});
        }
        w.EndObject();
    }
    w.EndObject();
}

}  // namespace

void page_value(serve_json& w, t_object* o, long ac, const t_atom* av) {
    static t_symbol* minimum = gensym("minimum");
    static t_symbol* maximum = gensym("maximum");
    json_value_open(w, ac, av);
    t_atom low, high;
    if (o && range_end(o, minimum, &low) && range_end(o, maximum, &high)) {
        w.Key("range");
        w.StartArray();
        w.Double(atom_getfloat(&low));
        w.Double(atom_getfloat(&high));
        w.EndArray();
    }
    w.EndObject();
}

std::string page_value_json(t_object* box) {
    t_object* o = jbox_get_object(box);
    long ac = 0;
    t_atom* av = nullptr;
    if (!o || object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) return "";
    zev::atoms value(ac, av);
    rapidjson::StringBuffer text;
    serve_json w(text);
    page_value(w, o, ac, av);
    return text.GetString();
}

std::string page_state_message(const zev_feed& feed, const std::vector<std::string>& console) {
    rapidjson::StringBuffer text;
    serve_json w(text);
    w.StartObject();
    w.Key("type");
    w.String("state");
    w.Key("tree");
    w.StartArray();
    feed.walk([&](const zev_feed_node& n) { node_json(w, n); });
    w.EndArray();
    w.Key("values");
    w.StartObject();
    zev_feed_atoms value;
    feed.walk([&](const zev_feed_node& n) {
        if (n.kind != zev_feed_kind::client || !zev_feed_value(n, &value)) return;
        w.Key(n.path.data(), static_cast<rapidjson::SizeType>(n.path.size()));
        page_value(w, n.ranged ? jbox_get_object(n.box) : nullptr, value.ac, value.av);
    });
    w.EndObject();
    w.Key("storages");
    w.StartObject();
    feed.walk([&](const zev_feed_node& n) {
        if (n.kind != zev_feed_kind::storage) return;
        w.Key(n.path.data(), static_cast<rapidjson::SizeType>(n.path.size()));
        w.StartObject();
        page_storage_fields(w, jbox_get_object(n.box), &feed, &n, zev_feed_all);
        w.EndObject();
    });
    w.EndObject();
    console_json(w, console);
    w.EndObject();
    return std::string(text.GetString(), text.GetSize());
}

std::shared_ptr<const serve_update> page_update(const zev_feed& feed, const zev_feed_changes& changes,
                                                const std::vector<std::string>& console) {
    if (changes.empty() && console.empty()) return nullptr;
    auto out = std::make_shared<serve_update>();
    // Room for what a value mostly takes, so that the text is not moved as it grows.
    update_writer u(256 + 64 * changes.values.size());
    serve_json& w = u.w();
    w.StartObject();
    w.Key("type");
    w.String("update");
    tree_changes(u, *out, changes);
    value_changes(u, *out, changes);
    storage_changes(u, *out, feed, changes);
    w.Key("console");
    w.StartArray();
    for (const std::string& line : console) {
        std::size_t b = u.at();
        json_string(w, line);
        out->console.push_back(u.since(b));
    }
    w.EndArray();
    w.EndObject();
    out->text = u.text();
    return out;
}
