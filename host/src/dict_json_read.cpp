// JSON text to a dictionary, in one pass of rapidjson's iterative SAX reader.
//
// Values are built in place: an object becomes a dictionary as its keys arrive, an
// array gathers its atoms until it closes. A container belongs to its parent only once
// it has closed, so on a failure every open frame frees exactly what it built. Keys
// repeat from one object to the next (the same clients in every slot), so each object
// first tries the key that stood at the same place in the previous object at its depth
// and interns through gensym only when that guess fails.
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "dict_store.h"
#include "text_number.h"

using namespace zev::dict_detail;
namespace td = zev::text_detail;

namespace {

constexpr std::size_t max_depth = 512;

struct frame {
    dict_body* dict = nullptr;  // an object frame; none for an array frame
    t_symbol* key = nullptr;    // the object's key waiting for its value
    std::size_t keys_seen = 0;  // the object's keys so far, for the key guess
    std::size_t first = 0;      // an array frame's first atom in the atom stack
};

struct known_key {
    t_symbol* sym;
    std::size_t len;
};

class builder {
public:
    ~builder() {
        for (frame& f : stack_) drop(f);
        atoms_free_dictionaries(atoms_.data(), atoms_.size());
        if (root_) object_free(root_);
    }

    t_dictionary* take_root() {
        dict_body* r = root_;
        root_ = nullptr;
        return r;
    }
    const std::string& why() const { return why_; }

    bool Null() {
        if (stack_.empty()) return fail("the text is no object");
        if (!in_object()) return fail("null stands in an array");
        entry* e = slot();
        return e != nullptr;
    }
    bool Bool(bool b) {
        t_atom a;
        atom_setlong(&a, b ? 1 : 0);
        return value(a);
    }
    bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
        t_atom a;
        json_number(std::string_view(s, len), a);
        return value(a);
    }
    bool String(const char* s, rapidjson::SizeType len, bool) {
        if (std::memchr(s, '\0', len)) return fail("a string holds a NUL character");
        t_atom a;
        atom_setsym(&a, gensym(std::string_view(s, len)));
        return value(a);
    }
    bool StartObject() {
        if (stack_.size() >= max_depth) return fail("nesting too deep");
        dict_body* d = dict_make();
        if (!d) return fail("out of memory");
        stack_.emplace_back();
        stack_.back().dict = d;
        dict_reserve(d, size_guess(stack_.size() - 1));
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType len, bool) {
        frame& f = stack_.back();
        f.key = intern_key(std::string_view(s, len), f.keys_seen++);
        return f.key != nullptr || fail("a key holds a NUL character");
    }
    bool EndObject(rapidjson::SizeType) {
        dict_body* d = stack_.back().dict;
        stack_.pop_back();
        sizes_by_depth_[stack_.size()] = d->entries.size();
        if (stack_.empty()) {
            root_ = d;
            return true;
        }
        t_atom a;
        atom_setobj(&a, d);
        if (value(a)) return true;
        object_free(d);
        return false;
    }
    bool StartArray() {
        if (stack_.empty()) return fail("the text is no object");
        if (!in_object()) return fail("an array stands in an array");
        if (stack_.size() >= max_depth) return fail("nesting too deep");
        stack_.emplace_back();
        stack_.back().first = atoms_.size();
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        std::size_t first = stack_.back().first;
        stack_.pop_back();
        auto n = static_cast<std::uint32_t>(atoms_.size() - first);
        entry* e = slot();
        if (!e) return false;  // the array's dictionaries go with the builder
        if (n > 0) std::memcpy(static_cast<void*>(entry_room(*e, n)), atoms_.data() + first, n * sizeof(t_atom));
        else entry_room(*e, 0);
        e->kind = entry_kind::list;  // a one-atom array stays an array
        atoms_.resize(first);
        return true;
    }
    // Numbers arrive as text; these stay for the reader's interface.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }

private:
    std::vector<frame> stack_;
    // The atoms of all open arrays (an array may hold an object that holds an array),
    // each array's after those of the arrays around it. Their dictionaries belong to
    // the builder until the array closes into its entry.
    std::vector<t_atom> atoms_;
    std::vector<std::vector<known_key>> keys_by_depth_;
    std::vector<std::size_t> sizes_by_depth_;  // entries of the last object closed there
    dict_body* root_ = nullptr;
    std::string why_;

    bool fail(const char* why) {
        if (why_.empty()) why_ = why;
        return false;
    }
    bool in_object() const { return !stack_.empty() && stack_.back().dict; }

    // The entry for the waiting key of the innermost object.
    entry* slot() {
        frame& f = stack_.back();
        entry* e = dict_slot(f.dict, f.key);
        f.key = nullptr;
        if (!e) fail("out of memory");
        return e;
    }

    bool value(const t_atom& a) {
        if (stack_.empty()) return fail("the text is no object");
        if (!in_object()) {
            atoms_.push_back(a);
            return true;
        }
        entry* e = slot();
        if (!e) return false;
        entry_set_atoms(*e, &a, 1);
        return true;
    }

    // The reader has checked the number's form: integers that fit 32 bits are longs,
    // everything else (fractions, exponents, big integers, NaN, infinities) floats.
    static void json_number(std::string_view word, t_atom& a) {
        float f;
        if (td::nonfinite_parse(word, &f)) {
            atom_setfloat(&a, f);
            return;
        }
        if (word.find_first_of(".eE") == std::string_view::npos) {
            t_atom_long v;
            auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
            (void)p;
            if (ec == std::errc()) {
                atom_setlong(&a, v);
                return;
            }
        }
        a.a_type = A_FLOAT;
        a.a_w.w_float = td::decimal_value(word);
    }

    // Objects at one depth tend to be alike: room for as many entries as the last one.
    std::size_t size_guess(std::size_t depth) {
        if (sizes_by_depth_.size() <= depth) sizes_by_depth_.resize(depth + 1, 0);
        return sizes_by_depth_[depth];
    }

    // The key's symbol, guessed or interned; none for a key holding a NUL.
    t_symbol* intern_key(std::string_view k, std::size_t pos) {
        std::size_t depth = stack_.size() - 1;
        if (keys_by_depth_.size() <= depth) keys_by_depth_.resize(depth + 1);
        std::vector<known_key>& keys = keys_by_depth_[depth];
        if (pos < keys.size() && keys[pos].len == k.size() &&
            std::memcmp(keys[pos].sym->s_name, k.data(), k.size()) == 0)
            return keys[pos].sym;
        if (k.find('\0') != std::string_view::npos) return nullptr;
        t_symbol* s = gensym(k);
        if (pos < keys.size())
            keys[pos] = {s, k.size()};
        else if (pos == keys.size())
            keys.push_back({s, k.size()});
        return s;
    }

    void drop(frame& f) {
        if (f.dict) object_free(f.dict);
    }
};

// In place: strings are decoded and numbers read where they stand, in a copy of the
// text, which costs less than rapidjson's copying of each string and number.
constexpr unsigned parse_flags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseNanAndInfFlag;

void report(std::string* error, std::size_t offset, const char* why) {
    if (error) *error = "JSON error at byte offset " + std::to_string(offset) + ": " + why;
}

}  // namespace

t_dictionary* dictionary_fromjson(std::string_view text, std::string* error) {
    // The reader takes a NUL for the end of the text; one inside it is an error.
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        report(error, nul, "a NUL character");
        return nullptr;
    }
    std::string copy(text);
    builder b;
    rapidjson::InsituStringStream in(copy.data());
    rapidjson::Reader reader;
    rapidjson::ParseResult ok = reader.Parse<parse_flags>(in, b);
    if (ok) return b.take_root();
    report(error, ok.Offset(), b.why().empty() ? rapidjson::GetParseError_En(ok.Code()) : b.why().c_str());
    return nullptr;
}
