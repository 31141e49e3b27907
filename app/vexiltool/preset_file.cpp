// Telling a preset file's form and outlining the clients it names; see preset_file.h.
#include "preset_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <zev/dict.h>
#include <zev/patcher.h>
#include <zev/raii.h>
#include <zev/text.h>
#include <zev/xml.h>

#include "session.h"

int file_outline::child(int parent, std::string_view name, std::size_t hint) {
    node& p = nodes_[static_cast<std::size_t>(parent)];
    if (hint < p.children.size() && nodes_[static_cast<std::size_t>(p.children[hint])].name == name)
        return p.children[hint];
    std::string key(name);
    if (auto it = p.byname.find(key); it != p.byname.end()) return it->second;
    if (p.depth > max_depth) {
        too_deep_ = true;
        return parent;
    }
    int index = static_cast<int>(nodes_.size());
    // p may move when nodes_ grows.
    nodes_[static_cast<std::size_t>(parent)].children.push_back(index);
    nodes_[static_cast<std::size_t>(parent)].byname.emplace(key, index);
    std::size_t place = nodes_[static_cast<std::size_t>(parent)].children.size() - 1;
    std::size_t depth = nodes_[static_cast<std::size_t>(parent)].depth + 1;
    nodes_.push_back(node{std::move(key), place, depth, {}, {}});
    return index;
}

void file_outline::add_path(std::string_view path) {
    int at = root;
    for (std::string_view part : jpatcher_pathparts(path)) at = child(at, part);
}

bool preset_form_of_name(const std::string& name, preset_form* form) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.ends_with(".xml")) *form = preset_form::xml;
    else if (lower.ends_with(".json")) *form = preset_form::json;
    else return false;
    return true;
}

namespace {

// --- JSON ---

t_dictionary* subdict(t_dictionary* d, const char* key) {
    t_object* o = nullptr;
    if (!d || dictionary_getdictionary(d, gensym(key), &o) != MAX_ERR_NONE) return nullptr;
    return static_cast<t_dictionary*>(o);
}

// Every key of d, in order, added to the outline as a path name.
void add_keys(file_outline& outline, t_dictionary* d) {
    long n = 0;
    t_symbol** keys = nullptr;
    if (!d || dictionary_getkeys(d, &n, &keys) != MAX_ERR_NONE) return;
    for (long i = 0; i < n; ++i) outline.add_path(keys[i]->s_name);
    dictionary_freekeys(d, n, keys);
}

}  // namespace

void preset_outline_dict(t_dictionary* file, preset_file* f) {
    t_dictionary* d = subdict(file, "vexilstorage");
    t_symbol* name = nullptr;
    if (dictionary_getsym(d, gensym("name"), &name) == MAX_ERR_NONE) f->name = name->s_name;
    t_dictionary* slots = subdict(d, "slots");
    long n = 0;
    t_symbol** keys = nullptr;
    if (slots && dictionary_getkeys(slots, &n, &keys) == MAX_ERR_NONE) {
        for (long i = 0; i < n; ++i) add_keys(f->outline, subdict(subdict(slots, keys[i]->s_name), "data"));
        dictionary_freekeys(slots, n, keys);
    }
    add_keys(f->outline, subdict(subdict(d, "clientstate"), "active"));
}

namespace {

// The host words a JSON fault "JSON error at byte offset N: WHY"; a line and column
// serve a person better.
std::string json_fault(std::string_view text, const std::string& error) {
    const char* lead = "JSON error at byte offset ";
    if (error.rfind(lead, 0) != 0) return error;
    char* end = nullptr;
    unsigned long long offset = std::strtoull(error.c_str() + std::strlen(lead), &end, 10);
    std::string why = *end == ':' ? std::string(end + 1) : error;
    while (!why.empty() && why.front() == ' ') why.erase(0, 1);
    return text_position(text, static_cast<std::size_t>(offset)) + " (byte offset " + std::to_string(offset) +
           "): " + why;
}

// --- XML ---

// The reader's element stack holds this many entries; deeper elements are ignored.
constexpr long stack_depth = 512;
constexpr int dead = -1;

struct xml_scan {
    preset_file* f;
    std::vector<int> stack;          // outline node of each understood element, or dead
    long overflow = 0;               // understood elements beyond the stack's depth
    std::vector<std::size_t> place;  // per stack level: the next child's expected place
    bool root_seen = false;
};

const char* attribute(const char** atts, const char* name) {
    for (; atts[0]; atts += 2)
        if (!std::strcmp(atts[0], name)) return atts[1];
    return nullptr;
}

// The slot number as the reader takes it: a decimal integer, 0 when there is none.
bool slot_number_accepted(const char* text) {
    if (!text) return false;
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    return end != text && n >= 1 && n < INT_MAX;
}

bool understood(const char* name) {
    for (const char* e : {"slot", "patcher", "vexil", "clientstate", "path"})
        if (!std::strcmp(name, e)) return true;
    return false;
}

int parent_of(const xml_scan& s) { return s.stack.empty() ? dead : s.stack.back(); }

// The child named in atts below the element on top of the stack, or dead.
int named_child(xml_scan& s, const char** atts) {
    int parent = parent_of(s);
    const char* name = attribute(atts, "name");
    if (parent == dead || !name) return dead;
    std::size_t& next = s.place.back();
    int node = s.f->outline.child(parent, name, next);
    next = s.f->outline.at(node).place + 1;
    return node;
}

void on_start(void* data, const char* name, const char** atts) {
    xml_scan& s = *static_cast<xml_scan*>(data);
    if (!s.root_seen && !std::strcmp(name, "vexilstorage")) {
        s.root_seen = true;
        if (const char* n = attribute(atts, "name")) s.f->name = n;
    }
    if (!understood(name)) return;
    if (s.overflow || static_cast<long>(s.stack.size()) >= stack_depth) {
        ++s.overflow;
        return;
    }
    int entry = dead;
    if (!std::strcmp(name, "slot")) {
        if (slot_number_accepted(attribute(atts, "number"))) entry = file_outline::root;
    } else if (!std::strcmp(name, "patcher")) {
        entry = named_child(s, atts);
    } else if (!std::strcmp(name, "vexil")) {
        // A client holds no elements of its own: what stands inside one is not read.
        named_child(s, atts);
    } else if (!std::strcmp(name, "clientstate")) {
        s.f->clientstate = true;
    } else if (!std::strcmp(name, "path")) {
        if (const char* path = attribute(atts, "name")) s.f->outline.add_path(path);
    }
    s.stack.push_back(entry);
    s.place.push_back(0);
}

void on_end(void* data, const char* name) {
    xml_scan& s = *static_cast<xml_scan*>(data);
    if (!understood(name)) return;
    if (s.overflow) {
        --s.overflow;
        return;
    }
    if (s.stack.empty()) return;
    s.stack.pop_back();
    s.place.pop_back();
}

bool outline_xml(std::string_view text, preset_file* f, std::string* why) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(zev_xml_parser_create(), XML_ParserFree);
    if (!parser) {
        *why = "could not allocate memory for parser";
        return false;
    }
    xml_scan s{f, {}, 0, {}, false};
    s.place.push_back(0);
    XML_SetUserData(parser.get(), &s);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    // expat takes an int length: a larger text goes in pieces.
    constexpr std::size_t piece = 1 << 30;
    for (std::size_t at = 0;;) {
        std::size_t len = std::min(piece, text.size() - at);
        bool last = at + len == text.size();
        if (XML_Parse(parser.get(), text.data() + at, static_cast<int>(len), last) != XML_STATUS_OK) {
            std::size_t offset = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser.get()));
            *why = text_position(text, offset) + " (byte offset " + std::to_string(offset) +
                   "): " + XML_ErrorString(XML_GetErrorCode(parser.get()));
            return false;
        }
        if (last) return true;
        at += len;
    }
}

bool is_xml_preset(std::string_view text) {
    std::string_view head = text.substr(0, 127);
    head = head.substr(0, head.find('\0'));
    return head.find("<?xml") != std::string_view::npos && head.find("<vexilstorage") != std::string_view::npos;
}

bool looks_like_json(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

namespace {

bool outline_read(const std::string& path, preset_file* f, std::string* why) {
    std::string text;
    if (!session_read_file(path, &text, why)) return false;
    // Only an object can be a JSON preset file; anything else is not handed to the JSON
    // reader, which would copy the whole text before it failed.
    std::string json_error;
    zev::object_ptr<t_dictionary> dict(looks_like_json(text) ? dictionary_fromjson(text, &json_error) : nullptr);
    if (dict && dictionary_hasentry(dict.get(), gensym("vexilstorage")) && subdict(dict.get(), "vexilstorage")) {
        f->form = preset_form::json;
        preset_outline_dict(dict.get(), f);
        return true;
    }
    bool parsed = dict != nullptr;
    dict.reset();
    if (is_xml_preset(text)) {
        f->form = preset_form::xml;
        return outline_xml(text, f, why);
    }
    if (!parsed && looks_like_json(text)) *why = json_fault(text, json_error);
    else *why = "incompatible file type: neither a JSON nor an XML preset file";
    return false;
}

}  // namespace

bool preset_file_read(const std::string& path, preset_file* f, std::string* why) {
    f->path = path;
    if (!outline_read(path, f, why)) return false;
    if (!f->outline.too_deep()) return true;
    *why = "clients nested deeper than " + std::to_string(file_outline::max_depth) + " sub-patchers";
    return false;
}
