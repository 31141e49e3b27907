// The JSON text of a dictionary: one growing string, written in one pass.
//
// Floats go out as raw number text so that they keep their shortest 32-bit form and a
// point or an exponent; rapidjson's own double output would widen them.
#include <cstring>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "dict_store.h"
#include "text_number.h"

using namespace zev::dict_detail;

namespace {

// rapidjson's own buffer takes its fast unchecked path; one copy at the end is cheaper.
using json_writer = rapidjson::Writer<rapidjson::StringBuffer>;

void write_dict(json_writer& w, const dict_body* d);

void write_atom(json_writer& w, const t_atom& a) {
    switch (a.a_type) {
    case A_LONG:
        w.Int(a.a_w.w_long);
        return;
    case A_FLOAT: {
        char buf[zev::text_detail::float_text_max];
        std::size_t n = zev::text_detail::float_text(a.a_w.w_float, buf, zev::text_detail::float_style::json);
        w.RawValue(buf, n, rapidjson::kNumberType);
        return;
    }
    case A_SYM: {
        const char* s = a.a_w.w_sym->s_name;
        w.String(s, static_cast<rapidjson::SizeType>(std::strlen(s)));
        return;
    }
    case A_OBJ:
        if (is_dictionary(a.a_w.w_obj)) {
            write_dict(w, static_cast<const dict_body*>(a.a_w.w_obj));
            return;
        }
        break;
    default:
        break;
    }
    w.Null();  // unreachable for what a dictionary accepts
}

void write_entry(json_writer& w, const entry& e) {
    long n = 0;
    const t_atom* atoms = entry_atoms(e, &n);
    if (e.kind == entry_kind::none) {
        w.Null();
        return;
    }
    if (e.kind == entry_kind::atom) {
        write_atom(w, atoms[0]);
        return;
    }
    w.StartArray();
    for (long i = 0; i < n; ++i) write_atom(w, atoms[i]);
    w.EndArray();
}

void write_dict(json_writer& w, const dict_body* d) {
    w.StartObject();
    for (const entry& e : d->entries) {
        const char* k = e.key->s_name;
        w.Key(k, static_cast<rapidjson::SizeType>(std::strlen(k)));
        write_entry(w, e);
    }
    w.EndObject();
}

}  // namespace

std::string dictionary_tojson(const t_dictionary* d) {
    if (!d || !is_dictionary(d)) return {};
    rapidjson::StringBuffer out;
    json_writer w(out);
    write_dict(w, body(d));
    return std::string(out.GetString(), out.GetSize());
}
