// Interned symbols.
//
// A symbol is the value of a map node keyed by its text; nodes never move, so s_name can
// point into the key and a symbol stays at one address for the life of the process. The
// table is never destroyed, so objects freed during process exit can still intern.
// symbol_unique counts up from the last reset and skips names already interned, so the
// names it gives depend only on what the session did since then.
#include <string>
#include <string_view>
#include <unordered_map>

#include "context.h"

namespace {

struct text_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using symbol_table = std::unordered_map<std::string, t_symbol, text_hash, std::equal_to<>>;

symbol_table& table() {
    static auto* t = new symbol_table(4096);
    return *t;
}

t_symbol* lookup(std::string_view text) {
    auto& t = table();
    auto it = t.find(text);
    return it == t.end() ? nullptr : &it->second;
}

}  // namespace

t_symbol* gensym(std::string_view text) {
    // A symbol's text is a C string: what follows a NUL could never be read back.
    text = text.substr(0, text.find('\0'));
    if (t_symbol* s = lookup(text)) return s;
    auto [it, fresh] = table().emplace(std::string(text), t_symbol{nullptr, nullptr});
    it->second.s_name = it->first.c_str();
    return &it->second;
}

t_symbol* gensym(const char* text) { return gensym(std::string_view(text ? text : "")); }

t_symbol* sym_empty() {
    static t_symbol* s = gensym("");
    return s;
}

t_symbol* symbol_unique() {
    long& n = zev::host::ctx().unique_counter;
    for (;;) {
        std::string name("u");
        name += std::to_string(++n);
        if (!lookup(name)) return gensym(name);
    }
}

namespace zev::host {

void symbols_clear_things() {
    for (auto& [text, s] : table()) s.s_thing = nullptr;
}

}  // namespace zev::host
