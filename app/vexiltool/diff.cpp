// diff: what a read of B would give that a read of A would not, slot by slot and client
// by client, in either form or mixed. The storage name is not compared: no read uses it.
//
//   slot 2                  a slot in both that differs
//     - name loud           its name, its lock,
//     + name quiet
//     + locked
//     - osc::freq 440.0     and a value changed, added or removed
//     + osc::freq 220.0
//   + slot 4                a slot only B has, with its values
//     + osc::freq 110.0
//   - inactive osc::lfo     an inactive client only A lists
#include <cstring>
#include <unordered_set>

#include "tool.h"

namespace {

bool atoms_same(const t_atom& a, const t_atom& b) {
    if (atom_gettype(&a) != atom_gettype(&b)) return false;
    switch (atom_gettype(&a)) {
        case ZEV_LONG: return atom_getlong(&a) == atom_getlong(&b);
        case ZEV_FLOAT: {
            float fa = atom_getfloat(&a), fb = atom_getfloat(&b);
            return std::memcmp(&fa, &fb, sizeof fa) == 0;
        }
        default: return atom_getsym(&a) == atom_getsym(&b);
    }
}

bool values_same(const std::optional<atom_view>& a, const std::optional<atom_view>& b) {
    if (!a || !b) return !a && !b;
    if (a->ac != b->ac) return false;
    for (long i = 0; i < a->ac; ++i)
        if (!atoms_same(a->av[i], b->av[i])) return false;
    return true;
}

std::string value_line(char sign, t_symbol* path, atom_view v) {
    std::string line = std::string("  ") + sign + " " + path_text(path);
    if (v.ac > 0) line.append(" ").append(value_text(v));
    return line;
}

// The clients of a, then those only b has.
std::vector<t_symbol*> clients_of_both(const preset_set& a, const preset_set& b) {
    std::vector<t_symbol*> all = a.clients();
    std::unordered_set<t_symbol*> seen(all.begin(), all.end());
    for (t_symbol* c : b.clients())
        if (seen.insert(c).second) all.push_back(c);
    return all;
}

void slot_values(const preset_set& a, const preset_set& b, t_zev_long n, const std::vector<t_symbol*>& clients,
                 std::vector<std::string>& lines) {
    for (t_symbol* c : clients) {
        std::optional<atom_view> va = a.stored(c, n), vb = b.stored(c, n);
        if (values_same(va, vb)) continue;
        if (va) lines.push_back(value_line('-', c, *va));
        if (vb) lines.push_back(value_line('+', c, *vb));
    }
}

void slot_settings(const preset_set& a, const preset_set& b, t_zev_long n, std::vector<std::string>& lines) {
    t_symbol* na = a.slot_name(n);
    t_symbol* nb = b.slot_name(n);
    if (na != nb) {
        if (na) lines.push_back("  - name " + path_text(na));
        if (nb) lines.push_back("  + name " + path_text(nb));
    }
    if (a.locked(n) != b.locked(n)) lines.push_back(a.locked(n) ? "  - locked" : "  + locked");
}

// A slot only one side has, with its values.
void slot_alone(std::ostream& out, char sign, const preset_set& set, t_zev_long n) {
    out << sign << ' ' << slot_heading(set, n) << '\n';
    for (t_symbol* c : set.clients())
        if (std::optional<atom_view> v = set.stored(c, n)) out << value_line(sign, c, *v) << '\n';
}

bool diff_inactive(std::ostream& out, const preset_set& a, const preset_set& b) {
    std::vector<t_symbol*> ia = a.inactive(), ib = b.inactive();
    std::unordered_set<t_symbol*> in_a(ia.begin(), ia.end()), in_b(ib.begin(), ib.end());
    bool differ = false;
    for (t_symbol* c : ia)
        if (!in_b.count(c)) differ = true, out << "- inactive " << path_text(c) << '\n';
    for (t_symbol* c : ib)
        if (!in_a.count(c)) differ = true, out << "+ inactive " << path_text(c) << '\n';
    return differ;
}

bool diff_sets(std::ostream& out, const preset_set& a, const preset_set& b) {
    std::vector<t_zev_long> sa = a.slots(), sb = b.slots();
    std::vector<t_symbol*> clients = clients_of_both(a, b);
    bool differ = false;
    std::size_t i = 0, j = 0;
    while (i < sa.size() || j < sb.size()) {
        if (j == sb.size() || (i < sa.size() && sa[i] < sb[j])) {
            slot_alone(out, '-', a, sa[i++]);
            differ = true;
        } else if (i == sa.size() || sb[j] < sa[i]) {
            slot_alone(out, '+', b, sb[j++]);
            differ = true;
        } else {
            std::vector<std::string> lines;
            slot_settings(a, b, sa[i], lines);
            slot_values(a, b, sa[i], clients, lines);
            if (!lines.empty()) out << "slot " << sa[i] << '\n';
            for (const std::string& line : lines) out << line << '\n';
            differ = differ || !lines.empty();
            ++i, ++j;
        }
    }
    return diff_inactive(out, a, b) || differ;
}

}  // namespace

int tool_diff(tool_run& run) {
    preset_file fa, fb;
    preset_set a, b;
    if (!tool_load(run, run.options.operands[0], &fa, &a) || !tool_load(run, run.options.operands[1], &fb, &b))
        return exit_error;
    bool differ = diff_sets(run.out, a, b);
    run.out.flush();
    return differ ? exit_found : 0;
}
