// show: what a preset file holds, slot by slot, as text or as JSON.
//
//   slot 2 loud locked
//     osc::freq 440.0
//     gain 0.5
//   inactive osc::lfo
//
// A client with a record of no atoms shows its path alone; one without a record in a
// slot does not show. --client PATH keeps that client and every client below a
// sub-patcher of that path; --slot N keeps one slot and leaves out the inactive list.
#include <cmath>
#include <ostream>
#include <string_view>

#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/writer.h>

#include <zev/text.h>

#include "tool.h"

namespace {

bool client_wanted(const tool_options& o, t_symbol* path) {
    if (o.client.empty()) return true;
    std::string_view p = path->s_name;
    return p == o.client || (p.starts_with(o.client) && p.substr(o.client.size()).starts_with("::"));
}

struct show_view {
    std::vector<t_zev_long> slots;
    std::vector<t_symbol*> clients;
    std::vector<t_symbol*> inactive;
};

show_view select(const tool_options& o, const preset_set& set) {
    show_view v;
    for (t_zev_long n : set.slots())
        if (!o.slot || *o.slot == n) v.slots.push_back(n);
    for (t_symbol* c : set.clients())
        if (client_wanted(o, c)) v.clients.push_back(c);
    if (!o.slot)
        for (t_symbol* c : set.inactive())
            if (client_wanted(o, c)) v.inactive.push_back(c);
    return v;
}

void show_text(std::ostream& out, const preset_set& set, const show_view& v) {
    std::string line;
    for (t_zev_long n : v.slots) {
        out << slot_heading(set, n) << '\n';
        for (t_symbol* c : v.clients) {
            std::optional<atom_view> value = set.stored(c, n);
            if (!value) continue;
            line = "  " + path_text(c);
            if (value->ac > 0) line.append(" ").append(value_text(*value));
            out << line << '\n';
        }
    }
    for (t_symbol* c : v.inactive) out << "inactive " << path_text(c) << '\n';
}

// The writer's ASCII target escapes every control but DEL, which is ASCII to it; DEL can
// stand only inside a string, where its escape means the same.
struct json_out {
    using Ch = char;
    rapidjson::OStreamWrapper& inner;
    void Put(char c) {
        if (c != '\x7f') inner.Put(c);
        else
            for (char e : std::string_view("\\u007F")) inner.Put(e);
    }
    void Flush() { inner.Flush(); }
};
// What the writer calls on a stream, found beside the stream's type.
inline void PutReserve(json_out&, std::size_t) {}
inline void PutUnsafe(json_out& s, char c) { s.Put(c); }

// ASCII out: every other character is a \u escape, so the output is valid JSON that no
// character of a file can turn into a control of the terminal it is shown on.
using json_writer = rapidjson::Writer<json_out, rapidjson::UTF8<>, rapidjson::ASCII<>, rapidjson::CrtAllocator,
                                      rapidjson::kWriteNanAndInfFlag>;

// A file's bytes that are not UTF-8 are written as U+FFFD, as a strict reader would show
// them; the writer could not escape them.
void json_text(json_writer& w, std::string_view text, bool key = false) {
    std::string valid = valid_utf8(text);
    auto length = static_cast<rapidjson::SizeType>(valid.size());
    if (key) w.Key(valid.data(), length);
    else w.String(valid.data(), length);
}

// Longs are integers, floats always numbers with a point or an exponent (the atom
// text form's, so a 32-bit float reads back exactly), symbols strings.
void json_atom(json_writer& w, const t_atom& a) {
    switch (atom_gettype(&a)) {
        case ZEV_LONG: w.Int64(atom_getlong(&a)); break;
        case ZEV_FLOAT: {
            float f = atom_getfloat(&a);
            if (std::isfinite(f)) {
                std::string text = atom_to_text(&a);
                w.RawValue(text.data(), text.size(), rapidjson::kNumberType);
            } else {
                w.Double(f);
            }
            break;
        }
        default: json_text(w, atom_getsym(&a)->s_name);
    }
}

void json_string(json_writer& w, t_symbol* s) { json_text(w, s->s_name); }

void show_json(std::ostream& out, const std::string& name, const preset_set& set, const show_view& v) {
    rapidjson::OStreamWrapper stream(out);
    json_out ascii{stream};
    json_writer w(ascii);
    w.StartObject();
    w.Key("name");
    json_text(w, name);
    w.Key("slots");
    w.StartArray();
    for (t_zev_long n : v.slots) {
        w.StartObject();
        w.Key("number");
        w.Int64(n);
        if (t_symbol* name = set.slot_name(n)) {
            w.Key("name");
            json_string(w, name);
        }
        w.Key("locked");
        w.Bool(set.locked(n));
        w.Key("values");
        w.StartObject();
        for (t_symbol* c : v.clients) {
            std::optional<atom_view> value = set.stored(c, n);
            if (!value) continue;
            json_text(w, c->s_name, true);
            w.StartArray();
            for (long i = 0; i < value->ac; ++i) json_atom(w, value->av[i]);
            w.EndArray();
        }
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.Key("inactive");
    w.StartArray();
    for (t_symbol* c : v.inactive) json_string(w, c);
    w.EndArray();
    w.EndObject();
    out << '\n';
}

}  // namespace

int tool_show(tool_run& run) {
    const tool_options& o = run.options;
    const std::string& file = o.operands[0];
    preset_file f;
    preset_set set;
    if (!tool_load(run, file, &f, &set)) return exit_error;
    show_view v = select(o, set);
    if (o.slot && v.slots.empty()) return tool_fail(run, file, "no slot " + std::to_string(*o.slot));
    if (!o.client.empty() && v.clients.empty() && v.inactive.empty())
        return tool_fail(run, file, "no client " + o.client);
    if (o.json) show_json(run.out, f.name, set, v);
    else show_text(run.out, set, v);
    run.out.flush();
    if (!run.out) return tool_fail(run, "-", "could not write the output");
    return 0;
}
