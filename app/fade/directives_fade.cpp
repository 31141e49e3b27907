// The directives of time:
//
//   :fade PATH [A] B SECONDS [linear|ease]   moves the storage object at PATH from slot A
//                      (its current slot when A is left out) to slot B over SECONDS
//   :wait SECONDS      moves the host's time on, running what falls due on the way; in a
//                      run without --serve or --osc nothing else moves it, so a script
//                      sees every step of a fade at its moment; in a served run the line
//                      waits SECONDS on the clock (at most 60), the steps running as they
//                      fall due
#include <cmath>
#include <cstring>

#include <zev/clock.h>
#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/raii.h>
#include <zev/text.h>

#include "fade/fade.h"
#include "fade/wall_clock.h"
#include "interpreter.h"
#include "session.h"

namespace {

wall_clock* served_clock = nullptr;

// Longest a served run's :wait holds the host (and every request behind it) up.
constexpr double max_served_wait_ms = 60000;

const char* fade_usage = "usage: :fade PATH [A] B SECONDS [linear|ease]";

// Seconds as the host's 32-bit float gives them, to the microsecond: 0.02 is 20 ms, not
// the hair less that the float holds.
double milliseconds(const t_atom& a) { return std::round(atom_getfloat(&a) * 1e6) / 1e3; }

bool is_number(const t_atom& a) { return atom_gettype(&a) == ZEV_LONG || atom_gettype(&a) == ZEV_FLOAT; }

// The slot the storage object o stands at; false when it stands between slots or at none.
bool current_slot(t_object* o, long* slot) {
    long ac = 0;
    t_atom* av = nullptr;
    t_zev_err result = object_getvalueof(o, &ac, &av);
    zev::atoms position(ac, av);
    if (result != ZEV_ERR_NONE || position.size() != 1 || atom_gettype(&position.data()[0]) != ZEV_LONG) return false;
    *slot = atom_getlong(&position.data()[0]);
    return *slot >= 0;
}

// The words after the path: the numbers, then at most one curve.
bool fade_words(zev_interpreter& z, const script_statement& s, std::vector<t_atom>* numbers, fade_curve* curve) {
    std::size_t i = 2;
    while (i < s.words.size() && is_number(s.words[i])) numbers->push_back(s.words[i++]);
    if (i + 1 == s.words.size() && atom_gettype(&s.words[i]) == ZEV_SYM) {
        if (!fade_curve_named(atom_getsym(&s.words[i])->s_name, curve)) {
            z.problem(s.line, "no curve " + atom_to_text(&s.words[i]) + "; use linear or ease");
            return false;
        }
        ++i;
    }
    if (i == s.words.size() && (numbers->size() == 2 || numbers->size() == 3)) return true;
    z.problem(s.line, fade_usage);
    return false;
}

bool slot_word(zev_interpreter& z, const script_statement& s, const t_atom& a, long* slot) {
    if (atom_gettype(&a) == ZEV_LONG && atom_getlong(&a) >= 0) {
        *slot = atom_getlong(&a);
        return true;
    }
    z.problem(s.line, atom_to_text(&a) + " is not a slot number");
    return false;
}

void fade_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() < 4) {
        z.problem(s.line, fade_usage);
        return;
    }
    t_object* box = z.resolve(s, 1, nullptr);
    if (!box) return;
    t_object* o = jbox_get_object(box);
    std::string path = atom_to_text(&s.words[1]);
    if (!session_is_storage(o)) {
        z.problem(s.line, path + " is not a storage object");
        return;
    }
    std::vector<t_atom> numbers;
    fade_curve curve = fade_curve::linear;
    if (!fade_words(z, s, &numbers, &curve)) return;
    long a = 0, b = 0;
    bool from_current = numbers.size() == 2;
    if (!from_current && !slot_word(z, s, numbers[0], &a)) return;
    if (!slot_word(z, s, numbers[numbers.size() - 2], &b)) return;
    double ms = milliseconds(numbers.back());
    if (!std::isfinite(ms) || ms < 0) {
        z.problem(s.line, atom_to_text(&numbers.back()) + " is not a time in seconds");
        return;
    }
    if (from_current && !current_slot(o, &a)) {
        // A fade of no time is the recall of B at once, from wherever the object stands.
        if (ms > 0) {
            z.problem(s.line, path + " is not at a slot; say which slot to fade from");
            return;
        }
        a = b;
    }
    if (served_clock) served_clock->catch_up();
    std::string why;
    if (!fade_start(o, a, b, ms / 1000, curve, &why)) z.fail(s.line, why);
}

void wait_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 2 || !is_number(s.words[1]) || !(atom_getfloat(&s.words[1]) >= 0)) {
        z.problem(s.line, "usage: :wait SECONDS");
        return;
    }
    double ms = milliseconds(s.words[1]);
    if (!served_clock) {
        zev_time_advance(ms);
        return;
    }
    if (ms > max_served_wait_ms) {
        z.problem(s.line, "a :wait while serving is at most 60 seconds");
        return;
    }
    served_clock->pass(ms);
}

struct directive {
    const char* name;
    void (*run)(zev_interpreter&, const script_statement&);
};

const directive directives[] = {{":fade", fade_directive}, {":wait", wait_directive}};

}  // namespace

void fade_wall_clock_set(wall_clock* clock) { served_clock = clock; }

bool directive_fade_run(zev_interpreter& z, const script_statement& s) {
    const char* name = atom_getsym(&s.words[0])->s_name;
    for (const directive& d : directives) {
        if (std::strcmp(d.name, name) != 0) continue;
        d.run(z, s);
        return true;
    }
    return false;
}

std::vector<std::string> directive_fade_names() { return {":fade", ":wait"}; }
