// Telling a preset file's form and outlining the clients it names; see preset_file.h.
#include "preset_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <zev/dict.h>
#include <zev/patcher.h>
#include <zev/raii.h>
#include <zev/text.h>

#include "outline_xml.h"
#include "session.h"

// Tries the hint, then the byname map, and appends a node when both miss. The hint is checked
// against the name, so a stale one merely costs a map lookup. Nodes are not moved or removed here,
// so indices stay valid while references into nodes_ may not.
int file_outline::child(int parent, std::string_view name, std::size_t hint) {
    node& p = nodes_[static_cast<std::size_t>(parent)];
    if (hint < p.children.size() && nodes_[static_cast<std::size_t>(p.children[hint])].name == name)
        return p.children[hint];
    std::string key(name);
    if (auto it = p.byname.find(key); it != p.byname.end()) return it->second;
    // Depth is 0 at the root. A parent at depth 100 still gets a child, a client at depth 101
    // inside 100 sub-patchers. A child of that one would make it sub-patcher 101, so it is
    // refused.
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

std::string file_outline::too_deep_error() {
    return "clients nested deeper than " + std::to_string(max_depth) + " sub-patchers";
}

// With a cursor, the names a, b, c of a first slot take places 0, 1, 2. The next slot starts with
// an empty cursor, so its hints are again 0, 1, 2 and match at once.
void file_outline::add_path(std::string_view path, std::vector<std::size_t>* cursor) {
    int at = root;
    std::size_t level = 0;
    for (std::string_view part : jpatcher_pathparts(path)) {
        if (!cursor) {
            at = child(at, part);
            continue;
        }
        if (cursor->size() <= level) cursor->resize(level + 1);
        at = child(at, part, (*cursor)[level]);
        (*cursor)[level++] = at == root ? 0 : nodes_[static_cast<std::size_t>(at)].place + 1;
    }
}

bool preset_form_of_name(const std::string& name, preset_form* form) {
    std::string lower(name);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.ends_with(".xml")) *form = preset_form::xml;
    else if (lower.ends_with(".json")) *form = preset_form::json;
    else return false;
    return true;
}

namespace {

// --- JSON ---

t_dictionary* subdict(t_dictionary* d, const char* key) {
    // A null d gives null, so lookups can be nested and a level missing on the way ends as a null
    // result.
    t_object* o = nullptr;
    if (!d || dictionary_getdictionary(d, gensym(key), &o) != ZEV_ERR_NONE) return nullptr;
    return static_cast<t_dictionary*>(o);
}

// Every key of d, in order, added to the outline as a path name.
void add_keys(file_outline& outline, t_dictionary* d) {
    long n = 0;
    t_symbol** keys = nullptr;
    if (!d || dictionary_getkeys(d, &n, &keys) != ZEV_ERR_NONE) return;
    std::vector<std::size_t> cursor;
    for (long i = 0; i < n; ++i) outline.add_path(keys[i]->s_name, &cursor);
    dictionary_freekeys(d, n, keys);
}

}  // namespace

void preset_outline_dict(t_dictionary* file, preset_file* f) {
    t_dictionary* d = subdict(file, "vexilstorage");
    t_symbol* name = nullptr;
    if (dictionary_getsym(d, gensym("name"), &name) == ZEV_ERR_NONE) f->name = name->s_name;
    t_dictionary* slots = subdict(d, "slots");
    long n = 0;
    t_symbol** keys = nullptr;
    if (slots && dictionary_getkeys(slots, &n, &keys) == ZEV_ERR_NONE) {
        for (long i = 0; i < n; ++i) add_keys(f->outline, subdict(subdict(slots, keys[i]->s_name), "data"));
        dictionary_freekeys(slots, n, keys);
    }
    // Added after the slots, so a client named in this list alone is placed behind its siblings
    // from the slots.
    add_keys(f->outline, subdict(subdict(d, "clientstate"), "active"));
}

namespace {

// The host words a JSON fault "JSON error at byte offset N: WHY"; a line and column
// serve a person better.
std::string json_fault(std::string_view text, const std::string& error) {
    const char* lead = "JSON error at byte offset ";
    if (error.rfind(lead, 0) != 0) return error;
    char* end = nullptr;
    // For "JSON error at byte offset 12: bad token" this gives 12 and leaves end at the colon, so
    // why becomes "bad token". Without a colon the whole message serves as the reason.
    unsigned long long offset = std::strtoull(error.c_str() + std::strlen(lead), &end, 10);
    std::string why = *end == ':' ? std::string(end + 1) : error;
    while (!why.empty() && why.front() == ' ') why.erase(0, 1);
    return text_position(text, static_cast<std::size_t>(offset)) + " (byte offset " + std::to_string(offset) +
           "): " + why;
}

bool is_xml_preset(std::string_view text) {
    // The 13 bytes of "<vexilstorage" must start at offset 114 or earlier to fit. Text after a NUL
    // is not searched.
    std::string_view head = text.substr(0, 127);
    head = head.substr(0, head.find('\0'));
    return head.find("<?xml") != std::string_view::npos && head.find("<vexilstorage") != std::string_view::npos;
}

bool looks_like_json(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

bool outline_read(const std::string& path, preset_file* f, std::string* why) {
    std::string head;
    if (!session_read_file(path, &head, why, 127)) return false;
    // Only an object can be a JSON preset file; anything else is not handed to the JSON
    // reader, which would read and copy the whole text before it failed.
    std::string text, json_error;
    bool parsed = false;
    // An empty or blank head does not show the first real character yet, so the whole text is read
    // and tried.
    if (looks_like_json(head) || head.find_first_not_of(" \t\r\n") == std::string::npos) {
        if (!session_read_file(path, &text, why)) return false;
        zev::object_ptr<t_dictionary> dict(dictionary_fromjson(text, &json_error));
        if (dict && subdict(dict.get(), "vexilstorage")) {
            f->form = preset_form::json;
            preset_outline_dict(dict.get(), f);
            return true;
        }
        // Valid JSON without a "vexilstorage" dictionary is then reported as a wrong file type,
        // not as a JSON fault.
        parsed = dict != nullptr;
    }
    if (is_xml_preset(head)) {
        f->form = preset_form::xml;
        f->rest = std::make_unique<xml_outline>(f);
        if (!f->rest->scan_first(why)) return false;
        // An empty rest tells preset_load that the outline is complete, so it reads the file once
        // and starts no thread.
        if (f->rest->finished()) f->rest.reset();
        return true;
    }
    if (!text.empty() && !parsed && looks_like_json(text)) *why = json_fault(text, json_error);
    else *why = "incompatible file type: neither a JSON nor an XML preset file";
    return false;
}

// Only a regular file is read: opening a FIFO waits for a writer that may never come, a
// device may never end. Asked of the name before anything opens it.
bool regular_file(const std::string& path, std::string* why) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) *why = "a folder, not a file";
    else if (S_ISFIFO(st.st_mode)) *why = "a FIFO, not a regular file";
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) *why = "a device, not a regular file";
    else *why = "not a regular file";
    return false;
}

}  // namespace

// Defined here, where outline_xml.h is included, because unique_ptr needs the complete xml_outline
// to destroy rest.
preset_file::preset_file() = default;
preset_file::~preset_file() = default;

// The path is stored first because outline_read hands the xml_outline nothing but f. For an XML
// file the depth check covers the part outlined so far; preset_load repeats it after scanning the
// rest.
bool preset_file_read(const std::string& path, preset_file* f, std::string* why) {
    f->path = path;
    if (!regular_file(path, why) || !outline_read(path, f, why)) return false;
    if (!f->outline.too_deep()) return true;
    *why = file_outline::too_deep_error();
    return false;
}
