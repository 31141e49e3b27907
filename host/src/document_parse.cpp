// Patcher documents: JSON text to a document tree.
//
// The reader walks the JSON value once with a location text ("patcher.boxes[1].args[0]")
// so that every fault names where it stands. Each kind of node has a table of the keys
// it takes; a key outside the table, a key given twice, or a value of the wrong kind
// stops the reading, and the caller's tree is only replaced when all of it was read.
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <limits>
#include <set>

#include "zev/dict.h"
#include "zev/document.h"
#include "zev/text.h"

namespace {

using json = rapidjson::Value;
constexpr unsigned parse_flags = rapidjson::kParseNanAndInfFlag;

struct reader {
    std::string error;

    bool fail(const std::string& where, const std::string& what) {
        error = (where.empty() ? "document" : where) + ": " + what;
        return false;
    }
};

bool read_atom(reader& r, const json& v, const std::string& where, t_atom* a) {
    if (v.IsInt()) {
        atom_setlong(a, v.GetInt());
        return true;
    }
    if (v.IsDouble()) {
        double d = v.GetDouble();
        // Beyond the float range the nearest float is an infinity; the cast alone is undefined.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            d = std::copysign(std::numeric_limits<double>::infinity(), d);
        atom_setfloat(a, d);
        return true;
    }
    if (v.IsNumber()) return r.fail(where, "integer does not fit a long");
    if (v.IsString()) {
        atom_setsym(a, gensym(std::string_view(v.GetString(), v.GetStringLength())));
        return true;
    }
    return r.fail(where, "expected a number or a string");
}

bool read_atoms(reader& r, const json& v, const std::string& where, std::vector<t_atom>& out) {
    if (!v.IsArray()) return r.fail(where, "expected an array");
    out.clear();
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        t_atom a;
        if (!read_atom(r, v[i], where + "[" + std::to_string(i) + "]", &a)) return false;
        out.push_back(a);
    }
    return true;
}

bool read_symbol(reader& r, const json& v, const std::string& where, t_symbol** out) {
    if (!v.IsString()) return r.fail(where, "expected a string");
    *out = gensym(std::string_view(v.GetString(), v.GetStringLength()));
    return true;
}

bool read_patcher(reader& r, const json& v, const std::string& where, t_document_patcher& out);

bool box_class(reader& r, const json& v, const std::string& where, t_document_box& b) {
    if (!read_symbol(r, v, where, &b.classname)) return false;
    if (b.classname == sym_empty()) return r.fail(where, "the class name is empty");
    return true;
}

bool box_varname(reader& r, const json& v, const std::string& where, t_document_box& b) {
    return read_symbol(r, v, where, &b.varname);
}

bool box_args(reader& r, const json& v, const std::string& where, t_document_box& b) {
    return read_atoms(r, v, where, b.args);
}

bool box_value(reader& r, const json& v, const std::string& where, t_document_box& b) {
    b.has_value = true;
    return read_atoms(r, v, where, b.value);
}

// The saved dictionary stays JSON text so that every box made from this document gets
// a fresh dictionary; it is read once here so that its faults show at load time.
bool dictionary_text(reader& r, const json& v, const std::string& where, std::string& out) {
    if (!v.IsObject()) return r.fail(where, "expected an object");
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                      rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>
        writer(text);
    v.Accept(writer);
    std::string why;
    t_dictionary* d = dictionary_fromjson(text.GetString(), &why);
    if (!d) return r.fail(where, why.empty() ? "not a dictionary" : why);
    object_free(d);
    out = text.GetString();
    return true;
}

bool box_saved(reader& r, const json& v, const std::string& where, t_document_box& b) {
    return dictionary_text(r, v, where, b.saved);
}

bool box_parameter(reader& r, const json& v, const std::string& where, t_document_box& b) {
    return dictionary_text(r, v, where, b.parameter);
}

bool box_voices(reader& r, const json& v, const std::string& where, t_document_box& b) {
    if (!v.IsInt() || v.GetInt() < 1) return r.fail(where, "expected a count of 1 or more");
    b.voices = v.GetInt();
    return true;
}

bool box_patcher(reader& r, const json& v, const std::string& where, t_document_box& b) {
    auto inner = std::make_shared<t_document_patcher>();
    if (!read_patcher(r, v, where, *inner)) return false;
    b.patcher = std::move(inner);
    return true;
}

bool patcher_name(reader& r, const json& v, const std::string& where, t_document_patcher& p) {
    return read_symbol(r, v, where, &p.name);
}

bool patcher_title(reader& r, const json& v, const std::string& where, t_document_patcher& p) {
    return read_symbol(r, v, where, &p.title);
}

bool read_box(reader& r, const json& v, const std::string& where, t_document_box& out);

bool patcher_boxes(reader& r, const json& v, const std::string& where, t_document_patcher& p) {
    if (!v.IsArray()) return r.fail(where, "expected an array");
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        t_document_box b;
        if (!read_box(r, v[i], where + "[" + std::to_string(i) + "]", b)) return false;
        p.boxes.push_back(std::move(b));
    }
    return true;
}

template <class Node>
struct key_reader {
    const char* key;
    bool (*read)(reader&, const json&, const std::string&, Node&);
};

const key_reader<t_document_box> box_keys[] = {
    {"class", box_class},   {"varname", box_varname}, {"args", box_args},
    {"value", box_value},   {"saved", box_saved},     {"patcher", box_patcher},
    {"voices", box_voices}, {"parameter", box_parameter},
};

const key_reader<t_document_patcher> patcher_keys[] = {
    {"name", patcher_name},
    {"title", patcher_title},
    {"boxes", patcher_boxes},
};

// Reads the members of an object through the key table of its kind.
template <class Node, std::size_t N>
bool read_members(reader& r, const json& v, const std::string& where,
                  const key_reader<Node> (&keys)[N], Node& out) {
    if (!v.IsObject()) return r.fail(where, "expected an object");
    std::set<std::string_view> seen;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        std::string_view key(m->name.GetString(), m->name.GetStringLength());
        if (!seen.insert(key).second) return r.fail(where, "key \"" + std::string(key) + "\" given twice");
        const key_reader<Node>* k = nullptr;
        for (const auto& candidate : keys)
            if (key == candidate.key) k = &candidate;
        if (!k) return r.fail(where, "unknown key \"" + std::string(key) + "\"");
        std::string inner = where.empty() ? std::string(key) : where + "." + std::string(key);
        if (!k->read(r, m->value, inner, out)) return false;
    }
    return true;
}

bool read_box(reader& r, const json& v, const std::string& where, t_document_box& out) {
    out.varname = sym_empty();
    if (!read_members(r, v, where, box_keys, out)) return false;
    if (!out.classname) return r.fail(where, "missing key \"class\"");
    return true;
}

bool read_patcher(reader& r, const json& v, const std::string& where, t_document_patcher& out) {
    out.name = sym_empty();
    out.title = sym_empty();
    return read_members(r, v, where, patcher_keys, out);
}

// The document itself: {"patcher": PATCHER}.
struct top_node {
    t_document_patcher patcher;
    bool found = false;
};

bool top_patcher(reader& r, const json& v, const std::string& where, top_node& t) {
    t.found = true;
    return read_patcher(r, v, where, t.patcher);
}

const key_reader<top_node> top_keys[] = {{"patcher", top_patcher}};

// The JSON reader and its tree work recursively: a text nested deeper than this is
// refused before it is parsed, so that no document can exhaust the stack.
constexpr long max_nesting = 512;

// The offset at which text first nests deeper than max_nesting, or npos.
std::size_t too_deep_at(std::string_view text) {
    long depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_nesting) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// Reads the whole text into top; false with r.error set on any fault.
bool read_document(reader& r, std::string_view text, top_node& top) {
    if (std::size_t deep = too_deep_at(text); deep != std::string_view::npos)
        return r.fail(text_position(text, deep), "nested deeper than " + std::to_string(max_nesting) + " levels");
    rapidjson::Document json_doc;
    json_doc.Parse<parse_flags>(text.data(), text.size());
    if (json_doc.HasParseError())
        return r.fail(text_position(text, json_doc.GetErrorOffset()),
                      rapidjson::GetParseError_En(json_doc.GetParseError()));
    if (!read_members(r, json_doc, "", top_keys, top)) return false;
    if (!top.found) return r.fail("", "missing key \"patcher\"");
    return true;
}

}  // namespace

bool document_parse(std::string_view text, t_document_patcher* doc, std::string* error) {
    reader r;
    top_node top;
    if (!read_document(r, text, top)) {
        if (error) *error = r.error;
        return false;
    }
    *doc = std::move(top.patcher);
    return true;
}
