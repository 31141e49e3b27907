// Fades over time; see fade.h.
//
// Each fade is a small host object: it observes its storage object (a change of the
// position that is not its own step ends it) and owns the clock of its steps. The table
// from storage object to fade holds the fades in progress; a fade that ends leaves it at
// once and is freed in a later turn, never inside its own notification or step.
#include "fade/fade.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

#include <zev/clock.h>
#include <zev/object.h>
#include <zev/observe.h>
#include <zev/queue.h>

#include "output.h"

namespace {

struct t_fade : t_object {
    t_object* storage = nullptr;
    long a = 0;
    long b = 0;
    double start = 0;     // logical time of the first step, ms
    double duration = 0;  // ms
    fade_curve curve = fade_curve::linear;
    t_clock* clock = nullptr;
    bool stepping = false;  // its own recall is running: the notification is not a cancel
    bool ended = false;
};

constexpr double step_ms = 1000.0 / fade_steps_per_second;

std::unordered_map<const t_object*, t_fade*>& fades() {
    static std::unordered_map<const t_object*, t_fade*> table;
    return table;
}

t_symbol* fade_class_name() { return gensym("zev_fade"); }

void fade_dispose(t_fade* x, t_symbol*, long, t_atom*) { object_free(x); }

// Leaves the table and stops; the object goes in a later turn.
void fade_end(t_fade* x) {
    if (x->ended) return;
    x->ended = true;
    clock_unset(x->clock);
    if (object_valid(x->storage)) object_detach_byptr(x, x->storage);
    auto it = fades().find(x->storage);
    if (it != fades().end() && it->second == x) fades().erase(it);
    defer_low(x, fade_dispose, nullptr, 0, nullptr);
}

void fade_free(t_fade* x) {
    clock_free(x->clock);
    if (!x->ended) {
        auto it = fades().find(x->storage);
        if (it != fades().end() && it->second == x) fades().erase(it);
        if (object_valid(x->storage)) object_detach_byptr(x, x->storage);
    }
}

t_zev_err fade_notify(t_fade* x, t_symbol*, t_symbol* msg, t_object* sender, void*) {
    if (x->ended || x->stepping || sender != x->storage) return ZEV_ERR_NONE;
    if (msg == notify_symbols().free || msg == notify_symbols().modified) fade_end(x);
    return ZEV_ERR_NONE;
}

void send_recall(t_fade* x, long ac, t_atom* av, bool quiet) {
    x->stepping = true;
    if (quiet) {
        output_quiet hush;
        typedmess(x->storage, gensym("recall"), ac, av);
    } else {
        typedmess(x->storage, gensym("recall"), ac, av);
    }
    x->stepping = false;
}

void recall_slot(t_fade* x, long n, bool quiet) {
    t_atom at;
    atom_setlong(&at, n);
    send_recall(x, 1, &at, quiet);
}

void fade_step(t_fade* x) {
    if (x->ended || !object_valid(x->storage)) return;
    double elapsed = zev_time_now() - x->start;
    if (elapsed >= x->duration) {
        recall_slot(x, x->b, false);
        fade_end(x);
        return;
    }
    auto position = static_cast<float>(fade_curve_at(x->curve, elapsed / x->duration));
    if (position > 0 && position < 1) {
        t_atom av[3];
        atom_setlong(&av[0], x->a);
        atom_setlong(&av[1], x->b);
        atom_setfloat(&av[2], position);
        send_recall(x, 3, av, true);
    }
    if (x->ended) return;
    // The next step moment after now, so that steps missed while this one ran are skipped.
    double next = (std::floor((zev_time_now() - x->start) / step_ms) + 1) * step_ms;
    if (next > x->duration) next = x->duration;
    clock_delay(x->clock, x->start + next - zev_time_now());
}

t_fade* fade_new() {
    t_class* c = class_findbyname(ZEV_CLASS_NOBOX, fade_class_name());
    if (!c) {
        c = class_new("zev_fade", +[]() -> t_fade* { return nullptr; }, fade_free);
        class_addmethod(c, fade_notify, "notify", ZEV_PRIVATE);
        class_register(ZEV_CLASS_NOBOX, c);
    }
    auto* x = object_alloc<t_fade>(c);
    if (!x) return nullptr;
    x->clock = clock_new(x, fade_step);
    if (!x->clock) {
        object_free(x);
        return nullptr;
    }
    return x;
}

}  // namespace

double fade_curve_at(fade_curve curve, double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (curve == fade_curve::ease) return (1 - std::cos(std::numbers::pi * t)) / 2;
    return t;
}

bool fade_curve_named(const std::string& name, fade_curve* curve) {
    if (name == "linear") *curve = fade_curve::linear;
    else if (name == "ease") *curve = fade_curve::ease;
    else return false;
    return true;
}

void fade_cancel(t_object* o) {
    auto it = fades().find(o);
    if (it != fades().end()) fade_end(it->second);
}

bool fade_running(const t_object* o) { return fades().count(o) != 0; }

bool fade_start(t_object* o, long a, long b, double seconds, fade_curve curve, std::string* why) {
    fade_cancel(o);
    if (!(seconds > 0)) {
        t_atom at;
        atom_setlong(&at, b);
        typedmess(o, gensym("recall"), 1, &at);
        return true;
    }
    t_fade* x = fade_new();
    if (!x || object_attach_byptr_register(x, o, gensym("zev_fade")) != ZEV_ERR_NONE) {
        if (x) object_free(x);
        *why = "could not allocate a fade";
        return false;
    }
    x->storage = o;
    x->a = a;
    x->b = b;
    x->curve = curve;
    x->start = zev_time_now();
    x->duration = seconds * 1000;
    fades()[o] = x;
    recall_slot(x, a, false);
    if (!x->ended) clock_delay(x->clock, step_ms < x->duration ? step_ms : x->duration);
    return true;
}
