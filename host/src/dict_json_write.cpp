// The JSON text of a dictionary, written in one pass, or of a large one by parts
// (t_jsontext).
//
// Pieces are written straight into room made for them in a small stage that stays in
// the cache and goes to the text in large appends; the text is reserved once from a
// guess of its size, so that a large text is neither copied as it grows nor
// zero-filled first. Floats go out as the shortest text of their 32-bit value with a
// point or an exponent (a double writer would widen them). Strings are escaped as
// rapidjson's writer escapes them, so files keep their text: quote, backslash and
// control characters; every other byte goes out as it is. Keys that stood at the same
// place of the last dictionary at the same depth are copied from their kept text.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dict_store.h"
#include "text_number.h"

using namespace zev::dict_detail;

namespace {

namespace td = zev::text_detail;

// For each byte, the letter after the backslash of its escape; 0 for a plain byte.
constexpr auto escapes = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 'u';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

// Bytes with the high bit set where w has a control character, a quote or a backslash
// (exact as to whether there is one at all).
std::uint64_t special_bytes(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    return ((w - 0x20 * ones) & ~w & highs) | zero_bytes(w ^ ('"' * ones)) | zero_bytes(w ^ ('\\' * ones));
}

// Whether any of the n bytes needs an escape, eight bytes at a time (keys are short,
// and most need none); the last word overlaps the one before it rather than being
// gathered byte by byte.
bool needs_escape(const char* s, std::size_t n) {
    if (n < 8) {
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) any |= escapes[static_cast<unsigned char>(s[i])] != 0;
        return any;
    }
    auto word = [s](std::size_t i) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        return w;
    };
    std::uint64_t found = special_bytes(word(n - 8));
    for (std::size_t i = 0; i + 8 < n; i += 8) found |= special_bytes(word(i));
    return found != 0;
}

char* put_escaped(char* p, unsigned char c) {
    char e = escapes[c];
    if (e == 0) {
        *p++ = static_cast<char>(c);
        return p;
    }
    *p++ = '\\';
    *p++ = e;
    if (e != 'u') return p;
    static constexpr char hex[] = "0123456789ABCDEF";
    *p++ = '0';
    *p++ = '0';
    *p++ = hex[c >> 4];
    *p++ = hex[c & 15];
    return p;
}

class json_text {
public:
    // Room for the guess is only reserved (pages untouched stay unused), so a large
    // guess costs address space, not memory; room that cannot be had is not insisted
    // on, and the text grows as it must.
    // Room for about guess bytes; room beyond the present is at least doubled, so a text
    // whose guesses keep rising is copied a few times only.
    void reserve(std::size_t guess) {
        if (sink_ || guess <= text_.capacity()) return;
        try {
            text_.reserve(std::max(guess, text_.empty() ? 0 : 2 * text_.capacity()));
        } catch (const std::exception&) {
        }
    }

    std::size_t size() const { return handed_ + text_.size() + used_; }

    std::string take() {
        flush();
        if (sink_) hand_over();
        return std::move(text_);
    }

    // Hands the text to out in pieces of about out_piece bytes from now on.
    void stream(std::function<bool(std::string_view)> out) {
        sink_ = std::move(out);
        text_.reserve(out_piece + stage_size);
    }

    void put(char c) {
        *room(1) = c;
        ++used_;
    }

    void put_text(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        used_ += s.size();
    }

    // A quoted, escaped string, with a byte before and one after it when given (a comma,
    // a colon): one room for all of a short string, pieces that fit the stage for a
    // long one.
    void put_string(const char* s, char before = 0, char after = 0) {
        std::size_t n = std::strlen(s);
        char* p = room(6 * std::min(n, piece) + 4);  // \u00XX at worst
        if (before) *p++ = before;
        *p++ = '"';
        while (n > piece) {
            p = put_chars(p, s, piece);
            commit(p);
            s += piece;
            n -= piece;
            p = room(6 * std::min(n, piece) + 2);
        }
        p = put_chars(p, s, n);
        *p++ = '"';
        if (after) *p++ = after;
        commit(p);
    }

    // The key at place pos of a dictionary at depth depth, with its comma and colon.
    // Keys repeat from one dictionary to the next at the same depth (the same clients
    // in every slot), so the text of each place's last key is kept and written again
    // when the same symbol stands there.
    [[gnu::always_inline]] void put_key(t_symbol* key, std::size_t depth, std::size_t pos) {
        if (depth < memo_.size() && pos < memo_[depth].size() && memo_[depth][pos].sym == key) {
            const key_text& k = memo_[depth][pos];
            put_text(std::string_view(memo_text_).substr(k.offset, k.length));
            return;
        }
        std::size_t start = used_, flushes = flushes_;
        put_string(key->s_name, pos ? ',' : 0, ':');
        if (flushes == flushes_) remember(key, depth, pos, std::string_view(stage_ + start, used_ - start));
    }

    void put_long(t_zev_long v) {
        char* p = room(12);
        commit(std::to_chars(p, p + 12, v).ptr);
    }

    void put_float(float f) {
        char* p = room(td::float_text_max);
        commit(std::isfinite(f) ? td::float_chars(p, f, true) : p + td::float_text(f, p, td::float_style::json));
    }

private:
    static constexpr std::size_t stage_size = 16384;
    static constexpr std::size_t piece = 1024;  // of a string, escaped into the stage at once
    static constexpr std::size_t out_piece = std::size_t{256} << 10;  // handed to a sink at once

    // Bounds of the kept keys: whatever lies beyond them is written afresh each time.
    static constexpr std::size_t memo_places = 65536, memo_key = 255, memo_bytes = 1 << 20;
    struct key_text {
        t_symbol* sym = nullptr;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    std::string text_;
    std::function<bool(std::string_view)> sink_;  // none: the text is kept whole
    bool refused_ = false;                        // the sink refused a piece: the rest is dropped
    std::size_t handed_ = 0;                      // bytes handed to the sink
    std::size_t used_ = 0;
    std::size_t flushes_ = 0;
    char stage_[stage_size];
    std::vector<std::vector<key_text>> memo_;  // by depth, then by place
    std::string memo_text_;

    void remember(t_symbol* key, std::size_t depth, std::size_t pos, std::string_view text) {
        if (pos >= memo_places || text.size() > memo_key || memo_text_.size() + text.size() > memo_bytes) return;
        if (memo_.size() <= depth) memo_.resize(depth + 1);
        std::vector<key_text>& places = memo_[depth];
        if (places.size() <= pos) places.resize(pos + 1);
        places[pos] = {key, static_cast<std::uint32_t>(memo_text_.size()), static_cast<std::uint32_t>(text.size())};
        memo_text_.append(text);
    }

    // Room for n bytes (n at most stage_size).
    char* room(std::size_t n) {
        if (stage_size - used_ < n) flush();
        return stage_ + used_;
    }
    void commit(char* end) { used_ = static_cast<std::size_t>(end - stage_); }

    static char* put_chars(char* p, const char* s, std::size_t n) {
        if (!needs_escape(s, n)) {
            std::memcpy(p, s, n);
            return p + n;
        }
        for (std::size_t i = 0; i < n; ++i) p = put_escaped(p, static_cast<unsigned char>(s[i]));
        return p;
    }
    void flush() {
        text_.append(stage_, used_);
        used_ = 0;
        ++flushes_;
        if (sink_ && text_.size() >= out_piece) hand_over();
    }
    void hand_over() {
        if (!refused_ && !text_.empty() && !sink_(text_)) refused_ = true;
        handed_ += text_.size();
        text_.clear();
    }
};

// A guess of the text's size from the first entries of each dictionary, taking the
// others to be alike (a walk over every entry would cost a pass over all the memory
// the dictionary holds). It errs large: one too small costs the whole text a copy, and
// the pages of the reserved room it does not fill are never touched.
std::size_t size_guess(const dict_body* d) {
    constexpr std::size_t sample = 16;
    std::size_t all = d->entries.size(), seen = std::min(all, sample), n = 0;
    for (std::size_t i = 0; i < seen; ++i) {
        long count = 0;
        const entry& e = d->entries[i];
        const t_atom* atoms = entry_atoms(e, &count);
        n += std::strlen(e.key->s_name) + 6 + 2 * static_cast<std::size_t>(count);
        for (long j = 0; j < count; ++j) {
            const t_atom& a = atoms[j];
            if (a.a_type == ZEV_SYM)
                n += std::strlen(a.a_w.w_sym->s_name);
            else if (a.a_type == ZEV_OBJ && is_dictionary(a.a_w.w_obj))
                n += size_guess(static_cast<const dict_body*>(a.a_w.w_obj));
            else
                n += td::float_text_max / 2;  // a float of nine digits, point and exponent
        }
    }
    return 2 + (seen ? n * all / seen : 0);
}

void write_dict(json_text& out, const dict_body* d, std::size_t depth);

// The writers of an entry's key and atoms are inlined by force: every value passes
// through them, and with two writers sharing them the compiler would make each a call.
[[gnu::always_inline]] inline void write_atom(json_text& out, const t_atom& a, std::size_t depth) {
    switch (a.a_type) {
    case ZEV_LONG:
        out.put_long(a.a_w.w_long);
        return;
    case ZEV_FLOAT:
        out.put_float(a.a_w.w_float);
        return;
    case ZEV_SYM:
        out.put_string(a.a_w.w_sym->s_name);
        return;
    case ZEV_OBJ:
        if (is_dictionary(a.a_w.w_obj)) {
            write_dict(out, static_cast<const dict_body*>(a.a_w.w_obj), depth + 1);
            return;
        }
        break;
    default:
        break;
    }
    out.put_text("null");  // unreachable for what a dictionary accepts
}

// The atoms of an entry of this kind.
[[gnu::always_inline]] inline void write_value(json_text& out, entry_kind kind, const t_atom* atoms, long n,
                                               std::size_t depth) {
    if (kind == entry_kind::none) {
        out.put_text("null");
        return;
    }
    if (kind == entry_kind::atom) {
        write_atom(out, atoms[0], depth);
        return;
    }
    out.put('[');
    for (long i = 0; i < n; ++i) {
        if (i > 0) out.put(',');
        write_atom(out, atoms[i], depth);
    }
    out.put(']');
}

void write_entry(json_text& out, const entry& e, std::size_t depth) {
    long n = 0;
    const t_atom* atoms = entry_atoms(e, &n);
    write_value(out, e.kind, atoms, n, depth);
}

// The entries of d as members of an object at depth, the first at place first.
void write_members(json_text& out, const dict_body* d, std::size_t depth, std::size_t first) {
    for (std::size_t i = 0; i < d->entries.size(); ++i) {
        const entry& e = d->entries[i];
        out.put_key(e.key, depth, first + i);
        write_entry(out, e, depth);
    }
}

void write_dict(json_text& out, const dict_body* d, std::size_t depth) {
    out.put('{');
    write_members(out, d, depth, 0);
    out.put('}');
}

}  // namespace

std::string dictionary_tojson(const t_dictionary* d) {
    if (!d || !is_dictionary(d)) return {};
    const dict_body* b = body(d);
    json_text out;
    out.reserve(size_guess(b));
    write_dict(out, b, 0);
    return out.take();
}

struct t_jsontext::impl {
    json_text out;
    std::vector<std::size_t> members;  // of each open object so far
};

t_jsontext::t_jsontext() : impl_(std::make_unique<impl>()) {}
t_jsontext::~t_jsontext() = default;

void t_jsontext::reserve(std::size_t bytes) { impl_->out.reserve(bytes); }
std::size_t t_jsontext::size() const { return impl_->out.size(); }

void t_jsontext::open(t_symbol* key) {
    std::vector<std::size_t>& m = impl_->members;
    // Written afresh: the few objects opened by key need no kept text.
    if (key && !m.empty()) impl_->out.put_string(key->s_name, m.back()++ ? ',' : 0, ':');
    impl_->out.put('{');
    m.push_back(0);
}

void t_jsontext::members(const t_dictionary* d) {
    std::vector<std::size_t>& m = impl_->members;
    if (m.empty() || !d || !is_dictionary(d)) return;
    const dict_body* b = body(d);
    write_members(impl_->out, b, m.size() - 1, m.back());
    m.back() += b->entries.size();
}

bool t_jsontext::member(t_symbol* key, long ac, const t_atom* av) {
    std::vector<std::size_t>& m = impl_->members;
    if (m.empty() || !key || ac < 0 || (ac > 0 && !av) || !std::all_of(av, av + ac, atom_storable)) return false;
    std::size_t depth = m.size() - 1;
    impl_->out.put_key(key, depth, m.back()++);
    // The kind dictionary_appendatoms gives these atoms.
    entry_kind kind = ac == 0 ? entry_kind::none : ac == 1 ? entry_kind::atom : entry_kind::list;
    write_value(impl_->out, kind, av, ac, depth);
    return true;
}

void t_jsontext::close() {
    if (impl_->members.empty()) return;
    impl_->members.pop_back();
    impl_->out.put('}');
}

void t_jsontext::stream(std::function<bool(std::string_view)> out) { impl_->out.stream(std::move(out)); }

std::string t_jsontext::take() {
    std::unique_ptr<impl> done = std::exchange(impl_, std::make_unique<impl>());
    return done->out.take();
}
