// The page's state and updates; see page.h.
#include "page.h"

#include <zev/attr.h>
#include <zev/object.h>
#include <zev/patcher.h>

#include "events.h"
#include "feed/feed.h"
#include "history/history.h"
#include "page_text.h"

namespace {

const char* kind_name(zev_feed_kind k) {
    switch (k) {
    case zev_feed_kind::storage: return "storage";
    case zev_feed_kind::patcher: return "patcher";
    case zev_feed_kind::client: return "client";
    default: return "box";
    }
}

// The state message writes a node here and an update writes it in node_text; the two must keep the
// same keys and kinds, or the page would see different nodes depending on which message brought
// them.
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

// Adds a key to an object the caller has open.
void console_json(serve_json& w, const std::vector<std::string>& console) {
    w.Key("console");
    w.StartArray();
    for (const std::string& line : console) json_string(w, line);
    w.EndArray();
}

// An update's text, with where its parts stand in it for merging.
class update_text {
public:
    // The text is written straight into the update, which must outlive this helper. Places are
    // kept as offsets, not pointers, so they stay right when the string grows and moves.
    update_text(serve_update& u, std::size_t capacity) : u_(u), out_(u.text) { out_.reserve(capacity); }
    std::size_t at() const { return out_.size(); }
    // The second number is the position just past the part. After the 17 characters of
    // {"type":"update", and the 8 of "tree":[ the first tree change begins at 25.
    serve_update::span since(std::size_t begin) const { return {begin, out_.size()}; }
    // Callers take their begin after this call, so a span never includes the comma before its
    // part.
    void comma(bool& first) {
        if (!first) out_ += ',';
        first = false;
    }
    std::string& out() { return out_; }
    serve_update& update() { return u_; }

private:
    serve_update& u_;
    std::string& out_;
};

void node_text(std::string& out, const zev_feed_node& n) {
    out += "{\"path\":";
    page_text_string(out, n.path);
    out += ",\"name\":";
    page_text_string(out, n.name->s_name);
    out += ",\"class\":";
    page_text_string(out, n.cls->s_name);
    out += ",\"kind\":\"";
    out += kind_name(n.kind);
    out += "\",\"depth\":";
    out += std::to_string(n.depth);
    out += '}';
}

// Writes no comma in front of its key, as page_update has just written one; the value and storage
// parts bring their own. It therefore has to run first.
void tree_changes(update_text& t, const zev_feed_changes& changes) {
    std::string& out = t.out();
    out += "\"tree\":[";
    bool first = true;
    for (const zev_feed_tree_change& c : changes.tree) {
        t.comma(first);
        std::size_t begin = t.at();
        serve_update::tree_part part;
        out += "{\"removed\":[";
        bool first_path = true;
        for (const std::string& path : c.removed) {
            t.comma(first_path);
            std::size_t b = t.at();
            page_text_string(out, path);
            // Each removed path has a span of its own, quotes included, besides the span of the
            // whole change taken below.
            part.removed.push_back(t.since(b));
        }
        out += "],\"after\":";
        page_text_string(out, c.after);
        out += ",\"added\":[";
        bool first_node = true;
        for (const zev_feed_node& n : c.added) {
            t.comma(first_node);
            node_text(out, n);
        }
        out += "]}";
        part.change = t.since(begin);
        t.update().tree.push_back(std::move(part));
    }
    out += ']';
}

void value_changes(update_text& t, const zev_feed_changes& changes) {
    std::string& out = t.out();
    out += ",\"values\":{";
    bool first = true;
    zev_feed_atoms value;
    for (const zev_feed_node* n : changes.values) {
        // A node without a readable value is skipped before the comma is written, so it leaves
        // neither a stray comma nor a span.
        if (!zev_feed_value(*n, &value)) continue;
        t.comma(first);
        std::size_t begin = t.at();
        page_text_string(out, n->path);
        // The key's span lies at the start of the entry's span. A path ab written at 100 has its
        // key at 100 to 104 with the quotes, the colon at 104 and its value from 105 on.
        serve_update::span key = t.since(begin);
        out += ':';
        page_text_value(out, value.ac, value.av, n->ranged ? n->object : nullptr);
        t.update().values.push_back({key, t.since(begin)});
    }
    out += '}';
}

// The storage objects' fields are few; each is written by its own writer and copied in.
void storage_changes(update_text& t, const zev_feed& feed, const zev_feed_changes& changes) {
    std::string& out = t.out();
    out += ",\"storages\":{";
    bool first = true;
    rapidjson::StringBuffer field;
    for (const zev_feed_storage_change& c : changes.storages) {
        t.comma(first);
        std::size_t begin = t.at();
        page_text_string(out, c.node->path);
        serve_update::span storage = t.since(begin);
        out += ":{";
        // The feed and the node are both given here, so the "held" writer can run without the
        // check that page_storage_fields makes.
        page_field_at at{c.node->object, &feed, c.node};
        bool first_field = true;
        for (const page_field& f : page_fields()) {
            // A storage object whose changed bits match no field still gets its entry, as an empty
            // object, but adds nothing to the update's fields.
            if (!(f.bit & c.what)) continue;
            t.comma(first_field);
            std::size_t b = t.at();
            page_text_string(out, f.name);
            serve_update::span name = t.since(b);
            out += ':';
            // Without the clear, each field would repeat the ones before it. The writer is made
            // anew because a rapidjson Writer takes one root value.
            field.Clear();
            serve_json w(field);
            f.write(w, at);
            out.append(field.GetString(), field.GetSize());
            // Every field carries its storage's key span again, so it can be placed without the
            // fields around it. The last span covers the name, the colon and the value.
            t.update().fields.push_back({storage, name, t.since(b)});
        }
        out += '}';
    }
    out += '}';
}

}  // namespace

std::string page_value_json(t_object* box) {
    t_object* o = jbox_get_object(box);
    long ac = 0;
    t_atom* av = nullptr;
    // A box without an object and an object that gives no value both answer the empty text, which
    // is not JSON; a caller must test for it before putting it into a message.
    if (!o || object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) return "";
    zev::atoms value(ac, av);
    rapidjson::StringBuffer text;
    serve_json w(text);
    json_value(w, ac, av, o);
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
    // The feed is walked three times, because the tree, the values and the storages are separate
    // parts of the message and the writer can only append.
    feed.walk([&](const zev_feed_node& n) { node_json(w, n); });
    w.EndArray();
    w.Key("values");
    w.StartObject();
    zev_feed_atoms value;
    feed.walk([&](const zev_feed_node& n) {
        // The kind is tested first, so only clients are asked for a value. The key is written
        // after the value is known, since a key without a value would break the object.
        if (n.kind != zev_feed_kind::client || !zev_feed_value(n, &value)) return;
        w.Key(n.path.data(), static_cast<rapidjson::SizeType>(n.path.size()));
        json_value(w, value.ac, value.av, n.ranged ? n.object : nullptr);
    });
    w.EndObject();
    w.Key("storages");
    w.StartObject();
    feed.walk([&](const zev_feed_node& n) {
        if (n.kind != zev_feed_kind::storage) return;
        w.Key(n.path.data(), static_cast<rapidjson::SizeType>(n.path.size()));
        w.StartObject();
        // All bits are set, so a page that connects gets every field, "held" included, and later
        // updates need only name what changed.
        page_storage_fields(w, n.object, &feed, &n, zev_feed_all);
        w.EndObject();
    });
    w.EndObject();
    // Whether a store over a used slot can be taken back, so the page need not ask first.
    w.Key("undo_steps");
    w.Uint64(zev_history::get().max_steps());
    console_json(w, console);
    w.EndObject();
    return std::string(text.GetString(), text.GetSize());
}

std::shared_ptr<const serve_update> page_update(const zev_feed& feed, const zev_feed_changes& changes,
                                                const std::vector<std::string>& console) {
    // A caller must expect a null pointer: a turn without changes or console lines makes no
    // message at all.
    if (changes.empty() && console.empty()) return nullptr;
    auto out = std::make_shared<serve_update>();
    // Room for what a value mostly takes, so that the text is not moved as it grows.
    update_text t(*out, 256 + 64 * changes.values.size());
    t.out() += "{\"type\":\"update\",";
    // These three calls follow the order of the text, and each appends at the end, so the commas
    // come out right only in this order.
    tree_changes(t, changes);
    value_changes(t, changes);
    storage_changes(t, feed, changes);
    t.out() += ",\"console\":[";
    bool first = true;
    for (const std::string& line : console) {
        t.comma(first);
        std::size_t b = t.at();
        page_text_string(t.out(), line);
        // The spans index out->text, the same string t writes to, so nothing may be inserted
        // before them later.
        out->console.push_back(t.since(b));
    }
    t.out() += "]}";
    return out;
}
