// JSON text for the web view; see json.h.
#include "json.h"

#include <cmath>

#include <zev/text.h>

namespace {

// Writes the atom and adds its text form to text: a float's text is made once for both.
void json_atom(serve_json& w, const t_atom& a, std::string* text) {
    std::string shown = atom_to_text(&a);
    if (!text->empty()) *text += ' ';
    *text += shown;
    switch (atom_gettype(&a)) {
    case ZEV_LONG:
        w.Int64(atom_getlong(&a));
        break;
    case ZEV_FLOAT:
        if (std::isfinite(atom_getfloat(&a))) w.RawValue(shown.data(), shown.size(), rapidjson::kNumberType);
        else w.Null();
        break;
    case ZEV_SYM:
        json_string(w, atom_getsym(&a)->s_name);
        break;
    default:
        w.Null();
    }
}

char type_letter(const t_atom& a) {
    switch (atom_gettype(&a)) {
    case ZEV_LONG: return 'l';
    case ZEV_FLOAT: return 'f';
    case ZEV_SYM: return 's';
    default: return 'o';
    }
}

}  // namespace

void json_string(serve_json& w, std::string_view text) {
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void json_raw(serve_json& w, const std::string& text) {
    w.RawValue(text.data(), text.size(), rapidjson::kObjectType);
}

void json_value(serve_json& w, long ac, const t_atom* av) {
    json_value_open(w, ac, av);
    w.EndObject();
}

void json_value_open(serve_json& w, long ac, const t_atom* av) {
    w.StartObject();
    w.Key("atoms");
    w.StartArray();
    // Kept from one value to the next, so that a long value's texts are not allocated
    // again for each.
    thread_local std::string types, text;
    types.clear();
    text.clear();
    for (long i = 0; i < ac; ++i) {
        json_atom(w, av[i], &text);
        types += type_letter(av[i]);
    }
    w.EndArray();
    w.Key("types");
    json_string(w, types);
    w.Key("text");
    json_string(w, text);
}
