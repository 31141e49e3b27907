// JSON text written straight into a message; see page_text.h.
#include "page_text.h"

#include <charconv>
#include <cmath>

#include <zev/attr.h>
#include <zev/raii.h>
#include <zev/text.h>

namespace {

void put_long(std::string& out, t_zev_long v) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

char type_letter(const t_atom& a) {
    switch (atom_gettype(&a)) {
    case ZEV_LONG: return 'l';
    case ZEV_FLOAT: return 'f';
    case ZEV_SYM: return 's';
    default: return 'o';
    }
}

// One end of a client's range as a float's text; false when it is not set.
bool range_end(t_object* o, t_symbol* name, std::string* text) {
    long ac = 0;
    t_atom* av = nullptr;
    if (!object_attr_get(o, name) || object_attr_getvalueof(o, name, &ac, &av) != ZEV_ERR_NONE) return false;
    zev::atoms held(ac, av);
    if (ac < 1 || atom_gettype(av) == ZEV_SYM) return false;
    t_atom f;
    atom_setfloat(&f, atom_getfloat(av));
    *text = std::isfinite(atom_getfloat(&f)) ? atom_to_text(&f) : "null";
    return true;
}

}  // namespace

void page_text_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

void page_text_value(std::string& out, long ac, const t_atom* av, t_object* ranged) {
    // The atoms' text is gathered while they are written, and written after them.
    thread_local std::string text, types;
    text.clear();
    types.clear();
    out += "{\"atoms\":[";
    for (long i = 0; i < ac; ++i) {
        const t_atom& a = av[i];
        if (i) {
            out += ',';
            text += ' ';
        }
        types += type_letter(a);
        std::size_t start = text.size();
        switch (atom_gettype(&a)) {
        case ZEV_LONG:
            put_long(text, atom_getlong(&a));
            out.append(text, start);
            break;
        case ZEV_FLOAT:
            text += atom_to_text(&a);
            if (std::isfinite(atom_getfloat(&a))) out.append(text, start);
            else out += "null";
            break;
        case ZEV_SYM:
            text += atom_to_text(&a);
            page_text_string(out, atom_getsym(&a)->s_name);
            break;
        default:
            text += atom_to_text(&a);
            out += "null";
        }
    }
    out += "],\"types\":\"";
    out += types;
    out += "\",\"text\":";
    page_text_string(out, text);
    static t_symbol* minimum = gensym("minimum");
    static t_symbol* maximum = gensym("maximum");
    std::string low, high;
    if (ranged && range_end(ranged, minimum, &low) && range_end(ranged, maximum, &high)) {
        out += ",\"range\":[";
        out += low;
        out += ',';
        out += high;
        out += ']';
    }
    out += '}';
}
