// JSON text to a dictionary, in one pass of rapidjson's iterative SAX reader.
//
// Values are built in place: an object becomes a dictionary as its keys arrive, an
// array gathers its atoms until it closes. A container belongs to its parent only once
// it has closed, so on a failure every open frame frees exactly what it built. Keys
// repeat from one object to the next (the same clients in every slot), so each object
// first tries the key that stood at the same place in the previous object at its depth
// and interns through gensym only when that guess fails.
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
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
    std::vector<t_atom> atoms;  // an array frame's atoms (its dictionaries owned)
};

struct known_key {
    t_symbol* sym;
    std::size_t len;
};

class builder {
public:
    ~builder() {
        for (frame& f : stack_) drop(f);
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
        std::string_view word(s, len);
        t_atom a;
        t_atom_long v;
        float f;
        if (td::long_parse(word, &v))
            atom_setlong(&a, v);
        else if (td::float_parse(word, &f) || td::nonfinite_parse(word, &f) || integer_float(word, &f))
            atom_setfloat(&a, f);
        else
            return fail("number out of form");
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
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType len, bool) {
        if (std::memchr(s, '\0', len)) return fail("a key holds a NUL character");
        frame& f = stack_.back();
        f.key = intern_key(std::string_view(s, len), f.keys_seen++);
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        dict_body* d = stack_.back().dict;
        stack_.pop_back();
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
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        std::vector<t_atom> atoms = std::move(stack_.back().atoms);
        stack_.pop_back();
        auto n = static_cast<std::uint32_t>(atoms.size());
        entry* e = slot();
        if (!e) {
            atoms_free_dictionaries(atoms.data(), atoms.size());
            return false;
        }
        e->kind = entry_kind::list;
        e->count = n;
        if (n == 0) return true;
        e->list = std::make_unique<t_atom[]>(n);
        std::memcpy(static_cast<void*>(e->list.get()), atoms.data(), n * sizeof(t_atom));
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
    std::vector<std::vector<known_key>> keys_by_depth_;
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
            stack_.back().atoms.push_back(a);
            return true;
        }
        entry* e = slot();
        if (!e) return false;
        e->kind = entry_kind::atom;
        e->one = a;
        return true;
    }

    // JSON integers beyond 32 bits read as floats.
    static bool integer_float(std::string_view word, float* f) {
        std::string decimal(word);
        decimal += ".0";
        return td::float_parse(decimal, f);
    }

    t_symbol* intern_key(std::string_view k, std::size_t pos) {
        std::size_t depth = stack_.size() - 1;
        if (keys_by_depth_.size() <= depth) keys_by_depth_.resize(depth + 1);
        std::vector<known_key>& keys = keys_by_depth_[depth];
        if (pos < keys.size() && keys[pos].len == k.size() &&
            std::memcmp(keys[pos].sym->s_name, k.data(), k.size()) == 0)
            return keys[pos].sym;
        t_symbol* s = gensym(k);
        if (pos < keys.size())
            keys[pos] = {s, k.size()};
        else if (pos == keys.size())
            keys.push_back({s, k.size()});
        return s;
    }

    void drop(frame& f) {
        if (f.dict) object_free(f.dict);
        atoms_free_dictionaries(f.atoms.data(), f.atoms.size());
    }
};

constexpr unsigned parse_flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseNanAndInfFlag;

}  // namespace

t_dictionary* dictionary_fromjson(std::string_view text, std::string* error) {
    builder b;
    rapidjson::MemoryStream in(text.data(), text.size());
    rapidjson::Reader reader;
    rapidjson::ParseResult ok = reader.Parse<parse_flags>(in, b);
    if (ok) return b.take_root();
    if (error) {
        const char* why = b.why().empty() ? rapidjson::GetParseError_En(ok.Code()) : b.why().c_str();
        *error = "JSON error at byte offset " + std::to_string(ok.Offset()) + ": " + why;
    }
    return nullptr;
}
