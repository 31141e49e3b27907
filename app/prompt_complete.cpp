// Completion at zev's prompt; see prompt.h.
#include <algorithm>
#include <sstream>

#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/protocol.h>

#include "patcher_walk.h"
#include "prompt.h"

namespace {

// The paths of named boxes; only those of storage objects with storages_only.
std::vector<std::string> box_paths(t_object* top, bool storages_only = false) {
    std::vector<std::string> paths;
    patcher_walk(top, [&](t_object* box, int) {
        if (jbox_get_varname(box) == gensym("") || (storages_only && !protocol_storage_box(box))) return;
        paths.push_back(jbox_get_path(box));
    });
    return paths;
}

std::vector<std::string> messages_of(t_object* top, const std::string& path) {
    t_symbol* attr = nullptr;
    t_object* box = jpatcher_resolvebox(top, gensym(path.c_str()), &attr);
    std::vector<std::string> names;
    // A path that resolves to an attribute sets attr and gets no messages, as does one that finds
    // no box.
    if (!box || attr) return names;
    for (t_symbol* s : object_messages(jbox_get_object(box))) names.emplace_back(s->s_name);
    return names;
}

// Which word of a directive is a path; -1 for none.
int path_word(const std::string& directive) {
    static const char* const first[] = {":set", ":print", ":new", ":delete", ":rename", ":undo", ":redo", ":fade"};
    if (std::find(std::begin(first), std::end(first), directive) != std::end(first)) return 1;
    if (directive == ":show" || directive == ":edit" || directive == ":close") return 2;
    return -1;
}

std::vector<std::string> candidates(t_object* top, const std::vector<std::string>& before) {
    if (before.empty()) {
        std::vector<std::string> all = directive_names();
        std::vector<std::string> paths = box_paths(top);
        all.insert(all.end(), paths.begin(), paths.end());
        return all;
    }
    const std::string& head = before[0];
    auto index = static_cast<int>(before.size());
    if (!head.starts_with(":")) return index == 1 ? messages_of(top, head) : std::vector<std::string>{};
    if (head == ":thread" && index == 1) return {"main", "scheduler"};
    if (path_word(head) == 2 && index == 1) return {"clients", "storage"};
    if (path_word(head) == index) return box_paths(top, head == ":undo" || head == ":redo" || head == ":fade");
    return {};
}

}  // namespace

std::vector<std::string> prompt_complete(t_object* top, const std::vector<std::string>& before, const std::string& word) {
    std::vector<std::string> found;
    for (std::string& c : candidates(top, before))
        if (c.starts_with(word)) found.push_back(std::move(c));
    // Sorting comes first because std::unique removes only equal neighbours.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<std::string> prompt_words_before(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        if (w == ";") words.clear();
        else words.push_back(w);
    }
    // Text that does not end in a blank ends in an unfinished word, which is taken off: "a b ; c
    // d" gives c, while "a b ; c d " gives c and d. After a closing ";" the list is already empty,
    // hence the second test.
    bool typing = !text.empty() && text.back() != ' ' && text.back() != '\t';
    if (typing && !words.empty()) words.pop_back();
    return words;
}
