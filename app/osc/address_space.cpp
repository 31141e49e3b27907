// The OSC address space; see address_space.h.
#include "osc/address_space.h"

#include <zev/patcher.h>

namespace {

// Splits at each "/" after the first character, which is skipped without a look. "/osc/freq" has 9
// characters: start goes 1, 5, 10 and gives "osc" and "freq".
std::vector<std::string> components(const std::string& address) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    // With <= a trailing "/" still yields an empty last part, as in "/osc/", and so does "/"
    // alone; osc_translate refuses an address by such empty parts.
    while (start <= address.size()) {
        std::size_t end = address.find('/', start);
        if (end == std::string::npos) end = address.size();
        parts.push_back(address.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) path += (i ? "::" : "") + parts[i];
    return path;
}

t_atom symbol_atom(const std::string& s) {
    t_atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

// Stops at the first refused argument and leaves the ones before it in *words, so a caller must
// not use them after false. The number in *why counts from 1 over the message's arguments.
bool append_args(const osc_message& m, std::size_t first, std::vector<t_atom>* words, std::string* why) {
    for (std::size_t i = first; i < m.args.size(); ++i) {
        const osc_arg& arg = m.args[i];
        t_atom a;
        switch (arg.kind) {
        case osc_arg::long_arg: atom_setlong(&a, arg.l); break;
        case osc_arg::float_arg: atom_setfloat(&a, arg.f); break;
        case osc_arg::string_arg: a = symbol_atom(arg.s); break;
        case osc_arg::refused:
            *why = "argument " + std::to_string(i + 1) + " has the OSC type '" + std::string(1, arg.tag) +
                   "'; zev takes int32, int64, float32, double, string and symbol";
            return false;
        }
        words->push_back(a);
    }
    return true;
}

bool zev_message(const osc_message& m, const std::string& name, long line, osc_action* out, std::string* why) {
    if (name == "subscribe" || name == "unsubscribe") {
        out->kind = name == "subscribe" ? osc_action::subscribe : osc_action::unsubscribe;
        if (m.args.empty()) return true;
        const osc_arg& port = m.args[0];
        // Ports 1 to 65535; an explicit 0 is refused, though leaving the port out is fine.
        if (m.args.size() == 1 && port.kind == osc_arg::long_arg && port.l > 0 && port.l < 65536) {
            out->port = port.l;
            return true;
        }
        *why = "usage: /zev/" + name + " [PORT]";
        return false;
    }
    if (name == "undo" || name == "redo") {
        if (m.args.size() > 1 || (m.args.size() == 1 && m.args[0].kind != osc_arg::string_arg)) {
            *why = "usage: /zev/" + name + " [PATH]";
            return false;
        }
        // kind is left at its default, statement, so this runs as a script line such as ":undo
        // osc::freq".
        out->words.line = line;
        out->words.words = {symbol_atom(":" + name)};
        if (m.args.empty()) return true;
        const std::string& path = m.args[0].s;
        // Only a leading "/" marks an OSC address: "/osc/freq" becomes "osc::freq", while
        // "osc::freq" passes unchanged.
        out->words.words.push_back(symbol_atom(path.starts_with("/") ? osc_path_of(path) : path));
        return true;
    }
    *why = "no such message: " + m.address;
    return false;
}

}  // namespace

std::string osc_path_of(const std::string& address) { return joined(components(address), components(address).size()); }

std::string osc_address_of(const std::string& path) {
    std::string address = "/";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path.compare(i, 2, "::") == 0) {
            address += '/';
            // The second colon is skipped here, the first by the loop. A single colon is copied as
            // it is.
            ++i;
        } else {
            address += path[i];
        }
    }
    return address;
}

bool osc_translate(t_object* top, const osc_message& m, long line, osc_action* out, std::string* why) {
    if (!m.address.starts_with("/") || m.address.size() < 2) {
        *why = "not an address: " + m.address;
        return false;
    }
    std::vector<std::string> parts = components(m.address);
    for (const std::string& p : parts) {
        if (p.empty()) {
            *why = "not an address: " + m.address;
            return false;
        }
    }
    // Needs exactly two parts, so "/zev" and "/zev/a/b" are still looked up as boxes, while
    // "/zev/NAME" never is.
    if (parts.size() == 2 && parts[0] == "zev") return zev_message(m, parts[1], line, out, why);
    std::size_t count = parts.size();
    t_object* box = nullptr;
    t_symbol* attr = nullptr;
    // Tries the whole address first and drops one part at a time, so the longest path that names a
    // box wins.
    for (; count > 0 && !box; --count) box = jpatcher_resolvebox(top, gensym(joined(parts, count)), &attr);
    // The loop's --count also ran after the hit. For "/osc/freq/set" with a box at osc::freq, 3
    // fails, 2 hits, count drops to 1 and is put back to 2.
    if (box) ++count;
    // One part may remain, as the selector; two or more mean that the box is missing.
    if (!box || parts.size() - count > 1) {
        *why = "no box at " + m.address;
        return false;
    }
    std::string path = joined(parts, count);
    out->words.line = line;
    if (count == parts.size()) {
        if (m.args.empty()) {
            out->kind = osc_action::query;
            out->box = box;
            out->attr = attr;
            return true;
        }
        out->words.words = {symbol_atom(":set"), symbol_atom(path)};
        return append_args(m, 0, &out->words.words, why);
    }
    const std::string& selector = parts.back();
    if (selector == "fade_to") out->words.words = {symbol_atom(":fade"), symbol_atom(path)};
    else out->words.words = {symbol_atom(path), symbol_atom(selector)};
    return append_args(m, 0, &out->words.words, why);
}
