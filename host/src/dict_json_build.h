// Building a dictionary from the events of a JSON reader, shared by the fast scanner
// of plain texts and by rapidjson's reader, which takes every other text.
//
// Values are built in place: an object becomes a dictionary as its keys arrive, an
// array gathers its atoms until it closes. A container belongs to its parent only once
// it has closed, so on a failure every open frame frees exactly what it built. Keys
// repeat from one object to the next (the same clients in every slot), so each object
// first tries the key that stood at the same place in the previous object at its depth
// and interns through gensym only when that guess fails. An event answers false to
// stop the reading; why() then names the fault.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/rapidjson.h>

#include "dict_store.h"
#include "text_number.h"

namespace zev::dict_detail {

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
    // Whether the reading stopped because memory ran out.
    bool out_of_memory() const { return nomem_; }

    bool Null() {
        if (stack_.empty()) return fail("the text is no object");
        if (!in_object()) return fail("null stands in an array");
        entry* e = slot(true);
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
    // A number read by the fast scanner, already an atom.
    bool Number(const t_atom& a) { return value(a); }
    bool String(const char* s, rapidjson::SizeType len, bool) {
        if (std::memchr(s, '\0', len)) return fail("a string holds a NUL character");
        t_atom a;
        atom_setsym(&a, gensym(std::string_view(s, len)));
        return value(a);
    }
    bool StartObject() {
        if (stack_.size() >= max_depth) return fail("nesting too deep");
        dict_body* d = dict_make();
        if (!d) return fail_nomem();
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
        entry* e = slot(atoms_plain(atoms_.data() + first, n));
        if (!e) return false;  // the array's dictionaries go with the builder
        entry_set_atoms(*e, atoms_.data() + first, n);
        e->kind = entry_kind::list;  // a one-atom array stays an array
        atoms_.resize(first);
        return true;
    }
    // Numbers arrive as text or as atoms; these stay for the reader's interface.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }

private:
    static constexpr std::size_t max_depth = 512;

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

    std::vector<frame> stack_;
    // The atoms of all open arrays (an array may hold an object that holds an array),
    // each array's after those of the arrays around it. Their dictionaries belong to
    // the builder until the array closes into its entry.
    std::vector<t_atom> atoms_;
    std::vector<std::vector<known_key>> keys_by_depth_;
    std::vector<std::size_t> sizes_by_depth_;  // entries of the last object closed there
    dict_body* root_ = nullptr;
    std::string why_;
    bool nomem_ = false;

    bool fail(const char* why) {
        if (why_.empty()) why_ = why;
        return false;
    }
    bool fail_nomem() {
        if (why_.empty()) nomem_ = true;
        return fail("out of memory");
    }
    bool in_object() const { return !stack_.empty() && stack_.back().dict; }

    // The entry for the waiting key of the innermost object (plain: see dict_slot).
    entry* slot(bool plain) {
        frame& f = stack_.back();
        entry* e = dict_slot(f.dict, f.key, plain);
        f.key = nullptr;
        if (!e) fail_nomem();
        return e;
    }

    bool value(const t_atom& a) {
        if (stack_.empty()) return fail("the text is no object");
        if (!in_object()) {
            atoms_.push_back(a);
            return true;
        }
        entry* e = slot(atoms_plain(&a, 1));
        if (!e) return false;
        entry_set_atoms(*e, &a, 1);
        return true;
    }

    // The reader has checked the number's form: integers that fit 32 bits are longs,
    // everything else (fractions, exponents, big integers, NaN, infinities) floats.
    static void json_number(std::string_view word, t_atom& a) {
        std::size_t first = word[0] == '-' ? 1 : 0;
        float f;
        if ((word[first] == 'N' || word[first] == 'I') && text_detail::nonfinite_parse(word, &f)) {
            atom_setfloat(&a, f);
            return;
        }
        if (whole_long(word, first, a)) return;
        a.a_type = ZEV_FLOAT;
        a.a_w.w_float = text_detail::decimal_value(word);
    }

    // An integer of at most ten digits that fits 32 bits, as a long.
    static bool whole_long(std::string_view word, std::size_t first, t_atom& a) {
        if (word.size() - first > 10) return false;
        std::int64_t v = 0;
        for (std::size_t i = first; i < word.size(); ++i) {
            char c = word[i];
            if (c < '0' || c > '9') return false;
            v = 10 * v + (c - '0');
        }
        if (first) v = -v;
        if (v < std::numeric_limits<t_zev_long>::min() || v > std::numeric_limits<t_zev_long>::max())
            return false;
        atom_setlong(&a, static_cast<t_zev_long>(v));
        return true;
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
        if (pos < keys.size() && keys[pos].len == k.size() && same_text(keys[pos].sym->s_name, k))
            return keys[pos].sym;
        if (k.find('\0') != std::string_view::npos) return nullptr;
        t_symbol* s = gensym(k);
        if (pos < keys.size())
            keys[pos] = {s, k.size()};
        else if (pos == keys.size())
            keys.push_back({s, k.size()});
        return s;
    }

    // a and b of b's length; keys are short, so two overlapping words settle most.
    static bool same_text(const char* a, std::string_view b) {
        std::size_t n = b.size();
        if (n < 8 || n > 16) return std::memcmp(a, b.data(), n) == 0;
        std::uint64_t x[2], y[2];
        std::memcpy(&x[0], a, 8);
        std::memcpy(&x[1], a + n - 8, 8);
        std::memcpy(&y[0], b.data(), 8);
        std::memcpy(&y[1], b.data() + n - 8, 8);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }

    void drop(frame& f) {
        if (f.dict) object_free(f.dict);
    }
};

// How a scan of a text ended: done (the builder holds the dictionary), refused by the
// builder (offset where rapidjson's reader would name the fault too), or unsure: the
// text has something the scanner leaves to rapidjson's reader (an error, an escape, a
// NaN...), which must read it again from the start with a new builder.
enum class scan_outcome { done, refused, unsure };
struct scan_result {
    scan_outcome outcome;
    std::size_t offset;
};

// dictionary_fromjson, telling besides whether it failed because memory ran out.
t_dictionary* json_read(std::string_view text, std::string* error, bool* nomem);

// Reads text into b, sending the events rapidjson's reader sends, in the same order.
// A text holding a NUL character is never done.
scan_result json_scan(std::string_view text, builder& b);

}  // namespace zev::dict_detail
