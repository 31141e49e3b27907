// Writing a patcher document. An object that takes part in the parameter system keeps
// its value through it, not as "value". Every part that cannot be had marks the
// document incomplete, so that :save writes a whole document or none.
#include "document_write.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <zev/attr.h>
#include <zev/dict.h>
#include <zev/param.h>
#include <zev/patcher.h>
#include <zev/raii.h>

namespace {

using json_writer = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                      rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;

// The writer holds a reference to text, so text must be declared before it. complete only ever
// goes from true to false: a part that fails clears it and the writing goes on, which keeps the
// JSON balanced.
struct document_out {
    rapidjson::StringBuffer text;
    json_writer w{text};
    bool complete = true;
};

// A float as the document reader takes it back as a float: the shortest text of the
// 32-bit value, with ".0" when it would otherwise read as an integer.
void write_float(json_writer& w, float f) {
    if (std::isnan(f)) {
        w.RawValue("NaN", 3, rapidjson::kNumberType);
        return;
    }
    if (std::isinf(f)) {
        // The lengths must match the literals: 8 characters for "Infinity", 9 with the minus sign.
        w.RawValue(f > 0 ? "Infinity" : "-Infinity", f > 0 ? 8 : 9, rapidjson::kNumberType);
        return;
    }
    char text[48];
    // Two bytes are held back so that ".0" always has room.
    auto r = std::to_chars(text, text + sizeof text - 2, f);
    std::size_t n = static_cast<std::size_t>(r.ptr - text);
    // 1 comes out as "1" and becomes "1.0"; 0.5 has a point and 1e+20 an exponent, so both stay as
    // they are.
    if (!std::memchr(text, '.', n) && !std::memchr(text, 'e', n)) {
        text[n++] = '.';
        text[n++] = '0';
    }
    w.RawValue(text, n, rapidjson::kNumberType);
}

void write_atoms(json_writer& w, long ac, const t_atom* av) {
    w.StartArray();
    for (long i = 0; i < ac; ++i) {
        switch (atom_gettype(av + i)) {
            case ZEV_LONG: w.Int(atom_getlong(av + i)); break;
            case ZEV_FLOAT: write_float(w, atom_getfloat(av + i)); break;
            case ZEV_SYM: w.String(atom_getsym(av + i)->s_name); break;
            // An atom of another type still takes its place as null, so the atoms after it keep
            // their positions.
            default: w.Null(); break;
        }
    }
    w.EndArray();
}

void write_dictionary(json_writer& w, const char* key, const t_dictionary* d) {
    std::string text = dictionary_tojson(d);
    w.Key(key);
    // The text goes in as it stands, without a check by the writer, so it must already be one
    // whole JSON value.
    w.RawValue(text.c_str(), text.size(), rapidjson::kObjectType);
}

// Declared early because the calls go round: a patcher writes its boxes, a box its inner patcher.
void write_patcher(document_out& out, t_object* patcher);

// The box's saved dictionary with what its object adds to it.
void write_saved(document_out& out, t_object* box, t_object* o) {
    static t_symbol* append = gensym("appendtodictionary");
    const t_dictionary* kept = jbox_get_saveddict(box);
    // The object adds its entries to a clone, so saving does not put them into the dictionary the
    // box keeps.
    zev::object_ptr<t_dictionary> d(kept ? static_cast<t_dictionary*>(object_clone(kept)) : dictionary_new());
    if (!d) {
        out.complete = false;
        return;
    }
    // An object without this method simply has nothing to add; only a method that reports an error
    // makes the document incomplete. What d holds is written in both cases, unless it is empty.
    if (o && zgetfn(o, append) && object_method(o, append, d.get()) != ZEV_ERR_NONE) out.complete = false;
    if (dictionary_getentrycount(d.get()) > 0) write_dictionary(out.w, "saved", d.get());
}

void write_parameter(document_out& out, t_object* o) {
    long ac = 0;
    t_atom* av = nullptr;
    if (object_parameter_getinfo(o, 12, &ac, &av) != ZEV_ERR_NONE) out.complete = false;
    zev::atoms supplied(ac, av);
    // The size is checked first, so an empty answer counts as not supplied and no atom is read.
    bool is_supplied = supplied.size() > 0 && atom_getlong(supplied.data()) != 0;
    bool enabled = object_attr_getlong(o, gensym("parameter_enable")) != 0;
    const t_dictionary* initial = zev_parameter_initial(o);
    // One of the three is enough for an entry: a disabled parameter with an initial dictionary is
    // still written, with "enable" 0.
    if (!enabled && !is_supplied && !initial) return;
    json_writer& w = out.w;
    w.Key("parameter");
    w.StartObject();
    w.Key("enable");
    w.Int(enabled ? 1 : 0);
    w.Key("supplied");
    w.Int(is_supplied ? 1 : 0);
    if (initial) write_dictionary(w, "initial", initial);
    w.EndObject();
}

void write_value(document_out& out, t_object* o) {
    static t_symbol* getvalueof = gensym("getvalueof");
    // Having no such method means having no value, which is no failure. A method that fails does
    // count as one, and returns before the key is written, so no key is left without its value.
    if (!zgetfn(o, getvalueof)) return;
    long ac = 0;
    t_atom* av = nullptr;
    if (object_getvalueof(o, &ac, &av) != ZEV_ERR_NONE) {
        out.complete = false;
        return;
    }
    zev::atoms value(ac, av);
    out.w.Key("value");
    write_atoms(out.w, value.size(), value.data());
}

void write_inner(document_out& out, t_object* o) {
    long index = 0;
    t_object* first = object_subpatcher(o, &index, nullptr);
    if (!first) return;
    long voices = 1;
    while (object_subpatcher(o, &index, nullptr)) ++voices;
    out.w.Key("patcher");
    write_patcher(out, first);
    if (voices > 1) {
        out.w.Key("voices");
        out.w.Int(voices);
    }
}

void write_box(document_out& out, t_object* box) {
    json_writer& w = out.w;
    t_object* o = jbox_get_object(box);
    w.StartObject();
    w.Key("class");
    w.String(jbox_get_zevclass(box)->s_name);
    if (t_symbol* v = jbox_get_varname(box); v != sym_empty()) {
        w.Key("varname");
        w.String(v->s_name);
    }
    if (std::vector<t_atom> args = jbox_get_args(box); !args.empty()) {
        w.Key("args");
        write_atoms(w, static_cast<long>(args.size()), args.data());
    }
    if (o && !zev_parameter_exists(o)) write_value(out, o);
    // This runs even for a box without an object, whose kept dictionary would otherwise be missing
    // from the document. The steps that ask the object itself are skipped for such a box.
    write_saved(out, box, o);
    if (o && zev_parameter_exists(o)) write_parameter(out, o);
    if (o) write_inner(out, o);
    w.EndObject();
}

void write_patcher(document_out& out, t_object* patcher) {
    json_writer& w = out.w;
    w.StartObject();
    if (t_symbol* name = jpatcher_get_name(patcher); name != sym_empty()) {
        w.Key("name");
        w.String(name->s_name);
    }
    if (t_symbol* title = jpatcher_get_title(patcher); title != sym_empty()) {
        w.Key("title");
        w.String(title->s_name);
    }
    w.Key("boxes");
    // The array is written even when there are no boxes, unlike the name and title, which are left
    // out when empty.
    w.StartArray();
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) write_box(out, box);
    w.EndArray();
    w.EndObject();
}

}  // namespace

// A patcher with no name, title or boxes gives {"patcher":{"boxes":[]}} and a newline. text is
// filled even when the result is false, so a caller must check the result before using it, as
// save_directive does before it touches the file.
bool document_write(t_object* patcher, std::string* text) {
    document_out out;
    out.w.StartObject();
    out.w.Key("patcher");
    write_patcher(out, patcher);
    out.w.EndObject();
    text->assign(out.text.GetString(), out.text.GetSize());
    text->push_back('\n');
    return out.complete;
}
