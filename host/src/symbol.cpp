// Interned symbols.
//
// A symbol and its text are one block that never moves or goes away, so a symbol stays
// at one address for the life of the process, and the table is never destroyed, so
// objects freed during process exit can still intern. The table is open addressing over
// (hash, symbol) pairs, at most half full and doubled when it would be fuller: a lookup
// reads one pair and, when the hashes agree, the symbol's text, whatever the number of
// symbols, and growing moves pairs without reading any text. A patcher of 100,000
// clients interns several symbols per client, most of them looked up again later.
// symbol_unique counts up from the last reset and skips names already interned, so the
// names it gives depend only on what the session did since then.
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"

namespace {

struct entry {
    std::size_t hash = 0;
    t_symbol* sym = nullptr;  // none for a free place
};

// Symbols with their texts, carved from blocks that are never freed.
class symbol_arena {
public:
    t_symbol* make(std::string_view text) {
        std::size_t need = sizeof(t_symbol) + text.size() + 1;
        need = (need + alignof(t_symbol) - 1) / alignof(t_symbol) * alignof(t_symbol);
        if (need > left_) {
            std::size_t size = need > block_bytes ? need : block_bytes;
            blocks_.push_back(std::make_unique<char[]>(size));
            next_ = blocks_.back().get();
            left_ = size;
        }
        char* p = next_;
        next_ += need;
        left_ -= need;
        char* name = p + sizeof(t_symbol);
        std::memcpy(name, text.data(), text.size());
        name[text.size()] = '\0';
        return ::new (p) t_symbol{name, nullptr};
    }

private:
    static constexpr std::size_t block_bytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

class symbol_table {
public:
    symbol_table() : entries_(4096) {}

    t_symbol* find(std::string_view text, std::size_t hash) const {
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            const entry& e = entries_[i];
            if (!e.sym) return nullptr;
            if (e.hash == hash && same(e.sym, text)) return e.sym;
        }
    }

    t_symbol* add(std::string_view text, std::size_t hash) {
        if (2 * (count_ + 1) > entries_.size()) grow();
        t_symbol* s = arena_.make(text);
        place({hash, s});
        ++count_;
        return s;
    }

    template <class F>
    void for_each(F&& f) {
        for (entry& e : entries_)
            if (e.sym) f(*e.sym);
    }

private:
    std::size_t mask() const { return entries_.size() - 1; }

    static bool same(const t_symbol* s, std::string_view text) {
        return std::strncmp(s->s_name, text.data(), text.size()) == 0 && s->s_name[text.size()] == '\0';
    }

    void place(const entry& e) {
        std::size_t i = e.hash & mask();
        while (entries_[i].sym) i = (i + 1) & mask();
        entries_[i] = e;
    }

    void grow() {
        std::vector<entry> old(entries_.size() * 2);
        old.swap(entries_);
        for (const entry& e : old)
            if (e.sym) place(e);
    }

    std::vector<entry> entries_;  // a power of two in size
    std::size_t count_ = 0;
    symbol_arena arena_;
};

symbol_table& table() {
    static auto* t = new symbol_table;
    return *t;
}

std::size_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

t_symbol* gensym(std::string_view text) {
    // A symbol's text is a C string: what follows a NUL could never be read back.
    text = text.substr(0, text.find('\0'));
    std::size_t hash = text_hash(text);
    symbol_table& t = table();
    if (t_symbol* s = t.find(text, hash)) return s;
    return t.add(text, hash);
}

t_symbol* gensym(const char* text) { return gensym(std::string_view(text ? text : "")); }

t_symbol* sym_empty() {
    static t_symbol* s = gensym("");
    return s;
}

t_symbol* symbol_unique() {
    long& n = zev::host::ctx().unique_counter;
    symbol_table& t = table();
    char name[24] = "u";
    for (;;) {
        auto end = std::to_chars(name + 1, name + sizeof name, ++n).ptr;
        std::string_view text(name, static_cast<std::size_t>(end - name));
        std::size_t hash = text_hash(text);
        if (!t.find(text, hash)) return t.add(text, hash);
    }
}

namespace zev::host {

void symbols_clear_things() {
    table().for_each([](t_symbol& s) { s.s_thing = nullptr; });
}

}  // namespace zev::host
